// The worker pool of the parallel profile Cholesky factorisation.
//
// The factorisation goes by panels of columns as the sequential routine
// does: the caller factorises a panel's own rows, then the rows below the
// panel, each needing only its own earlier entries and the panel's rows, are
// cut into contiguous parts of about equal work. The caller and the workers
// claim the parts one at a time; each row is thus computed by one thread
// with the sequential routine's arithmetic, and the factor is the same to
// the bit with any number of workers. Between panels the workers spin (and
// yield when the caller keeps them waiting long); a worker that is late
// finds its parts taken by the caller, which never waits for a part nobody
// has claimed.
//
// Memory order: the caller writes a panel's description and stores the
// claim limit with release; a thread claims a part by a compare-exchange on
// the claim counter after loading the limit with acquire, and counts the
// part done with release once its rows are written; the caller loads the
// done count with acquire before the next panel reads those rows. The stage
// publishes the run to the workers, and their scsWait publishes the end of
// their work to the caller.
//
// A pivot at or below 1e-17 is found by the caller in a panel's own rows or
// in a column outside the panels, and stops the factorisation there: the
// columns before it are complete, nothing from it on is touched.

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
    if (Run) SweepPanels(*Run, ThreadIndex);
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

// The workers share a factorisation only when its rows are long enough on
// average (elements left of the diagonal) that the rows below a panel give
// work worth handing out; shorter rows go the sequential way on the caller.
constexpr int64_t kMinMeanRowLength = 48;
// and when every worker gets this many rows.
constexpr int kMinRowsPerWorker = 64;
// The products of a part at the least: less does not pay for the claim and
// the cache lines that move with it.
constexpr int64_t kPartWork = 6000;
// Columns of a group of panels whose rows below are shared out together.
constexpr int kGroup = 16;
// Runs left to the caller after a run in which the workers were late: the
// first time, and at most when it keeps happening.
constexpr int kFirstSkip = 8;
constexpr int kLongestSkip = 256;
// The workers stay only while they make the run this much faster than the
// caller alone: a gain within the noise of a busy machine does not pay for
// the waits it risks.
constexpr double kLeastGain = 1.1;
// Spins of a worker waiting for parts between yields of its time slice.
constexpr int kSpinsPerYield = 4000;

// The sequential routine's order, column by column, stopping at a failed
// pivot as the workers do.
void DecomposeOnCaller(MatrRPtr A, int n, int& Status, VectIPtr First, VectIPtr Last) {
  ProfileCholeskyColumns(A, n, Status, First, Last, nullptr, true);
}

// Claims and does parts of the current group of panels while there are
// any; true when one was done. A part goes panel by panel over its rows.
bool ClaimParts(TCholeskyRun& R, bool Worker) {
  bool any = false;
  for (;;) {
    const int64_t limit = R.Limit.load(std::memory_order_acquire);
    int64_t c = R.Claimed.load(std::memory_order_relaxed);
    if (c >= limit) return any;
    if (!R.Claimed.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel, std::memory_order_relaxed)) continue;
    const int j = int(c - R.PartBase), from = R.Cut[j], to = R.Cut[j + 1] - 1;
    for (int q = 0; q < R.Panels; ++q)
      PanelRowsBelow(R.A, R.First, R.Last, R.P[q], from, std::min(to, R.Below[q]));
    if (Worker) R.WorkerParts.fetch_add(1, std::memory_order_relaxed);
    R.Done.fetch_add(1, std::memory_order_release);
    any = true;
  }
}

// The caller's side. The panels of a group of kGroup columns have the rows
// inside the group done at once by the caller (the next panel's own rows
// need them); the rows below the group wait for the group's end, are cut
// into parts by their work, published, claimed along with the workers, and
// waited for.
class TPanelShare : public TPanelRowsSplit {
 public:
  explicit TPanelShare(TCholeskyRun& R) : fR(R) {}
  void Before(int p) override {
    if (fR.Panels > 0 && p >= fGroupEnd) Flush();
  }
  void Sweep(MatrRPtr A, VectIPtr First, VectIPtr Last, int p, int From, int To) override {
    if (fR.Panels == 0) fGroupEnd = p + kGroup;
    PanelRowsBelow(A, First, Last, p, From, std::min(To, fGroupEnd - 1));
    if (To < fGroupEnd) return;
    fR.P[fR.Panels] = p;
    fR.Below[fR.Panels] = To;
    ++fR.Panels;
    fTo = std::max(fTo, To);
    if (fR.Panels == TCholeskyRun::kMaxPanels) Flush();
  }
  void Flush() override {
    if (fR.Panels == 0) return;
    const int From = fGroupEnd, To = fTo;
    // Row k's products: per panel its part left of the panel and the panel.
    fWork.assign(size_t(To - From + 1), 0);
    int64_t total = 0;
    for (int q = 0; q < fR.Panels; ++q) {
      const int p = fR.P[q];
      for (int k = From; k <= fR.Below[q]; ++k) {
        // (none for a row that starts after the panel)
        const int64_t w = std::max<int64_t>(0, p + kCholeskyPanel - std::max(fR.First[k], fR.First[p])) * kCholeskyPanel;
        fWork[size_t(k - From)] += w;
        total += w;
      }
    }
    const int parts = int(std::clamp<int64_t>(total / kPartWork, 1, std::min(fR.Workers, TCholeskyRun::kMaxParts)));
    fR.PartBase = fR.Limit.load(std::memory_order_relaxed);
    fR.Cut[0] = From;
    int j = 1;
    int64_t sum = 0;
    for (int k = From; k <= To && j < parts; ++k) {
      sum += fWork[size_t(k - From)];
      if (sum * parts >= total * j) fR.Cut[j++] = k + 1;
    }
    while (j <= parts) fR.Cut[j++] = To + 1;
    const int64_t limit = fR.PartBase + parts;
    if (parts == 1) {
      // Too little to hand out: the caller's own, with no claim published.
      for (int q = 0; q < fR.Panels; ++q) PanelRowsBelow(fR.A, fR.First, fR.Last, fR.P[q], From, fR.Below[q]);
    } else {
      fR.Limit.store(limit, std::memory_order_release);
      ClaimParts(fR, false);
      while (fR.Done.load(std::memory_order_acquire) < limit) CpuRelax();
    }
    fR.Panels = 0;
    fTo = 0;
  }

 private:
  TCholeskyRun& fR;
  int fGroupEnd = 0, fTo = 0;
  std::vector<int64_t> fWork;
};

}  // namespace

void SweepPanels(TCholeskyRun& R, int t) {
  (void)t;
  int idle = 0;
  while (!R.Over.load(std::memory_order_acquire)) {
    if (ClaimParts(R, true)) {
      idle = 0;
      continue;
    }
    CpuRelax();
    if (++idle >= kSpinsPerYield) {
      std::this_thread::yield();
      idle = 0;
    }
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
  // A pool of one is the sequential order on the caller.
  if (T < 2) {
    DecomposeOnCaller(A, n, Status, First, Last);
    return;
  }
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
  run.Workers = T;
  for (auto& w : workers) w->Run = &run;
  const auto started = std::chrono::steady_clock::now();
  {
    TStageBarrier barrier{workers, T};
    for (int k = 1; k < T; ++k) workers[size_t(k)]->SetSimCholeskyStage(scsDecomposition);
    TPanelShare share(run);
    ProfileCholeskyColumns(A, n, Status, First, Last, nullptr, true, &share);
    run.Over.store(true, std::memory_order_release);
    barrier.Wait();
  }
  for (auto& w : workers) w->Run = nullptr;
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
