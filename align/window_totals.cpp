// The window totals' dispatch and their portable kernel.

#include "align/window_totals.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "align/recurrence.h"
#include "align/window_totals_paths.h"

namespace {

// The total of one window, keeping one rolling row; with kPrune, stopped
// after the first row whose lower bound allows it (*stopped set, the bound
// returned).
template <bool kNeverNaN, bool kPrune>
double windowTotalOfShift(const DoubledRows& rows, double penalty, std::int32_t shift,
                          double* rollingRow, const TotalsPruning& pruning, bool* stopped) {
  const std::int32_t M = rows.M;
  const std::int32_t N = rows.N;
  const std::ptrdiff_t stride = 2 * static_cast<std::ptrdiff_t>(N);
  const double* cost = rows.data + shift;
  *stopped = false;

  double left = cost[0];
  if (M == 1) {
    for (std::int32_t j = 1; j < N; ++j) left = (left + cost[j]) + penalty;
    return left;
  }
  double* acc = rollingRow;
  acc[0] = left;
  for (std::int32_t j = 1; j < N; ++j) {
    left = (left + cost[j]) + penalty;
    acc[j] = left;
  }
  for (std::int32_t i = 1; i < M; ++i) {
    const double* here = cost + i * stride;
    double upLeft = acc[0];
    left = (here[0] + upLeft) + penalty;
    acc[0] = left;
    double rowMin = left;
    for (std::int32_t j = 1; j < N; ++j) {
      const double up = acc[j];
      const double diagonal = upLeft + here[j];
      const double down = (up + here[j]) + penalty;
      const double right = (penalty + here[j]) + left;
      if (kNeverNaN) {
        left = chooseValueNeverNaN(diagonal, down, right);
      } else {
        std::int32_t link;
        left = chooseStep(diagonal, down, right, &link);
      }
      acc[j] = left;
      upLeft = up;
      if (kPrune) rowMin = left < rowMin ? left : rowMin;
    }
    if (kPrune && i < M - 1 && laneMayStop(pruning, i, rowMin)) {
      *stopped = true;
      return rowMin + pruning.laterRows[i];
    }
  }
  return acc[N - 1];
}

double windowTotalOfShiftOn(const DoubledRows& rows, double penalty, bool neverNaN,
                            std::int32_t shift, double* rollingRow, const TotalsPruning& pruning,
                            bool* stopped) {
  if (pruning.laterRows != nullptr) {
    // Pruning requires costs that are never NaN.
    return windowTotalOfShift<true, true>(rows, penalty, shift, rollingRow, pruning, stopped);
  }
  return neverNaN
             ? windowTotalOfShift<true, false>(rows, penalty, shift, rollingRow, pruning, stopped)
             : windowTotalOfShift<false, false>(rows, penalty, shift, rollingRow, pruning, stopped);
}

// Pruning is allowed when every cost and the penalty are >= 0 (no NaN), so
// that accumulated costs never decrease along a path, and when no total can
// reach kAbortTotal: no path has more than M + N - 1 cells, each adding at
// most the largest cost and the penalty. The bound 4e7 leaves room for the
// rounding of the sums and of the lower bounds (docs/performance.md). Fills
// rowMins with the smallest cost of every row.
bool searchMayPrune(const DoubledRows& rows, double penalty, bool neverNaN, double* rowMins) {
  const std::int32_t M = rows.M;
  const std::int32_t N = rows.N;
  if (!neverNaN || !(penalty >= 0.0)) return false;
  if (M > (1 << 24) || static_cast<std::int64_t>(M) + N > (1 << 25)) return false;
  const std::ptrdiff_t stride = 2 * static_cast<std::ptrdiff_t>(N);
  double largest = 0.0;
  bool nonNegative = true;
  for (std::int32_t i = 0; i < M; ++i) {
    const double* row = rows.data + i * stride;
    double smallest = row[0];
    for (std::int32_t j = 0; j < N; ++j) {
      nonNegative &= row[j] >= 0.0;
      largest = row[j] > largest ? row[j] : largest;
      smallest = row[j] < smallest ? row[j] : smallest;
    }
    rowMins[i] = smallest;
  }
  if (!nonNegative) return false;
  const double cells = static_cast<double>(static_cast<std::int64_t>(M) + N - 1);
  return cells * (largest + penalty) <= 4e7;
}

// The step of a path from (0, 0) to (M - 1, N - 1) that stays nearest the
// straight line between them, the diagonal preferred: 1 diagonal, 2 down,
// 3 right (the link codes).
std::int32_t lineStep(std::int32_t i, std::int32_t j, std::int32_t M, std::int32_t N) {
  if (i == M - 1) return kLinkRight;
  if (j == N - 1) return kLinkDown;
  const auto off = [&](std::int64_t a, std::int64_t b) {
    const std::int64_t d = a * (N - 1) - b * (M - 1);
    return d < 0 ? -d : d;
  };
  const std::int64_t diagonal = off(i + 1, j + 1);
  const std::int64_t down = off(i + 1, j);
  const std::int64_t right = off(i, j + 1);
  if (diagonal <= down && diagonal <= right) return kLinkDiagonal;
  return down <= right ? kLinkDown : kLinkRight;
}

// For every shift x, the cost of the line path of its window, each step
// added with the recurrence's own candidate sum. The recurrence takes the
// least candidate at every cell, and rounded addition is monotone in each
// operand, so this is never below the window's total as the recurrence
// computes it: an upper bound, and a guess of which windows are cheap. All
// shifts at once, one step at a time, so that the loop over shifts runs in
// vector lanes.
void linePathTotals(const DoubledRows& rows, double penalty, double* out) {
  const std::int32_t M = rows.M;
  const std::int32_t N = rows.N;
  const std::ptrdiff_t stride = 2 * static_cast<std::ptrdiff_t>(N);
  for (std::int32_t x = 0; x < N; ++x) out[x] = rows.data[x];
  std::int32_t i = 0, j = 0;
  while (i < M - 1 || j < N - 1) {
    const std::int32_t step = lineStep(i, j, M, N);
    if (step != kLinkRight) ++i;
    if (step != kLinkDown) ++j;
    const double* c = rows.data + i * stride + j;
    if (step == kLinkDiagonal) {
      for (std::int32_t x = 0; x < N; ++x) out[x] = out[x] + c[x];
    } else if (step == kLinkDown) {
      for (std::int32_t x = 0; x < N; ++x) out[x] = (out[x] + c[x]) + penalty;
    } else {
      for (std::int32_t x = 0; x < N; ++x) out[x] = (penalty + c[x]) + out[x];
    }
  }
}

// The needed shifts in groups of lanesPerGroup lanes, likely cheapest group
// first: runs of consecutive shifts (cyclically) in whole groups, the shifts
// left over packed together by their guessed cost, the last group filled up
// with repeats of its first shift.
std::vector<std::int32_t> laneGroups(const std::int32_t* needed, std::int32_t N, int lanesPerGroup,
                                     const double* guess) {
  std::vector<std::int32_t> lanes;
  std::vector<std::int32_t> loose;
  if (lanesPerGroup == 1) {
    for (std::int32_t x = 0; x < N; ++x)
      if (needed[x]) loose.push_back(x);
  } else {
    // Start the walk at a shift that is not needed, so that no run is cut
    // at the wrap (when every shift is needed, start at 0).
    std::int32_t start = 0;
    for (std::int32_t x = 0; x < N; ++x) {
      if (!needed[x]) {
        start = (x + 1) % N;
        break;
      }
    }
    std::int32_t offset = 0;
    while (offset < N) {
      const std::int32_t x = (start + offset) % N;
      if (!needed[x]) {
        ++offset;
        continue;
      }
      std::int32_t run = 0;
      while (offset + run < N && needed[(start + offset + run) % N]) ++run;
      std::int32_t taken = 0;
      for (; run - taken >= lanesPerGroup; taken += lanesPerGroup) {
        for (int l = 0; l < lanesPerGroup; ++l) lanes.push_back((x + taken + l) % N);
      }
      for (; taken < run; ++taken) loose.push_back((x + taken) % N);
      offset += run;
    }
    std::stable_sort(loose.begin(), loose.end(),
                     [&](std::int32_t a, std::int32_t b) { return guess[a] < guess[b]; });
  }
  for (std::size_t k = 0; k < loose.size(); k += static_cast<std::size_t>(lanesPerGroup)) {
    for (int l = 0; l < lanesPerGroup; ++l) {
      const std::size_t at = k + static_cast<std::size_t>(l);
      lanes.push_back(at < loose.size() ? loose[at] : loose[k]);
    }
  }
  // Groups ordered by the guess of their cheapest lane.
  const std::size_t groups = lanes.size() / static_cast<std::size_t>(lanesPerGroup);
  std::vector<double> key(groups);
  std::vector<std::size_t> order(groups);
  for (std::size_t g = 0; g < groups; ++g) {
    double best = guess[lanes[g * lanesPerGroup]];
    for (int l = 1; l < lanesPerGroup; ++l) {
      const double value = guess[lanes[g * lanesPerGroup + l]];
      best = value < best ? value : best;
    }
    key[g] = best;
    order[g] = g;
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return key[a] < key[b]; });
  std::vector<std::int32_t> sorted;
  sorted.reserve(lanes.size());
  for (std::size_t g : order) {
    for (int l = 0; l < lanesPerGroup; ++l) sorted.push_back(lanes[g * lanesPerGroup + l]);
  }
  return sorted;
}

}  // namespace

