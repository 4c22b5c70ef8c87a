// AVX2 form of quantizedL1: sixteen query columns per vector of 16-bit lanes,
// up to eight vectors' sums held in registers. The same integer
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

// Blocks b0 .. b0 + kBlocks - 1 of library column j: their sums held in
// registers while each library value is broadcast once for all of them.
template <int kBlocks>
void blockSums(const QuantizedMatrix& matrix, const std::int16_t* column, std::int32_t b0,
               std::int32_t blocks, __m256i lastInit, std::uint16_t* rowLeast, __m256i& columnMin,
               std::uint16_t* cost) {
  constexpr std::int32_t L = kQuantizedLanes;
  const std::int32_t rows = matrix.rows;
  const std::int16_t* first = matrix.queryBlocks + static_cast<std::ptrdiff_t>(b0) * rows * L;
  __m256i acc[kBlocks];
  for (int t = 0; t < kBlocks; ++t)
    acc[t] = b0 + t + 1 < blocks ? _mm256_setzero_si256() : lastInit;
  for (std::int32_t r = 0; r < rows; ++r) {
    const __m256i value = _mm256_set1_epi16(column[r]);
    for (int t = 0; t < kBlocks; ++t) {
      const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(
          first + (static_cast<std::ptrdiff_t>(t) * rows + r) * L));
      acc[t] = _mm256_adds_epu16(acc[t], _mm256_abs_epi16(_mm256_sub_epi16(q, value)));
    }
  }
  for (int t = 0; t < kBlocks; ++t) {
    __m256i* least = reinterpret_cast<__m256i*>(rowLeast + (b0 + t) * L);
    _mm256_storeu_si256(least, _mm256_min_epu16(_mm256_loadu_si256(least), acc[t]));
    columnMin = _mm256_min_epu16(columnMin, acc[t]);
    if (cost != nullptr)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(cost + (b0 + t) * L), acc[t]);
  }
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
  // Up to eight blocks' sums at once, in registers, so that each library
  // value is broadcast once per eight blocks and each query value loaded
  // once per library column.
  constexpr std::int32_t kChunk = 8;
  using BlockSums = void (*)(const QuantizedMatrix&, const std::int16_t*, std::int32_t,
                             std::int32_t, __m256i, std::uint16_t*, __m256i&, std::uint16_t*);
  static constexpr BlockSums kBlockSums[kChunk] = {blockSums<1>, blockSums<2>, blockSums<3>,
                                                   blockSums<4>, blockSums<5>, blockSums<6>,
                                                   blockSums<7>, blockSums<8>};
  for (std::int32_t j = 0; j < matrix.N; ++j) {
    const std::int16_t* column = matrix.library + static_cast<std::ptrdiff_t>(j) * rows;
    std::uint16_t* out = cost != nullptr ? cost + static_cast<std::ptrdiff_t>(j) * stride : nullptr;
    __m256i columnMin = saturated;
    for (std::int32_t b0 = 0; b0 < blocks; b0 += kChunk) {
      const std::int32_t count = blocks - b0 < kChunk ? blocks - b0 : kChunk;
      kBlockSums[count - 1](matrix, column, b0, blocks, lastInit, rowLeast, columnMin, out);
    }
    columnLeast[j] = leastLane(columnMin);
  }
}

}  // namespace ringmatch
