/*
 * Defines probeDistanceAvx512, reporting this file's flags and its a * b + c.
 */
#include "../probe.h"
PROBE(probeDistanceAvx512)
