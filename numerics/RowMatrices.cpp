/*
 * Builds, combines and frees 1-based vectors and row-pointer matrices whose rows may be full,
 * triangular or limited to a column range. Rows over a range go through SetRowRange, which keeps
 * three things in step: the block, the displaced row pointer and the First/Last entries.
 * FreeProfileMatrix relies on those entries to find the start of each block again, so a profile
 * must not be edited by hand while its rows exist. The product routines work on storage supplied
 * by the caller, and the element references answer for unstored positions with a per-thread zero
 * cell that MatrixToText also depends on.
 */
#include "numerics/RowMatrices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"

namespace zq::numerics {

namespace {
// One cell serves all out-of-profile references of a thread, so two such references held at once
// alias each other. It is reset before being handed out, because a caller may have written to it.
thread_local double ZeroCell = 0;

double* NewZeroed(int n) { return n > 0 ? new double[size_t(n)]() : nullptr; }

// The row of n zeroed doubles starting at column 1.
VectRPtr NewRow(int n) { return VectRPtr(NewZeroed(n)); }
}  // namespace

// Vectors

void AllocVec(VectRPtr& V, int n) { V = NewRow(n); }

// V is overwritten without releasing what it held, so an owned block must be freed first.
void AllocVecCopy(VectRPtr& V, int n, VectRPtr Src) {
  AllocVec(V, n);
  if (V && Src) std::memcpy(V.data(), Src.data(), sizeof(double) * size_t(n));
}

// V must point at the start of its block; a displaced row has to be converted by RowBlock before
// it can be deleted.
void FreeVec(VectRPtr& V) {
  delete[] V.data();
  V = VectRPtr();
}

void ClearVec(VectRPtr V, int n) {
  if (V && n > 0) std::memset(V.data(), 0, sizeof(double) * size_t(n));
}

// Source and destination may overlap, as when elements are shifted within one vector.
void MoveVec(VectRPtr Src, VectRPtr Dst, int n) {
  if (Src && Dst && n > 0) std::memmove(Dst.data(), Src.data(), sizeof(double) * size_t(n));
}

void AllocIntVec(VectIPtr& V, int n) { V = n > 0 ? VectIPtr(new int32_t[size_t(n)]()) : VectIPtr(); }

void FreeIntVec(VectIPtr& V) {
  delete[] V.data();
  V = VectIPtr();
}

double DotProduct(VectRPtr a, VectRPtr b, int n) {
  double s = 0;
  for (int i = 1; i <= n; ++i) s += a[i] * b[i];
  return s;
}

double SumOfSquares(VectRPtr a, int n) {
  double s = 0;
  for (int i = 1; i <= n; ++i) s += a[i] * a[i];
  return s;
}

double SumOfAbs(VectRPtr a, int n) {
  double s = 0;
  for (int i = 1; i <= n; ++i) s += std::fabs(a[i]);
  return s;
}

double ProfileColumnDot(MatrRPtr M, VectIPtr First, int n, int col, VectRPtr x) {
  double s = 0;
  for (int i = 1; i <= n; ++i)
    if (First[i] <= col) s += M[i][col] * x[i];
  return s;
}

// Out[j]'s own row's sum goes on in a register (no row below has reached
// Out[j] when row j comes), the products of the rows below along the row
// at once. Rows go in pairs, so that the two rows' sums overlap: row j + 1
// adds its products to Out[l] after row j's, and to Out[j] after Out[j]'s
// own sum.
void SymmetricProfileProduct(MatrRPtr M, VectIPtr First, int n, VectRPtr a, VectRPtr Out) {
  for (int j = 1; j <= n; ++j) Out[j] = 0;
  auto first = [&](int j) { return First ? std::max(1, int(First[j])) : 1; };
  int j = 1;
  for (; j + 1 <= n; j += 2) {
    const int f0 = first(j), f1 = first(j + 1);
    const VectRPtr r0 = M[j], r1 = M[j + 1];
    // The two rows' own sums side by side where both reach.
    double s0 = 0, s1 = 0;
    // With f0 = 2, f1 = 4 and j = 5, row 5 sums columns 2..3 alone, then both rows run together
    // over 4..5.
    const int both = std::max(f0, f1);
    for (int l = f0; l < both; ++l)
      if (r0[l] != 0) s0 += r0[l] * a[l];
    for (int l = f1; l < both; ++l)
      if (r1[l] != 0) s1 += r1[l] * a[l];
    for (int l = both; l <= j; ++l) {
      const double m0 = r0[l], m1 = r1[l];
      if (m0 != 0) s0 += m0 * a[l];
      if (m1 != 0) s1 += m1 * a[l];
    }
    // The shared loop stops at column j, so row j + 1 still lacks its diagonal. It is read without
    // a range test, so the row must be stored up to there.
    if (r1[j + 1] != 0) s1 += r1[j + 1] * a[j + 1];
    // The rows below's products: row j's, then row j + 1's, in each Out[l].
    const double a0 = a[j], a1 = a[j + 1];
    // Out[l] is already complete for the rows above, so both products can be added now, row j's
    // first to keep the summation order. The range tests prevent reads before the start of the
    // shorter row.
    for (int l = std::min(f0, f1); l < j; ++l) {
      const double m0 = l >= f0 ? r0[l] : 0.0, m1 = l >= f1 ? r1[l] : 0.0;
      const double t = Out[l];
      const double u = m0 != 0 ? t + m0 * a0 : t;
      Out[l] = m1 != 0 ? u + m1 * a1 : u;
    }
    Out[j] = s0;
    // This has to follow the assignment of s0, which would otherwise overwrite it; the loop above
    // stops at j - 1 for that reason.
    if (j >= f1 && r1[j] != 0) Out[j] += r1[j] * a1;
    Out[j + 1] = s1;
  }
  // Takes the last row when n is odd: for n = 5 the pairs are (1, 2) and (3, 4), and row 5 is
  // left.
  for (; j <= n; ++j) {
    const int f = first(j);
    const VectRPtr row = M[j];
    double sum = 0;
    for (int l = f; l <= j; ++l) {
      const double m = row[l];
      if (m != 0) sum += m * a[l];
    }
    const double aj = a[j];
    for (int l = f; l < j; ++l) {
      const double m = row[l];
      const double added = Out[l] + m * aj;
      // The product is computed regardless but dropped for a zero entry, so an infinite or NaN aj
      // cannot spread through it.
      Out[l] = m != 0 ? added : Out[l];
    }
    Out[j] = sum;
  }
}

void FillIdentityPermutation(VectIPtr P, int n) {
  if (!P) return;
  for (int i = 1; i <= n; ++i) P[i] = i;
}

void NewIdentityPermutation(VectIPtr& P, int n) {
  AllocIntVec(P, n);
  FillIdentityPermutation(P, n);
}

bool MatrixKernelsAvailable() { return false; }

// Matrices

void AllocSquareMatrix(MatrRPtr& M, int n) { AllocRealMatrix(M, n, n); }

void AllocRealMatrix(MatrRPtr& M, int Rows, int Cols) {
  if (Rows <= 0) {
    M = MatrRPtr();
    return;
  }
  auto* rows = new VectRPtr[size_t(Rows)]();
  // Row i sits at rows[i - 1] because MatrRPtr counts from 1. With Cols = -1, row 3 gets 3
  // doubles.
  for (int i = 1; i <= Rows; ++i) rows[i - 1] = NewRow(Cols < 0 ? i : Cols);
  M = MatrRPtr(rows);
}

void FreeSquareMatrix(MatrRPtr& M, int n) { FreeRealMatrix(M, n); }

// Rows must be the allocated row count. Only undisplaced rows may be freed here, since each
// pointer goes straight to delete[].
void FreeRealMatrix(MatrRPtr& M, int Rows, int) {
  if (!M) return;
  for (int i = 1; i <= Rows; ++i) delete[] M[i].data();
  delete[] M.data();
  M = MatrRPtr();
}

void SetDiagonalMatrix(MatrRPtr M, int Rows, int Cols, double Value) {
  if (!M) return;
  if (Cols == MaxInt) Cols = Rows;
  for (int i = 1; i <= Rows; ++i) {
    int len = Cols < 0 ? i : Cols;
    ClearVec(M[i], len);
    if (i <= len) M[i][i] = Value;
  }
}

void SwapMatrixRows(MatrRPtr M, int i, int k, VectIPtr First, VectIPtr Last) {
  if (i == k || !M || i < 1 || k < 1) return;
  std::swap(M[i], M[k]);
  if (First && Last) {
    std::swap(First[i], First[k]);
    // When both names refer to one array, a second swap would undo the first.
    if (Last != First) std::swap(Last[i], Last[k]);
  }
}

void MulMatVecOpen(std::span<const double> A, std::span<const double> x, std::span<double> y, bool Add) {
  const size_t cols = x.size();
  for (size_t i = 0; i < y.size(); ++i) {
    const double* row = A.data() + i * cols;
    double s = 0;
    for (size_t j = 0; j < cols; ++j) s += row[j] * x[j];
    y[i] = Add ? y[i] + s : s;
  }
}

void SymTripleProduct(MatrRPtr A, MatrRPtr B, MatrRPtr C, int n, int Cols, VectIPtr FirstA, VectIPtr LastA, bool Add,
                      bool Mirror) {
  if (n <= 0) return;
  const bool profiled = FirstA && LastA;
  if (Cols == MaxInt) Cols = n;
  auto lo = [&](int r) { return profiled ? FirstA[r] : 1; };
  auto hi = [&](int r) { return profiled ? LastA[r] : Cols; };
  auto b = [&](int k, int l) { return k >= l ? B[k][l] : B[l][k]; };

  // The column range that the rows j..n reach, for each j.
  std::vector<int> spanLo(size_t(n) + 2, MaxInt), spanHi(size_t(n) + 2, 0);
  // Going upwards from row n turns the ranges into running bounds. For rows 1..2, 2..3 and 3..5,
  // the span for j = 2 is 2..5, so t is filled just where rows 2 and 3 can read it.
  for (int r = n; r >= 1; --r) {
    spanLo[size_t(r)] = std::min(spanLo[size_t(r) + 1], lo(r));
    spanHi[size_t(r)] = std::max(spanHi[size_t(r) + 1], hi(r));
  }
  // t[k] = sum_l B<k, l>*A[j][l], the inner sum, shared by every row i >= j.
  std::vector<double> t(size_t(std::max(spanHi[1], 0)) + 1, 0.0);
  // C must not share storage with A or B, which are still read after the first elements of C are
  // written.
  for (int j = 1; j <= n; ++j) {
    const int lj = lo(j), hj = hi(j);
    for (int k = spanLo[size_t(j)]; k <= spanHi[size_t(j)]; ++k) {
      double s = 0;
      for (int l = lj; l <= hj; ++l) s += b(k, l) * A[j][l];
      t[size_t(k)] = s;
    }
    for (int i = j; i <= n; ++i) {
      double sum = 0;
      const VectRPtr ai = A[i];
      for (int k = lo(i); k <= hi(i); ++k) {
        const double a = ai[k];
        if (a != 0) sum += a * t[size_t(k)];
      }
      C[i][j] = Add ? C[i][j] + sum : sum;
    }
  }
  // Mirroring waits until the lower triangle is final; with Add, the upper triangle is replaced by
  // the accumulated values, not added to.
  if (Mirror)
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j < i; ++j) C[j][i] = C[i][j];
}

