/*
 * Turns points pressed against planes into forces, moments and stiffness for the element-wise
 * solver. The spatial element forwards the evaluation to a wrapped contact and shifts its torques
 * to the global origin, while the planar one works out gap, normal load and friction itself in the
 * y-z plane. In both, ComputeForces has to run before AddJacobian and MultByJacobian, which read
 * the block and the contact state it leaves behind.
 */
#include "sim/parallel/PPointPlaneContact.h"

#include <cmath>

#include "sim/contact/pointsets/SimContPlanePoint.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/parallel/PInertElement.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// Holds a bare pointer, so the simulation contact has to outlive this object or be replaced
// through Retarget.
class TSimPointPlaneContact : public IPointPlaneContact {
 public:
  explicit TSimPointPlaneContact(TSimContPlanePoint& c) : fC(&c) {}
  void Compute() override { fC->Compute(); }
  bool ForceComputed() const override { return fC->ForceComputed; }
  TVector3 Force(int Side) const override { return Side == 1 ? fC->frc1 : fC->frc2; }
  TVector3 Torque(int Side) const override { return Side == 1 ? fC->trq1 : fC->trq2; }
  TJacobiBlock& J11() override { return fC->J11; }
  void StepEnd() override { fC->StepEnd(); }
  void SingleStepEnd() override { fC->RefreshContactState(); }
  void Retarget(TSimContPlanePoint& c) { fC = &c; }

 private:
  TSimContPlanePoint* fC;
};

}  // namespace

std::unique_ptr<IPointPlaneContact> PointPlaneContactOf(TSimContPlanePoint& Contact) {
  return std::make_unique<TSimPointPlaneContact>(Contact);
}

// ------------------------------------------------------------ TP3DPointPlaneContact

TP3DPointPlaneContact::TP3DPointPlaneContact(TSimContPlanePoint* SimElement, TPZQObject* aOwner)
    : TPForce(SimElement, aOwner), SimCFrc(SimElement) {
  if (SimElement) Contact = PointPlaneContactOf(*SimElement);
}

TP3DPointPlaneContact::TP3DPointPlaneContact(std::unique_ptr<IPointPlaneContact> aContact, TSimCustomBody* Body1,
                                             TSimCustomBody* Body2, TPZQObject* aOwner)
    : TPForce(nullptr, aOwner), Contact(std::move(aContact)) {
  SimBody1 = Body1;
  SimBody2 = Body2;
}

void TP3DPointPlaneContact::Attach(TSimContPlanePoint* SimElement) {
  SimCFrc = SimElement;
  SimForce = SimElement;
  SimBody1 = SimElement ? SimElement->SimBody1 : nullptr;
  SimBody2 = SimElement ? SimElement->SimBody2 : nullptr;
  // ComputeForces gives a zero moment to a side whose PBody is null, so these links have to be set
  // again after attaching.
  PBody1 = PBody2 = nullptr;
  // The coupling block of the bodies it joined goes too.
  JacobianFirstBody = JacobianSecondBody = nullptr;
  LJF12.clear();
  Size1 = Size2 = Size12 = 0;
  ClearForces();
  // A detached element keeps its interface object aside, for the next
  // contact it is given.
  if (dynamic_cast<TSimPointPlaneContact*>(Contact.get())) fSpare = std::move(Contact);
  Contact.reset();
  if (!SimElement) return;
  Stiff = SimElement->Stiff();
  // Going from contact A to contact B, the wrapper was moved out of Contact above; it is now
  // pointed at B and moved back.
  if (auto* own = dynamic_cast<TSimPointPlaneContact*>(fSpare.get())) {
    own->Retarget(*SimElement);
    Contact = std::move(fSpare);
  } else {
    Contact = PointPlaneContactOf(*SimElement);
  }
}

void TP3DPointPlaneContact::ComputeForces() {
  if (!Contact) {
    ClearForces();
    return;
  }
  Contact->Compute();
  if (!Contact->ForceComputed()) {
    ClearForces();
    return;
  }
  Force1 = Contact->Force(1);
  Moment1 = TVector3(0.0);
  // Adds R x F to move the torque from the body's position to the global origin: R = (0, 2, 0) and
  // F = (0, 0, 10) add (20, 0, 0).
  if (PBody1 && SimBody1) Moment1 = Contact->Torque(1).add(SimBody1->GetRi0Body().x(Force1));
  Force2 = Contact->Force(2);
  Moment2 = TVector3(0.0);
  if (PBody2 && SimBody2) Moment2 = Contact->Torque(2).add(SimBody2->GetRi0Body().x(Force2));
  // The block's lower corner mirrors its upper one. It is filled here, on
  // the one worker that computes the force: both bodies of the contact
  // read the block when they assemble, on workers of their own.
  if (Stiff) {
    TJacobiBlock& J = Contact->J11();
    J[2][1] = J[1][2].T();
  }
  TPForce::ComputeForces();
}

