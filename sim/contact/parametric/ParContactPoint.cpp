// The contacts of parametric-surface contact: the local second-order
// analysis of the two surfaces, the approximate patch and the outlines, and
// the parameter set of the contacts.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "model/elements/BasicElement.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "sim/contact/parametric/PCForce.h"
#include "sim/core/MainObject.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;

// Builds a local quadratic model of two touching surfaces and turns it into patch sizes and
// outlines. SetFrame puts a frame on one surface, LocalSurfaceForm expresses a surface's
// derivatives in it, and the patch methods subtract the two forms to see how fast the gap opens.
// The results stay in ApproxCPatchData, which both outline methods read for point contacts, so the
// analysis must come before them; for contact curves they read the owner's SContactPoints instead.
// The exact outline starts at the approximate patch edge and walks around the overlap with the
// owner's intersection solver. The parameter set for the rough search fraction comes last.
bool ApproxPointPatch = false;
std::vector<double> ContactPatchTiming;

namespace {

// Without a main simulation object the point contact type is assumed.
TParContactType RunContactType() { return MainObject ? MainObject->fParContactType : pct0D; }

// The unit eigenvectors of the symmetric 2×2 matrix ((a, b), (b, c)) for
// its eigenvalues l1 <= l2.
void SymmetricEigen2(double a, double b, double c, double& l1, double& l2, double v1[2], double v2[2]) {
  // Eigenvalues are mean plus or minus radius. For a = 3, b = 0, c = 1 the mean is 2 and the
  // radius 1, giving l1 = 1 with vector (0, -1) and l2 = 3 with (1, 0). The sign of a vector is
  // arbitrary, so callers must normalise it themselves.
  const double m = (a + c) / 2, r = std::hypot((a - c) / 2, b);
  l1 = m - r;
  l2 = m + r;
  // A multiple of the identity has no preferred direction and would make both null vectors zero,
  // hence a division by zero below; the axes serve instead.
  if (r == 0) {
    v1[0] = 1, v1[1] = 0, v2[0] = 0, v2[1] = 1;
    return;
  }
  auto vectorOf = [&](double l, double v[2]) {
    // The longer of the two rows' null vectors.
    const double x1 = b, y1 = l - a, x2 = l - c, y2 = b;
    const double n1 = std::hypot(x1, y1), n2 = std::hypot(x2, y2);
    if (n1 >= n2)
      v[0] = x1 / n1, v[1] = y1 / n1;
    else
      v[0] = x2 / n2, v[1] = y2 / n2;
  };
  vectorOf(l1, v1);
  vectorOf(l2, v2);
}

}  // namespace

// ---------------------------------------------------------------- TApproxCPatchData

void TApproxCPatchData::StartP(int sfIndex, double& p1, double& p2) const {
  if (sfIndex != 1 && sfIndex != 2) return;
  const size_t i = sfIndex == 1 ? 0 : 2;
  // When b exceeds a, the end of semi-axis a is the nearer one. The du increments belong to
  // surface 1 and the dp increments to surface 2.
  const bool byA = b > a;
  const double d1 = sfIndex == 1 ? (byA ? du1a : du1b) : (byA ? dp1a : dp1b);
  const double d2 = sfIndex == 1 ? (byA ? du2a : du2b) : (byA ? dp2a : dp2b);
  p1 = SfPoint.uv[i] + d1;
  p2 = SfPoint.uv[i + 1] + d2;
}

void TApproxCPatchData::StartEP(int sfIndex, double& ep1, double& ep2) const {
  if (sfIndex != 1 && sfIndex != 2) return;
  const bool byA = b > a;
  const double d1 = sfIndex == 1 ? (byA ? du1a : du1b) : (byA ? dp1a : dp1b);
  const double d2 = sfIndex == 1 ? (byA ? du2a : du2b) : (byA ? dp2a : dp2b);
  // A patch of zero size has no direction, so both components become 0 instead of dividing by
  // zero.
  const double l = std::hypot(d1, d2);
  ep1 = l > 0 ? d1 / l : 0;
  ep2 = l > 0 ? d2 / l : 0;
}

