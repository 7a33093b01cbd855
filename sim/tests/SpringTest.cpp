// The coil spring of the simulation: its stiffnesses from the equivalent
// beam and from curves, the force table of each axis, free oscillation of a
// mass on it, the hook of descendants and its automatic geometry.

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <string>

#include "model/forces/SpecialForce.h"
#include "model/forces/SpringForce.h"
#include "platform/rtl/FormatSettings.h"
#include "sim/core/forces/SimSpring.h"
#include "sim/tests/ForceElementFixtures.h"

namespace zq::sim::testing {
namespace {

struct SpringTest : TForceBodiesFixture {
  std::unique_ptr<model::TSpecialFrc> sf;
  model::TSpringFrc* data = nullptr;

  // A spring from point p1 of body 1 (or the base) up its axis.
  void MakeSpring(model::TBody* Body1, const Vec3& p1, int Axis, const std::string& Height) {
    sf = std::make_unique<model::TSpecialFrc>(&input);
    sf->SetBody1(Body1);
    sf->SetBody2(b2);
    sf->SetElementType(model::sfrcSpring);
    data = dynamic_cast<model::TSpringFrc*>(sf->SFrcData());
    ASSERT_NE(data, nullptr);
    for (int k = 1; k <= 3; ++k) sf->SetAttachmentPoint(1, k, std::to_string(p1(k - 1)));
    data->SetHeight(Height);
    data->SetElementAxis(Axis);
  }
  void Experiment(const char* Cl, const char* Cs, const char* CPhi, const char* Ca) {
    data->SetSpringType(model::smtExperiment);
    data->Cl = Cl, data->Cs = Cs, data->CPhi = CPhi, data->Ca = Ca;
    data->Refresh();
  }
  // The spring at rest in the current poses.
  std::unique_ptr<TSimSpring> AtRest() {
    auto e = std::make_unique<TSimSpring>(sf.get());
    e->RefreshExpressions(false);
    e->AutoComputeGeometry();
    e->RefreshExpressions(false);
    return e;
  }
};

// The beam spring of the data's example (R 0.15, d 0.05, n 10, E 2e11,
// mu 0.3, H 1): at its own height it has the stiffnesses 222578 (Cl),
// 6510.42 (Ca), 60797.7 (Cs) and 20860.6 (CPhi).
TEST_F(SpringTest, BeamStiffnessAtTheDataHeight) {
  MakeSpring(b1, Vec3(0, 0, 0), 4, "1");
  TSimSpring e(sf.get());
  e.RefreshExpressions(false);
  e.ComputeStiffness(data->sHeight0 - data->sHeight);
  EXPECT_NEAR(data->SCl, 222578, 0.5);
  EXPECT_NEAR(data->SCa, 6510.42, 0.005);
  EXPECT_NEAR(data->SCs, 60797.7, 0.05);
  EXPECT_NEAR(data->SCPhi, 20860.6, 0.05);
  EXPECT_NEAR(e.cyfi, 1 * 0.5 * data->SCs, 1e-9);
  data->SetElementAxis(5);
  e.RefreshExpressions(false);
  e.ComputeStiffness(data->sHeight0 - data->sHeight);
  EXPECT_NEAR(e.cyfi, -0.5 * data->SCs, 1e-9);
}

// Curves with two points or more give their value at the compression; a
// curve with fewer keeps the stiffness it had.
TEST_F(SpringTest, StiffnessCurvesWithFewerThanTwoPointsKeepTheValue) {
  MakeSpring(b1, Vec3(0, 0, 0), 4, "0.5");
  Experiment("1000", "300", "50", "20");
  ASSERT_TRUE(data->StiffnessCurves[1]->ReadFromString("{0 0 1 10 2 15}"));  // Cs
  ASSERT_TRUE(data->StiffnessCurves[2]->ReadFromString("{0 7}"));            // CPhi, one point
  TSimSpring e(sf.get());
  e.RefreshExpressions(false);
  e.ComputeStiffness(1.5);
  EXPECT_NEAR(data->SCs, 12.5, 1e-12);
  EXPECT_EQ(data->SCl, 1000);
  EXPECT_EQ(data->SCPhi, 50);
  EXPECT_EQ(data->SCa, 20);
  EXPECT_NEAR(e.cyfi, (data->sHeight0 - 1.5) * 0.5 * 12.5, 1e-12);
}

// For every axis the 6x6 stiffness of (force, torque on body 2) over (d,
// phi) in body-1 axes is symmetric, with Cl along the axis and Ca about it.
TEST_F(SpringTest, TheStiffnessIsSymmetricOnEveryAxis) {
  for (int axis = 0; axis <= 5; ++axis) {
    MakeSpring(b1, Vec3(0.1, 0.2, -0.1), axis, "0.4");
    Experiment("1000", "300", "50", "20");
    Place(1, Vec3(0.2, -0.1, 0.3), Rot(0.4, {1, 2, 0}));
    Place(2, Vec3(0.5, 0.4, 0.1), Rot(-0.3, {0, 1, 1}));
    auto e = AtRest();
    const Mat3 A1 = E(sb[1]->Ai0);
    const TVector3 r0 = sb[2]->Ri0;
    const TMatrix3 a0 = sb[2]->Ai0;
    const double h = 1e-6;
    Mat6 dIn, dOut;
    for (int c = 0; c < 6; ++c) {
      Vec6 out[2], in[2];
      for (int side = 0; side < 2; ++side) {
        Vec3 d = Vec3::Zero(), phi = Vec3::Zero();
        (c < 3 ? d : phi)(c % 3) = side ? -h : h;
        // Move point 2 and rotate body 2 about it, in body-1 axes.
        const Vec3 G2 = E(e->GlobalPoints[2]);
        MoveRigidly(2, -G2, Vec3::Zero());
        MoveRigidly(2, G2 + A1.transpose() * d, A1.transpose() * phi);
        e->Compute();
        in[side] << e->x, e->y, e->z, e->fix, e->fiy, e->fiz;
        out[side] << A1 * E(e->Force), A1 * E(sb[2]->Ai0).transpose() * E(e->Moments[2]);
        sb[2]->Ri0 = r0, sb[2]->Ai0 = a0;
        e->Compute();
      }
      dIn.col(c) = in[0] - in[1];
      dOut.col(c) = out[0] - out[1];
    }
    const Mat6 K = dOut * dIn.inverse();
    EXPECT_LT((K - K.transpose()).norm(), 1e-5 * K.norm()) << "axis " << axis << "\n" << K;
    const int a = axis / 2;
    EXPECT_NEAR(K(a, a), 1000, 1e-3) << axis;
    EXPECT_NEAR(K(3 + a, 3 + a), 20, 1e-3) << axis;
  }
}

// Axis z with point 2 moved by delta against z: F = (0, 0, Cl delta) plus
// the preload, no torque; an axis outside 0..5 gives only the preload.
TEST_F(SpringTest, AxialForceAndOnlyThePreloadOffTheAxes) {
  for (int axis : {4, 9}) {
    MakeSpring(&base0, Vec3(0, 0, 0), axis, "0.5");
    Experiment("1000", "300", "50", "20");
    data->Force0[1][1] = "3", data->Force0[1][2] = "-2";
    Place(2, Vec3(0, 0, 0.5), Mat3::Identity());
    auto e = AtRest();
    const double delta = 0.01;
    Place(2, Vec3(0, 0, 0.5 - delta), Mat3::Identity());
    loads.clear();
    e->Compute();
    const Vec3 expected = axis == 4 ? Vec3(3, -2, 1000 * delta) : Vec3(3, -2, 0);
    EXPECT_LT((E(e->Force) - expected).norm(), 1e-9) << axis;
    EXPECT_LT(E(e->Moments[2]).norm(), 1e-12) << axis;
    EXPECT_LT((loads[sb[2]].F - expected).norm(), 1e-9) << axis;
  }
}

// A mass on a z spring oscillates at sqrt(Cl/m) along it and at sqrt(Ca/J)
// about it.
TEST_F(SpringTest, AMassOnTheSpringOscillatesAtItsAxialAndTorsionalFrequencies) {
  MakeSpring(&base0, Vec3(0, 0, 0), 4, "1");
  Place(2, Vec3(0, 0, 1), Mat3::Identity());
  auto e = AtRest();
  const double m = 50, Jz = 0.8;
  Mat3 Jb = Mat3::Identity();
  Jb(2, 2) = Jz;
  TRigidRK4 rk{*this, *e, m, Jb};
  for (bool torsion : {false, true}) {
    const double w = torsion ? std::sqrt(data->SCa / Jz) : std::sqrt(data->SCl / m);
    TRigidRK4::S s;
    s.r = Vec3(0, 0, torsion ? 1.0 : 1.0 + 1e-7);
    s.q = Eigen::Quaterniond(Rot(torsion ? 1e-7 : 0.0, {0, 0, 1}));
    s.v = s.w = Vec3::Zero();
    const double T = 2 * M_PI / w, h = T / 400;
    std::vector<double> ts, ys;
    for (int i = 0; i <= 1600; ++i) {
      ts.push_back(i * h);
      ys.push_back(torsion ? Eigen::AngleAxisd(s.q).angle() * Eigen::AngleAxisd(s.q).axis().z() : s.r.z() - 1);
      s = rk.Step(s, h);
    }
    EXPECT_NEAR(2 * MeanHalfPeriod(ts, ys), T, 1e-4 * T) << torsion;
  }
}

// A descendant supplies its force through the hook and never runs the
// built-in law (the stiffnesses stay untouched).
class TTestAirSpring : public TSimSpring {
 public:
  using TSimSpring::TSimSpring;
  int calls = 0;
  void ComputeSpringForce() override {
    ++calls;
    Force = TVector3(0, 0, 7);
  }
};

TEST_F(SpringTest, ADescendantUsesItsHookOnly) {
  MakeSpring(&base0, Vec3(0, 0, 0), 4, "1");
  Place(2, Vec3(0, 0, 0.9), Mat3::Identity());
  TTestAirSpring e(sf.get());
  e.RefreshExpressions(false);
  const double scl = data->SCl;
  data->SCl = -1;
  e.Compute();
  EXPECT_EQ(e.calls, 1);
  EXPECT_EQ(data->SCl, -1);
  EXPECT_LT((E(e.Force) - Vec3(0, 0, 7)).norm(), 1e-12);
  data->SCl = scl;
}

// After AutoComputeGeometry the spring is at rest: no force without a
// preload, and both the spring data and the special force hold point 2.
TEST_F(SpringTest, AutoComputedGeometryIsAtRest) {
  MakeSpring(b1, Vec3(0.1, 0, 0.2), 2, "0.7");
  Place(1, Vec3(0.3, 0.1, -0.2), Rot(0.6, {1, 0, 1}));
  Place(2, Vec3(-0.2, 0.9, 0.4), Rot(1.1, {0, 1, 2}));
  auto e = AtRest();
  e->Compute();
  EXPECT_LT(E(e->Force).norm(), 1e-8);
  EXPECT_LT(Vec3(e->x, e->y, e->z).norm(), 1e-13);
  EXPECT_LT(Vec3(e->fix, e->fiy, e->fiz).norm(), 1e-13);
  EXPECT_LT((E(sf->nAttachmentPoints[1]) - E(e->LocalPoints[2])).norm(), 1e-15);
  EXPECT_LT((E(data->nAttachmentPoints[1]) - E(e->LocalPoints[2])).norm(), 1e-15);
}

struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

// The texts of point 2 are written with '.' and read back to 15 digits
// while the process formats numbers with a comma.
TEST_F(SpringTest, AutoComputedPointTextsUseAPointInAnyLocale) {
  MakeSpring(b1, Vec3(0.1, 0, 0.2), 4, "0.7");
  Place(1, Vec3(0.3, 0.1, -0.2), Rot(0.6, {1, 0, 1}));
  Place(2, Vec3(-0.2, 0.9, 0.4), Rot(1.1, {0, 1, 2}));
  auto e = std::make_unique<TSimSpring>(sf.get());
  e->RefreshExpressions(false);
  const std::locale oldLocale = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  const std::string oldC = std::setlocale(LC_NUMERIC, nullptr);
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // when the system has it
  SetLocaleSeparators(",", ".");
  const TFormatSettings oldSettings = FormatSettings;
  FormatSettings.DecimalSeparator = ",";
  e->AutoComputeGeometry();
  std::string texts[2][3];
  for (int k = 1; k <= 3; ++k) texts[0][k - 1] = sf->GetAttachmentPoint(2, k), texts[1][k - 1] = data->GetAttachmentPoint(2, k);
  std::setlocale(LC_NUMERIC, oldC.c_str());
  std::locale::global(oldLocale);
  ClearLocaleSeparators();
  FormatSettings = oldSettings;
  for (auto& row : texts)
    for (int k = 1; k <= 3; ++k) {
      const std::string& t = row[k - 1];
      EXPECT_EQ(t.find(','), std::string::npos) << t;
      char* end = nullptr;
      const double v = std::strtod(t.c_str(), &end);
      EXPECT_EQ(*end, '\0') << t;
      EXPECT_NEAR(v, e->LocalPoints[2]._[k], 1e-14 * (1 + std::fabs(e->LocalPoints[2]._[k]))) << t;
    }
}

}  // namespace
}  // namespace zq::sim::testing
