#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <numbers>
#include <string>

#include "base/LocalisedStrings.h"
#include "graphics/GraphicElement.h"
#include "graphics/MassProperties.h"
#include "graphics/tests/MeshTestSupport.h"
#include "model/object/ZQMBSObject.h"

namespace zq::graphics {
namespace {

using numerics::TMatrix3;
using numerics::TVector3;
using testing::MakeMesh;
using testing::SetMesh;

constexpr double Pi = std::numbers::pi;

struct TMass {
  double m = 0;
  TVector3 rc{};
  TMatrix3 J{0.0};
  bool ok = true;
  std::string message;
};

TMass Integrate(TGraphicElement& E) {
  TMass r;
  r.ok = E.AddInertia(r.m, r.rc, r.J, &r.message);
  return r;
}

// The unit cube from the origin to (1, 1, 1); faces turn counter-clockwise
// seen from outside, or the other way when Inward.
std::unique_ptr<DsplRec> UnitCube(bool Inward = false) {
  auto M = MakeMesh({TVector3(0, 0, 0), TVector3(1, 0, 0), TVector3(1, 1, 0), TVector3(0, 1, 0), TVector3(0, 0, 1),
                     TVector3(1, 0, 1), TVector3(1, 1, 1), TVector3(0, 1, 1)},
                    {{1, 4, 3, 2}, {5, 6, 7, 8}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 4, 8, 7}, {4, 1, 5, 8}});
  for (DpolyRec& f : M->apoly) {
    if (Inward) std::reverse(f.d_apntp.begin(), f.d_apntp.end());
    const TVector3 a = M->apnt[size_t(f.d_apntp[0] - 1)], b = M->apnt[size_t(f.d_apntp[1] - 1)],
                   c = M->apnt[size_t(f.d_apntp[2] - 1)];
    f.normvect = ((b - a) ^ (c - b)).Normalized();
  }
  return M;
}

void ExpectMatrix(const TMatrix3& A, const TMatrix3& B, double Tol) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(A[i][j], B[i][j], Tol) << i << "," << j;
}

class MassProperties : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc")); }
};

TEST_F(MassProperties, UnitCubeSolidEitherOrientation) {
  // Mass 1, first moment (1/2, 1/2, 1/2); about the origin the diagonal is
  // the integral of y^2 + z^2 = 2/3 and the products of inertia -1/4.
  const TMatrix3 J{2.0 / 3, -0.25, -0.25, -0.25, 2.0 / 3, -0.25, -0.25, -0.25, 2.0 / 3};
  for (bool inward : {false, true}) {
    SCOPED_TRACE(inward);
    TGraphicElement E;
    SetMesh(E, TGrElementKind::POLYGON, UnitCube(inward));
    E.Density = 1;
    const TMass r = Integrate(E);
    EXPECT_TRUE(r.ok);
    EXPECT_NEAR(r.m, 1, 1e-12);
    EXPECT_NEAR(r.rc[1], 0.5, 1e-12);
    EXPECT_NEAR(r.rc[2], 0.5, 1e-12);
    EXPECT_NEAR(r.rc[3], 0.5, 1e-12);
    ExpectMatrix(r.J, J, 1e-12);
  }
}

TEST_F(MassProperties, SolidScalesWithTheObjectSize) {
  // Mesh coordinates are in object sizes: size 2 doubles every length, so
  // the mass grows 8, the first moment 16 and the inertia 32 times.
  TMass at[2];
  for (int k = 0; k < 2; ++k) {
    model::TZQMBSObject Model;
    Model.fObjectSize = k + 1;
    TGraphicElement E(&Model);
    SetMesh(E, TGrElementKind::POLYGON, UnitCube());
    at[k] = Integrate(E);
  }
  EXPECT_NEAR(at[1].m, 8 * at[0].m, 1e-9 * at[1].m);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(at[1].rc[i], 16 * at[0].rc[i], 1e-9 * at[1].rc.abs());
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(at[1].J[i][j], 32 * at[0].J[i][j], 1e-9 * std::fabs(at[1].J[1][1]));
  }
  EXPECT_NEAR(at[0].m, 7800, 1e-9);
}

