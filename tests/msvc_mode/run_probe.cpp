// absdiff's and tentdiff's kernels, and the CPU check, on fixed inputs: one
// line per result, its name and a hash of its bits. tests/msvc_mode/check.sh
// builds it twice: with clang-cl and the MSVC flags into a Windows program
// without a C runtime (run under Wine), and with the project's own build
// (msvc_mode_reference); both must print the same lines.

#include <cstdint>

#include "dispatch/isa.h"
#include "distance/column_distance.h"
#include "distance/column_distance_kernels.h"

#if defined(_MSC_VER)
// No C runtime: what the compiler and the code call, and the output through
// the Windows API.
extern "C" {
int _fltused = 0;
// The stack-buffer checks of /GS, which MSVC's runtime provides.
std::uintptr_t __security_cookie = 0x2b992ddfa232;
void __security_check_cookie(std::uintptr_t cookie) {
  if (cookie != __security_cookie) __builtin_trap();
}
// The program commits its whole stack when it starts (/STACK), so frames need
// no probing page by page.
void __chkstk() {}
void* memset(void* to, int value, decltype(sizeof 0) size) {
  volatile unsigned char* bytes = static_cast<unsigned char*>(to);
  for (decltype(sizeof 0) k = 0; k < size; ++k) bytes[k] = static_cast<unsigned char>(value);
  return to;
}
void* memcpy(void* to, const void* from, decltype(sizeof 0) size) {
  volatile unsigned char* bytes = static_cast<unsigned char*>(to);
  const unsigned char* source = static_cast<const unsigned char*>(from);
  for (decltype(sizeof 0) k = 0; k < size; ++k) bytes[k] = source[k];
  return to;
}
char* getenv(const char*) { return nullptr; }
int strcmp(const char* a, const char* b) {
  while (*a != 0 && *a == *b) ++a, ++b;
  return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}
__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, unsigned long size,
                                              unsigned long* written, void* overlapped);
__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);
}
#else
#include <cstdio>
#endif

namespace {

using namespace ringmatch;

void write(const char* text) {
  unsigned long size = 0;
  while (text[size] != 0) ++size;
#if defined(_MSC_VER)
  unsigned long written = 0;
  WriteFile(GetStdHandle(static_cast<unsigned long>(-11)), text, size, &written, nullptr);
#else
  std::fwrite(text, 1, size, stdout);
#endif
}

// FNV-1a over the bits of the values.
void writeHash(const char* name, const double* values, std::int64_t count) {
  std::uint64_t hash = 14695981039346656037ull;
  for (std::int64_t k = 0; k < count; ++k) {
    std::uint64_t bits = __builtin_bit_cast(std::uint64_t, values[k]);
    for (int byte = 0; byte < 8; ++byte, bits >>= 8)
      hash = (hash ^ (bits & 0xff)) * 1099511628211ull;
  }
  char line[64];
  int n = 0;
  for (const char* c = name; *c != 0; ++c) line[n++] = *c;
  line[n++] = ' ';
  for (int shift = 60; shift >= 0; shift -= 4)
    line[n++] = "0123456789abcdef"[(hash >> shift) & 0xf];
  line[n++] = '\n';
  line[n] = 0;
  write(line);
}

// xorshift64: the same numbers on every compiler.
struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  // A double of random sign and mantissa, exponent in [low, low + span).
  double value(int low, int span) {
    const std::uint64_t bits = next();
    const std::uint64_t exponent =
        static_cast<std::uint64_t>(1023 + low + static_cast<int>((bits >> 52) % span));
    return __builtin_bit_cast(double, (bits & 0x800fffffffffffffull) | (exponent << 52));
  }
};

constexpr int kRows = 300, kColumnsA = 11, kColumnsB = 13;
double a[kRows * kColumnsA], b[kRows * kColumnsB], d[kColumnsA * kColumnsB];
double x[64], w[64], q[64];

// Ordinary values; when edges, about one edge value (a zero of either sign, a
// subnormal, an infinity, a NaN) in every other column of rows values.
void fill(Random& random, double* values, int count, int rows, bool edges) {
  const double special[] = {
      0.0, -0.0, 0x1p-1070, -0x1p-1060, __builtin_inf(), -__builtin_inf(), __builtin_nan("")};
  for (int k = 0; k < count; ++k) {
    values[k] = random.value(-4, 8);
    if (edges && random.next() % (2 * rows) == 0) values[k] = special[random.next() % 7];
  }
}

void run() {
  write(isaSupported(Isa::kAvx2) ? "avx2 supported\n" : "avx2 not supported\n");
  Random random{0x9e3779b97f4a7c15ull};
  const int rowCounts[] = {37, kRows};
  const bool edgeValues[] = {false, true};
  for (int rows : rowCounts) {
    for (bool edges : edgeValues) {
      fill(random, a, rows * kColumnsA, rows, edges);
      fill(random, b, rows * kColumnsB, rows, edges);
      const ColumnMatrix A{a, rows, kColumnsA}, B{b, rows, kColumnsB};
      const int count = kColumnsA * kColumnsB;
      absDiffMatrixLoops(A, B, d);
      writeHash("absdiff loops", d, count);
      tentDiffMatrixLoops(A, B, d);
      writeHash("tentdiff loops", d, count);
      if (isaSupported(Isa::kAvx2)) {
        absDiffMatrixAvx2(A, B, d);
        writeHash("absdiff avx2", d, count);
        tentDiffMatrixAvx2(A, B, d);
        writeHash("tentdiff avx2", d, count);
      }
    }
  }
  if (isaSupported(Isa::kAvx2)) {
    for (int k = 0; k < 64; ++k) {
      x[k] = __builtin_fabs(random.value(-991, 2014));
      w[k] = static_cast<double>(1 + random.next() % (1u << 30));
    }
    tentQuotientsAvx2(x, w, q, 64);
    writeHash("tent quotients avx2", q, 64);
  }
}

}  // namespace

#if defined(_MSC_VER)
extern "C" void __stdcall probeMain() {
  run();
  ExitProcess(0);
}
#else
int main() {
  run();
  return 0;
}
#endif
