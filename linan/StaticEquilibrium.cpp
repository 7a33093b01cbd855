/*
 * Searches the static equilibrium of the model's tree by Newton's method on its generalized
 * coordinates, with a Jacobian of difference quotients. An iteration marks the free coordinates,
 * satisfies the constraints, keeps a copy of the iterate, forms the residual by subsystem, reduces
 * it to the free coordinates, builds BMatr column by column from moved residuals and subtracts the
 * solved correction. StartTreeForLinearAnalysis has to run first, because it sets
 * ConstraintsPresent, which the marking, the reduction and the columns read. The free functions
 * share this state, ForceIndexMode, WorkCoordinateStep and the run-wide simulation switches. The
 * call object saves the switches and the state of entry and puts them back at its end, the state
 * only on failure.
 */
#include "linan/StaticEquilibrium.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ProcessIndicator.h"
#include "base/Startup.h"
#include "linan/FirstOrderMatrix.h"
#include "linan/GroupedJacobian.h"
#include "linan/LASolverState.h"
#include "linan/TreeCoordinates.h"
#include "model/object/ZQMBSObject.h"
#include "numerics/DoHolets.h"
#include "numerics/Gauss.h"
#include "platform/Application.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Files.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/ModelFreeing.h"
#include "sim/core/model/RunPasses.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimQuaternion.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/eom/TreeConstraintElimination.h"
#include "sim/integration/eom/TreeEquationHelpers.h"
#include "sim/integration/eom/TreeEquationServices.h"
#include "sim/integration/eom/TreeEquations.h"
#include "sim/core/tree/SubsystemMassRows.h"
#include "sim/integration/eom/TreeQuaternions.h"

namespace zq::linan {

using numerics::MatrRPtr;
using numerics::VectRPtr;
using sim::TSimSubsystem;
using sim::TTreeInfo;

namespace {

// The tolerances the Part fixes: constraints are met below this norm, the
// Newton solve regularises pivots below its own, and an error sum above
// the divergence level ends the iteration.
constexpr double ConstraintTolerance = 1e-7;
// The pass counter starts at 0 and may reach this value, so SatisfyTreeConstraints makes up to 21
// corrections.
constexpr int ConstraintPasses = 20;
constexpr double SolveTolerance = 1e-8;
constexpr double DivergenceLevel = 1e22;

// Visits the subsystems of the whole model, numbered from 1, not just those of one tree; empty
// slots are passed over.
void ForEachSubsystem(void (TSimSubsystem::*Operation)()) {
  for (int i = 1; i <= sim::SimSubsystemCount(); ++i)
    if (TSimSubsystem* ss = sim::GetSimSubsystem(i)) (ss->*Operation)();
}

// Lets a service stay unset: an empty function is skipped, where calling it directly would throw
// std::bad_function_call.
void Call(const std::function<void()>& f) {
  if (f) f();
}

// Also guards the TEquilibriumCall constructor, which dereferences the tree, and its methods,
// which dereference MainObject without a test.
bool FirstTreeOnly(int Tree) { return Tree == 1 && sim::MainObject && sim::GetTreeInfo(1); }

// The compacted dependent slot of every Euler-parameter set: never a
// generalized coordinate.
void UnmarkDependentQuaternionSlots(TTreeInfo& t) {
  // The slot is counted from the set's own offset: with iquater = 3 the mark of coordinate 7 is
  // cleared. List entries of another type and subsystems without marks are left alone.
  ForEachTreeSubsystem(t, [](int, TSimSubsystem& ss) {
    for (int j = 0; j < ss.QuaternionList.Count(); ++j)
      if (auto* q = dynamic_cast<sim::TSimQuaternion*>(ss.QuaternionList.Get(j)); q && ss.IndxG)
        ss.IndxG[q->iquater + 4] = 0;
  });
}

// Groups that keep 3 and 2 equations give 5. Each kept equation makes one coordinate dependent, so
// this is also the number to take from GSize to get the generalized coordinates.
int KeptEquations(const TTreeInfo& t, int Groups) {
  int n = 0;
  for (int g = 1; g <= Groups && g <= t.ConstraintBlockCount(); ++g) n += t.GijInfo[size_t(g - 1)].ncons;
  return n;
}

// The coordinates and velocities of every subsystem, in the order of the
// driver's snapshots.
std::vector<double> CurrentState() {
  // The layout is positions, then velocities, subsystem after subsystem: with 2 variables in the
  // first and 1 in the second the entries are x1 x2 v1 v2, then x1 v1. RestoreState walks the same
  // loops under the same conditions, so the two must be changed together.
  std::vector<double> s;
  for (int i = 1; i <= sim::SimSubsystemCount(); ++i)
    if (TSimSubsystem* ss = sim::GetSimSubsystem(i))
      for (int v = 1; v <= 2; ++v)
        for (int j = 1; j <= ss->VarCount() && ss->xss[v]; ++j) s.push_back(ss->xss[v][j]);
  return s;
}

// State back into the coordinates, the velocities and their predictor
// copies.
void RestoreState(const std::vector<double>& State) {
  // One running index serves all subsystems and moves on only where a value is taken. If State is
  // shorter than the model's variables, the remaining ones keep their present values.
  size_t at = 0;
  for (int i = 1; i <= sim::SimSubsystemCount(); ++i)
    if (TSimSubsystem* ss = sim::GetSimSubsystem(i))
      for (int v = 1; v <= 2; ++v)
        for (int j = 1; j <= ss->VarCount() && ss->xss[v] && at < State.size(); ++j) {
          ss->xss[v][j] = State[at++];
          if (ss->IntegrSet.pred_[v]) ss->IntegrSet.pred_[v][j] = ss->xss[v][j];
        }
}

// The work of one call.
class TEquilibriumCall {
 public:
  // The object keeps a reference to ErrorLabel and to the tree, so both must outlive it, and the
  // tree must exist.
  TEquilibriumCall(int Tree, bool AnimateIterations, bool NeedMass, bool NeedStiffness, bool NeedDamping,
                   const TErrorLabel& ErrorLabel, bool RestoreOnFailure, bool Animate,
                   base::TProcessIndicator* Progress)
      : fTree(Tree),
        fAnimateIterations(AnimateIterations),
        fNeedMass(NeedMass),
        fNeedStiffness(NeedStiffness),
        fNeedDamping(NeedDamping),
        fErrorLabel(ErrorLabel),
        fRestoreOnFailure(RestoreOnFailure),
        fAnimate(Animate),
        fProgress(Progress),
        t(*sim::GetTreeInfo(Tree)) {}

  bool Run() {
    // A static equilibrium is not a time integration: the gear pairs lose
    // their clearance for the call (a kind the caller set stays), and while
    // the position is searched the friction laws keep the force they had
    // and note where they stick, the ballast adds nothing.
    const sim::TCalculationKindScope kind(sim::TCalculationKindScope::StaticAnalysisKind);
    fSavedSearch = sim::EquilibriumSearch;
    sim::EquilibriumSearch = true;
    // A message that ends the call by an exception (unattended runs raise
    // their errors) still restores the state of entry and the run-wide
    // switches before it goes on to the caller.
    try {
      // Iterate returns 1 for success and failure alike; the outcome is in fResult, which becomes
      // true only in Converged.
      if (Start()) {
        for (;;) {
          const int step = Iterate();
          if (step != 0) break;
        }
      }
    } catch (...) {
      // The exception may come after Converged has set the result, for instance from the matrix
      // stage or the repaint. Clearing it makes End treat the call as failed and restore the state
      // of entry.
      fResult = false;
      End();
      throw;
    }
    End();
    return fResult;
  }

