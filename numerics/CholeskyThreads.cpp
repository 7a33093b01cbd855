// The worker pool of the parallel profile Cholesky factorisation.
//
// The rows are cut into blocks of a few consecutive rows, which the caller
// and the workers take in order, each the next block when it is free. Each
// block is swept column by column, every element computed exactly as the
// sequential routine does (the same inner products, the same division by
// the pivot), each row's pivot as soon as its columns are done. An element
// of column c needs the rows up to c to be finished; per block the number
// of its leading rows finished is published, so that every thread knows how
// far the rows are finished from the first. Rows thus flow through the
// threads like a pipeline, with no hand-over per column: one stage per
// factorisation. The caller goes on alone when the workers keep it waiting.
//
// Memory order: a thread stores a block's count with release after writing
// the row; a reader loads the counts with acquire before reading earlier
// rows. The stage itself publishes the run's description to the workers and
// their scsWait publishes the end of their work to the caller. Taking a
// block is the one read-modify-write instruction, once per block.
//
// A pivot at or below 1e-17 in row r can only be found once every row
// before r is finished; it stops every row at column r, so the columns
// before r are complete and nothing from column r on is touched.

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
  fSimCholeskyStage.store(Value, std::memory_order_release);
  fSimCholeskyStage.notify_all();  // the worker may sleep on its stage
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
    if (Run) FactoriseRows(*Run, ThreadIndex);
  }
  fSimCholeskyStage.store(scsWait, std::memory_order_release);
  fSimCholeskyStage.notify_all();  // a caller may sleep on the stage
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

// The workers share a factorisation only when its rows are long enough on
// average (elements left of the diagonal) that the work of a row outweighs
// passing finished rows between processors; shorter rows go the sequential
// way on the caller.
constexpr int64_t kMinMeanRowLength = 100;
// and when every worker gets this many rows.
constexpr int kMinRowsPerWorker = 64;
// Runs left to the caller after a run in which the workers were late: the
// first time, and at most when it keeps happening.
constexpr int kFirstSkip = 8;
// Blocks of its own the caller takes before it compares paces.
constexpr int kFirstPaceCheck = 8;
// The workers stay only while they make the run this much faster than the
// caller alone: a gain within the noise of a busy machine does not pay for
// the waits it risks. The caller alone factorises wide profiles by panels
// of columns, each row read once for a panel, while the shared run keeps the
// entry-by-entry sweep at about half that pace a processor: the gain is
// counted against the panels.
constexpr double kPanelPace = 2.0;
constexpr double kLeastGain = 1.1 * kPanelPace;
constexpr int kLongestSkip = 256;

// The sequential routine's order, column by column, stopping at a failed
// pivot as the workers do.
void DecomposeOnCaller(MatrRPtr A, int n, int& Status, VectIPtr First, VectIPtr Last) {
  ProfileCholeskyColumns(A, n, Status, First, Last, nullptr, true);
}

}  // namespace

