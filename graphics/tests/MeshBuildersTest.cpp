#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string>

#include "base/LocalisedStrings.h"
#include "graphics/GraphicElement.h"
#include "graphics/MeshBuilders.h"
#include "model/object/ZQMBSObject.h"

namespace zq::graphics {
namespace {

using numerics::TVector3;

constexpr double Pi = std::numbers::pi;

void ExpectNear(const TVector3& a, const TVector3& b, double tol = 1e-9) {
  EXPECT_NEAR(a[1], b[1], tol);
  EXPECT_NEAR(a[2], b[2], tol);
  EXPECT_NEAR(a[3], b[3], tol);
}

class MeshBuilder : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc")); }
  // A new element of the kind in the model (object size 1).
  std::unique_ptr<TGraphicElement> Make(int Kind) {
    auto E = std::make_unique<TGraphicElement>(&Model);
    E->SetGrElementType(Kind);
    return E;
  }
  model::TZQMBSObject Model;
};

TEST_F(MeshBuilder, EllipseCountsFillAndSectors) {
  struct Case {
    int n, fill;
    double f1, f2;
    int vertices;
    int seite;
    bool centreLast;
  };
  const Case cases[] = {
      {1000, 1, 0, 0, 401, 1, false},  // n taken modulo 600
      {2, 1, 0, 0, 30, 1, false},      // fewer than 3 segments: 30 vertices
      {8, 1, 0, 90, 9, 1, true},       // filled sector: the centre closes it
      {8, 2, 0, 90, 9, 0, false},      // fill 2 is an outline
      {8, 0, 0, 0, 9, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n * 10 + c.fill);
    auto E = Make(TGrElementKind::ELLIPSE);
    auto& r = std::get<IEllRec>(E->inpelem);
    r.n = c.n, r.fill = c.fill, r.f1 = c.f1, r.f2 = c.f2;
    r.a = "2", r.b = "1";
    E->GetDataGraphElem(true);
    ASSERT_NE(E->datelem, nullptr);
    const DsplRec& m = *E->datelem;
    EXPECT_EQ(m.npnt, c.vertices);
    ASSERT_EQ(m.npoly, 1);
    EXPECT_EQ(m.apoly[0].seite, c.seite);
    EXPECT_EQ(m.apoly[0].d_npntp, c.vertices);
    ExpectNear(m.apnt[0], TVector3(2, 0, 0));
    if (c.centreLast) {
      ExpectNear(m.apnt.back(), TVector3(0, 0, 0));
      ExpectNear(m.apnt[size_t(m.npnt - 2)], TVector3(0, 1, 0));
    } else if (c.f2 == 0) {
      ExpectNear(m.apnt.back(), TVector3(2, 0, 0));  // a full ellipse repeats its first point
    }
  }
  auto E = Make(TGrElementKind::ELLIPSE);
  std::get<IEllRec>(E->inpelem).n = 1000;
  E->GetDataGraphElem(true);
  EXPECT_EQ(std::get<IEllRec>(E->inpelem).n, 400);
}

TEST_F(MeshBuilder, SpringAndPolygonLines) {
  auto S = Make(TGrElementKind::SPRING);
  auto& s = std::get<ISprRec>(S->inpelem);
  s.n = 2, s.np = 10, s.h = "3", s.r = "0.5";
  S->GetDataGraphElem(true);
  ASSERT_NE(S->datelem, nullptr);
  EXPECT_EQ(S->datelem->npnt, 21);
  ExpectNear(S->datelem->apnt.back(), TVector3(0.5, 0, 3));
  ExpectNear(S->datelem->apnt[5], TVector3(-0.5, 0, 0.75));  // half a turn: a quarter of the height
  EXPECT_EQ(S->datelem->apoly[0].seite, 0);
  EXPECT_EQ(S->datelem->apoly[0].d_npntp, 21);
  // No turns: no climb and no division by zero.
  s.n = 0;
  S->GetDataGraphElem(true);
  ASSERT_EQ(S->datelem->npnt, 1);
  EXPECT_TRUE(std::isfinite(S->datelem->apnt[0][3]));

  auto P = Make(TGrElementKind::POLYGON);
  auto& p = std::get<IPolyRec>(P->inpelem);
  p.PointList = {{{"0", "0", "0"}}, {{"1", "0", "0"}}, {{"1", "2*1", "0"}}};
  P->GetDataGraphElem(true);
  ASSERT_EQ(P->datelem->npoly, 1);
  EXPECT_EQ(P->datelem->apoly[0].seite, 0);
  EXPECT_EQ(P->datelem->apoly[0].d_apntp, (numerics::TIntArray{1, 2, 3}));
  ExpectNear(P->datelem->apnt[2], TVector3(1, 2, 0));
  p.FaceList = {TPolyFace{2, {1, 2, 3}}};
  P->GetDataGraphElem(true);
  ASSERT_EQ(P->datelem->npoly, 1);
  EXPECT_EQ(P->datelem->apoly[0].seite, 2);
  ExpectNear(P->datelem->apoly[0].normvect, TVector3(0, 0, 1));
}

// An ASC cube of 12 triangles, outward, with side length 2 about the origin.
void AscCube(IASCRec& a) {
  a.VertexArray = {TVector3(-1, -1, -1), TVector3(1, -1, -1), TVector3(1, 1, -1), TVector3(-1, 1, -1),
                   TVector3(-1, -1, 1),  TVector3(1, -1, 1),  TVector3(1, 1, 1),  TVector3(-1, 1, 1)};
  a.AscVertexCount = 8;
  const int q[6][4] = {{1, 4, 3, 2}, {5, 6, 7, 8}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 4, 8, 7}, {4, 1, 5, 8}};
  a.TriangleArray.clear();
  for (auto& f : q) {
    a.TriangleArray.push_back({f[0], f[1], f[2]});
    a.TriangleArray.push_back({f[0], f[2], f[3]});
  }
  a.AscFaceCount = 12;
  a.Smoothing = 45;
}

