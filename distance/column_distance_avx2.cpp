// AVX2 + FMA paths of absDiffMatrix and tentDiffMatrix.
//
// Each element of D is still one sum over k = 0 .. d-1, left to right, in one
// accumulator: the vector lanes run across pairs of columns, never within a
// sum. A register block holds 4 columns of A (one per lane) against up to 8
// columns of B (one accumulator each). Per k the 4 elements A(k, i..i+3) come
// from an in-register transpose of the 4 columns, and B(k, j) is broadcast.
//
// Element step, equal to the plain one for every result that is not NaN:
// - diff = A(k, i) - B(k, j);
// - the plain loop adds -diff when diff < 0 and diff otherwise, that is |diff|
//   for every diff but NaN (a -0 diff adds -0 there and +0 here, the same to a
//   sum that starts at +0 and never becomes -0); |diff| is one AND-NOT of the
//   sign bit. The sum is taken as the FMA |diff| * 1 + sum: the product is
//   exact, so it is the addition's own rounding, and it runs on the multiply
//   pipes, leaving the add pipes to the subtraction. tentdiff divides first, a
//   true division, and takes |q|.
// A sum of such terms is NaN exactly when some diff was NaN. The plain loop
// keeps that NaN's sign and payload, the AND-NOT does not, so every NaN
// element is computed again by the plain loop for that pair.

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "distance/column_distance_paths.h"

namespace {

constexpr int kLanes = 4;          // columns of A per vector
constexpr int kBlockColumnsB = 8;  // columns of B per register block
// Columns of A are swept in chunks of about this size, which stay in the L2
// cache while every block of B passes them.
constexpr std::int64_t kChunkBytes = 256 * 1024;

// Element step k of the 4 columns of A in aRow against kColumnsB columns of B.
template <bool kTent, int kColumnsB>
inline __attribute__((always_inline)) void elementStep(__m256d aRow, const double* const b[],
                                                       std::int32_t k, __m256d& up, __m256d& down,
                                                       __m256d sums[]) {
  const __m256d signBit = _mm256_set1_pd(-0.0);
  const __m256d one = _mm256_set1_pd(1.0);
  __m256d weight = one;
  if (kTent) {
    weight = _mm256_min_pd(up, down);
    up = _mm256_add_pd(up, one);
    down = _mm256_sub_pd(down, one);
  }
#pragma GCC unroll 8
  for (int q = 0; q < kColumnsB; ++q) {
    const __m256d diff = _mm256_sub_pd(aRow, _mm256_broadcast_sd(b[q] + k));
    if (kTent) {
      const __m256d term = _mm256_andnot_pd(signBit, _mm256_div_pd(diff, weight));
      sums[q] = _mm256_add_pd(sums[q], term);
    } else {
      // sum + |diff| as |diff| * 1 + sum: the same rounding, on a multiply pipe.
      sums[q] = _mm256_fmadd_pd(_mm256_andnot_pd(signBit, diff), one, sums[q]);
    }
  }
}

// Elements k and k + 1 of the 4 columns of A: t0 = A(k, i), A(k+1, i),
// A(k, i+2), A(k+1, i+2) and t1 the same for i+1 and i+3, so that the unpacks
// of t0 and t1 give the rows A(k, i..i+3) and A(k+1, i..i+3).
inline __attribute__((always_inline)) void loadRowPair(const double* const a[kLanes],
                                                       std::int32_t k, __m256d& t0, __m256d& t1) {
  t0 = _mm256_blend_pd(_mm256_broadcast_pd(reinterpret_cast<const __m128d*>(a[0] + k)),
                       _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(a[2] + k)), 0xC);
  t1 = _mm256_blend_pd(_mm256_broadcast_pd(reinterpret_cast<const __m128d*>(a[1] + k)),
                       _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(a[3] + k)), 0xC);
}

