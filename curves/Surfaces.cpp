/*
 * Evaluates, projects onto and samples the surfaces that NewSurface creates by kind. For placed
 * surfaces a derived class supplies only local formulas: TSfPlacementData applies A01 and R to
 * LocalDerivative for points and partials, and to GetParPoint for the drawing grid, while each
 * ProjectPoint first brings its point into local coordinates. The NURBS surface has no placement;
 * it blends the control rows in Curves with basis functions from two helper curves, so its rows,
 * knots and orders must be set and Init run before it yields points.
 */
#include "curves/Surfaces.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zq::curves {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {
constexpr double pi = std::numbers::pi;
constexpr double SpanEps = 1e-12;
// Slightly more than SpanEps, so a parameter moved by Margin ends up outside the zone that counts
// as the range end.
constexpr double EndMargin = 1.1e-12;
// Order k = 0 is the function itself, so one formula can serve both the point and its partials.
double C(double x, int k) { return CosDerivative(x, k); }
double S(double x, int k) { return SinDerivative(x, k); }
}  // namespace

// ---------------------------------------------------------------- base

TVector3 TCustomSurface::GetPointDerivative(double, double, int, int) const { return TVector3(0.0); }
bool TCustomSurface::GetMinDistanceTo(const TCustomSurface&, double&, double&, double&, double&, double&) const {
  return false;
}
bool TCustomSurface::ProjectPoint(const TVector3&, double&, double&, double&) const { return false; }
void TCustomSurface::GetSfArray(TSurfaceGrid&) {}
TVector3 TCustomSurface::GetParPoint(double, double) const { return TVector3(0.0); }

// ---------------------------------------------------------------- placed surfaces

double TSfPlacementData::GetDataValue(int32_t Index) const { return PlacementValue(R, A01, Index); }

// The placement takes the first 12 indices; derived classes handle their own values from 12 on and
// pass the rest down to here.
void TSfPlacementData::SetDataValue(int32_t Index, double Value) { SetPlacementValue(R, A01, Index, Value); }

TVector3 TSfPlacementData::GetPointDerivative(double u, double v, int du, int dv) const {
  const TVector3 p = A01.mul_v(LocalDerivative(u, v, du, dv));
  // A derivative is a direction: it is rotated, not moved.
  return du == 0 && dv == 0 ? p.add(R) : p;
}

void TSfPlacementData::GetSfArray(TSurfaceGrid& Grid) {
  Grid.clear();
  // Nu and Nv count intervals here, giving Nu + 1 rows of Nv + 1 points. Nv = 0 is allowed and
  // gives one point per row, with dv forced to 0 to avoid the division. The grid is already
  // cleared, so a rejected count leaves it empty.
  if (Nu <= 0 || Nv < 0) return;
  const double du = (UMax - UMin) / Nu, dv = Nv > 0 ? (VMax - VMin) / Nv : 0;
  Grid.resize(size_t(Nu) + 1);
  double u = UMin;
  for (auto& row : Grid) {
    row.resize(size_t(Nv) + 1);
    double v = VMin;
    for (TVector3& p : row) {
      p = A01.mul_v(GetParPoint(u, v)).add(R);
      v += dv;
    }
    u += du;
  }
}

// ---------------------------------------------------------------- plane

TPlane::TPlane(TObject* aParent) : TSfPlacementData(aParent) { ShortName = "Plane"; }

TVector3 TPlane::GetParPoint(double u, double v) const { return TVector3((u - UMax / 2) * 0.1, (v - VMax / 2) * 0.1, 0); }

TVector3 TPlane::LocalDerivative(double u, double v, int du, int dv) const {
  if (du == 0 && dv == 0) return TVector3(u, v, 0);
  if (du == 1 && dv == 0) return TVector3(1, 0, 0);
  if (du == 0 && dv == 1) return TVector3(0, 1, 0);
  return TVector3(0.0);
}

bool TPlane::ProjectPoint(const TVector3& P, double& u, double& v, double& Distance) const {
  // Local uses the transpose of A01 as its inverse, which holds only while the axes are
  // orthonormal; the projections of all placed surfaces rely on this. Vector subscripts run from 1
  // to 3.
  const TVector3 l = Local(P);
  u = l[1];
  v = l[2];
  Distance = l[3];
  return true;
}

