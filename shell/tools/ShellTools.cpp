#include "shell/tools/ShellTools.h"

#include "linan/ui/RootForm.h"
#include "shell/main/MainForm.h"

#include "shell/tools/AboutForm.h"
#include "shell/tools/AngCalculatorForm.h"
#include "shell/tools/ProcessInfoTable.h"

namespace zq::shell {

void InstallShellTools() {
  InstallAngCalculator();
  InstallProcessInfoTable();
  FillConfigurationList();
  // The graph windows of the linear analysis' root view join the main
  // window's window list while they are open.
  linan::RootLocusWindowHooks().AddWindow = [](ui::TCustomForm* Window) {
    if (MainForm && MainForm->dmInputForm) MainForm->dmInputForm->OnAddWindow(Window);
  };
  linan::RootLocusWindowHooks().RemoveWindow = [](ui::TCustomForm* Window) {
    if (MainForm && MainForm->dmInputForm) MainForm->dmInputForm->OnDestroyWindow(Window);
  };
}

}  // namespace zq::shell
