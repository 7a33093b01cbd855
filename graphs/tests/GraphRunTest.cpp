// A model run feeding a variable graph window through the run's host
// binding, as zqrun --graph does: the pendulum's joint angle against its
// result file, point by point and pixel by pixel.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "graphs/variables/GraphWindowLists.h"
#include "graphs/variables/ModelGraphVars.h"
#include "graphs/variables/VarGraphs.h"
#include "results/CoordVarInfo.h"
#include "results/VariableInfo.h"
#include "results/VariableList.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/SimWindows.h"
#include "sim/core/model/XvaFile.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelRun.h"
#include "sim/tests/ModelRunFixtures.h"

using namespace zq;
using namespace zq::graphs;
namespace fs = std::filesystem;

namespace {

// A copy of the pendulum sample in a fresh folder under the build tree.
fs::path PendulumCopy(const std::string& Name) {
  const fs::path root = fs::current_path() / "graph-runs" / Name;
  fs::remove_all(root);
  fs::create_directories(root);
  fs::copy(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "PendulumModel", root / "PendulumModel",
           fs::copy_options::recursive);
  return root / "PendulumModel";
}

// Time and angle of every frame of the pendulum's result file (one
// subsystem with one coordinate: time, angle, rate, acceleration).
std::vector<std::pair<double, double>> ResultFrames(const fs::path& File) {
  sim::TXvaFile xva;
  std::vector<std::pair<double, double>> r;
  if (!xva.Open(File.string())) return r;
  while (xva.LoadFrame(4) == sim::TXvaFile::frFrame) r.push_back({xva.LoadedFrame()[0], xva.LoadedFrame()[1]});
  return r;
}

class GraphRun : public sim::fixtures::ModelRunFixture {
 protected:
  void SetUp() override {
    ModelRunFixture::SetUp();
    results::InitVariableInfoUnit();
    sim::InstallModelRunPasses();
    InstallResultWindowWalks();
    fOldPrepare = sim::IntegrationFunctions.PrepareForIntegration;
    fOldStore = sim::IntegrationFunctions.StoreStepResults;
  }
  void TearDown() override {
    sim::IntegrationFunctions.PrepareForIntegration = fOldPrepare;
    sim::IntegrationFunctions.StoreStepResults = fOldStore;
    sim::ResultWindowWalks = {};
    GraphWindowList().clear();
    ModelRunFixture::TearDown();
  }
  // Runs the model with the window entered: its coordinates become its
  // variables at the start of the first run.
  int Run(const fs::path& Dir, TZQVarGraphs& Window, double End = 0.5) {
    auto& f = sim::IntegrationFunctions;
    f.PrepareForIntegration = [this, &Window](int) {
      if (!fMade) AddCoordinateVariables(Window);
      fMade = true;
    };
    f.StoreStepResults = nullptr;
    BindResultWindowsToRun();
    sim::TBatchOptions o;
    o.ModelDirs = {Dir.string()};
    o.EndTime = End;
    o.Batch = true;
    o.Given = {"--end"};
    std::ostringstream out, err;
    const int code = sim::RunModelDirectories(o, out, err);
    if (code != 0) ADD_FAILURE() << out.str() << err.str();
    return code;
  }

 private:
  bool fMade = false;
  sim::TZQIntProcedure fOldPrepare;
  sim::TZQProcedure fOldStore;
};

}  // namespace

// One point at time 0 and one per output point, each the result file's
// value; the live picture passes within 1 pixel of every point, and the
// steps made no whole drawing pass each.
TEST_F(GraphRun, TheJointAngleIsPlottedLiveAtEveryOutputPoint) {
  const fs::path dir = PendulumCopy("live");
  auto w = std::make_unique<TZQVarGraphs>(nullptr);
  w->AutoSizeOffsets = false;
  w->SetClientSize(600 + w->ContainerSize() + w->SplitterBasic->Width(),
                   400 + w->StatusBar->Height() + w->PanelSencetive->Height());
  EnterGraphWindow(w.get());
  // The view is fixed to what the pendulum covers, so that every step
  // draws only its segment.
  w->SetFixedVisibleRegion(true);
  w->XAxis->SetRanges(-0.05, 0.55, true);
  w->YAxis->SetRanges(-2.5, 2.5, true);
  const int passes = w->PassCount();
  ASSERT_EQ(Run(dir, *w), 0);
  ASSERT_EQ(w->Count(), 1);
  TCustomGraphVar* angle = w->Vars(0);
  const auto frames = ResultFrames(dir / "PendulumModel.xva");
  ASSERT_GE(frames.size(), 51u);
  ASSERT_EQ(size_t(angle->Curve()->Length()), frames.size());
  EXPECT_EQ(frames[0].first, 0.0);
  // Far fewer whole passes than steps (the first point may widen nothing).
  EXPECT_LE(w->PassCount() - passes, 3);
  w->ScreenImage().Canvas().Flush();
  const QImage live = w->ScreenImage().Image().copy();
  live.save(QString::fromStdString((dir.parent_path() / "live.png").string()), "PNG");
  const QRgb colour = ui::ColorToArgb(angle->Color()) & 0xFFFFFF;
  for (size_t k = 0; k < frames.size(); ++k) {
    EXPECT_FLOAT_EQ(angle->Curve()->XArrayPtr()->at(k), float(frames[k].first)) << "point " << k;
    EXPECT_FLOAT_EQ(angle->Curve()->YArrayPtr()->at(k), float(frames[k].second)) << "point " << k;
    int x, y;
    w->RealToScreen(frames[k].first, frames[k].second, x, y);
    bool near = false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (x + dx >= 0 && y + dy >= 0 && x + dx < live.width() && y + dy < live.height())
          near |= (live.pixel(x + dx, y + dy) & 0xFFFFFF) == colour;
    EXPECT_TRUE(near) << "point " << k << " at t = " << frames[k].first;
  }
}

