#pragma once
// The start-up and shutdown of the library's units, in the program's order.

#include <functional>
#include <string>

namespace zq::apps {

// Told the name of each unit step of the start-up and the shutdown before
// it runs.
extern std::function<void(const std::string& Step)> OnUnitStep;

void StartupUnits();
void ShutdownUnits();
// Whether the start-up installed the shared windows (an interactive run with
// a display).
bool WindowsInstalled();

}  // namespace zq::apps
