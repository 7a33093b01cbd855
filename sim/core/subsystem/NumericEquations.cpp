// The numeric equations of motion of a subsystem's body tree: the joints'
// relative kinematics and matrices, the body recursion for kinematics,
// generalized forces and mass matrix, and the rows cut joints take from the
// joint matrices.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "model/joints/FictJoint.h"
#include "model/joints/Joint.h"
#include "model/joints/PairProducts.h"
#include "model/joints/RodJoint.h"
#include "model/object/ZQMBSObject.h"
#include "sim/core/subsystem/EquationsLibrary.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/SimQuaternion.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLawElements.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;
using numerics::TVector6;

void TSimSubsystem::JointRelativeKinematics(TSimJoint& Joint, bool predict) {
  if (Joint.jdata) Joint.jdata->CalcRelativeKinematics(predict, true);
}

void TSimSubsystem::CompleteFreeJointRotations() {
  int k = 0;
  for (TSimJoint* j : SimJointList) {
    if (j->sJointType != model::jtFictitious || j->sJointCut || !j->jdata) continue;
    ++k;
    model::TJoint& J = *j->jdata;
    auto* fict = dynamic_cast<model::TFictJoint*>(J.JointData());
    if (!fict || ssIndex < 0 || size_t(ssIndex) >= bQuaternion.size() || size_t(ssIndex) >= eQuaternion.size() ||
        size_t(k) > bQuaternion[size_t(ssIndex)].size() || size_t(k) > eQuaternion[size_t(ssIndex)].size())
      continue;
    const TMatrix3 A = J.A12();
    const TVector3 p = A.mul(fict->nAttachmentPoints[1]);
    const TVector3& g = eQuaternion[size_t(ssIndex)][size_t(k - 1)];
    const TMatrix3& G = bQuaternion[size_t(ssIndex)][size_t(k - 1)];
    J.e12 = A.mul(g);
    J.w12 = J.w12.add(p.x(J.e12));
    // The three independent Euler parameters follow the free translations.
    const int first = std::max(j->fsNDOF - 4, 0);
    for (int i = 1; i <= 3; ++i) {
      const size_t c = size_t(first + i - 1);
      if (c >= J.SLocalJointMatrix.size()) break;
      const TVector3 r = A.mul(TVector3(G._[i][1], G._[i][2], G._[i][3]));
      J.SLocalJointMatrix[c].r = r;
      J.SLocalJointMatrix[c].t = p.x(r);
    }
  }
}

namespace {


}  // namespace

void TSimSubsystem::CorrectSMatrix() {
  if (!fNumericEquations || JointMatricesGlobal) return;
  JointMatricesGlobal = true;
  for (TSimJoint* j : SimJointList) {
    model::TJoint* J = j->jdata;
    if (!J) continue;
    const TSimCustomBody* b1 = ArrayOfBody.GetItem(j->jBody1);
    const TSimCustomBody* b2 = ArrayOfBody.GetItem(j->jBody2);
    // Body 1's axes into global ones; on the base, the base orientation of
    // the model object that holds the joint (as the body recursion places
    // the base).
    const bool onBase = !b1 || b1->bodyIndex == 0;
    const model::TZQMBSObject* owner = onBase ? j->JointModel() : nullptr;
    // Body 1's orientation read in place where its fields hold it.
    TMatrix3 held;
    const TMatrix3* M = onBase ? nullptr : OrientationInFields(*b1);
    if (!M) {
      held = !onBase ? b1->GetAi0Body() : owner ? owner->baseOrientation : TMatrix3(1.0);
      M = &held;
    }
    const TVector3 R2 = b2 ? CurrentPosition(*b2) : TVector3(0.0);
    const int count = std::min(j->fsNDOF, int(J->SLocalJointMatrix.size()));
    model::TJoint::TJointMatrixEntry* const S = J->SLocalJointMatrix.data();
    for (int k = 0; k < count; ++k) {
      auto& c = S[k];
      // A column without translation (a rotation's, before any step moves
      // its point) keeps t exactly zero into global axes: not turned.
      const bool moves = c.t._[1] != 0 || c.t._[2] != 0 || c.t._[3] != 0;
      if (onBase) {
        if (moves) c.t = M->mul(c.t);
        c.r = M->mul(c.r);
      } else {
        if (moves) c.t = model::pair::TransposedTimes(*M, c.t);
        c.r = model::pair::TransposedTimes(*M, c.r);
      }
      c.t = moves ? c.t.add(R2.x(c.r)) : R2.x(c.r);
    }
  }
}

