// The evaluate stage of the shift search: the needed shifts in groups of
// lanes, the kernel that fits the call, and the totals it gives.

#include "align/window_totals.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ringmatch {

namespace {

// The needed shifts in groups of lanesPerGroup lanes, likely cheapest group
// first: runs of consecutive shifts (cyclically) in groups of consecutive
// shifts, lone shifts packed together by their guessed cost, the last group
// filled up with repeats of its first shift. A lane may hold a shift that is
// not needed.
std::vector<std::int32_t> laneGroups(const std::int32_t* needed, std::int32_t N, int lanesPerGroup,
                                     const double* guess) {
  std::vector<std::int32_t> lanes;
  std::vector<std::int32_t> loose;
  if (lanesPerGroup == 1) {
    for (std::int32_t x = 0; x < N; ++x)
      if (needed[x]) loose.push_back(x);
  } else {
    // Start the walk at a shift that is not needed, so that no run is cut
    // at the wrap (when every shift is needed, start at 0).
    std::int32_t start = 0;
    for (std::int32_t x = 0; x < N; ++x) {
      if (!needed[x]) {
        start = (x + 1) % N;
        break;
      }
    }
    // A run of two or more is covered by groups of four consecutive shifts
    // x .. x + 3 with x <= N - 4, which load their costs most cheaply; they
    // may overlap, or take shifts that are not needed. A lone shift goes
    // with the other lone ones.
    const auto cover = [&](std::int32_t first, std::int32_t last) {
      for (std::int32_t x = first; x <= last; x += lanesPerGroup) {
        const std::int32_t from = x < N - lanesPerGroup ? x : N - lanesPerGroup;
        for (int l = 0; l < lanesPerGroup; ++l) lanes.push_back(from + l);
      }
    };
    std::int32_t offset = 0;
    while (offset < N) {
      const std::int32_t x = (start + offset) % N;
      if (!needed[x]) {
        ++offset;
        continue;
      }
      std::int32_t run = 0;
      while (offset + run < N && needed[(start + offset + run) % N]) ++run;
      if (run == 1 || N < lanesPerGroup) {
        for (std::int32_t k = 0; k < run; ++k) loose.push_back((x + k) % N);
      } else if (x + run <= N) {
        cover(x, x + run - 1);
      } else {
        cover(x, N - 1);
        cover(0, x + run - 1 - N);
      }
      offset += run;
    }
    std::stable_sort(loose.begin(), loose.end(),
                     [&](std::int32_t a, std::int32_t b) { return guess[a] < guess[b]; });
  }
  for (std::size_t k = 0; k < loose.size(); k += static_cast<std::size_t>(lanesPerGroup)) {
    for (int l = 0; l < lanesPerGroup; ++l) {
      const std::size_t at = k + static_cast<std::size_t>(l);
      lanes.push_back(at < loose.size() ? loose[at] : loose[k]);
    }
  }
  // Groups ordered by the guess of their cheapest needed lane.
  const std::size_t groups = lanes.size() / static_cast<std::size_t>(lanesPerGroup);
  std::vector<double> key(groups);
  std::vector<std::size_t> order(groups);
  for (std::size_t g = 0; g < groups; ++g) {
    bool any = false;
    double best = 0.0;
    for (int l = 0; l < lanesPerGroup; ++l) {
      const std::int32_t x = lanes[g * lanesPerGroup + l];
      if (needed[x] && (!any || guess[x] < best)) best = guess[x];
      any = any || needed[x];
    }
    key[g] = best;
    order[g] = g;
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return key[a] < key[b]; });
  std::vector<std::int32_t> sorted;
  sorted.reserve(lanes.size());
  for (std::size_t g : order) {
    for (int l = 0; l < lanesPerGroup; ++l) sorted.push_back(lanes[g * lanesPerGroup + l]);
  }
  return sorted;
}

}  // namespace

std::int32_t evaluateWindows(const SearchKernels& kernels, const DoubledRows& rows, double penalty,
                             bool candidatesNeverNaN, SearchBounds& bounds,
                             const std::int32_t* needed, double* totals, double* scratch,
                             std::size_t scratchDoubles) {
  const std::int32_t N = rows.N;
  if (bounds.everyWindowAbove) {
    std::int32_t stopped = 0;
    for (std::int32_t x = 0; x < N; ++x) {
      if (!needed[x]) continue;
      totals[x] = firstCellBound(bounds.guess[x]);
      ++stopped;
    }
    return stopped;
  }
  // The path's kernel where it fits the call, else the baseline one of eight
  // lanes, else (M == 1, where a window is one sum) one lane.
  const SearchKernels* kernel = &kernels;
  if (!kernel->fits(rows, scratchDoubles)) kernel = &baselineSearchKernels();
  if (!kernel->fits(rows, scratchDoubles)) kernel = &scalarSearchKernels();
  const int lanesPerGroup = kernel->lanesPerGroup;
  const std::vector<std::int32_t> lanes = laneGroups(needed, N, lanesPerGroup, bounds.guess.data());
  const std::int32_t groupCount = static_cast<std::int32_t>(lanes.size() / lanesPerGroup);
  std::vector<double> laneTotals(lanes.size());
  std::vector<std::uint8_t> groupStopped(static_cast<std::size_t>(groupCount));
  kernel->totals(TotalsKernelArgs{rows, penalty, candidatesNeverNaN, lanes.data(), groupCount,
                                  &bounds.pruning, laneTotals.data(), groupStopped.data(), scratch,
                                  scratchDoubles});
  // A shift in two groups (the overlap of a run) keeps its exact total
  // when one of them stopped.
  std::vector<std::uint8_t> exact(static_cast<std::size_t>(N), 0);
  std::int32_t stoppedWindows = 0;
  for (std::int32_t g = 0; g < groupCount; ++g) {
    for (int l = 0; l < lanesPerGroup; ++l) {
      const std::int32_t x = lanes[static_cast<std::size_t>(g) * lanesPerGroup + l];
      if (!needed[x] || exact[x]) continue;
      if (!groupStopped[g]) {
        exact[x] = 1;
      }
      totals[x] = laneTotals[static_cast<std::size_t>(g) * lanesPerGroup + l];
    }
  }
  for (std::int32_t x = 0; x < N; ++x) stoppedWindows += needed[x] && !exact[x];
  return stoppedWindows;
}

}  // namespace ringmatch
