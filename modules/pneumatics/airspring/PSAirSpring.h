#pragma once
// The pneumatic chamber of a table-model air spring: its pressure, volume and
// air mass are the table's current state, its height the spring's. Joined to
// a system by a connection, its air flows through lines and orifices; the
// spring's force then follows the pressure solved for the chamber's air.

#include <functional>
#include <string>

#include "modules/pneumatics/airspring/AirSpringTable.h"
#include "modules/pneumatics/network/PSElements.h"

namespace zq::modules::pneumatics {

class TPSAirSpring : public TPSChamber {
 public:
  // Height gives the spring's current height in the table's units.
  TPSAirSpring(TAirSpringSimTable& Table, std::function<double()> Height, std::string Name);
  std::string GetName() const override { return fName; }
  // Absolute; set as gauge or absolute by the table's pressure type.
  double GetPressure() const override { return fTable.AbsolutePressure(); }
  void SetPressure(double Value) override;
  double GetVolume() const override { return fTable.cV; }
  void SetVolume(double Value) override { fTable.cV = Value; }
  double GetVolumeDerivative() const override { return fTable.dVdp(); }
  void RefreshGeometry(int Index) override;
  void RefreshVolume(int Index) override;
  void SetAirMass(double Value) override;
  void ComputeStartPressure() override;
  void ComputeMass() override;
  // The table's polytropic constants, the pressure solved at the spring's
  // height with the table's air, and that air as the chamber's.
  void SimulationStart() override;
  bool Verify(std::vector<std::string>& Messages) override { return fTable.VerifyTable(&Messages); }

 private:
  TAirSpringSimTable& fTable;
  std::function<double()> fHeight;
  std::string fName;
};

}  // namespace zq::modules::pneumatics
