// The shift search (searchShifts) on every kernel path against the plain search
// (tests/reference/plain_align.*), on many random and adversarial cases: the
// match, the total's bits, the result and the printed text of every event
// must agree, or,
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
#include "dispatch/isa.h"
#include "tests/align_costs.h"
#include "tests/double_bits.h"
#include "tests/exhaustive/worker_processes.h"
#include "tests/print_capture.h"
#include "tests/reference/plain_align.h"
#include "tests/reference/search_stages.h"

using namespace ringmatch;

namespace {

using Ints = std::vector<std::int32_t>;
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Case {
  int M = 1, N = 1, seeds = 1, span = 1;
  double penalty = 0.0;
  std::vector<double> cost;  // column-major M x N
  CostKind kind = CostKind::kUniform;
};

struct Outcome {
  Ints match;
  double total = 0.0;
  bool returned = false;
  std::string printed;
};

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
  Case c;
  const CostKind kind = static_cast<CostKind>(rng() % static_cast<std::uint64_t>(CostKind::kCount));
  c.kind = kind;
  c.M = pickSize(rng, true);
  c.N = pickSize(rng, false);
  const int M = c.M, N = c.N;
  Costs costs = makeCosts(kind, M, N, rng);
  c.cost = std::move(costs.cost);
  c.penalty = costs.penalty;
  pickSearch(c, rng);
  return c;
}

// One search of the case on fresh, poisoned tables, through search (a
// lambda over the kernels' search or the plain cyclicAlign).
template <class Search>
Outcome runSearch(const Case& c, Search search) {
  const std::size_t cells = c.cost.size();
  std::vector<double> acc(cells, kNaN);
  std::vector<std::int32_t> links(cells, 99);
  Outcome out;
  out.match.assign(c.M, -7);
  AlignEvents events;
  out.returned =
      search(AlignWorkspace{acc.data(), links.data()}, out.match.data(), &out.total, &events);
  out.printed = printedText(events);
  return out;
}

// The settings of a case: the defaults on even seeds; on odd ones an outside
// bound (which also has the search try pruning whatever the costs' structure,
// so that the random kinds meet the bounds) at, next to, below or above the
// plain total, or one that stops nothing; now and then no pruning at all;
// half of them deciding only.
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
  settings.decideOnly = rng() % 2 == 0;
  return settings;
}

// Whether the kernels' outcome keeps searchShifts' contract against the
// plain one: the same where the plain total is wanted, else declined (false,
// a total above the bound and at most the plain total, every row the marker,
// nothing printed).
bool keepsTheContract(const Outcome& fast, const Outcome& plainOut, const Case& c,
                      const SearchSettings& settings) {
  const Ints unmatched(c.M, 4 * c.N);
  if (settings.decideOnly && fast.returned && fast.match == unmatched && fast.printed.empty()) {
    // Decided early (or a search that accepted nothing and printed nothing):
    // not above the bound, with a total between the plain one and the bound.
    return !(plainOut.total > settings.outsideBound) && fast.total <= settings.outsideBound &&
           fast.total >= plainOut.total;
  }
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
                   StagePruning{settings.mayPrune, settings.outsideBound}, needed.data(),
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
                     window.data(), c.penalty, M, N, nullptr);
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
                "seed %" PRIu64 " (%s, M %d, N %d, seeds %d, span %d, penalty %a)", seed,
                costKindName(c.kind), c.M, c.N, c.seeds, c.span, c.penalty);
  return text;
}

struct Counts {
  std::uint64_t cases = 0, runs = 0, totalsChecks = 0, stoppedWindows = 0, printedCases = 0,
                noneAccepted = 0, bounded = 0, declined = 0, decisions = 0, mismatches = 0;
};

