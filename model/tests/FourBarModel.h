#pragma once
// A planar four-bar for the tests of the loop closure and of the
// coordinate tables: its model text opened at a crank angle with the
// coupler joint turned off its closed state, and the closed forms it must
// keep (the assembly from two circles, Freudenstein's equation).

#include <cmath>
#include <sstream>
#include <string>

namespace zq::modeltests {

constexpr double kDeg = M_PI / 180;

// The four-bar in the x-y plane, every joint axis along z: ground pivots
// A = (0, 0) and D = (d, 0), crank a from A, coupler b, rocker c from D.
struct TFourBar {
  double a = 1.0, b = 3.0, c = 2.5, d = 3.0;
  // theta3 (coupler) and theta4 (rocker) of the open-upwards assembly at
  // crank angle theta2, from the two circles about B and D.
  void Close(double theta2, double& theta3, double& theta4) const {
    const double Bx = a * std::cos(theta2), By = a * std::sin(theta2);
    const double dx = d - Bx, dy = -By, L = std::hypot(dx, dy);
    const double along = (b * b - c * c + L * L) / (2 * L), h = std::sqrt(b * b - along * along);
    const double Cx = Bx + (along * dx - h * dy) / L, Cy = By + (along * dy + h * dx) / L;
    theta3 = std::atan2(Cy - By, Cx - Bx);
    theta4 = std::atan2(Cy, Cx - d);
  }
  // Freudenstein's equation, zero on a closed loop.
  double Freudenstein(double theta2, double theta4) const {
    const double K1 = d / a, K2 = d / c, K3 = (a * a - b * b + c * c + d * d) / (2 * a * c);
    return K1 * std::cos(theta4) - K2 * std::cos(theta2) + K3 - std::cos(theta2 - theta4);
  }
  // The model text at crank angle theta2 with the coupler joint turned by
  // Off (degrees).
  std::string Text(double theta2, double Off) const {
    double t3 = 0, t4 = 0;
    Close(theta2, t3, t4);
    std::ostringstream s;
    s.precision(17);
    auto body = [&](int n, const char* name) {
      s << "with body" << n << "; name=\"" << name << "\"; ppjoint=0;\n  m=1; ixx=0.01; iyy=0.01; izz=0.01;\n";
    };
    auto joint = [&](int n, const char* name, const char* b1, const char* b2, double r1, double r2, double x0,
                     bool cut) {
      s << "with joint" << n << "; name=\"" << name << "\"; type=rotat; bd1=\"" << b1 << "\"; bd2=\"" << b2 << "\";"
        << (cut ? " cut=true;" : "") << "\n  with jnt1dof;\n    ro1x=" << r1 << "; ro2x=" << r2
        << ";\n  e1z=1; e2z=1;\n  x0=" << x0 << ";\n";
    };
    s << "with main; version=90 ;\n  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0;\n";
    body(1, "Crank");
    body(2, "Coupler");
    body(3, "Rocker");
    joint(1, "CrankPivot", "Base0", "Crank", 0, 0, theta2 / kDeg, false);
    joint(2, "CouplerPin", "Crank", "Coupler", a, 0, (t3 - theta2) / kDeg + Off, false);
    joint(3, "RockerPivot", "Base0", "Rocker", d, 0, t4 / kDeg, false);
    joint(4, "RockerPin", "Coupler", "Rocker", b, c, (t4 - t3) / kDeg, true);
    s << "with end;\n";
    return s.str();
  }
};

}  // namespace zq::modeltests
