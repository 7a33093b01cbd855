// The mesh builders: polygons, ellipses, helices, imported triangle meshes
// and the parametric grid with the shapes made from it (bar, ellipsoid,
// cylinder, 3D spring, height function).

#include "graphics/MeshBuilders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <unordered_set>

#include "base/LocalisedStrings.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/Identifiers.h"
#include "model/elements/ModelVariables.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::graphics {

using numerics::TVector3;

namespace {

constexpr double Pi = std::numbers::pi;

// Returns null for an element without an owner, and Value passes that null on, so expressions of
// free-standing elements are evaluated without an identifier list.
model::TIdentifierList* IdentsOf(const TGraphicElement& E) {
  model::TZQCustomObject* o = E.GetElOwner();
  return o ? o->IdentifierList.get() : nullptr;
}

double Value(const TGraphicElement& E, const std::string& Text) {
  return model::GetExpressionValue(IdentsOf(E), Text);
}

// v in fixed notation with 7 decimals, right-aligned in 16 characters.
std::string T16(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%16.7f", v);
  return b;
}

// v in the shortest general form.
std::string G(double v) { return zq::FloatToStr(v); }

// Grows the array when it is too short but never shrinks it: points beyond the given ones keep
// their former values.
void SetSelectionPoints(TGraphicElement& E, std::initializer_list<TVector3> Points) {
  if (E.SelectionPoints.size() < Points.size()) E.SelectionPoints.resize(Points.size());
  std::copy(Points.begin(), Points.end(), E.SelectionPoints.begin());
}

// Entries are vertex numbers counted from 1, as in the other faces built here. The stored count
// d_npntp is taken from the list so that the two agree.
DpolyRec Face(int32_t Side, std::initializer_list<int32_t> Entries) {
  DpolyRec f;
  f.seite = Side;
  f.d_apntp.assign(Entries.begin(), Entries.end());
  f.d_npntp = int32_t(f.d_apntp.size());
  return f;
}

// Appending through here keeps npoly equal to the size of apoly; code that fills apoly directly
// has to set npoly itself.
void PushFace(DsplRec& Mesh, DpolyRec F) {
  Mesh.apoly.push_back(std::move(F));
  Mesh.npoly = int32_t(Mesh.apoly.size());
}

}  // namespace

// The parser is one global object, created on first use. It is cleared on entry and again on exit,
// so variables bound to a builder's locals do not stay registered after the builder returns. A
// second TParserUse inside the life of the first would wipe the first one's variables.
TParserUse::TParserUse() {
  if (!expr::GlobalParser) expr::CreateGlobalParser();
  expr::GlobalParser->Clear();
}

TParserUse::~TParserUse() { expr::GlobalParser->Clear(); }

// ---------------------------------------------------------------- polygon, ellipse, spring

bool BuildPolygon(TGraphicElement& E, DsplRec& Mesh, std::vector<TVector3>& Local) {
  // An element holding another kind of record is left untouched and still reports true; the other
  // builders here begin with the same test.
  auto* r = std::get_if<IPolyRec>(&E.inpelem);
  if (!r) return true;
  Local.assign(r->PointList.size(), TVector3{});
  // Each coordinate is an expression of its own, evaluated with the owner's identifiers. TVector3
  // components count from 1, the record's X from 0, hence c + 1.
  for (size_t i = 0; i < r->PointList.size(); ++i)
    for (int c = 0; c < 3; ++c) Local[i][c + 1] = Value(E, r->PointList[i].X[size_t(c)]);
  Mesh.npnt = int32_t(Local.size());
  for (const TPolyFace& pf : r->FaceList) {
    DpolyRec f;
    f.seite = pf.Side;
    f.d_apntp = pf.Indices;
    f.d_npntp = int32_t(pf.Indices.size());
    Mesh.apoly.push_back(std::move(f));
  }
  Mesh.npoly = int32_t(Mesh.apoly.size());
  return true;
}

bool BuildEllipse(TGraphicElement& E, DsplRec& Mesh, std::vector<TVector3>& Local) {
  auto* r = std::get_if<IEllRec>(&E.inpelem);
  if (!r) return true;
  // Both angles zero stand for the whole ellipse, not for an empty arc.
  const bool full = r->f1 == 0 && r->f2 == 0;
  const double a0 = r->f1 * Pi / 180;
  const double a1 = full ? 2 * Pi : r->f2 * Pi / 180;
  const double A = Value(E, r->a), B = Value(E, r->b);
  SetSelectionPoints(E, {TVector3(0, 0, 0), TVector3(A, 0, 0), TVector3(-A, 0, 0), TVector3(0, B, 0), TVector3(0, -B, 0)});
  // The reduced count is written back to the record. Results below 3, negative ones included,
  // select 30 points; otherwise there are n + 1 points, so that n segments lie between them. On a
  // full ellipse the last point therefore falls on the first.
  r->n %= 600;
  const int m = r->n >= 3 ? r->n + 1 : 30;
  // A filled arc becomes a pie slice: the last of the m points is kept out of the loop and stays
  // at the origin, where assign put it. With n = 4 and angles 0 to 90, m is 5 and k is 4: points
  // at 0, 30, 60 and 90 degrees, then the centre. Since m is at least 4, k - 1 is never zero.
  const bool centre = r->fill == 1 && !full;
  const int k = centre ? m - 1 : m;
  Local.assign(size_t(m), TVector3{});
  for (int i = 1; i <= k; ++i) {
    const double a = a0 + (a1 - a0) * (i - 1) / (k - 1);
    Local[size_t(i - 1)] = TVector3(A * std::cos(a), B * std::sin(a), 0);
  }
  Mesh.npnt = m;
  DpolyRec f;
  f.seite = r->fill & 1;
  f.d_npntp = m;
  f.d_apntp.resize(size_t(m));
  for (int i = 0; i < m; ++i) f.d_apntp[size_t(i)] = i + 1;
  PushFace(Mesh, std::move(f));
  return true;
}