TEST_F(MassProperties, TessellatedFacesAreWalkedByPieces) {
  // The cube's top given as one tessellated piece of four consecutive
  // vertices (0-based start 4) integrates as the plain face does.
  TGraphicElement E;
  SetMesh(E, TGrElementKind::POLYGON, UnitCube());
  E.Density = 1;
  DpolyRec& top = E.datelem->apoly[1];
  top.PolyOptions.Include(poTesselator);
  top.d_npntp = 1;
  top.d_apntp = {4, 4};
  TMass r = Integrate(E);
  EXPECT_NEAR(r.m, 1, 1e-12);
  EXPECT_NEAR(r.J[3][3], 2.0 / 3, 1e-12);
  // A negative count walks the piece backwards: the top then counts
  // against the volume (the top's share of the volume integral is 1).
  // Every share of x (volume, x, x^2, xy) comes through the faces facing z,
  // of y through those facing x, of z through those facing y: the reversed
  // top turns the volume and the x moment negative, and the whole is then
  // negated as an inward mesh would be.
  top.d_apntp = {4, -4};
  r = Integrate(E);
  EXPECT_NEAR(r.m, 1, 1e-12);
  EXPECT_NEAR(r.rc[1], 0.5, 1e-12);
  EXPECT_NEAR(r.rc[2], -0.5, 1e-12);
  EXPECT_NEAR(r.rc[3], -0.5, 1e-12);
}

TEST_F(MassProperties, ShellAndWire) {
  // Shell: six unit squares of 5 mm steel.
  TGraphicElement E;
  SetMesh(E, TGrElementKind::POLYGON, UnitCube());
  E.SolidType = stCaved;
  TMass r = Integrate(E);
  EXPECT_NEAR(r.m, 6 * 7800 * 0.005, 1e-9);
  // The shell's first moment is its area times the centre.
  EXPECT_NEAR(r.rc[2], 0.5 * r.m, 1e-9);
  // A thin unit square plate at z = 0: integral of x^2 over it is 1/3.
  TGraphicElement W;
  SetMesh(W, TGrElementKind::POLYGON, MakeMesh({TVector3(0, 0, 0), TVector3(1, 0, 0), TVector3(1, 1, 0), TVector3(0, 1, 0)},
                                               {{1, 2, 3, 4}}));
  W.datelem->apoly[0].normvect = TVector3(0, 0, 1);
  W.SolidType = stWired;
  W.Density = 1;
  W.WireSection = 1e6;  // density factor 1
  r = Integrate(W);
  EXPECT_NEAR(r.m, 4, 1e-12);
  EXPECT_NEAR(r.rc[1], 2, 1e-12);
  // Wire: sides x = 0 and x = 1 give 0 and 1, the two others 1/3 each.
  EXPECT_NEAR(r.J[2][2], 1 + 2.0 / 3 + 0, 1e-12);
  W.SolidType = stCaved;
  W.SurfaceWidth = 1000;  // density factor 1
  r = Integrate(W);
  EXPECT_NEAR(r.m, 1, 1e-12);
  EXPECT_NEAR(r.J[3][3], 2.0 / 3, 1e-12);
  EXPECT_NEAR(r.J[1][2], -0.25, 1e-12);
}

TEST_F(MassProperties, GeneralShellFaceAgreesWithTriangles) {
  // A tilted planar pentagon (general path) against its own fan of
  // triangles (exact triangle formulas).
  const TVector3 u = TVector3(1, 0.2, 0.3), v = TVector3(-0.1, 1, 0.5);
  const double s[5][2] = {{0, 0}, {2, 0}, {2.5, 1.5}, {1, 2.5}, {-0.5, 1}};
  std::vector<TVector3> P;
  for (auto& q : s) P.push_back(TVector3(1, 2, 3) + u * q[0] + v * q[1]);
  const TVector3 n = (u ^ v).Normalized();
  double m1 = 0, m2 = 0;
  TVector3 f1{}, f2{};
  TMatrix3 j1(0.0), j2(0.0);
  AddFaceIntegrals(5, P.data(), P.size(), nullptr, n, imSurface, m1, &f1, &j1);
  for (int k = 1; k + 1 < 5; ++k) {
    const TVector3 t[3] = {P[0], P[size_t(k)], P[size_t(k + 1)]};
    AddFaceIntegrals(3, t, 3, nullptr, n, imSurface, m2, &f2, &j2);
  }
  EXPECT_NEAR(m1, m2, 1e-12);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(f1[i], f2[i], 1e-11);
  ExpectMatrix(j1, j2, 1e-10);
  // Walked clockwise about its normal, the general face counts negatively.
  std::vector<TVector3> R(P.rbegin(), P.rend());
  double m3 = 0;
  AddFaceIntegrals(5, R.data(), R.size(), nullptr, n, imSurface, m3, nullptr, nullptr);
  EXPECT_NEAR(m3, -m1, 1e-12);
}

// Mass properties of a closed triangle mesh by signed tetrahedra from the
// origin (the covariance form of a tetrahedron), with Eigen.
struct TTetraSums {
  double V = 0;
  Eigen::Vector3d F = Eigen::Vector3d::Zero();
  Eigen::Matrix3d C = Eigen::Matrix3d::Zero();  // integral of r r^T
  void Add(const Eigen::Vector3d& a, const Eigen::Vector3d& b, const Eigen::Vector3d& c) {
    Eigen::Matrix3d A;
    A << a, b, c;
    const double d = A.determinant();
    V += d / 6;
    F += d / 24 * (a + b + c);
    const Eigen::Vector3d s = a + b + c;
    C += d / 120 * (a * a.transpose() + b * b.transpose() + c * c.transpose() + s * s.transpose());
  }
  Eigen::Matrix3d Inertia() const { return C.trace() * Eigen::Matrix3d::Identity() - C; }
};

