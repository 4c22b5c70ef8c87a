// The scalar kernel of the search's window totals: one window at a time, one
// rolling row, the recurrence of the table fill without its links.

#include <cstddef>
#include <cstdint>

#include "align/recurrence.h"
#include "align/window_totals_kernels.h"

namespace ringmatch {

namespace {

// The total of one window, keeping one rolling row; with kPrune, stopped
// after the first row whose lower bound allows it (*stopped set, the bound
// returned).
template <bool kNeverNaN, bool kPrune>
double windowTotalOfShift(const DoubledRows& rows, double penalty, std::int32_t shift,
                          double* rollingRow, const TotalsPruning& pruning, bool* stopped) {
  const std::int32_t M = rows.M;
  const std::int32_t N = rows.N;
  const std::ptrdiff_t stride = 2 * static_cast<std::ptrdiff_t>(N);
  const double* cost = rows.data + shift;
  *stopped = false;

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
    double rowMin = left;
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
      if (kPrune) rowMin = left < rowMin ? left : rowMin;
    }
    if (kPrune && i < M - 1 && laneMayStop(pruning, i, rowMin)) {
      *stopped = true;
      return rowMin + pruning.laterRows[i];
    }
  }
  return acc[N - 1];
}

double windowTotalOfShiftOn(const DoubledRows& rows, double penalty, bool neverNaN,
                            std::int32_t shift, double* rollingRow, const TotalsPruning& pruning,
                            bool* stopped) {
  if (pruning.laterRows != nullptr) {
    // Pruning requires costs that are never NaN.
    return windowTotalOfShift<true, true>(rows, penalty, shift, rollingRow, pruning, stopped);
  }
  return neverNaN
             ? windowTotalOfShift<true, false>(rows, penalty, shift, rollingRow, pruning, stopped)
             : windowTotalOfShift<false, false>(rows, penalty, shift, rollingRow, pruning, stopped);
}

}  // namespace

bool windowTotalsScalar(const TotalsKernelArgs& args) {
  for (std::int32_t g = 0; g < args.groupCount; ++g) {
    bool stopped = false;
    args.laneTotals[g] =
        windowTotalOfShiftOn(args.rows, args.penalty, args.candidatesNeverNaN, args.laneShifts[g],
                             args.scratch, *args.pruning, &stopped);
    args.groupStopped[g] = stopped ? 1 : 0;
    if (!stopped) tightenPruning(args.pruning, args.laneShifts[g], args.laneTotals[g]);
  }
  return true;
}

}  // namespace ringmatch
