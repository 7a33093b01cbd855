#pragma once
// The oscillator sample made a controlled block for the wizard's tests, and
// a zqrun run of it read back.
//
// Undamped and weightless, its spring hung from z = 2 with rest length 2
// (k = 100, m = 1: at rest at z = 0), it gets the identifier F and a second
// force from the same anchor whose preload is -F (a positive preload pushes
// the points apart), so that F pulls the block up: m z'' = -k z + F. The PD
// controller fixture (inputs x, v; output -Kp x - Kd v) with x, v the
// block's coordinate and velocity and its output into F makes it
// m z'' = -(k + Kp) z - Kd z'.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/rtl/Numbers.h"

namespace zq::modules::extlibs::testing {

inline std::string FixtureLibrary(const std::string& Name) { return std::string(ZQ_EQLIB_DIR) + "/" + Name + ".so"; }

inline std::string FileBytes(const std::filesystem::path& File) {
  std::ifstream in(File, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string ControlledOscillator() {
  std::ifstream in(std::filesystem::path(ZQ_SOURCE_DIR) / "data" / "samples" / "OscillatorModel" / "input.dat");
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  const auto replace = [&s](const std::string& From, const std::string& To) {
    const size_t at = s.find(From);
    EXPECT_NE(at, std::string::npos) << "the sample has changed: " << From;
    if (at != std::string::npos) s.replace(at, From.size(), To);
  };
  replace("autogravity=true;", "autogravity=false;");
  replace("cnst=(c# 2#", "cnst=(c# 0#");
  replace("ro1z=;", "ro1z=2;");
  replace(" l0=1;", " l0=2;");
  replace("with const;\n", "with const;\n  cnst=(F# 0# \"control force, N\");\n");
  replace("with end;",
          "with bfrc; name=\"Control\"; bd1=\"Base0\"; bd2=\"Block\"; \n"
          "    ro1x=; ro1y=; ro1z=2; ro2x=; ro2y=; ro2z=; \n"
          "with scalarforce; name=\"Control\"; type=linear;\n"
          "  f0=-F; k=0; l0=2; d=0; q=0; w=0; a=0; \n"
          "with end;");
  return s;
}

// The block's coordinate at the end of a zqrun run of Dir up to End (zqrun
// from ZQ_ZQRUN or the build tree); false with Output saying why.
inline bool RunCoordinate(const std::filesystem::path& Dir, double End, double& Time, double& Z, std::string& Output) {
  // ZQ_ZQRUN, else the build tree's bin/zqrun beside libs/zq.
  const char* given = std::getenv("ZQ_ZQRUN");
  const std::string zqrun = given && *given ? std::string(given)
                                            : (std::filesystem::path(ZQ_LIBRARY_DIR).parent_path().parent_path() /
                                               "bin" / "zqrun").string();
  if (!std::filesystem::exists(zqrun)) {
    Output = "zqrun is not found at " + zqrun;
    return false;
  }
  const std::filesystem::path out = Dir.parent_path() / "run.txt";
  const std::string command = std::string("'") + zqrun + "' /b --method=rk --tol=1e-9 --end=" + FloatToStr(End) +
                              " '" + Dir.string() + "' > '" + out.string() + "' 2>&1";
  const int code = std::system(command.c_str());
  Output = FileBytes(out);
  if (code != 0) return false;
  std::istringstream lines(Output);
  bool haveZ = false, haveT = false;
  for (std::string l; std::getline(lines, l);) {
    if (l.rfind("  final coordinates: ", 0) == 0) haveZ = std::sscanf(l.c_str() + 21, "%lf", &Z) == 1;
    if (l.rfind("  final time: ", 0) == 0) haveT = std::sscanf(l.c_str() + 14, "%lf", &Time) == 1;
  }
  return haveZ && haveT;
}

// The controlled block from z = -1.2 at rest: z(t) of m z'' = -(k + Kp) z
// - Kd z' with k = 100, m = 1 (underdamped).
inline double ClosedForm(double Kp, double Kd, double t) {
  const double a = Kd / 2, wd = std::sqrt(100 + Kp - a * a);
  return std::exp(-a * t) * (-1.2 * std::cos(wd * t) - 1.2 * a / wd * std::sin(wd * t));
}

}  // namespace zq::modules::extlibs::testing
