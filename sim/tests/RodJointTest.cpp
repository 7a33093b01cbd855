#include <gtest/gtest.h>

#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "platform/Dialogs.h"
#include "sim/core/joints/SimCutRod.h"
#include "sim/core/model/RunPasses.h"
#include "sim/core/model/XvaFile.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "sim/tests/CutJointFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;

namespace {

// Records the program messages of a test.
struct TMessageLog {
  TMessageLog() {
    fOld = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Texts.push_back(r.Text);
      return platform::TMessageAnswer{platform::DismissResult(r.Buttons), false};
    });
  }
  ~TMessageLog() { platform::SetMessageHandler(fOld); }
  std::vector<std::string> Texts;
  platform::TMessageHandler fOld;
};

struct TRod {
  explicit TRod(bool Base2 = false) : W({12}) {
    b1 = W.FreeBody(1, 1);
    b2 = W.FreeBody(1, 7);
    j.SimBody1 = b1;
    j.ibody1 = 1;
    if (!Base2) {
      j.SimBody2 = b2;
      j.ibody2 = 2;
    }
    j.LocalPoints = {numerics::TVector3(0.2, 0.1, -0.3), numerics::TVector3(-0.1, 0.4, 0.2)};
    j.Name = "Rod1";
    j.BeamJoint.leng = 1.5;
  }
  TCutWorld W;
  TSimRigidBody *b1, *b2;
  TSimCutRod j;
};

}  // namespace

// The row is the derivative of the distance along every coordinate; with
// body 2 at the base only body 1's columns are written.
TEST(CutRodTest, RowIsTheDerivativeOfTheDistance) {
  for (bool base2 : {false, true}) {
    TRod R(base2);
    R.j.Init();
    TBodyState s1, s2;
    s1.R = Vector3d(0.1, 0.5, 0.2);
    s1.Rg = Rot(Vector3d(1, 2, 0.5), 0.6);
    s2.R = Vector3d(1.2, -0.3, 0.4);
    s2.Rg = Rot(Vector3d(0, 1, 0.5), -0.9);
    R.W.Set(R.b1, s1);
    R.W.Set(R.b2, s2);
    ExpectRowsAreDerivatives(R.W, R.j, 1, {{R.b1, false}}, 1e-8, "rod, body 1");
    if (!base2) {
      ExpectRowsAreDerivatives(R.W, R.j, 1, {{R.b2, false}}, 1e-8, "rod, body 2");
    } else {
      for (int k = 7; k <= 12; ++k) EXPECT_EQ(R.j.LocalDeriv1[1][k], 0);
      // Body 2 at the base: its point is LocalPoints[2] in global axes.
      const Vector3d p1 = s1.R + s1.Rg * E3(R.j.LocalPoints[1]);
      EXPECT_NEAR(R.j.LocalConstraints[1][1], (p1 - E3(R.j.LocalPoints[2])).norm() - 1.5, 1e-14);
    }
  }
}

// With a length that changes in time the velocity level is the rate of the
// position level and the acceleration level the rate of the velocity level;
// for a constant length the acceleration level is e.dd'' + (|d'|^2 -
// (e.d')^2)/l.
TEST(CutRodTest, LevelsWithAVaryingLength) {
  TRod R;
  R.j.Init();
  double now = 0;
  CutJointServices.ConstrCalc = [&](void* Block, numerics::VectRPtr, numerics::VectRPtr, int, int) {
    BeamRec& rec = *static_cast<BeamRec*>(Block);
    rec.leng = 1.5 + 0.2 * std::sin(2 * now);
    rec.dleng = 0.4 * std::cos(2 * now);
    rec.ddleng = -0.8 * std::sin(2 * now);
  };
  TMotion m1, m2;
  m1.V0 = Vector3d(0.2, 0.1, 0);
  m1.B = Vector3d(0.1, 0, 0.3);
  m1.Axis = Vector3d(1, 1, 0);
  m1.phi1 = 0.7;
  m2.R0 = Vector3d(1, 0.5, 0.2);
  m2.A0 = Vector3d(0, -0.3, 0.2);
  m2.Axis = Vector3d(0, 1, 1);
  m2.phi2 = 0.9;
  m2.phis = 0.2;
  ExpectLevelsAreRates(R.W, R.j, 1, {{R.b1, m1}, {R.b2, m2}}, {0.0, 0.8, 1.7}, 2e-8, "rod", [&](double t) { now = t; });

  CutJointServices.ConstrCalc = nullptr;
  R.j.BeamJoint = BeamRec{};
  R.j.BeamJoint.leng = 1.5;
  R.W.Set(R.b1, m1.At(0.4));
  R.W.Set(R.b2, m2.At(0.4));
  R.j.CalcConstraints(false);
  const TBodyState s1 = m1.At(0.4), s2 = m2.At(0.4);
  const Vector3d q1 = s1.Rg * E3(R.j.LocalPoints[1]), q2 = s2.Rg * E3(R.j.LocalPoints[2]);
  const Vector3d d = s1.R + q1 - s2.R - q2;
  const Vector3d dd = s1.V + s1.Om.cross(q1) - s2.V - s2.Om.cross(q2);
  const Vector3d ddd = s1.Acc + s1.Eps.cross(q1) + s1.Om.cross(s1.Om.cross(q1)) -
                       (s2.Acc + s2.Eps.cross(q2) + s2.Om.cross(s2.Om.cross(q2)));
  const Vector3d e = d.normalized();
  EXPECT_NEAR(R.j.LocalConstraints[3][1], e.dot(ddd) + (dd.squaredNorm() - std::pow(e.dot(dd), 2)) / d.norm(), 1e-12);
}