 private:
  // Start steps; false ends the call at once.
  bool Start() {
    // Saved before anything that can throw, since End puts the method back even when the rest of
    // the start was not reached.
    fSavedMethod = sim::IntegrationMethod;
    if (sim::IntegrationMethod == sim::ElementParallelSolverMode) sim::IntegrationMethod = 5;
    // The step is the divisor of the difference quotients, so these models get a lower bound for
    // it: a step of 0 becomes 1e-9.
    if ((sim::ModelFlag1 || sim::ModelFlag3) && WorkCoordinateStep < 1e-9) WorkCoordinateStep = 1e-9;
    // A direct call takes no Newton step: the first Iterate marks the coordinates, satisfies the
    // constraints and goes straight to Converged, so the position of entry counts as the
    // equilibrium.
    fDirect = sim::BallastModel || sim::ModelFlag2 || sim::ModelFlag3 || sim::ModelFlag4 || !AutoEquilibrium;
    sim::TMainObject& mo = *sim::MainObject;
    if (mo.NeedRefresh) mo.RefreshExpressions(false);
    InterruptRequested = false;
    ForEachSubsystem(&TSimSubsystem::AddCutGearing);
    sim::UserCalcAllSubsystems(false, 230);
    // A run in progress (a stability check from user code) keeps its own
    // snapshots: the state of entry is held here.
    fInRun = sim::IntegrationRunning;
    if (fInRun)
      fEntry = CurrentState();
    else
      sim::StoreStateSnapshot(1);
    // SatisfyTreeConstraints and the moved residuals fail on any nonzero code, so one left from
    // earlier work would end this call at its first check.
    sim::SimulationErrorCode = 0;
    sim::LAComputing = true;
    mo.SetMOPredictorMode(false);
    fSavedCutForces = mo.MOCutForcesCalculation;
    mo.MOCutForcesCalculation = false;
    mo.SetInitialConstraints();
    // Set only once the cut-force switch has been saved and the state of entry stored. After an
    // earlier exception End restores just the search flag and the method, because the other saved
    // values do not exist yet.
    fStarted = true;

    const std::string fix = sim::RunFixationFileName();
    // When a fixation file has been read, the subsystems are refreshed and the constraints met
    // again before the search begins. A failure here ends the call with fResult still false, so
    // End brings the state of entry back.
    if (sim::RunModelPasses.ReadFixationFile && sim::RunModelPasses.ReadFixationFile(fix)) {
      ForEachTreeSubsystem(t, [](int, TSimSubsystem& ss) {
        ss.Refresh();
        ss.AddCutGearing();
      });
      if (!SatisfyTreeConstraints(fTree)) return false;
    }
    ForEachSubsystem(&TSimSubsystem::RemoveCutGearing);
    if ((fDirect || !sim::ModelFlag1) && !sim::IntegrationRunning) {
      // A run's start sets the iteration counters, which this call counts on.
      const int niter = t.NIter;
      mo.SimulationStarts(true);
      t.NIter = niter;
    }
    t.ClearCoordIndices(0);
    StartTreeForLinearAnalysis(t);
    // From here on the residual passes may skip subsystems that a moved coordinate does not reach,
    // and the columns may be limited to their bands. The grouped road is closed in this mode.
    ForceIndexMode = sim::ModelFlag1 || sim::ModelFlag2 || sim::ModelFlag3;
    return true;
  }

  // One Newton iteration: 0 goes on, 1 ends the call.
  int Iterate() {
    sim::TMainObject& mo = *sim::MainObject;
    int groups = 0;
    MarkGeneralizedCoordinates(fTree, groups);
    // Read after the marking, which sets SizeGen anew; the order of the system can therefore
    // differ from one iteration to the next.
    fN = t.SizeGen;
    const int n = fN;
    AllocateJacobian(n);
    // Entry q of this list and entry q of the reduced residual must mean the same coordinate: the
    // solution is written back through the list, while the right-hand side comes from
    // ReduceResidualToGeneralized.
    fFree = FreeCoordinates(t, n);
    if (ConstraintsPresent) {
      // The marking leaves its eliminated constraint groups formed. They are finished with and
      // freed here, before SatisfyTreeConstraints works on the equations again.
      t.ComputeAuxiliary();
      FreeConstraintGroups(fTree, groups);
      if (!SatisfyTreeConstraints(fTree)) return 1;
    }
    ForEachTreeSubsystem(t, [](int, TSimSubsystem& ss) {
      if (!sim::ModelFlag5 && ZeroVelocities)
        for (int j = 1; j <= NVel(ss); ++j) ss.xss[2][j] = 0;
      sim::IntegrRec& in = ss.IntegrSet;
      for (int j = 1; j <= NVel(ss); ++j) {
        // This copy of the iterate is what ResidualAtMovedCoordinates puts back after each column.
        // It is taken after the constraints are met, so every column starts from the same
        // admissible position.
        in.w_[3][1][j] = ss.xss[1][j];
        in.w_[3][2][j] = ss.xss[2][j];
        in.pred_[1][j] = ss.xss[1][j];
        in.pred_[2][j] = ss.xss[2][j];
      }
    });
    if (fDirect) return Converged();

    mo.SetMONRightEquations(1);
    if (fProgress) {
      fProgress->SetSubProcess(base::LocalisedStrings(1974));
      fProgress->SetProcessText(base::LocalisedStrings(1976) + " " + std::to_string(t.NIter));
      fProgress->SetMax(n);
      fProgress->SetPBPosition(0);
    }
    // The residual at the iterate.
    ComputeStaticResidual(fTree, fV, true, -1, {});
    int count = 0;
    ReduceResidualToGeneralized(fTree, fV, fR, count);
    // The residual must have one entry per free coordinate, or it would not match the rows of
    // BMatr. The reduction reports a failed elimination by such a count.
    if (count != n) return 1;
    if (ForceIndexMode) {
      // Stores the force results of the unmoved iterate before any column is formed;
      // CoordinateColumns returns to them after each moved coordinate, so that one column's forces
      // do not enter the next.
      mo.GetForcesForIndex();
      mo.StoreForceResults();
    }
    PrepareGroupedColumns();
    if (!(fGrouped ? BuildGroupedJacobian() : BuildJacobian())) return 1;

    // The Newton step: BMatr x = R.
    std::vector<double> x(fR);
    bool solved = false;
    // A refused grouped solve hands x back as the residual, so the next solver starts from the
    // proper right-hand side. As the grouped road is not open to ModelFlag1 or ModelFlag3, the
    // fallback is the Gauss-Jordan branch.
    if (fGrouped && GroupedSolve(x)) {
      solved = true;
    } else if (sim::ModelFlag1 || sim::ModelFlag3) {
      solved = ProfileSolve(x);
      // Converged then does not ask the matrix stage for the stiffness; ProfileSolve has left the
      // Jacobian untouched in BMatr.
      fNeedStiffness = false;
    } else {
      // The solver gets a copy, so that BMatr still holds the Jacobian after the step.
      MatrRPtr a = numerics::NewRealMatrix(n, n);
      numerics::CopyRealMatrix(BMatr, a, n);
      int ok = 1;
      numerics::GaussJordanSolveReg(a, VectRPtr(x.data()), n, ok, SolveTolerance, BreakBySingularJacobian);
      numerics::DisposeRealMatrix(a, n);
      solved = ok == 1;
    }
    // A negative pivot is tolerated while the iteration count is at most 2; later it ends the
    // search as a failure, without a message from here.
    if (sim::ModelFlag1 && fNegativePivot && t.NIter > 2) return 1;
    if (!solved) {
      base::ShowSimulationError(204, "", 1);
      return 1;
    }

    // The correction.
    double e = 0;
    ForEachTreeSubsystem(t, [](int, TSimSubsystem& ss) {
      // Only free coordinates receive a correction below. Without this reset the others would be
      // moved by what an earlier step left in dx.
      for (int j = 1; j <= NVel(ss); ++j) ss.IntegrSet.dx[1][j] = 0;
    });
    for (int q = 0; q < n; ++q) {
      // The error sums the full corrections, before relaxation. With x = (0.02, -0.01) and a
      // factor of 0.5 it is 0.03, while the coordinates move by -0.01 and 0.005; a small factor
      // therefore cannot feign convergence.
      e += std::fabs(x[size_t(q)]);
      const TFreeCoordinate& c = fFree[size_t(q)];
      // The minus sign follows from solving BMatr x = R. For a residual 2q - 6 at q = 5, R is 4
      // and the slope 2, so x = 2 and a factor of 1 leads to q = 3, where the residual vanishes.
      if (TSimSubsystem* ss = t.Subsystem(c.s)) ss->IntegrSet.dx[1][c.k] = -x[size_t(q)] * WorkRelaxationFactor;
    }
    // The quaternion corrections are expanded before the sum over the coordinates, which reads
    // them from dx. The sum does not preserve unit length, so the quaternions are normalised
    // afterwards and their dependent components recomputed last.
    sim::ExpandTreeQuaternions(fTree);
    ForEachTreeSubsystem(t, [](int, TSimSubsystem& ss) {
      for (int j = 1; j <= NCoord(ss); ++j) ss.xss[1][j] += ss.IntegrSet.dx[1][j];
    });
    sim::NormalizeTreeQuaternions(fTree);
    sim::RecomputeDependentQuaternionComponents(fTree);
    fError = e;
    if (fErrorLabel) {
      fErrorLabel("e=" + FloatToStrF(e, ffGeneral, 5, 5));
      platform::ProcessMessages();
    }
    // The linear step can leave the constraints slightly violated. They are met again before the
    // convergence test, so an accepted equilibrium also satisfies them.
    if (ConstraintsPresent && !SatisfyTreeConstraints(fTree)) return 1;
    if (e < WorkAccuracy) return Converged();
    ++t.NIter;
    // Reaching the limit need not end the search: unless the model is a ModelFlag1 one, message
    // 206 asks, and a false answer in an attended run sets the count to 0 and grants a further
    // round of iterations.
    if (t.NIter > WorkNIter) {
      if (sim::ModelFlag1) return 1;
      // Unattended, the question logs itself and the call stops: nobody
      // could ever answer it.
      if (base::ShowSimulationError(206, "", 3) || base::IsUnattendedRun()) return 1;
      t.NIter = 0;
    }
    if (e > DivergenceLevel) {
      base::ShowSimulationError(205, "", 1);
      return 1;
    }
    if (t.NIter > 1 && fAnimateIterations && fAnimate) Call(EquilibriumServices().RepaintAnimationWindows);
    return 0;
  }

