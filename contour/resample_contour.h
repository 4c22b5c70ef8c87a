#pragma once

// A closed contour resampled to points equally spaced along its length.

#include <cstddef>

namespace ringmatch {

enum class ResampleStatus { kResampled, kNotFinite, kZeroLength };

// points: the count >= 1 points of a closed polygon as a 2-by-count
// column-major matrix (x, y of each point in turn); the last point is joined
// to the first. Writes the n >= 1 points at arc lengths j * L / n,
// j = 0 ... n - 1, from points[0] along the polygon (L its length) into out
// (2-by-n, the same layout). Returns kNotFinite when a coordinate is NaN or
// infinite and kZeroLength when L is zero; out is then not written.
ResampleStatus resampleClosedContour(const double* points, std::size_t count, std::size_t n,
                                     double* out);

}  // namespace ringmatch
