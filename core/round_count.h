#pragma once

#include <cstdint>

namespace ringmatch {

// How a count option (seedCount, searchSpan) becomes a whole number, in
// ringalign's gateway and in the library loop alike: add 0.5, truncate
// toward zero, saturate to the signed 32-bit range (Inf included). NaN is
// the caller's to reject.
inline std::int32_t roundCount(double value) {
  const double shifted = value + 0.5;
  if (shifted >= 2147483648.0) return INT32_MAX;
  if (shifted <= -2147483649.0) return INT32_MIN;
  return static_cast<std::int32_t>(shifted);
}

}  // namespace ringmatch
