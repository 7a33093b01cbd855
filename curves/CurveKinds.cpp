/*
 * Fits and evaluates the segments of a plane continuum: straight lines, cubics in x, parametric
 * cubic splines over chord length, cubic B-splines and circular arcs. Every kind except the line
 * prepares by runs: PrepareSegment finds the stretch of like segments joined at smooth nodes, fits
 * it as a whole and writes coefficients or circle data, together with the parameter span s1 to s2,
 * into each member. Tangents are borrowed from smoothly joined neighbours, and some circle fits
 * also move nodes, so preparing can change coordinates. GetDerivation refreshes a modified owner
 * before reading the fitted data, and the lookups by x and the projections work on that same data.
 */
#include "curves/CurveKinds.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "curves/Continuum.h"
#include "curves/CubicSpline.h"
#include "curves/PlaneGeometry.h"
#include "numerics/AlgebraicEquations.h"
#include "numerics/MathFunc.h"

namespace zq::curves {

using numerics::NormalizePair;
using numerics::SolveQuintic;

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Horner form; c[0] is the constant term, the coefficient order used by all the spline segments
// here.
double Cubic(const double* c, double t) { return ((c[3] * t + c[2]) * t + c[1]) * t + c[0]; }

// The derivative of the given order of the cubic c at t (0 above order 3).
double CubicDerivative(const double* c, int degree, double t) {
  switch (degree) {
    case 0: return Cubic(c, t);
    case 1: return (3 * c[3] * t + 2 * c[2]) * t + c[1];
    case 2: return 6 * c[3] * t + 2 * c[2];
    case 3: return 6 * c[3];
    default: return 0;
  }
}

}  // namespace

// TLine -------------------------------------------------------------------------

void TLine::Evaluate(const TCurve* P1, const TCurve* P2, double s1, double s2, int degree, double s, double& xs,
                     double& ys) {
  double x1 = P1->X(), y1 = P1->Y(), x2 = P2->X(), y2 = P2->Y();
  // The parameter maps linearly onto the chord: with s1 = 2, s2 = 7 and s = 4, f is 0.4, so a
  // segment from x = 0 to x = 10 gives x = 4. Values of s outside the span extrapolate. A
  // zero-length segment would divide by zero, so it answers with its start node and zero
  // derivatives.
  if (s2 != s1) {
    if (degree == 0) {
      double f = (s - s1) / (s2 - s1);
      xs = x1 + (x2 - x1) * f;
      ys = y1 + (y2 - y1) * f;
    } else if (degree == 1) {
      xs = (x2 - x1) / (s2 - s1);
      ys = (y2 - y1) / (s2 - s1);
    } else {
      xs = ys = 0;
    }
  } else if (degree == 0) {
    xs = x1;
    ys = y1;
  } else {
    xs = ys = 0;
  }
}

bool TLine::ProjectOnto(const TCurve* P1, const TCurve* P2, double s1, double x, double y, double& xp, double& yp,
                        double& sp) {
  double x1 = P1->X(), y1 = P1->Y(), x2 = P2->X(), y2 = P2->Y();
  TPlaneLine L, N;
  if (!LineByDirection(L, x2 - x1, y2 - y1, x2, y2)) return false;
  if (!PerpendicularLine(N, L, x, y)) return false;
  double fx = 0, fy = 0;
  if (!IntersectLines(fx, fy, L, N)) return false;
  // The vectors from the foot to the two nodes point the same way only when the foot lies outside
  // the segment, which makes their dot product positive. A foot exactly on a node gives 0 and is
  // accepted.
  if ((fx - x2) * (fx - x1) + (fy - y2) * (fy - y1) > 0) return false;
  xp = fx;
  yp = fy;
  // The parameter of a chord is the distance from its start node, offset by s1; the outputs are
  // written only when a foot was found.
  sp = s1 + std::hypot(fx - x1, fy - y1);
  return true;
}

double TLine::PrepareSegment() {
  TCurve* p = P1();
  double x1 = p->FX, y1 = p->FY, x2 = FX, y2 = FY;
  // Coefficients of the chord's equation a*x + b*y + c = 0. Since (a, b) is the chord turned by a
  // right angle, hypot(a, b) is also its length: from (0, 0) to (3, 4) a = -4, b = 3, c = 0 and
  // the length is 5.
  a = y1 - y2;
  b = x2 - x1;
  c = y2 * x1 - x2 * y1;
  if (FContinuum && Index > 0) {
    // The span continues where the previous item stopped, so that item's s2 and SEnd must already
    // be up to date.
    s1 = Item(Index - 1)->s2;
    SStart = Item(Index - 1)->SEnd;
  } else {
    s1 = 0;
    SStart = 0;
  }
  s2 = s1 + std::hypot(a, b);
  LocalLength = s2 - s1;
  SEnd = SStart + LocalLength;
  NeedRefresh = false;
  return UpdateParamLengths();
}

bool TLine::GetDerivation(int degree, double s, double& xs, double& ys) {
  if (!FContinuum || Index <= 0) return false;
  RefreshOwner();
  Evaluate(P1(), this, s1, s2, degree, s, xs, ys);
  return true;
}

double TLine::DerivationByX(int Degree, double x, double& Param) {
  RefreshOwner();
  Param = (s2 - s1) / 2;
  // Solves the chord's equation for y. For a vertical segment b is 0 and y is not a function of x;
  // the middle height stands in for the value and 0 for the derivatives.
  if (b != 0) {
    if (Degree == 0) return (-c - a * x) / b;
    if (Degree == 1) return -a / b;
    return 0;
  }
  if (Degree == 0) return (P1()->FY + FY) / 2;
  return 0;
}

bool TLine::ProjectPoint(double x, double y, double& xp, double& yp, double& sp) {
  return ProjectOnto(P1(), this, s1, x, y, xp, yp, sp);
}

// TSpline1 ----------------------------------------------------------------------

bool TSpline1::GetDerivation(int degree, double s, double& xs, double& ys) {
  RefreshOwner();
  // The parameter of this kind is the abscissa itself, so x has first derivative 1 and higher
  // derivatives 0, and ys is directly the derivative of y by x.
  xs = degree == 0 ? s : degree == 1 ? 1 : 0;
  ys = CubicDerivative(cfs, degree, s);
  return true;
}

