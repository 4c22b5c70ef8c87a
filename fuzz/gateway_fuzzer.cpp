// Drives one module's mexFunction through the standalone host with an
// arbitrary argument list: 0..6 inputs of any class, complexity, sparsity and
// shape (N-D, empty, huge), holding any values, and 0..3 requested outputs.
// Built once per module, FUZZ_MODULE naming it. Every run must end either with
// valid outputs in exactly the requested slots or with an error whose
// identifier belongs to the module; nothing may leak and no input may change.
// A violated expectation aborts, which libFuzzer reports as a finding.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dispatch/isa.h"
#include "host/mex_boundary.h"
#if FUZZ_HAS_DESCRIBE
#include "describe/log_polar_histogram.h"
#endif
#include "tests/gateway/gateway_harness.h"
#include "tests/kernel_path_env.h"

using namespace ringmatch;

namespace {

const std::string kModule = FUZZ_MODULE;
const bool kRingalign = kModule == "ringalign";
const bool kTent = kModule == "tentdiff";
const bool kMaskContour = kModule == "maskcontour";
const bool kResampleContour = kModule == "resamplecontour";
const bool kContour = kMaskContour || kResampleContour;
const bool kInner = kModule == "innerdistance";
const bool kLibrary = kModule == "ringlibrary";
const bool kRerank = kModule == "ringrerank";
const bool kDescribe = kModule == "ringdescribe";
const bool kChecksum = kModule == "ringchecksum";
// The inputs a call needs and the outputs it may give.
const int kMinInputs = kContour || kInner || kRerank ? 1 : kDescribe ? 3 : 2;
const int kMaxOutputs = kRingalign || kMaskContour || kInner || kRerank || kDescribe ? 2
                        : kLibrary                                                   ? 5
                                                                                     : 1;
// ringlibrary: one more output than its k form has, the others' as before.
const int kMostRequested = kLibrary ? 6 : 3;

// Arrays up to this many elements get their contents from the fuzzer's data;
// larger ones stay zero, so their calloc pages are never touched.
constexpr std::size_t kMaxFilledElements = 512;
// No array holds more bytes than this; larger extents come with a zero one.
// (AddressSanitizer poisons a freed block's whole shadow, so each large block
// costs time even untouched; the 4 GiB cost that ringalign must reject as too
// wide is a gateway test instead.)
constexpr double kMaxArrayBytes = 1.0 * 1048576.0;
// A call that may succeed has to be quick: a bound on its element steps.
constexpr double kMaxWork = 4e6;
// Sparse arrays store one column start per column, which is real memory.
constexpr std::size_t kMaxSparseColumns = 64;
constexpr int kSlots = 8;

#define FUZZ_CHECK(condition, ...)                                                 \
  do {                                                                             \
    if (!(condition)) {                                                            \
      std::fprintf(stderr, "%s: check failed: %s: ", kModule.c_str(), #condition); \
      std::fprintf(stderr, __VA_ARGS__);                                           \
      std::fprintf(stderr, "\n");                                                  \
      std::abort();                                                                \
    }                                                                              \
  } while (0)

double pickDouble(FuzzedDataProvider& in) {
  static const double kSpecial[] = {0.0,
                                    -0.0,
                                    0.4,
                                    0.5,
                                    1.0,
                                    1.4,
                                    1.5,
                                    2.5,
                                    -0.7,
                                    -1.7,
                                    3.0,
                                    1e8,
                                    99999999.5,
                                    4000.0,
                                    std::numeric_limits<double>::quiet_NaN(),
                                    -std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::min(),
                                    std::numeric_limits<double>::denorm_min(),
                                    -std::numeric_limits<double>::denorm_min(),
                                    std::numeric_limits<double>::max(),
                                    -std::numeric_limits<double>::max(),
                                    2147483646.5,
                                    2147483647.5,
                                    2147483648.0,
                                    -2147483648.5,
                                    -2147483649.0,
                                    4294967296.5,
                                    1e300,
                                    -1e300};
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return in.PickValueInArray(kSpecial);
    case 1:
      return in.ConsumeIntegralInRange(-8, 8) / 2.0;
    case 2: {
      const std::uint64_t bits = in.ConsumeIntegral<std::uint64_t>();
      double value;
      std::memcpy(&value, &bits, sizeof value);
      return value;
    }
    default:
      return in.ConsumeFloatingPointInRange(-10.0, 10.0);
  }
}

float pickFloat(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) {
    const std::uint32_t bits = in.ConsumeIntegral<std::uint32_t>();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  return static_cast<float>(pickDouble(in));
}

void fillElements(FuzzedDataProvider& in, mxClassID classId, void* data, std::size_t count) {
  if (data == nullptr) return;
  for (std::size_t k = 0; k < count; ++k) {
    switch (classId) {
      case mxDOUBLE_CLASS:
        static_cast<double*>(data)[k] = pickDouble(in);
        break;
      case mxSINGLE_CLASS:
        static_cast<float*>(data)[k] = pickFloat(in);
        break;
      case mxLOGICAL_CLASS:
        static_cast<mxLogical*>(data)[k] = in.ConsumeBool();
        break;
      case mxCHAR_CLASS:
        static_cast<mxChar*>(data)[k] = in.ConsumeIntegral<std::uint16_t>();
        break;
      default:
        break;
    }
  }
}

void fillIntegers(FuzzedDataProvider& in, void* data, std::size_t bytes) {
  if (data == nullptr) return;
  const std::vector<std::uint8_t> raw = in.ConsumeBytes<std::uint8_t>(bytes);
  if (!raw.empty()) std::memcpy(data, raw.data(), raw.size());
}

bool isIntegerClass(mxClassID classId) {
  return classId >= mxINT8_CLASS && classId <= mxUINT64_CLASS;
}

bool isNumericClass(mxClassID classId) {
  return classId >= mxDOUBLE_CLASS && classId <= mxUINT64_CLASS;
}

// Everything an input holds, to see that the call changed nothing.
struct Contents {
  bool taken = false;
  std::vector<std::uint8_t> real, imag;
  std::vector<mwIndex> ir, jc;
  bool operator==(const Contents& other) const {
    return taken == other.taken && real == other.real && imag == other.imag && ir == other.ir &&
           jc == other.jc;
  }
};

struct Input {
  ArrayPtr array;
  Contents before;
};

std::vector<std::uint8_t> bytesOf(const void* data, std::size_t size) {
  if (data == nullptr || size == 0) return {};
  const auto* begin = static_cast<const std::uint8_t*>(data);
  return std::vector<std::uint8_t>(begin, begin + size);
}

Contents contentsOf(const mxArray* a) {
  Contents contents;
  const std::size_t size = classElementBytes(mxGetClassID(a));
  std::size_t count = mxGetNumberOfElements(a);
  if (mxIsSparse(a)) {
    const std::size_t n = mxGetN(a);
    count = mxGetJc(a)[n];
    contents.ir.assign(mxGetIr(a), mxGetIr(a) + count);
    contents.jc.assign(mxGetJc(a), mxGetJc(a) + n + 1);
  } else if (count > kMaxFilledElements) {
    return contents;  // left zero and never read here, so that its pages stay untouched
  }
  contents.real = bytesOf(mxGetData(a), count * size);
  contents.imag = bytesOf(mxGetImagData(a), count * size);
  contents.taken = true;
  return contents;
}

mwSize pickExtent(FuzzedDataProvider& in) {
  static const mwSize kHuge[] = {536870911,  536870912,  2147483647, 2147483648,
                                 4294967297, 1ULL << 40, 65536,      4194304};
  if (in.ConsumeIntegralInRange(0, 15) < 12) return in.ConsumeIntegralInRange<mwSize>(0, 6);
  return in.PickValueInArray(kHuge);
}

ArrayPtr makeSparse(FuzzedDataProvider& in, mxClassID classId, bool complex, mwSize m, mwSize n) {
  const mwSize nzmax = in.ConsumeIntegralInRange<mwSize>(0, 16);
  // A valid compressed-column structure, as every host builds it: rows
  // ascending within a column, at most nzmax entries in all.
  std::vector<mwIndex> jc, ir;
  for (mwSize j = 0; j < n; ++j) {
    jc.push_back(ir.size());
    mwIndex row = in.ConsumeIntegralInRange<mwIndex>(0, 3);
    while (ir.size() < nzmax && row < m && in.ConsumeBool()) {
      ir.push_back(row);
      row += 1 + in.ConsumeIntegralInRange<mwIndex>(0, 3);
    }
  }
  const mwIndex stored = ir.size();
  jc.push_back(stored);
  ArrayPtr array = sparseArray(classId, complex, m, n, nzmax, jc, ir);
  if (classId == mxLOGICAL_CLASS) {
    fillElements(in, classId, mxGetData(array.get()), stored);
  } else {
    fillElements(in, mxDOUBLE_CLASS, mxGetData(array.get()), stored);
    fillElements(in, mxDOUBLE_CLASS, mxGetImagData(array.get()), stored);
  }
  return array;
}

Input makeInput(FuzzedDataProvider& in) {
  static const mxClassID kClasses[] = {
      mxDOUBLE_CLASS,  mxDOUBLE_CLASS,  mxDOUBLE_CLASS, mxDOUBLE_CLASS, mxDOUBLE_CLASS,
      mxDOUBLE_CLASS,  mxSINGLE_CLASS,  mxINT8_CLASS,   mxUINT8_CLASS,  mxINT16_CLASS,
      mxUINT16_CLASS,  mxINT32_CLASS,   mxUINT32_CLASS, mxINT64_CLASS,  mxUINT64_CLASS,
      mxLOGICAL_CLASS, mxLOGICAL_CLASS, mxCHAR_CLASS,   mxCELL_CLASS,   mxSTRUCT_CLASS,
      mxFUNCTION_CLASS};
  const mxClassID classId = in.PickValueInArray(kClasses);
  const bool sparse = (classId == mxDOUBLE_CLASS || classId == mxLOGICAL_CLASS) &&
                      in.ConsumeIntegralInRange(0, 7) == 0;
  const bool complex = isNumericClass(classId) && in.ConsumeIntegralInRange(0, 7) == 0;
  static const int kDimensionCounts[] = {2, 2, 2, 2, 2, 0, 1, 3, 4};
  const int ndim = sparse ? 2 : in.PickValueInArray(kDimensionCounts);
  std::vector<mwSize> dims(ndim);
  for (mwSize& extent : dims) extent = pickExtent(in);
  if (sparse && dims[1] > kMaxSparseColumns) dims[1] = kMaxSparseColumns;

  // Keep the data within bounds: the product of the non-zero extents (which
  // the host multiplies for mxGetN) and the bytes of the data.
  const double size =
      static_cast<double>(classElementBytes(classId) ? classElementBytes(classId) : 8);
  for (;;) {
    double nonZero = 1.0, all = 1.0;
    for (mwSize extent : dims) {
      all *= static_cast<double>(extent);
      if (extent != 0) nonZero *= static_cast<double>(extent);
    }
    const double bytes = all * size * (complex ? 2.0 : 1.0);
    if (nonZero <= 1e15 && (sparse || bytes <= kMaxArrayBytes)) break;
    std::size_t largest = 0;
    for (std::size_t k = 1; k < dims.size(); ++k)
      if (dims[k] > dims[largest]) largest = k;
    dims[largest] %= 7;
  }

  Input input;
  if (sparse) {
    input.array = makeSparse(in, classId, complex, dims[0], dims[1]);
  } else {
    input.array = arrayOfClass(classId, dims, complex);
    const std::size_t count = mxGetNumberOfElements(input.array.get());
    if (count <= kMaxFilledElements) {
      if (isIntegerClass(classId)) {
        fillIntegers(in, mxGetData(input.array.get()), count * classElementBytes(classId));
        fillIntegers(in, mxGetImagData(input.array.get()), count * classElementBytes(classId));
      } else {
        fillElements(in, classId, mxGetData(input.array.get()), count);
        fillElements(in, classId, mxGetImagData(input.array.get()), count);
      }
    }
  }
  input.before = contentsOf(input.array.get());
  return input;
}

// A real, full, 2-D double matrix: the only kind a module computes on.
bool isPlainDouble(const mxArray* a) {
  return mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a) && mxGetNumberOfDimensions(a) == 2;
}

