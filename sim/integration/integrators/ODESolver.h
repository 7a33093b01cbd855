#pragma once
// Park's method for a first-order system y' = f(t, y) of N equations: a
// blend of the two-step and the three-step backward-difference formulas,
//   C3*y(n+1) + C2*y(n) + C1*y(n-1) + C0*y(n-2) = h*y'(n+1),
// stiffly stable, with a start phase of implicit Euler sub-steps, Newton
// iterations supplied by the owner (onDoSolution), error control from the
// difference of corrector and predictor, halving and doubling of the step.
//
// All vectors are allocated in Init only; a step allocates nothing. The
// history vectors change roles by pointer exchange. Failures are reported
// through SimulationErrorCode, which the owner reads after every call; after
// a failure X keeps the last accepted state.

#include <array>
#include <functional>

#include "numerics/DyxSt.h"
#include "platform/rtl/Object.h"

namespace zq::sim {

class TODESolver;

// Outcome of the step control.
enum TSolverWhatDo : int { swdReject = 0, swdDone = 1, swdIncrease = 2 };

// Writes into DeltaX the Newton correction of pred that makes fCorr1 equal
// Galpha*f(Time, pred), or sets SimulationErrorCode.
using TDoSolution = std::function<void(TODESolver* Sender)>;
using TODESolverNotifyEvent = std::function<void(TObject* Sender)>;
// w[0] y(n), w[1] y(n-1), w[2] y(n-2), w[3] y(n-3) or scratch, w[4] the state
// at the start of the start phase.
using VarSetArr1ODE = std::array<numerics::VectRPtr, 5>;

// Sub-steps per step of the start phase: parkstartdiscr, or 2 when the
// setting is below 1 (as the settings page allows no smaller value).
int ParkStartDiscretisation();

class TODESolver : public TObject {
  ZQ_CLASS(TODESolver, TObject)
 public:
  // A solver for Size equations (no vectors when Size <= 0).
  explicit TODESolver(int Size = 0);
  ~TODESolver() override;
  TODESolver(const TODESolver&) = delete;
  TODESolver& operator=(const TODESolver&) = delete;

  // Sets N and allocates every vector anew; every weight becomes 1.
  void Init(int aNEquations);
  // Frees all vectors.
  void Clear();
  // Prepares a run: start phase, the run's tolerance, h = 2e-4, alpha 0.5.
  void SolverStart();

  double Alpha() const { return fAlpha; }
  // Stores alpha and recomputes Beta, MethCoef and ErrorEstimation.
  void SetAlpha(double a);

  // Advances X by one step, or by two steps in the start phase.
  void DoStep();

  // The parts of a step, also driven one by one by the tree step.
  void DoStepStart();
  void DoEulerIterStart();
  // False when the step or the start phase must begin again.
  bool DoSingleIter();
  // The iteration has converged.
  bool IterCondition() const;
  // A TSolverWhatDo ordinal.
  int DoStepControl();
  void FinalizeEulerStep(int istep);
  void FinalizeStep();
  // Halves the spacing of the history.
  void DoInterpolation();
  // The owner rejects the step.
  void ForcedReject();

  // Weighted maximum norms of DeltaX and of corrector minus predictor; each
  // records the 1-based index of its largest term (the first of equals).
  double IterationError();
  double PredictionError();

  TDoSolution onDoSolution;
  // Called after every start sub-step but the last. No integrator of the
  // program follows the sub-steps: left empty on purpose.
  TODESolverNotifyEvent onSingleStepEnd;

  int imaxerr = 0;
  double ErrorEstimation = 0;
  double MethodErrFactor = 32;
  int sCount = 0;
  double ErrorOld = 0;
  bool StepIncr = false;
  double Error = 0;
  double Beta = 0;
  int NEquations = 0;
  double h = 2e-4;
  double Time = 0;
  double Galpha = 0;
  VarSetArr1ODE w{};
  VarSetArr1ODE psi{};
  numerics::VectRPtr X;
  numerics::VectRPtr pred;
  numerics::VectRPtr fCorr1;
  numerics::VectRPtr fCorr2;
  numerics::VectRPtr Weights;
  numerics::VectRPtr DeltaX;
  int NIter = 0;
  int NIterMax = 4;
  int NIterMin = 1;
  // C0, C1, C2, C3: MethCoef[k] is Ck.
  std::array<double, 4> MethCoef{};
  bool IntegrBegin = false;
  double SolverError = 0;
  int NConstStepMin = 4;
  double MaxStep = 0.01;
  double t0 = 0;
  double hEuler = 0;

 private:
  double fAlpha = 0;
  void HalveStartPhase();
};

}  // namespace zq::sim
