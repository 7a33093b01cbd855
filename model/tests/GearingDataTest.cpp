#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "model/forces/ForceElements.h"
#include "model/forces/SpecialForce.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/GlobalBodiesFixture.h"
#include "model/tests/ListText.h"

using namespace zq;
using namespace zq::model;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

constexpr double Pi = std::numbers::pi;

TMatrix3 Mat(const Eigen::Matrix3d& E) {
  TMatrix3 m(0.0);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m._[i][j] = E(i - 1, j - 1);
  return m;
}

TVector3 Vec(const Eigen::Vector3d& v) { return TVector3(v(0), v(1), v(2)); }

void ExpectNear(const TVector3& Actual, const TVector3& Expected, double Tol) {
  for (int c = 1; c <= 3; ++c) EXPECT_NEAR(Actual._[c], Expected._[c], Tol) << "component " << c;
}

class GearingDataTest : public ::testing::Test, protected TGlobalBodies {
 protected:
  void SetUp() override {
    A = Model.AddBody("A");
    B = Model.AddBody("B");
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    expr::FreeZQFunctions();
    expr::InitZQFunctions();
    expr::CreateGlobalParser();
  }
  void TearDown() override {
    expr::GlobalParser->Clear();
    expr::FreeZQFunctions();
  }
  static int Read(TSpecialFrc& Element, const std::string& Text) {
    auto reader = base::TReadUtil::CreateFromString(Text);
    std::string s;
    Element.ReadClassParameters(*reader, s);
    return reader->Err_Code;
  }
  std::unique_ptr<TSpecialFrc> NewForce(TSpecialForceType Kind) {
    auto f = std::make_unique<TSpecialFrc>(&Model);
    f->SetName("G");
    f->SetBody1(A);
    f->SetBody2(B);
    f->SetElementType(Kind);
    return f;
  }
  // Places a pair laid out in a frame of its own (centres C1, C2, axes E1,
  // E2) after a random rigid motion of the whole pair; each body gets a
  // random placement of its own, and the centres and axes are given in the
  // bodies' axes. Returns the motion's rotation.
  Eigen::Matrix3d Place(TSpecialFrc& F, TGearingFRC& Gear, const Eigen::Vector3d& C1, const Eigen::Vector3d& C2,
                        const Eigen::Vector3d& E1, const Eigen::Vector3d& E2) {
    std::uniform_real_distribution<double> u(-1, 1);
    auto rotation = [&] {
      return Eigen::AngleAxisd(Pi * u(Rng), Eigen::Vector3d(u(Rng), u(Rng), u(Rng)).normalized()).toRotationMatrix();
    };
    const Eigen::Matrix3d R = rotation();
    const Eigen::Vector3d t(u(Rng), u(Rng), u(Rng));
    const Eigen::Matrix3d QA = rotation(), QB = rotation();
    const Eigen::Vector3d pA(u(Rng), u(Rng), u(Rng)), pB(u(Rng), u(Rng), u(Rng));
    A->Orientation = Mat(QA);
    A->Position = Vec(pA);
    B->Orientation = Mat(QB);
    B->Position = Vec(pB);
    F.SetPoints(1, Vec(QA.transpose() * (R * C1 + t - pA)));
    F.SetPoints(2, Vec(QB.transpose() * (R * C2 + t - pB)));
    Gear.Vectors[1] = Vec(QA.transpose() * R * E1);
    Gear.Vectors[2] = Vec(QB.transpose() * R * E2);
    return R;
  }

  TZQMBSObject Model;
  TBody* A = nullptr;
  TBody* B = nullptr;
  std::mt19937 Rng{20261214};
};

