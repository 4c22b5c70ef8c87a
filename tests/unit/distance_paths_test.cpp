// Every kernel path this machine runs against the plain definitions, bit for
// bit, on random and edge inputs. A path the CPU lacks is skipped.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dispatch/isa.h"
#include "distance/column_distance.h"
#include "distance/column_distance_kernels.h"
#include "tests/double_bits.h"
#include "tests/reference/plain_distance.h"

using namespace ringmatch;

namespace {

using Kernel = void (*)(const ColumnMatrix&, const ColumnMatrix&, double*, Isa);
using Plain = double (*)(const double*, const double*, std::int32_t);

struct KernelUnderTest {
  const char* name;
  Kernel kernel;
  Plain plain;
};
const KernelUnderTest kKernels[] = {{"absDiffMatrix", absDiffMatrix, plainAbsDiff},
                                    {"tentDiffMatrix", tentDiffMatrix, plainTentDiff}};

// Values whose sums come out differently if anything is reassociated: signs
// and magnitudes spread over many binades.
double spreadValue(std::mt19937_64& random) {
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  std::uniform_int_distribution<int> exponent(-30, 30);
  const double x = std::ldexp(mantissa(random), exponent(random));
  return (random() & 1) ? -x : x;
}

// Edge values: zeros of both signs, ties, subnormals, the largest finite
// values, infinities, and NaNs of both signs with different payloads (one
// signalling).
const double kEdgeValues[] = {
    0.0,
    -0.0,
    1.0,
    -1.0,
    1.0 + DBL_EPSILON,
    0.5,
    3.0,
    DBL_TRUE_MIN,
    -DBL_TRUE_MIN,
    3 * DBL_TRUE_MIN,
    DBL_MIN,
    -DBL_MIN / 3,
    DBL_MAX,
    -DBL_MAX,
    HUGE_VAL,
    -HUGE_VAL,
    bitsToDouble(0x7ff8000000000000ull),
    bitsToDouble(0xfff8000000000000ull),
    bitsToDouble(0x7ff80000000abcdeull),
    bitsToDouble(0xfff4000000000123ull),
};

// The edges of the range in which tentdiff divides through the reciprocal of
// the weight: the limits themselves and their neighbours on the inside, so
// that differences reach their smallest (2^-852) and largest (2^1023) values.
const double kReciprocalEdgeValues[] = {
    kTentReciprocalLow,
    -kTentReciprocalLow,
    std::nextafter(kTentReciprocalLow, 1.0),
    -std::nextafter(kTentReciprocalLow, 1.0),
    kTentReciprocalHigh,
    -kTentReciprocalHigh,
    std::nextafter(kTentReciprocalHigh, 0.0),
    -std::nextafter(kTentReciprocalHigh, 0.0),
    0.0,
    -0.0,
};

// A column-major matrix inside a larger buffer, starting `offset` doubles in so
// that its data is not 32-byte aligned; the rows beyond `rowsUsed` hold NaN,
// which would show in D if a kernel read them.
struct Matrix {
  std::vector<double> storage;
  ColumnMatrix view;
};

// kReciprocalEdge: spread values with a tenth from kReciprocalEdgeValues, all
// inside the reciprocal's range.
enum class Fill { kSpread, kEdge, kMixed, kReciprocalEdge };

Matrix makeMatrix(std::int32_t rowsUsed, std::int32_t rows, std::int32_t cols, int offset,
                  Fill fill, std::mt19937_64& random) {
  Matrix m;
  m.storage.assign(static_cast<std::size_t>(rows) * cols + offset + 4, 7.0);
  std::uniform_int_distribution<std::size_t> edgeIndex(0, std::size(kEdgeValues) - 1);
  std::uniform_int_distribution<int> percent(0, 99);
  double* data = m.storage.data() + offset;
  for (std::int32_t j = 0; j < cols; ++j) {
    for (std::int32_t k = 0; k < rows; ++k) {
      double& x = data[k + static_cast<std::size_t>(j) * rows];
      if (k >= rowsUsed) {
        x = NAN;
      } else if (fill == Fill::kEdge || (fill == Fill::kMixed && percent(random) < 4)) {
        x = kEdgeValues[edgeIndex(random)];
      } else if (fill == Fill::kReciprocalEdge && percent(random) < 10) {
        x = kReciprocalEdgeValues[random() % std::size(kReciprocalEdgeValues)];
      } else {
        x = spreadValue(random);
      }
    }
  }
  m.view = ColumnMatrix{data, rows, cols};
  return m;
}

struct Shape {
  std::int32_t d, dB, nA, nB;
  int offsetA, offsetB;
  Fill fill;
};

std::string describe(const Shape& s) {
  return "d " + std::to_string(s.d) + " dB " + std::to_string(s.dB) + " nA " +
         std::to_string(s.nA) + " nB " + std::to_string(s.nB) + " offsets " +
         std::to_string(s.offsetA) + "," + std::to_string(s.offsetB) + " fill " +
         std::to_string(static_cast<int>(s.fill));
}

class DistancePaths : public ::testing::TestWithParam<Isa> {
 protected:
  void SetUp() override {
    if (!isaSupported(GetParam())) GTEST_SKIP() << "this CPU lacks the path";
  }