bool BuildSpring(TGraphicElement& E, DsplRec& Mesh, std::vector<TVector3>& Local) {
  auto* r = std::get_if<ISprRec>(&E.inpelem);
  if (!r) return true;
  // One point more than the number of segments, so that the helix includes both ends. With n = 2
  // and np = 4 there are 9 points 90 degrees apart; the last has phi = 4 pi and z = H. No face is
  // made, just points.
  const int count = std::max(0, r->n * r->np + 1);
  const double R = Value(E, r->r), H = Value(E, r->h);
  Local.assign(size_t(count), TVector3{});
  const double step = r->np != 0 ? 2 * Pi / r->np : 0;
  // With no turns there is no height to climb: the helix stays at z = 0.
  const double climb = r->n != 0 ? H / (r->n * 2 * Pi) : 0;
  for (int i = 0; i < count; ++i) {
    const double phi = i * step;
    Local[size_t(i)] = TVector3(R * std::cos(phi), R * std::sin(phi), climb * phi);
  }
  Mesh.npnt = count;
  return true;
}

// ---------------------------------------------------------------- imported meshes

namespace {

// Takes indices counted from 0. A face with an index out of range or without area gets the zero
// vector, which the callers rely on to recognise it; other normals have length 1 and follow the
// turning sense of the vertices.
TVector3 TriangleNormal(const std::vector<TVector3>& V, const TTriangle0& t) {
  const size_t n = V.size();
  for (int32_t i : t.v)
    if (i < 0 || size_t(i) >= n) return TVector3{};
  const TVector3 &P0 = V[size_t(t.v[0])], &P1 = V[size_t(t.v[1])], &P2 = V[size_t(t.v[2])];
  TVector3 c = (P1 - P0) ^ (P2 - P1);
  const double l = c.abs();
  return l > 0 ? c / l : TVector3{};
}

// The faces of each vertex, in face order (compressed rows).
struct TVertexFaces {
  std::vector<int32_t> Start, Faces;
  // A counting sort: entries per vertex are counted one slot ahead, so the running sum turns Start
  // into row beginnings, and fill then tracks the next free slot of each row. Indices out of range
  // are left out of both passes, which must use the same test or the rows would overflow.
  TVertexFaces(size_t VertexCount, const std::vector<TTriangle0>& T) : Start(VertexCount + 1, 0) {
    for (const TTriangle0& t : T)
      for (int32_t i : t.v)
        if (i >= 0 && size_t(i) < VertexCount) ++Start[size_t(i) + 1];
    for (size_t i = 0; i < VertexCount; ++i) Start[i + 1] += Start[i];
    Faces.resize(size_t(Start[VertexCount]));
    std::vector<int32_t> fill(Start.begin(), Start.end() - 1);
    for (size_t f = 0; f < T.size(); ++f)
      for (int32_t i : T[f].v)
        if (i >= 0 && size_t(i) < VertexCount) {
          // A vertex named twice in one face is listed once.
          const int32_t at = Start[size_t(i)];
          // Faces are handled in ascending order, so a repeat of f can only be the newest entry of
          // the row, and comparing with that one is enough.
          if (fill[size_t(i)] > at && Faces[size_t(fill[size_t(i)] - 1)] == int32_t(f)) continue;
          Faces[size_t(fill[size_t(i)]++)] = int32_t(f);
        }
    // Close the gaps left by repeated vertices.
    std::vector<int32_t> start2(VertexCount + 1, 0), faces2;
    faces2.reserve(Faces.size());
    for (size_t v = 0; v < VertexCount; ++v) {
      start2[v] = int32_t(faces2.size());
      faces2.insert(faces2.end(), Faces.begin() + Start[v], Faces.begin() + fill[v]);
    }
    start2[VertexCount] = int32_t(faces2.size());
    Start.swap(start2);
    Faces.swap(faces2);
  }
  int Count(size_t v) const { return Start[v + 1] - Start[v]; }
  // Points into Faces; valid as long as this object lives and is not changed.
  const int32_t* Of(size_t v) const { return Faces.data() + Start[v]; }
};

bool Contains(const TTriangle0& t, int32_t v) { return t.v[0] == v || t.v[1] == v || t.v[2] == v; }

}  // namespace

