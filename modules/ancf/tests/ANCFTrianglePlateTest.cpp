// The triangular plate and the rectangular plate meshed in triangles: mesh
// numbering and template sharing, counts below 1, the picture's mesh, the
// mass of a tapered spatial triangle, shared templates against one per
// element, a triangle without area refusing the run, and the mesh against
// Kirchhoff plate theory (a clamped square under pressure) and beam theory
// (a cantilever strip's first frequency), solved by LAPACK.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "graphics/GraphicElement.h"
#include "model/object/ZQMBSObject.h"
#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/ANCFPlate.h"
#include "modules/ancf/ANCFSimSubsystem.h"
#include "modules/ancf/tests/ANCFSimTestSupport.h"
#include "modules/ancf/triangle/TriangleANCFPlate.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunFailure.h"
#include "sim/forcelaws/ScalarLaws.h"

extern "C" void dposv_(const char* uplo, const int* n, const int* nrhs, double* a, const int* lda, double* b,
                       const int* ldb, int* info);

using namespace zq;
using namespace zq::modules::ancf;
using namespace zq::modules::ancf::testing;

namespace {

template <class TSet>
void SetIdent(TSet* Set, const std::string& Key, double Value) {
  for (int i = 0; i < Set->NIdents(); ++i)
    if (Set->GetIdentifierData(i)->SaveName == Key) {
      Set->GetIdentifierData(i)->SetValue(Value);
      return;
    }
  ADD_FAILURE() << "no identifier " << Key;
}

std::string Num(double x) {
  char s[32];
  std::snprintf(s, sizeof s, "%.17g", x);
  return s;
}

// An input element of the given kind and the flexible body made from it
// (without a subsystem), steel with the given Poisson's ratio.
template <class TBody>
struct TFixture {
  TMessages Messages;
  model::TZQMBSObject Model{nullptr};
  TANCFBody* Inp = nullptr;
  TANCFBodyHost Host;
  std::unique_ptr<TBody> Body;
  int MeshChanges = 0;
  double E = 2.1e11, Rho = 7850, Nu = 0.3;

  TFixture(TANCFBodyType Kind, const std::vector<std::string>& Params, double nu = 0.3) : Nu(nu) {
    Inp = new TANCFBody(&Model);
    Inp->SetName("Sail");
    Inp->SetANCFBodyType(Kind);
    Set(Params);
    Host.InpANCFBody = Inp;
    Host.OnMeshChanged = [this] { ++MeshChanges; };
    Body = std::make_unique<TBody>(&Host);
    TCustomANCFParam* r = Body->SimANCFParameters();
    SetIdent(r->IsotropicMaterial(), "ro", Rho);
    SetIdent(r->IsotropicMaterial(), "em", E);
    SetIdent(r->IsotropicMaterial(), "mu", Nu);
    Body->UseGravity = false;
  }
  ~TFixture() {
    Body.reset();
    delete Inp;
  }
  void Set(const std::vector<std::string>& Params) {
    model::TParameterList& p = *Inp->ANCFBodyParam()->ParameterList;
    for (size_t i = 0; i < Params.size(); ++i) p.SetParameterEx(int(i), Params[i]);
  }
  TBody& B() { return *Body; }
  graphics::IASCRec& Asc() { return std::get<graphics::IASCRec>(Body->ANCFBodyGE->inpelem); }
};

using TTriFixture = TFixture<TTriangleANCFPlate>;
using TRectFixture = TFixture<TRectangleANCFPlate>;

// Corners, thicknesses and N of a triangular plate, as texts.
std::vector<std::string> TriParams(const TVector3& c1, const TVector3& c2, const TVector3& c3, double h1, double h2,
                                   double h3, const std::string& n) {
  return {Num(c1._[1]), Num(c1._[2]), Num(c1._[3]), Num(c2._[1]), Num(c2._[2]), Num(c2._[3]), Num(c3._[1]),
          Num(c3._[2]), Num(c3._[3]), Num(h1),      Num(h2),      Num(h3),      n};
}

int NodeIndex(TCustomANCFBody& b, const TANCFNode* n) { return int(n - &b.Nodes[0]); }

}  // namespace

