// The shell's services on a variable graph window: the abscissa rename and
// the loaders of its "load" menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "base/LocalisedStrings.h"
#include "graphs/filter/FilterGraphs.h"
#include "graphs/filter/GraphWindowFactory.h"
#include "graphs/variables/GraphWindowLists.h"
#include "graphs/variables/VarGraphs.h"
#include "platform/ui/Responder.h"
#include "results/VariableInfo.h"
#include "simshell/StandardVarEvents.h"
#include "simshell/ui/SimulationDataModule.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/ui/StandardGraphWindow.h"

using namespace zq;
namespace fs = std::filesystem;

TEST(StandardGraphWindow, LoadsVariableFilesAndRenamesTheAbscissa) {
  ui::TScriptedResponder responder;
  const fs::path dir = fs::temp_directory_path() / ("zq-stdgraph-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    std::ofstream tgr(dir / "run.tgr", std::ios::binary);
    tgr << "var\r\nwith page;\r\n  name=\"P\";\r\n";
    for (const char* name : {"q1", "q2"}) tgr << "  with grvar;\r\n    name=" << name << ";\r\n    subs=1; ielem=1;\r\n";
    tgr << "with end;\r\n";
    const std::vector<float> columns = {0, 1, 5, 6, 7, 8};
    std::ofstream sgr(dir / "run.sgr", std::ios::binary);
    sgr.write(reinterpret_cast<const char*>(columns.data()), std::streamsize(columns.size() * sizeof(float)));
  }
  graphs::TZQVarGraphs w(nullptr);
  w.CanClose = false;
  simshell::SetStandardGraphWindowEvents(w);
  const auto& handlers = w.LoadFileHandlers();
  ASSERT_EQ(handlers.size(), 3u);
  EXPECT_EQ(handlers[0]->FilterName, base::LocalisedStrings(1809));
  EXPECT_EQ(handlers[0]->Filter, base::LocalisedStrings(1810));
  EXPECT_EQ(handlers[1]->Filter, base::LocalisedStrings(2020));
  EXPECT_EQ(handlers[2]->Filter, base::LocalisedStrings(2022));
  handlers[0]->LoadFileHandler(&w, (dir / "run.tgr").string());
  ASSERT_EQ(w.Count(), 2);
  EXPECT_EQ(w.Vars(1)->GetName(), "q2");
  EXPECT_TRUE(w.Vars(1)->Static());
  EXPECT_EQ(w.Vars(1)->XValues, (results::TSingleArray{0, 1}));
  EXPECT_EQ(w.Vars(1)->YValues, (results::TSingleArray{7, 8}));
  // No WPF reader: nothing is added.
  handlers[1]->LoadFileHandler(&w, (dir / "run.tgr").string());
  EXPECT_EQ(w.Count(), 2);
  // The rename reaches the descriptors not in file mode.
  auto* a = new graphs::TCustomGraphVar;
  a->SetData(std::make_unique<results::TVariableInfo>(nullptr));
  simshell::SetStandardVarEvents(*a);
  auto* b = new graphs::TCustomGraphVar;
  auto info = std::make_unique<results::TVariableInfo>(nullptr);
  info->v_FileMode = true;
  b->SetData(std::move(info));
  simshell::SetStandardVarEvents(*b);
  w.AddGraphVar(a, true);
  w.AddGraphVar(b, true);
  w.OnChangeAbscissa(&w, "s");
  EXPECT_EQ(a->Info()->v_AbscissaName, "s");
  EXPECT_EQ(b->Info()->v_AbscissaName, "t");
  fs::remove_all(dir);
}

// A graph window the shell makes enters the data module's registry, is
// owned by the simulation window, and leaves the registry when it goes.
TEST(StandardGraphWindow, WindowsOfTheFactoryJoinTheShell) {
  simshell::InstallGraphWindowShell();
  auto module = std::make_unique<simshell::TdmSimulation>(nullptr);
  simshell::TSimulationForm form(nullptr);
  graphs::TZQFilterGraphs* w = graphs::CreateFilterGraphWindow(&form, true);
  ASSERT_EQ(module->WindowList()->size(), 1u);
  EXPECT_EQ(module->WindowList()->front(), w);
  ASSERT_EQ(w->LoadFileHandlers().size(), 3u);
  // Its duplicate goes to the simulation window too.
  graphs::TZQFilterGraphs* copy = w->btnDuplicateClick(nullptr);
  EXPECT_EQ(copy->Owner(), &form);
  EXPECT_EQ(module->WindowList()->size(), 2u);
  delete copy;
  delete w;
  EXPECT_TRUE(module->WindowList()->empty());
  EXPECT_TRUE(graphs::GraphWindowList().empty());
  // No run goes on: curves may be replayed.
  EXPECT_TRUE(graphs::GraphWindowShell().CanAnimateGraphs());
  graphs::GraphWindowShell() = graphs::TGraphWindowShell{};
}
