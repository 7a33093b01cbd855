#pragma once
// The simulation shell's single hooks (the static members and globals of
// simshell and simshell/ui through which other units, or the windows of a
// run, reach the shell), listed by name with whether they are filled: the
// check of the program's start-up reads them. A hook added to the shell is
// added here; its comment says who fills it or why it stays empty.

#include <functional>

namespace zq::simshell {

void VisitSimulationShellHooks(const std::function<void(const char* Name, bool Filled)>& Visit);

}  // namespace zq::simshell
