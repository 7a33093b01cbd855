#pragma once
// The two-body fixture of the force elements with the contacts' run flags
// fixed by the test (time simulation, no Jacobians, until a test sets them).

#include "sim/contact/basic/SimBasicContact.h"
#include "sim/tests/ForceElementFixtures.h"

namespace zq::sim::testing {

struct TContactBodiesFixture : TForceBodiesFixture {
  TContactRunFlags flags;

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
