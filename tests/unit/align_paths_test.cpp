// warpAlign and searchShifts on every instruction set against the plain
// definition (tests/reference), bit for bit: match, total, result, events (as
// their printed text), and for warpAlign the tables (NaNs of any sign or payload
// count as equal, see sameDouble). The costs come from tests/align_costs.h,
// which the stress program uses too.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "align/cyclic_align.h"
#include "align/ring_bounds.h"
#include "align/search_bounds.h"
#include "align/search_plan.h"
#include "align/warp_align.h"
#include "align/window_totals_kernels.h"
#include "dispatch/isa.h"
#include "tests/align_costs.h"
#include "tests/print_capture.h"
#include "tests/reference/plain_align.h"
#include "tests/reference/search_stages.h"

using namespace ringmatch;

namespace {

using Ints = std::vector<std::int32_t>;

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kSubnormal = std::numeric_limits<double>::denorm_min();

std::uint64_t bits(double value) {
  std::uint64_t out;
  std::memcpy(&out, &value, sizeof out);
  return out;
}

// The same bits, signed zeros included. Two NaNs count as equal: when both
// operands of an add are NaN, x86 returns the first one, and a compiler may
// swap the operands of an IEEE add, so not even the plain code fixes which
// NaN comes out. The comparisons, and so links, match and messages, never
// depend on it.
bool sameDouble(double a, double b) { return bits(a) == bits(b) || (a != a && b != b); }

struct Result {
  Ints match;
  double total = 0.0;
  bool returned = false;
  std::string printed;
  std::vector<double> acc;
  std::vector<std::int32_t> links;
};

// A workspace that starts dirty, as one reused across windows would be.
struct Workspace {
  std::vector<double> acc;
  std::vector<std::int32_t> links;
  explicit Workspace(std::size_t cells) : acc(cells, kNaN), links(cells, 99) {}
  AlignWorkspace view() { return {acc.data(), links.data()}; }
};

template <class Align>
Result run(std::size_t cells, int M, Align&& align) {
  Workspace workspace(cells);
  Result out;
  out.match.assign(M, -7);
  AlignEvents events;
  out.returned = align(workspace.view(), out.match.data(), &out.total, &events);
  out.printed = printedText(events);
  out.acc = workspace.acc;
  out.links = workspace.links;
  return out;
}

void expectSame(const Result& fast, const Result& plain, bool tables) {
  EXPECT_EQ(fast.match, plain.match);
  EXPECT_TRUE(sameDouble(fast.total, plain.total)) << fast.total << " vs " << plain.total;
  EXPECT_EQ(fast.returned, plain.returned);
  EXPECT_EQ(fast.printed, plain.printed);
  if (!tables) return;
  ASSERT_EQ(fast.acc.size(), plain.acc.size());
  std::size_t accDiffer = 0, linksDiffer = 0;
  for (std::size_t c = 0; c < fast.acc.size(); ++c) {
    if (!sameDouble(fast.acc[c], plain.acc[c])) ++accDiffer;
    if (fast.links[c] != plain.links[c]) ++linksDiffer;
  }
  EXPECT_EQ(accDiffer, 0u);
  EXPECT_EQ(linksDiffer, 0u);
}

// warpAlign on the kernels of isa against the plain definition, tables
// included; returns what the path gave.
Result expectWarpAlignLikePlain(Isa isa, const std::vector<double>& cost, double penalty, int M,
                                int N) {
  const Result fast =
      run(cost.size(), M, [&](AlignWorkspace w, std::int32_t* m, double* t, AlignEvents* e) {
        return warpAlign(w, m, t, cost.data(), penalty, M, N, e, isa);
      });
  const Result plain =
      run(cost.size(), M, [&](AlignWorkspace w, std::int32_t* m, double* t, AlignEvents* e) {
        return plain::warpAlign(w, m, t, cost.data(), penalty, M, N, e);
      });
  expectSame(fast, plain, true);
  return fast;
}

// The search with the default request on the kernels of isa against the
// plain search.
Result expectCyclicAlignLikePlain(Isa isa, const std::vector<double>& cost, double penalty, int M,
                                  int N, int seeds, int span) {
  const Result fast =
      run(cost.size(), M, [&](AlignWorkspace w, std::int32_t* m, double* t, AlignEvents* e) {
        return searchShifts(w, m, t, costColumns(cost.data(), M, N), penalty, seeds, span,
                            SearchRequest{}, e, isa);
      });
  const Result plain =
      run(cost.size(), M, [&](AlignWorkspace w, std::int32_t* m, double* t, AlignEvents* e) {
        return plain::cyclicAlign(w, m, t, cost.data(), penalty, M, N, seeds, span, e);
      });
  expectSame(fast, plain, false);
  return fast;
}

// searchShifts with settings on the kernels of isa against the plain search:
// the same results and messages where the plain total is wanted (at most the
// outside bound); else declined: false, a total above the bound and at most
// the plain one, every row the marker, nothing printed.
Result expectSearchShiftsLikePlain(Isa isa, const std::vector<double>& cost, double penalty, int M,
                                   int N, int seeds, int span, const SearchSettings& settings) {
  const Result fast =
      run(cost.size(), M, [&](AlignWorkspace w, std::int32_t* m, double* t, AlignEvents* e) {
        return searchWithSettings(w, m, t, cost.data(), penalty, M, N, seeds, span, settings, e,
                                  isa);
      });
  const Result plain =
      run(cost.size(), M, [&](AlignWorkspace w, std::int32_t* m, double* t, AlignEvents* e) {
        return plain::cyclicAlign(w, m, t, cost.data(), penalty, M, N, seeds, span, e);
      });
  const Ints unmatched(M, 4 * N);
  const bool decided =
      settings.decideOnly && fast.returned && fast.match == unmatched && fast.printed.empty();
  if (decided) {
    // Decided early (or a search that accepted nothing and printed
    // nothing): a total between the plain one and the bound.
    EXPECT_FALSE(plain.total > settings.outsideBound);
    EXPECT_LE(fast.total, settings.outsideBound);
    EXPECT_GE(fast.total, plain.total);
  } else if (!(plain.total > settings.outsideBound)) {
    expectSame(fast, plain, false);
  } else {
    EXPECT_FALSE(fast.returned);
    EXPECT_GT(fast.total, settings.outsideBound);
    EXPECT_LE(fast.total, plain.total);
    EXPECT_EQ(fast.match, Ints(M, 4 * N));
    EXPECT_EQ(fast.printed, "");
  }
  return fast;
}

struct Shape {
  int M, N;
};

// 1 and N < 4 (no full vector), M < 5 (too few rows for a vector rolling row),
// N not a multiple of 4 or 8, and sizes where every group of lanes is used;
// N past one block of 64 columns, with a last block of one column; strips
// filled in pairs on few rows.
const std::vector<Shape> kShapes = {
    {1, 1},   {1, 2},   {2, 1},   {1, 7},  {6, 1},  {2, 3},   {3, 2},  {3, 4},  {4, 5},
    {5, 4},   {2, 9},   {9, 2},   {7, 7},  {5, 13}, {13, 5},  {8, 12}, {17, 6}, {6, 17},
    {21, 21}, {33, 19}, {19, 33}, {2, 65}, {5, 70}, {9, 129}, {3, 11}, {4, 9}};

// The kinds of costs (tests/align_costs.h) every instruction set meets on
// every shape.
const std::vector<CostKind> kKinds = {CostKind::kUniform, CostKind::kTies,  CostKind::kSignedZeros,
                                      CostKind::kSpecial, CostKind::kAbort, CostKind::kNegative,
                                      CostKind::kShaped};

// Each instruction set this build and CPU have, in turn.
class AlignPaths : public ::testing::TestWithParam<Isa> {
 protected:
  void SetUp() override {
    if (!isaSupported(GetParam())) GTEST_SKIP() << isaName(GetParam()) << " not here";
  }
};

std::string isaTestName(const ::testing::TestParamInfo<Isa>& info) { return isaName(info.param); }

TEST_P(AlignPaths, WarpAlignMatchesThePlainFill) {
  std::mt19937_64 rng(20240611);
  for (CostKind kind : kKinds) {
    for (const Shape& shape : kShapes) {
      for (int repeat = 0; repeat < 3; ++repeat) {
        const int M = shape.M, N = shape.N;
        const Costs costs = makeCosts(kind, M, N, rng);
        SCOPED_TRACE(std::string(costKindName(kind)) + " " + std::to_string(M) + "x" +
                     std::to_string(N) + " penalty " + std::to_string(costs.penalty));
        expectWarpAlignLikePlain(GetParam(), costs.cost, costs.penalty, M, N);
      }
    }
  }
}

using Searches = std::vector<std::pair<int, int>>;

// Search parameters with repeats, wraps, one seed, every seed, no seeds, spans
// past N + 1, and lone shifts spread out (lanes filled with shifts that are
// not consecutive).
Searches everySearch(int N) {
  return {{1, 0},  {1, 2},         {2, 1},     {3, 3},     {N, 1},       {N + 5, 1},
          {1, N},  {1, N + 1},     {2, N + 7}, {N, 3},     {4, 1000000}, {0, 3},
          {-2, 2}, {N / 2 + 1, 2}, {5, -3},    {N / 3, 1}, {N / 2, 1},   {N / 4, 2}};
}
Searches fewSearches(int N) { return {{N, 1}, {3, 3}, {N / 2, 2}}; }
Searches wideSearches(int N) { return {{N, 1}, {8, 4}, {3, N + 1}}; }

// Many rows past one block of 64 columns: the AVX2 totals kernel takes its
// rolling rows from the workspace once it has avx2TotalsScratchDoubles(N) of
// them, that is from a number of rows on; one row fewer falls back to the
// portable kernel. Both sides of that line, for N just past 64, at 70 and
// past 128.
std::vector<Shape> aroundTheVectorScratch() {
  std::vector<Shape> shapes;
  for (int N : {65, 70, 129}) {
    // The search's scratch is the workspace's acc past N doubles.
    const int rows = static_cast<int>(1 + (avx2TotalsScratchDoubles(N) + N - 1) / N);
    shapes.push_back({rows - 1, N});
    shapes.push_back({rows, N});
  }
  shapes.push_back({90, 66});
  return shapes;
}

// Shifts that tie exactly: a cost that repeats with period 3 gives shifts x,
// x + 3, ... the same window, so the first evaluated of them must win.
Costs periodThree(int M, int N, std::mt19937_64& rng) {
  std::vector<double> column(3 * static_cast<std::size_t>(M));
  for (double& c : column) c = static_cast<double>(rng() % 7);
  std::vector<double> cost(static_cast<std::size_t>(M) * N);
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < M; ++i) cost[i + static_cast<std::size_t>(j) * M] = column[i + (j % 3) * M];
  return Costs{cost, 0.5};
}