// ---------------------------------------------------------------- TSingleParContactPoint

TSingleParContactPoint::TSingleParContactPoint(TPCForce* aOwner) : TSinglePointContact(aOwner), CForce(aOwner) {}

// Relies on AC10 already holding the contact frame. Both surfaces of a point contact must be
// expressed in the same frame, or their forms could not be subtracted.
bool TSingleParContactPoint::LocalSurfaceForm(int a, const TSurfacePointData& Data, bool Full) {
  TApproxCPatchData& p = ApproxCPatchData;
  const size_t s = size_t(a);
  p.Beta1[s] = AC10 * Data.Du;
  p.Beta2[s] = AC10 * Data.Dv;
  // Determinant of the in-plane tangent components. The negated comparison also rejects NaN.
  const double det = p.Beta1[s][1] * p.Beta2[s][2] - p.Beta1[s][2] * p.Beta2[s][1];
  if (!(std::fabs(det) >= 1e-10)) {
    // Reported once by the run's error report, not in the force pass.
    if (SimulationErrorCode == 0) {
      std::string name = CForce && CForce->Parent ? CForce->Parent->GetFullName() : std::string();
      base::LastSimulationErrorText = "Degeneration of Surface " + IntToStr(a) + "at contact: " + name;
      SimulationErrorCode = 1000;
    }
    return false;
  }
  // Inverse of the 2×2 in-plane tangent matrix: a local displacement (x, y) gives the parameter
  // increments G1·x + G2·y and G3·x + G4·y.
  auto& G = p.Gamma[s];
  G[1] = p.Beta2[s][2] / det;
  G[2] = -p.Beta2[s][1] / det;
  G[3] = -p.Beta1[s][2] / det;
  G[4] = p.Beta1[s][1] / det;
  const TVector3 ez(AC10[3][1], AC10[3][2], AC10[3][3]);
  p.T11z[s] = ez * Data.Duu;
  p.T12z[s] = ez * Data.Duv;
  p.T22z[s] = ez * Data.Dvv;
  if (Full) {
    const double T11 = p.T11z[s], T12 = p.T12z[s], T22 = p.T22z[s];
    // Substitutes those increments into the second derivatives, so the height becomes (Uxx·x² +
    // 2·Uxy·x·y + Uyy·y²)/2, whatever the parametrisation. With tangents (2, 0) and (0, 1), G1 is
    // 0.5 and G3 is 0; T11 = 0.4 then gives Uxx = 0.1.
    p.Uxxi[s] = T11 * G[1] * G[1] + 2 * T12 * G[1] * G[3] + T22 * G[3] * G[3];
    p.Uyyi[s] = T11 * G[2] * G[2] + 2 * T12 * G[2] * G[4] + T22 * G[4] * G[4];
    p.Uxyi[s] = T11 * G[1] * G[2] + T12 * (G[1] * G[4] + G[2] * G[3]) + T22 * G[3] * G[4];
  }
  return true;
}

namespace {

// The frame with ex along Du and ez along the (possibly reversed) normal;
// false when either is zero.
bool SetFrame(TMatrix3& AC10, TApproxCPatchData& p, const TSurfacePointData& Data, bool Reversed) {
  const double lu = Data.Du.abs(), ln = Data.Normal.abs();
  if (!(lu > 0) || !(ln > 0) || !std::isfinite(lu) || !std::isfinite(ln)) return false;
  // The axes become the rows of AC10, so AC10 times a global vector yields its local components.
  // The normal is perpendicular to Du by construction, which keeps the frame orthonormal. On
  // failure nothing has been written.
  p.ex = Data.Du / lu;
  p.ez = Reversed ? -Data.Normal / ln : Data.Normal / ln;
  p.ey = p.ez ^ p.ex;
  for (int k = 1; k <= 3; ++k) {
    AC10[1][k] = p.ex[k];
    AC10[2][k] = p.ey[k];
    AC10[3][k] = p.ez[k];
  }
  return true;
}

}  // namespace

