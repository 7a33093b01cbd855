/*
 * Builds the mass, stiffness and damping matrices of the linearised model and derives natural
 * frequencies, mode shapes and stability answers from them. ComputeLinearMatrixStage is registered
 * as a service of the equilibrium solver; the solving routines here call SolveStaticEquilibrium
 * and then read the results from the shared MMatr, BMatr and DMatr. Inside the stage the reference
 * residual has to exist before stiffness or damping columns are differenced against it. MMatr is
 * meaningful only in its lower triangle, so its readers mirror it or use that half alone. Indices
 * of matrices and vectors run from 1, while the standard vectors beside them mostly run from 0.
 */
#include "linan/LinearMatrices.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ProcessIndicator.h"
#include "base/Startup.h"
#include "extlib/GetVarsProc.h"
#include "linan/FirstOrderMatrix.h"
#include "linan/GroupedJacobian.h"
#include "linan/LASolverState.h"
#include "linan/QREigen.h"
#include "linan/StaticEquilibrium.h"
#include "linan/TreeCoordinates.h"
#include "numerics/DoHolets.h"
#include "numerics/DyxLin.h"
#include "sim/core/tree/SubsystemMassRows.h"
#include "numerics/LinMatr.h"
#include "platform/Application.h"
#include "sim/core/MainObject.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/eom/RangeSpaceMethod.h"
#include "sim/integration/eom/TreeEquationHelpers.h"
#include "sim/integration/eom/TreeEquations.h"
#include "sim/integration/eom/TreeQuaternions.h"

namespace zq::linan {

using numerics::MatrRPtr;
using numerics::VectIPtr;
using numerics::VectRPtr;
using sim::TSimSubsystem;
using sim::TTreeInfo;

namespace {

// Square n x n rows in M, reallocated when M has another order.
void EnsureSquare(MatrRPtr& M, int& Rows, int n) {
  // The old matrix is disposed of with its own row count before Rows takes the new one. A matrix
  // that already has order n keeps its old values, so the caller must write every entry.
  if (M && Rows != n) numerics::DisposeRealMatrix(M, Rows);
  if (!M) M = numerics::NewRealMatrix(n, n);
  Rows = n;
}

// The forward-difference columns of the stiffness or damping stage.
class TLinearStage {
 public:
  // The tree and the main object are dereferenced here, so both must exist;
  // ComputeLinearMatrixStage checks this before it makes a stage.
  TLinearStage(int Tree, base::TProcessIndicator* Progress)
      : fTree(Tree), fProgress(Progress), t(*sim::GetTreeInfo(Tree)), mo(*sim::MainObject) {}

  // The residual v is thrown away: the evaluation is made for the state it leaves in the tree,
  // from which ComputeReducedMassMatrix then works. Mode 5 is replaced by mode 2 for this one
  // evaluation and put back before the reduction.
  bool Mass() {
    const int n = t.SizeGen;
    t.SizeMMatr = n;
    if (MMatr) numerics::DisposeRealMatrix(MMatr, MMatrRows);
    MMatr = numerics::NewRealMatrix(n, n);
    MMatrRows = n;
    const int saved = sim::LinearizationMode;
    if (saved == 5) sim::LinearizationMode = 2;
    TSubsystemVectors v;
    ComputeStaticResidual(fTree, v, false, -1, {});
    sim::LinearizationMode = saved;
    ComputeReducedMassMatrix(MMatr);
    return true;
  }

  // Sets up what both difference stages share: the list of free coordinates, the saved coordinates
  // and the reference residual fR. It has to succeed once before Stiffness or Damping runs.
  bool Prepare() {
    LinearMatricesInProgress = true;
    fN = t.SizeGen;
    fFree = FreeCoordinates(t, fN);
    const bool direct = sim::BallastModel || sim::ModelFlag2 || sim::ModelFlag3 || sim::ModelFlag4 || !AutoEquilibrium;
    if (sim::LinearizationMode == 2 || direct) {
      if (t.DataSource) t.DataSource->KinemCalculation = 1;
      sim::ComputeTreeEquations(false, 1);
      // The flag is raised for this force pass alone and lowered again before the reference
      // residual is computed. With BallastModel set, only subsystem 2 takes part in the pass.
      sim::LAInitialForcePass = true;
      if (!sim::ModelFlag1 && !sim::ModelFlag3) {
        for (int i = 1; i <= sim::SimSubsystemCount(); ++i)
          if (TSimSubsystem* ss = sim::GetSimSubsystem(i); ss && (!sim::BallastModel || i == 2))
            SubsystemForcePass(*ss, 1, -1);
      }
      sim::LAInitialForcePass = false;
    }
    // w_[3][1] keeps the unperturbed coordinates, which Stiffness later copies back into the
    // predictor. The predictor itself starts from the present coordinates and velocities, so the
    // reference residual belongs to exactly this state.
    ForEachTreeSubsystem(t, [](int, TSimSubsystem& ss) {
      sim::IntegrRec& in = ss.IntegrSet;
      for (int j = 1; j <= NVel(ss); ++j) {
        in.w_[3][1][j] = ss.xss[1][j];
        in.pred_[1][j] = ss.xss[1][j];
        in.pred_[2][j] = ss.xss[2][j];
      }
    });
    ComputeStaticResidual(fTree, fV, true, -1, {});
    int count = 0;
    ReduceResidualToGeneralized(fTree, fV, fR, count);
    // The reduced residual must have one entry per generalized coordinate; otherwise its
    // differences would not fit the columns of the n x n matrices.
    if (count != fN) return false;
    // The stored force results are the base to which Damping returns after each perturbed
    // velocity. Without ForceIndexMode fBase stays empty, and it is passed on empty.
    if (ForceIndexMode) {
      mo.GetForcesForIndex();
      mo.StoreForceResults();
      fBase = ResidualByCoordinate(t, fV);
    }
    if (fProgress) {
      fProgress->SetSubProcess(base::LocalisedStrings(1974));
      fProgress->SetProcessText(base::LocalisedStrings(1972));
      fProgress->SetMax(fN);
      fProgress->SetPBPosition(0);
      platform::ProcessMessages();
    }
    return true;
  }

