// AVX2 form of quantizedL1: sixteen query columns per vector of 16-bit lanes,
// each library value broadcast once per library column. The same integer
// operations as the portable loop (difference, absolute value, saturating
// sum), so the same integers.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "library/quantized_cost.h"

namespace ringmatch {

namespace {

std::uint16_t leastLane(__m256i v) {
  const __m128i half = _mm_min_epu16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  return static_cast<std::uint16_t>(_mm_cvtsi128_si32(_mm_minpos_epu16(half)));
}

}  // namespace

void quantizedL1Avx2(const QuantizedMatrix& matrix, std::uint16_t* rowLeast,
                     std::uint16_t* columnLeast, std::uint16_t* cost) {
  constexpr std::int32_t L = kQuantizedLanes;
  const std::int32_t M = matrix.M;
  const std::int32_t rows = matrix.rows;
  const std::int32_t stride = quantizedStride(M);
  const std::int32_t blocks = stride / L;
  const __m256i saturated = _mm256_set1_epi16(static_cast<short>(kQuantizedSaturated));
  alignas(32) std::uint16_t lastStart[L];
  quantizedLastBlockStart(M, lastStart);
  const __m256i lastInit = _mm256_load_si256(reinterpret_cast<const __m256i*>(lastStart));
  for (std::int32_t b = 0; b < blocks; ++b)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(rowLeast + b * L), saturated);
  // The library column's values, broadcast once per column (for up to
  // kCached rows; further rows are broadcast where they are used).
  constexpr std::int32_t kCached = 32;
  __m256i broadcast[kCached];
  const std::int32_t cached = rows < kCached ? rows : kCached;
  for (std::int32_t j = 0; j < matrix.N; ++j) {
    const std::int16_t* column = matrix.library + static_cast<std::ptrdiff_t>(j) * rows;
    for (std::int32_t r = 0; r < cached; ++r) broadcast[r] = _mm256_set1_epi16(column[r]);
    __m256i columnMin = saturated;
    for (std::int32_t b = 0; b < blocks; ++b) {
      const std::int16_t* block = matrix.queryBlocks + static_cast<std::ptrdiff_t>(b) * rows * L;
      __m256i acc = b + 1 < blocks ? _mm256_setzero_si256() : lastInit;
      for (std::int32_t r = 0; r < cached; ++r) {
        const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + r * L));
        acc = _mm256_adds_epu16(acc, _mm256_abs_epi16(_mm256_sub_epi16(q, broadcast[r])));
      }
      for (std::int32_t r = cached; r < rows; ++r) {
        const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + r * L));
        const __m256i value = _mm256_set1_epi16(column[r]);
        acc = _mm256_adds_epu16(acc, _mm256_abs_epi16(_mm256_sub_epi16(q, value)));
      }
      __m256i* least = reinterpret_cast<__m256i*>(rowLeast + b * L);
      _mm256_storeu_si256(least, _mm256_min_epu16(_mm256_loadu_si256(least), acc));
      columnMin = _mm256_min_epu16(columnMin, acc);
      if (cost != nullptr) {
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(cost + static_cast<std::ptrdiff_t>(j) * stride + b * L),
            acc);
      }
    }
    columnLeast[j] = leastLane(columnMin);
  }
}

}  // namespace ringmatch
