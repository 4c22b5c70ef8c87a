// The window totals' dispatch and their portable kernel.

#include "align/window_totals.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// most the largest cost and the penalty. The bound 4e7 and the limits on M,
// M + N and M * N leave room for the rounding of the sums and of the lower
// bounds (docs/design/search_pruning.md).
bool searchMayPrune(const DoubledRows& rows, double penalty, bool neverNaN) {
  const std::int32_t M = rows.M;
  const std::int32_t N = rows.N;
  if (!neverNaN || !(penalty >= 0.0)) return false;
  if (M > (1 << 24) || static_cast<std::int64_t>(M) + N > (1 << 25) ||
      static_cast<std::int64_t>(M) * N > (std::int64_t{1} << 29))
    return false;
  const std::ptrdiff_t stride = 2 * static_cast<std::ptrdiff_t>(N);
  // No cost is NaN here (neverNaN), so all are >= 0 when the smallest is.
  double largest = 0.0;
  double smallestOfAll = 0.0;
  for (std::int32_t i = 0; i < M; ++i) {
    const double* row = rows.data + i * stride;
    double smallest = row[0];
    double rowLargest = row[0];
    std::int32_t j = 0;
#if defined(__SSE2__)
    // No cost is NaN, so min and max are the comparisons below.
    __m128d low = _mm_set1_pd(row[0]), high = low, low2 = low, high2 = low;
    for (; j + 4 <= N; j += 4) {
      const __m128d value = _mm_loadu_pd(row + j), value2 = _mm_loadu_pd(row + j + 2);
      low = _mm_min_pd(low, value);
      high = _mm_max_pd(high, value);
      low2 = _mm_min_pd(low2, value2);
      high2 = _mm_max_pd(high2, value2);
    }
    low = _mm_min_pd(low, low2);
    high = _mm_max_pd(high, high2);
    double lows[2], highs[2];
    _mm_storeu_pd(lows, low);
    _mm_storeu_pd(highs, high);
    smallest = lows[0] < lows[1] ? lows[0] : lows[1];
    rowLargest = highs[0] > highs[1] ? highs[0] : highs[1];
#endif
    for (; j < N; ++j) {
      smallest = row[j] < smallest ? row[j] : smallest;
      rowLargest = row[j] > rowLargest ? row[j] : rowLargest;
    }
    largest = rowLargest > largest ? rowLargest : largest;
    smallestOfAll = smallest < smallestOfAll ? smallest : smallestOfAll;
  }
  if (!(smallestOfAll >= 0.0)) return false;
  const double cells = static_cast<double>(static_cast<std::int64_t>(M) + N - 1);
  return cells * (largest + penalty) <= 4e7;
}

}  // namespace

void ringLaterRows(const DoubledRows& rows, double penalty, double* laterRows, double* ringStart,
                   std::int32_t* cellBounds, double* scratch) {
  const std::int32_t N = rows.N;
  ringRows(rows, laterRows, ringStart, cellBounds, scratch,
           [&](const double* cost, const double* below, double* leave, double* right,
               std::int32_t* bounds) {
             ringLeaveColumns(cost, below, penalty, 0, N, leave, right, bounds);
             return ringSweepStart(leave, N);
           });
}