// Spur and ring gears of module m: with the centres m(z1 + z2)/2 (external)
// or m(z2 - z1)/2 (internal) apart and the ratio z1/z2, the pitch radii are
// m z/2, wherever the pair lies; the contact directions point from each
// centre to the pitch point.
TEST_F(GearingDataTest, SpurAndInternalPairsHavePitchRadiiOfModuleTimesTeethByTwo) {
  struct Case {
    double m;
    int z1, z2;
    bool internal;
    bool reversedAxis;
  };
  const Case cases[] = {{0.002, 17, 40, false, false}, {0.005, 23, 23, false, false}, {0.001, 60, 21, false, true},
                        {0.003, 18, 72, true, false},  {0.0015, 20, 57, true, true}};
  for (const Case& c : cases) {
    for (int trial = 0; trial < 4; ++trial) {
      SCOPED_TRACE(::testing::Message() << c.m << " " << c.z1 << "/" << c.z2 << " internal " << c.internal << " trial "
                                      << trial);
      TZQMBSObject* model = &Model;
      model->IdentifierList->Clear();
      model->IdentifierList->AddIdentifier("z1", c.z1, true, posLast, "");
      model->IdentifierList->AddIdentifier("z2", c.z2, true, posLast, "");
      auto f = NewForce(sfrcGearing);
      auto* gear = dynamic_cast<TGearingFRC*>(f->SFrcData());
      ASSERT_NE(gear, nullptr);
      gear->GearRatio = "z1/z2";
      gear->ExternalGearing = !c.internal;
      const double a = c.internal ? c.m * (c.z2 - c.z1) / 2 : c.m * (c.z1 + c.z2) / 2;
      const Eigen::Vector3d z(0, 0, 1);
      const Eigen::Matrix3d R =
          Place(*f, *gear, Eigen::Vector3d(0, 0, 0), Eigen::Vector3d(a, 0, 0), z, c.reversedAxis ? -z : z);
      f->RefreshNumeric();
      ASSERT_TRUE(gear->Complete());
      EXPECT_FALSE(gear->ConeGearing);
      EXPECT_NEAR(gear->nGearRatio, double(c.z2) / c.z1, 1e-12);
      EXPECT_NEAR(gear->Radii[1], c.m * c.z1 / 2, 1e-9);
      EXPECT_NEAR(gear->Radii[2], c.m * c.z2 / 2, 1e-9);

      gear->Radii = {0, 0};
      ASSERT_TRUE(gear->InitGeometry());
      EXPECT_TRUE(gear->Plane);
      EXPECT_NEAR(gear->Radii[1], c.m * c.z1 / 2, 1e-9);
      EXPECT_NEAR(gear->Radii[2], c.m * c.z2 / 2, 1e-9);
      // The pitch point: external pairs touch between the centres, a pinion
      // in a ring touches on its far side from the ring's centre.
      const TVector3 toward2 = Vec(R * Eigen::Vector3d(1, 0, 0));
      ExpectNear(A->Orientation * gear->ro1c, c.internal ? -toward2 : toward2, 1e-9);
      ExpectNear(B->Orientation * gear->ro2c, -toward2, 1e-9);
    }
  }
}

// Bevel pairs: shaft angle S, cone angles tan d1 = sin S / (z2/z1 + cos S),
// d2 = S - d1, centres on the axes at the cone distance times cos d from
// the apex. The ratio follows from the geometry, not from the ratio text.
TEST_F(GearingDataTest, BevelPairsTakeTheRatioFromTheirGeometry) {
  struct Case {
    double sigmaDeg;
    double m;
    int z1, z2;
  };
  const Case cases[] = {{45, 0.002, 20, 40}, {60, 0.003, 15, 45}, {90, 0.002, 18, 36},
                        {90, 0.004, 25, 25}, {110, 0.001, 30, 19}, {120, 0.0025, 30, 40}};
  for (const Case& c : cases) {
    for (int trial = 0; trial < 3; ++trial) {
      SCOPED_TRACE(::testing::Message() << c.sigmaDeg << " deg " << c.z1 << "/" << c.z2 << " trial " << trial);
      auto f = NewForce(sfrcGearing);
      auto* gear = dynamic_cast<TGearingFRC*>(f->SFrcData());
      gear->GearRatio = "0.7";
      const double S = c.sigmaDeg * Pi / 180;
      const double d1 = std::atan(std::sin(S) / (double(c.z2) / c.z1 + std::cos(S)));
      const double d2 = S - d1;
      const double Rc = c.m * c.z1 / (2 * std::sin(d1));
      const Eigen::Vector3d e1(0, 0, 1), e2(std::sin(S), 0, std::cos(S));
      Place(*f, *gear, Rc * std::cos(d1) * e1, Rc * std::cos(d2) * e2, e1, e2);
      f->RefreshNumeric();
      ASSERT_TRUE(gear->Complete());
      EXPECT_TRUE(gear->ConeGearing);
      EXPECT_NEAR(gear->nGearRatio, double(c.z2) / c.z1, 1e-9);
      EXPECT_NEAR(gear->Radii[1], c.m * c.z1 / 2, 1e-9);
      EXPECT_NEAR(gear->Radii[2], c.m * c.z2 / 2, 1e-9);
    }
  }
}

