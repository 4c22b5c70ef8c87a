#pragma once

#include <cstdint>
#include <limits>

#include "align/align_events.h"
#include "align/align_types.h"
#include "align/doubled_rows.h"
#include "dispatch/isa.h"

namespace ringmatch {

// The running best of a shift search starts at this many cost units per column.
constexpr std::int32_t kBoundPerColumn = 4000;

// What a shift search reads: the M x N column-major cost matrix, or its
// doubled rows (doubled_rows.h: 2 M N + kDoubledRowsPadding doubles) from a
// caller that writes them itself, so that no copy is made; doubled rows hold
// only finite costs >= 0. Exactly one of columns and rows.data is set.
struct SearchCosts {
  const double* columns;
  DoubledRows rows;
};

inline SearchCosts costColumns(const double* cost, std::int32_t M, std::int32_t N) {
  return SearchCosts{cost, DoubledRows{nullptr, M, N}};
}
inline SearchCosts costRows(const DoubledRows& rows) { return SearchCosts{nullptr, rows}; }

// What the caller wants of a search, which lets it spare work that cannot
// change that. The defaults: everything ringalign returns.
struct SearchRequest {
  // A window whose total is certainly above this need not be finished (the
  // caller does not want it). +Inf (or NaN): none. Windows whose total equals
  // it are always finished exactly (ties matter). A finite bound also has the
  // search try pruning whatever the costs look like.
  double outsideBound = std::numeric_limits<double>::infinity();
  // true: the caller wants only whether the total is above outsideBound
  // (finite; without a bound the search is run whole). When it is not, the search returns true as
  // soon as that is known, with *total at least the search's total and at most the bound (a
  // window's upper bound, or the search's total itself), every row of match
  // the unmatched marker, having recorded no event and traced no path.
  bool decideOnly = false;
  // Each row's least cost, or null; with a finite outsideBound it lets the
  // search stop as soon as every window lies above it. Costs >= 0.
  const double* rowLeast = nullptr;
};

// Searches the starting column of the closed column sequence of the M x N cost
// matrix: aligns the windows of the shifts around seedCount evenly spaced seeds
// (each seed followed by its searchSpan - 1 nearest shifts on either side) and
// accepts the first evaluated of the cheapest. match (M entries; null when
// the caller wants the total alone, which spares the backtrace) receives the
// accepted shift's columns mapped back to the unshifted matrix; *total its total, or
// kBoundPerColumn * N when no shift is accepted (every row then holds the unmatched marker).
// seedCount above N counts as N; searchSpan above N + 1 counts as N + 1, which already reaches
// every shift on both sides. Unless events is null, appends what ringalign
// reports, in order: an abort for every evaluation (repeats included) whose
// total reaches kAbortTotal, then that no shift was accepted, or the accepted
// shift's failed backtrace.
//
// Returns true when match, *total and the events are exactly those of the
// default request; always so when that total is <= request.outsideBound (but
// for decideOnly, above). Returns false only when that total is >
// request.outsideBound: *total is then some value above outsideBound and at
// most that total, every row of match holds the unmatched marker, and no event
// is recorded. Windows are stopped early only where the costs allow it exactly
// (docs/design/search_pruning.md, docs/design/search_outside_bound.md).
//
// Every shift that the order visits is aligned once; the accepted one is then
// aligned again on the workspace's full tables for its backtrace. Given the
// columns, allocates one M x 2N copy of the cost (on large pages where
// offered; throws std::bad_alloc when it cannot have it) when the order visits
// more than one shift, and uses the workspace tables as scratch until then.
// Runs on the kernels of isa; every set gives the same results.
bool searchShifts(const AlignWorkspace& workspace, std::int32_t* match, double* total,
                  const SearchCosts& costs, double penalty, std::int32_t seedCount,
                  std::int32_t searchSpan, const SearchRequest& request, AlignEvents* events,
                  Isa isa);

// The k-th of seedCount evenly spaced seeds over N shifts: k*N/seedCount to the
// nearest integer, a half going up. Requires 1 <= seedCount <= N, 0 <= k < seedCount.
std::int32_t seedShift(std::int32_t k, std::int32_t N, std::int32_t seedCount);

}  // namespace ringmatch
