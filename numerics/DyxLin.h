#pragma once
// The QR eigen solver of real symmetric matrices: reduction to tridiagonal
// form by plane rotations, implicit QR iterations with deflation, sorting
// with grouping of repeated values, and inverse iteration on the tridiagonal
// matrix with back-transformation of the vectors by the stored rotations.
// The rotation updates of the reduction and the back-transformation of mode
// vectors can be shared among TLAThread workers, driven by stages.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "numerics/DyxOArr.h"
#include "numerics/DyxSt.h"

namespace zq::base {
class TProcessIndicator;
}

namespace zq::numerics {

// One stored rotation of rows _i and _j.
struct QRTransformRec {
  int32_t _i = 0, _j = 0;
  double _s = 0, _c = 1;
};
using TQRTransformArray = std::vector<QRTransformRec>;
using TQRTransformPtr = TQRTransformArray*;

enum TQRSolverStage : int32_t { qrssWait, qrssHerrenberg1, qrssHerrenberg2, qrssTransfomModes, qrssQuit, qrssRange };

// The work of stage qrssRange: Job(Context, Index1, Index2).
using TLAJob = void (*)(void* Context, int First, int Last);

// One worker. Worker 0 never gets a thread: its stages run on the calling
// thread. The others spin briefly on their stage, then sleep until the next.
class TLAThread {
 public:
  explicit TLAThread(MatrRPtr hA);
  ~TLAThread();
  TLAThread(const TLAThread&) = delete;
  TLAThread& operator=(const TLAThread&) = delete;

  TQRSolverStage QRStage() const { return fQRStage.load(std::memory_order_acquire); }
  // Publishes the work fields written before it and wakes the worker.
  void SetQRStage(TQRSolverStage Value);
  bool ShouldTerminate() const { return fShouldTerminate.load(std::memory_order_acquire); }
  void SetShouldTerminate(bool Value) { fShouldTerminate.store(Value, std::memory_order_release); }

  // Starts the worker's thread when it has none running (workers 1 and up).
  void Start();
  // Asks a running thread to end and waits for it.
  void Stop();
  bool Running() const { return fThread.joinable(); }
  bool Parked() const { return fParked.load(std::memory_order_acquire); }
  // Does the current stage's work on Index1..Index2, then qrssWait.
  void RunStage();
  // Returns once the worker is back at qrssWait.
  void WaitUntilIdle();

  int Index = 0;
  MatrRPtr A;
  MatrRPtr EV;
  VectRPtr ai;
  int Index1 = 0, Index2 = -1;
  int i = 0, jp1 = 0;
  double C = 1, S = 0;
  TQRTransformPtr AQRTransformPtr = nullptr;
  int Size = 0;
  VectIPtr IndHorR;
  TIntArray* ComputedModes = nullptr;  // entry j - 1 for mode j
  TLAJob Job = nullptr;                // stage qrssRange
  void* JobContext = nullptr;
  base::TProcessIndicator* Process = nullptr;

 private:
  void Execute();
  alignas(64) std::atomic<TQRSolverStage> fQRStage{qrssWait};
  std::atomic<bool> fShouldTerminate{false};
  std::atomic<bool> fParked{false};
  std::thread fThread;
};

// The worker list of the solver, LAThreadCount workers once created.
std::vector<std::unique_ptr<TLAThread>>& LAThreads();
extern int LAThreadCount;     // ProcessorCount div 2 at start-up, at least 1
extern bool LAUseThreads;     // whether QREigenSolve uses the workers
extern bool LAThreadsSuspended;
// The least work, in rotated pairs of numbers, that a worker takes in a
// shared step of the solver; smaller steps run on the calling thread alone,
// since handing them over would cost more than it saves.
extern int64_t LASharedWorkPerPart;

// Start-up and shutdown of the unit: the worker count becomes
// ProcessorCount div 2 (at least 1), workers off; shutdown ends the workers.
void InitDyxLin();
void DoneDyxLin();

// Rebuilds the worker list with Count workers (ProcessorCount div 2 when
// Count is not below ProcessorCount; always at least one: the caller).
void CreateLAThreads(int Count);
// Gives rows or modes first..last to the workers with the stage: ranges of
// fewer than 100 rows go to worker 0 alone, on the calling thread.
void DispatchQRStage(int first, int last, TQRSolverStage stage);

// Eigenvalues (ascending) of the symmetric n x n matrix A (full rows; the
// lower triangle is read; A is destroyed) and, with CalcVectors, eigenvector
// k in EV[k] (a missing vector is allocated with AllocVec). nVectors: in, the
// vectors wanted (-1 with MaxFrequency -1: all); out, the vectors computed.
// MaxFrequency (Hz, eigenvalues being squared circular frequencies): in and
// out, see the inverse iteration. With Rotations the rotations are kept there
// and the vectors stay in tridiagonal coordinates. Returns false when the QR
// iteration does not converge (a step limit, or values that are not
// numbers): the eigenvalues are then NaN and no vector is computed.
bool QREigenSolve(int n, VectRPtr Eigenvalues, MatrRPtr A, MatrRPtr EV, bool CalcVectors, int* nVectors,
                  double* MaxFrequency, bool ShowMessages, base::TProcessIndicator* Progress,
                  TQRTransformPtr Rotations);

// Whether the sorted eigenvalue b repeats a, the first of its run: relative
// difference below 5e-8 above 1 in magnitude; absolute difference below 5e-8,
// or both below 1e-5, otherwise.
bool QREigenvaluesEqual(double a, double b);

// Turns an eigenvector of the standard problem into a mode vector of
// K phi = lambda M phi, M = L L^T (L in profile storage, IndHorR its column
// ends), applying Rotations first when given; then normalises.
void EigenvectorBackSolve(int n, VectRPtr x, MatrRPtr L, VectIPtr IndHorR, TQRTransformPtr Rotations);
// The stored rotations from the last to the first.
void ApplyQRTransforms(VectRPtr x, TQRTransformPtr Rotations);
// Divides x by its first component of largest magnitude and returns that
// component's index; 0 (x unchanged) for a zero vector.
int NormalizeByMaxComponent(int n, VectRPtr x);

}  // namespace zq::numerics
