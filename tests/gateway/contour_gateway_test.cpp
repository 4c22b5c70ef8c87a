// The maskcontour and resamplecontour gateways in-process. Built once per
// module, with CONTOUR_MODULE naming it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "contour/mask_boundary.h"
#include "contour/resample_contour.h"
#include "tests/gateway/bad_call_table.h"
#include "tests/gateway/gateway_harness.h"

using namespace ringmatch;

namespace {

const std::string kModule = CONTOUR_MODULE;
const bool kMask = kModule == "maskcontour";

// A 7-by-7 mask: a 4-by-5 block with a hole and a lone pixel apart from it.
std::vector<double> drawnMask() {
  std::vector<double> mask(7 * 7, 0.0);
  for (int r = 1; r <= 4; ++r)
    for (int c = 1; c <= 5; ++c) mask[r + c * 7] = 1.0;
  mask[2 + 3 * 7] = 0.0;
  mask[6 + 6 * 7] = 3.0;
  return mask;
}

TEST(ContourGateway, OutputsAreTheLogicsAndInputsStayUnchanged) {
  const std::vector<double> mask = drawnMask();
  const std::vector<double> square = {0, 0, 0, 2, 2, 2, 2, 0};
  ArrayPtr input = kMask ? doubleMatrix(7, 7, mask) : doubleMatrix(2, 4, square);
  ArrayPtr n = scalar(7);
  std::vector<double> boundary;  // x, y of each traced pixel
  if (kMask) {
    std::vector<std::uint8_t> marks(mask.size());
    ringmatch::markForeground(mask.data(), mask.size(), marks.data());
    std::vector<std::size_t> traced;
    ASSERT_TRUE(ringmatch::traceLargestRegion(marks.data(), 7, 7, &traced));
    for (std::size_t index : traced) {
      boundary.push_back(static_cast<double>(index / 7 + 1));
      boundary.push_back(static_cast<double>(index % 7 + 1));
    }
    EXPECT_EQ(boundary.size(), 2u * 14);
  }
  const std::vector<double>& points = kMask ? boundary : square;
  std::vector<double> expected(2 * 7);
  ASSERT_EQ(ringmatch::resampleClosedContour(points.data(), points.size() / 2, 7, expected.data()),
            ringmatch::ResampleStatus::kResampled);
  for (int nlhs : {0, 1, 2}) {
    if (!kMask && nlhs == 2) continue;
    const GatewayCall call = callGateway(mexFunction, nlhs, {input.get(), n.get()});
    ASSERT_FALSE(call.result.raised) << call.result.message;
    ASSERT_EQ(call.outputs.size(), static_cast<std::size_t>(nlhs > 1 ? 2 : 1));
    EXPECT_EQ(mxGetM(call.outputs[0].get()), 2u);
    EXPECT_EQ(values(call.outputs[0].get()), expected);
    if (nlhs == 2) {
      EXPECT_EQ(values(call.outputs[1].get()), boundary);
    }
    EXPECT_EQ(call.result.printed, "");
    EXPECT_EQ(call.leakedArrays, 0u);
  }
  EXPECT_EQ(values(input.get()), kMask ? mask : square);
}

// Each allocation of the call failing in turn is the module's outOfMemory
// error, with nothing left behind.
TEST(ContourGateway, EveryAllocationFailsCleanly) {
  const std::vector<double> square = {0, 0, 0, 2, 2, 2, 2, 0};
  ArrayPtr input = kMask ? doubleMatrix(7, 7, drawnMask()) : doubleMatrix(2, 4, square);
  ArrayPtr n = scalar(7);
  EXPECT_GT(expectEveryAllocationFailsCleanly(mexFunction, kModule, kMask ? 2 : 1,
                                              {input.get(), n.get()}),
            0);
}

class ContourBadCalls : public ::testing::TestWithParam<TableCall> {};

TEST_P(ContourBadCalls, RaiseAnIdentifiedErrorOrReturnAndLeaveNothingBehind) {
  expectTableCall(mexFunction, kModule, GetParam(), kMask ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Table, ContourBadCalls,
                         ::testing::ValuesIn(standaloneTableCalls(CONTOUR_MODULE)),
                         [](const ::testing::TestParamInfo<TableCall>& info) {
                           return "line" + std::to_string(info.param.line);
                         });

}  // namespace
