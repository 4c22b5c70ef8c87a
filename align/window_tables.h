#pragma once

// The backtrace of one window's tables, once filled by an instruction set's
// fillTables (window_totals_kernels.h). Every instruction set's fill
// evaluates the same recurrence with the same operations in the same
// grouping, so the tables agree to the bit; they differ only in the order in
// which they visit cells that do not depend on each other.

#include <cstdint>

#include "align/align_events.h"
#include "align/align_types.h"

namespace ringmatch {

// The backtrace of filled tables into match (rows it does not reach keep what
// they held). Returns 0, or the first link code that is not 1, 2 or 3.
std::int32_t traceBack(const AlignWorkspace& workspace, std::int32_t* match, std::int32_t M,
                       std::int32_t N);

// traceBack, recording a bad link code as an event (events may be null).
// Returns true when the path was traced to the first cell. Both warpAlign and
// the search's accepted shift take their backtrace through it.
bool traceAndRecord(const AlignWorkspace& workspace, std::int32_t* match, std::int32_t M,
                    std::int32_t N, AlignEvents* events);

}  // namespace ringmatch
