// The table of the search's kernels by instruction set: the one place that
// knows which kernels this build has.

#include "align/window_totals_kernels.h"

#include <cstddef>
#include <cstdint>

#include "align/search_bounds.h"

namespace ringmatch {

namespace {

// Binds each instruction set's lane count, fit test and kernel functions into one constant record,
// and hands out references to these records. The records have static storage, so a returned
// reference stays valid. A record's fits test tells a caller whether its totals kernel can take
// the call; the scalar one accepts any input.
bool anyRows(const DoubledRows&, std::size_t) { return true; }
// The scratch size is ignored because the portable kernel allocates its own rows when the caller's
// are too small.
bool twoRowsOrMore(const DoubledRows& rows, std::size_t) { return rows.M >= 2; }

constexpr SearchKernels kScalarKernels{kScalarLanesPerGroup, anyRows,    windowTotalsScalar,
                                       ringLaterRows,        bandTotals, false};
constexpr SearchKernels kPortableKernels{
    kPortableLanesPerGroup, twoRowsOrMore, windowTotalsPortable, ringLaterRows, bandTotals, false};

#if defined(RINGMATCH_HAVE_AVX2)
// Same size as the kernel demands: N = 5 rounds up to 8 columns, so 2 * 8 * 4 * 4 + 4 = 260
// doubles.
bool avx2ScratchFits(const DoubledRows& rows, std::size_t scratchDoubles) {
  return scratchDoubles >= avx2TotalsScratchDoubles(rows.N);
}
// The AVX2 pass needs four columns.
bool ringLaterRowsAvx2Wide(const DoubledRows& rows, double penalty, double* laterRows,
                           double* ringStart, std::int32_t* cellBounds, double* scratch,
                           const RingDecline* decline) {
  if (rows.N >= 4) {
    return ringLaterRowsAvx2(rows, penalty, laterRows, ringStart, cellBounds, scratch, decline);
  }
  // Both forms give the same values, so N = 3 changes only the speed.
  return ringLaterRows(rows, penalty, laterRows, ringStart, cellBounds, scratch, decline);
}
constexpr SearchKernels kAvx2Kernels{kAvx2LanesPerGroup,    avx2ScratchFits, windowTotalsAvx2,
                                     ringLaterRowsAvx2Wide, bandTotalsAvx2,  true};
#endif

#if defined(RINGMATCH_HAVE_NEON)
constexpr SearchKernels kNeonKernels{kNeonLanesPerGroup, twoRowsOrMore, windowTotalsNeon,
                                     ringLaterRows,      bandTotals,    false};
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
    // An Isa whose case was compiled out lands here too.
    default:
      return kPortableKernels;
  }
}

const SearchKernels& portableSearchKernels() { return kPortableKernels; }
const SearchKernels& scalarSearchKernels() { return kScalarKernels; }

}  // namespace ringmatch
