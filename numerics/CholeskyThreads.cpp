// The worker pool of the parallel profile Cholesky factorisation.
//
// Rows and columns go in blocks of eight. Row block R belongs to lane
// R mod T for the whole run (T lanes: the caller's and one per worker); a
// lane takes the column blocks in order, and for column block P it gives
// each of its row blocks below P the entries in P's columns, with the panel
// kernel of the sequential routine. The only thing a lane waits for is
// diagonal block P: factorised by the lane of its rows as soon as they have
// the columns before it, ahead of that lane's other rows. Every entry is
// the sequential routine's to the bit: its sums are formed by one thread in
// the sequential order, whatever the number of lanes and whichever thread
// takes the step.
//
// Lane k is thread k's own (the caller's is lane 0): the thread takes its
// steps as soon as they are ready, so a row stays in one thread's cache from
// its first entry to its diagonal. A lane is held while a thread takes a
// step of it. A thread with nothing of its own ready takes the ready step of
// a lane that has waited, ready and not held, for a while (its thread not
// woken yet, or taken off its processor by other programs): the whole chain
// of diagonal blocks passes through every lane, so one late thread would
// stop them all. Until the lane's own thread takes a step of it again, the
// others take its ready steps after a much shorter wait (the own thread,
// looking at its lane all the time, still comes first when it is back).
// Waiting threads spin (yielding after a while)
// rather than sleep: waking a sleeping thread costs more than the steps it
// waits for, and a sleeper makes the others wait in turn. Only after a long
// wait (other programs holding the processors) does a thread sleep, on the
// count it waits for.
//
// Sharing the rows below each panel among whoever claimed them first (the
// way this pool went before) moved every row between the processors' caches
// at each panel and kept the workers waiting while the caller factorised
// the panel's own rows; with four workers it was slower than the caller
// alone.
//
// Memory order: a thread writes a diagonal block's rows, then stores the
// count (sequentially consistent, with the wake-up); a thread loads it with
// acquire before it reads those rows as pivots. A lane's rows and state are
// handed from thread to thread by its hold: taken with acquire, given up
// with release after the step. A failed pivot is stored before the count,
// which then carries the failed bit: the lanes finish the columns before
// the failed one and end, and nothing from it on is touched. The stage
// publishes the run to the workers, and the count of lanes over (each lane
// ends under its hold) publishes their rows to the caller.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <system_error>
#include <unordered_map>

#include "numerics/CholeskyLanes.h"
#include "numerics/DoHolets.h"
#include "numerics/WorkerWait.h"