// ringlibrary's point counts, or false when the gateway rejects them for sure
// (a large input stays zero, which is no count).
bool readLibraryCounts(const Input& input, std::vector<double>* counts) {
  const mxArray* a = input.array.get();
  if (!isPlainDouble(a) || !input.before.taken) return false;
  const double* values = mxGetPr(a);
  counts->assign(values, values + mxGetNumberOfElements(a));
  for (double count : *counts)
    if (!(count >= 1.0 && count <= INT32_MAX / 4) || count != std::floor(count)) return false;
  return true;
}

// ringlibrary: for each query, library shape and candidate the M x N cost
// matrix of R rows, its least entries and coarse matrices, and (unless the
// alignment is direct) the search: at most min(seedCount, N) seeds of at most
// 2 min(searchSpan, N) + 1 shifts, each window at most M x N steps.
double libraryWorkIfAccepted(int nrhs, const std::vector<Input>& inputs) {
  if (nrhs == 2) {
    // The rules form: a span per shape and up to 4 point numbers per point.
    std::vector<double> counts;
    if (!readLibraryCounts(inputs[0], &counts)) return 0.0;
    double points = 0.0;
    for (double N : counts) points += N;
    return 4.0 * points + static_cast<double>(counts.size());
  }
  if (nrhs < 5) return 0.0;
  const mxArray* queries = inputs[0].array.get();
  const mxArray* library = inputs[2].array.get();
  const mxArray* settings = inputs[4].array.get();
  if (!isPlainDouble(queries) || !isPlainDouble(library) || !isPlainDouble(settings) ||
      mxGetNumberOfElements(settings) != 6 || !inputs[4].before.taken)
    return 0.0;
  std::vector<double> queryCounts, libraryCounts;
  if (!readLibraryCounts(inputs[1], &queryCounts) || !readLibraryCounts(inputs[3], &libraryCounts))
    return 0.0;
  const double* v = mxGetPr(settings);
  const double seeds = v[1], span = v[2];
  if (!(seeds >= 1.0) || !(std::isnan(span) || span >= 1.0)) return 0.0;
  const double candidates = (v[4] == 1.0 ? 2.0 : 1.0) * (v[5] == 1.0 ? 2.0 : 1.0);
  const double rows = static_cast<double>(mxGetM(queries));
  double work = 0.0;
  for (double N : libraryCounts) {
    const double seedsUsed = std::min(std::floor(seeds + 0.5), N);
    const double spanUsed = std::isnan(span) ? N : std::min(std::floor(span + 0.5), N);
    const double windows =
        seedsUsed == 1.0 && spanUsed == 1.0 ? 0.0 : seedsUsed * (2.0 * spanUsed + 1.0);
    for (double M : queryCounts) work += candidates * M * N * (rows + 4.0 + windows);
  }
  return work;
}

