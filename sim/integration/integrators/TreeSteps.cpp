#include "sim/integration/integrators/TreeSteps.h"

#include <cmath>

#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/eom/TreeMotionSolver.h"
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
  double t = t0;
  for (long i = 1; i <= n + 1; ++i) {
    const double s = i == n + 1 ? L - double(n) * h : h;
    if (std::fabs(s) <= 1e-10) continue;
    if (i > 1 && first) first->SingleStepEnd();
    for (int j = 0; j < 4; ++j) {
      const double c = RungeKuttaNodes[j];
      ForEverySubsystem([&](TSimSubsystem& ss, int count) {
        IntegrRec& set = ss.IntegrSet;
        if (j == 0) {
          for (int k = 1; k <= count; ++k) {
            set.pred_[1][k] = set.dx[1][k] = ss.xss[1][k];
            set.pred_[2][k] = set.dx[2][k] = ss.xss[2][k];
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
      if (SimulationErrorCode > 0) return;
      const double wgt = s / 6 * RungeKuttaWeights[j];
      ForEverySubsystem([&](TSimSubsystem& ss, int count) {
        IntegrRec& set = ss.IntegrSet;
        for (int k = 1; k <= count; ++k) {
          set.dx[1][k] += wgt * set.pred_[2][k];
          set.dx[2][k] += wgt * set.dx[3][k];
        }
      });
    }
    ForEverySubsystem([&](TSimSubsystem& ss, int count) {
      for (int k = 1; k <= count; ++k) {
        ss.xss[1][k] = ss.IntegrSet.dx[1][k];
        ss.xss[2][k] = ss.IntegrSet.dx[2][k];
      }
    });
    t += s;
  }
  if (MainObject) MainObject->SetMOTime(t);
}

}  // namespace zq::sim
