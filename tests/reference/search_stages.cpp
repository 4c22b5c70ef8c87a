#include "tests/reference/search_stages.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "align/search_accept.h"
#include "align/search_backtrace.h"
#include "align/search_bounds.h"
#include "align/search_plan.h"
#include "align/search_scratch.h"
#include "align/window_totals.h"
#include "align/window_totals_kernels.h"

namespace ringmatch {

namespace {

// Bounds that let no window stop.
SearchBounds noBounds(const DoubledRows& rows, const std::int32_t* needed) {
  return SearchBounds{TotalsPruning{nullptr, 0.0, needed}, std::vector<double>(rows.N, 0.0),
                      std::vector<double>(rows.M)};
}

}  // namespace

std::int32_t windowTotals(Isa isa, const DoubledRows& rows, double penalty, bool candidatesNeverNaN,
                          const StagePruning& allowed, const std::int32_t* needed, double* totals,
                          double* scratch, std::size_t scratchDoubles, std::int32_t* cellBounds,
                          std::size_t cellBoundInts) {
  const SearchKernels& kernels = searchKernels(isa);
  SearchBounds bounds =
      allowed.mayPrune ? searchBounds(kernels, rows, penalty, candidatesNeverNaN,
                                      WindowPruning{allowed.outsideBound, allowed.rowLeast}, needed,
                                      scratch, scratchDoubles, cellBounds, cellBoundInts)
                       : noBounds(rows, needed);
  return evaluateWindows(kernels, rows, penalty, candidatesNeverNaN, bounds, needed, totals,
                         scratch, scratchDoubles);
}

bool searchShiftsWithoutBounds(const AlignWorkspace& workspace, std::int32_t* match, double* total,
                               const double* cost, double penalty, std::int32_t M, std::int32_t N,
                               std::int32_t seedCount, std::int32_t searchSpan,
                               const SearchRequest& request, AlignEvents* events, Isa isa) {
  const SearchKernels& kernels = searchKernels(isa);
  const SearchScratch scratch = carveSearchScratch(workspace, M, N);
  const SearchPlan plan = planSearch(N, seedCount, searchSpan, scratch.needed);
  std::fill(match, match + M, unmatchedMarker(N));
  std::int32_t tablesShift = -1;
  double onlyTotal = 0.0;
  const double* totals = scratch.totals;
  if (plan.distinctShifts == 1) {
    kernels.fillTables(workspace, RotatedWindow{cost, M, N, plan.lastShift}, penalty);
    onlyTotal = workspace.acc[static_cast<std::size_t>(M) * static_cast<std::size_t>(N) - 1];
    totals = &onlyTotal;
    tablesShift = plan.lastShift;
  } else if (plan.distinctShifts > 1) {
    const std::size_t cells = static_cast<std::size_t>(M) * static_cast<std::size_t>(N);
    std::vector<double> doubled(2 * cells + kDoubledRowsPadding);
    const DoubledRows rows{doubled.data(), M, N};
    const bool neverNaN = candidatesNeverNaN(copyDoubledRows(cost, M, N, doubled.data()), penalty);
    SearchBounds bounds = noBounds(rows, plan.needed);
    evaluateWindows(kernels, rows, penalty, neverNaN, bounds, plan.needed, scratch.totals,
                    scratch.rows, scratch.rowDoubles);
  }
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
  if (accepted.idBest != -1) {
    backtraceAccepted(workspace, kernels, cost, penalty, M, N, accepted.idBest, accepted.total,
                      tablesShift, match, events);
  }
  return true;
}

bool searchWithSettings(const AlignWorkspace& workspace, std::int32_t* match, double* total,
                        const double* cost, double penalty, std::int32_t M, std::int32_t N,
                        std::int32_t seedCount, std::int32_t searchSpan,
                        const SearchSettings& settings, AlignEvents* events, Isa isa) {
  if (!settings.mayPrune) {
    return searchShiftsWithoutBounds(workspace, match, total, cost, penalty, M, N, seedCount,
                                     searchSpan, settings.request(), events, isa);
  }
  return searchShifts(workspace, match, total, costColumns(cost, M, N), penalty, seedCount,
                      searchSpan, settings.request(), events, isa);
}

}  // namespace ringmatch
