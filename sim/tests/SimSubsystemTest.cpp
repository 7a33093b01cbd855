#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <vector>

#include "model/object/ZQMBSObject.h"
#include "numerics/RowMatrices.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/ZeroConfiguration.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/tests/IncidenceTable.h"

using namespace zq;
using namespace zq::sim;
using numerics::TVector3;
using numerics::VectRPtr;
using zq::sim::testing::TableSequence;

namespace {

// A subsystem of Size equations over Var coordinates with its vectors.
std::unique_ptr<TSimSubsystem> NewSubsystem(int Size, int Var) {
  auto ss = std::make_unique<TSimSubsystem>();
  ss->SetTreeCounts(0, 0, Size, Var);
  ss->SubsInitialAllocMem();
  return ss;
}

// Fills the coordinates, velocities and their predictions with values that
// tell them apart: xss[m][i] = 10 m + i, pred_[m][i] = 100 m + i.
void FillStates(TSimSubsystem& ss) {
  for (int m = 1; m <= 2; ++m)
    for (int i = 1; i <= ss.VarCount(); ++i) {
      ss.xss[m][i] = 10 * m + i;
      ss.IntegrSet.pred_[m][i] = 100 * m + i;
    }
}

// Every vector of the integration record, in declaration order.
std::vector<VectRPtr*> RecordVectors(IntegrRec& r) {
  std::vector<VectRPtr*> v;
  for (VarSetArr* set : {&r.w_, &r.w_h, &r.psi})
    for (int k = 1; k <= 14; ++k)
      for (int m = 1; m <= 2; ++m) v.push_back(&(*set)[k][m]);
  for (int m = 1; m <= 2; ++m) v.push_back(&r.psi_pred[m]);
  for (int m = 1; m <= 2; ++m) v.push_back(&r.pred_[m]);
  v.push_back(&r.psim);
  for (int m = 1; m <= 3; ++m) v.push_back(&r.f_corr[m]);
  for (int m = 1; m <= 3; ++m) v.push_back(&r.dx[m]);
  v.push_back(&r.accVec);
  v.push_back(&r.accPred);
  return v;
}

}  // namespace

// Zeroing: without auxiliary variables the coordinates alone, or the
// velocities with their predictions; with auxiliary variables (equations
// 5..6 of 6) the auxiliary velocities are coordinates-like state: zeroing the
// coordinates clears them too, zeroing the velocities keeps them.
TEST(SimSubsystem, ZeroingWithAndWithoutAuxiliaryVariables) {
  struct Case {
    const char* Name;
    int Aux;
    bool Coordinates;  // SetZeroCoordinates, else SetZeroVelocities
    // Which entries become 0: (vector m, index i, predicted) -> zeroed.
    std::function<bool(int, int, bool)> Zeroed;
  };
  const auto aux = [](int i) { return i == 5 || i == 6; };
  const Case cases[] = {
      {"coordinates", 0, true, [](int m, int, bool p) { return m == 1 && !p; }},
      {"velocities", 0, false, [](int m, int, bool) { return m == 2; }},
      {"coordinates with tail", 2, true, [&](int m, int i, bool) { return m == 1 || aux(i); }},
      {"velocities with tail", 2, false, [&](int m, int i, bool) { return m == 2 && !aux(i); }},
  };
  for (const Case& c : cases) {
    auto ss = NewSubsystem(4, 5);
    ss->SetNAuxVariables(c.Aux);
    ss->SubsInitialAllocMem();
    ASSERT_EQ(ss->VarCount(), 5 + c.Aux);
    FillStates(*ss);
    if (c.Coordinates)
      ss->SetZeroCoordinates();
    else
      ss->SetZeroVelocities();
    for (int m = 1; m <= 2; ++m)
      for (int i = 1; i <= ss->VarCount(); ++i) {
        EXPECT_EQ(ss->xss[m][i], c.Zeroed(m, i, false) ? 0.0 : 10 * m + i) << c.Name << " xss " << m << " " << i;
        EXPECT_EQ(ss->IntegrSet.pred_[m][i], c.Zeroed(m, i, true) ? 0.0 : 100 * m + i)
            << c.Name << " pred " << m << " " << i;
      }
  }
}

// Each writer sets its count; the sizes follow the difference to the old
// value, so declaring the same count again changes nothing.
TEST(SimSubsystem, AuxiliaryCountWritersMoveTheSizesByTheDifference) {
  using Writer = void (TSimGeneralSubsystem::*)(int);
  using Reader = int (TSimGeneralSubsystem::*)() const;
  const struct {
    const char* Name;
    Writer Set;
    Reader Get;
  } writers[] = {{"NAuxVariables", &TSimGeneralSubsystem::SetNAuxVariables, &TSimGeneralSubsystem::NAuxVariables},
                 {"NAuxVariables1", &TSimGeneralSubsystem::SetNAuxVariables1, &TSimGeneralSubsystem::NAuxVariables1},
                 {"NAuxVariables2", &TSimGeneralSubsystem::SetNAuxVariables2, &TSimGeneralSubsystem::NAuxVariables2}};
  for (const auto& w : writers) {
    TSimSubsystem ss;
    ss.SetTreeCounts(2, 2, 7, 8);
    (ss.*w.Set)(3);
    (ss.*w.Set)(3);
    EXPECT_EQ((ss.*w.Get)(), 3) << w.Name;
    EXPECT_EQ(ss.SizeCount(), 10) << w.Name;
    EXPECT_EQ(ss.VarCount(), 11) << w.Name;
    EXPECT_EQ(ss.NAuxVar(), 3) << w.Name;
    (ss.*w.Set)(1);
    EXPECT_EQ(ss.SizeCount(), 8) << w.Name;
    EXPECT_EQ(ss.VarCount(), 9) << w.Name;
  }
  TSimSubsystem ss;
  ss.SetTreeCounts(2, 2, 7, 8);
  ss.SetNAuxVariables(1);
  ss.SetNAuxVariables1(2);
  ss.SetNAuxVariables2(4);
  EXPECT_EQ(ss.NAuxVar(), 7);
  EXPECT_EQ(ss.SizeCount(), 14);
  EXPECT_EQ(ss.VarCount(), 15);
}