TEST_F(MassProperties, NonConvexPolyhedronMatchesTetrahedra) {
  // An L-shaped prism with non-convex polygon faces (the two L's) and
  // quadrilateral sides, placed off the origin.
  const double L[6][2] = {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 2.5}, {0, 2.5}};
  const TVector3 o(0.4, -1.3, 2.2);
  const double h = 1.7;
  auto M = std::make_unique<DsplRec>();
  for (int z = 0; z < 2; ++z)
    for (auto& p : L) M->apnt.push_back(o + TVector3(p[0], p[1], z * h));
  M->npnt = 12;
  auto face = [&](std::vector<int> e) {
    DpolyRec f;
    f.seite = 1;
    f.d_apntp.assign(e.begin(), e.end());
    f.d_npntp = int(e.size());
    const TVector3 a = M->apnt[size_t(e[0] - 1)];
    TVector3 n{};
    for (size_t k = 1; k + 1 < e.size(); ++k)
      n += (M->apnt[size_t(e[k] - 1)] - a) ^ (M->apnt[size_t(e[k + 1] - 1)] - a);
    f.normvect = n.Normalized();
    M->apoly.push_back(f);
  };
  face({6, 5, 4, 3, 2, 1});
  face({7, 8, 9, 10, 11, 12});
  for (int k = 1; k <= 6; ++k) {
    const int k1 = k % 6 + 1;
    face({k, k1, k1 + 6, k + 6});
  }
  M->npoly = int(M->apoly.size());
  // The reference: fan triangles of the same faces, tetrahedra from the
  // origin.
  TTetraSums ref;
  for (const DpolyRec& f : M->apoly)
    for (int k = 1; k + 1 < f.d_npntp; ++k) {
      auto V = [&](int i) {
        const TVector3& p = M->apnt[size_t(f.d_apntp[size_t(i)] - 1)];
        return Eigen::Vector3d(p[1], p[2], p[3]);
      };
      ref.Add(V(0), V(k), V(k + 1));
    }
  // The L's fan from a convex corner only where the fan stays inside; the
  // signed tetrahedra are exact for any fan of a planar polygon.
  EXPECT_NEAR(ref.V, (3 * 1 + 1 * 1.5) * h, 1e-12);
  TGraphicElement E;
  E.Density = 1;
  SetMesh(E, TGrElementKind::POLYGON, std::move(M));
  const TMass r = Integrate(E);
  EXPECT_NEAR(r.m, ref.V, 1e-10);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.rc[i + 1], ref.F[i], 1e-10);
  const Eigen::Matrix3d J = ref.Inertia();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(r.J[i + 1][j + 1], J(i, j), 1e-9);
}

// The element of one built kind in a model of object size 1.
class BuiltMass : public MassProperties {
 protected:
  TMass Build(int Kind, void (*Set)(TGraphicElement&)) {
    TGraphicElement E(&Model);
    E.SetGrElementType(Kind);
    E.Density = 1;
    Set(E);
    E.GetDataGraphElem(true);
    EXPECT_NE(E.datelem, nullptr);
    return Integrate(E);
  }
  model::TZQMBSObject Model;
};

TEST_F(BuiltMass, BarIsTheBox) {
  // A 2 x 3 x 4 bar spans -1..1, -1.5..1.5 and 0..4.
  for (int discret : {0, 3}) {
    SCOPED_TRACE(discret);
    static int d;
    d = discret;
    const TMass r = Build(TGrElementKind::BAR, [](TGraphicElement& E) {
      auto& b = std::get<IBarRec>(E.inpelem);
      b.box = {"2", "3", "4"};
      b.discret = uint8_t(d);
    });
    const double m = 24;
    EXPECT_NEAR(r.m, m, 1e-9);
    EXPECT_NEAR(r.rc[3], m * 2, 1e-9);
    EXPECT_NEAR(r.rc[1], 0, 1e-9);
    // About the origin: centroidal m (b^2 + c^2)/12 plus the shift to z = 2.
    EXPECT_NEAR(r.J[1][1], m * (9 + 16) / 12 + m * 4, 1e-8);
    EXPECT_NEAR(r.J[3][3], m * (4 + 9) / 12, 1e-8);
    EXPECT_NEAR(r.J[1][3], 0, 1e-9);
  }
}

