// The element-wise Park step on scripted elements: every way a step can
// fail ends with error 18 or 53 instead of looping, the start phase counts
// its sub-steps, and the conjugate gradients over the model's inertial
// elements solve the coupled system.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <limits>
#include <vector>

#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/parallel/PElement.h"
#include "sim/parallel/PZQObject.h"
#include "sim/tests/PElementFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::ptest;
using Eigen::MatrixXd;
using Eigen::VectorXd;

namespace {

// A one-coordinate element whose Newton correction is always Correction.
class TScripted : public TPElement {
 public:
  TScripted(TPZQObject* o, double c) : TPElement(o, 1, 1), Correction(c) {}
  void StepEnd() override {}
  double DoCorrection(bool) override {
    ++Corrections;
    return Correction;
  }
  double Correction;
  int Corrections = 0;
};

// The settings, counters and tree of one scripted step, restored after.
struct TStepRig {
  TStepSettingsGuard Settings;
  TMethodGuard Method{psmBlockDiagonal};
  TTreeInfo Tree;
  TPZQObject Model{true};
  TStepRig() {
    Model.pTreeInfo = &Tree;
    ErrorTolerance = 1e-6;
    OutputStep = 0.01;
  }
};

// Every failing step ends at its condition; the model time is left where
// the failing iteration ran.
TEST(PParkStep, EveryFailingStepEndsWithItsCode) {
  ASSERT_EQ(MainObject, nullptr);
  struct TCase {
    const char* Name;
    bool Start, VarStep;
    double Correction;  // in units of the tolerance
    int MaxIter;
    int Code;
    double TimeInSteps;  // model time / h at the end (-1: not checked)
  };
  const TCase cases[] = {
      // the start phase: diverging (above the tolerance) or stalling (above
      // 0.01 of it until the iteration limit)
      {"start diverges, fixed step", true, false, 10, 1, 53, 0.5},
      {"start diverges, variable step", true, true, 10, 1, 18, -1},
      {"start stalls, fixed step", true, false, 0.5, 1, 53, 0.5},
      {"start stalls, variable step", true, true, 0.5, 1, 18, -1},
      // the Park step: the iteration limit
      {"park never converges, fixed step", false, false, 10, 10, 53, 1},
      {"park never converges, variable step", false, true, 10, 3, 18, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TStepRig rig;
    SolverSettings.parkvarstep = c.VarStep;
    SolverSettings.parkmaxiter = c.MaxIter;
    SolverSettings.parkmaxiterconst = 6;
    SolverSettings.parkminstep = 1e-5;
    SolverSettings.parkmaxstep = 0.01;
    SolverSettings.parkstartdiscr = 2;
    TScripted e(&rig.Model, c.Correction * ErrorTolerance);
    rig.Model.PCoorElemList = {&e};
    const double h = 0.008;
    rig.Tree.h_[2] = h;
    rig.Tree.SetIntegrBegin(c.Start);
    rig.Model.DoParkStep();
    EXPECT_EQ(SimulationErrorCode, c.Code);
    EXPECT_GT(rig.Tree.h_[2], 0);
    if (c.TimeInSteps >= 0) EXPECT_NEAR(rig.Tree.Time(), c.TimeInSteps * h, 1e-15);
    if (c.Code == 18) {
      // Halved until the half step is below the smallest step.
      EXPECT_GT(RejectedStepCount, 0);
      EXPECT_LE(rig.Tree.h_[2] / 2, c.Start && c.Correction > 1 ? 0.01 * SolverSettings.parkminstep
                                                                  : SolverSettings.parkminstep);
    }
  }
}

// A start phase of N sub-steps per step adds 2 N accepted steps and ends
// two steps on; N below 1 counts as 2.
TEST(PParkStep, TheStartPhaseCountsItsSubSteps) {
  struct TCase {
    int Discretisation, Accepted;
  };
  for (const TCase& c : {TCase{2, 4}, TCase{3, 6}, TCase{1, 2}, TCase{0, 4}, TCase{-3, 4}}) {
    SCOPED_TRACE(c.Discretisation);
    TStepRig rig;
    SolverSettings.parkstartdiscr = c.Discretisation;
    SolverSettings.parkmaxstep = 0.01;
    TScripted e(&rig.Model, 0);
    rig.Model.PCoorElemList = {&e};
    rig.Tree.h_[2] = 0.004;
    rig.Tree.SetIntegrBegin(true);
    rig.Model.DoParkStep();
    EXPECT_EQ(SimulationErrorCode, 0);
    EXPECT_EQ(AcceptedStepCount, c.Accepted);
    EXPECT_FALSE(rig.Tree.IntegrBegin());
    EXPECT_NEAR(rig.Tree.Time(), 0.008, 1e-15);
    EXPECT_EQ(e.Corrections, c.Accepted);
    // The next call is a Park step of one accepted step.
    rig.Model.DoParkStep();
    EXPECT_EQ(AcceptedStepCount, c.Accepted + 1);
    EXPECT_NEAR(rig.Tree.Time(), 0.012, 1e-15);
  }
}

// Three elements coupled in a chain: the conjugate gradients over the
// model's inertial elements give the dense solution of (D + J) x = b to the
// relative tolerance.
TEST(PParkStep, ConjugateGradientsSolveThreeCoupledElements) {
  TMethodGuard guard(psmCGM);
  const double savedCGM = ErrorCGM;
  ErrorCGM = 1e-12;
  TPZQObject model(true);
  TBlockElement a(&model, 3), b(&model, 2), c(&model, 4);
  a.D = Spd(3, 1), b.D = Spd(2, 2), c.D = Spd(4, 3);
  a.b = VectorXd::LinSpaced(3, 1, 2), b.b = VectorXd::LinSpaced(2, -3, 1), c.b = VectorXd::LinSpaced(4, 0.5, -1);
  MatrixXd Cab(3, 2), Cbc(2, 4);
  Cab << 0.5, -0.2, 0.1, 0.7, -0.4, 0.3;
  Cbc << 0.2, -0.1, 0.3, 0.4, -0.6, 0.1, 0.2, -0.3;
  TCoupling ab(&model, a, b, Cab), bc(&model, b, c, Cbc);
  a.ForceList = {&ab};
  b.ForceList = {&ab, &bc};
  c.ForceList = {&bc};
  model.PBodyList = {&a, &b, &c};
  for (TPCustomInertElement* e : model.PBodyList) e->AddForces();
  EXPECT_TRUE(model.ComputeCG());
  MatrixXd K = MatrixXd::Zero(9, 9);
  K.block(0, 0, 3, 3) = a.D;
  K.block(3, 3, 2, 2) = b.D;
  K.block(5, 5, 4, 4) = c.D;
  K.block(0, 3, 3, 2) = Cab;
  K.block(3, 0, 2, 3) = Cab.transpose();
  K.block(3, 5, 2, 4) = Cbc;
  K.block(5, 3, 4, 2) = Cbc.transpose();
  VectorXd rhs(9);
  rhs << a.b, b.b, c.b;
  const VectorXd x = K.llt().solve(rhs);
  VectorXd got(9);
  got << Solution(a), Solution(b), Solution(c);
  EXPECT_LT((got - x).norm(), 1e-8 * x.norm());
  EXPECT_GT(model.CGIteration, 0);
  ErrorCGM = savedCGM;
}

// A direction without curvature (D + J singular along the residual) ends
// the conjugate gradients with false and finite solutions, instead of a
// NaN spread into every element.
TEST(PParkStep, ConjugateGradientsStopOnADirectionWithoutCurvature) {
  TMethodGuard guard(psmCGM);
  const double savedCGM = ErrorCGM;
  {
    // D + J singular along the coupled direction: dc = 0.
    ErrorCGM = 1e-12;
    TPZQObject model(true);
    TBlockElement a(&model, 1), b(&model, 1);
    a.D = MatrixXd::Identity(1, 1), b.D = MatrixXd::Identity(1, 1);
    a.b = VectorXd::Ones(1), b.b = -VectorXd::Ones(1);
    TCoupling f(&model, a, b, MatrixXd::Identity(1, 1));
    a.ForceList = b.ForceList = {&f};
    model.PBodyList = {&a, &b};
    for (TPCustomInertElement* e : model.PBodyList) e->AddForces();
    EXPECT_FALSE(model.ComputeCG());
    for (double v : a.XVect) EXPECT_TRUE(std::isfinite(v));
    for (double v : b.XVect) EXPECT_TRUE(std::isfinite(v));
  }
  ErrorCGM = savedCGM;
}

}  // namespace
