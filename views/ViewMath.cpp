/*
 * Keeps the projection and camera settings of a 3D view, builds OpenGL matrices from them and
 * leads picked window points back to model points. A frame needs its steps in order:
 * ComputeProjection derives AspectR, muv and clipTop from the viewport, ComputeShift derives the
 * translation, and the two matrix methods then read these results. The polygon and line tests work
 * in window coordinates, find a depth for the hit and pass it to UnprojectPoint, which relies on
 * the same derived numbers.
 */
#include "views/ViewMath.h"

#include <algorithm>
#include <cmath>

namespace zq::views {

const TMatrix3& GLBaseMatrix() {
  static const TMatrix3 base{0, 1, 0, 0, 0, 1, 1, 0, 0};
  return base;
}

TViewGeometry::TViewGeometry() {
  // The perspective defaults, and the orthographic ones stored once so that
  // a switch finds them (the switch sets them again anyway).
  clipRight = FDistance * std::tan(15 * M_PI / 180);
  clipLeft = -clipRight;
  SetOrientationMatrix(TMatrix3::_1());
}

// The switch resets the target and the clip numbers, so a caller with its own clipLeft or
// TargetPnt must set them afterwards. Asking for the current type returns before the reset and
// keeps them.
bool TViewGeometry::SwitchProjectionType(TProjectionType Value) {
  if (Value == fTProjectionType) return false;
  fTProjectionType = Value;
  TargetPnt = TVector3(0.0);
  if (Value == ptOrtho) {
    clipFar = 10000;
    clipNear = -10000;
    clipLeft = 2;
    FDistance = 0;
    AspectR = 1;
  } else {
    FDistance = 10;
    clipNear = 0.1;
    clipFar = 1000;
    clipRight = FDistance * std::tan(15 * M_PI / 180);
    clipLeft = -clipRight;
  }
  return true;
}

// fOrientation and As0 must change together: UnprojectPoint reads As0 while GetEyeBeam reads
// fOrientation, so writing the field directly would make the two disagree.
void TViewGeometry::SetOrientationMatrix(const TMatrix3& M) {
  fOrientation = M;
  As0 = M.T().mul(GLBaseMatrix());
}

bool TViewGeometry::ComputeProjection(bool WithMuv) {
  if (vpHeight <= 0) return false;
  AspectR = double(vpWidth) / vpHeight;
  // FViewField * pi / 360 is half the field angle in radians. For 30 degrees and 200 pixels, muv
  // is 2 * 0.268 / 200, about 0.00268.
  if (WithMuv) muv = 2 * std::tan(FViewField * M_PI / 360) / vpHeight;
  if (vpWidth <= 0) return false;
  if (fTProjectionType == ptOrtho) clipTop = clipLeft * vpHeight / vpWidth;
  return true;
}

void TViewGeometry::ComputeShift() {
  ShiftVector = TVector3(-TargetPnt[1], -TargetPnt[2], -TargetPnt[3] - FDistance);
}

// The orthographic branch divides by clipTop, which is 0 until ComputeProjection has set it. In
// perspective M[11] = -1 makes clip w the distance in front of the eye.
void TViewGeometry::ProjectionMatrix(double M[16]) const {
  std::fill(M, M + 16, 0.0);
  const double n = clipNear, f = clipFar;
  if (fTProjectionType == ptOrtho) {
    const double r = clipLeft, t = clipTop;
    M[0] = 1 / r;
    M[5] = 1 / t;
    M[10] = -2 / (f - n);
    M[14] = -(f + n) / (f - n);
    M[15] = 1;
  } else {
    const double c = 1 / std::tan(FViewField * M_PI / 360);
    M[0] = c / AspectR;
    M[5] = c;
    M[10] = (f + n) / (n - f);
    M[11] = -1;
    M[14] = 2 * f * n / (n - f);
  }
}

void TViewGeometry::ModelviewMatrix(double M[16]) const {
  // eye = O^T w + ShiftVector; column j of the OpenGL matrix holds row j of O.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) M[c * 4 + r] = fOrientation[c + 1][r + 1];
  M[3] = M[7] = M[11] = 0;
  M[12] = ShiftVector[1];
  M[13] = ShiftVector[2];
  M[14] = ShiftVector[3];
  M[15] = 1;
}

TVector3 TViewGeometry::UnprojectPoint(double xp, double yp, double zp) const {
  TVector3 p;
  if (fTProjectionType == ptOrtho) {
    p = TVector3((xp - (vpLeft + vpWidth / 2.0)) / (vpWidth / 2.0) * clipLeft,
                 -(yp - vpHeight / 2.0) / (vpHeight / 2.0) * clipTop, -(clipFar - clipNear) * zp - clipNear + FDistance);
  } else {
    // Window depth times clip w is linear in the distance in front of the eye, so this factor
    // recovers that distance: zp = 0 gives clipNear. Adding FDistance here and TargetPnt below
    // undoes ShiftVector.
    p = TVector3((xp - (vpLeft + vpWidth / 2.0)) * muv, (yp - vpHeight / 2.0) * muv, -1)
            .mul_r(clipNear + zp * (clipFar - clipNear) / clipFar);
    p[3] += FDistance;
  }
  p = As0.mul_v(p.add(TargetPnt), true);
  return p.mul_r(OwnerCharactSize());
}

void TViewGeometry::GetEyeBeam(double x, double y, TVector3& o, TVector3& d) const {
  const TMatrix3& G = GLBaseMatrix();
  if (fTProjectionType == ptPerspective) {
    d = TVector3((x - (vpLeft + vpWidth / 2.0)) * muv, -(y - vpHeight / 2.0) * muv, -1);
    o = d.mul_r(clipNear);
    o[3] += FDistance;
    d = fOrientation.mul_v(d);
    o = fOrientation.mul_v(o.add(TargetPnt));
    o = G.mul_v(o, true);
    d = G.mul_v(d, true);
  } else {
    d = TVector3(0, 0, -1);
    o = TVector3((x - (vpLeft + vpWidth / 2.0)) / (vpWidth / 2.0) * clipLeft,
                 -(y - vpHeight / 2.0) / (vpHeight / 2.0) * clipTop, std::fabs(clipNear))
            .add(TargetPnt);
    d = G.mul_v(fOrientation.mul_v(d), true);
  }
}

void TViewGeometry::GlScreenVector(double x, double y, TVector3& e, TVector3& r) const {
  if (fTProjectionType == ptOrtho) {
    e = TVector3(0, 0, -1);
    r = TVector3((x - vpWidth / 2.0) / (vpWidth / 2.0) * clipLeft, -(y - vpHeight / 2.0) / (vpHeight / 2.0) * clipTop,
                 std::fabs(clipNear));
  } else {
    e = TVector3((x - vpWidth / 2.0) * muv, -(y - vpHeight / 2.0) * muv, 1);
    r = e.mul_r(-clipNear + FDistance + TargetPnt[3]);
  }
}

// A and b are overwritten. Row exchanges touch only the index array, so x still comes out in
// column order.
bool Solve3(double A[3][3], double b[3], double x[3]) {
  double scale = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) scale = std::max(scale, std::fabs(A[i][j]));
  if (!(scale > 0) || !std::isfinite(scale)) return false;
  int row[3] = {0, 1, 2};
  for (int k = 0; k < 3; ++k) {
    int p = k;
    for (int i = k + 1; i < 3; ++i)
      if (std::fabs(A[row[i]][k]) > std::fabs(A[row[p]][k])) p = i;
    std::swap(row[k], row[p]);
    const double piv = A[row[k]][k];
    if (std::fabs(piv) <= 1e-12 * scale) return false;
    for (int i = k + 1; i < 3; ++i) {
      const double f = A[row[i]][k] / piv;
      for (int j = k; j < 3; ++j) A[row[i]][j] -= f * A[row[k]][j];
      b[row[i]] -= f * b[row[k]];
    }
  }
  for (int k = 2; k >= 0; --k) {
    double s = b[row[k]];
    for (int j = k + 1; j < 3; ++j) s -= A[row[k]][j] * x[j];
    x[k] = s / A[row[k]][k];
  }
  return std::isfinite(x[0]) && std::isfinite(x[1]) && std::isfinite(x[2]);
}

