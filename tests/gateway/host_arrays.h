#pragma once

// Building host arrays and calling a gateway through the standalone host,
// without GoogleTest, for programs that do not link it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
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

// An array of any class with its elements zero: numeric (real or complex),
// logical, char, cell, struct or function handle (the standalone host makes
// the last two as it makes numeric ones; gateways look only at their class).
// The one place where the tests, the cross-host cases and the fuzzer make
// their arrays.
inline ArrayPtr arrayOfClass(mxClassID classId, const std::vector<mwSize>& dims, bool complex) {
  switch (classId) {
    case mxLOGICAL_CLASS:
      return ArrayPtr(mxCreateLogicalArray(dims.size(), dims.data()));
    case mxCHAR_CLASS:
      return ArrayPtr(mxCreateCharArray(dims.size(), dims.data()));
    case mxCELL_CLASS:
      return ArrayPtr(mxCreateCellArray(dims.size(), dims.data()));
    default:
      return ArrayPtr(
          mxCreateNumericArray(dims.size(), dims.data(), classId, complex ? mxCOMPLEX : mxREAL));
  }
}

// An m x n sparse array (double, complex double or logical) with room for
// nzmax entries and the compressed-column structure jc (n + 1 column starts)
// and ir (a row per stored entry); its values are zero.
inline ArrayPtr sparseArray(mxClassID classId, bool complex, mwSize m, mwSize n, mwSize nzmax,
                            const std::vector<mwIndex>& jc, const std::vector<mwIndex>& ir) {
  ArrayPtr array(classId == mxLOGICAL_CLASS
                     ? mxCreateSparseLogicalMatrix(m, n, nzmax)
                     : mxCreateSparse(m, n, nzmax, complex ? mxCOMPLEX : mxREAL));
  std::copy(jc.begin(), jc.end(), mxGetJc(array.get()));
  std::copy(ir.begin(), ir.end(), mxGetIr(array.get()));
  return array;
}

template <class T>
void fillAs(void* data, const std::vector<double>& values) {
  for (std::size_t k = 0; k < values.size(); ++k)
    static_cast<T*>(data)[k] = static_cast<T>(values[k]);
}

// Elements 0 .. values.size() - 1 of data, an array's data of classId, set to
// the values converted to the class (which must represent them). Classes
// without elements, and null data, are left alone.
inline void fillArray(void* data, mxClassID classId, const std::vector<double>& values) {
  if (data == nullptr) return;
  switch (classId) {
    case mxDOUBLE_CLASS:
      fillAs<double>(data, values);
      break;
    case mxSINGLE_CLASS:
      fillAs<float>(data, values);
      break;
    case mxLOGICAL_CLASS:
      fillAs<mxLogical>(data, values);
      break;
    case mxCHAR_CLASS:
      fillAs<mxChar>(data, values);
      break;
    case mxINT8_CLASS:
      fillAs<std::int8_t>(data, values);
      break;
    case mxUINT8_CLASS:
      fillAs<std::uint8_t>(data, values);
      break;
    case mxINT16_CLASS:
      fillAs<std::int16_t>(data, values);
      break;
    case mxUINT16_CLASS:
      fillAs<std::uint16_t>(data, values);
      break;
    case mxINT32_CLASS:
      fillAs<std::int32_t>(data, values);
      break;
    case mxUINT32_CLASS:
      fillAs<std::uint32_t>(data, values);
      break;
    case mxINT64_CLASS:
      fillAs<std::int64_t>(data, values);
      break;
    case mxUINT64_CLASS:
      fillAs<std::uint64_t>(data, values);
      break;
    default:
      break;
  }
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
