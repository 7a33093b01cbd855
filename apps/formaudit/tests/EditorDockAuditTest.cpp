// The layout audit of the model editor as the CAD host shows it, on the
// sample models: the editor at its default size, and the page of every
// group and of the group's first element inside the inspector dock, every
// page of its page controls in turn; then, inside the dock at its start-up
// width, every kind and law page an element's form can switch to, and what
// the choices and check boxes on those pages show in turn. Offences
// still known are listed in known_offences.txt; a new one fails.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "apps/formaudit/tests/KnownOffences.h"
#include "base/ui/BaseWindows.h"
#include "cad/windows/CadWizardForm.h"
#include "cad/windows/tests/CadWindowsTestSupport.h"
#include "forms/DataForm.h"
#include "graphics/GraphicObject.h"
#include "platform/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Responder.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/LayoutAudit.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/editor/ToolWindows.h"
#include "shell/main/MainForm.h"
#include "shell/tests/ShellTestSupport.h"

using namespace zq;

namespace {

class EditorDockLayout : public zq::testing::ShellTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    base::InstallBaseWindows();
    graphics::InstallModelGraphicObjects();
    Main = std::make_unique<shell::TMainForm>(nullptr);
    Model = cad::cadtest::ReadSampleCadModel(Home.Dir, Sample(), Sample());
    ASSERT_NE(Model, nullptr);
    Wizard = new cad::TCadWizardForm(Main.get());
    Wizard->HostMainWindow(*Main->MainMenu, Main->ControlBarMain);
    Wizard->SetWizardProject(Model.get());
  }
  void TearDown() override {
    // The tool bars come home before the editor goes.
    if (Main) Main->ControlBarMain->SetParent(Main.get());
    if (Wizard) {
      Wizard->SetWizardProject(nullptr);
      delete Wizard;
    }
    Main.reset();
    Model.reset();
    ShellTest::TearDown();
  }
  virtual const char* Sample() const { return GetParam(); }
  std::unique_ptr<shell::TMainForm> Main;
  std::unique_ptr<cad::TZQCADObject> Model;
  cad::TCadWizardForm* Wizard = nullptr;
};

// The editor on the crank-slider with its spring, the sample with the most
// groups filled.
class EditorDockKinds : public EditorDockLayout {
 protected:
  const char* Sample() const override { return "CrankSliderSpringModel"; }
};

TEST_P(EditorDockLayout, ShowsTheEditorAndEveryPageWholeInTheInspector) {
  const std::string sample = GetParam();
  Wizard->Show();
  ui::testing::Settle();
  zq::testing::ExpectOnlyKnownOffences("Editor " + sample, ui::testing::AuditLayout(*Wizard));
  ui::testing::RenderToPng(*Wizard, "audit_editor_" + sample);
  int pages = 0;
  for (int g = 0; g < Wizard->TabCount(); ++g) {
    ui::TTreeNode* group = Wizard->GroupNode(g);
    if (!group) continue;
    std::vector<ui::TTreeNode*> nodes{group};
    if (group->Count() > 0) nodes.push_back(group->Item(0));
    for (ui::TTreeNode* n : nodes) {
      Wizard->ObjectView->SetSelected(n);
      ui::testing::Settle();
      const int tab = Wizard->WActiveTab();
      forms::TDataForm* page = tab >= 0 ? Wizard->DataFormSet[size_t(tab)] : nullptr;
      if (!page) continue;
      ++pages;
      const std::string where =
          "Inspector " + sample + " " + group->Text() + (n == group ? "" : " / " + page->ClassName());
      const auto offences = ui::testing::AuditEveryPage(*Wizard->InspectorForm);
      if (!offences.empty())
        ui::testing::RenderToPng(*Wizard, "audit_inspector_" + sample + "_" + std::to_string(g) + (n == group ? "" : "_1"));
      zq::testing::ExpectOnlyKnownOffences(where, offences);
    }
  }
  EXPECT_GT(pages, 0);
  Wizard->Hide();
}

// ---- every kind and law page

// A choice that swaps what a page shows: a fixed-item combo box (kinds,
// laws), a radio group or a check box (that shows a group or a page),
// showing and enabled, that does something when a person picks an item.
bool IsChooser(ui::TControl* C) {
  if (!C->Showing() || !C->Enabled() || C->Name().empty()) return false;
  if (auto* combo = dynamic_cast<ui::TComboBox*>(C))
    return combo->Style() == ui::csDropDownList && combo->Items().Count() > 1 && (combo->OnChange || combo->OnSelect);
  if (auto* radio = dynamic_cast<ui::TRadioGroup*>(C)) return radio->Items().Count() > 1 && bool(radio->OnClick);
  if (auto* check = dynamic_cast<ui::TCheckBox*>(C)) return bool(check->OnClick);
  return false;
}

// The choosers under Root, by name, in the order of the controls.
void FindChoosers(ui::TControl* Root, std::vector<std::string>& Names) {
  if (IsChooser(Root)) Names.push_back(Root->Name());
  if (auto* w = dynamic_cast<ui::TWinControl*>(Root))
    for (int i = 0; i < w->ControlCount(); ++i) FindChoosers(w->Controls(i), Names);
}

