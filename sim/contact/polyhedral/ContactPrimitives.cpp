// Building the contact polyhedra, their frames and shells, and the queries
// of the contact phases.

#include "sim/contact/polyhedral/ContactPrimitives.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/SmallArray.h"
#include "graphics/GraphicElement.h"
#include "model/bodies/Body.h"
#include "model/elements/ExpressionValues.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactPoints.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Numbers.h"
#include "sim/contact/polyhedral/ObjectPools.h"
#include "sim/contact/polyhedral/PrimitiveSets.h"

namespace zq::sim::polyhedral {

using graphics::TGrElementKind;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

model::TIdentifierList* IdentifiersOf(const graphics::TGraphicElement* GE) {
  model::TZQCustomObject* o = GE ? GE->GetElOwner() : nullptr;
  return o ? o->IdentifierList.get() : nullptr;
}

TVector3 EvaluateVector(model::TIdentifierList* Idents, const model::CoorStr& Texts) {
  return TVector3(model::GetExpressionValue(Idents, Texts[1]), model::GetExpressionValue(Idents, Texts[2]),
                  model::GetExpressionValue(Idents, Texts[3]));
}

// Asks the processor to fetch the cache lines of the bytes [Begin, Begin +
// Bytes) ahead of their use: the passes below go from a list of objects to
// the objects and on to their lists and neighbours, which on a large mesh
// lie out of cache, and the processor cannot guess those addresses.
// Every helper that only fetches is inlined by force: the compiler takes a
// function whose one effect is a fetch for one without effect, and drops
// the calls to it that it has not inlined yet.
template <class T>
[[gnu::always_inline]] inline void FetchAhead(const T* Begin, size_t Bytes = sizeof(T)) {
  if (Bytes == 0) return;
  const auto* p = reinterpret_cast<const unsigned char*>(Begin);
  for (size_t at = 0; at < Bytes; at += 64) __builtin_prefetch(p + at, 1);
  __builtin_prefetch(p + Bytes - 1, 1);
}

// The same for the members of an object from Begin up to End.
template <class B, class E>
[[gnu::always_inline]] inline void FetchSpan(const B* Begin, const E* End) {
  const auto* from = reinterpret_cast<const unsigned char*>(Begin);
  FetchAhead(from, size_t(reinterpret_cast<const unsigned char*>(End) - from));
}

// The objects of a short list lie in cache anyway (a few thousand corners,
// edges and faces fill the processor's own 2 MB): there fetching ahead
// only costs time. The bound of the look-ahead over a list of n objects is
// n, or 0 for a short list.
constexpr size_t FetchFrom = 4096;
inline size_t FetchBound(size_t n) { return n >= FetchFrom ? n : 0; }

// The unit normal of a face from its first non-degenerate corner, turned
// away from the centre; zero for a degenerate face or one whose plane
// passes through the centre.
TVector3 OutwardNormal(const TCustomFace& f, const TVector3& centre) {
  const size_t n = f.Vertices.size();
  TVector3 N(0.0);
  for (size_t j = 0; j < n; ++j) {
    const TVector3& p0 = f.Vertices[j]->Point;
    const TVector3& p1 = f.Vertices[(j + 1) % n]->Point;
    const TVector3& p2 = f.Vertices[(j + 2) % n]->Point;
    N = (p1 - p0).x(p2 - p1);
    if (N.abs() > DegenerateCrossTolerance) break;
  }
  const double l = N.abs();
  const double side = n > 0 ? N * (f.Vertices[0]->Point - centre) : 0;
  const double sigma = side > 0 ? 1 : side < 0 ? -1 : 0;
  return l > 0 && sigma != 0 ? N * (sigma / l) : TVector3(0.0);
}

// Adds the unit direction of each side of a face to the bisectrix sum of
// its first end and takes it from that of its second.
void AddSidesToBisectrices(const TCustomFace& f) {
  for (const TCustomEdge* e : f.Edges) {
    const double l = e->Direction.abs();
    const TVector3 u = l > 0 ? e->Direction / l : TVector3(0.0);
    e->Vertex1->ExternalNormalBisectrix += u;
    e->Vertex2->ExternalNormalBisectrix -= u;
  }
}

// A bisectrix sum made unit (when not zero) and turned outwards.
void FinishBisectrix(TVector3& b) {
  const double l = b.abs();
  if (l != 0) b = b / l;
  b = -b;
}

// An open-addressing table from 64-bit keys to int values (-1 when
// absent), sized for its expected count and doubled when half full. A key
// and its value share a slot, so that a probe touches one cache line.
class TIntTable {
 public:
  explicit TIntTable(size_t Expected) {
    size_t n = 16;
    while (n < 2 * Expected + 16) n *= 2;
    fSlots.assign(n, TSlot{});
    fMask = n - 1;
  }
  // Asks the processor to fetch the slot where a look-up of Key starts: a
  // large table is touched at random, so a look-up a few items ahead hides
  // the wait for memory.
  [[gnu::always_inline]] void Prefetch(uint64_t Key) const { __builtin_prefetch(&fSlots[Slot(Key)]); }
  int Find(uint64_t Key) const {
    for (size_t i = Slot(Key);; i = (i + 1) & fMask) {
      const TSlot& s = fSlots[i];
      if (s.Value < 0) return -1;
      if (s.Key == Key) return s.Value;
    }
  }
  void Set(uint64_t Key, int Value) {
    if (2 * (fCount + 1) > fSlots.size()) Grow();
    for (size_t i = Slot(Key);; i = (i + 1) & fMask) {
      TSlot& s = fSlots[i];
      if (s.Value < 0) ++fCount;
      if (s.Value < 0 || s.Key == Key) {
        s.Key = Key;
        s.Value = Value;
        return;
      }
    }
  }

