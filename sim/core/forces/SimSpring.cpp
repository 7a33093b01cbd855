/*
 * Computes a spring's force and torque from the offset and small rotation of body 2 against its
 * rest placement. Refresh copies geometry from the input data; Compute measures the offset in
 * body-1 axes, lets ComputeStiffness update the coefficients for the current height, and applies
 * the coupled axial, shear, bending and torsion law. Derived classes supply their own law through
 * ComputeSpringForce but share the measuring before it and the load transfer after it. The current
 * coefficients are written into the input data itself, not into a copy.
 */
#include "sim/core/forces/SimSpring.h"

#include <typeinfo>

#include "model/bodies/Body.h"
#include "model/forces/SpecialForce.h"
#include "model/forces/SpringForce.h"
#include "sim/core/forces/SimLinearForce.h"
#include "sim/forcelaws/ScalarLawElements.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// The spring data may sit inside a special force or be the parent itself; anything else gives
// null, which the methods test for.
model::TSpringFrc* SpringData(model::TBasicElement* AParent) {
  if (auto* sf = dynamic_cast<model::TSpecialFrc*>(AParent)) return dynamic_cast<model::TSpringFrc*>(sf->SFrcData());
  return dynamic_cast<model::TSpringFrc*>(AParent);
}

// Writes the point texts of attachment point 2 of E (or of its external
// connection point) and its numeric point 2.
void WritePoint2(model::TBiLinkElement& E, const TVector3& P) {
  if (model::TZQ3DPoint* cp = E.ExtConnectionPoint()) {
    for (int k = 1; k <= 3; ++k) cp->SetPoint(k, PointCoordinateText(P._[k]));
    return;
  }
  for (int k = 1; k <= 3; ++k) E.SetAttachmentPoint(2, k, PointCoordinateText(P._[k]));
  E.nAttachmentPoints[1] = P;
}

}  // namespace

TSimSpring::TSimSpring(model::TBasicElement* AParent) : TSimAppliedForce(AParent) {
  Owner = SpringData(AParent);
  if (!Owner) return;
  AutoDetection = Owner->AutoDetection2();
  for (int p = 1; p <= 3; ++p) AddToRefreshStringList(Owner->Force0[1][p], &sForce0._[p]);
}

void TSimSpring::RefreshExpressions(bool ForcesOnly) {
  if (Owner) Owner->Refresh();
  TSimAppliedForce::RefreshExpressions(ForcesOnly);
  if (!Owner) return;
  Position12 = Owner->nAttachmentPoints21;
  cyfi = Owner->sHeight * 0.5 * Owner->SCs;
  // Odd axis numbers are the opposite directions of the even ones, which flips the sign of the
  // coupling between shear and tilt.
  if (Owner->ElementAxis() % 2 != 0) cyfi = -cyfi;
  AutoDetection = Owner->AutoDetection2();
  if (model::TBiLinkElement* p = Owner->Parent()) LocalPoints[1] = p->nAttachmentPoints[0];
}

void TSimSpring::ComputeStiffness(double sz) {
  if (!Owner) return;
  const double h = Owner->sHeight0 - sz;
  if (Owner->SpringType() == model::smtBeam) {
    Owner->ComputeByEquivalentBeam(h);
  } else {
    double* target[4] = {&Owner->SCl, &Owner->SCs, &Owner->SCPhi, &Owner->SCa};
    for (size_t i = 0; i < 4; ++i) {
      curves::TCustomContinuum* c = Owner->StiffnessCurves[i].get();
      // A curve with at least two points supplies its slope at sz; other coefficients keep their
      // present value.
      if (c && c->Count() > 1) *target[i] = c->Derivation_dYdX(0, sz);
    }
  }
  // Must follow the update of SCs. With sHeight0 = 0.3, sz = 0.05 and SCs = 200000, h is 0.25 and
  // cyfi 25000.
  cyfi = h * 0.5 * Owner->SCs;
  if (Owner->ElementAxis() % 2 != 0) cyfi = -cyfi;
}