void MulABt(MatrRPtr A, double x, MatrRPtr B, MatrRPtr C, int n, int Cols, int RowsB, bool Add, bool Mirror) {
  if (Cols == MaxInt) Cols = n;
  if (RowsB == MaxInt) RowsB = n;
  const bool same = A == B;
  for (int i = 1; i <= n; ++i) {
    const VectRPtr ai = A[i];
    // A times its own transpose is symmetric, so the part above the diagonal is left to Mirror.
    const int jEnd = same ? std::min(i, RowsB) : RowsB;
    for (int j = 1; j <= jEnd; ++j) {
      const VectRPtr bj = B[j];
      double s = 0;
      for (int k = 1; k <= Cols; ++k) s += ai[k] * bj[k];
      s *= x;
      C[i][j] = Add ? C[i][j] + s : s;
    }
  }
  if (Mirror)
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j < i && j <= RowsB; ++j) C[j][i] = C[i][j];
}

// Profiled matrices

void AllocProfileMatrix(MatrRPtr& M, int n, int Cols, int Band, VectIPtr& First, VectIPtr& Last) {
  if (n <= 0) {
    M = MatrRPtr();
    return;
  }
  // Compares the variables' addresses, not their values: with Band >= 0 the arrays do not exist
  // yet, and two null pointers would look equal.
  const bool sameVariable = &First == &Last;
  M = MatrRPtr(new VectRPtr[size_t(n)]());
  if (Band < 0) {
    const bool symmetric = sameVariable || !Last || First == Last;
    for (int i = 1; i <= n; ++i) {
      if (symmetric) {
        if (First[i] >= 1) SetRowRange(M, i, First[i], i, First, First, false);
      } else {
        SetRowRange(M, i, First[i], Last[i], First, Last, false);
      }
    }
    return;
  }
  AllocIntVec(First, n);
  if (!sameVariable) {
    AllocIntVec(Last, n);
    // Together with the zero in First this makes the range 0..-1, which SetRowRange recognises as
    // empty.
    for (int i = 1; i <= n; ++i) Last[i] = -1;
  }
  // Band = 5 gives h = 2: row 4 spans 2..6, cut to 2..5 when Cols is 5, or 2..4 in the symmetric
  // form.
  const int h = Band / 2;
  for (int i = 1; i <= n; ++i) {
    const int lo = std::max(1, i - h);
    if (sameVariable)
      SetRowRange(M, i, lo, i, First, First, false);
    else
      SetRowRange(M, i, lo, std::min(Cols, i + h), First, Last, false);
  }
}

