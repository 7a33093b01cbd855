// The CAD view's record in the CAD model file: an "animwindow" record with
// its vectors as nested "grwindowvar" records, written by the wizard's view,
// read back into a new wizard's view and written again.
#include "platform/ui/testing/OffscreenTestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "base/Startup.h"
#include "cad/object/CadObject.h"
#include "cad/windows/CadAnimationWindow.h"
#include "cad/windows/CadVectorForm.h"
#include "cad/windows/CadWizardForm.h"
#include "cad/windows/tests/CadWindowsTestSupport.h"
#include "graphics/ArrowElements.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "platform/ui/Responder.h"
#include "results/PointVectorVariables.h"
#include "results/VariableInfo.h"
#include "shell/editor/EditorView.h"
#include "shell/main/MainForm.h"
#include "shell/tests/ShellTestSupport.h"
#include "sim/integration/driver/IntegrationDriver.h"

using namespace zq;
using namespace zq::cad;
namespace fs = std::filesystem;

namespace {

// Opened as binary so that line ends are not translated, as the files are compared byte for byte.
// A file that cannot be opened gives an empty text.
std::string FileText(const fs::path& File) {
  std::ifstream in(File, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The search goes on one character after the start of the last match, so overlapping matches count
// too: "aa" is found twice in "aaa".
int Count(const std::string& Text, const std::string& What) {
  int n = 0;
  for (size_t at = Text.find(What); at != std::string::npos; at = Text.find(What, at + 1)) ++n;
  return n;
}

class CadWindowRecord : public zq::testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    graphics::InstallModelGraphicObjects();
    graphics::InitArrowObjects();
    results::InitVariableInfoUnit();
    // A global switch, set before the main form is built and turned off again in TearDown so that
    // later tests do not inherit it.
    shell::EditorsMakeViews = true;
    Main = std::make_unique<shell::TMainForm>(nullptr);
  }
  void TearDown() override {
    Main.reset();
    shell::EditorsMakeViews = false;
    sim::ResetIntegrationDriver();
    ShellTest::TearDown();
  }
  // The wizard borrows the model, which has to live until CloseWizard. Each wizard opened here
  // needs that call, since nothing else in the fixture deletes it.
  TCadWizardForm* OpenWizard(TZQCADObject& Model) {
    auto* w = new TCadWizardForm(Main.get());
    w->HostMainWindow(*Main->MainMenu, Main->ControlBarMain);
    w->SetWizardProject(&Model);
    return w;
  }
  // The bar returns to the main form first, because the same form hosts the next wizard of a test.
  // The project is detached before the wizard is deleted, while the model still exists.
  void CloseWizard(TCadWizardForm* W) {
    Main->ControlBarMain->SetParent(Main.get());
    W->SetWizardProject(nullptr);
    delete W;
  }
  std::unique_ptr<shell::TMainForm> Main;
  ui::TScriptedResponder Responder;
};

TEST_F(CadWindowRecord, AnAnimationRecordWithTwoVectorsIsWrittenBackByteForByte) {
  const fs::path first = fs::path(Home.Dir) / "first.zqd", second = fs::path(Home.Dir) / "second.zqd";
  {
    std::unique_ptr<TZQCADObject> model = cadtest::ReadPendulumCadModel(Home.Dir);
    ASSERT_NE(model, nullptr);
    TCadWizardForm* wizard = OpenWizard(*model);
    TCadAnimationWindow* view = wizard->CadView();
    ASSERT_NE(view, nullptr);
    // Set before the vectors are added, so the velocity vector takes 2.5 as its scale. The reading
    // side checks both the window's scale and the vector's.
    view->VectorScales.ScaleV = 2.5;
    // A trajectory and a velocity of the link's far point.
    model::TBody* link = model->BodyList[0];
    // Each kind yields one variable, so the trajectory gets index 0 and the velocity index 1.
    for (int kind : {results::pvTrajectory, results::pvVelocity})
      for (auto& v : results::CreatePointVectorVariables(link, {0, 0, -1}, kind))
        view->CadVectorForm->AddVectorFromDrop(*v, true);
    ASSERT_EQ(view->CadVectorForm->AVectorCount(), 2);
    // One vector is hidden and one left visible, so a record that lost the setting would fail for
    // one of them.
    view->CadVectorForm->GetVector(1)->SetVisible(false);
    // Saved while the wizard is open, because it is the wizard's view that writes the record.
    ASSERT_TRUE(model->SaveAsCad(first.string()));
    CloseWizard(wizard);
  }
  const std::string text = FileText(first);
  EXPECT_EQ(Count(text, "with animwindow;"), 1);
  EXPECT_EQ(Count(text, "with grwindowvar;"), 2);
  {
    std::unique_ptr<TZQCADObject> model = std::make_unique<TZQCADObject>();
    ASSERT_TRUE(model->ReadFromFile(first.string()));
    model->SetName("PendulumModel");
    model->SetPath(Home.Dir);
    // This model is read straight from the file and not through the helper, so its name, folder,
    // tree and positions are set up here before a wizard takes it.
    model->CalcTree(false);
    model->CalcSystemPosition(false, nullptr);
    TCadWizardForm* wizard = OpenWizard(*model);
    TCadAnimationWindow* view = wizard->CadView();
    ASSERT_NE(view, nullptr);
    // The view read its record: its caption, scales and both vectors.
    EXPECT_EQ(view->Caption(), "Анимационное окно");
    EXPECT_EQ(view->VectorScales.ScaleV, 2.5);
    ASSERT_EQ(view->CadVectorForm->AVectorCount(), 2);
    EXPECT_EQ(view->CadVectorForm->GetVector(0)->vType(), simshell::vtTrajectory);
    EXPECT_TRUE(view->CadVectorForm->GetVector(0)->Visible());
    EXPECT_FALSE(view->CadVectorForm->GetVector(1)->Visible());
    EXPECT_EQ(view->CadVectorForm->GetVector(1)->Vector->cScale(), 2.5);
    ASSERT_TRUE(model->SaveAsCad(second.string()));
    CloseWizard(wizard);
  }
  // The window records (from the first "with animwindow;" on) are the same
  // bytes.
  const std::string again = FileText(second);
  // Cutting at npos would throw std::out_of_range, so the record has to be found first.
  ASSERT_NE(again.find("with animwindow;"), std::string::npos);
  // The comparison runs from the first window record to the end of the file. Whatever comes before
  // it is left out.
  EXPECT_EQ(again.substr(again.find("with animwindow;")), text.substr(text.find("with animwindow;")));
}

TEST_F(CadWindowRecord, RecordsOfFurtherWindowsOpenThoseWindowsAndAModelWithoutAWizardKeepsThemAsText) {
  std::unique_ptr<TZQCADObject> model = cadtest::ReadPendulumCadModel(Home.Dir);
  ASSERT_NE(model, nullptr);
  const fs::path file = fs::path(Home.Dir) / "two.zqd";
  {
    TCadWizardForm* wizard = OpenWizard(*model);
    // A window besides the wizard's own view, which is why two records are counted in the file.
    TCadAnimationWindow* extra = wizard->NewAnimationWindow();
    ASSERT_NE(extra, nullptr);
    extra->SetCaption("Second view");
    ASSERT_TRUE(model->SaveAsCad(file.string()));
    CloseWizard(wizard);
  }
  const std::string text = FileText(file);
  EXPECT_EQ(Count(text, "with animwindow;"), 2);
  // Without a wizard the records stay as read.
  std::unique_ptr<TZQCADObject> kept = std::make_unique<TZQCADObject>();
  ASSERT_TRUE(kept->ReadFromFile(file.string()));
  EXPECT_EQ(Count(kept->WindowRecords.Text(), "with animwindow;"), 2);
  // A wizard reads the second into a window of its own.
  const size_t before = CadAnimationWindows().size();
  TCadWizardForm* wizard = OpenWizard(*kept);
  // One window is the wizard's own view and one was opened for the second record. The check is
  // fatal because back() below needs a list that is not empty.
  ASSERT_EQ(CadAnimationWindows().size(), before + 2);
  EXPECT_EQ(CadAnimationWindows().back()->Caption(), "Second view");
  CloseWizard(wizard);
}

}  // namespace
