#include "distance/column_distance.h"

#include <cstddef>
#include <cstdint>

#include "dispatch/kernel_path.h"
#include "distance/column_distance_paths.h"

double absDiffPair(const double* a, const double* b, std::int32_t d) {
  double sum = 0.0;
  for (std::int32_t k = 0; k < d; ++k) {
    const double diff = a[k] - b[k];
    if (diff < 0.0) {
      sum = sum - diff;
    } else {
      sum = sum + diff;
    }
  }
  return sum;
}

double tentDiffPair(const double* a, const double* b, std::int32_t d) {
  double sum = 0.0;
  std::int32_t up = 1;
  std::int32_t down = d;
  for (std::int32_t k = 0; k < d; ++k, ++up, --down) {
    const double weight = static_cast<double>(up < down ? up : down);
    const double diff = a[k] - b[k];
    const double q = diff / weight;
    if (diff < 0.0) {
      sum = sum - q;
    } else {
      sum = sum + q;
    }
  }
  return sum;
}

void absDiffMatrixScalar(const ColumnMatrix& A, const ColumnMatrix& B, double* D) {
  const std::int32_t d = A.rows;
  for (std::int32_t j = 0; j < B.cols; ++j) {
    const double* b = B.data + static_cast<std::ptrdiff_t>(j) * B.rows;
    for (std::int32_t i = 0; i < A.cols; ++i) {
      *D++ = absDiffPair(A.data + static_cast<std::ptrdiff_t>(i) * d, b, d);
    }
  }
}

void tentDiffMatrixScalar(const ColumnMatrix& A, const ColumnMatrix& B, double* D) {
  const std::int32_t d = A.rows;
  for (std::int32_t j = 0; j < B.cols; ++j) {
    const double* b = B.data + static_cast<std::ptrdiff_t>(j) * B.rows;
    for (std::int32_t i = 0; i < A.cols; ++i) {
      *D++ = tentDiffPair(A.data + static_cast<std::ptrdiff_t>(i) * d, b, d);
    }
  }
}

void absDiffMatrix(const ColumnMatrix& A, const ColumnMatrix& B, double* D) {
  switch (selectKernelPath()) {
#if defined(RINGMATCH_HAVE_AVX2)
    case KernelPath::kAvx2:
      absDiffMatrixAvx2(A, B, D);
      return;
#endif
    default:
      absDiffMatrixScalar(A, B, D);
      return;
  }
}

void tentDiffMatrix(const ColumnMatrix& A, const ColumnMatrix& B, double* D) {
  switch (selectKernelPath()) {
#if defined(RINGMATCH_HAVE_AVX2)
    case KernelPath::kAvx2:
      tentDiffMatrixAvx2(A, B, D);
      return;
#endif
    default:
      tentDiffMatrixScalar(A, B, D);
      return;
  }
}
