#pragma once
// Factorisation and substitution kernels over 1-based row-pointer matrices:
// the profile (skyline) Cholesky solvers of symmetric positive definite
// systems with their parallel workers, the small dense Cholesky and LU
// kernels, and the profile LU solvers of unsymmetric systems, real and
// complex.
//
// Symmetric matrices are held by their lower triangle: row i is read and
// written only at columns 1..i. A profile gives for each row i its first
// column First[i] (rows hold meaningful values at First[i]..i only) and for
// each column j the last row Last[j] whose profile reaches it. A row may be a
// full array or only the block of its profile; the kernels never read a row
// left of its start. Failure is reported through the Status argument, never
// by an exception: 0 success, 1 a pivot too small while factorising, 2 a
// diagonal too small while substituting (multi-vector solves).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "numerics/DyxSt.h"

namespace zq::base {
class TProcessIndicator;
}

namespace zq::numerics {

using base::TProcessIndicator;

// ---------------------------------------------------------------- profiles

// First[i] := the smallest j < i with A[i][j] != 0, else i (full rows).
void RowProfileStarts(MatrRPtr A, int n, VectIPtr First);
// Last[i] := the largest j > i with A[j][i] != 0, else i (full rows).
void PatternColumnEnds(MatrRPtr A, int n, VectIPtr Last);
// Last[j] := the last row whose profile First reaches column j.
void ProfileColumnEnds(int n, VectIPtr First, VectIPtr Last);
// Dst[j] := the start of the last row that reaches column j.
void SpreadProfileStarts(int n, VectIPtr Src, VectIPtr Dst);

// ------------------------------------------------------- profile Cholesky

// In-place A = L * L^T within the profile. A pivot at or below 1e-17 sets
// Status 1 and zeroes its column; the factorisation goes on to the end.
// Progress, when given, moves every tenth row.
void ProfileCholeskyDecompose(MatrRPtr A, int n, int& Status, VectIPtr First, VectIPtr Last,
                              TProcessIndicator* Progress = nullptr);
// Columns are factorised in panels of this many where the rows below reach
// all of them.
constexpr int kCholeskyPanel = 8;
// Rows From..To below the panel of columns p .. p + kCholeskyPanel - 1,
// whose own rows are factorised: each row's entries in the panel's columns.
// The rows are independent of one another, and every entry is computed the
// same way whichever rows one call gets.
void PanelRowsBelow(MatrRPtr A, VectIPtr First, VectIPtr Last, int p, int From, int To);
// Shares out the rows below the panels (PanelRowsBelow over From..To, in
// parts). A split may hold back rows that no panel's own rows need before
// the next call of Before with a panel reaching them: Before comes ahead of
// each panel's own rows, Flush before anything else reads the rows below
// (a column outside the panels, a failed pivot, the end).
class TPanelRowsSplit {
 public:
  virtual ~TPanelRowsSplit() = default;
  virtual void Before(int p) = 0;
  virtual void Sweep(MatrRPtr A, VectIPtr First, VectIPtr Last, int p, int From, int To) = 0;
  virtual void Flush() = 0;
};
// The same column by column; with StopAtFailure a failed pivot ends it at
// its column (the columns before it complete, nothing from it on touched)
// instead of clearing that column and going on. Split, when given, does the
// rows below each panel.
void ProfileCholeskyColumns(MatrRPtr A, int n, int& Status, VectIPtr First, VectIPtr Last,
                            TProcessIndicator* Progress, bool StopAtFailure, TPanelRowsSplit* Split = nullptr);
// Solves A x = b in place, factorising first unless Decomposed (in parallel
// while the worker pool holds workers).
void ProfileCholeskySolve(MatrRPtr A, VectRPtr b, int n, int& Status, VectIPtr First, VectIPtr Last,
                          bool Decomposed);
// Solves for NRhs (1..3) right-hand sides in place, factorising first unless
// Decomposed (in parallel while the worker pool holds workers).
void ProfileCholeskySolveMulti(MatrRPtr A, const Vec3RPtr& B, int n, int NRhs, int& Status, VectIPtr First,
                               VectIPtr Last, bool ComputeLast, bool Decomposed);
// The substitution part for a factorised matrix; sets Status only to 2.
void ProfileCholeskySubstituteMulti(MatrRPtr A, const Vec3RPtr& B, int n, int NRhs, int& Status, VectIPtr First,
                                    VectIPtr Last, bool ComputeLast);

// ------------------------------------------------------ dense Cholesky, LU

// In-place L * L^T of lower-triangle rows, skipping zero entries; a pivot
// not above Eps sets Status 1 and zeroes its column.
void CholeskyDecompose(MatrRPtr A, int n, int& Status, double Eps);
// The same without zero skipping, pivot threshold 1e-12.
void DenseCholeskyDecompose(MatrRPtr A, int n, int& Status);
void DenseCholeskySolve(MatrRPtr A, VectRPtr b, int n, int& Status, bool Decomposed);
// L b' = b in place; First null means rows from column 1.
void ForwardSubstitution(MatrRPtr L, VectRPtr b, int n, VectIPtr First);
// L^T x = b in place; with both profile arrays only the reaching rows count.
void BackSubstitution(MatrRPtr L, VectRPtr b, int n, VectIPtr First, VectIPtr Last);

// Doolittle LU without pivoting of full rows; a zero pivot sets Status 1 and
// stops at once.
void DenseLUDecompose(MatrRPtr A, int n, int& Status);
void DenseLUSolve(MatrRPtr A, VectRPtr b, int n, int& Status);
void DenseLUSubstitute(MatrRPtr A, VectRPtr b, int n);
// Solves (L U)^T x = b.
void DenseLUTransposedSubstitute(MatrRPtr A, VectRPtr b, int n);
void UnitLowerForward(MatrRPtr A, VectRPtr b, int n);
void UpperBackward(MatrRPtr A, VectRPtr b, int n);

// -------------------------------------------------------- profile LU

// LU without pivoting inside the profile: RowStart[i] is the first column of
// row i left of the diagonal, ColStart[j] the first row of column j above it,
// RowEnd[i] (optional) the last column of row i. A zero pivot sets Status 1,
// becomes 1 and clears the reached part of its column; the rest goes on.
void ProfileLUDecompose(MatrRPtr A, int n, int& Status, VectIPtr RowStart, VectIPtr ColStart);
void ProfileLUSolve(MatrRPtr A, const Vec3RPtr& B, int n, int NRhs, int& Status, VectIPtr RowStart,
                    VectIPtr ColStart, VectIPtr RowEnd, bool ComputeProfile, bool Decompose);
// The complex forms: real and imaginary parts in two row arrays of the same
// shape. With Regularise a pivot of modulus 0 gets the real part 1e-12.
void ComplexProfileDecompose(MatrRPtr Re, MatrRPtr Im, int n, int& Status, VectIPtr RowStart, VectIPtr ColStart,
                             bool UnitUpper, bool Regularise);
// A division by zero during the solve is reported once per call.
void ComplexProfileSolve(MatrRPtr Re, MatrRPtr Im, const Vec3RPtr& BRe, const Vec3RPtr& BIm, int n, int NRhs,
                         int& Status, VectIPtr RowStart, VectIPtr ColStart, VectIPtr RowEnd, bool ComputeProfile,
                         bool Decompose, bool UnitUpper, bool SkipForward);

// ------------------------------------------------- parallel Cholesky workers

// scsRunning: a worker has taken up the decomposition it was given; until
// then the caller may take the stage back.
enum TSimCholeskyStage : int32_t { scsWait, scsDecomposition, scsForwardTrace, scsBackTrace, scsQuit, scsRunning };

class TCholeskyThreadPool;

// One parallel factorisation as its workers see it. The caller factorises
// each panel's own rows, cuts the rows below into parts of about equal work
// and publishes them as numbered claims; the caller and the workers claim
// parts one at a time, and the caller goes on to the next panel once every
// claim is done. Claims are numbered across the whole run, so a worker that
// comes late finds nothing left of a finished panel.
struct TCholeskyRun {
  static constexpr int kMaxParts = 16;
  MatrRPtr A;
  VectIPtr First, Last;
  int Workers = 1;
  // The current group: its panels' first columns and last rows reached, the
  // claim number of its part 0, and part j's rows Cut[j] .. Cut[j + 1] - 1.
  static constexpr int kMaxPanels = 8;
  int Panels = 0;
  int P[kMaxPanels] = {}, Below[kMaxPanels] = {};
  int64_t PartBase = 0;
  int Cut[kMaxParts + 1] = {};
  alignas(64) std::atomic<int64_t> Limit{0};  // claims published
  alignas(64) std::atomic<int64_t> Claimed{0};
  alignas(64) std::atomic<int64_t> Done{0};
  alignas(64) std::atomic<bool> Over{false};
  std::atomic<int64_t> WorkerParts{0};  // parts done by the workers' threads
};

// Worker t's part of the run: claims until the caller ends the run.
void SweepPanels(TCholeskyRun& R, int t);

// One worker of the pool. Worker 0 never gets a thread: the calling thread
// does its share. The other workers run on their own threads; between
// stages they spin a little, then park until the next stage is set.
class TSimCholeskyThread {
 public:
  explicit TSimCholeskyThread(MatrRPtr hA);
  ~TSimCholeskyThread();
  TSimCholeskyThread(const TSimCholeskyThread&) = delete;
  TSimCholeskyThread& operator=(const TSimCholeskyThread&) = delete;