// A second run clears the dynamic curve before feeding it again and keeps
// a static curve of the window.
TEST_F(GraphRun, ASecondRunStartsTheDynamicCurvesAfresh) {
  const fs::path dir = PendulumCopy("twice");
  auto w = std::make_unique<TZQVarGraphs>(nullptr);
  EnterGraphWindow(w.get());
  auto* stored = w->CreateGraphVar({0, 1}, {1, 1}, "stored", ui::clRed, true, false, 0);
  stored->SetStatic(true);
  ASSERT_EQ(Run(dir, *w, 0.2), 0);
  ASSERT_EQ(w->Count(), 2);
  const int first = w->Vars(1)->Curve()->Length();
  ASSERT_EQ(Run(dir, *w, 0.2), 0);
  EXPECT_EQ(w->Count(), 2);  // the variables are made once
  EXPECT_EQ(w->Vars(1)->Curve()->Length(), first);
  EXPECT_EQ(stored->Curve()->Length(), 2);
}

// A list recorded during a run and read back from its ".tgr" description:
// static curves holding the recorded values, and a list file whose
// variable the model lacks leaves it out and plots the rest.
TEST_F(GraphRun, StoredAndListedVariablesBecomeCurves) {
  const fs::path dir = PendulumCopy("stored");
  results::TVariableList list;
  auto angle = std::make_unique<results::TCoordVarInfo>(nullptr);
  angle->v_ident = "phi";
  angle->v_isubs = 1;
  angle->v_nr = 1;
  list.Pages[0]->AddVariable(std::move(angle));
  auto missing = std::make_unique<results::TCoordVarInfo>(nullptr);
  missing->v_ident = "psi";
  missing->v_isubs = 1;
  missing->v_nr = 7;  // the pendulum has one coordinate
  list.Pages[0]->AddVariable(std::move(missing));
  ASSERT_TRUE(list.SaveToFile((dir / "angles.var").string()));
  list.SetFileName((dir / "swing.var").string());
  ASSERT_TRUE(list.RewriteFiles(false));
  auto w = std::make_unique<TZQVarGraphs>(nullptr);
  EnterGraphWindow(w.get());
  sim::IntegrationFunctions.StoreStepResults = [&] { list.AddDataToFile(sim::MainObject->GetMOTime()); };
  auto& f = sim::IntegrationFunctions;
  f.PrepareForIntegration = [&](int) {
    std::string error;
    if (w->Count() == 0) {
      EXPECT_TRUE(AddVariablesFromFile(*w, (dir / "angles.var").string(), error)) << error;
    }
  };
  BindResultWindowsToRun();
  sim::TBatchOptions o;
  o.ModelDirs = {dir.string()};
  o.EndTime = 0.2;
  o.Batch = true;
  o.Given = {"--end"};
  std::ostringstream out, err;
  ASSERT_EQ(sim::RunModelDirectories(o, out, err), 0) << out.str() << err.str();
  list.CloseFiles();
  ASSERT_EQ(w->Count(), 1);  // psi left out, with its message
  const std::string said = out.str() + err.str() + Shown();
  EXPECT_NE(said.find("psi"), std::string::npos) << said;
  EXPECT_EQ(w->Vars(0)->GetName(), "phi");
  const TSingleArray liveX = w->Vars(0)->XValues, liveY = w->Vars(0)->YValues;
  ASSERT_GE(liveY.size(), 21u);

  auto stored = std::make_unique<TZQVarGraphs>(nullptr);
  std::string error;
  ASSERT_TRUE(AddVariablesFromFile(*stored, (dir / "swing.tgr").string(), error)) << error;
  ASSERT_GE(stored->Count(), 1);
  TCustomGraphVar* phi = stored->Vars(0);
  EXPECT_EQ(phi->GetCurveStyle(), csStatic);
  EXPECT_EQ(phi->XValues, liveX);
  EXPECT_EQ(phi->YValues, liveY);
  EXPECT_FALSE(AddVariablesFromFile(*stored, (dir / "none.tgr").string(), error));
  EXPECT_NE(error.find("none.tgr"), std::string::npos);
}
