// The shift search as a pipeline of stages, each in its own unit: plan
// (search_plan), bounds (search_bounds, optional), evaluate (window_totals,
// the kernels), accept (search_accept), backtrace (search_backtrace). What
// each stage borrows of the workspace is named in search_scratch.h.

#include "align/cyclic_align.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

#include "align/search_accept.h"
#include "align/search_backtrace.h"
#include "align/search_bounds.h"
#include "align/search_plan.h"
#include "align/search_scratch.h"
#include "align/window_tables.h"
#include "align/window_totals.h"
#include "core/large_buffer.h"
#include "dispatch/isa.h"

namespace ringmatch {

std::int32_t seedShift(std::int32_t k, std::int32_t N, std::int32_t seedCount) {
  const std::int64_t product = static_cast<std::int64_t>(k) * N;
  return static_cast<std::int32_t>(static_cast<double>(product) / static_cast<double>(seedCount) +
                                   0.5);
}

bool cyclicAlign(const AlignWorkspace& workspace, std::int32_t* match, double* total,
                 const double* cost, double penalty, std::int32_t M, std::int32_t N,
                 std::int32_t seedCount, std::int32_t searchSpan) {
  return searchShifts(workspace, match, total, cost, penalty, M, N, seedCount, searchSpan,
                      SearchSettings{});
}

bool searchShifts(const AlignWorkspace& workspace, std::int32_t* match, double* total,
                  const double* cost, double penalty, std::int32_t M, std::int32_t N,
                  std::int32_t seedCount, std::int32_t searchSpan, const SearchSettings& settings) {
  const Isa isa = selectIsa();
  const SearchScratch scratch = carveSearchScratch(workspace, M, N);
  const SearchPlan plan = planSearch(N, seedCount, searchSpan, scratch.needed);

  // The totals of the visited shifts. One shift: its full tables give its
  // total and, if it is accepted, its backtrace.
  std::int32_t tablesShift = -1;
  double onlyTotal = 0.0;
  const double* totals = scratch.totals;
  if (plan.distinctShifts == 1) {
    fillWindowTables(workspace, RotatedWindow{cost, M, N, plan.lastShift}, penalty, isa);
    onlyTotal = workspace.acc[static_cast<std::size_t>(M) * static_cast<std::size_t>(N) - 1];
    totals = &onlyTotal;
    tablesShift = plan.lastShift;
  } else if (plan.distinctShifts > 1) {
    const std::size_t cells = static_cast<std::size_t>(M) * static_cast<std::size_t>(N);
    const LargeArray<double> doubled = allocateLargeArray<double>(2 * cells + kDoubledRowsPadding);
    if (!doubled) throw std::bad_alloc();
    const DoubledRows rows{doubled.get(), M, N};
    const bool neverNaN = candidatesNeverNaN(copyDoubledRows(cost, M, N, doubled.get()), penalty);
    const SearchKernels& kernels = searchKernels(isa);
    SearchBounds bounds = searchBounds(
        kernels, rows, penalty, neverNaN, WindowPruning{settings.mayPrune, settings.outsideBound},
        plan.needed, scratch.rows, scratch.rowDoubles, scratch.cellBounds, scratch.cellBoundInts);
    // A needed window's total at most the bound: the search's is too
    // (docs/design/search_outside_bound.md).
    if (settings.decideOnly && bounds.bandBest <= settings.outsideBound) {
      *total = bounds.bandBest;
      std::fill(match, match + M, unmatchedMarker(N));
      return true;
    }
    evaluateWindows(kernels, rows, penalty, neverNaN, bounds, plan.needed, scratch.totals,
                    scratch.rows, scratch.rowDoubles);
  }

  // With a bound the caller may not want the result: then nothing is
  // printed, so the acceptance is decided before the messages.
  const std::int32_t marker = unmatchedMarker(N);
  if (settings.outsideBound < std::numeric_limits<double>::infinity()) {
    const Acceptance silent = acceptInOrder(plan, totals, false);
    if (silent.total > settings.outsideBound) {
      *total = silent.total;
      std::fill(match, match + M, marker);
      return false;
    }
  }
  const Acceptance accepted = acceptInOrder(plan, totals, true);
  *total = accepted.total;
  std::fill(match, match + M, marker);
  if (accepted.idBest != -1) {
    backtraceAccepted(workspace, isa, cost, penalty, M, N, accepted.idBest, accepted.total,
                      tablesShift, match);
  }
  return true;
}

}  // namespace ringmatch
