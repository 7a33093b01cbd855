#pragma once
// The workers of the element-wise solver. Every pass of a Park step is a
// stage: the calling thread writes the stage into every worker, runs worker
// 0's share itself and waits until every other worker has gone back to
// pssWait. Each worker owns a fixed share of the element lists (or, with the
// cost-balanced assignment, index lists into the whole lists), so every
// element is touched by exactly one worker per stage.
//
// The stage word is the hand-over between the two threads: written with
// release, read with acquire. Between stages a worker either spins on it or
// sleeps on its events (a mutex with a condition variable), as the wait
// mode says.
//
// The stages that walk one list of elements may be shared out further: the
// worker's share is cut into chunks, which it claims one by one from its
// cursor; a worker done with its own share claims the unstarted chunks of
// the others. The calling thread then waits until every chunk is done, not
// until every worker is back: a worker that another process kept off its
// processor costs the stage only the chunk it was in. Every stage carries
// a generation, in the stage word and in the cursors, so that a worker that
// comes to a stage late claims nothing of it. Which worker ran an element
// shows in no result: each element's step writes only its own fields and
// its own record of the sums, which the calling thread adds in list order.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace zq::sim {

enum TPPlaceStep : uint8_t;
constexpr int PlaceStepCount = 11;

class TPZQObject;
class TPElement;
class TPForce;
class TPCustomInertElement;

enum TPSolverStage : uint8_t {
  pssWait = 0,
  pssIntervalStart = 1,
  pssDoIntervalHead = 2,
  pssDoIntervalFinish = 3,
  pssDoStepHead = 4,
  pssDoIntervalEnd = 5,
  pssDoCorrection = 6,
  pssDoPrediction = 7,
  pssKinematics = 8,
  pssComputeForces = 9,
  pssAddForces = 10,
  pssStartCGM = 11,
  pssDoEulerStepStart = 12,
  pssDoEulerStepEnd = 13,
  pssDOEulerStepFinish = 14,
  pssDoParkStepEnd = 15,
  pssDOParkStepFinish = 16,
  pssComputeLU_TR = 17,
  pssCGMComputeDirectionNonsymmetric = 18,
  pssCGMComputeDirection = 19,
  pssCGMHead = 20,
  pssCGMTail = 21,
  pssCGMFinish = 22,
  pssTimeFinished = 23,
  pssSymbolicKinematics = 24,
  pssQuit = 25,
  pssRailProfileComputation = 26,
  pssFormGlobalEquations = 27
};

// Kinds of worker time (ThreadCPUCost) and the element categories of the
// CPU accounting (CPUCost[category - 1]).
constexpr int WorkerKindCount = 11;
constexpr int BalancedListCount = 10;

// Elements in a chunk of a shared stage.
constexpr size_t StageChunk = 32;

// The elements of a worker's list that no other worker may run, even in a
// shared stage: a symbolic branch, whose compiled code and scratch belong
// to the worker it was dealt to. Their owner runs them first, as one more
// piece of the stage; the chunks that hold them skip them.
struct TKeptElements {
  // Flags by position in the list (empty when none is kept) and the
  // positions flagged, ascending.
  std::vector<uint8_t> At;
  std::vector<size_t> Positions;
  bool Kept(size_t Position) const { return !At.empty() && At[Position] != 0; }
  void Clear() {
    At.clear();
    Positions.clear();
  }
};

// The chunks of the stage the calling thread runs now: how many there are
// and how many are done (each worker adds its own as it finishes them).
struct TStageChunks {
  alignas(64) std::atomic<uint32_t> Done{0};
  uint32_t Total = 0;
};

class TCombiThread {
 public:
  // A worker of aOwner, not started; Events: it sleeps on its events
  // between stages instead of spinning.
  TCombiThread(TPZQObject& aOwner, bool Events);
  // Ends the worker and waits for its thread.
  ~TCombiThread();
  // Waits for the thread of a worker told to end.
  void Join();
  TCombiThread(const TCombiThread&) = delete;
  TCombiThread& operator=(const TCombiThread&) = delete;

  TPSolverStage SolverStage() const { return TPSolverStage(fStage.load(std::memory_order_acquire) & 0xFF); }
  // Stores the stage (Shared: a stage of chunks, claimed under generation
  // Generation); with events, pssWait signals the idle event and resets the
  // work event, any other stage the reverse.
  void SetSolverStage(TPSolverStage Value, uint64_t Generation = 0, bool Shared = false);
  // Opens the worker's share of list size Count to the chunk claims of
  // generation Generation (the calling thread, before the stage).
  void OpenChunks(uint64_t Generation, size_t Count);
  // Claims the next unstarted chunk of this worker's share for a worker in
  // stage generation Generation: false when none is left or the stage is
  // over.
  bool ClaimChunk(uint64_t Generation, size_t& Chunk);
  // The value each chunk of the last shared stage left (its largest
  // correction, the elements that took their loads).
  std::vector<double> ChunkValue;
  // The kept elements of Bodies and CoordElems, and the value their pass
  // left in the last shared stage.
  TKeptElements KeptBodies, KeptCoordElems;
  double KeptValue = 0;
  // Waiting true: the worker sleeps on its events between stages (idle
  // signalled, work reset); false: it spins (idle reset, work signalled).
  void SetWorkerWaitMode(bool Waiting);
  // How long this worker's waits, and the calling thread's waits for it,
  // spin before they sleep; set before the worker starts.
  void SetSpinTime(std::chrono::microseconds Time) { fSpinTime = Time; }
  bool ShouldTerminate() const { return fShouldTerminate.load(std::memory_order_acquire); }
  void SetShouldTerminate(bool Value);
  // Starts the worker's thread (once).
  void Start();
  bool Started() const { return fThread.joinable(); }
  // The worker loop: runs every stage it is given, until told to end. Worker
  // 0, which is told to end from the start, runs exactly one stage.
  void Execute();
  // The calling thread waits until the worker is back at pssWait.
  void WaitIdle();
  // The first failure of the worker's stages since the last call, taken.
  std::exception_ptr TakeFailure();