  TSimCholeskyStage SimCholeskyStage() const { return fSimCholeskyStage.load(std::memory_order_acquire); }
  // Publishes the work fields written before it and wakes a parked worker.
  void SetSimCholeskyStage(TSimCholeskyStage Value);
  bool ShouldTerminate() const { return fShouldTerminate.load(std::memory_order_acquire); }
  void SetShouldTerminate(bool Value) { fShouldTerminate.store(Value, std::memory_order_release); }

  // Returns once the worker is back at scsWait.
  void WaitUntilIdle();
  // Takes back a decomposition stage the worker has not taken up yet; false
  // when it has (or was not given one).
  bool Revoke();
  // Starts the worker's thread (workers 1 and up).
  void Start();
  bool Running() const { return fThread.joinable(); }
  // The worker's thread sleeps until its next stage.
  bool Parked() const { return fParked.load(std::memory_order_acquire); }
  // One pass of the worker's loop: the current stage's work, then scsWait.
  void RunStage();

  int ThreadIndex = 0;
  MatrRPtr A;
  int iStep = 1;  // the number of threads sharing the current run
  int Size = 0;
  // The pivot row and the current column's start and end; the worker keeps
  // them in registers while it works, these stay unused.
  VectRPtr ai;
  int indhori = 0;
  int indverti = 0;
  VectIPtr IndVert;
  VectIPtr IndHor;

