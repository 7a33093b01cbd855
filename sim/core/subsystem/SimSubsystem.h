#pragma once
// A simulation subsystem: one group of bodies and joints whose equations of
// motion form a block of its tree's system. So far it holds what the
// equations-of-motion solver reads and writes: its sizes and place in the
// tree system, the profile of its mass matrix, the markers of its
// coordinates and the integrator's work vectors.

#include <vector>

#include "numerics/DyxSt.h"
#include "platform/rtl/Object.h"

namespace zq::sim {

class TTreeInfo;

// The integrator's vectors of one subsystem, each VarCount long: the current
// correction estimates f_corr[1..3] (input of a solve) and the corrections
// dx[1..3] (its output; dx[3] holds accelerations).
struct TIntegrSet {
  OneBased<numerics::VectRPtr, 3> f_corr{};
  OneBased<numerics::VectRPtr, 3> dx{};
};

class TSimSubsystem : public TObject {
  ZQ_CLASS(TSimSubsystem, TObject)
 public:
  TSimSubsystem() = default;
  ~TSimSubsystem() override;
  TSimSubsystem(const TSimSubsystem&) = delete;
  TSimSubsystem& operator=(const TSimSubsystem&) = delete;

  // Allocates the work vectors and marker arrays for the given counts
  // (zeroed), freeing earlier ones.
  void AllocSolverMemory(int aSizeCount, int aVarCount);
  void FreeSolverMemory();

  // Fills the joint matrices of the cut joints for the predicted (true) or
  // current state. Nothing to do without cut joints.
  virtual void ComputeSJointMatrices(bool Prediction) { (void)Prediction; }

  int ssIndex = 0;       // global number, from 1
  int SizeCount = 0;     // number of equations (n_s)
  int VarCount = 0;      // length of the coordinate and velocity vectors (N_s)
  int SizeShift = 0;     // offset of its variables in the tree system
  bool fNumericEquations = false;
  bool sSimmetricMassMatrix = true;
  TTreeInfo* ssTreeInfo = nullptr;
  // Profile of the subsystem's mass matrix: first column of each row and
  // last row of each column (1..SizeCount).
  numerics::VectIPtr MassIndxHor;
  numerics::VectIPtr MassIndxVert;
  // Coordinate markers; a coordinate marked 1 is never a dependent one.
  numerics::VectIPtr IndxG;
  TIntegrSet IntegrSet;
};

// The simulation subsystems by global number; entry 0 is not used. The
// entries are not owned here.
extern std::vector<TSimSubsystem*> SimSubsystems;

}  // namespace zq::sim
