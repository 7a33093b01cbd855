#pragma once
// The shell's tools that lower layers reach through interfaces of their
// own: the orientation calculator (base/OrientationCalculator.h), the
// process info table (base/ProcessInfo.h) and the main window's window list
// for the root view's graph windows (linan/ui/RootForm.h).

namespace zq::shell {

// Puts the tool windows behind those interfaces; called by InstallShell.
void InstallShellTools();

}  // namespace zq::shell
