// The global force Jacobians of the model object and the tables around
// them: JMq/JMv by numerical differentiation of the generalized forces of
// the first tree, their addition to an iteration matrix, the assembly of the
// element Jacobians of a tree, the per-coordinate force lists with their
// bands, the notifications of cut joints around a constraint calculation
// and the copy of the coordinate markers.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "base/ProcessIndicator.h"
#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "numerics/RowMatrices.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/integration/eom/TreeEquationHelpers.h"

namespace zq::sim {

using numerics::MatrRPtr;
using numerics::TMatrix3;
using numerics::TVector3;
using numerics::VectRPtr;

namespace {

constexpr double JacobianStep = 1e-5;
constexpr double PositionThreshold = 100;
constexpr double VelocityThreshold = 10;

// The predictor mode of every tree.
void SetTreesPredictorMode(bool Value) {
  if (!TreeList) return;
  for (int i = 0; i < TreeList->Count(); ++i)
    if (TTreeInfo* t = TreeList->Get(i)) t->PredictorMode = Value;
}

// Sum of the size counts of the subsystems below s (the global offset of
// its coordinates).
int GlobalOffset(int s) {
  int off = 0;
  for (int k = 1; k < s; ++k)
    if (TSimSubsystem* ss = GetSimSubsystem(k)) off += ss->SizeCount();
  return off;
}

int TotalVarCount() {
  int n = 0;
  for (int k = 1; k <= SimSubsystemCount(); ++k)
    if (TSimSubsystem* ss = GetSimSubsystem(k)) n += ss->VarCount();
  return n;
}

void FreeJacobians(TMainObject& O) {
  if (O.JMq) numerics::FreeSquareMatrix(O.JMq, O.GlobalVarSize);
  if (O.JMv) numerics::FreeSquareMatrix(O.JMv, O.GlobalVarSize);
  O.JMq = MatrRPtr();
  O.JMv = MatrRPtr();
  O.GlobalVarSize = 0;
}

}  // namespace

TMainObject::TGlobalMatrixGuard::~TGlobalMatrixGuard() {
  if (Owner) FreeJacobians(*Owner);
}

// ---------------------------------------------------------------- body tables

void TMainObject::GetGlobalMatrices() {
  SizeBodyForceTables();
  const int n = SimSubsystemCount();
  GlobalMass.assign(size_t(n + 1), {});
  GlobalRCenter.assign(size_t(n + 1), {});
  GlobalInertia.assign(size_t(n + 1), {});
  GlobalEQuaternion.assign(size_t(n + 1), {});
  GlobalBQuaternion.assign(size_t(n + 1), {});
  for (int s = 1; s <= n; ++s) {
    TSimSubsystem* ss = GetSimSubsystem(s);
    if (!ss) continue;
    const size_t nb = size_t(ss->BodyCount() + 1);
    GlobalMass[size_t(s)].assign(nb, 0.0);
    GlobalRCenter[size_t(s)].assign(nb, TVector3(0.0));
    GlobalInertia[size_t(s)].assign(nb, TMatrix3(0.0));
    GlobalEQuaternion[size_t(s)].assign(size_t(ss->FictCount()), TVector3(0.0));
    GlobalBQuaternion[size_t(s)].assign(size_t(ss->FictCount()), TMatrix3(0.0));
  }
  PointList.clear();
  OPointList.clear();
  if (auto* model = dynamic_cast<model::TZQMBSObject*>(SimulationModelObject)) {
    // The model's points in its numbering (body after body), gathered in
    // one walk: asking the model for point i walks the bodies up to it.
    for (TObject* o : model->FullBodyList()) {
      const auto* b = static_cast<const model::TBody*>(o);
      for (int32_t i = 0, n = b->NPoints(); i < n; ++i) PointList.push_back(b->GetZQPoint(i));
      for (int32_t i = 0, n = b->OrientedPoints.Count(); i < n; ++i) OPointList.push_back(b->OrientedPoints[i]);
    }
  }
}

void TMainObject::FreeGlobalMatrices() {
  bForce.clear();
  bMoment.clear();
  GlobalMass.clear();
  GlobalRCenter.clear();
  GlobalInertia.clear();
  GlobalEQuaternion.clear();
  GlobalBQuaternion.clear();
  PointList.clear();
  OPointList.clear();
  // The force Jacobians go with the tables: the next start allocates them
  // for the sizes then current.
  FreeJacobians(*this);
}

// ---------------------------------------------------------------- generalized forces

void TMainObject::FirstTreeGeneralizedForces(std::vector<std::vector<double>>& F) {
  const int n = SimSubsystemCount();
  F.assign(size_t(n), {});
  TTreeInfo* tp = GetTreeInfo(1);
  if (!tp) return;
  TTreeInfo& t = *tp;
  TTreeEvaluationHooks& hk = TreeEvaluationHooks;
  CommonDataRec none;
  CommonDataRec& d = t.DataSource ? *t.DataSource : none;
  SetTreesPredictorMode(true);
  t.ClearForceArray();
  const bool savedUseJacobians = UseJacobians;
  UseJacobians = false;
  for (int pass = 1; pass <= 2; ++pass) {
    d.KinemCalculation = pass == 1 ? 1 : 0;
    for (int k = 1; k <= t.NSubsTree; ++k) {
      TSimSubsystem* ssp = t.Subsystem(k);
      if (!ssp) continue;
      TSimSubsystem& ss = *ssp;
      IntegrRec& in = ss.IntegrSet;
      if (in.accVec)
        for (int i = 1; i <= ss.SizeCount(); ++i) in.accVec[i] = 0;
      d.APredVector = in.accVec;
      if (pass == 2) {
        UserCalcTree(1, 190);
        if (hk.TreeComputeForces) hk.TreeComputeForces(1);
        const int a = ss.NAuxVar(), N = ss.SizeCount();
        if (a > 0 && size_t(k) <= t.SBVect.size()) {
          VectRPtr B2 = t.SBVect[size_t(k - 1)][2];
          for (int j = N - a + 1; j <= N; ++j) B2[j] = 0;
          if (hk.AuxiliaryRightHandSides) hk.AuxiliaryRightHandSides(ss, B2, N - a + 1);
          for (int j = N - a + 1; j <= N; ++j) B2[j] = -B2[j];
        }
        d.ForcesCalculation = 1;
        d.MassMatrixCalculation = 0;
        d.MMatrixPtr = MatrRPtr();
      }
      SubsParCalc(t.Time(), ss.ssIndex, SubsIdentifiers(ss.ssIndex));
      if (pass == 1 && hk.ComputeFirst) hk.ComputeFirst(ss);
      int status = ss.ssIndex;
      SubsAllCalc(ss.CurrentX(), ss.CurrentV(), status, t._GAlpha(), t._GAlpha2());
    }
    if (pass == 1)
      for (int k = 1; k <= t.NSubsTree; ++k) {
        TSimSubsystem* ss = t.Subsystem(k);
        if (ss && ss->NumericEquations() && hk.CorrectSMatrix) hk.CorrectSMatrix(*ss);
      }
  }
  d.APredVector = VectRPtr();
  for (int k = 1; k <= t.NSubsTree; ++k) {
    TSimSubsystem* ssp = t.Subsystem(k);
    if (!ssp || size_t(k) > t.SBVect.size()) continue;
    TSimSubsystem& ss = *ssp;
    VectRPtr B2 = t.SBVect[size_t(k - 1)][2];
    const int N = ss.SizeCount();
    d.ForcesCalculation = 1;
    if (hk.SubsEqCalc) hk.SubsEqCalc(t.SMassMatrix[size_t(k - 1)], ss.CurrentX(), ss.CurrentV(), B2, ss.ssIndex);
    for (int j = 1; j <= N && size_t(j) <= ss.CoordForceArray.size(); ++j) B2[j] -= ss.CoordForceArray[size_t(j - 1)];
    d.ForcesCalculation = 0;
    if (ss.ssIndex >= 1 && ss.ssIndex <= n) {
      std::vector<double>& out = F[size_t(ss.ssIndex - 1)];
      out.assign(size_t(N), 0.0);
      for (int j = 1; j <= N; ++j) out[size_t(j - 1)] = B2[j];
    }
  }
  UseJacobians = savedUseJacobians;
  SetTreesPredictorMode(false);
}

// ---------------------------------------------------------------- JMq, JMv

void TMainObject::ComputeGlobalJacobians(bool ShowProcess) {
  ShouldRefreshJacobian = false;
  const int n = TotalSizeCount();
  if (!JMq || !JMv || GlobalVarSize != n) {
    FreeJacobians(*this);
    if (n <= 0) return;
    numerics::AllocSquareMatrix(JMq, n);
    numerics::AllocSquareMatrix(JMv, n);
    GlobalVarSize = n;
  }
  SetTreesPredictorMode(true);
  for (int r = 1; r <= n; ++r)
    for (int c = 1; c <= n; ++c) JMq[r][c] = JMv[r][c] = 0;

  // The caller may have evaluated the right-hand sides of the first tree
  // and not used them yet: they are kept and put back at the end.
  TTreeInfo* t = GetTreeInfo(1);
  std::vector<std::vector<double>> keptRhs;
  if (t)
    for (int k = 1; k <= t->NSubsTree && size_t(k) <= t->SBVect.size(); ++k) {
      TSimSubsystem* ss = t->Subsystem(k);
      const int N = ss ? ss->SizeCount() : 0;
      std::vector<double> v(size_t(3 * N), 0.0);
      for (int r = 1; r <= 3; ++r)
        if (VectRPtr b = t->SBVect[size_t(k - 1)][r])
          for (int j = 1; j <= N; ++j) v[size_t((r - 1) * N + j - 1)] = b[j];
      keptRhs.push_back(std::move(v));
    }

  auto evaluate = [&](std::vector<std::vector<double>>& F) {
    ++GeneralizedForceEvaluations;
    if (GeneralizedForcesFunction)
      GeneralizedForcesFunction(F);
    else
      FirstTreeGeneralizedForces(F);
  };
  std::vector<std::vector<double>> F0, F1;
  evaluate(F0);
  auto force = [](const std::vector<std::vector<double>>& F, int s, int i) {
    if (size_t(s - 1) >= F.size() || size_t(i - 1) >= F[size_t(s - 1)].size()) return 0.0;
    return F[size_t(s - 1)][size_t(i - 1)];
  };
  // One row of J: the coordinate (or velocity) Which of subsystem s, entry
  // j, moved by the step, in the accepted and the predicted state alike; the
  // old values are put back exactly afterwards.
  auto row = [&](TSimSubsystem& ss, int Which, int j, int rowIndex, MatrRPtr J, double Threshold) {
    double* x = ss.xss[Which] ? &ss.xss[Which][j] : nullptr;
    double* p = ss.IntegrSet.pred_[Which] ? &ss.IntegrSet.pred_[Which][j] : nullptr;
    const double x0 = x ? *x : 0, p0 = p ? *p : 0;
    if (x) *x = x0 + JacobianStep;
    if (p && p != x) *p = p0 + JacobianStep;
    evaluate(F1);
    for (int s2 = 1; s2 <= SimSubsystemCount(); ++s2) {
      TSimSubsystem* ss2 = GetSimSubsystem(s2);
      if (!ss2) continue;
      const int off2 = GlobalOffset(s2);
      for (int i = 1; i <= ss2->SizeCount(); ++i) {
        const int col = off2 + i;
        double v = (force(F1, s2, i) - force(F0, s2, i)) / JacobianStep;
        if (rowIndex != col && std::fabs(v) < Threshold) v = 0;
        J[rowIndex][col] = v;
      }
    }
    if (x) *x = x0;
    if (p) *p = p0;
  };
  // ShowProcess: the program's process window follows the rows (the hook,
  // when set, takes its place).
  std::unique_ptr<base::TProcessIndicator> progress;
  if (ShowProcess && !GlobalJacobianProgress) {
    progress = base::CreateProcessIndicator();
    progress->SetMax(100);
    progress->Show();
  }
  for (int s = 1; s <= SimSubsystemCount(); ++s) {
    TSimSubsystem* ss = GetSimSubsystem(s);
    if (!ss) continue;
    const int off = GlobalOffset(s);
    for (int j = 1; j <= ss->SizeCount(); ++j) {
      row(*ss, 1, j, off + j, JMq, PositionThreshold);
      row(*ss, 2, j, off + j, JMv, VelocityThreshold);
      const int position = int(std::lround(100.0 * (off + j) / n));
      if (ShowProcess && GlobalJacobianProgress) GlobalJacobianProgress(position, 100);
      if (progress) progress->SetPBPosition(position);
    }
  }
  if (progress) progress->Close();

  if (t)
    for (int k = 1; k <= t->NSubsTree && size_t(k) <= keptRhs.size(); ++k) {
      TSimSubsystem* ss = t->Subsystem(k);
      const int N = ss ? ss->SizeCount() : 0;
      for (int r = 1; r <= 3; ++r)
        if (VectRPtr b = t->SBVect[size_t(k - 1)][r])
          for (int j = 1; j <= N; ++j) b[j] = keptRhs[size_t(k - 1)][size_t((r - 1) * N + j - 1)];
    }
  SetTreesPredictorMode(false);
}

void TMainObject::AddExactJM(MatrRPtr Dest) {
  if (ShouldRefreshJacobian || !JMq || !JMv) ComputeGlobalJacobians(false);
  if (!JMq || !JMv || !Dest) return;
  TTreeInfo* t = GetTreeInfo(1);
  const double a = t ? t->_GAlpha() : 0.0, a2 = t ? t->_GAlpha2() : 0.0;
  TSimSubsystem* first = GetSimSubsystem(1);
  const bool lower = first && first->sSimmetricMassMatrix;
  // A subsystem whose own iteration matrix carries its stiffness and
  // damping (a flexible body: its elements' forces and their derivatives)
  // has them in Dest already: its own block takes nothing more from JMq and
  // JMv, whose differences of its forces hold the same stiffness and
  // damping once more (and the change of its inertia at the predicted
  // accelerations). Counted twice, the single correction of a step was no
  // Newton step: a clamped strip's fixed nodes moved and its deflection at
  // the default tolerance was twice as far off. Its couplings with other
  // subsystems stay.
  std::vector<int> own(size_t(GlobalVarSize) + 1, 0);
  for (int s = 1, off = 0; s <= SimSubsystemCount(); ++s) {
    TSimSubsystem* ss = GetSimSubsystem(s);
    if (!ss) continue;
    for (int i = 1; i <= ss->SizeCount() && off + i <= GlobalVarSize; ++i)
      own[size_t(off + i)] = ss->InertiaInOwnForces ? s : 0;
    off += ss->SizeCount();
  }
  // Row r of the iteration matrix is force r, column c coordinate c: it
  // takes dF_r/dq_c, which JMq keeps in row c (the perturbed coordinate)
  // and column r. With a symmetric mass matrix only the lower triangle.
  for (int r = 1; r <= GlobalVarSize; ++r)
    for (int c = 1; c <= (lower ? r : GlobalVarSize); ++c)
      if (own[size_t(r)] == 0 || own[size_t(r)] != own[size_t(c)]) Dest[r][c] += JMq[c][r] * a2 + JMv[c][r] * a;
}

// ---------------------------------------------------------------- element Jacobians of a tree

void TMainObject::AddToJacobian(int itree) {
  TTreeInfo* t = GetTreeInfo(itree);
  if (!t || !t->GMassMatrix) return;
  const MatrRPtr G = t->GMassMatrix;
  const bool symmetric = t->SimmetricMassMatrix();
  for (int k = 1; k <= t->NSubsTree; ++k) {
    TSimSubsystem* ss = t->Subsystem(k);
    if (!ss) continue;
    ss->AddJacobianMatrix(G);
    ss->AddLocalForceJacobianMatrix(G, itree, k);
    for (int b = 1; b <= ss->BodyCount(); ++b) {
      const TSimCustomBody* body = ss->ArrayOfBody.GetItem(b);
      if (!body) continue;
      const size_t nm = std::min({size_t(std::max(body->JArrayCount, 0)), body->JArray.size(),
                                  body->JIndexArray.size(), body->JSubsArray.size()});
      for (size_t m = 0; m < nm; ++m) {
        TSimSubsystem* ss2 = GetSimSubsystem(body->JSubsArray[m]);
        const TSimCustomBody* body2 = ss2 ? ss2->ArrayOfBody.GetItem(body->JIndexArray[m]) : nullptr;
        if (!body2) continue;
        const TJacobiBlock& K = body->JArray[m];
        for (int c1 : body->CoordArray) {
          if (c1 < 1 || size_t(c1) > ss->SJointMatrix.size()) continue;
          const int row = c1 + ss->SizeShift;
          const numerics::TVector6& S1 = ss->SJointMatrix[size_t(c1 - 1)];
          const TVector3 a = K[1][1].T_mul(S1.t).add(K[2][1].T_mul(S1.r));
          const TVector3 dd = K[1][2].T_mul(S1.t).add(K[2][2].T_mul(S1.r));
          for (int c2 : body2->CoordArray) {
            if (c2 < 1 || size_t(c2) > ss2->SJointMatrix.size()) continue;
            const int col = c2 + ss2->SizeShift;
            if (symmetric && col > row) continue;
            // A tree matrix stored over its profile holds no column before
            // the row's start (the profile is made from these couplings).
            if (col < t->MassRowStart(row)) continue;
            const numerics::TVector6& S2 = ss2->SJointMatrix[size_t(c2 - 1)];
            G[row][col] += a * S2.t + dd * S2.r;
          }
        }
      }
    }
    int whatDo = 0;
    SubsUserCalc(ss->IntegrSet.pred_[1], ss->IntegrSet.pred_[2], VectRPtr(), ss->ssIndex, 210, whatDo);
  }
}

// ---------------------------------------------------------------- cut joints and markers

namespace {
template <class F>
void ForEachCutJoint(F&& f) {
  for (int s = 1; s <= SimSubsystemCount(); ++s) {
    TSimSubsystem* ss = GetSimSubsystem(s);
    if (!ss) continue;
    for (int i = 0; i < ss->CutJointList.Count(); ++i)
      if (auto* c = dynamic_cast<TSimCutJoint*>(ss->CutJointList.Get(i))) f(*c);
  }
}
}  // namespace

void TMainObject::ConstraintCalculationStart() {
  ForEachCutJoint([](TSimCutJoint& c) {
    if (c.fOnCalculationStart) c.fOnCalculationStart();
  });
}

void TMainObject::ConstraintCalculationEnd(bool Success) {
  ForEachCutJoint([&](TSimCutJoint& c) {
    if (c.fOnCalculationEnd) c.fOnCalculationEnd(Success);
  });
}

bool TMainObject::CopyGCIndices(std::vector<std::vector<int32_t>>& GCI) const {
  const int n = SimSubsystemCount();
  auto size = [](int s) {
    TSimSubsystem* ss = sim::GetSimSubsystem(s);
    return ss ? ss->SizeCount() : 0;
  };
  if (GCI.empty()) {
    GCI.resize(size_t(n));
    for (int s = 1; s <= n; ++s) GCI[size_t(s - 1)].assign(size_t(size(s)), 0);
  } else {
    if (int(GCI.size()) != n) return false;
    for (int s = 1; s <= n; ++s)
      if (int(GCI[size_t(s - 1)].size()) != size(s)) return false;
  }
  for (int s = 1; s <= n; ++s) {
    TSimSubsystem* ss = GetSimSubsystem(s);
    if (!ss || !ss->IndxG) continue;
    for (int j = 1; j <= ss->SizeCount(); ++j) GCI[size_t(s - 1)][size_t(j - 1)] = ss->IndxG[j];
  }
  return true;
}

// ---------------------------------------------------------------- per-coordinate force lists

void TMainObject::GetForcesForIndex() {
  if (!ForceforIndex.empty()) return;
  ForceforIndex.resize(size_t(TotalVarCount() + 1));
  for (int s = 1; s <= SimSubsystemCount(); ++s)
    if (TSimSubsystem* ss = GetSimSubsystem(s)) ss->GetForcesForIndex(ForceforIndex);
  // A one-coordinate force pass of a subsystem computes what the table
  // lists under that coordinate.
  for (int s = 1; s <= SimSubsystemCount(); ++s)
    if (TSimSubsystem* ss = GetSimSubsystem(s)) ss->ForceforIndex = &ForceforIndex;
  GetUpAndDownCoordArrays();
}

void TMainObject::FreeForcesForIndex() {
  // Without a table no subsystem points at one.
  if (ForceforIndex.empty()) return;
  for (int s = 1; s <= SimSubsystemCount(); ++s)
    if (TSimSubsystem* ss = GetSimSubsystem(s); ss && ss->ForceforIndex == &ForceforIndex) ss->ForceforIndex = nullptr;
  ForceforIndex.clear();
}

void TMainObject::GetUpAndDownCoordArrays() {
  const int n = TotalSizeCount();
  UpperCoordArray.assign(size_t(n), 0);
  LowerCoordArray.assign(size_t(n), 0);
  for (int i = 1; i <= n; ++i) {
    int up = i, low = i;
    // Coordinates past the lists have no forces.
    if (size_t(i) < ForceforIndex.size())
      for (const TSimAppliedForce* f : ForceforIndex[size_t(i)]) {
        if (!f) continue;
        up = std::min(up, f->UpperCoordinate());
        low = std::max(low, f->LowerCoordinate());
      }
    UpperCoordArray[size_t(i - 1)] = up;
    LowerCoordArray[size_t(i - 1)] = low;
  }
}

bool TMainObject::SSForceCoordinatePresented(int Isubs, int coordindex) const {
  if (coordindex < 1 || size_t(coordindex) >= ForceforIndex.size()) return false;
  for (const TSimAppliedForce* f : ForceforIndex[size_t(coordindex)])
    if (f && (f->isubs1 == Isubs || f->isubs2 == Isubs)) return true;
  return false;
}

}  // namespace zq::sim
