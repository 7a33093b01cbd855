// The Drilling submenu of the main window's Tools menu.

#include "shell/main/DrillingMenu.h"

#include "shell/main/MainForm.h"

namespace zq::shell {

// The handlers look up their hook at the moment of the click, so a hook filled or replaced later
// is used without rebuilding the menu. Whether an item is enabled, however, is settled only in
// UpdateDrillingMenu, which must run again after the hooks change.
void TMainForm::BuildDrillingMenu() {
  auto item = [](ui::TMenuItem* Parent, const char* Name, const std::string& Caption, ui::TNotifyEvent Click = {}) {
    return ui::AddMenuItem(Parent, Name, Caption, "", std::move(Click));
  };
  miDrillingDivider = item(miTools, "miDrillingDivider", "-");
  miDrillingTools = item(miTools, "miDrillingTools", "Drilling");
  miDrillingProject = item(miDrillingTools, "miDrillingProject", "Project...", [this](TObject*) {
    if (DrillingMenuHooks.Project) DrillingMenuHooks.Project();
  });
  miDrillString = item(miDrillingTools, "miDrillString", "Drill string...", [this](TObject*) {
    if (DrillingMenuHooks.DrillString) DrillingMenuHooks.DrillString();
  });
  miDrillingPartDatabase = item(miDrillingTools, "miDrillingPartDatabase", "Part database...", [this](TObject*) {
    if (DrillingMenuHooks.PartDatabase) DrillingMenuHooks.PartDatabase();
  });
  miDrillingFluid = item(miDrillingTools, "miDrillingFluid", "Fluid...", [this](TObject*) {
    if (DrillingMenuHooks.Fluid) DrillingMenuHooks.Fluid();
  });
  miDrillingUserMode = item(miDrillingTools, "miDrillingUserMode", "User mode");
  static const char* const names[3] = {"miUserModeUser", "miUserModeAdvanced", "miUserModeDeveloper"};
  static const char* const captions[3] = {"User", "Advanced user", "Developer"};
  for (int i = 0; i < 3; ++i) {
    // Modes count from 1 and the loop from 0; each handler keeps its own copy of the number.
    const int mode = i + 1;
    miUserModes[i] = item(miDrillingUserMode, names[i], captions[i], [this, mode](TObject*) {
      if (DrillingMenuHooks.SetUserMode) DrillingMenuHooks.SetUserMode(mode);
      // Reads the mode back from the getter, so after a refused change the mark stays on the mode
      // still in force.
      UpdateDrillingMenu();
    });
    miUserModes[i]->RadioItem = true;
    miUserModes[i]->GroupIndex = 1;
  }
  UpdateDrillingMenu();
}

// Needs all items to exist. Without a UserMode hook current is 0, which equals no i + 1, so no
// mode is marked; 2 marks "Advanced user".
void TMainForm::UpdateDrillingMenu() {
  const TDrillingMenuHooks& h = DrillingMenuHooks;
  miDrillingProject->SetEnabled(bool(h.Project));
  miDrillString->SetEnabled(bool(h.DrillString));
  miDrillingPartDatabase->SetEnabled(bool(h.PartDatabase));
  miDrillingFluid->SetEnabled(bool(h.Fluid));
  const bool modes = bool(h.SetUserMode);
  miDrillingUserMode->SetEnabled(modes);
  const int current = h.UserMode ? h.UserMode() : 0;
  for (int i = 0; i < 3; ++i) {
    miUserModes[i]->SetEnabled(modes);
    miUserModes[i]->SetChecked(current == i + 1);
  }
}

}  // namespace zq::shell
