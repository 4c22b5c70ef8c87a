#include "library/library_match.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "align/cyclic_align.h"
#include "align/warp_align.h"
#include "core/column_matrix.h"
#include "distance/column_distance.h"

namespace ringmatch {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// ringalign's rounding of its counts: add 0.5, truncate toward zero,
// saturate to the signed 32-bit range.
std::int32_t roundCount(double value) {
  const double shifted = value + 0.5;
  if (shifted >= 2147483648.0) return INT32_MAX;
  if (shifted <= -2147483649.0) return INT32_MIN;
  return static_cast<std::int32_t>(shifted);
}

// What ringmatch's search of a pair reports at most: kBoundPerColumn * N
// when no shift is accepted. The direct alignment has no such cap.
double reportedCap(bool direct, std::int32_t N) {
  return direct ? kInfinity : static_cast<double>(static_cast<std::int64_t>(kBoundPerColumn) * N);
}

// The part of |h - g| (or |h - g| / weight) that every g in [low, high]
// costs at least, rounded as the distance kernels round their terms, so that
// it never exceeds the kernel's term for any such g.
inline double envelopeTerm(double h, double low, double high) {
  if (h < low) return low - h;
  if (h > high) return h - high;
  return 0.0;
}

// Sums, left to right over the descriptor rows as the kernels sum, the
// envelope terms of each of the count columns at columns: out[i] is at most
// the kernel's distance of column i to any column inside the envelope.
void envelopeSums(const double* columns, std::int32_t count, std::int32_t rows, const double* low,
                  const double* high, const double* weights, double* out) {
  for (std::int32_t i = 0; i < count; ++i) {
    const double* h = columns + static_cast<std::ptrdiff_t>(i) * rows;
    double sum = 0.0;
    if (weights == nullptr) {
      for (std::int32_t k = 0; k < rows; ++k) sum = sum + envelopeTerm(h[k], low[k], high[k]);
    } else {
      for (std::int32_t k = 0; k < rows; ++k) {
        sum = sum + envelopeTerm(h[k], low[k], high[k]) / weights[k];
      }
    }
    out[i] = sum;
  }
}

void columnEnvelope(const double* columns, std::int32_t count, std::int32_t rows, double* low,
                    double* high) {
  std::copy(columns, columns + rows, low);
  std::copy(columns, columns + rows, high);
  for (std::int32_t i = 1; i < count; ++i) {
    const double* h = columns + static_cast<std::ptrdiff_t>(i) * rows;
    for (std::int32_t k = 0; k < rows; ++k) {
      low[k] = std::min(low[k], h[k]);
      high[k] = std::max(high[k], h[k]);
    }
  }
}

struct PairShape {
  std::int32_t N;
  std::int32_t seedCount;
  std::int32_t searchSpan;
  bool direct;  // ringalign aligns the unshifted matrix once
};

PairShape pairShape(const DescriptorSet& library, const MatchSettings& settings, std::int32_t j) {
  PairShape shape;
  shape.N = library.counts[j];
  shape.seedCount = roundCount(settings.seedOption);
  const double span = std::isnan(settings.spanOption)
                          ? defaultSearchSpan(settings.seedOption, shape.N)
                          : settings.spanOption;
  shape.searchSpan = roundCount(span);
  shape.direct = shape.seedCount == 1 && shape.searchSpan == 1;
  return shape;
}

const double* candidateColumns(const RowWorkspace& work, const DescriptorSet& library,
                               std::int32_t j, std::int32_t c) {
  const std::size_t column = work.firstColumn[j] + static_cast<std::size_t>(c) *
                                                       static_cast<std::size_t>(library.counts[j]);
  return library.data + column * static_cast<std::size_t>(library.rows);
}

// The first bound of candidate c of shape j: the larger of the envelope
// bounds of the cost matrix's rows and of its columns, capped as reported.
double envelopeBound(RowWorkspace& work, const double* query, std::int32_t M,
                     const DescriptorSet& library, const PairShape& shape, std::int32_t j,
                     std::int32_t c) {
  const std::int32_t rows = library.rows;
  const double* weights = work.weights.empty() ? nullptr : work.weights.data();
  const std::size_t candidate = static_cast<std::size_t>(j) * library.candidates + c;
  const double* low = work.low.data() + candidate * rows;
  const double* high = work.high.data() + candidate * rows;
  double* terms = work.rowLowest.data();
  envelopeSums(query, M, rows, low, high, weights, terms);
  const double byRows = pathSumBound(terms, M, M, shape.N);
  envelopeSums(candidateColumns(work, library, j, c), shape.N, rows, work.queryLow.data(),
               work.queryHigh.data(), weights, terms);
  const double byColumns = pathSumBound(terms, shape.N, M, shape.N);
  return std::min(std::max(byRows, byColumns), reportedCap(shape.direct, shape.N));
}

// The bound of a cost matrix: the larger of the sums of its rows' and its
// columns' least costs, capped as reported.
double costMatrixBound(RowWorkspace& work, const double* cost, std::int32_t M,
                       const PairShape& shape) {
  const std::int32_t N = shape.N;
  double* rowLeast = work.rowLowest.data();
  double* columnLeast = rowLeast + M;
  std::fill(rowLeast, rowLeast + M, kInfinity);
  for (std::int32_t j = 0; j < N; ++j) {
    const double* column = cost + static_cast<std::ptrdiff_t>(j) * M;
    double least = kInfinity;
    for (std::int32_t i = 0; i < M; ++i) {
      least = std::min(least, column[i]);
      rowLeast[i] = std::min(rowLeast[i], column[i]);
    }
    columnLeast[j] = least;
  }
  const double byRows = pathSumBound(rowLeast, M, M, N);
  const double byColumns = pathSumBound(columnLeast, N, M, N);
  return std::min(std::max(byRows, byColumns), reportedCap(shape.direct, N));
}

// The pair (query, library shape j) as ringmatch matches it, unless its
// total is certainly above bound: then returns false. A true return gives
// ringmatch's result exactly, or a result whose total is above bound.
// candidateBounds (may be null) holds each candidate's first bound.
bool matchPair(RowWorkspace& work, const double* query, std::int32_t M,
               const DescriptorSet& library, const MatchSettings& settings, std::int32_t j,
               double bound, const double* candidateBounds, PairResult* result) {
  const PairShape shape = pairShape(library, settings, j);
  const std::int32_t N = shape.N;
  const ColumnMatrix queryMatrix{query, library.rows, M};
  const AlignWorkspace workspace{work.acc.data(), work.links.data()};
  double* cost = work.cost.data();
  std::int32_t* match = work.match.data();
  bool found = false;
  double best = 0.0;
  for (std::int32_t c = 0; c < library.candidates; ++c) {
    // A later candidate wins only with a total below the best so far.
    double limit = bound;
    if (found) {
      if (std::isnan(best)) break;
      limit = std::min(best, bound);
    }
    if (work.boundsAllowed && limit < kInfinity) {
      const double first = candidateBounds != nullptr
                               ? candidateBounds[c]
                               : envelopeBound(work, query, M, library, shape, j, c);
      if (first > limit) continue;
    }
    const ColumnMatrix candidate{candidateColumns(work, library, j, c), library.rows, N};
    if (settings.cost == PairCost::kTentDiff) {
      tentDiffMatrix(queryMatrix, candidate, cost);
    } else {
      absDiffMatrix(queryMatrix, candidate, cost);
    }
    if (work.boundsAllowed && limit < kInfinity && costMatrixBound(work, cost, M, shape) > limit) {
      ++work.counts.costBound;
      continue;
    }
    double total = 0.0;
    if (shape.direct) {
      warpAlign(workspace, match, &total, cost, settings.penalty, M, N);
    } else {
      SearchSettings search;
      // A NaN bound rules nothing out.
      search.outsideBound = std::isnan(limit) ? kInfinity : limit;
      ++work.counts.searches;
      if (!searchShifts(workspace, match, &total, cost, settings.penalty, M, N, shape.seedCount,
                        shape.searchSpan, search)) {
        ++work.counts.searchesStopped;
        continue;
      }
    }
    if (found && !(total < best)) continue;
    found = true;
    best = total;
    const bool reversed = settings.bothDirections && c % 2 == 1;
    result->total = total;
    result->reversed = reversed;
    result->mirrored = c >= (settings.bothDirections ? 2 : 1);
    // Point j of the reversed contour is point N + 1 - j of the shape.
    if (match[0] < N) {
      result->start = reversed ? static_cast<double>(N - match[0]) : match[0] + 1.0;
    } else {
      result->start = std::nan("");
    }
  }
  return found;
}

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

}  // namespace

