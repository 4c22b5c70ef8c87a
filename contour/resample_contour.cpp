#include "contour/resample_contour.h"

#include <cmath>

namespace ringmatch {
namespace {

// Coordinates whose largest magnitude lies outside [2^-400, 2^500] are worked
// on scaled by a power of two, so that no square of a difference overflows or
// underflows; inside the range the scale is 1 and nothing changes.
double workingScale(const double* points, std::size_t count) {
  double largest = 0.0;
  for (std::size_t i = 0; i < 2 * count; ++i) {
    const double magnitude = std::fabs(points[i]);
    if (magnitude > largest) largest = magnitude;
  }
  if (largest == 0.0 || (largest >= 0x1p-400 && largest <= 0x1p500)) return 1.0;
  // Brings the largest near 1; both the scale and its inverse stay normal.
  int exponent = -std::ilogb(largest);
  if (exponent > 1000) exponent = 1000;
  if (exponent < -1000) exponent = -1000;
  return std::ldexp(1.0, exponent);
}

// The length of side k, from point k to point k + 1 (the last to the first).
double sideLength(const double* points, std::size_t count, std::size_t k, double scale) {
  const std::size_t next = k + 1 == count ? 0 : k + 1;
  const double dx = points[2 * next] * scale - points[2 * k] * scale;
  const double dy = points[2 * next + 1] * scale - points[2 * k + 1] * scale;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

ResampleStatus resampleClosedContour(const double* points, std::size_t count, std::size_t n,
                                     double* out) {
  for (std::size_t i = 0; i < 2 * count; ++i) {
    if (!std::isfinite(points[i])) return ResampleStatus::kNotFinite;
  }
  const double scale = workingScale(points, count);
  const double unscale = 1.0 / scale;
  // The length, the sides added in order; the walk below adds them again in
  // the same order, so its running ends are exactly these partial sums.
  double length = 0.0;
  for (std::size_t k = 0; k < count; ++k) length = length + sideLength(points, count, k, scale);
  if (!(length > 0.0)) return ResampleStatus::kZeroLength;

  std::size_t k = 0;
  double sideStart = 0.0;
  double side = sideLength(points, count, 0, scale);
  double sideEnd = sideStart + side;
  for (std::size_t j = 0; j < n; ++j) {
    // j * L / n < L for every j < n (n < 2^52), so a side ending beyond it exists.
    const double at = static_cast<double>(j) * length / static_cast<double>(n);
    while (sideEnd <= at && k + 1 < count) {
      ++k;
      sideStart = sideEnd;
      side = sideLength(points, count, k, scale);
      sideEnd = sideStart + side;
    }
    // side > 0 here, since sideStart <= at < sideEnd; rounding of sideEnd can
    // put at a hair beyond the side's own length, which is clamped.
    double fraction = (at - sideStart) / side;
    if (fraction > 1.0) fraction = 1.0;
    const std::size_t next = k + 1 == count ? 0 : k + 1;
    for (int axis = 0; axis < 2; ++axis) {
      const double from = points[2 * k + axis] * scale;
      const double to = points[2 * next + axis] * scale;
      out[2 * j + axis] = (from + fraction * (to - from)) * unscale;
    }
  }
  return ResampleStatus::kResampled;
}

}  // namespace ringmatch
