#pragma once
// The text of a model directory with a rod cut joint: a bob on a free joint
// hung from "Base0" by a rod whose length is a formula of time.

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

namespace zq::sim::fixtures {

inline constexpr double Theta0 = std::numbers::pi / 6;  // released at 30 degrees

// The bob (mass 1, its centre at its origin, inertia Inertia about every
// axis) starts at rest at Theta0 from the vertical in the x-z plane; the
// rod joins the base's point (BaseX, 0, 0) and the bob's point (0, 0,
// PointZ), one length apart. Gravity along -z.
inline std::string BobText(const std::string& Length, double BaseX = 0, double PointZ = 0, double Inertia = 0.001) {
  const double x = BaseX + std::sin(Theta0), z = -std::cos(Theta0) - PointZ;
  char place[128], inertia[160], points[128];
  std::snprintf(place, sizeof place, "x0=%.17g; y0=0; z0=%.17g; ", x, z);
  std::snprintf(inertia, sizeof inertia, "m=1; ixx=%.17g; ixy=; ixz=; iyy=%.17g; iyz=; izz=%.17g; ", Inertia, Inertia,
                Inertia);
  std::snprintf(points, sizeof points, "\n    ro1x=%.17g; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=%.17g; ", BaseX, PointZ);
  return std::string(R"(with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with egravity; gravityz=-1; 
with body1; name="Bob"; ppjoint=0; 
  )") + inertia + R"(rcx=; rcy=; rcz=; 
with joint1; name="Free"; type=fict; bd1="Base0"; bd2="Bob"; 
  with fict; )" +
         place + R"(
with joint2; name="Rod"; type=rod; bd1="Base0"; bd2="Bob"; cut=true; 
  with rod; length=)" +
         Length + "; " + (BaseX != 0 || PointZ != 0 ? points : "") + R"(
with end;
)";
}

}  // namespace zq::sim::fixtures
