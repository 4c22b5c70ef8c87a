#pragma once

// The paths behind windowTotals.

#include <cstddef>
#include <cstdint>

#include "align/window_totals.h"

// The total of the window of one shift, keeping one rolling row of N doubles
// (not touched when M == 1). candidatesNeverNaN as candidatesNeverNaN() says.
double windowTotalScalar(const DoubledRows& rows, double penalty, bool candidatesNeverNaN,
                         std::int32_t shift, double* rollingRow);

// The portable search: eight consecutive shifts per group, in lanes that the
// compiler vectorises, swept in blocks of kPortableBlockColumns columns.
constexpr int kPortableShiftsPerGroup = 8;
constexpr std::int32_t kPortableBlockColumns = 64;

// The totals of the shifts x with needed[x] != 0, as windowTotals. False, with
// nothing written, when N < 8, M < 2, or the scratch cannot hold the
// edge column (portableTotalsScratchDoubles).
bool windowTotalsPortable(const DoubledRows& rows, double penalty, bool candidatesNeverNaN,
                          const std::int32_t* needed, double* totals, double* scratch,
                          std::size_t scratchDoubles);

// The edge column between blocks: M rows of eight lanes when N spans more than
// one block.
inline std::size_t portableTotalsScratchDoubles(std::int32_t M, std::int32_t N) {
  return N > kPortableBlockColumns
             ? static_cast<std::size_t>(M) * static_cast<std::size_t>(kPortableShiftsPerGroup)
             : 0;
}

// The Advanced SIMD search (AArch64 only): groups of eight consecutive shifts
// in four vectors, on the scratch of the portable kernel. False, with nothing
// written, as windowTotalsPortable.
constexpr int kNeonShiftsPerGroup = 8;
static_assert(kNeonShiftsPerGroup == kPortableShiftsPerGroup, "the edge column's rows");
bool windowTotalsNeon(const DoubledRows& rows, double penalty, bool candidatesNeverNaN,
                      const std::int32_t* needed, double* totals, double* scratch,
                      std::size_t scratchDoubles);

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