double TSpline1::DerivationByX(int Degree, double x, double& Param) {
  Param = (s2 - s1) / 2;
  double xs = 0, ys = 0;
  GetDerivation(Degree, x, xs, ys);
  return ys;
}

double TSpline1::PrepareSegment() {
  if (!FContinuum || Index <= 0) return UpdateParamLengths();
  int a, e;
  // The run is fitted as one spline, so slope and curvature carry over its inner nodes. Nodes a-1
  // to e take part: a run of segments 2 to 4 has the four nodes 1 to 4, hence m = e - a + 2.
  FindRun(a, e, [this](TCurve* c) { return c->ClassType() == ClassType(); });
  int cnt = OwnerCount();
  int m = e - a + 2;
  std::vector<double> X(static_cast<size_t>(m)), Y(static_cast<size_t>(m));
  for (int i = 0; i < m; ++i) {
    X[size_t(i)] = Item(a - 1 + i)->FX;
    Y[size_t(i)] = Item(a - 1 + i)->FY;
  }
  auto slope = [](TCurve* line) {
    TCurve* p = line->P1();
    double dx = line->FX - p->FX;
    // A vertical neighbour has no finite slope; 0 is used in its place.
    return dx != 0 ? (line->FY - p->FY) / dx : 0.0;
  };
  // Each end gets the order of the derivative prescribed there and its value: second derivative 0
  // leaves the end free, first derivative equal to a line's slope makes the join tangent.
  int der1 = 2, der2 = 2;
  double val1 = 0, val2 = 0;
  // Item 0 is just a start node, so a preceding segment exists only for a > 1. The joint belongs
  // to the segment that ends there, which is why smoothness is read from item a-1 here and from
  // item e at the other end.
  if (a > 1 && Item(a - 1)->Is<TLine>() && Item(a - 1)->FSmooth) {
    der1 = 1;
    val1 = slope(Item(a - 1));
  }
  if (e < cnt - 1 && Item(e + 1)->Is<TLine>() && Item(e)->FSmooth) {
    der2 = 1;
    val2 = slope(Item(e + 1));
  }
  TCubicSpline spline(m, VectRPtr(X.data()), VectRPtr(Y.data()), 0, 0, der1, TCubicSpline::FirstNode, val1, der2,
                      TCubicSpline::LastNode, val2);
  VectRPtr C0, C1, C2, C3;
  spline.GetCoeffs(C0, C1, C2, C3);
  for (int k = a; k <= e; ++k) {
    int i = k - a;
    auto* seg = static_cast<TSpline1*>(Item(k));
    seg->cfs[0] = C0[i + 1];
    seg->cfs[1] = C1[i + 1];
    seg->cfs[2] = C2[i + 1];
    seg->cfs[3] = C3[i + 1];
    // The span is the pair of node abscissas, not a length, so it runs downwards when the nodes go
    // from right to left.
    seg->s1 = X[size_t(i)];
    seg->s2 = X[size_t(i) + 1];
    seg->NeedRefresh = false;
  }
  return UpdateParamLengths();
}

// TSpline2 ----------------------------------------------------------------------

void TSpline2::EvaluateCubic(int degree, double t, double& xs, double& ys) const {
  xs = CubicDerivative(cfsx, degree, t);
  ys = CubicDerivative(cfsy, degree, t);
}

bool TSpline2::GetDerivation(int degree, double s, double& xs, double& ys) {
  RefreshOwner();
  // The cubics are functions of the chord length counted from the start of the run; DeltaS is the
  // parameter value at which the run begins.
  EvaluateCubic(degree, s - DeltaS, xs, ys);
  return true;
}

