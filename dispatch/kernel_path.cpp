#include "kernel_path.h"

#include <cstdlib>
#include <cstring>

namespace {

bool gForced = false;
KernelPath gForcedPath = KernelPath::kScalar;

[[maybe_unused]] bool cpuHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

[[maybe_unused]] bool cpuHasAvx512() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return cpuHasAvx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512vl");
#else
  return false;
#endif
}

KernelPath bestSupported(KernelPath wanted) {
  if (wanted == KernelPath::kAvx512 && !kernelPathSupported(KernelPath::kAvx512)) {
    wanted = KernelPath::kAvx2;
  }
  if (wanted == KernelPath::kAvx2 && !kernelPathSupported(KernelPath::kAvx2)) {
    wanted = KernelPath::kScalar;
  }
  return wanted;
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
    case KernelPath::kAvx512:
#if defined(RINGMATCH_HAVE_AVX512)
      return cpuHasAvx512();
#else
      return false;
#endif
  }
  return false;
}

KernelPath selectKernelPath() {
  if (gForced) return gForcedPath;
  if (const char* named = std::getenv("RINGMATCH_KERNEL_PATH")) {
    if (std::strcmp(named, "scalar") == 0) return KernelPath::kScalar;
    if (std::strcmp(named, "avx2") == 0) return bestSupported(KernelPath::kAvx2);
    if (std::strcmp(named, "avx512") == 0) return bestSupported(KernelPath::kAvx512);
  }
  return bestSupported(KernelPath::kAvx512);
}

void forceKernelPath(KernelPath path) {
  gForced = true;
  gForcedPath = bestSupported(path);
}

void clearKernelPathForce() { gForced = false; }

const char* kernelPathName(KernelPath path) {
  switch (path) {
    case KernelPath::kScalar:
      return "scalar";
    case KernelPath::kAvx2:
      return "avx2";
    case KernelPath::kAvx512:
      return "avx512";
  }
  return "unknown";
}
