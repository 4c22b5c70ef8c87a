/*
 * Defines probeAlign, whose returned bits show how this file was compiled.
 */
#include "probe.h"
PROBE(probeAlign)
