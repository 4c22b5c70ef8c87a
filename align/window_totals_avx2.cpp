// AVX2 kernel of the search's window totals. Compiled with -mavx2 -mfma and
// -ffp-contract=off: every add below is one IEEE double add, as in the scalar
// recurrence (a few run on the multiply-add unit as x * 1.0 + y, which is the
// same add; see exactAdd). Only windowTotalsAvx2 has external linkage, and no
// standard-library template is instantiated, so no code compiled with these
// flags can be picked by the linker for callers on CPUs without them.

#include <immintrin.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "align/ring_bounds.h"
#include "align/window_totals_kernels.h"

namespace ringmatch {

namespace {

// The recurrence's choice in four lanes, exactly as the scalar branches make
// it (see window_tables_avx2.cpp, which also returns the link codes).
inline __m256d chooseStepLanes(__m256d diagonal, __m256d down, __m256d right) {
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
  return chooseStepLanes(diagonal, down, right);
}

// The sweep runs up to kAvx2MaxGroups groups of four lanes at once, each in
// a slot at its own row; a slot whose group is done or stopped takes the next
// group at once. The slots' rolling rows are interleaved, acc(row - 1, j) of
// slot g at acc[j * kSlots + g], and so is the first row's costs of a group
// whose shifts are not consecutive. The active slots are
// kept at positions 0 .. count - 1, so that every access is one base, one
// index and a constant: the loop is bound by how many instructions the core
// issues, not by its arithmetic.
constexpr int kSlots = kAvx2MaxGroups;

struct Slot {
  std::int32_t group;
  std::int32_t row;        // the next row to compute
  std::int32_t nextCheck;  // the next row checked for pruning
  const std::int32_t* shifts;
  bool consecutive;  // shifts s, s + 1, s + 2, s + 3 with s + 3 < N
};

// Lane l of column j of a slot's costs in row i: cost(i, shifts[l] + j).
inline const double* rowOf(const DoubledRows& rows, std::int32_t i) {
  return rows.data + static_cast<std::ptrdiff_t>(i) * 2 * rows.N;
}

// (low[0], low[1], high[0], high[1]).
inline __m256d pairOfHalves(const double* low, const double* high) {
  return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(low)), _mm_loadu_pd(high), 1);
}

// The costs of row i of slot g, whose shifts are not consecutive, into
// column slot g of costs: four loads of four columns and a transpose. The
// last loads may reach column 2N + 1, which the padding of the doubled rows
// covers; columns past N - 1 are never read.
inline void costRowOfSlot(const DoubledRows& rows, const Slot& slot, std::int32_t i, int g,
                          __m256d* costs) {
  const double* row = rowOf(rows, i);
  const std::int32_t N = rows.N;
  const double* a = row + slot.shifts[0];
  const double* b = row + slot.shifts[1];
  const double* c = row + slot.shifts[2];
  const double* d = row + slot.shifts[3];
  for (std::int32_t j = 0; j < N; j += 4) {
    const __m256d va = _mm256_loadu_pd(a + j), vb = _mm256_loadu_pd(b + j);
    const __m256d vc = _mm256_loadu_pd(c + j), vd = _mm256_loadu_pd(d + j);
    const __m256d ab0 = _mm256_unpacklo_pd(va, vb), ab1 = _mm256_unpackhi_pd(va, vb);
    const __m256d cd0 = _mm256_unpacklo_pd(vc, vd), cd1 = _mm256_unpackhi_pd(vc, vd);
    __m256d* column = costs + static_cast<std::ptrdiff_t>(j) * kSlots + g;
    column[0] = _mm256_permute2f128_pd(ab0, cd0, 0x20);
    column[kSlots] = _mm256_permute2f128_pd(ab1, cd1, 0x20);
    column[2 * kSlots] = _mm256_permute2f128_pd(ab0, cd0, 0x31);
    column[3 * kSlots] = _mm256_permute2f128_pd(ab1, cd1, 0x31);
  }
}

