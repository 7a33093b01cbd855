#include "graphics/PrimitiveRecords.h"

#include <gtest/gtest.h>

#include <cmath>

#include "curves/CurveKinds.h"
#include "expr/Parser.h"

namespace zq::graphics {
namespace {

using numerics::TMatrix3;
using numerics::TVector3;
constexpr double Pi = 3.14159265358979323846;

TVector3 Column(const TMatrix3& M, int j) { return TVector3(M[1][j], M[2][j], M[3][j]); }

void ExpectNear(const TVector3& a, const TVector3& b, double tol, const char* what) {
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(a[i], b[i], tol) << what << " component " << i;
}

TEST(PrimitiveRecords, TextureCornersAndOgreCounts) {
  DpolyRec F;
  F.TexCoordX1 = 1, F.TexCoordY1 = 2, F.TexCoordX2 = 3, F.TexCoordY2 = 4;
  F.TexCoordX3 = 5, F.TexCoordY3 = 6, F.TexCoordX4 = 7, F.TexCoordY4 = 8;
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(GetTexCoordXByIndex(F, i), 2 * i - 1);
    EXPECT_EQ(GetTexCoordYByIndex(F, i), 2 * i);
  }
  for (int i : {0, 5, -1}) {
    EXPECT_EQ(GetTexCoordXByIndex(F, i), 0);
    EXPECT_EQ(GetTexCoordYByIndex(F, i), 0);
  }
  DsplRec M;
  EXPECT_EQ(GetVertexCountOgreStyle(M), 0);
  EXPECT_EQ(GetVertexCountOgreStyle2(M), 0);
}

TEST(PrimitiveRecords, AxisDataOfLineAndCircle) {
  IprfRec R;
  R.AxisScaleX = 4;
  R.AxisScaleY = 3;
  double x = 9, y = 9, z = 9;
  // A line runs from -scale/2 to +scale/2 as S goes from 0 to 2 pi.
  GetAxisData(R, 0, 0, x, y, z, nullptr, 0);
  EXPECT_DOUBLE_EQ(x, -2);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(z, 0);
  GetAxisData(R, 0, 2 * Pi, x, y, z, nullptr, 0);
  EXPECT_DOUBLE_EQ(x, 2);
  GetAxisData(R, 1, 1, x, y, z, nullptr, 0);
  EXPECT_EQ(x, 1);
  GetAxisData(R, 2, 1, x, y, z, nullptr, 0);
  EXPECT_EQ(x, 0);
  // Another derivative index leaves x and z, y becomes 0.
  x = 7, y = 7, z = 7;
  GetAxisData(R, 3, 1, x, y, z, nullptr, 0);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(z, 7);
  EXPECT_DOUBLE_EQ(GetAxisMaxParam(R), 2 * Pi);
  EXPECT_EQ(GetAxisMinParam(R), 0);

  // A circle (ellipse) scaled in x and z; its derivatives are not scaled.
  R.AxisType = atCircle;
  const double S = 0.7;
  GetAxisData(R, 0, S, x, y, z, nullptr, 0);
  EXPECT_DOUBLE_EQ(x, 4 * std::cos(S));
  EXPECT_DOUBLE_EQ(z, 3 * std::sin(S));
  GetAxisData(R, 1, S, x, y, z, nullptr, 0);
  EXPECT_DOUBLE_EQ(x, -std::sin(S));
  EXPECT_DOUBLE_EQ(z, std::cos(S));
  GetAxisData(R, 2, S, x, y, z, nullptr, 0);
  EXPECT_DOUBLE_EQ(x, -std::cos(S));
  EXPECT_DOUBLE_EQ(z, -std::sin(S));

  // A model-curve axis without a curve: nothing, range 0 to 0.
  R.AxisType = atCurve3D;
  EXPECT_EQ(GetAxisMaxParam(R), 0);
  x = 5, z = 6;
  GetAxisData(R, 0, 1, x, y, z, nullptr, 0);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(z, 6);
}

TEST(PrimitiveRecords, ParametricAxisDerivativesUseAStepOfAThousandthOfS) {
  // x(p) = p^3: the central difference (e(S+h) - e(S-h)) / 2h is 3 S^2 + h^2,
  // which tells the step: h = 0.001 at S = 0, h = 0.002 at S = 2.
  IprfRec R;
  R.AxisType = atParametric;
  R.ParamAxis = {"p*p*p", "2*p", "p*p"};
  R.AxisScaleX = 1;
  R.AxisScaleY = 10;
  R.ParAxisPmin = -1;
  R.ParAxisPmax = 3;
  double x, y, z;
  GetAxisData(R, 1, 0, x, y, z, nullptr, 0);
  EXPECT_NEAR(x, 1e-6, 1e-15);
  GetAxisData(R, 1, 2, x, y, z, nullptr, 0);
  EXPECT_NEAR(x, 12 + 4e-6, 1e-9);
  EXPECT_NEAR(y, 2, 1e-9);
  EXPECT_NEAR(z, 10 * 4, 1e-7);  // (p^2)' = 2p, scaled in z
  GetAxisData(R, 0, 2, x, y, z, nullptr, 0);
  EXPECT_DOUBLE_EQ(x, 8);
  EXPECT_DOUBLE_EQ(y, 4);
  EXPECT_DOUBLE_EQ(z, 40);
  GetAxisData(R, 2, 2, x, y, z, nullptr, 0);
  EXPECT_NEAR(x, 12, 1e-5);  // (p^3)'' = 6p
  EXPECT_NEAR(z, 20, 1e-5);
  EXPECT_EQ(GetAxisMinParam(R), -1);
  EXPECT_EQ(GetAxisMaxParam(R), 3);
}

TEST(PrimitiveRecords, PointAxisAndUserAxis) {
  IprfRec R;
  R.AxisType = at3DPoints;
  R.Points = {TVector3(0, 0, 0), TVector3(3, 0, 4), TVector3(3, 5, 4)};
  double x, y, z;
  GetAxisData(R, 0, 0, x, y, z, nullptr, 1);
  ExpectNear(TVector3(x, y, z), TVector3(3, 0, 4), 0, "point");
  GetAxisData(R, 1, 0, x, y, z, nullptr, 0);
  ExpectNear(TVector3(x, y, z), TVector3(0.6, 0, 0.8), 1e-15, "towards the next point");
  GetAxisData(R, 1, 0, x, y, z, nullptr, 2);
  ExpectNear(TVector3(x, y, z), TVector3(0, 1, 0), 1e-15, "last point: from the one before");
  R.IgnoreVz = true;
  GetAxisData(R, 1, 0, x, y, z, nullptr, 0);
  ExpectNear(TVector3(x, y, z), TVector3(1, 0, 0), 1e-15, "without the vertical part");
  GetAxisData(R, 2, 0, x, y, z, nullptr, 0);
  ExpectNear(TVector3(x, y, z), TVector3(0, 1, 0), 0, "second derivative");

  // A user axis: the plane curve's x and y become x and z, scaled.
  curves::TCustomContinuum plot;
  plot.Add(new curves::TLine(0, 0));
  plot.Add(new curves::TLine(3, 4));
  IprfRec U;
  U.AxisType = atUser;
  U.AxisScaleX = 2;
  U.AxisScaleY = 10;
  TAxisCurves curves;
  curves.AxisPlot = &plot;
  EXPECT_NEAR(GetAxisMaxParam(U, curves), 5, 1e-12);
  GetAxisData(U, 0, 5, x, y, z, nullptr, 0, curves);
  EXPECT_NEAR(x, 6, 1e-12);
  EXPECT_EQ(y, 0);
  EXPECT_NEAR(z, 40, 1e-12);
}

TEST(PrimitiveRecords, AxisEndFrame) {
  IprfRec R;
  R.AxisType = atCircle;
  const double S = 1.1;
  TVector3 p;
  TMatrix3 A;
  GetEndPositionOrientation(R, S, p, A, nullptr);
  // t = (-sin, 0, cos), n = (-cos, 0, -sin), b = t x n = (0, -1, 0).
  ExpectNear(p, TVector3(std::cos(S), 0, std::sin(S)), 1e-15, "position");
  ExpectNear(Column(A, 1), TVector3(-std::sin(S), 0, std::cos(S)), 1e-15, "t");
  ExpectNear(Column(A, 2), TVector3(-std::cos(S), 0, -std::sin(S)), 1e-15, "n");
  ExpectNear(Column(A, 3), TVector3(0, -1, 0), 1e-15, "b");
  // A straight axis has no second derivative: n is (0, 1, 0).
  R.AxisType = atLine;
  GetEndPositionOrientation(R, 0, p, A, nullptr);
  ExpectNear(Column(A, 1), TVector3(1, 0, 0), 0, "t");
  ExpectNear(Column(A, 2), TVector3(0, 1, 0), 0, "n");
  ExpectNear(Column(A, 3), TVector3(0, 0, 1), 0, "b");
}

TEST(PrimitiveRecords, LinkOrientationAndProfile) {
  ILinkRec L;
  L.Points = {"1", "1", "0", "1", "4", "0"};
  L.Radius = "0.5";
  L.GeWidth = "0.2";
  ExpectNear(LinkDirection(L, nullptr), TVector3(0, 3, 0), 0, "direction");
  // d = y; e = x x d = z; columns d x e = x, d, e.
  TMatrix3 A = LinkA01Matrix(L, nullptr);
  ExpectNear(Column(A, 1), TVector3(1, 0, 0), 1e-15, "d x e");
  ExpectNear(Column(A, 2), TVector3(0, 1, 0), 1e-15, "d");
  ExpectNear(Column(A, 3), TVector3(0, 0, 1), 1e-15, "e");
  // Along x, x x d is too short: e = d x y = (0, 0, 1) stays, d x e = -y.
  L.Points = {"", "", "", "2", "", ""};
  A = LinkA01Matrix(L, nullptr);
  ExpectNear(Column(A, 1), TVector3(0, -1, 0), 1e-15, "d x e along x");
  ExpectNear(Column(A, 3), TVector3(0, 0, 1), 1e-15, "e along x");
  // Location plane 3: turned a right angle about the second axis.
  L.LocationPlane = 3;
  const TMatrix3 B = LinkA01Matrix(L, nullptr);
  ExpectNear(Column(B, 1), Column(A, 3).mul_r(-1), 1e-15, "plane 3 first axis");
  ExpectNear(Column(B, 3), Column(A, 1), 1e-15, "plane 3 third axis");

  L.Points = {"1", "1", "0", "1", "4", "0"};
  auto p = GenerateLinkProfile(L, nullptr);
  EXPECT_EQ(p->Rec.ProfileType, ptUser2D);
  EXPECT_EQ(p->Rec.AxisType, atLine);
  EXPECT_DOUBLE_EQ(p->Rec.AxisScaleX, 0.2);
  EXPECT_EQ(p->Rec.AxisScaleY, 1);
  EXPECT_EQ(p->Rec.AxisDiscret, 2);
  EXPECT_EQ(p->Rec.ProfileDiscret, 40);
  EXPECT_TRUE(p->Rec.Lids);
  const std::pair<double, double> nodes[] = {{0, -0.5}, {3, -0.5}, {3.5, 0}, {3, 0.5}, {0, 0.5}, {0, -0.5}};
  ASSERT_EQ(p->Plot->Count(), 6);
  EXPECT_TRUE(p->Plot->Closed());
  for (int k = 0; k < 6; ++k) {
    EXPECT_NEAR(p->Plot->GetItem(k)->X(), nodes[k].first, 1e-12) << k;
    EXPECT_NEAR(p->Plot->GetItem(k)->Y(), nodes[k].second, 1e-12) << k;
    const bool arc = k == 2 || k == 3 || k == 5;
    EXPECT_EQ(p->Plot->GetItem(k)->CurveClass() == curves::TCircle::StaticClass(), arc) << k;
  }
}

TEST(PrimitiveRecords, PlateValuesAndProfile) {
  // A right triangle: alpha 90 degrees at the first corner, beta 45 at the
  // second.
  IPlateRec P;
  P.Points = {"1", "1", "1", "3", "1", "1", "1", "3", "1"};
  P.Radius = "0.1";
  P.GeWidth = "0.05";
  TPlateValues V;
  RefreshPlateValues(P, nullptr, V);
  EXPECT_NEAR(V.Alpha, Pi / 2, 1e-15);
  EXPECT_NEAR(V.Beta, Pi / 4, 1e-15);
  ExpectNear(Column(V.A01, 1), TVector3(0, 0, 1), 1e-15, "normal");
  ExpectNear(Column(V.A01, 2), TVector3(1, 0, 0), 1e-15, "first side");
  ExpectNear(Column(V.A01, 3), TVector3(0, 1, 0), 1e-15, "in-plane normal");
  ExpectNear(V.Num_dR2, TVector3(0, 0, 2), 1e-15, "second side in the plate frame");
  ExpectNear(V.Num_dR3, TVector3(-2, 2, 0), 1e-15, "third side");
  EXPECT_DOUBLE_EQ(V.NumRadius, 0.1);
  EXPECT_DOUBLE_EQ(V.NumWidth, 0.05);

  auto p = GeneratePlateProfile(V);
  ASSERT_EQ(p->Plot->Count(), 9);
  const double R = 0.1, b = Pi / 4, a = Pi / 2, h = Pi / 2 - b / 2, g = (a - b + Pi) / 2;
  const std::pair<double, double> nodes[] = {{0, -R},
                                             {2, -R},
                                             {2 + R * std::sin(h), -R * std::cos(h)},
                                             {2 + R * std::sin(b), R * std::cos(b)},
                                             {R * std::sin(b), 2 + R * std::cos(b)},
                                             {R * std::cos(g), 2 + R * std::sin(g)},
                                             {-R * std::sin(a), 2 + R * std::cos(a)},
                                             {-R * std::sin(a), R * std::cos(a)},
                                             {0, -R}};
  // The plot keeps its nodes to 8 significant digits.
  for (int k = 0; k < 9; ++k) {
    EXPECT_NEAR(p->Plot->GetItem(k)->X(), nodes[k].first, 1e-7) << k;
    EXPECT_NEAR(p->Plot->GetItem(k)->Y(), nodes[k].second, 1e-7) << k;
    const bool arc = k == 2 || k == 3 || k == 5 || k == 6 || k == 8;
    EXPECT_EQ(p->Plot->GetItem(k)->CurveClass() == curves::TCircle::StaticClass(), arc) << k;
  }
  EXPECT_DOUBLE_EQ(p->Rec.AxisScaleX, 0.05);

  // Three corners on a line keep the previous angles, frame and side.
  const TPlateValues before = V;
  P.Points = {"0", "0", "0", "1", "1", "1", "2", "2", "2"};
  RefreshPlateValues(P, nullptr, V);
  EXPECT_EQ(V.Alpha, before.Alpha);
  EXPECT_EQ(V.Beta, before.Beta);
  EXPECT_TRUE(V.A01.is_equal(before.A01));
  EXPECT_EQ(V.Num_dR2, before.Num_dR2);
  ExpectNear(V.Num_dR1, TVector3(1, 1, 1), 0, "the corners themselves are new");
}

TEST(PrimitiveRecords, PointInFaceXYCountsEdgesAsInside) {
  // The unit square as one face, walked either way.
  DsplRec M;
  M.apnt = {TVector3(0, 0, 0), TVector3(1, 0, 0), TVector3(1, 1, 0), TVector3(0, 1, 0)};
  M.npnt = 4;
  DpolyRec up, down;
  up.seite = down.seite = 4;
  up.d_npntp = down.d_npntp = 4;
  up.d_apntp = {1, 2, 3, 4};
  down.d_apntp = {4, 3, 2, 1};
  M.apoly = {up, down};
  M.npoly = 2;
  struct Case {
    double x, y;
    bool in;
  } cases[] = {{0.5, 0.5, true}, {0, 0.5, true},  {1, 1, true},    {0.5, 0, true},
               {1.01, 0.5, false}, {0.5, -0.01, false}, {-1e-9, 0.3, false}};
  for (int face = 1; face <= 2; ++face)
    for (const Case& c : cases)
      EXPECT_EQ(PointInFaceXY(c.x, c.y, M, face, 1.0), c.in) << face << " (" << c.x << ", " << c.y << ")";
  // Scaled vertices: the square becomes 2 x 2.
  EXPECT_TRUE(PointInFaceXY(2, 2, M, 1, 2.0));
  EXPECT_FALSE(PointInFaceXY(2.01, 2, M, 2, 2.0));
}

TEST(PrimitiveRecords, AscMeshExtentAndScaling) {
  IASCRec A;
  A.VertexArray = {TVector3(-1, 0, 2), TVector3(3, 4, 5), TVector3(0, -2, -1)};
  double r = 0;
  ExpectNear(GetASCMeshExtent(A, r), TVector3(4, 6, 6), 0, "extents");
  EXPECT_DOUBLE_EQ(r, 5);
  SetASCMeshExtent(A, 1, 3);  // y extent 6 -> 3
  ExpectNear(GetASCMeshExtent(A, r), TVector3(4, 3, 6), 1e-15, "y halved");
  SetASCMeshExtent(A, 3, 10);  // radius becomes 10
  GetASCMeshExtent(A, r);
  EXPECT_NEAR(r, 10, 1e-12);
  // Vertices all on the z axis: no radius, nothing changes.
  IASCRec Z;
  Z.VertexArray = {TVector3(0, 0, 1), TVector3(0, 0, 3)};
  SetASCMeshExtent(Z, 3, 7);
  SetASCMeshExtent(Z, 0, 7);  // zero x extent: nothing either
  ExpectNear(Z.VertexArray[1], TVector3(0, 0, 3), 0, "unchanged");
  SetASCMeshExtent(Z, 2, 4);
  ExpectNear(Z.VertexArray[1], TVector3(0, 0, 6), 1e-15, "z extent 2 -> 4");
  IASCRec empty;
  ExpectNear(GetASCMeshExtent(empty, r), TVector3(0.0), 0, "empty");
  EXPECT_EQ(r, 0);
}

}  // namespace
}  // namespace zq::graphics