bool TViewGeometry::PointInPolygon(double xp, double yp, int n, const TFeedbackVertex* Poly, TVector3& pnt) const {
  if (n < 3 || !Poly) return false;
  bool inside = false;
  for (int i = 0, j = n - 1; i < n; j = i++) {
    const double x1 = Poly[j].x, y1 = Poly[j].y, x2 = Poly[i].x, y2 = Poly[i].y;
    // One end of the x range is open, so a vertex shared by two edges counts once when the outline
    // passes through it. An upright edge fails both halves, which keeps x2 - x1 from being zero in
    // the division below.
    const bool crosses = (xp <= x1 && xp > x2) || (xp <= x2 && xp > x1);
    if (crosses && y1 + (xp - x1) * (y2 - y1) / (x2 - x1) > yp) inside = !inside;
  }
  if (!inside) return false;
  // The depth over the polygon's plane: depth = A x + B y + C.
  double M[3][3], b[3], abc[3];
  for (int k = 0; k < 3; ++k) {
    M[k][0] = Poly[k].x;
    M[k][1] = Poly[k].y;
    M[k][2] = 1;
    b[k] = Poly[k].Depth();
  }
  if (!Solve3(M, b, abc)) return false;  // seen edge-on: no point to give, so no hit
  pnt = UnprojectPoint(xp, yp, abc[0] * xp + abc[1] * yp + abc[2]);
  return true;
}

