#pragma once

// The table fills of a window, one per instruction set: the fillTables of
// each set's SearchKernels (window_totals_kernels.h).

#include <cstdint>

#include "align/align_types.h"
#include "dispatch/portable_sse2.h"

namespace ringmatch {

// The baseline kernel (window_tables_baseline.cpp): the recurrence without
// branches, four columns at a time, in two SSE2 vectors where the compiler
// targets SSE2 (dispatch/portable_sse2.h: fillTablesSse2), else in plain
// scalar code (fillTablesLoops); a build has one of the two.
#if RINGMATCH_PORTABLE_SSE2
void fillTablesSse2(const AlignWorkspace& workspace, const RotatedWindow& window, double penalty);
#else
void fillTablesLoops(const AlignWorkspace& workspace, const RotatedWindow& window, double penalty);
#endif
void fillTablesAvx2(const AlignWorkspace& workspace, const RotatedWindow& window, double penalty);
// AArch64 only.
void fillTablesNeon(const AlignWorkspace& workspace, const RotatedWindow& window, double penalty);

// The scalar pieces that every fill uses at the edges (window_tables.cpp);
// compiled without vector flags. fillFirstRowAndColumn writes row 0 and column 0;
// fillInteriorColumns writes rows 1 .. M-1 of the window columns
// [begin, end), 1 <= begin, once row 0 and column begin - 1 are filled.
void fillFirstRowAndColumn(const AlignWorkspace& workspace, const RotatedWindow& window,
                           double penalty);
void fillInteriorColumns(const AlignWorkspace& workspace, const RotatedWindow& window,
                         double penalty, std::int32_t begin, std::int32_t end);

}  // namespace ringmatch
