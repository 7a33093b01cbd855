// B-spline and NURBS curves of orders 1 to 6 against a de Boor evaluation in
// homogeneous coordinates written here, and against OpenCASCADE's
// Geom_BSplineCurve where it is installed.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "curves/NurbsParam.h"

#ifdef ZQ_HAVE_OCCT
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>
#endif

using namespace zq;
using namespace zq::curves;
using numerics::TVector3;

namespace {

// A B-spline in homogeneous coordinates (x w, y w, z w, w), poles already
// unrolled (a periodic curve's poles taken cyclically).
struct THomCurve {
  int p = 0;  // degree
  std::vector<double> knots;
  std::vector<std::array<double, 4>> poles;
};

// de Boor's algorithm at u in span s (knots[s] <= u <= knots[s + 1]).
std::array<double, 4> DeBoor(const THomCurve& c, double u) {
  const int p = c.p;
  int s = p;
  while (s + 1 < int(c.poles.size()) && u >= c.knots[size_t(s + 1)]) ++s;
  std::vector<std::array<double, 4>> d(size_t(p + 1));
  for (int j = 0; j <= p; ++j) d[size_t(j)] = c.poles[size_t(j + s - p)];
  for (int r = 1; r <= p; ++r)
    for (int j = p; j >= r; --j) {
      const int i = j + s - p;
      const double den = c.knots[size_t(i + p + 1 - r)] - c.knots[size_t(i)];
      const double a = den == 0 ? 0 : (u - c.knots[size_t(i)]) / den;
      for (int k = 0; k < 4; ++k) d[size_t(j)][size_t(k)] = (1 - a) * d[size_t(j - 1)][size_t(k)] + a * d[size_t(j)][size_t(k)];
    }
  return d[size_t(p)];
}

// The derivative curve: degree p - 1, poles p (Q[i+1] - Q[i]) / (k[i+p+1] - k[i+1]).
THomCurve Derived(const THomCurve& c) {
  THomCurve d;
  d.p = c.p - 1;
  d.knots.assign(c.knots.begin() + 1, c.knots.end() - 1);
  for (size_t i = 0; i + 1 < c.poles.size(); ++i) {
    const double den = c.knots[i + size_t(c.p) + 1] - c.knots[i + 1];
    std::array<double, 4> q{};
    for (int k = 0; k < 4; ++k) q[size_t(k)] = den == 0 ? 0 : c.p * (c.poles[i + 1][size_t(k)] - c.poles[i][size_t(k)]) / den;
    d.poles.push_back(q);
  }
  return d;
}

struct TRef {
  TVector3 C, D1, D2;
};

// The rational curve and its derivatives with respect to u.
TRef Reference(const THomCurve& c, double u) {
  const auto a0 = DeBoor(c, u);
  std::array<double, 4> a1{}, a2{};
  if (c.p >= 1) a1 = DeBoor(Derived(c), u);
  if (c.p >= 2) a2 = DeBoor(Derived(Derived(c)), u);
  auto v = [](const std::array<double, 4>& a) { return TVector3(a[0], a[1], a[2]); };
  TRef r;
  r.C = v(a0) / a0[3];
  r.D1 = (v(a1) - r.C * a1[3]) / a0[3];
  r.D2 = (v(a2) - r.D1 * (2 * a1[3]) - r.C * a2[3]) / a0[3];
  return r;
}

THomCurve Homogeneous(const TNurbsParam& c) {
  THomCurve h;
  h.p = c.Order - 1;
  h.knots = c.KnotVector;
  const size_t count = c.KnotVector.size() - size_t(c.Order);
  for (size_t j = 0; j < count; ++j) {
    const size_t s = size_t(c.Slot(int(j)));
    const double w = c.Weights[s];
    const TVector3& P = c.Points[s];
    h.poles.push_back({P[1] * w, P[2] * w, P[3] * w, w});
  }
  return h;
}

enum class TKnots { Clamped, Closed, Periodic, NonUniform };

struct TCase {
  int Order;
  TKnots Knots;
  bool Weighted;
  std::string Name() const {
    static const char* k[] = {"clamped", "closed", "periodic", "non-uniform"};
    return "order " + std::to_string(Order) + " " + k[int(Knots)] + (Weighted ? " weighted" : " unit weights");
  }
};

// The curve of a case, built through its parameter list as a reader would.
TNurbsParam Build(const TCase& c) {
  std::mt19937 rng(unsigned(17 * c.Order + 3 * int(c.Knots) + c.Weighted));
  std::uniform_real_distribution<double> coord(-3, 3), weight(0.4, 2.5);
  const int n = 9;
  std::vector<TVector3> pts;
  for (int i = 0; i < n; ++i) pts.push_back(TVector3(coord(rng), coord(rng), coord(rng)));
  TNurbsParam curve;
  if (c.Knots == TKnots::Periodic || c.Knots == TKnots::Clamped) {
    curve.FromPointList(pts, c.Order, c.Knots == TKnots::Periodic);
  } else {
    std::vector<double> list;
    for (const TVector3& p : pts) list.insert(list.end(), {p[1], p[2], p[3], 1.0});
    curve.SetDataList(list);
    curve.SetDegree(c.Order);
    curve.Closed = c.Knots == TKnots::Closed;
    const int m = n + (curve.Closed ? 1 : 0);  // the closing point is appended on Init
    // Clamped knots with interior steps of 0.5, 1.5, 0.75, ... (non-uniform)
    // or 1 (closed).
    curve.KnotVector.assign(size_t(c.Order), 0.0);
    double k = 0;
    for (int i = 1; i <= m - c.Order; ++i) {
      k += c.Knots == TKnots::NonUniform ? (i % 3 == 0 ? 1.5 : i % 3 == 1 ? 0.5 : 0.75) : 1.0;
      curve.KnotVector.push_back(k);
    }
    k += c.Knots == TKnots::NonUniform ? 1.25 : 1.0;
    for (int i = 0; i < c.Order; ++i) curve.KnotVector.push_back(k);
    curve.TMin = 0;
    curve.TMax = k;
    curve.Init();
  }
  if (c.Weighted)
    for (double& w : curve.Weights) w = weight(rng);
  if (curve.Closed && c.Knots == TKnots::Closed) curve.Weights.back() = curve.Weights.front();
  return curve;
}

std::vector<TCase> Cases() {
  std::vector<TCase> out;
  for (int order = 1; order <= 6; ++order)
    for (TKnots k : {TKnots::Clamped, TKnots::Closed, TKnots::Periodic, TKnots::NonUniform})
      for (bool w : {false, true}) out.push_back({order, k, w});
  return out;
}

void ExpectClose(const TVector3& a, const TVector3& b, double tol, const std::string& what) {
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(a[i], b[i], tol * (1 + std::fabs(b[i]))) << what << " component " << i;
}

// Normalised parameters at every knot of the range and inside every span.
std::vector<std::pair<double, bool>> Parameters(const TNurbsParam& c) {
  std::vector<std::pair<double, bool>> t;  // (t, at a knot)
  const double a = c.UMin, b = c.UMax;
  for (double k : c.KnotVector)
    if (k > a && k < b) t.push_back({(k - a) / (b - a), true});
  for (size_t i = 0; i + 1 < c.KnotVector.size(); ++i) {
    const double lo = std::max(c.KnotVector[i], a), hi = std::min(c.KnotVector[i + 1], b);
    if (hi > lo) {
      t.push_back({(lo + 0.3 * (hi - lo) - a) / (b - a), false});
      t.push_back({(lo + 0.77 * (hi - lo) - a) / (b - a), false});
    }
  }
  return t;
}

TEST(NurbsReference, PointsAndDerivativesAgreeWithDeBoor) {
  for (const TCase& k : Cases()) {
    const TNurbsParam c = Build(k);
    ASSERT_TRUE(c.HasBasis()) << k.Name();
    const THomCurve h = Homogeneous(c);
    const double range = c.UMax - c.UMin;
    for (auto [t, atKnot] : Parameters(c)) {
      const double u = c.UMin + t * range;
      const TRef ref = Reference(h, u);
      const std::string what = k.Name() + " t=" + std::to_string(t);
      // At a simple knot a curve of degree p is p - 1 times differentiable
      // (a curve of degree 0 jumps there).
      const int p = k.Order - 1;
      if (atKnot && p == 0) continue;
      ExpectClose(c.GetPoint(t), ref.C, 1e-10, what + " point");
      TVector3 r, d1, d2;
      c.GetPointAndDeriv(t, true, true, r, d1, d2);
      ExpectClose(r, ref.C, 1e-10, what + " point with derivatives");
      if (!atKnot || p >= 2) ExpectClose(d1, ref.D1 * range, 1e-10, what + " first derivative");
      if (!atKnot || p >= 3) ExpectClose(d2, ref.D2 * (range * range), 1e-10, what + " second derivative");
    }
  }
}

TEST(NurbsReference, RationalBasisIsAPartitionOfUnity) {
  for (const TCase& k : Cases()) {
    const TNurbsParam c = Build(k);
    for (auto [t, atKnot] : Parameters(c)) {
      (void)atKnot;
      int span = 0;
      std::vector<double> basis;
      ASSERT_TRUE(c.BasisAt(c.UMin + t * (c.UMax - c.UMin), span, basis)) << k.Name();
      double sum = 0;
      for (double b : basis) {
        EXPECT_GE(b, 0) << k.Name();
        sum += b;
      }
      EXPECT_NEAR(sum, 1, 1e-13) << k.Name() << " t=" << t;
    }
  }
}

TEST(NurbsReference, RationalQuadraticQuarterLiesOnTheCircle) {
  TNurbsParam c;
  c.SetDataList({1, 0, 0, 1, 1, 1, 0, std::numbers::sqrt2 / 2, 0, 1, 0, 1});
  c.SetDegree(3);
  c.KnotVector = {0, 0, 0, 1, 1, 1};
  c.TMin = 0;
  c.TMax = 1;
  c.Init();
  for (double t = 0; t <= 1; t += 0.05) {
    const TVector3 p = c.GetPoint(t);
    EXPECT_NEAR(p.abs(), 1, 1e-12) << t;
    TVector3 r, d1, d2;
    c.GetPointAndDeriv(t, true, true, r, d1, d2);
    // On a circle the tangent is perpendicular to the radius, and
    // r . r'' = -|r'|^2.
    EXPECT_NEAR(r * d1, 0, 1e-11) << t;
    EXPECT_NEAR(r * d2, -(d1 * d1), 1e-10) << t;
  }
  const TVector3 mid = c.GetPoint(0.5);
  EXPECT_NEAR(mid[1], std::numbers::sqrt2 / 2, 1e-12);
  EXPECT_NEAR(mid[2], std::numbers::sqrt2 / 2, 1e-12);
}

// Weights whose weighted basis sum is exactly 1 still weight the points:
// order 2, weights 0.5 and 1.5, at u = 0.5 the point is
// (0.25 P0 + 0.75 P1) / (0.25 + 0.75).
TEST(NurbsReference, WeightsCountAlsoWhenTheirSumIsOne) {
  TNurbsParam c;
  c.SetDataList({0, 0, 0, 0.5, 4, 8, 0, 1.5});
  c.SetDegree(2);
  c.KnotVector = {0, 0, 1, 1};
  c.TMax = 1;
  c.Init();
  const TVector3 p = c.GetPoint(0.5);
  EXPECT_NEAR(p[1], 3, 1e-14);
  EXPECT_NEAR(p[2], 6, 1e-14);
  // The rational line w0 (1-u) P0 + w1 u P1 over w0 (1-u) + w1 u, and its
  // derivative w0 w1 (P1 - P0) / den^2.
  TVector3 r, d1, d2;
  c.GetPointAndDeriv(0.25, true, true, r, d1, d2);
  const double den = 0.5 * 0.75 + 1.5 * 0.25;
  EXPECT_NEAR(r[1], 1.5 * 0.25 * 4 / den, 1e-14);
  EXPECT_NEAR(d1[1], 0.5 * 1.5 * 4 / (den * den), 1e-12);
  // d/du of w0 w1 (P1 - P0) / den^2 is -2 w0 w1 (P1 - P0) (w1 - w0) / den^3.
  EXPECT_NEAR(d2[1], -2 * 0.5 * 1.5 * 4 * (1.5 - 0.5) / (den * den * den), 1e-12);
}

#ifdef ZQ_HAVE_OCCT

Handle(Geom_BSplineCurve) Occt(const TNurbsParam& c) {
  const THomCurve h = Homogeneous(c);
  const int n = int(h.poles.size());
  TColgp_Array1OfPnt poles(1, n);
  TColStd_Array1OfReal weights(1, n);
  for (int i = 0; i < n; ++i) {
    const auto& q = h.poles[size_t(i)];
    poles.SetValue(i + 1, gp_Pnt(q[0] / q[3], q[1] / q[3], q[2] / q[3]));
    weights.SetValue(i + 1, q[3]);
  }
  std::vector<double> knots;
  std::vector<int> mults;
  for (double k : c.KnotVector) {
    if (!knots.empty() && knots.back() == k)
      ++mults.back();
    else {
      knots.push_back(k);
      mults.push_back(1);
    }
  }
  TColStd_Array1OfReal K(1, int(knots.size()));
  TColStd_Array1OfInteger M(1, int(knots.size()));
  for (size_t i = 0; i < knots.size(); ++i) {
    K.SetValue(int(i) + 1, knots[i]);
    M.SetValue(int(i) + 1, mults[i]);
  }
  return new Geom_BSplineCurve(poles, weights, K, M, c.Order - 1, false);
}

TEST(NurbsReference, PointsAndDerivativesAgreeWithOpenCascade) {
  for (const TCase& k : Cases()) {
    if (k.Order < 2) continue;  // OpenCASCADE's curves have degree 1 or more
    const TNurbsParam c = Build(k);
    Handle(Geom_BSplineCurve) ref = Occt(c);
    const double range = c.UMax - c.UMin;
    for (auto [t, atKnot] : Parameters(c)) {
      const double u = c.UMin + t * range;
      gp_Pnt P;
      gp_Vec V1, V2;
      ref->D2(u, P, V1, V2);
      const std::string what = k.Name() + " t=" + std::to_string(t);
      TVector3 r, d1, d2;
      c.GetPointAndDeriv(t, true, true, r, d1, d2);
      ExpectClose(r, TVector3(P.X(), P.Y(), P.Z()), 1e-10, what + " point");
      const int p = k.Order - 1;
      if (!atKnot || p >= 2) ExpectClose(d1, TVector3(V1.X(), V1.Y(), V1.Z()) * range, 1e-10, what + " first");
      if (!atKnot || p >= 3)
        ExpectClose(d2, TVector3(V2.X(), V2.Y(), V2.Z()) * (range * range), 1e-10, what + " second");
    }
  }
}

#endif

}  // namespace