 private:
  struct TSlot {
    uint64_t Key = 0;
    int Value = -1;
  };
  size_t Slot(uint64_t Key) const {
    uint64_t h = Key * 0x9E3779B97F4A7C15ull;
    return size_t(h ^ (h >> 31)) & fMask;
  }
  void Grow() {
    TScratchList<TSlot> slots;
    slots.swap(fSlots);
    fSlots.assign(slots.size() * 2, TSlot{});
    fMask = fSlots.size() - 1;
    fCount = 0;
    for (const TSlot& s : slots)
      if (s.Value >= 0) Set(s.Key, s.Value);
  }
  TScratchList<TSlot> fSlots;
  size_t fMask = 0;
  size_t fCount = 0;
};

// The points of a build merged as GetVertexIndex merges them: a query
// answers the first (lowest) index of a stored point closer than 1e-8.
// Points lie in cells of ten times that distance; a query scans the cells
// from that of p - 1e-8 to that of p + 1e-8 on each axis, which (rounding
// and floor being monotone) hold every point that can be that close: most
// often one cell, at most two on each axis. Points with a
// coordinate of 1e10 or more in size, or not finite, are searched one by
// one among themselves: two points that close agree in such a coordinate.
class TPointHash {
 public:
  explicit TPointHash(size_t Expected) : fHeads(Expected) {
    fPoints.reserve(Expected);
    fNext.reserve(Expected);
  }

  int Find(const TVector3& p) const {
    int best = -1;
    if (Outside(p)) {
      for (int i : fOutside)
        if ((fPoints[size_t(i)] - p).abs() < CoincidenceTolerance && (best < 0 || i < best)) best = i;
      return best;
    }
    ForEachNearCell(p, [&](uint64_t key) {
      for (int i = fHeads.Find(key); i >= 0; i = fNext[size_t(i)])
        if ((fPoints[size_t(i)] - p).abs() < CoincidenceTolerance && (best < 0 || i < best)) best = i;
    });
    return best;
  }

  // Fetches ahead the slots of the cells that Find(p) will scan (see
  // TIntTable::Prefetch): a point near a cell side has two on that axis.
  [[gnu::always_inline]] void Prefetch(const TVector3& p) const {
    if (!Outside(p)) ForEachNearCell(p, [this](uint64_t key) { fHeads.Prefetch(key); });
  }

  // Stores p under the next index.
  void Add(const TVector3& p) {
    const int index = int(fPoints.size());
    fPoints.push_back(p);
    fNext.push_back(-1);
    if (Outside(p)) {
      fOutside.push_back(index);
      return;
    }
    const uint64_t key = Key(Cell(p[1]), Cell(p[2]), Cell(p[3]));
    fNext[size_t(index)] = fHeads.Find(key);
    fHeads.Set(key, index);
  }

 private:
  // Calls Visit with the key of every cell from that of p - 1e-8 to that
  // of p + 1e-8 on each axis.
  template <class F>
  [[gnu::always_inline]] static void ForEachNearCell(const TVector3& p, F&& Visit) {
    int64_t lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
      lo[k] = Cell(p[k + 1] - CoincidenceTolerance);
      hi[k] = Cell(p[k + 1] + CoincidenceTolerance);
    }
    for (int64_t x = lo[0]; x <= hi[0]; ++x)
      for (int64_t y = lo[1]; y <= hi[1]; ++y)
        for (int64_t z = lo[2]; z <= hi[2]; ++z) Visit(Key(x, y, z));
  }
  // The three cell numbers (each below 2^61 in size) mixed into one key;
  // two cells may share a key, which only adds candidates to the scan.
  [[gnu::always_inline]] static uint64_t Key(int64_t x, int64_t y, int64_t z) {
    uint64_t h = uint64_t(x) * 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 29)) + uint64_t(y) * 0xC2B2AE3D27D4EB4Full;
    h = (h ^ (h >> 31)) + uint64_t(z) * 0x165667B19E3779F9ull;
    return h ^ (h >> 33);
  }
  static bool Outside(const TVector3& p) {
    for (int k = 1; k <= 3; ++k)
      if (!(std::fabs(p[k]) < 1e10)) return true;
    return false;
  }
  static int64_t Cell(double x) { return int64_t(std::floor(x / CellSize)); }
  static constexpr double CellSize = 10 * CoincidenceTolerance;

  TScratchList<TVector3> fPoints;
  TScratchList<int> fNext;
  std::vector<int> fOutside;
  TIntTable fHeads;
};

}  // namespace