// Gives each face corner its own normal, at Corner[3 * face + corner]. Around each vertex the
// faces are linked across shared edges where the crease angle allows it, each linked run forms a
// group, and the corners of a group share the normalised sum of its face normals. Corners with an
// index out of range keep the zero vector.
void ComputeASCNormals(const std::vector<TVector3>& V, const std::vector<TTriangle0>& T, double CreaseAngle,
                       std::vector<TVector3>& Corner) {
  const double ca = std::cos(CreaseAngle * Pi / 180);
  Corner.assign(T.size() * 3, TVector3{});
  std::vector<TVector3> fn(T.size());
  for (size_t f = 0; f < T.size(); ++f) fn[f] = TriangleNormal(V, T[f]);
  // Two faces blend when the angle between their normals is below CreaseAngle; at 30 degrees the
  // dot product must exceed about 0.866. The clamp matters at angle 0, where ca is 1: rounding
  // could otherwise lift the product of equal normals above 1 and smooth a mesh meant to be flat.
  auto smooth = [&](int32_t a, int32_t b) {
    return std::clamp(fn[size_t(a)] * fn[size_t(b)], -1.0, 1.0) > ca;
  };
  const TVertexFaces vf(V.size(), T);
  std::vector<int32_t> nb1, nb2, group;
  std::vector<char> visited;
  for (size_t v = 0; v < V.size(); ++v) {
    const int m = vf.Count(v);
    if (m == 0) continue;
    const int32_t* L = vf.Of(v);
    // Neighbours across the two edges at v: slot 0 per edge vertex.
    nb1.assign(size_t(m), -1);
    nb2.assign(size_t(m), -1);
    bool manifold = true;
    for (int a = 0; a < m && manifold; ++a) {
      const TTriangle0& F = T[size_t(L[a])];
      // The search always ends within the face, because L lists just the faces that contain v. The
      // two other corners are the far ends of the face's edges at v.
      int c = 0;
      while (c < 3 && F.v[c] != int32_t(v)) ++c;
      const int32_t after = F.v[(c + 1) % 3], before = F.v[(c + 2) % 3];
      int32_t edge1 = -1;  // edge vertex of the first neighbour
      for (int b = 0; b < m && manifold; ++b) {
        if (b == a) continue;
        const TTriangle0& Gf = T[size_t(L[b])];
        for (int32_t w : {after, before}) {
          if (!Contains(Gf, w) || !smooth(L[a], L[b])) continue;
          // A face may have one smooth neighbour across each of its two edges at v. A further
          // neighbour, or a second one across the same edge, means that the faces do not form a
          // simple fan, and the vertex is then handled without grouping.
          if (nb1[size_t(a)] < 0) {
            nb1[size_t(a)] = b;
            edge1 = w;
          } else if (nb2[size_t(a)] < 0 && w != edge1) {
            nb2[size_t(a)] = b;
          } else {
            manifold = false;
          }
          break;
        }
      }
    }
    group.assign(size_t(m), -1);
    if (manifold) {
      visited.assign(size_t(m), 0);
      int groups = 0;
      // Number of smooth neighbours: 0 for an isolated face, 1 for the end of an open run, 2
      // inside a run or in a closed ring.
      auto degree = [&](int a) { return (nb1[size_t(a)] >= 0) + (nb2[size_t(a)] >= 0); };
      auto walk = [&](int start, bool loop) {
        int cur = start, steps = 0;
        while (true) {
          visited[size_t(cur)] = 1;
          group[size_t(cur)] = groups;
          if (++steps > m) {
            manifold = false;
            return;
          }
          // Steps to a neighbour not yet visited. Inside a run one of the two is the face just
          // left, so the walk keeps its direction.
          int next = -1;
          for (int c : {nb1[size_t(cur)], nb2[size_t(cur)]})
            if (c >= 0 && !visited[size_t(c)]) {
              next = c;
              break;
            }
          if (next < 0) return;  // chain end, or the loop is back at its start
          cur = next;
        }
        (void)loop;
      };
      // Open runs go first and start from an end. Started in the middle, a walk would follow one
      // direction and leave the other part to a second group, which would put a crease into a
      // smooth run. What is unvisited afterwards belongs to closed rings, where any start will do.
      for (int a = 0; a < m && manifold; ++a)
        if (!visited[size_t(a)] && degree(a) < 2) {
          walk(a, false);
          ++groups;
        }
      for (int a = 0; a < m && manifold; ++a)
        if (!visited[size_t(a)]) {
          walk(a, true);
          ++groups;
        }
    }
    // Fallback: each face is its own group, so its corner at v gets the plain face normal.
    if (!manifold)
      for (int a = 0; a < m; ++a) group[size_t(a)] = a;
    // Group normals.
    for (int g = 0; g < m; ++g) {
      TVector3 s{};
      bool any = false;
      for (int a = 0; a < m; ++a)
        if (group[size_t(a)] == g) {
          s += fn[size_t(L[a])];
          any = true;
        }
      if (!any) continue;
      const double l = s.abs();
      if (l > 0) s = s / l;
      for (int a = 0; a < m; ++a)
        if (group[size_t(a)] == g) {
          const TTriangle0& F = T[size_t(L[a])];
          for (int c = 0; c < 3; ++c)
            if (F.v[c] == int32_t(v)) Corner[size_t(L[a]) * 3 + size_t(c)] = s;
        }
    }
  }
}

