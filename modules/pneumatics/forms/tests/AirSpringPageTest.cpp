// The air-spring page of the pneumatics editor over the sample whose
// hand-made table has a constant area of 0.05 m² (5000 N per 0.1 MPa): the
// start pressure of a spring is 1000·F0/A; table files are checked when
// added, each failing file reported with its own messages.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "base/ui/ZQComps.h"
#include "graphics/GraphicObject.h"
#include "modules/pneumatics/airspring/SimAirSpring.h"
#include "modules/pneumatics/forms/PSDataForm.h"
#include "modules/pneumatics/network/PSAirSprings.h"
#include "modules/pneumatics/network/PSManager.h"
#include "modules/pneumatics/network/PneumaticSystem.h"
#include "modules/pneumatics/network/PneumaticsUnit.h"
#include "platform/FileDialogs.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/VariableInfo.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelRun.h"
#include "simshell/ConfigText.h"

namespace zq::modules::pneumatics {
namespace {

namespace fs = std::filesystem;
namespace t = zq::ui::testing;

class AirSpringPage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    graphics::InstallModelGraphicObjects();
    results::InitVariableInfoUnit();
    sim::InstallModelRunPasses();
  }
  void SetUp() override {
    PSList().clear();
    delete PSManager;
    PSManager = nullptr;
    InitPneumaticsUnit();
    InitAirSpringUnit();
    Root = fs::temp_directory_path() / ("zq-ast-page-" + std::to_string(::getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root);
    fs::copy(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "AirSpringTankModel", Root / "AirSpringTankModel");
    ModelDir = Root / "AirSpringTankModel";
    std::string error;
    ASSERT_TRUE(sim::BatchRunHooks.OpenModel(ModelDir.string(), error)) << error;
    sim::ModelFolder = ModelDir.string();
    sim::ModelName = "AirSpringTankModel";
    simshell::ReadIcfFile((ModelDir / "AirSpringTankModel.icf").string(), false, false, simshell::icfAll);
    ASSERT_EQ(ASTList().size(), 1u);
  }
  void TearDown() override {
    delete Form;
    platform::SetFileDialogHandler(SavedFiles);
    if (sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
    FreePneumaticsUnit();
    fs::remove_all(Root);
  }
  TPSDataForm& Editor() {
    if (!Form) {
      Form = new TPSDataForm(nullptr);
      Form->RefreshData();
    }
    return *Form;
  }
  // The next file dialog chooses Files.
  void Choose(std::vector<std::string> Files) {
    SavedFiles = platform::SetFileDialogHandler([Files](const platform::TFileDialogRequest& R) {
      platform::TFileDialogAnswer a;
      a.Accepted = !Files.empty();
      a.Files = Files;
      if (!Files.empty()) a.FileName = Files.front();
      EXPECT_TRUE(R.AllowMultiSelect);
      EXPECT_EQ(R.Filter, "Модель пневморессоры (*.ast)|*.ast");
      return a;
    });
  }
  // A table whose force table has two rows only (fails the check).
  fs::path BadTable(const std::string& Name) {
    std::ifstream in(ModelDir / "AirSpringTankModel.ast", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    const size_t a = text.find("  f_vs_p={"), b = text.find("};", a) + 2;
    text.replace(a, b - a, "  f_vs_p={2 3\n0 0 100000 \n0.15 0 5000 \n};");
    const fs::path p = Root / Name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  fs::path Root, ModelDir;
  TPSDataForm* Form = nullptr;
  platform::TFileDialogHandler SavedFiles;
  ui::TScriptedResponder Responder;
};

TEST_F(AirSpringPage, TheGridShowsTheSpringsTableAndItsStartPressure) {
  TPSDataForm& f = Editor();
  EXPECT_TRUE(f.tsAirSprings->TabVisible());
  base::TZQStringGrid& g = *f.sgAST;
  ASSERT_EQ(g.RowCount(), 2);
  EXPECT_EQ(g.Cells(0, 1), "AirSpringTankModel.AirSpring");
  EXPECT_EQ(g.Cells(1, 1), "AirSpringTankModel.ast");
  EXPECT_EQ(g.Cells(3, 1), "20.000");
  EXPECT_EQ(g.Cells(4, 1), "0.250");
  EXPECT_EQ(g.Cells(5, 1), "0.150");
  EXPECT_EQ(g.Cells(6, 1), "1E7");
  // 1000 · 20 kN / 0.05 m² = 0.4 MPa.
  EXPECT_EQ(g.Cells(2, 1), "0.4000");
  ASSERT_EQ(f.lbASTFiles->Items().Count(), 1);
  EXPECT_EQ(f.lbASTFiles->Items()[0].rfind("1. ", 0), 0u);

  // A value within 1e-5 of F0 changes nothing; 30 kN gives 0.6 MPa.
  auto* table = dynamic_cast<TSimAirSpring*>(ASTList()[0])->Table();
  struct Case {
    int Col;
    std::string Text;
    double Force0, KBump;
    std::string P0;
  };
  f.pcPSData->SetActivePage(f.tsAirSprings);
  f.Show();
  for (const Case& k : {Case{3, "20.000004", 20, 1e7, "0.4000"}, Case{3, "30", 30, 1e7, "0.6000"},
                        Case{6, "10000000.5", 30, 1e7, "0.6000"}, Case{6, "2e7", 30, 2e7, "0.6000"}}) {
    t::FocusControl(g);
    ASSERT_TRUE(g.FocusCell(k.Col, 1));
    g.TypeIntoEditor(k.Text);
    t::PressKey(g, ui::VK_RETURN);
    EXPECT_EQ(table->Force0, k.Force0) << k.Text;
    EXPECT_EQ(table->KBumpStop, k.KBump) << k.Text;
    EXPECT_EQ(g.Cells(2, 1), k.P0) << k.Text;
  }
  // The accept-state box shows the manager's option from RefreshData.
  Manager().AcceptASState = true;
  f.RefreshData();
  EXPECT_TRUE(f.chkAcceptASState->Checked());
  f.chkAcceptASState->SetChecked(false);
  EXPECT_FALSE(Manager().AcceptASState);
  t::RenderToPng(f, "ps_editor_air_springs");
}

// Three files, the second and third failing: the first is added, each
// failing file's box names it and holds its own messages only.
TEST_F(AirSpringPage, AddedFilesAreCheckedEachReportingItsOwnMessages) {
  TPSDataForm& f = Editor();
  const fs::path good = Root / "Good.ast";
  fs::copy_file(ModelDir / "AirSpringTankModel.ast", good);
  const fs::path bad1 = BadTable("Bad1.ast"), bad2 = BadTable("Bad2.ast");
  Choose({good.string(), bad1.string(), bad2.string()});
  f.AddTableFiles();
  ASSERT_EQ(ASTFileList().size(), 2u);
  EXPECT_EQ(ASTFileList()[1], good.string());
  EXPECT_EQ(f.lbASTFiles->Items()[1], "2. " + good.string());
  ASSERT_EQ(Responder.Messages.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const std::string& text = Responder.Messages[size_t(i)].Text;
    const std::string name = i == 0 ? "Bad1.ast" : "Bad2.ast";
    EXPECT_EQ(text.rfind(Format(base::LocalisedStrings(2299), {name}) + "\n", 0), 0u) << text;
    // One line of the force table's shape, not one per failed file.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.substr(text.find('\n') + 1).find(Format(base::LocalisedStrings(2297), {""}).substr(0, 8)),
              std::string::npos)
        << text;
  }
  EXPECT_EQ(f.ASTPath, Root.string());
  // A cancelled dialog changes nothing.
  Responder.Messages.clear();
  Choose({});
  f.AddTableFiles();
  EXPECT_EQ(ASTFileList().size(), 2u);
  EXPECT_TRUE(Responder.Messages.empty());

  // "Назначить всем" with the new file: every spring takes it.
  f.sgAST->SetRow(1);
  f.ASTPopup();
  ASSERT_EQ(f.miAssignAll->Count(), 2);
  EXPECT_TRUE(f.miAssignAll->Enabled());
  EXPECT_EQ(f.miAssignAll->Items(1)->Caption(), "Good.ast");
  ASSERT_EQ(f.pmAST->Items()->Count(), 3);
  EXPECT_EQ(f.pmAST->Items()->Items(2)->Caption(), "Good.ast (AirSpringTankModel.AirSpring)");
  f.miAssignAll->Items(1)->Click();
  EXPECT_EQ(ASTList()[0]->TableFileName(), good.string());
  EXPECT_EQ(f.sgAST->Cells(1, 1), "Good.ast");
  EXPECT_EQ(f.sgAST->Cells(2, 1), "0.4000");

  // Removing the selected file after Yes to 651.
  f.lbASTFiles->SetSelected(1, true);
  f.lbASTFiles->SetItemIndex(1);
  Responder.AnswerMessage(ui::mrYes);
  f.DeleteTableFiles();
  ASSERT_EQ(Responder.Messages.size(), 1u);
  EXPECT_EQ(Responder.Messages[0].Text, Format(base::LocalisedStrings(651), {"2. " + good.string()}));
  EXPECT_EQ(ASTFileList().size(), 1u);
  EXPECT_EQ(f.lbASTFiles->Items().Count(), 1);
}

}  // namespace
}  // namespace zq::modules::pneumatics
