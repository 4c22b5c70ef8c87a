// [T, start, reversed, mirrored] = ringlibrary(HQ, queryCounts, HL, libraryCounts, settings)
// [idx, totals, start, reversed, mirrored] = ringlibrary(..., settings, k)
// [searchSpan, points] = ringlibrary(libraryCounts, settings)

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "align/align_events.h"
#include "align/align_types.h"
#include "dispatch/isa.h"
#include "host/mex_boundary.h"
#include "library/library_match.h"
#include "library/nearest_shapes.h"
#include "library/pair_rules.h"
#include "modules/ringalign/align_messages.h"

using namespace ringmatch;

namespace {

enum { kInQueries, kInQueryCounts, kInLibrary, kInLibraryCounts, kInSettings, kInK };
enum { kInRulesCounts, kInRulesSettings };
enum { kSetPenalty, kSetSeedCount, kSetSearchSpan, kSetTentdiff, kSetBoth, kSetMirror };

const char kUsage[] =
    "[T, start, reversed, mirrored] = ringlibrary(HQ, queryCounts, HL, libraryCounts, settings) "
    "or [idx, totals, start, reversed, mirrored] = ringlibrary(HQ, queryCounts, HL, "
    "libraryCounts, settings, k) or [searchSpan, points] = ringlibrary(libraryCounts, settings)";

// The unmatched marker 4*N must fit in a signed 32-bit integer.
constexpr std::int32_t kMaxPoints = INT32_MAX / 4;

// The point counts of one side, each a whole number of 1 .. kMaxPoints,
// adding up to the columns of its descriptors (times candidates) unless
// columns is negative.
std::vector<std::int32_t> readCounts(const mxArray* array, const char* name, std::int32_t columns,
                                     std::int32_t candidates, const char* what) {
  const ColumnMatrix counts = readDoubleMatrix(array, name, "invalidCounts");
  if (counts.rows > 1 && counts.cols > 1) {
    throw CallError("invalidCounts", "%s must be a vector of point counts.", name);
  }
  const std::size_t shapes = static_cast<std::size_t>(counts.rows) * counts.cols;
  std::vector<std::int32_t> result(shapes);
  std::size_t sum = 0;
  for (std::size_t j = 0; j < shapes; ++j) {
    const double value = counts.data[j];
    if (!(value >= 1.0 && value <= kMaxPoints) || value != std::floor(value)) {
      throw CallError("invalidCounts", "%s(%zu) must be a whole number of 1 to %d points.", name,
                      j + 1, kMaxPoints);
    }
    result[j] = static_cast<std::int32_t>(value);
    sum += static_cast<std::size_t>(result[j]) * candidates;
  }
  if (columns >= 0 && sum != static_cast<std::size_t>(columns)) {
    throw CallError("countMismatch", "%s adds up to %zu columns, but %s has %d.", name, sum, what,
                    columns);
  }
  return result;
}

ringmatch::MatchSettings readSettings(const mxArray* array, std::int32_t* candidates) {
  const ColumnMatrix values = readDoubleMatrix(array, "settings", "invalidSettings");
  if (static_cast<std::size_t>(values.rows) * values.cols != 6) {
    throw CallError("invalidSettings",
                    "settings must hold 6 values: [penalty seedCount searchSpan tentdiff "
                    "bothDirections mirror].");
  }
  const double* v = values.data;
  const auto whole = [](double x) { return x >= 1.0 && (std::isinf(x) || x == std::floor(x)); };
  const auto flag = [](double x) { return x == 0.0 || x == 1.0; };
  if (std::isnan(v[kSetPenalty])) {
    throw CallError("invalidSettings", "the penalty must be a number, not NaN.");
  }
  if (!whole(v[kSetSeedCount]) || !(std::isnan(v[kSetSearchSpan]) || whole(v[kSetSearchSpan]))) {
    throw CallError("invalidSettings",
                    "seedCount and searchSpan must be whole numbers of at least 1, or Inf "
                    "(searchSpan NaN for the default).");
  }
  if (!flag(v[kSetTentdiff]) || !flag(v[kSetBoth]) || !flag(v[kSetMirror])) {
    throw CallError("invalidSettings", "tentdiff, bothDirections and mirror must be 0 or 1.");
  }
  ringmatch::MatchSettings settings;
  settings.penalty = v[kSetPenalty];
  settings.seedOption = v[kSetSeedCount];
  settings.spanOption = v[kSetSearchSpan];
  settings.cost =
      v[kSetTentdiff] != 0.0 ? ringmatch::PairCost::kTentDiff : ringmatch::PairCost::kAbsDiff;
  settings.bothDirections = v[kSetBoth] != 0.0;
  *candidates = (settings.bothDirections ? 2 : 1) * (v[kSetMirror] != 0.0 ? 2 : 1);
  return settings;
}

mxArray* createLogicalOutput(std::size_t rows, std::size_t cols) {
  std::size_t elements = 0;
  if (!multiplySizes(rows, cols, &elements)) throw std::bad_alloc();
  const mwSize dims[2] = {static_cast<mwSize>(rows), static_cast<mwSize>(cols)};
  mxArray* array = nullptr;
  try {
    array = mxCreateLogicalArray(2, dims);
  } catch (const std::exception&) {
    array = nullptr;
  }
  if (array == nullptr) throw std::bad_alloc();
  return array;
}

// The library's rules of a pair, as the matching forms apply them: the
// searchSpan each shape's pairs are searched with, and for each candidate
// the shape's point that each of its points is.
void rulesCall(int nlhs, mxArray* plhs[], const mxArray* prhs[]) {
  requireArgumentCounts(nlhs, 2, 2, 2, kUsage);
  std::int32_t candidates = 1;
  const ringmatch::MatchSettings settings = readSettings(prhs[kInRulesSettings], &candidates);
  const std::vector<std::int32_t> counts =
      readCounts(prhs[kInRulesCounts], "libraryCounts", -1, candidates, "");
  // More points than size_t counts (a 32-bit host) are more memory than
  // there is.
  std::size_t points = 0;
  double pointCount = 0.0;
  bool fits = true;
  for (const std::int32_t N : counts) {
    pointCount += N;
    fits = fits && points <= static_cast<std::size_t>(-1) - static_cast<std::size_t>(N);
    if (fits) points += static_cast<std::size_t>(N);
  }
  const auto outOfMemory = [&] {
    return CallError("outOfMemory", "out of memory: the %.0fx%d point numbers need about %.0f MB.",
                     pointCount, candidates, pointCount * candidates * 8.0 / 1048576.0);
  };
  OwnedOutput spanOut, pointsOut;
  try {
    if (!fits) throw std::bad_alloc();
    spanOut.reset(createOutputMatrix(1, counts.size()));
    if (nlhs > 1) {
      pointsOut.reset(createOutputMatrix(points, static_cast<std::size_t>(candidates)));
      requireRoomForHostCopies(outputBytes(spanOut.get()) + outputBytes(pointsOut.get()));
    }
  } catch (const std::bad_alloc&) {
    throw outOfMemory();
  }
  double* spans = mxGetPr(spanOut.get());
  for (std::size_t j = 0; j < counts.size(); ++j) {
    spans[j] = ringmatch::searchSpanOption(settings, counts[j]);
  }
  if (pointsOut) {
    double* out = mxGetPr(pointsOut.get());
    for (std::int32_t c = 0; c < candidates; ++c) {
      const bool reversed = ringmatch::candidateReversed(settings, c);
      for (const std::int32_t N : counts) {
        for (std::int32_t i = 0; i < N; ++i) {
          *out++ = ringmatch::shapePoint(i, N, reversed);
        }
      }
    }
    plhs[1] = pointsOut.release();
  }
  plhs[0] = spanOut.release();
}

void ringlibraryCall(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs == 2) {
    rulesCall(nlhs, plhs, prhs);
    return;
  }
  const bool nearest = nrhs > kInK;
  requireArgumentCounts(nlhs, nearest ? 5 : 4, nrhs, 5, kUsage);
  const ColumnMatrix queries = readDoubleMatrix(prhs[kInQueries], "HQ", "invalidDescriptors");
  const ColumnMatrix library = readDoubleMatrix(prhs[kInLibrary], "HL", "invalidDescriptors");
  if (queries.rows != library.rows) {
    throw CallError("rowMismatch", "HQ and HL must have as many rows (HQ has %d, HL has %d).",
                    queries.rows, library.rows);
  }
  std::int32_t candidates = 1;
  const ringmatch::MatchSettings settings = readSettings(prhs[kInSettings], &candidates);
  const std::vector<std::int32_t> queryCounts =
      readCounts(prhs[kInQueryCounts], "queryCounts", queries.cols, 1, "HQ");
  const std::vector<std::int32_t> libraryCounts =
      readCounts(prhs[kInLibraryCounts], "libraryCounts", library.cols, candidates, "HL");
  const std::size_t Q = queryCounts.size();
  const std::size_t K = libraryCounts.size();
  std::size_t k = K;
  if (nearest) {
    // A logical true is a flag, not the count 1.
    if (mxIsLogical(prhs[kInK])) {
      throw CallError("invalidK", "k must be a number, not a logical value.");
    }
    const double wanted = readFirstElement(prhs[kInK], "k", "invalidK");
    if (!(wanted >= 1.0) || (std::isfinite(wanted) && wanted != std::floor(wanted))) {
      throw CallError("invalidK", "k must be a whole number of at least 1, or Inf.");
    }
    // More neighbours than shapes: every shape, in order.
    if (wanted < static_cast<double>(K)) k = static_cast<std::size_t>(wanted);
  }

