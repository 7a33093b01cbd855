// The rectangular flexible plate: mesh numbering, edges and their fixation,
// the refresh rules (what a change of counts, sizes or thickness rebuilds),
// counts below 1, the switch to triangles and back, and the picture's mesh.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "graphics/GraphicElement.h"
#include "model/object/ZQMBSObject.h"
#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/ANCFPlate.h"
#include "modules/ancf/tests/ANCFSimTestSupport.h"

using namespace zq;
using namespace zq::modules::ancf;
using namespace zq::modules::ancf::testing;

namespace {

// An input plate element and the flexible body made from it.
struct TPlateFixture {
  TMessages Messages;
  model::TZQMBSObject Model{nullptr};
  TANCFBody* Inp = nullptr;
  TANCFBodyHost Host;
  std::unique_ptr<TRectangleANCFPlate> Body;
  int MeshChanges = 0;

  TPlateFixture(const std::string& A, const std::string& B, const std::string& H, const std::string& NX,
                const std::string& NY) {
    Inp = new TANCFBody(&Model);
    Inp->SetName("Strip");
    Set(A, B, H, NX, NY);
    Host.InpANCFBody = Inp;
    Host.OnMeshChanged = [this] { ++MeshChanges; };
    Body = std::make_unique<TRectangleANCFPlate>(&Host);
  }
  ~TPlateFixture() {
    Body.reset();
    delete Inp;
  }
  void Set(const std::string& A, const std::string& B, const std::string& H, const std::string& NX,
           const std::string& NY) {
    model::TParameterList& p = *Inp->ANCFBodyParam()->ParameterList;
    const std::string v[5] = {A, B, H, NX, NY};
    for (int i = 0; i < 5; ++i) p.SetParameterEx(i, v[i]);
  }
  TRectangleANCFPlate& P() { return *Body; }
  graphics::IASCRec& Asc() { return std::get<graphics::IASCRec>(Body->ANCFBodyGE->inpelem); }
};

// Mesh 3 x 2 of a 1.5 x 0.8 plate: node (k, j) = k + 4j at (-0.75 + 0.5k,
// -0.4 + 0.4j); element i + 3a holds (i, a), (i, a+1), (i+1, a+1), (i+1, a).
TEST(ANCFPlate, NumberingOfNodesAndElements) {
  TPlateFixture f("1.5", "0.8", "0.01", "3", "2");
  f.P().RefreshExpressions(false);
  TRectangleANCFPlate& p = f.P();
  ASSERT_EQ(p.NA, 3);
  ASSERT_EQ(p.NB, 2);
  ASSERT_EQ(p.NBodyNodes(), 12);
  ASSERT_EQ(int(p.Elements.size()), 6);
  for (int j = 0; j <= 2; ++j)
    for (int k = 0; k <= 3; ++k) {
      const TVector3 x = p.Nodes[size_t(k + 4 * j)].LocalPosition;
      EXPECT_LT(MaxAbsDiff(x, TVector3(-0.75 + 0.5 * k, -0.4 + 0.4 * j, 0)), 1e-15) << k << "," << j;
    }
  const struct {
    int element, n0, n1, n2, n3;
  } cells[] = {{0, 0, 4, 5, 1}, {2, 2, 6, 7, 3}, {4, 5, 9, 10, 6}, {5, 6, 10, 11, 7}};
  for (const auto& c : cells) {
    const TCustomANCFElement* e = p.GetElement(c.element);
    ASSERT_EQ(e->ENodes.size(), 4u);
    const int want[4] = {c.n0, c.n1, c.n2, c.n3};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(e->ENodes[size_t(k)]->Index, want[k]) << c.element << " " << k;
    EXPECT_EQ(e->ETemplate(), p.RectangleTemplate);
  }
  // One template of the cell's size; the plate's mass from the record's
  // density.
  ASSERT_EQ(p.TemplateList.size(), 1u);
  EXPECT_DOUBLE_EQ(p.RectangleTemplate->A, 0.5);
  EXPECT_DOUBLE_EQ(p.RectangleTemplate->B, 0.4);
  const double rho = p.SimANCFParameters()->Density();
  EXPECT_NEAR(p.GetTotalMass(), rho * 1.5 * 0.8 * 0.01, 1e-9 * rho * 1.5 * 0.8 * 0.01);
  // The nodes are in their reference places, at rest.
  for (const TANCFNode& n : p.Nodes) EXPECT_LT(MaxAbsDiff(n.Position, n.LocalPosition), 1e-14);
  // Node 5 lies in elements 0, 1, 3 and 4.
  EXPECT_EQ(p.Nodes[5].Elements->size(), 4u);
}

TEST(ANCFPlate, EdgesTheirNamesAndNodes) {
  TPlateFixture f("1.5", "0.8", "0.01", "3", "2");
  f.P().RefreshExpressions(false);
  const struct {
    int edge;
    const char* name;
    std::vector<int> nodes;
  } cases[] = {{1, "Edge X-", {0, 1, 2, 3}},
               {2, "Edge X+", {8, 9, 10, 11}},
               {3, "Edge Y-", {0, 4, 8}},
               {4, "Edge Y+", {3, 7, 11}},
               {0, "", {}},
               {5, "", {}}};
  for (const auto& c : cases) {
    EXPECT_EQ(f.P().GetEdgeName(c.edge), c.name) << c.edge;
    EXPECT_EQ(f.P().EdgeNodes(c.edge), c.nodes) << c.edge;
  }
  // The edge nodes lie on their edge.
  for (int n : f.P().EdgeNodes(2)) EXPECT_DOUBLE_EQ(f.P().Nodes[size_t(n)].LocalPosition._[2], 0.4);
  for (int n : f.P().EdgeNodes(4)) EXPECT_DOUBLE_EQ(f.P().Nodes[size_t(n)].LocalPosition._[1], 0.75);
}

// Fixed and simply supported edges fix their nodes; the corner of two fixed
// edges is fixed twice; a free edge fixes nothing. A fixed edge holds its
// nodes' rotations, a simply supported one leaves their rotation about the
// edge free: x for edges 1 and 2, y for edges 3 and 4.
TEST(ANCFPlate, FixedEdgesFixTheirNodes) {
  TPlateFixture f("1.5", "0.8", "0.01", "3", "2");
  TRectangleANCFPlate& p = f.P();
  p.RefreshExpressions(false);
  EXPECT_TRUE(p.FixationNodes.empty());
  p.SetEdgeCondition(1, ecFixed);
  EXPECT_EQ(p.FixationNodes, (std::vector<int>{0, 1, 2, 3}));
  p.SetEdgeCondition(3, ecSimplySupported);
  EXPECT_EQ(p.FixationNodes, (std::vector<int>{0, 1, 2, 3, 0, 4, 8}));
  ASSERT_EQ(p.Fixations.size(), 7u);
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(p.Fixations[i].Supported, i >= 4) << i;
    if (i >= 4) EXPECT_EQ(p.Fixations[i].Axis0, TVector3(0, 1, 0)) << i;
  }
  p.SetEdgeCondition(1, ecFree);
  EXPECT_EQ(p.FixationNodes, (std::vector<int>{0, 4, 8}));
  p.SetEdgeCondition(2, ecSimplySupported);
  ASSERT_EQ(p.Fixations.size(), 7u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(p.Fixations[i].Supported);
    EXPECT_EQ(p.Fixations[i].Axis0, TVector3(1, 0, 0)) << i;
  }
}

