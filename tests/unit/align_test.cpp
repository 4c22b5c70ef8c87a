// warpAlign and the shift search against their worked examples, with the
// text their events print.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "align/cyclic_align.h"
#include "align/warp_align.h"
#include "tests/print_capture.h"

using namespace ringmatch;

namespace {

using Ints = std::vector<std::int32_t>;

// Column-major cost from a row-by-row listing.
std::vector<double> fromRows(int M, int N, const std::vector<double>& rowMajor) {
  // The 1-D index is column-major, so the cell at row i, column j lives at i + j * M. For M = 2, N
  // = 3, the row listing {a, b, c, d, e, f} is stored as a, d, b, e, c, f.
  std::vector<double> cost(static_cast<std::size_t>(M) * N);
  for (int i = 0; i < M; ++i)
    for (int j = 0; j < N; ++j) cost[i + j * M] = rowMajor[i * N + j];
  return cost;
}

struct Outcome {
  // One entry per cost row. A traced row holds the 0-based column where the path enters it, the
  // smallest one it visits there; an untraced result holds 4 * N in each row.
  Ints match;
  double total = 0.0;
  // The return value of the call under test. For warpAlign it is false when the total reaches 1e8;
  // for searchShifts it does not tell whether a window was accepted.
  bool traced = false;
  std::string printed;
};

// Owns the two M * N tables that warpAlign and searchShifts write to, so that a test can prefill
// them or read them back after the call.
struct Tables {
  std::vector<double> acc;
  // Step by which the path reached each cell, as the 4 x 4 example shows: 1 from the upper left, 2
  // from the row above, 3 from the column to the left.
  std::vector<std::int32_t> links;
  explicit Tables(std::size_t cells, double accFill = 0.0, std::int32_t linkFill = 0)
      : acc(cells, accFill), links(cells, linkFill) {}
  // Hands out raw pointers into the vectors, so the Tables object must outlive the workspace and
  // the vectors must not be resized meanwhile.
  AlignWorkspace workspace() { return {acc.data(), links.data()}; }
};

Outcome align(Tables& tables, const std::vector<double>& cost, double penalty, int M, int N) {
  Outcome out;
  // -7 is neither a column nor the 4 * N marker, so a row that the call leaves unwritten shows up
  // in the comparison.
  out.match.assign(M, -7);
  AlignEvents events;
  out.traced = warpAlign(tables.workspace(), out.match.data(), &out.total, cost.data(), penalty, M,
                         N, &events, bestIsa());
  out.printed = printedText(events);
  return out;
}

Outcome align(const std::vector<double>& cost, double penalty, int M, int N) {
  Tables tables(cost.size());
  return align(tables, cost, penalty, M, N);
}

Outcome search(const std::vector<double>& cost, double penalty, int M, int N, int seeds, int span) {
  Tables tables(cost.size());
  Outcome out;
  out.match.assign(M, -7);
  AlignEvents events;
  out.traced =
      searchShifts(tables.workspace(), out.match.data(), &out.total, costColumns(cost.data(), M, N),
                   penalty, seeds, span, SearchRequest{}, &events, bestIsa());
  out.printed = printedText(events);
  return out;
}

struct WarpCase {
  const char* name;
  int M, N;
  std::vector<double> rows;  // costs, row by row
  double penalty;
  Ints match;
  double total;
  bool traced;
  const char* printed;
};

// googletest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of WarpCase. It makes a failing case print its name.
void PrintTo(const WarpCase& c, std::ostream* out) { *out << c.name; }

class WarpAlignCases : public ::testing::TestWithParam<WarpCase> {};

TEST_P(WarpAlignCases, MatchTotalAndMessage) {
  const WarpCase& c = GetParam();
  const Outcome out = align(fromRows(c.M, c.N, c.rows), c.penalty, c.M, c.N);
  EXPECT_EQ(out.match, c.match);
  // Exact equality is intended: the grouping case depends on the last bit of the sum, which a
  // tolerance would hide.
  EXPECT_EQ(out.total, c.total);
  EXPECT_EQ(out.traced, c.traced);
  EXPECT_EQ(out.printed, c.printed);
}

// The grouping case: (0.1 + 0.4) + 0.2 is the double nearest 0.7.
const double kGroupedTotal = (0.1 + 0.4) + 0.2;

// A step right or down adds the penalty, a diagonal one does not: oneRow gives 1 + 2 + 3 + 4 + 3 *
// 0.5 = 11.5. On ties the diagonal wins, so zeros3x5 goes back from column 4 to 3 to 2 and then
// along row 0 to column 0, giving {0, 3, 4}. In the grouping case both routes into the last cell
// cost 0.7 on paper. A tie would go to the down step and give {0, 2, 2}; the expected {0, 0, 1}
// needs the right step to round strictly lower. Aborted cases expect 4 * N, so 12 for N = 3.
INSTANTIATE_TEST_SUITE_P(
    Windows, WarpAlignCases,
    ::testing::Values(
        WarpCase{"worked4x4",
                 4,
                 4,
                 {0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 4, 1, 0, 0, 0, 0},
                 1.0,
                 {0, 2, 3, 3},
                 3.0,
                 true,
                 ""},
        WarpCase{"single", 1, 1, {2.5}, 1.0, {0}, 2.5, true, ""},
        WarpCase{"oneRow", 1, 4, {1, 2, 3, 4}, 0.5, {0}, 11.5, true, ""},
        WarpCase{"oneColumn", 3, 1, {1, 2, 3}, 0.5, {0, 0, 0}, 7.0, true, ""},
        WarpCase{"zeros3x5", 3, 5, std::vector<double>(15, 0.0), 0.0, {0, 3, 4}, 0.0, true, ""},
        WarpCase{
            "zeros5x3", 5, 3, std::vector<double>(15, 0.0), 0.0, {0, 0, 0, 1, 2}, 0.0, true, ""},
        WarpCase{"abortAtThreshold",
                 1,
                 1,
                 {1e8},
                 0.0,
                 {4},
                 1e8,
                 false,
                 "Terminate without computing C,  T=100000000.000000"},
        WarpCase{"justBelowThreshold", 1, 1, {99999999.5}, 0.0, {0}, 99999999.5, true, ""},
        WarpCase{"abortMarksEveryRow",
                 2,
                 3,
                 {5e7, 5e7, 0, 0, 0, 5e7},
                 0.0,
                 {12, 12},
                 1e8,
                 false,
                 "Terminate without computing C,  T=100000000.000000"},
        WarpCase{"groupingSeparatesDownAndRight",
                 3,
                 3,
                 {0, 0, 9, 0, 9, 0.1, 9, 0.1, 0.4},
                 0.1,
                 {0, 0, 1},
                 kGroupedTotal,
                 true,
                 ""},
        WarpCase{"negativeCostAndPenalty", 2, 2, {-1, -2, -3, -4}, -0.5, {0, 0}, -9.0, true, ""}),
    [](const ::testing::TestParamInfo<WarpCase>& info) { return std::string(info.param.name); });

TEST(WarpAlign, WorkedExampleTables) {
  const int M = 4, N = 4;
  const auto cost = fromRows(M, N, {0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 4, 1, 0, 0, 0, 0});
  Tables tables(cost.size());
  align(tables, cost, 1.0, M, N);
  // The last cell can be reached from above or from the left, both at 2 + 0 + 1 = 3. Its link is
  // 2, so down wins over right on a tie. Following the links back from there visits columns 3, 3,
  // 2, 1, 0, which gives the match {0, 2, 3, 3}.
  const auto expectedAcc = fromRows(M, N, {0, 1, 2, 4, 1, 0, 1, 2, 2, 2, 4, 2, 3, 2, 2, 3});
  const auto expectedLinks = fromRows(M, N, {1, 3, 3, 3, 2, 1, 1, 1, 2, 1, 1, 1, 2, 1, 1, 2});
  EXPECT_EQ(tables.acc, expectedAcc);
  for (std::size_t c = 0; c < cost.size(); ++c)
    EXPECT_EQ(tables.links[c], expectedLinks[c]) << "cell " << c;
}

TEST(WarpAlign, DirtyWorkspaceGivesWhatAFreshOneGives) {
  const int M = 5, N = 7;
  std::vector<double> cost(M * N);
  for (int c = 0; c < M * N; ++c) cost[c] = std::fmod(c * 7.31, 3.0);
  // NaN spreads through any sum that reads a stale cell, and 99 is no link code, so a cell read
  // before it is written would change the result.
  Tables dirty(cost.size(), std::numeric_limits<double>::quiet_NaN(), 99);
  const Outcome reused = align(dirty, cost, 0.25, M, N);
  const Outcome fresh = align(cost, 0.25, M, N);
  EXPECT_EQ(reused.match, fresh.match);
  EXPECT_EQ(reused.total, fresh.total);
  EXPECT_TRUE(reused.traced);
}

TEST(WarpAlign, NaNCostsTerminateWithAMonotonePath) {
  const int M = 4, N = 5;
  std::vector<double> cost(M * N, 1.0);
  // Index 6 with M = 4 is row 2, column 1.
  cost[6] = std::numeric_limits<double>::quiet_NaN();
  // Getting from column 0 to column 4 within 4 rows takes at least one step right, so no path can
  // avoid a NaN penalty.
  for (double penalty : {0.5, std::numeric_limits<double>::quiet_NaN()}) {
    const Outcome out = align(cost, penalty, M, N);
    EXPECT_TRUE(out.traced);
    EXPECT_EQ(out.printed, "");
    EXPECT_EQ(out.match.front(), 0);
    // Only the shape of the path is checked, since comparisons with NaN are false and leave no
    // meaningful minimum to expect.
    for (int i = 1; i < M; ++i) EXPECT_LE(out.match[i - 1], out.match[i]);
    EXPECT_LT(out.match.back(), N);
  }
}

TEST(CyclicAlign, Seeds) {
  struct SeedCase {
    int N, seedCount;
    Ints seeds;
  };
  // Seeds sit at k * N / seedCount rounded to nearest, halves up: for N = 10 and 4 seeds, 0, 2.5,
  // 5 and 7.5 become 0, 3, 5 and 8.
  const SeedCase cases[] = {{10, 3, {0, 3, 7}},
                            {10, 4, {0, 3, 5, 8}},
                            {7, 2, {0, 4}},
                            {12, 5, {0, 2, 5, 7, 10}},
                            {5, 5, {0, 1, 2, 3, 4}}};
  for (const SeedCase& c : cases) {
    Ints seeds;
    for (int k = 0; k < c.seedCount; ++k) seeds.push_back(seedShift(k, c.N, c.seedCount));
    EXPECT_EQ(seeds, c.seeds) << "N " << c.N << " seedCount " << c.seedCount;
  }
}

// A 2 x N cost whose every window aborts and prints a total that names its
// shift: the cheapest path of window x costs exactly its first cell, 1e9 + 1000x.
std::vector<double> shiftNamingCost(int N) {
  std::vector<double> cost(2 * N, 0.0);
  // Index 2 * c is row 0 of column c; row 1 stays zero. With penalty 0 the cheapest path drops to
  // row 1 at once and moves right for free.
  for (int c = 0; c < N; ++c) cost[2 * c] = 1e9 + 1000.0 * c;
  return cost;
}

// Recovers the shifts in evaluation order from the printed totals, for example 1000003000 gives
// shift 3. It works only on costs built by shiftNamingCost.
Ints evaluatedShifts(const std::string& printed) {
  Ints shifts;
  const std::string prefix = "Terminate without computing C,  T=";
  for (std::size_t at = printed.find(prefix); at != std::string::npos;
       at = printed.find(prefix, at + 1)) {
    // Messages follow each other without a separator; stod stops at the first character that is
    // not part of the number, so the next message does no harm.
    const double value = std::stod(printed.substr(at + prefix.size()));
    shifts.push_back(static_cast<std::int32_t>((value - 1e9) / 1000.0));
  }
  return shifts;
}

TEST(CyclicAlign, EvaluationOrder) {
  struct OrderCase {
    const char* name;
    int N, seedCount, searchSpan;
    Ints order;
  };
  // Each seed is followed by its neighbours +1, -1, +2, -2 and so on, up to searchSpan - 1 and
  // wrapped modulo N. Span 3 at seed 0 with N = 10 gives 0, 1, 9, 2, 8. Shifts reached twice are
  // evaluated twice. Seeds are capped at N, the span at N + 1, and a span of zero or less still
  // evaluates the seed itself.
  const OrderCase cases[] = {
      {"threeSeedsSpanThree", 10, 3, 3, {0, 1, 9, 2, 8, 3, 4, 2, 5, 1, 7, 8, 6, 9, 5}},
      {"allSeedsSpanOne", 5, 7, 1, {0, 1, 2, 3, 4}},
      {"singleSeedSpanZero", 6, 1, 0, {0}},
      {"singleSeedNegativeSpan", 6, 1, -4, {0}},
      {"spanNPlusOne", 4, 1, 5, {0, 1, 3, 2, 2, 3, 1, 0, 0}},
      {"spanBeyondNPlusOneActsAsNPlusOne", 4, 1, 1000000, {0, 1, 3, 2, 2, 3, 1, 0, 0}},
      {"noSeeds", 4, 0, 3, {}},
      {"negativeSeeds", 4, -5, 3, {}},
  };
  for (const OrderCase& c : cases) {
    const Outcome out = search(shiftNamingCost(c.N), 0.0, 2, c.N, c.seedCount, c.searchSpan);
    EXPECT_EQ(evaluatedShifts(out.printed), c.order) << c.name;
    // No window total is below the bound, so the search reports it once, last.
    const std::string noneAccepted = "\n\tId_best=-1 !!!!!!!\n";
    EXPECT_EQ(out.printed.size() - out.printed.rfind(noneAccepted), noneAccepted.size()) << c.name;
    EXPECT_EQ(out.printed.find(noneAccepted), out.printed.rfind(noneAccepted)) << c.name;
    // With nothing accepted, the total stays at the starting bound 4000 * N and each row holds 4 *
    // N.
    EXPECT_EQ(out.total, 4000.0 * c.N) << c.name;
    EXPECT_EQ(out.match, Ints(2, 4 * c.N)) << c.name;
    // No success flag: true also when nothing is accepted.
    EXPECT_TRUE(out.traced) << c.name;
  }
}

// A window accepted past the abort total (N > 25000 puts the search bound
// above it) is not traced: every row keeps the marker, and its message
// comes first.
TEST(CyclicAlign, AcceptedButNotTracedKeepsTheMarker) {
  const int wide = 25001;
  // Totals about 1.00001e8: at the abort total, below the bound.
  const Outcome untraced = search(std::vector<double>(wide, 3999.9), 0.0, 1, wide, 1, 0);
  EXPECT_TRUE(untraced.traced);
  EXPECT_LT(untraced.total, 4000.0 * wide);
  EXPECT_EQ(untraced.match, Ints(1, 4 * wide));
  // rfind with position 0 tests for a prefix, so this checks that the message opens the printed
  // text.
  EXPECT_EQ(untraced.printed.rfind("Terminate without computing C,  T=1000", 0), 0u)
      << untraced.printed;
}

TEST(CyclicAlign, WrapOfTheLastSeed) {
  const Outcome out = search(shiftNamingCost(10), 0.0, 2, 10, 10, 3);
  const Ints order = evaluatedShifts(out.printed);
  // 10 seeds with 1 + 2 * 2 shifts each make 50 evaluations. The ASSERT also protects the end() -
  // 5 below.
  ASSERT_EQ(order.size(), 50u);
  EXPECT_EQ(Ints(order.end() - 5, order.end()), (Ints{9, 0, 8, 1, 7}));
}

// Window x of this 2 x N cost totals firstRow[x]: the cheapest path takes its
// first cell, then zeros only.
struct AcceptCase {
  const char* name;
  std::vector<double> firstRow;
  int seedCount, searchSpan;
  // Columns of the original cost, not of the window: row 1 matches window column 1, so shift 2
  // gives 3 and shift 9 gives (9 + 1) mod 10 = 0.
  Ints match;
  double total;
  const char* printed;
};

TEST(CyclicAlign, Acceptance) {
  // Acceptance needs a total strictly below the best so far, which starts at 4000 * N = 40000
  // here. That is why the first of two equal totals is kept and a total of exactly 40000 is
  // refused.
  const AcceptCase cases[] = {
      // Shifts 2 and 8 tie; 2 is evaluated first (order 0, 1, 9, 2, 8, ...).
      {"firstEvaluatedWinsATie", {5, 5, 1, 5, 5, 5, 5, 5, 1, 5}, 3, 3, {2, 3}, 1.0, ""},
      {"remapWrapsPastTheLastColumn", {5, 5, 5, 5, 5, 5, 5, 5, 5, 2}, 10, 1, {9, 0}, 2.0, ""},
      {"totalEqualToTheBoundIsNotAccepted",
       std::vector<double>(10, 40000.0),
       3,
       2,
       {40, 40},
       40000.0,
       "\n\tId_best=-1 !!!!!!!\n"},
  };
  for (const AcceptCase& c : cases) {
    const int N = static_cast<int>(c.firstRow.size());
    std::vector<double> cost(2 * N, 0.0);
    for (int x = 0; x < N; ++x) cost[2 * x] = c.firstRow[x];
    const Outcome out = search(cost, 0.0, 2, N, c.seedCount, c.searchSpan);
    EXPECT_EQ(out.match, c.match) << c.name;
    EXPECT_EQ(out.total, c.total) << c.name;
    EXPECT_EQ(out.printed, c.printed) << c.name;
    EXPECT_TRUE(out.traced) << c.name;
  }
}

TEST(CyclicAlign, SingleSeedWithoutNeighboursIsTheUnshiftedAlignment) {
  const int M = 6, N = 9;
  std::vector<double> cost(M * N);
  for (int c = 0; c < M * N; ++c) cost[c] = std::fmod(c * 3.7, 5.0);
  const Outcome direct = align(cost, 0.3, M, N);
  // One seed gives shift 0 and span 0 adds no neighbours, so a single unrotated window is
  // evaluated and must agree with warpAlign to the last bit.
  const Outcome searched = search(cost, 0.3, M, N, 1, 0);
  EXPECT_EQ(searched.match, direct.match);
  EXPECT_EQ(searched.total, direct.total);
}

TEST(CyclicAlign, AbortedWindowIsAcceptedWhenTheBoundExceedsTheThreshold) {
  // N = 25001 puts the bound 4000 N above 1e8, so a window of total 1e8 wins.
  const int N = 25001;
  std::vector<double> cost(N, 0.0);
  cost[0] = 1e8;
  // With one row each window sums all columns, so both seeds total 1e8 whatever their shift. Both
  // print the abort message; the first is accepted and the second only ties with it.
  const Outcome out = search(cost, 0.0, 1, N, 2, 1);
  EXPECT_EQ(out.total, 1e8);
  EXPECT_EQ(out.match, Ints{4 * N});
  EXPECT_EQ(out.printed,
            "Terminate without computing C,  T=100000000.000000"
            "Terminate without computing C,  T=100000000.000000");
}

}  // namespace
