// The absdiff and tentdiff gateways in-process. Built once per module, with
// PAIRWISE_MODULE naming it and PAIRWISE_KERNEL its kernel.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "distance/column_distance.h"
#include "tests/gateway/bad_call_table.h"
#include "tests/gateway/gateway_harness.h"

using namespace ringmatch;

namespace {

const std::string kModule = PAIRWISE_MODULE;

std::vector<double> randomValues(std::size_t count, unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> value(-2.0, 2.0);
  std::vector<double> out(count);
  for (double& x : out) x = value(random);
  return out;
}

std::vector<double> kernelResult(const std::vector<double>& a, int d, int nA,
                                 const std::vector<double>& b, int dB, int nB) {
  std::vector<double> D(static_cast<std::size_t>(nA) * nB);
  PAIRWISE_KERNEL(ColumnMatrix{a.data(), d, nA}, ColumnMatrix{b.data(), dB, nB}, D.data(),
                  bestIsa());
  return D;
}

TEST(PairwiseGateway, ResultShapeAndUnchangedInputs) {
  struct Shape {
    int d, nA, dB, nB;
  };
  for (const Shape s : {Shape{7, 5, 7, 4}, Shape{3, 2, 5, 3}, Shape{4, 0, 4, 3}, Shape{4, 3, 4, 0},
                        Shape{0, 2, 0, 3}, Shape{0, 2, 3, 3}}) {
    const auto a = randomValues(s.d * s.nA, 1), b = randomValues(s.dB * s.nB, 2);
    ArrayPtr A = doubleMatrix(s.d, s.nA, a), B = doubleMatrix(s.dB, s.nB, b), extra = scalar(1);
    for (int nlhs : {0, 1}) {
      const GatewayCall call = callGateway(mexFunction, nlhs, {A.get(), B.get(), extra.get()});
      ASSERT_FALSE(call.result.raised) << call.result.message;
      ASSERT_EQ(call.outputs.size(), 1u);
      const mxArray* D = call.outputs[0].get();
      EXPECT_EQ(mxGetM(D), static_cast<std::size_t>(s.nA));
      EXPECT_EQ(mxGetN(D), static_cast<std::size_t>(s.nB));
      EXPECT_TRUE(mxIsDouble(D) && !mxIsComplex(D));
      if (s.nA * s.nB > 0) {
        EXPECT_EQ(values(D), kernelResult(a, s.d, s.nA, b, s.dB, s.nB));
      }
      EXPECT_EQ(call.result.printed, "");
      EXPECT_EQ(call.leakedArrays, 0u);
    }
    if (!a.empty()) {
      EXPECT_EQ(values(A.get()), a);
    }
    if (!b.empty()) {
      EXPECT_EQ(values(B.get()), b);
    }
  }
}

// Every allocation of a call, in turn, fails cleanly.
TEST(PairwiseGateway, EveryFailedAllocationReleasesEverything) {
  ArrayPtr A = doubleMatrix(3, 5, randomValues(15, 3)), B = doubleMatrix(4, 6, randomValues(24, 4));
  ArrayPtr empty = doubleMatrix(3, 0, {});
  for (const std::vector<const mxArray*>& inputs :
       {std::vector<const mxArray*>{A.get(), B.get()}, {A.get(), empty.get()}}) {
    EXPECT_GE(expectEveryAllocationFailsCleanly(mexFunction, kModule, 1, inputs), 1);
  }
}

// The rows of tests/bad_calls.tsv for absdiff and tentdiff.
class PairwiseBadCalls : public ::testing::TestWithParam<TableCall> {};

TEST_P(PairwiseBadCalls, RaiseAnIdentifiedErrorOrReturnAndLeaveNothingBehind) {
  expectTableCall(mexFunction, kModule, GetParam(), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, PairwiseBadCalls,
                         ::testing::ValuesIn(standaloneTableCalls("pairwise")),
                         [](const ::testing::TestParamInfo<TableCall>& info) {
                           return "line" + std::to_string(info.param.line);
                         });

}  // namespace
