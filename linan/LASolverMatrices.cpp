// The linearised matrices of the linear-analysis solver: the generalized
// mass, damping and stiffness matrices at the current state, the first-order
// system matrix and its projection on the lowest modes, the natural
// frequencies with approximate modal damping, and the generalized loads of
// harmonic excitations.

#include <algorithm>
#include <functional>
#include <cmath>
#include <memory>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ProcessIndicator.h"
#include "linan/ArpackEigen.h"
#include "linan/ExcitationForce.h"
#include "linan/LASolver.h"
#include "linan/LASolverState.h"
#include "linan/LinearMatrices.h"
#include "linan/TreeCoordinates.h"
#include "linan/VibrationSolver.h"
#include "numerics/DoHolets.h"
#include "numerics/DyxLin.h"
#include "numerics/LinMatr.h"
#include "numerics/VecMat6.h"
#include "platform/Application.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/RunPasses.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::linan {

using numerics::MatrRPtr;
using numerics::TMatrixProfiled;
using numerics::VectIPtr;
using numerics::VectRPtr;
using sim::TSimSubsystem;
using sim::TTreeInfo;

namespace {

// The element-wise solver's matrices and loads are not reachable from
// here: the path is refused with its message.
bool RefuseElementWisePath() {
  base::ShowProgramMessage(base::LocalisedStrings(12640), base::mtError, {base::mbOK});
  return false;
}

// The coordinates, velocities and their predicted copies of every
// subsystem, to be put back exactly.
class TEntryState {
 public:
  // Stores the values subsystem by subsystem, and within each in the order Parts gives. They carry
  // no labels, so Restore relies on the same walk: the subsystems, their NVel and their null
  // pointers must not change in between.
  TEntryState() {
    for (int i = 1; i <= sim::SimSubsystemCount(); ++i)
      if (TSimSubsystem* ss = sim::GetSimSubsystem(i))
        for (VectRPtr x : Parts(*ss)) fValues.insert(fValues.end(), &x[1], &x[1] + NVel(*ss));
  }
  void Restore() const {
    size_t at = 0;
    for (int i = 1; i <= sim::SimSubsystemCount(); ++i)
      if (TSimSubsystem* ss = sim::GetSimSubsystem(i))
        for (VectRPtr x : Parts(*ss))
          for (int j = 1; j <= NVel(*ss) && at < fValues.size(); ++j) x[j] = fValues[at++];
  }

 private:
  // Gives the non-null blocks only, each 1-based with NVel values. A subsystem of 6 velocities
  // with all four blocks takes 24 places in fValues, and one without velocities takes none.
  static std::vector<VectRPtr> Parts(TSimSubsystem& ss) {
    std::vector<VectRPtr> r;
    for (VectRPtr x : {ss.xss[1], ss.xss[2], ss.IntegrSet.pred_[1], ss.IntegrSet.pred_[2]})
      if (x && NVel(ss) > 0) r.push_back(x);
    return r;
  }
  std::vector<double> fValues;
};

// A square matrix of order n over full rows, made or remade when missing or
// of another order.
TMatrixProfiled& SquareMatrix(std::unique_ptr<TMatrixProfiled>& M, int n, bool Symmetric) {
  // A matrix that fits is kept with its old contents, so a caller that does not fill every element
  // must clear it first, as the system matrices do with Is_0.
  if (!M || M->Size != n || M->ProfiledMemory)
    M = std::make_unique<TMatrixProfiled>(n, MatrRPtr(), Symmetric, 0.0, false, 2);
  return *M;
}

// The factor of a symmetric profiled matrix, made (kept beside it) when it
// is not decomposed yet; code 4 and null when it is not positive definite.
MatrRPtr MassFactor(TMatrixProfiled& M, base::TProcessIndicator* Progress) {
  // The factor stays in M and is reused by the next call. Whoever changes the values of M must
  // therefore reset Decomposed, as ComputeSelectedMatricies does, or the solves would use the old
  // mass.
  if (!M.Decomposed) {
    M.CreateProfiles();
    if (M.DoDecomposition(true, Progress) != 0) {
      base::ShowSimulationError(4, "", 1);
      return MatrRPtr();
    }
  }
  return M.DecomposedMatrix();
}

void Bar(base::TProcessIndicator* Progress, int k, int n) {
  if (Progress && n > 0) Progress->SetPBPosition(int(std::lround(100.0 * k / n)));
}

// y := A x over the row indices of A's sparse indexing.
void SparseMul(TMatrixProfiled& A, const double* x, std::vector<double>& y) {
  // Needs SetSparseIndexing(true) on A beforehand. The stored column numbers are 1-based while x
  // starts at 0, hence x[j - 1].
  const int n = A.Size;
  y.assign(size_t(n), 0.0);
  for (int i = 1; i <= n; ++i) {
    double s = 0;
    for (int j : A.SparseIndices[size_t(i - 1)]) s += A.Matrix[i][j] * x[j - 1];
    y[size_t(i - 1)] = s;
  }
}

double Dot(const double* a, const std::vector<double>& b) {
  double s = 0;
  for (size_t i = 0; i < b.size(); ++i) s += a[i] * b[i];
  return s;
}

}  // namespace

