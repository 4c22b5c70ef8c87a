// The baseline kernel of the search's window totals: groups of eight shifts in
// lanes. Where the compiler targets SSE2 (dispatch/portable_sse2.h) the lanes
// are four SSE2 vectors whose running values stay in registers; elsewhere
// plain loops over the lanes that compilers vectorise with the baseline
// instruction set (Advanced SIMD on arm64). Every lane evaluates the scalar
// recurrence with the same adds in the same grouping and the same choice, NaN
// included.

#include <cstddef>
#include <cstdint>

#include "align/window_groups.h"
#include "align/window_totals_kernels.h"
#include "dispatch/portable_sse2.h"

namespace ringmatch {

#if RINGMATCH_PORTABLE_SSE2

namespace {

constexpr int kLanes = kBaselineLanesPerGroup;
constexpr int kVectors = kLanes / 2;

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

// The recurrence's choice in two lanes. _mm_min_pd(a, b) is a < b ? a : b in
// each lane (b for a NaN and for equal values, signed zeros included), which
// is the scalar choice's right < down ? right : down; when no candidate can be
// NaN, that < diagonal ? that : diagonal makes the same choice with the same
// ties. Otherwise the diagonal loses where it is above down or right.
template <bool kNeverNaN>
inline __m128d chooseValue(__m128d diagonal, __m128d down, __m128d right) {
  const __m128d downOrRight = _mm_min_pd(right, down);
  if (kNeverNaN) return _mm_min_pd(downOrRight, diagonal);
  const __m128d diagonalLoses =
      _mm_or_pd(_mm_cmplt_pd(down, diagonal), _mm_cmplt_pd(right, diagonal));
  return _mm_or_pd(_mm_and_pd(diagonalLoses, downOrRight), _mm_andnot_pd(diagonalLoses, diagonal));
}

// The costs of a group's vector v in one row, column j: lanes 2v and 2v + 1
// read element at[l] + j of the row. Eight consecutive shifts (kGather
// false) read one vector at row + j + 2v, the row offset by the first shift.
template <bool kGather>
inline __m128d laneCosts(const double* row, const std::ptrdiff_t* at, std::int32_t j, int v) {
  if (kGather) return _mm_loadh_pd(_mm_load_sd(row + at[2 * v] + j), row + at[2 * v + 1] + j);
  return _mm_loadu_pd(row + j + 2 * v);
}

// The rows of the windows of one group: a rolling row of N columns of eight
// doubles (the previous row's acc, overwritten by the current row), the
// running values in registers. The chain through acc(i, j - 1) is one add
// and the choice; the four vectors are independent. penalty + cost(i, c) is
// the same sum in every lane that reads element c (eight consecutive shifts
// read each element in up to eight lanes), so each row's sums are made once,
// for all lanes, into penaltyRow. With kPrune, the group stops after the first row i < M - 1 at
// which every lane may stop (laneMayStop with the row's smallest acc): the
// lanes then get the bound, and *stopped is set.
template <bool kGather, bool kNeverNaN, bool kPrune>
void totalsOfGroup(const DoubledRows& rows, const double* row0, const std::ptrdiff_t* at,
                   double penalty, const TotalsPruning& pruning, double* laneTotals, bool* stopped,
                   double* scratch) {
  const std::int32_t M = rows.M;
  const std::int32_t N = rows.N;
  const std::ptrdiff_t stride = 2 * static_cast<std::ptrdiff_t>(N);
  const __m128d penaltyLanes = _mm_set1_pd(penalty);
  // The rolling row on a 64-byte boundary (one column of eight doubles per
  // cache line), the penalty's row after it.
  const std::size_t misaligned = reinterpret_cast<std::uintptr_t>(scratch) / sizeof(double) % 8;
  double* acc = scratch + (8 - misaligned) % 8;
  double* penaltyRow = acc + static_cast<std::ptrdiff_t>(N) * kLanes;
  *stopped = false;
  std::int32_t gatherFrom = 0, gatherTo = 0;
  if (kGather) {
    std::ptrdiff_t first = at[0], last = at[0];
    for (int l = 1; l < kLanes; ++l) {
      first = at[l] < first ? at[l] : first;
      last = at[l] > last ? at[l] : last;
    }
    gatherFrom = static_cast<std::int32_t>(first);
    gatherTo = static_cast<std::int32_t>(last) + N;
  }

  __m128d left[kVectors];
  forEachVector([&](int v) {
    left[v] = laneCosts<kGather>(row0, at, 0, v);
    _mm_storeu_pd(acc + 2 * v, left[v]);
  });
  for (std::int32_t j = 1; j < N; ++j) {
    forEachVector([&](int v) {
      left[v] = _mm_add_pd(_mm_add_pd(left[v], laneCosts<kGather>(row0, at, j, v)), penaltyLanes);
      _mm_storeu_pd(acc + j * kLanes + 2 * v, left[v]);
    });
  }
  for (std::int32_t i = 1; i < M; ++i) {
    const double* row = row0 + i * stride;
    // Elements 0 .. N + 7 of the row from the first shift on: the lanes
    // read 0 .. N + 6, and the doubled rows hold 2N >= N + 8 of them. Lanes
    // of other shifts read from their least shift to N - 1 past their largest.
    for (std::int32_t c = kGather ? gatherFrom : 0; c < (kGather ? gatherTo : N + 7); c += 2) {
      _mm_storeu_pd(penaltyRow + c, _mm_add_pd(penaltyLanes, _mm_loadu_pd(row + c)));
    }
    __m128d upLeft[kVectors];
    __m128d rowMin[kVectors];
    forEachVector([&](int v) {
      upLeft[v] = _mm_loadu_pd(acc + 2 * v);
      left[v] = _mm_add_pd(_mm_add_pd(laneCosts<kGather>(row, at, 0, v), upLeft[v]), penaltyLanes);
      _mm_storeu_pd(acc + 2 * v, left[v]);
      rowMin[v] = left[v];
    });
    for (std::int32_t j = 1; j < N; ++j) {
      double* accColumn = acc + j * kLanes;
      forEachVector([&](int v) {
        const __m128d c = laneCosts<kGather>(row, at, j, v);
        const __m128d up = _mm_loadu_pd(accColumn + 2 * v);
        const __m128d penaltyPlusCost = laneCosts<kGather>(penaltyRow, at, j, v);
        const __m128d diagonal = _mm_add_pd(upLeft[v], c);
        const __m128d down = _mm_add_pd(_mm_add_pd(up, c), penaltyLanes);
        const __m128d right = _mm_add_pd(penaltyPlusCost, left[v]);
        left[v] = chooseValue<kNeverNaN>(diagonal, down, right);
        _mm_storeu_pd(accColumn + 2 * v, left[v]);
        upLeft[v] = up;
        // chosen < rowMin ? chosen : rowMin
        if (kPrune) rowMin[v] = _mm_min_pd(left[v], rowMin[v]);
      });
    }
    if (kPrune && i < M - 1) {
      // laneMayStop in the lanes: the same add and comparison.
      const __m128d later = _mm_set1_pd(pruning.laterRows[i]);
      const __m128d above = _mm_set1_pd(pruning.stopAbove);
      int mayStop = 3;
      forEachVector([&](int v) {
        mayStop &= _mm_movemask_pd(_mm_cmpgt_pd(_mm_add_pd(rowMin[v], later), above));
      });
      if (mayStop == 3) {
        forEachVector(
            [&](int v) { _mm_storeu_pd(laneTotals + 2 * v, _mm_add_pd(rowMin[v], later)); });
        *stopped = true;
        return;
      }
    }
  }
  forEachVector([&](int v) { _mm_storeu_pd(laneTotals + 2 * v, left[v]); });
}

}  // namespace

#else  // plain loops

// The lane loops need no promise that the rolling rows do not overlap (no
// restrict pointers). GCC stores the lanes straight into the row, in a loop
// kept rolled (unrolled, the choice's selects become branches, and on 32-bit
// x86 the lanes spill) and marked free of dependences between its lanes;
// other compilers compute the lanes into a local array, which they keep in
// registers, and store it after.
//
// Clang 14 at -O2 miscompiles the restrict form: it applies the restrict
// scopes of an inlined helper across the calls of the column loop and
// vectorises that loop two columns at a time, although column j reads what
// column j - 1 wrote. Reduced:
//   void step(const double* left, double* __restrict out, const double* row,
//             const std::ptrdiff_t* at, std::ptrdiff_t j) {
//     for (int l = 0; l < 8; ++l) out[l] = left[l] + row[at[l] + j];
//   }
//   for (int j = 1; j < N; ++j) step(c + (j - 1) * 8, c + j * 8, row, at, j);
#if defined(__GNUC__) && !defined(__clang__)
#define RINGMATCH_VECTORISE_LANES _Pragma("GCC unroll 1") _Pragma("GCC ivdep")
constexpr bool kLanesStraightToRow = true;
#else
#define RINGMATCH_VECTORISE_LANES
constexpr bool kLanesStraightToRow = false;
#endif

namespace {

constexpr int kLanes = kBaselineLanesPerGroup;

// The choice of the recurrence as selects, without branches. right < down ?
// right : down is !(down > right) ? down : right, also for NaN and signed
// zeros; when no candidate can be NaN, that < diagonal ? that : diagonal makes
// the same choice with the same ties.
template <bool kNeverNaN>
inline double chooseValue(double diagonal, double down, double right) {
  const double downOrRight = right < down ? right : down;
  if (kNeverNaN) return downOrRight < diagonal ? downOrRight : diagonal;
  const bool diagonalLoses = (diagonal > down) | (diagonal > right);
  return diagonalLoses ? downOrRight : diagonal;
}

// One cell of every lane: out = acc(i, j), from upLeft = acc(i - 1, j - 1),
// up = acc(i - 1, j), left = acc(i, j - 1) and cost(i, j) of each lane; with
// kRowMin, rowMin (a local array of the caller) takes the smaller of itself
// and out.
template <bool kNeverNaN, bool kRowMin, bool kGather>
inline void cellOfLanes(const double* row, const std::ptrdiff_t* at, std::int32_t j,
                        const double* upLeft, const double* up, const double* left, double* out,
                        double* rowMin, double penalty) {
  double local[kLanes];
  double* value = kLanesStraightToRow ? out : local;
  RINGMATCH_VECTORISE_LANES
  for (int l = 0; l < kLanes; ++l) {
    const double here = kGather ? row[at[l] + j] : row[l + j];
    const double diagonal = upLeft[l] + here;
    const double down = (up[l] + here) + penalty;
    const double right = (penalty + here) + left[l];
    const double chosen = chooseValue<kNeverNaN>(diagonal, down, right);
    value[l] = chosen;
    if (kRowMin) rowMin[l] = chosen < rowMin[l] ? chosen : rowMin[l];
  }
  if (!kLanesStraightToRow) {
    for (int l = 0; l < kLanes; ++l) out[l] = local[l];
  }
}

// First row: out = (left + cost) + penalty; first column: out = (cost + up) +
// penalty.
template <bool kGather>
inline void firstRowOfLanes(const double* row, const std::ptrdiff_t* at, std::int32_t j,
                            const double* left, double* out, double penalty) {
  double local[kLanes];
  double* value = kLanesStraightToRow ? out : local;
  RINGMATCH_VECTORISE_LANES
  for (int l = 0; l < kLanes; ++l) {
    value[l] = (left[l] + (kGather ? row[at[l] + j] : row[l + j])) + penalty;
  }
  if (!kLanesStraightToRow) {
    for (int l = 0; l < kLanes; ++l) out[l] = local[l];
  }
}

template <bool kGather>
inline void firstColumnOfLanes(const double* row, const std::ptrdiff_t* at, const double* up,
                               double* out, double penalty) {
  double local[kLanes];
  double* value = kLanesStraightToRow ? out : local;
  RINGMATCH_VECTORISE_LANES
  for (int l = 0; l < kLanes; ++l) value[l] = ((kGather ? row[at[l]] : row[l]) + up[l]) + penalty;
  if (!kLanesStraightToRow) {
    for (int l = 0; l < kLanes; ++l) out[l] = local[l];
  }
}

// The rows of the windows of one group, two rolling rows of N columns of
// kLanes doubles (previous and current row). The chain through acc(i, j - 1)
// is one add and the choice; the eight lanes are independent. With kPrune,
// the group stops after the first row i < M - 1 at which every lane may stop
// (laneMayStop with the row's smallest acc): the lanes then get the bound,
// and *stopped is set. row0 is the group's row 0: its first shift's element
// of the doubled rows (kGather false) or their start (at: each lane's shift).
template <bool kGather, bool kNeverNaN, bool kPrune>
void totalsOfGroup(const DoubledRows& rows, const double* row0, const std::ptrdiff_t* at,
                   double penalty, const TotalsPruning& pruning, double* laneTotals, bool* stopped,
                   double* rowBuffers) {
  const std::int32_t M = rows.M;
  const std::int32_t N = rows.N;
  const std::ptrdiff_t stride = 2 * static_cast<std::ptrdiff_t>(N);
  const std::ptrdiff_t rowDoubles = static_cast<std::ptrdiff_t>(N) * kLanes;
  double* previous = rowBuffers;
  double* current = rowBuffers + rowDoubles;
  *stopped = false;

  for (int l = 0; l < kLanes; ++l) current[l] = kGather ? row0[at[l]] : row0[l];
  for (std::int32_t j = 1; j < N; ++j) {
    firstRowOfLanes<kGather>(row0, at, j, current + (j - 1) * kLanes, current + j * kLanes,
                             penalty);
  }
  for (std::int32_t i = 1; i < M; ++i) {
    double* swap = previous;
    previous = current;
    current = swap;
    const double* row = row0 + i * stride;
    firstColumnOfLanes<kGather>(row, at, previous, current, penalty);
    double rowMin[kLanes];
    for (int l = 0; l < kLanes; ++l) rowMin[l] = current[l];
    for (std::int32_t j = 1; j < N; ++j) {
      const std::ptrdiff_t cell = j * kLanes;
      cellOfLanes<kNeverNaN, kPrune, kGather>(row, at, j, previous + cell - kLanes, previous + cell,
                                              current + cell - kLanes, current + cell, rowMin,
                                              penalty);
    }
    if (kPrune && i < M - 1) {
      bool allMayStop = true;
      for (int l = 0; l < kLanes; ++l) allMayStop &= laneMayStop(pruning, i, rowMin[l]);
      if (allMayStop) {
        for (int l = 0; l < kLanes; ++l) laneTotals[l] = rowMin[l] + pruning.laterRows[i];
        *stopped = true;
        return;
      }
    }
  }
  for (int l = 0; l < kLanes; ++l) laneTotals[l] = current[(N - 1) * kLanes + l];
}

}  // namespace

#endif

namespace {

// The kernel that totalsOfGroups (align/window_groups.h) runs.
struct BaselineGroups {
  template <bool kGather, bool kNeverNaN, bool kPrune>
  static void totalsOfGroup(const DoubledRows& rows, const double* row0, const std::ptrdiff_t* at,
                            double penalty, const TotalsPruning& pruning, double* laneTotals,
                            bool* stopped, double* scratch) {
    ringmatch::totalsOfGroup<kGather, kNeverNaN, kPrune>(rows, row0, at, penalty, pruning,
                                                         laneTotals, stopped, scratch);
  }
};

}  // namespace

#if RINGMATCH_PORTABLE_SSE2
bool windowTotalsSse2(const TotalsKernelArgs& args) {
#else
bool windowTotalsLoops(const TotalsKernelArgs& args) {
#endif
  return totalsOfGroups<kBaselineLanesPerGroup, BaselineGroups>(
      args, baselineTotalsScratchDoubles(args.rows.N));
}

}  // namespace ringmatch
