#include "library/coarse_index.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "library/quantized_cost.h"

namespace ringmatch {

namespace {

// Merging bins can only lower an L1 distance, so the coarse cost matrix
// bounds the full one from below once its roundings are allowed for. Both
// levels are quantized to 16 bits, so that even the second costs a fraction
// of the full cost matrix, and loses only the quantization: its alignment
// rules out almost every pair that the full search would.
constexpr std::int32_t kFirstGroupRows = 5;
constexpr std::int32_t kSecondGroupRows = 1;

std::int32_t groupCount(std::int32_t rows, std::int32_t groupRows) {
  return (rows + groupRows - 1) / groupRows;
}

// One column's coarse values: each group's values added left to right,
// then (tentdiff) divided by the group's weight.
void coarseColumn(const double* h, std::int32_t rows, const CoarseLevel& level, double* out) {
  const std::int32_t groupRows = level.groupRows;
  const std::int32_t groups = groupCount(rows, groupRows);
  const double* weights = level.groupWeights.empty() ? nullptr : level.groupWeights.data();
  for (std::int32_t g = 0; g < groups; ++g) {
    const std::int32_t end = std::min(rows, (g + 1) * groupRows);
    double sum = 0.0;
    for (std::int32_t k = g * groupRows; k < end; ++k) sum = sum + h[k];
    out[g] = weights != nullptr ? sum / weights[g] : sum;
  }
}

// Writes the coarse columns of count columns; returns the largest sum of
// |values| of a column (computed left to right).
double coarsen(const double* columns, std::int32_t count, std::int32_t rows,
               const CoarseLevel& level, double* out) {
  const std::int32_t groups = groupCount(rows, level.groupRows);
  double largest = 0.0;
  for (std::int32_t i = 0; i < count; ++i) {
    const double* h = columns + static_cast<std::ptrdiff_t>(i) * rows;
    coarseColumn(h, rows, level, out + static_cast<std::ptrdiff_t>(i) * groups);
    double magnitude = 0.0;
    for (std::int32_t k = 0; k < rows; ++k) magnitude = magnitude + std::fabs(h[k]);
    largest = std::max(largest, magnitude);
  }
  return largest;
}

// The sums of |values| of count columns of rows values, each left to right
// (as coarsen sums them); four columns at once, so that their chains of
// additions overlap.
// Returns whether every value is >= 0 (-0 included).
bool columnMagnitudes(const double* h, std::int32_t rows, std::size_t count, double* out) {
  double lowest = 0.0;  // the least value, or 0
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4, h += 4 * static_cast<std::ptrdiff_t>(rows)) {
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    double l0 = 0.0, l1 = 0.0, l2 = 0.0, l3 = 0.0;
    for (std::int32_t k = 0; k < rows; ++k) {
      s0 = s0 + std::fabs(h[k]);
      s1 = s1 + std::fabs(h[rows + k]);
      s2 = s2 + std::fabs(h[2 * rows + k]);
      s3 = s3 + std::fabs(h[3 * rows + k]);
      l0 = std::min(l0, h[k]);
      l1 = std::min(l1, h[rows + k]);
      l2 = std::min(l2, h[2 * rows + k]);
      l3 = std::min(l3, h[3 * rows + k]);
    }
    lowest = std::min({lowest, l0, l1, l2, l3});
    out[i] = s0;
    out[i + 1] = s1;
    out[i + 2] = s2;
    out[i + 3] = s3;
  }
  for (; i < count; ++i, h += rows) {
    double sum = 0.0;
    for (std::int32_t k = 0; k < rows; ++k) {
      sum = sum + std::fabs(h[k]);
      lowest = std::min(lowest, h[k]);
    }
    out[i] = sum;
  }
  // A NaN is no value below 0, but its sum is NaN.
  return lowest >= 0.0;
}

// The levels' groups and (tentdiff) each group's largest tent weight.
void shapeLevel(CoarseLevel& level, std::int32_t groupRows, std::int32_t rows, PairCost cost) {
  level.groupRows = groupRows;
  level.groups = groupCount(rows, groupRows);
  level.groupWeights.clear();
  if (cost != PairCost::kTentDiff) return;
  for (std::int32_t g = 0; g < level.groups; ++g) {
    // The tent weight min(k + 1, rows - k) is largest at the group's row
    // nearest the middle.
    double largest = 0.0;
    for (std::int32_t k = g * groupRows; k < std::min(rows, (g + 1) * groupRows); ++k) {
      largest = std::max(largest, static_cast<double>(std::min(k + 1, rows - k)));
    }
    level.groupWeights.push_back(largest);
  }
}

// The library's coarse levels: each candidate's largest sum of |values| of a
// column, each level's scale and its quantized values. No bounds when a sum
// is not finite or too large. Two passes over the library, and no coarse
// copy of it in doubles: the sums (any value not finite makes one not
// finite), whose largest also bounds every coarse value and so sets the
// scales; then both levels' coarse values of each column, quantized.
void describeLibrary(CoarseIndex& index, const DescriptorSet& library,
                     const LibraryColumns& layout) {
  const std::int32_t rows = library.rows;
  CoarseLevel* levels[] = {&index.first, &index.second};
  const std::size_t candidates = static_cast<std::size_t>(library.shapes) * library.candidates;
  index.libraryMagnitude.assign(candidates, 0.0);
  std::vector<double> sums(static_cast<std::size_t>(std::max<std::int32_t>(1, library.counts[0])));
  bool tame = true, nonnegative = true;
  double largest = 0.0;
  for (std::size_t candidate = 0; candidate < candidates; ++candidate) {
    const std::int32_t j = static_cast<std::int32_t>(candidate / library.candidates);
    const std::int32_t c = static_cast<std::int32_t>(candidate % library.candidates);
    const std::size_t count = static_cast<std::size_t>(library.counts[j]);
    if (sums.size() < count) sums.resize(count);
    nonnegative =
        columnMagnitudes(candidateColumns(layout, library, j, c), rows, count, sums.data()) &&
        nonnegative;
    double magnitude = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
      tame = tame && sums[i] <= 1e300;
      magnitude = std::max(magnitude, sums[i]);
    }
    index.libraryMagnitude[candidate] = magnitude;
    largest = std::max(largest, magnitude);
  }
  // Sums this large could overflow in the coarse matrix: no bounds then.
  if (!tame) {
    index.usable = false;
    return;
  }
  // A computed coarse value is at most its group's sum of |values| times
  // (1 + rows 2^-53) (each divided by a tent weight >= 1, at most), and a
  // computed column sum at least the exact one times (1 - rows 2^-53): the
  // largest sum, raised by 2^-30, bounds every coarse value of the library.
  // Descriptors >= 0 (histograms) have coarse values >= 0: a range from 0.
  const QuantizedRange range = quantizedRange(largest * (1.0 + 0x1p-30), nonnegative);
  if (range.scale == 0.0) {
    index.usable = false;
    return;
  }
  std::int16_t* out[2];
  for (int l = 0; l < 2; ++l) {
    CoarseLevel& level = *levels[l];
    level.range = range;
    level.inverse = 1.0 / range.scale;
    level.library.assign(layout.columns * static_cast<std::size_t>(level.groups), 0);
    out[l] = level.library.data();
  }
  std::vector<double> coarse(static_cast<std::size_t>(rows));
  const double* h = library.data;
  // From 0, every library coarse value times the scale lies in [0, 2^15):
  // its floor is its truncation, which is quantize's value for it.
  const bool fromZero = range.low == 0;
  for (std::size_t i = 0; i < layout.columns; ++i, h += rows) {
    for (int l = 0; l < 2; ++l) {
      const std::int32_t groups = levels[l]->groups;
      coarseColumn(h, rows, *levels[l], coarse.data());
      std::int16_t* to = out[l];
      if (fromZero) {
        for (std::int32_t g = 0; g < groups; ++g)
          to[g] = static_cast<std::int16_t>(static_cast<std::int32_t>(coarse[g] * range.scale));
      } else {
        for (std::int32_t g = 0; g < groups; ++g) to[g] = quantize(coarse[g], range);
      }
      out[l] += groups;
    }
  }
}

}  // namespace

