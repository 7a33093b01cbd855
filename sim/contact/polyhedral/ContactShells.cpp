/*
 * Builds and tests the sphere and box shells that bound contact polyhedra, so that pairs which
 * cannot touch are dropped early. The box builders fill sizes, axes and corners in the body frame.
 * A later update carries these through the body position into the global values that the
 * intersection tests read. That update is lazy: a flag raised for a whole shell list makes the
 * next request recompute, and further requests do nothing until it is raised again. A true result
 * only means that the shells did not part the pair.
 */
#include "sim/contact/polyhedral/ContactShells.h"

#include <cmath>

#include "numerics/DyxLin.h"
#include "numerics/RowMatrices.h"
#include "sim/contact/polyhedral/ContactPrimitives.h"
#include "sim/contact/polyhedral/PrimitiveSets.h"

namespace zq::sim::polyhedral {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {
constexpr double ShellTolerance = 1e-8;

// Without a body position the body frame is taken as the global frame, so values pass through
// unchanged.
TVector3 ToCS0(const TBodyPosition* p, const TVector3& v) { return p ? p->PointToCS0(v) : v; }
TVector3 VectorToCS0(const TBodyPosition* p, const TVector3& v) { return p ? p->VectorToCS0(v) : v; }
}  // namespace

// The position is ignored while the flag is down, so after a body moves SetNeedUpdateForAll(true)
// must come before the next query, or the old global values stay in use.
void TShellCustom::UpdateData(const TBodyPosition* aPosition) {
  if (!fShellNeedUpdate) return;
  UpdateFromBodyPosition(aPosition);
  fShellNeedUpdate = false;
}

// ---- sphere

TShellSphere::TShellSphere(TShellList* aOwner) : TShellCustom(aOwner) { fShellType = csSphere; }

void TShellSphere::UpdateFromBodyPosition(const TBodyPosition* aPosition) { Center0 = ToCS0(aPosition, CenterBodyCS); }

// Reads Center0 as it stands, unlike the box test, which refreshes both sides itself; both spheres
// must be updated beforehand. The comparison is strict: radii 1 and 2 at distance 3 count as
// apart.
bool TShellSphere::IsIntersectedBy(TShellCustom& aShell) {
  const TShellSphere* other = AsSphere(&aShell);
  if (!other) return true;  // shells of other kinds cannot part the pair
  return (Center0 - other->Center0).abs() < R + other->R;
}

void TShellSphere::Assign(const TShellSphere& aSphere) {
  Center = aSphere.Center;
  Center0 = aSphere.Center0;
  R = aSphere.R;
}

// ---- box

TShellBox::TShellBox(TShellList* aOwner) : TShellCustom(aOwner) { fShellType = csBox; }

void TShellBox::UpdateFromBodyPosition(const TBodyPosition* aPosition) {
  Center.Point0 = ToCS0(aPosition, Center.PointBodyCS);
  for (TShellPoint& v : Vertices) v.Point0 = ToCS0(aPosition, v.PointBodyCS);
  // Normals are directions, so they go through the vector conversion and not the point conversion
  // used for the centre and corners.
  for (int i = 0; i < 3; ++i) Normals0[size_t(i)] = VectorToCS0(aPosition, Normals[size_t(i)]);
}

bool TShellBox::IsIntersectedBy(TShellCustom& aShell) {
  TShellBox* other = AsBox(&aShell);
  if (!other) return true;
  // Both boxes must be current before either test, since these read only global centres and
  // normals. Each box takes the position from its own list; a box without an owner is treated as
  // already global.
  UpdateData(fOwner ? fOwner->BodyPosition() : nullptr);
  other->UpdateData(other->fOwner ? other->fOwner->BodyPosition() : nullptr);
  return IntersectsByAxisLines(*other) && IntersectsBySeparatingAxes(*other);
}

// Radius of the cylinder around the longest axis that encloses the box: half sizes 3, 4, 12 with
// axis 2 give sqrt(9 + 16) = 5. With no axis chosen it is the half diagonal, here 13.
double TShellBox::GetCapsuleRadius() const {
  if (BiggestSizeAxisIndex < 0) return std::sqrt(SemiSizes[0] * SemiSizes[0] + SemiSizes[1] * SemiSizes[1] +
                                                 SemiSizes[2] * SemiSizes[2]);
  double s = 0;
  for (int i = 0; i < 3; ++i)
    if (i != BiggestSizeAxisIndex) s += SemiSizes[size_t(i)] * SemiSizes[size_t(i)];
  return std::sqrt(s);
}

// Each box lies inside an endless cylinder around its longest axis, so if the two axis lines are
// farther apart than the radii together, the boxes cannot meet. It ignores the boxes' lengths and
// can therefore only rule a pair out.
bool TShellBox::IntersectsByAxisLines(const TShellBox& aBox) const {
  if (BiggestSizeAxisIndex < 0 || aBox.BiggestSizeAxisIndex < 0) return true;
  const TVector3 p = Center.Point0 - aBox.Center.Point0;
  const TVector3& a = Normals0[size_t(BiggestSizeAxisIndex)];
  const TVector3& b = aBox.Normals0[size_t(aBox.BiggestSizeAxisIndex)];
  const TVector3 v = a.x(b);
  const double lv = v.abs();
  // For skew lines the distance is the projection of p on the common normal. For nearly parallel
  // lines v vanishes and cannot be divided by, so the part of p perpendicular to a is used
  // instead; this relies on a having unit length.
  const double d = lv > ShellTolerance ? std::fabs(p * v) / lv : (p - a * (p * a)).abs();
  return GetCapsuleRadius() + aBox.GetCapsuleRadius() >= d;
}

// Looks for a direction along which the projections of the two boxes leave a gap; one such
// direction is enough to return false. R holds the axes of aBox expressed in this box's axes, and
// t the centre offset in the same axes.
bool TShellBox::IntersectsBySeparatingAxes(const TShellBox& aBox) const {
  const auto& A = Normals0;
  const auto& B = aBox.Normals0;
  const auto& a = SemiSizes;
  const auto& b = aBox.SemiSizes;
  const TVector3 T = aBox.Center.Point0 - Center.Point0;
  double R[3][3], AR[3][3], t[3];
  for (int i = 0; i < 3; ++i) {
    t[i] = T * A[size_t(i)];
    for (int j = 0; j < 3; ++j) {
      R[i][j] = A[size_t(i)] * B[size_t(j)];
      AR[i][j] = std::fabs(R[i][j]);
    }
  }
  // When two axes are parallel their cross product is zero, and both sides of the edge test shrink
  // to rounding noise. The slack keeps that noise from being taken for a gap.
  const double eps = ShellTolerance;
  // This box's axes, with twice its own half extent.
  for (int i = 0; i < 3; ++i)
    if (std::fabs(t[i]) > 2 * a[size_t(i)] + b[0] * AR[i][0] + b[1] * AR[i][1] + b[2] * AR[i][2] + eps) return false;
  for (int j = 0; j < 3; ++j) {
    const double s = t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j];
    if (std::fabs(s) > a[0] * AR[0][j] + a[1] * AR[1][j] + a[2] * AR[2][j] + b[size_t(j)] + eps) return false;
  }
  // Directions perpendicular to one axis of each box, which find gaps between crossing edges. The
  // products are written out: for i = 0, j = 0 the left side is |t[2] * R[1][0] - t[1] * R[2][0]|.
  for (int i = 0; i < 3; ++i) {
    const int k = (i + 1) % 3, l = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int m = (j + 1) % 3, n = (j + 2) % 3;
      const double lhs = std::fabs(t[l] * R[k][j] - t[k] * R[l][j]);
      const double rhs = a[size_t(k)] * AR[l][j] + a[size_t(l)] * AR[k][j] + b[size_t(m)] * AR[i][n] +
                         b[size_t(n)] * AR[i][m] + eps;
      if (lhs > rhs) return false;
    }
  }
  return true;
}

