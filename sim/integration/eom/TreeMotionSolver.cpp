#include "sim/integration/eom/TreeMotionSolver.h"

#include "numerics/DoHolets.h"
#include "numerics/LinAlgSLAE.h"
#include "numerics/RowMatrices.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/integration/eom/TreeEquationServices.h"
#include "sim/integration/eom/TreeMassRows.h"

namespace zq::sim {

using namespace numerics;

TTreeEquationServices TreeEquationServices = BuiltTreeEquationServices();
TReducedMatrixForm ReducedMatrixForm = rmfAuto;

namespace {

double MillisecondsSince(int64_t Start) {
  if (PerformanceFrequency <= 0) return 0;
  return double(PerformanceCounter() - Start) * 1000.0 / double(PerformanceFrequency);
}

void ReportDecompositionFailure() {
  SimulationErrorCode = 58;
  DecompositionFailed = true;
}

// Ends the sparse solver's instance of the tree, if it holds one.
void ReleaseSparseFactor(TTreeInfo& Tree) {
  if (Tree.HasSparseSolver() && Tree.StrucSLAU->InstanceActive()) {
    int32_t err = 0;
    MumpsDriver(mjTerminate, MatrRPtr(), VectRPtr(), Tree.GSize, VectIPtr(), *Tree.StrucSLAU, err);
  }
  Tree.SparseFactorised = false;
  Tree.SparseFactorSize = 0;
}

// The sparse path: one right-hand side, solved in place. A kept
// factorisation is used only while this tree's own solver instance still
// holds it for a matrix of this order; otherwise the matrix (left in
// GMassMatrix) is factorised again. With a decomposition to keep, the
// instance stays alive after the solve; otherwise it is released.
void SolveSparse(TTreeInfo& Tree, int& Status) {
  TSTRUC_SLAU& slau = Tree.SparseSolver();
  int32_t err = 0;
  const bool kept = Tree.KeepDecomposition && Tree.SparseFactorised && slau.InstanceActive() &&
                    Tree.SparseFactorSize == Tree.GSize;
  if (kept) {
    MumpsDriver(mjSolve, Tree.GMassMatrix, Tree.GBVect[1], Tree.GSize, Tree.GMassHor, slau, err);
  } else {
    ReleaseSparseFactor(Tree);
    if (Tree.CanKeepDecomposition()) {
      for (uint8_t job = mjLoad; job <= mjSolve && err == 0; ++job)
        MumpsDriver(job, Tree.GMassMatrix, Tree.GBVect[1], Tree.GSize, Tree.GMassHor, slau, err);
      if (err == 0) {
        Tree.SparseFactorised = true;
        Tree.SparseFactorSize = Tree.GSize;
      }
    } else {
      MumpsDriver(mjFullSolution, Tree.GMassMatrix, Tree.GBVect[1], Tree.GSize, Tree.GMassHor, slau, err);
    }
  }
  if (err != 0) ReleaseSparseFactor(Tree);
  Status = err;
}

void CopyCorrections(TTreeInfo& Tree, int R) {
  for (int s = 1; s <= Tree.NSubsTree; ++s) {
    TSimSubsystem* ss = Tree.Subsystem(s);
    if (!ss) continue;
    for (int m = 1; m <= R; ++m)
      for (int i = 1; i <= ss->SizeCount(); ++i) ss->IntegrSet.dx[m][i] = Tree.GBVect[m][ss->SizeShift + i];
  }
}

void SolveTreeWide(TTreeInfo& Tree, int itree) {
  const int R = Tree.NRightEquations();
  const int n = Tree.GSize;
  if (!MainObject || !MainObject->GlobalCompliant)
    for (int s = 1; s <= Tree.NSubsTree; ++s)
      if (TSimSubsystem* ss = Tree.Subsystem(s)) ss->ComputeSJointMatrices(false);
  // A factor kept by the other symmetric path (the sparse solver holds its
  // own, the profile solvers keep theirs in GMassMatrix) does not serve
  // this call: the matrix is assembled and factorised again.
  const bool sparse = Tree.SimmetricMassMatrix() && R == 1 && Tree.UseStructSLAE;
  if (Tree.KeepDecomposition && sparse != Tree.SparseFactorised) DropTreeDecomposition(Tree);
  if (TreeEquationServices.AssembleTreeRightHandSides) TreeEquationServices.AssembleTreeRightHandSides(itree);
  if (TreeEquationServices.AssembleTreeMassMatrix) TreeEquationServices.AssembleTreeMassMatrix(itree);

  if (n > 0 && !Tree.GMassMatrix) {
    // A tree too large for its matrix cannot be solved here.
    ReportDecompositionFailure();
    return;
  }
  int status = 0;
  const bool timed = !MainObject || !MainObject->SimpleEvolutionProcess;
  const int64_t start = timed ? PerformanceCounter() : 0;
  if (Tree.SimmetricMassMatrix()) {
    const bool kept = Tree.KeepDecomposition;
    if (sparse) {
      SolveSparse(Tree, status);
    } else if (R == 1) {
      ProfileColumnEnds(n, Tree.GMassHor, Tree.GMassVert);
      ProfileCholeskySolve(Tree.GMassMatrix, Tree.GBVect[1], n, status, Tree.GMassHor, Tree.GMassVert, kept);
    } else {
      ProfileCholeskySolveMulti(Tree.GMassMatrix, Tree.GBVect, n, R, status, Tree.GMassHor, Tree.GMassVert, true,
                                kept);
    }
    // A failed factor is never kept: the next call assembles and factorises
    // afresh.
    Tree.KeepDecomposition = Tree.CanKeepDecomposition() && status == 0;
    // The matrix holds its factor now: the next assembly zeroes what it
    // does not write over.
    Tree.MustMMClear = true;
    if (!Tree.KeepDecomposition) ReleaseSparseFactor(Tree);
  } else {
    ProfileLUSolve(Tree.GMassMatrix, Tree.GBVect, n, R, status, Tree.GMassHor, Tree.GMassVert, Tree.GMassHorRight,
                   false, true);
    // The matrix now holds its factors: the next assembly starts from zero.
    Tree.MustMMClear = true;
  }
  if (timed) Tree.itTEquationSolver = MillisecondsSince(start);
  if (status != 0) ReportDecompositionFailure();
  CopyCorrections(Tree, R);
}

void SolveBySubsystems(TTreeInfo& Tree) {
  const int R = Tree.NRightEquations();
  Tree.SetNRightEquations(1);
  const int64_t start = PerformanceCounter();
  for (int s = 1; s <= Tree.NSubsTree; ++s) {
    TSimSubsystem* ss = Tree.Subsystem(s);
    if (!ss || ss->SizeCount() <= 0) continue;
    const int ns = ss->SizeCount();
    IntegrRec& set = ss->IntegrSet;
    for (int m = 1; m <= 3; ++m)
      for (int i = ns + 1; i <= ss->VarCount(); ++i) set.dx[m][i] = 0;
    Vec3RPtr& b = Tree.SBVect[size_t(s - 1)];
    std::swap(b[1], b[2]);
    MatrRPtr mass = Tree.SMassMatrix[size_t(s - 1)];
    if (!mass) {
      ReportDecompositionFailure();
      continue;
    }
    if (ss->NumericEquations()) NumericMassRowStarts(*ss, mass, ns, ss->MassIndxHor);
    int status = 0;
    const Vec3RPtr one{b[1], VectRPtr(), VectRPtr()};
    ProfileCholeskySolveMulti(mass, one, ns, 1, status, ss->MassIndxHor, ss->MassIndxVert, true, false);
    if (status != 0) ReportDecompositionFailure();
    const VectRPtr x = b[1];
    if (IntegrationMethod == 2) {
      for (int i = 1; i <= ns; ++i) set.dx[3][i] = -x[i];
      continue;
    }
    for (int i = 1; i <= ns; ++i) {
      set.dx[1][i] = set.f_corr[1][i] - Tree._GAlpha2() * x[i];
      if (R > 1) set.dx[2][i] = set.f_corr[2][i] - Tree._GAlpha() * x[i];
      if (R == 3) set.dx[3][i] = -x[i];
    }
  }
  Tree.itTEquationSolver = MillisecondsSince(start);
  Tree.SetNRightEquations(R);
}

}  // namespace

void DropTreeDecomposition(TTreeInfo& Tree) {
  Tree.KeepDecomposition = false;
  ReleaseSparseFactor(Tree);
}

void EndTreeDecompositions() {
  if (!TreeList) return;
  for (TTreeInfo* t : *TreeList) DropTreeDecomposition(*t);
}

void SolveTreeMotionNSM(int itree, double h) {
  if (!TreeList || itree < 1 || itree > TreeList->Count()) return;
  TTreeInfo& tree = *TreeList->Get(itree - 1);
  TTreeEquationServices& sv = TreeEquationServices;

  // Entry.
  if (sv.PrepareTreeQuaternions) sv.PrepareTreeQuaternions(itree, true);
  ++tree.DecompositionCount;
  if (tree.DecompositionCount >= tree.KeepDecompositionCount) {
    DropTreeDecomposition(tree);
    tree.DecompositionCount = 0;
  }
  const bool abmTwo = IntegrationMethod == 1 && tree.NRightEquations() == 2;
  const bool savedCutForces = tree.CutForcesCalculation();
  if (abmTwo) tree.SetCutForcesCalculation(false);
  ++tree.NumberFunctionEvaluation;
  if (IntegrationMethod == 0 || IntegrationMethod == 1) {
    tree.Set_GAlpha2(tree.Method() == 1 && IntegrationMethod == 0 ? h * h / 2 : h * h);
    tree.Set_GAlpha(h);
  }
  tree.ClearForceArray();
  if (sv.EvaluateTreeEquations) sv.EvaluateTreeEquations(itree);
  if (SimulationErrorCode != 0) {
    if (abmTwo) tree.SetCutForcesCalculation(savedCutForces);
    return;
  }
  const int nb = tree.NTreeConstraintBlocks(true);
  int blocks = 0;
  if (nb < 1) {
    if (UseJacobians)
      SolveTreeWide(tree, itree);
    else
      SolveBySubsystems(tree);
    if (MainObject && MainObject->GlobalCompliant) tree.ComputeAuxiliary();
  } else {
    blocks = SolveConstrainedTreeNSM(tree, itree);
  }

  // Exit.
  if (blocks > 0 && sv.FreeTreeConstraints) sv.FreeTreeConstraints(itree, blocks);
  if (abmTwo) tree.SetCutForcesCalculation(savedCutForces);
  if (sv.ExpandTreeQuaternions) sv.ExpandTreeQuaternions(itree);
}

}  // namespace zq::sim
