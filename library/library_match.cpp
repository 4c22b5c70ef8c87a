#include "library/library_match.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "align/cyclic_align.h"
#include "align/warp_align.h"
#include "core/column_matrix.h"
#include "distance/column_distance.h"

namespace ringmatch {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

}  // namespace

LibraryIndex indexLibrary(const DescriptorSet& library, const MatchSettings& settings,
                          bool allQueriesFinite) {
  LibraryIndex index{library, libraryColumns(library), CoarseIndex{}};
  index.coarse = buildCoarseIndex(library, index.layout, settings, allQueriesFinite);
  return index;
}

void prepareRows(RowWorkspace& work, const LibraryIndex& library, std::int32_t maxQueryPoints) {
  const DescriptorSet& shapes = library.shapes;
  const std::int32_t maxPoints = library.layout.maxPoints;
  const std::size_t cells =
      static_cast<std::size_t>(maxQueryPoints) * static_cast<std::size_t>(maxPoints);
  work.cost.assign(cells, 0.0);
  work.acc.assign(cells, 0.0);
  work.links.assign(cells, 0);
  work.match.assign(static_cast<std::size_t>(maxQueryPoints), 0);
  const bool coarse = library.coarse.usable;
  sizeBoundScratch(work.bounds, maxQueryPoints, maxPoints, coarse);
  sizeCoarseQuery(work.query, library.coarse, maxQueryPoints);
  if (coarse) {
    work.candidateBound.assign(static_cast<std::size_t>(shapes.shapes) * shapes.candidates, 0.0);
  }
  work.firstBound.assign(static_cast<std::size_t>(shapes.shapes), 0.0);
  work.order.assign(static_cast<std::size_t>(shapes.shapes), 0);
}

bool matchPair(RowWorkspace& work, const LibraryIndex& library, const MatchSettings& settings,
               const double* query, std::int32_t M, const CoarseQuery& coarse, std::int32_t j,
               double bound, const double* candidateBounds, AlignEvents* events,
               MatchStatistics& statistics, PairResult* result, Isa isa) {
  const DescriptorSet& shapes = library.shapes;
  const PairShape shape = pairShape(settings, shapes.counts[j]);
  const std::int32_t N = shape.N;
  const ColumnMatrix queryMatrix{query, shapes.rows, M};
  const AlignWorkspace workspace{work.acc.data(), work.links.data()};
  double* cost = work.cost.data();
  std::int32_t* match = work.match.data();
  bool found = false;
  double best = 0.0;
  for (std::int32_t c = 0; c < shapes.candidates; ++c) {
    // A later candidate wins only with a total below the best so far.
    double limit = bound;
    if (found) {
      if (std::isnan(best)) break;
      limit = std::min(best, bound);
    }
    // The cheap bounds first: the coarse cost matrix's least entries (for
    // the k nearest, computed for the order already); for the k nearest,
    // whose pairs lie mostly far above the limit, also the quantized matrix
    // of single rows and its alignment. A row of the table skips those two: its
    // later candidates lie near the first, where they would not pay.
    if (coarse.usable && limit < kInfinity && !std::isnan(limit)) {
      const bool nearest = candidateBounds != nullptr;
      const std::size_t column = candidateColumn(library.layout, shapes, j, c);
      const double magnitude =
          library.coarse.libraryMagnitude[static_cast<std::size_t>(j) * shapes.candidates + c];
      const double first =
          nearest ? candidateBounds[c]
                  : coarseCostBound(library.coarse.first, coarse.firstBlocks, coarse.magnitude, M,
                                    shapes.rows, column, magnitude, shape, work.bounds, false, isa)
                        .bound;
      if (first > limit) {
        ++statistics.coarseBound;
        continue;
      }
      if (nearest) {
        const CoarseBound single =
            coarseCostBound(library.coarse.second, coarse.secondBlocks, coarse.magnitude, M,
                            shapes.rows, column, magnitude, shape, work.bounds, true, isa);
        if (single.bound > limit) {
          ++statistics.coarseBound;
          continue;
        }
        if (coarseAlignmentExceeds(library.coarse.second, single, M, shape, settings.penalty, limit,
                                   workspace, match, work.bounds, isa)) {
          ++statistics.coarseAlignment;
          continue;
        }
      }
    }
    const ColumnMatrix candidate{candidateColumns(library.layout, shapes, j, c), shapes.rows, N};
    if (settings.cost == PairCost::kTentDiff) {
      tentDiffMatrix(queryMatrix, candidate, cost, isa);
    } else {
      absDiffMatrix(queryMatrix, candidate, cost, isa);
    }
    if (coarse.usable && limit < kInfinity &&
        costMatrixBound(cost, M, shape, work.bounds) > limit) {
      ++statistics.costBound;
      continue;
    }
    double total = 0.0;
    if (shape.direct) {
      warpAlign(workspace, match, &total, cost, settings.penalty, M, N, events, isa);
    } else {
      SearchRequest request;
      // A NaN bound rules nothing out.
      request.outsideBound = std::isnan(limit) ? kInfinity : limit;
      ++statistics.searches;
      if (!searchShifts(workspace, match, &total, costColumns(cost, M, N), settings.penalty,
                        shape.seedCount, shape.searchSpan, request, events, isa)) {
        ++statistics.searchesStopped;
        continue;
      }
    }
    if (found && !(total < best)) continue;
    found = true;
    best = total;
    const bool reversed = candidateReversed(settings, c);
    result->total = total;
    result->reversed = reversed;
    result->mirrored = candidateMirrored(settings, c);
    result->start =
        match[0] < N ? static_cast<double>(shapePoint(match[0], N, reversed)) : std::nan("");
  }
  return found;
}

void matchRow(RowWorkspace& work, const LibraryIndex& library, const MatchSettings& settings,
              const double* query, std::int32_t M, AlignEvents* events, PairResult* results,
              Isa isa) {
  const CoarseQuery coarse =
      describeQuery(library.coarse, query, M, library.shapes.rows, work.query);
  MatchStatistics statistics;
  for (std::int32_t j = 0; j < library.shapes.shapes; ++j) {
    matchPair(work, library, settings, query, M, coarse, j, kInfinity, nullptr, events, statistics,
              &results[j], isa);
  }
}

}  // namespace ringmatch