// ringdescribe: for each contour of n points and each of its C candidates
// the n^2 distances (n^3 for inner distances), each pair's ring against up
// to 4096 edges, and the bins' counts or sums and H's n columns; all of it
// twice, since the outputs are checked against the plain definition.
double describeWorkIfAccepted(int nrhs, const std::vector<Input>& inputs) {
  if (nrhs < 3) return 0.0;
  const mxArray* settings = inputs[2].array.get();
  std::vector<double> counts;
  if (!readLibraryCounts(inputs[1], &counts) || !isPlainDouble(settings) ||
      mxGetNumberOfElements(settings) != 8 || !inputs[2].before.taken)
    return 0.0;
  const double* v = mxGetPr(settings);
  const double rings = v[0], bins = v[0] * v[1];
  if (!(rings >= 1.0) || !(bins >= 1.0)) return 0.0;
  const double candidates = (v[6] == 1.0 ? 2.0 : 1.0) * (v[7] == 1.0 ? 2.0 : 1.0);
  const double ringSteps = std::min(rings, 4097.0) + 16.0;
  double work = 0.0;
  for (double n : counts) {
    const double distances = v[4] == 1.0 ? 3.0 * n * n * n : 0.0;
    work += 2.0 * candidates * (distances + n * n * ringSteps + 8.0 * bins * n);
  }
  return work;
}

// Upper bound of the element steps of the call if it succeeds; 0 when it is
// sure to be rejected before any work.
double workIfAccepted(int nrhs, const std::vector<Input>& inputs) {
  if (kDescribe) return describeWorkIfAccepted(nrhs, inputs);
  if (kContour) {
    // Linear in the image or contour and in n (100 when not given).
    if (nrhs < 1) return 0.0;
    const mxArray* first = inputs[0].array.get();
    double n = 100.0;
    if (nrhs >= 2) {
      const mxArray* count = inputs[1].array.get();
      if (mxGetNumberOfElements(count) != 1 || mxIsComplex(count) ||
          (!mxIsNumeric(count) && !mxIsLogical(count)))
        return 0.0;
      // A sparse scalar is taken too: its value, or 0 when nothing is stored.
      const bool stored = !mxIsSparse(count) || mxGetJc(count)[1] > 0;
      n = !mxIsDouble(count) ? 2147483647.0 : stored ? *mxGetPr(count) : 0.0;
      if (!(n >= 1.0)) return 0.0;
    }
    return 16.0 * static_cast<double>(mxGetNumberOfElements(first)) + 4.0 * n;
  }
  if (kInner) {
    // The visibility graph: up to 4n orientations for each of n^2/2 pairs,
    // then n^3 steps of the shortest paths.
    if (nrhs < 1 || !isPlainDouble(inputs[0].array.get())) return 0.0;
    const double n = static_cast<double>(mxGetN(inputs[0].array.get()));
    return 3.0 * n * n * n;
  }
  if (kLibrary) return libraryWorkIfAccepted(nrhs, inputs);
  if (kChecksum) {
    // One pass over both arrays' elements.
    if (nrhs != 2 || !isPlainDouble(inputs[0].array.get()) || !isPlainDouble(inputs[1].array.get()))
      return 0.0;
    return static_cast<double>(mxGetNumberOfElements(inputs[0].array.get())) +
           static_cast<double>(mxGetNumberOfElements(inputs[1].array.get()));
  }
  if (kRerank) {
    // Each row's nearest from the table (K log K), then each shape's
    // context against its candidates: at most K * w^3 per round, 100 rounds.
    if (nrhs < 1 || !isPlainDouble(inputs[0].array.get())) return 0.0;
    const double rows = static_cast<double>(mxGetM(inputs[0].array.get()));
    const double cols = static_cast<double>(mxGetN(inputs[0].array.get()));
    return rows * cols * (cols * cols * 100.0 + 64.0);
  }
  if (nrhs < 2) return 0.0;
  const mxArray* first = inputs[0].array.get();
  if (!isPlainDouble(first)) return 0.0;
  const double rows = static_cast<double>(mxGetM(first));
  const double cols = static_cast<double>(mxGetN(first));
  if (rows > INT32_MAX || cols > INT32_MAX) return 0.0;
  if (kRingalign) {
    if (rows < 1 || cols < 1 || cols > INT32_MAX / 4) return 0.0;
    // At most N seeds, each with at most 2N + 1 shifts.
    const double windows = nrhs > 2 ? cols * (2.0 * cols + 1.0) : 1.0;
    return rows * cols * (windows + 2.0);
  }
  const mxArray* second = inputs[1].array.get();
  if (!isPlainDouble(second)) return 0.0;
  const double rowsB = static_cast<double>(mxGetM(second));
  const double colsB = static_cast<double>(mxGetN(second));
  if (rowsB > INT32_MAX || colsB > INT32_MAX || rowsB < rows) return 0.0;
  return cols * colsB * (rows + 1.0);
}

