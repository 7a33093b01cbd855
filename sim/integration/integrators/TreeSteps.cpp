#include "sim/integration/integrators/TreeSteps.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/eom/TreeEquationHelpers.h"
#include "sim/integration/eom/TreeConstraintElimination.h"
#include "sim/integration/eom/TreeEquationServices.h"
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

template <class F>
void ForEverySubsystemOf(TTreeInfo& t, F f) {
  for (int s = 1; s <= t.NSubsTree; ++s)
    if (TSimSubsystem* ss = t.Subsystem(s)) f(s, *ss);
}

// The part of the corrections Delta (dx[1], dx[2] of the tree's subsystems,
// the coordinates of the tree) that moves along the loop, taken out: the
// corrections made orthogonal to the loop's motions in the metric of the
// mass matrix, Delta - N (N^T M N)^-1 N^T M Delta for the loop's null space
// N at the present state. The correction by dependent coordinates leaves
// the independent ones as they were and lets a step's error in the
// reactions' direction pass into the motion along the loop; near a singular
// position of the loop (a four-bar stretched flat) that error grows as the
// inverse of the vanishing constraint row and with it the error of the
// motion. The cut joints' own coordinates follow the others.
void RemoveMotionAlongLoops(int itree, const std::vector<std::vector<double>>& Delta) {
  TTreeInfo* tp = GetTreeInfo(itree);
  if (!tp) return;
  TTreeInfo& t = *tp;
  TTreeEquationServices& sv = TreeEquationServices;
  ForEverySubsystemOf(t, [&](int, TSimSubsystem& ss) {
    for (int k = 1; k <= ss.VarCount(); ++k) {
      ss.IntegrSet.pred_[1][k] = ss.xss[1][k];
      ss.IntegrSet.pred_[2][k] = ss.xss[2][k];
    }
  });
  // The mass matrix and the loop's rows at the corrected state.
  if (sv.PrepareTreeQuaternions) sv.PrepareTreeQuaternions(itree, true);
  t.ClearForceArray();
  if (sv.EvaluateTreeEquations) sv.EvaluateTreeEquations(itree);
  if (SimulationErrorCode != 0) return;
  if (t.KeepDecomposition) DropTreeDecomposition(t);
  const bool cutForces = t.CutForcesCalculation();
  t.SetCutForcesCalculation(false);
  t.SetNRightEquations(2);
  int nb = 0;
  if (sv.ComputeTreeConstraintNorms) sv.ComputeTreeConstraintNorms(nb, itree, true, true);
  if (sv.AssembleTreeMassMatrix) sv.AssembleTreeMassMatrix(itree);
  const int n = t.GSize;
  if (SimulationErrorCode != 0 || nb < 1 || (n > 0 && !t.GMassMatrix)) {
    t.FreeMemConstraints();
    t.SetCutForcesCalculation(cutForces);
    return;
  }
  nb = std::min(nb, t.ConstraintBlockCount());
  EliminateTreeConstraints(t, numerics::MatrRPtr(), nb, 0, true);
  // The kept equations with their pivots (dependent coordinates) and the
  // independent coordinates, as the null-space solve takes them.
  struct TCoord {
    int s = 0, j = 0, g = 0, b = 0, k = 0;
  };
  std::vector<TCoord> eqs, free;
  std::vector<char> dependent(size_t(n) + 1, 0);
  for (int b = 1; b <= nb; ++b) {
    const GijInfRec& info = t.GijInfo[size_t(b - 1)];
    for (int k = 1; k <= info.ncons; ++k) {
      const TIntPoint piv = info.index[size_t(k - 1)];
      const int g = t.Subsystem(piv.x)->SizeShift + piv.y;
      eqs.push_back({piv.x, piv.y, g, b, k});
      dependent[size_t(g)] = 1;
    }
  }
  for (int s = 1; s <= t.NSubsTree; ++s)
    if (const TSimSubsystem* ss = t.Subsystem(s))
      for (int j = 1; j <= ss->SizeCount(); ++j)
        if (!dependent[size_t(ss->SizeShift + j)]) free.push_back({s, j, ss->SizeShift + j, 0, 0});
  const bool sym = t.SimmetricMassMatrix();
  auto M = [&](int a, int b) {
    if (sym && b > a) std::swap(a, b);
    if (b < t.GMassHor[a]) return 0.0;
    return t.GMassMatrix[a][b];
  };
  auto E = [&](const TCoord& e, const TCoord& p) {
    const numerics::MatrRPtr g = t.GMatr[size_t(e.b - 1)][size_t(p.s - 1)];
    return g ? g[e.k][p.j] : 0.0;
  };
  const size_t ng = free.size();
  // Columns of N: independent coordinate p itself, minus E(e, p) on the
  // pivot of every kept equation e.
  std::vector<std::vector<double>> N(ng, std::vector<double>(size_t(n) + 1, 0.0));
  for (size_t p = 0; p < ng; ++p) {
    N[p][size_t(free[p].g)] = 1;
    for (const TCoord& e : eqs) N[p][size_t(e.g)] -= E(e, free[p]);
  }
  // M N, N^T M N and its Cholesky factor.
  std::vector<std::vector<double>> MN(ng, std::vector<double>(size_t(n) + 1, 0.0));
  for (size_t p = 0; p < ng; ++p)
    for (int a = 1; a <= n; ++a) {
      double sum = 0;
      for (int c = 1; c <= n; ++c)
        if (N[p][size_t(c)] != 0) sum += M(a, c) * N[p][size_t(c)];
      MN[p][size_t(a)] = sum;
    }
  std::vector<double> A(ng * ng, 0.0);
  for (size_t p = 0; p < ng; ++p)
    for (size_t q = 0; q <= p; ++q) {
      double sum = 0;
      for (int a = 1; a <= n; ++a) sum += N[p][size_t(a)] * MN[q][size_t(a)];
      A[p * ng + q] = sum;
    }
  bool factored = true;
  for (size_t j = 0; j < ng && factored; ++j) {
    double d = A[j * ng + j];
    for (size_t k = 0; k < j; ++k) d -= A[j * ng + k] * A[j * ng + k];
    if (!(d > 0)) {
      factored = false;
      break;
    }
    A[j * ng + j] = std::sqrt(d);
    for (size_t i = j + 1; i < ng; ++i) {
      double x = A[i * ng + j];
      for (size_t k = 0; k < j; ++k) x -= A[i * ng + k] * A[j * ng + k];
      A[i * ng + j] = x / A[j * ng + j];
    }
  }
  t.MustMMClear = true;
  if (factored) {
    for (int m = 1; m <= 2; ++m) {
      // y = (N^T M N)^-1 N^T M Delta; the corrections become -N y.
      std::vector<double> y(ng, 0.0);
      for (size_t p = 0; p < ng; ++p) {
        double sum = 0;
        for (int s = 1; s <= t.NSubsTree; ++s)
          if (const TSimSubsystem* ss = t.Subsystem(s)) {
            const std::vector<double>& d = Delta[size_t(s - 1)];
            for (int j = 1; j <= ss->SizeCount(); ++j)
              sum += MN[p][size_t(ss->SizeShift + j)] * d[size_t((m - 1) * ss->SizeCount() + j - 1)];
          }
        y[p] = sum;
      }
      for (size_t i = 0; i < ng; ++i) {
        for (size_t k = 0; k < i; ++k) y[i] -= A[i * ng + k] * y[k];
        y[i] /= A[i * ng + i];
      }
      for (size_t i = ng; i-- > 0;) {
        for (size_t k = i + 1; k < ng; ++k) y[i] -= A[k * ng + i] * y[k];
        y[i] /= A[i * ng + i];
      }
      for (int s = 1; s <= t.NSubsTree; ++s)
        if (TSimSubsystem* ss = t.Subsystem(s))
          for (int j = 1; j <= ss->SizeCount(); ++j) {
            double x = 0;
            for (size_t p = 0; p < ng; ++p) x -= N[p][size_t(ss->SizeShift + j)] * y[p];
            ss->IntegrSet.dx[m][j] = x;
          }
    }
    t.ComputeAuxiliary();
    QuaternionCorrection = true;
    if (sv.ExpandTreeQuaternions) sv.ExpandTreeQuaternions(itree);
    ForEverySubsystemOf(t, [](int, TSimSubsystem& ss) {
      for (int m = 1; m <= 2; ++m)
        for (int i = 1; i <= ss.VarCount(); ++i) ss.xss[m][i] += ss.IntegrSet.dx[m][i];
    });
    NormalizeTreeQuaternions(itree);
  }
  t.FreeMemConstraints();
  t.SetCutForcesCalculation(cutForces);
}

// The coordinates and velocities of tree itree projected onto its
// constraints: the kinematics at the accepted state, then one correction
// of both (the cut joints' own coordinates included), whose part along the
// loop's motions is then taken out again (RemoveMotionAlongLoops). The
// tree's data source flags are restored.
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
    if (SimulationErrorCode == 0) {
      std::vector<std::vector<double>> delta;
      ForEverySubsystemOf(*t, [&](int, TSimSubsystem& ss) {
        std::vector<double> d;
        for (int m = 1; m <= 2; ++m)
          for (int j = 1; j <= ss.SizeCount(); ++j) d.push_back(ss.IntegrSet.dx[m][j]);
        delta.push_back(std::move(d));
      });
      RemoveMotionAlongLoops(itree, delta);
    }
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
