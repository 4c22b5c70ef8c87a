#pragma once

// The backtrace stage of the shift search: the accepted shift's match.

#include <cstdint>

#include "align/align_events.h"
#include "align/align_types.h"
#include "align/window_totals_kernels.h"

namespace ringmatch {

// Aligns the window of shift idBest again on the workspace's full tables
// (filled by kernels.fillTables)
// (unless tablesShift says they hold it already), traces it back into match
// unless total reached kAbortTotal (rows it does not reach keep the unmatched
// marker, which match must hold on entry), and maps match back to the columns
// of the unshifted cost. Its aborts were recorded at its evaluations; only a
// failed backtrace appends to events (unless null).
void backtraceAccepted(const AlignWorkspace& workspace, const SearchKernels& kernels,
                       const double* cost, double penalty, std::int32_t M, std::int32_t N,
                       std::int32_t idBest, double total, std::int32_t tablesShift,
                       std::int32_t* match, AlignEvents* events);

}  // namespace ringmatch
