#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/ProcessIndicator.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "graphics/NonRegularZSurface.h"
#include "graphics/tests/MeshTestSupport.h"
#include "model/object/ZSurfaceFile.h"

namespace zq::graphics {
namespace {

using numerics::TVector3;

// ---------------------------------------------------------------- meshes

struct TMeshSpec {
  std::vector<TVector3> V;
  std::vector<std::vector<int>> F;  // 1-based vertex indices
};

// Stored face normals (unit, from the corners' fan) and centres (mean of
// the corners), as the mesh placement gives them.
void Finish(DsplRec& M) {
  for (DpolyRec& f : M.apoly) {
    TVector3 n{}, c{};
    const TVector3 a = M.apnt[size_t(f.d_apntp[0] - 1)];
    for (size_t k = 0; k < f.d_apntp.size(); ++k) {
      c += M.apnt[size_t(f.d_apntp[k] - 1)];
      if (k >= 1 && k + 1 < f.d_apntp.size())
        n += (M.apnt[size_t(f.d_apntp[k] - 1)] - a) ^ (M.apnt[size_t(f.d_apntp[k + 1] - 1)] - a);
    }
    f.normvect = n.abs() > 0 ? n.Normalized() : n;
    f.geocentr = c / double(f.d_apntp.size());
  }
}

TGraphicElement* AddMesh(TGraphicObject& GO, const TMeshSpec& S) {
  auto M = std::make_unique<DsplRec>();
  M->apnt = S.V;
  M->npnt = int(S.V.size());
  for (const auto& f : S.F) {
    DpolyRec p;
    p.seite = 1;
    p.d_apntp.assign(f.begin(), f.end());
    p.d_npntp = int(f.size());
    M->apoly.push_back(p);
  }
  M->npoly = int(M->apoly.size());
  Finish(*M);
  auto* E = new TGraphicElement();
  testing::SetMesh(*E, TGrElementKind::POLYGON, std::move(M));
  GO.GEList.Add(E);
  return E;
}

// A counter-clockwise square [x0, x1] x [y0, y1] at height z.
TMeshSpec Square(double x0, double x1, double y0, double y1, double z) {
  return {{TVector3(x0, y0, z), TVector3(x1, y0, z), TVector3(x1, y1, z), TVector3(x0, y1, z)}, {{1, 2, 3, 4}}};
}

// A counter-clockwise triangle.
TMeshSpec Triangle(TVector3 a, TVector3 b, TVector3 c) { return {{a, b, c}, {{1, 2, 3}}}; }

// The grid of (nx x ny) cells over [x0, x1] x [y0, y1] with z = H(x, y),
// each cell two counter-clockwise triangles.
TMeshSpec HeightField(double x0, double x1, double y0, double y1, int nx, int ny,
                      const std::function<double(double, double)>& H) {
  TMeshSpec S;
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) {
      const double x = x0 + (x1 - x0) * i / nx, y = y0 + (y1 - y0) * j / ny;
      S.V.emplace_back(x, y, H(x, y));
    }
  auto id = [&](int i, int j) { return j * (nx + 1) + i + 1; };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      S.F.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
      S.F.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
    }
  return S;
}

// Every face of S as an element of its own. (A mesh of four or more faces
// that all lie in one plane counts as convex when its faces are oriented,
// and its faces then turn away from the box centre they lie level with;
// single faces are oriented upwards.)
void AddFacesApart(TGraphicObject& GO, const TMeshSpec& S) {
  for (const auto& f : S.F) {
    TMeshSpec one;
    for (int v : f) one.V.push_back(S.V[size_t(v - 1)]);
    one.F.push_back({});
    for (size_t k = 1; k <= f.size(); ++k) one.F[0].push_back(int(k));
    AddMesh(GO, one);
  }
}

void ExpectNear(const TVector3& a, const TVector3& b, double tol = 1e-9) {
  EXPECT_NEAR(a[1], b[1], tol);
  EXPECT_NEAR(a[2], b[2], tol);
  EXPECT_NEAR(a[3], b[3], tol);
}

TContNonRegularZSurfaceData& Tree(TGraphicObject& GO) { return *GO.ContNonRegularZSurfaceData(); }

// Every cell (depth first, i outer, k inner).
void Walk(const TContNRZSCell* C, const std::function<void(const TContNRZSCell&)>& Visit) {
  if (!C) return;
  Visit(*C);
  for (int i = 0; i < C->SubCellCount(); ++i)
    for (int k = 0; k < C->SubCellCount(); ++k) Walk(C->GetCell(i, k), Visit);
}

std::string Saved(const TContNonRegularZSurfaceData& D) {
  TStringStream s;
  D.SaveRegularZToFile(s);
  return s.DataString();
}

// Little-endian 32-bit integers, written out byte by byte.
std::string LE(std::initializer_list<int64_t> Values) {
  std::string r;
  for (int64_t v : Values) {
    const uint32_t u = uint32_t(int32_t(v));
    for (int b = 0; b < 4; ++b) r.push_back(char((u >> (8 * b)) & 0xFF));
  }
  return r;
}

// ---------------------------------------------------------------- queries

