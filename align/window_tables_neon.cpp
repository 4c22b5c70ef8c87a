// Advanced SIMD (AArch64) kernel of the table fill: strips of four window
// columns along their anti-diagonals in two vectors of two lanes, as the AVX2
// fill does in one vector of four. Advanced SIMD is part of AArch64, so this
// file needs no flags of its own. Every add is one IEEE double add (no fused
// multiply-add: -ffp-contract=off), in the grouping of the scalar recurrence.

#include <arm_neon.h>

#include <cstddef>
#include <cstdint>

#include "align/window_strips.h"
#include "align/window_tables_kernels.h"

namespace ringmatch {

namespace {

// Two lanes of a strip step: the value, and the link code of each lane.
struct Chosen {
  float64x2_t value;
  int32x2_t links;
};

// The recurrence's choice in two lanes, exactly as the scalar branches make
// it, with compares and bit selects (FMIN returns NaN for a NaN operand and
// orders -0 below +0, which the scalar choice does not). right < down is down
// > right, so one compare serves the second choice and its link code. Link
// codes 1 - loses - (loses & rightWins), the masks being -1 or 0.
inline Chosen chooseStepLanes(float64x2_t diagonal, float64x2_t down, float64x2_t right) {
  const uint64x2_t diagonalLoses = vorrq_u64(vcgtq_f64(diagonal, down), vcgtq_f64(diagonal, right));
  const uint64x2_t rightWins = vcgtq_f64(down, right);
  const float64x2_t value = vbslq_f64(diagonalLoses, vbslq_f64(rightWins, right, down), diagonal);
  const uint64x2_t codes = vsubq_u64(vsubq_u64(vdupq_n_u64(kLinkDiagonal), diagonalLoses),
                                     vandq_u64(diagonalLoses, rightWins));
  return {value, vmovn_s64(vreinterpretq_s64_u64(codes))};
}

struct Lanes {
  float64x2_t low, high;
};

template <bool kEdge>
inline void stripStep(const Strip& strip, std::int32_t M, std::int32_t t, float64x2_t penalty,
                      Lanes* previous, Lanes* previousLeft) {
  const StepRows rows = stepRows<kEdge>(M, t);
  const std::int32_t* const row = rows.row;
  const std::int32_t* const readRow = rows.readRow;
  const std::int32_t leftRow = rows.leftRow;
  const float64x2_t hereLow =
      vcombine_f64(vld1_f64(strip.cost[0] + readRow[0]), vld1_f64(strip.cost[1] + readRow[1]));
  const float64x2_t hereHigh =
      vcombine_f64(vld1_f64(strip.cost[2] + readRow[2]), vld1_f64(strip.cost[3] + readRow[3]));
  const Lanes up = *previous;
  const Lanes left = {vextq_f64(vdupq_n_f64(strip.accBefore[leftRow]), up.low, 1),
                      vextq_f64(up.low, up.high, 1)};
  Chosen low = chooseStepLanes(vaddq_f64(previousLeft->low, hereLow),
                               vaddq_f64(vaddq_f64(up.low, hereLow), penalty),
                               vaddq_f64(vaddq_f64(penalty, hereLow), left.low));
  Chosen high = chooseStepLanes(vaddq_f64(previousLeft->high, hereHigh),
                                vaddq_f64(vaddq_f64(up.high, hereHigh), penalty),
                                vaddq_f64(vaddq_f64(penalty, hereHigh), left.high));
  if (!kEdge) {
    vst1q_lane_f64(strip.acc[0] + row[0], low.value, 0);
    vst1q_lane_f64(strip.acc[1] + row[1], low.value, 1);
    vst1q_lane_f64(strip.acc[2] + row[2], high.value, 0);
    vst1q_lane_f64(strip.acc[3] + row[3], high.value, 1);
    vst1_lane_s32(strip.links[0] + row[0], low.links, 0);
    vst1_lane_s32(strip.links[1] + row[1], low.links, 1);
    vst1_lane_s32(strip.links[2] + row[2], high.links, 0);
    vst1_lane_s32(strip.links[3] + row[3], high.links, 1);
  } else {
    const bool active[4] = {row[0] >= 1 && row[0] < M, row[1] >= 1 && row[1] < M,
                            row[2] >= 1 && row[2] < M, row[3] >= 1 && row[3] < M};
    if (active[0]) vst1q_lane_f64(strip.acc[0] + row[0], low.value, 0);
    if (active[1]) vst1q_lane_f64(strip.acc[1] + row[1], low.value, 1);
    if (active[2]) vst1q_lane_f64(strip.acc[2] + row[2], high.value, 0);
    if (active[3]) vst1q_lane_f64(strip.acc[3] + row[3], high.value, 1);
    if (active[0]) vst1_lane_s32(strip.links[0] + row[0], low.links, 0);
    if (active[1]) vst1_lane_s32(strip.links[1] + row[1], low.links, 1);
    if (active[2]) vst1_lane_s32(strip.links[2] + row[2], high.links, 0);
    if (active[3]) vst1_lane_s32(strip.links[3] + row[3], high.links, 1);
    // Lanes that have not reached row 1 keep their row-0 value.
    if (row[0] < 1) low.value = vcopyq_laneq_f64(low.value, 0, up.low, 0);
    if (row[1] < 1) low.value = vcopyq_laneq_f64(low.value, 1, up.low, 1);
    if (row[2] < 1) high.value = vcopyq_laneq_f64(high.value, 0, up.high, 0);
    if (row[3] < 1) high.value = vcopyq_laneq_f64(high.value, 1, up.high, 1);
  }
  *previousLeft = left;
  *previous = {low.value, high.value};
}

void fillStrip(const AlignWorkspace& workspace, const RotatedWindow& window, double penalty,
               std::int32_t j0) {
  const std::int32_t M = window.M;
  const Strip strip = makeStrip(workspace, window, j0);

  const float64x2_t penaltyLanes = vdupq_n_f64(penalty);
  Lanes previous = {vcombine_f64(vld1_f64(strip.acc[0]), vld1_f64(strip.acc[1])),
                    vcombine_f64(vld1_f64(strip.acc[2]), vld1_f64(strip.acc[3]))};
  Lanes previousLeft = {vcombine_f64(vld1_f64(strip.accBefore), vld1_f64(strip.acc[0])),
                        vcombine_f64(vld1_f64(strip.acc[1]), vld1_f64(strip.acc[2]))};
  runStripSteps(M, [&](std::int32_t t, auto edge) {
    stripStep<decltype(edge)::value>(strip, M, t, penaltyLanes, &previous, &previousLeft);
  });
}

}  // namespace

void fillTablesNeon(const AlignWorkspace& workspace, const RotatedWindow& window, double penalty) {
  fillTablesInStrips(workspace, window, penalty, fillStrip);
}

}  // namespace ringmatch