  // Fills BMatr either in groups of columns that do not disturb each other or one coordinate at a
  // time, depending on whether a grouped pattern is available. Both ways use the reference
  // residual from Prepare.
  bool Stiffness() {
    const int n = fN;
    EnsureSquare(BMatr, BMatrRows, n);
    t.SizeBMatr = n;
    // Flexible bodies that tell their coupled coordinates: the central
    // columns in colours, one pair of residuals for many columns.
    TJacobianPattern pattern;
    if (GroupedJacobianPattern(fTree, fFree, true, pattern)) {
      if (!GroupedCoordinateColumns(fTree, fFree, fR, pattern, ColumnColours(pattern), true, nullptr, BMatr,
                                    [this](int Done) {
                                      Advance(Done);
                                      return true;
                                    }))
        return false;
    } else if (!CoordinateColumns(
            fTree, fFree, fR, fBase, BMatr,
            [this](int p) {
              Advance(p);
              return true;
            },
            true))
      return false;
    // The coordinate predictor returns to the values saved in Prepare, so that damping columns are
    // not taken at the last displaced coordinate.
    ForEachTreeSubsystem(t, [](int, TSimSubsystem& s2) {
      for (int j = 1; j <= NVel(s2); ++j) s2.IntegrSet.pred_[1][j] = s2.IntegrSet.w_[3][1][j];
    });
    return true;
  }

  // Raises one free velocity at a time by h, recomputes the reduced residual and differences it
  // against fR. Column p therefore shows how all generalized forces answer to velocity p.
  bool Damping() {
    const int n = fN;
    if (fProgress) {
      fProgress->SetSubProcess(base::LocalisedStrings(1975));
      fProgress->SetProcessText(base::LocalisedStrings(1972));
      fProgress->SetMax(n);
      fProgress->SetPBPosition(0);
    }
    EnsureSquare(DMatr, DMatrRows, n);
    t.SizeDMatr = n;
    mo.SetMONRightEquations(2);
    const double h = WorkCoordinateStep;
    // Rail vehicles keep their running velocities; otherwise, with zero
    // velocities asked, every column is taken at rest but for the one moved.
    const bool atRest = !sim::ModelFlag5 && ZeroVelocities;
    bool ok = true;
    for (int p = 1; p <= n && ok; ++p) {
      Advance(p);
      // At rest this also removes the h of the previous column, which is why the subtraction at
      // the end of the loop is needed only for running velocities.
      ForEachTreeSubsystem(t, [&](int, TSimSubsystem& ss) {
        if (atRest)
          for (int j = 1; j <= NVel(ss); ++j) ss.xss[2][j] = 0;
      });
      const TFreeCoordinate c = fFree[size_t(p - 1)];
      TSimSubsystem* ss = c.k > 0 ? t.Subsystem(c.s) : nullptr;
      if (!ss) {
        for (int i = 1; i <= n; ++i) DMatr[i][p] = i == 1 ? 1 : 0;
        continue;
      }
      double& v = ss->xss[2][ActualCoordinate(*ss, c.k)];
      // With h = 1e-8 a column at rest uses the velocity 1e-8 itself, whereas a running velocity
      // of 2 becomes 2.00000001 and gets h taken off again after the column is stored.
      v = atRest ? h : v + h;
      // Moving one independent velocity obliges the dependent ones to follow. This has to happen
      // before the predictor copies are made below, or the residual would see velocities that
      // contradict the constraints.
      if (ConstraintsPresent && !SatisfyTreeConstraints(fTree)) {
        ok = false;
        break;
      }
      ForEachTreeSubsystem(t, [](int, TSimSubsystem& s2) {
        for (int j = 1; j <= NVel(s2); ++j) s2.IntegrSet.pred_[2][j] = s2.xss[2][j];
      });
      // The number within the subsystem becomes a number within the tree: coordinate 2 of a
      // subsystem with SizeShift 6 is 8. The same number selects the forces to recompute and,
      // afterwards, the stored ones to put back.
      const int global = c.k + ss->SizeShift;
      ComputeStaticResidual(fTree, fVp, true, global, fBase);
      if (!Column(DMatr, p)) {
        ok = false;
        break;
      }
      if (!atRest) ss->xss[2][ActualCoordinate(*ss, c.k)] -= h;
      if (ForceIndexMode) mo.ReStoreForceResults(global);
    }
    // This runs after a failed column too. Velocities end at zero unless ModelFlag5 is set and
    // ZeroVelocities is off; in that case the predictor takes over the running velocities.
    ForEachTreeSubsystem(t, [](int, TSimSubsystem& ss) {
      sim::IntegrRec& in = ss.IntegrSet;
      for (int j = 1; j <= NVel(ss); ++j) {
        if (!sim::ModelFlag5 || ZeroVelocities) {
          ss.xss[2][j] = 0;
          in.pred_[2][j] = 0;
        } else {
          in.pred_[2][j] = ss.xss[2][j];
        }
      }
    });
    return ok;
  }

