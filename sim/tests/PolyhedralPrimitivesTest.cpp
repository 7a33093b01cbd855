// Contact polyhedra and boxes: building from display meshes and bars,
// normals and shells, clipping and the nearest face.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "graphics/GraphicElement.h"
#include "model/bodies/Body.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactZSurface.h"
#include "model/object/ZQMBSObject.h"
#include "sim/contact/polyhedral/ContactPrimitives.h"
#include "sim/contact/polyhedral/ObjectPools.h"

namespace zq::sim::polyhedral {

using numerics::TVector3;

namespace {

using TPrimFaceList = std::vector<std::vector<int>>;

// An element of kind Kind whose display mesh holds Points and Faces
// (0-based corner numbers) as they are.
std::unique_ptr<graphics::TGraphicElement> PrimMeshElement(const std::vector<TVector3>& Points, const TPrimFaceList& Faces,
                                                           int Kind = graphics::TGrElementKind::POLYGON) {
  auto e = std::make_unique<graphics::TGraphicElement>();
  e->SetGrElementType(Kind);
  auto m = std::make_unique<graphics::DsplRec>();
  m->apnt = Points;
  m->npnt = int(Points.size());
  for (const auto& f : Faces) {
    graphics::DpolyRec p;
    p.seite = 1;
    for (int k : f) p.d_apntp.push_back(k + 1);
    p.d_npntp = int(f.size());
    m->apoly.push_back(p);
  }
  m->npoly = int(Faces.size());
  e->datelem = std::move(m);
  return e;
}

// The unit cube with outward-turning quadrilaterals.
std::vector<TVector3> PrimCubePoints(double a = 1, TVector3 o = TVector3(0.0)) {
  std::vector<TVector3> p;
  for (int k = 0; k < 8; ++k) p.push_back(o + TVector3(a * (k & 1), a * ((k >> 1) & 1), a * ((k >> 2) & 1)));
  return p;
}
const TPrimFaceList PrimCubeFaces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};

void PrimExpectVec(const TVector3& a, const TVector3& b, double tol = 1e-12) {
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(a[k], b[k], tol) << "component " << k;
}

int PrimIndexOf(const TContactPolyhedron& P, const TCustomVertex* v) { return P.GetVertexIndex(v); }

}  // namespace

TEST(PolyhedralPrimitives, BarBecomesABoxOfItsThreeSizes) {
  graphics::TGraphicElement bar;
  bar.SetGrElementType(graphics::TGrElementKind::BAR);
  std::get<graphics::IBarRec>(bar.inpelem).box = {"2", "4", "6"};
  TContactBox box(&bar);
  box.InitPosition();
  box.InitGeometry();
  box.InitGeometry2();
  box.InitShells();
  ASSERT_EQ(box.Vertices.size(), 8u);
  EXPECT_EQ(box.Edges.size(), 12u);
  ASSERT_EQ(box.Faces.size(), 6u);
  const TVector3 expected[8] = {{-1, -2, 0}, {-1, 2, 0}, {1, 2, 0}, {1, -2, 0},
                                {-1, -2, 6}, {-1, 2, 6}, {1, 2, 6}, {1, -2, 6}};
  for (int k = 0; k < 8; ++k) PrimExpectVec(box.Vertices[size_t(k)]->Point, expected[k], 0);
  const TVector3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}};
  for (int f = 0; f < 6; ++f) PrimExpectVec(box.Faces[size_t(f)]->Normal, normals[f]);
  for (const TCustomEdge* e : box.Edges) EXPECT_TRUE(e->HasBothFaces());
  EXPECT_TRUE(box.IsBox());
  ASSERT_EQ(box.Shells.Count(), 2);
  auto* shell = dynamic_cast<TShellBox*>(box.Shells[1]);
  ASSERT_TRUE(shell);
  EXPECT_EQ(shell->fPolyhedron, &box);
  PrimExpectVec(shell->Center.PointBodyCS, TVector3(0, 0, 3));
  // Face 0 gives the first axis, the next face not parallel to it (face 2)
  // the second, and face 4 the third.
  EXPECT_NEAR(shell->SemiSizes[0], 3, 1e-12);
  EXPECT_NEAR(shell->SemiSizes[1], 2, 1e-12);
  EXPECT_NEAR(shell->SemiSizes[2], 1, 1e-12);
  EXPECT_EQ(shell->BiggestSizeAxisIndex, 0);
}

