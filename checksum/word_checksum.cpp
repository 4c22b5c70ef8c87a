#include "checksum/word_checksum.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ringmatch {
namespace {

constexpr std::uint64_t kLowWord = 0xFFFFFFFFu;
// The rows whose word sums are kept at once: a block of a tall matrix is
// read across every column before the next, so that the sums take 64 kB
// whatever the matrix's height.
constexpr std::size_t kRowBlock = 4096;
// Each row sum takes one word (below 2^32) a column; it is reduced before
// 2^31 more could carry it past 2^64.
constexpr std::size_t kColumnsBeforeReducing = std::size_t{1} << 31;

std::uint64_t bitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

void wordChecksum(const double* values, std::size_t rows, std::size_t cols, const double* other,
                  std::size_t otherCount, std::uint64_t digest[4]) {
  const std::uint64_t p = kChecksumModulus;
  digest[0] = digest[1] = digest[2] = digest[3] = 0;
  // Without rows every column sums to 0, without columns every row: all
  // three sums are 0.
  if (rows == 0 || cols == 0) rows = cols = 0;
  const std::size_t blockRows = rows < kRowBlock ? rows : kRowBlock;
  std::vector<std::uint64_t> rowLow(blockRows), rowHigh(blockRows);
  // Each column's sum mod p, over the blocks of rows, where there are several.
  std::vector<std::uint64_t> columnParts(rows > blockRows ? cols : 0, 0);
  for (std::size_t first = 0; first < rows; first += blockRows) {
    const std::size_t count = rows - first < blockRows ? rows - first : blockRows;
    std::fill(rowLow.begin(), rowLow.end(), 0);
    std::fill(rowHigh.begin(), rowHigh.end(), 0);
    for (std::size_t j = 0; j < cols; ++j) {
      const double* column = values + j * rows + first;
      // At most 2*4096 words, each below 2^32: no carry past 2^64.
      std::uint64_t low = 0, high = 0;
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t bits = bitsOf(column[i]);
        low += bits & kLowWord;
        high += bits >> 32;
        rowLow[i] += bits & kLowWord;
        rowHigh[i] += bits >> 32;
      }
      const std::uint64_t part = (low % p + high % p) % p;
      if (rows > blockRows) {
        columnParts[j] = (columnParts[j] + part) % p;
      } else {
        digest[0] += part;
        digest[1] += part * (1 + j % p) % p;
      }
      if ((j + 1) % kColumnsBeforeReducing == 0) {
        for (std::size_t i = 0; i < count; ++i) {
          rowLow[i] %= p;
          rowHigh[i] %= p;
        }
      }
    }
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t at = first + i;
      digest[2] += rowLow[i] % p * ((2 * at + 1) % p) % p;
      digest[2] += rowHigh[i] % p * ((2 * at + 2) % p) % p;
    }
  }
  for (std::size_t j = 0; j < columnParts.size(); ++j) {
    digest[0] += columnParts[j];
    digest[1] += columnParts[j] * (1 + j % p) % p;
  }
  for (std::size_t k = 0; k < otherCount; ++k) {
    const std::uint64_t bits = bitsOf(other[k]);
    digest[3] += (bits & kLowWord) % p * ((2 * k + 1) % p) % p;
    digest[3] += (bits >> 32) % p * ((2 * k + 2) % p) % p;
  }
}

}  // namespace ringmatch
