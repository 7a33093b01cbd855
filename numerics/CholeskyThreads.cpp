// The worker pool of the parallel profile Cholesky factorisation.
//
// Rows are dealt cyclically: row a belongs to worker (a - 1) mod T. Each
// worker goes through its rows in order and computes every element of a row
// from left to right exactly as the sequential routine does (the same inner
// products, the same division by the pivot), then its pivot. An element of
// column c needs the rows up to c to be finished; each worker publishes the
// last row it finished, so that the rows finished by all lie below the
// smallest of these counts plus T. Rows thus flow through the workers like a
// pipeline, with no hand-over per column: one stage per factorisation.
//
// Memory order: a worker stores its count with release after writing its
// row; a reader loads the counts with acquire before reading earlier rows.
// The stage itself publishes the run's description to the workers and
// their scsWait publishes the end of their work to the caller.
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
  const TSimCholeskyStage stage = fSimCholeskyStage.load(std::memory_order_acquire);
  if (stage == scsWait) return;
  if (stage == scsDecomposition && Run) FactoriseRows(*Run, ThreadIndex);
  fSimCholeskyStage.store(scsWait, std::memory_order_release);
  fSimCholeskyStage.notify_all();  // a caller may sleep on the stage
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

// Waits until every worker but worker 0 is back at scsWait; also when the
// factorisation leaves early.
struct TStageBarrier {
  std::vector<std::unique_ptr<TSimCholeskyThread>>& Workers;
  int Used = 1;
  void Wait() {
    for (int k = 1; k < Used; ++k) Workers[size_t(k)]->WaitUntilIdle();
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
constexpr int kLongestSkip = 256;

// The sequential routine's order, column by column, stopping at a failed
// pivot as the workers do.
void DecomposeOnCaller(MatrRPtr A, int n, int& Status, VectIPtr First, VectIPtr Last) {
  ProfileCholeskyColumns(A, n, Status, First, Last, nullptr, true);
}

}  // namespace

// The rows of worker t (0-based) of the run, in order.
void FactoriseRows(TCholeskyRun& R, int t) {
  const int T = R.Workers, n = R.n;
  MatrRPtr A = R.A;
  VectIPtr First = R.First, Last = R.Last;
  int known = 0;  // every row up to this one is finished
  TSpinBackoff backoff;
  std::chrono::steady_clock::duration waited{};
  // Whether every row up to c is finished; false when a failed pivot at or
  // before c stops the rows.
  auto finished = [&](int c) {
    if (c <= known) return true;
    backoff.Reset();
    std::chrono::steady_clock::time_point since{};
    for (;;) {
      int least = n;
      for (int u = 0; u < T; ++u) least = std::min(least, R.Done[size_t(u)].Row.load(std::memory_order_acquire) + T - 1);
      known = least;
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
  // A few of the worker's rows at a time are swept column by column, so that
  // the elements in flight belong to different rows and do not wait for one
  // another; each element still sees the sequential routine's arithmetic.
  constexpr int kBlock = 4;
  // A failed pivot stops a block at its column; the later blocks still do
  // their columns before it.
  for (int k0 = t + 1; k0 <= n; k0 += kBlock * T) {
    bool stopped = false;
    int rows[kBlock];
    int count = 0;
    int from = n + 1;
    for (int k = k0; k <= n && count < kBlock; k += T) {
      rows[count++] = k;
      from = std::min(from, First[k]);
    }
    int next = 0;  // the first row of the block not finished yet
    for (int c = from; next < count; ++c) {
      if (c == rows[next]) {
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
        R.Done[size_t(t)].Row.store(k, std::memory_order_release);
        ++next;
        if (next == count) break;
      }
      bool ready = false;
      for (int r = next; r < count; ++r) {
        const int k = rows[r];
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
  }
  if (t == 0) R.CallerWaited = waited;
  // Every row of this worker is through: nobody waits for it any more.
  if (R.FailedAt.load(std::memory_order_acquire) > n) R.Done[size_t(t)].Row.store(n, std::memory_order_release);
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
  if (Pool->fSkipRuns > 0) {  // the workers were late lately: the caller alone
    --Pool->fSkipRuns;
    DecomposeOnCaller(A, n, Status, First, Last);
    return;
  }
  const int T = std::max(1, std::min(int(workers.size()), n / kMinRowsPerWorker));
  if (T == 1) {  // a pool of one is the sequential order on the caller
    DecomposeOnCaller(A, n, Status, First, Last);
    return;
  }
  const auto started = std::chrono::steady_clock::now();
  TCholeskyRun run;
  run.A = A;
  run.n = n;
  run.First = First;
  run.Last = Last;
  run.Workers = T;
  run.Done = std::vector<TCholeskyRun::TCount>(size_t(T));
  for (int u = 0; u < T; ++u) run.Done[size_t(u)].Row.store(u + 1 - T, std::memory_order_relaxed);
  run.FailedAt.store(n + 1, std::memory_order_relaxed);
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
  }
  for (auto& w : workers) w->Run = nullptr;
  if (run.FailedAt.load(std::memory_order_acquire) <= n) Status = 1;
  // When the caller spent much of the run waiting for rows of the workers
  // (other programs hold the processors), the next runs go without them,
  // for longer each time this repeats.
  const auto total = std::chrono::steady_clock::now() - started;
  if (run.CallerWaited * 4 > total) {
    Pool->fSkipSpan = std::clamp(Pool->fSkipSpan * 2, kFirstSkip, kLongestSkip);
    Pool->fSkipRuns = Pool->fSkipSpan;
  } else {
    Pool->fSkipSpan = 0;
  }
}

}  // namespace zq::numerics