std::vector<std::vector<int32_t>> ComputeASCEdgeChains(const std::vector<TVector3>& V,
                                                       const std::vector<TTriangle0>& T, double CreaseAngle) {
  // Limit for how far the absolute cosine between two normals may fall short of 1. For 30 degrees
  // t is about 0.134: faces 20 degrees apart (0.060) give no feature edge, faces 90 degrees apart
  // (1.0) do. Using the absolute value makes faces with opposite winding count as parallel.
  const double t = std::fabs(1 - std::cos(CreaseAngle * Pi / 180));
  std::vector<TVector3> fn(T.size());
  for (size_t f = 0; f < T.size(); ++f) fn[f] = TriangleNormal(V, T[f]);
  const TVertexFaces vf(V.size(), T);
  std::vector<std::pair<int32_t, int32_t>> edges;
  edges.reserve(1000);
  // Recorded edges, for the duplicate test (a hash set keeps it linear).
  std::unordered_set<uint64_t> seen;
  std::vector<int32_t> others;
  for (size_t v = 0; v < V.size(); ++v) {
    const int m = vf.Count(v);
    // Vertices with one or two faces are not searched from here, yet an edge of theirs is still
    // found from its other end if three or more faces meet there.
    if (m <= 2) continue;
    const int32_t* L = vf.Of(v);
    others.clear();
    for (int a = 0; a < m; ++a) {
      const TTriangle0& F = T[size_t(L[a])];
      for (int32_t w : F.v) {
        if (w == int32_t(v) || std::find(others.begin(), others.end(), w) != others.end()) continue;
        others.push_back(w);
        // The first other face at v that also contains w lies across the edge v-w. A border edge
        // has none and is not recorded; where more than two faces share an edge, just the first
        // two are compared.
        int b = -1;
        for (int k = 0; k < m; ++k)
          if (k != a && Contains(T[size_t(L[k])], w)) {
            b = k;
            break;
          }
        if (b < 0) continue;
        const TVector3 &nF = fn[size_t(L[a])], &nG = fn[size_t(L[b])];
        // The length test drops faces whose normal is zero. As faces with an index out of range
        // are among them, recorded edges hold valid vertex numbers, and the tables below can be
        // indexed by them.
        if (!(nF.abs() > 0.1 && nG.abs() > 0.1 && std::fabs(std::fabs(nF * nG) - 1) > t)) continue;
        // An edge can be met from both ends, so its ends are ordered before they are packed into
        // one 64-bit key; 7-3 and 3-7 give the same key.
        const int32_t lo = std::min(int32_t(v), w), hi = std::max(int32_t(v), w);
        if (seen.insert(uint64_t(uint32_t(lo)) << 32 | uint32_t(hi)).second) edges.emplace_back(lo, hi);
      }
    }
  }
  std::vector<std::vector<int32_t>> chains;
  // A single feature edge yields no chain.
  if (edges.size() < 2) return chains;
  // The edges at each vertex in recorded order, with a cursor past the
  // chained ones.
  std::vector<int32_t> start(V.size() + 1, 0), at;
  for (auto& e : edges) ++start[size_t(e.first) + 1], ++start[size_t(e.second) + 1];
  for (size_t i = 0; i < V.size(); ++i) start[i + 1] += start[i];
  at.resize(size_t(start[V.size()]));
  std::vector<int32_t> fill(start.begin(), start.end() - 1);
  for (size_t e = 0; e < edges.size(); ++e) {
    at[size_t(fill[size_t(edges[e].first)]++)] = int32_t(e);
    at[size_t(fill[size_t(edges[e].second)]++)] = int32_t(e);
  }
  std::vector<int32_t> cursor(start.begin(), start.end() - 1);
  std::vector<char> chained(edges.size(), 0);
  // Each chain starts with the first unused edge and grows at its second end until no unused edge
  // is left there. Edges (1,2), (2,3), (1,3) give the closed chain 1, 2, 3, 1. The first end is
  // not extended, so (2,3) followed by (1,2) gives two chains.
  for (size_t e = 0; e < edges.size(); ++e) {
    if (chained[e]) continue;
    std::vector<int32_t> chain{edges[e].first, edges[e].second};
    chained[e] = 1;
    int32_t cur = edges[e].second;
    while (true) {
      // The reference moves the stored cursor itself. Edges never become unchained, so skipped
      // entries need no second look and the total work stays linear.
      int32_t& c = cursor[size_t(cur)];
      while (c < start[size_t(cur) + 1] && chained[size_t(at[size_t(c)])]) ++c;
      if (c >= start[size_t(cur) + 1]) break;
      const auto& next = edges[size_t(at[size_t(c)])];
      chained[size_t(at[size_t(c)])] = 1;
      cur = next.first == cur ? next.second : next.first;
      chain.push_back(cur);
    }
    chains.push_back(std::move(chain));
  }
  return chains;
}

void TEdgeCurve::ComputePoints(double ObjectSize) {
  if (CurveType == 6 && VerticesOnly) {
    // The chains of a mesh's feature edges: their vertices as they are.
    const double u = ObjectSize != 0 ? 1 / ObjectSize : 1;
    MeshPoints.resize(Points.size());
    for (size_t i = 0; i < Points.size(); ++i) MeshPoints[i] = Points[i] * u;
    return;
  }
  MeshPoints.clear();
  // Other curves are computed by their parameter object, whose points are moved out, not copied.
  // Without such an object MeshPoints stays empty.
  if (auto p = Parameters()) {
    p->ComputePoints(ObjectSize);
    MeshPoints = std::move(p->dPoints);
  }
}

bool BuildASC(TGraphicElement& E, DsplRec& Mesh, std::vector<TVector3>& Local) {
  auto* r = std::get_if<IASCRec>(&E.inpelem);
  if (!r) return true;
  // The stored count is limited to the array's real size and a negative one counts as zero, so the
  // record's two statements of its length need not agree.
  const size_t nv = std::min(size_t(std::max(r->AscVertexCount, 0)), r->VertexArray.size());
  Local.assign(r->VertexArray.begin(), r->VertexArray.begin() + ptrdiff_t(nv));
  Mesh.npnt = int32_t(nv);
  const size_t nf = std::min(size_t(std::max(r->AscFaceCount, 0)), r->TriangleArray.size());
  if (nf == 0) return true;
  std::vector<TTriangle0> tri(nf);
  for (size_t i = 0; i < nf; ++i) {
    const TIndexTriple& t = r->TriangleArray[i];
    // The record counts vertices from 1, the normal and edge routines from 0. The mesh faces
    // further down take the unshifted numbers.
    tri[i] = TTriangle0{{t.i1 - 1, t.i2 - 1, t.i3 - 1}};
  }
  std::vector<TVector3> corner(nf * 3, TVector3{});
  // The model's switch for smoothed normals is not held by the model
  // object yet: elements with an owner compute them as those without.
  ComputeASCNormals(Local, tri, r->Smoothing, corner);
  // Without CanComputeEdges the element's present edges stay as they are; with it, switching
  // ComputeEdges off discards them.
  if (r->CanComputeEdges) {
    if (r->ComputeEdges) {
      auto chains = ComputeASCEdgeChains(Local, tri, r->Smoothing);
      if (chains.size() >= 1) {
        if (!E.gEdges) E.gEdges = std::make_unique<std::vector<TEdgeCurve>>();
        E.gEdges->clear();
        for (const auto& c : chains) {
          TEdgeCurve curve;
          for (int32_t v : c) curve.Points.push_back(Local[size_t(v)]);
          E.gEdges->push_back(std::move(curve));
        }
      }
    } else {
      E.gEdges.reset();
    }
  }
  Mesh.apoly.assign(nf, DpolyRec{});
  Mesh.npoly = int32_t(nf);
  Mesh.Normals = std::move(corner);
  Mesh.cNormals = int32_t(nf * 3);
  for (size_t i = 0; i < nf; ++i) {
    DpolyRec& f = Mesh.apoly[i];
    const TIndexTriple& t = r->TriangleArray[i];
    f.seite = 1;
    f.d_npntp = 3;
    f.d_apntp = {t.i1, t.i2, t.i3};
    // Normals are stored per corner, not per vertex, so that creases can show: face 0 uses 1, 2, 3
    // and face 1 uses 4, 5, 6, matching the order of corner.
    f.NormIndxs = {int32_t(3 * i + 1), int32_t(3 * i + 2), int32_t(3 * i + 3)};
  }
  return true;
}