namespace zq::numerics {

TSimCholeskyThread::TSimCholeskyThread(MatrRPtr hA) : A(hA) {}

TSimCholeskyThread::~TSimCholeskyThread() {
  if (!fThread.joinable()) return;
  SetShouldTerminate(true);
  SetSimCholeskyStage(scsQuit);
  fThread.join();
}

void TSimCholeskyThread::SetSimCholeskyStage(TSimCholeskyStage Value) {
  StoreAndWake(fSimCholeskyStage, Value);  // the worker may sleep on its stage
}

void TSimCholeskyThread::Start() {
  if (!fThread.joinable()) fThread = std::thread([this] { Execute(); });
}

void TSimCholeskyThread::RunStage() {
  TSimCholeskyStage stage = fSimCholeskyStage.load(std::memory_order_acquire);
  if (stage == scsWait) return;
  if (stage == scsDecomposition) {
    // Taken up, unless the caller has taken it back meanwhile.
    if (!fSimCholeskyStage.compare_exchange_strong(stage, scsRunning, std::memory_order_acq_rel)) return;
    if (Run) RunLanes(*Run, ThreadIndex);
  }
  StoreAndWake(fSimCholeskyStage, scsWait);  // a caller may sleep on the stage
}

bool TSimCholeskyThread::Revoke() {
  TSimCholeskyStage expected = scsDecomposition;
  return fSimCholeskyStage.compare_exchange_strong(expected, scsWait, std::memory_order_acq_rel);
}

void TSimCholeskyThread::WaitUntilIdle() {
  TSpinBackoff backoff;
  for (;;) {
    const TSimCholeskyStage s = fSimCholeskyStage.load(std::memory_order_acquire);
    if (s == scsWait) return;
    if (backoff.Step()) SleepWhile(fSimCholeskyStage, s);
  }
}

void TSimCholeskyThread::Execute() {
  TSpinBackoff backoff;
  for (;;) {
    backoff.Reset();
    while (fSimCholeskyStage.load(std::memory_order_acquire) == scsWait) {
      if (backoff.Step()) {
        fParked.store(true, std::memory_order_release);
        SleepWhile(fSimCholeskyStage, scsWait);
        fParked.store(false, std::memory_order_release);
        backoff.Reset();
      }
    }
    RunStage();
    if (ShouldTerminate()) return;
  }
}

// ------------------------------------------------------------------- pool

namespace {

// The lanes of each pool's shared runs: the most the next runs may take
// (0: as many as pay), halved after a lost trial down to two before the
// caller goes alone; and the lanes of the last shared run. Kept beside
// the pool, touched only while its factorisation lock is held.
struct TLaneRecord {
  int Cap = 0;
  int Last = 0;
};
std::mutex gLaneLock;
std::unordered_map<const TCholeskyThreadPool*, TLaneRecord> gLanes;

TLaneRecord& LanesOf(const TCholeskyThreadPool* P) {
  std::lock_guard<std::mutex> lock(gLaneLock);
  return gLanes[P];
}

void ForgetLanes(const TCholeskyThreadPool* P) {
  std::lock_guard<std::mutex> lock(gLaneLock);
  gLanes.erase(P);
}

}  // namespace

int CholeskyLastLanes(const TCholeskyThreadPool& Pool) {
  std::lock_guard<std::mutex> lock(gLaneLock);
  const auto it = gLanes.find(&Pool);
  return it == gLanes.end() ? 0 : it->second.Last;
}

TCholeskyThreadPool::~TCholeskyThreadPool() { SetCount(0); }

void TCholeskyThreadPool::SetCount(int n) {
  std::lock_guard<std::mutex> lock(fUse);
  fGuardN = 0;
  fGuardElements = 0;
  fAloneBest = fTrialBest = 0;
  fTrialRuns = fSkipRuns = fSkipSpan = 0;
  ForgetLanes(this);
  fStallWorker = -1;
  fStallAfter = fStallMicros = 0;
  fSharedRuns.store(0, std::memory_order_relaxed);
  fWorkerParts.store(0, std::memory_order_relaxed);
  fTakenSteps.store(0, std::memory_order_relaxed);
  fPaceGuard = true;
  n = std::min(n, ProcessorCount);
  fWorkers.clear();  // each worker ends its thread and is joined
  if (n <= 0) return;
  for (int k = 0; k < n; ++k) {
    auto w = std::make_unique<TSimCholeskyThread>(MatrRPtr());
    w->ThreadIndex = k;
    if (k > 0) {
      try {
        w->Start();
      } catch (const std::system_error&) {
        break;  // the system gives no more threads: the pool stays smaller
      }
    }
    fWorkers.push_back(std::move(w));
  }
  // Worker 0 never runs a thread: the caller does its share.
  fWorkers[0]->SetShouldTerminate(true);
}

TCholeskyThreadPool& CholeskyThreads() {
  static TCholeskyThreadPool pool;
  return pool;
}

void SetCholeskyThreadCount(int n) { CholeskyThreads().SetCount(n); }

namespace {

// Waits until every worker but worker 0 is back at scsWait, taking back the
// stages not taken up yet (a worker that wakes late finds nothing to do and
// is not waited for); also when the factorisation leaves early.
struct TStageBarrier {
  std::vector<std::unique_ptr<TSimCholeskyThread>>& Workers;
  int Used = 1;
  void Wait() {
    for (int k = 1; k < Used; ++k)
      if (!Workers[size_t(k)]->Revoke()) Workers[size_t(k)]->WaitUntilIdle();
  }
  ~TStageBarrier() { Wait(); }
};

// A lane's step, between two hand-overs, should hold this many products at
// least (about half a microsecond, several times what a hand-over costs):
// the factorisation gets no more lanes than its products per column block
// allow, and with fewer than two it goes the sequential way on the caller
// (a band of 50 gets four lanes).
constexpr int64_t kLaneStepProducts = 2500;
// and every lane gets this many rows.
constexpr int kMinRowsPerWorker = 64;
// The pace guard: the workers are tried on this many shared runs, and stay
// while the fastest of them went this much faster than the caller's fastest
// run alone (a gain within the noise of a busy machine does not pay for the
// waits it risks). After a trial they lost, the next runs go to the caller
// alone: this many the first time, twice as many each time it repeats, at
// most the longest span.
constexpr int kTrialRuns = 3;
constexpr double kLeastGain = 1.1;
constexpr int kFirstSkip = 8;
constexpr int kLongestSkip = 256;

// A ready lane that nobody holds is taken by another thread after this
// long: its own thread takes it within a fraction of that when it runs.
constexpr std::chrono::nanoseconds kTakeAfter{20'000};
// Once a lane's steps have been taken by others, until its own thread
// takes one again, the next are taken after this long: its thread is away,
// and the chain of diagonal blocks would wait kTakeAfter at each of the
// lane's steps. Its own thread, when back, still comes first (it looks at
// its lane all the time); and a thread that other programs slow down gets
// help with its lane.
constexpr std::chrono::nanoseconds kTakeFromAway{500};
// A thread with nothing to do spins this long, then sleeps between looks
// (woken at once by the next ready block), and sleeps on what it waits for
// after the longest wait.
constexpr std::chrono::nanoseconds kSpinOnly{50'000};
constexpr std::chrono::nanoseconds kLongestSpin{2'000'000};
constexpr std::chrono::nanoseconds kLookAgain{kTakeAfter};

constexpr int kBlock = kCholeskyPanel;
constexpr int kLaneOver = std::numeric_limits<int>::max();

using TClock = std::chrono::steady_clock;

// The sequential routine's order, column by column, stopping at a failed
// pivot as the workers do.
void DecomposeOnCaller(MatrRPtr A, int n, int& Status, VectIPtr First, VectIPtr Last) {
  ProfileCholeskyColumns(A, n, Status, First, Last, nullptr, true);
}

// The first row (and column) of block b, and the one after it.
inline int BlockStart(int b) { return b * kBlock + 1; }
inline int BlockEnd(const TCholeskyRun& R, int b) { return std::min(R.n + 1, (b + 1) * kBlock + 1); }

// The state of the run's diagonal blocks: how many are factorised, with
// this bit set once one has failed (the failed column is then in Failed).
constexpr int kFailedBit = 1 << 30;
inline int BlocksDone(int Ready) { return Ready & ~kFailedBit; }

// Factorises diagonal block b (its columns before b finished in its rows)
// and publishes it, or the failed column.
void DiagonalBlock(TCholeskyRun& R, int b) {
  if (const int failed = PanelOwnRows(R.A, R.First, R.Last, BlockStart(b), BlockEnd(R, b))) {
    R.Failed.store(failed, std::memory_order_relaxed);
    StoreAndWake(R.Ready, b | kFailedBit);
  } else {
    StoreAndWake(R.Ready, b + 1);  // threads may sleep on it
  }
}

// The lane that owns row block b.
inline int Owner(const TCholeskyRun& R, int b) { return b % R.Lanes; }

// A lane as the thread holding it sees it: the column block of its next
// step (-1: before the first, where the owner of block 0 factorises its
// diagonal block) and the step whose first row block and diagonal block it
// did ahead.
struct TLane {
  int Index = 0;
  int Next = -1;
  int Ahead = -2;
};

// True when a lane may take its step for column block P: diagonal block P
// is factorised or one has failed (the failed bit makes the value larger
// than any block).
inline bool StepReady(int Ready, int P) { return P < 0 || Ready > P; }

// Row block b's entries in column block P's columns (those before Failed
// only, when it is not 0).
inline void RowBlock(TCholeskyRun& R, int P, int b, int Failed) {
  const int p = BlockStart(P), from = BlockStart(b), to = BlockEnd(R, b) - 1;
  if (Failed)
    PanelColumnsBelow(R.A, R.First, R.Last, p, Failed, from, to);
  else
    PanelRowsBelow(R.A, R.First, R.Last, p, from, to);
}

// The lane's step L.Next: every row block of the lane below column block P
// gets its entries in P's columns, the next diagonal block first. Diagonal
// block P must be factorised, or have failed (then only the columns before
// the failed one are done, and the lane ends). The owner of block P + 2
// does that block's part of step P + 1 and its diagonal block as soon as
// diagonal block P + 1 is there, between its row blocks of step P, so the
// chain of diagonal blocks never waits for a whole step. Returns the row
// blocks done; false in Go when the lane is over.
int LaneStep(TCholeskyRun& R, TLane& L, bool& Go) {
  const int P = L.Next;
  if (P < 0) {
    if (Owner(R, 0) == L.Index) DiagonalBlock(R, 0);
    Go = R.Blocks > 1;
    ++L.Next;
    return 0;
  }
  // Go on to the block after P only while P is complete.
  const int failed = BlocksDone(R.Ready.load(std::memory_order_acquire)) > P ? 0 : R.Failed.load(std::memory_order_relaxed);
  int done = 0;
  const int next1 = P + 1, next2 = P + 2;
  // The owner of block P + 2 does step P + 1's part ahead once block P + 2
  // has P's columns.
  bool ahead = failed == 0 && next2 < R.Blocks && Owner(R, next2) == L.Index && L.Ahead < P + 1;
  bool next2Ready = next2 > R.Below[size_t(P)];
  auto tryAhead = [&] {
    if (!ahead || !next2Ready || BlocksDone(R.Ready.load(std::memory_order_acquire)) <= P + 1) return;
    ahead = false;
    if (next2 <= R.Below[size_t(P + 1)]) {
      RowBlock(R, P + 1, next2, 0);
      ++done;
    }
    DiagonalBlock(R, next2);
    L.Ahead = P + 1;
  };
  const bool ownsNext1 = next1 < R.Blocks && Owner(R, next1) == L.Index;
  for (int b = next1; b <= R.Below[size_t(P)]; ++b) {
    if (Owner(R, b) != L.Index) continue;
    if (b == next1 && L.Ahead == P) continue;
    RowBlock(R, P, b, failed);
    ++done;
    if (b == next1 && !failed) DiagonalBlock(R, b);
    if (b == next2) next2Ready = true;
    tryAhead();
  }
  // The next diagonal block when none of its rows reaches P's columns.
  if (!failed && ownsNext1 && next1 > R.Below[size_t(P)] && L.Ahead != P) DiagonalBlock(R, next1);
  tryAhead();
  Go = !failed && P + 2 < R.Blocks;
  ++L.Next;
  return done;
}

// The lane of another thread that a thread has seen ready and not held,
// at which step, since when.
struct TLaneWatch {
  int Lane = -1, Next = 0;
  TClock::time_point Since;
};

// Thread Me's look over the lanes for a step it may take now (-1: none):
// its own lane when ready and not held, else the ready lane not held that
// is furthest behind (the chain of diagonal blocks waits for it), once Seen
// has watched it wait at that step long enough. Each step of another
// thread's lane waits that long: a thread that took another's steps as soon
// as they are ready would keep them from their own thread, and the rows
// would go to and fro between the caches.
int StepToTake(TCholeskyRun& R, int Me, int Ready, TLaneWatch& Seen) {
  int other = -1, otherNext = 0;
  for (int k = 0; k < R.Lanes; ++k) {
    TCholeskyLane& lane = R.LaneStates[size_t(k)];
    const int next = lane.Next.load(std::memory_order_relaxed);
    if (next == kLaneOver || !StepReady(Ready, next) || lane.Held.load(std::memory_order_relaxed)) continue;
    if (k == Me) return k;
    if (other < 0 || next < otherNext) {
      other = k;
      otherNext = next;
    }
  }
  if (other < 0) {
    Seen.Lane = -1;
    return -1;
  }
  const auto now = TClock::now();
  if (Seen.Lane != other || Seen.Next != otherNext) {
    Seen = {other, otherNext, now};
    return -1;
  }
  const bool away = R.LaneStates[size_t(other)].Away.load(std::memory_order_relaxed) != 0;
  return now - Seen.Since >= (away ? kTakeFromAway : kTakeAfter) ? other : -1;
}

void LaneOver(TCholeskyRun& R) {
  R.LanesDone.fetch_add(1, std::memory_order_seq_cst);
  WakeSleepers(R.LanesDone);
}

// Thread Me's work in the run (0: the caller) until every lane is over;
// returns the row blocks it did.
int64_t WorkLanes(TCholeskyRun& R, int Me) {
  int64_t parts = 0;
  int steps = 0;
  TLaneWatch seen;
  bool waiting = false;
  TClock::time_point waitSince;
  for (;;) {
    if (Me == R.StallWorker && steps == R.StallAfter) {
      ++steps;
      std::this_thread::sleep_for(std::chrono::microseconds(R.StallMicros));
    }
    const int ready = R.Ready.load(std::memory_order_acquire);
    const int k = StepToTake(R, Me, ready, seen);
    if (k >= 0) {
      TCholeskyLane& lane = R.LaneStates[size_t(k)];
      int held = 0;
      if (!lane.Held.compare_exchange_strong(held, 1, std::memory_order_acquire, std::memory_order_relaxed)) continue;
      // Under the hold the lane's state is the last holder's.
      TLane L{k, lane.Next.load(std::memory_order_relaxed), lane.Ahead};
      bool go = true;
      if (L.Next != kLaneOver && StepReady(R.Ready.load(std::memory_order_acquire), L.Next)) {
        parts += LaneStep(R, L, go);
        ++steps;
        if (k != Me) {
          R.Taken.fetch_add(1, std::memory_order_relaxed);
          if (!lane.Away.load(std::memory_order_relaxed)) lane.Away.store(1, std::memory_order_relaxed);
        } else if (lane.Away.load(std::memory_order_relaxed)) {
          lane.Away.store(0, std::memory_order_relaxed);
        }
        lane.Ahead = L.Ahead;
        lane.Next.store(go ? L.Next : kLaneOver, std::memory_order_relaxed);
      }
      lane.Held.store(0, std::memory_order_release);
      if (!go) LaneOver(R);
      waiting = false;
      continue;
    }
    const int done = R.LanesDone.load(std::memory_order_acquire);
    if (done == R.Lanes) return parts;
    const auto now = TClock::now();
    if (!waiting) {
      waiting = true;
      waitSince = now;
    }
    if (now - waitSince < kSpinOnly || seen.Lane >= 0) {
      CpuRelax();
    } else if (now - waitSince < kLongestSpin) {
      // Another lane may become free to take without the ready block
      // moving: look again after a short sleep, which unlike a yield gives
      // the thread a processor as soon as it is woken or its time is up.
      SleepWhileAtMost(R.Ready, ready, kLookAgain.count());
    } else if ((ready & kFailedBit) || ready >= R.Blocks) {
      SleepWhile(R.LanesDone, done);  // the other lanes' end
    } else {
      SleepWhile(R.Ready, ready);  // the next diagonal block
    }
  }
}

}  // namespace

void RunLanes(TCholeskyRun& R, int Thread) {
  const int64_t parts = WorkLanes(R, Thread);
  R.WorkerParts.fetch_add(parts, std::memory_order_relaxed);
}

void ProfileCholeskyDecomposeParallel(MatrRPtr A, int n, int& Status, VectIPtr First, VectIPtr Last,
                                      TCholeskyThreadPool* Pool) {
  Status = 0;
  if (n <= 0) return;
  // A long full tail: one thread's kernel for it, stopping at a failed
  // pivot as the lanes do.
  if (ProfileHasLongFullTail(n, First, Last)) {
    ProfileCholeskyColumns(A, n, Status, First, Last, nullptr, true, true);
    return;
  }
  if (!Pool) Pool = &CholeskyThreads();
  std::unique_lock<std::mutex> lock(Pool->fUse, std::try_to_lock);
  if (!lock.owns_lock() || Pool->fWorkers.empty()) {
    ProfileCholeskyDecompose(A, n, Status, First, Last, nullptr);
    return;
  }
  auto& workers = Pool->fWorkers;
  // The products of the factorisation: a row of m elements left of its
  // diagonal takes m (m + 1) / 2 of them.
  int64_t elements = 0, products = 0;
  for (int k = 1; k <= n; ++k) {
    const int64_t m = k - First[k];
    elements += m;
    products += m * (m + 1) / 2;
  }
  const int64_t blocks = (n + kBlock - 1) / kBlock;
  int T = int(std::max<int64_t>(
      1, std::min<int64_t>({int64_t(workers.size()), n / kMinRowsPerWorker, products / blocks / kLaneStepProducts})));
  // Fewer lanes after a trial that more lost (see the trial below).
  TLaneRecord& lanes = LanesOf(Pool);
  if (Pool->fPaceGuard && Pool->fGuardN == n && Pool->fGuardElements == elements && lanes.Cap > 0)
    T = std::min(T, lanes.Cap);
  if (T < 2) {
    DecomposeOnCaller(A, n, Status, First, Last);
    return;
  }
  // The pace guard keeps its record per order and profile size.
  TCholeskyThreadPool& P = *Pool;
  if (P.fGuardN != n || P.fGuardElements != elements) {
    P.fGuardN = n;
    P.fGuardElements = elements;
    P.fAloneBest = P.fTrialBest = 0;
    P.fTrialRuns = P.fSkipRuns = P.fSkipSpan = 0;
    lanes.Cap = 0;
  }
  const auto started = TClock::now();
  auto seconds = [&] { return std::chrono::duration<double>(TClock::now() - started).count(); };
  // The first matrix of a size goes to the caller alone, and so do the runs
  // after a trial the workers lost; their times are the pace to beat.
  if (P.fPaceGuard && (P.fAloneBest <= 0 || P.fSkipRuns > 0)) {
    if (P.fSkipRuns > 0) --P.fSkipRuns;
    DecomposeOnCaller(A, n, Status, First, Last);
    if (Status == 0) P.fAloneBest = P.fAloneBest > 0 ? std::min(P.fAloneBest, seconds()) : seconds();
    return;
  }
  P.fSharedRuns.fetch_add(1, std::memory_order_relaxed);
  lanes.Last = T;
  TCholeskyRun run;
  run.A = A;
  run.First = First;
  run.Last = Last;
  run.n = n;
  run.Blocks = int(blocks);
  run.Lanes = T;
  run.LaneStates = std::make_unique<TCholeskyLane[]>(size_t(T));
  run.StallWorker = P.fStallWorker;
  run.StallAfter = P.fStallAfter;
  run.StallMicros = P.fStallMicros;
  run.Below.resize(size_t(run.Blocks));
  for (int b = 0; b < run.Blocks; ++b) {
    int below = 0;
    for (int c = BlockStart(b); c < BlockEnd(run, b); ++c) below = std::max(below, Last[c]);
    run.Below[size_t(b)] = (below - 1) / kBlock;
  }
  for (auto& w : workers) w->Run = &run;
  {
    TStageBarrier barrier{workers, T};
    for (int k = 1; k < T; ++k) workers[size_t(k)]->SetSimCholeskyStage(scsDecomposition);
    WorkLanes(run, 0);
    barrier.Wait();
  }
  for (auto& w : workers) w->Run = nullptr;
  if (run.Ready.load(std::memory_order_acquire) & kFailedBit) Status = 1;
  P.fWorkerParts.fetch_add(run.WorkerParts.load(std::memory_order_relaxed), std::memory_order_relaxed);
  P.fTakenSteps.fetch_add(run.Taken.load(std::memory_order_relaxed), std::memory_order_relaxed);
  if (!P.fPaceGuard || Status != 0) return;
  // The trial: the fastest of its shared runs against the caller's fastest
  // alone. A run of sleepy workers, or one that other programs cut into,
  // does not decide it alone. When the workers lost, other programs hold
  // the processors they need (or the matrix gives them too little to do):
  // the next runs go without them, for longer each time this repeats, and
  // time the caller alone afresh.
  const double shared = seconds();
  P.fTrialBest = P.fTrialRuns > 0 ? std::min(P.fTrialBest, shared) : shared;
  if (++P.fTrialRuns < kTrialRuns) return;
  if (kLeastGain * P.fTrialBest > P.fAloneBest) {
    if (T / 2 >= 2) {
      // Half the lanes get a trial of their own at once: fewer threads
      // wait less on those that other programs keep off their processors.
      lanes.Cap = T / 2;
    } else {
      P.fSkipSpan = std::clamp(P.fSkipSpan * 2, kFirstSkip, kLongestSkip);
      P.fSkipRuns = P.fSkipSpan;
      P.fAloneBest = 0;
      // After the span alone every lane is tried again: the load may have
      // gone.
      lanes.Cap = 0;
    }
  } else {
    P.fSkipSpan = 0;
  }
  P.fTrialRuns = 0;
  P.fTrialBest = 0;
}

}  // namespace zq::numerics
