#pragma once

#include <cstdint>

#include "dispatch/isa.h"

namespace ringmatch {

// The options of contourhist, checked by the caller: radialBins, angleBins
// >= 1, 0 < innerEdge < outerEdge (finite), radialBins * angleBins at most
// INT32_MAX.
struct DescriptorOptions {
  std::int32_t radialBins = 5;
  std::int32_t angleBins = 12;
  double innerEdge = 0.125;
  double outerEdge = 2.0;
  bool innerDistance = false;
  bool softBins = false;
};

// The forms of a contour that ringmatch aligns, in the order they compete:
// as it runs, traversed the other way (bothDirections), the mirror image
// [-x; y] (mirror) and the mirror image the other way (both).
struct CandidateForms {
  bool bothDirections = false;
  bool mirror = false;
};

std::int32_t candidateCount(CandidateForms forms);

// The log-polar descriptors of one closed contour, the same operations in
// the same order as the toolbox's definition (docs/design/descriptors.md):
// points holds n >= 3 finite points, 2-by-n column-major, not all equal.
// H (radialBins*angleBins by n, column-major) receives column i for point i,
// element (sector - 1)*radialBins + ring. Allocates its scratch (n*n
// doubles, and innerDistances' for inner distances): std::bad_alloc when it
// cannot. isa chooses the kernels of the certified sectors pass; every set
// gives the same bits.
void logPolarHistogram(const double* points, std::int32_t n, const DescriptorOptions& options,
                       double* H, Isa isa);

// The same, every bin by the full chain of library calls of the definition:
// the reference that the certified bins of logPolarHistogram are tested
// against.
void logPolarHistogramPlain(const double* points, std::int32_t n, const DescriptorOptions& options,
                            double* H);

// The descriptors of every candidate form of one contour, one block of n
// columns after another in the order of CandidateForms: H holds
// bins by n*candidateCount(forms).
void candidateHistograms(const double* points, std::int32_t n, const DescriptorOptions& options,
                         CandidateForms forms, double* H, Isa isa);

}  // namespace ringmatch
