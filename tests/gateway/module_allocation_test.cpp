// Every module's gateway, built once per module (ALLOCATION_MODULE names it):
// each allocation of an ordinary call fails in turn, cleanly
// (expectEveryAllocationFailsCleanly). A module that is swept in its own
// gateway test says so in the table; a module missing from the table fails,
// so that no new gateway goes unswept.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/gateway/gateway_harness.h"

namespace {

const std::string kModule = ALLOCATION_MODULE;

// Values in [0, 4) without structure, the same on every platform.
std::vector<double> someValues(std::size_t count, double seed) {
  std::vector<double> out(count);
  for (std::size_t k = 0; k < count; ++k) out[k] = std::fmod((k + seed) * 2.713 + 0.5, 4.0);
  return out;
}

// A closed contour of n points around the origin, star-shaped but not convex.
ArrayPtr starContour(int n) {
  std::vector<double> points;
  for (int k = 0; k < n; ++k) {
    const double angle = 2.0 * 3.141592653589793 * k / n, radius = k % 2 == 0 ? 2.0 : 1.0;
    points.push_back(radius * std::cos(angle));
    points.push_back(radius * std::sin(angle));
  }
  return doubleMatrix(2, n, points);
}

// ringrerank: the distances of six points on a line, two groups of three,
// as a table and as each point's three nearest (idx, totals).
const double kPoints[] = {0, 1, 2, 10, 11, 12};
ArrayPtr pointTable() {
  std::vector<double> table;
  for (double b : kPoints)
    for (double a : kPoints) table.push_back(std::fabs(a - b));
  return doubleMatrix(6, 6, table);
}
std::vector<ArrayPtr> pointGraph() {
  std::vector<ArrayPtr> in;
  in.push_back(doubleMatrix(6, 3, {1, 2, 3, 4, 5, 6, 2, 1, 2, 5, 4, 5, 3, 3, 1, 6, 6, 4}));
  in.push_back(doubleMatrix(6, 3, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 1, 2, 2, 1, 2}));
  return in;
}

struct OrdinaryCall {
  int nlhs;
  std::function<std::vector<ArrayPtr>()> inputs;
};

struct Row {
  const char* module;
  const char* sweptIn;  // the test that sweeps it, or nullptr: the calls below
  std::vector<OrdinaryCall> calls;
};

std::vector<Row> table() {
  const double kNaN = std::nan("");
  // Two queries of 6 points, three library shapes of 6, 7 and 5 points with
  // two candidates each (both directions), descriptors of 4 rows.
  const auto library = [kNaN](bool nearest) {
    std::vector<ArrayPtr> in;
    in.push_back(doubleMatrix(4, 12, someValues(48, 1)));
    in.push_back(doubleMatrix(1, 2, {6, 6}));
    in.push_back(doubleMatrix(4, 36, someValues(144, 2)));
    in.push_back(doubleMatrix(1, 3, {6, 7, 5}));
    in.push_back(doubleMatrix(1, 6, {0.3, 2, kNaN, 0, 1, 0}));
    if (nearest) in.push_back(scalar(2));
    return in;
  };
  return {
      {"absdiff", "pairwise_gateway_test.cpp", {}},
      {"tentdiff", "pairwise_gateway_test.cpp", {}},
      {"ringalign", "ringalign_gateway_test.cpp", {}},
      {"maskcontour", "contour_gateway_test.cpp", {}},
      {"resamplecontour", "contour_gateway_test.cpp", {}},
      {"innerdistance",
       nullptr,
       {{2, [] { return list([] { return starContour(12); }); }},
        {1, [] { return list([] { return starContour(3); }); }}}},
      {"ringdescribe",
       nullptr,
       {{2,
         [] {
           // Two contours of 12 and 3 points, every candidate, inner distances.
           std::vector<double> points;
           for (const ArrayPtr& star : {starContour(12), starContour(3)}) {
             points.insert(points.end(), mxGetPr(star.get()),
                           mxGetPr(star.get()) + mxGetNumberOfElements(star.get()));
           }
           return list([points] { return doubleMatrix(2, 15, points); },
                       [] {
                         return doubleMatrix(1, 2, {12, 3});
                       },
                       [] {
                         return doubleMatrix(1, 8, {5, 12, 0.125, 2, 1, 0, 1, 1});
                       });
         }},
        {1,
         [] {
           return list([] { return starContour(7); }, [] { return scalar(7); },
                       [] {
                         return doubleMatrix(1, 8, {3, 4, 0.25, 3, 0, 1, 0, 0});
                       });
         }}}},
      {"ringlibrary",
       nullptr,
       {{4, [library] { return library(false); }},
        {5, [library] { return library(true); }},
        {2,
         [kNaN] {
           // The rules form: the spans and points of the same library shapes.
           return list(
               [] {
                 return doubleMatrix(1, 3, {6, 7, 5});
               },
               [kNaN] {
                 return doubleMatrix(1, 6, {0.3, 2, kNaN, 0, 1, 1});
               });
         }}}},
      {"ringchecksum",
       nullptr,
       {{1,
         [] {
           return list([] { return doubleMatrix(4, 3, someValues(12, 3)); },
                       [] {
                         return doubleMatrix(1, 2, {1, std::nan("")});
                       });
         }}}},
      {"ringrerank",
       nullptr,
       {{1, [] { return list([] { return pointTable(); }); }},
        {2, [] { return pointGraph(); }},
        {2,
         [] {
           std::vector<ArrayPtr> in = pointGraph();
           std::vector<ArrayPtr> library = pointGraph();
           for (ArrayPtr& array : library) in.push_back(std::move(array));
           return in;
         }}}},
  };
}

TEST(ModuleAllocation, EveryFailedAllocationReleasesEverything) {
  for (const Row& row : table()) {
    if (kModule != row.module) continue;
    if (row.sweptIn != nullptr) {
      GTEST_SKIP() << kModule << " is swept in tests/gateway/" << row.sweptIn;
    }
    for (std::size_t k = 0; k < row.calls.size(); ++k) {
      SCOPED_TRACE("call " + std::to_string(k));
      const std::vector<ArrayPtr> owned = row.calls[k].inputs();
      std::vector<const mxArray*> inputs;
      for (const ArrayPtr& array : owned) inputs.push_back(array.get());
      EXPECT_GE(expectEveryAllocationFailsCleanly(mexFunction, kModule, row.calls[k].nlhs, inputs),
                1);
    }
    return;
  }
  FAIL() << kModule << " has no row in the table of tests/gateway/module_allocation_test.cpp";
}

}  // namespace
