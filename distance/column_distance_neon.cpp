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
// - tentdiff adds |diff| / w = |diff / w|, |q| of the plain loop. Where every
//   element of a chunk of A and of a block of B is 0 or of a magnitude in
//   [kTentReciprocalLow, kTentReciprocalHigh], the quotient comes from the
//   weight's reciprocal r = RN(1 / w) and two fused multiply-adds (q0 =
//   RN(|diff| * r), e = |diff| - q0 * w exactly, q = RN(e * r + q0)), which
//   give the division's result bit for bit in that range, as on AVX2
//   (tent_quotient.h); other blocks divide.
// A sum is NaN exactly when some diff was; the plain loop keeps that NaN's
// sign and payload, FABD does not, so every NaN element is computed again by
// the plain loop for that pair.

#include <arm_neon.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "distance/column_blocks.h"
#include "distance/column_distance_kernels.h"

namespace ringmatch {

namespace {

constexpr int kColumnsA = kBlockColumnsA;  // two vectors of 2 lanes

// True when every one of the n values at x is 0 or of a magnitude in
// [kTentReciprocalLow, kTentReciprocalHigh] (so not NaN).
bool tameValues(const double* x, std::ptrdiff_t n) {
  bool tame = true;
  for (std::ptrdiff_t k = 0; k < n; ++k) {
    const double magnitude = x[k] < 0.0 ? -x[k] : x[k];
    tame &= x[k] == 0.0 || (magnitude >= kTentReciprocalLow && magnitude <= kTentReciprocalHigh);
  }
  return tame;
}

// RN(x / w) for x = 0 or x in the range that tame elements give their nonzero
// differences (column_distance_kernels.h), with reciprocal = RN(1 / w).
inline __attribute__((always_inline)) float64x2_t tentQuotient(float64x2_t x, float64x2_t weight,
                                                               float64x2_t reciprocal) {
  const float64x2_t q0 = vmulq_f64(x, reciprocal);
  const float64x2_t remainder = vfmsq_f64(x, q0, weight);  // x - q0 * w, exact
  return vfmaq_f64(q0, remainder, reciprocal);
}

// Element step k: A(k, i..i+1) in low and A(k, i+2..i+3) in high against
// kColumnsB columns of B, with the tent weight of k and its reciprocal where
// the step takes them.
template <Step kStep, int kColumnsB>
inline __attribute__((always_inline)) void elementStep(float64x2_t low, float64x2_t high,
                                                       const double* const b[], std::int32_t k,
                                                       float64x2_t weight, float64x2_t reciprocal,
                                                       float64x2_t sums[][2]) {
#pragma GCC unroll 8
  for (int q = 0; q < kColumnsB; ++q) {
    const float64x2_t y = vld1q_dup_f64(b[q] + k);
    float64x2_t termLow = vabdq_f64(low, y);
    float64x2_t termHigh = vabdq_f64(high, y);
    if (kStep == Step::kTentDivide) {
      termLow = vdivq_f64(termLow, weight);
      termHigh = vdivq_f64(termHigh, weight);
    } else if (kStep == Step::kTentReciprocal) {
      termLow = tentQuotient(termLow, weight, reciprocal);
      termHigh = tentQuotient(termHigh, weight, reciprocal);
    }
    sums[q][0] = vaddq_f64(sums[q][0], termLow);
    sums[q][1] = vaddq_f64(sums[q][1], termHigh);
  }
}

// The sums of 4 columns of A (a[0..3]) against kColumnsB columns of B, stored
// into D (nA rows) at rows i0 .. i0 + lanes - 1 of columns j0 .. j0 + kColumnsB - 1.
template <Step kStep, int kColumnsB>
void sumBlock(const double* const a[kColumnsA], const double* const b[], std::int32_t d, int lanes,
              double* D, std::ptrdiff_t nA, std::int32_t i0, std::int32_t j0) {
  float64x2_t sums[kColumnsB][2];
#pragma GCC unroll 8
  for (int q = 0; q < kColumnsB; ++q) sums[q][0] = sums[q][1] = vdupq_n_f64(0.0);

  // The tent weight min(k + 1, d - k) from a counter up from 1 and one down
  // from d, and its reciprocal (absdiff takes neither); the reciprocal's
  // division waits on no sum, so it runs beside the steps.
  constexpr bool kTent = kStep != Step::kAbs;
  const float64x2_t one = vdupq_n_f64(1.0);
  float64x2_t up = one;
  float64x2_t down = vdupq_n_f64(static_cast<double>(d));
  float64x2_t weight = one;
  float64x2_t reciprocal = one;
  const auto nextK = [&]() {
    if (kTent) {
      weight = vminq_f64(up, down);
      up = vaddq_f64(up, one);
      down = vsubq_f64(down, one);
    }
    if (kStep == Step::kTentReciprocal) reciprocal = vdivq_f64(one, weight);
  };
  std::int32_t k = 0;
  for (; k + 1 < d; k += 2) {
    // Elements k and k + 1 of each column, zipped into the rows of k and k + 1.
    const float64x2_t c0 = vld1q_f64(a[0] + k);
    const float64x2_t c1 = vld1q_f64(a[1] + k);
    const float64x2_t c2 = vld1q_f64(a[2] + k);
    const float64x2_t c3 = vld1q_f64(a[3] + k);
    nextK();
    elementStep<kStep, kColumnsB>(vzip1q_f64(c0, c1), vzip1q_f64(c2, c3), b, k, weight, reciprocal,
                                  sums);
    nextK();
    elementStep<kStep, kColumnsB>(vzip2q_f64(c0, c1), vzip2q_f64(c2, c3), b, k + 1, weight,
                                  reciprocal, sums);
  }
  if (k < d) {
    const float64x2_t low = vcombine_f64(vld1_f64(a[0] + k), vld1_f64(a[1] + k));
    const float64x2_t high = vcombine_f64(vld1_f64(a[2] + k), vld1_f64(a[3] + k));
    nextK();
    elementStep<kStep, kColumnsB>(low, high, b, k, weight, reciprocal, sums);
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

// The kernels that distanceMatrixBlocks (distance/column_blocks.h) runs.
struct NeonBlocks {
  static constexpr int kTentColumnsB = kBlockColumnsB;
  template <Step kStep, int kColumnsB>
  static void sumBlock(const double* const a[kColumnsA], const double* const b[], std::int32_t d,
                       int lanes, double* D, std::ptrdiff_t nA, std::int32_t i0, std::int32_t j0,
                       const TentTable*) {
    ringmatch::sumBlock<kStep, kColumnsB>(a, b, d, lanes, D, nA, i0, j0);
  }
  static bool tameValues(const double* x, std::ptrdiff_t n) { return ringmatch::tameValues(x, n); }
};

}  // namespace

void absDiffMatrixNeon(const ColumnMatrix& A, const ColumnMatrix& B, double* D) {
  distanceMatrixBlocks<NeonBlocks, false>(A, B, D);
}

void tentDiffMatrixNeon(const ColumnMatrix& A, const ColumnMatrix& B, double* D) {
  distanceMatrixBlocks<NeonBlocks, true>(A, B, D);
}

void tentQuotientsNeon(const double* x, const double* w, double* q, std::ptrdiff_t n) {
  std::ptrdiff_t k = 0;
  for (; k + 2 <= n; k += 2) {
    const float64x2_t weight = vld1q_f64(w + k);
    vst1q_f64(q + k, tentQuotient(vld1q_f64(x + k), weight, vdivq_f64(vdupq_n_f64(1.0), weight)));
  }
  if (k < n) {
    const float64x2_t weight = vdupq_n_f64(w[k]);
    q[k] = vgetq_lane_f64(
        tentQuotient(vdupq_n_f64(x[k]), weight, vdivq_f64(vdupq_n_f64(1.0), weight)), 0);
  }
}

}  // namespace ringmatch
