/*
 * Bounds from below the total that aligning a query with a library candidate can report. Both
 * matrix bounds add up the least cost of each row and of each column, keep the larger sum and cap
 * it at what a search can report. The coarse bound works on quantized block sums and leaves its
 * lowered row minima, and on request the matrix, in the shared scratch. The coarse alignment reads
 * them from there, so it must run before another bound call reuses that scratch.
 */
#include "library/pair_bounds.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "align/cyclic_align.h"
#include "align/doubled_rows.h"
#include "align/path_sum.h"
#include "align/warp_align.h"
#include "library/quantized_cost.h"

namespace ringmatch {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// What ringmatch's search of a pair reports at most: kBoundPerColumn * N
// when no shift is accepted. The direct alignment has no such cap.
double reportedCap(const PairShape& shape) {
  // The product is formed in 64 bits, so a large N cannot overflow a 32-bit integer.
  return shape.direct ? kInfinity
                      : static_cast<double>(static_cast<std::int64_t>(kBoundPerColumn) * shape.N);
}

// The least cost of each row and of each column of the M x N matrix cost.
void leastOfRowsAndColumns(const double* cost, std::int32_t M, std::int32_t N, double* rowLeast,
                           double* columnLeast) {
  // One pass in storage order serves both results: the column's minimum is finished after its
  // inner loop, the rows' minima only after the last column. A NaN cost fails the comparison in
  // std::min and leaves the minimum as it was.
  std::fill(rowLeast, rowLeast + M, kInfinity);
  for (std::int32_t j = 0; j < N; ++j) {
    const double* column = cost + static_cast<std::ptrdiff_t>(j) * M;
    double least = kInfinity;
    for (std::int32_t i = 0; i < M; ++i) {
      least = std::min(least, column[i]);
      rowLeast[i] = std::min(rowLeast[i], column[i]);
    }
    columnLeast[j] = least;
  }
}

}  // namespace

// The plain left-to-right sum is shrunk by a factor taken from M and N, not from count, so the row
// sum and the column sum of one matrix get the same allowance for rounding.
double pathSumBound(const double* lowest, std::int32_t count, std::int32_t M, std::int32_t N) {
  double sum = 0.0;
  for (std::int32_t i = 0; i < count; ++i) sum = sum + lowest[i];
  return shrunkPathSum(sum, pathShrink(M, N));
}

void sizeBoundScratch(BoundScratch& scratch, std::int32_t maxQueryPoints, std::int32_t maxPoints,
                      bool coarse) {
  const std::size_t cells =
      static_cast<std::size_t>(maxQueryPoints) * static_cast<std::size_t>(maxPoints);
  // Holds M row terms followed directly by N column terms; twice the larger maximum is enough for
  // any M + N.
  scratch.lowest.assign(2 * static_cast<std::size_t>(std::max(maxQueryPoints, maxPoints)), 0.0);
  if (!coarse) return;
  const std::size_t stride = static_cast<std::size_t>(quantizedStride(maxQueryPoints));
  // Room for the coarse matrix as the search's doubled rows.
  scratch.loweredCost.assign(2 * cells + kDoubledRowsPadding, 0.0);
  // Rows are rounded up to whole blocks because the kernels write every lane: 20 query points take
  // 32 entries per column.
  scratch.quantizedCost.assign(stride * static_cast<std::size_t>(maxPoints), 0);
  scratch.quantizedRowLeast.assign(stride, 0);
  scratch.quantizedColumnLeast.assign(static_cast<std::size_t>(maxPoints), 0);
}

