#pragma once

// A stand-in source tree for build_modules: every file reports how it was
// compiled, so a test can check the flags chosen per file and per module.

#include "mex.h"

enum {
  kSawAvx2 = 1,     // __AVX2__
  kSawFma = 2,      // __FMA__
  kSawHaveAvx2 = 8  // RINGMATCH_HAVE_AVX2
};

#if defined(__AVX2__)
#define PROBE_AVX2 kSawAvx2
#else
#define PROBE_AVX2 0
#endif
#if defined(__FMA__)
#define PROBE_FMA kSawFma
#else
#define PROBE_FMA 0
#endif
#if defined(RINGMATCH_HAVE_AVX2)
#define PROBE_HAVE_AVX2 kSawHaveAvx2
#else
#define PROBE_HAVE_AVX2 0
#endif

// Defines name(a, b, c, &product): the flags this file saw, and a * b + c as
// this file computes it (it differs when contracted into a fused multiply-add).
#define PROBE(name)                                                    \
  extern "C" int name(double a, double b, double c, double* product) { \
    *product = a * b + c;                                              \
    return PROBE_AVX2 | PROBE_FMA | PROBE_HAVE_AVX2;                   \
  }

using ProbeFunction = int (*)(double, double, double, double*);
enum ProbeIsa { kPlain, kAvx2 };
struct ProbeEntry {
  ProbeFunction function;
  ProbeIsa isa;
};

// out = probe(a, b, c): one row [flags, a * b + c] per entry; NaN for a file
// whose instruction set this CPU lacks (it is not run).
inline void reportProbes(const ProbeEntry* entries, int count, mxArray* plhs[],
                         const mxArray* prhs[]) {
  const double a = mxGetScalar(prhs[0]);
  const double b = mxGetScalar(prhs[1]);
  const double c = mxGetScalar(prhs[2]);
  mxArray* out = mxCreateDoubleMatrix(count, 2, mxREAL);
  double* data = mxGetPr(out);
  __builtin_cpu_init();
  const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  for (int k = 0; k < count; ++k) {
    const bool runs = entries[k].isa == kPlain || (entries[k].isa == kAvx2 && avx2);
    double product = 0.0;
    double flags = mxGetNaN();
    if (runs) {
      flags = entries[k].function(a, b, c, &product);
    } else {
      product = mxGetNaN();
    }
    data[k] = flags;
    data[k + count] = product;
  }
  plhs[0] = out;
}
