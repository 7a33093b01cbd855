#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "graphics/ContactSurface.h"
#include "graphics/GraphicElement.h"
#include "graphics/MeshClosure.h"
#include "graphics/GraphicObject.h"
#include "graphics/tests/FaceOrientationReference.h"
#include "graphics/tests/MeshTestSupport.h"
#include "model/object/ZQMBSObject.h"

namespace zq::graphics {
namespace {

using numerics::TMatrix3;
using numerics::TVector3;
using testing::MakeMesh;
using testing::SetMesh;

void ExpectNear(const TVector3& a, const TVector3& b, double tol = 1e-9) {
  EXPECT_NEAR(a[1], b[1], tol);
  EXPECT_NEAR(a[2], b[2], tol);
  EXPECT_NEAR(a[3], b[3], tol);
}

// Stored face normals and centres as the placement gives them.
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

std::unique_ptr<DsplRec> Tetrahedron() {
  auto M = MakeMesh({TVector3(0, 0, 0), TVector3(1, 0, 0), TVector3(0, 1, 0), TVector3(0, 0, 1)},
                    {{1, 3, 2}, {1, 2, 4}, {2, 3, 4}, {3, 1, 4}});
  Finish(*M);
  return M;
}

// A box open at the top: five faces of the unit cube.
std::unique_ptr<DsplRec> OpenBox() {
  auto M = MakeMesh({TVector3(0, 0, 0), TVector3(1, 0, 0), TVector3(1, 1, 0), TVector3(0, 1, 0), TVector3(0, 0, 1),
                     TVector3(1, 0, 1), TVector3(1, 1, 1), TVector3(0, 1, 1)},
                    {{1, 4, 3, 2}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 4, 8, 7}, {4, 1, 5, 8}});
  Finish(*M);
  return M;
}

// A torus from the parametric builder: its seam vertices are repeated, so
// edges meet by position only.
std::unique_ptr<TGraphicElement> Torus() {
  auto E = std::make_unique<TGraphicElement>();
  E->SetGrElementType(TGrElementKind::PARAMETRICAL);
  auto& p = std::get<IParRec>(E->inpelem);
  p.r = {"(1+0.3*cos(p1))*cos(p2)", "(1+0.3*cos(p1))*sin(p2)", "0.3*sin(p1)"};
  p.p1max = p.p2max = 2 * std::numbers::pi;
  p.np1 = 9, p.np2 = 13;
  E->GetDataGraphElem(true);
  return E;
}

class MeshQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    MaxSurfacePenetration = 0.08;
  }
};

// Closedness is every edge longer than 1e-6 having an edge of another face
// whose ends lie within 1e-6 of its own. A tetrahedron whose faces each
// carry their own copies of the corners, some copies moved slightly: by
// less than 1e-6 across a rounding step of 1e-7 (still closed), by more
// (open); a face listed twice covers none of its own edges; a very large
// tetrahedron and one with a very short edge.
TEST_F(MeshQueries, ClosednessTakesEndPointsWithinAMillionth) {
  const TVector3 corner[4] = {TVector3(0, 0, 0), TVector3(1, 0, 0), TVector3(0, 1, 0), TVector3(0, 0, 1)};
  const std::vector<std::vector<int>> faces = {{1, 3, 2}, {1, 2, 4}, {2, 3, 4}, {3, 1, 4}};
  struct TCase {
    const char* Name;
    TVector3 Shift;  // of face 3's copy of corner 2
    double Scale;
    bool Closed;
  };
  const TCase cases[] = {
      {"exact copies", TVector3(0, 0, 0), 1, true},
      {"4.5e-7 across a rounding step", TVector3(0.45e-6, 0, 0.04e-6), 1, true},
      {"9e-7 apart", TVector3(0, -0.9e-6, 0), 1, true},
      {"2e-6 apart", TVector3(2e-6, 0, 0), 1, false},
      {"a million units large", TVector3(0, 0, 0), 1e6, true},
      {"1e13 units large, beyond the rounding", TVector3(0, 0, 0), 1e13, true},
  };
  for (const TCase& c : cases) {
    auto M = std::make_unique<DsplRec>();
    for (const auto& f : faces)
      for (int v : f) {
        TVector3 p = corner[v - 1] * c.Scale;
        if (&f == &faces[2] && v == 2) p += c.Shift;
        M->apnt.push_back(p);
        DpolyRec* last = M->apoly.empty() || M->apoly.back().d_apntp.size() == 3 ? nullptr : &M->apoly.back();
        if (!last) {
          M->apoly.emplace_back();
          last = &M->apoly.back();
          last->seite = 1;
        }
        last->d_apntp.push_back(int(M->apnt.size()));
        last->d_npntp = int(last->d_apntp.size());
      }
    M->npnt = int(M->apnt.size());
    M->npoly = int(M->apoly.size());
    TGraphicElement E;
    SetMesh(E, TGrElementKind::POLYGON, std::move(M));
    EXPECT_EQ(E.IsClosed(), c.Closed) << c.Name;
    // Without its last face the mesh is open; with the first face listed a
    // second time in its place it is still open.
    DpolyRec first = E.datelem->apoly[0];
    E.datelem->apoly.back() = first;
    EXPECT_FALSE(E.IsClosed()) << c.Name;
    E.datelem->apoly.pop_back();
    E.datelem->npoly = 3;
    EXPECT_FALSE(E.IsClosed()) << c.Name;
  }
  // A face with a side of 1e-7 between two larger ones: the short side is
  // not asked for a brother.
  auto M = MakeMesh({TVector3(0, 0, 0), TVector3(1, 0, 0), TVector3(0, 1, 0), TVector3(0, 0, 1), TVector3(1e-7, 0, 0)},
                    {{1, 3, 2}, {5, 2, 4}, {2, 3, 4}, {3, 1, 4}, {1, 5, 4}});
  TGraphicElement E;
  SetMesh(E, TGrElementKind::POLYGON, std::move(M));
  EXPECT_TRUE(E.IsClosed());
}

