// The shell's windows in the configuration text, over the crank-slider run:
// a trajectory window's record written by WriteIcfFile reads back into a
// fresh shell and writes the same bytes; the record's edge cases and bad
// input in tables.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/ErrorMessages.h"
#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "graphics/ArrowElements.h"
#include "model/bodies/Body.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Format.h"
#include "results/FinishConditions.h"
#include "results/PointVectorVariables.h"
#include "results/VariableInfo.h"
#include "sim/core/MainObject.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/ConfigText.h"
#include "simshell/ui/IcfWindowRecords.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/ui/TrajectoryWindow.h"
#include "simshell/ui/tests/ShellWindowsFixture.h"
#include "graphs/gradient/GradientGraphs.h"
#include "graphs/histogram/HistogramForm.h"
#include "graphs/histogram/HistogramVar.h"
#include "graphs/variables/GraphVar.h"
#include "graphs/variables/GraphWindowLists.h"

using namespace zq;
using namespace zq::simshell;
namespace fs = std::filesystem;

namespace {

struct TMessages {
  std::vector<std::string> Texts;
  platform::TMessageHandler Old;
  TMessages() {
    Old = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      // The offscreen platform has no OpenGL: the view says so once.
      if (r.Text.find("OpenGL") == std::string::npos) Texts.push_back(r.Text);
      return platform::TMessageAnswer{platform::mrOk};
    });
  }
  ~TMessages() { platform::SetMessageHandler(Old); }
};

// What ShowErrorByCode tells for Code and the statement.
std::string CodeMessage(int Code, const std::string& Statement) {
  return Format(base::LocalisedStrings(base::ErrorCodeTextNumber(Code)), {Statement});
}

// The lines of the text's records that begin with Header, up to the next
// top-level record.
std::string Record(const std::string& Text, const std::string& Header) {
  const size_t b = Text.find(Header);
  if (b == std::string::npos) return {};
  size_t e = b + Header.size();
  for (;;) {
    e = Text.find("\r\nwith ", e);
    if (e == std::string::npos) return Text.substr(b);
    e += 2;
    if (Text.compare(e, 16, "with grwindowvar") != 0 && Text.compare(e, 10, "with grvar") != 0) break;
  }
  return Text.substr(b, e - b);
}

class IcfWindowRecordsTest : public simshell::testing::ShellModel {
 protected:
  void SetUp() override {
    ShellModel::SetUp();
    graphics::InitArrowObjects();
    results::InitVariableInfoUnit();
    base::ScreenScaleX = base::ScreenScaleY = 1;
    base::BatchMode = false;
    InstallIcfWindows();
    sim::ModelFolder = Dir.string();
    sim::ModelName = "CrankSlider";
  }
  void TearDown() override {
    IcfWindows->CloseWindows();
    IcfWindows = nullptr;
    base::BatchMode = false;
    results::FreeFinishConditions();
    ShellModel::TearDown();
  }
  std::vector<TIntTrajectoryWindow*> Windows() const {
    std::vector<TIntTrajectoryWindow*> list;
    for (views::TAnimationWindow* w : views::AnimationWindowList())
      if (auto* t = dynamic_cast<TIntTrajectoryWindow*>(w)) list.push_back(t);
    return list;
  }
  // Reads a configuration text of records.
  void ReadRecords(const std::string& Records) {
    const fs::path p = Dir / "read.icf";
    std::ofstream(p, std::ios::binary) << "icf\r\n" << Records << "with end;\r\n";
    ReadIcfFile(p.string(), false, false, icfAll);
  }
  TIntTrajectoryWindow* ReadOne(const std::string& Records) {
    ReadRecords(Records);
    const auto list = Windows();
    return list.size() == 1 ? list[0] : nullptr;
  }
  TMessages Quiet;
  model::TBody* Crank() const { return dynamic_cast<model::TBody*>(Model->GetElement(0, numerics::etBody, true)); }
};

