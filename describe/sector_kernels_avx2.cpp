// The certified sectors four pairs a vector: each lane the plain loop's
// operations on its pair in the same order (separate multiplies and adds,
// never fused), so that every sector comes out as the plain loop gives it.

#include <immintrin.h>

#include "describe/sector_kernels.h"

namespace ringmatch {

namespace {

// A comparison's lanes as 1.0 or +0.0, the plain loop's bool as a double.
static inline __m256d asOneOrZero(__m256d mask) { return _mm256_and_pd(mask, _mm256_set1_pd(1.0)); }

// The rough angle of (x, y) in [0, 2*pi], as roughAngle: ax, ay are |x|, |y|
// and big their larger.
static inline __m256d roughAngles(__m256d x, __m256d y, __m256d ax, __m256d ay, __m256d big) {
  const __m256d zero = _mm256_setzero_pd();
  // std::min(ax, ay): ay where ay < ax, else ax.
  const __m256d small = _mm256_min_pd(ay, ax);
  const __m256d t =
      _mm256_div_pd(small, _mm256_add_pd(big, asOneOrZero(_mm256_cmp_pd(big, zero, _CMP_EQ_OQ))));
  const __m256d t2 = _mm256_mul_pd(t, t);
  __m256d a =
      _mm256_sub_pd(_mm256_mul_pd(_mm256_set1_pd(0.0208351), t2), _mm256_set1_pd(0.0851330));
  a = _mm256_add_pd(_mm256_mul_pd(a, t2), _mm256_set1_pd(0.1801410));
  a = _mm256_sub_pd(_mm256_mul_pd(a, t2), _mm256_set1_pd(0.3302995));
  a = _mm256_add_pd(_mm256_mul_pd(a, t2), _mm256_set1_pd(0.9998660));
  a = _mm256_mul_pd(a, t);
  const __m256d two = _mm256_set1_pd(2.0);
  const __m256d steep = asOneOrZero(_mm256_cmp_pd(ay, ax, _CMP_GT_OQ));
  const __m256d left = asOneOrZero(_mm256_cmp_pd(x, zero, _CMP_LT_OQ));
  const __m256d below = asOneOrZero(_mm256_cmp_pd(y, zero, _CMP_LT_OQ));
  a = _mm256_add_pd(a, _mm256_mul_pd(steep, _mm256_sub_pd(_mm256_set1_pd(1.57079632679489662),
                                                          _mm256_mul_pd(two, a))));
  a = _mm256_add_pd(a, _mm256_mul_pd(left, _mm256_sub_pd(_mm256_set1_pd(3.14159265358979324),
                                                         _mm256_mul_pd(two, a))));
  a = _mm256_add_pd(a,
                    _mm256_mul_pd(below, _mm256_sub_pd(_mm256_set1_pd(2.0 * 3.14159265358979323846),
                                                       _mm256_mul_pd(two, a))));
  return a;
}

// The four 64-bit lanes' masks as four 32-bit ones.
static inline __m128i narrowMask(__m256d mask) {
  const __m256i halves = _mm256_permutevar8x32_epi32(_mm256_castpd_si256(mask),
                                                     _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
  return _mm256_castsi256_si128(halves);
}

// The certified sectors of four pairs seen from headings headingTurn, as
// certainSector: big > 0 is the plain loop's max(|dx|, |dy|) > 0.
static inline __m128i certainSectors(__m256d angle, __m256d headingTurn, __m256d notEmpty,
                                     const SectorPass& pass) {
  const std::int32_t A = pass.angleBins;
  const __m256d turn = _mm256_add_pd(
      _mm256_sub_pd(_mm256_mul_pd(angle, _mm256_set1_pd(pass.sectorsPerRadian)), headingTurn),
      _mm256_set1_pd(static_cast<double>(A)));
  const __m128i whole = _mm256_cvttpd_epi32(turn);
  const __m256d fraction = _mm256_sub_pd(turn, _mm256_cvtepi32_pd(whole));
  const __m128i bins = _mm_set1_epi32(A), lastBin = _mm_set1_epi32(A - 1);
  __m128i k = _mm_sub_epi32(whole, _mm_and_si128(bins, _mm_cmpgt_epi32(whole, lastBin)));
  k = _mm_sub_epi32(k, _mm_and_si128(bins, _mm_cmpgt_epi32(k, lastBin)));
  const __m256d slack = _mm256_set1_pd(pass.sectorSlack);
  const __m256d clearOfEdges =
      _mm256_and_pd(_mm256_cmp_pd(fraction, slack, _CMP_GT_OQ),
                    _mm256_cmp_pd(fraction, _mm256_set1_pd(1 - pass.sectorSlack), _CMP_LT_OQ));
  const __m128i clear =
      _mm_and_si128(narrowMask(_mm256_and_pd(clearOfEdges, notEmpty)), _mm_cmplt_epi32(k, bins));
  return _mm_and_si128(clear, _mm_add_epi32(k, _mm_set1_epi32(1)));
}

}  // namespace

void certainPairSectorsAvx2(const SectorPass& pass, std::int32_t i, std::int32_t first,
                            std::int32_t last, std::int32_t* fromI, std::int32_t* fromJ) {
  const double* P = pass.points;
  const __m256d xi = _mm256_set1_pd(P[2 * i]), yi = _mm256_set1_pd(P[2 * i + 1]);
  const __m256d turnI = _mm256_set1_pd(pass.headingTurns[i]);
  // Point i seen from j lies half a turn round, A/2 sectors.
  const __m256d halfTurn = _mm256_set1_pd(pass.angleBins / 2.0);
  const __m256d signBit = _mm256_set1_pd(-0.0), zero = _mm256_setzero_pd();
  std::int32_t j = first;
  for (; j + 4 <= last; j += 4) {
    // Points j .. j + 3, x and y in lanes of the points' order.
    const __m256d a = _mm256_loadu_pd(P + 2 * j), b = _mm256_loadu_pd(P + 2 * j + 4);
    const __m256d xs = _mm256_permute4x64_pd(_mm256_unpacklo_pd(a, b), _MM_SHUFFLE(3, 1, 2, 0));
    const __m256d ys = _mm256_permute4x64_pd(_mm256_unpackhi_pd(a, b), _MM_SHUFFLE(3, 1, 2, 0));
    const __m256d dx = _mm256_sub_pd(xs, xi), dy = _mm256_sub_pd(ys, yi);
    const __m256d ax = _mm256_andnot_pd(signBit, dx), ay = _mm256_andnot_pd(signBit, dy);
    // std::max(ax, ay): ay where ay > ax, else ax.
    const __m256d big = _mm256_max_pd(ay, ax);
    const __m256d notEmpty = _mm256_cmp_pd(big, zero, _CMP_GT_OQ);
    const __m256d angle = roughAngles(dx, dy, ax, ay, big);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(fromI + j),
                     certainSectors(angle, turnI, notEmpty, pass));
    const __m256d turnJ = _mm256_add_pd(_mm256_loadu_pd(pass.headingTurns + j), halfTurn);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(fromJ + j),
                     certainSectors(angle, turnJ, notEmpty, pass));
  }
  certainPairSectorsLoop(pass, i, j, last, fromI, fromJ);
}

}  // namespace ringmatch