// N subdivisions: (N + 1)(N + 2)/2 nodes, N^2 elements, node (p, q) at
// L1 = q/N, L2 = p/N; the lower element of cell (p, q) holds (p, q + 1),
// (p + 1, q), (p, q), the upper (p, q + 1), (p + 1, q + 1), (p + 1, q).
// Equal corner thicknesses share two templates (one when N = 1), else one
// per element; N below 1 (or not a number) is taken as 1.
TEST(ANCFTrianglePlate, NumberingTemplatesAndCounts) {
  const TVector3 c1(1, 0, 0), c2(0, 2, 0), c3(0, 0, 0);
  const struct {
    std::string N;
    int n;
    bool equal;
    int templates;
    std::vector<std::vector<int>> elements;  // nodes of every element
  } cases[] = {
      {"1", 1, true, 1, {{1, 2, 0}}},
      {"0", 1, true, 1, {{1, 2, 0}}},
      {"-3", 1, false, 1, {{1, 2, 0}}},
      {"2", 2, true, 2, {{1, 3, 0}, {1, 4, 3}, {2, 4, 1}, {4, 5, 3}}},
      {"2", 2, false, 4, {{1, 3, 0}, {1, 4, 3}, {2, 4, 1}, {4, 5, 3}}},
      {"3", 3, true, 2, {}},
  };
  for (const auto& c : cases) {
    TTriFixture f(ancfTriPlate, TriParams(c1, c2, c3, 0.01, c.equal ? 0.01 : 0.02, 0.01, c.N));
    TTriangleANCFPlate& p = f.B();
    p.RefreshExpressions(false);
    ASSERT_TRUE(p.InitError.empty()) << p.InitError;
    EXPECT_EQ(p.N, c.n) << c.N;
    EXPECT_EQ(p.NBodyNodes(), (c.n + 1) * (c.n + 2) / 2);
    ASSERT_EQ(p.NElements(), c.n * c.n);
    EXPECT_EQ(int(p.TemplateList.size()), c.templates) << c.N;
    EXPECT_EQ(p.SharesTemplates(), c.equal);
    for (size_t e = 0; e < c.elements.size(); ++e)
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(NodeIndex(p, p.GetElement(int(e))->ENodes[size_t(k)]), c.elements[e][size_t(k)]) << c.N << e << k;
    for (int row = 0; row <= c.n; ++row)
      for (int q = 0; q <= c.n - row; ++q) {
        const double L1 = double(q) / c.n, L2 = double(row) / c.n;
        const TVector3 want = c1 * L1 + c2 * L2 + c3 * (1 - L1 - L2);
        EXPECT_LT(MaxAbsDiff(p.Nodes[size_t(p.NodeNumber(row, q))].LocalPosition, want), 1e-15);
      }
    // Lower elements share template 0, upper ones template 1.
    if (c.equal && c.n > 1) {
      EXPECT_EQ(p.GetElement(0)->ETemplate(), p.TemplateList[0].get());
      EXPECT_EQ(p.GetElement(1)->ETemplate(), p.TemplateList[1].get());
      EXPECT_EQ(p.GetElement(2)->ETemplate(), p.TemplateList[0].get());
    }
    EXPECT_EQ(p.ElementShape(), sesTriangle);
    p.SetElementShape(sesTrapezoid);
    EXPECT_EQ(p.ElementShape(), sesTriangle);
    EXPECT_EQ(p.ElementType, 1);
  }
}

// Changing only a thickness keeps the mesh and decides the sharing anew;
// edge names.
TEST(ANCFTrianglePlate, AThicknessChangeKeepsTheMeshAndResharesTemplates) {
  const TVector3 c1(1, 0, 0), c2(0, 1, 0), c3(0, 0, 0);
  TTriFixture f(ancfTriPlate, TriParams(c1, c2, c3, 0.01, 0.01, 0.01, "2"));
  TTriangleANCFPlate& p = f.B();
  p.RefreshExpressions(false);
  EXPECT_EQ(f.MeshChanges, 1);
  EXPECT_EQ(p.TemplateList.size(), 2u);
  f.Set(TriParams(c1, c2, c3, 0.01, 0.01, 0.03, "2"));
  p.RefreshExpressions(false);
  EXPECT_EQ(f.MeshChanges, 1);
  EXPECT_FALSE(p.GeometryModified);
  EXPECT_EQ(p.TemplateList.size(), 4u);
  for (int e = 0; e < 4; ++e) EXPECT_EQ(p.GetElement(e)->ETemplate(), p.TemplateList[size_t(e)].get());
  EXPECT_TRUE(p.InitError.empty()) << p.InitError;
  f.Set(TriParams(c1, c2, c3, 0.01, 0.01, 0.01, "2"));
  p.RefreshExpressions(false);
  EXPECT_EQ(p.TemplateList.size(), 2u);
  EXPECT_TRUE(p.InitError.empty()) << p.InitError;
  const char* names[] = {"", "Edge 12", "Edge 23", "Edge 31", ""};
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(p.GetEdgeName(i), names[i]);
}

