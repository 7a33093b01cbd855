/*
 * Advances a first-order system by Park's method, with each Newton correction supplied by a
 * callback. A step predicts from the history, iterates until the correction is small, checks the
 * error, then commits the result or halves the step and begins again. A new run first builds three
 * equally spaced history points with implicit Euler sub-steps. The formulas assume equal spacing,
 * so a halving or doubling also rearranges the history. The owner calls Init and SolverStart and
 * fills X before the first step.
 */
#include "sim/integration/integrators/ODESolver.h"

#include <cmath>
#include <utility>

#include "numerics/RowMatrices.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"

namespace zq::sim {

using numerics::AllocVec;
using numerics::FreeVec;
using numerics::VectRPtr;

namespace {

// Source first, target second; the tree step's helper of the same name takes them the other way
// round.
void CopyVec(VectRPtr Src, VectRPtr Dst, int n) {
  for (int i = 1; i <= n; ++i) Dst[i] = Src[i];
}

}  // namespace

int ParkStartDiscretisation() {
  return SolverSettings.parkstartdiscr < 1 ? 2 : SolverSettings.parkstartdiscr;
}

TODESolver::TODESolver(int Size) {
  SetAlpha(0.5);
  if (Size > 0) Init(Size);
  NIterMax = 4;
  NConstStepMin = 4;
  MaxStep = 0.01;
  NIterMin = 1;
}

TODESolver::~TODESolver() { Clear(); }

void TODESolver::Init(int aNEquations) {
  NEquations = aNEquations;
  Clear();
  for (auto& v : w) AllocVec(v, NEquations);
  for (auto& v : psi) AllocVec(v, NEquations);
  AllocVec(DeltaX, NEquations);
  AllocVec(fCorr1, NEquations);
  AllocVec(fCorr2, NEquations);
  AllocVec(X, NEquations);
  AllocVec(pred, NEquations);
  AllocVec(Weights, NEquations);
  for (int i = 1; i <= NEquations; ++i) Weights[i] = 1;
}

void TODESolver::Clear() {
  for (auto& v : w) FreeVec(v);
  for (auto& v : psi) FreeVec(v);
  FreeVec(DeltaX);
  FreeVec(fCorr1);
  FreeVec(fCorr2);
  FreeVec(X);
  FreeVec(pred);
  FreeVec(Weights);
}

void TODESolver::SolverStart() {
  IntegrBegin = true;
  SolverError = ErrorTolerance;
  MethodErrFactor = 32;
  h = 2e-4;
  SetAlpha(0.5);
  sCount = 0;
}

void TODESolver::SetAlpha(double a) {
  fAlpha = a;
  Beta = 1 - a;
  // For a = 0.5 the coefficients C3..C0 are 5/3, -5/2, 1 and -1/6, which sum to zero so that a
  // constant solution has zero derivative; ErrorEstimation is then 0.1.
  MethCoef[3] = 1.5 * Beta + (11.0 / 6.0) * a;
  MethCoef[2] = -2 * Beta - 3 * a;
  MethCoef[1] = 0.5 * Beta + 1.5 * a;
  MethCoef[0] = -a / 3;
  ErrorEstimation = (Beta / 3) / MethCoef[3];
}

// A rejection has already halved h and put the time back, so looping simply starts over. An error
// code returns before FinalizeStep, leaving X and the history uncommitted.
void TODESolver::DoStep() {
  if (h > MaxStep) h = MaxStep;
  for (;;) {
    DoStepStart();
    bool restart = false;
    if (IntegrBegin) {
      const int N = ParkStartDiscretisation();
      for (int istep = 1; istep <= 2 * N && !restart; ++istep) {
        DoEulerIterStart();
        for (;;) {
          if (!DoSingleIter()) {
            restart = true;
            break;
          }
          if (SimulationErrorCode != 0) return;
          if (IterCondition()) {
            FinalizeEulerStep(istep);
            break;
          }
        }
      }
      if (restart) continue;
      IntegrBegin = false;
      return;
    }
    for (;;) {
      if (!DoSingleIter()) {
        restart = true;
        break;
      }
      if (SimulationErrorCode != 0) return;
      if (IterCondition()) break;
    }
    if (restart) continue;
    const int r = DoStepControl();
    if (r == swdReject) continue;
    if (r == swdIncrease) {
      sCount = 0;
      h = 2 * h;
      StepIncr = true;
    }
    if (SimulationErrorCode == 0) FinalizeStep();
    return;
  }
}

void TODESolver::DoStepStart() {
  t0 = Time;
  StepIncr = false;
  if (IntegrBegin) {
    sCount = 0;
    hEuler = h / ParkStartDiscretisation();
    Galpha = hEuler;
    // w[4] is the rollback copy, w[2] the oldest history point, and w[0] moves along with the
    // sub-steps.
    CopyVec(X, w[4], NEquations);
    CopyVec(X, w[2], NEquations);
    CopyVec(X, w[0], NEquations);
  } else {
    sCount += 1;
    Galpha = h / MethCoef[3];
    const double C0 = MethCoef[0], C1 = MethCoef[1], C2 = MethCoef[2], C3 = MethCoef[3];
    const double g = Galpha / h;
    VectRPtr w0 = w[0], w1 = w[1], w2 = w[2];
    for (int i = 1; i <= NEquations; ++i) {
      // Quadratic extrapolation: history values 1, 4, 9 (oldest first) predict 1 - 12 + 27 = 16.
      const double p = w2[i] - 3 * w1[i] + 3 * w0[i];
      pred[i] = p;
      fCorr1[i] = (C0 * w2[i] + C1 * w1[i] + C2 * w0[i] + C3 * p) * g;
    }
    // The untouched prediction is kept for the error estimate, because pred moves with the
    // iterations.
    CopyVec(pred, fCorr2, NEquations);
    Time = t0 + h;
    NIter = 0;
  }
}

void TODESolver::DoEulerIterStart() {
  for (int i = 1; i <= NEquations; ++i) {
    // The Euler residual is pred - y(n), which is zero while pred still equals w[0].
    fCorr1[i] = 0;
    fCorr2[i] = 0;
  }
  CopyVec(w[0], pred, NEquations);
  Time += hEuler;
  NIter = 0;
}

void TODESolver::HalveStartPhase() {
  h = h / 2;
  IntegrBegin = true;
  Time = t0;
  CopyVec(w[4], X, NEquations);
}

bool TODESolver::DoSingleIter() {
  NIter += 1;
  if (onDoSolution) onDoSolution(this);
  // True here means only "do not restart"; callers must test the error code before they look at
  // convergence.
  if (SimulationErrorCode != 0) return true;
  for (int i = 1; i <= NEquations; ++i) {
    // pred enters fCorr1 with coefficient 1, so both take the same correction and the residual
    // needs no recomputation.
    pred[i] += DeltaX[i];
    fCorr1[i] += DeltaX[i];
  }
  Error = IterationError();
  const double minstep = SolverSettings.parkminstep;
  if (IntegrBegin) {
    if (Error > SolverError || (NIter > 1 && Error * 0.25 > ErrorOld && Error > 0.01 * SolverError)) {
      // A diverging start may shrink to a hundredth of the minimum step; one that is merely slow
      // stops at the minimum itself.
      if (h / 2 > 0.01 * minstep) {
        HalveStartPhase();
        return false;
      }
      SimulationErrorCode = 18;
      return true;
    }
    if (NIter > 3 * NIterMax) {
      if (h / 2 > minstep) {
        HalveStartPhase();
        return false;
      }
      SimulationErrorCode = 18;
      return true;
    }
    ErrorOld = Error;
    return true;
  }
  bool result = true;
  if (NIter > 1 &&
      ((NIterMax > 1 && NIter > NIterMax && h / 2 > SolverSettings.parkminstepconst) ||
       (Error * 0.25 > ErrorOld && Error > 0.01 * SolverError)) &&
      h / 2 > minstep) {
    Time = t0;
    sCount = 0;
    h = h / 2;
    DoInterpolation();
    result = false;
  }
  ErrorOld = Error;
  return result;
}

bool TODESolver::IterCondition() const {
  if (IntegrBegin) return Error < 0.01 * SolverError && NIter >= 2;
  // Running past NIterMax also counts as converged, which lets a step through once DoSingleIter
  // can no longer halve it.
  return NIter >= NIterMin &&
         (NIterMax == 1 || Error < SolverError * SolverSettings.itermult || NIter > NIterMax);
}

int TODESolver::DoStepControl() {
  const double E = PredictionError() * ErrorEstimation;
  if (E > SolverError && h / 2 > SolverSettings.parkminstepconst) {
    Time = t0;
    sCount = 0;
    h = h / 2;
    if (h < SolverSettings.parkminstep) {
      SimulationErrorCode = 18;
      return swdDone;
    }
    DoInterpolation();
    return swdReject;
  }
  // The count of steps since the last change of h ensures that w[3] has the current spacing before
  // a doubling uses it.
  if (SolverError > E * MethodErrFactor && h < MaxStep && sCount > NConstStepMin && h <= OutputStep / 2)
    return swdIncrease;
  return swdDone;
}

void TODESolver::FinalizeEulerStep(int istep) {
  const int N = ParkStartDiscretisation();
  CopyVec(pred, X, NEquations);
  // The middle sub-step ends one h after the start, which gives w[1] its place between w[2] and
  // w[0].
  if (istep == N) CopyVec(X, w[1], NEquations);
  CopyVec(X, w[0], NEquations);
  if (istep < 2 * N && onSingleStepEnd) onSingleStepEnd(this);
}

void TODESolver::FinalizeStep() {
  CopyVec(pred, X, NEquations);
  if (!StepIncr) {
    VectRPtr v3 = w[3];
    w[3] = w[2];
    w[2] = w[1];
    w[1] = w[0];
    w[0] = v3;
  } else {
    // After doubling, the new state, y(n-1) and y(n-3) lie 2h apart; y(n-1) is already in w[1],
    // and w[0] is overwritten below.
    std::swap(w[2], w[3]);
  }
  CopyVec(X, w[0], NEquations);
}

void TODESolver::DoInterpolation() {
  VectRPtr w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3];
  // The value half a step before w0 on the quadratic through the history: for t*t at 0, -1, -2 it
  // gives 0.75 - 0.5 = 0.25.
  for (int i = 1; i <= NEquations; ++i) w3[i] = -0.125 * w2[i] + 0.75 * w1[i] + 0.375 * w0[i];
  w[3] = w2;
  w[2] = w1;
  w[1] = w3;
}

// For a rejection decided outside the solver. DoSingleIter and DoStepControl halve h on their own
// rejections, so calling this after one of those would halve twice.
void TODESolver::ForcedReject() {
  if (IntegrBegin) {
    CopyVec(w[4], X, NEquations);
  } else {
    sCount = 0;
    DoInterpolation();
  }
  Time = t0;
  h = h / 2;
}

double TODESolver::IterationError() {
  double m = 0;
  imaxerr = NEquations > 0 ? 1 : 0;
  for (int i = 1; i <= NEquations; ++i) {
    const double e = std::fabs(DeltaX[i]) * Weights[i];
    if (e > m) {
      m = e;
      imaxerr = i;
    }
  }
  return m;
}

double TODESolver::PredictionError() {
  double m = 0;
  imaxerr = NEquations > 0 ? 1 : 0;
  for (int i = 1; i <= NEquations; ++i) {
    const double e = std::fabs(pred[i] - fCorr2[i]) * Weights[i];
    if (e > m) {
      m = e;
      imaxerr = i;
    }
  }
  return m;
}

}  // namespace zq::sim
