#pragma once

// What the vector table fills (window_tables_avx2.cpp, window_tables_neon.cpp,
// and window_tables_baseline.cpp in SSE2) share: the strip of four window columns filled along its
// anti-diagonals, the rows each step computes, the schedule of the steps, and the fill of a window
// strip by strip. Everything here has internal linkage (an anonymous namespace): each
// instruction-set file compiles its own copy with its own flags, so the linker can never hand a
// copy compiled with -mavx2 -mfma to code without AVX2.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "align/align_types.h"
#include "align/window_tables_kernels.h"

namespace ringmatch {

namespace {

// A strip of four window columns j0 .. j0 + 3, filled along its anti-diagonals:
// at step t lane k computes cell (t - k + 1, j0 + k). Every lane's predecessors
// are then a step old: up is its own previous result, left the previous result
// of the lane before it (lane 0 reads column j0 - 1 from the table), and the
// diagonal the left of the previous step. Lanes outside rows 1 .. M - 1 compute
// values that nothing reads; before its first row a lane keeps its row-0 value,
// which the next lane still needs.
struct Strip {
  const double* cost[4];  // cost[k] + r is cost(r, j0 + k)
  double* acc[4];
  std::int32_t* links[4];
  const double* accBefore;  // column j0 - 1 of acc
};

inline Strip makeStrip(const AlignWorkspace& workspace, const RotatedWindow& window,
                       std::int32_t j0) {
  const std::ptrdiff_t rows = window.M;
  Strip strip;
  for (int k = 0; k < 4; ++k) {
    strip.cost[k] = windowColumn(window, j0 + k);
    strip.acc[k] = workspace.acc + (j0 + k) * rows;
    strip.links[k] = workspace.links + (j0 + k) * rows;
  }
  strip.accBefore = workspace.acc + (j0 - 1) * rows;
  return strip;
}

// The rows of step t: row[k] is lane k's, readRow[k] the row it reads its cost
// from and leftRow the row of column j0 - 1 that lane 0 reads. On an edge step
// (kEdge) inactive lanes read a cell that exists; their results are not stored.
struct StepRows {
  std::int32_t row[4];
  std::int32_t readRow[4];
  std::int32_t leftRow;
};

template <bool kEdge>
inline StepRows stepRows(std::int32_t M, std::int32_t t) {
  StepRows rows;
  for (int k = 0; k < 4; ++k) rows.row[k] = t - k + 1;
  rows.leftRow = t + 1;
  for (int k = 0; k < 4; ++k) rows.readRow[k] = rows.row[k];
  if (kEdge) {
    for (int k = 0; k < 4; ++k) {
      rows.readRow[k] = rows.row[k] < 0 ? 0 : (rows.row[k] >= M ? M - 1 : rows.row[k]);
    }
    if (rows.leftRow >= M) rows.leftRow = M - 1;
  }
  return rows;
}

// Steps 0 .. M + 1 of a strip, as step(t, std::integral_constant<bool, kEdge>):
// in steps 3 .. M - 2 every lane is inside the table (kEdge false).
template <class StepFunction>
inline void runStripSteps(std::int32_t M, StepFunction step) {
  const std::int32_t lastStep = M + 1;
  const std::int32_t fullBegin = 3;
  const std::int32_t fullEnd = M - 1;  // exclusive
  std::int32_t t = 0;
  for (; t < fullBegin && t <= lastStep; ++t) step(t, std::true_type{});
  for (; t < fullEnd; ++t) step(t, std::false_type{});
  for (; t <= lastStep; ++t) step(t, std::true_type{});
}

// The tables of a window: row 0 and column 0, then strips of four columns
// through fillStrip(workspace, window, penalty, j0), then the columns left over.
template <class FillStrip>
inline void fillTablesInStrips(const AlignWorkspace& workspace, const RotatedWindow& window,
                               double penalty, FillStrip fillStrip) {
  fillFirstRowAndColumn(workspace, window, penalty);
  std::int32_t j0 = 1;
  if (window.M >= 2) {
    for (; j0 + 4 <= window.N; j0 += 4) fillStrip(workspace, window, penalty, j0);
  }
  fillInteriorColumns(workspace, window, penalty, j0, window.N);
}

}  // namespace

}  // namespace ringmatch
