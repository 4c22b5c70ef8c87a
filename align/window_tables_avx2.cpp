// AVX2 kernel of the table fill. Compiled with -mavx2 -mfma and
// -ffp-contract=off: every add below is one IEEE double add, as in the scalar
// recurrence. Only fillTablesAvx2 has external linkage, and no standard-library
// template is instantiated, so no code compiled with these flags can be picked
// by the linker for callers on CPUs without them.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "align/window_strips.h"
#include "align/window_tables_kernels.h"

namespace ringmatch {

namespace {

// The recurrence's choice in four lanes, exactly as the scalar branches make
// it: the diagonal unless it is greater than the down or the right candidate,
// then the down unless it is greater than the right. min_pd(right, down) is
// right < down ? right : down, that is !(down > right) ? down : right, also for
// NaN and signed zeros.
inline __m256d chooseStepLanes(__m256d diagonal, __m256d down, __m256d right,
                               __m256d* diagonalLoses, __m256d* rightWins) {
  *diagonalLoses = _mm256_or_pd(_mm256_cmp_pd(diagonal, down, _CMP_GT_OQ),
                                _mm256_cmp_pd(diagonal, right, _CMP_GT_OQ));
  *rightWins = _mm256_cmp_pd(down, right, _CMP_GT_OQ);
  return _mm256_blendv_pd(diagonal, _mm256_min_pd(right, down), *diagonalLoses);
}

// Link codes 1, 2, 3 of four lanes as 32-bit integers: 1 - loses - (loses & rightWins)
// with the masks as 64-bit -1 / 0.
inline __m128i linkCodes(__m256d diagonalLoses, __m256d rightWins) {
  const __m256i loses = _mm256_castpd_si256(diagonalLoses);
  const __m256i right = _mm256_and_si256(loses, _mm256_castpd_si256(rightWins));
  const __m256i codes =
      _mm256_sub_epi64(_mm256_sub_epi64(_mm256_set1_epi64x(kLinkDiagonal), loses), right);
  const __m256i packed =
      _mm256_permutevar8x32_epi32(codes, _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0));
  return _mm256_castsi256_si128(packed);
}

template <bool kEdge>
inline void stripStep(const Strip& strip, std::int32_t M, std::int32_t t, __m256d penalty,
                      __m256d* previous, __m256d* previousLeft) {
  const StepRows rows = stepRows<kEdge>(M, t);
  const std::int32_t* const row = rows.row;
  const std::int32_t* const readRow = rows.readRow;
  const std::int32_t leftRow = rows.leftRow;
  const __m256d here = _mm256_set_pd(strip.cost[3][readRow[3]], strip.cost[2][readRow[2]],
                                     strip.cost[1][readRow[1]], strip.cost[0][readRow[0]]);
  const __m256d up = *previous;
  const __m256d left = _mm256_blend_pd(_mm256_permute4x64_pd(up, _MM_SHUFFLE(2, 1, 0, 3)),
                                       _mm256_broadcast_sd(strip.accBefore + leftRow), 0x1);
  const __m256d diagonal = _mm256_add_pd(*previousLeft, here);
  const __m256d down = _mm256_add_pd(_mm256_add_pd(up, here), penalty);
  const __m256d right = _mm256_add_pd(_mm256_add_pd(penalty, here), left);
  __m256d diagonalLoses, rightWins;
  __m256d value = chooseStepLanes(diagonal, down, right, &diagonalLoses, &rightWins);
  const __m128i codes = linkCodes(diagonalLoses, rightWins);

  const __m128d low = _mm256_castpd256_pd128(value);
  const __m128d high = _mm256_extractf128_pd(value, 1);
  if (!kEdge) {
    _mm_store_sd(strip.acc[0] + row[0], low);
    _mm_storeh_pd(strip.acc[1] + row[1], low);
    _mm_store_sd(strip.acc[2] + row[2], high);
    _mm_storeh_pd(strip.acc[3] + row[3], high);
    strip.links[0][row[0]] = _mm_cvtsi128_si32(codes);
    strip.links[1][row[1]] = _mm_extract_epi32(codes, 1);
    strip.links[2][row[2]] = _mm_extract_epi32(codes, 2);
    strip.links[3][row[3]] = _mm_extract_epi32(codes, 3);
  } else {
    const bool active[4] = {row[0] >= 1 && row[0] < M, row[1] >= 1 && row[1] < M,
                            row[2] >= 1 && row[2] < M, row[3] >= 1 && row[3] < M};
    if (active[0]) _mm_store_sd(strip.acc[0] + row[0], low);
    if (active[1]) _mm_storeh_pd(strip.acc[1] + row[1], low);
    if (active[2]) _mm_store_sd(strip.acc[2] + row[2], high);
    if (active[3]) _mm_storeh_pd(strip.acc[3] + row[3], high);
    if (active[0]) strip.links[0][row[0]] = _mm_cvtsi128_si32(codes);
    if (active[1]) strip.links[1][row[1]] = _mm_extract_epi32(codes, 1);
    if (active[2]) strip.links[2][row[2]] = _mm_extract_epi32(codes, 2);
    if (active[3]) strip.links[3][row[3]] = _mm_extract_epi32(codes, 3);
    // Lanes that have not reached row 1 keep their row-0 value.
    const __m256d waiting = _mm256_castsi256_pd(_mm256_cmpgt_epi64(
        _mm256_set1_epi64x(1), _mm256_setr_epi64x(row[0], row[1], row[2], row[3])));
    value = _mm256_blendv_pd(value, up, waiting);
  }
  *previousLeft = left;
  *previous = value;
}

// A strip's running vectors: its lanes' results of the last step, and their
// left neighbours.
struct StripState {
  __m256d previous;
  __m256d previousLeft;
};

inline StripState startStrip(const Strip& strip) {
  return StripState{
      _mm256_setr_pd(strip.acc[0][0], strip.acc[1][0], strip.acc[2][0], strip.acc[3][0]),
      _mm256_setr_pd(strip.accBefore[0], strip.acc[0][0], strip.acc[1][0], strip.acc[2][0])};
}

// Step t of a strip, 0 <= t <= M + 1, as runStripSteps schedules it.
inline void anyStripStep(const Strip& strip, std::int32_t M, std::int32_t t, __m256d penalty,
                         StripState* state) {
  if (t >= 3 && t < M - 1) {
    stripStep<false>(strip, M, t, penalty, &state->previous, &state->previousLeft);
  } else {
    stripStep<true>(strip, M, t, penalty, &state->previous, &state->previousLeft);
  }
}

// A step inside the table (3 <= step <= M - 2) whose lane k computes row
// r - k: its results, returned, and its link codes, without storing them.
inline __m256d blockStep(const Strip& strip, std::int32_t r, __m256d penalty, StripState* state,
                         __m128i* codes) {
  const __m256d here = _mm256_set_pd(strip.cost[3][r - 3], strip.cost[2][r - 2],
                                     strip.cost[1][r - 1], strip.cost[0][r]);
  const __m256d up = state->previous;
  const __m256d left = _mm256_blend_pd(_mm256_permute4x64_pd(up, _MM_SHUFFLE(2, 1, 0, 3)),
                                       _mm256_broadcast_sd(strip.accBefore + r), 0x1);
  const __m256d diagonal = _mm256_add_pd(state->previousLeft, here);
  const __m256d down = _mm256_add_pd(_mm256_add_pd(up, here), penalty);
  const __m256d right = _mm256_add_pd(_mm256_add_pd(penalty, here), left);
  __m256d diagonalLoses, rightWins;
  const __m256d value = chooseStepLanes(diagonal, down, right, &diagonalLoses, &rightWins);
  *codes = linkCodes(diagonalLoses, rightWins);
  state->previousLeft = left;
  state->previous = value;
  return value;
}

// The results of steps t .. t + 3 of a strip: lane k's are rows t - k + 1 ..
// t - k + 4 of its column, so they are transposed and stored as one vector
// per lane and table, where single steps store every cell on its own.
inline void storeBlock(const Strip& strip, std::int32_t t, const __m256d* values,
                       const __m128i* codes) {
  const __m256d low01 = _mm256_unpacklo_pd(values[0], values[1]);
  const __m256d high01 = _mm256_unpackhi_pd(values[0], values[1]);
  const __m256d low23 = _mm256_unpacklo_pd(values[2], values[3]);
  const __m256d high23 = _mm256_unpackhi_pd(values[2], values[3]);
  const std::int32_t first = t + 1;
  _mm256_storeu_pd(strip.acc[0] + first, _mm256_permute2f128_pd(low01, low23, 0x20));
  _mm256_storeu_pd(strip.acc[1] + first - 1, _mm256_permute2f128_pd(high01, high23, 0x20));
  _mm256_storeu_pd(strip.acc[2] + first - 2, _mm256_permute2f128_pd(low01, low23, 0x31));
  _mm256_storeu_pd(strip.acc[3] + first - 3, _mm256_permute2f128_pd(high01, high23, 0x31));
  const __m128i codesLow01 = _mm_unpacklo_epi32(codes[0], codes[1]);
  const __m128i codesLow23 = _mm_unpacklo_epi32(codes[2], codes[3]);
  const __m128i codesHigh01 = _mm_unpackhi_epi32(codes[0], codes[1]);
  const __m128i codesHigh23 = _mm_unpackhi_epi32(codes[2], codes[3]);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(strip.links[0] + first),
                   _mm_unpacklo_epi64(codesLow01, codesLow23));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(strip.links[1] + first - 1),
                   _mm_unpackhi_epi64(codesLow01, codesLow23));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(strip.links[2] + first - 2),
                   _mm_unpacklo_epi64(codesHigh01, codesHigh23));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(strip.links[3] + first - 3),
                   _mm_unpackhi_epi64(codesHigh01, codesHigh23));
}