void TSimSpring::Compute() {
  ForceComputed = Enabled();
  if (!ForceComputed || !Owner) return;
  Force = TVector3(0.0);
  Moments[2] = TVector3(0.0);
  ComputePositions(true, true);
  const TMatrix3 A1 = A10, A2 = A20;
  const TVector3 G1 = GlobalPoints[1], G2 = GlobalPoints[2];
  const TMatrix3 R = A2.mul_T(A1);
  const TVector3 P0 = G1.add(A1.T_mul(Position12.sub(LocalPoints[1])));
  const TVector3 d = A1.mul(P0.sub(G2));
  x = d._[1], y = d._[2], z = d._[3];
  const TMatrix3 Q = Owner->Orientation[2].T_mul(R);
  fix = (Q._[3][2] - Q._[2][3]) / 2;
  fiy = (Q._[1][3] - Q._[3][1]) / 2;
  fiz = (Q._[2][1] - Q._[1][2]) / 2;
  // An exact type test: any derived class, even one that adds nothing to the law, takes the
  // ComputeSpringForce branch.
  if (typeid(*this) == typeid(TSimSpring)) {
    ComputeStiffness(d * Owner->ElementVector + Owner->sZ0);
    const double l = Owner->SCl, s = Owner->SCs, b = Owner->SCPhi, a = Owner->SCa, c = cyfi;
    // Axis pairs 0/1, 2/3 and 4/5 lie along x, y and z. The coupling is symmetric: for axis 4 with
    // c = 10000, fiy = 0.01 gives a force of -100 along x, and x = 0.01 gives a torque of -100
    // about y.
    switch (Owner->ElementAxis()) {
      case 0:
      case 1:
        Force = TVector3(l * x, s * y - c * fiz, s * z + c * fiy);
        Moments[2] = TVector3(a * fix, c * z + b * fiy, -c * y + b * fiz);
        break;
      case 2:
      case 3:
        Force = TVector3(s * x + c * fiz, l * y, s * z - c * fix);
        Moments[2] = TVector3(-c * z + b * fix, a * fiy, c * x + b * fiz);
        break;
      case 4:
      case 5:
        Force = TVector3(s * x - c * fiy, s * y + c * fix, l * z);
        Moments[2] = TVector3(c * y + b * fix, -c * x + b * fiy, a * fiz);
        break;
      default:
        break;
    }
  } else {
    ComputeSpringForce();
  }
  Force += sForce0;
  const TVector3 e = A1.mul(G2.sub(G1));
  // Needs Force and Moments[2] still in body-1 axes, so it must precede the two conversions below,
  // which overwrite them. A derived law has to leave its results in those axes too.
  Moments[1] = Moments[2].add(e.x(Force)).mul(-1.0);
  Force = A1.T_mul(Force);
  Moments[2] = R.mul(Moments[2]);
  // In a parallel force pass the loads and their points stay with the
  // element until the serial pass puts them on the bodies.
  Points[1] = LocalPoints[1];
  Points[2] = LocalPoints[2];
  if (!ParallelForcePass()) AddForce(Force, Moments[1], Moments[2], LocalPoints[1], LocalPoints[2], true);
}

void TSimSpring::AutoComputeGeometry() {
  if (!Owner || !SimBody1 || !SimBody2) return;
  model::TBiLinkElement* parent = Owner->Parent();
  if (parent) LocalPoints[1] = parent->nAttachmentPoints[0];
  Position12 = Owner->nAttachmentPoints21;
  TVector3 P(0.0);
  SimBody1->GetBodyPoint(Position12, P, 0, false);
  const TMatrix3 A1 = SimBody1->GetAi0Body(), A2 = SimBody2->GetAi0Body();
  LocalPoints[2] = A2.mul(P.sub(SimBody2->GetRi0Body()));
  WritePoint2(*Owner, LocalPoints[2]);
  // The special force holds its own copy of point 2, so it is written as well to agree with the
  // spring data.
  if (parent) WritePoint2(*parent, LocalPoints[2]);
  // Equals the rotation R of Compute, so Q becomes the identity and the three angles zero.
  Owner->Orientation[2] = A2.mul_T(A1);
}

}  // namespace zq::sim
