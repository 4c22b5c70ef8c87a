#pragma once

// Cost matrices for the alignment's tests and stress programs, by kind: each
// kind stresses another part of the recurrence, the search or its pruning
// (ties, signed zeros, NaN and infinities, totals at kAbortTotal and at the
// search bound, huge and subnormal costs, costs shaped like a shape match).

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <utility>
#include <vector>

enum class CostKind {
  kUniform,
  kTies,
  kSmallIntegers,
  kZeros,
  kEqualColumns,
  kPeriodic,
  kShaped,
  kSpecial,
  kAbort,
  kNearAbort,
  kAtBound,
  kHuge,
  kSubnormal,
  kTinyBest,
  kNegative,
  kNegativeOrNaN,
  kSignedZeros,
  kAllOnes,
  kPruneEdge,
  kShapedPrinting,
  kCount
};

inline const char* costKindName(CostKind kind) {
  static const char* const names[] = {
      "uniform",       "ties",        "smallIntegers", "zeros",     "equalColumns",
      "periodic",      "shaped",      "special",       "abort",     "nearAbort",
      "atBound",       "huge",        "subnormal",     "tinyBest",  "negative",
      "negativeOrNaN", "signedZeros", "allOnes",       "pruneEdge", "shapedPrinting"};
  return names[static_cast<int>(kind)];
}

// A column-major M x N cost and its penalty.
struct Costs {
  std::vector<double> cost;
  double penalty;
};

// Costs of two sequences that match under one shift: cheap near the line
// that shift's path follows, dearer with the (cyclic) distance from it, so
// that most windows cost far more than the best and the search may stop them.
inline std::vector<double> shapedCost(int M, int N, int bestShift, double steepness,
                                      std::mt19937_64& rng) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> cost(static_cast<std::size_t>(M) * N);
  for (int j = 0; j < N; ++j) {
    for (int i = 0; i < M; ++i) {
      const int target = (bestShift + (i * N) / M) % N;
      const int apart = std::abs(j - target);
      const int distance = std::min(apart, N - apart);
      cost[i + static_cast<std::size_t>(j) * M] =
          0.02 + steepness * static_cast<double>(distance) / N + 0.01 * unit(rng);
    }
  }
  return cost;
}