// Row 0 of the windows of slots first .. first + G - 1 into their rolling
// rows, together so that their chains overlap; end[k] = acc(0, N - 1) of
// slot first + k.
template <int G>
void firstRows(const DoubledRows& rows, const Slot* slots, int first, __m256d penaltyLanes,
               __m256d* acc, __m256d* costs, __m256d* end) {
  const std::int32_t N = rows.N;
  const double* direct[G];
  bool consecutive[G];
  __m256d left[G];
  forEachGroup<G>([&](int k) {
    const Slot& slot = slots[first + k];
    consecutive[k] = slot.consecutive;
    direct[k] = rowOf(rows, 0) + slot.shifts[0];
    if (!slot.consecutive) costRowOfSlot(rows, slot, 0, first + k, costs);
  });
  const auto cost = [&](int k, std::int32_t j) {
    return consecutive[k] ? _mm256_loadu_pd(direct[k] + j)
                          : costs[static_cast<std::ptrdiff_t>(j) * kSlots + first + k];
  };
  forEachGroup<G>([&](int k) {
    left[k] = cost(k, 0);
    acc[first + k] = left[k];
  });
  for (std::int32_t j = 1; j < N; ++j) {
    forEachGroup<G>([&](int k) {
      left[k] = _mm256_add_pd(_mm256_add_pd(left[k], cost(k, j)), penaltyLanes);
      acc[static_cast<std::ptrdiff_t>(j) * kSlots + first + k] = left[k];
    });
  }
  forEachGroup<G>([&](int k) { end[k] = left[k]; });
}