CoarseIndex buildCoarseIndex(const DescriptorSet& library, const LibraryColumns& layout,
                             const MatchSettings& settings, bool allQueriesFinite) {
  const std::int32_t rows = library.rows;
  CoarseIndex index;
  // The bounds need costs >= 0 (finite descriptors give them) and a
  // penalty >= 0; rows == 0 gives zero costs, which no bound helps.
  // More than 2^20 rows would leave the quantized range's margin short
  // (docs/design/nearest_bounds.md).
  index.usable = allQueriesFinite && settings.penalty >= 0.0 && rows > 0 && rows <= (1 << 20);
  shapeLevel(index.first, kFirstGroupRows, rows, settings.cost);
  shapeLevel(index.second, kSecondGroupRows, rows, settings.cost);
  if (index.usable && library.shapes > 0) describeLibrary(index, library, layout);
  return index;
}

void sizeCoarseQuery(CoarseQueryScratch& scratch, const CoarseIndex& index,
                     std::int32_t maxQueryPoints) {
  if (!index.usable) return;
  const std::size_t points = static_cast<std::size_t>(maxQueryPoints);
  scratch.firstValues.assign(points * index.first.groups, 0.0);
  scratch.secondValues.assign(points * index.second.groups, 0.0);
  scratch.firstBlocks.assign(quantizedBlockValues(index.first.groups, maxQueryPoints), 0);
  scratch.secondBlocks.assign(quantizedBlockValues(index.second.groups, maxQueryPoints), 0);
}

CoarseQuery describeQuery(const CoarseIndex& index, const double* query, std::int32_t M,
                          std::int32_t rows, CoarseQueryScratch& scratch) {
  CoarseQuery coarse;
  if (!index.usable) return coarse;
  coarse.usable = true;
  coarse.magnitude = coarsen(query, M, rows, index.first, scratch.firstValues.data());
  coarsen(query, M, rows, index.second, scratch.secondValues.data());
  // Sums this large could overflow in the coarse matrix: no bounds then.
  if (!(coarse.magnitude <= 1e300)) coarse.usable = false;
  quantizeBlocks(scratch.firstValues.data(), index.first.groups, M, index.first.range,
                 scratch.firstBlocks.data());
  quantizeBlocks(scratch.secondValues.data(), index.second.groups, M, index.second.range,
                 scratch.secondBlocks.data());
  coarse.firstBlocks = scratch.firstBlocks.data();
  coarse.secondBlocks = scratch.secondBlocks.data();
  return coarse;
}

}  // namespace ringmatch
