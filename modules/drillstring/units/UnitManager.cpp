/*
 * Answers two questions about a quantity: by what factor an SI value is multiplied for display,
 * and what the resulting unit is called. Both answers depend on the SI flag of the manager, so a
 * factor and a name belong together only if the flag stays the same between the two calls.
 * Conversion between the systems is derived from the same factors by asking for them under each
 * setting of the flag.
 */
#include "modules/drillstring/units/UnitManager.h"

#include <numbers>

#include "base/LocalisedStrings.h"
#include "modules/drillstring/units/Units.h"

namespace zq::modules::drillstring {

namespace {

// Unit codes of the unit table.
constexpr int kFoot = 1011, kInch = 1012, kPsi = 1021;

struct TUnitNames {
  const char* SIEnglish;
  const char* SIRussian;
  const char* Imperial;  // none: as the SI names
};

// The rows are indexed by the enum value, so their order must follow TUnitType. A value past the
// last type gets the empty names of utNone.
const TUnitNames& NamesOf(TUnitType t) {
  static const TUnitNames names[] = {
      {"", "", ""},                               // utNone
      {"m", "м", "ft"},                           // utLength
      {"mm", "мм", "in"},                         // utSmallLength
      {"N", "Н", "lbf"},                          // utForce
      {"N*m", "Н*м", "lbf*ft"},                   // utTorque
      {"Pa", "Па", "psi"},                        // utPressure
      {"kN", "кН", "kip"},                        // utKForce
      {"kN*m", "кН*м", "kip*ft"},                 // utKTorque
      {"MPa", "МПа", "ksi"},                      // utKPressure
      {"degrees", "град", nullptr},               // utDegrees
      {"rad", "рад", nullptr},                    // utRad
      {"rad/s", "рад/с", nullptr},                // utRadS
      {"rpm", "об/мин", nullptr},                 // utRPM
      {"Hz", "Гц", nullptr},                      // utHZ
      {"", "", ""},                               // utDogLeg
      {"lpm", "lpm", "gpm"},                      // utFlowRate
      {"m/s^2", "м/с^2", "ft/s^2"},               // utAcceleration
      {"rad/s^2", "рад/с^2", nullptr},            // utAngAcceleration
  };
  return names[t <= utAngAcceleration ? t : 0];
}

}  // namespace

double TUnitManager::GetUnitFactor(TUnitType Index) const {
  const double perFoot = 1.0 / GetUnitSIFactor(kFoot);
  const double perPound = 1.0 / PoundForceInNewtons;
  switch (Index) {
    case utLength:
    case utAcceleration: return SI ? 1.0 : perFoot;
    // The SI small length is the millimetre, hence 1000 per metre; the imperial one is the inch,
    // about 39.37 per metre.
    case utSmallLength: return SI ? 1000.0 : 1.0 / GetUnitSIFactor(kInch);
    case utForce: return SI ? 1.0 : perPound;
    case utTorque: return SI ? 1.0 : perPound * perFoot;
    case utPressure: return SI ? 1.0 : 1.0 / GetUnitSIFactor(kPsi);
    // The kilo units reuse the base factor of the current system: 5000 N gives 5 kN, or about
    // 1.124 kip.
    case utKForce: return ForceFactor() / 1000.0;
    case utKTorque: return TorqueFactor() / 1000.0;
    case utKPressure: return SI ? 1e-6 : PressureFactor() * 0.001;
    case utDegrees: return 180.0 / std::numbers::pi;
    // Revolutions per minute in one rad/s: 60 / (2 pi).
    case utRPM: return 30.0 / std::numbers::pi;
    case utHZ: return 1.0 / (2.0 * std::numbers::pi);
    default: return 1.0;
  }
}

std::string TUnitManager::GetUnitName(TUnitType Index) const {
  return GetUnitName(Index, base::IsRussianInterface());
}

std::string TUnitManager::GetUnitName(TUnitType Index, bool aRussian) const {
  const TUnitNames& n = NamesOf(Index);
  // A null imperial name falls through to the SI names, whereas an empty one is returned as it is.
  if (!SI && n.Imperial) return n.Imperial;
  return aRussian ? n.SIRussian : n.SIEnglish;
}

// GetUnitFactor reads the SI flag, so the flag is switched for each call and then restored. For
// utSmallLength this gives 39.37 / 1000, about 0.03937 inch per millimetre.
double TUnitManager::SiToImperial(TUnitType UnitType) {
  const bool held = SI;
  SI = true;
  const double si = GetUnitFactor(UnitType);
  SI = false;
  const double imperial = GetUnitFactor(UnitType);
  SI = held;
  return imperial / si;
}

// Callers share one object, so setting SI on it changes the factors and names for them all.
TUnitManager& UnitManager() {
  static TUnitManager manager;
  return manager;
}

}  // namespace zq::modules::drillstring