void TP3DPointPlaneContact::AddJacobian(TJacobiBlock& AJ, TPCustomBody&) {
  if (!Stiff || !Contact || !Contact->ForceComputed()) return;
  const TJacobiBlock& J = Contact->J11();
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) AJ[i][j].is_self_add(J[i][j]);
}

bool TP3DPointPlaneContact::MultByJacobian(TPCustomInertElement& Body, double* Direction, bool Transpose) {
  if (!Stiff || !Contact || !Contact->ForceComputed()) return false;
  return MultByBlock(Contact->J11(), Body, Direction, Transpose);
}

void TP3DPointPlaneContact::SingleStepEnd() {
  if (Contact) Contact->SingleStepEnd();
}

void TP3DPointPlaneContact::StepEnd() {
  if (Contact) Contact->StepEnd();
}

// ------------------------------------------------------------ TP2DPointPlaneContact

TP2DPointPlaneContact::TP2DPointPlaneContact(TPZQObject* aOwner) : TPForce(nullptr, aOwner) {}

// A body number of zero or less leaves that side null, which ComputeForces treats as the ground.
// ContactForce and cIndex are set first because Init2D reads them.
bool TP2DPointPlaneContact::InitFrom3DContact(TSimContPlanePoint* AContactForce, int Index) {
  cIndex = Index;
  ContactForce = AContactForce;
  SimBody1 = AContactForce && AContactForce->ibody1 > 0 ? AContactForce->SimBody1 : nullptr;
  SimBody2 = AContactForce && AContactForce->ibody2 > 0 ? AContactForce->SimBody2 : nullptr;
  return Init2D();
}

bool TP2DPointPlaneContact::Init2D() {
  if (ContactForce) {
    TSimContPlanePoint& c = *ContactForce;
    bx = c.PlaneOrigin[2];
    by = c.PlaneOrigin[3];
    nx = c.PlaneNormal[2];
    ny = c.PlaneNormal[3];
    if (const TSinglePointContact* p = c.GetContactPoint(cIndex)) {
      cx = p->ContactPoint[2];
      cy = p->ContactPoint[3];
    }
    cStiff = c.ContactStiffness();
    cDiss = c.ContactDiss();
    f = c.lKFriction();
    f0 = c.lKFriction0();
  }
  // A normal (3, 4) has n = 5 and becomes (0.6, 0.8), with the tangent (0.8, -0.6), the normal
  // turned by -90 degrees. A NaN length fails n > 0, an infinite one fails isfinite.
  const double n = std::hypot(nx, ny);
  // A line without a normal has no side to push from.
  fValid = n > 0 && std::isfinite(n);
  if (!fValid) return false;
  nx /= n;
  ny /= n;
  tx = ny;
  ty = -nx;
  FrictionForce.Init(cStiff, cDiss, f, f0);
  return true;
}

void TP2DPointPlaneContact::SimulationStarts() {
  TPForce::SimulationStarts();
  FrictionForce.SetInitialState();
  ContactExists = Sticking = false;
}

