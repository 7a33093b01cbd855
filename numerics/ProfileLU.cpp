// Profile LU solvers without pivoting, real and complex (Doolittle form in
// place: the unit lower triangle's multipliers below the diagonal, the upper
// triangle with the pivots on and above it).

#include <algorithm>
#include <cmath>
#include <vector>

#include "numerics/DoHolets.h"
#include "numerics/LinMatr.h"

namespace zq::numerics {

// Column i of the lower factor and row i of the upper one are finished together in step i, using
// only rows and columns before i. Indices are 1-based, and fill stays inside the profile, so
// entries before RowStart or ColStart are never read. For rows (2, 4) and (1, 5) with full
// profiles, the multiplier is 1/2 = 0.5 and the second pivot 5 - 0.5*4 = 3, leaving (2, 4) and
// (0.5, 3) for ProfileLUSolve.
void ProfileLUDecompose(MatrRPtr A, int n, int& Status, VectIPtr RowStart, VectIPtr ColStart) {
  Status = 0;
  // Reach[i]: the last row whose profile starts at or before column i, or
  // whose column's profile starts at or before row i; rows and columns
  // beyond it take nothing from step i, so a banded matrix costs n, not n^2.
  thread_local std::vector<int> Reach;
  Reach.assign(size_t(n + 1), 0);
  for (int k = 1; k <= n; ++k) {
    const int r = std::clamp(std::min(RowStart[k], ColStart[k]), 1, n);
    Reach[size_t(r)] = std::max(Reach[size_t(r)], k);
  }
  // The running maximum fills columns where no profile starts. For a tridiagonal matrix with n = 4
  // the loop above gives 2, 3, 4, 0, and this turns it into 2, 3, 4, 4.
  for (int i = 2; i <= n; ++i) Reach[size_t(i)] = std::max(Reach[size_t(i)], Reach[size_t(i - 1)]);
  for (int i = 1; i <= n; ++i) {
    VectRPtr ai = A[i];
    const int rsi = RowStart[i], csi = ColStart[i];
    double p = ai[i];
    for (int j = std::max(rsi, csi); j < i; ++j) p -= ai[j] * A[j][i];
    // The negated test also catches a NaN pivot. Factorising goes on with a pivot of 1, and
    // clearing the column below keeps the unreduced row i out of later steps.
    if (!(std::fabs(p) > 0)) {
      Status = 1;
      ai[i] = 1;
      for (int k = i + 1; k <= Reach[size_t(i)]; ++k)
        if (RowStart[k] <= i) A[k][i] = 0;
      continue;
    }
    ai[i] = p;
    for (int k = i + 1; k <= Reach[size_t(i)]; ++k) {
      if (RowStart[k] <= i) {
        VectRPtr ak = A[k];
        double s = ak[i];
        // Products start at the later of the two profile starts, because before it one factor lies
        // outside its profile and counts as zero.
        for (int m = std::max(RowStart[k], csi); m < i; ++m) s -= ak[m] * A[m][i];
        ak[i] = s / p;
      }
      if (ColStart[k] <= i) {
        double s = ai[k];
        for (int l = std::max(ColStart[k], rsi); l < i; ++l) s -= ai[l] * A[l][k];
        ai[k] = s;
      }
    }
  }
}

// Overwrites B with the solution. With Decompose false, A must already hold the factors and the
// starts must describe their profile. NRhs is clamped, so 0 still solves one column.
void ProfileLUSolve(MatrRPtr A, const Vec3RPtr& B, int n, int NRhs, int& Status, VectIPtr RowStart,
                    VectIPtr ColStart, VectIPtr RowEnd, bool ComputeProfile, bool Decompose) {
  NRhs = std::clamp(NRhs, 1, 3);
  if (ComputeProfile) {
    for (int i = 1; i <= n; ++i) {
      int rs = i, cs = i;
      for (int j = 1; j < i; ++j)
        if (A[i][j] != 0) {
          rs = j;
          break;
        }
      for (int j = 1; j < i; ++j)
        if (A[j][i] != 0) {
          cs = j;
          break;
        }
      RowStart[i] = rs;
      ColStart[i] = cs;
    }
  }
  if (Decompose)
    ProfileLUDecompose(A, n, Status, RowStart, ColStart);
  else
    Status = 0;
  // A failed factorisation leaves B unchanged, though A is already overwritten.
  if (Status != 0) return;
  for (int c = 1; c <= NRhs; ++c) {
    VectRPtr x = B[c];
    for (int i = 1; i <= n; ++i) {
      VectRPtr ai = A[i];
      double s = x[i];
      for (int k = RowStart[i]; k < i; ++k) s -= ai[k] * x[k];
      x[i] = s;
    }
    for (int i = n; i >= 1; --i) {
      VectRPtr ai = A[i];
      // A given RowEnd[i] must reach the last column whose profile includes row i, or the sweep
      // drops terms.
      const int last = RowEnd ? RowEnd[i] : n;
      double s = x[i];
      for (int l = i + 1; l <= last; ++l)
        if (ColStart[l] <= i) s -= ai[l] * x[l];
      x[i] = s / ai[i];
    }
  }
}

namespace {

// Complex multiply-subtract: (sr, si) -= (ar, ai) * (br, bi).
inline void SubMul(double& sr, double& si, double ar, double ai, double br, double bi) {
  double pr, pi;
  ComplexMul(ar, ai, br, bi, pr, pi);
  ComplexSub(sr, si, pr, pi, sr, si);
}

}  // namespace

// Same scheme as the real version, with real and imaginary parts in separate matrices, but each
// step visits all later rows instead of stopping at a reach bound.
void ComplexProfileDecompose(MatrRPtr Re, MatrRPtr Im, int n, int& Status, VectIPtr RowStart, VectIPtr ColStart,
                             bool UnitUpper, bool Regularise) {
  // The upper entries are kept undivided whatever UnitUpper says; the
  // solves divide by the pivots.
  (void)UnitUpper;
  Status = 0;
  for (int i = 1; i <= n; ++i) {
    VectRPtr ri = Re[i], ii = Im[i];
    const int rsi = RowStart[i], csi = ColStart[i];
    double pr = ri[i], pi = ii[i];
    for (int j = std::max(rsi, csi); j < i; ++j) SubMul(pr, pi, ri[j], ii[j], Re[j][i], Im[j][i]);
    // A zero pivot becomes tiny instead of failing, so Status stays 0 for it; a NaN pivot still
    // fails the next test.
    if (Regularise && ComplexAbs2(pr, pi) == 0) pr = 1e-12;
    if (!(ComplexAbs2(pr, pi) > 0)) {
      Status = 1;
      ri[i] = 1;
      ii[i] = 0;
      for (int k = i + 1; k <= n; ++k)
        if (RowStart[k] <= i) {
          Re[k][i] = 0;
          Im[k][i] = 0;
        }
      continue;
    }
    ri[i] = pr;
    ii[i] = pi;
    for (int k = i + 1; k <= n; ++k) {
      if (RowStart[k] <= i) {
        VectRPtr rk = Re[k], ik = Im[k];
        double sr = rk[i], si = ik[i];
        for (int m = std::max(RowStart[k], csi); m < i; ++m) SubMul(sr, si, rk[m], ik[m], Re[m][i], Im[m][i]);
        ComplexDivideUnchecked(sr, si, pr, pi, rk[i], ik[i]);
      }
      if (ColStart[k] <= i) {
        double sr = ri[k], si = ii[k];
        for (int l = std::max(ColStart[k], rsi); l < i; ++l) SubMul(sr, si, ri[l], ii[l], Re[l][k], Im[l][k]);
        ri[k] = sr;
        ii[k] = si;
      }
    }
  }
}

void ComplexProfileSolve(MatrRPtr Re, MatrRPtr Im, const Vec3RPtr& BRe, const Vec3RPtr& BIm, int n, int NRhs,
                         int& Status, VectIPtr RowStart, VectIPtr ColStart, VectIPtr RowEnd, bool ComputeProfile,
                         bool Decompose, bool UnitUpper, bool SkipForward) {
  NRhs = std::clamp(NRhs, 1, 3);
  if (ComputeProfile) {
    for (int i = 1; i <= n; ++i) {
      int rs = i, cs = i;
      for (int j = 1; j < i; ++j)
        if (ComplexAbs2(Re[i][j], Im[i][j]) != 0) {
          rs = j;
          break;
        }
      for (int j = 1; j < i; ++j)
        if (ComplexAbs2(Re[j][i], Im[j][i]) != 0) {
          cs = j;
          break;
        }
      RowStart[i] = rs;
      ColStart[i] = cs;
    }
  }
  if (Decompose)
    ComplexProfileDecompose(Re, Im, n, Status, RowStart, ColStart, UnitUpper, false);
  else
    Status = 0;
  if (Status != 0) return;
  bool zeroDivision = false;
  for (int c = 1; c <= NRhs; ++c) {
    VectRPtr xr = BRe[c], xi = BIm[c];
    // With SkipForward the right-hand sides must already have been through the forward sweep.
    if (!SkipForward)
      for (int i = 1; i <= n; ++i) {
        VectRPtr ri = Re[i], ii = Im[i];
        double sr = xr[i], si = xi[i];
        for (int k = RowStart[i]; k < i; ++k) SubMul(sr, si, ri[k], ii[k], xr[k], xi[k]);
        xr[i] = sr;
        xi[i] = si;
      }
    for (int i = n; i >= 1; --i) {
      VectRPtr ri = Re[i], ii = Im[i];
      const int last = RowEnd ? RowEnd[i] : n;
      double sr = xr[i], si = xi[i];
      // Unlike the real solve, this doesn't test ColStart, so entries outside the profile up to
      // last must hold zeros.
      for (int l = i + 1; l <= last; ++l) SubMul(sr, si, ri[l], ii[l], xr[l], xi[l]);
      // A failed division only sets the flag: the sweep continues and Status stays 0.
      if (ComplexDivideUnchecked(sr, si, ri[i], ii[i], xr[i], xi[i])) zeroDivision = true;
    }
  }
  // One message for the whole solve, however many divisions failed.
  if (zeroDivision) ShowComplexDivisionFailure();
}

}  // namespace zq::numerics
