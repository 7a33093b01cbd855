#include "numerics/DyxLin.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ProcessIndicator.h"
#include "numerics/RowMatrices.h"
#include "numerics/WorkerWait.h"
#include "platform/rtl/Numbers.h"

namespace zq::numerics {

int LAThreadCount = 1;
bool LAUseThreads = false;
bool LAThreadsSuspended = true;
int64_t LASharedWorkPerPart = int64_t(1) << 17;

void InitDyxLin() {
  LAThreadCount = std::max(1, ProcessorCount / 2);
  LAUseThreads = false;
  LAThreadsSuspended = true;
}

void DoneDyxLin() { LAThreads().clear(); }

namespace {

// One solve drives the worker list at a time; a second concurrent solve runs
// without workers.
std::mutex& LAThreadsInUse() {
  static std::mutex m;
  return m;
}

}  // namespace

std::vector<std::unique_ptr<TLAThread>>& LAThreads() {
  static std::vector<std::unique_ptr<TLAThread>> list;
  return list;
}

// ------------------------------------------------------------------ TLAThread

TLAThread::TLAThread(MatrRPtr hA) : A(hA) {}

TLAThread::~TLAThread() { Stop(); }

void TLAThread::SetQRStage(TQRSolverStage Value) {
  StoreAndWake(fQRStage, Value);
}

void TLAThread::Start() {
  if (fThread.joinable()) return;
  fShouldTerminate.store(false, std::memory_order_release);
  fQRStage.store(qrssWait, std::memory_order_release);
  fThread = std::thread([this] { Execute(); });
}

void TLAThread::Stop() {
  if (!fThread.joinable()) return;
  SetShouldTerminate(true);
  // A worker ends after the pass in which it finds the flag set; a stage
  // change wakes a sleeping one.
  WaitUntilIdle();
  SetQRStage(qrssQuit);
  fThread.join();
  fQRStage.store(qrssWait, std::memory_order_release);
}

void TLAThread::WaitUntilIdle() {
  TSpinBackoff backoff;
  for (;;) {
    const TQRSolverStage s = fQRStage.load(std::memory_order_acquire);
    if (s == qrssWait) return;
    if (backoff.Step()) SleepWhile(fQRStage, s);
  }
}

void TLAThread::RunStage() {
  const TQRSolverStage stage = fQRStage.load(std::memory_order_acquire);
  switch (stage) {
    case qrssHerrenberg1:
      for (int j = Index1; j <= Index2; ++j) {
        double& x = A[j][jp1];
        const double a = x, b = ai[j];
        x = C * a - S * b;
        ai[j] = S * a + C * b;
      }
      break;
    case qrssHerrenberg2:
      for (int j = Index1; j <= Index2; ++j) {
        VectRPtr r = A[j];
        const double a = r[jp1], b = r[i];
        r[jp1] = C * a - S * b;
        r[i] = S * a + C * b;
      }
      break;
    case qrssRange:
      if (Job) Job(JobContext, Index1, Index2);
      break;
    case qrssTransfomModes:
      for (int j = Index1; j <= Index2; ++j) {
        if (ComputedModes && size_t(j) <= ComputedModes->size() && (*ComputedModes)[size_t(j - 1)] != 0) continue;
        EigenvectorBackSolve(Size, EV[j], A, IndHorR, AQRTransformPtr);
        if (ComputedModes && size_t(j) <= ComputedModes->size()) (*ComputedModes)[size_t(j - 1)] = 1;
        // Windows belong to the calling thread: only worker 0 moves the bar.
        if (Process && Index == 0 && j % 3 == 1 && Index2 > Index1)
          Process->SetPBPosition(int(std::lround(double(j - Index1) / double(Index2 - Index1) * 100)));
      }
      break;
    default:
      break;
  }
  if (stage != qrssWait) {
    StoreAndWake(fQRStage, qrssWait);
  }
}

void TLAThread::Execute() {
  TSpinBackoff backoff;
  for (;;) {
    backoff.Reset();
    while (fQRStage.load(std::memory_order_acquire) == qrssWait) {
      if (backoff.Step()) {
        fParked.store(true, std::memory_order_release);
        SleepWhile(fQRStage, qrssWait);
        fParked.store(false, std::memory_order_release);
        backoff.Reset();
      }
    }
    RunStage();
    if (ShouldTerminate()) return;
  }
}

void CreateLAThreads(int Count) {
  int n = Count >= ProcessorCount ? ProcessorCount / 2 : Count;
  n = std::max(n, 1);  // the calling thread is always there
  LAThreadCount = n;
  auto& list = LAThreads();
  list.clear();
  for (int k = 0; k < n; ++k) {
    auto w = std::make_unique<TLAThread>(MatrRPtr());
    w->Index = k;
    list.push_back(std::move(w));
  }
  list[0]->SetShouldTerminate(true);
}

void DispatchQRStage(int first, int last, TQRSolverStage stage) {
  if (last < first) return;
  auto& list = LAThreads();
  if (list.empty()) CreateLAThreads(LAThreadCount);
  TLAThread& w0 = *list[0];
  const int count = std::min(LAThreadCount, int(list.size()));
  if (last - first < 100 || count <= 1) {
    w0.Index1 = first;
    w0.Index2 = last;
    w0.SetQRStage(stage);
    w0.RunStage();
    return;
  }
  const int chunk = (last - first) / count;
  w0.Index1 = first;
  w0.Index2 = first + chunk;
  int end = w0.Index2;
  for (int k = 1; k < count; ++k) {
    TLAThread& w = *list[size_t(k)];
    w.Index1 = end + 1;
    w.Index2 = k == count - 1 ? last : end + chunk;
    end = w.Index2;
    w.Start();  // a worker whose thread has ended gets a new one
    w.SetQRStage(stage);
  }
  w0.SetQRStage(stage);
  w0.RunStage();
  for (int k = 1; k < count; ++k) list[size_t(k)]->WaitUntilIdle();
}

// ------------------------------------------------------------ vector helpers

int NormalizeByMaxComponent(int n, VectRPtr x) {
  int at = 0;
  double big = 0;
  for (int i = 1; i <= n; ++i)
    if (std::fabs(x[i]) > big) {
      big = std::fabs(x[i]);
      at = i;
    }
  if (at == 0) return 0;
  const double d = x[at];
  for (int i = 1; i <= n; ++i) x[i] /= d;
  return at;
}

void ApplyQRTransforms(VectRPtr x, TQRTransformPtr Rotations) {
  if (!x || !Rotations) return;
  for (auto it = Rotations->rbegin(); it != Rotations->rend(); ++it) {
    const double a = x[it->_j], b = x[it->_i];
    x[it->_j] = a * it->_c + b * it->_s;
    x[it->_i] = -a * it->_s + b * it->_c;
  }
}

void EigenvectorBackSolve(int n, VectRPtr x, MatrRPtr L, VectIPtr IndHorR, TQRTransformPtr Rotations) {
  if (!x) return;
  if (Rotations) ApplyQRTransforms(x, Rotations);
  for (int i = n; i >= 1; --i) {
    double s = x[i];
    for (int k = i + 1; k <= IndHorR[i]; ++k) s -= L[k][i] * x[k];
    x[i] = s / L[i][i];
  }
  NormalizeByMaxComponent(n, x);
}

// ------------------------------------------------------------- the solver

bool QREigenvaluesEqual(double a, double b) {
  if (std::fabs(a) > 1) return std::fabs((a - b) / a) < 5e-8;
  return std::fabs(a - b) < 5e-8 || (std::fabs(a) < 1e-5 && std::fabs(b) < 1e-5);
}

namespace {

// Solves still left to the caller alone after one in which the workers
// were late, and the length of the last such span (guarded by the worker
// list's lock).
int QRSkipSolves = 0, QRSkipSpan = 0;

// Owns the worker list for one solve and ends the workers' threads when the
// solve leaves, by any path.
struct TWorkerSession {
  std::unique_lock<std::mutex> Lock{LAThreadsInUse(), std::try_to_lock};
  bool Active = false;
  void StopAll() {
    if (!Active) return;
    for (auto& w : LAThreads()) w->Stop();
    Active = false;
  }
  ~TWorkerSession() { StopAll(); }
};

// Splits first..last into parts of about equal weight and runs Job on them,
// share 0 on the calling thread, the others on the workers 1, 2, ...
// Wall time of the shared steps and the part of it the caller spent waiting
// for the workers after its own share.
struct TShareTiming {
  std::chrono::steady_clock::duration Total{}, Waited{};
  int Steps = 0;
};

template <class Weight>
void ShareAmongWorkers(TLAJob Job, void* Context, int first, int last, int parts, Weight weight,
                       TShareTiming* Timing = nullptr) {
  if (last < first) return;
  double total = 0;
  for (int x = first; x <= last; ++x) total += weight(x);
  auto& list = LAThreads();
  parts = std::max(1, std::min(parts, int(list.size())));
  int start = first;
  double sum = 0;
  int used = 0;
  for (int t = 0; t < parts && start <= last; ++t) {
    int end = last;
    if (t < parts - 1) {
      const double goal = total * double(t + 1) / double(parts);
      end = start;
      sum += weight(end);
      while (end < last && sum + weight(end + 1) <= goal) sum += weight(++end);
    }
    TLAThread& w = *list[size_t(t)];
    w.Job = Job;
    w.JobContext = Context;
    w.Index1 = start;
    w.Index2 = end;
    used = t + 1;
    start = end + 1;
  }
  if (used > 1) LAThreadsSuspended = false;
  for (int t = 1; t < used; ++t) {
    TLAThread& w = *list[size_t(t)];
    w.Start();
    w.SetQRStage(qrssRange);
  }
  const auto started = std::chrono::steady_clock::now();
  Job(Context, list[0]->Index1, list[0]->Index2);
  const auto own = std::chrono::steady_clock::now();
  for (int t = 1; t < used; ++t) list[size_t(t)]->WaitUntilIdle();
  if (Timing && used > 1) {
    const auto end = std::chrono::steady_clock::now();
    Timing->Total += end - started;
    Timing->Waited += end - own;
    ++Timing->Steps;
  }
}

constexpr double kTwoPi = 6.283185307179586476925286766559;

class TQRSolver {
 public:
  TQRSolver(int N, MatrRPtr M, base::TProcessIndicator* P) : n(N), A(M), Progress(P) {
    cs.assign(size_t(n) + 1, 0.0);
    ss.assign(size_t(n) + 1, 0.0);
  }

