#include "modules/ancf/tire/TireANCFElement.h"

#include "sim/core/tree/SimBody.h"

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
