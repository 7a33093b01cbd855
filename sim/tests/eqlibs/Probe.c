/*
 * Holds the one probe record and clears it to zeros.
 */
#include "Probe.h"

#include <string.h>

ZqEqlibProbe zq_eqlib_probe;

void zq_eqlib_probe_reset(void) { memset(&zq_eqlib_probe, 0, sizeof zq_eqlib_probe); }
