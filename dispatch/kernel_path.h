#pragma once

// Which instruction set the kernels run on. Chosen at call time, never when a
// module is loaded: the best path this CPU supports, unless the environment
// names one (RINGMATCH_KERNEL_PATH =
// scalar, avx2 or neon; avx512 is taken as the best path, since no kernel of
// its own exists; a path the CPU lacks, and any other value, falls back to
// the best it has).
// Every path gives bit-identical results.
//
// A new path is one enumerator, its entry in kKernelPaths, its case in
// kernelPathSupported and kernelPathName, and one case in each kernel's
// dispatch. A kernel without a kernel of its own for a path takes the portable
// one there (its dispatch's default case).

// kAvx2: x86-64 with AVX2 and FMA, detected at run time (RINGMATCH_HAVE_AVX2
// builds). kNeon: AArch64's Advanced SIMD, which every AArch64 CPU has, so it
// is never detected: supported exactly in RINGMATCH_HAVE_NEON builds, which
// are AArch64 builds with the vector paths on.
enum class KernelPath { kScalar = 0, kAvx2 = 1, kNeon = 2 };

// Every path, the portable one first and then from the least to the most
// preferred; tests and benchmarks run each one that kernelPathSupported.
inline constexpr KernelPath kKernelPaths[] = {KernelPath::kScalar, KernelPath::kAvx2,
                                              KernelPath::kNeon};

// True for the paths that run vector kernels, false for the portable one.
constexpr bool isVectorPath(KernelPath path) { return path != KernelPath::kScalar; }

// True when this CPU (and the build) can run the path.
bool kernelPathSupported(KernelPath path);

// The path the next kernel call takes.
KernelPath selectKernelPath();

const char* kernelPathName(KernelPath path);
