#include "numerics/ProfileMatrixSolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "numerics/RowMatrices.h"

namespace zq::numerics {

namespace {

// A right-hand side as one vector.
struct TVectorRhs {
  VectRPtr B;
  bool Present() const { return bool(B); }
  void Clear(int i) { B[i] = 0; }
  void SwapRows(int i, int k) { std::swap(B[i], B[k]); }
  // row o -= row k * w
  void SubtractScaled(int o, int k, double w) { B[o] -= B[k] * w; }
  void Divide(int k, double d) { B[k] = B[k] / d; }
  bool IsZero(int k) const { return B[k] == 0; }
  // new[Perm[i]] := old[i] (Scatter) or new[i] := old[Perm[i]] (Gather).
  void Permute(VectIPtr Perm, int n, bool Scatter) {
    std::vector<double> old(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) old[size_t(i - 1)] = B[i];
    for (int i = 1; i <= n; ++i) {
      if (Scatter)
        B[Perm[i]] = old[size_t(i - 1)];
      else
        B[i] = old[size_t(Perm[i] - 1)];
    }
  }
};

// Right-hand sides as the NRhs columns of a row-pointer matrix.
struct TMatrixRhs {
  MatrRPtr B;
  int NRhs;
  bool Present() const { return bool(B) && NRhs > 0; }
  void Clear(int i) { ClearVec(B[i], NRhs); }
  void SwapRows(int i, int k) { std::swap(B[i], B[k]); }
  void SubtractScaled(int o, int k, double w) {
    VectRPtr bo = B[o], bk = B[k];
    for (int c = 1; c <= NRhs; ++c) bo[c] -= bk[c] * w;
  }
  void Divide(int k, double d) {
    VectRPtr bk = B[k];
    for (int c = 1; c <= NRhs; ++c) bk[c] = bk[c] / d;
  }
  // Back substitution skips a zero solution row only when every column is 0.
  bool IsZero(int k) const {
    for (int c = 1; c <= NRhs; ++c)
      if (B[k][c] != 0) return false;
    return true;
  }
  void Permute(VectIPtr Perm, int n, bool Scatter) {
    std::vector<VectRPtr> old(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) old[size_t(i - 1)] = B[i];
    for (int i = 1; i <= n; ++i) {
      if (Scatter)
        B[Perm[i]] = old[size_t(i - 1)];
      else
        B[i] = old[size_t(Perm[i] - 1)];
    }
  }
};

// The first column of a symmetric profiled row; i + 1 for an empty row.
inline int SymRowStart(VectIPtr First, int i) {
  if (!First) return 1;
  return First[i] >= 1 ? First[i] : i + 1;
}

template <class TRhs>
void SymmetricSweep(int n, MatrRPtr M, bool Backward, TRhs& B, VectIPtr First) {
  auto isVoid = [&](int i, int j0) { return i < j0 || !M[i] || std::fabs(M[i][i]) < 1e-12; };
  if (!Backward) {
    for (int i = 1; i <= n; ++i) {
      const int j0 = SymRowStart(First, i);
      if (isVoid(i, j0)) {
        B.Clear(i);
        continue;
      }
      for (int j = j0; j < i; ++j) B.SubtractScaled(i, j, M[i][j]);
      B.Divide(i, std::fabs(M[i][i]));
    }
    for (int i = 1; i <= n; ++i) {
      const int j0 = SymRowStart(First, i);
      if (!isVoid(i, j0) && M[i][i] < 0) B.Divide(i, -1.0);
    }
  } else {
    for (int i = n; i >= 1; --i) {
      const int j0 = SymRowStart(First, i);
      if (isVoid(i, j0)) {
        B.Clear(i);
        continue;
      }
      B.Divide(i, std::fabs(M[i][i]));
      for (int j = j0; j < i; ++j) B.SubtractScaled(j, i, M[i][j]);
    }
  }
}

// Dense elimination with row pivoting in panels of columns. Within a panel
// the columns are eliminated step by step exactly as the plain loop does
// (same pivot search, the same multiplier stored in place, the right-hand
// side exchanged and updated at the same step); the columns right of the
// panel then receive the panel's steps at once, row by row, each element
// still subtracting the products in step order. So every number is the one
// the plain loop gives, and the trailing matrix is streamed once per panel
// instead of once per column.
class TDenseElimination {
 public:
  static constexpr int kPanel = 32;

