// warpAlign and searchShifts as the straightforward implementation, whatever
// instruction set the gateway chose: linked with the ringalign gateway
// instead of the kernels, this gives the
// ringalign_plain module that the side-by-side timing compares with ringalign.

#include "align/cyclic_align.h"
#include "align/warp_align.h"
#include "tests/reference/plain_align.h"

// Defined inside the namespace: a using-directive would leave these
// definitions global, and the gateway's calls undefined.
namespace ringmatch {

bool warpAlign(const AlignWorkspace& workspace, std::int32_t* match, double* total,
               const double* cost, double penalty, std::int32_t M, std::int32_t N,
               AlignEvents* events, Isa) {
  return plain::warpAlign(workspace, match, total, cost, penalty, M, N, events);
}

// The gateway's search: the cost matrix's columns and the default request.
bool searchShifts(const AlignWorkspace& workspace, std::int32_t* match, double* total,
                  const SearchCosts& costs, double penalty, std::int32_t seedCount,
                  std::int32_t searchSpan, const SearchRequest&, AlignEvents* events, Isa) {
  return plain::cyclicAlign(workspace, match, total, costs.columns, penalty, costs.rows.M,
                            costs.rows.N, seedCount, searchSpan, events);
}

}  // namespace ringmatch