  // Tridiagonal form by plane rotations; the rotations go to Store when
  // given. Leaves the band in both triangles and copies it to a and b.
  //
  // Column i is cleared by the rotations of lines i + 1 and k, k = i + 2..n,
  // in this order. Their sines and cosines depend on column i alone, so they
  // are found first; the updates of the trailing lines are then regrouped
  // without changing the operations any element goes through or their order:
  // line i + 1 is gathered into L; (1) every row k meets the rotations of
  // the rows above it on the pair (L[k], A[k][k']), a chain along its own
  // row; (2) the 2 x 2 blocks follow, in rotation order; (3) every column j
  // meets the rotations of the rows below it on (L[j], A[k][j]), row by row.
  // Rows in (1) and columns in (3) are independent of each other, which is
  // what the workers share, one hand-over per step and column.
  void Reduce(TQRTransformArray* Store, bool UseWorkers) {
    if (Progress) {
      Progress->SetSubProcess(base::LocalisedStrings(1977));
      Progress->SetProcessText(base::LocalisedStrings(1982));
      Progress->SetMax(n);
    }
    L.assign(size_t(n) + 1, 0.0);
    before.assign(size_t(n) + 2, 0);
    workers = UseWorkers ? int(LAThreads().size()) : 1;
    for (int i = 1; i <= n - 2; ++i) {
      if (Progress) Progress->SetPBPosition(i);
      const int ip1 = i + 1;
      act.clear();
      ac.clear();
      as.clear();
      for (int k = i + 2; k <= n; ++k) {
        before[size_t(k)] = int(act.size());
        const double w = A[k][i];
        if (!(std::fabs(w) > 1e-19)) continue;
        const double v = A[ip1][i];
        const double r = std::sqrt(v * v + w * w);
        const double c = v / r, s = -w / r;
        if (Store) Store->push_back({k, ip1, s, c});
        A[ip1][i] = c * v - s * w;
        A[k][i] = s * v + c * w;
        act.push_back(k);
        ac.push_back(c);
        as.push_back(s);
      }
      before[size_t(n) + 1] = int(act.size());
      if (act.empty()) continue;
      for (int j = i + 2; j <= n; ++j) L[size_t(j)] = A[j][ip1];
      const int first = act.front() + 1;  // the first row that meets a rotation above it
      const int parts = SharedParts(n - i);
      if (parts > 1) {
        ShareAmongWorkers(
            &TQRSolver::RowsJob, this, first, n, parts, [&](int k) { return double(before[size_t(k)]) + 1; },
            &timing);
        Blocks(ip1);
        ShareAmongWorkers(
            &TQRSolver::ColumnsJob, this, i + 2, n - 1, parts,
            [&](int j) { return double(before[size_t(n) + 1] - before[size_t(j) + 1]) + 1; }, &timing);
        // Workers that keep the caller waiting (other programs hold the
        // processors) cost more than they bring: the rest goes without them.
        if (timing.Steps >= 4 && timing.Waited * 8 > timing.Total) {
          workers = 1;
          WorkersLate = true;
        }
      } else {
        Sweep(ip1);
      }
      for (int j = i + 2; j <= n; ++j) A[j][ip1] = L[size_t(j)];
    }
    RestoreUpper(2, n, n);
    a.assign(size_t(n) + 1, 0.0);
    b.assign(size_t(n) + 1, 0.0);
    for (int i = 1; i <= n; ++i) a[size_t(i)] = A[i][i];
    for (int i = 1; i < n; ++i) b[size_t(i)] = A[i + 1][i];
  }

