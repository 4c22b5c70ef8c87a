/*
 * Implements the array and message functions of the MEX interface in ordinary memory, so that a
 * gateway can be called like any other function and its results inspected. Arrays come from two
 * builders, createFull and createSparse, which check that sizes cannot wrap, and go through
 * mxDestroyArray; both sides keep a shared count of live arrays. callMexFunction runs one entry
 * point between beginCapture and endCapture, and turns an error thrown by mexErrMsgIdAndTxt into
 * fields of its result. The count and the capture buffer are plain globals without locking, so
 * calls must come from one thread at a time.
 */
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "host/standalone/standalone_host.h"

// Data is taken zeroed from calloc, which leaves the pages of a huge array
// untouched until they are written, so tests can pass arrays with huge
// dimensions that a gateway must reject without reading.
struct ZeroedBytes {
  void* data = nullptr;
  ZeroedBytes() = default;
  // The destructor frees data, so a copy would free the same block twice.
  ZeroedBytes(const ZeroedBytes&) = delete;
  ZeroedBytes& operator=(const ZeroedBytes&) = delete;
  ~ZeroedBytes() { std::free(data); }
  // Call at most once per object, since a second call would overwrite the pointer to the first
  // block. A zero count or size leaves data null, which is how empty arrays are represented.
  void allocate(std::size_t count, std::size_t size) {
    if (count == 0 || size == 0) return;
    data = std::calloc(count, size);
    if (data == nullptr) throw std::bad_alloc();
  }
};

// dims has at least two entries, which mxGetM and mxGetN rely on. In a sparse array, real and imag
// hold nzmax elements rather than one per matrix position.
struct mxArray_tag {
  mxClassID classId = mxUNKNOWN_CLASS;
  bool complex = false;
  bool sparse = false;
  std::vector<mwSize> dims;
  ZeroedBytes real;
  ZeroedBytes imag;
  std::vector<mwIndex> ir;  // sparse row indices
  std::vector<mwIndex> jc;  // sparse column starts, n + 1 entries
};

std::size_t classElementBytes(mxClassID classId) {
  switch (classId) {
    case mxLOGICAL_CLASS:
    case mxINT8_CLASS:
    case mxUINT8_CLASS:
      return 1;
    case mxCHAR_CLASS:
    case mxINT16_CLASS:
    case mxUINT16_CLASS:
      return 2;
    case mxSINGLE_CLASS:
    case mxINT32_CLASS:
    case mxUINT32_CLASS:
      return 4;
    case mxDOUBLE_CLASS:
    case mxINT64_CLASS:
    case mxUINT64_CLASS:
      return 8;
    case mxCELL_CLASS:
    case mxSTRUCT_CLASS:
      return sizeof(void*);
    // Zero means the class has no stored elements here: requireCountsFit then skips its byte check
    // and allocate leaves the data null.
    default:
      return 0;
  }
}

