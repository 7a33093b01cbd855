#pragma once
// The shell's tools that lower layers reach through interfaces of their
// own: the orientation calculator (base/OrientationCalculator.h) and the
// process info table (base/ProcessInfo.h).

namespace zq::shell {

// Puts the tool windows behind those interfaces; called by InstallShell.
void InstallShellTools();

}  // namespace zq::shell
