// absDiffMatrix and tentDiffMatrix on each kernel path, and beside them the
// loops a user would write (PlainAbsDiff: sum += fabs(a - b); PlainTentDiff:
// sum += fabs(a - b) / w) and the definition's loop with its branch on the
// sign (BranchAbsDiff, BranchTentDiff), pair after pair in storage order.
// items_per_second counts element steps (d per pair).
//   build/bench/distance_bench --benchmark_filter=AbsDiff

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "dispatch/isa.h"
#include "distance/column_distance.h"
#include "distance/column_distance_kernels.h"

using namespace ringmatch;

namespace {

using Kernel = void (*)(const ColumnMatrix&, const ColumnMatrix&, double*, Isa);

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
  const auto path = static_cast<Isa>(state.range(3));
  if (!isaSupported(path)) {
    state.SkipWithError("kernel path not supported on this machine");
    return;
  }
  const std::vector<double> a = normalValues(static_cast<std::size_t>(d) * nA, 1);
  const std::vector<double> b = normalValues(static_cast<std::size_t>(d) * nB, 2);
  std::vector<double> D(static_cast<std::size_t>(nA) * nB);
  for (auto _ : state) {
    kernel(ColumnMatrix{a.data(), d, nA}, ColumnMatrix{b.data(), d, nB}, D.data(), path);
    benchmark::DoNotOptimize(D.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(d) * nA * nB);
  state.SetLabel(kernelPathValue(path));
}

void AbsDiff(benchmark::State& state) { runKernel(state, absDiffMatrix); }
void TentDiff(benchmark::State& state) { runKernel(state, tentDiffMatrix); }

// The loops a user would write: sum += fabs(a - b) (kTent false) or
// sum += fabs(a - b) / w, left to right, pair after pair.
template <bool kTent>
void plainMatrix(const ColumnMatrix& A, const ColumnMatrix& B, double* D, Isa) {
  const std::int32_t d = A.rows;
  for (std::int32_t j = 0; j < B.cols; ++j) {
    const double* b = B.data + static_cast<std::ptrdiff_t>(j) * B.rows;
    for (std::int32_t i = 0; i < A.cols; ++i) {
      const double* a = A.data + static_cast<std::ptrdiff_t>(i) * d;
      double sum = 0.0;
      for (std::int32_t k = 0; k < d; ++k) {
        if (kTent) {
          const double w = static_cast<double>(std::min(k + 1, d - k));
          sum += std::fabs(a[k] - b[k]) / w;
        } else {
          sum += std::fabs(a[k] - b[k]);
        }
      }
      *D++ = sum;
    }
  }
}

// The definition as written, with the branch on the sign of each difference
// (absDiffPair, tentDiffPair): what the baseline path ran before it took
// blocks of pairs.
template <double (*kPair)(const double*, const double*, std::int32_t)>
void branchMatrix(const ColumnMatrix& A, const ColumnMatrix& B, double* D, Isa) {
  for (std::int32_t j = 0; j < B.cols; ++j) {
    const double* b = B.data + static_cast<std::ptrdiff_t>(j) * B.rows;
    for (std::int32_t i = 0; i < A.cols; ++i)
      *D++ = kPair(A.data + static_cast<std::ptrdiff_t>(i) * A.rows, b, A.rows);
  }
}

// The plain loops take no kernel path: their runs carry the baseline path's
// argument and the label "plain".
void PlainAbsDiff(benchmark::State& state) {
  runKernel(state, plainMatrix<false>);
  state.SetLabel("plain");
}
void PlainTentDiff(benchmark::State& state) {
  runKernel(state, plainMatrix<true>);
  state.SetLabel("plain");
}

// Growth with d at 1500 x 1500, with nA * nB at d = 60, and small calls.
void shapes(benchmark::internal::Benchmark* bench) {
  const std::int64_t shapeList[][3] = {{12, 1500, 1500}, {60, 1500, 1500}, {256, 1500, 1500},
                                       {60, 500, 500},   {60, 100, 100},   {60, 9, 9},
                                       {3, 2, 3}};
  for (const auto& shape : shapeList) {
    for (Isa path : kIsas) {
      if (!isaSupported(path)) continue;  // as neon on x86-64
      bench->Args({shape[0], shape[1], shape[2], static_cast<std::int64_t>(path)});
    }
  }
  bench->ArgNames({"d", "nA", "nB", "path"})->Unit(benchmark::kMicrosecond);
}

void plainShapes(benchmark::internal::Benchmark* bench) {
  const std::int64_t shapeList[][3] = {
      {12, 1500, 1500}, {60, 1500, 1500}, {256, 1500, 1500}, {60, 100, 100}};
  for (const auto& shape : shapeList) {
    bench->Args({shape[0], shape[1], shape[2], static_cast<std::int64_t>(Isa::kBaseline)});
  }
  bench->ArgNames({"d", "nA", "nB", "path"})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(AbsDiff)->Apply(shapes);
BENCHMARK(TentDiff)->Apply(shapes);
void BranchAbsDiff(benchmark::State& state) {
  runKernel(state, branchMatrix<absDiffPair>);
  state.SetLabel("branch");
}
void BranchTentDiff(benchmark::State& state) {
  runKernel(state, branchMatrix<tentDiffPair>);
  state.SetLabel("branch");
}

BENCHMARK(PlainAbsDiff)->Apply(plainShapes);
BENCHMARK(PlainTentDiff)->Apply(plainShapes);
BENCHMARK(BranchAbsDiff)->Apply(plainShapes);
BENCHMARK(BranchTentDiff)->Apply(plainShapes);

}  // namespace