bool isKnownMnemonic(const std::string& mnemonic) {
  static const char* const kRingalignMnemonics[] = {
      "notEnoughInputs", "tooManyOutputs",   "invalidCost",       "emptyCost",  "tooLarge",
      "invalidPenalty",  "invalidSeedCount", "invalidSearchSpan", "outOfMemory"};
  static const char* const kPairwiseMnemonics[] = {"notEnoughInputs", "tooManyOutputs",
                                                   "invalidInput",    "rowMismatch",
                                                   "tooLarge",        "outOfMemory"};
  static const char* const kMaskMnemonics[] = {
      "notEnoughInputs", "tooManyOutputs", "invalidImage", "invalidCount",
      "noForeground",    "regionTooSmall", "outOfMemory"};
  static const char* const kLibraryMnemonics[] = {
      "notEnoughInputs", "tooManyOutputs",  "invalidDescriptors", "rowMismatch", "invalidCounts",
      "countMismatch",   "invalidSettings", "invalidK",           "tooLarge",    "outOfMemory"};
  if (kLibrary) {
    for (const char* known : kLibraryMnemonics)
      if (mnemonic == known) return true;
    return false;
  }
  static const char* const kRerankMnemonics[] = {
      "notEnoughInputs", "tooManyOutputs", "invalidInputs", "invalidOption", "invalidTable",
      "invalidGraph",    "invalidQueries", "tooLarge",      "outOfMemory"};
  if (kRerank) {
    for (const char* known : kRerankMnemonics)
      if (mnemonic == known) return true;
    return false;
  }
  static const char* const kChecksumMnemonics[] = {"notEnoughInputs", "tooManyInputs",
                                                   "tooManyOutputs",  "invalidInput",
                                                   "tooLarge",        "outOfMemory"};
  if (kChecksum) {
    for (const char* known : kChecksumMnemonics)
      if (mnemonic == known) return true;
    return false;
  }
  static const char* const kDescribeMnemonics[] = {
      "notEnoughInputs", "tooManyOutputs",  "invalidContour", "invalidCounts", "tooFewPoints",
      "countMismatch",   "invalidSettings", "tooLarge",       "outOfMemory"};
  if (kDescribe) {
    for (const char* known : kDescribeMnemonics)
      if (mnemonic == known) return true;
    return false;
  }
  static const char* const kResampleMnemonics[] = {"notEnoughInputs", "tooManyOutputs",
                                                   "invalidContour",  "invalidCount",
                                                   "tooLarge",        "outOfMemory"};
  static const char* const kInnerMnemonics[] = {"notEnoughInputs", "tooManyOutputs",
                                                "invalidContour",  "tooFewPoints",
                                                "tooLarge",        "outOfMemory"};
  if (kInner) {
    for (const char* known : kInnerMnemonics)
      if (mnemonic == known) return true;
  } else if (kMaskContour) {
    for (const char* known : kMaskMnemonics)
      if (mnemonic == known) return true;
  } else if (kResampleContour) {
    for (const char* known : kResampleMnemonics)
      if (mnemonic == known) return true;
  } else if (kRingalign) {
    for (const char* known : kRingalignMnemonics)
      if (mnemonic == known) return true;
  } else {
    for (const char* known : kPairwiseMnemonics)
      if (mnemonic == known) return true;
  }
  return false;
}

bool isRealDoubleOfShape(const mxArray* a, std::size_t rows, std::size_t cols) {
  return a != nullptr && isPlainDouble(a) && mxGetM(a) == rows && mxGetN(a) == cols;
}

// Only the alignment's messages, in an order it can print them: abort messages
// of aborted windows, then at most one no-shift message at the very end (of
// each search, when a call runs several).
bool isValidRingalignPrint(const std::string& text, bool oneSearch = true) {
  static const std::string kAbort = "Terminate without computing C,  T=";
  static const std::string kNoShift = "\n\tId_best=-1 !!!!!!!\n";
  std::size_t at = 0;
  while (at < text.size()) {
    if (text.compare(at, kNoShift.size(), kNoShift) == 0) {
      if (oneSearch) return at + kNoShift.size() == text.size();
      at += kNoShift.size();
      continue;
    }
    if (text.compare(at, kAbort.size(), kAbort) != 0) return false;
    at += kAbort.size();
    if (text.compare(at, 3, "inf") == 0) {
      at += 3;
      continue;
    }
    std::size_t digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at, ++digits;
    if (digits < 9 || at >= text.size() || text[at] != '.') return false;
    ++at;
    for (int k = 0; k < 6; ++k, ++at)
      if (at >= text.size() || text[at] < '0' || text[at] > '9') return false;
  }
  return true;
}

void checkRingalignOutputs(int nlhs, mxArray* const slots[], const std::vector<Input>& inputs,
                           const std::string& printed) {
  const mxArray* cost = inputs[0].array.get();
  const std::size_t M = mxGetM(cost), N = mxGetN(cost);
  FUZZ_CHECK(isRealDoubleOfShape(slots[0], 1, M), "match is not a 1x%zu real double", M);
  if (nlhs >= 2) {
    FUZZ_CHECK(isRealDoubleOfShape(slots[1], 1, 1), "total is not a 1x1 real double");
  } else {
    FUZZ_CHECK(slots[1] == nullptr, "slot 2 written though %d outputs were requested", nlhs);
  }
  // Either every row is matched to a column 1..N, or every row holds 4N + 1.
  const double* match = mxGetPr(slots[0]);
  const double marker = 4.0 * static_cast<double>(N) + 1.0;
  const bool unmatched = match[0] == marker;
  for (std::size_t i = 0; i < M; ++i) {
    if (unmatched) {
      FUZZ_CHECK(match[i] == marker, "row %zu matched although row 1 is not", i + 1);
    } else {
      FUZZ_CHECK(
          match[i] >= 1.0 && match[i] <= static_cast<double>(N) && match[i] == std::floor(match[i]),
          "row %zu holds %g, not a column of 1..%zu", i + 1, match[i], N);
    }
  }
  FUZZ_CHECK(isValidRingalignPrint(printed), "unexpected text printed (%zu bytes)", printed.size());
}

void checkPairwiseOutputs(mxArray* const slots[], const std::vector<Input>& inputs,
                          const std::string& printed) {
  const mxArray* A = inputs[0].array.get();
  const mxArray* B = inputs[1].array.get();
  const std::size_t d = mxGetM(A), nA = mxGetN(A), dB = mxGetM(B), nB = mxGetN(B);
  FUZZ_CHECK(isRealDoubleOfShape(slots[0], nA, nB), "D is not a %zux%zu real double", nA, nB);
  FUZZ_CHECK(printed.empty(), "printed %zu bytes", printed.size());
  if (!inputs[0].before.taken || !inputs[1].before.taken) return;  // large zero-filled inputs
  if (nA == 0 || nB == 0) return;
  // The plain definition: every element difference's absolute value (divided by
  // its tent weight), added left to right.
  const double* a = mxGetPr(A);
  const double* b = mxGetPr(B);
  const double* D = mxGetPr(slots[0]);
  for (std::size_t j = 0; j < nB; ++j) {
    for (std::size_t i = 0; i < nA; ++i) {
      double sum = 0.0;
      for (std::size_t k = 0; k < d; ++k) {
        const double step = std::fabs(a[k + i * d] - b[k + j * dB]);
        const double weight = static_cast<double>(k + 1 < d - k ? k + 1 : d - k);
        sum = sum + (kTent ? step / weight : step);
      }
      const double got = D[i + j * nA];
      FUZZ_CHECK(std::memcmp(&got, &sum, sizeof sum) == 0 || (std::isnan(got) && std::isnan(sum)),
                 "D(%zu, %zu) is %a, the definition gives %a", i + 1, j + 1, got, sum);
    }
  }
}

