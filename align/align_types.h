#pragma once

// The types and constants that the alignment's parts share: the workspace and
// its link codes, the abort total, the unmatched marker, and the window view.

#include <cstdint>

namespace ringmatch {

// A total at or above this skips the backtrace.
constexpr double kAbortTotal = 1e8;

// Link codes: the step by which the best path enters a cell.
constexpr std::int32_t kLinkDiagonal = 1;
constexpr std::int32_t kLinkDown = 2;
constexpr std::int32_t kLinkRight = 3;

// The accumulated-cost and link tables, M*N cells each, laid out like the cost
// window. Owned by the caller and shared by every window it aligns; never needs
// clearing, since every alignment writes each cell before reading it.
struct AlignWorkspace {
  double* acc;
  std::int32_t* links;
};

// The unmatched marker that a row holds when it received no column.
inline std::int32_t unmatchedMarker(std::int32_t N) { return 4 * N; }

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

}  // namespace ringmatch