// ---------------------------------------------------------------- the parametric grid

bool BuildParametricGrid(TGraphicElement& E, IParRec& R, DsplRec& Mesh, std::vector<TVector3>& Local) {
  // Must come first: being destroyed last, it clears the parser after the evaluator list is gone.
  TParserUse use;
  double p1 = 0, p2 = 0;
  expr::TEvaluatorList list;
  try {
    model::TZQCustomObject* owner = E.GetElOwner();
    if (owner && owner->IdentifierList) {
      expr::GlobalParser->OnGetIdentifierReference = owner->IdentifierList->ValueReferenceHandler();
      expr::GlobalParser->OnGetVariableReference = owner->VariableReferenceHandler();
    }
    // The parser is given the addresses of p1 and p2, so eval sets a grid point by assigning them,
    // without parsing again. Formulas are put in lower case to match these names.
    expr::GlobalParser->AddVariable("p1", &p1);
    expr::GlobalParser->AddVariable("p2", &p2);
    for (const std::string& f : R.r) list.AddFormula(zq::LowerCase(f));
  } catch (...) {
    // A formula that cannot be set up leaves Mesh and Local as they were passed in, and the result
    // is still true.
    return true;
  }
  try {
    // Bit 1 means that the formulas mention p1, bit 2 that they mention p2; 3 is a surface, 1 or 2
    // a curve. The test is a plain text search. An empty range overrides it in favour of the other
    // parameter, and if both are empty the p2 test, coming last, leaves 1.
    int D = 0;
    for (const std::string& f : R.r) {
      const std::string l = zq::LowerCase(f);
      if (l.find("p1") != std::string::npos) D |= 1;
      if (l.find("p2") != std::string::npos) D |= 2;
    }
    if (R.p1min == R.p1max) D = 2;
    if (R.p2min == R.p2max) D = 1;
    // The adjusted counts are written into R, where callers such as BuildEllipsoid read them back.
    R.np1 = std::abs(R.np1);
    R.np2 = std::abs(R.np2);
    if (D == 1) {
      R.np2 = 1;
      if (R.np1 == 1) R.np1 = 10;
    } else if (D == 2) {
      R.np1 = 1;
      if (R.np2 == 1) R.np2 = 10;
    } else if (D == 3) {
      R.np1 = std::max(R.np1, 2);
      R.np2 = std::max(R.np2, 2);
    }
    const int n1 = R.np1, n2 = R.np2;
    const size_t npnt = size_t(n1) * size_t(n2);
    // Sized and zeroed before any evaluation, so if a formula throws half-way the remaining points
    // are at the origin and the mesh has no faces.
    Local.assign(npnt, TVector3{});
    Mesh.npnt = int32_t(npnt);
    Mesh.cNormals = int32_t(npnt);
    Mesh.Normals.assign(npnt, TVector3{});
    // Offsets for the difference quotients: a hundredth of the grid spacing, or of the whole range
    // for a single row. At the upper end of a range the formulas are thus evaluated slightly
    // beyond it. An empty range gives offset 0 and therefore a zero normal.
    const double d1 = n1 < 2 ? (R.p1max - R.p1min) / 100 : (R.p1max - R.p1min) / (n1 - 1) / 100;
    const double d2 = n2 < 2 ? (R.p2max - R.p2min) / 100 : (R.p2max - R.p2min) / (n2 - 1) / 100;
    auto eval = [&](double a, double b, TVector3& P) {
      p1 = a, p2 = b;
      model::ArgumentP1 = a, model::ArgumentP2 = b;
      for (int i = 0; i < 3; ++i) P[i + 1] = list.GetEvaluate(i);
    };
    for (int j = 1; j <= n1; ++j) {
      const double a = n1 == 1 ? R.p1min : R.p1min + (R.p1max - R.p1min) * (j - 1) / (n1 - 1);
      for (int k = 1; k <= n2; ++k) {
        const double b = n2 == 1 ? R.p2min : R.p2min + (R.p2max - R.p2min) * (k - 1) / (n2 - 1);
        TVector3 P{}, Q1{}, Q2{};
        eval(a, b + d2, Q2);
        eval(a + d1, b, Q1);
        eval(a, b, P);
        // p2 runs fastest: counted from 1, the vertex in row j and column k has the number (j - 1)
        // * n2 + k. Faces and lids below depend on this layout.
        const size_t idx = size_t(j - 1) * size_t(n2) + size_t(k - 1);
        Local[idx] = P;
        // The p2 direction comes first in the product, which agrees with the faces' winding: their
        // first edge also runs along p2. Changing one without the other would turn normals against
        // faces.
        TVector3 n = (Q2 - P) ^ (Q1 - P);
        const double l = n.abs();
        Mesh.Normals[idx] = l > 0 ? n / l : TVector3{};
      }
    }
    if (D != 3) return true;
    const size_t cells = size_t(n1 - 1) * size_t(n2 - 1);
    const size_t nf = R.triangl ? 2 * cells : cells;
    Mesh.apoly.assign(nf, DpolyRec{});
    Mesh.npoly = int32_t(nf);
    // a is the cell's lowest vertex number, s alternates between 1 and 2 like a chessboard. With
    // n2 = 3 the first cells are {1, 2, 5, 4} and {2, 3, 6, 5}.
    int32_t a = 1, s = 1;
    size_t f = 0;
    for (int j = 1; j < n1; ++j) {
      for (int k = 1; k < n2; ++k) {
        if (!R.triangl) {
          Mesh.apoly[f] = Face(s, {a, a + 1, a + n2 + 1, a + n2});
          Mesh.apoly[f].NormIndxs = Mesh.apoly[f].d_apntp;
        } else {
          Mesh.apoly[f] = Face(s, {a, a + 1, a + n2 + 1});
          // The second triangles fill the upper half of the list, so cell f owns entries f and f +
          // nf / 2.
          Mesh.apoly[f + nf / 2] = Face(s, {a, a + n2 + 1, a + n2});
          Mesh.apoly[f].NormIndxs = Mesh.apoly[f].d_apntp;
          Mesh.apoly[f + nf / 2].NormIndxs = Mesh.apoly[f + nf / 2].d_apntp;
        }
        ++a, ++f, s = 3 - s;
      }
      // Skips the last vertex of the row, which begins no cell. An odd n2 means an even number of
      // cells, after which s is back at its starting value; the extra flip keeps the chessboard
      // going into the next row.
      ++a;
      if (n2 % 2 == 1) s = 3 - s;
    }
    const int32_t N = int32_t(npnt);
    auto lid = [&](std::vector<int32_t> entries) {
      DpolyRec l;
      l.seite = 1;
      l.d_npntp = int32_t(entries.size());
      l.d_apntp = std::move(entries);
      l.PolyOptions.Include(poNonConvex);
      PushFace(Mesh, std::move(l));
    };
    // The lids are the two opposite borders of the grid, listed in opposite directions so that
    // they face opposite ways. For n1 = 2, n2 = 3 they are {3, 2, 1} and {4, 5, 6}; with
    // LidsAreP2const the borders of constant p2 are used instead.
    if (R.ShowLid1) {
      std::vector<int32_t> e;
      if (R.LidsAreP2const)
        for (int j = 1; j <= n1; ++j) e.push_back((j - 1) * n2 + 1);
      else
        for (int k = n2; k >= 1; --k) e.push_back(k);
      lid(std::move(e));
    }
    if (R.ShowLid2) {
      std::vector<int32_t> e;
      if (R.LidsAreP2const)
        for (int j = 1; j <= n1; ++j) e.push_back(N - (j - 1) * n2);
      else
        for (int k = 1; k <= n2; ++k) e.push_back(N - n2 + k);
      lid(std::move(e));
    }
    // A strip of quadrilaterals joins the two borders that are open between the lids: last row to
    // first row, or first column to last. For n2 = 3 the first one in the second case is {1, 4, 6,
    // 3}.
    if (R.ShowBottom) {
      if (R.LidsAreP2const)
        for (int i = 1; i < n2; ++i) PushFace(Mesh, Face(1, {N - n2 + i, N - n2 + i + 1, i + 1, i}));
      else
        for (int i = 1; i < n1; ++i) PushFace(Mesh, Face(1, {(i - 1) * n2 + 1, i * n2 + 1, (i + 1) * n2, i * n2}));
    }
  } catch (...) {
    // A failing grid ends where it failed.
  }
  return true;
}