// A pyramid over a regular polygon of n corners, its apex the first vertex:
// every side runs from the apex, and the base is one face of n corners. It
// is closed for any n; without one side face, or with the base's corners
// given twice (a ring of duplicates a side face does not use), it is open.
// With a second copy of the apex (as far apart as rounding allows) used by
// every other side face it is still closed.
TEST_F(MeshQueries, ClosednessOfPyramidsWithManySides) {
  for (const int n : {3, 4, 8, 9, 40, 300}) {
    const auto pyramid = [n](bool DropSide, bool SecondApex) {
      std::vector<TVector3> v = {TVector3(0, 0, 1)};
      for (int k = 0; k < n; ++k) {
        const double a = 2 * std::numbers::pi * k / n;
        v.push_back(TVector3(std::cos(a), std::sin(a), 0));
      }
      v.push_back(TVector3(0, 0, 1 + 0.4e-6));
      std::vector<std::vector<int>> f;
      std::vector<int> base;
      for (int k = n; k >= 1; --k) base.push_back(k + 1);
      f.push_back(base);
      for (int k = 0; k < n; ++k) {
        if (DropSide && k == n / 2) continue;
        const int apex = SecondApex && k % 2 ? n + 2 : 1;
        f.push_back({apex, k + 2, (k + 1) % n + 2});
      }
      return testing::MakeMeshOf(v, f);
    };
    struct TCase {
      bool DropSide, SecondApex, Closed;
    };
    for (const TCase c : {TCase{false, false, true}, TCase{true, false, false}, TCase{false, true, true},
                          TCase{true, true, false}}) {
      TGraphicElement E;
      SetMesh(E, TGrElementKind::POLYGON, pyramid(c.DropSide, c.SecondApex));
      EXPECT_EQ(E.IsClosed(), c.Closed) << n << " sides, dropped " << c.DropSide << ", second apex " << c.SecondApex;
      EXPECT_EQ(EdgesPairUp(E), c.Closed && !c.SecondApex) << n << " sides";
    }
  }
}

// Closedness where vertices are numbered by their rounded positions: the
// tetrahedron (0,0,0), (1,0,0), (0,1,0), (0,0,1), each face with its own
// copies of its corners unless shared (the first copy of corner 2 may be
// moved apart from the others). Edges pair up (EdgesPairUp) when
// their ends round alike; IsClosed also takes ends within 1e-6 that round
// otherwise.
TEST_F(MeshQueries, ClosednessWhereVerticesAreNumberedByPosition) {
  const TVector3 corner[4] = {TVector3(0, 0, 0), TVector3(1, 0, 0), TVector3(0, 1, 0), TVector3(0, 0, 1)};
  const std::vector<std::vector<int>> tetra = {{1, 3, 2}, {1, 2, 4}, {2, 3, 4}, {3, 1, 4}};
  struct TCase {
    const char* Name;
    std::vector<std::vector<int>> Faces;  // corners 1..4, as in tetra
    bool OwnCopies;                       // each face its own copies of its corners
    TVector3 Shift[2];                    // of the first copy of corner 2, of the others
    bool Closed, PairUp;
  };
  const TVector3 none(0, 0, 0);
  // x = 0.5e-7 is the rounding step's middle: 1e-9 either side rounds to 0
  // and to 1 (of 1e-7).
  const TVector3 below(0.5e-7 - 1e-9, 0, 0), above(0.5e-7 + 1e-9, 0, 0);
  const TCase cases[] = {
      {"shared corners", tetra, false, {none, none}, true, true},
      {"duplicate corners", tetra, true, {none, none}, true, true},
      {"copies 2e-9 apart across a rounding step", tetra, true, {below, above}, true, false},
      {"copies 2e-9 apart within a rounding step", tetra, true, {above, above * 1.02}, true, true},
      {"copies 2e-6 apart", tetra, true, {none, TVector3(0, 2e-6, 0)}, false, false},
      {"a face wound backwards", {{1, 2, 3}, {1, 2, 4}, {2, 3, 4}, {3, 1, 4}}, true, {none, none}, true, true},
      {"a face listed twice: its edges used three times", {{1, 3, 2}, {1, 2, 4}, {2, 3, 4}, {3, 1, 4}, {1, 2, 4}},
       true, {none, none}, true, true},
      {"the first face again, reversed", {{1, 3, 2}, {1, 2, 4}, {2, 3, 4}, {3, 1, 4}, {1, 2, 3}}, false,
       {none, none}, true, true},
      {"open: a face missing", {{1, 3, 2}, {1, 2, 4}, {2, 3, 4}}, true, {none, none}, false, false},
      {"open: one face only", {{1, 3, 2}}, false, {none, none}, false, false},
      {"a doubled corner making a short edge", {{1, 3, 2, 2}, {1, 2, 4}, {2, 3, 4}, {3, 1, 4}}, true,
       {none, none}, true, true},
  };
  for (const TCase& c : cases) {
    std::vector<TVector3> v;
    std::vector<std::vector<int>> f;
    if (!c.OwnCopies) v.assign(corner, corner + 4);
    int copiesOf2 = 0;
    for (const auto& face : c.Faces) {
      std::vector<int> entries;
      for (int k : face) {
        if (!c.OwnCopies) {
          entries.push_back(k);
          continue;
        }
        TVector3 p = corner[k - 1];
        if (k == 2) p += c.Shift[copiesOf2++ ? 1 : 0];
        v.push_back(p);
        entries.push_back(int(v.size()));
      }
      f.push_back(entries);
    }
    TGraphicElement E;
    SetMesh(E, TGrElementKind::POLYGON, testing::MakeMeshOf(v, f));
    EXPECT_EQ(E.IsClosed(), c.Closed) << c.Name;
    EXPECT_EQ(EdgesPairUp(E), c.PairUp) << c.Name;
  }
  // Corners too far out to be rounded (1e13 units) pair up by IsClosed's
  // search alone.
  std::vector<TVector3> far(corner, corner + 4);
  for (TVector3& p : far) p = p * 1e13;
  TGraphicElement F;
  SetMesh(F, TGrElementKind::POLYGON, testing::MakeMeshOf(far, tetra));
  EXPECT_TRUE(F.IsClosed());
  EXPECT_FALSE(EdgesPairUp(F));
}

