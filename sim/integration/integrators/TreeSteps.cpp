#include "sim/integration/integrators/TreeSteps.h"

#include <cmath>
#include <vector>

#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/eom/TreeEquationHelpers.h"
#include "sim/integration/eom/TreeEquations.h"
#include "sim/integration/eom/TreeMotionSolver.h"
#include "sim/integration/eom/TreeQuaternions.h"
#include "sim/integration/integrators/ArticulatedBodies.h"
#include "sim/integration/integrators/TreeIntegrators.h"

namespace zq::sim {

namespace {

// Nodes and weights (times 6) of the classical fourth-order method.
constexpr double RungeKuttaNodes[4] = {0, 0.5, 0.5, 1};
constexpr double RungeKuttaWeights[4] = {1, 2, 2, 1};

template <class F>
void ForEverySubsystem(F f) {
  for (size_t k = 1; k < SimSubsystems.size(); ++k)
    if (TSimSubsystem* ss = SimSubsystems[k]) f(*ss, ss->VarCount());
}

// The coordinates and velocities of tree itree projected onto its
// constraints: the kinematics at the accepted state, then one correction
// of both (the cut joints' own coordinates included). The tree's data
// source flags are restored.
void ProjectOntoLoops(int itree) {
  TTreeInfo* t = GetTreeInfo(itree);
  if (!t) return;
  int kinem = 0, forces = 0;
  if (t->DataSource) {
    kinem = t->DataSource->KinemCalculation;
    forces = t->DataSource->ForcesCalculation;
    t->DataSource->KinemCalculation = 1;
    t->DataSource->ForcesCalculation = 0;
  }
  const bool predictor = t->PredictorMode;
  t->PredictorMode = false;
  PrepareTreeQuaternions(itree, false);
  ComputeTreeEquations(false, itree);
  if (SimulationErrorCode == 0) {
    const int right = t->NRightEquations();
    CorrectTreeConstraints(itree, true);
    t->SetNRightEquations(right);
  }
  if (t->DataSource) {
    t->DataSource->KinemCalculation = kinem;
    t->DataSource->ForcesCalculation = forces;
  }
  t->PredictorMode = predictor;
}

}  // namespace

void RungeKuttaStep(double t0, double t1, double h) {
  const double L = t1 - t0;
  if (L < 0) h = -std::fabs(h);
  const long n = h != 0 ? std::lround(std::nearbyint(L / h)) : 0;
  TTreeInfo* first = TreeList && TreeList->Count() > 0 ? TreeList->Get(0) : nullptr;
  if (first) {
    first->Set_GAlpha(1);
    first->Set_GAlpha2(1);
  }
  // A tree closed by constraints: with one right-hand side the constrained
  // solve returns a correction that meets the loop at position level into
  // dx[1], not the accelerations; with three it gives in dx[3] the
  // accelerations that meet it at acceleration level, for the cut joints'
  // own coordinates too, but it writes dx[1] and dx[2] as well. The new
  // state is then accumulated apart, and after each step coordinates and
  // velocities are projected back onto the loop.
  const bool loops = first && !ArticulatedEquations(1) && first->NTreeConstraintBlocks(true) > 0;
  static std::vector<double> apart;
  const int right = first ? first->NRightEquations() : 1;
  if (loops) {
    size_t m = 0;
    ForEverySubsystem([&](TSimSubsystem&, int count) { m += 2 * size_t(count); });
    if (apart.size() < m) apart.resize(m);
    first->SetNRightEquations(3);
  }
  // The accumulators of subsystem ss (from offset o in apart): coordinates
  // and velocities.
  auto accumulators = [&](TSimSubsystem& ss, size_t& o, int count, numerics::VectRPtr& X, numerics::VectRPtr& V) {
    if (loops) {
      X = numerics::VectRPtr(apart.data() + o);
      V = X.Shifted(count);
      o += 2 * size_t(count);
    } else {
      X = ss.IntegrSet.dx[1];
      V = ss.IntegrSet.dx[2];
    }
  };
  double t = t0;
  for (long i = 1; i <= n + 1; ++i) {
    const double s = i == n + 1 ? L - double(n) * h : h;
    if (std::fabs(s) <= 1e-10) continue;
    if (i > 1 && first) first->SingleStepEnd();
    for (int j = 0; j < 4; ++j) {
      const double c = RungeKuttaNodes[j];
      size_t o = 0;
      ForEverySubsystem([&](TSimSubsystem& ss, int count) {
        IntegrRec& set = ss.IntegrSet;
        numerics::VectRPtr X, V;
        accumulators(ss, o, count, X, V);
        if (j == 0) {
          for (int k = 1; k <= count; ++k) {
            set.pred_[1][k] = X[k] = ss.xss[1][k];
            set.pred_[2][k] = V[k] = ss.xss[2][k];
          }
        } else {
          for (int k = 1; k <= count; ++k) {
            set.pred_[1][k] = ss.xss[1][k] + c * s * set.pred_[2][k];
            set.pred_[2][k] = ss.xss[2][k] + c * s * set.dx[3][k];
          }
        }
      });
      if (MainObject) MainObject->SetMOTime(t + c * s);
      if (ArticulatedEquations(1))
        ArticulatedBodiesSolve();
      else
        SolveTreeMotionNSM(1, 1.0);
      if (SimulationErrorCode > 0) {
        if (loops) first->SetNRightEquations(right);
        return;
      }
      const double wgt = s / 6 * RungeKuttaWeights[j];
      o = 0;
      ForEverySubsystem([&](TSimSubsystem& ss, int count) {
        IntegrRec& set = ss.IntegrSet;
        numerics::VectRPtr X, V;
        accumulators(ss, o, count, X, V);
        for (int k = 1; k <= count; ++k) {
          X[k] += wgt * set.pred_[2][k];
          V[k] += wgt * set.dx[3][k];
        }
      });
    }
    size_t o = 0;
    ForEverySubsystem([&](TSimSubsystem& ss, int count) {
      numerics::VectRPtr X, V;
      accumulators(ss, o, count, X, V);
      for (int k = 1; k <= count; ++k) {
        ss.xss[1][k] = X[k];
        ss.xss[2][k] = V[k];
      }
    });
    t += s;
    ++AcceptedStepCount;
    if (loops) {
      if (MainObject) MainObject->SetMOTime(t);
      ProjectOntoLoops(1);
      first->SetNRightEquations(3);
      if (SimulationErrorCode > 0) break;
    }
  }
  if (loops) first->SetNRightEquations(right);
  if (MainObject) MainObject->SetMOTime(t);
}

}  // namespace zq::sim
