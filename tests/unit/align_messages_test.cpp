// The alignment's messages through its print hook, in a program that links
// align_core and distance_core alone: no host, no mexPrintf. Each message must
// reach the installed printer with its exact format and a value of the type
// that the format names, in the order the alignment meets it.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "align/cyclic_align.h"
#include "align/messages.h"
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

class AlignMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    gPrinted.clear();
    setAlignPrinter(recordingPrinter);
  }
  void TearDown() override { setAlignPrinter(nullptr); }
};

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

TEST_F(AlignMessages, AbortOfOneWindow) {
  Tables tables(1);
  std::int32_t match = -7;
  double total = 0.0;
  const double cost = 1e8;
  EXPECT_FALSE(warpAlign(tables.workspace(), &match, &total, &cost, 0.0, 1, 1));
  EXPECT_EQ(gPrinted, (std::vector<Printed>{{kAbort, 1e8}}));
}

TEST_F(AlignMessages, BadLinkOfABacktrace) {
  Tables tables(4);
  // 2 x 2: the last cell steps down into cell (0, 1), whose code is bad.
  tables.links = {kLinkDiagonal, kLinkDown, 7, kLinkDown};
  std::int32_t match[2] = {-7, -7};
  EXPECT_FALSE(traceAndReport(tables.workspace(), match, 2, 2));
  EXPECT_EQ(gPrinted, (std::vector<Printed>{{kBadLink, 7}}));
}

// The search prints each evaluation's abort in evaluation order (repeats
// included), then, last, that it accepted no shift.
TEST_F(AlignMessages, SearchInEvaluationOrderThenNoShift) {
  const int N = 4;
  const std::vector<double> cost = shiftNamingCost(N);
  Tables tables(cost.size());
  std::vector<std::int32_t> match(2);
  double total = 0.0;
  cyclicAlign(tables.workspace(), match.data(), &total, cost.data(), 0.0, 2, N, 1, 3);
  std::vector<Printed> expected;
  for (int x : {0, 1, 3, 2, 2}) expected.push_back({kAbort, 1e9 + 1000.0 * x});
  expected.push_back({kNoShift, -1});
  EXPECT_EQ(gPrinted, expected);
}

TEST_F(AlignMessages, SearchWithoutSeedsPrintsOnce) {
  const std::vector<double> cost = shiftNamingCost(3);
  Tables tables(cost.size());
  std::vector<std::int32_t> match(2);
  double total = 0.0;
  cyclicAlign(tables.workspace(), match.data(), &total, cost.data(), 0.0, 2, 3, 0, 2);
  EXPECT_EQ(gPrinted, (std::vector<Printed>{{kNoShift, -1}}));
}

// Without a printer the messages are dropped, and the results stay.
TEST_F(AlignMessages, NoPrinterDropsMessages) {
  setAlignPrinter(nullptr);
  const std::vector<double> cost = shiftNamingCost(3);
  Tables tables(cost.size());
  std::vector<std::int32_t> match(2);
  double total = 0.0;
  cyclicAlign(tables.workspace(), match.data(), &total, cost.data(), 0.0, 2, 3, 3, 1);
  EXPECT_TRUE(gPrinted.empty());
  EXPECT_EQ(total, 12000.0);
  EXPECT_EQ(match, (std::vector<std::int32_t>{12, 12}));
}

// distance_core links here too and needs no host either.
TEST_F(AlignMessages, DistanceCoreRunsWithoutAHost) {
  const double a[] = {1.0, 2.0}, b[] = {4.0, 0.0};
  double d = 0.0;
  absDiffMatrix(ColumnMatrix{a, 2, 1}, ColumnMatrix{b, 2, 1}, &d);
  EXPECT_EQ(d, 5.0);
  EXPECT_TRUE(gPrinted.empty());
}

}  // namespace