// Counts are rounded; below 1 (or not a number) they become 1, so that the
// cell sizes stay positive and finite.
TEST(ANCFPlate, CountsBelowOneBecomeOne) {
  const struct {
    const char* nx;
    const char* ny;
    int na, nb;
  } cases[] = {{"0", "2", 1, 2}, {"-3", "0", 1, 1}, {"0.4", "1.6", 1, 2}, {"2.4", "-0.2", 2, 1}, {"1", "1", 1, 1}};
  for (const auto& c : cases) {
    TPlateFixture f("2", "1", "0.01", c.nx, c.ny);
    f.P().RefreshExpressions(false);
    TRectangleANCFPlate& p = f.P();
    EXPECT_EQ(p.NA, c.na) << c.nx;
    EXPECT_EQ(p.NB, c.nb) << c.ny;
    EXPECT_EQ(p.NBodyNodes(), (c.na + 1) * (c.nb + 1)) << c.nx << " " << c.ny;
    EXPECT_EQ(int(p.Elements.size()), c.na * c.nb);
    EXPECT_DOUBLE_EQ(p.RectangleTemplate->A, 2.0 / c.na);
    EXPECT_DOUBLE_EQ(p.RectangleTemplate->B, 1.0 / c.nb);
    for (const TANCFNode& n : p.Nodes) {
      EXPECT_TRUE(std::isfinite(n.LocalPosition._[1]) && std::isfinite(n.LocalPosition._[2]));
      EXPECT_LE(std::fabs(n.LocalPosition._[1]), 1.0 + 1e-15);
      EXPECT_LE(std::fabs(n.LocalPosition._[2]), 0.5 + 1e-15);
    }
  }
}

