// The worker pool of the parallel profile Cholesky factorisation.
//
// The columns are taken in panels of a few columns. For each panel the
// calling thread first finishes the panel's own rows (the small triangle on
// the diagonal and their pivots); then every worker eliminates the panel's
// columns from its rows below the panel, row a belonging to worker
// a mod (number of workers) for the whole factorisation. Each element is
// computed with exactly the arithmetic of the sequential routine.
//
// Stage protocol: the calling thread writes a worker's work fields and then
// its stage with a release store; the worker reads the stage with an acquire
// load, does its rows and stores scsWait with release; the caller reads the
// rows of the other workers only after an acquire load of scsWait from each.
// Every worker thus sees the rows of earlier panels, whoever computed them.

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
    const int p = i, q = iLast, from = RowFrom;
    int rowEnd = 0;
    for (int c = p; c <= q; ++c) rowEnd = std::max(rowEnd, IndVert[c]);
    int a = from + ((ThreadIndex - from) % iStep + iStep) % iStep;
    for (; a <= rowEnd; a += iStep) {
      const int fa = IndHor[a];
      if (fa > q) continue;
      VectRPtr ra = A[a];
      for (int c = std::max(p, fa); c <= q; ++c) {
        if (a > IndVert[c]) continue;
        const VectRPtr pivot = A[c];
        const int lo = std::max(fa, IndHor[c]);
        ra[c] = (ra[c] - (c > lo ? ProfileDot(&pivot[lo], &ra[lo], c - lo) : 0.0)) / pivot[c];
      }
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

// Panels with fewer rows below them than this (per worker) are done by the
// caller alone: handing them out would cost more than it saves.
constexpr int kRowsPerWorker = 4;
// Columns per panel: one hand-over to the workers for this many columns.
constexpr int kPanel = 16;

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
  for (int p = 1; p <= n;) {
    const int q = std::min(n, p + kPanel - 1);
    // The panel's own rows, pivots included, on the calling thread.
    int failedAt = 0;
    for (int r = p; r <= q && !failedAt; ++r) {
      VectRPtr rr = A[r];
      const int fr = First[r];
      for (int c = std::max(p, fr); c < r; ++c) {
        if (r > Last[c]) continue;
        const VectRPtr pivot = A[c];
        const int lo = std::max(fr, First[c]);
        rr[c] = (rr[c] - (c > lo ? ProfileDot(&pivot[lo], &rr[lo], c - lo) : 0.0)) / pivot[c];
      }
      const double d = rr[r] - (r > fr ? ProfileDot(&rr[fr], &rr[fr], r - fr) : 0.0);
      if (d <= 1e-17)
        failedAt = r;
      else
        rr[r] = std::sqrt(d);
    }
    // The panel's columns in the rows below it. After a failed pivot r only
    // the columns before r are finished, in the rows after r.
    const int lastCol = failedAt ? failedAt - 1 : q;
    const int rowFrom = failedAt ? failedAt + 1 : q + 1;
    if (lastCol >= p) {
      int rowEnd = 0;
      for (int c = p; c <= lastCol; ++c) rowEnd = std::max(rowEnd, Last[c]);
      const int rows = rowEnd - rowFrom + 1;
      if (rows > 0) {
        const bool alone = T == 1 || rows < kRowsPerWorker * T;
        for (int k = 0; k < (alone ? 1 : T); ++k) {
          TSimCholeskyThread& w = *workers[size_t(k)];
          w.i = p;
          w.iLast = lastCol;
          w.RowFrom = rowFrom;
          w.iStep = alone ? 1 : T;
        }
        for (int k = 1; k < (alone ? 1 : T); ++k) workers[size_t(k)]->SetSimCholeskyStage(scsDecomposition);
        w0.SetSimCholeskyStage(scsDecomposition);
        w0.RunStage();
        if (!alone) barrier.Wait();
      }
    }
    if (failedAt) {
      Status = 1;
      return;
    }
    p = q + 1;
  }
}

}  // namespace zq::numerics
