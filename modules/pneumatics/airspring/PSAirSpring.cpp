/*
 * Presents an air-spring table's state as a pneumatic chamber. Pressure and volume live only in
 * the table, while the air mass is held on both sides and copied across. The volume is looked up
 * at the stored height, so the geometry must be refreshed first.
 */
#include "modules/pneumatics/airspring/PSAirSpring.h"

#include <utility>

namespace zq::modules::pneumatics {

TPSAirSpring::TPSAirSpring(TAirSpringSimTable& Table, std::function<double()> Height, std::string Name)
    : TPSChamber(nullptr), fTable(Table), fHeight(std::move(Height)), fName(std::move(Name)) {}

void TPSAirSpring::SetPressure(double Value) {
  // For a gauge table, 601325 Pa absolute is stored as 500000.
  fTable.cP = fTable.PressureType == ptGauge ? Value - airspring_units::PAtm : Value;
}

void TPSAirSpring::RefreshGeometry(int Index) {
  TPSChamber::RefreshGeometry(Index);
  fTable.cH = fHeight();
}

void TPSAirSpring::RefreshVolume(int Index) {
  TPSChamber::RefreshVolume(Index);
  fTable.cV = fTable.Volume(fTable.cH, fTable.cP);
}

void TPSAirSpring::SetAirMass(double Value) {
  TPSChamber::SetAirMass(Value);
  fTable.cM = Value;
}

void TPSAirSpring::ComputeStartPressure() { fTable.ForceValue(fHeight()); }

void TPSAirSpring::ComputeMass() {
  TPSChamber::ComputeMass();
  fTable.cM = AirMass;
}

void TPSAirSpring::SimulationStart() {
  TPSChamber::SimulationStart();
  n = fTable.n;
  pvConst = fTable.pvConst;
  fTable.cH = fHeight();
  // Solves at cH, so the height is set first.
  fTable.SolvePressure();
  AirMass = MassPrev = fTable.cM;
}

}  // namespace zq::modules::pneumatics
