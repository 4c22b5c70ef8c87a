// The baseline kernel of the table fill: strips of four window columns filled
// along their anti-diagonals, so that four cells that do not depend on each
// other are in flight at once, and the choice and its link code made without
// branches (on random costs it is a coin toss, and a mispredicted branch costs
// more than the cell). Where the compiler targets SSE2
// (dispatch/portable_sse2.h) a strip step is two vectors of two lanes, as in the
// Advanced SIMD fill; elsewhere scalar code. The same adds in the same
// grouping and the same comparisons as the scalar recurrence, NaN included.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "align/window_strips.h"
#include "align/window_tables_kernels.h"
#include "dispatch/portable_sse2.h"

namespace ringmatch {

#if RINGMATCH_PORTABLE_SSE2

namespace {

// The recurrence's choice in two lanes, exactly as the scalar branches make
// it, and its link code: the diagonal unless it is greater than the down or
// the right candidate, then the down unless it is greater than the right.
// _mm_min_pd(right, down) is right < down ? right : down, that is
// !(down > right) ? down : right, also for NaN and signed zeros. Link codes
// 1 - loses - (loses & rightWins), the masks being 64-bit -1 or 0.
inline __m128d chooseStepLanes(__m128d diagonal, __m128d down, __m128d right, __m128i* codes) {
  const __m128d diagonalLoses =
      _mm_or_pd(_mm_cmplt_pd(down, diagonal), _mm_cmplt_pd(right, diagonal));
  const __m128d rightWins = _mm_cmplt_pd(right, down);
  const __m128i loses = _mm_castpd_si128(diagonalLoses);
  *codes = _mm_sub_epi64(_mm_sub_epi64(_mm_set_epi32(0, kLinkDiagonal, 0, kLinkDiagonal), loses),
                         _mm_and_si128(loses, _mm_castpd_si128(rightWins)));
  return _mm_or_pd(_mm_and_pd(diagonalLoses, _mm_min_pd(right, down)),
                   _mm_andnot_pd(diagonalLoses, diagonal));
}

// Lanes 0, 1 (low) and 2, 3 (high) of a strip.
struct Lanes {
  __m128d low, high;
};

// The link code of lane 0 and of lane 1 of codes.
inline std::int32_t lowCode(__m128i codes) { return _mm_cvtsi128_si32(codes); }
inline std::int32_t highCode(__m128i codes) { return _mm_cvtsi128_si32(_mm_srli_si128(codes, 8)); }

template <bool kEdge>
inline void stripStep(const Strip& strip, std::int32_t M, std::int32_t t, __m128d penalty,
                      Lanes* previous, Lanes* previousLeft) {
  const StepRows rows = stepRows<kEdge>(M, t);
  const std::int32_t* const row = rows.row;
  const std::int32_t* const readRow = rows.readRow;
  const std::int32_t leftRow = rows.leftRow;
  const __m128d hereLow =
      _mm_loadh_pd(_mm_load_sd(strip.cost[0] + readRow[0]), strip.cost[1] + readRow[1]);
  const __m128d hereHigh =
      _mm_loadh_pd(_mm_load_sd(strip.cost[2] + readRow[2]), strip.cost[3] + readRow[3]);
  const Lanes up = *previous;
  // Each lane's left is the previous value of the lane before it; lane 0's
  // is column j0 - 1 of the table.
  const Lanes left = {_mm_shuffle_pd(_mm_load_sd(strip.accBefore + leftRow), up.low, 0),
                      _mm_shuffle_pd(up.low, up.high, 1)};
  __m128i lowCodes, highCodes;
  Lanes value = {chooseStepLanes(_mm_add_pd(previousLeft->low, hereLow),
                                 _mm_add_pd(_mm_add_pd(up.low, hereLow), penalty),
                                 _mm_add_pd(_mm_add_pd(penalty, hereLow), left.low), &lowCodes),
                 chooseStepLanes(_mm_add_pd(previousLeft->high, hereHigh),
                                 _mm_add_pd(_mm_add_pd(up.high, hereHigh), penalty),
                                 _mm_add_pd(_mm_add_pd(penalty, hereHigh), left.high), &highCodes)};
  if (!kEdge) {
    _mm_store_sd(strip.acc[0] + row[0], value.low);
    _mm_storeh_pd(strip.acc[1] + row[1], value.low);
    _mm_store_sd(strip.acc[2] + row[2], value.high);
    _mm_storeh_pd(strip.acc[3] + row[3], value.high);
    strip.links[0][row[0]] = lowCode(lowCodes);
    strip.links[1][row[1]] = highCode(lowCodes);
    strip.links[2][row[2]] = lowCode(highCodes);
    strip.links[3][row[3]] = highCode(highCodes);
  } else {
    const bool active[4] = {row[0] >= 1 && row[0] < M, row[1] >= 1 && row[1] < M,
                            row[2] >= 1 && row[2] < M, row[3] >= 1 && row[3] < M};
    if (active[0]) _mm_store_sd(strip.acc[0] + row[0], value.low);
    if (active[1]) _mm_storeh_pd(strip.acc[1] + row[1], value.low);
    if (active[2]) _mm_store_sd(strip.acc[2] + row[2], value.high);
    if (active[3]) _mm_storeh_pd(strip.acc[3] + row[3], value.high);
    if (active[0]) strip.links[0][row[0]] = lowCode(lowCodes);
    if (active[1]) strip.links[1][row[1]] = highCode(lowCodes);
    if (active[2]) strip.links[2][row[2]] = lowCode(highCodes);
    if (active[3]) strip.links[3][row[3]] = highCode(highCodes);
    // Lanes that have not reached row 1 keep their row-0 value.
    if (row[0] < 1) value.low = _mm_move_sd(value.low, up.low);
    if (row[1] < 1) value.low = _mm_shuffle_pd(value.low, up.low, 2);
    if (row[2] < 1) value.high = _mm_move_sd(value.high, up.high);
    if (row[3] < 1) value.high = _mm_shuffle_pd(value.high, up.high, 2);
  }
  *previousLeft = left;
  *previous = value;
}

void fillStrip(const AlignWorkspace& workspace, const RotatedWindow& window, double penalty,
               std::int32_t j0) {
  const std::int32_t M = window.M;
  const Strip strip = makeStrip(workspace, window, j0);
  const __m128d penaltyLanes = _mm_set1_pd(penalty);
  Lanes previous = {_mm_loadh_pd(_mm_load_sd(strip.acc[0]), strip.acc[1]),
                    _mm_loadh_pd(_mm_load_sd(strip.acc[2]), strip.acc[3])};
  Lanes previousLeft = {_mm_loadh_pd(_mm_load_sd(strip.accBefore), strip.acc[0]),
                        _mm_loadh_pd(_mm_load_sd(strip.acc[1]), strip.acc[2])};
  runStripSteps(M, [&](std::int32_t t, auto edge) {
    stripStep<decltype(edge)::value>(strip, M, t, penaltyLanes, &previous, &previousLeft);
  });
}

}  // namespace

void fillTablesSse2(const AlignWorkspace& workspace, const RotatedWindow& window, double penalty) {
  fillTablesInStrips(workspace, window, penalty, fillStrip);
}

#else  // plain code

namespace {

constexpr int kStripColumns = 4;

inline std::uint64_t bitsOf(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

// The recurrence's choice and its link code, both from the scalar
// comparisons, the value picked on the bits: compilers do not turn that into
// a branch, which random costs would mispredict. (right < down ? right : down
// becomes a branch where no instruction has its meaning: AArch64's FMIN
// treats NaN and signed zeros otherwise.)
inline double chooseStepBranchless(double diagonal, double down, double right, std::int32_t* link) {
  const std::uint64_t diagonalLoses = (diagonal > down) | (diagonal > right);
  const std::uint64_t rightWins = down > right;
  const std::uint64_t rightTaken = diagonalLoses & rightWins;
  *link = kLinkDiagonal + static_cast<std::int32_t>(diagonalLoses + rightTaken);
  const std::uint64_t bits = (bitsOf(diagonal) & (diagonalLoses - 1)) |
                             (bitsOf(down) & (0 - (diagonalLoses ^ rightTaken))) |
                             (bitsOf(right) & (0 - rightTaken));
  double out;
  std::memcpy(&out, &bits, sizeof out);
  return out;
}

// One cell from its three predecessors.
inline double cell(double upLeft, double up, double left, double here, double penalty,
                   std::int32_t* link) {
  const double diagonal = upLeft + here;
  const double down = (up + here) + penalty;
  const double right = (penalty + here) + left;
  return chooseStepBranchless(diagonal, down, right, link);
}

// Window columns j0 .. j0 + 3, rows 1 .. M - 1, M >= 2. At step t lane k
// computes row t - k + 1 of column j0 + k: its up is its own last value, its
// left the last value of lane k - 1 (lane 0 reads column j0 - 1 from the
// table), and its up-left the left of its step before. A lane waits for its
// row 1 with its row-0 value (which the next lane still needs) and the row-0
// value of the column before as its up-left; a lane past row M - 1 stops.
void fillStrip(const AlignWorkspace& workspace, const RotatedWindow& window, double penalty,
               std::int32_t j0) {
  constexpr int K = kStripColumns;
  const std::int32_t M = window.M;
  const std::ptrdiff_t rows = M;
  const double* cost[K];
  double* acc[K];
  std::int32_t* links[K];
  for (int k = 0; k < K; ++k) {
    cost[k] = windowColumn(window, j0 + k);
    acc[k] = workspace.acc + (j0 + k) * rows;
    links[k] = workspace.links + (j0 + k) * rows;
  }
  const double* accBefore = workspace.acc + (j0 - 1) * rows;

  double value[K];   // each lane's last value: acc(row - 1, j0 + k)
  double upLeft[K];  // acc(row - 1, j0 + k - 1)
  for (int k = 0; k < K; ++k) value[k] = acc[k][0];
  upLeft[0] = accBefore[0];
  for (int k = 1; k < K; ++k) upLeft[k] = acc[k - 1][0];

  // One step with every lane inside rows 1 .. M - 1 (kAll), or with the
  // lanes outside left untouched.
  const auto step = [&](std::int32_t t, auto all) {
    constexpr bool kAll = decltype(all)::value;
    double left[K];
    left[0] = accBefore[kAll || t + 1 < M ? t + 1 : M - 1];
    for (int k = 1; k < K; ++k) left[k] = value[k - 1];
    for (int k = 0; k < K; ++k) {
      const std::int32_t row = t - k + 1;
      if (!kAll && (row < 1 || row >= M)) {
        continue;
      }
      value[k] = cell(upLeft[k], value[k], left[k], cost[k][row], penalty, &links[k][row]);
      acc[k][row] = value[k];
      upLeft[k] = left[k];
    }
  };
  // Steps 0 .. M + K - 3; in steps K - 1 .. M - 2 every lane is inside.
  const std::int32_t steps = M + K - 2;
  std::int32_t t = 0;
  for (; t < K - 1 && t < steps; ++t) step(t, std::false_type{});
  for (; t < M - 1; ++t) step(t, std::true_type{});
  for (; t < steps; ++t) step(t, std::false_type{});
}

}  // namespace

void fillTablesLoops(const AlignWorkspace& workspace, const RotatedWindow& window, double penalty) {
  fillFirstRowAndColumn(workspace, window, penalty);
  std::int32_t j0 = 1;
  if (window.M >= 2) {
    for (; j0 + kStripColumns <= window.N; j0 += kStripColumns) {
      fillStrip(workspace, window, penalty, j0);
    }
  }
  // The last columns, one at a time, with the branches of the scalar
  // recurrence: in a lone column every cell waits for the one above, and the
  // branch-free choice's longer chain made them slower.
  fillInteriorColumns(workspace, window, penalty, j0, window.N);
}

#endif

}  // namespace ringmatch