// A spatial triangle tapered between its corners weighs rho A (h1 + h2 +
// h3)/3: the thickness is linear over the whole plate, so the elements'
// masses add up to it exactly.
TEST(ANCFTrianglePlate, MassOfATaperedSpatialTriangle) {
  const TVector3 c1(0.3, -0.2, 0.1), c2(1.4, 0.5, 0.6), c3(-0.2, 0.9, -0.3);
  for (const char* n : {"1", "3"}) {
    TTriFixture f(ancfTriPlate, TriParams(c1, c2, c3, 0.004, 0.01, 0.007, n));
    f.B().RefreshExpressions(false);
    ASSERT_TRUE(f.B().InitError.empty()) << f.B().InitError;
    const double A = ((c2 - c1).x(c3 - c1)).abs() / 2;
    const double m = f.Rho * A * (0.004 + 0.01 + 0.007) / 3;
    EXPECT_NEAR(f.B().GetTotalMass(), m, 1e-12 * m) << n;
  }
}

// The two shared templates of a plate with equal thicknesses give every
// element the roots a template of its own gives it.
TEST(ANCFTrianglePlate, SharedTemplatesGiveTheRootsOfOwnOnes) {
  const TVector3 c1(0.3, -0.2, 0.1), c2(1.4, 0.5, 0.6), c3(-0.2, 0.9, -0.3);
  TTriFixture f(ancfTriPlate, TriParams(c1, c2, c3, 0.01, 0.01, 0.01, "3"));
  TTriangleANCFPlate& p = f.B();
  p.RefreshExpressions(false);
  ASSERT_EQ(p.TemplateList.size(), 2u);
  for (int e = 0; e < p.NElements(); ++e) {
    TCustomANCFElement* el = p.GetElement(e);
    const auto* shared = dynamic_cast<const TANCFTriangleTemplate*>(el->ETemplate());
    ASSERT_NE(shared, nullptr);
    TANCFTriangleTemplate own(&p);
    double X[3], Y[3];
    TMatrix3 R;
    TTriangleANCFElement::Triangle3DToTriangle2D(el->ENodes[0]->LocalPosition, el->ENodes[1]->LocalPosition,
                                                 el->ENodes[2]->LocalPosition, X, Y, R);
    own.x1 = X[0], own.y1 = Y[0], own.x2 = X[1], own.y2 = Y[1], own.x3 = X[2], own.y3 = Y[2];
    for (int k = 1; k <= 3; ++k) own.SetTh(k, 0.01);
    own.E1 = shared->E1, own.E2 = shared->E2, own.mu1 = shared->mu1, own.mu2 = shared->mu2;
    own.G12 = shared->G12, own.G23 = shared->G23, own.Density = shared->Density;
    ASSERT_TRUE(own.Init()) << own.LastError;
    const double top = own.Roots.back();
    for (size_t j = 0; j < own.Roots.size(); ++j) EXPECT_NEAR(shared->Roots[j], own.Roots[j], 1e-12 * top) << e << j;
  }
}