// The sums of 4 columns of A (a[0..3]) against kColumnsB columns of B, stored
// into D (nA rows) at rows i0 .. i0 + lanes - 1 of columns j0 .. j0 + kColumnsB - 1.
template <bool kTent, int kColumnsB>
void sumBlock(const double* const a[kLanes], const double* const b[kColumnsB], std::int32_t d,
              int lanes, double* D, std::ptrdiff_t nA, std::int32_t i0, std::int32_t j0) {
  const __m256d one = _mm256_set1_pd(1.0);
  __m256d sums[kColumnsB];
#pragma GCC unroll 8
  for (int q = 0; q < kColumnsB; ++q) sums[q] = _mm256_setzero_pd();
  // The tent weight min(k + 1, d - k) from a counter up from 1 and one down from d.
  __m256d up = one;
  __m256d down = _mm256_set1_pd(static_cast<double>(d));

  // The rows for k and k + 1 are loaded a pair of k ahead of their element
  // steps, so that the loads and blends are done by the time the steps need
  // them; loaded just before, they held the loop back by about an eighth.
  std::int32_t k = 0;
  if (d >= 2) {
    __m256d t0, t1;
    loadRowPair(a, 0, t0, t1);
    for (; k + 3 < d; k += 2) {
      const __m256d rowK = _mm256_unpacklo_pd(t0, t1);
      const __m256d rowNext = _mm256_unpackhi_pd(t0, t1);
      loadRowPair(a, k + 2, t0, t1);
      elementStep<kTent, kColumnsB>(rowK, b, k, up, down, sums);
      elementStep<kTent, kColumnsB>(rowNext, b, k + 1, up, down, sums);
    }
    elementStep<kTent, kColumnsB>(_mm256_unpacklo_pd(t0, t1), b, k, up, down, sums);
    elementStep<kTent, kColumnsB>(_mm256_unpackhi_pd(t0, t1), b, k + 1, up, down, sums);
    k += 2;
  }
  if (k < d) {
    elementStep<kTent, kColumnsB>(_mm256_setr_pd(a[0][k], a[1][k], a[2][k], a[3][k]), b, k, up,
                                  down, sums);
  }

  __m256d nan = _mm256_cmp_pd(sums[0], sums[0], _CMP_UNORD_Q);
#pragma GCC unroll 8
  for (int q = 1; q < kColumnsB; ++q)
    nan = _mm256_or_pd(nan, _mm256_cmp_pd(sums[q], sums[q], _CMP_UNORD_Q));

#pragma GCC unroll 8
  for (int q = 0; q < kColumnsB; ++q) {
    double* out = D + (j0 + q) * nA + i0;
    if (lanes == kLanes) {
      _mm256_storeu_pd(out, sums[q]);
    } else {
      alignas(32) double lane[kLanes];
      _mm256_store_pd(lane, sums[q]);
      for (int t = 0; t < lanes; ++t) out[t] = lane[t];
    }
  }
  if (_mm256_movemask_pd(nan) != 0) {
    for (int q = 0; q < kColumnsB; ++q) {
      double* out = D + (j0 + q) * nA + i0;
      for (int t = 0; t < lanes; ++t) {
        if (std::isnan(out[t]))
          out[t] = kTent ? tentDiffPair(a[t], b[q], d) : absDiffPair(a[t], b[q], d);
      }
    }
  }
}

// Every group of 4 columns of A in [iBegin, iEnd) against one block of B.
template <bool kTent, int kColumnsB>
void sweepGroups(const ColumnMatrix& A, const double* const b[kColumnsB], std::int32_t iBegin,
                 std::int32_t iEnd, std::int32_t j0, double* D) {
  const std::int32_t d = A.rows;
  for (std::int32_t i0 = iBegin; i0 < iEnd; i0 += kLanes) {
    const int lanes = static_cast<int>(std::min<std::int32_t>(kLanes, iEnd - i0));
    // A short last group repeats its last column in the spare lanes, which are not stored.
    const double* a[kLanes];
    for (int t = 0; t < kLanes; ++t)
      a[t] = A.data + static_cast<std::ptrdiff_t>(i0 + std::min(t, lanes - 1)) * d;
    sumBlock<kTent, kColumnsB>(a, b, d, lanes, D, A.cols, i0, j0);
  }
}

using SweepFunction = void (*)(const ColumnMatrix&, const double* const*, std::int32_t,
                               std::int32_t, std::int32_t, double*);

// sweepGroups for a block of 1 to 8 columns of B, by the number of columns: the
// last block of B is narrower when nB is not a multiple of 8.
template <bool kTent>
constexpr SweepFunction kSweepByColumns[kBlockColumnsB + 1] = {nullptr,
                                                               sweepGroups<kTent, 1>,
                                                               sweepGroups<kTent, 2>,
                                                               sweepGroups<kTent, 3>,
                                                               sweepGroups<kTent, 4>,
                                                               sweepGroups<kTent, 5>,
                                                               sweepGroups<kTent, 6>,
                                                               sweepGroups<kTent, 7>,
                                                               sweepGroups<kTent, 8>};

template <bool kTent>
void distanceMatrixAvx2(const ColumnMatrix& A, const ColumnMatrix& B, double* D) {
  const std::int32_t d = A.rows;
  if (A.cols <= 0 || B.cols <= 0) return;
  const std::int64_t columnBytes = static_cast<std::int64_t>(std::max<std::int32_t>(d, 1)) * 8;
  const std::int32_t chunkColumns = static_cast<std::int32_t>(
      std::max<std::int64_t>(1, kChunkBytes / columnBytes / kLanes) * kLanes);
  for (std::int32_t iBegin = 0; iBegin < A.cols; iBegin += chunkColumns) {
    const std::int32_t iEnd = A.cols - iBegin > chunkColumns ? iBegin + chunkColumns : A.cols;
    for (std::int32_t j0 = 0; j0 < B.cols; j0 += kBlockColumnsB) {
      const int columns = static_cast<int>(std::min<std::int32_t>(kBlockColumnsB, B.cols - j0));
      const double* b[kBlockColumnsB];
      for (int q = 0; q < columns; ++q)
        b[q] = B.data + static_cast<std::ptrdiff_t>(j0 + q) * B.rows;
      kSweepByColumns<kTent>[columns](A, b, iBegin, iEnd, j0, D);
    }
  }
}

}  // namespace

void absDiffMatrixAvx2(const ColumnMatrix& A, const ColumnMatrix& B, double* D) {
  distanceMatrixAvx2<false>(A, B, D);
}

void tentDiffMatrixAvx2(const ColumnMatrix& A, const ColumnMatrix& B, double* D) {
  distanceMatrixAvx2<true>(A, B, D);
}
