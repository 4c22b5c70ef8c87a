#include "distance/column_distance.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "dispatch/inlining.h"
#include "dispatch/isa.h"
#include "distance/column_distance_kernels.h"

namespace ringmatch {

namespace {

// The first NaN term of a pair, for a sum that came out NaN. The terms are >= 0
// or +Inf but for a NaN diff, so a sum is NaN exactly when a diff is; and which
// of two NaNs an add returns is not fixed (C++ and IEEE 754 leave it open;
// Clang swaps the operands of the loop's add from one unrolled step to the
// next), so a NaN sum is defined to be its first NaN term, sign and payload as
// the subtraction gives them.
template <bool kTent>
double firstNaNTerm(const double* a, const double* b, std::int32_t d) {
  for (std::int32_t k = 0; k < d; ++k) {
    const double diff = a[k] - b[k];
    if (std::isnan(diff)) return kTent ? diff / static_cast<double>(std::min(k + 1, d - k)) : diff;
  }
  return std::nan("");  // not reached: the sum was NaN
}

}  // namespace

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
  return std::isnan(sum) ? firstNaNTerm<false>(a, b, d) : sum;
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
  return std::isnan(sum) ? firstNaNTerm<true>(a, b, d) : sum;
}

namespace {

// The baseline kernel runs the sums of 4 columns of A against 2 columns of B
// together: eight independent chains over k, one per pair, each added left to
// right as in the plain loop. They are written as scalars, so that a compiler
// packs them into the vectors of the baseline instruction set (SSE2 on
// x86-64, Advanced SIMD on AArch64) across pairs, which never reorders a sum.
//
// The term of element k is |diff| for absdiff and |diff| / w for tentdiff:
// the plain loop's -diff or diff (-q or q) for every diff but NaN, taken
// without a branch on the sign (a mispredicted branch per element cost the
// plain loop a factor of seven on random data). A -0 diff adds +0 here and -0
// there, the same to a sum that starts at +0. A sum is NaN exactly when a diff
// was; then the plain loop computes that pair again, for the NaN's own bits.
//
// Whether the sums get packed is the compiler's choice, and small changes
// around the loop can undo it (a fast path for full blocks in the store code
// below once halved absdiff's speed under GCC 12 -O3): after a change, see
// that the loops still hold packed arithmetic (ADDPD, FADD v.2d) and time
// them beside the plain loops (docs/performance.md).
constexpr int kBlockColumnsA = 4;
constexpr int kBlockColumnsB = 2;
// Columns of A are swept in chunks of about this size, which stay in the L2
// cache while every block of B passes them.
constexpr std::int64_t kChunkBytes = 256 * 1024;

// The sums of a block: s<t><q> is column a[t] against column b[q].
struct BlockSums {
  double s00 = 0.0, s10 = 0.0, s20 = 0.0, s30 = 0.0;
  double s01 = 0.0, s11 = 0.0, s21 = 0.0, s31 = 0.0;
};

template <bool kTent>
RINGMATCH_ALWAYS_INLINE double elementTerm(double a, double b, double weight) {
  const double magnitude = std::fabs(a - b);
  return kTent ? magnitude / weight : magnitude;
}

// Element step k of the block.
template <bool kTent>
RINGMATCH_ALWAYS_INLINE void blockStep(BlockSums& s, const double* const a[kBlockColumnsA],
                                       const double* const b[kBlockColumnsB], std::int32_t k,
                                       std::int32_t d) {
  const double weight = kTent ? static_cast<double>(std::min(k + 1, d - k)) : 1.0;
  const double x0 = a[0][k], x1 = a[1][k], x2 = a[2][k], x3 = a[3][k];
  const double y0 = b[0][k], y1 = b[1][k];
  s.s00 += elementTerm<kTent>(x0, y0, weight);
  s.s10 += elementTerm<kTent>(x1, y0, weight);
  s.s20 += elementTerm<kTent>(x2, y0, weight);
  s.s30 += elementTerm<kTent>(x3, y0, weight);
  s.s01 += elementTerm<kTent>(x0, y1, weight);
  s.s11 += elementTerm<kTent>(x1, y1, weight);
  s.s21 += elementTerm<kTent>(x2, y1, weight);
  s.s31 += elementTerm<kTent>(x3, y1, weight);
}

// sums[q * 4 + t] = the sum of column a[t] against column b[q].
template <bool kTent>
void sumBlock(const double* const a[kBlockColumnsA], const double* const b[kBlockColumnsB],
              std::int32_t d, double sums[kBlockColumnsA * kBlockColumnsB]) {
  BlockSums s;
  std::int32_t k = 0;
  // absdiff takes two k per turn, which GCC at -O2 turns into loads of two k
  // of a column at once (a sixth faster there); tentdiff, bound by the
  // divider, ran a fifth slower so.
  if (!kTent) {
    for (; k + 1 < d; k += 2) {
      blockStep<kTent>(s, a, b, k, d);
      blockStep<kTent>(s, a, b, k + 1, d);
    }
  }
  for (; k < d; ++k) blockStep<kTent>(s, a, b, k, d);
  sums[0] = s.s00;
  sums[1] = s.s10;
  sums[2] = s.s20;
  sums[3] = s.s30;
  sums[4] = s.s01;
  sums[5] = s.s11;
  sums[6] = s.s21;
  sums[7] = s.s31;
}

template <bool kTent>
void distanceMatrixLoops(const ColumnMatrix& A, const ColumnMatrix& B, double* D) {
  const std::int32_t d = A.rows;
  const std::int32_t nA = A.cols;
  if (nA <= 0 || B.cols <= 0) return;
  const std::int64_t columnBytes = static_cast<std::int64_t>(std::max<std::int32_t>(d, 1)) * 8;
  const std::int32_t chunkColumns = static_cast<std::int32_t>(
      std::max<std::int64_t>(1, kChunkBytes / columnBytes / kBlockColumnsA) * kBlockColumnsA);
  for (std::int32_t iBegin = 0; iBegin < nA; iBegin += chunkColumns) {
    const std::int32_t iEnd = nA - iBegin > chunkColumns ? iBegin + chunkColumns : nA;
    for (std::int32_t j0 = 0; j0 < B.cols; j0 += kBlockColumnsB) {
      const int columns = static_cast<int>(std::min<std::int32_t>(kBlockColumnsB, B.cols - j0));
      // A short block or group repeats its last column; those sums are not stored.
      const double* b[kBlockColumnsB];
      for (int q = 0; q < kBlockColumnsB; ++q)
        b[q] = B.data + static_cast<std::ptrdiff_t>(j0 + std::min(q, columns - 1)) * B.rows;
      for (std::int32_t i0 = iBegin; i0 < iEnd; i0 += kBlockColumnsA) {
        const int lanes = static_cast<int>(std::min<std::int32_t>(kBlockColumnsA, iEnd - i0));
        const double* a[kBlockColumnsA];
        for (int t = 0; t < kBlockColumnsA; ++t)
          a[t] = A.data + static_cast<std::ptrdiff_t>(i0 + std::min(t, lanes - 1)) * d;
        double sums[kBlockColumnsA * kBlockColumnsB];
        sumBlock<kTent>(a, b, d, sums);
        for (int q = 0; q < columns; ++q) {
          double* out = D + static_cast<std::ptrdiff_t>(j0 + q) * nA + i0;
          for (int t = 0; t < lanes; ++t) {
            const double sum = sums[q * kBlockColumnsA + t];
            out[t] = sum == sum ? sum
                     : kTent    ? tentDiffPair(a[t], b[q], d)
                                : absDiffPair(a[t], b[q], d);
          }
        }
      }
    }
  }
}

}  // namespace

