#pragma once

// The kernels behind windowTotals, and what they share.
//
// A kernel computes the windows of a list of groups of lanes. Lane k is the
// window of shift laneShifts[k], 0 <= shift < N; the shifts are arbitrary
// (consecutive shifts may be cheaper to load, repeats are allowed), and a
// group is the lanes that one vector holds (kScalarLanesPerGroup,
// kAvx2LanesPerGroup, ...). The driver (window_totals.cpp) builds the groups,
// puts the likely cheapest first, and prepares the pruning; the kernel takes
// the groups in the order given, as many at once as it likes.
//
// Exact pruning (docs/design/search_pruning.md): when
// pruning->laterRows is not null, a kernel may stop a group after any row i
// of its windows at which laneMayStop(*pruning, i, rowMin) holds for every
// lane, rowMin being the smallest accumulated cost of the lane's row i. Such
// a window can be neither accepted nor printed. After each group that it
// completes, the kernel calls tightenPruning with every lane's shift and
// total, so that later groups meet the tighter bound. Checking fewer rows, or none, is
// always correct; the results are the same, only slower.
//
// Results: laneTotals[k] is lane k's total, bit for bit what the table fill
// gives; for a lane of a stopped group, the lower bound that stopped it
// (above the exact total of another window and below kAbortTotal, so the
// search treats it as it would the true total). groupStopped[g] is 1 for a
// stopped group, else 0.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "align/window_totals.h"

// What a kernel needs for pruning; laterRows == nullptr when it may not prune.
struct TotalsPruning {
  // laterRows[i]: a lower bound of what any window's path adds after its row
  // i, from row i + 1 on (ringLaterRows); laterRows[M - 1] = 0.
  const double* laterRows;
  // A lane may stop once a row's lower bound exceeds this.
  double stopAbove;
  // needed[x] != 0 for the shifts the search asked for; only their totals
  // may tighten the bound (a lane may hold a shift that is not needed).
  const std::int32_t* needed;
  // Unless null, rows 1 .. M - 2 of N floats (as their bits, row i at
  // (i - 1) * N): element c of row i a lower bound of what a path adds after
  // it leaves row i from column c of the ring (ringLaterRows). A kernel may
  // then take a lane's bound of row i as the least acc(i, j) + the element
  // of column shift + j mod N, in place of rowMin + laterRows[i].
  const std::int32_t* cellBounds = nullptr;
};

// The totals of the windows of kBandedShifts shifts over the paths within
// the band of columns low[i] .. high[i] of every row i (which overlap from
// row to row, and hold column 0 in row 0 and N - 1 in the last): the
// recurrence with every cell outside the band taken as +Inf. Every candidate
// is then at least the one of the whole recurrence (rounding is monotone), so
// each is an upper bound of its window's total. Requires costs that are
// never NaN, finite and >= 0. rollingRows holds 4 N doubles. The AVX2 form,
// one shift per lane, gives the same values.
constexpr int kBandedShifts = 4;
void bandTotals(const DoubledRows& rows, double penalty, const std::int32_t* shifts,
                const std::int32_t* low, const std::int32_t* high, double* rollingRows,
                double* out);
void bandTotalsAvx2(const DoubledRows& rows, double penalty, const std::int32_t* shifts,
                    const std::int32_t* low, const std::int32_t* high, double* rollingRows,
                    double* out);

// laterRows for pruning (every cost and the penalty >= 0, no NaN, M * N at
// most 2^29), from the ring's cost-to-go R(i, c): the least that a path over
// the cost matrix read as a ring (row i + 1 below row i, column c + 1 mod N
// right of column c, the window's three steps and their penalties) pays from
// cell (i, c), that cell included, until it reaches the last row, anywhere in
// it. A window's path from row i + 1 on is such a path, so no window adds
// less than the least R(i + 1, c) after its row i. Computed from the last row
// up: a row's steps out of it (diagonal or down) first, then its right steps
// in a sweep to the left around the ring from the least of those, which no
// right step can lower (ringSweep). laterRows[i] is the least R(i + 1, c)
// through ringBoundScaled; laterRows[M - 1] = 0. Unless ringStart is null, it
// receives R(0, c) for every c: every path of the window of shift x starts at
// (0, x), so R(0, x) is a lower bound of its total, and a guess. scratch holds
// ringScratchDoubles(N). The paths give the same values, bit for bit.
inline std::size_t ringScratchDoubles(std::int32_t N) {
  return 4 * static_cast<std::size_t>(N) + 8;
}
// Unless cellBounds is null, it receives TotalsPruning::cellBounds: for row i
// (1 .. M - 2) and column c, min(R(i + 1, c + 1), penalty + R(i + 1, c))
// through cellBoundOf.
void ringLaterRows(const DoubledRows& rows, double penalty, double* laterRows, double* ringStart,
                   std::int32_t* cellBounds, double* scratch);