  // The end of the iteration at an equilibrium: the matrices asked for.
  int Converged() {
    // Raised only while the matrix stage or the closing evaluation runs, and lowered again below.
    EquilibriumConverged = true;
    fResult = true;
    ForEachTreeSubsystem(t, [](int, TSimSubsystem& ss) {
      for (int j = 1; j <= NVel(ss); ++j) ss.IntegrSet.pred_[1][j] = ss.xss[1][j];
    });
    if (fNeedMass || fNeedStiffness || fNeedDamping) {
      // The search is over: the matrices are those of the laws at the
      // position found (a friction held steady sticks about it).
      sim::EquilibriumSearch = fSavedSearch;
      const auto& stage = EquilibriumServices().LinearMatrices;
      // The stage decides the result from here. If it is not installed or returns false, the call
      // fails although a position was found, and End goes back to the state of entry.
      fResult = stage && stage(fTree, fNeedMass, fNeedStiffness, fNeedDamping, fProgress);
    } else if (!fDirect) {
      // The last evaluation was a column of the Jacobian before the final
      // correction: the bodies are put where the equilibrium puts them.
      EvaluateAtPresentState(fTree);
    }
    LinearMatricesInProgress = false;
    EquilibriumConverged = false;
    if (fResult && fAnimate) {
      sim::MainObject->AnimStepEnd();
      Call(EquilibriumServices().RepaintAnimationWindows);
    }
    return 1;
  }

  // BMatr of order n (message 362 when an earlier one had another order).
  void AllocateJacobian(int n) {
    // BMatr outlives the call, so a matrix of an earlier order can still be there. It is released
    // with the order it was allocated for, not the new one; an equal order is reused, and order 0
    // allocates nothing.
    if (BMatr && BMatrRows != n) {
      base::ShowSimulationError(203, "", 1);
      numerics::DisposeRealMatrix(BMatr, BMatrRows);
      BMatrRows = 0;
    }
    if (!BMatr && n > 0) {
      BMatr = numerics::NewRealMatrix(n, n);
      BMatrRows = n;
    }
    t.SizeBMatr = n;
  }

  // Column p of BMatr from the residual with free coordinate p moved by the
  // coordinate step; false ends the call.
  bool BuildJacobian() {
    if (sim::ModelFlag1) sim::LinearizationMode = 3;
    // The unperturbed residual by global coordinate number, for the
    // subsystems a perturbation cannot reach.
    const std::vector<double> base = ForceIndexMode ? ResidualByCoordinate(t, fV) : std::vector<double>();
    // The callback runs before each column. Handling pending messages there is what lets a user's
    // interrupt set InterruptRequested during a long build; a false return leaves the matrix
    // incomplete and ends the call.
    return CoordinateColumns(fTree, fFree, fR, base, BMatr, [this](int p) {
      if (fProgress) fProgress->SetPBPosition(p);
      platform::ProcessMessages();
      return !InterruptRequested;
    });
  }

  // The grouped road (GroupedJacobianPattern): the pattern, its colours
  // and the profile the Jacobian is solved in.
  void PrepareGroupedColumns() {
    // Decided anew at each iteration, because the free coordinates and their number are. Pattern,
    // colours and profile belong together and are valid only for the fFree they were made from.
    fGrouped = false;
    if (!GroupedJacobianPattern(fTree, fFree, false, fPattern)) return;
    fColours = ColumnColours(fPattern);
    fProfile = std::make_unique<TProfileJacobian>(fPattern);
    fGrouped = true;
  }

  // The columns colour by colour into the profile, then into BMatr (0
  // outside the pattern); false ends the call.
  bool BuildGroupedJacobian() {
    return GroupedCoordinateColumns(fTree, fFree, fR, fPattern, fColours, false, fProfile.get(), BMatr,
                                    [this](int Done) {
                                      if (fProgress) fProgress->SetPBPosition(Done);
                                      platform::ProcessMessages();
                                      return !InterruptRequested;
                                    });
  }

  // The Newton step by the profile LU of the grouped Jacobian (no
  // pivoting): taken when every pivot is nonzero and the step meets
  // BMatr x = R to 1e-9 of the larger of |R| and |BMatr| |x|; otherwise
  // the Gauss-Jordan solve with its regularisation decides.
  bool GroupedSolve(std::vector<double>& x) {
    // The solve overwrites x, so the right-hand side is kept both for the check of the step and
    // for handing it back on refusal.
    const std::vector<double> r = x;
    if (!fProfile->Solve(x)) {
      x = r;
      return false;
    }
    double misfit = 0, scale = 0;
    for (int i = 1; i <= fN; ++i) {
      double s = -r[size_t(i - 1)], a = std::fabs(r[size_t(i - 1)]);
      for (int p : fPattern.Rows[size_t(i - 1)]) {
        // Row i of the pattern is column i's (it is symmetric).
        const double term = BMatr[i][p] * x[size_t(p - 1)];
        s += term;
        a += std::fabs(term);
      }
      // std::max keeps its first argument when the second is NaN, so a NaN sum would pass
      // unnoticed; the infinite misfit records it.
      if (!std::isfinite(s)) misfit = HUGE_VAL;
      misfit = std::max(misfit, std::fabs(s));
      scale = std::max(scale, a);
    }
    // The limit is relative to the largest row sum of magnitudes: a scale of 1000 admits a misfit
    // of 1e-6. The negated comparison also refuses a step whose comparison involves a NaN.
    if (!(misfit <= 1e-9 * scale)) {
      x = r;
      return false;
    }
    return true;
  }

