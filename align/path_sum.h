#pragma once

// The rounding allowance of a sum of least costs along a path: what the
// library's bounds (library/pair_bounds) and the search's ring (the prefix of
// search_bounds) both take as at most an alignment's computed total
// (docs/design/nearest_bounds.md, Lemma 2).

#include <cstdint>
#include <limits>

namespace ringmatch {

// 1 - (a + b) 2^-50, exact: a multiple of 2^-53 in [1/2, 1) for a + b below
// 2^49. For a path of an M x N matrix, a = M and b = N.
inline double pathShrink(std::int32_t a, std::int32_t b) {
  return 1.0 - (static_cast<double>(a) + static_cast<double>(b)) * 0x1p-50;
}

// sum (of terms >= 0, added left to right) times shrink, or 0 when the sum
// is below 2^-1000 (where the product could round in the subnormal range,
// whose relative error is not bounded) or not finite.
inline double shrunkPathSum(double sum, double shrink) {
  if (!(sum >= 0x1p-1000) || !(sum <= std::numeric_limits<double>::max())) return 0.0;
  return sum * shrink;
}

}  // namespace ringmatch