void FactoriseRows(TCholeskyRun& R, int t) {
  constexpr int kBlock = TCholeskyRun::kBlock;
  const int n = R.n, blocks = int(R.Finished.size());
  MatrRPtr A = R.A;
  VectIPtr First = R.First, Last = R.Last;
  int doneBlocks = 0;  // blocks finished whole, from the first
  int known = 0;       // every row up to this one is finished
  TSpinBackoff backoff;
  std::chrono::steady_clock::duration waited{};
  // Whether every row up to c is finished; false when a failed pivot at or
  // before c stops the rows.
  auto finished = [&](int c) {
    if (c <= known) return true;
    backoff.Reset();
    std::chrono::steady_clock::time_point since{};
    for (;;) {
      while (doneBlocks < blocks &&
             R.Finished[size_t(doneBlocks)].load(std::memory_order_acquire) ==
                 std::min(kBlock, n - doneBlocks * kBlock))
        ++doneBlocks;
      known = doneBlocks < blocks
                  ? doneBlocks * kBlock + R.Finished[size_t(doneBlocks)].load(std::memory_order_acquire)
                  : n;
      const bool ready = c <= known, failed = !ready && R.FailedAt.load(std::memory_order_acquire) <= c;
      if (ready || failed) {
        if (since != std::chrono::steady_clock::time_point{}) waited += std::chrono::steady_clock::now() - since;
        return ready;
      }
      if (since == std::chrono::steady_clock::time_point{}) since = std::chrono::steady_clock::now();
      if (backoff.Step()) {
        std::this_thread::yield();
        backoff.Reset();
      }
    }
  };
  // A block of rows is swept column by column, so that the elements in
  // flight belong to different rows and do not wait for one another; each
  // element still sees the sequential routine's arithmetic. A failed pivot
  // stops a block at its column; the later blocks still do their columns
  // before it.
  int taken = 0;
  for (;;) {
    if (t != 0 && R.CallerAlone.load(std::memory_order_acquire)) break;
    const int b = R.NextBlock.fetch_add(1, std::memory_order_relaxed);
    if (b >= blocks) break;
    const int k0 = b * kBlock + 1, count = std::min(kBlock, n - b * kBlock);
    int from = k0;
    for (int r = 0; r < count; ++r) from = std::min(from, First[k0 + r]);
    bool stopped = false;
    int next = 0;  // the first row of the block not finished yet
    for (int c = from; next < count; ++c) {
      if (c == k0 + next) {
        // Row c has all its columns: its pivot, once every row before it
        // is finished.
        const int k = c;
        VectRPtr rk = A[k];
        const int fk = First[k];
        if (!finished(k - 1)) {
          stopped = true;
          break;
        }
        const double d = rk[k] - (k > fk ? ProfileDot(&rk[fk], &rk[fk], k - fk) : 0.0);
        if (d <= 1e-17) {
          R.FailedAt.store(k, std::memory_order_release);
          stopped = true;
          break;
        }
        rk[k] = std::sqrt(d);
        ++next;
        R.Finished[size_t(b)].store(next, std::memory_order_release);
        if (next == count) break;
      }
      bool ready = false;
      for (int r = next; r < count; ++r) {
        const int k = k0 + r;
        if (First[k] > c || k > Last[c]) continue;
        if (!ready) {
          if (!finished(c)) {
            stopped = true;
            break;
          }
          ready = true;
        }
        VectRPtr rk = A[k];
        const VectRPtr pivot = A[c];
        const int lo = std::max(First[k], First[c]);
        rk[c] = (rk[c] - (c > lo ? ProfileDot(&pivot[lo], &rk[lo], c - lo) : 0.0)) / pivot[c];
      }
      if (stopped) break;
    }
    // The caller finishes alone once the blocks taken by everybody come
    // hardly faster than the caller's own blocks would without waiting (other
    // programs hold the processors the workers need): the workers take no
    // further block, and only their blocks in hand are still waited for.
    // Workers still asleep by then help nothing: the caller has taken their
    // blocks without waiting for them.
    if (t == 0 && ++taken >= kFirstPaceCheck && !R.CallerAlone.load(std::memory_order_relaxed)) {
      const auto elapsed = std::chrono::steady_clock::now() - R.Started;
      const double all = std::min(R.NextBlock.load(std::memory_order_relaxed), blocks);
      if (all * double((elapsed - waited).count()) < kLeastGain * double(taken) * double(elapsed.count()))
        R.CallerAlone.store(true, std::memory_order_release);
    }
  }
  if (t == 0) {
    R.CallerWaited = waited;
    R.CallerBlocks = taken;
  }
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
  int64_t elements = 0;
  for (int k = 1; k <= n; ++k) elements += k - First[k];
  if (elements < kMinMeanRowLength * n) {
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
  const int T = std::max(1, std::min(int(workers.size()), n / kMinRowsPerWorker));
  // A pool of one is the sequential order on the caller; so is a pool too
  // small to beat the caller's panels even with every worker at full pace.
  if (double(T) < kLeastGain) {
    DecomposeOnCaller(A, n, Status, First, Last);
    return;
  }
  // The first matrix of a size goes to the caller alone, and so do the runs
  // after the workers were late.
  if (!measured || Pool->fSkipRuns > 0) {
    if (Pool->fSkipRuns > 0) --Pool->fSkipRuns;
    alone();
    return;
  }
  Pool->fSharedRuns.fetch_add(1, std::memory_order_relaxed);
  TCholeskyRun run;
  run.A = A;
  run.n = n;
  run.First = First;
  run.Last = Last;
  run.Workers = T;
  run.Finished = std::vector<std::atomic<int>>(size_t((n + TCholeskyRun::kBlock - 1) / TCholeskyRun::kBlock));
  for (auto& f : run.Finished) f.store(0, std::memory_order_relaxed);
  run.FailedAt.store(n + 1, std::memory_order_relaxed);
  run.Started = std::chrono::steady_clock::now();
  for (auto& w : workers) {
    w->IndHor = First;
    w->IndVert = Last;
    w->iStep = T;
    w->A = A;
    w->Size = n;
    w->Run = &run;
  }
  {
    TStageBarrier barrier{workers, T};
    for (int k = 1; k < T; ++k) workers[size_t(k)]->SetSimCholeskyStage(scsDecomposition);
    workers[0]->SetSimCholeskyStage(scsDecomposition);
    workers[0]->RunStage();
    const auto done = std::chrono::steady_clock::now();
    barrier.Wait();
    run.CallerWaited += std::chrono::steady_clock::now() - done;
  }
  for (auto& w : workers) w->Run = nullptr;
  if (run.FailedAt.load(std::memory_order_acquire) <= n) Status = 1;
  // When the run went hardly faster than the caller's last run alone on a
  // matrix of this size, or ended alone, other programs hold the processors
  // the workers need: the next runs go without them, for longer each time
  // this repeats.
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - run.Started).count();
  if (run.CallerAlone.load(std::memory_order_relaxed) || kLeastGain / kPanelPace * total > Pool->fAloneSeconds) {
    Pool->fSkipSpan = std::clamp(Pool->fSkipSpan * 2, kFirstSkip, kLongestSkip);
    Pool->fSkipRuns = Pool->fSkipSpan;
  } else {
    Pool->fSkipSpan = 0;
  }
}

}  // namespace zq::numerics
