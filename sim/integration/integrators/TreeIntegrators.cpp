#include <limits>
#include "sim/integration/integrators/TreeIntegrators.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/eom/RangeSpaceMethod.h"
#include "sim/integration/eom/TreeMotionSolver.h"
#include "sim/integration/integrators/ArticulatedBodies.h"

namespace zq::sim {

using numerics::VectRPtr;

bool ArticulatedEquations(int itree) {
  return itree == 1 && ModelUsesArticulatedBodies();
}

void SolveTreeEquationsOf(int itree, double W) {
  TTreeInfo* t = GetTreeInfo(itree);
  if (ArticulatedEquations(itree))
    ArticulatedBodiesSolve();
  else if (t && !t->NullSpaceMeth)
    SolveTreeMotionRSM(itree, W);
  else
    SolveTreeMotionNSM(itree, W);
}

TTreeStepSolver TreeStepSolver = SolveTreeEquationsOf;

void ResetTreeStepSolver() { TreeStepSolver = SolveTreeEquationsOf; }

namespace {

constexpr int MaxHistory = 14;  // entries of h_ and of the histories (0..13)

TTreeInfo* TreeAt(int itree) {
  if (!TreeList || itree < 1 || itree > TreeList->Count()) return nullptr;
  return TreeList->Get(itree - 1);
}

// History entry k (0..13) of a subsystem: its coordinate [1] and velocity [2]
// vectors.
TVectPair& Hist(IntegrRec& r, int k) { return r.w_[k + 1]; }
TVectPair& Work(IntegrRec& r, int k) { return r.w_h[k + 1]; }

// Every subsystem of the tree with the length of its state: the tree
// coordinates and the cut joints' own coordinates after them, which the
// solver corrects through the joints' defining rows.
template <class F>
void ForEachSubsystem(TTreeInfo& t, F&& f) {
  for (int s = 1; s <= t.NSubsTree; ++s) {
    TSimSubsystem* ss = t.Subsystem(s);
    if (ss) f(*ss, ss->IntegrSet, ss->VarCount());
  }
}

void CopyVec(VectRPtr To, VectRPtr From, int n) {
  for (int i = 1; i <= n; ++i) To[i] = From[i];
}

void Solve(TTreeInfo& t, int itree, double W) {
  t.PredictorMode = true;
  TreeStepSolver(itree, W);
  t.PredictorMode = false;
}

// The coefficients of one attempt of order q with the trial step h_[q+1]
// (index 1..q+1 as written; index 0 of alpha is 0).
struct TBdfCoefficients {
  double h = 0;
  double psi[MaxHistory + 1] = {};   // spans ending at the new point
  double psiP[MaxHistory + 1] = {};  // the same spans one step earlier
  double beta[MaxHistory + 2] = {};
  double alpha[MaxHistory + 1] = {};
  double P[MaxHistory + 1] = {};
  double W = 0;
  double c = 0;  // 1/alpha_{q-1}

