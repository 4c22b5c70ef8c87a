#pragma once

// The stand-in root's matrix.h: the standalone host declares the mx
// operations together with the mex ones, in mex.h.

#include "mex.h"