TEST(PolyhedralPrimitives, CubeMeshSharesEveryEdgeBetweenTwoFaces) {
  auto e = PrimMeshElement(PrimCubePoints(2, TVector3(1, 1, 1)), PrimCubeFaces);
  TContactPolyhedron p(e.get());
  p.InitGeometry();
  p.InitGeometry2();
  p.InitShells();
  EXPECT_EQ(p.Vertices.size(), 8u);
  EXPECT_EQ(p.Edges.size(), 12u);
  ASSERT_EQ(p.Faces.size(), 6u);
  for (const TCustomEdge* edge : p.Edges) {
    EXPECT_TRUE(edge->HasBothFaces());
    EXPECT_EQ(edge->AdjacentEdges1.size(), 2u);
    EXPECT_EQ(edge->AdjacentEdges2.size(), 2u);
  }
  const TVector3 centre(2, 2, 2);
  for (const TCustomFace* f : p.Faces) {
    EXPECT_NEAR(f->Normal.abs(), 1, 1e-15);
    EXPECT_GT(f->Normal * (f->Vertices[0]->Point - centre), 0);
  }
  EXPECT_TRUE(p.IsBox());
  // Corner directions point outward along the diagonals.
  for (const TCustomVertex* v : p.Vertices)
    PrimExpectVec(v->ExternalNormalBisectrix, (v->Point - centre) / (v->Point - centre).abs());
  auto* sphere = dynamic_cast<TShellSphere*>(p.Shells[0]);
  ASSERT_TRUE(sphere);
  PrimExpectVec(sphere->Center, centre);
  EXPECT_NEAR(sphere->R, std::sqrt(3.0), 1e-15);
}

TEST(PolyhedralPrimitives, NonPlanarFacesAndNearPoints) {
  // A quadrilateral with one corner lifted: two triangles sharing the edge
  // from its third corner to its first. A lifted pentagon is left out.
  const std::vector<TVector3> pts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.3}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0.5}};
  auto e = PrimMeshElement(pts, {{0, 1, 2, 3}, {0, 4, 5, 2, 3}});
  TContactPolyhedron p(e.get());
  p.InitGeometry();
  ASSERT_EQ(p.Faces.size(), 2u);
  const TCustomFace& a = *p.Faces[0];
  const TCustomFace& b = *p.Faces[1];
  EXPECT_EQ(PrimIndexOf(p, a.Vertices[0]), 0);
  EXPECT_EQ(PrimIndexOf(p, a.Vertices[2]), 2);
  EXPECT_EQ(PrimIndexOf(p, b.Vertices[0]), 2);
  EXPECT_EQ(PrimIndexOf(p, b.Vertices[2]), 0);
  EXPECT_EQ(a.Edges[2], b.Edges[2]);  // the diagonal, made once
  EXPECT_EQ(p.Edges.size(), 5u);

  // Corners closer than 1e-8 merge, 2e-8 apart they stay two.
  auto near = PrimMeshElement({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5e-8, 0, 0}, {1, 2e-8, 0}, {0, 1, 0}},
                              {{0, 1, 2}, {3, 4, 5}});
  TContactPolyhedron q(near.get());
  q.InitGeometry();
  ASSERT_EQ(q.Vertices.size(), 4u);
  EXPECT_EQ(q.Faces[1]->Vertices[0], q.Vertices[0]);
  EXPECT_EQ(q.Faces[1]->Vertices[2], q.Vertices[2]);
  EXPECT_NE(q.Faces[1]->Vertices[1], q.Vertices[1]);
}

