/*
 * Aligns one window without rotation: the kernels of isa fill both tables, the last cell gives the
 * total, and the links are traced back only if that total is below kAbortTotal.
 */
#include "align/warp_align.h"

#include <cstddef>

#include "align/window_tables.h"
#include "align/window_totals_kernels.h"

namespace ringmatch {

bool warpAlign(const AlignWorkspace& workspace, std::int32_t* match, double* total,
               const double* cost, double penalty, std::int32_t M, std::int32_t N,
               AlignEvents* events, Isa isa) {
  searchKernels(isa).fillTables(workspace, RotatedWindow{cost, M, N, 0}, penalty);

  // Set before the abort check, so an aborted call leaves the marker in every row.
  const std::int32_t marker = unmatchedMarker(N);
  for (std::int32_t i = 0; i < M; ++i) match[i] = marker;
  *total = workspace.acc[(M - 1) + (N - 1) * static_cast<std::ptrdiff_t>(M)];
  if (*total >= kAbortTotal) {
    recordEvent(events, abortEvent(*total));
    return false;
  }
  return traceAndRecord(workspace, match, M, N, events);
}

}  // namespace ringmatch