  // The profile LU solve of the drill-string models, on a copy: BMatr keeps
  // the Jacobian for whoever reads it after the call.
  bool ProfileSolve(std::vector<double>& x) {
    const int n = fN;
    MatrRPtr a = numerics::NewRealMatrix(n, n);
    numerics::CopyRealMatrix(BMatr, a, n);
    std::vector<int32_t> rowStart(size_t(n) + 1), colStart(size_t(n) + 1);
    numerics::Vec3RPtr b{};
    // The right-hand side slot points into x itself, so the solution arrives there without a copy
    // back.
    b[1] = VectRPtr(x.data());
    int status = 0;
    numerics::ProfileLUSolve(a, b, n, 1, status, numerics::VectIPtr(rowStart.data()),
                             numerics::VectIPtr(colStart.data()), numerics::VectIPtr(), true, true);
    fNegativePivot = false;
    // Read after the solve, when the diagonal of the copy holds the pivots of the factorisation.
    // The flag is set afresh by each solve and tested in Iterate.
    for (int i = 1; i <= n; ++i)
      if (a[i][i] < 0) fNegativePivot = true;
    numerics::DisposeRealMatrix(a, n);
    return status != 1;
  }

  // Ending steps, on success and failure alike.
  void End() {
    sim::EquilibriumSearch = fSavedSearch;
    sim::TMainObject& mo = *sim::MainObject;
    if (!fStarted) {
      sim::IntegrationMethod = fSavedMethod;
      return;
    }
    if (!fResult) {
      // The state comes back from where Start put it: the private copy inside a run, snapshot 1
      // otherwise.
      if (fInRun)
        RestoreState(fEntry);
      else
        sim::RestoreStateSnapshot(1, true);
      if (fRestoreOnFailure) Call(EquilibriumServices().RecomputeAndRedraw);
    }
    // Taken after the restore, so on failure snapshot 2 holds the state of entry and on success
    // the equilibrium.
    if (!fInRun) sim::StoreStateSnapshot(2);
    // A run in progress (a stability check from user code) keeps its own
    // simulation state.
    if (!sim::ModelFlag1 && !sim::ModelFlag3 && !sim::IntegrationRunning) mo.SimulationStarts(false);
    mo.MOCutForcesCalculation = fSavedCutForces;
    sim::LAComputing = false;
    ForEachSubsystem(&TSimSubsystem::RemoveCutGearing);
    sim::IntegrationMethod = fSavedMethod;
    mo.SetMOPredictorMode(false);
    mo.SetMONRightEquations(1);
  }

  const int fTree;
  const bool fAnimateIterations;
  bool fNeedMass, fNeedStiffness, fNeedDamping;
  const TErrorLabel& fErrorLabel;
  const bool fRestoreOnFailure, fAnimate;
  base::TProcessIndicator* fProgress;
  TTreeInfo& t;

