// The checksum of doubles' bits against its definition word by word, on
// every platform the unit tests are built for: the words come from the bits
// (low half first), never from the machine's byte order.

#include "checksum/word_checksum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace ringmatch {
namespace {

double fromBits(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Word k of the doubles, in the order the definition reads them.
std::uint64_t wordOf(const std::vector<double>& values, std::size_t k) {
  std::uint64_t bits;
  std::memcpy(&bits, &values[k / 2], sizeof bits);
  return k % 2 == 0 ? bits & 0xFFFFFFFFu : bits >> 32;
}

// The four sums as written, each reduced at the end.
void plainChecksum(const std::vector<double>& values, std::size_t rows, std::size_t cols,
                   const std::vector<double>& other, std::uint64_t digest[4]) {
  const std::uint64_t p = kChecksumModulus;
  const std::size_t wordRows = 2 * rows;
  digest[0] = digest[1] = digest[2] = digest[3] = 0;
  for (std::size_t j = 0; j < cols; ++j) {
    std::uint64_t c = 0;
    for (std::size_t i = 0; i < wordRows; ++i) c += wordOf(values, i + j * wordRows);
    digest[0] += c % p;
    digest[1] += c % p * (1 + j) % p;
  }
  for (std::size_t i = 0; i < wordRows; ++i) {
    std::uint64_t r = 0;
    for (std::size_t j = 0; j < cols; ++j) r += wordOf(values, i + j * wordRows);
    digest[2] += r % p * (i + 1) % p;
  }
  for (std::size_t k = 0; k < 2 * other.size(); ++k)
    digest[3] += wordOf(other, k) % p * (k + 1) % p;
}

TEST(WordChecksum, OneAndMinusZeroFromTheirBits) {
  // 1 is 0x3FF00000'00000000: words 0 then 0x3FF00000; -0 has 2^31 high.
  const std::uint64_t p = kChecksumModulus, high = 0x3FF00000u % p;
  const double one = 1.0, other[] = {-0.0, fromBits(1)};
  std::uint64_t digest[4];
  wordChecksum(&one, 1, 1, other, 2, digest);
  EXPECT_EQ(digest[0], high);
  EXPECT_EQ(digest[1], high);
  EXPECT_EQ(digest[2], high * 2 % p);
  EXPECT_EQ(digest[3], (std::uint64_t{1} << 31) % p * 2 % p + 3);
}

TEST(WordChecksum, EdgeBitsAndShapesMatchTheDefinition) {
  const std::uint64_t edges[] = {0x7FF8000000000000u, 0xFFF8000000000000u, 0x7FF0000000000001u,
                                 0xFFFFFFFFFFFFFFFFu, 0x8000000000000000u, 0x0000000000000001u,
                                 0x000FFFFFFFFFFFFFu, 0x7FF0000000000000u, 0xFFF0000000000000u,
                                 0x7FEFFFFFFFFFFFFFu, 0x00000000FFFFFFFFu, 0xFFFFFFFF00000000u};
  std::mt19937_64 random(27);
  struct Shape {
    std::size_t rows, cols;
  };
  // Beside the toolbox's 60 rows: one block of rows and just past it (the
  // tall path), a single row or column, and empty sides.
  const Shape shapes[] = {{60, 30}, {4096, 2}, {4097, 3}, {9000, 2}, {1, 500},
                          {7, 1},   {0, 5},    {5, 0},    {0, 0}};
  for (const Shape& shape : shapes) {
    for (int kind = 0; kind < 2; ++kind) {
      std::vector<double> values(shape.rows * shape.cols);
      for (double& v : values) {
        const std::uint64_t bits =
            kind == 0 ? random() : edges[random() % (sizeof edges / sizeof edges[0])];
        v = fromBits(bits);
      }
      std::vector<double> other(random() % 12);
      for (double& v : other) v = fromBits(random());
      std::uint64_t got[4], expected[4];
      wordChecksum(values.data(), shape.rows, shape.cols, other.data(), other.size(), got);
      plainChecksum(values, shape.rows, shape.cols, other, expected);
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(got[k], expected[k]) << "digest " << k << " of " << shape.rows << "x"
                                       << shape.cols << (kind == 0 ? " random" : " edges");
      }
    }
  }
}

}  // namespace
}  // namespace ringmatch
