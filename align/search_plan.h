#pragma once

// The plan of a shift search, its first stage: the order of evaluation, the
// shifts it needs (each is computed once, however often the order visits it),
// the doubled rows of the costs that the later stages read, and whether any
// candidate can be NaN.

#include <algorithm>
#include <cstdint>

#include "align/cyclic_align.h"
#include "align/doubled_rows.h"

namespace ringmatch {

// The order's parameters, as the search reads them, and the shifts it visits.
struct SearchPlan {
  std::int32_t N;
  std::int32_t seedCount;   // at most N; below 1: no evaluation
  std::int32_t searchSpan;  // at most N + 1, where one wrap reaches every shift
  // needed[x] != 0 for each shift the order visits.
  const std::int32_t* needed;
  std::int32_t distinctShifts;
  std::int32_t lastShift;  // the last visited shift; the only one when distinctShifts == 1
};

// The plan of a search of N shifts; needed has room for N flags.
SearchPlan planSearch(std::int32_t N, std::int32_t seedCount, std::int32_t searchSpan,
                      std::int32_t* needed);

// Calls visit(shift) for every evaluation, in evaluation order: the seeds in
// ascending order, each followed by its right and left neighbours at distance
// 1 .. searchSpan - 1, wrapped once.
template <class Visit>
void forEachEvaluation(const SearchPlan& plan, Visit&& visit) {
  const std::int32_t N = plan.N;
  for (std::int32_t k = 0; k < plan.seedCount; ++k) {
    const std::int32_t seed = seedShift(k, N, plan.seedCount);
    visit(seed);
    for (std::int32_t t = 1; t < plan.searchSpan; ++t) {
      const std::int32_t right = seed + t;
      visit(right >= N ? right - N : right);
      const std::int32_t left = seed - t;
      visit(left < 0 ? left + N : left);
    }
  }
}

// Whether some cost is not >= 0, and whether some is not <= 0 (a NaN is
// neither).
struct CostSigns {
  bool notAtLeastZero;
  bool notAtMostZero;
};

// Fills rows (2 M N + kDoubledRowsPadding doubles) with the doubled rows of
// the M x N column-major cost, the padding zero, and returns the costs' signs.
CostSigns copyDoubledRows(const double* cost, std::int32_t M, std::int32_t N, double* rows);

// True when no candidate of any window can be NaN: neither a cost nor the
// penalty is NaN, and all of them are >= 0 or all <= 0, so that no sum meets
// infinities of both signs. The kernels then make the same choice in a
// cheaper form.
inline bool candidatesNeverNaN(const CostSigns& signs, double penalty) {
  return (!signs.notAtLeastZero && penalty >= 0.0) || (!signs.notAtMostZero && penalty <= 0.0);
}

}  // namespace ringmatch
