#pragma once
// The spring chain of the linear-analysis benchmarks as model text: N
// masses of 1 kg on sliders along x between walls at 0 and N + 1, joined by
// springs of 1000 N/m and rest length 1 (with dampers of Damping N s/m):
// at rest at 1..N.

#include <string>

namespace zq::bench {

inline std::string SpringChainText(int N, double Damping = 0) {
  std::string s =
      "with main; version=90 ;\n  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0;\n"
      "  objectidentifier=ZQObject;\nwith egravity; gravityz=-1;\n";
  for (int i = 1; i <= N; ++i)
    s += "with body" + std::to_string(i) + "; name=\"B" + std::to_string(i) +
         "\"; ppjoint=0;\n  m=1; ixx=0.01; ixy=; ixz=; iyy=0.01; iyz=; izz=0.01; rcx=; rcy=; rcz=;\n";
  for (int i = 1; i <= N; ++i)
    s += "with joint" + std::to_string(i) + "; name=\"J" + std::to_string(i) + "\"; type=transl; bd1=\"Base0\"; bd2=\"B" +
         std::to_string(i) + "\";\n  with jnt1dof;\n  e1x=1; e2x=1;\n  x0=" + std::to_string(i) + ";\n";
  for (int i = 1; i <= N + 1; ++i)
    s += "with bfrc; name=\"S" + std::to_string(i) + "\"; bd1=\"" + (i == 1 ? std::string("Base0") : "B" + std::to_string(i - 1)) +
         "\"; bd2=\"" + (i == N + 1 ? std::string("Base0") : "B" + std::to_string(i)) +
         "\";\n    ro1x=; ro1y=; ro1z=; ro2x=" + (i == N + 1 ? std::to_string(N + 1) : std::string()) +
         "; ro2y=; ro2z=;\nwith scalarforce; name=\"S" + std::to_string(i) +
         "\"; type=linear;\n  f0=0; k=1000; l0=1; d=" + std::to_string(Damping) + "; q=0; w=0; a=0;\n";
  return s + "with end;\n";
}

}  // namespace zq::bench
