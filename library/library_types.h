#pragma once

// What the library loop is given: the descriptors of several shapes, the
// options of ringmatch, and what it returns per pair.

#include <cstdint>

namespace ringmatch {

enum class PairCost { kAbsDiff, kTentDiff };

// The descriptors of several shapes, one matrix: rows values per column, the
// columns of every shape one after another. A library shape holds
// `candidates` blocks of counts[j] columns each, in preference order.
struct DescriptorSet {
  const double* data;
  std::int32_t rows;
  const std::int32_t* counts;
  std::int32_t shapes;
  std::int32_t candidates;
};

// ringmatch's options, as its .m layer checked them.
struct MatchSettings {
  double penalty;
  double seedOption;  // SeedCount: a whole number >= 1, or Inf
  double spanOption;  // SearchSpan, or NaN for the default per library shape
  PairCost cost;
  // Which candidate is which: with bothDirections they alternate forward and
  // reversed; the ones after the first 1 or 2 are mirrored.
  bool bothDirections;
};

// The result of one pair: ringmatch's total, start (1-based; NaN when
// unmatched), and which candidate won.
struct PairResult {
  double total;
  double start;
  bool reversed;
  bool mirrored;
};

}  // namespace ringmatch