// A search case: costs of each kind (or of its own maker) on each shape, each
// search of the list, with the settings.
struct SearchCase {
  const char* name;
  std::vector<CostKind> kinds;
  Costs (*maker)(int M, int N, std::mt19937_64& rng);  // in place of kinds, when set
  std::vector<Shape> shapes;
  Searches (*searches)(int N);
  SearchSettings settings;
};

SearchSettings pruningTried() {
  // A finite bound has the search try pruning whatever the costs' structure;
  // this one stops nothing by itself.
  SearchSettings settings;
  settings.outsideBound = std::numeric_limits<double>::max();
  return settings;
}

const SearchCase kSearchCases[] = {
    {"every kind on every shape", kKinds, nullptr, kShapes, everySearch, SearchSettings{}},
    {"around the vector kernel's scratch",
     {CostKind::kUniform, CostKind::kTies, CostKind::kSpecial, CostKind::kShaped},
     nullptr,
     aroundTheVectorScratch(),
     fewSearches,
     SearchSettings{}},
    {"period-three ties", {}, periodThree, {{9, 24}, {5, 30}}, everySearch, SearchSettings{}},
    // Whether a search tries pruning decides only speed: costs without
    // structure give the plain search's results with pruning tried too.
    {"pruning tried on costs without structure",
     {CostKind::kUniform, CostKind::kTies, CostKind::kSignedZeros, CostKind::kSmallIntegers},
     nullptr,
     {{37, 53}, {64, 48}, {5, 9}},
     wideSearches,
     pruningTried()},
};

TEST_P(AlignPaths, SearchesMatchThePlainSearch) {
  std::mt19937_64 rng(77);
  for (const SearchCase& c : kSearchCases) {
    const std::vector<CostKind> kinds =
        c.maker != nullptr ? std::vector<CostKind>{CostKind::kCount} : c.kinds;
    for (CostKind kind : kinds) {
      for (const Shape& shape : c.shapes) {
        const int M = shape.M, N = shape.N;
        for (const std::pair<int, int>& search : c.searches(N)) {
          const Costs costs = c.maker != nullptr ? c.maker(M, N, rng) : makeCosts(kind, M, N, rng);
          SCOPED_TRACE(std::string(c.name) + ": " + (c.maker != nullptr ? "" : costKindName(kind)) +
                       " " + std::to_string(M) + "x" + std::to_string(N) + " seeds " +
                       std::to_string(search.first) + " span " + std::to_string(search.second) +
                       " penalty " + std::to_string(costs.penalty));
          expectSearchShiftsLikePlain(GetParam(), costs.cost, costs.penalty, M, N, search.first,
                                      search.second, c.settings);
        }
      }
    }
  }
}