  int fSavedMethod = 0;
  bool fSavedCutForces = false;
  bool fDirect = false;
  bool fStarted = false;
  bool fResult = false;
  bool fNegativePivot = false;
  bool fInRun = false;
  bool fSavedSearch = false;
  std::vector<double> fEntry;
  double fError = 0;
  int fN = 0;
  // fFree[q] belongs to row and column q + 1 of BMatr, because the vectors count from 0 and the
  // matrices from 1.
  std::vector<TFreeCoordinate> fFree;
  // The residual by subsystem, before the reduction; fR is the same residual on the free
  // coordinates alone.
  TSubsystemVectors fV;
  std::vector<double> fR;
  // The grouped road (PrepareGroupedColumns).
  bool fGrouped = false;
  TJacobianPattern fPattern;
  // Each colour lists positions in fFree, counted from 1, that are moved together in one residual
  // evaluation.
  std::vector<std::vector<int>> fColours;
  std::unique_ptr<TProfileJacobian> fProfile;
};

}  // namespace

namespace {
// Without the service the count stays 0, and the callers then go on as if the tree had no
// constraint groups.
int ConstraintGroups(int Tree) {
  int count = 0;
  if (sim::TreeEquationServices.ComputeTreeConstraintNorms)
    sim::TreeEquationServices.ComputeTreeConstraintNorms(count, Tree, false, false);
  return count;
}

}  // namespace

// Count must be the number the elimination returned, and the groups must not be read afterwards.
void FreeConstraintGroups(int Tree, int Count) {
  if (sim::TreeEquationServices.FreeTreeConstraints) sim::TreeEquationServices.FreeTreeConstraints(Tree, Count);
}

// The constraint groups of the tree formed and eliminated (each dependent
// coordinate with coefficient 1 in its own equation only); their number.
int EliminatedConstraintGroups(TTreeInfo& t, int Tree) {
  // The groups stay formed on return, for the caller to read GijInfo and GMatr; the caller then
  // releases them with FreeConstraintGroups.
  const int c = ConstraintGroups(Tree);
  if (c > 0) sim::EliminateTreeConstraints(t, MatrRPtr(), c, 0, true);
  return c;
}

// An installed hook replaces the subsystem's own force computation; the two are never both run.
void SubsystemForcePass(TSimSubsystem& Subsystem, int Tree, int Index) {
  if (sim::TreePassHooks.SubsystemForces)
    sim::TreePassHooks.SubsystemForces(Subsystem, Tree, Index);
  else
    Subsystem.ComputeForces(Tree, Index);
}

// Brings the tree to the state the linear analysis starts from. Velocities are zeroed only when
// ZeroVelocities asks for it and ModelFlag5 is off; their predictions follow them in either case,
// so the two agree in the first evaluation.
void StartTreeForLinearAnalysis(TTreeInfo& t) {
  ForEachTreeSubsystem(t, [](int, TSimSubsystem& ss) {
    ss.Refresh();
    sim::IntegrRec& in = ss.IntegrSet;
    for (int j = 1; j <= NCoord(ss); ++j) in.dx[3][j] = 0;
    if (!sim::ModelFlag5 && ZeroVelocities)
      for (int j = 1; j <= NVel(ss); ++j) ss.xss[2][j] = 0;
    for (int j = 1; j <= NVel(ss); ++j) in.pred_[2][j] = ss.xss[2][j];
  });
  // Settled here once for the whole analysis; afterwards it chooses between the constrained and
  // the plain branch in the marking, the reduction and the columns.
  ConstraintsPresent = t.ANIntern > 0 || t.ANExtern > 0;
  if (t.DataSource) t.DataSource->KinemCalculation = 1;
  sim::ComputeTreeEquations(false, 1);
  // Raised just around this force pass, which goes over all subsystems of the model. The
  // kinematics of the tree equations come first, since forces depend on positions and velocities.
  sim::LAInitialForcePass = true;
  for (int i = 1; i <= sim::SimSubsystemCount(); ++i)
    if (TSimSubsystem* ss = sim::GetSimSubsystem(i)) SubsystemForcePass(*ss, 1, -1);
  sim::LAInitialForcePass = false;
}

// Returns the number of generalized coordinates and leaves a mark of 1 on each. With GSize 12 and
// two groups that keep 3 and 2 equations the result is 7. The Groups constraint groups are still
// formed on return, and the caller has to free them.
int MarkGeneralizedCoordinates(int Tree, int& Groups) {
  TTreeInfo& t = *sim::GetTreeInfo(Tree);
  sim::MainObject->SetMONRightEquations(1);
  t.SizeGen = t.GSize;
  sim::PrepareTreeQuaternions(Tree, false);
  // The generalized coordinates: every coordinate that no constraint
  // equation makes dependent.
  Groups = 0;
  if (ConstraintsPresent) {
    t.ClearCoordIndices(0);
    Groups = EliminatedConstraintGroups(t, Tree);
    // Resetting the marks after the elimination makes every coordinate a candidate; the dependent
    // coordinate of each kept equation is then struck out below.
    t.ClearCoordIndices(1);
    for (int g = 1; g <= Groups && g <= t.ConstraintBlockCount(); ++g) {
      const sim::GijInfRec& info = t.GijInfo[size_t(g - 1)];
      t.SizeGen -= info.ncons;
      for (int j = 0; j < info.ncons && j < int(info.index.size()); ++j)
        if (TSimSubsystem* ss = t.Subsystem(info.index[size_t(j)].x); ss && ss->IndxG)
          ss->IndxG[info.index[size_t(j)].y] = 0;
    }
  } else {
    t.ClearCoordIndices(1);
  }
  // Comes last because the reset of the marks above would make these slots candidates again.
  UnmarkDependentQuaternionSlots(t);
  return t.SizeGen;
}

std::vector<double> ResidualByCoordinate(TTreeInfo& t, const TSubsystemVectors& V) {
  // Entry 0 stays unused, so the global number is the index: coordinate 2 of a subsystem with
  // SizeShift 6 is found at 8. Coordinates without a residual keep 0.
  std::vector<double> base(size_t(t.GSize) + 1, 0.0);
  ForEachTreeSubsystem(t, [&](int s, TSimSubsystem& ss) {
    if (size_t(s - 1) >= V.size()) return;
    const std::vector<double>& v = V[size_t(s - 1)];
    for (int j = 1; j <= int(v.size()) && ss.SizeShift + j <= t.GSize; ++j)
      base[size_t(ss.SizeShift + j)] = v[size_t(j - 1)];
  });
  return base;
}

// The tree's reduced residual at its moved coordinates (the predictions
// taken from them), the coordinates then put back from the copy the step
// kept; false when it cannot be formed. CoordIndex and Base as for
// ComputeStaticResidual.
static bool ResidualAtMovedCoordinates(int Tree, TTreeInfo& t, TSubsystemVectors& Vp, int CoordIndex,
                                       const std::vector<double>& Base, std::vector<double>& R, int n) {
  // The predictions follow the moved coordinates, so an evaluation that reads them sees the same
  // position as one that reads xss.
  ForEachTreeSubsystem(t, [](int, TSimSubsystem& s2) {
    for (int j = 1; j <= NVel(s2); ++j) s2.IntegrSet.pred_[1][j] = s2.xss[1][j];
  });
  ComputeStaticResidual(Tree, Vp, true, CoordIndex, Base);
  // On both false returns the coordinates are still the moved ones. The caller must give up the
  // build and restore a whole state, as TEquilibriumCall does on failure.
  if (sim::SimulationErrorCode != 0) return false;
  int count = 0;
  ReduceResidualToGeneralized(Tree, Vp, R, count);
  if (count != n) return false;
  ForEachTreeSubsystem(t, [](int, TSimSubsystem& s2) {
    for (int j = 1; j <= NVel(s2); ++j) s2.xss[1][j] = s2.IntegrSet.w_[3][1][j];
  });
  return true;
}

// One-sided quotient: with R = 4, a moved value of 4.002 and a step of 0.001 the entry is 2. Where
// the model supplies bands for column p, rows outside its first and last row are set to 0, which
// removes differences that are only rounding; otherwise all n rows are used.
void DifferenceColumn(MatrRPtr X, int p, const std::vector<double>& Rp, const std::vector<double>& R, int n) {
  const sim::TMainObject& mo = *sim::MainObject;
  const bool banded =
      ForceIndexMode && size_t(p) <= mo.UpperCoordArray.size() && size_t(p) <= mo.LowerCoordArray.size();
  const int upper = banded ? mo.UpperCoordArray[size_t(p - 1)] : 1;
  const int lower = banded ? mo.LowerCoordArray[size_t(p - 1)] : n;
  const double h = WorkCoordinateStep;
  for (int i = 1; i <= n; ++i)
    X[i][p] = i >= upper && i <= lower ? (Rp[size_t(i - 1)] - R[size_t(i - 1)]) / h : 0;
}

// While this is unset no subsystem counts as flexible: central quotients are not taken, and the
// grouped pattern is refused if they are asked for.
std::function<bool(const sim::TSimSubsystem& ss)> IsFlexibleSubsystem;
// Fills Groups with a subsystem's coordinate numbers, counted from 1 within it. Unset, or when it
// returns false for a subsystem with free coordinates, the Jacobian is built one column at a time.
std::function<bool(const sim::TSimSubsystem& ss, std::vector<std::vector<int>>& Groups)> FlexibleCoordinateGroups;

bool CentralDifferenceColumn(const sim::TSimSubsystem& ss) { return IsFlexibleSubsystem && IsFlexibleSubsystem(ss); }

// The two-sided quotient cancels the second-order term of the residual, at the price of a second
// evaluation. Values of 4.1 and 3.9 with a step of 0.05 give 0.2 / 0.1 = 2.
void CentralColumn(MatrRPtr X, int p, const std::vector<double>& Rp, const std::vector<double>& Rm, int n) {
  const sim::TMainObject& mo = *sim::MainObject;
  const bool banded =
      ForceIndexMode && size_t(p) <= mo.UpperCoordArray.size() && size_t(p) <= mo.LowerCoordArray.size();
  const int upper = banded ? mo.UpperCoordArray[size_t(p - 1)] : 1;
  const int lower = banded ? mo.LowerCoordArray[size_t(p - 1)] : n;
  const double h = WorkCoordinateStep;
  for (int i = 1; i <= n; ++i)
    X[i][p] = i >= upper && i <= lower ? (Rp[size_t(i - 1)] - Rm[size_t(i - 1)]) / (2 * h) : 0;
}

// Forms column p of X by moving free coordinate p alone. R must be the residual at the position
// held in w_[3], because that copy is put back after each move. On false X is only partly filled.
bool CoordinateColumns(int Tree, const std::vector<TFreeCoordinate>& Free, const std::vector<double>& R,
                       const std::vector<double>& Base, MatrRPtr X, const std::function<bool(int)>& BeforeColumn,
                       bool CentralForFlexible) {
  TTreeInfo& t = *sim::GetTreeInfo(Tree);
  sim::TMainObject& mo = *sim::MainObject;
  const int n = int(Free.size());
  const double h = WorkCoordinateStep;
  TSubsystemVectors vp;
  std::vector<double> rp, rm;
  // The reduced residual with coordinate k of ss moved by Step, the
  // coordinates put back afterwards; false when it cannot be formed.
  auto residual = [&](TSimSubsystem& ss, int k, double Step, std::vector<double>& r) {
    // The move comes first, then the dependent quaternion components, then the constraints, so the
    // residual is taken at an admissible position close to the moved one.
    ss.xss[1][ActualCoordinate(ss, k)] += Step;
    sim::RecomputeDependentQuaternionComponents(Tree);
    if (ConstraintsPresent && !SatisfyTreeConstraints(Tree)) return false;
    // The number within the tree: coordinate 2 of a subsystem with SizeShift 6 is 8. It tells the
    // residual passes which subsystems the move can reach.
    const int global = k + ss.SizeShift;
    if (!ResidualAtMovedCoordinates(Tree, t, vp, global, Base, r, n)) return false;
    if (ForceIndexMode) mo.ReStoreForceResults(global);
    return true;
  };
  for (int p = 1; p <= n; ++p) {
    if (BeforeColumn && !BeforeColumn(p)) return false;
    const TFreeCoordinate c = Free[size_t(p - 1)];
    TSimSubsystem* ss = c.k > 0 ? t.Subsystem(c.s) : nullptr;
    if (!ss) {
      // A position without a free coordinate keeps a unit column.
      for (int i = 1; i <= n; ++i) X[i][p] = i == 1 ? 1 : 0;
      continue;
    }
    const bool central = CentralForFlexible && CentralDifferenceColumn(*ss);
    // Each evaluation starts from the restored iterate, so the backward and the forward move are
    // both measured from the same point and not from each other.
    if (central && !residual(*ss, c.k, -h, rm)) return false;
    if (!residual(*ss, c.k, h, rp)) return false;
    if (central)
      CentralColumn(X, p, rp, rm, n);
    else
      DifferenceColumn(X, p, rp, R, n);
  }
  return true;
}

// Decides whether columns can share evaluations, and if so gives the coupling pattern. It refuses
// when constraints, force-index mode, quaternions or the ModelFlag1 and ModelFlag3 models are
// present; Pattern is then left unchanged and the caller builds single columns.
bool GroupedJacobianPattern(int Tree, const std::vector<TFreeCoordinate>& Free, bool CentralForFlexible,
                            TJacobianPattern& Pattern) {
  TTreeInfo* tp = sim::GetTreeInfo(Tree);
  if (!tp || !FlexibleCoordinateGroups || ConstraintsPresent || ForceIndexMode || sim::ModelFlag1 || sim::ModelFlag3)
    return false;
  TTreeInfo& t = *tp;
  const int n = int(Free.size());
  if (n < 2 || n != t.SizeGen) return false;
  // The position of each free coordinate, by subsystem and number.
  std::vector<std::vector<int>> position(size_t(t.NSubsTree) + 1);
  bool ok = true;
  ForEachTreeSubsystem(t, [&](int s, TSimSubsystem& ss) {
    if (size_t(s) < position.size()) position[size_t(s)].assign(size_t(NCoord(ss)) + 1, 0);
    if (ss.QuaternionList.Count() > 0) ok = false;
  });
  if (!ok) return false;
  for (int p = 1; p <= n; ++p) {
    const TFreeCoordinate& c = Free[size_t(p - 1)];
    TSimSubsystem* ss = c.k > 0 ? t.Subsystem(c.s) : nullptr;
    if (!ss || c.s < 1 || size_t(c.s) >= position.size() || size_t(c.k) >= position[size_t(c.s)].size()) return false;
    // Central quotients are taken for a whole colour or not at all.
    if (CentralForFlexible && !CentralDifferenceColumn(*ss)) return false;
    // Position p in Free counts from 1, so 0 is left to mean a coordinate that is not free.
    position[size_t(c.s)][size_t(c.k)] = p;
  }
  std::vector<std::vector<int>> groups, own;
  std::vector<char> grouped(size_t(n) + 1, 0);
  ForEachTreeSubsystem(t, [&](int s, TSimSubsystem& ss) {
    if (!ok || size_t(s) >= position.size()) return;
    const std::vector<int>& at = position[size_t(s)];
    // A subsystem without free coordinates adds no rows or columns, so it is not asked for groups
    // and cannot spoil the pattern.
    if (std::all_of(at.begin(), at.end(), [](int p) { return p == 0; })) return;
    if (!FlexibleCoordinateGroups(ss, own)) {
      ok = false;
      return;
    }
    for (const std::vector<int>& g : own) {
      std::vector<int>& mapped = groups.emplace_back();
      // Translates the subsystem's own numbers into positions: if coordinates 1 to 3 stand at
      // positions 0, 4 and 5, the group {1, 2, 3} becomes {4, 5}.
      for (int k : g)
        if (k >= 1 && size_t(k) < at.size() && at[size_t(k)] > 0) {
          mapped.push_back(at[size_t(k)]);
          grouped[size_t(at[size_t(k)])] = 1;
        }
    }
  });
  if (!ok) return false;
  // A free coordinate in no group would have couplings the groups say nothing about, so one such
  // position is enough to refuse the pattern.
  for (int p = 1; p <= n; ++p)
    if (!grouped[size_t(p)]) return false;
  Pattern = PatternOfGroups(n, groups);
  return true;
}

// Moves all coordinates of a colour at once. This works because columns of one colour share no row
// of the pattern, so each row's change belongs to a single column. With a tridiagonal pattern of
// order 6 the colours {1, 4}, {2, 5} and {3, 6} need 3 moved residuals in place of 6.
bool GroupedCoordinateColumns(int Tree, const std::vector<TFreeCoordinate>& Free, const std::vector<double>& R,
                              const TJacobianPattern& Pattern, const std::vector<std::vector<int>>& Colours,
                              bool Central, TProfileJacobian* Profile, MatrRPtr X,
                              const std::function<bool(int Done)>& BeforeColour) {
  TTreeInfo& t = *sim::GetTreeInfo(Tree);
  const int n = int(Free.size());
  const double h = WorkCoordinateStep;
  // Only entries of the pattern are written below, so the profile and X must be cleared first, or
  // values of an earlier iterate would survive outside it.
  if (Profile) Profile->Clear();
  if (X)
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) X[i][j] = 0;
  TSubsystemVectors vp;
  std::vector<double> rp, rm;
  // The reduced residual with every coordinate of the colour moved by
  // Step, the coordinates put back afterwards.
  auto residual = [&](const std::vector<int>& Colour, double Step, std::vector<double>& r) {
    for (int p : Colour) {
      const TFreeCoordinate& c = Free[size_t(p - 1)];
      t.Subsystem(c.s)->xss[1][c.k] += Step;
    }
    sim::RecomputeDependentQuaternionComponents(Tree);
    // No coordinate number is passed, because several move at once; every subsystem is then
    // evaluated in full and no base residual is needed.
    return ResidualAtMovedCoordinates(Tree, t, vp, -1, {}, r, n);
  };
  int done = 0;
  for (const std::vector<int>& colour : Colours) {
    // Counts coordinates rather than colours, which keeps the reported progress on the same scale,
    // up to n, as the column by column build.
    done += int(colour.size());
    if (BeforeColour && !BeforeColour(done)) return false;
    if (Central && !residual(colour, -h, rm)) return false;
    if (!residual(colour, h, rp)) return false;
    for (int p : colour)
      for (int i : Pattern.Rows[size_t(p - 1)]) {
        const double v = Central ? (rp[size_t(i - 1)] - rm[size_t(i - 1)]) / (2 * h)
                                 : (rp[size_t(i - 1)] - R[size_t(i - 1)]) / h;
        if (Profile) Profile->At(i, p) = v;
        if (X) X[i][p] = v;
      }
  }
  return true;
}

