#pragma once

#include <cstdint>

namespace ringmatch {

// The instruction sets that the kernels run on. Each kernel family (the
// column distances, the window tables, the window totals and the search's
// bounds passes, the quantized costs, the descriptors' certified sectors)
// holds one table of kernels per set, and the logic takes the set as an
// argument: a gateway chooses it once per call (callIsa) and passes it down;
// tests and benchmarks pass each set they want.
// Every set gives bit-identical results.
//
// kBaseline: what every CPU of the build's target runs, with no check. Its
// kernels are of two forms: the window tables' and totals' and the quantized
// costs' are SSE2 intrinsics wherever the compiler targets SSE2 (every x86-64
// build, 32-bit x86 built for SSE2: dispatch/portable_sse2.h) and plain loops
// elsewhere; the column distances' are plain loops in blocks, which the
// compiler packs into the baseline's vectors (SSE2, Advanced SIMD). kAvx2:
// x86-64 with AVX2 and FMA, detected at run time (RINGMATCH_HAVE_AVX2
// builds). kNeon: AArch64's Advanced SIMD, which every AArch64 CPU has, so it
// is never detected: supported exactly in RINGMATCH_HAVE_NEON builds, which
// are AArch64 builds with the vector kernels on.
//
// A new instruction set is one enumerator, its entry in kIsas, its case in
// isaSupported, isaName and kernelPathValue, and its entry in each family's
// table. A family without a kernel of its own for it takes the baseline one.
enum class Isa { kBaseline = 0, kAvx2 = 1, kNeon = 2 };

// Every instruction set, the baseline first and then from the least to the
// most preferred; tests and benchmarks run each one that isaSupported.
inline constexpr Isa kIsas[] = {Isa::kBaseline, Isa::kAvx2, Isa::kNeon};

// True for the sets that run vector kernels of their own.
constexpr bool isVectorIsa(Isa isa) { return isa != Isa::kBaseline; }

// True when this CPU (and the build) can run the instruction set.
bool isaSupported(Isa isa);

// What an x86 CPU reports about the AVX2 kernels' needs, in its registers'
// own bits. GCC and Clang ask __builtin_cpu_supports, which checks the same;
// MSVC (and clang-cl) read these with __cpuid, __cpuidex and _xgetbv.
struct X86CpuReport {
  std::uint32_t maxLeaf = 0;   // CPUID leaf 0, EAX: the highest basic leaf
  std::uint32_t leaf1Ecx = 0;  // CPUID leaf 1, ECX: FMA (bit 12), OSXSAVE (27), AVX (28)
  std::uint32_t leaf7Ebx = 0;  // CPUID leaf 7, subleaf 0, EBX: AVX2 (bit 5)
  std::uint64_t xcr0 = 0;      // XGETBV(0): the OS saves XMM (bit 1) and YMM (bit 2) state
};

// True when the report shows a CPU with AVX, AVX2 and FMA and an OS that
// saves the YMM registers across context switches (OSXSAVE, then XCR0 bits 1
// and 2). A leaf the CPU does not have (above maxLeaf), and XCR0 without
// OSXSAVE, count as zero whatever the report holds: a reader never executes
// them (XGETBV faults without OSXSAVE).
bool x86ReportRunsAvx2(const X86CpuReport& report);

// The most preferred instruction set that this CPU (and the build) supports.
Isa bestIsa();

// The instruction set of one gateway call, for the gateway to pass down: the
// best this CPU supports, unless the user's switch RINGMATCH_KERNEL_PATH
// names another that it supports (kernelPathValue). Any other value, and a
// set the CPU lacks, gives the best. Reads the environment and the CPU on
// every call, so that Octave's setenv takes effect on the next call.
Isa callIsa();

// "baseline", "avx2", "neon".
const char* isaName(Isa isa);

// The value of RINGMATCH_KERNEL_PATH that chooses isa: "scalar" (its
// documented name for the baseline kernels), "avx2", "neon".
const char* kernelPathValue(Isa isa);

}  // namespace ringmatch
