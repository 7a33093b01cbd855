// The topology edits of the contact polyhedra and their division into
// convex pieces by the planes of their own faces.

#include <algorithm>
#include <cmath>

#include "sim/contact/polyhedral/ContactPrimitives.h"

namespace zq::sim::polyhedral {

using numerics::TVector3;

// ---- topology edits

TCustomVertex* TContactPolyhedron::AddNewVertex(const TVector3& aPoint, bool& aNewVertexCreated) {
  // aNewVertexCreated tells the caller whether the corner is new, which AddNewEdge uses to skip a
  // search.
  const int i = GetVertexIndex(aPoint);
  aNewVertexCreated = i < 0;
  if (i >= 0) return Vertices[size_t(i)];
  auto* v = new TCustomVertex();
  v->Point = aPoint;
  AddVertex(v);
  return v;
}

TCustomEdge* TContactPolyhedron::AddNewEdge(const TVector3& aPoint1, const TVector3& aPoint2) {
  bool new1 = false, new2 = false;
  TCustomVertex* v1 = AddNewVertex(aPoint1, new1);
  TCustomVertex* v2 = AddNewVertex(aPoint2, new2);
  // A corner made just now can have no edge yet, so the search is needed only when both corners
  // were already there.
  if (!new1 && !new2) {
    const int i = GetEdgeIndex(v1, v2);
    if (i >= 0) return Edges[size_t(i)];
  }
  return CreateEdge(v1, v2);
}

TCustomEdge* TContactPolyhedron::AddNewEdge(TCustomVertex* aVertex1, TCustomVertex* aVertex2) {
  const int i = GetEdgeIndex(aVertex1, aVertex2);
  return i >= 0 ? Edges[size_t(i)] : CreateEdge(aVertex1, aVertex2);
}

// Builds the face so that Edges[k] joins corner k to corner k + 1, wrapping at the end: with three
// corners, edge 2 joins corners 2 and 0. An edge already present between two corners is reused,
// which is how neighbouring faces come to share it.
TCustomFace* TContactPolyhedron::AddFaceOfVertices(const TVertices& aVertices) {
  auto* f = new TCustomFace();
  f->Vertices.assign(aVertices.begin(), aVertices.end());
  const size_t n = aVertices.size();
  for (size_t k = 0; k < n; ++k) f->AddEdge(AddNewEdge(aVertices[k], aVertices[(k + 1) % n]));
  AddFace(f);
  return f;
}

TCustomFace* TContactPolyhedron::AddNewFaceLike(const TCustomFace& aFace) {
  TVertices own;
  own.reserve(aFace.Vertices.size());
  bool created = false;
  // Corners are matched by position, because aFace may belong to another polyhedron and its
  // pointers must not enter this one.
  for (const TCustomVertex* v : aFace.Vertices) own.push_back(AddNewVertex(v->Point, created));
  return AddFaceOfVertices(own);
}

TCustomFace* TContactPolyhedron::AddFaceByEdgeTagsIfAny(const TCustomFace& aFace) {
  TEdges own;
  for (const TCustomEdge* e : aFace.Edges) {
    TCustomEdge* mine = GetEdgeByTag(e->Tag);
    // The edges are looked up before the face is made, so an unknown tag returns null with nothing
    // added.
    if (!mine) return nullptr;
    own.push_back(mine);
  }
  auto* f = new TCustomFace();
  for (TCustomEdge* e : own) {
    f->AddEdge(e);
    f->AddVertex(e->Vertex1);
  }
  AddFace(f);
  return f;
}

void TContactPolyhedron::SetContinuousNumberingForEdges() {
  // Numbers start at 1 because 0 is the tag of an edge that was never numbered.
  for (size_t i = 0; i < Edges.size(); ++i) Edges[i]->Tag = int(i) + 1;
}

TCustomEdge* TContactPolyhedron::GetEdgeByTag(int aTag) const {
  for (TCustomEdge* e : Edges)
    if (e->Tag == aTag) return e;
  return nullptr;
}

void TContactPolyhedron::DeleteFace(int aFaceIndex) {
  if (aFaceIndex < 0 || aFaceIndex >= int(Faces.size())) return;
  TCustomFace* f = Faces[size_t(aFaceIndex)];
  // The edge list is copied because it dies with the face. The face must also leave Faces before
  // DeleteEdge runs, or HasReferencesTo would still find it and keep its edges.
  const TEdges former(f->Edges.begin(), f->Edges.end());
  Faces.erase(Faces.begin() + aFaceIndex);
  delete f;
  for (TCustomEdge* e : former) DeleteEdge(e);
}

void TContactPolyhedron::DeleteEdge(TCustomEdge* aEdge) {
  if (HasReferencesTo(aEdge)) return;
  const auto it = std::find(Edges.begin(), Edges.end(), aEdge);
  if (it == Edges.end()) return;
  // With the edge out of Edges, DeleteVertex no longer counts it as a user of its two ends and can
  // remove those that no other edge needs.
  Edges.erase(it);
  TCustomVertex* v1 = aEdge->Vertex1;
  TCustomVertex* v2 = aEdge->Vertex2;
  delete aEdge;
  DeleteVertex(v1);
  if (v2 != v1) DeleteVertex(v2);
}

void TContactPolyhedron::DeleteVertex(TCustomVertex* aVertex) {
  if (HasReferencesTo(aVertex)) return;
  const auto it = std::find(Vertices.begin(), Vertices.end(), aVertex);
  if (it == Vertices.end()) return;
  Vertices.erase(it);
  delete aVertex;
}

bool TContactPolyhedron::HasReferencesTo(const TCustomEdge* aEdge) const {
  for (const TCustomFace* f : Faces)
    if (f->HasReferenceTo(aEdge)) return true;
  return false;
}

bool TContactPolyhedron::HasReferencesTo(const TCustomVertex* aVertex) const {
  for (const TCustomEdge* e : Edges)
    if (e->HasReferencesTo(aVertex)) return true;
  return false;
}

bool TContactPolyhedron::HasVertex(const TVector3& aPoint) const {
  for (const TCustomVertex* v : Vertices)
    if (v->Point == aPoint) return true;
  return false;
}

TCustomFace* TContactPolyhedron::GetAnyAdjacentFace(const TCustomFace* aFace) const {
  for (TCustomFace* f : Faces)
    if (f != aFace && f->HasAdjacentEdgeWith(aFace)) return f;
  return nullptr;
}

// ---- convexity

bool TContactPolyhedron::IsConvex() {
  // The answer is kept after the first call, so a later change of shape shows only once
  // fConvexCalculated is false again.
  if (fConvexCalculated) return fConvex;
  bool convex = true;
  for (const TCustomFace* F : Faces) {
    if (F->Vertices.empty() || Vertices.empty()) continue;
    const TVector3 n = F->GetAnyNormal();
    const TVector3 O = F->Vertices[0]->Point;
    double c = 0;
    for (const TCustomVertex* P : Vertices) {
      // c settles on the side of the first corner at least 1e-8 off the face's plane; the next
      // loop compares the other corners with it.
      c = n * (P->Point - O);
      if (std::fabs(c) >= CoincidenceTolerance) break;
    }
    for (size_t k = 1; k < Vertices.size() && convex; ++k) {
      const double d = n * (Vertices[k]->Point - O);
      if (std::fabs(d) < DegenerateCrossTolerance) continue;
      if ((c > 0) != (d > 0)) convex = false;
    }
    if (!convex) break;
  }
  fConvex = convex;
  fConvexCalculated = true;
  return fConvex;
}

bool TContactPolyhedron::CheckClosure() {
  LinkEdgesToFaces();
  for (const TCustomEdge* e : Edges)
    if (!e->HasBothFaces()) return false;
  return true;
}

// A body without faces has 0 parts and so does not count as connected.
bool TContactPolyhedron::CheckConnectivity() { return MarkComponents() == 1; }

int TContactPolyhedron::MarkComponents() {
  if (Faces.empty()) return 0;
  LinkEdgesToFaces();
  // Mark spreads only over untagged faces, so old tags must be cleared first. Each face still at 0
  // then starts a new part, and the tags run from 1 to the returned count, as SplitIntoComponents
  // expects.
  for (TCustomFace* f : Faces) f->Tag = 0;
  int tag = 0;
  for (TCustomFace* f : Faces)
    if (f->Tag == 0) f->Mark(++tag);
  return tag;
}

TContactPolyhedron* TContactPolyhedron::GetNonConvexSubPolyhedron() {
  for (TContactPolyhedron* p : fSubPolyhedrons)
    if (p->Active() && !p->IsConvex()) return p;
  return nullptr;
}

void TContactPolyhedron::DivideIntoConvexPolyhedrons() {
  if (!IsConvex()) SplitAtCuttingFace(fSubPolyhedrons);
  // Every split leaves its piece inactive; the bound only guards against
  // geometry so degenerate that the cuts would not end.
  for (int splits = 0; splits < 100000; ++splits) {
    TContactPolyhedron* p = GetNonConvexSubPolyhedron();
    if (!p) break;
    // The halves go into this body's list, not into p's, so that the next
    // GetNonConvexSubPolyhedron finds them.
    p->SplitAtCuttingFace(fSubPolyhedrons);
    if (p->Active()) p->SetActive(false);
  }
  fActive = false;
}

// ---- one cut

TCustomFace* TContactPolyhedron::FindCuttingFace() {
  for (TCustomFace* F : Faces) {
    if (F->Vertices.empty()) continue;
    const TVector3 n = F->GetAnyNormal();
    const TVector3 O = F->Vertices[0]->Point;
    bool above = false, below = false;
    for (TCustomVertex* v : Vertices) {
      // The distances stay in the corners after the return. The edge and face tests of
      // SplitCutFaces and SplitAtCuttingFace work from them, so no other search may run in
      // between.
      v->SignedDistance = n * (v->Point - O);
      above = above || v->SignedDistance > CoincidenceTolerance;
      below = below || v->SignedDistance < -CoincidenceTolerance;
    }
    if (above && below) return F;
  }
  return nullptr;
}

void TContactPolyhedron::SplitCutFaces() {
  for (TCustomEdge* e : Edges) e->Cut = e->ShouldBeCut();
  // A face is split when an edge of it crosses the plane, and also when
  // the plane passes through two of its corners with corners on both
  // sides: otherwise that face would belong to neither half.
  for (TCustomFace* f : Faces) {
    f->Cut = f->GetDistanceSign() == dsNotDefined;
    for (const TCustomEdge* e : f->Edges) f->Cut = f->Cut || e->Cut;
  }
  // Going down keeps the indices still to come valid while DeleteFace erases the current face.
  for (int index = int(Faces.size()) - 1; index >= 0; --index) {
    TCustomFace* f = Faces[size_t(index)];
    if (!f->Cut) continue;
    const int n = int(f->Vertices.size());
    // The cut indices and the walk address both lists in step, so corners and edges must match one
    // to one.
    if (n == 0 || int(f->Edges.size()) != n) continue;
    int c1 = -1, c2 = -1;
    const TCutFaceState state = f->GetCutState(c1, c2);
    if (c1 < 0 || c2 < 0) continue;  // one crossing edge and no corner on the plane
    auto crossing = [this](const TCustomEdge* e) {
      bool created = false;
      // Distances of 3 and -1 give the parameter 3 / (3 + 1) = 0.75 from Vertex1. A corner made
      // here keeps SignedDistance 0 and so lies on the plane; the next face with this edge gets
      // the same corner back.
      return AddNewVertex(e->GetPointByParameter(e->GetTAtCutPosition()), created);
    };
    // Corners from..to, walking forward (cyclically).
    auto run = [f, n](int from, int to, TVertices& out) {
      for (int k = from;; k = (k + 1) % n) {
        out.push_back(f->Vertices[size_t(k)]);
        if (k == to) break;
      }
    };
    TVertices first, second;
    if (state == cfTwoEdges) {
      // For a quad with c1 = 0 and c2 = 2, first becomes x1, 1, 2, x2 and second becomes x2, 3, 0,
      // x1, both in the old turning sense.
      TCustomVertex* x1 = crossing(f->Edges[size_t(c1)]);
      TCustomVertex* x2 = crossing(f->Edges[size_t(c2)]);
      first.push_back(x1);
      run((c1 + 1) % n, c2, first);
      first.push_back(x2);
      second.push_back(x2);
      run((c2 + 1) % n, c1, second);
      second.push_back(x1);
    } else if (state == cfEdgeAndVertex) {
      // Here c1 is an edge and c2 a corner. A triangle with c1 = 0 and c2 = 2 gives 2, 0, x and x,
      // 1, 2.
      TCustomVertex* x = crossing(f->Edges[size_t(c1)]);
      run(c2, c1, first);
      first.push_back(x);
      second.push_back(x);
      run((c1 + 1) % n, c2, second);
    } else {
      // Both halves keep the two corners on the plane: a quad with 0 and 2 there gives 0, 1, 2 and
      // 2, 3, 0.
      run(c1, c2, first);
      run(c2, c1, second);
    }
    // The halves must be added before the old face goes. DeleteFace frees corners left without an
    // edge, and first and second still point to them.
    AddFaceOfVertices(first);
    AddFaceOfVertices(second);
    DeleteFace(index);
  }
}

void TContactPolyhedron::SplitAtCuttingFace(numerics::TOOListOf<TContactPolyhedron>& L) {
  if (!FindCuttingFace()) {
    fActive = false;
    return;
  }
  SplitCutFaces();
  auto* positive = new TContactPolyhedron();
  L.Add(positive);
  auto* negative = new TContactPolyhedron();
  L.Add(negative);
  for (const TCustomFace* f : Faces) {
    switch (f->GetDistanceSign()) {
      case dsPositive:
        positive->AddNewFaceLike(*f);
        break;
      case dsNegative:
        negative->AddNewFaceLike(*f);
        break;
      case dsZero:
        // A face in the cutting plane may bound either half, so both get a copy, and the mark lets
        // RemoveZeroFaces decide which ones stay.
        positive->AddNewFaceLike(*f)->Zero = true;
        negative->AddNewFaceLike(*f)->Zero = true;
        break;
      default:
        break;
    }
  }
  for (TContactPolyhedron* half : {positive, negative}) {
    // The order matters: a leftover zero face would hide or distort the rim that CloseHoles
    // follows, and the parts are counted on the closed surface.
    half->RemoveZeroFaces();
    half->CloseHoles();
    const int k = half->MarkComponents();
    if (k > 1) half->SplitIntoComponents(k);
    // SplitIntoComponents makes the half inactive and puts its parts in the half's own list; they
    // move to L to stand beside the other pieces.
    if (!half->Active())
      while (half->fSubPolyhedrons.Count() > 0) L.Add(half->fSubPolyhedrons.Extract(half->fSubPolyhedrons.Last()));
  }
  fActive = false;
}

void TContactPolyhedron::RemoveZeroFaces() {
  auto otherFaces = [this](const TCustomFace* f, const TCustomEdge* e, bool NonZeroOnly) {
    // Faces are scanned directly because DeleteFace does not update Face1 and Face2 of the edges
    // that remain.
    for (const TCustomFace* g : Faces)
      if (g != f && g->HasReferenceTo(e) && (!NonZeroOnly || !g->Zero)) return true;
    return false;
  };
  bool changed = true;
  while (changed) {
    changed = false;
    bool marked = false;
    for (int i = int(Faces.size()) - 1; i >= 0; --i) {
      TCustomFace* f = Faces[size_t(i)];
      if (!f->Zero) continue;
      bool freeEdge = false, plainNeighbour = false;
      for (const TCustomEdge* e : f->Edges) {
        if (!otherFaces(f, e, false)) freeEdge = true;
        else if (otherFaces(f, e, true)) plainNeighbour = true;
      }
      // A zero face with an open side is not part of the surface and goes. One closed on all sides
      // that touches a plain face becomes plain itself, which may settle its zero neighbours in
      // the next pass. Each change removes a face or a mark, so the passes end.
      if (freeEdge) {
        DeleteFace(i);
        changed = true;
      } else if (plainNeighbour) {
        f->Zero = false;
        changed = true;
      } else {
        marked = true;
      }
    }
    if (!marked) break;
  }
}

bool TContactPolyhedron::CloseHole() {
  TCustomEdge* start = nullptr;
  for (TCustomEdge* e : Edges)
    if (!e->HasBothFaces() && !e->Engaged) {
      start = e;
      break;
    }
  if (!start) return false;
  // Engaged keeps an edge from being taken twice, also after a walk that failed, so each call uses
  // up at least one edge.
  start->Engaged = true;
  TEdges ring{start};
  TCustomEdge* last = start;
  for (;;) {
    TCustomEdge* next = nullptr;
    for (TCustomEdge* e : Edges)
      if (e != last && !e->HasBothFaces() && !e->Engaged && e->HasCommonVertexWith(last, viAnyone)) {
        next = e;
        break;
      }
    if (!next) return false;  // the hole stays open
    next->Engaged = true;
    ring.push_back(next);
    last = next;
    // Two joined edges always touch, so closure is tested from the third on. In a square hole the
    // third edge misses the start and the fourth closes the ring.
    if (ring.size() > 2 && next->HasCommonVertexWith(start, viAnyone)) break;
  }
  auto* f = new TCustomFace();
  f->Edges.assign(ring.begin(), ring.end());
  // Filling the missing face of each ring edge takes them out of later searches without relinking.
  // The corners rely on the ring being in walking order, as each comes from an edge and its
  // successor.
  f->AddReferenceToOwnEdges();
  f->AddVerticesFromOwnEdges();
  AddFace(f);
  return true;
}

void TContactPolyhedron::CloseHoles() {
  LinkEdgesToFaces();
  for (;;) {
    bool open = false;
    for (const TCustomEdge* e : Edges)
      if (!e->HasBothFaces() && !e->Engaged) open = true;
    if (!open || !CloseHole()) break;
  }
}

void TContactPolyhedron::SplitIntoComponents(int k) {
  fActive = false;
  std::vector<TContactPolyhedron*> pieces;
  for (int m = 1; m <= k; ++m) {
    auto* piece = new TContactPolyhedron();
    fSubPolyhedrons.Add(piece);
    pieces.push_back(piece);
  }
  for (const TCustomFace* f : Faces) {
    if (f->Tag < 1 || f->Tag > k) continue;
    // Tags count from 1 and pieces from 0, so tag 1 goes to pieces[0]; the tags must come from a
    // MarkComponents call with the same k.
    TContactPolyhedron* piece = pieces[size_t(f->Tag - 1)];
    auto* copy = new TCustomFace();
    // The edges come first because adding them creates the piece's corners, which the lookup by
    // position below then finds.
    for (const TCustomEdge* e : f->Edges) copy->AddEdge(piece->AddNewEdge(e->Vertex1->Point, e->Vertex2->Point));
    for (const TCustomVertex* v : f->Vertices) {
      const int i = piece->GetVertexIndex(v->Point);
      if (i >= 0) copy->AddVertex(piece->Vertices[size_t(i)]);
    }
    piece->AddFace(copy);
  }
}

}  // namespace zq::sim::polyhedral
