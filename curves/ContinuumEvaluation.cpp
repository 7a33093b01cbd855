// Evaluation of a continuum: y(x) and its derivatives, points by parameter
// and by arc coordinate, curvature, lengths, extents, predicates and the
// section properties of the node polygon.

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "curves/Continuum.h"
#include "numerics/MathFunc.h"
#include "numerics/NonlinearSolver.h"
#include "numerics/ProfileMatrixSolver.h"
#include "numerics/ScalarRootFinder.h"
#include "numerics/Vector2.h"

namespace zq::curves {

using numerics::NormalizePair;
using numerics::TVector2;

namespace {

constexpr double kPi = 3.141592653589793;

// Zero gives 0, and so does NaN, since both comparisons fail for it.
double Sign(double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; }

// Binary search over the rising values Value(0..Count-1): the index hi of
// the pair lo < hi that brackets s.
template <class F>
int BracketSearch(int Count, double s, F Value) {
  // The loop reads only values strictly between the ends, so callers settle s beyond either end
  // first. With two entries it returns 1 without reading a value.
  int lo = 0, hi = Count - 1;
  while (hi - lo >= 2) {
    int mid = (lo + hi) / 2;
    // The strict test sends a tie to the left pair. For values 0, 1, 2, 3, 4 and s = 2, hi becomes
    // 2, then lo becomes 1, and the result is 2, the segment that ends at the matching node.
    if (s > Value(mid))
      lo = mid;
    else
      hi = mid;
  }
  return hi;
}

}  // namespace

// Segment location -------------------------------------------------------------

int TCustomContinuum::FastFindIndexByX(double s) const {
  // Index k stands for the segment from node k-1 to node k, so the smallest answer is 1. The
  // abscissae must rise, or the search may settle on a segment that does not contain s.
  if (s <= Get(0)->FX) return 1;
  if (s >= Last()->FX) return Count() - 1;
  return BracketSearch(Count(), s, [this](int i) { return Get(i)->FX; });
}

// Same scheme as FastFindIndexByX, but over the lengths accumulated at the segment ends. Values
// before the first segment or past the last are given to those segments.
int TCustomContinuum::FastFindIndexByLength(double s) const {
  if (s <= Get(1)->SStart) return 1;
  if (s >= Last()->SEnd) return Count() - 1;
  return BracketSearch(Count(), s, [this](int i) { return Get(i)->SEnd; });
}

// y(x) --------------------------------------------------------------------------

namespace {

// y(x) of item k, and the correction for B-spline segments, whose curve does
// not pass through their nodes: when x fell before or after the segment's own
// stretch, the neighbouring segment answers if x falls on its stretch.
double EvaluateByX(const TCustomContinuum& C, int k, int degree, double x) {
  // Slightly wider than 0 to 1, so that rounding at a joint does not send x to the neighbour.
  constexpr double Lo = -1e-5, Hi = 1.000001;
  double result = 0, Param = 0;
  try {
    result = C.Get(k)->DerivationByX(degree, x, Param);
  } catch (const std::exception&) {
    // A failed evaluation yields 0, which a caller cannot tell from a true zero.
    return 0;
  }
  if (!C.Get(k)->Is<TBSpline>()) return result;
  // Replaces the result only if x falls on segment j's own stretch. If j throws or misses as well,
  // the first result stands.
  auto Neighbour = [&](int j) {
    double p = 0;
    double v = 0;
    try {
      v = C.Get(j)->DerivationByX(degree, x, p);
    } catch (const std::exception&) {
      return false;
    }
    if (p > Lo && p < Hi) {
      result = v;
      return true;
    }
    return false;
  };
  if (Param < Lo) {
    // Segment 1 has no predecessor, as node 0 only marks the start, so its own value is kept.
    if (k > 1) Neighbour(k - 1);
  } else if (Param > Hi && k < C.Count() - 1) {
    Neighbour(k + 1);
  }
  return result;
}

// The straight extension beyond an end: the segment's value and slope at x0.
double Extension(TCurve* Segment, int degree, double x, double x0) {
  // With y0 = 2 and slope 0.5 at x0 = 4, x = 6 gives 3 for degree 0, 0.5 for degree 1 and 0 for
  // higher degrees. Exceptions from the segment pass through to the caller here.
  double p = 0;
  double y0 = Segment->DerivationByX(0, x0, p);
  double k = Segment->DerivationByX(1, x0, p);
  if (degree == 0) return y0 + (x - x0) * k;
  if (degree == 1) return k;
  return 0;
}

}  // namespace

// Scans the segments in order, so the abscissae need not rise, and the first segment that spans x
// answers. The unequal test accepts both ends of a rising segment and neither end of a falling
// one: on 2 to 5, x = 5 gives true against false and is taken, while on 5 to 2, x = 2 gives false
// twice and is passed over.
double TCustomContinuum::Derivation_dYdX(int degree, double x) {
  if (FModified) Refresh();
  if (Count() < 2) return 0;
  if (x < Get(0)->FX) return Extension(Get(1), degree, x, Get(0)->FX);
  if (x > Last()->getXReal()) return Extension(Last(), degree, x, Last()->getXReal());
  for (int k = 1; k < Count(); ++k)
    if ((x >= Get(k - 1)->getXReal()) != (x > Get(k)->getXReal())) return EvaluateByX(*this, k, degree, x);
  // Reached when no segment spans x, for example when x is NaN.
  return 0;
}

// Counterpart of Derivation_dYdX for abscissae that rise: the segment is found by halving instead
// of a scan. Where abscissae go back, the two may pick different segments.
double TCustomContinuum::Derivation_dYdXSort(int degree, double x) {
  if (FModified) Refresh();
  if (Count() < 2) return 0;
  if (x < Get(0)->FX) return Extension(Get(1), degree, x, Get(0)->FX);
  if (x > Last()->getXReal()) return Extension(Last(), degree, x, Last()->getXReal());
  int k;
  if (Get(1)->FX >= x)
    k = 1;
  else if (x >= Last()->FX)
    k = Count() - 1;
  else
    k = BracketSearch(Count(), x, [this](int i) { return Get(i)->FX; });
  return EvaluateByX(*this, k, degree, x);
}

// Suited to runs of nearby x. OldIndex carries the last segment from call to call and the search
// walks on from there; a caller starts with 0. It is left unchanged when x lies beyond the ends.
double TCustomContinuum::Derivation_dYdXFast(int degree, double x, int& OldIndex) {
  if (FModified) Refresh();
  if (Count() < 2) return 0;
  if (x < Get(0)->FX) return Extension(Get(1), degree, x, Get(0)->FX);
  if (x > Last()->getXReal()) return Extension(Last(), degree, x, Last()->FX);
  const int n = Count();
  if (OldIndex > n - 1) OldIndex = n - 1;
  // Walks down first, then up. With nodes at 0, 1, 2, 3, OldIndex = 3 and x = 1.5, it steps down
  // to 1 and then up to 2, the segment from 1 to 2.
  int i = std::max(OldIndex, 1);
  while (i > 1 && x < Get(i)->getXReal()) --i;
  while (i < n - 1 && x > Get(i)->getXReal()) ++i;
  OldIndex = i;
  return EvaluateByX(*this, i, degree, x);
}

namespace {

// Carries the continuum and the wanted ordinate through the root finder's untyped pointer. It
// lives on the stack of GetArgument, for the length of the search.
struct TArgumentData {
  TCustomContinuum* C;
  double y;
};

double ArgumentResidual(double x, void* Data) {
  auto* d = static_cast<TArgumentData*>(Data);
  return d->C->Derivation_dYdX(0, x) - d->y;
}

}  // namespace

// Finds x with y(x) = y by a root search between the first and last nodes, so the straight
// extensions are not searched. A result of 0 may also mean that no root was found.
double TCustomContinuum::GetArgument(double y, int nSolutions, numerics::VectRPtr pSolutions) {
  if (Count() < 2) return 0;
  const double a = Get(0)->FX, b = Last()->FX;
  TArgumentData data{this, y};
  double root = 0;
  int n = numerics::FindRootsInInterval(ArgumentResidual, nullptr, false, a, b, (b - a) * 1e-6, 3, &root, 1, 1,
                                        &data);
  return n > 0 ? root : 0;
}

// Inverts the polygon of the nodes, not the curve, by linear interpolation. It is meant for
// ordinates that do not fall; otherwise the first crossing from the left is returned.
double TCustomContinuum::GetArgumentMonotonic(double y, double eps) {
  const int n = Count();
  if (n < 2) return 0;
  auto X = [this](int i) { return Get(i)->FX; };
  auto Y = [this](int i) { return Get(i)->FY; };
  if (y < Y(0)) {
    // Extends the first chord downwards: for nodes (0, 1) and (2, 5), y = -1 gives 2 - 6 / 4 * 2 =
    // -1. A first chord that does not rise gives 0.
    if (Y(1) > Y(0)) return X(1) - (Y(1) - y) / (Y(1) - Y(0)) * (X(1) - X(0));
    return 0;
  }
  if (y > Y(n - 1)) {
    if (Y(n - 1) > Y(n - 2)) return X(n - 2) + (y - Y(n - 2)) / (Y(n - 1) - Y(n - 2)) * (X(n - 1) - X(n - 2));
    return 0;
  }
  // The first node above y has a predecessor at or below y, so the divisor is positive. On a level
  // stretch at y this gives its right end.
  for (int k = 1; k < n; ++k)
    if (Y(k) > y) return X(k - 1) + (y - Y(k - 1)) / (Y(k) - Y(k - 1)) * (X(k) - X(k - 1));
  return X(n - 1);
}

double TCustomContinuum::XtoArcCoord(double x) {
  if (FModified) Refresh();
  const int n = Count();
  if (n < 1) return 0;
  // Beyond either end the coordinate goes on at one unit per unit of x, as if the path ran level
  // there.
  if (x < Get(0)->FX) return Get(0)->s1 + (x - Get(0)->FX);
  if (x > Last()->FX) return Last()->s2 + (x - Last()->FX);
  for (int k = 1; k < n; ++k) {
    const double a = Get(k - 1)->FX, b = Get(k)->FX;
    // Both orders are tested because a segment may run to the left. Where several segments cover
    // x, the first one answers.
    if ((a <= x && x <= b) || (b <= x && x <= a)) return Get(k)->XtoArc(x);
  }
  return 0;
}

// Parametric path --------------------------------------------------------------------

void TCustomContinuum::Derivations(int degree, double s, double& xs, double& ys) {
  if (FModified) Refresh();
  xs = ys = 0;
  const int n = Count();
  // The fast branch searches the stored FPath values, which must rise, and turns an exception into
  // a zero point. The scan below adds up the spans itself, records CurrentIndex and lets
  // exceptions through.
  if (FastSearch) {
    if (n < 2) return;
    try {
      int k;
      if (Get(1)->s1 >= s)
        k = 1;
      else if (s >= Last()->FPath)
        k = n - 1;
      else
        k = BracketSearch(n, s, [this](int i) { return Get(i)->FPath; });
      Get(k)->GetDerivation(degree, s, xs, ys);
    } catch (const std::exception&) {
      xs = ys = 0;
    }
    return;
  }
  if (n < 2) return;
  // Holds the running parameter at which segment k begins, which need not equal that segment's own
  // s1.
  double start = Get(1)->s1;
  int k = 1;
  for (;; ++k) {
    TCurve* c = Get(k);
    const double span = c->s2 - c->s1;
    // Segment 1 also takes s before its start, and the last segment takes what no earlier one
    // claimed.
    if ((k == 1 && c->s2 >= s) || ((s >= start) != (s > start + span)) || k == n - 1) break;
    start += span;
  }
  CurrentIndex = k;
  TCurve* c = Get(k);
  // Shifts the running parameter into the segment's own range. With two segments that run 0 to 3
  // and 0 to 4, s = 5 lands in the second at 0 + (5 - 3) = 2.
  c->GetDerivation(degree, c->s1 + (s - start), xs, ys);
}

// Here s is compared with SEnd, the accumulated length, not with the parameter spans that
// Derivations adds up. Only xs and ys are cleared, so with fewer than two nodes the derivatives
// keep the caller's values.
void TCustomContinuum::DerivationsEx(double s, double& xs, double& ys, double& dxs, double& dys, double& ddxs,
                                     double& ddys) {
  if (FModified) Refresh();
  xs = ys = 0;
  const int n = Count();
  if (n < 2) return;
  if (FastSearch) {
    try {
      Get(FastFindIndexByLength(s))->GetDerivationEx(s, xs, ys, dxs, dys, ddxs, ddys);
    } catch (const std::exception&) {
      xs = ys = 0;
    }
    return;
  }
  int k = 1;
  while (k < n - 1 && Get(k)->SEnd < s) ++k;
  CurrentIndex = k;
  Get(k)->GetDerivationEx(s, xs, ys, dxs, dys, ddxs, ddys);
}

// Gives the point, unit tangent and unit normal at length s. The caller keeps cIndex between
// calls, and the walk starts from it, so steps along the path stay cheap; values out of range are
// clamped first.
void TCustomContinuum::GetPointNP(double s, double& xs, double& ys, double& tx, double& ty, double& nx, double& ny,
                                  int& cIndex) {
  if (FModified) Refresh();
  xs = ys = 0;
  const int n = Count();
  if (n < 2) return;
  if (cIndex <= 0) cIndex = 1;
  if (cIndex > n - 1) cIndex = n - 1;
  while (cIndex > 1 && s < Get(cIndex)->SStart) --cIndex;
  while (cIndex < n - 1 && s > Get(cIndex)->SEnd) ++cIndex;
  TCurve* c = Get(cIndex);
  // Converts length to the segment's parameter in proportion: s1 = 0, s2 = 1, SStart = 10,
  // LocalLength = 4 and s = 11 give 0.25. A segment of zero length uses its start instead of
  // dividing by zero.
  const double p = c->LocalLength != 0 ? c->s1 + (c->s2 - c->s1) * (s - c->SStart) / c->LocalLength : c->s1;
  c->GetDerivation(0, p, xs, ys);
  c->GetDerivation(1, p, tx, ty);
  // The outward side lies left of the tangent on a clockwise contour and right of it otherwise.
  // Along the bottom edge of a counterclockwise square the tangent (1, 0) gives the normal (0,
  // -1).
  if (Clockwise()) {
    nx = -ty;
    ny = tx;
  } else {
    nx = ty;
    ny = -tx;
  }
  NormalizePair(tx, ty);
  NormalizePair(nx, ny);
}

// Turns the tangent outward by the same rule as GetPointNP, but s is the running parameter of
// Derivations, not a length.
double TCustomContinuum::GetExternalNormal(double s, double& nx, double& ny) {
  double dx = 0, dy = 0;
  Derivations(1, s, dx, dy);
  if (Clockwise()) {
    nx = -dy;
    ny = dx;
  } else {
    nx = dy;
    ny = -dx;
  }
  return NormalizePair(nx, ny);
}

// Curvature ----------------------------------------------------------------------------

double TCustomContinuum::Curvature(double X) {
  // Signed curvature of y(x), positive where the slope grows. On the straight extensions the
  // second derivative is 0, and so is the result.
  const double d1 = Derivation_dYdX(1, X);
  const double d2 = Derivation_dYdX(2, X);
  return d2 / numerics::PowerReal(1 + d1 * d1, 1.5);
}

double TCustomContinuum::SmoothCurvature(double X, double Interval, int Npoints) {
  // One sample would make the divisor Npoints - 1 zero, so the plain curvature is returned.
  // Otherwise both ends are sampled: X = 10, Interval = 4 and five points give 8, 9, 10, 11, 12.
  if (Npoints < 2) return Curvature(X);
  double sum = 0;
  for (int i = 1; i <= Npoints; ++i) sum += Curvature(X - Interval / 2 + (i - 1) * Interval / (Npoints - 1));
  return sum / Npoints;
}

namespace {

// The samples of a circle fit and the geometric fit of (R, a, b).
struct TCircleFit {
  // Indexed from 0, unlike the solver's vectors and matrices, which the evaluation routine indexes
  // from 1.
  std::vector<double> x, y;
  int N = 0;
};

// Sets to zero the gradient of half the summed squares of (distance to centre - R), divided by N.
// The unknowns are R, a, b in that order, and J is the matching matrix of second derivatives,
// hence symmetric.
void CircleFitEvaluate(numerics::VectRPtr X, numerics::VectRPtr F, numerics::MatrRPtr J, void* UserData,
                       numerics::TNonlinearSystemData&) {
  const auto& d = *static_cast<const TCircleFit*>(UserData);
  const double R = X[1], a = X[2], b = X[3];
  const double N = d.N;
  double Sd = 0, F1 = 0, F2 = 0, J01 = 0, J02 = 0, Sinv = 0, Sxx3 = 0, Syy3 = 0, Sxy3 = 0;
  for (int i = 0; i < d.N; ++i) {
    const double dx = d.x[i] - a, dy = d.y[i] - b;
    const double di = std::hypot(dx, dy);
    Sd += di;
    // A sample exactly on the centre has no direction, so it adds nothing to the centre equations
    // and is kept out of the divisions below.
    const double w = di != 0 ? 1 - R / di : 0;
    F1 += w * dx;
    F2 += w * dy;
    if (di != 0) {
      J01 += dx / di;
      J02 += dy / di;
      Sinv += 1 / di;
      const double d3 = di * di * di;
      Sxx3 += dx * dx / d3;
      Syy3 += dy * dy / d3;
      Sxy3 += dx * dy / d3;
    }
  }
  F[1] = R - Sd / N;
  F[2] = -F1 / N;
  F[3] = -F2 / N;
  // The solver may ask for the residuals alone.
  if (!J) return;
  J[1][1] = 1;
  J[1][2] = J[2][1] = J01 / N;
  J[1][3] = J[3][1] = J02 / N;
  J[2][2] = 1 - R / N * Sinv + R / N * Sxx3;
  J[3][3] = 1 - R / N * Sinv + R / N * Syy3;
  J[2][3] = J[3][2] = R / N * Sxy3;
}

void CircleFitInit(numerics::TNonlinearSystemData& Data, void*) {
  Data.Tolerance = 1e-5;
  Data.MaxNoImprove = 20;
  Data.Attempts = 1;
}

// Fits a circle to the samples: false when the first linear fit fails.
// Centre (a, b), radius R; Near tells whether the centre fell among the
// samples (within R/2 of their mean) after the geometric fit. mY is the mean
// sample ordinate.
bool FitCircle(TCircleFit& d, bool RestartFar, double& R, double& a, double& b, bool& Near, double& mY) {
  const int N = d.N;
  double Sx = 0, Sy = 0, Sxx = 0, Syy = 0, Sxy = 0, Sxxx = 0, Syyy = 0, Sxxy = 0, Sxyy = 0;
  for (int i = 0; i < N; ++i) {
    const double x = d.x[i], y = d.y[i];
    Sx += x;
    Sy += y;
    Sxx += x * x;
    Syy += y * y;
    Sxy += x * y;
    Sxxx += x * x * x;
    Syyy += y * y * y;
    Sxxy += x * x * y;
    Sxyy += x * y * y;
  }
  // Linear least squares on x*x + y*y = 2ax + 2by + c, with c eliminated. Samples on one straight
  // line make this matrix singular.
  double A1[2] = {2 * (N * Sxx - Sx * Sx), 2 * (N * Sxy - Sx * Sy)};
  double A2[2] = {2 * (N * Sxy - Sx * Sy), 2 * (N * Syy - Sy * Sy)};
  numerics::VectRPtr rows[2] = {numerics::VectRPtr(A1), numerics::VectRPtr(A2)};
  double B[2] = {N * Sxxx - Sxx * Sx + N * Sxyy - Sx * Syy, N * Syyy - Syy * Sy + N * Sxxy - Sy * Sxx};
  if (!numerics::ProfileMatrixSolver(2, numerics::MatrRPtr(rows), numerics::VectRPtr(B), 1e-8, numerics::VectIPtr(),
                                     numerics::VectIPtr(), numerics::pmsRowPivot))
    return false;
  // The solver leaves the solution in the right-hand side.
  a = B[0];
  b = B[1];
  // R squared is the mean squared distance of the samples from the centre. The clamp keeps
  // rounding from passing a negative number to the root.
  R = std::sqrt(std::max(0.0, (N * a * a - 2 * a * Sx + Sxx + N * b * b - 2 * b * Sy + Syy) / N));
  const double mx = Sx / N, my = Sy / N;
  mY = my;
  // A centre this close to the mean has the samples scattered around it rather than along an arc.
  // The geometric fit then starts from a far centre, square to the chord and ten chord lengths
  // from the mean: a chord from (0, 0) to (1, 0) with mean (0.5, 0.1) gives R = 10 and centre
  // (0.5, -9.9).
  if (RestartFar && std::hypot(a - mx, b - my) < R / 2) {
    R = 10 * std::hypot(d.x[N - 1] - d.x[0], d.y[N - 1] - d.y[0]);
    a = mx + 10 * (d.y[N - 1] - d.y[0]);
    b = my - 10 * (d.x[N - 1] - d.x[0]);
  }
  // The order must match the one CircleFitEvaluate reads. The array is the starting guess and
  // receives the result.
  double X[3] = {R, a, b};
  numerics::SolveNonlinearSystem(CircleFitEvaluate, 3, numerics::VectRPtr(X), &d, CircleFitInit);
  R = X[0];
  a = X[1];
  b = X[2];
  Near = std::hypot(a - mx, b - my) < R / 2;
  return true;
}

}  // namespace

// Curvature as the inverse radius of a circle fitted to points of y(x) around X, which evens out
// local ripples. At most 100 samples are used, and a failed linear fit gives 0.
double TCustomContinuum::ApproxCurvature(double X, double Interval, int Npoints) {
  const int N = std::min(Npoints, 100);
  if (N < 1) return 0;
  TCircleFit d;
  d.N = N;
  d.x.resize(size_t(N));
  d.y.resize(size_t(N));
  int walk = 0;
  for (int i = 1; i <= N; ++i) {
    // The samples start at the left end and stop one step short of the right end: X = 10, Interval
    // = 4, N = 4 give 8, 9, 10, 11. As they rise, the walk index moves forward from sample to
    // sample.
    d.x[size_t(i - 1)] = X - Interval / 2 + (i - 1) * Interval / N;
    d.y[size_t(i - 1)] = Derivation_dYdXFast(0, d.x[size_t(i - 1)], walk);
  }
  double R = 0, a = 0, b = 0, mY = 0;
  bool Near = false;
  if (!FitCircle(d, true, R, a, b, Near, mY)) return 0;
  const double k = R == 0 ? 1e10 : 1 / R;
  // A centre above the samples counts as positive, in line with Curvature. A radius of 5 with the
  // centre below gives -0.2.
  return k * Sign(b - mY);
}

double TCustomContinuum::GetCurvatureByArcCoordinate(double S) {
  double x = 0, y = 0, dx = 0, dy = 0, ddx = 0, ddy = 0;
  DerivationsEx(S, x, y, dx, dy, ddx, ddy);
  // Positive where the path turns left, whatever the speed of the parameter. A circle of radius 2
  // run counterclockwise has (0, 2) and (-2, 0) at its rightmost point, which gives 4 / 8 = 0.5.
  return (dx * ddy - dy * ddx) / std::pow(dx * dx + dy * dy, 1.5);
}

// Like ApproxCurvature, but samples the path by its parameter, so vertical or returning stretches
// can be fitted. The result has no sign.
double TCustomContinuum::GetApproxCurvatureByArcCoordinate(double S, double Interval, int Npoints) {
  const int N = std::min(Npoints, 100);
  if (N < 1) return 0;
  TCircleFit d;
  d.N = N;
  d.x.resize(size_t(N));
  d.y.resize(size_t(N));
  for (int i = 1; i <= N; ++i)
    Derivations(0, S - Interval / 2 + (i - 1) * Interval / N, d.x[size_t(i - 1)], d.y[size_t(i - 1)]);
  double R = 0, a = 0, b = 0, mY = 0;
  bool Near = false;
  if (!FitCircle(d, true, R, a, b, Near, mY)) return 0;
  // A centre still among the samples after the fit does not describe an arc, so it counts as no
  // curvature.
  if (Near) return 0;
  return R == 0 ? 1e10 : 1 / R;
}

// Lengths and extents -------------------------------------------------------------

double TCustomContinuum::GetParamLength() {
  if (FModified) Refresh();
  double sum = 0;
  for (int k = 1; k < Count(); ++k) sum += Get(k)->s2 - Get(k)->s1;
  return sum;
}

double TCustomContinuum::GetParamLengthEx(int Index1, int Index2) {
  if (FModified) Refresh();
  double sum = 0;
  // The indices are nodes: 2 and 4 add segments 3 and 4. Indices out of range are clipped.
  for (int k = std::max(Index1 + 1, 1); k <= Index2 && k < Count(); ++k) sum += Get(k)->s2 - Get(k)->s1;
  return sum;
}

// Adds the chords between nodes Index1 and Index2: (0, 0), (3, 4), (3, 6) give 5 + 2 = 7. An
// Index1 out of range gives 0, while an Index2 past the end is clipped.
double TCustomContinuum::GetApproximateLength(int Index1, int Index2) const {
  if (Index1 < 0 || Index1 >= Count() || Index2 <= Index1) return 0;
  double sum = 0;
  for (int k = Index1 + 1; k <= Index2 && k < Count(); ++k)
    sum += std::hypot(Get(k)->FX - Get(k - 1)->FX, Get(k)->FY - Get(k - 1)->FY);
  return sum;
}

double TCustomContinuum::GetApproximateLength2() {
  if (FModified) Refresh();
  // Uses the length stored with the segments, which for curved ones may differ from the sum of
  // chords.
  return Count() == 0 ? 0 : Last()->SEnd;
}

// An empty continuum passes -1 as the second index, which the range check turns into 0.
double TCustomContinuum::GetTotalLength() const { return GetApproximateLength(0, Count() - 1); }

double TCustomContinuum::GetMax() const {
  if (Count() == 0) return 0;
  double m = Get(0)->FY;
  for (TCurve* c : *this) m = std::max(m, c->FY);
  return m;
}

// Evaluates the curve at the abscissa of the highest node, the first one on a tie. This differs
// from GetMax where the curve does not pass through its nodes.
double TCustomContinuum::GetMaxY() {
  if (Count() == 0) return 0;
  int best = 0;
  for (int k = 1; k < Count(); ++k)
    if (Get(k)->FY > Get(best)->FY) best = k;
  return Derivation_dYdX(0, Get(best)->FX);
}

double TCustomContinuum::GetMinXVertex() const {
  if (Count() == 0) return 0;
  // Start value of the search, so coordinates are expected to stay below it in size; the other
  // three extents work alike.
  double m = 1e10;
  for (TCurve* c : *this) m = std::min(m, c->FX);
  return m;
}

double TCustomContinuum::GetMaxXVertex() const {
  if (Count() == 0) return 0;
  double m = -1e10;
  for (TCurve* c : *this) m = std::max(m, c->FX);
  return m;
}

double TCustomContinuum::GetMinYVertex() const {
  if (Count() == 0) return 0;
  double m = 1e10;
  for (TCurve* c : *this) m = std::min(m, c->FY);
  return m;
}

double TCustomContinuum::GetMaxYVertex() const {
  if (Count() == 0) return 0;
  double m = -1e10;
  for (TCurve* c : *this) m = std::max(m, c->FY);
  return m;
}

void TCustomContinuum::PointsToArrays(numerics::TDoubleArray& hX, numerics::TDoubleArray& hY) const {
  hX.resize(size_t(Count()));
  hY.resize(size_t(Count()));
  for (int k = 0; k < Count(); ++k) {
    hX[size_t(k)] = Get(k)->FX;
    hY[size_t(k)] = Get(k)->FY;
  }
}

// Predicates ---------------------------------------------------------------------------

bool TCustomContinuum::Proper() const { return Count() > 2 || IsFullCircle(); }

bool TCustomContinuum::IsSelected() const {
  // False for an empty continuum, whereas IsFullSelected is true for one.
  return std::any_of(begin(), end(), [](TCurve* c) { return c->Selected(); });
}

bool TCustomContinuum::IsFullSelected() const {
  return std::all_of(begin(), end(), [](TCurve* c) { return c->Selected(); });
}

// Equal neighbouring ordinates are allowed here and refused by the strong variant.
bool TCustomContinuum::IsMonotoneIncreasing() const {
  if (Count() < 2) return false;
  for (int k = 1; k < Count(); ++k)
    if (Get(k)->FY < Get(k - 1)->FY) return false;
  return true;
}

bool TCustomContinuum::IsStronglyMonotoneIncreasing() const {
  if (Count() < 2) return false;
  for (int k = 1; k < Count(); ++k)
    if (Get(k)->FY <= Get(k - 1)->FY) return false;
  return true;
}

// Returns the first node that does not lie right of its predecessor, or -1 when there is none. It
// must be compared with -1, as both outcomes count as true in a condition.
int TCustomContinuum::IsArgumentStronglyMonotoneIncreasing() const {
  for (int k = 1; k < Count(); ++k)
    if (Get(k - 1)->FX >= Get(k)->FX) return k;
  return -1;
}

bool TCustomContinuum::IsStreightSection(double x_1, double x_2, double& y, double& dy) const {
  if (Count() == 0) return false;
  // Right of the last node the function is taken as level at the last ordinate.
  if (x_1 > Last()->FX) {
    y = Last()->FY;
    dy = 0;
    return true;
  }
  if (Count() < 2) return false;
  const int i = FastFindIndexByX(x_1);
  if (!Get(i)->Is<TLine>()) return false;
  const double x0 = Get(i - 1)->FX, y0 = Get(i - 1)->FY;
  const double xi = Get(i)->FX, yi = Get(i)->FY;
  // From here on y may have changed even when the answer is false; dy is set only on success.
  y = y0;
  const int j = FastFindIndexByX(x_2);
  for (int m = i + 1; m <= j; ++m) {
    TCurve* c = Get(m);
    if (!c->Is<TLine>()) return false;
    // The cross product is zero when node m lies on the line through nodes i-1 and i. The limit is
    // absolute, so it does not scale with the size of the coordinates.
    if (std::fabs((xi - x0) * (c->FY - y0) - (yi - y0) * (c->FX - x0)) > 1e-9) return false;
  }
  const double xj = Get(j)->FX, yj = Get(j)->FY;
  // A vertical run gets a slope of 10000 with the sign of its rise. For nodes (0, 0), (1, 2), (3,
  // 6) and x_1 = 0.5, dy is 2 and y is 1.
  dy = xj == x0 ? Sign(yj - y0) * 10000 : (yj - y0) / (xj - x0);
  y = y0 + dy * (x_1 - x0);
  return true;
}

bool TCustomContinuum::PointInsidePolygon(double lX, double lY) const {
  if (!FClosed || Count() == 0) return false;
  // Cheap rejection by the box around the nodes; curved segments count as their chords throughout
  // this test.
  if (lX < GetMinXVertex() || lX > GetMaxXVertex() || lY < GetMinYVertex() || lY > GetMaxYVertex()) return false;
  auto Direction = [&](int k) {
    TVector2 w(Get(k)->FX - lX, Get(k)->FY - lY);
    w.Normalize();
    return w;
  };
  TVector2 prev = Direction(0);
  double angle = 0;
  for (int k = 1; k < Count(); ++k) {
    TVector2 w = Direction(k);
    // Signed turn of the ray from the point to successive nodes. Around an inside point the turns
    // add up to about 2 pi in either sense, once the last node repeats the first; from outside
    // they cancel.
    angle += std::atan2(prev.x(w), prev.mul(w));
    prev = w;
  }
  return std::fabs(angle) > kPi / 2;
}

// Section properties -------------------------------------------------------------------

double TCustomContinuum::GetSquare(int n) {
  if (n <= 0) return 0;
  // Equal steps of the parameter, with a trapezoid down to the x axis for each. Steps to the left
  // count negative, so a closed contour run clockwise comes out positive, opposite to the sums in
  // SectionParameters.
  const double h = GetParamLength() / n;
  double sum = 0, x0 = 0, y0 = 0;
  Derivations(0, 0, x0, y0);
  for (int i = 0; i < n; ++i) {
    double x1 = 0, y1 = 0;
    Derivations(0, (i + 1) * h, x1, y1);
    sum += (y1 + y0) * 0.5 * (x1 - x0);
    x0 = x1;
    y0 = y1;
  }
  return sum;
}

bool TCustomContinuum::SectionParameters(double& F, double& Xc, double& Yc, double& Jx, double& Jy, double& angle,
                                         double& Jx0, double& Jy0, double& Jxy0) {
  double f = 0, Sx = 0, Sy = 0, jx = 0, jy = 0, jxy = 0;
  for (TCurve* c : *this) {
    double dF = 0, dSx = 0, dSy = 0, dJx = 0, dJy = 0, dJxy = 0;
    c->SectionParams(dF, dSx, dSy, dJx, dJy, dJxy);
    f += dF;
    Sx += dSx;
    Sy += dSy;
    jx += dJx;
    jy += dJy;
    jxy += dJxy;
  }
  if (f == 0) {
    // Without an area there is no centroid: the sums about the origin are handed out, while Xc,
    // Yc, Jx, Jy and angle keep the caller's values.
    F = 0;
    Jx0 = jx;
    Jy0 = jy;
    Jxy0 = jxy;
    return false;
  }
  // A clockwise contour integrates to negative values: turned positive
  // first, so that the principal moments come out the same either way (Jx
  // the larger).
  if (f < 0) {
    f = -f;
    Sx = -Sx;
    Sy = -Sy;
    jx = -jx;
    jy = -jy;
    jxy = -jxy;
  }
  F = f;
  Jx0 = jx;
  Jy0 = jy;
  Jxy0 = jxy;
  Xc = Sy / f;
  Yc = Sx / f;
  // Moves the moments from the origin to the centroid. For a rectangle 2 wide and 4 high with a
  // corner at the origin, jx = 42.67, Yc = 2 and f = 8 give 42.67 - 32 = 10.67.
  const double Jxc = jx - Yc * Yc * f;
  const double Jyc = jy - Xc * Xc * f;
  const double Jxyc = jxy - Xc * Yc * f;
  // Difference of the two principal moments. The same rectangle has Jyc = 2.67 and Jxyc = 0, so h
  // = 8, Jx = 10.67 and Jy = 2.67.
  const double h = std::sqrt((Jxc - Jyc) * (Jxc - Jyc) + 4 * Jxyc * Jxyc);
  Jx = (Jxc + Jyc + h) / 2;
  Jy = (Jxc + Jyc - h) / 2;
  angle = Jxc != Jyc ? std::atan(2 * Jxyc / (Jyc - Jxc)) / 2 : Sign(Jxyc) * kPi / 2;
  return true;
}

}  // namespace zq::curves
