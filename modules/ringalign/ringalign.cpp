// [match, total] = ringalign(cost, penalty, seedCount, searchSpan)

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "align/align_events.h"
#include "align/cyclic_align.h"
#include "align/warp_align.h"
#include "core/large_buffer.h"
#include "core/round_count.h"
#include "dispatch/isa.h"
#include "host/mex_boundary.h"
#include "modules/ringalign/align_messages.h"

using namespace ringmatch;

namespace {

enum { kInCost, kInPenalty, kInSeedCount, kInSearchSpan };
enum { kOutMatch, kOutTotal };

const char kUsage[] = "[match, total] = ringalign(cost, penalty, seedCount, searchSpan)";

// The unmatched marker 4*N must fit in a signed 32-bit integer.
constexpr std::int32_t kMaxColumns = INT32_MAX / 4;

std::int32_t readCount(const mxArray* array, const char* name, const char* mnemonic) {
  const double value = readFirstElement(array, name, mnemonic);
  if (std::isnan(value)) throw CallError(mnemonic, "%s must be a number, not NaN.", name);
  return roundCount(value);
}

void ringalignCall(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  requireArgumentCounts(nlhs, 2, nrhs, 2, kUsage);
  const ColumnMatrix cost = readDoubleMatrix(prhs[kInCost], "cost", "invalidCost");
  const std::int32_t M = cost.rows;
  const std::int32_t N = cost.cols;
  if (M == 0 || N == 0) {
    throw CallError("emptyCost", "cost must have at least one row and one column (it is %dx%d).", M,
                    N);
  }
  if (N > kMaxColumns) {
    throw CallError("tooLarge", "cost has %d columns; at most %d are supported.", N, kMaxColumns);
  }
  const double penalty = readFirstElement(prhs[kInPenalty], "penalty", "invalidPenalty");
  const std::int32_t seedCount =
      nrhs > kInSeedCount ? readCount(prhs[kInSeedCount], "seedCount", "invalidSeedCount") : 1;
  const std::int32_t searchSpan =
      nrhs > kInSearchSpan ? readCount(prhs[kInSearchSpan], "searchSpan", "invalidSearchSpan") : 1;

  // acc and links take 12 bytes per cell; a search adds the doubled copy of
  // the cost matrix, 16 more. A byte count beyond size_t is more memory than
  // there is, and none of the counts below it (cells, 2 * cells) can wrap.
  const bool direct = seedCount == 1 && searchSpan == 1;
  const auto outOfMemory = [&] {
    const double megabytes =
        static_cast<double>(M) * static_cast<double>(N) * (direct ? 12.0 : 28.0) / 1048576.0;
    return CallError("outOfMemory",
                     "out of memory: aligning a %dx%d cost matrix needs about %.0f MB.", M, N,
                     megabytes);
  };
  std::size_t cells = 0, bytes = 0;
  if (!multiplySizes(static_cast<std::size_t>(M), static_cast<std::size_t>(N), &cells) ||
      !multiplySizes(cells, direct ? 12 : 28, &bytes)) {
    throw outOfMemory();
  }
  LargeArray<double> acc;
  LargeArray<std::int32_t> links;
  std::unique_ptr<std::int32_t[]> match;
  double total = 0.0;
  AlignEvents events;
  try {
    acc = allocateLargeArray<double>(cells);
    if (!acc) throw std::bad_alloc();
    links = allocateLargeArray<std::int32_t>(cells);
    if (!links) throw std::bad_alloc();
    match.reset(new std::int32_t[M]);
    const AlignWorkspace workspace{acc.get(), links.get()};
    const Isa isa = callIsa();
    if (direct) {
      warpAlign(workspace, match.get(), &total, cost.data, penalty, M, N, &events, isa);
    } else {
      searchShifts(workspace, match.get(), &total, costColumns(cost.data, M, N), penalty, seedCount,
                   searchSpan, SearchRequest{}, &events, isa);
    }
  } catch (const std::bad_alloc&) {
    throw outOfMemory();
  }
  links.reset();
  acc.reset();
  // What the alignment met, to the host's command window.
  printAlignEvents(events, mexPrintf);

  // Both outputs are created and filled before either is stored, so that a
  // failed creation leaves no slot written.
  OwnedOutput matchOut(createOutputMatrix(1, static_cast<std::size_t>(M)));
  double* matchData = mxGetPr(matchOut.get());
  for (std::int32_t i = 0; i < M; ++i) matchData[i] = match[i] + 1.0;
  // The host always provides slot 1 (for ans); slot 2 only when it is requested.
  OwnedOutput totalOut;
  if (nlhs > kOutTotal) {
    totalOut.reset(createOutputMatrix(1, 1));
    *mxGetPr(totalOut.get()) = total;
  }
  plhs[kOutMatch] = matchOut.release();
  if (totalOut) plhs[kOutTotal] = totalOut.release();
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  runGateway("ringalign", [&] { ringalignCall(nlhs, plhs, nrhs, prhs); });
}