 private:
  // The bar moves on by more than 1 % of n.
  void Advance(int p) {
    // With fN = 500 and the bar at 0, column 5 gives exactly 0.01 and changes nothing, while
    // column 6 gives 0.012 and moves the bar. Large models thus avoid a repaint and a message loop
    // for every column.
    if (fProgress && double(p - fProgress->Position()) / fN > 0.01) {
      fProgress->SetPBPosition(p);
      platform::ProcessMessages();
    }
  }

  // Column p of X from the residual just computed.
  bool Column(MatrRPtr X, int p) {
    int count = 0;
    ReduceResidualToGeneralized(fTree, fVp, fRp, count);
    // A residual of the wrong length is refused before X is touched.
    if (count != fN) return false;
    DifferenceColumn(X, p, fRp, fR, fN);
    return true;
  }

  const int fTree;
  base::TProcessIndicator* fProgress;
  TTreeInfo& t;
  sim::TMainObject& mo;
  int fN = 0;
  std::vector<TFreeCoordinate> fFree;
  TSubsystemVectors fV, fVp;
  std::vector<double> fR, fRp, fBase;
};

// The Cholesky factor of a subsystem's mass matrix and the profile of its
// columns.
struct TFactor {
  MatrRPtr L;
  std::vector<int32_t> last;  // per column the last row with a non-zero entry (itself when none)
};

// The factor is written over the tree's own mass matrix, since f.L refers to the same rows. A
// second call without a fresh mass matrix would factorise a factor. A subsystem without a matrix
// comes back with L null, which the caller tests.
TFactor FactorSubsystemMass(TTreeInfo& t, int s, int N) {
  TFactor f;
  f.L = t.SMassMatrix[size_t(s - 1)];
  f.last.assign(size_t(N) + 1, 0);
  if (!f.L || N < 1) return f;
  std::vector<int32_t> first(static_cast<size_t>(N) + 1), ends(static_cast<size_t>(N) + 1);
  if (const int32_t* held = sim::HeldMassRowStarts(f.L)) {
    // Rows held over a profile are scanned from their first held column.
    const VectIPtr F(first.data());
    for (int i = 1; i <= N; ++i) {
      // A row with nothing left of its diagonal starts at the diagonal. If row 4 is held from
      // column 2 and has 0 in column 2 and 5 in column 3, its start becomes 3.
      F[i] = i;
      for (int j = held[i - 1]; j < i; ++j)
        if (f.L[i][j] != 0) {
          F[i] = j;
          break;
        }
    }
  } else {
    numerics::RowProfileStarts(f.L, N, VectIPtr(first.data()));
  }
  numerics::ProfileColumnEnds(N, VectIPtr(first.data()), VectIPtr(ends.data()));
  int status = 0;
  numerics::ProfileCholeskyDecompose(f.L, N, status, VectIPtr(first.data()), VectIPtr(ends.data()));
  // A matrix that is not positive definite is not reported: the factor as
  // far as it came is used.
  for (int l = 1; l <= N; ++l) {
    // The scan runs upwards from the bottom row, so it stops at the lowest non-zero entry. With
    // entries in rows 3 and 5 of column 2 the result is 5, and constraint terms for rows below 5
    // can be skipped.
    int last = l;
    for (int r = N; r > l; --r)
      if (f.L[r][l] != 0) {
        last = r;
        break;
      }
    f.last[size_t(l)] = last;
  }
  return f;
}

}  // namespace

// Writes the lower triangle of the mass matrix over the independent coordinates of tree 1. Without
// constraints the subsystem matrices are simply placed along the diagonal. With constraints the
// dependent coordinates are eliminated through the product T·Tᵀ, and the subsystem mass matrices
// are overwritten by their factors on the way.
void ComputeReducedMassMatrix(MatrRPtr Target) {
  TTreeInfo* tp = sim::GetTreeInfo(1);
  if (!tp || !Target) return;
  TTreeInfo& t = *tp;
  const bool cutForces = t.CutForcesCalculation();
  // Cut-force calculation is off during the reduction; the caller's setting is put back on both
  // ways out.
  t.SetCutForcesCalculation(false);
  if (!ConstraintsPresent) {
    ForEachTreeSubsystem(t, [&](int s, TSimSubsystem& ss) {
      const MatrRPtr M = t.SMassMatrix[size_t(s - 1)];
      const int32_t* held = sim::HeldMassRowStarts(M);
      for (int j = 1; j <= NCoord(ss); ++j) {
        const int b = ss.SizeShift + j;
        // This return leaves only the lambda: the remaining rows of this subsystem are skipped,
        // and the walk goes on to the next one.
        if (b > t.SizeGen) return;
        // The row is cleared first because subsystems are not coupled here. With SizeShift 6 and j
        // = 2 the row is b = 8, and M[2][1] lands in Target[8][7] and M[2][2] in Target[8][8];
        // columns 1 to 6 stay 0.
        for (int c = 1; c <= b; ++c) Target[b][c] = 0;
        if (M)
          for (int c = held ? held[j - 1] : 1; c <= j; ++c) Target[b][b - j + c] = M[j][c];
      }
    });
    t.SetCutForcesCalculation(cutForces);
    return;
  }
  const int groups = EliminatedConstraintGroups(t, 1);
  // The dependent coordinates of every group by tree position, and the
  // independent ones in order.
  std::vector<std::vector<bool>> dependent(size_t(t.NSubsTree) + 1);
  ForEachTreeSubsystem(t, [&](int s, TSimSubsystem& ss) { dependent[size_t(s)].assign(size_t(NCoord(ss)) + 1, false); });
  for (int g = 1; g <= groups && g <= t.ConstraintBlockCount(); ++g) {
    const sim::GijInfRec& info = t.GijInfo[size_t(g - 1)];
    for (int j = 0; j < info.ncons && j < int(info.index.size()); ++j) {
      const sim::TIntPoint& at = info.index[size_t(j)];
      if (at.x >= 1 && size_t(at.x) < dependent.size() && at.y >= 1 && size_t(at.y) < dependent[size_t(at.x)].size())
        dependent[size_t(at.x)][size_t(at.y)] = true;
    }
  }
  std::vector<TFreeCoordinate> independent;
  ForEachTreeSubsystem(t, [&](int s, TSimSubsystem& ss) {
    // A coordinate counts as independent if no constraint group solves for it and its marker is 1,
    // or the subsystem has no markers. The order of this list is the row order of Target.
    for (int k = 1; k <= NCoord(ss); ++k)
      if (!dependent[size_t(s)][size_t(k)] && (!ss.IndxG || ss.IndxG[k] == 1)) independent.push_back({s, k});
  });
  const int n = std::min(int(independent.size()), t.SizeGen);
  // T = Dᵀ·L, row m for independent coordinate m, a column per coordinate
  // of the tree.
  std::vector<std::vector<double>> T(size_t(n), std::vector<double>(size_t(t.GSize) + 1, 0.0));
  int j = 0;
  ForEachTreeSubsystem(t, [&](int s, TSimSubsystem& ss) {
    const int N = NCoord(ss);
    const TFactor f = FactorSubsystemMass(t, s, N);
    for (int l = 1; l <= N; ++l) {
      // j advances even when the subsystem has no factor, so that the columns of T stay aligned
      // with the coordinates of the tree.
      ++j;
      if (!f.L || j > t.GSize) continue;
      for (int m = 0; m < n; ++m) {
        const TFreeCoordinate im = independent[size_t(m)];
        // An independent coordinate contributes its own row of L, and each dependent one its row
        // times -G. Take L with rows (2, 0) and (1, 3), and coordinate 2 dependent with G = 0.5: T
        // is (2 - 0.5·1, -0.5·3) = (1.5, -1.5), so the reduced mass is 4.5. Expanding M = L·Lᵀ
        // directly gives 4 - 2 + 2.5, the same.
        double v = im.s == s && l <= im.k ? f.L[im.k][l] : 0.0;
        for (int g = 1; g <= groups && g <= t.ConstraintBlockCount(); ++g) {
          const MatrRPtr G = t.GMatr[size_t(g - 1)].Get(im.s);
          if (!G) continue;
          const sim::GijInfRec& info = t.GijInfo[size_t(g - 1)];
          for (int r = 1; r <= info.ncons && r <= int(info.index.size()); ++r) {
            const sim::TIntPoint& at = info.index[size_t(r - 1)];
            if (at.x == s && l <= at.y && at.y <= f.last[size_t(l)]) v -= G[r][im.k] * f.L[at.y][l];
          }
        }
        T[size_t(m)][size_t(j)] = v;
      }
    }
  });
  for (int k = 1; k <= n; ++k) {
    const std::vector<double>& a = T[size_t(k - 1)];
    // T·Tᵀ is symmetric, so only rows l >= k are formed; the upper triangle of Target is left as
    // it was.
    for (int l = k; l <= n; ++l) {
      const std::vector<double>& b = T[size_t(l - 1)];
      double sum = 0;
      for (size_t c = 1; c < a.size(); ++c)
        if (a[c] != 0) sum += a[c] * b[c];
      Target[l][k] = sum;
    }
  }
  ForEachTreeSubsystem(t, [](int, TSimSubsystem& ss) {
    for (int i = 1; i <= NVel(ss); ++i) ss.IntegrSet.dx[1][i] = 0;
  });
  t.ComputeAuxiliary();
  // The groups are released only now because the loop over T reads GijInfo and GMatr until its
  // end.
  FreeConstraintGroups(1, groups);
  t.SetCutForcesCalculation(cutForces);
}

// Runs the requested stages in a fixed order and stops at the first failure. Prepare is shared by
// stiffness and damping and is not needed for the mass matrix alone.
bool ComputeLinearMatrixStage(int Tree, bool NeedMass, bool NeedStiffness, bool NeedDamping,
                              base::TProcessIndicator* Progress) {
  if (!sim::MainObject || !sim::GetTreeInfo(Tree)) return false;
  TLinearStage stage(Tree, Progress);
  bool ok = true;
  if (NeedMass) ok = stage.Mass();
  if (ok && (NeedStiffness || NeedDamping)) ok = stage.Prepare();
  if (ok && NeedStiffness) ok = stage.Stiffness();
  if (ok && NeedDamping) ok = stage.Damping();
  // Prepare raises this flag, and it is lowered here whether the stages succeeded or not.
  LinearMatricesInProgress = false;
  // The columns left the bodies at the last moved coordinate or velocity.
  if (NeedStiffness || NeedDamping) EvaluateAtPresentState(Tree);
  return ok;
}

// Solves tree 1 for the matrices asked for and hands them out as profiled copies. An object passed
// in is refilled, a null one is created, and after a failed solve all three stay as they were.
// LinearizationMode is 0 on return, whatever it was before.
bool ComputeSystemMatrices(std::unique_ptr<numerics::TMatrixProfiled>& M, std::unique_ptr<numerics::TMatrixProfiled>& D,
                           std::unique_ptr<numerics::TMatrixProfiled>& C, bool NeedMass, bool NeedDamping,
                           bool NeedStiffness, base::TProcessIndicator* Progress) {
  if (sim::LinearizationMode == 0) sim::LinearizationMode = 2;
  const bool ok = SolveStaticEquilibrium(1, false, NeedMass, NeedStiffness, NeedDamping, {}, false, false, Progress);
  if (ok) {
    const int n = sim::GetTreeInfo(1)->SizeGen;
    auto fill = [n](std::unique_ptr<numerics::TMatrixProfiled>& X, MatrRPtr From, bool Symmetric) {
      if (X)
        X->SetMatrix(From, Symmetric, true, 2);
      else
        X = std::make_unique<numerics::TMatrixProfiled>(n, From, Symmetric, 0.0, false, 2);
    };
    if (NeedMass) {
      // The mass matrix is kept as its lower triangle: mirrored here.
      MatrRPtr full = numerics::NewRealMatrix(n, n);
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j) full[i][j] = full[j][i] = MMatr[i][j];
      fill(M, full, true);
      numerics::DisposeRealMatrix(full, n);
    }
    // Stiffness and damping are passed as non-symmetric, so both triangles of the computed
    // matrices count.
    if (NeedStiffness) fill(C, BMatr, false);
    if (NeedDamping) fill(D, DMatr, false);
  }
  sim::LinearizationMode = 0;
  return ok;
}