// The search takes a cheaper choice when no candidate can be NaN (costs and
// penalty of one sign, no NaN). One spoiler anywhere, the last cells
// included, must send it back to the general choice: a NaN, an infinity of
// the other sign, or an infinite penalty of the other sign.
TEST_P(AlignPaths, OneSpoilerLeavesTheNaNFreeChoice) {
  std::mt19937_64 rng(3);
  // 42 and 45 cells leave 2 and 1 cells after the last full vector.
  const Shape shapes[] = {{6, 7}, {9, 5}, {8, 8}};
  for (const Shape& shape : shapes) {
    const int M = shape.M, N = shape.N, cells = M * N;
    for (double sign : {1.0, -1.0}) {
      std::vector<double> base(cells);
      for (double& c : base) c = sign * static_cast<double>(rng() % 4);
      for (int at : {0, cells / 2, cells - 3, cells - 2, cells - 1}) {
        for (double spoiler : {kNaN, -sign * kInf}) {
          std::vector<double> cost = base;
          cost[at] = spoiler;
          for (double penalty : {sign * 0.5, -sign * kInf}) {
            SCOPED_TRACE(std::to_string(M) + "x" + std::to_string(N) + " sign " +
                         std::to_string(sign) + " at " + std::to_string(at) + " spoiler " +
                         std::to_string(spoiler) + " penalty " + std::to_string(penalty));
            expectCyclicAlignLikePlain(GetParam(), cost, penalty, M, N, N, 1);
          }
        }
      }
    }
  }
}

// The plan's condition for the cheaper choice, cell by cell, on shapes that
// take its blocks of two rows by two columns and the cells left over: any
// cell or the penalty can spoil it. The doubled rows hold the costs.
TEST(AlignKernels, NaNFreeConditionSeesEveryCellAndThePenalty) {
  struct Case {
    const char* name;
    double fill, spoiler, penalty;
    bool neverNaN;
  };
  const Case cases[] = {
      {"positive", 1.5, 2.0, 0.5, true},
      {"positiveWithInfinity", 1.5, kInf, 0.5, true},
      {"signedZeros", 0.0, -0.0, -0.0, true},
      {"negative", -1.5, -kInf, -0.5, true},
      {"NaNAmongPositive", 1.5, kNaN, 0.5, false},
      {"NaNAmongNegative", -1.5, kNaN, -0.5, false},
      {"negativeAmongPositive", 1.5, -kSubnormal, 0.5, false},
      {"positiveAmongNegative", -1.5, kSubnormal, -0.5, false},
      {"penaltyOfTheOtherSign", 1.5, 1.5, -0.5, false},
      {"penaltyOfTheOtherSignNegative", -1.5, -1.5, 0.5, false},
      {"NaNPenalty", 1.5, 1.5, kNaN, false},
  };
  for (const Case& c : cases) {
    for (int M = 1; M <= 5; ++M) {
      for (int N = 1; N <= 5; ++N) {
        const int cells = M * N;
        for (int at = 0; at < cells; ++at) {
          std::vector<double> cost(cells, c.fill);
          cost[at] = c.spoiler;
          std::vector<double> rows(2 * cells + kDoubledRowsPadding, kNaN);
          const CostSigns signs = copyDoubledRows(cost.data(), M, N, rows.data());
          EXPECT_EQ(candidatesNeverNaN(signs, c.penalty), c.neverNaN)
              << c.name << ", " << M << "x" << N << ", spoiler at " << at;
          for (int i = 0; i < M; ++i) {
            for (int col = 0; col < 2 * N; ++col) {
              ASSERT_EQ(bits(rows[static_cast<std::size_t>(i) * 2 * N + col]),
                        bits(cost[i + static_cast<std::size_t>(col % N) * M]));
            }
          }
          for (std::size_t k = 0; k < kDoubledRowsPadding; ++k) ASSERT_EQ(rows[2 * cells + k], 0.0);
        }
      }
    }
  }
}

// N > 25000 puts the search bound above kAbortTotal: aborted windows compete,
// print in order, and an accepted one leaves every row at the marker.
TEST_P(AlignPaths, AbortedWindowsAcceptedPastTheThreshold) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int M = 3, N = 25003;
  std::vector<double> cost(static_cast<std::size_t>(M) * N);
  // Every path visits at least N cells of about 3999.92, so every window
  // total lies between 1e8 and the bound 4000 N.
  for (double& c : cost) c = 3999.9 + 0.05 * unit(rng);
  for (const std::pair<int, int>& parameters : std::vector<std::pair<int, int>>{{3, 2}, {2, 1}}) {
    const int seeds = parameters.first, span = parameters.second;
    const Result fast = expectCyclicAlignLikePlain(GetParam(), cost, 0.0, M, N, seeds, span);
    EXPECT_EQ(fast.match, Ints(M, 4 * N));
    EXPECT_GE(fast.total, 1e8);
  }
}

INSTANTIATE_TEST_SUITE_P(Isas, AlignPaths, ::testing::ValuesIn(kIsas), isaTestName);

