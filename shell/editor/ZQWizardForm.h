#pragma once
// The editor window of a multibody model: one tree group and one page per
// element kind, each fed by one element list of the model.

#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "shell/editor/WizardForm.h"

namespace zq::ui {
class TControlBar;
}

namespace zq::shell {

// Kinds 0 to 13 are their own tabs; kind 17 is tab 14.
enum TZQElementKind : int {
  zkObject = 0, zkSubsystems, zkGraphicObjects, zkBodies, zkJoints, zkBipolarForces, zkScalarTorques,
  zkLinearForces, zkContactForces, zkAppliedForces, zkSpecialForces, zkConnections, zkCoordinates, zkProtocol
};

class TZQWizardForm : public TWizardForm {
  ZQ_CLASS(TZQWizardForm, TWizardForm)
 public:
  explicit TZQWizardForm(ui::TComponent* Owner);
  // The tab titles of the kinds in tab order.
  static std::vector<std::string> KindTitles();
  virtual int getIndexToTab(int Kind) const { return Kind == 17 ? 14 : Kind; }
  virtual int getTabToIndex(int Tab) const { return Tab == 14 ? 17 : Tab; }
  // Fills each tab's editor form (from the table by kind) and element list.
  void InitTabForms();
  void SetWizardProject(model::TZQCustomObject* Value) override;
  void SetObjectName(const std::string& Value) override;
  // The icons of the input main-menu image list: a picture per group and,
  // for elements, by kind, type and state.
  int GetIconIndex(int Group, int Index) override;
  // A main model closes through the main window's save question.
  // Editor windows of the CAD host: a copy of the main window's menu and its
  // tool bars on the window's own tool panel.
  void HostMainWindow(const ui::TMainMenu& MainMenu, ui::TControlBar* Bars);

  ui::TMainMenu* MainMenu = nullptr;
  ui::TPanel* PanelForToolBars = nullptr;
};

}  // namespace zq::shell
