/*
 * Steps the second-order equations of one tree with Park's method or, for method 8, the two-step
 * backward-difference formula. Each step predicts positions and velocities from stored history
 * pairs, lets the tree solver deliver position corrections in dx[1], and folds these into
 * position, velocity and acceleration until they are small. A start phase of short sub-steps
 * builds the history first. An attached first-order solver runs in lockstep: it iterates alongside
 * the tree, and a rejection by either side makes both repeat the step. Separate helpers fit steps
 * to the output points and prepare the initial accelerations.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "sim/core/MainObject.h"
#include "sim/core/ReducedTireSteps.h"
#include "sim/core/RunSettings.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/eom/TreeEquations.h"
#include "sim/integration/integrators/ODESolver.h"
#include "sim/integration/integrators/TreeIntegrators.h"
#include "sim/integration/integrators/TreeSteps.h"

namespace zq::sim {

using numerics::VectRPtr;

namespace {

// Coefficients of x(3), x(2), x(1) in the Park history term of the high,
// medium and low predictors, and of h*v(3), h*v(2), h*v(1) in all of them.
constexpr double ParkPsiHigh[3] = {-3.9, 5.4, -2.5};  // plus x(4)
// Park's position weights 0.1, -0.6, 1.5 less those of the predictor x(3) - 3*x(2) + 3*x(1): 0.1 -
// 1 = -0.9, -0.6 + 3 = 2.4, 1.5 - 3 = -1.5. Changing a predictor therefore means changing its row
// here.
constexpr double ParkPsiMedium[3] = {-0.9, 2.4, -1.5};
constexpr double ParkPsiLow[3] = {0.1, -0.6, 0.5};  // minus h*v(1)
// The same weights times 0.6, the ratio of G to h: 0.06, -0.36, 0.9.
constexpr double ParkPsiVelocity[3] = {0.06, -0.36, 0.9};

// Every subsystem of the tree with the length of its state: the tree
// coordinates and the cut joints' own coordinates after them, which the
// solver corrects through the joints' defining rows.
template <class F>
void ForEachSubsystem(TTreeInfo& t, F&& f) {
  // Subsystem numbers start at 1, and numbers without a subsystem are skipped.
  for (int s = 1; s <= t.NSubsTree; ++s)
    if (TSimSubsystem* ss = t.Subsystem(s)) f(*ss, ss->IntegrSet, ss->VarCount());
}

// The count of a subsystem in the norms of the step: its full size under
// global compliance, else its coordinate count.
int NormCount(const TSimSubsystem& ss) {
  return MainObject && MainObject->GlobalCompliant ? ss.VarCount() : ss.SizeCount();
}

// Target first, then source; indices run from 1.
void CopyVec(VectRPtr To, VectRPtr From, int n) {
  for (int i = 1; i <= n; ++i) To[i] = From[i];
}

// History pair k (1..5) of a subsystem.
TVectPair& W(IntegrRec& r, int k) { return r.w_[k]; }

void SaveState(TTreeInfo& t, std::initializer_list<int> Into) {
  ForEachSubsystem(t, [&](TSimSubsystem& ss, IntegrRec& r, int n) {
    for (int k : Into) {
      CopyVec(W(r, k)[1], ss.xss[1], n);
      CopyVec(W(r, k)[2], ss.xss[2], n);
    }
  });
}

// w_[4] becomes the state half a step before w_[1] on the quadratic through
// w_[3], w_[2], w_[1]; the pairs then move so that w_[1], w_[2], w_[3] are
// spaced by half the old step.
void HalveTreeHistory(TTreeInfo& t) {
  ForEachSubsystem(t, [](TSimSubsystem&, IntegrRec& r, int n) {
    // Positions (1) and velocities (2) are interpolated alike, since the predictor reads both.
    for (int m = 1; m <= 2; ++m) {
      VectRPtr w1 = W(r, 1)[m], w2 = W(r, 2)[m], w3 = W(r, 3)[m], w4 = W(r, 4)[m];
      for (int i = 1; i <= n; ++i) w4[i] = -0.125 * w3[i] + 0.75 * w2[i] + 0.375 * w1[i];
    }
    // The pairs exchange buffers instead of copying. The former w_[3] ends up in w_[4], four new
    // steps back rather than three, so it must not serve as history until later steps have
    // replaced it.
    TVectPair old3 = W(r, 3);
    W(r, 3) = W(r, 2);
    W(r, 2) = W(r, 4);
    W(r, 4) = old3;
  });
  // Models that keep histories of their own (reduced tires) follow.
  MainObjectDoInterpolation();
}

// The largest correction of the coordinates of the tree.
double CorrectionNorm(TTreeInfo& t) {
  double K = 0;
  ForEachSubsystem(t, [&K](TSimSubsystem& ss, IntegrRec& r, int) {
    const int n = NormCount(ss);
    for (int i = 1; i <= n; ++i) K = std::max(K, std::fabs(r.dx[1][i]));
  });
  return K;
}

// The weight is 0 for the start phase and the initial accelerations, and G for a regular step. The
// corrections are read back from dx[1].
void SolveTree(TTreeInfo& t, int itree, double Weight) {
  t.PredictorMode = true;
  if (TreeStepSolver) TreeStepSolver(itree, Weight);
}

// Done covers failure as well as success, the difference being SimulationErrorCode; Restart means
// that the state has been rolled back and the step is to be tried again.
enum class TOutcome { Done, Restart };

// Carries one call of the tree step through all its attempts. Members such as jacobianRefreshed
// outlive a restart, whereas doubling and accept are set afresh for each attempt.
class TParkStep {
 public:
  TParkStep(TTreeInfo& Tree, int itree, int Method) : T(Tree), itree(itree), Method(Method), S(Tree.ODESolver.get()) {}

  void Run() {
    for (;;) {
      // A reference into the tree, so halvings and doublings last beyond this attempt and this
      // call. ParkStep below keeps the size actually used, even after h has been doubled for the
      // next step.
      double& h = T.h_[2];
      if (h > SolverSettings.parkmaxstep) h = SolverSettings.parkmaxstep;
      t0 = T.Time();
      if (T.IntegrBegin()) h = ParkStartStep(t0, h);
      T.ParkStep = h;
      MainObjectDoStartPark();
      doubling = false;
      accept = 1;
      if (S) {
        S->h = T.ParkStep;
        S->DoStepStart();
      }
      const TOutcome r = T.IntegrBegin() ? StartPhase() : RegularStep();
      if (r == TOutcome::Done) return;
    }
  }

 private:
  TTreeInfo& T;
  const int itree;
  const int Method;
  // May be null, in which case the tree steps alone.
  TODESolver* const S;
  double t0 = 0;
  bool doubling = false;
  // Zero when the first-order solver rejected, either in an iteration or in its step control. It
  // has then halved its own step already, so ForcedReject is called only while this is nonzero.
  int accept = 1;
  bool jacobianRefreshed = false;

  // A rejection of the start phase: half the step, the start phase again
  // from the state saved at its start.
  void RejectStart(double& h) {
    h = h / 2;
    T.SetIntegrBegin(true);
    T.SetTime(t0);
    ForEachSubsystem(T, [](TSimSubsystem& ss, IntegrRec& r, int n) {
      CopyVec(ss.xss[1], W(r, 5)[1], n);
      CopyVec(ss.xss[2], W(r, 5)[2], n);
    });
    ++RejectedStepCount;
    T.DecompositionCount = T.KeepDecompositionCount;
    if (S && accept) S->ForcedReject();
  }

  TOutcome StartPhase() {
    double& h = T.h_[2];
    const int N = ParkStartDiscretisation();
    const double hE = T.ParkStep / N;
    const double tol = ErrorTolerance;
    T.StepsCount = 0;
    SimulationErrorCode = 0;
    T.ErrorStepCount = 0;
    // Pair 5 is the rollback copy, pair 3 the oldest history point and pair 1 the running state.
    // Pair 2 is filled after N sub-steps, which leaves the three history points one full step
    // apart.
    SaveState(T, {5, 3, 1});
    for (int i = 1; i <= 2 * N; ++i) {
      T.TimePrevious = T.Time();
      ForEachSubsystem(T, [hE](TSimSubsystem&, IntegrRec& r, int n) {
        VectRPtr x1 = W(r, 1)[1], v1 = W(r, 1)[2];
        for (int j = 1; j <= n; ++j) {
          r.f_corr[1][j] = r.f_corr[2][j] = r.f_corr[3][j] = 0;
          r.accPred[j] = 0;
          r.pred_[2][j] = v1[j];
          // The prediction takes zero acceleration over the sub-step; the corrections then supply
          // the term hE*hE/2 times the acceleration, which is why GAlpha2 has that value.
          r.pred_[1][j] = x1[j] + hE * v1[j];
        }
      });
      T.SetTime(T.Time() + hE);
      T.CurrentIntegrationStep = hE;
      T.Set_GAlpha(hE);
      T.Set_GAlpha2(hE * hE / 2);
      if (S) S->DoEulerIterStart();
      T.NIter = 0;
      double Kprev = 0;
      for (;;) {
        T.NIter += 1;
        SolveTree(T, itree, 0);
        if (S && SimulationErrorCode == 0) accept = S->DoSingleIter() ? 1 : 0;
        if (SimulationErrorCode != 0) return TOutcome::Done;
        const double g2 = T._GAlpha2();
        ForEachSubsystem(T, [hE, g2](TSimSubsystem&, IntegrRec& r, int n) {
          for (int j = 1; j <= n; ++j) {
            // One correction d changes the acceleration by 2*d/hE^2 and the velocity by 2*d/hE:
            // with hE = 0.001 and d = 1e-6 that is 2 and 0.002.
            const double d = r.dx[1][j];
            r.pred_[1][j] += d;
            r.f_corr[1][j] -= d;
            r.accPred[j] = -r.f_corr[1][j] / g2;
            r.pred_[2][j] += 2 * d / hE;
          }
        });
        const double K = CorrectionNorm(T);
        // Rejects a correction above the tolerance, a refusal by the first-order solver, or growth
        // of more than fourfold. With tol = 1e-4, a rise from 2e-6 to 1e-5 is rejected, as 2.5e-6
        // > 2e-6 and 1e-5 > 1e-6.
        if (K > tol || !accept || (T.NIter > 1 && K * 0.25 > Kprev && K > 0.01 * tol)) {
          if (!SolverSettings.parkvarstep) {
            SimulationErrorCode = 53;
            return TOutcome::Done;
          }
          // Divergence may push the step down to a hundredth of the minimum, while slow
          // convergence below stops at the minimum.
          if (h / 2 <= 0.01 * ParkMinimumStep(t0)) {
            SimulationErrorCode = 18;
            return TOutcome::Done;
          }
          RejectStart(h);
          return TOutcome::Restart;
        }
        if (T.NIter > SolverSettings.parkmaxiterconst) {
          if (!SolverSettings.parkvarstep) {
            SimulationErrorCode = 53;
            return TOutcome::Done;
          }
          if (h / 2 > ParkMinimumStep(t0)) {
            RejectStart(h);
            return TOutcome::Restart;
          }
          SimulationErrorCode = 18;
          return TOutcome::Done;
        }
        Kprev = K;
        if (K < 0.01 * tol && T.NIter >= 2 && (!S || S->IterCondition())) break;
      }
      UserCalcAllSubsystems(false, 140);
      const double g2 = T._GAlpha2();
      ForEachSubsystem(T, [g2](TSimSubsystem& ss, IntegrRec& r, int n) {
        for (int j = 1; j <= n; ++j) {
          r.dx[3][j] = r.accPred[j] = -r.f_corr[1][j] / g2;
          ss.xss[1][j] = r.pred_[1][j];
          ss.xss[2][j] = r.pred_[2][j];
        }
      });
      // Sub-step N ends one full step after t0, the spacing the regular formulas expect.
      if (i == N) SaveState(T, {2});
      SaveState(T, {1});
      if (i < 2 * N) T.SingleStepEnd();
      if (S) S->FinalizeEulerStep(i);
      T.ParkStepPrev = T.ParkStep;
    }
    AcceptedStepCount += 2 * N;
    T.SetIntegrBegin(false);
    return TOutcome::Done;
  }

  // The prediction of the step from the history.
  void Predict(double h, double G) {
    const int order = SolverSettings.parkpredict;
    // The cubic predictor reads w_[4], which has the right spacing only from the second step after
    // a start or a change of step.
    const bool high = order == 0 && T.StepsCount > 1;
    const int method = Method;
    ForEachSubsystem(T, [&](TSimSubsystem&, IntegrRec& r, int n) {
      VectRPtr x1 = W(r, 1)[1], x2 = W(r, 2)[1], x3 = W(r, 3)[1], x4 = W(r, 4)[1];
      VectRPtr v1 = W(r, 1)[2], v2 = W(r, 2)[2], v3 = W(r, 3)[2];
      for (int j = 1; j <= n; ++j) {
        // Extrapolates the quadratic through the last three positions: 1, 4, 9 (oldest first) give
        // 1 - 12 + 27 = 16.
        const double medium = x3[j] - 3 * x2[j] + 3 * x1[j];
        double xp = 0, vp = 0, psi = 0;
        if (method == 8) {
          xp = medium;
          vp = (x2[j] - 4 * x1[j] + 3 * xp) / (2 * h);
          // psi is the position the formula would give for zero acceleration, less the predicted
          // one. Hence the acceleration is -psi / G^2, and each correction is subtracted from psi.
          psi = (4.0 / 3) * x1[j] - (1.0 / 3) * x2[j] + G * ((4.0 / 3) * v1[j] - (1.0 / 3) * v2[j]) - xp;
        } else {
          const double* c = ParkPsiMedium;
          if (high) {
            xp = 4 * x1[j] - 6 * x2[j] + 4 * x3[j] - x4[j];
            c = ParkPsiHigh;
          } else if (order == 2) {
            xp = x1[j] + h * v1[j];
            c = ParkPsiLow;
          } else {
            xp = medium;
          }
          // The derivative by Park's formula with the predicted position as newest value, that is
          // (5/3, -5/2, 1, -1/6) over h brought to the denominator 6.
          vp = (10 * xp - 15 * x1[j] + 6 * x2[j] - x3[j]) / (6 * h);
          psi = c[0] * x3[j] + c[1] * x2[j] + c[2] * x1[j] +
                h * (ParkPsiVelocity[0] * v3[j] + ParkPsiVelocity[1] * v2[j] + ParkPsiVelocity[2] * v1[j]);
          if (high) psi += x4[j];
          if (!high && order == 2) psi -= h * v1[j];
        }
        r.pred_[1][j] = xp;
        r.pred_[2][j] = vp;
        r.f_corr[1][j] = psi;
        // The quadratic prediction is stored whichever predictor was used, so the error estimate
        // compares against the same reference for every order.
        r.f_corr[2][j] = medium;
        r.accPred[j] = -psi / (G * G);
      }
    });
  }

  // A rejection of a regular step with a halved step and history.
  void HalveAndRestart(double& h) {
    h = h / 2;
    T.DecompositionCount = T.KeepDecompositionCount;
    HalveTreeHistory(T);
    // Keeps the cubic predictor off and postpones a doubling until w_[4] again holds a state at
    // the new spacing.
    T.StepsCount = 0;
    ++RejectedStepCount;
    if (S && accept) S->ForcedReject();
  }

  TOutcome RegularStep() {
    double& h = T.h_[2];
    const double tol = ErrorTolerance;
    T.StepsCount += 1;
    // The low predictor chosen after a halving or doubling lasts four steps; from the fifth on,
    // the quadratic one is used.
    if (T.StepsCount > 4) SolverSettings.parkpredict = 1;
    const double hs = T.ParkStep;
    const bool park = Method != 8;
    // G is the step divided by the leading coefficient of the formula: 1/(5/3) = 0.6 for Park and
    // 1/(3/2) = 2/3 for method 8.
    const double G = park ? 0.6 * hs : 2 * hs / 3;
    const double Ne = park ? 0.12 : 2.0 / 9;
    Predict(hs, G);
    T.SetTime(t0 + hs);
    T.Set_GAlpha(G);
    T.Set_GAlpha2(G * G);
    T.NIter = 0;
    double Kprev = 0;
    for (;;) {
      T.NIter += 1;
      T.CurrentIntegrationStep = T.ParkStep;
      SolveTree(T, itree, G);
      if (S && SimulationErrorCode == 0) accept = S->DoSingleIter() ? 1 : 0;
      if (SimulationErrorCode != 0) {
        T.SetTime(t0);
        return TOutcome::Done;
      }
      ForEachSubsystem(T, [G](TSimSubsystem&, IntegrRec& r, int n) {
        for (int j = 1; j <= n; ++j) {
          // Position, velocity and acceleration move by d, d/G and d/G^2, so the three keep
          // satisfying the integration formula after every iteration.
          const double d = r.dx[1][j];
          r.pred_[1][j] += d;
          r.f_corr[1][j] -= d;
          r.accPred[j] = -r.f_corr[1][j] / (G * G);
          r.pred_[2][j] += d / G;
        }
      });
      const double K = CorrectionNorm(T);
      // Divergence under a kept decomposition: first a fresh Jacobian at
      // the same step, then halvings. The tree's solver stays in step: it
      // is rolled back without halving while the tree keeps its step, and
      // a solver that rejected (and halved) on its own takes the tree along.
      if (T.CanKeepDecomposition() && T.NIter == 2 && K > Kprev) {
        const bool halve = jacobianRefreshed || (S && !accept);
        if (!halve) {
          jacobianRefreshed = true;
          if (MainObject) MainObject->ShouldRefreshJacobian = true;
          if (S) {
            // The retry keeps the step size, so the solver only gets its time back and gives up
            // the step count that DoStepStart will add again.
            S->Time = S->t0;
            S->sCount -= 1;
          }
        } else {
          if (h / 2 < ParkMinimumStep(t0)) {
            T.SetTime(t0);
            SimulationErrorCode = 18;
            return TOutcome::Done;
          }
          h = h / 2;
          HalveTreeHistory(T);
          if (S && accept) S->ForcedReject();
        }
        T.DecompositionCount = T.KeepDecompositionCount;
        T.SetTime(t0);
        ++RejectedStepCount;
        return TOutcome::Restart;
      }
      if (SolverSettings.parkvarstep) {
        // Too many iterations force a halving only while half the step stays above
        // parkminstepconst; below that the step is accepted as it stands. A refusal by the
        // first-order solver always forces one.
        if ((SolverSettings.parkmaxiter > 1 && T.NIter > SolverSettings.parkmaxiter &&
             h / 2 > SolverSettings.parkminstepconst) ||
            !accept) {
          T.SetTime(t0);
          if (h / 2 > ParkMinimumStep(t0)) {
            HalveAndRestart(h);
            return TOutcome::Restart;
          }
          SimulationErrorCode = 18;
          return TOutcome::Done;
        }
      } else if (T.NIter > SolverSettings.parkmaxiterconst) {
        T.SetTime(t0);
        SimulationErrorCode = 53;
        return TOutcome::Done;
      }
      // With parkmaxiter equal to 1 a single iteration counts as converged. The loop still goes on
      // until the first-order solver is satisfied too.
      const bool converged =
          SolverSettings.parkmaxiter == 1 ||
          (K < tol * SolverSettings.itermult && T.NIter >= SolverSettings.parkminiter) ||
          T.NIter > SolverSettings.parkmaxiter;
      if (converged && (!S || S->IterCondition())) break;
      Kprev = K;
    }
    T.SetMethod(T.NIter);
    if (S) {
      accept = S->DoStepControl();
      if (SimulationErrorCode != 0) {
        T.SetTime(t0);
        return TOutcome::Done;
      }
    }
    if (SolverSettings.parkvarstep) {
      double E = 0;
      ForEachSubsystem(T, [&E](TSimSubsystem& ss, IntegrRec& r, int) {
        const int n = NormCount(ss);
        for (int j = 1; j <= n; ++j) E = std::max(E, std::fabs(r.pred_[1][j] - r.f_corr[2][j]));
      });
      E *= Ne;
      // Counts consecutive steps over the tolerance; a single step within it resets the count.
      if (E / tol > 1)
        T.ErrorStepCount += 1;
      else
        T.ErrorStepCount = 0;
      const TSolverSettings& st = SolverSettings;
      // Near the smallest useful step an error above tol is tolerated, until it exceeds
      // error_limit times tol or has lasted more than ErrorStepLimit steps.
      if (accept == 0 || (E > tol && (h / 2 > SolverSettings.parkminstepconst ||
                                      (st.error_limit > 1 && E / tol > st.error_limit) ||
                                      T.ErrorStepCount > st.ErrorStepLimit))) {
        T.SetTime(t0);
        if (h / 2 < ParkMinimumStep(t0)) {
          SimulationErrorCode = 18;
          return TOutcome::Done;
        }
        T.ErrorStepCount = 0;
        if (DecreasePrediction) SolverSettings.parkpredict = 2;
        HalveAndRestart(h);
        return TOutcome::Restart;
      }
      // The error grows with the cube of the step, so doubling multiplies it by about 8, and the
      // factor 32 leaves a margin of four. Both the tree and the first-order solver must agree to
      // double, or their steps would part.
      if (32 * E < tol && h < st.parkmaxstep && T.StepsCount > st.n_step_min_const && h <= OutputStep / 2 &&
          (!S || accept == swdIncrease) && T.StepsCount > 1 && ParkStepsMeetTheOutputPoint(t0 + h, 2 * h)) {
        T.StepsCount = 0;
        h = 2 * h;
        if (S) {
          S->sCount = 0;
          S->StepIncr = true;
          S->h = h;
        }
        if (DecreasePrediction) SolverSettings.parkpredict = 2;
        T.DecompositionCount = T.KeepDecompositionCount;
        doubling = true;
        MainObjectDoStepIncrease();
      }
    }
    // Acceptance.
    ForEachSubsystem(T, [G](TSimSubsystem& ss, IntegrRec& r, int n) {
      for (int j = 1; j <= n; ++j) {
        ss.xss[1][j] = r.pred_[1][j];
        ss.xss[2][j] = r.pred_[2][j];
        // Recomputed from the final residual, so the stored acceleration matches the accepted
        // position.
        r.dx[3][j] = r.accPred[j] = -r.f_corr[1][j] / (G * G);
      }
    });
    ++AcceptedStepCount;
    ForEachSubsystem(T, [this](TSimSubsystem&, IntegrRec& r, int) {
      if (!doubling) {
        // The oldest pair's buffer is reused for the newest state, which SaveState writes below.
        TVectPair old4 = W(r, 4);
        W(r, 4) = W(r, 3);
        W(r, 3) = W(r, 2);
        W(r, 2) = W(r, 1);
        W(r, 1) = old4;
      } else {
        // After a doubling the new state, w_[2] and the former w_[4] lie two old steps apart.
        // w_[1] is overwritten below, so the state one old step back drops out.
        std::swap(W(r, 3), W(r, 4));
      }
    });
    SaveState(T, {1});
    // Uses ParkStep because h may already hold the doubled size of the next step.
    T.SetTime(t0 + T.ParkStep);
    T.ParkStepPrev = T.ParkStep;
    if (S) S->FinalizeStep();
    return TOutcome::Done;
  }
};

}  // namespace

// With t0 = 0, h = 0.02 and the output point at 0.03, the two steps would reach 0.04, so h becomes
// 0.015.
double ParkStartStep(double t0, double h) {
  // The start phase covers two steps: it ends at the next output point at
  // the latest, or that point would show the state of a later time.
  return OutputTime > t0 && 2 * h > OutputTime - t0 ? (OutputTime - t0) / 2 : h;
}

bool ParkStepsMeetTheOutputPoint(double tEnd, double Step) {
  // A doubling elsewhere would carry the tree past every later output
  // point, each then showing a later state. Outside a run (no output point
  // ahead) any step will do.
  if (!(OutputTime > 0) || !(OutputStep > 0) || !(Step > 0)) return true;
  double rest = OutputTime - tEnd;
  // When the step ends on the output point itself, the distance is measured to the next one.
  if (rest <= 1e-9 * OutputStep) rest += OutputStep;
  const double q = rest / Step;
  // Steps of 0.02 meet an output point 0.04 ahead (q = 2) but pass one 0.03 ahead (q = 1.5). The
  // tolerance absorbs rounding in the accumulated time.
  return std::fabs(q - std::round(q)) < 1e-6;
}

// An unknown tree number does nothing. Callers find out about a failed step from
// SimulationErrorCode.
void ParkTreeStep(int itree, int Method) {
  TTreeInfo* t = GetTreeInfo(itree);
  if (!t) return;
  TParkStep(*t, itree, Method).Run();
}

// Solves every tree once at its current state with corrections and accelerations zeroed. The
// Jacobian, compliance and cut-force settings are switched for this solve and restored afterwards,
// while SimulationStarting remains true on return.
void ComputeInitialAccelerations() {
  SimulationStarting = true;
  const bool jacobians = UseJacobians;
  const bool compliant = MainObject ? MainObject->GlobalCompliant : false;
  const bool cutForces = MainObject ? MainObject->MOCutForcesCalculation : false;
  UseJacobians = false;
  if (MainObject) {
    MainObject->GlobalCompliant = false;
    MainObject->MOCutForcesCalculation = true;
  }
  // A model this large runs with the element-parallel solver only.
  bool parallelOnly = false;
  if (TreeList)
    for (TTreeInfo* t : *TreeList) {
      if (t->GSize > 10000) parallelOnly = true;
      ForEachSubsystem(*t, [&](TSimSubsystem&, IntegrRec&, int n) { parallelOnly = parallelOnly || n > 10000; });
    }
  if (TreeList && !parallelOnly)
    for (int itree = 1; itree <= TreeList->Count(); ++itree) {
      TTreeInfo& t = *TreeList->Get(itree - 1);
      ForEachSubsystem(t, [](TSimSubsystem& ss, IntegrRec& r, int n) {
        for (int j = 1; j <= n; ++j) {
          r.f_corr[1][j] = r.f_corr[2][j] = r.f_corr[3][j] = 0;
          r.accPred[j] = 0;
        }
        // The solver reads the predicted state, so the current state has to be put there first.
        CopyVec(r.pred_[1], ss.xss[1], n);
        CopyVec(r.pred_[2], ss.xss[2], n);
      });
      t.SetTime(0);
      t.Set_GAlpha(1);
      // In a step the acceleration is the correction divided by GAlpha2; a weight of 1 makes the
      // two equal.
      t.Set_GAlpha2(1);
      t.SetNRightEquations(3);
      SolveTree(t, itree, 0);
    }
  UseJacobians = jacobians;
  if (MainObject) {
    MainObject->GlobalCompliant = compliant;
    MainObject->MOCutForcesCalculation = cutForces;
  }
}

}  // namespace zq::sim
