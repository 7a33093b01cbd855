#pragma once
// What the pneumatic systems take from the run: the tree's times, the
// analysis mode, the run-start flag, the dense solver and the run's error
// code. The unit's start-up wires them to the simulation; tests put their
// own in place.

#include <functional>

#include "modules/pneumatics/network/PneumaticSystem.h"
#include "numerics/DyxSt.h"

namespace zq::modules::pneumatics {

struct TPSRunServices {
  // The times of the first tree; empty: all 0.
  std::function<TPSStepTimes()> TreeTimes;
  // Static equilibrium or linear analysis computes: the systems neither
  // start nor compute. Empty: never.
  std::function<bool()> AnalysisMode;
  bool InAnalysis() const { return AnalysisMode && AnalysisMode(); }
  // Raised by the driver before its start pass, cleared by the systems'
  // start; the advanced computation does nothing while it is set.
  bool RunStartFlag = false;
  // A x = b in place (b becomes x), OK 0 when singular; by default
  // Gauss-Jordan elimination with pivot threshold 0.
  std::function<void(numerics::MatrRPtr A, numerics::VectRPtr b, int n, int& OK)> Solver;  // a test seam
  void Solve(numerics::MatrRPtr A, numerics::VectRPtr b, int n, int& OK) const;
  // The run's error code (580, 581, 584); by default the simulation's
  // error code, when no other error is set.
  std::function<void(int Code)> Error;  // a test seam: the program leaves it empty (the default)
  void SetError(int Code) const;
  // The early finish that keeps the reached state: every velocity 0 and the
  // state stored as snapshots 1 and 2; and, when the pneumatics stop, the
  // state of snapshot 2 brought back. Empty: nothing.
  std::function<void()> KeepReachedState;
  std::function<void()> RestoreAcceptedState;
  // The initial computation before a run is going on; empty: never.
  std::function<bool()> InitialComputation;
  bool InInitialComputation() const { return InitialComputation && InitialComputation(); }
  // Tells the first tree to begin its integration anew (a valve switched);
  // empty: nothing. Restarts counts the requests.
  std::function<void()> RestartFirstTree;
  int Restarts = 0;
  void RestartIntegration() {
    ++Restarts;
    if (RestartFirstTree) RestartFirstTree();
  }

  // The services (the two flags are no hooks).
  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("TreeTimes", TreeTimes);
    Visit("AnalysisMode", AnalysisMode);
    Visit("Solver", Solver);
    Visit("Error", Error);
    Visit("KeepReachedState", KeepReachedState);
    Visit("RestoreAcceptedState", RestoreAcceptedState);
    Visit("InitialComputation", InitialComputation);
    Visit("RestartFirstTree", RestartFirstTree);
  }
};
TPSRunServices& RunServices();

}  // namespace zq::modules::pneumatics