void runWorker(std::uint64_t first, std::uint64_t count, std::uint64_t stride, Counts& counts) {
  std::vector<Isa> paths;
  for (Isa path : kIsas)
    if (isaSupported(path)) paths.push_back(path);
  for (std::uint64_t n = 0; n < count; ++n) {
    const std::uint64_t seed = first + n * stride;
    const Case c = makeCase(seed);
    const Outcome plainOut = runSearch(c, [&](AlignWorkspace w, std::int32_t* m, double* t,
                                              AlignEvents* e) {
      return plain::cyclicAlign(w, m, t, c.cost.data(), c.penalty, c.M, c.N, c.seeds, c.span, e);
    });
    ++counts.cases;
    const SearchSettings settings = pickSettings(seed, plainOut.total);
    counts.bounded += settings.outsideBound < kInf;
    counts.declined += plainOut.total > settings.outsideBound;
    counts.printedCases += plainOut.printed.find("Terminate") != std::string::npos;
    counts.noneAccepted += plainOut.printed.find("Id_best") != std::string::npos;
    for (Isa path : paths) {
      const Outcome fast =
          runSearch(c, [&](AlignWorkspace w, std::int32_t* m, double* t, AlignEvents* e) {
            return searchWithSettings(w, m, t, c.cost.data(), c.penalty, c.M, c.N, c.seeds, c.span,
                                      settings, e, path);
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
      // The decision on doubled rows, with the rows' least costs, where the
      // costs allow it.
      if (std::isfinite(settings.outsideBound) && c.M > 0 && c.N > 0 &&
          std::all_of(c.cost.begin(), c.cost.end(),
                      [](double v) { return v >= 0.0 && v <= DBL_MAX; })) {
        std::vector<double> rows(2 * c.cost.size() + kDoubledRowsPadding, 0.0), rowLeast(c.M, kInf);
        for (int i = 0; i < c.M; ++i) {
          for (int col = 0; col < 2 * c.N; ++col) {
            const double v = c.cost[i + static_cast<std::size_t>(col % c.N) * c.M];
            rows[static_cast<std::size_t>(i) * 2 * c.N + col] = v;
            rowLeast[i] = std::min(rowLeast[i], v);
          }
        }
        std::vector<double> acc(c.cost.size(), kNaN);
        std::vector<std::int32_t> links(c.cost.size(), 99);
        SearchRequest request;
        request.outsideBound = settings.outsideBound;
        request.decideOnly = true;
        request.rowLeast = rowLeast.data();
        double total = 0.0;
        const bool exceeds = !searchShifts(AlignWorkspace{acc.data(), links.data()}, nullptr,
                                           &total, costRows(DoubledRows{rows.data(), c.M, c.N}),
                                           c.penalty, c.seeds, c.span, request, nullptr, path);
        ++counts.decisions;
        if (exceeds != (plainOut.total > settings.outsideBound) && ++counts.mismatches <= 10) {
          std::printf("DECISION %s on %s (bound %a): %d vs total %a\n", describe(c, seed).c_str(),
                      isaName(path), settings.outsideBound, exceeds, plainOut.total);
        }
      }
      const double work = static_cast<double>(c.M) * c.N * c.N;
      if (work <= 3e5 && (seed % 3 == 0 || c.kind == CostKind::kShaped ||
                          c.kind == CostKind::kPruneEdge || c.kind == CostKind::kTinyBest)) {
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
        sum.decisions += counts.decisions;
        sum.mismatches += counts.mismatches;
      },
      all);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "%" PRIu64 " searches (%" PRIu64 " path runs; %" PRIu64 " printing, %" PRIu64
      " accepting none; %" PRIu64 " with an outside bound, %" PRIu64 " of them declined; %" PRIu64
      " decisions on doubled rows) and %" PRIu64 " window-total checks (%" PRIu64
      " windows stopped early) against the plain search in %.1f s on %d workers: %" PRIu64
      " mismatches\n",
      all.cases, all.runs, all.printedCases, all.noneAccepted, all.bounded, all.declined,
      all.decisions, all.totalsChecks, all.stoppedWindows, seconds, workers, all.mismatches);
  return all.mismatches == 0 && ran ? 0 : 1;
}