// Writing the current count reallocates nothing; a new count frees and
// creates the vectors of the subsystem and of its tree for the new sizes.
TEST(SimSubsystem, SimulinkVariablesResizeSubsystemAndTree) {
  InitMainObjectUnit();
  auto ss = NewSubsystem(3, 4);
  SimSubsystems = {nullptr, ss.get()};
  auto* tree = new TTreeInfo;
  TreeList->Add(tree);
  tree->SetSubsystems({1});
  ASSERT_EQ(tree->GSize, 3);
  for (int i = 1; i <= 4; ++i) ss->xss[1][i] = i;

  const VectRPtr x = ss->xss[1], dx = ss->IntegrSet.dx[1];
  ss->SetNSimulinkVariables(0);
  EXPECT_EQ(ss->xss[1], x);
  EXPECT_EQ(ss->IntegrSet.dx[1], dx);
  EXPECT_EQ(ss->SizeCount(), 3);

  ss->SetNSimulinkVariables(2);
  EXPECT_EQ(ss->NSimulinkVariables(), 2);
  EXPECT_EQ(ss->SkipVarsToSaveCount(), 2);
  EXPECT_EQ(ss->NAuxVariables(), 2);
  EXPECT_EQ(ss->SizeCount(), 5);
  EXPECT_EQ(ss->VarCount(), 6);
  EXPECT_EQ(tree->GSize, 5);
  // Created again at full length: the libraries' block (entries 4 and 5,
  // behind the three equations) starts from 0, the coordinates keep their
  // values and the cut joint's own coordinate moves behind the block.
  const double expected[] = {1, 2, 3, 0, 0, 4};
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(ss->xss[1][i], expected[i - 1]) << i;
    EXPECT_EQ(ss->IntegrSet.dx[3][i], 0) << i;
  }
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(tree->GBVect[2][i], 0) << i;
  FreeMainObjectUnit();
}

// The libraries' states lie ahead of the first- and second-order auxiliary
// variables (from SizeCount - NSimulinkVariables - NAuxVariables1 -
// NAuxVariables2 + 1 on). A new count of them keeps every other entry of
// the coordinates and velocities: the state the model was given before its
// libraries were read is the state its run starts from.
TEST(SimSubsystem, SimulinkVariablesKeepTheStateAroundTheirBlock) {
  InitMainObjectUnit();
  // Three equations, two second-order auxiliary variables and one
  // coordinate of a cut joint: entries 1-3, 4-5 and 6.
  auto ss = NewSubsystem(3, 4);
  ss->SetNAuxVariables2(2);
  ss->SubsInitialAllocMem();
  ASSERT_EQ(ss->SizeCount(), 5);
  ASSERT_EQ(ss->VarCount(), 6);
  for (int m = 1; m <= 2; ++m)
    for (int i = 1; i <= 6; ++i) ss->xss[m][i] = 10 * m + i;
  struct TCase {
    int Libraries;
    std::vector<int> From;  // the entry each one held before the first change; 0: from 0
  };
  const TCase cases[] = {
      {2, {1, 2, 3, 0, 0, 4, 5, 6}},  // grown: the block at 4-5
      {1, {1, 2, 3, 0, 4, 5, 6}},     // shrunk: the block at 4, started again
      {0, {1, 2, 3, 4, 5, 6}},        // gone
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Libraries);
    ss->SetNSimulinkVariables(c.Libraries);
    ASSERT_EQ(ss->VarCount(), int(c.From.size()));
    EXPECT_EQ(ss->SizeCount(), 5 + c.Libraries);
    for (int m = 1; m <= 2; ++m)
      for (int i = 1; i <= ss->VarCount(); ++i) {
        const int from = c.From[size_t(i - 1)];
        EXPECT_EQ(ss->xss[m][i], from ? 10 * m + from : 0.0) << m << " " << i;
      }
    // Library states written into the block are 0 again after the next change.
    for (int m = 1; m <= 2; ++m)
      for (int i = 4; i < 4 + c.Libraries; ++i) ss->xss[m][i] = -1;
  }
  FreeMainObjectUnit();
}

