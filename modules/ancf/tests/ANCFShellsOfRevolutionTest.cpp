// The flexible annulus, torus and shell of revolution: mesh numbering,
// edges and fixations, the corrections of bad radii, the refresh rules,
// nodes on their surfaces, the picture's mesh, and areas, volumes and
// masses against their closed forms.

#include <gtest/gtest.h>

#include <set>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <variant>
#include <vector>

#include "graphics/GraphicElement.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "modules/ancf/ANCFAnnulus.h"
#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/ANCFShellOfRevolution.h"
#include "modules/ancf/tests/ANCFSimTestSupport.h"

using namespace zq;
using namespace zq::modules::ancf;
using namespace zq::modules::ancf::testing;

namespace {

const double Pi = 3.14159265358979323846;

// A number as the parameter text, '.' whatever the locale.
std::string FormatG(double x) {
  char b[40];
  std::snprintf(b, sizeof b, "%.17g", x);
  return b;
}

// An input element of the kind with the parameters given as texts, and the
// flexible body made from it.
template <class TBody>
struct TShellFixture {
  TMessages Messages;
  model::TZQMBSObject Model{nullptr};
  TANCFBody* Inp = nullptr;
  TANCFBodyHost Host;
  std::unique_ptr<TBody> Body;
  int MeshChanges = 0;

