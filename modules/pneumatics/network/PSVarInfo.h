#pragma once
// The plotted variable of the pneumatics ("ps", kind code 65): a pressure,
// volume, air mass, temperature, pressure drop, mass flow, velocity or valve
// signal of one element of a pneumatic system, in SI units (pressures in
// Pa, MPa or bar, volumes in m^3 or litres, flows in g/s) or in US units
// (psi, in^3, lb, lb/s, ft/s).
//
// Its address: v_loctype the element kind (TPSElementKind), v_loctype_adv
// the component, v_index the element's 0-based place in its system's list,
// v_nr the system's 1-based number in the model's list.

#include "results/VariableInfo.h"

namespace zq::results {
struct TAirSpringState;
}

namespace zq::modules::pneumatics {

class TPneumaticSystem;

inline constexpr int PSVariableKind = 65;
// Pounds per kilogram and the US units' sizes as stored tables use them.
inline constexpr double PsiInPascal = 6897.2285944571895;
inline constexpr double PoundInKg = 0.4536;
inline constexpr double CubicInchInM3 = 1.6387064e-05;
inline constexpr double FeetPerMetre = 3.2808398950131235;
// Pound-force per newton (1 / 4.449816): kips are this / 1000.
inline constexpr double KipPerNewtonThousand = 0.22472839326390123;

class TPSVarInfo : public results::TVariableInfoOO {
  ZQ_RW_CLASS(TPSVarInfo, results::TVariableInfoOO)
 public:
  explicit TPSVarInfo(TObject* Owner);
  std::string GetTypeName() const override { return "ps"; }
  // The base's copy; from another pneumatic variable also its units.
  void Assign(const results::TVariableInfo* Source, int Index) override;
  void InitTargets() override;
  // 0 for a system the model does not have. An air spring's (kind 10)
  // from the run's spring of special force v_nr of subsystem v_isubs.
  double GetVarValue(results::Coordin& Vector, results::Coordin& Point) override;
  // The component's symbol, ", ", the element's name text and its number;
  // with more than one system, the system's name in brackets.
  std::string GetStandardIdentifier(int Kind, const std::string& ElementNames) const override;
  // The quantity with its unit in brackets, ", " and the element as above
  // (the system after the text "System" and ":").
  std::string GetStandardComment(int Kind, const std::string& ElementNames) const override;
  // The element-name text of the kind (empty for air springs and others).
  std::string GetPSEName() const;
  // The base record, then "ltype=..; index=..;" and
  // "ps_unit_system=..; ps_unit=..;".
  void SaveKeys(TStringList& Lines) override;
  // "ps_unit_system" and "ps_unit" (integers, error 1 when not); the rest
  // by the base.
  bool ReadParameter_(const std::string& Key, const std::string& Value, int32_t& Err) override;

  int32_t v_unitsystem = 0;  // 0 SI, 1 US
  int32_t v_unit = 0;        // SI pressure: 0 Pa, 1 MPa, 2 bar; SI volume: 0 m^3, 1 litre
};

// A quantity in the variable's units: a pressure (Pa), a volume (m^3).
double PSPressureInUnits(double Pa, int UnitSystem, int Unit);
double PSVolumeInUnits(double M3, int UnitSystem, int Unit);
// Component 0..5 of an air spring (volume, pressure as the manager's
// pressure type, air mass, temperature in degrees C, force in kN or kip,
// height in m or in) in the variable's units; 0 for other components.
double PSAirSpringQuantity(const results::TAirSpringState& State, int Component, int UnitSystem, int Unit);

// Registers the class under "ps" (code 65, by name only).
void RegisterPSVarInfo();

}  // namespace zq::modules::pneumatics
