// Initial positions of a model with closed kinematic loops: the kept joint
// coordinates form one vector iXArray (each kept joint's coordinate array
// points into it), the cut joints and gear pairs give residuals Phi(q) with
// the Jacobian G = dPhi/dq, and Newton steps with a Gauss-Jordan elimination
// that picks the dependent coordinates close the loops. A body dragged in
// the input view moves along its tree chain so that its drag point nears
// the target while the loops stay closed.
//
// Rows. Every joint that needs a constraint is counted with its own row
// count, and the fill writes exactly those joints, each within its counted
// rows, so no joint writes past the matrix (a joint whose second body is
// "External" is neither counted nor filled).

#include <cmath>
#include <unordered_map>

#include "model/elements/DyxInp.h"
#include "model/forces/SpecialForce.h"
#include "model/joints/FictJoint.h"
#include "model/joints/MateJoint.h"
#include "model/joints/RodJoint.h"
#include "model/object/ZQMBSObject.h"
#include "model/object/BodyDragSearch.h"
#include "numerics/Gauss.h"

namespace zq::model {

using numerics::MatrRPtr;
using numerics::TMatrix3;
using numerics::TVector3;
using numerics::VectIPtr;
using numerics::VectRPtr;

namespace {

// Solves joint coordinates in a fixed order of calls: preparation numbers the coordinates, points
// the joints into the shared vector, lists the constrained joints and orders the tree; an
// iteration then recomputes joint kinematics, places the bodies along the walk, fills residuals
// and Jacobian, and eliminates. The release step writes the result to joints and bodies when asked
// and drops the matrices, so the next solve has to prepare again. Dragging reuses these steps and
// can solve for the drag point and the loops together. Body slot 0 stands for the fixed frame, and
// matrix rows and columns are 1-based while the coordinate vectors are 0-based.
constexpr int kMaxNewtonSteps = 20;
// Compared with the sum of absolute coordinate changes of one step, so translations and rotations
// count together and the bound is not per coordinate.
constexpr double kStepTol = 1e-10;
// Forward-difference increment added to one coordinate at a time when the drag Hessian is built.
constexpr double kHessianStep = 1e-7;

// A dense row-pointer matrix with its own storage (rows 1-based).
struct TDenseMatrix {
  std::vector<double> Store;
  std::vector<VectRPtr> Rows;
  int NRows = 0, NCols = 0;
  void Resize(int R, int C) {
    NRows = std::max(R, 0);
    NCols = std::max(C, 0);
    // At least one column is stored even for NCols = 0, so the row pointers still have distinct
    // places to point to when a model has constraints but no coordinates.
    Store.assign(size_t(NRows) * size_t(std::max(NCols, 1)), 0.0);
    Rows.resize(size_t(NRows));
    for (int i = 0; i < NRows; ++i) Rows[size_t(i)] = VectRPtr(Store.data() + size_t(i) * size_t(std::max(NCols, 1)));
  }
  // Zero entries, rows back in storage order.
  void Zero() {
    std::fill(Store.begin(), Store.end(), 0.0);
    // The elimination works through these row pointers and may leave them permuted, so clearing
    // the numbers alone would not restore the link between row k and the k-th stretch of storage.
    for (int i = 0; i < NRows; ++i) Rows[size_t(i)] = VectRPtr(Store.data() + size_t(i) * size_t(std::max(NCols, 1)));
  }
  MatrRPtr Ptr() { return NRows > 0 ? MatrRPtr(Rows.data()) : MatrRPtr(); }
};

bool IsGearRow(const TSpecialFrc* f) {
  return f && (f->SFrcType() == sfrcGearing || f->SFrcType() == sfrcChainGear);
}

}  // namespace

struct TZQMBSObject::TConstraintWork {
  TDenseMatrix G;
  std::vector<double> B;
  // Maps a body to its index in bPositions and bOrientations, counted from 1. A body that is
  // absent resolves to slot 0 through BodySlot.
  std::unordered_map<const TBody*, int32_t> Slot;
  // The joints counted for rows, in full-object order, with their counts.
  std::vector<std::pair<TJoint*, int32_t>> RowJoints;
  // The complete gear pairs, a row each after the joints' rows.
  std::vector<std::pair<TSpecialFrc*, TGearingFRC*>> Gears;
  // The tree walk: joint, parent slot, child slot, in walk order.
  struct TStep {
    TJoint* Joint;
    int32_t Parent, Child;
  };
  std::vector<TStep> Walk;
  // Per slot: the tree joint to the parent and the parent slot (-1: none).
  std::vector<TJoint*> ParentJoint;
  std::vector<int32_t> Parent;
  // True between preparation and release. ComputeConstraints prepares by itself when this is
  // false, because the release has emptied the matrices and pose arrays.
  bool Prepared = false;
};

namespace {

// The kept joints in numbering order.
template <class F>
void ForKeptJoints(TZQMBSObject& M, F&& Fn) {
  // Joints that can be removed are skipped and get no place in the coordinate vector. Numbering,
  // loading, writing back and FillSMatrix go through this one loop, which is what keeps their
  // coordinate order identical.
  const int32_t n = M.ElementCount(numerics::etJoint, true, true);
  for (int32_t i = 0; i < n; ++i) {
    auto* j = dynamic_cast<TJoint*>(M.GetElement(i, numerics::etJoint, true));
    if (!j || j->CanRemoveJoint()) continue;
    Fn(j);
  }
}

// The rows a joint is counted with (0: the joint gives none).
int32_t CountedRows(TJoint* j) {
  // Both the total count and the list of joints to fill depend on this test. If the two used
  // different conditions, the matrix size and the rows written would no longer agree.
  if (!j->NeedConstraint()) return 0;
  TBody* b2 = j->Body2();
  if (!j->Body1() || !b2 || b2 == ExternalBody) return 0;
  return j->NConstraints();
}

}  // namespace

int32_t TZQMBSObject::GetNCoordinates() {
  int32_t count = 0;
  ForKeptJoints(*this, [&](TJoint* j) {
    // The index is the running sum of the degrees of freedom before this joint. Kept joints with
    // 1, 3, 0 and 2 degrees of freedom get indices 0, 1, 4 and 4, and the count returned is 6.
    j->inpCoorIndex = count;
    count += std::max(j->NDOF(), 0);
  });
  return count;
}

int32_t TZQMBSObject::GetNConstraints() {
  int32_t count = 0;
  const int32_t n = ElementCount(numerics::etJoint, true, true);
  for (int32_t i = 0; i < n; ++i)
    if (auto* j = dynamic_cast<TJoint*>(GetElement(i, numerics::etJoint, true))) count += CountedRows(j);
  const int32_t nf = ElementCount(numerics::etSFrc, true, true);
  // Gearings and chain gears are counted here whether or not they are complete. A counted row that
  // is never filled stays zero and comes back from the elimination as dependent, so it does not
  // lower the degrees of freedom.
  for (int32_t i = 0; i < nf; ++i)
    if (IsGearRow(dynamic_cast<TSpecialFrc*>(GetElement(i, numerics::etSFrc, true)))) ++count;
  fNConstraints = count;
  return count;
}

// Needs the indices assigned by GetNCoordinates, hence the call
// SetNCoordinates(GetNCoordinates()). It sizes the vectors, binds the joints to them and loads the
// joints' current coordinates.
void TZQMBSObject::SetNCoordinates(int32_t n) {
  n = std::max(n, 0);
  if (n != fNCoordinates || iXArray.size() != size_t(n)) {
    iSMatrix.resize(size_t(n));
    iXArray.resize(size_t(n), 0.0);
    iXCopyArray.resize(size_t(n), 0.0);
    // The fix flags are cleared only when the size changes; with an unchanged count the flags set
    // earlier survive a new preparation.
    iFixArray.assign(size_t(n), 0);
  }
  fNCoordinates = n;
  if (n < 1) {
    const int32_t nj = ElementCount(numerics::etJoint, true, true);
    for (int32_t i = 0; i < nj; ++i)
      if (auto* j = dynamic_cast<TJoint*>(GetElement(i, numerics::etJoint, true))) {
        // With no coordinates left the vector may have no storage, so pointers into it from an
        // earlier, larger count must be dropped here.
        j->SLocalCoordArray = nullptr;
        j->SLocalJointMatrix.clear();
      }
    return;
  }
  ForKeptJoints(*this, [&](TJoint* j) {
    const int32_t nd = std::max(j->NDOF(), 0);
    if (j->inpCoorIndex < 0 || j->inpCoorIndex + nd > n) return;
    // Resizing can move the vector's storage, so the pointer is bound again on each call. A joint
    // whose index range does not fit into n was skipped above and keeps what it had.
    j->SLocalCoordArray = nd > 0 ? iXArray.data() + j->inpCoorIndex : nullptr;
    j->SLocalAccArray = nullptr;
    j->SLocalJointMatrix.assign(size_t(nd), TJoint::TJointMatrixEntry{});
    for (int32_t k = 0; k < nd; ++k) iXArray[size_t(j->inpCoorIndex + k)] = j->GetCoordinate(k);
  });
}

void TZQMBSObject::SetInpCoordinates(const std::vector<double>& cArray) {
  if (fNCoordinates < 1) return;
  size_t at = 0;
  ForKeptJoints(*this, [&](TJoint* j) {
    const int32_t nd = std::max(j->NDOF(), 0);
    // The input is read as one packed list in numbering order. If it is shorter than the
    // coordinate count, the remaining joint coordinates keep their values.
    for (int32_t k = 0; k < nd && at < cArray.size(); ++k) j->SetCoordinate(k, cArray[at++]);
  });
}

void TZQMBSObject::FillSMatrix() {
  if (fNCoordinates < 1) return;
  size_t at = 0;
  ForKeptJoints(*this, [&](TJoint* j) {
    const int32_t nd = std::max(j->NDOF(), 0);
    for (int32_t k = 0; k < nd && at < iSMatrix.size(); ++k, ++at)
      iSMatrix[at] = size_t(k) < j->SLocalJointMatrix.size() ? j->SLocalJointMatrix[size_t(k)] : TJoint::TJointMatrixEntry{};
  });
}

int32_t TZQMBSObject::BodySlot(const TBody* Body) const {
  // Slot 0 is also the answer for a null or unlisted body. Its pose is the identity at the origin,
  // so callers can index the pose arrays without a check and treat such a body as fixed.
  if (!fCWork || !Body) return 0;
  auto it = fCWork->Slot.find(Body);
  return it == fCWork->Slot.end() ? 0 : it->second;
}

void TZQMBSObject::PrepareForConstraintComputations() {
  if (!fCWork) fCWork = std::make_shared<TConstraintWork>();
  TConstraintWork& w = *fCWork;
  GetNConstraints();
  // The coordinate count must be settled before the matrix is sized below, since it gives the
  // number of columns. This call also reloads iXArray from the joints, so values left there by an
  // unfinished solve are replaced.
  SetNCoordinates(GetNCoordinates());
  // The joints counted, with their rows (the same test as the count).
  w.RowJoints.clear();
  const int32_t nj = ElementCount(numerics::etJoint, true, true);
  for (int32_t i = 0; i < nj; ++i)
    if (auto* j = dynamic_cast<TJoint*>(GetElement(i, numerics::etJoint, true)))
      if (int32_t r = CountedRows(j); r > 0) w.RowJoints.emplace_back(j, r);
  if (fNConstraints > 0) {
    w.G.Resize(fNConstraints, fNCoordinates);
    w.B.assign(size_t(fNConstraints), 0.0);
    GMatrix = w.G.Ptr();
    BVector = VectRPtr(w.B.data());
    ConstraintIndex.assign(size_t(std::max(fNCoordinates, 0)), 0);
  }
  TObjectList& bodies = FullBodyList();
  const int32_t nb = bodies.Count();
  // One entry more than there are bodies: entry 0 is the fixed frame and keeps zero position and
  // identity orientation, because the placement skips child slots of 0 or less.
  bPositions.assign(size_t(nb) + 1, TVector3(0.0));
  bOrientations.assign(size_t(nb) + 1, TMatrix3(1.0));
  w.Slot.clear();
  for (int32_t i = 0; i < nb; ++i) w.Slot.emplace(static_cast<TBody*>(bodies[i]), i + 1);
  InitGearing();
  w.Gears.clear();
  for (TObject* o : Walk(numerics::etSFrc, true)) {
    auto* f = dynamic_cast<TSpecialFrc*>(o);
    auto* gear = f && f->SFrcType() == sfrcGearing ? dynamic_cast<TGearingFRC*>(f->SFrcData()) : nullptr;
    if (gear && gear->Complete()) w.Gears.emplace_back(f, gear);
  }
  // The tree walk from the base body.
  w.Walk.clear();
  w.ParentJoint.assign(size_t(nb) + 1, nullptr);
  w.Parent.assign(size_t(nb) + 1, -1);
  std::unordered_map<const TBody*, std::vector<std::pair<TJoint*, TBody*>>> children;
  for (TObject* o : FullJointList()) {
    auto* j = dynamic_cast<TJoint*>(o);
    // Cut joints are left out, so they never place a body; they act through their constraint rows
    // instead.
    if (!j || j->CutJoint()) continue;
    TBody* b1 = j->Body1();
    TBody* b2 = j->Body2();
    if (!b1 || !b2 || b1 == b2 || b2 == ExternalBody) continue;
    // The sign of direction decides which body is the parent: Body1 for zero or positive, Body2
    // for negative. The map is keyed by that parent.
    if (j->direction >= 0)
      children[b1].emplace_back(j, b2);
    else
      children[b2].emplace_back(j, b1);
  }
  if (Base0Body) {
    std::vector<const TBody*> stack{Base0Body};
    std::unordered_map<const TBody*, bool> seen{{Base0Body, true}};
    while (!stack.empty()) {
      const TBody* B = stack.back();
      stack.pop_back();
      auto it = children.find(B);
      if (it == children.end()) continue;
      for (auto c = it->second.rbegin(); c != it->second.rend(); ++c) {
        TBody* C = c->second;
        // A body is placed by the first joint that reaches it. A second joint to the same body is
        // ignored here, which keeps the walk a tree even if the uncut joints form a loop.
        if (seen[C]) continue;
        seen[C] = true;
        const int32_t ps = B == Base0Body ? 0 : BodySlot(B);
        const int32_t cs = BodySlot(C);
        // A step is recorded before its child goes on the stack, and the child's own steps are
        // recorded only once it is popped. Parents therefore come before children, and one forward
        // pass can place the bodies.
        w.Walk.push_back({c->first, ps, cs});
        if (cs > 0) {
          w.ParentJoint[size_t(cs)] = c->first;
          w.Parent[size_t(cs)] = ps;
        }
        stack.push_back(C);
      }
    }
  }
  w.Prepared = true;
}

void TZQMBSObject::ReleaseConstraintComputations(bool ReCalcPositions) {
  if (ReCalcPositions) {
    // Joint coordinates and body poses are written back only on request. After a failed solve the
    // caller passes false, and the bodies keep the poses they had before it.
    SetInpCoordinates(iXArray);
    TObjectList& bodies = FullBodyList();
    for (int32_t i = 0; i < bodies.Count() && size_t(i) + 1 < bPositions.size(); ++i) {
      auto* b = static_cast<TBody*>(bodies[i]);
      b->Position = bPositions[size_t(i) + 1];
      b->Orientation = bOrientations[size_t(i) + 1];
    }
  }
  // These pointers look into the work storage that is released below, so they are cleared with it.
  // The body slots and the walk remain until the next preparation.
  GMatrix = MatrRPtr();
  BVector = VectRPtr();
  ConstraintIndex.clear();
  bPositions.clear();
  bOrientations.clear();
  if (fCWork) {
    fCWork->G.Resize(0, 0);
    fCWork->B.clear();
    fCWork->Prepared = false;
  }
}

void TZQMBSObject::InpComputeLocalKinematics() {
  if (!fCWork) return;
  for (TObject* o : FullJointList())
    if (auto* j = dynamic_cast<TJoint*>(o)) j->CalcRelativeKinematics(false, false);
  // Placement reads r12 and A12 of the joints, so it must follow the relative kinematics.
  PlaceBodiesByWalk();
}

void TZQMBSObject::PlaceBodiesByWalk() {
  if (!fCWork) return;
  for (const TConstraintWork::TStep& s : fCWork->Walk) {
    if (s.Child <= 0 || size_t(s.Child) >= bPositions.size()) continue;
    const TVector3& r = s.Joint->r12;
    const TMatrix3 A = s.Joint->A12();
    if (s.Parent == 0) {
      TZQMBSObject* owner = ElementModelObject(s.Joint);
      // A joint hanging from the fixed frame starts at the base pose of the model that owns the
      // joint, so the bodies of a sub-model are placed relative to that sub-model's base.
      const TMatrix3 bo = owner ? owner->baseOrientation : TMatrix3(1.0);
      const TVector3 bp = owner ? owner->basePosition : TVector3(0.0);
      bOrientations[size_t(s.Child)] = bo * A;
      bPositions[size_t(s.Child)] = bo * r + bp;
    } else {
      // Composes the parent's pose with the joint's relative one. The parent's slot must already
      // hold this pass's values, which the order of the walk provides.
      bPositions[size_t(s.Child)] = bPositions[size_t(s.Parent)] + bOrientations[size_t(s.Parent)] * r;
      bOrientations[size_t(s.Child)] = bOrientations[size_t(s.Parent)] * A;
    }
  }
}

// Collects, from Body down to the base, how each joint coordinate moves a point P carried by Body:
// Lin is the velocity of P and Ang the angular velocity per unit rate of that coordinate. The
// current poses and joint matrices must be up to date.
void TZQMBSObject::GatherChain(TBody* Body, const TVector3& P, std::vector<TChainColumn>& Chain) {
  Chain.clear();
  if (!fCWork) return;
  int32_t c = BodySlot(Body);
  // The step limit equals the number of slots, so the loop ends even if the parent links were to
  // form a ring.
  for (size_t guard = 0; c > 0 && guard < fCWork->Parent.size(); ++guard) {
    TJoint* J = fCWork->ParentJoint[size_t(c)];
    const int32_t p = fCWork->Parent[size_t(c)];
    if (!J || p < 0) break;
    const int32_t nd = std::min<int32_t>(std::max(J->NDOF(), 0), int32_t(J->SLocalJointMatrix.size()));
    const TMatrix3& Ap = bOrientations[size_t(p)];
    const TVector3 arm = P - bPositions[size_t(c)];
    for (int32_t i = 0; i < nd; ++i) {
      const int32_t col = J->inpCoorIndex + i;
      if (col < 0 || col >= fNCoordinates) continue;
      const TVector3 ang = Ap * J->SLocalJointMatrix[size_t(i)].r;
      // Subtracting arm x ang gives ang x arm, the velocity due to rotation. With ang = (0,0,1)
      // and arm = (2,0,0) the cross product is (0,-2,0), so the rotation contributes (0,2,0).
      const TVector3 lin = Ap * J->SLocalJointMatrix[size_t(i)].t - arm.x(ang);
      Chain.push_back({col, lin, ang, J});
    }
    c = p;
  }
}

// Fills the rows of one joint after the cCount rows already in use and advances cCount by the rows
// written. Row numbers inside the method are local, from 1; the helpers shift them and drop those
// outside the counted range.
void TZQMBSObject::AddConstraints(TJoint* Joint, MatrRPtr A, VectRPtr B, int32_t& cCount) {
  if (!Joint || !fCWork) return;
  // A mate puts the side of the higher entity kind first.
  if (auto* mate = Joint->GetElementType() == jtMate ? dynamic_cast<TMateJoint*>(Joint->JointData()) : nullptr)
    mate->CorrectInverse();
  const int32_t counted = CountedRows(Joint);
  const int32_t first = cCount;  // rows first+1 .. first+counted
  const int32_t limit = std::min(first + counted, fNConstraints);
  auto inRows = [&](int32_t k) { return k >= 1 && first + k <= limit; };
  auto setB = [&](int32_t k, double v) {
    if (inRows(k)) B[first + k] = v;
  };
  auto addA = [&](int32_t k, int32_t col, double v) {
    // Entries are added rather than assigned: a joint near the base can lie on the chains of both
    // bodies, and its two contributions then have to combine, cancelling where they are equal.
    if (inRows(k) && col >= 0 && col < fNCoordinates) A[first + k][col + 1] += v;
  };
  TBody* b1 = Joint->Body1();
  TBody* b2 = Joint->Body2();
  const int32_t k1 = BodySlot(b1), k2 = BodySlot(b2);
  const TMatrix3& A1 = bOrientations[size_t(k1)];
  const TMatrix3& A2 = bOrientations[size_t(k2)];
  const TVector3& x1 = bPositions[size_t(k1)];
  const TVector3& x2 = bPositions[size_t(k2)];
  std::vector<TChainColumn> chain;
  // Body 1's chain adds, body 2's subtracts: Value(column) gives the row
  // entries of one chain column.
  auto chains = [&](const TVector3& P1, const TVector3& P2, int32_t nRows, auto&& Value) {
    for (int side = 1; side <= 2; ++side) {
      TBody* b = side == 1 ? b1 : b2;
      const int32_t k = side == 1 ? k1 : k2;
      if (k == 0) continue;
      GatherChain(b, side == 1 ? P1 : P2, chain);
      const double sign = side == 1 ? 1.0 : -1.0;
      for (const TChainColumn& cc : chain)
        for (int32_t r = 1; r <= nRows; ++r) addA(r, cc.Column, sign * Value(r, cc));
    }
  };
  int32_t written = counted;
  const int32_t kind = Joint->GetElementType();
  if (Joint->IsGeneralizedFamily()) {
    const TVector3 P1 = x1 + A1 * Joint->r12;
    const TVector3 d = P1 - x2;
    // E is the identity when the loop is closed in rotation. Its skew part is the rotation axis
    // times the sine of the angle, so an error of 0.01 about z gives about 0.01 in the sixth row
    // and zero in the fourth and fifth.
    const TMatrix3 E = A1 * Joint->A12() * A2.T();
    const double rot[3] = {(E[3][2] - E[2][3]) / 2, (E[1][3] - E[3][1]) / 2, (E[2][1] - E[1][2]) / 2};
    for (int i = 1; i <= 3; ++i) {
      setB(i, d[i]);
      setB(i + 3, rot[i - 1]);
    }
    chains(P1, x2, 6, [](int32_t r, const TChainColumn& cc) { return r <= 3 ? cc.Lin[r] : cc.Ang[r - 3]; });
    // The cut joint's own coordinates.
    const int32_t nd = std::min<int32_t>(std::max(Joint->NDOF(), 0), int32_t(Joint->SLocalJointMatrix.size()));
    // A cut joint that is kept has coordinates of its own, which are unknowns too. They move the
    // end point on body 1's side, so they enter with a plus sign.
    for (int32_t i = 0; i < nd; ++i) {
      const TVector3 lin = A1 * Joint->SLocalJointMatrix[size_t(i)].t;
      const TVector3 ang = A1 * Joint->SLocalJointMatrix[size_t(i)].r;
      for (int r = 1; r <= 3; ++r) {
        addA(r, Joint->inpCoorIndex + i, lin[r]);
        addA(r + 3, Joint->inpCoorIndex + i, ang[r]);
      }
    }
  } else if (kind == jtRod) {
    const TVector3 P1 = x1 + A1 * Joint->GetPoints(1), P2 = x2 + A2 * Joint->GetPoints(2);
    auto* rod = dynamic_cast<TRodJoint*>(Joint->JointData());
    const double L = rod && rod->TimeFunction ? rod->TimeFunction->Value(0, 0) : 0.0;
    if (L == 0.0) {
      // Without a length there is no equation. Since cCount then does not advance, the next joint
      // takes over these rows and the unused ones end up zero at the end of the matrix.
      written = 0;
    } else {
      const TVector3 d = P1 - P2;
      const double len = d.abs();
      // Residual is the actual distance minus the wanted one. For d = (3,4,0) and L = 4.5 it is
      // 0.5, and u = (0.6,0.8,0) projects the point velocities onto the rod.
      setB(1, len - L);
      // The unit direction: the row is the derivative of the distance.
      const TVector3 u = len > 0 ? d * (1.0 / len) : TVector3(0.0);
      chains(P1, P2, 1, [&](int32_t, const TChainColumn& cc) { return cc.Lin * u; });
    }
  } else if (kind == jtConVel || (kind == jtFictitious && Joint->CutJoint())) {
    const TVector3 P1 = x1 + A1 * Joint->GetPoints(1), P2 = x2 + A2 * Joint->GetPoints(2);
    const TVector3 d = P1 - P2;
    for (int i = 1; i <= 3; ++i) setB(i, d[i]);
    chains(P1, P2, 3, [](int32_t r, const TChainColumn& cc) { return cc.Lin[r]; });
    // Only the coincidence of the two points is imposed, so at most three rows are taken. A
    // fictitious joint comes here when it is cut; an uncut one reaches the branch on Euler
    // parameters below.
    written = std::min(written, 3);
  } else if (kind == jtMate) {
    if (auto* mate = dynamic_cast<TMateJoint*>(Joint->JointData()); mate && mate->GetFinalMateType() != 7)
      written = AddMateRows(*mate, Joint, first, limit, A, B);
    else
      written = 0;
  } else if (kind == jtFictitious) {
    // The unit length of the Euler parameters (after the free translations).
    auto* f = dynamic_cast<TFictJoint*>(Joint->JointData());
    const int32_t at = Joint->inpCoorIndex + (f ? f->FreeTranslationCount() : 0);
    double sum = -1;
    for (int32_t q = 0; q < 4; ++q)
      if (at + q >= 0 && at + q < fNCoordinates) {
        const double x = iXArray[size_t(at + q)];
        // The residual is the sum of squares minus one. Values 0.8, 0.6, 0.1 and 0 give 0.01, with
        // row entries 1.6, 1.2, 0.2 and 0.
        sum += x * x;
        addA(1, at + q, 2 * x);
      }
    setB(1, sum);
  }
  // Other kinds keep their counted rows zero (dependent in the elimination).
  double res = 0;
  // The residual must be summed here, while B still holds it; the elimination later overwrites B
  // with the coordinate corrections.
  for (int32_t k = 1; k <= written; ++k)
    if (inRows(k)) res += std::fabs(B[first + k]);
  Joint->Residual += res;
  cCount += std::max(std::min(written, limit - first), 0);
}

int32_t TZQMBSObject::AddMateRows(TMateJoint& Mate, TJoint* Joint, int32_t First, int32_t Limit, MatrRPtr A,
                                   VectRPtr B) {
  TBody* b1 = Joint->Body1();
  TBody* b2 = Joint->Body2();
  const int32_t k1 = BodySlot(b1), k2 = BodySlot(b2);
  const TMatrix3& A1 = bOrientations[size_t(k1)];
  const TMatrix3& A2 = bOrientations[size_t(k2)];
  const TVector3 P1 = bPositions[size_t(k1)] + A1 * Joint->GetPoints(1);
  const TVector3 P2 = bPositions[size_t(k2)] + A2 * Joint->GetPoints(2);
  const TVector3 d = P1 - P2;
  // The entity directions as unit vectors, whatever length they were typed
  // with.
  const TVector3 m1 = A1 * Mate.JointVectors[0].Normalized(), m2 = A2 * Mate.JointVectors[1].Normalized();
  TVector3 t1(0.0), t2(0.0);
  // The two directions are built in body 1's frame and then rotated, so they turn with body 1. The
  // row derivatives rely on that.
  Mate.JointVectors[0].GetTwoOrthoVectors(t1, t2);
  const TVector3 t1g = A1 * t1, t2g = A1 * t2;
  const double D = Mate.NumericMateData;
  const int32_t mt = Mate.GetFinalMateType(), mp = Mate.GetManifoldPair();
  // Body 1's chain at P1 for two points, else at P2; body 2's at P2.
  std::vector<TChainColumn> chain1, chain2;
  // Taking body 1's velocity at P2 accounts for t1g, t2g and m1 turning with body 1: the change of
  // d * t is the velocity of body 1 at P2 minus that of body 2, projected on t. Two points have no
  // such turning direction, so P1 itself is used there.
  if (k1 > 0) GatherChain(b1, mp == mpPointPoint ? P1 : P2, chain1);
  if (k2 > 0) GatherChain(b2, P2, chain2);
  int32_t row = 0;
  // One row: its residual and its entry per chain column (body 1's chain
  // adds, body 2's subtracts).
  auto add = [&](double Residual, auto&& Entry) {
    ++row;
    // The row number still grows past the limit, so the return value may exceed the rows
    // available; the caller caps it before advancing its count.
    if (First + row > Limit) return;
    B[First + row] = Residual;
    for (const TChainColumn& cc : chain1)
      if (cc.Column >= 0 && cc.Column < fNCoordinates) A[First + row][cc.Column + 1] += Entry(cc);
    for (const TChainColumn& cc : chain2)
      if (cc.Column >= 0 && cc.Column < fNCoordinates) A[First + row][cc.Column + 1] -= Entry(cc);
  };
  // One formula serves both bodies. The product m2 * v changes by (m2 x w1) * v when v turns with
  // body 1 and by the negative of the same form when m2 turns with body 2, which the subtraction
  // in add supplies.
  auto turnOf = [&](const TVector3& v) { return [&, v](const TChainColumn& cc) { return m2.x(cc.Ang) * v; }; };
  auto along = [](const TVector3& v) { return [v](const TChainColumn& cc) { return cc.Lin * v; }; };
  if (mp == mpPointAxis || mp == mpAxisAxis) {
    if (mt == mtAngle) {
      // The angle between the two axes (the cosine in D).
      add(m1 * m2 - D, turnOf(m1));
    } else {
      if (mt == mtDistance) {
        // Removes the part of d along the axis, leaving the perpendicular offset. With d = (3,4,7)
        // and m1 = (0,0,1), c is (3,4,0) and its length 5; for D = 2 the residual is 3.
        const TVector3 c = d - m1 * (m1 * d);
        const double l = c.abs();
        add(l - D, along(l > 0 ? c * (1.0 / l) : TVector3(0.0)));
      }
      if (mp == mpAxisAxis || mt == mtPerpendicular) {
        // Both products vanish exactly when m2 is parallel to m1, in the same or the opposite
        // sense. Two rows are enough because turning about the axis itself stays free.
        add(m2 * t1g, turnOf(t1g));
        add(m2 * t2g, turnOf(t2g));
      }
      if (mt == mtCoincident) {
        // Removes the offset across the axis only, so sliding along m1 remains possible.
        add(d * t1g, along(t1g));
        add(d * t2g, along(t2g));
      }
    }
  } else if (mp == mpPointPlane || mp == mpAxisPlane || mp == mpPlanePlane) {
    // The angle case compares the cosine with D; otherwise an axis is held at right angles to m1,
    // which means parallel to the plane. Both use a single row.
    if (mp == mpAxisPlane || mt == mtAngle) add(mt == mtAngle ? m1 * m2 - D : m1 * m2, turnOf(m1));
    if (mp == mpPlanePlane && mt != mtAngle) {
      add(m2 * t1g, turnOf(t1g));
      add(m2 * t2g, turnOf(t2g));
    }
    // The sign follows from d = P1 - P2: P2 has to lie D along m1 from P1. With m1 = (0,0,1), P1
    // at the origin, P2 = (1,2,5) and D = 5, d * m1 is -5 and the residual is 0.
    if (mt == mtCoincident || mt == mtDistance) add(d * m1 + D, along(m1));
  } else if (mp == mpPointPoint) {
    if (mt == mtDistance) {
      const double l = d.abs();
      add(l - D, along(l > 0 ? d * (1.0 / l) : TVector3(0.0)));
    } else {
      for (int i = 1; i <= 3; ++i) add(d[i], [i](const TChainColumn& cc) { return cc.Lin[i]; });
    }
  }
  return row;
}

void TZQMBSObject::AddGearRow(TSpecialFrc& Force, TGearingFRC& Gear, int32_t Row, MatrRPtr A, VectRPtr B) {
  if (Row < 1 || Row > fNConstraints) return;
  TBody* b1 = Force.Body1();
  TBody* b2 = Force.Body2();
  const int32_t k1 = BodySlot(b1), k2 = BodySlot(b2);
  const TMatrix3& A1 = bOrientations[size_t(k1)];
  const TMatrix3& A2 = bOrientations[size_t(k2)];
  const TVector3 g1 = A1 * Force.GetPoints(1), g2 = A2 * Force.GetPoints(2);
  const TVector3 P1 = bPositions[size_t(k1)] + g1, P2 = bPositions[size_t(k2)] + g2;
  const double L = (P2 - P1).abs();
  if (!(L > 0)) return;
  const TVector3 u = (P2 - P1) * (1.0 / L);
  TVector3 a1 = (A1 * Gear.Vectors[1]).Normalized(), a2 = (A2 * Gear.Vectors[2]).Normalized();
  // Brings the typed axis directions to a common sense relative to the line of centres. The 0.001
  // margin keeps rounding from flipping an axis that is practically perpendicular to that line.
  if (a1 * u > 0.001) a1 = a1 * -1.0;
  if (a2 * u < -0.001) a2 = a2 * -1.0;
  if (!Gear.ConeGearing && a1 * a2 < 0) a2 = a2 * -1.0;
  const TVector3 w = u.x(a1).Normalized();
  const double ratio = Gear.nGearRatio;
  // Clamping keeps rounding slightly beyond 1 from turning the arc sine into NaN.
  auto asinClamped = [](double x) { return std::asin(std::clamp(x, -1.0, 1.0)); };
  B[Row] = asinClamped(w * (A1 * Gear.ro1c)) - ratio * asinClamped(w * (A2 * Gear.ro2c));
  const double s = u.x(a1).abs();
  if (!(s > 0)) return;
  const bool outer = Gear.ExternalGearing || Gear.ConeGearing;
  const TVector3 c1 = a1.x(w);
  const TVector3 c2 = a2.x(w) * (outer ? -1.0 : 1.0);
  const TVector3 q = (c1 - c2 * ratio) * (1.0 / s);
  const TVector3 t = a1.x(q);
  const TVector3 X = (t * (1.0 / L) - u * (u * t / L)) * -1.0;
  // X weights the velocity of body 1's origin, and its negative that of body 2; Y1 and Y2 weight
  // the angular velocities. The cross products with g1 and g2 move the effect of X from the gear
  // centres to the body origins, which is why the chains below are taken there.
  const TVector3 Y1 = g1.x(X) - a1.x(u.x(q)) - a1;
  // For parallel axes with fixed centres at the body origins, outer gearing gives -w1 - ratio * w2
  // = 0. With ratio 2 and w2 = 1, body 1 turns at -2; inner gearing gives +2.
  const TVector3 Y2 = X.x(g2) + a2 * (outer ? -ratio : ratio);
  std::vector<TChainColumn> chain;
  for (int side = 1; side <= 2; ++side) {
    const int32_t k = side == 1 ? k1 : k2;
    if (k == 0) continue;
    // Each chain at its body's origin.
    GatherChain(side == 1 ? b1 : b2, bPositions[size_t(k)], chain);
    const TVector3 lin = side == 1 ? X : X * -1.0;
    const TVector3& ang = side == 1 ? Y1 : Y2;
    for (const TChainColumn& cc : chain)
      if (cc.Column >= 0 && cc.Column < fNCoordinates) A[Row][cc.Column + 1] += cc.Lin * lin + cc.Ang * ang;
  }
}

void TZQMBSObject::ComputeConstraintMatrices() {
  if (!fCWork || fNConstraints < 1) return;
  fCWork->G.Zero();
  GMatrix = fCWork->G.Ptr();
  std::fill(fCWork->B.begin(), fCWork->B.end(), 0.0);
  std::fill(ConstraintIndex.begin(), ConstraintIndex.end(), 0);
  int32_t c = 0;
  for (auto& [j, rows] : fCWork->RowJoints) {
    // AddConstraints accumulates into Residual, so it is reset for each fill and reflects only the
    // present iteration.
    j->Residual = 0;
    AddConstraints(j, GMatrix, BVector, c);
  }
  // Then a row per complete gear pair; chain gears keep their counted rows
  // zero (dependent in the elimination).
  for (auto& [f, gear] : fCWork->Gears) AddGearRow(*f, *gear, ++c, GMatrix, BVector);
}

namespace {

// Gauss-Jordan with the rows of G and b, columns flagged in Fix excluded;
// ColRow (0-based columns) receives the 1-based row per coordinate.
int EliminateConstraints(MatrRPtr G, VectRPtr b, std::vector<int32_t>& Fix, std::vector<int32_t>& ColRow, int nRows,
                         int nCols) {
  int dependent = 0;
  ColRow.assign(size_t(nCols), 0);
  // With no columns each row counts as dependent, so the caller's degrees of freedom come out as 0
  // + nRows - nRows = 0.
  if (nRows < 1 || nCols < 1) return nRows;
  numerics::GaussJordanColumnPivot(G, b, VectIPtr(Fix.data()), VectIPtr(ColRow.data()), nRows, nCols, dependent);
  return dependent;
}

}  // namespace

bool TZQMBSObject::ComputeConstraints(bool ShouldPrepare) {
  if (ShouldPrepare || !fCWork || !fCWork->Prepared) PrepareForConstraintComputations();
  if (fNConstraints < 1) {
    ObjectNDOF = fNCoordinates;
    return true;
  }
  double s = 0;
  for (int step = 0; step < kMaxNewtonSteps; ++step) {
    InpComputeLocalKinematics();
    ComputeConstraintMatrices();
    s = 0;
    // Summed before the elimination replaces B. It therefore measures the loop error at the start
    // of this step, and the final verdict uses the value of the last step performed.
    for (int32_t r = 1; r <= fNConstraints; ++r) s += std::fabs(BVector[r]);
    const int dependent =
        EliminateConstraints(GMatrix, BVector, iFixArray, ConstraintIndex, fNConstraints, fNCoordinates);
    // Dependent rows restrict nothing and are added back: 6 coordinates, 5 rows and 1 dependent
    // row leave 2 degrees of freedom.
    ObjectNDOF = fNCoordinates + dependent - fNConstraints;
    double t = 0;
    for (int32_t c = 0; c < fNCoordinates; ++c) {
      const int32_t row = ConstraintIndex[size_t(c)];
      // Row 0 marks a coordinate that was not chosen as dependent. It keeps its value in this
      // step, and only the dependent ones take up the loop error.
      if (row == 0) continue;
      iXArray[size_t(c)] -= BVector[row];
      t += std::fabs(BVector[row]);
    }
    if (t < kStepTol) break;
  }
  const bool ok = s < ConstrErrTol;
  ReleaseConstraintComputations(ok);
  return ok;
}

void TakeBodyDrag(TZQMBSObject& Model, TBody* Body) {
  if (!Body) return;
  TZQMBSObject* m = &Model;
  // The callback holds raw pointers, so the model has to outlive its use by the body. It sets the
  // drag body and its grip point anew on each call before solving.
  Body->onCalcNearestPosition = [m, Body](const TVector3& Point, bool) {
    m->DragBody = Body;
    m->DragStartPoint = Body->DragStartPoint();
    return m->CalcNearestPosition(Point);
  };
}

bool TZQMBSObject::CalcNearestPosition(const TVector3& Point) {
  if (!DragBody) return false;
  DragDestPoint = Point;
  PrepareForConstraintComputations();
  const int32_t kb = BodySlot(DragBody);
  // Saved right after the preparation has loaded the joints' coordinates, so a failed drag can
  // return to them.
  iXCopyArray = iXArray;
  // Starting e at 1.0 makes the drag count as failed if the loop is left before a first solve, for
  // instance when the body has slot 0 or no joint coordinate moves it.
  double e = 1.0, s = 0.0;
  std::vector<TChainColumn> chain, chain2;
  // The work matrices keep their storage from pass to pass.
  TDenseMatrix H, T, R;
  auto dragPoint = [&] { return bPositions[size_t(kb)] + bOrientations[size_t(kb)] * DragStartPoint; };
  for (int pass = 0; pass < 20 && kb > 0;) {
    InpComputeLocalKinematics();
    const TVector3 p = dragPoint();
    const TVector3 err = p - DragDestPoint;
    GatherChain(DragBody, p, chain);
    const int n = int(chain.size());
    if (n == 0) break;
    // r = -J^T err, the Hessian of |err|^2/2 by differences of J^T err.
    std::vector<double> r(static_cast<size_t>(n), 0.0);
    for (int i = 0; i < n; ++i) r[size_t(i)] = -(chain[size_t(i)].Lin * err);
    H.Resize(n, n);
    for (int j = 0; j < n; ++j) {
      double& x = iXArray[size_t(chain[size_t(j)].Column)];
      const double keep = x;
      x = keep + kHessianStep;
      // Only the perturbed joint's relative kinematics changes; the bodies
      // follow along the walk. (The poses of the pass are computed in full
      // before and after the columns.)
      TJoint* J = chain[size_t(j)].Joint;
      if (J) {
        J->CalcRelativeKinematics(false, false);
        PlaceBodiesByWalk();
      } else {
        InpComputeLocalKinematics();
      }
      const TVector3 p2 = dragPoint();
      const TVector3 err2 = p2 - DragDestPoint;
      GatherChain(DragBody, p2, chain2);
      for (int i = 0; i < n && size_t(i) < chain2.size(); ++i)
        H.Rows[size_t(i)][j + 1] = (chain2[size_t(i)].Lin * err2 + r[size_t(i)]) / kHessianStep;
      x = keep;
      // The joint goes back to its unperturbed kinematics before the next column is tried; the
      // body poses are refreshed once after the last column.
      if (J) J->CalcRelativeKinematics(false, false);
    }
    InpComputeLocalKinematics();
    std::vector<int32_t> colRow(size_t(n), 0), fix(size_t(n), 0);
    for (int j = 0; j < n; ++j) fix[size_t(j)] = iFixArray[size_t(chain[size_t(j)].Column)];
    if (fNConstraints < 1 || !ComputeConstraintsByDrag) {
      int dep = 0;
      numerics::GaussJordanColumnPivot(H.Ptr(), VectRPtr(r.data()), VectIPtr(fix.data()), VectIPtr(colRow.data()), n,
                                       n, dep);
      e = 0;
      for (int j = 0; j < n; ++j)
        if (int32_t m = colRow[size_t(j)]; m > 0) {
          // The solver numbers rows from 1 while r is a 0-based vector, hence m - 1. Fixed or
          // undetermined coordinates have row 0 and do not move.
          iXArray[size_t(chain[size_t(j)].Column)] += r[size_t(m - 1)];
          e += std::fabs(r[size_t(m - 1)]);
        }
      s = 0;
    } else {
      ComputeConstraintMatrices();
      s = 0;
      for (int32_t q = 1; q <= fNConstraints; ++q) s += std::fabs(BVector[q]);
      const int dependent =
          EliminateConstraints(GMatrix, BVector, iFixArray, ConstraintIndex, fNConstraints, fNCoordinates);
      const int f = fNCoordinates - fNConstraints + dependent;
      // No free coordinate is left to move the body, so the loop ends with e as the previous pass
      // left it.
      if (f <= 0) break;
      std::vector<int32_t> F;
      for (int32_t c = 0; c < fNCoordinates; ++c)
        if (ConstraintIndex[size_t(c)] == 0) F.push_back(c);
      const int nf = int(F.size());
      std::unordered_map<int32_t, int32_t> place;
      for (int m = 0; m < nf; ++m) place[F[size_t(m)]] = m;
      T.Resize(n, nf);
      std::vector<double> sv(size_t(n), 0.0);
      for (int j = 0; j < n; ++j) {
        const int32_t c = chain[size_t(j)].Column;
        const int32_t row = ConstraintIndex[size_t(c)];
        if (row == 0) {
          T.Rows[size_t(j)][place[c] + 1] = 1;
        } else {
          // Expresses the chain's steps by the free ones as T * dF - sv. With a dependent row of G
          // entry 0.5 and B = 0.1, a free step of 0.2 gives -0.1 - 0.5 * 0.2 = -0.2.
          for (int m = 0; m < nf; ++m) T.Rows[size_t(j)][m + 1] = -GMatrix[row][F[size_t(m)] + 1];
          sv[size_t(j)] = BVector[row];
        }
      }
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) r[size_t(i)] += H.Rows[size_t(i)][j + 1] * sv[size_t(j)];
      R.Resize(n, nf);
      for (int i = 0; i < n; ++i)
        for (int m = 0; m < nf; ++m) {
          double v = 0;
          for (int j = 0; j < n; ++j) v += H.Rows[size_t(i)][j + 1] * T.Rows[size_t(j)][m + 1];
          R.Rows[size_t(i)][m + 1] = v;
        }
      std::vector<int32_t> fixF(size_t(nf), 0), colRowF(size_t(nf), 0), used(size_t(n), 0);
      for (int m = 0; m < nf; ++m) fixF[size_t(m)] = iFixArray[size_t(F[size_t(m)])];
      int count = 0;
      // There are n equations for nf unknowns, and the two numbers can differ. A free coordinate
      // without a pivot gets row 0 and stays where it is.
      numerics::GaussJordanFullPivot(R.Ptr(), VectRPtr(r.data()), VectIPtr(fixF.data()), VectIPtr(colRowF.data()),
                                     VectIPtr(used.data()), n, nf, count);
      e = 0;
      for (int m = 0; m < nf; ++m)
        if (int32_t i = colRowF[size_t(m)]; i > 0) {
          iXArray[size_t(F[size_t(m)])] += r[size_t(i - 1)];
          e += std::fabs(r[size_t(i - 1)]);
        }
      for (int32_t c = 0; c < fNCoordinates; ++c) {
        const int32_t q = ConstraintIndex[size_t(c)];
        if (q == 0) continue;
        // The dependent coordinates must follow the free ones just moved and also remove the
        // current loop error. This covers dependent coordinates outside the dragged chain too.
        double d = -BVector[q];
        for (int m = 0; m < nf; ++m)
          if (int32_t i = colRowF[size_t(m)]; i > 0) d -= GMatrix[q][F[size_t(m)] + 1] * r[size_t(i - 1)];
        iXArray[size_t(c)] += d;
      }
      if (s < ConstrErrTol && e < kStepTol) break;
      ++pass;
    }
    if (e < kStepTol) break;
    ++pass;
  }
  bool ok = e < kStepTol;
  ReleaseConstraintComputations(ok);
  // The drag has converged but the loop error last measured is too large, so the loops are closed
  // separately. The release above has stored the coordinates in the joints, and the new
  // preparation picks them up from there.
  if (ok && s > ConstrErrTol) ok = ComputeConstraints(true);
  if (ok) {
    if (OnDragCoordinatesCompute) OnDragCoordinatesCompute(this);
  } else {
    // A failed drag puts every coordinate back as it was at its start.
    SetNCoordinates(GetNCoordinates());
    // Equal sizes let the copy go into the existing storage, so the joints' pointers into iXArray
    // stay valid.
    if (iXCopyArray.size() == iXArray.size()) iXArray = iXCopyArray;
    SetInpCoordinates(iXArray);
  }
  return ok;
}

}  // namespace zq::model
