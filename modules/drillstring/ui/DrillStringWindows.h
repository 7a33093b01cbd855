#pragma once
// The module's windows offered to the main window: fills the hooks of its
// Tools, Drilling menu. "Fluid..." asks for a fluid database file (the
// user's own fluids.db proposed when there is one, else the installation's)
// and shows it in the fluid viewer, whose "PVT..." and "Rheology..." open
// the editors on the selected fluid; a change taken with OK is written back
// to that file, a change of the installation's fluids.db to the user's own
// copy (the installation is never written). "Drill string..." asks for a
// ".drs" or ".bha" file (the module's samples/rotary.drs proposed; or a
// ".dsaproj" project, whose first drill string, else first BHA, is shown)
// and shows it in the drill-string viewer with its schematic picture (a shared list of scheme pictures is installed when
// none is; a string file's differing materials are settled through the
// merge request form). "Part database..." asks for a part database file
// (Standard.pdb of the module's parts folder proposed) and shows its
// categories and parts. The user-mode items set the mode of the module's
// options. The module's drag object of parts and its cursor -23 are made
// here and freed again by UninstallDrillStringWindows.

#include <string>

namespace zq::modules::drillstring {

void InstallDrillStringWindows();
// The empty hooks again.
void UninstallDrillStringWindows();
// The fluid database file the Fluid item proposes: the user's copy when it
// exists, else the installation's.
std::string DrillingFluidDatabaseFile();

}  // namespace zq::modules::drillstring
