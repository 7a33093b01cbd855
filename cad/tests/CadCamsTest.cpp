// Cam forces built from the cam sketches of a CAD text.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "cad/tests/CadObjectSupport.h"
#include "cmake/TestPaths.h"
#include "curves/Continuum.h"
#include "model/forces/SpecialForce.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

using namespace zq;
using namespace zq::cad;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

class CadCams : public cadtest::TCadObjectFixture {
 protected:
  void SetUp() override {
    TCadObjectFixture::SetUp();
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    OldHandler = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Messages.push_back(r);
      return platform::TMessageAnswer{platform::mrOk, false};
    });
  }
  void TearDown() override {
    platform::SetMessageHandler(OldHandler);
    TCadObjectFixture::TearDown();
  }
  platform::TMessageHandler OldHandler;
  std::vector<platform::TMessageRequest> Messages;
};

using Edge = std::vector<TVector3>;

std::string EdgeText(const Edge& Points) {
  std::string s = "  edge=";
  for (size_t i = 0; i < Points.size(); ++i)
    for (int c = 1; c <= 3; ++c) s += (i + c > 1 ? "," : "") + FloatToStrGeneral(Points[i][c], 17);
  return s + ";\n";
}

std::string CamText(const std::string& PartName, const std::vector<Edge>& Edges) {
  std::string s = "with cam;\n  part=\"" + PartName + "\";\n";
  for (const Edge& e : Edges) s += EdgeText(e);
  return s;
}

// Parts "Base" and "Disc" and the cam sketches given.
std::string CamModel(const std::string& Cams) {
  return "with main;\n  scinertia=global;\n" + cadtest::Part("Base", "0,0,0, 1, 0,0,0,0,0,0", true) +
         cadtest::Part("Disc", "1,2,1, 1, 0,0,0,0,0,0") + Cams + "with end;\n";
}

model::TCamForce* CamOf(model::TSpecialFrc* F) { return dynamic_cast<model::TCamForce*>(F->SFrcData()); }

struct TNode {
  double X, Y;
};

std::vector<TNode> Nodes(const curves::TCustomContinuum& C) {
  std::vector<TNode> n;
  for (int i = 0; i < C.Count(); ++i) n.push_back({C.GetItem(i)->X(), C.GetItem(i)->Y()});
  return n;
}

// The corners of a square of side 2 about the centre (1, 2, 1), in the
// plane across axis k, in the turning sense that gives the normal +e_k
// (Sign 1) or -e_k (Sign -1) from its first two corners.
std::vector<TVector3> Square(int K, int Sign) {
  const TVector3 c(1, 2, 1);
  const int a = K % 3 + 1, b = (K + 1) % 3 + 1;  // e_a × e_b = e_k
  std::vector<TVector3> corners;
  const double u[4] = {-1, 1, 1, -1}, v[4] = {-1, -1, 1, 1};
  for (int i = 0; i < 4; ++i) {
    TVector3 p = c;
    p[a] += u[i];
    p[b] += v[i];
    corners.push_back(p);
  }
  if (Sign < 0) std::swap(corners[1], corners[3]);
  return corners;
}