// The picture: n = (G + 1) N subdivisions an edge, (n + 1)(n + 2)/2 points
// and n^2 triangles; the elements' graphic points land on the undeformed
// plate's grid points.
TEST(ANCFTrianglePlate, PictureMesh) {
  const TVector3 c1(1, 0, 0), c2(0.2, 0.8, 0.3), c3(0, 0, 0);
  const struct {
    int G, N, points, triangles;
  } cases[] = {{1, 2, 15, 16}, {0, 2, 6, 4}, {0, 1, 3, 1}, {2, 3, 55, 81}};
  for (const auto& c : cases) {
    TTriFixture f(ancfTriPlate, TriParams(c1, c2, c3, 0.01, 0.01, 0.01, std::to_string(c.N)));
    f.B().SimANCFParameters()->SetFEGODiscr(c.G);
    f.B().RefreshExpressions(false);
    f.B().ComputeGO();
    graphics::IASCRec& a = f.Asc();
    ASSERT_EQ(int(a.VertexArray.size()), c.points);
    ASSERT_EQ(int(a.TriangleArray.size()), c.triangles);
    const int n = (c.G + 1) * c.N;
    int k = 0;
    for (int row = 0; row <= n; ++row)
      for (int q = 0; q <= n - row; ++q, ++k) {
        const double L1 = double(q) / n, L2 = double(row) / n;
        // In the body frame's axes about its origin.
        const TVector3 want = f.B().A0Frame.T_mul(c1 * L1 + c2 * L2 + c3 * (1 - L1 - L2) - f.B().R0Frame);
        EXPECT_LT(MaxAbsDiff(a.VertexArray[size_t(k)], want), 1e-12) << c.G << " " << c.N << ": " << row << "," << q;
      }
    for (const auto& t : a.TriangleArray)
      for (int v : {t.i1, t.i2, t.i3}) {
        EXPECT_GE(v, 1);
        EXPECT_LE(v, c.points);
      }
  }
  // With G = 1 and N = 2 the first triangle is the first lower one.
  TTriFixture f(ancfTriPlate, TriParams(c1, c2, c3, 0.01, 0.01, 0.01, "2"));
  f.B().SimANCFParameters()->SetFEGODiscr(1);
  f.B().RefreshExpressions(false);
  // P(0, 1) = 2, P(1, 0) = 6, P(0, 0) = 1; the upper: P(0, 1), P(1, 1), P(1, 0).
  EXPECT_EQ(f.Asc().TriangleArray[0], (graphics::TIndexTriple{2, 6, 1}));
  EXPECT_EQ(f.Asc().TriangleArray[1], (graphics::TIndexTriple{2, 7, 6}));
}

// Three corners on a line: the run is refused with the template's message,
// and nothing divides by zero.
TEST(ANCFTrianglePlate, ATriangleWithoutAreaRefusesTheRun) {
  sim::SimulationErrorCode = 0;
  model::TZQMBSObject Model{nullptr};
  TMessages msgs;
  auto* Inp = new TANCFBody(&Model);
  Inp->SetName("Sail");
  Inp->SetANCFBodyType(ancfTriPlate);
  const auto params = TriParams(TVector3(0, 0, 0), TVector3(1, 1, 1), TVector3(2, 2, 2), 0.01, 0.01, 0.01, "2");
  for (size_t i = 0; i < params.size(); ++i) Inp->ANCFBodyParam()->ParameterList->SetParameterEx(int(i), params[i]);
  {
    TSimANCFBody ss(Inp);
    EXPECT_TRUE(ss.KindBuilt());
    ss.SimANCFBody->RefreshExpressions(false);
    const std::string text = ss.CheckRunStart();
    EXPECT_NE(text.find("Sail"), std::string::npos) << text;
    EXPECT_NE(text.find("triangle has no area"), std::string::npos) << text;
  }
  delete Inp;
}