void TSimSubsystem::ComputeSJointMatrices(bool Prediction) {
  if (SJointMatrix.size() < size_t(std::max(fVarCount, 0))) SJointMatrix.resize(size_t(fVarCount), TVector6(0.0));
  if (!fNumericEquations) {
    if ((lGenerationMethod != 0 && lGenerationMethod != 2) || !ssAllProc.DoSij) return;
    const numerics::VectRPtr x = Prediction ? IntegrSet.pred_[1] : xss[1];
    for (int i = 0; i < SimJointList.Count(); ++i) {
      const TSimJoint* j = SimJointList.Get(i);
      TMatrix6x6_ block{};
      ssAllProc.DoSij(&block, x, numerics::VectRPtr(), i + j->OfsetIndex + 1, ssIndex);
      // Seven columns of six: the translational part, then the rotational.
      for (int k = 0; k < j->fsNDOF && k < 7; ++k) {
        const double* c = block._ + 6 * k;
        TVector3 t(c[0], c[1], c[2]), r(c[3], c[4], c[5]);
        if (OrientationPresented) {
          t = ssOrientation.mul(t);
          r = ssOrientation.mul(r);
        }
        if (PositionPresented && !j->sJointCut) t = t.add(ssPosition.x(r));
        const int e = j->sCoorIndex + k;
        if (e >= 0 && size_t(e) < SJointMatrix.size()) SJointMatrix[size_t(e)] = TVector6(t, r);
      }
    }
    return;
  }
  for (const TSimJoint* j : SimJointList) {
    if (!j->jdata) continue;
    const auto& S = j->jdata->SLocalJointMatrix;
    for (int k = 0; k < j->fsNDOF && k < int(S.size()); ++k) {
      const int c = j->sCoorIndex + k;  // column sCoorIndex + k + 1, entry c
      if (c >= 0 && size_t(c) < SJointMatrix.size()) SJointMatrix[size_t(c)] = TVector6(S[size_t(k)].t, S[size_t(k)].r);
    }
  }
}

const std::vector<TSimCustomBody*>& TSimSubsystem::BodyWalkOrder() {
  TSimCustomBody* base = ArrayOfBody.GetItem(0);
  const size_t limit = size_t(ArrayOfBody.Count());
  if (fWalkOrderBuilt && fWalkOrderLimit == limit && (fWalkOrder.empty() ? !base : fWalkOrder.front() == base))
    return fWalkOrder;
  fWalkOrder.clear();
  fWalkStack.clear();
  if (base) fWalkStack.push_back(base);
  // Depth first: a body, then its children's subtrees in list order (the
  // order of the recursion); at most every body once.
  while (!fWalkStack.empty() && fWalkOrder.size() < limit) {
    TSimCustomBody* b = fWalkStack.back();
    fWalkStack.pop_back();
    fWalkOrder.push_back(b);
    for (auto c = b->OutBodySet.rbegin(); c != b->OutBodySet.rend(); ++c) fWalkStack.push_back(*c);
  }
  fWalkOrderBuilt = true;
  fWalkOrderLimit = limit;
  return fWalkOrder;
}

void TSimSubsystem::OwnMassMatrixEntriesInOrder(const std::vector<TSimCustomBody*>& Order) {
  // The path from the base to the body at hand: a body's parent comes
  // before it in the order, so the path up to the parent is on the stack
  // when the body comes, and its ancestors' joints are read from there. A
  // body whose parent is not on the path looks its ancestors up itself (and
  // so do the bodies below it).
  TSimCustomBody* base = ArrayOfBody.GetItem(0);
  TSimCustomBody::TMassPath& path = fMassPath;
  path.Clear();
  for (TSimCustomBody* b : Order) {
    if (b == base) continue;
    const TSimCustomBody* parent = ArrayOfBody.GetItem(b->AdjustedBody);
    while (!path.Empty() && path.Last().Body != parent) path.Pop();
    // Without a parent, or with a parent outside the tree's bodies, the
    // way up ends at the body itself.
    const bool found = !path.Empty() || !parent || parent->bodyIndex <= 0;
    if (!found || b->bodyIndex <= 0 || GetSimSubsystem(b->subsIndex) != this) {
      b->OwnMassMatrixEntries();
      continue;
    }
    b->OwnMassMatrixEntries(path);
    const int k = b->AdjustedJoint;
    const TSimJoint* K = k >= 1 && k <= SimJointList.Count() ? SimJointList.Get(k - 1) : nullptr;
    path.Push(b, K && K->jdata && K->fsNDOF > 0 ? K : nullptr);
  }
}