// After the counts grew the coordinates and velocities keep their values;
// only the auxiliary tail starts from 0, and the auxiliary rows of the
// profile couple with nothing but themselves.
TEST(SimSubsystem, ReallocationKeepsCoordinatesAndClearsTheAuxiliaryTail) {
  auto ss = NewSubsystem(3, 3);
  ss->SetNAuxVariables(1);
  ss->SubsInitialAllocMem();
  for (int m = 1; m <= 2; ++m)
    for (int i = 1; i <= 4; ++i) ss->xss[m][i] = 10 * m + i;
  ss->StoreCoordinates();
  for (int i = 1; i <= 3; ++i) ss->MassIndxHor[i] = 1, ss->MassIndxVert[i] = 3;

  ss->SetNAuxVariables2(2);
  ss->SubsInitialAllocMem();
  ASSERT_EQ(ss->VarCount(), 6);
  ASSERT_EQ(ss->SizeCount(), 6);
  for (int m = 1; m <= 2; ++m)
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(ss->xss[m][i], i <= 3 ? 10 * m + i : 0.0) << m << " " << i;
  EXPECT_EQ(int(ss->CoordForceArray.size()), 6);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(ss->MassIndxHor[i], 1);
    EXPECT_EQ(ss->MassIndxVert[i], 3);
  }
  for (int i = 4; i <= 6; ++i) {
    EXPECT_EQ(ss->MassIndxHor[i], i);
    EXPECT_EQ(ss->MassIndxVert[i], i);
  }
  // The store grew with the vectors and kept what it held.
  ss->SetZeroCoordinates();
  ss->ReStoreCoordinates();
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(ss->xss[1][i], i <= 4 ? 10 + i : 0.0) << i;
}

// A cut joint's coordinates lie behind the equations' entries: when the
// auxiliary count grows they move with the end, the auxiliary tail (the
// entries before them) starts from 0, and the stored copies follow alike.
// Three equations and one cut coordinate (entry 4); one auxiliary variable
// and then two second-order ones are added.
TEST(SimSubsystem, ReallocationMovesTheCutJointsCoordinatesBehindTheAuxiliaryTail) {
  auto ss = NewSubsystem(3, 4);
  for (int m = 1; m <= 2; ++m)
    for (int i = 1; i <= 4; ++i) ss->xss[m][i] = 10 * m + i;
  ss->StoreCoordinates();
  ss->StoreVelocities();
  struct TCase {
    int Aux, Aux2;
    std::vector<int> From;  // the entry each one held at the start; 0: from 0
  };
  const TCase cases[] = {{1, 0, {1, 2, 3, 0, 4}}, {1, 2, {1, 2, 3, 0, 0, 0, 4}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Aux2);
    ss->SetNAuxVariables(c.Aux);
    ss->SetNAuxVariables2(c.Aux2);
    ss->SubsInitialAllocMem();
    ASSERT_EQ(ss->VarCount(), int(c.From.size()));
    for (int m = 1; m <= 2; ++m)
      for (int i = 1; i <= ss->VarCount(); ++i) {
        const int from = c.From[size_t(i - 1)];
        EXPECT_EQ(ss->xss[m][i], from ? 10 * m + from : 0.0) << m << " " << i;
      }
    // The stored copies keep what they held, the cut coordinate at its new place.
    for (int m = 1; m <= 2; ++m)
      for (int i = 1; i <= ss->VarCount(); ++i) ss->xss[m][i] = -1;
    ss->ReStoreCoordinates();
    ss->ReStoreVelocities();
    for (int m = 1; m <= 2; ++m)
      for (int i = 1; i <= ss->VarCount(); ++i) {
        const int from = c.From[size_t(i - 1)];
        EXPECT_EQ(ss->xss[m][i], from ? 10 * m + from : 0.0) << "stored " << m << " " << i;
      }
  }
}

// The libraries' states change the sizes as the auxiliary variables do: the
// stored coordinates and velocities move with the vectors, entries behind
// the block (the second-order auxiliaries, the cut coordinate) with its end.
TEST(SimSubsystem, SimulinkVariablesMoveTheStoredCopiesWithTheVectors) {
  InitMainObjectUnit();
  auto ss = NewSubsystem(3, 4);
  ss->SetNAuxVariables2(2);
  ss->SubsInitialAllocMem();
  for (int m = 1; m <= 2; ++m)
    for (int i = 1; i <= 6; ++i) ss->xss[m][i] = 10 * m + i;
  ss->StoreCoordinates();
  ss->StoreVelocities();
  ss->SetNSimulinkVariables(2);
  ASSERT_EQ(ss->VarCount(), 8);
  const std::vector<int> from = {1, 2, 3, 0, 0, 4, 5, 6};
  for (int m = 1; m <= 2; ++m)
    for (int i = 1; i <= 8; ++i) ss->xss[m][i] = -1;
  ss->ReStoreCoordinates();
  ss->ReStoreVelocities();
  for (int m = 1; m <= 2; ++m)
    for (int i = 1; i <= 8; ++i) {
      const int f = from[size_t(i - 1)];
      EXPECT_EQ(ss->xss[m][i], f ? 10 * m + f : 0.0) << m << " " << i;
    }
  FreeMainObjectUnit();
}