// A square sketch whose edges are given out of order is chained before its
// nodes are taken; its plane sets the cam's normal and rotation.
TEST_F(CadCams, SquareSketchesGiveTheirNormalRotationAndClosedProfile) {
  struct TCase {
    int K, Sign;
    TMatrix3 A01;  // turns x into the normal
  };
  TMatrix3 identity(1.0), minusX(0.0), plusZ(0.0), plusY(0.0);
  // 180° about y.
  minusX._[1][1] = -1, minusX._[2][2] = 1, minusX._[3][3] = -1;
  // 90° about -y: x to z, z to -x.
  plusZ._[3][1] = 1, plusZ._[2][2] = 1, plusZ._[1][3] = -1;
  // 90° about z: x to y, y to -x.
  plusY._[2][1] = 1, plusY._[1][2] = -1, plusY._[3][3] = 1;
  const TCase cases[] = {{1, 1, identity}, {1, -1, minusX}, {3, 1, plusZ}, {2, 1, plusY}};
  for (const TCase& c : cases) {
    SCOPED_TRACE("axis " + std::to_string(c.K) + " sign " + std::to_string(c.Sign));
    const std::vector<TVector3> p = Square(c.K, c.Sign);
    // Edges A-B, C-D, D-A, B-C.
    const std::vector<Edge> edges = {{p[0], p[1]}, {p[2], p[3]}, {p[3], p[0]}, {p[1], p[2]}};
    TZQCADObject m;
    ASSERT_TRUE(m.ReadZQCadFile(CamModel(CamText("Disc", edges)), true, false));
    ASSERT_EQ(m.SFrcList.Count(), 1);
    model::TSpecialFrc* f = m.SFrcList[0];
    EXPECT_EQ(f->Name(), "Cam");
    EXPECT_EQ(f->SFrcType(), model::sfrcCam);
    EXPECT_EQ(f->Body1(), m.GetBodyForPartName("Disc"));
    EXPECT_EQ(f->Body2(), nullptr);
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(StrToFloatDef(f->GetAttachmentPoint(1, k), 1e9), TVector3(1, 2, 1)[k], 1e-12);
    model::TCamForce* cam = CamOf(f);
    ASSERT_NE(cam, nullptr);
    EXPECT_FALSE(cam->CamProfileFromBodyGo);
    TVector3 n(0.0);
    n[c.K] = c.Sign;
    EXPECT_NEAR((cam->Normal[1] - n).abs(), 0, 1e-12);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_NEAR(cam->A01Cam._[i][j], c.A01._[i][j], 1e-12) << i << j;
    // Nodes A, B, C, D and A again as seen in the cam plane: y and z of
    // A01ᵀ (p - c). Every corner stays a node through a refresh of the
    // closed profile.
    TMatrix3 back = c.A01;
    back.Transpose();
    const std::vector<TVector3> order = {p[0], p[1], p[2], p[3], p[0]};
    cam->CamProfile->Refresh();
    const std::vector<TNode> nodes = Nodes(*cam->CamProfile);
    ASSERT_EQ(nodes.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
      const TVector3 local = back * (order[i] - TVector3(1, 2, 1));
      EXPECT_NEAR(local[1], 0, 1e-12);
      EXPECT_NEAR(nodes[i].X, local[2], 1e-12) << i;
      EXPECT_NEAR(nodes[i].Y, local[3], 1e-12) << i;
    }
    EXPECT_TRUE(cam->CamProfile->Closed());
    EXPECT_TRUE(Messages.empty());
  }
}

// A sketch of 100 points on a circle becomes 30 nodes evenly spread round
// it: on a circle, equal steps of the chord-length coordinate are equal
// angles, from the start round to the start again.
TEST_F(CadCams, LongProfilesAreResampledToThirtyEvenNodes) {
  const double r = 0.05, pi = 3.14159265358979323846;
  Edge circle;
  for (int k = 0; k <= 100; ++k) {
    const double t = 2 * pi * k / 100;
    circle.push_back(TVector3(0.3 + r * std::cos(t), 0.1, -0.2 + r * std::sin(t)));
  }
  TZQCADObject m;
  ASSERT_TRUE(m.ReadZQCadFile(CamModel(CamText("Disc", {circle})), true, false));
  ASSERT_EQ(m.SFrcList.Count(), 1);
  model::TCamForce* cam = CamOf(m.SFrcList[0]);
  ASSERT_NE(cam, nullptr);
  for (int k = 1; k <= 3; ++k)
    EXPECT_NEAR(StrToFloatDef(m.SFrcList[0]->GetAttachmentPoint(1, k), 1e9), TVector3(0.3, 0.1, -0.2)[k], 1e-12);
  // (p0 - c) × (p1 - c) points along -y: A01 turns x into -y.
  EXPECT_NEAR((cam->Normal[1] - TVector3(0, -1, 0)).abs(), 0, 1e-12);
  EXPECT_NEAR((cam->A01Cam * TVector3(1, 0, 0) - TVector3(0, -1, 0)).abs(), 0, 1e-12);
  const std::vector<TNode> nodes = Nodes(*cam->CamProfile);
  ASSERT_EQ(nodes.size(), 30u);
  EXPECT_TRUE(cam->CamProfile->Closed());
  TMatrix3 back = cam->A01Cam;
  back.Transpose();
  // The first node is where the circle starts, the last where it ends (the
  // start again). The spline's free ends leave the nodes next to them a few
  // millionths of r off.
  const double first = 0, span = 2 * pi;
  for (size_t k = 0; k < nodes.size(); ++k) {
    const double t = first + span * double(k) / 29;
    const TVector3 local = back * (TVector3(r * std::cos(t), 0, r * std::sin(t)));
    EXPECT_NEAR(nodes[k].X, local[2], 1e-5 * r) << k;
    EXPECT_NEAR(nodes[k].Y, local[3], 1e-5 * r) << k;
  }
  EXPECT_NEAR(nodes.front().X, (back * TVector3(r, 0, 0))[2], 1e-9);
  EXPECT_EQ(nodes.back().X, nodes.front().X);
  EXPECT_EQ(nodes.back().Y, nodes.front().Y);
}

