#include "sim/parallel/PThreads.h"

#include <sched.h>

#include <algorithm>

#include "numerics/WorkerWait.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/parallel/PForce.h"
#include "sim/parallel/PInertElement.h"
#include "sim/parallel/PJoint.h"
#include "sim/parallel/PZQObject.h"
#include "sim/parallel/ParallelSettings.h"

namespace zq::sim {

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// One round of a spin wait on a worker whose wake count was Seen when the
// waiter last looked at what it waits for: a pause while the wait is short
// (a stage of the conjugate gradients comes within microseconds, and the
// calling thread's sums between two stages take some tens of them); after
// the spin time the thread sleeps until the wake count changes. The wait is
// timed, not counted: a pause lasts from ten to over a hundred nanoseconds
// from one processor to another, and a worker that falls asleep between two
// stages of one solution costs the stage a wake-up, which on a virtual
// machine can take longer than the stage. With more workers than
// processors the spin is short (SpinTimeFor): a spinner must not keep the
// thread it waits for off the processors, and a thread that slept is given
// a processor at once when woken, where one that kept yielding waits its
// turn.
struct TSpin {
  explicit TSpin(std::chrono::microseconds Time) : SpinTime(Time) {}
  std::chrono::microseconds SpinTime;
  int Rounds = 0;
  Clock::time_point Start;
  void Reset() { Rounds = 0; }
  void Round(const std::atomic<uint32_t>& Wake, uint32_t Seen) {
    if (Rounds++ == 0) Start = Clock::now();
    if ((Rounds & 255) != 0 || Clock::now() - Start < SpinTime) {
      numerics::CpuRelax();
      return;
    }
    Wake.wait(Seen, std::memory_order_acquire);
  }
};

// The processors this process may run on (its affinity, which a container
// or a pinned run narrows), else those of the machine.
size_t UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return size_t(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

std::chrono::microseconds SpinTimeFor(size_t Workers) {
  return std::chrono::microseconds(Workers <= UsableProcessors() ? 200 : 20);
}

}  // namespace

TCombiThread::TCombiThread(TPZQObject& aOwner, bool Events) : Owner(&aOwner) {
  fEvents.store(Events, std::memory_order_relaxed);
}

TCombiThread::~TCombiThread() {
  SetShouldTerminate(true);
  if (fThread.joinable()) fThread.join();
}

void TCombiThread::Wake() {
  // Sequentially consistent, as StoreAndWake stores: the look for sleepers
  // that follows must not pass the count a sleeper compares.
  fWake.fetch_add(1, std::memory_order_seq_cst);
  fWake.notify_all();
}

void TCombiThread::SetSolverStage(TPSolverStage Value) {
  if (fSolverStage.load(std::memory_order_relaxed) == Value) return;
  if (!fEvents.load(std::memory_order_relaxed)) {
    fSolverStage.store(Value, std::memory_order_release);
    Wake();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fSolverStage.store(Value, std::memory_order_release);
    fWaitStageEvent = Value == pssWait;
    fDoNotWaitAnyMoreEvent = Value != pssWait;
  }
  fChanged.notify_all();
  Wake();
}

void TCombiThread::SetWorkerWaitMode(bool Waiting) {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fEvents.store(Waiting, std::memory_order_release);
    fWaitStageEvent = Waiting;
    fDoNotWaitAnyMoreEvent = !Waiting;
  }
  fChanged.notify_all();
  Wake();
}

void TCombiThread::SetShouldTerminate(bool Value) {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fShouldTerminate.store(Value, std::memory_order_release);
    if (Value) fDoNotWaitAnyMoreEvent = true;
  }
  fChanged.notify_all();
  Wake();
}

void TCombiThread::Start() {
  if (!fThread.joinable()) fThread = std::thread([this] { Execute(); });
}

