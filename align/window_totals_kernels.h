#pragma once

// The alignment's kernels, one table per instruction set: the table fill of
// a window (warpAlign, and the search's single shift and backtrace), the
// window totals (the search's evaluate stage) and the bounds' two passes (its
// bounds stage).
//
// A kernel computes the windows of a list of groups of lanes. Lane k is the
// window of shift laneShifts[k], 0 <= shift < N; the shifts are arbitrary
// (consecutive shifts may be cheaper to load, repeats are allowed), and a
// group is the lanes that one vector holds (kScalarLanesPerGroup,
// kAvx2LanesPerGroup, ...). The evaluate stage (window_totals.cpp) builds the
// groups and puts the likely cheapest first, the bounds stage
// (search_bounds.cpp) prepares the pruning; the kernel takes
// the groups in the order given, as many at once as it likes.
//
// Exact pruning (docs/design/search_pruning.md): when
// pruning->laterRows is not null, a kernel may stop a group after any row i
// of its windows at which laneMayStop(*pruning, i, rowMin) holds for every
// lane, rowMin being the smallest accumulated cost of the lane's row i. Such
// a window can be neither accepted nor printed. After each group that it
// completes, the kernel calls tightenPruning with every lane's shift and
// total, so that later groups meet the tighter bound. Checking fewer rows, or
// none, is always correct; the results are the same, only slower.
//
// Results: laneTotals[k] is lane k's total, bit for bit what the table fill
// gives; for a lane of a stopped group, the lower bound that stopped it
// (above the exact total of another window or above the caller's outside
// bound, and below kAbortTotal, so the search treats it as it would the true
// total). groupStopped[g] is 1 for a stopped group, else 0.

#include <cstddef>
#include <cstdint>

#include "align/align_types.h"
#include "align/doubled_rows.h"
#include "align/search_pruning.h"
#include "dispatch/isa.h"
#include "dispatch/portable_sse2.h"

