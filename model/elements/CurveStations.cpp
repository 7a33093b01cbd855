/*
 * Turns survey stations (arc length, inclination, azimuth) into a space path. InitCurve copies the
 * stations' numbers from the points into ArcIncAzi and sums the segment displacements into
 * Stations; evaluation then finds the segment that holds P and adds a partial displacement to its
 * start station. Both steps go through the virtual GetSegmentDisplacement, so the two curve kinds
 * differ only in the segment integral they hand to a shared helper. Stations hold degrees and the
 * integrals take radians. ArcIncAzi and Stations are copies, so InitCurve has to run again after
 * the points change.
 */
#include "model/elements/CurveStations.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/bodies/Body.h"
#include "numerics/MathFunc.h"
#include "platform/rtl/Numbers.h"

namespace zq::model {

using numerics::TVector3;

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double Deg = Pi / 180;

void SetZero(TVector3* D, TVector3* dD, TVector3* ddD) {
  if (D) *D = TVector3(0.0);
  if (dD) *dD = TVector3(0.0);
  if (ddD) *ddD = TVector3(0.0);
}

}  // namespace

// Takes radians. Inclination 0 points straight down, (0, 0, -1), whatever the azimuth; inclination
// 90 degrees gives (-1, 0, 0) at azimuth 0 and (0, 1, 0) at azimuth 90 degrees.
TVector3 StationDirection(double Inclination, double Azimuth) {
  const double phi = Azimuth - Pi / 2;
  const double s = std::sin(Inclination);
  return TVector3(s * std::sin(phi), s * std::cos(phi), -std::cos(Inclination));
}

// The inverse of StationDirection, except that the results are in degrees. The vector need not
// have unit length, so a derivative can be passed as it is; a zero vector gives 0 for both angles.
void DirectionToIncAzi(const TVector3& d, double& Inclination, double& Azimuth) {
  const double len = d.abs();
  Inclination = len == 0 ? 0 : numerics::ArcCosRatio(-d[3], len) / Deg;
  // 0 - x keeps +0 for a zero x, so that a vertical tangent gives azimuth 0.
  double a = std::atan2(d[2], 0 - d[1]) / Deg;
  if (a < 0) a += 360;
  // Needed after the line above: a tiny negative angle plus 360 rounds to exactly 360, which has
  // to become 0 to stay in [0, 360).
  if (a >= 360) a -= 360;
  Azimuth = a;
}

// Integrates the direction over the length u from the segment's start while inclination and
// azimuth vary linearly. Seg.L must not be 0, which the calling helper ensures. Since u grows by S
// per unit of P, the first derivative carries the factor S and the second S * S / L.
void ArcIntegrationDisplacement(const TStationSegment& Seg, double u, TVector3* D, TVector3* dD, TVector3* ddD) {
  const double I0 = Seg.I0, I1 = Seg.I1;
  const double phi0 = Seg.A0 - Pi / 2;
  // The azimuth change taken the shorter way, into [-pi, pi].
  double dPhi = Seg.A1 - Seg.A0;
  // From azimuth 350 to 10 degrees the plain difference is -340; the remainder makes it +20, so
  // the path does not swing round the long way.
  dPhi = std::remainder(dPhi, 2 * Pi);
  const double L = Seg.L, S = Seg.S;
  const double gI = (I1 - I0) * u / L;
  const double gA = dPhi * u / L;
  const double I = I0 + gI;
  const double phi = phi0 + gA;
  if (D) {
    const double h = I + I0;
    const double l = phi + phi0;
    const double sm = numerics::Sinc((gA - gI) / 2), sp = numerics::Sinc((gA + gI) / 2);
    *D = TVector3(u / 2 * (sm * std::cos((l - h) / 2) - sp * std::cos((l + h) / 2)),
                  u / 2 * (sp * std::sin((l + h) / 2) - sm * std::sin((l - h) / 2)),
                  -u * numerics::Sinc(gI / 2) * std::cos(h / 2));
  }
  const double sI = std::sin(I), cI = std::cos(I), sF = std::sin(phi), cF = std::cos(phi);
  if (dD) *dD = TVector3(sI * sF, sI * cF, -cI).mul_r(S);
  if (ddD) {
    const double rI = I1 - I0, rA = dPhi;
    *ddD = TVector3(cI * sF * rI + sI * cF * rA, cI * cF * rI - sI * sF * rA, sI * rI).mul_r(S * S / L);
  }
}

