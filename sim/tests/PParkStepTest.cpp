// The element-wise Park step on scripted elements: every way a step can
// fail ends with error 18 or 53 instead of looping, the start phase counts
// its sub-steps, and the conjugate gradients over the model's inertial
// elements solve the coupled system.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <Eigen/Sparse>
#include <cmath>
#include <limits>
#include <memory>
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
  void DoInterpolation() override {
    ++Interpolations;
    TPElement::DoInterpolation();
  }
  double Correction;
  int Corrections = 0, Interpolations = 0;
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

// The step control of the Park step over an inertial element whose error
// estimate (0.12 of its corrector less its second predictor) the test
// sets: a step above the tolerance is halved while the half is above
// parkminstepconst, below it only when the error passes error_limit times
// the tolerance (then down to error 18, never for ever) or after more than
// ErrorStepLimit such steps in a row; an error exactly at the tolerance
// neither counts nor rejects; a small error doubles the step after
// n_step_min_const steps, never beyond half the output step.
TEST(PParkStep, TheStepControlRejectsHalvesAndDoublesAsItsErrorSays) {
  struct TCase {
    const char* Name;
    double Error;  // in units of the tolerance; -1: exactly the tolerance
    double h0, MinStepConst, ErrorLimit;
    int Steps;
    int Code, Rejected, Interpolations, ErrorSteps;
    double h;  // the step at the end
  };
  const TCase cases[] = {
      {"halved while the half is above parkminstepconst", 2, 0.008, 0.001, 0, 1, 0, 2, 2, 1, 0.002},
      {"exactly at the tolerance", -1, 0.008, 0.001, 0, 1, 0, 0, 0, 0, 0.008},
      {"beyond error_limit below parkminstepconst", 20, 0.0016, 0.001, 10, 1, 18, 4, 4, 1, 0.0001},
      {"error_limit not passed", 5, 0.0016, 0.001, 10, 3, 0, 0, 0, 3, 0.0016},
      {"more than ErrorStepLimit steps in a row", 2, 0.0016, 0.001, 0, 21, 0, 1, 1, 1, 0.0008},
      {"doubled once, not beyond half the output step", 0, 0.004, 0.001, 0, 12, 0, 0, 0, 0, 0.008},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TStepRig rig;
    TMethodGuard blocks(psmBlockDiagonal);
    SolverSettings.parkvarstep = true;
    SolverSettings.parkmaxiter = 1;
    SolverSettings.parkminstep = 1e-4;
    SolverSettings.parkmaxstep = 0.1;
    SolverSettings.parkminstepconst = c.MinStepConst;
    SolverSettings.error_limit = c.ErrorLimit;
    SolverSettings.ErrorStepLimit = 20;
    SolverSettings.n_step_min_const = 2;
    OutputStep = 0.01;
    TScripted e(&rig.Model, 0);
    TBlockElement body(&rig.Model, 1);
    body.D = MatrixXd::Identity(1, 1);
    body.b = VectorXd::Zero(1);
    const double d = 1e-6;
    body.PX[0] = d;
    body.PX1[0] = 0;
    ErrorTolerance = c.Error < 0 ? 0.12 * d : 0.12 * d / std::max(c.Error, 1e-300);
    if (c.Error == 0) body.PX[0] = 0;
    rig.Model.PCoorElemList = {&e};
    rig.Model.PBodyList = {&body};
    rig.Tree.h_[2] = c.h0;
    rig.Tree.SetIntegrBegin(false);
    double t = 0;
    for (int k = 0; k < c.Steps && SimulationErrorCode == 0; ++k) {
      t = rig.Tree.Time();
      rig.Model.DoParkStep();
    }
    EXPECT_EQ(SimulationErrorCode, c.Code);
    EXPECT_EQ(RejectedStepCount, c.Rejected);
    EXPECT_EQ(e.Interpolations, c.Interpolations);
    EXPECT_EQ(rig.Tree.ErrorStepCount, c.ErrorSteps);
    EXPECT_DOUBLE_EQ(rig.Tree.h_[2], c.h);
    if (c.Code == 0) {
      EXPECT_EQ(AcceptedStepCount, c.Steps);
      EXPECT_DOUBLE_EQ(rig.Tree.Time(), t + rig.Tree.ParkStep);
    } else {
      EXPECT_LT(rig.Tree.h_[2] / 2, SolverSettings.parkminstep);
    }
  }
}

