// Convex decomposition of contact polyhedra and the topology edits it uses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sim/contact/polyhedral/ContactPrimitives.h"

namespace zq::sim::polyhedral {

using numerics::TVector3;

namespace {

using TDecFaces = std::vector<std::vector<int>>;

std::vector<TVector3> DecCube(double x0, double a = 1) {
  std::vector<TVector3> p;
  for (int k = 0; k < 8; ++k) p.push_back(TVector3(x0 + a * (k & 1), a * ((k >> 1) & 1), a * ((k >> 2) & 1)));
  return p;
}
const TDecFaces DecCubeFaces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};

// Cubes of edge 1 at x = 0, 2, 4 ... in one polyhedron.
void DecCubes(TContactPolyhedron& P, int Count) {
  std::vector<TVector3> pts;
  TDecFaces faces;
  for (int c = 0; c < Count; ++c) {
    const int base = int(pts.size());
    for (const TVector3& p : DecCube(2.0 * c)) pts.push_back(p);
    for (const auto& f : DecCubeFaces) {
      std::vector<int> g;
      for (int k : f) g.push_back(base + k);
      faces.push_back(g);
    }
  }
  P.BuildFromFaces(pts, faces);
}

// The volume of a closed convex polyhedron by the divergence theorem, each
// face's outward normal taken as the one pointing away from the mean of the
// vertices: sum of (P0 . n) A / 3 about that mean.
double DecVolume(const TContactPolyhedron& P) {
  TVector3 o(0.0);
  for (const TCustomVertex* v : P.Vertices) o += v->Point;
  o = o / double(P.Vertices.size());
  double volume = 0;
  for (const TCustomFace* f : P.Faces) {
    TVector3 area(0.0);  // twice the area along the normal (Newell)
    const size_t n = f->Vertices.size();
    for (size_t k = 0; k < n; ++k) area += (f->Vertices[k]->Point - o).x(f->Vertices[(k + 1) % n]->Point - o);
    volume += std::fabs(area * (f->Vertices[0]->Point - o) / area.abs()) * area.abs() / 6;
  }
  return volume;
}

std::vector<TContactPolyhedron*> DecActive(TContactPolyhedron& P) {
  std::vector<TContactPolyhedron*> out;
  for (TContactPolyhedron* p : P.SubPolyhedrons())
    if (p->Active()) out.push_back(p);
  return out;
}

}  // namespace

TEST(ConvexDecomposition, CubeNeedsNoCut) {
  TContactPolyhedron cube;
  cube.BuildFromFaces(DecCube(0), DecCubeFaces);
  EXPECT_TRUE(cube.IsConvex());
  EXPECT_TRUE(cube.CheckClosure());
  EXPECT_TRUE(cube.CheckConnectivity());
  cube.DivideIntoConvexPolyhedrons();
  EXPECT_EQ(cube.SubPolyhedrons().Count(), 0);
  EXPECT_FALSE(cube.Active());
}

TEST(ConvexDecomposition, LPrismGivesTwoClosedConvexBoxes) {
  // The L of (0,0), (2,0), (2,1), (1,1), (1,2), (0,2), one high; the side
  // on its inner corner from (1,1) to (1,2) comes first among the sides.
  const double xy[6][2] = {{1, 1}, {1, 2}, {0, 2}, {0, 0}, {2, 0}, {2, 1}};
  std::vector<TVector3> pts;
  for (int z = 0; z < 2; ++z)
    for (const auto& p : xy) pts.push_back(TVector3(p[0], p[1], z));
  TDecFaces faces = {{0, 1, 2, 3, 4, 5}, {6, 11, 10, 9, 8, 7}};
  for (int i = 0; i < 6; ++i) faces.push_back({i, i + 6, (i + 1) % 6 + 6, (i + 1) % 6});
  TContactPolyhedron L;
  L.BuildFromFaces(pts, faces);
  EXPECT_FALSE(L.IsConvex());
  EXPECT_TRUE(L.CheckClosure());
  EXPECT_NEAR(DecVolume(L), 3, 1e-12) << "the mean of the vertices sees every face of this L";
  L.DivideIntoConvexPolyhedrons();
  EXPECT_FALSE(L.Active());
  const auto pieces = DecActive(L);
  ASSERT_EQ(pieces.size(), 2u);
  std::vector<double> volumes;
  for (TContactPolyhedron* p : pieces) {
    EXPECT_TRUE(p->CheckClosure());
    EXPECT_TRUE(p->IsConvex());
    volumes.push_back(DecVolume(*p));
  }
  std::sort(volumes.begin(), volumes.end());
  EXPECT_NEAR(volumes[0], 1, 1e-12);
  EXPECT_NEAR(volumes[1], 2, 1e-12);
}