// With roots 3, 5 and 40 rad/s, FreqMax 1 gives the limit 6.28 and 2 modes. FreqMax 0.1 gives the
// limit 0.63 and no mode, raised to 2, and FreqMax 10 gives all 3. A single root above the limit
// passes through 2 and is clamped back to 1.
int CountModesBelowFrequency(const std::vector<double>& Roots, double FreqMax) {
  const int n = int(Roots.size());
  if (n < 1) return 0;
  const double limit = 2 * M_PI * FreqMax;
  int a = 0;
  for (int i = 0; i < n; ++i)
    if (Roots[size_t(i)] <= limit) a = i + 1;
  if (a < n) a = std::max(a, 2);
  return std::clamp(a, 1, n);
}

// ---------------------------------------------------------------- mass

void TLASolver::ComputeGeneralizedMassMatrix(MatrRPtr MMatrix) { ComputeReducedMassMatrix(MMatrix); }

// The subsystem mass matrices are a by-product of a right-hand side pass, so a full pass is run
// just to form them. It overwrites B0, so a base vector needed for finite differences must be
// computed after this call.
bool TLASolver::ComputeMassMatrix(MatrRPtr MMatrix) {
  if (UsePPLinearization) return RefuseElementWisePath();
  const uint8_t mode = sim::LinearizationMode;
  if (mode == 5) sim::LinearizationMode = 2;
  ComputeRightHandSide(&B0, false, -1, {});
  sim::LinearizationMode = mode;
  ComputeGeneralizedMassMatrix(MMatrix);
  return true;
}

// ---------------------------------------------------------------- all matrices

void TLASolver::AbandonLAComputation() {
  // Puts back flags and modes only. Coordinates and velocities stay as the failed preparation left
  // them, which is why ComputeMatricesInto restores its entry state right after this call.
  if (!sim::MainObject) return;
  sim::TMainObject& mo = *sim::MainObject;
  mo.MOCutForcesCalculation = cfsave;
  sim::LAComputing = false;
  mo.SetMOPredictorMode(false);
  for (int i = 1; i <= sim::SimSubsystemCount(); ++i)
    if (TSimSubsystem* ss = sim::GetSimSubsystem(i)) ss->RemoveCutGearing();
  sim::IntegrationMethod = aMethUse;
  sim::LinearizationMode = 0;
}

// The order is found only inside the computation and is ignored here, so the caller's rows must
// already have room for the generalized count that will result.
bool TLASolver::ComputeAllMatrices(MatrRPtr M, MatrRPtr D, MatrRPtr C, MatrRPtr Cc, bool DCalc, bool CCalc,
                                   bool CcCalc) {
  return ComputeMatricesInto([&](int) { return TMatrixRows{M, D, C, Cc}; }, DCalc, CCalc, CcCalc);
}

