// AVX2 kernel of the search's window totals. Compiled with -mavx2 -mfma and
// -ffp-contract=off: every add below is one IEEE double add, as in the scalar
// recurrence (a few run on the multiply-add unit as x * 1.0 + y, which is the
// same add; see exactAdd). Only windowTotalsAvx2 has external linkage, and no
// standard-library template is instantiated, so no code compiled with these
// flags can be picked by the linker for callers on CPUs without them.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "align/window_totals_paths.h"

namespace {

// Columns per block of the sweep: 64 columns of four groups keep the rolling
// row at 8 KiB.
constexpr std::int32_t kBlockColumns = 64;

// One block's rolling row, and when N > blockColumns the edge column of M
// rows, four doubles per group each.
std::size_t blockScratchDoubles(std::int32_t M, std::int32_t N, int groupCount,
                                std::int32_t blockColumns) {
  const std::size_t columns = static_cast<std::size_t>(N > blockColumns ? blockColumns : N);
  const std::size_t edge = N > blockColumns ? static_cast<std::size_t>(M) : 0;
  return (columns + edge) * 4 * static_cast<std::size_t>(groupCount);
}

// The recurrence's choice in four lanes, exactly as the scalar branches make
// it (see window_tables_avx2.cpp, which also returns the link codes).
inline __m256d chooseStep(__m256d diagonal, __m256d down, __m256d right) {
  const __m256d diagonalLoses = _mm256_or_pd(_mm256_cmp_pd(diagonal, down, _CMP_GT_OQ),
                                             _mm256_cmp_pd(diagonal, right, _CMP_GT_OQ));
  return _mm256_blendv_pd(diagonal, _mm256_min_pd(right, down), diagonalLoses);
}

// Calls step(g) for g = 0 .. G - 1, unrolled, so that the groups' running
// values are separate variables that stay in registers.
template <int G, class Step>
inline void forEachGroup(Step&& step) {
  step(0);
  if constexpr (G > 1) step(1);
  if constexpr (G > 2) step(2);
  if constexpr (G > 3) step(3);
  static_assert(G >= 1 && G <= kAvx2MaxGroups, "group count");
}

// x + y, computed as x * 1.0 + y with one rounding: the product is exact, so
// this is the IEEE sum for every x and y (only which NaN comes out when both
// are NaN may differ). It runs on the multiply pipes, which the adds and
// compares of the search leave idle.
inline __m256d exactAdd(__m256d x, __m256d y) { return _mm256_fmadd_pd(x, _mm256_set1_pd(1.0), y); }

// The choice when no candidate can be NaN: right < down ? right : down, then
// that < diagonal ? that : diagonal, which for ordered values is the same
// choice with the same ties (signed zeros compare equal in both).
template <bool kNeverNaN>
inline __m256d chooseValue(__m256d diagonal, __m256d down, __m256d right) {
  if (kNeverNaN) return _mm256_min_pd(_mm256_min_pd(right, down), diagonal);
  return chooseStep(diagonal, down, right);
}

// The rows of G groups of four consecutive shifts at once, swept in blocks of
// at most blockColumns columns so that the rolling row of a block (the
// previous row's acc, G vectors per column) stays in the first-level cache.
// Between blocks, edge carries the last column of the block before: acc(i,
// b0 - 1) for every row i. The chain through acc(i, j - 1) is one add and the
// choice; the G independent groups keep the pipes busy meanwhile.
template <int G, bool kNeverNaN>
void windowTotalsOfGroups(const DoubledRows& rows, double penalty, const std::int32_t* firstShifts,
                          double* const* totals, double* scratch, std::int32_t blockColumns) {
  const std::int32_t M = rows.M;
  const std::int32_t N = rows.N;
  const std::ptrdiff_t stride = 2 * static_cast<std::ptrdiff_t>(N);
  const __m256d penaltyLanes = _mm256_set1_pd(penalty);
  const bool blocked = N > blockColumns;
  __m256d* acc = reinterpret_cast<__m256d*>(scratch);
  __m256d* edge = acc + static_cast<std::ptrdiff_t>(blockColumns) * G;  // M * G, when blocked
  const double* cost[G];
  forEachGroup<G>([&](int g) { cost[g] = rows.data + firstShifts[g]; });

  for (std::int32_t b0 = 0; b0 < N; b0 += blockColumns) {
    const std::int32_t b1 = N - b0 > blockColumns ? b0 + blockColumns : N;
    const std::int32_t jBegin = b0 == 0 ? 1 : b0;
    __m256d left[G];
    __m256d upLeft[G];
    __m256d edgeAbove[G];  // acc(i - 1, b0 - 1)
    forEachGroup<G>([&](int g) {
      // Each row sets upLeft before its cells read it; the zeros only quiet
      // the compiler's flow analysis.
      upLeft[g] = _mm256_setzero_pd();
      edgeAbove[g] = _mm256_setzero_pd();
      if (b0 == 0) {
        left[g] = _mm256_loadu_pd(cost[g]);
        acc[g] = left[g];
      } else {
        left[g] = edge[g];
        edgeAbove[g] = left[g];
      }
    });
    for (std::int32_t j = jBegin; j < b1; ++j) {
      __m256d* accColumn = acc + static_cast<std::ptrdiff_t>(j - b0) * G;
      forEachGroup<G>([&](int g) {
        left[g] = _mm256_add_pd(_mm256_add_pd(left[g], _mm256_loadu_pd(cost[g] + j)), penaltyLanes);
        accColumn[g] = left[g];
      });
    }
    if (blocked) forEachGroup<G>([&](int g) { edge[g] = left[g]; });
    for (std::int32_t i = 1; i < M; ++i) {
      const std::ptrdiff_t rowStart = i * stride;
      __m256d* edgeRow = edge + static_cast<std::ptrdiff_t>(i) * G;
      forEachGroup<G>([&](int g) {
        if (b0 == 0) {
          upLeft[g] = acc[g];
          left[g] = _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(cost[g] + rowStart), upLeft[g]),
                                  penaltyLanes);
          acc[g] = left[g];
        } else {
          upLeft[g] = edgeAbove[g];
          left[g] = edgeRow[g];
          edgeAbove[g] = left[g];
        }
      });
      for (std::int32_t j = jBegin; j < b1; ++j) {
        __m256d* accColumn = acc + static_cast<std::ptrdiff_t>(j - b0) * G;
        const std::ptrdiff_t offset = rowStart + j;
        forEachGroup<G>([&](int g) {
          const __m256d c = _mm256_loadu_pd(cost[g] + offset);
          const __m256d up = accColumn[g];
          // Off the chain through left: these two adds go to the multiply pipes.
          const __m256d diagonal = exactAdd(upLeft[g], c);
          const __m256d down = _mm256_add_pd(exactAdd(up, c), penaltyLanes);
          const __m256d right = _mm256_add_pd(_mm256_add_pd(penaltyLanes, c), left[g]);
          left[g] = chooseValue<kNeverNaN>(diagonal, down, right);
          accColumn[g] = left[g];
          upLeft[g] = up;
        });
      }
      if (blocked) forEachGroup<G>([&](int g) { edgeRow[g] = left[g]; });
    }
    if (b1 == N) {
      forEachGroup<G>([&](int g) { _mm256_storeu_pd(totals[g], left[g]); });
    }
  }
}

