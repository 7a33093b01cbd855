// The worker pool of the parallel profile Cholesky factorisation.
//
// Rows and columns go in blocks of eight. Row block R belongs to lane
// R mod T for the whole run (T lanes: the caller's and one per worker that
// comes); a lane takes the column blocks in order, and for column block P
// it gives each of its row blocks below P the entries in P's columns, with
// the panel kernel of the sequential routine. The only thing a lane waits
// for is diagonal block P: factorised by the owner of its rows as soon as
// they have the columns before it, ahead of that owner's other rows. So a
// row stays in one thread's cache from its first entry to its diagonal, the
// threads hand each other one count per column block (the diagonal blocks
// done), and every entry is the sequential routine's to the bit: its sums
// are formed by one thread in the sequential order, whatever the number of
// lanes.
//
// Sharing the rows below each panel among whoever claimed them first (the
// way this pool went before) moved every row between the processors' caches
// at each panel and kept the workers waiting while the caller factorised
// the panel's own rows; with four workers it was slower than the caller
// alone.
//
// Memory order: a thread writes a diagonal block's rows, then stores the
// count with release; a lane loads it with acquire before it reads those
// rows as pivots. A lane's own rows are written and read by its thread
// only. A failed pivot is stored before the count, which then carries the
// failed bit: the lanes finish the columns before the failed one and end,
// and nothing from it on is touched. The stage publishes the run to the
// workers, lanes are claimed by a counter, and the count of lanes done
// (release) publishes their rows to the caller.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>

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
    if (Run) RunLane(*Run);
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
    if (backoff.Step()) fSimCholeskyStage.wait(s, std::memory_order_acquire);
  }
}

void TSimCholeskyThread::Execute() {
  TSpinBackoff backoff;
  for (;;) {
    backoff.Reset();
    while (fSimCholeskyStage.load(std::memory_order_acquire) == scsWait) {
      if (backoff.Step()) {
        fParked.store(true, std::memory_order_release);
        fSimCholeskyStage.wait(scsWait, std::memory_order_acquire);
        fParked.store(false, std::memory_order_release);
        backoff.Reset();
      }
    }
    RunStage();
    if (ShouldTerminate()) return;
  }
}

// ------------------------------------------------------------------- pool

TCholeskyThreadPool::~TCholeskyThreadPool() { SetCount(0); }

void TCholeskyThreadPool::SetCount(int n) {
  std::lock_guard<std::mutex> lock(fUse);
  fSkipRuns = fSkipSpan = 0;
  fAloneN = 0;
  fAloneElements = 0;
  fAloneSeconds = 0;
  fSharedRuns.store(0, std::memory_order_relaxed);
  fWorkerParts.store(0, std::memory_order_relaxed);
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
// least (a few microseconds): the factorisation gets no more lanes than its
// products per column block allow, and with fewer than two it goes the
// sequential way on the caller.
constexpr int64_t kLaneStepProducts = 8000;
// and every lane gets this many rows.
constexpr int kMinRowsPerWorker = 64;
// Runs left to the caller after a run in which the workers were late: the
// first time, and at most when it keeps happening.
constexpr int kFirstSkip = 8;
constexpr int kLongestSkip = 256;
// The workers stay only while they make the run this much faster than the
// caller alone: a gain within the noise of a busy machine does not pay for
// the waits it risks.
constexpr double kLeastGain = 1.1;
// The caller waits for the workers to claim their lanes this share of the
// time the factorisation takes it alone, and at most this long, before it
// adopts the lanes they have not claimed.
constexpr double kAdoptShare = 0.05;
constexpr double kLongestAdoptWait = 200e-6;

constexpr int kBlock = kCholeskyPanel;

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
    StoreAndWake(R.Ready, b + 1);  // lanes may sleep on it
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

// True when the lane may take its step for column block P: diagonal block P
// is factorised or one has failed (the failed bit makes the value larger
// than any block).
inline bool StepReady(int Ready, int P) { return P < 0 || Ready > P; }
inline bool StepReady(const TCholeskyRun& R, int P) {
  return StepReady(R.Ready.load(std::memory_order_acquire), P);
}

// Waits with the pool's backoff until Ready(value) holds for the atomic.
template <class F>
void AwaitValue(const std::atomic<int>& A, F Ready) {
  TSpinBackoff backoff;
  for (;;) {
    const int v = A.load(std::memory_order_acquire);
    if (Ready(v)) return;
    if (backoff.Step()) A.wait(v, std::memory_order_acquire);
  }
}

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

void LaneOver(TCholeskyRun& R) {
  R.LanesDone.fetch_add(1, std::memory_order_release);
  R.LanesDone.notify_all();
}

// The caller's lanes: its own, and those it adopts from workers that have
// not come by the time it would wait for them. The lane furthest behind
// goes first, which is always one whose diagonal block is there or comes
// from another thread.
class TCallerLanes {
 public:
  TCallerLanes(TCholeskyRun& R, double AdoptAfter) : fR(R), fAdoptAfter(AdoptAfter) { Add(0); }
  void Run() {
    const auto start = std::chrono::steady_clock::now();
    int spins = 0;
    bool late = false;  // past the time the workers had to come
    for (;;) {
      int k = -1;
      for (int j = 0; j < int(fLanes.size()); ++j)
        if (!fOver[size_t(j)] && (k < 0 || fLanes[size_t(j)].Next < fLanes[size_t(k)].Next)) k = j;
      if (k >= 0 && StepReady(fR, fLanes[size_t(k)].Next)) {
        bool go = false;
        LaneStep(fR, fLanes[size_t(k)], go);
        if (!go) {
          fOver[size_t(k)] = true;
          LaneOver(fR);
        }
        continue;
      }
      if (k < 0 && fR.LanesDone.load(std::memory_order_acquire) == fR.Lanes) return;
      if (fR.NextLane.load(std::memory_order_relaxed) < fR.Lanes) {
        // Lanes nobody has claimed: adopted once the workers are late.
        if (late || ++spins % 64 == 0)
          late = late || std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= fAdoptAfter;
        if (!(late && Adopt())) CpuRelax();
        continue;
      }
      // Every lane is held: wait for the next diagonal block, or for the
      // other lanes' end.
      if (k >= 0) {
        const int P = fLanes[size_t(k)].Next;
        AwaitValue(fR.Ready, [P](int v) { return StepReady(v, P); });
      } else {
        AwaitValue(fR.LanesDone, [this](int v) { return v == fR.Lanes; });
      }
    }
  }

 private:
  bool Adopt() {
    const int lane = fR.NextLane.fetch_add(1, std::memory_order_acq_rel);
    if (lane >= fR.Lanes) return false;
    Add(lane);
    return true;
  }
  void Add(int Lane) {
    fLanes.push_back(TLane{Lane});
    fOver.push_back(false);
  }
  TCholeskyRun& fR;
  double fAdoptAfter;
  std::vector<TLane> fLanes;
  std::vector<bool> fOver;
};

}  // namespace