// ---- TCustomContactPrimitive

TCustomContactPrimitive::TCustomContactPrimitive(graphics::TGraphicElement* aGE) : fGE(aGE) {}

bool TCustomContactPrimitive::ClipEdges(const TEdges& aEdges, TEdges& aClippedEdges, bool aTestOnly) {
  return fDimension == 3;
}

void TCustomContactPrimitive::InitPosition() {
  if (!fGE || !fGE->ElementPosition) {
    Position.Is_0();
    return;
  }
  model::TIdentifierList* idents = IdentifiersOf(fGE);
  Position.Shift = EvaluateVector(idents, fGE->ElementPosition->ro1);
  Position.Shift2 = EvaluateVector(idents, fGE->ElementPosition->ro2);
  Position.Rotation = fGE->ElementPosition->Orientation();
}

TVector3 TCustomContactPrimitive::GetSphereCenterCS0() {
  const auto* s = Shells.Count() > 0 ? dynamic_cast<const TShellSphere*>(Shells[0]) : nullptr;
  return Position.PointToCS0(s ? s->Center : TVector3(0.0));
}

// ---- TContactPolyhedron: building

TContactPolyhedron::TContactPolyhedron(graphics::TGraphicElement* aGE) : TCustomContactPrimitive(aGE) {
  fType = ptPolyhedron;
  fDimension = 3;
}

TContactPolyhedron::~TContactPolyhedron() { FreeVerticesEdgesFaces(); }

void TContactPolyhedron::FreeVerticesEdgesFaces() {
  // Deleting reads each object's type and the heads of its lists (only
  // those are fetched ahead: more would only wait for memory).
  constexpr size_t Ahead = 16;
  for (size_t k = 0, bound = FetchBound(Faces.size()); k < Faces.size(); ++k) {
    if (k + Ahead < bound) {
      const TCustomFace* next = Faces[k + Ahead];
      FetchSpan(next, &next->Edges);
      FetchAhead(&next->Edges, 8);
    }
    delete Faces[k];
  }
  for (size_t k = 0, bound = FetchBound(Edges.size()); k < Edges.size(); ++k) {
    if (k + Ahead < bound) {
      const TCustomEdge* next = Edges[k + Ahead];
      FetchSpan(next, &next->Vertex2 + 1);
      FetchSpan(&next->AdjacentEdges1, &next->AdjacentEdges2 + 1);
    }
    delete Edges[k];
  }
  for (size_t k = 0, bound = FetchBound(Vertices.size()); k < Vertices.size(); ++k) {
    if (k + Ahead < bound) FetchAhead(Vertices[k + Ahead], 8);
    delete Vertices[k];
  }
  Faces.clear();
  Edges.clear();
  Vertices.clear();
  fBuiltVertices.clear();
  fBuiltEnds.clear();
}

void TContactPolyhedron::InitGeometry() {
  FreeVerticesEdgesFaces();
  if (!fGE) return;
  const int kind = fGE->GrElementType();
  if (kind != TGrElementKind::POLYGON && kind != TGrElementKind::ELLIPSOID && kind != TGrElementKind::CYLINDER &&
      kind != TGrElementKind::ASC)
    return;
  if (!fGE->datelem) fGE->GetDataGraphElem(true);
  if (!fGE->datelem) return;
  const graphics::DsplRec& m = *fGE->datelem;
  const double s = fGE->ObjectScale();
  TScratchList<TVector3> points(size_t(m.VertexCount()));
  for (size_t i = 0; i < points.size(); ++i) points[i] = m.apnt[i] * s;
  TScratchList<int> starts{0}, corners;
  starts.reserve(size_t(m.FaceCount()) + 1);
  corners.reserve(size_t(m.FaceCount()) * 3);
  TSmallArray<const TVector3*, 8> at;
  for (int f = 1; f <= m.FaceCount(); ++f) {
    const graphics::DpolyRec& F = m.apoly[size_t(f - 1)];
    // Contour-coded faces (lids of profiled bodies) name no corners.
    if (F.PolyOptions.Contains(graphics::poTesselator)) continue;
    const size_t first = corners.size();
    const int n = std::clamp(F.d_npntp, 0, int(F.d_apntp.size()));
    for (int k = 0; k < n; ++k) {
      const int64_t e = std::llabs(int64_t(F.d_apntp[size_t(k)]));
      if (e >= 1 && e <= int64_t(points.size())) corners.push_back(int(e - 1));
    }
    // The face's valid entries are these corners: judged planar as
    // FaceIsPlanar judges them, from the vertices at hand.
    const size_t count = corners.size() - first;
    at.clear();
    for (size_t k = 0; k < count; ++k) at.push_back(&m.apnt[size_t(corners[first + k])]);
    if (graphics::CornersArePlanar(at.data(), int(count))) {
      starts.push_back(int(corners.size()));
    } else if (count == 4) {
      const int w[4] = {corners[first], corners[first + 1], corners[first + 2], corners[first + 3]};
      corners.resize(first);
      for (int k : {w[0], w[1], w[2]}) corners.push_back(k);
      starts.push_back(int(corners.size()));
      for (int k : {w[2], w[3], w[0]}) corners.push_back(k);
      starts.push_back(int(corners.size()));
    } else {
      corners.resize(first);
    }
  }
  BuildFromCorners(points, starts, corners);
  // The display mesh is already placed in the graphic object's frame.
  Position.Is_0();
}