// Divides by the signed value of largest magnitude, so that this entry becomes +1. (1, -4, 2)
// turns into (-0.25, 1, -0.5) and returns 2. Among equal magnitudes the first one wins. Empty,
// null and all-zero input returns 0 and is left unchanged.
int NormalizeByLargest(int Count, VectRPtr Values) {
  if (Count < 1 || !Values) return 0;
  int at = 1;
  for (int i = 2; i <= Count; ++i)
    if (std::fabs(Values[i]) > std::fabs(Values[at])) at = i;
  const double d = Values[at];
  if (d == 0) return 0;
  for (int i = 1; i <= Count; ++i) Values[i] /= d;
  return at;
}

namespace {

// The program's current process window for one computation, and the one
// made for it when there was none: given back and freed on every path.
class TCurrentProgress {
 public:
  TCurrentProgress(base::TProcessIndicator* Passed, bool Make) : fSaved(base::ProcessForm), fForm(Passed) {
    // The current window becomes the passed one even if that is null, so an outer window is hidden
    // for the duration of this computation unless a new one is made.
    base::ProcessForm = Passed;
    if (!fForm && Make) {
      fOwn = base::CreateProcessIndicator();
      fForm = fOwn.get();
      base::ProcessForm = fForm;
      fForm->Show();
    }
  }
  ~TCurrentProgress() {
    // A passed window is closed as well as an own one. Closing comes before the own window is
    // freed, and the former current window returns last.
    if (fForm) fForm->Close();
    fOwn.reset();
    base::ProcessForm = fSaved;
  }
  base::TProcessIndicator* Form() const { return fForm; }