namespace ringmatch {

// What every totals kernel is given: the groups to compute, the pruning, and
// where the results go. laneShifts holds groupCount groups of the kernel's
// lanes; laneTotals one total per lane, groupStopped one flag per group.
// scratch (scratchDoubles doubles) is the caller's, for the rolling rows.
struct TotalsKernelArgs {
  DoubledRows rows;
  double penalty;
  bool candidatesNeverNaN;
  const std::int32_t* laneShifts;
  std::int32_t groupCount;
  TotalsPruning* pruning;
  double* laneTotals;
  std::uint8_t* groupStopped;
  double* scratch;
  std::size_t scratchDoubles;
};

// The scalar kernel: one lane per group, any M; scratch holds at least N
// doubles (window_totals_scalar.cpp).
constexpr int kScalarLanesPerGroup = 1;
bool windowTotalsScalar(const TotalsKernelArgs& args);

// The AVX2 kernel: four lanes per group, up to kAvx2MaxGroups groups at once.
// False, with nothing written, when scratch (scratchDoubles doubles) does not
// hold avx2TotalsScratchDoubles(N) (rows.M is then small).
constexpr int kAvx2LanesPerGroup = 4;
constexpr int kAvx2MaxGroups = 4;
bool windowTotalsAvx2(const TotalsKernelArgs& args);

// The rolling rows and a row of costs, four doubles per column and group
// each, plus 32 bytes for alignment.
static inline std::size_t avx2TotalsScratchDoubles(std::int32_t N) {
  const std::size_t columns = (static_cast<std::size_t>(N) + 3) / 4 * 4;
  return 2 * columns * kAvx2LanesPerGroup * kAvx2MaxGroups + 4;
}

// The baseline kernel (window_totals_baseline.cpp): eight lanes per group,
// in four SSE2 vectors where the compiler targets SSE2
// (dispatch/portable_sse2.h: windowTotalsSse2), else in plain loops over the
// lanes that the compiler vectorises (windowTotalsLoops); a build has one of
// the two. Groups of eight consecutive shifts load their costs as vectors,
// others lane by lane. Prunes as described above. False, with nothing
// written, when M < 2. scratch (scratchDoubles doubles) is used when it holds
// baselineTotalsScratchDoubles(N), else the kernel allocates its own.
constexpr int kBaselineLanesPerGroup = 8;
#if RINGMATCH_PORTABLE_SSE2
bool windowTotalsSse2(const TotalsKernelArgs& args);
#else
bool windowTotalsLoops(const TotalsKernelArgs& args);
#endif

// Two rolling rows of N columns of eight lanes each (plain loops), or one
// and a row of penalty + cost on a 64-byte boundary (SSE2).
static inline std::size_t baselineTotalsScratchDoubles(std::int32_t N) {
  return 2 * static_cast<std::size_t>(N) * static_cast<std::size_t>(kBaselineLanesPerGroup) + 8;
}

// The Advanced SIMD kernel (AArch64 only): eight lanes per group in four
// vectors held in registers, otherwise as the baseline kernel, on
// neonTotalsScratchDoubles(N).
constexpr int kNeonLanesPerGroup = 8;
bool windowTotalsNeon(const TotalsKernelArgs& args);

// One rolling row.
static inline std::size_t neonTotalsScratchDoubles(std::int32_t N) {
  return static_cast<std::size_t>(N) * static_cast<std::size_t>(kNeonLanesPerGroup);
}

// The totals of the windows of kBandedShifts shifts over the paths within
// the band of columns low[i] .. high[i] of every row i (which overlap from
// row to row, and hold column 0 in row 0 and N - 1 in the last): the
// recurrence with every cell outside the band taken as +Inf. Every candidate
// is then at least the one of the whole recurrence (rounding is monotone), so
// each is an upper bound of its window's total. Requires costs that are
// never NaN, finite and >= 0. rollingRows holds 4 N doubles. The AVX2 form,
// one shift per lane, gives the same values.
constexpr int kBandedShifts = 4;
void bandTotals(const DoubledRows& rows, double penalty, const std::int32_t* shifts,
                const std::int32_t* low, const std::int32_t* high, double* rollingRows,
                double* out);
void bandTotalsAvx2(const DoubledRows& rows, double penalty, const std::int32_t* shifts,
                    const std::int32_t* low, const std::int32_t* high, double* rollingRows,
                    double* out);

// laterRows for pruning (every cost and the penalty >= 0, no NaN, M * N at
// most 2^29), from the ring's cost-to-go R(i, c): the least that a path over
// the cost matrix read as a ring (row i + 1 below row i, column c + 1 mod N
// right of column c, the window's three steps and their penalties) pays from
// cell (i, c), that cell included, until it reaches the last row, anywhere in
// it. A window's path from row i + 1 on is such a path, so no window adds
// less than the least R(i + 1, c) after its row i. Computed from the last row
// up: a row's steps out of it (diagonal or down) first, then its right steps
// in a sweep to the left around the ring from the least of those, which no
// right step can lower (ringSweep). laterRows[i] is the least R(i + 1, c)
// through ringBoundScaled; laterRows[M - 1] = 0. Unless ringStart is null, it
// receives R(0, c) for every c: every path of the window of shift x starts at
// (0, x), so R(0, x) is a lower bound of its total, and a guess. scratch holds
// ringScratchDoubles(N). The paths give the same values, bit for bit.
// (ring_bounds.h).
// Unless cellBounds is null, it receives TotalsPruning::cellBounds: for row i
// (1 .. M - 2) and column c, min(R(i + 1, c + 1), penalty + R(i + 1, c))
// through cellBoundOf.
// Unless decline is null, it stops after the first row i (from the last up)
// where fl(decline->prefix[i] + laterRows[i - 1]) > decline->threshold, and
// returns false: every window's total then lies above the bound that the
// threshold came from, the rest of the outputs unfinished. Else returns true.
struct RingDecline {
  // prefix[i], 1 <= i < M: at most what any window adds in rows 0 .. i - 1
  // (ringDeclinePrefix).
  const double* prefix;
  double threshold;  // pruningThreshold of the caller's bound
};
bool ringLaterRows(const DoubledRows& rows, double penalty, double* laterRows, double* ringStart,
                   std::int32_t* cellBounds, double* scratch, const RingDecline* decline);
// The AVX2 form, for N >= 4.
bool ringLaterRowsAvx2(const DoubledRows& rows, double penalty, double* laterRows,
                       double* ringStart, std::int32_t* cellBounds, double* scratch,
                       const RingDecline* decline);

// The kernels of one instruction set. warpAlign and the search fill a
// window's tables with fillTables (window_tables_kernels.h); the bounds stage
// runs the set's ringLaterRows and bandTotals; the evaluate stage runs the
// first totals kernel that fits the call, the set's, else the baseline one,
// else the scalar one.
struct SearchKernels {
  void (*fillTables)(const AlignWorkspace& workspace, const RotatedWindow& window, double penalty);
  int lanesPerGroup;
  // Whether totals runs on rows with scratchDoubles of the caller's scratch.
  bool (*fits)(const DoubledRows& rows, std::size_t scratchDoubles);
  bool (*totals)(const TotalsKernelArgs& args);
  bool (*ringLaterRows)(const DoubledRows& rows, double penalty, double* laterRows,
                        double* ringStart, std::int32_t* cellBounds, double* scratch,
                        const RingDecline* decline);
  void (*bandTotals)(const DoubledRows& rows, double penalty, const std::int32_t* shifts,
                     const std::int32_t* low, const std::int32_t* high, double* rollingRows,
                     double* out);
  // Whether its totals kernel reads TotalsPruning::cellBounds.
  bool readsCellBounds;
};

// The kernels of isa (window_totals_kernels.cpp holds the tables): the
// baseline ones where this build has none of its own.
const SearchKernels& searchKernels(Isa isa);
// The baseline eight lanes, and the scalar one lane, as fallbacks.
const SearchKernels& baselineSearchKernels();
const SearchKernels& scalarSearchKernels();

}  // namespace ringmatch
