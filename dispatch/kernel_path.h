#pragma once

// Which instruction set the kernels run on. Chosen at call time, never when a
// module is loaded: the best path this CPU supports, unless a test forced one
// (forceKernelPath) or the environment names one (RINGMATCH_KERNEL_PATH =
// scalar, avx2 or avx512; a path the CPU lacks falls back to the best it has).
// Every path gives bit-identical results.

enum class KernelPath { kScalar = 0, kAvx2 = 1, kAvx512 = 2 };

// True when this CPU (and the build) can run the path.
bool kernelPathSupported(KernelPath path);

// The path the next kernel call takes.
KernelPath selectKernelPath();

// Forces the path of later calls (a supported one); clearKernelPathForce undoes it.
void forceKernelPath(KernelPath path);
void clearKernelPathForce();

const char* kernelPathName(KernelPath path);