TEST(ConvexDecomposition, ThreeHundredDisjointCubesGiveThreeHundredParts) {
  TContactPolyhedron two;
  DecCubes(two, 2);
  EXPECT_EQ(two.MarkComponents(), 2);
  EXPECT_FALSE(two.CheckConnectivity());
  // More parts than a byte counts.
  TContactPolyhedron many;
  DecCubes(many, 300);
  EXPECT_EQ(many.MarkComponents(), 300);
  many.DivideIntoConvexPolyhedrons();
  const auto pieces = DecActive(many);
  ASSERT_EQ(pieces.size(), 300u);
  double volume = 0;
  for (TContactPolyhedron* p : pieces) {
    EXPECT_EQ(p->Vertices.size(), 8u);
    EXPECT_TRUE(p->CheckClosure());
    volume += DecVolume(*p);
  }
  EXPECT_NEAR(volume, 300, 1e-9);
}

// A square crossed by the cutting plane along its diagonal (corners on
// both sides, no side crossed) is split into its two triangles, one for
// each half, instead of being lost.
TEST(ConvexDecomposition, FaceCutThroughTwoCornersGoesToBothHalves) {
  TContactPolyhedron p;
  p.BuildFromFaces({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 1}}, {{0, 1, 2, 3}, {0, 2, 4}});
  EXPECT_FALSE(p.IsConvex());
  p.DivideIntoConvexPolyhedrons();
  bool right = false, left = false;
  for (TContactPolyhedron* piece : p.SubPolyhedrons())
    for (const TCustomFace* f : piece->Faces) {
      if (f->Vertices.size() != 3) continue;
      bool flat = true, hasRight = false, hasLeft = false;
      for (const TCustomVertex* v : f->Vertices) {
        flat = flat && v->Point[3] == 0;
        hasRight = hasRight || v->Point == TVector3(1, 0, 0);
        hasLeft = hasLeft || v->Point == TVector3(0, 1, 0);
      }
      right = right || (flat && hasRight && !hasLeft);
      left = left || (flat && hasLeft && !hasRight);
    }
  EXPECT_TRUE(right);
  EXPECT_TRUE(left);
}

TEST(ConvexDecomposition, CutStatesOfASquare) {
  TContactPolyhedron sq;
  sq.BuildFromFaces({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
  TCustomFace& f = *sq.Faces[0];
  auto cut = [&](double a, double b, double c, double d) {
    const double sd[4] = {a, b, c, d};
    for (int k = 0; k < 4; ++k) f.Vertices[size_t(k)]->SignedDistance = sd[k];
  };
  int i = -1, j = -1;
  cut(-1, 1, 1, -1);  // through edges 0 and 2
  EXPECT_EQ(f.GetCutState(i, j), cfTwoEdges);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(j, 2);
  EXPECT_EQ(f.GetDistanceSign(), dsNotDefined);
  cut(0, 1, 0, -1);  // through corners 0 and 2
  EXPECT_EQ(f.GetCutState(i, j), cfTwoVertices);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(j, 2);
  cut(0, 1, -1, -1);  // corner 0 and edge 1
  EXPECT_EQ(f.GetCutState(i, j), cfEdgeAndVertex);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(j, 0);
  cut(0, 0, 0, 0);
  EXPECT_EQ(f.GetDistanceSign(), dsZero);
  cut(0, 1, 2, 0);
  EXPECT_EQ(f.GetDistanceSign(), dsPositive);
  // A side through two known points is the edge already there.
  TCustomEdge* e = sq.Edges[1];
  EXPECT_EQ(sq.AddNewEdge(TVector3(1, 1, 0), TVector3(1, 0, 0)), e);
  EXPECT_EQ(sq.Edges.size(), 4u);
  EXPECT_NE(sq.AddNewEdge(TVector3(0, 0, 0), TVector3(1, 1, 0)), nullptr);
  EXPECT_EQ(sq.Edges.size(), 5u);
}

}  // namespace zq::sim::polyhedral
