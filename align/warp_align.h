#pragma once

#include <cstdint>

// A total at or above this skips the backtrace.
constexpr double kAbortTotal = 1e8;

// Link codes: the step by which the best path enters a cell.
constexpr std::int32_t kLinkDiagonal = 1;
constexpr std::int32_t kLinkDown = 2;
constexpr std::int32_t kLinkRight = 3;

// The accumulated-cost and link tables, M*N cells each, laid out like the cost
// window. Owned by the caller for the length of one ringalign call and shared by
// every window it aligns; never needs clearing, since every alignment writes
// each cell before reading it.
struct AlignWorkspace {
  double* acc;
  std::int32_t* links;
};

// The unmatched marker that a row holds when it received no column.
inline std::int32_t unmatchedMarker(std::int32_t N) { return 4 * N; }

// Dynamic time warping of the M x N column-major cost window with a fixed
// penalty on the down and right steps. Writes all M entries of match (a 0-based
// column per row, or the unmatched marker 4*N) and *total on every call.
// Returns true when the path was traced. Requires M >= 1, N >= 1, 4*N fitting
// in 32 bits, and workspace tables of at least M*N cells.
bool warpAlign(const AlignWorkspace& workspace, std::int32_t* match, double* total,
               const double* cost, double penalty, std::int32_t M, std::int32_t N);
