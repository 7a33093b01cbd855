// The element-wise Park step: the Euler start over two steps and the Park
// steps, each a Newton iteration over the elements, with the step control
// of the tree step; and the conjugate gradients over the inertial elements.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

#include "base/LocalisedStrings.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/integrators/TreeSteps.h"
#include "sim/parallel/PForce.h"
#include "sim/parallel/PInertElement.h"
#include "sim/parallel/PZQObject.h"
#include "sim/parallel/WorkerGain.h"

namespace zq::sim {

namespace {

using TClock = std::chrono::steady_clock;

double MillisecondsFrom(TClock::time_point Start) {
  return std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
}

}  // namespace

double TPZQObject::Time() const {
  if (MainObject && GetTreeInfo(1) == pTreeInfo) return MainObject->GetMOTime();
  return pTreeInfo ? pTreeInfo->Time() : 0;
}

void TPZQObject::SetTime(double t) {
  if (MainObject && GetTreeInfo(1) == pTreeInfo)
    MainObject->SetMOTime(t);
  else if (pTreeInfo)
    pTreeInfo->SetTime(t);
}

void TPZQObject::Compute3DContacts(bool Timed) {
  // The 3D contacts (computed with the first tree) hand their point forces
  // to this model before the force pass.
  if (!TreePassHooks.Contacts3D || (pTreeInfo && GetTreeInfo(1) != pTreeInfo)) return;
  const auto start = TClock::now();
  TreePassHooks.Contacts3D();
  if (Timed && pTreeInfo) pTreeInfo->it3DContactForcesComputeStep = MillisecondsFrom(start);
}

void TPZQObject::RecordWorkerTimes(double TCombiThread::*Source, double TParallelRunTiming::TWorker::*Entry) {
  if (!fUseThreads) return;
  for (size_t k = 0; k < Threads.size() && k < size_t(RunTimingWorkers); ++k)
    RunTiming.Workers[k].*Entry = (*Threads[k]).*Source;
}

void TPZQObject::RunExternalLibraries() {
  // The user's external libraries run with the first tree, before the 3D
  // contacts and the forces that read them.
  if (!TreePassHooks.ExternalLibraries || (pTreeInfo && GetTreeInfo(1) != pTreeInfo)) return;
  TreePassHooks.ExternalLibraries();
}

void TPZQObject::BodyPass(TPSolverStage Stage, void (TPCustomInertElement::*Op)()) {
  if (fUseThreads) {
    RunStage(Stage);
    return;
  }
  for (TPCustomInertElement* e : PBodyList) (e->*Op)();
}

void TPZQObject::IterationPasses(bool First, bool Timed, bool& CGOk) {
  TTreeInfo& T = *pTreeInfo;
  CGOk = true;
  const bool forcesOnly = ParallelForcesOnly();
  if (MainObject) MainObject->StartNewStep();
  KeepDecomposition = KeepDecompositionNow();
  T.NumberFunctionEvaluation += 1;
  FirstSubStep = First;
  if (!forcesOnly) DoStartStepSymbolic();
  auto mark = TClock::now();
  if (fUseThreads) {
    if (ShouldExtraPrediciton) RunStage(pssDoPrediction);
    RunStage(pssKinematics);
  } else {
    if (T.NIter == 0)
      for (TPElement* e : PCoorElemList) e->DoPrediction(First);
    if (ShouldExtraPrediciton)
      for (TPCustomInertElement* e : PBodyList) e->ComputeKinematicsFirst();
    for (TPCustomInertElement* e : PBodyList) e->ComputeKinematics();
  }
  if (Timed) {
    const double ms = MillisecondsFrom(mark);
    T.itKinematicComputeStep = RunTiming.Kinematics = ms;
    T.itMassMatrComputeStep = 0;
    RecordWorkerTimes(&TCombiThread::itComputeKinematics, &TParallelRunTiming::TWorker::Kinematics);
  }
  if (MainObject) MainObject->ComputeIdentControl(true);
  mark = TClock::now();
  for (int s = 1; s <= SimSubsystemCount(); ++s)
    if (TSimSubsystem* ss = GetSimSubsystem(s)) {
      ss->Refresh();
      ss->ComputeSecond();
    }
  if (Timed) RunTiming.SubsystemRefresh = MillisecondsFrom(mark);
  T.NIter += 1;
  RunExternalLibraries();
  Compute3DContacts(true);
  mark = TClock::now();
  if (fUseThreads) {
    RefreshContacts();
    RunStage(pssComputeForces);
  } else {
    for (TPForce* f : PForceList) f->ComputeForces();
    for (TPForce* f : P3DContactListToCompute) f->ComputeForces();
    for (TPForce* f : P2DContactListToCompute) f->ComputeForces();
  }
  if (Timed) {
    T.itForcesComputeStep = RunTiming.Forces = MillisecondsFrom(mark);
    RecordWorkerTimes(&TCombiThread::itComputeForces, &TParallelRunTiming::TWorker::Forces);
  }
  VerifySymmetry();
  if (!forcesOnly) DoStartGetForcesSymbolic();
  mark = TClock::now();
  if (fUseThreads) {
    RunStage(pssAddForces);
    // The workers' shares cover the list, each element once: a body is left
    // over only when fewer have taken their loads than the list holds.
    size_t added = 0;
    for (auto& t : Threads) added += t->Added;
    if (added != PBodyList.size())
      for (TPCustomInertElement* e : PBodyList)
        if (!e->MAdded) AssembleElement(*e);
  } else {
    for (TPCustomInertElement* e : PBodyList) AssembleElement(*e);
  }
  fClearRowsAtAssembly = false;
  if (Timed) {
    T.itForcesAddStep = RunTiming.AddForces = MillisecondsFrom(mark);
    RecordWorkerTimes(&TCombiThread::itAddForces, &TParallelRunTiming::TWorker::AddForces);
  }
  // The list is searched only after an element has kept a failure, and
  // handed over only when one of its elements has an error to report.
  bool bodyErrors = false;
  if (ElementErrorRecorded()) {
    bodyErrors =
        std::any_of(PBodyList.begin(), PBodyList.end(), [](const TPElement* e) { return e && e->ErrorCode != 0; });
    if (!bodyErrors) ForgetElementErrorsRecorded();
  }
  if (bodyErrors && ReportElementErrors(std::vector<TPElement*>(PBodyList.begin(), PBodyList.end()))) return;
  mark = TClock::now();
  if (PSolutionMethod == psmCholesky)
    DoCholesky();
  else if (DoCGM())
    CGOk = ComputeCG();
  ComputeDiffEquations();
  if (Timed) T.itTEquationSolver = RunTiming.Solution = MillisecondsFrom(mark);
}

double TPZQObject::CorrectionPass(bool Euler) {
  const auto start = TClock::now();
  double err = 0;
  if (fUseThreads) {
    EulerCorrection = Euler;
    RunStage(pssDoCorrection);
    for (auto& t : Threads) err = std::max(err, t->lR);
  } else {
    for (TPElement* e : PCoorElemList) err = std::max(err, e->DoCorrection(Euler));
  }
  RunTiming.Correction = MillisecondsFrom(start);
  if (pTreeInfo) pTreeInfo->itPPCorrection = RunTiming.Correction;
  return err;
}

void TPZQObject::DoParkStep() {
  if (!pTreeInfo) return;
  // The step's time tells the worker gain whether its workers pay (a step
  // that fails or throws tells nothing).
  StartWorkerGainTiming(*this);
  struct TGainRecord {
    TPZQObject& M;
    ~TGainRecord() {
      if (std::uncaught_exceptions() == 0) RecordWorkerGain(M);
    }
  } record{*this};
  TTreeInfo& T = *pTreeInfo;
  for (;;) {
    fAttemptStart = TClock::now();
    for (TPCustomInertElement* e : PBodyList) e->MAdded = false;
    if (++pDecompositionCount >= T.KeepDecompositionCount) {
      T.KeepDecomposition = false;
      pDecompositionCount = 0;
    }
    double& h = T.h_[2];
    if (h > SolverSettings.parkmaxstep) h = SolverSettings.parkmaxstep;
    t0 = Time();
    if (T.IntegrBegin()) h = ParkStartStep(t0, h);
    T.ParkStep = h;
    StepIncr = false;
    if (!(T.IntegrBegin() ? StartPhase() : ParkPhase())) return;
  }
}

bool TPZQObject::StartPhase() {
  TTreeInfo& T = *pTreeInfo;
  double& h = T.h_[2];
  const TSolverSettings& st = SolverSettings;
  const double tol = ErrorTolerance;
  for (TPElement* e : PCoorElemList) e->FirstStore();
  T.ErrorStepCount = 0;
  T.StepsCount = 0;
  SimulationErrorCode = 0;
  // N below 1 would divide by zero: it counts as 2.
  const int N = st.parkstartdiscr < 1 ? 2 : st.parkstartdiscr;
  const double hE = T.ParkStep / N;
  ParkSubStep = hE;
  alpha = hE;
  auto reject = [&] {
    h = h / 2;
    SetTime(t0);
    for (TPElement* e : PCoorElemList) e->RestoreX();
    ++RejectedStepCount;
    pDecompositionCount = T.KeepDecompositionCount;
  };
  for (int i = 1; i <= 2 * N; ++i) {
    SetTime(Time() + hE);
    T.CurrentIntegrationStep = hE;
    T.Set_GAlpha(alpha);
    T.Set_GAlpha2(alpha * alpha / 2);
    T.NIter = 0;
    for (;;) {
      bool cg = true;
      IterationPasses(i == 1, false, cg);
      if (SimulationErrorCode != 0) return false;
      const double err = CorrectionPass(true);
      Compute3DContacts(false);
      const double Kprev = ErrorOld;
      if (err <= tol && (T.NIter < 2 || err * 0.25 <= Kprev)) {
        ErrorOld = err;
        if (T.NIter > st.parkmaxiterconst) {
          if (!st.parkvarstep) {
            SimulationErrorCode = 53;
            return false;
          }
          if (h / 2 > st.parkminstep) {
            reject();
            return true;
          }
          SimulationErrorCode = 18;
          return false;
        }
        if (err < 0.01 * tol) break;
      } else {
        if (!st.parkvarstep) {
          SimulationErrorCode = 53;
          return false;
        }
        if (h / 2 <= 0.01 * st.parkminstep) {
          SimulationErrorCode = 18;
          return false;
        }
        reject();
        return true;
      }
    }
    T.SetMethod(T.NIter);
    for (TPElement* e : PCoorElemList) e->FinalizeEuler(i == N ? 1 : i == 2 * N ? 2 : 0);
    T.ParkStepPrev = T.ParkStep;
  }
  AcceptedStepCount += 2 * N;
  T.SetIntegrBegin(false);
  return false;
}

bool TPZQObject::RejectPark(bool ClearErrorSteps) {
  TTreeInfo& T = *pTreeInfo;
  double& h = T.h_[2];
  // A halved step below the smallest step would halve for ever.
  if (h / 2 < SolverSettings.parkminstep) {
    SimulationErrorCode = 18;
    return false;
  }
  SetTime(t0);
  h = h / 2;
  if (ClearErrorSteps) {
    T.ErrorStepCount = 0;
    if (DecreasePrediction) SolverSettings.parkpredict = 2;
  }
  for (TPElement* e : PCoorElemList) e->DoInterpolation();
  T.StepsCount = 0;
  ++RejectedStepCount;
  pDecompositionCount = T.KeepDecompositionCount;
  return true;
}

bool TPZQObject::ParkPhase() {
  TTreeInfo& T = *pTreeInfo;
  double& h = T.h_[2];
  TSolverSettings& st = SolverSettings;
  const double tol = ErrorTolerance;
  T.SetIntegrBegin(false);
  T.StepsCount += 1;
  if (T.StepsCount > 4) st.parkpredict = 1;
  SetTime(t0 + T.ParkStep);
  alpha = 0.6 * T.ParkStep;
  T.Set_GAlpha(alpha);
  T.Set_GAlpha2(alpha * alpha);
  T.NIter = 0;
  double lastErr = 0;
  for (;;) {
    bool cg = true;
    IterationPasses(false, true, cg);
    if (SimulationErrorCode != 0) return false;
    if (!cg && h / 2 > st.parkminstepconst) return RejectPark(true);
    const double err = CorrectionPass(false);
    ErrorOld = err;
    if (!st.parkvarstep) {
      if (T.NIter > st.parkmaxiterconst) {
        SimulationErrorCode = 53;
        return false;
      }
    } else if (st.parkmaxiter > 1 && T.NIter > st.parkmaxiter && h / 2 > st.parkminstepconst) {
      return RejectPark(false);
    }
    if (PSolutionMethod == psmBlockDiagonal) {
      // Each element has solved its own block only: the iteration goes on
      // until the elements' corrections have settled, or the step halves.
      const TIterationVerdict v = BlockIterationVerdict(err, lastErr, T.NIter);
      lastErr = err;
      if (v == ivSettled) break;
      if (v == ivHalve) {
        if (h / 2 > st.parkminstepconst) return RejectPark(true);
        break;
      }
      continue;
    }
    const double im = tol * st.itermult;
    if (st.parkmaxiter == 1 || (err < im && (T.NIter >= st.parkminiter || err < 0.1 * im)) || T.NIter > st.parkmaxiter)
      break;
  }
  T.SetMethod(T.NIter);
  if (st.parkvarstep) {
    double E = 0;
    for (TPCustomInertElement* e : PBodyList) E = std::max(E, e->GetError());
    E *= 0.12;
    if (E / tol <= 1)
      T.ErrorStepCount = 0;
    else
      T.ErrorStepCount += 1;
    if (E > tol && (h / 2 > st.parkminstepconst || (st.error_limit > 1 && E / tol > st.error_limit) ||
                    T.ErrorStepCount > st.ErrorStepLimit))
      return RejectPark(true);
    if (32 * E < tol && h < st.parkmaxstep && T.StepsCount > st.n_step_min_const && h <= OutputStep / 2 &&
        T.StepsCount > 1 && ParkStepsMeetTheOutputPoint(t0 + h, 2 * h)) {
      T.StepsCount = 0;
      h = 2 * h;
      if (DecreasePrediction) st.parkpredict = 2;
      pDecompositionCount = T.KeepDecompositionCount;
      StepIncr = true;
    }
  }
  const auto finish = TClock::now();
  if (fUseThreads)
    RunStage(pssDOParkStepFinish);
  else
    for (TPElement* e : PCoorElemList) e->FinalizePark(StepIncr);
  RunTiming.ParkFinish = MillisecondsFrom(finish);
  ++AcceptedStepCount;
  SetTime(t0 + T.ParkStep);
  T.ParkStepPrev = T.ParkStep;
  TParallelRunTiming& R = RunTiming;
  R.Step = MillisecondsFrom(fAttemptStart);
  R.StepSum += R.Step;
  R.Steps += 1;
  if (T.NumberFunctionEvaluation > 1) R.StepAverage = R.StepSum / (T.NumberFunctionEvaluation - 1);
  return false;
}

TPZQObject::TIterationVerdict TPZQObject::BlockIterationVerdict(double Change, double LastChange, int Iteration) {
  // With the elements' own blocks for the system, a joint's coupling to its
  // second body is taken from the last iterate: one iteration leaves the
  // joint's gap open by what the neighbour moves in that iteration, and
  // the penalty stiffness turns the gap into a force that the step keeps.
  // On a chain of bars under stiff joints that pumps energy into the
  // motion step after step (thousands of joules from rest at 5000 Hz), so
  // the iteration must settle the coordinates far below the tolerance:
  // the change left, from the last change and the rate at which the
  // changes shrink (a geometric tail), must be within 3e-5 of the
  // tolerance and within 1e-12 (a gap that wide pumps whatever the
  // tolerance), not below 1e-14 (the rounding of coordinates of some
  // metres). An iteration that does not settle within
  // BlockIterationLimit iterations asks for a shorter step, with which
  // the couplings weigh less against the bodies' own blocks.
  if (Iteration < 2) return ivContinue;
  const double rate = LastChange > 0 ? Change / LastChange : 1;
  const double left = rate < 0.9 ? Change * rate / (1 - rate) : 10 * Change;
  const double tol = ErrorTolerance > 0 ? ErrorTolerance : 1e-6;
  if (left <= std::max(std::min(3e-5 * tol, 1e-12), 1e-14)) return ivSettled;
  return Iteration >= BlockIterationLimit ? ivHalve : ivContinue;
}

bool TPZQObject::SolutionSettled(double LastChange) const {
  // The step takes the solution as the correction of its coordinates (the
  // weight G2 times the solution): the last iteration must have moved them
  // by no more than a thousandth of the run's tolerance. The relative rule
  // alone stops after one or two iterations, with the stiff joints' gaps
  // still open by a fraction of the correction; the penalty stiffness
  // turns such a gap into a force that the accepted step keeps, and on a
  // chain of bars that pumps energy into the motion step after step. The
  // iterations converge slowest along the chain's soft motions, so the
  // last change understates what is left: hence the wide margin.
  // Below 1e-12 the settling stops whatever the tolerance: tighter, each
  // solution would take the whole iteration limit.
  if (!pTreeInfo || !(ErrorTolerance > 0)) return true;
  return pTreeInfo->_GAlpha2() * LastChange <= std::max(1e-3 * ErrorTolerance, 1e-12);
}

bool TPZQObject::ComputeCG() {
  // The conjugate gradients' stages are short: the workers spin through
  // them unless their events are asked for.
  const bool eventsOff = fUseThreads && UseWaitHandler && !CGMUseEventHandler;
  if (eventsOff) {
    UseWaitHandler = false;
    SetWorkersWaiting(false);
  }
  CGIteration = 0;
  bool result = true;
  // Every sum is formed here, in list order, so that the result does not
  // depend on how the elements are dealt to the workers. On the workers the
  // stages leave each element's terms in its record of CGSums.
  const bool packed = fUseThreads && !Threads.empty() && CGSumPlace.size() == PBodyList.size() &&
                      std::all_of(CGSumPlace.begin(), CGSumPlace.end(), [](int p) { return p >= 0; });
  // The stages' times go to the tree (none without one).
  double unused[5] = {};
  double* const times[5] = {pTreeInfo ? &pTreeInfo->itPPCGMStart : &unused[0],
                            pTreeInfo ? &pTreeInfo->itPPCGMDirection : &unused[1],
                            pTreeInfo ? &pTreeInfo->itPPCGMHead : &unused[2],
                            pTreeInfo ? &pTreeInfo->itPPCGMTail : &unused[3],
                            pTreeInfo ? &pTreeInfo->itPPCGMFinish : &unused[4]};
  auto timed = [&](int Entry, bool Add, TPSolverStage Stage, void (TPCustomInertElement::*Op)()) {
    const auto start = TClock::now();
    BodyPass(Stage, Op);
    const double ms = MillisecondsFrom(start);
    *times[Entry] = Add ? *times[Entry] + ms : ms;
  };
  try {
    timed(0, false, pssStartCGM, &TPCustomInertElement::ComputeStartDirectionCG);
    *times[1] = *times[2] = *times[3] = 0;
    double rr0 = 0;
    bool relativeMet = false;
    for (;;) {
      timed(1, true, pssCGMComputeDirection, &TPCustomInertElement::ComputeDirectionCG);
      timed(2, true, pssCGMHead, &TPCustomInertElement::ComputeIterationHeadCG);
      double rr = 0, dr = 0, dc = 0;
      if (packed) {
        for (const int place : CGSumPlace) {
          const TCGSums& s = CGSums[size_t(place)];
          rr += s.R_R;
          dr += s.D_R;
          dc += s.D_C;
        }
      } else {
        for (TPCustomInertElement* e : PBodyList) {
          rr += e->R_R;
          dr += e->D_R;
          dc += e->D_C;
        }
      }
      if (CGIteration == 0) {
        if (std::fabs(rr) < CGStartTolerance) break;
        rr0 = rr;
      }
      // A direction without curvature would spread a NaN into every element.
      if (dc == 0 || !std::isfinite(dc)) {
        result = false;
        break;
      }
      CGAlpha = -dr / dc;
      timed(3, true, pssCGMTail, &TPCustomInertElement::ComputeIterationTailCG);
      double rr1 = 0, xx1 = 0;
      if (packed) {
        for (const int place : CGSumPlace) {
          rr1 += CGSums[size_t(place)].R_R1;
          xx1 = std::max(xx1, CGSums[size_t(place)].X_X1);
        }
      } else {
        for (TPCustomInertElement* e : PBodyList) {
          rr1 += e->R_R1;
          xx1 = std::max(xx1, e->X_X1);
        }
      }
      if (rr == 0) break;
      CGBeta = rr1 / rr;
      CGIteration += 1;
      CGIterationCount += 1;
      // The limit fails the solution only when it never met the relative
      // rule: iterations taken beyond that rule for the tolerance's sake
      // improve a solution that the rule alone accepted.
      const bool relative = rr1 / rr0 < ErrorCGM;
      relativeMet = relativeMet || relative;
      if (CGIteration > 200) {
        result = relativeMet;
        break;
      }
      // A residual down to rounding has nothing left to settle either.
      if (relative && (SolutionSettled(xx1) || rr1 / rr0 < 1e-24)) break;
    }
    timed(4, false, pssCGMFinish, &TPCustomInertElement::ComputeIterationFinishCG);
  } catch (...) {
    if (eventsOff) {
      UseWaitHandler = true;
      SetWorkersWaiting(true);
    }
    throw;
  }
  if (eventsOff) {
    UseWaitHandler = true;
    SetWorkersWaiting(true);
  }
  return result;
}

void TPZQObject::DoComputeParallelForces() {
  Calls.push_back("DoComputeParallelForces");
  // The bodies of library subsystems ask their library for their state
  // before the forces read it.
  if (MainObject && MainObject->SymbolicPresented)
    BodyPass(pssSymbolicKinematics, &TPCustomInertElement::ComputeSymbolicKinematics);
  for (int s = 1; s <= SimSubsystemCount(); ++s)
    if (TSimSubsystem* ss = GetSimSubsystem(s)) ss->ComputeGravity();
  // The external libraries have run in the tree's force pass that called
  // this one: once per evaluation.
  auto mark = TClock::now();
  if (fUseThreads) {
    RefreshContacts();
    RunStage(pssComputeForces);
  } else {
    // As the workers deal them: no joints, but the joint forces.
    for (TPForce* f : PForceList)
      if (!f->IsJoint()) f->ComputeForces();
    for (TPForce* f : PJointFrcList) f->ComputeForces();
    for (TPForce* f : P3DContactListToCompute) f->ComputeForces();
    for (TPForce* f : P2DContactListToCompute) f->ComputeForces();
  }
  RunTiming.Forces = MillisecondsFrom(mark);
  RecordWorkerTimes(&TCombiThread::itComputeForces, &TParallelRunTiming::TWorker::Forces);
  // What the subsystems compute themselves: the joint forces of their
  // generalized cut joints and their libraries' force functions.
  for (int s = 1; s <= SimSubsystemCount(); ++s)
    if (TSimSubsystem* ss = GetSimSubsystem(s)) {
      if (ss->NumericEquations()) ss->ComputeCutJointForces();
      ss->ComputeLibraryForces();
    }
  mark = TClock::now();
  BodyPass(pssAddForces, &TPCustomInertElement::AddForces);
  RunTiming.AddForces = MillisecondsFrom(mark);
  RecordWorkerTimes(&TCombiThread::itAddForces, &TParallelRunTiming::TWorker::AddForces);
}

}  // namespace zq::sim
