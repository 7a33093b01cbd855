#pragma once
// The air spring of a special force element in a run: a spring between its
// two attachment points whose axial force comes from the spring's
// characteristic tables at its current height (table model). Along the
// element axis it gives s F + Cl v (s = +1 on the axes +x, +y, +z, -1 on
// -x, -y, -z; v the compression velocity), across it Ks q + Cs v_q from the
// lateral offsets q. Its pneumatic chamber joins a pneumatic system by the
// spring's full name; in an enabled system the force follows the chamber's
// air, otherwise the table's constant air.
//
// The Nishimura model gives the axial force from one state y of its
// subsystem (the air's lag behind the bellow through the orifice):
//   F = (P0 - p0) Ae - C2 dh - C1 (dh - y),  d y' = C1 dh - (C1 + C3) y,
// dh = h - H0, C1 = n Ae^2 P0 / Vb0, C2 = (P0 - p0) dAe, C3 = n Ae^2 P0 / Vt,
// d = 0.126 g Ae^2 P0 / (R T0 D^3): stiffness C2 + C1 C3 / (C1 + C3) when
// slow, C2 + C1 when fast. The Berg model moves the pipe's air as a mass M
// by z (its state is z'):
//   F = (P0 - p0) Ae - C1 dh - C2 (dh - z),  M z'' = C2 (dh - z) - d z'|z'|,
// C1 = n Ae^2 P0 / (Vb0 + Vt), C2 = C1 Vt / Vb0: stiffness C1 when slow,
// C1 + C2 when fast. The thermodynamic model keeps the air of the bellow
// and of bellow and tank together as states (and the pipe's flow with the
// dynamic pipe); the pressures follow from the air and the volumes, see
// ThermodynamicAirSpring.h.

#include <memory>
#include <string>

#include "model/forces/AirSpring.h"
#include "modules/pneumatics/airspring/AirSpringTable.h"
#include "modules/pneumatics/airspring/PSAirSpring.h"
#include "modules/pneumatics/network/PSAirSprings.h"
#include "sim/core/forces/SimSpring.h"
#include "sim/integration/driver/CountedWork.h"

namespace zq::modules::pneumatics {

class TSimAirSpring : public sim::TSimSpring, public TPSSimAirSpring, public sim::TStateEnergyElement {
 public:
  // AParent is the special force; its data object is the air spring.
  explicit TSimAirSpring(model::TBasicElement* AParent);
  ~TSimAirSpring() override;
  TSimAirSpring(const TSimAirSpring&) = delete;
  TSimAirSpring& operator=(const TSimAirSpring&) = delete;

  void ComputeSpringForce() override;

  // The energy the spring holds at the state the bodies and the model's
  // states show, whose gradient its elastic forces are: the lateral
  // stiffness's Ks q^2 / 2 and the axial law's:
  //   table model with its own air (in no enabled pneumatic system):
  //     -(integral of the force over the height from the nominal height),
  //     the bump stop's included;
  //   Nishimura: -F0 dh + C2 dh^2/2 + C1 (dh - y)^2/2 + C3 y^2/2;
  //   Berg: -F0 dh + C1 dh^2/2 + C2 (dh - z)^2/2 + M z'^2/2;
  //   thermodynamic: the air's, sum of m R T0 ((p/P0)^e - 1)/(n - 1)
  //     (m R T0 ln(p/P0) for n = 1) over bellow and tank, with the bellow's
  //     air in W and the work of the pressure over the area gradient,
  //     -P0 (mu R T0 / P0)^n J(dh), J = integral of W^-n (Ae + dAe s) ds,
  //     and the atmosphere's p0 (Ae dh + dAe dh^2 / 2);
  // F0 = (P0 - p0) Ae. The energy account counts the work of its loads
  // with this energy's change (TStateEnergyElement), or for the table the
  // power of its dampings: what remains is what the dampings, the orifice
  // and the pipe took. False for a table spring
  // whose air a pneumatic system moves: its loads' work is counted alone.
  bool StoredEnergy(double& Energy) override;
  // Its dampings, the orifice, the pipe, the pipe air's drop.
  bool Dissipates() const override;
  // The table spring with its own air: the power of its dampings Cl and Cs
  // (its work alone is counted then). False for the other models.
  bool DampingPower(double& Power) override;
  // A table spring whose chamber an enabled pneumatic system includes (as
  // the run's start decides it): its air moves.
  bool TableAirMoves() const;