// ringchecksum: the four sums of the plain definition, from the words of
// the bits taken one by one (low word first), with the modulus applied to
// each sum at the end.
void checkChecksumOutputs(mxArray* const slots[], const std::vector<Input>& inputs,
                          const std::string& printed) {
  FUZZ_CHECK(isRealDoubleOfShape(slots[0], 1, 4), "digest is not a 1x4 real double");
  FUZZ_CHECK(printed.empty(), "printed %zu bytes", printed.size());
  if (!inputs[0].before.taken || !inputs[1].before.taken) return;  // large zero-filled inputs
  const mxArray* A = inputs[0].array.get();
  const mxArray* B = inputs[1].array.get();
  const std::uint64_t p = 65521;
  const auto word = [](const double* values, std::size_t k) {
    std::uint64_t bits;
    std::memcpy(&bits, &values[k / 2], sizeof bits);
    return k % 2 == 0 ? bits & 0xFFFFFFFFu : bits >> 32;
  };
  const std::size_t rows = 2 * mxGetM(A), cols = mxGetN(A);
  std::uint64_t expected[4] = {0, 0, 0, 0};
  for (std::size_t j = 0; j < cols; ++j) {
    std::uint64_t c = 0;
    for (std::size_t i = 0; i < rows; ++i) c += word(mxGetPr(A), i + j * rows);
    expected[0] += c % p;
    expected[1] += c % p * (1 + j) % p;
  }
  for (std::size_t i = 0; i < rows; ++i) {
    std::uint64_t r = 0;
    for (std::size_t j = 0; j < cols; ++j) r += word(mxGetPr(A), i + j * rows);
    expected[2] += r % p * (i + 1) % p;
  }
  const std::size_t words = 2 * mxGetNumberOfElements(B);
  for (std::size_t k = 0; k < words; ++k) expected[3] += word(mxGetPr(B), k) % p * (k + 1) % p;
  const double* digest = mxGetPr(slots[0]);
  for (int k = 0; k < 4; ++k)
    FUZZ_CHECK(digest[k] == static_cast<double>(expected[k]),
               "digest(%d) is %.17g, the definition gives %" PRIu64, k + 1, digest[k], expected[k]);
}

// innerdistance: D is n-by-n, finite (but near the top of the range),
// symmetric bit for bit, zero on the
// diagonal and at least the straight distance; hop holds point numbers,
// hop(i, i) = i.
void checkInnerOutputs(int nlhs, mxArray* const slots[], const std::vector<Input>& inputs,
                       const std::string& printed) {
  FUZZ_CHECK(printed.empty(), "printed %zu bytes", printed.size());
  const mxArray* points = inputs[0].array.get();
  const std::size_t n = mxGetN(points);
  const double* p = mxGetPr(points);
  FUZZ_CHECK(isRealDoubleOfShape(slots[0], n, n), "D is not %zu-by-%zu", n, n);
  const double* D = mxGetPr(slots[0]);
  // Lengths below 2^-1000 of the contour's extent may vanish at the safe
  // scale.
  double extent = 0;
  for (std::size_t k = 0; k < 2 * n; ++k) extent = std::max(extent, std::fabs(p[k]));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      const double d = D[i + j * n];
      // Half the straight distance, from halved coordinates where the
      // differences or their hypot overflow (a D within an ulp of the largest
      // double can have a hypot beyond it).
      const double dx = p[2 * j] - p[2 * i], dy = p[2 * j + 1] - p[2 * i + 1];
      const double full = std::hypot(dx, dy);
      const double straight = std::isfinite(full) ? full / 2
                                                  : std::hypot(p[2 * j] / 2 - p[2 * i] / 2,
                                                               p[2 * j + 1] / 2 - p[2 * i + 1] / 2);
      // +Inf only for a contour near the top of the double range, whose paths
      // can be longer than the largest double.
      FUZZ_CHECK((std::isfinite(d) || extent > 0x1p1020) && d == D[j + i * n] &&
                     (i != j || d == 0.0) &&
                     (d / 2 >= straight * (1 - 1e-12) || straight < extent * 0x1p-1001),
                 "D(%zu, %zu) = %a, half the straight distance %a", i + 1, j + 1, d, straight);
    }
  }
  if (nlhs < 2) {
    FUZZ_CHECK(slots[1] == nullptr, "slot 2 written though %d outputs were requested", nlhs);
    return;
  }
  FUZZ_CHECK(isRealDoubleOfShape(slots[1], n, n), "hop is not %zu-by-%zu", n, n);
  const double* hop = mxGetPr(slots[1]);
  for (std::size_t c = 0; c < n * n; ++c) {
    FUZZ_CHECK(hop[c] >= 1 && hop[c] <= static_cast<double>(n) && hop[c] == std::floor(hop[c]),
               "hop %zu is %a", c + 1, hop[c]);
  }
  for (std::size_t i = 0; i < n; ++i) FUZZ_CHECK(hop[i + i * n] == i + 1.0, "hop(%zu, %zu)", i, i);
}

bool isLogicalOfShape(const mxArray* a, std::size_t rows, std::size_t cols) {
  return a != nullptr && mxIsLogical(a) && !mxIsSparse(a) && mxGetNumberOfDimensions(a) == 2 &&
         mxGetM(a) == rows && mxGetN(a) == cols;
}

// ringrerank: the table form's R has T's size, each entry T's own or a
// context's -M in [-1, 0); the graph forms give library indices and
// scores of their inputs' size, increasing along each row.
void checkRerankOutputs(int nlhs, mxArray* const slots[], const std::vector<Input>& inputs,
                        const std::string& printed) {
  FUZZ_CHECK(printed.empty(), "printed %zu bytes", printed.size());
  const mxArray* first = inputs[0].array.get();
  const std::size_t rows = mxGetM(first);
  const std::size_t cols = mxGetN(first);
  FUZZ_CHECK(isRealDoubleOfShape(slots[0], rows, cols), "the first output is not %zu-by-%zu", rows,
             cols);
  const double* out = mxGetPr(slots[0]);
  std::size_t arrays = 0;
  while (arrays < inputs.size() && mxGetClassID(inputs[arrays].array.get()) != mxCHAR_CLASS)
    ++arrays;
  if (arrays == 1) {
    const double* T = mxGetPr(first);
    for (std::size_t i = 0; i < rows; ++i) {
      for (std::size_t j = 0; j < cols; ++j) {
        const double r = out[i + j * rows];
        const double t = T[i + j * rows];
        const bool context = r >= -1.0 && r < 0.0;
        FUZZ_CHECK(context || std::memcmp(&r, &t, sizeof r) == 0,
                   "R(%zu, %zu) = %a, neither T's %a nor a context's", i + 1, j + 1, r, t);
      }
    }
    return;
  }
  const std::size_t library = mxGetM(inputs[arrays == 4 ? 2 : 0].array.get());
  for (std::size_t c = 0; c < rows * cols; ++c) {
    FUZZ_CHECK(
        out[c] >= 1 && out[c] <= static_cast<double>(library) && out[c] == std::floor(out[c]),
        "idx2 entry %zu is %a", c + 1, out[c]);
  }
  if (nlhs < 2) return;
  FUZZ_CHECK(isRealDoubleOfShape(slots[1], rows, cols), "score2 is not %zu-by-%zu", rows, cols);
  const double* score = mxGetPr(slots[1]);
  for (std::size_t i = 0; i < rows; ++i) {
    for (std::size_t c = 1; c < cols; ++c) {
      const double a = score[i + (c - 1) * rows];
      const double b = score[i + c * rows];
      FUZZ_CHECK(std::isnan(b) || a <= b, "score2 row %zu decreases at column %zu", i + 1, c + 1);
    }
  }
}

