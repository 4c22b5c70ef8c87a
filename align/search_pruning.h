#pragma once

// The pruning's rules, which every totals kernel follows
// (docs/design/search_pruning.md): when a lane may stop, the threshold that a
// lower bound must pass, and its tightening by every finished window. Static,
// so that no copy compiled with vector flags is shared with callers.

#include <cstdint>

namespace ringmatch {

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

}  // namespace ringmatch