namespace {

// Not derived from std::exception, so a handler for that type in a gateway does not swallow it on
// its way to callMexFunction.
struct StandaloneMexError {
  std::string identifier;
  std::string message;
};

std::size_t gLiveArrays = 0;
bool gCapturing = false;
std::string gCaptured;

// The product of the nonzero extents must fit in size_t, so that no count
// formed from a subset of them (the elements, the columns beyond the first
// dimension) wraps, and so must the bytes of the elements; beyond that the
// array could not be allocated anyway.
void requireCountsFit(const std::vector<mwSize>& dims, std::size_t elementSize) {
  std::size_t product = 1;
  bool empty = false;
  for (mwSize extent : dims) {
    // Zero extents are skipped rather than ending the check: 0-by-2^40-by-2^40 has no elements,
    // yet mxGetN would multiply the last two to 2^80, so it is refused.
    if (extent == 0) {
      empty = true;
      continue;
    }
    // Dividing first tests the product without forming it; extent is nonzero here.
    if (product > SIZE_MAX / extent) throw std::bad_alloc();
    product *= extent;
  }
  if (!empty && elementSize > 0 && product > SIZE_MAX / elementSize) throw std::bad_alloc();
}

// The unique_ptr frees the half-built array if a check or allocation throws. The live count rises
// only after the last step that can throw, so a failed creation leaves it unchanged.
mxArray* createFull(mwSize ndim, const mwSize* dims, mxClassID classId, bool complex) {
  std::unique_ptr<mxArray_tag> array(new mxArray_tag);
  array->classId = classId;
  array->complex = complex;
  // The stored shape is normalized next: {5} becomes 5-by-1 and {2, 3, 1, 1} becomes 2-by-3, while
  // {2, 3, 1, 4} keeps its inner 1.
  array->dims.assign(dims, dims + ndim);
  while (array->dims.size() < 2) array->dims.push_back(array->dims.empty() ? 0 : 1);
  // Trailing singleton dimensions beyond the second are dropped, as in MATLAB.
  while (array->dims.size() > 2 && array->dims.back() == 1) array->dims.pop_back();
  requireCountsFit(array->dims, classElementBytes(classId));
  if (classId != mxCELL_CLASS && classId != mxSTRUCT_CLASS) {
    std::size_t count = 1;
    for (mwSize extent : array->dims) count *= extent;
    array->real.allocate(count, classElementBytes(classId));
    if (complex) array->imag.allocate(count, classElementBytes(classId));
  }
  ++gLiveArrays;
  return array.release();
}

mxArray* createSparse(mwSize m, mwSize n, mwSize nzmax, mxClassID classId, bool complex) {
  // At least one slot is kept, so the data and index pointers are usable even for a matrix without
  // entries.
  if (nzmax == 0) nzmax = 1;
  // Element size 0 limits this check to m * n, which mxGetNumberOfElements forms later; bytes
  // matter only for the nzmax stored entries, checked next.
  requireCountsFit({m, n}, 0);
  requireCountsFit({nzmax}, classElementBytes(classId));
  if (n == SIZE_MAX) throw std::bad_alloc();  // n + 1 column starts
  std::unique_ptr<mxArray_tag> array(new mxArray_tag);
  array->classId = classId;
  array->complex = complex;
  array->sparse = true;
  array->dims = {m, n};
  array->real.allocate(nzmax, classElementBytes(classId));
  if (complex) array->imag.allocate(nzmax, classElementBytes(classId));
  array->ir.assign(nzmax, 0);
  // All column starts at zero describe a matrix without entries. The creator fills in entries
  // through the pointers from mxGetJc, mxGetIr and mxGetPr or mxGetData.
  array->jc.assign(n + 1, 0);
  ++gLiveArrays;
  return array.release();
}

}  // namespace

extern "C" {

mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity) {
  const mwSize dims[2] = {m, n};
  return createFull(2, dims, mxDOUBLE_CLASS, complexity == mxCOMPLEX);
}

mxArray* mxCreateUninitNumericMatrix(mwSize m, mwSize n, mxClassID classId,
                                     mxComplexity complexity) {
  const mwSize dims[2] = {m, n};
  mxArray* array = createFull(2, dims, classId, complexity == mxCOMPLEX);
  if (classId == mxDOUBLE_CLASS) {
    // A quiet NaN with a payload that no arithmetic on the inputs produces.
    const std::uint64_t poison = 0x7FF8DEADBEEF0BADull;
    auto* data = static_cast<std::uint64_t*>(array->real.data);
    // createFull has already checked that m * n fits. For an empty matrix data is null and the
    // loop does not run.
    for (std::size_t k = 0; k < m * n; ++k) data[k] = poison;
  }
  return array;
}

mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID classId,
                              mxComplexity complexity) {
  return createFull(ndim, dims, classId, complexity == mxCOMPLEX);
}

mxArray* mxCreateLogicalArray(mwSize ndim, const mwSize* dims) {
  return createFull(ndim, dims, mxLOGICAL_CLASS, false);
}

mxArray* mxCreateCharArray(mwSize ndim, const mwSize* dims) {
  return createFull(ndim, dims, mxCHAR_CLASS, false);
}

mxArray* mxCreateCellArray(mwSize ndim, const mwSize* dims) {
  return createFull(ndim, dims, mxCELL_CLASS, false);
}

mxArray* mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity complexity) {
  return createSparse(m, n, nzmax, mxDOUBLE_CLASS, complexity == mxCOMPLEX);
}

mxArray* mxCreateSparseLogicalMatrix(mwSize m, mwSize n, mwSize nzmax) {
  return createSparse(m, n, nzmax, mxLOGICAL_CLASS, false);
}

void mxDestroyArray(mxArray* array) {
  if (array == nullptr) return;
  --gLiveArrays;
  delete array;
}

mxClassID mxGetClassID(const mxArray* array) { return array->classId; }

