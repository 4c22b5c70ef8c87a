/*
 * Defines probeDispatch, the first row that both gateways report.
 */
#include "probe.h"
PROBE(probeDispatch)
