#pragma once

// Test harness of the standalone host: calls a gateway in-process, captures
// what it prints, catches the error it raises, and counts live arrays so that
// tests can see leaks.

#include <cstddef>
#include <string>

#include "mex.h"

using MexEntry = void (*)(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

struct MexCallResult {
  bool raised = false;     // the gateway raised an error
  std::string identifier;  // its identifier, when raised
  std::string message;     // its message, when raised
  std::string printed;     // everything printed through mexPrintf during the call
};

// Calls entry as the host would. plhs must have room for max(nlhs, 1) slots;
// slots the gateway does not store keep what the caller put there.
MexCallResult callMexFunction(MexEntry entry, int nlhs, mxArray* plhs[], int nrhs,
                              const mxArray* prhs[]);

// Outside callMexFunction, mexPrintf writes to standard output; between these
// two calls it writes to a buffer that endCapture returns.
void beginCapture();
std::string endCapture();

// The bytes of one element of class classId as the host stores it (a pointer
// for cells and structs, 0 for a class it does not know).
std::size_t classElementBytes(mxClassID classId);

// Arrays created and not yet destroyed.
std::size_t liveArrayCount();
