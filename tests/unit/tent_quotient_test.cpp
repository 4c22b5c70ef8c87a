// tentdiff's quotient without the divider (the reciprocal of the weight and
// two FMAs), as the AVX2 path (x86-64) or the Advanced SIMD path (AArch64)
// computes it, against the division, bit for bit, over the whole range that
// the kernel gives it: every binade's edges and the quotients closest to a
// rounding boundary for every weight up to 1024, and a random sample. The
// billion-quotient run is tests/exhaustive (make exhaustive).

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "dispatch/isa.h"
#include "distance/column_distance_kernels.h"
#include "tests/double_bits.h"

using namespace ringmatch;

#if defined(RINGMATCH_HAVE_AVX2) || defined(RINGMATCH_HAVE_NEON)

namespace {

#if defined(RINGMATCH_HAVE_AVX2)
constexpr Isa kQuotientPath = Isa::kAvx2;
void pathQuotients(const double* x, const double* w, double* q, std::ptrdiff_t n) {
  tentQuotientsAvx2(x, w, q, n);
}
#else
constexpr Isa kQuotientPath = Isa::kNeon;
void pathQuotients(const double* x, const double* w, double* q, std::ptrdiff_t n) {
  tentQuotientsNeon(x, w, q, n);
}
#endif

// The range of x that the reciprocal is proven for.
constexpr double kLowest = kTentQuotientLowest;
constexpr int kLargestWeight = 1024;

// Collects (x, w) and checks them in batches against x / w.
class QuotientCheck {
 public:
  void add(double x, double w) {
    if (!(x >= kLowest && x <= DBL_MAX) && x != 0.0) return;  // outside the range
    x_.push_back(x);
    w_.push_back(w);
  }
  // Returns the number of mismatches; reports the first few.
  int run() {
    std::vector<double> q(x_.size());
    pathQuotients(x_.data(), w_.data(), q.data(), static_cast<std::ptrdiff_t>(q.size()));
    int mismatches = 0;
    for (std::size_t t = 0; t < q.size(); ++t) {
      const double expected = x_[t] / w_[t];
      if (doubleToBits(q[t]) != doubleToBits(expected)) {
        if (++mismatches <= 5) {
          ADD_FAILURE() << "x = " << std::hexfloat << x_[t] << ", w = " << std::defaultfloat
                        << w_[t] << ": " << std::hexfloat << q[t] << " instead of " << expected;
        }
      }
    }
    checked_ += q.size();
    x_.clear();
    w_.clear();
    return mismatches;
  }
  std::size_t checked() const { return checked_; }

 private:
  std::vector<double> x_, w_;
  std::size_t checked_ = 0;
};

class TentQuotient : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!isaSupported(kQuotientPath)) GTEST_SKIP() << "this CPU lacks the path";
  }
};

// Per weight: zero, and at both ends of every binade from 2^-991 to DBL_MAX
// its first two and last two values (the last of the top binade is DBL_MAX).
TEST_F(TentQuotient, EveryBinadeEdgeForEveryWeight) {
  QuotientCheck check;
  int mismatches = 0;
  for (int w = 1; w <= kLargestWeight; ++w) {
    check.add(0.0, w);
    for (int e = -991; e <= 1023; ++e) {
      const double first = std::ldexp(1.0, e);
      const std::uint64_t bits = doubleToBits(first);
      check.add(first, w);
      check.add(bitsToDouble(bits + 1), w);
      const std::uint64_t last = bits + (std::uint64_t{1} << 52) - 1;  // 2^(e+1) - ulp
      check.add(bitsToDouble(last - 1), w);
      check.add(bitsToDouble(last), w);
    }
    mismatches += check.run();
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(check.checked(), 8000000u);
}

// The hard cases of a division: quotients next to the midpoint m between two
// doubles q and q + ulp(q). x = w * m rounded to double and its neighbours
// give x / w within a few ulps of m (w * m is formed in long double, in which
// m is exact). q is taken at the bottom and the top of the range and in
// between, for every weight.
TEST_F(TentQuotient, QuotientsNextToARoundingBoundary) {
  std::mt19937_64 random(21);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  QuotientCheck check;
  int mismatches = 0;
  const int exponents[] = {-990, -900, -52, -1, 0, 1, 30, 500, 1000, 1012};
  for (int w = 1; w <= kLargestWeight; ++w) {
    for (int e : exponents) {
      for (int sample = 0; sample < 16; ++sample) {
        const double q = std::ldexp(mantissa(random), e);
        const long double midpoint =
            static_cast<long double>(q) + std::ldexp(0.5L, std::ilogb(q) - 52);
        const double x = static_cast<double>(static_cast<long double>(w) * midpoint);
        if (!std::isfinite(x)) continue;
        const std::uint64_t bits = doubleToBits(x);
        for (int step = -2; step <= 2; ++step) check.add(bitsToDouble(bits + step), w);
      }
    }
    mismatches += check.run();
  }
  EXPECT_EQ(mismatches, 0);
}

// Random x over the whole range (uniform in the bits, so every binade counts
// alike) against random weights: up to 1024, and up to 2^30.
TEST_F(TentQuotient, RandomQuotients) {
  std::mt19937_64 random(22);
  const std::uint64_t lowBits = doubleToBits(kLowest);
  const std::uint64_t highBits = doubleToBits(DBL_MAX);
  std::uniform_int_distribution<std::uint64_t> xBits(lowBits, highBits);
  std::uniform_int_distribution<int> smallWeight(1, kLargestWeight);
  std::uniform_int_distribution<int> largeWeight(1, 1 << 30);
  QuotientCheck check;
  int mismatches = 0;
  for (int batch = 0; batch < 32; ++batch) {
    for (int t = 0; t < 65536; ++t) {
      check.add(bitsToDouble(xBits(random)),
                (t & 3) == 3 ? largeWeight(random) : smallWeight(random));
    }
    mismatches += check.run();
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace

#endif
