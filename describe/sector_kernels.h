#pragma once

// The certified sectors pass of the Euclidean descriptors, one kernel per
// instruction set; every one gives the plain loop's sectors bit for bit
// (docs/design/descriptors.md).

#include <cstdint>

#include "dispatch/isa.h"

namespace ringmatch {

// What the pass reads: the contour's points (2-by-n, column-major), each
// point's heading in sectors, the sectors' count and the certificate's scale
// and slack.
struct SectorPass {
  const double* points;
  const double* headingTurns;  // heading * A / (2*pi)
  std::int32_t angleBins;      // A
  double sectorsPerRadian;     // A / (2*pi)
  double sectorSlack;
};

// For each j in [first, last): fromI[j], the certified sector (1-based) of
// point j seen from point i, and fromJ[j], that of point i seen from point j;
// 0 where the rough bearing lies within the slack of a sector's edge or the
// points coincide.
using PairSectorsKernel = void (*)(const SectorPass& pass, std::int32_t i, std::int32_t first,
                                   std::int32_t last, std::int32_t* fromI, std::int32_t* fromJ);

struct SectorKernels {
  PairSectorsKernel pairSectors;
};

// The kernels of an instruction set (the baseline's for a set without its
// own); the caller makes sure that the CPU runs it.
const SectorKernels& sectorKernels(Isa isa);

// The baseline: the plain loop, in log_polar_histogram.cpp.
void certainPairSectorsLoop(const SectorPass& pass, std::int32_t i, std::int32_t first,
                            std::int32_t last, std::int32_t* fromI, std::int32_t* fromJ);

// AVX2, in sector_kernels_avx2.cpp: four pairs a vector, the tail by the
// plain loop.
void certainPairSectorsAvx2(const SectorPass& pass, std::int32_t i, std::int32_t first,
                            std::int32_t last, std::int32_t* fromI, std::int32_t* fromJ);

}  // namespace ringmatch