// ringlibrary's rules form: a span per shape, at least 1 (the option, or
// the default, which is at most N); each candidate's points a permutation of
// the shape's, 1:N forward, N:-1:1 reversed (with both directions, every
// second candidate).
void checkLibraryRules(int nlhs, mxArray* const slots[], const std::vector<Input>& inputs) {
  const std::size_t K = mxGetNumberOfElements(inputs[0].array.get());
  const double* counts = mxGetPr(inputs[0].array.get());
  const double* settings = mxGetPr(inputs[1].array.get());
  const bool bothDirections = settings[4] != 0.0;
  const std::size_t C = (bothDirections ? 2 : 1) * (settings[5] != 0.0 ? 2 : 1);
  FUZZ_CHECK(isRealDoubleOfShape(slots[0], 1, K), "searchSpan is not 1x%zu", K);
  std::size_t points = 0;
  for (std::size_t j = 0; j < K; ++j) {
    const double span = mxGetPr(slots[0])[j];
    FUZZ_CHECK(std::isnan(settings[2]) ? span >= 1 && span <= counts[j] : span == settings[2],
               "searchSpan(%zu) is %g", j + 1, span);
    points += static_cast<std::size_t>(counts[j]);
  }
  if (nlhs < 2) return;
  FUZZ_CHECK(isRealDoubleOfShape(slots[1], points, C), "points is not %zux%zu", points, C);
  const double* out = mxGetPr(slots[1]);
  for (std::size_t c = 0; c < C; ++c) {
    std::size_t row = 0;
    for (std::size_t j = 0; j < K; ++j) {
      const double N = counts[j];
      for (double i = 0; i < N; ++i, ++row) {
        const double expected = bothDirections && c % 2 == 1 ? N - i : i + 1;
        FUZZ_CHECK(out[row + c * points] == expected, "points(%zu, %zu) is %g", row + 1, c + 1,
                   out[row + c * points]);
      }
    }
  }
}

// ringlibrary: each output Q-by-K (or Q-by-min(k, K)) of its class; starts
// are points of the shape or NaN; a reversed or mirrored candidate only when
// the library holds one. The k form is checked against the full table of the
// same call: exactly its first k of each row sorted by total, ties in library
// order.
void checkLibraryOutputs(int nlhs, mxArray* const slots[], const std::vector<Input>& inputs,
                         const std::string& printed) {
  FUZZ_CHECK(isValidRingalignPrint(printed, false), "unexpected text printed (%zu bytes)",
             printed.size());
  if (inputs.size() == 2) {
    checkLibraryRules(nlhs, slots, inputs);
    return;
  }
  const bool nearest = inputs.size() > 5;
  const std::size_t Q = mxGetNumberOfElements(inputs[1].array.get());
  const std::size_t K = mxGetNumberOfElements(inputs[3].array.get());
  const double* libraryCounts = mxGetPr(inputs[3].array.get());
  const double* settings = mxGetPr(inputs[4].array.get());
  const bool bothDirections = settings[4] != 0.0, mirror = settings[5] != 0.0;
  std::size_t columns = K;
  if (nearest) {
    const double k = readFirstElement(inputs[5].array.get(), "k", "invalidK");
    if (k < static_cast<double>(K)) columns = static_cast<std::size_t>(k);
  }
  // The slots of the two forms: idx first in the k form only.
  const int first = nearest ? 1 : 0;
  const int requested = nlhs > 0 ? nlhs : 1;
  for (int slot = requested; slot < kSlots; ++slot)
    FUZZ_CHECK(slots[slot] == nullptr, "slot %d written though %d outputs were requested", slot + 1,
               nlhs);
  const mxArray* totalOut = requested > first ? slots[first] : nullptr;
  const mxArray* startOut = requested > first + 1 ? slots[first + 1] : nullptr;
  const mxArray* reversedOut = requested > first + 2 ? slots[first + 2] : nullptr;
  const mxArray* mirroredOut = requested > first + 3 ? slots[first + 3] : nullptr;
  if (nearest) {
    FUZZ_CHECK(isRealDoubleOfShape(slots[0], Q, columns), "idx is not %zux%zu", Q, columns);
  }
  if (totalOut)
    FUZZ_CHECK(isRealDoubleOfShape(totalOut, Q, columns), "totals not %zux%zu", Q, columns);
  if (startOut)
    FUZZ_CHECK(isRealDoubleOfShape(startOut, Q, columns), "start not %zux%zu", Q, columns);
  if (reversedOut)
    FUZZ_CHECK(isLogicalOfShape(reversedOut, Q, columns), "reversed not a %zux%zu logical", Q,
               columns);
  if (mirroredOut)
    FUZZ_CHECK(isLogicalOfShape(mirroredOut, Q, columns), "mirrored not a %zux%zu logical", Q,
               columns);
  const double* idx = nearest ? mxGetPr(slots[0]) : nullptr;
  for (std::size_t q = 0; q < Q; ++q) {
    for (std::size_t r = 0; r < columns; ++r) {
      const std::size_t at = q + r * Q;
      std::size_t shape = r;
      if (nearest) {
        FUZZ_CHECK(
            idx[at] >= 1 && idx[at] <= static_cast<double>(K) && idx[at] == std::floor(idx[at]),
            "idx(%zu, %zu) is %g", q + 1, r + 1, idx[at]);
        shape = static_cast<std::size_t>(idx[at]) - 1;
      }
      if (startOut) {
        const double start = mxGetPr(startOut)[at];
        FUZZ_CHECK(std::isnan(start) ||
                       (start >= 1 && start <= libraryCounts[shape] && start == std::floor(start)),
                   "start(%zu, %zu) is %g", q + 1, r + 1, start);
      }
      if (reversedOut)
        FUZZ_CHECK(bothDirections || !static_cast<const mxLogical*>(mxGetData(reversedOut))[at],
                   "a reversed candidate won");
      if (mirroredOut)
        FUZZ_CHECK(mirror || !static_cast<const mxLogical*>(mxGetData(mirroredOut))[at],
                   "a mirrored candidate won");
    }
  }
  if (!nearest || Q == 0 || columns == 0) return;

  // The full table of the same call.
  std::vector<const mxArray*> arguments;
  for (int k = 0; k < 5; ++k) arguments.push_back(inputs[k].array.get());
  mxArray* full[kSlots] = {nullptr};
  const MexCallResult result = callMexFunction(mexFunction, 4, full, 5, arguments.data());
  FUZZ_CHECK(!result.raised, "the full table raised %s", result.identifier.c_str());
  const double* T = mxGetPr(full[0]);
  for (std::size_t q = 0; q < Q; ++q) {
    std::vector<std::size_t> order(K);
    for (std::size_t j = 0; j < K; ++j) order[j] = j;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      const double ta = T[q + a * Q], tb = T[q + b * Q];
      return !std::isnan(ta) && (std::isnan(tb) || ta < tb);
    });
    for (std::size_t r = 0; r < columns; ++r) {
      const std::size_t at = q + r * Q, shape = order[r], from = q + shape * Q;
      FUZZ_CHECK(idx[at] == shape + 1.0, "idx(%zu, %zu) is %g, the full table's order %zu", q + 1,
                 r + 1, idx[at], shape + 1);
      const auto sameBits = [](double a, double b) {
        return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
      };
      if (totalOut)
        FUZZ_CHECK(sameBits(mxGetPr(totalOut)[at], T[from]),
                   "totals(%zu, %zu) is %a, the full table's %a", q + 1, r + 1,
                   mxGetPr(totalOut)[at], T[from]);
      if (startOut)
        FUZZ_CHECK(sameBits(mxGetPr(startOut)[at], mxGetPr(full[1])[from]),
                   "start(%zu, %zu) differs from the full table's", q + 1, r + 1);
      if (reversedOut)
        FUZZ_CHECK(static_cast<const mxLogical*>(mxGetData(reversedOut))[at] ==
                       static_cast<const mxLogical*>(mxGetData(full[2]))[from],
                   "reversed(%zu, %zu) differs from the full table's", q + 1, r + 1);
      if (mirroredOut)
        FUZZ_CHECK(static_cast<const mxLogical*>(mxGetData(mirroredOut))[at] ==
                       static_cast<const mxLogical*>(mxGetData(full[3]))[from],
                   "mirrored(%zu, %zu) differs from the full table's", q + 1, r + 1);
    }
  }
  for (mxArray*& slot : full) {
    mxDestroyArray(slot);
    slot = nullptr;
  }
}