  void Form(const TTreeInfo& t, int q) {
    h = t.h_[q + 1];
    double sp = 0, spp = 0;
    beta[1] = 1;
    alpha[0] = 0;
    P[0] = 1;
    for (int i = 1; i <= q; ++i) {
      sp += t.h_[q + 2 - i];
      spp += t.h_[q + 1 - i];
      psi[i] = sp;
      psiP[i] = spp;
      beta[i + 1] = beta[i] * psi[i] / psiP[i];
      alpha[i] = alpha[i - 1] + h / psi[i];
      P[i] = P[i - 1] * psiP[i];
    }
    W = h / alpha[q];
    c = q >= 2 ? 1.0 / alpha[q - 1] : 1.0;
  }
};

// Moves the step history down (h_[k] := h_[k+1], k = From..To) or up
// (h_[k+1] := h_[k], k = To down to From).
void StepsDown(TTreeInfo& t, int From, int To) {
  for (int k = From; k <= To; ++k) t.h_[k] = t.h_[k + 1];
}
void StepsUp(TTreeInfo& t, int From, int To) {
  for (int k = To; k >= From; --k) t.h_[k + 1] = t.h_[k];
}

// Buffer rotations of the history entries Lo..Hi: down makes entry k take
// the buffer of k+1 and Hi the old buffer of Lo; up the reverse.
void RotateDown(IntegrRec& r, int Lo, int Hi) {
  TVectPair first = Hist(r, Lo);
  for (int k = Lo; k < Hi; ++k) Hist(r, k) = Hist(r, k + 1);
  Hist(r, Hi) = first;
}
void RotateUp(IntegrRec& r, int Lo, int Hi) {
  TVectPair last = Hist(r, Hi);
  for (int k = Hi; k > Lo; --k) Hist(r, k) = Hist(r, k - 1);
  Hist(r, Lo) = last;
}

// The factors of the error tests from the ratios of the last steps (after
// the step history moved down): r and d = 2^q.
void StepRatioFactors(const TTreeInfo& t, int q, double h, double& r, double& d) {
  const double s = 2 * h;
  double S = 2 * h;
  r = 1;
  d = 1;
  for (int i = 1; i <= q; ++i) {
    d = 2 * d;
    r = r * s * i / S;
    S += t.h_[q + 1 - i];
  }
}

struct TVerdicts {
  bool reject = false;
  bool lower = false;
  bool raise = false;
};

// After an error-tested step of order q and size h: the step doubles when
// the test allows it (never beyond OutputStep), then the order falls by one
// (above 3) or rises (below MaxOrder). The histories start at index Low.
void AdaptAfterStep(TTreeInfo& t, int q, double h, const TVerdicts& verdicts, int MaxOrder, int Low) {
  t.h_[q + 2] = t.h_[q + 1];
  t.ord_indx = false;
  if (t.step_incr) t.h_[q + 1] = std::min(2 * h, OutputStep);
  if (verdicts.lower && q > 3) {
    q = q - 1;
    t.SetMethod(q);
    ForEachSubsystem(t, [q](TSimSubsystem&, IntegrRec& r, int) { RotateDown(r, 1, q + 2); });
    StepsDown(t, Low, q + 1);
  } else if (verdicts.raise && q < MaxOrder) {
    q = q + 1;
    t.SetMethod(q);
    t.ord_indx = true;
    ForEachSubsystem(t, [q, Low](TSimSubsystem&, IntegrRec& r, int) { RotateUp(r, Low, q + 1); });
    StepsUp(t, Low, q);
  }
}

// The error test of a BDF step of order q >= 2 after the step history moved
// down; F and G from the step ratios, then every velocity against its
// prediction.
TVerdicts BDFErrorTest(TTreeInfo& t, int q, const TBdfCoefficients& k) {
  double r = 0, d = 0;
  StepRatioFactors(t, q, k.h, r, d);
  const double alpha = k.alpha[q];
  const double F = std::max(r, 1.0) * d * alpha * std::fabs(k.c);
  const double G = alpha * std::fabs(k.c);
  const double bq1 = k.beta[q + 1], bq = k.beta[q];
  TVerdicts v;
  v.raise = true;
  v.lower = true;
  t.step_incr = true;
  ForEachSubsystem(t, [&](TSimSubsystem& ss, IntegrRec& rec, int n) {
    VectRPtr x2 = ss.xss[2], p2 = rec.pred_[2], pm = rec.psim;
    VectRPtr ps1 = rec.psi[q + 1][2], ps = rec.psi[q][2];
    for (int i = 1; i <= n; ++i) {
      const double e = x2[i] - pm[i];
      pm[i] = e;
      const double diff = x2[i] - p2[i];
      const double A = std::fabs(diff);
      const double E1 = e + bq1 * ps1[i];
      const double E2 = E1 + bq * ps[i];
      const double u = std::fabs(e);
      double w = std::fabs(E1);
      double B = std::fabs(E2);
      if (u < w || u > A) v.lower = false;
      if (diff * E1 >= 0) w = std::fabs(e - E1);
      if (e * E2 >= 0) B = std::fabs(E1 - E2);
      if (A * B + u * w > 0.25 * w * B || A * A * B > u * w * w) v.raise = false;
      if (!v.reject) {
        const double r1 = w <= 1e-20 ? 1.0 : A / w;
        const double r2 = B <= 1e-20 ? 1.0 : u / B;
        const double rho = std::min({r1, r2, 0.75});
        const double E = G * A / (1 - rho);
        // An estimate however large only rejects the step, which is then
        // shortened (a force that switched on inside it, as a contact's);
        // one that is no number ends the run as a value that is no number.
        if (!std::isfinite(E)) {
          NoteNonFiniteValue(t.Time());
          SimulationErrorCode = NonFiniteValueError;
        }
        if (!(E <= ErrorTolerance)) {
          v.reject = true;
          t.step_incr = false;
        }
        if (t.step_incr && ErrorTolerance < A * F / (1 - rho)) t.step_incr = false;
      }
    }
    // The coordinates against their own prediction, in the same way. Where a
    // polynomial of the order follows the velocities exactly (a motion
    // cubic in time under order 2: its velocities are quadratic) the
    // velocities show no error, while the coordinates carry the formula's
    // truncation error of the motion's third derivative; tested on the
    // velocities alone, the step grew to the output step and a driven cubic
    // ended 0.8 % off at tolerance 1e-6. Elsewhere the coordinates' error is
    // about the step times the velocities' and decides nothing.
    VectRPtr x1 = ss.xss[1], p1 = rec.pred_[1];
    VectRPtr qs1 = rec.psi[q + 1][1], qs = rec.psi[q][1];
    for (int i = 1; i <= n && !v.reject; ++i) {
      const double diff = x1[i] - p1[i];
      const double e = diff + bq1 * qs1[i];  // against the prediction without its last term
      const double A = std::fabs(diff);
      const double E1 = e + bq1 * qs1[i];
      const double E2 = E1 + bq * qs[i];
      const double u = std::fabs(e);
      double w = std::fabs(E1);
      double B = std::fabs(E2);
      if (diff * E1 >= 0) w = std::fabs(e - E1);
      if (e * E2 >= 0) B = std::fabs(E1 - E2);
      const double r1 = w <= 1e-20 ? 1.0 : A / w;
      const double r2 = B <= 1e-20 ? 1.0 : u / B;
      const double rho = std::min({r1, r2, 0.75});
      const double E = G * A / (1 - rho);
      if (!(E <= ErrorTolerance)) {
        v.reject = true;
        t.step_incr = false;
      }
      if (t.step_incr && ErrorTolerance < A * F / (1 - rho)) t.step_incr = false;
    }
  });
  return v;
}

// The start phase: a Taylor step from the accepted state, shrunk until its
// correction is small against the tolerance.
void BDFStartStep(TTreeInfo& t, int itree) {
  const double t0 = t.Time();
  ForEachSubsystem(t, [](TSimSubsystem& ss, IntegrRec& r, int n) {
    CopyVec(Hist(r, 1)[1], ss.xss[1], n);
    CopyVec(Hist(r, 1)[2], ss.xss[2], n);
  });
  for (;;) {
    const double W = t.h_[2];
    ForEachSubsystem(t, [W](TSimSubsystem& ss, IntegrRec& r, int n) {
      for (int i = 1; i <= n; ++i) {
        r.pred_[2][i] = ss.xss[2][i];
        r.f_corr[1][i] = r.f_corr[2][i] = r.f_corr[3][i] = 0;
        r.pred_[1][i] = ss.xss[1][i] + W * ss.xss[2][i];
      }
    });
    t.SetTime(t0 + W);
    t.CurrentIntegrationStep = W;
    t.Set_GAlpha2(W * W / 2);
    t.Set_GAlpha(W);
    Solve(t, itree, W);
    if (SimulationErrorCode != 0) return;
    const bool one = t.NRightEquations() == 1;
    double U = 1;
    bool finite = true;
    ForEachSubsystem(t, [&](TSimSubsystem&, IntegrRec& r, int n) {
      for (int i = 1; i <= n; ++i) {
        const double d1 = r.dx[1][i];
        r.dx[3][i] = one ? d1 / (W * W) : (r.dx[2][i] - r.f_corr[2][i]) / W;
        r.pred_[1][i] += d1;
        r.pred_[2][i] += one ? 2 * d1 / W : r.dx[2][i];
        if (!std::isfinite(r.pred_[1][i]) || !std::isfinite(r.pred_[2][i])) finite = false;
        U = std::max(U, std::fabs(50 * d1 / ErrorTolerance));
      }
    });
    if (!finite) {
      // A state that is no number ends the run as such, at the accepted time.
      t.SetTime(t0);
      NoteNonFiniteValue(t0);
      SimulationErrorCode = NonFiniteValueError;
      return;
    }
    if (U - 1 > ErrorTolerance) {
      const double hmin = BdfMinimumStep(t0);
      if (t.h_[2] <= hmin) {
        t.SetTime(t0);
        SimulationErrorCode = 18;
        return;
      }
      // The shrunk step is tried at the minimum at least: below it a start
      // step always passes (its correction vanishes with it) and the run
      // would crawl on at steps no error estimate asked for.
      t.h_[2] = std::max(t.h_[2] * std::exp(-std::log(2 * U)) / 2, hmin);
      continue;
    }
    break;
  }
  ForEachSubsystem(t, [](TSimSubsystem& ss, IntegrRec& r, int n) {
    for (int m = 1; m <= 2; ++m) {
      CopyVec(Hist(r, 2)[m], r.pred_[m], n);
      CopyVec(ss.xss[m], r.pred_[m], n);
    }
  });
  t.SetTime(t0 + t.h_[2]);
  t.h_[0] = t.h_[1];
  t.h_[1] = t.h_[2];
  ++AcceptedStepCount;
}

}  // namespace

namespace {
// The accepted state at the start of a BDF step, kept for a restart from it;
// sized when an integration (re)starts, so that a step allocates nothing.
std::vector<double>& BdfEntryState() {
  static thread_local std::vector<double> entry;
  return entry;
}
}  // namespace

void RestartTreeIntegration(int itree) {
  TTreeInfo* t = TreeAt(itree);
  if (!t) return;
  size_t states = 0;
  ForEachSubsystem(*t, [&states](TSimSubsystem&, IntegrRec&, int n) { states += 2 * size_t(std::max(n, 0)); });
  if (BdfEntryState().capacity() < states) BdfEntryState().reserve(states);
  BoundIntegratorOrders();
  t->SetMethod(1);
  t->bdf_init = false;
  t->ord_indx = true;
  t->step_incr = false;
  std::fill(std::begin(t->h_), std::end(t->h_), 0.0);
  t->h_[2] = OutputStep;
}

void BDFTreeStep(int itree) {
  TTreeInfo* tp = TreeAt(itree);
  if (!tp) return;
  TTreeInfo& t = *tp;
  int q = t.Method();
  if (q < 2) {
    BDFStartStep(t, itree);
    return;
  }
  const double t0 = t.Time();
  TBdfCoefficients k;
  TVerdicts verdicts;
  // The accepted state at t0. A step that cannot be made small enough has
  // a history that no polynomial follows (a force switched on between its
  // points, as a contact's): the integration starts again from this state
  // at order 1, without the history, before the step counts as failed.
  std::vector<double>& entry = BdfEntryState();  // reserved at the restart
  entry.clear();
  ForEachSubsystem(t, [&entry](TSimSubsystem& ss, IntegrRec&, int n) {
    for (int m = 1; m <= 2; ++m)
      for (int i = 1; i <= n; ++i) entry.push_back(ss.xss[m][i]);
  });
  const auto restart = [&] {
    // A second restart within a few steps of the last one makes no
    // headway: the step cannot be made small enough from a fresh start
    // either, and the run ends with the error.
    constexpr int RestartHeadway = 10;
    if (t.BdfRestartStep >= 0 && AcceptedStepCount >= t.BdfRestartStep &&
        AcceptedStepCount - t.BdfRestartStep < RestartHeadway) {
      t.SetTime(t0);
      SimulationErrorCode = 18;
      return;
    }
    size_t at = 0;
    ForEachSubsystem(t, [&](TSimSubsystem& ss, IntegrRec&, int n) {
      for (int m = 1; m <= 2; ++m)
        for (int i = 1; i <= n; ++i) ss.xss[m][i] = entry[at++];
    });
    t.SetTime(t0);
    const double h0 = t.h_[q + 1];
    RestartTreeIntegration(itree);
    t.BdfRestartStep = AcceptedStepCount;
    t.h_[2] = std::max(h0, BdfMinimumStep(t0)) * 2;
    BDFStartStep(t, itree);
  };
  for (;;) {
    // Prediction.
    k.Form(t, q);
    const double h = k.h, W = k.W, alpha = k.alpha[q], bq1 = k.beta[q + 1];
    ForEachSubsystem(t, [&](TSimSubsystem& ss, IntegrRec& r, int n) {
      for (int m = 1; m <= 2; ++m) {
        for (int j = 0; j <= q + 1; ++j) CopyVec(Work(r, j)[m], Hist(r, j)[m], n);
        CopyVec(r.psi[1][m], Hist(r, q + 1)[m], n);
        VectRPtr pred = r.pred_[m], pp = r.psi_pred[m];
        for (int i = 1; i <= n; ++i) pred[i] = pp[i] = 0;
        for (int l = 1; l <= q; ++l) {
          VectRPtr psil = r.psi[l][m], hi = Work(r, q + 2 - l)[m], lo = Work(r, q + 1 - l)[m];
          VectRPtr next = r.psi[l + 1][m];
          const double b = k.beta[l], sp = k.psiP[l], P = k.P[l];
          const double add = l < q ? k.alpha[l] * k.beta[l + 1] : 0.0;
          for (int i = 1; i <= n; ++i) {
            pred[i] += b * psil[i];
            lo[i] = (hi[i] - lo[i]) / sp;
            next[i] = lo[i] * P;
            pp[i] += add * next[i];
          }
        }
      }
      // Right-hand sides.
      VectRPtr p1 = r.pred_[1], p2 = r.pred_[2], pp1 = r.psi_pred[1], pp2 = r.psi_pred[2];
      VectRPtr s1 = r.psi[q + 1][1], s2 = r.psi[q + 1][2];
      for (int i = 1; i <= n; ++i) {
        r.psim[i] = p2[i];
        r.f_corr[1][i] = -bq1 * s1[i] + (h * p2[i] - pp1[i] - W * pp2[i]) / alpha;
        r.f_corr[2][i] = -bq1 * s2[i] - pp2[i] / alpha;
        r.f_corr[3][i] = -bq1 * s1[i] - pp1[i] / alpha;
        p1[i] += bq1 * s1[i];
        p2[i] += bq1 * s2[i];
        // The accelerations at which the new coordinates are the predicted
        // ones (dx[1] = f_corr[1] + W^2*a). A subsystem whose iteration
        // matrix carries its stiffness and damping (a flexible body) takes
        // its inertia at these accelerations and the matrix's product with
        // them out of its forces, as under Park; left at zero, the stiffness
        // of the matrix acted on f_corr[1] as well, and the single
        // correction of a step was no Newton step.
        if (ss.InertiaInOwnForces) r.accPred[i] = -r.f_corr[1][i] / (W * W);
      }
    });
    const bool one = t.NRightEquations() == 1;
    // Such a subsystem's equations are evaluated at the velocities that
    // belong to the predicted coordinates (dx[2] = f_corr[2] + W*a at the
    // same accelerations), not at the velocities' own prediction: the two
    // predictions differ by their histories' disagreement, and at the
    // latter the damping and velocity terms of its iteration matrix did not
    // see that difference. A strongly damped, light coordinate (a flexible
    // body's fixed node) then grew from step to step unless the steps were
    // tiny. With one right-hand side these are the velocities the new
    // coordinates give at no correction. The prediction itself stays for
    // the error test.
    // A rigid subsystem keeps the velocities' own prediction: its matrix
    // holds no damping that would take up the difference, and the
    // velocities read off the predicted coordinates are an order less
    // accurate than their own prediction (a difference quotient of the
    // coordinates): at them a rigid chain's tip at tolerance 1e-6 was ten
    // times further off, and a long chain took twice the steps.
    ForEachSubsystem(t, [W](TSimSubsystem& ss, IntegrRec& r, int n) {
      if (!ss.InertiaInOwnForces) return;
      for (int i = 1; i <= n; ++i) {
        const double shift = r.f_corr[2][i] - r.f_corr[1][i] / W;
        r.pred_[2][i] += shift;
        r.f_corr[2][i] -= shift;
      }
    });
    // Correction.
    t.SetTime(t0 + h);
    t.CurrentIntegrationStep = h;
    t.Set_GAlpha2(W * W);
    t.Set_GAlpha(W);
    Solve(t, itree, W);
    if (SimulationErrorCode != 0) return;
    // Back to the predicted velocities, the correction taken from them.
    ForEachSubsystem(t, [q, bq1, one](TSimSubsystem& ss, IntegrRec& r, int n) {
      if (!ss.InertiaInOwnForces) return;
      VectRPtr s2 = r.psi[q + 1][2];
      for (int i = 1; i <= n; ++i) {
        const double shift = r.pred_[2][i] - (r.psim[i] + bq1 * s2[i]);
        r.pred_[2][i] -= shift;
        r.f_corr[2][i] += shift;
        if (!one) r.dx[2][i] += shift;
      }
    });
    // The new state.
    double V = 0;
    bool finite = true;
    ForEachSubsystem(t, [&](TSimSubsystem& ss, IntegrRec& r, int n) {
      VectRPtr x1 = ss.xss[1], x2 = ss.xss[2], p1 = r.pred_[1], p2 = r.pred_[2];
      VectRPtr s1 = r.psi[q + 1][1], s2 = r.psi[q + 1][2];
      for (int i = 1; i <= n; ++i) {
        const double d1 = r.dx[1][i];
        x1[i] = p1[i] + d1;
        if (one) {
          x2[i] = r.psi_pred[1][i] / h + (d1 + bq1 * s1[i]) / W;
          r.dx[3][i] = (r.psi_pred[2][i] + alpha * (x2[i] - p2[i] + bq1 * s2[i])) / h;
        } else {
          x2[i] = p2[i] + r.dx[2][i];
          r.dx[3][i] = (r.dx[2][i] - r.f_corr[2][i]) / W;
        }
        if (!std::isfinite(x1[i]) || !std::isfinite(x2[i])) finite = false;
        V = std::max(V, std::fabs(d1));
      }
    });
    if (!finite) {
      // A state that is no number ends the run as such, at the accepted time.
      t.SetTime(t0);
      NoteNonFiniteValue(t0);
      SimulationErrorCode = NonFiniteValueError;
      return;
    }
    // A step of a new order or size: its correction alone decides.
    if (t.ord_indx && V > ErrorTolerance) {
      t.step_incr = false;
      t.h_[q + 1] = h / 2;
      ++RejectedStepCount;
      if (BdfMinimumStep(t0) > t.h_[q + 1]) {
        restart();
        return;
      }
      continue;
    }
    t.SetTime(t0 + h);
    StepsDown(t, 0, q);
    if (t.ord_indx) {
      t.h_[q + 1] = h;
      break;
    }
    verdicts = BDFErrorTest(t, q, k);
    if (SimulationErrorCode != 0) return;
    if (!verdicts.reject) break;
    t.h_[q + 1] = t.h_[q + 1] / 2;
    t.SetTime(t0);
    if (BdfMinimumStep(t0) > t.h_[q + 1]) {
      ++RejectedStepCount;
      restart();
      return;
    }
    StepsUp(t, 0, q - 1);
    ++RejectedStepCount;
  }
  // Accept.
  ForEachSubsystem(t, [&](TSimSubsystem& ss, IntegrRec& r, int n) {
    for (int j = 0; j < q; ++j) std::swap(Hist(r, j), Work(r, j + 1));
    std::swap(Hist(r, q), Hist(r, q + 1));
    CopyVec(Hist(r, q + 1)[1], ss.xss[1], n);
    CopyVec(Hist(r, q + 1)[2], ss.xss[2], n);
  });
  ++AcceptedStepCount;
  if (t.ord_indx) {
    t.ord_indx = false;
    return;
  }
  AdaptAfterStep(t, q, t.h_[q + 1], verdicts, SolverSettings.bdfmaxorder, 0);
}

void BDFStartShift(int itree) {
  TTreeInfo* tp = TreeAt(itree);
  if (!tp) return;
  TTreeInfo& t = *tp;
  if (!t.bdf_init) {
    t.h_[2] = OutputStep;
    ForEachSubsystem(t, [](TSimSubsystem&, IntegrRec& r, int) { RotateDown(r, 0, 2); });
  } else {
    const double h0 = t.h_[0];
    ForEachSubsystem(t, [h0](TSimSubsystem&, IntegrRec& r, int n) {
      for (int m = 1; m <= 2; ++m) {
        VectRPtr w0 = Hist(r, 0)[m], w1 = Hist(r, 1)[m];
        for (int i = 1; i <= n; ++i) w0[i] = (w1[i] - w0[i]) / h0;
        CopyVec(Hist(r, 3)[m], Hist(r, 2)[m], n);
        CopyVec(Hist(r, 2)[m], Hist(r, 1)[m], n);
        CopyVec(Hist(r, 1)[m], Hist(r, 0)[m], n);
      }
    });
    t.h_[3] = t.h_[2];
    t.h_[2] = t.h_[1];
    t.h_[1] = t.h_[0];
    t.SetMethod(2);
  }
  t.bdf_init = true;
}


// ------------------------------------------------------------------ ABM

namespace {

// The coefficients of one ABM attempt of order q: the spans, the betas and
// the integration coefficients g (G the corrector's, GPrev the one below).
struct TAbmCoefficients {
  double h = 0;
  double beta[MaxHistory + 2] = {};
  double G = 1, GPrev = 1;
};

void SolveWith(TTreeInfo& t, int itree, double Time, double Step, double Weight, int NRight) {
  t.SetNRightEquations(NRight);
  t.SetTime(Time);
  t.CurrentIntegrationStep = Step;
  t.Set_GAlpha2(Weight * Weight);
  t.Set_GAlpha(Weight);
  Solve(t, itree, Weight);
}

// Predicts the step of order q from the history: the divided differences
// in w_h and psi, the integration coefficients and pred_ and psi_pred.
// psi_pred is the extrapolated derivative at the new point, the newest
// entry included (beta_1*psi[1] + ... + beta_q*psi[q]): the corrector then
// moves the prediction by G*h times the difference between the new
// derivative and that extrapolation, and free flight stays exact.
void ABMPredict(TTreeInfo& t, int q, TAbmCoefficients& k) {
  const double h = t.h_[q + 1];
  k.h = h;
  const bool full = q > 2 && !t.ord_indx;
  double c[MaxHistory + 3] = {};
  c[1] = 1;
  double g = 1, T = 0, spanProduct = 1, prevProduct = 1, span = 0;
  double weights[MaxHistory + 2] = {};  // g_{i-1}*beta_i of the predictor
  double Pp[MaxHistory + 2] = {};       // psi'_1 ... psi'_i
  double Tp[MaxHistory + 2] = {};       // psi'_i
  k.beta[1] = 1;
  for (int i = 1; i <= q; ++i) {
    weights[i] = g * k.beta[i];
    if (i == q) k.GPrev = g;
    span += t.h_[q + 2 - i];
    spanProduct *= span;
    for (int l = i; l >= 0; --l) c[l + 1] = c[l] + (T / h) * c[l + 1];
    double sum = 0;
    for (int l = 0; l <= i; ++l) sum += c[l + 1] / (l + 1);
    g = std::pow(h, i) / spanProduct * sum;
    if (i < q || full) {
      T += t.h_[q + 1 - i];
      k.beta[i + 1] = k.beta[i] * span / T;
      prevProduct *= T;
      Pp[i] = prevProduct;
      Tp[i] = T;
    }
  }
  k.G = g;
  ForEachSubsystem(t, [&](TSimSubsystem& ss, IntegrRec& r, int n) {
    for (int m = 1; m <= 2; ++m) {
      for (int j = 1; j <= q + 1; ++j) CopyVec(Work(r, j)[m], Hist(r, j)[m], n);
      CopyVec(r.psi[1][m], Hist(r, q + 1)[m], n);
      VectRPtr pred = r.pred_[m], pp = r.psi_pred[m];
      for (int i = 1; i <= n; ++i) pred[i] = pp[i] = 0;
      for (int l = 1; l <= q; ++l) {
        VectRPtr psil = r.psi[l][m];
        const double wl = weights[l], bl = k.beta[l];
        for (int i = 1; i <= n; ++i) {
          pred[i] += wl * psil[i];
          pp[i] += bl * psil[i];
        }
        if (l < q || full) {
          VectRPtr hi = Work(r, q + 2 - l)[m], lo = Work(r, q + 1 - l)[m], next = r.psi[l + 1][m];
          const double T = Tp[l], P = Pp[l];
          for (int i = 1; i <= n; ++i) {
            lo[i] = (hi[i] - lo[i]) / T;
            next[i] = lo[i] * P;
          }
        }
      }
      VectRPtr x = ss.xss[m];
      for (int i = 1; i <= n; ++i) pred[i] = x[i] + h * pred[i];
    }
  });
}

TVerdicts ABMErrorTest(TTreeInfo& t, int q, const TAbmCoefficients& k) {
  const double F = std::fabs(k.G - k.GPrev) / k.G;
  double r = 0, d = 0;
  StepRatioFactors(t, q, k.h, r, d);
  const double Fs = std::max(r, 1.0) * F * d;
  TVerdicts v;
  v.raise = true;
  v.lower = true;
  t.step_incr = true;
  for (int s = 1; s <= t.NSubsTree && !v.reject; ++s) {
    TSimSubsystem* ss = t.Subsystem(s);
    if (!ss) continue;
    IntegrRec& rec = ss->IntegrSet;
    const int n = ss->SizeCount();
    for (int i = 1; i <= n && !v.reject; ++i) {
      double S = 0;
      for (int l = 1; l <= q + 1; ++l) S += k.beta[l] * rec.psi[l][1][i];
      const double pm = rec.psim[i];
      const double Ea = pm + k.beta[q] * rec.psi[q][1][i];
      const double Eb = Ea + k.beta[q - 1] * rec.psi[q - 1][1][i];
      const double D = rec.pred_[2][i] - S;
      const double tt = std::fabs(pm);
      double vv = std::fabs(Ea), A = std::fabs(Eb), w = std::fabs(D);
      if (tt < vv || tt > w) v.lower = false;
      if (D * Ea >= 0) vv = std::fabs(pm - Ea);
      if (pm * Eb >= 0) A = std::fabs(Ea - Eb);
      if (w * A + tt * vv > 0.25 * vv * A || w * w * A > tt * vv * vv) v.raise = false;
      const double r1 = vv <= 1e-20 ? 1.0 : w / vv;
      const double r2 = A <= 1e-20 ? 1.0 : tt / A;
      const double rho = std::min({r1, r2, 0.75});
      w = w / (1 - rho);
      const double E = F * w;
      // As in BDF: a large estimate rejects, one that is no number ends.
      if (!std::isfinite(E)) {
        NoteNonFiniteValue(t.Time());
        SimulationErrorCode = NonFiniteValueError;
      }
      if (!(E <= ErrorTolerance)) {
        v.reject = true;
        t.step_incr = false;
        v.raise = false;
        v.lower = false;
      }
      if (t.step_incr && ErrorTolerance < Fs * w) t.step_incr = false;
    }
  }
  return v;
}

}  // namespace

namespace {

// The largest position or velocity correction of the last corrector pass.
double LargestCorrection(TTreeInfo& t) {
  double m = 0;
  ForEachSubsystem(t, [&m](TSimSubsystem&, IntegrRec& r, int n) {
    for (int k = 1; k <= 2; ++k)
      for (int i = 1; i <= n; ++i) m = std::max(m, std::fabs(r.dx[k][i]));
  });
  return std::isnan(m) ? std::numeric_limits<double>::infinity() : m;
}

// A second corrector pass whose correction is above this share of the first
// one's does not converge.
constexpr double CorrectorContraction = 0.5;

}  // namespace

void ABMTreeStep(int itree) {
  TTreeInfo* tp = TreeAt(itree);
  if (!tp) return;
  TTreeInfo& t = *tp;
  int q = t.Method();
  double t0 = t.Time();
  TAbmCoefficients k;
  TVerdicts verdicts;
  for (;;) {
    double h = t.h_[q + 1];
    if (q == 1) {
      // The accelerations at the start point, from a solve over h/100.
      ForEachSubsystem(t, [](TSimSubsystem& ss, IntegrRec& r, int n) {
        for (int i = 1; i <= n; ++i) r.f_corr[1][i] = r.f_corr[2][i] = r.f_corr[3][i] = 0;
        CopyVec(Hist(r, 2)[1], ss.xss[2], n);
        CopyVec(r.pred_[1], ss.xss[1], n);
        CopyVec(r.pred_[2], ss.xss[2], n);
      });
      SolveWith(t, itree, t0 + h / 100, h / 100, h / 100, 3);
      if (SimulationErrorCode != 0) return;
      ForEachSubsystem(t, [](TSimSubsystem&, IntegrRec& r, int n) { CopyVec(Hist(r, 2)[2], r.dx[3], n); });
    }
    ABMPredict(t, q, k);
    const double Gh = k.G * h;
    // First pass.
    ForEachSubsystem(t, [Gh](TSimSubsystem&, IntegrRec& r, int n) {
      for (int i = 1; i <= n; ++i) {
        r.f_corr[1][i] = Gh * (r.pred_[2][i] - r.psi_pred[1][i] - Gh * r.psi_pred[2][i]);
        r.f_corr[2][i] = -Gh * r.psi_pred[2][i];
        r.f_corr[3][i] = 0;
      }
    });
    SolveWith(t, itree, t0 + h, h, Gh, 2);
    if (SimulationErrorCode != 0) return;
    // The size of the first correction, for the convergence test below.
    const double firstCorrection = LargestCorrection(t);
    // Start control. After a raise of the order it stands in for the error
    // test, which that step skips, so there it weighs the velocity
    // corrections as well as the position ones: the error test judges
    // velocities, and a position correction is smaller than the velocity
    // correction behind it by the step's weight G*h. Judged by positions
    // alone, a step that met a force switching on (a contact's damping)
    // right after a raise passed with a velocity error of some thousand
    // times the tolerance. The start steps (orders 1 and 2) keep to the
    // positions.
    if (q < 3 || t.ord_indx) {
      double a = (k.G - k.GPrev) / k.G / ErrorTolerance;
      if (q == 1) a *= 10;
      if (q == 2) a *= 2;
      const bool velocities = q >= 3;
      double X = 1;
      ForEachSubsystem(t, [&](TSimSubsystem&, IntegrRec& r, int n) {
        for (int i = 1; i <= n; ++i) {
          X = std::max(X, std::fabs(r.dx[1][i] * a));
          if (velocities) X = std::max(X, std::fabs(r.dx[2][i] * a));
        }
      });
      if (X - 1 > ErrorTolerance || std::isnan(X)) {
        ++RejectedStepCount;
        t.SetTime(t0);
        if (h > AbmMinimumStep(t0) && std::isfinite(X)) {
          t.h_[q + 1] = h * std::pow(2 * X, -1.0 / q);
          continue;
        }
        SimulationErrorCode = std::isfinite(X) ? 18 : 53;
        return;
      }
    }
    // Second pass.
    ForEachSubsystem(t, [q](TSimSubsystem&, IntegrRec& r, int n) {
      for (int m = 1; m <= 2; ++m)
        for (int i = 1; i <= n; ++i) {
          r.pred_[m][i] += r.dx[m][i];
          r.f_corr[m][i] -= r.dx[m][i];
        }
      for (int i = 1; i <= n; ++i) {
        if (q > 2) r.psim[i] = r.pred_[2][i] - r.psi_pred[1][i];
        r.f_corr[3][i] = 0;
      }
    });
    SolveWith(t, itree, t0 + h, h, Gh, 3);
    if (SimulationErrorCode != 0) return;
    // The corrector must converge: a second correction that undoes much of
    // the first (a force that switched on at the predicted point and off
    // again at the corrected one, as a contact met deep inside one step)
    // leaves a state that no evaluation agrees with, and the error test
    // that follows compares it with a prediction it never saw. Such a step
    // is rejected and shortened.
    if (const double second = LargestCorrection(t);
        second > ErrorTolerance && second > CorrectorContraction * firstCorrection) {
      ++RejectedStepCount;
      t.SetTime(t0);
      if (h / 2 < AbmMinimumStep(t0)) {
        SimulationErrorCode = 18;
        return;
      }
      t.h_[q + 1] = h / 2;
      continue;
    }
    bool finite = true;
    // Under constraints the velocity correction also projects the
    // predicted velocities onto the velocity constraints; that projection
    // is no acceleration, and kept in the history it comes back undamped
    // in every later prediction. There the history takes the solved
    // accelerations.
    const bool constrained = t.ConstrainedObject() || t.ConstraintBlockCount() > 0;
    ForEachSubsystem(t, [&](TSimSubsystem&, IntegrRec& r, int n) {
      // Else the accelerations that the corrector gives the new velocities,
      // v = v_pred + G*h*(a - a_extrapolated): the history then holds the
      // derivative of its own velocities.
      if (!constrained)
        for (int i = 1; i <= n; ++i) r.dx[3][i] = (r.dx[2][i] - r.f_corr[2][i]) / Gh;
      for (int m = 1; m <= 2; ++m)
        for (int i = 1; i <= n; ++i) {
          r.pred_[m][i] += r.dx[m][i];
          if (!std::isfinite(r.pred_[m][i])) finite = false;
        }
    });
    if (!finite) {
      // A state that is no number ends the run as such, at the accepted time.
      t.SetTime(t0);
      NoteNonFiniteValue(t0);
      SimulationErrorCode = NonFiniteValueError;
      return;
    }
    StepsDown(t, 0, q);
    if (q < 3 || t.ord_indx) break;
    verdicts = ABMErrorTest(t, q, k);
    if (!verdicts.reject) break;
    t.h_[q + 1] = t.h_[q + 1] / 2;
    t.SetTime(t0);
    if (t.h_[q + 1] < AbmMinimumStep(t0)) {
      SimulationErrorCode = 18;
      return;
    }
    StepsUp(t, 0, q - 1);
    if (q > 3) {
      q = q - 1;
      t.SetMethod(q);
      ForEachSubsystem(t, [q](TSimSubsystem&, IntegrRec& r, int) { RotateDown(r, 1, q + 2); });
      StepsDown(t, 1, q + 1);
    }
    ++RejectedStepCount;
    t0 = t.Time();
  }
  // Accept.
  const double h = k.h;
  ++AcceptedStepCount;
  ForEachSubsystem(t, [q](TSimSubsystem& ss, IntegrRec& r, int n) {
    for (int j = 1; j < q; ++j) std::swap(Hist(r, j), Work(r, j + 1));
    std::swap(Hist(r, q), Hist(r, q + 1));
    CopyVec(Hist(r, q + 1)[1], r.pred_[2], n);
    CopyVec(Hist(r, q + 1)[2], r.dx[3], n);
    CopyVec(ss.xss[1], r.pred_[1], n);
    CopyVec(ss.xss[2], Hist(r, q + 1)[1], n);
  });
  t.SetTime(t0 + h);
  if (q < 3 || t.ord_indx) {
    t.ord_indx = false;
    return;
  }
  AdaptAfterStep(t, q, h, verdicts, SolverSettings.abmmaxorder, 1);
}

void ABMStartShift(int itree) {
  TTreeInfo* tp = TreeAt(itree);
  if (!tp) return;
  TTreeInfo& t = *tp;
  const int q = t.Method();
  ForEachSubsystem(t, [q](TSimSubsystem&, IntegrRec& r, int n) {
    RotateUp(r, 1, q + 2);
    CopyVec(Hist(r, 1)[1], Hist(r, 2)[1], n);
    CopyVec(Hist(r, 1)[2], Hist(r, 2)[2], n);
  });
  t.h_[q + 2] = t.h_[q + 1];
  t.bdf_init = false;
  t.SetMethod(q + 1);
}

}  // namespace zq::sim
