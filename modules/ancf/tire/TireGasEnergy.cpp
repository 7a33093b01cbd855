#include "modules/ancf/ANCFElement.h"
#include "modules/ancf/tire/ANCFTire.h"

namespace zq::modules::ancf {

bool TANCFTire::GasEnergyCounted() const {
  const TCustomANCFParam* prm = SimANCFParameters();
  if (!prm || prm->Pressure() == 0 || PressureModelType() != pmtFloatingFrame) return false;
  if (fTireModelMode != tmmFullSimulation || Elements.empty()) return false;
  for (const auto& e : Elements) {
    double v;
    if (!e->Enabled() || !e->SweptVolume(numerics::TVector3(0.0), v)) return false;
  }
  return true;
}

double TANCFTire::GasEnergy() const {
  if (!GasEnergyCounted()) return 0;
  // Between the shell and the cones from the rim's centre to the bead
  // rings (the cones move with the rim and sweep no volume of their own).
  const numerics::TVector3 c = GetRi0Body();
  double v = 0, v0 = 0;
  for (const auto& e : Elements) {
    double ve = 0;
    e->SweptVolume(c, ve);
    v += ve;
    // The reference surface is the flat element through its corners.
    if (e->ETemplate()) v0 += e->ETemplate()->Area * e->LocalCenter.mul(e->LocalNormal) / 3;
  }
  // The strips that close the seams between the elements' parted edges
  // (ANCFPressureSeams.h): the pressure acts on them too.
  v += PressureSeamVolume(c);
  // The gas lies on the pressure's side: against the normals for a tire
  // whose normals point into it.
  return -SimANCFParameters()->Pressure() * PressureSide * (v - v0);
}

}  // namespace zq::modules::ancf
