// The library loop's bounds never exceed the totals the alignment computes,
// whatever the scale of the costs; and its rows are ringalign's pair by pair.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "align/cyclic_align.h"
#include "align/warp_align.h"
#include "distance/column_distance.h"
#include "library/library_match.h"
#include "library/nearest_shapes.h"
#include "library/pair_bounds.h"
#include "library/pair_rules.h"

using namespace ringmatch;

namespace {

struct Case {
  const char* name;
  double scale;    // costs are scale * uniform [0, 1), with many ties
  double penalty;  // >= 0
};

// Each row's cheapest cost is summed into one bound and each column's into another; the larger
// must not exceed the total from warpAlign or from searchShifts. The penalties here are never
// negative, so they cannot pull a total below the sum of its costs.
TEST(LibraryBounds, RowAndColumnSumsStayBelowTheComputedTotals) {
  const Case cases[] = {
      {"unit costs", 1.0, 0.1},
      {"no penalty", 1.0, 0.0},
      {"huge costs", 1e300, 1e299},
      {"near overflow", 1e307, 0.0},
      {"tiny costs", 1e-300, 0.0},
      {"subnormal costs", 1e-315, 0.0},
      {"an infinite penalty", 1.0, std::numeric_limits<double>::infinity()},
      {"costs of one value", 0.0, 0.25},
  };
  // One engine runs through all the cases, so a case added or a draw changed alters every matrix
  // after it.
  std::mt19937_64 random(20261225);
  for (const Case& c : cases) {
    for (int round = 0; round < 40; ++round) {
      // Sizes stay at 9 or less so that the case near overflow keeps finite sums: even 9 + 9 - 1 =
      // 17 costs below 1e307 stay under 1.7e308, and the largest double is about 1.8e308.
      const int M = 1 + static_cast<int>(random() % 9), N = 1 + static_cast<int>(random() % 9);
      std::vector<double> cost(static_cast<std::size_t>(M) * N);
      for (double& x : cost) {
        const double u = std::uniform_real_distribution<double>(0.0, 1.0)(random);
        // A scale of 0 stands for a matrix filled with 0.75, not with zeros. Otherwise about a
        // third of the costs are exactly half the scale, which makes the ties.
        x = c.scale == 0.0 ? 0.75 : c.scale * (random() % 3 == 0 ? 0.5 : u);
      }
      std::vector<double> rows(M, std::numeric_limits<double>::infinity());
      std::vector<double> columns(N, std::numeric_limits<double>::infinity());
      for (int j = 0; j < N; ++j) {
        for (int i = 0; i < M; ++i) {
          // Costs lie column by column: with M = 3, row 1 of column 2 is cost[7].
          rows[i] = std::min(rows[i], cost[i + j * M]);
          columns[j] = std::min(columns[j], cost[i + j * M]);
        }
      }
      // Both sums are lower bounds, so the larger is one too, and the tighter. The second argument
      // is the number of minima; M and N stay in the same order for both.
      const double bound = std::max(ringmatch::pathSumBound(rows.data(), M, M, N),
                                    ringmatch::pathSumBound(columns.data(), N, M, N));
      // Both alignments below write into the same buffers; only their totals are compared.
      std::vector<double> acc(cost.size());
      std::vector<std::int32_t> links(cost.size()), match(M);
      double direct = 0.0, searched = 0.0;
      warpAlign({acc.data(), links.data()}, match.data(), &direct, cost.data(), c.penalty, M, N,
                nullptr, bestIsa());
      searchShifts({acc.data(), links.data()}, match.data(), &searched,
                   costColumns(cost.data(), M, N), c.penalty, 3, 2, SearchRequest{}, nullptr,
                   bestIsa());
      // No tolerance: the bound's own rounding has to leave it at or below the computed total. For
      // the search the bound is capped first, since with costs near 1e300 and N = 9 it would be
      // far above the 36000 the search can report.
      EXPECT_LE(bound, direct) << c.name << ", " << M << "x" << N;
      // The search reports at most kBoundPerColumn * N.
      EXPECT_LE(std::min(bound, 4000.0 * N), searched) << c.name << ", " << M << "x" << N;
    }
  }
}

// Zero is the fallback because it cannot exceed a total of non-negative costs, so it rules nothing
// out.
TEST(LibraryBounds, SumsThatCannotBeBoundedGiveZero) {
  const double inf = std::numeric_limits<double>::infinity();
  // 1e308 twice sums past the largest double, and 1e-310 is below the smallest normal double,
  // about 2.2e-308, where relative precision is lost.
  const double big[] = {1e308, 1e308};
  const double tiny[] = {1e-310, 1e-310};
  const double none[] = {inf, 1.0};
  EXPECT_EQ(ringmatch::pathSumBound(big, 2, 2, 2), 0.0);
  EXPECT_EQ(ringmatch::pathSumBound(tiny, 2, 2, 2), 0.0);
  EXPECT_EQ(ringmatch::pathSumBound(none, 2, 2, 2), 0.0);
  const double exact[] = {1.0, 2.0};
  // 1 + 2 is exact in doubles, yet the bound must be strictly below 3: a margin for rounding is
  // taken off, but less than 3e-14 here.
  EXPECT_LT(ringmatch::pathSumBound(exact, 2, 2, 2), 3.0);
  EXPECT_GT(ringmatch::pathSumBound(exact, 2, 2, 2), 3.0 * (1.0 - 1e-14));
}

// matchRow and nearestRow against ringalign's search run pair by pair on
// random descriptors with duplicated shapes, so that totals tie, at scales
// where the coarse bounds' roundings matter (tiny, subnormal, huge), for both
// costs and penalties of either sign.
TEST(LibraryRows, RowsAndNearestAreThePairsOwn) {
  const double scales[] = {1.0, 1e-300, 1e-310, 1e290, 3.0};
  int pairsChecked = 0;
  std::int64_t ruledOut = 0, stopped = 0;
  for (const double scale : scales) {
    // Seeded afresh for each scale, so every scale sees the same shapes and query, only
    // multiplied.
    std::mt19937_64 random(7);
    const int rows = 7, candidates = 2, K = 9;
    std::vector<std::int32_t> counts;
    std::vector<double> library;
    std::vector<std::vector<double>> shapes;
    for (int j = 0; j < K; ++j) {
      // Shapes 3 and 7 repeat shapes 2 and 6, count and values alike, so their totals tie exactly.
      if (j % 4 == 3) {
        counts.push_back(counts[j - 1]);
        shapes.push_back(shapes[j - 1]);
      } else {
        const int n = 4 + static_cast<int>(random() % 5);
        counts.push_back(n);
        // A count is the columns of one candidate; the shape stores both candidates one after the
        // other.
        std::vector<double> values(static_cast<std::size_t>(rows) * n * candidates);
        for (double& v : values) v = scale * static_cast<double>(random() % 4) / 4.0;
        shapes.push_back(values);
      }
      library.insert(library.end(), shapes[j].begin(), shapes[j].end());
    }
    const int M = 5;
    std::vector<double> query(static_cast<std::size_t>(rows) * M);
    for (double& v : query) v = scale * static_cast<double>(random() % 4) / 4.0;
    for (const bool tent : {false, true}) {
      for (const double penalty : {0.1 * scale, 0.0, -0.05 * scale}) {
        // The set points into library and counts, so neither vector may grow from here on.
        const ringmatch::DescriptorSet set{library.data(), rows, counts.data(), K, candidates};
        const ringmatch::MatchSettings settings{
            penalty, 3.0, std::nan(""),
            tent ? ringmatch::PairCost::kTentDiff : ringmatch::PairCost::kAbsDiff, true};
        const ringmatch::LibraryIndex index = ringmatch::indexLibrary(set, settings, true);
        // One workspace serves matchRow and then every nearestRow call, so anything wrongly kept
        // from an earlier call would show as a mismatch.
        ringmatch::RowWorkspace work;
        ringmatch::prepareRows(work, index, M);
        std::vector<ringmatch::PairResult> row(K);
        ringmatch::matchRow(work, index, settings, query.data(), M, nullptr, row.data(), bestIsa());
        std::vector<double> expected(K);
        // Counted in columns and advanced after each candidate: if shape 0 has 6 columns, its
        // second candidate starts at column 6, value 42, and shape 1 at column 12.
        std::size_t column = 0;
        for (int j = 0; j < K; ++j) {
          const int N = counts[j];
          // The same 3.0 as in the settings; another value would search a different span from the
          // rows under test.
          const int span = static_cast<int>(ringmatch::defaultSearchSpan(3.0, N));
          double best = 0.0;
          bool reversed = false;
          for (int c = 0; c < candidates; ++c) {
            std::vector<double> cost(static_cast<std::size_t>(M) * N), acc(cost.size());
            std::vector<std::int32_t> links(cost.size()), match(M);
            const ColumnMatrix A{query.data(), rows, M};
            const ColumnMatrix B{library.data() + column * rows, rows, N};
            if (tent) {
              tentDiffMatrix(A, B, cost.data(), bestIsa());
            } else {
              absDiffMatrix(A, B, cost.data(), bestIsa());
            }
            double total = 0.0;
            searchShifts({acc.data(), links.data()}, match.data(), &total,
                         costColumns(cost.data(), M, N), penalty, 3, span, SearchRequest{}, nullptr,
                         bestIsa());
            // The first candidate is taken unconditionally, as best starts at a meaningless 0. The
            // strict comparison leaves a tie with the first, so reversed stays false.
            if (c == 0 || total < best) {
              best = total;
              reversed = c == 1;
            }
            column += N;
          }
          expected[j] = best;
          EXPECT_EQ(row[j].total, best) << "scale " << scale << ", shape " << j;
          EXPECT_EQ(row[j].reversed, reversed) << "scale " << scale << ", shape " << j;
          ++pairsChecked;
        }
        for (int k = 1; k <= K; ++k) {
          std::vector<std::int32_t> nearest(k);
          std::vector<ringmatch::PairResult> results(k);
          // Fresh for each call, so the sums below count each call's savings once.
          ringmatch::MatchStatistics spared;
          ringmatch::nearestRow(work, index, settings, query.data(), M, k, nullptr, nearest.data(),
                                results.data(), bestIsa(), &spared);
          ruledOut += spared.coarseBound + spared.coarseAlignment + spared.costBound;
          stopped += spared.searchesStopped;
          std::vector<int> order(K);
          for (int j = 0; j < K; ++j) order[j] = j;
          // Stable from ascending indices: tied shapes keep library order, 2 before 3, and
          // nearestRow must break ties the same way.
          std::stable_sort(order.begin(), order.end(),
                           [&](int a, int b) { return expected[a] < expected[b]; });
          for (int r = 0; r < k; ++r) {
            EXPECT_EQ(nearest[r], order[r]) << "scale " << scale << ", k " << k << ", " << r;
            EXPECT_EQ(results[r].total, expected[order[r]]);
          }
        }
      }
    }
  }
  EXPECT_EQ(pairsChecked, 5 * 2 * 3 * 9);
  // The bounds and the outside bound did rule pairs out here.
  EXPECT_GT(ruledOut, 0);
  // Without these two checks the equalities above could pass with no shortcut ever taken.
  EXPECT_GT(stopped, 0);
}

}  // namespace