// One row of the G active slots, each at its own row (>= 1), when every
// slot's shifts are consecutive: costs loaded straight from the doubled rows.
// The chain through acc(i, j - 1) is one add and the choice; the G
// independent slots keep the pipes busy meanwhile. Returns, per slot,
// acc(i, N - 1) in last.
template <int G, bool kNeverNaN>
void rowOfSlots(const DoubledRows& rows, const Slot* slots, __m256d penaltyLanes, __m256d* acc,
                __m256d* last) {
  const std::int32_t N = rows.N;
  __m256d left[G];
  __m256d upLeft[G];
  const double* direct[G];
  forEachGroup<G>([&](int g) {
    const Slot& slot = slots[g];
    direct[g] = rowOf(rows, slot.row) + slot.shifts[0];
    const __m256d c = _mm256_loadu_pd(direct[g]);
    upLeft[g] = acc[g];
    left[g] = _mm256_add_pd(_mm256_add_pd(c, upLeft[g]), penaltyLanes);
    acc[g] = left[g];
  });
  for (std::int32_t j = 1; j < N; ++j) {
    __m256d* accColumn = acc + static_cast<std::ptrdiff_t>(j) * kSlots;
    forEachGroup<G>([&](int g) {
      const __m256d c = _mm256_loadu_pd(direct[g] + j);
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
  forEachGroup<G>([&](int g) { last[g] = left[g]; });
}

// The row of the G active slots when some group's shifts are not
// consecutive: four columns at a time, slot by slot, each slot's costs of
// those columns loaded (and transposed, for shifts that are not consecutive)
// into registers right before its four cells. The slots' chains still
// overlap in the core's reordering window.
template <int G, bool kNeverNaN>
void rowOfSlotsGathered(const DoubledRows& rows, const Slot* slots, __m256d penaltyLanes,
                        __m256d* acc, __m256d* last) {
  const std::int32_t N = rows.N;
  __m256d left[G];
  __m256d upLeft[G];
  const double* lane[G][4];
  bool consecutive[G];
  // cost(i, j) of slot g's four lanes.
  const auto one = [&](int g, std::int32_t j) {
    return consecutive[g]
               ? _mm256_loadu_pd(lane[g][0] + j)
               : _mm256_set_pd(lane[g][3][j], lane[g][2][j], lane[g][1][j], lane[g][0][j]);
  };
  const auto cell = [&](int g, std::int32_t j, __m256d c) {
    __m256d* up = acc + static_cast<std::ptrdiff_t>(j) * kSlots + g;
    const __m256d above = *up;
    const __m256d diagonal = exactAdd(upLeft[g], c);
    const __m256d down = _mm256_add_pd(exactAdd(above, c), penaltyLanes);
    const __m256d right = _mm256_add_pd(_mm256_add_pd(penaltyLanes, c), left[g]);
    left[g] = chooseValue<kNeverNaN>(diagonal, down, right);
    *up = left[g];
    upLeft[g] = above;
  };
  forEachGroup<G>([&](int g) {
    const Slot& slot = slots[g];
    const double* row = rowOf(rows, slot.row);
    for (int l = 0; l < 4; ++l) lane[g][l] = row + slot.shifts[l];
    consecutive[g] = slot.consecutive;
    upLeft[g] = acc[g];
    left[g] = _mm256_add_pd(_mm256_add_pd(one(g, 0), upLeft[g]), penaltyLanes);
    acc[g] = left[g];
  });
  std::int32_t j = 1;
  // Loads reach column j + 3 <= N - 1 of a lane: within the doubled row.
  for (; j + 4 <= N; j += 4) {
    forEachGroup<G>([&](int g) {
      if (consecutive[g]) {
        cell(g, j, _mm256_loadu_pd(lane[g][0] + j));
        cell(g, j + 1, _mm256_loadu_pd(lane[g][0] + j + 1));
        cell(g, j + 2, _mm256_loadu_pd(lane[g][0] + j + 2));
        cell(g, j + 3, _mm256_loadu_pd(lane[g][0] + j + 3));
      } else {
        // Two columns at a time: columns j, j + 1 of lanes 0 and 2 and of
        // lanes 1 and 3 in 128-bit halves, then unpacked within the halves.
        const __m256d ac0 = pairOfHalves(lane[g][0] + j, lane[g][2] + j);
        const __m256d bd0 = pairOfHalves(lane[g][1] + j, lane[g][3] + j);
        const __m256d ac1 = pairOfHalves(lane[g][0] + j + 2, lane[g][2] + j + 2);
        const __m256d bd1 = pairOfHalves(lane[g][1] + j + 2, lane[g][3] + j + 2);
        cell(g, j, _mm256_unpacklo_pd(ac0, bd0));
        cell(g, j + 1, _mm256_unpackhi_pd(ac0, bd0));
        cell(g, j + 2, _mm256_unpacklo_pd(ac1, bd1));
        cell(g, j + 3, _mm256_unpackhi_pd(ac1, bd1));
      }
    });
  }
  for (; j < N; ++j) forEachGroup<G>([&](int g) { cell(g, j, one(g, j)); });
  forEachGroup<G>([&](int g) { last[g] = left[g]; });
}

// The smallest acc of slot g's row, from its rolling row: a pass apart from
// the row's loop, whose registers are all taken.
inline __m256d rowMinimum(const __m256d* acc, int g, std::int32_t N) {
  __m256d even = acc[g];
  __m256d odd = even;
  std::int32_t j = 1;
  for (; j + 1 < N; j += 2) {
    even = _mm256_min_pd(even, acc[j * kSlots + g]);
    odd = _mm256_min_pd(odd, acc[(j + 1) * kSlots + g]);
  }
  if (j < N) even = _mm256_min_pd(even, acc[j * kSlots + g]);
  return _mm256_min_pd(even, odd);
}

// The least acc(i, j) + bound(shift + j mod N) of each of slot g's lanes,
// bounds being row i of TotalsPruning::cellBounds (floats as their bits).
inline __m256d cellBound(const __m256d* acc, int g, std::int32_t N, const std::int32_t* shifts,
                         bool consecutive, const std::int32_t* bounds) {
  const auto at = [&](std::int32_t c) {
    float value;
    std::memcpy(&value, bounds + (c >= N ? c - N : c), sizeof value);
    return static_cast<double>(value);
  };
  const auto four = [&](std::int32_t c) {
    return _mm256_cvtps_pd(
        _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bounds + c))));
  };
  __m256d least = _mm256_set1_pd(HUGE_VAL);
  const auto take = [&](std::int32_t j, __m256d bound) {
    least = _mm256_min_pd(least, _mm256_add_pd(acc[j * kSlots + g], bound));
  };
  std::int32_t j = 0;
  if (consecutive) {
    // Lanes at columns x .. x + 3 (x <= N - 4): unwrapped, then straddling
    // the end of the row, then wrapped.
    const std::int32_t x = shifts[0];
    for (; j < N - x - 3; ++j) take(j, four(x + j));
    for (; j < N - x; ++j)
      take(j, _mm256_setr_pd(at(x + j), at(x + j + 1), at(x + j + 2), at(x + j + 3)));
    for (; j < N; ++j) take(j, four(x + j - N));
  } else {
    for (; j < N; ++j)
      take(j, _mm256_setr_pd(at(shifts[0] + j), at(shifts[1] + j), at(shifts[2] + j),
                             at(shifts[3] + j)));
  }
  return least;
}