TEST(SimSubsystem, StoreAndRestore) {
  // Without a store, restoring the coordinates does nothing.
  TSimSubsystem fresh;
  fresh.SetTreeCounts(0, 0, 2, 3);
  fresh.ReStoreCoordinates();
  fresh.ReStoreVelocities();
  EXPECT_FALSE(bool(fresh.XStore) || bool(fresh.xss[1]));

  auto ss = NewSubsystem(2, 3);
  FillStates(*ss);
  // The allocation creates the coordinate store zeroed, but no velocity
  // store: restoring the velocities leaves them as they are.
  ss->ReStoreVelocities();
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(ss->xss[2][i], 20 + i);
  ss->ReStoreCoordinates();
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(ss->xss[1][i], 0);
  FillStates(*ss);
  ss->StoreCoordinates();
  ss->StoreVelocities();
  for (int m = 1; m <= 2; ++m)
    for (int i = 1; i <= 3; ++i) ss->xss[m][i] = -1;
  ss->ReStoreCoordinates();
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(ss->xss[1][i], 10 + i);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(ss->xss[2][i], -1);
  ss->ReStoreVelocities();
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(ss->xss[2][i], 20 + i);
}

// Every work vector of the integrator has VarCount zeroed entries, the
// markers SizeCount + 1; the release leaves every one nil.
TEST(SimSubsystem, SolverMemory) {
  auto ss = NewSubsystem(4, 6);
  const std::vector<VectRPtr*> vectors = RecordVectors(ss->IntegrSet);
  ASSERT_EQ(vectors.size(), 3u * 14 * 2 + 2 + 2 + 1 + 3 + 3 + 1 + 1);
  for (size_t k = 0; k < vectors.size(); ++k) {
    ASSERT_TRUE(bool(*vectors[k])) << k;
    for (int i = 1; i <= 6; ++i) EXPECT_EQ((*vectors[k])[i], 0) << k;
    for (size_t l = 0; l < k; ++l) EXPECT_NE(*vectors[k], *vectors[l]) << k << " " << l;
  }
  ASSERT_TRUE(bool(ss->IndxG));
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(ss->IndxG[i], 0);
  ss->FreeMemoryForSolver();
  for (VectRPtr* v : vectors) EXPECT_FALSE(bool(*v));
  EXPECT_FALSE(bool(ss->IndxG));
  // The coordinates are not the solver's.
  EXPECT_TRUE(bool(ss->xss[1]));
  ss->SubsInitialFreeMem();
  EXPECT_FALSE(bool(ss->xss[1]) || bool(ss->xss[2]));
}

// Elements read the predicted state while the tree predicts; without a
// tree the subsystem is never predicting and has no previous time.
TEST(SimSubsystem, StateSelectionFollowsTheTree) {
  auto ss = NewSubsystem(2, 2);
  EXPECT_FALSE(ss->ssPredictorMode());
  EXPECT_EQ(ss->ssTimePrevious(), 0);
  EXPECT_EQ(ss->CurrentX(), ss->xss[1]);
  TTreeInfo tree;
  tree.TimePrevious = 0.25;
  ss->ssTreeInfo = &tree;
  EXPECT_EQ(ss->ssTimePrevious(), 0.25);
  EXPECT_EQ(ss->CurrentX(), ss->xss[1]);
  EXPECT_EQ(ss->CurrentV(), ss->xss[2]);
  tree.PredictorMode = true;
  EXPECT_TRUE(ss->ssPredictorMode());
  EXPECT_EQ(ss->CurrentX(), ss->IntegrSet.pred_[1]);
  EXPECT_EQ(ss->CurrentV(), ss->IntegrSet.pred_[2]);
  ss->ssTreeInfo = nullptr;
}

TEST(SimSubsystem, NumericEquationsMakeTheProfileFull) {
  auto ss = NewSubsystem(3, 3);
  for (int i = 1; i <= 3; ++i) ss->MassIndxHor[i] = ss->MassIndxVert[i] = i;
  ss->SetNumericEquations(false);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(ss->MassIndxVert[i], i);
  ss->SetNumericEquations(true);
  EXPECT_TRUE(ss->NumericEquations());
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(ss->MassIndxHor[i], 1);
    EXPECT_EQ(ss->MassIndxVert[i], 3);
  }
  EXPECT_FALSE(ss->ApplyOrientation());
  ss->SetNumericEquations(false);
  ss->OrientationPresented = true;
  EXPECT_TRUE(ss->ApplyOrientation());
}

