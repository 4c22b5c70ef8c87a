#include "tests/reference/plain_distance.h"

double plainAbsDiff(const double* a, const double* b, std::int32_t d) {
  double sum = 0.0;
  for (std::int32_t k = 0; k < d; ++k) {
    const double diff = a[k] - b[k];
    if (diff < 0.0) {
      sum = sum - diff;
    } else {
      sum = sum + diff;
    }
  }
  return sum;
}

double plainTentDiff(const double* a, const double* b, std::int32_t d) {
  double sum = 0.0;
  for (std::int32_t k = 0; k < d; ++k) {
    const std::int32_t up = k + 1;
    const std::int32_t down = d - k;
    const double weight = static_cast<double>(up < down ? up : down);
    const double diff = a[k] - b[k];
    const double q = diff / weight;
    if (diff < 0.0) {
      sum = sum - q;
    } else {
      sum = sum + q;
    }
  }
  return sum;
}