// One row of count active slots (1 .. kSlots), through the form that fits:
// rowOfSlots when every slot's shifts are consecutive (direct), else
// rowOfSlotsGathered, each made for the count.
template <bool kNeverNaN>
using RowOfSlots = void (*)(const DoubledRows& rows, const Slot* slots, __m256d penaltyLanes,
                            __m256d* acc, __m256d* last);
template <bool kNeverNaN>
constexpr RowOfSlots<kNeverNaN> kRowOfSlots[kSlots][2] = {
    {rowOfSlotsGathered<1, kNeverNaN>, rowOfSlots<1, kNeverNaN>},
    {rowOfSlotsGathered<2, kNeverNaN>, rowOfSlots<2, kNeverNaN>},
    {rowOfSlotsGathered<3, kNeverNaN>, rowOfSlots<3, kNeverNaN>},
    {rowOfSlotsGathered<4, kNeverNaN>, rowOfSlots<4, kNeverNaN>}};

template <bool kNeverNaN>
void rowOfSlotsCount(int count, bool direct, const DoubledRows& rows, const Slot* slots,
                     __m256d penaltyLanes, __m256d* acc, __m256d* last) {
  kRowOfSlots<kNeverNaN>[count - 1][direct ? 1 : 0](rows, slots, penaltyLanes, acc, last);
}

