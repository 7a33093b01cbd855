/*
 * Finds the eigenvalues and eigenvectors of a general real matrix. QREigenvalues turns A in place
 * into Hessenberg form with plane rotations, then iterates on a copy, splitting it into ever
 * smaller blocks until their roots can be read off. ComputeEigenvectors expects that Hessenberg
 * matrix, its roots and the recorded rotations: it runs inverse iteration for each root group and
 * applies the rotations backwards to return to the coordinates of the original matrix. The
 * eigenvalue call must therefore come first, with the same A and the same rotation list.
 */
#include "linan/QREigen.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/ProcessIndicator.h"
#include "linan/LASolverState.h"
#include "numerics/AlgebraicEquations.h"
#include "numerics/DoHolets.h"
#include "numerics/LinMatr.h"
#include "platform/rtl/Exception.h"

namespace zq::linan {

using namespace zq::numerics;

// Thrown by TEigenvectorSolver::Compute for a non-finite root or vector. ComputeEigenvectors
// catches it per root group, while the single-root ComputeEigenvector lets it reach its caller.
ZQ_EXCEPTION(EEigenvectorFailure, Exception);

// The coefficient a belongs to the highest power: Solve4x4Block passes 1 there for its monic
// polynomial. Root k lands in Re[k] and Im[k], counted from 0.
bool SolvePolynomialDeg4(double a, double b, double c, double d, double e, double Re[4], double Im[4], bool Method) {
  return PolynomialRoots4(a, b, c, d, e, Re[0], Im[0], Re[1], Im[1], Re[2], Im[2], Re[3], Im[3], Method ? 1 : 0);
}

namespace {

// Stands in both parts of a root that could not be found, so a failed block cannot be mistaken for
// a root of zero.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Plane rotations of rows b + 1 and i (i = b + 2 .. L) that clear column b,
// and the same rotations of the columns. The row rotations of one column are
// done first, then the column rotations row by row: left and right
// multiplications commute, and each row is then walked once.
void ReduceToHessenberg(MatrRPtr H, int k1, int k2, bool Full, TQRTransformArray* Transforms,
                        base::TProcessIndicator* Progress) {
  struct TRot {
    int i;
    double s, c;
  };
  std::vector<TRot> rots;
  for (int b = k1; b <= k2 - 2; ++b) {
    if (Full && Progress) Progress->SetPBPosition(b);
    // Without Full the block was Hessenberg before a double shift disturbed its first three rows
    // and columns, so column b has entries to clear no lower than row b + 3. With b = 1 these are
    // rows 3 and 4.
    const int last = Full ? k2 : std::min(b + 3, k2);
    rots.clear();
    VectRPtr p = H[b + 1];
    for (int i = b + 2; i <= last; ++i) {
      VectRPtr q = H[i];
      const double x = q[b];
      if (x == 0) continue;
      // y is read again for each i because the previous rotation changed row b + 1. With y = 3 and
      // x = 4: r = 5, s = -0.8, c = 0.6, so p[b] becomes 0.6*3 + 0.8*4 = 5 and q[b] becomes -0.8*3
      // + 0.6*4 = 0. As x is not 0 here, r cannot vanish for ordinary values.
      const double y = p[b];
      const double r = std::sqrt(y * y + x * x);
      const double s = -x / r, c = y / r;
      // Only the full reduction is recorded, in the order applied; the back transformation depends
      // on that order.
      if (Full && Transforms) Transforms->push_back(QRTransformRec{i, b + 1, s, c});
      // Columns left of b are already zero in both rows, so the walk can start at b.
      for (int j = b; j <= k2; ++j) {
        const double u = p[j], w = q[j];
        p[j] = c * u - s * w;
        q[j] = s * u + c * w;
      }
      // Stored as an exact zero, so that no rounding residue stays below the subdiagonal.
      q[b] = 0;
      rots.push_back({i, s, c});
    }
    if (rots.empty()) continue;
    for (int j = k1; j <= k2; ++j) {
      VectRPtr row = H[j];
      double t = row[b + 1];
      // Column b + 1 takes part in every rotation of this list, so its value is carried in t and
      // written back once. The list must run in the order of the row rotations, or the result is
      // no longer similar to the original matrix.
      for (const TRot& r : rots) {
        const double w = row[r.i];
        row[r.i] = r.s * t + r.c * w;
        t = r.c * t - r.s * w;
      }
      row[b + 1] = t;
    }
  }
}

class TQRIteration {
 public:
  // The rotation arrays have n + 1 places because they are indexed by the 1-based row number.
  TQRIteration(int n, MatrRPtr H, Vect2RPtr& Roots, base::TProcessIndicator* Progress)
      : fN(n), H(H), fRe(Roots[0]), fIm(Roots[1]), fProgress(Progress), fC(size_t(n) + 1), fS(size_t(n) + 1) {}