// Same contract as ArcIntegrationDisplacement, but the direction turns at a constant rate in the
// plane of the two station directions.
void MinimalCurvatureDisplacement(const TStationSegment& Seg, double u, TVector3* D, TVector3* dD, TVector3* ddD) {
  const TVector3 t1 = StationDirection(Seg.I0, Seg.A0);
  const TVector3 t2 = StationDirection(Seg.I1, Seg.A1);
  const TVector3 m = t1.x(t2);
  const double S = Seg.S;
  // The length of m is the sine of the angle between the directions. Near 0 it defines no plane to
  // turn in, and R below would divide by a vanishing beta.
  if (m.abs() < 1e-6) {
    if (D) *D = t1.mul_r(u);
    if (dD) *dD = t1.mul_r(S);
    if (ddD) *ddD = TVector3(0.0);
    return;
  }
  // Rounding can push the product of two unit vectors just past 1, where acos gives NaN; hence the
  // clamp.
  const double beta = std::acos(std::clamp(t1.mul(t2), -1.0, 1.0));
  // The unit vector perpendicular to t1 on the side of t2, so the arc bends towards the next
  // station. With L = 30 and a turn of 90 degrees, R is about 19.1 and the end lies R along t1
  // plus R along n.
  const TVector3 n = m.x(t1).Normalized();
  const double R = Seg.L / beta;
  const double sg = std::sin(u / R), cg = std::cos(u / R);
  if (D) *D = t1.mul_r(R * sg).add(n.mul_r(R * (1 - cg)));
  if (dD) *dD = t1.mul_r(cg).add(n.mul_r(sg)).mul_r(S);
  if (ddD) *ddD = t1.mul_r(-sg / R).add(n.mul_r(cg / R)).mul_r(S * S);
}

// ---------------------------------------------------------------- TZQCurveArcIntegration

TZQCurveArcIntegration::TZQCurveArcIntegration(TObject* Owner) : TZQCurve3DPoints(Owner) {
  fCurveType = ct3DArcInt;
  fActualTypeRdWr = "curve3darcintegration";
}

double TZQCurveArcIntegration::StartArc() const { return ArcIncAzi.empty() ? 0 : ArcIncAzi.front()[0]; }

// The displacement along segment Index of Curve to the path point of P by
// one of the segment integrals; zeros without stations, without length or
// for a segment of no length.
static void StationSegmentDisplacement(const TZQCurveArcIntegration& Curve, int Index, double P,
                                       void (*Integral)(const TStationSegment&, double, TVector3*, TVector3*,
                                                        TVector3*),
                                       TVector3* D, TVector3* dD, TVector3* ddD) {
  const auto& stations = Curve.ArcIncAzi;
  const int n = int(stations.size());
  const double S = Curve.TotalArc();
  if (n < 2 || Index < 0 || Index > n - 2 || S <= 0) return SetZero(D, dD, ddD);
  const TArcIncAzi& a = stations[size_t(Index)];
  const TArcIncAzi& b = stations[size_t(Index + 1)];
  const double L = b[0] - a[0];
  if (L <= 0) return SetZero(D, dD, ddD);
  const TStationSegment seg{a[1] * Deg, a[2] * Deg, b[1] * Deg, b[2] * Deg, L, S};
  // Converts P to the length from the segment's start. With stations at 0, 10 and 30, P = 0.5 and
  // Index = 1 give 0 + 15 - 10 = 5.
  Integral(seg, Curve.StartArc() + P * S - a[0], D, dD, ddD);
}

