// The user's switch RINGMATCH_KERNEL_PATH as callIsa reads it at every
// gateway call: a path this CPU has is taken, anything else gives the best
// path; bestIsa is this CPU's best.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dispatch/isa.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <cpuid.h>
#endif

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
  return cpuRunsAvx2() ? Isa::kAvx2 : Isa::kBaseline;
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
      {"scalar", Isa::kBaseline},
      {"avx2", cpuRunsAvx2() ? Isa::kAvx2 : best},
      {"neon", neon ? Isa::kNeon : best},
      {"avx512", best},
      {"baseline", best},
      {"bogus", best},
      {"SCALAR", best},
      {"scalar ", best},
      {"avx2x", best},
  };
  EXPECT_EQ(isaSupported(Isa::kAvx2), cpuRunsAvx2());
  EXPECT_EQ(isaSupported(Isa::kNeon), neon);
  EXPECT_EQ(bestIsa(), best);
  for (const Case& c : cases) {
    setPathVariable(c.value);
    EXPECT_EQ(callIsa(), c.expected) << (c.value ? c.value : "(unset)");
  }
  setPathVariable(nullptr);
}

// The AVX2 check on given CPUID and XGETBV values, as MSVC builds read them:
// every need missing in turn, and values a reader never takes (a leaf above
// the highest one, XCR0 without OSXSAVE).
TEST(X86CpuReport, Avx2NeedsEveryBit) {
  constexpr std::uint32_t kFma = 1u << 12, kOsXsave = 1u << 27, kAvx = 1u << 28;
  constexpr std::uint32_t kAvx2 = 1u << 5;
  const X86CpuReport full = {0xd, kFma | kOsXsave | kAvx, kAvx2, 0x7};
  struct Case {
    const char* what;
    X86CpuReport report;
    bool runsAvx2;
  };
  const Case cases[] = {
      {"AVX2, FMA, OS saves YMM", full, true},
      {"AVX-512 state saved too", {0xd, full.leaf1Ecx, full.leaf7Ebx, 0xe7}, true},
      {"every other bit set", {7, ~0u, ~0u, ~std::uint64_t{0}}, true},
      {"OS saves XMM only", {0xd, full.leaf1Ecx, kAvx2, 0x3}, false},
      {"OS saves YMM, not XMM", {0xd, full.leaf1Ecx, kAvx2, 0x5}, false},
      {"OS saves nothing", {0xd, full.leaf1Ecx, kAvx2, 0}, false},
      {"no OSXSAVE: XCR0 not read", {0xd, kFma | kAvx, kAvx2, 0x7}, false},
      {"no AVX", {0xd, kFma | kOsXsave, kAvx2, 0x7}, false},
      {"no FMA", {0xd, kOsXsave | kAvx, kAvx2, 0x7}, false},
      {"no AVX2", {0xd, full.leaf1Ecx, ~kAvx2, 0x7}, false},
      {"leaf 7 above the highest leaf", {6, full.leaf1Ecx, kAvx2, 0x7}, false},
      {"leaf 1 above the highest leaf", {0, full.leaf1Ecx, kAvx2, 0x7}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(x86ReportRunsAvx2(c.report), c.runsAvx2) << c.what;
}

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
// This CPU's own registers, read as MSVC builds read them, against GCC's
// builtin, which GNU builds ask.
TEST(X86CpuReport, AgreesWithTheBuiltinOnThisCpu) {
  X86CpuReport report;
  unsigned a = 0, b = 0, c = 0, d = 0;
  __cpuid(0, a, b, c, d);
  report.maxLeaf = a;
  if (report.maxLeaf >= 1) {
    __cpuid(1, a, b, c, d);
    report.leaf1Ecx = c;
  }
  if (report.maxLeaf >= 7) {
    __cpuid_count(7, 0, a, b, c, d);
    report.leaf7Ebx = b;
  }
  if ((report.leaf1Ecx & (1u << 27)) != 0) {
    unsigned low = 0, high = 0;
    asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    report.xcr0 = (std::uint64_t{high} << 32) | low;
  }
  __builtin_cpu_init();
  EXPECT_EQ(x86ReportRunsAvx2(report),
            __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"));
}
#endif

// The names: the variable's documented values, and the sets' own names.
TEST(KernelPath, Names) {
  const char* values[] = {"scalar", "avx2", "neon"};
  const char* names[] = {"baseline", "avx2", "neon"};
  for (int k = 0; k < 3; ++k) {
    EXPECT_STREQ(kernelPathValue(kIsas[k]), values[k]);
    EXPECT_STREQ(isaName(kIsas[k]), names[k]);
  }
}

}  // namespace