  // The component of the vector from attachment point 1 to point 2 on the
  // element axis (body-1 axes), negated on the negative axes; in inches for
  // a table not in SI units.
  double CurrentHeight();
  // The velocity of body 1's point at attachment point 2 less that of
  // point 2, in body-1 axes; its axial component is DeformationVelocity
  // (positive in compression on the positive axes).
  numerics::TVector3 RelativeVelocity();
  double DeformationVelocity();

  model::TAirSpringModel ASModel() const { return fAirSpringModel; }
  TAirSpringSimTable* Table() const { return AirSpringSimTable.get(); }
  TPSAirSpring* PSAirSpring() const { return fPSAirSpring.get(); }
  double ForceValue() const;
  // The axial force of the last computation, of whichever model (N).
  double LastForce() const { return fLastForce; }
  // The axial force at the state the bodies and the model's states show
  // now (N): what a report prints beside the height. The table's force of
  // its last height (the table keeps that height as its own).
  double StateForce() const;
  double Pressure() const;
  double Volume() const;
  double Mass() const;
  double Temperature() const;
  // Takes the other spring's table file and nominal state, then checks
  // itself without messages.
  void Assign(TSimAirSpring& Other);

  // ---- as the pneumatics see it
  std::string FullName() const override;
  TPSChamber* Chamber() override { return fPSAirSpring.get(); }
  // Table model: 2285 without a table file, 2289 when the start data
  // fail; the chamber then takes the table's air. The differential models:
  // each parameter they divide by must be positive (92643, by name).
  bool Verify(std::vector<std::string>* Messages) override;
  void AcceptActualState() override;
  std::string TableFileName() const override;
  // Loads the file and converts the table to SI units.
  void SetTableFileName(const std::string& Value) override;
  TPressureType PressureType() const override;
  double Nominal(int Index) const override;
  void SetNominal(int Index, double Value) override;
  void SetPSEnabled(bool Value) override;
  void SimulationStart() override;
  std::string Report() const override;

  model::TAirSpringFrc* InpAirSpring = nullptr;  // not owned

  // The parameters, refreshed, and the Nishimura model's coefficients.
  void RefreshExpressions(bool ForcesOnly) override;
  class TNishimura;
  TNishimura* Nishimura() const { return fNishimura.get(); }
  class TThermodynamic;
  TThermodynamic* Thermodynamic() const { return fThermodynamic.get(); }
  // The thermodynamic model's bellow and tank (0 for the other models).
  double BellowPressure() const;
  double TankPressure() const;
  double TankAirMass() const;
  double MassFlowRate() const;

 private:
  std::unique_ptr<TNishimura> fNishimura;
  std::unique_ptr<TThermodynamic> fThermodynamic;
  model::TAirSpringModel fAirSpringModel = model::asmTable;
  std::unique_ptr<TAirSpringSimTable> AirSpringSimTable;
  std::unique_ptr<TPSAirSpring> fPSAirSpring;
  std::string fFullName;
  double fLastForce = 0;
};

// The run's air spring of a special force (or of its air-spring data).
TSimAirSpring* FindSimAirSpringOf(const model::TBasicElement* Element);
// Puts the air spring into the simulation's special-force classes and
// lets the plotted variables ask the springs' state and the pressure type.
void InitAirSpringUnit();

}  // namespace zq::modules::pneumatics