void TCombiThread::Execute() {
  TSpin spin(fSpinTime);
  for (;;) {
    // The wake count before the stage is read: a change after this look
    // ends the sleep of the round below.
    const uint32_t seen = fWake.load(std::memory_order_acquire);
    const TPSolverStage stage = SolverStage();
    if (stage != pssWait) {
      Index = 0;
      try {
        RunWork(stage);
      } catch (...) {
        // Kept for the calling thread, which raises it after the stage; the
        // worker goes back to waiting like any other.
        if (!fFailure) fFailure = std::current_exception();
      }
      SetSolverStage(pssWait);
      spin.Reset();
    }
    if (fEvents.load(std::memory_order_acquire)) {
      if (ShouldTerminate()) break;
      std::unique_lock<std::mutex> lock(fMutex);
      fChanged.wait(lock, [this] { return fDoNotWaitAnyMoreEvent; });
    }
    if (ShouldTerminate()) break;
    if (stage == pssWait && !fEvents.load(std::memory_order_acquire)) spin.Round(fWake, seen);
  }
  if (ThreadIndex > 0) Index = 0;
}

void TCombiThread::WaitIdle() {
  if (fEvents.load(std::memory_order_relaxed)) {
    std::unique_lock<std::mutex> lock(fMutex);
    fChanged.wait(lock, [this] { return fWaitStageEvent || SolverStage() == pssWait; });
    return;
  }
  TSpin spin(fSpinTime);
  for (;;) {
    const uint32_t seen = fWake.load(std::memory_order_acquire);
    if (SolverStage() == pssWait) return;
    spin.Round(fWake, seen);
  }
}

std::exception_ptr TCombiThread::TakeFailure() {
  std::exception_ptr e = fFailure;
  fFailure = nullptr;
  return e;
}

void TCombiThread::StartElementTimer() { fTimerStart = Clock::now(); }

double TCombiThread::ElementTimerElapsed() {
  TTreeInfo* tree = Owner ? Owner->pTreeInfo : nullptr;
  if (!tree || tree->NumberFunctionEvaluation < 3) return 0;
  return std::chrono::duration<double, std::micro>(Clock::now() - fTimerStart).count();
}

static_assert(PlaceStepCount == ppsStepCount, "one table of places per element step");

template <class TList>
void TCombiThread::TakePlaces(TPPlaceStep Step, const TList& List) {
  std::vector<int32_t>& t = fAhead[Step];
  if (t.size() == List.size() * AheadPlaces) return;
  t.assign(List.size() * AheadPlaces, NoPlace);
  constexpr int Max = 48;
  const void* found[Max];
  for (size_t j = 0; j < List.size(); ++j) {
    TPPlaces places(found, Max);
    List[j]->ReadPlaces(Step, places);
    const intptr_t own = intptr_t(reinterpret_cast<uintptr_t>(List[j]) >> 6);
    int k = 0;
    for (int i = 0; i < places.Count() && k < AheadPlaces; ++i) {
      const intptr_t d = intptr_t(reinterpret_cast<uintptr_t>(found[i]) >> 6) - own;
      if (d > INT32_MIN && d <= INT32_MAX) t[j * AheadPlaces + size_t(k++)] = int32_t(d);
    }
  }
}

void TCombiThread::FetchPlaces(TPPlaceStep Step, size_t Element, const void* Place) const {
  const std::vector<int32_t>& t = fAhead[Step];
  if ((Element + 1) * AheadPlaces > t.size()) return;
  const int32_t* d = &t[Element * AheadPlaces];
  const uintptr_t own = reinterpret_cast<uintptr_t>(Place) >> 6;
  for (int k = 0; k < AheadPlaces && d[k] != NoPlace; ++k)
    __builtin_prefetch(reinterpret_cast<const void*>((own + uintptr_t(intptr_t(d[k]))) << 6));
}

