// Mass, first moment and inertia of graphic elements from their meshes.

#include "graphics/MassProperties.h"

#include <cmath>
#include <vector>

#include "base/LocalisedStrings.h"
#include "graphics/GraphicElement.h"

namespace zq::graphics {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// The integrals of x^p y^q over a plane polygon (signed: positive for a
// counter-clockwise boundary), for p + q <= 3, by Green's theorem along each
// edge: integral of x^(p+1) y^q / (p+1) dy, exact with three Gauss points.
struct TProjection {
  // The letters after P name the integrand in the projection plane: P1 is the signed area, Paab
  // the integral of a^2 b.
  double P1 = 0, Pa = 0, Pb = 0, Paa = 0, Pab = 0, Pbb = 0, Paaa = 0, Paab = 0, Pabb = 0, Pbbb = 0;

  // Adds one directed edge; the sums mean something only once the whole closed boundary has been
  // added. For the unit square, the edge from (1,0) to (1,1) gives P1 = 1 and Pa = 1/2, the edge
  // on a = 0 gives nothing, and the two with db = 0 drop out.
  void Add(double a0, double b0, double a1, double b1) {
    // Gauss points and weights moved from [-1, 1] to [0, 1], so the weights add up to 1. The
    // highest integrand, a^4, is of degree 4 along an edge, within the degree 5 that three points
    // integrate exactly.
    static const double t[3] = {0.5 - 0.5 * std::sqrt(0.6), 0.5, 0.5 + 0.5 * std::sqrt(0.6)};
    static const double w[3] = {5.0 / 18, 8.0 / 18, 5.0 / 18};
    const double da = a1 - a0, db = b1 - b0;
    for (int g = 0; g < 3; ++g) {
      const double a = a0 + t[g] * da, b = b0 + t[g] * db, k = w[g] * db;
      const double a2 = a * a, a3 = a2 * a, a4 = a3 * a;
      P1 += k * a;
      Pa += k * a2 / 2;
      Pb += k * a * b;
      Paa += k * a3 / 3;
      Pab += k * a2 * b / 2;
      Pbb += k * a * b * b;
      Paaa += k * a4 / 4;
      Paab += k * a3 * b / 3;
      Pabb += k * a2 * b * b / 2;
      Pbbb += k * a * b * b * b;
    }
  }
};

// The integrals of one face: measure, x, y, z, x^2, y^2, z^2, xy, yz, zx.
struct TFaceSums {
  double m = 0;
  double f[3] = {0, 0, 0};
  double sq[3] = {0, 0, 0};
  double mix[3] = {0, 0, 0};  // xy, yz, zx: mix[k] = integral of x_k x_(k+1)
};

// Walks the boundary from each vertex's predecessor; the modulo pairs the first vertex with the
// last, so P must not repeat its first point at the end. Axes a and b count from 0, TVector3
// components from 1, hence the + 1.
TProjection Project(const std::vector<TVector3>& P, int a, int b) {
  TProjection r;
  const size_t n = P.size();
  for (size_t i = 0; i < n; ++i) {
    const TVector3& s = P[(i + n - 1) % n];
    const TVector3& e = P[i];
    r.Add(s[a + 1], s[b + 1], e[a + 1], e[b + 1]);
  }
  return r;
}

// Turns volume integrals into face integrals by the divergence theorem: the integral of f(a, b)
// over the body is that of x_c f(a, b) n_c over its surface. One face gives only its share, so the
// mesh must be closed. The top of a unit cube at z = 1 has k0 = 1 and adds 1 to m, the bottom at z
// = 0 adds 0, the sides nothing.
void Volume(const std::vector<TVector3>& P, const TVector3& N, TFaceSums& S) {
  for (int c = 0; c < 3; ++c) {
    const double nc = N[c + 1];
    // A face nearly parallel to axis c projects to almost no area, and dividing by nc would blow
    // up rounding errors. The negated test also skips a NaN component.
    if (!(std::fabs(nc) >= 1e-6)) continue;
    const int a = (c + 1) % 3, b = (c + 2) % 3;
    const TProjection p = Project(P, a, b);
    // The face's plane written as x_c = ka a + kb b + k0. The length of N cancels in the ratios.
    const double ka = -N[a + 1] / nc, kb = -N[b + 1] / nc, k0 = (N * P[0]) / nc;
    // Each of the three directions would give the full volume, so it is taken from z alone. The
    // other sums get a different axis a on every pass.
    if (c == 2) S.m += ka * p.Pa + kb * p.Pb + k0 * p.P1;
    S.f[a] += ka * p.Paa + kb * p.Pab + k0 * p.Pa;
    S.sq[a] += ka * p.Paaa + kb * p.Paab + k0 * p.Paa;
    S.mix[a] += ka * p.Paab + kb * p.Pabb + k0 * p.Pab;  // a b with b = a + 1
  }
}

void Surface(const std::vector<TVector3>& P, const TVector3& Normal, TFaceSums& S) {
  const double l = Normal.abs();
  if (!(l > 0)) return;
  const TVector3 N = Normal / l;
  // Projects along the largest component of the unit normal, which is at least 1/sqrt(3) in size,
  // so the division by nc stays well conditioned.
  int c = 0;
  if (std::fabs(N[2]) > std::fabs(N[c + 1])) c = 1;
  if (std::fabs(N[3]) > std::fabs(N[c + 1])) c = 2;
  const double nc = N[c + 1];
  if (nc == 0) return;
  const int a = (c + 1) % 3, b = (c + 2) % 3;
  const TProjection p = Project(P, a, b);
  const double ka = -N[a + 1] / nc, kb = -N[b + 1] / nc, k0 = (N * P[0]) / nc;
  // Area on the face is projected area divided by nc. The signs of both cancel when the vertices
  // run counter-clockwise about the normal, which makes the measure positive.
  const double u = 1 / nc;
  S.m += p.P1 * u;
  S.f[a] += p.Pa * u;
  S.f[b] += p.Pb * u;
  S.f[c] += (ka * p.Pa + kb * p.Pb + k0 * p.P1) * u;
  S.sq[a] += p.Paa * u;
  S.sq[b] += p.Pbb * u;
  S.sq[c] += (ka * ka * p.Paa + 2 * ka * kb * p.Pab + kb * kb * p.Pbb + 2 * ka * k0 * p.Pa + 2 * kb * k0 * p.Pb +
              k0 * k0 * p.P1) *
             u;
  // mix[k] is the product of axis k and axis k + 1: (a, b), (b, c), (c, a).
  S.mix[a] += p.Pab * u;
  S.mix[b] += (ka * p.Pab + kb * p.Pbb + k0 * p.Pb) * u;
  S.mix[c] += (ka * p.Paa + kb * p.Pab + k0 * p.Pa) * u;
}

// Sums exact line integrals over the closed outline, the edge from last to first vertex included.
// An edge from x = 0 to x = 3 gives length 3, first moment 4.5 and second moment 9.
void Wire(const std::vector<TVector3>& P, TFaceSums& S) {
  const size_t n = P.size();
  for (size_t i = 0; i < n; ++i) {
    const TVector3& p = P[(i + n - 1) % n];
    const TVector3& q = P[i];
    const double L = (q - p).abs();
    S.m += L;
    for (int k = 0; k < 3; ++k) {
      const int j = (k + 1) % 3;
      const double pa = p[k + 1], qa = q[k + 1], pb = p[j + 1], qb = q[j + 1];
      S.f[k] += L * (pa + qa) / 2;
      S.sq[k] += L * (pa * pa + pa * qa + qa * qa) / 3;
      S.mix[k] += L * (2 * pa * pb + pa * qb + qa * pb + 2 * qa * qb) / 6;
    }
  }
}

void Triangle(const TVector3& P1, const TVector3& P2, const TVector3& P3, TFaceSums& S) {
  const TVector3 u = P1 - P3, v = P2 - P3;
  const double d = u * v;
  // Area from |u x v|^2 = u^2 v^2 - (u v)^2. For a sliver, rounding can make the difference
  // slightly negative, so it is cut at 0 before the root. Neither the normal nor the vertex order
  // matters here.
  const double A = 0.5 * std::sqrt(std::fmax(0.0, u.abs2() * v.abs2() - d * d));
  S.m += A;
  for (int k = 0; k < 3; ++k) {
    const int j = (k + 1) % 3;
    const double a1 = P1[k + 1], a2 = P2[k + 1], a3 = P3[k + 1];
    const double b1 = P1[j + 1], b2 = P2[j + 1], b3 = P3[j + 1];
    S.f[k] += A * (a1 + a2 + a3) / 3;
    // Exact for a flat triangle. With corners (0,0), (1,0), (0,1) the area is 1/2, the integral of
    // x^2 is 1/12 and that of xy is 1/24.
    S.sq[k] += A / 6 * (a1 * a1 + a2 * a2 + a3 * a3 + a1 * a2 + a1 * a3 + a2 * a3);
    S.mix[k] += A / 12 * (2 * a1 * b1 + a1 * b2 + a2 * b1 + a1 * b3 + 2 * a2 * b2 + a3 * b1 + a2 * b3 + a3 * b2 +
                          2 * a3 * b3);
  }
}

// Turns the plain second moments into an inertia tensor about the origin: sums of squares on the
// diagonal, negated products beside it, written to both halves to keep it symmetric. First and
// Second may be null when they are not wanted.
void Accumulate(const TFaceSums& S, double Sign, double& Measure, TVector3* First, TMatrix3* Second) {
  Measure += Sign * S.m;
  if (First)
    for (int k = 0; k < 3; ++k) (*First)[k + 1] += Sign * S.f[k];
  if (Second) {
    TMatrix3& J = *Second;
    J[1][1] += Sign * (S.sq[1] + S.sq[2]);
    J[2][2] += Sign * (S.sq[2] + S.sq[0]);
    J[3][3] += Sign * (S.sq[0] + S.sq[1]);
    J[1][2] -= Sign * S.mix[0], J[2][1] -= Sign * S.mix[0];
    J[2][3] -= Sign * S.mix[1], J[3][2] -= Sign * S.mix[1];
    J[3][1] -= Sign * S.mix[2], J[1][3] -= Sign * S.mix[2];
  }
}

}  // namespace

