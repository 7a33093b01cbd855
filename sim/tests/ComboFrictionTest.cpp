// The combined-friction element: a block pressed by a constant normal law
// and sliding at constant speed feels N f against the motion and loses work
// linearly; released it decelerates at f N / m; a unilateral contact that
// separates applies nothing and forgets its friction state.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "model/forces/ScalarForce.h"
#include "model/forces/SpecialForce.h"
#include "model/forces/ForceLaws.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/forcelaws/ComboFriction.h"
#include "sim/forcelaws/FrictionModels.h"
#include "sim/forcelaws/ScalarLawElements.h"
#include "sim/tests/ForceElementFixtures.h"

namespace zq::sim::testing {
namespace {

struct ComboFrictionTest : TForceBodiesFixture {
  std::unique_ptr<model::TSpecialFrc> sf;
  model::TComboFriction* data = nullptr;
  const double k = 1e4, N = 100, fk = 0.25;

  void SetUp() override {
    TForceBodiesFixture::SetUp();
    ss->SetTreeCounts(0, 2, 0, 0);
    SizeBodyForceTables();
  }
  // Body 2 rests on the base, pressed in by N/k against a linear normal law
  // of stiffness k; it slides along x (flat contact) with the frame on the
  // base.
  std::unique_ptr<TSimComboFriction> Contact(bool Unilateral = true, bool Flat = true, bool Fictitious = false) {
    sf = std::make_unique<model::TSpecialFrc>(&input);
    sf->SetBody1(&base0);
    sf->SetBody2(b2);
    sf->SetElementType(model::sfrcComboFriction);
    data = dynamic_cast<model::TComboFriction*>(sf->SFrcData());
    EXPECT_NE(data, nullptr);
    data->Flat = Flat;
    data->FictitiousBody = Fictitious;
    data->Unilateral = Unilateral;
    data->Normal[1] = TVector3(0, 0, 2);  // normalised by the element
    data->Normal[2] = TVector3(1, 0, 0);
    data->f = "0.25";
    data->F0 = "0.25";
    data->cStiffness = "1e6";
    data->cDamping = "0";
    data->ScalarForce->SetForceType(model::sftLinear);
    auto* law = dynamic_cast<model::TBFrcLinear*>(data->ScalarForce->Force());
    EXPECT_NE(law, nullptr);
    law->cStiff = std::to_string(k);
    law->cDiss = "0";
    law->x0 = "0";
    auto e = std::unique_ptr<TSimComboFriction>(static_cast<TSimComboFriction*>(NewSimComboFriction(*sf)));
    e->RefreshExpressions(false);
    e->OnSimulationStarts();
    Place(2, Vec3(0, 0, -N / k), Mat3::Identity());
    return e;
  }
  Vec3 ForceOnBody2() { return E(bForce[1][2]); }
  void ClearTables() { SizeBodyForceTables(); }
};

TEST_F(ComboFrictionTest, SlidingFeelsNfAndLosesWorkLinearly) {
  auto e = Contact();
  const double v = 0.5, h = 1e-3;
  sb[2]->Vi0 = TVector3(v, 0, 0);
  tree.TimePrevious = 0;
  for (int i = 1; i <= 100; ++i) {
    tree.TimePrevious = tree.Time();
    tree.SetTime(i * h);
    Place(2, Vec3(v * i * h, 0, -N / k), Mat3::Identity());
    ClearTables();
    e->Compute();
    EXPECT_NEAR(ForceOnBody2().z(), N, 1e-9) << i;
    // The first step stretches the stick spring; from then on it slides.
    if (i > 1) {
      EXPECT_NEAR(ForceOnBody2().x(), -fk * N, 1e-9) << i;
      EXPECT_NEAR(e->LocalPower, -fk * N * v, 1e-9);
    }
    e->OnSingleStepEnd();
  }
  EXPECT_NEAR(e->LocalWork, -fk * N * v * (0.1 - h), 1e-9);
  // A new run starts the work anew.
  e->OnSimulationStarts();
  EXPECT_EQ(e->LocalWork, 0);
}

// Released at speed v0, a block of mass m slides to rest with the
// deceleration f N / m.
TEST_F(ComboFrictionTest, AReleasedBlockDeceleratesAtfNOverm) {
  auto e = Contact();
  const double m = 4, v0 = 0.3, h = 1e-4;
  double x = 0, v = v0, t = 0;
  auto accel = [&](double q, double w) {
    Place(2, Vec3(q, 0, -N / k), Mat3::Identity());
    sb[2]->Vi0 = TVector3(w, 0, 0);
    ClearTables();
    e->Compute();
    return ForceOnBody2().x() / m;
  };
  const double a = fk * N / m, stop = v0 / a;
  while (t < stop / 2) {
    const double a1 = accel(x, v);
    x += h * v + h * h / 2 * a1;
    v += h * a1;
    t += h;
    e->OnSingleStepEnd();
  }
  // The first step stretches the stick spring.
  EXPECT_NEAR(v, v0 - a * (t - h), 1e-6 * v0);
}

// A unilateral contact whose law turns tensile applies nothing and starts
// its friction anew; a bilateral one keeps pulling.
TEST_F(ComboFrictionTest, ASeparatedUnilateralContactAppliesNothing) {
  for (bool unilateral : {true, false}) {
    auto e = Contact(unilateral);
    sb[2]->Vi0 = TVector3(0.1, 0, 0);
    Place(2, Vec3(0, 0, 0.01), Mat3::Identity());
    ClearTables();
    e->Compute();
    if (unilateral) {
      EXPECT_EQ(ForceOnBody2().norm(), 0);
      EXPECT_EQ(E(e->Force).norm(), 0);
    } else {
      EXPECT_NEAR(ForceOnBody2().z(), -k * 0.01, 1e-9);
    }
  }
}

// After a parallel pass the stored load reaches the bodies unchanged.
TEST_F(ComboFrictionTest, TheStoredLoadReachesTheBodiesAfterAParallelPass) {
  auto e = Contact();
  sb[2]->Vi0 = TVector3(0.5, 0, 0);
  ClearTables();
  e->Compute();
  const Vec3 serial = ForceOnBody2();
  ASSERT_GT(serial.norm(), 0);
  ClearTables();
  DoParallelForce = true;
  e->Compute();
  DoParallelForce = false;
  EXPECT_EQ(ForceOnBody2().norm(), 0);
  e->AddForceWithoutComputing();
  EXPECT_LT((ForceOnBody2() - serial).norm(), 1e-12);
}

// Every one of the four friction models (flat or spatial, with or without
// the fictitious body) slides a block at constant speed against f N once
// the stick spring has let go.
TEST_F(ComboFrictionTest, EveryFrictionModelSlidesAgainstfN) {
  struct TCase {
    bool Flat, Fictitious;
  };
  for (const TCase c : {TCase{true, false}, TCase{false, false}, TCase{true, true}, TCase{false, true}}) {
    SCOPED_TRACE(std::string(c.Flat ? "flat" : "spatial") + (c.Fictitious ? ", fictitious body" : ""));
    auto e = Contact(true, c.Flat, c.Fictitious);
    const double v = 0.5, h = 1e-3;
    sb[2]->Vi0 = TVector3(v, 0, 0);
    for (int i = 1; i <= 100; ++i) {
      tree.TimePrevious = tree.Time();
      tree.SetTime(i * h);
      Place(2, Vec3(v * i * h, 0, -N / k), Mat3::Identity());
      ClearTables();
      e->Compute();
      e->OnSingleStepEnd();
    }
    EXPECT_NEAR(ForceOnBody2().z(), N, 1e-9);
    EXPECT_NEAR(ForceOnBody2().x(), -fk * N, 1e-6 * N);
    EXPECT_NEAR(ForceOnBody2().y(), 0, 1e-9);
  }
}

}  // namespace
}  // namespace zq::sim::testing
