#include "dispatch/kernel_path.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[maybe_unused]] bool cpuHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

// The most preferred supported path.
KernelPath bestPath() {
  KernelPath best = KernelPath::kScalar;
  for (KernelPath path : kKernelPaths) {
    if (kernelPathSupported(path)) best = path;
  }
  return best;
}

// The path itself when supported, else the best supported one.
KernelPath supportedOrBest(KernelPath wanted) {
  return kernelPathSupported(wanted) ? wanted : bestPath();
}

}  // namespace

bool kernelPathSupported(KernelPath path) {
  switch (path) {
    case KernelPath::kScalar:
      return true;
    case KernelPath::kAvx2:
#if defined(RINGMATCH_HAVE_AVX2)
      return cpuHasAvx2();
#else
      return false;
#endif
    case KernelPath::kNeon:
#if defined(RINGMATCH_HAVE_NEON)
      return true;
#else
      return false;
#endif
  }
  return false;
}

namespace {

KernelPath chooseKernelPath() {
  if (const char* named = std::getenv("RINGMATCH_KERNEL_PATH")) {
    for (KernelPath path : kKernelPaths) {
      if (std::strcmp(named, kernelPathName(path)) == 0) return supportedOrBest(path);
    }
    // Kept for scripts written when an AVX-512 path was planned: the best path.
    if (std::strcmp(named, "avx512") == 0) return bestPath();
  }
  return bestPath();
}

}  // namespace

KernelPath selectKernelPath() {
  const KernelPath path = chooseKernelPath();
#if defined(RINGMATCH_PATH_LOG)
  // The tests' build of the modules (build/octave_probe) says which path each
  // call took, a line per choice appended to the file that RINGMATCH_PATH_LOG
  // names, so that a test of RINGMATCH_KERNEL_PATH can fail. Nothing of the
  // host is touched and nothing is kept between calls.
  if (const char* log = std::getenv("RINGMATCH_PATH_LOG")) {
    if (std::FILE* file = std::fopen(log, "a")) {
      std::fprintf(file, "%s\n", kernelPathName(path));
      std::fclose(file);
    }
  }
#endif
  return path;
}

const char* kernelPathName(KernelPath path) {
  switch (path) {
    case KernelPath::kScalar:
      return "scalar";
    case KernelPath::kAvx2:
      return "avx2";
    case KernelPath::kNeon:
      return "neon";
  }
  return "unknown";
}
