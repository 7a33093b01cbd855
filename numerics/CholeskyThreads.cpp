// The worker pool of the parallel profile Cholesky factorisation.
//
// Stage protocol: the calling thread writes a worker's work fields and then
// its stage with a release store; the worker reads the stage with an acquire
// load, does its rows and stores scsWait with release; the caller reads the
// rows of the other workers only after an acquire load of scsWait from each.
// Every worker thus sees the rows of earlier columns, whoever computed them.

#include <algorithm>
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
  if (stage == scsDecomposition) {
    const int col = i;
    const int hori = IndHor[col];
    const int verti = IndVert[col];
    const VectRPtr pivot = A[col];
    const double lii = pivot[col];
    // Rows are owned by workers for the whole factorisation (row a by worker
    // a mod iStep), so each row stays in one processor's cache.
    int a = col + 1 + ((ThreadIndex - (col + 1)) % iStep + iStep) % iStep;
    for (; a <= verti; a += iStep) {
      const int fa = IndHor[a];
      if (fa > col) continue;
      VectRPtr ra = A[a];
      const int lo = std::max(fa, hori);
      ra[col] = (ra[col] - (col > lo ? ProfileDot(&pivot[lo], &ra[lo], col - lo) : 0.0)) / lii;
    }
  }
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
  void Wait() {
    for (size_t k = 1; k < Workers.size(); ++k) Workers[k]->WaitUntilIdle();
  }
  ~TStageBarrier() { Wait(); }
};

// Columns with fewer rows below the diagonal than this (per worker) are done
// by the caller alone: handing them out would cost more than it saves.
constexpr int kRowsPerWorker = 4;

}  // namespace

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
  const int T = int(workers.size());
  for (auto& w : workers) {
    w->IndHor = First;
    w->IndVert = Last;
    w->iStep = T;
    w->A = A;
    w->Size = n;
  }
  TSimCholeskyThread& w0 = *workers[0];
  TStageBarrier barrier{workers};
  for (int i = 1; i <= n; ++i) {
    VectRPtr ai = A[i];
    const int fi = First[i];
    const double d = ai[i] - (i > fi ? ProfileDot(&ai[fi], &ai[fi], i - fi) : 0.0);
    if (d <= 1e-17) {
      Status = 1;
      return;
    }
    ai[i] = std::sqrt(d);
    const int rows = Last[i] - i;
    if (rows <= 0) continue;
    if (T == 1 || rows < kRowsPerWorker * T) {
      // The caller does the whole column, with the same arithmetic.
      w0.i = i;
      w0.iStep = 1;
      w0.ThreadIndex = 0;
      w0.SetSimCholeskyStage(scsDecomposition);
      w0.RunStage();
      w0.iStep = T;
      continue;
    }
    for (int k = 0; k < T; ++k) workers[size_t(k)]->i = i;
    for (int k = 1; k < T; ++k) workers[size_t(k)]->SetSimCholeskyStage(scsDecomposition);
    w0.SetSimCholeskyStage(scsDecomposition);
    w0.RunStage();
    barrier.Wait();
  }
}

}  // namespace zq::numerics
