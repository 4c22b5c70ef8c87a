#pragma once

// The ring's cost-to-go, the pieces that the bounds' passes of every
// instruction set share (search_bounds.cpp, window_totals_avx2.cpp): the
// sweep around the ring, the frame of rows from the last up, and the forms in
// which the bounds are stored. Everything here is static: each
// instruction-set file compiles its own copy with its own flags, so that no
// copy compiled with vector flags is shared with callers.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "align/doubled_rows.h"
#include "align/window_totals_kernels.h"

namespace ringmatch {

// The scratch of ringLaterRows (search_bounds.h), in doubles.
inline std::size_t ringScratchDoubles(std::int32_t N) {
  return 4 * static_cast<std::size_t>(N) + 8;
}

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

// Whether the ring may stop at row i (decline not null): the bound of what
// a window adds in rows 0 .. i - 1 plus laterRows[i - 1], above the
// threshold (docs/design/search_outside_bound.md).
static inline bool ringDeclinesAt(const RingDecline* decline, const double* laterRows,
                                  std::int32_t i) {
  return decline != nullptr && decline->prefix[i] + laterRows[i - 1] > decline->threshold;
}

// ringLaterRows' rows from the last up, around leaveRow(cost, below, leave,
// right, bounds), which fills row i's steps out of it as ringLeaveColumns
// does (each instruction set its own way) and returns the first column of
// the least leave(c). Returns false where it stopped at a row (decline).
template <class LeaveRow>
static inline bool ringRows(const DoubledRows& rows, double* laterRows, double* ringStart,
                            std::int32_t* cellBounds, double* scratch, const RingDecline* decline,
                            LeaveRow&& leaveRow) {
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
    return true;
  }
  double least = below[0];
  for (std::int32_t c = 1; c < N; ++c) least = below[c] < least ? below[c] : least;
  laterRows[M - 2] = ringBoundScaled(least);
  if (ringDeclinesAt(decline, laterRows, M - 1)) return false;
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
    if (ringDeclinesAt(decline, laterRows, i)) return false;
    below = here;
  }
  return true;
}

}  // namespace ringmatch