// Runs in a fixed order: preparation, constraint matrices, mass, then D and C against one base
// vector, and last Cc against a second one at zero velocities. Rows is asked for the target
// matrices once their order is known, and a null row pointer skips that matrix.
bool TLASolver::ComputeMatricesInto(const std::function<TMatrixRows(int n)>& Rows, bool DCalc, bool CCalc,
                                    bool CcCalc) {
  if (!ModelMatches()) return false;
  // A linear analysis (a kind the caller set stays).
  const sim::TCalculationKindScope kind(sim::TCalculationKindScope::StaticAnalysisKind);
  sim::TMainObject& mo = *sim::MainObject;
  TTreeInfo& t = *sim::GetTreeInfo(1);
  // Taken before the preparation, which may already have moved coordinates by the time it fails.
  // It is used on that failure path only; the normal path puts the velocities back through
  // ReStoreVelocity.
  const TEntryState entry;
  sim::LinearizationMode = 2;
  // A state whose constraints cannot be met is not linearised.
  if (!PrepareLAComputation()) {
    AbandonLAComputation();
    entry.Restore();
    return false;
  }
  // Pairs with ReStoreVelocity at the end, because the Cc pass below sets the velocities to zero.
  mo.StoreVelocity();
  mo.MOCutForcesCalculation = true;
  ComputeConstraintMatrices(true);
  mo.MOCutForcesCalculation = false;
  // ComputeConstraintMatrices(true) has just chosen the generalized coordinates, so
  // fGeneralizedSize is valid from here on and matrices can be made to fit it.
  const TMatrixRows rows = Rows(fGeneralizedSize);
  // Must come before ComputeBaseVector: the mass pass writes B0, which the finite differences then
  // use as their unperturbed vector.
  if (rows.M) ComputeMassMatrix(rows.M);
  GlobalCoordinateIndex = -1;
  bool result = true;
  if (DCalc || CCalc || CcCalc) {
    // One base vector serves both D and C, as both are taken in mode 2 at the current velocities
    // and each perturbed coordinate is put back.
    result = ComputeBaseVector();
    if (Progress) Progress->SetProcessText(base::LocalisedStrings(1972));
    // Captures result by reference, so after one failed matrix the later ones are no longer
    // computed.
    auto columns = [&](MatrRPtr X, bool Coordinate, int Caption) {
      if (Progress) {
        Progress->SetSubProcess(base::LocalisedStrings(Caption));
        Progress->SetPBPosition(0);
      }
      if (result && X) result = ComputeMartixByFiniteDifferences(X, Coordinate);
    };
    if (DCalc) columns(rows.D, false, 1975);
    if (CCalc) columns(rows.C, true, 1974);
    // Comes last since D and C need the velocities that are zeroed here. B0 still belongs to the
    // moving state in mode 2, so it is formed again; differences against the old one would mix two
    // states in every column.
    if (CcCalc) {
      mo.SetZeroVelocities();
      t.Xss2Pred(true);
      sim::LinearizationMode = 1;
      if (result) result = ComputeBaseVector();
      columns(rows.Cc, true, 1974);
    }
  }
  if (Progress) Progress->SetPBPosition(0);
  GlobalCoordinateIndex = -1;
  // Reached after a failed column as well, so the integration method, the mode and the velocities
  // are put back whatever the result.
  FinishLAComputation();
  sim::IntegrationMethod = aMethUse;
  sim::LinearizationMode = 0;
  mo.ReStoreVelocity();
  return result;
}

bool TLASolver::ComputeSelectedMatricies(std::unique_ptr<TMatrixProfiled>& M, std::unique_ptr<TMatrixProfiled>& D,
                                         std::unique_ptr<TMatrixProfiled>& C, std::unique_ptr<TMatrixProfiled>& Cc,
                                         bool DCalc, bool CCalc, bool CcCalc) {
  if (UsePPLinearization) return RefuseElementWisePath();
  // The matrices take the order of the generalized coordinates found.
  auto rows = [&](int n) {
    // Returns null for a matrix that was not asked for, and for an order of zero;
    // ComputeMatricesInto then leaves it out. M is made every time, whatever the three flags say.
    auto made = [n](std::unique_ptr<TMatrixProfiled>& X, bool Asked, bool Symmetric) {
      return Asked && n > 0 ? SquareMatrix(X, n, Symmetric).Matrix : MatrRPtr();
    };
    // The values are about to be refilled, so a factor from an earlier call no longer belongs to
    // them.
    if (M) M->Decomposed = false;
    return TMatrixRows{made(M, true, true), made(D, DCalc, false), made(C, CCalc, false), made(Cc, CcCalc, false)};
  };
  const bool result = ComputeMatricesInto(rows, DCalc, CCalc, CcCalc);
  // The lower triangle mirrored; the profiles of what was filled.
  if (M && M->Size == fGeneralizedSize) M->SetMatrix(M->Matrix, true, true, 2);
  // GetFrequencies copies the stiffness only between the row bounds IndHorL and IndHorR, so these
  // must be found again from the new values. Matrices that were not asked for are left alone.
  for (auto* X : {DCalc ? D.get() : nullptr, CCalc ? C.get() : nullptr, CcCalc ? Cc.get() : nullptr})
    if (X) X->CreateProfiles();
  return result;
}

