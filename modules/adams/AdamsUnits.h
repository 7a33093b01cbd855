#pragma once
// Unit factors of an Adams file: the size of one unit of the file in SI
// units, read from the file's named units.

#include <string>
#include <string_view>
#include <vector>

namespace zq::modules::adams {

struct TUnit {
  double ForceFactor = 1.0;                     // newton
  double LengthFactor = 1.0;                    // metre
  double TimeFactor = 1.0;                      // second
  double AngleFactor = 0.017453292519943295;    // radian per unit (degrees by default)
  double MassFactor = 1.0;                      // kilogram
};

// The record a dataset starts with: datasets give angles in radians and
// their UNITS statement has no angle key.
inline TUnit DatasetUnits() {
  TUnit u;
  u.AngleFactor = 1.0;
  return u;
}
// The record a property file starts with (degrees).
inline TUnit PropertyFileUnits() { return TUnit{}; }

// Reads the key=value items of Text (lower case) into Units; keys and values
// outside the table leave their fields; for "angle" every value other than
// "degrees" and "deg" means radians. The last of repeated keys wins. With
// Unknown, every item that is not a key and value of the table ("radians"
// counts for the angle) is appended to it as written.
void ReadUnits(std::string_view Text, TUnit& Units, std::vector<std::string>* Unknown = nullptr);

inline double StiffnessFactor(const TUnit& U) { return U.ForceFactor / U.LengthFactor; }
inline double AngularStiffnessFactor(const TUnit& U) { return U.ForceFactor * U.LengthFactor / U.AngleFactor; }
inline double DampingFactor(const TUnit& U) { return U.ForceFactor * U.TimeFactor / U.LengthFactor; }
inline double AngularDampingFactor(const TUnit& U) {
  return U.ForceFactor * U.TimeFactor * U.LengthFactor / U.AngleFactor;
}
inline double TorqueFactor(const TUnit& U) { return U.ForceFactor * U.LengthFactor; }
inline double AccelerationFactor(const TUnit& U) { return U.LengthFactor / U.TimeFactor / U.TimeFactor; }
inline double InertiaFactor(const TUnit& U) { return U.MassFactor * U.LengthFactor * U.LengthFactor; }

}  // namespace zq::modules::adams
