#include "contour/resample_contour.h"

#include <cmath>

namespace ringmatch {
namespace {

// Contours whose largest side component (|dx| or |dy| of a side) lies outside
// [2^-400, 2^500] have their side lengths computed scaled by a power of two
// (up to 2^1000 either way), so that no square overflows or underflows. Inside
// the range the scale is 1 and every operation is the plain one. The points
// are interpolated unscaled, so that a coordinate too small for the scale
// keeps its bits.
struct Scale {
  double factor = 1.0;
  bool large = false;  // factor < 1: the coordinates are scaled before subtracting
};

Scale workingScale(const double* points, std::size_t count) {
  double largest = 0.0;
  bool overflows = false;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t next = k + 1 == count ? 0 : k + 1;
    for (int axis = 0; axis < 2; ++axis) {
      const double difference = std::fabs(points[2 * next + axis] - points[2 * k + axis]);
      if (!std::isfinite(difference)) overflows = true;
      if (difference > largest) largest = difference;
    }
  }
  Scale scale;
  if (overflows) {
    scale.factor = 0x1p-1000;
  } else if (largest == 0.0 || (largest >= 0x1p-400 && largest <= 0x1p500)) {
    return scale;
  } else {
    int exponent = -std::ilogb(largest);
    if (exponent > 1000) exponent = 1000;
    if (exponent < -1000) exponent = -1000;
    scale.factor = std::ldexp(1.0, exponent);
  }
  scale.large = scale.factor < 1.0;
  return scale;
}

// One component of side k's difference, in the working scale.
double sideDifference(const double* points, std::size_t k, std::size_t next, int axis,
                      const Scale& scale) {
  const double from = points[2 * k + axis], to = points[2 * next + axis];
  // A large contour's difference could overflow: its coordinates are scaled
  // first. A small one's difference is exact or rounded as plainly computed.
  if (scale.large) return to * scale.factor - from * scale.factor;
  return (to - from) * scale.factor;
}

// The length of side k, from point k to point k + 1 (the last to the first).
double sideLength(const double* points, std::size_t count, std::size_t k, const Scale& scale) {
  const std::size_t next = k + 1 == count ? 0 : k + 1;
  const double dx = sideDifference(points, k, next, 0, scale);
  const double dy = sideDifference(points, k, next, 1, scale);
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

ResampleStatus resampleClosedContour(const double* points, std::size_t count, std::size_t n,
                                     double* out) {
  for (std::size_t i = 0; i < 2 * count; ++i) {
    if (!std::isfinite(points[i])) return ResampleStatus::kNotFinite;
  }
  const Scale scale = workingScale(points, count);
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
    if (j == 0) {
      // The first point itself, also when sides before the walk's first
      // side of nonzero length are shorter than their squares can show.
      out[0] = points[0];
      out[1] = points[1];
      continue;
    }
    for (int axis = 0; axis < 2; ++axis) {
      const double from = points[2 * k + axis], to = points[2 * next + axis];
      const double difference = to - from;
      if (std::isfinite(difference)) {
        out[2 * j + axis] = from + fraction * difference;
      } else {
        // Only coordinates beyond half the largest double get here: halved,
        // their difference is finite, and the point lies between them.
        out[2 * j + axis] =
            fraction == 0.0 ? from : (from * 0.5 + fraction * (to * 0.5 - from * 0.5)) * 2.0;
      }
    }
  }
  return ResampleStatus::kResampled;
}

}  // namespace ringmatch