// A torus of 2 x 110 x 100 triangles each with its own copies of its corners,
// listed in a scrambled order: every edge pairs with the neighbouring
// triangle's by position alone. Without one triangle its three edges are
// open; with one copy moved across a rounding step (by 2e-9) only the search
// within 1e-6 pairs its edges.
TEST_F(MeshQueries, ClosednessOfALargeTriangleSoup) {
  const int nu = 110, nv = 100;
  const auto point = [&](int i, int j) {
    const double u = 2 * std::numbers::pi * (i % nu) / nu, w = 2 * std::numbers::pi * (j % nv) / nv;
    return TVector3((1 + 0.3 * std::cos(w)) * std::cos(u), (1 + 0.3 * std::cos(w)) * std::sin(u), 0.3 * std::sin(w));
  };
  std::vector<std::array<TVector3, 3>> triangles;
  for (int i = 0; i < nu; ++i)
    for (int j = 0; j < nv; ++j) {
      triangles.push_back({point(i, j), point(i + 1, j), point(i + 1, j + 1)});
      triangles.push_back({point(i, j), point(i + 1, j + 1), point(i, j + 1)});
    }
  const auto soup = [&](size_t Drop, const TVector3& Move) {
    std::vector<TVector3> v;
    std::vector<std::vector<int>> f;
    for (size_t t = 0; t < triangles.size(); ++t) {
      if (t == Drop) continue;
      f.push_back({});
      for (const TVector3& p : triangles[t]) {
        v.push_back(p);
        f.back().push_back(int(v.size()));
      }
    }
    v[7] += Move;
    // The vertices scrambled: entry k names vertex order[k].
    std::vector<int> order(v.size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    std::vector<TVector3> w(v.size());
    for (size_t k = 0; k < v.size(); ++k) w[size_t(order[k])] = v[k];
    for (auto& face : f)
      for (int& e : face) e = order[size_t(e - 1)] + 1;
    return testing::MakeMeshOf(w, f);
  };
  // Vertex 8 (entry 7) is the second triangle's first corner: point(0, 0)
  // lies at x = 1.3, so 1e-9 beside the step between two roundings.
  const double x = 1.3 * 1e7;
  const TVector3 across((std::floor(x) + 0.5 - x) * 1e-7 + 1e-9, 0, 0);
  struct TCase {
    const char* Name;
    size_t Drop;
    TVector3 Move;
    bool Closed, PairUp;
  };
  const TCase cases[] = {{"whole", size_t(-1), TVector3(0, 0, 0), true, true},
                         {"one triangle dropped", 5000, TVector3(0, 0, 0), false, false},
                         {"a copy across a rounding step", size_t(-1), across, true, false}};
  for (const TCase& c : cases) {
    TGraphicElement E;
    SetMesh(E, TGrElementKind::POLYGON, soup(c.Drop, c.Move));
    EXPECT_EQ(E.IsClosed(), c.Closed) << c.Name;
    EXPECT_EQ(EdgesPairUp(E), c.PairUp) << c.Name;
  }
}

TEST_F(MeshQueries, ClosedAndConvexFixtures) {
  TGraphicElement T;
  SetMesh(T, TGrElementKind::POLYGON, Tetrahedron());
  T.InitDegenerateFaces();
  EXPECT_TRUE(T.IsClosed());
  EXPECT_TRUE(T.IsConvex());
  // Without one face: open, and three faces are never convex.
  T.datelem->apoly.pop_back();
  T.datelem->npoly = 3;
  EXPECT_FALSE(T.IsClosed());
  EXPECT_FALSE(T.IsConvex());

  TGraphicElement B;
  SetMesh(B, TGrElementKind::POLYGON, OpenBox());
  B.InitDegenerateFaces();
  EXPECT_FALSE(B.IsClosed());
  EXPECT_TRUE(B.IsConvex());  // every vertex lies on one side of every face
  int bp = 0, be = 0;
  // The bottom's first edge (1-4) is the side 4-1-5-8's first edge reversed.
  EXPECT_TRUE(B.EdgesBrother(1, 1, bp, be));
  EXPECT_EQ(bp, 5);
  EXPECT_EQ(be, 1);
  EXPECT_FALSE(B.EdgeHasBrother(2, 3));  // the open rim

  auto R = Torus();
  R->InitDegenerateFaces();
  EXPECT_TRUE(R->IsClosed());
  EXPECT_FALSE(R->IsConvex());
  TVector3 a, b;
  EXPECT_TRUE(R->FacesAreNeighbour(1, 2, a, b));
  EXPECT_FALSE(R->FacesAreNeighbour(1, 3, a, b));
}

TEST_F(MeshQueries, NormalsAndPlanarity) {
  const double w = 0.3;
  auto M = MakeMesh({TVector3(0, 0, 0), TVector3(1, 0, 0), TVector3(1, 1, w), TVector3(0, 1, 0), TVector3(-0.5, 0.5, 0),
                     TVector3(2, 0, 0), TVector3(3, 0, 0)},
                    {{1, 2, 3, 4}, {1, 2, 3, 4, 5}, {1, 2, 6, 7}, {1, 2, 4, 5}});
  Finish(*M);
  TGraphicElement E;
  SetMesh(E, TGrElementKind::POLYGON, std::move(M));
  EXPECT_FALSE(E.FaceIsPlanar(1));
  EXPECT_FALSE(E.FaceIsPlanar(2));
  EXPECT_TRUE(E.FaceIsPlanar(3));  // collinear: no normal, counts as planar
  EXPECT_EQ(E.GetNormalToFace(3).abs(), 0);
  ExpectNear(E.GetNormalToFace(4), TVector3(0, 0, 1));
  // A warped quadrilateral passes; the warped pentagon does not.
  EXPECT_FALSE(E.HasAllPlanarFaces());
  E.datelem->apoly[1].d_npntp = 4;
  EXPECT_TRUE(E.HasAllPlanarFaces());
  // Counts: n - 2 per face, faces with options left out of the first.
  E.datelem->apoly[3].PolyOptions.Include(poNonConvex);
  EXPECT_EQ(E.GetTriangleFaceCount(), 2 + 2 + 2);
  EXPECT_EQ(E.Get2And3VertexFaceCount(), 2 + 2 + 2 + 2);
  EXPECT_EQ(E.GetAdditionalTriangleFaceCount(), 4);
  E.fGrElementType = TGrElementKind::ELLIPSE;
  EXPECT_EQ(E.GetTriangleFaceCount(), 0);
}

TEST_F(MeshQueries, PenetrationRule) {
  // An upward triangle at z = 0; its centre is (1/3, 1/3).
  TGraphicElement E;
  SetMesh(E, TGrElementKind::POLYGON, MakeMesh({TVector3(0, 0, 0), TVector3(1, 0, 0), TVector3(0, 1, 0)}, {{1, 2, 3}}));
  Finish(*E.datelem);
  double pen = 0;
  TVector3 n;
  const double c = 1.0 / 3;
  EXPECT_TRUE(E.PointProjectionInFace(TVector3(c, c, -0.05), 1, pen, n));
  EXPECT_NEAR(pen, -0.05, 1e-12);
  ExpectNear(n, TVector3(0, 0, 1));
  EXPECT_FALSE(E.PointProjectionInFace(TVector3(c, c, -0.1), 1, pen, n));
  EXPECT_EQ(pen, 1e10);
  EXPECT_FALSE(E.PointProjectionInFace(TVector3(c, c, 0.2), 1, pen, n));
  EXPECT_NEAR(pen, 0.2, 1e-12);
  EXPECT_FALSE(E.PointProjectionInFace(TVector3(0.8, 0.8, -0.05), 1, pen, n));  // beyond the hypotenuse
  EXPECT_EQ(pen, 1e10);
  // The limit is the run's.
  MaxSurfacePenetration = 0.2;
  EXPECT_TRUE(E.PointProjectionInFace(TVector3(c, c, -0.1), 1, pen, n));
  // A face read reversed reverses the normal and the sign.
  MaxSurfacePenetration = 0.08;
  E.datelem->apoly[0].neg_norm = true;
  EXPECT_TRUE(E.PointProjectionInFace(TVector3(c, c, 0.05), 1, pen, n));
  ExpectNear(n, TVector3(0, 0, -1));
  // A non-convex quadrilateral (an arrow head): its notch is outside.
  TGraphicElement Q;
  SetMesh(Q, TGrElementKind::POLYGON,
          MakeMesh({TVector3(0, 0, 0), TVector3(2, 0, 0), TVector3(1, 0.5, 0), TVector3(0, 2, 0)}, {{1, 2, 3, 4}}));
  Finish(*Q.datelem);
  EXPECT_TRUE(Q.PointProjectionInFace(TVector3(0.3, 0.3, -0.01), 1, pen, n));
  EXPECT_FALSE(Q.PointProjectionInFace(TVector3(1.2, 1.2, -0.01), 1, pen, n));
}

TEST_F(MeshQueries, HeightsLinesAndRectangles) {
  model::TZQMBSObject Model;
  Model.fObjectSize = 2;
  TGraphicElement E(&Model);
  // A tilted triangle: z = x/2 in mesh units.
  SetMesh(E, TGrElementKind::POLYGON,
          MakeMesh({TVector3(0, 0, 0), TVector3(1, 0, 0.5), TVector3(0, 1, 0)}, {{1, 2, 3}, {1, 3, 2}}));
  Finish(*E.datelem);
  E.InitDegenerateFaces();
  double z = 0;
  // Model units: the triangle spans 0..2; z = x/2 there too.
  EXPECT_TRUE(E.GetZByFace(TVector3(0.8, 0.4, 0), 1, z));
  EXPECT_NEAR(z, 0.4, 1e-12);
  EXPECT_FALSE(E.GetZByFace(TVector3(1.8, 1.8, 0), 1, z));
  EXPECT_EQ(z, -1e10);
  EXPECT_NEAR(E.GetMaximumZByFace(1), 1, 1e-12);
  TVector3 x;
  EXPECT_TRUE(E.FaceIntersectedWithLine(TVector3(0.2, 0.2, -5), TVector3(0.2, 0.2, 5), 1, x));
  ExpectNear(x, TVector3(0.2, 0.2, 0.1));
  EXPECT_FALSE(E.FaceIntersectedWithLine(TVector3(0.9, 0.9, -5), TVector3(0.9, 0.9, 5), 1, x));
  EXPECT_FALSE(E.FaceIntersectedWithLine(TVector3(0.2, 0.2, 1), TVector3(0.2, 0.2, 5), 1, x));
  // Rectangle selection: the face looking down counts only while its
  // normal's z is above -0.1.
  EXPECT_TRUE(E.IsPolyInRectangle(0.1, 0.2, 0.1, 0.2, 1));
  EXPECT_FALSE(E.IsPolyInRectangle(0.1, 0.2, 0.1, 0.2, 2));
  EXPECT_FALSE(E.IsPolyInRectangle(2, 3, 2, 3, 1));
  EXPECT_TRUE(E.IsPolyInRectangle(-1, 0.02, -1, 3, 1));  // an edge crosses it
  E.NegNormal = true;
  EXPECT_TRUE(E.IsPolyInRectangle(0.1, 0.2, 0.1, 0.2, 2));
  // Vertices and boxes in model units.
  ExpectNear(E.GetVertex(2), TVector3(2, 0, 1));
  double a, b, c, d, e, f;
  ASSERT_TRUE(E.GetGabarites(a, b, c, d, e, f));
  EXPECT_EQ(d, 1);
  ExpectNear(E.GetGECenter(), TVector3(0.5, 0.5, 0.25));
  TGraphicElement None;
  EXPECT_EQ(None.GabaritSize(), 1);
  EXPECT_FALSE(None.GetGabarites(a, b, c, d, e, f));
}

TEST_F(MeshQueries, OrientationPassesOverTheMesh) {
  // Two disconnected tetrahedra: the pass from one face reaches only its own.
  auto M = Tetrahedron();
  auto N = Tetrahedron();
  for (TVector3& v : N->apnt) v += TVector3(5, 0, 0);
  AppendMesh(*M, *N);
  Finish(*M);
  TGraphicElement E;
  SetMesh(E, TGrElementKind::POLYGON, std::move(M));
  E.InitDegenerateFaces();
  for (DpolyRec& f : E.datelem->apoly) f.tag = 0;
  bool all = true;
  E.SetNormalAsFace(1, all);
  EXPECT_FALSE(all);
  for (int f = 0; f < 4; ++f) EXPECT_NE(E.datelem->apoly[size_t(f)].tag, 0);
  for (int f = 4; f < 8; ++f) EXPECT_EQ(E.datelem->apoly[size_t(f)].tag, 0);

  // A convex closed mesh with flipped faces: afterwards every face's
  // effective normal points away from the box centre.
  TGraphicElement C;
  auto cube = MakeMesh({TVector3(0, 0, 0), TVector3(1, 0, 0), TVector3(1, 1, 0), TVector3(0, 1, 0), TVector3(0, 0, 1),
                        TVector3(1, 0, 1), TVector3(1, 1, 1), TVector3(0, 1, 1)},
                       {{1, 2, 3, 4}, {5, 6, 7, 8}, {1, 2, 6, 5}, {2, 6, 7, 3}, {3, 4, 8, 7}, {4, 1, 5, 8}});
  Finish(*cube);
  SetMesh(C, TGrElementKind::POLYGON, std::move(cube));
  C.InitNRZSData();
  for (const DpolyRec& f : C.datelem->apoly) {
    const TVector3 n = f.neg_norm ? f.normvect * -1.0 : f.normvect;
    EXPECT_GT((f.geocentr - TVector3(0.5, 0.5, 0.5)) * n, 0);
  }
  // An open, upward height field with flipped faces: the orientation spreads
  // from the top face and every face ends up facing up.
  TGraphicElement H;
  auto field = MakeMesh({TVector3(0, 0, 0), TVector3(1, 0, 0.2), TVector3(2, 0, 0), TVector3(0, 1, 0.1),
                         TVector3(1, 1, 0.5), TVector3(2, 1, 0.1)},
                        {{1, 2, 5, 4}, {2, 3, 6, 5}, {1, 4, 5}});
  field->apoly.pop_back();
  field->npoly = 2;
  std::reverse(field->apoly[1].d_apntp.begin(), field->apoly[1].d_apntp.end());
  Finish(*field);
  SetMesh(H, TGrElementKind::POLYGON, std::move(field));
  H.InitNRZSData();
  for (const DpolyRec& f : H.datelem->apoly) {
    const TVector3 n = f.neg_norm ? f.normvect * -1.0 : f.normvect;
    EXPECT_GT(n[3], 0.5);
    // Counter-clockwise about the effective normal iff the stored order is.
    EXPECT_EQ(f.cntrclockwise, !f.neg_norm);
  }
}

TEST_F(MeshQueries, FlatMeshesOfSeveralFacesFaceUp) {
  // Four squares at z = 0.4, written counter-clockwise seen from above, and
  // the same written clockwise: both face up afterwards. The flat mesh still
  // passes the convexity test that contacts ask for.
  auto floor = [](bool clockwise) {
    auto M = MakeMesh({TVector3(0, 0, 0.4), TVector3(1, 0, 0.4), TVector3(2, 0, 0.4), TVector3(0, 1, 0.4),
                       TVector3(1, 1, 0.4), TVector3(2, 1, 0.4), TVector3(0, 2, 0.4), TVector3(1, 2, 0.4),
                       TVector3(2, 2, 0.4)},
                      {{1, 2, 5, 4}, {2, 3, 6, 5}, {4, 5, 8, 7}, {5, 6, 9, 8}});
    if (clockwise)
      for (DpolyRec& f : M->apoly) std::reverse(f.d_apntp.begin(), f.d_apntp.end());
    Finish(*M);
    return M;
  };
  for (bool clockwise : {false, true}) {
    SCOPED_TRACE(clockwise ? "clockwise" : "counter-clockwise");
    TGraphicElement F;
    SetMesh(F, TGrElementKind::POLYGON, floor(clockwise));
    F.InitDegenerateFaces();
    EXPECT_TRUE(F.IsConvex());
    F.InitNRZSData();
    for (int p = 1; p <= 4; ++p) {
      const DpolyRec& f = F.datelem->apoly[size_t(p - 1)];
      EXPECT_EQ(f.neg_norm, clockwise);
      ExpectNear(f.neg_norm ? f.normvect * -1.0 : f.normvect, TVector3(0, 0, 1));
      // The written order, seen from above.
      EXPECT_EQ(f.cntrclockwise, !clockwise);
      EXPECT_TRUE(F.IsPolyInRectangle(0, 2, 0, 2, p));
    }
  }
  // A tilted flat mesh of eight triangles: every face turns to the side the
  // plane's upward normal (-a, -b, 1) / |.| points to.
  const double a = 0.35, b = -0.6;
  auto z = [&](double x, double y) { return a * x + b * y + 2; };
  auto tilted = MakeMesh({TVector3(0, 0, z(0, 0)), TVector3(1, 0, z(1, 0)), TVector3(2, 0, z(2, 0)),
                          TVector3(0, 1, z(0, 1)), TVector3(1, 1, z(1, 1)), TVector3(2, 1, z(2, 1)),
                          TVector3(0, 2, z(0, 2)), TVector3(1, 2, z(1, 2)), TVector3(2, 2, z(2, 2))},
                         {{1, 2, 5}, {1, 5, 4}, {2, 3, 6}, {2, 6, 5}, {4, 5, 8}, {4, 8, 7}, {5, 9, 8}, {5, 6, 9}});
  // Half of them written the other way round.
  for (size_t k = 1; k < tilted->apoly.size(); k += 2)
    std::reverse(tilted->apoly[k].d_apntp.begin(), tilted->apoly[k].d_apntp.end());
  Finish(*tilted);
  TGraphicElement T;
  SetMesh(T, TGrElementKind::POLYGON, std::move(tilted));
  T.InitNRZSData();
  const double len = std::sqrt(1 + a * a + b * b);
  for (const DpolyRec& f : T.datelem->apoly)
    ExpectNear(f.neg_norm ? f.normvect * -1.0 : f.normvect, TVector3(-a / len, -b / len, 1 / len));

}

// An open convex mesh (a cup, a V-groove) is oriented from its top face, as
// other open meshes are: its inner faces face the inside, where a body
// resting in it lies, so a point just beneath an inner face's surface
// finds it, with the normal pointing up out of it. (Oriented from the box
// centre, the faces pointed down and such points fell through.)
TEST_F(MeshQueries, OpenConvexMeshesHoldWhatRestsInThem) {
  // The closedness the orientation asks (pairing the edges by their end
  // points) is IsClosed's answer.
  {
    TGraphicElement T, B;
    SetMesh(T, TGrElementKind::POLYGON, Tetrahedron());
    SetMesh(B, TGrElementKind::POLYGON, OpenBox());
    auto torus = Torus();
    for (const TGraphicElement* e : {static_cast<const TGraphicElement*>(&T), static_cast<const TGraphicElement*>(&B),
                                     static_cast<const TGraphicElement*>(torus.get())})
      EXPECT_EQ(EdgesPairUp(*e), e->IsClosed());
    EXPECT_TRUE(EdgesPairUp(T));
    EXPECT_FALSE(EdgesPairUp(B));
    EXPECT_TRUE(EdgesPairUp(*torus));
  }
  // A groove of two slopes z = |x|, each of two faces.
  auto groove = MakeMesh({TVector3(-1, 0, 1), TVector3(0, 0, 0), TVector3(1, 0, 1), TVector3(-1, 1, 1),
                          TVector3(0, 1, 0), TVector3(1, 1, 1), TVector3(-1, 2, 1), TVector3(0, 2, 0),
                          TVector3(1, 2, 1)},
                         {{1, 2, 5, 4}, {2, 3, 6, 5}, {4, 5, 8, 7}, {5, 6, 9, 8}});
  // Half of the faces written the other way round.
  std::reverse(groove->apoly[1].d_apntp.begin(), groove->apoly[1].d_apntp.end());
  std::reverse(groove->apoly[2].d_apntp.begin(), groove->apoly[2].d_apntp.end());
  Finish(*groove);
  struct Case {
    const char* Name;
    std::unique_ptr<DsplRec> Mesh;
    TVector3 Inside;  // a point of the inside, above the faces
  };
  Case cases[2] = {{"groove", std::move(groove), TVector3(0, 1, 0.8)}, {"cup", OpenBox(), TVector3(0.5, 0.5, 0.9)}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TGraphicElement E;
    SetMesh(E, TGrElementKind::POLYGON, std::move(c.Mesh));
    E.InitDegenerateFaces();
    ASSERT_TRUE(E.IsConvex());
    ASSERT_FALSE(E.IsClosed());
    E.InitNRZSData();
    for (int p = 1; p <= E.datelem->FaceCount(); ++p) {
      const DpolyRec& f = E.datelem->apoly[size_t(p - 1)];
      const TVector3 n = f.neg_norm ? f.normvect * -1.0 : f.normvect;
      EXPECT_GT((c.Inside - f.geocentr) * n, 0) << p;
      // A point 0.02 beneath the face's centre, as the lowest point of a
      // sphere or circle resting on it lies.
      double pen = 0;
      TVector3 normal;
      EXPECT_TRUE(E.PointProjectionInFace(f.geocentr - n * 0.02, p, pen, normal)) << p;
      EXPECT_NEAR(pen, -0.02, 1e-12) << p;
      ExpectNear(normal, n);
      EXPECT_GE(normal[3], -1e-12) << p;
    }
  }
}

TEST_F(MeshQueries, FacesInARectangleCarryTheirElementsPlaceInItsObject) {
  // Three elements; the third holds a square over [0, 1]^2, one over
  // [3, 4] x [0, 1] and a face looking down over [0, 1]^2.
  TGraphicObject GO;
  auto square = [](double x0) {
    auto M = MakeMesh({TVector3(x0, 0, 0), TVector3(x0 + 1, 0, 0), TVector3(x0 + 1, 1, 0), TVector3(x0, 1, 0)},
                      {{1, 2, 3, 4}});
    Finish(*M);
    return M;
  };
  TGraphicElement* first = new TGraphicElement();
  SetMesh(*first, TGrElementKind::POLYGON, square(0));
  TGraphicElement* far = new TGraphicElement();
  SetMesh(*far, TGrElementKind::POLYGON, square(5));
  TGraphicElement* third = new TGraphicElement();
  auto M = MakeMesh({TVector3(0, 0, 1), TVector3(1, 0, 1), TVector3(1, 1, 1), TVector3(0, 1, 1), TVector3(3, 0, 1),
                     TVector3(4, 0, 1), TVector3(4, 1, 1), TVector3(3, 1, 1)},
                    {{1, 2, 3, 4}, {5, 6, 7, 8}, {1, 4, 3, 2}});
  Finish(*M);
  SetMesh(*third, TGrElementKind::POLYGON, std::move(M));
  for (TGraphicElement* E : {first, far, third}) {
    E->InitDegenerateFaces();
    GO.GEList.Add(E);
  }
  std::vector<int32_t> ge{7}, faces{9};
  for (TGraphicElement* E : {third, far, first}) E->AddElementIndicesInRectangle(0.2, 0.4, 0.2, 0.4, ge, faces);
  // Appended after what the arrays held; the element's own place each time.
  EXPECT_EQ(ge, (std::vector<int32_t>{7, 2, 0}));
  EXPECT_EQ(faces, (std::vector<int32_t>{9, 1, 1}));
  ge.clear(), faces.clear();
  third->AddElementIndicesInRectangle(0.5, 3.5, 0.2, 0.4, ge, faces);
  EXPECT_EQ(ge, (std::vector<int32_t>{2, 2}));
  EXPECT_EQ(faces, (std::vector<int32_t>{1, 2}));
  // Another element in front moves it one place on.
  auto* front = new TGraphicElement();
  GO.GEList.Insert(0, front);
  ge.clear(), faces.clear();
  third->AddElementIndicesInRectangle(3.2, 3.4, 0.2, 0.4, ge, faces);
  EXPECT_EQ(ge, (std::vector<int32_t>{3}));
  EXPECT_EQ(faces, (std::vector<int32_t>{2}));
  // An element of no graphic object answers -1.
  TGraphicElement loose;
  SetMesh(loose, TGrElementKind::POLYGON, square(0));
  ge.clear(), faces.clear();
  loose.AddElementIndicesInRectangle(0.2, 0.4, 0.2, 0.4, ge, faces);
  EXPECT_EQ(ge, (std::vector<int32_t>{-1}));
  EXPECT_EQ(faces, (std::vector<int32_t>{1}));
}

// Random open meshes that are no convex bodies: a wavy grid of quadrilaterals
// and triangle pairs, some written the other way round, some left out (holes,
// several parts), some squashed flat; a face may carry its own copies of its
// corners, moved by less than the edge tolerance (still meeting its
// neighbours) or by more (not meeting them); loose and edge-sharing triangles
// beside it; a third face on some edges; and a twisted strip, which has no
// consistent orientation at all, so the result depends on the order in which
// faces are reached.
std::unique_ptr<DsplRec> RandomOpenMesh(unsigned Seed) {
  std::mt19937 rng(Seed);
  std::uniform_real_distribution<double> u(0, 1);
  auto M = std::make_unique<DsplRec>();
  const int nx = 3 + int(rng() % 9), ny = 2 + int(rng() % 8);
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) M->apnt.emplace_back(i, j, 0.6 * u(rng) + 0.2 * std::sin(i + 0.5 * j));
  auto id = [&](int i, int j) { return j * (nx + 1) + i + 1; };
  auto add = [&](std::vector<int> f) {
    // Its own corners now and then.
    if (u(rng) < 0.15) {
      const double shift = u(rng) < 0.5 ? 3e-7 : 3e-6;
      for (int& v : f) {
        TVector3 p = M->apnt[size_t(v - 1)];
        p[1 + int(rng() % 3)] += shift;
        M->apnt.push_back(p);
        v = int(M->apnt.size());
      }
    }
    if (u(rng) < 0.3) std::reverse(f.begin(), f.end());
    DpolyRec p;
    p.seite = 1;
    p.d_apntp.assign(f.begin(), f.end());
    p.d_npntp = int(f.size());
    M->apoly.push_back(p);
  };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const double r = u(rng);
      if (r < 0.08) continue;
      if (r < 0.11) {
        add({id(i, j), id(i, j), id(i + 1, j)});  // flat
      } else if (r < 0.5) {
        add({id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)});
      } else if (r < 0.75) {
        add({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
        add({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
      } else {
        add({id(i, j), id(i + 1, j), id(i, j + 1)});
        add({id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)});
      }
    }
  // Fins: a face standing on a grid edge.
  for (int k = 0; k < 3; ++k) {
    const int i = int(rng() % unsigned(nx)), j = int(rng() % unsigned(ny + 1));
    M->apnt.emplace_back(i + 0.5, j + 0.1, 2 + u(rng));
    add({id(i, j), id(i + 1, j), int(M->apnt.size())});
  }
  // Loose triangles above the grid, some sharing an edge with the one before.
  for (int k = 0; k < 6; ++k) {
    const TVector3 c(nx * u(rng), ny * u(rng), 1.5 + u(rng));
    const int base = int(M->apnt.size());
    M->apnt.push_back(c);
    M->apnt.push_back(c + TVector3(0.4 * u(rng), 0.1, 0.2 * u(rng)));
    M->apnt.push_back(c + TVector3(0.1, 0.4 * u(rng), 0.2 * u(rng)));
    add({base + 1, base + 2, base + 3});
    if (u(rng) < 0.5) {
      M->apnt.push_back(c + TVector3(0.5, 0.5, 0.3 * u(rng)));
      add({base + 2, base + 4, base + 3});
    }
  }
  // A twisted strip of n quadrilaterals closed on itself, beside the grid.
  const int n = 8 + int(rng() % 10);
  const int base = int(M->apnt.size());
  for (int k = 0; k < n; ++k) {
    const double t = 2 * std::numbers::pi * k / n;
    const TVector3 centre(nx + 3 + std::cos(t), ny / 2.0 + std::sin(t), 1);
    const TVector3 across(0.3 * std::cos(t / 2) * std::cos(t), 0.3 * std::cos(t / 2) * std::sin(t), 0.3 * std::sin(t / 2));
    M->apnt.push_back(centre - across);
    M->apnt.push_back(centre + across);
  }
  for (int k = 0; k < n; ++k) {
    const int a = base + 2 * k + 1, b = a + 1;
    // The last one joins the first with its sides swapped.
    const int c = k + 1 < n ? a + 2 : base + 2, d = k + 1 < n ? b + 2 : base + 1;
    add({a, c, d, b});
  }
  M->npnt = int(M->apnt.size());
  M->npoly = int(M->apoly.size());
  Finish(*M);
  return M;
}

TEST_F(MeshQueries, FaceOrientationAgreesWithThePairScan) {
  int compared = 0, flipped = 0;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    auto M = RandomOpenMesh(seed);
    TGraphicElement Fast, Scan;
    SetMesh(Fast, TGrElementKind::POLYGON, std::make_unique<DsplRec>(*M));
    SetMesh(Scan, TGrElementKind::POLYGON, std::move(M));
    Fast.InitDegenerateFaces();
    ASSERT_FALSE(Fast.IsConvex());
    Fast.InitNRZSData();
    testing::OrientFacesByPairScan(Scan);
    const auto &a = Fast.datelem->apoly, &b = Scan.datelem->apoly;
    ASSERT_EQ(a.size(), b.size());
    for (size_t f = 0; f < a.size(); ++f) {
      SCOPED_TRACE("face " + std::to_string(f + 1));
      EXPECT_EQ(a[f].degenerate, b[f].degenerate);
      EXPECT_EQ(a[f].neg_norm, b[f].neg_norm);
      EXPECT_EQ(a[f].tag, b[f].tag);
      EXPECT_EQ(a[f].cntrclockwise, b[f].cntrclockwise);
      ++compared;
      flipped += a[f].neg_norm;
    }
  }
  // The meshes exercise both answers on more than a few faces.
  EXPECT_GT(compared, 2000);
  EXPECT_GT(flipped, 100);
  EXPECT_GT(compared - flipped, 100);

  // A closed body with holes through it, built with repeated seam vertices.
  auto T1 = Torus(), T2 = Torus();
  T1->InitNRZSData();
  testing::OrientFacesByPairScan(*T2);
  for (size_t f = 0; f < T1->datelem->apoly.size(); ++f) {
    EXPECT_EQ(T1->datelem->apoly[f].neg_norm, T2->datelem->apoly[f].neg_norm) << f;
    EXPECT_EQ(T1->datelem->apoly[f].tag, T2->datelem->apoly[f].tag) << f;
  }
}

