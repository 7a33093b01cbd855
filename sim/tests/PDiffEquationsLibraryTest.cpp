// The first-order equations of the element-wise solver take the rates of
// the user external libraries' states from the library list: the first
// entries of the subsystem's first-order variables are the libraries'
// states, and their right-hand sides are the list's derivatives when the
// list exists, is active and has derivatives; otherwise they are zero.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/SimJoint.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/parallel/PSymbolic.h"
#include "sim/parallel/PZQObject.h"

using namespace zq;
using namespace zq::sim;

namespace {

// One subsystem of one joint with one coordinate, then Aux first-order
// variables of its own and Library states of the external libraries.
struct TLibraryStatesModel {
  TLibraryStatesModel(int Aux, int Library) {
    InitMainObjectUnit();
    SimSubsystems = {nullptr};
    Subs = std::make_unique<TSimSubsystem>();
    TSimSubsystem& ss = *Subs;
    ss.SetTreeCounts(1, 1, 1, 1);
    ss.ssIndex = 1;
    ss.InputModel();
    TSimJoint* j = ss.SimJointList.Get(0);
    j->fsNDOF = 1;
    j->sCoorIndex = 0;
    j->jBody1 = 0;
    j->jBody2 = 1;
    j->jSubs = 1;
    ss.CreateBodies(rbtRigidBody);
    if (Aux > 0) ss.SetNAuxVariables(Aux);
    ss.SubsInitialAllocMem();
    if (Library > 0) ss.SetNSimulinkVariables(Library);
    SimSubsystems.push_back(Subs.get());
    Model.pTreeInfo = &Tree;
    Tree.Set_GAlpha(0.1);
    Tree.Set_GAlpha2(0.01);
  }
  ~TLibraryStatesModel() {
    ExternalLibraryDerivatives = {};
    FreeMainObjectUnit();
    SimSubsystems = {nullptr};
  }
  std::unique_ptr<TSimSubsystem> Subs;
  TTreeInfo Tree;
  TPZQObject Model{true};
};

TEST(PDiffEquationsLibrary, TheLibraryStatesTakeTheListsDerivatives) {
  // The list's derivatives: one more than the subsystem's library states,
  // which must not be read.
  std::vector<double> derivs = {2.5, -4.0, 99.0};
  struct TCase {
    const char* Name;
    bool List, Active, Derivs;
    int Library;
    std::vector<double> B;
  };
  const std::vector<TCase> cases = {
      {"no list", false, false, false, 2, {0, 0, 0}},
      {"inactive list", true, false, true, 2, {0, 0, 0}},
      {"active list without derivatives", true, true, false, 2, {0, 0, 0}},
      {"active list with derivatives", true, true, true, 2, {2.5, -4.0, 0}},
      {"a subsystem without library states", true, true, true, 0, {0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TLibraryStatesModel m(1, c.Library);
    TSimSubsystem& s = *m.Subs;
    ASSERT_EQ(s.NAuxVariables(), 1 + c.Library);
    ASSERT_EQ(s.SizeCount(), 2 + c.Library);
    if (c.List) {
      ExternalLibraryDerivatives.GetActive = [&] { return c.Active; };
      ExternalLibraryDerivatives.GetFirstDerivPointer = [&]() -> const double* {
        return c.Derivs ? derivs.data() : nullptr;
      };
    }
    TPDiffEquations d(&s, &m.Model);
    ASSERT_EQ(d.CoordSize, 1 + c.Library);
    EXPECT_EQ(d.StartIndex, 2);
    for (int i = 0; i < d.CoordSize; ++i) s.xss[2][2 + i] = 0.5 * (i + 1);
    d.SimulationStarts();
    d.X2PX();
    d.PA.assign(size_t(d.CoordSize), 1.0);
    d.ComputeEquations();
    EXPECT_EQ(d.B, numerics::TDoubleArray(c.B.begin(), c.B.end()));
    for (int i = 0; i < d.CoordSize; ++i) EXPECT_NEAR(d.DX[size_t(i)], (c.B[size_t(i)] - 1.0) * 0.01, 1e-15) << i;
    // The Newton correction makes the rates the right-hand sides, and the
    // corrected states are the subsystem's predicted values.
    d.DoCorrection(false);
    for (int i = 0; i < d.CoordSize; ++i) {
      EXPECT_NEAR(d.PA[size_t(i)], c.B[size_t(i)], 1e-12) << i;
      EXPECT_EQ(s.IntegrSet.pred_[2][2 + i], d.PV[size_t(i)]) << i;
    }
  }
}

}  // namespace
