// ringalign's kernels against the straightforward implementation
// (tests/reference), on the same inputs in the same run. Run with
// --benchmark_enable_random_interleaving=true and repetitions, and compare
// medians: the machine is shared.
//
// Names: <what>/<implementation>/<M>/<N>[/<seedCount>/<searchSpan>], with
// implementation plain, scalar (the baseline path), avx2 or neon. The counter time_per_shift_cell
// is the time per cell of each distinct shift the search visits (M*N cells per shift), printed in
// seconds with an SI prefix (p for picoseconds); time_per_cell, for the direct path, per cell of
// the one window. bench/kernels/align_bench_ratios.py turns the JSON output into ratios.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "align/cyclic_align.h"
#include "align/warp_align.h"
#include "dispatch/isa.h"
#include "tests/reference/plain_align.h"

using namespace ringmatch;

// The calls record their events as the ringalign gateway does (these costs
// meet none); printing them is the gateway's and is not timed.

namespace {

// The straightforward implementation; the others are Isa values.
constexpr int kPlain = -1;

// Uniform costs in [0, 1), as absdiff of random descriptors gives after
// scaling: every choice of the recurrence is a coin toss. Signed costs take
// the kernels' general (NaN-capable) choice instead of the cheaper one.
std::vector<double> makeCost(int M, int N, bool signedCosts) {
  std::mt19937_64 rng(static_cast<std::uint64_t>(M) * 7919 + N);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> cost(static_cast<std::size_t>(M) * N);
  for (double& c : cost) c = signedCosts ? unit(rng) - 0.5 : unit(rng);
  return cost;
}

// The cost matrix of two contours of one shape, as a shape matcher meets
// it: a closed curve sampled at M points, and the same curve turned, scaled,
// with noise, resampled unevenly at N points from another starting point.
// Each point is described by a log-polar histogram of where the other points
// of its contour lie (distances over the contour's mean distance, angles
// from the point's tangent, so neither turning nor scaling changes it); the
// cost of two points is the chi-square distance of their histograms.
namespace contour {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRadii = 5, kAngles = 12;

double radiusAt(double t) {
  return 1.0 + 0.3 * std::cos(3 * t) + 0.15 * std::sin(5 * t + 0.4) + 0.08 * std::cos(9 * t);
}

// Another shape, of two lobes, for the costs between different shapes.
double otherRadiusAt(double t) { return 1.0 + 0.3 * std::cos(2 * t) + 0.1 * std::sin(4 * t); }

struct Points {
  std::vector<double> x, y;
};

// n points at parameters t_k, turned by angle, scaled, with noise.
Points sample(double (*radius)(double), int n, double start, double unevenness, double angle,
              double scale, double noise, std::mt19937_64& rng) {
  std::normal_distribution<double> jitter(0.0, noise);
  Points p;
  for (int k = 0; k < n; ++k) {
    const double u = 2 * kPi * k / n;
    const double t = start + u + unevenness * std::sin(2 * u);
    const double r = radius(t);
    const double x0 = r * std::cos(t), y0 = r * std::sin(t);
    p.x.push_back(scale * (std::cos(angle) * x0 - std::sin(angle) * y0) + jitter(rng));
    p.y.push_back(scale * (std::sin(angle) * x0 + std::cos(angle) * y0) + jitter(rng));
  }
  return p;
}

std::vector<double> histograms(const Points& p) {
  const int n = static_cast<int>(p.x.size());
  double mean = 0.0;
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) mean += std::hypot(p.x[a] - p.x[b], p.y[a] - p.y[b]);
  mean /= static_cast<double>(n) * (n - 1);
  std::vector<double> h(static_cast<std::size_t>(n) * kRadii * kAngles, 0.0);
  for (int a = 0; a < n; ++a) {
    const int before = (a + n - 1) % n, after = (a + 1) % n;
    const double tangent = std::atan2(p.y[after] - p.y[before], p.x[after] - p.x[before]);
    for (int b = 0; b < n; ++b) {
      if (b == a) continue;
      const double dx = p.x[b] - p.x[a], dy = p.y[b] - p.y[a];
      const double r = std::log2(std::hypot(dx, dy) / mean);  // bins from 1/8 to 2
      const int ring = static_cast<int>(std::floor(r + 3.0));
      if (ring < 0 || ring >= kRadii) continue;
      double theta = std::atan2(dy, dx) - tangent;
      theta -= 2 * kPi * std::floor(theta / (2 * kPi));
      const int sector = std::min(kAngles - 1, static_cast<int>(theta / (2 * kPi) * kAngles));
      h[(static_cast<std::size_t>(a) * kRadii + ring) * kAngles + sector] += 1.0 / (n - 1);
    }
  }
  return h;
}

// Two contours of one shape, or (otherShape) of the shape and the other one.
std::vector<double> costMatrix(int M, int N, bool otherShape) {
  std::mt19937_64 rng(static_cast<std::uint64_t>(M) * 31 + N);
  const Points first = sample(radiusAt, M, 0.0, 0.0, 0.0, 1.0, 0.01, rng);
  const Points second =
      sample(otherShape ? otherRadiusAt : radiusAt, N, 1.9, 0.15, 0.7, 1.6, 0.016, rng);
  const std::vector<double> a = histograms(first), b = histograms(second);
  const int bins = kRadii * kAngles;
  std::vector<double> cost(static_cast<std::size_t>(M) * N);
  for (int j = 0; j < N; ++j) {
    for (int i = 0; i < M; ++i) {
      double sum = 0.0;
      for (int k = 0; k < bins; ++k) {
        const double p = a[static_cast<std::size_t>(i) * bins + k];
        const double q = b[static_cast<std::size_t>(j) * bins + k];
        if (p + q > 0.0) sum += (p - q) * (p - q) / (p + q);
      }
      cost[i + static_cast<std::size_t>(j) * M] = 0.5 * sum;
    }
  }
  return cost;
}

}  // namespace contour

