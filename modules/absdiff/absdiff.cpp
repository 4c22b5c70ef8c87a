// D = absdiff(A, B)

#include "distance/column_distance.h"
#include "host/pairwise_gateway.h"

using namespace ringmatch;

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  runGateway("absdiff", [&] {
    pairwiseDistanceCall(distanceKernels(callIsa()).absDiff, "D = absdiff(A, B)", nlhs, plhs, nrhs,
                         prhs);
  });
}