bool TSingleParContactPoint::ComputeApproxPatchData() {
  TApproxCPatchData& p = ApproxCPatchData;
  if (!SetFrame(AC10, p, SFData[1], CForce && CForce->NormalReversed(1))) return false;
  if (!LocalSurfaceForm(1, SFData[1], true) || !LocalSurfaceForm(2, SFData[2], true)) return false;
  for (size_t r = 1; r <= 2; ++r) {
    const double A0 = p.Uxxi[r], B = p.Uxyi[r], C0 = p.Uyyi[r];
    const double tr = A0 + C0;
    // Rounding can push the discriminant of equal curvatures slightly below zero; the clamp keeps
    // the square root real.
    const double disc = std::max(0.0, tr * tr - 4 * (A0 * C0 - B * B));
    const double km = (tr - std::sqrt(disc)) / 2, kp = (tr + std::sqrt(disc)) / 2;
    // Index 1 takes the curvature of smaller magnitude, index 2 the larger; the direction found
    // below belongs to index 1.
    if (std::fabs(kp) <= std::fabs(km))
      p.Curvaturei[r][1] = kp, p.Curvaturei[r][2] = km;
    else
      p.Curvaturei[r][1] = km, p.Curvaturei[r][2] = kp;
    double x = 1, y = 0;
    // Nearly equal curvatures leave the direction undefined, so the local x axis stands. Otherwise
    // the null vector of the shifted matrix is formed by dividing by its largest entry, which
    // avoids a small divisor. For A0 = 3, B = 0, C0 = 1 the smaller curvature is 1, A is 2, and
    // the direction is (0, 1).
    if (std::fabs(km - kp) >= 1e-5) {
      const double k = p.Curvaturei[r][1], A = A0 - k, C = C0 - k;
      if (std::fabs(A) > std::fabs(C)) {
        if (std::fabs(A) > std::fabs(B))
          x = -B / A, y = 1;
        else
          x = 1, y = -A / B;
      } else if (std::fabs(C) > std::fabs(B)) {
        x = 1, y = -B / C;
      } else {
        x = -C / B, y = 1;
      }
      const double l = std::hypot(x, y);
      if (l > 0 && std::isfinite(l))
        x /= l, y /= l;
      else
        x = 1, y = 0;
    }
    p.exki[r] = x;
    p.eyki[r] = y;
    p.Alphai[r] = std::atan2(y, x);
  }
  // Curvature of the gap, surface 2 minus surface 1 along the normal of surface 1.
  p.Uxx = p.Uxxi[2] - p.Uxxi[1];
  p.Uxy = p.Uxyi[2] - p.Uxyi[1];
  p.Uyy = p.Uyyi[2] - p.Uyyi[1];
  // A quick rejection only: positive diagonal terms do not suffice. Uxx = Uyy = 1 with Uxy = 2
  // passes here but has the eigenvalue -1 and is stopped after the eigenvalue step. Either way the
  // earlier semi-axes and SfPoint remain.
  if (p.Uxx <= 0 || p.Uyy <= 0) return true;
  double l1, l2, v1[2], v2[2];
  SymmetricEigen2(p.Uxx, p.Uxy, p.Uyy, l1, l2, v1, v2);
  // Both eigenvalues must be positive for an elliptic patch.
  if (!(l1 > 0)) return true;
  // Semi-axis a takes the eigenvector nearer to ex, and the sign flip makes ca positive, so a lies
  // within 45 degrees of ex. The eigenvalues must be swapped along with the vectors.
  const bool second = std::fabs(v2[0]) > std::fabs(v1[0]);
  double ca = second ? v2[0] : v1[0], sa = second ? v2[1] : v1[1];
  if (ca < 0) ca = -ca, sa = -sa;
  const double la = second ? l2 : l1, lb = second ? l1 : l2;
  const double pen = std::max(0.0, SimpleContactPoint.Penetration);
  p.ca = ca;
  p.sa = sa;
  // The edge is where the gap la·x²/2 has used up the penetration. With la = 20 and a penetration
  // of 0.001, a is 0.01.
  p.a = std::sqrt(2 * pen / la);
  p.b = std::sqrt(2 * pen / lb);
  auto height = [&p](double x, double y) { return 0.5 * (p.Uxxi[1] * x * x + 2 * p.Uxyi[1] * x * y + p.Uyyi[1] * y * y); };
  const TVector3& c0 = SimpleContactPoint.cPoint0;
  p.xa = p.a * ca, p.ya = p.a * sa, p.za = height(p.xa, p.ya);
  p.ra = c0 + p.xa * p.ex + p.ya * p.ey + p.za * p.ez;
  p.xb = -p.b * sa, p.yb = p.b * ca, p.zb = height(p.xb, p.yb);
  p.rb = c0 + p.xb * p.ex + p.yb * p.ey + p.zb * p.ez;
  const auto& G1 = p.Gamma[1];
  const auto& G2 = p.Gamma[2];
  // Parameter increments of both surfaces for the ends (a·ca, a·sa) and (-b·sa, b·ca); StartP and
  // StartEP use them to start the exact outline.
  p.du1a = p.a * (G1[1] * ca + G1[2] * sa), p.du2a = p.a * (G1[3] * ca + G1[4] * sa);
  p.dp1a = p.a * (G2[1] * ca + G2[2] * sa), p.dp2a = p.a * (G2[3] * ca + G2[4] * sa);
  p.du1b = p.b * (-G1[1] * sa + G1[2] * ca), p.du2b = p.b * (-G1[3] * sa + G1[4] * ca);
  p.dp1b = p.b * (-G2[1] * sa + G2[2] * ca), p.dp2b = p.b * (-G2[3] * sa + G2[4] * ca);
  // Stored together with the semi-axes, so the outline methods see a centre and a size from the
  // same analysis.
  p.SfPoint = SimpleContactPoint;
  return true;
}

