/*
 * Defines probeDistance, which the tentdiff gateway runs on every CPU.
 */
#include "probe.h"
PROBE(probeDistance)
