#pragma once

// The kernel path of later calls, chosen as a user chooses it: through
// RINGMATCH_KERNEL_PATH, which selectKernelPath reads at every call
// (dispatch/kernel_path.h). For tests, stress programs and benchmarks; the
// modules hold no switch of their own for it.

#include <cstdlib>

#include "dispatch/kernel_path.h"

// Later calls take path where this CPU has it, else the best path.
inline void useKernelPath(KernelPath path) {
#if defined(_WIN32)
  _putenv_s("RINGMATCH_KERNEL_PATH", kernelPathName(path));
#else
  setenv("RINGMATCH_KERNEL_PATH", kernelPathName(path), 1);
#endif
}

// Later calls take the best path (the variable unset).
inline void useBestKernelPath() {
#if defined(_WIN32)
  _putenv_s("RINGMATCH_KERNEL_PATH", "");
#else
  unsetenv("RINGMATCH_KERNEL_PATH");
#endif
}