std::int64_t distinctShifts(int N, int seedCount, int searchSpan) {
  std::set<int> shifts;
  seedCount = seedCount < N ? seedCount : N;
  for (int k = 0; k < seedCount; ++k) {
    const int seed = seedShift(k, N, seedCount);
    shifts.insert(seed);
    for (int t = 1; t < searchSpan && t <= N; ++t) {
      shifts.insert((seed + t) % N);
      shifts.insert(((seed - t) % N + N) % N);
    }
  }
  return static_cast<std::int64_t>(shifts.size());
}

enum class Costs { kUniform, kSigned, kContour, kOtherShape };

struct Buffers {
  std::vector<double> cost, acc;
  std::vector<std::int32_t> links, match;
  Buffers(int M, int N, Costs costs)
      : cost(costs == Costs::kContour || costs == Costs::kOtherShape
                 ? contour::costMatrix(M, N, costs == Costs::kOtherShape)
                 : makeCost(M, N, costs == Costs::kSigned)),
        acc(cost.size()),
        links(cost.size()),
        match(static_cast<std::size_t>(M)) {}
  AlignWorkspace workspace() { return {acc.data(), links.data()}; }
};

// The instruction set of an implementation that is one.
Isa pathOf(benchmark::State& state, int implementation) {
  if (implementation == kPlain) return Isa::kBaseline;
  const Isa path = static_cast<Isa>(implementation);
  if (!isaSupported(path)) state.SkipWithError("path not supported by this CPU");
  return path;
}