TEST(PolyhedralPrimitives, DegenerateInputGivesDegenerateGeometry) {
  // One planar face alone: its plane passes through the centroid.
  auto e = PrimMeshElement({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}}, {{0, 1, 2}, {0, 3, 1}});
  TContactPolyhedron p(e.get());
  p.InitGeometry();
  p.InitGeometry2();
  p.InitShells();
  for (const TCustomFace* f : p.Faces) PrimExpectVec(f->Normal, TVector3(0.0), 0);
  // Nothing built: no nearest face, the sphere's radius marks it.
  auto empty = PrimMeshElement({{0, 0, 0}}, {});
  TContactPolyhedron none(empty.get());
  none.InitGeometry();
  none.InitGeometry2();
  none.InitShells();
  EXPECT_EQ(none.GetNearestFace(TVector3(0.0), TVector3(0.0)), nullptr);
  EXPECT_EQ(none.GetBoundingRadius(), -1000000);
  TEdges clipped;
  EXPECT_FALSE(none.ClipEdges({}, clipped, false));
}

// The hashed build gives the vertices, edges, order and orientation that
// the face-by-face searches give.
TEST(PolyhedralPrimitives, HashedBuildEqualsTheSearchesOfEveryCorner) {
  std::mt19937 g(3);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int trial = 0; trial < 20; ++trial) {
    // Points on a coarse grid, many repeated with offsets below and above
    // the merge distance, some far out.
    std::vector<TVector3> pts;
    for (int k = 0; k < 400; ++k) {
      TVector3 p(std::round(4 * u(g)) * 0.25, std::round(4 * u(g)) * 0.25, std::round(4 * u(g)) * 0.25);
      if (k % 3 == 1) p = p + TVector3(u(g), u(g), u(g)) * 1.2e-8;
      if (k % 50 == 7) p = p * 3e10;
      pts.push_back(p);
    }
    TPrimFaceList faces;
    for (int f = 0; f < 300; ++f) {
      std::vector<int> corners;
      const int n = 3 + f % 3;
      for (int k = 0; k < n; ++k) corners.push_back(int((u(g) + 1) / 2 * 399.999));
      faces.push_back(corners);
    }
    TContactPolyhedron p;
    p.BuildFromFaces(pts, faces);

    // The searches, plainly.
    std::vector<TVector3> verts;
    std::vector<std::pair<int, int>> edges;
    std::vector<std::vector<int>> faceVerts, faceEdges;
    for (const auto& f : faces) {
      std::vector<int> ids, es;
      for (int c : f) {
        int found = -1;
        for (size_t j = 0; j < verts.size() && found < 0; ++j)
          if ((verts[j] - pts[size_t(c)]).abs() < 1e-8) found = int(j);
        if (found < 0) {
          found = int(verts.size());
          verts.push_back(pts[size_t(c)]);
        }
        ids.push_back(found);
      }
      for (size_t k = 0; k < ids.size(); ++k) {
        const int a = ids[k], b = ids[(k + 1) % ids.size()];
        int found = -1;
        for (size_t j = 0; j < edges.size() && found < 0; ++j)
          if ((edges[j].first == a && edges[j].second == b) || (edges[j].first == b && edges[j].second == a))
            found = int(j);
        if (found < 0) {
          found = int(edges.size());
          edges.emplace_back(a, b);
        }
        es.push_back(found);
      }
      faceVerts.push_back(ids);
      faceEdges.push_back(es);
    }
    ASSERT_EQ(p.Vertices.size(), verts.size());
    for (size_t j = 0; j < verts.size(); ++j) PrimExpectVec(p.Vertices[j]->Point, verts[j], 0);
    ASSERT_EQ(p.Edges.size(), edges.size());
    for (size_t j = 0; j < edges.size(); ++j) {
      EXPECT_EQ(PrimIndexOf(p, p.Edges[j]->Vertex1), edges[j].first);
      EXPECT_EQ(PrimIndexOf(p, p.Edges[j]->Vertex2), edges[j].second);
    }
    ASSERT_EQ(p.Faces.size(), faces.size());
    for (size_t f = 0; f < faces.size(); ++f) {
      ASSERT_EQ(p.Faces[f]->Vertices.size(), faceVerts[f].size());
      for (size_t k = 0; k < faceVerts[f].size(); ++k) {
        EXPECT_EQ(PrimIndexOf(p, p.Faces[f]->Vertices[k]), faceVerts[f][k]);
        EXPECT_EQ(p.GetEdgeIndex(p.Faces[f]->Edges[k]), faceEdges[f][k]);
      }
    }
  }
}