// Only the end stations count: 0, 10, 30 gives 30, and a single station gives 0.
double TZQCurveArcIntegration::TotalArc() const {
  return ArcIncAzi.empty() ? 0 : ArcIncAzi.back()[0] - ArcIncAzi.front()[0];
}

void TZQCurveArcIntegration::GetSegmentDisplacement(int Index, double P, TVector3* D, TVector3* dD,
                                                    TVector3* ddD) const {
  StationSegmentDisplacement(*this, Index, P, ArcIntegrationDisplacement, D, dD, ddD);
}

void TZQCurveArcIntegration::InitCurve() {
  TZQCurve3DPoints::InitCurve();
  const int n = Points.Count();
  // All stations must be copied before the loop below, because StartArc and TotalArc read both
  // ends of the list.
  ArcIncAzi.resize(size_t(n));
  for (int i = 0; i < n; ++i) {
    const TVector3& v = Points[i]->NumericValue;
    ArcIncAzi[size_t(i)] = {v[1], v[2], v[3]};
  }
  Stations.assign(size_t(n), TVector3(0.0));
  if (n == 0) return;
  const double s0 = StartArc(), S = TotalArc();
  int reference = -1;
  for (int i = 1; i < n; ++i) {
    const double si = ArcIncAzi[size_t(i)][0];
    if (si != ArcIncAzi[size_t(i - 1)][0]) {
      TVector3 D;
      // The parameter of station i itself, so the displacement covers the whole segment. A station
      // that repeats the previous arc length skips this and keeps the previous position.
      GetSegmentDisplacement(i - 1, S == 0 ? 0 : (si - s0) / S, &D, nullptr, nullptr);
      Stations[size_t(i)] = Stations[size_t(i - 1)].add(D);
      if (reference < 0 && std::fabs(si) <= 1e-6) reference = i;
    } else {
      Stations[size_t(i)] = Stations[size_t(i - 1)];
    }
  }
  // Summing began with station 0 at the origin. For arc lengths -100, 0, 100 the reference is
  // station 1, and the shift leaves station 0 at minus the first displacement.
  if (reference >= 0 && Stations[size_t(reference)].abs() > 1e-6) {
    // Has to be a copy: the loop also changes the reference station, and a reference to it would
    // be zero for the stations after it.
    const TVector3 origin = Stations[size_t(reference)];
    for (TVector3& s : Stations) s.is_self_sub(origin);
  }
}

void TZQCurveArcIntegration::GetCurvePointsAndDerivs(double P, bool, bool, TVector3& r, TVector3& dr,
                                                     TVector3& ddr) {
  r = dr = ddr = TVector3(0.0);
  const int n = int(Stations.size());
  if (n == 0 || int(ArcIncAzi.size()) != n) return;
  const double S = TotalArc();
  if (S <= 0) {
    r = Stations[0];
    return;
  }
  const double arc = StartArc() + P * S;
  // The last segment is the default, so P above 1, or rounding at P = 1, continues that segment. S
  // > 0 implies at least two stations, so b is not negative. A P exactly on an inner station uses
  // the segment that ends there.
  int b = n - 2;
  for (int i = 1; i < n; ++i)
    if (arc <= ArcIncAzi[size_t(i)][0]) {
      b = i - 1;
      break;
    }
  TVector3 D, dD, ddD;
  GetSegmentDisplacement(b, P, &D, &dD, &ddD);
  r = Stations[size_t(b)].add(D);
  dr = dD;
  ddr = ddD;
}

TVector3 TZQCurveArcIntegration::GetCurvePoint(double P) {
  TVector3 r, dr, ddr;
  GetCurvePointsAndDerivs(P, false, false, r, dr, ddr);
  return r;
}

void TZQCurveArcIntegration::RefreshNumeric() {
  TZQCurve3DPoints::RefreshNumeric();
  // The base refresh updates the points' values, so it must come first; this call then carries
  // them into ArcIncAzi and Stations.
  InitCurve();
}