namespace {

// Whether pruning is likely to pay. Costs with structure along the rows
// (neighbouring columns alike, as the descriptors of neighbouring points
// are) make the windows differ, and the bounds pass the best total early;
// independent random costs (neighbours as different as any two) make every
// window cost about the same, no bound passes the best total, and the
// bounds' set-up would only cost time. Measured on every eighth row: the
// mean difference of neighbouring costs against the mean deviation from the
// row's mean, 1.34 to 1.42 for uniform random costs (M = N = 200 down to
// 20), 0.4 to 0.95 for the costs of contour descriptors, of one shape or of
// two different ones. It decides only speed.
constexpr double kIndependentCosts = 1.15;
constexpr std::int32_t kStructureRowStep = 8;

bool costsHaveStructure(const DoubledRows& rows) {
  const std::int32_t M = rows.M;
  const std::int32_t N = rows.N;
  const std::ptrdiff_t stride = 2 * static_cast<std::ptrdiff_t>(N);
  double neighbours = 0.0;
  double deviation = 0.0;
  for (std::int32_t i = 0; i < M; i += kStructureRowStep) {
    const double* row = rows.data + i * stride;  // row[N] is column 0 again
    double sum = 0.0;
    for (std::int32_t j = 0; j < N; ++j) sum += row[j];
    const double mean = sum / N;
    std::int32_t j = 0;
    double apart = 0.0, off = 0.0;
#if defined(__SSE2__)
    const __m128d signBit = _mm_set1_pd(-0.0), means = _mm_set1_pd(mean);
    __m128d aparts = _mm_setzero_pd(), offs = aparts;
    for (; j + 2 <= N; j += 2) {
      const __m128d here = _mm_loadu_pd(row + j), next = _mm_loadu_pd(row + j + 1);
      aparts = _mm_add_pd(aparts, _mm_andnot_pd(signBit, _mm_sub_pd(next, here)));
      offs = _mm_add_pd(offs, _mm_andnot_pd(signBit, _mm_sub_pd(here, means)));
    }
    double lanes[2];
    _mm_storeu_pd(lanes, aparts);
    apart = lanes[0] + lanes[1];
    _mm_storeu_pd(lanes, offs);
    off = lanes[0] + lanes[1];
#endif
    for (; j < N; ++j) {
      apart += std::fabs(row[j + 1] - row[j]);
      off += std::fabs(row[j] - mean);
    }
    neighbours += apart;
    deviation += off;
  }
  return !(neighbours > kIndependentCosts * deviation);
}

// The first bound's band (bandTotals): kBandHalfWidth columns (at least)
// either side of the line from (0, 0) to (M - 1, N - 1), which gives a close
// upper bound when the best path runs near that line.
constexpr std::int32_t kBandHalfWidth = 8;
constexpr int kBandedGuesses = kBandedShifts;

// The band's columns low[i] .. high[i] of every row i.
void bandLimits(std::int32_t M, std::int32_t N, std::int32_t* low, std::int32_t* high) {
  // Wide enough that consecutive rows' bands overlap.
  const std::int64_t steep = M > 1 ? (static_cast<std::int64_t>(N) + M - 2) / (M - 1) : N;
  const std::int64_t halfWidth = std::max<std::int64_t>(kBandHalfWidth, steep + 1);
  for (std::int32_t i = 0; i < M; ++i) {
    const std::int64_t center =
        M > 1 ? (static_cast<std::int64_t>(i) * (N - 1) + (M - 1) / 2) / (M - 1) : 0;
    low[i] = static_cast<std::int32_t>(std::max<std::int64_t>(0, center - halfWidth));
    high[i] = static_cast<std::int32_t>(M == 1 ? N - 1
                                               : std::min<std::int64_t>(N - 1, center + halfWidth));
  }
}

}  // namespace

// Four shifts at once, their rolling rows interleaved (rollingRows holds
// 4 N doubles), so that their chains of adds overlap.
void bandTotals(const DoubledRows& rows, double penalty, const std::int32_t* shifts,
                const std::int32_t* low, const std::int32_t* high, double* rollingRows,
                double* out) {
  constexpr int K = kBandedShifts;
  const std::int32_t M = rows.M;
  const std::int32_t N = rows.N;
  const std::ptrdiff_t stride = 2 * static_cast<std::ptrdiff_t>(N);
  const double inf = std::numeric_limits<double>::infinity();
  const double* cost[K];
  for (int k = 0; k < K; ++k) cost[k] = rows.data + shifts[k];
  double* acc = rollingRows;
  std::fill(acc, acc + static_cast<std::size_t>(K) * N, inf);
  double left[K], upLeft[K];
  for (int k = 0; k < K; ++k) {
    left[k] = cost[k][0];
    acc[k] = left[k];
  }
  for (std::int32_t j = 1; j <= high[0]; ++j) {
    for (int k = 0; k < K; ++k) {
      left[k] = (left[k] + cost[k][j]) + penalty;
      acc[j * K + k] = left[k];
    }
  }
  for (std::int32_t i = 1; i < M; ++i) {
    const std::ptrdiff_t rowStart = i * stride;
    const std::int32_t lo = low[i], hi = high[i];
    // Cells of the row above left of this band are not reachable from here.
    for (int k = 0; k < K; ++k) {
      upLeft[k] = lo > 0 ? acc[(lo - 1) * K + k] : inf;
      left[k] = inf;
    }
    for (std::int32_t j = low[i - 1]; j < lo; ++j)
      for (int k = 0; k < K; ++k) acc[j * K + k] = inf;
    std::int32_t j = lo;
    if (lo == 0) {
      for (int k = 0; k < K; ++k) {
        upLeft[k] = acc[k];
        left[k] = (cost[k][rowStart] + upLeft[k]) + penalty;
        acc[k] = left[k];
      }
      j = 1;
    }
    for (; j <= hi; ++j) {
      for (int k = 0; k < K; ++k) {
        const double here = cost[k][rowStart + j];
        const double up = acc[j * K + k];
        const double diagonal = upLeft[k] + here;
        const double down = (up + here) + penalty;
        const double right = (penalty + here) + left[k];
        left[k] = chooseValueNeverNaN(diagonal, down, right);
        acc[j * K + k] = left[k];
        upLeft[k] = up;
      }
    }
  }
  for (int k = 0; k < K; ++k) out[k] = acc[(N - 1) * K + k];
}

