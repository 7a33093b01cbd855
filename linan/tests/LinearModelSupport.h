#pragma once
// Models of the linear-analysis tests with closed-form matrices: chains of
// masses and springs written as model text, the samples with constants
// replaced, and the double pendulum's mass and gravity stiffness about its
// hanging position from its links.

#include <cmath>
#include <string>
#include <vector>

#include "linan/tests/CrankSliderSupport.h"

namespace zq::linan::testing {

// N masses m on sliders along x between walls at 0 and N + 1, joined by
// N + 1 springs k of rest length 1 (damping c): the masses rest at 1..N.
inline std::string ChainText(int N, double m, double k, double c = 0) {
  std::string s =
      "with main; version=90 ;\n  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0;\n"
      "  objectidentifier=ZQObject;\nwith egravity; gravityz=-1;\n";
  for (int i = 1; i <= N; ++i)
    s += "with body" + std::to_string(i) + "; name=\"B" + std::to_string(i) + "\"; ppjoint=0;\n  m=" + Num(m) +
         "; ixx=0.01; ixy=; ixz=; iyy=0.01; iyz=; izz=0.01; rcx=; rcy=; rcz=;\n";
  for (int i = 1; i <= N; ++i)
    s += "with joint" + std::to_string(i) + "; name=\"J" + std::to_string(i) + "\"; type=transl; bd1=\"Base0\"; bd2=\"B" +
         std::to_string(i) + "\";\n  with jnt1dof;\n  e1x=1; e2x=1;\n  x0=" + Num(i + 0.05 * std::sin(i)) + ";\n";
  for (int i = 1; i <= N + 1; ++i) {
    const std::string from = i == 1 ? "Base0" : "B" + std::to_string(i - 1);
    const std::string to = i == N + 1 ? "Base0" : "B" + std::to_string(i);
    const std::string ro2 = i == N + 1 ? Num(N + 1) : "";
    s += "with bfrc; name=\"S" + std::to_string(i) + "\"; bd1=\"" + from + "\"; bd2=\"" + to +
         "\";\n    ro1x=; ro1y=; ro1z=; ro2x=" + ro2 + "; ro2y=; ro2z=;\nwith scalarforce; name=\"S" +
         std::to_string(i) + "\"; type=linear;\n  f0=0; k=" + Num(k) + "; l0=1; d=" + Num(c) +
         "; q=0; w=0; a=0;\n";
  }
  return s + "with end;\n";
}

// The sample's text with its constants replaced.
inline std::string WithConstant(std::string s, const std::string& Name, double Value) {
  const std::string key = "cnst=(" + Name + "# ";
  const size_t at = s.find(key);
  EXPECT_NE(at, std::string::npos) << Name;
  const size_t end = s.find('#', at + key.size());
  s.replace(at + key.size(), end - at - key.size(), Num(Value));
  return s;
}

// The double pendulum's links: mass, length; centre at half the length,
// m l^2 / 12 about it.
struct TPendulum {
  double m1 = 1, m2 = 1.5, l1 = 1, l2 = 0.8;
  // Mass and stiffness about the hanging position on the joint angles
  // (theta1 absolute, theta2 relative): T^T M_abs T with the absolute
  // angles phi1 = theta1, phi2 = theta1 + theta2.
  void Matrices(double M[2][2], double K[2][2]) const {
    const double a1 = l1 / 2, a2 = l2 / 2, I1 = m1 * l1 * l1 / 12, I2 = m2 * l2 * l2 / 12;
    const double A[2][2] = {{I1 + m1 * a1 * a1 + m2 * l1 * l1, m2 * l1 * a2}, {m2 * l1 * a2, I2 + m2 * a2 * a2}};
    const double B[2] = {g * (m1 * a1 + m2 * l1), g * m2 * a2};
    const double T[2][2] = {{1, 0}, {1, 1}};
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) {
        M[i][j] = K[i][j] = 0;
        for (int p = 0; p < 2; ++p)
          for (int q = 0; q < 2; ++q) {
            M[i][j] += T[p][i] * A[p][q] * T[q][j];
            K[i][j] += T[p][i] * (p == q ? B[p] : 0.0) * T[q][j];
          }
      }
  }
  // The circular frequencies: the roots of det(K - w^2 M) = 0.
  std::vector<double> Frequencies() const {
    double M[2][2], K[2][2];
    Matrices(M, K);
    const double a = M[0][0] * M[1][1] - M[0][1] * M[1][0];
    const double b = -(K[0][0] * M[1][1] + K[1][1] * M[0][0] - K[0][1] * M[1][0] - K[1][0] * M[0][1]);
    const double c = K[0][0] * K[1][1] - K[0][1] * K[1][0];
    const double d = std::sqrt(b * b - 4 * a * c);
    return {std::sqrt((-b - d) / (2 * a)), std::sqrt((-b + d) / (2 * a))};
  }
};

}  // namespace zq::linan::testing
