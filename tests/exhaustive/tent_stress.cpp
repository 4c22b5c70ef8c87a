// tentDiffMatrix (and absDiffMatrix) on every kernel path against the plain
// loop (tests/reference/plain_distance.*), bit for bit, NaNs included, on
// many random matrices whose elements sit at the limits of the range where
// tentdiff's AVX2 path takes the quotient from the weight's reciprocal
// (2^-800 and 2^1022 and their neighbours), next to quotients that are
// midpoints between doubles, at the smallest differences, and past the range
// (subnormals, DBL_MAX, infinities, NaN), in blocks that mix both kinds. Run
// by `make exhaustive`.
//
//   tent_stress [cases] [workers] [seed]
//
// Workers are processes (the kernel path is forced per process). Exits with
// 1 on any mismatch.

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "dispatch/isa.h"
#include "distance/column_distance.h"
#include "tests/double_bits.h"
#include "tests/exhaustive/worker_processes.h"
#include "tests/reference/plain_distance.h"

using namespace ringmatch;

namespace {

const double kInf = std::numeric_limits<double>::infinity();

// An element of one of the classes; k and d give its tent weight.
double element(std::mt19937_64& rng, int mode, int k, int d) {
  const double low = 0x1p-800, high = 0x1p1022;
  const double w = static_cast<double>(std::min(k + 1, d - k));
  const double sign = rng() % 2 ? -1.0 : 1.0;
  // Mode 1 steps past the limits too; 0 and 2 stay inside.
  const int step = static_cast<int>(rng() % (mode == 1 ? 5 : 3)) - (mode == 1 ? 2 : 0);
  if (mode == 3) {
    // The low end, no NaN or infinity: subnormals, the normal range's edge,
    // the reciprocal's lower limit, zeros.
    const double lows[] = {0x1p-1074,
                           3 * 0x1p-1074,
                           0x1p-1022 - 0x1p-1074,
                           0x1p-1022,
                           0x1p-1021 + 0x1p-1074,
                           0x1p-1000,
                           0x1p-852,
                           0x1p-800,
                           0.0};
    if (rng() % 3 == 0) {
      std::uniform_int_distribution<std::uint64_t> tiny(1, doubleToBits(0x1p-1000));
      return sign * bitsToDouble(tiny(rng));
    }
    if (rng() % 2) {
      // w times a midpoint between subnormal or lowest normal doubles.
      std::uniform_int_distribution<std::uint64_t> tiny(1, doubleToBits(0x1p-1015));
      const double q = bitsToDouble(tiny(rng));
      const long double midpoint =
          static_cast<long double>(q) + std::ldexp(0.5L, std::max(std::ilogb(q), -1022) - 52);
      const double w = static_cast<double>(std::min(k + 1, d - k));
      return bitsToDouble(
          doubleToBits(static_cast<double>(static_cast<long double>(w) * midpoint)) +
          static_cast<std::uint64_t>(step));
    }
    const double value = lows[rng() % 9] + std::ldexp(static_cast<double>(rng() % 3), -1074);
    return sign * value;
  }
  if (mode == 4) {
    // The high end, no NaN or infinity: differences and sums overflow.
    const double highs[] = {DBL_MAX, 0x1p1023, 0x1p1022, DBL_MAX / 2, 0x1p1021, 1.0, 0.0};
    const double high = highs[rng() % 7];
    return sign * (high > 1.0 ? bitsToDouble(doubleToBits(high) - rng() % 3) : high);
  }
  switch (mode == 0 ? rng() % 9 : (mode == 1 ? rng() % 11 : 1 + rng() % 4)) {
    case 0:
      return rng() % 2 ? 0.0 : -0.0;
    case 1:  // the low limit and its neighbours
      return sign * bitsToDouble(doubleToBits(low) + (mode == 1 ? step : std::abs(step)));
    case 2:  // the high limit and its neighbours
      return sign * bitsToDouble(doubleToBits(high) - (mode == 1 ? step : std::abs(step)));
    case 3: {  // anywhere in the range, uniform in the bits
      std::uniform_int_distribution<std::uint64_t> any(doubleToBits(low), doubleToBits(high));
      return sign * bitsToDouble(any(rng));
    }
    case 4: {  // w times a midpoint between doubles, and its neighbours
      std::uniform_int_distribution<std::uint64_t> any(doubleToBits(0x1p-780),
                                                       doubleToBits(0x1p1010));
      const double q = bitsToDouble(any(rng));
      const long double midpoint =
          static_cast<long double>(q) + std::ldexp(0.5L, std::ilogb(q) - 52);
      const double near = static_cast<double>(static_cast<long double>(w) * midpoint);
      return bitsToDouble(doubleToBits(near) + step);
    }
    case 5:  // small integers and halves: exact quotients and ties in the sums
      return static_cast<double>(rng() % 7) * 0.5;
    case 6: {  // near 1, so differences of neighbours are the smallest
      return 1.0 + std::ldexp(static_cast<double>(rng() % 4), -52);
    }
    case 7: {  // just above the low limit: differences of 2^-852 multiples
      return sign * (low + std::ldexp(static_cast<double>(rng() % 4), -852));
    }
    case 8:  // a random normal of moderate size
      return sign * std::ldexp(1.0 + std::ldexp(static_cast<double>(rng() >> 12), -52),
                               static_cast<int>(rng() % 80) - 40);
    case 9: {  // past the range: subnormal, tiny, huge, infinite
      const double spoilers[] = {0x1p-1074, 0x1p-1022, DBL_MIN / 3, 0x1p-801,
                                 DBL_MAX,   0x1p1023,  kInf};
      return sign * spoilers[rng() % 7];
    }
    default: {  // NaN of either sign and some payload
      return bitsToDouble((rng() % 2 ? 0xFFF8000000000000ull : 0x7FF8000000000000ull) |
                          (rng() & 0xFFFFull));
    }
  }
}

int pickRows(std::mt19937_64& rng) {
  const int rows[] = {0, 1, 2, 3, 7, 8, 9, 11, 15, 16, 17, 31, 60, 63, 64, 65, 127, 1023, 1024};
  if (rng() % 4 == 0) return 8 + static_cast<int>(rng() % 300);
  return rows[rng() % (sizeof rows / sizeof rows[0])];
}

struct Counts {
  std::uint64_t cases = 0, elements = 0, mismatches = 0;
};

void runWorker(std::uint64_t first, std::uint64_t count, std::uint64_t stride, Counts& counts) {
  std::vector<Isa> paths;
  for (Isa path : kIsas)
    if (isaSupported(path)) paths.push_back(path);
  for (std::uint64_t n = 0; n < count; ++n) {
    const std::uint64_t seed = first + n * stride;
    std::mt19937_64 rng(seed);
    const int d = pickRows(rng);
    const int extraB = rng() % 4 == 0 ? static_cast<int>(rng() % 3) : 0;
    const int nA = 1 + static_cast<int>(rng() % 13), nB = 1 + static_cast<int>(rng() % 19);
    // Mode per column: 0 inside the reciprocal's range, 1 anything, 2 the
    // range's limits and midpoint quotients, 3 the low end, 4 the high end.
    std::vector<double> A(static_cast<std::size_t>(d) * nA),
        B(static_cast<std::size_t>(d + extraB) * nB);
    const int modeA = static_cast<int>(rng() % 5);
    const int modeB = rng() % 2 ? modeA : static_cast<int>(rng() % 5);
    for (int i = 0; i < nA; ++i) {
      const int mode = rng() % 16 == 0 ? 1 : modeA;
      for (int k = 0; k < d; ++k) A[k + static_cast<std::size_t>(i) * d] = element(rng, mode, k, d);
    }
    for (int j = 0; j < nB; ++j) {
      const int mode = rng() % 16 == 0 ? 1 : modeB;
      for (int k = 0; k < d + extraB; ++k) {
        double& b = B[k + static_cast<std::size_t>(j) * (d + extraB)];
        // Often the same element as A's or zero, so that diff is exactly the
        // element class (or 0).
        const int pick = static_cast<int>(rng() % 4);
        b = pick == 0 && k < d && nA > 0 ? A[k + static_cast<std::size_t>(rng() % nA) * d]
                                         : (pick == 1 ? 0.0 : element(rng, mode, k, d));
      }
    }
    if (rng() % 3 == 0) {
      // Sparse: most elements 0, so that an element of D is one or a few
      // quotients, and a last-place error in one is not lost in the sum.
      for (double& v : A)
        if (rng() % 8) v = 0.0;
      for (double& v : B)
        if (rng() % 8) v = 0.0;
    }
    const ColumnMatrix a{A.data(), d, nA}, b{B.data(), d + extraB, nB};
    std::vector<double> tentPlain(static_cast<std::size_t>(nA) * nB), absPlain(tentPlain.size());
    for (int j = 0; j < nB; ++j) {
      for (int i = 0; i < nA; ++i) {
        const double* ca = A.data() + static_cast<std::size_t>(i) * d;
        const double* cb = B.data() + static_cast<std::size_t>(j) * (d + extraB);
        tentPlain[i + static_cast<std::size_t>(j) * nA] = plainTentDiff(ca, cb, d);
        absPlain[i + static_cast<std::size_t>(j) * nA] = plainAbsDiff(ca, cb, d);
      }
    }
    ++counts.cases;
    for (Isa path : paths) {
      std::vector<double> tent(tentPlain.size(), 7.0), abs(tentPlain.size(), 7.0);
      tentDiffMatrix(a, b, tent.data(), path);
      absDiffMatrix(a, b, abs.data(), path);
      for (std::size_t e = 0; e < tent.size(); ++e) {
        counts.elements += 2;
        const bool tentSame = doubleToBits(tent[e]) == doubleToBits(tentPlain[e]);
        const bool absSame = doubleToBits(abs[e]) == doubleToBits(absPlain[e]);
        if ((!tentSame || !absSame) && ++counts.mismatches <= 10) {
          std::printf("MISMATCH seed %" PRIu64
                      " d %d, %d x %d, element %zu on %s: tentdiff %a vs %a,"
                      " absdiff %a vs %a\n",
                      seed, d, nA, nB, e, isaName(path), tent[e], tentPlain[e], abs[e],
                      absPlain[e]);
        }
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t cases = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 200000;
  const int workers = std::max(1, argc > 2 ? std::atoi(argv[2]) : 6);
  const std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
  const auto start = std::chrono::steady_clock::now();
  Counts all;
  const bool ran = runInWorkerProcesses(
      cases, workers, seed, runWorker,
      [](Counts& sum, const Counts& counts) {
        sum.cases += counts.cases;
        sum.elements += counts.elements;
        sum.mismatches += counts.mismatches;
      },
      all);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%" PRIu64 " matrix pairs (%" PRIu64
              " elements of tentdiff and absdiff over every path) against the plain loop in %.1f s"
              " on %d workers: %" PRIu64 " mismatches\n",
              all.cases, all.elements, seconds, workers, all.mismatches);
  return all.mismatches == 0 && ran ? 0 : 1;
}
