#pragma once
// A small fixed table of the module's units for the quantities of drill
// strings (length, force, torque, pressure, angles, speeds, flow rate): for
// each unit type the names of its SI and imperial unit in English and in
// Russian and the factor that turns an SI value into that unit. The
// imperial factors come from the unit table of Units.h where it holds the
// unit (foot, inch, psi); the pound-force is the exact 4.4482216152605 N.

#include <cstdint>
#include <string>

namespace zq::modules::drillstring {

enum TUnitType : uint8_t {
  utNone = 0,
  utLength = 1,
  utSmallLength = 2,
  utForce = 3,
  utTorque = 4,
  utPressure = 5,
  utKForce = 6,
  utKTorque = 7,
  utKPressure = 8,
  utDegrees = 9,
  utRad = 10,
  utRadS = 11,
  utRPM = 12,
  utHZ = 13,
  utDogLeg = 14,
  utFlowRate = 15,
  utAcceleration = 16,
  utAngAcceleration = 17
};

// One pound-force in newtons (0.45359237 kg · 9.80665 m/s²).
inline constexpr double PoundForceInNewtons = 4.4482216152605;

class TUnitManager {
 public:
  // True: the SI system; false: the imperial system.
  bool SI = true;

  // The number of units of the current system in one SI unit (1 for the
  // types without a factor).
  double GetUnitFactor(TUnitType Index) const;
  // The unit's name in the current system and the interface language;
  // empty for utNone and utDogLeg.
  std::string GetUnitName(TUnitType Index) const;
  std::string GetUnitName(TUnitType Index, bool aRussian) const;
  // Imperial units per SI unit of the type; SI is the same afterwards.
  double SiToImperial(TUnitType UnitType);
  double ImperialToSi(TUnitType UnitType) { return 1.0 / SiToImperial(UnitType); }

  double LengthFactor() const { return GetUnitFactor(utLength); }
  double SmallLengthFactor() const { return GetUnitFactor(utSmallLength); }
  double ForceFactor() const { return GetUnitFactor(utForce); }
  double TorqueFactor() const { return GetUnitFactor(utTorque); }
  double KForceFactor() const { return GetUnitFactor(utKForce); }
  double KTorqueFactor() const { return GetUnitFactor(utKTorque); }
  double PressureFactor() const { return GetUnitFactor(utPressure); }
  double KPressureFactor() const { return GetUnitFactor(utKPressure); }
  std::string LengthUnit() const { return GetUnitName(utLength); }
  std::string SmallLengthUnit() const { return GetUnitName(utSmallLength); }
  std::string ForceUnit() const { return GetUnitName(utForce); }
  std::string TorqueUnit() const { return GetUnitName(utTorque); }
  std::string KForceUnit() const { return GetUnitName(utKForce); }
  std::string KTorqueUnit() const { return GetUnitName(utKTorque); }
  std::string PressureUnit() const { return GetUnitName(utPressure); }
  std::string AccelerationUnit() const { return GetUnitName(utAcceleration); }
  std::string KPressureUnit() const { return GetUnitName(utKPressure); }
  std::string KFlowRateUnit() const { return GetUnitName(utFlowRate); }
};

// The library's manager (SI), made on first use.
TUnitManager& UnitManager();

}  // namespace zq::modules::drillstring