  TShellFixture(TANCFBodyType Kind, const std::vector<std::string>& Values) {
    Inp = new TANCFBody(&Model);
    Inp->SetName("Shell");
    Inp->SetANCFBodyType(Kind);
    Set(Values);
    Host.InpANCFBody = Inp;
    Host.OnMeshChanged = [this] { ++MeshChanges; };
    Body = std::make_unique<TBody>(&Host);
    Body->UseGravity = false;
  }
  ~TShellFixture() {
    Body.reset();
    delete Inp;
  }
  void Set(const std::vector<std::string>& Values) {
    model::TParameterList& p = *Inp->ANCFBodyParam()->ParameterList;
    for (size_t i = 0; i < Values.size(); ++i) p.SetParameterEx(int(i), Values[i]);
  }
  TBody& B() { return *Body; }
  graphics::IASCRec& Asc() { return std::get<graphics::IASCRec>(Body->ANCFBodyGE->inpelem); }
  std::vector<int> NodesOf(int Element) const {
    std::vector<int> r;
    for (const TANCFNode* n : Body->GetElement(Element)->ENodes) r.push_back(n->Index);
    return r;
  }
  // The enclosed volume of the picture's triangles (divergence theorem).
  double MeshVolume() {
    double v = 0;
    for (const auto& t : Asc().TriangleArray) {
      const TVector3& a = Asc().VertexArray[size_t(t.i1 - 1)];
      const TVector3& b = Asc().VertexArray[size_t(t.i2 - 1)];
      const TVector3& c = Asc().VertexArray[size_t(t.i3 - 1)];
      v += a.mul(b.x(c)) / 6;
    }
    return v;
  }
  double MeshArea() {
    double s = 0;
    for (const auto& t : Asc().TriangleArray) {
      const TVector3& a = Asc().VertexArray[size_t(t.i1 - 1)];
      const TVector3& b = Asc().VertexArray[size_t(t.i2 - 1)];
      const TVector3& c = Asc().VertexArray[size_t(t.i3 - 1)];
      s += (b - a).x(c - a).abs() / 2;
    }
    return s;
  }
};

using TAnnulusFixture = TShellFixture<TANCFAnnulus>;
using TTorusFixture = TShellFixture<TANCFTorus>;
using TSRFixture = TShellFixture<TANCFSR>;

// Ri, Ro, L, H, Phi0, Phi1, Nr, Nphi.
std::vector<std::string> Annulus(double Ri, double Ro, double L, double Phi0, double Phi1, int Nr, int Nphi,
                                 double H = 0.01) {
  auto n = [](double v) { return FormatG(v); };
  return {n(Ri), n(Ro), n(L), n(H), n(Phi0), n(Phi1), std::to_string(Nr), std::to_string(Nphi)};
}

// RPhi, RAlpha, H, Phi0, Phi1, Alpha0, Alpha1, NPhi, NAlpha.
std::vector<std::string> Torus(double RPhi, double RAlpha, int NPhi, int NAlpha, double Alpha1 = 360) {
  auto n = [](double v) { return FormatG(v); };
  return {n(RPhi), n(RAlpha), "0.01", "0", "360", "0", n(Alpha1), std::to_string(NPhi), std::to_string(NAlpha)};
}

int Warnings(const TMessages& m) {
  int k = 0;
  for (const auto& r : m.Shown) k += r.Type == platform::mtWarning;
  return k;
}

// ---------------------------------------------------------------------------
// Annulus
// ---------------------------------------------------------------------------

// A full ring of 2 x 8 elements: 24 nodes (ring 8 is ring 0), 16 elements;
// element (7, 1) closes the ring over nodes (0, 1), (0, 2), (7, 2), (7, 1).
TEST(ANCFAnnulus, PeriodicRingNumbering) {
  TAnnulusFixture f(ancfCone, Annulus(0.1, 0.3, 0, 0, 360, 2, 8));
  f.B().RefreshExpressions(false);
  EXPECT_TRUE(f.B().Periodic);
  EXPECT_EQ(f.B().NBodyNodes(), 24);
  EXPECT_EQ(f.B().Elements.size(), 16u);
  EXPECT_EQ(f.NodesOf(7 * 2 + 1), (std::vector<int>{0 * 3 + 1, 0 * 3 + 2, 7 * 3 + 2, 7 * 3 + 1}));
  EXPECT_EQ(f.NodesOf(0), (std::vector<int>{3, 4, 1, 0}));
  EXPECT_EQ(f.B().TemplateList.size(), 2u);
  EXPECT_EQ(f.B().GetElement(15)->ETemplate(), f.B().TemplateList[1].get());
  // Edges 3 and 4 do not exist on a full ring.
  const struct {
    int edge;
    bool enabled;
    const char* name;
  } edges[] = {{1, true, "Edge Ri"}, {2, true, "Edge Ro"}, {3, false, "Edge Phi-"}, {4, false, "Edge Phi+"},
               {0, false, ""},       {5, false, ""}};
  for (const auto& e : edges) {
    EXPECT_EQ(f.B().GetEdgeConditionEnabled(e.edge), e.enabled) << e.edge;
    EXPECT_EQ(f.B().GetEdgeName(e.edge), e.name) << e.edge;
  }
  std::vector<int> outer;
  for (int i = 0; i < 8; ++i) outer.push_back(i * 3 + 2);
  EXPECT_EQ(f.B().EdgeNodes(2), outer);
}

// A quarter sector: edges 3 and 4 exist; edge 3 fixed gives one bushing a
// node of ring 0.
TEST(ANCFAnnulus, FixedEdgesOfASector) {
  const struct {
    int edge;
    std::vector<int> nodes;
  } cases[] = {{3, {0, 1, 2, 3, 4}}, {4, {30, 31, 32, 33, 34}}, {1, {0, 5, 10, 15, 20, 25, 30}},
               {2, {4, 9, 14, 19, 24, 29, 34}}};
  for (const auto& c : cases) {
    TAnnulusFixture f(ancfCone, Annulus(0.1, 0.3, 0, 0, 90, 4, 6));
    f.B().SimANCFParameters()->SetEdgeCondition(c.edge, ecFixed);
    f.B().RefreshExpressions(false);
    EXPECT_FALSE(f.B().Periodic);
    EXPECT_EQ(f.B().NBodyNodes(), 35);
    EXPECT_EQ(f.B().FixationNodes, c.nodes) << c.edge;
  }
}

// Simply supported edges of a conical sector (Ri 0.1, Ro 0.3, rise 0.1,
// 0 to 90 degrees, 4 x 6): each node's rotation about its edge is left free,
// about the circle's tangent (-sin phi, cos phi, 0) on edges 1 and 2, about
// the cone's generatrix (0.2 cos phi, 0.2 sin phi, 0.1) on edges 3 and 4,
// phi the node's angle.
TEST(ANCFAnnulus, SimplySupportedEdgesOfASector) {
  for (int edge = 1; edge <= 4; ++edge) {
    SCOPED_TRACE(edge);
    TAnnulusFixture f(ancfCone, Annulus(0.1, 0.3, 0.1, 0, 90, 4, 6));
    f.B().SimANCFParameters()->SetEdgeCondition(edge, ecSimplySupported);
    f.B().RefreshExpressions(false);
    const auto& fx = f.B().Fixations;
    ASSERT_EQ(fx.size(), edge <= 2 ? 7u : 5u);
    for (const auto& x : fx) {
      const double phi = (x.Node / 5) * std::numbers::pi / 12;
      TVector3 t = edge <= 2 ? TVector3(-std::sin(phi), std::cos(phi), 0)
                             : TVector3(0.2 * std::cos(phi), 0.2 * std::sin(phi), 0.1).Normalized();
      EXPECT_TRUE(x.Supported) << x.Node;
      EXPECT_NEAR((x.Axis0 - t).abs(), 0, 1e-15) << x.Node;
      EXPECT_NEAR((x.Axis - t).abs(), 0, 1e-15) << x.Node;
    }
  }
}

// Bad radii of a flat annulus are corrected with a warning (no dialog that
// waits); a cone may have any radii.
TEST(ANCFAnnulus, BadRadiiAreCorrectedWithAWarning) {
  const struct {
    double Ri, Ro, L;
    bool warned;
    double R1, R2;
  } cases[] = {{0.5, 0, 0, true, 0.5, 1},    {0.5, 0.2, 0, true, 0.1, 0.2}, {0.3, 0.3, 0, true, 0.15, 0.3},
               {0, 0, 0, true, 0.5, 1},      {0.5, 0.2, 0.1, false, 0.5, 0.2}, {0.1, 0.3, 0, false, 0.1, 0.3}};
  for (const auto& c : cases) {
    TAnnulusFixture f(ancfCone, Annulus(c.Ri, c.Ro, c.L, 0, 90, 2, 4));
    f.B().RefreshExpressions(false);
    EXPECT_EQ(Warnings(f.Messages), c.warned ? 1 : 0) << c.Ri << " " << c.Ro;
    if (c.warned) {
      ASSERT_FALSE(f.Messages.Shown.empty());
      EXPECT_EQ(f.Messages.Shown[0].Text, "The internal radius of annulus must be less than the outer one!");
    }
    EXPECT_DOUBLE_EQ(f.B().R1, c.R1);
    EXPECT_DOUBLE_EQ(f.B().R2, c.R2);
    for (const auto& t : f.B().TemplateList) {
      auto* r = static_cast<TANCFRectangleTemplate*>(t.get());
      EXPECT_TRUE(std::isfinite(r->Epsilon) && r->B > 0) << c.Ri << " " << c.Ro;
    }
    EXPECT_TRUE(f.B().InitError.empty()) << f.B().InitError;
  }
}

// Counts below 1 become 1.
TEST(ANCFAnnulus, CountsBelowOneBecomeOne) {
  TAnnulusFixture f(ancfCone, Annulus(0.1, 0.3, 0, 0, 90, 0, -3));
  f.B().RefreshExpressions(false);
  EXPECT_EQ(f.B().Nr, 1);
  EXPECT_EQ(f.B().Nphi, 1);
  EXPECT_EQ(f.B().NBodyNodes(), 4);
}

// A conical annulus: the cone angle, the templates' chords, and every node
// on the cone z = L (r - Ri)/(Ro - Ri) at its ring's angle.
TEST(ANCFAnnulus, ConeGeometry) {
  const int Nr = 3, Nphi = 12;
  TAnnulusFixture f(ancfCone, Annulus(0.1, 0.3, 0.1, 30, 210, Nr, Nphi));
  f.B().RefreshExpressions(false);
  const double dphi = Pi / Nphi, dr = 0.2 / Nr;
  EXPECT_NEAR(f.B().Theta, std::atan2(0.1, 0.2 * std::cos(dphi / 2)), 1e-15);
  for (int j = 0; j < Nr; ++j) {
    auto* t = static_cast<TANCFRectangleTemplate*>(f.B().TemplateList[size_t(j)].get());
    const double I = 2 * (0.1 + j * dr) * std::sin(dphi / 2), J = 2 * (0.1 + (j + 1) * dr) * std::sin(dphi / 2);
    // The trapezoid's parallel edges are the chords.
    EXPECT_NEAR(t->A * (1 - t->Epsilon / 2), I, 1e-15) << j;
    EXPECT_NEAR(t->A * (1 + t->Epsilon / 2), J, 1e-15) << j;
    EXPECT_NEAR(t->B, std::hypot(dr * std::cos(dphi / 2), 0.1 / Nr), 1e-15) << j;
  }
  for (int i = 0; i <= Nphi; ++i)
    for (int j = 0; j <= Nr; ++j) {
      const TVector3 p = f.B().Nodes[size_t(i * (Nr + 1) + j)].LocalPosition;
      const double r = std::hypot(p._[1], p._[2]);
      EXPECT_NEAR(p._[3], 0.1 * (r - 0.1) / 0.2, 1e-12);
      EXPECT_NEAR(p._[1], r * std::cos(Pi / 6 + i * dphi), 1e-12);
      EXPECT_NEAR(p._[2], r * std::sin(Pi / 6 + i * dphi), 1e-12);
    }
  // Element normals point away from the axis and up the cone's inside: the
  // cone's normal (-sin theta along the radius, cos theta along z).
  for (int i = 0; i < Nphi; ++i) {
    const double phi = Pi / 6 + (i + 0.5) * dphi, th = f.B().Theta;
    const TVector3 want(-std::sin(th) * std::cos(phi), -std::sin(th) * std::sin(phi), std::cos(th));
    EXPECT_LT(MaxAbsDiff(f.B().GetElement(i * Nr)->LocalNormal, want), 1e-12) << i;
  }
  // At rest every element's corners are its nodes.
  for (int e = 0; e < Nr * Nphi; ++e) {
    const TCustomANCFElement* el = f.B().GetElement(e);
    auto* t = static_cast<TANCFRectangleTemplate*>(el->ETemplate());
    for (int k = 0; k < 4; ++k)
      EXPECT_LT(MaxAbsDiff(el->Rf + el->A0f * t->RoiNodes[size_t(k)], el->ENodes[size_t(k)]->Position), 1e-12)
          << e << " " << k;
  }
}

// Only a change of Ro: the geometry is modified (the nodes take their new
// default places) but the mesh is not rebuilt; a count rebuilds it.
TEST(ANCFAnnulus, RefreshRules) {
  TAnnulusFixture f(ancfCone, Annulus(0.1, 0.3, 0, 0, 90, 2, 4));
  f.B().RefreshExpressions(false);
  const int built = f.MeshChanges;
  const TANCFElementTemplate* t0 = f.B().TemplateList[0].get();
  f.B().RefreshExpressions(false);
  EXPECT_FALSE(f.B().GeometryModified);
  f.Set(Annulus(0.1, 0.4, 0, 0, 90, 2, 4));
  f.B().RefreshExpressions(false);
  EXPECT_TRUE(f.B().GeometryModified);
  EXPECT_EQ(f.MeshChanges, built);
  EXPECT_EQ(f.B().TemplateList[0].get(), t0);
  EXPECT_NEAR(f.B().Nodes[2].Position._[1], 0.4, 1e-14);
  f.Set(Annulus(0.1, 0.4, 0, 0, 90, 3, 4));
  f.B().RefreshExpressions(false);
  EXPECT_EQ(f.MeshChanges, built + 1);
  EXPECT_EQ(f.B().NBodyNodes(), 20);
}

// The mass of a flat annulus is rho h times the area of its trapezoids,
// Nphi/2 sin(dphi) (Ro^2 - Ri^2), which tends to pi (Ro^2 - Ri^2).
TEST(ANCFAnnulus, MassAndAreaAgainstClosedForms) {
  const double Ri = 0.2, Ro = 0.5, h = 0.004;
  double lastError = 1;
  for (int Nphi : {8, 32, 128}) {
    TAnnulusFixture f(ancfCone, Annulus(Ri, Ro, 0, 0, 360, 2, Nphi, h));
    f.B().RefreshExpressions(false);
    ASSERT_TRUE(f.B().InitError.empty()) << f.B().InitError;
    const double rho = f.B().SimANCFParameters()->Density();
    const double polygon = Nphi / 2.0 * std::sin(2 * Pi / Nphi) * (Ro * Ro - Ri * Ri);
    EXPECT_NEAR(f.B().GetTotalMass(), rho * h * polygon, 1e-12 * rho * h * polygon) << Nphi;
    f.B().ComputeGO();
    EXPECT_NEAR(f.MeshArea(), polygon, 1e-12) << Nphi;
    const double err = std::fabs(polygon / (Pi * (Ro * Ro - Ri * Ri)) - 1);
    EXPECT_LT(err, lastError / 10) << Nphi;
    lastError = err;
  }
  EXPECT_LT(lastError, 5e-4);
}

// The picture: at NGOStep 0 every vertex is a node (in the body's frame,
// whose origin is the nodes' mean); the counts of the
// mesh for NGOStep 0 and 1.
TEST(ANCFAnnulus, PictureMesh) {
  for (int s : {0, 1}) {
    TAnnulusFixture f(ancfCone, Annulus(0.1, 0.3, 0.05, 0, 360, 2, 3));
    f.B().SimANCFParameters()->SetFEGODiscr(s);
    f.B().RefreshExpressions(false);
    f.B().ComputeGO();
    const int W = (s + 1) * 2 + 1, rows = (s + 1) * 3 + 1;
    ASSERT_EQ(int(f.Asc().VertexArray.size()), W * rows);
    ASSERT_EQ(int(f.Asc().TriangleArray.size()), 2 * (s + 1) * 2 * (s + 1) * 3);
    EXPECT_EQ(f.Asc().TriangleArray[0], (graphics::TIndexTriple{1, 2, W + 1}));
    if (s == 0)
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < W; ++c) {
          const TVector3 want = f.B().A0Frame.T_mul(f.B().Nodes[size_t((r % 3) * 3 + c)].Position - f.B().R0Frame);
          EXPECT_LT(MaxAbsDiff(f.Asc().VertexArray[size_t(c + r * W)], want), 1e-9) << r << "," << c;
        }
  }
}

