// The window totals' dispatch and their portable kernel.

#include "align/window_totals.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "align/recurrence.h"
#include "align/window_totals_paths.h"

namespace {

template <bool kNeverNaN>
double windowTotalOfShift(const DoubledRows& rows, double penalty, std::int32_t shift,
                          double* rollingRow) {
  const std::int32_t M = rows.M;
  const std::int32_t N = rows.N;
  const std::ptrdiff_t stride = 2 * static_cast<std::ptrdiff_t>(N);
  const double* cost = rows.data + shift;

  double left = cost[0];
  if (M == 1) {
    for (std::int32_t j = 1; j < N; ++j) left = (left + cost[j]) + penalty;
    return left;
  }
  double* acc = rollingRow;
  acc[0] = left;
  for (std::int32_t j = 1; j < N; ++j) {
    left = (left + cost[j]) + penalty;
    acc[j] = left;
  }
  for (std::int32_t i = 1; i < M; ++i) {
    const double* here = cost + i * stride;
    double upLeft = acc[0];
    left = (here[0] + upLeft) + penalty;
    acc[0] = left;
    for (std::int32_t j = 1; j < N; ++j) {
      const double up = acc[j];
      const double diagonal = upLeft + here[j];
      const double down = (up + here[j]) + penalty;
      const double right = (penalty + here[j]) + left;
      if (kNeverNaN) {
        left = chooseValueNeverNaN(diagonal, down, right);
      } else {
        std::int32_t link;
        left = chooseStep(diagonal, down, right, &link);
      }
      acc[j] = left;
      upLeft = up;
    }
  }
  return acc[N - 1];
}

#if defined(RINGMATCH_HAVE_AVX2)
// The AVX2 totals in groups of four consecutive shifts; false, with nothing
// written, when N < 4 or the scratch holds not even one group.
bool windowTotalsOnAvx2(const DoubledRows& rows, double penalty, bool neverNaN,
                        const std::int32_t* needed, double* totals, double* scratch,
                        std::size_t scratchDoubles) {
  const std::int32_t N = rows.N;
  if (N < kAvx2ShiftsPerGroup) return false;
  // Scratch of 32-byte vectors for as many groups as it holds.
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(scratch);
  const std::size_t skip = ((32 - address % 32) % 32) / sizeof(double);
  const std::size_t usable = scratchDoubles > skip ? scratchDoubles - skip : 0;
  // Blocks of columns when they fit, else one block of all N columns.
  const auto groupsFitting = [&](std::int32_t block) {
    int groups = kAvx2MaxGroups;
    while (groups > 0 && avx2TotalsScratchDoubles(rows.M, N, groups, block) > usable) --groups;
    return groups;
  };
  std::int32_t block = std::min(kAvx2BlockColumns, N);
  int groups = groupsFitting(block);
  if (groups < kAvx2MaxGroups && block < N && groupsFitting(N) > groups) {
    block = N;
    groups = groupsFitting(N);
  }
  if (groups > 0) {
    double* alignedScratch = scratch + skip;
    std::int32_t firstShifts[kAvx2MaxGroups];
    int count = 0;
    for (std::int32_t x = 0; x < N;) {
      if (!needed[x]) {
        ++x;
        continue;
      }
      // Four consecutive shifts from x, or the last four.
      const std::int32_t first = std::min(x, N - kAvx2ShiftsPerGroup);
      firstShifts[count++] = first;
      x = first + kAvx2ShiftsPerGroup;
      if (count == groups) {
        windowTotalsAvx2(rows, penalty, neverNaN, firstShifts, count, totals, alignedScratch,
                         block);
        count = 0;
      }
    }
    if (count > 0)
      windowTotalsAvx2(rows, penalty, neverNaN, firstShifts, count, totals, alignedScratch, block);
    return true;
  }
  return false;
}
#endif

}  // namespace

double windowTotalScalar(const DoubledRows& rows, double penalty, bool candidatesNeverNaN,
                         std::int32_t shift, double* rollingRow) {
  return candidatesNeverNaN ? windowTotalOfShift<true>(rows, penalty, shift, rollingRow)
                            : windowTotalOfShift<false>(rows, penalty, shift, rollingRow);
}

bool candidatesNeverNaN(const double* cost, std::size_t cells, double penalty) {
  // Bitwise and, not &&: no branch per cell.
  bool allAtLeastZero = penalty >= 0.0;
  bool allAtMostZero = penalty <= 0.0;
  for (std::size_t c = 0; c < cells; ++c) {
    allAtLeastZero &= cost[c] >= 0.0;
    allAtMostZero &= cost[c] <= 0.0;
  }
  return allAtLeastZero || allAtMostZero;
}

void windowTotals(KernelPath path, const DoubledRows& rows, double penalty, bool neverNaN,
                  const std::int32_t* needed, double* totals, double* scratch,
                  std::size_t scratchDoubles) {
#if !defined(RINGMATCH_HAVE_AVX2)
  (void)scratchDoubles;  // only the vector paths size their scratch
#endif
  switch (path) {
#if defined(RINGMATCH_HAVE_AVX2)
    case KernelPath::kAvx2:
      if (windowTotalsOnAvx2(rows, penalty, neverNaN, needed, totals, scratch, scratchDoubles)) {
        return;
      }
      break;
#endif
#if defined(RINGMATCH_HAVE_NEON)
    case KernelPath::kNeon:
      if (windowTotalsNeon(rows, penalty, neverNaN, needed, totals, scratch, scratchDoubles)) {
        return;
      }
      break;
#endif
    default:
      break;
  }
  if (windowTotalsPortable(rows, penalty, neverNaN, needed, totals, scratch, scratchDoubles)) {
    return;
  }
  for (std::int32_t x = 0; x < rows.N; ++x) {
    if (needed[x]) totals[x] = windowTotalScalar(rows, penalty, neverNaN, x, scratch);
  }
}