void TContactPolyhedron::BuildFromFaces(const std::vector<TVector3>& Points,
                                        const std::vector<std::vector<int>>& FaceList) {
  std::vector<int> starts{0}, corners;
  for (const auto& f : FaceList) {
    corners.insert(corners.end(), f.begin(), f.end());
    starts.push_back(int(corners.size()));
  }
  BuildFromCorners(Points, starts, corners);
}

void TContactPolyhedron::BuildFromCorners(std::span<const TVector3> Points, std::span<const int> Starts,
                                          std::span<const int> Corners) {
  FreeVerticesEdgesFaces();
  const size_t faces = Starts.empty() ? 0 : Starts.size() - 1;
  TPointHash hash(Points.size());
  // The edges by their lower vertex: a chain through the edges made so far
  // (a mesh refers to nearby vertices in turn, so the chains stay in cache).
  TScratchList<int> edgeHead(Points.size(), -1), edgeNext, edgeOther;
  edgeNext.reserve(Corners.size() / 2 + 16);
  edgeOther.reserve(Corners.size() / 2 + 16);
  TScratchList<int> vertexOfPoint(Points.size(), -1);
  std::vector<int> ids;
  Faces.reserve(faces);
  Vertices.reserve(Points.size());
  Edges.reserve(Corners.size() / 2 + 16);
  fBuiltEnds.reserve(Corners.size() / 2 + 16);
  // How many corners ahead the point table is fetched.
  constexpr int Ahead = 48;
  const int fetchBound = int(FetchBound(Corners.size()));
  for (size_t f = 0; f < faces; ++f) {
    auto* face = new TCustomFace();
    Faces.push_back(face);
    ids.clear();
    for (int c = Starts[f]; c < Starts[f + 1]; ++c) {
      if (c + Ahead < fetchBound) {
        const int q = Corners[size_t(c + Ahead)];
        if (q >= 0 && q < int(Points.size()) && vertexOfPoint[size_t(q)] < 0) hash.Prefetch(Points[size_t(q)]);
      }
      const int p = Corners[size_t(c)];
      if (p < 0 || p >= int(Points.size())) continue;
      // A mesh point looked up once keeps its vertex: later vertices come
      // after the first one that lies that close.
      int v = vertexOfPoint[size_t(p)];
      if (v < 0) {
        v = hash.Find(Points[size_t(p)]);
        if (v < 0) {
          v = int(Vertices.size());
          auto* vertex = new TCustomVertex();
          vertex->Point = Points[size_t(p)];
          Vertices.push_back(vertex);
          hash.Add(vertex->Point);
        }
        vertexOfPoint[size_t(p)] = v;
      }
      ids.push_back(v);
    }
    const size_t n = ids.size();
    face->Vertices.reserve(n);
    face->Edges.reserve(n);
    for (size_t k = 0; k < n; ++k) {
      const int a = ids[k], b = ids[(k + 1) % n];
      face->AddVertex(Vertices[size_t(a)]);
      const int lo = std::min(a, b), hi = std::max(a, b);
      int e = edgeHead[size_t(lo)];
      while (e >= 0 && edgeOther[size_t(e)] != hi) e = edgeNext[size_t(e)];
      if (e < 0) {
        e = int(Edges.size());
        edgeNext.push_back(edgeHead[size_t(lo)]);
        edgeOther.push_back(hi);
        edgeHead[size_t(lo)] = e;
        CreateEdge(Vertices[size_t(a)], Vertices[size_t(b)]);
        fBuiltEnds.emplace_back(a, b);
      }
      face->AddEdge(Edges[size_t(e)]);
    }
  }
  fBuiltVertices.assign(Vertices.begin(), Vertices.end());
}

