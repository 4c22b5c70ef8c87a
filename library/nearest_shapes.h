#pragma once

// The k nearest library shapes of a query, exactly the first k of its full
// row sorted by total, ties in library order: the pairs tried in the order
// of their first bounds, the best k so far kept in a heap whose last total
// rules later pairs out (docs/design/nearest_bounds.md, "The k nearest").

#include <cstdint>

#include "align/align_events.h"
#include "dispatch/isa.h"
#include "library/library_match.h"
#include "library/library_types.h"

namespace ringmatch {

// The query's k nearest library shapes (1 <= k <= library.shapes.shapes):
// their indices (0-based) and results, in increasing total, ties in library
// order; a NaN total after every number. statistics (may be null) receives
// what the bounds spared in this call.
void nearestRow(RowWorkspace& work, const LibraryIndex& library, const MatchSettings& settings,
                const double* query, std::int32_t M, std::int32_t k, AlignEvents* events,
                std::int32_t* nearest, PairResult* results, Isa isa,
                MatchStatistics* statistics = nullptr);

}  // namespace ringmatch
