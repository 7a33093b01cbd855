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

// The inner products of the profile solvers (ProfileDot) are built for two
// processor levels and chosen at load time; a routine whose sums must round
// as theirs do is built and chosen the same way. Under ThreadSanitizer the
// chooser would run before the sanitizer's own start, so that build keeps
// one plain version.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define ZQ_PROFILE_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define ZQ_PROFILE_CLONES
#endif

// The product a * b rounded on its own, never fused into the sum it goes to.
inline double RoundedProduct(double a, double b) {
  double p = a * b;
#if defined(__GNUC__) && defined(__x86_64__)
  __asm__("" : "+x"(p));
#endif
  return p;
}

// Sum of the Count single products a[k] * b[k] from 0, in order, as
// ProfileDot adds the products past its blocks of eight: each product
// rounded before it is added, except the last of an odd count, which is
// multiplied and added in one rounding where the processor has the
// instruction for it (in a ZQ_PROFILE_CLONES routine, as in ProfileDot).
inline double SingleProducts(const double* a, const double* b, int Count) {
  double t = 0;
  const int paired = Count & ~1;
  for (int k = 0; k < paired; ++k) t += RoundedProduct(a[k], b[k]);
  if (paired < Count) t += a[paired] * b[paired];
  return t;
}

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
// Progress, when given, moves every tenth row. Where at least 256 rows at
// the end all start at one column and reach the last row (a full matrix of
// that order, say), and the processor has registers of eight lanes, their
// columns are summed in another order than the column routine's: the
// factor agrees with ProfileCholeskyColumns's to rounding there, and to the
// bit everywhere else.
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
// The panel's own rows: columns p .. End - 1 of rows p .. End - 1, column by
// column (the columns before p finished in those rows). Returns 0, or the
// column whose pivot is at or below 1e-17 (the columns before it done,
// nothing from it on touched).
int PanelOwnRows(MatrRPtr A, VectIPtr First, VectIPtr Last, int p, int End);
// Rows From..To in the columns p .. Upto - 1 entry by entry (the rows above
// finished in those columns, the rows' own earlier columns too).
void PanelColumnsBelow(MatrRPtr A, VectIPtr First, VectIPtr Last, int p, int Upto, int From, int To);
// The same column by column, every entry's products summed as ProfileDot
// sums them; with StopAtFailure a failed pivot ends it at
// its column (the columns before it complete, nothing from it on touched)
// instead of clearing that column and going on.
// With FullTails a long full tail goes as in ProfileCholeskyDecompose.
void ProfileCholeskyColumns(MatrRPtr A, int n, int& Status, VectIPtr First, VectIPtr Last,
                            TProcessIndicator* Progress, bool StopAtFailure, bool FullTails = false);
// Whether ProfileCholeskyDecompose sums the rows at the end in the order of
// its kernel for long full tails (on this processor).
bool ProfileHasLongFullTail(int n, VectIPtr First, VectIPtr Last);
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

// One lane of a parallel factorisation, on a cache line of its own. The
// thread holding it (Held 1) takes its next step; the others read Next to
// see whether that step is ready.
struct alignas(64) TCholeskyLane {
  std::atomic<int> Held{0};
  // The column block of the lane's next step (-1: the first), or the
  // largest int once the lane is over.
  std::atomic<int> Next{-1};
  // 1 after another thread took a step of the lane, until the lane's own
  // thread takes one again.
  std::atomic<int> Away{0};
  // The step whose first row block and diagonal block were done ahead
  // (read and written by the holder only).
  int Ahead = -2;
};

// One parallel factorisation as its workers see it. Rows and columns go in
// blocks of kCholeskyPanel (block b: rows and columns 8b + 1 .. 8b + 8), and
// row block R belongs to lane R mod Lanes for the whole run. A lane takes
// the column blocks in order: for column block P it waits until the
// diagonal block P is factorised, then gives each of its row blocks below
// the entries in P's columns; when it owns row block P + 1 it does that
// block first and factorises its diagonal block at once, which lets the
// other lanes go on to P + 1. Lane k is the home of thread k (the caller's
// is lane 0), which takes its steps as soon as they are ready, so a row
// mostly stays with one thread (and its cache) from its first entry to its
// diagonal; a thread with nothing ready takes the ready steps of a lane
// whose own thread has not come for them a while (asleep, or taken off its
// processor), and sooner once it has done so, until that thread takes a
// step of its lane again. The hand-overs are the count of finished diagonal
// blocks and a lane's hold; every entry is formed by one thread in the
// sequential order, so it is the sequential routine's to the bit whichever
// thread forms it.
struct TCholeskyRun {
  MatrRPtr A;
  VectIPtr First, Last;
  int n = 0;
  int Blocks = 0;  // blocks of rows (and of columns)
  int Lanes = 1;
  // Per column block, the last row block that reaches one of its columns.
  std::vector<int> Below;
  std::unique_ptr<TCholeskyLane[]> LaneStates;  // Lanes of them
  // Diagonal blocks 0 .. Ready - 1 factorised; a high bit added once one
  // failed, at the column in Failed.
  alignas(64) std::atomic<int> Ready{0};
  alignas(64) std::atomic<int> Failed{0};
  alignas(64) std::atomic<int> LanesDone{0};
  std::atomic<int64_t> WorkerParts{0};  // row blocks done by the workers' threads
  std::atomic<int64_t> Taken{0};        // steps taken from a lane by another thread
  // Tests: the thread of lane StallWorker sleeps StallMicros once it has
  // taken StallAfter steps (a thread taken off its processor in the run).
  int StallWorker = -1, StallAfter = 0, StallMicros = 0;
};

