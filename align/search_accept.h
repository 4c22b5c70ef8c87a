#pragma once

// The accept stage of the shift search: the evaluation order replayed on the
// windows' totals, as if every evaluation had been aligned, which decides the
// accepted shift (strict-less acceptance from kBoundPerColumn N, so of equal
// totals the first evaluated wins) and the messages of the evaluations.

#include <cstdint>

#include "align/search_plan.h"

namespace ringmatch {

struct Acceptance {
  std::int32_t idBest;  // -1: no shift accepted
  double total;         // its total, or kBoundPerColumn N
};

// totals[x] is the total of shift x, or, when the plan visits a single shift,
// totals[0] is its total. With print, every evaluation whose total reaches
// kAbortTotal prints its message when the order reaches it, and a search that
// accepts nothing prints that last.
Acceptance acceptInOrder(const SearchPlan& plan, const double* totals, bool print);

// The running best's start, kBoundPerColumn N, formed without 32-bit overflow.
double searchBound(std::int32_t N);

}  // namespace ringmatch
