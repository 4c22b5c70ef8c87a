#pragma once

// A double's bits and back, for the tests that compare results bit for bit
// and make values bit by bit.

#include <cstdint>
#include <cstring>

inline std::uint64_t doubleToBits(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

inline double bitsToDouble(std::uint64_t bits) {
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}
