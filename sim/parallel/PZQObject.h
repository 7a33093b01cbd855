#pragma once
// The element-parallel model of a simulation model: built once from the
// simulation model and driven by the run passes. So far it only records the
// calls it receives, in order, so that the passes that drive it can be
// checked; the solver itself fills in these operations.

#include <string>
#include <vector>

#include "platform/rtl/Object.h"

namespace zq::sim {

// The element-parallel solution method (2: the assembled system matrix).
extern int ParallelSolutionMethod;
// Settings of the element-parallel solver: worker threads, waiting on
// events, and the point-point joint stiffness (type 0 max, 1 min, 2 the
// joints' own values) with its frequency (Hz) and damping ratio.
extern bool PUseThreads;
extern bool UseWaitHandler;
extern double PPFrequency;
extern double PPDampingRatio;
extern int PPStiffnessType;

class TPZQObject : public TObject {
  ZQ_CLASS(TPZQObject, TObject)
 public:
  // aModel3D is false for ballast models.
  explicit TPZQObject(bool aModel3D) : Model3D(aModel3D) { Calls.push_back(aModel3D ? "Create 3D" : "Create"); }

  void DoComputeParallelForces() { Calls.push_back("DoComputeParallelForces"); }
  void SimulationStarts() { Calls.push_back("SimulationStarts"); }
  void SimulationEnd() { Calls.push_back("SimulationEnd"); }
  void StepEnd() { Calls.push_back("StepEnd"); }
  void SingleStepEnd() { Calls.push_back("SingleStepEnd"); }
  void ClearMatrix() { Calls.push_back("ClearMatrix"); }
  void Refresh() { Calls.push_back("Refresh"); }

  bool Model3D = true;
  std::vector<std::string> Calls;
};

}  // namespace zq::sim