  TDenseElimination(int N, int M, MatrRPtr a) : n(N), m(M), A(a), L(size_t(N + 1) * kPanel, 0.0) {}

  // Steps 1..K; false at a pivot that is zero or too small against fmax.
  // Absolute: the pivot fails at a magnitude at or below Eps, else at a
  // ratio to the largest earlier pivot at or below |Eps|.
  template <class TRhs>
  bool Run(int K, bool RowPivot, double Eps, TRhs& B, VectIPtr RowPerm, bool Absolute = false) {
    double fmax = -1;
    for (int kb = 1; kb <= K; kb += kPanel) {
      const int ke = std::min(K, kb + kPanel - 1);
      for (int k = kb; k <= ke; ++k) {
        const int rowEnd = RowPivot ? n : k;
        double best = 0;
        int r = k;
        for (int row = k; row <= rowEnd; ++row) {
          const double v = std::fabs(A[row][k]);
          if (v > best) {
            best = v;
            r = row;
          }
        }
        fmax = std::max(fmax, best);
        if (Absolute ? best <= Eps : (best == 0 || best / fmax <= std::fabs(Eps))) return false;
        if (r != k) {
          std::swap(A[r], A[k]);
          std::swap_ranges(Mult(r), Mult(r) + kPanel, Mult(k));
          if (B.Present()) B.SwapRows(r, k);
          if (RowPerm) std::swap(RowPerm[r], RowPerm[k]);
        }
        const VectRPtr ak = A[k];
        const double pivot = ak[k];
        const int kk = k - kb;
        for (int o = k + 1; o <= n; ++o) {
          const double w = A[o][k] / pivot;
          Mult(o)[kk] = w;
          if (w == 0) continue;
          A[o][k] = w;
          const VectRPtr ao = A[o];
          for (int j = k + 1; j <= ke; ++j) ao[j] -= ak[j] * w;
          if (B.Present()) B.SubtractScaled(o, k, w);
        }
      }
      if (ke < m) Trailing(kb, ke);
    }
    return true;
  }

 private:
  double* Mult(int row) { return &L[size_t(row) * kPanel]; }

  // Columns ke + 1..m of the rows below the panel's first step.
  void Trailing(int kb, int ke) {
    const int steps = ke - kb + 1;
    // Rows inside the panel: each meets the steps above it.
    for (int o = kb + 1; o <= ke; ++o) RowSteps(o, kb, o - 1, ke + 1);
    // Rows below: two at a time through the register kernel, unless a
    // multiplier is zero (that step leaves the row alone).
    int o = ke + 1;
    for (; o + 1 <= n; o += 2) {
      if (HasZero(o, steps) || HasZero(o + 1, steps)) {
        RowSteps(o, kb, ke, ke + 1);
        RowSteps(o + 1, kb, ke, ke + 1);
        continue;
      }
      TwoRows(o, kb, steps, ke + 1);
    }
    if (o <= n) RowSteps(o, kb, ke, ke + 1);
  }

  bool HasZero(int o, int steps) {
    const double* l = Mult(o);
    for (int q = 0; q < steps; ++q)
      if (l[q] == 0) return true;
    return false;
  }

  // Row o meets steps k0..k1 over columns from..m, skipping zero multipliers.
  void RowSteps(int o, int kb, int k1, int from) {
    const double* l = Mult(o);
    double* ao = A[o].data() - 1;
    for (int k = kb; k <= k1; ++k) {
      const double w = l[k - kb];
      if (w == 0) continue;
      const double* ak = A[k].data() - 1;
      for (int j = from; j <= m; ++j) ao[j] -= ak[j] * w;
    }
  }