ui::TControl* FindShown(ui::TControl* Root, const std::string& Name) {
  if (Root->Name() == Name && IsChooser(Root)) return Root;
  if (auto* w = dynamic_cast<ui::TWinControl*>(Root))
    for (int i = 0; i < w->ControlCount(); ++i)
      if (ui::TControl* c = FindShown(w->Controls(i), Name)) return c;
  return nullptr;
}

int ItemCount(ui::TControl* C) {
  if (auto* combo = dynamic_cast<ui::TComboBox*>(C)) return combo->Items().Count();
  if (dynamic_cast<ui::TCheckBox*>(C)) return 2;
  return dynamic_cast<ui::TRadioGroup*>(C)->Items().Count();
}

// Picks item I as a person does; the item's text. A check box's items are
// a click and a second one (back to the state it had).
std::string Choose(ui::TControl* C, int I) {
  if (auto* combo = dynamic_cast<ui::TComboBox*>(C)) {
    combo->SelectByUser(I);
    return combo->Items()[I];
  }
  if (auto* check = dynamic_cast<ui::TCheckBox*>(C)) {
    check->Click();
    return check->Checked() ? "checked" : "unchecked";
  }
  auto* radio = dynamic_cast<ui::TRadioGroup*>(C);
  radio->Buttons(I)->Click();
  return radio->Items()[I];
}

// Every item of every chooser on the shown page, each audited with every
// page of the inspector; the choosers that an item brings in are walked the
// same way, Depth levels deeper. Known: choosers already walked above.
void WalkChoices(ui::TWinControl& Inspector, const std::string& Where, std::set<std::string> Known, int Depth,
                 const std::function<void(const std::string&)>& Audit) {
  std::vector<std::string> found, names;
  FindChoosers(&Inspector, found);
  for (const std::string& n : found)
    if (Known.insert(n).second) names.push_back(n);
  for (const std::string& name : names) {
    ui::TControl* c = FindShown(&Inspector, name);
    if (!c) continue;
    const int count = ItemCount(c);
    for (int i = 0; i < count; ++i) {
      c = FindShown(&Inspector, name);
      if (!c || i >= ItemCount(c)) break;
      const std::string item = Choose(c, i);
      ui::testing::Settle();
      const std::string here = Where + " / " + name + " = " + item;
      Audit(here);
      if (Depth > 0) WalkChoices(Inspector, here, Known, Depth - 1, Audit);
    }
  }
}

TEST_F(EditorDockKinds, EveryKindAndLawPageFitsTheDock) {
  // Confirmations of a kind change are answered Yes, other messages
  // dismissed; modal windows and file dialogs are cancelled.
  ui::TScriptedResponder responder;
  platform::TMessageHandler old = platform::SetMessageHandler([](const platform::TMessageRequest& r) {
    const bool yes = r.Buttons.Contains(platform::mbYes);
    return platform::TMessageAnswer{yes ? int(platform::mrYes) : platform::DismissResult(r.Buttons), false};
  });
  Wizard->Show();
  ui::testing::Settle();
  const int width = Wizard->InspectorForm->Width();
  int audits = 0;
  for (int g = 0; g < Wizard->TabCount(); ++g) {
    ui::TTreeNode* group = Wizard->GroupNode(g);
    if (!group) continue;
    Wizard->SetWActiveTab(g);
    ui::testing::Settle();
    forms::TDataListForm* list = Wizard->ActiveListForm();
    if (!list) continue;
    // A group without elements gets one, as the tree's "add" makes it.
    if (group->Count() == 0) {
      list->btnAddClick(nullptr);
      Wizard->RefreshElementTree();
      ui::testing::Settle();
    }
    if (group->Count() == 0) continue;
    Wizard->ObjectView->SetSelected(group->Item(0));
    ui::testing::Settle();
    const std::string where = "Inspector kinds " + group->Text();
    // Each offence once for the group, with the first choice that showed it.
    std::vector<ui::testing::TLayoutOffence> found;
    std::set<std::string> keys;
    const auto audit = [&](const std::string& Here) {
      ++audits;
      EXPECT_EQ(Wizard->InspectorForm->Width(), width) << Here;
      const auto offences = ui::testing::AuditEveryPage(*Wizard->InspectorForm);
      if (!offences.empty() && keys.size() < 4)
        ui::testing::RenderToPng(*Wizard, "audit_kinds_" + std::to_string(g) + "_" + std::to_string(audits));
      for (ui::testing::TLayoutOffence o : offences)
        if (keys.insert(zq::testing::OffenceKey(where, o)).second) {
          o.Problem += " [" + Here + "]";
          found.push_back(o);
        }
    };
    audit(where);
    WalkChoices(*Wizard->InspectorForm, where, {}, 3, audit);
    zq::testing::ExpectOnlyKnownOffences(where, found);
  }
  platform::SetMessageHandler(old);
  EXPECT_GT(audits, 50);
  Wizard->Hide();
}

INSTANTIATE_TEST_SUITE_P(Samples, EditorDockLayout,
                         ::testing::Values("PendulumModel", "DoublePendulumModel", "CrankSliderModel",
                                           "CrankSliderSpringModel", "OscillatorModel", "SpringChainModel"),
                         [](const ::testing::TestParamInfo<const char*>& Info) { return std::string(Info.param); });

}  // namespace
