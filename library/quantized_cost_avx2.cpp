// AVX2 form of quantizedL1: sixteen query columns per vector of 16-bit lanes,
// up to eight vectors' sums held in registers. The same integer
// operations as the portable loop (difference, absolute value, saturating
// sum), so the same integers.

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "align/doubled_rows.h"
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

// Four rows by four columns at a time: each column's four entries lowered in
// the lanes of a vector, with loweredEntry's operations in its order,
// then the four vectors transposed into the rows' four values. The rows and
// columns left over, one value at a time.
void quantizedLoweredRowsAvx2(const std::uint16_t* entries, std::int32_t stride, std::int32_t M,
                              std::int32_t N, std::int32_t groups, double inverseScale,
                              double factor, double slack, double* rows) {
  const std::ptrdiff_t rowLength = 2 * static_cast<std::ptrdiff_t>(N);
  const __m128i groupLanes = _mm_set1_epi32(groups);
  const __m128i zeroInts = _mm_setzero_si128();
  const __m256d inverse = _mm256_set1_pd(inverseScale), factors = _mm256_set1_pd(factor),
                slacks = _mm256_set1_pd(slack), zero = _mm256_setzero_pd();
  const auto one = [&](std::int32_t i, std::int32_t k) {
    const double lowered = loweredEntry(entries[static_cast<std::ptrdiff_t>(k) * stride + i],
                                        groups, inverseScale, factor, slack);
    rows[i * rowLength + k] = lowered;
    rows[i * rowLength + N + k] = lowered;
  };
  std::int32_t i = 0;
  for (; i + 4 <= M; i += 4) {
    double* row = rows + i * rowLength;
    std::int32_t k = 0;
    for (; k + 4 <= N; k += 4) {
      __m256d lowered[4];
      for (int c = 0; c < 4; ++c) {
        const __m128i four = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(
            entries + static_cast<std::ptrdiff_t>(k + c) * stride + i));
        const __m128i above =
            _mm_max_epi32(_mm_sub_epi32(_mm_cvtepu16_epi32(four), groupLanes), zeroInts);
        const __m256d value = _mm256_sub_pd(
            _mm256_mul_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(above), inverse), factors), slacks);
        // max(value, 0) is value > 0 ? value : 0, as loweredEntry.
        lowered[c] = _mm256_max_pd(value, zero);
      }
      // Transpose: lane r of column c to lane c of row r.
      const __m256d low01 = _mm256_unpacklo_pd(lowered[0], lowered[1]);
      const __m256d high01 = _mm256_unpackhi_pd(lowered[0], lowered[1]);
      const __m256d low23 = _mm256_unpacklo_pd(lowered[2], lowered[3]);
      const __m256d high23 = _mm256_unpackhi_pd(lowered[2], lowered[3]);
      const __m256d out[4] = {
          _mm256_permute2f128_pd(low01, low23, 0x20), _mm256_permute2f128_pd(high01, high23, 0x20),
          _mm256_permute2f128_pd(low01, low23, 0x31), _mm256_permute2f128_pd(high01, high23, 0x31)};
      for (int r = 0; r < 4; ++r) {
        _mm256_storeu_pd(row + r * rowLength + k, out[r]);
        _mm256_storeu_pd(row + r * rowLength + N + k, out[r]);
      }
    }
    for (; k < N; ++k)
      for (std::int32_t r = 0; r < 4; ++r) one(i + r, k);
  }
  for (; i < M; ++i)
    for (std::int32_t k = 0; k < N; ++k) one(i, k);
  std::fill(rows + M * rowLength, rows + M * rowLength + kDoubledRowsPadding, 0.0);
}

}  // namespace ringmatch