  // Implicit QR iterations with deflation; the eigenvalues land in Ev at the
  // positions of their diagonal. False when a block does not converge.
  bool Iterate(VectRPtr Ev) {
    if (Progress) {
      Progress->SetSubProcess(base::LocalisedStrings(1983));
      Progress->SetMax(n);
      Progress->SetPBPosition(0);
    }
    const int64_t maxSteps = 100 * int64_t(n) + 1000;
    int64_t steps = 0;
    int found = 0;
    std::vector<std::pair<int, int>> blocks{{1, n}};
    while (!blocks.empty()) {
      auto [lo, hi] = blocks.back();
      blocks.pop_back();
      bool firstStep = true;
      double prevTr = 0, prevDet = 0, prevH = 0;
      for (;;) {
        if (hi == lo) {
          Ev[lo] = A[lo][lo];
          if (!std::isfinite(Ev[lo])) return false;
          ++found;
          break;
        }
        if (hi == lo + 1) {
          const double all = A[lo][lo], ahh = A[hi][hi];
          const double p = -(all + ahh);
          const double q = (all - ahh) * (all - ahh) / 4 + A[lo][hi] * A[hi][lo];
          if (!std::isfinite(p) || !std::isfinite(q)) return false;
          if (q < 0 && std::sqrt(std::fabs(q)) > 1e-10 * std::fabs(p)) {
            Ev[lo] = Ev[hi] = 0;
          } else {
            Ev[lo] = -p / 2 + std::sqrt(std::fabs(q));
            Ev[hi] = -p / 2 - std::sqrt(std::fabs(q));
          }
          found += 2;
          break;
        }
        double mean = 0;
        bool finite = true;
        for (int j = lo; j <= hi; ++j) {
          mean += std::fabs(A[j][j]);
          if (j < hi) finite = finite && std::isfinite(A[j + 1][j]) && std::isfinite(A[j][j + 1]);
        }
        if (!finite || !std::isfinite(mean)) return false;
        mean /= hi - lo;
        const double bound = std::max(mean, 1.0) * 1e-12;
        int split = 0;
        for (int i = lo; i < hi; ++i)
          if (std::fabs(A[i + 1][i]) <= bound) {
            split = i;
            break;
          }
        if (split) {
          blocks.push_back({split + 1, hi});
          blocks.push_back({lo, split});
          break;
        }
        if (++steps > maxSteps) return false;
        const double tr = A[hi - 1][hi - 1] + A[hi][hi];
        const double det = A[hi][hi] * A[hi - 1][hi - 1] - A[hi - 1][hi] * A[hi][hi - 1];
        const double h = A[hi][hi];
        if (firstStep) {
          SingleShiftStep(lo, hi, 0);
        } else if (std::fabs(prevH - h) < 0.33 * std::fabs(prevH)) {
          SingleShiftStep(lo, hi, h);
        } else if (std::fabs(prevDet - det) + (prevTr - tr) * (prevTr - tr) <
                   0.2 * (std::fabs(prevDet) + prevTr * prevTr)) {
          if (!DoubleShiftStep(lo, hi)) SingleShiftStep(lo, hi, 0);
        } else {
          SingleShiftStep(lo, hi, 0);
        }
        firstStep = false;
        prevTr = tr;
        prevDet = det;
        prevH = h;
      }
      if (Progress) Progress->SetPBPosition(found);
    }
    return true;
  }