// ---------------------------------------------------------------------------
// Torus
// ---------------------------------------------------------------------------

// Both directions periodic: 8 x 16 nodes and elements; element (15, 7)
// closes both directions.
TEST(ANCFTorus, PeriodicNumbering) {
  TTorusFixture f(ancfTorus, Torus(0.1, 0.5, 8, 16));
  f.B().RefreshExpressions(false);
  EXPECT_TRUE(f.B().PeriodicS);
  EXPECT_TRUE(f.B().PeriodicAlpha);
  EXPECT_EQ(f.B().NBodyNodes(), 128);
  EXPECT_EQ(f.B().Elements.size(), 128u);
  EXPECT_EQ(f.NodesOf(15 * 8 + 7), (std::vector<int>{15 * 8 + 7, 15 * 8 + 0, 0 * 8 + 0, 0 * 8 + 7}));
  EXPECT_EQ(f.B().TemplateList.size(), 8u);
  // The torus keeps the plain answers for its edges.
  EXPECT_EQ(f.B().GetEdgeName(1), "");
  // An open range of angle adds the last ring.
  TTorusFixture g(ancfTorus, Torus(0.1, 0.5, 8, 4, 90));
  g.B().RefreshExpressions(false);
  EXPECT_FALSE(g.B().PeriodicAlpha);
  EXPECT_EQ(g.B().NBodyNodes(), 8 * 5);
}

