#include "sim/parallel/PThreads.h"

#include <sched.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "numerics/WorkerWait.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/parallel/PForce.h"
#include "sim/parallel/PInertElement.h"
#include "sim/parallel/PJoint.h"
#include "sim/parallel/PSymbolic.h"
#include "sim/parallel/PZQObject.h"
#include "sim/parallel/ParallelSettings.h"
#include "sim/parallel/WorkerGain.h"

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
    numerics::SleepWhile(Wake, Seen);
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
  Join();
}

void TCombiThread::Join() {
  if (fThread.joinable()) fThread.join();
}

void TCombiThread::Wake() {
  fWake.fetch_add(1, std::memory_order_seq_cst);
  numerics::WakeSleepers(fWake);
}

namespace {
constexpr uint64_t SharedBit = 1u << 8;
constexpr int WordGenerationShift = 16;
constexpr int CursorGenerationShift = 20;
constexpr uint64_t CursorChunkMask = (uint64_t(1) << CursorGenerationShift) - 1;
constexpr uint64_t CursorGenerationMask = ~uint64_t(0) >> CursorGenerationShift;
}  // namespace

void TCombiThread::SetSolverStage(TPSolverStage Value, uint64_t Generation, bool Shared) {
  const uint64_t word = uint64_t(Value) | (Shared ? SharedBit : 0) | (Generation << WordGenerationShift);
  if (fStage.load(std::memory_order_relaxed) == word) return;
  if (!fEvents.load(std::memory_order_relaxed)) {
    fStage.store(word, std::memory_order_release);
    Wake();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fStage.store(word, std::memory_order_release);
    fWaitStageEvent = Value == pssWait;
    fDoNotWaitAnyMoreEvent = Value != pssWait;
  }
  fChanged.notify_all();
  Wake();
}

void TCombiThread::FinishStage(uint64_t Seen) {
  if (!fEvents.load(std::memory_order_relaxed)) {
    uint64_t expected = Seen;
    if (fStage.compare_exchange_strong(expected, pssWait, std::memory_order_acq_rel)) Wake();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(fMutex);
    uint64_t expected = Seen;
    if (!fStage.compare_exchange_strong(expected, pssWait, std::memory_order_acq_rel)) return;
    fWaitStageEvent = true;
    fDoNotWaitAnyMoreEvent = false;
  }
  fChanged.notify_all();
  Wake();
}

void TCombiThread::OpenChunks(uint64_t Generation, size_t Count) {
  const uint64_t gen = (Generation & CursorGenerationMask) << CursorGenerationShift;
  // The share is closed before its count changes, and the count is
  // published (release) before the share opens. A worker late for the last
  // stage may have read the cursor of that stage (its chunks all taken)
  // and then the new count, larger than the old: it would take a chunk
  // past the old share's end and count it done in this stage, which would
  // then end while one of its own chunks still runs. Having read the new
  // count (acquire), the worker's exchange comes after the closing store
  // and fails.
  fCursor.store(gen | CursorChunkMask, std::memory_order_relaxed);
  fChunks.store(uint32_t((Count + StageChunk - 1) / StageChunk), std::memory_order_release);
  fCursor.store(gen, std::memory_order_release);
}

