#pragma once

// The alignment's only contact with the host: printf-style text to the host's
// command window. Every host (Octave, MATLAB, the standalone test host)
// supplies this symbol.
extern "C" int mexPrintf(const char* format, ...);
