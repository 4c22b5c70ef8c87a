#include "align/search_backtrace.h"

#include "align/window_tables.h"

namespace ringmatch {

void backtraceAccepted(const AlignWorkspace& workspace, const SearchKernels& kernels,
                       const double* cost, double penalty, std::int32_t M, std::int32_t N,
                       std::int32_t idBest, double total, std::int32_t tablesShift,
                       std::int32_t* match, AlignEvents* events) {
  if (tablesShift != idBest) {
    kernels.fillTables(workspace, RotatedWindow{cost, M, N, idBest}, penalty);
  }
  // Its result is not needed: a failed backtrace has recorded itself, and
  // the rows it did not reach keep the marker, which the remap leaves alone.
  if (!(total >= kAbortTotal)) traceAndRecord(workspace, match, M, N, events);
  for (std::int32_t i = 0; i < M; ++i) {
    if (match[i] < N) {
      const std::int32_t column = match[i] + idBest;
      match[i] = column >= N ? column - N : column;
    }
  }
}

}  // namespace ringmatch
