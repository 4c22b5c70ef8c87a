#pragma once

// Lower bounds of the total that a pair's search (or direct alignment)
// reports, each returning what it found (docs/design/nearest_bounds.md): the
// rounded sum of a path's least costs, the bound of a quantized coarse
// matrix (with the lowering of its entries and its rows' lowered least
// entries, which the coarse alignment takes next), the coarse alignment, and
// the bound of the full cost matrix. Valid for costs >= 0 and a penalty >= 0.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "align/align_types.h"
#include "dispatch/isa.h"
#include "library/coarse_index.h"
#include "library/pair_rules.h"

namespace ringmatch {

// A lower bound of the total that a search (or the direct alignment) of the
// M x N matrix reports, from values lowest[i] each at most the least cost of
// row i (or column i); count of them (docs/design/nearest_bounds.md,
// Lemma 2). 0 when the sum is not finite or tiny.
double pathSumBound(const double* lowest, std::int32_t count, std::int32_t M, std::int32_t N);

// Room for the bounds of pairs of up to maxQueryPoints x maxPoints points.
struct BoundScratch {
  // A quantized coarse matrix (stride quantizedStride(M)) and its rows' and
  // columns' least entries.
  std::vector<std::uint16_t> quantizedCost, quantizedRowLeast, quantizedColumnLeast;
  // The rows' then the columns' bound terms.
  std::vector<double> lowest;
  // A lowered coarse matrix, as the search's doubled rows or M x N.
  std::vector<double> loweredCost;
};
void sizeBoundScratch(BoundScratch& scratch, std::int32_t maxQueryPoints, std::int32_t maxPoints,
                      bool coarse);

// The bound of a quantized coarse matrix, and what the coarse alignment
// needs of it: the factor and slack that lowered its entries, the lowered
// least entries of its M rows (then of its N columns), and the matrix itself
// (null unless kept). The pointers are into the scratch it was given.
struct CoarseBound {
  double bound;
  double factor, slack;
  const double* rowLeast;
  const std::uint16_t* entries;
};

// The bound of the query against the candidate whose first column is column
// (of the library's columns), with the library candidate's largest sum of
// |values| libraryMagnitude: the larger of the coarse matrix's rows' and
// columns' bounds, capped as reported. With keepMatrix the quantized matrix
// is kept for coarseAlignmentExceeds.
CoarseBound coarseCostBound(const CoarseLevel& level, const std::int16_t* queryBlocks,
                            double queryMagnitude, std::int32_t M, std::int32_t rows,
                            std::size_t column, double libraryMagnitude, const PairShape& shape,
                            BoundScratch& scratch, bool keepMatrix, Isa isa);

// Whether the alignment of coarse's kept quantized matrix, each entry
// lowered as the bound lowers the least ones (so that it is at most the
// full matrix's entry), reports a total above limit: then so does the full
// matrix's, the alignment being monotonic in every cost. A search takes the
// lowered entries straight into its doubled rows, and the rows' lowered
// least entries with them. Records no event; match is scratch of M entries.
bool coarseAlignmentExceeds(const CoarseLevel& level, const CoarseBound& coarse, std::int32_t M,
                            const PairShape& shape, double penalty, double limit,
                            const AlignWorkspace& workspace, std::int32_t* match,
                            BoundScratch& scratch, Isa isa);

// The bound of the M x N cost matrix: the larger of the sums of its rows'
// and its columns' least costs, capped as reported.
double costMatrixBound(const double* cost, std::int32_t M, const PairShape& shape,
                       BoundScratch& scratch);

}  // namespace ringmatch
