#include "apps/plugin/Units.h"

namespace zq::apps {

// Each unit's start-up runs once when the library is loaded, foundations
// first; shutdown runs in the reverse order when it is unloaded.

void StartupUnits() {}

void ShutdownUnits() {}

}  // namespace zq::apps
