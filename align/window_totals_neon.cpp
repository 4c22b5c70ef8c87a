// Advanced SIMD (AArch64) kernel of the search's window totals: groups of
// eight shifts in four vectors of two, their running values in registers. Advanced SIMD is part of
// AArch64, so this file needs no flags of its own and no detection. Every add is one IEEE
// double add (no fused multiply-add: -ffp-contract=off), in the grouping of the scalar recurrence.

#include <arm_neon.h>

#include <cstddef>
#include <cstdint>

#include "align/window_groups.h"
#include "align/window_totals_kernels.h"

namespace ringmatch {

namespace {

constexpr int kVectors = kNeonLanesPerGroup / 2;

// Calls step(v) for v = 0 .. 3, unrolled, so that the vectors' running values
// are separate variables that stay in registers.
template <class Step>
inline void forEachVector(Step&& step) {
  step(0);
  step(1);
  step(2);
  step(3);
  static_assert(kVectors == 4, "vectors per group");
}

// The recurrence's choice in two lanes, as compares and bit selects. FMIN is
// not used: it returns NaN for a NaN operand and orders -0 below +0, where
// right < down ? right : down (that is !(down > right) ? down : right, as the
// scalar choice) returns down. When no candidate can be NaN, that < diagonal
// ? that : diagonal makes the same choice with the same ties.
template <bool kNeverNaN>
inline float64x2_t chooseValue(float64x2_t diagonal, float64x2_t down, float64x2_t right) {
  const float64x2_t downOrRight = vbslq_f64(vcltq_f64(right, down), right, down);
  if (kNeverNaN) return vbslq_f64(vcltq_f64(downOrRight, diagonal), downOrRight, diagonal);
  const uint64x2_t diagonalLoses = vorrq_u64(vcgtq_f64(diagonal, down), vcgtq_f64(diagonal, right));
  return vbslq_f64(diagonalLoses, downOrRight, diagonal);
}

// The costs of a group's vector v in one row, column j: lanes 2v and 2v + 1
// read element at[l] + j of the row. Eight consecutive shifts (kGather
// false) read one vector at row + j + 2v, the row offset by the first shift.
template <bool kGather>
inline float64x2_t laneCosts(const double* row, const std::ptrdiff_t* at, std::int32_t j, int v) {
  if (kGather) {
    return vcombine_f64(vld1_f64(row + at[2 * v] + j), vld1_f64(row + at[2 * v + 1] + j));
  }
  return vld1q_f64(row + j + 2 * v);
}

// The rows of the windows of one group: a rolling row of N columns of eight
// doubles (the previous row's acc, overwritten by the current row), the
// running values in registers. The chain through acc(i, j - 1) is one add
// and the choice; the four vectors are independent. With kPrune, the group
// stops after the first row i < M - 1 at which every lane may stop
// (laneMayStop with the row's smallest acc): the lanes then get the bound,
// and *stopped is set.
template <bool kGather, bool kNeverNaN, bool kPrune>
void totalsOfGroup(const DoubledRows& rows, const double* row0, const std::ptrdiff_t* at,
                   double penalty, const TotalsPruning& pruning, double* laneTotals, bool* stopped,
                   double* acc) {
  constexpr int kLanes = kNeonLanesPerGroup;
  const std::int32_t M = rows.M;
  const std::int32_t N = rows.N;
  const std::ptrdiff_t stride = 2 * static_cast<std::ptrdiff_t>(N);
  const float64x2_t penaltyLanes = vdupq_n_f64(penalty);
  *stopped = false;

  float64x2_t left[kVectors];
  forEachVector([&](int v) {
    left[v] = laneCosts<kGather>(row0, at, 0, v);
    vst1q_f64(acc + 2 * v, left[v]);
  });
  for (std::int32_t j = 1; j < N; ++j) {
    forEachVector([&](int v) {
      left[v] = vaddq_f64(vaddq_f64(left[v], laneCosts<kGather>(row0, at, j, v)), penaltyLanes);
      vst1q_f64(acc + j * kLanes + 2 * v, left[v]);
    });
  }
  for (std::int32_t i = 1; i < M; ++i) {
    const double* row = row0 + i * stride;
    float64x2_t upLeft[kVectors];
    float64x2_t rowMin[kVectors];
    forEachVector([&](int v) {
      upLeft[v] = vld1q_f64(acc + 2 * v);
      left[v] = vaddq_f64(vaddq_f64(laneCosts<kGather>(row, at, 0, v), upLeft[v]), penaltyLanes);
      vst1q_f64(acc + 2 * v, left[v]);
      rowMin[v] = left[v];
    });
    for (std::int32_t j = 1; j < N; ++j) {
      double* accColumn = acc + j * kLanes;
      forEachVector([&](int v) {
        const float64x2_t c = laneCosts<kGather>(row, at, j, v);
        const float64x2_t up = vld1q_f64(accColumn + 2 * v);
        const float64x2_t diagonal = vaddq_f64(upLeft[v], c);
        const float64x2_t down = vaddq_f64(vaddq_f64(up, c), penaltyLanes);
        const float64x2_t right = vaddq_f64(vaddq_f64(penaltyLanes, c), left[v]);
        left[v] = chooseValue<kNeverNaN>(diagonal, down, right);
        vst1q_f64(accColumn + 2 * v, left[v]);
        upLeft[v] = up;
        if (kPrune) rowMin[v] = vbslq_f64(vcltq_f64(left[v], rowMin[v]), left[v], rowMin[v]);
      });
    }
    if (kPrune && i < M - 1) {
      double mins[kLanes];
      forEachVector([&](int v) { vst1q_f64(mins + 2 * v, rowMin[v]); });
      bool allMayStop = true;
      for (int l = 0; l < kLanes; ++l) allMayStop &= laneMayStop(pruning, i, mins[l]);
      if (allMayStop) {
        for (int l = 0; l < kLanes; ++l) laneTotals[l] = mins[l] + pruning.laterRows[i];
        *stopped = true;
        return;
      }
    }
  }
  forEachVector([&](int v) { vst1q_f64(laneTotals + 2 * v, left[v]); });
}

// The kernel that totalsOfGroups (align/window_groups.h) runs.
struct NeonGroups {
  template <bool kGather, bool kNeverNaN, bool kPrune>
  static void totalsOfGroup(const DoubledRows& rows, const double* row0, const std::ptrdiff_t* at,
                            double penalty, const TotalsPruning& pruning, double* laneTotals,
                            bool* stopped, double* scratch) {
    ringmatch::totalsOfGroup<kGather, kNeverNaN, kPrune>(rows, row0, at, penalty, pruning,
                                                         laneTotals, stopped, scratch);
  }
};

}  // namespace

bool windowTotalsNeon(const TotalsKernelArgs& args) {
  return totalsOfGroups<kNeonLanesPerGroup, NeonGroups>(args,
                                                        neonTotalsScratchDoubles(args.rows.N));
}

}  // namespace ringmatch
