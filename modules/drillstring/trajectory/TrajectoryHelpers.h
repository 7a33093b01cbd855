#pragma once
// Angle helpers of the well trajectory: the azimuth of a horizontal
// displacement, the azimuth range check and the normalisation of an
// inclination/azimuth pair, and the text of an inclination in messages.
// Angles in degrees unless said otherwise.

#include <functional>
#include <string>

namespace zq::modules::drillstring::trajectory {

constexpr double DegToRad = 0.017453292519943295;
constexpr double RadToDeg = 57.29577951308232;
// 100 ft in metres: dogleg severity is given per this length of MD.
constexpr double HundredFeet = 30.48;
// One foot in metres.
constexpr double Foot = 0.3048;

// The azimuth (radians in [0, 2 pi), clockwise from north) of the
// horizontal displacement (East, North); 0 for a displacement of almost
// no north part and no east part.
double AzimuthOf(double East, double North);

// Value brought into [0, 360] by whole turns; values within 1e-10 of an
// end become that end.
double CheckAzimuth(double Value);

// The pair (Inc, Azi) with the inclination in [0, 180] and the azimuth in
// [0, 360]: an inclination below 0, or above 180, is reflected and the
// azimuth turned by half a turn (an azimuth of exactly 180 then becomes 0).
void NormalizeIncAzi(double Inc, double Azi, double& NewInc, double& NewAzi);

// arccos with its argument kept in [-1, 1] against rounding.
double SafeArcCos(double x);

// The text of an inclination (degrees) in validation messages. Unset, the
// value is written in general format with 6 significant digits, as the
// degree shows in SI and in the user's own units; the module's start-up
// installs the format of the options' unit system.
extern std::function<std::string(double)> InclinationTextHook;
std::string InclinationText(double Degrees);

}  // namespace zq::modules::drillstring::trajectory