void TP2DPointPlaneContact::ComputeForces() {
  ContactExists = false;
  ClearForces();
  if (!fValid) return;
  double b = 0, a = 0;
  if (SimBody1) {
    const TMatrix3 A1 = SimBody1->GetAi0Body();
    const TVector3 R1 = SimBody1->GetRi0Body(), V1 = SimBody1->GetVi0Body(), W1 = SimBody1->GetOmi0Body();
    // The matrix takes global axes to body axes, so its transpose is applied to turn the body's
    // point into global axes.
    cx0 = A1._[2][2] * cx + A1._[3][2] * cy;
    cy0 = A1._[2][3] * cx + A1._[3][3] * cy;
    rx0 = R1[2] + cx0;
    ry0 = R1[3] + cy0;
    b = V1[2] - cy0 * W1[1];
    a = V1[3] + cx0 * W1[1];
  } else {
    cx0 = rx0 = cx;
    cy0 = ry0 = cy;
  }
  double dy = 0, dz = 0, tx0 = tx, ty0 = ty;
  if (SimBody2) {
    const TMatrix3 A2 = SimBody2->GetAi0Body();
    const TVector3 R2 = SimBody2->GetRi0Body(), V2 = SimBody2->GetVi0Body(), W2 = SimBody2->GetOmi0Body();
    nx0 = A2._[2][2] * nx + A2._[3][2] * ny;
    ny0 = A2._[2][3] * nx + A2._[3][3] * ny;
    const double ey = A2._[2][2] * bx + A2._[3][2] * by, ez = A2._[2][3] * bx + A2._[3][3] * by;
    dy = rx0 - R2[2] - ey;
    dz = ry0 - R2[3] - ez;
    // The arm runs from the second body's position to the contact point, not to the plane's
    // origin. Two bodies that move together as one rigid body therefore have no relative speed
    // here.
    b = b - V2[2] + (ez + dz) * W2[1];
    a = a - V2[3] - (ey + dy) * W2[1];
    tx0 = A2._[2][2] * tx + A2._[3][2] * ty;
    ty0 = A2._[2][3] * tx + A2._[3][3] * ty;
  } else {
    nx0 = nx;
    ny0 = ny;
    dy = rx0 - bx;
    dz = ry0 - by;
  }
  const double g = dy * nx0 + dz * ny0;
  if (g >= 0) return;
  // With stiffness 1000, damping 10 and g = -0.01, a separating speed of 0.2 gives N = 10 - 2 = 8.
  // At a speed of 1.5 it would be 10 - 15 = -5, and the contact is dropped rather than pull.
  const double N = -cStiff * g - cDiss * (b * nx0 + a * ny0);
  if (N <= 0) return;
  ContactExists = true;
  Force1 = TVector3(0, N * nx0, N * ny0);
  const double h = Owner && Owner->pTreeInfo ? Owner->pTreeInfo->CurrentIntegrationStep : 0;
  const double F = FrictionForce.Compute(N, dy * tx0 + dz * ty0, b * tx0 + a * ty0, h);
  Sticking = FrictionForce.Data.fGrip;
  Force1.is_self_add(TVector3(0, F * tx0, F * ty0));
  // Damping and stiffness are weighted by the integration factors, so that the block can be added
  // to a mass matrix.
  const double k = G1() * cDiss + G2() * cStiff;
  JacobianFactorL = k;
  if (Sticking) {
    // For a point at (2, 3) the rows, before the factor k, are (1, 0, -3), (0, 1, 2) and (-3, 2,
    // 13), the last entry being 4 + 9.
    const double rows[3][3] = {{1, 0, -ry0}, {0, 1, rx0}, {-ry0, rx0, rx0 * rx0 + ry0 * ry0}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) LJ._[i + 1][j + 1] = k * rows[i][j];
  } else {
    // h equals the normal, so u and w agree and the block is symmetric. With the point at (2, 3)
    // and the normal (0, 1), both are (0, 1, 2).
    hx = nx0;
    hy = ny0;
    r_x_n = rx0 * ny0 - ry0 * nx0;
    r_x_h = rx0 * hy - ry0 * hx;
    const double u[3] = {hx, hy, r_x_h}, w[3] = {nx0, ny0, r_x_n};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) LJ._[i + 1][j + 1] = k * u[i] * w[j];
  }
  // Has to follow the friction term in Force1. Both moments are taken about the global origin at
  // the same point, so the pair balances; a side without a body keeps the zero from ClearForces.
  if (SimBody1) Moment1 = TVector3(rx0 * Force1[3] - ry0 * Force1[2], 0, 0);
  if (SimBody2) {
    Force2 = Force1.mul_r(-1);
    Moment2 = TVector3(rx0 * Force2[3] - ry0 * Force2[2], 0, 0);
  }
}

void TP2DPointPlaneContact::AddJacobian(TPlanarBlock& AJ, TPCustomBody&) {
  if (!ContactExists) return;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) AJ[i][j] += LJ._[i + 1][j + 1];
}

bool TP2DPointPlaneContact::MultByJacobian(TPCustomInertElement& Body, double* Direction, bool Transpose) {
  if (!ContactExists) return false;
  TVector3 D;
  if (!Get2DD(Body, D, Transpose)) return false;
  // Subtracted, because the coupling between the two bodies is the negative of the block that
  // AddJacobian gives to either. D and LJ count from 1, Direction from 0.
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) Direction[i - 1] -= (Transpose ? LJ._[j][i] : LJ._[i][j]) * D[j];
  return true;
}

void TP2DPointPlaneContact::SingleStepEnd() { FrictionForce.RefreshContactState(); }

}  // namespace zq::sim
