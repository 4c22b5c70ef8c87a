#pragma once

// Conventions of the MEX boundary shared by every gateway: reading and checking
// inputs, and raising an error without leaking. A gateway does its work in a
// body that reports a bad call by throwing CallError; runGateway catches it (and
// std::bad_alloc) once every owning object of the body is gone, and only then
// raises the host error, which never returns. No exception crosses mexFunction.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include "core/column_matrix.h"
#include "mex.h"

namespace ringmatch {

// Results are the same bits on every platform only if 32-bit x86 computes
// doubles in SSE2 registers: the x87 unit's 80-bit intermediates round
// differently. A build route that forgot the flags stops here. GCC-style
// compilers (MinGW's too, which also defines _M_IX86) define __i386__; MSVC
// only _M_IX86.
#if defined(__i386__) && !defined(__SSE2_MATH__)
#error "32-bit x86: compile with -msse2 -mfpmath=sse, so that doubles are computed in SSE2"
#elif !defined(__i386__) && defined(_M_IX86) && (!defined(_M_IX86_FP) || _M_IX86_FP < 2)
#error "32-bit x86: compile with /arch:SSE2 or later, so that doubles are computed in SSE2"
#endif

class CallError : public std::exception {
 public:
  // mnemonic is the identifier's part after "module:"; the message says what
  // was wrong and what was expected.
  CallError(const char* mnemonic, const char* format, ...)
#if defined(__MINGW32__)
      // MinGW's C++ runtime formats with its own GNU-style vsnprintf (%zu
      // included), not with the Microsoft one that plain "printf" names there.
      __attribute__((format(gnu_printf, 3, 4)))
#elif defined(__GNUC__)
      __attribute__((format(printf, 3, 4)))
#endif
  {
    std::snprintf(mnemonic_, sizeof mnemonic_, "%s", mnemonic);
    va_list args;
    va_start(args, format);
    std::vsnprintf(message_, sizeof message_, format, args);
    va_end(args);
  }
  const char* mnemonic() const noexcept { return mnemonic_; }
  const char* what() const noexcept override { return message_; }