TEST(NonRegularZSurface, FlatSquareAnswersItsHeightSlopeAndDepth) {
  const double h = 0.3;
  TGraphicObject GO;
  AddMesh(GO, Square(0, 1, 0, 1, h));
  // The object's placement moves its picture, not the frame of its faces.
  GO.sPosition->ro1[1] = "5";
  GO.RefreshPosition();
  EXPECT_TRUE(GO.NeedRecalcZSurfaces());
  GO.CalculateRegularZSurfaceData();
  EXPECT_FALSE(GO.NeedRecalcZSurfaces());
  const TContNonRegularZSurfaceData& D = Tree(GO);
  ASSERT_NE(D.Root(), nullptr);
  EXPECT_EQ(D.Root()->SubCellCount(), 25);
  EXPECT_NEAR(D.Root()->MaximumZ(), h, 1e-12);

  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0.5, 0.5}, {0.01, 0.99}, {0.73, 0.2}, {1, 1}}) {
    SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
    EXPECT_NEAR(D.GetZByXY(TVector3(x, y, -7)), h, 1e-12);
    double z, gx, gy;
    D.GetZandGradientByXY(x, y, z, gx, gy);
    EXPECT_NEAR(z, h, 1e-12);
    EXPECT_EQ(gx, 0);
    EXPECT_EQ(gy, 0);
  }
  double pen;
  TVector3 n;
  std::string material = "old";
  // Below the surface by 0.05: touching, depth z - h along +z.
  EXPECT_TRUE(D.GetPenetration(TVector3(0.4, 0.6, h - 0.05), pen, n, true, material, 0));
  EXPECT_NEAR(pen, -0.05, 1e-12);
  ExpectNear(n, TVector3(0, 0, 1));
  EXPECT_EQ(material, "");
  // Above it, within the gap: no contact, the clearance to the face.
  EXPECT_FALSE(D.GetPenetration(TVector3(0.4, 0.6, h + 0.02), pen, n, false, material, 0.05));
  EXPECT_NEAR(pen, 0.02, 1e-12);
  ExpectNear(n, TVector3(0, 0, 1));
  // At the cell's highest face plus the gap: rejected without any face.
  EXPECT_FALSE(D.GetPenetration(TVector3(0.4, 0.6, h + 0.05), pen, n, false, material, 0.05));
  EXPECT_EQ(pen, 1e10);
  ExpectNear(n, TVector3(0, 0, 0), 0);
}

TEST(NonRegularZSurface, PointsBeyondTheRootMarginFindNothing) {
  TGraphicObject GO;
  AddMesh(GO, Square(0, 1, 0, 1, 0.2));
  GO.CalculateRegularZSurfaceData();
  const TContNonRegularZSurfaceData& D = Tree(GO);
  const TContNRZSCell* root = D.Root();
  // 0.05 outside: the nearest edge column; exactly at the edge: the last.
  EXPECT_EQ(root->FindCell(1.05, 0.5), root->GetCell(24, 12));
  EXPECT_EQ(root->FindCell(-0.05, 0.5), root->GetCell(0, 12));
  EXPECT_EQ(root->FindCell(1.0, 1.0), root->GetCell(24, 24));
  EXPECT_EQ(root->FindCell(0.5, 1.0), root->GetCell(12, 24));
  EXPECT_EQ(root->FindCell(1.1, 0.5), nullptr);
  EXPECT_EQ(root->FindCell(0.5, -0.1), nullptr);
  EXPECT_EQ(root->FindCell(std::nan(""), 0.5), nullptr);
  // No contact, height 0, no height and no slope.
  double pen = 0, z = 0, gx = 1, gy = 1;
  TVector3 n(1, 1, 1);
  std::string material = "x";
  EXPECT_FALSE(D.GetPenetration(TVector3(1.1, 0.5, 0.1), pen, n, true, material, 0));
  EXPECT_EQ(pen, 1e10);
  ExpectNear(n, TVector3(0, 0, 0), 0);
  EXPECT_EQ(material, "");
  EXPECT_EQ(D.GetZByXY(TVector3(1.1, 0.5, 0)), 0);
  D.GetZandGradientByXY(1.1, 0.5, z, gx, gy);
  EXPECT_EQ(z, -1e10);
  EXPECT_EQ(gx, 0);
  EXPECT_EQ(gy, 0);
  // Within the margin but beside the face: searched, nothing found.
  EXPECT_EQ(D.GetZByXY(TVector3(1.05, 0.5, 0)), 0);
  D.GetZandGradientByXY(1.05, 0.5, z, gx, gy);
  EXPECT_EQ(z, -1e10);

  // Without a tree.
  TGraphicObject Empty;
  const TContNonRegularZSurfaceData& E = Tree(Empty);
  Empty.CalculateRegularZSurfaceData();
  EXPECT_EQ(E.Root(), nullptr);
  EXPECT_EQ(E.GetZByXY(TVector3(0, 0, 0)), 0);
  E.GetZandGradientByXY(0, 0, z, gx, gy);
  EXPECT_EQ(z, -1e10);
  EXPECT_FALSE(E.GetPenetration(TVector3(0, 0, -1), pen, n, false, material, 0));
  EXPECT_EQ(pen, 1e10);
}

TEST(NonRegularZSurface, TiltedPlaneGivesItsGradientAndNormal) {
  const double a = 0.3, b = -0.2, c = 0.5;
  auto H = [&](double x, double y) { return a * x + b * y + c; };
  const double len = std::sqrt(1 + a * a + b * b);
  const TVector3 normal(-a / len, -b / len, 1 / len);
  // The plane as 64 triangles, and as one quadrilateral.
  TGraphicObject Grid, Quad;
  AddFacesApart(Grid, HeightField(0, 2, 0, 1, 8, 4, H));
  AddMesh(Quad, {{TVector3(0, 0, H(0, 0)), TVector3(2, 0, H(2, 0)), TVector3(2, 1, H(2, 1)), TVector3(0, 1, H(0, 1))},
                 {{1, 2, 3, 4}}});
  for (TGraphicObject* GO : {&Grid, &Quad}) GO->CalculateRegularZSurfaceData();
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> ux(0.001, 1.999), uy(0.001, 0.999);
  for (int t = 0; t < 200; ++t) {
    const double x = ux(rng), y = uy(rng);
    SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
    for (TGraphicObject* GO : {&Grid, &Quad}) {
      const TContNonRegularZSurfaceData& D = Tree(*GO);
      EXPECT_NEAR(D.GetZByXY(TVector3(x, y, 0)), H(x, y), 1e-12);
      double z, gx, gy;
      D.GetZandGradientByXY(x, y, z, gx, gy);
      EXPECT_NEAR(z, H(x, y), 1e-12);
      EXPECT_NEAR(gx, a, 1e-12);
      EXPECT_NEAR(gy, b, 1e-12);
    }
    // 0.06 straight down is 0.06 / len along the normal. (The point is
    // projected along the normal, up to 0.02 sideways, so that near a leaf's
    // border of a mesh of small faces the face it lands in may be listed
    // only in the next leaf; the single face is listed in every leaf.)
    if (x < 0.03 || x > 1.97 || y < 0.03 || y > 0.97) continue;
    double pen;
    TVector3 n;
    std::string m;
    EXPECT_TRUE(Tree(Quad).GetPenetration(TVector3(x, y, H(x, y) - 0.06), pen, n, false, m, 0));
    EXPECT_NEAR(pen, -0.06 / len, 1e-12);
    ExpectNear(n, normal, 1e-12);
  }
}

