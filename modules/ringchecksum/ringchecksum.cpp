// digest = ringchecksum(A, B)

#include <cstddef>
#include <cstdint>

#include "checksum/word_checksum.h"
#include "host/mex_boundary.h"

namespace ringmatch {
namespace {

const char kUsage[] = "digest = ringchecksum(A, B)";

void ringchecksumCall(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  requireArgumentCounts(nlhs, 1, nrhs, 2, kUsage);
  if (nrhs > 2) {
    throw CallError("tooManyInputs", "expected 2 inputs, got %d. Usage: %s", nrhs, kUsage);
  }
  const ColumnMatrix a = readDoubleMatrix(prhs[0], "A", "invalidInput");
  const ColumnMatrix b = readDoubleMatrix(prhs[1], "B", "invalidInput");
  OwnedOutput out(createOutputMatrix(1, 4));
  std::uint64_t digest[4];
  wordChecksum(a.data, static_cast<std::size_t>(a.rows), static_cast<std::size_t>(a.cols), b.data,
               static_cast<std::size_t>(b.rows) * static_cast<std::size_t>(b.cols), digest);
  double* written = mxGetPr(out.get());
  // Each figure is below 2^53: the double holds it exactly.
  for (int k = 0; k < 4; ++k) written[k] = static_cast<double>(digest[k]);
  plhs[0] = out.release();
}

}  // namespace
}  // namespace ringmatch

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  ringmatch::runGateway("ringchecksum",
                        [&] { ringmatch::ringchecksumCall(nlhs, plhs, nrhs, prhs); });
}
