// absDiffMatrix and tentDiffMatrix on each kernel path, the scalar path being
// the straightforward loop. items_per_second counts element steps (d per pair).
//   build/bench/distance_bench --benchmark_filter=AbsDiff

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "dispatch/kernel_path.h"
#include "distance/column_distance.h"

namespace {

using Kernel = void (*)(const ColumnMatrix&, const ColumnMatrix&, double*);

// The generator is seeded by the caller, so each kernel path gets identical operands for a given
// shape and the timings compare equal work.
std::vector<double> normalValues(std::size_t count, unsigned seed) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> value(0.0, 1.0);
  std::vector<double> out(count);
  for (double& x : out) x = value(random);
  return out;
}

// Arguments: d, nA, nB, kernel path.
void runKernel(benchmark::State& state, Kernel kernel) {
  const auto d = static_cast<std::int32_t>(state.range(0));
  const auto nA = static_cast<std::int32_t>(state.range(1));
  const auto nB = static_cast<std::int32_t>(state.range(2));
  const auto path = static_cast<KernelPath>(state.range(3));
  // SkipWithError only marks the run as failed and does not leave the function. The return does
  // that, before any path is forced, so nothing needs clearing here.
  if (!kernelPathSupported(path)) {
    state.SkipWithError("kernel path not supported on this machine");
    return;
  }
  // Different seeds keep A and B from starting with the same values, which would make many
  // differences exactly zero.
  const std::vector<double> a = normalValues(static_cast<std::size_t>(d) * nA, 1);
  const std::vector<double> b = normalValues(static_cast<std::size_t>(d) * nB, 2);
  // Allocated once, outside the timed loop; at 1500 x 1500 it holds 2,250,000 doubles, 18 MB.
  std::vector<double> D(static_cast<std::size_t>(nA) * nB);
  forceKernelPath(path);
  for (auto _ : state) {
    kernel(ColumnMatrix{a.data(), d, nA}, ColumnMatrix{b.data(), d, nB}, D.data());
    // Letting the pointer escape and then clobbering memory makes the compiler treat the stores
    // into D as observed, so it cannot drop them.
    benchmark::DoNotOptimize(D.data());
    benchmark::ClobberMemory();
  }
  clearKernelPathForce();
  // The product is taken in 64 bits: d = 256 at 1500 x 1500 is 576,000,000 steps per iteration, so
  // four iterations already exceed 32 bits.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(d) * nA * nB);
  state.SetLabel(kernelPathName(path));
}

void AbsDiff(benchmark::State& state) { runKernel(state, absDiffMatrix); }
void TentDiff(benchmark::State& state) { runKernel(state, tentDiffMatrix); }

// Growth with d at 1500 x 1500, with nA * nB at d = 60, and small calls.
void shapes(benchmark::internal::Benchmark* bench) {
  const std::int64_t shapeList[][3] = {{12, 1500, 1500}, {60, 1500, 1500}, {256, 1500, 1500},
                                       {60, 500, 500},   {60, 100, 100},   {60, 9, 9},
                                       {3, 2, 3}};
  for (const auto& shape : shapeList) {
    for (KernelPath path : kKernelPaths) {
      // The order must match the state.range indices read in runKernel, with the path last.
      bench->Args({shape[0], shape[1], shape[2], static_cast<std::int64_t>(path)});
    }
  }
  bench->ArgNames({"d", "nA", "nB", "path"})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(AbsDiff)->Apply(shapes);
BENCHMARK(TentDiff)->Apply(shapes);

}  // namespace
