#pragma once
// Trees for tests of the multistep integrators: one subsystem of N
// coordinates behind a stand-in of the equations-of-motion solver.
//
// TOdeTree<Dim> integrates x'' = a(x, v, t) with the solver's contract for a
// unit mass matrix: the equations are evaluated once at the predicted state,
// the matrix I - GAlpha*da/dv - GAlpha2*da/dx (derivatives by central
// differences) is solved for the weighted right-hand sides
// f_corr[m] + w_m*a with w = (GAlpha2, GAlpha, 1). Fixed-size matrices only,
// so a step of the test solver allocates nothing either.
//
// TScriptedTree gives the integrator chosen corrections instead: each call
// runs the next entry of a script (or the last one again) and records what
// the integrator handed over.

#include <Eigen/Dense>
#include <cmath>
#include <functional>
#include <vector>

#include "sim/core/RunSettings.h"
#include "sim/integration/integrators/TreeIntegrators.h"
#include "sim/tests/EomFixtures.h"

namespace zq::sim::testing {

// The driver's share of a run: restart, then steps until the end time, the
// start shift after every step of order 1. Calls AfterStep after every
// accepted step. Returns false on an error.
template <class StepFn, class ShiftFn>
bool RunTree(double TEnd, StepFn Step, ShiftFn Shift, int ShiftBelow,
             const std::function<void()>& AfterStep = nullptr) {
  TTreeInfo& t = *TreeList->Get(0);
  RestartTreeIntegration(1);
  while (t.Time() < TEnd) {
    Step(1);
    if (SimulationErrorCode != 0) return false;
    if (AfterStep) AfterStep();
    if (t.Method() < ShiftBelow) Shift(1);
  }
  return true;
}

inline bool RunBDF(double TEnd, const std::function<void()>& AfterStep = nullptr) {
  return RunTree(TEnd, BDFTreeStep, BDFStartShift, 2, AfterStep);
}

inline bool RunABM(double TEnd, const std::function<void()>& AfterStep = nullptr) {
  return RunTree(TEnd, ABMTreeStep, ABMStartShift, 3, AfterStep);
}

class TIntegratorTree {
 public:
  explicit TIntegratorTree(int N) : F({N}) {
    F.Tree().SetNRightEquations(2);
    SimulationErrorCode = 0;
    AcceptedStepCount = RejectedStepCount = 0;
    SolverSettings = TSolverSettings{};
    ErrorTolerance = 1e-6;
    OutputStep = 0.1;
  }
  ~TIntegratorTree() { ResetTreeStepSolver(); }

  TTreeInfo& Tree() { return F.Tree(); }
  TSimSubsystem& Sub() { return F.Sub(1); }
  IntegrRec& Rec() { return F.Sub(1).IntegrSet; }
  int N() { return F.Sub(1).SizeCount(); }
  // History entry k (0..13), coordinates or velocities, element i.
  double Hist(int k, int m, int i) { return Rec().w_[k + 1][m][i]; }

  void SetState(const std::vector<double>& x, const std::vector<double>& v, double t0 = 0) {
    for (int i = 1; i <= N(); ++i) {
      Sub().xss[1][i] = x[size_t(i - 1)];
      Sub().xss[2][i] = v[size_t(i - 1)];
    }
    Tree().SetTime(t0);
  }
  double X(int i) { return Sub().xss[1][i]; }
  double V(int i) { return Sub().xss[2][i]; }

  TEomTreeFixture F;
};

template <int Dim>
class TOdeTree : public TIntegratorTree {
 public:
  using Vec = Eigen::Matrix<double, Dim, 1>;
  using Mat = Eigen::Matrix<double, Dim, Dim>;
  using Accel = std::function<Vec(const Vec& x, const Vec& v, double t)>;

  explicit TOdeTree(Accel A) : TIntegratorTree(Dim), fA(std::move(A)) {
    TreeStepSolver = [this](int, double) { Solve(); };
  }

  int Solves = 0;

 private:
  void Solve() {
    ++Solves;
    TTreeInfo& t = Tree();
    IntegrRec& r = Rec();
    Vec x, v;
    for (int i = 0; i < Dim; ++i) {
      x[i] = r.pred_[1][i + 1];
      v[i] = r.pred_[2][i + 1];
    }
    const double time = t.Time();
    const Vec a = fA(x, v, time);
    Mat Jx, Jv;
    for (int j = 0; j < Dim; ++j) {
      const double dxj = 1e-6 * (1 + std::fabs(x[j])), dvj = 1e-6 * (1 + std::fabs(v[j]));
      Vec xp = x, xm = x, vp = v, vm = v;
      xp[j] += dxj;
      xm[j] -= dxj;
      vp[j] += dvj;
      vm[j] -= dvj;
      Jx.col(j) = (fA(xp, v, time) - fA(xm, v, time)) / (2 * dxj);
      Jv.col(j) = (fA(x, vp, time) - fA(x, vm, time)) / (2 * dvj);
    }
    const double g2 = t._GAlpha2(), g1 = t._GAlpha();
    const Mat K = Mat::Identity() - g1 * Jv - g2 * Jx;
    const Eigen::PartialPivLU<Mat> lu(K);
    const double w[4] = {0, g2, g1, 1};
    for (int m = 1; m <= t.NRightEquations(); ++m) {
      Vec b;
      for (int i = 0; i < Dim; ++i) b[i] = r.f_corr[m][i + 1] + w[m] * a[i];
      const Vec d = lu.solve(b);
      for (int i = 0; i < Dim; ++i) r.dx[m][i + 1] = d[i];
    }
  }
  Accel fA;
};

// What one scripted solve saw and gives.
struct TSolveRecord {
  double Time = 0, Step = 0, W = 0, GAlpha = 0, GAlpha2 = 0;
  int NRight = 0;
};

class TScriptedTree : public TIntegratorTree {
 public:
  // A script entry fills dx[1..3] (1-based vectors of N entries) from the
  // tree's f_corr and weights.
  using Entry = std::function<void(TScriptedTree& T)>;

  explicit TScriptedTree(int N) : TIntegratorTree(N) {
    TreeStepSolver = [this](int, double W) {
      TTreeInfo& t = Tree();
      Calls.push_back({t.Time(), t.CurrentIntegrationStep, W, t._GAlpha(), t._GAlpha2(), t.NRightEquations()});
      const size_t k = Calls.size() - 1;
      const Entry& e = Script.empty() ? Entry(Accelerate(0)) : Script[std::min(k, Script.size() - 1)];
      e(*this);
    };
  }

  // The corrections of a constant acceleration a: dx[m] = f_corr[m] + w_m*a.
  static Entry Accelerate(double a) {
    return [a](TScriptedTree& T) {
      TTreeInfo& t = T.Tree();
      const double w[4] = {0, t._GAlpha2(), t._GAlpha(), 1};
      for (int m = 1; m <= 3; ++m)
        for (int i = 1; i <= T.N(); ++i) T.Rec().dx[m][i] = T.Rec().f_corr[m][i] + w[m] * a;
    };
  }
  // Given corrections of coordinates and velocities, accelerations zero.
  static Entry Give(double d1, double d2) {
    return [d1, d2](TScriptedTree& T) {
      for (int i = 1; i <= T.N(); ++i) {
        T.Rec().dx[1][i] = d1;
        T.Rec().dx[2][i] = d2;
        T.Rec().dx[3][i] = 0;
      }
    };
  }

  std::vector<Entry> Script;
  std::vector<TSolveRecord> Calls;
};

}  // namespace zq::sim::testing
