#pragma once
// Planar pendulum chains for the run benchmarks: N identical slender bars on
// revolute joints about z, the first on the base at the origin, each next
// one on the far end of the one before, released at rest lying along +x with
// gravity along -y. The same chain is written as a model directory of this
// program and, when the peer library is there, as the peer's model text.

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <string>

namespace zq::bench {

struct TChain {
  int N = 10;
  double Length = 0.1;     // of one bar
  double Mass = 0.1;       // of one bar
  double Radius = 0.002;   // of the bar's section, for the moment about its own axis
  double AxialInertia() const { return Mass * Radius * Radius / 2; }
  double CrossInertia() const { return Mass * Length * Length / 12; }
};

// "<Root>/Chain<N>/input.dat"; returns the model directory.
inline std::filesystem::path WriteChainModel(const TChain& c, const std::filesystem::path& Root) {
  const std::filesystem::path dir = Root / ("Chain" + std::to_string(c.N));
  std::filesystem::create_directories(dir);
  std::ofstream out(dir / "input.dat");
  out.precision(17);
  out << "with main; version=90 ;\n"
         "  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0;\n"
         "  objectidentifier=ZQObject;\n"
         "with egravity; gravityy=-1;\n";
  for (int k = 1; k <= c.N; ++k) {
    out << "with body" << k << "; name=\"L" << k << "\"; ppjoint=0;\n"
        << "  m=" << c.Mass << "; ixx=" << c.AxialInertia() << "; ixy=; ixz=; iyy=" << c.CrossInertia()
        << "; iyz=; izz=" << c.CrossInertia() << "; rcx=" << c.Length / 2 << "; rcy=; rcz=;\n"
        << "    opoints={\n      '' '' '' 'LSC'  '0' '0' '0' '0' '0' '0'\n    };\n";
  }
  for (int k = 1; k <= c.N; ++k) {
    out << "with joint" << k << "; name=\"J" << k << "\"; type=rotat; bd1=\""
        << (k == 1 ? std::string("Base0") : "L" + std::to_string(k - 1)) << "\"; bd2=\"L" << k << "\";\n"
        << "  with jnt1dof;\n";
    if (k > 1) out << "    ro1x=" << c.Length << "; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=;\n";
    out << "  e1z=1; e2z=1;\n  x0=0;\n";
  }
  out << "with end;\n";
  return dir;
}

// The peer's model of the same chain with a fixed-step fourth-order
// Runge-Kutta method of step h, written into Folder; returns the main file.
// The peer's reader refuses elements nested deeper than about a hundred, so
// the chain is split into files of at most Chunk bars, each included inside
// the innermost body of the one before.
inline std::filesystem::path WriteChainPeerModel(const TChain& c, double h, double Gravity,
                                                 const std::filesystem::path& Folder) {
  constexpr int Chunk = 50;
  std::filesystem::create_directories(Folder);
  const std::string stem = "peer" + std::to_string(c.N);
  auto part = [&](int k) { return stem + "-" + std::to_string(k) + ".xml"; };
  for (int first = 1; first <= c.N; first += Chunk) {
    const int last = std::min(c.N, first + Chunk - 1);
    std::ofstream s(Folder / part(first));
    s.precision(17);
    s << "<mujoco>\n";
    for (int k = first; k <= last; ++k)
      s << "<body pos=\"" << (k == 1 ? 0.0 : c.Length) << " 0 0\">"
        << "<joint type=\"hinge\" axis=\"0 0 1\"/>"
        << "<inertial pos=\"" << c.Length / 2 << " 0 0\" mass=\"" << c.Mass << "\" diaginertia=\""
        << c.AxialInertia() << " " << c.CrossInertia() << " " << c.CrossInertia() << "\"/>\n";
    if (last < c.N) s << "<include file=\"" << part(last + 1) << "\"/>\n";
    for (int k = first; k <= last; ++k) s << "</body>";
    s << "\n</mujoco>\n";
  }
  const std::filesystem::path main = Folder / (stem + ".xml");
  std::ofstream s(main);
  s.precision(17);
  s << "<mujoco model=\"chain\">\n"
    << "  <option timestep=\"" << h << "\" integrator=\"RK4\" gravity=\"0 " << -Gravity << " 0\">\n"
    << "    <flag contact=\"disable\"/>\n  </option>\n"
    << "  <worldbody>\n    <include file=\"" << part(1) << "\"/>\n  </worldbody>\n</mujoco>\n";
  return main;
}

// The model text of N links of length 0.1 and mass 0.1 on spherical joints
// (a constant translation to the joint point and three rotations), hanging
// from the base under gravity along -z, the whole chain released straight
// at Degrees off the vertical.
inline std::string SphericalChainModelText(int N, double Degrees) {
  std::string s =
      "with main; version=90 ;\n  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; \n"
      "  objectidentifier=ZQObject;\nwith egravity; gravityz=-1; \n";
  for (int k = 1; k <= N; ++k)
    s += "with body1; name=\"L" + std::to_string(k) +
         "\"; ppjoint=0; \n  m=0.1; ixx=0.0001; ixy=; ixz=; iyy=0.0001; iyz=; izz=0.00001; rcx=; rcy=; rcz=-0.05; \n";
  const std::string none = "with scalarforce; name=\"NoName\"; type=none;\n";
  for (int k = 1; k <= N; ++k) {
    s += "with joint1; name=\"J" + std::to_string(k) + "\"; type=comm; bd1=\"" +
         (k == 1 ? std::string("Base0") : "L" + std::to_string(k - 1)) + "\"; bd2=\"L" + std::to_string(k) + "\"; \n";
    s += std::string("  with et; type=tc; ex=0; ey=0; ez=") + (k == 1 ? "0" : "-0.1") + "; \n";
    s += "  with et; type=rv; ex=1; ey=0; ez=0; coord0=" + (k == 1 ? std::to_string(Degrees) : std::string("0")) +
         "; \n" + none;
    s += "  with et; type=rv; ex=0; ey=1; ez=0; coord0=0; \n" + none;
    s += "  with et; type=rv; ex=0; ey=0; ez=1; coord0=0; \n" + none;
  }
  return s + "with end;\n";
}

}  // namespace zq::bench
