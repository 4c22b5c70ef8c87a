#pragma once

// The instruction set of later gateway calls, chosen as a user chooses it:
// through RINGMATCH_KERNEL_PATH, which each gateway reads once per call
// (callIsa, dispatch/isa.h). For the gateway fuzzer, which drives whole
// modules; the logic's own tests pass an instruction set to it instead.

#include <cstdlib>

#include "dispatch/isa.h"

namespace ringmatch {

// Later calls take isa where this CPU has it, else the best.
inline void useIsa(Isa isa) {
#if defined(_WIN32)
  _putenv_s("RINGMATCH_KERNEL_PATH", kernelPathValue(isa));
#else
  setenv("RINGMATCH_KERNEL_PATH", kernelPathValue(isa), 1);
#endif
}

// Later calls take the best (the variable unset).
inline void useBestIsa() {
#if defined(_WIN32)
  _putenv_s("RINGMATCH_KERNEL_PATH", "");
#else
  unsetenv("RINGMATCH_KERNEL_PATH");
#endif
}

}  // namespace ringmatch
