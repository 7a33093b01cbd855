#pragma once
// The start-up of the units of the program's logic: what the library the
// CAD host loads and the batch runner share. The library adds its windows,
// strings and paths around it (Units.h); the runner its command's own
// settings after it.

#include <exception>
#include <functional>
#include <string>

namespace zq::apps {

// Told the name of each unit step of the start-up and the shutdown before
// it runs (a test seam: the program leaves it empty).
extern std::function<void(const std::string& Step)> OnUnitStep;

// Runs one named unit step: a step that fails is reported on stderr and the
// next one runs, so a start-up never fails as a whole.
void RunUnitStep(const char* Name, const std::function<void()>& Run);

// The simulation model and its run passes, the force and contact units, the
// modules, the plotted variables and their files, the user libraries, the
// configuration text and linear analysis, in the program's order. Their
// hooks that open windows are installed too: they open nothing until used.
void StartupProgramUnits();

}  // namespace zq::apps