// Equal sizes keep the lower index: half sizes 2, 5, 5 give axis 1.
void TShellBox::SetBiggestSizeAxisIndex() {
  BiggestSizeAxisIndex = 0;
  for (int i = 1; i < 3; ++i)
    if (SemiSizes[size_t(i)] > SemiSizes[size_t(BiggestSizeAxisIndex)]) BiggestSizeAxisIndex = i;
}

// Needs the final body-frame centre, normals and half sizes. With half sizes 1, 2, 3, corner 1 is
// the centre - 1 * n0 - 2 * n1 + 3 * n2. The corner order differs from that of InitByGabariteBox,
// so a corner number does not mean the same corner in both.
void TShellBox::InitVertexBySemiNormal() {
  static const int signs[8][3] = {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1},
                                  {1, -1, -1},  {1, -1, 1},  {1, 1, 1},  {1, 1, -1}};
  for (int k = 0; k < 8; ++k) {
    TVector3 p = Center.PointBodyCS;
    for (int i = 0; i < 3; ++i) p += Normals[size_t(i)] * (signs[k][i] * SemiSizes[size_t(i)]);
    Vertices[size_t(k)].PointBodyCS = p;
  }
}

namespace {
// C += d d^T, element by element.
void AddCovariation(TMatrix3& C, const TVector3& d) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) C[i][j] += d[i] * d[j];
}
}  // namespace

