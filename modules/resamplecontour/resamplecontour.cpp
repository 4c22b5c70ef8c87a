// Q = resamplecontour(P, n)

#include "contour/resample_contour.h"
#include "host/mex_boundary.h"
#include "host/point_count.h"

using namespace ringmatch;

namespace {

const char kUsage[] = "Q = resamplecontour(P, n)";

void resampleContourCall(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  enum { kInContour, kInCount };
  enum { kOutQ };
  requireArgumentCounts(nlhs, 1, nrhs, 1, kUsage);
  const ColumnMatrix P = readDoubleMatrix(prhs[kInContour], "P", "invalidContour");
  if (P.rows != 2 || P.cols < 1) {
    throw CallError("invalidContour",
                    "P must be 2-by-m with m >= 1, one point per column (got %dx%d).", P.rows,
                    P.cols);
  }
  const std::int32_t n = nrhs > kInCount ? readPointCount(prhs[kInCount]) : kDefaultPointCount;
  OwnedOutput Q(createOutputMatrix(2, static_cast<std::size_t>(n)));
  switch (resampleClosedContour(P.data, static_cast<std::size_t>(P.cols),
                                static_cast<std::size_t>(n), mxGetPr(Q.get()))) {
    case ResampleStatus::kNotFinite:
      throw CallError("invalidContour", "P must be finite (it holds NaN or Inf).");
    case ResampleStatus::kZeroLength:
      throw CallError("invalidContour", "P has length zero: all its points are the same.");
    case ResampleStatus::kResampled:
      break;
  }
  plhs[kOutQ] = Q.release();
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  runGateway("resamplecontour", [&] { resampleContourCall(nlhs, plhs, nrhs, prhs); });
}