// A face's list of corners, kept in place up to three items and in memory
// of its own beyond, holds what a standard list holds after the same
// random edits, across that bound in both directions, with items taken
// from the list itself, and through copies and moves.
TEST(PolyhedralPrimitives, FaceListsHoldWhatAStandardListHolds) {
  using TList = TTopologyList<int*, 3>;
  static int cells[64];
  std::mt19937 g(11);
  auto pick = [&g](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n)(g)); };
  TList list;
  std::vector<int*> expected;
  auto same = [&](const TList& l, const char* step) {
    ASSERT_EQ(l.size(), expected.size()) << step;
    EXPECT_TRUE(std::equal(l.begin(), l.end(), expected.begin())) << step;
    EXPECT_EQ(l.OnHeap(), l.capacity() > 3) << step;
  };
  for (int round = 0; round < 4000; ++round) {
    int* item = &cells[pick(63)];
    const size_t at = pick(expected.size());
    switch (pick(8)) {
      case 0:
      case 1:
        list.push_back(item);
        expected.push_back(item);
        break;
      case 2:
        list.insert(list.begin() + at, item);
        expected.insert(expected.begin() + std::ptrdiff_t(at), item);
        break;
      case 3:
        if (!expected.empty()) {
          // An item of the list itself, appended while the list may move.
          const size_t k = pick(expected.size() - 1);
          list.push_back(list[k]);
          expected.push_back(expected[k]);
        }
        break;
      case 4:
        if (at < expected.size()) {
          const size_t to = at + pick(expected.size() - at);
          list.erase(list.begin() + at, list.begin() + to);
          expected.erase(expected.begin() + std::ptrdiff_t(at), expected.begin() + std::ptrdiff_t(to));
        }
        break;
      case 5: {
        // Its own items again, in front: the list doubles.
        list.insert(list.begin(), list.begin(), list.end());
        expected.insert(expected.begin(), expected.begin(), expected.end());
        if (expected.size() > 40) {
          list.resize(2);
          expected.resize(2);
        }
        break;
      }
      case 6: {
        TList copy(list);
        list = std::move(copy);
        TList moved(std::move(list));
        list = moved;
        break;
      }
      case 7:
        list.assign(expected.begin(), expected.begin() + std::ptrdiff_t(at));
        expected.resize(at);
        break;
      default:
        list.clear();
        expected.clear();
    }
    same(list, "after an edit");
    if (HasFailure()) return;
  }
}

