#pragma once

#include <cstdint>

#include "align/align_events.h"
#include "align/align_types.h"
#include "dispatch/isa.h"

namespace ringmatch {

// Dynamic time warping of the M x N column-major cost window with a fixed
// penalty on the down and right steps. Writes all M entries of match (a 0-based
// column per row, or the unmatched marker 4*N) and *total on every call.
// Returns true when the path was traced. Appends to events (unless null) an
// abort when the total reaches kAbortTotal, or a backtrace's bad link code.
// Requires M >= 1, N >= 1, 4*N fitting in 32 bits, and workspace tables of at
// least M*N cells. Fills the tables on the kernels of isa.
bool warpAlign(const AlignWorkspace& workspace, std::int32_t* match, double* total,
               const double* cost, double penalty, std::int32_t M, std::int32_t N,
               AlignEvents* events, Isa isa);

}  // namespace ringmatch
