#pragma once

// Lower bounds of L1 cost matrices from descriptors quantized to 16-bit
// integers: a cost matrix's entries, and its rows' and columns' least ones,
// four times as many entries a vector as in doubles, and exact (integer
// sums), so that a bound derived from them holds whatever the instruction
// set (docs/design/nearest_bounds.md).

#include <cstddef>
#include <cstdint>

#include "dispatch/isa.h"
#include "dispatch/portable_sse2.h"

namespace ringmatch {

// Quantized values lie in a range of kQuantizedSpan consecutive integers,
// [low, low + kQuantizedSpan - 1], so that a difference of two fits a
// signed 16-bit integer.
constexpr std::int32_t kQuantizedSpan = 32768;
// The query's columns are held in blocks of this many lanes.
constexpr std::int32_t kQuantizedLanes = 16;
// A saturated quantized entry.
constexpr std::uint16_t kQuantizedSaturated = 65535;

// A scale, a power of two, and the range's least value.
struct QuantizedRange {
  double scale;  // 0: no range (no bound)
  std::int32_t low;
};

// The range for values of magnitude at most largest (finite, >= 0), or,
// nonnegative, for values in [0, largest]: low = -kQuantizedSpan / 2 and the
// scale 2^(14 - e), or low = 0 and 2^(15 - e), for the least e with largest <
// 2^e; every such value times the scale then lies in [low, low +
// kQuantizedSpan). No range (scale 0) when (entry - groups) / scale could
// round (largest below 2^-1000, or not finite).
QuantizedRange quantizedRange(double largest, bool nonnegative);

// q = floor(value * scale), of the exact product, clamped to the range. For
// a value b with b * scale in [low, low + kQuantizedSpan) and any value a
// (not NaN), |a - b| * scale >= |q(a) - q(b)| - 1.
inline std::int16_t quantize(double value, const QuantizedRange& range) {
  const double low = range.low;
  const double high = low + (kQuantizedSpan - 1);
  // The scale is a power of two, so the product is exact unless it falls
  // below the normal range; the floor of the exact product is then 0 or -1,
  // by its sign, which the rounded product keeps except at -0.
  double scaled = value * range.scale;
  scaled = scaled < low ? low : scaled;  // so that the conversion cannot overflow
  scaled = scaled > high + 1.0 ? high + 1.0 : scaled;
  std::int32_t q = static_cast<std::int32_t>(scaled);  // toward zero
  if (static_cast<double>(q) > scaled) q -= 1;
  if (scaled == 0.0 && value < 0.0) q = -1;
  q = q < range.low ? range.low : q;
  q = q > range.low + (kQuantizedSpan - 1) ? range.low + (kQuantizedSpan - 1) : q;
  return static_cast<std::int16_t>(q);
}

// The query's M columns of rows values quantized into blocks of
// kQuantizedLanes columns: value (r, i) at blocks[(i / L) * rows * L + r * L +
// i % L], L = kQuantizedLanes; lanes past M are 0. blocks holds
// quantizedBlockValues(rows, M).
std::size_t quantizedBlockValues(std::int32_t rows, std::int32_t M);
void quantizeBlocks(const double* values, std::int32_t rows, std::int32_t M,
                    const QuantizedRange& range, std::int16_t* blocks);

// The quantized L1 matrix of the M query columns (in blocks) against the N
// library columns (rows values each, column-major): entry (i, j) =
// sum over r of |query(r, i) - library(r, j)|, saturating at
// kQuantizedSaturated. Writes rowLeast[i], the least entry of row i,
// columnLeast[j] (N values), the least of column j, and, unless cost is
// null, every entry at cost[j * stride + i]; stride = quantizedStride(M), the
// blocks' lanes, a multiple of kQuantizedLanes at least M. rowLeast holds
// stride values; lanes past M hold kQuantizedSaturated there and in cost.
// Runs on the kernels of isa; every instruction set gives the same integers.
struct QuantizedMatrix {
  const std::int16_t* queryBlocks;
  std::int32_t M;
  std::int32_t rows;
  const std::int16_t* library;
  std::int32_t N;
};
std::int32_t quantizedStride(std::int32_t M);

// The starting sums of the last block's lanes: 0 for the lanes of queries,
// saturated past M, so that no least entry sees those lanes. Static: each
// instruction set's file compiles its own copy.
static inline void quantizedLastBlockStart(std::int32_t M, std::uint16_t* lanes) {
  const std::int32_t first =
      (M + kQuantizedLanes - 1) / kQuantizedLanes * kQuantizedLanes - kQuantizedLanes;
  for (std::int32_t l = 0; l < kQuantizedLanes; ++l)
    lanes[l] = first + l < M ? 0 : kQuantizedSaturated;
}
void quantizedL1(const QuantizedMatrix& matrix, std::uint16_t* rowLeast, std::uint16_t* columnLeast,
                 std::uint16_t* cost, Isa isa);

// One entry lowered: max(0, fl(fl(x * factor) - slack)), x = max(entry -
// groups, 0) / scale (exact), at most the exact L1 distance of the two
// columns' values when factor and slack cover the rounding of those values
// (docs/design/nearest_bounds.md). Static, as quantizedLastBlockStart.
static inline double loweredEntry(std::uint16_t entry, std::int32_t groups, double inverseScale,
                                  double factor, double slack) {
  const std::int32_t above = static_cast<std::int32_t>(entry) - groups;
  const double value = static_cast<double>(above > 0 ? above : 0) * inverseScale * factor - slack;
  return value > 0.0 ? value : 0.0;
}

// For count entries: out[i] = loweredEntry(entries[i], ...).
void quantizedLowered(const std::uint16_t* entries, std::int32_t count, std::int32_t groups,
                      double inverseScale, double factor, double slack, double* out);

// The same lowered values of a whole quantized matrix (N columns of stride
// entries, M used), written as the shift search's doubled rows: value (i, k)
// at rows[i 2N + k] and rows[i 2N + N + k], then kDoubledRowsPadding zeros.
// Runs on the kernels of isa; every instruction set gives the same bits.
void quantizedLoweredRows(const std::uint16_t* entries, std::int32_t stride, std::int32_t M,
                          std::int32_t N, std::int32_t groups, double inverseScale, double factor,
                          double slack, double* rows, Isa isa);

// The quantized costs' kernels of one instruction set, behind quantizedL1
// and quantizedLoweredRows.
struct QuantizedKernels {
  void (*l1)(const QuantizedMatrix& matrix, std::uint16_t* rowLeast, std::uint16_t* columnLeast,
             std::uint16_t* cost);
  void (*loweredRows)(const std::uint16_t* entries, std::int32_t stride, std::int32_t M,
                      std::int32_t N, std::int32_t groups, double inverseScale, double factor,
                      double slack, double* rows);
};

// The table of isa (the baseline's where this build has none of its own).
const QuantizedKernels& quantizedKernels(Isa isa);

// The baseline kernels: quantizedL1 in SSE2 intrinsics where the compiler
// targets SSE2 (dispatch/portable_sse2.h: quantizedL1Sse2), else in plain
// loops (quantizedL1Loops), a build having one of the two; the lowered rows
// in plain loops.
#if RINGMATCH_PORTABLE_SSE2
void quantizedL1Sse2(const QuantizedMatrix& matrix, std::uint16_t* rowLeast,
                     std::uint16_t* columnLeast, std::uint16_t* cost);
#else
void quantizedL1Loops(const QuantizedMatrix& matrix, std::uint16_t* rowLeast,
                      std::uint16_t* columnLeast, std::uint16_t* cost);
#endif
void quantizedLoweredRowsLoops(const std::uint16_t* entries, std::int32_t stride, std::int32_t M,
                               std::int32_t N, std::int32_t groups, double inverseScale,
                               double factor, double slack, double* rows);
// AVX2 (quantized_cost_avx2.cpp) and Advanced SIMD (quantized_cost_neon.cpp,
// whose lowered rows are the baseline's).
void quantizedL1Avx2(const QuantizedMatrix& matrix, std::uint16_t* rowLeast,
                     std::uint16_t* columnLeast, std::uint16_t* cost);
void quantizedLoweredRowsAvx2(const std::uint16_t* entries, std::int32_t stride, std::int32_t M,
                              std::int32_t N, std::int32_t groups, double inverseScale,
                              double factor, double slack, double* rows);
void quantizedL1Neon(const QuantizedMatrix& matrix, std::uint16_t* rowLeast,
                     std::uint16_t* columnLeast, std::uint16_t* cost);

}  // namespace ringmatch
