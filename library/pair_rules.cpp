/*
 * Works out where each shape's candidates start in the shared descriptor matrix, and turns the
 * options into the search that a pair runs.
 */
#include "library/pair_rules.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/round_count.h"

namespace ringmatch {

LibraryColumns libraryColumns(const DescriptorSet& library) {
  LibraryColumns layout;
  layout.firstColumn.assign(static_cast<std::size_t>(library.shapes), 0);
  for (std::int32_t j = 0; j < library.shapes; ++j) {
    // The start is stored before this shape's columns are added: counts 3 and 5 with 2 candidates
    // give starts 0 and 6, and 16 columns.
    layout.firstColumn[j] = layout.columns;
    layout.maxPoints = std::max(layout.maxPoints, library.counts[j]);
    layout.columns += static_cast<std::size_t>(library.counts[j]) * library.candidates;
  }
  return layout;
}

double defaultSearchSpan(double seedOption, std::int32_t N) {
  const double points = static_cast<double>(N);
  // Capping at N also handles Inf: seeds equal N and the span is 1. With 8 seeds and N = 100, the
  // gap is 13 and the span 7.
  const double seeds = std::min(seedOption, points);
  return 1.0 + std::ceil((std::ceil(points / seeds) - 1.0) / 2.0);
}

double searchSpanOption(const MatchSettings& settings, std::int32_t N) {
  return std::isnan(settings.spanOption) ? defaultSearchSpan(settings.seedOption, N)
                                         : settings.spanOption;
}

PairShape pairShape(const MatchSettings& settings, std::int32_t N) {
  PairShape shape;
  shape.N = N;
  shape.seedCount = roundCount(settings.seedOption);
  shape.searchSpan = roundCount(searchSpanOption(settings, N));
  // Tested on the rounded counts, not the raw options.
  shape.direct = shape.seedCount == 1 && shape.searchSpan == 1;
  return shape;
}

}  // namespace ringmatch