TEST(ANCFTorus, ATubeWiderThanItsCentreCircleIsCorrected) {
  const struct {
    double RPhi, RAlpha;
    bool warned;
    double rPhi, rAlpha;
  } cases[] = {{2, 1, true, 0.5, 1}, {1, 1, true, 0.5, 1}, {0.3, 0, true, 0.25, 0.5}, {0.2, 1, false, 0.2, 1}};
  for (const auto& c : cases) {
    TTorusFixture f(ancfTorus, Torus(c.RPhi, c.RAlpha, 4, 6));
    f.B().RefreshExpressions(false);
    EXPECT_EQ(Warnings(f.Messages), c.warned ? 1 : 0) << c.RPhi;
    if (c.warned) EXPECT_EQ(f.Messages.Shown[0].Text, "Radius RPhi of torus must be less than RAlpha!");
    EXPECT_DOUBLE_EQ(f.B().RPhi, c.rPhi);
    EXPECT_DOUBLE_EQ(f.B().RAlpha, c.rAlpha);
    EXPECT_TRUE(f.B().InitError.empty()) << f.B().InitError;
  }
}

// Every node lies on the torus (|(rho - R)^2 + y^2 - r^2| with rho the
// distance from the y axis); element normals are unit normals of the tube
// (along the tube's radius, pointing to its centre line); at rest every
// element's corners are its nodes.
TEST(ANCFTorus, NodesOnTheSurfaceAndFrames) {
  const double r = 0.12, R = 0.5;
  TTorusFixture f(ancfTorus, Torus(r, R, 12, 20));
  f.B().RefreshExpressions(false);
  ASSERT_TRUE(f.B().InitError.empty()) << f.B().InitError;
  for (const TANCFNode& n : f.B().Nodes) {
    const TVector3& p = n.LocalPosition;
    const double rho = std::hypot(p._[1], p._[3]);
    EXPECT_NEAR(std::hypot(rho - R, p._[2]), r, 1e-12);
  }
  for (const auto& e : f.B().Elements) {
    const TVector3 c = e->LocalCenter;
    const double rho = std::hypot(c._[1], c._[3]);
    const TVector3 centre(c._[1] / rho * R, 0, c._[3] / rho * R);
    const TVector3 radial = (c - centre).Normalized();
    EXPECT_NEAR(std::fabs(e->LocalNormal.mul(radial)), 1, 1e-2);
    EXPECT_NEAR(e->LocalNormal.abs(), 1, 1e-14);
    auto* t = static_cast<TANCFRectangleTemplate*>(e->ETemplate());
    for (int k = 0; k < 4; ++k)
      EXPECT_LT(MaxAbsDiff(e->Rf + e->A0f * t->RoiNodes[size_t(k)], e->ENodes[size_t(k)]->Position), 1e-12);
  }
}