double TSpline2::PrepareSegment() {
  if (!FContinuum || Index <= 0) return UpdateParamLengths();
  int a, e;
  FindRun(a, e, [this](TCurve* c) { return c->ClassType() == ClassType(); });
  TCustomContinuum* C = FContinuum;
  int cnt = OwnerCount();
  int m = e - a + 2;
  std::vector<double> X(static_cast<size_t>(m)), Y(static_cast<size_t>(m)), t(static_cast<size_t>(m), 0.0);
  for (int i = 0; i < m; ++i) {
    X[size_t(i)] = Item(a - 1 + i)->FX;
    Y[size_t(i)] = Item(a - 1 + i)->FY;
    // Accumulated chord length serves as the common parameter of x and y. Nodes (0, 0), (3, 4),
    // (3, 10) give t = 0, 5, 11; if the item before the run ended at S0 = 2, the two segments span
    // 2 to 7 and 7 to 13.
    if (i > 0) t[size_t(i)] = t[size_t(i) - 1] + std::hypot(X[size_t(i)] - X[size_t(i) - 1], Y[size_t(i)] - Y[size_t(i) - 1]);
  }
  double S0 = Item(a - 1)->s2;

  // A closed contour that is one smooth run of these splines, its closing
  // node smooth too, is one periodic spline: slope and curvature run on
  // across the closing node as across every other.
  std::vector<double> P0, P1, P2, P3, Q0, Q1, Q2, Q3;
  // The periodic fit applies only when run and contour are the same. If the coefficients cannot be
  // computed for both coordinates, control falls through to the fit with end conditions below.
  if (a == 1 && e == cnt - 1 && C->Closed() && Item(e)->FSmooth &&
      PeriodicCubicCoefficients(t, X, P0, P1, P2, P3) && PeriodicCubicCoefficients(t, Y, Q0, Q1, Q2, Q3)) {
    for (int k = a; k <= e; ++k) {
      const size_t i = size_t(k - a);
      auto* seg = static_cast<TSpline2*>(Item(k));
      seg->s1 = t[i] + S0;
      seg->s2 = t[i + 1] + S0;
      seg->DeltaS = S0;
      seg->cfsx[0] = P0[i];
      seg->cfsx[1] = P1[i];
      seg->cfsx[2] = P2[i];
      seg->cfsx[3] = P3[i];
      seg->cfsy[0] = Q0[i];
      seg->cfsy[1] = Q1[i];
      seg->cfsy[2] = Q2[i];
      seg->cfsy[3] = Q3[i];
      seg->NeedRefresh = false;
    }
    return UpdateParamLengths();
  }

  // Start: tangent to the reference item when it joins smoothly.
  bool d1 = false, d2 = false;
  double tx1 = 0, ty1 = 0, tx2 = 0, ty2 = 0;
  // For a run that starts a closed contour, the last item precedes it across the closing node. It
  // is consulted if it is a line, whose direction follows from its nodes, or if it belongs to this
  // same run; in the latter case the end branch below replaces or clears whatever tangent is taken
  // here.
  TCurve* ref = nullptr;
  if (a >= 2)
    ref = Item(a - 1);
  else if (a == 1 && C->Closed() && (e == cnt - 1 || Item(cnt - 1)->Is<TLine>()))
    ref = Item(cnt - 1);
  if (ref && ref->FSmooth) {
    UnitTangent(ref, true, tx1, ty1);
    d1 = true;
  }

  // End.
  if (e == cnt - 1 && Item(e)->FSmooth) {
    if (C->Closed()) {
      // The run ends at the closing node, so the segment that follows it is item 1.
      if (a != 1) {
        UnitTangent(Item(1), false, tx2, ty2);
        d2 = true;
      } else if (cnt >= 3) {
        // Across the closing node: the chord from the last item's start to
        // item 1's end, at both ends.
        TCurve* from = Item(cnt - 2);
        TCurve* to = Item(1);
        tx1 = tx2 = to->FX - from->FX;
        ty1 = ty2 = to->FY - from->FY;
        NormalizePair(tx1, ty1);
        NormalizePair(tx2, ty2);
        d1 = d2 = true;
      } else {
        // With just two items there are no separate neighbours on both sides of the closing node,
        // so both ends stay free.
        d1 = d2 = false;
      }
    }
  } else if (e < cnt - 1 && Item(e)->FSmooth) {
    TCurve* next = Item(e + 1);
    if (next->Is<TLine>()) {
      // TLine::PrepareSegment starts its span at the previous item's s2. That value is therefore
      // set first, from the run's total chord length, before the line is prepared ahead of its
      // turn to supply a tangent.
      Item(e)->s2 = t[size_t(m) - 1] + S0;
      next->PrepareSegment();
    }
    UnitTangent(next, false, tx2, ty2);
    d2 = true;
  }

  // Both coordinates are splined over the same t with the same kind of end condition. The
  // parameter approximates arc length, so the components of a unit tangent serve directly as dx/dt
  // and dy/dt.
  TCubicSpline sx(m, VectRPtr(t.data()), VectRPtr(X.data()), 0, 0, d1 ? 1 : 2, TCubicSpline::FirstNode, d1 ? tx1 : 0,
                  d2 ? 1 : 2, TCubicSpline::LastNode, d2 ? tx2 : 0);
  TCubicSpline sy(m, VectRPtr(t.data()), VectRPtr(Y.data()), 0, 0, d1 ? 1 : 2, TCubicSpline::FirstNode, d1 ? ty1 : 0,
                  d2 ? 1 : 2, TCubicSpline::LastNode, d2 ? ty2 : 0);
  VectRPtr X0, X1, X2, X3, Y0, Y1, Y2, Y3;
  sx.GetCoeffs(X0, X1, X2, X3);
  sy.GetCoeffs(Y0, Y1, Y2, Y3);
  for (int k = a; k <= e; ++k) {
    int i = k - a;
    auto* seg = static_cast<TSpline2*>(Item(k));
    seg->s1 = t[size_t(i)] + S0;
    seg->s2 = t[size_t(i) + 1] + S0;
    seg->DeltaS = S0;
    seg->cfsx[0] = X0[i + 1];
    seg->cfsx[1] = X1[i + 1];
    seg->cfsx[2] = X2[i + 1];
    seg->cfsx[3] = X3[i + 1];
    seg->cfsy[0] = Y0[i + 1];
    seg->cfsy[1] = Y1[i + 1];
    seg->cfsy[2] = Y2[i + 1];
    seg->cfsy[3] = Y3[i + 1];
    seg->NeedRefresh = false;
  }
  return UpdateParamLengths();
}

double TSpline2::DerivationByX(int Degree, double X, double& Param) {
  RefreshOwner();
  Param = s1;
  double x1 = P1()->FX, x2 = FX;
  double t;
  if (cfsx[3] == 0 && cfsx[2] == 0) {
    // A linear x(t) is inverted directly. If x is constant as well, every t fits and the end of
    // the segment is taken.
    t = cfsx[1] != 0 ? (X - cfsx[0]) / cfsx[1] : s2 - DeltaS;
  } else if (x1 == x2) {
    t = s2 - DeltaS;
    Param = s2;
  } else {
    // Newton's iteration for x(t) = X, started from linear interpolation between the end nodes.
    // The tolerance is a millionth of the span, with 1e-8 for an empty span so that it never
    // becomes 0.
    double tol = (s2 - s1) * 1e-6;
    if (tol == 0) tol = 1e-8;
    tol = std::fabs(tol);
    double cur = s1 + (s2 - s1) * (X - x1) / (x2 - x1) - DeltaS;
    double best = cur, bestErr = std::numeric_limits<double>::infinity();
    int patience = 10;
    for (int iter = 0; iter < 200; ++iter) {
      double f = Cubic(cfsx, cur) - X;
      // Newton steps may wander where x(t) is flat or turns back, so the iterate with the smallest
      // error is kept. Nine iterations in a row without improvement end the search, as do a zero
      // derivative, a value that is not finite and the limit of 200.
      if (std::fabs(f) < bestErr) {
        bestErr = std::fabs(f);
        best = cur;
        patience = 10;
      } else if (--patience <= 1) {
        break;
      }
      double d = CubicDerivative(cfsx, 1, cur);
      if (d == 0 || !std::isfinite(f)) break;
      double step = -f / d;
      cur += step;
      if (std::fabs(step) < tol) break;
    }
    t = best;
    Param = t + DeltaS;
  }
  double s = t + DeltaS;
  // A root past the end of the span lies on the cubic's continuation; linear interpolation between
  // the nodes replaces it. The guard x2 != x1 prevents a division by zero.
  if ((s < s1 || s > s2) && std::fabs(s) > s2 && x2 != x1) s = s1 + (s2 - s1) * (X - x1) / (x2 - x1);
  double tt = s - DeltaS;
  double dx = CubicDerivative(cfsx, 1, tt), dy = CubicDerivative(cfsy, 1, tt);
  switch (Degree) {
    case 0: return Cubic(cfsy, tt);
    case 1: return dx != 0 ? dy / dx : 0;
    case 2: {
      if (dx == 0) return 0;
      double ddx = CubicDerivative(cfsx, 2, tt), ddy = CubicDerivative(cfsy, 2, tt);
      // Parametric rule for the second derivative by x: (y''x' - x''y') / x'^3. Where the tangent
      // is vertical, x' is 0 and both derivatives are returned as 0.
      return (ddy * dx - ddx * dy) / (dx * dx * dx);
    }
    default: return 0;
  }
}

