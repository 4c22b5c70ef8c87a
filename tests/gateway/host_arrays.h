#pragma once

// Building host arrays and calling a gateway through the standalone host,
// without GoogleTest, for programs that do not link it.

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <memory>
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