// The picture's area and enclosed volume tend to 4 pi^2 R r and
// 2 pi^2 R r^2; the mass is rho h times the elements' area.
TEST(ANCFTorus, AreaVolumeAndMassConverge) {
  const double r = 0.1, R = 0.4, h = 0.01;
  const double area = 4 * Pi * Pi * R * r, volume = 2 * Pi * Pi * R * r * r;
  double lastA = 1, lastV = 1;
  for (int n : {8, 16, 32, 64}) {
    TTorusFixture f(ancfTorus, Torus(r, R, n, 2 * n));
    f.B().RefreshExpressions(false);
    f.B().ComputeGO();
    const double rho = f.B().SimANCFParameters()->Density();
    double elements = 0;
    for (const auto& e : f.B().Elements) {
      auto* t = static_cast<TANCFRectangleTemplate*>(e->ETemplate());
      elements += t->A * t->B;
    }
    EXPECT_NEAR(f.B().GetTotalMass(), rho * h * elements, 1e-12 * rho * h * elements) << n;
    const double eA = std::fabs(f.MeshArea() / area - 1), eV = std::fabs(std::fabs(f.MeshVolume()) / volume - 1);
    // Second order: each doubling takes a quarter of the error.
    EXPECT_LT(eA, lastA / 3.5) << n;
    EXPECT_LT(eV, lastV / 3.5) << n;
    lastA = eA, lastV = eV;
  }
  EXPECT_LT(lastA, 2e-3);
  EXPECT_LT(lastV, 2.5e-3);
}

