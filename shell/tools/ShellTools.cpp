#include "shell/tools/ShellTools.h"

#include "shell/tools/AngCalculatorForm.h"

namespace zq::shell {

void InstallShellTools() { InstallAngCalculator(); }

}  // namespace zq::shell
