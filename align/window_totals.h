#pragma once

// The totals of the windows of many shifts of the search, on the kernels of a
// path, without the tables: rolling rows of the accumulated costs only. Every
// path gives the total that the table fill gives, to the bit.

#include <cstddef>
#include <cstdint>

#include "dispatch/kernel_path.h"

// The shift search's copy of the cost matrix: M rows of 2N doubles, row i at
// data + i * 2N, element (i, c) equal to cost(i, c mod N). The window of shift
// x reads columns x .. x + N - 1 of every row, so consecutive shifts read
// consecutive doubles. Past the last row, kDoubledRowsPadding more doubles are
// readable (their values are never used), so that a vector of four lanes may
// read up to column 2N + 2 of any row.
constexpr std::size_t kDoubledRowsPadding = 4;
struct DoubledRows {
  const double* data;
  std::int32_t M;
  std::int32_t N;
};

// True when no candidate of any window can be NaN: neither a cost nor the
// penalty is NaN, and all of them are >= 0 or all <= 0, so that no sum meets
// infinities of both signs. The search kernels then make the same choice in a
// cheaper form.
bool noCandidateCanBeNaN(const double* cost, std::size_t cells, double penalty);

// What the caller allows windowTotals to stop early (the search's settings).
struct WindowPruning {
  // false: every window is computed to its end.
  bool mayPrune;
  // A window whose total is certainly above this may stop too (+Inf or NaN:
  // none); a window whose total equals it never stops.
  double outsideBound;
};

// The totals of the shifts x with needed[x] != 0, into totals[x]. scratch
// holds scratchDoubles doubles for the rolling rows, boundScratch (may be
// null) boundInts integers for the pruning's bounds. neverNaN as
// noCandidateCanBeNaN() says. When allowed.mayPrune, every cost and the
// penalty are >= 0 and no total can reach kAbortTotal, a window proven
// costlier than another, or than allowed.outsideBound, may stop early; its
// totals[x] is then a lower bound of its total that still lies above the
// exact total of another window or above the outside bound, and below
// kAbortTotal, so the search accepts and prints exactly what it would with
// the true total where that total is wanted (docs/design/search_pruning.md,
// docs/design/search_outside_bound.md). Pruning is tried where the costs have
// structure (it pays there) or an outside bound is given. Returns the number
// of windows stopped early.
std::int32_t windowTotals(KernelPath path, const DoubledRows& rows, double penalty, bool neverNaN,
                          const WindowPruning& allowed, const std::int32_t* needed, double* totals,
                          double* scratch, std::size_t scratchDoubles, std::int32_t* boundScratch,
                          std::size_t boundInts);