// The AVX2 form, for N >= 4.
void ringLaterRowsAvx2(const DoubledRows& rows, double penalty, double* laterRows,
                       double* ringStart, std::int32_t* cellBounds, double* scratch);

// A cell's bound as cellBounds holds it: scaled down by 2^-20 (which covers
// the rounding of the ring's sums and the float's own, 2^-24), 0 below
// 2^-100 (where a float's rounding is no longer relative), as a float.
static inline float cellBoundOf(double value) {
  const double scaled = value * (1.0 - 0x1p-20);
  return scaled < 0x1p-100 ? 0.0f : static_cast<float>(scaled);
}

// The first column of the least leave[c] (no NaN).
static inline std::int32_t ringSweepStart(const double* leave, std::int32_t N) {
  std::int32_t start = 0;
  for (std::int32_t c = 1; c < N; ++c) start = leave[c] < leave[start] ? c : start;
  return start;
}

// A least ring cost-to-go as laterRows holds it: scaled down by 2^-20, which
// covers the rounding of its sums (docs/design/search_pruning.md), and 0 where that
// would be below 2^-1000.
static inline double ringBoundScaled(double leastCost) {
  const double scaled = leastCost * (1.0 - 0x1p-20);
  return scaled < 0x1p-1000 ? 0.0 : scaled;
}

// The steps out of row i of the ring for columns from .. N - 1: leave(c) =
// cost(c) + min(below(c + 1), penalty + below(c)), right(c) = cost(c) +
// penalty, and (bounds not null) the cell's bound of the min.
static inline void ringLeaveColumns(const double* cost, const double* below, double penalty,
                                    std::int32_t from, std::int32_t N, double* leave, double* right,
                                    std::int32_t* bounds) {
  for (std::int32_t c = from; c < N; ++c) {
    const double down = penalty + below[c];
    const double onward = below[c + 1] < down ? below[c + 1] : down;
    leave[c] = cost[c] + onward;
    right[c] = cost[c] + penalty;
    if (bounds != nullptr) {
      const float bound = cellBoundOf(onward);
      std::memcpy(bounds + c, &bound, sizeof bound);
    }
  }
}

