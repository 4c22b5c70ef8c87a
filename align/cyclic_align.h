#pragma once

#include <cstdint>
#include <limits>

#include "align/align_types.h"
#include "align/doubled_rows.h"

namespace ringmatch {

// The running best of a shift search starts at this many cost units per column.
constexpr std::int32_t kBoundPerColumn = 4000;

// Searches the starting column of the closed column sequence of the M x N cost
// matrix: aligns the windows of the shifts around seedCount evenly spaced seeds
// (each seed followed by its searchSpan - 1 nearest shifts on either side) and
// accepts the first evaluated of the cheapest. match receives the accepted
// shift's columns mapped back to the unshifted matrix; *total its total, or
// kBoundPerColumn * N when no shift is accepted (every row then holds the
// unmatched marker). seedCount above N counts as N; searchSpan above N + 1
// counts as N + 1, which already reaches every shift on both sides.
// Every shift that the order visits is aligned once (a repeat only prints its
// messages again, in order); the accepted one is then aligned again on the
// workspace's full tables for its backtrace. Allocates one M x 2N copy of the
// cost (on large pages where offered; throws std::bad_alloc when it cannot
// have it) when the order visits more than one shift, and uses the workspace
// tables as scratch until then. Always returns true.
// Equal to searchShifts(..., SearchSettings{}).
bool cyclicAlign(const AlignWorkspace& workspace, std::int32_t* match, double* total,
                 const double* cost, double penalty, std::int32_t M, std::int32_t N,
                 std::int32_t seedCount, std::int32_t searchSpan);

// How a search may spare work that cannot change what its caller wants.
struct SearchSettings {
  // A window whose total is certainly above this need not be finished (the
  // caller does not want it). +Inf (or NaN): none. Windows whose total equals
  // it are always finished exactly (ties matter). A finite bound also has the
  // search try pruning whatever the costs look like (see windowTotals).
  double outsideBound = std::numeric_limits<double>::infinity();
  // false: no window is stopped early, whatever the costs (tests compare both
  // ways).
  bool mayPrune = true;
  // true: the caller wants only whether the total is above outsideBound
  // (finite). When it is not, the search returns true as soon as that is
  // known, with *total at least the search's total and at most the bound (a
  // window's upper bound, or the search's total itself), every row of match
  // the unmatched marker, having printed nothing and traced no path.
  bool decideOnly = false;
};

// cyclicAlign with settings. Returns true when match and *total are exactly
// what cyclicAlign gives, having printed exactly what it prints; always so
// when that total is <= settings.outsideBound (but for decideOnly, above). Returns false only when
// that total is > settings.outsideBound: *total is then some value above outsideBound and at most
// that total, every row of match holds the unmatched marker, and nothing has been printed. Windows
// are stopped early only where the costs allow it exactly (docs/design/search_pruning.md, and
// docs/design/search_outside_bound.md for the outside bound).
bool searchShifts(const AlignWorkspace& workspace, std::int32_t* match, double* total,
                  const double* cost, double penalty, std::int32_t M, std::int32_t N,
                  std::int32_t seedCount, std::int32_t searchSpan, const SearchSettings& settings);

// Whether searchShifts with outsideBound and decideOnly would return false
// (its total above outsideBound), for costs already in the search's doubled
// rows (rows.data holds 2 M N + kDoubledRowsPadding doubles), every cost
// finite and >= 0, so that no copy is made. rowLeast (may be null): each
// row's least cost, which lets the ring's pass answer before its end.
// Prints nothing.
bool searchTotalExceeds(const AlignWorkspace& workspace, const DoubledRows& rows, double penalty,
                        std::int32_t seedCount, std::int32_t searchSpan, double outsideBound,
                        const double* rowLeast);

// The k-th of seedCount evenly spaced seeds over N shifts: k*N/seedCount to the
// nearest integer, a half going up. Requires 1 <= seedCount <= N, 0 <= k < seedCount.
std::int32_t seedShift(std::int32_t k, std::int32_t N, std::int32_t seedCount);

}  // namespace ringmatch