TEST_F(BuiltMass, CylinderPrismIsExactAndConverges) {
  // n sides inscribed in radius r: the prism's section is n/2 r^2 sin(2 pi/n).
  static int n;
  double last = 0;
  for (int sides : {8, 32, 256}) {
    SCOPED_TRACE(sides);
    n = sides;
    const TMass r = Build(TGrElementKind::CYLINDER, [](TGraphicElement& E) {
      auto& c = std::get<ICylRec>(E.inpelem);
      c.h = "2";
      c.r1 = c.r2 = "0.5";
      c.npc = n;
    });
    const double section = n / 2.0 * 0.25 * std::sin(2 * Pi / n);
    EXPECT_NEAR(r.m, section * 2, 1e-9);
    EXPECT_NEAR(r.rc[3], r.m * 1, 1e-9);
    const double err = std::fabs(r.m - Pi * 0.25 * 2);
    if (last > 0) EXPECT_LT(err, last / 10);
    last = err;
  }
  // The solid cylinder's inertia about its axis: m r^2 / 2.
  n = 512;
  const TMass r = Build(TGrElementKind::CYLINDER, [](TGraphicElement& E) {
    auto& c = std::get<ICylRec>(E.inpelem);
    c.h = "2";
    c.r1 = c.r2 = "0.5";
    c.npc = n;
  });
  EXPECT_NEAR(r.J[3][3], r.m * 0.25 / 2, 1e-4 * r.m);
  EXPECT_NEAR(r.J[1][1], r.m * (3 * 0.25 + 4) / 12 + r.m * 1, 1e-4 * r.m);
}

TEST_F(BuiltMass, EllipsoidConverges) {
  static int n;
  double last = 0;
  const double a = 0.5, b = 0.75, c = 1.25, V = 4.0 / 3 * Pi * a * b * c;
  for (int k : {12, 48, 192}) {
    SCOPED_TRACE(k);
    n = k;
    const TMass r = Build(TGrElementKind::ELLIPSOID, [](TGraphicElement& E) {
      auto& e = std::get<IEldRec>(E.inpelem);
      e.abc = {"0.5", "0.75", "1.25"};
      e.nm = 2 * n;
      e.nl = n;
    });
    const double err = std::fabs(r.m - V);
    if (last > 0) EXPECT_LT(err, last / 8);
    last = err;
    if (k == 192) {
      EXPECT_NEAR(r.m, V, 2e-3 * V);
      EXPECT_NEAR(r.J[1][1], V * (b * b + c * c) / 5, 3e-3 * V);
      EXPECT_NEAR(r.J[3][3], V * (a * a + b * b) / 5, 3e-3 * V);
      EXPECT_NEAR(r.rc.abs(), 0, 1e-6);
    }
  }
}

TEST_F(MassProperties, DegenerateMeshesGiveZeroWithAMessage) {
  struct Case {
    const char* what;
    std::unique_ptr<DsplRec> mesh;
  };
  std::vector<Case> cases;
  cases.push_back({"no faces", MakeMesh({TVector3(0, 0, 0), TVector3(1, 0, 0)}, {})});
  cases.push_back({"zero-area faces",
                   MakeMesh({TVector3(0, 0, 0), TVector3(1, 0, 0), TVector3(2, 0, 0)}, {{1, 2, 3}, {3, 2, 1}})});
  cases.push_back({"repeated vertices", MakeMesh({TVector3(1, 1, 1), TVector3(1, 1, 1), TVector3(1, 1, 1)},
                                                 {{1, 2, 3}, {1, 3, 2}})});
  cases.push_back({"no vertices", MakeMesh({}, {{1, 2, 3}})});
  for (auto& c : cases) {
    for (TSolidType t : {stSolid, stCaved, stWired}) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(int(t)));
      TGraphicElement E;
      E.SetName("Bracket");
      SetMesh(E, TGrElementKind::POLYGON, std::make_unique<DsplRec>(*c.mesh));
      E.SolidType = t;
      TMass r;
      r.m = 2;  // the accumulators keep what they had
      r.ok = E.AddInertia(r.m, r.rc, r.J, &r.message);
      if (t == stWired && std::string(c.what) == "zero-area faces") {
        // A wire frame of collinear edges still has length.
        EXPECT_TRUE(r.ok);
        EXPECT_GT(r.m, 2);
        continue;
      }
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.m, 2);
      EXPECT_EQ(r.rc.abs(), 0);
      EXPECT_EQ(r.J[1][1], 0);
      EXPECT_NE(r.message.find("Bracket"), std::string::npos) << r.message;
    }
  }
  // Without a mesh nothing is added and nothing is wrong.
  TGraphicElement N;
  TMass r;
  EXPECT_TRUE(N.AddInertia(r.m, r.rc, r.J, &r.message));
  EXPECT_EQ(r.m, 0);
}

}  // namespace
}  // namespace zq::graphics