// ringdescribe: H is (R*A)-by-(sum(counts)*C) and forward (when asked for)
// (R*A)-by-sum(counts), each contour's first block of H. Every entry is
// finite and at least 0 and each column sums to 1: with hard bins each entry
// is c/(n - 1) for whole counts c that add up to n - 1 exactly, with soft
// bins the sum is 1 up to rounding. Where the fuzzer has the descriptors'
// code, each candidate's block is also the plain definition's (every bin by
// the library chain) of that candidate's points, bit for bit.
void checkDescribeOutputs(int nlhs, mxArray* const slots[], const std::vector<Input>& inputs,
                          const std::string& printed) {
  FUZZ_CHECK(printed.empty(), "printed %zu bytes", printed.size());
  const mxArray* points = inputs[0].array.get();
  const std::size_t total = mxGetN(points);
  const double* p = mxGetPr(points);
  const double* counts = mxGetPr(inputs[1].array.get());
  const std::size_t shapes = mxGetNumberOfElements(inputs[1].array.get());
  const double* v = mxGetPr(inputs[2].array.get());
  const std::size_t R = static_cast<std::size_t>(v[0]), A = static_cast<std::size_t>(v[1]);
  const std::size_t bins = R * A;
  const bool soft = v[5] == 1.0, both = v[6] == 1.0, mirror = v[7] == 1.0;
  const std::size_t C = (both ? 2 : 1) * (mirror ? 2 : 1);
  FUZZ_CHECK(isRealDoubleOfShape(slots[0], bins, total * C), "H is not %zu-by-%zu", bins,
             total * C);
  if (nlhs >= 2) {
    FUZZ_CHECK(isRealDoubleOfShape(slots[1], bins, total), "forward is not %zu-by-%zu", bins,
               total);
  } else {
    FUZZ_CHECK(slots[1] == nullptr, "slot 2 written though %d outputs were requested", nlhs);
  }
  const double* H = mxGetPr(slots[0]);
  const double* forward = nlhs >= 2 ? mxGetPr(slots[1]) : nullptr;
  std::size_t first = 0;  // the contour's first point
  for (std::size_t s = 0; s < shapes; ++s) {
    const std::size_t n = static_cast<std::size_t>(counts[s]);
    const double* block = H + bins * first * C;
    if (forward)
      FUZZ_CHECK(std::memcmp(forward + bins * first, block, bins * n * sizeof(double)) == 0,
                 "forward's contour %zu is not its first block of H", s + 1);
    const double others = static_cast<double>(n - 1);
    for (std::size_t column = 0; column < n * C; ++column) {
      const double* h = block + column * bins;
      double sum = 0.0, whole = 0.0;
      for (std::size_t b = 0; b < bins; ++b) {
        FUZZ_CHECK(std::isfinite(h[b]) && h[b] >= 0.0, "contour %zu column %zu bin %zu is %a",
                   s + 1, column + 1, b + 1, h[b]);
        sum += h[b];
        const double c = std::round(h[b] * others);
        FUZZ_CHECK(soft || c / others == h[b], "contour %zu column %zu bin %zu is %a, no count",
                   s + 1, column + 1, b + 1, h[b]);
        whole += c;
      }
      FUZZ_CHECK(soft ? std::fabs(sum - 1.0) <= 1e-9 : whole == others,
                 "contour %zu column %zu sums to %a (%g of %g points)", s + 1, column + 1, sum,
                 whole, others);
    }
#if FUZZ_HAS_DESCRIBE
    // The candidates in their order: as given, the other way round, the
    // mirror image [-x; y], the mirror image the other way round.
    DescriptorOptions options;
    options.radialBins = static_cast<std::int32_t>(R);
    options.angleBins = static_cast<std::int32_t>(A);
    options.innerEdge = v[2];
    options.outerEdge = v[3];
    options.innerDistance = v[4] == 1.0;
    options.softBins = soft;
    std::vector<double> expected(bins * n);
    for (std::size_t k = 0; k < C; ++k) {
      const bool reversed = both && k % 2 == 1, mirrored = mirror && k >= (both ? 2u : 1u);
      std::vector<double> form(2 * n);
      for (std::size_t j = 0; j < n; ++j) {
        const std::size_t from = first + (reversed ? n - 1 - j : j);
        form[2 * j] = mirrored ? -p[2 * from] : p[2 * from];
        form[2 * j + 1] = p[2 * from + 1];
      }
      logPolarHistogramPlain(form.data(), static_cast<std::int32_t>(n), options, expected.data());
      const double* got = block + k * bins * n;
      for (std::size_t e = 0; e < bins * n; ++e)
        FUZZ_CHECK(std::memcmp(&got[e], &expected[e], sizeof(double)) == 0,
                   "contour %zu candidate %zu H(%zu, %zu) is %a, the plain definition's %a", s + 1,
                   k + 1, e % bins + 1, e / bins + 1, got[e], expected[e]);
    }
#endif
    first += n;
  }
}