  // The blocks wait on an explicit stack, the first half of a split on top,
  // so that they are solved in the order of a depth-first recursion.
  bool Run() {
    std::vector<std::pair<int, int>> stack{{1, fN}};
    while (!stack.empty()) {
      const auto [k1, k2] = stack.back();
      stack.pop_back();
      if (fProgress) fProgress->SetPBPosition(fFound);
      // An interrupt leaves the roots of the blocks still on the stack unset, and the false result
      // is the only sign of it.
      if (InterruptRequested) return false;
      int at = SolveBlock(k1, k2);
      // The split row is the last one of the upper block: block 1..6 split at 2 gives 1..2 and
      // 3..6. The coupling entry below the split is simply ignored from then on.
      if (at > 0) {
        stack.push_back({at + 1, k2});
        stack.push_back({k1, at});
      }
    }
    return !fFailed;
  }

 private:
  int fN;
  MatrRPtr H;
  VectRPtr fRe, fIm;
  base::TProcessIndicator* fProgress;
  std::vector<double> fC, fS;
  int fFound = 0;
  bool fFailed = false;
  // State of the active block.
  int fIter = 0;
  double fPrevTr = 0, fPrevDet = 0, fPrevBottom = 0;

  void SetRoot(int k, double re, double im) {
    fRe[k] = re;
    fIm[k] = im;
  }

  // The failed roots count as found so that the progress bar still moves on. The other blocks are
  // solved as usual, and only the final result turns false.
  void FailBlock(int k1, int k2) {
    for (int k = k1; k <= k2; ++k) SetRoot(k, NaN, NaN);
    fFound += k2 - k1 + 1;
    fFailed = true;
  }

  bool BlockFinite(int k1, int k2) const {
    for (int i = k1; i <= k2; ++i) {
      VectRPtr row = H[i];
      for (int j = std::max(k1, i - 1); j <= k2; ++j)
        if (!std::isfinite(row[j])) return false;
    }
    return true;
  }