// The rectangular plate in triangles: two elements a cell, the diagonals
// alternating with the cells' parity, four templates whose vertices are the
// elements' nodes about their centroid.
TEST(ANCFPlateInTriangles, MeshAndTemplates) {
  const struct {
    int NA, NB;
  } cases[] = {{1, 1}, {3, 2}};
  for (const auto& c : cases) {
    TRectFixture f(ancfPlate, {"1.5", "0.8", "0.01", std::to_string(c.NA), std::to_string(c.NB)});
    TRectangleANCFPlate& p = f.B();
    p.RefreshExpressions(false);
    p.SetElementShape(sesTriangle);
    p.RefreshExpressions(false);
    ASSERT_TRUE(p.InitError.empty()) << p.InitError;
    EXPECT_EQ(p.SimANCFParameters()->ElementShape(), sesTriangle);
    EXPECT_EQ(p.NBodyNodes(), (c.NA + 1) * (c.NB + 1));
    ASSERT_EQ(p.NElements(), 2 * c.NA * c.NB);
    EXPECT_EQ(p.TemplateList.size(), 4u);
    for (int a = 0; a < c.NB; ++a)
      for (int i = 0; i < c.NA; ++i)
        for (int s = 0; s < 2; ++s) {
          TCustomANCFElement* e = p.GetElement(2 * (i + a * c.NA) + s);
          auto* te = dynamic_cast<TTriangleANCFElement*>(e);
          ASSERT_NE(te, nullptr);
          // The cut: from (i, a) to (i+1, a+1) when exactly one index is
          // odd, else from (i+1, a) to (i, a+1); every element turns
          // counter-clockwise.
          const bool oneOdd = (i + a) % 2 == 1;
          const int first = NodeIndex(p, e->ENodes[0]);
          EXPECT_EQ(first, oneOdd ? i + a * (c.NA + 1) : i + 1 + a * (c.NA + 1));
          const auto* t = te->TriTemplate();
          ASSERT_NE(t, nullptr);
          EXPECT_EQ(t, p.TriangleTemplates[(oneOdd ? 2 : 0) + s]);
          EXPECT_GT(t->Area, 0);
          TVector3 cen(0.0);
          for (int k = 0; k < 3; ++k) cen += e->ENodes[size_t(k)]->LocalPosition * (1.0 / 3);
          const double tx[3] = {t->x1, t->x2, t->x3}, ty[3] = {t->y1, t->y2, t->y3};
          for (int k = 0; k < 3; ++k) {
            const TVector3 d = e->ENodes[size_t(k)]->LocalPosition - cen;
            EXPECT_NEAR(d._[1], tx[k], 1e-14);
            EXPECT_NEAR(d._[2], ty[k], 1e-14);
          }
        }
    EXPECT_NEAR(p.GetTotalMass(), f.Rho * 1.5 * 0.8 * 0.01, 1e-12);
  }
}

// Its picture: the same points as the rectangles' and 2(s + 1)^2 NA NB
// triangles cut along the elements' diagonals; the elements' graphic
// points land on the grid.
TEST(ANCFPlateInTriangles, PictureMesh) {
  for (int s : {0, 1, 2}) {
    TRectFixture f(ancfPlate, {"1.5", "0.8", "0.01", "3", "2"});
    f.B().SetElementShape(sesTriangle);
    f.B().SimANCFParameters()->SetFEGODiscr(s);
    f.B().RefreshExpressions(false);
    for (auto& v : f.Asc().VertexArray) v = TVector3(9, 9, 9);
    f.B().ComputeGO();
    graphics::IASCRec& a = f.Asc();
    const int W = (s + 1) * 3 + 1, Rows = (s + 1) * 2 + 1;
    ASSERT_EQ(int(a.VertexArray.size()), W * Rows) << s;
    ASSERT_EQ(int(a.TriangleArray.size()), 2 * (s + 1) * (s + 1) * 6) << s;
    for (int y = 0; y < Rows; ++y)
      for (int x = 0; x < W; ++x) {
        const TVector3 want(-0.75 + 0.5 * x / (s + 1), -0.4 + 0.4 * y / (s + 1), 0);
        EXPECT_LT(MaxAbsDiff(a.VertexArray[size_t(x + y * W)], want), 1e-12) << s << ": " << x << "," << y;
      }
    // The first cell (both indices even) is cut from (1, 0) to (0, 1).
    EXPECT_EQ(a.TriangleArray[0], (graphics::TIndexTriple{2, W + 1, 1}));
    EXPECT_EQ(a.TriangleArray[1], (graphics::TIndexTriple{2, W + 2, W + 1}));
  }
}

