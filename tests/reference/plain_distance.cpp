// Written from the definitions, not from the kernels: first the terms, one per
// element, then their sum from left to right. A term is the absolute
// difference as the definition takes it, -diff below zero and diff otherwise
// (so a NaN difference is its own term, bits and all); x - y and x + (-y) are
// the same IEEE operation, so adding the negated difference is the
// definition's subtraction.

#include "tests/reference/plain_distance.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <vector>

namespace ringmatch {

namespace {

double signedTerm(double diff, double value) { return diff < 0.0 ? -value : value; }

// The tent weight of element k (0-based) of d: the smaller of its position
// counted from the first element and from the last, both from 1.
double tentWeight(std::int32_t k, std::int32_t d) {
  const double fromFirst = k + 1.0;
  const double fromLast = static_cast<double>(d) - k;
  return std::min(fromFirst, fromLast);
}

// A NaN sum is the first NaN term, sign and payload: which of two NaNs an add
// returns is not fixed, so that is the definition's NaN.
double leftToRightSum(const std::vector<double>& terms) {
  const auto nan =
      std::find_if(terms.begin(), terms.end(), [](double term) { return std::isnan(term); });
  if (nan != terms.end()) return *nan;
  return std::accumulate(terms.begin(), terms.end(), 0.0);
}

}  // namespace

double plainAbsDiff(const double* a, const double* b, std::int32_t d) {
  std::vector<double> terms(d > 0 ? d : 0);
  for (std::size_t k = 0; k < terms.size(); ++k) {
    const double diff = a[k] - b[k];
    terms[k] = signedTerm(diff, diff);
  }
  return leftToRightSum(terms);
}

double plainTentDiff(const double* a, const double* b, std::int32_t d) {
  std::vector<double> terms(d > 0 ? d : 0);
  for (std::size_t k = 0; k < terms.size(); ++k) {
    const double diff = a[k] - b[k];
    terms[k] = signedTerm(diff, diff / tentWeight(static_cast<std::int32_t>(k), d));
  }
  return leftToRightSum(terms);
}

}  // namespace ringmatch
