#pragma once

// The plain definitions of absdiff and tentdiff, kept apart from the library
// as the reference that every kernel path is compared with, bit for bit.

#include <cstdint>

namespace ringmatch {

// D(i, j) for columns a (of A) and b (of B) of length d: the sum over k, left
// to right, of -diff when diff = a[k] - b[k] < 0 and of diff otherwise.
double plainAbsDiff(const double* a, const double* b, std::int32_t d);

// The same with q = diff / w(k), w(k) = min(k + 1, d - k), in place of diff;
// the sign test stays on diff.
double plainTentDiff(const double* a, const double* b, std::int32_t d);

}  // namespace ringmatch
