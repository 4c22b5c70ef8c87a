#pragma once

// The kernels behind warpAlign and cyclicAlign, one set per instruction-set
// path. Every path evaluates the same recurrence with the same operations in
// the same grouping, so tables and totals agree to the bit; the paths differ
// only in the order in which they visit cells that do not depend on each other.

#include <cstddef>
#include <cstdint>

#include "dispatch/kernel_path.h"
#include "warp_align.h"

// A window of the closed column sequence: its column j is column
// (firstColumn + j) mod N of the M x N column-major cost matrix.
struct RotatedWindow {
  const double* cost;
  std::int32_t M;
  std::int32_t N;
  std::int32_t firstColumn;  // 0 <= firstColumn < N
};

// The cost column of window column j, 0 <= j < N. Not inline: the vector
// files call it too, and an inline copy compiled with their flags could be
// the one the linker keeps.
const double* windowColumn(const RotatedWindow& window, std::int32_t j);

// Fills every cell of the tables (column-major, M rows) for the window, on the
// kernels of the path.
void fillWindowTables(const AlignWorkspace& workspace, const RotatedWindow& window, double penalty,
                      KernelPath path);

// The backtrace of filled tables into match (rows it does not reach keep what
// they held). Returns 0, or the first link code that is not 1, 2 or 3.
std::int32_t traceBack(const AlignWorkspace& workspace, std::int32_t* match, std::int32_t M,
                       std::int32_t N);

// fillWindowTables on the scalar and on the AVX2 path.
void fillTablesScalar(const AlignWorkspace& workspace, const RotatedWindow& window, double penalty);
void fillTablesAvx2(const AlignWorkspace& workspace, const RotatedWindow& window, double penalty);

// The scalar pieces that the vector fill reuses at the edges; compiled without
// vector flags. fillFirstRowAndColumn writes row 0 and column 0;
// fillInteriorColumns writes rows 1 .. M-1 of the window columns
// [begin, end), 1 <= begin, once row 0 and column begin - 1 are filled.
void fillFirstRowAndColumn(const AlignWorkspace& workspace, const RotatedWindow& window,
                           double penalty);
void fillInteriorColumns(const AlignWorkspace& workspace, const RotatedWindow& window,
                         double penalty, std::int32_t begin, std::int32_t end);

// The shift search's copy of the cost matrix: M rows of 2N doubles, row i at
// data + i * 2N, element (i, c) equal to cost(i, c mod N). The window of shift
// x reads columns x .. x + N - 1 of every row, so consecutive shifts read
// consecutive doubles.
struct DoubledRows {
  const double* data;
  std::int32_t M;
  std::int32_t N;
};

// True when no candidate of any window can be NaN: neither a cost nor the
// penalty is NaN, and all of them are >= 0 or all <= 0, so that no sum meets
// infinities of both signs. The search kernels then make the same choice in a
// cheaper form.
bool candidatesNeverNaN(const double* cost, std::size_t cells, double penalty);

// The total of the window of one shift, keeping one rolling row of N doubles
// (not touched when M == 1). candidatesNeverNaN as candidatesNeverNaN() says.
double windowTotalScalar(const DoubledRows& rows, double penalty, bool candidatesNeverNaN,
                         std::int32_t shift, double* rollingRow);

// Vector lanes of the AVX2 search: four consecutive shifts per group, up to
// kAvx2MaxGroups groups interleaved.
constexpr int kAvx2ShiftsPerGroup = 4;
constexpr int kAvx2MaxGroups = 4;
// Columns per block of the search's sweep: 64 columns of four groups keep the
// rolling row at 8 KiB.
constexpr std::int32_t kAvx2BlockColumns = 64;

// Totals of the windows of the shifts firstShifts[g] + l, l = 0 .. 3, for the
// groupCount (1 .. kAvx2MaxGroups) groups, written to totals[shift]. Each first
// shift is at most N - 4; requires N >= 4. The sweep runs in blocks of
// blockColumns columns; scratch, 32-byte aligned, holds
// avx2TotalsScratchDoubles(M, N, groupCount, blockColumns) doubles.
// candidatesNeverNaN as candidatesNeverNaN() says.
void windowTotalsAvx2(const DoubledRows& rows, double penalty, bool candidatesNeverNaN,
                      const std::int32_t* firstShifts, int groupCount, double* totals,
                      double* scratch, std::int32_t blockColumns);

// One block's rolling row, and when N > blockColumns the edge column of M
// rows, four doubles per group each.
inline std::size_t avx2TotalsScratchDoubles(std::int32_t M, std::int32_t N, int groupCount,
                                            std::int32_t blockColumns) {
  const std::size_t columns = static_cast<std::size_t>(N > blockColumns ? blockColumns : N);
  const std::size_t edge = N > blockColumns ? static_cast<std::size_t>(M) : 0;
  return (columns + edge) * kAvx2ShiftsPerGroup * static_cast<std::size_t>(groupCount);
}