  // Runs both kernels on one shape and compares every element's bits with the
  // plain definition; D starts filled with a marker so that unwritten elements show.
  void expectPlainBits(const Shape& s, std::mt19937_64& random) {
    const Matrix A = makeMatrix(s.d, s.d, s.nA, s.offsetA, s.fill, random);
    const Matrix B = makeMatrix(s.d, s.dB, s.nB, s.offsetB, s.fill, random);
    for (const KernelUnderTest& k : kKernels) {
      std::vector<double> D(static_cast<std::size_t>(s.nA) * s.nB + 1, -123.0);
      k.kernel(A.view, B.view, D.data(), GetParam());
      for (std::int32_t j = 0; j < s.nB; ++j) {
        for (std::int32_t i = 0; i < s.nA; ++i) {
          const double expected = k.plain(A.view.data + static_cast<std::ptrdiff_t>(i) * s.d,
                                          B.view.data + static_cast<std::ptrdiff_t>(j) * s.dB, s.d);
          const double got = D[i + static_cast<std::size_t>(j) * s.nA];
          ASSERT_EQ(doubleToBits(got), doubleToBits(expected))
              << k.name << " " << describe(s) << " at (" << i << ", " << j << "): " << got << " vs "
              << expected;
        }
      }
      EXPECT_EQ(D.back(), -123.0) << k.name << " wrote past D, " << describe(s);
    }
  }
};

TEST_P(DistancePaths, EveryShapeUpToNineColumns) {
  std::mt19937_64 random(11);
  for (std::int32_t d : {0, 1, 2, 3, 4, 5, 7, 8, 9, 13}) {
    for (std::int32_t nA = 0; nA <= 9; ++nA) {
      for (std::int32_t nB = 0; nB <= 9; ++nB) {
        const int offset = (nA + nB) % 4;
        expectPlainBits({d, d + (nB % 3), nA, nB, offset, 3 - offset, Fill::kMixed}, random);
      }
    }
  }
}

TEST_P(DistancePaths, RandomAndEdgeValues) {
  std::mt19937_64 random(12);
  const Shape shapes[] = {
      {60, 60, 37, 21, 0, 0, Fill::kSpread},
      {61, 64, 33, 17, 1, 3, Fill::kSpread},
      {12, 12, 40, 40, 2, 1, Fill::kMixed},
      {6, 9, 25, 19, 3, 2, Fill::kEdge},
      {256, 256, 13, 11, 1, 1, Fill::kMixed},
      {255, 300, 9, 10, 0, 3, Fill::kMixed},
      {1, 1, 50, 50, 1, 0, Fill::kEdge},
      {2, 2, 30, 30, 0, 1, Fill::kEdge},
      {1024, 1024, 138, 9, 2, 2, Fill::kSpread},  // A in more than one chunk
      // Weights past the reciprocal table (2049 and 2050), many slices of rows.
      {4099, 4100, 9, 13, 1, 2, Fill::kSpread},
      {60, 60, 37, 21, 0, 0, Fill::kReciprocalEdge},
      {7, 7, 30, 30, 3, 1, Fill::kReciprocalEdge},
  };
  for (const Shape& s : shapes) expectPlainBits(s, random);
}

// Each element pair (a, b) at each position k of a column of d = 1024 (every
// weight 1 .. 512) and d = 1023, all other elements 0: D(k, 0) is that one
// quotient. The pairs cover every class of difference: zeros, subnormals,
// the reciprocal's range and just past its ends, the largest finite values,
// overflow, infinities and NaN.
TEST_P(DistancePaths, EveryDifferenceClassAtEveryWeight) {
  const double low = kTentReciprocalLow;
  const double high = kTentReciprocalHigh;
  const double nan = bitsToDouble(0x7ff80000000abcdeull);
  const double pairs[][2] = {
      {0.0, 0.0},
      {-0.0, 0.0},
      {0.0, -0.0},
      {DBL_TRUE_MIN, 0.0},
      {-3 * DBL_TRUE_MIN, 0.0},
      {DBL_MIN - DBL_TRUE_MIN, 0.0},
      {DBL_MIN, 0.0},
      {-DBL_MIN, DBL_TRUE_MIN},
      {std::nextafter(low, 0.0), 0.0},  // just below the reciprocal's range
      {low, 0.0},
      {-low, 0.0},
      {std::nextafter(low, 1.0), low},  // the smallest difference it takes: 2^-852
      {low, -low},
      {1.0, 0.0},
      {-1.0, 0.0},
      {3.0, 1.0},
      {1.0 + DBL_EPSILON, 0.0},
      {1.0 / 3.0, 0.0},
      {0x1.fffffffffffffp+0, 0.0},
      {high, 0.0},
      {high, -high},  // the largest difference it takes: 2^1023
      {std::nextafter(high, 0.0), -high},
      {std::nextafter(high, HUGE_VAL), 0.0},  // just above it
      {DBL_MAX, 0.0},
      {-DBL_MAX, 0.0},
      {DBL_MAX, -DBL_MAX},  // overflows to infinity
      {HUGE_VAL, 0.0},
      {-HUGE_VAL, 1.0},
      {HUGE_VAL, HUGE_VAL},
      {nan, 0.0},
  };
  for (std::int32_t d : {1024, 1023}) {
    std::vector<double> a(static_cast<std::size_t>(d) * d);
    std::vector<double> b(d);
    std::vector<double> D(d);
    for (const auto& pair : pairs) {
      // Column k of A holds pair[0] at k and pair[1] elsewhere; B holds pair[1].
      std::fill(a.begin(), a.end(), pair[1]);
      std::fill(b.begin(), b.end(), pair[1]);
      for (std::int32_t k = 0; k < d; ++k) a[k + static_cast<std::size_t>(k) * d] = pair[0];
      const ColumnMatrix A{a.data(), d, d};
      const ColumnMatrix B{b.data(), d, 1};
      tentDiffMatrix(A, B, D.data(), GetParam());
      for (std::int32_t k = 0; k < d; ++k) {
        const double expected =
            plainTentDiff(a.data() + static_cast<std::size_t>(k) * d, b.data(), d);
        ASSERT_EQ(doubleToBits(D[k]), doubleToBits(expected))
            << "d " << d << " k " << k << " a " << std::hexfloat << pair[0] << " b " << pair[1]
            << ": " << D[k] << " vs " << expected;
      }
    }
  }
}

// A chunk of A and blocks of B that take the reciprocal beside ones that must
// divide: one element just below the range in the second chunk of A, one in
// the third block of B.
TEST_P(DistancePaths, ReciprocalAndDividingBlocksSideBySide) {
  std::mt19937_64 random(13);
  const std::int32_t d = 60, nA = 600, nB = 37;  // 2 chunks of A, 5 blocks of B
  Matrix A = makeMatrix(d, d, nA, 1, Fill::kReciprocalEdge, random);
  Matrix B = makeMatrix(d, d, nB, 2, Fill::kReciprocalEdge, random);
  const double justBelow = std::nextafter(kTentReciprocalLow, 0.0);
  A.storage[1 + 5 + 580 * d] = justBelow;
  B.storage[2 + 7 + 19 * d] = -justBelow;
  std::vector<double> D(static_cast<std::size_t>(nA) * nB);
  tentDiffMatrix(A.view, B.view, D.data(), GetParam());
  for (std::int32_t j = 0; j < nB; ++j) {
    for (std::int32_t i = 0; i < nA; ++i) {
      const double expected = plainTentDiff(A.view.data + static_cast<std::ptrdiff_t>(i) * d,
                                            B.view.data + static_cast<std::ptrdiff_t>(j) * d, d);
      ASSERT_EQ(doubleToBits(D[i + static_cast<std::size_t>(j) * nA]), doubleToBits(expected))
          << "at (" << i << ", " << j << ")";
    }
  }
}

TEST_P(DistancePaths, NaNResultsKeepThePlainBits) {
  // One column pair per case; the NaN that the plain loop ends with depends on
  // which difference turns NaN first and on its sign and payload.
  const double nanNeg = bitsToDouble(0xfff8000000000000ull);
  const double nanPayload = bitsToDouble(0x7ff80000000abcdeull);
  const double nanPayloadNeg = bitsToDouble(0xfff8000000000777ull);
  struct Case {
    std::vector<double> a, b;
  };
  const std::vector<Case> cases = {
      {{1, HUGE_VAL, 2}, {1, HUGE_VAL, 5}},             // Inf - Inf, the default NaN
      {{-HUGE_VAL, 0, 2}, {-HUGE_VAL, 0, 5}},           // -Inf - -Inf
      {{1, nanNeg, 2}, {0, 3, nanPayload}},             // negative NaN first
      {{nanPayload, 1, 2}, {nanPayloadNeg, 0, 0}},      // two NaNs in one difference
      {{1, 2, nanPayloadNeg}, {0, 0, 1}},               // last element
      {{nanPayload, nanPayloadNeg, 0}, {0, 0, nanNeg}}  // several NaN differences
  };
  for (const Case& c : cases) {
    const std::int32_t d = static_cast<std::int32_t>(c.a.size());
    // Five copies of the column of A, so that every lane and the scalar tail see it.
    std::vector<double> a;
    for (int copy = 0; copy < 5; ++copy) a.insert(a.end(), c.a.begin(), c.a.end());
    for (const KernelUnderTest& k : kKernels) {
      std::vector<double> D(5);
      k.kernel(ColumnMatrix{a.data(), d, 5}, ColumnMatrix{c.b.data(), d, 1}, D.data(), GetParam());
      const double expected = k.plain(c.a.data(), c.b.data(), d);
      ASSERT_TRUE(std::isnan(expected));
      for (double x : D) EXPECT_EQ(doubleToBits(x), doubleToBits(expected)) << k.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, DistancePaths, ::testing::ValuesIn(kIsas),
                         [](const ::testing::TestParamInfo<Isa>& info) {
                           return std::string(isaName(info.param));
                         });

}  // namespace
