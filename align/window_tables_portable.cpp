// Portable kernel of the table fill: strips of four window columns filled
// along their anti-diagonals, so that four cells that do not depend on each
// other are in flight at once, and the choice and its link code made without
// branches (on random costs it is a coin toss, and a mispredicted branch costs
// more than the cell). The same adds in the same grouping and the same
// comparisons as the scalar recurrence, NaN included.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "align/window_tables_kernels.h"

namespace ringmatch {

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

void fillTablesPortable(const AlignWorkspace& workspace, const RotatedWindow& window,
                        double penalty) {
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

}  // namespace ringmatch