double defaultSearchSpan(double seedOption, std::int32_t N) {
  const double points = static_cast<double>(N);
  const double seeds = std::min(seedOption, points);
  return 1.0 + std::ceil((std::ceil(points / seeds) - 1.0) / 2.0);
}

double pathSumBound(const double* lowest, std::int32_t count, std::int32_t M, std::int32_t N) {
  double sum = 0.0;
  for (std::int32_t i = 0; i < count; ++i) sum = sum + lowest[i];
  // Below 2^-1000 the product could round in the subnormal range, where its
  // relative error is not bounded.
  if (!(sum >= 0x1p-1000) || !(sum <= std::numeric_limits<double>::max())) return 0.0;
  // 1 - (M + N) * 2^-50 is exact: a multiple of 2^-53 in [1/2, 1).
  const double shrink = 1.0 - (static_cast<double>(M) + static_cast<double>(N)) * 0x1p-50;
  return sum * shrink;
}

void prepareRows(RowWorkspace& work, const DescriptorSet& library, std::int32_t maxQueryPoints,
                 const MatchSettings& settings, bool allQueriesFinite) {
  const std::int32_t rows = library.rows;
  std::int32_t maxPoints = 0;
  work.firstColumn.assign(static_cast<std::size_t>(library.shapes), 0);
  std::size_t column = 0;
  for (std::int32_t j = 0; j < library.shapes; ++j) {
    work.firstColumn[j] = column;
    maxPoints = std::max(maxPoints, library.counts[j]);
    column += static_cast<std::size_t>(library.counts[j]) * library.candidates;
  }
  const std::size_t cells =
      static_cast<std::size_t>(maxQueryPoints) * static_cast<std::size_t>(maxPoints);
  work.cost.assign(cells, 0.0);
  work.acc.assign(cells, 0.0);
  work.links.assign(cells, 0);
  work.match.assign(static_cast<std::size_t>(maxQueryPoints), 0);
  work.rowLowest.assign(2 * static_cast<std::size_t>(std::max(maxQueryPoints, maxPoints)), 0.0);
  work.weights.clear();
  if (settings.cost == PairCost::kTentDiff) {
    for (std::int32_t k = 0; k < rows; ++k) {
      work.weights.push_back(static_cast<double>(std::min(k + 1, rows - k)));
    }
  }
  bool finite = allQueriesFinite;
  const std::size_t values = column * static_cast<std::size_t>(rows);
  for (std::size_t v = 0; v < values && finite; ++v) finite = std::isfinite(library.data[v]);
  // The bounds need costs >= 0 (finite descriptors give them) and a
  // penalty >= 0; rows == 0 gives zero costs, which no bound helps.
  work.boundsAllowed = finite && settings.penalty >= 0.0 && rows > 0;
  work.low.clear();
  work.high.clear();
  if (work.boundsAllowed) {
    const std::size_t candidates = static_cast<std::size_t>(library.shapes) * library.candidates;
    work.low.assign(candidates * rows, 0.0);
    work.high.assign(candidates * rows, 0.0);
    for (std::int32_t j = 0; j < library.shapes; ++j) {
      for (std::int32_t c = 0; c < library.candidates; ++c) {
        const std::size_t candidate = static_cast<std::size_t>(j) * library.candidates + c;
        columnEnvelope(candidateColumns(work, library, j, c), library.counts[j], rows,
                       work.low.data() + candidate * rows, work.high.data() + candidate * rows);
      }
    }
    work.queryLow.assign(static_cast<std::size_t>(rows), 0.0);
    work.queryHigh.assign(static_cast<std::size_t>(rows), 0.0);
    work.candidateBound.assign(candidates, 0.0);
  }
  work.firstBound.assign(static_cast<std::size_t>(library.shapes), 0.0);
  work.order.assign(static_cast<std::size_t>(library.shapes), 0);
}