double AddFaceIntegrals(int n, const TVector3* Vertices, size_t VertexCount, const int32_t* Index,
                        const TVector3& Normal, int Mode, double& Measure, TVector3* First, TMatrix3* Second) {
  const int count = std::abs(n);
  std::vector<TVector3> P;
  P.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    if (Index) {
      // Indices count from 1 and their sign is ignored: 3 and -3 both mean Vertices[2]. Zero and
      // numbers past the end are dropped, so P can be shorter than count. Widening to 64 bits
      // first keeps the absolute value of the smallest int32_t from overflowing.
      const int64_t k = std::llabs(int64_t(Index[i]));
      if (k >= 1 && size_t(k) <= VertexCount) P.push_back(Vertices[k - 1]);
    } else if (size_t(i) < VertexCount) {
      P.push_back(Vertices[i]);
    }
  }
  TFaceSums S;
  // Small faces are integrated as triangles without using the normal; a quadrilateral is split
  // along the diagonal from its first to its third vertex.
  if (Mode == imSurface && (P.size() == 3 || P.size() == 4)) {
    Triangle(P[0], P[1], P[2], S);
    if (P.size() == 4) Triangle(P[0], P[2], P[3], S);
    Accumulate(S, 1, Measure, First, Second);
    return S.m;
  }
  if (P.size() < 2) return 0;
  if (Mode == imVolume) Volume(P, Normal, S);
  else if (Mode == imSurface) Surface(P, Normal, S);
  else if (Mode == imWire) Wire(P, S);
  // A negative n takes the contour away from the sums, which is how holes are cut out.
  const double sign = n < 0 ? -1 : 1;
  Accumulate(S, sign, Measure, First, Second);
  return sign * S.m;
}

