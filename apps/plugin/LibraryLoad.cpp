// The library's load and unload hooks. This object is linked after every
// other part of the library (see CMakeLists.txt), so its constructor runs
// after the static initialisers of all units and the unit start-ups find
// their program-wide variables constructed.

#include "apps/plugin/Units.h"

__attribute__((constructor)) static void LibraryLoaded() { zq::apps::StartupUnits(); }

__attribute__((destructor)) static void LibraryUnloaded() { zq::apps::ShutdownUnits(); }
