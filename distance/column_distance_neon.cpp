// Advanced SIMD (AArch64) paths of absDiffMatrix and tentDiffMatrix.
//
// As on AVX2, each element of D is one sum over k = 0 .. d-1, left to right,
// in one accumulator; the lanes run across pairs of columns. A register block
// holds 4 columns of A (two vectors of 2 lanes) against up to 8 columns of B
// (two accumulators each, 16 of the 32 vector registers). The rows A(k, i..i+3)
// and A(k+1, i..i+3) come from one 2-element load per column and two zips per
// vector; B(k, j) is loaded into both lanes at once (ld1r).
//
// Element step, equal to the plain one for every result that is not NaN:
// - absdiff adds |A(k, i) - B(k, j)|, one FABD (the difference rounded, then
//   its sign cleared) and one addition; the plain loop adds -diff or diff,
//   the same for every diff but NaN (a -0 diff adds -0 there and +0 here,
//   the same to a sum that starts at +0);
// - tentdiff adds |diff| / w = |diff / w|, the division of the plain loop.
// A sum is NaN exactly when some diff was; the plain loop keeps that NaN's
// sign and payload, FABD does not, so every NaN element is computed again by
// the plain loop for that pair.

#include <arm_neon.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "distance/column_distance_paths.h"

namespace {

constexpr int kColumnsA = 4;     // columns of A per block: two vectors
constexpr int kMaxColumnsB = 8;  // columns of B per register block
// Columns of A are swept in chunks of about this size, which stay in the L2
// cache while every block of B passes them.
constexpr std::int64_t kChunkBytes = 256 * 1024;

// Element step k: A(k, i..i+1) in low and A(k, i+2..i+3) in high against
// kColumnsB columns of B.
template <bool kTent, int kColumnsB>
inline __attribute__((always_inline)) void elementStep(float64x2_t low, float64x2_t high,
                                                       const double* const b[], std::int32_t k,
                                                       float64x2_t weight, float64x2_t sums[][2]) {
#pragma GCC unroll 8
  for (int q = 0; q < kColumnsB; ++q) {
    const float64x2_t y = vld1q_dup_f64(b[q] + k);
    float64x2_t termLow = vabdq_f64(low, y);
    float64x2_t termHigh = vabdq_f64(high, y);
    if (kTent) {
      termLow = vdivq_f64(termLow, weight);
      termHigh = vdivq_f64(termHigh, weight);
    }
    sums[q][0] = vaddq_f64(sums[q][0], termLow);
    sums[q][1] = vaddq_f64(sums[q][1], termHigh);
  }
}

// The tent weight of the next k, min(k + 1, d - k), from a counter up from 1
// and one down from d.
inline __attribute__((always_inline)) float64x2_t nextWeight(float64x2_t& up, float64x2_t& down) {
  const float64x2_t one = vdupq_n_f64(1.0);
  const float64x2_t weight = vminq_f64(up, down);
  up = vaddq_f64(up, one);
  down = vsubq_f64(down, one);
  return weight;
}

// The sums of 4 columns of A (a[0..3]) against kColumnsB columns of B, stored
// into D (nA rows) at rows i0 .. i0 + lanes - 1 of columns j0 .. j0 + kColumnsB - 1.
template <bool kTent, int kColumnsB>
void sumBlock(const double* const a[kColumnsA], const double* const b[], std::int32_t d, int lanes,
              double* D, std::ptrdiff_t nA, std::int32_t i0, std::int32_t j0) {
  float64x2_t sums[kColumnsB][2];
#pragma GCC unroll 8
  for (int q = 0; q < kColumnsB; ++q) sums[q][0] = sums[q][1] = vdupq_n_f64(0.0);

  const float64x2_t one = vdupq_n_f64(1.0);
  float64x2_t up = one;
  float64x2_t down = vdupq_n_f64(static_cast<double>(d));
  auto weight = [&]() { return kTent ? nextWeight(up, down) : one; };
  std::int32_t k = 0;
  for (; k + 1 < d; k += 2) {
    // Elements k and k + 1 of each column, zipped into the rows of k and k + 1.
    const float64x2_t c0 = vld1q_f64(a[0] + k);
    const float64x2_t c1 = vld1q_f64(a[1] + k);
    const float64x2_t c2 = vld1q_f64(a[2] + k);
    const float64x2_t c3 = vld1q_f64(a[3] + k);
    elementStep<kTent, kColumnsB>(vzip1q_f64(c0, c1), vzip1q_f64(c2, c3), b, k, weight(), sums);
    elementStep<kTent, kColumnsB>(vzip2q_f64(c0, c1), vzip2q_f64(c2, c3), b, k + 1, weight(), sums);
  }
  if (k < d) {
    const float64x2_t low = vcombine_f64(vld1_f64(a[0] + k), vld1_f64(a[1] + k));
    const float64x2_t high = vcombine_f64(vld1_f64(a[2] + k), vld1_f64(a[3] + k));
    elementStep<kTent, kColumnsB>(low, high, b, k, weight(), sums);
  }

  // All ones in a lane that is not NaN.
  uint64x2_t notNaN =
      vandq_u64(vceqq_f64(sums[0][0], sums[0][0]), vceqq_f64(sums[0][1], sums[0][1]));
#pragma GCC unroll 8
  for (int q = 1; q < kColumnsB; ++q) {
    notNaN = vandq_u64(
        notNaN, vandq_u64(vceqq_f64(sums[q][0], sums[q][0]), vceqq_f64(sums[q][1], sums[q][1])));
  }

#pragma GCC unroll 8
  for (int q = 0; q < kColumnsB; ++q) {
    double* out = D + (j0 + q) * nA + i0;
    if (lanes == kColumnsA) {
      vst1q_f64(out, sums[q][0]);
      vst1q_f64(out + 2, sums[q][1]);
    } else {
      double lane[kColumnsA];
      vst1q_f64(lane, sums[q][0]);
      vst1q_f64(lane + 2, sums[q][1]);
      for (int t = 0; t < lanes; ++t) out[t] = lane[t];
    }
  }
  if (vminvq_u32(vreinterpretq_u32_u64(notNaN)) == 0) {
    for (int q = 0; q < kColumnsB; ++q) {
      double* out = D + (j0 + q) * nA + i0;
      for (int t = 0; t < lanes; ++t) {
        if (out[t] != out[t])
          out[t] = kTent ? tentDiffPair(a[t], b[q], d) : absDiffPair(a[t], b[q], d);
      }
    }
  }
}

// Every group of 4 columns of A in [iBegin, iEnd) against one block of B.
template <bool kTent, int kColumnsB>
void sweepGroups(const ColumnMatrix& A, const double* const b[], std::int32_t iBegin,
                 std::int32_t iEnd, std::int32_t j0, double* D) {
  const std::int32_t d = A.rows;
  for (std::int32_t i0 = iBegin; i0 < iEnd; i0 += kColumnsA) {
    const int lanes = static_cast<int>(std::min<std::int32_t>(kColumnsA, iEnd - i0));
    // A short last group repeats its last column in the spare lanes, which are not stored.
    const double* a[kColumnsA];
    for (int t = 0; t < kColumnsA; ++t)
      a[t] = A.data + static_cast<std::ptrdiff_t>(i0 + std::min(t, lanes - 1)) * d;
    sumBlock<kTent, kColumnsB>(a, b, d, lanes, D, A.cols, i0, j0);
  }
}

using SweepFunction = void (*)(const ColumnMatrix&, const double* const*, std::int32_t,
                               std::int32_t, std::int32_t, double*);

// sweepGroups for a block of 1 to 8 columns of B, by the number of columns: the
// last block of B is narrower when nB is not a multiple of 8.
template <bool kTent>
constexpr SweepFunction kSweepByColumns[kMaxColumnsB + 1] = {nullptr,
                                                             sweepGroups<kTent, 1>,
                                                             sweepGroups<kTent, 2>,
                                                             sweepGroups<kTent, 3>,
                                                             sweepGroups<kTent, 4>,
                                                             sweepGroups<kTent, 5>,
                                                             sweepGroups<kTent, 6>,
                                                             sweepGroups<kTent, 7>,
                                                             sweepGroups<kTent, 8>};

template <bool kTent>
void distanceMatrixNeon(const ColumnMatrix& A, const ColumnMatrix& B, double* D) {
  const std::int32_t d = A.rows;
  if (A.cols <= 0 || B.cols <= 0) return;
  const std::int64_t columnBytes = static_cast<std::int64_t>(std::max<std::int32_t>(d, 1)) * 8;
  const std::int32_t chunkColumns = static_cast<std::int32_t>(
      std::max<std::int64_t>(1, kChunkBytes / columnBytes / kColumnsA) * kColumnsA);
  for (std::int32_t iBegin = 0; iBegin < A.cols; iBegin += chunkColumns) {
    const std::int32_t iEnd = A.cols - iBegin > chunkColumns ? iBegin + chunkColumns : A.cols;
    for (std::int32_t j0 = 0; j0 < B.cols; j0 += kMaxColumnsB) {
      const int columns = static_cast<int>(std::min<std::int32_t>(kMaxColumnsB, B.cols - j0));
      const double* b[kMaxColumnsB];
      for (int q = 0; q < columns; ++q)
        b[q] = B.data + static_cast<std::ptrdiff_t>(j0 + q) * B.rows;
      kSweepByColumns<kTent>[columns](A, b, iBegin, iEnd, j0, D);
    }
  }
}

}  // namespace

void absDiffMatrixNeon(const ColumnMatrix& A, const ColumnMatrix& B, double* D) {
  distanceMatrixNeon<false>(A, B, D);
}

void tentDiffMatrixNeon(const ColumnMatrix& A, const ColumnMatrix& B, double* D) {
  distanceMatrixNeon<true>(A, B, D);
}