void fillStrip(const AlignWorkspace& workspace, const RotatedWindow& window, double penalty,
               std::int32_t j0) {
  const std::int32_t M = window.M;
  const Strip strip = makeStrip(workspace, window, j0);

  const __m256d penaltyLanes = _mm256_set1_pd(penalty);
  StripState state = startStrip(strip);
  runStripSteps(M, [&](std::int32_t t, auto edge) {
    stripStep<decltype(edge)::value>(strip, M, t, penaltyLanes, &state.previous,
                                     &state.previousLeft);
  });
}

// Two neighbouring strips at once, the second kLag steps behind: its step u
// reads row u + 1 of the first strip's last column, which that strip's lane 3
// computed at step u + 3. A strip's steps form one chain of dependent
// instructions; two independent chains keep the pipes busier.
constexpr std::int32_t kLag = 8;
void fillStripPair(const AlignWorkspace& workspace, const RotatedWindow& window, double penalty,
                   std::int32_t j0) {
  const std::int32_t M = window.M;
  const Strip first = makeStrip(workspace, window, j0);
  const Strip second = makeStrip(workspace, window, j0 + 4);
  const __m256d penaltyLanes = _mm256_set1_pd(penalty);
  StripState a = startStrip(first);
  StripState b = startStrip(second);
  const std::int32_t lastStep = M + 1;
  std::int32_t t = 0;
  for (; t < kLag && t <= lastStep; ++t) anyStripStep(first, M, t, penaltyLanes, &a);
  // Both strips inside the table: steps 3 .. M - 2 of each.
  const std::int32_t bothFullBegin = kLag + 3;
  for (; t < bothFullBegin && t <= lastStep; ++t) {
    anyStripStep(first, M, t, penaltyLanes, &a);
    anyStripStep(second, M, t - kLag, penaltyLanes, &b);
  }
  // In blocks of four steps, the two strips' steps alternating: the second
  // strip's block reads rows up to t - kLag + 4 of the first strip's last
  // column, computed by the first strip's steps up to t - kLag + 6 = t - 2,
  // whose blocks are stored.
  for (; t + 3 < M - 1; t += 4) {
    __m256d firstValues[4], secondValues[4];
    __m128i firstCodes[4], secondCodes[4];
    for (int q = 0; q < 4; ++q) {
      firstValues[q] = blockStep(first, t + q + 1, penaltyLanes, &a, &firstCodes[q]);
      secondValues[q] = blockStep(second, t - kLag + q + 1, penaltyLanes, &b, &secondCodes[q]);
    }
    storeBlock(first, t, firstValues, firstCodes);
    storeBlock(second, t - kLag, secondValues, secondCodes);
  }
  for (; t < M - 1; ++t) {
    stripStep<false>(first, M, t, penaltyLanes, &a.previous, &a.previousLeft);
    stripStep<false>(second, M, t - kLag, penaltyLanes, &b.previous, &b.previousLeft);
  }
  for (; t <= lastStep; ++t) {
    anyStripStep(first, M, t, penaltyLanes, &a);
    anyStripStep(second, M, t - kLag, penaltyLanes, &b);
  }
  for (; t - kLag <= lastStep; ++t) anyStripStep(second, M, t - kLag, penaltyLanes, &b);
}

}  // namespace

void fillTablesAvx2(const AlignWorkspace& workspace, const RotatedWindow& window, double penalty) {
  // As fillTablesInStrips, the strips in pairs.
  fillFirstRowAndColumn(workspace, window, penalty);
  std::int32_t j0 = 1;
  if (window.M >= 2) {
    for (; j0 + 8 <= window.N; j0 += 8) fillStripPair(workspace, window, penalty, j0);
    for (; j0 + 4 <= window.N; j0 += 4) fillStrip(workspace, window, penalty, j0);
  }
  fillInteriorColumns(workspace, window, penalty, j0, window.N);
}

}  // namespace ringmatch