bool TCombiThread::ClaimChunk(uint64_t Generation, size_t& Chunk) {
  const uint64_t gen = Generation & CursorGenerationMask;
  uint64_t c = fCursor.load(std::memory_order_acquire);
  for (;;) {
    if ((c >> CursorGenerationShift) != gen) return false;
    const uint64_t next = c & CursorChunkMask;
    // The count of the stage whose cursor was read, or of a later one; in
    // the later case the exchange below fails (see OpenChunks).
    if (next >= fChunks.load(std::memory_order_acquire)) return false;
    if (fCursor.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
      Chunk = size_t(next);
      return true;
    }
  }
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
    const uint64_t word = fStage.load(std::memory_order_acquire);
    const TPSolverStage stage = TPSolverStage(word & 0xFF);
    if (stage != pssWait) {
      Index = 0;
      try {
        RunWork(stage, word >> WordGenerationShift, (word & SharedBit) != 0);
      } catch (...) {
        // Kept for the calling thread, which raises it after the stage; the
        // worker goes back to waiting like any other.
        if (!fFailure) fFailure = std::current_exception();
      }
      FinishStage(word);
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

void TCombiThread::TakeSharedStagePlaces(TPSolverStage Stage) {
  try {
    switch (Stage) {
      case pssDoCorrection: TakePlaces(ppsCorrection, CoordElems); break;
      case pssDOParkStepFinish: TakePlaces(ppsParkFinish, CoordElems); break;
      case pssComputeForces: TakePlaces(ppsForces, Forces); break;
      case pssAddForces: TakePlaces(ppsAddForces, Bodies); break;
      case pssStartCGM: TakePlaces(ppsCGStart, Bodies); break;
      case pssCGMComputeDirection: TakePlaces(ppsCGDirection, Bodies); break;
      case pssCGMHead: TakePlaces(ppsCGHead, Bodies); break;
      case pssCGMTail: TakePlaces(ppsCGTail, Bodies); break;
      case pssCGMFinish: TakePlaces(ppsCGFinish, Bodies); break;
      default: break;
    }
  } catch (const std::bad_alloc&) {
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

template <class TElem, class TWork, class TFold, class TDone>
void TCombiThread::RunChunks(uint64_t Generation, std::vector<TElem*> TCombiThread::*List,
                             TKeptElements TCombiThread::*Keep, int Category, TPPlaceStep Step, TWork&& Work,
                             TFold&& Fold, TDone&& Done) {
  TPZQObject& m = *Owner;
  const bool timed = ComputeCPUExpenses;
  // The places of the worker's own list were taken before the chunks
  // opened (TakeSharedStagePlaces); a chunk of another worker's share runs
  // without them.
  const size_t n = m.Threads.size();
  bool pending = false;
  auto one = [&](TElem* e, double& value) {
    if (!timed || Category < 1) {
      value = Fold(value, Work(e));
      return;
    }
    StartElementTimer();
    value = Fold(value, Work(e));
    e->CPUCost[size_t(Category - 1)] += ElementTimerElapsed();
  };
  auto run = [&](TCombiThread& Holder, size_t Chunk) {
    const std::vector<TElem*>& list = Holder.*List;
    const TKeptElements* kept = Keep ? &(Holder.*Keep) : nullptr;
    const size_t from = Chunk * StageChunk, to = std::min(list.size(), from + StageChunk);
    const bool own = &Holder == this;
    constexpr size_t Ahead = 4;
    double value = 0;
    try {
      if (own)
        for (size_t j = from; j < to && j < from + Ahead; ++j) FetchPlaces(Step, j, list[j]);
      for (size_t j = from; j < to; ++j) {
        if (own && j + Ahead < to) FetchPlaces(Step, j + Ahead, list[j + Ahead]);
        if (kept && kept->Kept(j)) continue;
        one(list[j], value);
      }
    } catch (...) {
      if (!fFailure) fFailure = std::current_exception();
    }
    Holder.ChunkValue[Chunk] = value;
  };
  // The kept elements of this worker's own list, before any chunk: counted
  // as one piece of the stage like a chunk.
  if (Keep && !(this->*Keep).Positions.empty()) {
    const std::vector<TElem*>& list = this->*List;
    double value = 0;
    try {
      for (size_t j : (this->*Keep).Positions) one(list[j], value);
    } catch (...) {
      if (!fFailure) fFailure = std::current_exception();
    }
    KeptValue = value;
    pending = true;
  }
  // A chunk is counted done only once the next is claimed (or none is
  // left and Done has run): the calling thread goes on at the last count,
  // and nothing of this worker's may be written after it.
  // (The total is read first: once the last chunk is counted the calling
  // thread may give the next stage its own.)
  auto count = [&m] {
    const uint32_t total = m.Chunks.Total;
    if (m.Chunks.Done.fetch_add(1, std::memory_order_acq_rel) + 1 == total) numerics::WakeSleepers(m.Chunks.Done);
  };
  for (size_t d = 0; d < n; ++d) {
    TCombiThread& holder = *m.Threads[(size_t(ThreadIndex) + d) % n];
    size_t chunk = 0;
    while (holder.ClaimChunk(Generation, chunk)) {
      if (pending) count();
      run(holder, chunk);
      pending = true;
    }
  }
  if (!pending) return;
  Done();
  count();
}

void TCombiThread::RunWork(TPSolverStage Stage, uint64_t Generation, bool Shared) {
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
  // A stage over the bodies: shared in chunks, or over the worker's share.
  const auto none = [](double, double) { return 0.0; };
  auto bodies = [&](int Category, TPPlaceStep Step, auto&& Work, auto&& Done) {
    auto work = [&Work](TPCustomInertElement* e) {
      Work(e);
      return 0.0;
    };
    if (Shared)
      RunChunks(Generation, &TCombiThread::Bodies, &TCombiThread::KeptBodies, Category, Step, work, none, Done);
    else {
      each(Bodies, Category, Step, Work);
      Done();
    }
  };
  switch (Stage) {
    case pssDoCorrection: {
      const bool euler = EulerCorrection;
      auto correct = [euler](TPElement* e) { return e->DoCorrection(euler); };
      if (Shared) {
        // The largest correction of a chunk; NaN counts as none, as below.
        RunChunks(Generation, &TCombiThread::CoordElems, &TCombiThread::KeptCoordElems, 0, ppsCorrection, correct,
                  [](double a, double r) { return r > a ? r : a; }, [&] { record(9); });
        break;
      }
      lR = 0;
      each(CoordElems, 0, ppsCorrection, [this, &correct](TPElement* e) {
        const double r = correct(e);
        if (r > lR) lR = r;
      });
      record(9);
      break;
    }
    case pssDoPrediction: {
      const int nIter = m.pTreeInfo ? m.pTreeInfo->NIter : 0;
      if (nIter == 0) each(CoordElems, 1, ppsPrediction, [](TPElement* e) { e->DoPrediction(FirstSubStep); });
      for (TPCustomInertElement* e : CoordInert) e->ComputeKinematicsFirst();
      record(0);
      break;
    }
    case pssKinematics: {
      const int nIter = m.pTreeInfo ? m.pTreeInfo->NIter : 0;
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
      if (Shared) {
        // Shared only without contacts to compute.
        RunChunks(
            Generation, &TCombiThread::Forces, nullptr, 3, ppsForces,
            [](TPForce* f) {
              f->ComputeForces();
              return 0.0;
            },
            none, [&] { itComputeForces = record(2); });
        break;
      }
      if (!balanced(2, m.PForceList, forces)) each(Forces, 3, ppsForces, forces);
      for (TPForce* f : hPContactListToCompute) f->ComputeForces();
      itComputeForces = record(2);
      break;
    }
    case pssAddForces: {
      auto add = [&m](TPCustomInertElement* e) {
        m.AssembleElement(*e);
        return e->MAdded ? 1.0 : 0.0;
      };
      if (Shared) {
        RunChunks(Generation, &TCombiThread::Bodies, &TCombiThread::KeptBodies, 4, ppsAddForces, add,
                  [](double a, double b) { return a + b; }, [&] { itAddForces = record(3); });
        break;
      }
      Added = 0;
      auto count = [&add, this](TPCustomInertElement* e) { Added += add(e) != 0; };
      if (!balanced(3, m.PBodyList, count)) each(Bodies, 4, ppsAddForces, count);
      itAddForces = record(3);
      break;
    }
    case pssStartCGM: {
      auto start = [](TPCustomInertElement* e) { e->ComputeStartDirectionCG(); };
      if (Shared || !balanced(4, m.PBodyList, start)) {
        bodies(5, ppsCGStart, start, [&] { record(4); });
        break;
      }
      record(4);
      break;
    }
    case pssCGMComputeDirection:
      bodies(6, ppsCGDirection, [](TPCustomInertElement* e) { e->ComputeDirectionCG(); }, [&] { record(5); });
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
      if (Shared || !balanced(6, m.PBodyList, head)) {
        bodies(7, ppsCGHead, head, [&] { itCGMHead = record(6); });
        break;
      }
      itCGMHead = record(6);
      break;
    }
    case pssCGMTail: {
      TPZQObject::TCGSums* sums = m.CGSums.data();
      bodies(
          8, ppsCGTail,
          [sums](TPCustomInertElement* e) {
            e->ComputeIterationTailCG();
            if (e->CGSumPlace >= 0) {
              sums[e->CGSumPlace].R_R1 = e->R_R1;
              sums[e->CGSumPlace].X_X1 = e->X_X1;
            }
          },
          [&] { record(7); });
      break;
    }
    case pssCGMFinish:
      bodies(9, ppsCGFinish, [](TPCustomInertElement* e) { e->ComputeIterationFinishCG(); }, [&] { record(8); });
      break;
    case pssDOParkStepFinish: {
      // The step's flag is read with each element, never at the stage's
      // start: a worker that comes to the stage after its last chunk finds
      // nothing to run, while the calling thread may already be setting the
      // flag for the next step.
      auto finish = [&m](TPElement* e) { e->FinalizePark(m.StepIncr); };
      if (Shared) {
        RunChunks(
            Generation, &TCombiThread::CoordElems, &TCombiThread::KeptCoordElems, 11, ppsParkFinish,
            [&finish](TPElement* e) {
              finish(e);
              return 0.0;
            },
            none, [&] { record(10); });
        break;
      }
      each(CoordElems, 11, ppsParkFinish, finish);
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
  // Every worker is told to end before any goes: one that came late to a
  // shared stage may still look at the others' cursors.
  for (auto& t : Threads) t->SetShouldTerminate(true);
  for (auto& t : Threads) t->Join();
  Threads.clear();
}

namespace {

// The worker gain of each model object on workers, kept beside it.
struct TGainState {
  TWorkerGain Gain;
  bool On = false;
  bool Dealing = false;  // SetUseThreads deals to the gain's count
  Clock::time_point Mark{};
  long long Stages = 0;
};
std::mutex gGainLock;
std::unordered_map<const TPZQObject*, std::unique_ptr<TGainState>> gGains;

TGainState* GainState(const TPZQObject& M) {
  std::lock_guard<std::mutex> lock(gGainLock);
  const auto it = gGains.find(&M);
  return it == gGains.end() ? nullptr : it->second.get();
}

}  // namespace

void ForgetWorkerGain(const TPZQObject* Model) {
  std::lock_guard<std::mutex> lock(gGainLock);
  gGains.erase(Model);
}

const TWorkerGain* WorkerGainOf(const TPZQObject& Model) {
  const TGainState* g = GainState(Model);
  return g ? &g->Gain : nullptr;
}

namespace {

// The model's lists dealt to Count workers; NThreads stays the most.
void DealTo(TPZQObject& Model, TGainState& G, int Count) {
  const int most = Model.NThreads;
  G.Dealing = true;
  Model.NThreads = Count;
  Model.SetUseThreads(true);
  Model.NThreads = most;
  G.Dealing = false;
}

}  // namespace

void StartWorkerGainTiming(TPZQObject& Model) {
  TGainState* g = GainState(Model);
  if (!g || !g->On || !Model.UseThreads()) return;
  if (g->Gain.Count() != int(Model.Threads.size())) DealTo(Model, *g, g->Gain.Count());
  g->Mark = Clock::now();
  g->Stages = Model.stCount;
}

void RecordWorkerGain(TPZQObject& Model) {
  TGainState* g = GainState(Model);
  if (!g || !g->On || !Model.UseThreads() || Model.stCount <= g->Stages) return;
  const double ms = MsSince(g->Mark) / double(Model.stCount - g->Stages);
  const int ran = int(Model.Threads.size());
  const double t = WorkerStageTimeHook ? WorkerStageTimeHook(ran, ms) : ms;
  if (g->Gain.Record(t) && g->Gain.Count() != ran) DealTo(Model, *g, g->Gain.Count());
}

void TPZQObject::SetUseThreads(bool Value) {
  StopWorkers();
  fUseThreads = Value;
  OptimalThreading = false;
  for (TPCustomInertElement* e : PBodyList) e->CGSumPlace = -1;
  CGSums.clear();
  CGSumPlace.clear();
  TGainState* gain = GainState(*this);
  if (!Value) {
    ForgetWorkerGain(this);
    return;
  }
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
  // A symbolic branch stays with the worker it was dealt to, also in the
  // shared stages.
  for (auto& t : Threads) {
    const auto keep = [](const auto& List, TKeptElements& Kept) {
      Kept.Clear();
      for (size_t j = 0; j < List.size(); ++j) {
        if (!dynamic_cast<const TPSymbolicSubsystem*>(List[j])) continue;
        if (Kept.At.empty()) Kept.At.assign(List.size(), 0);
        Kept.At[j] = 1;
        Kept.Positions.push_back(j);
      }
    };
    keep(t->Bodies, t->KeptBodies);
    keep(t->CoordElems, t->KeptCoordElems);
  }
  // The values of the chunks of a shared stage, for the longest share.
  for (auto& t : Threads) {
    const size_t longest = std::max({t->Bodies.size(), t->CoordElems.size(), t->Forces.size()});
    t->ChunkValue.assign((longest + StageChunk - 1) / StageChunk, 0);
  }
  // Worker 0 runs only inline, one stage at a time.
  Threads[0]->SetShouldTerminate(true);
  P2DContactListToComputeModified = P3DContactListToComputeModified = true;
  RefreshContacts();
  ChooseBalancedAssignment();
  if (gain && gain->Dealing) return;
  // A run's start: the gain times the counts from one worker up.
  // Without a Park step of its own (the trees compute, the workers only the
  // forces) nothing times the counts: every worker stays.
  bool bound = OptimalThreading || ComputeCPUExpenses || UseThreadOptimization || forcesOnly;
  for (const auto& t : Threads)
    bound = bound || !t->KeptBodies.Positions.empty() || !t->KeptCoordElems.Positions.empty();
  if (!AdaptWorkerCount || n < 2 || bound) {
    ForgetWorkerGain(this);
    return;
  }
  if (!gain) {
    std::lock_guard<std::mutex> lock(gGainLock);
    gain = (gGains[this] = std::make_unique<TGainState>()).get();
  }
  // Every worker is dealt its share until the first step starts the
  // probe's count (StartWorkerGainTiming).
  gain->Gain.Start(n);
  gain->On = true;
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

namespace {
// The kept elements of the list a shared stage walks (none for the forces).
const TKeptElements* KeptOf(const TCombiThread& T, TPSolverStage Stage) {
  if (Stage == pssDoCorrection || Stage == pssDOParkStepFinish) return &T.KeptCoordElems;
  if (Stage == pssComputeForces) return nullptr;
  return &T.KeptBodies;
}
}  // namespace

bool TPZQObject::StageShared(TPSolverStage Stage) const {
  if (Threads.size() < 2 || OptimalThreading) return false;
  switch (Stage) {
    case pssDoCorrection:
    case pssDOParkStepFinish:
    case pssAddForces:
    case pssStartCGM:
    case pssCGMComputeDirection:
    case pssCGMHead:
    case pssCGMTail:
    case pssCGMFinish:
      return true;
    case pssComputeForces:
      // The contacts are dealt to the workers on their own.
      return std::all_of(Threads.begin(), Threads.end(), [](const auto& t) { return t->hPContactListToCompute.empty(); });
    default:
      return false;
  }
}

void TPZQObject::RunStage(TPSolverStage Stage) {
  ++stCount;
  const size_t n = Threads.size();
  if (n == 0) return;
  const uint64_t generation = ++fStageGeneration;
  const bool shared = StageShared(Stage);
  if (shared) {
    // The shares' chunks are opened before the stage is given: a worker
    // that reads the stage finds them.
    uint32_t total = 0;
    for (auto& t : Threads) {
      const size_t count = Stage == pssDoCorrection || Stage == pssDOParkStepFinish ? t->CoordElems.size()
                           : Stage == pssComputeForces                               ? t->Forces.size()
                                                                                     : t->Bodies.size();
      t->TakeSharedStagePlaces(Stage);
      t->OpenChunks(generation, count);
      total += uint32_t((count + StageChunk - 1) / StageChunk);
      if (const TKeptElements* kept = KeptOf(*t, Stage); kept && !kept->Positions.empty()) ++total;
    }
    Chunks.Total = total;
    Chunks.Done.store(0, std::memory_order_relaxed);
  }
  for (size_t k = 0; k < n; ++k) {
    if (Threads[k]->ThreadIndex != int(k)) Threads[k]->ThreadIndex = int(k);
    Threads[k]->SetSolverStage(Stage, generation, shared);
    if (k > 0) Threads[k]->Start();
  }
  Threads[0]->Execute();
  if (shared) {
    // Every chunk done; a worker that has not come to the stage yet will
    // find nothing left of it.
    TSpin spin(SpinTimeFor(n));
    for (;;) {
      const uint32_t done = Chunks.Done.load(std::memory_order_acquire);
      if (done == Chunks.Total) break;
      spin.Round(Chunks.Done, done);
    }
    // The workers' results, from their shares' chunks, whoever ran them.
    if (Stage == pssDoCorrection || Stage == pssAddForces)
      for (auto& t : Threads) {
        const size_t count = Stage == pssDoCorrection ? t->CoordElems.size() : t->Bodies.size();
        const size_t chunks = (count + StageChunk - 1) / StageChunk;
        const TKeptElements* kept = KeptOf(*t, Stage);
        double folded = kept && !kept->Positions.empty() ? t->KeptValue : 0;
        for (size_t c = 0; c < chunks; ++c)
          folded = Stage == pssDoCorrection ? (t->ChunkValue[c] > folded ? t->ChunkValue[c] : folded)
                                            : folded + t->ChunkValue[c];
        if (Stage == pssDoCorrection)
          t->lR = folded;
        else
          t->Added = size_t(folded);
      }
  } else {
    for (size_t k = 1; k < n; ++k) Threads[k]->WaitIdle();
  }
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
