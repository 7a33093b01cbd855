#pragma once
// The stand-in host's own window, opened when the host is started with a
// document and no command on a display: the active document's name, the
// "Libraries" menu with the loaded library's commands as the host's library
// menu lists them, and a status line. Choosing a command runs it as the
// command line does (the library's windows open over this one).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Resources.h"

namespace zq::host {

class THost;

// Whether the host has a screen to open its window on: an X or Wayland
// display, and no Qt platform that shows nothing (offscreen, minimal).
bool HostHasDisplay();

struct THostWindowSetup {
  std::string LibraryName;                      // the library's name (UTF-8)
  std::vector<platform::TMenuItem> Commands;    // its menu, in order
  std::function<void(unsigned)> RunCommand;     // the library's entry
};

// Makes the host's application, before the library is loaded: the library
// may show a window as it starts and then works in the host's application.
// The application goes with the holder, which must outlive the library.
std::shared_ptr<void> StartHostApplication();

// Shows the window and runs it until the person closes it. The host's
// messages show in the window meanwhile. Returns 0 once the window is
// closed.
int RunHostWindow(THost& Host, const THostWindowSetup& Setup);

}  // namespace zq::host