namespace {

// The needed shifts in groups of lanesPerGroup lanes, likely cheapest group
// first: runs of consecutive shifts (cyclically) in groups of consecutive
// shifts, lone shifts packed together by their guessed cost, the last group
// filled up with repeats of its first shift. A lane may hold a shift that is
// not needed.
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
    // A run of two or more is covered by groups of four consecutive shifts
    // x .. x + 3 with x <= N - 4, which load their costs most cheaply; they
    // may overlap, or take shifts that are not needed. A lone shift goes
    // with the other lone ones.
    const auto cover = [&](std::int32_t first, std::int32_t last) {
      for (std::int32_t x = first; x <= last; x += lanesPerGroup) {
        const std::int32_t from = x < N - lanesPerGroup ? x : N - lanesPerGroup;
        for (int l = 0; l < lanesPerGroup; ++l) lanes.push_back(from + l);
      }
    };
    std::int32_t offset = 0;
    while (offset < N) {
      const std::int32_t x = (start + offset) % N;
      if (!needed[x]) {
        ++offset;
        continue;
      }
      std::int32_t run = 0;
      while (offset + run < N && needed[(start + offset + run) % N]) ++run;
      if (run == 1 || N < lanesPerGroup) {
        for (std::int32_t k = 0; k < run; ++k) loose.push_back((x + k) % N);
      } else if (x + run <= N) {
        cover(x, x + run - 1);
      } else {
        cover(x, N - 1);
        cover(0, x + run - 1 - N);
      }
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
  // Groups ordered by the guess of their cheapest needed lane.
  const std::size_t groups = lanes.size() / static_cast<std::size_t>(lanesPerGroup);
  std::vector<double> key(groups);
  std::vector<std::size_t> order(groups);
  for (std::size_t g = 0; g < groups; ++g) {
    bool any = false;
    double best = 0.0;
    for (int l = 0; l < lanesPerGroup; ++l) {
      const std::int32_t x = lanes[g * lanesPerGroup + l];
      if (needed[x] && (!any || guess[x] < best)) best = guess[x];
      any = any || needed[x];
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
    if (!stopped) tightenPruning(pruning, laneShifts[g], laneTotals[g]);
  }
}

bool noCandidateCanBeNaN(const double* cost, std::size_t cells, double penalty) {
  // Without a branch per cell. A NaN is neither >= 0 nor <= 0.
  bool notAtLeastZero = false;
  bool notAtMostZero = false;
  std::size_t c = 0;
#if defined(__SSE2__)
  // Compilers leave the loop below scalar; SSE2 is in every x86-64 CPU.
  const __m128d zero = _mm_setzero_pd();
  __m128d below = zero, above = zero;
  for (; c + 2 <= cells; c += 2) {
    const __m128d value = _mm_loadu_pd(cost + c);
    below = _mm_or_pd(below, _mm_cmpnge_pd(value, zero));
    above = _mm_or_pd(above, _mm_cmpnle_pd(value, zero));
  }
  notAtLeastZero = _mm_movemask_pd(below) != 0;
  notAtMostZero = _mm_movemask_pd(above) != 0;
#endif
  for (; c < cells; ++c) {
    notAtLeastZero |= !(cost[c] >= 0.0);
    notAtMostZero |= !(cost[c] <= 0.0);
  }
  return (!notAtLeastZero && penalty >= 0.0) || (!notAtMostZero && penalty <= 0.0);
}

std::int32_t windowTotals(KernelPath path, const DoubledRows& rows, double penalty, bool neverNaN,
                          const WindowPruning& allowed, const std::int32_t* needed, double* totals,
                          double* scratch, std::size_t scratchDoubles, std::int32_t* boundScratch,
                          std::size_t boundInts) {
  const std::int32_t M = rows.M;
  const std::int32_t N = rows.N;
  std::vector<double> laterRows(static_cast<std::size_t>(M));
  TotalsPruning pruning{nullptr, 0.0, needed};
  std::vector<double> guess(static_cast<std::size_t>(N), 0.0);
  // A caller's bound makes pruning pay whatever the costs' structure.
  const bool outsideBound = allowed.outsideBound < std::numeric_limits<double>::infinity();
  if (allowed.mayPrune && searchMayPrune(rows, penalty, neverNaN) &&
      (outsideBound || costsHaveStructure(rows))) {
    // guess[x]: the ring's least cost from (0, x), where every path of the
    // window of shift x starts; a lower bound, and a guess of which windows
    // are cheap.
    std::vector<double> ringScratch(ringScratchDoubles(N));
    // The cells' bounds, where the caller's buffer holds them; only the AVX2
    // kernel reads them, and only for groups of consecutive shifts, which
    // need two neighbouring shifts.
    std::int32_t* cellBounds = nullptr;
#if defined(RINGMATCH_HAVE_AVX2)
    bool neighbours = false;
    for (std::int32_t x = 0; x < N && !neighbours; ++x)
      neighbours = needed[x] && needed[x + 1 < N ? x + 1 : 0] && N >= 2;
    if (path == KernelPath::kAvx2 && neighbours && M >= 3 && boundScratch != nullptr &&
        boundInts >= static_cast<std::size_t>(M - 2) * static_cast<std::size_t>(N))
      cellBounds = boundScratch;
    if (path == KernelPath::kAvx2 && N >= 4) {
      ringLaterRowsAvx2(rows, penalty, laterRows.data(), guess.data(), cellBounds,
                        ringScratch.data());
    } else {
      ringLaterRows(rows, penalty, laterRows.data(), guess.data(), cellBounds, ringScratch.data());
    }
#else
    (void)boundScratch;
    (void)boundInts;
    ringLaterRows(rows, penalty, laterRows.data(), guess.data(), cellBounds, ringScratch.data());
#endif
    // The first bound: the band around the line of the few shifts guessed
    // cheapest, so that the first groups can stop too.
    std::vector<std::int32_t> cheapest;
    for (std::int32_t x = 0; x < N; ++x)
      if (needed[x]) cheapest.push_back(x);
    const std::size_t tried = std::min<std::size_t>(cheapest.size(), kBandedGuesses);
    std::partial_sort(cheapest.begin(), cheapest.begin() + tried, cheapest.end(),
                      [&](std::int32_t a, std::int32_t b) { return guess[a] < guess[b]; });
    std::vector<double> ownRows;
    double* bandRows = scratch;
    if (scratchDoubles < static_cast<std::size_t>(kBandedGuesses) * N) {
      ownRows.resize(static_cast<std::size_t>(kBandedGuesses) * N);
      bandRows = ownRows.data();
    }
    std::int32_t shifts[kBandedGuesses];
    double banded[kBandedGuesses];
    for (int k = 0; k < kBandedGuesses; ++k)
      shifts[k] = cheapest[static_cast<std::size_t>(k) < tried ? k : 0];
    std::vector<std::int32_t> limits(2 * static_cast<std::size_t>(M));
    bandLimits(M, N, limits.data(), limits.data() + M);
#if defined(RINGMATCH_HAVE_AVX2)
    if (path == KernelPath::kAvx2) {
      bandTotalsAvx2(rows, penalty, shifts, limits.data(), limits.data() + M, bandRows, banded);
    } else {
      bandTotals(rows, penalty, shifts, limits.data(), limits.data() + M, bandRows, banded);
    }
#else
    bandTotals(rows, penalty, shifts, limits.data(), limits.data() + M, bandRows, banded);
#endif
    double bound = banded[0];
    for (int k = 1; k < kBandedGuesses; ++k) bound = banded[k] < bound ? banded[k] : bound;
    // No wanted window lies above the caller's bound either.
    if (allowed.outsideBound < bound) bound = allowed.outsideBound;
    pruning = TotalsPruning{laterRows.data(), pruningThreshold(bound), needed, cellBounds};
  }

  // The path's kernel, else the portable one of eight lanes; one lane when
  // M == 1, where a window is one sum.
  KernelPath kernel = KernelPath::kScalar;
  int lanesPerGroup = M >= 2 ? kPortableLanesPerGroup : kScalarLanesPerGroup;
#if defined(RINGMATCH_HAVE_AVX2)
  if (path == KernelPath::kAvx2 && scratchDoubles >= avx2TotalsScratchDoubles(N)) {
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
  // A shift in two groups (the overlap of a run) keeps its exact total
  // when one of them stopped.
  std::vector<std::uint8_t> exact(static_cast<std::size_t>(N), 0);
  std::int32_t stoppedWindows = 0;
  for (std::int32_t g = 0; g < groupCount; ++g) {
    for (int l = 0; l < lanesPerGroup; ++l) {
      const std::int32_t x = lanes[static_cast<std::size_t>(g) * lanesPerGroup + l];
      if (!needed[x] || exact[x]) continue;
      if (!groupStopped[g]) {
        exact[x] = 1;
      }
      totals[x] = laneTotals[static_cast<std::size_t>(g) * lanesPerGroup + l];
    }
  }
  for (std::int32_t x = 0; x < N; ++x) stoppedWindows += needed[x] && !exact[x];
  return stoppedWindows;
}