const char* mxGetClassName(const mxArray* array) {
  switch (array->classId) {
    case mxCELL_CLASS:
      return "cell";
    case mxSTRUCT_CLASS:
      return "struct";
    case mxLOGICAL_CLASS:
      return "logical";
    case mxCHAR_CLASS:
      return "char";
    case mxDOUBLE_CLASS:
      return "double";
    case mxSINGLE_CLASS:
      return "single";
    case mxINT8_CLASS:
      return "int8";
    case mxUINT8_CLASS:
      return "uint8";
    case mxINT16_CLASS:
      return "int16";
    case mxUINT16_CLASS:
      return "uint16";
    case mxINT32_CLASS:
      return "int32";
    case mxUINT32_CLASS:
      return "uint32";
    case mxINT64_CLASS:
      return "int64";
    case mxUINT64_CLASS:
      return "uint64";
    case mxFUNCTION_CLASS:
      return "function_handle";
    default:
      return "unknown";
  }
}

bool mxIsDouble(const mxArray* array) { return array->classId == mxDOUBLE_CLASS; }

// Relies on the enum order: double, single and the eight integer classes are contiguous, with
// logical and char before them.
bool mxIsNumeric(const mxArray* array) {
  return array->classId >= mxDOUBLE_CLASS && array->classId <= mxUINT64_CLASS;
}

bool mxIsLogical(const mxArray* array) { return array->classId == mxLOGICAL_CLASS; }
bool mxIsComplex(const mxArray* array) { return array->complex; }
bool mxIsSparse(const mxArray* array) { return array->sparse; }
bool mxIsEmpty(const mxArray* array) { return mxGetNumberOfElements(array) == 0; }

mwSize mxGetNumberOfDimensions(const mxArray* array) { return array->dims.size(); }
const mwSize* mxGetDimensions(const mxArray* array) { return array->dims.data(); }

std::size_t mxGetNumberOfElements(const mxArray* array) {
  std::size_t count = 1;
  for (mwSize extent : array->dims) count *= extent;
  return count;
}

std::size_t mxGetM(const mxArray* array) { return array->dims[0]; }

// Folds all dimensions after the first into one, so 2-by-3-by-4 gives 12 and M times N equals the
// element count.
std::size_t mxGetN(const mxArray* array) {
  std::size_t count = 1;
  for (std::size_t k = 1; k < array->dims.size(); ++k) count *= array->dims[k];
  return count;
}

double* mxGetPr(const mxArray* array) {
  return array->classId == mxDOUBLE_CLASS ? static_cast<double*>(array->real.data) : nullptr;
}

void* mxGetData(const mxArray* array) { return array->real.data; }
void* mxGetImagData(const mxArray* array) { return array->imag.data; }

mwIndex* mxGetIr(const mxArray* array) {
  return array->sparse ? const_cast<mwIndex*>(array->ir.data()) : nullptr;
}

mwIndex* mxGetJc(const mxArray* array) {
  return array->sparse ? const_cast<mwIndex*>(array->jc.data()) : nullptr;
}

int mexPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // The measuring pass consumes its argument list, so it works on a copy and leaves args for the
  // formatting pass.
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(&text[0], text.size() + 1, format, args);
  va_end(args);
  if (gCapturing) {
    gCaptured += text;
  } else {
    // The text is already formatted; fputs keeps a percent sign in it from being read as a
    // conversion.
    std::fputs(text.c_str(), stdout);
  }
  return length;
}

void mexErrMsgIdAndTxt(const char* identifier, const char* format, ...) {
  char message[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  // The strings are copied into the exception because message, and possibly the caller's
  // identifier buffer, disappear as the stack unwinds.
  throw StandaloneMexError{identifier, message};
}

}  // extern "C"

// Only errors raised through mexErrMsgIdAndTxt become a result; other exceptions pass on to the
// caller. Text printed before such an error is still returned in printed.
MexCallResult callMexFunction(MexEntry entry, int nlhs, mxArray* plhs[], int nrhs,
                              const mxArray* prhs[]) {
  MexCallResult result;
  beginCapture();
  try {
    entry(nlhs, plhs, nrhs, prhs);
  } catch (const StandaloneMexError& error) {
    result.raised = true;
    result.identifier = error.identifier;
    result.message = error.message;
  }
  result.printed = endCapture();
  return result;
}

// Captures do not nest: starting one discards text gathered so far.
void beginCapture() {
  gCapturing = true;
  gCaptured.clear();
}

std::string endCapture() {
  gCapturing = false;
  std::string text;
  text.swap(gCaptured);
  return text;
}

// Comparing the value before and after a call, once its outputs are destroyed, shows whether a
// gateway leaked an array.
std::size_t liveArrayCount() { return gLiveArrays; }