void TCombiThread::RunWork(TPSolverStage Stage) {
  TPZQObject& m = *Owner;
  const Clock::time_point t0 = Clock::now();
  const bool timed = ComputeCPUExpenses;
  // Each element of List in order, its time added to its cost of Category
  // when the accounting is on; the places of step Step fetched a few
  // elements ahead.
  auto each = [&](const auto& List, int Category, TPPlaceStep Step, auto&& Work) {
    constexpr size_t Ahead = 4;
    TakePlaces(Step, List);
    const size_t n = List.size();
    for (size_t j = 0; j < n && j < Ahead; ++j) FetchPlaces(Step, j, List[j]);
    for (size_t j = 0; j < n; ++j) {
      if (j + Ahead < n) FetchPlaces(Step, j + Ahead, List[j + Ahead]);
      auto* e = List[j];
      if (!timed || Category < 1) {
        Work(e);
        continue;
      }
      StartElementTimer();
      Work(e);
      e->CPUCost[size_t(Category - 1)] += ElementTimerElapsed();
    }
  };
  // The balanced path of list number c over All: true when it ran.
  auto balanced = [&](int c, const auto& All, auto&& Work) {
    if (!m.OptimalThreading || CountToCompute[size_t(c)] < 1) return false;
    const std::vector<int>& ind = IndToCompute[size_t(c)];
    for (int i = 0; i < CountToCompute[size_t(c)]; ++i) Work(All[size_t(ind[size_t(i)])]);
    return true;
  };
  auto record = [&](int Kind) {
    const double ms = MsSince(t0);
    ThreadCPUCost[size_t(Kind)] = ms;
    ThreadCPUCostTotal[size_t(Kind)] += ms;
    return ms;
  };
  const int nIter = m.pTreeInfo ? m.pTreeInfo->NIter : 0;
  switch (Stage) {
    case pssDoCorrection:
      lR = 0;
      each(CoordElems, 0, ppsCorrection, [this](TPElement* e) {
        const double r = e->DoCorrection(EulerCorrection);
        if (r > lR) lR = r;
      });
      record(9);
      break;
    case pssDoPrediction:
      if (nIter == 0) each(CoordElems, 1, ppsPrediction, [](TPElement* e) { e->DoPrediction(FirstSubStep); });
      for (TPCustomInertElement* e : CoordInert) e->ComputeKinematicsFirst();
      record(0);
      break;
    case pssKinematics: {
      // The places of the passes over the worker's own coordinate elements
      // and forces are taken here, at the run's first step, rather than in
      // whichever pass of a later step first needs them (the end of a Park
      // step). The places of a pass over Bodies are taken in that pass:
      // they read the vectors' fields of elements that, dealt from another
      // list, other workers may be predicting in this stage.
      TakePlaces(ppsForces, Forces);
      TakePlaces(ppsCorrection, CoordElems);
      TakePlaces(ppsParkFinish, CoordElems);
      if (!m.ShouldExtraPrediciton && nIter == 0) {
        each(CoordElems, 1, ppsPrediction, [](TPElement* e) { e->DoPrediction(FirstSubStep); });
        const double ms = MsSince(t0);
        ThreadCPUCost[0] = ms;
        ThreadCPUCostTotal[0] += ms;
      }
      auto kinematics = [](TPCustomInertElement* e) { e->ComputeKinematics(); };
      if (!balanced(1, m.PBodyList, kinematics)) each(CoordInert, 2, ppsKinematics, kinematics);
      const double ms = MsSince(t0);
      itComputeKinematics = ms;
      ThreadCPUCost[1] = ms;
      if (m.pTreeInfo && m.pTreeInfo->NumberFunctionEvaluation > 1) ThreadCPUCostTotal[1] += ms;
      break;
    }
    case pssComputeForces: {
      auto forces = [](TPForce* f) { f->ComputeForces(); };
      if (!balanced(2, m.PForceList, forces)) each(Forces, 3, ppsForces, forces);
      for (TPForce* f : hPContactListToCompute) f->ComputeForces();
      itComputeForces = record(2);
      break;
    }
    case pssAddForces: {
      Added = 0;
      auto add = [&m, this](TPCustomInertElement* e) {
        m.AssembleElement(*e);
        if (e->MAdded) ++Added;
      };
      if (!balanced(3, m.PBodyList, add)) each(Bodies, 4, ppsAddForces, add);
      itAddForces = record(3);
      break;
    }
    case pssStartCGM: {
      auto start = [](TPCustomInertElement* e) { e->ComputeStartDirectionCG(); };
      if (!balanced(4, m.PBodyList, start)) {
        each(Bodies, 5, ppsCGStart, start);
      }
      record(4);
      break;
    }
    case pssCGMComputeDirection:
      each(Bodies, 6, ppsCGDirection, [](TPCustomInertElement* e) { e->ComputeDirectionCG(); });
      record(5);
      break;
    case pssCGMHead: {
      TPZQObject::TCGSums* sums = m.CGSums.data();
      auto head = [sums](TPCustomInertElement* e) {
        e->ComputeIterationHeadCG();
        if (e->CGSumPlace >= 0) {
          TPZQObject::TCGSums& s = sums[e->CGSumPlace];
          s.D_R = e->D_R;
          s.D_C = e->D_C;
          s.R_R = e->R_R;
        }
      };
      if (!balanced(6, m.PBodyList, head)) each(Bodies, 7, ppsCGHead, head);
      itCGMHead = record(6);
      break;
    }
    case pssCGMTail: {
      TPZQObject::TCGSums* sums = m.CGSums.data();
      each(Bodies, 8, ppsCGTail, [sums](TPCustomInertElement* e) {
        e->ComputeIterationTailCG();
        if (e->CGSumPlace >= 0) {
          sums[e->CGSumPlace].R_R1 = e->R_R1;
          sums[e->CGSumPlace].X_X1 = e->X_X1;
        }
      });
      record(7);
      break;
    }
    case pssCGMFinish:
      each(Bodies, 9, ppsCGFinish, [](TPCustomInertElement* e) { e->ComputeIterationFinishCG(); });
      record(8);
      break;
    case pssDOParkStepFinish: {
      const bool incr = m.StepIncr;
      each(CoordElems, 11, ppsParkFinish, [incr](TPElement* e) { e->FinalizePark(incr); });
      record(10);
      break;
    }
    case pssSymbolicKinematics:
      for (TPCustomInertElement* e : Bodies) e->ComputeSymbolicKinematics();
      itComputeSymbolicKinematics = MsSince(t0);
      break;
    default:
      break;
  }
}