CoarseBound coarseCostBound(const CoarseLevel& level, const std::int16_t* queryBlocks,
                            double queryMagnitude, std::int32_t M, std::int32_t rows,
                            std::size_t column, double libraryMagnitude, const PairShape& shape,
                            BoundScratch& scratch, bool keepMatrix, Isa isa) {
  const std::int32_t N = shape.N;
  const std::int32_t groups = level.groups;
  std::uint16_t* rowEntries = scratch.quantizedRowLeast.data();
  std::uint16_t* columnEntries = scratch.quantizedColumnLeast.data();
  // Without keepMatrix only the minima are computed, and the null entries rule out a later
  // coarseAlignmentExceeds.
  std::uint16_t* entries = keepMatrix ? scratch.quantizedCost.data() : nullptr;
  quantizedL1(QuantizedMatrix{queryBlocks, M, groups, level.library.data() + column * groups, N},
              rowEntries, columnEntries, entries, isa);
  CoarseBound coarse;
  // f = 1 - 8 (groups + rows) 2^-53, exact; the slack covers the coarse
  // sums' roundings: 2 (groupRows + 4) 2^-53 times the columns' largest
  // sums of |values|, plus 2^-1000 for anything in the subnormal range.
  coarse.factor = pathShrink(groups, rows);
  coarse.slack =
      2.0 * (level.groupRows + 4) * 0x1p-53 * (queryMagnitude + libraryMagnitude) + 0x1p-1000;
  double* rowLeast = scratch.lowest.data();
  double* columnLeast = rowLeast + M;
  quantizedLowered(rowEntries, M, groups, level.inverse, coarse.factor, coarse.slack, rowLeast);
  quantizedLowered(columnEntries, N, groups, level.inverse, coarse.factor, coarse.slack,
                   columnLeast);
  // Either sum is a valid bound by itself, so the larger may be used. For rows (1, 9) and (2, 8)
  // the row minima give 3 and the column minima 1 + 8 = 9, before shrinking.
  const double byRows = pathSumBound(rowLeast, M, M, N);
  const double byColumns = pathSumBound(columnLeast, N, M, N);
  coarse.bound = std::min(std::max(byRows, byColumns), reportedCap(shape));
  coarse.rowLeast = rowLeast;
  coarse.entries = entries;
  return coarse;
}

bool coarseAlignmentExceeds(const CoarseLevel& level, const CoarseBound& coarse, std::int32_t M,
                            const PairShape& shape, double penalty, double limit,
                            const AlignWorkspace& workspace, std::int32_t* match,
                            BoundScratch& scratch, Isa isa) {
  const std::int32_t N = shape.N;
  const std::int32_t groups = level.groups;
  const std::int32_t stride = quantizedStride(M);
  double* cost = scratch.loweredCost.data();
  if (!shape.direct) {
    quantizedLoweredRows(coarse.entries, stride, M, N, groups, level.inverse, coarse.factor,
                         coarse.slack, cost, isa);
    // The search only has to decide whether a total within limit exists; its false result is
    // returned as "exceeds", and the total it writes is not used.
    SearchRequest request;
    request.outsideBound = limit;
    request.decideOnly = true;
    request.rowLeast = coarse.rowLeast;
    double total = 0.0;
    return !searchShifts(workspace, nullptr, &total, costRows(DoubledRows{cost, M, N}), penalty,
                         shape.seedCount, shape.searchSpan, request, nullptr, isa);
  }
  // The direct alignment takes columns packed M apart, so the padding lanes are dropped: with M =
  // 20, column k is read at 32k and written at 20k.
  for (std::int32_t k = 0; k < N; ++k) {
    quantizedLowered(coarse.entries + static_cast<std::ptrdiff_t>(k) * stride, M, groups,
                     level.inverse, coarse.factor, coarse.slack,
                     cost + static_cast<std::ptrdiff_t>(k) * M);
  }
  double total = 0.0;
  warpAlign(workspace, match, &total, cost, penalty, M, N, nullptr, isa);
  // A total equal to limit does not exceed it, so such a pair is not ruled out.
  return total > limit;
}

double costMatrixBound(const double* cost, std::int32_t M, const PairShape& shape,
                       BoundScratch& scratch) {
  const std::int32_t N = shape.N;
  double* rowLeast = scratch.lowest.data();
  double* columnLeast = rowLeast + M;
  // Overwrites the row minima that an earlier coarse bound on this scratch points to.
  leastOfRowsAndColumns(cost, M, N, rowLeast, columnLeast);
  const double byRows = pathSumBound(rowLeast, M, M, N);
  const double byColumns = pathSumBound(columnLeast, N, M, N);
  return std::min(std::max(byRows, byColumns), reportedCap(shape));
}

}  // namespace ringmatch
