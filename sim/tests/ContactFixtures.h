#pragma once
// The two-body fixture of the force elements with the contacts' run flags
// fixed by the test (time simulation, no Jacobians, until a test sets them).

#include <vector>

#include "model/forces/ContactForce.h"
#include "model/forces/ContactPoints.h"
#include "sim/contact/basic/SimBasicContact.h"
#include "sim/tests/ForceElementFixtures.h"
#include "sim/tests/TestNumbers.h"

namespace zq::sim::testing {

struct TContactBodiesFixture : TForceBodiesFixture {
  TContactRunFlags flags;

  // The point set of a contact Cf of kind Kind: stiffness k, damping c,
  // friction f and f0, the plane z = 0 of the second body and the points
  // (first body's axes).
  model::TContPlanePoint& PointSetData(model::TContFrc& Cf, int Kind, double k, double c, double f, double f0,
                                       const std::vector<Vec3>& Points) {
    Cf.SetElementType(Kind);
    auto& d = dynamic_cast<model::TContPlanePoint&>(*Cf.ContactData());
    d.cStiff = Num(k);
    d.cDiss = Num(c);
    d.f = Num(f);
    d.F0 = Num(f0);
    d.V_Stribeck = "";
    d.DissFactor = "";
    for (int i = 1; i <= 3; ++i) d.SetPlanePoint(i, "0");
    d.SetPlaneNormal(TVector3(0, 0, 1));
    for (const Vec3& p : Points) {
      auto* q = new model::TZQ3DPoint(&input);
      q->SetParent(&d);
      for (int i = 1; i <= 3; ++i) q->SetPoint(i, Num(p(i - 1)));
      d.Points.Add(q);
    }
    return d;
  }

  void SetUp() override {
    TForceBodiesFixture::SetUp();
    SetContactRunFlagsOverride(&flags);
  }
  void TearDown() override {
    SetContactRunFlagsOverride(nullptr);
    TForceBodiesFixture::TearDown();
  }
  // Minus the central differences of body 1's loads about the global
  // origin by the velocity V0 of its point at the origin and by its angular
  // velocity W0 (steps h).
  Mat6 NumericBlocks(TSimAppliedForce& C, const Vec3& V0, const Vec3& W0, double h) {
    Mat6 num;
    for (int j = 0; j < 6; ++j) {
      Vec6 lp, lm;
      for (int sgn : {1, -1}) {
        Vec3 v = V0, w = W0;
        (j < 3 ? v(j) : w(j - 3)) += sgn * h;
        SetTwist(1, v, w);
        loads.clear();
        C.Compute();
        (sgn > 0 ? lp : lm) = LoadAboutOrigin(1);
      }
      num.col(j) = -(lp - lm) / (2 * h);
    }
    return num;
  }
};

}  // namespace zq::sim::testing