void TSingleParContactPoint::ComputePatchWidth(int a, const TSurfacePointData& OtherData,
                                               const TSurfacePointData& SlidingData, double pen) {
  TApproxCPatchData& p = ApproxCPatchData;
  // Zeroed first, so every early return leaves a width of 0.
  p.a = p.b = 0;
  if (!SetFrame(AC10, p, OtherData, CForce && CForce->NormalReversed(a))) return;
  if (!LocalSurfaceForm(a, OtherData, false)) return;
  const TVector3 g = AC10 * SlidingData.Du;
  const auto& G = p.Gamma[size_t(a)];
  // Parameter increments on surface a that follow the sliding surface's tangent in the contact
  // plane, so both second derivatives below are taken along the same path.
  const double e = G[1] * g[1] + G[2] * g[2], f = G[3] * g[1] + G[4] * g[2];
  const size_t s = size_t(a);
  p.Uxx = SlidingData.Duu * p.ez - (p.T11z[s] * e * e + 2 * p.T12z[s] * e * f + p.T22z[s] * f * f);
  // w is in units of the sliding surface's parameter, and the in-plane tangent length converts it
  // to a distance. With Uxx = 20 and a penetration of 0.001, w is 0.01; a tangent of length 3
  // gives a half-width of 0.03.
  const double w = p.Uxx > 0 && pen > 0 ? std::sqrt(2 * pen / p.Uxx) : 0;
  p.a = p.b = std::hypot(g[1], g[2]) * w;
}

