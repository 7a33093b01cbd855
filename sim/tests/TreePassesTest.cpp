#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/elements/ModelVariables.h"
#include "model/joints/RodJoint.h"
#include "model/object/ZQMBSObject.h"

#include "sim/forcelaws/FrictionModels.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/tests/EomFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;

namespace {

// What one call of the equations routine saw in the tree's data record.
struct TSeen {
  int Subsystem;
  int Kinem, Forces, Mass;
  bool PredictorIsAccVec;
  std::vector<double> Predictor;
};

// The tree of a TEomTreeFixture with a data record, an open model and a
// stand-in equations routine that logs its calls.
struct TPassTree {
  explicit TPassTree(const std::vector<int>& Sizes) : F(Sizes) {
    F.Tree().DataSource = &Rec;
    SimulationModelObject = &Model;
    SolverMode = 0;
    SubsLibraryRoutines.AllCalc = [this](numerics::VectRPtr, numerics::VectRPtr, int s, double, double) {
      TSimSubsystem& ss = F.Sub(s);
      TSeen seen{s, Rec.KinemCalculation, Rec.ForcesCalculation, Rec.MassMatrixCalculation,
                 Rec.APredVector && Rec.APredVector == ss.IntegrSet.accVec, {}};
      if (Rec.APredVector)
        for (int i = 1; i <= ss.SizeCount(); ++i) seen.Predictor.push_back(Rec.APredVector[i]);
      Calls.push_back(seen);
      return s;
    };
  }
  ~TPassTree() {
    SubsLibraryRoutines = TSubsLibraryRoutines{};
    SimulationModelObject = nullptr;
    SolverMode = 0;
  }
  TTreeInfo& T() { return F.Tree(); }
  CommonDataRec Rec;
  TObject Model;
  std::vector<TSeen> Calls;
  TEomTreeFixture F;
};

}  // namespace

TEST(TreePasses, AccelerationsAreComputedOncePerStateUntilClearForceArray) {
  TPassTree W({2, 3});
  W.T().PredictorMode = true;
  W.T().ComputeAccelerations();
  EXPECT_FALSE(W.T().PredictorMode);
  EXPECT_TRUE(W.T().AccelerationsComputed);
  EXPECT_EQ(W.Calls.size(), 2u);  // one per subsystem (method 0)
  W.T().ComputeAccelerations();
  EXPECT_EQ(W.Calls.size(), 2u);
  W.T().ClearForceArray();
  EXPECT_FALSE(W.T().AccelerationsComputed);
  W.T().ComputeAccelerations();
  EXPECT_EQ(W.Calls.size(), 4u);
}

TEST(TreePasses, AccelerationsWaitForAModelAndSkipTheElementParallelSolver) {
  TPassTree W({2});
  SolverMode = ElementParallelSolverMode;
  W.T().ComputeAccelerations();
  EXPECT_FALSE(W.T().AccelerationsComputed);
  SolverMode = 0;
  SimulationModelObject = nullptr;
  W.T().ComputeAccelerations();
  EXPECT_FALSE(W.T().AccelerationsComputed);
  EXPECT_TRUE(W.Calls.empty());
}

TEST(TreePasses, EquationMethodsSetTheDataRecordAndHandOverThePredictor) {
  TPassTree W({3, 2, 2});
  // Subsystem 1: method 0; 2: method 2 (kinematics, then forces with the
  // predictor); 3: method 4 (kinematics only).
  W.F.Sub(1).lGenerationMethod = 0;
  W.F.Sub(2).lGenerationMethod = 2;
  W.F.Sub(3).lGenerationMethod = 4;
  for (int s = 1; s <= 3; ++s)
    for (int i = 1; i <= W.F.Sub(s).SizeCount(); ++i) W.F.Sub(s).IntegrSet.dx[3][i] = 10 * s + i;
  W.Rec.MassMatrixCalculation = 1;
  W.T().ComputeAccelerations();
  ASSERT_EQ(W.Calls.size(), 4u);
  const TSeen& a = W.Calls[0];
  EXPECT_EQ(a.Subsystem, 1);
  EXPECT_EQ(a.Kinem, 1);
  EXPECT_TRUE(a.PredictorIsAccVec);
  EXPECT_EQ(a.Predictor, (std::vector<double>{11, 12, 13}));
  const TSeen& b1 = W.Calls[1];
  EXPECT_EQ(b1.Subsystem, 2);
  EXPECT_EQ(b1.Kinem, 1);
  EXPECT_EQ(b1.Forces, 0);
  EXPECT_FALSE(b1.PredictorIsAccVec);
  const TSeen& b2 = W.Calls[2];
  EXPECT_EQ(b2.Subsystem, 2);
  EXPECT_EQ(b2.Kinem, 0);
  EXPECT_EQ(b2.Forces, 1);
  EXPECT_EQ(b2.Mass, 0);
  EXPECT_TRUE(b2.PredictorIsAccVec);
  EXPECT_EQ(b2.Predictor, (std::vector<double>{21, 22}));
  const TSeen& c = W.Calls[3];
  EXPECT_EQ(c.Subsystem, 3);
  EXPECT_EQ(c.Kinem, 1);
  EXPECT_FALSE(c.PredictorIsAccVec);
  // The record is left clear.
  EXPECT_EQ(W.Rec.KinemCalculation, 0);
  EXPECT_EQ(W.Rec.ForcesCalculation, 0);
  EXPECT_FALSE(W.Rec.APredVector);
}

