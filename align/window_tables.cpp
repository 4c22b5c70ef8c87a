// The table fill's edge pieces, which every instruction set's fill uses, and
// the backtrace.

#include "align/window_tables.h"

#include <cstddef>

#include "align/recurrence.h"
#include "align/window_tables_kernels.h"

namespace ringmatch {

// Needs firstColumn and j both below N, so one subtraction wraps: with N = 5 and firstColumn = 3,
// j = 4 gives 7, then column 2.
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
  // A diagonal link here takes both of traceBack's indices to -1, which ends its loop.
  links[0] = kLinkDiagonal;
  for (std::int32_t j = 1; j < window.N; ++j) {
    const std::ptrdiff_t cell = j * rows;
    // The interior groups its right step as (penalty + here) + left; rounding depends on the
    // grouping, so making the two alike can change the low bits.
    acc[cell] = (acc[cell - rows] + windowColumn(window, j)[0]) + penalty;
    links[cell] = kLinkRight;
  }
  for (std::int32_t i = 1; i < window.M; ++i) {
    acc[i] = (first[i] + acc[i - 1]) + penalty;
    links[i] = kLinkDown;
  }
}

// Fills columns begin .. end - 1 from left to right, as each reads the finished column before it.
// Row 0 and column begin - 1 must already be filled, so begin is at least 1; begin == end does
// nothing.
void fillInteriorColumns(const AlignWorkspace& workspace, const RotatedWindow& window,
                         double penalty, std::int32_t begin, std::int32_t end) {
  const std::ptrdiff_t rows = window.M;
  for (std::int32_t j = begin; j < end; ++j) {
    const double* cost = windowColumn(window, j);
    double* acc = workspace.acc + j * rows;
    const double* accLeft = acc - rows;
    std::int32_t* links = workspace.links + j * rows;
    // Starts from the border's row 0, then carries each cell's result down to the next row.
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

std::int32_t traceBack(const AlignWorkspace& workspace, std::int32_t* match, std::int32_t M,
                       std::int32_t N) {
  const std::ptrdiff_t rows = M;
  std::int32_t i = M - 1;
  std::int32_t j = N - 1;
  while (i >= 0 && j >= 0) {
    // A row crossed by right steps is written once per column with j falling, so it keeps the
    // leftmost: a path through columns 4, 3 and 2 of a row leaves 2.
    match[i] = j;
    const std::int32_t link = workspace.links[i + j * rows];
    if (link == kLinkDiagonal) {
      --i;
      --j;
    } else if (link == kLinkDown) {
      --i;
    } else if (link == kLinkRight) {
      --j;
    } else {
      // Rows above this one have not been written yet.
      return link;
    }
  }
  return 0;
}

bool traceAndRecord(const AlignWorkspace& workspace, std::int32_t* match, std::int32_t M,
                    std::int32_t N, AlignEvents* events) {
  const std::int32_t badLink = traceBack(workspace, match, M, N);
  if (badLink != 0) {
    recordEvent(events, badLinkEvent(badLink));
    return false;
  }
  return true;
}

}  // namespace ringmatch