bool BuildParametric(TGraphicElement& E, DsplRec& Mesh, std::vector<TVector3>& Local) {
  auto* r = std::get_if<IParRec>(&E.inpelem);
  if (!r) return true;
  return BuildParametricGrid(E, *r, Mesh, Local);
}

bool BuildZParametric(TGraphicElement& E, DsplRec& Mesh, std::vector<TVector3>& Local) {
  auto* r = std::get_if<IZParRec>(&E.inpelem);
  if (!r) return true;
  // Brings the counts to at least 1 and stores them: 1 stays 1, 0 becomes 2 and -3 becomes 5.
  r->np1 = std::abs(r->np1 - 1) + 1;
  r->np2 = std::abs(r->np2 - 1) + 1;
  const int n1 = r->np1, n2 = r->np2;
  // Without a callback the height is 0 everywhere. Each grid point costs three calls, two of them
  // for the normal.
  auto f = [&](double a, double b) { return r->FunctionCalc ? r->FunctionCalc(r->fIndex, r->fSubs, a, b) : 0.0; };
  const size_t npnt = size_t(n1) * size_t(n2);
  Local.assign(npnt, TVector3{});
  Mesh.npnt = int32_t(npnt);
  Mesh.cNormals = int32_t(npnt);
  Mesh.Normals.assign(npnt, TVector3{});
  const double d1 = n1 < 2 ? (r->p1max - r->p1min) / 100 : (r->p1max - r->p1min) / (n1 - 1) / 100;
  const double d2 = n2 < 2 ? (r->p2max - r->p2min) / 100 : (r->p2max - r->p2min) / (n2 - 1) / 100;
  for (int i = 1; i <= n1; ++i) {
    const double x = n1 < 2 ? r->p1min : r->p1min + (r->p1max - r->p1min) * (i - 1) / (n1 - 1);
    for (int j = 1; j <= n2; ++j) {
      const double y = n2 < 2 ? r->p2min : r->p2min + (r->p2max - r->p2min) * (j - 1) / (n2 - 1);
      const TVector3 P(x, y, f(x, y)), Q2(x, y + d2, f(x, y + d2)), Q1(x + d1, y, f(x + d1, y));
      const size_t idx = size_t(i - 1) * size_t(n2) + size_t(j - 1);
      Local[idx] = P;
      // Same order as in the parametric grid. With both ranges ascending a flat function gets the
      // normal (0, 0, -1).
      const TVector3 n = (Q2 - P) ^ (Q1 - P);
      const double l = n.abs();
      Mesh.Normals[idx] = l > 0 ? n / l : TVector3{};
    }
  }
  int32_t a = 1, s = 1;
  for (int j = 1; j < n1; ++j) {
    for (int k = 1; k < n2; ++k) {
      DpolyRec q = Face(s, {a, a + 1, a + n2 + 1, a + n2});
      q.NormIndxs = q.d_apntp;
      Mesh.apoly.push_back(std::move(q));
      ++a, s = 3 - s;
    }
    ++a;
    if (n2 % 2 == 1) s = 3 - s;
  }
  Mesh.npoly = int32_t(Mesh.apoly.size());
  return true;
}