TEST_F(MeshBuilder, AscCubeIsFlatWithTwelveFeatureEdges) {
  auto E = Make(TGrElementKind::ASC);
  auto& a = std::get<IASCRec>(E->inpelem);
  AscCube(a);
  a.CanComputeEdges = true;
  a.ComputeEdges = true;
  E->GetDataGraphElem(true);
  ASSERT_NE(E->datelem, nullptr);
  const DsplRec& m = *E->datelem;
  ASSERT_EQ(m.npoly, 12);
  ASSERT_EQ(m.cNormals, 36);
  for (int f = 0; f < 12; ++f) {
    const DpolyRec& F = m.apoly[size_t(f)];
    // The side's outward normal: the axis along which its corners agree.
    TVector3 side{};
    const TVector3& v0 = a.VertexArray[size_t(F.d_apntp[0] - 1)];
    for (int k = 1; k <= 3; ++k) {
      bool same = true;
      for (int32_t i : F.d_apntp) same = same && a.VertexArray[size_t(i - 1)][k] == v0[k];
      if (same) side[k] = v0[k];
    }
    for (int c = 0; c < 3; ++c) ExpectNear(m.Normals[size_t(F.NormIndxs[size_t(c)] - 1)], side);
  }
  ASSERT_NE(E->gEdges, nullptr);
  std::set<std::pair<TVector3, TVector3>, bool (*)(const std::pair<TVector3, TVector3>&,
                                                   const std::pair<TVector3, TVector3>&)>
      edges([](const std::pair<TVector3, TVector3>& x, const std::pair<TVector3, TVector3>& y) {
        auto key = [](const std::pair<TVector3, TVector3>& e) {
          return std::array<double, 6>{e.first[1], e.first[2], e.first[3], e.second[1], e.second[2], e.second[3]};
        };
        return key(x) < key(y);
      });
  size_t segments = 0;
  for (const TEdgeCurve& c : *E->gEdges)
    for (size_t i = 0; i + 1 < c.Points.size(); ++i) {
      TVector3 p = c.Points[i], q = c.Points[i + 1];
      // A cube edge joins corners that differ in exactly one coordinate.
      int differ = 0;
      for (int k = 1; k <= 3; ++k) differ += p[k] != q[k];
      EXPECT_EQ(differ, 1) << "a face diagonal is no feature edge";
      if (std::array<double, 3>{p[1], p[2], p[3]} > std::array<double, 3>{q[1], q[2], q[3]}) std::swap(p, q);
      edges.insert({p, q});
      ++segments;
    }
  EXPECT_EQ(segments, 12u);
  EXPECT_EQ(edges.size(), 12u);
  // Edges off: the list goes; edges not computable: a list read with the
  // element stays.
  a.ComputeEdges = false;
  E->SetModified(true);
  E->GetDataGraphElem(true);
  EXPECT_EQ(E->gEdges, nullptr);
  E->gEdges = std::make_unique<std::vector<TEdgeCurve>>(1);
  a.CanComputeEdges = false;
  E->SetModified(true);
  E->GetDataGraphElem(true);
  ASSERT_NE(E->gEdges, nullptr);
  EXPECT_EQ(E->gEdges->size(), 1u);
}