// Coincident points and a length that is not positive: message 370 once for
// the element however often it is evaluated, code 46, and the run goes on
// with 0.001 (the direction left unnormalised).
TEST(CutRodTest, CoincidentPointsAndBadLengthReportOnce) {
  base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
  TMessageLog log;
  TRod R;
  R.j.Init();
  TBodyState s1, s2;
  s2.R = E3(R.j.LocalPoints[1]) - E3(R.j.LocalPoints[2]);
  R.W.Set(R.b1, s1);
  R.W.Set(R.b2, s2);
  for (int k = 0; k < 5; ++k) R.j.CalcConstraints(false);
  EXPECT_EQ(SimulationErrorCode, 46);
  ASSERT_EQ(log.Texts.size(), 1u);
  EXPECT_NE(log.Texts[0].find("Rod1"), std::string::npos) << log.Texts[0];
  EXPECT_NEAR(R.j.LocalConstraints[1][1], 0.001 - 1.5, 1e-15);

  R.j.BeamJoint.leng = -2;
  s2.R = Vector3d(1, 0, 0);
  R.W.Set(R.b2, s2);
  R.j.CalcConstraints(false);
  EXPECT_EQ(R.j.BeamJoint.leng, 0.001);
  EXPECT_EQ(log.Texts.size(), 1u);  // the same element and run
  R.j.OnSimulationStarts();         // a new run reports again
  R.j.BeamJoint.leng = 0;
  R.j.CalcConstraints(false);
  EXPECT_EQ(log.Texts.size(), 2u);
  base::FreeLocalisedStrings();
}

// A mass on a compliant rod to a fixed point oscillates at the damped
// frequency 2 pi f sqrt(1 - beta^2): a test-only RK4 integrates the motion
// along the rod under the rod's force, and the zero crossings give the
// period.
TEST(CutRodTest, CompliantRodOscillatesAtTheDampedFrequency) {
  TCutWorld W({6});
  TSimRigidBody* mass = W.FreeBody(1, 1);
  mass->FMass = 2.5;
  TSimCutRod rod;
  rod.SimBody2 = mass;
  rod.ibody1 = 0;
  rod.ibody2 = 1;
  rod.CompliantOnly = true;
  rod.BeamJoint.leng = 1.0;
  rod.Init();
  rod.SetcFrequency(3);
  rod.SetcBeta(0.15);
  W.Tree->SetTime(1000);
  auto accel = [&](double x, double v) {
    TBodyState s;
    s.R = Vector3d(1 + x, 0, 0);
    s.V = Vector3d(v, 0, 0);
    W.Set(mass, s);
    rod.CalcConstraints(true);
    return rod.Force[1] / 2.5;
  };
  double x = 0.05, v = 0, t = 0;
  const double h = 1e-4;
  std::vector<double> crossings;
  for (int n = 0; n < 20000; ++n) {
    const double k1x = v, k1v = accel(x, v);
    const double k2x = v + h / 2 * k1v, k2v = accel(x + h / 2 * k1x, v + h / 2 * k1v);
    const double k3x = v + h / 2 * k2v, k3v = accel(x + h / 2 * k2x, v + h / 2 * k2v);
    const double k4x = v + h * k3v, k4v = accel(x + h * k3x, v + h * k3v);
    const double xn = x + h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
    v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
    if ((x > 0) != (xn > 0)) crossings.push_back(t + h * x / (x - xn));
    x = xn;
    t += h;
  }
  ASSERT_GE(crossings.size(), 8u);
  const double halfPeriod = (crossings.back() - crossings.front()) / double(crossings.size() - 1);
  const double wd = 2 * M_PI * 3 * std::sqrt(1 - 0.15 * 0.15);
  EXPECT_NEAR(M_PI / halfPeriod, wd, wd * 1e-6);
  // No Jacobian rows and no norms for a compliant rod.
  EXPECT_FALSE(rod.LocalDeriv1);
  EXPECT_EQ(W.Tree->ConstraintNorm[1], 0);
}