  // Solves the block or finds where it splits (the returned row, 0 when the
  // block is done).
  int SolveBlock(int k1, int k2) {
    // Closed form for a 2 x 2 block: the mean of the diagonal plus or minus the root of D. For a =
    // d = 1, b = 2, c = -2, D is -4 and the roots are 1 + 2i and 1 - 2i, the positive imaginary
    // part first. A tiny D is taken as zero, which gives a double root.
    if (k2 - k1 == 1) {
      const double a = H[k1][k1], b = H[k1][k2], c = H[k2][k1], d = H[k2][k2];
      const double D = (a - d) * (a - d) * 0.25 + b * c;
      const double r = std::fabs(D) < 1e-16 ? 0.0 : std::sqrt(std::fabs(D));
      const double m = (a + d) * 0.5;
      if (D < 0) {
        SetRoot(k1, m, r);
        SetRoot(k2, m, -r);
      } else {
        SetRoot(k1, m + r, 0);
        SetRoot(k2, m - r, 0);
      }
      fFound += 2;
      return 0;
    }
    if (k1 == k2) {
      SetRoot(k1, H[k1][k1], 0);
      fFound += 1;
      return 0;
    }
    bool splitMode = true;
    fIter = 0;
    for (;;) {
      // Tested ahead of the split search, so with UseAlg4Equation set a block of four is solved
      // directly even if it could split. Otherwise the quartic is the way out after 125 steps.
      if (k2 - k1 == 3 && (UseAlg4Equation || fIter > 125)) {
        Solve4x4Block(k1);
        fFound += 4;
        return 0;
      }
      int at = 0;
      if (splitMode) {
        // The first negligible subdiagonal entry from the top decides the split; further ones are
        // found when the lower block is taken from the stack.
        for (int i = k1; i < k2; ++i) {
          const double x = std::fabs(H[i + 1][i]);
          if (!std::isfinite(x)) {
            FailBlock(k1, k2);
            return 0;
          }
          if (x <= 1e-14) {
            at = i;
            break;
          }
        }
      } else {
        // Forced split: the smallest subdiagonal entry is taken, whatever its size. A NaN fails
        // the comparison and is thus never chosen.
        double least = 1e100;
        for (int i = k1; i < k2; ++i) {
          const double x = std::fabs(H[i + 1][i]);
          if (x < least) {
            least = x;
            at = i;
          }
        }
        // Only non-finite or huge entries: nothing to split at.
        if (at == 0) {
          FailBlock(k1, k2);
          return 0;
        }
        // A split forced at an entry that is not negligible beside its
        // diagonal neighbours gives roots that may be far off: the blocks
        // are still solved, and the result reports the failure.
        const double scale = std::fabs(H[at][at]) + std::fabs(H[at + 1][at + 1]);
        if (least > 1e-14 && least > 1e-10 * scale) fFailed = true;
      }
      if (at > 0) return at;
      // A block that has to iterate is checked once: a non-finite entry
      // never lets it split.
      if (fIter == 0 && !BlockFinite(k1, k2)) {
        FailBlock(k1, k2);
        return 0;
      }
      // Step 1001 is still carried out; the next round then splits by force, so the loop always
      // ends.
      if (++fIter > 1000) splitMode = false;
      if (fIter % 10 == 0 && ExceptionalShiftStep(k1, k2)) {
        // Every tenth step of a block takes an exceptional double shift,
        // which breaks the cycles (a cyclic permutation is a fixed point of
        // the unshifted step) the other steps may be caught in.
      } else if (fIter > 20) {
        UnshiftedQRStep(k1, k2);
      } else if (ChooseQRStep(k2) == 1 || !DoubleShiftStep(k1, k2)) {
        UnshiftedQRStep(k1, k2);
      }
    }
  }

  // Returns 1 for an unshifted step, and 2 or 3, which the caller treats alike, once the trailing
  // 2 x 2 block has settled enough for its eigenvalues to be useful shifts.
  int ChooseQRStep(int m) {
    const double tr = H[m][m] + H[m - 1][m - 1];
    const double det = H[m][m] * H[m - 1][m - 1] - H[m - 1][m] * H[m][m - 1];
    int result = 1;
    // The first step of each block passes through here and fills the previous values, so those
    // left by another block are never compared. From the second step on, a bottom entry going from
    // 2.0 to 2.5 counts as settled, since 0.5 < 0.33 * 2.0.
    if (fIter > 1) {
      if (std::fabs(fPrevBottom - H[m][m]) < 0.33 * std::fabs(fPrevBottom))
        result = 2;
      else if (std::fabs(fPrevDet - det) + (fPrevTr - tr) * (fPrevTr - tr) <
               0.2 * (std::fabs(fPrevDet) + fPrevTr * fPrevTr))
        result = 3;
    }
    fPrevTr = tr;
    fPrevDet = det;
    fPrevBottom = H[m][m];
    return result;
  }

  bool DoubleShiftStep(int k1, int k2) {
    const int m = k2;
    // The shifts are the two eigenvalues of the trailing 2 x 2 block. Only their sum and product
    // are needed, and these stay real even for a complex pair.
    const double s = H[m - 1][m - 1] + H[m][m];
    const double t = H[m - 1][m - 1] * H[m][m] - H[m - 1][m] * H[m][m - 1];
    return DoubleShiftStep(k1, k2, s, t);
  }

  // A double shift whose sum and product come from the size of the last
  // subdiagonal entries instead of the trailing 2 x 2 block.
  bool ExceptionalShiftStep(int k1, int k2) {
    const int m = k2;
    const double w = std::fabs(H[m][m - 1]) + (m - 2 >= k1 ? std::fabs(H[m - 1][m - 2]) : 0.0);
    // Written as a negated comparison so that a NaN is refused too; the caller then goes on to an
    // ordinary step.
    if (!(w > 0) || !std::isfinite(w)) return false;
    // The roots of z*z - 1.5*w*z + w*w about the last diagonal entry.
    const double a = H[m][m];
    // Moving both roots z by a gives the sum 2a + 1.5w and the product a*a + 1.5*a*w + w*w. With a
    // = 2 and w = 1 these are 5.5 and 8.
    return DoubleShiftStep(k1, k2, 2 * a + 1.5 * w, a * (a + 1.5 * w) + w * w);
  }