template <bool kNeverNaN>
void windowTotalsOfGroupCount(const DoubledRows& rows, double penalty,
                              const std::int32_t* firstShifts, int groupCount,
                              double* const* totals, double* scratch, std::int32_t blockColumns) {
  switch (groupCount) {
    case 1:
      windowTotalsOfGroups<1, kNeverNaN>(rows, penalty, firstShifts, totals, scratch, blockColumns);
      break;
    case 2:
      windowTotalsOfGroups<2, kNeverNaN>(rows, penalty, firstShifts, totals, scratch, blockColumns);
      break;
    case 3:
      windowTotalsOfGroups<3, kNeverNaN>(rows, penalty, firstShifts, totals, scratch, blockColumns);
      break;
    default:
      windowTotalsOfGroups<4, kNeverNaN>(rows, penalty, firstShifts, totals, scratch, blockColumns);
      break;
  }
}

}  // namespace

// For now: groups of four consecutive shifts run four at a time in blocks of
// kBlockColumns columns, without pruning; other groups lane by lane on the
// portable kernel.
bool windowTotalsAvx2(const DoubledRows& rows, double penalty, bool candidatesNeverNaN,
                      const std::int32_t* laneShifts, std::int32_t groupCount,
                      TotalsPruning* pruning, double* laneTotals, std::uint8_t* groupStopped,
                      double* scratch, std::size_t scratchDoubles) {
  const std::int32_t M = rows.M;
  const std::int32_t N = rows.N;
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(scratch);
  const std::size_t skip = ((32 - address % 32) % 32) / sizeof(double);
  const std::size_t usable = scratchDoubles > skip ? scratchDoubles - skip : 0;
  std::int32_t block = N < kBlockColumns ? N : kBlockColumns;
  if (N < 4 || blockScratchDoubles(M, N, 1, block) > usable) return false;
  double* aligned = scratch + skip;
  TotalsPruning none{nullptr, 0.0};
  for (std::int32_t g = 0; g < groupCount; ++g) {
    groupStopped[g] = 0;
    const std::int32_t* shifts = laneShifts + 4 * g;
    const bool consecutive = shifts[0] <= N - 4 && shifts[1] == shifts[0] + 1 &&
                             shifts[2] == shifts[0] + 2 && shifts[3] == shifts[0] + 3;
    if (!consecutive) {
      for (int l = 0; l < 4; ++l) {
        windowTotalsScalar(rows, penalty, candidatesNeverNaN, shifts + l, 1, &none,
                           laneTotals + 4 * g + l, groupStopped + g, scratch);
      }
      continue;
    }
    // Consecutive groups from g on, up to four, that fit the scratch.
    std::int32_t firstShifts[kAvx2MaxGroups];
    int count = 0;
    while (g + count < groupCount && count < kAvx2MaxGroups) {
      const std::int32_t* more = laneShifts + 4 * (g + count);
      if (!(more[0] <= N - 4 && more[1] == more[0] + 1 && more[2] == more[0] + 2 &&
            more[3] == more[0] + 3))
        break;
      if (blockScratchDoubles(M, N, count + 1, block) > usable) break;
      firstShifts[count++] = more[0];
    }
    double* outputs[kAvx2MaxGroups];
    for (int k = 0; k < count; ++k) outputs[k] = laneTotals + 4 * (g + k);
    if (candidatesNeverNaN) {
      windowTotalsOfGroupCount<true>(rows, penalty, firstShifts, count, outputs, aligned, block);
    } else {
      windowTotalsOfGroupCount<false>(rows, penalty, firstShifts, count, outputs, aligned, block);
    }
    g += count - 1;
  }
  (void)pruning;
  return true;
}
