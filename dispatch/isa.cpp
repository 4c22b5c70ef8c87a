#include "dispatch/isa.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ringmatch {

namespace {

[[maybe_unused]] bool cpuHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

// The most preferred supported instruction set.
Isa bestIsa() {
  Isa best = Isa::kPortable;
  for (Isa isa : kIsas) {
    if (isaSupported(isa)) best = isa;
  }
  return best;
}

// The set itself when supported, else the best supported one.
Isa supportedOrBest(Isa wanted) { return isaSupported(wanted) ? wanted : bestIsa(); }

}  // namespace

bool isaSupported(Isa isa) {
  switch (isa) {
    case Isa::kPortable:
      return true;
    case Isa::kAvx2:
#if defined(RINGMATCH_HAVE_AVX2)
      return cpuHasAvx2();
#else
      return false;
#endif
    case Isa::kNeon:
#if defined(RINGMATCH_HAVE_NEON)
      return true;
#else
      return false;
#endif
  }
  return false;
}

namespace {

Isa chooseIsa() {
  if (const char* named = std::getenv("RINGMATCH_KERNEL_PATH")) {
    for (Isa isa : kIsas) {
      if (std::strcmp(named, kernelPathValue(isa)) == 0) return supportedOrBest(isa);
    }
    // Kept for scripts written when an AVX-512 kernel was planned: the best.
    if (std::strcmp(named, "avx512") == 0) return bestIsa();
  }
  return bestIsa();
}

}  // namespace

Isa selectIsa() {
  const Isa isa = chooseIsa();
#if defined(RINGMATCH_PATH_LOG)
  // The tests' build of the modules (build/octave_probe) says which
  // instruction set each call took, as its RINGMATCH_KERNEL_PATH value, a line
  // per choice appended to the file that RINGMATCH_PATH_LOG names, so that a
  // test of RINGMATCH_KERNEL_PATH can fail. Nothing of the
  // host is touched and nothing is kept between calls.
  if (const char* log = std::getenv("RINGMATCH_PATH_LOG")) {
    if (std::FILE* file = std::fopen(log, "a")) {
      std::fprintf(file, "%s\n", kernelPathValue(isa));
      std::fclose(file);
    }
  }
#endif
  return isa;
}

const char* isaName(Isa isa) {
  switch (isa) {
    case Isa::kPortable:
      return "portable";
    case Isa::kAvx2:
      return "avx2";
    case Isa::kNeon:
      return "neon";
  }
  return "unknown";
}

const char* kernelPathValue(Isa isa) {
  switch (isa) {
    case Isa::kPortable:
      return "scalar";
    case Isa::kAvx2:
      return "avx2";
    case Isa::kNeon:
      return "neon";
  }
  return "unknown";
}

}  // namespace ringmatch