// Worker Thread's part of the run: its own lane's steps, and those of late
// threads' lanes, until every lane is over.
void RunLanes(TCholeskyRun& R, int Thread);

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
  // Blocks of rows below a column block done by the workers' threads (not
  // the caller's) since the pool was sized.
  int64_t WorkerParts() const { return fWorkerParts.load(std::memory_order_relaxed); }
  // Lane steps taken by a thread other than the lane's own since the pool
  // was sized.
  int64_t TakenSteps() const { return fTakenSteps.load(std::memory_order_relaxed); }
  // Tests: in every shared run, the thread of lane Worker (0: the caller, k:
  // worker k, -1: none) sleeps Microseconds once it has taken AfterSteps
  // lane steps, as a thread taken off its processor would.
  void SetWorkerStall(int Worker, int AfterSteps, int Microseconds) {
    std::lock_guard<std::mutex> lock(fUse);
    fStallWorker = Worker;
    fStallAfter = AfterSteps;
    fStallMicros = Microseconds;
  }
  // With the guard off, every factorisation worth sharing is shared, never
  // left to the caller for the workers' pace (tests); on by default.
  void SetPaceGuard(bool On) {
    std::lock_guard<std::mutex> lock(fUse);
    fPaceGuard = On;
  }

 private:
  friend void ProfileCholeskyDecomposeParallel(MatrRPtr, int, int&, VectIPtr, VectIPtr, TCholeskyThreadPool*);
  std::mutex fUse;  // held by the factorisation that drives the pool
  // The pace guard's record of the matrices of one order and profile size:
  // the fastest run of the caller alone (since the first of that size, or
  // since the workers last lost a trial), the shared runs of the trial
  // under way and the fastest of them, the runs still left to the caller
  // after a lost trial, and the length of the last such span.
  int fGuardN = 0;
  int64_t fGuardElements = 0;
  double fAloneBest = 0;
  int fTrialRuns = 0;
  double fTrialBest = 0;
  int fSkipRuns = 0, fSkipSpan = 0;
  int fStallWorker = -1, fStallAfter = 0, fStallMicros = 0;
  std::atomic<int64_t> fSharedRuns{0};
  std::atomic<int64_t> fWorkerParts{0};
  std::atomic<int64_t> fTakenSteps{0};
  bool fPaceGuard = true;
  std::vector<std::unique_ptr<TSimCholeskyThread>> fWorkers;
};

// The program's pool; empty until sized.
TCholeskyThreadPool& CholeskyThreads();
void SetCholeskyThreadCount(int n);

// The parallel form of ProfileCholeskyDecompose (no progress window), with
// the same arithmetic for every element: blocks of rows are dealt to lanes
// and each entry is formed by one thread in the sequential order, so the
// factor is the sequential one to the bit with any number of workers. A
// matrix with a long full tail (ProfileHasLongFullTail) goes to the
// caller alone, whose kernel for it beats lanes summing in the column
// order, and gives the same factor as without the pool. A
// pivot at or below 1e-17 sets Status 1 and stops the factorisation at that
// column: the columns before it are factorised, it and the later ones are
// left as they were. Pool null means the program's pool; a pool that is
// empty, or in use by another factorisation, leaves the work to the
// sequential routine. The caller goes alone (in the sequential order,
// stopping at a failed pivot) with a pool of one; when the products per
// block of eight columns do not give two lanes half a microsecond of work
// each between hand-overs, or the order gives no two lanes 64 rows each;
// and, while the pace guard is on, for the first matrix of its order and
// profile size (timed alone) and for some runs after a trial of the
// workers whose fastest shared run went less than a tenth faster than the
// caller's fastest run alone. The lanes of workers that have not come when
// their steps are ready are taken by the threads that have.
void ProfileCholeskyDecomposeParallel(MatrRPtr A, int n, int& Status, VectIPtr First, VectIPtr Last,
                                      TCholeskyThreadPool* Pool = nullptr);

// Sum of a[k] * b[k], k = 0..Count - 1: the inner product every kernel here
// uses, so that all paths give the same rounding.
double ProfileDot(const double* a, const double* b, int Count);

}  // namespace zq::numerics
