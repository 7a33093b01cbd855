#pragma once
// The start-up and shutdown of the library's units, in the program's order.

#include "apps/plugin/ProgramUnits.h"

namespace zq::apps {

void StartupUnits();
void ShutdownUnits();
// Whether the start-up installed the shared windows (an interactive run with
// a display).
bool WindowsInstalled();

}  // namespace zq::apps