// Only the axes come from C, so its scale does not matter; the sizes come from projecting the
// points, so the box encloses them. The choice of c does not move the final box for given axes,
// because the centre is shifted to the middle of the extents.
void TShellBox::InitByCovariance(const TMatrix3& C, const TVector3& c, std::span<const TVector3> Points) {
  Center.PointBodyCS = c;
  Normals = SymmetricEigenvectors(C);
  // The starting limits assume projections within 1e10 of c.
  double lo[3] = {1e10, 1e10, 1e10}, hi[3] = {-1e10, -1e10, -1e10};
  for (const TVector3& v : Points)
    for (int i = 0; i < 3; ++i) {
      const double s = (v - c) * Normals[size_t(i)];
      lo[i] = std::min(lo[i], s);
      hi[i] = std::max(hi[i], s);
    }
  for (int i = 0; i < 3; ++i) {
    // Without points the limits would still be the starting values; zeroing them collapses the box
    // onto c.
    if (Points.empty()) lo[i] = hi[i] = 0;
    SemiSizes[size_t(i)] = (hi[i] - lo[i]) / 2;
    Center.PointBodyCS += Normals[size_t(i)] * ((hi[i] + lo[i]) / 2);
  }
  InitVertexBySemiNormal();
  SetBiggestSizeAxisIndex();
}

void TShellBox::InitByPolyhedron(const TContactPolyhedron& aPolyhedron) {
  std::vector<TVector3> points;
  points.reserve(aPolyhedron.Vertices.size());
  for (const TCustomVertex* v : aPolyhedron.Vertices) points.push_back(v->PointBodyCS);
  InitByBodyPoints(points);
}

void TShellBox::InitByBodyPoints(std::span<const TVector3> Points) {
  fPolyhedron = nullptr;
  TVector3 c(0.0);
  for (const TVector3& p : Points) c += p;
  if (!Points.empty()) c = c / double(Points.size());
  TMatrix3 C = GetCovariationMatrix(Points, c);
  if (!Points.empty()) C = C * (1.0 / double(Points.size()));
  // The points are in the body frame, so the principal axes found are
  // body-frame axes already: they are not turned by the polyhedron's own
  // placement again.
  InitByCovariance(C, c, Points);
}