TEST(SimSubsystem, BodiesAnswerMassAndKinematics) {
  TSimSubsystem ss;
  auto* base = new TSimRigidBody();
  base->FMass = 100;
  ss.ArrayOfBody.Add(base);
  EXPECT_EQ(ss.TotalMass(), 0);
  auto* b1 = new TSimRigidBody();
  b1->FMass = 2;
  b1->Ri0 = TVector3(1, 2, 3);
  b1->Vi0 = TVector3(4, 5, 6);
  b1->Omi0 = TVector3(7, 8, 9);
  b1->Acc0 = TVector3(-1, -2, -3);
  b1->Eps0 = TVector3(-4, -5, -6);
  b1->Ai0 = numerics::TMatrix3(1.0);
  b1->Ai0._[1][2] = 0.5;
  b1->Ai0._[3][1] = -0.25;
  ss.ArrayOfBody.Add(b1);
  auto* b2 = new TSimRigidBody();
  b2->FMass = 3.5;
  ss.ArrayOfBody.Add(b2);
  EXPECT_EQ(ss.TotalMass(), 5.5);

  using Routine = std::function<void(numerics::Coordin&)>;
  const VectRPtr none;
  const struct {
    const char* Name;
    Routine Call;
    TVector3 Expected;
  } routines[] = {
      {"lDoCoor", [&](numerics::Coordin& r) { ss.lDoCoor(r, none, 1); }, b1->Ri0},
      {"lDoVel", [&](numerics::Coordin& r) { ss.lDoVel(r, none, none, 1); }, b1->Vi0},
      {"lDoVelA", [&](numerics::Coordin& r) { ss.lDoVelA(r, none, none, 1); }, b1->Omi0},
      {"lDoAcc", [&](numerics::Coordin& r) { ss.lDoAcc(r, none, none, 1); }, b1->Acc0},
      {"lDoAccA", [&](numerics::Coordin& r) { ss.lDoAccA(r, none, none, 1); }, b1->Eps0},
  };
  for (const auto& r : routines) {
    numerics::Coordin c{};
    r.Call(c);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(c[i], r.Expected[i]) << r.Name << " " << i;
  }
  numerics::Trans_Matr a{};
  ss.lDoAi0(a, none, 1);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(a[i][j], b1->Ai0._[i][j]) << i << j;
  // A body outside the list leaves the result alone.
  numerics::Coordin c{};
  c[1] = 42;
  ss.lDoCoor(c, none, 3);
  EXPECT_EQ(c[1], 42);
}

// The macros of an included model live in the folder of that model under
// its name, and so does its equations project; a name that is not a plain
// folder name leads to neither.
TEST(SimSubsystem, MacrosAndProjectOnlyUnderAPlainModelName) {
  model::TMBSSubsystem included;
  included.ParentPath = "/models/car";
  included.fPath = "/models/car";
  const struct {
    const char* Name;
    const char* Macros;
    const char* Project;
  } cases[] = {{"Suspension", "/models/car/Suspension/macros", "/models/car/Suspension"},
               {"front axle", "/models/car/front axle/macros", "/models/car/front axle"},
               {"../escape", "", ""},
               {"..", "", ""},
               {".", "", ""},
               {"a/b", "", ""},
               {"a\\b", "", ""},
               {"C:evil", "", ""},
               {"/abs", "", ""},
               {"", "", ""}};
  for (const auto& c : cases) {
    included.ParentName = c.Name;
    TSimSubsystem ss(&included);
    EXPECT_EQ(ss.Owner, &included);
    EXPECT_EQ(ss.MacrosFileName(), c.Macros) << c.Name;
    EXPECT_EQ(ss.FullPath, c.Project) << c.Name;
  }
  model::TZQMBSObject root;
  root.fPath = "/models";
  root.SetName("car");
  TSimSubsystem ss(&root);
  EXPECT_EQ(ss.MacrosFileName(), "");
  EXPECT_EQ(ss.FullPath, "/models/car");
  EXPECT_EQ(TSimSubsystem().FullPath, "");
}

// The joints are created by number; each body lists the coordinates of the
// joints on its way to the base, joint after joint; Init gives every joint
// the subsystem's index.
TEST(SimSubsystem, JointsAndBodyCoordinates) {
  TSimSubsystem ss;
  ss.SetTreeCounts(3, 2, 6, 6);
  ss.InputModel();
  ASSERT_EQ(ss.SimJointList.Count(), 3);
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(ss.SimJointList.Get(j - 1)->JointIndex, j);
  ss.SimJointList.Get(0)->sCoorIndex = 0;  // joint 1: coordinates 1..2
  ss.SimJointList.Get(1)->sCoorIndex = 2;  // joint 2: 3..5
  ss.SimJointList.Get(2)->sCoorIndex = 5;  // joint 3: 6
  // Body 1 hangs on joint 1 (2 coordinates) from the base, body 2 on joint
  // 3 (1 coordinate) from body 1.
  ss.WaySteps[1] = {1, 2, 0};
  ss.WaySteps[2] = {3, 1, 1};
  const int way[2][3] = {{2, 0, 0}, {2, 0, 1}};
  for (int b = 1; b <= 2; ++b)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(ss.Way_i(b, j), way[b - 1][j - 1]) << b << " " << j;
  for (int b = 0; b <= 2; ++b) ss.ArrayOfBody.Add(new TSimRigidBody());
  ss.ComputeBodyCoordinates();
  EXPECT_TRUE(ss.ArrayOfBody.Get(0)->CoordArray.empty());
  EXPECT_EQ(ss.ArrayOfBody.Get(1)->CoordArray, (std::vector<int>{1, 2}));
  EXPECT_EQ(ss.ArrayOfBody.Get(2)->CoordArray, (std::vector<int>{1, 2, 6}));
  // Building again replaces the joints and the way table.
  ss.InputModel();
  EXPECT_EQ(ss.SimJointList.Count(), 3);
  ss.ssIndex = 4;
  ss.Init();
  for (TSimJoint* j : ss.SimJointList) EXPECT_EQ(j->jSubs, 4);
}