// ---------------------------------------------------------------- system matrices

bool TLASolver::GetLASystemMatrix(TMatrixProfiled* M, TMatrixProfiled* D, TMatrixProfiled* C,
                                  std::unique_ptr<TMatrixProfiled>& LASystemMatrix) {
  // Works column by column: column k of C, and of D when damping is used, is solved with the
  // factor of M and stored negated. For n = 1 with M = 2, D = 4 and C = 8, the result is [0 1; -4
  // -2].
  if (!M || !C || C->Size != M->Size) return false;
  const int n = M->Size;
  const MatrRPtr L = MassFactor(*M, Progress);
  if (!L) return false;
  TMatrixProfiled& S = SquareMatrix(LASystemMatrix, 2 * n, false);
  // The loop writes only the unit diagonal and the lower blocks. The upper left block, and the
  // lower right one without damping, are zero only because of this call.
  S.Is_0();
  const bool damping = D && D->Size == n && !SkipDampingMatrix;
  std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
  if (Progress) Progress->SetPBPosition(0);
  for (int k = 1; k <= n; ++k) {
    S.Matrix[k][n + k] = 1;
    for (int i = 1; i <= n; ++i) {
      x[size_t(i - 1)] = C->Matrix[i][k];
      if (damping) y[size_t(i - 1)] = D->Matrix[i][k];
    }
    // The solver takes 1-based right-hand sides and overwrites them with the solutions. The
    // damping column is second, so passing a count of 1 leaves it out.
    numerics::Vec3RPtr B{};
    B[1] = VectRPtr(x.data());
    B[2] = VectRPtr(y.data());
    int status = 0;
    numerics::ProfileCholeskySolveMulti(L, B, n, damping ? 2 : 1, status, M->IndHorL, M->IndHorR, false, true);
    for (int i = 1; i <= n; ++i) {
      S.Matrix[n + i][k] = -x[size_t(i - 1)];
      if (damping) S.Matrix[n + i][n + k] = -y[size_t(i - 1)];
    }
    Bar(Progress, k, n);
  }
  S.CreateProfiles();
  return true;
}

bool TLASolver::GetLASystemMatrixMC(TMatrixProfiled* M, TMatrixProfiled* C,
                                    std::unique_ptr<TMatrixProfiled>& LASystemMatrix) {
  // Unlike the first-order matrix this one carries no minus sign, so its eigenvalues are the
  // squares of the undamped frequencies: M = 2 and C = 8 give 4, that is 2 rad/s.
  if (!M || !C || C->Size != M->Size) return false;
  const int n = M->Size;
  const MatrRPtr L = MassFactor(*M, Progress);
  if (!L) return false;
  TMatrixProfiled& S = SquareMatrix(LASystemMatrix, n, false);
  S.Is_0();
  std::vector<double> x(static_cast<size_t>(n));
  for (int k = 1; k <= n; ++k) {
    for (int i = 1; i <= n; ++i) x[size_t(i - 1)] = C->Matrix[i][k];
    numerics::Vec3RPtr B{};
    B[1] = VectRPtr(x.data());
    int status = 0;
    numerics::ProfileCholeskySolveMulti(L, B, n, 1, status, M->IndHorL, M->IndHorR, false, true);
    for (int i = 1; i <= n; ++i) S.Matrix[i][k] = x[size_t(i - 1)];
    Bar(Progress, k, n);
  }
  S.CreateProfiles();
  return true;
}

