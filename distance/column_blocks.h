#pragma once

// The block driver of the vector paths of absDiffMatrix and tentDiffMatrix
// (column_distance_avx2.cpp, column_distance_neon.cpp): chunks of columns of A
// that stay in the L2 cache, blocks of up to 8 columns of B, the check that
// lets tentdiff take the quotient from the weight's reciprocal, and the choice
// of the block kernel by the block's width.
//
// Everything here has internal linkage (an anonymous namespace): each
// instruction-set file compiles its own copy with its own flags, so the linker
// can never hand a copy compiled with -mavx2 -mfma to code without AVX2.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/column_matrix.h"

namespace {

// The element step: absdiff's, tentdiff's with the divider, or tentdiff's
// through the reciprocal of the weight.
enum class Step { kAbs, kTentDivide, kTentReciprocal };

constexpr int kBlockColumnsA = 4;  // columns of A per register block
constexpr int kBlockColumnsB = 8;  // columns of B per register block
// Columns of A are swept in chunks of about this size, which stay in the L2
// cache while every block of B passes them.
constexpr std::int64_t kChunkBytes = 256 * 1024;
// Shorter columns divide: for them the checks and the set-up of the weights
// cost more than the divisions (AVX2: d = 3, 2 x 3 took 65 ns instead of 40;
// not measured on AArch64).
constexpr std::int32_t kReciprocalRows = 8;

// Every group of 4 columns of A in [iBegin, iEnd) against one block of B,
// through Kernel::sumBlock.
template <class Kernel, Step kStep, int kColumnsB>
void sweepGroups(const ColumnMatrix& A, const double* const b[], std::int32_t iBegin,
                 std::int32_t iEnd, std::int32_t j0, double* D) {
  const std::int32_t d = A.rows;
  for (std::int32_t i0 = iBegin; i0 < iEnd; i0 += kBlockColumnsA) {
    const int lanes = static_cast<int>(std::min<std::int32_t>(kBlockColumnsA, iEnd - i0));
    // A short last group repeats its last column in the spare lanes, which are not stored.
    const double* a[kBlockColumnsA];
    for (int t = 0; t < kBlockColumnsA; ++t)
      a[t] = A.data + static_cast<std::ptrdiff_t>(i0 + std::min(t, lanes - 1)) * d;
    Kernel::template sumBlock<kStep, kColumnsB>(a, b, d, lanes, D, A.cols, i0, j0);
  }
}

using SweepFunction = void (*)(const ColumnMatrix&, const double* const*, std::int32_t,
                               std::int32_t, std::int32_t, double*);

// sweepGroups for a block of 1 to 8 columns of B, by the number of columns: the
// last block of B is narrower when nB is not a multiple of 8.
template <class Kernel, Step kStep>
constexpr SweepFunction kSweepByColumns[kBlockColumnsB + 1] = {nullptr,
                                                               sweepGroups<Kernel, kStep, 1>,
                                                               sweepGroups<Kernel, kStep, 2>,
                                                               sweepGroups<Kernel, kStep, 3>,
                                                               sweepGroups<Kernel, kStep, 4>,
                                                               sweepGroups<Kernel, kStep, 5>,
                                                               sweepGroups<Kernel, kStep, 6>,
                                                               sweepGroups<Kernel, kStep, 7>,
                                                               sweepGroups<Kernel, kStep, 8>};

// D = absdiff (kTent false) or tentdiff of A and B through Kernel, which gives
//   template <Step, int kColumnsB> static void sumBlock(a, b, d, lanes, D, nA, i0, j0):
//     the sums of 4 columns of A (a[0..3]) against kColumnsB columns of B,
//     stored into D (nA rows) at rows i0 .. i0 + lanes - 1 of columns
//     j0 .. j0 + kColumnsB - 1;
//   static bool tameValues(x, n): every one of the n values at x is 0 or of a
//     magnitude in [kTentReciprocalLow, kTentReciprocalHigh] (so not NaN).
template <class Kernel, bool kTent>
void distanceMatrixBlocks(const ColumnMatrix& A, const ColumnMatrix& B, double* D) {
  const std::int32_t d = A.rows;
  if (A.cols <= 0 || B.cols <= 0) return;
  const std::int64_t columnBytes = static_cast<std::int64_t>(std::max<std::int32_t>(d, 1)) * 8;
  const std::int32_t chunkColumns = static_cast<std::int32_t>(
      std::max<std::int64_t>(1, kChunkBytes / columnBytes / kBlockColumnsA) * kBlockColumnsA);
  for (std::int32_t iBegin = 0; iBegin < A.cols; iBegin += chunkColumns) {
    const std::int32_t iEnd = A.cols - iBegin > chunkColumns ? iBegin + chunkColumns : A.cols;
    // The chunk of A is checked once, each block of B once per chunk: a few
    // elements per thousand element steps.
    const bool chunkTame = kTent && d >= kReciprocalRows &&
                           Kernel::tameValues(A.data + static_cast<std::ptrdiff_t>(iBegin) * d,
                                              static_cast<std::ptrdiff_t>(iEnd - iBegin) * d);
    for (std::int32_t j0 = 0; j0 < B.cols; j0 += kBlockColumnsB) {
      const int columns = static_cast<int>(std::min<std::int32_t>(kBlockColumnsB, B.cols - j0));
      const double* b[kBlockColumnsB];
      bool tame = chunkTame;
      for (int q = 0; q < columns; ++q) {
        b[q] = B.data + static_cast<std::ptrdiff_t>(j0 + q) * B.rows;
        tame = tame && Kernel::tameValues(b[q], d);
      }
      const SweepFunction sweep = !kTent ? kSweepByColumns<Kernel, Step::kAbs>[columns]
                                  : tame ? kSweepByColumns<Kernel, Step::kTentReciprocal>[columns]
                                         : kSweepByColumns<Kernel, Step::kTentDivide>[columns];
      sweep(A, b, iBegin, iEnd, j0, D);
    }
  }
}

}  // namespace
