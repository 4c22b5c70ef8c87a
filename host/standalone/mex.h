#pragma once

// The standalone host: a minimal mxArray and the mx/mex operations that the
// gateways use, written from their documented behaviour, so that a gateway's
// mexFunction runs in-process without MATLAB or Octave. Messages go to a
// capture buffer (see standalone_host.h); errors are raised as a C++ exception
// that the test harness catches, much as MATLAB unwinds a C++ MEX file.

#include <cstddef>

typedef std::size_t mwSize;
typedef std::size_t mwIndex;
typedef bool mxLogical;
typedef char16_t mxChar;

typedef enum {
  mxUNKNOWN_CLASS = 0,
  mxCELL_CLASS,
  mxSTRUCT_CLASS,
  mxLOGICAL_CLASS,
  mxCHAR_CLASS,
  mxVOID_CLASS,
  mxDOUBLE_CLASS,
  mxSINGLE_CLASS,
  mxINT8_CLASS,
  mxUINT8_CLASS,
  mxINT16_CLASS,
  mxUINT16_CLASS,
  mxINT32_CLASS,
  mxUINT32_CLASS,
  mxINT64_CLASS,
  mxUINT64_CLASS,
  mxFUNCTION_CLASS
} mxClassID;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

typedef struct mxArray_tag mxArray;

extern "C" {

// Creation. Contents start zeroed, as in MATLAB. Cell arrays hold no elements
// here: the gateways only look at their class.
mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity);
// Contents are a poison pattern (a NaN no arithmetic produces), so a test
// sees any element a gateway left unwritten.
mxArray* mxCreateUninitNumericMatrix(mwSize m, mwSize n, mxClassID classId,
                                     mxComplexity complexity);
mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID classId,
                              mxComplexity complexity);
mxArray* mxCreateLogicalArray(mwSize ndim, const mwSize* dims);
mxArray* mxCreateCharArray(mwSize ndim, const mwSize* dims);
mxArray* mxCreateCellArray(mwSize ndim, const mwSize* dims);
mxArray* mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity complexity);
mxArray* mxCreateSparseLogicalMatrix(mwSize m, mwSize n, mwSize nzmax);
void mxDestroyArray(mxArray* array);

// Inspection.
mxClassID mxGetClassID(const mxArray* array);
const char* mxGetClassName(const mxArray* array);
bool mxIsDouble(const mxArray* array);
bool mxIsNumeric(const mxArray* array);
bool mxIsLogical(const mxArray* array);
bool mxIsComplex(const mxArray* array);
bool mxIsSparse(const mxArray* array);
bool mxIsEmpty(const mxArray* array);
mwSize mxGetNumberOfDimensions(const mxArray* array);
const mwSize* mxGetDimensions(const mxArray* array);
std::size_t mxGetNumberOfElements(const mxArray* array);
std::size_t mxGetM(const mxArray* array);
std::size_t mxGetN(const mxArray* array);

// Data. Real and imaginary parts are stored apart (separate complex); for a
// sparse array, data, ir and jc are MATLAB's compressed-column arrays.
double* mxGetPr(const mxArray* array);
void* mxGetData(const mxArray* array);
void* mxGetImagData(const mxArray* array);
mwIndex* mxGetIr(const mxArray* array);
mwIndex* mxGetJc(const mxArray* array);

// Messages and errors.
int mexPrintf(const char* format, ...);
void mexErrMsgIdAndTxt(const char* identifier, const char* format, ...);

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
}
