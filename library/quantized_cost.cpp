#include "library/quantized_cost.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "align/doubled_rows.h"
#include "dispatch/portable_sse2.h"

namespace ringmatch {

QuantizedRange quantizedRange(double largest, bool nonnegative) {
  const std::int32_t low = nonnegative ? 0 : -kQuantizedSpan / 2;
  const int bits = nonnegative ? 15 : 14;
  if (!(largest <= std::numeric_limits<double>::max())) return {0.0, low};
  if (largest == 0.0) return {std::ldexp(1.0, bits), low};
  // Below 2^-1000 an entry divided by the scale could fall below the normal
  // range, where the division would round.
  if (largest < 0x1p-1000) return {0.0, low};
  int exponent = 0;
  std::frexp(largest, &exponent);  // largest < 2^exponent
  return {std::ldexp(1.0, bits - exponent), low};
}

std::int32_t quantizedStride(std::int32_t M) {
  return (M + kQuantizedLanes - 1) / kQuantizedLanes * kQuantizedLanes;
}

std::size_t quantizedBlockValues(std::int32_t rows, std::int32_t M) {
  return static_cast<std::size_t>(quantizedStride(M)) * static_cast<std::size_t>(rows);
}

void quantizeBlocks(const double* values, std::int32_t rows, std::int32_t M,
                    const QuantizedRange& range, std::int16_t* blocks) {
  const std::int32_t L = kQuantizedLanes;
  std::fill(blocks, blocks + quantizedBlockValues(rows, M), std::int16_t{0});
  for (std::int32_t i = 0; i < M; ++i) {
    std::int16_t* block = blocks + static_cast<std::ptrdiff_t>(i / L) * rows * L + i % L;
    const double* column = values + static_cast<std::ptrdiff_t>(i) * rows;
    for (std::int32_t r = 0; r < rows; ++r) block[r * L] = quantize(column[r], range);
  }
}

void quantizedLowered(const std::uint16_t* entries, std::int32_t count, std::int32_t groups,
                      double inverseScale, double factor, double slack, double* out) {
  for (std::int32_t i = 0; i < count; ++i)
    out[i] = loweredEntry(entries[i], groups, inverseScale, factor, slack);
}

void quantizedLoweredRowsLoops(const std::uint16_t* entries, std::int32_t stride, std::int32_t M,
                               std::int32_t N, std::int32_t groups, double inverseScale,
                               double factor, double slack, double* rows) {
  const std::ptrdiff_t rowLength = 2 * static_cast<std::ptrdiff_t>(N);
  // Each row from its entries in every column: short jumps through the
  // small quantized matrix, the doubled row written in order.
  for (std::int32_t i = 0; i < M; ++i) {
    double* row = rows + i * rowLength;
    const std::uint16_t* entry = entries + i;
    for (std::int32_t k = 0; k < N; ++k, entry += stride)
      row[k] = loweredEntry(*entry, groups, inverseScale, factor, slack);
    std::copy(row, row + N, row + N);
  }
  std::fill(rows + M * rowLength, rows + M * rowLength + kDoubledRowsPadding, 0.0);
}

namespace {

#if RINGMATCH_PORTABLE_SSE2
// SSE2, which every x86-64 CPU has and the 32-bit builds require: eight lanes
// a vector, two vectors a block, the sums held in registers. |q - b| is
// max - min (it fits 15 bits), the sum saturating, the least of two
// unsigned values a - sat(a - b): the plain loop's integers.
inline __m128i leastOf(__m128i a, __m128i b) { return _mm_sub_epi16(a, _mm_subs_epu16(a, b)); }

void quantizedBlocks(const QuantizedMatrix& matrix, std::int32_t stride, std::uint16_t* rowLeast,
                     std::uint16_t* columnLeast, std::uint16_t* cost) {
  constexpr std::int32_t L = kQuantizedLanes;
  const std::int32_t M = matrix.M;
  const std::int32_t rows = matrix.rows;
  std::uint16_t lastStart[L];
  quantizedLastBlockStart(M, lastStart);
  const __m128i lastLow = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lastStart));
  const __m128i lastHigh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lastStart + 8));
  for (std::int32_t j = 0; j < matrix.N; ++j) {
    const std::int16_t* column = matrix.library + static_cast<std::ptrdiff_t>(j) * rows;
    __m128i columnMin = _mm_set1_epi16(static_cast<short>(kQuantizedSaturated));
    for (std::int32_t first = 0; first < stride; first += L) {
      const std::int16_t* block = matrix.queryBlocks + static_cast<std::ptrdiff_t>(first) * rows;
      const bool last = first + L == stride;
      __m128i low = last ? lastLow : _mm_setzero_si128();
      __m128i high = last ? lastHigh : _mm_setzero_si128();
      for (std::int32_t r = 0; r < rows; ++r) {
        const __m128i value = _mm_set1_epi16(column[r]);
        const __m128i q0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + r * L));
        const __m128i q1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + r * L + 8));
        low =
            _mm_adds_epu16(low, _mm_sub_epi16(_mm_max_epi16(q0, value), _mm_min_epi16(q0, value)));
        high =
            _mm_adds_epu16(high, _mm_sub_epi16(_mm_max_epi16(q1, value), _mm_min_epi16(q1, value)));
      }
      __m128i* least = reinterpret_cast<__m128i*>(rowLeast + first);
      _mm_storeu_si128(least, leastOf(_mm_loadu_si128(least), low));
      _mm_storeu_si128(least + 1, leastOf(_mm_loadu_si128(least + 1), high));
      columnMin = leastOf(columnMin, leastOf(low, high));
      if (cost != nullptr) {
        __m128i* out =
            reinterpret_cast<__m128i*>(cost + static_cast<std::ptrdiff_t>(j) * stride + first);
        _mm_storeu_si128(out, low);
        _mm_storeu_si128(out + 1, high);
      }
    }
    std::uint16_t lanes[8];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), columnMin);
    columnLeast[j] = *std::min_element(lanes, lanes + 8);
  }
}
#else
// Plain loops over the lanes of a block.
void quantizedBlocks(const QuantizedMatrix& matrix, std::int32_t stride, std::uint16_t* rowLeast,
                     std::uint16_t* columnLeast, std::uint16_t* cost) {
  constexpr std::int32_t L = kQuantizedLanes;
  const std::int32_t M = matrix.M;
  const std::int32_t rows = matrix.rows;
  for (std::int32_t j = 0; j < matrix.N; ++j) {
    const std::int16_t* column = matrix.library + static_cast<std::ptrdiff_t>(j) * rows;
    std::uint16_t columnMin = kQuantizedSaturated;
    for (std::int32_t first = 0; first < stride; first += L) {
      const std::int16_t* block = matrix.queryBlocks + static_cast<std::ptrdiff_t>(first) * rows;
      std::uint16_t acc[L];
      // Lanes past M start saturated, so that no least entry sees them.
      for (std::int32_t l = 0; l < L; ++l) acc[l] = first + l < M ? 0 : kQuantizedSaturated;
      for (std::int32_t r = 0; r < rows; ++r) {
        const std::int16_t b = column[r];
        for (std::int32_t l = 0; l < L; ++l) {
          const std::int16_t q = block[r * L + l];
          const auto difference = static_cast<std::uint16_t>(q > b ? q - b : b - q);
          const auto sum = static_cast<std::uint16_t>(acc[l] + difference);
          acc[l] = sum < acc[l] ? kQuantizedSaturated : sum;
        }
      }
      for (std::int32_t l = 0; l < L; ++l) {
        rowLeast[first + l] = std::min(rowLeast[first + l], acc[l]);
        columnMin = std::min(columnMin, acc[l]);
      }
      if (cost != nullptr)
        std::copy(acc, acc + L, cost + static_cast<std::ptrdiff_t>(j) * stride + first);
    }
    columnLeast[j] = columnMin;
  }
}
#endif

}  // namespace