void TSingleParContactPoint::ComputeApproxContactPatch(std::vector<TVector3>& aPoints, int& pCount) const {
  const TApproxCPatchData& p = ApproxCPatchData;
  switch (RunContactType()) {
    case pct0D: {
      // On entry pCount is the number of points wanted, on return the number delivered.
      pCount = std::max(pCount, 21);
      aPoints.resize(size_t(pCount));
      const double pen = p.SfPoint.Penetration;
      for (int i = 0; i < pCount; ++i) {
        const double phi = i * 2 * std::numbers::pi / (pCount - 1);
        const double X = p.a * std::cos(phi) * p.ca - p.b * std::sin(phi) * p.sa;
        const double Y = p.a * std::cos(phi) * p.sa + p.b * std::sin(phi) * p.ca;
        aPoints[size_t(i)] = p.SfPoint.cPoint0 + X * p.ex + Y * p.ey - pen * p.ez;
      }
      // Closed: the last point is the first.
      aPoints[size_t(pCount - 1)] = aPoints[0];
      break;
    }
    case pct1D: {
      const int n = ContactPointCount;
      pCount = 2 * n;
      aPoints.resize(size_t(std::max(pCount, 0)));
      if (!CForce) break;
      for (int k = 0; k < n; ++k) {
        const int index = StartContactPointIndex + k;
        if (index < 0 || index >= int(CForce->SContactPoints.size())) continue;
        const TSimpleContactPoint& q = CForce->SContactPoints[size_t(index)];
        // One edge is filled forwards and the other backwards, so the points run around the band:
        // with n = 3, curve point 0 fills entries 0 and 5, and point 2 fills 2 and 3.
        aPoints[size_t(k)] = q.cPoint0 + q.PatchWidth * q.PatchVector - q.Penetration * q.Normal;
        aPoints[size_t(2 * n - 1 - k)] = q.cPoint0 - q.PatchWidth * q.PatchVector - q.Penetration * q.Normal;
      }
      break;
    }
    default: break;
  }
}

bool TSingleParContactPoint::ComputeContactPatch(std::vector<TVector3>& aPoints, int& pCount) {
  if (!CForce) return false;
  TPCForce& f = *CForce;
  const TApproxCPatchData& p = ApproxCPatchData;
  TSimpleContactPoint rec;
  std::array<double, 4> c{};
  double d1 = 0, d2 = 0, step = 0;
  const TParContactType type = RunContactType();
  if (type == pct0D) {
    c = p.SfPoint.uv;
    rec = p.SfPoint;
    p.StartP(1, rec.uv[0], rec.uv[1]);
    p.StartP(2, rec.uv[2], rec.uv[3]);
    p.StartEP(2, d1, d2);
    // A third of the shorter semi-axis, measured in surface 2's parameters like every step of the
    // walk.
    step = std::min(std::hypot(p.dp1a, p.dp2a), std::hypot(p.dp1b, p.dp2b)) / 3;
    // Each point's Newton goes no farther than the search distance from
    // where the step leaves it: on a large patch the step is at most half
    // of it in space.
    TSurfacePointData s2;
    f.EvaluateSurface(2, s2, rec.uv[2], rec.uv[3], false);
    const double speed = std::max(s2.Du.abs(), s2.Dv.abs());
    if (speed > 0 && std::isfinite(speed)) step = std::min(step, f.MinContactDist / (2 * speed));
  } else if (type == pct1D) {
    // Starts from the middle point of the curve, moved sideways by its half-width.
    const int index = StartContactPointIndex + ContactPointCount / 2;
    if (ContactPointCount <= 0 || index < 0 || index >= int(f.SContactPoints.size())) return false;
    rec = f.SContactPoints[size_t(index)];
    c = rec.uv;
    const TVector3 D = rec.PatchWidth * rec.PatchVector;
    TSurfacePointData s1, s2;
    f.EvaluateSurface(1, s1, rec.uv[0], rec.uv[1], false);
    f.EvaluateSurface(2, s2, rec.uv[2], rec.uv[3], false);
    double a1, a2, b1, b2;
    TPCForce::DisplacementToParameters(s1, D, a1, a2);
    TPCForce::DisplacementToParameters(s2, D, b1, b2);
    rec.uv[0] += a1, rec.uv[1] += a2, rec.uv[2] += b1, rec.uv[3] += b2;
    const double l = std::hypot(b1, b2);
    step = l / 15;
    d1 = l > 0 ? b1 / l : 0;
    d2 = l > 0 ? b2 / l : 0;
  } else {
    return false;
  }
  // Also catches NaN. So small a step means no usable patch, and the caller gets an empty outline.
  if (!(step >= 1e-5)) {
    aPoints.clear();
    pCount = 0;
    return false;
  }
  if (!f.SolveIntersectionPoint(1, rec, d1, d2)) return false;
  aPoints.assign(std::max<size_t>(aPoints.size(), 100), TVector3(0.0));
  aPoints[0] = rec.cPoint0;
  pCount = 1;
  // Angle swept around the contact in surface 2's parameter plane; passing a full turn ends the
  // walk.
  double turning = 0;
  double rhoPrev[2] = {0, 0};
  double last1[2] = {0, 0}, last2[2] = {0, 0};
  // A curve that never closes ends after this many points.
  constexpr int MaxOutlinePoints = 100000;
  while (pCount < MaxOutlinePoints) {
    double rho[2] = {rec.uv[2] - c[2], rec.uv[3] - c[3]};
    const double lr = std::hypot(rho[0], rho[1]);
    // At the centre itself the radial direction is undefined.
    if (!(lr > 0)) break;
    rho[0] /= lr, rho[1] /= lr;
    // rhoPrev is first set at the end of the first pass. The newest point is dropped once it
    // passes the start: with 0.3 rad per step, 21 steps make 6.3, more than 2π, so the 22nd point
    // goes and 21 remain.
    if (pCount >= 2) {
      const double cross = std::clamp(rho[0] * rhoPrev[1] - rho[1] * rhoPrev[0], -1.0, 1.0);
      turning += std::asin(cross);
      if (std::fabs(turning) > 2 * std::numbers::pi) {
        --pCount;
        break;
      }
    }
    const std::array<double, 4> before = rec.uv;
    double t[2];
    // The first two steps go at right angles to the radius. Later ones continue along the previous
    // increment, and surface 1's parameters are advanced likewise to give Newton a close start.
    if (pCount < 3) {
      t[0] = -rho[1], t[1] = rho[0];
    } else {
      const double l = std::hypot(last2[0], last2[1]);
      t[0] = l > 0 ? last2[0] / l : -rho[1];
      t[1] = l > 0 ? last2[1] / l : rho[0];
      rec.uv[0] += last1[0], rec.uv[1] += last1[1];
    }
    rec.uv[2] += step * t[0], rec.uv[3] += step * t[1];
    // Surface 2 is corrected only along the radius, so the solver cannot undo the sideways step. A
    // failure here ends the walk, yet the points found so far are still returned with true.
    if (!f.SolveIntersectionPoint(1, rec, rho[0], rho[1])) break;
    last1[0] = rec.uv[0] - before[0], last1[1] = rec.uv[1] - before[1];
    last2[0] = rec.uv[2] - before[2], last2[1] = rec.uv[3] - before[3];
    if (size_t(pCount) >= aPoints.size()) aPoints.resize(aPoints.size() + 100);
    aPoints[size_t(pCount++)] = rec.cPoint0;
    rhoPrev[0] = rho[0], rhoPrev[1] = rho[1];
  }
  aPoints.resize(size_t(pCount));
  return true;
}

