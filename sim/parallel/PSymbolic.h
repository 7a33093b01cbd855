#pragma once
// Subsystems of the element-wise model whose equations are not P-bodies.
// TPSymbolicSubsystem is one branch of a subsystem with an equations
// library (a joint from the subsystem's base and everything below it, cut
// joints excepted): its coordinates are the branch's joint coordinates and
// the library's GetParallel entry gives the branch's kinematics, mass matrix
// and generalized forces. TPDiffEquations integrates the first-order
// variables of a subsystem (the states of the user external libraries, of
// force laws and the differential variables) with the Park formulas of the
// coordinates.

#include <functional>
#include <vector>

#include "sim/parallel/PInertElement.h"

namespace zq::sim {

class TSimSubsystem;
class TSimJoint;
class TSimRigidBody;

// The model's user external libraries as the differential-equation element
// reads them; the library list sets it while it exists, unset there is no
// list. GetActive: at least one library is active; GetFirstDerivPointer:
// the derivatives of the libraries' state variables, library after library
// (null when they have none).
struct TExternalLibraryDerivatives {
  std::function<bool()> GetActive;
  std::function<const double*()> GetFirstDerivPointer;
};
extern TExternalLibraryDerivatives ExternalLibraryDerivatives;

class TPSymbolicSubsystem : public TPCustomInertElement {
  ZQ_CLASS(TPSymbolicSubsystem, TPCustomInertElement)
 public:
  explicit TPSymbolicSubsystem(TPZQObject* aOwner);

  std::string GetPParentName() const override;
  void CreateArrays() override;
  // The coordinates of the branch's joints, once.
  void Init() override;
  void SimulationStarts() override;
  // The accepted state back into the subsystem's vectors.
  void SingleStepEnd() override;
  void StepEnd() override {}
  void DoPrediction(bool First) override;
  double DoCorrection(bool Euler) override;
  void ComputeKinematics() override;
  void ComputeSymbolicKinematics() override {}
  void AddForces() override;

  // Inserts a joint index, keeping the array ascending (an equal value after
  // the ones there).
  void AddJoint(int ijoint);
  bool CoordinateIn(int Index) const;
  // The P-forces of List on the branch's bodies into ForceList, each once;
  // the forces learn the branch of their bodies.
  void CreateForceList(const std::vector<class TPForce*>& List);
  int CoordCount() const { return int(Coordinates.size()); }

  TSimSubsystem* SimSubsystem = nullptr;
  std::vector<TSimRigidBody*> LocalBodies;
  std::vector<TSimJoint*> LocalJoints;
  std::vector<int> Coordinates;  // subsystem coordinate numbers, from 1
  std::vector<int> Joints;       // joint indices in the subsystem's list, ascending
  int SubsIndex = 0;
  int SelfIndex = 0;

 private:
  bool HasBody(const TSimCustomBody* Body) const;
  // GetParallel of the subsystem's library in Mode; false without one.
  bool CallLibrary(int Mode, numerics::VectRPtr f, numerics::MatrRPtr M);
};

class TPDiffEquations : public TPElement {
  ZQ_CLASS(TPDiffEquations, TPElement)
 public:
  TPDiffEquations(TSimSubsystem* ASimElement, TPZQObject* aOwner);

  void SimulationStarts() override;
  void SingleStepEnd() override;
  void StepEnd() override {}
  void DoPrediction(bool First) override;
  double DoCorrection(bool Euler) override;
  // The right-hand sides of the current iterate into B and the Newton
  // correction that makes the predicted rates take them.
  void ComputeEquations();

  int StartIndex = 0;
  numerics::TDoubleArray B;
  TSimSubsystem* Subsystem = nullptr;

 private:
  // Entry i of the subsystem's vector Array (1 coordinates, 2 velocities;
  // 3 and 4 the predicted ones); null outside.
  double* Entry(int Array, int i) const;
};

}  // namespace zq::sim