void matchRow(RowWorkspace& work, const double* query, std::int32_t M, const DescriptorSet& library,
              const MatchSettings& settings, PairResult* results) {
  if (work.boundsAllowed) {
    columnEnvelope(query, M, library.rows, work.queryLow.data(), work.queryHigh.data());
  }
  for (std::int32_t j = 0; j < library.shapes; ++j) {
    matchPair(work, query, M, library, settings, j, kInfinity, nullptr, &results[j]);
  }
}

void nearestRow(RowWorkspace& work, const double* query, std::int32_t M,
                const DescriptorSet& library, const MatchSettings& settings, std::int32_t k,
                std::int32_t* nearest, PairResult* results) {
  const std::int32_t K = library.shapes;
  const std::int32_t C = library.candidates;
  work.counts = {};
  // Each pair's first bound, the least of its candidates'; the pairs are
  // tried in increasing order of it, so that the k-th total falls fast and
  // the rest can stop at the first pair whose bound is above it.
  // Without bounds (a negative penalty, a descriptor not finite) nothing is
  // ruled out.
  for (std::int32_t j = 0; j < K; ++j) {
    work.order[j] = j;
    work.firstBound[j] = -kInfinity;
  }
  if (work.boundsAllowed) {
    columnEnvelope(query, M, library.rows, work.queryLow.data(), work.queryHigh.data());
    for (std::int32_t j = 0; j < K; ++j) {
      const PairShape shape = pairShape(library, settings, j);
      double least = kInfinity;
      for (std::int32_t c = 0; c < C; ++c) {
        const double bound = envelopeBound(work, query, M, library, shape, j, c);
        work.candidateBound[static_cast<std::size_t>(j) * C + c] = bound;
        least = std::min(least, bound);
      }
      work.firstBound[j] = least;
    }
    std::stable_sort(work.order.begin(), work.order.end(), [&](std::int32_t a, std::int32_t b) {
      return work.firstBound[a] < work.firstBound[b];
    });
  }

  // The best k so far, a heap with the last in sort order on top.
  std::vector<Neighbour> best;
  best.reserve(static_cast<std::size_t>(k));
  for (std::int32_t position = 0; position < K; ++position) {
    const std::int32_t j = work.order[position];
    double bound = kInfinity;
    if (static_cast<std::int32_t>(best.size()) == k) {
      const Neighbour& last = best.front();
      const double kth = last.result.total;
      if (!std::isnan(kth)) {
        const double first = work.firstBound[j];
        if (first > kth) {
          // The order is by increasing first bound: no later pair can enter.
          work.counts.firstBound += K - position;
          break;
        }
        // A total equal to the k-th enters only ahead of it in library order.
        bound = j < last.index ? kth : std::nextafter(kth, -kInfinity);
        if (first > bound) {
          ++work.counts.firstBound;
          continue;
        }
      }
    }
    Neighbour candidate;
    candidate.index = j;
    const double* candidateBounds =
        work.boundsAllowed ? work.candidateBound.data() + static_cast<std::size_t>(j) * C : nullptr;
    if (!matchPair(work, query, M, library, settings, j, bound, candidateBounds,
                   &candidate.result)) {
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
}

}  // namespace ringmatch