TEST_F(MeshQueries, CamProfiles) {
  model::TZQMBSObject Model;
  TGraphicElement C(&Model);
  C.SetGrElementType(TGrElementKind::CYLINDER);
  auto& c = std::get<ICylRec>(C.inpelem);
  c.r1 = " 0.3", c.r2 = "0.3 ", c.h = "2";
  ASSERT_TRUE(C.CanBeProfile());
  auto p = C.GetProfile();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->IsFullCircle());
  EXPECT_DOUBLE_EQ(p->GetItem(1)->X(), 0.3);
  TVector3 pos;
  TMatrix3 o;
  C.GetProfileLocalPosition(pos, o);
  ExpectNear(pos, TVector3(0, 0, 1));
  // The profile plane's x axis turns onto the element's z axis.
  ExpectNear(o * TVector3(1, 0, 0), TVector3(0, 0, 1));
  c.r2 = "0.4";  // a cone has no constant profile
  EXPECT_FALSE(C.CanBeProfile());
  EXPECT_EQ(C.GetProfile(), nullptr);
  C.GetProfileLocalPosition(pos, o);
  ExpectNear(pos, TVector3(0, 0, 0));

  TGraphicElement B(&Model);
  B.SetGrElementType(TGrElementKind::BAR);
  std::get<IBarRec>(B.inpelem).box = {"2", "1", "4"};
  auto r = B.GetProfile();
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->Count(), 4);
  EXPECT_DOUBLE_EQ(r->GetItem(2)->X(), -1);
  EXPECT_DOUBLE_EQ(r->GetItem(2)->Y(), -0.5);
  B.GetProfileLocalPosition(pos, o);
  ExpectNear(pos, TVector3(0, 0, 2));
  TGraphicElement E;
  E.SetGrElementType(TGrElementKind::ELLIPSE);
  std::get<IEllRec>(E.inpelem).b = "0.6";
  EXPECT_FALSE(E.CanBeProfile());
}

}  // namespace
}  // namespace zq::graphics
