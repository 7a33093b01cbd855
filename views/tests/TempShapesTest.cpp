// Drawn vectors and temporary shapes without OpenGL: where an arrow goes
// and how it is turned, its picture reshaped for the drawn length (head,
// shaft and ring vertices against their formulas), and the point count
// and orientation of drawn circles.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "graphics/AVector.h"
#include "graphics/ArrowElements.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "views/TempShapes.h"

using namespace zq;
using namespace zq::views;

namespace {

void ExpectNear(const TVector3& a, const TVector3& b, double tol, const std::string& what) {
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(a[k], b[k], tol) << what << " [" << k << "]";
}

graphics::TAVector Vector(const TVector3& v, double scale = 1) {
  graphics::TAVector a;
  a.Vector = v;
  a.SetcScale(scale);
  a.Visible = true;
  a.Position = TVector3(1, 2, 3);
  a.Shift = TVector3(0.5, 0, 0);
  return a;
}

}  // namespace

// The edge cases of the placement: along -z turned by pi about x, along +z
// not turned, the cap at 200, the arrow drawn backwards from the point, the
// cube root of the volume style.
TEST(ArrowPlacement, TurnCapDirectionAndVolumeStyle) {
  const TMatrix3 halfTurnX{1, 0, 0, 0, -1, 0, 0, 0, -1};
  struct Case {
    const char* what;
    TVector3 v;
    double scale;
    uint8_t way;
    bool volume;
    TMatrix3 R;
    double L;
    TVector3 centre;
  } cases[] = {
      {"along -z", {0, 0, -3}, 1, 0, false, halfTurnX, 3, {1.5, 2, 3}},
      {"within 1e-5 of -z", {3e-6, 0, -1}, 1, 0, false, halfTurnX, 1, {1.5, 2, 3}},
      {"along +z", {0, 0, 4}, 2, 0, false, TMatrix3::_1(), 2, {1.5, 2, 3}},
      {"capped", {0, 0, 1000}, 2, 0, false, TMatrix3::_1(), 200, {1.5, 2, 3}},
      {"capped before the cube root", {0, 0, 1000}, 2, 0, true, TMatrix3::_1(), std::cbrt(200), {1.5, 2, 3}},
      {"backwards", {0, 0, 4}, 2, 1, false, TMatrix3::_1(), 2, {1.5, 2, 1}},
      {"volume 8 drawn 2", {0, 0, 16}, 2, 0, true, TMatrix3::_1(), 2, {1.5, 2, 3}},
      {"volume backwards", {0, 0, -16}, 2, 1, true, halfTurnX, 2, {1.5, 2, 5}},
  };
  for (const Case& c : cases) {
    graphics::TAVector v = Vector(c.v, c.scale);
    v.WayDraw = c.way;
    v.VolumeStyle = c.volume;
    TArrowPlacement a;
    ASSERT_TRUE(ArrowPlacement(&v, a)) << c.what;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_NEAR(a.R[i][j], c.R[i][j], 1e-15) << c.what;
    EXPECT_NEAR(a.Length, c.L, 1e-11) << c.what;
    ExpectNear(a.Centre, c.centre, 1e-11, c.what);
  }
  // Not drawn: nil, hidden, zero, vanishing.
  TArrowPlacement a;
  EXPECT_FALSE(ArrowPlacement(nullptr, a));
  graphics::TAVector hidden = Vector({1, 0, 0});
  hidden.Visible = false;
  EXPECT_FALSE(ArrowPlacement(&hidden, a));
  graphics::TAVector zero = Vector({0, 0, 0});
  EXPECT_FALSE(ArrowPlacement(&zero, a));
  graphics::TAVector tiny = Vector({0, 1e-7, 0});
  EXPECT_FALSE(ArrowPlacement(&tiny, a));
}

// Any direction: the turn is a rotation that takes z onto the direction.
TEST(ArrowPlacement, TheTurnTakesZOntoTheDirection) {
  std::mt19937_64 rng(105);
  std::normal_distribution<double> g;
  for (int k = 0; k < 200; ++k) {
    const TVector3 v(g(rng), g(rng), g(rng));
    graphics::TAVector a = Vector(v);
    TArrowPlacement p;
    ASSERT_TRUE(ArrowPlacement(&a, p));
    ExpectNear(p.R.mul_v(TVector3(0, 0, 1)), v.Normalized(), 1e-12, "z");
    const TMatrix3 I = p.R.T().mul(p.R);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_NEAR(I[i][j], i == j ? 1 : 0, 1e-12);
    EXPECT_NEAR(p.R.mul_v(TVector3(1, 0, 0)).x(p.R.mul_v(TVector3(0, 1, 0))) * p.R.mul_v(TVector3(0, 0, 1)), 1,
                1e-12);
  }
  // Exactly sideways (z component below 1e-5): a quarter turn.
  graphics::TAVector side = Vector({0, 2, 0});
  TArrowPlacement p;
  ASSERT_TRUE(ArrowPlacement(&side, p));
  ExpectNear(p.R.mul_v(TVector3(0, 0, 1)), TVector3(0, 1, 0), 1e-15, "sideways");
}