// Above a sloped face, within the gap: no contact, and the clearance along
// the face's normal (d straight up is d / len along it), as above a level
// face.
TEST(NonRegularZSurface, APointAboveASlopedFaceGetsItsClearance) {
  const double a = 0.3, b = -0.2, c = 0.5;
  auto H = [&](double x, double y) { return a * x + b * y + c; };
  const double len = std::sqrt(1 + a * a + b * b);
  const TVector3 normal(-a / len, -b / len, 1 / len);
  TGraphicObject Quad;
  AddMesh(Quad, {{TVector3(0, 0, H(0, 0)), TVector3(2, 0, H(2, 0)), TVector3(2, 1, H(2, 1)), TVector3(0, 1, H(0, 1))},
                 {{1, 2, 3, 4}}});
  Quad.CalculateRegularZSurfaceData();
  const TContNonRegularZSurfaceData& D = Tree(Quad);
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> ux(0.1, 1.9), uy(0.1, 0.9);
  for (int t = 0; t < 100; ++t) {
    const double x = ux(rng), y = uy(rng);
    SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
    for (double d : {0.001, 0.02}) {
      double pen = 0;
      TVector3 n;
      std::string m;
      EXPECT_FALSE(D.GetPenetration(TVector3(x, y, H(x, y) + d), pen, n, false, m, 0.05));
      EXPECT_NEAR(pen, d / len, 1e-12) << d;
      ExpectNear(n, normal, 1e-12);
    }
  }
}

// The unit square at height z as n x n square polygons of one mesh, written
// counter-clockwise seen from above (or clockwise).
TMeshSpec Floor(int n, double z, bool Clockwise) {
  TMeshSpec S;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) S.V.emplace_back(double(i) / n, double(j) / n, z);
  auto id = [&](int i, int j) { return j * (n + 1) + i + 1; };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      std::vector<int> f{id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)};
      if (Clockwise) std::reverse(f.begin(), f.end());
      S.F.push_back(f);
    }
  return S;
}

TEST(NonRegularZSurface, FlatFloorOfSeveralPolygonsInOneElementIsASurface) {
  const double h = 0.25;
  for (int n : {2, 3}) {
    for (bool clockwise : {false, true}) {
      SCOPED_TRACE(std::to_string(n * n) + (clockwise ? " clockwise" : " counter-clockwise") + " polygons");
      TGraphicObject GO;
      AddMesh(GO, Floor(n, h, clockwise));
      ASSERT_EQ(GO.GEList.Count(), 1);
      GO.CalculateRegularZSurfaceData();
      const TContNonRegularZSurfaceData& D = Tree(GO);
      ASSERT_NE(D.Root(), nullptr);
      EXPECT_NEAR(D.Root()->MaximumZ(), h, 1e-12);
      std::mt19937 rng(5 + n);
      std::uniform_real_distribution<double> u(0.001, 0.999);
      std::vector<std::pair<double, double>> points{{0.5, 0.5}, {1.0 / n, 0.7}, {0.3, 1.0 / n}, {0.01, 0.99}};
      for (int t = 0; t < 100; ++t) points.emplace_back(u(rng), u(rng));
      for (const auto& [x, y] : points) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        EXPECT_NEAR(D.GetZByXY(TVector3(x, y, -3)), h, 1e-12);
        double z = 0, gx = 1, gy = 1;
        D.GetZandGradientByXY(x, y, z, gx, gy);
        EXPECT_NEAR(z, h, 1e-12);
        EXPECT_NEAR(gx, 0, 1e-12);
        EXPECT_NEAR(gy, 0, 1e-12);
        // A point below by d touches at depth d (negative), along +z.
        for (double d : {0.05, 0.001}) {
          double pen = 0;
          TVector3 nrm;
          std::string m;
          EXPECT_TRUE(D.GetPenetration(TVector3(x, y, h - d), pen, nrm, false, m, 0));
          EXPECT_NEAR(pen, -d, 1e-12);
          ExpectNear(nrm, TVector3(0, 0, 1), 1e-12);
        }
      }
    }
  }
}