// A new count rebuilds the mesh once; a new size only rescales the template
// and re-places the nodes; a new thickness keeps mesh and node places and
// reaches every template node.
TEST(ANCFPlate, WhatARefreshRebuilds) {
  TPlateFixture f("1", "0.5", "0.01", "2", "1");
  TRectangleANCFPlate& p = f.P();
  p.RefreshExpressions(false);
  EXPECT_EQ(f.MeshChanges, 1);
  TANCFRectangleTemplate* t = p.RectangleTemplate;

  f.Set("1", "0.5", "0.02", "2", "1");
  p.RefreshExpressions(false);
  EXPECT_EQ(f.MeshChanges, 1);
  EXPECT_FALSE(p.GeometryModified);
  EXPECT_EQ(p.RectangleTemplate, t);
  for (int k = 1; k <= 4; ++k) EXPECT_DOUBLE_EQ(t->GetTh(k), 0.02) << k;
  const double rho = p.SimANCFParameters()->Density();
  EXPECT_NEAR(p.GetTotalMass(), rho * 0.5 * 0.02, 1e-9 * rho * 0.01);
  EXPECT_LT(MaxAbsDiff(p.Nodes[5].LocalPosition, TVector3(0.5, 0.25, 0)), 1e-15);

  f.Set("2", "0.5", "0.02", "2", "1");
  p.RefreshExpressions(false);
  EXPECT_EQ(f.MeshChanges, 1);
  EXPECT_TRUE(p.GeometryModified);
  EXPECT_EQ(p.RectangleTemplate, t);
  EXPECT_DOUBLE_EQ(t->A, 1.0);
  EXPECT_LT(MaxAbsDiff(p.Nodes[5].LocalPosition, TVector3(1.0, 0.25, 0)), 1e-15);
  EXPECT_LT(MaxAbsDiff(p.Nodes[5].Position, TVector3(1.0, 0.25, 0)), 1e-14);

  f.Set("2", "0.5", "0.02", "4", "1");
  p.RefreshExpressions(false);
  EXPECT_EQ(f.MeshChanges, 2);
  EXPECT_EQ(p.NBodyNodes(), 10);
  EXPECT_DOUBLE_EQ(p.RectangleTemplate->A, 0.5);
  EXPECT_EQ(p.Nodes[9].Elements->size(), 1u);
}

// Switching the shape to triangles rebuilds the mesh with two triangular
// elements a cell, and back to trapezoids with one rectangular element; the
// record keeps the shape.
TEST(ANCFPlate, SwitchingTheShapeRebuildsTheMesh) {
  TPlateFixture f("1", "1", "0.01", "1", "1");
  TRectangleANCFPlate& p = f.P();
  p.RefreshExpressions(false);
  f.Messages.Shown.clear();
  p.SetElementShape(sesTriangle);
  p.RefreshExpressions(false);
  EXPECT_TRUE(f.Messages.Shown.empty());
  EXPECT_EQ(f.MeshChanges, 2);
  EXPECT_EQ(p.ElementShape(), sesTriangle);
  EXPECT_EQ(p.SimANCFParameters()->ElementShape(), sesTriangle);
  ASSERT_EQ(p.Elements.size(), 2u);
  EXPECT_NE(dynamic_cast<TTriangleANCFElement*>(p.GetElement(0)), nullptr);
  EXPECT_EQ(p.RectangleTemplate, nullptr);
  p.SetElementShape(sesTrapezoid);
  p.RefreshExpressions(false);
  EXPECT_EQ(f.MeshChanges, 3);
  ASSERT_EQ(p.Elements.size(), 1u);
  EXPECT_NE(dynamic_cast<TRectangleANCFElement*>(p.GetElement(0)), nullptr);
  EXPECT_EQ(p.TriangleTemplates[0], nullptr);
  EXPECT_TRUE(p.InitError.empty()) << p.InitError;
}

// The picture: W = (s+1)NA + 1 points a row, (s+1)NB + 1 rows and
// 2(s+1)^2 NA NB triangles; with s = 0 the points are the element corners,
// with s = 1 also the midpoints of the cells' sides (the plate is flat).
TEST(ANCFPlate, PictureMesh) {
  for (int s : {0, 1, 2}) {
    TPlateFixture f("1.5", "0.8", "0.01", "3", "2");
    f.P().SimANCFParameters()->SetFEGODiscr(s);
    f.P().RefreshExpressions(false);
    f.P().ComputeGO();
    graphics::IASCRec& a = f.Asc();
    const int W = (s + 1) * 3 + 1, Rows = (s + 1) * 2 + 1;
    ASSERT_EQ(int(a.VertexArray.size()), W * Rows) << s;
    ASSERT_EQ(int(a.TriangleArray.size()), 2 * (s + 1) * (s + 1) * 6) << s;
    for (int y = 0; y < Rows; ++y)
      for (int x = 0; x < W; ++x) {
        const TVector3 want(-0.75 + 0.5 * x / (s + 1), -0.4 + 0.4 * y / (s + 1), 0);
        EXPECT_LT(MaxAbsDiff(a.VertexArray[size_t(x + y * W)], want), 1e-12) << s << ": " << x << "," << y;
      }
    // The first cell's two triangles, 1-based point numbers.
    EXPECT_EQ(a.TriangleArray[0], (graphics::TIndexTriple{1, 2, W + 1}));
    EXPECT_EQ(a.TriangleArray[1], (graphics::TIndexTriple{2, W + 2, W + 1}));
  }
}

}  // namespace
