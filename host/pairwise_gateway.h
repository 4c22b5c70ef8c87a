#pragma once

// The gateway of the two column-distance modules: D = name(A, B).

#include "host/mex_boundary.h"

namespace ringmatch {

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
  mxArray* D = nullptr;
  try {
    D = createOutputMatrix(static_cast<std::size_t>(A.cols), static_cast<std::size_t>(B.cols));
  } catch (const std::bad_alloc&) {
    const double megabytes =
        static_cast<double>(A.cols) * static_cast<double>(B.cols) * 8.0 / 1048576.0;
    throw CallError("outOfMemory", "out of memory: D is %dx%d, about %.0f MB.", A.cols, B.cols,
                    megabytes);
  }
  // An empty D needs no kernel call, whose loop would still run over the
  // columns of the other input (up to 2^31 - 1 of them).
  if (A.cols > 0 && B.cols > 0) kernel(A, B, mxGetPr(D));
  plhs[kOutD] = D;
}

}  // namespace ringmatch
