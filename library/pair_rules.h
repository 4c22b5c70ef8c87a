#pragma once

// The rules of one pair (a query against a library shape), as ringmatch
// applies them: where each candidate's descriptors lie, which candidate is
// reversed or mirrored, the search a pair runs (seeds, the default span, or
// the direct alignment), and the point of the shape that a reversed
// candidate's point is. ringmatch's .m layer takes the span and the points
// from ringlibrary's rules form (modules/ringlibrary), which returns these.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "library/library_types.h"

namespace ringmatch {

// Where each library shape's candidates lie: firstColumn[j], the column of
// shape j's first candidate; columns in all; the most points of a shape.
struct LibraryColumns {
  std::vector<std::size_t> firstColumn;
  std::size_t columns = 0;
  std::int32_t maxPoints = 0;
};
LibraryColumns libraryColumns(const DescriptorSet& library);

// The first column of candidate c of shape j.
inline std::size_t candidateColumn(const LibraryColumns& layout, const DescriptorSet& library,
                                   std::int32_t j, std::int32_t c) {
  return layout.firstColumn[j] +
         static_cast<std::size_t>(c) * static_cast<std::size_t>(library.counts[j]);
}

inline const double* candidateColumns(const LibraryColumns& layout, const DescriptorSet& library,
                                      std::int32_t j, std::int32_t c) {
  return library.data +
         candidateColumn(layout, library, j, c) * static_cast<std::size_t>(library.rows);
}

// Candidate c runs the other way (with bothDirections, every second one), or
// is mirrored (those after the first 1 or 2).
inline bool candidateReversed(const MatchSettings& settings, std::int32_t c) {
  return settings.bothDirections && c % 2 == 1;
}
inline bool candidateMirrored(const MatchSettings& settings, std::int32_t c) {
  return c >= (settings.bothDirections ? 2 : 1);
}

// The default SearchSpan for a library shape of N points, as ringmatch
// chooses it: the least span whose neighbourhoods reach every shift between
// the seeds, which lie at most ceil(N / seeds) apart:
// 1 + ceil((ceil(N / seeds) - 1) / 2), seeds = min(SeedCount, N).
double defaultSearchSpan(double seedOption, std::int32_t N);

// The SearchSpan option of a pair with a library shape of N points: the
// option, or the default when it is NaN (before ringalign's rounding).
double searchSpanOption(const MatchSettings& settings, std::int32_t N);

// The search of a pair with a library shape of N points: ringalign's
// seedCount and searchSpan (the default span when the option is NaN), and
// whether ringalign aligns the unshifted matrix once instead.
struct PairShape {
  std::int32_t N;
  std::int32_t seedCount;
  std::int32_t searchSpan;
  bool direct;
};
PairShape pairShape(const MatchSettings& settings, std::int32_t N);

// The shape's point (1-based) that matched column (0-based, below N) of a
// candidate of N points is: point j of the reversed contour is point
// N + 1 - j of the shape; mirroring keeps numbers.
inline std::int32_t shapePoint(std::int32_t column, std::int32_t N, bool reversed) {
  return reversed ? N - column : column + 1;
}

}  // namespace ringmatch
