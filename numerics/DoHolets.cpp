#include "numerics/DoHolets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/ProcessIndicator.h"

// The kernels are built for two processor levels and chosen at load time;
// under ThreadSanitizer the chooser would run before the sanitizer's own
// start, so that build keeps one plain version.
#ifdef __SANITIZE_THREAD__
#define ZQ_PROFILE_CLONES
#else
#define ZQ_PROFILE_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#endif

namespace zq::numerics {

namespace {

// Four lanes of doubles: the compiler maps them on one wide register where
// the processor has one, else on two narrow ones.
typedef double TLanes __attribute__((vector_size(32)));

inline TLanes LoadLanes(const double* p) {
  TLanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

// Eight partial sums in two groups of four lanes over blocks of eight
// entries, the rest one by one into the first sum; the order of the sums is
// fixed, so every caller on one machine gets the same rounding. Processors
// with wide registers get their own copy of the routine.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
ZQ_PROFILE_CLONES
#endif
double ProfileDot(const double* a, const double* b, int Count) {
  TLanes s0 = {0, 0, 0, 0}, s1 = {0, 0, 0, 0};
  int k = 0;
  for (; k + 8 <= Count; k += 8) {
    s0 += LoadLanes(a + k) * LoadLanes(b + k);
    s1 += LoadLanes(a + k + 4) * LoadLanes(b + k + 4);
  }
  double t = 0;
  for (; k < Count; ++k) t += a[k] * b[k];
  const TLanes s = s0 + s1;
  return ((s[0] + s[1]) + (s[2] + s[3])) + t;
}

namespace {

// Sum of A[r][j] * A[s][j] for j = lo..hi - 1 (nothing when lo >= hi).
inline double RowDot(VectRPtr r, VectRPtr s, int lo, int hi) {
  return hi > lo ? ProfileDot(&r[lo], &s[lo], hi - lo) : 0.0;
}

}  // namespace

// ---------------------------------------------------------------- profiles

void RowProfileStarts(MatrRPtr A, int n, VectIPtr First) {
  for (int i = 1; i <= n; ++i) {
    VectRPtr r = A[i];
    int f = i;
    for (int j = 1; j < i; ++j)
      if (r[j] != 0) {
        f = j;
        break;
      }
    First[i] = f;
  }
}

void PatternColumnEnds(MatrRPtr A, int n, VectIPtr Last) {
  for (int i = 1; i <= n; ++i) {
    int l = i;
    for (int j = n; j > i; --j)
      if (A[j][i] != 0) {
        l = j;
        break;
      }
    Last[i] = l;
  }
}

void ProfileColumnEnds(int n, VectIPtr First, VectIPtr Last) {
  for (int i = 1; i <= n; ++i)
    for (int j = std::max(First[i], 1); j <= i; ++j) Last[j] = i;
}

void SpreadProfileStarts(int n, VectIPtr Src, VectIPtr Dst) {
  for (int i = 1; i <= n; ++i)
    for (int j = std::max(Src[i], 1); j <= i; ++j) Dst[j] = Src[i];
}

// ------------------------------------------------------- profile Cholesky

void ProfileCholeskyDecompose(MatrRPtr A, int n, int& Status, VectIPtr First, VectIPtr Last,
                              TProcessIndicator* Progress) {
  ProfileCholeskyColumns(A, n, Status, First, Last, Progress, false);
}

namespace {

// Columns factorised together where the rows below reach all of them: each
// such row is read once for the panel instead of once a column.
constexpr int kPanel = kCholeskyPanel;
// The shortest row part left of a panel for which the panel pays.
constexpr int kPanelLeast = 32;

// The sum ProfileDot gives for the eight elements of a block: the two groups
// of four lanes, each element added to its lane.
inline void AddBlock(TLanes& s0, TLanes& s1, const double* a, const double* b) {
  s0 += LoadLanes(a) * LoadLanes(b);
  s1 += LoadLanes(a + 4) * LoadLanes(b + 4);
}

inline double EndSum(const TLanes& s0, const TLanes& s1, double t) {
  const TLanes s = s0 + s1;
  return ((s[0] + s[1]) + (s[2] + s[3])) + t;
}

// Row x's entries in the panel's columns: x[Before + j] for j = 0..7, each
// (x[c] - ProfileDot(y_j, x, c)) / y_j[c] with c = Before + j and y_j the
// j-th pivot row, all vectors from one common first column (index 0). The
// blocks of eight before the panel are summed once for four columns at a
// time; every entry gets ProfileDot's sums in ProfileDot's order, so the
// result is the sequential routine's to the bit.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
ZQ_PROFILE_CLONES
#endif
void PanelRow(double* x, const double* const* y, int Before) {
  const int head = Before & ~7;
  TLanes s0[kPanel], s1[kPanel];
  for (int g = 0; g < kPanel; g += 4) {
    const double *y0 = y[g], *y1 = y[g + 1], *y2 = y[g + 2], *y3 = y[g + 3];
    TLanes a0 = {0, 0, 0, 0}, b0 = a0, a1 = a0, b1 = a0, a2 = a0, b2 = a0, a3 = a0, b3 = a0;
    for (int m = 0; m < head; m += 8) {
      const TLanes xa = LoadLanes(x + m), xb = LoadLanes(x + m + 4);
      a0 += LoadLanes(y0 + m) * xa;
      b0 += LoadLanes(y0 + m + 4) * xb;
      a1 += LoadLanes(y1 + m) * xa;
      b1 += LoadLanes(y1 + m + 4) * xb;
      a2 += LoadLanes(y2 + m) * xa;
      b2 += LoadLanes(y2 + m + 4) * xb;
      a3 += LoadLanes(y3 + m) * xa;
      b3 += LoadLanes(y3 + m + 4) * xb;
    }
    s0[g] = a0, s1[g] = b0, s0[g + 1] = a1, s1[g + 1] = b1;
    s0[g + 2] = a2, s1[g + 2] = b2, s0[g + 3] = a3, s1[g + 3] = b3;
  }
  for (int j = 0; j < kPanel; ++j) {
    const int c = Before + j;
    const double* yj = y[j];
    const int blocks = c & ~7;
    if (blocks > head) AddBlock(s0[j], s1[j], yj + head, x + head);
    double t = 0;
    for (int m = blocks; m < c; ++m) t += yj[m] * x[m];
    x[c] = (x[c] - (c > 0 ? EndSum(s0[j], s1[j], t) : 0.0)) / yj[c];
  }
}

// Entry (k, i) of the factor from the finished rows before it.
inline void FactorEntry(MatrRPtr A, VectIPtr First, int k, int i) {
  VectRPtr ai = A[i], ak = A[k];
  ak[i] = (ak[i] - RowDot(ai, ak, std::max(First[i], First[k]), i)) / ai[i];
}

}  // namespace

void PanelRowsBelow(MatrRPtr A, VectIPtr First, VectIPtr Last, int p, int From, int To) {
  const int end = p + kPanel;
  const double* y[kPanel];
  for (int k = From; k <= To; ++k) {
    // The sweep needs one common first column for the row and all the
    // pivots, and the row in every column's reach.
    const int lo = std::max(First[k], First[p]);
    bool whole = First[k] <= p;
    for (int c = p; c < end && whole; ++c) whole = k <= Last[c] && std::max(First[k], First[c]) == lo;
    if (!whole) {
      for (int c = p; c < end; ++c)
        if (k <= Last[c] && First[k] <= c) FactorEntry(A, First, k, c);
      continue;
    }
    for (int j = 0; j < kPanel; ++j) y[j] = &A[p + j][lo];
    PanelRow(&A[k][lo], y, p - lo);
  }
}

int PanelOwnRows(MatrRPtr A, VectIPtr First, VectIPtr Last, int p, int End) {
  for (int c = p; c < End; ++c) {
    VectRPtr ac = A[c];
    const double d = ac[c] - RowDot(ac, ac, First[c], c);
    if (d <= 1e-17) return c;
    ac[c] = std::sqrt(d);
    for (int k = c + 1; k < End; ++k)
      if (k <= Last[c] && First[k] <= c) FactorEntry(A, First, k, c);
  }
  return 0;
}

void PanelColumnsBelow(MatrRPtr A, VectIPtr First, VectIPtr Last, int p, int Upto, int From, int To) {
  for (int k = From; k <= To; ++k)
    for (int j = p; j < Upto; ++j)
      if (k <= Last[j] && First[k] <= j) FactorEntry(A, First, k, j);
}

namespace {

// Columns p .. p + kPanel - 1 for every row: the panel's own rows column by
// column, then the rows below, each in one sweep. Returns 0, or the column
// whose pivot failed; then the columns before it are finished in every row,
// and nothing of that column or after it is touched.
int FactorPanel(MatrRPtr A, VectIPtr First, VectIPtr Last, int p) {
  const int end = p + kPanel;  // the first row below the panel
  int below = end - 1;         // the last row that reaches a panel column
  for (int c = p; c < end; ++c) below = std::max(below, Last[c]);
  if (const int failed = PanelOwnRows(A, First, Last, p, end)) {
    PanelColumnsBelow(A, First, Last, p, failed, end, below);
    return failed;
  }
  if (below >= end) PanelRowsBelow(A, First, Last, p, end, below);
  return 0;
}

}  // namespace

void ProfileCholeskyColumns(MatrRPtr A, int n, int& Status, VectIPtr First, VectIPtr Last,
                            TProcessIndicator* Progress, bool StopAtFailure) {
  Status = 0;
  for (int i = 1; i <= n; ++i) {
    if (Progress && i % 10 == 1) Progress->SetPBPosition(i);
    if (i + kPanel - 1 <= n && i - First[i] >= kPanelLeast && Last[i] >= i + kPanel) {
      const int failed = FactorPanel(A, First, Last, i);
      if (Progress)
        for (int c = i + 1; c < (failed ? failed : i + kPanel); ++c)
          if (c % 10 == 1) Progress->SetPBPosition(c);
      if (!failed) {
        i += kPanel - 1;
        continue;
      }
      // The failed column goes the plain way below, as if alone.
      i = failed;
      if (Progress && i % 10 == 1) Progress->SetPBPosition(i);
    }
    VectRPtr ai = A[i];
    const int fi = First[i];
    const double d = ai[i] - RowDot(ai, ai, fi, i);
    if (d <= 1e-17) {
      Status = 1;
      if (StopAtFailure) return;
      ai[i] = 0;
      for (int k = i + 1; k <= Last[i]; ++k)
        if (First[k] <= i) A[k][i] = 0;
      continue;
    }
    const double lii = std::sqrt(d);
    ai[i] = lii;
    for (int k = i + 1; k <= Last[i]; ++k) {
      const int fk = First[k];
      if (fk > i) continue;
      VectRPtr ak = A[k];
      ak[i] = (ak[i] - RowDot(ai, ak, std::max(fi, fk), i)) / lii;
    }
  }
}

namespace {

void CholeskyForward(MatrRPtr L, VectRPtr b, int n, VectIPtr First) {
  for (int i = 1; i <= n; ++i) {
    VectRPtr li = L[i];
    const int fi = First ? First[i] : 1;
    b[i] = (b[i] - (i > fi ? ProfileDot(&li[fi], &b[fi], i - fi) : 0.0)) / li[i];
  }
}

// The factorisation of the solves: shared out while the program's pool
// holds workers (the same numbers; a failed pivot stops it at its column).
void DecomposeForSolve(MatrRPtr A, int n, int& Status, VectIPtr First, VectIPtr Last) {
  if (CholeskyThreads().Count() > 0)
    ProfileCholeskyDecomposeParallel(A, n, Status, First, Last, &CholeskyThreads());
  else
    ProfileCholeskyDecompose(A, n, Status, First, Last, nullptr);
}

}  // namespace

void ProfileCholeskySolve(MatrRPtr A, VectRPtr b, int n, int& Status, VectIPtr First, VectIPtr Last,
                          bool Decomposed) {
  if (!Decomposed) {
    DecomposeForSolve(A, n, Status, First, Last);
    if (Status != 0) return;
  }
  CholeskyForward(A, b, n, First);
  if (!UseMatrixKernels) {
    for (int i = n; i >= 1; --i) {
      VectRPtr li = A[i];
      const double a = b[i] / li[i];
      for (int j = First[i]; j < i; ++j) b[j] -= li[j] * a;
      b[i] = a;
    }
  } else {
    for (int i = n; i >= 1; --i) {
      double s = 0;
      for (int k = i + 1; k <= Last[i]; ++k)
        if (First[k] <= i) s += A[k][i] * b[k];
      b[i] = (b[i] - s) / A[i][i];
    }
  }
}

void ProfileCholeskySubstituteMulti(MatrRPtr A, const Vec3RPtr& B, int n, int NRhs, int& Status, VectIPtr First,
                                    VectIPtr Last, bool ComputeLast) {
  NRhs = std::clamp(NRhs, 1, 3);
  if (ComputeLast) PatternColumnEnds(A, n, Last);
  for (int i = 1; i <= n; ++i) {
    VectRPtr li = A[i];
    const int fi = First[i];
    for (int c = 1; c <= NRhs; ++c) {
      VectRPtr y = B[c];
      if (i > fi) y[i] -= ProfileDot(&li[fi], &y[fi], i - fi);
    }
    if (std::fabs(li[i]) < 1e-20) {
      Status = 2;
      return;
    }
    for (int c = 1; c <= NRhs; ++c) B[c][i] /= li[i];
  }
  for (int i = n; i >= 1; --i) {
    for (int c = 1; c <= NRhs; ++c) {
      VectRPtr x = B[c];
      double xi = x[i];
      for (int k = Last[i]; k > i; --k)
        if (First[k] <= i) xi -= A[k][i] * x[k];
      x[i] = xi / A[i][i];
    }
  }
}

void ProfileCholeskySolveMulti(MatrRPtr A, const Vec3RPtr& B, int n, int NRhs, int& Status, VectIPtr First,
                               VectIPtr Last, bool ComputeLast, bool Decomposed) {
  Status = 0;
  if (ComputeLast) ProfileColumnEnds(n, First, Last);
  if (!Decomposed) {
    DecomposeForSolve(A, n, Status, First, Last);
    if (Status != 0) return;
  }
  ProfileCholeskySubstituteMulti(A, B, n, NRhs, Status, First, Last, false);
}

// ------------------------------------------------------ dense Cholesky, LU

namespace {

void DenseCholeskyCore(MatrRPtr A, int n, int& Status, double Eps, bool SkipZeros) {
  if (n <= 0) return;
  std::vector<int> marked;
  marked.reserve(size_t(n));
  for (int i = 1; i <= n; ++i) {
    VectRPtr ai = A[i];
    marked.clear();
    for (int j = 1; j < i; ++j)
      if (!SkipZeros || ai[j] != 0) marked.push_back(j);
    double a = ai[i];
    for (int j : marked) a -= ai[j] * ai[j];
    if (Eps < a) {
      const double lii = std::sqrt(a);
      ai[i] = lii;
      for (int k = i + 1; k <= n; ++k) {
        VectRPtr ak = A[k];
        double s = ak[i];
        for (int j : marked) s -= ai[j] * ak[j];
        ak[i] = s / lii;
      }
    } else {
      Status = 1;
      ai[i] = 0;
      for (int k = i + 1; k <= n; ++k) A[k][i] = 0;
    }
  }
}

}  // namespace

void CholeskyDecompose(MatrRPtr A, int n, int& Status, double Eps) {
  Status = 0;
  DenseCholeskyCore(A, n, Status, Eps, true);
}

void DenseCholeskyDecompose(MatrRPtr A, int n, int& Status) {
  Status = 0;
  DenseCholeskyCore(A, n, Status, 1e-12, false);
}

void DenseCholeskySolve(MatrRPtr A, VectRPtr b, int n, int& Status, bool Decomposed) {
  if (!Decomposed) {
    DenseCholeskyDecompose(A, n, Status);
    if (Status != 0) return;
  }
  ForwardSubstitution(A, b, n, VectIPtr());
  BackSubstitution(A, b, n, VectIPtr(), VectIPtr());
}

void ForwardSubstitution(MatrRPtr L, VectRPtr b, int n, VectIPtr First) { CholeskyForward(L, b, n, First); }

void BackSubstitution(MatrRPtr L, VectRPtr b, int n, VectIPtr First, VectIPtr Last) {
  const bool profile = First && Last;
  for (int i = n; i >= 1; --i) {
    double s = b[i];
    if (profile) {
      for (int m = Last[i]; m > i; --m)
        if (First[m] <= i) s -= L[m][i] * b[m];
    } else {
      for (int m = i + 1; m <= n; ++m) s -= L[m][i] * b[m];
    }
    b[i] = s / L[i][i];
  }
}

void DenseLUDecompose(MatrRPtr A, int n, int& Status) {
  Status = 0;
  for (int i = 1; i <= n; ++i) {
    VectRPtr ai = A[i];
    double p = ai[i];
    for (int j = 1; j < i; ++j) p -= ai[j] * A[j][i];
    if (!(std::fabs(p) > 0)) {
      Status = 1;
      return;
    }
    ai[i] = p;
    for (int j = i + 1; j <= n; ++j) {
      VectRPtr aj = A[j];
      double l = aj[i];
      for (int k = 1; k < i; ++k) l -= aj[k] * A[k][i];
      aj[i] = l / p;
      double u = ai[j];
      for (int k = 1; k < i; ++k) u -= ai[k] * A[k][j];
      ai[j] = u;
    }
  }
}

void UnitLowerForward(MatrRPtr A, VectRPtr b, int n) {
  for (int i = 1; i <= n; ++i) {
    VectRPtr ai = A[i];
    double s = b[i];
    for (int j = 1; j < i; ++j) s -= ai[j] * b[j];
    b[i] = s;
  }
}

void UpperBackward(MatrRPtr A, VectRPtr b, int n) {
  for (int i = n; i >= 1; --i) {
    VectRPtr ai = A[i];
    double s = b[i];
    for (int k = i + 1; k <= n; ++k) s -= ai[k] * b[k];
    b[i] = s / ai[i];
  }
}

void DenseLUSubstitute(MatrRPtr A, VectRPtr b, int n) {
  UnitLowerForward(A, b, n);
  UpperBackward(A, b, n);
}

void DenseLUSolve(MatrRPtr A, VectRPtr b, int n, int& Status) {
  DenseLUDecompose(A, n, Status);
  if (Status == 1) return;
  DenseLUSubstitute(A, b, n);
}

void DenseLUTransposedSubstitute(MatrRPtr A, VectRPtr b, int n) {
  for (int i = 1; i <= n; ++i) {
    double s = b[i];
    for (int j = 1; j < i; ++j) s -= A[j][i] * b[j];
    b[i] = s / A[i][i];
  }
  for (int i = n; i >= 1; --i) {
    double s = b[i];
    for (int k = i + 1; k <= n; ++k) s -= A[k][i] * b[k];
    b[i] = s;
  }
}

}  // namespace zq::numerics