  // Every output exists before the work starts, so that a table too large
  // fails at once.
  const std::size_t columns = nearest ? k : K;
  const auto outOfMemory = [&] {
    const double megabytes =
        static_cast<double>(Q) * static_cast<double>(columns) * 18.0 / 1048576.0;
    return CallError("outOfMemory", "out of memory: the %zux%zu results need about %.0f MB.", Q,
                     columns, megabytes);
  };
  OwnedOutput indexOut, totalOut, startOut, reversedOut, mirroredOut;
  ringmatch::RowWorkspace work;
  ringmatch::LibraryIndex index;
  // What the pairs' alignments met, printed after each row.
  ringmatch::AlignEvents events;
  std::int32_t maxQueryPoints = 1;
  for (const std::int32_t M : queryCounts) maxQueryPoints = std::max(maxQueryPoints, M);
  const ringmatch::DescriptorSet shapes{library.data, library.rows, libraryCounts.data(),
                                        static_cast<std::int32_t>(K), candidates};
  try {
    if (nearest) indexOut.reset(createOutputMatrix(Q, columns));
    totalOut.reset(createOutputMatrix(Q, columns));
    startOut.reset(createOutputMatrix(Q, columns));
    reversedOut.reset(createLogicalOutput(Q, columns));
    mirroredOut.reset(createLogicalOutput(Q, columns));
    // Room for the host's copies of the outputs returned (slot 0 always).
    const OwnedOutput* made[] = {&indexOut, &totalOut, &startOut, &reversedOut, &mirroredOut};
    std::size_t returnedBytes = 0;
    int slot = 0;
    for (const OwnedOutput* output : made) {
      if (!*output) continue;
      if (slot == 0 || nlhs > slot) returnedBytes += outputBytes(output->get());
      ++slot;
    }
    requireRoomForHostCopies(returnedBytes);
    bool queriesFinite = true;
    const std::size_t values = static_cast<std::size_t>(queries.rows) * queries.cols;
    for (std::size_t v = 0; v < values && queriesFinite; ++v) {
      queriesFinite = std::isfinite(queries.data[v]);
    }
    if (Q > 0 && K > 0) {
      index = ringmatch::indexLibrary(shapes, settings, queriesFinite);
      ringmatch::prepareRows(work, index, maxQueryPoints);
    }
  } catch (const std::bad_alloc&) {
    throw outOfMemory();
  }

