#pragma once
// The element-parallel model of a simulation model: built once from the
// simulation model and driven by the run passes. So far it records the calls
// the passes make, in order, and holds what its elements read of it: the
// tree whose step weights they use and the flags of the current pass.

#include <string>
#include <vector>

#include "platform/rtl/Object.h"
#include "sim/parallel/ParallelSettings.h"

namespace zq::sim {

class TTreeInfo;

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

  // The tree whose step (ParkStep), weights (_GAlpha, _GAlpha2) and start
  // flag (IntegrBegin) the elements read: the first tree of the run.
  TTreeInfo* pTreeInfo = nullptr;
  // The global matrix of psmCholesky is kept from an earlier assembly: the
  // bodies neither refill it nor move their reference point.
  bool KeepDecomposition = false;
  // A linearisation is being made: the elements assemble no stiffness and
  // do not factorise their blocks.
  bool Linearization = false;
  // The step values of the conjugate gradients, set between their stages.
  double CGAlpha = 0;
  double CGBeta = 0;
  int CGIteration = 0;
  // The linear analysis's increment of numerical differentiation and its
  // zero-velocity switch, handed over before a linearisation.
  double LACoordinateStep = 1e-9;
  bool LAZeroVelocities = false;
};

}  // namespace zq::sim
