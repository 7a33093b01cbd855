#pragma once
// The module's windows offered to the main window: fills the hooks of its
// Tools, Drilling menu. "Fluid..." opens the density editor on the first
// fluid of the global fluid database, read from fluids.db of the module's
// data folder when the item is chosen; a change taken with OK is
// written back to that file. "Drill string..." asks for a ".drs" or ".bha"
// file and shows it in the drill-string viewer. The
// user-mode items set the mode of the module's options.

#include <string>

namespace zq::modules::drillstring {

void InstallDrillStringWindows();
// The empty hooks again.
void UninstallDrillStringWindows();
// The fluid database file the Fluid item reads.
std::string DrillingFluidDatabaseFile();
// The Fluid item's action; false when no fluid could be edited (told to the
// person) or the fluid stayed unchanged.
bool EditDrillingFluids();

}  // namespace zq::modules::drillstring
