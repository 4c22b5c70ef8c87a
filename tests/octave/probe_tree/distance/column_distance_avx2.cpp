/*
 * Defines probeDistanceAvx2, run only where the CPU has AVX2 and FMA.
 */
#include "probe.h"
PROBE(probeDistanceAvx2)