// ---------------------------------------------------------------- shapes from the grid

bool BuildBar(TGraphicElement& E, DsplRec& Mesh, std::vector<TVector3>& Local) {
  auto* r = std::get_if<IBarRec>(&E.inpelem);
  if (!r) return true;
  const double h1 = std::fabs(Value(E, r->box[0])) / 2;
  const double h2 = std::fabs(Value(E, r->box[1])) / 2;
  const double h3 = std::fabs(Value(E, r->box[2])) / 2;
  r->discret = uint8_t(r->discret % 5);
  // A bar without any extent is refused with false. If just some sizes are zero, the sides with an
  // empty range come out as curves without faces.
  if (std::max({h1, h2, h3}) == 0) return false;
  // discret is 0 to 4 here. 0 gives one cell per side; 2 gives 5 points each way, thus 16 cells
  // per side.
  const int n = r->discret == 0 ? 2 : 2 * r->discret + 1;
  struct TSide {
    std::string x, y, z;
    double p1a, p1b, p2a, p2b;
  };
  // The bar is centred in x and y and stands on z = 0. The minus signs on p1 mirror a side's
  // direction so that the grid's normals point outwards on all six; dropping one would turn that
  // side inside out.
  const TSide sides[6] = {
      {"p1", "p2", "", -h1, h1, -h2, h2},
      {"-p1", "p2", T16(2 * h3), -h1, h1, -h2, h2},
      {"-p1", "-" + T16(h2), "p2", -h1, h1, 0, 2 * h3},
      {"p1", T16(h2), "p2", -h1, h1, 0, 2 * h3},
      {"-" + T16(h1), "p1", "p2", -h2, h2, 0, 2 * h3},
      {T16(h1), "-p1", "p2", -h2, h2, 0, 2 * h3},
  };
  // Each call replaces Mesh and Local, so a side has to be moved or appended before the next is
  // built, and PlaceMesh has to run while Local still holds that side's points.
  auto build = [&](const TSide& s) {
    IParRec p;
    p.r = {s.x, s.y, s.z};
    p.p1min = s.p1a, p.p1max = s.p1b, p.p2min = s.p2a, p.p2max = s.p2b;
    p.np1 = p.np2 = n;
    Mesh = DsplRec{};
    Local.clear();
    BuildParametricGrid(E, p, Mesh, Local);
    E.PlaceMesh(Local);
  };
  build(sides[0]);
  DsplRec aside = std::move(Mesh);
  for (int i = 1; i <= 4; ++i) {
    build(sides[i]);
    AppendMesh(aside, Mesh);
  }
  build(sides[5]);
  AppendMesh(Mesh, aside);
  return true;
}

bool BuildEllipsoid(TGraphicElement& E, DsplRec& Mesh, std::vector<TVector3>& Local) {
  auto* r = std::get_if<IEldRec>(&E.inpelem);
  if (!r) return true;
  const double a = Value(E, r->abc[0]), b = Value(E, r->abc[1]), c = Value(E, r->abc[2]);
  SetSelectionPoints(E, {TVector3(a, 0, 0), TVector3(-a, 0, 0), TVector3(0, b, 0), TVector3(0, -b, 0),
                         TVector3(0, 0, c), TVector3(0, 0, -c)});
  IParRec p;
  p.r = {T16(a) + "*cos(p1)*cos(p2)", T16(b) + "*cos(p1)*sin(p2)", T16(c) + "*sin(p1)"};
  // The range stops 0.001 short of each pole. There cos(p1) is about 0.001 instead of 0, so the
  // end rings keep a small radius and do not collapse into one point.
  p.p1min = -1.5697963267948967, p.p1max = 1.5697963267948967;
  p.np1 = r->nl;
  p.p2min = 0, p.p2max = 2 * Pi;
  p.np2 = r->nm;
  BuildParametricGrid(E, p, Mesh, Local);
  r->nl = p.np1;
  r->nm = p.np2;
  const size_t n = Mesh.Normals.size();
  // The last np2 normals belong to the ring next to the pole at c and are set to the z direction.
  // p.np2 is read after the build because the grid may have changed it; min covers a mesh with
  // fewer normals.
  for (size_t i = n - std::min(n, size_t(p.np2)); i < n; ++i) Mesh.Normals[i] = TVector3(0, 0, 1);
  return true;
}

