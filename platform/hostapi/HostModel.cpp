/*
 * Answers the host interfaces from a 3D document held as plain data, evaluates its curves, and
 * builds the object graph. The document makes each object through Make, which keeps ownership, so
 * the pointers linking features, parts, entities and mates are non-owning and last as long as the
 * document. Builders attach new features to an owner feature, and the tree formed this way is what
 * sub-feature and component queries read. Attributes sit in one document-wide list, and features
 * hold only references into it, which the API object resolves through its current document.
 */
#include "platform/hostapi/HostModel.h"

#include <cmath>
#include <cstdio>

#include "platform/rtl/Encoding.h"

namespace zq::platform {

void THostModelPlacement::GetOrigin(double& X, double& Y, double& Z) {
  X = Origin.x;
  Y = Origin.y;
  Z = Origin.z;
}

// Answers a point, not a direction: with origin (5, 0, 0) and the default axes, axis 0 gives (6,
// 0, 0), so a caller subtracts the origin. Any Axis other than 0 selects Y.
void THostModelPlacement::GetAxisPoint(int Axis, double& X, double& Y, double& Z) {
  const TVec3d& a = Axis == 0 ? XAxis : YAxis;
  X = Origin.x + a.x;
  Y = Origin.y + a.y;
  Z = Origin.z + a.z;
}

std::optional<std::vector<IHostFeature*>> THostModelFeature::GetSubFeatures(int, int) {
  // No collection at all is a different answer from an empty one, which a feature without children
  // gives.
  if (!HasSubFeatures) return std::nullopt;
  return std::vector<IHostFeature*>(Subs.begin(), Subs.end());
}

std::optional<std::vector<IHostEntity*>> THostModelFeature::GetEntities(int Kind) {
  const auto it = Entities.find(Kind);
  if (it == Entities.end()) return std::nullopt;
  return it->second;
}

void THostModelMesh::GetVertex(int Index, float& X, float& Y, float& Z) {
  // at() throws std::out_of_range for a bad index; a negative one converts to a huge size_t and
  // throws too.
  const auto& v = Vertices.at(size_t(Index));
  X = v[0];
  Y = v[1];
  Z = v[2];
}

void THostModelMesh::GetTriangle(int Index, int& Count, int Indices[3]) {
  const auto& t = Triangles.at(size_t(Index));
  Count = 3;
  for (int i = 0; i < 3; ++i) Indices[i] = t[size_t(i)];
}

namespace {

// The point of a rational B-spline at t (de Boor); the host's degree is the
// order, the polynomial degree plus one.
TVec3d NurbsPoint(const THostNurbs& N, double t) {
  const int p = N.Degree - 1;
  const int n = int(N.Points.size() / 3);
  if (n == 0 || p < 1 || int(N.Knots.size()) < n + p + 1) return {};
  const std::vector<double>& U = N.Knots;
  // The curve is defined only between knots p and n, so t is clamped to that range rather than
  // extrapolated.
  t = std::fmax(U[size_t(p)], std::fmin(U[size_t(n)], t));
  // Finds the knot span holding t. Stopping at n - 1 keeps the end parameter in the last span:
  // order 3 with 3 points and knots 0,0,0,1,1,1 gives p = 2, n = 3, and k stays 2 even at t = 1.
  int k = p;
  while (k < n - 1 && t >= U[size_t(k + 1)]) ++k;
  std::vector<std::array<double, 4>> d(size_t(p + 1));
  for (int j = 0; j <= p; ++j) {
    const size_t i = size_t(j + k - p);
    // Points are blended in homogeneous form, coordinates multiplied by weight, and divided by the
    // blended weight at the end. A point without a weight counts as 1.
    const double w = i < N.Weights.size() ? N.Weights[i] : 1.0;
    d[size_t(j)] = {N.Points[3 * i] * w, N.Points[3 * i + 1] * w, N.Points[3 * i + 2] * w, w};
  }
  // Each round blends neighbours in place. j runs downwards because d[j - 1] must still hold the
  // previous round's value. In the example above, t = 0.5 makes every ratio 0.5 and weighs the
  // three points 0.25, 0.5, 0.25.
  for (int r = 1; r <= p; ++r)
    for (int j = p; j >= r; --j) {
      const double a0 = U[size_t(j + k - p)], a1 = U[size_t(j + 1 + k - r)];
      // Repeated knots make the interval empty; the ratio is then 0 instead of a division by zero.
      const double a = a1 > a0 ? (t - a0) / (a1 - a0) : 0;
      for (int c = 0; c < 4; ++c) d[size_t(j)][size_t(c)] = (1 - a) * d[size_t(j - 1)][size_t(c)] + a * d[size_t(j)][size_t(c)];
    }
  const auto& q = d[size_t(p)];
  const double w = q[3] != 0 ? q[3] : 1;
  return {q[0] / w, q[1] / w, q[2] / w};
}

}  // namespace

void THostModelCurve::CurvePointAt(double T, double& X, double& Y, double& Z) {
  TVec3d p;
  switch (Kind) {
    case THostCurveKind::Line: {
      // Maps TMin..TMax onto Start..End: with a range of 2 to 6, T = 3 gives s = 0.25. T is not
      // clamped, so values outside extend the line; an empty range yields Start.
      const double s = TMax > TMin ? (T - TMin) / (TMax - TMin) : 0;
      p = {Start.x + s * (End.x - Start.x), Start.y + s * (End.y - Start.y), Start.z + s * (End.z - Start.z)};
      break;
    }
    case THostCurveKind::Arc:
    case THostCurveKind::Circle:
    case THostCurveKind::Ellipse: {
      // T is in radians here, unlike the Angle field, which is in degrees and plays no part in
      // evaluation. The axes are used unnormalised, so their lengths scale the radii.
      const double a = Radius * std::cos(T);
      const double b = (Kind == THostCurveKind::Ellipse ? Radius2 : Radius) * std::sin(T);
      const TVec3d &o = Placement.Origin, &x = Placement.XAxis, &y = Placement.YAxis;
      p = {o.x + a * x.x + b * y.x, o.y + a * x.y + b * y.y, o.z + a * x.z + b * y.z};
      break;
    }
    case THostCurveKind::Nurbs:
      p = NurbsPoint(Nurbs, T);
      break;
  }
  X = p.x;
  Y = p.y;
  Z = p.z;
}

void THostModelCurve::GetLinePoints(double S[3], double E[3]) {
  S[0] = Start.x;
  S[1] = Start.y;
  S[2] = Start.z;
  E[0] = End.x;
  E[1] = End.y;
  E[2] = End.z;
}

IHostCurve* THostModelEdge::GetCurve() {
  if (Throws) throw EHostCallFailed("the host cannot read the edge");
  return Curve;
}

IHostMesh* THostModelFace::GetMesh() {
  if (Throws) throw EHostCallFailed("the host cannot read the face");
  return &Mesh;
}

// Does not consult Throws, so a face told to fail still lists its edges.
std::vector<IHostEdge*> THostModelFace::GetEdgeCollection() { return {Edges.begin(), Edges.end()}; }

IHostPart* THostModelPart::GetSubPart(int Index) {
  return Index >= 0 && size_t(Index) < SubParts.size() ? SubParts[size_t(Index)] : nullptr;
}

std::optional<std::vector<IHostBody*>> THostModelPart::GetBodyCollection() {
  // A part without bodies answers no collection, never an empty one.
  if (Bodies.empty()) return std::nullopt;
  return std::vector<IHostBody*>(Bodies.begin(), Bodies.end());
}

void THostModelPart::GetColor(uint32_t& C, double F[6]) {
  C = Colour;
  for (int i = 0; i < 6; ++i) F[i] = Factors[i];
}

void THostModelPoint::GetCoordinates(double& X, double& Y, double& Z) {
  X = At.x;
  Y = At.y;
  Z = At.z;
}

bool THostModelMate::GetMateGeometry(int S, int& K, std::vector<double>& Values) {
  // Side 2 is the second side; any other number means the first. When false is returned, K and
  // Values are left untouched.
  const THostMateSide& side = Side[S == 2 ? 1 : 0];
  if (!side.HasGeometry) return false;
  K = side.GeometryKind;
  Values = side.Values;
  return true;
}

IHostEntity* THostModelMate::GetMatedObject(int S) { return Side[S == 2 ? 1 : 0].Object; }

IHostMate* THostModelMates::GetMate(int Index) {
  return Index >= 0 && size_t(Index) < Mates.size() ? Mates[size_t(Index)] : nullptr;
}

// ---------------------------------------------------------------- document

THostModelDocument::THostModelDocument() {
  // The top part must exist before its feature, which points back to it. That feature is the root
  // under which top-level components are attached.
  Top = Make<THostModelPart>();
  Top->Detail = false;
  Top->Feature = NewFeature("", 0, nullptr, Top);
}

std::optional<std::vector<IHostPart*>> THostModelDocument::GetPartCollection(int) {
  if (!HasPartCollection) return std::nullopt;
  std::vector<IHostPart*> parts;
  // Lists direct children of the root only; deeper components are reached through their parent's
  // GetSubPart.
  for (THostModelFeature* f : Top->Feature->Subs)
    if (f && f->Kind == hfComponent) parts.push_back(dynamic_cast<IHostPart*>(f->Object));
  return parts;
}

THostModelFeature* THostModelDocument::NewFeature(const std::string& Name, int Kind, THostModelFeature* Owner,
                                                  IHostObject* Object) {
  THostModelFeature* f = Make<THostModelFeature>();
  f->Name = Name;
  f->Kind = Kind;
  f->Owner = Owner;
  f->Object = Object;
  // Without an owner the feature is in no tree, though the document still owns it.
  if (Owner) Owner->Subs.push_back(f);
  return f;
}

THostModelPart* THostModelDocument::NewComponent(const std::string& Name, THostModelFeature* Owner, bool Detail) {
  THostModelPart* p = Make<THostModelPart>();
  p->Name = Name;
  p->FileName = Name + (Detail ? ".m3d" : ".a3d");
  p->Detail = Detail;
  p->Feature = NewFeature(Name, hfComponent, Owner, p);
  // A component is recorded twice: as a feature under Owner and in the owning part's SubParts. The
  // second happens only if Owner's object is a part.
  if (auto* owner = Owner ? dynamic_cast<THostModelPart*>(Owner->Object) : nullptr) owner->SubParts.push_back(p);
  return p;
}

THostModelEntity* THostModelDocument::NewEntity(int Kind, THostModelFeature* Owner, IHostObject* Definition,
                                                const std::string& Name) {
  THostModelEntity* e = Make<THostModelEntity>();
  e->Kind = Kind;
  e->Definition = Definition;
  e->ParentFeature = Owner;
  // The entity's own feature goes under Owner, while ParentFeature names Owner itself. Owner's
  // Entities map is not filled, so GetEntities will not find the entity unless it is added there
  // separately.
  NewFeature(Name, hfEntity, Owner, e);
  return e;
}

THostModelMate* THostModelDocument::NewMate(const std::string& Name, int Kind, THostModelMates* Group) {
  THostModelMate* m = Make<THostModelMate>();
  m->Feature = NewFeature(Name, 0, nullptr, nullptr);
  m->Kind = Kind;
  (Group ? Group : &Mates)->Mates.push_back(m);
  return m;
}

void THostModelDocument::AddAttribute(THostModelFeature* Feature, const std::string& TypeName, int Key1) {
  THostAttribute a;
  a.Keys[0] = Key1;
  a.TypeName = TypeName;
  fAttributes.push_back(a);
  // Taken after the push, the size is the new index plus one, which leaves 0 free to mean no
  // attribute.
  Feature->Attributes.push_back(uintptr_t(fAttributes.size()));
}

int THostModelDocument::AttrKeysInfo(uintptr_t Reference, int& K1, int& K2, int& K3, int& K4,
                                     double& TypeNumber) const {
  // Failure returns 0 and leaves the outputs unset. Reference 2 reads index 1 and reports type
  // number 2.0, which AttrType turns back into the same entry; two attributes sharing a type name
  // therefore still get different numbers.
  if (Reference == 0 || Reference > fAttributes.size()) return 0;
  const THostAttribute& a = fAttributes[Reference - 1];
  K1 = a.Keys[0];
  K2 = a.Keys[1];
  K3 = a.Keys[2];
  K4 = a.Keys[3];
  // Type numbers are the attribute's position; its name is its type's.
  TypeNumber = double(Reference);
  return 1;
}

int THostModelDocument::AttrType(double TypeNumber, std::string& TypeName) const {
  // The number arrives as a double, so it is rounded to the nearest position before the range
  // check.
  const double i = std::nearbyint(TypeNumber);
  if (i < 1 || i > double(fAttributes.size())) return 0;
  TypeName = fAttributes[size_t(i) - 1].TypeName;
  return 1;
}

void THostModelApi::Message(const char* AnsiText) {
  std::fprintf(stderr, "%s\n", AnsiToUtf8(AnsiText ? AnsiText : "").c_str());
}

int THostModelApi::GetAttrKeysInfo(uintptr_t Attribute, int& K1, int& K2, int& K3, int& K4, double& TypeNumber) {
  return Document ? Document->AttrKeysInfo(Attribute, K1, K2, K3, K4, TypeNumber) : 0;
}

int THostModelApi::ksGetAttrType(double TypeNumber, const char*, std::string& TypeName) {
  return Document ? Document->AttrType(TypeNumber, TypeName) : 0;
}

}  // namespace zq::platform
