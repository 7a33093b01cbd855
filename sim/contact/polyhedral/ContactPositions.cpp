/*
 * Carries points and directions between local frames and the global one by recursion along Parent.
 * Outwards, a step applies its own transform and hands the result to its parent; inwards, the
 * parent's inverse runs first. The body step ends the recursion with a copied pose, which Update
 * does not refresh again until Downdate clears the flag.
 */
#include "sim/contact/polyhedral/ContactPositions.h"

#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"

namespace zq::sim::polyhedral {

using numerics::TMatrix3;
using numerics::TVector3;

bool ToBodyCSOnly = false;

void TCustomContactObject::Update() {
  if (fUpdated) return;
  UpdateNow();
  // Set last, so that after an exception in UpdateNow the next Update tries again.
  fUpdated = true;
}

void TCustomContactObject::Downdate() {
  if (!fUpdated) return;
  DowndateNow();
  fUpdated = false;
}

// ---- TShift

TVector3 TShift::PointToCS0(const TVector3& v) const { return ParentPoint(Shift + v); }
TVector3 TShift::VectorToCS0(const TVector3& n) const { return ParentVector(n); }
TVector3 TShift::PointToCSi(const TVector3& p) const { return ParentPointInv(p) - Shift; }
TVector3 TShift::NormalToCSi(const TVector3& n) const { return ParentNormalInv(n); }
void TShift::Is_0() { Shift = TVector3(0.0); }

void TShift::Assign(const TShift& aObject) {
  // Copies the link alone: both positions then share one parent, which must outlive their use.
  Parent = aObject.Parent;
  Shift = aObject.Shift;
}

// ---- TShiftRotate

TVector3 TShiftRotate::PointToCS0(const TVector3& v) const { return ParentPoint(Shift + Rotation * v); }
TVector3 TShiftRotate::VectorToCS0(const TVector3& n) const { return ParentVector(Rotation * n); }
// The transpose undoes Rotation only while the matrix stays orthonormal.
TVector3 TShiftRotate::PointToCSi(const TVector3& p) const { return Rotation.T_mul(ParentPointInv(p) - Shift); }
TVector3 TShiftRotate::NormalToCSi(const TVector3& n) const { return Rotation.T_mul(ParentNormalInv(n)); }

void TShiftRotate::Is_0() {
  TShift::Is_0();
  Rotation = TMatrix3(1.0);
}

void TShiftRotate::Assign(const TShiftRotate& aObject) {
  TShift::Assign(aObject);
  Rotation = aObject.Rotation;
}

// ---- TShiftRotateShift

TVector3 TShiftRotateShift::PointToCS0(const TVector3& v) const {
  return ParentPoint(Shift + Rotation * (v + Shift2));
}

TVector3 TShiftRotateShift::PointToCSi(const TVector3& p) const {
  // With no parent, a quarter turn about z, Shift (0,0,5) and Shift2 (1,0,0), the point (1,0,0)
  // goes out to (0,2,5); here it becomes (0,2,0), (2,0,0), then (1,0,0).
  return Rotation.T_mul(ParentPointInv(p) - Shift) - Shift2;
}

void TShiftRotateShift::Is_0() {
  TShiftRotate::Is_0();
  Shift2 = TVector3(0.0);
}

void TShiftRotateShift::Assign(const TShiftRotateShift& aObject) {
  TShiftRotate::Assign(aObject);
  Shift2 = aObject.Shift2;
}

// ---- TBodyPosition

TBodyPosition::TBodyPosition(TSimRigidBody* aBody) : TShiftRotate(nullptr), fBody(aBody) {}

// Rotation already leads into body axes, hence no transpose; ToBodyCSOnly has no effect here.
TVector3 TBodyPosition::PointToCSi(const TVector3& p) const { return Rotation * (p - Shift); }
TVector3 TBodyPosition::NormalToCSi(const TVector3& n) const { return Rotation * n; }

void TBodyPosition::UpdateNow() {
  // Without a body the pose keeps its values, at first the identity.
  if (!fBody) return;
  const TSimCustomBody* body = fBody;
  if (TSimSubsystem* ss = GetSimSubsystem(fBody->isubsParent))
    if (TSimCustomBody* b = ss->ArrayOfBody.GetItem(fBody->bodyIndex)) body = b;
  Shift = body->GetRi0Body();
  Rotation = body->GetAi0Body();
}

}  // namespace zq::sim::polyhedral