 private:
  void Execute();
  // The stage and the run it concerns share one cache line.
  alignas(64) std::atomic<TSimCholeskyStage> fSimCholeskyStage{scsWait};

 public:
  int i = 0;                    // unused: the rows flow without a column hand-over
  TCholeskyRun* Run = nullptr;  // the factorisation of the current stage

 private:
  alignas(64) std::atomic<bool> fShouldTerminate{false};
  std::atomic<bool> fParked{false};
  std::thread fThread;
};

class TCholeskyThreadPool {
 public:
  TCholeskyThreadPool() = default;
  ~TCholeskyThreadPool();
  TCholeskyThreadPool(const TCholeskyThreadPool&) = delete;
  TCholeskyThreadPool& operator=(const TCholeskyThreadPool&) = delete;

  // Rebuilds the pool with min(n, ProcessorCount) workers (empty for n <= 0),
  // the pace guard on; waits for a factorisation that is using the pool.
  void SetCount(int n);
  int Count() const { return int(fWorkers.size()); }
  TSimCholeskyThread& Worker(int k) { return *fWorkers[size_t(k)]; }
  // Factorisations handed to the workers since the pool was sized.
  int64_t SharedRuns() const { return fSharedRuns.load(std::memory_order_relaxed); }
  // Parts of the rows below panels done by the workers' threads (not the
  // caller's) since the pool was sized.
  int64_t WorkerParts() const { return fWorkerParts.load(std::memory_order_relaxed); }
  // With the guard off, every factorisation worth sharing is shared, never
  // left to the caller for the workers' pace (tests); on by default.
  void SetPaceGuard(bool On) {
    std::lock_guard<std::mutex> lock(fUse);
    fPaceGuard = On;
  }

 private:
  friend void ProfileCholeskyDecomposeParallel(MatrRPtr, int, int&, VectIPtr, VectIPtr, TCholeskyThreadPool*);
  std::mutex fUse;  // held by the factorisation that drives the pool
  // Factorisations still left to the caller alone after the workers were
  // late, and the length of the last such span.
  int fSkipRuns = 0, fSkipSpan = 0;
  // The last factorisation the caller did alone while the pool held
  // workers: the order and profile size, and its time (the pace the workers
  // must beat).
  int fAloneN = 0;
  int64_t fAloneElements = 0;
  double fAloneSeconds = 0;
  std::atomic<int64_t> fSharedRuns{0};
  std::atomic<int64_t> fWorkerParts{0};
  bool fPaceGuard = true;
  std::vector<std::unique_ptr<TSimCholeskyThread>> fWorkers;
};

// The program's pool; empty until sized.
TCholeskyThreadPool& CholeskyThreads();
void SetCholeskyThreadCount(int n);

// The parallel form of ProfileCholeskyDecompose (no progress window), with
// the same arithmetic for every element: the rows below each panel of
// columns are shared out, so the factor is the same to the bit with any
// number of workers. A pivot at or below 1e-17 sets Status 1 and stops
// the factorisation at that column: the columns before it are factorised, it
// and the later ones are left as they were. Pool null means the program's
// pool; a pool that is empty, or in use by another factorisation, leaves the
// work to the sequential routine. A pool of one, a profile whose rows are
// short on average (under 48 elements left of the diagonal), fewer than 64
// rows a worker, the first matrix of its order and profile size (timed
// alone), and the runs after one that went less than a tenth faster than
// that run on the caller alone (while the pace guard is on). Parts
// that no worker has claimed are done by the caller, so workers that do not
// wake up in time are not waited for.
void ProfileCholeskyDecomposeParallel(MatrRPtr A, int n, int& Status, VectIPtr First, VectIPtr Last,
                                      TCholeskyThreadPool* Pool = nullptr);

// Sum of a[k] * b[k], k = 0..Count - 1: the inner product every kernel here
// uses, so that all paths give the same rounding.
double ProfileDot(const double* a, const double* b, int Count);

}  // namespace zq::numerics