TEST_F(MeshBuilder, AscSmoothingJoinsGentleFoldsAndNotNonManifoldOnes) {
  // Two triangles folded by 30 degrees along the edge (0,0,0)-(0,1,0).
  const double t = 30 * Pi / 180;
  std::vector<TVector3> V = {TVector3(0, 0, 0), TVector3(0, 1, 0), TVector3(-1, 0, 0),
                             TVector3(std::cos(t), 0, std::sin(t))};
  std::vector<TTriangle0> T = {{{0, 1, 2}}, {{1, 0, 3}}};
  std::vector<TVector3> C;
  ComputeASCNormals(V, T, 45, C);
  const TVector3 n0 = ((V[1] - V[0]) ^ (V[2] - V[1])).Normalized();
  const TVector3 n1 = ((V[0] - V[1]) ^ (V[3] - V[0])).Normalized();
  const TVector3 mean = (n0 + n1).Normalized();
  ExpectNear(C[0], mean);  // corner at vertex 0 of the first face
  ExpectNear(C[4], mean);  // corner at vertex 0 of the second face
  ExpectNear(C[2], n0);    // the lone corners keep their face normal
  ExpectNear(C[5], n1);
  // A crease angle below the fold keeps the faces apart.
  ComputeASCNormals(V, T, 20, C);
  ExpectNear(C[0], n0);
  ExpectNear(C[4], n1);
  // A third smooth face on the same edge makes both end points
  // non-manifold: every face keeps its own normal there.
  V.push_back(TVector3(-std::cos(t), 0, -std::sin(t) * 0.5));
  T.push_back({{0, 1, 4}});
  ComputeASCNormals(V, T, 89, C);
  const TVector3 n2 = ((V[1] - V[0]) ^ (V[4] - V[1])).Normalized();
  ExpectNear(C[0], n0);
  ExpectNear(C[4], n1);
  ExpectNear(C[6], n2);
  ExpectNear(C[1], n0);
  ExpectNear(C[3], n1);
}

