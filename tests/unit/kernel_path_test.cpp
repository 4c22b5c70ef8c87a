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

KernelPath bestSupported() {
  KernelPath best = KernelPath::kScalar;
  for (KernelPath path : kKernelPaths) {
    if (kernelPathSupported(path)) best = path;
  }
  return best;
}

TEST(KernelPath, EnvironmentVariableValues) {
  const KernelPath best = bestSupported();
  struct Case {
    const char* value;  // nullptr: unset
    KernelPath expected;
  };
  std::vector<Case> cases = {
      {nullptr, best},   {"", best},      {"scalar", KernelPath::kScalar},
      {"avx512", best},  {"bogus", best}, {"SCALAR", best},
      {"scalar ", best}, {"avx2x", best},
  };
  // Each named path: itself where this CPU has it, else the best.
  for (KernelPath path : kKernelPaths) {
    cases.push_back({kernelPathName(path), kernelPathSupported(path) ? path : best});
  }
  for (const Case& c : cases) {
    setPathVariable(c.value);
    EXPECT_EQ(selectKernelPath(), c.expected) << (c.value ? c.value : "(unset)");
  }
  // A forced path wins over the variable.
  setPathVariable("bogus");
  forceKernelPath(KernelPath::kScalar);
  EXPECT_EQ(selectKernelPath(), KernelPath::kScalar);
  clearKernelPathForce();
  setPathVariable(nullptr);
}

}  // namespace
