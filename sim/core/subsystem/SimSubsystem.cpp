#include "sim/core/subsystem/SimSubsystem.h"

#include "numerics/RowMatrices.h"

namespace zq::sim {

using namespace numerics;

std::vector<TSimSubsystem*> SimSubsystems;

TSimSubsystem::~TSimSubsystem() { FreeSolverMemory(); }

void TSimSubsystem::AllocSolverMemory(int aSizeCount, int aVarCount) {
  FreeSolverMemory();
  SizeCount = aSizeCount;
  VarCount = aVarCount;
  for (int m = 1; m <= 3; ++m) {
    AllocVec(IntegrSet.f_corr[m], VarCount);
    AllocVec(IntegrSet.dx[m], VarCount);
  }
  AllocIntVec(MassIndxHor, SizeCount);
  AllocIntVec(MassIndxVert, SizeCount);
  AllocIntVec(IndxG, SizeCount);
  for (int i = 1; i <= SizeCount; ++i) {
    MassIndxHor[i] = i;
    MassIndxVert[i] = i;
  }
}

void TSimSubsystem::FreeSolverMemory() {
  for (int m = 1; m <= 3; ++m) {
    FreeVec(IntegrSet.f_corr[m]);
    FreeVec(IntegrSet.dx[m]);
  }
  FreeIntVec(MassIndxHor);
  FreeIntVec(MassIndxVert);
  FreeIntVec(IndxG);
}

}  // namespace zq::sim