TEST_F(MeshBuilder, ParametricDimensions) {
  struct Case {
    std::array<std::string, 3> r;
    double p1min, p1max, p2min, p2max;
    int np1, np2;
    int wantNp1, wantNp2, faces;
  };
  const Case cases[] = {
      {{"p1", "0", "0"}, 0, 1, 0, 1, 1, 7, 10, 1, 0},        // only p1: a curve of 10 points
      {{"p1", "p2", "0"}, 2, 2, 0, 1, 5, 6, 1, 6, 0},        // p1 fixed: the p2 curve
      {{"p1", "p2", "0"}, 2, 2, 3, 3, 5, 6, 5, 1, 0},        // both fixed: the p1 curve wins
      {{"1", "2", "3"}, 0, 1, 0, 1, 3, 4, 3, 4, 0},          // no parameter: copies of a point
      {{"p1", "p2", "p1*p2"}, 0, 1, 0, 1, -4, 3, 4, 3, 6},   // a surface, counts made positive
      {{"P1", "P2", "0"}, 0, 1, 0, 1, 1, 1, 2, 2, 1},        // at least 2 each way
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r[0] + "," + c.r[1] + "," + c.r[2]);
    auto E = Make(TGrElementKind::PARAMETRICAL);
    auto& p = std::get<IParRec>(E->inpelem);
    p.r = c.r;
    p.p1min = c.p1min, p.p1max = c.p1max, p.p2min = c.p2min, p.p2max = c.p2max;
    p.np1 = c.np1, p.np2 = c.np2;
    E->GetDataGraphElem(true);
    ASSERT_NE(E->datelem, nullptr);
    EXPECT_EQ(p.np1, c.wantNp1);
    EXPECT_EQ(p.np2, c.wantNp2);
    EXPECT_EQ(E->datelem->npnt, c.wantNp1 * c.wantNp2);
    if (c.faces == 0) {
      ASSERT_EQ(E->datelem->npoly, 1);
      EXPECT_EQ(E->datelem->apoly[0].seite, 0);
    } else {
      EXPECT_EQ(E->datelem->npoly, c.faces);
    }
  }
}

TEST_F(MeshBuilder, ParametricGridFacesNormalsAndTriangles) {
  auto E = Make(TGrElementKind::PARAMETRICAL);
  auto& p = std::get<IParRec>(E->inpelem);
  p.r = {"p1", "p2", "0"};
  p.np1 = 3, p.np2 = 4;
  E->GetDataGraphElem(true);
  const DsplRec& m = *E->datelem;
  ASSERT_EQ(m.npoly, 6);
  // Vertex (j, k) has index (j - 1) np2 + k.
  ExpectNear(m.apnt[size_t((2 - 1) * 4 + 3 - 1)], TVector3(0.5, 2.0 / 3, 0));
  EXPECT_EQ(m.apoly[0].d_apntp, (numerics::TIntArray{1, 2, 6, 5}));
  EXPECT_EQ(m.apoly[3].d_apntp, (numerics::TIntArray{5, 6, 10, 9}));
  // Chequerboard across rows of an even count.
  const int seite[6] = {1, 2, 1, 2, 1, 2};
  for (int f = 0; f < 6; ++f) EXPECT_EQ(m.apoly[size_t(f)].seite, seite[f]);
  // dP/dp2 x dP/dp1 = y x x = -z.
  ExpectNear(m.Normals[0], TVector3(0, 0, -1));
  ExpectNear(m.apoly[0].normvect, TVector3(0, 0, -1));
  p.triangl = 1;
  E->GetDataGraphElem(true);
  ASSERT_EQ(E->datelem->npoly, 12);
  EXPECT_EQ(E->datelem->apoly[0].d_apntp, (numerics::TIntArray{1, 2, 6}));
  EXPECT_EQ(E->datelem->apoly[6].d_apntp, (numerics::TIntArray{1, 6, 5}));
  // Lids and bottom.
  p.triangl = 0;
  p.ShowLid1 = p.ShowLid2 = p.ShowBottom = true;
  E->GetDataGraphElem(true);
  ASSERT_EQ(E->datelem->npoly, 6 + 2 + 2);
  EXPECT_EQ(E->datelem->apoly[6].d_apntp, (numerics::TIntArray{4, 3, 2, 1}));
  EXPECT_TRUE(E->datelem->apoly[6].PolyOptions.Contains(poNonConvex));
  EXPECT_EQ(E->datelem->apoly[7].d_apntp, (numerics::TIntArray{9, 10, 11, 12}));
  EXPECT_EQ(E->datelem->apoly[8].d_apntp, (numerics::TIntArray{1, 5, 8, 4}));
}

