// D = tentdiff(A, B)

#include "distance/column_distance.h"
#include "host/pairwise_gateway.h"

using namespace ringmatch;

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  runGateway("tentdiff", [&] {
    pairwiseDistanceCall(distanceKernels(callIsa()).tentDiff, "D = tentdiff(A, B)", nlhs, plhs,
                         nrhs, prhs);
  });
}