namespace {

// The sphere S against the surface F (a plane or a sphere): F's nearest
// point to S's centre, then S's projection of that point.
bool MinDistanceToSphereCentre(const TSphere& Sphere, const TCustomSurface& F, double& us, double& vs, double& uf,
                               double& vf, double& Distance) {
  // Receives the distance from the centre to F, which is not the result. The result comes from
  // projecting F's nearest point back onto the sphere: with the plane z = 0 and a sphere of radius
  // 2 centred at height 5, q is 5 from the centre and Distance is 5 - 2 = 3. At height 1 it is -1,
  // so a negative value means that the plane cuts the sphere.
  double d = 0;
  if (!F.ProjectPoint(Sphere.R, uf, vf, d)) return false;
  const TVector3 q = F.GetPointDerivative(uf, vf, 0, 0);
  return Sphere.ProjectPoint(q, us, vs, Distance);
}

}  // namespace

bool TPlane::GetMinDistanceTo(const TCustomSurface& Other, double& u1, double& v1, double& u2, double& v2,
                              double& Distance) const {
  const auto* s = dynamic_cast<const TSphere*>(&Other);
  // The helper expects the sphere's parameters first, and here the sphere is the other surface, so
  // u2, v2 precede u1, v1. Any other partner gives false with the outputs untouched.
  return s && MinDistanceToSphereCentre(*s, *this, u2, v2, u1, v1, Distance);
}

// ---------------------------------------------------------------- sphere

TSphere::TSphere(TObject* aParent) : TSfPlacementData(aParent) {
  ShortName = "Sphere";
  // Full latitude and longitude, so that the grid covers the whole sphere.
  UMin = -pi / 2;
  UMax = pi / 2;
  VMin = 0;
  VMax = 2 * pi;
}

double TSphere::GetDataValue(int32_t Index) const { return Index == 12 ? Radius : TSfPlacementData::GetDataValue(Index); }

void TSphere::SetDataValue(int32_t Index, double Value) {
  if (Index == 12)
    Radius = Value;
  else
    TSfPlacementData::SetDataValue(Index, Value);
}

TVector3 TSphere::GetParPoint(double u, double v) const { return LocalDerivative(u, v, 0, 0); }

TVector3 TSphere::LocalDerivative(double u, double v, int du, int dv) const {
  // Local z depends on u alone, so it must vanish for any derivative in v. With Radius 2 at u = v
  // = 0 the point is (2, 0, 0), the u partial (0, 0, 2) and the v partial (0, 2, 0).
  return TVector3(Radius * C(u, du) * C(v, dv), Radius * C(u, du) * S(v, dv), dv != 0 ? 0 : Radius * S(u, du));
}

bool TSphere::ProjectPoint(const TVector3& P, double& u, double& v, double& Distance) const {
  const TVector3 l = Local(P);
  u = std::atan2(l[3], std::hypot(l[1], l[2]));
  // atan2 answers in -pi to pi, not in the 0 to 2 pi of the drawing range: local (0, -1, 0) gives
  // -pi/2 rather than 3 pi/2. Both name the same point, but a comparison with VMin and VMax must
  // allow for it. The angles u of the cylinder, cone and torus behave alike.
  v = std::atan2(l[2], l[1]);
  Distance = l.abs() - Radius;
  return true;
}

bool TSphere::GetMinDistanceTo(const TCustomSurface& Other, double& u1, double& v1, double& u2, double& v2,
                               double& Distance) const {
  // Other surfaces also have a ProjectPoint, so without this test the helper would accept them
  // too.
  if (dynamic_cast<const TPlane*>(&Other) || dynamic_cast<const TSphere*>(&Other))
    return MinDistanceToSphereCentre(*this, Other, u1, v1, u2, v2, Distance);
  return false;
}

// ---------------------------------------------------------------- cylinder

TCylinder::TCylinder(TObject* aParent) : TSfPlacementData(aParent) {
  ShortName = "Cylinder";
  // The v range stays at the default 0 to 1, because GetParPoint multiplies v by Height.
  UMin = 0;
  UMax = 2 * pi;
}

double TCylinder::GetDataValue(int32_t Index) const {
  if (Index == 12) return Radius;
  if (Index == 13) return Height;
  return TSfPlacementData::GetDataValue(Index);
}

void TCylinder::SetDataValue(int32_t Index, double Value) {
  if (Index == 12)
    Radius = Value;
  else if (Index == 13)
    Height = Value;
  else
    TSfPlacementData::SetDataValue(Index, Value);
}

TVector3 TCylinder::GetParPoint(double u, double v) const {
  // With Height 5, v = 0.5 here is the same point as v = 2.5 in LocalDerivative; ProjectPoint
  // returns the latter kind.
  return TVector3(Radius * std::cos(u), Radius * std::sin(u), Height * v);
}