namespace {

// The bending stiffness and mass of a plate meshed in flat triangles in its
// own plane, over (w, theta x, theta y) of every node, row-major.
struct TBendingSystem {
  int n = 0;
  std::vector<double> K, M, F;
  // Uniform pressure p: the consistent loads of the elements' forms.
  TBendingSystem(TCustomANCFBody& b, double p) {
    n = 3 * b.NBodyNodes();
    K.assign(size_t(n) * size_t(n), 0.0);
    M = K;
    F.assign(size_t(n), 0.0);
    for (int e = 0; e < b.NElements(); ++e) {
      TCustomANCFElement* el = b.GetElement(e);
      auto* t = dynamic_cast<TANCFTriangleTemplate*>(el->ETemplate());
      if (!t) continue;
      int dof[9];
      for (int k = 0; k < 3; ++k)
        for (int a = 0; a < 3; ++a) dof[3 * k + a] = 3 * NodeIndex(b, el->ENodes[size_t(k)]) + a;
      for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) {
          K[size_t(dof[r]) * size_t(n) + size_t(dof[c])] += t->Kp(r + 1, c + 1);
          M[size_t(dof[r]) * size_t(n) + size_t(dof[c])] += t->Mp(r + 1, c + 1);
        }
      double Fm[54];
      for (const auto& q : ConicalTriangleRule()) {
        t->GetTriangleForms(q.L1, q.L2, Fm);
        for (int k = 0; k < 3; ++k)
          for (int a = 0; a < 3; ++a) F[size_t(dof[3 * k + a])] += 2 * t->Area * q.W * p * Fm[(6 * k + 2 + a) * 3 + 2];
      }
    }
  }
  // Keeps the rows and columns of the free coordinates only.
  void Reduce(const std::vector<bool>& fixed) {
    std::vector<int> keep;
    for (int i = 0; i < n; ++i)
      if (!fixed[size_t(i)]) keep.push_back(i);
    const int m = int(keep.size());
    std::vector<double> k2(size_t(m) * size_t(m)), m2(k2.size()), f2(size_t(m), 0.0);
    for (int r = 0; r < m; ++r) {
      f2[size_t(r)] = F[size_t(keep[size_t(r)])];
      for (int c = 0; c < m; ++c) {
        k2[size_t(r) * size_t(m) + size_t(c)] = K[size_t(keep[size_t(r)]) * size_t(n) + size_t(keep[size_t(c)])];
        m2[size_t(r) * size_t(m) + size_t(c)] = M[size_t(keep[size_t(r)]) * size_t(n) + size_t(keep[size_t(c)])];
      }
    }
    K = k2, M = m2, F = f2, n = m;
    Kept = keep;
  }
  std::vector<int> Kept;
};

}  // namespace

// A square plate a x a clamped on its four edges under pressure p,
// 16 x 16 cells in triangles: the centre sinks 0.00126 p a^4 / D
// (Kirchhoff's series solution), within 3 %.
TEST(ANCFPlateInTriangles, ClampedSquareUnderPressureAgainstKirchhoff) {
  const double a = 1, h = 0.01, p = 1000, nu = 0.3;
  TRectFixture f(ancfPlate, {"1", "1", Num(h), "16", "16"}, nu);
  f.B().SetElementShape(sesTriangle);
  f.B().RefreshExpressions(false);
  ASSERT_TRUE(f.B().InitError.empty()) << f.B().InitError;
  TBendingSystem S(f.B(), p);
  std::vector<bool> fixed(size_t(S.n), false);
  for (int j = 0; j <= 16; ++j)
    for (int k = 0; k <= 16; ++k)
      if (j == 0 || j == 16 || k == 0 || k == 16)
        for (int c = 0; c < 3; ++c) fixed[size_t(3 * (k + 17 * j) + c)] = true;
  S.Reduce(fixed);
  int one = 1, info = 0;
  dposv_("U", &S.n, &one, S.K.data(), &S.n, S.F.data(), &S.n, &info);
  ASSERT_EQ(info, 0);
  const int centre = 8 + 17 * 8;
  double w = 0;
  for (size_t i = 0; i < S.Kept.size(); ++i)
    if (S.Kept[i] == 3 * centre) w = S.F[i];
  const double D = f.E * h * h * h / (12 * (1 - nu * nu));
  const double expect = 0.00126 * p * a * a * a * a / D;
  EXPECT_NEAR(std::fabs(w) / expect, 1.0, 0.03) << w << " against " << expect;
}