void TSimSubsystem::DoSimbNumeric(bool predict, numerics::VectRPtr, numerics::VectRPtr, int&, double, double) {
  const CommonDataRec* d = ssTreeInfo ? ssTreeInfo->DataSource : nullptr;
  const bool all = d == nullptr;
  TSimCustomBody* base = ArrayOfBody.GetItem(0);
  const std::vector<TSimCustomBody*>* order = IterativeBodyWalk && base ? &BodyWalkOrder() : nullptr;
  if (all || d->KinemCalculation == 1) {
    for (TSimJoint* j : SimJointList) JointRelativeKinematics(*j, predict);
    JointMatricesGlobal = false;
    if (predict) CompleteFreeJointRotations();
    if (order)
      for (TSimCustomBody* b : *order) b->OwnKinematics();
    else if (base)
      base->ComputeBodyKinematics();
    if (all) {
      CorrectSMatrix();
      ComputeSJointMatrices(predict);
    } else {
      return;
    }
  }
  if (!base) return;
  if (all || d->ForcesCalculation == 1) {
    if (order) {
      // Children before parents; a body's children come after it. A body's
      // residual is whole once its children's are added, and its
      // generalized forces read only that and its joint's columns: they are
      // taken in the same visit, while the body's records are at hand (one
      // sweep over the bodies fewer).
      for (auto it = order->rbegin(); it != order->rend(); ++it) {
        TSimCustomBody* b = *it;
        b->OwnCompositeBodyMatrices();
        for (const TSimCustomBody* c : b->OutBodySet) b->AddChildComposite(*c);
        b->OwnSComposite();
        if (b != base) b->OwnGeneralForces();
      }
    } else {
      base->ComputeCompositeBodyMatrices();
      for (TSimCustomBody* c : base->OutBodySet) c->CalcGeneralForcesForTree();
    }
    if (ssBVect)
      for (const TSimJoint* j : SimJointList) {
        if (j->sJointCut || !j->jdata || !j->jdata->SingleJointForceList) continue;
        for (const model::TSingleJointForce* f : *j->jdata->SingleJointForceList)
          // lCoorIndex counts the joint's coordinates from 0.
          if (f->ForceValue) (*ssBVect)[2][j->sCoorIndex + f->lCoorIndex + 1] -= *f->ForceValue;
      }
  }
  if (all || d->MassMatrixCalculation == 1) {
    if (order) {
      OwnMassMatrixEntriesInOrder(*order);
    } else {
      for (TSimCustomBody* c : base->OutBodySet) c->CalcMassMatrixForTree();
    }
    if (ssMassMatrix)
      for (const TSimJoint* j : SimJointList)
        if (j->sJointType == model::jtFictitious && !j->sJointCut && j->fsNDOF > 0)
          ssMassMatrix[j->sCoorIndex + j->fsNDOF][j->sCoorIndex + j->fsNDOF] = 1;
  }
}

void TSimSubsystem::DoConstrNumeric(void* Joint, TSimJoint* SimJoint) {
  if (!Joint || !SimJoint || !SimJoint->jdata) return;
  model::TJoint& J = *SimJoint->jdata;
  const int kind = J.ElementType();
  if (kind == model::jtRod) {
    // Only the length data: the rest of the record is not the rod's.
    auto* rod = dynamic_cast<model::TRodJoint*>(J.JointData());
    if (!rod) return;
    const double t = ssTreeInfo ? ssTreeInfo->Time() : sTime;
    auto& rec = *static_cast<BeamRec*>(Joint);
    double l = 0, dl = 0, ddl = 0;
    // A formula's values are cached per time: brought up to t first.
    rod->ValueForSolver(t, l, dl, ddl);
    rod->RodLengthData(t, rec.leng, rec.dleng, rec.ddleng);
    return;
  }
  if (kind < 0 || kind > 3) return;
  auto& rec = *static_cast<NormRec*>(Joint);
  const TMatrix3 A = J.A12();
  for (int i = 1; i <= 3; ++i)
    for (int k = 1; k <= 3; ++k) rec.aij[i][k] = A._[k][i];
  rec.rij = J.r12._;
  rec.vij = J.v12._;
  rec.omij = J.om12._;
  rec.accij = J.w12._;
  rec.accaij = J.e12._;
}