// A row of R from its paths that leave the row at once (leave) and its right
// steps' cost (right, cost + penalty): the values of the sweep R(start) =
// leave(start), then R(c) = min(leave(c), right(c) + R(c + 1 mod N)) for c =
// start - 1, start - 2, ... around the ring to start + 1; here[N] = here[0].
// That sweep is one chain of an add and a min per column, so it runs as four
// chains at once, over four ranges of columns, each from its top column
// leftwards with leave(top) in place of the value it cannot know yet (the
// chain through start takes leave(start) there, as the sweep does). Then, in
// the sweep's order, each range's top is taken again from the value next to
// it, and its chain corrected until a value comes out as it was: below that
// the chain repeats itself. So every value is the sweep's.
static inline void ringSweep(const double* leave, const double* right, std::int32_t start,
                             std::int32_t N, double* here) {
  const auto step = [&](std::int32_t c, double next) {
    const double viaRight = right[c] + next;
    return c == start ? leave[c] : (viaRight < leave[c] ? viaRight : leave[c]);
  };
  constexpr int kChains = 4;
  const std::int32_t length = N / kChains;
  if (length < 2) {
    double next = leave[start];
    here[start] = next;
    for (std::int32_t c = start - 1; c >= 0; --c) here[c] = next = step(c, next);
    for (std::int32_t c = N - 1; c > start; --c) here[c] = next = step(c, next);
    here[N] = here[0];
    return;
  }
  std::int32_t top[kChains];
  double value[kChains];
  for (int k = 0; k < kChains; ++k) {
    top[k] = k == kChains - 1 ? N - 1 : (k + 1) * length - 1;
    value[k] = leave[top[k]];
    here[top[k]] = value[k];
  }
  // Ranges k cover columns k * length .. top[k]; the last takes the rest.
  for (std::int32_t t = 1; t < length; ++t) {
    for (int k = 0; k < kChains; ++k) {
      const std::int32_t c = top[k] - t;
      value[k] = step(c, value[k]);
      here[c] = value[k];
    }
  }
  for (std::int32_t c = top[kChains - 1] - length; c >= (kChains - 1) * length; --c)
    here[c] = step(c, here[c + 1]);
  // The corrections, in the sweep's order from start: range tops below
  // start's range first, then around from the last range, and start's own
  // range last (its columns above start).
  const int home = start / length < kChains ? start / length : kChains - 1;
  for (int round = 1; round <= kChains; ++round) {
    const int k = ((home - round) % kChains + kChains) % kChains;
    const std::int32_t bottom = k * length;
    const std::int32_t until = k == home ? start : bottom - 1;  // start itself is exact
    for (std::int32_t c = top[k]; c > until; --c) {
      const double corrected = step(c, here[c + 1 == N ? 0 : c + 1]);
      if (corrected == here[c]) break;
      here[c] = corrected;
    }
  }
  here[N] = here[0];
}

// ringLaterRows' rows from the last up, around leaveRow(cost, below, leave,
// right, bounds), which fills row i's steps out of it as ringLeaveColumns
// does (each instruction set its own way) and returns the first column of
// the least leave(c).
template <class LeaveRow>
static inline void ringRows(const DoubledRows& rows, double* laterRows, double* ringStart,
                            std::int32_t* cellBounds, double* scratch, LeaveRow&& leaveRow) {
  const std::int32_t M = rows.M;
  const std::int32_t N = rows.N;
  const std::ptrdiff_t stride = 2 * static_cast<std::ptrdiff_t>(N);
  double* leave = scratch;
  double* right = leave + N;
  double* ring[2] = {right + N, right + 2 * N + 1};
  // The last row: R(M - 1, c) is its cost (a path may end anywhere in it).
  // Rows of R are kept one past their end, column N standing for column 0.
  const double* below = rows.data + (M - 1) * stride;  // the doubled row holds column N
  laterRows[M - 1] = 0.0;
  if (M == 1) {
    if (ringStart != nullptr) {
      for (std::int32_t c = 0; c < N; ++c) ringStart[c] = below[c];
    }
    return;
  }
  double least = below[0];
  for (std::int32_t c = 1; c < N; ++c) least = below[c] < least ? below[c] : least;
  laterRows[M - 2] = ringBoundScaled(least);
  for (std::int32_t i = M - 2; i >= (ringStart != nullptr ? 0 : 1); --i) {
    std::int32_t* bounds = cellBounds != nullptr && i >= 1
                               ? cellBounds + static_cast<std::ptrdiff_t>(i - 1) * N
                               : nullptr;
    const std::int32_t start = leaveRow(rows.data + i * stride, below, leave, right, bounds);
    double* here = ring[i & 1];
    ringSweep(leave, right, start, N, here);
    if (i == 0) {
      for (std::int32_t c = 0; c < N; ++c) ringStart[c] = here[c];
      break;
    }
    // No right step lowers the least: it is leave[start].
    laterRows[i - 1] = ringBoundScaled(leave[start]);
    below = here;
  }
}

// Static, so that no copy compiled with vector flags is shared with callers.
// True when a lane whose row `row` has the smallest accumulated cost rowMin
// may stop (pruning.laterRows not null). Kernels may evaluate it in vector
// lanes, with the same add and comparison.
static inline bool laneMayStop(const TotalsPruning& pruning, std::int32_t row, double rowMin) {
  return rowMin + pruning.laterRows[row] > pruning.stopAbove;
}