 private:
  base::TProcessIndicator* fSaved;
  base::TProcessIndicator* fForm;
  std::unique_ptr<base::TProcessIndicator> fOwn;
};

}  // namespace

// Decides stability from the signs of pivots instead of computing eigenvalues. Only the symmetric
// part of the stiffness is judged, and the damping matrix does not enter. Failed means there was
// no equilibrium or no usable matrices; Undecided means that a factorisation or a number did not
// permit an answer.
TInertiaAnswer EquilibriumStabilityByInertia(int Tree, double Relative) {
  TTreeInfo* tp = sim::GetTreeInfo(Tree);
  if (!tp || !sim::MainObject) return TInertiaAnswer::Failed;
  if (!SolveStaticEquilibrium(Tree, false, true, true, sim::ModelFlag1 || sim::ModelFlag3, {}, false, false, nullptr))
    return TInertiaAnswer::Failed;
  const int n = tp->SizeGen;
  if (n < 1 || !MMatr || MMatrRows < n || !BMatr || BMatrRows < n) return TInertiaAnswer::Failed;
  const MatrRPtr K = BMatr, M = MMatr;
  // The pattern of K + Kᵀ and M, column by column.
  TJacobianPattern pattern;
  pattern.n = n;
  pattern.Rows.assign(size_t(n), {});
  for (int p = 1; p <= n; ++p)
    for (int i = 1; i <= n; ++i)
      if (i == p || K[i][p] != 0 || K[p][i] != 0 || (i >= p ? M[i][p] : M[p][i]) != 0)
        pattern.Rows[size_t(p - 1)].push_back(i);
  auto fill = [&](TProfileJacobian& A, double k, double m) {
    for (int p = 1; p <= n; ++p)
      for (int i : pattern.Rows[size_t(p - 1)])
        A.At(i, p) = k * (K[i][p] + K[p][i]) / 2 + m * (i >= p ? M[i][p] : M[p][i]);
  };
  // |λ|max of M⁻¹ K by power iterations (the Rayleigh quotient of the last
  // iterate; a little below the largest, which only lowers the level).
  TProfileJacobian stiffness(pattern), mass(pattern);
  fill(stiffness, 1, 0);
  fill(mass, 0, 1);
  std::vector<double> v(static_cast<size_t>(n)), kv, mv;
  // The start values lie between 0.5 and 1.5 and differ from each other; a uniform vector could be
  // orthogonal to the very mode that is sought.
  for (int i = 0; i < n; ++i) v[size_t(i)] = 1.0 + 0.5 * std::sin(1.0 + 0.7 * i);
  TProfileJacobian massFactor(pattern);
  fill(massFactor, 0, 1);
  if (!massFactor.Factorise()) return TInertiaAnswer::Undecided;
  // The mass matrix has to be positive definite, as the iteration and the counting of eigenvalues
  // both depend on it. The negated comparison also catches a pivot that is not a number.
  for (int i = 1; i <= n; ++i)
    if (!(massFactor.Pivot(i) > 0)) return TInertiaAnswer::Undecided;
  double largest = 0;
  for (int it = 0; it < 40; ++it) {
    stiffness.Multiply(pattern, v, kv);
    mass.Multiply(pattern, v, mv);
    double vkv = 0, vmv = 0;
    for (int i = 0; i < n; ++i) {
      vkv += v[size_t(i)] * kv[size_t(i)];
      vmv += v[size_t(i)] * mv[size_t(i)];
    }
    if (!(vmv > 0)) return TInertiaAnswer::Undecided;
    // For a symmetric pair with positive definite mass no quotient exceeds the largest magnitude,
    // so keeping the maximum over all iterates can only bring the estimate closer.
    largest = std::max(largest, std::fabs(vkv / vmv));
    massFactor.Substitute(kv);
    double norm = 0;
    for (double x : kv) norm = std::max(norm, std::fabs(x));
    // If the stiffness maps v to zero, the iteration has nothing to continue with; the estimate
    // reached so far is used.
    if (!(norm > 0) || !std::isfinite(norm)) break;
    for (int i = 0; i < n; ++i) v[size_t(i)] = kv[size_t(i)] / norm;
  }
  // K + s M has as many negative eigenvalues (against M) as (K, M) has
  // below -s.
  const double s = Relative * std::max(1.0, largest);
  TProfileJacobian shifted(pattern);
  fill(shifted, 1, s);
  if (!shifted.Factorise()) return TInertiaAnswer::Undecided;
  int negative = 0;
  // By Sylvester's law of inertia the pivots of a symmetric matrix have the same signs as its
  // eigenvalues. A zero pivot leaves the count open, hence Undecided.
  for (int i = 1; i <= n; ++i) {
    const double d = shifted.Pivot(i);
    if (!std::isfinite(d) || d == 0) return TInertiaAnswer::Undecided;
    if (d < 0) ++negative;
  }
  return negative > 0 ? TInertiaAnswer::Unstable : TInertiaAnswer::Stable;
}