TEST(TreePasses, FictitiousJointPackingLeavesOutTheDependentEntry) {
  // Entries 1..7 of the joint sit after 2 entries of another joint.
  std::vector<double> store = {-1, -2, 1, 2, 3, 4, 5, 6, 7, 99};
  numerics::VectRPtr v(store.data());
  PackFictitiousEntries(v, 2, 7, 3);
  EXPECT_EQ(store, (std::vector<double>{-1, -2, 1, 2, 4, 5, 6, 7, 7, 99}));
  // Dependent last: nothing moves.
  std::vector<double> last = {1, 2, 3, 4};
  PackFictitiousEntries(numerics::VectRPtr(last.data()), 0, 4, 4);
  EXPECT_EQ(last, (std::vector<double>{1, 2, 3, 4}));
}

TEST(TreePasses, TimeReachesTheModelOnlyThroughTheFirstTree) {
  TPassTree W({1, 1});
  ModelTime = -1;
  W.T().SetTime(0.5);  // the only tree
  EXPECT_EQ(ModelTime, 0.5);
  EXPECT_EQ(W.F.Sub(1).sTime, 0.5);
  EXPECT_EQ(W.F.Sub(2).sTime, 0.5);
  auto* second = new TTreeInfo;
  TreeList->Add(second);
  second->SetTime(3);
  EXPECT_EQ(ModelTime, 0.5);
  EXPECT_EQ(second->Time(), 3);
  W.T().SetTime(0.75);
  EXPECT_EQ(ModelTime, 0.75);
  // The time functions are brought up to the time written.
  double seen = 0;
  TreePassHooks.TimeFunctions = [&](TTreeInfo&, double t) { seen = t; };
  second->SetTime(4);
  TreePassHooks.TimeFunctions = nullptr;
  EXPECT_EQ(seen, 4);
}

// Writing the time brings the rod joints and driven coordinates of the time
// function lists up to it: their values at that time are computed then
// (and kept for that time), other entries are left alone.
TEST(TreePasses, TheTimeFunctionsOfTheSubsystemsAreComputedWhenTheTimeIsWritten) {
  expr::FreeZQFunctions();
  expr::InitZQFunctions();
  expr::CreateGlobalParser();
  TPassTree W({1, 1});
  model::TZQMBSObject input;
  auto et = std::make_unique<model::TET>(&input);
  et->SetETType(model::etTT);
  model::TETttrt* driven = et->TtRt();
  driven->TimeFunction->sExpression = "3*t";
  model::TRodJoint rod(&input);
  int32_t err = 0;
  rod.ReadParameter("d", "1+t*t", err);
  TObject other;
  W.F.Sub(2).tFileFuncList = {&other, driven, &rod};
  // While the simulation unit is loaded the formulas read its model time.
  ASSERT_EQ(model::ModelTimeCell, &ModelTime);
  TreePassHooks.TimeFunctions = ComputeTimeFunctions;
  W.T().SetTime(0.5);
  EXPECT_EQ(driven->CompileCount(), 1);
  // Asked again at that time after the model time moved on: the values of
  // the time written.
  ModelTime = 7;
  double x = 0, v = 0, a = 0;
  driven->ValueForSolver(0.5, x, v, a);
  EXPECT_DOUBLE_EQ(x, 1.5);
  EXPECT_DOUBLE_EQ(v, 3);
  rod.ValueForSolver(0.5, x, v, a);
  EXPECT_DOUBLE_EQ(x, 1.25);
  EXPECT_DOUBLE_EQ(v, 1);
  EXPECT_DOUBLE_EQ(a, 2);
  TreePassHooks.TimeFunctions = nullptr;
  W.F.Sub(2).tFileFuncList.clear();
  expr::GlobalParser->Clear();
  expr::FreeZQFunctions();
}