// Replaces the row's block whenever its range changes, so pointers and element references into row
// i become invalid.
void SetRowRange(MatrRPtr M, int i, int Lo, int Hi, VectIPtr First, VectIPtr Last, bool Union) {
  if (!M || i < 1 || !First) return;
  const bool symmetric = (!Last && Hi == i) || First == Last;
  if (!symmetric && !Last) return;

  int oldLo = First[i];
  int oldHi = symmetric ? i : Last[i];
  // A start below 1 marks an empty symmetric row, so the end is put before the start to make the
  // general emptiness test hold.
  if (symmetric && oldLo < 1) oldHi = oldLo - 1;
  const bool oldEmpty = oldHi < oldLo;
  const int storedLo = oldLo;

  Lo = std::max(Lo, 1);
  // An old range 3..6 and a request for 5..9 give 3..9; an empty request keeps 3..6.
  if (Union && !oldEmpty) {
    const bool empty = Hi < Lo;
    if (empty || Lo > oldLo) Lo = oldLo;
    if (empty || Hi < oldHi) Hi = oldHi;
  }
  if (symmetric) {
    // A symmetric row always ends at the diagonal; an empty request leaves
    // the row empty, its start past the diagonal.
    if (Hi < Lo) Lo = i + 1;
    Hi = i;
  }

  VectRPtr oldRow = M[i];
  // An unchanged range still needs a block if the row is null, which is how AllocProfileMatrix
  // builds rows from a profile that is already filled in.
  if (Lo == oldLo && Hi == oldHi && (oldRow || Hi < Lo)) return;

  double* block = NewZeroed(Hi - Lo + 1);
  VectRPtr row = DisplacedRow(block, Lo);
  if (oldRow && !oldEmpty) {
    // Without Union, moving from 3..6 to 5..9 keeps columns 5..6, while 7..9 stay zero from the
    // new block.
    const int from = std::max(Lo, oldLo), to = std::min(Hi, oldHi);
    for (int j = from; j <= to; ++j) row[j] = oldRow[j];
  }
  // Comes after the copy, and uses the start the old row was displaced by; another start would
  // hand delete[] an address that new[] never returned.
  delete[] RowBlock(oldRow, storedLo);
  M[i] = row;
  First[i] = Lo;
  if (!symmetric) Last[i] = Hi;
}