// ---- the model object's side

bool TPZQObject::UseThreads() const { return fUseThreads; }

void TPZQObject::StopWorkers() {
  for (auto& t : Threads) {
    t->SetShouldTerminate(true);
    t.reset();
  }
  Threads.clear();
}

void TPZQObject::SetUseThreads(bool Value) {
  StopWorkers();
  fUseThreads = Value;
  OptimalThreading = false;
  for (TPCustomInertElement* e : PBodyList) e->CGSumPlace = -1;
  CGSums.clear();
  CGSumPlace.clear();
  if (!Value) return;
  const int n = std::max(1, NThreads);
  const auto spin = SpinTimeFor(size_t(n));
  for (int k = 0; k < n; ++k) {
    Threads.push_back(std::make_unique<TCombiThread>(*this, UseWaitHandler));
    Threads.back()->ThreadIndex = k;
    Threads.back()->SetSpinTime(spin);
  }
  // Every list is dealt in contiguous shares: worker k takes the elements
  // from k Count / n on, so that the neighbours of an element in the list
  // (in a chain, the bodies its joints couple) are mostly its worker's own
  // and the vectors they read of each other stay in one processor's cache.
  // Dealt in turn, every neighbour lived on another worker. No result
  // depends on the dealing: every sum over elements is formed in list order
  // on the calling thread.
  const auto share = [n](size_t i, size_t Count) { return size_t(i * size_t(n) / std::max<size_t>(Count, 1)); };
  for (size_t i = 0; i < PBodyList.size(); ++i) Threads[share(i, PBodyList.size())]->Bodies.push_back(PBodyList[i]);
  for (size_t i = 0; i < PCoorElemList.size(); ++i) {
    TCombiThread& t = *Threads[share(i, PCoorElemList.size())];
    t.CoordElems.push_back(PCoorElemList[i]);
    if (auto* e = dynamic_cast<TPCustomInertElement*>(PCoorElemList[i])) t.CoordInert.push_back(e);
  }
  // The forces the workers compute (no joints when the trees compute only
  // the forces; then every joint force; else those of the symbolic
  // subsystems' coordinates after the forces), one list dealt in shares.
  const bool forcesOnly = ParallelForcesOnly();
  std::vector<TPForce*> forces;
  for (TPForce* f : PForceList)
    if (!forcesOnly || !f->IsJoint()) forces.push_back(f);
  const size_t plain = forces.size();
  for (TPForce* f : PJointFrcList)
    if (forcesOnly || JointForceInSymbolicSubsystem(f)) forces.push_back(f);
  if (forcesOnly) {
    // The joint forces have shares of their own, starting at worker 0.
    for (size_t i = 0; i < plain; ++i) Threads[share(i, plain)]->Forces.push_back(forces[i]);
    for (size_t i = plain; i < forces.size(); ++i)
      Threads[share(i - plain, forces.size() - plain)]->Forces.push_back(forces[i]);
  } else {
    for (size_t i = 0; i < forces.size(); ++i) Threads[share(i, forces.size())]->Forces.push_back(forces[i]);
  }
  // The sums' records: worker by worker, each worker's elements in its
  // order.
  CGSums.assign(PBodyList.size(), TCGSums());
  int place = 0;
  for (auto& t : Threads)
    for (TPCustomInertElement* e : t->Bodies) e->CGSumPlace = place++;
  CGSumPlace.resize(PBodyList.size());
  for (size_t i = 0; i < PBodyList.size(); ++i) CGSumPlace[i] = PBodyList[i]->CGSumPlace;
  // Worker 0 runs only inline, one stage at a time.
  Threads[0]->SetShouldTerminate(true);
  P2DContactListToComputeModified = P3DContactListToComputeModified = true;
  RefreshContacts();
  ChooseBalancedAssignment();
}