  std::vector<double> a, b;  // diagonal and off-diagonal of T, 1-based

 private:
  // Step (1) for rows r0..r1: row k meets the rotations of rows k' < k on
  // (L[k], A[k][k']). Four rows run side by side over their common
  // rotations, so that their chains overlap.
  void Rows(int r0, int r1) {
    const int* K = act.data();
    const double* C = ac.data();
    const double* S = as.data();
    double* l = L.data();
    int k = r0;
    for (; k + 3 <= r1; k += 4) {
      double* R0 = A[k].data() - 1;
      double* R1 = A[k + 1].data() - 1;
      double* R2 = A[k + 2].data() - 1;
      double* R3 = A[k + 3].data() - 1;
      double l0 = l[k], l1 = l[k + 1], l2 = l[k + 2], l3 = l[k + 3];
      const int common = before[size_t(k)];
      for (int q = 0; q < common; ++q) {
        const int kk = K[q];
        const double c = C[q], s = S[q];
        const double a0 = l0, b0 = R0[kk], a1 = l1, b1 = R1[kk];
        const double a2 = l2, b2 = R2[kk], a3 = l3, b3 = R3[kk];
        l0 = c * a0 - s * b0;
        R0[kk] = s * a0 + c * b0;
        l1 = c * a1 - s * b1;
        R1[kk] = s * a1 + c * b1;
        l2 = c * a2 - s * b2;
        R2[kk] = s * a2 + c * b2;
        l3 = c * a3 - s * b3;
        R3[kk] = s * a3 + c * b3;
      }
      l[k] = l0, l[k + 1] = l1, l[k + 2] = l2, l[k + 3] = l3;
      for (int r = 1; r <= 3; ++r) RowChain(k + r, common);
    }
    for (; k <= r1; ++k) RowChain(k, 0);
  }

  // Steps (1) to (3) in one pass over the rows, for the caller alone: row k
  // meets the rotations above it, then, when it has a rotation of its own,
  // its 2 x 2 block follows and the row is turned against line i + 1 while
  // it is still in the cache. Every element sees the same operations in the
  // same order as in the three separate steps.
  void Sweep(int ip1) {
    const int r0 = act.front();
    for (int k = r0; k <= n; k += 4) {
      const int last = std::min(n, k + 3);
      Rows(k, last);
      for (int r = k; r <= last; ++r) {
        const int q = before[size_t(r)];
        if (before[size_t(r) + 1] == q) continue;  // no rotation of row r
        Block(ip1, size_t(q));
        const double c = ac[size_t(q)], s = as[size_t(q)];
        double* l = L.data();
        double* R = A[r].data() - 1;
        for (int j = ip1 + 1; j < r; ++j) {
          const double aa = l[j], bb = R[j];
          l[j] = c * aa - s * bb;
          R[j] = s * aa + c * bb;
        }
      }
    }
  }

  // The rotations from number q0 on that row k meets, one after the other.
  void RowChain(int k, int q0) {
    double* R = A[k].data() - 1;
    double x = L[size_t(k)];
    for (int q = q0, e = before[size_t(k)]; q < e; ++q) {
      const int kk = act[size_t(q)];
      const double c = ac[size_t(q)], s = as[size_t(q)];
      const double aa = x, bb = R[kk];
      x = c * aa - s * bb;
      R[kk] = s * aa + c * bb;
    }
    L[size_t(k)] = x;
  }

  // Step (2): the 2 x 2 blocks of lines i + 1 and k, in rotation order.
  void Blocks(int ip1) {
    for (size_t q = 0; q < act.size(); ++q) Block(ip1, q);
  }

  void Block(int ip1, size_t q) {
    double& d = A[ip1][ip1];
    const int k = act[q];
    const double c = ac[q], s = as[q];
    const double m = d, o = A[k][k], t = L[size_t(k)];
    const double u = 2 * t * s * c;
    d = m * c * c + o * s * s - u;
    L[size_t(k)] = (m - o) * s * c + t * (c * c - s * s);
    A[k][k] = m * s * s + o * c * c + u;
  }

  // Step (3) for columns j0..j1: column j meets the rotations of rows k > j
  // on (L[j], A[k][j]), swept row by row.
  void Columns(int j0, int j1) {
    if (j1 < j0) return;
    double* l = L.data();
    for (int q = before[size_t(j0) + 1], e = int(act.size()); q < e; ++q) {
      const int k = act[size_t(q)];
      const double c = ac[size_t(q)], s = as[size_t(q)];
      double* R = A[k].data() - 1;
      const int last = std::min(j1, k - 1);
      for (int j = j0; j <= last; ++j) {
        const double aa = l[j], bb = R[j];
        l[j] = c * aa - s * bb;
        R[j] = s * aa + c * bb;
      }
    }
  }

  static void RowsJob(void* Self, int First, int Last) { static_cast<TQRSolver*>(Self)->Rows(First, Last); }
  static void ColumnsJob(void* Self, int First, int Last) { static_cast<TQRSolver*>(Self)->Columns(First, Last); }