TEST_F(IcfWindowRecordsTest, AWindowReadIntoAFreshShellWritesTheSameRecord) {
  TMessages messages;
  TIntTrajectoryWindow* w = CreateTrajectoryWindow(nullptr, true);
  ASSERT_NE(w, nullptr);
  // Shown, as a person sees it: a window is at least as wide as its tool bar.
  w->Show();
  w->SetBounds(40, 30, 1200, 700);
  w->SetCameraBodyIndex(2);
  w->SetCameraSubsIndex(1);
  w->SetCaption("before reading");
  ASSERT_GE(w->BodyVisibleKey.size(), 3u);
  w->BodyVisibleKey[1] = 0;
  w->BodyWiredKey[2] = 0;
  w->GLView->SetProjectionType(views::ptOrtho);
  w->GLView->clipLeft = 2.5;
  // A turn of 30 degrees about z.
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  w->AViewR = TMatrix3::_1();
  w->AViewR[1][1] = c, w->AViewR[1][2] = -s, w->AViewR[2][1] = s, w->AViewR[2][2] = c;
  w->SetListAlign(ui::alTop);
  w->SetContainerSize(80);
  for (auto kind : {results::pvTrajectory, results::pvVelocity}) {
    auto made = results::CreatePointVectorVariables(Crank(), {0.1, 0, 0}, kind);
    ASSERT_EQ(made.size(), 1u);
    // As the shell's variables are: checked against the open model.
    made[0]->Info()->CompatibleWithCurrentObject(false);
    w->AddVariable(*made[0]);
  }
  const fs::path file = Dir / "layout.icf";
  WriteIcfFile(file.string(), icfAll);
  std::ifstream in(file, std::ios::binary);
  std::stringstream written;
  written << in.rdbuf();
  const std::string first = Record(written.str(), "with animwindow;");
  ASSERT_FALSE(first.empty());
  // The statements as the layout of the record gives them.
  for (const char* line : {"  camerasubs=1;  camerabody=2;  gridtype=1;  unvisbodies=1 ;\r\n",
                           "  wiredbodies=2 ;\r\n", "  a11=  0.8660; a12= -0.5000; a13=  0.0000; \r\n",
                           "  a21=  0.5000; a22=  0.8660; a23=  0.0000; \r\n",
                           "  perspective=ortho; clipleft=2.5;\r\n", "  align=1; dpsize=80; \r\n",
                           "  left=40; top=30; \r\n"})
    EXPECT_NE(first.find(line), std::string::npos) << line << first;

  // A fresh shell: the window closes, the file's one opens hidden and is
  // shown at the end.
  ReadIcfFile(file.string(), false, false, icfAll);
  const auto list = Windows();
  ASSERT_EQ(list.size(), 1u);
  TIntTrajectoryWindow* r = list[0];
  EXPECT_NE(r->Caption(), "before reading");  // a new window
  EXPECT_TRUE(r->Visible());
  EXPECT_EQ(r->VectorCount(), 2);
  EXPECT_EQ(r->CameraBodyIndex(), 2);
  EXPECT_EQ(r->GLView->ProjectionType(), views::ptOrtho);
  EXPECT_EQ(r->GLView->clipLeft, 2.5);
  EXPECT_EQ(r->BodyVisibleKey[1], 0);
  EXPECT_EQ(r->BodyWiredKey[2], 0);
  EXPECT_DOUBLE_EQ(r->AViewR[1][1], 0.866);  // four decimals
  EXPECT_EQ(Record(IcfText(file.string(), icfAll), "with animwindow;"), first);
}

TEST_F(IcfWindowRecordsTest, WhichWindowsAreWrittenAndWhere) {
  simshell::testing::TTestTrajectoryWindow mini;
  mini.SetZQSObject(Model);
  mini.CanClose = false;
  mini.SetBounds(12, -50, 300, 200);
  TStringList lines;
  // Not minimised: the top as it is; minimised above the screen: 0.
  TIcfShellWindows::WriteAnimationWindow(mini, lines);
  EXPECT_EQ(lines[2], "  left=12; top=-50; ");
  mini.Mini = true;
  lines.Clear();
  TIcfShellWindows::WriteAnimationWindow(mini, lines);
  EXPECT_EQ(lines[2], "  left=12; top=0; ");
  // A perspective view writes no projection.
  for (int i = 0; i < lines.Count(); ++i) EXPECT_EQ(lines[i].find("perspective"), std::string::npos) << lines[i];
  // A non-trajectory animation window is not written; the trajectory
  // window's record stands after the graph records, before "forces".
  TIntAnimationWindow plain(nullptr);
  plain.CanClose = false;
  plain.SetZQSObject(Model);
  const std::string text = IcfText((Dir / "x.icf").string(), icfAll);
  size_t count = 0;
  for (size_t at = text.find("with animwindow;"); at != std::string::npos; at = text.find("with animwindow;", at + 1))
    ++count;
  EXPECT_EQ(count, 1u);
  EXPECT_LT(text.find("with go_assignment;"), text.find("with animwindow;"));
}

