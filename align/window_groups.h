#pragma once

// The group loop of the search kernels that take one group of shifts at a
// time (window_totals_baseline.cpp, window_totals_neon.cpp): the scratch, the
// choice between a group of consecutive shifts (costs loaded as vectors) and
// any other group (costs gathered lane by lane), the kernel's variant by
// pruning and NaN, and the pruning bound tightened by every finished group.
// Everything here has internal linkage (an anonymous namespace): each
// instruction-set file compiles its own copy with its own flags.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "align/window_totals_kernels.h"

namespace ringmatch {

namespace {

// windowTotals*'s contract (window_totals_kernels.h) for a kernel of kLanes
// lanes per group, through Kernel, which gives
//   template <bool kGather, bool kNeverNaN, bool kPrune>
//   static void totalsOfGroup(rows, row0, at, penalty, pruning, laneTotals, stopped, scratch):
//     the totals of one group, its costs at row0 + column (consecutive
//     shifts) or, with kGather, at row0 + at[lane] + column;
// on scratch of at least neededScratch doubles (its own when the caller's is
// smaller). False, with nothing written, when M < 2.
template <int kLanes, class Kernel>
bool totalsOfGroups(const TotalsKernelArgs& args, std::size_t neededScratch) {
  const DoubledRows& rows = args.rows;
  const double penalty = args.penalty;
  const bool candidatesNeverNaN = args.candidatesNeverNaN;
  TotalsPruning* pruning = args.pruning;
  double* scratch = args.scratch;
  if (rows.M < 2) return false;
  // The search's own scratch when it holds the rows, else a buffer of ours.
  std::vector<double> own;
  if (args.scratchDoubles < neededScratch) {
    own.resize(neededScratch);
    scratch = own.data();
  }
  // One variant per case: pruning is only offered when no candidate can be NaN.
  const auto group = [&](auto gather, const double* row0, const std::ptrdiff_t* at, double* totals,
                         bool* stopped) {
    constexpr bool kGather = decltype(gather)::value;
    if (pruning->laterRows != nullptr) {
      Kernel::template totalsOfGroup<kGather, true, true>(rows, row0, at, penalty, *pruning, totals,
                                                          stopped, scratch);
    } else if (candidatesNeverNaN) {
      Kernel::template totalsOfGroup<kGather, true, false>(rows, row0, at, penalty, *pruning,
                                                           totals, stopped, scratch);
    } else {
      Kernel::template totalsOfGroup<kGather, false, false>(rows, row0, at, penalty, *pruning,
                                                            totals, stopped, scratch);
    }
  };
  for (std::int32_t g = 0; g < args.groupCount; ++g) {
    const std::int32_t* shifts = args.laneShifts + static_cast<std::ptrdiff_t>(g) * kLanes;
    double* totals = args.laneTotals + static_cast<std::ptrdiff_t>(g) * kLanes;
    bool consecutive = true;
    for (int l = 1; l < kLanes; ++l) consecutive &= shifts[l] == shifts[0] + l;
    bool stopped = false;
    if (consecutive) {
      group(std::false_type{}, rows.data + shifts[0], nullptr, totals, &stopped);
    } else {
      std::ptrdiff_t at[kLanes];
      for (int l = 0; l < kLanes; ++l) at[l] = shifts[l];
      group(std::true_type{}, rows.data, at, totals, &stopped);
    }
    args.groupStopped[g] = stopped ? 1 : 0;
    if (!stopped) {
      for (int l = 0; l < kLanes; ++l) tightenPruning(pruning, shifts[l], totals[l]);
    }
  }
  return true;
}

}  // namespace

}  // namespace ringmatch