TEST(NonRegularZSurface, TiltedPlanarMeshInOneElementGivesThePlane) {
  const double a = -0.4, b = 0.15, c = 1.2;
  auto H = [&](double x, double y) { return a * x + b * y + c; };
  const double len = std::sqrt(1 + a * a + b * b);
  // 64 triangles and 8 quadrilaterals, each mesh one element.
  TGraphicObject Triangles, Quads;
  AddMesh(Triangles, HeightField(0, 2, 0, 1, 8, 4, H));
  TMeshSpec Q = HeightField(0, 2, 0, 1, 4, 2, H);
  Q.F.clear();
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 4; ++i) Q.F.push_back({j * 5 + i + 1, j * 5 + i + 2, (j + 1) * 5 + i + 2, (j + 1) * 5 + i + 1});
  AddMesh(Quads, Q);
  std::mt19937 rng(13);
  std::uniform_real_distribution<double> ux(0.001, 1.999), uy(0.001, 0.999);
  for (TGraphicObject* GO : {&Triangles, &Quads}) {
    SCOPED_TRACE(GO == &Triangles ? "triangles" : "quadrilaterals");
    ASSERT_EQ(GO->GEList.Count(), 1);
    GO->CalculateRegularZSurfaceData();
    const TContNonRegularZSurfaceData& D = Tree(*GO);
    for (int t = 0; t < 200; ++t) {
      const double x = ux(rng), y = uy(rng);
      SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
      EXPECT_NEAR(D.GetZByXY(TVector3(x, y, 0)), H(x, y), 1e-12);
      double z, gx, gy;
      D.GetZandGradientByXY(x, y, z, gx, gy);
      EXPECT_NEAR(z, H(x, y), 1e-12);
      EXPECT_NEAR(gx, a, 1e-12);
      EXPECT_NEAR(gy, b, 1e-12);
    }
    // Straight under the middle of the plane: depth along the upward normal.
    double pen;
    TVector3 nrm;
    std::string m;
    EXPECT_TRUE(D.GetPenetration(TVector3(1.11, 0.425, H(1.11, 0.425) - 0.01), pen, nrm, false, m, 0));
    EXPECT_NEAR(pen, -0.01 / len, 1e-12);
    ExpectNear(nrm, TVector3(-a / len, -b / len, 1 / len), 1e-12);
  }
}

TEST(NonRegularZSurface, HighestFaceWinsOverAPyramidAndAFloor) {
  // A pyramid of height 1 over [-1, 1]^2 on a floor at z = 0.1 (another
  // element): the surface is max(1 - max(|x|, |y|), 0.1).
  TGraphicObject GO;
  const TVector3 apex(0, 0, 1);
  TMeshSpec P{{apex, TVector3(-1, -1, 0), TVector3(1, -1, 0), TVector3(1, 1, 0), TVector3(-1, 1, 0)},
              {{1, 2, 3}, {1, 3, 4}, {1, 4, 5}, {1, 5, 2}}};
  AddMesh(GO, P);
  AddMesh(GO, Square(-1, 1, -1, 1, 0.1));
  GO.CalculateRegularZSurfaceData();
  const TContNonRegularZSurfaceData& D = Tree(GO);
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-0.999, 0.999);
  for (int t = 0; t < 300; ++t) {
    const double x = u(rng), y = u(rng);
    const double r = std::max(std::fabs(x), std::fabs(y));
    const double pyramid = 1 - r;
    SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
    EXPECT_NEAR(D.GetZByXY(TVector3(x, y, 0)), std::max(pyramid, 0.1), 1e-12);
    double z, gx, gy;
    D.GetZandGradientByXY(x, y, z, gx, gy);
    EXPECT_NEAR(z, std::max(pyramid, 0.1), 1e-12);
    if (std::fabs(std::fabs(x) - std::fabs(y)) < 1e-6 || std::fabs(pyramid - 0.1) < 1e-6) continue;
    if (pyramid < 0.1) {
      EXPECT_NEAR(gx, 0, 1e-12);
      EXPECT_NEAR(gy, 0, 1e-12);
    } else if (std::fabs(x) > std::fabs(y)) {
      EXPECT_NEAR(gx, x > 0 ? -1 : 1, 1e-12);
      EXPECT_NEAR(gy, 0, 1e-12);
    } else {
      EXPECT_NEAR(gx, 0, 1e-12);
      EXPECT_NEAR(gy, y > 0 ? -1 : 1, 1e-12);
    }
  }
  EXPECT_NEAR(D.Root()->MaximumZ(), 1, 1e-12);
}