// One alignment with backtrace of the unshifted matrix (the direct path).
void directAlign(benchmark::State& state, int implementation, bool signedCosts) {
  const int M = static_cast<int>(state.range(0)), N = static_cast<int>(state.range(1));
  Buffers b(M, N, signedCosts ? Costs::kSigned : Costs::kUniform);
  const Isa path = pathOf(state, implementation);
  double total = 0.0;
  for (auto _ : state) {
    // As the gateway calls it: the events recorded.
    AlignEvents events;
    if (implementation == kPlain) {
      plain::warpAlign(b.workspace(), b.match.data(), &total, b.cost.data(), 0.1, M, N, &events);
    } else {
      warpAlign(b.workspace(), b.match.data(), &total, b.cost.data(), 0.1, M, N, &events, path);
    }
    benchmark::DoNotOptimize(total);
  }
  state.counters["time_per_cell"] =
      benchmark::Counter(static_cast<double>(M) * N, benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// A whole shift search.
void search(benchmark::State& state, int implementation, Costs costs) {
  const int M = static_cast<int>(state.range(0)), N = static_cast<int>(state.range(1));
  const int seedCount = static_cast<int>(state.range(2));
  const int searchSpan = static_cast<int>(state.range(3));
  Buffers b(M, N, costs);
  const double penalty = 0.1;
  const Isa path = pathOf(state, implementation);
  double total = 0.0;
  for (auto _ : state) {
    // As the gateway calls it: the default request, the events recorded.
    AlignEvents events;
    if (implementation == kPlain) {
      plain::cyclicAlign(b.workspace(), b.match.data(), &total, b.cost.data(), penalty, M, N,
                         seedCount, searchSpan, &events);
    } else {
      searchShifts(b.workspace(), b.match.data(), &total, costColumns(b.cost.data(), M, N), penalty,
                   seedCount, searchSpan, SearchRequest{}, &events, path);
    }
    benchmark::DoNotOptimize(total);
  }
  const double cells =
      static_cast<double>(distinctShifts(N, seedCount, searchSpan)) * static_cast<double>(M) * N;
  state.counters["time_per_shift_cell"] = benchmark::Counter(
      cells, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void registerAll() {
  struct Named {
    const char* name;
    int implementation;
  };
  std::vector<Named> implementations = {{"plain", kPlain}};
  for (Isa path : kIsas) {
    implementations.push_back({kernelPathValue(path), static_cast<int>(path)});
  }
  for (const Named& impl : implementations) {
    if (impl.implementation != kPlain && !isaSupported(static_cast<Isa>(impl.implementation)))
      continue;
    const std::string suffix = std::string("/") + impl.name;
    for (bool signedCosts : {false, true}) {
      const std::string costs = signedCosts ? "_signed" : "";
      benchmark::RegisterBenchmark(("direct" + costs + suffix).c_str(),
                                   [impl, signedCosts](benchmark::State& s) {
                                     directAlign(s, impl.implementation, signedCosts);
                                   })
          ->Args({200, 200})
          ->Args({400, 400})
          // Tables far beyond the caches, already in place (no page faults).
          ->Args({3200, 3200})
          ->Unit(benchmark::kMicrosecond);
      auto* searches = benchmark::RegisterBenchmark(
          ("search" + costs + suffix).c_str(), [impl, signedCosts](benchmark::State& s) {
            search(s, impl.implementation, signedCosts ? Costs::kSigned : Costs::kUniform);
          });
      searches->Unit(benchmark::kMillisecond);
      // Every shift once, and the common call.
      searches->Args({200, 200, 200, 1})->Args({200, 200, 8, 4});
      if (signedCosts) continue;
      // Growth with M*N (every shift), and with the number of shifts at 200 x 200.
      searches->Args({50, 50, 50, 1})->Args({100, 100, 100, 1});
      searches->Args({400, 400, 400, 1});
      searches->Args({200, 200, 1, 0})->Args({200, 200, 25, 1})->Args({200, 200, 100, 1});
      // Repeats: three seeds whose neighbourhoods cover every shift, 15 times over.
      searches->Args({200, 200, 3, 100});
    }
    // Contour costs, where most shifts are far costlier than the best.
    benchmark::RegisterBenchmark(
        ("contour" + suffix).c_str(),
        [impl](benchmark::State& s) { search(s, impl.implementation, Costs::kContour); })
        ->Unit(benchmark::kMillisecond)
        ->Args({200, 180, 180, 1})
        ->Args({200, 180, 8, 4})
        ->Args({200, 180, 25, 1});
    // Between contours of two different shapes: the windows differ less.
    benchmark::RegisterBenchmark(
        ("contour_other" + suffix).c_str(),
        [impl](benchmark::State& s) { search(s, impl.implementation, Costs::kOtherShape); })
        ->Unit(benchmark::kMillisecond)
        ->Args({200, 180, 180, 1})
        ->Args({200, 180, 8, 4});
  }
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