// The modes come from M and Cc, but C and D are what is projected on them. The basis is thus that
// of the undamped system, while the result still holds the velocity-dependent part of C and the
// damping.
bool TLASolver::GetLAApproximateSystemMatrix(TMatrixProfiled* M, TMatrixProfiled* D, TMatrixProfiled* C,
                                             TMatrixProfiled* Cc, std::unique_ptr<TMatrixProfiled>& LASystemMatrix,
                                             double FreqMax, int NumFrequencies, int) {
  if (!M || !C || !Cc || C->Size != M->Size || Cc->Size != M->Size) return false;
  const int n = M->Size;
  // The modes, each of n values.
  std::vector<std::vector<double>> modes;
  int a = 0;
  // For n = 10, NumFrequencies 0 computes all modes and cuts them by FreqMax, 4 takes the Lanczos
  // branch, and 12 keeps all 10 modes and ignores FreqMax.
  if (NumFrequencies <= 0 || NumFrequencies >= n) {
    std::vector<double> roots;
    TSquareRows shapes;
    // A negative count asks for all shapes. On return it holds the number computed, which limits a
    // below so that no missing shape is copied.
    int count = -1;
    double maxFrequency = -1.0;
    if (!GetFrequencies(M, nullptr, Cc, true, roots, shapes, true, nullptr, count, maxFrequency, false, nullptr))
      return false;
    a = NumFrequencies >= n ? n : CountModesBelowFrequency(roots, FreqMax);
    a = std::min(a, count);
    for (int i = 1; i <= a; ++i) modes.emplace_back(&shapes[i][1], &shapes[i][1] + n);
  } else {
    // The bar cannot follow ARPACK's iterations: only the captions change.
    if (Progress) {
      Progress->SetProcessText(base::LocalisedStrings(1982));
      Progress->SetSubProcess("Calculations by the method of Lanczos");
      platform::ProcessMessages();
    }
    std::vector<double> roots;
    const bool ok = ArpackEigenFrequencies(M, Cc, n, NumFrequencies, roots, modes, true, true, 0.0);
    if (!ok) return false;
    a = NumFrequencies;
  }
  if (a < 1) return false;
  TMatrixProfiled& S = SquareMatrix(LASystemMatrix, 2 * a, false);
  S.Is_0();
  if (Progress) {
    Progress->SetSubProcess(base::LocalisedStrings(1972));
    Progress->SetProcessText(base::LocalisedStrings(1973));
    Progress->SetPBPosition(0);
  }
  const bool damping = D && D->Size == n && !SkipDampingMatrix;
  std::vector<TMatrixProfiled*> indexed{M, C};
  if (damping) indexed.push_back(D);
  for (TMatrixProfiled* X : indexed) X->SetSparseIndexing(true);
  // The products of every mode with M, C and D once; the projections are
  // their dot products.
  std::vector<std::vector<double>> MPhi(static_cast<size_t>(a)), CPhi(static_cast<size_t>(a)),
      DPhi(static_cast<size_t>(damping ? a : 0));
  for (int j = 0; j < a; ++j) {
    SparseMul(*M, modes[size_t(j)].data(), MPhi[size_t(j)]);
    SparseMul(*C, modes[size_t(j)].data(), CPhi[size_t(j)]);
    if (damping) SparseMul(*D, modes[size_t(j)].data(), DPhi[size_t(j)]);
  }
  for (int i = 1; i <= a; ++i) {
    const double* phi = modes[size_t(i - 1)].data();
    S.Matrix[i][a + i] = 1;
    // The modes are orthogonal with respect to M, so the projected mass matrix is diagonal.
    // Dividing row i by its own modal mass replaces a solve, and the shapes need no particular
    // scaling.
    const double m = Dot(phi, MPhi[size_t(i - 1)]);
    for (int j = 1; j <= a; ++j) {
      // All pairs i, j are kept: the modes make Cc diagonal, but not C or D in general.
      S.Matrix[a + i][j] = -Dot(phi, CPhi[size_t(j - 1)]) / m;
      if (damping) S.Matrix[a + i][a + j] = -Dot(phi, DPhi[size_t(j - 1)]) / m;
    }
    Bar(Progress, i, a);
  }
  // The indices would not follow later changes of the matrices.
  for (TMatrixProfiled* X : indexed) X->SetSparseIndexing(false);
  S.CreateProfiles();
  return true;
}

// ---------------------------------------------------------------- frequencies

bool TLASolver::GetStiffnessForFrequencies(TMatrixProfiled& Stiffness) {
  if (!ModelMatches()) return false;
  const sim::TCalculationKindScope kind(sim::TCalculationKindScope::StaticAnalysisKind);
  if (!PrepareLAComputation()) return false;
  ComputeConstraintMatrices(true);
  // The generalized coordinates were just chosen anew, so their count can differ from the order of
  // the caller's matrix, whose rows would then not fit the columns.
  if (fGeneralizedSize != Stiffness.Size || !ComputeBaseVector()) {
    FinishLAComputation();
    return false;
  }
  const bool ok = ComputeMartixByFiniteDifferences(Stiffness.Matrix, true);
  Stiffness.CreateProfiles();
  return ok;
}