TVector3 TCylinder::LocalDerivative(double u, double v, int du, int dv) const {
  // Only the plain point carries the height v. The map is linear in v, so mixed and higher v
  // partials fall through to zero.
  if (dv == 0) return TVector3(Radius * C(u, du), Radius * S(u, du), du == 0 ? v : 0);
  if (dv == 1 && du == 0) return TVector3(0, 0, 1);
  return TVector3(0.0);
}

bool TCylinder::ProjectPoint(const TVector3& P, double& u, double& v, double& Distance) const {
  const TVector3 l = Local(P);
  // Both rims belong to the surface; beyond them the outputs are left unset. Within them a point
  // inside the cylinder gets a negative Distance.
  if (l[3] < 0 || l[3] > Height) return false;
  u = std::atan2(l[2], l[1]);
  v = l[3];
  Distance = std::hypot(l[1], l[2]) - Radius;
  return true;
}

// ---------------------------------------------------------------- cone

double TCone::GetDataValue(int32_t Index) const { return Index == 14 ? Angle : TCylinder::GetDataValue(Index); }

void TCone::SetDataValue(int32_t Index, double Value) {
  if (Index == 14)
    Angle = Value;
  else
    TCylinder::SetDataValue(Index, Value);
}

TVector3 TCone::GetParPoint(double u, double v) const {
  // v in [0, 1] over the height: slant length v Height / cos Angle.
  const double c = std::cos(Angle);
  // Radius 3, Height 2 and an Angle of 45 degrees give rho = 3 - 2 = 1 at v = 1. When the cosine
  // is practically zero the division is avoided and the cone is drawn as a flat disc, shrinking to
  // its centre at v = 1.
  const double rho = std::fabs(c) > 1e-12 ? Radius - v * Height * std::sin(Angle) / c : Radius * (1 - v);
  return TVector3(rho * std::cos(u), rho * std::sin(u), std::fabs(c) > 1e-12 ? v * Height : 0);
}

TVector3 TCone::LocalDerivative(double u, double v, int du, int dv) const {
  const double s = std::sin(Angle), c = std::cos(Angle);
  if (dv == 0) {
    const double rho = Radius - v * s;
    return TVector3(rho * C(u, du), rho * S(u, du), du == 0 ? v * c : 0);
  }
  // The generating line is straight, so this partial does not depend on v, and at du = 0 it has
  // unit length.
  if (dv == 1) return TVector3(-s * C(u, du), -s * S(u, du), du == 0 ? c : 0);
  return TVector3(0.0);
}

bool TCone::ProjectPoint(const TVector3& P, double& u, double& v, double& Distance) const {
  const TVector3 l = Local(P);
  const double z = l[3];
  if (z < 0 || z > Height) return false;
  const double rho = std::hypot(l[1], l[2]), s = std::sin(Angle), c = std::cos(Angle);
  u = std::atan2(l[2], l[1]);
  // In the half-plane of radius and height, v is the component of (rho - Radius, z) along the
  // generating line (-s, c), and Distance the component along the outward normal (c, s). Radius 3,
  // 45 degrees and a point at rho 3, z 2 give v = Distance = 1.414; the foot is at rho 2, z 1.
  v = z * c - (rho - Radius) * s;
  Distance = (rho - Radius) * c + z * s;
  return v >= 0 && v <= Height / c;
}

// ---------------------------------------------------------------- torus

TTorus::TTorus(TObject* aParent) : TSfPlacementData(aParent) {
  ShortName = "Torus";
  UMin = 0;
  UMax = 2 * pi;
  VMin = 0;
  VMax = 2 * pi;
}

double TTorus::GetDataValue(int32_t Index) const {
  // Index 13 means Radius2 here but Height in TCylinder, so an index can be interpreted only
  // together with the surface kind.
  if (Index == 12) return Radius;
  if (Index == 13) return Radius2;
  return TSfPlacementData::GetDataValue(Index);
}

void TTorus::SetDataValue(int32_t Index, double Value) {
  if (Index == 12)
    Radius = Value;
  else if (Index == 13)
    Radius2 = Value;
  else
    TSfPlacementData::SetDataValue(Index, Value);
}

TVector3 TTorus::GetParPoint(double u, double v) const { return LocalDerivative(u, v, 0, 0); }