// maskcontour: P is 2-by-n, finite, starting at B's first pixel; B (when
// asked for) has at least n pixels of the image, each a step from the last.
// resamplecontour: Q is 2-by-n, finite, starting at P's first point.
void checkContourOutputs(int nlhs, mxArray* const slots[], const std::vector<Input>& inputs,
                         const std::string& printed) {
  FUZZ_CHECK(printed.empty(), "printed %zu bytes", printed.size());
  const mxArray* P = slots[0];
  FUZZ_CHECK(P != nullptr && isPlainDouble(P) && mxGetM(P) == 2 && mxGetN(P) >= 1,
             "the first output is not a 2-by-n real double");
  const std::size_t n = mxGetN(P);
  const double* p = mxGetPr(P);
  for (std::size_t k = 0; k < 2 * n; ++k) FUZZ_CHECK(std::isfinite(p[k]), "a point is not finite");
  const mxArray* first = inputs[0].array.get();
  if (kResampleContour) {
    const double* given = mxGetPr(first);
    FUZZ_CHECK(p[0] == given[0] && p[1] == given[1],
               "Q starts at (%a, %a), not at P(:, 1) = (%a, %a) of %zu points", p[0], p[1],
               given[0], given[1], static_cast<std::size_t>(mxGetN(first)));
    return;
  }
  if (nlhs < 2) {
    FUZZ_CHECK(slots[1] == nullptr, "slot 2 written though %d outputs were requested", nlhs);
    return;
  }
  const mxArray* B = slots[1];
  FUZZ_CHECK(B != nullptr && isPlainDouble(B) && mxGetM(B) == 2 && mxGetN(B) >= n,
             "B is not a 2-by-k real double with k >= n");
  const std::size_t k = mxGetN(B);
  const double* b = mxGetPr(B);
  const double rows = static_cast<double>(mxGetM(first)), cols = static_cast<double>(mxGetN(first));
  FUZZ_CHECK(p[0] == b[0] && p[1] == b[1], "P does not start at B's first pixel");
  for (std::size_t j = 0; j < k; ++j) {
    const double x = b[2 * j], y = b[2 * j + 1];
    FUZZ_CHECK(
        x >= 1 && x <= cols && y >= 1 && y <= rows && x == std::floor(x) && y == std::floor(y),
        "B(:, %zu) = (%g, %g) is not a pixel of the image", j + 1, x, y);
    const std::size_t next = j + 1 == k ? 0 : j + 1;
    const double dx = std::fabs(b[2 * next] - x), dy = std::fabs(b[2 * next + 1] - y);
    FUZZ_CHECK(dx <= 1 && dy <= 1 && dx + dy > 0, "B(:, %zu) is not a step from B(:, %zu)",
               next + 1, j + 1);
  }
}

// With FUZZ_VERBOSE set, each run names its call on standard error, which
// makes a finding readable: "[2] = ringalign(double 3x4, sparse logical 2x1)".
void describeCall(int nlhs, const std::vector<Input>& inputs) {
  std::string text = "[" + std::to_string(nlhs) + "] = " + kModule + "(";
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    const mxArray* a = inputs[k].array.get();
    if (k > 0) text += ", ";
    if (mxIsSparse(a)) text += "sparse ";
    if (mxIsComplex(a)) text += "complex ";
    text += mxGetClassName(a);
    for (mwSize d = 0; d < mxGetNumberOfDimensions(a); ++d)
      text += (d == 0 ? " " : "x") + std::to_string(mxGetDimensions(a)[d]);
  }
  std::fprintf(stderr, "%s)", text.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::size_t arraysBefore = liveArrayCount();
  const int nlhs = in.ConsumeIntegralInRange(0, kMostRequested);
  const int nrhs = in.ConsumeIntegralInRange(0, 6);
  useIsa(in.PickValueInArray(kIsas));

  std::vector<Input> inputs;
  for (int k = 0; k < nrhs; ++k) inputs.push_back(makeInput(in));
  const bool verbose = std::getenv("FUZZ_VERBOSE") != nullptr;
  if (verbose) describeCall(nlhs, inputs);
  if (workIfAccepted(nrhs, inputs) > kMaxWork) {
    useBestIsa();
    if (verbose) std::fprintf(stderr, ": skipped, too much work\n");
    return -1;  // would succeed, but slowly: not worth a run
  }

  std::vector<const mxArray*> arguments;
  for (const Input& input : inputs) arguments.push_back(input.array.get());
  mxArray* slots[kSlots] = {nullptr, nullptr, nullptr, nullptr};
  const MexCallResult result =
      callMexFunction(mexFunction, nlhs, slots, nrhs, nrhs > 0 ? arguments.data() : nullptr);
  useBestIsa();

  if (verbose) std::fprintf(stderr, ": %s\n", result.raised ? result.identifier.c_str() : "ok");
  if (result.raised) {
    const std::string prefix = kModule + ":";
    FUZZ_CHECK(result.identifier.compare(0, prefix.size(), prefix) == 0 &&
                   isKnownMnemonic(result.identifier.substr(prefix.size())),
               "unexpected identifier '%s'", result.identifier.c_str());
    FUZZ_CHECK(result.message.compare(0, kModule.size() + 2, kModule + ": ") == 0,
               "message does not name the module: '%s'", result.message.c_str());
    for (int k = 0; k < kSlots; ++k)
      FUZZ_CHECK(slots[k] == nullptr, "slot %d written by a failed call", k + 1);
    FUZZ_CHECK(result.printed.empty(), "a failed call printed '%s'", result.printed.c_str());
  } else {
    FUZZ_CHECK(nrhs >= kMinInputs, "accepted %d inputs", nrhs);
    FUZZ_CHECK(nlhs <= kMaxOutputs, "accepted %d outputs", nlhs);
    for (int k = kMaxOutputs; k < kSlots; ++k)
      FUZZ_CHECK(slots[k] == nullptr, "slot %d written", k + 1);
    if (kInner) {
      checkInnerOutputs(nlhs, slots, inputs, result.printed);
    } else if (kLibrary) {
      checkLibraryOutputs(nlhs, slots, inputs, result.printed);
    } else if (kRerank) {
      checkRerankOutputs(nlhs, slots, inputs, result.printed);
    } else if (kDescribe) {
      checkDescribeOutputs(nlhs, slots, inputs, result.printed);
    } else if (kChecksum) {
      checkChecksumOutputs(slots, inputs, result.printed);
    } else if (kContour) {
      checkContourOutputs(nlhs, slots, inputs, result.printed);
    } else if (kRingalign) {
      checkRingalignOutputs(nlhs, slots, inputs, result.printed);
    } else {
      checkPairwiseOutputs(slots, inputs, result.printed);
    }
  }
  for (int k = 0; k < nrhs; ++k)
    FUZZ_CHECK(contentsOf(inputs[k].array.get()) == inputs[k].before, "input %d was written",
               k + 1);

  for (mxArray*& slot : slots) {
    mxDestroyArray(slot);
    slot = nullptr;
  }
  inputs.clear();
  FUZZ_CHECK(liveArrayCount() == arraysBefore, "%zu arrays leaked",
             liveArrayCount() - arraysBefore);
  return 0;
}
