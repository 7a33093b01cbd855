/*
 * Finds the point pairs at which two curve segments face each other along a common normal, and
 * keeps those that lie close enough behind the reference side. The entry functions look at the
 * segment kinds and swap the two records until a specialised routine gets them in the order it
 * expects; two splines go to a Newton search instead. Each routine proposes candidate parameters,
 * and AddPenetration writes them to the slot at Count, moves the other side's point into the
 * reference frame and applies the depth test. The routines carry points in both directions, so the
 * transforms of the two records must be inverses of each other.
 */
#include "curves/CurvePenetrations.h"

#include <algorithm>
#include <cmath>

#include "curves/Continuum.h"
#include "curves/CurveKinds.h"
#include "numerics/MathFunc.h"
#include "numerics/NonlinearSolver.h"

namespace zq::curves {

using numerics::TMatrix2;
using numerics::TVector2;

namespace {

constexpr double kPi = 3.141592653589793;

enum TPenetrationKind { pkNone, pkLine, pkSpline, pkCircle };

TPenetrationKind KindOf(const TCurve* c) {
  if (!c) return pkNone;
  if (c->Is<TLine>()) return pkLine;
  if (c->Is<TSpline2>()) return pkSpline;  // TBSpline too
  if (c->Is<TCircle>()) return pkCircle;
  return pkNone;  // TSpline1 and plain nodes
}

// Degree 0 gives the point, 1 the tangent and 2 the second derivative, all with respect to the
// segment parameter and in the segment's own frame.
TVector2 PointAt(TCurve* c, int degree, double s) {
  double x = 0, y = 0;
  c->GetDerivation(degree, s, x, y);
  return TVector2(x, y);
}

bool FullCircle(const TCurve* c) { return c->Continuum() && c->Continuum()->IsFullCircle(); }

// On failure foot keeps its former value, so callers must test the result before storing it.
bool ProjectOnto(TCurve* c, const TVector2& p, TVector2& foot, double& s) {
  double x = 0, y = 0;
  if (!c->ProjectPoint(p[1], p[2], x, y, s)) return false;
  foot.Init(x, y);
  return true;
}

// The distinct real roots of a*t^2 + b*t + c = 0 (a double root once). The
// cubic term of a spline is often rounding noise, so the roots are taken in
// the form that loses no digits when a is tiny.
int RealQuadraticRoots(double a, double b, double c, double* Roots) {
  if (a == 0) {
    if (b == 0) return 0;
    Roots[0] = -c / b;
    return 1;
  }
  const double D = b * b - 4 * a * c;
  if (D < 0) return 0;
  if (D == 0) {
    Roots[0] = -b / (2 * a);
    return 1;
  }
  // The sign is chosen so that b and the square root add up instead of cancelling, and D > 0 keeps
  // q away from zero. With a = 1, b = -3, c = 2, D is 1, q is 2 and the roots are 2 / 1 = 2 and 2
  // / 2 = 1.
  const double q = -(b + (b < 0 ? -1 : 1) * std::sqrt(D)) / 2;
  Roots[0] = q / a;
  Roots[1] = c / q;
  return 2;
}

// Spline on Rec1, line Rec2.Curve: where the spline's tangent is parallel
// to the line.
int SplineLine(TCurvePenetrationRec& Rec1, TCurvePenetrationRec& Rec2) {
  auto* S = static_cast<TSpline2*>(Rec1.Curve);
  TCurve* L = Rec2.Curve;
  // The line is carried into the spline's frame, because the spline's coefficients are only valid
  // there.
  const TVector2 d = Rec2.CarryDirection(PointAt(L, 1, L->Par1()));
  const TVector2 Q = Rec2.CarryPoint(TVector2(L->P1()->X(), L->P1()->Y()));
  const double* cx = S->cfsx;
  const double* cy = S->cfsy;
  const double dx = d[1], dy = d[2];
  double roots[2] = {0, 0};
  // The cross product of the spline's derivative with d, set to zero, is a quadratic in the local
  // parameter s - DeltaS. This is why DeltaS is added back to each root below.
  const int n = RealQuadraticRoots(3 * (cx[3] * dy - cy[3] * dx), 2 * (cx[2] * dy - cy[2] * dx),
                                   cx[1] * dy - cy[1] * dx, roots);
  int Count = 0;
  for (int i = 0; i < n; ++i) {
    const double s = roots[i] + S->DeltaS;
    if (!(S->Par1() <= s && s <= S->Par2())) continue;
    const TVector2 P = PointAt(S, 0, s);
    // Projects P onto the line in units of the line's own parameter. With Q = (0, 0), d = (1, 0),
    // Par1 = 0 and P = (3, 2), h is 3.
    const double h = (P - Q).mul(d) / d.mul(d) + L->Par1();
    if (L->Par1() <= h && h <= L->Par2()) AddPenetration(s, h, Rec1, Rec2, Count, true, nullptr);
  }
  return Count;
}

// Spline on Rec1, circle Rec2.Curve: the feet of the normals from the
// centre onto the spline.
int SplineCircle(TCurvePenetrationRec& Rec1, TCurvePenetrationRec& Rec2) {
  auto* S = static_cast<TSpline2*>(Rec1.Curve);
  auto* C = static_cast<TCircle*>(Rec2.Curve);
  const TVector2 Centre = Rec2.CarryPoint(TVector2(C->xc, C->yc));
  double roots[5];
  const int n = S->FindFootParams(Centre[1], Centre[2], roots);
  int Count = 0;
  for (int i = 0; i < n; ++i) {
    const double s = roots[i] + S->DeltaS;
    if (!(S->Par1() <= s && s <= S->Par2())) continue;
    // The points go into the slot at Count before AddPenetration runs, since it is called with
    // CalcPoints false and uses what is there. A candidate that is skipped or rejected is
    // overwritten by the next one.
    Rec1.Points[Count] = PointAt(S, 0, s);
    TVector2 foot;
    double b = 0;
    if (!ProjectOnto(C, Rec1.CarryPoint(Rec1.Points[Count]), foot, b)) continue;
    Rec2.Points[Count] = foot;
    AddPenetration(s, b, Rec1, Rec2, Count, false, nullptr);
  }
  return Count;
}

// Circle on Rec1, line Rec2.Curve: the foot of the centre on the line and
// its projection back onto the circle.
int CircleLine(TCurvePenetrationRec& Rec1, TCurvePenetrationRec& Rec2) {
  auto* C = static_cast<TCircle*>(Rec1.Curve);
  TCurve* L = Rec2.Curve;
  TVector2 F;
  double b = 0;
  if (!ProjectOnto(L, Rec1.CarryPoint(TVector2(C->xc, C->yc)), F, b)) return 0;
  int Count = 0;
  Rec2.Points[Count] = F;
  TVector2 P;
  double a = 0;
  if (ProjectOnto(C, Rec2.CarryPoint(F), P, a)) {
    Rec1.Points[Count] = P;
    AddPenetration(a, b, Rec1, Rec2, Count, false, nullptr);
  }
  return Count;
}

// Circle A on Rec1, circle B on Rec2.
int CircleCircle(TCurvePenetrationRec& Rec1, TCurvePenetrationRec& Rec2) {
  auto* A = static_cast<TCircle*>(Rec1.Curve);
  auto* B = static_cast<TCircle*>(Rec2.Curve);
  // After this swap a full first circle implies a full second one, so the opposite points of both
  // are tried only when both are full. The swapped call cannot swap again.
  if (FullCircle(A) && !FullCircle(B)) return CircleCircle(Rec2, Rec1);
  const TVector2 Centre = Rec2.CarryPoint(TVector2(B->xc, B->yc));
  // A shortcut for circles that do not overlap: radii 2 and 3 with centres 5 apart give no pair.
  if (Rec1.pNormals && (Centre - TVector2(A->xc, A->yc)).abs() >= A->Rad + B->Rad) return 0;
  TVector2 PA;
  double a = 0;
  if (!ProjectOnto(A, Centre, PA, a)) return 0;
  int Count = 0;
  // The pair from A's point at a: its projection onto B and, on a full
  // circle B, B's opposite point.
  auto FromA = [&](double sa, const TVector2& Point) {
    Rec1.Points[Count] = Point;
    TVector2 PB;
    double b = 0;
    if (!ProjectOnto(B, Rec1.CarryPoint(Point), PB, b)) return;
    Rec2.Points[Count] = PB;
    AddPenetration(sa, b, Rec1, Rec2, Count, false, nullptr);
    // Half the circumference further along lies the opposite point, as the parameter is arc
    // length. The points are computed anew because Count may have moved to a fresh slot.
    if (FullCircle(B)) AddPenetration(sa, b + kPi * B->Rad, Rec1, Rec2, Count, true, nullptr);
  };
  FromA(a, PA);
  if (FullCircle(A)) {
    const double a2 = a + kPi * A->Rad;
    FromA(a2, PointAt(A, 0, a2));
  }
  return Count;
}

// The Newton solve of SolvePenetration.
struct TPairData {
  TCurvePenetrationRec* Rec1;
  TCurvePenetrationRec* Rec2;
};

// Everything is expressed in the first record's frame. F[1] vanishes when the tangents are
// parallel, F[2] when the joining vector is normal to B's tangent; J holds their derivatives by
// the two parameters and is skipped when the solver asks for residuals only.
void PairEvaluate(numerics::VectRPtr X, numerics::VectRPtr F, numerics::MatrRPtr J, void* UserData,
                  numerics::TNonlinearSystemData&) {
  auto* d = static_cast<TPairData*>(UserData);
  TCurve* A = d->Rec1->Curve;
  TCurve* B = d->Rec2->Curve;
  const TVector2 pA = PointAt(A, 0, X[1]), tA = PointAt(A, 1, X[1]), aA = PointAt(A, 2, X[1]);
  const TVector2 pB = d->Rec2->CarryPoint(PointAt(B, 0, X[2]));
  const TVector2 tB = d->Rec2->CarryDirection(PointAt(B, 1, X[2]));
  const TVector2 aB = d->Rec2->CarryDirection(PointAt(B, 2, X[2]));
  const TVector2 r = pA - pB;
  F[1] = tA.x(tB);
  F[2] = r.mul(tB);
  if (!J) return;
  J[1][1] = aA.x(tB);
  J[1][2] = tA.x(aB);
  J[2][1] = tB.mul(tA);
  J[2][2] = -tB.mul(tB) + r.mul(aB);
}

void PairInit(numerics::TNonlinearSystemData& Data, void*) { Data.Tolerance = 1e-6; }

}  // namespace

TVector2 TCurvePenetrationRec::CarryPoint(const TVector2& p) const {
  return (pRotMatr ? pRotMatr->mul(p) : p) + ShiftVect;
}

TVector2 TCurvePenetrationRec::CarryDirection(const TVector2& d) const { return pRotMatr ? pRotMatr->mul(d) : d; }

// The PenetrateWith functions expect the named kind in their second record, hence the swap. A
// spline and a circle are swapped here and again in PenetrateWithSpline, and so reach SplineCircle
// as spline first, circle second.
int Penetrations(TCurvePenetrationRec& Rec1, TCurvePenetrationRec& Rec2) {
  switch (KindOf(Rec1.Curve)) {
    case pkLine: return PenetrateWithLine(Rec2, Rec1);
    case pkSpline: return PenetrateWithSpline(Rec2, Rec1);
    case pkCircle: return PenetrateWithCircle(Rec2, Rec1);
    default: return 0;
  }
}

int PenetrateWithSpline(TCurvePenetrationRec& Rec1, TCurvePenetrationRec& Rec2) {
  switch (KindOf(Rec1.Curve)) {
    case pkLine: return PenetrateWithLine(Rec2, Rec1);
    case pkSpline: return PenetrateWithCurveNumerically(5, 5, Rec1, Rec2);
    case pkCircle: return PenetrateWithCircle(Rec2, Rec1);
    default: return 0;
  }
}

int PenetrateWithCircle(TCurvePenetrationRec& Rec1, TCurvePenetrationRec& Rec2) {
  switch (KindOf(Rec1.Curve)) {
    case pkLine: return PenetrateWithLine(Rec2, Rec1);
    case pkSpline: return SplineCircle(Rec1, Rec2);
    case pkCircle: return CircleCircle(Rec1, Rec2);
    default: return 0;
  }
}

int PenetrateWithLine(TCurvePenetrationRec& Rec1, TCurvePenetrationRec& Rec2) {
  switch (KindOf(Rec1.Curve)) {
    case pkSpline: return SplineLine(Rec1, Rec2);
    case pkCircle: return CircleLine(Rec1, Rec2);
    default: return 0;  // line-line and the kinds without penetrations
  }
}

// sa and sb are overwritten even when the solve fails, and a solution may lie outside the
// segments; the caller must check both.
bool SolvePenetration(TCurvePenetrationRec& Rec1, TCurvePenetrationRec& Rec2, double& sa, double& sb) {
  TPairData data{&Rec1, &Rec2};
  double X[2] = {sa, sb};
  const bool ok = numerics::SolveNonlinearSystem(PairEvaluate, 2, numerics::VectRPtr(X), &data, PairInit);
  sa = X[0];
  sb = X[1];
  return ok;
}

int PenetrateWithCurveNumerically(int N1, int N2, TCurvePenetrationRec& Rec1, TCurvePenetrationRec& Rec2) {
  N1 = std::min(N1, 10);
  N2 = std::min(N2, 10);
  TCurve* A = Rec1.Curve;
  TCurve* B = Rec2.Curve;
  int Count = 0;
  for (int i = 1; i <= N1; ++i)
    for (int j = 1; j <= N2; ++j) {
      // Starts divide the segment into N1 + 1 equal parts and leave out its ends: five starts on 0
      // to 6 are 1, 2, 3, 4 and 5.
      double sa = A->Par1() + i * (A->Par2() - A->Par1()) / (N1 + 1);
      double sb = B->Par1() + j * (B->Par2() - B->Par1()) / (N2 + 1);
      if (!SolvePenetration(Rec1, Rec2, sa, sb)) continue;
      if (!(A->Par1() <= sa && sa <= A->Par2() && B->Par1() <= sb && sb <= B->Par2())) continue;
      bool Duplicate = false;
      for (int k = 0; k < Count && !Duplicate; ++k)
        Duplicate = numerics::RelativeDifference(sa, Rec1.Arcs[k]) < 0.001 &&
                    numerics::RelativeDifference(sb, Rec2.Arcs[k]) < 0.001;
      if (!Duplicate) AddPenetration(sa, sb, Rec1, Rec2, Count, true, nullptr);
    }
  return Count;
}

void AddPenetration(double a, double b, TCurvePenetrationRec& Rec1, TCurvePenetrationRec& Rec2, int& Count,
                    bool CalcPoints, const TVector2* Normal) {
  // The slot is claimed first and given back at the end if the depth test fails, so the arrays
  // need room for the candidate as well.
  ++Count;
  const int k = Count - 1;
  Rec1.Arcs[k] = a;
  Rec2.Arcs[k] = b;
  if (CalcPoints) {
    Rec1.Points[k] = PointAt(Rec1.Curve, 0, a);
    Rec2.Points[k] = PointAt(Rec2.Curve, 0, b);
  }
  // Direct and MaxPenetration come from the record passed first, which after a swap by the callers
  // above is their second one.
  TCurvePenetrationRec& R = Rec1.Direct ? Rec1 : Rec2;
  TCurvePenetrationRec& O = Rec1.Direct ? Rec2 : Rec1;
  O.Points[k] = O.CarryPoint(O.Points[k]);
  if (!R.pNormals) return;
  if (Normal) {
    R.pNormals[k] = *Normal;
  } else {
    double nx = 0, ny = 0;
    R.Curve->GetNormal(R.Arcs[k], nx, ny);
    R.pNormals[k].Init(nx, ny);
  }
  // d is the signed distance of the other point along the reference normal. With MaxPenetration
  // 0.5, d = -0.2 is kept, while 0 (touching) and -0.6 (too deep) are dropped.
  const double d = (O.Points[k] - R.Points[k]).mul(R.pNormals[k]);
  if (!(d < 0 && -d <= Rec1.MaxPenetration)) --Count;
}

}  // namespace zq::curves