// At rest length the stiffness block of a compliant rod equals central
// differences of its force (and of the force's moment about the origin)
// along the translations and turns of body 1, whose origin is the global
// origin.
TEST(CutRodTest, CompliantJacobianMatchesDifferencesOfTheForce) {
  TCutWorld W({12});
  TSimRigidBody* b1 = W.FreeBody(1, 1);
  TSimRigidBody* b2 = W.FreeBody(1, 7);
  b1->FMass = 1;
  b2->FMass = 3;
  TSimCutRod rod;
  rod.SimBody1 = b1;
  rod.SimBody2 = b2;
  rod.ibody1 = 1;
  rod.ibody2 = 2;
  rod.CompliantOnly = true;
  rod.LocalPoints = {numerics::TVector3(0.3, 0.2, 0.1), numerics::TVector3(0.0)};
  rod.Init();
  W.Tree->Set_GAlpha(0);
  W.Tree->Set_GAlpha2(1);
  TBodyState s1, s2;
  s1.Rg = Rot(Vector3d(1, 0, 1), 0.5);
  const Vector3d p1 = s1.Rg * E3(rod.LocalPoints[1]);
  const Vector3d dir = Vector3d(1, 2, -1).normalized();
  s2.R = p1 - 0.8 * dir;
  rod.BeamJoint.leng = 0.8;
  W.Set(b1, s1);
  W.Set(b2, s2);
  rod.CalcConstraints(true);
  EXPECT_NEAR(rod.cStiffness, 1 * std::pow(2 * M_PI * 1000, 2), 1e-6);  // the lighter body's mass
  Eigen::Matrix<double, 6, 6> J;
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2; ++b)
      for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) J(3 * a + i, 3 * b + k) = rod.J11[a + 1][b + 1][i + 1][k + 1];
  const double h = 1e-7;
  for (int k = 0; k < 6; ++k) {
    Eigen::Matrix<double, 6, 1> plus, minus;
    for (int sgn : {1, -1}) {
      const TBodyState m = TCutWorld::Moved(s1, k, sgn * h);
      W.Set(b1, m);
      rod.CalcConstraints(true);
      const Vector3d F = E3(rod.Force), P = m.R + m.Rg * E3(rod.LocalPoints[1]);
      (sgn > 0 ? plus : minus) << F, P.cross(F);
    }
    const Eigen::Matrix<double, 6, 1> fd = (plus - minus) / (2 * h);
    EXPECT_LT((fd - J.col(k)).norm(), 1e-6 * rod.cStiffness) << k << "\n" << fd.transpose() << "\n" << J.col(k).transpose();
  }
}

// A compliant rod forms its stiffness block only in a time integration or
// in the linear analysis's own equilibrium search, with element Jacobians
// on and no stored result being replayed.
TEST(CutRodTest, StiffnessBlockOnlyWhereElementJacobiansAreFormed) {
  TCutWorld W({12});
  TSimRigidBody* b1 = W.FreeBody(1, 1);
  TSimRigidBody* b2 = W.FreeBody(1, 7);
  b1->FMass = b2->FMass = 1;
  TSimCutRod rod;
  rod.SimBody1 = b1;
  rod.SimBody2 = b2;
  rod.ibody1 = 1;
  rod.ibody2 = 2;
  rod.CompliantOnly = true;
  rod.LocalPoints = {numerics::TVector3(0.3, 0.2, 0.1), numerics::TVector3(0.0)};
  rod.Init();
  TBodyState s2;
  s2.R = Vector3d(1, -0.5, 0.25);
  W.Set(b2, s2);
  rod.BeamJoint.leng = 1;
  struct Case {
    bool Use, Replay;
    int Kind;
    bool LAE, Formed;
  };
  const Case cases[] = {{true, false, 0, false, true},  {true, false, 3, false, false}, {true, false, 3, true, true},
                        {true, true, 0, false, false},  {false, false, 0, false, false}};
  const bool oldUse = UseJacobians, oldReplay = ResultReplay, oldLAE = LAEquilibrium;
  const int oldKind = CalculationKind;
  for (const Case& c : cases) {
    UseJacobians = c.Use;
    ResultReplay = c.Replay;
    CalculationKind = c.Kind;
    LAEquilibrium = c.LAE;
    rod.J11[1][1] = numerics::TMatrix3(7.0);
    rod.CalcConstraints(true);
    EXPECT_EQ(rod.J11[1][1][1][1] != 7.0, c.Formed) << c.Use << c.Replay << c.Kind << c.LAE;
  }
  UseJacobians = oldUse;
  ResultReplay = oldReplay;
  CalculationKind = oldKind;
  LAEquilibrium = oldLAE;
}
