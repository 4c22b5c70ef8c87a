// Every kernel path of warpAlign and cyclicAlign against the plain definition
// (tests/reference), bit for bit: match, total, result, printed text, and for
// warpAlign the tables (NaNs of any sign or payload count as equal, see
// sameDouble).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "align/cyclic_align.h"
#include "align/warp_align.h"
#include "align/window_totals.h"
#include "dispatch/kernel_path.h"
#include "host/standalone/standalone_host.h"
#include "tests/reference/plain_align.h"

namespace {

using Ints = std::vector<std::int32_t>;

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kSubnormal = std::numeric_limits<double>::denorm_min();

std::vector<KernelPath> availablePaths() {
  std::vector<KernelPath> paths;
  for (KernelPath path : kKernelPaths) {
    if (kernelPathSupported(path)) paths.push_back(path);
  }
  return paths;
}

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
  beginCapture();
  out.returned = align(workspace.view(), out.match.data(), &out.total);
  out.printed = endCapture();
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

// Cost flavours: each stresses another part of the recurrence.
enum class Flavour { kUniform, kTies, kSignedZeros, kSpecial, kAbort, kNegative };

const char* flavourName(Flavour flavour) {
  switch (flavour) {
    case Flavour::kUniform:
      return "uniform";
    case Flavour::kTies:
      return "ties";
    case Flavour::kSignedZeros:
      return "signedZeros";
    case Flavour::kSpecial:
      return "special";
    case Flavour::kAbort:
      return "abort";
    case Flavour::kNegative:
      return "negative";
  }
  return "?";
}

std::vector<double> makeCost(Flavour flavour, int M, int N, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> cost(static_cast<std::size_t>(M) * N);
  // NaNs of both signs, infinities of both signs (so Inf - Inf makes NaN
  // inside the recurrence), signed zeros, subnormals and totals past 1e8.
  const double specials[] = {kNaN,       -kNaN,  kInf, -kInf,   0.0,  -0.0,
                             kSubnormal, 4e-320, 1e8,  1.5e308, -1e8, 0.5};
  for (double& c : cost) {
    switch (flavour) {
      case Flavour::kUniform:
        c = unit(rng);
        break;
      case Flavour::kTies:
        c = static_cast<double>(rng() % 4) * 0.5;  // exact ties everywhere
        break;
      case Flavour::kSignedZeros: {
        // Mostly -0: a sum stays -0 only while every addend is -0, so which
        // of two tied zero candidates won shows in the total. All costs are
        // >= 0, so the kernels' NaN-free choice runs.
        const int pick = static_cast<int>(rng() % 16);
        c = pick == 0 ? 1.0 : (pick == 1 ? 0.0 : -0.0);
        break;
      }
      case Flavour::kSpecial:
        c = rng() % 8 == 0 ? specials[rng() % (sizeof specials / sizeof specials[0])]
                           : (rng() % 2 ? kSubnormal * static_cast<double>(rng() % 5) : unit(rng));
        break;
      case Flavour::kAbort:
        // Window totals straddle kAbortTotal, so some windows abort.
        c = 2e7 * unit(rng) * (rng() % 3 == 0 ? 4.0 : 1.0);
        break;
      case Flavour::kNegative:
        c = unit(rng) - 0.75;
        break;
    }
  }
  return cost;
}

double makePenalty(Flavour flavour, std::mt19937_64& rng) {
  const double penalties[] = {0.0, 0.1, 0.5, 1.0 / 3.0};
  switch (flavour) {
    case Flavour::kTies:
      return rng() % 2 ? 0.5 : 0.0;
    case Flavour::kSignedZeros:
      return rng() % 4 ? -0.0 : 0.0;
    case Flavour::kSpecial: {
      const double special[] = {kNaN, kInf, -kInf, kSubnormal, -0.0, 0.25};
      return special[rng() % 6];
    }
    case Flavour::kNegative:
      return -0.125;
    default:
      return penalties[rng() % 4];
  }
}

struct Shape {
  int M, N;
};

// 1 and N < 4 (no full vector), M < 5 (too few rows for a vector rolling row),
// N not a multiple of 4 or 8, and sizes where every group of lanes is used;
// N past one block of 64 columns, with a last block of one column.
const Shape kShapes[] = {{1, 1},   {1, 2},   {2, 1},   {1, 7},  {6, 1},  {2, 3},
                         {3, 2},   {3, 4},   {4, 5},   {5, 4},  {2, 9},  {9, 2},
                         {7, 7},   {5, 13},  {13, 5},  {8, 12}, {17, 6}, {6, 17},
                         {21, 21}, {33, 19}, {19, 33}, {2, 65}, {5, 70}, {9, 129}};

const Flavour kFlavours[] = {Flavour::kUniform, Flavour::kTies,  Flavour::kSignedZeros,
                             Flavour::kSpecial, Flavour::kAbort, Flavour::kNegative};

class AlignPaths : public ::testing::Test {
 protected:
  void TearDown() override { clearKernelPathForce(); }
};

TEST_F(AlignPaths, WarpAlignMatchesThePlainFill) {
  std::mt19937_64 rng(20240611);
  for (KernelPath path : availablePaths()) {
    forceKernelPath(path);
    for (Flavour flavour : kFlavours) {
      for (const Shape& shape : kShapes) {
        for (int repeat = 0; repeat < 3; ++repeat) {
          const int M = shape.M, N = shape.N;
          const std::vector<double> cost = makeCost(flavour, M, N, rng);
          const double penalty = makePenalty(flavour, rng);
          SCOPED_TRACE(std::string(kernelPathName(path)) + " " + flavourName(flavour) + " " +
                       std::to_string(M) + "x" + std::to_string(N) + " penalty " +
                       std::to_string(penalty));
          const Result fast =
              run(cost.size(), M, [&](AlignWorkspace w, std::int32_t* m, double* t) {
                return warpAlign(w, m, t, cost.data(), penalty, M, N);
              });
          const Result plain =
              run(cost.size(), M, [&](AlignWorkspace w, std::int32_t* m, double* t) {
                return plain::warpAlign(w, m, t, cost.data(), penalty, M, N);
              });
          expectSame(fast, plain, true);
        }
      }
    }
  }
}

// Search parameters with repeats, wraps, one seed, every seed, no seeds, spans
// past N + 1.
std::vector<std::pair<int, int>> searchParameters(int N) {
  return {{1, 0},     {1, 2}, {2, 1},       {3, 3}, {N, 1},  {N + 5, 1},     {1, N}, {1, N + 1},
          {2, N + 7}, {N, 3}, {4, 1000000}, {0, 3}, {-2, 2}, {N / 2 + 1, 2}, {5, -3}};
}

TEST_F(AlignPaths, CyclicAlignMatchesThePlainSearch) {
  std::mt19937_64 rng(77);
  for (KernelPath path : availablePaths()) {
    forceKernelPath(path);
    for (Flavour flavour : kFlavours) {
      for (const Shape& shape : kShapes) {
        const int M = shape.M, N = shape.N;
        for (const std::pair<int, int>& parameters : searchParameters(N)) {
          const int seeds = parameters.first, span = parameters.second;
          const std::vector<double> cost = makeCost(flavour, M, N, rng);
          const double penalty = makePenalty(flavour, rng);
          SCOPED_TRACE(std::string(kernelPathName(path)) + " " + flavourName(flavour) + " " +
                       std::to_string(M) + "x" + std::to_string(N) + " seeds " +
                       std::to_string(seeds) + " span " + std::to_string(span) + " penalty " +
                       std::to_string(penalty));
          const Result fast =
              run(cost.size(), M, [&](AlignWorkspace w, std::int32_t* m, double* t) {
                return cyclicAlign(w, m, t, cost.data(), penalty, M, N, seeds, span);
              });
          const Result plain =
              run(cost.size(), M, [&](AlignWorkspace w, std::int32_t* m, double* t) {
                return plain::cyclicAlign(w, m, t, cost.data(), penalty, M, N, seeds, span);
              });
          expectSame(fast, plain, false);
        }
      }
    }
  }
}

// Shifts that tie exactly: a cost that repeats with period 3 gives shifts x,
// x + 3, ... the same window, so the first evaluated of them must win.
TEST_F(AlignPaths, PeriodicCostTiesGoToTheFirstEvaluated) {
  std::mt19937_64 rng(5);
  const int M = 9, N = 24;
  std::vector<double> column(3 * M);
  for (double& c : column) c = static_cast<double>(rng() % 7);
  std::vector<double> cost(static_cast<std::size_t>(M) * N);
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < M; ++i) cost[i + j * M] = column[i + (j % 3) * M];
  for (KernelPath path : availablePaths()) {
    forceKernelPath(path);
    for (const std::pair<int, int>& parameters : searchParameters(N)) {
      const int seeds = parameters.first, span = parameters.second;
      SCOPED_TRACE(std::string(kernelPathName(path)) + " seeds " + std::to_string(seeds) +
                   " span " + std::to_string(span));
      const Result fast = run(cost.size(), M, [&](AlignWorkspace w, std::int32_t* m, double* t) {
        return cyclicAlign(w, m, t, cost.data(), 0.5, M, N, seeds, span);
      });
      const Result plain = run(cost.size(), M, [&](AlignWorkspace w, std::int32_t* m, double* t) {
        return plain::cyclicAlign(w, m, t, cost.data(), 0.5, M, N, seeds, span);
      });
      expectSame(fast, plain, false);
    }
  }
}

