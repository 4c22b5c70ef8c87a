// Advanced SIMD form of quantizedL1: sixteen query columns in two vectors of
// eight 16-bit lanes. vabdq_s16 gives |q - b| exactly (every difference fits
// 16 bits), then a saturating unsigned sum: the portable loop's integers.

#include <arm_neon.h>

#include <cstddef>
#include <cstdint>

#include "library/quantized_cost.h"

namespace ringmatch {

void quantizedL1Neon(const QuantizedMatrix& matrix, std::uint16_t* rowLeast,
                     std::uint16_t* columnLeast, std::uint16_t* cost) {
  constexpr std::int32_t L = kQuantizedLanes;
  const std::int32_t M = matrix.M;
  const std::int32_t rows = matrix.rows;
  const std::int32_t stride = quantizedStride(M);
  const std::int32_t blocks = stride / L;
  const uint16x8_t saturated = vdupq_n_u16(kQuantizedSaturated);
  std::uint16_t lastStart[L];
  quantizedLastBlockStart(M, lastStart);
  const uint16x8_t lastLow = vld1q_u16(lastStart), lastHigh = vld1q_u16(lastStart + 8);
  for (std::int32_t i = 0; i < stride; ++i) rowLeast[i] = kQuantizedSaturated;
  for (std::int32_t j = 0; j < matrix.N; ++j) {
    const std::int16_t* column = matrix.library + static_cast<std::ptrdiff_t>(j) * rows;
    uint16x8_t columnMin = saturated;
    for (std::int32_t b = 0; b < blocks; ++b) {
      const std::int16_t* block = matrix.queryBlocks + static_cast<std::ptrdiff_t>(b) * rows * L;
      const bool last = b + 1 == blocks;
      uint16x8_t low = last ? lastLow : vdupq_n_u16(0);
      uint16x8_t high = last ? lastHigh : vdupq_n_u16(0);
      for (std::int32_t r = 0; r < rows; ++r) {
        const int16x8_t value = vdupq_n_s16(column[r]);
        low = vqaddq_u16(low, vreinterpretq_u16_s16(vabdq_s16(vld1q_s16(block + r * L), value)));
        high =
            vqaddq_u16(high, vreinterpretq_u16_s16(vabdq_s16(vld1q_s16(block + r * L + 8), value)));
      }
      std::uint16_t* least = rowLeast + b * L;
      vst1q_u16(least, vminq_u16(vld1q_u16(least), low));
      vst1q_u16(least + 8, vminq_u16(vld1q_u16(least + 8), high));
      columnMin = vminq_u16(columnMin, vminq_u16(low, high));
      if (cost != nullptr) {
        std::uint16_t* out = cost + static_cast<std::ptrdiff_t>(j) * stride + b * L;
        vst1q_u16(out, low);
        vst1q_u16(out + 8, high);
      }
    }
    columnLeast[j] = vminvq_u16(columnMin);
  }
}

}  // namespace ringmatch