  // One implicit double-shift step with the shifts' sum s and product t.
  bool DoubleShiftStep(int k1, int k2, double s, double t) {
    // v is the first column of H*H - s*H + t*I. In a Hessenberg block only its first three entries
    // can differ from zero, which is why the block needs at least three rows; smaller ones were
    // solved before.
    double v[3];
    for (int i = k1; i <= k1 + 2; ++i) {
      double sum = 0;
      for (int j = k1; j <= k1 + 1; ++j) sum += H[i][j] * H[j][k1];
      v[i - k1] = sum - s * H[i][k1];
    }
    v[0] += t;
    // Leaves before H is touched, so the caller can take an unshifted step on the same matrix.
    if (std::sqrt(v[0] * v[0] + v[1] * v[1]) < 1e-8) return false;
    // Two rotations turn v onto the first axis. Applied to rows and columns alike they keep the
    // eigenvalues but put entries below the subdiagonal.
    for (int q = 1; q <= 2; ++q) {
      const double g = std::sqrt(v[0] * v[0] + v[q] * v[q]);
      if (g < 1e-8) return false;
      const double c = v[0] / g, sn = -v[q] / g;
      VectRPtr r0 = H[k1], rq = H[k1 + q];
      for (int j = k1; j <= k2; ++j) {
        const double u = r0[j], w = rq[j];
        r0[j] = c * u - sn * w;
        rq[j] = sn * u + c * w;
      }
      for (int j = k1; j <= k2; ++j) {
        VectRPtr row = H[j];
        const double u = row[k1], w = row[k1 + q];
        row[k1] = c * u - sn * w;
        row[k1 + q] = sn * u + c * w;
      }
      v[0] = c * v[0] - sn * v[q];
    }
    // Pushes those extra entries down and out of the block, which restores the Hessenberg form the
    // split search and the next step rely on.
    ReduceToHessenberg(H, k1, k2, false, nullptr, nullptr);
    return true;
  }

  // Factors the block into Q*R by rotating neighbouring rows, then forms R*Q with the same
  // rotations on the columns, which is similar to the block and again Hessenberg.
  void UnshiftedQRStep(int k1, int k2) {
    for (int i = k1; i < k2; ++i) {
      const double x = H[i + 1][i], y = H[i][i];
      const double r = std::sqrt(x * x + y * y);
      // When both entries are zero the identity rotation is used, which avoids a division by zero.
      const double s = r > 0 ? -x / r : 0.0, c = r > 0 ? y / r : 1.0;
      fS[size_t(i)] = s;
      fC[size_t(i)] = c;
      VectRPtr ri = H[i], rn = H[i + 1];
      for (int j = i; j <= k2; ++j) {
        const double u = ri[j], w = rn[j];
        ri[j] = c * u - s * w;
        rn[j] = s * u + c * w;
      }
    }
    // The column rotations row by row: row j meets the rotations i >= j - 1.
    for (int j = k1; j <= k2; ++j) {
      VectRPtr row = H[j];
      // Row j of R is zero left of its diagonal, so earlier rotations would only mix zeros.
      // Rotation j - 1 is the one that refills the subdiagonal entry.
      const int first = std::max(k1, j - 1);
      for (int i = first; i < k2; ++i) {
        const double s = fS[size_t(i)], c = fC[size_t(i)];
        const double u = row[i], w = row[i + 1];
        row[i] = c * u - s * w;
        row[i + 1] = s * u + c * w;
      }
    }
  }

