// out = tentdiff(a, b, c): rows for dispatch/, the two distance/ files and this
// gateway.
#include "probe.h"

extern "C" int probeDispatch(double, double, double, double*);
extern "C" int probeDistance(double, double, double, double*);
extern "C" int probeDistanceAvx2(double, double, double, double*);
PROBE(probeGateway)

void mexFunction(int, mxArray* plhs[], int, const mxArray* prhs[]) {
  const ProbeEntry entries[] = {{probeDispatch, kPlain},
                                {probeDistance, kPlain},
                                {probeDistanceAvx2, kAvx2},
                                {probeGateway, kPlain}};
  reportProbes(entries, 4, plhs, prhs);
}
