// The ringalign gateway in-process: defaults, rounding, outputs, bad calls.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "align/cyclic_align.h"
#include "align/warp_align.h"
#include "align/window_totals.h"
#include "core/large_buffer.h"
#include "tests/gateway/bad_call_table.h"
#include "tests/gateway/gateway_harness.h"
#include "tests/print_capture.h"

using namespace ringmatch;

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<double> sampleCost(int M, int N) {
  std::vector<double> cost(static_cast<std::size_t>(M) * N);
  for (std::size_t c = 0; c < cost.size(); ++c) cost[c] = std::fmod(c * 2.713 + 0.5, 4.0);
  return cost;
}

// What the logic gives, as the gateway returns it (1-based columns).
struct Expected {
  std::vector<double> match;
  double total = 0.0;
  std::string printed;
};

Expected logic(const std::vector<double>& cost, double penalty, int M, int N, bool direct,
               int seeds = 1, int span = 1) {
  std::vector<double> acc(cost.size());
  std::vector<std::int32_t> links(cost.size()), match(M);
  Expected out;
  AlignEvents events;
  if (direct) {
    warpAlign({acc.data(), links.data()}, match.data(), &out.total, cost.data(), penalty, M, N,
              &events, bestIsa());
  } else {
    searchShifts({acc.data(), links.data()}, match.data(), &out.total,
                 costColumns(cost.data(), M, N), penalty, seeds, span, SearchRequest{}, &events,
                 bestIsa());
  }
  out.printed = printedText(events);
  for (std::int32_t m : match) out.match.push_back(m + 1.0);
  return out;
}

void expectOutputs(const GatewayCall& call, const Expected& expected, const std::string& label) {
  ASSERT_FALSE(call.result.raised) << label << ": " << call.result.message;
  ASSERT_EQ(call.outputs.size(), 2u) << label;
  EXPECT_EQ(values(call.outputs[0].get()), expected.match) << label;
  EXPECT_EQ(values(call.outputs[1].get()), std::vector<double>{expected.total}) << label;
  EXPECT_EQ(call.result.printed, expected.printed) << label;
  EXPECT_EQ(call.leakedArrays, 0u) << label;
}

TEST(RingalignGateway, DirectPathDefaultsAndRounding) {
  const int M = 5, N = 7;
  const auto cost = sampleCost(M, N);
  ArrayPtr costIn = doubleMatrix(M, N, cost), penalty = scalar(0.3);
  ArrayPtr one = scalar(1), lowOne = scalar(1.4), highOne = scalar(0.6), extra = scalar(99);
  ArrayPtr penaltyMatrix = doubleMatrix(2, 2, {0.3, 9, 9, 9});
  ArrayPtr oneMatrix = doubleMatrix(1, 3, {1, 5, 5});
  const Expected expected = logic(cost, 0.3, M, N, true);
  const std::vector<std::vector<const mxArray*>> calls = {
      {costIn.get(), penalty.get()},
      {costIn.get(), penalty.get(), one.get()},
      {costIn.get(), penalty.get(), one.get(), one.get()},
      {costIn.get(), penalty.get(), lowOne.get(), highOne.get()},
      {costIn.get(), penaltyMatrix.get(), oneMatrix.get(), oneMatrix.get(), extra.get()},
  };
  for (std::size_t k = 0; k < calls.size(); ++k)
    expectOutputs(callGateway(mexFunction, 2, calls[k]), expected, "call " + std::to_string(k));
}

TEST(RingalignGateway, SearchPathAndSaturation) {
  const int M = 4, N = 6;
  const auto cost = sampleCost(M, N);
  ArrayPtr costIn = doubleMatrix(M, N, cost), penalty = scalar(0.25);
  struct Case {
    const char* name;
    double seedCount, searchSpan;
    int seeds, span;  // as the search sees them
  };
  const Case cases[] = {
      {"twoSeeds", 2, 1, 2, 1},
      {"oneSeedTwoSpan", 1, 2, 1, 2},
      {"oneSeedNoNeighbours", 1, 0, 1, 0},
      {"halfRoundsUp", 2.5, 1.49, 3, 1},
      {"infiniteSeedsIsEveryShift", kInf, 1, N, 1},
      {"hugeSpanIsEveryNeighbour", 1, 1e12, 1, N + 1},
      {"roundedBeyond32Bits", 3e9, -3e9, N, 0},
  };
  for (const Case& c : cases) {
    ArrayPtr seeds = scalar(c.seedCount), span = scalar(c.searchSpan);
    expectOutputs(
        callGateway(mexFunction, 2, {costIn.get(), penalty.get(), seeds.get(), span.get()}),
        logic(cost, 0.25, M, N, false, c.seeds, c.span), c.name);
  }
}