int TSpline2::FindFootParams(double x, double y, double* Values) const {
  double ax = cfsx[0] - x, bx = cfsx[1], cx = cfsx[2], dx = cfsx[3];
  double ay = cfsy[0] - y, by = cfsy[1], cy = cfsy[2], dy = cfsy[3];
  double r[5] = {0, 0, 0, 0, 0};
  // At a foot the vector from (x, y) to the curve is perpendicular to the tangent. With ax and ay
  // already reduced by the point, that dot product is a polynomial of degree 5 in t, whose
  // coefficients are passed from the highest power down. Its roots mark farthest points as well as
  // nearest ones, and they are run-local, without DeltaS.
  int n = SolveQuintic(3 * (dx * dx + dy * dy), 5 * (dx * cx + dy * cy),
                       2 * (cx * cx + cy * cy) + 4 * (bx * dx + by * dy), 3 * (bx * cx + by * cy) + 3 * (ax * dx + ay * dy),
                       bx * bx + by * by + 2 * (ax * cx + ay * cy), ax * bx + ay * by, r[0], r[1], r[2], r[3], r[4]);
  // Values must have room for five roots; the clamp keeps the copy within both arrays.
  n = std::clamp(n, 0, 5);
  for (int i = 0; i < n; ++i) Values[i] = r[i];
  return n;
}

bool TSpline2::ProjectPoint(double x, double y, double& xp, double& yp, double& sp) {
  if (!FContinuum) return false;
  RefreshOwner();
  if (Index <= 0) return false;
  double roots[5];
  int n = FindFootParams(x, y, roots);
  // Roots up to a thousandth of the span beyond either end still count, so a foot at a node is not
  // lost to rounding. The returned sp can thus lie slightly outside s1 to s2.
  double band = 0.001 * (s2 - s1);
  bool found = false;
  double bestDist = 0;
  for (int i = 0; i < n; ++i) {
    double s = roots[i] + DeltaS;
    if (!(s1 - band <= s && s <= s2 + band)) continue;
    double px = 0, py = 0;
    EvaluateCubic(0, roots[i], px, py);
    double d = std::hypot(x - px, y - py);
    // Several roots may fall on the segment; the closest one wins.
    if (!found || d < bestDist) {
      found = true;
      bestDist = d;
      xp = px;
      yp = py;
      sp = s;
    }
  }
  return found;
}

// TBSpline ----------------------------------------------------------------------

double TBSpline::getXReal() const { return Index > 0 ? xr : FX; }

bool TBSpline::GetDerivation(int degree, double s, double& xs, double& ys) {
  // The cubics here start at t = 0 for s = s1. Adding DeltaS cancels the shift TSpline2 subtracts,
  // which leaves t = s - s1.
  return TSpline2::GetDerivation(degree, s - s1 + DeltaS, xs, ys);
}

namespace {

// d; w1 w2 w3 (P0, P1, P2); w4 w5 (T1, T2) for the coefficients c0..c3 of
// the first and the second segment of a three-node B-spline run, by which
// end tangents exist.
struct TWeights {
  // One coefficient is the weighted sum of three nodes and two end tangents, divided by d.
  double d, w[5];
};
// [column][row]: columns both tangents, only T1, only T2, none; rows first
// segment c0..c3, second segment c0..c3.
const TWeights kThreeNodeWeights[4][8] = {
    {{1, {1, 0, 0, 0, 0}},
     {1, {0, 0, 0, 1, 0}},
     {4, {-7, 8, -1, -7, 1}},
     {12, {11, -16, 5, 9, -3}},
     {6, {1, 4, 1, 0, 0}},
     {4, {-3, 0, 3, -1, -1}},
     {2, {2, -4, 2, 1, -1}},
     {12, {-5, 16, -11, -3, 9}}},
    {{1, {1, 0, 0, 0, 0}},
     {1, {0, 0, 0, 1, 0}},
     {7, {-12, 12, 0, -12, 0}},
     {42, {37, -44, 7, 30, 0}},
     {6, {1, 4, 1, 0, 0}},
     {14, {-11, 4, 7, -4, 0}},
     {14, {13, -20, 7, 6, 0}},
     {42, {-13, 20, -7, -6, 0}}},
    {{1, {1, 0, 0, 0, 0}},
     {7, {-7, 8, -1, 0, 1}},
     {1, {0, 0, 0, 0, 0}},
     {42, {7, -20, 13, 0, -6}},
     {6, {1, 4, 1, 0, 0}},
     {14, {-7, -4, 11, 0, -4}},
     {14, {7, -20, 13, 0, -6}},
     {42, {-7, 44, -37, 0, 30}}},
    {{1, {1, 0, 0, 0, 0}},
     {1, {-1, 1, 0, 0, 0}},
     {1, {0, 0, 0, 0, 0}},
     {6, {1, -2, 1, 0, 0}},
     {6, {1, 4, 1, 0, 0}},
     {2, {-1, 0, 1, 0, 0}},
     {2, {1, -2, 1, 0, 0}},
     {6, {-1, 2, -1, 0, 0}}},
};

}  // namespace