TEST_F(MeshBuilder, BarSidesAndDiscretisation) {
  auto E = Make(TGrElementKind::BAR);
  auto& b = std::get<IBarRec>(E->inpelem);
  b.box = {"2", "4", "6"};
  b.discret = 7;
  E->GetDataGraphElem(true);
  EXPECT_EQ(b.discret, 2);
  ASSERT_NE(E->datelem, nullptr);
  EXPECT_EQ(E->datelem->npnt, 6 * 25);
  EXPECT_EQ(E->datelem->npoly, 6 * 16);
  // Every face looks away from the bar's centre (0, 0, 3).
  for (const DpolyRec& f : E->datelem->apoly) EXPECT_GT((f.geocentr - TVector3(0, 0, 3)) * f.normvect, 0.9);
  // Side 6 comes first: x = h1.
  EXPECT_NEAR(E->datelem->apnt[0][1], 1, 1e-9);
  // Zero width: sides 1 to 4 are point lines, only sides 5 and 6 have faces.
  b.box = {"0", "4", "6"};
  b.discret = 0;
  E->GetDataGraphElem(true);
  EXPECT_EQ(E->datelem->npoly, 2);
  // Nothing at all: no mesh.
  b.box = {"0", "0", "0"};
  E->GetDataGraphElem(true);
  EXPECT_EQ(E->datelem, nullptr);
}

TEST_F(MeshBuilder, CylinderClosings) {
  auto E = Make(TGrElementKind::CYLINDER);
  auto& c = std::get<ICylRec>(E->inpelem);
  c.h = "2", c.r1 = "1", c.r2 = "1", c.npc = 10, c.npl = 2;
  // Full turn with a sector closing: two centre vertices nobody uses.
  c.Closing = ccsSector;
  E->GetDataGraphElem(true);
  const int grid = 2 * 11;
  EXPECT_EQ(E->datelem->npnt, grid + 2);
  EXPECT_EQ(E->datelem->npoly, 10 + 2);
  for (const DpolyRec& f : E->datelem->apoly)
    for (int32_t i : f.d_apntp) EXPECT_LE(i, grid);
  EXPECT_EQ(E->SelectionPoints.size(), 14u);
  ExpectNear(E->SelectionPoints[10], TVector3(1, 0, 1));
  // A half sector ends 0.1 % beyond 180 degrees and gets caps and walls.
  c.f1 = 0, c.f2 = 180;
  E->GetDataGraphElem(true);
  const DsplRec& m = *E->datelem;
  EXPECT_EQ(m.npoly, 9 + 4);
  const TVector3& last = m.apnt[size_t(c.npc - 1)];
  EXPECT_NEAR(std::atan2(last[2], last[1]), Pi * 1.001 - 2 * Pi, 1e-9);
  EXPECT_EQ(m.apoly[9].d_apntp.back(), 20 + 1);
  // A segment closing: caps and the chord wall.
  c.Closing = ccsSegment;
  E->GetDataGraphElem(true);
  EXPECT_EQ(E->datelem->npnt, 20);
  EXPECT_EQ(E->datelem->npoly, 9 + 3);
  EXPECT_EQ(E->datelem->apoly.back().d_apntp, (numerics::TIntArray{1, 11, 20, 10}));
}

