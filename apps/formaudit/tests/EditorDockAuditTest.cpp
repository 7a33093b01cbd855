// The layout audit of the model editor as the CAD host shows it, on the
// sample models: the editor at its default size, and the page of every
// group and of the group's first element inside the inspector dock, every
// page of its page controls in turn. Offences still known are listed in
// known_offences.txt; a new one fails.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/formaudit/tests/KnownOffences.h"
#include "base/ui/BaseWindows.h"
#include "cad/windows/CadWizardForm.h"
#include "cad/windows/tests/CadWindowsTestSupport.h"
#include "forms/DataForm.h"
#include "graphics/GraphicObject.h"
#include "platform/ui/Forms.h"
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
    Model = cad::cadtest::ReadSampleCadModel(Home.Dir, GetParam(), GetParam());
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
  std::unique_ptr<shell::TMainForm> Main;
  std::unique_ptr<cad::TZQCADObject> Model;
  cad::TCadWizardForm* Wizard = nullptr;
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

INSTANTIATE_TEST_SUITE_P(Samples, EditorDockLayout,
                         ::testing::Values("PendulumModel", "DoublePendulumModel", "CrankSliderModel",
                                           "CrankSliderSpringModel", "OscillatorModel", "SpringChainModel"),
                         [](const ::testing::TestParamInfo<const char*>& Info) { return std::string(Info.param); });

}  // namespace
