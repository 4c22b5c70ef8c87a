#pragma once

// The shift search's stages assembled for tests: the bounds and evaluate
// stages alone (the totals of the needed windows), and a search that leaves
// the bounds stage out, so that every window is computed to its end. The
// shipped search always tries its bounds; these let the tests hold each
// stage, and the search without them, against the plain definitions.

#include <cstddef>
#include <cstdint>
#include <limits>

#include "align/align_events.h"
#include "align/cyclic_align.h"
#include "align/doubled_rows.h"
#include "dispatch/isa.h"

namespace ringmatch {

// What the stages may stop early: mayPrune false, nothing (the bounds stage
// is left out); else as the search's request allows.
struct StagePruning {
  bool mayPrune;
  double outsideBound;
  const double* rowLeast = nullptr;
};

// The bounds and evaluate stages on the kernels of isa, as the search runs
// them (cellBounds, which may be null, holds cellBoundInts integers): the
// totals of the shifts x with needed[x] != 0 into totals[x]. Returns the
// number of windows stopped early.
std::int32_t windowTotals(Isa isa, const DoubledRows& rows, double penalty, bool candidatesNeverNaN,
                          const StagePruning& allowed, const std::int32_t* needed, double* totals,
                          double* scratch, std::size_t scratchDoubles, std::int32_t* cellBounds,
                          std::size_t cellBoundInts);

// searchShifts on the M x N column-major cost without the bounds stage: the
// same contract, every window computed to its end.
bool searchShiftsWithoutBounds(const AlignWorkspace& workspace, std::int32_t* match, double* total,
                               const double* cost, double penalty, std::int32_t M, std::int32_t N,
                               std::int32_t seedCount, std::int32_t searchSpan,
                               const SearchRequest& request, AlignEvents* events, Isa isa);

// A test's search: the request, and whether the bounds stage runs.
struct SearchSettings {
  double outsideBound = std::numeric_limits<double>::infinity();
  bool mayPrune = true;
  bool decideOnly = false;
  const double* rowLeast = nullptr;
  SearchRequest request() const {
    SearchRequest out;
    out.outsideBound = outsideBound;
    out.decideOnly = decideOnly;
    out.rowLeast = rowLeast;
    return out;
  }
};

// searchShifts on the cost's columns with the settings' request, or, when
// they do not allow pruning, searchShiftsWithoutBounds.
bool searchWithSettings(const AlignWorkspace& workspace, std::int32_t* match, double* total,
                        const double* cost, double penalty, std::int32_t M, std::int32_t N,
                        std::int32_t seedCount, std::int32_t searchSpan,
                        const SearchSettings& settings, AlignEvents* events, Isa isa);

}  // namespace ringmatch
