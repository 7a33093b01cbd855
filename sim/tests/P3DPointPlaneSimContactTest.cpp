// The spatial point-plane element over a points-plane contact of a model:
// at the same state of the bodies, the loads it passes on to the element
// solver are the loads the contact itself puts on the bodies in the tree
// solver, its forces as they stand and its moments taken about the global
// origin; the ground side and a contact out of reach pass on nothing.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/contact/pointsets/SimContPlanePoint.h"
#include "sim/parallel/PBody.h"
#include "sim/parallel/PPointPlaneContact.h"
#include "sim/parallel/PZQObject.h"
#include "sim/tests/ContactFixtures.h"

namespace zq::sim::testing {
namespace {

struct PlaneContactElementTest : TContactBodiesFixture {
  std::unique_ptr<model::TContFrc> cf;
  // Points of body 1 (its axes) against the plane z = 0 of Plane (its axes).
  void MakePlaneContact(model::TBody* Plane, double f, double f0) {
    cf = std::make_unique<model::TContFrc>(&input);
    cf->SetBody1(b1);
    cf->SetBody2(Plane);
    PointSetData(*cf, model::ckPlanePoint, 1e4, 300, f, f0,
                 {Vec3(0.2, 0.1, -0.05), Vec3(-0.2, 0.3, -0.05), Vec3(0.1, -0.2, -0.04)});
  }
};

TEST_F(PlaneContactElementTest, PassesOnTheLoadsTheTreeSolverGetsFromTheContact) {
  struct TCase {
    const char* Name;
    bool PlaneOnBody2;  // else on the ground
    double Lift;        // of body 1 above the plane's frame, along its normal
    double f, f0;
  };
  const TCase cases[] = {
      {"moving plane, pressed, sliding with friction", true, 0.02, 0.3, 0.4},
      {"moving plane, pressed, no friction", true, 0.01, 0, 0},
      {"ground plane, pressed, sliding with friction", false, 0.02, 0.3, 0.4},
      {"moving plane, out of reach", true, 0.2, 0.3, 0.4},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    MakePlaneContact(k.PlaneOnBody2 ? b2 : &base0, k.f, k.f0);
    TSimContPlanePoint contact(cf.get());
    contact.RefreshExpressions(false);
    // The plane's frame and body 1 turned alike, body 1 lifted along the
    // plane's normal; both move, so the points slide and press.
    const Mat3 R = k.PlaneOnBody2 ? Rot(0.1, Vec3(1, 0.5, 0)) : Mat3::Identity();
    const Vec3 r2 = k.PlaneOnBody2 ? Vec3(0.1, 0.2, -0.3) : Vec3::Zero();
    Place(2, r2, R);
    Place(1, r2 + R * Vec3(0.05, -0.02, k.Lift), R * Rot(0.05, Vec3(0, 1, 0)));
    SetTwist(1, Vec3(0.5, -0.2, -0.1), Vec3(0.1, -0.3, 0.2));
    SetTwist(2, Vec3(-0.1, 0.05, 0.02), Vec3(0.02, 0.01, -0.05));

    // The tree solver's path: the contact puts its loads on the bodies.
    loads.clear();
    contact.Compute();
    const bool pressed = k.Lift < 0.05;
    ASSERT_EQ(contact.ForceComputed, pressed);
    const Vec6 tree1 = LoadAboutOrigin(1), tree2 = LoadAboutOrigin(2);
    if (pressed) {
      ASSERT_GT(tree1.head<3>().norm(), 50);
      // With friction the points drag along the plane as well.
      const Vec3 n = R * Vec3::UnitZ(), t = tree1.head<3>() - tree1.head<3>().dot(n) * n;
      EXPECT_EQ(t.norm() > 1, k.f > 0) << t.transpose();
    }

    // The element at the same state.
    TPZQObject owner(true);
    TPBody p1(sb[1], &owner), p2(sb[2], &owner);
    TP3DPointPlaneContact element(&contact, &owner);
    element.PBody1 = &p1;
    element.PBody2 = k.PlaneOnBody2 ? &p2 : nullptr;
    element.ComputeForces();
    const Vec3 F1 = E(element.Force1), M1 = E(element.Moment1), F2 = E(element.Force2), M2 = E(element.Moment2);
    const double tol = 1e-9 * (1 + tree1.norm());
    EXPECT_LT((F1 - tree1.head<3>()).norm(), tol) << F1.transpose() << " / " << tree1.head<3>().transpose();
    EXPECT_LT((M1 - tree1.tail<3>()).norm(), tol) << M1.transpose() << " / " << tree1.tail<3>().transpose();
    if (k.PlaneOnBody2) {
      EXPECT_LT((F2 - tree2.head<3>()).norm(), tol) << F2.transpose() << " / " << tree2.head<3>().transpose();
      EXPECT_LT((M2 - tree2.tail<3>()).norm(), tol) << M2.transpose() << " / " << tree2.tail<3>().transpose();
      // Action and reaction about the same origin.
      if (pressed) {
        EXPECT_LT((tree1 + tree2).norm(), tol);
      }
    } else {
      // The ground has no element: nothing turns it.
      EXPECT_EQ(M2, Vec3::Zero());
    }
    if (!pressed) {
      EXPECT_EQ(F1, Vec3::Zero());
      EXPECT_EQ(M1, Vec3::Zero());
      EXPECT_EQ(F2, Vec3::Zero());
      EXPECT_EQ(M2, Vec3::Zero());
    }
  }
}

}  // namespace
}  // namespace zq::sim::testing