TVector3 TTorus::LocalDerivative(double u, double v, int du, int dv) const {
  // Distance from the axis, or its v derivative, in which the constant Radius2 drops out. With
  // Radius2 5 and Radius 1 at u = v = 0 the point is (6, 0, 0), the u partial (0, 6, 0) and the v
  // partial (0, 0, 1).
  const double b = dv == 0 ? Radius2 + Radius * std::cos(v) : Radius * C(v, dv);
  return TVector3(b * C(u, du), b * S(u, du), du == 0 ? Radius * S(v, dv) : 0);
}

bool TTorus::ProjectPoint(const TVector3& P, double& u, double& v, double& Distance) const {
  const TVector3 l = Local(P);
  const double rho = std::hypot(l[1], l[2]);
  u = std::atan2(l[2], l[1]);
  // Measured around the tube's centre, at distance Radius2 from the axis. With radii 5 and 1,
  // local (5, 0, 3) gives v = pi/2 and Distance 3 - 1 = 2.
  v = std::atan2(l[3], rho - Radius2);
  Distance = std::hypot(rho - Radius2, l[3]) - Radius;
  return true;
}

// ---------------------------------------------------------------- NURBS surface

TNurbsSurface::TNurbsSurface(TObject* aParent) : TCustomSurface(aParent) { Nu = Nv = 0;
}

TNurbsParam& TNurbsSurface::AddRow(const std::vector<double>& Values) {
  // Rows are held by pointer, so a returned reference stays valid when later rows make the vector
  // grow.
  Curves.push_back(std::make_unique<TNurbsParam>(this));
  Curves.back()->SetDataList(Values);
  return *Curves.back();
}

void TNurbsSurface::Init() {
  if (KnotVectorU.empty()) return;
  // Cleared first, so each early return below leaves a surface that evaluates to zero.
  fInitialised = false;
  Nv = int(Curves.size());
  Nu = Curves.empty() ? 0 : int(Curves[0]->Points.size());
  auto fits = [](const std::vector<double>& K, int n, int order) {
    // DegreeU and DegreeV are used as orders, degree plus one: a cubic has order 4 and with 4
    // points needs at least 8 knots. The MaxOrder limit also protects the fixed basis arrays in
    // GetPointDerivative.
    return order >= 1 && order <= TNurbsParam::MaxOrder && n >= order && K.size() >= size_t(n + order);
  };
  if (!fits(KnotVectorU, Nu, DegreeU) || !fits(KnotVectorV, Nv, DegreeV)) return;
  for (const auto& row : Curves)
    if (row->Points.size() < size_t(Nu) || row->Weights.size() < size_t(Nu)) return;
  auto range = [](const std::vector<double>& K, int n, int order, double& lo, double& hi) {
    const double first = K[0], last = K[size_t(n + order - 1)];
    // A range inside the knots is kept, otherwise both ends are replaced: with knots from 0 to 1,
    // 0.2 to 0.8 stays and 0.2 to 1.5 becomes 0 to 1.
    if (first > lo || lo > last || last < hi) {
      lo = first;
      hi = last;
    }
  };
  range(KnotVectorU, Nu, DegreeU, UMin, UMax);
  range(KnotVectorV, Nv, DegreeV, VMin, VMax);
  auto helper = [](TNurbsParam& h, int order, double lo, double hi, int n, const std::vector<double>& K,
                   bool periodic) {
    h.NurbsKey = false;
    h.SetDegree(order);
    h.TMin = lo;
    h.TMax = hi;
    // The helpers serve only for their basis functions; these zero points and unit weights are
    // fillers, the real ones being read from Curves.
    h.Points.assign(size_t(n), TVector3(0.0));
    h.Weights.assign(size_t(n), 1.0);
    h.KnotVector = K;
    h.Periodic = periodic;
    h.Closed = false;
    h.Init();
  };
  helper(NurbsHelperU, DegreeU, UMin, UMax, Nu, KnotVectorU, PeriodicU);
  helper(NurbsHelperV, DegreeV, VMin, VMax, Nv, KnotVectorV, PeriodicV);
  fInitialised = true;
}

double TNurbsSurface::Margin(double x, double lo, double hi, bool Periodic) {
  if (Periodic) return x;
  // For the range 0 to 1, 0 becomes 1.1e-12 and 1 becomes 1 - 1.1e-12. Values farther outside the
  // range pass unchanged.
  if (std::fabs(x - lo) < SpanEps) return lo + EndMargin;
  if (std::fabs(x - hi) < SpanEps) return hi - EndMargin;
  return x;
}

TVector3 TNurbsSurface::GetParPoint(double u, double v) const { return GetPointDerivative(u, v, 0, 0); }

