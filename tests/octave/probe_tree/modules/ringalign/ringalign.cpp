// out = ringalign(a, b, c): rows for dispatch/, align/ and this gateway.
#include "probe.h"

extern "C" int probeDispatch(double, double, double, double*);
extern "C" int probeAlign(double, double, double, double*);
PROBE(probeRingalignGateway)

void mexFunction(int, mxArray* plhs[], int, const mxArray* prhs[]) {
  const ProbeEntry entries[] = {
      {probeDispatch, kPlain}, {probeAlign, kPlain}, {probeRingalignGateway, kPlain}};
  reportProbes(entries, 3, plhs, prhs);
}