void TContactPolyhedron::InitGeometry2() {
  // The edges at every vertex, in list order (counts, then slots). An end
  // is known by its place in Vertices (the last place, should a vertex be
  // listed twice), -1 when it is not listed.
  TScratchList<int> first(Vertices.size() + 1, 0);
  TScratchList<std::pair<int, int>> ends(Edges.size());
  constexpr size_t Ahead = 32;  // edges whose ends are fetched ahead
  const size_t bound = FetchBound(Edges.size());
  // While the lists are those of the last build, whose vertices are all
  // distinct, the ends' places are those the build gave them.
  bool built = fBuiltEnds.size() == Edges.size() && fBuiltVertices.size() == Vertices.size() &&
               std::equal(Vertices.begin(), Vertices.end(), fBuiltVertices.begin());
  for (size_t k = 0; k < Edges.size() && built; ++k) {
    if (k + Ahead < bound) FetchAhead(&Edges[k + Ahead]->Vertex1, 2 * sizeof(TCustomVertex*));
    const auto [a, b] = fBuiltEnds[k];
    built = Edges[k]->Vertex1 == Vertices[size_t(a)] && Edges[k]->Vertex2 == Vertices[size_t(b)];
    ends[k] = {a, b};
  }
  if (!built) {
    TIntTable indexOf(Vertices.size());
    for (size_t i = 0; i < Vertices.size(); ++i) indexOf.Set(uint64_t(uintptr_t(Vertices[i])), int(i));
    auto index = [&indexOf](const TCustomVertex* v) { return indexOf.Find(uint64_t(uintptr_t(v))); };
    for (size_t k = 0; k < Edges.size(); ++k) {
      if (k + 2 * Ahead < bound) FetchAhead(&Edges[k + 2 * Ahead]->Vertex1, 2 * sizeof(TCustomVertex*));
      if (k + Ahead < bound) {
        indexOf.Prefetch(uint64_t(uintptr_t(Edges[k + Ahead]->Vertex1)));
        indexOf.Prefetch(uint64_t(uintptr_t(Edges[k + Ahead]->Vertex2)));
      }
      ends[k] = {index(Edges[k]->Vertex1), index(Edges[k]->Vertex2)};
    }
  }
  for (const auto& [a, b] : ends) {
    if (a >= 0) ++first[size_t(a) + 1];
    if (b >= 0 && b != a) ++first[size_t(b) + 1];
  }
  for (size_t i = 1; i < first.size(); ++i) first[i] += first[i - 1];
  TScratchList<TCustomEdge*> at(size_t(first.back()));
  TScratchList<int> fill(first.begin(), first.end() - 1);
  for (size_t k = 0; k < Edges.size(); ++k) {
    if (ends[k].first >= 0) at[size_t(fill[size_t(ends[k].first)]++)] = Edges[k];
    if (ends[k].second >= 0 && ends[k].second != ends[k].first) at[size_t(fill[size_t(ends[k].second)]++)] = Edges[k];
  }
  auto gather = [&](TCustomEdge* e, int v, decltype(TCustomEdge::AdjacentEdges1)& out) {
    out.clear();
    if (v < 0) return;
    out.reserve(size_t(first[size_t(v) + 1] - first[size_t(v)]));
    for (int j = first[size_t(v)]; j < first[size_t(v) + 1]; ++j)
      if (at[size_t(j)] != e) out.push_back(at[size_t(j)]);
  };
  // One pass over the edges fills their lists and clears their faces (a
  // large mesh's edges do not stay in cache from one pass to the next).
  for (size_t k = 0; k < Edges.size(); ++k) {
    if (k + Ahead < bound) {
      const TCustomEdge* next = Edges[k + Ahead];
      FetchSpan(&next->Face1, &next->AdjacentEdges2 + 1);
    }
    TCustomEdge* e = Edges[k];
    gather(e, ends[k].first, e->AdjacentEdges1);
    gather(e, ends[k].second, e->AdjacentEdges2);
    e->Face1 = e->Face2 = nullptr;
  }
  LinkClearedEdgesToFaces();
}

void TContactPolyhedron::LinkEdgesToFaces() {
  for (TCustomEdge* e : Edges) e->Face1 = e->Face2 = nullptr;
  LinkClearedEdgesToFaces();
}

void TContactPolyhedron::LinkClearedEdgesToFaces() {
  // Three steps ahead: the face, its list of edges, its edges.
  constexpr size_t Ahead = 8;
  const size_t n = Faces.size(), bound = FetchBound(n);
  for (size_t k = 0; k < n; ++k) {
    if (k + 3 * Ahead < bound) FetchAhead(&Faces[k + 3 * Ahead]->Edges);
    if (k + 2 * Ahead < bound)
      FetchAhead(Faces[k + 2 * Ahead]->Edges.data(), Faces[k + 2 * Ahead]->Edges.size() * sizeof(TCustomEdge*));
    if (k + Ahead < bound)
      for (const TCustomEdge* e : Faces[k + Ahead]->Edges) FetchAhead(&e->Face1, 2 * sizeof(TCustomFace*));
    TCustomFace* f = Faces[k];
    for (TCustomEdge* e : f->Edges) {
      if (!e->Face1) e->Face1 = f;
      else if (!e->Face2 && e->Face1 != f) e->Face2 = f;
    }
  }
}