// The search's pruning, on windowTotals directly: a window may stop early
// only when proven costlier than another and below kAbortTotal, and a group
// of lanes stops only as a whole.
namespace pruning {

struct Totals {
  std::vector<double> totals;
  std::int32_t stopped = 0;
};

std::vector<double> doubledRows(const std::vector<double>& cost, int M, int N) {
  std::vector<double> rows(2 * cost.size() + kDoubledRowsPadding, 0.0);
  for (int i = 0; i < M; ++i)
    for (int c = 0; c < 2 * N; ++c)
      rows[static_cast<std::size_t>(i) * 2 * N + c] = cost[i + static_cast<std::size_t>(c % N) * M];
  return rows;
}

// Whether the search takes the NaN-free choice on these costs, as its plan
// decides.
bool neverNaN(const std::vector<double>& cost, int M, int N, double penalty) {
  std::vector<double> rows(2 * cost.size() + kDoubledRowsPadding);
  return candidatesNeverNaN(copyDoubledRows(cost.data(), M, N, rows.data()), penalty);
}

// As the search calls it: scratch in the workspace's acc and links past N.
Totals windowTotalsOf(Isa path, const std::vector<double>& cost, int M, int N, double penalty,
                      const Ints& needed, const StagePruning& allowed = StagePruning{true, kInf}) {
  const std::vector<double> rows = doubledRows(cost, M, N);
  std::vector<double> acc(cost.size());
  Ints links(cost.size());
  Totals out;
  out.totals.assign(N, kNaN);
  out.stopped =
      windowTotals(path, DoubledRows{rows.data(), M, N}, penalty, neverNaN(cost, M, N, penalty),
                   allowed, needed.data(), out.totals.data(), acc.data() + N, cost.size() - N,
                   links.data() + N, cost.size() - N);
  return out;
}

// The total of every window, aligned alone by the plain fill.
std::vector<double> exactTotals(const std::vector<double>& cost, int M, int N, double penalty) {
  std::vector<double> totals(N);
  Workspace workspace(cost.size());
  Ints match(M);
  std::vector<double> window(cost.size());
  for (int x = 0; x < N; ++x) {
    for (int j = 0; j < N; ++j)
      for (int i = 0; i < M; ++i)
        window[i + static_cast<std::size_t>(j) * M] =
            cost[i + static_cast<std::size_t>((x + j) % N) * M];
    plain::warpAlign(workspace.view(), match.data(), &totals[x], window.data(), penalty, M, N,
                     nullptr);
  }
  return totals;
}

// Every needed total is exact, or (when stopped) lies above the least exact
// total and below kAbortTotal, near or below its own true total. Returns the
// number of totals that are not exact.
int expectExactOrProvenCostlier(const Totals& got, const std::vector<double>& exact,
                                const Ints& needed) {
  double least = kInf;
  for (std::size_t x = 0; x < exact.size(); ++x)
    if (needed[x] && exact[x] < least) least = exact[x];
  int inexact = 0;
  for (std::size_t x = 0; x < exact.size(); ++x) {
    if (!needed[x] || bits(got.totals[x]) == bits(exact[x])) continue;
    ++inexact;
    EXPECT_GT(got.totals[x], least) << "shift " << x;
    EXPECT_GT(exact[x], least) << "shift " << x;
    EXPECT_LT(got.totals[x], kAbortTotal) << "shift " << x;
    EXPECT_LE(got.totals[x], exact[x] * (1.0 + 1e-12)) << "shift " << x;
  }
  return inexact;
}

Ints allShifts(int N) { return Ints(N, 1); }

// The portable one-lane kernel on the needed shifts, with the lower bounds
// the driver prepares and no bound to start from.
Totals laneByLane(const std::vector<double>& cost, int M, int N, double penalty,
                  const Ints& needed) {
  std::vector<double> laterRows(M, 0.0);
  for (int i = M - 2; i >= 0; --i) {
    double rowMin = kInf;
    for (int j = 0; j < N; ++j)
      rowMin = std::min(rowMin, cost[i + 1 + static_cast<std::size_t>(j) * M]);
    laterRows[i] = rowMin + laterRows[i + 1];
  }
  std::vector<std::int32_t> shifts;
  for (int x = 0; x < N; ++x)
    if (needed[x]) shifts.push_back(x);
  const int count = static_cast<int>(shifts.size());
  const std::vector<double> rows = doubledRows(cost, M, N);
  std::vector<double> row(N), laneTotals(count);
  std::vector<std::uint8_t> stopped(count);
  TotalsPruning bound{laterRows.data(), kInf, needed.data()};
  windowTotalsScalar(TotalsKernelArgs{DoubledRows{rows.data(), M, N}, penalty, true, shifts.data(),
                                      count, &bound, laneTotals.data(), stopped.data(), row.data(),
                                      row.size()});
  Totals out;
  out.totals.assign(N, kNaN);
  for (int k = 0; k < count; ++k) {
    out.totals[shifts[k]] = laneTotals[k];
    out.stopped += stopped[k];
  }
  return out;
}

// Each instruction set this build and CPU have, in turn.
class PruningPaths : public ::testing::TestWithParam<Isa> {
 protected:
  void SetUp() override {
    if (!isaSupported(GetParam())) GTEST_SKIP() << isaName(GetParam()) << " not here";
  }
};

// Costly windows stop, the best and those near it do not; the portable
// lane-by-lane kernel prunes too.
TEST_P(PruningPaths, StopsOnlyWindowsProvenCostlier) {
  const Isa path = GetParam();
  std::mt19937_64 rng(2027);
  const Shape shapes[] = {{37, 53}, {64, 48}, {50, 30}, {90, 20}};
  for (const Shape& shape : shapes) {
    const int M = shape.M, N = shape.N;
    const std::vector<double> cost = shapedCost(M, N, N / 3, 1.0, rng);
    const double penalty = 0.05;
    const std::vector<double> exact = exactTotals(cost, M, N, penalty);
    SCOPED_TRACE(std::to_string(M) + "x" + std::to_string(N));
    const Totals got = windowTotalsOf(path, cost, M, N, penalty, allShifts(N));
    const int inexact = expectExactOrProvenCostlier(got, exact, allShifts(N));
    EXPECT_EQ(inexact, got.stopped);
    if (isVectorIsa(path)) {
      EXPECT_GT(got.stopped, N / 4);
      EXPECT_LT(got.stopped, N);
    }
    SCOPED_TRACE("lane by lane " + std::to_string(M) + "x" + std::to_string(N));
    const Totals oneByOne = laneByLane(cost, M, N, penalty, allShifts(N));
    EXPECT_EQ(expectExactOrProvenCostlier(oneByOne, exact, allShifts(N)), oneByOne.stopped);
    EXPECT_GT(oneByOne.stopped, N / 4);
  }
}

// Eight lone shifts fill two groups of four lanes. One lane of the cheaper
// group is the best window, so that group runs to the end though some of its
// other lanes could stop (as they do one lane at a time); the other group
// stops.
TEST(PruningBounds, GroupsOfLanesStopOnlyAsAWhole) {
  if (!isaSupported(Isa::kAvx2)) GTEST_SKIP() << "no AVX2";
  std::mt19937_64 rng(8);
  const int M = 48, N = 64;
  const std::vector<double> cost = shapedCost(M, N, 16, 2.0, rng);
  const double penalty = 0.05;
  Ints needed(N, 0);
  for (int x = 0; x < N; x += 8) needed[x] = 1;
  const std::vector<double> exact = exactTotals(cost, M, N, penalty);
  const Totals lanes = windowTotalsOf(Isa::kAvx2, cost, M, N, penalty, needed);
  EXPECT_EQ(expectExactOrProvenCostlier(lanes, exact, needed), lanes.stopped);
  // Whole groups only: none of the best's group, some of the other.
  EXPECT_GT(lanes.stopped, 0);
  EXPECT_EQ(lanes.stopped % kAvx2LanesPerGroup, 0);
  EXPECT_LT(lanes.stopped, 8);
  EXPECT_EQ(bits(lanes.totals[16]), bits(exact[16]));
  const Totals oneByOne = laneByLane(cost, M, N, penalty, needed);
  EXPECT_EQ(expectExactOrProvenCostlier(oneByOne, exact, needed), oneByOne.stopped);
  // Some window that stops alone runs to the end in the group of the best.
  int stoppedAloneOnly = 0;
  for (int x = 0; x < N; ++x) {
    if (needed[x] && bits(oneByOne.totals[x]) != bits(exact[x]) &&
        bits(lanes.totals[x]) == bits(exact[x]))
      ++stoppedAloneOnly;
  }
  EXPECT_GT(stoppedAloneOnly, 0);
}

// With costs this large a window total may reach kAbortTotal and print, so
// nothing stops early: every window is printed as the plain search prints it.
TEST_P(PruningPaths, NoWindowStopsWhereATotalCouldPrint) {
  const Isa path = GetParam();
  std::mt19937_64 rng(99);
  const int M = 40, N = 44;
  const std::vector<double> cost = shapedCost(M, N, 5, 2e7, rng);
  EXPECT_EQ(windowTotalsOf(path, cost, M, N, 0.5, allShifts(N)).stopped, 0);
  const Result fast = expectCyclicAlignLikePlain(GetParam(), cost, 0.5, M, N, N, 1);
  EXPECT_NE(fast.printed.find("Terminate"), std::string::npos);
}

// Totals that tie with the best, and lower bounds that reach it exactly:
// with every cost 1 and no penalty, each window costs M + N - 1 - (its
// diagonal steps) and every row's bound is exactly the best total, which
// must not stop it (acceptance is strict-less, so the first evaluated of
// the tied windows wins). Integer costs keep every sum exact.
TEST_P(PruningPaths, TiesAtTheBoundAreNeverStopped) {
  const Isa path = GetParam();
  std::mt19937_64 rng(4);
  struct Case {
    const char* name;
    int M, N;
    int period;  // costs repeat every `period` columns (0: all costs 1)
  };
  const Case cases[] = {{"flat", 8, 24, 0},
                        {"flat tall", 30, 12, 0},
                        {"period 4", 12, 24, 4},
                        {"period 6", 17, 36, 6}};
  for (const Case& c : cases) {
    std::vector<double> cost(static_cast<std::size_t>(c.M) * c.N, 1.0);
    if (c.period > 0) {
      std::vector<double> block(static_cast<std::size_t>(c.M) * c.period);
      for (double& v : block) v = static_cast<double>(rng() % 5);
      for (int j = 0; j < c.N; ++j)
        for (int i = 0; i < c.M; ++i)
          cost[i + static_cast<std::size_t>(j) * c.M] =
              block[i + static_cast<std::size_t>(j % c.period) * c.M];
    }
    const std::vector<double> exact = exactTotals(cost, c.M, c.N, 0.0);
    double least = kInf;
    for (double t : exact) least = std::min(least, t);
    SCOPED_TRACE(c.name);
    // The least total as the outside bound too: it ties with the best.
    for (const double bound : {kInf, least}) {
      SCOPED_TRACE("outside bound " + std::to_string(bound));
      const Totals got = windowTotalsOf(path, cost, c.M, c.N, 0.0, allShifts(c.N), {true, bound});
      expectExactOrProvenCostlier(got, exact, allShifts(c.N));
      for (int x = 0; x < c.N; ++x) {
        if (exact[x] == least) {
          EXPECT_EQ(bits(got.totals[x]), bits(exact[x])) << "shift " << x;
        }
      }
    }
    for (const std::pair<int, int>& parameters : everySearch(c.N)) {
      const int seeds = parameters.first, span = parameters.second;
      SCOPED_TRACE("seeds " + std::to_string(seeds) + " span " + std::to_string(span));
      expectCyclicAlignLikePlain(GetParam(), cost, 0.0, c.M, c.N, seeds, span);
      SearchSettings atLeast;
      atLeast.outsideBound = least;
      expectSearchShiftsLikePlain(GetParam(), cost, 0.0, c.M, c.N, seeds, span, atLeast);
    }
  }
}

// The least total lies exactly at the search bound 4000 N, where nothing is
// accepted: the costlier windows stop early, and their bounds, above the
// least total, must not be accepted either (message with -1, every row the
// marker). Integer costs keep every sum exact.
TEST_P(PruningPaths, LeastTotalAtTheSearchBoundAcceptsNothing) {
  const Isa path = GetParam();
  const int M = 40, N = 40, best = 13;
  std::vector<double> cost(static_cast<std::size_t>(M) * N);
  for (int j = 0; j < N; ++j) {
    for (int i = 0; i < M; ++i) {
      const int apart = std::abs(j - (best + i) % N);
      cost[i + static_cast<std::size_t>(j) * M] = 4000.0 + 100.0 * std::min(apart, N - apart);
    }
  }
  EXPECT_GT(windowTotalsOf(path, cost, M, N, 0.0, allShifts(N)).stopped, N / 2);
  for (const std::pair<int, int>& parameters :
       std::vector<std::pair<int, int>>{{N, 1}, {3, 4}, {1, N + 1}}) {
    const Result fast = expectCyclicAlignLikePlain(GetParam(), cost, 0.0, M, N, parameters.first,
                                                   parameters.second);
    EXPECT_EQ(fast.total, 4000.0 * N);
    EXPECT_EQ(fast.match, Ints(M, 4 * N));
    EXPECT_NE(fast.printed.find("Id_best=-1"), std::string::npos);
  }
}

// laterRows[i] bounds from below what every window's path adds after its
// row i: the least over the windows of their exact cost-to-go from row i + 1
// (each window's reverse recurrence); and the ring's cost from (0, x) is at
// most the total of the window of shift x. Shapes wider than tall need the ring's
// right steps, and taller than wide its down steps; the AVX2 form gives the
// same bits.
TEST(PruningBounds, RingLaterRowsNeverExceedWhatAWindowStillAdds) {
  std::mt19937_64 rng(4242);
  struct RingCase {
    int M, N;
    double penalty;
    bool shaped;
  };
  const RingCase cases[] = {{2, 2, 0.1, false},  {3, 9, 0.0, false},    {9, 3, 0.3, false},
                            {5, 17, 0.05, true}, {17, 5, 0.05, true},   {37, 53, 0.1, true},
                            {53, 37, 0.1, true}, {20, 60, 0.01, false}, {40, 40, 2.0, false},
                            {30, 31, 0.0, true}};
  for (const RingCase& c : cases) {
    const int M = c.M, N = c.N;
    SCOPED_TRACE(std::to_string(M) + " x " + std::to_string(N));
    std::vector<double> cost = c.shaped ? shapedCost(M, N, N / 2, 1.0, rng)
                                        : std::vector<double>(static_cast<std::size_t>(M) * N);
    if (!c.shaped) {
      // Small integers and zeros: many ties and exact sums.
      for (double& value : cost) value = static_cast<double>(rng() % 4);
    }
    const std::vector<double> rows = doubledRows(cost, M, N);
    std::vector<double> scratch(ringScratchDoubles(N));
    std::vector<double> laterRows(M, kNaN);
    std::vector<double> start(N, kNaN);
    Ints cells(static_cast<std::size_t>(M) * N, -1);
    EXPECT_TRUE(ringLaterRows(DoubledRows{rows.data(), M, N}, c.penalty, laterRows.data(),
                              start.data(), cells.data(), scratch.data(), nullptr));
    EXPECT_EQ(laterRows[M - 1], 0.0);
    // The least cost-to-go from row i + 1 over every window's paths.
    std::vector<double> still(M, kInf);
    std::vector<double> reverse(static_cast<std::size_t>(M) * N);
    for (int x = 0; x < N; ++x) {
      const auto at = [&](int i, int j) -> double& {
        return reverse[static_cast<std::size_t>(i) * N + j];
      };
      for (int i = M - 1; i >= 0; --i) {
        for (int j = N - 1; j >= 0; --j) {
          const double here = cost[i + static_cast<std::size_t>((x + j) % N) * M];
          double next = i == M - 1 && j == N - 1 ? 0.0 : kInf;
          if (i + 1 < M && j + 1 < N) next = std::min(next, at(i + 1, j + 1));
          if (i + 1 < M) next = std::min(next, c.penalty + at(i + 1, j));
          if (j + 1 < N) next = std::min(next, c.penalty + at(i, j + 1));
          at(i, j) = here + next;
        }
      }
      for (int i = 0; i + 1 < M; ++i)
        for (int j = 0; j < N; ++j) still[i] = std::min(still[i], at(i + 1, j));
      // Where every path of the window starts: at most its total.
      EXPECT_LE(start[x], at(0, 0) * (1.0 + 0x1p-20)) << "shift " << x;
      // A cell's bound: at most what the window adds after leaving row i
      // from its column j, by a diagonal or a down step.
      for (int i = 1; i + 2 <= M - 1; ++i) {
        for (int j = 0; j < N; ++j) {
          double onward = c.penalty + at(i + 1, j);
          if (j + 1 < N) onward = std::min(onward, at(i + 1, j + 1));
          float bound;
          std::memcpy(&bound, &cells[static_cast<std::size_t>(i - 1) * N + (x + j) % N],
                      sizeof bound);
          EXPECT_LE(static_cast<double>(bound), onward) << "row " << i << " column " << j;
        }
      }
    }
    for (int i = 0; i + 1 < M; ++i) {
      EXPECT_LE(laterRows[i], still[i]) << "row " << i;
      EXPECT_GE(laterRows[i], 0.0) << "row " << i;
    }
    // Stopping from the rows' least costs: never with a threshold above every
    // window's total (the outputs then as without it).
    std::vector<double> rowLeast(M, kInf), prefix(M);
    for (int i = 0; i < M; ++i)
      for (int j = 0; j < N; ++j) rowLeast[i] = std::min(rowLeast[i], cost[i + std::size_t(j) * M]);
    ringDeclinePrefix(rowLeast.data(), M, N, prefix.data());
    const double highest = *std::max_element(start.begin(), start.end());
    std::vector<double> declined(M, kNaN), declinedStart(N, kNaN);
    Ints declinedCells(static_cast<std::size_t>(M) * N, -1);
    const RingDecline above{prefix.data(), pruningThreshold(1e6 * (highest + 1.0))};
    EXPECT_TRUE(ringLaterRows(DoubledRows{rows.data(), M, N}, c.penalty, declined.data(),
                              declinedStart.data(), declinedCells.data(), scratch.data(), &above));
    EXPECT_EQ(declinedCells, cells);
    for (int x = 0; x < N; ++x) EXPECT_EQ(bits(declinedStart[x]), bits(start[x])) << x;
    // With a threshold of 0, at the last row already where its least cost
    // is not 0: the rows above are left as they were.
    const RingDecline zero{prefix.data(), pruningThreshold(0.0)};
    const bool stopsAtOnce = M >= 3 && rowLeast[M - 1] > 0.0;
    std::fill(declined.begin(), declined.end(), kNaN);
    const bool finished = ringLaterRows(DoubledRows{rows.data(), M, N}, c.penalty, declined.data(),
                                        declinedStart.data(), nullptr, scratch.data(), &zero);
    if (stopsAtOnce) {
      EXPECT_FALSE(finished);
      EXPECT_TRUE(std::isnan(declined[M - 3]));
    }
#if defined(RINGMATCH_HAVE_AVX2)
    if (isaSupported(Isa::kAvx2) && N >= 4) {
      std::vector<double> vector(M, kNaN), vectorStart(N, kNaN);
      Ints vectorCells(static_cast<std::size_t>(M) * N, -1);
      EXPECT_TRUE(ringLaterRowsAvx2(DoubledRows{rows.data(), M, N}, c.penalty, vector.data(),
                                    vectorStart.data(), vectorCells.data(), scratch.data(),
                                    &above));
      EXPECT_EQ(vectorCells, cells);
      for (int i = 0; i < M; ++i) EXPECT_EQ(bits(vector[i]), bits(laterRows[i])) << "row " << i;
      for (int x = 0; x < N; ++x) EXPECT_EQ(bits(vectorStart[x]), bits(start[x])) << "shift " << x;
      EXPECT_EQ(ringLaterRowsAvx2(DoubledRows{rows.data(), M, N}, c.penalty, vector.data(),
                                  vectorStart.data(), nullptr, scratch.data(), &zero),
                finished);
    }
#endif
  }
}

// The ring's row in four chains at once gives the single sweep's values, for
// every start column, with right steps that win often, seldom or in runs.
TEST(PruningBounds, RingSweepGivesTheSingleSweepsValues) {
  std::mt19937_64 rng(77);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int N : {1, 2, 3, 5, 7, 8, 9, 16, 17, 31, 64, 181}) {
    for (double spread : {0.01, 1.0, 50.0}) {
      std::vector<double> leave(N), right(N);
      for (int c = 0; c < N; ++c) {
        leave[c] = spread * unit(rng) + (c % 7 == 3 ? 5.0 : 0.0);
        right[c] = 0.5 * unit(rng);
      }
      for (int start = 0; start < N; ++start) {
        std::vector<double> got(N + 1, kNaN), want(N + 1, kNaN);
        ringSweep(leave.data(), right.data(), start, N, got.data());
        want[start] = leave[start];
        for (int k = 1; k < N; ++k) {
          const int c = ((start - k) % N + N) % N;
          const double viaRight = right[c] + want[(c + 1) % N];
          want[c] = viaRight < leave[c] ? viaRight : leave[c];
        }
        want[N] = want[0];
        for (int c = 0; c <= N; ++c)
          ASSERT_EQ(bits(got[c]), bits(want[c])) << "N " << N << " start " << start << " c " << c;
      }
    }
  }
}