// Centres 0.3 apart along y, both axes along x: ratio 0.5 gives radii 0.1
// and 0.2, internally 0.3 and 0.6; an internal pair of ratio 1 is never
// complete; reversed axes give the radii of equal ones; no bodies, no radii.
TEST_F(GearingDataTest, RadiiOfParallelPairsAndIncompletePairs) {
  struct Case {
    const char* ratio;
    bool internal;
    double e2x;
    bool complete;
    double r1, r2;
  };
  const Case cases[] = {{"0.5", false, 1, true, 0.1, 0.2},  {"0.5", false, -1, true, 0.1, 0.2},
                        {"-0.5", false, 1, true, 0.1, 0.2}, {"0.5", true, 1, true, 0.3, 0.6},
                        {"2", true, -1, true, 0.6, 0.3},    {"1", true, 1, false, 0, 0},
                        {"0", false, 1, false, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.ratio << " internal " << c.internal << " e2x " << c.e2x);
    auto f = NewForce(sfrcGearing);
    auto* gear = dynamic_cast<TGearingFRC*>(f->SFrcData());
    gear->GearRatio = c.ratio;
    gear->ExternalGearing = !c.internal;
    gear->Vectors[2] = TVector3(c.e2x, 0, 0);
    f->SetAttachmentPoint(2, 2, "0.3");
    f->RefreshNumeric();
    EXPECT_EQ(gear->Complete(), c.complete);
    EXPECT_NEAR(gear->Radii[1], c.r1, 1e-12);
    EXPECT_NEAR(gear->Radii[2], c.r2, 1e-12);
  }
  auto f = NewForce(sfrcGearing);
  auto* gear = dynamic_cast<TGearingFRC*>(f->SFrcData());
  f->SetAttachmentPoint(2, 2, "0.3");
  f->SetBody2(nullptr);
  gear->Radii = {1, 1};
  EXPECT_FALSE(gear->Complete());
  EXPECT_EQ(gear->Radii[1], 0);
  EXPECT_EQ(gear->Radii[2], 0);
}

// Reading: the texts are checked as expressions and kept as written, numbers that do not convert give error 1, keys the gear pair
// does not know give error 3 and the kind stays; the record reads back as
// it was written.
TEST_F(GearingDataTest, ReadingChecksTextsAndRefusesUnknownKeys) {
  Model.IdentifierList->AddIdentifier("k", 3e6, true, posLast, "");
  struct Case {
    const char* statements;
    int err;
  };
  const Case cases[] = {{"cstiff=2*k; gearratio=1/3;", 0},
                        {"cstiff=1+*2;", -1},
                        {"e1x=abc;", base::rcBadValue},
                        {"pinionradius=0.1;", base::rcBadStatement},
                        {"teeth=12;", base::rcBadStatement}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statements);
    TSpecialFrc f(&Model);
    const int err = Read(f, std::string("name=\"g\"; type=gear; bd1=\"A\"; bd2=\"B\";\n  ") + c.statements + "\n");
    if (c.err < 0)
      EXPECT_NE(err, 0);
    else
      EXPECT_EQ(err, c.err);
    EXPECT_EQ(f.SFrcType(), sfrcGearing);
    if (c.err < 0) EXPECT_EQ(dynamic_cast<TGearingFRC*>(f.SFrcData())->cStiffness, "1+*2");
  }
  TSpecialFrc f(&Model);
  ASSERT_EQ(Read(f, "name=\"g\"; type=gear; bd1=\"A\"; bd2=\"B\";\n  cstiff=2*k; gearratio=1/3; e1z=1; e2z=-1;\n"), 0);
  auto* gear = dynamic_cast<TGearingFRC*>(f.SFrcData());
  EXPECT_EQ(gear->cStiffness, "2*k");
  EXPECT_NEAR(gear->nGearRatio, 1.0 / 3, 1e-15);
  ExpectNear(gear->Vectors[1], TVector3(0, 0, 1), 0);
  ExpectNear(gear->Vectors[2], TVector3(0, 0, -1), 0);
  TStringList lines;
  f.Save(lines);
  const std::string text = Joined(lines);
  TSpecialFrc g(&Model);
  ASSERT_EQ(Read(g, text.substr(text.find(';') + 1)), 0) << text;
  TStringList again;
  g.Save(again);
  EXPECT_EQ(Joined(again), text);
  EXPECT_EQ(gear->ReplaceIdentifier("k", "kk"), 1);
  EXPECT_EQ(gear->cStiffness, "2*kk");
}

