#include "align/cyclic_align.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "align/messages.h"
#include "align/window_tables.h"
#include "align/window_totals.h"
#include "core/large_buffer.h"
#include "dispatch/kernel_path.h"

std::int32_t seedShift(std::int32_t k, std::int32_t N, std::int32_t seedCount) {
  const std::int64_t product = static_cast<std::int64_t>(k) * N;
  return static_cast<std::int32_t>(static_cast<double>(product) / static_cast<double>(seedCount) +
                                   0.5);
}

namespace {

// The search bound kBoundPerColumn * N, formed without 32-bit overflow.
double searchBound(std::int32_t N) {
  return static_cast<double>(static_cast<std::int64_t>(kBoundPerColumn) * N);
}

// Calls visit(shift) for every evaluation, in evaluation order: the seeds in
// ascending order, each followed by its right and left neighbours at distance
// 1 .. searchSpan - 1, wrapped once. Requires 1 <= seedCount <= N and
// searchSpan <= N + 1.
template <class Visit>
void forEachEvaluation(std::int32_t N, std::int32_t seedCount, std::int32_t searchSpan,
                       Visit&& visit) {
  for (std::int32_t k = 0; k < seedCount; ++k) {
    const std::int32_t seed = seedShift(k, N, seedCount);
    visit(seed);
    for (std::int32_t t = 1; t < searchSpan; ++t) {
      const std::int32_t right = seed + t;
      visit(right >= N ? right - N : right);
      const std::int32_t left = seed - t;
      visit(left < 0 ? left + N : left);
    }
  }
}

// Whether some cost is not >= 0, and whether some is not <= 0 (a NaN is
// neither).
struct CostSigns {
  bool notAtLeastZero;
  bool notAtMostZero;
};

// Element (i, c) of the M x 2N row-major copy is cost(i, c mod N); copied in
// tiles so that neither side is walked with a large stride for long, and
// checked for signs on the way, so that the costs are read once.
CostSigns copyDoubledRows(const double* cost, std::int32_t M, std::int32_t N, double* rows) {
  constexpr std::int32_t kTile = 32;
  const std::ptrdiff_t stride = 2 * static_cast<std::ptrdiff_t>(N);
  bool notAtLeastZero = false;
  bool notAtMostZero = false;
  const auto scalar = [&](std::int32_t i, std::int32_t j) {
    const double value = cost[i + static_cast<std::ptrdiff_t>(j) * M];
    double* row = rows + i * stride;
    row[j] = value;
    row[j + N] = value;
    notAtLeastZero |= !(value >= 0.0);
    notAtMostZero |= !(value <= 0.0);
  };
#if defined(__SSE2__)
  // Blocks of two rows by two columns, transposed in registers.
  const __m128d zero = _mm_setzero_pd();
  __m128d below = zero, above = zero;
#endif
  for (std::int32_t j0 = 0; j0 < N; j0 += kTile) {
    const std::int32_t j1 = std::min(N, j0 + kTile);
    for (std::int32_t i0 = 0; i0 < M; i0 += kTile) {
      const std::int32_t i1 = std::min(M, i0 + kTile);
      std::int32_t i = i0;
#if defined(__SSE2__)
      for (; i + 2 <= i1; i += 2) {
        double* row = rows + i * stride;
        std::int32_t j = j0;
        for (; j + 2 <= j1; j += 2) {
          const double* column = cost + i + static_cast<std::ptrdiff_t>(j) * M;
          const __m128d a = _mm_loadu_pd(column), b = _mm_loadu_pd(column + M);
          below = _mm_or_pd(below, _mm_or_pd(_mm_cmpnge_pd(a, zero), _mm_cmpnge_pd(b, zero)));
          above = _mm_or_pd(above, _mm_or_pd(_mm_cmpnle_pd(a, zero), _mm_cmpnle_pd(b, zero)));
          const __m128d first = _mm_unpacklo_pd(a, b), second = _mm_unpackhi_pd(a, b);
          _mm_storeu_pd(row + j, first);
          _mm_storeu_pd(row + j + N, first);
          _mm_storeu_pd(row + stride + j, second);
          _mm_storeu_pd(row + stride + j + N, second);
        }
        for (; j < j1; ++j) {
          scalar(i, j);
          scalar(i + 1, j);
        }
      }
#endif
      for (; i < i1; ++i)
        for (std::int32_t j = j0; j < j1; ++j) scalar(i, j);
    }
  }
#if defined(__SSE2__)
  notAtLeastZero |= _mm_movemask_pd(below) != 0;
  notAtMostZero |= _mm_movemask_pd(above) != 0;
#endif
  return CostSigns{notAtLeastZero, notAtMostZero};
}

}  // namespace

bool cyclicAlign(const AlignWorkspace& workspace, std::int32_t* match, double* total,
                 const double* cost, double penalty, std::int32_t M, std::int32_t N,
                 std::int32_t seedCount, std::int32_t searchSpan) {
  return searchShifts(workspace, match, total, cost, penalty, M, N, seedCount, searchSpan,
                      SearchSettings{});
}