// The band's totals are upper bounds of their windows' totals, and the AVX2
// form gives the same bits; on costs that follow one shift's line, the band
// holds that window's best path.
TEST(PruningBounds, BandTotalsBoundTheirWindowsFromAbove) {
  std::mt19937_64 rng(515);
  const Shape shapes[] = {{2, 2}, {3, 40}, {40, 3}, {37, 53}, {64, 48}, {200, 21}};
  for (const Shape& shape : shapes) {
    const int M = shape.M, N = shape.N;
    SCOPED_TRACE(std::to_string(M) + " x " + std::to_string(N));
    const std::vector<double> cost = shapedCost(M, N, N / 3, 1.0, rng);
    const std::vector<double> exact = exactTotals(cost, M, N, 0.05);
    const std::vector<double> rows = doubledRows(cost, M, N);
    std::vector<std::int32_t> low(M), high(M);
    bandLimits(M, N, low.data(), high.data());
    // The band holds the first and the last cell, runs down and right, and
    // each row's band reaches the next one's, so that a path runs through it.
    EXPECT_EQ(low[0], 0);
    EXPECT_EQ(high[M - 1], N - 1);
    for (int i = 0; i < M; ++i) {
      EXPECT_LE(low[i], high[i]) << "row " << i;
      EXPECT_GE(high[i] - low[i], std::min(N - 1, kBandHalfWidth)) << "row " << i;
      if (i > 0) {
        EXPECT_LE(low[i - 1], low[i]) << "row " << i;
        EXPECT_LE(high[i - 1], high[i]) << "row " << i;
        EXPECT_LE(low[i], high[i - 1] + 1) << "row " << i;
      }
    }
    const std::int32_t shifts[kBandedShifts] = {0, N / 3, N / 2, N - 1};
    std::vector<double> rolling(4 * static_cast<std::size_t>(N));
    double banded[kBandedShifts], vector[kBandedShifts];
    bandTotals(DoubledRows{rows.data(), M, N}, 0.05, shifts, low.data(), high.data(),
               rolling.data(), banded);
    for (int k = 0; k < kBandedShifts; ++k) {
      EXPECT_GE(banded[k], exact[shifts[k]]) << k;
      EXPECT_LT(banded[k], kInf) << k;
    }
    EXPECT_EQ(bits(banded[1]), bits(exact[N / 3]));
#if defined(RINGMATCH_HAVE_AVX2)
    if (isaSupported(Isa::kAvx2)) {
      bandTotalsAvx2(DoubledRows{rows.data(), M, N}, 0.05, shifts, low.data(), high.data(),
                     rolling.data(), vector);
      for (int k = 0; k < kBandedShifts; ++k) EXPECT_EQ(bits(vector[k]), bits(banded[k])) << k;
    }
#endif
  }
}

