// Force and torque vectors of a subsystem's force elements on the side of a
// chosen body: signs, points, the axes of the acting body and the elements
// that are missing or disabled.

#include <gtest/gtest.h>

#include <memory>

#include "results/tests/OneSubsystemTest.h"
#include "model/elements/BasicElement.h"
#include "results/VarValues.h"
#include "sim/core/MainObject.h"
#include "sim/core/forces/SimLinearForce.h"
#include "sim/core/forces/SimSpring.h"
#include "sim/core/model/SimAFrc.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"

using namespace zq;
using namespace zq::results;

namespace {

std::array<double, 3> A(const TVector3& v) { return {v[1], v[2], v[3]}; }

class ForceVectorsTest : public zq::results::testing::OneSubsystemTest {
 protected:
  void SetUp() override {
    OneSubsystemTest::SetUp();
    // Body 1 turned a quarter about z: its x axis is the global y axis, its
    // y axis the global -x (the matrix's rows are the body's axes). Body 2
    // turned a half about x: y -> -y, z -> -z.
    Body1.OnGetAi0Body = [] {
      numerics::TMatrix3 m(0.0);
      m._[1][2] = 1;
      m._[2][1] = -1;
      m._[3][3] = 1;
      return m;
    };
    Body2.OnGetAi0Body = [] {
      numerics::TMatrix3 m(0.0);
      m._[1][1] = 1;
      m._[2][2] = -1;
      m._[3][3] = -1;
      return m;
    };
  }
  template <class T>
  T* Element(numerics::TOOList& List, model::TBasicElement* Parent) {
    auto* f = new T(Parent);
    f->Force = TVector3(1, 2, 3);
    f->Moments[1] = TVector3(4, 5, 6);
    f->Moments[2] = TVector3(7, 8, 9);
    f->GlobalPoints[1] = TVector3(10, 0, 0);
    f->GlobalPoints[2] = TVector3(0, 20, 0);
    f->SimBody1 = &Body1;
    f->SimBody2 = &Body2;
    f->SetEnabled(true);
    List.Add(f);
    return f;
  }
  sim::TSimRigidBody Body1, Body2;
  model::TBasicElement Parent{nullptr}, Other{nullptr};
};

TEST_F(ForceVectorsTest, LinearForcesAndSpringsOnEitherSide) {
  auto* l = Element<sim::TSimLFrc>(Sub->LinearFrcList, &Parent);
  l->sForce0 = TVector3(0.5, 0, 0);
  l->dR_V = TVector3(0, 0.25, 0);
  auto* s = Element<sim::TSimSpring>(Sub->SpringList, &Parent);
  s->sForce0 = TVector3(0.5, 0, 0);
  const struct {
    int Side;
    std::array<double, 3> Force, Torque, Point, Ref;
  } cases[] = {
      // body 1: force and reference force negated, body 1's torque (4,5,6) in its axes: (5,-4,6)
      {1, {-1, -2, -3}, {5, -4, 6}, {10, 0, 0}, {-0.5, 0, 0}},
      // body 2: body 2's torque (7,8,9) in its axes: (7,-8,-9)
      {2, {1, 2, 3}, {7, -8, -9}, {0, 20, 0}, {0.5, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Side);
    TVector3 f, t, p, r, dl, da;
    GetLFrcVectors(&Parent, 1, c.Side, f, t, p, r, dl, da);
    EXPECT_EQ(A(f), c.Force);
    EXPECT_EQ(A(t), c.Torque);
    EXPECT_EQ(A(p), c.Point);
    EXPECT_EQ(A(r), c.Ref);
    EXPECT_EQ(A(dl), (std::array<double, 3>{0, 0.25, 0}));
    TVector3 sf, st, sp, sr;
    GetSpringVectors(&Parent, 1, c.Side, 0, sf, st, sp, sr);
    EXPECT_EQ(A(sf), c.Force);
    EXPECT_EQ(A(st), c.Torque);
    EXPECT_EQ(A(sp), c.Point);
    EXPECT_EQ(A(sr), c.Ref);
  }
  // Component 5: the force in global axes from body 1's, nothing else:
  // (1,2,3) along body 1's axes is 1 y - 2 x + 3 z.
  TVector3 f, t(9.0), p(9.0), r;
  GetSpringVectors(&Parent, 1, 1, 5, f, t, p, r);
  EXPECT_EQ(A(f), (std::array<double, 3>{-2, 1, 3}));
  EXPECT_EQ(A(t), (std::array<double, 3>{0, 0, 0}));
  EXPECT_EQ(A(p), (std::array<double, 3>{0, 0, 0}));
  // Disabled, another element, another subsystem: all cleared.
  s->SetEnabled(false);
  for (auto [element, subs] : {std::pair{&Parent, 1}, std::pair{&Other, 1}, std::pair{&Parent, 2}}) {
    TVector3 a(1.0), b(1.0), c(1.0), d(1.0);
    GetSpringVectors(element, subs, 2, 0, a, b, c, d);
    EXPECT_EQ(A(a), (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(A(d), (std::array<double, 3>{0, 0, 0}));
  }
}

TEST_F(ForceVectorsTest, AppliedForcesByTheirElement) {
  Element<sim::TSimAFrc>(Sub->SimAFrcList, &Parent);
  const struct {
    int Side, Quantity;
    std::array<double, 3> Vector;
  } cases[] = {
      {2, 0, {1, 2, 3}}, {1, 0, {-1, -2, -3}}, {2, 1, {7, -8, -9}}, {1, 1, {-7, 8, 9}},
  };
  for (const auto& c : cases) {
    TVector3 v, p;
    GetAFrcVectors(&Parent, 1, c.Side, c.Quantity, v, p);
    EXPECT_EQ(A(v), c.Vector) << c.Side << " " << c.Quantity;
    EXPECT_EQ(A(p), (std::array<double, 3>{0, 20, 0}));
  }
  // Nothing found: the vector stays, side 1 negates it.
  TVector3 v(1, 1, 1), p(5.0);
  GetAFrcVectors(&Other, 1, 1, 0, v, p);
  EXPECT_EQ(A(v), (std::array<double, 3>{-1, -1, -1}));
  EXPECT_EQ(A(p), (std::array<double, 3>{5, 5, 5}));
}

}  // namespace