bool searchShifts(const AlignWorkspace& workspace, std::int32_t* match, double* total,
                  const double* cost, double penalty, std::int32_t M, std::int32_t N,
                  std::int32_t seedCount, std::int32_t searchSpan, const SearchSettings& settings) {
  const KernelPath path = selectKernelPath();
  std::int32_t idBest = -1;
  *total = searchBound(N);
  seedCount = std::min(seedCount, N);
  searchSpan = static_cast<std::int32_t>(
      std::min<std::int64_t>(searchSpan, static_cast<std::int64_t>(N) + 1));
  const std::int32_t marker = unmatchedMarker(N);
  // With a bound the caller may not want the result: then nothing is printed,
  // so the acceptance is decided before the messages.
  const bool mayDecline = settings.outsideBound < std::numeric_limits<double>::infinity();
  const auto decline = [&] {
    std::fill(match, match + M, marker);
    return false;
  };

  // The shift whose window the workspace tables hold once the totals are
  // known, -1 for none.
  std::int32_t tablesShift = -1;
  if (seedCount < 1) {
    if (mayDecline && *total > settings.outsideBound) return decline();
    printNoShiftAccepted(idBest);
  } else {
    // Every shift is aligned once, however often the order visits it: a
    // repeat has the same total, so it can only print its messages again.
    // Until the accepted shift is aligned for its backtrace, the workspace
    // holds the search's bookkeeping: a flag per shift in links, a total per
    // shift and the rolling rows in acc.
    std::int32_t* needed = workspace.links;
    std::fill(needed, needed + N, 0);
    std::int32_t distinctShifts = 0;
    std::int32_t lastShift = 0;
    forEachEvaluation(N, seedCount, searchSpan, [&](std::int32_t x) {
      if (needed[x]) return;
      needed[x] = 1;
      ++distinctShifts;
      lastShift = x;
    });
    const std::size_t cells = static_cast<std::size_t>(M) * static_cast<std::size_t>(N);
    double* totals = workspace.acc;
    double onlyTotal = 0.0;
    if (distinctShifts == 1) {
      // One shift: its full tables give its total and, if accepted, its backtrace.
      fillWindowTables(workspace, RotatedWindow{cost, M, N, lastShift}, penalty, path);
      onlyTotal = workspace.acc[cells - 1];
      tablesShift = lastShift;
    } else {
      const LargeArray<double> doubled =
          allocateLargeArray<double>(2 * cells + kDoubledRowsPadding);
      if (!doubled) throw std::bad_alloc();
      const CostSigns signs = copyDoubledRows(cost, M, N, doubled.get());
      std::fill(doubled.get() + 2 * cells, doubled.get() + 2 * cells + kDoubledRowsPadding, 0.0);
      // As noCandidateCanBeNaN() decides.
      const bool neverNaN =
          (!signs.notAtLeastZero && penalty >= 0.0) || (!signs.notAtMostZero && penalty <= 0.0);
      windowTotals(path, DoubledRows{doubled.get(), M, N}, penalty, neverNaN,
                   WindowPruning{settings.mayPrune, settings.outsideBound}, needed, totals,
                   workspace.acc + N, cells - static_cast<std::size_t>(N), workspace.links + N,
                   cells - static_cast<std::size_t>(N));
    }

    // The messages and the acceptance in evaluation order, as if every
    // evaluation had been aligned: strict-less acceptance, so of equal totals
    // the first evaluated wins.
    const auto replay = [&](bool print) {
      idBest = -1;
      *total = searchBound(N);
      forEachEvaluation(N, seedCount, searchSpan, [&](std::int32_t x) {
        const double windowTotal = distinctShifts == 1 ? onlyTotal : totals[x];
        if (print && windowTotal >= kAbortTotal) printAbort(windowTotal);
        if (windowTotal < *total) {
          *total = windowTotal;
          idBest = x;
        }
      });
    };
    if (mayDecline) {
      replay(false);
      if (*total > settings.outsideBound) return decline();
    }
    replay(true);
    if (idBest == -1) printNoShiftAccepted(idBest);
  }

  std::fill(match, match + M, marker);
  if (idBest == -1) return true;

  // The accepted shift alone is aligned again, with full tables, for its
  // backtrace; its messages were printed at its evaluations.
  if (tablesShift != idBest) {
    fillWindowTables(workspace, RotatedWindow{cost, M, N, idBest}, penalty, path);
  }
  // Its result is not needed: a failed backtrace has reported itself, and
  // the rows it did not reach keep the marker, which the remap leaves alone.
  if (!(*total >= kAbortTotal)) traceAndReport(workspace, match, M, N);
  for (std::int32_t i = 0; i < M; ++i) {
    if (match[i] < N) {
      const std::int32_t column = match[i] + idBest;
      match[i] = column >= N ? column - N : column;
    }
  }
  return true;
}
