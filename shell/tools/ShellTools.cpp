#include "shell/tools/ShellTools.h"

#include "shell/tools/AboutForm.h"
#include "shell/tools/AngCalculatorForm.h"
#include "shell/tools/ProcessInfoTable.h"

namespace zq::shell {

void InstallShellTools() {
  InstallAngCalculator();
  InstallProcessInfoTable();
  FillConfigurationList();
}

}  // namespace zq::shell