// The outside bound against the plain search, on every path: bounds below,
// at (a tie: the best window must be finished exactly), just around and
// above the best total, on costs where pruning is allowed (shaped, uniform,
// integer ties) and where it is not (negative or NaN costs, a negative
// penalty), with pruning allowed and not.
TEST_P(PruningPaths, OutsideBoundKeepsEveryWantedResult) {
  std::mt19937_64 rng(1515);
  struct BoundCase {
    const char* name;
    CostKind kind;
    int M, N;
  };
  const BoundCase cases[] = {{"shaped", CostKind::kShaped, 37, 53},
                             {"shaped wide", CostKind::kShaped, 12, 70},
                             {"uniform", CostKind::kUniform, 40, 40},
                             {"ties", CostKind::kTies, 24, 33},
                             {"negative", CostKind::kNegative, 20, 30},
                             {"special", CostKind::kSpecial, 20, 30},
                             {"small", CostKind::kUniform, 3, 5},
                             {"one column", CostKind::kUniform, 6, 1},
                             // Every row's least cost on the best path: bounds from rows are tight.
                             {"equal columns", CostKind::kEqualColumns, 16, 16},
                             {"all ones", CostKind::kAllOnes, 12, 12}};
  const double kMax = std::numeric_limits<double>::max();
  for (const BoundCase& c : cases) {
    const Costs costs = makeCosts(c.kind, c.M, c.N, rng);
    const std::vector<double>& cost = costs.cost;
    const double penalty = costs.penalty;
    // The search takes finite costs >= 0 as doubled rows.
    const bool rowsAllowed = std::all_of(cost.begin(), cost.end(), [](double v) {
      return v >= 0.0 && v <= std::numeric_limits<double>::max();
    });
    const std::vector<double> rows = doubledRows(cost, c.M, c.N);
    std::vector<double> rowLeast(c.M, kInf);
    for (int i = 0; i < c.M; ++i)
      for (int j = 0; j < c.N; ++j)
        rowLeast[i] = std::min(rowLeast[i], cost[i + static_cast<std::size_t>(j) * c.M]);
    for (const std::pair<int, int>& parameters :
         std::vector<std::pair<int, int>>{{c.N, 1}, {3, 3}, {1, 0}, {0, 2}, {c.N / 3, 2}}) {
      const int seeds = parameters.first, span = parameters.second;
      // The plain search's total, and bounds around it.
      Workspace workspace(cost.size());
      Ints match(c.M);
      double best = 0.0;
      plain::cyclicAlign(workspace.view(), match.data(), &best, cost.data(), penalty, c.M, c.N,
                         seeds, span, nullptr);
      const double bounds[] = {best,
                               std::nextafter(best, -kInf),
                               std::nextafter(best, kInf),
                               best * 0.5,
                               best * 0.999,
                               best * 2.0,
                               0.0,
                               -1.0,
                               -kInf,
                               kMax,
                               kNaN};
      for (double bound : bounds) {
        if (rowsAllowed && std::isfinite(bound)) {
          // Without and with the rows' least costs (which let the ring stop).
          for (const double* least :
               {static_cast<const double*>(nullptr), const_cast<const double*>(rowLeast.data())}) {
            Workspace rowsWorkspace(cost.size());
            SearchRequest request;
            request.outsideBound = bound;
            request.decideOnly = true;
            request.rowLeast = least;
            double total = 0.0;
            EXPECT_EQ(!searchShifts(rowsWorkspace.view(), nullptr, &total,
                                    costRows(DoubledRows{rows.data(), c.M, c.N}), penalty, seeds,
                                    span, request, nullptr, GetParam()),
                      best > bound)
                << c.name << " seeds " << seeds << " span " << span << " bound " << bound
                << (least != nullptr ? " rows' least costs" : "");
          }
        }
        for (bool mayPrune : {true, false}) {
          for (bool decideOnly : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + " seeds " + std::to_string(seeds) + " span " +
                         std::to_string(span) + " bound " + std::to_string(bound) +
                         (mayPrune ? "" : " no pruning") + (decideOnly ? " decide only" : ""));
            SearchSettings settings;
            settings.outsideBound = bound;
            settings.mayPrune = mayPrune;
            settings.decideOnly = decideOnly;
            expectSearchShiftsLikePlain(GetParam(), cost, penalty, c.M, c.N, seeds, span, settings);
          }
        }
      }
    }
  }
}

