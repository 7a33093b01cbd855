/*
 * Turns the named units of an Adams file into SI factors. ReadUnits takes the items one by one
 * from NextParameter, lets the key choose a table and has Pick store the matching factor in the
 * TUnit. Fields whose key does not occur keep their value, so the caller must set the starting
 * defaults first.
 */
#include "modules/adams/AdamsUnits.h"

#include <string>
#include <utility>

#include "modules/adams/AdamsText.h"

namespace zq::modules::adams {

namespace {

struct TUnitName {
  const char* Name;
  double Factor;
};

// Exact factors of the customary units (NIST SP 811).
constexpr double kPoundForce = 4.4482216152605;
// Multiplied by the 9.80665 of kilogram_force this gives kPoundForce, so a change to one must be
// matched in the other.
constexpr double kPoundMass = 0.45359237;

// The ounce_force entry is kPoundForce / 16.
constexpr TUnitName kForce[] = {{"newton", 1.0},
                                {"kilogram_force", 9.80665},
                                {"knewton", 1000.0},
                                {"dyne", 0.00001},
                                {"ounce_force", 0.27801385095378125},
                                {"pound_force", kPoundForce},
                                {"kpound_force", 1000.0 * kPoundForce},
                                {"millinewton", 0.001},
                                {"centinewton", 0.01},
                                {"paundal", 0.138255}};
constexpr TUnitName kMass[] = {{"kilogram", 1.0},        {"kg", 1.0},
                               {"gram", 0.001},          {"ounce_mass", 0.028349523125},
                               {"pound_mass", kPoundMass}, {"kpound_mass", 1000.0 * kPoundMass},
                               {"tonne", 1000.0}};
// Each accepted spelling needs its own row; "millimeter" and "mm" must carry the same factor.
constexpr TUnitName kLength[] = {{"millimeter", 0.001}, {"mm", 0.001},       {"centimeter", 0.01},
                                 {"cm", 0.01},          {"meter", 1.0},      {"kilometer", 1000.0},
                                 {"inch", 0.0254},      {"foot", 0.3048},    {"mile", 1609.344}};
constexpr TUnitName kTime[] = {{"second", 1.0}, {"sec", 1.0}, {"millisecond", 0.001}, {"minute", 60.0}, {"hour", 3600.0}};

// The comparison is exact, hence the need for lower-case text. Field is untouched when no name
// matches.
template <size_t N>
bool Pick(const TUnitName (&Table)[N], const std::string& Value, double& Field) {
  for (const TUnitName& u : Table)
    if (Value == u.Name) {
      Field = u.Factor;
      return true;
    }
  return false;
}

}  // namespace

void ReadUnits(std::string_view Text, TUnit& Units, std::vector<std::string>* Unknown) {
  std::string_view rest = Text;
  std::string key, value;
  while (!rest.empty()) {
    rest = NextParameter(rest, key, value, true);
    bool known = true;
    if (key == "force") known = Pick(kForce, value, Units.ForceFactor);
    else if (key == "mass") known = Pick(kMass, value, Units.MassFactor);
    else if (key == "length") known = Pick(kLength, value, Units.LengthFactor);
    else if (key == "time") known = Pick(kTime, value, Units.TimeFactor);
    else if (key == "angle") {
      // Angle has no table: any other value sets the factor to 1.0, even one that is then reported
      // as unknown.
      Units.AngleFactor = (value == "degrees" || value == "deg") ? 0.017453292519943295 : 1.0;
      known = value == "degrees" || value == "deg" || value == "radians" || value == "radian" || value == "rad";
    } else {
      // Empty items, such as those from doubled commas, are not reported.
      known = key.empty() && value.empty();
    }
    // Key and value are already trimmed, so "length = abc" is reported as "length=abc".
    if (!known && Unknown) Unknown->push_back(key.empty() ? value : key + "=" + value);
  }
}

}  // namespace zq::modules::adams