  // How many workers share a step over m trailing lines: each takes at
  // least 100 lines and enough work to pay for handing it over; else the
  // caller does the step alone.
  int SharedParts(int m) const {
    const int64_t work = int64_t(m) * m / 2;
    const int64_t least = std::max<int64_t>(1, LASharedWorkPerPart);
    return int(std::max<int64_t>(1, std::min<int64_t>({workers, m / kLinesPerWorker, work / least})));
  }

  // The rotation of rows and columns i + 1 and k that zeroes A[k][i], on the
  // lower triangle; the rest of the two lines runs to row RowEnd.
  void Rotate(int i, int k, double c, double s, int RowEnd, bool UseWorkers) {
    const int ip1 = i + 1;
    const double m = A[ip1][ip1], o = A[k][k], t = A[k][ip1];
    const double u = 2 * t * s * c;
    A[ip1][ip1] = m * c * c + o * s * s - u;
    A[k][ip1] = (m - o) * s * c + t * (c * c - s * s);
    A[k][k] = m * s * s + o * c * c + u;
    const double v = A[ip1][i], w = A[k][i];
    A[ip1][i] = c * v - s * w;
    A[k][i] = s * v + c * w;
    if (UseWorkers) {
      for (auto& worker : LAThreads()) {
        worker->C = c;
        worker->S = s;
        worker->i = k;
        worker->jp1 = ip1;
        worker->ai = A[k];
        worker->A = A;
      }
      LAThreadsSuspended = false;
      DispatchQRStage(i + 2, k - 1, qrssHerrenberg1);
      DispatchQRStage(k + 1, RowEnd, qrssHerrenberg2);
      return;
    }
    VectRPtr rk = A[k];
    for (int j = i + 2; j <= k - 1; ++j) {
      double& x = A[j][ip1];
      const double aa = x, bb = rk[j];
      x = c * aa - s * bb;
      rk[j] = s * aa + c * bb;
    }
    for (int j = k + 1; j <= RowEnd; ++j) {
      VectRPtr rj = A[j];
      const double aa = rj[ip1], bb = rj[k];
      rj[ip1] = c * aa - s * bb;
      rj[k] = s * aa + c * bb;
    }
  }

  // The upper band from the lower one, clearing the rest of each row up to
  // column ClearTo.
  void RestoreUpper(int From, int To, int ClearTo) {
    for (int k = From; k <= To; ++k) {
      VectRPtr r = A[k - 1];
      r[k] = A[k][k - 1];
      for (int j = k + 1; j <= std::min(ClearTo, n); ++j) r[j] = 0;
    }
  }

  void SingleShiftStep(int lo, int hi, double sigma) {
    for (int j = lo; j <= hi; ++j) A[j][j] -= sigma;
    for (int i = lo; i < hi; ++i) {
      const double x = A[i][i], y = A[i + 1][i];
      const double r = std::sqrt(y * y + x * x);
      double c = 1, s = 0;
      if (r > 0) {
        s = -y / r;
        c = x / r;
      }
      cs[size_t(i)] = c;
      ss[size_t(i)] = s;
      VectRPtr ri = A[i], rn = A[i + 1];
      for (int j = i; j <= std::min(i + 2, hi); ++j) {
        const double aa = ri[j], bb = rn[j];
        ri[j] = c * aa - s * bb;
        rn[j] = s * aa + c * bb;
      }
    }
    for (int i = lo; i < hi; ++i) {
      const double c = cs[size_t(i)], s = ss[size_t(i)];
      for (int j = i == lo ? lo : i - 1; j <= i + 1; ++j) {
        VectRPtr rj = A[j];
        const double aa = rj[i], bb = rj[i + 1];
        rj[i] = c * aa - s * bb;
        rj[i + 1] = s * aa + c * bb;
      }
    }
    for (int j = lo; j <= hi; ++j) A[j][j] += sigma;
  }

  void RotateBoth(int p, int q, double c, double s, int lo, int hi) {
    VectRPtr rp = A[p], rq = A[q];
    for (int j = lo; j <= hi; ++j) {
      const double aa = rp[j], bb = rq[j];
      rp[j] = c * aa - s * bb;
      rq[j] = s * aa + c * bb;
    }
    for (int j = lo; j <= hi; ++j) {
      VectRPtr rj = A[j];
      const double aa = rj[p], bb = rj[q];
      rj[p] = c * aa - s * bb;
      rj[q] = s * aa + c * bb;
    }
  }

  bool DoubleShiftStep(int lo, int hi) {
    const double sum = A[hi - 1][hi - 1] + A[hi][hi];
    const double prod = A[hi - 1][hi - 1] * A[hi][hi] - A[hi - 1][hi] * A[hi][hi - 1];
    double v[3];
    for (int k = 0; k < 3; ++k) {
      double x = 0;
      for (int j = lo; j <= lo + 1; ++j) x += A[lo + k][j] * A[j][lo];
      v[k] = x - sum * A[lo + k][lo];
    }
    v[0] += prod;
    const double r1 = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    if (!(r1 >= 1e-8)) return false;
    const double c1 = v[0] / r1, s1 = -v[1] / r1;
    const double v0 = c1 * v[0] - s1 * v[1];
    const double r2 = std::sqrt(v0 * v0 + v[2] * v[2]);
    if (!(r2 >= 1e-8)) return false;
    const double c2 = v0 / r2, s2 = -v[2] / r2;
    RotateBoth(lo, lo + 1, c1, s1, lo, hi);
    RotateBoth(lo, lo + 2, c2, s2, lo, hi);
    // Chase the bulge back to tridiagonal form. Entries further than three
    // rows from a rotated line are zero, so the lines are rotated only that
    // far.
    for (int i = lo; i <= hi - 2; ++i)
      for (int k = i + 2; k <= std::min(i + 3, hi); ++k) {
        const double w = A[k][i];
        if (!(std::fabs(w) > 1e-19)) continue;
        const double vv = A[i + 1][i];
        const double r = std::sqrt(vv * vv + w * w);
        Rotate(i, k, vv / r, -w / r, std::min(hi, k + 3), false);
      }
    for (int k = 2; k <= hi; ++k) {
      VectRPtr r = A[k - 1];
      r[k] = A[k][k - 1];
      for (int j = k + 1; j <= std::min(n, k + 4); ++j) r[j] = 0;
    }
    return true;
  }

