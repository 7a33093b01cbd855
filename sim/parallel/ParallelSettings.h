#pragma once
// Module-wide settings of the element-parallel solver and the step values
// that the Park step of the element-wise model hands to its elements. The
// solver settings window and the configuration text write the settings; the
// model object, its workers, the elements and the joints read them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "numerics/DyxSt.h"

namespace zq::sim {

// The solution method of the global system of the element-wise model
// (configuration words "bdj", "cgm", "cholesky").
enum TPSolutionMethod : uint8_t { psmBlockDiagonal = 0, psmCGM = 1, psmCholesky = 2 };

// Absolute tolerance on the first residual sum of the conjugate gradients.
extern double CGStartTolerance;
// The solution method of the global system (key "psolutionmethod"); psmCGM
// at load.
extern TPSolutionMethod PSolutionMethod;
// How the joints choose their point-point stiffness: 0 the largest, 1 the
// smallest, 2 the joints' own values.
extern uint8_t PPStiffnessType;
// The global system of psmCholesky: 1-based rows and entries (equation e of
// an element, counted from 0, is row and column e + 1). Null without one.
extern numerics::MatrRPtr PSystemMatrix;
extern numerics::VectRPtr PSystemRHS;
// The profile of the global system: for row i the first stored column, for
// column j the last row that stores it, and for each equation the first
// equation of its element's block (all 1-based, MSize entries each).
extern numerics::VectIPtr PSystemHorProfile;
extern numerics::VectIPtr PSystemVertProfile;
extern numerics::VectIPtr PSystemBlockStart;
// The order of the global system and the doubles its rows hold.
extern int MSize;
extern int TotalMSize;

// A row-pointer array over one block of TotalMSize doubles, the rows laid
// out one after the other as PSystemHorProfile gives them (entry (i, j) of
// row i for h(i) <= j <= i). It owns its block.
struct TSystemMatrixStore {
  std::vector<double> Block;
  std::vector<numerics::VectRPtr> Rows;
  numerics::MatrRPtr Matrix() { return Rows.empty() ? numerics::MatrRPtr() : numerics::MatrRPtr(Rows.data()); }
};
// A new matrix of the layout of PSystemHorProfile, zeroed.
std::unique_ptr<TSystemMatrixStore> GetMemSystemMatrix();
// Zeroes the TotalMSize doubles of A (a matrix of the global layout); a null
// A is left alone.
void ClearMatrix(numerics::MatrRPtr A);
// Zeroes the stored entries of rows First..Last (1-based) of the global
// system PSystemMatrix, which lie side by side; rows outside the system are
// left alone.
void ClearMatrixRows(int First, int Last);
// Frees the global system and its profile; nothing without one.
void FreeSystemMatrix();
// Frequency (Hz) and damping ratio of the joints' point-point stiffness.
extern double PPFrequency;
extern double PPDampingRatio;
// CPU accounting of the elements; cost-balanced assignment of elements to
// workers; event handles kept during the conjugate-gradient stages.
extern bool ComputeCPUExpenses;
extern bool UseThreadOptimization;
extern bool CGMUseEventHandler;
// Worker threads, and waiting for them on events rather than spinning.
extern bool PUseThreads;
extern bool UseWaitHandler;
// The arguments of the prediction and correction stages, written by the
// Park step before it dispatches them.
extern bool FirstSubStep;
extern bool EulerCorrection;

// Receives the CPU report of a run that measured its elements (the solver
// page of the simulation inspector shows it); empty: the report is dropped.
extern std::function<void(const std::vector<std::string>& Lines)> PPProtocolHook;
// The text of x in fixed notation with four decimals and at most eight
// significant digits (scientific beyond that), padded with blanks on the
// right to Width characters; and any text padded the same way.
std::string FormatCPUValue(double x, int Width);
std::string PadRight(const std::string& Text, int Width);

// The step of the Euler start's sub-steps, set by the Park step of the
// element-wise model (the Park step divided by the number of sub-steps).
extern double ParkSubStep;

// The timing record of an element-wise run, in milliseconds: the last pass
// of each kind of the Park step (the prediction with the kinematics, the
// subsystems' refresh, the forces, the adding of the forces to the bodies,
// the solution of the global system with the first-order equations, the
// correction, the Park step's finish), the last accepted Park step from the
// start of its last attempt, the running sum of those steps with their
// count, and the sum per function evaluation but the first; and per worker
// (the first RunTimingWorkers) its last kinematics, forces and
// adding-forces stages. The tree solvers' parallel force pass writes the
// forces and adding-forces entries. The run's start zeroes it.
constexpr int RunTimingWorkers = 10;
struct TParallelRunTiming {
  double Kinematics = 0, SubsystemRefresh = 0, Forces = 0, AddForces = 0, Solution = 0, Correction = 0,
         ParkFinish = 0;
  double Step = 0, StepSum = 0, StepAverage = 0;
  long long Steps = 0;
  struct TWorker {
    double Kinematics = 0, Forces = 0, AddForces = 0;
  };
  TWorker Workers[RunTimingWorkers];
};
extern TParallelRunTiming RunTiming;

// The solution method as a plain number (0..2), for the configuration text
// and older callers; reads and writes PSolutionMethod. A number outside
// 0..2 is stored as psmCGM.
struct TPSolutionMethodNumber {
  operator int() const { return int(PSolutionMethod); }
  TPSolutionMethodNumber& operator=(int Value) {
    PSolutionMethod = Value >= 0 && Value <= 2 ? TPSolutionMethod(Value) : psmCGM;
    return *this;
  }
};
extern TPSolutionMethodNumber ParallelSolutionMethod;

}  // namespace zq::sim
