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

// Allocations through every form of operator new, and on Linux the mappings
// of the large-page buffers (tests/gateway/allocation_failure.cpp).
// The number-th allocation from now fails (1: the next one), once; 0 disarms.
void failAllocationNumber(long number);
// Allocations asked for so far, failed ones included.
long allocationsMade();
// Blocks from operator new not yet deleted, and their bytes.
long liveAllocations();
std::size_t liveAllocatedBytes();
// The most bytes held through operator new since resetPeakAllocatedBytes.
void resetPeakAllocatedBytes();
std::size_t peakAllocatedBytes();
// Bytes mapped by the large-page buffers and not yet unmapped (0 where they
// are not counted: systems without them).
std::size_t liveMappedBytes();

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
  const long buffersBefore = liveAllocations();
  const std::size_t mappedBefore = liveMappedBytes();
  {
    const GatewayCall call = callGateway(entry, bad.nlhs, inputs);
    EXPECT_TRUE(call.result.raised);
    EXPECT_EQ(call.result.identifier, module + ":" + bad.mnemonic);
    EXPECT_EQ(call.result.message.rfind(module + ": ", 0), 0u) << call.result.message;
    for (const ArrayPtr& slot : call.outputs) EXPECT_FALSE(slot);
    EXPECT_EQ(call.leakedArrays, 0u);
    EXPECT_EQ(call.result.printed, "");
  }
  // Counted once the call's record (its strings) is gone.
  const long buffersAfter = liveAllocations();
  EXPECT_EQ(buffersAfter, buffersBefore);
  EXPECT_EQ(liveMappedBytes(), mappedBefore);
}

namespace allocation_sweep {
inline MexEntry gEntry = nullptr;
inline long gFailing = 0;
inline long gMade = 0;
// The entry with the failure armed for the call alone, not for the harness
// around it; gMade is what the call asked for.
inline void armedEntry(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  const long before = allocationsMade();
  failAllocationNumber(gFailing);
  try {
    gEntry(nlhs, plhs, nrhs, prhs);
  } catch (...) {
    failAllocationNumber(0);
    gMade = allocationsMade() - before;
    throw;
  }
  failAllocationNumber(0);
  gMade = allocationsMade() - before;
}
}  // namespace allocation_sweep

// An output as bytes: its class, its dimensions and its elements (real
// part; the sweep's calls make no complex outputs), of any class.
inline std::vector<unsigned char> outputBytes(const mxArray* array) {
  std::vector<unsigned char> bytes;
  if (array == nullptr) return bytes;
  const auto append = [&bytes](const void* data, std::size_t size) {
    const unsigned char* first = static_cast<const unsigned char*>(data);
    bytes.insert(bytes.end(), first, first + size);
  };
  const mxClassID classId = mxGetClassID(array);
  append(&classId, sizeof classId);
  append(mxGetDimensions(array), mxGetNumberOfDimensions(array) * sizeof(mwSize));
  if (const void* data = mxGetData(array)) {
    append(data, mxGetNumberOfElements(array) * classElementBytes(classId));
  }
  return bytes;
}

// What a call under the sweep gave, kept in plain values so that nothing
// of it holds memory when the live allocations are counted.
struct SweptCall {
  long made = 0;  // allocations the call asked for
  bool raised = false;
  bool identifiedOutOfMemory = false;  // "<module>:outOfMemory", "<module>: ..."
  bool storedNothing = true;
  bool sameAsPlain = false;  // outputs and printed text as without a failure
  std::size_t leakedArrays = 0;
};

inline SweptCall sweptCall(MexEntry entry, const std::string& module, int nlhs,
                           const std::vector<const mxArray*>& inputs, long failing,
                           const std::vector<std::vector<unsigned char>>& plainOutputs,
                           const std::string& plainPrinted) {
  allocation_sweep::gEntry = entry;
  allocation_sweep::gFailing = failing;
  const GatewayCall call = callGateway(allocation_sweep::armedEntry, nlhs, inputs);
  allocation_sweep::gFailing = 0;
  SweptCall out;
  out.made = allocation_sweep::gMade;
  out.raised = call.result.raised;
  out.identifiedOutOfMemory = call.result.identifier == module + ":outOfMemory" &&
                              call.result.message.rfind(module + ": ", 0) == 0;
  out.sameAsPlain =
      call.result.printed == plainPrinted && call.outputs.size() == plainOutputs.size();
  for (std::size_t k = 0; k < call.outputs.size(); ++k) {
    const ArrayPtr& slot = call.outputs[k];
    out.storedNothing &= !slot;
    if (out.sameAsPlain) {
      out.sameAsPlain = outputBytes(slot.get()) == plainOutputs[k];
    }
  }
  out.leakedArrays = call.leakedArrays;
  return out;
}

// Fails the 1st, 2nd, ... allocation of the call in turn until it makes no
// more: each failure raises "<module>:outOfMemory", stores nothing and leaves
// no block, mapping or array behind, or (where a failure is absorbed) the
// call returns what it returns without one. Returns the allocations of the
// call when none fails.
inline long expectEveryAllocationFailsCleanly(MexEntry entry, const std::string& module, int nlhs,
                                              const std::vector<const mxArray*>& inputs) {
  std::vector<std::vector<unsigned char>> plainOutputs;
  std::string plainPrinted;
  long made = 0;
  {
    allocation_sweep::gEntry = entry;
    allocation_sweep::gFailing = 0;
    const GatewayCall plain = callGateway(allocation_sweep::armedEntry, nlhs, inputs);
    EXPECT_FALSE(plain.result.raised) << plain.result.message;
    made = allocation_sweep::gMade;
    for (const ArrayPtr& slot : plain.outputs) plainOutputs.push_back(outputBytes(slot.get()));
    plainPrinted = plain.result.printed;
  }
  for (long failing = 1; failing <= made + 1; ++failing) {
    const long buffersBefore = liveAllocations();
    const std::size_t mappedBefore = liveMappedBytes();
    const SweptCall call =
        sweptCall(entry, module, nlhs, inputs, failing, plainOutputs, plainPrinted);
    const long buffersAfter = liveAllocations();
    const std::size_t mappedAfter = liveMappedBytes();
    SCOPED_TRACE("allocation " + std::to_string(failing) + " of " + std::to_string(made) +
                 " fails");
    EXPECT_EQ(call.made >= failing, failing <= made);
    if (call.raised) {
      EXPECT_TRUE(call.identifiedOutOfMemory);
      EXPECT_TRUE(call.storedNothing);
    } else {
      EXPECT_TRUE(call.sameAsPlain);
    }
    EXPECT_EQ(call.leakedArrays, 0u);
    EXPECT_EQ(buffersAfter, buffersBefore);
    EXPECT_EQ(mappedAfter, mappedBefore);
  }
  return made;
}