// NGOStep 1, NPhi 2, NAlpha 3: 5 x 7 vertices and 48 triangles; at NGOStep
// 0 the vertices are the nodes (in the body's frame).
TEST(ANCFTorus, PictureMesh) {
  TTorusFixture f(ancfTorus, Torus(0.1, 0.5, 2, 3));
  f.B().SimANCFParameters()->SetFEGODiscr(1);
  f.B().RefreshExpressions(false);
  f.B().ComputeGO();
  EXPECT_EQ(f.Asc().VertexArray.size(), 35u);
  EXPECT_EQ(f.Asc().TriangleArray.size(), 48u);
  TTorusFixture g(ancfTorus, Torus(0.1, 0.5, 6, 8));
  g.B().SimANCFParameters()->SetFEGODiscr(0);
  g.B().RefreshExpressions(false);
  g.B().ComputeGO();
  const int W = 7;
  for (int r = 0; r <= 8; ++r)
    for (int c = 0; c <= 6; ++c) {
      const TVector3 want = g.B().A0Frame.T_mul(g.B().Nodes[size_t((r % 8) * 6 + c % 6)].Position - g.B().R0Frame);
      EXPECT_LT(MaxAbsDiff(g.Asc().VertexArray[size_t(c + r * W)], want), 1e-9) << r << "," << c;
    }
}

// ---------------------------------------------------------------------------
// Shell of revolution
// ---------------------------------------------------------------------------

// A straight profile from x = 0 to b at radius R: a cylindrical band.
void StraightProfile(TSRFixture& f, double b, double R) {
  auto* p = static_cast<TANCFSRParam*>(f.Inp->ANCFBodyParam());
  ASSERT_TRUE(p->Profile().ReadFromString("0\t" + FormatG(R) + "\n" + FormatG(b) + "\t" + FormatG(R) + "\n"));
}

// H, Alpha0, Alpha1, Np, NAlpha.
std::vector<std::string> SR(double H, double Alpha1, int Np, int NAlpha) {
  return {FormatG(H), "0", FormatG(Alpha1), std::to_string(Np), std::to_string(NAlpha)};
}

TEST(ANCFSR, OpenSectorNumberingAndEdges) {
  TSRFixture f(ancfSR, SR(0.01, 90, 3, 4));
  StraightProfile(f, 0.3, 0.5);
  // The body is made after the profile is set.
  f.Body = std::make_unique<TANCFSR>(&f.Host);
  f.B().RefreshExpressions(false);
  EXPECT_FALSE(f.B().PeriodicAlpha);
  EXPECT_FALSE(f.B().PeriodicS);
  EXPECT_EQ(f.B().NBodyNodes(), 4 * 5);
  EXPECT_EQ(f.NodesOf(1 * 3 + 2), (std::vector<int>{1 * 4 + 2, 1 * 4 + 3, 2 * 4 + 3, 2 * 4 + 2}));
  const char* names[] = {"", "Edge R1", "Edge R2", "Edge Phi-", "Edge Phi+", ""};
  for (int e = 0; e <= 5; ++e) {
    EXPECT_EQ(f.B().GetEdgeName(e), names[e]);
    EXPECT_EQ(f.B().GetEdgeConditionEnabled(e), e >= 1 && e <= 4) << e;
  }
  // Its edges hold their nodes: "Edge R1" the first node of every line
  // round the axis (node a * 4 + 0), "Edge Phi-" the first line (nodes 0..3).
  TSRFixture g(ancfSR, SR(0.01, 90, 3, 4));
  StraightProfile(g, 0.3, 0.5);
  g.Body = std::make_unique<TANCFSR>(&g.Host);
  g.B().SimANCFParameters()->SetEdgeCondition(1, ecFixed);
  g.B().SimANCFParameters()->SetEdgeCondition(3, ecFixed);
  g.B().RefreshExpressions(false);
  const std::set<int> fixed(g.B().FixationNodes.begin(), g.B().FixationNodes.end());
  EXPECT_EQ(fixed, (std::set<int>{0, 1, 2, 3, 4, 8, 12, 16}));
  // The profile's radius is the distance from the axis.
  EXPECT_NEAR(f.B().GetProfileRadius(0.1), 0.5, 1e-15);
  // Nodes on the cylinder of radius 0.5 about y.
  for (const TANCFNode& n : f.B().Nodes) {
    EXPECT_NEAR(std::hypot(n.LocalPosition._[1], n.LocalPosition._[3]), 0.5, 1e-12);
    EXPECT_GE(n.LocalPosition._[2], -1e-15);
    EXPECT_LE(n.LocalPosition._[2], 0.3 + 1e-15);
  }
}

