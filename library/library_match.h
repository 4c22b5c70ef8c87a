#pragma once

// One query's descriptors against a whole library of shapes, as ringmatch
// matches each pair: a cost matrix per candidate of the library shape (the
// shape as it runs, the other way round, mirrored, ...), the shift search on
// it, and the cheapest candidate, the first of equal totals. A row of the
// table here; the k nearest in library/nearest_shapes.h. Lower bounds let
// most candidates stop early (docs/design/nearest_bounds.md): the coarse
// index (library/coarse_index.h), the bounds (library/pair_bounds.h) and the
// pair's rules (library/pair_rules.h) are the units they come from.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "align/align_events.h"
#include "dispatch/isa.h"
#include "library/coarse_index.h"
#include "library/library_types.h"
#include "library/pair_bounds.h"
#include "library/pair_rules.h"

namespace ringmatch {

// What is known of the library before any query: where its candidates lie
// and its coarse index. Built once per call, then only read.
struct LibraryIndex {
  DescriptorSet shapes;
  LibraryColumns layout;
  CoarseIndex coarse;
};

// Checks nothing. allQueriesFinite: every query descriptor of the call is
// finite (the bounds need it). Throws std::bad_alloc.
LibraryIndex indexLibrary(const DescriptorSet& library, const MatchSettings& settings,
                          bool allQueriesFinite);

// Scratch for matching rows, sized by prepareRows for the largest query and
// shape of one call; what one pair leaves there means nothing to the next.
struct RowWorkspace {
  std::vector<double> cost;
  std::vector<double> acc;
  std::vector<std::int32_t> links;
  std::vector<std::int32_t> match;
  CoarseQueryScratch query;
  BoundScratch bounds;
  // For the k nearest: each candidate's first bound, each pair's (the least
  // of its candidates'), and the order the pairs are tried in.
  std::vector<double> candidateBound;
  std::vector<double> firstBound;
  std::vector<std::int32_t> order;
};

// Sizes the work space for queries of up to maxQueryPoints points against
// the library. Throws std::bad_alloc.
void prepareRows(RowWorkspace& work, const LibraryIndex& library, std::int32_t maxQueryPoints);

// What the bounds spared, for tests and benchmarks: candidates ruled out by
// the coarse matrix's bound, by its alignment, by the cost matrix's bound;
// searches run, and searches that the outside bound stopped.
struct MatchStatistics {
  std::int64_t coarseBound = 0, coarseAlignment = 0, costBound = 0, searches = 0,
               searchesStopped = 0;
};

// The pair (query, library shape j) as ringmatch matches it, unless its
// total is certainly above bound: then returns false. A true return gives
// ringmatch's result exactly, or a result whose total is above bound.
// candidateBounds (may be null: a row of the table) holds each candidate's
// first bound, for the k nearest, which then try the single rows' coarse
// bound and alignment as well. The searches that give the result append
// their events to events (null: none recorded).
bool matchPair(RowWorkspace& work, const LibraryIndex& library, const MatchSettings& settings,
               const double* query, std::int32_t M, const CoarseQuery& coarse, std::int32_t j,
               double bound, const double* candidateBounds, AlignEvents* events,
               MatchStatistics& statistics, PairResult* result, Isa isa);

// The query (rows x M descriptors at query) against every library shape:
// results[j] for shape j.
void matchRow(RowWorkspace& work, const LibraryIndex& library, const MatchSettings& settings,
              const double* query, std::int32_t M, AlignEvents* events, PairResult* results,
              Isa isa);

}  // namespace ringmatch