  // Rows o and o + 1 meet all the panel's steps, a strip of columns at a
  // time held in registers between the steps (pairs of doubles; each lane
  // does the plain element's arithmetic).
  void TwoRows(int o, int kb, int steps, int from) {
    typedef double V2 __attribute__((vector_size(16)));
    auto load = [](const double* p) {
      V2 v;
      std::memcpy(&v, p, sizeof v);
      return v;
    };
    auto store = [](double* p, V2 v) { std::memcpy(p, &v, sizeof v); };
    const double* l0 = Mult(o);
    const double* l1 = Mult(o + 1);
    double* a0 = A[o].data() - 1;
    double* a1 = A[o + 1].data() - 1;
    const double* u[kPanel];
    for (int q = 0; q < steps; ++q) u[q] = A[kb + q].data() - 1;
    int j = from;
    for (; j + 7 <= m; j += 8) {
      V2 c00 = load(a0 + j), c01 = load(a0 + j + 2), c02 = load(a0 + j + 4), c03 = load(a0 + j + 6);
      V2 c10 = load(a1 + j), c11 = load(a1 + j + 2), c12 = load(a1 + j + 4), c13 = load(a1 + j + 6);
      for (int q = 0; q < steps; ++q) {
        const V2 w0 = {l0[q], l0[q]}, w1 = {l1[q], l1[q]};
        const double* uq = u[q] + j;
        const V2 u0 = load(uq), u1 = load(uq + 2), u2 = load(uq + 4), u3 = load(uq + 6);
        c00 -= u0 * w0;
        c01 -= u1 * w0;
        c02 -= u2 * w0;
        c03 -= u3 * w0;
        c10 -= u0 * w1;
        c11 -= u1 * w1;
        c12 -= u2 * w1;
        c13 -= u3 * w1;
      }
      store(a0 + j, c00), store(a0 + j + 2, c01), store(a0 + j + 4, c02), store(a0 + j + 6, c03);
      store(a1 + j, c10), store(a1 + j + 2, c11), store(a1 + j + 4, c12), store(a1 + j + 6, c13);
    }
    for (; j <= m; ++j) {
      double c0 = a0[j], c1 = a1[j];
      for (int q = 0; q < steps; ++q) {
        c0 -= u[q][j] * l0[q];
        c1 -= u[q][j] * l1[q];
      }
      a0[j] = c0;
      a1[j] = c1;
    }
  }