double TBSpline::PrepareSegment() {
  if (!FContinuum || Index <= 0) return UpdateParamLengths();
  int a, e;
  FindRun(a, e, [this](TCurve* c) { return c->ClassType() == ClassType(); });
  int cnt = OwnerCount();
  int m = e - a + 2;
  // A single segment has too few nodes for the B-spline formulas and is fitted as a parametric
  // spline.
  if (m <= 2) return TSpline2::PrepareSegment();

  std::vector<double> PX(static_cast<size_t>(m)), PY(static_cast<size_t>(m));
  for (int i = 0; i < m; ++i) {
    PX[size_t(i)] = Item(a - 1 + i)->FX;
    PY[size_t(i)] = Item(a - 1 + i)->FY;
  }
  auto direction = [](TCurve* line, double& tx, double& ty) {
    TCurve* p = line->P1();
    tx = line->FX - p->FX;
    ty = line->FY - p->FY;
    NormalizePair(tx, ty);
  };
  bool hasT1 = false, hasT2 = false;
  double t1x = 0, t1y = 0, t2x = 0, t2y = 0;
  if (a > 1 && Item(a - 1)->Is<TLine>() && Item(a - 1)->FSmooth) {
    direction(Item(a - 1), t1x, t1y);
    hasT1 = true;
  }
  if (e < cnt - 1 && Item(e + 1)->Is<TLine>() && Item(e)->FSmooth) {
    direction(Item(e + 1), t2x, t2y);
    hasT2 = true;
  }

  auto set = [](TBSpline* seg, const double* cx, const double* cy) {
    for (int j = 0; j < 4; ++j) {
      seg->cfsx[j] = cx[j];
      seg->cfsy[j] = cy[j];
    }
  };
  if (m == 3) {
    int col = hasT1 && hasT2 ? 0 : hasT1 ? 1 : hasT2 ? 2 : 3;
    for (int segNo = 0; segNo < 2; ++segNo) {
      double cx[4], cy[4];
      for (int j = 0; j < 4; ++j) {
        // Without tangents and with PX = 0, 3, 12, the first segment gets c = 0, 3, 0, 1 and
        // reaches 4 at t = 1. The second starts at (0 + 4*3 + 12) / 6 = 4, so the two meet there,
        // short of the node at 3.
        const TWeights& w = kThreeNodeWeights[col][segNo * 4 + j];
        cx[j] = (w.w[0] * PX[0] + w.w[1] * PX[1] + w.w[2] * PX[2] + w.w[3] * t1x + w.w[4] * t2x) / w.d;
        cy[j] = (w.w[0] * PY[0] + w.w[1] * PY[1] + w.w[2] * PY[2] + w.w[3] * t1y + w.w[4] * t2y) / w.d;
      }
      set(static_cast<TBSpline*>(Item(a + segNo)), cx, cy);
    }
  } else {
    for (int k = a; k <= e; ++k) {
      double cx[4], cy[4];
      auto basis = [](double p0, double p1, double p2, double p3, double* c) {
        // Uniform cubic B-spline over four consecutive nodes, in powers of a local t from 0 to 1.
        c[0] = (p0 + 4 * p1 + p2) / 6;
        c[1] = (p2 - p0) / 2;
        c[2] = (p0 - 2 * p1 + p2) / 2;
        c[3] = (-p0 + 3 * p1 - 3 * p2 + p3) / 6;
      };
      if (k == a) {
        for (auto [P, c] : {std::pair{&PX, cx}, std::pair{&PY, cy}}) {
          const auto& Q = *P;
          // The general formula with an extra node 2*Q[0] - Q[1] before the first one. This makes
          // the curve start exactly at Q[0], heading for Q[1], with no curvature.
          c[0] = Q[0];
          c[1] = Q[1] - Q[0];
          c[2] = 0;
          c[3] = (Q[0] - 2 * Q[1] + Q[2]) / 6;
        }
      } else if (k == e) {
        for (auto [P, c] : {std::pair{&PX, cx}, std::pair{&PY, cy}}) {
          const auto& Q = *P;
          double q0 = Q[size_t(m) - 3], q1 = Q[size_t(m) - 2], q2 = Q[size_t(m) - 1];
          // The mirrored case, with an extra node 2*q2 - q1 after the last one: the coefficients
          // sum to q2, so the curve ends on the run's last node.
          c[0] = (q0 + 4 * q1 + q2) / 6;
          c[1] = (q2 - q0) / 2;
          c[2] = (q0 - 2 * q1 + q2) / 2;
          c[3] = (-q0 + 2 * q1 - q2) / 6;
        }
      } else {
        // i is the index of the segment's end node within the run. With the first and last
        // segments handled above, i lies between 2 and m - 2, so i - 2 and i + 1 stay inside the
        // arrays.
        size_t i = size_t(k - a + 1);
        basis(PX[i - 2], PX[i - 1], PX[i], PX[i + 1], cx);
        basis(PY[i - 2], PY[i - 1], PY[i], PY[i + 1], cy);
      }
      set(static_cast<TBSpline*>(Item(k)), cx, cy);
    }
  }

  // GetDerivation below begins with RefreshOwner, which would refresh the continuum again while it
  // still counts as modified; the hold covers that call.
  TModifiedHold hold(FContinuum);
  for (int k = a; k <= e; ++k) {
    auto* seg = static_cast<TBSpline*>(Item(k));
    seg->s1 = 0;
    seg->s2 = 1;
    seg->DeltaS = 0;
    seg->NeedRefresh = false;
    // The ascending order matters: ls1 is taken from the previous item's ls2. Repeating the call
    // for this item after the loop gives the same lengths and supplies the return value.
    seg->UpdateParamLengths();
    seg->GetDerivation(0, 1, seg->xr, seg->yr);
  }
  return UpdateParamLengths();
}

// TCircle -----------------------------------------------------------------------

void TCircle::StartInit() {
  TCurve::StartInit();
  // Radius 0 marks a segment without an arc; evaluation, tangent and projection then treat it as
  // its chord.
  Rad = 0;
}

// Turns a direction from the centre into an angle reached from phi1 in the running sense: not
// above phi1 when clockwise, not below it otherwise. Running counterclockwise from 135 degrees, an
// end at -135 degrees becomes 225, a sweep of 90. ClockArrow and phi1 must be set beforehand.
double TCircle::ArcAngle(double dy, double dx) const {
  double alpha = std::atan2(dy, dx);
  if (ClockArrow) {
    if (phi1 < alpha) alpha -= kTwoPi;
  } else if (phi1 > alpha) {
    alpha += kTwoPi;
  }
  return alpha;
}

namespace {

}  // namespace

// A circle segment that is its own chord: Rad 0, parameters over the chord.
static void MakeChord(TCircle* Circle);

