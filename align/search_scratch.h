#pragma once

// What a shift search borrows of the AlignWorkspace (M N doubles in acc, M N
// integers in links), and for how long. The search needs no table until it
// aligns the accepted shift for its backtrace, which then writes every cell of
// both tables; until then the tables hold these views. With one visited
// shift the search aligns that shift on the full tables at once and uses only
// `needed`.

#include <cstddef>
#include <cstdint>

#include "align/align_types.h"

namespace ringmatch {

struct SearchScratch {
  // links[0, N): the plan's flag per shift; read by every later stage.
  std::int32_t* needed;
  // acc[0, N): each needed shift's total (evaluate), replayed by accept.
  double* totals;
  // acc[N, M N): the band's rolling rows (bounds), then the kernels' rolling
  // rows (evaluate); a stage whose rows do not fit allocates its own.
  double* rows;
  std::size_t rowDoubles;
  // links[N, M N): the cells' bounds, as the bits of floats (bounds, read by
  // evaluate), when they fit.
  std::int32_t* cellBounds;
  std::size_t cellBoundInts;
};

inline SearchScratch carveSearchScratch(const AlignWorkspace& workspace, std::int32_t M,
                                        std::int32_t N) {
  const std::size_t cells = static_cast<std::size_t>(M) * static_cast<std::size_t>(N);
  const std::size_t rest = cells - static_cast<std::size_t>(N);
  return SearchScratch{workspace.links,     workspace.acc, workspace.acc + N, rest,
                       workspace.links + N, rest};
}

}  // namespace ringmatch