void TPZQObject::RefreshContacts() {
  if (!P2DContactListToComputeModified && !P3DContactListToComputeModified) return;
  if (fUseThreads && !Threads.empty()) {
    for (auto& t : Threads) t->hPContactListToCompute.clear();
    size_t k = 0;
    for (TPForce* c : P3DContactListToCompute) Threads[k++ % Threads.size()]->hPContactListToCompute.push_back(c);
    for (TPForce* c : P2DContactListToCompute) Threads[k++ % Threads.size()]->hPContactListToCompute.push_back(c);
  }
  P2DContactListToComputeModified = P3DContactListToComputeModified = false;
}

void TPZQObject::RunStage(TPSolverStage Stage) {
  ++stCount;
  const size_t n = Threads.size();
  if (n == 0) return;
  for (size_t k = 0; k < n; ++k) {
    Threads[k]->ThreadIndex = int(k);
    Threads[k]->SetSolverStage(Stage);
    if (k > 0) Threads[k]->Start();
  }
  Threads[0]->Execute();
  for (size_t k = 1; k < n; ++k) Threads[k]->WaitIdle();
  // A failure of any worker ends the stage on the calling thread: the first
  // by worker number, the others dropped.
  std::exception_ptr first;
  for (auto& t : Threads)
    if (std::exception_ptr e = t->TakeFailure(); e && !first) first = e;
  if (first) std::rethrow_exception(first);
}

void TPZQObject::SetWorkersWaiting(bool Waiting) {
  for (size_t k = 1; k < Threads.size(); ++k) Threads[k]->SetWorkerWaitMode(Waiting);
}

}  // namespace zq::sim