void windowTotalsScalar(const DoubledRows& rows, double penalty, bool candidatesNeverNaN,
                        const std::int32_t* laneShifts, std::int32_t groupCount,
                        TotalsPruning* pruning, double* laneTotals, std::uint8_t* groupStopped,
                        double* scratch) {
  for (std::int32_t g = 0; g < groupCount; ++g) {
    bool stopped = false;
    laneTotals[g] = windowTotalOfShiftOn(rows, penalty, candidatesNeverNaN, laneShifts[g], scratch,
                                         *pruning, &stopped);
    groupStopped[g] = stopped ? 1 : 0;
    if (!stopped) tightenPruning(pruning, laneTotals[g]);
  }
}

bool noCandidateCanBeNaN(const double* cost, std::size_t cells, double penalty) {
  // Bitwise and, not &&: no branch per cell.
  bool allAtLeastZero = penalty >= 0.0;
  bool allAtMostZero = penalty <= 0.0;
  for (std::size_t c = 0; c < cells; ++c) {
    allAtLeastZero &= cost[c] >= 0.0;
    allAtMostZero &= cost[c] <= 0.0;
  }
  return allAtLeastZero || allAtMostZero;
}

std::int32_t windowTotals(KernelPath path, const DoubledRows& rows, double penalty, bool neverNaN,
                          const std::int32_t* needed, double* totals, double* scratch,
                          std::size_t scratchDoubles) {
  const std::int32_t M = rows.M;
  const std::int32_t N = rows.N;
  std::vector<double> laterRows(static_cast<std::size_t>(M));
  TotalsPruning pruning{nullptr, 0.0};
  std::vector<double> guess(static_cast<std::size_t>(N), 0.0);
  if (searchMayPrune(rows, penalty, neverNaN, laterRows.data())) {
    // laterRows holds the row minima until now.
    double sum = 0.0;
    for (std::int32_t i = M - 1; i >= 0; --i) {
      const double rowMin = laterRows[i];
      laterRows[i] = sum;
      sum = rowMin + sum;
    }
    linePathTotals(rows, penalty, guess.data());
    double bound = guess[0];
    bool any = false;
    for (std::int32_t x = 0; x < N; ++x) {
      if (needed[x] && (!any || guess[x] < bound)) {
        bound = guess[x];
        any = true;
      }
    }
    pruning = TotalsPruning{laterRows.data(), pruningThreshold(bound)};
  }

  // The path's kernel, else the portable one of eight lanes; one lane when
  // M == 1, where a window is one sum.
  KernelPath kernel = KernelPath::kScalar;
  int lanesPerGroup = M >= 2 ? kPortableLanesPerGroup : kScalarLanesPerGroup;
#if defined(RINGMATCH_HAVE_AVX2)
  if (path == KernelPath::kAvx2 && scratchDoubles >= avx2TotalsScratchDoubles(N, 1)) {
    kernel = KernelPath::kAvx2;
    lanesPerGroup = kAvx2LanesPerGroup;
  }
#endif
#if defined(RINGMATCH_HAVE_NEON)
  if (path == KernelPath::kNeon && M >= 2) {
    kernel = KernelPath::kNeon;
    lanesPerGroup = kNeonLanesPerGroup;
  }
#endif
  (void)path;  // only some builds have vector kernels
  std::vector<std::int32_t> lanes = laneGroups(needed, N, lanesPerGroup, guess.data());
  std::int32_t groupCount = static_cast<std::int32_t>(lanes.size() / lanesPerGroup);
  std::vector<double> laneTotals(lanes.size());
  std::vector<std::uint8_t> groupStopped(static_cast<std::size_t>(groupCount));
  bool done = false;
  switch (kernel) {
#if defined(RINGMATCH_HAVE_AVX2)
    case KernelPath::kAvx2:
      done = windowTotalsAvx2(rows, penalty, neverNaN, lanes.data(), groupCount, &pruning,
                              laneTotals.data(), groupStopped.data(), scratch, scratchDoubles);
      break;
#endif
#if defined(RINGMATCH_HAVE_NEON)
    case KernelPath::kNeon:
      done = windowTotalsNeon(rows, penalty, neverNaN, lanes.data(), groupCount, &pruning,
                              laneTotals.data(), groupStopped.data(), scratch, scratchDoubles);
      break;
#endif
    default:
      done = lanesPerGroup == kPortableLanesPerGroup &&
             windowTotalsPortable(rows, penalty, neverNaN, lanes.data(), groupCount, &pruning,
                                  laneTotals.data(), groupStopped.data(), scratch, scratchDoubles);
      break;
  }
  if (!done) {
    lanesPerGroup = kScalarLanesPerGroup;
    lanes = laneGroups(needed, N, lanesPerGroup, guess.data());
    groupCount = static_cast<std::int32_t>(lanes.size());
    laneTotals.resize(lanes.size());
    groupStopped.resize(lanes.size());
    windowTotalsScalar(rows, penalty, neverNaN, lanes.data(), groupCount, &pruning,
                       laneTotals.data(), groupStopped.data(), scratch);
  }
  std::int32_t stoppedWindows = 0;
  for (std::int32_t g = 0; g < groupCount; ++g) {
    for (int l = 0; l < lanesPerGroup; ++l) {
      const std::size_t k = static_cast<std::size_t>(g) * lanesPerGroup + l;
      // A repeat of the group's first shift only fills its lane.
      if (l > 0 && lanes[k] == lanes[k - l]) continue;
      totals[lanes[k]] = laneTotals[k];
      stoppedWindows += groupStopped[g];
    }
  }
  return stoppedWindows;
}
