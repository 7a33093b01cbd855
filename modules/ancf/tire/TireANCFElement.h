#pragma once
// The shell element of an ANCF tire: the four-node rectangular element on
// the tire template, whose floating frame is kept relative to the rim. The
// rim is a rigid body (position Ri0, orientation Ai0 mapping global
// components into rim components, velocity Vi0, angular velocity Omi0);
// the element's absolute frame (A0f frame to global, Rf, Vf, Omf) and its
// rim-relative frame (Arf frame to rim, Rrf, Omrf, Vrf in rim components)
// describe the same motion:
//   Arf = Ai0*A0f,  Rrf = Ai0*(Rf - Ri0),  Omrf = Ai0*(Omf - Omi0),
//   Vrf = Ai0*(Vf - (Vi0 + Omi0 x (Ai0^T*Rrf))).
// Between two frame iterations the frame thus turns and moves with the rim:
// each AbsoluteToCB starts from the rim-relative frame carried to the rim's
// current place, which is where a rigidly moving rim has taken it.

#include "modules/ancf/ANCFElement.h"

namespace zq::sim {
class TSimCustomBody;
class TSimContPlanePoint;
}

namespace zq::modules::ancf {

class TTireANCFElement : public TRectangleANCFElement {
 public:
  // Tire := the owner body.
  explicit TTireANCFElement(TCustomANCFBody* aOwner);

  TCustomANCFBody* Tire = nullptr;
  // The rim's simulation body, set by the tire; without one the rim frame
  // is the global frame.
  const sim::TSimCustomBody* Rim = nullptr;
  // The floating frame relative to the rim.
  TMatrix3 Arf = TMatrix3(1.0);
  TVector3 Rrf{0.0}, Omrf{0.0}, Vrf{0.0};

  // The contact element of the element's tread points (owned by the tire),
  // null when it has none.
  sim::TSimContPlanePoint* EContFrc = nullptr;

  // The base writer; the contact element follows (cleared when disabled).
  void SetEnabled(bool Value) override;
  // The base forces, then the road contact: the contact element is on when
  // a node lies below z = 0.05, and the force of every point pressed on the
  // road goes to the four nodes through the template's tables. Nothing
  // during a linear analysis, with the tire's contact off or the element
  // disabled.
  void ComputeInternalForces() override;
  void AddRoadContact();

  // The base start (clears the pressure force), then the rim-relative frame
  // of the current absolute one.
  void SimulationStart() override;
  // The absolute frame from the rim-relative one at the rim's current
  // state, the base frame iteration from there, then the rim-relative frame
  // of the result.
  void AbsoluteToCB(bool ReInit) override;

  // The two directions of the conversion.
  void AbsoluteToRimFrame();
  void RimFrameToAbsolute();

 private:
  struct TRimState {
    TMatrix3 A = TMatrix3(1.0);
    TVector3 R{0.0}, V{0.0}, Om{0.0};
  };
  TRimState RimState() const;
};

}  // namespace zq::modules::ancf
