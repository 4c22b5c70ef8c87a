#include "dispatch/isa.h"

#include <cstdlib>
#include <cstring>

#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
#include <intrin.h>
#define RINGMATCH_CPUID_INTRINSICS 1
#endif

namespace ringmatch {

bool x86ReportRunsAvx2(const X86CpuReport& report) {
  constexpr std::uint32_t kFma = 1u << 12, kOsXsave = 1u << 27, kAvx = 1u << 28;
  constexpr std::uint32_t kAvx2 = 1u << 5;
  constexpr std::uint64_t kXmmAndYmmState = (1u << 1) | (1u << 2);
  const std::uint32_t leaf1 = report.maxLeaf >= 1 ? report.leaf1Ecx : 0;
  const std::uint32_t leaf7 = report.maxLeaf >= 7 ? report.leaf7Ebx : 0;
  if ((leaf1 & kOsXsave) == 0) return false;
  const bool osSavesYmm = (report.xcr0 & kXmmAndYmmState) == kXmmAndYmmState;
  return osSavesYmm && (leaf1 & kAvx) != 0 && (leaf1 & kFma) != 0 && (leaf7 & kAvx2) != 0;
}

namespace {

#if defined(RINGMATCH_CPUID_INTRINSICS)
// Reads only what the CPU has: leaf 7 when leaf 0 lists it, XCR0 when OSXSAVE
// says that XGETBV may run.
[[maybe_unused]] X86CpuReport readX86Cpu() {
  X86CpuReport report;
  int registers[4];  // EAX, EBX, ECX, EDX
  __cpuid(registers, 0);
  report.maxLeaf = static_cast<std::uint32_t>(registers[0]);
  if (report.maxLeaf >= 1) {
    __cpuid(registers, 1);
    report.leaf1Ecx = static_cast<std::uint32_t>(registers[2]);
  }
  if (report.maxLeaf >= 7) {
    __cpuidex(registers, 7, 0);
    report.leaf7Ebx = static_cast<std::uint32_t>(registers[1]);
  }
  if ((report.leaf1Ecx & (1u << 27)) != 0) report.xcr0 = _xgetbv(0);
  return report;
}
#endif

[[maybe_unused]] bool cpuHasAvx2() {
#if defined(RINGMATCH_CPUID_INTRINSICS)
  return x86ReportRunsAvx2(readX86Cpu());
#elif defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

// The set itself when supported, else the best supported one.
Isa supportedOrBest(Isa wanted) { return isaSupported(wanted) ? wanted : bestIsa(); }

}  // namespace

bool isaSupported(Isa isa) {
  switch (isa) {
    case Isa::kBaseline:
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

Isa bestIsa() {
  Isa best = Isa::kBaseline;
  for (Isa isa : kIsas) {
    if (isaSupported(isa)) best = isa;
  }
  return best;
}

Isa callIsa() {
  if (const char* named = std::getenv("RINGMATCH_KERNEL_PATH")) {
    for (Isa isa : kIsas) {
      if (std::strcmp(named, kernelPathValue(isa)) == 0) return supportedOrBest(isa);
    }
  }
  return bestIsa();
}

const char* isaName(Isa isa) {
  switch (isa) {
    case Isa::kBaseline:
      return "baseline";
    case Isa::kAvx2:
      return "avx2";
    case Isa::kNeon:
      return "neon";
  }
  return "unknown";
}

const char* kernelPathValue(Isa isa) {
  switch (isa) {
    case Isa::kBaseline:
      return "scalar";
    case Isa::kAvx2:
      return "avx2";
    case Isa::kNeon:
      return "neon";
  }
  return "unknown";
}

}  // namespace ringmatch