void TZQCurveArcIntegration::GetArcIncAziForP(double P, double& Arc, double& Inc, double& Azi) const {
  const int n = int(ArcIncAzi.size());
  const double S = TotalArc();
  if (n == 0 || S <= 0) return;
  Arc = StartArc() + P * S;
  for (int i = 1; i < n; ++i) {
    const TArcIncAzi& b = ArcIncAzi[size_t(i)];
    // Within 0.01 of a station its own values are returned without blending. Otherwise the first
    // station further on closes the interval: inclinations 10 at arc 10 and 30 at arc 30 give c =
    // 0.25 and 15 at arc 15.
    if (std::fabs(b[0] - Arc) <= 0.01) {
      Inc = b[1];
      Azi = b[2];
      return;
    }
    if (b[0] > Arc + 0.01) {
      const TArcIncAzi& a = ArcIncAzi[size_t(i - 1)];
      const double span = b[0] - a[0];
      const double c = span == 0 ? 0 : (Arc - a[0]) / span;
      Inc = a[1] + c * (b[1] - a[1]);
      Azi = a[2] + c * (b[2] - a[2]);
      return;
    }
  }
}

void TZQCurveArcIntegration::ElAssign(TBasicElement* Source, bool KeepHandle) {
  // Without this test, clearing Points below would destroy the source's own data.
  if (Source == this) return;
  if (auto* src = dynamic_cast<TZQCurveArcIntegration*>(Source)) {
    auto* minSrc = dynamic_cast<TZQCurveMinimalCurvatureMethod*>(src);
    if (minSrc && dynamic_cast<TZQCurveMinimalCurvatureMethod*>(this)) {
      TZQCurveData::ElAssign(Source, KeepHandle);
      Points.Clear();
      // The source's numbers, written as the program writes numbers.
      for (const TArcIncAzi& s : minSrc->ArcIncAzi) AddNumericPoint(TVector3(s[0], s[1], s[2]));
      Periodic = src->Periodic;
      SetOrder(src->Order());
      InitCurve();
    } else {
      TZQCurve3DPoints::ElAssign(Source, KeepHandle);
    }
    return;
  }
  // Exact classes are compared here; a source of any other kind leaves this curve unchanged.
  auto* points = dynamic_cast<TZQCurve3DPoints*>(Source);
  if (!points || (points->ClassType() != TZQCurve3DPoints::StaticClass() &&
                  points->ClassType() != TZQCurve3DSpline::StaticClass()))
    return;
  TZQCurveData::ElAssign(Source, KeepHandle);
  Points.Clear();
  const int N = points->Points.Count() - 1;
  if (N > 0) {
    double arc = 0;
    TVector3 previous;
    for (int i = 0; i <= N; ++i) {
      TVector3 r, d, dd;
      // Samples the source evenly in P, as many times as it has points: five points give P = 0,
      // 0.25, 0.5, 0.75, 1. The samples need not fall on those points. Arc length is the running
      // sum of chords, and the tangent supplies the angles.
      points->GetCurvePointsAndDerivs(double(i) / N, true, false, r, d, dd);
      if (i > 0) arc += r.sub(previous).abs();
      previous = r;
      double inc = 0, azi = 0;
      DirectionToIncAzi(d, inc, azi);
      AddNumericPoint(TVector3(arc, inc, azi));
    }
  }
  // Runs even when no station was added, so that the old stations do not outlive the cleared
  // points.
  InitCurve();
}

// ---------------------------------------------------------------- TZQCurveMinimalCurvatureMethod

TZQCurveMinimalCurvatureMethod::TZQCurveMinimalCurvatureMethod(TObject* Owner) : TZQCurveArcIntegration(Owner) {
  // The base constructor has already set the arc-integration kind and tag; both are replaced here.
  fCurveType = ct3DMinCrv;
  fActualTypeRdWr = "curve3dminimalcurvaturemethod";
}

void TZQCurveMinimalCurvatureMethod::GetSegmentDisplacement(int Index, double P, TVector3* D, TVector3* dD,
                                                            TVector3* ddD) const {
  StationSegmentDisplacement(*this, Index, P, MinimalCurvatureDisplacement, D, dD, ddD);
}

}  // namespace zq::model
