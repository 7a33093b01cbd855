// The global system of the Cholesky method: its profile layout from the
// element numbering and the stiff couplings, its storage, and its solution
// by the profile Cholesky solver with a factorisation that can be kept over
// several steps.

#include <algorithm>
#include <chrono>
#include <cstring>

#include "numerics/DoHolets.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "sim/parallel/PForce.h"
#include "sim/parallel/PInertElement.h"
#include "sim/parallel/PZQObject.h"
#include "sim/parallel/ParallelSettings.h"

namespace zq::sim {

numerics::VectIPtr PSystemHorProfile;
numerics::VectIPtr PSystemVertProfile;
numerics::VectIPtr PSystemBlockStart;
int MSize = 0;
int TotalMSize = 0;

namespace {

// The storage behind the module's pointers.
struct TGlobalSystem {
  std::unique_ptr<TSystemMatrixStore> Matrix;
  std::vector<int32_t> Hor, Vert, BlockStart;
  std::vector<double> RHS;
};
TGlobalSystem& GlobalSystem() {
  static TGlobalSystem s;
  return s;
}

numerics::VectIPtr Ints(std::vector<int32_t>& v) { return v.empty() ? numerics::VectIPtr() : numerics::VectIPtr(v.data()); }

}  // namespace

std::unique_ptr<TSystemMatrixStore> GetMemSystemMatrix() {
  auto m = std::make_unique<TSystemMatrixStore>();
  m->Block.assign(size_t(std::max(TotalMSize, 0)), 0.0);
  m->Rows.resize(size_t(std::max(MSize, 0)));
  size_t at = 0;
  for (int i = 1; i <= MSize; ++i) {
    const int h = PSystemHorProfile[i];
    // Row i holds columns h..i; its pointer is placed so that entry j is
    // element j of the row.
    m->Rows[size_t(i - 1)] = numerics::VectRPtr(m->Block.data() + at).Shifted(-(h - 1));
    at += size_t(i - h + 1);
  }
  return m;
}

void ClearMatrix(numerics::MatrRPtr A) {
  if (!A || MSize < 1 || TotalMSize < 1) return;
  // Row 1 starts the block: its first column is column 1.
  std::fill_n(&A[1][PSystemHorProfile ? PSystemHorProfile[1] : 1], size_t(TotalMSize), 0.0);
}

void ClearMatrixRows(int First, int Last) {
  if (!PSystemMatrix || !PSystemHorProfile) return;
  First = std::max(First, 1);
  Last = std::min(Last, MSize);
  if (First > Last) return;
  size_t count = 0;
  for (int i = First; i <= Last; ++i) count += size_t(i - PSystemHorProfile[i] + 1);
  std::fill_n(&PSystemMatrix[First][PSystemHorProfile[First]], count, 0.0);
}

void FreeSystemMatrix() {
  if (!PSystemMatrix) return;
  TGlobalSystem& g = GlobalSystem();
  g.Matrix.reset();
  g.Hor.clear();
  g.Vert.clear();
  g.BlockStart.clear();
  g.RHS.clear();
  PSystemMatrix = numerics::MatrRPtr();
  PSystemRHS = numerics::VectRPtr();
  PSystemHorProfile = PSystemVertProfile = PSystemBlockStart = numerics::VectIPtr();
  MSize = TotalMSize = 0;
}

void TPZQObject::CreateSystemMatrix() {
  FreeSystemMatrix();
  TGlobalSystem& g = GlobalSystem();
  MSize = 0;
  for (TPCustomInertElement* e : PBodyList) {
    e->CoordStartIndex = MSize;
    e->MMaxProfileIndex = MSize;
    MSize += e->KinemSize;
  }
  g.BlockStart.assign(size_t(MSize), 0);
  for (TPCustomInertElement* e : PBodyList)
    for (int u = 0; u < e->KinemSize; ++u) g.BlockStart[size_t(e->CoordStartIndex + u)] = e->MMaxProfileIndex + 1;
  PSystemBlockStart = Ints(g.BlockStart);
  if (PSolutionMethod != psmCholesky) return;
  // Each element's rows start at the first equation of the lowest-numbered
  // element coupled to it by a stiff force; the contacts active while a run
  // goes couple their bodies too.
  auto widen = [](TPForce* f) {
    if (!f->PBody1 || !f->PBody2) return;
    TSimAppliedForce* sf = f->SimForce;
    if (sf && !(f->Stiff && sf->Enabled() && sf->Stiff())) return;
    const int a = f->PBody1->CoordStartIndex, b = f->PBody2->CoordStartIndex;
    if (b < a)
      f->PBody1->MMaxProfileIndex = std::min(f->PBody1->MMaxProfileIndex, b);
    else
      f->PBody2->MMaxProfileIndex = std::min(f->PBody2->MMaxProfileIndex, a);
  };
  for (TPForce* f : PForceList) widen(f);
  for (TPForce* f : P3DContactListToCompute) widen(f);
  for (TPForce* f : P2DContactListToCompute) widen(f);
  g.Hor.assign(size_t(MSize), 0);
  g.Vert.assign(size_t(MSize), 0);
  g.RHS.assign(size_t(MSize), 0.0);
  TotalMSize = 0;
  for (TPCustomInertElement* e : PBodyList)
    for (int u = 0; u < e->KinemSize; ++u) {
      const int r = e->CoordStartIndex + u;
      g.Hor[size_t(r)] = e->MMaxProfileIndex + 1;
      TotalMSize += r - e->MMaxProfileIndex + 1;
    }
  PSystemHorProfile = Ints(g.Hor);
  PSystemVertProfile = Ints(g.Vert);
  PSystemRHS = g.RHS.empty() ? numerics::VectRPtr() : numerics::VectRPtr(g.RHS.data());
  g.Matrix = GetMemSystemMatrix();
  PSystemMatrix = g.Matrix->Matrix();
  for (int i = 1; i <= MSize; ++i)
    for (int j = PSystemHorProfile[i]; j <= i; ++j) PSystemVertProfile[j] = i;
  sim::ClearMatrix(PSystemMatrix);
  fClearRowsAtAssembly = false;
}

bool TPZQObject::KeepDecompositionNow() const {
  return pTreeInfo && pTreeInfo->KeepDecomposition && PSolutionMethod == psmCholesky && LinearizationMode == 0;
}

void TPZQObject::DoCholesky() {
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  // Rows that no assembly has reached since the system was to be cleared
  // are cleared now.
  if (fClearRowsAtAssembly) ClearMatrix();
  const bool kept = KeepDecompositionNow();
  if (!kept) ++FactorisationCount;
  if (PSystemMatrix && MSize > 0)
    numerics::ProfileCholeskySolve(PSystemMatrix, PSystemRHS, MSize, status, PSystemHorProfile, PSystemVertProfile,
                                   kept);
  if (pTreeInfo) {
    pTreeInfo->KeepDecomposition = pTreeInfo->CanKeepDecomposition();
    pTreeInfo->itTEquationSolver =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  for (TPCustomInertElement* e : PBodyList) {
    if (int(e->XVect.size()) < e->KinemSize || e->KinemSize < 1 || !PSystemRHS) continue;
    std::memcpy(e->XVect.data(), &PSystemRHS[e->CoordStartIndex + 1], size_t(e->KinemSize) * sizeof(double));
  }
  if (status != 0) {
    // The factors are spoilt: the next solution factorises again.
    if (pTreeInfo) pTreeInfo->KeepDecomposition = false;
    SimulationErrorCode = 58;
  }
}

}  // namespace zq::sim
