#pragma once

// The kernels behind absDiffMatrix and tentDiffMatrix, one per instruction
// set, the entries of distanceKernels' tables. Every one gives the plain
// loop's result bit for bit.

#include <cstddef>
#include <cstdint>

#include "core/column_matrix.h"

namespace ringmatch {

// The plain element sums of one pair of columns a and b of length d; a NaN sum
// is the pair's first NaN term (which of two NaNs an add returns is not
// fixed). The vector paths call these for the few elements whose result is
// NaN, so that a NaN comes out with the very bits that the plain loop gives it.
double absDiffPair(const double* a, const double* b, std::int32_t d);
double tentDiffPair(const double* a, const double* b, std::int32_t d);

// The baseline kernels, plain loops: blocks of pairs whose sums the compiler
// packs into the baseline vectors (SSE2, Advanced SIMD); any CPU runs them.
void absDiffMatrixLoops(const ColumnMatrix& A, const ColumnMatrix& B, double* D);
void tentDiffMatrixLoops(const ColumnMatrix& A, const ColumnMatrix& B, double* D);

// AVX2 + FMA, in column_distance_avx2.cpp.
void absDiffMatrixAvx2(const ColumnMatrix& A, const ColumnMatrix& B, double* D);
void tentDiffMatrixAvx2(const ColumnMatrix& A, const ColumnMatrix& B, double* D);

// Advanced SIMD (AArch64), in column_distance_neon.cpp.
void absDiffMatrixNeon(const ColumnMatrix& A, const ColumnMatrix& B, double* D);
void tentDiffMatrixNeon(const ColumnMatrix& A, const ColumnMatrix& B, double* D);

// tentdiff's AVX2 kernel divides through the weight's reciprocal for a chunk of
// columns of A against a block of up to 8 columns of B when every element of
// both is 0 or of a magnitude in [kTentReciprocalLow, kTentReciprocalHigh];
// then every nonzero |diff| lies in [2^-852, 2^1023]. Others take the division.
constexpr double kTentReciprocalLow = 0x1p-800;
constexpr double kTentReciprocalHigh = 0x1p1022;

// The least nonzero x for which the quotient without the divider is proven
// (docs/design/tent_quotient.md).
constexpr double kTentQuotientLowest = 0x1p-991;

// q[t] = x[t] / w[t] as the AVX2 tentdiff kernel computes it without the divider
// (for x[t] = 0 or kTentQuotientLowest <= x[t] <= DBL_MAX and integer
// 1 <= w[t] <= 2^30), for the tests that hold it against the division. Needs
// AVX2 and FMA.
void tentQuotientsAvx2(const double* x, const double* w, double* q, std::ptrdiff_t n);
// The same through the Advanced SIMD kernel's quotient. AArch64 only.
void tentQuotientsNeon(const double* x, const double* w, double* q, std::ptrdiff_t n);

}  // namespace ringmatch