static void MakeChord(TCircle* Circle) {
  TCurve* p = Circle->P1();
  double len = std::hypot(Circle->X() - p->X(), Circle->Y() - p->Y());
  Circle->Rad = 0;
  Circle->SetChordSpan(len);
}

// Needs the centre and ClockArrow. The radius comes from the start node and the end node
// contributes just its angle, so a small radial offset, as from rounded coordinates, does not
// disturb the arc. The span starts at 0: radius 2 and a quarter turn give s2 = 3.14.
void TCircle::ComputeArc(TCircle* Circle) {
  TCurve* p = Circle->P1();
  double dx1 = p->FX - Circle->xc, dy1 = p->FY - Circle->yc;
  Circle->Rad = std::hypot(dx1, dy1);
  Circle->phi1 = std::atan2(dy1, dx1);
  Circle->phi2 = Circle->ArcAngle(Circle->FY - Circle->yc, Circle->FX - Circle->xc);
  Circle->s1 = 0;
  Circle->s2 = std::fabs(Circle->phi1 - Circle->phi2) * Circle->Rad;
  Circle->SStart = 0;
  Circle->SEnd = Circle->s2;
  Circle->LocalLength = Circle->s2;
}

void TCircle::FitTangentAt(double a, double b, TCircle* Circle, bool AtStart) {
  TCurve* p = Circle->P1();
  const TCurve* N = AtStart ? p : Circle;
  double x1 = p->FX, y1 = p->FY, x2 = Circle->FX, y2 = Circle->FY;
  TPlaneLine normal, bisector;
  // (a, b) is the direction of travel at the chosen node. The centre lies on the normal there and
  // on the perpendicular bisector of the chord: from (0, 0) to (1, 1) with start tangent (1, 0) it
  // is (0, 1).
  LineByDirection(normal, -b, a, N->FX, N->FY);
  LineByDirection(bisector, y1 - y2, x2 - x1, (x1 + x2) / 2, (y1 + y2) / 2);
  double cx = 0, cy = 0;
  if (IntersectLines(cx, cy, normal, bisector)) {
    Circle->xc = cx;
    Circle->yc = cy;
    // A centre to the right of the direction of travel means a clockwise arc; in the example above
    // the product is 1, so the arc runs counterclockwise.
    Circle->ClockArrow = a * (cy - N->FY) - b * (cx - N->FX) < 0;
    ComputeArc(Circle);
  } else {
    // Normal and bisector do not meet when the tangent runs along the chord; the segment is then
    // straight.
    MakeChord(Circle);
  }
}

void TCircle::FitArcBetweenLines(TCurve* Prev, TCurve* Next, TCircle* Circle) {
  TCurve* prevStart = Prev->P1();
  TCurve* start = Circle->P1();
  // The first direction points back along the previous line and the second forward along the next
  // one, both away from the arc. The signs below depend on this.
  double d1x = prevStart->FX - Prev->FX, d1y = prevStart->FY - Prev->FY;
  double d2x = Next->FX - Circle->FX, d2y = Next->FY - Circle->FY;
  TPlaneLine L1, L2;
  bool ok1 = LineByDirection(L1, d1x, d1y, prevStart->FX, prevStart->FY);
  bool ok2 = LineByDirection(L2, d2x, d2y, Circle->FX, Circle->FY);
  if (ok1 && ok2) {
    auto setEnd = [Circle](double x, double y) {
      // A symbolic coordinate is governed by its expression and stays put; the other coordinate is
      // still moved.
      if (!Circle->SymbolicXValue) Circle->SetX(x);
      if (!Circle->SymbolicYValue) Circle->SetY(y);
    };
    double qx = 0, qy = 0;
    if (IntersectLines(qx, qy, L1, L2)) {
      TPlaneLine B, P, F;
      double cx = 0, cy = 0, fx = 0, fy = 0;
      // The start node stays fixed. The centre is where the bisector of the two lines meets the
      // perpendicular to the first line at the start, and the arc's end moves to the foot of the
      // centre on the second line.
      if (BisectorLine(B, L1, L2, qx, qy) && PerpendicularLine(P, L1, start->FX, start->FY) &&
          IntersectLines(cx, cy, B, P) && PerpendicularLine(F, L2, cx, cy) && IntersectLines(fx, fy, F, L2)) {
        Circle->xc = cx;
        Circle->yc = cy;
        // The end must be moved before ComputeArc, which reads the node to find phi2.
        setEnd(fx, fy);
        Circle->ClockArrow = B.DirX * (cy - start->FY) - B.DirY * (cx - start->FX) > 0;
        ComputeArc(Circle);
      } else {
        MakeChord(Circle);
      }
    } else {
      TPlaneLine P;
      double ex = 0, ey = 0;
      // Parallel lines are joined by a half circle: the end moves opposite the start and the
      // centre is halfway. Arriving at (4, 0) along the x axis with the next line at y = 2, the
      // end becomes (4, 2) and the centre (4, 1).
      if (PerpendicularLine(P, L1, start->FX, start->FY) && IntersectLines(ex, ey, P, L2)) setEnd(ex, ey);
      Circle->xc = (start->FX + Circle->FX) / 2;
      Circle->yc = (start->FY + Circle->FY) / 2;
      Circle->ClockArrow = d1x * (Circle->yc - start->FY) - d1y * (Circle->xc - start->FX) > 0;
      ComputeArc(Circle);
    }
  } else if (!ok2) {
    // Without a direction for the next line the arc is fitted to the previous one alone; the sign
    // turns the backward vector into the direction of travel.
    FitTangentAt(-d1x, -d1y, Circle, true);
  } else {
    FitTangentAt(d2x, d2y, Circle, false);
  }
}

void TCircle::FitArcThroughThreeNodes(TCircle* A, TCircle* B) {
  TCurve* p0 = A->P1();
  double x0 = p0->FX, y0 = p0->FY, x1 = A->FX, y1 = A->FY, x2 = B->FX, y2 = B->FY;
  TPlaneLine ba, bb;
  bool okA = LineByDirection(ba, y0 - y1, x1 - x0, (x0 + x1) / 2, (y0 + y1) / 2);
  bool okB = LineByDirection(bb, y1 - y2, x2 - x1, (x1 + x2) / 2, (y1 + y2) / 2);
  double cx = 0, cy = 0;
  if (okA && okB && IntersectLines(cx, cy, ba, bb)) {
    // Both bisector directions are chords turned left by a right angle, so their cross product has
    // the sign of the turn at the middle node. For (0, 0), (1, 1), (2, 0) it is negative, a right
    // turn, and both arcs run clockwise about (1, 0).
    B->ClockArrow = ba.DirX * bb.DirY - ba.DirY * bb.DirX < 0;
    B->xc = cx;
    B->yc = cy;
    ComputeArc(B);
    A->xc = cx;
    A->yc = cy;
    A->ClockArrow = B->ClockArrow;
    ComputeArc(A);
  } else {
    MakeChord(A);
    MakeChord(B);
  }
}

