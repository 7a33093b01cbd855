/*
 * Builds interpolating cubic splines by solving for the second derivatives at the nodes and
 * expanding each piece into power coefficients of the absolute abscissa, so that evaluation is a
 * polynomial lookup. Build fills the inner rows of a band system, the boundary conditions or the
 * callback fill rows 1 and N, the solver turns F from right side into moments, and
 * ComputeCoefficients reads them; this order is fixed. The class uses 1-based views on its own
 * vectors. The periodic variant solves a cyclic system on 0-based vectors, and the space curve
 * runs three splines over one shared parameter.
 */
#include "curves/CubicSpline.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "numerics/ProfileMatrixSolver.h"
#include "numerics/RowMatrices.h"

namespace zq::curves {

using namespace zq::numerics;

TCubicSpline::TCubicSpline(int Npoints_, VectRPtr XarrayPtr_, VectRPtr YarrayPtr_, double X1_, double Xn_,
                           int bcDer1, double bcX1, double bcY1, int bcDer2, double bcX2, double bcY2,
                           const TCubSplCallBackProc& CallBackProc_) {
  Build(Npoints_, XarrayPtr_, YarrayPtr_, X1_, Xn_, bcDer1, bcX1, bcY1, bcDer2, bcX2, bcY2, CallBackProc_);
}

TCubicSpline::TCubicSpline(const TSingleArray& Xarray, const TSingleArray& Yarray) {
  size_t n = std::min(Xarray.size(), Yarray.size());
  std::vector<double> x(Xarray.begin(), Xarray.begin() + ptrdiff_t(n));
  std::vector<double> y(Yarray.begin(), Yarray.begin() + ptrdiff_t(n));
  // The local vectors may end with this constructor because Build copies both arrays. Order 2 with
  // right side 0 at both end nodes makes the spline natural.
  Build(int(n), n ? VectRPtr(x.data()) : VectRPtr(), n ? VectRPtr(y.data()) : VectRPtr(), 0, 0, 2, FirstNode, 0, 2,
        LastNode, 0, nullptr);
}

TCubicSpline::~TCubicSpline() {
  if (D3) FreeProfileMatrix(D3, NPoints, D3ProfBeg, D3ProfEnd, false);
}

void TCubicSpline::Build(int Npoints_, VectRPtr XarrayPtr_, VectRPtr YarrayPtr_, double X1_, double Xn_, int bcDer1,
                         double bcX1, double bcY1, int bcDer2, double bcX2, double bcY2,
                         const TCubSplCallBackProc& CallBackProc_) {
  ExtrapolationMode = exExtrapolation;
  int N = std::max(Npoints_, 0);
  NPoints = N;
  fCorrect = N > 1;

  if (XarrayPtr_ && N > 0) {
    fHStore.assign(XarrayPtr_.data(), XarrayPtr_.data() + N);
    Harray = VectRPtr(fHStore.data());
    X_1 = Harray[1];
    X_n = Harray[N];
    // Turns the abscissas into interval lengths in place. Going upwards, slot i + 1 still holds
    // its abscissa when slot i is overwritten: nodes 0, 1, 3 become 1, 2, 3, the last slot keeping
    // x_N.
    for (int i = 1; i <= N - 1; ++i) {
      Harray[i] = Harray[i + 1] - Harray[i];
      if (Harray[i] == 0) fCorrect = false;
    }
  } else {
    X_1 = X1_;
    X_n = Xn_;
    if (N > 1) h = (Xn_ - X1_) / (N - 1);
    if (N > 1 && h == 0) fCorrect = false;
  }

  fYStore.assign(size_t(std::max(N, 1)), 0);
  if (YarrayPtr_ && N > 0) std::copy(YarrayPtr_.data(), YarrayPtr_.data() + N, fYStore.begin());
  Y = VectRPtr(fYStore.data());

  fFStore.assign(size_t(std::max(N, 1)), 0);
  F = VectRPtr(fFStore.data());
  fOK = false;
  if (N > 0) {
    AllocProfileMatrix(D3, N, N, 3, D3ProfBeg, D3ProfEnd);
    // Continuity of the slope at inner node i ties three neighbouring moments together. Rows 1 and
    // N stay open for the boundary conditions.
    for (int i = 2; i <= N - 1; ++i) {
      double hl = IntervalLength(i - 1), hr = IntervalLength(i);
      D3[i][i - 1] = hl / 6;
      D3[i][i] = (hl + hr) / 3;
      D3[i][i + 1] = hr / 6;
    }
  }

  // A zero interval would divide by zero below; F then stays zero and the pieces become straight
  // lines.
  if (fCorrect) {
    for (int i = 2; i <= N - 1; ++i)
      F[i] = (Y[i + 1] - Y[i]) / IntervalLength(i) - (Y[i] - Y[i - 1]) / IntervalLength(i - 1);
    if (CallBackProc_) {
      CallBackProc_(*this);
    } else {
      SetBoundaryCondition(1, bcDer1, bcX1 == FirstNode ? X_1 : bcX1, bcY1);
      SetBoundaryCondition(2, bcDer2, bcX2 == LastNode ? X_n : bcX2, bcY2);
    }
    fOK = ProfileMatrixSolver(N, D3, F, 0, D3ProfBeg, D3ProfEnd, pmsRowPivot);
    fCorrect = fOK;
    // A system without solution leaves no meaningful moments: fall back to
    // the straight lines through neighbouring points.
    if (!fOK) std::fill(fFStore.begin(), fFStore.end(), 0.0);
  }

  ComputeCoefficients();
  Xcurr = X_1;
  Icurr = 1;
}

double TCubicSpline::LeftNode(int i) const {
  if (!Harray) return X_1 + (i - 1) * h;
  double x = X_1;
  for (int k = 1; k < i; ++k) x += Harray[k];
  return x;
}

void TCubicSpline::ComputeCoefficients() {
  int N = NPoints;
  int pieces = std::max(N - 1, 1);
  fC0.assign(size_t(pieces), 0);
  fC1.assign(size_t(pieces), 0);
  fC2.assign(size_t(pieces), 0);
  fC3.assign(size_t(pieces), 0);
  C0 = VectRPtr(fC0.data());
  C1 = VectRPtr(fC1.data());
  C2 = VectRPtr(fC2.data());
  C3 = VectRPtr(fC3.data());
  if (N < 2) {
    if (N == 1) C0[1] = Y[1];
    return;
  }
  double xl = X_1;
  for (int i = 1; i <= N - 1; ++i) {
    double hi = IntervalLength(i);
    double xr;
    if (Harray) {
      xr = xl + hi;
    } else {
      xl = X_1 + (i - 1) * h;
      xr = X_1 + i * h;
    }
    double yl = Y[i], yr = Y[i + 1], Ml = F[i], Mr = F[i + 1];
    // Expands Ml (xr - x)^3 / 6h + Mr (x - xl)^3 / 6h plus the linear part that meets yl and yr.
    // With zero moments the points (1, 2) and (3, 6) give C1 = 2 and C0 = (2 * 3 - 6 * 1) / 2 = 0.
    if (hi != 0) {
      C3[i] = (Mr - Ml) / (6 * hi);
      C2[i] = (Ml * xr - Mr * xl) / (2 * hi);
      C1[i] = (Mr * xl * xl - Ml * xr * xr) / (2 * hi) + (yr / hi - Mr * hi / 6 - yl / hi + Ml * hi / 6);
      C0[i] = (yl / hi - Ml * hi / 6) * xr - (yr / hi - Mr * hi / 6) * xl + (Ml * xr * xr * xr - Mr * xl * xl * xl) / (6 * hi);
    } else {
      C0[i] = (yl + yr) / 2;
    }
    xl = xr;
  }
}

void TCubicSpline::LocatePiece(double x, int& Piece, double& a, double& b, double& hp) const {
  int N = NPoints;
  if (N < 2) {
    Piece = 1;
    a = b = hp = 0;
    return;
  }
  if (!Harray) {
    // The piece that contains x (the end pieces beyond the nodes).
    hp = h;
    // An inner node belongs to the piece on its right here, but to the piece on its left in the
    // search below. With X_1 = 0, h = 0.5 and x = 1.2 the floor of 2.4 gives piece 3, a = 0.2 and
    // b = 0.3.
    int i = h != 0 ? int(std::floor((x - X_1) / h)) + 1 : 1;
    if (!(i >= 1)) i = 1;  // also for a NaN abscissa
    if (i > N - 1) i = N - 1;
    Piece = i;
    a = x - (X_1 + (i - 1) * h);
    b = X_1 + i * h - x;
    return;
  }
  // Left of the nodes a is negative, right of them b is, while a + b stays hp, so the boundary
  // formulas hold there too.
  if (x < X_1) {
    Piece = 1;
    hp = Harray[1];
    a = x - X_1;
    b = X_1 + hp - x;
    return;
  }
  if (x > X_n) {
    Piece = N - 1;
    hp = Harray[N - 1];
    a = x - (X_n - hp);
    b = X_n - x;
    return;
  }
  double r = X_1;
  for (int i = 1; i <= N - 1; ++i) {
    r += Harray[i];
    if (r >= x) {
      Piece = i;
      hp = Harray[i];
      b = r - x;
      a = x - (r - hp);
      return;
    }
  }
  // Reached when the summed lengths round to just below X_n, or for a NaN abscissa, for which all
  // the comparisons fail.
  Piece = N - 1;
  hp = Harray[N - 1];
  a = hp;
  b = 0;
}

// Writes the condition as dl * M_n + dr * M_{n+1} = f, with the known ordinates moved to the right
// side. It must run before the solve: afterwards F holds the moments, and the coefficients are not
// recomputed.
void TCubicSpline::SetBoundaryCondition(int n_cond, int n_deriv, double x, double r_term) {
  int N = NPoints;
  if (N < 2 || !D3) return;
  int n;
  double a, b, hp;
  LocatePiece(x, n, a, b, hp);
  int R = n_cond <= 1 ? 1 : N;
  SetRowRange(D3, R, n, n + 1, D3ProfBeg, D3ProfEnd, true);
  double dl = 0, dr = 0, f = r_term;
  switch (n_deriv) {
    case 0:
      // At a node both weights vanish (a = 0, b = hp leaves hp - hp), since the spline passes
      // through the ordinate anyway; such a condition restrains no moment.
      dl = b / 6 * (b * b / hp - hp);
      dr = a / 6 * (a * a / hp - hp);
      f = r_term - (b / hp) * Y[n] - (a / hp) * Y[n + 1];
      break;
    case 1:
      dl = -b * b / (2 * hp) + hp / 6;
      dr = a * a / (2 * hp) - hp / 6;
      f = r_term + Y[n] / hp - Y[n + 1] / hp;
      break;
    case 2:
      dl = b / hp;
      dr = a / hp;
      break;
    case 3:
      dl = -1 / hp;
      dr = 1 / hp;
      break;
    default:
      break;
  }
  D3[R][n] += dl;
  D3[R][n + 1] += dr;
  F[R] += f;
}

double TCubicSpline::_(double X, int Order) {
  int N = NPoints;
  int piece = 1;
  if (N >= 2) {
    if (!Harray) {
      double a, b, hp;
      LocatePiece(X, piece, a, b, hp);
    } else if (Xcurr <= X && X - Xcurr <= Harray[Icurr]) {
      // The piece of the previous call still holds X, which spares neighbouring points the linear
      // search.
      piece = Icurr;
    } else {
      double a, b, hp;
      LocatePiece(X, piece, a, b, hp);
      if (X < X_1) {
        Xcurr = X_1;
        Icurr = 1;
      } else if (X > X_n) {
        Xcurr = X_n;
        Icurr = N - 1;
      } else {
        Xcurr = X - a;
        Icurr = piece;
      }
    }
  }
  if (ExtrapolationMode == exZero && (X < X_1 || X > X_n)) return 0;
  double c0 = C0[piece], c1 = C1[piece], c2 = C2[piece], c3 = C3[piece];
  switch (Order) {
    case 0: return ((c3 * X + c2) * X + c1) * X + c0;
    case 1: return (3 * c3 * X + 2 * c2) * X + c1;
    case 2: return 6 * c3 * X + 2 * c2;
    case 3: return 6 * c3;
    default: return 0;
  }
}

void TCubicSpline::GetCoeffs(VectRPtr& C0_, VectRPtr& C1_, VectRPtr& C2_, VectRPtr& C3_) const {
  C0_ = C0;
  C1_ = C1;
  C2_ = C2;
  C3_ = C3;
}

// TCubicSpline3D -------------------------------------------------------------

bool PeriodicCubicCoefficients(const std::vector<double>& X, const std::vector<double>& Y, std::vector<double>& C0,
                               std::vector<double>& C1, std::vector<double>& C2, std::vector<double>& C3) {
  const size_t N = std::min(X.size(), Y.size());
  // With two pieces the moments before and after a node would be the same unknown, so the row
  // layout needs at least three.
  if (N < 4) return false;
  const size_t n = N - 1;  // pieces, and unknown moments M_0 .. M_{n-1} (M_n = M_0)
  std::vector<double> h(n);
  for (size_t i = 0; i < n; ++i) {
    h[i] = X[i + 1] - X[i];
    if (!(h[i] > 0)) return false;
  }
  // Row i: h_{i-1} M_{i-1} + 2 (h_{i-1} + h_i) M_i + h_i M_{i+1} = rhs_i, the
  // indices taken round the closing point. A cyclic tridiagonal system,
  // solved as a tridiagonal one with a rank-one correction.
  std::vector<double> sub(n), diag(n), sup(n), rhs(n);
  for (size_t i = 0; i < n; ++i) {
    // Point n repeats point 0, so the neighbour before point 0 is n - 1: with five points n = 4,
    // and row 0 takes h[3] and Y[3].
    const size_t prev = (i + n - 1) % n;
    const double hp = h[prev], hi = h[i];
    sub[i] = hp;
    sup[i] = hi;
    diag[i] = 2 * (hp + hi);
    const double yPrev = Y[i == 0 ? n - 1 : i - 1], yNext = Y[i + 1];
    rhs[i] = 6 * ((yNext - Y[i]) / hi - (Y[i] - yPrev) / hp);
  }
  const double alpha = sub[0];       // row 0, column n-1
  const double beta = sup[n - 1];    // row n-1, column 0
  // The corner entries are split off as u v^T with u = (gamma, 0, .., beta) and v = (1, 0, ..,
  // alpha / gamma). Taking gamma = -diag[0] makes d[0] twice diag[0] instead of a small
  // difference.
  const double gamma = -diag[0];
  std::vector<double> d = diag;
  d[0] -= gamma;
  d[n - 1] -= alpha * beta / gamma;
  // Elimination without pivoting, which the dominant diagonal permits. The argument is a copy, so
  // rhs and u stay intact.
  auto solve = [&](std::vector<double> r) {
    std::vector<double> c(n), x(n);
    double m = d[0];
    c[0] = sup[0] / m;
    r[0] /= m;
    for (size_t i = 1; i < n; ++i) {
      m = d[i] - sub[i] * c[i - 1];
      c[i] = sup[i] / m;
      r[i] = (r[i] - sub[i] * r[i - 1]) / m;
    }
    x[n - 1] = r[n - 1];
    for (size_t i = n - 1; i-- > 0;) x[i] = r[i] - c[i] * x[i + 1];
    return x;
  };
  std::vector<double> u(n, 0.0);
  u[0] = gamma;
  u[n - 1] = beta;
  const std::vector<double> x = solve(rhs);
  const std::vector<double> z = solve(u);
  // Sherman-Morrison formula: M = x - z (v.x) / (1 + v.z).
  const double fact = (x[0] + alpha * x[n - 1] / gamma) / (1 + z[0] + alpha * z[n - 1] / gamma);
  std::vector<double> M(n + 1);
  for (size_t i = 0; i < n; ++i) M[i] = x[i] - fact * z[i];
  M[n] = M[0];
  for (double v : M)
    if (!std::isfinite(v)) return false;
  // The outputs are touched only from here on, after the last way to fail.
  C0.assign(n, 0);
  C1.assign(n, 0);
  C2.assign(n, 0);
  C3.assign(n, 0);
  for (size_t i = 0; i < n; ++i) {
    const double hi = h[i], xl = X[i], xr = X[i + 1], yl = Y[i], yr = Y[i + 1], Ml = M[i], Mr = M[i + 1];
    C3[i] = (Mr - Ml) / (6 * hi);
    C2[i] = (Ml * xr - Mr * xl) / (2 * hi);
    C1[i] = (Mr * xl * xl - Ml * xr * xr) / (2 * hi) + (yr / hi - Mr * hi / 6 - yl / hi + Ml * hi / 6);
    C0[i] = (yl / hi - Ml * hi / 6) * xr - (yr / hi - Mr * hi / 6) * xl + (Ml * xr * xr * xr - Mr * xl * xl * xl) / (6 * hi);
  }
  return true;
}

TCubicSpline3D::TCubicSpline3D(int Npoints_, VectRPtr XarrayPtr_, VectRPtr YarrayPtr_, VectRPtr ZarrayPtr_) {
  NPoints = std::max(Npoints_, 0);
  fT.assign(size_t(std::max(NPoints, 1)), 0);
  Tarr = VectRPtr(fT.data());
  // Coincident neighbours get equal parameters, and all three splines then fall back to straight
  // lines. Points (0, 0, 0), (3, 4, 0), (3, 4, 12) give 0, 5, 17.
  for (int i = 2; i <= NPoints; ++i) {
    double dx = XarrayPtr_[i] - XarrayPtr_[i - 1], dy = YarrayPtr_[i] - YarrayPtr_[i - 1],
           dz = ZarrayPtr_[i] - ZarrayPtr_[i - 1];
    Tarr[i] = Tarr[i - 1] + std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  auto natural = [&](VectRPtr V) {
    return std::make_unique<TCubicSpline>(NPoints, Tarr, V, 0, 0, 2, TCubicSpline::FirstNode, 0, 2,
                                          TCubicSpline::LastNode, 0);
  };
  // Each spline copies Tarr before turning it into lengths, so one array serves all three and
  // Params still returns the parameters.
  SplX = natural(XarrayPtr_);
  SplY = natural(YarrayPtr_);
  SplZ = natural(ZarrayPtr_);
}

TCubicSpline3D::~TCubicSpline3D() = default;

void TCubicSpline3D::_(double t, double& x, double& y, double& z, int degree) {
  x = SplX->_(t, degree);
  y = SplY->_(t, degree);
  z = SplZ->_(t, degree);
}

}  // namespace zq::curves
