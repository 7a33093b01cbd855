#pragma once
// The text of a model directory with a rod cut joint: a bob on a free joint
// hung from "Base0" by a rod whose length is a formula of time.

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

namespace zq::sim::fixtures {

inline constexpr double Theta0 = std::numbers::pi / 6;  // released at 30 degrees

// The bob (mass 1, its centre at its origin) starts at rest at Theta0 from
// the vertical in the x-z plane, one length from the base's origin; the rod
// joins the base's origin and the bob's origin. Gravity along -z.
inline std::string BobText(const std::string& Length) {
  const double x = std::sin(Theta0), z = -std::cos(Theta0);
  char place[128];
  std::snprintf(place, sizeof place, "x0=%.17g; y0=0; z0=%.17g; ", x, z);
  return std::string(R"(with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with egravity; gravityz=-1; 
with body1; name="Bob"; ppjoint=0; 
  m=1; ixx=0.001; ixy=; ixz=; iyy=0.001; iyz=; izz=0.001; rcx=; rcy=; rcz=; 
with joint1; name="Free"; type=fict; bd1="Base0"; bd2="Bob"; 
  with fict; )") +
         place + R"(
with joint2; name="Rod"; type=rod; bd1="Base0"; bd2="Bob"; cut=true; 
  with rod; length=)" +
         Length + R"(; 
with end;
)";
}

}  // namespace zq::sim::fixtures