TEST(NonRegularZSurface, DeepestTouchedFaceWinsAndNamesItsMaterial) {
  // Under P = (0.5, 0.5, 0): a flat face 0.01 above it and a face with
  // normal (0.6, 0, 0.8) through (0.5, 0.5, 0.03), which P lies
  // 0.03 * 0.8 = 0.024 under.
  auto tilted = [] {
    auto z = [](double x) { return 0.03 - 0.75 * (x - 0.5); };
    return Triangle(TVector3(0.45, 0.4, z(0.45)), TVector3(0.55, 0.4, z(0.55)), TVector3(0.5, 0.6, z(0.5)));
  };
  for (bool tiltedFirst : {false, true}) {
    SCOPED_TRACE(tiltedFirst ? "tilted face first" : "flat face first");
    TGraphicObject GO;
    TGraphicElement* flat = nullptr;
    TGraphicElement* tilt = nullptr;
    if (tiltedFirst) tilt = AddMesh(GO, tilted());
    flat = AddMesh(GO, Square(0, 1, 0, 1, 0.01));
    if (!tiltedFirst) tilt = AddMesh(GO, tilted());
    flat->fUseContactMaterial = true;
    flat->fContactMaterial = "rubber";
    tilt->fUseContactMaterial = true;
    tilt->fContactMaterial = "steel";
    GO.CalculateRegularZSurfaceData();
    const TContNonRegularZSurfaceData& D = Tree(GO);
    double pen;
    TVector3 n;
    std::string material = "old";
    EXPECT_TRUE(D.GetPenetration(TVector3(0.5, 0.5, 0), pen, n, false, material, 0));
    EXPECT_NEAR(pen, -0.024, 1e-12);
    ExpectNear(n, TVector3(0.6, 0, 0.8), 1e-12);
    EXPECT_EQ(material, "");
    EXPECT_TRUE(D.GetPenetration(TVector3(0.5, 0.5, 0), pen, n, true, material, 0));
    EXPECT_EQ(material, "steel");
    // Only the flat face reaches this point.
    EXPECT_TRUE(D.GetPenetration(TVector3(0.2, 0.2, 0), pen, n, true, material, 0));
    EXPECT_NEAR(pen, -0.01, 1e-12);
    EXPECT_EQ(material, "rubber");
    // The height and its slope come from the higher, tilted face.
    double z, gx, gy;
    D.GetZandGradientByXY(0.5, 0.5, z, gx, gy);
    EXPECT_NEAR(z, 0.03, 1e-12);
    EXPECT_NEAR(gx, -0.75, 1e-12);
    EXPECT_NEAR(gy, 0, 1e-12);
    EXPECT_NEAR(D.GetZByXY(TVector3(0.5, 0.5, 0), material), 0.03, 1e-12);
    EXPECT_EQ(material, "steel");
    EXPECT_NEAR(D.GetZByXY(TVector3(0.2, 0.2, 0), material), 0.01, 1e-12);
    EXPECT_EQ(material, "rubber");
    flat->fUseContactMaterial = false;
    EXPECT_NEAR(D.GetZByXY(TVector3(0.2, 0.2, 0), material), 0.01, 1e-12);
    EXPECT_EQ(material, "");
  }
  // Equal depth: the earlier pair stays.
  TGraphicObject GO;
  AddMesh(GO, Square(0, 1, 0, 1, 0.02))->fContactMaterial = "first";
  AddMesh(GO, Square(0, 1, 0, 1, 0.02))->fContactMaterial = "second";
  for (TGraphicElement* E : GO.GEList) E->fUseContactMaterial = true;
  GO.CalculateRegularZSurfaceData();
  double pen;
  TVector3 n;
  std::string material;
  EXPECT_TRUE(Tree(GO).GetPenetration(TVector3(0.5, 0.5, 0), pen, n, true, material, 0));
  EXPECT_EQ(material, "first");
}

// ---------------------------------------------------------------- building

TEST(NonRegularZSurface, OneFaceFillsOnlyTheCellsItTouches) {
  TGraphicObject GO;
  AddMesh(GO, Triangle(TVector3(0, 0, 0.5), TVector3(1, 0, 0.7), TVector3(0, 1, 0.2)));
  const int32_t before = NRZSLiveCellCount();
  GO.CalculateRegularZSurfaceData();
  const TContNRZSCell* root = Tree(GO).Root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(NRZSLiveCellCount() - before, 1 + 625);
  EXPECT_EQ(root->FaceCount(), 0);
  EXPECT_EQ(root->Level(), 0);
  int with = 0;
  for (int i = 0; i < 25; ++i)
    for (int k = 0; k < 25; ++k) {
      const TContNRZSCell* c = root->GetCell(i, k);
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->Parent(), root);
      EXPECT_EQ(c->Level(), 0);
      EXPECT_FALSE(c->UsesSubCells());
      EXPECT_NEAR(c->XMin(), i * 0.04, 1e-12);
      EXPECT_NEAR(c->YMax(), (k + 1) * 0.04, 1e-12);
      ASSERT_LE(c->FaceCount(), 1);
      // Cells wholly under the face hold it; cells clear of it (with the
      // rectangle test's 5 % margin) do not.
      if (i + k <= 23) {
        EXPECT_EQ(c->FaceCount(), 1) << i << "," << k;
      }
      if (i + k >= 26) {
        EXPECT_EQ(c->FaceCount(), 0) << i << "," << k;
      }
      if (c->FaceCount() == 1) {
        ++with;
        EXPECT_EQ(c->GEIndices()[0], 0);
        EXPECT_EQ(c->FaceIndices()[0], 1);
        EXPECT_NEAR(c->MaximumZ(), 0.7, 1e-12);
        EXPECT_NE(c->GetFace(0), nullptr);
      } else {
        EXPECT_EQ(c->MaximumZ(), -1e10);
      }
    }
  EXPECT_GT(with, 300);
  // Cells are numbered by the live count at their creation.
  EXPECT_EQ(root->GetCell(0, 1)->Tag(), root->GetCell(0, 0)->Tag() + 1);
  Tree(GO).Clear();
  EXPECT_EQ(Tree(GO).Root(), nullptr);
  EXPECT_EQ(NRZSLiveCellCount(), before);
}

// Small triangles in the first root cell of a Size x Size box (cells
// Size / 25 wide): Count of them on a grid inside [0, 0.015]^2, plus one
// triangle in the far corner that spans the box.
TGraphicObject* DenseCorner(TGraphicObject& GO, int Count, double Size = 0.5) {
  TMeshSpec S;
  const int side = int(std::ceil(std::sqrt(double(Count))));
  // Triangles of 0.003 (smaller ones count as degenerate); they overlap.
  const double step = 0.010 / side, t = 0.003;
  for (int j = 0; j < Count; ++j) {
    const double x = 0.002 + step * (j % side), y = 0.002 + step * (j / side);
    const int b = int(S.V.size()) + 1;
    S.V.insert(S.V.end(), {TVector3(x, y, 0), TVector3(x + t, y, 0), TVector3(x, y + t, 0)});
    S.F.push_back({b, b + 1, b + 2});
  }
  // The box's corners: (0, 0) lies in the dense cell's face, the far one in
  // the last cell.
  S.V[0] = TVector3(0, 0, 0);
  const int b = int(S.V.size()) + 1;
  S.V.insert(S.V.end(), {TVector3(Size, Size, 0), TVector3(Size - 0.004, Size, 0), TVector3(Size, Size - 0.004, 0)});
  S.F.push_back({b, b + 1, b + 2});
  AddFacesApart(GO, S);
  return &GO;
}

