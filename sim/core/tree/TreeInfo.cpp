#include "sim/core/tree/TreeInfo.h"

#include "numerics/RowMatrices.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/integration/integrators/ODESolver.h"

namespace zq::sim {

using namespace numerics;

TTreeInfo::TTreeInfo() : SSTreeI(std::make_unique<TSubsTree>()) {}

TTreeInfo::~TTreeInfo() { TreeFreeMem(); }

void TTreeInfo::SetIntegrBegin(bool v) {
  fIntegrBegin = v;
  if (ODESolver) ODESolver->IntegrBegin = v;
}

TSimSubsystem* TTreeInfo::Subsystem(int s) const {
  return GetSimSubsystem(ISubsTree.at(size_t(s - 1)));
}

void TTreeInfo::SingleStepEnd() {
  for (int s = 1; s <= NSubsTree; ++s)
    if (TSimSubsystem* ss = Subsystem(s)) ss->SingleStepEnd();
}

bool TTreeInfo::SimmetricMassMatrix() const {
  for (int s = 1; s <= NSubsTree; ++s)
    if (const TSimSubsystem* ss = Subsystem(s); ss && !ss->sSimmetricMassMatrix) return false;
  return true;
}

void TTreeInfo::SetSubsystems(const std::vector<int>& GlobalNumbers) {
  FreeSubsystemMemory();
  ISubsTree.assign(GlobalNumbers.begin(), GlobalNumbers.end());
  NSubsTree = int(ISubsTree.size());
  GSize = 0;
  SMassMatrix.assign(size_t(NSubsTree), MatrRPtr());
  fSMassOrders.assign(size_t(NSubsTree), 0);
  SBVect.assign(size_t(NSubsTree), Vec3RPtr{});
  for (int s = 1; s <= NSubsTree; ++s) {
    TSimSubsystem* ss = Subsystem(s);
    if (!ss) continue;
    ss->ssTreeInfo = this;
    ss->SizeShift = GSize;
    GSize += ss->SizeCount();
    if (ss->SizeCount() > 0 && ss->SizeCount() <= 10000) {
      AllocSquareMatrix(SMassMatrix[size_t(s - 1)], ss->SizeCount());
      fSMassOrders[size_t(s - 1)] = ss->SizeCount();
    }
    for (int m = 1; m <= 3; ++m) AllocVec(SBVect[size_t(s - 1)][m], ss->SizeCount());
  }
  for (int m = 1; m <= 3; ++m) AllocVec(GBVect[m], GSize);
  AllocIntVec(GMassHor, GSize);
  AllocIntVec(GMassHorRight, GSize);
  AllocIntVec(GMassVert, GSize);
  for (int i = 1; i <= GSize; ++i) {
    GMassHor[i] = i;
    GMassHorRight[i] = i;
    GMassVert[i] = i;
  }
}

void TTreeInfo::AllocMassMatrix(bool Symmetric, VectIPtr RowStarts) {
  FreeMassMatrix();
  if (GSize <= 0) return;
  fMassSymmetric = Symmetric;
  if (!RowStarts || !Symmetric) {
    AllocRealMatrix(GMassMatrix, GSize, Symmetric ? -1 : GSize);
    fMassRowsProfileOnly = false;
    return;
  }
  GMassMatrix = MatrRPtr(new VectRPtr[size_t(GSize)]());
  fProfileBlocks.assign(size_t(GSize), nullptr);
  for (int i = 1; i <= GSize; ++i) {
    const int lo = RowStarts[i] >= 1 && RowStarts[i] <= i ? RowStarts[i] : i;
    double* block = new double[size_t(i - lo + 1)]();
    fProfileBlocks[size_t(i - 1)] = block;
    GMassMatrix[i] = DisplacedRow(block, lo);
    GMassHor[i] = lo;
  }
  fMassRowsProfileOnly = true;
}

void TTreeInfo::FreeMassMatrix() {
  if (!GMassMatrix) return;
  if (fMassRowsProfileOnly) {
    for (double* b : fProfileBlocks) delete[] b;
    fProfileBlocks.clear();
    delete[] GMassMatrix.data();
    GMassMatrix = MatrRPtr();
  } else {
    FreeRealMatrix(GMassMatrix, GSize);
  }
  fMassRowsProfileOnly = false;
}

void TTreeInfo::FreeSubsystemMemory() {
  for (size_t s = 0; s < SMassMatrix.size(); ++s)
    if (SMassMatrix[s]) FreeSquareMatrix(SMassMatrix[s], fSMassOrders[s]);
  SMassMatrix.clear();
  fSMassOrders.clear();
  for (auto& b : SBVect)
    for (int m = 1; m <= 3; ++m) FreeVec(b[m]);
  SBVect.clear();
  for (int m = 1; m <= 3; ++m) FreeVec(GBVect[m]);
  FreeIntVec(GMassHor);
  FreeIntVec(GMassHorRight);
  FreeIntVec(GMassVert);
}

void TTreeInfo::TreeFreeMem() {
  FreeMemConstraints();
  FreeMassMatrix();
  FreeSubsystemMemory();
  StrucSLAU.reset();
  SparseFactorised = false;
}

void TTreeInfo::GetMemConstraints(const std::vector<int>& MaxCons) {
  FreeMemConstraints();
  const size_t nb = MaxCons.size();
  GMatr.assign(nb, std::vector<MatrRPtr>(size_t(NSubsTree)));
  CVect.assign(nb, Vec3RPtr{});
  GijInfo.assign(nb, GijInfRec{});
  for (size_t b = 0; b < nb; ++b) {
    GijInfRec& g = GijInfo[b];
    g.nmaxcons = MaxCons[b];
    g.IndSubs.resize(size_t(NSubsTree));
    for (int s = 1; s <= NSubsTree; ++s) g.IndSubs[size_t(s - 1)] = s;
    g.index.assign(size_t(g.nmaxcons), TIntPoint{});
    g.frcindx.resize(size_t(g.nmaxcons));
    for (int k = 1; k <= g.nmaxcons; ++k) g.frcindx[size_t(k - 1)] = k;
    for (int m = 1; m <= 3; ++m) AllocVec(CVect[b][m], g.nmaxcons);
  }
}

MatrRPtr TTreeInfo::ConstraintRows(int b, int s) {
  MatrRPtr& rows = GMatr[size_t(b - 1)][size_t(s - 1)];
  if (!rows) {
    const TSimSubsystem* ss = Subsystem(s);
    const int rowsCount = GijInfo[size_t(b - 1)].nmaxcons;
    AllocRealMatrix(rows, rowsCount, ss ? ss->SizeCount() : 0);
    fConstraintRows.push_back({rows, rowsCount, b, s});
  }
  return rows;
}

void TTreeInfo::FreeMemConstraints() {
  FreeBlockStorage();
  GMatr.clear();
  CVect.clear();
  GijInfo.clear();
}

TSTRUC_SLAU& TTreeInfo::SparseSolver() {
  if (!StrucSLAU) StrucSLAU = std::make_unique<TSTRUC_SLAU>();
  return *StrucSLAU;
}

}  // namespace zq::sim
