#include "modules/ancf/ANCFElement.h"
#include "modules/ancf/tire/ANCFTire.h"
#include "modules/ancf/tire/TireModelReducer.h"

namespace zq::modules::ancf {

bool TANCFTire::GasEnergyCounted() const {
  const TCustomANCFParam* prm = SimANCFParameters();
  if (!prm || prm->Pressure() == 0 || PressureModelType() != pmtFloatingFrame) return false;
  if (Elements.empty()) return false;
  if (fTireModelMode != tmmFullSimulation && (fTireModelMode != tmmReducedSimulation || !Reducer)) return false;
  // In reduced simulation the reduced region's elements are switched off
  // (the condensed model stands for them); they take part in the volume
  // where their nodes are placed.
  std::vector<bool> reduced(Elements.size(), false);
  if (fTireModelMode == tmmReducedSimulation)
    for (int e : Reducer->rElements)
      if (e >= 0 && size_t(e) < Elements.size()) reduced[size_t(e)] = true;
  for (size_t k = 0; k < Elements.size(); ++k) {
    double v;
    if ((!Elements[k]->Enabled() && !reduced[k]) || !Elements[k]->SweptVolume(numerics::TVector3(0.0), v))
      return false;
  }
  return true;
}

double TANCFTire::SurfaceGasEnergy() const {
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

double TANCFTire::GasEnergy() {
  if (!GasEnergyCounted()) return 0;
  if (fTireModelMode != tmmReducedSimulation) return SurfaceGasEnergy();
  // The gas fills the whole tire: the reduced region bounds it where its
  // modes place its nodes, as they do for its elastic energy, so that the
  // reduced tire counts what the full one counts at the same shape. Its
  // elements are switched on while the volume is read (their edges then
  // close the seams to the full region) and off again.
  LoadReducedStateForDrawing();
  std::vector<TCustomANCFElement*> on;
  for (int e : Reducer->rElements) {
    if (e < 0 || size_t(e) >= Elements.size()) continue;
    TCustomANCFElement& el = *Elements[size_t(e)];
    if (el.Enabled()) continue;
    el.SetEnabled(true);
    el.ComputeInternalForces();
    on.push_back(&el);
  }
  const double g = SurfaceGasEnergy();
  for (TCustomANCFElement* el : on) el->SetEnabled(false);
  return g;
}

}  // namespace zq::modules::ancf
