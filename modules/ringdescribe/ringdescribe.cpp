// [H, forward] = ringdescribe(points, counts, settings)

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "describe/log_polar_histogram.h"
#include "host/mex_boundary.h"

using namespace ringmatch;

namespace {

enum { kInPoints, kInCounts, kInSettings };
enum {
  kSetRadialBins,
  kSetAngleBins,
  kSetInner,
  kSetOuter,
  kSetInnerDistance,
  kSetSoftBins,
  kSetBoth,
  kSetMirror,
  kSettingCount
};

const char kUsage[] = "[H, forward] = ringdescribe(points, counts, settings)";

struct Settings {
  DescriptorOptions options;
  CandidateForms forms;
};

Settings readSettings(const mxArray* array) {
  const ColumnMatrix values = readDoubleMatrix(array, "settings", "invalidSettings");
  if (static_cast<std::size_t>(values.rows) * values.cols != kSettingCount) {
    throw CallError("invalidSettings",
                    "settings must hold 8 values: [radialBins angleBins inner outer "
                    "innerDistance softBins bothDirections mirror].");
  }
  const double* v = values.data;
  const auto whole = [](double x) { return x >= 1.0 && x <= INT32_MAX && x == std::floor(x); };
  const auto flag = [](double x) { return x == 0.0 || x == 1.0; };
  if (!whole(v[kSetRadialBins]) || !whole(v[kSetAngleBins]) ||
      v[kSetRadialBins] * v[kSetAngleBins] > INT32_MAX) {
    throw CallError("invalidSettings",
                    "radialBins and angleBins must be whole numbers of at least 1, their product "
                    "at most %d.",
                    INT32_MAX);
  }
  if (!(v[kSetInner] > 0) || !(v[kSetOuter] > v[kSetInner]) || !std::isfinite(v[kSetOuter])) {
    throw CallError("invalidSettings", "inner and outer must be finite, 0 < inner < outer.");
  }
  if (!flag(v[kSetInnerDistance]) || !flag(v[kSetSoftBins]) || !flag(v[kSetBoth]) ||
      !flag(v[kSetMirror])) {
    throw CallError("invalidSettings",
                    "innerDistance, softBins, bothDirections and mirror must be 0 or 1.");
  }
  Settings settings;
  settings.options.radialBins = static_cast<std::int32_t>(v[kSetRadialBins]);
  settings.options.angleBins = static_cast<std::int32_t>(v[kSetAngleBins]);
  settings.options.innerEdge = v[kSetInner];
  settings.options.outerEdge = v[kSetOuter];
  settings.options.innerDistance = v[kSetInnerDistance] != 0.0;
  settings.options.softBins = v[kSetSoftBins] != 0.0;
  settings.forms.bothDirections = v[kSetBoth] != 0.0;
  settings.forms.mirror = v[kSetMirror] != 0.0;
  return settings;
}

// The point counts, each a whole number of at least 3, adding up to the
// points' columns.
std::vector<std::int32_t> readCounts(const mxArray* array, std::int32_t columns) {
  const ColumnMatrix counts = readDoubleMatrix(array, "counts", "invalidCounts");
  if (counts.rows > 1 && counts.cols > 1) {
    throw CallError("invalidCounts", "counts must be a vector of point counts.");
  }
  const std::size_t shapes = static_cast<std::size_t>(counts.rows) * counts.cols;
  std::vector<std::int32_t> result(shapes);
  std::size_t sum = 0;
  for (std::size_t k = 0; k < shapes; ++k) {
    const double value = counts.data[k];
    if (!(value >= 1.0 && value <= INT32_MAX) || value != std::floor(value)) {
      throw CallError("invalidCounts", "counts(%zu) must be a whole number of points.", k + 1);
    }
    if (value < 3) {
      throw CallError("tooFewPoints", "contour %zu has %.0f points; a contour needs at least 3.",
                      k + 1, value);
    }
    result[k] = static_cast<std::int32_t>(value);
    sum += static_cast<std::size_t>(result[k]);
  }
  if (sum != static_cast<std::size_t>(columns)) {
    throw CallError("countMismatch", "counts adds up to %zu points, but points has %d.", sum,
                    columns);
  }
  return result;
}

void ringdescribeCall(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  requireArgumentCounts(nlhs, 2, nrhs, 3, kUsage);
  const ColumnMatrix points = readDoubleMatrix(prhs[kInPoints], "points", "invalidContour");
  if (points.rows != 2 && !(points.rows == 0 && points.cols == 0)) {
    throw CallError("invalidContour", "points must have 2 rows (x and y), not %d.", points.rows);
  }
  const std::size_t values = static_cast<std::size_t>(points.rows) * points.cols;
  for (std::size_t v = 0; v < values; ++v) {
    if (!std::isfinite(points.data[v])) {
      throw CallError("invalidContour", "points holds NaN or infinite coordinates.");
    }
  }
  const std::vector<std::int32_t> counts = readCounts(prhs[kInCounts], points.cols);
  const Settings settings = readSettings(prhs[kInSettings]);
  const double* start = points.data;
  for (std::size_t k = 0; k < counts.size(); ++k) {
    bool allEqual = true;
    for (std::int32_t p = 1; p < counts[k] && allEqual; ++p) {
      allEqual = start[2 * p] == start[0] && start[2 * p + 1] == start[1];
    }
    if (allEqual) throw CallError("invalidContour", "all points of contour %zu coincide.", k + 1);
    start += 2 * static_cast<std::size_t>(counts[k]);
  }

  const std::size_t bins =
      static_cast<std::size_t>(settings.options.radialBins) * settings.options.angleBins;
  const std::size_t candidates = static_cast<std::size_t>(candidateCount(settings.forms));
  std::size_t columns = 0;
  if (!multiplySizes(static_cast<std::size_t>(points.cols), candidates, &columns)) {
    throw std::bad_alloc();
  }
  OwnedOutput H(createOutputMatrix(bins, columns));
  OwnedOutput forward;
  if (nlhs > 1) forward.reset(createOutputMatrix(bins, static_cast<std::size_t>(points.cols)));
  double* out = mxGetPr(H.get());
  double* forwardOut = forward ? mxGetPr(forward.get()) : nullptr;
  start = points.data;
  const Isa isa = callIsa();
  for (const std::int32_t n : counts) {
    candidateHistograms(start, n, settings.options, settings.forms, out, isa);
    const std::size_t block = bins * static_cast<std::size_t>(n);
    if (forwardOut) {
      std::copy(out, out + block, forwardOut);
      forwardOut += block;
    }
    out += block * candidates;
    start += 2 * static_cast<std::size_t>(n);
  }
  plhs[0] = H.release();
  if (forward) plhs[1] = forward.release();
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  runGateway("ringdescribe", [&] { ringdescribeCall(nlhs, plhs, nrhs, prhs); });
}
