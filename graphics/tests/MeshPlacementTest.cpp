#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "graphics/GraphicElement.h"
#include "model/object/ZQMBSObject.h"

namespace zq::graphics {
namespace {

using numerics::TMatrix3;
using numerics::TVector3;

constexpr double kPi = std::numbers::pi;

void ExpectNear(const TVector3& a, const TVector3& b, double tol = 1e-12) {
  EXPECT_NEAR(a[1], b[1], tol);
  EXPECT_NEAR(a[2], b[2], tol);
  EXPECT_NEAR(a[3], b[3], tol);
}

DpolyRec Face(std::vector<int32_t> Entries) {
  DpolyRec f;
  f.seite = 1;
  f.d_npntp = int32_t(Entries.size());
  f.d_apntp = std::move(Entries);
  return f;
}

// ---- shapes built here in element axes, with their outward sense known

// A box of half sizes 1, 2, 3 about the origin; faces counter-clockwise seen
// from outside, in the order -x, +x, -y, +y, -z, +z.
bool BuildBox(TGraphicElement&, DsplRec& M, std::vector<TVector3>& L) {
  for (int i = 0; i < 8; ++i) L.push_back(TVector3(i & 1 ? 1 : -1, i & 2 ? 2 : -2, i & 4 ? 3 : -3));
  M.apoly = {Face({1, 5, 7, 3}), Face({2, 4, 8, 6}), Face({1, 2, 6, 5}),
             Face({3, 7, 8, 4}), Face({1, 3, 4, 2}), Face({5, 6, 8, 7})};
  M.npoly = 6;
  return true;
}

// A cylinder of radius 0.5 and height 2 along z with 16 side quads and two
// 16-sided ends.
constexpr int kSides = 16;
bool BuildCylinder(TGraphicElement&, DsplRec& M, std::vector<TVector3>& L) {
  for (int z = 0; z < 2; ++z)
    for (int k = 0; k < kSides; ++k)
      L.push_back(TVector3(0.5 * std::cos(2 * kPi * k / kSides), 0.5 * std::sin(2 * kPi * k / kSides), z ? 2 : 0));
  for (int k = 0; k < kSides; ++k) {
    const int a = k + 1, b = (k + 1) % kSides + 1;
    M.apoly.push_back(Face({a, b, b + kSides, a + kSides}));
  }
  std::vector<int32_t> bottom, top;
  for (int k = 0; k < kSides; ++k) {
    top.push_back(k + 1 + kSides);
    bottom.push_back(kSides - k);
  }
  M.apoly.push_back(Face(bottom));
  M.apoly.push_back(Face(top));
  M.npoly = int32_t(M.apoly.size());
  return true;
}

// A sphere of radius 1.5 as latitude-longitude quads (triangles at the
// poles), with zero vertex normals for the placement to fill and exact ones
// to compare with.
constexpr int kLat = 8, kLon = 12;
constexpr double kRadius = 1.5;
bool BuildSphere(TGraphicElement&, DsplRec& M, std::vector<TVector3>& L) {
  for (int i = 0; i <= kLat; ++i)
    for (int j = 0; j < kLon; ++j) {
      const double t = kPi * i / kLat, p = 2 * kPi * j / kLon;
      L.push_back(TVector3(kRadius * std::sin(t) * std::cos(p), kRadius * std::sin(t) * std::sin(p),
                           kRadius * std::cos(t)));
    }
  auto id = [](int i, int j) { return i * kLon + (j % kLon) + 1; };
  for (int i = 0; i < kLat; ++i)
    for (int j = 0; j < kLon; ++j) {
      DpolyRec f = i == 0 ? Face({id(0, j), id(1, j), id(1, j + 1)})
                   : i == kLat - 1 ? Face({id(i, j), id(i + 1, j), id(i, j + 1)})
                                   : Face({id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)});
      f.NormIndxs = f.d_apntp;
      M.apoly.push_back(f);
    }
  M.npoly = int32_t(M.apoly.size());
  M.cNormals = int32_t(L.size());
  M.Normals.assign(L.size(), TVector3{});
  return true;
}

class MeshPlacement : public ::testing::Test {
 protected:
  void SetUp() override { Model.fObjectSize = 2; }
  void TearDown() override { MeshBuilders() = DefaultMeshBuilders(); }

