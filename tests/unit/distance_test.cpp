// absDiffMatrix and tentDiffMatrix against their worked examples and stated properties.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "distance/column_distance.h"

using namespace ringmatch;

namespace {

using Kernel = void (*)(const ColumnMatrix&, const ColumnMatrix&, double*, Isa);
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<double> run(Kernel kernel, const std::vector<double>& a, int d, int nA,
                        const std::vector<double>& b, int dB, int nB) {
  // Both kernels sum absolute values, so no result can be negative: an element left at -1 was
  // never written.
  std::vector<double> D(static_cast<std::size_t>(nA) * nB, -1.0);
  // The row count d comes from A; dB is only the step between B's columns and may exceed d.
  kernel(ColumnMatrix{a.data(), d, nA}, ColumnMatrix{b.data(), dB, nB}, D.data(), bestIsa());
  return D;
}

// The worked example: A is 3 x 2, B is 3 x 3, both listed column by column.
const std::vector<double> kA = {1, 2, 3, 0, 4, 1};
const std::vector<double> kB = {1, 0, 5, 2, 4, 1, 0, 1, 2};

TEST(ColumnDistance, WorkedExamplesInStorageOrder) {
  // D is column-major with A's index running fastest. Its second element pairs A's column (0, 4,
  // 1) with B's column (1, 0, 5): 1 + 4 + 4 = 9.
  EXPECT_EQ(run(absDiffMatrix, kA, 3, 2, kB, 3, 3), (std::vector<double>{4, 9, 5, 2, 3, 4}));
  // For three rows the weights are 1, 2, 1 and divide the differences, so the same pair gives 1/1
  // + 4/2 + 4/1 = 7.
  EXPECT_EQ(run(tentDiffMatrix, kA, 3, 2, kB, 3, 3), (std::vector<double>{3, 7, 4, 2, 2.5, 2.5}));
}

TEST(ColumnDistance, RowsOfBBeyondDAreNotRead) {
  // B with a fourth row; NaN there would show in D if it were read.
  std::vector<double> b4;
  for (int j = 0; j < 3; ++j) {
    b4.insert(b4.end(), kB.begin() + 3 * j, kB.begin() + 3 * j + 3);
    b4.push_back(kNaN);
  }
  for (Kernel kernel : {absDiffMatrix, tentDiffMatrix})
    EXPECT_EQ(run(kernel, kA, 3, 2, b4, 4, 3), run(kernel, kA, 3, 2, kB, 3, 3));
}

TEST(ColumnDistance, TentWeights) {
  const std::vector<std::vector<double>> weights = {
      {1}, {1, 1}, {1, 2, 1}, {1, 2, 2, 1}, {1, 2, 3, 2, 1}, {1, 2, 3, 3, 2, 1}};
  for (int d = 1; d <= 6; ++d) {
    // Column k of A is the unit vector e_k; against a zero column D(k) = 1 / w(k).
    std::vector<double> a(d * d, 0.0);
    for (int k = 0; k < d; ++k) a[k + k * d] = 1.0;
    const std::vector<double> zero(d, 0.0);
    const std::vector<double> D = run(tentDiffMatrix, a, d, d, zero, d, 1);
    // Exact equality is fair here: the other rows add exact zeros, leaving one correctly rounded
    // quotient, such as 1/3 at d = 5, k = 2.
    for (int k = 0; k < d; ++k) EXPECT_EQ(D[k], 1.0 / weights[d - 1][k]) << "d " << d << " k " << k;
  }
}

TEST(ColumnDistance, TransposeAndTentEqualsAbsForShortDescriptors) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> value(-3.0, 3.0);
  for (int d : {1, 2, 5}) {
    const int nA = 4, nB = 6;
    std::vector<double> a(d * nA), b(d * nB);
    for (double& x : a) x = value(random);
    for (double& x : b) x = value(random);
    for (Kernel kernel : {absDiffMatrix, tentDiffMatrix}) {
      const auto ab = run(kernel, a, d, nA, b, d, nB);
      const auto ba = run(kernel, b, d, nB, a, d, nA);
      // Swapping the arguments only flips the sign of each difference before its absolute value is
      // taken, and the rows are still added in the same order, so even the rounding must match.
      for (int i = 0; i < nA; ++i)
        for (int j = 0; j < nB; ++j) EXPECT_EQ(ab[i + j * nA], ba[j + i * nB]);
    }
    // With one or two rows every tent weight is 1, so both kernels add the same terms.
    if (d <= 2) {
      EXPECT_EQ(run(tentDiffMatrix, a, d, nA, b, d, nB), run(absDiffMatrix, a, d, nA, b, d, nB));
    }
  }
}

TEST(ColumnDistance, NaNAndInfinity) {
  struct Case {
    double a, b;
    bool nan;
  };
  // Infinities of equal sign subtract to NaN, while opposite signs or one finite operand leave an
  // infinite difference. The pair sits in the middle row, where the tent weight is 2, and halving
  // infinity changes nothing.
  const Case cases[] = {{kNaN, 1.0, true},    {1.0, kNaN, true},    {kInf, kInf, true},
                        {-kInf, -kInf, true}, {kInf, -kInf, false}, {-kInf, 2.0, false},
                        {3.0, kInf, false}};
  for (Kernel kernel : {absDiffMatrix, tentDiffMatrix}) {
    for (const Case& c : cases) {
      const std::vector<double> a = {0.5, c.a, 0.0}, b = {0.0, c.b, 0.25};
      const double D = run(kernel, a, 3, 1, b, 3, 1)[0];
      if (c.nan) {
        EXPECT_TRUE(std::isnan(D)) << c.a << " " << c.b;
      } else {
        EXPECT_EQ(D, kInf) << c.a << " " << c.b;
      }
    }
  }
}

TEST(ColumnDistance, EmptyShapes) {
  for (Kernel kernel : {absDiffMatrix, tentDiffMatrix}) {
    EXPECT_TRUE(run(kernel, {}, 3, 0, kB, 3, 3).empty());
    EXPECT_TRUE(run(kernel, kA, 3, 2, {}, 3, 0).empty());
    // With no rows each sum is empty, yet all 2 * 3 elements must still be overwritten with 0.
    EXPECT_EQ(run(kernel, {}, 0, 2, {}, 0, 3), std::vector<double>(6, 0.0));
  }
}

}  // namespace
