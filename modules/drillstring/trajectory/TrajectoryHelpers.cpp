/*
 * Computes and normalises direction angles with plain functions that keep no state, apart from the
 * replaceable hook that InclinationText asks first. The azimuth of a displacement is in radians,
 * the range functions work in degrees.
 */
#include "modules/drillstring/trajectory/TrajectoryHelpers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/rtl/FloatFormat.h"

namespace zq::modules::drillstring::trajectory {

double AzimuthOf(double East, double North) {
  constexpr double Pi = std::numbers::pi;
  // Avoids dividing by a north part near zero; the direction then counts as due east or due west.
  if (std::fabs(North) < 1e-6) {
    if (East > 0) return Pi / 2;
    if (East < 0) return 3 * Pi / 2;
    return 0;
  }
  const double r = std::atan(std::fabs(East) / std::fabs(North));
  if (East < 0 && North > 0) return 2 * Pi - r;
  if (East > 0 && North < 0) return Pi - r;
  if (East <= 0 && North < 0) return Pi + r;
  return r;
}

double CheckAzimuth(double Value) {
  double v = Value;
  if (!std::isfinite(v)) return v;
  if (v < 0) {
    if (v > -1e-10) {
      v = 0;
    } else {
      v = std::fmod(v, 360.0);
      if (v < 0) v += 360;
    }
  } else if (v > 360) {
    if (v - 360 < 1e-10) {
      v = 360;
    } else {
      v = std::fmod(v, 360.0);
      // A positive whole number of turns ends at 360, not 0: 720 gives 360, while -360 gives 0.
      if (v == 0) v = 360;
    }
  }
  return v + 0.0;  // no negative zero
}

namespace {
double HalfTurn(double Azi) {
  if (Azi < 180) return Azi + 180;
  if (Azi > 180) return Azi - 180;
  return 0;
}
}  // namespace

void NormalizeIncAzi(double Inc, double Azi, double& NewInc, double& NewAzi) {
  NewInc = Inc;
  NewAzi = Azi;
  // Whole turns off, as repeated subtraction and addition of 360 would.
  if (std::isfinite(NewInc) && NewInc > 360) NewInc -= 360 * std::ceil((NewInc - 360) / 360);
  if (std::isfinite(NewAzi)) {
    // 725 loses 360 * ceil(365 / 360) = 720 and becomes 5; exactly 360 stays.
    if (NewAzi > 360) NewAzi -= 360 * std::ceil((NewAzi - 360) / 360);
    if (NewAzi < 0) NewAzi += 360 * std::ceil(-NewAzi / 360);
  }
  if (NewInc < 0) {
    NewInc = -NewInc;
    NewAzi = HalfTurn(NewAzi);
  } else if (NewInc > 180) {
    // Past straight up the direction leans to the other side: (200, 30) becomes (160, 210).
    NewInc = 360 - NewInc;
    NewAzi = HalfTurn(NewAzi);
  }
}

// A cosine rounded to just above 1 would otherwise give NaN.
double SafeArcCos(double x) { return std::acos(std::clamp(x, -1.0, 1.0)); }

std::function<std::string(double)> InclinationTextHook;

std::string InclinationText(double Degrees) {
  if (InclinationTextHook) return InclinationTextHook(Degrees);
  return FloatToStrF(Degrees, ffGeneral, 6, 2);
}

}  // namespace zq::modules::drillstring::trajectory
