#pragma once

// Building host arrays, calling a gateway through the standalone host, and
// the checks that the gateway tests share.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/gateway/host_arrays.h"

// Fails the next new[] after `allowed` successful ones, once; -1 disarms it.
void failArrayAllocationAfter(long allowed);
// new[] allocations not yet released with delete[].
long liveArrayAllocations();
// Bytes held through new[]: now, and at most since resetPeakArrayBytes.
std::size_t liveArrayBytes();
void resetPeakArrayBytes();
std::size_t peakArrayBytes();

// A call that must fail: its inputs (made afresh for each run), the outputs
// requested, and the identifier's part after "<module>:".
struct BadCall {
  const char* name;
  std::function<std::vector<ArrayPtr>()> inputs;
  int nlhs;
  const char* mnemonic;
  // Its inputs alone hold 4 GiB or more, which no 32-bit address space has
  // room for: the call cannot be made there.
  bool needs64BitAddressSpace = false;
};

inline void PrintTo(const BadCall& bad, std::ostream* out) { *out << bad.name; }

// The inputs made by each maker in turn, for the tables of bad calls.
template <class... Makers>
std::vector<ArrayPtr> list(Makers... makers) {
  std::vector<ArrayPtr> out;
  (out.push_back(makers()), ...);
  return out;
}

// The call raises "<module>:<mnemonic>" with a message that names the module,
// stores nothing, prints nothing and leaves no array or buffer behind.
inline void expectCleanError(MexEntry entry, const std::string& module, const BadCall& bad) {
  if (bad.needs64BitAddressSpace && sizeof(void*) < 8) {
    GTEST_SKIP() << "its inputs hold 4 GiB or more, beyond a 32-bit address space";
  }
  const std::vector<ArrayPtr> owned = bad.inputs();
  std::vector<const mxArray*> inputs;
  for (const ArrayPtr& array : owned) inputs.push_back(array.get());
  const long buffersBefore = liveArrayAllocations();
  const GatewayCall call = callGateway(entry, bad.nlhs, inputs);
  EXPECT_TRUE(call.result.raised);
  EXPECT_EQ(call.result.identifier, module + ":" + bad.mnemonic);
  EXPECT_EQ(call.result.message.rfind(module + ": ", 0), 0u) << call.result.message;
  for (const ArrayPtr& slot : call.outputs) EXPECT_FALSE(slot);
  EXPECT_EQ(call.leakedArrays, 0u);
  EXPECT_EQ(liveArrayAllocations(), buffersBefore);
  EXPECT_EQ(call.result.printed, "");
}
