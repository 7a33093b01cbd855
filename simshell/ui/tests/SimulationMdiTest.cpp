// The simulation window as a multiple-document frame over the crank-slider:
// the inspector, its identifier-control editor and a graph window read from
// a configuration live in its area; the end of a restore shows the
// animation windows as children; the program's activation reaches the
// active graph window only.
#include <gtest/gtest.h>

#include <QPoint>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/Startup.h"
#include "graphs/filter/FilterGraphs.h"
#include "graphs/variables/GraphWindowLists.h"
#include "platform/Dialogs.h"
#include "platform/ui/testing/UiTesting.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/ConfigText.h"
#include "simshell/ui/IcfWindowRecords.h"
#include "simshell/ui/IdentControlForm.h"
#include "simshell/ui/IdentControlPage.h"
#include "simshell/ui/IntegrationForm.h"
#include "simshell/ui/SimulationDataModule.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/ui/TrajectoryWindow.h"
#include "simshell/ui/tests/ShellWindowsFixture.h"

using namespace zq;
using namespace zq::simshell;
namespace fs = std::filesystem;

namespace {

class SimulationFrame : public simshell::testing::ShellModel {
 protected:
  void SetUp() override {
    ShellModel::SetUp();
    // The offscreen platform has no OpenGL: the views say so.
    OldMessages = platform::SetMessageHandler([](const platform::TMessageRequest&) {
      return platform::TMessageAnswer{platform::mrOk};
    });
    base::ScreenScaleX = base::ScreenScaleY = 1;
    base::BatchMode = false;
    sim::ModelFolder = Dir.string();
    sim::ModelName = "CrankSlider";
    Module = new TdmSimulation(nullptr);
    Form = new TSimulationForm(nullptr);
    ui::testing::ShowAndActivate(*Form);
  }
  void TearDown() override {
    IcfWindows->CloseWindows();
    delete Form;
    delete Module;
    IcfWindows = nullptr;
    sim::ModelName.clear();
    ShellModel::TearDown();
    platform::SetMessageHandler(OldMessages);
    fs::remove_all(Dir.parent_path());
  }
  void ReadRecords(const std::string& Records) {
    const fs::path p = Dir / "read.icf";
    std::ofstream(p, std::ios::binary) << "icf\r\n" << Records << "with end;\r\n";
    ReadIcfFile(p.string(), false, false, icfAll);
  }
  platform::TMessageHandler OldMessages;
  TdmSimulation* Module = nullptr;
  TSimulationForm* Form = nullptr;
};

}  // namespace

// The inspector, the identifier-control editor it opens and a graph window
// read from a configuration are children of the simulation window's area;
// the graph window keeps the place of its record there.
TEST_F(SimulationFrame, TheInspectorItsEditorAndARestoredGraphWindowAreChildren) {
  EXPECT_EQ(Form->FormStyle(), ui::fsMDIForm);
  TIntegrationForm* inspector = ShowIntegrationForm(Form);
  ASSERT_NE(inspector, nullptr);
  EXPECT_EQ(inspector->FormStyle(), ui::fsMDIChild);
  EXPECT_EQ(inspector->MDIParent(), Form);
  EXPECT_TRUE(inspector->Showing());

  ReadRecords("with graphwindow; \r\n  caption=\"Crank angle\"; \r\n  left=500; top=10; \r\n  width=480; height=320; \r\n");
  ASSERT_EQ(graphs::GraphWindowList().size(), 1u);
  graphs::TZQVarGraphs* graph = graphs::GraphWindowList()[0];
  EXPECT_EQ(graph->MDIParent(), Form);
  EXPECT_TRUE(graph->Showing());
  EXPECT_EQ(graph->Left(), 500);
  EXPECT_EQ(graph->Top(), 10);
  EXPECT_EQ(graph->Width() + graph->NonClientWidth(), 480);
  EXPECT_EQ(Form->MDIChildCount(), 2);
  inspector->SetLeft(0);
  inspector->SetTop(0);
  EXPECT_EQ(inspector->FrameWidget()->pos(), QPoint(0, 0));
  ui::testing::Settle();
  ui::testing::RenderToPng(*Form, "simulation_window_with_inspector_and_graph_as_children");

  // The editor of a new identifier control is a child too, and the
  // inspector waits for it.
  inspector->IdentControlPage->btnAddIdentClick();
  TIdentControlForm* editor = inspector->IdentControlPage->IdentControlForm;
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->MDIParent(), Form);
  EXPECT_EQ(Form->ActiveMDIChild(), editor);
  EXPECT_FALSE(inspector->Enabled());
  EXPECT_EQ(Form->MDIChildCount(), 3);
  editor->Close();
  ui::testing::Settle();
  EXPECT_TRUE(inspector->Enabled());
  inspector->Close();
  ui::testing::Settle();
}