// Takes the axes from the faces instead of fitting them, so the polyhedron must really be a box
// with eight vertices, and its body-frame points and normals must already be set.
void TShellBox::InitByPolyhedronAsBox(TContactPolyhedron& aPolyhedron) {
  fPolyhedron = &aPolyhedron;
  TVector3 c(0.0);
  for (size_t k = 0; k < 8 && k < aPolyhedron.Vertices.size(); ++k) {
    const TCustomVertex& v = *aPolyhedron.Vertices[k];
    Vertices[k] = TShellPoint{v.Point, v.PointBodyCS, v.Point0};
    c += Vertices[k].PointBodyCS;
  }
  Center.Point = TVector3(0.0);
  Center.PointBodyCS = c / 8.0;
  const TFaces& F = aPolyhedron.Faces;
  if (F.empty()) return;
  // Picks three faces with mutually non-parallel normals: face 0, the first face not parallel to
  // it, then one parallel to neither. The faces skipped before the second are parallel to face 0,
  // so the last search can start after it.
  int chosen[3] = {0, -1, -1};
  const TVector3 n0 = F[0]->NormalBodyCS;
  for (size_t i = 1; i < F.size() && chosen[1] < 0; ++i)
    if (n0.x(F[i]->NormalBodyCS).abs() > ShellTolerance) chosen[1] = int(i);
  for (size_t i = size_t(std::max(chosen[1], 0)) + 1; chosen[1] >= 0 && i < F.size() && chosen[2] < 0; ++i)
    if (n0.x(F[i]->NormalBodyCS).abs() > 0.001 && F[size_t(chosen[1])]->NormalBodyCS.x(F[i]->NormalBodyCS).abs() > 0.001)
      chosen[2] = int(i);
  for (int j = 0; j < 3; ++j) {
    // A direction that was not found leaves the previous normal and half size in place.
    if (chosen[j] < 0) continue;
    const TCustomFace* f = F[size_t(chosen[j])];
    Normals[size_t(j)] = f->NormalBodyCS;
    // Distance from the centre to the face plane, the same for whichever vertex of the face is
    // used. It is positive because face normals point outwards.
    SemiSizes[size_t(j)] = f->Vertices.empty() ? 0 : (f->Vertices[0]->PointBodyCS - Center.PointBodyCS) * Normals[size_t(j)];
  }
  SetBiggestSizeAxisIndex();
}

// Takes the extents along the primitive's own axes, then carries them to the body frame through
// its Position. Extents (0, 0, 0) to (2, 4, 6) give a local centre (1, 2, 3) and half sizes 1, 2,
// 3.
void TShellBox::InitByGabariteBox(TContactPolyhedron& aPolyhedron) {
  fPolyhedron = nullptr;
  TVector3 lo, hi;
  aPolyhedron.GetGabarites(lo, hi);
  Center.Point = (lo + hi) * 0.5;
  const double xs[2] = {lo[1], hi[1]}, ys[2] = {lo[2], hi[2]}, zs[2] = {lo[3], hi[3]};
  static const int corner[8][3] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0},
                                   {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}};
  for (int k = 0; k < 8; ++k) Vertices[size_t(k)].Point = TVector3(xs[corner[k][0]], ys[corner[k][1]], zs[corner[k][2]]);
  for (int i = 0; i < 3; ++i) SemiSizes[size_t(i)] = std::fabs(hi[i + 1] - lo[i + 1]) / 2;
  // Must stay alive through the conversions below, which all have to yield body-frame values.
  TBodyCSOnlyScope bodyFrame;
  Center.PointBodyCS = aPolyhedron.Position.PointToCS0(Center.Point);
  for (TShellPoint& v : Vertices) v.PointBodyCS = aPolyhedron.Position.PointToCS0(v.Point);
  for (int i = 0; i < 3; ++i) {
    TVector3 e(0.0);
    e[i + 1] = 1;
    Normals[size_t(i)] = aPolyhedron.Position.VectorToCS0(e);
  }
  SetBiggestSizeAxisIndex();
}

// Fits one box around the vertices of all polyhedra in the set; other primitives are skipped. The
// box shells of the polyhedra, at index 1, must be built first, since each scatter is taken about
// that box's centre, or about the origin where there is none.
void TShellBox::InitByPrimitives(TCustomContactPrimitives& aPrimitives) {
  fPolyhedron = nullptr;
  TVector3 c(0.0);
  TMatrix3 C(0.0);
  std::vector<TVector3> points;
  int boxes = 0;
  for (int k = 0; k < aPrimitives.Count(); ++k) {
    auto* p = dynamic_cast<TContactPolyhedron*>(aPrimitives.Primitives(k));
    if (!p) continue;
    const auto* box = p->Shells.Count() > 1 ? dynamic_cast<const TShellBox*>(p->Shells[1]) : nullptr;
    const TVector3 own = box ? box->Center.PointBodyCS : TVector3(0.0);
    c += own;
    ++boxes;
    C = C + GetCovariationMatrix(*p, own);
    for (const TCustomVertex* v : p->Vertices) points.push_back(v->PointBodyCS);
  }
  if (boxes > 0) c = c / double(boxes);
  if (!points.empty()) C = C * (1.0 / double(points.size()));
  // The set's body step leaves body-frame axes as they are.
  InitByCovariance(C, c, points);
}

