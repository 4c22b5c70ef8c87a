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
#include <vector>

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

namespace {

enum class Evaluation { kTotals, kAtMostBound, kAboveBound };

// The bounds and evaluate stages on the doubled rows: each needed shift's
// total in scratch.totals (kTotals). Deciding only, kAtMostBound as soon as
// the band's totals prove the search's total at most the outside bound, with
// *decided that upper bound; kAboveBound when the ring's pass proves it above
// (given rowLeast, each row's least cost).
Evaluation evaluateOnRows(const DoubledRows& rows, double penalty, bool neverNaN, Isa isa,
                          const SearchPlan& plan, const SearchScratch& scratch,
                          const SearchSettings& settings, const double* rowLeast, double* decided) {
  const SearchKernels& kernels = searchKernels(isa);
  SearchBounds bounds =
      searchBounds(kernels, rows, penalty, neverNaN,
                   WindowPruning{settings.mayPrune, settings.outsideBound, rowLeast}, plan.needed,
                   scratch.rows, scratch.rowDoubles, scratch.cellBounds, scratch.cellBoundInts);
  if (bounds.declined) return Evaluation::kAboveBound;
  // A needed window's total at most the bound: the search's is too
  // (docs/design/search_outside_bound.md).
  if (settings.decideOnly && bounds.bandBest <= settings.outsideBound) {
    *decided = bounds.bandBest;
    return Evaluation::kAtMostBound;
  }
  evaluateWindows(kernels, rows, penalty, neverNaN, bounds, plan.needed, scratch.totals,
                  scratch.rows, scratch.rowDoubles);
  return Evaluation::kTotals;
}

}  // namespace

bool searchShifts(const AlignWorkspace& workspace, std::int32_t* match, double* total,
                  const double* cost, double penalty, std::int32_t M, std::int32_t N,
                  std::int32_t seedCount, std::int32_t searchSpan, const SearchSettings& settings) {
  const Isa isa = selectIsa();
  const SearchScratch scratch = carveSearchScratch(workspace, M, N);
  const SearchPlan plan = planSearch(N, seedCount, searchSpan, scratch.needed);
  const std::int32_t marker = unmatchedMarker(N);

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
    // No row's least cost is given, so the ring's pass never declines.
    if (evaluateOnRows(rows, penalty, neverNaN, isa, plan, scratch, settings, nullptr, total) ==
        Evaluation::kAtMostBound) {
      std::fill(match, match + M, marker);
      return true;
    }
  }

  // With a bound the caller may not want the result: then nothing is
  // printed, so the acceptance is decided before the messages. Deciding
  // only, that acceptance is the answer.
  if (settings.outsideBound < std::numeric_limits<double>::infinity()) {
    const Acceptance silent = acceptInOrder(plan, totals, false);
    if (silent.total > settings.outsideBound || settings.decideOnly) {
      *total = silent.total;
      std::fill(match, match + M, marker);
      return !(silent.total > settings.outsideBound);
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

bool searchTotalExceeds(const AlignWorkspace& workspace, const DoubledRows& rows, double penalty,
                        std::int32_t seedCount, std::int32_t searchSpan, double outsideBound,
                        const double* rowLeast) {
  const std::int32_t M = rows.M;
  const std::int32_t N = rows.N;
  const Isa isa = selectIsa();
  const SearchScratch scratch = carveSearchScratch(workspace, M, N);
  const SearchPlan plan = planSearch(N, seedCount, searchSpan, scratch.needed);
  SearchSettings settings;
  settings.outsideBound = outsideBound;
  settings.decideOnly = true;
  double onlyTotal = 0.0;
  const double* totals = scratch.totals;
  if (plan.distinctShifts == 1) {
    // One window: filled on the tables, from the rows put back in columns.
    std::vector<double> cost(static_cast<std::size_t>(M) * static_cast<std::size_t>(N));
    for (std::int32_t j = 0; j < N; ++j)
      for (std::int32_t i = 0; i < M; ++i)
        cost[static_cast<std::size_t>(j) * M + i] =
            rows.data[static_cast<std::ptrdiff_t>(i) * 2 * N + j];
    fillWindowTables(workspace, RotatedWindow{cost.data(), M, N, plan.lastShift}, penalty, isa);
    onlyTotal = workspace.acc[static_cast<std::size_t>(M) * static_cast<std::size_t>(N) - 1];
    totals = &onlyTotal;
  } else if (plan.distinctShifts > 1) {
    double decided = 0.0;
    const Evaluation evaluation = evaluateOnRows(rows, penalty, penalty >= 0.0, isa, plan, scratch,
                                                 settings, rowLeast, &decided);
    if (evaluation != Evaluation::kTotals) return evaluation == Evaluation::kAboveBound;
  }
  return acceptInOrder(plan, totals, false).total > outsideBound;
}

}  // namespace ringmatch
