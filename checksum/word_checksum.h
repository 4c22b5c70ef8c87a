#pragma once

#include <cstddef>
#include <cstdint>

namespace ringmatch {

// An exact integer checksum of the bits of doubles (docs/design/
// prepared_library.md): each double is read as its two 32-bit words, the
// low half of its IEEE-754 bits first, whatever the machine's byte order,
// so that NaN payloads, signed zeros and subnormals count as bits, not
// values. With p = 65521 and the words of the rows-by-cols column-major
// matrix `values` as a (2*rows)-by-cols matrix W (words of element (i, j)
// in rows 2i and 2i + 1, 0-based), and the words v of the `otherCount`
// doubles `other` in order:
//   digest[0] = sum over j of (c_j mod p), c_j the sum of column j of W;
//   digest[1] = sum over j of ((c_j mod p) * (1 + (j mod p)) mod p);
//   digest[2] = sum over i of ((r_i mod p) * (i + 1) mod p), r_i the sum of
//               row i of W (one row, r_0 = 0, when rows is 0);
//   digest[3] = sum over k of ((v_k mod p) * (k + 1) mod p).
// Every figure is a whole number, computed in 64-bit integers without
// overflow for any sizes that fit in memory, and each is below 2^53, so
// the doubles that hold them are exact. values is read once, in place; the
// work memory is at most 64 kB of row sums, and one sum per column for a
// matrix of more than 4096 rows.
constexpr std::uint64_t kChecksumModulus = 65521;

void wordChecksum(const double* values, std::size_t rows, std::size_t cols, const double* other,
                  std::size_t otherCount, std::uint64_t digest[4]);

}  // namespace ringmatch
