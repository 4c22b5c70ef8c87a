// Advanced SIMD (AArch64) kernel of the search's window totals: groups of
// eight consecutive shifts in four vectors of two, their running values in
// registers. Advanced SIMD is part of AArch64, so this file needs no flags of
// its own and its path no detection. Every add is one IEEE double add (no
// fused multiply-add: -ffp-contract=off), in the grouping of the scalar
// recurrence.

#include <arm_neon.h>

#include <cstddef>
#include <cstdint>

#include "align/window_totals_paths.h"

namespace {

constexpr int kVectors = kNeonShiftsPerGroup / 2;
constexpr std::int32_t kBlockColumns = kPortableBlockColumns;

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

// The rows of the windows of shifts first .. first + 7, swept in blocks of at
// most kBlockColumns columns so that the rolling row (the previous row's acc,
// four vectors per column) stays in the first-level cache. Between blocks,
// edge carries the last column of the block before, acc(i, b0 - 1) for every
// row i (eight doubles a row; used only when N > kBlockColumns). The chain
// through acc(i, j - 1) is one add and the choice; the four vectors are
// independent.
template <bool kNeverNaN>
void totalsOfGroup(const DoubledRows& rows, double penalty, std::int32_t first, double* totals,
                   double* edge) {
  const std::int32_t M = rows.M;
  const std::int32_t N = rows.N;
  const std::ptrdiff_t stride = 2 * static_cast<std::ptrdiff_t>(N);
  const float64x2_t penaltyLanes = vdupq_n_f64(penalty);
  const bool blocked = N > kBlockColumns;
  const double* cost = rows.data + first;
  float64x2_t acc[kBlockColumns * kVectors];

  for (std::int32_t b0 = 0; b0 < N; b0 += kBlockColumns) {
    const std::int32_t b1 = N - b0 > kBlockColumns ? b0 + kBlockColumns : N;
    const std::int32_t jBegin = b0 == 0 ? 1 : b0;
    float64x2_t left[kVectors];
    float64x2_t upLeft[kVectors];
    float64x2_t edgeAbove[kVectors];  // acc(i - 1, b0 - 1)
    forEachVector([&](int v) {
      // Each row sets upLeft before its cells read it; the zeros only quiet
      // the compiler's flow analysis.
      upLeft[v] = vdupq_n_f64(0.0);
      edgeAbove[v] = vdupq_n_f64(0.0);
      if (b0 == 0) {
        left[v] = vld1q_f64(cost + 2 * v);
        acc[v] = left[v];
      } else {
        left[v] = vld1q_f64(edge + 2 * v);
        edgeAbove[v] = left[v];
      }
    });
    for (std::int32_t j = jBegin; j < b1; ++j) {
      float64x2_t* accColumn = acc + static_cast<std::ptrdiff_t>(j - b0) * kVectors;
      forEachVector([&](int v) {
        left[v] = vaddq_f64(vaddq_f64(left[v], vld1q_f64(cost + j + 2 * v)), penaltyLanes);
        accColumn[v] = left[v];
      });
    }
    if (blocked) forEachVector([&](int v) { vst1q_f64(edge + 2 * v, left[v]); });
    for (std::int32_t i = 1; i < M; ++i) {
      const double* here = cost + i * stride;
      double* edgeRow = edge + static_cast<std::ptrdiff_t>(i) * kNeonShiftsPerGroup;
      forEachVector([&](int v) {
        if (b0 == 0) {
          upLeft[v] = acc[v];
          left[v] = vaddq_f64(vaddq_f64(vld1q_f64(here + 2 * v), upLeft[v]), penaltyLanes);
          acc[v] = left[v];
        } else {
          upLeft[v] = edgeAbove[v];
          left[v] = vld1q_f64(edgeRow + 2 * v);
          edgeAbove[v] = left[v];
        }
      });
      for (std::int32_t j = jBegin; j < b1; ++j) {
        float64x2_t* accColumn = acc + static_cast<std::ptrdiff_t>(j - b0) * kVectors;
        forEachVector([&](int v) {
          const float64x2_t c = vld1q_f64(here + j + 2 * v);
          const float64x2_t up = accColumn[v];
          const float64x2_t diagonal = vaddq_f64(upLeft[v], c);
          const float64x2_t down = vaddq_f64(vaddq_f64(up, c), penaltyLanes);
          const float64x2_t right = vaddq_f64(vaddq_f64(penaltyLanes, c), left[v]);
          left[v] = chooseValue<kNeverNaN>(diagonal, down, right);
          accColumn[v] = left[v];
          upLeft[v] = up;
        });
      }
      if (blocked) forEachVector([&](int v) { vst1q_f64(edgeRow + 2 * v, left[v]); });
    }
    if (b1 == N) forEachVector([&](int v) { vst1q_f64(totals + first + 2 * v, left[v]); });
  }
}

}  // namespace

bool windowTotalsNeon(const DoubledRows& rows, double penalty, bool candidatesNeverNaN,
                      const std::int32_t* needed, double* totals, double* scratch,
                      std::size_t scratchDoubles) {
  const std::int32_t N = rows.N;
  if (N < kNeonShiftsPerGroup || rows.M < 2) return false;
  if (portableTotalsScratchDoubles(rows.M, N) > scratchDoubles) return false;
  for (std::int32_t x = 0; x < N;) {
    if (!needed[x]) {
      ++x;
      continue;
    }
    // Eight consecutive shifts from x, or the last eight.
    const std::int32_t first = x < N - kNeonShiftsPerGroup ? x : N - kNeonShiftsPerGroup;
    if (candidatesNeverNaN) {
      totalsOfGroup<true>(rows, penalty, first, totals, scratch);
    } else {
      totalsOfGroup<false>(rows, penalty, first, totals, scratch);
    }
    x = first + kNeonShiftsPerGroup;
  }
  return true;
}
