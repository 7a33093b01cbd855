/*
 * Builds the equations of motion of one tree of subsystems at the current iterate, and corrects
 * its coordinates and velocities to meet the constraints. EvaluateTreeEquations has the mass
 * matrix and force vector of every subsystem computed; after it, in either order,
 * AssembleTreeMassMatrix and FillTreeRightHandSides carry them into the tree-wide arrays, where a
 * local index is moved by the subsystem's SizeShift. CorrectTreeConstraints is a separate path
 * that eliminates the constraint rows and leaves its result in dx. The stages share the tree
 * record, the flags of its common data record and SimulationErrorCode.
 */
#include "sim/integration/eom/TreeEquationHelpers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "numerics/DoHolets.h"
#include "platform/rtl/Format.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/integration/eom/TreeConstraintElimination.h"
#include "sim/integration/eom/TreeEquationServices.h"
#include "sim/integration/eom/TreeQuaternions.h"

namespace zq::sim {

using numerics::MatrRPtr;
using numerics::VectRPtr;

// Raised by CorrectTreeConstraints, which does not lower it again on return.
bool QuaternionCorrection = false;
// Each hook is tested before its call, so an unset one just drops its stage from the evaluation.
TTreeEvaluationHooks TreeEvaluationHooks;

namespace {

// Passes the tree position s along with the subsystem: s - 1 indexes SMassMatrix and SBVect, while
// the Subs calls take ssIndex, which may differ from s. Empty positions are skipped.
template <class F>
void ForEachSubsystem(TTreeInfo& t, F&& f) {
  for (int s = 1; s <= t.NSubsTree; ++s)
    if (TSimSubsystem* ss = t.Subsystem(s)) f(s, *ss);
}

// Covers VarCount entries, not just SizeCount, because CorrectTreeConstraints adds dx to the state
// over that whole range.
void ClearCorrections(TTreeInfo& t) {
  ForEachSubsystem(t, [](int, TSimSubsystem& ss) {
    for (int m = 1; m <= 2; ++m)
      for (int i = 1; i <= ss.VarCount(); ++i) ss.IntegrSet.dx[m][i] = 0;
  });
}

}  // namespace

int UserCalcTree(int itree, int Code) {
  TTreeInfo* t = GetTreeInfo(itree);
  if (!t) return 0;
  int last = 0;
  ForEachSubsystem(*t, [&](int, TSimSubsystem& ss) {
    int result = 0;
    SubsUserCalc(ss.IntegrSet.pred_[1], ss.IntegrSet.pred_[2], VectRPtr(), ss.ssIndex, Code, result);
    if (result == -1) {
      // Reported, never raised: the other subsystems are still called and
      // an unattended run goes on to its error code.
      base::ShowProgramMessage(Format(base::LocalisedStrings(1139), {Code}), base::mtError, {base::mbOK}, 0, false);
      SimulationErrorCode = 1000;
    }
    // The caller gets the result of the last subsystem only; a -1 from an earlier one shows in
    // SimulationErrorCode alone.
    last = result;
  });
  return last;
}

// Runs in three stages: kinematics of all subsystems, then forces, then mass matrix and force
// vector. The result lies in SMassMatrix and SBVect[2], with the sign that FillTreeRightHandSides
// later reverses.
void EvaluateTreeEquations(int itree) {
  TTreeInfo* tp = GetTreeInfo(itree);
  if (!tp) return;
  TTreeInfo& t = *tp;
  TTreeEvaluationHooks& hk = TreeEvaluationHooks;
  // Stands in when the tree has no data source, so the flags below can be written without a test
  // at every place.
  CommonDataRec none;
  CommonDataRec& d = t.DataSource ? *t.DataSource : none;
  if (hk.StartNewStep) hk.StartNewStep();
  // The equations of one subsystem at the iterate.
  auto allCalc = [&](TSimSubsystem& ss) {
    IntegrRec& in = ss.IntegrSet;
    int status = ss.ssIndex;
    SubsAllCalc(in.pred_[1], in.pred_[2], status, t._GAlpha(), t._GAlpha2());
  };
  // Lends accVec to the data record for the length of one call, zeroed first so nothing from an
  // earlier call remains, and takes the pointer back afterwards.
  auto withPredictor = [&](TSimSubsystem& ss, auto&& f) {
    d.APredVector = ss.IntegrSet.accVec;
    if (d.APredVector)
      for (int i = 1; i <= ss.VarCount(); ++i) d.APredVector[i] = 0;
    f();
    d.APredVector = VectRPtr();
  };
  // The first pass finishes for all subsystems before the second starts, so the force calls find
  // the kinematics of the whole tree at the same iterate.
  for (int pass = 1; pass <= 2; ++pass) {
    d.KinemCalculation = pass == 1 ? 1 : 0;
    t.PredictorMode = true;
    if (pass == 1) {
      ForEachSubsystem(t, [&](int, TSimSubsystem& ss) {
        SubsParCalc(t.Time(), ss.ssIndex, SubsIdentifiers(ss.ssIndex));
        if (hk.ComputeFirst) hk.ComputeFirst(ss);
        withPredictor(ss, [&] { allCalc(ss); });
      });
      ForEachSubsystem(t, [&](int, TSimSubsystem& ss) {
        if (ss.NumericEquations() && hk.CorrectSMatrix) hk.CorrectSMatrix(ss);
      });
      continue;
    }
    UserCalcTree(itree, 190);
    if (hk.TreeComputeForces) hk.TreeComputeForces(itree);
    // The auxiliary variables are the last NAuxVar of the SizeCount entries: with n = 8 and a = 2
    // the hook fills 7 and 8. The result is negated to match the sign of the rest of B2, since
    // FillTreeRightHandSides negates once more.
    ForEachSubsystem(t, [&](int s, TSimSubsystem& ss) {
      const int a = ss.NAuxVar(), n = ss.SizeCount();
      if (a <= 0) return;
      VectRPtr B2 = t.SBVect[size_t(s - 1)][2];
      for (int j = n - a + 1; j <= n; ++j) B2[j] = 0;
      if (hk.AuxiliaryRightHandSides) hk.AuxiliaryRightHandSides(ss, B2, n - a + 1);
      for (int j = n - a + 1; j <= n; ++j) B2[j] = -B2[j];
    });
    ForEachSubsystem(t, [&](int, TSimSubsystem& ss) {
      withPredictor(ss, [&] {
        d.ForcesCalculation = 1;
        d.MassMatrixCalculation = 0;
        d.MMatrixPtr = MatrRPtr();
        int result = 0;
        SubsUserCalc(ss.IntegrSet.pred_[1], ss.IntegrSet.pred_[2], VectRPtr(), ss.ssIndex, 191, result);
        allCalc(ss);
      });
    });
  }
  d.MassMatrixCalculation = 1;
  d.ForcesCalculation = 0;
  ForEachSubsystem(t, [&](int s, TSimSubsystem& ss) {
    const MatrRPtr M = t.SMassMatrix[size_t(s - 1)];
    VectRPtr B2 = t.SBVect[size_t(s - 1)][2];
    const int N = ss.SizeCount();
    // With fMMCompute off the matrix keeps its earlier values, but the force part below still
    // runs.
    if (t.fMMCompute && M) {
      for (int j = 1; j <= N; ++j)
        for (int l = ss.MassIndxHor[j]; l <= j; ++l) M[j][l] = 0;
      d.MMatrixPtr = M;
      d.KinemCalculation = 0;
      withPredictor(ss, [&] { allCalc(ss); });
      const int a = ss.NAuxVar();
      // Set after the subsystem call, so the auxiliary rows end with a diagonal of exactly 1
      // whatever that call left there.
      for (int j = N - a + 1; j <= N && a > 0; ++j) M[j][j] = 1.0;
    }
    d.ForcesCalculation = 1;
    if (hk.SubsEqCalc) hk.SubsEqCalc(M, ss.IntegrSet.pred_[1], ss.IntegrSet.pred_[2], B2, ss.ssIndex);
    for (int j = 1; j <= N && size_t(j) <= ss.CoordForceArray.size(); ++j) B2[j] -= ss.CoordForceArray[size_t(j - 1)];
    // Lowered again before the next subsystem, whose mass matrix call must run with the force flag
    // off.
    d.ForcesCalculation = 0;
  });
  // The record outlives this call when it belongs to the tree, so neither the flags nor the
  // pointer to the last mass matrix may stay set.
  d.MassMatrixCalculation = 0;
  d.MMatrixPtr = MatrRPtr();
  d.KinemCalculation = 0;
  // Non-numbers in the forces stop the run; reported through the program
  // message function, so that an unattended run logs them and goes on to
  // its error code.
  if (hk.BodyForceIsNaN) {
    // The first hit ends the search in all remaining subsystems, so the message appears once per
    // evaluation.
    bool found = false;
    ForEachSubsystem(t, [&](int, TSimSubsystem& ss) {
      for (int b = 1; b <= ss.BodyCount() && !found; ++b)
        if (hk.BodyForceIsNaN(ss, b)) found = true;
    });
    if (found) {
      base::ShowProgramMessage("NAN detected in Forces", base::mtError, {base::mbOK}, 0, false);
      SimulationErrorCode = 1000000;
    }
  }
  // A right-hand side that is no finite number ends the run: noted with the
  // time here, since an integrator that meets it in a trial step may take
  // it for a failed step; the driver stops the run on it.
  ForEachSubsystem(t, [&](int s, TSimSubsystem& ss) {
    const VectRPtr B2 = t.SBVect[size_t(s - 1)][2];
    if (!AllFinite(B2.data(), ss.SizeCount()) || !AllFinite(ss.IntegrSet.pred_[1].data(), ss.VarCount()) ||
        !AllFinite(ss.IntegrSet.pred_[2].data(), ss.VarCount()))
      NoteNonFiniteValue(t.Time());
  });
}

// Needs a fresh SBVect[2] from EvaluateTreeEquations: with more than one right-hand side that
// vector is overwritten here, and a second call would scale it again.
void FillTreeRightHandSides(int itree) {
  TTreeInfo* tp = GetTreeInfo(itree);
  if (!tp) return;
  TTreeInfo& t = *tp;
  const int R = t.NRightEquations();
  const double g1 = t._GAlpha(), g2 = t._GAlpha2();
  ForEachSubsystem(t, [&](int s, TSimSubsystem& ss) {
    numerics::Vec3RPtr& B = t.SBVect[size_t(s - 1)];
    const MatrRPtr M = t.SMassMatrix[size_t(s - 1)];
    const IntegrRec& in = ss.IntegrSet;
    const int shift = ss.SizeShift;
    for (int j = 1; j <= ss.SizeCount(); ++j) {
      // Read before B[2] is overwritten, as all the sides derive from it. With R = 3, r = 4, g1 =
      // 0.5 and g2 = 0.25, B[1] becomes -1, B[2] -2 and B[3] -4.
      const double r = B[2][j];
      if (R == 3) B[3][j] = -r;
      B[1][j] = -r * g2;
      if (R > 1) B[2][j] = -r * g1;
      for (int k = 1; k <= R; ++k) {
        double sum = B[k][j];
        if (M) {
          const VectRPtr f = in.f_corr[k];
          // Multiplies by the full symmetric matrix though only its lower triangle is stored: row
          // j gives the columns up to j, column j of the later rows gives the rest. With row
          // starts 1, 1, 3 the sum for j = 1 is M[1][1] f[1] + M[2][1] f[2].
          for (int l = ss.MassIndxHor[j]; l <= j; ++l) sum += M[j][l] * f[l];
          // Rows whose profile starts right of the column hold nothing
          // in it (rows held over their profile do not store it).
          for (int l = j + 1; l <= ss.MassIndxVert[j]; ++l)
            if (ss.MassIndxHor[l] <= j) sum += M[l][j] * f[l];
        }
        // Only the tree vector receives the mass product; the subsystem's own B keeps the plain
        // scaled forces.
        t.GBVect[k][j + shift] = sum;
      }
    }
  });
}

void CopySubsystemMassProfiles(int itree) {
  TTreeInfo* t = GetTreeInfo(itree);
  if (!t) return;
  ForEachSubsystem(*t, [&](int, TSimSubsystem& ss) {
    // Row and column move by the same shift: local row 3 starting at column 2 becomes, with
    // SizeShift 6, row 9 starting at column 8.
    for (int j = 1; j <= ss.SizeCount(); ++j) t->GMassHor[j + ss.SizeShift] = ss.MassIndxHor[j] + ss.SizeShift;
  });
}

// Starts from the subsystems' own profiles and widens the rows of bodies linked to other bodies,
// making room for coupling entries left of the subsystem's block.
void BuildCoupledMassProfile(int itree) {
  TTreeInfo* tp = GetTreeInfo(itree);
  if (!tp) return;
  TTreeInfo& t = *tp;
  ForEachSubsystem(t, [&](int, TSimSubsystem& ss) {
    const int shift = ss.SizeShift;
    for (int j = 1; j <= ss.SizeCount(); ++j) t.GMassHor[j + shift] = ss.MassIndxHor[j] + shift;
    for (int b = 1; b <= ss.BodyCount(); ++b) {
      const TSimCustomBody* body = ss.ArrayOfBody.GetItem(b);
      if (!body) continue;
      for (size_t m = 0; m < body->JIndexArray.size() && m < body->JSubsArray.size(); ++m) {
        const TSimSubsystem* other = GetSimSubsystem(body->JSubsArray[m]);
        const TSimCustomBody* linked = other ? other->ArrayOfBody.GetItem(body->JIndexArray[m]) : nullptr;
        if (!linked || linked->CoordArray.empty()) continue;
        // Takes the first listed coordinate of the linked body as its leftmost column. If that is
        // 7 in the tree, a row starting at 13 now starts at 7; a start already further left is
        // kept.
        const int first = linked->CoordArray.front() + other->SizeShift;
        for (int c : body->CoordArray)
          if (c >= 1 && c <= ss.SizeCount() && first < t.GMassHor[c + shift]) t.GMassHor[c + shift] = first;
      }
    }
  });
}

namespace {

// The exact force Jacobians are those of the first tree holding every
// subsystem in index order (the global indices are then the tree's).
bool TreeTakesExactJacobians(int itree) {
  if (!MainObject || !MainObject->UseExactJM || itree != 1) return false;
  const TTreeInfo* t = GetTreeInfo(itree);
  if (!t || !t->GMassMatrix || t->NSubsTree != SimSubsystemCount() || t->GSize != MainObject->TotalSizeCount())
    return false;
  for (int k = 1; k <= t->NSubsTree; ++k)
    if (const TSimSubsystem* ss = t->Subsystem(k); !ss || ss->ssIndex != k) return false;
  return true;
}

}  // namespace

// Must follow the copying of the subsystem matrices, which assigns entries and would wipe out
// anything added before.
void AddToJacobian(int itree) {
  if (!MainObject) return;
  if (TreeTakesExactJacobians(itree))
    MainObject->AddExactJM(GetTreeInfo(itree)->GMassMatrix);
  else
    MainObject->AddToJacobian(itree);
}

void AssembleTreeMassMatrix(int itree) {
  TTreeInfo* tp = GetTreeInfo(itree);
  if (!tp) return;
  TTreeInfo& t = *tp;
  // With KeepDecomposition set the matrix is left exactly as it stands, so a factorisation held in
  // it survives.
  if (t.KeepDecomposition || !t.GMassMatrix) return;
  const int n = t.GSize;
  const MatrRPtr G = t.GMassMatrix;
  if (t.SimmetricMassMatrix()) {
    // Rows that hold only their profile start where they were allocated
    // (a solver may have left GMassHor at another profile).
    const bool profileRows = t.MassRowsProfileOnly();
    if (t.MustMMClear) {
      // Zero what the subsystems' entries below do not write over: each
      // row's part before the entries it gets (the whole row when it gets
      // none).
      static thread_local std::vector<int32_t> written;
      written.assign(size_t(n) + 1, 0);
      // The value j + 1 means that nothing is written to the row, so it is cleared through its
      // diagonal. A row 9 whose entries start at column 8 is cleared only up to column 7.
      for (int j = 1; j <= n; ++j) written[size_t(j)] = j + 1;
      ForEachSubsystem(t, [&](int s, TSimSubsystem& ss) {
        if (!t.SMassMatrix[size_t(s - 1)]) return;
        const int shift = ss.SizeShift;
        for (int j = 1; j <= ss.SizeCount(); ++j)
          if (j + shift >= 1 && j + shift <= n && ss.MassIndxHor[j] <= j)
            written[size_t(j + shift)] = std::min(written[size_t(j + shift)], ss.MassIndxHor[j] + shift);
      });
      for (int j = 1; j <= n; ++j)
        for (int l = t.MassRowStart(j); l < written[size_t(j)]; ++l) G[j][l] = 0;
    }
    ForEachSubsystem(t, [&](int s, TSimSubsystem& ss) {
      const MatrRPtr M = t.SMassMatrix[size_t(s - 1)];
      if (!M) return;
      const int shift = ss.SizeShift;
      for (int j = 1; j <= ss.SizeCount(); ++j)
        for (int l = ss.MassIndxHor[j]; l <= j; ++l) G[j + shift][l + shift] = M[j][l];
    });
    // Without Jacobians the subsystem profiles describe the matrix fully; with them, entries may
    // lie outside those profiles, so the row starts are found from the assembled values.
    if (!UseJacobians) {
      CopySubsystemMassProfiles(itree);
    } else {
      AddToJacobian(itree);
      // The first nonzero column of every row, as on full rows.
      if (profileRows)
        t.AssembledRowStarts();
      else
        numerics::RowProfileStarts(G, n, t.GMassHor);
    }
    return;
  }
  BuildCoupledMassProfile(itree);
  // Uses the coupled profile, so it has to run before RowProfileStarts replaces GMassHor at the
  // end.
  numerics::ProfileColumnEnds(n, t.GMassHor, t.GMassHorRight);
  for (int j = 1; j <= n; ++j)
    for (int l = 1; l <= n; ++l) G[j][l] = 0;
  ForEachSubsystem(t, [&](int s, TSimSubsystem& ss) {
    const MatrRPtr M = t.SMassMatrix[size_t(s - 1)];
    if (!M) return;
    const int shift = ss.SizeShift;
    for (int j = 1; j <= ss.SizeCount(); ++j) {
      for (int l = ss.MassIndxHor[j]; l <= j; ++l) G[j + shift][l + shift] = M[j][l];
      // The subsystem stores only its lower triangle, so the upper part of the square matrix is
      // filled by mirroring.
      for (int l = j + 1; l <= ss.MassIndxVert[j]; ++l)
        if (ss.MassIndxHor[l] <= j) G[j + shift][l + shift] = M[l][j];
    }
  });
  if (UseJacobians) AddToJacobian(itree);
  numerics::RowProfileStarts(G, n, t.GMassHor);
  for (int j = 1; j <= n; ++j) t.GMassVert[j] = t.GMassHor[j];
}

// Returns the second norm when there are at least two right-hand sides, else the first. Count
// stays 0 when GetMemConstraints declines, and the norms are then 0.
double ComputeTreeConstraintNorms(int& Count, int itree, bool Prediction, bool Integration) {
  Count = 0;
  TTreeInfo* tp = GetTreeInfo(itree);
  if (!tp) return 0;
  TTreeInfo& t = *tp;
  ForEachSubsystem(t, [&](int, TSimSubsystem& ss) { ss.ComputeSJointMatrices(Prediction); });
  // ComputeConstraints leaves squared values in these, hence the roots below: 25 becomes a norm of
  // 5.
  for (int i = 1; i <= 3; ++i) t.SetConstraintNorm(i, 0);
  if (t.GetMemConstraints(Integration)) Count = t.ComputeConstraints(Prediction);
  const double norm1 = std::sqrt(t.GetConstraintNorm(1));
  t.SetConstraintNorm(1, norm1);
  if (t.NRightEquations() < 2) return norm1;
  const double norm2 = std::sqrt(t.GetConstraintNorm(2));
  t.SetConstraintNorm(2, norm2);
  return norm2;
}

void FreeTreeConstraints(int itree, int) {
  if (TTreeInfo* t = GetTreeInfo(itree)) t->FreeMemConstraints();
}

// With Apply false the corrections are only left in dx for the caller, though the quaternions are
// still normalised.
void CorrectTreeConstraints(int itree, bool Apply) {
  TTreeInfo* tp = GetTreeInfo(itree);
  if (!tp) return;
  TTreeInfo& t = *tp;
  TTreeEquationServices& sv = TreeEquationServices;
  SimulationErrorCode = 0;
  QuaternionCorrection = true;
  const bool cutForces = t.CutForcesCalculation();
  t.SetCutForcesCalculation(false);
  // One side for positions, one for velocities, matching dx[1] and dx[2]. The count stays at 2 on
  // return, while the cut-force setting is restored on both exits below.
  t.SetNRightEquations(2);
  int count = 0;
  if (sv.ComputeTreeConstraintNorms) sv.ComputeTreeConstraintNorms(count, itree, false, false);
  if (SimulationErrorCode != 0) {
    t.FreeMemConstraints();
    t.SetCutForcesCalculation(cutForces);
    return;
  }
  t.SizeGen = t.GSize;
  ClearCorrections(t);
  if (count > 0) {
    EliminateTreeConstraintsForCorrection(t, count);
    // Must follow the elimination, which has taken dependent equations out of ncons: with GSize 12
    // and a block of 6 rows, one of them dependent, SizeGen becomes 7.
    for (int b = 1; b <= count && b <= t.ConstraintBlockCount(); ++b) t.SizeGen -= t.GijInfo[size_t(b - 1)].ncons;
    ClearCorrections(t);
    // Coordinates that are no pivot keep a correction of 0, so the pivots take up the whole error:
    // for dx1 + 0.5 dx2 + 0.02 = 0 with pivot 1, dx2 stays 0 and dx1 becomes -0.02.
    BackSubstituteDependentCorrections(t, count);
  }
  t.ComputeAuxiliary();
  if (QuaternionCorrection && sv.ExpandTreeQuaternions) sv.ExpandTreeQuaternions(itree);
  // The corrections of the cut joints' own coordinates (after SizeCount)
  // come from ComputeAuxiliary.
  if (Apply)
    ForEachSubsystem(t, [](int, TSimSubsystem& ss) {
      for (int m = 1; m <= 2; ++m)
        for (int i = 1; i <= ss.VarCount(); ++i) ss.xss[m][i] += ss.IntegrSet.dx[m][i];
    });
  // Comes after the addition, since adding a correction to a quaternion generally changes its
  // length.
  NormalizeTreeQuaternions(itree);
  t.FreeMemConstraints();
  t.SetCutForcesCalculation(cutForces);
}

}  // namespace zq::sim