TEST(RingalignGateway, NoShiftAcceptedGivesTheMarkerPlusOne) {
  const int M = 3, N = 4;
  ArrayPtr costIn = doubleMatrix(M, N, sampleCost(M, N)), penalty = scalar(0.5);
  ArrayPtr minusInf = scalar(-kInf), zero = scalar(0), span = scalar(3);
  for (const mxArray* seeds : {minusInf.get(), zero.get()}) {
    const GatewayCall call =
        callGateway(mexFunction, 2, {costIn.get(), penalty.get(), seeds, span.get()});
    ASSERT_FALSE(call.result.raised);
    EXPECT_EQ(values(call.outputs[0].get()), std::vector<double>(M, 4.0 * N + 1));
    EXPECT_EQ(values(call.outputs[1].get()), std::vector<double>{4000.0 * N});
    EXPECT_EQ(call.result.printed, "\n\tId_best=-1 !!!!!!!\n");
  }
}

TEST(RingalignGateway, SingleCell) {
  ArrayPtr penalty = scalar(1);
  ArrayPtr cheap = scalar(3.5), costly = scalar(1e8);
  expectOutputs(callGateway(mexFunction, 2, {cheap.get(), penalty.get()}), {{1.0}, 3.5, ""},
                "cheap");
  expectOutputs(callGateway(mexFunction, 2, {costly.get(), penalty.get()}),
                {{5.0}, 1e8, "Terminate without computing C,  T=100000000.000000"}, "costly");
}

TEST(RingalignGateway, ShapesSlotsAndUnchangedInputs) {
  const int M = 6, N = 3;
  const auto cost = sampleCost(M, N);
  ArrayPtr costIn = doubleMatrix(M, N, cost), penalty = scalar(0.1), seeds = scalar(2);
  for (int nlhs : {0, 1, 2}) {
    const GatewayCall call =
        callGateway(mexFunction, nlhs, {costIn.get(), penalty.get(), seeds.get()});
    ASSERT_FALSE(call.result.raised);
    ASSERT_TRUE(call.outputs[0]);
    EXPECT_EQ(mxGetM(call.outputs[0].get()), 1u);
    EXPECT_EQ(mxGetN(call.outputs[0].get()), static_cast<std::size_t>(M));
    // Slot 2 is written only when it is requested.
    EXPECT_EQ(call.outputs.size(), static_cast<std::size_t>(nlhs > 0 ? nlhs : 1));
    if (nlhs == 2) {
      EXPECT_EQ(mxGetM(call.outputs[1].get()), 1u);
      EXPECT_EQ(mxGetN(call.outputs[1].get()), 1u);
    }
    EXPECT_EQ(call.leakedArrays, 0u);
  }
  EXPECT_EQ(values(costIn.get()), cost);
  EXPECT_EQ(values(penalty.get()), std::vector<double>{0.1});
  EXPECT_EQ(values(seeds.get()), std::vector<double>{2});
}

TEST(RingalignGateway, OtherNumericParameterClasses) {
  const int M = 3, N = 5;
  const auto cost = sampleCost(M, N);
  ArrayPtr costIn = doubleMatrix(M, N, cost);
  ArrayPtr penalty = numericArray(mxSINGLE_CLASS, {1, 1});
  *static_cast<float*>(mxGetData(penalty.get())) = 0.5f;
  ArrayPtr seeds = ArrayPtr(mxCreateLogicalArray(2, std::vector<mwSize>{1, 1}.data()));
  *static_cast<mxLogical*>(mxGetData(seeds.get())) = true;
  ArrayPtr span = numericArray(mxINT8_CLASS, {1, 1});
  *static_cast<std::int8_t*>(mxGetData(span.get())) = 2;
  expectOutputs(callGateway(mexFunction, 2, {costIn.get(), penalty.get(), seeds.get(), span.get()}),
                logic(cost, 0.5, M, N, false, 1, 2), "single, logical, int8");
  // A sparse penalty contributes its element (1, 1), stored or not.
  ArrayPtr sparse(mxCreateSparse(2, 2, 1, mxREAL));
  mxGetJc(sparse.get())[1] = 0;
  mxGetJc(sparse.get())[2] = 1;
  mxGetIr(sparse.get())[0] = 1;
  mxGetPr(sparse.get())[0] = 7.0;
  expectOutputs(callGateway(mexFunction, 2, {costIn.get(), sparse.get()}),
                logic(cost, 0.0, M, N, true), "sparse penalty without element (1, 1)");
  mxGetJc(sparse.get())[1] = 1;
  mxGetIr(sparse.get())[0] = 0;
  expectOutputs(callGateway(mexFunction, 2, {costIn.get(), sparse.get()}),
                logic(cost, 7.0, M, N, true), "sparse penalty with element (1, 1)");
}

TEST(RingalignGateway, NaNCostsAndPenaltyTerminate) {
  const int M = 4, N = 5;
  std::vector<double> cost = sampleCost(M, N);
  cost[7] = kNaN;
  ArrayPtr costIn = doubleMatrix(M, N, cost), seeds = scalar(N);
  // A NaN cost under an ordinary penalty, and a NaN penalty: the call
  // returns what the logic gives (a NaN window total is never accepted).
  for (double penalty : {0.5, kNaN}) {
    ArrayPtr penaltyIn = scalar(penalty);
    const GatewayCall call =
        callGateway(mexFunction, 2, {costIn.get(), penaltyIn.get(), seeds.get()});
    // A NaN penalty makes every window total NaN: no shift is accepted.
    EXPECT_EQ(call.result.printed, std::isnan(penalty) ? "\n\tId_best=-1 !!!!!!!\n" : "");
    expectOutputs(call, logic(cost, penalty, M, N, false, N, 1),
                  std::isnan(penalty) ? "NaN penalty" : "NaN cost");
  }
}