void TCircle::FitTangentToNextLine(TCircle* Circle, TCurve* Line) {
  if (Circle->Rad == 0) return;
  double R = Circle->Rad;
  double dx = Circle->xc - Line->FX, dy = Circle->yc - Line->FY;
  // q is the squared length of the tangent from the line's end node to the circle. If it is not
  // positive, that node is inside or on the circle and no proper tangent exists; the line then
  // shrinks to a point at the arc's end.
  double q = dx * dx + dy * dy - R * R;
  if (q <= 0) {
    Line->SetX(Circle->FX);
    Line->SetY(Circle->FY);
  } else {
    double r = std::sqrt(q);
    TCurve* p = Circle->P1();
    auto tangentPoint = [&](double alpha, double& tx, double& ty) {
      tx = Circle->xc + R * std::cos(2 * alpha);
      ty = Circle->yc + R * std::sin(2 * alpha);
    };
    double tx = 0, ty = 0;
    // Half-angle solution for the point of contact; the two signs of r give the two tangents. With
    // R = 3, centre (0, 0) and the line ending at (5, 0), r is 4 and this one touches at (1.8,
    // -2.4).
    tangentPoint(std::atan2(dy + r, dx - R), tx, ty);
    double chordX = tx - p->FX, chordY = ty - p->FY, lineX = Line->FX - tx, lineY = Line->FY - ty;
    // The turn from the arc's chord into the line must go the same way as the arc; otherwise the
    // other point of contact is used.
    if ((chordX * lineY - chordY * lineX < 0) != Circle->ClockArrow) tangentPoint(std::atan2(dy - r, dx - R), tx, ty);
    Circle->SetX(tx);
    Circle->SetY(ty);
  }
  // Moving the end along the circle leaves centre, radius and phi1 unchanged, so just the end
  // angle and the span are recomputed.
  Circle->phi2 = Circle->ArcAngle(Circle->FY - Circle->yc, Circle->FX - Circle->xc);
  Circle->s1 = 0;
  Circle->s2 = std::fabs(Circle->phi1 - Circle->phi2) * R;
}

void TCircle::TangentAt(bool AtEnd, double& tx, double& ty) const {
  TCurve* p = P1();
  if (Rad == 0) {
    tx = FX - p->FX;
    ty = FY - p->FY;
    return;
  }
  // The radius vector turned by a right angle in the running sense gives the direction of travel.
  // Its length is the radius, not 1: clockwise at the top of a circle of radius 2, (0, 2) becomes
  // (2, 0).
  double rx = AtEnd ? FX - xc : p->FX - xc, ry = AtEnd ? FY - yc : p->FY - yc;
  if (ClockArrow) {
    tx = ry;
    ty = -rx;
  } else {
    tx = -ry;
    ty = rx;
  }
}

double TCircle::PrepareSegment() {
  if (!FContinuum || Index <= 0) return UpdateParamLengths();
  TCustomContinuum* C = FContinuum;
  int cnt = OwnerCount();
  int a, e;
  FindRun(a, e, [](TCurve* c) { return c->Is<TCircle>(); });
  auto circle = [this](int k) { return static_cast<TCircle*>(Item(k)); };
  for (int k = a; k <= e; ++k) Item(k)->NeedRefresh = false;
  TCurve* left = a != 1 && Item(a - 1)->Is<TLine>() && Item(a - 1)->FSmooth ? Item(a - 1) : nullptr;
  TCurve* right = e + 1 <= cnt - 1 && Item(e + 1)->Is<TLine>() && Item(e)->FSmooth ? Item(e + 1) : nullptr;
  auto lineDir = [](TCurve* line, double& dx, double& dy) {
    TCurve* p = line->P1();
    dx = line->FX - p->FX;
    dy = line->FY - p->FY;
  };

  bool done = false;
  if (a == e) {
    // A single arc with smooth lines on both sides can touch both, because its end node may be
    // moved.
    if (0 < a && a < cnt - 1 && left && right) {
      FitArcBetweenLines(left, right, this);
      done = true;
    } else if (cnt == 2) {
      // A continuum of just two items is a full circle: item 0 is the centre and item 1 a point on
      // the circumference. Nodes (0, 0) and (3, 4) give radius 5 and length 31.4.
      TCurve* centre = Item(0);
      xc = centre->FX;
      yc = centre->FY;
      phi1 = 0;
      phi2 = kTwoPi;
      Rad = std::hypot(FX - xc, FY - yc);
      s1 = 0;
      s2 = kTwoPi * Rad;
      SStart = 0;
      SEnd = s2;
      ClockArrow = false;
      C->SetClosed(true);
      done = true;
    }
  }
  if (!done) {
    double dx = 0, dy = 0;
    if (left) {
      lineDir(left, dx, dy);
      // The arcs are fitted from left to right, each starting with the tangent at which the one
      // before it ends, so every arc must be complete before the next. A line on the right is met
      // last, by shifting the final node.
      FitTangentAt(dx, dy, circle(a), true);
      for (int k = a; k <= e - 1; ++k) {
        circle(k)->TangentAt(true, dx, dy);
        FitTangentAt(dx, dy, circle(k + 1), true);
      }
      if (right) FitTangentToNextLine(circle(e), right);
    } else if (right) {
      lineDir(right, dx, dy);
      // With a line on the right alone the chain runs backwards: the last arc ends along the line
      // and each earlier arc ends with the start tangent of its successor.
      FitTangentAt(dx, dy, circle(e), false);
      for (int k = e; k >= a + 1; --k) {
        circle(k)->TangentAt(false, dx, dy);
        FitTangentAt(dx, dy, circle(k - 1), false);
      }
    } else if (a < e) {
      // No line gives a direction, so the first three nodes fix a common circle for two arcs and
      // the rest follow tangentially.
      FitArcThroughThreeNodes(circle(a), circle(a + 1));
      for (int k = a + 1; k <= e - 1; ++k) {
        circle(k)->TangentAt(true, dx, dy);
        FitTangentAt(dx, dy, circle(k + 1), true);
      }
    } else {
      // A lone arc without tangent lines is straight.
      TCurve* p = P1();
      // The chord's own direction as tangent makes normal and bisector parallel, which leads
      // FitTangentAt to MakeChord.
      FitTangentAt(FX - p->FX, FY - p->FY, this, true);
      SStart = Item(Index - 1)->SEnd;
    }
  }
  // Every arc of the run takes the length of its (possibly refitted) span.
  for (int k = a; k <= e; ++k) {
    TCircle* arc = circle(k);
    arc->LocalLength = arc->s2 - arc->s1;
    arc->SEnd = arc->SStart + arc->LocalLength;
    arc->NeedRefresh = false;
    arc->UpdateParamLengths();
  }
  return s2 - s1;
}