// A conjugate-gradient failure rejects the Park step while the half step is
// above parkminstepconst: back to the start, h halved, the histories
// interpolated, the predictor dropped to low order, the factorisation
// renewed. Below it the step goes on to its correction and is accepted.
TEST(PParkStep, AFailedConjugateGradientSolutionHalvesTheStepDownToParkminstepconst) {
  TStepRig rig;
  TMethodGuard cgm(psmCGM);
  const bool savedDecrease = DecreasePrediction;
  DecreasePrediction = true;
  SolverSettings.parkvarstep = true;
  SolverSettings.parkmaxiter = 1;
  SolverSettings.parkminstep = 1e-5;
  SolverSettings.parkmaxstep = 0.1;
  SolverSettings.parkminstepconst = 0.001;
  SolverSettings.parkpredict = 0;
  // D + J singular along the residual: every solution fails.
  TBlockElement a(&rig.Model, 1), b(&rig.Model, 1);
  a.D = b.D = MatrixXd::Identity(1, 1);
  a.b = VectorXd::Ones(1), b.b = -VectorXd::Ones(1);
  TCoupling f(&rig.Model, a, b, MatrixXd::Identity(1, 1));
  a.ForceList = b.ForceList = {&f};
  TScripted e(&rig.Model, 0);
  rig.Model.PBodyList = {&a, &b};
  rig.Model.PCoorElemList = {&e};
  rig.Tree.h_[2] = 0.008;
  rig.Tree.SetIntegrBegin(false);
  rig.Tree.ErrorStepCount = 5;
  rig.Tree.KeepDecomposition = true;
  rig.Model.DoParkStep();
  EXPECT_EQ(SimulationErrorCode, 0);
  // 0.008 and 0.004 rejected; at 0.002 the half is not above 0.001.
  EXPECT_EQ(RejectedStepCount, 2);
  EXPECT_EQ(e.Interpolations, 2);
  EXPECT_DOUBLE_EQ(rig.Tree.h_[2], 0.002);
  EXPECT_EQ(AcceptedStepCount, 1);
  EXPECT_DOUBLE_EQ(rig.Tree.Time(), 0.002);
  EXPECT_EQ(SolverSettings.parkpredict, 2);
  EXPECT_EQ(rig.Tree.StepsCount, 1);
  EXPECT_EQ(rig.Tree.ErrorStepCount, 0);
  EXPECT_FALSE(rig.Tree.KeepDecomposition);
  EXPECT_EQ(rig.Model.pDecompositionCount, 0);
  DecreasePrediction = savedDecrease;
}

// A residual that does not shrink below ErrorCGM of the first one: the
// conjugate gradients give up at the 201st iteration with false, and the
// finish stage has turned the iterate back into the solution's variables.
// A chain of 250 elements of block 2 coupled into tridiag(-1, 2, -1), the
// right-hand side e1: the iterate is that of the textbook conjugate
// gradients preconditioned by the blocks, from the blocks' own solution,
// after 201 iterations (and far from converged: the Krylov spaces grow one
// element per iteration, and no more than 202 elements are reached).
TEST(PParkStep, TheConjugateGradientsGiveUpAtThe201stIteration) {
  TMethodGuard guard(psmCGM);
  const double savedCGM = ErrorCGM;
  ErrorCGM = 1e-30;
  const int n = 250;
  TPZQObject model(true);
  std::vector<std::unique_ptr<TBlockElement>> e;
  std::vector<std::unique_ptr<TCoupling>> c;
  for (int i = 0; i < n; ++i) {
    e.push_back(std::make_unique<TBlockElement>(&model, 1));
    e.back()->D = 2 * MatrixXd::Identity(1, 1);
    e.back()->b = VectorXd::Constant(1, i == 0 ? 1.0 : 0.0);
    model.PBodyList.push_back(e.back().get());
  }
  for (int i = 0; i + 1 < n; ++i) {
    c.push_back(std::make_unique<TCoupling>(&model, *e[size_t(i)], *e[size_t(i + 1)], -MatrixXd::Identity(1, 1)));
    e[size_t(i)]->ForceList.push_back(c.back().get());
    e[size_t(i + 1)]->ForceList.push_back(c.back().get());
  }
  for (auto& x : e) x->AddForces();
  const long long counted = model.CGIterationCount;
  EXPECT_FALSE(model.ComputeCG());
  EXPECT_EQ(model.CGIteration, 201);
  EXPECT_EQ(model.CGIterationCount - counted, 201);

  Eigen::SparseMatrix<double> K(n, n);
  std::vector<Eigen::Triplet<double>> entries;
  for (int i = 0; i < n; ++i) {
    entries.emplace_back(i, i, 2.0);
    if (i + 1 < n) {
      entries.emplace_back(i, i + 1, -1.0);
      entries.emplace_back(i + 1, i, -1.0);
    }
  }
  K.setFromTriplets(entries.begin(), entries.end());
  const VectorXd b = VectorXd::Unit(n, 0);
  VectorXd x = b / 2, r = b - K * x, z = r / 2, p = z;
  for (int k = 0; k < 201; ++k) {
    const VectorXd Kp = K * p;
    const double rz = r.dot(z), alpha = rz / p.dot(Kp);
    x += alpha * p;
    r -= alpha * Kp;
    z = r / 2;
    p = z + (r.dot(z) / rz) * p;
  }
  VectorXd got(n);
  for (int i = 0; i < n; ++i) got(i) = Solution(*e[size_t(i)])(0);
  EXPECT_LT((got - x).norm(), 1e-8 * x.norm());
  for (int i = 202; i < n; ++i) EXPECT_EQ(got(i), 0) << i;
  // x_i = (251 - i) / 251 is not reached.
  VectorXd exact(n);
  for (int i = 0; i < n; ++i) exact(i) = double(n - i) / (n + 1);
  EXPECT_GT((got - exact).norm(), 0.01 * exact.norm());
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