void TContactBox::InitGeometry() {
  FreeVerticesEdgesFaces();
  if (!fGE || fGE->GrElementType() != TGrElementKind::BAR) return;
  const auto* bar = std::get_if<graphics::IBarRec>(&fGE->inpelem);
  if (!bar) return;
  model::TIdentifierList* idents = IdentifiersOf(fGE);
  const double a = model::GetExpressionValue(idents, bar->box[0]), b = model::GetExpressionValue(idents, bar->box[1]),
               c = model::GetExpressionValue(idents, bar->box[2]);
  for (int k = 0; k < 8; ++k) {
    auto* v = new TCustomVertex();
    const double x = (k % 4 == 2 || k % 4 == 3) ? a / 2 : -a / 2;
    const double y = (k % 4 == 1 || k % 4 == 2) ? b / 2 : -b / 2;
    v->Point = TVector3(x, y, k < 4 ? 0 : c);
    Vertices.push_back(v);
  }
  static const int edgeEnds[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                      {6, 7}, {7, 4}, {0, 4}, {3, 7}, {2, 6}, {1, 5}};
  for (const auto& e : edgeEnds) CreateEdge(Vertices[size_t(e[0])], Vertices[size_t(e[1])]);
  static const int faceVertices[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {2, 1, 5, 6},
                                         {0, 3, 7, 4}, {2, 6, 7, 3}, {1, 0, 4, 5}};
  static const int faceEdges[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {1, 11, 5, 10},
                                      {3, 9, 7, 8}, {10, 6, 9, 2}, {0, 8, 4, 11}};
  static const double normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}};
  for (int f = 0; f < 6; ++f) {
    auto* face = new TCustomFace();
    for (int k = 0; k < 4; ++k) {
      face->AddVertex(Vertices[size_t(faceVertices[f][k])]);
      face->AddEdge(Edges[size_t(faceEdges[f][k])]);
    }
    face->Normal = TVector3(normals[f][0], normals[f][1], normals[f][2]);
    Faces.push_back(face);
  }
}

// ---- frames and shells

TVector3 TContactPolyhedron::SphereCenter() const {
  if (Shells.Count() > 0)
    if (const auto* s = dynamic_cast<const TShellSphere*>(Shells[0])) return s->Center;
  TVector3 c(0.0);
  for (const TCustomVertex* v : Vertices) c += v->Point;
  return Vertices.empty() ? c : c / double(Vertices.size());
}

void TContactPolyhedron::InitShells() {
  Shells.SetBodyPosition(Owner ? Owner->BodyPosition.get() : BodyPosition);
  if (Shells.Count() == 0) Shells.AddShell(new TShellSphere());
  auto* sphere = static_cast<TShellSphere*>(Shells[0]);
  // What InitNormals, InitVertexBisectrix and InitPointsInBodySC do, with
  // one pass over the faces and two over the vertices in place of three and
  // six: a large mesh's objects do not stay in cache from one pass to the
  // next. Each quantity is summed in the same order as there.
  constexpr size_t Ahead = 8;
  const size_t vertexBound = FetchBound(Vertices.size());
  TVector3 c(0.0);
  for (size_t k = 0; k < Vertices.size(); ++k) {
    if (k + 2 * Ahead < vertexBound) {
      const TCustomVertex* next = Vertices[k + 2 * Ahead];
      FetchSpan(&next->Point, &next->ExternalNormalBisectrix + 1);
    }
    TCustomVertex* v = Vertices[k];
    c += v->Point;
    v->ExternalNormalBisectrix = TVector3(0.0);
  }
  sphere->Center = Vertices.empty() ? c : c / double(Vertices.size());
  sphere->R = GetBoundingRadius();
  const TVector3 centre = SphereCenter();
  bool asBox = false;
  TScratchList<TVector3> bodyPoints;
  {
    TBodyCSOnlyScope bodyFrame;
    const size_t n = Faces.size(), bound = FetchBound(n);
    for (size_t k = 0; k < n; ++k) {
      // Three steps ahead: the face, its lists, the corners and sides.
      if (k + 3 * Ahead < bound) FetchAhead(Faces[k + 3 * Ahead]);
      if (k + 2 * Ahead < bound) {
        const TCustomFace* g = Faces[k + 2 * Ahead];
        FetchAhead(g->Vertices.data(), g->Vertices.size() * sizeof(TCustomVertex*));
        FetchAhead(g->Edges.data(), g->Edges.size() * sizeof(TCustomEdge*));
      }
      if (k + Ahead < bound) {
        const TCustomFace* g = Faces[k + Ahead];
        for (const TCustomVertex* v : g->Vertices) FetchSpan(&v->Point, &v->ExternalNormalBisectrix + 1);
        for (const TCustomEdge* e : g->Edges) FetchSpan(&e->Vertex1, &e->Direction + 1);
      }
      TCustomFace* f = Faces[k];
      f->Normal = OutwardNormal(*f, centre);
      f->NormalBodyCS = Position.VectorToCS0(f->Normal);
      AddSidesToBisectrices(*f);
    }
    for (size_t k = 0, edgeBound = FetchBound(Edges.size()); k < Edges.size(); ++k) {
      if (k + 2 * Ahead < edgeBound) FetchSpan(&Edges[k + 2 * Ahead]->Direction, &Edges[k + 2 * Ahead]->DirectionBodyCS + 1);
      Edges[k]->DirectionBodyCS = Position.VectorToCS0(Edges[k]->Direction);
    }
    // The shell box takes a box's corners, or else every body-frame vertex.
    asBox = IsBox();
    if (!asBox) bodyPoints.reserve(Vertices.size());
    for (size_t k = 0; k < Vertices.size(); ++k) {
      if (k + 2 * Ahead < vertexBound) FetchAhead(Vertices[k + 2 * Ahead]);
      TCustomVertex* v = Vertices[k];
      FinishBisectrix(v->ExternalNormalBisectrix);
      v->PointBodyCS = Position.PointToCS0(v->Point);
      v->ExternalNormalBisectrixBodyCS = Position.VectorToCS0(v->ExternalNormalBisectrix);
      if (!asBox) bodyPoints.push_back(v->PointBodyCS);
    }
    sphere->CenterBodyCS = Position.PointToCS0(sphere->Center);
  }
  if (Shells.Count() < 2) Shells.AddShell(new TShellBox());
  auto* box = static_cast<TShellBox*>(Shells[1]);
  if (asBox) box->InitByPolyhedronAsBox(*this);
  else box->InitByBodyPoints(bodyPoints);
}