TEST_F(MeshBuilder, EllipsoidAndSpringPoleNormals) {
  auto E = Make(TGrElementKind::ELLIPSOID);
  auto& e = std::get<IEldRec>(E->inpelem);
  e.nm = 12, e.nl = 7;
  E->GetDataGraphElem(true);
  const DsplRec& m = *E->datelem;
  ASSERT_EQ(m.npnt, 84);
  for (int i = 84 - 12; i < 84; ++i) ExpectNear(m.Normals[size_t(i)], TVector3(0, 0, 1), 0);
  // The bottom row keeps its difference normals, pointing down and out.
  EXPECT_LT(m.Normals[0][3], -0.5);
  EXPECT_EQ(E->SelectionPoints.size(), 6u);

  auto S = Make(TGrElementKind::SPRING3D);
  auto& s = std::get<ISpr3DRec>(S->inpelem);
  s.ncoil = 2, s.n1 = 6, s.n2 = 5, s.h = "1", s.r = "0.5", s.d = "0.1";
  S->GetDataGraphElem(true);
  const DsplRec& w = *S->datelem;
  ASSERT_EQ(w.npnt, 12 * 5);
  for (int i = 55; i < 60; ++i) ExpectNear(w.Normals[size_t(i)], TVector3(0, 0, 1), 0);
  // The last ring sits at the top: the centre line ends at (R, 0, H).
  TVector3 c{};
  for (int i = 55; i < 60; ++i) c += w.apnt[size_t(i)];
  EXPECT_NEAR(c[3] / 5, 1, 0.05);
  // Left-handed: the first step turns the other way.
  EXPECT_GT(w.apnt[5][2], 0);
  s.right = false;
  S->GetDataGraphElem(true);
  EXPECT_LT(S->datelem->apnt[5][2], 0);
}

}  // namespace
}  // namespace zq::graphics

#include "graphics/ArrowElements.h"

namespace zq::graphics {
namespace {

TEST(ArrowElements, ConeOnShaftAndRing) {
  ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
  auto a = CreateArrowElements(false);
  ASSERT_EQ(a.size(), 2u);
  // The cone sits on the shaft's end region: z from 0.9 to 1.1, tip on the axis.
  double x0, y0, z0, x1, y1, z1;
  ASSERT_TRUE(a[0]->GetGabarites(x0, y0, z0, x1, y1, z1));
  EXPECT_NEAR(z0, 0.9, 1e-9);
  EXPECT_NEAR(z1, 1.1, 1e-9);
  EXPECT_NEAR(x1, 0.05, 1e-9);
  ASSERT_TRUE(a[1]->GetGabarites(x0, y0, z0, x1, y1, z1));
  EXPECT_NEAR(z1, 0.5, 1e-9);
  EXPECT_NEAR(x1, 0.025, 1e-9);
  EXPECT_EQ(a[0]->Material.Emission, (TGLColor{0, 0, 0, 1}));
  auto r = CreateArrowElements(true);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[2]->datelem->npnt, 15 * 20);
  EXPECT_TRUE(r[2]->IsClosed());
}

}  // namespace
}  // namespace zq::graphics

namespace zq::graphics {
namespace {

double Saddle(int32_t Index, int32_t ISubs, double x, double y) { return Index * x * y + ISubs; }

TEST(ZParametricBuilder, HeightFunctionGrid) {
  TGraphicElement E;
  E.SetGrElementType(TGrElementKind::ZPARAMETRICAL);
  auto& z = std::get<IZParRec>(E.inpelem);
  z.np1 = 0;  // |0 - 1| + 1
  z.np2 = -2;
  z.p1max = 2;
  // Without a function the sheet is flat.
  E.GetDataGraphElem(true);
  EXPECT_EQ(z.np1, 2);
  EXPECT_EQ(z.np2, 4);
  ASSERT_EQ(E.datelem->npnt, 8);
  EXPECT_EQ(E.datelem->npoly, 3);
  EXPECT_EQ(E.datelem->apnt[7][3], 0);
  z.FunctionCalc = Saddle;
  z.fIndex = 3, z.fSubs = 1;
  E.GetDataGraphElem(true);
  const DsplRec& m = *E.datelem;
  // Vertex (2, 4) is (2, 1, 3 * 2 * 1 + 1).
  ExpectNear(m.apnt[7], TVector3(2, 1, 7));
  // Difference normals of an increasing grid point down.
  for (const TVector3& n : m.Normals) EXPECT_LT(n[3], 0);
  // At the origin the surface's gradient is (3 y, 3 x) = 0: straight down.
  ExpectNear(m.Normals[0], TVector3(0, 0, -1), 1e-6);
}

}  // namespace
}  // namespace zq::graphics
