// The shift search (searchShifts) on every kernel path against the plain search
// (tests/reference/plain_align.*), on many random and adversarial cases: the
// match, the total's bits, the result and every printed text must agree, or,
// on the half of the cases that pass an outside bound below the plain total,
// the search must decline as searchShifts promises. On
// a share of the cases the window totals themselves (windowTotals) are held
// against every window's exact total: a window that stopped early must lie
// strictly above the least needed total, below kAbortTotal, and at most its
// own total (plus the bound's rounding). Run by `make exhaustive`.
//
//   search_stress [cases] [workers] [seed]
//
// Workers are processes (the kernel path is forced per process). Exits with
// 1 on any mismatch (each reported with the seed that rebuilds its case).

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
#include <string>
#include <vector>

#include "align/cyclic_align.h"
#include "align/search_plan.h"
#include "align/warp_align.h"
#include "align/window_totals.h"
#include "dispatch/isa.h"
#include "tests/double_bits.h"
#include "tests/exhaustive/worker_processes.h"
#include "tests/kernel_path_env.h"
#include "tests/print_capture.h"
#include "tests/reference/plain_align.h"

namespace {

using Ints = std::vector<std::int32_t>;
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Case {
  int M = 1, N = 1, seeds = 1, span = 1;
  double penalty = 0.0;
  std::vector<double> cost;  // column-major M x N
  const char* kind = "";
};

struct Outcome {
  Ints match;
  double total = 0.0;
  bool returned = false;
  std::string printed;
};

enum Kind {
  kUniform,
  kSmallIntegers,
  kZeros,
  kEqualColumns,
  kPeriodic,
  kShaped,
  kNearAbort,
  kAtBound,
  kHuge,
  kSubnormal,
  kTinyBest,
  kNegativeOrNaN,
  kSignedZeros,
  kAllOnes,
  kPruneEdge,
  kShapedPrinting,
  kKinds
};

const char* kindName(int kind) {
  static const char* names[] = {"uniform",     "smallIntegers", "zeros",     "equalColumns",
                                "periodic",    "shaped",        "nearAbort", "atBound",
                                "huge",        "subnormal",     "tinyBest",  "negativeOrNaN",
                                "signedZeros", "allOnes",       "pruneEdge", "shapedPrinting"};
  return names[kind];
}

int pickSize(std::mt19937_64& rng, bool rows) {
  static const int small[] = {1, 2, 3, 4, 5, 7, 8, 9, 63, 64, 65};
  switch (rng() % 6) {
    case 0:
    case 1:
      return small[rng() % (sizeof small / sizeof small[0])];
    case 2:
      return 1 + static_cast<int>(rng() % 20);
    case 3:
      // Rows enough for the AVX2 kernel's scratch (about 34 and up).
      return rows ? 30 + static_cast<int>(rng() % 60) : 4 + static_cast<int>(rng() % 70);
    case 4:
      return 1 + static_cast<int>(rng() % 100);
    default:
      return rows ? 34 + static_cast<int>(rng() % 8) : 60 + static_cast<int>(rng() % 10);
  }
}

void pickSearch(Case& c, std::mt19937_64& rng) {
  const int N = c.N;
  const int seedChoices[] = {-1, 0, 1, 1, 2, 3, N / 4, N / 3, N / 2, N - 1, N, N + 3, 25};
  const int spanChoices[] = {-1, 0, 1, 1, 2, 3, 4, N / 2, N - 1, N, N + 1, N + 5, 1000000};
  c.seeds = seedChoices[rng() % (sizeof seedChoices / sizeof seedChoices[0])];
  c.span = spanChoices[rng() % (sizeof spanChoices / sizeof spanChoices[0])];
  if (rng() % 4 == 0) {
    // Lone shifts: many seeds, span 1 or 2.
    c.seeds = 1 + static_cast<int>(rng() % std::max(1, N));
    c.span = 1 + static_cast<int>(rng() % 2);
  }
}

Case makeCase(std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Case c;
  const int kind = static_cast<int>(rng() % kKinds);
  c.kind = kindName(kind);
  c.M = pickSize(rng, true);
  c.N = pickSize(rng, false);
  const int M = c.M, N = c.N;
  const std::size_t cells = static_cast<std::size_t>(M) * N;
  c.cost.assign(cells, 0.0);
  const double penalties[] = {0.0, 0.0, 0.5, 1.0, 0.1, 1.0 / 3.0, 0x1p-1074, 1e-300};
  c.penalty = penalties[rng() % 8];
  auto at = [&](int i, int j) -> double& { return c.cost[i + static_cast<std::size_t>(j) * M]; };
  switch (kind) {
    case kUniform:
      for (double& v : c.cost) v = unit(rng);
      break;
    case kSmallIntegers:
      for (double& v : c.cost) v = static_cast<double>(rng() % 3);
      c.penalty = static_cast<double>(rng() % 2);
      break;
    case kZeros:
      for (double& v : c.cost) v = rng() % 9 == 0 ? 1.0 : 0.0;
      if (rng() % 2) std::fill(c.cost.begin(), c.cost.end(), 0.0);
      c.penalty = rng() % 2 ? 0.0 : 1.0;
      break;
    case kEqualColumns: {
      std::vector<double> column(M);
      for (double& v : column) v = rng() % 2 ? unit(rng) : static_cast<double>(rng() % 4);
      for (int j = 0; j < N; ++j)
        for (int i = 0; i < M; ++i) at(i, j) = column[i];
      break;
    }
    case kPeriodic: {
      const int period = 1 + static_cast<int>(rng() % 6);
      std::vector<double> block(static_cast<std::size_t>(M) * period);
      const bool integers = rng() % 2;
      for (double& v : block) v = integers ? static_cast<double>(rng() % 5) : unit(rng);
      for (int j = 0; j < N; ++j)
        for (int i = 0; i < M; ++i) at(i, j) = block[i + static_cast<std::size_t>(j % period) * M];
      break;
    }
    case kShaped:
    case kPruneEdge:
    case kShapedPrinting: {
      // Cheap near the line of one shift, dearer away from it: pruning fires.
      const int best = static_cast<int>(rng() % N);
      const double steep = kind == kPruneEdge ? 1.0 : (rng() % 2 ? 1.0 : 20.0);
      for (int j = 0; j < N; ++j) {
        for (int i = 0; i < M; ++i) {
          const int target = (best + (i * N) / M) % N;
          const int apart = std::abs(j - target);
          const int distance = std::min(apart, N - apart);
          at(i, j) = 0.02 + steep * distance / N + 0.01 * unit(rng);
        }
      }
      if (kind == kPruneEdge) {
        // Scale to put (M + N - 1) (largest + penalty) at, just below or
        // just above the limit that allows pruning (4e7).
        double largest = 0.0;
        for (double v : c.cost) largest = std::max(largest, v);
        const double target = 4e7 * (1.0 + (static_cast<double>(rng() % 5) - 2.0) * 1e-12);
        const double scale = target / ((M + N - 1) * (largest + c.penalty));
        for (double& v : c.cost) v *= scale;
        c.penalty *= scale;
      }
      if (kind == kShapedPrinting) {
        // The cheapest windows below 1e8, the dear ones above it: they
        // print, so none may stop early.
        const double length = static_cast<double>(std::max(M, N));
        const double scale = (0.3 + 0.69 * unit(rng)) * 1e8 / (0.03 * length);
        for (double& v : c.cost) v *= scale;
        c.penalty *= scale;
      }
      break;
    }
    case kNearAbort: {
      // Totals around 1e8, some exactly 1e8: all costs of one shift c, others
      // just below or above.
      const int length = std::max(M, N);
      const double base = 1e8 / length;
      for (double& v : c.cost) {
        const int pick = static_cast<int>(rng() % 4);
        v = pick == 0
                ? base
                : (pick == 1
                       ? std::nextafter(base, 0.0)
                       : (pick == 2 ? std::nextafter(base, kInf) : base * (0.9 + 0.2 * unit(rng))));
      }
      c.penalty = rng() % 2 ? 0.0 : 1.0;
      break;
    }
    case kAtBound: {
      // Totals at the search bound 4000 N: costs 4000 on a square window
      // make the diagonal exactly 4000 N.
      for (double& v : c.cost) {
        const int pick = static_cast<int>(rng() % 5);
        v = pick < 3 ? 4000.0 : (pick == 3 ? 3999.0 : 4001.0);
      }
      c.penalty = 0.0;
      break;
    }
    case kHuge: {
      for (double& v : c.cost) {
        const int pick = static_cast<int>(rng() % 6);
        v = pick == 0 ? DBL_MAX
                      : (pick == 1 ? kInf : (pick == 2 ? DBL_MAX / 3 : unit(rng) * 1e307));
      }
      if (rng() % 3 == 0) c.penalty = rng() % 2 ? DBL_MAX : kInf;
      break;
    }
    case kSubnormal:
      for (double& v : c.cost) v = 0x1p-1074 * static_cast<double>(rng() % 8);
      c.penalty = rng() % 2 ? 0.0 : 0x1p-1074;
      break;
    case kTinyBest: {
      // One shift's diagonal cells subnormal or tiny, the rest about
      // 2^-995 .. 2^-990: totals around the threshold's floor 2^-999.
      const int best = static_cast<int>(rng() % N);
      const double tiny = (rng() % 2) ? 0x1p-1060 : 0x1p-1002;
      for (int j = 0; j < N; ++j)
        for (int i = 0; i < M; ++i)
          at(i, j) = std::ldexp(1.0 + unit(rng), -995 + static_cast<int>(rng() % 6));
      for (int i = 0; i < M; ++i) at(i, (best + (i * N) / M) % N) = tiny * (rng() % 3);
      c.penalty = rng() % 2 ? 0.0 : 0x1p-1000;
      break;
    }
    case kNegativeOrNaN:
      for (double& v : c.cost) {
        const int pick = static_cast<int>(rng() % 10);
        v = pick == 0 ? kNaN : (pick == 1 ? -unit(rng) : (pick == 2 ? -kInf : unit(rng)));
      }
      if (rng() % 3 == 0) c.penalty = -0.25;
      break;
    case kSignedZeros:
      for (double& v : c.cost) v = rng() % 7 == 0 ? 1.0 : (rng() % 2 ? -0.0 : 0.0);
      c.penalty = rng() % 2 ? -0.0 : 0.0;
      break;
    case kAllOnes:
      std::fill(c.cost.begin(), c.cost.end(), 1.0);
      c.penalty = 0.0;
      if (rng() % 2)
        for (int k = 0; k < 3; ++k) c.cost[rng() % cells] = 0.0;
      break;
  }
  pickSearch(c, rng);
  return c;
}

// One search of the case on fresh, poisoned tables, through search (a
// lambda over the kernels' searchShifts or the plain cyclicAlign).
template <class Search>
Outcome runSearch(const Case& c, Search search) {
  const std::size_t cells = c.cost.size();
  std::vector<double> acc(cells, kNaN);
  std::vector<std::int32_t> links(cells, 99);
  Outcome out;
  out.match.assign(c.M, -7);
  beginAlignCapture();
  out.returned = search(AlignWorkspace{acc.data(), links.data()}, out.match.data(), &out.total);
  out.printed = endAlignCapture();
  return out;
}

// The settings of a case: the defaults on even seeds; on odd ones an outside
// bound (which also has the search try pruning whatever the costs' structure,
// so that the random kinds meet the bounds) at, next to, below or above the
// plain total, or one that stops nothing; now and then no pruning at all.
SearchSettings pickSettings(std::uint64_t seed, double plainTotal) {
  SearchSettings settings;
  if (seed % 2 == 0) return settings;
  std::mt19937_64 rng(seed ^ 0x5eedb0d);
  const double bounds[] = {plainTotal,
                           plainTotal,
                           std::nextafter(plainTotal, -kInf),
                           std::nextafter(plainTotal, kInf),
                           plainTotal * 0.75,
                           plainTotal * 1.25,
                           DBL_MAX,
                           DBL_MAX,
                           0.0,
                           -kInf};
  settings.outsideBound = bounds[rng() % (sizeof bounds / sizeof bounds[0])];
  settings.mayPrune = rng() % 8 != 0;
  return settings;
}

// Whether the kernels' outcome keeps searchShifts' contract against the
// plain one: the same where the plain total is wanted, else declined (false,
// a total above the bound and at most the plain total, every row the marker,
// nothing printed).
bool keepsTheContract(const Outcome& fast, const Outcome& plainOut, const Case& c,
                      const SearchSettings& settings) {
  if (!(plainOut.total > settings.outsideBound)) {
    return fast.match == plainOut.match &&
           (doubleToBits(fast.total) == doubleToBits(plainOut.total) ||
            (fast.total != fast.total && plainOut.total != plainOut.total)) &&
           fast.returned == plainOut.returned && fast.printed == plainOut.printed;
  }
  return !fast.returned && fast.total > settings.outsideBound && fast.total <= plainOut.total &&
         fast.match == Ints(c.M, 4 * c.N) && fast.printed.empty();
}

// The needed shifts of the case's search order.
Ints neededShifts(const Case& c) {
  Ints needed(c.N, 0);
  const int seeds = std::min(c.seeds, c.N);
  const int span =
      static_cast<int>(std::min<std::int64_t>(c.span, static_cast<std::int64_t>(c.N) + 1));
  for (int k = 0; k < seeds; ++k) {
    const int s = seedShift(k, c.N, seeds);
    needed[s] = 1;
    for (int t = 1; t < span; ++t) {
      needed[s + t >= c.N ? s + t - c.N : s + t] = 1;
      needed[s - t < 0 ? s - t + c.N : s - t] = 1;
    }
  }
  return needed;
}

// windowTotals as the search calls it, against each window's plain total.
// Returns a description of the first fault, empty when none.
std::string checkTotals(Isa path, const Case& c, const SearchSettings& settings,
                        std::int32_t* stoppedOut) {
  const int M = c.M, N = c.N;
  const Ints needed = neededShifts(c);
  int count = 0;
  for (int x = 0; x < N; ++x) count += needed[x];
  if (count < 2) return "";
  const std::size_t cells = c.cost.size();
  std::vector<double> rows(2 * cells + kDoubledRowsPadding);
  const bool neverNaN =
      candidatesNeverNaN(copyDoubledRows(c.cost.data(), M, N, rows.data()), c.penalty);
  std::vector<double> acc(cells, kNaN);
  std::vector<std::int32_t> links(cells, -1);
  std::vector<double> totals(N, kNaN);
  const std::int32_t stopped =
      windowTotals(path, DoubledRows{rows.data(), M, N}, c.penalty, neverNaN,
                   WindowPruning{settings.mayPrune, settings.outsideBound}, needed.data(),
                   totals.data(), acc.data() + N, cells - N, links.data() + N, cells - N);
  *stoppedOut = stopped;
  std::vector<double> exact(N, kNaN);
  std::vector<double> window(cells), wacc(cells);
  std::vector<std::int32_t> wlinks(cells);
  Ints match(M);
  double least = kInf;
  for (int x = 0; x < N; ++x) {
    if (!needed[x]) continue;
    for (int j = 0; j < N; ++j)
      std::memcpy(&window[static_cast<std::size_t>(j) * M],
                  &c.cost[static_cast<std::size_t>((x + j) % N) * M], sizeof(double) * M);
    plain::warpAlign(AlignWorkspace{wacc.data(), wlinks.data()}, match.data(), &exact[x],
                     window.data(), c.penalty, M, N);
    if (exact[x] < least) least = exact[x];
  }
  int inexact = 0;
  char text[256];
  for (int x = 0; x < N; ++x) {
    if (!needed[x]) continue;
    const double got = totals[x], want = exact[x];
    if (doubleToBits(got) == doubleToBits(want) || (got != got && want != want)) continue;
    ++inexact;
    // A stopped window: proven costlier than the least or than the outside
    // bound, below the abort total, and not above its own total by more than
    // the bound's rounding; none stops without pruning.
    const double bound = settings.outsideBound;
    const bool above = (got > least && want > least) || (got > bound && want > bound);
    if (!settings.mayPrune || !(above && got < 1e8 && got <= want * (1.0 + 0x1p-26))) {
      std::snprintf(text, sizeof text,
                    "shift %d: total %a (exact %a, least %a) is neither exact nor a valid bound", x,
                    got, want, least);
      return text;
    }
  }
  // A stopped window's bound may equal its total (integer costs).
  if (inexact > stopped) {
    std::snprintf(text, sizeof text, "%d totals not exact but only %d windows reported stopped",
                  inexact, stopped);
    return text;
  }
  return "";
}

std::string describe(const Case& c, std::uint64_t seed) {
  char text[256];
  std::snprintf(text, sizeof text,
                "seed %" PRIu64 " (%s, M %d, N %d, seeds %d, span %d, penalty %a)", seed, c.kind,
                c.M, c.N, c.seeds, c.span, c.penalty);
  return text;
}

struct Counts {
  std::uint64_t cases = 0, runs = 0, totalsChecks = 0, stoppedWindows = 0, printedCases = 0,
                noneAccepted = 0, bounded = 0, declined = 0, mismatches = 0;
};

void runWorker(std::uint64_t first, std::uint64_t count, std::uint64_t stride, Counts& counts) {
  std::vector<Isa> paths;
  for (Isa path : kIsas)
    if (isaSupported(path)) paths.push_back(path);
  for (std::uint64_t n = 0; n < count; ++n) {
    const std::uint64_t seed = first + n * stride;
    const Case c = makeCase(seed);
    const Outcome plainOut = runSearch(c, [&](AlignWorkspace w, std::int32_t* m, double* t) {
      return plain::cyclicAlign(w, m, t, c.cost.data(), c.penalty, c.M, c.N, c.seeds, c.span);
    });
    ++counts.cases;
    const SearchSettings settings = pickSettings(seed, plainOut.total);
    counts.bounded += settings.outsideBound < kInf;
    counts.declined += plainOut.total > settings.outsideBound;
    counts.printedCases += plainOut.printed.find("Terminate") != std::string::npos;
    counts.noneAccepted += plainOut.printed.find("Id_best") != std::string::npos;
    for (Isa path : paths) {
      useIsa(path);
      const Outcome fast = runSearch(c, [&](AlignWorkspace w, std::int32_t* m, double* t) {
        return searchShifts(w, m, t, c.cost.data(), c.penalty, c.M, c.N, c.seeds, c.span, settings);
      });
      ++counts.runs;
      if (!keepsTheContract(fast, plainOut, c, settings)) {
        if (++counts.mismatches <= 10) {
          std::printf("MISMATCH %s on %s (bound %a%s): total %a vs %a, printed %zu vs %zu chars\n",
                      describe(c, seed).c_str(), isaName(path), settings.outsideBound,
                      settings.mayPrune ? "" : ", no pruning", fast.total, plainOut.total,
                      fast.printed.size(), plainOut.printed.size());
        }
      }
      const double work = static_cast<double>(c.M) * c.N * c.N;
      if (work <= 3e5 && (seed % 3 == 0 || c.kind == kindName(kShaped) ||
                          c.kind == kindName(kPruneEdge) || c.kind == kindName(kTinyBest))) {
        std::int32_t stopped = 0;
        const std::string fault = checkTotals(path, c, settings, &stopped);
        ++counts.totalsChecks;
        counts.stoppedWindows += static_cast<std::uint64_t>(stopped);
        if (!fault.empty() && ++counts.mismatches <= 10) {
          std::printf("TOTALS %s on %s: %s\n", describe(c, seed).c_str(), isaName(path),
                      fault.c_str());
        }
      }
    }
    useBestIsa();
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t cases = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 200000;
  const int workers = std::max(1, argc > 2 ? std::atoi(argv[2]) : 6);
  const std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
  if (argc > 4) {
    // One case, by its seed: search_stress 1 1 <seed> show
    const Case c = makeCase(seed);
    std::printf("%s\n", describe(c, seed).c_str());
    Counts counts;
    runWorker(seed, 1, 1, counts);
    return counts.mismatches == 0 ? 0 : 1;
  }
  const auto start = std::chrono::steady_clock::now();
  Counts all;
  const bool ran = runInWorkerProcesses(
      cases, workers, seed, runWorker,
      [](Counts& sum, const Counts& counts) {
        sum.cases += counts.cases;
        sum.runs += counts.runs;
        sum.totalsChecks += counts.totalsChecks;
        sum.stoppedWindows += counts.stoppedWindows;
        sum.printedCases += counts.printedCases;
        sum.noneAccepted += counts.noneAccepted;
        sum.bounded += counts.bounded;
        sum.declined += counts.declined;
        sum.mismatches += counts.mismatches;
      },
      all);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%" PRIu64 " searches (%" PRIu64 " path runs; %" PRIu64 " printing, %" PRIu64
              " accepting none; %" PRIu64 " with an outside bound, %" PRIu64
              " of them declined) and %" PRIu64 " window-total checks (%" PRIu64
              " windows stopped early) against the plain search in %.1f s on %d workers: %" PRIu64
              " mismatches\n",
              all.cases, all.runs, all.printedCases, all.noneAccepted, all.bounded, all.declined,
              all.totalsChecks, all.stoppedWindows, seconds, workers, all.mismatches);
  return all.mismatches == 0 && ran ? 0 : 1;
}