TVector3 TNurbsSurface::GetPointDerivative(double u, double v, int du, int dv) const {
  if (!fInitialised || du < 0 || dv < 0 || du + dv > 2) return TVector3(0.0);
  constexpr int M = TNurbsParam::MaxOrder;
  double Bu[3][M], Bv[3][M];
  int su = NurbsHelperU.Order - 1, sv = NurbsHelperV.Order - 1;
  if (!NurbsHelperU.BasisDerivatives(Margin(u, UMin, UMax, PeriodicU), su, 2, Bu) ||
      !NurbsHelperV.BasisDerivatives(Margin(v, VMin, VMax, PeriodicV), sv, 2, Bv))
    return TVector3(0.0);
  const int pu = NurbsHelperU.Order - 1, pv = NurbsHelperV.Order - 1;
  // A[a][b], W[a][b]: the weighted sums of the a-th u and b-th v basis
  // derivatives.
  TVector3 A[3][3];
  double W[3][3] = {};
  for (auto& r : A)
    for (TVector3& x : r) x = TVector3(0.0);
  // Only the Order basis functions ending at sv, and at su in the inner loop, are summed. Slot
  // converts a basis index into the index of the stored row or point.
  for (int j = std::max(sv - pv, 0); j <= sv; ++j) {
    const TNurbsParam& row = *Curves[size_t(NurbsHelperV.Slot(j))];
    for (int i = std::max(su - pu, 0); i <= su; ++i) {
      const size_t k = size_t(NurbsHelperU.Slot(i));
      const double w = row.Weights[k];
      for (int a = 0; a <= 2; ++a)
        for (int b = 0; a + b <= 2; ++b) {
          const double g = Bu[a][i - su + pu] * Bv[b][j - sv + pv] * w;
          A[a][b] += row.Points[k] * g;
          W[a][b] += g;
        }
    }
  }
  // All results below divide by this weight sum.
  if (W[0][0] == 0) return TVector3(0.0);
  const double w = W[0][0];
  const TVector3 s = A[0][0] / w;
  if (du == 0 && dv == 0) return s;
  // Quotient rule: A = s W, so A_u = s_u W + s W_u, solved for s_u. The second partials
  // differentiate once more and reuse s, su1 and sv1, hence this order. The last return is the
  // mixed partial, the one case then left.
  const TVector3 su1 = (A[1][0] - s * W[1][0]) / w, sv1 = (A[0][1] - s * W[0][1]) / w;
  if (du == 1 && dv == 0) return su1;
  if (du == 0 && dv == 1) return sv1;
  if (du == 2) return (A[2][0] - su1 * (2 * W[1][0]) - s * W[2][0]) / w;
  if (dv == 2) return (A[0][2] - sv1 * (2 * W[0][1]) - s * W[0][2]) / w;
  return (A[1][1] - su1 * W[0][1] - sv1 * W[1][0] - s * W[1][1]) / w;
}

void TNurbsSurface::GetSfArray(TSurfaceGrid& Grid) {
  Grid.clear();
  if (Curves.empty()) return;
  // Runs Init on first use only; rows added after Nu is set need an explicit Init.
  if (Nu == 0) Init();
  if (!fInitialised || Nu <= 0 || Nv <= 0) return;
  // Unlike the placed surfaces, Nu and Nv count points here: 4 points over 0 to 1 are spaced by
  // 1/3.
  const double du = Nu > 1 ? (UMax - UMin) / (Nu - 1) : 0, dv = Nv > 1 ? (VMax - VMin) / (Nv - 1) : 0;
  Grid.resize(size_t(Nu));
  double u = UMin;
  for (auto& row : Grid) {
    row.resize(size_t(Nv));
    double v = VMin;
    for (TVector3& p : row) {
      p = GetParPoint(u, v);
      v += dv;
    }
    u += du;
  }
}

std::unique_ptr<TCustomSurface> NewSurface(int32_t Kind, TObject* Parent) {
  switch (Kind) {
    case 0: return std::make_unique<TPlane>(Parent);
    case 1: return std::make_unique<TSphere>(Parent);
    case 2: return std::make_unique<TCone>(Parent);
    case 3: return std::make_unique<TCylinder>(Parent);
    case 4: return std::make_unique<TTorus>(Parent);
    case 5: return std::make_unique<TNurbsSurface>(Parent);
    // Callers must test for null. The surfaces with radii start with them at zero, to be filled
    // through SetDataValue.
    default: return nullptr;
  }
}

}  // namespace zq::curves
