#include "library/nearest_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "library/pair_bounds.h"
#include "library/pair_rules.h"

namespace ringmatch {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Sort order of the k nearest: increasing total, NaN after every number,
// ties in library order.
bool comesBefore(double total, std::int32_t index, double otherTotal, std::int32_t otherIndex) {
  if (total < otherTotal) return true;
  if (total > otherTotal) return false;
  const bool nan = std::isnan(total), otherNaN = std::isnan(otherTotal);
  if (nan != otherNaN) return otherNaN;
  return index < otherIndex;
}

struct Neighbour {
  PairResult result;
  std::int32_t index;
};

bool neighbourBefore(const Neighbour& a, const Neighbour& b) {
  return comesBefore(a.result.total, a.index, b.result.total, b.index);
}

// The order the pairs are tried in: increasing first bound (the least over
// a pair's candidates of the coarse matrix's bound), ties in library order,
// so that the k-th total falls fast; once the k-th total is below a pair's
// first bound, it is below every later one's too. Without bounds the
// library order stays. The order decides only how much is skipped, never
// what is returned. Writes work.order, work.firstBound and (with bounds)
// work.candidateBound.
void orderPairs(RowWorkspace& work, const LibraryIndex& library, const MatchSettings& settings,
                std::int32_t M, const CoarseQuery& coarse, Isa isa) {
  const DescriptorSet& shapes = library.shapes;
  const std::int32_t K = shapes.shapes;
  const std::int32_t C = shapes.candidates;
  for (std::int32_t j = 0; j < K; ++j) {
    work.order[j] = j;
    work.firstBound[j] = -kInfinity;
  }
  if (!coarse.usable) return;
  for (std::int32_t j = 0; j < K; ++j) {
    const PairShape shape = pairShape(settings, shapes.counts[j]);
    double least = kInfinity;
    for (std::int32_t c = 0; c < C; ++c) {
      const std::size_t candidate = static_cast<std::size_t>(j) * C + c;
      const double bound =
          coarseCostBound(library.coarse.first, coarse.firstBlocks, coarse.magnitude, M,
                          shapes.rows, candidateColumn(library.layout, shapes, j, c),
                          library.coarse.libraryMagnitude[candidate], shape, work.bounds, false,
                          isa)
              .bound;
      work.candidateBound[candidate] = bound;
      least = std::min(least, bound);
    }
    work.firstBound[j] = least;
  }
  std::stable_sort(work.order.begin(), work.order.end(), [&](std::int32_t a, std::int32_t b) {
    return work.firstBound[a] < work.firstBound[b];
  });
}

}  // namespace

void nearestRow(RowWorkspace& work, const LibraryIndex& library, const MatchSettings& settings,
                const double* query, std::int32_t M, std::int32_t k, AlignEvents* events,
                std::int32_t* nearest, PairResult* results, Isa isa, MatchStatistics* statistics) {
  const std::int32_t K = library.shapes.shapes;
  const std::int32_t C = library.shapes.candidates;
  MatchStatistics counts;
  const CoarseQuery coarse =
      describeQuery(library.coarse, query, M, library.shapes.rows, work.query);
  orderPairs(work, library, settings, M, coarse, isa);

  // The best k so far, a heap with the last in sort order on top.
  std::vector<Neighbour> best;
  best.reserve(static_cast<std::size_t>(k));
  for (std::int32_t position = 0; position < K; ++position) {
    const std::int32_t j = work.order[position];
    double bound = kInfinity;
    if (static_cast<std::int32_t>(best.size()) == k) {
      const Neighbour& last = best.front();
      const double kth = last.result.total;
      if (work.firstBound[j] > kth) {
        // The order is by increasing first bound: no later pair can enter.
        counts.coarseBound += K - position;
        break;
      }
      // A total equal to the k-th enters only ahead of it in library order.
      if (!std::isnan(kth)) bound = j < last.index ? kth : std::nextafter(kth, -kInfinity);
    }
    Neighbour candidate;
    candidate.index = j;
    const double* candidateBounds =
        coarse.usable ? work.candidateBound.data() + static_cast<std::size_t>(j) * C : nullptr;
    if (!matchPair(work, library, settings, query, M, coarse, j, bound, candidateBounds, events,
                   counts, &candidate.result, isa)) {
      continue;
    }
    if (static_cast<std::int32_t>(best.size()) < k) {
      best.push_back(candidate);
      std::push_heap(best.begin(), best.end(), neighbourBefore);
    } else if (neighbourBefore(candidate, best.front())) {
      std::pop_heap(best.begin(), best.end(), neighbourBefore);
      best.back() = candidate;
      std::push_heap(best.begin(), best.end(), neighbourBefore);
    }
  }
  std::sort_heap(best.begin(), best.end(), neighbourBefore);
  for (std::size_t r = 0; r < best.size(); ++r) {
    nearest[r] = best[r].index;
    results[r] = best[r].result;
  }
  if (statistics != nullptr) *statistics = counts;
}

}  // namespace ringmatch
