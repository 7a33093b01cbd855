#include "numerics/Gauss.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/ProcessIndicator.h"
#include "numerics/ProfileMatrixSolver.h"
#include "numerics/VecKernels.h"

namespace zq::numerics {

namespace {
// The row c >= i with the largest |A[c][i]|, the first of equal maxima.
int PivotRow(MatrRPtr A, int i, int n) {
  int c = i;
  double best = std::fabs(A[i][i]);
  for (int r = i + 1; r <= n; ++r) {
    double v = std::fabs(A[r][i]);
    if (v > best) {
      best = v;
      c = r;
    }
  }
  return c;
}

// Gauss-Jordan over one right-hand side; Reg selects the regularising form.
void GaussJordan(MatrRPtr A, VectRPtr b, int n, int& OK, double Eps, bool Reg, bool Strict) {
  OK = 1;
  for (int i = 1; i <= n; ++i) {
    const int c = PivotRow(A, i, n);
    if (std::fabs(A[c][i]) <= Eps) {
      if (std::fabs(b[c]) > Eps) {
        if (!Reg || Strict) {
          OK = 0;
          return;
        }
        A[c][i] = 100 * b[c];
      } else {
        continue;  // a dependent equation: the column stays unsolved
      }
    }
    if (c != i) {
      std::swap(A[c], A[i]);
      std::swap(b[c], b[i]);
    }
    const VectRPtr ai = A[i];
    const double d = ai[i];
    for (int k = i; k <= n; ++k) ai[k] /= d;
    b[i] /= d;
    for (int j = 1; j <= n; ++j) {
      if (j == i) continue;
      const VectRPtr aj = A[j];
      const double e = aj[i];
      if (Reg && e == 0) continue;
      for (int k = i; k <= n; ++k) aj[k] -= ai[k] * e;
      b[j] -= b[i] * e;
    }
  }
}

// Scales row r (and b[r]) by 1/pivot and eliminates column c from the
// rows 1..Active: rows before r with the row not yet scaled, rows after it
// with the scaled row.
void EliminateColumn(MatrRPtr A, VectRPtr b, int r, int c, int Active, int nCols) {
  double f = 1 / A[r][c];
  for (int k = 1; k <= Active; ++k) {
    if (k == r) {
      const VectRPtr ar = A[r];
      for (int j = 1; j <= nCols; ++j) ar[j] *= f;
      if (b) b[r] *= f;
      f = 1;
      continue;
    }
    const double akc = A[k][c];
    if (akc == 0) continue;
    const double t = akc * f;
    const VectRPtr ak = A[k], ar = A[r];
    for (int j = 1; j <= nCols; ++j) ak[j] -= ar[j] * t;
    if (b) b[k] -= b[r] * t;
  }
}

double Weighted(MatrRPtr A, int r, int c, VectRPtr Weights) {
  double v = std::fabs(A[r][c]);
  return Weights ? v * Weights[c] : v;
}

// GaussCalc step by step: pivot, exchange, divide the pivot row, clear the
// column above and below.
void GaussCalcPlain(MatrRPtr A, MatrRPtr B, int n, int NRhs, int& OK, double Eps) {
  OK = 1;
  for (int i = 1; i <= n; ++i) {
    const int c = PivotRow(A, i, n);
    if (std::fabs(A[c][i]) <= Eps) {
      OK = 0;
      return;
    }
    if (c != i) {
      std::swap(A[c], A[i]);
      if (NRhs > 0) std::swap(B[c], B[i]);
    }
    const VectRPtr ai = A[i];
    const double d = ai[i];
    for (int k = i; k <= n; ++k) ai[k] /= d;
    if (NRhs > 0) {
      const VectRPtr bi = B[i];
      for (int k = 1; k <= NRhs; ++k) bi[k] /= d;
    }
    for (int j = 1; j <= n; ++j) {
      if (j == i) continue;
      const VectRPtr aj = A[j];
      const double e = aj[i];
      for (int k = i; k <= n; ++k) aj[k] -= ai[k] * e;
      if (NRhs > 0) {
        const VectRPtr bj = B[j], bi = B[i];
        for (int k = 1; k <= NRhs; ++k) bj[k] -= bi[k] * e;
      }
    }
  }
}

bool AllFinite(MatrRPtr A, int n) {
  for (int i = 1; i <= n; ++i) {
    const VectRPtr ai = A[i];
    for (int k = 1; k <= n; ++k)
      if (!std::isfinite(ai[k])) return false;
  }
  return true;
}
}  // namespace

void GaussCalc(MatrRPtr A, MatrRPtr B, int n, int NRhs, int& OK, double Eps) {
  // A matrix holding infinities or NaNs goes step by step: its NaNs spread
  // through every row the plain steps touch, which decides the pivots and
  // whether the solve fails.
  if (!AllFinite(A, n)) {
    GaussCalcPlain(A, B, n, NRhs, OK, Eps);
    return;
  }
  // The same pivots as eliminating above and below each pivot, in half the
  // work: elimination below the pivots in panels, then back substitution.
  // The rows of A and B are exchanged as the pivots ask; on success A holds
  // the identity, as the reduction above and below would leave it.
  OK = DenseRowPivotSolve(n, A, B, std::max(NRhs, 0), Eps) ? 1 : 0;
  if (!OK) return;
  for (int i = 1; i <= n; ++i) {
    const VectRPtr ai = A[i];
    for (int k = 1; k <= n; ++k) ai[k] = k == i ? 1.0 : 0.0;
  }
}

void GaussJordanSolve(MatrRPtr A, VectRPtr b, int n, int& OK, double Eps) { GaussJordan(A, b, n, OK, Eps, false, false); }

void GaussJordanSolveReg(MatrRPtr A, VectRPtr b, int n, int& OK, double Eps, bool Strict) {
  GaussJordan(A, b, n, OK, Eps, true, Strict);
}

void GaussJordanColumnPivot(MatrRPtr A, VectRPtr b, VectIPtr Excluded, VectIPtr ColRow, int nRows, int nCols,
                            int& Dependent, VectRPtr Weights) {
  Dependent = 0;
  for (int c = 1; c <= nCols; ++c) ColRow[c] = 0;
  int r = 1;
  for (int pass = 1; pass <= nRows; ++pass) {
    int best = 0;
    double bestValue = 0;
    for (int c = 1; c <= nCols; ++c) {
      if (ColRow[c] != 0 || (Excluded && Excluded[c] != 0)) continue;
      const double v = Weighted(A, r, c, Weights);
      if (best == 0 || v > bestValue) {
        best = c;
        bestValue = v;
      }
    }
    if (best == 0 || !(bestValue > 1e-7)) {
      // A dependent row goes to the end of the active rows.
      const int lastActive = nRows - Dependent;
      if (r != lastActive) {
        const VectRPtr row = A[r];
        const double br = b ? b[r] : 0;
        for (int k = r; k < nRows; ++k) {
          A[k] = A[k + 1];
          if (b) b[k] = b[k + 1];
        }
        A[nRows] = row;
        if (b) b[nRows] = br;
      }
      ++Dependent;
      continue;
    }
    EliminateColumn(A, b, r, best, nRows - Dependent, nCols);
    ColRow[best] = r;
    ++r;
  }
}

void GaussJordanFullPivot(MatrRPtr A, VectRPtr b, VectIPtr Excluded, VectIPtr ColRow, VectIPtr RowUsed, int nRows,
                          int nCols, int& Count, VectRPtr Weights) {
  Count = 0;
  for (int c = 1; c <= nCols; ++c) ColRow[c] = 0;
  for (int pass = 1; pass <= nRows; ++pass) {
    int bestRow = 0, bestCol = 0;
    double bestValue = 0;
    for (int c = 1; c <= nCols; ++c) {
      if (ColRow[c] != 0 || (Excluded && Excluded[c] != 0)) continue;
      for (int r = 1; r <= nRows; ++r) {
        if (RowUsed[r] != 0) continue;
        const double v = Weighted(A, r, c, Weights);
        if (bestRow == 0 || v > bestValue) {
          bestRow = r;
          bestCol = c;
          bestValue = v;
        }
      }
    }
    if (bestRow == 0 || !(bestValue > 1e-4)) return;
    RowUsed[bestRow] = 1;
    EliminateColumn(A, b, bestRow, bestCol, nRows, nCols);
    ColRow[bestCol] = bestRow;
  }
}

bool GaussSolveMulti(PMCMatrix A, PMCMatrix B, base::TProcessIndicator* Progress) {
  const int n = SizeOfMatrix(A);
  int bRows = 0, m = 0;
  GetDimensions(B, bRows, m);
  if (bRows != n) return false;
  MatrRPtr a = MatrixRowTable(A), bt = MatrixRowTable(B);
  for (int k = 1; k <= n; ++k) {
    if (Progress) Progress->SetPBPosition(k);
    int p = k;
    double best = std::fabs(a[k][k]);
    for (int r = k + 1; r <= n; ++r)
      if (std::fabs(a[r][k]) > best) {
        best = std::fabs(a[r][k]);
        p = r;
      }
    if (best == 0) return false;
    if (p != k) {
      std::swap(a[p], a[k]);
      std::swap(bt[p], bt[k]);
    }
    for (int j = k + 1; j <= n; ++j) {
      const double e = -a[j][k] / a[k][k];
      if (e == 0) continue;
      AddScaledVec(n - k, a[j].Shifted(k), a[k].Shifted(k), e);
      AddScaledVec(m, bt[j], bt[k], e);
    }
  }
  for (int k = n; k >= 1; --k) {
    ScaleVec(m, bt[k], 1 / a[k][k]);
    for (int i = k - 1; i >= 1; --i) {
      const double e = -a[i][k];
      if (e != 0) AddScaledVec(m, bt[i], bt[k], e);
    }
  }
  return true;
}

}  // namespace zq::numerics
