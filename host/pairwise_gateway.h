#pragma once

// The gateway of the two column-distance modules: D = name(A, B).

#include "mex_boundary.h"

using PairwiseKernel = void (*)(const ColumnMatrix& A, const ColumnMatrix& B, double* D);

inline void pairwiseDistanceCall(PairwiseKernel kernel, const char* usage, int nlhs,
                                 mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  enum { kInA, kInB };
  enum { kOutD };
  requireArgumentCounts(nlhs, 1, nrhs, 2, usage);
  const ColumnMatrix A = readDoubleMatrix(prhs[kInA], "A", "invalidInput");
  const ColumnMatrix B = readDoubleMatrix(prhs[kInB], "B", "invalidInput");
  if (B.rows < A.rows) {
    throw CallError("rowMismatch",
                    "B must have at least as many rows as A (A has %d rows, B has %d).", A.rows,
                    B.rows);
  }
  mxArray* D =
      mxCreateDoubleMatrix(static_cast<mwSize>(A.cols), static_cast<mwSize>(B.cols), mxREAL);
  kernel(A, B, mxGetPr(D));
  plhs[kOutD] = D;
}