TEST_F(IcfWindowRecordsTest, ReadingEdgeCases) {
  struct TCase {
    const char* Name;
    std::string Records;
    std::function<void(TIntTrajectoryWindow&)> Check;
  } cases[] = {
      {"sprocket window like an animation window",
       "with sprocketawindow;\r\n  camerabody=3;\r\n  perspective=ortho; clipleft=-1.5;\r\n",
       [](TIntTrajectoryWindow& w) {
         EXPECT_EQ(w.CameraBodyIndex(), 3);
         EXPECT_EQ(w.GLView->ProjectionType(), views::ptOrtho);
         EXPECT_EQ(w.GLView->clipLeft, 1.5);
       }},
      {"indices beyond the bodies and negative ones set nothing",
       "with animwindow;\r\n  unvisbodies=1 99 -1 ;\r\n  wiredbodies=-2 0 ;\r\n",
       [](TIntTrajectoryWindow& w) {
         for (size_t i = 0; i < w.BodyVisibleKey.size(); ++i) EXPECT_EQ(w.BodyVisibleKey[i], i == 1 ? 0 : 1) << i;
         for (size_t i = 0; i < w.BodyWiredKey.size(); ++i) EXPECT_EQ(w.BodyWiredKey[i], i == 0 ? 0 : 1) << i;
       }},
      {"a vector without variable information is freed",
       "with animwindow;\r\n  gridtype=2;\r\n    with grwindowvar;\r\n    color=FF;\r\n",
       [](TIntTrajectoryWindow& w) {
         EXPECT_EQ(w.VectorCount(), 0);
         EXPECT_EQ(w.GridType(), 2);
       }},
      {"rotation styles by letter, other words keep it",
       "with animwindow;\r\n  rotation_style=s;\r\n  rotation_style=q;\r\n",
       [](TIntTrajectoryWindow& w) { EXPECT_EQ(w.fMouseRotationStyle, views::mrsSphere); }},
      {"list alignment 5 is kept and dpsize sets nothing",
       "with animwindow;\r\n  align=5; dpsize=333;\r\n",
       [](TIntTrajectoryWindow& w) {
         EXPECT_EQ(int(w.ListAlign()), 5);
         EXPECT_NE(w.GetContainerSize(), 333);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMessages messages;
    TIntTrajectoryWindow* w = ReadOne(c.Records);
    ASSERT_NE(w, nullptr);
    c.Check(*w);
    EXPECT_TRUE(messages.Texts.empty());
  }
}

TEST_F(IcfWindowRecordsTest, BadInputIsReportedAndReadingGoesOn) {
  struct TCase {
    const char* Statement;
    int Code;  // 0: no message
    std::function<void(TIntTrajectoryWindow&)> Check;
  } cases[] = {
      {"foo=1", 3, [](TIntTrajectoryWindow& w) { EXPECT_EQ(w.CameraBodyIndex(), 4); }},
      {"camerabody=x", 1, [](TIntTrajectoryWindow& w) { EXPECT_EQ(w.CameraBodyIndex(), 0); }},
      {"graphicstype=7", 1, [](TIntTrajectoryWindow& w) { EXPECT_EQ(w.GraphicsType(), views::gtShaded); }},
      {"graphicstype=-1", 1, [](TIntTrajectoryWindow& w) { EXPECT_EQ(w.GraphicsType(), views::gtShaded); }},
      {"graphicstype=1", 0, [](TIntTrajectoryWindow& w) { EXPECT_EQ(w.GraphicsType(), views::gtHiddenLineRemoved); }},
      {"gridtype=9", 1, [](TIntTrajectoryWindow& w) { EXPECT_EQ(w.GridType(), 1); }},
      {"gridtype=0", 0, [](TIntTrajectoryWindow& w) { EXPECT_EQ(w.GridType(), 0); }},
      {"scalev=abc", 1, [](TIntTrajectoryWindow& w) { EXPECT_EQ(w.VectorScales.ScaleV, 0); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Statement);
    TMessages messages;
    // The statement, then one that must still be read.
    const bool camera = std::string(c.Statement).rfind("camerabody", 0) == 0;
    TIntTrajectoryWindow* w = ReadOne(std::string("with animwindow;\r\n  graphicstype=3;\r\n  ") + c.Statement +
                                      ";\r\n" + (camera ? "" : "  camerabody=4;\r\n"));
    ASSERT_NE(w, nullptr);
    c.Check(*w);
    if (!camera) EXPECT_EQ(w->CameraBodyIndex(), 4);
    if (c.Code == 0) {
      EXPECT_TRUE(messages.Texts.empty());
    } else {
      ASSERT_EQ(messages.Texts.size(), 1u);
      EXPECT_EQ(messages.Texts[0], CodeMessage(c.Code, c.Statement));
    }
  }
}

TEST_F(IcfWindowRecordsTest, WithoutAModelOrInBatchModeNoWindowIsRead) {
  // Batch mode: the open window stays, none is read.
  TIntTrajectoryWindow* open = CreateTrajectoryWindow(nullptr, true);
  ASSERT_NE(open, nullptr);
  base::BatchMode = true;
  ReadRecords("with animwindow;\r\n  camerabody=3;\r\n");
  ASSERT_EQ(Windows().size(), 1u);
  EXPECT_EQ(Windows()[0], open);
  base::BatchMode = false;
  // No model: the record, its vectors included, is read and dropped; the
  // next section is read.
  IcfWindows->CloseWindows();
  sim::BatchRunHooks.FreeModel();
  ASSERT_EQ(sim::SimulationModelObject, nullptr);
  TMessages messages;
  ReadRecords("with animwindow;\r\n  camerabody=3;\r\n    with grwindowvar;\r\n    color=FF;\r\n"
              "      with grvar;\r\n      type=time;\r\nwith integr;\r\n  tout = 7;\r\n");
  EXPECT_TRUE(Windows().empty());
  EXPECT_EQ(sim::Tout, 7);
  EXPECT_TRUE(messages.Texts.empty());
  // The fixture's tear-down opens nothing more.
  ASSERT_TRUE(sim::BatchRunHooks.OpenModel(Dir.string(), *std::make_unique<std::string>()));
}

// ---- graph and gradient windows

// The graph windows of the shell, in their list's order.
std::vector<graphs::TZQFilterGraphs*> GraphWindows() {
  std::vector<graphs::TZQFilterGraphs*> list;
  for (graphs::TZQVarGraphs* w : graphs::GraphWindowList())
    if (auto* f = dynamic_cast<graphs::TZQFilterGraphs*>(w)) list.push_back(f);
  return list;
}

// A graph window with two variables of the crank's coordinate, limits
// wholly above a new window's range, and a gradient window with one limit.
const std::string GraphRecord =
    "with graphwindow; \r\n"
    "  caption=\"Crank; angle\"; \r\n"
    "  left=10; top=20; \r\n"
    "  minx=100; \r\n  maxx=200; \r\n  miny=-3; \r\n  maxy=-2; \r\n"
    "  filtertype=1; \r\n  passtype=0; \r\n  filterorder=4; \r\n"
    "  lowfreq=0.5; \r\n  highfreq=25; \r\n"
    "  graphcaption=\"bob\"; \r\n  fixedvisibleregion=true;\r\n"
    "  abscissa=0;\r\n  legendx=\"t, s\";\r\n  legendsize=9;\r\n"
    "  autostepx=true;  hidey_v=true;  manualstepx=0.25;\r\n"
    "  usefilter=true;\r\n  filter_min=0.25;\r\n  filter_max=0.75;\r\n"
    "  with grwindowvar;\r\n    color=0000FF;\r\n    marker=2;\r\n"
    "    with grvar;\r\n    name=p;\r\n    subs=1; ielem=1;\r\n    type=coor;\r\n    loctype=coor;\r\n"
    "  with grwindowvar;\r\n    color=00FF00;\r\n"
    "    with grvar;\r\n    name=q;\r\n    subs=1; ielem=1;\r\n    type=coor;\r\n    loctype=coor;\r\n";
const std::string GradientRecord =
    "with gradientwindow; \r\n  caption=plain; \r\n"
    "  with graphwindowarea;\r\n  visible=1;\r\n  color=00FF00;\r\n  transparency=40;\r\n  arg_type=0;\r\n"
    "  dependency=0;\r\n  arg_value=1.5;\r\n  draw_bound=1;\r\n  draw_area=0;\r\n";

TEST_F(IcfWindowRecordsTest, GraphAndGradientWindowsAreReadAndWrittenBack) {
  TMessages messages;
  ReadRecords(GraphRecord + GradientRecord);
  EXPECT_TRUE(messages.Texts.empty()) << messages.Texts[0];
  const auto list = GraphWindows();
  ASSERT_EQ(list.size(), 2u);
  graphs::TZQFilterGraphs& g = *list[0];
  EXPECT_EQ(typeid(g), typeid(graphs::TZQFilterGraphs));
  EXPECT_TRUE(g.Visible());
  // The caption whole, ';' included.
  EXPECT_EQ(g.Caption(), "Crank; angle");
  // Both ends of a range above the new window's one, and a range below.
  EXPECT_EQ(g.XAxis->Min(), 100);
  EXPECT_EQ(g.XAxis->Max(), 200);
  EXPECT_EQ(g.YAxis->Min(), -3);
  EXPECT_EQ(g.YAxis->Max(), -2);
  EXPECT_EQ(g.FilterType, sim::TFilterType(1));
  EXPECT_EQ(g.PassType, sim::TPassType(0));
  EXPECT_EQ(g.FilterOrder, 4);
  EXPECT_EQ(g.LowFreq, 0.5);
  EXPECT_EQ(g.HighFreq, 25);
  EXPECT_EQ(g.GraphCaption(), "bob");
  EXPECT_TRUE(g.FixedVisibleRegion());
  EXPECT_EQ(g.LegendX(), "t, s");
  EXPECT_EQ(g.LegendFontSize(), 9);
  EXPECT_TRUE(g.HideYValues);
  EXPECT_FALSE(g.HideXValues);
  EXPECT_EQ(g.ManualStepX, 0.25);
  EXPECT_TRUE(g.UseFilter);
  EXPECT_EQ(g.Filter_Max, 0.75f);
  ASSERT_EQ(g.Count(), 2);
  EXPECT_EQ(uint32_t(g.Vars(0)->Color()), 0x0000FFu);
  EXPECT_EQ(g.Vars(0)->MarkerIndex(), 2);
  EXPECT_EQ(uint32_t(g.Vars(1)->Color()), 0x00FF00u);
  EXPECT_EQ(g.Vars(1)->GetName(), "q");
  auto* gradient = dynamic_cast<graphs::TZQGradientGraphs*>(list[1]);
  ASSERT_NE(gradient, nullptr);
  EXPECT_EQ(gradient->Caption(), "plain");
  ASSERT_EQ(gradient->Limits->Count(), 1);
  const graphs::TGradientLimit& l = *gradient->Limits->GetItem(0);
  EXPECT_EQ(uint32_t(l.Color), 0x00FF00u);
  EXPECT_EQ(l.Transparency(), 40);
  EXPECT_EQ(l.ArgumentType, graphs::latValue);
  EXPECT_EQ(l.Dependency, graphs::ldpLessThan);
  EXPECT_EQ(l.ArgumentValue, 1.5);
  EXPECT_TRUE(l.DrawBoundary);
  EXPECT_FALSE(l.FillRegion);

  // Written back: the lines whose form is fixed, at their places.
  const std::string text = IcfText((Dir / "g.icf").string(), icfAll);
  const std::string graph = Record(text, "with graphwindow; ");
  for (const char* line :
       {"with graphwindow; \r\n  caption=\"Crank; angle\"; \r\n  left=10; top=20; \r\n", "  filtertype=1; \r\n",
        "  passtype=0; \r\n  filterorder=4; \r\n", "  graphcaption=\"bob\"; \r\n  fixedvisibleregion=true;\r\n",
        "  abscissa=0;\r\n  legendx=\"t, s\";\r\n  legendsize=9;\r\n",
        "  autostepx=true;  hidey_v=true;  manualstepx=0.25;\r\n", "  usefilter=true;\r\n  filter_min=0.25;\r\n"
        "  filter_max=0.75;\r\n  with grwindowvar;\r\n    color=0000FF;\r\n    marker=2;\r\n"})
    EXPECT_NE(graph.find(line), std::string::npos) << line << graph;
  EXPECT_NE(graph.find(" 1.00000000000000E+0002"), std::string::npos) << graph;
  EXPECT_NE(text.find("with gradientwindow; \r\n  caption=plain; \r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(GradientRecord.substr(GradientRecord.find("  with graphwindowarea;"))), std::string::npos)
      << text;
  EXPECT_LT(text.find("with go_assignment;"), text.find("with graphwindow; "));
  EXPECT_LT(text.find("with gradientwindow; "), text.find("with forces;"));

  // Read into a fresh shell: the same text.
  const fs::path file = Dir / "g.icf";
  std::ofstream(file, std::ios::binary) << text;
  ReadIcfFile(file.string(), false, false, icfAll);
  ASSERT_EQ(GraphWindows().size(), 2u);
  EXPECT_EQ(IcfText(file.string(), icfAll), text);
}

TEST_F(IcfWindowRecordsTest, GraphRecordEdgeCases) {
  TMessages messages;
  // One end alone is taken as the axis accepts it: a minimum above the
  // maximum is refused; a window without "abscissa" ends at index 0.
  ReadRecords("with graphwindow; \r\n  minx=1e6; \r\n  maxy=1e6; \r\n"
              "with graphwindow; \r\n  markx=[s]; \r\n  legendx=\"t\";\r\n  markx= [s];\r\n");
  auto list = GraphWindows();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_LT(list[0]->XAxis->Min(), list[0]->XAxis->Max());
  EXPECT_NE(list[0]->XAxis->Min(), 1e6);
  EXPECT_EQ(list[0]->YAxis->Max(), 1e6);
  EXPECT_EQ(list[0]->AbscissaIndex(), 0);
  // "markx" appends to the legend read before it.
  EXPECT_EQ(list[1]->LegendX(), "t[s]");
  EXPECT_TRUE(messages.Texts.empty());
  // A caption holding '"' is written quoted, its '"' as '\'', and reads
  // back whole.
  list[0]->SetCaption("say \"hi\" now");
  TStringList lines;
  TIcfShellWindows::WriteGraphWindow(*list[0], lines);
  ASSERT_GT(lines.Count(), 1);
  EXPECT_EQ(lines[1], "  caption=\"say 'hi' now\"; ");
  ReadRecords("with graphwindow; \r\n" + lines[1] + "\r\n");
  ASSERT_EQ(GraphWindows().size(), 1u);
  EXPECT_EQ(GraphWindows()[0]->Caption(), "say 'hi' now");
  // A static window and one not to be saved are not written.
  ReadRecords("with graphwindow; \r\n  left=1; \r\nwith graphwindow; \r\n  left=2; \r\n");
  list = GraphWindows();
  ASSERT_EQ(list.size(), 2u);
  list[0]->Static = true;
  list[1]->NotToSaveCfg = true;
  EXPECT_EQ(IcfText((Dir / "e.icf").string(), icfAll).find("graphwindow"), std::string::npos);
}

TEST_F(IcfWindowRecordsTest, BadGraphValuesAreReportedAndTheFieldKept) {
  struct TCase {
    const char* Header;
    const char* Statement;
    int Code;
    std::function<void(graphs::TZQFilterGraphs&)> Check;
  } cases[] = {
      {"graphwindow", "align=9", 1, [](graphs::TZQFilterGraphs& w) { EXPECT_EQ(w.Align(), ui::alRight); }},
      {"graphwindow", "align=-1", 1, [](graphs::TZQFilterGraphs& w) { EXPECT_EQ(w.Align(), ui::alRight); }},
      {"graphwindow", "filtertype=99", 1,
       [](graphs::TZQFilterGraphs& w) { EXPECT_EQ(w.FilterType, sim::TFilterType(1)); }},
      {"graphwindow", "passtype=2", 1, [](graphs::TZQFilterGraphs& w) { EXPECT_EQ(w.PassType, sim::TPassType(0)); }},
      {"graphwindow", "foo=1", 3, [](graphs::TZQFilterGraphs&) {}},
      {"graphwindow", "minx=abc", 1, [](graphs::TZQFilterGraphs&) {}},
  };
  const std::string before = "  align=4; \r\n  filtertype=1; \r\n  passtype=0; \r\n  ";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Statement);
    TMessages messages;
    // The statement, then one that must still be read.
    ReadRecords(std::string("with ") + c.Header + "; \r\n" + before + c.Statement + ";\r\n  legendsize=11;\r\n");
    const auto list = GraphWindows();
    ASSERT_EQ(list.size(), 1u);
    c.Check(*list[0]);
    EXPECT_EQ(list[0]->LegendFontSize(), 11);
    ASSERT_EQ(messages.Texts.size(), 1u);
    EXPECT_EQ(messages.Texts[0], CodeMessage(c.Code, c.Statement));
  }
  struct TLimitCase {
    const char* Statement;
    int Code;
    std::function<void(const graphs::TGradientLimit&)> Check;
  } limitCases[] = {
      {"arg_type=2", 1, [](const graphs::TGradientLimit& l) { EXPECT_EQ(l.ArgumentType, graphs::latValue); }},
      {"arg_type=-1", 1, [](const graphs::TGradientLimit& l) { EXPECT_EQ(l.ArgumentType, graphs::latValue); }},
      {"dependency=5", 1, [](const graphs::TGradientLimit& l) { EXPECT_EQ(l.Dependency, graphs::ldpLessThan); }},
      {"dependency=1", 0, [](const graphs::TGradientLimit& l) { EXPECT_EQ(l.Dependency, graphs::ldpMoreThan); }},
      {"shade=1", 3, [](const graphs::TGradientLimit&) {}},
      {"transparency=150", 1, [](const graphs::TGradientLimit& l) { EXPECT_EQ(l.Transparency(), 100); }},
      {"transparency=-5", 1, [](const graphs::TGradientLimit& l) { EXPECT_EQ(l.Transparency(), 0); }},
      {"transparency=100", 0, [](const graphs::TGradientLimit& l) { EXPECT_EQ(l.Transparency(), 100); }},
  };
  for (const TLimitCase& c : limitCases) {
    SCOPED_TRACE(c.Statement);
    TMessages messages;
    ReadRecords(std::string("with gradientwindow; \r\n  with graphwindowarea;\r\n  arg_type=0;\r\n  dependency=0;\r\n  ") +
                c.Statement + ";\r\n  arg_value=2;\r\n");
    const auto list = GraphWindows();
    ASSERT_EQ(list.size(), 1u);
    auto* gradient = dynamic_cast<graphs::TZQGradientGraphs*>(list[0]);
    ASSERT_NE(gradient, nullptr);
    ASSERT_EQ(gradient->Limits->Count(), 1);
    c.Check(*gradient->Limits->GetItem(0));
    EXPECT_EQ(gradient->Limits->GetItem(0)->ArgumentValue, 2);
    if (c.Code == 0) {
      EXPECT_TRUE(messages.Texts.empty());
    } else {
      ASSERT_EQ(messages.Texts.size(), 1u);
      EXPECT_EQ(messages.Texts[0], CodeMessage(c.Code, c.Statement));
    }
  }
}

// ---- histogram windows

// The histogram windows of the shell, in their list's order.
std::vector<graphs::THistogramForm*> HistogramWindows() {
  std::vector<graphs::THistogramForm*> list;
  for (graphs::IHistogramRunWindow* w : graphs::HistogramWindowList())
    if (auto* h = dynamic_cast<graphs::THistogramForm*>(w)) list.push_back(h);
  return list;
}

// A histogram window in the writer's order with every setting away from a
// new window's: an ordinate range wholly above the new window's one, a
// mark holding ';', two variables, the second without variable
// information.
const std::string HistogramRecord =
    "with histogramwindow; \r\n"
    "  left=30; top=40; \r\n"
    "  width=500; height=300; \r\n"
    "  miny= 2.00000000000000E+0001; \r\n"
    "  maxy= 3.00000000000000E+0001; \r\n"
    "  showextreme=false;  graphcaption=\"bars\"; \r\n"
    " net=false; \r\n"
    "  marky=\"N; m\";  addlines=false;  showscales=false;\r\n"
    "  autostepy=false;  manualstepy=0.5;\r\n"
    "  autoscaley=false;  manualscaley=2;\r\n"
    "  backcolor=255;  fontcolor=0;  fontsize=9;\r\n"
    "  gridstylesolid=true;\r\n"
    "  ofsleft=31;\r\n"
    "  ofstop=16;\r\n"
    "  ofsright=17;\r\n"
    "  ofsbottom=18;\r\n"
    "    with grwindowvar;\r\n      color=0000FF;\r\n      brush=3;\r\n"
    "      with grvar;\r\n      name=p;\r\n      subs=1; ielem=1;\r\n      type=coor;\r\n      loctype=coor;\r\n"
    "    with grwindowvar;\r\n      color=00FF00;\r\n";

TEST_F(IcfWindowRecordsTest, HistogramWindowsAreReadAndWrittenBack) {
  TMessages messages;
  // Ignored keys of older files are accepted without a word.
  ReadRecords(HistogramRecord.substr(0, HistogramRecord.find("  ofsbottom")) +
              "  state=1;\r\n  autoleftfield=true;  manualbottomfield=3;\r\n" +
              HistogramRecord.substr(HistogramRecord.find("  ofsbottom")));
  EXPECT_TRUE(messages.Texts.empty()) << messages.Texts[0];
  auto list = HistogramWindows();
  ASSERT_EQ(list.size(), 1u);
  graphs::THistogramForm& h = *list[0];
  EXPECT_TRUE(h.Visible());
  EXPECT_EQ(h.Left(), 30);
  EXPECT_EQ(h.Top(), 40);
  EXPECT_EQ(h.Width() + h.NonClientWidth(), 500);
  EXPECT_EQ(h.Height() + h.NonClientHeight(), 300);
  // Both ends of a range above the new window's one.
  EXPECT_EQ(h.YAxis->Min(), 20);
  EXPECT_EQ(h.YAxis->Max(), 30);
  EXPECT_FALSE(h.ExtremeChecked());
  EXPECT_EQ(h.GraphCaption(), "bars");
  EXPECT_FALSE(h.NetVisible);
  EXPECT_EQ(h.DimMarkOrdinate(), "N; m");
  EXPECT_FALSE(h.AdditionalGrid);
  EXPECT_FALSE(h.ScaleFactors);
  EXPECT_FALSE(h.AutoStepY);
  EXPECT_EQ(h.ManualStepY, 0.5);
  EXPECT_FALSE(h.AutoScaleY);
  EXPECT_EQ(h.ManualScaleY, 2);
  EXPECT_EQ(uint32_t(h.BackColor()), 255u);
  EXPECT_EQ(uint32_t(h.FontColor()), 0u);
  EXPECT_EQ(h.FontSize(), 9);
  EXPECT_TRUE(h.GridStyleSolid());
  EXPECT_EQ(h.OfsLeft(), 31);
  EXPECT_EQ(h.OfsTop(), 16);
  EXPECT_EQ(h.OfsRight(), 17);
  EXPECT_EQ(h.OfsBottom(), 18);
  // The variable without information is freed.
  ASSERT_EQ(h.Count(), 1);
  EXPECT_EQ(uint32_t(h.Vars(0)->Color()), 0x0000FFu);
  EXPECT_EQ(h.Vars(0)->BrushStyleIndex(), 3);
  EXPECT_EQ(h.Vars(0)->GetName(), "p");

  // Written back in the record's key order, before "go_assignment".
  const fs::path file = Dir / "h.icf";
  const std::string text = IcfText(file.string(), icfAll);
  const std::string first = HistogramRecord.substr(0, HistogramRecord.find("      with grvar;"));
  EXPECT_NE(text.find(first), std::string::npos) << text;
  EXPECT_LT(text.find("with histogramwindow; "), text.find("with go_assignment;"));
  EXPECT_EQ(text.find("color=00FF00"), std::string::npos);
  // Read into a fresh shell: the same text.
  std::ofstream(file, std::ios::binary) << text;
  ReadIcfFile(file.string(), false, false, icfAll);
  ASSERT_EQ(HistogramWindows().size(), 1u);
  EXPECT_EQ(IcfText(file.string(), icfAll), text);
}

TEST_F(IcfWindowRecordsTest, HistogramRecordEdgeCasesAndBadInput) {
  struct TCase {
    const char* Statement;
    int Code;  // 0: no message
    std::function<void(graphs::THistogramForm&)> Check;
  } cases[] = {
      {"foo=1", 3, [](graphs::THistogramForm& h) { EXPECT_EQ(h.OfsLeft(), 31); }},
      // A bad number applies what the conversion gave.
      {"ofsleft=x", 1, [](graphs::THistogramForm& h) { EXPECT_EQ(h.OfsLeft(), 0); }},
      {"net=maybe", 1, [](graphs::THistogramForm& h) { EXPECT_TRUE(h.NetVisible); }},
      // One end alone as the axis accepts it: a minimum above the maximum
      // is refused.
      {"miny=5", 0, [](graphs::THistogramForm& h) { EXPECT_LT(h.YAxis->Min(), h.YAxis->Max()); }},
      {"maxy=5", 0, [](graphs::THistogramForm& h) { EXPECT_EQ(h.YAxis->Max(), 5); }},
      // A mark written bare reads as it stands.
      {"marky=[N]", 0, [](graphs::THistogramForm& h) { EXPECT_EQ(h.DimMarkOrdinate(), "[N]"); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Statement);
    TMessages messages;
    // The statement, then one that must still be read.
    ReadRecords(std::string("with histogramwindow; \r\n  ofsleft=31;\r\n  ") + c.Statement +
                ";\r\n  ofsbottom=21;\r\n");
    const auto list = HistogramWindows();
    ASSERT_EQ(list.size(), 1u);
    c.Check(*list[0]);
    EXPECT_EQ(list[0]->OfsBottom(), 21);
    if (c.Code == 0) {
      EXPECT_TRUE(messages.Texts.empty());
    } else {
      ASSERT_EQ(messages.Texts.size(), 1u);
      EXPECT_EQ(messages.Texts[0], CodeMessage(c.Code, c.Statement));
    }
  }
  // A variable's unknown key is reported; the variable is still read.
  TMessages messages;
  ReadRecords("with histogramwindow; \r\n    with grwindowvar;\r\n      hatch=1;\r\n      brush=2;\r\n"
              "      with grvar;\r\n      name=p;\r\n      subs=1; ielem=1;\r\n      type=coor;\r\n"
              "      loctype=coor;\r\nwith integr;\r\n  tout = 9;\r\n");
  ASSERT_EQ(HistogramWindows().size(), 1u);
  ASSERT_EQ(HistogramWindows()[0]->Count(), 1);
  EXPECT_EQ(HistogramWindows()[0]->Vars(0)->BrushStyleIndex(), 2);
  EXPECT_EQ(sim::Tout, 9);
  ASSERT_EQ(messages.Texts.size(), 1u);
  EXPECT_EQ(messages.Texts[0], CodeMessage(3, "hatch=1"));
  // In batch mode the open window stays and none is read.
  graphs::THistogramForm* open = HistogramWindows()[0];
  base::BatchMode = true;
  ReadRecords(HistogramRecord);
  ASSERT_EQ(HistogramWindows().size(), 1u);
  EXPECT_EQ(HistogramWindows()[0], open);
  base::BatchMode = false;
}

// The ordinate's limits read the same way in a graph and a histogram
// record: kept to the record's end and applied together, a bad number
// reported with code 1 and reading going on; "minx" is a limit of a graph
// only (code 3 in a histogram).
TEST_F(IcfWindowRecordsTest, AxisLimitsReadAlikeInGraphAndHistogramRecords) {
  struct TCase {
    const char* Statements;
    int GraphCode, HistogramCode;  // 0: no message
    double Min, Max;               // NAN: not checked
  } cases[] = {
      // A range wholly above a new window's one.
      {"miny=200;\r\n  maxy=300", 0, 0, 200, 300},
      // The maximum first, below a new window's minimum: still the range
      // read, since both ends are applied together.
      {"maxy=-5;\r\n  miny=-9", 0, 0, -9, -5},
      {"miny=abc", 1, 1, NAN, NAN},
      {"maxy=1e999", 1, 1, NAN, NAN},
      {"minx=1", 0, 3, NAN, NAN},
  };
  for (const TCase& c : cases) {
    for (const bool histogram : {false, true}) {
      SCOPED_TRACE(std::string(histogram ? "histogram: " : "graph: ") + c.Statements);
      TMessages messages;
      // The statements, then one that must still be read.
      ReadRecords(std::string(histogram ? "with histogramwindow; " : "with graphwindow; ") + "\r\n  " +
                  c.Statements + ";\r\n  net=false;\r\n");
      double min = 0, max = 0;
      bool net = true;
      if (histogram) {
        const auto list = HistogramWindows();
        ASSERT_EQ(list.size(), 1u);
        min = list[0]->YAxis->Min(), max = list[0]->YAxis->Max(), net = list[0]->NetVisible;
      } else {
        const auto list = GraphWindows();
        ASSERT_EQ(list.size(), 1u);
        min = list[0]->YAxis->Min(), max = list[0]->YAxis->Max(), net = list[0]->NetVisible;
      }
      EXPECT_FALSE(net);
      if (!std::isnan(c.Min)) {
        EXPECT_EQ(min, c.Min);
        EXPECT_EQ(max, c.Max);
      }
      const int code = histogram ? c.HistogramCode : c.GraphCode;
      if (code == 0) {
        EXPECT_TRUE(messages.Texts.empty()) << messages.Texts[0];
      } else {
        ASSERT_EQ(messages.Texts.size(), 1u);
        EXPECT_EQ(messages.Texts[0], CodeMessage(code, c.Statements));
      }
    }
  }
}

}  // namespace