// The group list through up to slotCount slots.
template <bool kNeverNaN, bool kPrune>
void sweepGroups(const DoubledRows& rows, double penalty, const std::int32_t* laneShifts,
                 std::int32_t groupCount, TotalsPruning* pruning, double* laneTotals,
                 std::uint8_t* groupStopped, double* scratch, int slotCount) {
  const std::int32_t M = rows.M;
  const std::int32_t N = rows.N;
  const std::size_t columns = (static_cast<std::size_t>(N) + 3) / 4 * 4;
  const __m256d penaltyLanes = _mm256_set1_pd(penalty);
  __m256d* acc = reinterpret_cast<__m256d*>(scratch);
  __m256d* costs = acc + columns * kSlots;
  Slot slots[kSlots];
  int activeCount = 0;
  std::int32_t next = 0;
  __m256d stopAbove = _mm256_set1_pd(pruning->stopAbove);

  // A group's lanes are done: their totals, and a tighter bound for the rest.
  const auto finish = [&](const Slot& slot, __m256d total) {
    _mm256_storeu_pd(laneTotals + 4 * static_cast<std::ptrdiff_t>(slot.group), total);
    groupStopped[slot.group] = 0;
    if (kPrune) {
      for (int l = 0; l < 4; ++l)
        tightenPruning(pruning, slot.shifts[l], laneTotals[4 * slot.group + l]);
      stopAbove = _mm256_set1_pd(pruning->stopAbove);
    }
  };
  // Rows are checked only now and then: a slot's next check is where its
  // bound, growing as it did so far, would pass the threshold, but at least
  // two rows on. The guess only decides speed.
  const std::int32_t firstCheck = M / 64 > 1 ? M / 64 : 1;
  const auto nextCheck = [&](std::int32_t row, double bound) {
    const double grown = bound - pruning->laterRows[0];
    const double rowsToGo = static_cast<double>(M - 1 - row);
    double gap = rowsToGo / 2;
    if (grown > 0.0) {
      const double perRow = grown / row;
      const double guess = 0.75 * (pruning->stopAbove - bound) / perRow;
      gap = guess < gap ? guess : gap;
    }
    const double most = M / 16 > 1 ? M / 16 : 1;
    gap = gap < 2.0 ? 2.0 : (gap > most ? most : gap);
    return row + static_cast<std::int32_t>(gap);
  };
  // Frees slot g: the last active slot moves into its place, rolling row
  // included.
  const auto release = [&](int g) {
    const int moved = --activeCount;
    if (g == moved) return;
    slots[g] = slots[moved];
    for (std::int32_t j = 0; j < N; ++j) acc[j * kSlots + g] = acc[j * kSlots + moved];
  };
  while (true) {
    // Idle slots take the next groups; their first rows run together.
    const int first = activeCount;
    int started = 0;
    while (first + started < slotCount && next < groupCount) {
      Slot& slot = slots[first + started++];
      slot.group = next++;
      slot.shifts = laneShifts + 4 * static_cast<std::ptrdiff_t>(slot.group);
      const std::int32_t* s = slot.shifts;
      // Without a wrap, lane 3 reads at most column 2N - 1.
      slot.consecutive = s[0] <= N - 4 && s[1] == s[0] + 1 && s[2] == s[0] + 2 && s[3] == s[0] + 3;
      slot.row = 1;
      slot.nextCheck = firstCheck;
    }
    if (started > 0) {
      __m256d end[kSlots];
      switch (started) {
        case 1:
          firstRows<1>(rows, slots, first, penaltyLanes, acc, costs, end);
          break;
        case 2:
          firstRows<2>(rows, slots, first, penaltyLanes, acc, costs, end);
          break;
        case 3:
          firstRows<3>(rows, slots, first, penaltyLanes, acc, costs, end);
          break;
        default:
          firstRows<4>(rows, slots, first, penaltyLanes, acc, costs, end);
          break;
      }
      if (M == 1) {
        for (int k = 0; k < started; ++k) finish(slots[first + k], end[k]);
        continue;
      }
      activeCount += started;
    }
    if (activeCount == 0) {
      break;
    }
    bool direct = true;
    for (int g = 0; g < activeCount; ++g) direct &= slots[g].consecutive;
    __m256d last[kSlots];
    rowOfSlotsCount<kNeverNaN>(activeCount, direct, rows, slots, penaltyLanes, acc, last);
    for (int g = activeCount - 1; g >= 0; --g) {
      Slot& slot = slots[g];
      const std::int32_t row = slot.row++;  // the row just computed
      if (row == M - 1) {
        finish(slot, last[g]);
        release(g);
      } else if (kPrune && row >= slot.nextCheck) {
        // The cells' bounds where the driver has them (row <= M - 2 here),
        // for groups of consecutive shifts, which load them as vectors (lane
        // by lane, they cost a lone group more than they saved).
        const __m256d bound =
            pruning->cellBounds != nullptr && slot.consecutive
                ? cellBound(acc, g, N, slot.shifts, slot.consecutive,
                            pruning->cellBounds + static_cast<std::ptrdiff_t>(row - 1) * N)
                : _mm256_add_pd(rowMinimum(acc, g, N), _mm256_set1_pd(pruning->laterRows[row]));
        if (_mm256_movemask_pd(_mm256_cmp_pd(bound, stopAbove, _CMP_GT_OQ)) == 0xF) {
          _mm256_storeu_pd(laneTotals + 4 * static_cast<std::ptrdiff_t>(slot.group), bound);
          groupStopped[slot.group] = 1;
          release(g);
        } else {
          double lanes[4];
          _mm256_storeu_pd(lanes, bound);
          double least = lanes[0];
          for (int l = 1; l < 4; ++l) least = lanes[l] < least ? lanes[l] : least;
          slot.nextCheck = nextCheck(row, least);
        }
      }
    }
  }
}

}  // namespace