// The edges at each end and the two faces of every edge follow the lists as
// they stand when InitGeometry2 runs, also after the lists were edited
// since the build.
TEST(PolyhedralPrimitives, AdjacencyFollowsTheListsAfterEdits) {
  using TEdit = void (*)(TContactPolyhedron&);
  const std::vector<std::pair<const char*, TEdit>> cases = {
      {"as built", [](TContactPolyhedron&) {}},
      {"an end moved", [](TContactPolyhedron& p) { p.Edges[0]->Vertex1 = p.Vertices[6]; }},
      {"vertices reordered", [](TContactPolyhedron& p) { std::swap(p.Vertices[1], p.Vertices[5]); }},
      {"a vertex listed twice", [](TContactPolyhedron& p) { p.Vertices.push_back(p.Vertices[2]); }},
      {"an edge added", [](TContactPolyhedron& p) { p.AddNewEdge(p.Vertices[0], p.Vertices[7]); }},
      {"edges reordered", [](TContactPolyhedron& p) { std::reverse(p.Edges.begin(), p.Edges.end()); }},
  };
  for (const auto& [name, edit] : cases) {
    SCOPED_TRACE(name);
    TContactPolyhedron p;
    p.BuildFromFaces(PrimCubePoints(), PrimCubeFaces);
    p.InitGeometry2();
    edit(p);
    p.InitGeometry2();
    for (const TCustomEdge* e : p.Edges) {
      for (const TCustomVertex* end : {e->Vertex1, e->Vertex2}) {
        std::vector<TCustomEdge*> meeting;
        for (TCustomEdge* f : p.Edges)
          if (f != e && (f->Vertex1 == end || f->Vertex2 == end)) meeting.push_back(f);
        const auto& got = end == e->Vertex1 ? e->AdjacentEdges1 : e->AdjacentEdges2;
        EXPECT_EQ(std::vector<TCustomEdge*>(got.begin(), got.end()), meeting);
      }
      std::vector<TCustomFace*> holders;
      for (TCustomFace* f : p.Faces)
        if (std::find(f->Edges.begin(), f->Edges.end(), e) != f->Edges.end()) holders.push_back(f);
      holders.resize(2, nullptr);
      EXPECT_EQ(e->Face1, holders[0]);
      EXPECT_EQ(e->Face2, holders[1]);
    }
    // The polyhedron deletes what it lists: each vertex once.
    std::sort(p.Vertices.begin(), p.Vertices.end());
    p.Vertices.erase(std::unique(p.Vertices.begin(), p.Vertices.end()), p.Vertices.end());
  }
}

TEST(PolyhedralPrimitives, VerticesBecomeThePointsOfAZSurfaceContact) {
  model::TZQMBSObject model;
  model::TContFrc force(&model);
  force.SetElementType(model::ckZPoints);
  auto* points = dynamic_cast<model::TContPlanePoint*>(force.CFrcData());
  ASSERT_TRUE(points);
  const int before = points->Points.Count();
  graphics::TGraphicElement bar;
  bar.SetGrElementType(graphics::TGrElementKind::BAR);
  std::get<graphics::IBarRec>(bar.inpelem).box = {"0.5", "0.25", "2"};
  TContactBox box(&bar);
  box.InitPosition();
  box.Position.Shift = TVector3(1, 0, 0);
  box.InitGeometry();
  box.InitGeometry2();
  box.InitShells();
  box.AddVerticesToBodyZSurfaceForce(&force);
  ASSERT_EQ(points->Points.Count(), before + 8);
  const model::TZQ3DPoint* last = points->Points[before + 7];
  // Vertex 7, (a/2, -b/2, c), moved by the placement, as number texts.
  EXPECT_EQ(last->GetPoint(1), "1.25");
  EXPECT_EQ(last->GetPoint(2), "-0.125");
  EXPECT_EQ(last->GetPoint(3), "2");
}

// ---- clipping and the nearest face