TEST(NonRegularZSurface, DenseCellsSplitByTheirPairCount) {
  struct Case {
    int Pairs;
    double Size;
    int Expected;
  };
  // 5 div 4 = 1, raised to 4; 400 div 4 = 100, limited to 50; 4 pairs and
  // a cell 0.01 wide stay whole.
  for (const Case& c : {Case{5, 0.5, 4}, Case{17, 0.5, 4}, Case{40, 0.5, 10}, Case{400, 0.5, 50}, Case{4, 0.5, 0},
                        Case{10, 0.25, 0}}) {
    SCOPED_TRACE(std::to_string(c.Pairs) + " pairs, box " + std::to_string(c.Size));
    TGraphicObject GO;
    DenseCorner(GO, c.Pairs, c.Size);
    GO.CalculateRegularZSurfaceData();
    const TContNRZSCell* root = Tree(GO).Root();
    const TContNRZSCell* cell = root->GetCell(0, 0);
    EXPECT_NEAR(cell->DeltaX(), c.Size / 25, 1e-15);
    EXPECT_EQ(cell->SubCellCount(), c.Expected);
    EXPECT_EQ(root->GetCell(24, 24)->FaceCount(), 1);
    if (c.Expected == 0) {
      EXPECT_EQ(cell->FaceCount(), c.Pairs);
      continue;
    }
    // A split cell hands all its pairs down and keeps none.
    EXPECT_EQ(cell->FaceCount(), 0);
    EXPECT_NEAR(cell->XStep(), cell->DeltaX() / c.Expected, 1e-15);
    std::vector<int> seen(size_t(c.Pairs) + 1, 0);
    Walk(cell, [&](const TContNRZSCell& s) {
      if (&s != cell) {
        EXPECT_GE(s.Level(), 1);
      }
      for (int32_t e : s.GEIndices()) ++seen[size_t(e)];
    });
    for (int e = 0; e < c.Pairs; ++e) EXPECT_GE(seen[size_t(e)], 1) << "element " << e;
  }
}

TEST(NonRegularZSurface, CellKeepingMostOfItsParentsPairsStaysALeaf) {
  // Twenty stacked squares over the whole box: every cell holds all twenty.
  TGraphicObject GO;
  for (int z = 0; z < 20; ++z) AddMesh(GO, Square(0, 1, 0, 1, z * 0.1));
  GO.CalculateRegularZSurfaceData();
  const TContNRZSCell* cell = Tree(GO).Root()->GetCell(3, 7);
  ASSERT_EQ(cell->SubCellCount(), 5);  // 20 div 4
  const TContNRZSCell* sub = cell->GetCell(2, 2);
  EXPECT_EQ(sub->Level(), 1);
  EXPECT_FALSE(sub->UsesSubCells());
  EXPECT_EQ(sub->FaceCount(), 20);
  EXPECT_NEAR(sub->MaximumZ(), 1.9, 1e-12);
  EXPECT_NEAR(Tree(GO).GetZByXY(TVector3(0.3, 0.3, 0)), 1.9, 1e-12);
}

// ---------------------------------------------------------------- file form

// A terrain with splits: a wavy field and a dense patch.
void Terrain(TGraphicObject& GO) {
  AddMesh(GO, HeightField(-3, 3, -2, 2, 30, 20, [](double x, double y) { return 0.2 * std::sin(x) * std::cos(y); }));
  AddMesh(GO, HeightField(0.1, 0.3, 0.1, 0.3, 8, 8, [](double x, double y) { return 1 + 0.05 * std::sin(40 * x) * std::cos(40 * y); }));
}

void ExpectSameTree(const TContNRZSCell* A, const TContNRZSCell* B) {
  ASSERT_EQ(A == nullptr, B == nullptr);
  if (!A) return;
  EXPECT_EQ(A->XMin(), B->XMin());
  EXPECT_EQ(A->XMax(), B->XMax());
  EXPECT_EQ(A->YMin(), B->YMin());
  EXPECT_EQ(A->YMax(), B->YMax());
  EXPECT_EQ(A->MaximumZ(), B->MaximumZ());
  EXPECT_EQ(A->GEIndices(), B->GEIndices());
  EXPECT_EQ(A->FaceIndices(), B->FaceIndices());
  ASSERT_EQ(A->SubCellCount(), B->SubCellCount());
  for (int i = 0; i < A->SubCellCount(); ++i)
    for (int k = 0; k < A->SubCellCount(); ++k) ExpectSameTree(A->GetCell(i, k), B->GetCell(i, k));
}

TEST(NonRegularZSurface, SavedTreeReadsBackTheSame) {
  TGraphicObject A;
  Terrain(A);
  A.CalculateRegularZSurfaceData();
  int split = 0;
  Walk(Tree(A).Root(), [&](const TContNRZSCell& c) { split += c.Level() >= 1 && c.UsesSubCells(); });
  EXPECT_GT(split, 0);
  const std::string bytes = Saved(Tree(A));

  // Into the same object and into a twin built the same way.
  TGraphicObject B;
  Terrain(B);
  for (TGraphicObject* G : {&A, &B}) {
    TStringStream in(bytes + "tail");
    EXPECT_TRUE(G->ReadRegularZSurfaceFromFile(in));
    EXPECT_EQ(in.Position(), int64_t(bytes.size()));
    EXPECT_FALSE(G->NeedRecalcZSurfaces());
    EXPECT_EQ(Saved(Tree(*G)), bytes);
  }
  TGraphicObject C;
  Terrain(C);
  C.CalculateRegularZSurfaceData();
  ExpectSameTree(Tree(C).Root(), Tree(B).Root());
  int cells = 0;
  Walk(Tree(B).Root(), [&](const TContNRZSCell&) { ++cells; });
  EXPECT_EQ(NRZSLoadedCellCount(), cells - 1);

  // No tree, nothing written.
  TGraphicObject None;
  Terrain(None);
  EXPECT_EQ(Saved(Tree(None)), "");
}