// The needed windows all lie far from the line of the best shift, which is
// not needed. Without a bound the cheapest needed window is finished; with
// the best shift's total as the bound, below every needed total, windows stop
// though none of them is finished, each above the bound; with the cheapest
// needed total as the bound, that window is finished exactly (a tie). mayPrune
// false stops none.
TEST_P(PruningPaths, OutsideBoundStopsTheWindowsAboveIt) {
  const Isa path = GetParam();
  std::mt19937_64 rng(1616);
  const int M = 40, N = 48, best = 5;
  const std::vector<double> cost = shapedCost(M, N, best, 1.0, rng);
  const double penalty = 0.05;
  Ints needed(N, 0);
  for (int x = 0; x < N; ++x) {
    const int apart = std::abs(x - best);
    needed[x] = std::min(apart, N - apart) >= N / 4;
  }
  const std::vector<double> exact = exactTotals(cost, M, N, penalty);
  double leastNeeded = kInf;
  for (int x = 0; x < N; ++x)
    if (needed[x]) leastNeeded = std::min(leastNeeded, exact[x]);
  const double bestTotal = exact[best];
  ASSERT_LT(bestTotal, leastNeeded);
  const Totals unbounded = windowTotalsOf(path, cost, M, N, penalty, needed);
  EXPECT_EQ(expectExactOrProvenCostlier(unbounded, exact, needed), unbounded.stopped);
  EXPECT_EQ(windowTotalsOf(path, cost, M, N, penalty, needed, {false, bestTotal}).stopped, 0);
  const Totals tie = windowTotalsOf(path, cost, M, N, penalty, needed, {true, leastNeeded});
  EXPECT_EQ(expectExactOrProvenCostlier(tie, exact, needed), tie.stopped);
  for (int x = 0; x < N; ++x) {
    if (needed[x] && exact[x] == leastNeeded) {
      EXPECT_EQ(bits(tie.totals[x]), bits(exact[x])) << x;
    }
  }
  const Totals below = windowTotalsOf(path, cost, M, N, penalty, needed, {true, bestTotal});
  EXPECT_GT(below.stopped, unbounded.stopped);
  int inexact = 0;
  for (int x = 0; x < N; ++x) {
    if (!needed[x] || bits(below.totals[x]) == bits(exact[x])) continue;
    ++inexact;
    EXPECT_GT(below.totals[x], bestTotal) << x;
    EXPECT_LE(below.totals[x], exact[x] * (1.0 + 0x1p-26)) << x;
  }
  EXPECT_LE(inexact, below.stopped);
  EXPECT_GT(inexact, 0);
}