namespace {

// The least of values[0 .. N - 1], N >= 4 (no NaN: min is the comparison).
inline double leastOf(const double* values, std::int32_t N) {
  __m256d low = _mm256_loadu_pd(values);
  std::int32_t c = 4;
  for (; c + 4 <= N; c += 4) low = _mm256_min_pd(low, _mm256_loadu_pd(values + c));
  const __m128d half = _mm_min_pd(_mm256_castpd256_pd128(low), _mm256_extractf128_pd(low, 1));
  double smallest = _mm_cvtsd_f64(_mm_min_sd(half, _mm_unpackhi_pd(half, half)));
  for (; c < N; ++c) smallest = values[c] < smallest ? values[c] : smallest;
  return smallest;
}

}  // namespace

// bandTotals with the four shifts in the lanes of one vector: the same sums
// and the same choice (min of min, which for values that are never NaN is
// the scalar choice's value).
void bandTotalsAvx2(const DoubledRows& rows, double penalty, const std::int32_t* shifts,
                    const std::int32_t* low, const std::int32_t* high, double* rollingRows,
                    double* out) {
  static_assert(kBandedShifts == 4, "one shift per lane");
  const std::int32_t M = rows.M;
  const std::int32_t N = rows.N;
  const std::ptrdiff_t stride = 2 * static_cast<std::ptrdiff_t>(N);
  const __m256d inf = _mm256_set1_pd(HUGE_VAL);
  const __m256d penaltyLanes = _mm256_set1_pd(penalty);
  const double* cost[4];
  for (int k = 0; k < 4; ++k) cost[k] = rows.data + shifts[k];
  const auto costs = [&](std::ptrdiff_t at) {
    return _mm256_set_pd(cost[3][at], cost[2][at], cost[1][at], cost[0][at]);
  };
  double* acc = rollingRows;
  for (std::int32_t j = 0; j < N; ++j) _mm256_storeu_pd(acc + 4 * j, inf);
  __m256d left = costs(0);
  _mm256_storeu_pd(acc, left);
  for (std::int32_t j = 1; j <= high[0]; ++j) {
    left = _mm256_add_pd(_mm256_add_pd(left, costs(j)), penaltyLanes);
    _mm256_storeu_pd(acc + 4 * j, left);
  }
  for (std::int32_t i = 1; i < M; ++i) {
    const std::ptrdiff_t rowStart = i * stride;
    const std::int32_t lo = low[i], hi = high[i];
    __m256d upLeft = lo > 0 ? _mm256_loadu_pd(acc + 4 * (lo - 1)) : inf;
    left = inf;
    for (std::int32_t j = low[i - 1]; j < lo; ++j) _mm256_storeu_pd(acc + 4 * j, inf);
    std::int32_t j = lo;
    if (lo == 0) {
      upLeft = _mm256_loadu_pd(acc);
      left = _mm256_add_pd(_mm256_add_pd(costs(rowStart), upLeft), penaltyLanes);
      _mm256_storeu_pd(acc, left);
      j = 1;
    }
    for (; j <= hi; ++j) {
      const __m256d here = costs(rowStart + j);
      const __m256d up = _mm256_loadu_pd(acc + 4 * j);
      const __m256d diagonal = _mm256_add_pd(upLeft, here);
      const __m256d down = _mm256_add_pd(_mm256_add_pd(up, here), penaltyLanes);
      const __m256d right = _mm256_add_pd(_mm256_add_pd(penaltyLanes, here), left);
      left = _mm256_min_pd(_mm256_min_pd(right, down), diagonal);
      _mm256_storeu_pd(acc + 4 * j, left);
      upLeft = up;
    }
  }
  _mm256_storeu_pd(out, _mm256_loadu_pd(acc + 4 * (N - 1)));
}

