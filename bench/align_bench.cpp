// ringalign's kernels against the straightforward implementation
// (tests/reference), on the same inputs in the same run. Run with
// --benchmark_enable_random_interleaving=true and repetitions, and compare
// medians: the machine is shared.
//
// Names: <what>/<implementation>/<M>/<N>[/<seedCount>/<searchSpan>], with
// implementation plain, scalar (the portable path), avx2 or neon. The counter time_per_shift_cell
// is the time per cell of each distinct shift the search visits (M*N cells per shift), printed in
// seconds with an SI prefix (p for picoseconds); time_per_cell, for the direct path, per cell of
// the one window. bench/align_bench_ratios.py turns the JSON output into ratios.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "align/cyclic_align.h"
#include "align/warp_align.h"
#include "dispatch/kernel_path.h"
#include "tests/reference/plain_align.h"

// Messages are not timed.
extern "C" int mexPrintf(const char*, ...) { return 0; }

namespace {

// The straightforward implementation; the others are KernelPath values.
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

struct Buffers {
  std::vector<double> cost, acc;
  std::vector<std::int32_t> links, match;
  Buffers(int M, int N, bool signedCosts)
      : cost(makeCost(M, N, signedCosts)),
        acc(cost.size()),
        links(cost.size()),
        match(static_cast<std::size_t>(M)) {}
  AlignWorkspace workspace() { return {acc.data(), links.data()}; }
};

void setPath(benchmark::State& state, int implementation) {
  if (implementation == kPlain) return;
  const KernelPath path = static_cast<KernelPath>(implementation);
  forceKernelPath(path);
  if (!kernelPathSupported(path)) state.SkipWithError("path not supported by this CPU");
}

// One alignment with backtrace of the unshifted matrix (the direct path).
void directAlign(benchmark::State& state, int implementation, bool signedCosts) {
  const int M = static_cast<int>(state.range(0)), N = static_cast<int>(state.range(1));
  Buffers b(M, N, signedCosts);
  setPath(state, implementation);
  double total = 0.0;
  for (auto _ : state) {
    if (implementation == kPlain) {
      plain::warpAlign(b.workspace(), b.match.data(), &total, b.cost.data(), 0.1, M, N);
    } else {
      warpAlign(b.workspace(), b.match.data(), &total, b.cost.data(), 0.1, M, N);
    }
    benchmark::DoNotOptimize(total);
  }
  clearKernelPathForce();
  state.counters["time_per_cell"] =
      benchmark::Counter(static_cast<double>(M) * N, benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// A whole shift search.
void search(benchmark::State& state, int implementation, bool signedCosts) {
  const int M = static_cast<int>(state.range(0)), N = static_cast<int>(state.range(1));
  const int seedCount = static_cast<int>(state.range(2));
  const int searchSpan = static_cast<int>(state.range(3));
  Buffers b(M, N, signedCosts);
  setPath(state, implementation);
  double total = 0.0;
  for (auto _ : state) {
    if (implementation == kPlain) {
      plain::cyclicAlign(b.workspace(), b.match.data(), &total, b.cost.data(), 0.1, M, N, seedCount,
                         searchSpan);
    } else {
      cyclicAlign(b.workspace(), b.match.data(), &total, b.cost.data(), 0.1, M, N, seedCount,
                  searchSpan);
    }
    benchmark::DoNotOptimize(total);
  }
  clearKernelPathForce();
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
  for (KernelPath path : kKernelPaths) {
    implementations.push_back({kernelPathName(path), static_cast<int>(path)});
  }
  for (const Named& impl : implementations) {
    if (impl.implementation != kPlain &&
        !kernelPathSupported(static_cast<KernelPath>(impl.implementation)))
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
      auto* searches = benchmark::RegisterBenchmark(("search" + costs + suffix).c_str(),
                                                    [impl, signedCosts](benchmark::State& s) {
                                                      search(s, impl.implementation, signedCosts);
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