// The end of a restore shows every animation window read: one that is an
// MDI child as it is, another after making it one. Without a simulation
// window both become windows of their own, shown.
TEST_F(SimulationFrame, TheEndOfARestoreShowsAnimationWindowsAsChildren) {
  for (bool frame : {true, false}) {
    SCOPED_TRACE(frame ? "with the simulation window" : "without it");
    if (!frame) {
      delete Form;
      Form = nullptr;
    }
    TIcfShellWindows shell;
    TIntTrajectoryWindow* child = CreateTrajectoryWindow(nullptr, true);
    TIntTrajectoryWindow* plain = CreateTrajectoryWindow(nullptr, true);
    ASSERT_NE(child, nullptr);
    ASSERT_NE(plain, nullptr);
    child->SetFormStyle(ui::fsMDIChild);
    child->Hide();
    plain->Hide();
    EXPECT_EQ(plain->FormStyle(), ui::fsNormal);
    shell.Restored = {child, plain};
    shell.EndWindowRestore();
    ui::testing::Settle();
    for (TIntTrajectoryWindow* w : {child, plain}) {
      EXPECT_EQ(w->FormStyle(), ui::fsMDIChild);
      EXPECT_EQ(w->MDIParent(), Form);
      EXPECT_TRUE(w->Showing());
    }
    EXPECT_TRUE(shell.Restored.empty());
    delete child;
    delete plain;
  }
}

// Switching to the program and away from it: the first graph window that
// is active hears it through its own handler with itself as sender; with
// no graph window, none active, or the active one without a handler,
// nothing is called.
TEST_F(SimulationFrame, TheProgramsActivationReachesTheActiveGraphWindowOnly) {
  std::vector<std::string> heard;
  const auto listen = [&heard](graphs::TZQVarGraphs* W, const std::string& Name) {
    W->OnActivate = [&heard, W, Name](TObject* s) { heard.push_back(Name + (s == W ? " on" : " on, other sender")); };
    W->OnDeactivate = [&heard, W, Name](TObject* s) { heard.push_back(Name + (s == W ? " off" : " off, other sender")); };
  };
  const auto switchAwayAndBack = [&heard] {
    heard.clear();
    ui::Application().ActivationChanged(false);
    ui::Application().ActivationChanged(true);
    return heard;
  };
  using TLog = std::vector<std::string>;
  // No graph window at all.
  EXPECT_EQ(switchAwayAndBack(), TLog{});

  graphs::TZQFilterGraphs* first = CreateFilterGraphWindow(nullptr, true);
  graphs::TZQFilterGraphs* second = CreateFilterGraphWindow(nullptr, true);
  first->Show();
  second->Show();
  ui::TForm other(Form);
  other.SetFormStyle(ui::fsMDIChild);
  other.Show();
  ui::testing::Settle();
  listen(first, "first");
  listen(second, "second");
  ASSERT_EQ(Form->ActiveMDIChild(), &other);

  // None of them is active.
  EXPECT_EQ(switchAwayAndBack(), TLog{});
  // The second is active: it alone hears, both ways.
  second->Show();
  ui::testing::Settle();
  heard.clear();
  ASSERT_TRUE(second->Active());
  ASSERT_FALSE(first->Active());
  EXPECT_EQ(switchAwayAndBack(), (TLog{"second off", "second on"}));
  // Its handlers unassigned: nobody hears, the inactive first neither.
  second->OnActivate = nullptr;
  second->OnDeactivate = nullptr;
  EXPECT_EQ(switchAwayAndBack(), TLog{});
  // The first becomes active.
  first->Show();
  ui::testing::Settle();
  EXPECT_EQ(switchAwayAndBack(), (TLog{"first off", "first on"}));
  // A module that another one replaced tells nothing a second time.
  {
    TdmSimulation replacing(nullptr);
    EXPECT_EQ(switchAwayAndBack(), (TLog{"first off", "first on"}));
  }
  delete first;
  delete second;
}