// On a branching tree every body lists the coordinates of the joints from
// itself to the base, in joint order: body 1 hangs on joint 2 (coordinates
// 2..4) from the base; body 2 on joint 1 (coordinate 1) and body 3 on joint
// 4 (6..7) from body 1; body 4 on joint 3 (5) from body 3. A way that runs
// in a circle ends after as many steps as there are bodies.
TEST(SimSubsystem, BodyCoordinatesOnABranchingTree) {
  TSimSubsystem ss;
  ss.SetTreeCounts(4, 4, 7, 7);
  ss.InputModel();
  const int first[4] = {0, 1, 4, 5};
  for (int j = 1; j <= 4; ++j) ss.SimJointList.Get(j - 1)->sCoorIndex = first[j - 1];
  ss.WaySteps[1] = {2, 3, 0};
  ss.WaySteps[2] = {1, 1, 1};
  ss.WaySteps[3] = {4, 2, 1};
  ss.WaySteps[4] = {3, 1, 3};
  for (int b = 0; b <= 4; ++b) ss.ArrayOfBody.Add(new TSimRigidBody());
  ss.ComputeBodyCoordinates();
  const std::vector<int> expected[4] = {{2, 3, 4}, {1, 2, 3, 4}, {2, 3, 4, 6, 7}, {2, 3, 4, 5, 6, 7}};
  for (int b = 1; b <= 4; ++b) EXPECT_EQ(ss.ArrayOfBody.Get(b)->CoordArray, expected[b - 1]) << b;
  const int way[4][4] = {{0, 3, 0, 0}, {1, 3, 0, 0}, {0, 3, 0, 2}, {0, 3, 1, 2}};
  for (int b = 1; b <= 4; ++b)
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(ss.Way_i(b, j), way[b - 1][j - 1]) << b << " " << j;
  EXPECT_EQ(ss.Way_i(5, 1), 0) << "a body outside the subsystem";

  ss.WaySteps[1] = {2, 3, 4};  // body 1 now hangs from body 4: a circle
  ss.ComputeBodyCoordinates();
  EXPECT_EQ(ss.ArrayOfBody.Get(4)->CoordArray, (std::vector<int>{2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(ss.Way_i(4, 1), 0);
}

TEST(SimSubsystem, RunStartClearsCorrectionsAndForces) {
  auto ss = NewSubsystem(3, 4);
  for (int m = 1; m <= 3; ++m)
    for (int i = 1; i <= 4; ++i) ss->IntegrSet.dx[m][i] = 1;
  ss->SimulationStarts(true);
  for (int m = 1; m <= 3; ++m)
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(ss->IntegrSet.dx[m][i], 0) << m << i;

  numerics::Vec3RPtr b{};
  for (int m = 1; m <= 3; ++m) numerics::AllocVec(b[m], 3);
  for (int m = 1; m <= 3; ++m)
    for (int i = 1; i <= 3; ++i) b[m][i] = 7;
  ss->ssBVect = &b;
  ss->CoordForceArray.assign(9, 5.0);
  ss->ClearForceArray();
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(b[2][i], 0);
    EXPECT_EQ(b[1][i], 7);
  }
  EXPECT_EQ(ss->CoordForceArray, std::vector<double>(3, 0.0));
  ss->ssBVect = nullptr;
  for (int m = 1; m <= 3; ++m) numerics::FreeVec(b[m]);
}

// ---------------------------------------------------------------- body sequence

namespace {

// A body tree: Parent[i] (0 the base) for bodies 1..n; body i hangs on joint
// Hinge[i], whose two ends are given in either order.
struct TBodyTree {
  std::vector<int> Parent, Hinge;
  std::vector<bool> Reversed;
};

void Load(TSimSubsystem& ss, const TBodyTree& t) {
  const int n = int(t.Parent.size());
  ss.SetTreeCounts(n, n, n, n);
  ss.SimJointList.Clear();
  for (int j = 1; j <= n; ++j) ss.SimJointList.Add(new TSimJoint());
  numerics::FreeIntVec(ss.Body_hinge);
  numerics::AllocIntVec(ss.Body_hinge, n);
  for (int i = 1; i <= n; ++i) {
    const int j = t.Hinge[size_t(i - 1)];
    ss.Body_hinge[i] = j;
    TSimJoint* joint = ss.SimJointList.Get(j - 1);
    joint->jBody1 = t.Parent[size_t(i - 1)];
    joint->jBody2 = i;
    if (!t.Reversed.empty() && t.Reversed[size_t(i - 1)]) std::swap(joint->jBody1, joint->jBody2);
  }
}

TBodyTree RandomTree(int n, std::mt19937& rng) {
  // Parents before children, then bodies and joints renumbered at random so
  // that a parent's number may be the larger one.
  std::vector<int> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 1);
  std::shuffle(order.begin(), order.end(), rng);  // order[k]: the number of the k-th body built
  std::vector<int> hinges(static_cast<size_t>(n));
  std::iota(hinges.begin(), hinges.end(), 1);
  std::shuffle(hinges.begin(), hinges.end(), rng);
  TBodyTree t;
  t.Parent.assign(size_t(n), 0);
  t.Hinge.assign(size_t(n), 0);
  t.Reversed.assign(size_t(n), false);
  std::bernoulli_distribution coin(0.5);
  for (int k = 0; k < n; ++k) {
    const int body = order[size_t(k)];
    // Chains as well as bushy parts: mostly the previous body, else any.
    int parent = 0;
    if (k > 0) {
      std::uniform_int_distribution<int> any(-1, k - 1);
      const int pick = coin(rng) ? k - 1 : any(rng);
      parent = pick < 0 ? 0 : order[size_t(pick)];
    }
    t.Parent[size_t(body - 1)] = parent;
    t.Hinge[size_t(body - 1)] = hinges[size_t(k)];
    t.Reversed[size_t(body - 1)] = coin(rng);
  }
  return t;
}

}  // namespace

TEST(SimSubsystem, BodySequenceGoesFromTheLeavesToTheBase) {
  const struct {
    const char* Name;
    TBodyTree Tree;
    std::vector<int> Sequence;  // positions 1..n
  } cases[] = {
      {"chain", {{0, 1, 2}, {1, 2, 3}, {}}, {3, 2, 1}},
      {"two children and a grandchild", {{0, 0, 1}, {1, 2, 3}, {}}, {2, 3, 1}},
      {"joints numbered apart from bodies", {{0, 1, 1}, {3, 1, 2}, {true, false, true}}, {1, 2, 3}},
      {"single body", {{0}, {1}, {}}, {1}},
      // Not a tree: no body ever has a single joint left.
      {"closed loop", {{3, 1, 2}, {1, 2, 3}, {}}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    TSimSubsystem ss;
    Load(ss, c.Tree);
    ss.SetBodySequence();
    std::vector<int> expected{0};
    expected.insert(expected.end(), c.Sequence.begin(), c.Sequence.end());
    EXPECT_EQ(ss.BodySequence, expected) << c.Name;
    EXPECT_EQ(ss.BodySequence, TableSequence(ss)) << c.Name;
  }
  // Hinge numbers outside the joint list take no part.
  TSimSubsystem bad;
  Load(bad, {{0, 1, 2}, {1, 2, 3}, {}});
  bad.Body_hinge[2] = 0;
  bad.Body_hinge[3] = 9;
  bad.SetBodySequence();
  EXPECT_EQ(bad.BodySequence, (std::vector<int>{0, 1, 0, 0}));
  // Without hinges there is nothing to order.
  TSimSubsystem empty;
  empty.SetTreeCounts(0, 2, 0, 0);
  empty.SetBodySequence();
  EXPECT_EQ(empty.BodySequence, std::vector<int>(3, 0));
}

TEST(SimSubsystem, BodySequenceEqualsTheIncidenceTableOnRandomTrees) {
  std::mt19937 rng(20261213);
  for (int round = 0; round < 4; ++round) {
    TSimSubsystem ss;
    Load(ss, RandomTree(1000, rng));
    ss.SetBodySequence();
    const std::vector<int> expected = TableSequence(ss);
    ASSERT_EQ(ss.BodySequence, expected) << round;
    // Every joint appears once.
    std::vector<int> sorted(expected.begin() + 1, expected.end());
    std::sort(sorted.begin(), sorted.end());
    for (int j = 1; j <= 1000; ++j) ASSERT_EQ(sorted[size_t(j - 1)], j);
  }
}

// ---------------------------------------------------------------- elements

// The typed lists form SimForceList in the order of every force pass; a run
// start or end fires the matching event of every element that has one.
TEST(SimSubsystem, ForceListsInPassOrderAndRunEvents) {
  TSimSubsystem ss;
  const std::vector<const numerics::TOOList*> order = {
      &ss.GearingList,  &ss.SpringList,      &ss.AirSpringList, &ss.SpherePlaneList, &ss.PointCurveList,
      &ss.CommonFricList, &ss.PointsPlaneList, &ss.PCList,      &ss.ComboFrictList,  &ss.LinearFrcList,
      &ss.CamList,      &ss.SimAFrcList,     &ss.BipolarFrcList, &ss.ScalarTqrList,  &ss.JointFrcList,
      &ss.ExtFrcList,   &ss.BushingList,     &ss.ConverterList, &ss.ExcitationFrcList};
  ASSERT_EQ(ss.SimForceList.size(), order.size());
  for (size_t k = 0; k < order.size(); ++k) EXPECT_EQ(ss.SimForceList[k], order[k]) << k;
  EXPECT_EQ(ss.ForceCount(), 0);

  std::vector<std::string> fired;
  auto* spring = new TSimBasicElement();
  spring->OnSimulationStarts = [&] { fired.push_back("spring starts"); };
  spring->OnSimulationEnd = [&] { fired.push_back("spring ends"); };
  auto* gear = new TSimBasicElement();
  gear->OnSimulationStarts = [&] { fired.push_back("gear starts"); };
  auto* jointForce = new TSimBasicElement();
  jointForce->OnSimulationEnd = [&] { fired.push_back("joint force ends"); };
  ss.SpringList.Add(spring);
  ss.GearingList.Add(gear);
  ss.JointFrcList.Add(jointForce);
  ss.BearingList.Add(new TSimBasicElement());  // not a force list
  EXPECT_EQ(ss.ForceCount(), 3);
  ss.SimulationStarts(true);
  EXPECT_EQ(fired, (std::vector<std::string>{"gear starts", "spring starts"}));
  fired.clear();
  ss.SimulationStarts(false);
  EXPECT_EQ(fired, (std::vector<std::string>{"spring ends", "joint force ends"}));
}

// An input element points at its first simulation counterpart; when that
// one is destroyed the pointer is cleared, so the next build links again.
TEST(SimSubsystem, InputElementForgetsADestroyedCounterpart) {
  model::TZQMBSObject input;
  auto first = std::make_unique<TSimSubsystem>(&input);
  EXPECT_EQ(input.SimulationElement, first.get());
  {
    TSimSubsystem second(&input);
    EXPECT_EQ(input.SimulationElement, first.get());
  }
  EXPECT_EQ(input.SimulationElement, first.get());
  first.reset();
  EXPECT_EQ(input.SimulationElement, nullptr);
  TSimSubsystem again(&input);
  EXPECT_EQ(input.SimulationElement, &again);
}

// Bodies: the base body, then one per input body carried by its hinge
// joint; the children of a body follow the joint order and cut joints do not
// make children.
TEST(SimSubsystem, CreateBodiesLinksTheBodyTree) {
  model::TZQMBSObject input;
  input.SetSimGlobalIndex(2);
  model::TBody* b[3] = {input.AddBody("b1"), input.AddBody("b2"), input.AddBody("b3")};
  TSimSubsystem ss(&input);
  ss.SetTreeCounts(4, 3, 6, 6);
  ss.InputModel();
  // Joints in order: 0-1 (2 freedoms), 1-3 (3), 1-2 (1), the cut joint 2-3.
  const struct {
    int Body1, Body2, NDOF;
    bool Cut;
  } joints[] = {{0, 1, 2, false}, {1, 3, 3, false}, {1, 2, 1, false}, {2, 3, 1, true}};
  for (int j = 0; j < 4; ++j) {
    TSimJoint* sj = ss.SimJointList.Get(j);
    sj->jBody1 = joints[j].Body1;
    sj->jBody2 = joints[j].Body2;
    sj->fsNDOF = joints[j].NDOF;
    sj->sJointCut = joints[j].Cut;
  }
  numerics::FreeIntVec(ss.Body_hinge);  // the one InputModel made
  numerics::AllocIntVec(ss.Body_hinge, 3);
  ss.Body_hinge[1] = 1;
  ss.Body_hinge[2] = 3;
  ss.Body_hinge[3] = 2;
  ss.CreateBodies(rbtRigidBody);
  ASSERT_EQ(ss.ArrayOfBody.Count(), 4);
  TSimCustomBody* body[4];
  for (int i = 0; i < 4; ++i) body[i] = ss.ArrayOfBody.Get(i);
  const struct {
    int Joint, Parent, NDOF;
    std::vector<TSimCustomBody*> Children;
  } expected[] = {{0, 0, 0, {body[1]}}, {1, 0, 2, {body[3], body[2]}}, {3, 1, 1, {}}, {2, 1, 3, {}}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(body[i]->bodyIndex, i);
    EXPECT_EQ(body[i]->AdjustedJoint, expected[i].Joint) << i;
    EXPECT_EQ(body[i]->AdjustedBody, expected[i].Parent) << i;
    EXPECT_EQ(body[i]->AdjustedDOF, expected[i].NDOF) << i;
    EXPECT_EQ(int(body[i]->SComposite.size()), expected[i].NDOF) << i;
    EXPECT_EQ(body[i]->OutBodySet, expected[i].Children) << i;
    if (i > 0) {
      EXPECT_EQ(body[i]->subsIndex, 2) << i;
      EXPECT_EQ(static_cast<TSimRigidBody*>(body[i])->ParentBody, b[i - 1]) << i;
    }
  }
  // Input bodies and their simulation bodies find each other.
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(ss.GetInpBody(i), b[i - 1]);
    EXPECT_EQ(ss.SimBodyIndex(b[i - 1]), i);
  }
  model::TBody stranger;
  EXPECT_EQ(ss.SimBodyIndex(&stranger), -1);
  EXPECT_EQ(ss.SimBodyIndex(nullptr), -1);
  EXPECT_EQ(ss.GetInpBody(0), nullptr);
  EXPECT_EQ(ss.GetInpBody(4), nullptr);
  // Only a ballast adds bodies later; modal beam bodies come from their own
  // subsystems.
  ss.AddBodies(rbtRigidBody);
  EXPECT_EQ(ss.ArrayOfBody.Count(), 4);
  ss.CreateBodies(rbtModalBeamBody);
  EXPECT_EQ(ss.ArrayOfBody.Count(), 1);
}

// The zero configuration of a subsystem of joint coordinates: the
// coordinates of its equations zero in the accepted and the predicted
// vectors; a coordinate beyond its equations and every velocity stay.
TEST(SimSubsystem, TheZeroConfigurationZeroesTheEquationsCoordinatesOnly) {
  auto ss = NewSubsystem(4, 5);
  ASSERT_EQ(ss->SizeCount(), 4);
  ASSERT_EQ(ss->VarCount(), 5);
  FillStates(*ss);
  PutJointZeroConfiguration(*ss);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(ss->xss[1][i], i <= 4 ? 0.0 : 10 + i) << i;
    EXPECT_EQ(ss->IntegrSet.pred_[1][i], i <= 4 ? 0.0 : 100 + i) << i;
    EXPECT_EQ(ss->xss[2][i], 20 + i) << i;
    EXPECT_EQ(ss->IntegrSet.pred_[2][i], 200 + i) << i;
  }
}