// Run for its effect on the model's bodies and forces; the residual itself is dropped. The error
// code is put back, so this evaluation cannot change the outcome already reached.
void EvaluateAtPresentState(int Tree) {
  const int code = sim::SimulationErrorCode;
  TSubsystemVectors v;
  ComputeStaticResidual(Tree, v, true, -1, {});
  sim::SimulationErrorCode = code;
}

// Forms the residual by subsystem in three sweeps: kinematics of all subsystems, then their
// forces, then the equations from both. Forces can couple subsystems, so no force may be computed
// before all positions are known. A CoordIndex above 0 in force-index mode allows subsystems to be
// skipped; -1 evaluates everything.
void ComputeStaticResidual(int Tree, TSubsystemVectors& Out, bool WithoutMass, int CoordIndex,
                           const std::vector<double>& Base) {
  TTreeInfo* tp = sim::GetTreeInfo(1);
  if (!tp) return;
  TTreeInfo& t = *tp;
  // Stands in as a local record when the tree has no data source, so the settings below have
  // somewhere to go.
  sim::CommonDataRec none;
  sim::CommonDataRec& d = t.DataSource ? *t.DataSource : none;
  const sim::TTreeEvaluationHooks& hk = sim::TreeEvaluationHooks;
  t.ClearForceArray();
  const bool savedJacobians = sim::UseJacobians;
  sim::UseJacobians = false;
  const bool perturbed = ForceIndexMode && CoordIndex > 0;
  // Pass 1 leaves out the finite-element subsystems the coordinate is not
  // one of; pass 2 every subsystem none of whose forces the coordinate acts
  // on, which then takes its residual from Base.
  auto skippedInPass1 = [&](const TSimSubsystem& ss) {
    return perturbed && (CoordIndex < ss.SizeShift || CoordIndex > ss.SizeShift + NCoord(ss) + 1) && ss.Owner &&
           ss.Owner->isFemObject;
  };
  auto skippedInPass2 = [&](const TSimSubsystem& ss) {
    return perturbed && !sim::MainObject->SSForceCoordinatePresented(ss.ssIndex, CoordIndex);
  };
  std::vector<bool> fromBase(size_t(t.NSubsTree) + 1, false);
  for (int pass = 1; pass <= 2; ++pass) {
    if (pass == 2) {
      // The user code runs after the kinematics of the whole tree and before its forces, so values
      // it sets are in place when the forces are computed.
      sim::UserCalcTree(Tree, 190);
      t.TreeComputeForces(Tree, perturbed ? CoordIndex : -1);
    }
    d.KinemCalculation = pass == 1 ? 1 : 0;
    ForEachTreeSubsystem(t, [&](int s, TSimSubsystem& ss) {
      if (pass == 1 && skippedInPass1(ss)) return;
      if (pass == 2 && skippedInPass2(ss)) {
        if (!Base.empty()) {
          VectRPtr B2 = t.SBVect[size_t(s - 1)][2];
          for (int j = 1; j <= NCoord(ss) && size_t(ss.SizeShift + j) < Base.size(); ++j)
            B2[j] = Base[size_t(ss.SizeShift + j)];
          fromBase[size_t(s)] = true;
        }
        return;
      }
      sim::IntegrRec& in = ss.IntegrSet;
      // Zero accelerations are handed to the equations as the predicted ones, which is what makes
      // the residual a static one.
      for (int j = 1; j <= NCoord(ss); ++j) in.accVec[j] = 0;
      d.APredVector = in.accVec;
      if (pass == 2) {
        // The auxiliary variables are the last ones of a subsystem: with 8 coordinates and 2
        // auxiliaries they are 7 and 8. Their entries are zeroed first, so they stay 0 when no
        // hook fills them, and their sign is then turned.
        const int a = ss.NAuxVar(), N = NCoord(ss);
        if (a > 0) {
          VectRPtr B2 = t.SBVect[size_t(s - 1)][2];
          for (int j = N - a + 1; j <= N; ++j) B2[j] = 0;
          if (hk.AuxiliaryRightHandSides) hk.AuxiliaryRightHandSides(ss, B2, N - a + 1);
          for (int j = N - a + 1; j <= N; ++j) B2[j] = -B2[j];
        }
        d.ForcesCalculation = 1;
        d.MassMatrixCalculation = 0;
        d.MMatrixPtr = MatrRPtr();
      }
      sim::SubsParCalc(t.Time(), ss.ssIndex, sim::SubsIdentifiers(ss.ssIndex));
      if (pass == 1 && hk.ComputeFirst) hk.ComputeFirst(ss);
      int status = ss.ssIndex;
      sim::SubsAllCalc(ss.xss[1], ss.xss[2], status, t._GAlpha(), t._GAlpha2());
    });
    // Runs as a sweep of its own, after the kinematics of every subsystem and before the force
    // pass begins.
    if (pass == 1)
      ForEachTreeSubsystem(t, [&](int, TSimSubsystem& ss) {
        if (!skippedInPass1(ss) && ss.NumericEquations() && hk.CorrectSMatrix) hk.CorrectSMatrix(ss);
      });
  }
  ForEachTreeSubsystem(t, [&](int s, TSimSubsystem& ss) {
    // Values taken from Base are finished residuals, with the coordinate forces already
    // subtracted; going on would subtract them a second time.
    if (fromBase[size_t(s)]) return;
    const MatrRPtr M = t.SMassMatrix[size_t(s - 1)];
    VectRPtr B2 = t.SBVect[size_t(s - 1)][2];
    const int N = NCoord(ss);
    if (!WithoutMass && M) {
      // Only the lower triangle is cleared. For a matrix with held row starts each row is touched
      // from its first stored column: a start of 3 in row 5 clears columns 3 to 5, as there is no
      // storage before that.
      const int32_t* held = sim::HeldMassRowStarts(M);
      for (int i = 1; i <= N; ++i)
        for (int j = held ? held[i - 1] : 1; j <= i; ++j) M[i][j] = 0;
      d.MassMatrixCalculation = 1;
      d.MMatrixPtr = M;
      d.APredVector = ss.IntegrSet.accVec;
      d.KinemCalculation = 0;
      int status = ss.ssIndex;
      sim::SubsAllCalc(ss.xss[1], ss.xss[2], status, t._GAlpha(), t._GAlpha2());
      d.MassMatrixCalculation = 0;
      for (int j = N - ss.NAuxVar() + 1; j <= N; ++j) M[j][j] = 1.0;
    }
    d.ForcesCalculation = 1;
    if (hk.SubsEqCalc) hk.SubsEqCalc(M, ss.xss[1], ss.xss[2], B2, ss.ssIndex);
    for (int j = 1; j <= N && size_t(j) <= ss.CoordForceArray.size(); ++j) B2[j] -= ss.CoordForceArray[size_t(j - 1)];
    d.ForcesCalculation = 0;
  });
  // The record outlives this call, while these pointers lead into one subsystem's vectors and mass
  // matrix; they are cleared so later calculations do not write through them.
  d.APredVector = VectRPtr();
  d.MMatrixPtr = MatrRPtr();
  d.KinemCalculation = 0;
  sim::UseJacobians = savedJacobians;
  Out.assign(size_t(t.NSubsTree), {});
  ForEachTreeSubsystem(t, [&](int s, TSimSubsystem& ss) {
    const VectRPtr B2 = t.SBVect[size_t(s - 1)][2];
    Out[size_t(s - 1)].assign(B2.data(), B2.data() + NCoord(ss));
  });
}