TEST_F(GearingDataTest, VerifyReportsZeroAxesAndZeroRatios) {
  const std::string e237 = base::LocalisedLabel(272) + ": G - " + base::LocalisedStrings(237);
  const std::string e238 = base::LocalisedLabel(272) + ": G - " + base::LocalisedStrings(238);
  struct Case {
    TVector3 e1, e2;
    const char* ratio;
    std::vector<std::string> errors;
  };
  const std::vector<Case> cases = {{TVector3(1, 0, 0), TVector3(0, 0, 1), "2", {}},
                                   {TVector3(0.0), TVector3(0, 0, 1), "2", {e237}},
                                   {TVector3(1, 0, 0), TVector3(0.0), "  ", {e237, e238}},
                                   {TVector3(1, 0, 0), TVector3(1, 0, 0), "1-1", {e238}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    auto f = NewForce(sfrcGearing);
    auto* gear = dynamic_cast<TGearingFRC*>(f->SFrcData());
    gear->Vectors = {c.e1, c.e2};
    gear->GearRatio = c.ratio;
    TStringList errors;
    gear->Verify(errors, "G", f.get());
    ASSERT_EQ(errors.Count(), int(c.errors.size()));
    for (size_t i = 0; i < c.errors.size(); ++i) {
      EXPECT_EQ(errors[int(i)], c.errors[i]);
      EXPECT_EQ(errors.Objects(int(i)), f.get());
    }
  }
}

// The axis arrows: at the centre in global axes, along the turned axis, red;
// none for the External body.
TEST_F(GearingDataTest, AxisArrowsAndCentres) {
  auto f = NewForce(sfrcGearing);
  auto* gear = dynamic_cast<TGearingFRC*>(f->SFrcData());
  const Eigen::Matrix3d QB = Eigen::AngleAxisd(0.7, Eigen::Vector3d(1, 2, 3).normalized()).toRotationMatrix();
  B->Orientation = Mat(QB);
  B->Position = TVector3(1, -2, 0.5);
  f->SetPoints(2, TVector3(0.1, 0.2, 0.3));
  gear->Vectors[2] = TVector3(0, 1, 0);
  graphics::TAVector* arrow = gear->GetAnimatedNormal(2);
  ASSERT_NE(arrow, nullptr);
  const TVector3 centre = Vec(QB * Eigen::Vector3d(0.1, 0.2, 0.3) + Eigen::Vector3d(1, -2, 0.5));
  ExpectNear(arrow->Position, centre, 1e-12);
  ExpectNear(gear->GetCHcenter(2), centre, 1e-12);
  ExpectNear(arrow->Vector, Vec(QB.col(1)), 1e-12);
  EXPECT_EQ(arrow->Color(), 255u);
  EXPECT_EQ(gear->GetAnimatedNormal(3), nullptr);
  f->SetBody2(ExternalBody);
  EXPECT_EQ(gear->GetAnimatedNormal(2), nullptr);
}

// Chain strands: inclined by arcsin((r1 - r2)/r12) to the centre line;
// radii that differ by more than the centre distance give strands at right
// angles to it instead of no direction at all.
TEST_F(GearingDataTest, ChainStrandsInclination) {
  struct Case {
    const char* r1;
    const char* r2;
    double alpha;
  };
  const Case cases[] = {{"0.2", "0.1", std::asin(0.1)}, {"0.15", "0.15", 0}, {"0.1", "0.4", std::asin(-0.3)},
                        {"2", "0.1", Pi / 2},           {"0.1", "3", -Pi / 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.r1 << " " << c.r2);
    auto f = NewForce(sfrcChainGear);
    auto* chain = dynamic_cast<TChainGearFrc*>(f->SFrcData());
    ASSERT_NE(chain, nullptr);
    chain->GearRatio = c.r1;
    chain->Clearance = c.r2;
    chain->Vectors = {TVector3(0, 0, 1), TVector3(0, 0, 1)};
    f->SetAttachmentPoint(1, 1, "1");
    f->RefreshNumeric();
    EXPECT_NEAR(chain->r12, 1.0, 1e-15);
    EXPECT_NEAR(chain->Alpha, c.alpha, 1e-12);
    ExpectNear(chain->LocalEX, TVector3(1, 0, 0), 1e-15);
    ExpectNear(chain->LocalEZ, TVector3(0, -1, 0), 1e-15);
    ExpectNear(chain->eF1, TVector3(std::cos(c.alpha), -std::sin(c.alpha), 0), 1e-12);
    ExpectNear(chain->eF2, TVector3(std::cos(c.alpha), std::sin(c.alpha), 0), 1e-12);
  }
}

}  // namespace