namespace {

// The standard ring arrow and the dimensions of its head, shaft and ring.
struct TArrowFixture {
  std::unique_ptr<graphics::TGraphicObject> GO = graphics::CreateRingArrowObject();
  TVectorScales S;
  std::vector<TVector3>& V(int k) { return GO->GEList[k]->datelem->apnt; }
  int Npc(int k) { return std::get<graphics::ICylRec>(GO->GEList[k]->inpelem).npc + 1; }
  double Theta(int i, int n) { return 2 * M_PI * (i - 1) / (n - 1); }
};

}  // namespace

// Head, shaft and ring vertices of a long arrow, with and without the
// volume style, against their formulas.
TEST(ReshapeArrow, HeadShaftAndRingFollowTheirFormulas) {
  for (bool volume : {false, true}) {
    TArrowFixture f;
    const double L = 2, radFactor = 1.5;
    const std::vector<TVector3> tipsBefore(f.V(0).begin() + f.Npc(0), f.V(0).end());
    ReshapeArrow(*f.GO, L, volume, radFactor, f.S);
    const double k = (volume ? L : 1) * radFactor;
    const double b = f.S.ArrowRad * k, c = f.S.ArrowLength * k, d = f.S.VectorRad * k;
    const std::string what = volume ? "volume" : "plain";
    const int nh = f.Npc(0);
    ASSERT_GE(f.V(0).size(), size_t(2 * nh));
    for (int i = 1; i <= nh; ++i) {
      const double t = f.Theta(i, nh);
      ExpectNear(f.V(0)[size_t(i - 1)], TVector3(b * std::cos(t), b * std::sin(t), L - c), 1e-15, what + " head base");
      const TVector3& tip = f.V(0)[size_t(nh + i - 1)];
      EXPECT_EQ(tip[3], L);
      EXPECT_EQ(tip[1], tipsBefore[size_t(i - 1)][1]);
      EXPECT_EQ(tip[2], tipsBefore[size_t(i - 1)][2]);
    }
    const int ns = f.Npc(1);
    for (int j = 1; j <= ns; ++j) {
      const double t = f.Theta(j, ns);
      ExpectNear(f.V(1)[size_t(j - 1)], TVector3(d * std::cos(t), d * std::sin(t), 0), 1e-15, what + " shaft");
      ExpectNear(f.V(1)[size_t(ns + j - 1)], TVector3(d * std::cos(t), d * std::sin(t), L - c), 1e-15,
                 what + " shaft top");
    }
    const auto& par = std::get<graphics::IParRec>(f.GO->GEList[2]->inpelem);
    const int g = par.np1, h = par.np2;
    for (int j = 1; j <= g; ++j)
      for (int m = 1; m <= h; ++m) {
        const double phi = f.Theta(j, g), psi = f.Theta(m, h);
        const double rho = 2 * d + d / 2 * std::cos(phi);
        ExpectNear(f.V(2)[size_t((j - 1) * h + m - 1)],
                   TVector3(rho * std::cos(psi), rho * std::sin(psi), d / 2 * std::sin(phi) + L - 1.5 * c), 1e-14,
                   what + " ring");
      }
  }
  // Volume style at drawn length 2: head and shaft twice as wide.
  TArrowFixture plain, thick;
  ReshapeArrow(*plain.GO, 2, false, 1, plain.S);
  ReshapeArrow(*thick.GO, 2, true, 1, thick.S);
  EXPECT_NEAR(std::hypot(thick.V(0)[0][1], thick.V(0)[0][2]), 2 * std::hypot(plain.V(0)[0][1], plain.V(0)[0][2]),
              1e-15);
  EXPECT_NEAR(std::hypot(thick.V(1)[0][1], thick.V(1)[0][2]), 2 * std::hypot(plain.V(1)[0][1], plain.V(1)[0][2]),
              1e-15);
}