// Eliminates the dependent coordinates from the residual. As an equation reads dependent + G *
// free = 0, a free coordinate's entry becomes its own residual minus G times the dependent one's.
// For q2 + 0.5 q1 = 0 and residuals 10 and 4 the single entry is 10 - 0.5 * 4 = 8. Entries follow
// subsystem and coordinate order.
void ReduceResidualToGeneralized(int Tree, const TSubsystemVectors& In, std::vector<double>& Out, int& Count) {
  Out.clear();
  Count = 0;
  TTreeInfo* tp = sim::GetTreeInfo(Tree);
  if (!tp) return;
  TTreeInfo& t = *tp;
  const bool cutForces = t.CutForcesCalculation();
  // Switched off for the elimination and put back on each return after this point, so a new exit
  // has to restore it as well.
  t.SetCutForcesCalculation(false);
  Count = t.SizeGen;
  auto in = [&](int s, int k) {
    return size_t(s - 1) < In.size() && size_t(k - 1) < In[size_t(s - 1)].size() ? In[size_t(s - 1)][size_t(k - 1)]
                                                                                   : 0.0;
  };
  // Without constraints the marks alone select the entries, and Count is the number actually
  // taken, so the caller's comparison with n catches marks that disagree with SizeGen.
  if (!ConstraintsPresent) {
    ForEachTreeSubsystem(t, [&](int s, TSimSubsystem& ss) {
      for (int k = 1; k <= NCoord(ss); ++k)
        if (!ss.IndxG || ss.IndxG[k] == 1) Out.push_back(in(s, k));
    });
    Count = int(Out.size());
    t.SetCutForcesCalculation(cutForces);
    return;
  }
  // The groups of the marking have been freed by now and the coordinates may have moved since, so
  // the equations are eliminated again at the present position.
  const int groups = EliminatedConstraintGroups(t, Tree);
  Count = t.GSize - KeptEquations(t, groups);
  // A different number of kept equations means the free coordinates are no longer those that were
  // marked. Out stays empty and Count differs from SizeGen, by which the caller recognises the
  // failure.
  if (Count != t.SizeGen) {
    base::ShowSimulationError(201, "", 1);
    FreeConstraintGroups(Tree, groups);
    t.SetCutForcesCalculation(cutForces);
    return;
  }
  // The dependent coordinates of every group, by tree position.
  std::vector<std::vector<bool>> dependent(size_t(t.NSubsTree) + 1);
  ForEachTreeSubsystem(t, [&](int s, TSimSubsystem& ss) { dependent[size_t(s)].assign(size_t(NCoord(ss)) + 1, false); });
  for (int g = 1; g <= groups; ++g) {
    const sim::GijInfRec& info = t.GijInfo[size_t(g - 1)];
    for (int j = 0; j < info.ncons && j < int(info.index.size()); ++j) {
      const sim::TIntPoint& at = info.index[size_t(j)];
      // The bounds are checked because these positions come from the constraint data; one outside
      // the tree is ignored instead of written past the vectors.
      if (at.x >= 1 && size_t(at.x) < dependent.size() && at.y >= 1 && size_t(at.y) < dependent[size_t(at.x)].size())
        dependent[size_t(at.x)][size_t(at.y)] = true;
    }
  }
  ForEachTreeSubsystem(t, [&](int s, TSimSubsystem& ss) {
    for (int k = 1; k <= NCoord(ss); ++k) {
      if (dependent[size_t(s)][size_t(k)]) continue;
      if (ss.IndxG && ss.IndxG[k] != 1) continue;
      double r = in(s, k);
      for (int g = 1; g <= groups; ++g) {
        const MatrRPtr G = t.GMatr[size_t(g - 1)].Get(s);
        if (!G) continue;
        const sim::GijInfRec& info = t.GijInfo[size_t(g - 1)];
        for (int j = 1; j <= info.ncons && j <= int(info.index.size()); ++j) {
          const sim::TIntPoint& at = info.index[size_t(j - 1)];
          // The dependent coordinate's residual is read from In and not from Out, so the result
          // does not depend on the order in which coordinates are reduced.
          r -= G[j][k] * in(at.x, at.y);
        }
      }
      Out.push_back(r);
    }
  });
  t.ComputeAuxiliary();
  FreeConstraintGroups(Tree, groups);
  t.SetCutForcesCalculation(cutForces);
}