// The formulas of "t" read the run's model time only while the simulation
// unit is loaded; afterwards the cell they read before is back.
TEST(TreePasses, TheModelsFormulasReadTheRunsTimeWhileTheUnitIsLoaded) {
  double* before = model::ModelTimeCell;
  ASSERT_NE(before, &ModelTime);
  InitMainObjectUnit();
  EXPECT_EQ(model::ModelTimeCell, &ModelTime);
  MainObject->SetMOTime(1.25);
  EXPECT_EQ(*model::ModelTimeCell, 1.25);
  FreeMainObjectUnit();
  EXPECT_EQ(model::ModelTimeCell, before);
}

TEST(TreePasses, StepEndMarksTheMassMatrixEveryStep) {
  TPassTree W({1, 2});
  W.T().SetMMCompute(false);
  EXPECT_FALSE(W.F.Sub(2).ssMMCompute);
  for (int step = 0; step < 3; ++step) {
    W.T().SingleStepEnd();
    EXPECT_TRUE(W.T().MMCompute());
    EXPECT_TRUE(W.F.Sub(1).ssMMCompute);
    EXPECT_TRUE(W.F.Sub(2).ssMMCompute);
    EXPECT_EQ(W.T().AlphaCount, 0);
  }
}

TEST(TreePasses, SizesAndStateVectors) {
  TPassTree W({2, 5, 3});
  EXPECT_EQ(W.T().FullSize(), 10);
  EXPECT_EQ(W.T().FullSize(), W.T().GSize);
  EXPECT_EQ(W.T().MaxSizeSS(), 5);
  EXPECT_FALSE(W.T().QuaternPresented());
  W.F.Sub(2).SetTreeCounts(0, 0, 5, 5, 0, 1);
  EXPECT_TRUE(W.T().QuaternPresented());
  TSimSubsystem& s = W.F.Sub(3);
  for (int i = 1; i <= 3; ++i) {
    s.xss[1][i] = i;
    s.xss[2][i] = -i;
    s.IntegrSet.dx[1][i] = 0.5;
    s.IntegrSet.pred_[2][i] = 9;
  }
  W.T().Xss2Pred(false);
  EXPECT_EQ(s.IntegrSet.pred_[1][3], 3);
  EXPECT_EQ(s.IntegrSet.pred_[2][3], 9);
  W.T().Xss2Pred(true);
  EXPECT_EQ(s.IntegrSet.pred_[2][3], -3);
  W.T().X_Plus_Dx();
  EXPECT_EQ(s.xss[1][2], 2.5);
  W.T().DxTo0(1);
  EXPECT_EQ(s.IntegrSet.dx[1][2], 0);
  W.T().ClearCoordIndices(-4);
  if (s.IndxG) EXPECT_EQ(s.IndxG[3], -4);
}

namespace {
// Counts the calls the tree makes on a dry-friction object.
class TCountingFriction : public TCustomFrictionForce {
 public:
  void Init(double, double, double, double) override {}
  void RefreshContactState() override { ++Refreshed; }
  void SetInitialState() override { ++Reset; }
  int Refreshed = 0, Reset = 0;
};
}  // namespace

TEST(TreePasses, StepEndCommitsAndRestartResetsTheFrictionObjects) {
  TPassTree W({1});
  auto* f = new TCountingFriction;
  FrictionForceList.Add(f);
  W.T().SetIntegrBegin(false);
  W.T().SingleStepEnd();
  W.T().SingleStepEnd();
  EXPECT_EQ(f->Refreshed, 2);
  EXPECT_EQ(f->Reset, 0);
  W.T().ReInit();
  EXPECT_TRUE(W.T().IntegrBegin());
  EXPECT_EQ(f->Reset, 1);
  FrictionForceList.Clear();
}
