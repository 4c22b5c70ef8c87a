// The bounds stage of the shift search.

#include "align/search_bounds.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "align/cyclic_align.h"
#include "align/path_sum.h"
#include "align/recurrence.h"
#include "align/ring_bounds.h"
#include "dispatch/portable_sse2.h"

namespace ringmatch {

// Pruning is allowed when every cost and the penalty are >= 0 (no NaN), so
// that accumulated costs never decrease along a path, and when no total can
// reach kAbortTotal: no path has more than M + N - 1 cells, each adding at
// most the largest cost and the penalty. The bound 4e7 and the limits on M,
// M + N and M * N leave room for the rounding of the sums and of the lower
// bounds (docs/design/search_pruning.md).
bool searchMayPrune(const DoubledRows& rows, double penalty, bool candidatesNeverNaN) {
  const std::int32_t M = rows.M;
  const std::int32_t N = rows.N;
  if (!candidatesNeverNaN || !(penalty >= 0.0)) return false;
  if (M > (1 << 24) || static_cast<std::int64_t>(M) + N > (1 << 25) ||
      static_cast<std::int64_t>(M) * N > (std::int64_t{1} << 29))
    return false;
  const std::ptrdiff_t stride = 2 * static_cast<std::ptrdiff_t>(N);
  // No cost is NaN here (candidatesNeverNaN), so all are >= 0 when the smallest is.
  double largest = 0.0;
  double smallestOfAll = 0.0;
  for (std::int32_t i = 0; i < M; ++i) {
    const double* row = rows.data + i * stride;
    double smallest = row[0];
    double rowLargest = row[0];
    std::int32_t j = 0;
#if RINGMATCH_PORTABLE_SSE2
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

#if RINGMATCH_PORTABLE_SSE2
namespace {

// The least of values[0 .. N - 1], N >= 2, none NaN: min is exact, so the
// order of taking it does not matter.
double leastOf(const double* values, std::int32_t N) {
  __m128d low = _mm_loadu_pd(values);
  std::int32_t c = 2;
  for (; c + 2 <= N; c += 2) low = _mm_min_pd(low, _mm_loadu_pd(values + c));
  double smallest = _mm_cvtsd_f64(_mm_min_sd(low, _mm_unpackhi_pd(low, low)));
  for (; c < N; ++c) smallest = values[c] < smallest ? values[c] : smallest;
  return smallest;
}

}  // namespace
#endif

bool ringLaterRows(const DoubledRows& rows, double penalty, double* laterRows, double* ringStart,
                   std::int32_t* cellBounds, double* scratch, const RingDecline* decline) {
  const std::int32_t N = rows.N;
#if RINGMATCH_PORTABLE_SSE2
  // ringLeaveColumns and ringSweepStart two columns at a time.
  const __m128d penaltyLanes = _mm_set1_pd(penalty);
  return ringRows(
      rows, laterRows, ringStart, cellBounds, scratch, decline,
      [&](const double* cost, const double* below, double* leave, double* right,
          std::int32_t* bounds) {
        std::int32_t c = 0;
        for (; c + 2 <= N; c += 2) {
          const __m128d here = _mm_loadu_pd(cost + c);
          const __m128d down = _mm_add_pd(penaltyLanes, _mm_loadu_pd(below + c));
          // below(c + 1) < down ? below(c + 1) : down
          const __m128d onward = _mm_min_pd(_mm_loadu_pd(below + c + 1), down);
          _mm_storeu_pd(leave + c, _mm_add_pd(here, onward));
          _mm_storeu_pd(right + c, _mm_add_pd(here, penaltyLanes));
          if (bounds != nullptr) {
            // cellBoundOf in two lanes.
            const __m128d scaled = _mm_mul_pd(onward, _mm_set1_pd(1.0 - 0x1p-20));
            const __m128d kept = _mm_cmpge_pd(scaled, _mm_set1_pd(0x1p-100));
            const __m128 narrow = _mm_cvtpd_ps(_mm_and_pd(scaled, kept));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(bounds + c), _mm_castps_si128(narrow));
          }
        }
        ringLeaveColumns(cost, below, penalty, c, N, leave, right, bounds);
        if (N < 2) return 0;
        // The first column of the least, as ringSweepStart finds it (+0 and
        // -0 compare equal there too).
        const double least = leastOf(leave, N);
        const __m128d leastLanes = _mm_set1_pd(least);
        std::int32_t start = 0;
        while (start + 2 <= N &&
               _mm_movemask_pd(_mm_cmpeq_pd(_mm_loadu_pd(leave + start), leastLanes)) == 0)
          start += 2;
        while (leave[start] != least) ++start;
        return start;
      });
#else
  return ringRows(rows, laterRows, ringStart, cellBounds, scratch, decline,
                  [&](const double* cost, const double* below, double* leave, double* right,
                      std::int32_t* bounds) {
                    ringLeaveColumns(cost, below, penalty, 0, N, leave, right, bounds);
                    return ringSweepStart(leave, N);
                  });
#endif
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

}  // namespace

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
#if RINGMATCH_PORTABLE_SSE2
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

void ringDeclinePrefix(const double* rowLeast, std::int32_t M, std::int32_t N, double* prefix) {
  const double shrink = pathShrink(M, N);
  double sum = 0.0;
  for (std::int32_t i = 0; i < M; ++i) {
    prefix[i] = shrunkPathSum(sum, shrink);
    sum = sum + rowLeast[i];
  }
}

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

SearchBounds searchBounds(const SearchKernels& kernels, const DoubledRows& rows, double penalty,
                          bool candidatesNeverNaN, const WindowPruning& allowed,
                          const std::int32_t* needed, double* bandRows, std::size_t bandDoubles,
                          std::int32_t* cellBounds, std::size_t cellBoundInts) {
  const std::int32_t M = rows.M;
  const std::int32_t N = rows.N;
  SearchBounds bounds{TotalsPruning{nullptr, 0.0, needed}, std::vector<double>(N, 0.0),
                      std::vector<double>(M)};
  // A caller's bound makes pruning pay whatever the costs' structure.
  const bool outsideBound = allowed.outsideBound < std::numeric_limits<double>::infinity();
  if (!searchMayPrune(rows, penalty, candidatesNeverNaN) ||
      !(outsideBound || costsHaveStructure(rows)))
    return bounds;
  double* guess = bounds.guess.data();
  // guess[x]: the ring's least cost from (0, x), where every path of the
  // window of shift x starts; a lower bound, and a guess of which windows
  // are cheap.
  std::vector<double> ringScratch(ringScratchDoubles(N));
  // The cells' bounds, where the caller's buffer holds them, for kernels
  // that read them; only groups of consecutive shifts do, which need two
  // neighbouring shifts.
  bool neighbours = false;
  for (std::int32_t x = 0; x < N && !neighbours; ++x)
    neighbours = needed[x] && needed[x + 1 < N ? x + 1 : 0] && N >= 2;
  if (!(kernels.readsCellBounds && neighbours && M >= 3 && cellBounds != nullptr &&
        cellBoundInts >= static_cast<std::size_t>(M - 2) * static_cast<std::size_t>(N)))
    cellBounds = nullptr;
  // With each row's least cost, the ring's pass may stop at the first row
  // from which every window lies above the caller's bound, when the cap
  // does too.
  const double cap = static_cast<double>(kBoundPerColumn) * static_cast<double>(N);
  std::vector<double> prefix;
  RingDecline decline{nullptr, 0.0};
  const bool mayDecline = outsideBound && allowed.rowLeast != nullptr && allowed.outsideBound < cap;
  if (mayDecline) {
    prefix.resize(static_cast<std::size_t>(M));
    ringDeclinePrefix(allowed.rowLeast, M, N, prefix.data());
    decline = RingDecline{prefix.data(), pruningThreshold(allowed.outsideBound)};
  }
  if (!kernels.ringLaterRows(rows, penalty, bounds.laterRows.data(), guess, cellBounds,
                             ringScratch.data(), mayDecline ? &decline : nullptr)) {
    bounds.declined = true;
    return bounds;
  }
  // Every needed window above the caller's bound from its first cell on:
  // the search can only decline (with the cap kBoundPerColumn N above the
  // bound too), and nothing is evaluated.
  if (outsideBound && allowed.outsideBound < cap) {
    bool everyAbove = true;
    for (std::int32_t x = 0; x < N && everyAbove; ++x)
      everyAbove = !needed[x] || firstCellBound(guess[x]) > allowed.outsideBound;
    if (everyAbove) {
      bounds.everyWindowAbove = true;
      return bounds;
    }
  }
  // The first bound: the band around the line of the few shifts guessed
  // cheapest, so that the first groups can stop too.
  constexpr int kBandedGuesses = kBandedShifts;
  std::vector<std::int32_t> cheapest;
  for (std::int32_t x = 0; x < N; ++x)
    if (needed[x]) cheapest.push_back(x);
  const std::size_t tried = std::min<std::size_t>(cheapest.size(), kBandedGuesses);
  std::partial_sort(cheapest.begin(), cheapest.begin() + tried, cheapest.end(),
                    [&](std::int32_t a, std::int32_t b) { return guess[a] < guess[b]; });
  std::vector<double> ownRows;
  if (bandDoubles < static_cast<std::size_t>(kBandedGuesses) * N) {
    ownRows.resize(static_cast<std::size_t>(kBandedGuesses) * N);
    bandRows = ownRows.data();
  }
  std::int32_t shifts[kBandedGuesses];
  double banded[kBandedGuesses];
  for (int k = 0; k < kBandedGuesses; ++k)
    shifts[k] = cheapest[static_cast<std::size_t>(k) < tried ? k : 0];
  std::vector<std::int32_t> limits(2 * static_cast<std::size_t>(M));
  bandLimits(M, N, limits.data(), limits.data() + M);
  kernels.bandTotals(rows, penalty, shifts, limits.data(), limits.data() + M, bandRows, banded);
  double bound = banded[0];
  for (int k = 1; k < kBandedGuesses; ++k) bound = banded[k] < bound ? banded[k] : bound;
  bounds.bandBest = bound;
  // No wanted window lies above the caller's bound either.
  if (allowed.outsideBound < bound) bound = allowed.outsideBound;
  bounds.pruning =
      TotalsPruning{bounds.laterRows.data(), pruningThreshold(bound), needed, cellBounds};
  return bounds;
}

}  // namespace ringmatch
