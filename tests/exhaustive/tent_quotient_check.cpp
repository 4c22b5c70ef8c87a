// tentdiff's AVX2 quotient without the divider against the division, on many
// random quotients (10^9 by default), bit for bit. Run by `make exhaustive`;
// too long for the regular tests, which check a sample and every edge.
//
//   tent_quotient_check [count] [threads] [seed]
//
// Every x lies in the range the kernel gives the reciprocal, [2^-991, DBL_MAX]
// (docs/design/tent_quotient.md). Four kinds of quotient take turns:
//   0: x uniform in its bits (every binade alike), weight 1 .. 1024;
//   1: the same, weight 1 .. 2^30;
//   2: x / w next to the midpoint between two doubles, weight 1 .. 1024;
//   3: x in the lowest or the highest 40 binades of the range, weight 1 .. 4096.
// Exits with 1 on any mismatch (the first few are printed), 2 without AVX2.

#include <atomic>
#include <cfloat>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "dispatch/isa.h"
#include "distance/column_distance_kernels.h"
#include "tests/double_bits.h"

using namespace ringmatch;

namespace {

constexpr double kLowest = kTentQuotientLowest;
constexpr std::size_t kBatch = 4096;

struct Totals {
  std::atomic<std::uint64_t> checked{0};
  std::atomic<std::uint64_t> mismatches{0};
  std::mutex print;
};

double clampToRange(double x) {
  if (!(x >= kLowest)) return kLowest;
  if (!(x <= DBL_MAX)) return DBL_MAX;
  return x;
}

void checkQuotients(std::uint64_t count, std::uint64_t seed, Totals& totals) {
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<std::uint64_t> anyBits(doubleToBits(kLowest),
                                                       doubleToBits(DBL_MAX));
  std::uniform_int_distribution<std::uint64_t> lowBits(doubleToBits(kLowest),
                                                       doubleToBits(0x1p-951));
  std::uniform_int_distribution<std::uint64_t> highBits(doubleToBits(0x1p984),
                                                        doubleToBits(DBL_MAX));
  std::uniform_int_distribution<std::uint64_t> quotientBits(doubleToBits(kLowest),
                                                            doubleToBits(0x1p1013));
  std::uniform_int_distribution<int> weight1024(1, 1024);
  std::uniform_int_distribution<int> weight4096(1, 4096);
  std::uniform_int_distribution<int> weightLarge(1, 1 << 30);
  std::uniform_int_distribution<int> offset(-2, 2);
  std::vector<double> x(kBatch), w(kBatch), q(kBatch);
  for (std::uint64_t done = 0; done < count; done += kBatch) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kBatch, count - done));
    for (std::size_t t = 0; t < n; ++t) {
      switch (t & 3) {
        case 0:
          x[t] = bitsToDouble(anyBits(random));
          w[t] = weight1024(random);
          break;
        case 1:
          x[t] = bitsToDouble(anyBits(random));
          w[t] = weightLarge(random);
          break;
        case 2: {
          // m = q + ulp(q) / 2 is exact in long double (64-bit significand).
          const double quotient = bitsToDouble(quotientBits(random));
          const long double midpoint =
              static_cast<long double>(quotient) + std::ldexp(0.5L, std::ilogb(quotient) - 52);
          w[t] = weight1024(random);
          const double near = static_cast<double>(static_cast<long double>(w[t]) * midpoint);
          x[t] = clampToRange(bitsToDouble(doubleToBits(near) + offset(random)));
          break;
        }
        default:
          x[t] = bitsToDouble((random() & 1) ? lowBits(random) : highBits(random));
          w[t] = weight4096(random);
          break;
      }
    }
    tentQuotientsAvx2(x.data(), w.data(), q.data(), static_cast<std::ptrdiff_t>(n));
    std::uint64_t bad = 0;
    for (std::size_t t = 0; t < n; ++t) {
      const double expected = x[t] / w[t];
      if (doubleToBits(q[t]) != doubleToBits(expected)) {
        ++bad;
        std::lock_guard<std::mutex> lock(totals.print);
        if (totals.mismatches + bad <= 10) {
          std::printf("mismatch: x = %a, w = %.0f: %a instead of %a\n", x[t], w[t], q[t], expected);
        }
      }
    }
    totals.mismatches += bad;
    totals.checked += n;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000000ull;
  const int threads = argc > 2 ? std::atoi(argv[2]) : 6;
  const std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
  if (!isaSupported(Isa::kAvx2)) {
    std::printf("this CPU lacks AVX2 and FMA: nothing checked\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  Totals totals;
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i) {
    const std::uint64_t share = count / threads + (static_cast<std::uint64_t>(i) < count % threads);
    workers.emplace_back(checkQuotients, share, seed * 1000003 + i, std::ref(totals));
  }
  for (std::thread& worker : workers) worker.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%" PRIu64 " quotients checked against the division in %.1f s on %d threads: %" PRIu64
              " mismatches\n",
              totals.checked.load(), seconds, threads, totals.mismatches.load());
  return totals.mismatches == 0 ? 0 : 1;
}