TEST(NonRegularZSurface, HandWrittenTreeIsRead) {
  // Two faces over [0, 2] x [0, 1]: face 1 at z = 1, face 2 at z = 3.
  TGraphicObject GO;
  TMeshSpec S{{TVector3(0, 0, 1), TVector3(2, 0, 1), TVector3(0, 1, 1), TVector3(2, 1, 3), TVector3(1, 1, 3),
               TVector3(2, 0.5, 3)},
              {{1, 2, 3}, {4, 5, 6}}};
  AddMesh(GO, S);
  // Root: no pairs, 2 x 2; [0][0]: pair (0, 1); [0][1]: empty; [1][0]: pairs
  // (0, 1), (0, 2); [1][1]: split once into one cell with pair (0, 2).
  const std::string bytes = std::string("\x00\x00\x00\x00\x02\x00\x00\x00", 8) +
                            std::string("\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00", 16) +
                            std::string("\x00\x00\x00\x00\x00\x00\x00\x00", 8) +
                            std::string("\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                                        "\x01\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00",
                                        24) +
                            std::string("\x00\x00\x00\x00\x01\x00\x00\x00", 8) +
                            std::string("\x01\x00\x00\x00\x00\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00", 16);
  TStringStream in(bytes);
  ASSERT_TRUE(GO.ReadRegularZSurfaceFromFile(in));
  EXPECT_EQ(NRZSLoadedCellCount(), 5);
  const TContNRZSCell* root = Tree(GO).Root();
  ASSERT_EQ(root->SubCellCount(), 2);
  EXPECT_EQ(root->XMax(), 2);
  EXPECT_EQ(root->YMax(), 1);
  const TContNRZSCell* c10 = root->GetCell(1, 0);
  EXPECT_EQ(c10->XMin(), 1);
  EXPECT_EQ(c10->XMax(), 2);
  EXPECT_EQ(c10->YMax(), 0.5);
  EXPECT_EQ(c10->GEIndices(), (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(c10->FaceIndices(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(c10->MaximumZ(), 3);
  EXPECT_EQ(root->GetCell(0, 0)->FaceIndices(), (std::vector<int32_t>{1}));
  EXPECT_EQ(root->GetCell(0, 0)->MaximumZ(), 1);
  EXPECT_EQ(root->GetCell(0, 1)->FaceCount(), 0);
  EXPECT_EQ(root->GetCell(0, 1)->MaximumZ(), -1e10);
  const TContNRZSCell* deep = root->GetCell(1, 1)->GetCell(0, 0);
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->Level(), 1);
  EXPECT_EQ(deep->XMin(), 1);
  EXPECT_EQ(deep->YMin(), 0.5);
  EXPECT_EQ(deep->FaceIndices(), (std::vector<int32_t>{2}));
  EXPECT_EQ(root->MaximumZ(), 3);
  // Written back the same.
  EXPECT_EQ(Saved(Tree(GO)), bytes);
  EXPECT_EQ(bytes, LE({0, 2, 1, 0, 1, 0, 0, 0, 2, 0, 0, 1, 2, 0, 0, 1, 1, 0, 2, 0}));
}

TEST(NonRegularZSurface, TruncatedOrMalformedTreesChangeNothing) {
  TGraphicObject GO;
  AddMesh(GO, Square(0, 1, 0, 1, 0.5));
  AddMesh(GO, Triangle(TVector3(0, 0, 0), TVector3(1, 0, 0), TVector3(0, 1, 0)));
  GO.CalculateRegularZSurfaceData();
  const std::string good = Saved(Tree(GO));
  // A tree of its own to be kept: a root that is a single leaf.
  {
    TStringStream in(LE({1, 1, 1, 0}));
    ASSERT_TRUE(GO.ReadRegularZSurfaceFromFile(in));
  }
  const TContNRZSCell* kept = Tree(GO).Root();
  const std::string keptBytes = Saved(Tree(GO));
  GO.SetNeedRecalcZSurfaces(true);
  auto unchanged = [&](const std::string& Bytes) {
    TStringStream in(Bytes);
    EXPECT_FALSE(GO.ReadRegularZSurfaceFromFile(in));
    EXPECT_EQ(Tree(GO).Root(), kept);
    EXPECT_EQ(Saved(Tree(GO)), keptBytes);
    EXPECT_TRUE(GO.NeedRecalcZSurfaces());
  };
  for (size_t n = 0; n < good.size(); ++n) {
    SCOPED_TRACE("cut at " + std::to_string(n));
    unchanged(good.substr(0, n));
  }
  struct Case {
    const char* Why;
    std::string Bytes;
  };
  const Case cases[] = {
      {"negative pair count", LE({-1, 0})},
      {"pair count beyond the data", LE({0x7FFFFFFF, 0, 1, 0})},
      {"element index beyond the elements", LE({1, 2, 1, 0})},
      {"negative element index", LE({1, -1, 1, 0})},
      {"face index 0", LE({1, 0, 0, 0})},
      {"face index beyond the mesh", LE({1, 1, 2, 0})},
      {"negative sub-cell count", LE({0, -3})},
      {"more sub-cells than any split", LE({0, 51})},
      {"sub-cells beyond the data", LE({0, 50, 0, 0})},
      {"a split cell with pairs", LE({1, 0, 1, 1, 0, 0})},
      {"a chain deeper than any tree", [] {
         std::string s;
         for (int i = 0; i <= NRZSMaxLoadLevel; ++i) s += LE({0, 1});
         return s + LE({0, 0});
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Why);
    unchanged(c.Bytes);
  }
  // The deepest chain allowed is read.
  std::string chain;
  for (int i = 0; i < NRZSMaxLoadLevel; ++i) chain += LE({0, 1});
  TStringStream in(chain + LE({0, 0}));
  EXPECT_TRUE(GO.ReadRegularZSurfaceFromFile(in));
}

TEST(NonRegularZSurface, ObjectsWithoutFacesWriteAndReadNothing) {
  TGraphicObject GO;
  TStringStream out;
  GO.SaveRegularZSurfaceToFile(out);
  EXPECT_EQ(out.DataString(), "");
  TStringStream in(LE({0, 0}));
  EXPECT_TRUE(GO.ReadRegularZSurfaceFromFile(in));
  EXPECT_EQ(in.Position(), 0);
  EXPECT_EQ(Tree(GO).Root(), nullptr);
}

TEST(NonRegularZSurface, ModelSideFileHoldsTheTreesInListOrder) {
  // Two objects written one after the other, the first built at saving.
  TGraphicObject A, B;
  AddMesh(A, Square(0, 1, 0, 1, 0.25));
  Terrain(B);
  B.CalculateRegularZSurfaceData();
  TListOf<model::TModelGraphicObject> list;
  list.Add(&A);
  list.Add(&B);
  TStringStream file;
  model::SaveZSurfaceTrees(list, file);
  ASSERT_NE(Tree(A).Root(), nullptr);
  EXPECT_EQ(file.DataString(), Saved(Tree(A)) + Saved(Tree(B)));

  TGraphicObject A2, B2;
  AddMesh(A2, Square(0, 1, 0, 1, 0.25));
  Terrain(B2);
  TListOf<model::TModelGraphicObject> list2;
  list2.Add(&A2);
  list2.Add(&B2);
  TStringStream in(file.DataString());
  EXPECT_EQ(model::ReadZSurfaceTrees(list2, in), 2);
  EXPECT_EQ(Saved(Tree(B2)), Saved(Tree(B)));
  EXPECT_NEAR(Tree(A2).GetZByXY(TVector3(0.5, 0.5, 0)), 0.25, 1e-12);

  // Swapped objects: the first fails and the second is not read.
  TGraphicObject A3, B3;
  AddMesh(A3, Square(0, 1, 0, 1, 0.25));
  Terrain(B3);
  TListOf<model::TModelGraphicObject> swapped;
  swapped.Add(&B3);
  swapped.Add(&A3);
  TStringStream in3(Saved(Tree(B)).substr(0, 100));
  EXPECT_EQ(model::ReadZSurfaceTrees(swapped, in3), 0);
  EXPECT_EQ(Tree(A3).Root(), nullptr);
  EXPECT_EQ(Tree(B3).Root(), nullptr);
}

TEST(NonRegularZSurface, NamedFiles) {
  TGraphicObject GO;
  Terrain(GO);
  GO.CalculateRegularZSurfaceData();
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("zq_zsurface_" + std::to_string(::getpid()) + ".dat");
  ASSERT_TRUE(Tree(GO).SaveRegularZToFile(path.string()));
  TGraphicObject Twin;
  Terrain(Twin);
  EXPECT_TRUE(Tree(Twin).LoadRegularZFromFile(path.string()));
  EXPECT_EQ(Saved(Tree(Twin)), Saved(Tree(GO)));
  std::filesystem::remove(path);
  const TContNRZSCell* kept = Tree(Twin).Root();
  EXPECT_FALSE(Tree(Twin).LoadRegularZFromFile(path.string()));
  EXPECT_EQ(Tree(Twin).Root(), kept);
  EXPECT_FALSE(Tree(GO).SaveRegularZToFile((path / "no" / "such.dat").string()));
}

// ---------------------------------------------------------------- progress

class TRecordingWait : public base::TWaitIndicator {
 public:
  void SetMax(int Max) override {
    Maxima.push_back(Max);
    base::TWaitIndicator::SetMax(Max);
  }
  void SetFormNote(const std::string& Text) override {
    Notes.push_back(Text);
    base::TWaitIndicator::SetFormNote(Text);
  }
  void SetProgressPosition(int Value) override {
    Highest = std::max(Highest, Value);
    base::TWaitIndicator::SetProgressPosition(Value);
  }
  std::vector<int> Maxima;
  std::vector<std::string> Notes;
  int Highest = 0;
};

TEST(NonRegularZSurface, ShownWaitWindowCarriesTheWorkAndGetsItsStateBack) {
  ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
  TRecordingWait wait;
  wait.SetVisible(true);
  wait.SetFormNote("reading the model");
  wait.SetMax(10);
  wait.SetProgressPosition(3);
  base::TWaitIndicator* saved = base::ProgressWaitForm;
  base::ProgressWaitForm = &wait;
  TGraphicObject GO;
  GO.SetName("Terrain");
  AddMesh(GO, Square(0, 1, 0, 1, 0));
  wait.Maxima.clear();
  wait.Notes.clear();
  GO.CalculateRegularZSurfaceData();
  base::ProgressWaitForm = saved;
  ASSERT_GE(wait.Maxima.size(), 2u);
  EXPECT_EQ(wait.Maxima.front(), 625);
  EXPECT_EQ(wait.Highest, 625);
  ASSERT_GE(wait.Notes.size(), 2u);
  EXPECT_NE(wait.Notes.front().find("Terrain"), std::string::npos);
  EXPECT_EQ(wait.FormNote(), "reading the model");
  EXPECT_EQ(wait.Max(), 10);
  EXPECT_EQ(wait.ProgressPosition(), 3);
  EXPECT_TRUE(wait.Visible());
}

}  // namespace
}  // namespace zq::graphics