  int n, m;
  MatrRPtr A;
  std::vector<double> L;  // the panel's multipliers per row, 0 for a skipped step
};

template <class TRhs>
bool Eliminate(int n, int m, int K, MatrRPtr A, TRhs& B, double Eps, VectIPtr First, VectIPtr Last, int Flags,
               VectIPtr RowPerm, VectIPtr ColPerm, bool profiled, bool factorised) {
  auto inRow = [&](int row, int col) { return !profiled || (A[row] && First[row] <= col && col <= Last[row]); };
  auto rowEnd = [&](int row) { return profiled ? Last[row] : m; };
  // On a profile, rows beyond lastRow[c] never reach column c: the last row
  // whose range starts at or before c. Row exchanges only move such rows
  // among themselves and widening only moves row ends, so the bound holds
  // through the elimination and keeps banded systems linear in n.
  std::vector<int> lastRow;
  if (profiled) {
    lastRow.assign(size_t(m) + 2, 0);
    for (int o = 1; o <= n; ++o)
      if (A[o] && First[o] <= Last[o] && First[o] <= m) {
        const int c = std::max(First[o], 1);
        lastRow[size_t(c)] = std::max(lastRow[size_t(c)], o);
      }
    for (int c = 1; c <= m; ++c) lastRow[size_t(c)] = std::max(lastRow[size_t(c)], lastRow[size_t(c - 1)]);
  }
  auto rowsReaching = [&](int k) { return profiled ? std::min(n, lastRow[size_t(k)]) : n; };

  double fmax = -1;
  for (int k = 1; k <= K; ++k) {
    if (factorised) {
      if (!inRow(k, k) || A[k][k] == 0) return false;
      if (B.Present())
        for (int o = k + 1; o <= rowsReaching(k); ++o)
          if (inRow(o, k) && A[o][k] != 0) B.SubtractScaled(o, k, A[o][k]);
      continue;
    }
    // Pivot search: columns ascending, rows ascending within a column; the
    // first of equal magnitudes wins.
    const int rowEndSearch = (Flags & pmsRowPivot) ? rowsReaching(k) : k;
    const int colEndSearch = (Flags & pmsColumnPivot) ? m : k;
    double best = 0;
    int r = k, c = k;
    for (int col = k; col <= colEndSearch; ++col)
      for (int row = k; row <= rowEndSearch; ++row) {
        if (!inRow(row, col)) continue;
        const double v = std::fabs(A[row][col]);
        if (v > best) {
          best = v;
          r = row;
          c = col;
        }
      }
    fmax = std::max(fmax, best);
    if (best == 0 || best / fmax <= std::fabs(Eps)) return false;

    if (r != k) {
      std::swap(A[r], A[k]);
      if (profiled) {
        std::swap(First[r], First[k]);
        std::swap(Last[r], Last[k]);
      }
      if (B.Present()) B.SwapRows(r, k);
      if (RowPerm) std::swap(RowPerm[r], RowPerm[k]);
    }
    if (c != k) {
      for (int i = 1; i <= n; ++i) std::swap(A[i][k], A[i][c]);
      if (ColPerm) std::swap(ColPerm[c], ColPerm[k]);
    }

    const VectRPtr ak = A[k];
    const double pivot = ak[k];
    const int end = rowEnd(k);
    for (int o = k + 1; o <= rowsReaching(k); ++o) {
      if (!inRow(o, k)) continue;
      const double w = A[o][k] / pivot;
      if (w == 0) continue;
      A[o][k] = w;  // the multiplier stays in place of the eliminated entry
      if (profiled && Last[o] < end) SetRowRange(A, o, First[o], end, First, Last, false);
      const VectRPtr ao = A[o];
      for (int j = k + 1; j <= end; ++j) ao[j] -= ak[j] * w;
      if (B.Present()) B.SubtractScaled(o, k, w);
    }
  }
  return true;
}

template <class TRhs>
bool BackSubstitute(int n, int m, int K, MatrRPtr A, TRhs& B, VectIPtr First, VectIPtr Last, int Flags,
                    VectIPtr ColPerm, bool profiled) {
  auto inRow = [&](int row, int col) { return !profiled || (A[row] && First[row] <= col && col <= Last[row]); };
  if (B.Present()) {
    // On a profile, rows before firstRow[c] never reach column c: the first
    // row whose range ends at or after c.
    std::vector<int> firstRow;
    if (profiled) {
      firstRow.assign(size_t(K) + 1, n + 1);
      int o = 1, reach = 0;
      for (int c = 1; c <= K; ++c) {
        while (o <= n && reach < c) {
          if (A[o] && First[o] <= Last[o]) reach = std::max(reach, Last[o]);
          ++o;
        }
        firstRow[size_t(c)] = reach >= c ? o - 1 : n + 1;
      }
    }
    for (int k = K; k >= 1; --k) {
      B.Divide(k, A[k][k]);
      if (B.IsZero(k)) continue;
      const int lowest = profiled ? firstRow[size_t(k)] : 1;
      for (int o = k - 1; o >= lowest; --o)
        if (inRow(o, k) && A[o][k] != 0) B.SubtractScaled(o, k, A[o][k]);
    }
    if ((Flags & pmsColumnPivot) && ColPerm) B.Permute(ColPerm, m, true);
  }
  return true;
}

template <class TRhs>
bool Solve(int n, MatrRPtr A, TRhs& B, double Eps, VectIPtr First, VectIPtr Last, int Flags, VectIPtr RowPerm,
           VectIPtr ColPerm, int m) {
  if (!A) return false;
  if (m <= 0) m = n;

  const bool symmetric =
      m == n && ((First && !Last) || (First && First == Last) || (!First && !Last && (Flags & pmsSymmetric)));
  if (symmetric) {
    bool result = true;
    if (!(Flags & pmsFactorised)) result = SignedCholeskyDecompose(n, A, First) != 0;
    if (B.Present()) {
      SymmetricSweep(n, A, false, B, First);
      SymmetricSweep(n, A, true, B, First);
    }
    return result;
  }

  const bool profiled = First && Last && First != Last;
  // Symmetric profile rows end at the diagonal: they cannot serve a
  // rectangular elimination.
  if (First && !profiled) return false;
  // Column exchanges need full rows.
  if (profiled) Flags &= ~pmsColumnPivot;
  const bool factorised = (Flags & pmsFactorised) != 0;
  const int K = std::min(n, m);

  // With column pivoting and no ColPerm of the caller's, the order of the
  // unknowns is kept here so that the solution still comes back in order.
  std::vector<int32_t> ownColPerm;
  if (!ColPerm && (Flags & pmsColumnPivot) && !factorised) {
    ownColPerm.resize(size_t(m));
    ColPerm = VectIPtr(ownColPerm.data());
  }

  if (factorised) {
    // Replay of an earlier factorisation: the rows of B in the pivot order,
    // then the forward sweep with the stored multipliers.
    if (B.Present() && RowPerm) B.Permute(RowPerm, n, false);
  } else {
    FillIdentityPermutation(RowPerm, n);
    FillIdentityPermutation(ColPerm, m);
  }
  if (B.Present())
    for (int i = n + 1; i <= m; ++i) B.Clear(i);

  // Full rows, row pivoting at most: the elimination in panels.
  if (!profiled && !factorised && !(Flags & pmsColumnPivot) && K >= 2 * TDenseElimination::kPanel) {
    TDenseElimination dense(n, m, A);
    if (!dense.Run(K, (Flags & pmsRowPivot) != 0, Eps, B, RowPerm)) return false;
  } else {
    if (!Eliminate(n, m, K, A, B, Eps, First, Last, Flags, RowPerm, ColPerm, profiled, factorised)) return false;
  }
  return BackSubstitute(n, m, K, A, B, First, Last, Flags, ColPerm, profiled);
}

}  // namespace

bool DenseRowPivotSolve(int n, MatrRPtr A, MatrRPtr B, int NRhs, double Eps) {
  if (n <= 0) return true;
  TMatrixRhs rhs{B, NRhs};
  TDenseElimination dense(n, n, A);
  if (!dense.Run(n, true, Eps, rhs, VectIPtr(), true)) return false;
  return BackSubstitute(n, n, n, A, rhs, VectIPtr(), VectIPtr(), 0, VectIPtr(), false);
}

bool ProfileMatrixSolver(int n, MatrRPtr A, VectRPtr B, double Eps, VectIPtr First, VectIPtr Last, int Flags,
                         VectIPtr RowPerm, VectIPtr ColPerm, int m) {
  TVectorRhs rhs{B};
  return Solve(n, A, rhs, Eps, First, Last, Flags, RowPerm, ColPerm, m);
}

bool ProfileMatrixSolver(int n, MatrRPtr A, MatrRPtr B, int NRhs, double Eps, VectIPtr First, VectIPtr Last,
                         int Flags, VectIPtr RowPerm, VectIPtr ColPerm, int m) {
  TMatrixRhs rhs{B, NRhs};
  return Solve(n, A, rhs, Eps, First, Last, Flags, RowPerm, ColPerm, m);
}

int SignedCholeskyDecompose(int n, MatrRPtr A, VectIPtr First) {
  int result = 1;
  auto reaches = [&](int row, int col) { return First ? SymRowStart(First, row) <= col && A[row] : true; };
  auto sign = [&](int j) { return A[j] && A[j][j] > 0 ? 1.0 : -1.0; };
  bool signedMode = false;
  for (int i = 1; i <= n; ++i) {
    const int j0 = SymRowStart(First, i);
    double c = i < j0 || !A[i] ? 0 : A[i][i];
    if (i >= j0 && A[i]) {
      const VectRPtr ai = A[i];
      for (int j = j0; j < i; ++j) c -= (signedMode ? sign(j) : 1.0) * ai[j] * ai[j];
    }
    if (std::fabs(c) < 1e-21) {
      for (int k = i; k <= n; ++k)
        if (reaches(k, i)) A[k][i] = 0;
      result = 0;
      continue;
    }
    if (c > 0) {
      A[i][i] = std::sqrt(c);
    } else {
      A[i][i] = -std::sqrt(-c);
      signedMode = true;
      if (result != 0) result = -1;
    }
    const VectRPtr ai = A[i];
    const double d = ai[i];
    for (int k = i + 1; k <= n; ++k) {
      if (!reaches(k, i)) continue;
      const VectRPtr ak = A[k];
      double s = ak[i];
      for (int f = std::max(j0, SymRowStart(First, k)); f < i; ++f)
        s -= (signedMode ? sign(f) : 1.0) * ai[f] * ak[f];
      ak[i] = s / d;
    }
  }
  return result;
}

bool SignedCholeskySubstitute(int n, MatrRPtr M, bool Backward, VectRPtr B, VectIPtr First) {
  TVectorRhs rhs{B};
  if (rhs.Present()) SymmetricSweep(n, M, Backward, rhs, First);
  return true;
}

bool SignedCholeskySubstitute(int n, MatrRPtr M, bool Backward, MatrRPtr B, int NRhs, VectIPtr First) {
  TMatrixRhs rhs{B, NRhs};
  if (rhs.Present()) SymmetricSweep(n, M, Backward, rhs, First);
  return true;
}

}  // namespace zq::numerics