void SymmetrizeRows(MatrRPtr K, int n) {
  for (int p = 1; p <= n; ++p)
    for (int i = 1; i <= p; ++i) {
      K[p][i] = (K[i][p] + K[p][i]) / 2;
      K[i][p] = K[p][i];
    }
}

void ReductionStage(base::TProcessIndicator* Progress, const char* Stage) {
  if (!Progress) return;
  Progress->SetSubProcess(base::LocalisedStrings(1972) + Stage);
  Progress->SetPBPosition(0);
}

// K must be symmetric on entry, because the first pass solves with row p in place of column p.
// Both passes run with i ascending, so each step uses entries already solved, and First lets them
// skip the leading zeros of L. For n = 1, K = 8 and L = 2 give 4 and then 2, which is 8 / 2².
void ReduceByMassFactor(MatrRPtr K, MatrRPtr L, VectIPtr First, int n, base::TProcessIndicator* Progress) {
  // K := (L⁻¹·K)ᵀ row by row, then L⁻¹ over the columns: L⁻¹·K·L⁻ᵀ.
  ReductionStage(Progress, " (2 - 3)");
  for (int p = 1; p <= n; ++p) {
    if (Progress) Progress->SetPBPosition(p);
    VectRPtr row = K[p];
    for (int i = 1; i <= n; ++i) {
      double s = row[i];
      for (int j = First[i]; j < i; ++j) s -= L[i][j] * row[j];
      row[i] = s / L[i][i];
    }
  }
  ReductionStage(Progress, " (3 - 3)");
  for (int p = 1; p <= n; ++p) {
    if (Progress) Progress->SetPBPosition(p);
    for (int i = 1; i <= p; ++i) {
      double s = K[i][p];
      for (int j = First[i]; j < i; ++j) s -= L[i][j] * K[j][p];
      K[i][p] = s / L[i][i];
      // The mirror copy goes into the lower triangle, while later columns read their unsolved
      // input from the upper one, so no pending value is overwritten.
      K[p][i] = K[i][p];
    }
  }
}

namespace {
// The work matrices of ComputeLinearMatrices (the factor of M and the
// reduced stiffness), kept for the next call of the same order: fresh
// pages cost more than the reduction itself.
TSquareRows& WorkFactor() {
  static TSquareRows m;
  return m;
}
TSquareRows& WorkStiffness() {
  static TSquareRows m;
  return m;
}
// Rows of order n, all zero.
TSquareRows& Zeroed(TSquareRows& M, int n) {
  // Clearing matters when rows are reused: ComputeLinearMatrices fills only the lower triangle of
  // the factor, and old values would otherwise remain above it.
  if (M.Size() != n)
    M = TSquareRows(n);
  else
    for (int i = 1; i <= n; ++i) std::fill(&M[i][1], &M[i][1] + n, 0.0);
  return M;
}
}  // namespace

// Assigning empty objects releases the storage, so row pointers taken from these matrices earlier
// must not be used afterwards.
void FreeLinearWorkData() {
  WorkFactor() = TSquareRows();
  WorkStiffness() = TSquareRows();
}

// All values lie in one block, with row i + 1 starting at offset i·n: for n = 3 the second row
// begins at offset 3. Moving the object moves the vectors without relocating their storage, so the
// row pointers remain valid.
TSquareRows::TSquareRows(int n) : fN(n), fValues(size_t(n) * size_t(n)), fRows(size_t(n)) {
  for (int i = 0; i < n; ++i) fRows[size_t(i)] = VectRPtr(fValues.data() + size_t(i) * size_t(n));
}

