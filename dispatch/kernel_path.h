#pragma once

// Which instruction set the kernels run on. Chosen at call time, never when a
// module is loaded: the best path this CPU supports, unless a test forced one
// (forceKernelPath) or the environment names one (RINGMATCH_KERNEL_PATH =
// scalar or avx2; avx512 is taken as the best path, since no kernel of its
// own exists; a path the CPU lacks falls back to the best it has).
// Every path gives bit-identical results.
//
// A new path is one enumerator, its entry in kKernelPaths, its case in
// kernelPathSupported and kernelPathName, and one case in each kernel's
// dispatch.

enum class KernelPath { kScalar = 0, kAvx2 = 1 };

// Every path, the portable one first and then from the least to the most
// preferred; tests and benchmarks run each one that kernelPathSupported.
inline constexpr KernelPath kKernelPaths[] = {KernelPath::kScalar, KernelPath::kAvx2};

// True for the paths that run vector kernels, false for the portable one.
constexpr bool isVectorPath(KernelPath path) { return path != KernelPath::kScalar; }

// True when this CPU (and the build) can run the path.
bool kernelPathSupported(KernelPath path);

// The path the next kernel call takes.
KernelPath selectKernelPath();

// Forces the path of later calls (a supported one); clearKernelPathForce undoes it.
void forceKernelPath(KernelPath path);
void clearKernelPathForce();

const char* kernelPathName(KernelPath path);