// The search takes a cheaper choice when no candidate can be NaN (costs and
// penalty of one sign, no NaN). One spoiler anywhere, the last cells
// included, must send it back to the general choice: a NaN, an infinity of
// the other sign, or an infinite penalty of the other sign.
TEST_F(AlignPaths, OneSpoilerLeavesTheNaNFreeChoice) {
  std::mt19937_64 rng(3);
  // 42 and 45 cells leave 2 and 1 cells after the last full vector.
  const Shape shapes[] = {{6, 7}, {9, 5}, {8, 8}};
  for (KernelPath path : availablePaths()) {
    forceKernelPath(path);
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
              SCOPED_TRACE(std::string(kernelPathName(path)) + " " + std::to_string(M) + "x" +
                           std::to_string(N) + " sign " + std::to_string(sign) + " at " +
                           std::to_string(at) + " spoiler " + std::to_string(spoiler) +
                           " penalty " + std::to_string(penalty));
              const Result fast =
                  run(cost.size(), M, [&](AlignWorkspace w, std::int32_t* m, double* t) {
                    return cyclicAlign(w, m, t, cost.data(), penalty, M, N, N, 1);
                  });
              const Result plain =
                  run(cost.size(), M, [&](AlignWorkspace w, std::int32_t* m, double* t) {
                    return plain::cyclicAlign(w, m, t, cost.data(), penalty, M, N, N, 1);
                  });
              expectSame(fast, plain, false);
            }
          }
        }
      }
    }
  }
}

