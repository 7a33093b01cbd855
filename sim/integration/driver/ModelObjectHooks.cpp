#include "sim/integration/driver/ModelObjectHooks.h"

#include <algorithm>
#include <vector>

#include "numerics/VecMat3D.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/parallel/PZQObject.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/eom/TreeEquationHelpers.h"
#include "sim/integration/eom/TreeEquationServices.h"
#include "sim/integration/eom/TreeEquations.h"

namespace zq::sim {

using numerics::TVector3;

namespace {

TSimCustomBody* BodyOf(TSimSubsystem& ss, int b) {
  return b >= 1 && b < ss.ArrayOfBody.Count() ? ss.ArrayOfBody.GetItem(b) : nullptr;
}

}  // namespace

void ProvideTreeMassMatrix(int itree) {
  TTreeInfo* t = GetTreeInfo(itree);
  if (!t || t->GSize <= 0 || t->GSize > MaxDenseOrder) return;
  const bool symmetric = t->SimmetricMassMatrix();
  const bool same = t->GMassMatrix && t->MassMatrixSymmetric() == symmetric;
  // A kept factor is used as it is (no Jacobian is assembled into it).
  if (same && (!symmetric || t->KeepDecomposition)) return;
  if (!symmetric) {
    t->KeepDecomposition = false;
    t->MustMMClear = true;
    t->AllocMassMatrix(false);
    return;
  }
  // Symmetric: rows over their profile, which the element couplings of
  // this evaluation widen; made again (never narrower) when a coupling
  // reaches outside it.
  std::vector<int32_t> starts = t->NeededMassRowStarts();
  if (same && t->MassRowsHold(starts)) return;
  if (same && t->MassRowsProfileOnly())
    for (int i = 1; i <= t->GSize; ++i)
      starts[size_t(i - 1)] = std::min(starts[size_t(i - 1)], int32_t(t->MassRowStart(i)));
  t->KeepDecomposition = false;
  t->MustMMClear = true;
  t->AllocMassMatrix(true, numerics::VectIPtr(starts.data()));
}

void InstallModelObjectHooks() {
  // Force elements put their loads on the bodies: the force in global axes,
  // the moment about the body's origin in its axes; the force pass hands
  // them on to the body tables.
  SimBodyLoads.AddLoad = [](TSimCustomBody& Body, const TVector3& F, const TVector3& M, bool ForcePresented,
                            bool MomentPresented) {
    if (ForcePresented) {
      Body.applForce = Body.applForce.add(F);
      Body.afrcPresented = true;
    }
    if (MomentPresented) {
      Body.applMoment = Body.applMoment.add(M);
      Body.atrqPresented = true;
    }
  };
  SimBodyLoads.SetBodyJacobianBlock = [](TSimCustomBody& Body, int Index, int Isubs, const TJacobiBlock& Block) {
    Body.SetBodyJacobianBlock(Index, Isubs, Block);
  };
  TreePassHooks.AppliedLoads = [](TSimSubsystem& ss) {
    for (int b = 1; b <= ss.BodyCount(); ++b) {
      const TSimCustomBody* body = BodyOf(ss, b);
      if (!body) continue;
      if (body->afrcPresented) AddForceToBody(b, ss.ssIndex, body->applForce, 1);
      if (body->atrqPresented) AddMomentToBody(b, ss.ssIndex, body->applMoment, 0);
    }
  };
  // ForceDependsOnCoordinate stays empty: every pass refreshes every
  // subsystem, since the refresh is also what clears a subsystem's body
  // loads, which a one-coordinate pass adds again for every body.
  TreePassHooks.TimeFunctions = [](TTreeInfo& Tree, double t) { ComputeTimeFunctions(Tree, t); };
  // The acceleration pass leaves the joint matrices of numeric subsystems in
  // global axes (once per kinematics pass).
  TreePassHooks.CorrectSMatrix = [](TSimSubsystem& ss) { ss.CorrectSMatrix(); };
  TreePassHooks.PackPredictor = [](TSimSubsystem& ss) { PackSubsystemPredictor(ss); };
  TreePassHooks.IdentifierControls = [] {
    if (MainObject) MainObject->ComputeIdentControl(true);
  };
  // Under the parallel-forces switch (methods 5 and 8) the element-wise
  // model made at the run's start computes the forces of every tree pass
  // and ends each accepted step with the first tree. Under its own step
  // (method 9) the driver's single-step end does that (below), so the
  // model ends each step once.
  TreePassHooks.ParallelForcesOnly = [] {
    return MainObject && MainObject->ParallelForcesOnly() && MainObject->ParallelModel();
  };
  TreePassHooks.ParallelForces = [] { MainObject->ParallelModel()->DoComputeParallelForces(); };
  TreePassHooks.ParallelStepEnd = [] {
    if (MainObject && MainObject->ParallelForcesOnly() && MainObject->ParallelModel())
      MainObject->ParallelModel()->SingleStepEnd();
  };

  // The run control's passes over the model's equations libraries and
  // trees (the model's open, the inspector's user command, a configuration
  // read). VerifyModel stays empty: the input model's own check
  // (TZQMBSObject::Verify) is the one a model is opened with; the hook lets
  // a test stand in for it.
  MainObjectHooks.ComputeTreeEquations = [](bool Predicted, int Tree) { ComputeTreeEquations(Predicted, Tree); };
  MainObjectHooks.ParCalcAllSubsystems = [] { ParCalcAllSubsystems(); };
  MainObjectHooks.UserCalcAllSubsystems = [](bool Predicted, int Code) { UserCalcAllSubsystems(Predicted, Code); };
  MainObjectHooks.CanParallel = [](bool ShowReasons) { return !MainObject || MainObject->CanParallel(ShowReasons); };
  MainObjectHooks.RefreshExpressions = [](bool ForcesOnly) {
    if (MainObject) MainObject->RefreshExpressions(ForcesOnly);
  };
  MainObjectHooks.SetRapidRefresh = [] {
    if (MainObject) MainObject->SetRapidRefresh();
  };
  MainObjectHooks.ComputeCloseContact = [](int Tree, bool Recalculate) {
    if (MainObject) MainObject->ComputeCloseContact(Tree, Recalculate);
  };
  MainObjectHooks.GetGlobalMatrices = [] {
    if (MainObject) MainObject->GetGlobalMatrices();
  };
  MainObjectHooks.FreeGlobalMatrices = [] {
    if (MainObject) MainObject->FreeGlobalMatrices();
  };
  MainObjectHooks.PreparePointPointJoints = [] {
    if (!MainObject) return;
    MainObject->CreatePPJointList();
    MainObject->UpdatePPStiffness();
  };

  // The tree-wide solvers assemble the tree matrix: it is made at the first
  // solve that needs it, not when the model is opened (symmetric: over its
  // profile).
  TreeEquationServices.AssembleTreeMassMatrix = [](int itree) {
    ProvideTreeMassMatrix(itree);
    AssembleTreeMassMatrix(itree);
  };

  RunModelPasses.RefreshExpressions = [](bool ForcesOnly) {
    if (MainObject) MainObject->RefreshExpressions(ForcesOnly);
  };
  RunModelPasses.ParallelParkStep = [] {
    if (MainObject && MainObject->ParallelModel()) MainObject->ParallelModel()->DoParkStep();
  };
  // After every accepted step of the element-wise solver its elements hand
  // their accepted state on: the branches and first-order variables to
  // their subsystems' vectors (which the results read), the contacts to
  // their friction states.
  RunModelPasses.ComSingleStepEnd = [] {
    if (MainObject && SolverMode == ElementParallelSolverMode && MainObject->ParallelModel())
      MainObject->ParallelModel()->SingleStepEnd();
  };
  RunModelPasses.StartParallelWorkers = [](int Threads) {
    TPZQObject* m = MainObject ? MainObject->ParallelModel() : nullptr;
    if (!m) return;
    m->NThreads = std::max(1, Threads);
    if (MainObject->ParallelForcesOnly()) PUseThreads = true;
    m->SetUseThreads(PUseThreads);
  };
  RunModelPasses.ComputeIdentControl = [](bool AfterKinematics) {
    if (MainObject) MainObject->ComputeIdentControl(AfterKinematics);
  };
}

}  // namespace zq::sim
