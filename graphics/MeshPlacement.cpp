// Rebuilding an element's mesh: the builder of its kind, then the placement
// into the graphic object's axes with bounds and face normals.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "graphics/GraphicElement.h"
#include "graphics/MeshBuilders.h"
#include "graphics/ProfiledBodies.h"
#include "model/object/ZQCustomObject.h"

namespace zq::graphics {

using numerics::TMatrix3;
using numerics::TVector3;

// Rebuilds an element's mesh and keeps its derived data. A table indexed by element kind picks a
// builder, which fills faces and local vertices; the placement then turns and shifts those into
// the graphic object's axes and divides them by the object's size. A rebuild first brings the
// position up to date, then builds, places, restores a position the builder set aside, and
// converts the selection points. The remaining functions work on the finished mesh: face boxes,
// degenerate marks, bounds and the joining of two meshes. Face entries count vertices from 1, and
// their sign is ignored when a vertex is looked up.
std::array<TMeshBuilder, 14> DefaultMeshBuilders() {
  std::array<TMeshBuilder, 14> b{};
  b[TGrElementKind::POLYGON] = BuildPolygon;
  b[TGrElementKind::ELLIPSE] = BuildEllipse;
  b[TGrElementKind::BAR] = BuildBar;
  b[TGrElementKind::SPRING] = BuildSpring;
  b[TGrElementKind::ELLIPSOID] = BuildEllipsoid;
  b[TGrElementKind::CYLINDER] = BuildCylinder;
  b[TGrElementKind::PARAMETRICAL] = BuildParametric;
  b[TGrElementKind::ZPARAMETRICAL] = BuildZParametric;
  b[TGrElementKind::SPRING3D] = BuildSpring3D;
  b[TGrElementKind::ASC] = BuildASC;
  b[TGrElementKind::PROFILED] = BuildProfiled;
  b[TGrElementKind::LINK] = BuildLink;
  b[TGrElementKind::PLATE] = BuildPlate;
  // GO has no mesh of its own.
  return b;
}

// The table is made on the first call and handed out by reference, so an entry replaced by a
// caller holds for later rebuilds.
std::array<TMeshBuilder, 14>& MeshBuilders() {
  static std::array<TMeshBuilder, 14> builders = DefaultMeshBuilders();
  return builders;
}

namespace {

// Starts inverted, so the first value fed sets both ends. A NaN fails both comparisons and leaves
// the range as it was.
struct TRange {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  void Feed(double v) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
};

void SetBounds(DsplRec& Mesh, TRange (&r)[3], bool Fed, double Scale) {
  for (int k = 0; k < 3; ++k) {
    if (!Fed) {
      r[k].Feed(-0.5);
      r[k].Feed(0.5);
    }
    Mesh.GabCenter[k + 1] = (r[k].lo + r[k].hi) / 2 * Scale;
    Mesh.Gabarites[k + 1] = (r[k].hi - r[k].lo) * 0.505 * Scale;
  }
}

int Sign(double v) { return (v > 0) - (v < 0); }

// The vertex of a face entry in V, or null for an entry 0 or out of range.
const TVector3* EntryOf(const std::vector<TVector3>& V, int32_t Entry) {
  // Widened before the absolute value is taken, since the lowest 32-bit integer has no positive
  // counterpart.
  const int64_t i = std::llabs(int64_t(Entry));
  return i >= 1 && i <= int64_t(V.size()) ? &V[size_t(i - 1)] : nullptr;
}

// The face normal from its corners: the first non-degenerate corner's
// cross product, turned by the sign of the sum of the signed corner angles.
TVector3 FaceNormal(const DpolyRec& F, const std::vector<TVector3>& V) {
  const int n = std::clamp(F.d_npntp, 0, int(F.d_apntp.size()));
  TVector3 N{};
  bool found = false;
  double S = 0;
  for (int j = 1; j <= n; ++j) {
    // Wraps 1-based corner numbers round the face: with n = 4, at(0) reads the last entry and
    // at(-1) the one before it.
    auto at = [&](int k) { return F.d_apntp[size_t(((k - 1) % n + n) % n)]; };
    const TVector3* A = EntryOf(V, at(j - 2));
    const TVector3* B = EntryOf(V, at(j - 1));
    const TVector3* C = EntryOf(V, at(j));
    if (!A || !B || !C) continue;
    const TVector3 e1 = *B - *A, e2 = *C - *B;
    const TVector3 c = e1 ^ e2;
    // Repeated or collinear corners have no direction of their own and add nothing to the sum.
    if (!(c.abs() > 0)) continue;
    if (!found) {
      N = c;
      found = true;
    }
    const double d = e1 * e2;
    double a = std::numbers::pi / 2;
    if (d != 0) {
      const double k = d / (e1.abs() * e2.abs());
      // The arctangent gives a negative angle for an obtuse turn, so pi is added: k = -0.5 gives
      // -60 degrees, then 120. The fabs keeps the root real when rounding takes k * k just over 1.
      a = std::atan(std::sqrt(std::fabs(1 - k * k)) / k);
      if (a < 0) a += std::numbers::pi;
    }
    // Turns against N count negative. In an L-shaped face five corners turn one way and one the
    // other; if the reflex corner was met first, the sum is -360 degrees and the normal is
    // flipped.
    S += Sign(c * N) * a;
  }
  if (!found) return TVector3{};
  TVector3 u = N * (1 / N.abs());
  return S < 0 ? u * -1.0 : u;
}

}  // namespace

// Takes Local in element axes and model units and leaves it empty. The builder's vertex normals
// must already be in the mesh, because they are turned here too.
void TGraphicElement::PlaceMesh(std::vector<TVector3>& Local) {
  if (!datelem) return;
  DsplRec& m = *datelem;
  model::TZQCustomObject* owner = GetElOwner();
  const double u = owner && owner->fObjectSize != 0 ? 1 / owner->fObjectSize : 1;
  const TMatrix3 M = Orientation();
  const TVector3 P = Position();
  const TVector3 ro1 = ElementPosition ? ElementPosition->nro1 : TVector3{};
  const TVector3 ro2 = ElementPosition ? ElementPosition->nro2 : TVector3{};
  m.GEcenter = P * u;
  m.GEorient = M;
  TRange r[3];
  m.npnt = int32_t(Local.size());
  m.apnt.assign(Local.size(), TVector3{});
  for (size_t i = 0; i < Local.size(); ++i) {
    // The ranges are taken before the vertex is overwritten, so the bounds stay in element axes.
    for (int k = 0; k < 3; ++k) r[k].Feed(Local[i][k + 1]);
    // Local now holds placed but unscaled points, which FaceNormal reads below; only apnt gets the
    // division by the object's size.
    Local[i] = M * (Local[i] + ro2) + ro1;
    m.apnt[i] = Local[i] * u;
  }
  for (TVector3& n : m.Normals) n = M * n;
  SetBounds(m, r, !Local.empty(), u);
  const int faces = m.FaceCount();
  for (int f = 0; f < faces; ++f) {
    DpolyRec& F = m.apoly[size_t(f)];
    // The entries of a tessellated face are start and count pairs, not corners, so the builder's
    // own normal and centre are transformed instead of being computed.
    if (F.PolyOptions.Contains(poTesselator)) {
      F.normvect = M * F.normvect;
      F.geocentr = (M * (F.geocentr + ro2) + ro1) * u;
      continue;
    }
    if (F.d_npntp < 2) continue;
    F.normvect = FaceNormal(F, Local);
    if (m.Normals.empty()) {
      F.NormIndxs.clear();
    } else {
      for (int32_t i : F.NormIndxs) {
        if (i < 1 || i > int32_t(m.Normals.size())) continue;
        TVector3& n = m.Normals[size_t(i - 1)];
        // A vertex normal left at zero takes the face's normal. The array is shared, so the first
        // face with a usable normal decides for later faces that refer to it.
        if (std::fabs(n[1]) <= 1e-12 && std::fabs(n[2]) <= 1e-12 && std::fabs(n[3]) <= 1e-12) n = F.normvect;
      }
    }
    TVector3 c{};
    const int n = std::clamp(F.d_npntp, 0, int(F.d_apntp.size()));
    for (int k = 0; k < n; ++k)
      if (const TVector3* v = m.EntryVertex(F.d_apntp[size_t(k)])) c = c + *v;
    F.geocentr = F.d_npntp > 1 ? c * (1.0 / F.d_npntp) : c;
    if (F.d_npntp == 4) {
      F.TexCoordX1 = 0, F.TexCoordY1 = 0, F.TexCoordX2 = 1, F.TexCoordY2 = 0;
      F.TexCoordX3 = 1, F.TexCoordY3 = 1, F.TexCoordX4 = 0, F.TexCoordY4 = 1;
    }
  }
  Local.clear();
}

// Swaps the first and third turns once; the flag set at the end keeps later rebuilds from swapping
// them back.
void TGraphicElement::TakeOldTurnOrder() {
  if (NewPosType || !ElementPosition) return;
  std::swap(ElementPosition->Angles[1], ElementPosition->Angles[3]);
  std::swap(ElementPosition->Axes[1], ElementPosition->Axes[3]);
  NewPosType = true;
}

void TGraphicElement::GetDataGraphElem(bool Refresh) {
  if (!Refresh || !Modified()) return;
  TakeOldTurnOrder();
  if (ElementPosition) {
    ElementPosition->Refresh();
    zElement = ElementPosition->Position()[3];
  }
  // Without input the old mesh and the modified mark both stay as they are.
  if (std::holds_alternative<std::monostate>(inpelem)) return;
  FreeGrDataElem();
  datelem = std::make_unique<DsplRec>();
  std::vector<TVector3> local;
  // A builder that places the element elsewhere for its build (links,
  // plates) sets its own position aside; it comes back on every way out.
  struct TRestorePosition {
    TGraphicElement& E;
    void operator()() {
      if (E.StoreElementPosition) E.ElementPosition = std::move(E.StoreElementPosition);
    }
    ~TRestorePosition() { (*this)(); }
  } restore{*this};
  if (fGrElementType >= 0 && fGrElementType <= TGrElementKind::ASC)
    if (TMeshBuilder build = MeshBuilders()[size_t(fGrElementType)])
      if (!build(*this, *datelem, local)) datelem.reset();
  // Cleared even when the builder failed and left no mesh.
  fModified = false;
  if (!datelem) return;
  // Bars skip the placement, so whatever BuildBar put in the mesh is final and the local array is
  // dropped.
  if (fGrElementType != TGrElementKind::BAR) PlaceMesh(local);
  // The mesh had to be placed under the builder's position; the element's own returns before the
  // selection points are converted.
  restore();
  for (TVector3& p : SelectionPoints) p = FromGEToGo(p);
  DsplRec& m = *datelem;
  if (m.FaceCount() == 0) {
    // A mesh without faces is drawn as one outline through all vertices.
    m.npoly = 1;
    m.apoly.assign(1, DpolyRec{});
    DpolyRec& F = m.apoly[0];
    F.d_npntp = m.npnt;
    F.d_apntp.resize(size_t(std::max(m.npnt, 0)));
    for (int32_t i = 0; i < m.npnt; ++i) F.d_apntp[size_t(i)] = i + 1;
  }
  if (gEdges)
    for (TEdgeCurve& c : *gEdges) c.ComputePoints(ObjectScale());
}

// Boxes each face in x and y. A face with no valid vertex keeps its minimum above its maximum.
void TGraphicElement::InitXYMinMax() {
  if (!datelem) return;
  DsplRec& m = *datelem;
  for (int f = 0; f < m.FaceCount(); ++f) {
    DpolyRec& F = m.apoly[size_t(f)];
    F.x_min = F.y_min = 1e10;
    F.x_max = F.y_max = -1e10;
    const int n = std::clamp(F.d_npntp, 0, int(F.d_apntp.size()));
    for (int k = 0; k < n; ++k)
      if (const TVector3* v = m.EntryVertex(F.d_apntp[size_t(k)])) {
        F.x_min = std::min(F.x_min, (*v)[1]);
        F.x_max = std::max(F.x_max, (*v)[1]);
        F.y_min = std::min(F.y_min, (*v)[2]);
        F.y_max = std::max(F.y_max, (*v)[2]);
      }
  }
}

// A face counts as degenerate until some corner stands off the line of its first edge. The cross
// product is edge length times distance, so an edge of 0.01 needs a corner more than 1e-4 away. If
// the first two corners coincide, the face stays degenerate.
void TGraphicElement::InitDegenerateFaces() {
  if (!datelem) return;
  DsplRec& m = *datelem;
  for (int f = 0; f < m.FaceCount(); ++f) {
    DpolyRec& F = m.apoly[size_t(f)];
    const int n = std::clamp(F.d_npntp, 0, int(F.d_apntp.size()));
    F.degenerate = true;
    if (n < 3) continue;
    const TVector3* V1 = m.EntryVertex(F.d_apntp[0]);
    const TVector3* V2 = m.EntryVertex(F.d_apntp[1]);
    if (!V1 || !V2) continue;
    const TVector3 e = *V2 - *V1;
    for (int j = 3; j <= n + 2; ++j) {
      const TVector3* Vj = m.EntryVertex(F.d_apntp[size_t((j - 1) % n)]);
      if (Vj && ((*Vj - *V1) ^ e).abs() > 1e-6) {
        F.degenerate = false;
        break;
      }
    }
  }
}

void ComputeMeshBounds(DsplRec& Mesh) {
  TRange r[3];
  for (int i = 0; i < Mesh.VertexCount(); ++i) {
    // Undoes the placement to measure in the mesh's own axes; the vertices are already scaled,
    // hence the factor 1 below.
    const TVector3 v = Mesh.GEorient.T_mul(Mesh.apnt[size_t(i)] - Mesh.GEcenter);
    for (int k = 0; k < 3; ++k) r[k].Feed(v[k + 1]);
  }
  SetBounds(Mesh, r, Mesh.VertexCount() > 0, 1);
}

// Moves Source's faces into Target and empties Source, so the two must be different meshes. Their
// vertices must share the same axes, as Source's own placement is dropped.
void AppendMesh(DsplRec& Target, DsplRec& Source) {
  const int32_t nv = Target.npnt, nn = Target.cNormals;
  // Cut or filled to the recorded count, so that the appended vertices start exactly at the offset
  // added to the entries.
  Target.apnt.resize(size_t(std::max(nv, 0)));
  Target.apnt.insert(Target.apnt.end(), Source.apnt.begin(), Source.apnt.begin() + Source.VertexCount());
  Target.npnt = int32_t(Target.apnt.size());
  Target.Normals.resize(size_t(std::max(nn, 0)));
  Target.Normals.insert(Target.Normals.end(), Source.Normals.begin(),
                        Source.Normals.begin() + std::clamp(Source.cNormals, 0, int(Source.Normals.size())));
  Target.cNormals = int32_t(Target.Normals.size());
  Target.apoly.resize(size_t(Target.FaceCount()));
  for (int f = 0; f < Source.FaceCount(); ++f) {
    DpolyRec F = std::move(Source.apoly[size_t(f)]);
    // The shift keeps the sign: after 8 vertices, 3 becomes 11 and -3 becomes -11, while 0 names
    // no vertex and stays.
    for (int32_t& i : F.d_apntp) i += i < 0 ? -nv : i > 0 ? nv : 0;
    for (int32_t& i : F.NormIndxs) i += nn;
    Target.apoly.push_back(std::move(F));
  }
  Target.npoly = int32_t(Target.apoly.size());
  Source = DsplRec{};
  ComputeMeshBounds(Target);
}

}  // namespace zq::graphics