void FreeProfileMatrix(MatrRPtr& M, int n, VectIPtr& First, VectIPtr& Last, bool KeepProfile) {
  const bool sameArray = &First == &Last || First == Last;
  if (M) {
    if (First) {
      const bool symmetric = sameArray || !Last;
      for (int i = 1; i <= n; ++i) {
        const int lo = First[i];
        // Uses the same emptiness rule as SetRowRange, so the two must change together.
        const int hi = symmetric ? (lo < 1 ? lo - 1 : i) : Last[i];
        if (hi >= lo) delete[] RowBlock(M[i], lo);
      }
    }
    delete[] M.data();
    M = MatrRPtr();
  }
  if (!KeepProfile) {
    // A shared array is released once, and the other variable is cleared so that it does not keep
    // a dangling pointer.
    if (sameArray) {
      FreeIntVec(First);
      Last = VectIPtr();
    } else {
      FreeIntVec(First);
      FreeIntVec(Last);
    }
  }
}

double& SymElementRef(MatrRPtr M, int i, int j, VectIPtr First) {
  // Moves the request into the lower triangle: (2, 5) is read from row 5, column 2.
  if (i < j) std::swap(i, j);
  if (First && (First[i] < 1 || j < First[i])) {
    ZeroCell = 0;
    return ZeroCell;
  }
  if (!M[i]) {
    ZeroCell = 0;
    return ZeroCell;
  }
  return M[i][j];
}

