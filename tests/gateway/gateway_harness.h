#pragma once

// Building host arrays and calling a gateway through the standalone host.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/standalone/standalone_host.h"

struct ArrayDeleter {
  void operator()(mxArray* array) const { mxDestroyArray(array); }
};
using ArrayPtr = std::unique_ptr<mxArray, ArrayDeleter>;

inline ArrayPtr doubleMatrix(std::size_t rows, std::size_t cols,
                             const std::vector<double>& values) {
  ArrayPtr array(mxCreateDoubleMatrix(rows, cols, mxREAL));
  if (!values.empty())
    std::memcpy(mxGetPr(array.get()), values.data(), values.size() * sizeof(double));
  return array;
}

inline ArrayPtr scalar(double value) { return doubleMatrix(1, 1, {value}); }

inline ArrayPtr numericArray(mxClassID classId, std::initializer_list<mwSize> dims,
                             mxComplexity complexity = mxREAL) {
  const std::vector<mwSize> extents(dims);
  return ArrayPtr(mxCreateNumericArray(extents.size(), extents.data(), classId, complexity));
}

inline std::vector<double> values(const mxArray* array) {
  const double* data = mxGetPr(array);
  return std::vector<double>(data, data + mxGetNumberOfElements(array));
}

// One call: its inputs, the slots it filled, and what it raised or printed.
struct GatewayCall {
  MexCallResult result;
  std::vector<ArrayPtr> outputs;  // one per slot; empty where nothing was stored
  std::size_t leakedArrays = 0;   // live arrays beyond the inputs and outputs
};

inline GatewayCall callGateway(MexEntry entry, int nlhs,
                               const std::vector<const mxArray*>& inputs) {
  const std::size_t before = liveArrayCount();
  std::vector<mxArray*> slots(nlhs > 0 ? nlhs : 1, nullptr);
  GatewayCall call;
  call.result = callMexFunction(entry, nlhs, slots.data(), static_cast<int>(inputs.size()),
                                const_cast<const mxArray**>(inputs.data()));
  std::size_t stored = 0;
  for (mxArray* slot : slots) {
    if (slot != nullptr) ++stored;
    call.outputs.emplace_back(slot);
  }
  call.leakedArrays = liveArrayCount() - before - stored;
  return call;
}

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