  static constexpr int kLinesPerWorker = 100;

  int n;
  MatrRPtr A;
  base::TProcessIndicator* Progress;
  std::vector<double> cs, ss;
  // The column being cleared: the rows of its rotations with their cosines
  // and sines, line i + 1 gathered, and per row k the count of rotations in
  // rows above it.
  int workers = 1;
  TShareTiming timing;

 public:
  bool WorkersLate = false;  // sharing was given up in this solve

 private:
  std::vector<int> act;
  std::vector<double> ac, as, L;
  std::vector<int> before;
};


// The stored rotations, from the last to the first, applied to the vectors
// of Modes. A panel of vectors at a time is laid out component by component,
// so that a rotation updates two short contiguous rows and the store is read
// once per panel; every vector goes through the operations of
// ApplyQRTransforms in the same order. The panels are shared among the
// workers when there are several.
class TPanelTransform {
 public:
  static constexpr size_t kPanel = 32;

  TPanelTransform(int N, MatrRPtr Vectors, const std::vector<int>& Modes, const TQRTransformArray& Rotations)
      : n(N), EV(Vectors), modes(Modes), rot(Rotations) {}

  int Panels() const { return int((modes.size() + kPanel - 1) / kPanel); }

  // Panels first..last; the bar, when given, moves after each panel.
  void Run(int first, int last, base::TProcessIndicator* Progress = nullptr) {
    std::vector<double> X((size_t(n) + 1) * kPanel, 0.0);
    for (int p = first; p <= last; ++p) {
      const size_t p0 = size_t(p) * kPanel;
      const size_t width = std::min(kPanel, modes.size() - p0);
      for (size_t v = 0; v < width; ++v) {
        VectRPtr x = EV[modes[p0 + v]];
        for (int r = 1; r <= n; ++r) X[size_t(r) * kPanel + v] = x[r];
      }
      for (auto it = rot.rbegin(); it != rot.rend(); ++it) {
        double* xj = &X[size_t(it->_j) * kPanel];
        double* xi = &X[size_t(it->_i) * kPanel];
        const double c = it->_c, s = it->_s;
        for (size_t v = 0; v < kPanel; ++v) {
          const double a = xj[v], b = xi[v];
          xj[v] = a * c + b * s;
          xi[v] = -a * s + b * c;
        }
      }
      for (size_t v = 0; v < width; ++v) {
        VectRPtr x = EV[modes[p0 + v]];
        for (int r = 1; r <= n; ++r) x[r] = X[size_t(r) * kPanel + v];
      }
      if (Progress) Progress->SetPBPosition(modes[p0 + width - 1]);
    }
  }

  static void Job(void* Self, int First, int Last) { static_cast<TPanelTransform*>(Self)->Run(First, Last); }

 private:
  int n;
  MatrRPtr EV;
  const std::vector<int>& modes;
  const TQRTransformArray& rot;
};

void ShowPlainMessage(const std::string& Text) {
  base::ShowProgramMessage(Text, base::mtCustom, base::TMsgDlgButtons{base::mbOK}, 0, false);
}

// Inverse iteration on the tridiagonal matrix (a, b) for the wanted modes.
class TInverseIteration {
 public:
  TInverseIteration(int N, const std::vector<double>& A, const std::vector<double>& B, VectRPtr Ev,
                    const std::vector<int>& Mult, MatrRPtr Vectors, bool Messages)
      : n(N), a(A), b(B), ev(Ev), mult(Mult), EV(Vectors), ShowMessages(Messages) {
    D.assign(size_t(n) + 1, 0.0);
    l.assign(size_t(n) + 1, 0.0);
    double norm = 0;
    for (int t = 1; t <= n; ++t) norm = std::max(norm, std::fabs(a[size_t(t)]) + 2 * std::fabs(b[size_t(t)]));
    tiny = std::max(norm, 1e-300) * 1e-15;
    old.assign(size_t(n) + 1, 0.0);
    y.assign(size_t(n) + 1, 0.0);
  }

  // Computes the vectors of modes 1..nv; Done marks the modes that got one.
  void Run(int nv, base::TProcessIndicator* Progress) {
    Done.assign(size_t(n) + 1, 0);
    if (nv < 1) return;
    if (n == 1) {
      if (!EV[1]) AllocVec(EV[1], 1);
      EV[1][1] = 1;
      Done[1] = 1;
      ++Computed;
      return;
    }
    for (int k = 1; k <= nv;) {
      const int m = mult[size_t(k)];
      if (m == 0) {
        ++k;
        continue;
      }
      if (Progress) Progress->SetPBPosition(k);
      Group(k, std::min(m, nv - k + 1));
      k += m;
    }
  }

  int Computed = 0;
  std::vector<char> Done;