bool TCircle::GetDerivation(int degree, double s, double& xs, double& ys) {
  RefreshOwner();
  if (Rad != 0) {
    double c = ClockArrow ? -1 : 1;
    double theta = phi1 + c * (s - s1) / Rad;
    int k = ((degree % 4) + 4) % 4;
    // Derivatives of sine and cosine repeat every four orders, and each order divides by the
    // radius once more. Order 5 uses the first-order formula with A = Rad^4.
    double A = std::pow(Rad, 4.0 * (degree / 4));
    double cs = std::cos(theta), sn = std::sin(theta);
    switch (k) {
      case 0:
        xs = Rad * cs / A;
        ys = Rad * sn / A;
        if (degree == 0) {
          xs += xc;
          ys += yc;
        }
        break;
      case 1:
        xs = -c * sn / A;
        ys = c * cs / A;
        break;
      case 2:
        xs = -cs / Rad / A;
        ys = -sn / Rad / A;
        break;
      default:
        xs = c * sn / (Rad * Rad) / A;
        ys = -c * cs / (Rad * Rad) / A;
        break;
    }
    return true;
  }
  TCurve* p = P1();
  // The span is taken anew from the nodes, so that interpolation covers the chord from end to end.
  s2 = s1 + std::hypot(FX - p->FX, FY - p->FY);
  TLine::Evaluate(p, this, s1, s2, degree, s, xs, ys);
  return true;
}

double TCircle::DerivationByX(int Degree, double x, double& Param) {
  Param = (s2 - s1) / 2;
  RefreshOwner();
  if (Rad != 0) {
    double D = Rad * Rad - (x - xc) * (x - xc);
    if (D < 0) return 0;
    double r = std::sqrt(D);
    // One x meets the circle twice: a clockwise arc is read on the upper half, a counterclockwise
    // one on the lower. With radius 5 and x - xc = 3, clockwise gives r = 4, slope -0.75 and
    // second derivative -0.39.
    if (!ClockArrow) r = -r;
    switch (Degree) {
      case 0: return yc + r;
      case 1: return r != 0 ? -(x - xc) / r : 0;
      case 2: return r != 0 ? -(r + (x - xc) * (x - xc) / r) / (r * r) : 0;
      default: return 0;
    }
  }
  TCurve* p = P1();
  double x1 = p->FX, y1 = p->FY, x2 = FX, y2 = FY;
  if (x2 != x1) {
    if (Degree == 0) return y1 + (x - x1) * (y2 - y1) / (x2 - x1);
    if (Degree == 1) return (y2 - y1) / (x2 - x1);
    return 0;
  }
  return Degree == 0 ? (y1 + y2) / 2 : 0;
}

int TCircle::DrawPointCount(double PixelPerUnit) {
  // The arc's length in pixels divided by 2 pi, about one point per six pixels: radius 10 at 20
  // pixels per unit gives 200 points for a full circle.
  double n = PixelPerUnit * Rad * std::fabs(phi1 - phi2) / kTwoPi;
  // Written as a negated comparison so that NaN, as well as infinite and huge counts, ends here
  // instead of reaching lround.
  if (!(std::fabs(n) <= 2147483647.0)) return 1000;
  long r = std::lround(n);
  return int(std::clamp(r, 5L, 1000L));
}

void TCircle::NodeMoved(TCurve* Node, double OldX, double OldY) {
  TCurve::NodeMoved(Node, OldX, OldY);
  // In a full circle item 0 is the centre; moving it carries the circumference node along, which
  // keeps the radius.
  if (FContinuum && OwnerCount() == 2 && Node == P1()) {
    TCurve* second = Item(1);
    second->SetX(second->FX + (Node->FX - OldX));
    second->SetY(second->FY + (Node->FY - OldY));
  }
}

bool TCircle::ProjectPoint(double x, double y, double& xp, double& yp, double& sp) {
  RefreshOwner();
  if (Rad == 0) return TLine::ProjectOnto(P1(), this, s1, x, y, xp, yp, sp);
  if (!FContinuum) return false;
  double ox = x - xc, oy = y - yc;
  double ux = ox, uy = oy;
  NormalizePair(ux, uy);
  double beta;
  // A clockwise arc has phi2 below phi1, so the bounds are ordered first.
  auto within = [this](double v) { return std::min(phi1, phi2) <= v && v <= std::max(phi1, phi2); };
  if (FContinuum->IsFullCircle()) {
    xp = xc + Rad * ux;
    yp = yc + Rad * uy;
    beta = ArcAngle(uy, ux);
  } else {
    beta = ArcAngle(oy, ox);
    if (within(beta)) {
      xp = xc + Rad * ux;
      yp = yc + Rad * uy;
    } else {
      // The ray towards the point misses the arc, so the opposite side of the circle is tried,
      // where the normal also passes through the point. On a quarter arc from 0 to 90 degrees, a
      // point in direction 225 degrees gets its foot at 45 degrees.
      beta = ArcAngle(-oy, -ox);
      if (!within(beta)) return false;
      xp = xc - Rad * ux;
      yp = yc - Rad * uy;
    }
  }
  sp = s1 + std::fabs(beta - phi1) * Rad;
  return true;
}

}  // namespace zq::curves