  double* totals = mxGetPr(totalOut.get());
  double* starts = mxGetPr(startOut.get());
  mxLogical* reversed = static_cast<mxLogical*>(mxGetData(reversedOut.get()));
  mxLogical* mirrored = static_cast<mxLogical*>(mxGetData(mirroredOut.get()));
  std::vector<ringmatch::PairResult> row(K);
  std::vector<std::int32_t> nearestShapes(K);
  const double* query = queries.data;
  // One instruction set for every row of the call.
  const ringmatch::Isa isa = ringmatch::callIsa();
  for (std::size_t q = 0; q < Q && K > 0; ++q) {
    const std::int32_t M = queryCounts[q];
    if (nearest) {
      ringmatch::nearestRow(work, index, settings, query, M, static_cast<std::int32_t>(k), &events,
                            nearestShapes.data(), row.data(), isa);
    } else {
      ringmatch::matchRow(work, index, settings, query, M, &events, row.data(), isa);
    }
    ringmatch::printAlignEvents(events, mexPrintf);
    events.clear();
    for (std::size_t r = 0; r < columns; ++r) {
      const std::size_t at = q + r * Q;
      if (nearest) mxGetPr(indexOut.get())[at] = nearestShapes[r] + 1.0;
      totals[at] = row[r].total;
      starts[at] = row[r].start;
      reversed[at] = row[r].reversed;
      mirrored[at] = row[r].mirrored;
    }
    query += static_cast<std::size_t>(M) * queries.rows;
  }

  // The host always provides slot 0 (for ans); later ones only when requested.
  OwnedOutput* outputs[] = {&indexOut, &totalOut, &startOut, &reversedOut, &mirroredOut};
  int slot = 0;
  for (OwnedOutput* output : outputs) {
    if (!*output) continue;
    if (slot == 0 || nlhs > slot) plhs[slot] = output->release();
    ++slot;
  }
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  runGateway("ringlibrary", [&] { ringlibraryCall(nlhs, plhs, nrhs, prhs); });
}
