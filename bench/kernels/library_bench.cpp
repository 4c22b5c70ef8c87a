// The library loop's coarse cost matrices: the 16-bit quantized kernel
// (quantizedL1, its rows' and columns' least entries, with and without the
// matrix) beside absDiffMatrix on the same coarse values in doubles, for one
// query of 100 points against one candidate of 100, at the two coarse levels
// of 60-row descriptors (12 and 30 values). items_per_second counts entries.
//   build/bench/library_bench

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "dispatch/isa.h"
#include "distance/column_distance.h"
#include "library/quantized_cost.h"
#include "tests/quantized_columns.h"

using namespace ringmatch;

namespace {

// Histogram-like values in [0, 1), summed in groups as the coarse levels are.
std::vector<double> coarseValues(std::int32_t rows, std::int32_t count, unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> value(0.0, 1.0 / rows);
  std::vector<double> out(static_cast<std::size_t>(rows) * count);
  for (double& x : out) x = value(random);
  return out;
}

// Arguments: coarse rows, M, N, kernel path, whether the matrix is written.
void Quantized(benchmark::State& state) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  const auto M = static_cast<std::int32_t>(state.range(1));
  const auto N = static_cast<std::int32_t>(state.range(2));
  const auto path = static_cast<Isa>(state.range(3));
  const bool matrix = state.range(4) != 0;
  if (!isaSupported(path)) {
    state.SkipWithError("kernel path not supported on this machine");
    return;
  }
  const std::vector<double> query = coarseValues(rows, M, 1), library = coarseValues(rows, N, 2);
  const QuantizedRange range = quantizedRange(1.0, true);
  std::vector<std::int16_t> blocks(quantizedBlockValues(rows, M)), columns(library.size());
  quantizeBlocks(query.data(), rows, M, range, blocks.data());
  quantizeColumns(library.data(), rows, N, range, columns.data());
  const std::int32_t stride = quantizedStride(M);
  std::vector<std::uint16_t> cost(static_cast<std::size_t>(stride) * N), rowLeast(stride),
      columnLeast(N);
  for (auto _ : state) {
    quantizedL1(QuantizedMatrix{blocks.data(), M, rows, columns.data(), N}, rowLeast.data(),
                columnLeast.data(), matrix ? cost.data() : nullptr, path);
    benchmark::DoNotOptimize(rowLeast.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(M) * N);
  state.SetLabel(std::string(kernelPathValue(path)) + (matrix ? " matrix" : " least only"));
}

void Doubles(benchmark::State& state) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  const auto M = static_cast<std::int32_t>(state.range(1));
  const auto N = static_cast<std::int32_t>(state.range(2));
  const auto path = static_cast<Isa>(state.range(3));
  if (!isaSupported(path)) {
    state.SkipWithError("kernel path not supported on this machine");
    return;
  }
  const std::vector<double> query = coarseValues(rows, M, 1), library = coarseValues(rows, N, 2);
  std::vector<double> cost(static_cast<std::size_t>(M) * N);
  for (auto _ : state) {
    absDiffMatrix(ColumnMatrix{query.data(), rows, M}, ColumnMatrix{library.data(), rows, N},
                  cost.data(), path);
    benchmark::DoNotOptimize(cost.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(M) * N);
  state.SetLabel(kernelPathValue(path));
}

void shapes(benchmark::internal::Benchmark* bench, bool withMatrix) {
  for (const std::int64_t rows : {12, 60}) {
    for (Isa path : kIsas) {
      if (!isaSupported(path)) continue;
      for (const std::int64_t matrix :
           withMatrix ? std::vector<std::int64_t>{0, 1} : std::vector<std::int64_t>{0}) {
        bench->Args({rows, 100, 100, static_cast<std::int64_t>(path), matrix});
      }
    }
  }
  bench->ArgNames({"rows", "M", "N", "path", "matrix"})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(Quantized)->Apply([](benchmark::internal::Benchmark* b) { shapes(b, true); });
BENCHMARK(Doubles)->Apply([](benchmark::internal::Benchmark* b) { shapes(b, false); });

}  // namespace