  // An element of the model placed by a turn of 90 degrees about z and a
  // shift (4, 0, 2).
  void Place(TGraphicElement& E, int Kind) {
    E.SetGrElementType(Kind);
    auto& p = *E.ElementPosition;
    p.SetMode(model::spDirect);
    p.SetOrientation(Turn);
    p.SetPosition(Shift);
    p.nro1 = Shift;
  }

  model::TZQMBSObject Model;
  const TMatrix3 Turn = TMatrix3{0, -1, 0, 1, 0, 0, 0, 0, 1};
  const TVector3 Shift = TVector3(4, 0, 2);
};

TEST_F(MeshPlacement, BoxNormalsCentresAndBounds) {
  MeshBuilders()[TGrElementKind::ELLIPSOID] = BuildBox;
  TGraphicElement E(&Model);
  Place(E, TGrElementKind::ELLIPSOID);
  E.GetDataGraphElem(true);
  ASSERT_NE(E.datelem, nullptr);
  const DsplRec& m = *E.datelem;
  ASSERT_EQ(m.npnt, 8);
  // Vertex 8 = (1, 2, 3) turned to (-2, 1, 3), shifted, halved.
  ExpectNear(m.apnt[7], TVector3(1, 0.5, 2.5));
  const TVector3 outward[] = {TVector3(-1, 0, 0), TVector3(1, 0, 0), TVector3(0, -1, 0),
                              TVector3(0, 1, 0),  TVector3(0, 0, -1), TVector3(0, 0, 1)};
  const double half[] = {1, 1, 2, 2, 3, 3};
  for (int f = 0; f < 6; ++f) {
    SCOPED_TRACE(f);
    const DpolyRec& F = m.apoly[size_t(f)];
    ExpectNear(F.normvect, Turn * outward[f]);
    ExpectNear(F.geocentr, (Turn * (outward[f] * half[f]) + Shift) * 0.5);
    EXPECT_EQ(F.TexCoordX3, 1);
    EXPECT_EQ(F.TexCoordY4, 1);
  }
  // The box is taken in element axes before placement: 2, 4, 6 wide.
  ExpectNear(m.GabCenter, TVector3(0, 0, 0));
  ExpectNear(m.Gabarites, TVector3(2 * 0.505 * 0.5, 4 * 0.505 * 0.5, 6 * 0.505 * 0.5));
  ExpectNear(m.GEcenter, Shift * 0.5);
  EXPECT_FALSE(E.fModified);
}

TEST_F(MeshPlacement, CylinderSidesPointOutAndEndsAlongTheAxis) {
  MeshBuilders()[TGrElementKind::CYLINDER] = BuildCylinder;
  TGraphicElement E(&Model);
  Place(E, TGrElementKind::CYLINDER);
  E.SelectionPoints.assign(1, TVector3(0, 0, 2));
  E.GetDataGraphElem(true);
  ASSERT_NE(E.datelem, nullptr);
  const DsplRec& m = *E.datelem;
  for (int k = 0; k < kSides; ++k) {
    SCOPED_TRACE(k);
    const double a = 2 * kPi * (k + 0.5) / kSides;
    ExpectNear(m.apoly[size_t(k)].normvect, Turn * TVector3(std::cos(a), std::sin(a), 0));
  }
  ExpectNear(m.apoly[kSides].normvect, TVector3(0, 0, -1));
  ExpectNear(m.apoly[kSides + 1].normvect, TVector3(0, 0, 1));
  ExpectNear(m.apoly[kSides + 1].geocentr, TVector3(2, 0, 2));  // (Shift + (0, 0, 2)) / 2
  ExpectNear(m.GabCenter, TVector3(0, 0, 0.5));
  ExpectNear(m.Gabarites, TVector3(1 * 0.505 * 0.5, 1 * 0.505 * 0.5, 2 * 0.505 * 0.5));
  // Selection points go to the graphic object's axes (model units).
  ExpectNear(E.SelectionPoints[0], TVector3(4, 0, 4));
}

TEST_F(MeshPlacement, SphereFacesPointOutAndVertexNormalsComeFromTheFaces) {
  MeshBuilders()[TGrElementKind::PARAMETRICAL] = BuildSphere;
  TGraphicElement E(&Model);
  Place(E, TGrElementKind::PARAMETRICAL);
  E.GetDataGraphElem(true);
  ASSERT_NE(E.datelem, nullptr);
  const DsplRec& m = *E.datelem;
  // The grid has vertices on all six axis ends.
  ExpectNear(m.Gabarites, TVector3(2 * kRadius * 0.505 * 0.5, 2 * kRadius * 0.505 * 0.5, 2 * kRadius * 0.505 * 0.5));
  for (int f = 0; f < m.npoly; ++f) {
    SCOPED_TRACE(f);
    const DpolyRec& F = m.apoly[size_t(f)];
    EXPECT_NEAR(F.normvect.abs(), 1, 1e-12);
    // The exact normal of a face of a sphere points from the centre to the
    // face's middle within half the face's angular size.
    const TVector3 out = F.geocentr * 2 - Shift;
    EXPECT_GT(F.normvect * out / out.abs(), std::cos(kPi / kLat));
  }
  // The pole vertex takes the normal of the first face that uses it; every
  // normal is a face normal, pointing out.
  ExpectNear(m.Normals[0], m.apoly[0].normvect);
  for (size_t i = 0; i < m.Normals.size(); ++i) {
    const TVector3 out = m.apnt[i] * 2 - Shift;
    EXPECT_GT(m.Normals[i] * out, 0) << i;
  }
}

TEST_F(MeshPlacement, NonConvexFaceTakesItsOverallTurn) {
  MeshBuilders()[TGrElementKind::POLYGON] = [](TGraphicElement&, DsplRec& M, std::vector<TVector3>& L) {
    // Counter-clockwise seen from +z; the last vertex is a reflex corner, the
    // first one the normal is taken from.
    L = {TVector3(0, 2, 0), TVector3(0, 0, 0), TVector3(2, 0, 0), TVector3(2, 2, 0), TVector3(1, 1, 0)};
    M.apoly = {Face({1, 2, 3, 4, 5}), Face({1, 2}), Face({1, 0, 9, 2, 3})};
    M.npoly = 3;
    return true;
  };
  TGraphicElement E;  // no owner: model units
  E.SetGrElementType(TGrElementKind::POLYGON);
  E.GetDataGraphElem(true);
  ASSERT_NE(E.datelem, nullptr);
  const DsplRec& m = *E.datelem;
  ExpectNear(m.apoly[0].normvect, TVector3(0, 0, 1));
  ExpectNear(m.apoly[0].geocentr, TVector3(1, 1, 0));
  ExpectNear(m.apoly[1].normvect, TVector3(0, 0, 0));
  EXPECT_EQ(m.apoly[1].TexCoordX2, 0);
  // Entries 0 and 9 name no vertex and are passed over.
  ExpectNear(m.apoly[2].normvect, TVector3(0, 0, 1));
  ExpectNear(m.apnt[2], TVector3(2, 0, 0));
}

TEST_F(MeshPlacement, EmptySlotsAndGraphicObjectsGiveOneEmptyFace) {
  // The profiled body's slot emptied for the test.
  const TMeshBuilder profiled = MeshBuilders()[TGrElementKind::PROFILED];
  MeshBuilders()[TGrElementKind::PROFILED] = nullptr;
  for (int kind : {int(TGrElementKind::GO), int(TGrElementKind::PROFILED)}) {
    SCOPED_TRACE(kind);
    TGraphicElement E(&Model);
    E.SetGrElementType(kind);
    E.GetDataGraphElem(true);
    ASSERT_NE(E.datelem, nullptr);
    const DsplRec& m = *E.datelem;
    ASSERT_EQ(m.npoly, 1);
    EXPECT_EQ(m.apoly[0].seite, 0);
    EXPECT_EQ(m.apoly[0].d_npntp, 0);
    if (kind == TGrElementKind::GO) {
      ExpectNear(m.GabCenter, TVector3(0, 0, 0));
      ExpectNear(m.Gabarites, TVector3(0.2525, 0.2525, 0.2525));
    }
  }
  MeshBuilders()[TGrElementKind::PROFILED] = profiled;
  // A builder with nothing to build leaves no mesh.
  MeshBuilders()[TGrElementKind::ELLIPSE] = [](TGraphicElement&, DsplRec&, std::vector<TVector3>&) { return false; };
  TGraphicElement N;
  N.SetGrElementType(TGrElementKind::ELLIPSE);
  N.GetDataGraphElem(true);
  EXPECT_EQ(N.datelem, nullptr);
}

TEST_F(MeshPlacement, OldTurnOrderIsSwappedOnceAndAscMeshesStay) {
  int builds = 0;
  static int* counter = nullptr;
  counter = &builds;
  MeshBuilders()[TGrElementKind::ASC] = [](TGraphicElement&, DsplRec&, std::vector<TVector3>&) {
    ++*counter;
    return true;
  };
  TGraphicElement E;
  E.SetGrElementType(TGrElementKind::ASC);
  E.NewPosType = false;
  auto& p = *E.ElementPosition;
  p.Axes = {3, 1, 0};
  p.Angles = {"30", "90", "0"};
  E.GetDataGraphElem(true);
  EXPECT_TRUE(E.NewPosType);
  EXPECT_EQ(p.Axes[1], 0);
  EXPECT_EQ(p.Axes[3], 3);
  EXPECT_EQ(p.Angles[3], "30");
  EXPECT_EQ(builds, 1);
  E.GetDataGraphElem(true);  // not modified: kept as it is
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(p.Axes[3], 3);
  E.SetModified(true);
  E.GetDataGraphElem(true);
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(p.Axes[1], 0);
}

// The program's own builders, kind by kind, through the rebuild and the
// placement: the box in element axes from the shape's closed form, unit
// face normals that point away from the middle of each closed body.
TEST_F(MeshPlacement, EveryBuilderKindIsPlacedWithItsBoxAndOutwardNormals) {
  const double pole = 3 * std::sin(kPi / 2 - 0.001);  // the ellipsoid's last ring
  struct Case {
    int Kind;
    void (*Set)(TGraphicElement&);
    TVector3 Lo, Hi;  // the shape's box in element axes
    bool Closed;      // faces must point away from the box's middle
    double Tol;
  };
  const Case cases[] = {
      {TGrElementKind::BAR, [](TGraphicElement& E) { std::get<IBarRec>(E.inpelem).box = {"2", "4", "6"}; },
       TVector3(-1, -2, 0), TVector3(1, 2, 6), true, 1e-12},
      {TGrElementKind::ELLIPSOID,
       [](TGraphicElement& E) {
         auto& r = std::get<IEldRec>(E.inpelem);
         r.abc = {"1", "2", "3"};
         r.nm = 41;  // p2 meets every quarter turn
         r.nl = 25;  // p1 meets the equator
       },
       TVector3(-1, -2, -pole), TVector3(1, 2, pole), true, 1e-12},
      {TGrElementKind::CYLINDER,
       [](TGraphicElement& E) {
         auto& r = std::get<ICylRec>(E.inpelem);
         r.h = "3";
         r.r1 = r.r2 = "0.5";
       },
       TVector3(-0.5, -0.5, 0), TVector3(0.5, 0.5, 3), true, 1e-12},
      {TGrElementKind::POLYGON,
       [](TGraphicElement& E) {
         // The unit cube, faces counter-clockwise seen from outside.
         auto& r = std::get<IPolyRec>(E.inpelem);
         for (int i = 0; i < 8; ++i)
           r.PointList.push_back({{i & 1 ? "1" : "0", i & 2 ? "1" : "0", i & 4 ? "1" : "0"}});
         r.FaceList = {{1, {1, 5, 7, 3}}, {1, {2, 4, 8, 6}}, {1, {1, 2, 6, 5}},
                       {1, {3, 7, 8, 4}}, {1, {1, 3, 4, 2}}, {1, {5, 6, 8, 7}}};
       },
       TVector3(0, 0, 0), TVector3(1, 1, 1), true, 1e-12},
      {TGrElementKind::ASC,
       [](TGraphicElement& E) {
         // An octahedron with its corners on the axes at 2, each triangle
         // turning about its outward octant direction.
         auto& r = std::get<IASCRec>(E.inpelem);
         r.VertexArray = {TVector3(2, 0, 0), TVector3(-2, 0, 0), TVector3(0, 2, 0),
                          TVector3(0, -2, 0), TVector3(0, 0, 2), TVector3(0, 0, -2)};
         r.AscVertexCount = 6;
         for (int sx : {0, 1})
           for (int sy : {0, 1})
             for (int sz : {0, 1}) {
               const int32_t a = 1 + sx, b = 3 + sy, c = 5 + sz;
               if ((sx + sy + sz) % 2 == 0)
                 r.TriangleArray.push_back({a, b, c});
               else
                 r.TriangleArray.push_back({a, c, b});
             }
         r.AscFaceCount = 8;
       },
       TVector3(-2, -2, -2), TVector3(2, 2, 2), true, 1e-12},
      {TGrElementKind::PARAMETRICAL,
       [](TGraphicElement& E) {
         // A sphere of radius 1.5 from pole to pole.
         auto& r = std::get<IParRec>(E.inpelem);
         r.r = {"1.5*cos(p1)*cos(p2)", "1.5*cos(p1)*sin(p2)", "1.5*sin(p1)"};
         r.p1min = -kPi / 2, r.p1max = kPi / 2, r.np1 = 25;
         r.p2min = 0, r.p2max = 2 * kPi, r.np2 = 41;
       },
       TVector3(-1.5, -1.5, -1.5), TVector3(1.5, 1.5, 1.5), true, 1e-12},
      {TGrElementKind::ZPARAMETRICAL,
       [](TGraphicElement& E) {
         // The paraboloid z = x^2 + y^2 over the square -1..1.
         auto& r = std::get<IZParRec>(E.inpelem);
         r.FunctionCalc = [](int32_t, int32_t, double x, double y) { return x * x + y * y; };
         r.p1min = r.p2min = -1;
         r.p1max = r.p2max = 1;
         r.np1 = r.np2 = 5;
       },
       TVector3(-1, -1, 0), TVector3(1, 1, 2), false, 1e-12},
      {TGrElementKind::SPRING3D,
       [](TGraphicElement& E) {
         // One coil of radius 1 and wire radius 0.1 rising by 3; the grid
         // meets every quarter turn of both parameters.
         auto& r = std::get<ISpr3DRec>(E.inpelem);
         r.h = "3";
         r.r = "1";
         r.d = "0.2";
         r.ncoil = 1;
         r.n1 = 9;
         r.n2 = 9;
       },
       TVector3(-1.1, -1.1, -0.1), TVector3(1.1, 1.1, 3.1), false, 1e-12},
      {TGrElementKind::ELLIPSE,
       [](TGraphicElement& E) {
         auto& r = std::get<IEllRec>(E.inpelem);
         r.a = "2";
         r.b = "1";
       },
       TVector3(-2, -1, 0), TVector3(2, 1, 0), false, 1e-12},
      {TGrElementKind::SPRING,
       [](TGraphicElement& E) {
         auto& r = std::get<ISprRec>(E.inpelem);
         r.h = "3";
         r.r = "0.5";
         r.np = 24;
       },
       TVector3(-0.5, -0.5, 0), TVector3(0.5, 0.5, 3), false, 1e-12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Kind);
    TGraphicElement E(&Model);
    Place(E, c.Kind);
    c.Set(E);
    E.GetDataGraphElem(true);
    ASSERT_NE(E.datelem, nullptr);
    const DsplRec& m = *E.datelem;
    // Mesh units are model units halved (object size 2).
    ExpectNear(m.GabCenter, (c.Lo + c.Hi) * 0.5 * 0.5, c.Tol);
    ExpectNear(m.Gabarites, (c.Hi - c.Lo) * 0.505 * 0.5, c.Tol);
    ExpectNear(m.GEcenter, Shift * 0.5);
    const TVector3 middle = (Shift + Turn * ((c.Lo + c.Hi) * 0.5)) * 0.5;
    int filled = 0;
    for (int f = 0; f < m.npoly; ++f) {
      const DpolyRec& F = m.apoly[size_t(f)];
      if (F.seite == 0) continue;
      ++filled;
      ASSERT_NEAR(F.normvect.abs(), 1, 1e-9) << f;
      if (c.Closed) EXPECT_GT(F.normvect * (F.geocentr - middle), 0) << f;
    }
    if (c.Kind == TGrElementKind::ELLIPSE) {
      // One filled face, counter-clockwise about the element's z axis.
      ASSERT_EQ(filled, 1);
      ExpectNear(m.apoly[0].normvect, Turn * TVector3(0, 0, 1));
    }
    if (c.Kind == TGrElementKind::SPRING) {
      // A line: one outline face through all 5 * 24 + 1 vertices.
      EXPECT_EQ(filled, 0);
      ASSERT_EQ(m.npoly, 1);
      EXPECT_EQ(m.apoly[0].d_npntp, 121);
    }
    // Every vertex lies in the placed box.
    for (int i = 0; i < m.npnt; ++i) {
      const TVector3 local = Turn.T_mul(m.apnt[size_t(i)] * 2 - Shift);
      for (int k = 1; k <= 3; ++k) {
        EXPECT_GE(local[k], c.Lo[k] - 1e-9) << i;
        EXPECT_LE(local[k], c.Hi[k] + 1e-9) << i;
      }
    }
  }
}

TEST(MeshFaces, DegenerateFacesBoundsAndAppending) {
  TGraphicElement E;
  E.datelem = std::make_unique<DsplRec>();
  DsplRec& m = *E.datelem;
  m.apnt = {TVector3(0, 0, 0), TVector3(1, 1, 0), TVector3(2, 2, 0), TVector3(3, 3 + 5e-7, 0), TVector3(0, 1, 0)};
  m.npnt = 5;
  m.apoly = {Face({1, 2, 3, 4}), Face({1, 2, 3, 5}), Face({1, 2}), Face({4, 3, 1, 2, 5})};
  m.npoly = 4;
  E.InitDegenerateFaces();
  EXPECT_TRUE(m.apoly[0].degenerate);
  EXPECT_FALSE(m.apoly[1].degenerate);
  EXPECT_TRUE(m.apoly[2].degenerate);
  EXPECT_FALSE(m.apoly[3].degenerate);
  E.InitXYMinMax();
  EXPECT_EQ(m.apoly[1].x_max, 2);
  EXPECT_EQ(m.apoly[1].y_min, 0);
  EXPECT_EQ(m.apoly[1].y_max, 2);

  DsplRec a, b;
  a.apnt = {TVector3(0, 0, 0), TVector3(1, 0, 0)};
  a.npnt = 2;
  a.apoly = {Face({1, 2})};
  a.npoly = 1;
  a.GEorient = TMatrix3(1.0);
  b.apnt = {TVector3(0, 3, 0), TVector3(0, 0, 4)};
  b.npnt = 2;
  b.apoly = {Face({2, 0, -1})};
  b.npoly = 1;
  AppendMesh(a, b);
  EXPECT_EQ(a.npnt, 4);
  EXPECT_EQ(a.npoly, 2);
  EXPECT_EQ(a.apoly[1].d_apntp, (std::vector<int32_t>{4, 0, -3}));
  ExpectNear(a.GabCenter, TVector3(0.5, 1.5, 2));
  ExpectNear(a.Gabarites, TVector3(0.505, 3 * 0.505, 4 * 0.505));
  EXPECT_EQ(b.npnt, 0);
}

}  // namespace
}  // namespace zq::graphics