// Solves K·x = λ·M·x by factorising M = L·Lᵀ, finding the eigenvalues of L⁻¹·K·L⁻ᵀ and
// transforming the vectors back. With SkipEquilibrium the matrices of an earlier call are used as
// they stand. A Stiffness passed in replaces BMatr and needs at least n rows, as its size is not
// known here.
bool ComputeLinearMatrices(int Tree, std::vector<double>& Frequencies, TSquareRows& Modes, bool NeedModes, int Count,
                           bool SkipEquilibrium, MatrRPtr Stiffness, base::TProcessIndicator* Progress) {
  TTreeInfo* tp = sim::GetTreeInfo(Tree);
  if (!tp || !sim::MainObject) return false;
  TTreeInfo& t = *tp;
  const bool many = sim::MainObject->NumberOfCoordinates() > 100 && !base::BatchMode;
  TCurrentProgress window(Progress, many && !Progress);
  base::TProcessIndicator* progress = window.Form();
  if (!SkipEquilibrium &&
      !SolveStaticEquilibrium(Tree, false, true, true, sim::ModelFlag1 || sim::ModelFlag3, {}, false, false, progress))
    return false;
  const int n = t.SizeGen;
  MatrRPtr stiffness = Stiffness ? Stiffness : BMatr;
  if (n < 1 || !MMatr || MMatrRows < n || !stiffness || (!Stiffness && BMatrRows < n)) return false;

  MatrRPtr A = Zeroed(WorkFactor(), n).M(), K = Zeroed(WorkStiffness(), n).M();
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      // The factorisation and reduction work in place, so both matrices are copied and MMatr stays
      // available to later callers.
      if (j <= i) A[i][j] = MMatr[i][j];
      K[i][j] = stiffness[i][j];
    }
  std::vector<int32_t> first(static_cast<size_t>(n)), last(static_cast<size_t>(n));
  VectIPtr First(first.data()), Last(last.data());
  numerics::RowProfileStarts(A, n, First);
  numerics::ProfileColumnEnds(n, First, Last);
  ReductionStage(progress, " (1 - 3)");
  int status = 0;
  numerics::ProfileCholeskyDecompose(A, n, status, First, Last, progress);
  bool result = status == 0;
  if (!result) {
    base::ShowSimulationError(4, "", 1);
  } else {
    SymmetrizeRows(K, n);
    // BMatr is left symmetrised for its later readers, whereas a stiffness matrix supplied by the
    // caller is not modified.
    if (!Stiffness) SymmetrizeRows(BMatr, n);
    ReduceByMassFactor(K, A, First, n, progress);
    // A negative Count asks for all modes; Count = 10 with n = 6 gives 6. The limit applies to the
    // modes, while the vector of frequencies has n entries in any case.
    int m = Count < 0 ? n : std::min(Count, n);
    std::vector<double> values(static_cast<size_t>(n));
    // The caller's rows of the same order are refilled.
    const bool callersRows = Modes.Size() == n;
    TSquareRows modes = NeedModes ? std::move(Zeroed(Modes, n)) : TSquareRows();
    double maxFrequency = -1.0;
    int wanted = m;
    // Values that are no numbers end the QR iteration: a failure, nothing
    // handed out (the caller's own rows given back).
    if (!numerics::QREigenSolve(n, VectRPtr(values.data()), K, modes.M(), NeedModes && m > 0, &wanted, &maxFrequency,
                                !sim::ModelFlag1, progress, nullptr)) {
      if (callersRows) Modes = std::move(modes);
      return false;
    }
    if (NeedModes) {
      if (progress) progress->SetPBPosition(0);
      for (int p = 1; p <= m; ++p) {
        if (progress) progress->SetPBPosition(p);
        VectRPtr x = modes[p];
        // Solves Lᵀ·x = y upwards from the last entry, which turns an eigenvector of the reduced
        // matrix into one of the original pair. Last[i] ends the sum where column i of the factor
        // has no more entries.
        for (int i = n; i >= 1; --i) {
          double s = x[i];
          for (int k = i + 1; k <= Last[i]; ++k) s -= A[k][i] * x[k];
          x[i] = s / A[i][i];
        }
        NormalizeByLargest(n, x);
      }
      Modes = std::move(modes);
    }
    // The sign of the eigenvalue survives the root: 9 gives 3 and -9 gives -3, so a negative
    // frequency marks an unstable direction.
    for (double& v : values) v = v >= 0 ? std::sqrt(v) : -std::sqrt(-v);
    Frequencies = std::move(values);
  }
  return result;
}