// Solves K x = w2 M x by way of M = L Lᵀ: K becomes the standard matrix L^-1 K L^-T, the QR method
// gives its eigenvalues, and a back solve with Lᵀ turns its vectors into mode shapes. For M = 2
// and K = 8 the reduced matrix is 4 and the root 2 rad/s.
bool TLASolver::GetFrequencies(TMatrixProfiled* MassMatrix, TMatrixProfiled* DampingMatrix,
                               TMatrixProfiled* StiffnessMatrix, bool MatrComputed, std::vector<double>& Root,
                               TSquareRows& EVectors, bool CalcVectors, numerics::TQRTransformPtr QRTPtr,
                               int& nEVectors, double& aMaximalFrequency, bool NeedShowMessage,
                               std::vector<int>* hComputedModes) {
  if (!MassMatrix || !StiffnessMatrix || StiffnessMatrix->Size != MassMatrix->Size) return false;
  // Given matrices may come from inside another computation (an element
  // template refreshed within an equilibrium): its mode is left to it.
  const uint8_t entryMode = sim::LinearizationMode;
  // Done in a destructor so that each of the early returns below leaves the right mode too.
  struct TModeBack {
    uint8_t Mode;
    ~TModeBack() { sim::LinearizationMode = Mode; }
  } back{MatrComputed ? entryMode : uint8_t(0)};
  sim::LinearizationMode = 1;
  const int n = MassMatrix->Size;
  if (n < 1) return false;
  if (!MatrComputed && !GetStiffnessForFrequencies(*StiffnessMatrix)) return false;

  // A copy, because the reduction and the QR method work in place while the caller's stiffness is
  // still needed for the damping ratios.
  TSquareRows K(n);
  for (int i = 1; i <= n; ++i)
    for (int j = StiffnessMatrix->IndHorL[i]; j <= StiffnessMatrix->IndHorR[i]; ++j)
      K[i][j] = StiffnessMatrix->Matrix[i][j];
  if (CalcVectors && EVectors.Size() != n) EVectors = TSquareRows(n);

  // M = L Lᵀ: the caller's factor, or one of a dense copy made here.
  TSquareRows factor;
  std::vector<int32_t> first, last;
  MatrRPtr L;
  VectIPtr First, Last;
  // L, First and Last must come from the same matrix: the reduction uses First and the back solve
  // uses Last. The other branch factorises a copy, so the caller's mass matrix stays undecomposed.
  if (MassMatrix->Decomposed) {
    L = MassMatrix->DecomposedMatrix();
    First = MassMatrix->IndHorL;
    Last = MassMatrix->IndHorR;
  } else {
    factor = TSquareRows(n);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= i; ++j) factor[i][j] = MassMatrix->Matrix[i][j];
    first.assign(size_t(n), 0);
    last.assign(size_t(n), 0);
    First = VectIPtr(first.data());
    Last = VectIPtr(last.data());
    numerics::RowProfileStarts(factor.M(), n, First);
    numerics::ProfileColumnEnds(n, First, Last);
    ReductionStage(Progress, " (1 - 3)");
    int status = 0;
    numerics::ProfileCholeskyDecompose(factor.M(), n, status, First, Last, Progress);
    if (status != 0) {
      base::ShowSimulationError(4, "", 1);
      return false;
    }
    L = factor.M();
  }
  // Forward differences do not give an exactly symmetric stiffness, and the reduction by the mass
  // factor yields a symmetric matrix only from a symmetric one.
  SymmetrizeRows(K.M(), n);
  // Kept before the reduction overwrites K, since the correction procedure receives the stiffness
  // in generalized coordinates.
  TSquareRows Kc;
  if (onCorrectFrequencyProc) {
    Kc = TSquareRows(n);
    for (int i = 1; i <= n; ++i) std::copy_n(&K[i][1], n, &Kc[i][1]);
  }
  ReduceByMassFactor(K.M(), L, First, n, Progress);

  if (int(Root.size()) != n) Root.assign(size_t(n), 0.0);
  // For n = 10, a wanted count of -1 or 25 becomes 10 and 3 stays 3; without CalcVectors it is 0.
  int nEV = !CalcVectors ? 0 : nEVectors >= 0 ? std::min(nEVectors, n) : n;
  if (!numerics::QREigenSolve(n, VectRPtr(Root.data()), K.M(), CalcVectors ? EVectors.M() : MatrRPtr(), CalcVectors,
                              &nEV, &aMaximalFrequency, NeedShowMessage && !sim::ModelFlag1, Progress, QRTPtr))
    return false;
  if (!CalcVectors) nEV = 0;
  nEVectors = nEV;

  // With QRTPtr given and no correction procedure, the back solve is skipped and the shapes are
  // not yet in generalized coordinates. When it does run with QRTPtr, hComputedModes marks each
  // shape it has finished.
  if ((CalcVectors && !QRTPtr) || onCorrectFrequencyProc) {
    if (Progress) Progress->SetPBPosition(0);
    for (int j = 1; j <= nEV; ++j) {
      numerics::EigenvectorBackSolve(n, EVectors[j], L, Last, QRTPtr);
      if (hComputedModes && QRTPtr && size_t(j) <= hComputedModes->size()) (*hComputedModes)[size_t(j - 1)] = 1;
      Bar(Progress, j, nEV);
    }
  }

  if (onCorrectFrequencyProc) {
    // The correction procedure gets plain rows, so the full matrix is built from the lower
    // triangle.
    TSquareRows Md(n);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= i; ++j) Md[i][j] = Md[j][i] = MassMatrix->Matrix[i][j];
    onCorrectFrequencyProc(this, n, Md.M(), Kc.M(), CalcVectors ? EVectors.M() : MatrRPtr(), Root, Progress,
                           ApproximateDampingRatio ? &DampingRatio : nullptr);
  } else if (ApproximateDampingRatio && DampingMatrix && DampingMatrix->Size == n && CalcVectors) {
    // Entries past the computed shapes stay 0, so the vector always has n values here.
    DampingRatio.assign(size_t(n), 0.0);
    for (int j = 1; j <= nEV; ++j) {
      const VectRPtr phi = EVectors[j];
      const double m = MassMatrix->V_Matr_V(phi, phi), d = DampingMatrix->V_Matr_V(phi, phi),
                   k = StiffnessMatrix->V_Matr_V(phi, phi);
      // Each mode is treated as a single oscillator, ignoring damping between modes. With m = 2, d
      // = 4 and k = 50, w2 is 25 and the ratio 100 * 4 / (2 * 2 * 5) = 20 percent. With k = 1, w2
      // = 0.5 is below d * d / (4 * m * m) = 1, so the mode is overdamped and gets 100. A mode
      // with w2 not above zero does not oscillate and gets 0.
      const double w2 = k / m;
      double ratio = 0;
      if (w2 <= 0)
        ratio = 0;
      else if (w2 - d * d / (4 * m * m) < 0)
        ratio = 100;
      else
        ratio = 100 * d / (2 * m * std::sqrt(w2));
      DampingRatio[size_t(j - 1)] = ratio;
    }
  }
  // Must stay last: the correction procedure above expects eigenvalues. An eigenvalue of 16
  // becomes 4 and one of -9 becomes -3, so the sign still shows an unstable mode.
  for (double& r : Root) r = r >= 0 ? std::sqrt(r) : -std::sqrt(std::fabs(r));
  return true;
}

