// The library's load and unload hooks. This object is linked after every
// other part of the library (see CMakeLists.txt), so its constructor runs
// after the static initialisers of all units and the unit start-ups find
// their program-wide variables constructed.
//
// The units shut down before the program-wide variables they use are
// destroyed. When the host unloads the library, the unload hook runs first
// and the variables go after it. When the host simply exits with the
// library loaded, the C library destroys every variable registered before
// it runs the unload hooks, so the shut-down is also registered as an exit
// handler at load: exit handlers run in the reverse order of registration,
// this one before the variables constructed before it. Whichever comes
// first shuts the units down; the other finds nothing left to do. At the
// exit the windowing toolkit's own program-wide objects made after the
// library's load are gone already, so its application is left to the exit.

#include <cstdlib>

#include "apps/plugin/Units.h"
#include "platform/ui/Controls.h"

namespace {

bool UnitsShutDown = false;

void ShutdownOnce() {
  if (UnitsShutDown) return;
  UnitsShutDown = true;
  zq::apps::ShutdownUnits();
}

}  // namespace

__attribute__((constructor)) static void LibraryLoaded() {
  UnitsShutDown = false;
  zq::apps::StartupUnits();
  std::atexit([] {
    zq::ui::ProgramExitBegins();
    ShutdownOnce();
  });
}

__attribute__((destructor)) static void LibraryUnloaded() { ShutdownOnce(); }