// A bound below every needed window's bound from its first cell: nothing is
// evaluated, each window gets that bound (at most its exact total), and the
// search declines. A bound equal to the least of them evaluates the windows
// (the test is strict), and so does one the cap kBoundPerColumn N does not
// exceed, where the search accepts no shift and reports the cap. Deciding
// only, a bound that a banded window's total reaches decides at once.
TEST_P(PruningPaths, EveryWindowAboveTheBoundFromItsFirstCell) {
  const Isa path = GetParam();
  std::mt19937_64 rng(1717);
  const int M = 30, N = 36;
  const std::vector<double> cost = shapedCost(M, N, 7, 1.0, rng);
  const double penalty = 0.05;
  const Ints needed(N, 1);
  const std::vector<double> exact = exactTotals(cost, M, N, penalty);
  const std::vector<double> rows = doubledRows(cost, M, N);
  const DoubledRows doubled{rows.data(), M, N};
  const auto boundsWith = [&](double outside) {
    return searchBounds(searchKernels(path), doubled, penalty, true, WindowPruning{outside},
                        needed.data(), nullptr, 0, nullptr, 0);
  };
  const SearchBounds unbounded = boundsWith(kInf);
  ASSERT_FALSE(unbounded.everyWindowAbove);
  double least = kInf;
  for (int x = 0; x < N; ++x) {
    const double fromFirstCell = firstCellBound(unbounded.guess[x]);
    EXPECT_LE(fromFirstCell, exact[x]) << x;
    least = std::min(least, fromFirstCell);
  }
  ASSERT_GT(least, 0.0);
  const double below = std::nextafter(least, 0.0);
  EXPECT_TRUE(boundsWith(below).everyWindowAbove);
  EXPECT_FALSE(boundsWith(least).everyWindowAbove);
  const Totals skipped = windowTotalsOf(path, cost, M, N, penalty, needed, {true, below});
  EXPECT_EQ(skipped.stopped, N);
  for (int x = 0; x < N; ++x) {
    EXPECT_EQ(bits(skipped.totals[x]), bits(firstCellBound(unbounded.guess[x]))) << x;
    EXPECT_GT(skipped.totals[x], below) << x;
  }
  SearchSettings settings;
  settings.outsideBound = below;
  expectSearchShiftsLikePlain(GetParam(), cost, penalty, M, N, N, 1, settings);
  // Deciding only, with a bound the band's windows reach: decided at once.
  const double leastTotal = *std::min_element(exact.begin(), exact.end());
  SearchSettings deciding;
  deciding.outsideBound = 2.0 * leastTotal;
  deciding.decideOnly = true;
  const Result decided =
      expectSearchShiftsLikePlain(GetParam(), cost, penalty, M, N, N, 1, deciding);
  EXPECT_TRUE(decided.returned);
  EXPECT_EQ(decided.match, Ints(M, 4 * N));
  EXPECT_LE(decided.total, deciding.outsideBound);
  // Costs so large that every total lies above the cap: a bound above the
  // cap never skips the evaluation, and the search reports the cap.
  std::vector<double> costly = cost;
  for (double& c : costly) c = c * 1e4 + 4000.0;
  const std::vector<double> costlyRows = doubledRows(costly, M, N);
  const double cap = static_cast<double>(kBoundPerColumn) * N;
  const SearchBounds atCap =
      searchBounds(searchKernels(path), DoubledRows{costlyRows.data(), M, N}, penalty, true,
                   WindowPruning{cap}, needed.data(), nullptr, 0, nullptr, 0);
  EXPECT_FALSE(atCap.everyWindowAbove);
  settings.outsideBound = cap;
  expectSearchShiftsLikePlain(GetParam(), costly, penalty, M, N, N, 1, settings);
}

INSTANTIATE_TEST_SUITE_P(Isas, PruningPaths, ::testing::ValuesIn(kIsas), isaTestName);

}  // namespace pruning

}  // namespace
