// The portable scalar kernels, and the edge pieces of the vector fill.

#include "align_kernels.h"

#include <cstddef>

namespace {

// The choice of the recurrence, with the link code that it takes. The two
// penalised candidates are grouped differently on purpose; the grouping
// settles near-ties and must not be changed.
inline double chooseStep(double diagonal, double down, double right, std::int32_t* link) {
  if (!(diagonal > down) && !(diagonal > right)) {
    *link = kLinkDiagonal;
    return diagonal;
  }
  if (!(down > right)) {
    *link = kLinkDown;
    return down;
  }
  *link = kLinkRight;
  return right;
}

// The choice when no candidate can be NaN, without branches: the choice is a
// coin toss on most inputs, and a mispredicted branch costs more than the
// whole cell. right < down ? right : down is !(down > right) ? down : right,
// and for ordered values that < diagonal ? that : diagonal makes the same
// choice with the same ties (signed zeros compare equal in both).
inline double chooseValueNeverNaN(double diagonal, double down, double right) {
  const double downOrRight = right < down ? right : down;
  return downOrRight < diagonal ? downOrRight : diagonal;
}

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

}  // namespace

const double* windowColumn(const RotatedWindow& window, std::int32_t j) {
  std::int32_t column = window.firstColumn + j;  // < 2N, no overflow
  if (column >= window.N) column -= window.N;
  return window.cost + static_cast<std::ptrdiff_t>(column) * window.M;
}

void fillFirstRowAndColumn(const AlignWorkspace& workspace, const RotatedWindow& window,
                           double penalty) {
  double* acc = workspace.acc;
  std::int32_t* links = workspace.links;
  const std::ptrdiff_t rows = window.M;
  const double* first = windowColumn(window, 0);

  acc[0] = first[0];
  links[0] = kLinkDiagonal;
  for (std::int32_t j = 1; j < window.N; ++j) {
    const std::ptrdiff_t cell = j * rows;
    acc[cell] = (acc[cell - rows] + windowColumn(window, j)[0]) + penalty;
    links[cell] = kLinkRight;
  }
  for (std::int32_t i = 1; i < window.M; ++i) {
    acc[i] = (first[i] + acc[i - 1]) + penalty;
    links[i] = kLinkDown;
  }
}

void fillInteriorColumns(const AlignWorkspace& workspace, const RotatedWindow& window,
                         double penalty, std::int32_t begin, std::int32_t end) {
  const std::ptrdiff_t rows = window.M;
  for (std::int32_t j = begin; j < end; ++j) {
    const double* cost = windowColumn(window, j);
    double* acc = workspace.acc + j * rows;
    const double* accLeft = acc - rows;
    std::int32_t* links = workspace.links + j * rows;
    double up = acc[0];
    for (std::int32_t i = 1; i < window.M; ++i) {
      const double here = cost[i];
      const double diagonal = accLeft[i - 1] + here;
      const double down = (up + here) + penalty;
      const double right = (penalty + here) + accLeft[i];
      up = chooseStep(diagonal, down, right, &links[i]);
      acc[i] = up;
    }
  }
}

// Column by column: each column's cells are contiguous in the tables.
void fillTablesScalar(const AlignWorkspace& workspace, const RotatedWindow& window,
                      double penalty) {
  fillFirstRowAndColumn(workspace, window, penalty);
  fillInteriorColumns(workspace, window, penalty, 1, window.N);
}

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