// Returns the plain sum; dividing by the number of points is left to the caller.
TMatrix3 GetCovariationMatrix(const TContactPolyhedron& aPolyhedron, const TVector3& c) {
  TMatrix3 C(0.0);
  for (const TCustomVertex* v : aPolyhedron.Vertices) AddCovariation(C, v->PointBodyCS - c);
  return C;
}

TMatrix3 GetCovariationMatrix(std::span<const TVector3> Points, const TVector3& c) {
  TMatrix3 C(0.0);
  for (const TVector3& p : Points) AddCovariation(C, p - c);
  return C;
}

// Returns orthonormal axes even if the solver fails or its vectors are degenerate; the coordinate
// axes are then the fallback.
std::array<TVector3, 3> SymmetricEigenvectors(const TMatrix3& C) {
  std::array<TVector3, 3> axes{TVector3(1, 0, 0), TVector3(0, 1, 0), TVector3(0, 0, 1)};
  double rows[3][3];
  numerics::VectRPtr rowPtr[3], vectors[3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) rows[i][j] = C[i + 1][j + 1];
    rowPtr[i] = numerics::VectRPtr(rows[i]);
  }
  double values[3];
  int wanted = -1;
  double maxFrequency = -1;
  const bool ok = numerics::QREigenSolve(3, numerics::VectRPtr(values), numerics::MatrRPtr(rowPtr),
                                         numerics::MatrRPtr(vectors), true, &wanted, &maxFrequency, false, nullptr,
                                         nullptr);
  if (ok && wanted == 3) {
    std::array<TVector3, 3> found;
    for (int k = 0; k < 3; ++k) found[size_t(k)] = TVector3(vectors[k][1], vectors[k][2], vectors[k][3]);
    // Unit and mutually orthogonal, in the solver's (ascending) order: a
    // repeated eigenvalue may give vectors that only span its space.
    bool good = true;
    for (int k = 0; k < 3 && good; ++k) {
      TVector3 v = found[size_t(k)];
      // Removes the parts along the axes already accepted: after (1, 0, 0), the vector (0.6, 0.8,
      // 0) becomes (0, 0.8, 0) and is scaled to (0, 1, 0).
      for (int j = 0; j < k; ++j) v = v - found[size_t(j)] * (v * found[size_t(j)]);
      const double l = v.abs();
      // Written as a negation so that a NaN length is rejected too.
      if (!(l > 1e-12)) good = false;
      else found[size_t(k)] = v / l;
    }
    if (good) axes = found;
  }
  // Runs on failure as well as success; the axes were copied out above, so nothing returned refers
  // to these vectors.
  for (numerics::VectRPtr& v : vectors) numerics::FreeVec(v);
  return axes;
}

// ---- TShellList

bool TShellList::IsIntersectedBy(TShellList& aList) {
  // Shells are compared only with the shell at the same index, so both lists must hold their kinds
  // in the same order for a pair to be parted. Surplus shells of the longer list are ignored, and
  // an empty list gives true.
  for (int i = 0; i < Count() && i < aList.Count(); ++i)
    if (!Get(i)->IsIntersectedBy(*aList.Get(i))) return false;
  return true;
}

void TShellList::SetNeedUpdateForAll(bool Value) {
  for (TShellCustom* s : *this) s->fShellNeedUpdate = Value;
}

// The owner link is what lets a box shell find its body position during an intersection test.
int TShellList::AddShell(TShellCustom* aShell) {
  aShell->SetOwner(this);
  return Add(aShell);
}

}  // namespace zq::sim::polyhedral
