#include "cyclic_align.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "host_print.h"

std::int32_t seedShift(std::int32_t k, std::int32_t N, std::int32_t seedCount) {
  const std::int64_t product = static_cast<std::int64_t>(k) * N;
  return static_cast<std::int32_t>(static_cast<double>(product) / static_cast<double>(seedCount) +
                                   0.5);
}

double searchBound(std::int32_t N) {
  return static_cast<double>(static_cast<std::int64_t>(kBoundPerColumn) * N);
}

bool cyclicAlign(const AlignWorkspace& workspace, std::int32_t* match, double* total,
                 const double* cost, double penalty, std::int32_t M, std::int32_t N,
                 std::int32_t seedCount, std::int32_t searchSpan) {
  const std::size_t cells = static_cast<std::size_t>(M) * static_cast<std::size_t>(N);
  std::unique_ptr<double[]> doubled(new double[2 * cells]);
  std::memcpy(doubled.get(), cost, cells * sizeof(double));
  std::memcpy(doubled.get() + cells, cost, cells * sizeof(double));
  std::unique_ptr<std::int32_t[]> slots(new std::int32_t[cells]);

  std::int32_t idBest = -1;
  *total = searchBound(N);
  seedCount = std::min(seedCount, N);
  searchSpan = static_cast<std::int32_t>(
      std::min<std::int64_t>(searchSpan, static_cast<std::int64_t>(N) + 1));

  auto evaluate = [&](std::int32_t shift) {
    const std::size_t offset = static_cast<std::size_t>(shift) * static_cast<std::size_t>(M);
    double windowTotal = 0.0;
    warpAlign(workspace, slots.get() + offset, &windowTotal, doubled.get() + offset, penalty, M, N);
    if (windowTotal < *total) {
      *total = windowTotal;
      idBest = shift;
    }
  };

  if (seedCount < 1) {
    mexPrintf("\n\tId_best=%d !!!!!!!\n", idBest);
  } else {
    for (std::int32_t k = 0; k < seedCount; ++k) {
      const std::int32_t seed = seedShift(k, N, seedCount);
      evaluate(seed);
      for (std::int32_t t = 1; t < searchSpan; ++t) {
        const std::int32_t right = seed + t;
        evaluate(right >= N ? right - N : right);
        const std::int32_t left = seed - t;
        evaluate(left < 0 ? left + N : left);
      }
    }
    if (idBest == -1) mexPrintf("\n\tId_best=%d !!!!!!!\n", idBest);
  }

  const std::int32_t marker = unmatchedMarker(N);
  if (idBest == -1) {
    std::fill(match, match + M, marker);
    return true;
  }
  std::memcpy(match, slots.get() + static_cast<std::size_t>(idBest) * M,
              static_cast<std::size_t>(M) * sizeof(std::int32_t));
  for (std::int32_t i = 0; i < M; ++i) {
    if (match[i] < N) {
      const std::int32_t column = match[i] + idBest;
      match[i] = column >= N ? column - N : column;
    }
  }
  return true;
}
