// Profiled bodies, links and plates: mesh layout, frames, closed forms of
// their volumes and areas, and bad input.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "curves/CurveKinds.h"
#include "graphics/GraphicElement.h"
#include "graphics/MassProperties.h"
#include "graphics/ProfiledBodies.h"
#include "model/elements/CurveData.h"
#include "model/elements/SpaceCurve.h"
#include "model/object/ZQMBSObject.h"

namespace zq::graphics {
namespace {

using numerics::TMatrix3;
using numerics::TVector3;

constexpr double Pi = std::numbers::pi;

// A closed polygonal contour through the points.
curves::TCustomContinuum* Polygon(const std::vector<std::pair<double, double>>& P) {
  auto* c = new curves::TCustomContinuum;
  for (const auto& [x, y] : P) c->Add(new curves::TLine(x, y));
  c->Add(new curves::TLine(P.front().first, P.front().second));
  c->SetClosed(true);
  return c;
}

// A square of side a centred at the origin, counter-clockwise or clockwise.
curves::TCustomContinuum* Square(double a, bool CounterClockwise) {
  const double h = a / 2;
  if (CounterClockwise) return Polygon({{-h, -h}, {h, -h}, {h, h}, {-h, h}});
  return Polygon({{-h, -h}, {-h, h}, {h, h}, {h, -h}});
}

class ProfiledBody : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc")); }
  std::unique_ptr<TGraphicElement> Make(int Kind = TGrElementKind::PROFILED) {
    auto E = std::make_unique<TGraphicElement>(&Model);
    E->SetGrElementType(Kind);
    return E;
  }
  static IprfRec& Rec(TGraphicElement& E) { return std::get<IprfRec>(E.inpelem); }
  // The volume (solid) or area (shell of unit mass per area) of the mesh.
  static double Measure(TGraphicElement& E, TSolidType Type = stSolid) {
    E.SolidType = Type;
    E.Density = 1;
    E.SurfaceWidth = 1000;
    double m = 0;
    TVector3 rc{};
    TMatrix3 J(0.0);
    E.AddInertia(m, rc, J);
    return m;
  }
  static int Count(const DsplRec& M, bool Lids, bool Normals) {
    int n = 0;
    for (int f = 0; f < M.FaceCount(); ++f) {
      const DpolyRec& F = M.apoly[size_t(f)];
      const bool lid = F.PolyOptions.Contains(poTesselator);
      if (lid == Lids && (Lids || F.NormIndxs.empty() != Normals)) ++n;
    }
    return n;
  }
  static std::vector<const DpolyRec*> LidFaces(const DsplRec& M) {
    std::vector<const DpolyRec*> r;
    for (const DpolyRec& F : M.apoly)
      if (F.PolyOptions.Contains(poTesselator)) r.push_back(&F);
    return r;
  }
  model::TZQMBSObject Model;
};

// The signed area of the (y, z) projection of vertices From..From+Count-1.
double SignedAreaYZ(const DsplRec& M, int From, int Count) {
  double a = 0;
  for (int k = 0; k < Count; ++k) {
    const TVector3& p = M.apnt[size_t(From + k)];
    const TVector3& q = M.apnt[size_t(From + (k + 1) % Count)];
    a += p[2] * q[3] - q[2] * p[3];
  }
  return a / 2;
}

// The edge cases of the profiled builder, each a small fixture with its check.
TEST_F(ProfiledBody, LayoutFixtures) {
  struct Case {
    const char* name;
    std::function<void(IprfRec&)> set;
    std::function<void(TGraphicElement&)> check;
  };
  const std::vector<Case> cases = {
      {"tube along a line with lids",
       [](IprfRec& r) {
         r.ProfileType = ptTube, r.AxisType = atLine, r.Lids = true;
         r.ProfileDiscret = 9, r.AxisDiscret = 4;
       },
       [](TGraphicElement& E) {
         const DsplRec& M = *E.datelem;
         const int m = 9, ns = 4;
         EXPECT_EQ(M.npnt, m * ns);
         EXPECT_EQ(M.cNormals, m * ns);
         EXPECT_EQ(Count(M, false, true), (ns - 1) * (m - 1));  // side quadrilaterals
         EXPECT_EQ(Count(M, false, false), ns - 1);             // seams
         const auto lids = LidFaces(M);
         ASSERT_EQ(lids.size(), 2u);
         EXPECT_EQ(lids[0]->d_npntp, 1);
         EXPECT_EQ(lids[0]->d_apntp, (numerics::TIntArray{0, m - 1}));
         EXPECT_EQ(lids[1]->d_apntp, (numerics::TIntArray{(ns - 1) * m, -(m - 1)}));
         // Start lid looks back along the axis, the end lid forwards.
         EXPECT_NEAR(lids[0]->normvect[1], -1, 1e-12);
         EXPECT_NEAR(lids[1]->normvect[1], 1, 1e-12);
       }},
      {"flat user profile with a hole",
       [](IprfRec& r) {
         r.ProfileType = ptUser2D, r.AxisType = atLine, r.AxisScaleX = 0, r.Lids = true;
         r.AxisDiscret = 6;
         r.Plot->Add(Square(4, false));
         r.Plot->Add(Square(2, true));
       },
       [](TGraphicElement& E) {
         const DsplRec& M = *E.datelem;
         // One ring per contour: no side faces, no seams, only the start lid.
         ASSERT_EQ(M.FaceCount(), 1);
         const DpolyRec& lid = M.apoly[0];
         ASSERT_TRUE(lid.PolyOptions.Contains(poTesselator));
         ASSERT_EQ(lid.d_npntp, 2);
         const int outer = lid.d_apntp[1];
         EXPECT_EQ(lid.d_apntp[0], 0);
         EXPECT_EQ(lid.d_apntp[2], outer + 1);  // the hole's ring follows the outer's whole ring
         EXPECT_EQ(M.npnt, lid.d_apntp[2] + lid.d_apntp[3] + 1);
       }},
      {"outer contour counter-clockwise and hole clockwise are reversed",
       [](IprfRec& r) {
         r.ProfileType = ptUser2D, r.AxisType = atLine, r.AxisScaleX = 0, r.Lids = true;
         r.Plot->Add(Square(4, true));
         r.Plot->Add(Square(2, false));
       },
       [](TGraphicElement& E) {
         const DsplRec& M = *E.datelem;
         const DpolyRec& lid = M.apoly[0];
         ASSERT_EQ(lid.d_npntp, 2);
         // In a flat body the profile's x runs along y and its y along z.
         EXPECT_NEAR(SignedAreaYZ(M, lid.d_apntp[0], lid.d_apntp[1]), -16, 1e-9);
         EXPECT_NEAR(SignedAreaYZ(M, lid.d_apntp[2], lid.d_apntp[3]), 4, 1e-9);
       }},
      {"inner corner of a user profile",
       [](IprfRec& r) {
         r.ProfileType = ptUser2D, r.AxisType = atLine, r.AxisScaleX = 2, r.AxisDiscret = 2, r.Lids = false;
         r.Plot->Add(Square(2, false));
       },
       [](TGraphicElement& E) {
         const DsplRec& M = *E.datelem;
         const int m = M.npnt / 2;
         // Each corner is two ring points at one place: a zero-width face
         // between them, and each takes its normal from its own side.
         int corners = 0;
         for (int i = 0; i + 1 < m; ++i) {
           if ((M.apnt[size_t(i)] - M.apnt[size_t(i + 1)]).abs() > 1e-12) continue;
           ++corners;
           const TVector3 a = M.Normals[size_t(i)], b = M.Normals[size_t(i + 1)];
           EXPECT_NEAR(a * b, 0, 1e-9) << i;
           bool zeroWidth = false;
           for (const DpolyRec& F : M.apoly)
             zeroWidth = zeroWidth || (F.d_apntp.size() == 4 && F.d_apntp[3] == i + 1 && F.d_apntp[2] == i + 2);
           EXPECT_TRUE(zeroWidth) << i;
         }
         EXPECT_EQ(corners, 3);  // the fourth corner is where the contour starts and ends
       }},
      {"frames: a straight axis keeps its frame, a tangent along y has N = (-1, 0, 0)",
       [](IprfRec& r) {
         r.ProfileType = ptTube, r.AxisType = atParametric, r.Lids = false;
         r.ParamAxis = {"0", "p", "0"};
         r.ParAxisPmin = 0, r.ParAxisPmax = 3;
         r.ProfileDiscret = 5, r.AxisDiscret = 4;
         r.ProfileScaleX = 0.5, r.ProfileScaleY = 0.25;
       },
       [](TGraphicElement& E) {
         const DsplRec& M = *E.datelem;
         // B = T x N = (0, 0, 1): the profile's x along z, its y against N.
         for (int s = 0; s < 4; ++s) {
           const TVector3 P(0, s, 0);
           const TVector3 d0 = M.apnt[size_t(s * 5)] - P, d1 = M.apnt[size_t(s * 5 + 1)] - P;
           EXPECT_NEAR((d0 - TVector3(0, 0, 0.5)).abs(), 0, 1e-9) << s;
           EXPECT_NEAR((d1 - TVector3(-0.25, 0, 0)).abs(), 0, 1e-9) << s;
         }
       }},
      {"a rotation per station turns N and B about T",
       [](IprfRec& r) {
         r.ProfileType = ptTube, r.AxisType = atLine, r.Lids = false;
         r.ProfileDiscret = 5, r.AxisDiscret = 2, r.Rotation = {Pi / 2, Pi};
       },
       [](TGraphicElement& E) {
         const DsplRec& M = *E.datelem;
         // Unturned, the profile's x runs along B = (0, 1, 0); a right-handed
         // quarter turn about x brings it to z, a half turn to -y.
         EXPECT_NEAR((M.apnt[0] - TVector3(-0.5, 0, 1)).abs(), 0, 1e-12);
         EXPECT_NEAR((M.apnt[5] - TVector3(0.5, -1, 0)).abs(), 0, 1e-12);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto E = Make();
    c.set(Rec(*E));
    E->GetDataGraphElem(true);
    ASSERT_TRUE(E->datelem);
    c.check(*E);
  }
  // The rotation-minimising frame on a straight axis: the same ring everywhere.
  auto E = Make();
  IprfRec& r = Rec(*E);
  r.ProfileType = ptTube, r.AxisType = atParametric, r.Lids = false, r.DoNotRotateAboutTangent = true;
  r.ParamAxis = {"p", "2*p", "-p"};
  r.ParAxisPmin = 0, r.ParAxisPmax = 1;
  r.ProfileDiscret = 7, r.AxisDiscret = 5;
  E->GetDataGraphElem(true);
  const DsplRec& M = *E->datelem;
  for (int s = 1; s < 5; ++s)
    for (int i = 0; i < 7; ++i) {
      const TVector3 shift = M.apnt[size_t(s * 7 + i)] - M.apnt[size_t(i)];
      EXPECT_NEAR((shift - TVector3(1, 2, -1) * (s / 4.0)).abs(), 0, 1e-6) << s << " " << i;
    }
}

TEST_F(ProfiledBody, LiddedTubeVolumeIsTheInscribedPolygonTimesTheLength) {
  struct Case {
    int m, ns;
    double sx, sy, L;
  };
  for (const Case& c : {Case{5, 2, 1, 1, 1}, Case{9, 3, 0.5, 2, 3}, Case{41, 10, 1, 1, 2.5}, Case{4, 2, 2, 1, 0.5}}) {
    SCOPED_TRACE(c.m);
    auto E = Make();
    IprfRec& r = Rec(*E);
    r.ProfileType = ptTube, r.AxisType = atLine, r.Lids = true;
    r.ProfileDiscret = c.m, r.AxisDiscret = c.ns;
    r.ProfileScaleX = c.sx, r.ProfileScaleY = c.sy, r.AxisScaleX = c.L;
    E->GetDataGraphElem(true);
    const int k = c.m - 1;
    const double V = k / 2.0 * c.sx * c.sy * std::sin(2 * Pi / k) * c.L;
    EXPECT_TRUE(E->IsClosed());
    EXPECT_NEAR(Measure(*E), V, 1e-12 * (1 + V));
    r.Lids = false;
    E->SetModified(true);
    E->GetDataGraphElem(true);
    EXPECT_FALSE(E->IsClosed());
  }
}

TEST_F(ProfiledBody, TorusTendsToPappusVolume) {
  const double R = 2, a = 0.5, exact = 2 * Pi * Pi * R * a * a;
  auto error = [&](int segments, bool closed) {
    auto E = Make();
    IprfRec& r = Rec(*E);
    r.ProfileType = ptTube, r.AxisType = atCircle, r.Lids = false;
    r.AxisScaleX = r.AxisScaleY = R;
    r.ProfileScaleX = r.ProfileScaleY = a;
    r.ProfileDiscret = segments + 1, r.AxisDiscret = segments + 1;
    E->GetDataGraphElem(true);
    if (closed) EXPECT_TRUE(E->IsClosed());
    return std::fabs(Measure(*E) - exact);
  };
  const double e1 = error(16, true), e2 = error(32, false), e3 = error(64, false);
  EXPECT_LT(e3 / exact, 0.01);
  EXPECT_NEAR(e1 / e2, 4, 0.3);
  EXPECT_NEAR(e2 / e3, 4, 0.3);
}

TEST_F(ProfiledBody, FlatSquareWithHoleHasOneLidOfTheRingArea) {
  struct Case {
    double a, b;
    bool outerCCW, holeCCW;
  };
  for (const Case& c : {Case{4, 2, false, true}, Case{3, 1, true, false}, Case{5, 4.5, true, true}}) {
    auto E = Make();
    IprfRec& r = Rec(*E);
    r.ProfileType = ptUser2D, r.AxisType = atLine, r.AxisScaleX = 0, r.Lids = true;
    r.Plot->Add(Square(c.a, c.outerCCW));
    r.Plot->Add(Square(c.b, c.holeCCW));
    E->GetDataGraphElem(true);
    ASSERT_EQ(E->datelem->FaceCount(), 1);
    EXPECT_NEAR(Measure(*E, stCaved), c.a * c.a - c.b * c.b, 1e-9) << c.a << " " << c.b;
  }
}

// The lid of a flat profile with two holes is one tessellated face whose
// entries are (start, count) pairs of its three contours: it is planar, its
// height is the plane's over the ring and it has none over the holes or
// outside.
TEST_F(ProfiledBody, LidWithTwoHolesAnswersPlanarityAndHeight) {
  auto E = Make();
  IprfRec& r = Rec(*E);
  r.ProfileType = ptUser2D, r.AxisType = atLine, r.AxisScaleX = 0, r.Lids = true;
  r.Plot->Add(Square(6, false));
  r.Plot->Add(Polygon({{-2, -0.5}, {-1, -0.5}, {-1, 0.5}, {-2, 0.5}}));
  r.Plot->Add(Polygon({{1, -0.5}, {2, -0.5}, {2, 0.5}, {1, 0.5}}));
  E->GetDataGraphElem(true);
  ASSERT_EQ(E->datelem->FaceCount(), 1);
  const DpolyRec& lid = E->datelem->apoly[0];
  ASSERT_TRUE(lid.PolyOptions.Contains(poTesselator));
  ASSERT_EQ(lid.d_npntp, 3);
  EXPECT_TRUE(E->FaceIsPlanar(1));
  EXPECT_TRUE(E->HasAllPlanarFaces());
  // The profile's plane turned to lie flat at the height 1.25.
  const double h = 1.25;
  for (TVector3& v : E->datelem->apnt) v = TVector3(v[2], v[3], v[1] + h);
  EXPECT_TRUE(E->FaceIsPlanar(1));
  EXPECT_NEAR(E->GetMaximumZByFace(1), h, 1e-12);
  const struct {
    double x, y;
    bool over;
  } points[] = {{0, 2, true},     {0, 0, true},  {-2.5, -2.5, true}, {1.5, 0, false},
                {-1.5, 0.2, false}, {4, 0, false}, {0, -3.5, false}};
  for (const auto& p : points) {
    double z = 0;
    EXPECT_EQ(E->GetZByFace(TVector3(p.x, p.y, 5), 1, z), p.over) << p.x << " " << p.y;
    if (p.over) EXPECT_NEAR(z, h, 1e-12) << p.x << " " << p.y;
  }
}

// The chord error of the arcs of a rounded profile: the area between a
// circle of radius R and its inscribed polygon of k sides.
double ChordError(double R, int k) { return Pi * R * R - k / 2.0 * R * R * std::sin(2 * Pi / k); }

TEST_F(ProfiledBody, LinkIsAClosedSlotAndKeepsItsPosition) {
  struct Case {
    TVector3 p1, p2;
    double R, W;
    int plane;
  };
  for (const Case& c : {Case{{0, 0, 0}, {3, 0, 0}, 0.5, 0.2, 1}, Case{{1, 2, 3}, {2, 4, 1}, 0.3, 1, 3},
                        Case{{0, 0, 0}, {0, 0, 2}, 1, 0.5, 1}}) {
    auto E = Make(TGrElementKind::LINK);
    auto& k = std::get<ILinkRec>(E->inpelem);
    for (int i = 0; i < 3; ++i) {
      k.Points[size_t(i)] = std::to_string(c.p1[i + 1]);
      k.Points[size_t(i + 3)] = std::to_string(c.p2[i + 1]);
    }
    k.Radius = std::to_string(c.R);
    k.GeWidth = std::to_string(c.W);
    k.LocationPlane = c.plane;
    E->ElementPosition->ro1[1] = "0.5", E->ElementPosition->ro1[2] = "-1", E->ElementPosition->ro1[3] = "2";
    E->ElementPosition->Angles[1] = "30";
    E->ElementPosition->Axes[1] = 3;
    const model::TSymbolicPosition* before = E->ElementPosition.get();
    for (int build = 0; build < 2; ++build) {
      E->SetModified(true);
      E->GetDataGraphElem(true);
      ASSERT_EQ(E->ElementPosition.get(), before);
      EXPECT_EQ(E->StoreElementPosition, nullptr);
      EXPECT_NEAR((E->ElementPosition->Position() - TVector3(0.5, -1, 2)).abs(), 0, 1e-12);
    }
    const double L = (c.p2 - c.p1).abs();
    const double exact = (2 * c.R * L + Pi * c.R * c.R) * c.W;
    EXPECT_TRUE(E->IsClosed());
    const double V = Measure(*E);
    EXPECT_LE(V, exact + 1e-9);
    EXPECT_GE(V, exact - ChordError(c.R, 8) * c.W);
    // The slot lies between the two points: its centre is their midpoint,
    // placed by the element's position.
    double x0, y0, z0, x1, y1, z1;
    ASSERT_TRUE(E->GetGabarites(x0, y0, z0, x1, y1, z1));
    const TVector3 mid = E->FromGEToGo((c.p1 + c.p2) * 0.5);
    EXPECT_NEAR((TVector3((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2) - mid).abs(), 0, 0.05 * (L + c.R));
  }
}

TEST_F(ProfiledBody, PlateIsTheRoundedTriangle) {
  struct Case {
    TVector3 a, b, c;
    double R, W;
  };
  for (const Case& c : {Case{{0, 0, 0}, {4, 0, 0}, {0, 3, 0}, 0.5, 0.2}, Case{{1, 1, 1}, {3, 2, 1}, {1, 4, 3}, 0.25, 1}}) {
    auto E = Make(TGrElementKind::PLATE);
    auto& p = std::get<IPlateRec>(E->inpelem);
    const TVector3* pts[3] = {&c.a, &c.b, &c.c};
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 3; ++i) p.Points[size_t(3 * k + i)] = std::to_string((*pts[k])[i + 1]);
    p.Radius = std::to_string(c.R);
    p.GeWidth = std::to_string(c.W);
    const model::TSymbolicPosition* before = E->ElementPosition.get();
    E->GetDataGraphElem(true);
    EXPECT_EQ(E->ElementPosition.get(), before);
    const double A = ((c.b - c.a) ^ (c.c - c.a)).abs() / 2;
    const double P = (c.b - c.a).abs() + (c.c - c.b).abs() + (c.a - c.c).abs();
    const double exact = (A + P * c.R + Pi * c.R * c.R) * c.W;
    EXPECT_TRUE(E->IsClosed());
    const double V = Measure(*E);
    EXPECT_LE(V, exact + 1e-9);
    EXPECT_GE(V, exact - ChordError(c.R, 8) * c.W);
  }
}

TEST_F(ProfiledBody, RotationMinimisingFrameOnAHelixTurnsByTorsionTimesLength) {
  const double r = 2, c = 0.5, tau = c / (r * r + c * c), turns = 2 * Pi;
  auto worst = [&](int stations) {
    auto E = Make();
    IprfRec& q = Rec(*E);
    q.ProfileType = ptTube, q.AxisType = atParametric, q.Lids = false, q.DoNotRotateAboutTangent = true;
    q.ParamAxis = {"2*cos(p)", "2*sin(p)", "0.5*p"};
    q.ParAxisPmin = 0, q.ParAxisPmax = turns;
    q.ProfileDiscret = 5, q.AxisDiscret = stations;
    E->GetDataGraphElem(true);
    const DsplRec& M = *E->datelem;
    double err = 0, psi0 = 0;
    for (int s = 0; s < stations; ++s) {
      const double t = turns * s / (stations - 1);
      const TVector3 P(r * std::cos(t), r * std::sin(t), c * t);
      const TVector3 T = TVector3(-r * std::sin(t), r * std::cos(t), c).Normalized();
      const TVector3 NF(-std::cos(t), -std::sin(t), 0), BF = T ^ NF;
      const TVector3 B = M.apnt[size_t(s * 5)] - P;  // the profile point at t = 0 lies at P + B
      const double psi = std::atan2(B * BF, B * NF);
      if (s == 0) psi0 = psi;
      const double arc = std::sqrt(r * r + c * c) * t;
      err = std::max(err, std::fabs(std::remainder(psi - psi0 + tau * arc, 2 * Pi)));
    }
    return err;
  };
  const double e1 = worst(41), e2 = worst(81), e3 = worst(161);
  EXPECT_LT(e1, 0.05);
  EXPECT_LT(e2, e1);
  EXPECT_LT(e3, e2);
  EXPECT_LT(e3, 0.01);
}

TEST_F(ProfiledBody, VertexNormalsAgreeWithFaceNormals) {
  std::vector<std::unique_ptr<TGraphicElement>> bodies;
  bodies.push_back(Make());  // tube
  Rec(*bodies.back()).ProfileDiscret = 13;
  bodies.push_back(Make());  // torus
  {
    IprfRec& r = Rec(*bodies.back());
    r.AxisType = atCircle, r.AxisScaleX = r.AxisScaleY = 2, r.ProfileScaleX = r.ProfileScaleY = 0.5;
    r.AxisDiscret = 24, r.ProfileDiscret = 13;
  }
  bodies.push_back(Make(TGrElementKind::LINK));
  {
    auto& k = std::get<ILinkRec>(bodies.back()->inpelem);
    k.Points = {"0", "0", "0", "2", "1", "0"};
    k.Radius = "0.4", k.GeWidth = "0.3";
  }
  for (auto& E : bodies) {
    SCOPED_TRACE(E->GrElementType());
    E->GetDataGraphElem(true);
    const DsplRec& M = *E->datelem;
    int checked = 0;
    for (const DpolyRec& F : M.apoly) {
      if (F.NormIndxs.empty() || !(F.normvect.abs() > 0.5)) continue;
      for (int32_t i : F.NormIndxs) {
        EXPECT_GT(M.Normals[size_t(i - 1)] * F.normvect, 0.7);
        ++checked;
      }
    }
    EXPECT_GT(checked, 40);
  }
}

TEST_F(ProfiledBody, AxisAlongAModelCurve) {
  // The helix (2 cos p, 2 sin p, p / 2), p from 0 to 2 pi, as a curve of
  // the model: the rings' centres lie on it at evenly spaced parameters.
  auto* curve = new model::TZQCurve(&Model);
  Model.CurveList.Add(curve);
  auto* data = new model::TZQCurveExpression(&Model);
  data->X = "2*cos(p)", data->Y = "2*sin(p)", data->Z = "0.5*p";
  data->SetPMin("0");
  data->SetPMax("2*pi");
  data->Parent = curve;
  curve->CurveData.reset(data);
  curve->Init();
  auto E = Make();
  IprfRec& r = Rec(*E);
  r.AxisType = atCurve3D, r.Curve = curve, r.Lids = false;
  r.ProfileDiscret = 5, r.AxisDiscret = 7;
  r.ProfileScaleX = r.ProfileScaleY = 0.1;
  E->GetDataGraphElem(true);
  const DsplRec& M = *E->datelem;
  ASSERT_EQ(M.npnt, 35);
  for (int s = 0; s < 7; ++s) {
    const double p = 2 * Pi * s / 6;
    TVector3 c(0.0);
    for (int i = 0; i < 4; ++i) c += M.apnt[size_t(5 * s + i)];
    EXPECT_NEAR((c * 0.25 - TVector3(2 * std::cos(p), 2 * std::sin(p), p / 2)).abs(), 0, 1e-9) << s;
    // The ring is square to the tangent.
    const TVector3 T = TVector3(-2 * std::sin(p), 2 * std::cos(p), 0.5).Normalized();
    EXPECT_NEAR((M.apnt[size_t(5 * s)] - M.apnt[size_t(5 * s + 2)]) * T, 0, 1e-6) << s;
  }
}

// A contour marked closed in the model's text keeps its side back to the
// first node whether or not the text repeats that node: a 2 x 1 rectangle
// swept 3 along a line is a prism of volume 2 * 1 * 3 = 6 whose side faces
// have the area of the perimeter times the length, (2 + 1 + 2 + 1) * 3 = 18.
TEST_F(ProfiledBody, ClosedContourWithoutItsRepeatedNodeSweepsEverySide) {
  for (const char* text : {"continuum closed\n0 0\n2 0\n2 1\n0 1\n", "continuum closed\n0 0\n2 0\n2 1\n0 1\n0 0\n",
                           "continuum closed\n0 1\n0 0\n2 0\n2 1\n"}) {
    SCOPED_TRACE(text);
    auto E = Make();
    IprfRec& r = Rec(*E);
    r.ProfileType = ptUser2D, r.AxisType = atLine, r.AxisScaleX = 3, r.Lids = true;
    r.ProfileDiscret = 40, r.AxisDiscret = 2;
    ASSERT_TRUE(r.Plot->ReadFromString(text));
    E->GetDataGraphElem(true);
    EXPECT_TRUE(E->IsClosed());
    EXPECT_NEAR(Measure(*E), 6, 1e-9);
    r.Lids = false;
    E->SetModified(true);
    E->GetDataGraphElem(true);
    EXPECT_NEAR(Measure(*E, stCaved), 18, 1e-9);
  }
}

TEST_F(ProfiledBody, LoftBetweenEqualSquaresIsAPrism) {
  auto E = Make();
  IprfRec& r = Rec(*E);
  r.ProfileType = ptUser3D, r.AxisType = atLine, r.AxisScaleX = 3, r.Lids = true;
  for (double u : {0.0, 1.0}) {
    r.Plot->Add(Square(2, false));
    r.Plot->GetItem(r.Plot->Count() - 1)->SetParameter(u);
  }
  E->GetDataGraphElem(true);
  EXPECT_TRUE(E->IsClosed());
  EXPECT_NEAR(Measure(*E), 2 * 2 * 3, 1e-9);
}

TEST_F(ProfiledBody, CountsOfOneSpaceLikeTwo) {
  auto E = Make();
  IprfRec& r = Rec(*E);
  r.ProfileDiscret = 1, r.AxisDiscret = 1;
  E->GetDataGraphElem(true);
  const DsplRec& M = *E->datelem;
  ASSERT_EQ(M.npnt, 1);
  for (int k = 1; k <= 3; ++k) EXPECT_TRUE(std::isfinite(M.apnt[0][k]));
  // The one ring point is the profile at t = 0 at the axis start.
  EXPECT_NEAR((M.apnt[0] - TVector3(-0.5, 1, 0)).abs(), 0, 1e-12);
  r.ProfileType = ptParametric, r.ParamProfile = {"p", "2*p"}, r.ParProfPmin = 1, r.ParProfPmax = 3;
  r.ProfileDiscret = 1, r.AxisDiscret = 3;
  E->SetModified(true);
  E->GetDataGraphElem(true);
  for (const TVector3& v : E->datelem->apnt)
    for (int k = 1; k <= 3; ++k) EXPECT_TRUE(std::isfinite(v[k]));
}

TEST_F(ProfiledBody, BadInputBuildsNothing) {
  auto emptyFace = [](TGraphicElement& E) {
    ASSERT_TRUE(E.datelem);
    EXPECT_EQ(E.datelem->npnt, 0);
    ASSERT_EQ(E.datelem->FaceCount(), 1);
    EXPECT_EQ(E.datelem->apoly[0].d_npntp, 0);
  };
  struct Case {
    const char* name;
    std::function<void(IprfRec&)> set;
  };
  const std::vector<Case> cases = {
      {"no profile list", [](IprfRec& r) { r.Plot.reset(); }},
      {"no axis samples", [](IprfRec& r) { r.AxisType = atUser; }},
      {"no vertices", [](IprfRec& r) { r.ProfileDiscret = 0; }},
      {"no user profile", [](IprfRec& r) { r.ProfileType = ptUser2D; }},
      {"no loft profiles", [](IprfRec& r) { r.ProfileType = ptUser3D; }},
      {"missing axis curve", [](IprfRec& r) { r.AxisType = atCurve3D; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto E = Make();
    c.set(Rec(*E));
    EXPECT_NO_THROW(E->GetDataGraphElem(true));
    emptyFace(*E);
  }

  // A parametric profile that does not compile: its points lie at 0.
  auto E = Make();
  IprfRec& r = Rec(*E);
  r.ProfileType = ptParametric, r.ParamProfile = {"p+*", "sin("}, r.ProfileDiscret = 4, r.AxisDiscret = 2;
  r.AxisScaleX = 2;
  EXPECT_NO_THROW(E->GetDataGraphElem(true));
  ASSERT_EQ(E->datelem->npnt, 8);
  for (int i = 0; i < 8; ++i) EXPECT_NEAR((E->datelem->apnt[size_t(i)] - TVector3(i < 4 ? -1 : 1, 0, 0)).abs(), 0, 1e-12);

  // Counts past the limit build nothing and are reported once.
  std::vector<int64_t> reports;
  auto saved = ProfiledLimitReport;
  ProfiledLimitReport = [&](const std::string&, int64_t n) { reports.push_back(n); };
  ResetProfiledLimitReport();
  for (int k = 0; k < 2; ++k) {
    auto H = Make();
    Rec(*H).ProfileDiscret = 100000;
    Rec(*H).AxisDiscret = 2'000'000'000;  // 2e14 vertices: more than 32 bits hold
    H->GetDataGraphElem(true);
    emptyFace(*H);
  }
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], int64_t(100000) * 2'000'000'000);
  ProfiledLimitReport = saved;
  ResetProfiledLimitReport();
}

TEST_F(ProfiledBody, PositionComesBackWhenABuildFailsOrThrows) {
  auto& slot = MeshBuilders()[TGrElementKind::PLATE];
  const TMeshBuilder saved = slot;
  const TMeshBuilder failing = [](TGraphicElement& E, DsplRec&, std::vector<TVector3>&) {
    E.StoreElementPosition = std::move(E.ElementPosition);
    E.ElementPosition = std::make_unique<model::TSymbolicPosition>(nullptr);
    return false;
  };
  const TMeshBuilder throwing = [](TGraphicElement& E, DsplRec&, std::vector<TVector3>&) -> bool {
    E.StoreElementPosition = std::move(E.ElementPosition);
    E.ElementPosition = std::make_unique<model::TSymbolicPosition>(nullptr);
    throw std::runtime_error("build failed");
  };
  for (TMeshBuilder b : {failing, throwing}) {
    slot = b;
    auto E = Make(TGrElementKind::PLATE);
    const model::TSymbolicPosition* before = E->ElementPosition.get();
    try {
      E->GetDataGraphElem(true);
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(E->ElementPosition.get(), before);
    EXPECT_EQ(E->StoreElementPosition, nullptr);
  }
  slot = saved;
  // A plate whose corners are all at the origin keeps its position too.
  auto E = Make(TGrElementKind::PLATE);
  const model::TSymbolicPosition* before = E->ElementPosition.get();
  E->GetDataGraphElem(true);
  EXPECT_EQ(E->ElementPosition.get(), before);
}

}  // namespace
}  // namespace zq::graphics