void RunLane(TCholeskyRun& R) {
  if (R.NextLane.load(std::memory_order_relaxed) >= R.Lanes) return;
  const int lane = R.NextLane.fetch_add(1, std::memory_order_acq_rel);
  if (lane >= R.Lanes) return;
  TLane L{lane};
  int64_t parts = 0;
  for (bool go = true; go;) {
    const int P = L.Next;
    AwaitValue(R.Ready, [P](int v) { return StepReady(v, P); });
    parts += LaneStep(R, L, go);
  }
  R.WorkerParts.fetch_add(parts, std::memory_order_relaxed);
  LaneOver(R);
}

void ProfileCholeskyDecomposeParallel(MatrRPtr A, int n, int& Status, VectIPtr First, VectIPtr Last,
                                      TCholeskyThreadPool* Pool) {
  Status = 0;
  if (n <= 0) return;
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
  const int T = int(std::clamp<int64_t>(
      std::min<int64_t>({int64_t(workers.size()), n / kMinRowsPerWorker, products / blocks / kLaneStepProducts}), 1,
      int64_t(workers.size())));
  if (T < 2) {
    DecomposeOnCaller(A, n, Status, First, Last);
    return;
  }
  // The caller alone, timed: the pace a shared run of this matrix's size
  // must beat.
  const bool measured = Pool->fAloneN == n && Pool->fAloneElements == elements && Pool->fAloneSeconds > 0;
  auto alone = [&] {
    const auto start = std::chrono::steady_clock::now();
    DecomposeOnCaller(A, n, Status, First, Last);
    if (Status != 0) return;
    Pool->fAloneN = n;
    Pool->fAloneElements = elements;
    Pool->fAloneSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // The first matrix of a size goes to the caller alone, and so do the runs
  // after the workers were late.
  if (Pool->fPaceGuard && (!measured || Pool->fSkipRuns > 0)) {
    if (Pool->fSkipRuns > 0) --Pool->fSkipRuns;
    alone();
    return;
  }
  Pool->fSharedRuns.fetch_add(1, std::memory_order_relaxed);
  TCholeskyRun run;
  run.A = A;
  run.First = First;
  run.Last = Last;
  run.n = n;
  run.Blocks = (n + kBlock - 1) / kBlock;
  run.Lanes = T;
  run.Below.resize(size_t(run.Blocks));
  for (int b = 0; b < run.Blocks; ++b) {
    int below = 0;
    for (int c = BlockStart(b); c < BlockEnd(run, b); ++c) below = std::max(below, Last[c]);
    run.Below[size_t(b)] = (below - 1) / kBlock;
  }
  run.NextLane.store(1, std::memory_order_relaxed);  // lane 0 is the caller's
  for (auto& w : workers) w->Run = &run;
  const auto started = std::chrono::steady_clock::now();
  {
    TStageBarrier barrier{workers, T};
    for (int k = 1; k < T; ++k) workers[size_t(k)]->SetSimCholeskyStage(scsDecomposition);
    TCallerLanes lanes(run, measured ? std::min(kLongestAdoptWait, kAdoptShare * Pool->fAloneSeconds)
                                     : kLongestAdoptWait);
    lanes.Run();
    barrier.Wait();
  }
  for (auto& w : workers) w->Run = nullptr;
  if (run.Ready.load(std::memory_order_acquire) & kFailedBit) Status = 1;
  Pool->fWorkerParts.fetch_add(run.WorkerParts.load(std::memory_order_relaxed), std::memory_order_relaxed);
  // When the run went hardly faster than the caller's last run alone on a
  // matrix of this size, other programs hold the processors the workers
  // need: the next runs go without them, for longer each time this repeats.
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (Pool->fPaceGuard && Status == 0 && kLeastGain * total > Pool->fAloneSeconds) {
    Pool->fSkipSpan = std::clamp(Pool->fSkipSpan * 2, kFirstSkip, kLongestSkip);
    Pool->fSkipRuns = Pool->fSkipSpan;
  } else {
    Pool->fSkipSpan = 0;
  }
}

}  // namespace zq::numerics