// Shorter than the head: the head shrinks in proportion with its base at
// the point, shaft and ring vanish. The ring comes from 1.5 head lengths
// plus half a shaft radius on.
TEST(ReshapeArrow, ShortArrowsLoseShaftAndRing) {
  TArrowFixture f;
  const double c = f.S.ArrowLength, b = f.S.ArrowRad, d = f.S.VectorRad;
  const double L = c / 4;
  ReshapeArrow(*f.GO, L, false, 1, f.S);
  const int nh = f.Npc(0);
  for (int i = 1; i <= nh; ++i) {
    const double t = f.Theta(i, nh);
    ExpectNear(f.V(0)[size_t(i - 1)], TVector3(b / 4 * std::cos(t), b / 4 * std::sin(t), 0), 1e-15, "shrunk head");
    EXPECT_EQ(f.V(0)[size_t(nh + i - 1)][3], L);
  }
  for (const TVector3& v : f.V(1)) EXPECT_EQ(v, TVector3(0.0));
  for (const TVector3& v : f.V(2)) EXPECT_EQ(v, TVector3(0.0));

  const double threshold = 1.5 * c + d / 2;
  ReshapeArrow(*f.GO, threshold * (1 - 1e-9), false, 1, f.S);
  for (const TVector3& v : f.V(2)) EXPECT_EQ(v, TVector3(0.0));
  EXPECT_NE(f.V(1)[0], TVector3(0.0));
  ReshapeArrow(*f.GO, threshold, false, 1, f.S);
  EXPECT_NE(f.V(2)[0], TVector3(0.0));
}

// Elements of other kinds than expected stay as they are; a picture of one
// element is not touched.
TEST(ReshapeArrow, OtherKindsStayAsTheyAre) {
  TArrowFixture f;
  auto* shaft = f.GO->GEList[1];
  shaft->fGrElementType = graphics::TGrElementKind::BAR;
  const std::vector<TVector3> shaftBefore = f.V(1), ringBefore = f.V(2);
  ReshapeArrow(*f.GO, 1, false, 1, f.S);
  EXPECT_EQ(f.V(1), shaftBefore);
  EXPECT_EQ(f.V(2), ringBefore) << "no ring without a shaft";
  EXPECT_NEAR(f.V(0)[0][3], 1 - f.S.ArrowLength, 1e-15) << "the head still follows";

  graphics::TGraphicObject one;
  auto elements = graphics::CreateArrowElements(false);
  auto* head = elements[0].release();
  one.GEList.Add(head);
  const std::vector<TVector3> before = head->datelem->apnt;
  ReshapeArrow(one, 1, false, 1, f.S);
  EXPECT_EQ(head->datelem->apnt, before);
}

TEST(DrawnCircles, PointCountAndOrientation) {
  struct Case {
    double radius, size;
    int n;
  } cases[] = {{1.4, 1, 50}, {1.5, 1, 100}, {2.5, 1, 100}, {3.5, 1, 200}, {0.2, 1, 50},
               {120, 1, 5000}, {3, 2, 100}, {0, 1, 50}};
  for (const Case& c : cases) EXPECT_EQ(CirclePointCount(c.radius, c.size), c.n) << c.radius << " " << c.size;

  for (const TVector3& n : {TVector3(0, 0, -1), TVector3(0.0), TVector3(0, 0, 3)}) {
    const TMatrix3 M = CircleOrientation(n);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_EQ(M[i][j], i == j ? 1 : 0);
  }
  std::mt19937_64 rng(5);
  std::normal_distribution<double> g;
  for (int k = 0; k < 100; ++k) {
    const TVector3 n(g(rng), g(rng), g(rng));
    ExpectNear(CircleOrientation(n).mul_v(TVector3(0, 0, 1)), n.Normalized(), 1e-12, "normal");
  }
}

// A face compiled for one length keeps the corners it was compiled with: a
// reshape marks every compiled face of the arrow to be compiled again (the
// drawing lets the old list go); faces never compiled stay so, and a face
// already marked is not marked twice.
TEST(ReshapeArrow, CompiledFacesAreCompiledAgainAfterAReshape) {
  TArrowFixture f;
  constexpr uint32_t Again = 1000000000u;
  std::vector<std::vector<uint32_t>> before;
  for (int k = 0; k < f.GO->GEList.Count(); ++k) {
    auto& faces = f.GO->GEList[k]->datelem->apoly;
    ASSERT_FALSE(faces.empty());
    before.emplace_back();
    for (size_t j = 0; j < faces.size(); ++j) {
      faces[j].EdgeCallList = j % 3 == 0 ? 0u : j % 3 == 1 ? uint32_t(7 + j) : uint32_t(Again + 7 + j);
      before.back().push_back(faces[j].EdgeCallList);
    }
  }
  ReshapeArrow(*f.GO, 1.5, false, 1, f.S);
  for (int k = 0; k < f.GO->GEList.Count(); ++k) {
    const auto& faces = f.GO->GEList[k]->datelem->apoly;
    for (size_t j = 0; j < faces.size(); ++j) {
      const uint32_t old = before[size_t(k)][j];
      const uint32_t want = old == 0 ? 0u : old > Again ? old : old + Again;
      EXPECT_EQ(faces[j].EdgeCallList, want) << "element " << k << " face " << j;
    }
  }
}
