#pragma once

#include "core/column_matrix.h"
#include "dispatch/isa.h"

namespace ringmatch {

// D(i, j) = sum over k = 0 .. d-1, left to right, of |A(k, i) - B(k, j)|, with
// d = A.rows. D is nA x nB, column-major, written once per element in storage
// order. B must have at least d rows; rows of B beyond d are not read. Runs
// on the kernels of isa; every set gives the same bits.
void absDiffMatrix(const ColumnMatrix& A, const ColumnMatrix& B, double* D, Isa isa);

// As absDiffMatrix, each difference divided by its tent weight
// w(k) = min(k + 1, d - k) before it enters the sum.
void tentDiffMatrix(const ColumnMatrix& A, const ColumnMatrix& B, double* D, Isa isa);

// The column distances' kernels of one instruction set.
using DistanceKernel = void (*)(const ColumnMatrix& A, const ColumnMatrix& B, double* D);
struct DistanceKernels {
  DistanceKernel absDiff;
  DistanceKernel tentDiff;
};

// The table of isa (the baseline's where this build has none of its own).
const DistanceKernels& distanceKernels(Isa isa);

}  // namespace ringmatch
