// The shift search as a pipeline of stages, each in its own unit: plan
// (search_plan), bounds (search_bounds, optional), evaluate (window_totals,
// the kernels), accept (search_accept), backtrace (search_backtrace). What
// each stage borrows of the workspace is named in search_scratch.h.

#include "align/cyclic_align.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "align/search_accept.h"
#include "align/search_backtrace.h"
#include "align/search_bounds.h"
#include "align/search_plan.h"
#include "align/search_scratch.h"
#include "align/window_totals.h"
#include "align/window_totals_kernels.h"
#include "core/large_buffer.h"

namespace ringmatch {

std::int32_t seedShift(std::int32_t k, std::int32_t N, std::int32_t seedCount) {
  const std::int64_t product = static_cast<std::int64_t>(k) * N;
  return static_cast<std::int32_t>(static_cast<double>(product) / static_cast<double>(seedCount) +
                                   0.5);
}

namespace {

enum class Evaluation { kTotals, kAtMostBound, kAboveBound };

// The bounds and evaluate stages on the doubled rows: each needed shift's
// total in scratch.totals (kTotals). Deciding only, kAtMostBound as soon as
// the band's totals prove the search's total at most the outside bound, with
// *decided that upper bound; kAboveBound when the ring's pass proves it above
// (given each row's least cost).
Evaluation evaluateOnRows(const SearchKernels& kernels, const DoubledRows& rows, double penalty,
                          bool neverNaN, const SearchPlan& plan, const SearchScratch& scratch,
                          const SearchRequest& request, double* decided) {
  SearchBounds bounds = searchBounds(
      kernels, rows, penalty, neverNaN, WindowPruning{request.outsideBound, request.rowLeast},
      plan.needed, scratch.rows, scratch.rowDoubles, scratch.cellBounds, scratch.cellBoundInts);
  if (bounds.declined) return Evaluation::kAboveBound;
  // A needed window's total at most the bound: the search's is too
  // (docs/design/search_outside_bound.md).
  if (request.decideOnly && bounds.bandBest <= request.outsideBound) {
    *decided = bounds.bandBest;
    return Evaluation::kAtMostBound;
  }
  evaluateWindows(kernels, rows, penalty, neverNaN, bounds, plan.needed, scratch.totals,
                  scratch.rows, scratch.rowDoubles);
  return Evaluation::kTotals;
}

// The M x N column-major cost of doubled rows, for the fill of a window's
// full tables.
std::vector<double> columnsOfRows(const DoubledRows& rows) {
  const std::int32_t M = rows.M;
  const std::int32_t N = rows.N;
  std::vector<double> cost(static_cast<std::size_t>(M) * static_cast<std::size_t>(N));
  for (std::int32_t j = 0; j < N; ++j)
    for (std::int32_t i = 0; i < M; ++i)
      cost[static_cast<std::size_t>(j) * M + i] =
          rows.data[static_cast<std::ptrdiff_t>(i) * 2 * N + j];
  return cost;
}

}  // namespace

bool searchShifts(const AlignWorkspace& workspace, std::int32_t* match, double* total,
                  const SearchCosts& costs, double penalty, std::int32_t seedCount,
                  std::int32_t searchSpan, const SearchRequest& request, AlignEvents* events,
                  Isa isa) {
  const std::int32_t M = costs.rows.M;
  const std::int32_t N = costs.rows.N;
  const SearchKernels& kernels = searchKernels(isa);
  const SearchScratch scratch = carveSearchScratch(workspace, M, N);
  const SearchPlan plan = planSearch(N, seedCount, searchSpan, scratch.needed);
  if (match != nullptr) std::fill(match, match + M, unmatchedMarker(N));

  // The column-major cost, which a window's full tables are filled from.
  std::vector<double> rebuilt;
  const auto columns = [&]() -> const double* {
    if (costs.columns != nullptr) return costs.columns;
    if (rebuilt.empty()) rebuilt = columnsOfRows(costs.rows);
    return rebuilt.data();
  };

  // The totals of the visited shifts. One shift: its full tables give its
  // total and, if it is accepted, its backtrace.
  std::int32_t tablesShift = -1;
  double onlyTotal = 0.0;
  const double* totals = scratch.totals;
  if (plan.distinctShifts == 1) {
    kernels.fillTables(workspace, RotatedWindow{columns(), M, N, plan.lastShift}, penalty);
    onlyTotal = workspace.acc[static_cast<std::size_t>(M) * static_cast<std::size_t>(N) - 1];
    totals = &onlyTotal;
    tablesShift = plan.lastShift;
  } else if (plan.distinctShifts > 1) {
    LargeArray<double> doubled;
    DoubledRows rows = costs.rows;
    bool neverNaN = penalty >= 0.0;  // doubled rows hold finite costs >= 0
    if (costs.columns != nullptr) {
      const std::size_t cells = static_cast<std::size_t>(M) * static_cast<std::size_t>(N);
      doubled = allocateLargeArray<double>(2 * cells + kDoubledRowsPadding);
      if (!doubled) throw std::bad_alloc();
      rows.data = doubled.get();
      neverNaN = candidatesNeverNaN(copyDoubledRows(costs.columns, M, N, doubled.get()), penalty);
    }
    double decided = 0.0;
    switch (evaluateOnRows(kernels, rows, penalty, neverNaN, plan, scratch, request, &decided)) {
      case Evaluation::kAtMostBound:
        *total = decided;
        return true;
      case Evaluation::kAboveBound:
        // The total lies above the bound, so at or above the next double.
        *total = std::nextafter(request.outsideBound, std::numeric_limits<double>::infinity());
        return false;
      case Evaluation::kTotals:
        break;
    }
  }

  // The acceptance decides whether the caller wants the result; the events
  // of one it does not want are taken back. Deciding only, it is the answer.
  // Without a bound, deciding only is the whole search.
  const bool deciding =
      request.decideOnly && request.outsideBound < std::numeric_limits<double>::infinity();
  const std::size_t recorded = events != nullptr ? events->size() : 0;
  const Acceptance accepted = acceptInOrder(plan, totals, deciding ? nullptr : events);
  *total = accepted.total;
  if (accepted.total > request.outsideBound) {
    if (events != nullptr) events->resize(recorded);
    return false;
  }
  if (deciding) return true;
  if (accepted.idBest != -1 && match != nullptr) {
    backtraceAccepted(workspace, kernels, columns(), penalty, M, N, accepted.idBest, accepted.total,
                      tablesShift, match, events);
  }
  return true;
}

}  // namespace ringmatch