 private:
  char mnemonic_[64];
  char message_[512];
};

// Octave's mexErrMsgIdAndTxt puts "<function>: " before the text itself;
// MATLAB and the standalone host show the text as given.
#if defined(HAVE_OCTAVE)
constexpr bool kHostPrefixesFunctionName = true;
#else
constexpr bool kHostPrefixesFunctionName = false;
#endif

// Runs body; on failure raises "<module>:<mnemonic>" with "<module>: <message>"
// as the user sees it, on every host.
template <class Body>
void runGateway(const char* module, Body&& body) {
  char identifier[160];
  char message[640];
  bool failed = true;
  try {
    body();
    failed = false;
  } catch (const CallError& error) {
    std::snprintf(identifier, sizeof identifier, "%s:%s", module, error.mnemonic());
    std::snprintf(message, sizeof message, "%s: %s", module, error.what());
  } catch (const std::bad_alloc&) {
    std::snprintf(identifier, sizeof identifier, "%s:outOfMemory", module);
    std::snprintf(message, sizeof message, "%s: out of memory.", module);
  } catch (const std::exception& error) {
    std::snprintf(identifier, sizeof identifier, "%s:internalError", module);
    std::snprintf(message, sizeof message, "%s: internal error: %s", module, error.what());
  }
  if (failed) {
    const char* text = message;
    if (kHostPrefixesFunctionName) text += std::strlen(module) + 2;
    mexErrMsgIdAndTxt(identifier, "%s", text);
  }
}

// *product = a * b, or false when the product is beyond size_t: sizes and
// counts are formed through it, so that none wraps to a small value (on 32-bit
// hosts a product of two 32-bit dimensions easily does).
inline bool multiplySizes(std::size_t a, std::size_t b, std::size_t* product) {
  if (b != 0 && a > SIZE_MAX / b) return false;
  *product = a * b;
  return true;
}

// Octave built without polymorphic allocators (Debian's 7 is) copies every
// output into an array of its own once mexFunction has returned, while the
// module's arrays are still alive: a copy that does not fit fails there, as
// Octave:bad-alloc, where the module can no longer raise its own error. A
// gateway asks, once its outputs exist and before the work, for room for
// the copies of all of them (their bytes, summed): the room is allocated and
// given back at once (the pages are never touched), and a call whose copies
// would not fit raises "<module>:outOfMemory" instead. Other hosts keep the
// module's arrays and need no room.
inline void requireRoomForHostCopies(std::size_t bytes) {
#if defined(HAVE_OCTAVE) && !defined(OCTAVE_HAVE_STD_PMR_POLYMORPHIC_ALLOCATOR)
  void* room = std::malloc(bytes > 0 ? bytes : 1);
  if (room == nullptr) throw std::bad_alloc();
  std::free(room);
#else
  (void)bytes;
#endif
}

// The bytes of an output's elements (the gateways' outputs are real double
// or logical arrays), for requireRoomForHostCopies.
inline std::size_t outputBytes(const mxArray* array) {
  const std::size_t elementSize = mxIsLogical(array) ? sizeof(mxLogical) : sizeof(double);
  std::size_t bytes = 0;
  if (!multiplySizes(mxGetNumberOfElements(array), elementSize, &bytes)) {
    throw std::bad_alloc();
  }
  return bytes;
}

// A new real double matrix for an output. A host signals that it cannot
// allocate one in its own way (Octave throws its error, the standalone host
// std::bad_alloc, some hosts return null); every way becomes std::bad_alloc,
// which runGateway raises as "<module>:outOfMemory".
// The matrix is not zeroed: every gateway writes each element of its outputs
// before storing them, and the host's zero-fill is a large part of a big call.
// A size beyond size_t is more than any host can allocate, so it fails the
// same way, before a host that does not check could wrap it to a small one.
inline mxArray* createOutputMatrix(std::size_t rows, std::size_t cols) {
  std::size_t bytes = 0;
  if (!multiplySizes(rows, cols, &bytes) || !multiplySizes(bytes, sizeof(double), &bytes)) {
    throw std::bad_alloc();
  }
  mxArray* array = nullptr;
  try {
    array = mxCreateUninitNumericMatrix(static_cast<mwSize>(rows), static_cast<mwSize>(cols),
                                        mxDOUBLE_CLASS, mxREAL);
  } catch (const std::exception&) {
    array = nullptr;
  }
  if (array == nullptr) throw std::bad_alloc();
  // A module of one output needs no more; one of several asks for the room
  // of all of them once they exist.
  try {
    requireRoomForHostCopies(bytes);
  } catch (const std::bad_alloc&) {
    mxDestroyArray(array);
    throw;
  }
  return array;
}

// Owns an output until it is stored in its slot, so that a failure between
// creating and storing it releases it.
struct OutputArrayDeleter {
  void operator()(mxArray* array) const { mxDestroyArray(array); }
};
using OwnedOutput = std::unique_ptr<mxArray, OutputArrayDeleter>;

// Rejects calls with fewer than minInputs inputs or more than maxOutputs outputs.
inline void requireArgumentCounts(int nlhs, int maxOutputs, int nrhs, int minInputs,
                                  const char* usage) {
  if (nrhs < minInputs) {
    throw CallError("notEnoughInputs", "expected at least %d inputs, got %d. Usage: %s", minInputs,
                    nrhs, usage);
  }
  if (nlhs > maxOutputs) {
    throw CallError("tooManyOutputs", "at most %d output%s, %d requested. Usage: %s", maxOutputs,
                    maxOutputs == 1 ? "" : "s", nlhs, usage);
  }
}

// "complex double", "sparse logical", "int32", "3-D double array", ...
inline void describeArray(const mxArray* array, char* text, std::size_t size) {
  std::snprintf(text, size, "%s%s%s%s", mxIsSparse(array) ? "sparse " : "",
                mxIsComplex(array) ? "complex " : "", mxGetClassName(array),
                mxGetNumberOfDimensions(array) > 2 ? " N-D array" : "");
}

// A real, full, 2-D double matrix whose sizes fit in 32 bits, seen in place.
inline ColumnMatrix readDoubleMatrix(const mxArray* array, const char* name, const char* mnemonic) {
  // The data is asked for before the dimensions: Octave turns an input it
  // stores lazily (a range such as 1:n, a diagonal matrix such as eye(n)) into
  // a full matrix when its data is first asked for, and leaks the dimension
  // list that it made for the lazy form if that came first.
  const bool realFullDouble = mxIsDouble(array) && !mxIsComplex(array) && !mxIsSparse(array);
  const double* data = realFullDouble ? mxGetPr(array) : nullptr;
  if (!realFullDouble || mxGetNumberOfDimensions(array) != 2) {
    char got[96];
    describeArray(array, got, sizeof got);
    throw CallError(mnemonic, "%s must be a real, full double matrix (got %s).", name, got);
  }
  const std::size_t rows = mxGetM(array);
  const std::size_t cols = mxGetN(array);
  if (rows > INT32_MAX || cols > INT32_MAX) {
    throw CallError("tooLarge", "%s is %zux%zu; at most %d rows and columns are supported.", name,
                    rows, cols, INT32_MAX);
  }
  return ColumnMatrix{data, static_cast<std::int32_t>(rows), static_cast<std::int32_t>(cols)};
}

// The first element of a non-empty, real, numeric or logical array, as a double.
inline double readFirstElement(const mxArray* array, const char* name, const char* mnemonic) {
  if (!mxIsNumeric(array) && !mxIsLogical(array)) {
    char got[96];
    describeArray(array, got, sizeof got);
    throw CallError(mnemonic, "%s must be a real numeric or logical value (got %s).", name, got);
  }
  if (mxIsComplex(array)) {
    throw CallError(mnemonic, "%s must be real, not complex.", name);
  }
  if (mxIsEmpty(array)) {
    throw CallError(mnemonic, "%s must not be empty.", name);
  }
  const void* data = mxGetData(array);
  if (mxIsSparse(array)) {
    // Element (0, 0) is stored only when column 0 has an entry in row 0.
    const mwIndex* columnStarts = mxGetJc(array);
    const mwIndex* rowIndices = mxGetIr(array);
    if (columnStarts[1] == 0 || rowIndices[0] != 0) return 0.0;
  }
  switch (mxGetClassID(array)) {
    case mxDOUBLE_CLASS:
      return *static_cast<const double*>(data);
    case mxSINGLE_CLASS:
      return *static_cast<const float*>(data);
    case mxLOGICAL_CLASS:
      return *static_cast<const mxLogical*>(data) ? 1.0 : 0.0;
    case mxINT8_CLASS:
      return *static_cast<const std::int8_t*>(data);
    case mxUINT8_CLASS:
      return *static_cast<const std::uint8_t*>(data);
    case mxINT16_CLASS:
      return *static_cast<const std::int16_t*>(data);
    case mxUINT16_CLASS:
      return *static_cast<const std::uint16_t*>(data);
    case mxINT32_CLASS:
      return *static_cast<const std::int32_t*>(data);
    case mxUINT32_CLASS:
      return *static_cast<const std::uint32_t*>(data);
    case mxINT64_CLASS:
      return static_cast<double>(*static_cast<const std::int64_t*>(data));
    case mxUINT64_CLASS:
      return static_cast<double>(*static_cast<const std::uint64_t*>(data));
    default:
      throw CallError(mnemonic, "%s has an unsupported class.", name);
  }
}

}  // namespace ringmatch
