// Portable kernel of the search's window totals: groups of eight consecutive
// shifts in lanes, written as plain loops over the lanes that compilers
// vectorise with the baseline instruction set (SSE2 on x86-64, Advanced SIMD
// on arm64). Every lane evaluates the scalar recurrence with the same adds in
// the same grouping and the same choice, NaN included.

#include <cstddef>
#include <cstdint>

#include "align/window_totals_paths.h"

// GCC unrolls a short loop completely before its vectoriser runs, and the
// choice's selects then become branches; kept as a loop, it is vectorised
// with compares and masks.
#if defined(__GNUC__) && !defined(__clang__)
#define RINGMATCH_VECTORISE_LANES _Pragma("GCC unroll 1")
#else
#define RINGMATCH_VECTORISE_LANES
#endif

namespace {

constexpr int kLanes = kPortableShiftsPerGroup;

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
// up = acc(i - 1, j), left = acc(i, j - 1) and cost(i, j) of each lane.
template <bool kNeverNaN>
inline void cellOfLanes(const double* __restrict cost, const double* __restrict upLeft,
                        const double* __restrict up, const double* __restrict left,
                        double* __restrict out, double penalty) {
  RINGMATCH_VECTORISE_LANES
  for (int l = 0; l < kLanes; ++l) {
    const double here = cost[l];
    const double diagonal = upLeft[l] + here;
    const double down = (up[l] + here) + penalty;
    const double right = (penalty + here) + left[l];
    out[l] = chooseValue<kNeverNaN>(diagonal, down, right);
  }
}

// First row: out = (left + cost) + penalty; first column: out = (cost + up) +
// penalty.
inline void firstRowOfLanes(const double* __restrict cost, const double* __restrict left,
                            double* __restrict out, double penalty) {
  RINGMATCH_VECTORISE_LANES
  for (int l = 0; l < kLanes; ++l) out[l] = (left[l] + cost[l]) + penalty;
}

inline void firstColumnOfLanes(const double* __restrict cost, const double* __restrict up,
                               double* __restrict out, double penalty) {
  RINGMATCH_VECTORISE_LANES
  for (int l = 0; l < kLanes; ++l) out[l] = (cost[l] + up[l]) + penalty;
}

inline void copyLanes(const double* __restrict from, double* __restrict to) {
  for (int l = 0; l < kLanes; ++l) to[l] = from[l];
}

// The rows of the windows of shifts first .. first + 7, in blocks of at most
// kPortableBlockColumns columns. Two rolling rows hold the previous and the
// current row of a block, kLanes doubles per column, with slot 0 for the
// column before the block; edge carries the block's last column, one row at a
// time, to the next block (scratch of M * kLanes doubles, used only when N >
// kPortableBlockColumns). The chain through acc(i, j - 1) is one add and the
// choice; the eight lanes are independent.
template <bool kNeverNaN>
void totalsOfGroup(const DoubledRows& rows, double penalty, std::int32_t first, double* totals,
                   double* edge) {
  const std::int32_t M = rows.M;
  const std::int32_t N = rows.N;
  const std::ptrdiff_t stride = 2 * static_cast<std::ptrdiff_t>(N);
  const double* cost = rows.data + first;
  const bool blocked = N > kPortableBlockColumns;
  double rowBuffers[2][(kPortableBlockColumns + 1) * kLanes];

  double* current = rowBuffers[0];
  std::int32_t last = 0;
  for (std::int32_t b0 = 0; b0 < N; b0 += kPortableBlockColumns) {
    const std::int32_t b1 = N - b0 > kPortableBlockColumns ? b0 + kPortableBlockColumns : N;
    last = b1 - b0;  // the slot of column b1 - 1
    double* previous = rowBuffers[1];
    current = rowBuffers[0];
    // Slot s holds column b0 + s - 1.
    if (b0 == 0) {
      copyLanes(cost, current + kLanes);
    } else {
      copyLanes(edge, current);
    }
    for (std::int32_t j = b0 == 0 ? 1 : b0; j < b1; ++j) {
      const std::ptrdiff_t slot = (j - b0 + 1) * kLanes;
      firstRowOfLanes(cost + j, current + slot - kLanes, current + slot, penalty);
    }
    if (blocked) copyLanes(current + last * kLanes, edge);
    for (std::int32_t i = 1; i < M; ++i) {
      double* swap = previous;
      previous = current;
      current = swap;
      const double* here = cost + i * stride;
      double* edgeRow = edge + static_cast<std::ptrdiff_t>(i) * kLanes;
      std::int32_t j = b0;
      if (b0 == 0) {
        firstColumnOfLanes(here, previous + kLanes, current + kLanes, penalty);
        j = 1;
      } else {
        copyLanes(edgeRow, current);
      }
      for (; j < b1; ++j) {
        const std::ptrdiff_t slot = (j - b0 + 1) * kLanes;
        cellOfLanes<kNeverNaN>(here + j, previous + slot - kLanes, previous + slot,
                               current + slot - kLanes, current + slot, penalty);
      }
      if (blocked) copyLanes(current + last * kLanes, edgeRow);
    }
  }
  copyLanes(current + last * kLanes, totals + first);
}

}  // namespace

bool windowTotalsPortable(const DoubledRows& rows, double penalty, bool candidatesNeverNaN,
                          const std::int32_t* needed, double* totals, double* scratch,
                          std::size_t scratchDoubles) {
  const std::int32_t N = rows.N;
  if (N < kLanes || rows.M < 2) return false;
  if (portableTotalsScratchDoubles(rows.M, N) > scratchDoubles) return false;
  for (std::int32_t x = 0; x < N;) {
    if (!needed[x]) {
      ++x;
      continue;
    }
    // Eight consecutive shifts from x, or the last eight.
    const std::int32_t first = x < N - kLanes ? x : N - kLanes;
    if (candidatesNeverNaN) {
      totalsOfGroup<true>(rows, penalty, first, totals, scratch);
    } else {
      totalsOfGroup<false>(rows, penalty, first, totals, scratch);
    }
    x = first + kLanes;
  }
  return true;
}