  // Builds the characteristic polynomial of the block, taking entries below the subdiagonal as
  // zero. The leading 3 x 3 part gives x^3 - T3*x^2 - M3*x - D3; expanding along the last row
  // multiplies this by (x - h44) and subtracts h43*(h34*x^2 + f*x + g).
  void Solve4x4Block(int k1) {
    auto h = [&](int i, int j) { return H[k1 - 1 + i][k1 - 1 + j]; };
    const double h11 = h(1, 1), h12 = h(1, 2), h13 = h(1, 3), h14 = h(1, 4);
    const double h21 = h(2, 1), h22 = h(2, 2), h23 = h(2, 3), h24 = h(2, 4);
    const double h32 = h(3, 2), h33 = h(3, 3), h34 = h(3, 4);
    const double h43 = h(4, 3), h44 = h(4, 4);
    const double T3 = h11 + h22 + h33;
    const double M3 = -(h22 * h33 + h11 * h33 + h11 * h22 - h32 * h23 - h12 * h21);
    const double D3 = h11 * h22 * h33 + h13 * h21 * h32 - h11 * h23 * h32 - h33 * h21 * h12;
    const double f = -(h34 * h11 + h34 * h22 - h32 * h24);
    const double g = h34 * h11 * h22 - h34 * h12 * h21 - h32 * h11 * h24 + h32 * h14 * h21;
    const double p3 = -h44 - T3;
    const double p2 = h44 * T3 - M3 - h43 * h34;
    const double p1 = h44 * M3 - D3 - h43 * f;
    const double p0 = h44 * D3 - h43 * g;
    double re[4], im[4];
    SolvePolynomialDeg4(1, p3, p2, p1, p0, re, im, true);
    for (int k = 0; k < 4; ++k) SetRoot(k1 + k, re[k], im[k]);
  }
};

// ApplyQRTransforms on the real and the imaginary part in one walk over the
// rotations.
void ApplyQRTransformsToPair(VectRPtr xr, VectRPtr xi, const TQRTransformArray& T) {
  // The reduction applied the rotations first to last, so their transposes are applied last to
  // first; another order would not give vectors of the original matrix.
  for (auto it = T.rbegin(); it != T.rend(); ++it) {
    const double c = it->_c, s = it->_s;
    const double a = xr[it->_j], b = xr[it->_i];
    xr[it->_j] = a * c + b * s;
    xr[it->_i] = -a * s + b * c;
    const double ai = xi[it->_j], bi = xi[it->_i];
    xi[it->_j] = ai * c + bi * s;
    xi[it->_i] = -ai * s + bi * c;
  }
}

bool MatrixFinite(int n, MatrRPtr A) {
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      if (!std::isfinite(A[i][j])) return false;
  return true;
}

}  // namespace

bool QREigenvalues(int n, MatrRPtr A, Vect2RPtr& Roots, TQRTransformArray* Transforms,
                   base::TProcessIndicator* Progress) {
  if (n < 1) return true;
  // Checked before anything is changed: on a non-finite entry A and Transforms stay as they were
  // and every root is NaN.
  if (!MatrixFinite(n, A)) {
    for (int k = 1; k <= n; ++k) {
      Roots[0][k] = NaN;
      Roots[1][k] = NaN;
    }
    return false;
  }
  if (Progress) {
    Progress->SetSubProcess(base::LocalisedStrings(1977));
    Progress->SetMax(n);
    Progress->SetPBPosition(0);
  }
  if (Transforms) Transforms->clear();
  ReduceToHessenberg(A, 1, n, true, Transforms, Progress);
  // The iteration destroys its matrix and, within a split block, updates only that block. Working
  // on a copy keeps the Hessenberg form in A, which the eigenvectors are computed from.
  std::vector<double> block(size_t(n) * size_t(n));
  std::vector<VectRPtr> rows(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) {
    rows[size_t(i - 1)] = VectRPtr(block.data() + size_t(i - 1) * size_t(n));
    std::copy(A[i].data(), A[i].data() + n, rows[size_t(i - 1)].data());
  }
  if (Progress) {
    Progress->SetSubProcess(base::LocalisedStrings(1978));
    Progress->SetPBPosition(0);
  }
  TQRIteration iteration(n, MatrRPtr(rows.data()), Roots, Progress);
  return iteration.Run();
}

// Scales a complex vector so that its component of largest modulus, the first of equal ones,
// becomes 1. For (3 + 4i, 1) the squared moduli are 25 and 1, and the result is (1, 0.12 - 0.16i).
// A zero vector is left alone and gives 0.
int NormalizeToLargest(VectRPtr xr, VectRPtr xi, int n) {
  int kmax = 0;
  double best = 0;
  for (int i = 1; i <= n; ++i) {
    const double m = xr[i] * xr[i] + xi[i] * xi[i];
    if (m > best) {
      best = m;
      kmax = i;
    }
  }
  if (kmax == 0) return 0;
  // The divisor is copied first because the loop overwrites component kmax as well.
  const double dr = xr[kmax], di = xi[kmax];
  for (int i = 1; i <= n; ++i) ComplexDivide(xr[i], xi[i], dr, di, xr[i], xi[i]);
  return kmax;
}

// A null a counts as no difference; b must be valid whenever a is.
double MaxAbsDifference(VectRPtr a, VectRPtr b, int n) {
  if (!a) return 0;
  double m = 0;
  for (int i = 1; i <= n; ++i) m = std::max(m, std::fabs(a[i] - b[i]));
  return m;
}

TEigenvectorSolver::TEigenvectorSolver(int n) : fN(n) {}

TEigenvectorSolver::~TEigenvectorSolver() = default;

void ComputeEigenvector(MatrRPtr A, int n, TEVData* Root, TQRTransformArray* Transforms) {
  if (!Root || n < 1) return;
  TEVData* main = Root->MainRoot ? Root->MainRoot : Root;
  if (!main->RootToCompute) return;
  TEigenvectorSolver(n).Compute(A, Root, Transforms);
}

// Inverse iteration on A minus the root: the shifted matrix is factored once, and each vector of
// the group is obtained from that factor with its own start. Throws on a non-finite root or
// vector.
void TEigenvectorSolver::Compute(MatrRPtr A, TEVData* Root, TQRTransformArray* Transforms) {
  const int n = fN;
  if (!Root || n < 1) return;
  if (Root->MainRoot) Root = Root->MainRoot;
  if (!Root->RootToCompute) return;
  const double re = Root->ReLocal, im = Root->ImLocal;
  if (!std::isfinite(re) || !std::isfinite(im)) throw EEigenvectorFailure("non-finite eigenvalue");

  // The real part takes A with the shift (every entry written), the
  // imaginary part only the shift (cleared first when the matrix served a
  // group before). The profiles are made once.
  const bool reused = bool(fM);
  if (!fM)
    fM = std::make_unique<TMatrixProfiledComplex>(n, MatrRPtr(), MatrRPtr(), false, 1e-12, false);
  TMatrixProfiledComplex& M = *fM;
  if (reused)
    for (int i = 1; i <= n; ++i) std::fill(M.MatrixImg[i].data(), M.MatrixImg[i].data() + n, 0.0);
  for (int i = 1; i <= n; ++i) {
    std::copy(A[i].data(), A[i].data() + n, M.Matrix[i].data());
    M.Matrix[i][i] = A[i][i] - re;
    M.MatrixImg[i][i] = -im;
  }
  M.CreateProfiles();
  // Keeps the diagonal inside both profiles, even in a row or column whose start would lie beyond
  // it.
  for (int i = 1; i <= n; ++i) {
    if (M.IndHorL[i] > i) M.IndHorL[i] = i;
    if (M.IndVertU[i] > i) M.IndVertU[i] = i;
  }
  int status = 0;
  ComplexProfileDecompose(M.Matrix, M.MatrixImg, n, status, M.IndHorL, M.IndVertU, false, true);

  std::vector<double> wr(static_cast<size_t>(n)), wi(static_cast<size_t>(n));
  VectRPtr xr(wr.data()), xi(wi.data());
  Vec3RPtr br, bi;
  br[1] = xr;
  bi[1] = xi;
  TIntArray used;
  const int count = Root->MultipleCount();
  for (int k = 0; k < count; ++k) {
    TEVData* rec = Root->MultipleData(k);
    VectRPtr evr = rec->EVReLocal, evi = rec->EVImLocal;
    // A record without room for its vector is passed over and is not marked as computed; a complex
    // root needs room for both parts.
    if (!evr || (im > 0 && !evi)) continue;
    int imin = 0;
    // The positions already used are handed in so that each vector of a multiple root can start
    // from a different unit vector; position 1 is the fallback when none is given.
    M.MinDiagAbs(imin, used);
    if (imin == 0) imin = 1;
    rec->IMinLocal = imin;
    used.push_back(imin);
    std::fill(wr.begin(), wr.end(), 0.0);
    std::fill(wi.begin(), wi.end(), 0.0);
    xr[imin] = 1;
    double change = 1;
    int passes = 0;
    // At most four passes. The first has no earlier vector to compare with, so change stays 1 and
    // a single root takes at least two passes.
    while (change > 1e-7 && passes < 4) {
      ++passes;
      ComplexProfileSolve(M.Matrix, M.MatrixImg, br, bi, n, 1, status, M.IndHorL, M.IndVertU, VectIPtr(), false,
                          false, false, passes == 1);
      NormalizeToLargest(xr, xi, n);
      if (passes > 1) {
        change = MaxAbsDifference(evr, xr, n);
        if (im > 0) change = std::max(change, MaxAbsDifference(evi, xi, n));
      }
      std::copy(wr.begin(), wr.end(), evr.data());
      if (im > 0) std::copy(wi.begin(), wi.end(), evi.data());
      // For a multiple root the aim is distinct vectors, not further convergence. The first takes
      // one pass; each later one stops as soon as it differs by 0.1 or more in some component from
      // every vector before it, or after four passes.
      if (count > 1) {
        if (k == 0) break;
        bool differs = true;
        for (int j = 0; j < k && differs; ++j) {
          VectRPtr ej = Root->EVRe(j), ij = Root->EVIm(j);
          if (MaxAbsDifference(ej, xr, n) < 0.1 && (!ij || MaxAbsDifference(ij, xi, n) < 0.1)) differs = false;
        }
        if (differs) break;
      }
    }
    for (int i = 1; i <= n; ++i)
      if (!std::isfinite(xr[i]) || !std::isfinite(xi[i])) throw EEigenvectorFailure("non-finite eigenvector");
    rec->EVComputed = true;
  }
  // The back transformation waits until the whole group is done, because the comparison above
  // needs all its vectors in the coordinates of the Hessenberg matrix.
  for (int k = 0; k < count; ++k) {
    TEVData* rec = Root->MultipleData(k);
    if (!rec->EVComputed) continue;
    if (Transforms) {
      if (im != 0 && rec->EVImLocal)
        ApplyQRTransformsToPair(rec->EVReLocal, rec->EVImLocal, *Transforms);
      else
        ApplyQRTransforms(rec->EVReLocal, Transforms);
    }
    rec->NormalizeCoordinate();
  }
}

bool ComputeEigenvectors(int n, MatrRPtr A, Vect2RPtr& Roots, TQRTransformArray* Transforms, MatrRPtr Vectors,
                         TEVDataList& List, bool ClearBelowSubdiagonal, ToevType Order,
                         base::TProcessIndicator* Progress) {
  // For a matrix that still holds values below the subdiagonal: the solver copies full rows, so
  // they would otherwise enter the factorisation.
  if (ClearBelowSubdiagonal)
    for (int i = 3; i <= n; ++i)
      for (int j = 1; j <= i - 2; ++j) A[i][j] = 0;
  List.FillFromRoots(n, Roots, Vectors, Order);
  // One work matrix serves every root group.
  TEigenvectorSolver solver(n);
  if (Progress) {
    Progress->SetProcessText(base::LocalisedStrings(1979));
    Progress->SetSubProcess(base::LocalisedStrings(1980));
    Progress->SetMax(List.Count());
    Progress->SetPBPosition(0);
  }
  bool ok = true;
  for (int i = 0; i < List.Count(); ++i) {
    if (Progress) Progress->SetPBPerCentPosition(i);
    TEVData* rec = List.Items(i);
    if (!rec->RootToCompute) continue;
    // A failure costs only its own group. The next one can use the same solver, since Compute
    // rewrites both parts of the work matrix before factoring.
    try {
      solver.Compute(A, rec, Transforms);
    } catch (const std::exception&) {
      // The group's records keep EVComputed false; the next group follows.
      for (int k = 0; k < rec->MultipleCount(); ++k) rec->MultipleData(k)->EVComputed = false;
      ok = false;
    }
  }
  if (Progress) {
    Progress->SetSubProcess(base::LocalisedStrings(1981));
    Progress->SetPBPosition(0);
  }
  return ok;
}

}  // namespace zq::linan
