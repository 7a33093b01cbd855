// The equilibrium of the static and linear analysis window found by a
// damped run (the equilibrium type "Интегрирование"): the run is not
// linearised, so a dry friction sticks and slides as in an ordinary run. A
// block on a 30 degree slope whose friction can hold its weight comes to
// rest on the friction's stick spring; one whose friction cannot slides
// down, and no equilibrium is found.

#include <gtest/gtest.h>

#include <string>

#include "base/LocalisedStrings.h"
#include "linan/LASolver.h"
#include "linan/LASolverState.h"
#include "linan/ui/FreqRootForm.h"
#include "linan/ui/LAOptionsForm.h"
#include "linan/ui/tests/FreqRootWindowFixture.h"
#include "platform/Dialogs.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/RunPasses.h"
#include "sim/forcelaws/ScalarLaws.h"

using namespace zq;
using namespace zq::linan;

namespace {

// A block of mass 2 on a slide along x; gravity along (-sin 30, 0,
// -cos 30), so that its weight pulls it down the slope with m g sin 30 =
// 9.81 N. A dry friction on the slide: sliding force N, breakaway 1.2 N,
// stick spring 1e4 N/m with damping 100 N s/m.
std::string SlopeText(double N) {
  return "with main; version=90 ;\n"
         "  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; \n"
         "  objectidentifier=ZQObject;\n"
         "with egravity; gravityx=-0.5; gravityz=-0.8660254037844386; \n"
         "with body1; name=\"Block\"; ppjoint=0; \n"
         "  m=2; ixx=0.01; ixy=; ixz=; iyy=0.01; iyz=; izz=0.01; rcx=; rcy=; rcz=; \n"
         "with joint1; name=\"Slide\"; type=transl; bd1=\"Base0\"; bd2=\"Block\"; \n"
         "  with jnt1dof; \n  e1x=1; e2x=1; \n  x0=0; \n"
         "with scalarforce; name=\"Friction\"; type=frict; \n  n=" +
         std::to_string(N) + "; ffr=1; ffr0=1.2; c=1e4; d=100; \n" + "with end;\n";
}

class EquilibriumByIntegration : public zq::linan::testing::FreqRootWindowFixture {
 protected:
  void SetUp() override {
    FreqRootWindowFixture::SetUp();
    SavedType = EquilibriumType;
    SavedNew = NewLinearAnalysis;
    NewLinearAnalysis = true;
  }
  void TearDown() override {
    FreqRootWindowFixture::TearDown();
    EquilibriumType = SavedType;
    NewLinearAnalysis = SavedNew;
  }
  // The window on its equilibrium page, the equilibrium sought by a damped
  // run of at most 3 s whose kinetic energy is watched in windows of 0.5 s
  // after the first second.
  TFreqRootForm& EquilibriumPage() {
    TFreqRootForm& f = Make();
    EquilibriumType = 1;
    TLAParameterData& p = *f.LASolver->LAParameterData;
    p.SetRealValues(5, 0.5);  // ke_dt
    p.SetRealValues(6, 1);    // tmin
    p.SetRealValues(7, 3);    // tmax
    f.pcMain->SetActivePage(f.tsEquilibrium);
    f.pcMainChange();
    return f;
  }
  bool Told(int Text) const { return Count(base::LocalisedStrings(Text)) > 0; }
  int SavedType = 0;
  bool SavedNew = true;
};

TEST_F(EquilibriumByIntegration, AFrictionThatCanHoldTheWeightHoldsTheBlockOnItsStickSpring) {
  ASSERT_TRUE(Open("Slope", SlopeText(12)));
  TFreqRootForm& f = EquilibriumPage();
  f.btnComputeClick();
  EXPECT_TRUE(Told(94)) << "no equilibrium found";
  EXPECT_FALSE(Told(363));
  // The friction sticks where the block was: its spring carries the 9.81 N.
  EXPECT_NEAR(sim::GetSimSubsystem(1)->xss[1][1], -9.81 / 1e4, 2e-6);
  // The flags of the search are down again.
  EXPECT_FALSE(sim::LAEquilibrium);
  EXPECT_EQ(sim::CalculationKind, 0);
}

TEST_F(EquilibriumByIntegration, AFrictionWeakerThanTheWeightLetsTheBlockSlideAndNoEquilibriumIsFound) {
  ASSERT_TRUE(Open("Slope", SlopeText(5)));
  TFreqRootForm& f = EquilibriumPage();
  f.btnComputeClick();
  EXPECT_TRUE(Told(363));
  EXPECT_FALSE(Told(94));
  // The state of entry comes back.
  EXPECT_EQ(sim::GetSimSubsystem(1)->xss[1][1], 0);
}

}  // namespace