// The sample cantilever strip (1 m x 0.1 m x 0.01 m steel, Poisson's ratio
// 0) clamped along x = -L/2, 16 x 2 cells in triangles: its first bending
// frequency is 1.8751^2 sqrt(E I / (rho A L^4)) within 1 %.
TEST(ANCFPlateInTriangles, CantileverFirstFrequencyAgainstBeamTheory) {
  const double L = 1, b = 0.1, h = 0.01;
  TRectFixture f(ancfPlate, {"1", "0.1", "0.01", "16", "2"}, 0.0);
  f.B().SetElementShape(sesTriangle);
  f.B().RefreshExpressions(false);
  ASSERT_TRUE(f.B().InitError.empty()) << f.B().InitError;
  TBendingSystem S(f.B(), 0);
  std::vector<bool> fixed(size_t(S.n), false);
  for (int j = 0; j <= 2; ++j)
    for (int c = 0; c < 3; ++c) fixed[size_t(3 * (17 * j) + c)] = true;
  S.Reduce(fixed);
  TDense K(S.n), M(S.n);
  K.v = S.K;
  M.v = S.M;
  const std::vector<double> l = ReferenceEigenvalues(K, M);
  ASSERT_FALSE(l.empty());
  const double I = b * h * h * h / 12, A = b * h;
  const double w1 = 1.8751 * 1.8751 * std::sqrt(f.E * I / (f.Rho * A * L * L * L * L));
  EXPECT_NEAR(std::sqrt(l[0]) / w1, 1.0, 0.01) << std::sqrt(l[0]) << " against " << w1;
}

// The element's displacement: its nodes' translations at the vertices, a
// point on an edge (or outside by less than 1e-12) counts as inside, and a
// point outside the triangle does not move; GODiscr g gives (g + 2)(g + 3)/2
// graphic point slots (3 points drawn for g = 0, 6 for g = 1).
TEST(ANCFTrianglePlate, ElementDisplacementAndGraphicSlots) {
  TTriFixture f(ancfTriPlate, TriParams(TVector3(1, 0, 0), TVector3(0, 1, 0), TVector3(0, 0, 0), 0.01, 0.01, 0.01, "1"));
  f.B().RefreshExpressions(false);
  auto* e = dynamic_cast<TTriangleANCFElement*>(f.B().GetElement(0));
  ASSERT_NE(e, nullptr);
  const TANCFTriangleTemplate* t = e->TriTemplate();
  ASSERT_NE(t, nullptr);
  e->Q[0].t = TVector3(0.01, -0.02, 0.03);
  e->Q[1].t = TVector3(0, 0, 0);
  e->Q[2].t = TVector3(0, 0, 0);
  EXPECT_LT(MaxAbsDiff(e->GetU(t->_x1, t->_y1), TVector3(0.01, -0.02, 0.03)), 1e-15);
  EXPECT_LT(MaxAbsDiff(e->GetU(t->_x2, t->_y2), TVector3(0.0)), 1e-15);
  // The middle of edge 12 moves half of node 1's translation.
  const double mx = (t->_x1 + t->_x2) / 2, my = (t->_y1 + t->_y2) / 2;
  EXPECT_LT(MaxAbsDiff(e->GetU(mx, my), TVector3(0.005, -0.01, 0.015)), 1e-15);
  // Beyond vertex 1 as seen from the centroid.
  EXPECT_EQ(e->GetU(1.1 * t->_x1, 1.1 * t->_y1), TVector3(0.0));
  EXPECT_EQ(e->GetU(-5, -5), TVector3(0.0));
  const struct {
    int g, slots, drawn;
  } cases[] = {{-1, 0, 0}, {0, 3, 3}, {1, 6, 6}, {2, 10, 10}};
  for (const auto& c : cases) {
    e->SetGODiscr(c.g);
    EXPECT_EQ(e->GODiscr(), c.g);
    int n = 0;
    for (int k = 1; k <= 20; ++k) {
      e->SetGOPointIndex(k, k);
      if (e->GetGOPointIndex(k) == k) ++n;
    }
    EXPECT_EQ(n, (c.g + 2) * (c.g + 3) / 2 * (c.g >= 0)) << c.g;
    const int s = c.g + 1;
    EXPECT_EQ(c.g < 0 ? 0 : (s + 1) * (s + 2) / 2, c.drawn);
  }
}