// The condition for the cheaper choice, cell by cell: any cell or the penalty
// can spoil it.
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
    for (std::size_t cells = 1; cells <= 11; ++cells) {
      for (std::size_t at = 0; at < cells; ++at) {
        std::vector<double> cost(cells, c.fill);
        cost[at] = c.spoiler;
        EXPECT_EQ(noCandidateCanBeNaN(cost.data(), cells, c.penalty), c.neverNaN)
            << c.name << ", " << cells << " cells, spoiler at " << at;
      }
    }
  }
}

// N > 25000 puts the search bound above kAbortTotal: aborted windows compete,
// print in order, and an accepted one leaves every row at the marker.
TEST_F(AlignPaths, AbortedWindowsAcceptedPastTheThreshold) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int M = 3, N = 25003;
  std::vector<double> cost(static_cast<std::size_t>(M) * N);
  // Every path visits at least N cells of about 3999.92, so every window
  // total lies between 1e8 and the bound 4000 N.
  for (double& c : cost) c = 3999.9 + 0.05 * unit(rng);
  for (KernelPath path : availablePaths()) {
    forceKernelPath(path);
    for (const std::pair<int, int>& parameters : std::vector<std::pair<int, int>>{{3, 2}, {2, 1}}) {
      const int seeds = parameters.first, span = parameters.second;
      SCOPED_TRACE(kernelPathName(path));
      const Result fast = run(cost.size(), M, [&](AlignWorkspace w, std::int32_t* m, double* t) {
        return cyclicAlign(w, m, t, cost.data(), 0.0, M, N, seeds, span);
      });
      const Result plain = run(cost.size(), M, [&](AlignWorkspace w, std::int32_t* m, double* t) {
        return plain::cyclicAlign(w, m, t, cost.data(), 0.0, M, N, seeds, span);
      });
      expectSame(fast, plain, false);
      EXPECT_EQ(fast.match, Ints(M, 4 * N));
      EXPECT_GE(fast.total, 1e8);
    }
  }
}

}  // namespace