// The threshold above which a lower bound proves a window's total greater
// than exactTotal, a total computed exactly (or a bound at or above one, or
// the caller's outside bound): a relative margin for the rounding of the
// bound's sums, and a floor where that margin would underflow (below 2^-1000,
// negative values and -Inf included). Requires exactTotal below 1e8.
static inline double pruningThreshold(double exactTotal) {
  const double kTiny = 0x1p-1000;
  return exactTotal < kTiny ? 2.0 * kTiny : exactTotal * (1.0 + 0x1p-26);
}

// After the exact total of the window of a shift.
static inline void tightenPruning(TotalsPruning* pruning, std::int32_t shift, double exactTotal) {
  if (pruning->laterRows == nullptr || !pruning->needed[shift]) return;
  const double threshold = pruningThreshold(exactTotal);
  if (threshold < pruning->stopAbove) pruning->stopAbove = threshold;
}

// The portable kernel: one lane per group.
constexpr int kScalarLanesPerGroup = 1;
// scratch holds at least N doubles.
void windowTotalsScalar(const DoubledRows& rows, double penalty, bool candidatesNeverNaN,
                        const std::int32_t* laneShifts, std::int32_t groupCount,
                        TotalsPruning* pruning, double* laneTotals, std::uint8_t* groupStopped,
                        double* scratch);

// The AVX2 kernel: four lanes per group, up to kAvx2MaxGroups groups at once.
// False, with nothing written, when scratch (scratchDoubles doubles) does not
// hold avx2TotalsScratchDoubles(N) (rows.M is then small).
constexpr int kAvx2LanesPerGroup = 4;
constexpr int kAvx2MaxGroups = 4;
bool windowTotalsAvx2(const DoubledRows& rows, double penalty, bool candidatesNeverNaN,
                      const std::int32_t* laneShifts, std::int32_t groupCount,
                      TotalsPruning* pruning, double* laneTotals, std::uint8_t* groupStopped,
                      double* scratch, std::size_t scratchDoubles);

// The rolling rows and a row of costs, four doubles per column and group
// each, plus 32 bytes for alignment.
inline std::size_t avx2TotalsScratchDoubles(std::int32_t N) {
  const std::size_t columns = (static_cast<std::size_t>(N) + 3) / 4 * 4;
  return 2 * columns * kAvx2LanesPerGroup * kAvx2MaxGroups + 4;
}

// The portable kernel of eight lanes per group, in loops over the lanes that
// the compiler vectorises. Groups of eight consecutive shifts load their
// costs as vectors, others lane by lane. Prunes as described above. False, with nothing written,
// when M < 2. scratch (scratchDoubles doubles) is used when it holds
// portableTotalsScratchDoubles(N), else the kernel allocates its own.
constexpr int kPortableLanesPerGroup = 8;
bool windowTotalsPortable(const DoubledRows& rows, double penalty, bool candidatesNeverNaN,
                          const std::int32_t* laneShifts, std::int32_t groupCount,
                          TotalsPruning* pruning, double* laneTotals, std::uint8_t* groupStopped,
                          double* scratch, std::size_t scratchDoubles);

// Two rolling rows: N columns of eight lanes each.
inline std::size_t portableTotalsScratchDoubles(std::int32_t N) {
  return 2 * static_cast<std::size_t>(N) * static_cast<std::size_t>(kPortableLanesPerGroup);
}

// The Advanced SIMD kernel (AArch64 only): eight lanes per group in four
// vectors held in registers, otherwise as windowTotalsPortable, on
// neonTotalsScratchDoubles(N).
constexpr int kNeonLanesPerGroup = 8;
bool windowTotalsNeon(const DoubledRows& rows, double penalty, bool candidatesNeverNaN,
                      const std::int32_t* laneShifts, std::int32_t groupCount,
                      TotalsPruning* pruning, double* laneTotals, std::uint8_t* groupStopped,
                      double* scratch, std::size_t scratchDoubles);

// One rolling row.
inline std::size_t neonTotalsScratchDoubles(std::int32_t N) {
  return static_cast<std::size_t>(N) * static_cast<std::size_t>(kNeonLanesPerGroup);
}
