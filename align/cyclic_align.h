#pragma once

#include <cstdint>

#include "align/align_types.h"

// The running best of a shift search starts at this many cost units per column.
constexpr std::int32_t kBoundPerColumn = 4000;

// Searches the starting column of the closed column sequence of the M x N cost
// matrix: aligns the windows of the shifts around seedCount evenly spaced seeds
// (each seed followed by its searchSpan - 1 nearest shifts on either side) and
// accepts the first evaluated of the cheapest. match receives the accepted
// shift's columns mapped back to the unshifted matrix; *total its total, or
// kBoundPerColumn * N when no shift is accepted (every row then holds the
// unmatched marker). seedCount above N counts as N; searchSpan above N + 1
// counts as N + 1, which already reaches every shift on both sides.
// Every shift that the order visits is aligned once (a repeat only prints its
// messages again, in order); the accepted one is then aligned again on the
// workspace's full tables for its backtrace. Allocates one M x 2N copy of the
// cost (on large pages where offered; throws std::bad_alloc when it cannot
// have it) when the order visits more than one shift, and uses the workspace
// tables as scratch until then. Always returns true.
bool cyclicAlign(const AlignWorkspace& workspace, std::int32_t* match, double* total,
                 const double* cost, double penalty, std::int32_t M, std::int32_t N,
                 std::int32_t seedCount, std::int32_t searchSpan);

// The k-th of seedCount evenly spaced seeds over N shifts: k*N/seedCount to the
// nearest integer, a half going up. Requires 1 <= seedCount <= N, 0 <= k < seedCount.
std::int32_t seedShift(std::int32_t k, std::int32_t N, std::int32_t seedCount);