// ringLaterRows with the steps out of a row four columns per vector: the
// same sums and the same choices, so the same values.
bool ringLaterRowsAvx2(const DoubledRows& rows, double penalty, double* laterRows,
                       double* ringStart, std::int32_t* cellBounds, double* scratch,
                       const RingDecline* decline) {
  const std::int32_t N = rows.N;
  const __m256d penaltyLanes = _mm256_set1_pd(penalty);
  return ringRows(
      rows, laterRows, ringStart, cellBounds, scratch, decline,
      [&](const double* cost, const double* below, double* leave, double* right,
          std::int32_t* bounds) {
        std::int32_t c = 0;
        for (; c + 4 <= N; c += 4) {
          const __m256d here = _mm256_loadu_pd(cost + c);
          const __m256d down = _mm256_add_pd(penaltyLanes, _mm256_loadu_pd(below + c));
          const __m256d onward = _mm256_min_pd(_mm256_loadu_pd(below + c + 1), down);
          _mm256_storeu_pd(leave + c, _mm256_add_pd(here, onward));
          _mm256_storeu_pd(right + c, _mm256_add_pd(here, penaltyLanes));
          if (bounds != nullptr) {
            // cellBoundOf in four lanes.
            const __m256d scaled = _mm256_mul_pd(onward, _mm256_set1_pd(1.0 - 0x1p-20));
            const __m256d kept = _mm256_cmp_pd(scaled, _mm256_set1_pd(0x1p-100), _CMP_GE_OQ);
            const __m128 narrow = _mm256_cvtpd_ps(_mm256_and_pd(scaled, kept));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bounds + c), _mm_castps_si128(narrow));
          }
        }
        ringLeaveColumns(cost, below, penalty, c, N, leave, right, bounds);
        // The first column of the least, as ringSweepStart finds it.
        const double least = leastOf(leave, N);
        const __m256d leastLanes = _mm256_set1_pd(least);
        std::int32_t start = 0;
        while (start + 4 <= N && _mm256_movemask_pd(_mm256_cmp_pd(_mm256_loadu_pd(leave + start),
                                                                  leastLanes, _CMP_EQ_OQ)) == 0)
          start += 4;
        while (leave[start] != least) ++start;
        return start;
      });
}

bool windowTotalsAvx2(const TotalsKernelArgs& args) {
  const DoubledRows& rows = args.rows;
  const double penalty = args.penalty;
  const std::int32_t* laneShifts = args.laneShifts;
  const std::int32_t groupCount = args.groupCount;
  TotalsPruning* pruning = args.pruning;
  double* laneTotals = args.laneTotals;
  std::uint8_t* groupStopped = args.groupStopped;
  if (avx2TotalsScratchDoubles(rows.N) > args.scratchDoubles) return false;
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(args.scratch);
  double* aligned = args.scratch + ((32 - address % 32) % 32) / sizeof(double);
  const int slots = kSlots;
  if (pruning->laterRows != nullptr) {
    // Pruning requires costs that are never NaN.
    sweepGroups<true, true>(rows, penalty, laneShifts, groupCount, pruning, laneTotals,
                            groupStopped, aligned, slots);
  } else if (args.candidatesNeverNaN) {
    sweepGroups<true, false>(rows, penalty, laneShifts, groupCount, pruning, laneTotals,
                             groupStopped, aligned, slots);
  } else {
    sweepGroups<false, false>(rows, penalty, laneShifts, groupCount, pruning, laneTotals,
                              groupStopped, aligned, slots);
  }
  return true;
}

}  // namespace ringmatch
