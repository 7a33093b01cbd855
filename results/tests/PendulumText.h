#pragma once
// The pendulum the run tests swing: one link on a revolute joint.

#include <string>

namespace zq::results::testing {

// One link of mass 2, its centre 0.5 below the pivot in its own axes, on a
// revolute joint about the base's y axis; gravity 9.81 down z.
constexpr double Mass = 2, Distance = 0.5, G = 9.81;

inline std::string Pendulum(bool Reversed, double Angle, const std::string& JointForce = "") {
  const std::string bodies = Reversed ? "bd1=\"Link\"; bd2=\"Base0\";" : "bd1=\"Base0\"; bd2=\"Link\";";
  const std::string axes = Reversed ? "e1x=1; e2y=1;" : "e1y=1; e2x=1;";
  return "with main; version=90 ;\n"
         "  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; \n"
         "  objectidentifier=ZQObject;\n"
         "with egravity; gravityz=-1; \n"
         "with body1; name=\"Link\"; ppjoint=0; \n"
         "  m=2; ixx=0.2; ixy=; ixz=; iyy=0.2; iyz=; izz=0.01; rcx=; rcy=; rcz=-0.5; \n"
         "with joint1; name=\"Pivot\"; type=rotat; " +
         bodies + " \n  with jnt1dof; \n  " + axes + " \n  x0=" + std::to_string(Angle) + "; \n" + JointForce +
         "with end;\n";
}

}  // namespace zq::results::testing
