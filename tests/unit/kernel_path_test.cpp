// RINGMATCH_KERNEL_PATH as selectKernelPath reads it at every call: a path
// this CPU has is taken, anything else gives the best path.

#include "dispatch/kernel_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

void setPathVariable(const char* value) {
#if defined(_WIN32)
  _putenv_s("RINGMATCH_KERNEL_PATH", value == nullptr ? "" : value);
#else
  if (value == nullptr) {
    unsetenv("RINGMATCH_KERNEL_PATH");
  } else {
    setenv("RINGMATCH_KERNEL_PATH", value, 1);
  }
#endif
}

// The best path of this build on this CPU, found without the dispatch: the
// vector path the build has, where the CPU runs it.
bool cpuRunsAvx2() {
#if defined(RINGMATCH_HAVE_AVX2)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

KernelPath bestSupported() {
#if defined(RINGMATCH_HAVE_NEON)
  return KernelPath::kNeon;
#else
  return cpuRunsAvx2() ? KernelPath::kAvx2 : KernelPath::kScalar;
#endif
}

TEST(KernelPath, EnvironmentVariableValues) {
  const KernelPath best = bestSupported();
  struct Case {
    const char* value;  // nullptr: unset
    KernelPath expected;
  };
#if defined(RINGMATCH_HAVE_NEON)
  const bool neon = true;
#else
  const bool neon = false;
#endif
  // Each named path: itself where this build and CPU have it, else the best.
  const std::vector<Case> cases = {
      {nullptr, best},
      {"", best},
      {"scalar", KernelPath::kScalar},
      {"avx2", cpuRunsAvx2() ? KernelPath::kAvx2 : best},
      {"neon", neon ? KernelPath::kNeon : best},
      {"avx512", best},
      {"bogus", best},
      {"SCALAR", best},
      {"scalar ", best},
      {"avx2x", best},
  };
  EXPECT_EQ(kernelPathSupported(KernelPath::kAvx2), cpuRunsAvx2());
  EXPECT_EQ(kernelPathSupported(KernelPath::kNeon), neon);
  for (const Case& c : cases) {
    setPathVariable(c.value);
    EXPECT_EQ(selectKernelPath(), c.expected) << (c.value ? c.value : "(unset)");
  }
  setPathVariable(nullptr);
}

}  // namespace