 private:
  void Group(int k, int m) {
    int restarts = -1;
    double bestErr = 1e10;
    std::vector<double> best;
    int bestPos = 0;
    used.clear();
    int groupCount = 0;
    int mode = k;
    for (;;) {
      ++restarts;
      VectRPtr& xv = EV[mode];
      if (!xv) AllocVec(xv, n);
      VectRPtr x = xv;
      std::fill_n(&x[1], n, 0.0);
      const double lambda = ev[mode];
      Factorise(lambda);
      const int p = StartPosition();
      x[p] = 1;
      BackSubstitute(x);
      NormalizeByMaxComponent(n, x);
      if (groupCount > 0) Orthogonalise(x, k, groupCount);
      Iterate(x, p, k, groupCount);
      double err = Error(x, lambda);
      const double mag = std::fabs(lambda);
      const bool accepted = (mag > 1 && err <= 1e-6) || (mag < 1 && err <= 1e-4) || mag == 1;
      if (!accepted) {
        if (restarts < n && restarts < 30) {
          if (err < bestErr) {
            bestErr = err;
            best.assign(&x[1], &x[1] + n);
            bestPos = p;
          }
          used.push_back(p);
          continue;
        }
        if (ShowMessages) Message(mode, lambda, err);
        if (!best.empty()) std::copy(best.begin(), best.end(), &x[1]);
        (void)bestPos;
        err = 0;
        if (groupCount > 0) Orthogonalise(x, k, groupCount);
      }
      if (groupCount > 0 && std::fabs(Dot(x, EV[mode - 1])) > 1) {
        used.push_back(p);
        if (restarts < 61) continue;
        if (ShowMessages) Message(mode, lambda, err);
      }
      Done[size_t(mode)] = 1;
      ++Computed;
      ++groupCount;
      if (groupCount >= m) return;
      used.push_back(p);
      ++mode;
      bestErr = 1e10;
      best.clear();
      if (restarts > 60) {
        if (ShowMessages) Message(mode, ev[mode], err);
        return;
      }
    }
  }

  // T - lambda I = L D L^T. A pivot that is exactly zero becomes a tiny
  // multiple of the matrix's size: with a zero pivot the factorisation would
  // drop the coupling to the next row, and the iteration would settle on a
  // unit vector that passes the check without being an eigenvector (the
  // middle mode of an odd-order Toeplitz matrix, for one).
  void Factorise(double lambda) {
    auto pivot = [&](double d) { return d != 0 ? d : tiny; };
    D[1] = pivot(a[1] - lambda);
    for (int t = 1; t < n; ++t) {
      l[size_t(t)] = b[size_t(t)] / D[size_t(t)];
      D[size_t(t) + 1] = pivot(a[size_t(t) + 1] - lambda - D[size_t(t)] * l[size_t(t)] * l[size_t(t)]);
    }
  }

  int StartPosition() const {
    int p = 0;
    double smallest = 1e100;
    for (int t = 1; t <= n; ++t) {
      if (std::find(used.begin(), used.end(), t) != used.end()) continue;
      if (std::fabs(D[size_t(t)]) < smallest) {
        smallest = std::fabs(D[size_t(t)]);
        p = t;
      }
    }
    if (p == 0) {  // every position used: the smallest pivot again
      smallest = std::numeric_limits<double>::infinity();
      for (int t = 1; t <= n; ++t)
        if (std::fabs(D[size_t(t)]) < smallest || p == 0) {
          smallest = std::fabs(D[size_t(t)]);
          p = t;
        }
    }
    return p;
  }

  void BackSubstitute(VectRPtr x) const {
    for (int t = n - 1; t >= 1; --t) x[t] -= l[size_t(t)] * x[t + 1];
  }

  void Iterate(VectRPtr x, int p, int k, int groupCount) {
    double change = 1;
    int iterations = 0;
    while ((change > 0 && change < 1.5 && iterations < 10) || iterations < n / 80) {
      for (int t = 1; t <= n; ++t) old[size_t(t)] = x[t];
      for (int t = 1; t < n; ++t) x[t + 1] -= l[size_t(t)] * x[t];
      for (int t = 1; t <= n; ++t) {
        if (D[size_t(t)] != 0)
          x[t] /= D[size_t(t)];
        else
          x[t] = t == p ? 1e30 : 0.0;
      }
      BackSubstitute(x);
      if (NormalizeByMaxComponent(n, x) == 0) break;
      if (groupCount > 0) {
        if (!Orthogonalise(x, k, groupCount)) break;
      }
      change = 0;
      for (int t = 1; t <= n; ++t) change = std::max(change, std::fabs(x[t] - old[size_t(t)]));
      ++iterations;
      if (change == 0 && iterations >= 3) break;
    }
  }

  double Error(VectRPtr x, double lambda) {
    for (int t = 1; t <= n; ++t) {
      double s = a[size_t(t)] * x[t];
      if (t > 1) s += b[size_t(t) - 1] * x[t - 1];
      if (t < n) s += b[size_t(t)] * x[t + 1];
      y[size_t(t)] = s;
    }
    int r = 0;
    double big = 0;
    for (int t = 1; t <= n; ++t)
      if (std::fabs(x[t]) > big) {
        big = std::fabs(x[t]);
        r = t;
      }
    const double estimate = r ? y[size_t(r)] / x[r] : 0.0;
    double err = std::fabs(lambda - estimate);
    if (std::fabs(lambda) > 1) err /= std::fabs(lambda);
    return err;
  }

  double Dot(VectRPtr u, VectRPtr v) const {
    double s = 0;
    for (int t = 1; t <= n; ++t) s += u[t] * v[t];
    return s;
  }

  // Against the group's previous vectors (modes k .. k + g - 1).
  bool Orthogonalise(VectRPtr x, int k, int g) {
    w.assign(size_t(g), 0.0);
    for (int q = 0; q < g; ++q) {
      VectRPtr v = EV[k + q];
      const double vv = Dot(v, v);
      w[size_t(q)] = vv != 0 ? Dot(x, v) / vv : 0.0;
    }
    for (int q = 0; q < g; ++q) {
      VectRPtr v = EV[k + q];
      for (int t = 1; t <= n; ++t) x[t] -= w[size_t(q)] * v[t];
    }
    return NormalizeByMaxComponent(n, x) != 0;
  }

