#pragma once
// The Drilling items of the main window's Tools menu and the hooks behind
// them. The drill-string module's windows fill the hooks at start-up
// (InstallDrillStringWindows()); an item whose hook is empty stays disabled.
// The hooks live in this header alone, so the module fills them without
// linking the shell.

#include <functional>

namespace zq::shell {

struct TDrillingMenuHooks {
  std::function<void()> Project;      // "Project..."
  std::function<void()> DrillString;  // "Drill string..."
  std::function<void()> PartDatabase; // "Part database..."
  std::function<void()> Fluid;        // "Fluid..."
  // The user mode (1 user, 2 advanced user, 3 developer): its setter, which
  // may refuse the change, and its getter, which the radio items follow.
  std::function<void(int)> SetUserMode;
  std::function<int()> UserMode;

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("Project", Project);
    Visit("DrillString", DrillString);
    Visit("PartDatabase", PartDatabase);
    Visit("Fluid", Fluid);
    Visit("SetUserMode", SetUserMode);
    Visit("UserMode", UserMode);
  }
};

inline TDrillingMenuHooks DrillingMenuHooks;

}  // namespace zq::shell
