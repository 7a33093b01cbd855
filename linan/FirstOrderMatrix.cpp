/*
 * Turns the linearised mass, damping and stiffness matrices of a tree into one state matrix of
 * twice the order. BuildFirstOrderMatrix runs the chain: the installed equilibrium callback yields
 * row tables, GetTreeLinearMatrices copies them into matrices of its own, and FirstOrderMatrix
 * eliminates on a further copy. The callback is shared by the whole program and has to be
 * installed before a tree is asked for. Indices of rows and columns start at 1.
 */
#include "linan/FirstOrderMatrix.h"

#include <cmath>
#include <new>
#include <utility>

#include "base/Messages.h"
#include "numerics/Gauss.h"

namespace zq::linan {

using namespace numerics;

namespace {

// A function-local static is built on first use, so installing a solver from another file's static
// initialiser works whatever the initialisation order.
TStaticEquilibriumSolver& EquilibriumSolver() {
  static TStaticEquilibriumSolver solver;
  return solver;
}

// The state matrix needs 2n columns, which halves the order the matrix type could otherwise hold.
constexpr int kMaxOrder = MatrCalcMaxCols / 2;

bool SquareOf(PMCMatrix X, int n) {
  if (!X || !MatrixIsValid(X)) return false;
  int r = 0, c = 0;
  GetDimensions(X, r, c);
  return r == n && c == n;
}

}  // namespace

void SetStaticEquilibriumSolver(TStaticEquilibriumSolver Solver) { EquilibriumSolver() = std::move(Solver); }

bool SolveStaticEquilibrium(int Tree, bool WithDamping, base::TProcessIndicator* Progress, TTreeLinearSystem& Result) {
  // Clearing first keeps a failed call from leaving row tables of a previously solved tree in
  // Result.
  Result = TTreeLinearSystem{};
  const TStaticEquilibriumSolver& solver = EquilibriumSolver();
  // Calling an empty std::function throws, so its presence is tested before the call.
  return solver && solver(Tree, WithDamping, Progress, Result);
}

bool GetTreeLinearMatrices(int itree, PMCMatrix& M, PMCMatrix& D, PMCMatrix& K, bool WithDamping,
                           base::TProcessIndicator* Progress) {
  TTreeLinearSystem sys;
  if (!SolveStaticEquilibrium(itree, WithDamping, Progress, sys)) return false;
  const int n = sys.n;
  // These checks come before any resizing, which is what leaves the caller's matrices untouched on
  // failure.
  if (n < 1 || n > MatrCalcMaxCols || !sys.MassLower || !sys.Stiffness) return false;
  LetMatrixBeThis(M, n, n);
  LetMatrixBeThis(D, n, n);
  LetMatrixBeThis(K, n, n);
  // Row tables are fetched only after the matrices have their final size.
  MatrRPtr m = MatrixRowTable(M), d = MatrixRowTable(D), k = MatrixRowTable(K);
  const bool damping = WithDamping && sys.Damping;
  if (!damping) DoZeroMatrix(D);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      // The mass rows end at the diagonal, so the upper half is mirrored: m[2][5] is read from
      // MassLower[5][2].
      m[i][j] = i >= j ? sys.MassLower[i][j] : sys.MassLower[j][i];
      if (damping) d[i][j] = sys.Damping[i][j];
      k[i][j] = sys.Stiffness[i][j];
    }
  return true;
}

bool FirstOrderMatrix(PMCMatrix M, PMCMatrix D, PMCMatrix K, PMCMatrix& A, base::TProcessIndicator* Progress) {
  if (!M || !MatrixIsValid(M)) return false;
  int n = 0, cols = 0;
  GetDimensions(M, n, cols);
  if (n < 1 || n != cols || n > kMaxOrder || !SquareOf(K, n) || (D && !SquareOf(D, n))) return false;

  // M X = [-K, -D] on a copy of M: the elimination destroys its matrix.
  PMCMatrix mc = nullptr, x = nullptr;
  CreateMatrix(mc, n, n);
  CopyMatrix(M, mc);
  CreateMatrix(x, n, 2 * n);
  MatrRPtr xr = MatrixRowTable(x), kr = MatrixRowTable(K);
  MatrRPtr dr = D ? MatrixRowTable(D) : MatrRPtr();
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      // Both right-hand sides share one elimination; for n = 2, columns 1 and 2 hold -K and
      // columns 3 and 4 hold -D.
      xr[i][j] = -kr[i][j];
      xr[i][n + j] = dr ? -dr[i][j] : 0.0;
    }
  bool ok = GaussSolveMulti(mc, x, Progress);
  xr = MatrixRowTable(x);  // the elimination exchanges rows
  // A nearly singular mass matrix can overflow without being reported, so one infinite or NaN
  // entry also counts as failure.
  for (int i = 1; ok && i <= n; ++i)
    for (int j = 1; j <= 2 * n; ++j)
      if (!std::isfinite(xr[i][j])) {
        ok = false;
        break;
      }

  LetMatrixBeThis(A, 2 * n, 2 * n);
  DoZeroMatrix(A);
  if (ok) {
    MatrRPtr a = MatrixRowTable(A);
    for (int i = 1; i <= n; ++i) {
      // For n = 2 the ones go to a[1][3] and a[2][4], and rows 3 and 4 take the solution.
      a[i][n + i] = 1;
      for (int j = 1; j <= 2 * n; ++j) a[n + i][j] = xr[i][j];
    }
  }
  DeleteMatrix(mc);
  DeleteMatrix(x);
  return ok;
}

bool BuildFirstOrderMatrix(int itree, PMCMatrix& A, base::TProcessIndicator* Progress) {
  PMCMatrix m = nullptr, d = nullptr, k = nullptr;
  bool ok = GetTreeLinearMatrices(itree, m, d, k, true, Progress);
  if (ok && SizeOfMatrix(m) > kMaxOrder) ok = false;
  if (ok) ok = FirstOrderMatrix(m, d, k, A, Progress);
  DeleteMatrix(m);
  DeleteMatrix(d);
  DeleteMatrix(k);
  return ok;
}

void NormMatrMessage(const std::string& Text) {
  base::ShowProgramMessage("NormMatr: " + Text, base::mtCustom, base::TMsgDlgButtons{base::mbOK}, 0, false);
}

void NewVector(double*& V, int Count) {
  if (V) NormMatrMessage("Повторное создание вектора");
  if (Count <= 0) {
    // V keeps its previous value on this path.
    NormMatrMessage("Неверная размерность вектора при создании");
    return;
  }
  // A failed allocation gives null instead of an exception, so callers have to test V.
  V = new (std::nothrow) double[size_t(Count)]();
}

void DisposeVector(double*& V, int Count) {
  if (!V) return;
  // The count is only checked; the block is freed regardless.
  if (Count <= 0) NormMatrMessage("Неверная размерность вектора при удалении");
  delete[] V;
  V = nullptr;
}

}  // namespace zq::linan