double& ProfileElementRef(MatrRPtr M, int i, int j, VectIPtr First, VectIPtr Last) {
  // Without any profile, only a null row counts as outside. First alone hides columns beyond the
  // diagonal instead of mirroring them.
  bool outside;
  if (First && Last && First != Last)
    outside = j < First[i] || j > Last[i];
  else if (First)
    outside = j > i || j < First[i];
  else
    outside = bool(Last);
  if (outside || !M[i]) {
    ZeroCell = 0;
    return ZeroCell;
  }
  return M[i][j];
}

double& ElementRef(MatrRPtr M, int i, int j, int Cols, VectIPtr First, VectIPtr Last) {
  if (Cols < 0 || (First && !Last) || (First && First == Last)) return SymElementRef(M, i, j, First);
  return ProfileElementRef(M, i, j, First, Last);
}

// Text

void MatrixToText(std::string& S, const std::string& Caption, MatrRPtr M, int Rows, int Cols, VectIPtr First,
                  VectIPtr Last) {
  // The sign of Cols only selects the symmetric rule in ElementRef: -3 prints three full columns,
  // with (1, 3) taken from row 3, column 1.
  const int cols = Cols < 0 ? -Cols : Cols;
  S.clear();
  if (!Caption.empty()) S += IntToStr(Rows) + " " + IntToStr(cols) + " " + Caption + "\r\n";
  for (int i = 1; i <= Rows; ++i) {
    for (int j = 1; j <= cols; ++j) {
      if (j > 1) S += ' ';
      S += FloatToStr(ElementRef(M, i, j, Cols, First, Last));
    }
    S += "\r\n";
  }
}

// The result is true whenever the call returns; a failed write shows up as an exception, not as
// false.
bool MatrixToFile(const std::string& FileName, const std::string& Caption, MatrRPtr M, int Rows, int Cols,
                  VectIPtr First, VectIPtr Last) {
  std::string s;
  MatrixToText(s, Caption, M, Rows, Cols, First, Last);
  s += "\r\n";
  WriteFileBytes(FileName, s);
  return true;
}

}  // namespace zq::numerics
