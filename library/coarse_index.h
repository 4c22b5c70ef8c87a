#pragma once

// The coarse descriptors that the library's first bounds compare
// (docs/design/nearest_bounds.md): descriptor rows merged (summed) in groups,
// quantized to 16 bits at a scale common to the library and the queries.
// The library's index is built once per call and only read afterwards; each
// query's coarse descriptors are made once per query, on scratch that the
// caller sizes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "library/library_types.h"
#include "library/pair_rules.h"
#include "library/quantized_cost.h"

namespace ringmatch {

// One level: groups of groupRows rows (the last may be shorter), and the
// library's quantized values, groups per library column.
struct CoarseLevel {
  std::int32_t groupRows = 1;
  std::int32_t groups = 0;
  std::vector<double> groupWeights;  // tentdiff: each group's largest tent weight
  QuantizedRange range{0.0, 0};
  double inverse = 0.0;  // 1 / range.scale
  std::vector<std::int16_t> library;
};

// Two levels: groups of 5 rows, for the first bound of every candidate;
// single rows, merged with nothing, for the bound and the alignment of those
// that pass it. usable: the bounds hold (every descriptor finite, the
// penalty >= 0, 1 to 2^20 rows, the library's sums of |values| finite and
// not too large); the levels' values and the magnitudes are there only then.
struct CoarseIndex {
  bool usable = false;
  CoarseLevel first, second;
  // Each library candidate's largest sum of |values| of a column.
  std::vector<double> libraryMagnitude;
};

// Throws std::bad_alloc.
CoarseIndex buildCoarseIndex(const DescriptorSet& library, const LibraryColumns& layout,
                             const MatchSettings& settings, bool allQueriesFinite);

// The room for one query's coarse descriptors, sized by sizeCoarseQuery for
// queries of up to maxQueryPoints points.
struct CoarseQueryScratch {
  std::vector<double> firstValues, secondValues;
  std::vector<std::int16_t> firstBlocks, secondBlocks;
};
void sizeCoarseQuery(CoarseQueryScratch& scratch, const CoarseIndex& index,
                     std::int32_t maxQueryPoints);

// A query's coarse descriptors, quantized into blocks at each level
// (library/quantized_cost.h), and the largest sum of |values| of its
// columns. usable: the index's bounds hold for this query as well.
struct CoarseQuery {
  bool usable = false;
  double magnitude = 0.0;
  const std::int16_t* firstBlocks = nullptr;
  const std::int16_t* secondBlocks = nullptr;
};
CoarseQuery describeQuery(const CoarseIndex& index, const double* query, std::int32_t M,
                          std::int32_t rows, CoarseQueryScratch& scratch);

}  // namespace ringmatch
