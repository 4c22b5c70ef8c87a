#pragma once

// A library's columns quantized as the coarse index holds them, each value
// on its own (library/quantized_cost.h's quantize), for the kernels' tests
// and benchmarks, which hand quantizedL1 columns they made themselves.

#include <cstddef>
#include <cstdint>

#include "library/quantized_cost.h"

// count columns of rows values each (column-major), quantized into out
// (same layout).
inline void quantizeColumns(const double* values, std::int32_t rows, std::int32_t count,
                            const ringmatch::QuantizedRange& range, std::int16_t* out) {
  const std::size_t total = static_cast<std::size_t>(rows) * static_cast<std::size_t>(count);
  for (std::size_t v = 0; v < total; ++v) out[v] = ringmatch::quantize(values[v], range);
}