// A full band: mass rho h NAlpha 2R sin(pi/NAlpha) b; a change of H alone
// rebuilds nothing and reaches every template.
TEST(ANCFSR, BandMassAndThicknessChange) {
  const double b = 0.05, R = 0.4;
  const int NAlpha = 64;
  TSRFixture f(ancfSR, SR(0.004, 360, 2, NAlpha));
  StraightProfile(f, b, R);
  f.Body = std::make_unique<TANCFSR>(&f.Host);
  f.B().RefreshExpressions(false);
  ASSERT_TRUE(f.B().InitError.empty()) << f.B().InitError;
  EXPECT_TRUE(f.B().PeriodicAlpha);
  EXPECT_EQ(f.B().NBodyNodes(), 3 * NAlpha);
  const double rho = f.B().SimANCFParameters()->Density();
  const double area = NAlpha * 2 * R * std::sin(Pi / NAlpha) * b;
  EXPECT_NEAR(f.B().GetTotalMass(), rho * 0.004 * area, 1e-12 * rho * 0.004 * area);
  const int built = f.MeshChanges;
  std::vector<const TANCFElementTemplate*> before;
  for (const auto& t : f.B().TemplateList) before.push_back(t.get());
  f.Set(SR(0.006, 360, 2, NAlpha));
  f.B().RefreshExpressions(false);
  EXPECT_EQ(f.MeshChanges, built);
  EXPECT_FALSE(f.B().GeometryModified);
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(f.B().TemplateList[i].get(), before[i]);
    auto* t = static_cast<TANCFShellTemplate*>(f.B().TemplateList[i].get());
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(t->GetTh(k), 0.006);
  }
  EXPECT_NEAR(f.B().GetTotalMass(), rho * 0.006 * area, 1e-12 * rho * 0.006 * area);
}

// A profile that cannot be evaluated (one node) keeps the previous mesh.
TEST(ANCFSR, AnUnusableProfileKeepsTheMesh) {
  TSRFixture f(ancfSR, SR(0.01, 360, 2, 8));
  StraightProfile(f, 0.1, 0.3);
  f.Body = std::make_unique<TANCFSR>(&f.Host);
  f.B().RefreshExpressions(false);
  ASSERT_EQ(f.B().NBodyNodes(), 24);
  auto* p = static_cast<TANCFSRParam*>(f.Inp->ANCFBodyParam());
  ASSERT_TRUE(p->Profile().ReadFromString("0\t0.3\n"));
  f.Messages.Shown.clear();
  f.B().RefreshExpressions(false);
  EXPECT_EQ(f.B().NBodyNodes(), 24);
  EXPECT_EQ(Warnings(f.Messages), 1);
  EXPECT_NEAR(f.B().Nodes[1].LocalPosition._[2], 0.05, 1e-15);
}

// The mesh of type mtPoint follows the profile's nodes and keeps NS at the
// profile's segment count whatever the parameters say.
TEST(ANCFSR, PointMeshFollowsTheProfileNodes) {
  TSRFixture f(ancfSR, SR(0.01, 360, 7, 8));
  auto* p = static_cast<TANCFSRParam*>(f.Inp->ANCFBodyParam());
  ASSERT_TRUE(p->Profile().ReadFromString("0\t0.3\n0.1\t0.35\n0.25\t0.35\n"));
  f.Body = std::make_unique<TANCFSR>(&f.Host);
  f.B().SetMeshType(mtPoint);
  f.B().RefreshExpressions(false);
  EXPECT_EQ(f.B().NS, 2);
  EXPECT_EQ(f.B().NBodyNodes(), 3 * 8);
  const double want[3][2] = {{0, 0.3}, {0.1, 0.35}, {0.25, 0.35}};
  for (int j = 0; j < 3; ++j) {
    const TVector3 q = f.B().Nodes[size_t(j)].LocalPosition;
    EXPECT_NEAR(q._[2], want[j][0], 1e-12) << j;
    EXPECT_NEAR(q._[3], want[j][1], 1e-12) << j;
  }
}