#if RINGMATCH_PORTABLE_SSE2
void quantizedL1Sse2(const QuantizedMatrix& matrix, std::uint16_t* rowLeast,
                     std::uint16_t* columnLeast, std::uint16_t* cost) {
#else
void quantizedL1Loops(const QuantizedMatrix& matrix, std::uint16_t* rowLeast,
                      std::uint16_t* columnLeast, std::uint16_t* cost) {
#endif
  const std::int32_t stride = quantizedStride(matrix.M);
  std::fill(rowLeast, rowLeast + stride, kQuantizedSaturated);
  quantizedBlocks(matrix, stride, rowLeast, columnLeast, cost);
}

namespace {

#if RINGMATCH_PORTABLE_SSE2
constexpr QuantizedKernels kBaselineKernels{quantizedL1Sse2, quantizedLoweredRowsLoops};
#else
constexpr QuantizedKernels kBaselineKernels{quantizedL1Loops, quantizedLoweredRowsLoops};
#endif
#if defined(RINGMATCH_HAVE_AVX2)
constexpr QuantizedKernels kAvx2Kernels{quantizedL1Avx2, quantizedLoweredRowsAvx2};
#endif
#if defined(RINGMATCH_HAVE_NEON)
constexpr QuantizedKernels kNeonKernels{quantizedL1Neon, quantizedLoweredRowsLoops};
#endif

}  // namespace

const QuantizedKernels& quantizedKernels(Isa isa) {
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

void quantizedL1(const QuantizedMatrix& matrix, std::uint16_t* rowLeast, std::uint16_t* columnLeast,
                 std::uint16_t* cost, Isa isa) {
  quantizedKernels(isa).l1(matrix, rowLeast, columnLeast, cost);
}

void quantizedLoweredRows(const std::uint16_t* entries, std::int32_t stride, std::int32_t M,
                          std::int32_t N, std::int32_t groups, double inverseScale, double factor,
                          double slack, double* rows, Isa isa) {
  quantizedKernels(isa).loweredRows(entries, stride, M, N, groups, inverseScale, factor, slack,
                                    rows);
}

}  // namespace ringmatch