// ---------------------------------------------------------------- excitation loads

bool TLASolver::ComputeExcitationLoad(const TExcitationLoad& Excitation, const numerics::TVector3& Vector,
                                      std::vector<double>& R) {
  if (UsePPLinearization) return RefuseElementWisePath();
  sim::TSimCustomBody* body = Excitation.GetSimBody();
  if (!ModelMatches() || !body) return false;
  // Only the direction of Vector counts; its length is normalised away, and amplitudes are applied
  // by the caller.
  const numerics::TVector3 d = body->GetAi0Body().T_mul(Vector.Normalized());
  // BVect serves as work space here, so right-hand sides held in it are lost.
  for (std::vector<double>& row : BVect) std::fill(row.begin(), row.end(), 0.0);
  const int s = body->subsIndex;
  TSimSubsystem* ss = sim::GetSimSubsystem(s);
  if (ss && size_t(s - 1) < BVect.size()) {
    std::vector<double>& row = BVect[size_t(s - 1)];
    numerics::TVector3 r(0.0);
    body->GetBodyPoint(Excitation.GetPoint(), r, -1, false);
    // A unit force at r does the virtual work d·(t + r' x r) = d·t + r'·(r x d) for a translation
    // t and a rotation r'. For r = (0, 2, 0) and d = (1, 0, 0) the moment is (0, 0, -2).
    const numerics::TVector3 moment = r.x(d);
    // Visits only the coordinates listed for the body, whose numbers are 1-based within its
    // subsystem; the rest of the row stays zero.
    for (int a : body->CoordArray) {
      if (a < 1 || size_t(a) > ss->SJointMatrix.size() || size_t(a) > row.size()) continue;
      const numerics::TVector6& S = ss->SJointMatrix[size_t(a - 1)];
      row[size_t(a - 1)] += Excitation.GetIsForce() ? d.mul(S.t) + moment.mul(S.r) : d.mul(S.r);
    }
  }
  int count = 0;
  ReduceToGeneralized(BVect, R, count);
  return count == fGeneralizedSize;
}

