#pragma once

// The point count n that the contour modules' gateways read.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "host/mex_boundary.h"

namespace ringmatch {

constexpr std::int32_t kDefaultPointCount = 100;

// n: a real numeric scalar holding a whole number from 1 to 2^31 - 1; a
// logical true is a flag, not the count 1.
inline std::int32_t readPointCount(const mxArray* array) {
  if (!mxIsNumeric(array) || mxIsComplex(array) || mxGetNumberOfElements(array) != 1) {
    char got[96];
    describeArray(array, got, sizeof got);
    throw CallError("invalidCount", "n must be a real numeric scalar (got %s, %zu elements).", got,
                    static_cast<std::size_t>(mxGetNumberOfElements(array)));
  }
  const double value = readFirstElement(array, "n", "invalidCount");
  if (!(value >= 1.0 && value <= static_cast<double>(INT32_MAX)) || value != std::floor(value)) {
    throw CallError("invalidCount", "n must be a whole number from 1 to %d (got %g).", INT32_MAX,
                    value);
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace ringmatch