// Profile nodes given as expressions take the model's identifiers: a band
// of width 0.05 at radius "R" has the mass of a band of that radius, and
// follows a change of R (its nodes on the new cylinder).
TEST(ANCFSR, ProfileExpressionsUseTheModelsIdentifiers) {
  const int NAlpha = 16;
  TSRFixture f(ancfSR, SR(0.004, 360, 2, NAlpha));
  model::TIdentifier* R = f.Model.IdentifierList->AddIdentifier("R", 0.4, true, model::posLast, "");
  f.Model.IdentifierList->RefreshNumeric();
  auto* p = static_cast<TANCFSRParam*>(f.Inp->ANCFBodyParam());
  p->ParameterList->SetElOwner(&f.Model);
  ASSERT_TRUE(p->Profile().ReadFromString("0\tR\n0.05\tR\n"));
  ASSERT_EQ(p->Profile().Count(), 2);
  f.Body = std::make_unique<TANCFSR>(&f.Host);
  const double rho = f.B().SimANCFParameters()->Density();
  for (double radius : {0.4, 0.5}) {
    SCOPED_TRACE(radius);
    R->SetValue(radius);
    f.Model.IdentifierList->RefreshNumeric();
    f.B().RefreshExpressions(false);
    ASSERT_TRUE(f.B().InitError.empty()) << f.B().InitError;
    EXPECT_NEAR(f.B().LProfile, 0.05, 1e-15);
    const double want = rho * 0.004 * NAlpha * 2 * radius * std::sin(Pi / NAlpha) * 0.05;
    EXPECT_NEAR(f.B().GetTotalMass(), want, 1e-12 * want);
    for (const TANCFNode& n : f.B().Nodes)
      EXPECT_NEAR(std::hypot(n.LocalPosition._[1], n.LocalPosition._[3]), radius, 1e-12);
  }
}

// The wall given by the profile's points: with equal thickness everywhere
// the templates are those of the plain band (the same roots to 1e-9);
// with the thickness running linearly from h1 to h2 across the band its
// mass is rho NAlpha 2R sin(pi/NAlpha) b (h1 + h2)/2.
TEST(ANCFSR, ThicknessAlongTheProfile) {
  const double b = 0.05, R = 0.4, h = 0.004;
  const int NAlpha = 64;
  auto band = [&](TSRFixture& f, bool alongProfile, double h1, double h2) {
    StraightProfile(f, b, R);
    f.Body = std::make_unique<TANCFSR>(&f.Host);
    if (alongProfile) {
      f.B().SimANCFParameters()->SetIsVarPropertiesAlongPrf(true);
      TShellProfile* sp = f.B().ShellProfile();
      ASSERT_NE(sp, nullptr);
      ASSERT_EQ(sp->Count(), 2);
      sp->Items(0)->h = h1;
      sp->Items(1)->h = h2;
      for (int i = 0; i < 2; ++i) {
        TShellPoint* q = sp->Items(i);
        const TCustomANCFParam& r = *f.B().SimANCFParameters();
        q->E1 = r.EModulus(), q->E2 = r.EModulus2(), q->mu1 = r.PoissonRatio();
        q->G12 = r.SModulus12(), q->G1z = r.SModulus1z(), q->Density = r.Density();
      }
    }
    f.B().RefreshExpressions(false);
    ASSERT_TRUE(f.B().InitError.empty()) << f.B().InitError;
  };
  TSRFixture plain(ancfSR, SR(h, 360, 2, NAlpha)), same(ancfSR, SR(h, 360, 2, NAlpha));
  band(plain, false, 0, 0);
  band(same, true, h, h);
  ASSERT_EQ(plain.B().TemplateList.size(), same.B().TemplateList.size());
  for (size_t i = 0; i < plain.B().TemplateList.size(); ++i) {
    const TANCFElementTemplate& a = *plain.B().TemplateList[i];
    const TANCFElementTemplate& c = *same.B().TemplateList[i];
    ASSERT_EQ(a.Roots.size(), c.Roots.size());
    for (size_t k = 0; k < a.Roots.size(); ++k)
      EXPECT_NEAR(c.Roots[k], a.Roots[k], 1e-9 * std::max(1.0, std::fabs(a.Roots[k]))) << i << " " << k;
    EXPECT_NEAR(c.Mass, a.Mass, 1e-12 * a.Mass);
  }
  const double h1 = 0.002, h2 = 0.006;
  TSRFixture tapered(ancfSR, SR(h, 360, 2, NAlpha));
  band(tapered, true, h1, h2);
  const double rho = tapered.B().SimANCFParameters()->Density();
  const double want = rho * NAlpha * 2 * R * std::sin(Pi / NAlpha) * b * (h1 + h2) / 2;
  EXPECT_NEAR(tapered.B().GetTotalMass(), want, 1e-12 * want);
  // The thickness of the nodes at the band's middle line is the mean.
  auto* t0 = static_cast<TANCFShellTemplate*>(tapered.B().TemplateList[0].get());
  EXPECT_NEAR(t0->GetTh(1), h1, 1e-15);
  EXPECT_NEAR(t0->GetTh(2), (h1 + h2) / 2, 1e-15);
}

}  // namespace