void TSimSubsystem::DoGForceNumeric(numerics::VectRPtr B) {
  if (!ssBVect || !B || B == (*ssBVect)[2] || fSizeCount <= 0) return;
  for (int i = 1; i <= fSizeCount; ++i) B[i] = (*ssBVect)[2][i];
}

void TSimSubsystem::FormJacobianMatrixForGeneralized(const TSimCustomBody& SimBody, numerics::MatrRPtr LocalDeriv,
                                                     int index, bool add) {
  for (int a : SimBody.CoordArray) {
    if (a < 1 || size_t(a) > SJointMatrix.size()) continue;
    const TVector6& c = SJointMatrix[size_t(a - 1)];
    for (int r = 1; r <= 6; ++r) {
      const double x = c[r];
      if (index == 1)
        LocalDeriv[r][a] = x;
      else if (add)
        LocalDeriv[r][a] -= x;
      else
        LocalDeriv[r][a] = -x;
    }
  }
}

void TSimSubsystem::FormJacobianMatrixForRod(const TSimCustomBody& SimBody, numerics::MatrRPtr LocalDeriv, int index,
                                             bool add, const TVector3& et, const TVector3& er) {
  for (int a : SimBody.CoordArray) {
    if (a < 1 || size_t(a) > SJointMatrix.size()) continue;
    const TVector6& c = SJointMatrix[size_t(a - 1)];
    double x = c.t.mul(et) + c.r.mul(er);
    if (index != 1) x = -x;
    if (add)
      LocalDeriv[1][a] += x;
    else
      LocalDeriv[1][a] = x;
  }
}

void TSimSubsystem::ComputeGravity() {
  if (Owner && !Owner->AutoGravity) return;
  const TSimSubsystem* first = GetSimSubsystem(1);
  const TVector3 g = first ? first->IGravitation : IGravitation;
  // The subsystem's table rows looked up once (what BodyLoadEntries
  // accepts for its bodies); a body outside them goes the long way, which
  // reports it.
  TVector3 *forces, *moments;
  size_t rows = 0;
  if (GetSimSubsystem(ssIndex) != this || !BodyLoadRows(ssIndex, forces, moments, rows)) rows = 0;
  for (int b = 1; b <= fBodyCount && b < ArrayOfBody.Count(); ++b) {
    const TSimCustomBody* body = ArrayOfBody.Get(b);
    if (size_t(b) < rows && body)
      body->AddWeightTo(g, ssIndex, forces[b], moments[b]);
    else
      body->AddWeight(g, b, ssIndex);
  }
}

void TSimSubsystem::SubsInitialAllocMem() {
  TSimGeneralSubsystem::SubsInitialAllocMem();
  SJointMatrix.assign(size_t(std::max(fVarCount, 0)), TVector6(0.0));
  JointJacobiVector.assign(size_t(std::max(fVarCount, 0)), 0.0);
  if (fNumericEquations) {
    SetJointLocalCoords(xss[1], IntegrSet.pred_[1], xss[2], IntegrSet.pred_[2], IntegrSet.dx[3], IntegrSet.accPred);
    for (TSimJoint* j : SimJointList)
      if (j->jdata) j->jdata->PrepareForNumeric();
  }
}

void TSimSubsystem::NewSizes() {
  for (TSimJoint* j : SimJointList)
    if (j->sJointCut) j->sCoorIndex = NAuxVar() + j->sCoorIndex0;
  SJointMatrix.resize(size_t(std::max(fVarCount, 0)), TVector6(0.0));
  JointJacobiVector.resize(size_t(std::max(fVarCount, 0)), 0.0);
  for (TObject* o : JointFrcList)
    if (auto* f = dynamic_cast<TSimJointFrc*>(o)) f->NewSizes();
  if (fNumericEquations)
    SetJointLocalCoords(xss[1], IntegrSet.pred_[1], xss[2], IntegrSet.pred_[2], IntegrSet.dx[3], IntegrSet.accPred);
}

}  // namespace zq::sim

