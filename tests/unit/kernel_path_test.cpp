// RINGMATCH_KERNEL_PATH as selectIsa reads it at every call: a path
// this CPU has is taken, anything else gives the best path.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "dispatch/isa.h"

using namespace ringmatch;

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

Isa bestSupported() {
#if defined(RINGMATCH_HAVE_NEON)
  return Isa::kNeon;
#else
  return cpuRunsAvx2() ? Isa::kAvx2 : Isa::kPortable;
#endif
}

TEST(Isa, EnvironmentVariableValues) {
  const Isa best = bestSupported();
  struct Case {
    const char* value;  // nullptr: unset
    Isa expected;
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
      {"scalar", Isa::kPortable},
      {"avx2", cpuRunsAvx2() ? Isa::kAvx2 : best},
      {"neon", neon ? Isa::kNeon : best},
      {"avx512", best},
      {"bogus", best},
      {"SCALAR", best},
      {"scalar ", best},
      {"avx2x", best},
  };
  EXPECT_EQ(isaSupported(Isa::kAvx2), cpuRunsAvx2());
  EXPECT_EQ(isaSupported(Isa::kNeon), neon);
  for (const Case& c : cases) {
    setPathVariable(c.value);
    EXPECT_EQ(selectIsa(), c.expected) << (c.value ? c.value : "(unset)");
  }
  setPathVariable(nullptr);
}

// The names: the variable's documented values, and the sets' own names.
TEST(KernelPath, Names) {
  const char* values[] = {"scalar", "avx2", "neon"};
  const char* names[] = {"portable", "avx2", "neon"};
  for (int k = 0; k < 3; ++k) {
    EXPECT_STREQ(kernelPathValue(kIsas[k]), values[k]);
    EXPECT_STREQ(isaName(kIsas[k]), names[k]);
  }
}

}  // namespace
