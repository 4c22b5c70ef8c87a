// [P, B] = maskcontour(BW, n)

#include <cstdint>
#include <memory>
#include <vector>

#include "contour/mask_boundary.h"
#include "contour/resample_contour.h"
#include "host/mex_boundary.h"
#include "host/point_count.h"

using namespace ringmatch;

namespace {

const char kUsage[] = "[P, B] = maskcontour(BW, n)";

// marks[i] = 1 where element i of image is nonzero, for every class the image may have.
void readForeground(const mxArray* image, const void* data, std::size_t count,
                    std::uint8_t* marks) {
  switch (mxGetClassID(image)) {
    case mxLOGICAL_CLASS:
      return markForeground(static_cast<const mxLogical*>(data), count, marks);
    case mxDOUBLE_CLASS:
      return markForeground(static_cast<const double*>(data), count, marks);
    case mxSINGLE_CLASS:
      return markForeground(static_cast<const float*>(data), count, marks);
    case mxINT8_CLASS:
      return markForeground(static_cast<const std::int8_t*>(data), count, marks);
    case mxUINT8_CLASS:
      return markForeground(static_cast<const std::uint8_t*>(data), count, marks);
    case mxINT16_CLASS:
      return markForeground(static_cast<const std::int16_t*>(data), count, marks);
    case mxUINT16_CLASS:
      return markForeground(static_cast<const std::uint16_t*>(data), count, marks);
    case mxINT32_CLASS:
      return markForeground(static_cast<const std::int32_t*>(data), count, marks);
    case mxUINT32_CLASS:
      return markForeground(static_cast<const std::uint32_t*>(data), count, marks);
    case mxINT64_CLASS:
      return markForeground(static_cast<const std::int64_t*>(data), count, marks);
    case mxUINT64_CLASS:
      return markForeground(static_cast<const std::uint64_t*>(data), count, marks);
    default:
      throw CallError("invalidImage", "BW has an unsupported class.");
  }
}

void maskContourCall(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  enum { kInImage, kInCount };
  enum { kOutP, kOutB };
  requireArgumentCounts(nlhs, 2, nrhs, 1, kUsage);
  const mxArray* image = prhs[kInImage];
  // The data before the dimensions (see readDoubleMatrix).
  const bool numeric =
      (mxIsNumeric(image) || mxIsLogical(image)) && !mxIsComplex(image) && !mxIsSparse(image);
  const void* data = numeric ? mxGetData(image) : nullptr;
  if (!numeric || mxGetNumberOfDimensions(image) != 2) {
    char got[96];
    describeArray(image, got, sizeof got);
    throw CallError("invalidImage",
                    "BW must be a real, full 2-D logical or numeric matrix (got %s).", got);
  }
  const std::int32_t n = nrhs > kInCount ? readPointCount(prhs[kInCount]) : kDefaultPointCount;
  const std::size_t rows = mxGetM(image), cols = mxGetN(image);
  std::size_t count = 0;
  if (!multiplySizes(rows, cols, &count)) throw std::bad_alloc();

  std::vector<std::size_t> boundary;
  {
    const std::unique_ptr<std::uint8_t[]> marks(new std::uint8_t[count > 0 ? count : 1]);
    readForeground(image, data, count, marks.get());
    if (!traceLargestRegion(marks.get(), rows, cols, &boundary)) {
      throw CallError("noForeground", "BW has no nonzero element.");
    }
  }
  const std::size_t steps = boundarySteps(boundary);
  if (steps < static_cast<std::size_t>(n)) {
    throw CallError("regionTooSmall",
                    "the largest region's boundary has %zu pixel steps, fewer than n = %d; "
                    "ask for at most %zu points.",
                    steps, n, steps);
  }
  // The traced pixels as x = column, y = row, 1-based.
  OwnedOutput B(createOutputMatrix(2, boundary.size()));
  double* xy = mxGetPr(B.get());
  for (std::size_t k = 0; k < boundary.size(); ++k) {
    xy[2 * k] = static_cast<double>(boundary[k] / rows + 1);
    xy[2 * k + 1] = static_cast<double>(boundary[k] % rows + 1);
  }
  std::vector<std::size_t>().swap(boundary);
  OwnedOutput P(createOutputMatrix(2, static_cast<std::size_t>(n)));
  if (resampleClosedContour(xy, mxGetN(B.get()), static_cast<std::size_t>(n), mxGetPr(P.get())) !=
      ResampleStatus::kResampled) {
    throw CallError("internalError", "the traced boundary could not be resampled.");
  }
  // P alone has had its room; B returned beside it needs theirs together.
  if (nlhs > kOutB) requireRoomForHostCopies(outputBytes(B.get()) + outputBytes(P.get()));
  plhs[kOutP] = P.release();
  if (nlhs > kOutB) plhs[kOutB] = B.release();
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  runGateway("maskcontour", [&] { maskContourCall(nlhs, plhs, nrhs, prhs); });
}