// Two sketches: two cams, named as the model names new special forces from
// "Cam", each on the body of its own part.
TEST_F(CadCams, TwoSketchesGiveTwoNamedCams) {
  const std::vector<TVector3> p = Square(3, 1);
  const std::vector<Edge> edges = {{p[0], p[1]}, {p[1], p[2]}, {p[2], p[3]}, {p[3], p[0]}};
  TZQCADObject m;
  ASSERT_TRUE(m.ReadZQCadFile(CamModel(CamText("Disc", edges) + CamText("Base", edges)), true, false));
  ASSERT_EQ(m.SFrcList.Count(), 2);
  EXPECT_EQ(m.SFrcList[0]->Name(), "Cam");
  EXPECT_EQ(m.SFrcList[1]->Name(), "Cam1");
  EXPECT_EQ(m.SFrcList[0]->Body1(), m.GetBodyForPartName("Disc"));
  EXPECT_EQ(m.SFrcList[1]->Body1(), m.GetBodyForPartName("Base"));
  // The sketches keep their points as read.
  EXPECT_EQ(m.Cams[0]->EdgeList[0]->FirstPoint()[1], p[0][1]);
}

// The first two points in line with the centre span no plane: the first
// pair that does gives the normal, and nothing is NaN.
TEST_F(CadCams, FirstPointsInLineWithTheCentreTakeTheNextPair) {
  // A diameter along x, then round through +y and -y: the centre is the
  // origin, in line with the diameter's ends.
  const TVector3 w(-1, 0, 0), e(1, 0, 0), n(0, 1, 0), s(0, -1, 0);
  const std::vector<Edge> edges = {{w, e}, {e, n}, {n, s}, {s, w}};
  TZQCADObject m;
  ASSERT_TRUE(m.ReadZQCadFile(CamModel(CamText("Disc", edges)), true, false));
  ASSERT_EQ(m.SFrcList.Count(), 1);
  model::TCamForce* cam = CamOf(m.SFrcList[0]);
  // (w - 0) × (n - 0) = -z.
  EXPECT_NEAR((cam->Normal[1] - TVector3(0, 0, -1)).abs(), 0, 1e-12);
  for (const TNode& node : Nodes(*cam->CamProfile)) {
    EXPECT_FALSE(std::isnan(node.X));
    EXPECT_FALSE(std::isnan(node.Y));
  }
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_FALSE(std::isnan(cam->A01Cam._[i][j]));
  EXPECT_TRUE(Messages.empty());
}

// Sketches that span no plane make no cam and say so with their part's
// name: all points on one line, and edges of one point each (no centre).
TEST_F(CadCams, SketchesWithoutAPlaneMakeNoCamAndWarn) {
  const std::vector<Edge> line = {{TVector3(0, 0, 0), TVector3(1, 1, 0)}, {TVector3(1, 1, 0), TVector3(3, 3, 0)},
                                  {TVector3(3, 3, 0), TVector3(0, 0, 0)}};
  TZQCADObject m;
  ASSERT_TRUE(m.ReadZQCadFile(CamModel(CamText("Disc", line)), true, false));
  EXPECT_EQ(m.SFrcList.Count(), 0);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Type, platform::mtWarning);
  EXPECT_EQ(Messages[0].Text, Format(base::LocalisedStrings(2481), {"Disc"}));
  EXPECT_NE(Messages[0].Text.find("Disc"), std::string::npos);

  // Edges of one point cannot be written as records: they are handed over
  // as the sketch list holds them.
  auto* dots = new TCadCam(&m);
  dots->PartName = "Base";
  for (const TVector3& p : {TVector3(0, 0, 0), TVector3(1, 0, 0), TVector3(0, 1, 0)}) {
    auto edge = std::make_unique<TZQEdge>();
    edge->PartName = "Base";
    edge->Points = {p[1], p[2], p[3]};
    dots->EdgeList.push_back(std::move(edge));
  }
  m.Cams.Clear();
  m.Cams.Add(dots);
  Messages.clear();
  m.GetCams();
  EXPECT_EQ(m.SFrcList.Count(), 0);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].Text.find("Base"), std::string::npos);
}

}  // namespace