inline Costs makeCosts(CostKind kind, int M, int N, std::mt19937_64& rng) {
  const double kInf = std::numeric_limits<double>::infinity();
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double kTiny = std::numeric_limits<double>::denorm_min();
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const std::size_t cells = static_cast<std::size_t>(M) * N;
  std::vector<double> cost(cells, 0.0);
  const double penalties[] = {0.0, 0.0, 0.5, 1.0, 0.1, 1.0 / 3.0, 0x1p-1074, 1e-300};
  double penalty = penalties[rng() % 8];
  auto at = [&](int i, int j) -> double& { return cost[i + static_cast<std::size_t>(j) * M]; };
  switch (kind) {
    case CostKind::kUniform:
      for (double& v : cost) v = unit(rng);
      break;
    case CostKind::kSmallIntegers:
      for (double& v : cost) v = static_cast<double>(rng() % 3);
      penalty = static_cast<double>(rng() % 2);
      break;
    case CostKind::kZeros:
      for (double& v : cost) v = rng() % 9 == 0 ? 1.0 : 0.0;
      if (rng() % 2) std::fill(cost.begin(), cost.end(), 0.0);
      penalty = rng() % 2 ? 0.0 : 1.0;
      break;
    case CostKind::kEqualColumns: {
      std::vector<double> column(M);
      for (double& v : column) v = rng() % 2 ? unit(rng) : static_cast<double>(rng() % 4);
      for (int j = 0; j < N; ++j)
        for (int i = 0; i < M; ++i) at(i, j) = column[i];
      break;
    }
    case CostKind::kPeriodic: {
      const int period = 1 + static_cast<int>(rng() % 6);
      std::vector<double> block(static_cast<std::size_t>(M) * period);
      const bool integers = rng() % 2;
      for (double& v : block) v = integers ? static_cast<double>(rng() % 5) : unit(rng);
      for (int j = 0; j < N; ++j)
        for (int i = 0; i < M; ++i) at(i, j) = block[i + static_cast<std::size_t>(j % period) * M];
      break;
    }
    case CostKind::kShaped:
    case CostKind::kPruneEdge:
    case CostKind::kShapedPrinting: {
      // Cheap near the line of one shift, dearer away from it: pruning fires.
      const int best = static_cast<int>(rng() % N);
      const double steep = kind == CostKind::kPruneEdge ? 1.0 : (rng() % 2 ? 1.0 : 20.0);
      for (int j = 0; j < N; ++j) {
        for (int i = 0; i < M; ++i) {
          const int target = (best + (i * N) / M) % N;
          const int apart = std::abs(j - target);
          const int distance = std::min(apart, N - apart);
          at(i, j) = 0.02 + steep * distance / N + 0.01 * unit(rng);
        }
      }
      if (kind == CostKind::kPruneEdge) {
        // Scale to put (M + N - 1) (largest + penalty) at, just below or
        // just above the limit that allows pruning (4e7).
        double largest = 0.0;
        for (double v : cost) largest = std::max(largest, v);
        const double target = 4e7 * (1.0 + (static_cast<double>(rng() % 5) - 2.0) * 1e-12);
        const double scale = target / ((M + N - 1) * (largest + penalty));
        for (double& v : cost) v *= scale;
        penalty *= scale;
      }
      if (kind == CostKind::kShapedPrinting) {
        // The cheapest windows below 1e8, the dear ones above it: they
        // print, so none may stop early.
        const double length = static_cast<double>(std::max(M, N));
        const double scale = (0.3 + 0.69 * unit(rng)) * 1e8 / (0.03 * length);
        for (double& v : cost) v *= scale;
        penalty *= scale;
      }
      break;
    }
    case CostKind::kNearAbort: {
      // Totals around 1e8, some exactly 1e8: all costs of one shift c, others
      // just below or above.
      const int length = std::max(M, N);
      const double base = 1e8 / length;
      for (double& v : cost) {
        const int pick = static_cast<int>(rng() % 4);
        v = pick == 0
                ? base
                : (pick == 1
                       ? std::nextafter(base, 0.0)
                       : (pick == 2 ? std::nextafter(base, kInf) : base * (0.9 + 0.2 * unit(rng))));
      }
      penalty = rng() % 2 ? 0.0 : 1.0;
      break;
    }
    case CostKind::kAtBound: {
      // Totals at the search bound 4000 N: costs 4000 on a square window
      // make the diagonal exactly 4000 N.
      for (double& v : cost) {
        const int pick = static_cast<int>(rng() % 5);
        v = pick < 3 ? 4000.0 : (pick == 3 ? 3999.0 : 4001.0);
      }
      penalty = 0.0;
      break;
    }
    case CostKind::kHuge: {
      for (double& v : cost) {
        const int pick = static_cast<int>(rng() % 6);
        v = pick == 0 ? DBL_MAX
                      : (pick == 1 ? kInf : (pick == 2 ? DBL_MAX / 3 : unit(rng) * 1e307));
      }
      if (rng() % 3 == 0) penalty = rng() % 2 ? DBL_MAX : kInf;
      break;
    }
    case CostKind::kSubnormal:
      for (double& v : cost) v = kTiny * static_cast<double>(rng() % 8);
      penalty = rng() % 2 ? 0.0 : 0x1p-1074;
      break;
    case CostKind::kTinyBest: {
      // One shift's diagonal cells subnormal or tiny, the rest about
      // 2^-995 .. 2^-990: totals around the threshold's floor 2^-999.
      const int best = static_cast<int>(rng() % N);
      const double tiny = (rng() % 2) ? 0x1p-1060 : 0x1p-1002;
      for (int j = 0; j < N; ++j)
        for (int i = 0; i < M; ++i)
          at(i, j) = std::ldexp(1.0 + unit(rng), -995 + static_cast<int>(rng() % 6));
      for (int i = 0; i < M; ++i) at(i, (best + (i * N) / M) % N) = tiny * (rng() % 3);
      penalty = rng() % 2 ? 0.0 : 0x1p-1000;
      break;
    }
    case CostKind::kNegativeOrNaN:
      for (double& v : cost) {
        const int pick = static_cast<int>(rng() % 10);
        v = pick == 0 ? kNaN : (pick == 1 ? -unit(rng) : (pick == 2 ? -kInf : unit(rng)));
      }
      if (rng() % 3 == 0) penalty = -0.25;
      break;
    case CostKind::kSignedZeros:
      // Mostly -0: a sum stays -0 only while every addend is -0, so which of
      // two tied zero candidates won shows in the total. All costs are >= 0,
      // so the kernels' NaN-free choice runs.
      for (double& v : cost) {
        const int pick = static_cast<int>(rng() % 16);
        v = pick == 0 ? 1.0 : (pick == 1 ? 0.0 : -0.0);
      }
      penalty = rng() % 4 ? -0.0 : 0.0;
      break;
    case CostKind::kTies:
      for (double& v : cost) v = static_cast<double>(rng() % 4) * 0.5;  // exact ties everywhere
      penalty = rng() % 2 ? 0.5 : 0.0;
      break;
    case CostKind::kSpecial: {
      // NaNs of both signs, infinities of both signs (so Inf - Inf makes NaN
      // inside the recurrence), signed zeros, subnormals and totals past 1e8.
      const double specials[] = {kNaN,  -kNaN,  kInf, -kInf,   0.0,  -0.0,
                                 kTiny, 4e-320, 1e8,  1.5e308, -1e8, 0.5};
      for (double& v : cost) {
        v = rng() % 8 == 0 ? specials[rng() % (sizeof specials / sizeof specials[0])]
                           : (rng() % 2 ? kTiny * static_cast<double>(rng() % 5) : unit(rng));
      }
      const double special[] = {kNaN, kInf, -kInf, kTiny, -0.0, 0.25};
      penalty = special[rng() % 6];
      break;
    }
    case CostKind::kAbort:
      // Window totals straddle kAbortTotal, so some windows abort.
      for (double& v : cost) v = 2e7 * unit(rng) * (rng() % 3 == 0 ? 4.0 : 1.0);
      break;
    case CostKind::kNegative:
      for (double& v : cost) v = unit(rng) - 0.75;
      penalty = -0.125;
      break;
    case CostKind::kAllOnes:
      std::fill(cost.begin(), cost.end(), 1.0);
      penalty = 0.0;
      if (rng() % 2)
        for (int k = 0; k < 3; ++k) cost[rng() % cells] = 0.0;
      break;
    case CostKind::kCount:
      break;
  }
  return Costs{std::move(cost), penalty};
}