// The rows of tests/bad_calls.tsv for ringalign.
class RingalignBadCalls : public ::testing::TestWithParam<TableCall> {};

TEST_P(RingalignBadCalls, RaiseAnIdentifiedErrorOrReturnAndLeaveNothingBehind) {
  expectTableCall(mexFunction, "ringalign", GetParam(), 2);
}

INSTANTIATE_TEST_SUITE_P(Table, RingalignBadCalls,
                         ::testing::ValuesIn(standaloneTableCalls("ringalign")),
                         [](const ::testing::TestParamInfo<TableCall>& info) {
                           return "line" + std::to_string(info.param.line);
                         });

// Every allocation of a call, in turn, fails cleanly: the direct path, a
// search, a search over every shift, and a direct call whose tables are
// large enough to be mapped on their own (kLargeBufferThreshold).
TEST(RingalignGateway, EveryFailedAllocationReleasesEverything) {
  const int M = 37, N = 53;
  ArrayPtr costIn = doubleMatrix(M, N, sampleCost(M, N)), penalty = scalar(0.2);
  ArrayPtr seeds = scalar(5), span = scalar(3), all = scalar(N);
  const std::size_t largeSide =
      1 + static_cast<std::size_t>(
              std::sqrt(static_cast<double>(kLargeBufferThreshold / sizeof(double))));
  ArrayPtr largeCost = doubleMatrix(largeSide, largeSide, {});
  struct Case {
    const char* name;
    std::vector<const mxArray*> inputs;
    int nlhs;
  };
  const Case cases[] = {
      {"direct", {costIn.get(), penalty.get()}, 2},
      {"fiveSeedsSpanThree", {costIn.get(), penalty.get(), seeds.get(), span.get()}, 2},
      {"everyShiftOneOutput", {costIn.get(), penalty.get(), all.get(), all.get()}, 1},
      {"directMapped", {largeCost.get(), penalty.get()}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // At least acc, links, match and an output.
    EXPECT_GE(expectEveryAllocationFailsCleanly(mexFunction, "ringalign", c.nlhs, c.inputs), 4);
  }
}

// The buffers of a call, as the docs give them: 12 bytes per cell and 4 per
// row on the direct path, 28 per cell in a search (the doubled cost adds 16,
// and its few doubles of padding), however many shifts it visits; besides
// them only small blocks (the search's lists per shift, the host's array
// headers), under 64 bytes per row and column. Counted are the blocks from
// operator new, which is where buffers below 32 MiB come from; larger ones
// are mappings of their own, exactly as long as asked for in whole pages
// (tests/unit/large_buffer_test.cpp), so they add under a page each. On the
// larger cost a byte more per cell would exceed the small blocks' allowance.
TEST(RingalignGateway, PeakMemoryStaysWithinItsBound) {
  struct Shape {
    std::size_t M, N;
  };
  for (const Shape shape : {Shape{37, 53}, Shape{150, 200}}) {
    const std::size_t M = shape.M, N = shape.N;
    const std::size_t padding = kDoubledRowsPadding * sizeof(double);
    const std::size_t smallBlocks = 64 * (M + N);
    ArrayPtr costIn = doubleMatrix(M, N, sampleCost(M, N)), penalty = scalar(0.2);
    ArrayPtr one = scalar(1), seeds = scalar(5), span = scalar(3), all = scalar(N);
    struct Case {
      const char* name;
      std::vector<const mxArray*> parameters;
      std::size_t bound;
    };
    const Case cases[] = {
        {"direct", {one.get(), one.get()}, 12 * M * N + 4 * M},
        {"fiveSeedsSpanThree", {seeds.get(), span.get()}, 28 * M * N + 4 * M + padding},
        {"everyShiftWithRepeats", {all.get(), all.get()}, 28 * M * N + 4 * M + padding},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(M) + "x" + std::to_string(N));
      std::vector<const mxArray*> inputs = {costIn.get(), penalty.get()};
      inputs.insert(inputs.end(), c.parameters.begin(), c.parameters.end());
      const std::size_t before = liveAllocatedBytes();
      resetPeakAllocatedBytes();
      const bool raised = callGateway(mexFunction, 2, inputs).result.raised;
      const std::size_t peak = peakAllocatedBytes(), after = liveAllocatedBytes();
      ASSERT_FALSE(raised);
      EXPECT_LE(peak - before, c.bound + smallBlocks);
      EXPECT_GE(peak - before, c.bound - padding);
      EXPECT_EQ(after, before);
    }
  }
}

}  // namespace