// ---------------------------------------------------------------- TPContactData

TPContactData::TPContactData(TObject* P) : model::TCustomDataSet(P) { SetNReal(1); }

void TPContactData::InitData(int Index, model::TCustomData* Item) {
  auto* real = dynamic_cast<model::TRealData*>(Item);
  if (Index != 0 || !real) return;
  real->DisplayName = "Fraction for rough search";
  real->SaveName = "fraction_rough";
  real->fValue = 0.1;
}

bool TPContactData::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (LowerCase(Trim(Key)) == "fraction_rough") {
    // Unreadable text becomes NaN and fails the same test as 0 or a negative number. Returning
    // true without calling the base reader marks the key as handled and leaves the stored value
    // alone.
    const double v = StrToFloatDef(Trim(Value), std::nan(""));
    if (!(v > 0) || !std::isfinite(v)) {
      base::ShowProgramMessage(Format(base::LocalisedStrings(10057), {Trim(Value), FloatToStrGeneral(FractionRough(), 6)}),
                               base::mtWarning, {base::mbOK}, 0, false);
      return true;
    }
  }
  return model::TCustomDataSet::ReadParameter(Key, Value, Err);
}

double TPContactData::FractionRough() { return NReal() > 0 ? GetRealValues(0) : 0; }

TPContactData& ParContactData() {
  // Created on the first call and shared by all callers, so it does not depend on the
  // initialisation order of globals.
  static TPContactData data(nullptr);
  return data;
}

}  // namespace zq::sim