  void Message(int k, double lambda, double err) {
    ShowPlainMessage("Cannot compute the eigenvector " + IntToStr(k) + ", Frequency=" + FloatToStr(lambda) +
                     " Error = " + FloatToStr(err));
  }

  int n;
  const std::vector<double>& a;
  const std::vector<double>& b;
  VectRPtr ev;
  const std::vector<int>& mult;
  MatrRPtr EV;
  bool ShowMessages;
  std::vector<double> D, l, old, y, w;
  std::vector<int> used;
  double tiny = 1e-300;
};

}  // namespace

bool QREigenSolve(int n, VectRPtr Eigenvalues, MatrRPtr A, MatrRPtr EV, bool CalcVectors, int* nVectors,
                  double* MaxFrequency, bool ShowMessages, base::TProcessIndicator* Progress,
                  TQRTransformPtr Rotations) {
  if (n <= 0) {
    if (CalcVectors && nVectors) *nVectors = 0;
    return true;
  }
  TWorkerSession session;
  LAThreadsSuspended = true;
  bool useWorkers = false;
  if (LAUseThreads && LAThreadCount > 0 && session.Lock.owns_lock()) {
    CreateLAThreads(LAThreadCount);
    for (auto& w : LAThreads()) w->A = A;
    useWorkers = LAThreads().size() > 1;
    if (useWorkers && QRSkipSolves > 0) {
      --QRSkipSolves;
      useWorkers = false;
    }
    session.Active = useWorkers;
  }
  TQRTransformArray local;
  TQRTransformArray* store = CalcVectors ? (Rotations ? Rotations : &local) : nullptr;
  if (store) store->clear();

  if (store) {
    // Room for every rotation a full matrix makes, within reason, so that
    // the store is not copied while it grows.
    const int64_t most = int64_t(n - 1) * (n - 2) / 2;
    store->reserve(size_t(std::clamp<int64_t>(most, 0, int64_t(1) << 22)));
  }
  TQRSolver solver(n, A, Progress);
  solver.Reduce(store, useWorkers);
  if (useWorkers) {
    if (solver.WorkersLate) {
      QRSkipSpan = std::clamp(QRSkipSpan * 2, 8, 256);
      QRSkipSolves = QRSkipSpan;
    } else {
      QRSkipSpan = 0;
    }
  }
  if (!CalcVectors || Rotations) session.StopAll();  // else they share the back-transformation
  if (store) store->shrink_to_fit();

  const bool converged = solver.Iterate(Eigenvalues);
  if (!converged) {
    for (int i = 1; i <= n; ++i) Eigenvalues[i] = std::numeric_limits<double>::quiet_NaN();
    if (CalcVectors && nVectors) *nVectors = 0;
    return false;
  }
  std::sort(&Eigenvalues[1], &Eigenvalues[1] + n);
  std::vector<int> mult(size_t(n) + 1, 0);
  for (int i = 1; i <= n;) {
    int j = i + 1;
    while (j <= n && QREigenvaluesEqual(Eigenvalues[i], Eigenvalues[j])) ++j;
    mult[size_t(i)] = j - i;
    i = j;
  }
  if (!CalcVectors) return true;

  int nv = nVectors ? *nVectors : -1;
  const double maxFreq = MaxFrequency ? *MaxFrequency : -1;
  if (nv == -1 && maxFreq == -1) {
    nv = n;
  } else if (maxFreq > 0) {
    const double omega2 = (kTwoPi * maxFreq) * (kTwoPi * maxFreq);
    int below = 0;
    while (below < n && Eigenvalues[below + 1] < omega2) ++below;
    if (nv < below)
      nv = below;
    else if (MaxFrequency && nv >= 1 && nv <= n)
      *MaxFrequency = std::sqrt(std::max(Eigenvalues[nv], 0.0)) / kTwoPi;
  }
  nv = std::clamp(nv, 0, n);

  int oldMax = 0;
  if (Progress) {
    oldMax = Progress->Max();
    Progress->SetSubProcess(base::LocalisedStrings(1984));
    Progress->SetProcessText(base::LocalisedStrings(1982));
    Progress->SetMax(nv);
    Progress->SetPBPosition(0);
  }
  TInverseIteration inverse(n, solver.a, solver.b, Eigenvalues, mult, EV, ShowMessages);
  try {
    inverse.Run(nv, Progress);
  } catch (...) {
    // An exception ends the inverse iteration quietly: the vectors computed
    // so far stay, and only they are counted.
  }
  if (Progress) Progress->SetMax(oldMax);
  if (!Rotations && store) {
    std::vector<int> modes;
    for (int k = 1; k <= nv; ++k)
      if (size_t(k) < inverse.Done.size() && inverse.Done[size_t(k)]) modes.push_back(k);
    TPanelTransform panels(n, EV, modes, *store);
    const int count = panels.Panels();
    if (Progress) Progress->SetPBPosition(0);
    // A panel is worth handing over when the store is long.
    const int parts = int64_t(store->size() * TPanelTransform::kPanel) >= LASharedWorkPerPart ? count : 1;
    if (session.Active && parts > 1 && !solver.WorkersLate) {
      ShareAmongWorkers(&TPanelTransform::Job, &panels, 0, count - 1, parts, [](int) { return 1.0; });
    } else {
      panels.Run(0, count - 1, Progress);
    }
    if (Progress) Progress->SetPBPosition(nv);
  }
  session.StopAll();
  if (nVectors) *nVectors = inverse.Computed;
  return true;
}

}  // namespace zq::numerics