void TContactPolyhedron::GetGabarites(TVector3& aMin, TVector3& aMax) {
  if (Vertices.empty()) {
    aMin = aMax = TVector3(0.0);
    return;
  }
  aMin = aMax = Vertices[0]->Point;
  for (const TCustomVertex* v : Vertices) {
    aMin.is_min(aMin, v->Point);
    aMax.is_max(aMax, v->Point);
  }
}

double TContactPolyhedron::GetBoundingRadius() {
  if (Vertices.empty()) return -1000000;
  const TVector3 c = SphereCenter();
  double r = 0;
  constexpr size_t Ahead = 16;
  for (size_t k = 0, bound = FetchBound(Vertices.size()); k < Vertices.size(); ++k) {
    if (k + Ahead < bound) FetchSpan(&Vertices[k + Ahead]->Point, &Vertices[k + Ahead]->Point + 1);
    r = std::max(r, (Vertices[k]->Point - c).abs());
  }
  return r;
}

void TContactPolyhedron::InitNormals() {
  const TVector3 centre = SphereCenter();
  for (TCustomFace* f : Faces) f->Normal = OutwardNormal(*f, centre);
}

void TContactPolyhedron::InitVertexBisectrix() {
  for (TCustomVertex* v : Vertices) v->ExternalNormalBisectrix = TVector3(0.0);
  for (const TCustomFace* f : Faces) AddSidesToBisectrices(*f);
  for (TCustomVertex* v : Vertices) FinishBisectrix(v->ExternalNormalBisectrix);
}

void TContactPolyhedron::InitPointsInBodySC() {
  TBodyCSOnlyScope bodyFrame;
  for (TCustomVertex* v : Vertices) {
    v->PointBodyCS = Position.PointToCS0(v->Point);
    v->ExternalNormalBisectrixBodyCS = Position.VectorToCS0(v->ExternalNormalBisectrix);
  }
  for (TCustomEdge* e : Edges) e->DirectionBodyCS = Position.VectorToCS0(e->Direction);
  for (TCustomFace* f : Faces) f->NormalBodyCS = Position.VectorToCS0(f->Normal);
}

void TContactPolyhedron::UpdateNowForNearContact() {
  if (!fNeedUpdateNearContact) return;
  const TBodyPosition* b = BodyPosition;
  auto point = [b](const TVector3& v) { return b ? b->PointToCS0(v) : v; };
  auto vector = [b](const TVector3& v) { return b ? b->VectorToCS0(v) : v; };
  for (TCustomVertex* v : Vertices) {
    v->Point0 = point(v->PointBodyCS);
    v->ExternalNormalBisectrix0 = vector(v->ExternalNormalBisectrixBodyCS);
  }
  for (TCustomEdge* e : Edges) e->Direction0 = vector(e->DirectionBodyCS);
  for (TCustomFace* f : Faces) f->Normal0 = vector(f->NormalBodyCS);
  fNeedUpdateNearContact = false;
}

bool TContactPolyhedron::IsBox() const {
  if (Vertices.size() != 8 || Faces.size() != 6) return false;
  TVector3 mean(0.0);
  for (const TCustomVertex* v : Vertices) mean += v->Point;
  mean = mean / 8.0;
  const double d0 = (Vertices[0]->Point - mean).abs();
  for (const TCustomVertex* v : Vertices) {
    const double d = (v->Point - mean).abs();
    if (d0 > d + CoincidenceTolerance || d - CoincidenceTolerance > d0) return false;
  }
  std::vector<TVector3> directions;
  for (const TCustomFace* f : Faces) {
    bool fresh = true;
    for (const TVector3& d : directions)
      if (f->Normal.x(d).abs() < CoincidenceTolerance) fresh = false;
    if (fresh) directions.push_back(f->Normal);
  }
  return directions.size() == 3;
}

// ---- queries

