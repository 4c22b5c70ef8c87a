// The tables of the alignment's kernels by instruction set: the one place
// that knows which of them this build has.

#include "align/window_totals_kernels.h"

#include <cstddef>
#include <cstdint>

#include "align/search_bounds.h"
#include "align/window_tables_kernels.h"

namespace ringmatch {

namespace {

// Each table pairs a totals kernel with a predicate telling whether that kernel can run on a given
// call, so a caller can try the set's own table, then the baseline, then the scalar one. The
// scalar predicate accepts everything, which ends that chain. Tables are constants chosen at
// compile time; lookup only picks one and returns a reference valid for the whole program.
bool anyRows(const DoubledRows&, std::size_t) { return true; }
bool twoRowsOrMore(const DoubledRows& rows, std::size_t) { return rows.M >= 2; }

#if RINGMATCH_PORTABLE_SSE2
// The header declares just one of the two variants per build, so naming the other would not
// compile.
constexpr auto kBaselineFill = fillTablesSse2;
constexpr auto kBaselineTotals = windowTotalsSse2;
#else
constexpr auto kBaselineFill = fillTablesLoops;
constexpr auto kBaselineTotals = windowTotalsLoops;
#endif

// The scalar one lane serves only as the totals' last fallback.
constexpr SearchKernels kScalarKernels{
    kBaselineFill, kScalarLanesPerGroup, anyRows, windowTotalsScalar,
    ringLaterRows, bandTotals,           false,
};
constexpr SearchKernels kBaselineKernels{
    kBaselineFill,   kBaselineLanesPerGroup, twoRowsOrMore,
    kBaselineTotals, ringLaterRows,          bandTotals,
    false,
};

#if defined(RINGMATCH_HAVE_AVX2)
bool avx2ScratchFits(const DoubledRows& rows, std::size_t scratchDoubles) {
  // Columns round up to a multiple of four: N = 5 gives 8, hence 2 * 8 * 4 * 4 + 4 = 260 doubles.
  return scratchDoubles >= avx2TotalsScratchDoubles(rows.N);
}
// The AVX2 pass needs four columns.
bool ringLaterRowsAvx2Wide(const DoubledRows& rows, double penalty, double* laterRows,
                           double* ringStart, std::int32_t* cellBounds, double* scratch,
                           const RingDecline* decline) {
  // Both forms give the same values bit for bit, so narrow rows change only the speed.
  if (rows.N >= 4) {
    return ringLaterRowsAvx2(rows, penalty, laterRows, ringStart, cellBounds, scratch, decline);
  }
  return ringLaterRows(rows, penalty, laterRows, ringStart, cellBounds, scratch, decline);
}
constexpr SearchKernels kAvx2Kernels{
    fillTablesAvx2,
    kAvx2LanesPerGroup,
    avx2ScratchFits,
    windowTotalsAvx2,
    ringLaterRowsAvx2Wide,
    bandTotalsAvx2,
    true,
};
#endif

#if defined(RINGMATCH_HAVE_NEON)
constexpr SearchKernels kNeonKernels{
    fillTablesNeon, kNeonLanesPerGroup, twoRowsOrMore, windowTotalsNeon,
    ringLaterRows,  bandTotals,         false,
};
#endif

}  // namespace

const SearchKernels& searchKernels(Isa isa) {
  switch (isa) {
#if defined(RINGMATCH_HAVE_AVX2)
    case Isa::kAvx2:
      return kAvx2Kernels;
#endif
#if defined(RINGMATCH_HAVE_NEON)
    case Isa::kNeon:
      return kNeonKernels;
#endif
    // Also catches an instruction set whose case was compiled out above.
    default:
      return kBaselineKernels;
  }
}

const SearchKernels& baselineSearchKernels() { return kBaselineKernels; }
const SearchKernels& scalarSearchKernels() { return kScalarKernels; }

}  // namespace ringmatch
