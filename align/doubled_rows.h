#pragma once

// The shift search's copy of the cost matrix, which the plan makes and every
// later stage reads.

#include <cstddef>
#include <cstdint>

namespace ringmatch {

// M rows of 2N doubles, row i at data + i * 2N, element (i, c) equal to
// cost(i, c mod N). The window of shift x reads columns x .. x + N - 1 of
// every row, so consecutive shifts read consecutive doubles. Past the last
// row, kDoubledRowsPadding more doubles are readable (their values are never
// used), so that a vector of four lanes may read up to column 2N + 2 of any
// row.
constexpr std::size_t kDoubledRowsPadding = 4;
struct DoubledRows {
  const double* data;
  std::int32_t M;
  std::int32_t N;
};

}  // namespace ringmatch