void absDiffMatrixLoops(const ColumnMatrix& A, const ColumnMatrix& B, double* D) {
  distanceMatrixLoops<false>(A, B, D);
}

void tentDiffMatrixLoops(const ColumnMatrix& A, const ColumnMatrix& B, double* D) {
  distanceMatrixLoops<true>(A, B, D);
}

namespace {

constexpr DistanceKernels kBaselineKernels{absDiffMatrixLoops, tentDiffMatrixLoops};
#if defined(RINGMATCH_HAVE_AVX2)
constexpr DistanceKernels kAvx2Kernels{absDiffMatrixAvx2, tentDiffMatrixAvx2};
#endif
#if defined(RINGMATCH_HAVE_NEON)
constexpr DistanceKernels kNeonKernels{absDiffMatrixNeon, tentDiffMatrixNeon};
#endif

}  // namespace

const DistanceKernels& distanceKernels(Isa isa) {
  switch (isa) {
#if defined(RINGMATCH_HAVE_AVX2)
    case Isa::kAvx2:
      return kAvx2Kernels;
#endif
#if defined(RINGMATCH_HAVE_NEON)
    case Isa::kNeon:
      return kNeonKernels;
#endif
    default:
      return kBaselineKernels;
  }
}

void absDiffMatrix(const ColumnMatrix& A, const ColumnMatrix& B, double* D, Isa isa) {
  distanceKernels(isa).absDiff(A, B, D);
}

void tentDiffMatrix(const ColumnMatrix& A, const ColumnMatrix& B, double* D, Isa isa) {
  distanceKernels(isa).tentDiff(A, B, D);
}

}  // namespace ringmatch