void TLASolver::GetKinematicExcitation(TExcitationLoad& E) {
  const double phi = E.GetPhase() * 0.017453292519943295, A = E.GetAmplitude();
  const double c = std::cos(phi), s = std::sin(phi);
  const size_t n = size_t(fGeneralizedSize);
  // The results of ComputeExcitationLoad are not tested below; a load that could not be formed
  // leaves these zeros or those of the local vectors.
  E.GEVectorS.assign(n, 0.0);
  E.GEVectorC.assign(n, 0.0);
  switch (E.GetExcitationType()) {
    case exctForce: {
      std::vector<double> load(n, 0.0);
      ComputeExcitationLoad(E, E.GetEVector(), load);
      for (size_t i = 0; i < n && i < load.size(); ++i) {
        // Splits A sin(wt + phi) into A cos(phi) sin(wt) + A sin(phi) cos(wt). A phase of 90
        // degrees therefore puts the whole load into GEVectorC.
        E.GEVectorS[i] = load[i] * c * A;
        E.GEVectorC[i] = load[i] * s * A;
      }
      break;
    }
    case exctKinematic:
      // Only the load of the unit direction is stored; neither amplitude nor phase is applied
      // here.
      ComputeExcitationLoad(E, E.GetEVector(), E.GEVectorC);
      break;
    case exctInertia: {
      std::vector<double> ls(n, 0.0), lc(n, 0.0);
      ComputeExcitationLoad(E, E.GetEInert(1), ls);
      ComputeExcitationLoad(E, E.GetEInert(2), lc);
      for (size_t i = 0; i < n && i < ls.size() && i < lc.size(); ++i) {
        // These are the sine and cosine parts of A (ls cos(wt + phi) + lc sin(wt + phi)). At zero
        // phase lc alone gives GEVectorS and ls alone gives GEVectorC; at 90 degrees they become
        // -ls and lc.
        E.GEVectorS[i] = (lc[i] * c - ls[i] * s) * A;
        E.GEVectorC[i] = (ls[i] * c + lc[i] * s) * A;
      }
      break;
    }
  }
}

// Reads the right-hand sides the tree holds and evaluates nothing, so a right-hand side pass for
// the wanted state must come first.
void TLASolver::GetforceExcitation(std::vector<double>& Force) {
  TTreeInfo* t = sim::GetTreeInfo(1);
  if (!ModelMatches() || !t) return;
  for (int i = 1; i <= sim::SimSubsystemCount(); ++i) {
    std::vector<double>& row = BVect[size_t(i - 1)];
    // Subsystems that the tree walk does not reach, or whose vector is null, then contribute zero
    // instead of old values.
    std::fill(row.begin(), row.end(), 0.0);
  }
  ForEachTreeSubsystem(*t, [&](int s, TSimSubsystem& ss) {
    std::vector<double>& row = BVect[size_t(ss.ssIndex - 1)];
    const VectRPtr b = t->SBVect[size_t(s - 1)][2];
    if (!b) return;
    // The tree's vectors are 1-based, the rows of BVect 0-based.
    for (size_t j = 0; j < row.size(); ++j) row[j] = -b[int(j) + 1];
  });
  int count = 0;
  ReduceToGeneralized(BVect, Force, count);
}

// ---------------------------------------------------------------- animation

void TLASolver::StartAnimateVibrations() {
  for (const auto& e : VibrationSolver->ForceList)
    if (e->Enabled()) e->Arrow.Caption = e->AnimationCaption();
}

void TLASolver::FinishAnimateVibrations() {
  // Not limited to enabled excitations, so one that was disabled while the animation ran does not
  // keep its last arrow.
  for (const auto& e : VibrationSolver->ForceList) e->Arrow.Vector = numerics::TVector3(0.0);
}

}  // namespace zq::linan