namespace {

// A convex polyhedron given by half-spaces only: each face holds one point
// of its plane and its outward normal, which is all the clipping and the
// nearest face read. Planes touch a sphere of radius 1 about C.
struct TPrimHalfSpaces {
  TContactPolyhedron P;
  std::vector<TVector3> Q, N;
  TPrimHalfSpaces(std::mt19937& g, int Planes, const TVector3& C) {
    std::normal_distribution<double> n;
    for (int k = 0; k < Planes; ++k) {
      TVector3 d(n(g), n(g), n(g));
      d = d / d.abs();
      auto* v = new TCustomVertex();
      v->Point = v->Point0 = C + d;
      P.AddVertex(v);
      auto* f = new TCustomFace();
      f->AddVertex(v);
      f->Normal = f->Normal0 = d;
      P.AddFace(f);
      Q.push_back(v->Point0);
      N.push_back(d);
    }
  }
  bool Inside(const TVector3& x) const {
    for (size_t k = 0; k < Q.size(); ++k)
      if ((x - Q[k]) * N[k] > 0) return false;
    return true;
  }
};

struct TPrimSegment {
  TCustomVertex a, b;
  TCustomEdge e;
  TPrimSegment(const TVector3& A, const TVector3& B) {
    a.Point = a.Point0 = A;
    b.Point = b.Point0 = B;
    a.ExternalNormalBisectrix0 = TVector3(0, 0, 1);
    b.ExternalNormalBisectrix0 = TVector3(0, 1, 0);
    e.Vertex1 = &a;
    e.Vertex2 = &b;
    e.CalculateDirection();
  }
};

void PrimGiveBack(TEdges& Clipped) {
  for (TCustomEdge* c : Clipped) EdgePool->ReleaseItem(c);
  Clipped.clear();
}

}  // namespace

TEST(PolyhedralPrimitives, ClipEdgesCases) {
  auto e = PrimMeshElement(PrimCubePoints(2, TVector3(-1, -1, -1)), PrimCubeFaces);
  TContactPolyhedron cube(e.get());
  cube.InitGeometry();
  cube.InitGeometry2();
  cube.InitShells();
  cube.UpdateNowForNearContact();
  TEdges clipped;
  // Wholly inside: the edge itself, with the corner directions of its ends.
  TPrimSegment inside(TVector3(-0.5, 0, 0), TVector3(0.5, 0.2, 0));
  ASSERT_TRUE(cube.ClipEdges({&inside.e}, clipped, false));
  ASSERT_EQ(clipped.size(), 1u);
  EXPECT_EQ(clipped[0]->t1, 0);
  EXPECT_EQ(clipped[0]->t2, 1);
  EXPECT_EQ(clipped[0]->ClippedFrom, &inside.e);
  PrimExpectVec(clipped[0]->Vertex1->ExternalNormalBisectrix0, TVector3(0, 0, 1), 0);
  PrimExpectVec(clipped[0]->Vertex2->ExternalNormalBisectrix0, TVector3(0, 1, 0), 0);
  PrimGiveBack(clipped);
  // Crossing one face: from 0 to the crossing, whose end has no corner
  // direction.
  TPrimSegment crossing(TVector3(0, 0, 0), TVector3(2, 0, 0));
  ASSERT_TRUE(cube.ClipEdges({&crossing.e}, clipped, false));
  ASSERT_EQ(clipped.size(), 1u);
  EXPECT_EQ(clipped[0]->t1, 0);
  EXPECT_NEAR(clipped[0]->t2, 0.5, 1e-15);
  PrimExpectVec(clipped[0]->Vertex2->Point0, TVector3(1, 0, 0), 1e-15);
  PrimExpectVec(clipped[0]->Vertex2->ExternalNormalBisectrix0, TVector3(0.0), 0);
  PrimGiveBack(clipped);
  // Touching in one point, parallel outside, and a test-only hit.
  TPrimSegment touching(TVector3(1, -2, 0), TVector3(1, 0, -2));
  TPrimSegment outside(TVector3(-3, 1.5, 0), TVector3(3, 1.5, 0));
  EXPECT_FALSE(cube.ClipEdges({&touching.e, &outside.e}, clipped, false));
  EXPECT_TRUE(clipped.empty());
  EXPECT_TRUE(cube.ClipEdges({&outside.e, &crossing.e, &inside.e}, clipped, true));
  EXPECT_TRUE(clipped.empty());
}