namespace zq::sim {

bool TSimSubsystem::ReadMassProfile() {
  const int n = fSizeCount;
  if (!MassIndxHor || !MassIndxVert || n <= 0 || fProfileLength < n) return false;
  auto full = [&] {
    for (int i = 1; i <= n; ++i) {
      MassIndxVert[i] = n;
      MassIndxHor[i] = 1;
    }
    return false;
  };
  if (fNumericEquations || FullPath.empty()) return full();
  const std::string file = FullPath + "/MassIndx.txt";
  std::ifstream in(file);
  if (!in) return full();
  std::vector<long> values;
  std::string line;
  while (int(values.size()) < 2 * n && std::getline(in, line)) {
    std::istringstream ls(line);
    long v = 0;
    if (!(ls >> v)) break;
    values.push_back(v);
  }
  bool ok = int(values.size()) == 2 * n;
  for (int i = 1; ok && i <= n; ++i) {
    const long vert = values[size_t(i - 1)], hor = values[size_t(n + i - 1)];
    ok = 1 <= hor && hor <= i && i <= vert && vert <= n;
  }
  if (!ok) {
    ShowSimulationMessage("The mass-matrix profile in " + file + " does not fit the subsystem; the full profile is used");
    return full();
  }
  for (int i = 1; i <= n; ++i) {
    MassIndxVert[i] = int(values[size_t(i - 1)]);
    MassIndxHor[i] = int(values[size_t(n + i - 1)]);
  }
  return true;
}

void FreeJointEulerParameters(double AngleDeg, const TVector3& Axis, double q[4]) {
  const double len = Axis.abs();
  TMatrix3 M(1.0);
  if (len > 0) {
    const TVector3 e = Axis.mul_r(1 / len);
    const double a = AngleDeg * M_PI / 180, c = std::cos(a), s = std::sin(a);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) M._[i][j] = (1 - c) * e[i] * e[j] + (i == j ? c : 0);
    M._[1][2] -= s * e[3];
    M._[2][1] += s * e[3];
    M._[1][3] += s * e[2];
    M._[3][1] -= s * e[2];
    M._[2][3] -= s * e[1];
    M._[3][2] += s * e[1];
  }
  const double t = M.Trace();
  q[0] = std::sqrt(std::max(t + 1, 0.0)) / 2;
  q[1] = std::sqrt(std::fabs(M._[1][1] / 2 - (t - 1) / 4));
  q[2] = std::sqrt(std::fabs(M._[2][2] / 2 - (t - 1) / 4));
  q[3] = std::sqrt(std::fabs(M._[3][3] / 2 - (t - 1) / 4));
  if (M._[2][1] - M._[1][2] < 0) q[3] = -q[3];
  if (M._[1][3] - M._[3][1] < 0) q[2] = -q[2];
  if (M._[3][2] - M._[2][3] < 0) q[1] = -q[1];
  const double nq = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  if (nq == 0) {
    q[0] = 1, q[1] = q[2] = q[3] = 0;
    return;
  }
  for (int k = 0; k < 4; ++k) q[k] /= nq;
}

namespace {

TMatrix3 NegTilde(const TVector3& p) {
  TMatrix3 S(0.0);
  S._[1][2] = p[3];
  S._[1][3] = -p[2];
  S._[2][1] = -p[3];
  S._[2][3] = p[1];
  S._[3][1] = p[2];
  S._[3][2] = -p[1];
  return S;
}

}  // namespace

// Blocks 1..4 are A, B, C, D.
void TSimSubsystem::ShiftBlockMatrix(OneBased<TMatrix3, 4>& M, const TVector3& p) {
  const TMatrix3 S = NegTilde(p);
  TMatrix3 SAS = S.mul(M[1]).mul(S);
  for (int i = 1; i <= 3; ++i)
    for (int j = i + 1; j <= 3; ++j) SAS._[i][j] = SAS._[j][i] = 0.5 * (SAS._[i][j] + SAS._[j][i]);
  M[4] = M[4].add(S.mul(M[2])).sub(M[3].mul(S)).sub(SAS);
  M[3] = M[3].add(S.mul(M[1]));
  M[2] = M[3].T();
}

void TSimSubsystem::ShiftBlockMatrixTwoPoints(OneBased<TMatrix3, 4>& M, const TVector3& p, const TVector3& r) {
  const TMatrix3 S1 = NegTilde(p), S2 = NegTilde(r);
  M[4] = M[4].add(S1.mul(M[2])).sub(M[3].mul(S2)).sub(S1.mul(M[1]).mul(S2));
  M[3] = M[3].add(S1.mul(M[1]));
  M[2] = M[2].sub(M[1].mul(S2));
}

}  // namespace zq::sim
