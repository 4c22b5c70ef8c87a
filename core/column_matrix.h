#pragma once

#include <cstdint>

namespace ringmatch {

// Read-only view of a real double matrix, column-major: element (i, j) lies at
// data[i + j * rows].
struct ColumnMatrix {
  const double* data;
  std::int32_t rows;
  std::int32_t cols;
};

}  // namespace ringmatch