bool BuildCylinder(TGraphicElement& E, DsplRec& Mesh, std::vector<TVector3>& Local) {
  auto* r = std::get_if<ICylRec>(&E.inpelem);
  if (!r) return true;
  const double R1 = std::fabs(Value(E, r->r1)), R2 = std::fabs(Value(E, r->r2)), H = std::fabs(Value(E, r->h));
  // The radius runs linearly from R1 at p1 = 0 to R2 at p1 = 1. The sign is chosen separately so
  // that the number written is not negative: R1 = 3, R2 = 1 gives 3 - 2*p1.
  const std::string w = "(" + T16(R1) + (R1 >= R2 ? "-" : "+") + T16(std::fabs(R1 - R2)) + "*p1)";
  IParRec p;
  p.r = {w + "*cos(p2)", w + "*sin(p2)", T16(H) + "*p1"};
  p.p1min = 0, p.p1max = 1, p.np1 = r->npl;
  p.p2min = r->f1 * Pi / 180, p.p2max = r->f2 * Pi / 180, p.np2 = r->npc;
  // A half-circle sector is opened a little further, 0 to 180 degrees becoming 0 to 180.18, so
  // that its two side walls do not lie in one plane.
  if (r->Closing == ccsSector && std::fabs(std::fabs(r->f2 - r->f1) - 180) < 1e-9) p.p2max *= 1.001;
  if (p.p2min > p.p2max) std::swap(p.p2min, p.p2max);
  const bool full = std::fabs(r->f1) + std::fabs(r->f2) == 0;
  if (full) {
    p.p2min = 0, p.p2max = 2 * Pi;
    // The extra column repeats the first one at 2 pi and closes the wall.
    p.np2 = r->npc + 1;
  }
  const double m = (R1 + R2) / 2;
  SetSelectionPoints(E, {TVector3(0, 0, 0), TVector3(0, 0, H), TVector3(R1, 0, 0), TVector3(-R1, 0, 0),
                         TVector3(0, R1, 0), TVector3(0, -R1, 0), TVector3(R2, 0, H), TVector3(-R2, 0, H),
                         TVector3(0, R2, H), TVector3(0, -R2, H), TVector3(m, 0, H / 2), TVector3(-m, 0, H / 2),
                         TVector3(0, m, H / 2), TVector3(0, -m, H / 2)});
  BuildParametricGrid(E, p, Mesh, Local);
  const int32_t M = Mesh.npnt;
  // A full cylinder gets its end faces whatever Closing says; an open one without closing is
  // finished here.
  if (r->Closing == ccsNone && !full) return true;
  const bool sector = r->Closing == ccsSector;
  if (sector) {
    // Two points on the axis, numbered M + 1 at the bottom and M + 2 at the top, follow the grid
    // points. M keeps the grid's own count.
    Local.push_back(TVector3(0, 0, 0));
    Local.push_back(TVector3(0, 0, H));
    Mesh.npnt = M + 2;
  }
  const int32_t npc = r->npc, npl = r->npl;
  DpolyRec bottom, top;
  bottom.seite = top.seite = 1;
  // The ends are listed in opposite directions so that they face away from each other. When full,
  // the last row has npc + 1 points of which the first is skipped, being equal to the last: npc =
  // 4, npl = 2 gives M = 10 and a top of 7 to 10.
  for (int32_t i = npc; i >= 1; --i) bottom.d_apntp.push_back(i);
  for (int32_t i = 1; i <= npc; ++i) top.d_apntp.push_back(M - npc + i);
  if (sector && !full) {
    bottom.d_apntp.push_back(M + 1);
    top.d_apntp.push_back(M + 2);
  }
  bottom.PolyOptions.Include(poNonConvex);
  top.PolyOptions.Include(poNonConvex);
  bottom.d_npntp = int32_t(bottom.d_apntp.size());
  top.d_npntp = int32_t(top.d_apntp.size());
  PushFace(Mesh, std::move(bottom));
  PushFace(Mesh, std::move(top));
  if (!full) {
    // A sector gets two walls meeting at the axis, other closings one wall across the chord. With
    // npc = 4, npl = 2 and M = 8 these are {1, 5, 10, 9} and {9, 10, 8, 4}, or {1, 5, 8, 4}.
    if (sector) {
      PushFace(Mesh, Face(1, {1, (npl - 1) * npc + 1, M + 2, M + 1}));
      PushFace(Mesh, Face(1, {M + 1, M + 2, M, npc}));
    } else {
      PushFace(Mesh, Face(1, {1, (npl - 1) * npc + 1, M, npc}));
    }
  }
  return true;
}

bool BuildSpring3D(TGraphicElement& E, DsplRec& Mesh, std::vector<TVector3>& Local) {
  auto* r = std::get_if<ISpr3DRec>(&E.inpelem);
  if (!r) return true;
  const double H = std::fabs(Value(E, r->h)), R = std::fabs(Value(E, r->r)), w = std::fabs(Value(E, r->d)) / 2;
  // A circle of radius w, half of d, is swept along the helix: p2 runs round the wire, p1 along
  // the coils. Negating the sine reverses the turning sense.
  const std::string q = "(" + G(R) + "+" + G(w) + "*cos(p2))*";
  IParRec p;
  // Height gained per coil. With H = 6 and 3 coils it is 2, and p1 = 6 pi at the end gives 2 * 6
  // pi / 2 / pi = 6. Without coils the p1 range is empty and the grid yields a curve.
  const double pitch = r->ncoil != 0 ? H / r->ncoil : 0;
  p.r = {q + "cos(p1)", q + (r->right ? "sin(p1)" : "-sin(p1)"), G(w) + "*sin(p2)+" + G(pitch) + "*p1/2/pi"};
  p.p1min = 0, p.p1max = r->ncoil * 2 * Pi, p.np1 = r->n1 * r->ncoil;
  p.p2min = 0, p.p2max = 2 * Pi, p.np2 = r->n2;
  BuildParametricGrid(E, p, Mesh, Local);
  const size_t n = Mesh.Normals.size();
  for (size_t i = n - std::min(n, size_t(p.np2)); i < n; ++i) Mesh.Normals[i] = TVector3(0, 0, 1);
  return true;
}

}  // namespace zq::graphics
