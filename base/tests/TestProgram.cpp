// Every test of the application base runs with its own user folders and
// registry, never the real ones.
#include "platform/tests/TempHome.h"

ZQ_ISOLATE_TEST_PROGRAM();