bool TViewGeometry::PointNearLine(double xp, double yp, const TFeedbackVertex* Poly, TVector3& pnt) const {
  const double x1 = Poly[0].x, y1 = Poly[0].y, x2 = Poly[1].x, y2 = Poly[1].y;
  const double dx = x2 - x1, dy = y2 - y1;
  const double len2 = dx * dx + dy * dy;
  if (len2 == 0) return false;
  const double len = std::sqrt(len2);
  // Distance from the line through both ends.
  if (std::fabs((xp - x1) * dy - (yp - y1) * dx) / len > PickLineDistance) return false;
  // The foot of the perpendicular.
  const double t = ((xp - x1) * dx + (yp - y1) * dy) / len2;
  const double fx = x1 + t * dx, fy = y1 + t * dy;
  // For a level or upright segment the smallest and largest coordinate coincide, and rounding
  // alone could put the foot outside without this margin.
  const double tol = 1e-9 * (1 + len);
  const bool outside = fx < std::min(x1, x2) - tol || fx > std::max(x1, x2) + tol || fy < std::min(y1, y2) - tol ||
                       fy > std::max(y1, y2) + tol;
  if (outside) {
    const double d1 = std::hypot(xp - x1, yp - y1), d2 = std::hypot(xp - x2, yp - y2);
    if (std::min(d1, d2) > PickLineDistance) return false;
  }
  double m = 0.5;
  if (std::fabs(dx) > std::fabs(dy))
    m = (fx - x1) / dx;
  else if (std::fabs(dy) > std::fabs(dx))
    m = (fy - y1) / dy;
  // m is not clamped, so a hit just past an end extends the depth: depths 4 and 6 with m = 1.1
  // give 6.2.
  const double d1 = Poly[0].Depth(), d2 = Poly[1].Depth();
  pnt = UnprojectPoint(xp, yp, d1 + m * (d2 - d1));
  return true;
}

bool TViewGeometry::PointNearPoint(double xp, double yp, const TFeedbackVertex* Poly, TVector3& pnt,
                                   const TVector3& EyeP, bool OverAll) const {
  const double dist = std::hypot(Poly[0].x - xp, Poly[0].y - yp);
  if (dist > PickPointDistance) return false;
  if (!OverAll) {
    pnt = UnprojectPoint(Poly[0].x - xp, Poly[0].y - yp, 0.999 * Poly[0].Depth());
  } else if (std::fabs(EyeP[1]) < 1e-12 && std::fabs(EyeP[2]) < 1e-12 && std::fabs(EyeP[3]) < 1e-12) {
    // An eye at the origin has no direction to lengthen, so the pixel distance goes on the x axis.
    // Otherwise an eye vector of length 10 and a distance of 20 pixels give length 10.02.
    pnt = TVector3(dist / 1000, 0, 0);
  } else {
    const double l = EyeP.abs();
    pnt = EyeP.mul_r((l + dist / 1000) / l);
  }
  return true;
}

TVector3 TViewGeometry::ComputeNormal(const TFeedbackVertex* Poly) const {
  const TVector3 p1 = UnprojectPoint(Poly[0].x, Poly[0].y, Poly[0].Depth());
  const TVector3 p2 = UnprojectPoint(Poly[1].x, Poly[1].y, Poly[1].Depth());
  const TVector3 p3 = UnprojectPoint(Poly[2].x, Poly[2].y, Poly[2].Depth());
  TVector3 n = p2.sub(p1).x(p3.sub(p1));
  // Written as a negated comparison so that a NaN length also gives the zero vector instead of
  // reaching Normalize.
  if (!(n.abs() > 1e-10)) return TVector3(0.0);
  n.Normalize();
  // Dropping small components leaves the length slightly off 1, hence the second Normalize:
  // (0.00005, 0, 1) ends as (0, 0, 1).
  for (int k = 1; k <= 3; ++k)
    if (std::fabs(n[k]) < 1e-4) n[k] = 0;
  n.Normalize();
  return n;
}

}  // namespace zq::views
