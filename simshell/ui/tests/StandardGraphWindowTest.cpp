// The shell's services on a variable graph window: the abscissa rename and
// the loaders of its "load" menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "base/LocalisedStrings.h"
#include "graphs/variables/VarGraphs.h"
#include "platform/ui/Responder.h"
#include "results/VariableInfo.h"
#include "simshell/StandardVarEvents.h"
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
