#include "shell/editor/ZQWizardForm.h"

#include "base/LocalisedStrings.h"
#include "model/object/ZQMBSObject.h"
#include "platform/ui/ToolBars.h"

namespace zq::shell {

std::vector<std::string> TZQWizardForm::KindTitles() {
  static const int texts[] = {260, 699, 700, 701, 702, 703, 1518, 704, 705, 706, 707, 708, 709, 579};
  std::vector<std::string> titles;
  for (int t : texts) titles.push_back(base::LocalisedStrings(t));
  return titles;
}

TZQWizardForm::TZQWizardForm(ui::TComponent* Owner) : TWizardForm(Owner, KindTitles()) {
  SetName("ZQWizardForm");
  // Pages are chosen through the element tree.
  PanelForTabs->SetVisible(false);
}

void TZQWizardForm::InitTabForms() {
  auto* m = dynamic_cast<model::TZQMBSObject*>(fWizardProject);
  for (int tab = 0; tab < TabCount(); ++tab) {
    const auto& table = forms::EditorFormClasses();
    auto it = table.find(getTabToIndex(tab));
    FormReferenceList[size_t(tab)] = it != table.end() ? it->second : forms::TDataFormFactory{};
    numerics::TOOList* list = nullptr;
    if (m) switch (getTabToIndex(tab)) {
        case zkSubsystems: list = &m->SubsList; break;
        case zkGraphicObjects: list = &m->GOList; break;
        case zkBodies: list = &m->BodyList; break;
        case zkJoints: list = &m->JointList; break;
        case zkBipolarForces: list = &m->BFrcList; break;
        case zkScalarTorques: list = &m->STrqList; break;
        case zkLinearForces: list = &m->LFrcList; break;
        case zkContactForces: list = &m->CFrcList; break;
        case zkAppliedForces: list = &m->AFrcList; break;
        case zkSpecialForces: list = &m->SFrcList; break;
        default: break;
      }
    ElementLists[size_t(tab)] = list;
  }
}

void TZQWizardForm::SetWizardProject(model::TZQCustomObject* Value) {
  TWizardForm::SetWizardProject(Value);
  InitTabForms();
  if (Value) {
    SetObjectName(Value->Name());
    ReplaceAllData();
  }
}

void TZQWizardForm::SetObjectName(const std::string& Value) {
  TWizardForm::SetObjectName(base::LocalisedStrings(441) + " Lumen - " + Value);
}

void TZQWizardForm::HostMainWindow(const ui::TMainMenu& Source, ui::TControlBar* Bars) {
  if (!MainMenu) {
    MainMenu = new ui::TMainMenu(this);
    MainMenu->SetName("MainMenu");
    SetMenu(MainMenu);
  }
  MainMenu->Items()->Clear();
  ui::CloneMenuItems(Source.Items(), MainMenu->Items());
  MainMenu->Rebuild();
  if (!Bars) return;
  if (!PanelForToolBars) {
    PanelForToolBars = new ui::TPanel(this);
    PanelForToolBars->SetName("PanelForToolBars");
    PanelForToolBars->SetParent(this);
    PanelForToolBars->SetCaption("");
    PanelForToolBars->SetBevelOuter(ui::bvNone);
    PanelForToolBars->SetAlign(ui::alTop);
  }
  Bars->SetParent(PanelForToolBars);
  Bars->SetAlign(ui::alClient);
  PanelForToolBars->SetHeight(Bars->Height());
}

}  // namespace zq::shell
