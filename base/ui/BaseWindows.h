#pragma once
// Puts the shared windows of the application base behind the interfaces
// that the logic layers call: the message dialogs (with the check-box
// dialog), the process and wait windows. Starts the windowing layer first.

namespace zq::base {

void InstallBaseWindows();

}  // namespace zq::base