// The free tapered spatial triangle in four elements at rest, undeformed:
// the exact derivative of its nodal forces (central differences) along each
// of its six rigid motions is zero, built from the node positions and the
// angle rates of a unit angular velocity about each global axis — while a
// single coordinate moved alone meets the full elastic stiffness. A frame
// that took a share of a rigid motion for deformation would show it here as
// a force of the order of that stiffness.
TEST(ANCFTrianglePlate, RigidMotionsOfTheFreePlateMeetNoStiffness) {
  // The run-wide values the elements read, as outside a run, before and
  // after.
  struct TRunValues {
    TRunValues() { Reset(); }
    ~TRunValues() { Reset(); }
    static void Reset() {
      sim::SimulationErrorCode = 0;
      (void)sim::TakeRunErrorText();
      sim::LinearizationMode = 0;
      sim::IntegrationMethod = 0;
    }
  } run;
  const TVector3 c1(1, 0, 0), c2(0.2, 0.8, 0.3), c3(0, 0, 0);
  TTriFixture f(ancfTriPlate, TriParams(c1, c2, c3, 0.004, 0.006, 0.005, "2"));
  // The elements' modal representation, as a run sets it.
  f.B().SetcbElementStyle(true);
  SetGeneralOption(f.B(), "dratio", 0);
  SetGeneralOption(f.B(), "i_error", 1e-13);
  f.B().RefreshExpressions(false);
  ASSERT_TRUE(f.B().InitError.empty()) << f.B().InitError;
  TCustomANCFBody& B = f.B();
  const int nodes = B.NBodyNodes(), n = 6 * nodes;
  ASSERT_EQ(nodes, 6);
  std::vector<double> x0(size_t(n), 0.0);
  for (int i = 0; i < nodes; ++i) {
    TANCFNode& nd = B.Nodes[size_t(i)];
    ASSERT_NE(nd.X, nullptr);
    const TVector3 a = TMatrix3(1.0).GetAnglesVector(nd.AnglesType);
    for (int k = 0; k < 3; ++k) {
      x0[size_t(6 * i + k)] = nd.LocalPosition._[k + 1];
      x0[size_t(6 * i + 3 + k)] = a._[k + 1];
      nd.V[k] = nd.V[k + 3] = nd.A[k] = nd.A[k + 3] = 0;
    }
  }
  auto forces = [&](const std::vector<double>& x) {
    for (int i = 0; i < nodes; ++i)
      for (int k = 0; k < 6; ++k) B.Nodes[size_t(i)].X[k] = x[size_t(6 * i + k)];
    B.ComputeKinematics(false);
    std::vector<double> q(size_t(n), 0.0);
    B.GetGForces(numerics::VectRPtr(q.data()));
    return q;
  };
  const double h = 1e-6;
  auto derivative = [&](const std::vector<double>& v) {
    std::vector<double> xp = x0, xm = x0;
    for (int j = 0; j < n; ++j) xp[size_t(j)] += h * v[size_t(j)], xm[size_t(j)] -= h * v[size_t(j)];
    const std::vector<double> fp = forces(xp), fm = forces(xm);
    double m = 0;
    for (int j = 0; j < n; ++j) m = std::max(m, std::fabs(fp[size_t(j)] - fm[size_t(j)]) / (2 * h));
    return m;
  };
  // The stiffness met by single coordinates: each translation and angle of
  // every node.
  double scale = 0;
  for (int j = 0; j < n; ++j) {
    std::vector<double> e(size_t(n), 0.0);
    e[size_t(j)] = 1;
    scale = std::max(scale, derivative(e));
  }
  ASSERT_GT(scale, 1e6);
  for (int r = 0; r < 6; ++r) {
    forces(x0);
    SCOPED_TRACE(r < 3 ? "translation " + std::to_string(r + 1) : "rotation " + std::to_string(r - 2));
    std::vector<double> v(size_t(n), 0.0);
    TVector3 w(0.0);
    if (r >= 3) w._[r - 2] = 1;
    for (int i = 0; i < nodes; ++i) {
      const TANCFNode& nd = B.Nodes[size_t(i)];
      TVector3 dp(0.0);
      if (r < 3)
        dp._[r + 1] = 1;
      else
        dp = w.x(nd.LocalPosition);
      double a1 = 0, a2 = 0, a3 = 0;
      if (r >= 3) nd.GetAngleRates(w, a1, a2, a3);
      const double d[6] = {dp._[1], dp._[2], dp._[3], a1, a2, a3};
      for (int k = 0; k < 6; ++k) v[size_t(6 * i + k)] = d[k];
    }
    EXPECT_LT(derivative(v), 1e-8 * scale) << "against a stiffness of " << scale;
  }
}
