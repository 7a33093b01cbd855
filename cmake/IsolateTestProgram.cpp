// Linked into every test program: the user's home, configuration, documents
// and registry folders point at a fresh temporary folder for the whole run,
// so no test ever touches the real ones.

#include "platform/tests/TempHome.h"

ZQ_ISOLATE_TEST_PROGRAM();
