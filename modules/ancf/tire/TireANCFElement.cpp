/*
 * Carries a tire shell element's floating frame along with the rim and feeds the road's contact
 * forces into the element's nodes. The rim-relative frame is the one that persists: a frame
 * iteration rebuilds the absolute frame from it at the rim's present state, iterates, and stores
 * the result back relative to the rim. A change made to the absolute frame alone is therefore lost
 * at the next iteration unless AbsoluteToRimFrame follows it. The road contact is evaluated as
 * part of the internal forces.
 */
#include "modules/ancf/tire/TireANCFElement.h"

#include "modules/ancf/ANCFNode.h"
#include "modules/ancf/tire/ANCFTire.h"
#include "modules/ancf/tire/ANCFTireTemplate.h"
#include "sim/contact/pointsets/SimContPlanePoint.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/SimBody.h"
#include "sim/forcelaws/ScalarLaws.h"

namespace zq::modules::ancf {

TTireANCFElement::TTireANCFElement(TCustomANCFBody* aOwner) : TRectangleANCFElement(aOwner), Tire(aOwner) {}

TTireANCFElement::TRimState TTireANCFElement::RimState() const {
  TRimState s;
  if (Rim) {
    s.A = Rim->GetAi0Body();
    s.R = Rim->GetRi0Body();
    s.V = Rim->GetVi0Body();
    s.Om = Rim->GetOmi0Body();
  }
  return s;
}

void TTireANCFElement::AbsoluteToRimFrame() {
  const TRimState s = RimState();
  Arf = s.A * A0f;
  Rrf = s.A * (Rf - s.R);
  Omrf = s.A * (Omf - s.Om);
  // Uses the Rrf set above, so it has to come after it; the velocity the rim itself has at the
  // frame's place is taken off.
  Vrf = s.A * (Vf - (s.V + s.Om.x(s.A.T_mul(Rrf))));
}

void TTireANCFElement::RimFrameToAbsolute() {
  const TRimState s = RimState();
  const TVector3 r = s.A.T_mul(Rrf);
  A0f = s.A.T_mul(Arf);
  Rf = s.R + r;
  Vf = s.V + s.Om.x(r) + s.A.T_mul(Vrf);
  Omf = s.Om + s.A.T_mul(Omrf);
}

void TTireANCFElement::SetEnabled(bool Value) {
  TRectangleANCFElement::SetEnabled(Value);
  if (!EContFrc) return;
  EContFrc->SetEnabled(Value);
  // Otherwise the forces of an earlier evaluation would still count as present.
  if (!Value) EContFrc->ForceComputed = false;
}

void TTireANCFElement::ComputeInternalForces() {
  TRectangleANCFElement::ComputeInternalForces();
  AddRoadContact();
}

void TTireANCFElement::AddRoadContact() {
  const auto* tire = dynamic_cast<const TANCFTire*>(Tire);
  if (!EContFrc || sim::LinearizationMode != 0 || !tire || !tire->ContactEnabled() || !Enabled()) return;
  EContFrc->SetEnabled(false);
  EContFrc->ForceComputed = false;
  for (const TANCFNode* n : ENodes)
    if (n && n->Position._[3] < 0.05) {
      EContFrc->SetEnabled(true);
      break;
    }
  if (!EContFrc->Enabled()) return;
  EContFrc->Compute();
  const auto* T = dynamic_cast<const TANCFTireTemplate*>(ETemplate());
  if (!EContFrc->ForceComputed || !T) return;
  // The nodal forces hold minus the loads, in the node coordinates' axes as
  // the element's own forces (moments or angle forces).
  const bool moments = sim::IntegrationMethod == 9;
  for (int i = 0; i < EContFrc->PointCount(); ++i) {
    const sim::TSinglePointContact* P = EContFrc->GetContactPoint(i);
    if (!P || P->NormalForceValue <= 0) continue;
    // The remainder is the point's number in the template's grid: code -3000007 gives 7. The
    // divisor has to agree with ContactCodeBase, by which the tire splits the same codes.
    const int a = (-P->LocalIndexPoint) % 1000000;
    if (a < 0 || a >= T->NContactPoints() || int(T->ContFrcToNodeF.size()) < 4 * (a + 1)) continue;
    const TVector3 f = A0f.T_mul(P->Force1);
    for (int n = 0; n < fNNodes && n < 4; ++n) {
      const size_t c = 4 * size_t(a) + size_t(n);
      const TVector3 ft = T->ContFrcToNodeF[c] * f;
      TVector3 fr = T->ContFrcToNodeT[c] * f;
      const TANCFNode& nd = *ENodes[size_t(n)];
      // A node on a rigid body also takes the moment of ft, with the arm brought into the element
      // frame, in which ft is given.
      if (nd.RigidBody) fr += A0f.T_mul(nd.RotatedLocalPosition).x(ft);
      QNodes[size_t(n)].t -= A0f * ft;
      QNodes[size_t(n)].r -= moments ? A0f * fr : B_f[size_t(n)] * fr;
    }
  }
}

void TTireANCFElement::SimulationStart() {
  TRectangleANCFElement::SimulationStart();
  AbsoluteToRimFrame();
}

void TTireANCFElement::AbsoluteToCB(bool ReInit) {
  RimFrameToAbsolute();
  TRectangleANCFElement::AbsoluteToCB(ReInit);
  AbsoluteToRimFrame();
}

}  // namespace zq::modules::ancf