  void ClearCountToCompute() { CountToCompute.fill(0); }
  void StartElementTimer();
  // Microseconds since StartElementTimer; 0 during the first two function
  // evaluations of a run.
  double ElementTimerElapsed();

  TPZQObject* Owner = nullptr;
  int ThreadIndex = 0;
  // The worker's shares of the model object's lists; CoordInert the
  // inertial elements among CoordElems.
  std::vector<TPCustomInertElement*> Bodies;
  std::vector<TPElement*> CoordElems;
  std::vector<TPCustomInertElement*> CoordInert;
  std::vector<TPForce*> Forces;
  std::vector<TPForce*> hPContactListToCompute;
  // The cost-balanced assignment: positions in the model object's lists by
  // list number (category - 1); CountToCompute 0 means not balanced.
  std::array<std::vector<int>, BalancedListCount> IndToCompute;
  std::array<int, BalancedListCount> CountToCompute{};
  // Largest correction of the worker's elements in the last correction
  // stage.
  double lR = 0;
  // Elements of the last add-forces stage that have taken their loads.
  size_t Added = 0;
  int Index = 0;
  double itComputeForces = 0, itComputeKinematics = 0, itComputeSymbolicKinematics = 0, itAddForces = 0,
         itCGMHead = 0;
  std::array<double, WorkerKindCount> ThreadCPUCost{};
  std::array<double, WorkerKindCount> ThreadCPUCostTotal{};

 private:
  void RunWork(TPSolverStage Stage, uint64_t Generation, bool Shared);
  // The chunks of the stage of generation Generation over list List of
  // every worker, this worker's own first, Work(element) giving each
  // element's value and Fold folding them into its chunk's; Done runs
  // before the worker's last chunk is counted done (when it ran any).
  // Keep (null: none) names the list's kept elements: this worker runs its
  // own before any chunk, and no chunk runs them.
  template <class TElem, class TWork, class TFold, class TDone>
  void RunChunks(uint64_t Generation, std::vector<TElem*> TCombiThread::*List, TKeptElements TCombiThread::*Keep,
                 int Category, TPPlaceStep Step, TWork&& Work, TFold&& Fold, TDone&& Done);
  // The places of a stage shared in chunks, over the list of this worker
  // that the stage walks: taken by the calling thread before the chunks
  // open, while no thread works on the elements. Once the chunks are open,
  // other workers may be running this worker's elements, and reading their
  // vectors' fields beside those writes would be a race.
  void TakeSharedStagePlaces(TPSolverStage Stage);
  friend class TPZQObject;
  // Back to pssWait unless the calling thread has given a new stage since
  // Seen was read.
  void FinishStage(uint64_t Seen);
  void Wake();
  // The places each element step reads (TPElement::ReadPlaces) for the
  // elements of the worker's list that the step walks, taken when the step
  // first runs on the worker: AheadPlaces per element, each the distance
  // in cache lines from the element's own place (NoPlace where fewer, and
  // for a place too far to be written so), one cache line per element.
  // The stages fetch an element's places while they work on the elements
  // before it.
  static constexpr int AheadPlaces = 16;
  static constexpr int32_t NoPlace = INT32_MIN;
  template <class TList>
  void TakePlaces(TPPlaceStep Step, const TList& List);
  void FetchPlaces(TPPlaceStep Step, size_t Element, const void* Place) const;
  std::array<std::vector<int32_t>, PlaceStepCount> fAhead;
  // The stage word on a cache line of its own: the calling thread spins on
  // it while the worker writes its times and results beside it. Bits 0-7
  // the stage, bit 8 set for a shared stage, bits 16 on its generation.
  alignas(64) std::atomic<uint64_t> fStage{pssWait};
  // The next unstarted chunk of the share (bits 0-19) and the generation
  // of the stage it belongs to (bits 20 on): one line of its own, which the
  // worker and those claiming its chunks take turns on.
  alignas(64) std::atomic<uint64_t> fCursor{0};
  std::atomic<uint32_t> fChunks{0};
  // Counts the changes a waiting thread may sleep through (the stage, the
  // wait mode, the request to end); a sleeper wakes when it changes.
  std::atomic<uint32_t> fWake{0};
  // How long a wait spins before it sleeps (see SetSpinTime).
  std::chrono::microseconds fSpinTime{200};
  alignas(64) std::atomic<bool> fShouldTerminate{false};
  std::atomic<bool> fEvents{false};
  std::mutex fMutex;
  std::condition_variable fChanged;
  bool fWaitStageEvent = false;         // signalled while idle
  bool fDoNotWaitAnyMoreEvent = false;  // signalled while there is work
  std::exception_ptr fFailure;
  std::chrono::steady_clock::time_point fTimerStart;
  std::thread fThread;
};

}  // namespace zq::sim
