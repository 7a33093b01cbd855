#pragma once
// The hooks through which the simulation model and its first tree reach the
// pneumatic systems of the model; the pneumatics' start-up fills them, and
// an empty entry does nothing (or answers false).

#include <functional>

#include "numerics/DyxSt.h"

namespace zq::numerics {
class TMatrixProfiled;
}

namespace zq::sim {

class TODESolver;

struct TPneumaticHooks {
  // The systems start (after their check) and stop with a run
  // (TMainObject::SimulationStarts).
  std::function<void(bool Start)> SimulationStarts;
  // Some system is enabled.
  std::function<bool()> Presented;
  // The systems go with the simulation model (TMainObject::FreeObject).
  std::function<void()> Free;
  // The end of a run, before the state from before the run comes back: the
  // air springs may take the state they reached as their new start state
  // (IntegrationEnd).
  std::function<void()> EarlyFinish;
  // After the subsystems' forces of the first tree: the systems' pressures
  // and masses; and their end of the first tree's accepted step.
  std::function<void()> Compute;
  std::function<void()> StepEnd;

  // The first-order equations of the dynamic pneumatic lines, integrated by
  // the first tree's ODE solver (TTreeInfo::SetODESolver).
  // The number of their unknowns in this run (0: no solver).
  std::function<int()> ODESize;
  // The solver's error tolerance and whether the matrix keeps only its
  // profiles in memory.
  std::function<double()> ODEErrorTolerance;
  std::function<bool()> ProfiledMemory;
  // Places the unknowns: the solver's start state and weights, and the
  // matrix's row starts (IndHorL) and column starts (IndVertU).
  std::function<void(TODESolver& Solver, numerics::TMatrixProfiled& Matrix)> InitODE;
  // One Newton iteration's right-hand side B and, with ComputeMatrix, the
  // matrix rows M (cleared before).
  std::function<void(TODESolver& Solver, numerics::MatrRPtr M, numerics::VectRPtr B, bool ComputeMatrix)>
      ComputeODEEquations;

  // Every member, by name (platform/rtl/HookTable.h).
  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("SimulationStarts", SimulationStarts);
    Visit("Presented", Presented);
    Visit("Free", Free);
    Visit("EarlyFinish", EarlyFinish);
    Visit("Compute", Compute);
    Visit("StepEnd", StepEnd);
    Visit("ODESize", ODESize);
    Visit("ODEErrorTolerance", ODEErrorTolerance);
    Visit("ProfiledMemory", ProfiledMemory);
    Visit("InitODE", InitODE);
    Visit("ComputeODEEquations", ComputeODEEquations);
  }
};
extern TPneumaticHooks PneumaticHooks;

}  // namespace zq::sim
