// The alignment's events, in a program that links align_core and
// distance_core alone: no host, no mexPrintf. Each event must come with its
// value, in the order the alignment meets it, and the gateways' formatting
// (modules/ringalign/align_messages.h) must hand the printer each message's
// exact format and a value of the type that the format names.

#include "modules/ringalign/align_messages.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "align/align_events.h"
#include "align/cyclic_align.h"
#include "align/warp_align.h"
#include "align/window_tables.h"
#include "distance/column_distance.h"

using namespace ringmatch;

namespace {

const char kAbort[] = "Terminate without computing C,  T=%lf";
const char kBadLink[] = "links[pt1,pt2]=%d, FAILED!!";
const char kNoShift[] = "\n\tId_best=%d !!!!!!!\n";

// One call of the printer: its format and its value, read as the format says.
struct Printed {
  std::string format;
  double value;
  bool operator==(const Printed& other) const {
    return format == other.format && value == other.value;
  }
};
std::vector<Printed> gPrinted;

int recordingPrinter(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text(format);
  double value = 0.0;
  if (text == kAbort) {
    value = va_arg(args, double);
  } else if (text == kBadLink || text == kNoShift) {
    value = va_arg(args, std::int32_t);
  } else {
    ADD_FAILURE() << "unknown format " << text;
  }
  va_end(args);
  gPrinted.push_back({text, value});
  return 0;
}

struct Tables {
  std::vector<double> acc;
  std::vector<std::int32_t> links;
  explicit Tables(std::size_t cells) : acc(cells), links(cells) {}
  AlignWorkspace workspace() { return {acc.data(), links.data()}; }
};

// A 2 x N cost whose window x aborts with the total 1e9 + 1000 x: its best
// path takes the window's first cell, then zeros.
std::vector<double> shiftNamingCost(int N) {
  std::vector<double> cost(2 * N, 0.0);
  for (int c = 0; c < N; ++c) cost[2 * c] = 1e9 + 1000.0 * c;
  return cost;
}

AlignEvents search(const std::vector<double>& cost, int N, int seeds, int span,
                   std::vector<std::int32_t>* match, double* total) {
  Tables tables(cost.size());
  match->assign(2, -7);
  AlignEvents events;
  searchShifts(tables.workspace(), match->data(), total, costColumns(cost.data(), 2, N), 0.0, seeds,
               span, SearchRequest{}, &events, bestIsa());
  return events;
}

TEST(AlignEvents, AbortOfOneWindow) {
  Tables tables(1);
  std::int32_t match = -7;
  double total = 0.0;
  const double cost = 1e8;
  AlignEvents events;
  EXPECT_FALSE(warpAlign(tables.workspace(), &match, &total, &cost, 0.0, 1, 1, &events, bestIsa()));
  EXPECT_EQ(events, (AlignEvents{abortEvent(1e8)}));
}

TEST(AlignEvents, BadLinkOfABacktrace) {
  Tables tables(4);
  // 2 x 2: the last cell steps down into cell (0, 1), whose code is bad.
  tables.links = {kLinkDiagonal, kLinkDown, 7, kLinkDown};
  std::int32_t match[2] = {-7, -7};
  AlignEvents events;
  EXPECT_FALSE(traceAndRecord(tables.workspace(), match, 2, 2, &events));
  EXPECT_EQ(events, (AlignEvents{badLinkEvent(7)}));
}

// The search records each evaluation's abort in evaluation order (repeats
// included), then, last, that it accepted no shift.
TEST(AlignEvents, SearchInEvaluationOrderThenNoShift) {
  const int N = 4;
  std::vector<std::int32_t> match;
  double total = 0.0;
  const AlignEvents events = search(shiftNamingCost(N), N, 1, 3, &match, &total);
  AlignEvents expected;
  for (int x : {0, 1, 3, 2, 2}) expected.push_back(abortEvent(1e9 + 1000.0 * x));
  expected.push_back(noShiftAcceptedEvent(-1));
  EXPECT_EQ(events, expected);
}

// Without match, the same total and events: only the backtrace is spared.
// Shift 0 costs nothing and is accepted; the others abort.
TEST(AlignEvents, SearchWithoutMatchRecordsTheSame) {
  const int N = 4;
  std::vector<double> cost = shiftNamingCost(N);
  cost[0] = 0.0;
  std::vector<std::int32_t> match;
  double total = 0.0, alone = 0.0;
  const AlignEvents events = search(cost, N, 1, 3, &match, &total);
  EXPECT_EQ(total, 0.0);
  EXPECT_EQ(events.size(), 4u);
  Tables tables(cost.size());
  AlignEvents without;
  EXPECT_TRUE(searchShifts(tables.workspace(), nullptr, &alone, costColumns(cost.data(), 2, N), 0.0,
                           1, 3, SearchRequest{}, &without, bestIsa()));
  EXPECT_EQ(alone, total);
  EXPECT_EQ(without, events);
}

TEST(AlignEvents, SearchWithoutSeedsRecordsOnce) {
  std::vector<std::int32_t> match;
  double total = 0.0;
  EXPECT_EQ(search(shiftNamingCost(3), 3, 0, 2, &match, &total),
            (AlignEvents{noShiftAcceptedEvent(-1)}));
}

// Without a list the events are dropped, and the results stay; a caller
// that wants only the decision, or whose bound the total exceeds, gets none.
TEST(AlignEvents, NoListOrNoWantedResultRecordsNone) {
  const std::vector<double> cost = shiftNamingCost(3);
  Tables tables(cost.size());
  std::vector<std::int32_t> match(2);
  double total = 0.0;
  searchShifts(tables.workspace(), match.data(), &total, costColumns(cost.data(), 2, 3), 0.0, 3, 1,
               SearchRequest{}, nullptr, bestIsa());
  EXPECT_EQ(total, 12000.0);
  EXPECT_EQ(match, (std::vector<std::int32_t>{12, 12}));
  struct Case {
    double bound;
    bool decideOnly;
    bool returned;
  };
  for (const Case& c : {Case{1e4, false, false}, Case{2e4, true, true}, Case{1e4, true, false}}) {
    SearchRequest request;
    request.outsideBound = c.bound;
    request.decideOnly = c.decideOnly;
    AlignEvents events;
    EXPECT_EQ(searchShifts(tables.workspace(), match.data(), &total, costColumns(cost.data(), 2, 3),
                           0.0, 3, 1, request, &events, bestIsa()),
              c.returned)
        << c.bound;
    EXPECT_TRUE(events.empty()) << c.bound;
  }
}

// Each event through the gateways' formatting: its format and its value.
TEST(AlignEvents, FormattedAsTheGatewaysPrintThem) {
  gPrinted.clear();
  printAlignEvents({abortEvent(1e8), badLinkEvent(7), noShiftAcceptedEvent(-1), abortEvent(-0.5)},
                   recordingPrinter);
  EXPECT_EQ(gPrinted,
            (std::vector<Printed>{{kAbort, 1e8}, {kBadLink, 7}, {kNoShift, -1}, {kAbort, -0.5}}));
}

// distance_core links here too and needs no host either.
TEST(AlignEvents, DistanceCoreRunsWithoutAHost) {
  const double a[] = {1.0, 2.0}, b[] = {4.0, 0.0};
  double d = 0.0;
  absDiffMatrix(ColumnMatrix{a, 2, 1}, ColumnMatrix{b, 2, 1}, &d, bestIsa());
  EXPECT_EQ(d, 5.0);
}

}  // namespace
