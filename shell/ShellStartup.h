#pragma once
// Start-up of the input program's shell: the program kind, the model the
// expression functions see, and the environment of host commands 2 and 3.

#include <functional>
#include <string>

namespace zq::model {
class TZQCustomObject;
}
namespace zq::cad {
class TCloseControl;
}

namespace zq::shell {

// The environment of host commands 2 and 3: the main window opens the
// model's editor (it owns the model) and returns when it closes. No
// exception leaves it.
void OpenModelFromHost(model::TZQCustomObject* Model, const std::string& PathName, cad::TCloseControl& Close);

void InstallShell();
void RemoveShell();

// The single hooks of other units that InstallShell fills, and the shell's
// own single hooks, by name with whether they are filled (the check of the
// program's start-up reads them; a hook the shell gains is listed here).
void VisitShellHooks(const std::function<void(const char* Name, bool Filled)>& Visit);

}  // namespace zq::shell
