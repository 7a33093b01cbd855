/*
 * Turns the overlap of polyhedra into point forces and carries those forces from step to step.
 * DoNearContact clips the edges of each body by the other and keeps one record per touching pair;
 * ApplyContactForces then places points along the clipped segments, finds the face each one meets
 * and sets up its force. Points that persist share the force of the previous step's record until
 * DoSingleStepEnd hands over ownership and swaps the two record lists. Records, points, forces and
 * lists are recycled through shared stores, so releasing them in the right order matters.
 */
#include "sim/contact/polyhedral/ClippingForces.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "model/bodies/Body.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "sim/contact/pointsets/SimContPlanePoint.h"
#include "model/object/ZQMBSObject.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"

namespace zq::sim::polyhedral {

using numerics::TMatrix3;
using numerics::TVector3;

T3DClippingForces* Global3DContactForces = nullptr;
std::vector<TNumericContPlanePoint*>* FreePointForces = nullptr;
TStaticCollection* ContactPointPool = nullptr;

namespace {

// Counts forces allocated, not forces in use: one taken from the free list leaves it unchanged,
// and it is not lowered when forces are deleted.
int gCreatedForces = 0;
// Point lists not in use, kept with their storage.
std::vector<TContactPointsList*> gSpareLists;

TContactPointsList* TakeList(int Capacity) {
  // Capacity matters only for a new list; a reused one keeps the storage it already has.
  if (!gSpareLists.empty()) {
    TContactPointsList* l = gSpareLists.back();
    gSpareLists.pop_back();
    return l;
  }
  auto* l = new TContactPointsList();
  l->Reserve(Capacity);
  return l;
}

void GiveList(TContactPointsList* l) {
  if (!l) return;
  // Clearing releases the points first, so a list waiting here is empty and TakeList can hand it
  // out as it is.
  l->Clear();
  gSpareLists.push_back(l);
}

void FreeSpareLists() {
  for (TContactPointsList* l : gSpareLists) delete l;
  gSpareLists.clear();
}

TContactPolyhedron* AsPolyhedron(TCustomContactPrimitive* p) { return dynamic_cast<TContactPolyhedron*>(p); }

T3DContactSettings* PairSettings(const TCustomContactPrimitive* P, const TCustomContactPrimitive* Q) {
  const TCustomContactPrimitives* a = P ? P->Owner : nullptr;
  const TCustomContactPrimitives* b = Q ? Q->Owner : nullptr;
  return a && a->Engine ? a->Engine->GetSettingsByPrimitives(a, b) : nullptr;
}

TNumericContPlanePoint* TakeForce() {
  // The most recently returned force is used first. It still holds the values of its last use,
  // which is why Init sets every coefficient again, zeros included.
  if (FreePointForces && !FreePointForces->empty()) {
    TNumericContPlanePoint* f = FreePointForces->back();
    FreePointForces->pop_back();
    return f;
  }
  ++gCreatedForces;
  return new TNumericContPlanePoint();
}

void Warn(int Text, const std::string& Value) {
  base::ShowProgramMessage(Format(base::LocalisedStrings(Text), {Value}), base::mtWarning, {base::mbOK}, 0, false);
}

}  // namespace

int CreatedPointForces() { return gCreatedForces; }

// ---------------------------------------------------------------- T3DContactPoint

void T3DContactPoint::ClearGeometry() {
  Point = Point0 = TVector3(0.0);
  fT = 0;
  fFace = nullptr;
  fEdge = nullptr;
  fVertex = nullptr;
}

void T3DContactPoint::SetFace(TCustomFace* aFace) {
  // The flag stays set until UpdateForcePlane clears it, so a change is not lost if SetFace is
  // called again with the same face before the force is updated.
  if (aFace != fFace) fFaceChanged = true;
  fFace = aFace;
}

// Makes the point the owner of a force of its own and registers that force; ExtractForce is the
// counterpart that unregisters it. The geometry is still empty at this point: NewPoint fills in
// the place, UpdateContactFaces the face, and only then can InitForceGeometry complete the force.
void T3DContactPoint::Init(TCustomContactPrimitive* P, TCustomContactPrimitive* Q) {
  fForceOwner = true;
  fOriginalContactPoint = nullptr;
  f3DContactSettings = PairSettings(P, Q);
  fPrimitiveWithPoint = P;
  fPrimitiveWithPlane = Q;
  fNewlyCreated = true;
  fFaceChanged = false;
  ClearGeometry();
  TNumericContPlanePoint* f = TakeForce();
  f->SetEnabled(true);
  f->SetStiff(true);
  f->SimBody1 = P && P->Owner ? P->Owner->Body : nullptr;
  f->SimBody2 = Q && Q->Owner ? Q->Owner->Body : nullptr;
  f->SetIndices();
  f->SetInitialState();
  if (f3DContactSettings && f3DContactSettings->Active()) {
    double k = 0, c = 0;
    f3DContactSettings->GetContactStiffnessAndDamping(k, c);
    const T3DContactParameters* p = f3DContactSettings->Parameters();
    f->SetContactStiffness(k);
    f->SetContactDiss(c);
    f->SetlKFriction(p->F);
    f->SetlKFriction0(p->F0);
  } else {
    f->SetContactStiffness(0);
    f->SetContactDiss(0);
    f->SetlKFriction(0);
    f->SetlKFriction0(0);
    f->RefreshExpressions(false);
  }
  fSimContPlanePoint = f;
  RegisterPointContact(f);
}

// Makes a copy that shares the force of m without owning it. The step may be evaluated several
// times, and each evaluation can drop its copies while the previous step's record keeps the force
// for the next attempt.
void T3DContactPoint::Assign(const T3DContactPoint& m) {
  f3DContactSettings = m.f3DContactSettings;
  fPrimitiveWithPoint = m.fPrimitiveWithPoint;
  fPrimitiveWithPlane = m.fPrimitiveWithPlane;
  Point = m.Point;
  Point0 = m.Point0;
  fT = m.fT;
  fNewlyCreated = false;
  // SetFace compares with the old face of this recycled object, so both the face and the flag are
  // put in order here. A carried point that stays on its face then leaves its plane alone and the
  // force keeps its history.
  fFace = nullptr;
  SetFace(m.fFace);
  fFaceChanged = false;
  fEdge = m.fEdge;
  fVertex = m.fVertex;
  fSimContPlanePoint = m.fSimContPlanePoint;
  fForceOwner = false;
  fOriginalContactPoint = const_cast<T3DContactPoint*>(&m);
}

// Moves ownership to the copy once a step is finished. The original loses its pointer, so
// releasing it later neither disables the force nor puts it on the free list while this point
// still uses it.
void T3DContactPoint::InitNonForceOwners() {
  if (fForceOwner) return;
  fForceOwner = true;
  if (fOriginalContactPoint) fOriginalContactPoint->fSimContPlanePoint = nullptr;
  fOriginalContactPoint = nullptr;
}

void T3DContactPoint::ExtractForce() {
  if (!fForceOwner || !fSimContPlanePoint) return;
  TNumericContPlanePoint* f = fSimContPlanePoint;
  // Detached and unregistered before it goes to the free list; a force still registered there
  // could be handed to another point and be registered twice.
  fSimContPlanePoint = nullptr;
  UnregisterPointContact(f);
  f->SetEnabled(false);
  if (FreePointForces)
    FreePointForces->push_back(f);
  else
    delete f;
}

bool T3DContactPoint::CanGetExternalNormalBisectrix0() const { return fVertex || (fEdge && fEdge->HasBothFaces()); }

TVector3 T3DContactPoint::GetExternalNormalBisectrix0() const {
  if (fVertex) {
    // The corner's direction from the source edge's own end: the segment's
    // vertex carries the same vector when the point is made, but a point
    // carried over outlives its segment.
    if (fEdge && fT == 0 && fEdge->Vertex1) return fEdge->Vertex1->ExternalNormalBisectrix0;
    if (fEdge && fT == 1 && fEdge->Vertex2) return fEdge->Vertex2->ExternalNormalBisectrix0;
    return fVertex->ExternalNormalBisectrix0;
  }
  // The mean direction of the two faces: normals (1, 0, 0) and (0, 1, 0) give about (0.707, 0.707,
  // 0).
  if (fEdge && fEdge->HasBothFaces()) return (fEdge->Face1->Normal0 + fEdge->Face2->Normal0).Normalized();
  return TVector3(0.0);
}

// A new point needs both its place and its plane; a carried one needs a new plane only after
// changing face. Otherwise nothing is touched, so the force goes on from its present state.
void T3DContactPoint::InitForceWithGeometricalData() {
  if (fNewlyCreated)
    InitForceGeometry();
  else if (fFaceChanged)
    UpdateForcePlane();
}

void T3DContactPoint::UpdateForcePlane() {
  TNumericContPlanePoint* f = fSimContPlanePoint;
  TCustomContactPrimitive* Q = fPrimitiveWithPlane;
  if (f && Q && fFace && !fFace->Vertices.empty()) {
    const TBodyPosition* bq = Q->Owner ? Q->Owner->BodyPosition.get() : nullptr;
    // The first vertex serves as the plane's origin. Origin and normal are stored in the axes of
    // the body carrying the face, so they move with it and stay valid until the face changes.
    const TVector3 o = Q->Position.PointToCS0(fFace->Vertices[0]->Point);
    const TVector3 n = Q->Position.VectorToCS0(fFace->Normal);
    f->PlaneOrigin = bq ? bq->PointToCSi(o) : o;
    f->PlaneNormal = bq ? bq->NormalToCSi(n) : n;
    // What the force has stored refers to the old plane, so it starts afresh on the new one.
    f->SetInitialState();
  }
  fFaceChanged = false;
}

void T3DContactPoint::InitForceGeometry() {
  TNumericContPlanePoint* f = fSimContPlanePoint;
  TCustomContactPrimitive* P = fPrimitiveWithPoint;
  if (f && P && f->PointCount() > 0) {
    const TBodyPosition* bp = P->Owner ? P->Owner->BodyPosition.get() : nullptr;
    // The place is kept in the axes of the body that owns the edge and is set once; carried points
    // keep it, so the contact stays at the same material spot.
    const TVector3 r = P->Position.PointToCS0(Point);
    f->GetContactPoint(0)->ContactPoint = bp ? bp->PointToCSi(r) : r;
  }
  UpdateForcePlane();
  fNewlyCreated = false;
  fFaceChanged = false;
}

// ---------------------------------------------------------------- TContactPointsList

void TContactPointsList::Release(T3DContactPoint* p) {
  if (!p) return;
  if (p->fForceOwner) {
    p->ExtractForce();
  } else if (p->fSimContPlanePoint) {
    // A copy that goes: the force it shares stays with the point it was
    // copied from, which is no longer in use, so it must not act.
    p->fSimContPlanePoint->SetEnabled(false);
  }
  // Pooled objects keep their fields. Clearing these links stops the next user from reaching a
  // force or an original that belongs to someone else.
  p->fSimContPlanePoint = nullptr;
  p->fOriginalContactPoint = nullptr;
  p->fForceOwner = true;
  if (ContactPointPool)
    ContactPointPool->ReleaseItem(p);
  else
    delete p;
}

void TContactPointsList::Delete(int Index) {
  T3DContactPoint* p = fItems[size_t(Index)];
  fItems.erase(fItems.begin() + Index);
  Release(p);
}

void TContactPointsList::Clear() {
  for (int i = Count() - 1; i >= 0; --i) {
    T3DContactPoint* p = fItems[size_t(i)];
    fItems.pop_back();
    Release(p);
  }
}

void TContactPointsList::ShiftAllRight(int aShift) {
  // Opens empty places at the front, which the caller fills with Put. Until then they are null, so
  // loops over the points have to skip nulls.
  if (aShift > 0) fItems.insert(fItems.begin(), size_t(aShift), nullptr);
}

int TContactPointsList::GetNonNilCount() const {
  return int(std::count_if(fItems.begin(), fItems.end(), [](const T3DContactPoint* p) { return p != nullptr; }));
}

namespace {

// The parameter Better picks among the points that are not null; None
// without any.
template <class F>
double ExtremeParameter(const std::vector<T3DContactPoint*>& Items, double None, F Better) {
  // The whole list is searched because points are not stored in order of fT: corner points come
  // first and growth at the front is put in from the nearest outwards.
  double t = None;
  bool any = false;
  for (const T3DContactPoint* p : Items)
    if (p) {
      t = any ? Better(t, p->fT) : p->fT;
      any = true;
    }
  return t;
}

}  // namespace

// An empty list gives 1 here and 0 from Max_t, an inverted range that no real list produces.
double TContactPointsList::Min_t() const {
  return ExtremeParameter(fItems, 1, [](double a, double b) { return std::min(a, b); });
}

double TContactPointsList::Max_t() const {
  return ExtremeParameter(fItems, 0, [](double a, double b) { return std::max(a, b); });
}

// ---------------------------------------------------------------- TPointsOnEdges

TPointsOnEdge* TPointsOnEdges::Append() {
  // Use the returned pointer before the next Append, since growth may move the entries.
  fArray.push_back(TPointsOnEdge{});
  return &fArray.back();
}

void TPointsOnEdges::RemoveLast() {
  if (fArray.empty()) return;
  GiveList(fArray.back().ContactPoints);
  fArray.pop_back();
}

void TPointsOnEdges::Clear() {
  for (TPointsOnEdge& e : fArray) GiveList(e.ContactPoints);
  fArray.clear();
}

// ---------------------------------------------------------------- T3DClippingHeapElement

T3DClippingHeapElement::~T3DClippingHeapElement() {
  ContactPointHeap1.Clear();
  ContactPointHeap2.Clear();
  ClearEdges();
}

void T3DClippingHeapElement::Init() {
  // Done while the points are still there, so their forces are switched off before the heaps are
  // emptied.
  SetActive(false);
  fCopied = false;
  Primitive1 = Primitive2 = nullptr;
  ContactPointHeap1.Clear();
  ContactPointHeap2.Clear();
  ClearEdges();
}

void T3DClippingHeapElement::SetActive(bool Value) {
  fActive = Value;
  SetEnabledContactPoints(Value);
}

void T3DClippingHeapElement::SetEnabledContactPoints(bool Value) {
  ForEachPoint([Value](T3DContactPoint& p) {
    if (p.fSimContPlanePoint) p.fSimContPlanePoint->SetEnabled(Value);
  });
}

void T3DClippingHeapElement::ClearEdges() {
  for (TEdges* edges : {&Edges1, &Edges2}) {
    for (TCustomEdge* e : *edges) {
      if (!e) continue;
      // A segment taken from the pool again must not be matched with the source edge of its former
      // use.
      e->ClippedFrom = nullptr;
      if (EdgePool)
        EdgePool->ReleaseItem(e);
      else
        delete e;
    }
    edges->clear();
  }
}

int T3DClippingHeapElement::PointCount() {
  int n = 0;
  ForEachPoint([&n](T3DContactPoint&) { ++n; });
  return n;
}

void T3DClippingHeapElement::InitAllNonForceOwners() {
  ForEachPoint([](T3DContactPoint& p) { p.InitNonForceOwners(); });
}

// Clipping makes new segment objects, so segments of different steps are matched by the source
// edge they were cut from, compared by address.
TPointsOnEdge* T3DClippingHeapElement::GetPointsOnEdgeByEdgeClippedFrom(TBodyIndex S, const TCustomEdge* aEdge) {
  TPointsOnEdges& h = HeapOf(S);
  for (int i = 0; i < h.Length(); ++i) {
    TPointsOnEdge* e = h.GetItem(i);
    if (e->Edge && e->Edge->ClippedFrom == aEdge) return e;
  }
  return nullptr;
}

namespace {

// Gives a corner shared by several edges a single point. The first segment that reaches the corner
// creates it, and the others starting or ending there are told not to. For a box corner inside the
// other body, with three edges meeting, one segment gets cpCreate and two get cpDoNotCreate.
void MarkVertexContactPoints(TEdges& Edges) {
  for (TCustomEdge* s : Edges) s->cpVertex1 = s->cpVertex2 = cpDoNotCare;
  auto claim = [&Edges](TCustomEdge* s, const TCustomVertex* v) {
    for (TCustomEdge* r : Edges) {
      if (r == s || !r->ClippedFrom) continue;
      if (r->ClippedFrom->Vertex1 == v)
        r->cpVertex1 = cpDoNotCreate;
      else if (r->ClippedFrom->Vertex2 == v)
        r->cpVertex2 = cpDoNotCreate;
    }
  };
  for (TCustomEdge* s : Edges) {
    if (!s->ClippedFrom) continue;
    // A value of exactly 0 means the segment was not cut at this end, so the corner itself lies on
    // it; the second test does the same with 1.
    if (s->cpVertex1 == cpDoNotCare && s->t1 == 0) {
      s->cpVertex1 = cpCreate;
      claim(s, s->ClippedFrom->Vertex1);
    }
    if (s->cpVertex2 == cpDoNotCare && s->t2 == 1) {
      s->cpVertex2 = cpCreate;
      claim(s, s->ClippedFrom->Vertex2);
    }
  }
}

}  // namespace

void T3DClippingHeapElement::DoVertexOptimization() {
  if (fEngine && !fEngine->UseVertexOptimization) return;
  if (!Edges1.empty()) MarkVertexContactPoints(Edges1);
  if (!Edges2.empty()) MarkVertexContactPoints(Edges2);
}

int T3DClippingHeapElement::Capped(double n) const {
  // Negative counts and NaN become 0. The cap is checked while the value is still a double,
  // because converting a huge one to int would be undefined.
  if (!(n > 0)) return 0;
  if (n > T3DClippingForces::MaxPointsPerSegment) {
    if (fEngine) fEngine->WarnPointCap();
    return T3DClippingForces::MaxPointsPerSegment;
  }
  return int(n);
}

// S names the primitive that gives the edge; the other gives the plane. The parameter t runs along
// the whole source edge, not along the clipped segment, so it keeps its meaning when the segment
// grows or shrinks. The segment must have a source edge.
T3DContactPoint* T3DClippingHeapElement::NewPoint(TBodyIndex S, const TCustomEdge* e, double t) {
  TCustomContactPrimitive* P = S == bdFirst ? Primitive1 : Primitive2;
  TCustomContactPrimitive* Q = S == bdFirst ? Primitive2 : Primitive1;
  auto* p = ContactPointPool ? ContactPointPool->Get<T3DContactPoint>() : new T3DContactPoint();
  p->Init(P, Q);
  const TCustomEdge* src = e->ClippedFrom;
  p->Point = src->GetPointByParameter(t);
  p->Point0 = src->GetPointByParameter0(t);
  p->fT = t;
  p->fEdge = const_cast<TCustomEdge*>(src);
  return p;
}

void T3DClippingHeapElement::CreateAllContactPoints() {
  // The marks must be set first, as they decide both which corners get a point and how the rest
  // are spaced.
  DoVertexOptimization();
  for (int i = 0; i < int(Edges1.size()); ++i) CreateNewContactPointsFor(bdFirst, i);
  for (int i = 0; i < int(Edges2.size()); ++i) CreateNewContactPointsFor(bdSecond, i);
}

void T3DClippingHeapElement::CreateNewContactPointsFor(TBodyIndex S, int aEdgeIndex) {
  TCustomContactPrimitive* P = S == bdFirst ? Primitive1 : Primitive2;
  TCustomContactPrimitive* Q = S == bdFirst ? Primitive2 : Primitive1;
  const T3DContactSettings* settings = PairSettings(P, Q);
  if (!settings || !settings->Active()) return;
  TCustomEdge* e = EdgesOf(S)[size_t(aEdgeIndex)];
  TPointsOnEdges& heap = HeapOf(S);
  TPointsOnEdge* entry = heap.Append();
  entry->Edge = e;
  entry->ContactPoints = TakeList(30);
  TContactPointsList* list = entry->ContactPoints;
  const double L = e->Direction.abs();
  const double L0 = e->ClippedFrom ? e->ClippedFrom->Direction.abs() : 0;
  const double t1 = e->t1, t2 = e->t2;
  const double D = fEngine ? fEngine->DeltaLength() : 0.05;
  // A segment of no length takes no points (its spacing would divide by 0).
  if (L > 0 && L0 > 0) {
    // No corner belongs to this segment, so the points spread evenly from its middle. With L =
    // 0.32 and D = 0.05, L / 2 / D is 3.2, so n = 3 and 7 points cover the middle plus and minus
    // 0.15. On a source edge of length 0.5 the step in t is 0.1.
    if (e->cpVertex1 == cpDoNotCare && e->cpVertex2 == cpDoNotCare) {
      // 2n + 1 points: n is held so that they stay within the cap.
      const double raw = std::floor(L / 2 / D);
      constexpr int nMax = (T3DClippingForces::MaxPointsPerSegment - 1) / 2;
      int n = raw > 0 ? int(std::min(raw, double(nMax))) : 0;
      if (raw > nMax && fEngine) fEngine->WarnPointCap();
      const double tc = (t1 + t2) / 2;
      entry->t_CentralPoint = tc;
      const double d = D / L0;
      for (int k = n; k >= 1; --k) list->Add(NewPoint(S, e, tc - k * d));
      list->Add(NewPoint(S, e, tc));
      for (int k = 1; k <= n; ++k) list->Add(NewPoint(S, e, tc + k * d));
    } else {
      auto atVertex = [&](TCustomVertex* v, double t) {
        T3DContactPoint* p = NewPoint(S, e, t);
        p->Point = v->Point;
        p->Point0 = v->Point0;
        p->fVertex = v;
        list->Add(p);
      };
      if (e->cpVertex1 == cpCreate) atVertex(e->Vertex1, t1);
      if (e->cpVertex2 == cpCreate) atVertex(e->Vertex2, t2);
      // An end counts as taken even when the corner's point belongs to another edge. For L = 0.32
      // and D = 0.05, two taken ends give floor(5.4) = 5 points between them, a sixth of the
      // segment apart; one taken end gives 6 points starting from that end, a seventh apart, with
      // the free end left bare.
      const bool first = e->cpVertex1 != cpDoNotCare, second = e->cpVertex2 != cpDoNotCare;
      const int n = first && second ? Capped(std::floor((L - D) / D)) : Capped(std::floor(L / D));
      const double h = (t2 - t1) / (n + 1);
      if (first)
        for (int i = 1; i <= n; ++i) list->Add(NewPoint(S, e, t1 + i * h));
      else
        for (int i = 1; i <= n; ++i) list->Add(NewPoint(S, e, t2 - i * h));
    }
  }
  // An entry without points is taken back and its list returned, so a later step finds nothing to
  // carry and builds this edge anew.
  if (list->Count() == 0) heap.RemoveLast();
}

namespace {

int IndexOfEdgeWithSameOrigin(const TEdges& Edges, const TCustomEdge* aOrigin) {
  for (size_t i = 0; i < Edges.size(); ++i)
    if (Edges[i] && Edges[i]->ClippedFrom == aOrigin) return int(i);
  return -1;
}

}  // namespace

// Fills this record from O, the same pair's record of the previous step. An edge whose source edge
// already had points there is carried on, keeping their forces; the other edges are treated as
// new.
void T3DClippingHeapElement::UpdateAllContactPoints(T3DClippingHeapElement* O) {
  DoVertexOptimization();
  for (TBodyIndex S : {bdFirst, bdSecond}) {
    TEdges& edges = EdgesOf(S);
    for (int i = 0; i < int(edges.size()); ++i) {
      TCustomEdge* e = edges[size_t(i)];
      TPointsOnEdge* M = nullptr;
      const bool carry = IndexOfEdgeWithSameOrigin(O->EdgesOf(S), e->ClippedFrom) != -1 &&
                         (M = O->GetPointsOnEdgeByEdgeClippedFrom(S, e->ClippedFrom)) && M->ContactPoints &&
                         M->ContactPoints->GetNonNilCount() > 0;
      if (carry) {
        TPointsOnEdge* N = HeapOf(S).Append();
        N->Edge = e;
        N->t_CentralPoint = M->t_CentralPoint;
        N->ContactPoints = nullptr;
        UpdateContactPointsOnEdge(S, N, M);
      } else {
        CreateNewContactPointsFor(S, i);
      }
    }
  }
}

void T3DClippingHeapElement::UpdateContactPointsOnEdge(TBodyIndex S, TPointsOnEdge* N, TPointsOnEdge* M) {
  TCustomEdge* e = N->Edge;
  if (!N->ContactPoints) {
    N->ContactPoints = TakeList(10);
    // The marks of the old segment replace the fresh ones, so the pattern of points chosen when
    // the edge first made contact goes on.
    e->cpVertex1 = M->Edge->cpVertex1;
    e->cpVertex2 = M->Edge->cpVertex2;
  }
  TContactPointsList* list = N->ContactPoints;
  const TContactPointsList* old = M->ContactPoints;
  const double L0 = e->ClippedFrom ? e->ClippedFrom->Direction.abs() : 0;
  const double D = fEngine ? fEngine->DeltaLength() : 0.05;
  if (L0 > 0) {
    const double b = D / L0;
    // Growth before the carried points.
    double c = old->Min_t();
    // Extends the old spacing towards the start of the segment. With t1 = 0.1, smallest carried t
    // = 0.45 and b = 0.1, the quotient is 3.5, so points go to 0.35, 0.25 and 0.15. If another
    // edge holds the corner's point, one fewer is made to leave room beside it.
    if (c > e->t1) {
      const int k = Capped(std::floor((c - e->t1) / b) - (e->cpVertex1 == cpDoNotCreate ? 1 : 0));
      if (k > 0) {
        list->ShiftAllRight(k);
        for (int j = k; j >= 1; --j) list->Put(j - 1, NewPoint(S, e, c - j * b));
      }
    }
    // The carried points that still lie on the segment.
    for (const T3DContactPoint* m : *old) {
      // A point outside the segment is not copied. Its force remains with the old record, which
      // was disabled at the end of the step.
      if (!m || m->fT < e->t1 || m->fT > e->t2) continue;
      auto* p = ContactPointPool ? ContactPointPool->Get<T3DContactPoint>() : new T3DContactPoint();
      p->Assign(*m);
      // DoSingleStepEnd switched the force off with its record; carrying the point on makes it act
      // again.
      if (p->fSimContPlanePoint) p->fSimContPlanePoint->SetEnabled(true);
      list->Add(p);
    }
    // Growth after them.
    c = old->Max_t();
    if (e->t2 > c) {
      const int k = Capped(std::floor((e->t2 - c) / b) - (e->cpVertex2 == cpDoNotCreate ? 1 : 0));
      for (int j = 1; j <= k; ++j) list->Add(NewPoint(S, e, c + j * b));
    }
  }
  // Keeps a short segment from being left without support. An old point at 0.5, a new segment from
  // 0.52 to 0.55 and a step of 0.1 carry nothing and add nothing, so one point is put at 0.535.
  if (list->Count() == 0 && e->cpVertex1 == cpDoNotCare && e->cpVertex2 == cpDoNotCare && L0 > 0)
    list->Add(NewPoint(S, e, (e->t1 + e->t2) / 2));
}

void T3DClippingHeapElement::UpdateContactFaces() {
  auto pass = [](TPointsOnEdges& heap, TContactPolyhedron* plane) {
    for (int i = 0; i < heap.Length(); ++i) {
      TContactPointsList* list = heap.GetItem(i)->ContactPoints;
      if (!list) continue;
      // Runs backwards because Delete moves the later points down by one.
      for (int k = list->Count() - 1; k >= 0; --k) {
        T3DContactPoint* p = list->Get(k);
        if (!p) continue;
        // A carried point still has the position of the previous step here, so it is computed
        // again from the primitive's present pose before the face is sought.
        p->Point0 = p->fPrimitiveWithPoint->Position.PointToCS0(p->Point);
        const TVector3 dir = p->CanGetExternalNormalBisectrix0() ? p->GetExternalNormalBisectrix0() : TVector3(0.0);
        if (TCustomFace* f = plane->GetNearestFace(p->Point0, dir))
          p->SetFace(f);
        else
          list->Delete(k);
      }
    }
  };
  if (TContactPolyhedron* q = AsPolyhedron(Primitive2)) pass(ContactPointHeap1, q);
  if (TContactPolyhedron* p = AsPolyhedron(Primitive1)) pass(ContactPointHeap2, p);
}

void T3DClippingHeapElement::UpdateContactForces() {
  ForEachPoint([](T3DContactPoint& p) { p.InitForceWithGeometricalData(); });
}

// ---------------------------------------------------------------- T3DClippingForces

T3DClippingForces::T3DClippingForces() = default;

T3DClippingForces::~T3DClippingForces() {
  // This returns the records of both lists to the storage, from which they are then deleted.
  DoSimulationStops();
  ClearNearList(fNearContactHeap);
  for (T3DClippingHeapElement* E : fNearContactHeapStorage) delete E;
  fNearContactHeapStorage.clear();
}

void T3DClippingForces::SetDeltaLength(double Value) {
  // The spacing is used as a divisor, so zero, negative and non-finite values are refused. The old
  // value stays in force and the warning is shown once.
  if (std::isfinite(Value) && Value > 0) {
    fDeltaLength = Value;
    return;
  }
  if (!fDeltaWarned) {
    fDeltaWarned = true;
    Warn(2874, FloatToStr(fDeltaLength));
  }
}

void T3DClippingForces::WarnPointCap() {
  if (fCapWarned) return;
  fCapWarned = true;
  Warn(2875, std::to_string(MaxPointsPerSegment));
}

T3DClippingHeapElement* T3DClippingForces::TakeHeapElement() {
  if (!fNearContactHeapStorage.empty()) {
    T3DClippingHeapElement* E = fNearContactHeapStorage.back();
    fNearContactHeapStorage.pop_back();
    E->Init();
    return E;
  }
  return new T3DClippingHeapElement(this);
}

void T3DClippingForces::Store(T3DClippingHeapElement* E) {
  // Emptied on storing, so its points, forces and segments are free for other pairs at once and do
  // not wait until the record is taken again.
  E->Init();
  fNearContactHeapStorage.push_back(E);
}

void T3DClippingForces::ClearNearList(TNearList& L) {
  // Records taken over whole live on in the other list.
  for (T3DClippingHeapElement* E : L)
    if (!E->fCopied) Store(E);
  L.clear();
}

T3DClippingHeapElement* T3DClippingForces::PrevStepRecordOf(const TCustomContactPrimitive* A,
                                                            const TCustomContactPrimitive* B) {
  // The index is built at the first question after the list changes and holds positions in it, so
  // any change to the previous step's list must clear this flag.
  if (!fPrevStepIndexed) {
    fPrevStepIndex.Clear();
    for (size_t k = 0; k < fNearContactHeapPrevStep.size(); ++k)
      fPrevStepIndex.Add(fNearContactHeapPrevStep[k]->Primitive1, fNearContactHeapPrevStep[k]->Primitive2, int(k));
    fPrevStepIndexed = true;
  }
  const int at = fPrevStepIndex.Find(A, B);
  return at >= 0 ? fNearContactHeapPrevStep[size_t(at)] : nullptr;
}

void T3DClippingForces::Compute() {
  if (Empty() || !Active) return;
  const double t = ModelTime ? ModelTime() : MainObject ? MainObject->GetMOTime() : 0;
  // No contact is computed at time zero; the negated test also stops on NaN.
  if (!(t > 0)) return;
  // Drops the records of the last evaluation of this same step; the previous step's list stays, so
  // each evaluation starts from the same accepted state.
  ClearNearList(fNearContactHeap);
  fFarContactHeapCur.SetLength(0);
  TCustom3DContactForces::Compute();
}

void T3DClippingForces::DoNearContact() {
  if (fFarContactHeap.Length() == 0) return;
  for (int i = 0; i < fFarContactHeap.Length(); ++i) {
    TFarContactHeapElement* f = fFarContactHeap.GetItem(i);
    TCustomContactPrimitive* p = f->Primitive1;
    TCustomContactPrimitive* q = f->Primitive2;
    if (UseNearContactOptimization)
      if (T3DClippingHeapElement* R = PrevStepRecordOf(p, q);
          R && !NeedNearContactUpdate(f)) {
        // The pair has hardly moved since it was last clipped, so its record is used whole. It now
        // stands in both lists, and fCopied keeps it from being stored twice or having its points
        // rebuilt.
        R->SetActive(true);
        R->fCopied = true;
        fNearContactHeap.push_back(R);
        continue;
      }
    p->UpdateNowForNearContact();
    q->UpdateNowForNearContact();
    T3DClippingHeapElement* E = TakeHeapElement();
    fNearContactHeap.push_back(E);
    TContactPolyhedron* pp = AsPolyhedron(p);
    TContactPolyhedron* qq = AsPolyhedron(q);
    // Both clips are run before the results are joined: a direct || between the calls would skip
    // the second one and lose its segments.
    const bool b = qq && p->ClipEdges(qq->Edges, E->Edges2, false);
    const bool a = pp && q->ClipEdges(pp->Edges, E->Edges1, false);
    if (a || b) {
      E->SetActive(true);
      E->Primitive1 = p;
      E->Primitive2 = q;
      TFarContactHeapElement* cur = fFarContactHeapCur.FindByPrimitive(p, q);
      if (!cur) {
        cur = fFarContactHeapCur.Append();
        cur->Primitive1 = p;
        cur->Primitive2 = q;
      }
      // Only pairs clipped now get a new pose; reused pairs keep the pose of their last clip. Slow
      // drift therefore adds up: moving 0.4 of the tolerance per step, a pair is clipped again at
      // the third step, when it is 1.2 away.
      RelativePose(p, q, cur->Rij, cur->Aij);
    }
  }
  // Records without contact wait in the storage list.
  size_t w = 0;
  // Moves the active records to the front in place, keeping their order. The write position never
  // passes the read position.
  for (size_t r = 0; r < fNearContactHeap.size(); ++r) {
    T3DClippingHeapElement* E = fNearContactHeap[r];
    if (E->Active())
      fNearContactHeap[w++] = E;
    else
      Store(E);
  }
  fNearContactHeap.resize(w);
}

// Compares the pose now with the one stored at the last clip, component by component, so the
// tolerance applies to each coordinate and each matrix element and not to a total distance or
// angle.
bool T3DClippingForces::NeedNearContactUpdate(TFarContactHeapElement* f) {
  const TFarContactHeapElement* P = fFarContactHeapPermanent.FindByPrimitive(f->Primitive1, f->Primitive2);
  if (!P) return true;
  for (int k = 1; k <= 3; ++k)
    if (std::fabs(P->Rij[k] - f->Rij[k]) > NearContactOptLinearConstant) return true;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      if (std::fabs(P->Aij[i][j] - f->Aij[i][j]) > NearContactOptAngularConstant) return true;
  return false;
}

void T3DClippingForces::ApplyContactForces() {
  // Three passes in a fixed order: points are placed, then each gets a face, then the force takes
  // its plane from that face. Records used whole are skipped, as their points and forces are
  // already complete.
  for (T3DClippingHeapElement* E : fNearContactHeap) {
    if (E->fCopied) continue;
    if (T3DClippingHeapElement* R = PrevStepRecordOf(E->Primitive1, E->Primitive2))
      E->UpdateAllContactPoints(R);
    else
      E->CreateAllContactPoints();
  }
  for (T3DClippingHeapElement* E : fNearContactHeap)
    if (!E->fCopied) E->UpdateContactFaces();
  for (T3DClippingHeapElement* E : fNearContactHeap)
    if (!E->fCopied) E->UpdateContactForces();
}

// Called only at the end of a step, so poses from evaluations that are later repeated do not
// become the reference. Pairs stay in this list until the simulation stops.
void T3DClippingForces::StorePermanentFarPairs() {
  for (int i = 0; i < fFarContactHeapCur.Length(); ++i) {
    const TFarContactHeapElement* c = fFarContactHeapCur.GetItem(i);
    TFarContactHeapElement* P = fFarContactHeapPermanent.FindByPrimitive(c->Primitive1, c->Primitive2);
    if (!P) {
      P = fFarContactHeapPermanent.Append();
      P->Primitive1 = c->Primitive1;
      P->Primitive2 = c->Primitive2;
    }
    P->Rij = c->Rij;
    P->Aij = c->Aij;
  }
}

void T3DClippingForces::DoSingleStepEnd() {
  if (Empty() || !Active) return;
  // Ownership must move before the lists are swapped: the old records are emptied at the next
  // Compute, and whatever they still own by then, the points not carried on, goes back to the free
  // list.
  for (T3DClippingHeapElement* E : fNearContactHeap) E->InitAllNonForceOwners();
  StorePermanentFarPairs();
  // A record used whole is in both lists. Taking it out here leaves it in just one after the swap,
  // so it is released once.
  fNearContactHeapPrevStep.erase(std::remove_if(fNearContactHeapPrevStep.begin(), fNearContactHeapPrevStep.end(),
                                                [](const T3DClippingHeapElement* E) { return E->fCopied; }),
                                 fNearContactHeapPrevStep.end());
  for (T3DClippingHeapElement* E : fNearContactHeap) E->fCopied = false;
  std::swap(fNearContactHeap, fNearContactHeapPrevStep);
  fPrevStepIndexed = false;
  // The finished step's forces must not act by themselves; the next evaluation enables those it
  // carries on or reuses.
  for (T3DClippingHeapElement* E : fNearContactHeapPrevStep) E->SetActive(false);
}

void T3DClippingForces::DoSimulationStops() {
  // Also when switched off or emptied meanwhile: no force may stay
  // registered after a run.
  ClearNearList(fNearContactHeap);
  fFarContactHeap.SetLength(0);
  fFarContactHeapCur.SetLength(0);
  fFarContactHeapPermanent.SetLength(0);
  // The current list was cleared with the marks still set, which skipped the shared records. With
  // the marks off, the second clearing stores each of them exactly once.
  for (T3DClippingHeapElement* E : fNearContactHeapPrevStep) E->fCopied = false;
  ClearNearList(fNearContactHeapPrevStep);
  fPrevStepIndexed = false;
}

bool T3DClippingForces::ArePrimitivesInContact(TCustomContactPrimitives* S1, TCustomContactPrimitives* S2) {
  if (!S1 || !S2 || S1->ContactType() != cpGeneral || S2->ContactType() != cpGeneral) return false;
  // The shells first: a pair's settings are made only when asked for.
  if (!S1->Shells.IsIntersectedBy(S2->Shells)) return false;
  T3DContactSettings* s = GetSettingsByPrimitives(S1, S2);
  if (!s || !s->Active()) return false;
  S1->UpdateNowForNearContact();
  S2->UpdateNowForNearContact();
  bool found = false;
  for (int a = 0; a < S1->Count() && !found; ++a)
    for (int b = 0; b < S2->Count() && !found; ++b) {
      TContactPolyhedron* p = AsPolyhedron(S1->Primitives(a));
      TContactPolyhedron* q = AsPolyhedron(S2->Primitives(b));
      if (!p || !q) continue;
      // Both directions are tried, as an edge of one body can pierce a face of the other while no
      // edge of the other enters the first.
      found = p->ClipEdges(q->Edges, fTestEdges, true) || q->ClipEdges(p->Edges, fTestEdges, true);
      fTestEdges.clear();
    }
  return found;
}

std::vector<std::string> T3DClippingForces::GetContactedPairs(bool aTurnOffContacted) {
  std::vector<std::string> lines;
  // Brings the primitives up to date before the shells are compared in ArePrimitivesInContact.
  UpdatePrimitivesForFarContact();
  auto name = [](const TCustomContactPrimitives* S) {
    return S && S->Body && S->Body->ParentBody ? S->Body->ParentBody->Name() : std::string();
  };
  for (int i = 0; i < Count(); ++i)
    for (int j = i + 1; j < Count(); ++j)
      if (ArePrimitivesInContact(fPrimitives[i], fPrimitives[j])) {
        lines.push_back(name(fPrimitives[i]) + " - " + name(fPrimitives[j]));
        if (aTurnOffContacted)
          if (T3DContactSettings* s = GetSettingsByPrimitives(fPrimitives[i], fPrimitives[j])) s->fLocalActive = false;
      }
  return lines;
}

// ---------------------------------------------------------------- the unit

void Init3DContactUnit() {
  InitContactPools();
  if (!Global3DContactForces) Global3DContactForces = new T3DClippingForces();
  if (!FreePointForces) {
    FreePointForces = new std::vector<TNumericContPlanePoint*>();
    FreePointForces->reserve(100);
  }
  if (!ContactPointPool)
    ContactPointPool = new TStaticCollection(200, [] { return static_cast<void*>(new T3DContactPoint()); });
}

void Free3DContactUnit() {
  // The engine goes first, because its destructor returns points, forces and lists to the stores
  // below. The lists, the point pool and the free forces follow once nothing can be returned to
  // them.
  delete Global3DContactForces;
  Global3DContactForces = nullptr;
  FreeSpareLists();
  delete ContactPointPool;
  ContactPointPool = nullptr;
  if (FreePointForces) {
    for (TNumericContPlanePoint* f : *FreePointForces) delete f;
    delete FreePointForces;
    FreePointForces = nullptr;
  }
}

}  // namespace zq::sim::polyhedral

namespace zq::sim::polyhedral {

// Connects the engine to the run through hooks. Each one looks up the global object when it is
// called, so the hooks may stay installed before the unit is set up and after it is freed.
void Install3DContactInRuns() {
  MainObjectHooks.Init3DContacts = [] {
    if (Global3DContactForces) Global3DContactForces->Init(InputObject);
  };
  MainObjectHooks.Contacts3DSimulationStarts = [](bool Start) {
    if (!Global3DContactForces) return;
    // A run starts without any point of an earlier one.
    Global3DContactForces->DoSimulationStops();
    // The clearing above serves both the start and the end of a run; only a start prepares the
    // engine again.
    if (Start) Global3DContactForces->ReInit();
  };
  MainObjectHooks.Close3DContacts = [] {
    if (Global3DContactForces) Global3DContactForces->DoCloseModel();
  };
  TreePassHooks.Contacts3D = [] {
    if (Global3DContactForces) Global3DContactForces->Compute();
  };
  TreePassHooks.Contacts3DStepEnd = [] {
    if (Global3DContactForces) Global3DContactForces->DoSingleStepEnd();
  };
}

}  // namespace zq::sim::polyhedral
