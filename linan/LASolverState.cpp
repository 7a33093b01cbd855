/*
 * Holds the shared variables of equilibrium and linear analysis with their starting values, and
 * the two routines that put them back. Each matrix is paired with the row count it was allocated
 * with, and the two must change together because disposal goes by that count.
 */
#include "linan/LASolverState.h"

#include "linan/LinearMatrices.h"
#include "sim/core/MainObject.h"

namespace zq::linan {

bool ZeroVelocities = true;
bool AutoEquilibrium = true;
bool UseAlg4Equation = false;
double WorkRelaxationFactor = 1.0;
bool BreakBySingularJacobian = true;
double WorkCoordinateStep = 1e-9;
double WorkAccuracy = 1e-8;
int WorkNIter = 20;
int WorkEVDOFApprox = 500;
int EquilibriumType = 0;
bool LAContactRWLocking = true;
bool LARollRWLocking = false;
bool ApproximateDampingRatio = false;
bool UsePPLinearization = false;
bool SkipEquilibriumAnimation = false;
double EVApproximateMaxFrequency = 100.0;
bool UseLUDecomposition = false;
bool SkipDampingMatrix = false;
bool UseGlobalCoordIndex = true;

// Options outside this list, such as EquilibriumType and UseLUDecomposition, keep their present
// values.
void ResetLAOptions() {
  ZeroVelocities = true;
  AutoEquilibrium = true;
  UseAlg4Equation = false;
  WorkRelaxationFactor = 1.0;
  BreakBySingularJacobian = true;
  WorkCoordinateStep = 1e-8;
  WorkAccuracy = 1e-8;
  WorkNIter = 20;
}

numerics::MatrRPtr BMatr, DMatr, MMatr;
int BMatrRows = 0, DMatrRows = 0, MMatrRows = 0;
bool ConstraintsPresent = false;
bool EquilibriumConverged = false;
bool InterruptRequested = false;
bool ForceIndexMode = false;
bool LinearMatricesInProgress = false;

// Tree 1 may be absent: the matrices are still freed, and only the force array and the recorded
// sizes are skipped.
void FreeLinearMatrices() {
  FreeLinearWorkData();
  if (sim::TTreeInfo* t = sim::GetTreeInfo(1)) t->ClearForceArray();
  auto release = [](numerics::MatrRPtr& M, int& Rows) {
    numerics::DisposeRealMatrix(M, Rows);
    Rows = 0;
  };
  release(BMatr, BMatrRows);
  release(DMatr, DMatrRows);
  release(MMatr, MMatrRows);
  if (sim::TTreeInfo* t = sim::GetTreeInfo(1)) t->SizeBMatr = t->SizeDMatr = t->SizeMMatr = 0;
}

}  // namespace zq::linan