// Corrects the coordinates until the constraint norm is within tolerance. The equations are
// linearised afresh in each pass, since one correction solves only the linear part. It changes the
// positions, so a caller that needs the old ones must have kept them.
bool SatisfyTreeConstraints(int Tree) {
  TTreeInfo* tp = sim::GetTreeInfo(Tree);
  if (!tp || !sim::MainObject) return false;
  TTreeInfo& t = *tp;
  sim::MainObject->SetMOPredictorMode(false);
  // Any start value above the tolerance will do; it makes sure that at least one pass runs, even
  // on coordinates that already fit.
  double norm = 1.0;
  for (int passes = 0; passes <= ConstraintPasses && norm > ConstraintTolerance; ++passes) {
    ForEachTreeSubsystem(t, [](int, TSimSubsystem& ss) { ss.Refresh(); });
    if (t.DataSource) {
      t.DataSource->KinemCalculation = 1;
      t.DataSource->ForcesCalculation = 0;
    }
    sim::PrepareTreeQuaternions(Tree, false);
    sim::ComputeTreeEquations(false, Tree);
    sim::CorrectTreeConstraints(Tree, true);
    // Leaves before the norm is read, so an error ends the passes at once and the check below
    // reports it.
    if (sim::SimulationErrorCode != 0) break;
    norm = std::fabs(t.GetConstraintNorm(1));
  }
  if (t.DataSource) t.DataSource->KinemCalculation = 0;
  // Asks the tree for the norm again and does not use the local value, which is not updated when
  // an error breaks the loop.
  if (std::fabs(t.GetConstraintNorm(1)) < ConstraintTolerance && sim::SimulationErrorCode == 0) return true;
  base::ShowSimulationError(202, "", 1);
  return false;
}

// Returns false with nothing changed when Tree is not 1 or no model exists. Otherwise a false
// result means the state of entry is back in place; RestoreOnFailure only adds the recomputation
// and redraw.
bool SolveStaticEquilibrium(int Tree, bool AnimateIterations, bool NeedMass, bool NeedStiffness, bool NeedDamping,
                            const TErrorLabel& ErrorLabel, bool RestoreOnFailure, bool Animate,
                            base::TProcessIndicator* Progress) {
  // The model forms one tree.
  if (!FirstTreeOnly(Tree)) return false;
  TEquilibriumCall call(Tree, AnimateIterations, NeedMass, NeedStiffness, NeedDamping, ErrorLabel, RestoreOnFailure,
                        Animate, Progress);
  return call.Run();
}

TEquilibriumServices& EquilibriumServices() {
  // Created at the first call and shared by all callers, so services can be installed before any
  // equilibrium is searched.
  static TEquilibriumServices services;
  return services;
}

// Connects this unit to the simulation core through hooks. It must run before the first-order
// matrices ask for an equilibrium, as they reach SolveStaticEquilibrium only through the solver
// set here.
void InitLinearAnalysisUnit() {
  sim::MainObjectHooks.ResetLAOptions = [] { ResetLAOptions(); };
  sim::FreeLinearMatricesWithModel = [] { FreeLinearMatrices(); };
  // The first-order matrices ask for the mass, stiffness and (when wanted)
  // damping matrices at the equilibrium, quietly.
  SetStaticEquilibriumSolver(
      [](int Tree, bool WithDamping, base::TProcessIndicator* Progress, TTreeLinearSystem& Result) {
        // On failure Result is left untouched. The two false values after the empty label suppress
        // the redraw and the animation, while the state of entry is still restored.
        if (!SolveStaticEquilibrium(Tree, false, true, true, WithDamping, {}, false, false, Progress)) return false;
        const TTreeInfo* t = sim::GetTreeInfo(Tree);
        // Read after the solve, because the search sets SizeGen; it is the order of the matrices
        // handed over below.
        Result.n = t ? t->SizeGen : 0;
        Result.MassLower = MMatr;
        Result.Damping = WithDamping ? DMatr : MatrRPtr();
        Result.Stiffness = BMatr;
        return true;
      });
}

}  // namespace zq::linan