namespace {

// The state a run keeps between its steps, for a stability check made from
// user code during the run: every vector the equilibrium and the linear
// matrices write (coordinates, velocities, predictor copies, corrections,
// the acceleration predictor) and the evaluation modes of the model.
class TRunState {
 public:
  TRunState() {
    for (int i = 1; i <= sim::SimSubsystemCount(); ++i)
      if (TSimSubsystem* ss = sim::GetSimSubsystem(i)) {
        std::vector<double>& v = fSaved.emplace_back();
        // The vectors of a subsystem are laid end to end without separators. Restore depends on
        // Parts giving the same vectors in the same order and with the same lengths.
        for (const TPart& p : Parts(*ss)) v.insert(v.end(), &p.x[1], &p.x[1] + p.n);
      }
    fPredictorMode = sim::MainObject->GetMOPredictorMode();
    fRightEquations = sim::MainObject->GetMONRightEquations();
    if (TTreeInfo* t = sim::GetTreeInfo(1)) {
      fTreeRightEquations = t->NRightEquations();
      fSizeGen = t->SizeGen;
      fNIter = t->NIter;
      fAccelerations = t->AccelerationsComputed;
      if (t->DataSource) fData = *t->DataSource;
      // The markers of the coordinates as the run keeps them.
      ForEachTreeSubsystem(*t, [&](int, TSimSubsystem& ss) {
        for (int k = 1; k <= NCoord(ss) && ss.IndxG; ++k) fMarkers.push_back(ss.IndxG[k]);
      });
    }
  }
  // The subsystems present must be those of the constructor, since saved values are matched by
  // position and not by number.
  void Restore() {
    size_t at = 0;
    for (int i = 1; i <= sim::SimSubsystemCount(); ++i)
      if (TSimSubsystem* ss = sim::GetSimSubsystem(i)) {
        const std::vector<double>& v = fSaved[at++];
        size_t k = 0;
        for (const TPart& p : Parts(*ss))
          for (int j = 1; j <= p.n; ++j) p.x[j] = v[k++];
      }
    sim::MainObject->SetMOPredictorMode(fPredictorMode);
    sim::MainObject->SetMONRightEquations(fRightEquations);
    if (TTreeInfo* t = sim::GetTreeInfo(1)) {
      t->SetNRightEquations(fTreeRightEquations);
      t->SizeGen = fSizeGen;
      t->NIter = fNIter;
      t->AccelerationsComputed = fAccelerations;
      if (t->DataSource) *t->DataSource = fData;
      size_t m = 0;
      ForEachTreeSubsystem(*t, [&](int, TSimSubsystem& ss) {
        for (int k = 1; k <= NCoord(ss) && ss.IndxG && m < fMarkers.size(); ++k) ss.IndxG[k] = fMarkers[m++];
      });
    }
  }

 private:
  struct TPart {
    VectRPtr x;
    int n;
  };
  static std::vector<TPart> Parts(TSimSubsystem& ss) {
    sim::IntegrRec& in = ss.IntegrSet;
    const int nv = NVel(ss), nc = NCoord(ss);
    std::vector<TPart> r;
    // Velocity-sized and coordinate-sized vectors are listed with their own lengths. Null or empty
    // ones are dropped here, so saving and restoring both pass over them.
    for (const TPart& p : {TPart{ss.xss[1], nv}, TPart{ss.xss[2], nv}, TPart{in.pred_[1], nv}, TPart{in.pred_[2], nv},
                           TPart{in.w_[3][1], nv}, TPart{in.w_[3][2], nv}, TPart{in.dx[1], nv}, TPart{in.dx[3], nc},
                           TPart{in.accVec, nc}})
      if (p.x && p.n > 0) r.push_back(p);
    return r;
  }
  std::vector<std::vector<double>> fSaved;
  bool fPredictorMode = false;
  int fRightEquations = 1, fTreeRightEquations = 1, fSizeGen = 0, fNIter = 0;
  std::vector<int32_t> fMarkers;
  bool fAccelerations = false;
  sim::CommonDataRec fData;
};

}  // namespace

// Stable means that every root of the first-order system has a negative real part. Roots with real
// parts -0.2 and -3 give MaxRealPart = -0.2 and true; a root at 0 gives false. If no roots were
// found, MaxRealPart stays at -1e100 and the result is false.
bool VerifyStability(double& MaxRealPart) {
  MaxRealPart = -1e100;
  if (!sim::MainObject || !sim::GetTreeInfo(1)) return false;
  const bool inRun = sim::IntegrationRunning;
  // The state has to be taken before the matrix is built, since that moves coordinates and
  // velocities. It is written back only if an integration run was active on entry.
  TRunState state;
  sim::LinearizationMode = 2;
  numerics::PMCMatrix A = nullptr;
  bool result = false;
  if (BuildFirstOrderMatrix(1, A, nullptr)) {
    // The size is read after the matrix has been built, because the order must be that of the tree
    // just solved. Each generalized coordinate contributes two states.
    const int n2 = 2 * sim::GetTreeInfo(1)->SizeGen;
    MatrRPtr a = numerics::MatrixRowTable(A);
    std::vector<double> re(static_cast<size_t>(n2)), im(static_cast<size_t>(n2));
    Vect2RPtr roots{};
    roots[0] = VectRPtr(re.data());
    roots[1] = VectRPtr(im.data());
    if (QREigenvalues(n2, a, roots, nullptr, nullptr)) {
      for (double r : re) MaxRealPart = std::max(MaxRealPart, r);
      result = n2 > 0 && MaxRealPart < 0;
    }
  }
  numerics::DeleteMatrix(A);
  sim::LinearizationMode = 0;
  if (inRun) state.Restore();
  return result;
}

double StableVelocity() { return 0; }

float FrequencyUnitFactor() { return 1.0f; }

namespace {

// Adapts the reference parameter to a pointer for the table of callbacks; the caller may pass null
// when only the answer is wanted.
extlib::TBoolean VerifyStabilitySlot(double* MaxRealRoot) {
  double v = -1e100;
  const bool ok = VerifyStability(v);
  if (MaxRealRoot) *MaxRealRoot = v;
  return ok;
}

double StableVelocitySlot() { return StableVelocity(); }

}  // namespace

// The matrix pointers are cleared without freeing anything, so this has to run before the first
// matrix is allocated.
void StartLinearMatricesModule() {
  BMatr = DMatr = MMatr = MatrRPtr();
  BMatrRows = DMatrRows = MMatrRows = 0;
  sim::MassMatrixSingular = false;
  extlib::GetVarsProc.VerifyStability = VerifyStabilitySlot;
  extlib::GetVarsProc.StableVelocity = StableVelocitySlot;
  EquilibriumServices().LinearMatrices = ComputeLinearMatrixStage;
}

}  // namespace zq::linan