TEST(PolyhedralPrimitives, ClipEdgesGivesTheInsideIntervalOfRandomSegments) {
  std::mt19937 g(17);
  std::uniform_real_distribution<double> u(-2.5, 2.5);
  int hits = 0, misses = 0;
  for (int trial = 0; trial < 60; ++trial) {
    const TVector3 C(u(g), u(g), u(g));
    TPrimHalfSpaces H(g, 6 + trial % 20, C);
    std::vector<std::unique_ptr<TPrimSegment>> segs;
    TEdges edges;
    for (int k = 0; k < 40; ++k) {
      segs.push_back(std::make_unique<TPrimSegment>(C + TVector3(u(g), u(g), u(g)), C + TVector3(u(g), u(g), u(g))));
      edges.push_back(&segs.back()->e);
    }
    TEdges clipped;
    H.P.ClipEdges(edges, clipped, false);
    size_t next = 0;
    for (const auto& s : segs) {
      const TVector3 A = s->a.Point0, d = s->b.Point0 - s->a.Point0;
      // The breakpoints of the segment on every plane; between two of them
      // a point is inside or not as a whole.
      std::vector<double> ts = {0, 1};
      for (size_t k = 0; k < H.Q.size(); ++k) {
        const double h = d * H.N[k];
        if (h != 0) {
          const double t = -((A - H.Q[k]) * H.N[k]) / h;
          if (t > 0 && t < 1) ts.push_back(t);
        }
      }
      std::sort(ts.begin(), ts.end());
      double lo = 2, hi = -1;
      for (size_t k = 0; k + 1 < ts.size(); ++k)
        if (ts[k + 1] > ts[k] && H.Inside(A + d * (0.5 * (ts[k] + ts[k + 1])))) {
          lo = std::min(lo, ts[k]);
          hi = std::max(hi, ts[k + 1]);
        }
      if (hi - lo > 1e-9) {
        ++hits;
        ASSERT_LT(next, clipped.size());
        const TCustomEdge* c = clipped[next++];
        EXPECT_EQ(c->ClippedFrom, &s->e);
        EXPECT_NEAR(c->t1, lo, 1e-12);
        EXPECT_NEAR(c->t2, hi, 1e-12);
        PrimExpectVec(c->Vertex1->Point0, A + d * lo, 1e-11);
        PrimExpectVec(c->Vertex2->Point0, A + d * hi, 1e-11);
      } else if (hi < lo) {
        ++misses;
        if (next < clipped.size()) EXPECT_NE(clipped[next]->ClippedFrom, &s->e);
      }
    }
    EXPECT_EQ(next, clipped.size());
    PrimGiveBack(clipped);
  }
  EXPECT_GT(hits, 200);
  EXPECT_GT(misses, 200);
}

TEST(PolyhedralPrimitives, NearestFaceIsTheShallowestByScan) {
  std::mt19937 g(23);
  std::uniform_real_distribution<double> u(-1.2, 1.2);
  for (int trial = 0; trial < 50; ++trial) {
    TPrimHalfSpaces H(g, 8 + trial % 10, TVector3(0.0));
    for (int k = 0; k < 50; ++k) {
      const TVector3 x(u(g), u(g), u(g));
      TCustomFace* best = nullptr;
      double depth = 0;
      for (size_t f = 0; f < H.Q.size(); ++f) {
        const double d = (x - H.Q[f]) * H.N[f];
        if (d > 0) {
          best = nullptr;
          break;
        }
        if (!best || -d < depth) {
          best = H.P.Faces[f];
          depth = -d;
        }
      }
      EXPECT_EQ(H.P.GetNearestFace(x, TVector3(0.0)), best);
      if (!best) continue;
      // A corner direction along that face's normal refuses it; one no
      // longer than 0.5 is ignored.
      EXPECT_EQ(H.P.GetNearestFace(x, best->Normal0), nullptr);
      EXPECT_EQ(H.P.GetNearestFace(x, best->Normal0 * 0.4999), best);
      EXPECT_EQ(H.P.GetNearestFace(x, best->Normal0 * -1.0), best);
    }
  }
}

}  // namespace zq::sim::polyhedral