// Integrates the mesh in its own units with unit density, then scales and adds to the caller's
// sums. Rc receives the first moment, not the centre, so contributions of several elements can be
// added and divided by the total mass at the end. An element without a mesh, or of kind GO, adds
// nothing and counts as success.
bool TGraphicElement::AddInertia(double& Mass, TVector3& Rc, TMatrix3& Inert, std::string* Message) {
  if (!datelem || fGrElementType == TGrElementKind::GO) return true;
  const double s = ObjectScale();
  double a = 0;
  // Volume, area and length of the mesh grow with the third, second and first power of the object
  // scale s.
  switch (SolidType) {
    case stSolid: a = Density * std::pow(s, 3); break;
    case stCaved: a = Density * SurfaceWidth * 0.001 * s * s; break;
    case stWired: a = Density * WireSection * 1e-6 * s; break;
  }
  // Gets the integral mode from the solid type by arithmetic, so the numbering of the two enums
  // must be kept in step.
  const int mode = 3 - int(SolidType);
  const DsplRec& m = *datelem;
  double M = 0;
  TVector3 F{};
  TMatrix3 J(0.0);
  const size_t nv = size_t(m.VertexCount());
  for (int f = 0; f < m.FaceCount(); ++f) {
    const DpolyRec& face = m.apoly[size_t(f)];
    // The smaller of the stated count and the real array length, so that a short index array is
    // not read past its end.
    const int n = std::min(face.d_npntp, int(face.d_apntp.size()));
    if (face.PolyOptions.Contains(poTesselator)) {
      // Here d_apntp holds pairs of a 0-based start and a vertex count, one pair per contour of
      // consecutive vertices. In volume mode 0, 6, 6, -5 means the contour of vertices 0 to 5 less
      // that of vertices 6 to 10.
      for (int j = 0; 2 * j + 1 < int(face.d_apntp.size()) && j < face.d_npntp; ++j) {
        const int32_t start = face.d_apntp[size_t(2 * j)], cnt = face.d_apntp[size_t(2 * j + 1)];
        if (start < 0 || size_t(start) >= nv) continue;
        AddFaceIntegrals(cnt, m.apnt.data() + start, nv - size_t(start), nullptr, face.normvect, mode, M, &F, &J);
      }
    } else if (n > 0) {
      AddFaceIntegrals(n, m.apnt.data(), nv, face.d_apntp.data(), face.normvect, mode, M, &F, &J);
    }
  }
  // A mesh whose faces are wound inwards gives a negative volume. All three results change sign
  // together, so it ends up with the same values as one wound outwards.
  if (M < 0) {
    M = -M;
    F = F * -1.0;
    J = J.mul_r(-1);
  }
  bool finite = std::isfinite(M) && std::isfinite(F.abs2());
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) finite = finite && std::isfinite(J[i][j]);
  // Tested before the caller's sums are touched: a mesh of no measure or with infinite or NaN
  // results leaves them as they were.
  if (!finite || M == 0) {
    if (Message) {
      std::string t = base::LocalisedStrings(61001);
      if (const size_t at = t.find("%s"); at != std::string::npos) t.replace(at, 2, Name());
      *Message = t;
    }
    return false;
  }
  Mass += M * a;
  // The first moment carries one more length than the mass and the inertia two. For a solid with s
  // = 2, mass, moment and inertia are multiplied by 8, 16 and 32 times the density.
  Rc = Rc + F * (a * s);
  Inert = Inert.add(J.mul_r(a * s * s));
  return true;
}

}  // namespace zq::graphics