bool TContactPolyhedron::ClipEdges(const TEdges& aEdges, TEdges& aClippedEdges, bool aTestOnly) {
  if (fDimension != 3 || aEdges.empty()) return false;
  const size_t step = std::max<size_t>(aEdges.size() / 10, 1);
  if (aClippedEdges.empty()) aClippedEdges.resize(step);
  size_t n = 0;
  bool result = false;
  for (TCustomEdge* e : aEdges) {
    const TVector3 A = e->Vertex1->Point0, d = e->Direction0;
    double tEnter = 0, tLeave = 1;
    bool rejected = false;
    for (const TCustomFace* F : Faces) {
      if (F->Vertices.empty()) continue;
      const TVector3& m = F->Normal0;
      const double s = (A - F->Vertices[0]->Point0) * m, h = d * m;
      if (h == 0) {
        if (s > 0) rejected = true;
      } else {
        const double t = -s / h;
        if (h < 0) {
          if (t > 1) rejected = true;
          else tEnter = std::max(tEnter, t);
        } else {
          if (t < 0) rejected = true;
          else tLeave = std::min(tLeave, t);
        }
      }
      if (rejected) break;
    }
    if (rejected || !(tLeave > tEnter)) continue;
    if (aTestOnly) {
      aClippedEdges.clear();
      return true;
    }
    ++n;
    if (aClippedEdges.size() < n) aClippedEdges.resize(aClippedEdges.size() + step);
    auto* c = EdgePool ? EdgePool->Get<TCustomEdge>() : new TCustomEdge();
    c->SetNewVertices(e->GetPointByParameter(tEnter), e->GetPointByParameter(tLeave));
    // An end inside the edge has no corner direction: zero, so that a
    // pooled vertex carries none over from its last use.
    auto ends = [e](TCustomVertex* v, double t) {
      v->Point0 = e->GetPointByParameter0(t);
      v->ExternalNormalBisectrix0 = t == 0   ? e->Vertex1->ExternalNormalBisectrix0
                                    : t == 1 ? e->Vertex2->ExternalNormalBisectrix0
                                             : TVector3(0.0);
    };
    ends(c->Vertex1, tEnter);
    ends(c->Vertex2, tLeave);
    c->ClippedFrom = e;
    c->t1 = tEnter;
    c->t2 = tLeave;
    aClippedEdges[n - 1] = c;
    result = true;
  }
  aClippedEdges.resize(n);
  return result;
}

TCustomFace* TContactPolyhedron::GetNearestFace(const TVector3& aPoint0, const TVector3& aExternalNormalBisectrix0) {
  if (Faces.empty()) return nullptr;
  const bool directed = aExternalNormalBisectrix0.abs() > 0.5;
  TCustomFace* best = Faces[0];
  double dBest = best->PerpendicularLength(aPoint0);
  if (dBest > 0) return nullptr;
  for (size_t k = 1; k < Faces.size(); ++k) {
    const double d = Faces[k]->PerpendicularLength(aPoint0);
    if (d > 0) return nullptr;
    if (d < 0 && std::fabs(d) < std::fabs(dBest)) {
      best = Faces[k];
      dBest = d;
    }
  }
  if (directed && aExternalNormalBisectrix0 * best->Normal0 > 0) return nullptr;
  return best;
}

void TContactPolyhedron::AddVerticesToBodyZSurfaceForce(model::TContFrc* aContactForce) {
  auto* data = aContactForce ? dynamic_cast<model::TContPlanePoint*>(aContactForce->CFrcData()) : nullptr;
  if (!data) return;
  model::TZQCustomObject* owner = aContactForce->GetElOwner();
  for (const TCustomVertex* v : Vertices) {
    auto* p = new model::TZQ3DPoint(owner);
    for (int k = 1; k <= 3; ++k) p->SetPoint(k, FloatToStr(v->PointBodyCS[k]));
    data->Points.Add(p);
  }
}

// ---- look-ups

int TContactPolyhedron::GetVertexIndex(const TVector3& aPoint) const {
  for (size_t i = 0; i < Vertices.size(); ++i)
    if ((Vertices[i]->Point - aPoint).abs() < CoincidenceTolerance) return int(i);
  return -1;
}

int TContactPolyhedron::GetVertexIndex(const TCustomVertex* aVertex) const {
  const auto it = std::find(Vertices.begin(), Vertices.end(), aVertex);
  return it == Vertices.end() ? -1 : int(it - Vertices.begin());
}

int TContactPolyhedron::GetEdgeIndex(const TCustomVertex* aVertex1, const TCustomVertex* aVertex2) const {
  for (size_t i = 0; i < Edges.size(); ++i) {
    const TCustomEdge* e = Edges[i];
    if ((e->Vertex1 == aVertex1 && e->Vertex2 == aVertex2) || (e->Vertex1 == aVertex2 && e->Vertex2 == aVertex1))
      return int(i);
  }
  return -1;
}

int TContactPolyhedron::GetEdgeIndex(const TCustomEdge* aEdge) const {
  const auto it = std::find(Edges.begin(), Edges.end(), aEdge);
  return it == Edges.end() ? -1 : int(it - Edges.begin());
}

TCustomEdge* TContactPolyhedron::CreateEdge(TCustomVertex* aVertex1, TCustomVertex* aVertex2) {
  auto* e = new TCustomEdge();
  e->Vertex1 = aVertex1;
  e->Vertex2 = aVertex2;
  e->CalculateDirection();
  Edges.push_back(e);
  return e;
}

}  // namespace zq::sim::polyhedral
