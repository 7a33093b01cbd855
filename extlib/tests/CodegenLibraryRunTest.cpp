// The emitters' output compiled and run: a "SIM_" library of the damped
// oscillator m x'' + c x' + k x = 0 (two states, output the block's
// coordinate x + z_eq) written through each emitter, built with g++ (C) and
// with the Free Pascal compiler (Pascal, skipped when it is absent), loaded,
// and integrated here against the closed form of the oscillator; both
// sources match their golden files.
//
// The numbers are those of data/samples/OscillatorModel: m 1, k 100, c 2,
// gravity 9.81 along -z, the block released at z = -1.2 on a spring of rest
// length 1, so z_eq = -1 - m g / k and x(0) = -1.2 - z_eq.

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "extlib/codegen/Polyglot.h"

using namespace zq;
using namespace zq::extlib;
namespace fs = std::filesystem;

namespace {

constexpr double M = 1, K = 100, C = 2, G = 9.81;
const double ZEq = -1 - M * G / K;
const double X0 = -1.2 - ZEq;

std::string FileBytes(const fs::path& File) {
  std::ifstream in(File, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Num(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.17g", v);
  std::string s = b;
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

// The library through emitter E. State(i) and Out(i) give the texts of
// entry i (1-based) of the state, derivative and output arrays, Text the
// name buffer's entry i (0-based); the parameter groups differ: Pascal
// passes the arrays as records by reference, C as pointers.
struct TLanguage {
  std::string Int, Double, Names, StateGroup, OutGroup, StatusGroup, NumGroup;
  std::function<std::string(TZQPolyglot&, const std::string&, int)> Entry;
  std::string Zero;
};

// FromRelease: the first state is the block's displacement from where it
// is released (0 at the start, as a run starts a library's states) in
// place of that from its rest position.
void WriteLibrary(TZQPolyglot& E, const TLanguage& L, const fs::path& Dir, bool Pascal, bool FromRelease = false) {
  const std::vector<std::string> exports = {
      "SIM_Initialize",  "SIM_Terminate",        "SIM_GetModelName",  "SIM_GetNumU",
      "SIM_GetNumY",     "SIM_GetNumX",          "SIM_GetNumDiscX",   "SIM_GetY",
      "SIM_GetDiscY",    "SIM_GetX",             "SIM_GetDiscX",      "SIM_GetDX",
      "SIM_GetNumParameters", "SIM_GetParameters", "SIM_GetParameterName", "SIM_SetParameters"};
  E.Header("|osc");
  E.Comment("m x'' + c x' + k x = 0 as two states; the output is the block's coordinate");
  if (Pascal) {
    E.TypeBegin();
    E.tStructBegin("TStates");
    E.simpVar({"~" + L.Double, "x", "v"});
    E.tStructEnd("TStates");
    E.tStructBegin("TOutputs");
    E.simpVar({"~" + L.Double, "y"});
    E.tStructEnd("TOutputs");
    E.TypeEnd();
  }
  const std::string st = "status";
  auto body = [&](const std::vector<std::pair<std::string, std::string>>& Lets) {
    E.locVar({});
    for (const auto& [v, e] : Lets) E.Let(v, e);
    E.Let(st, "0");
    E.FuncEnd();
  };
  auto status = [&](std::vector<std::string> Params) {
    Params.push_back(L.StatusGroup);
    Params.push_back(st);
    return Params;
  };
  E.FuncBegin("SIM_Initialize", "", status({}), ftCDecl | ftExport);
  body({});
  E.FuncBegin("SIM_Terminate", "", status({}), ftCDecl | ftExport);
  body({});
  E.FuncBegin("SIM_GetModelName", "", status({"~" + L.Names, "name"}), ftCDecl | ftExport);
  body({{L.Entry(E, "name", 0), "'o'"}, {L.Entry(E, "name", 1), L.Zero}});
  const std::pair<const char*, int> counts[] = {
      {"SIM_GetNumU", 0}, {"SIM_GetNumY", 1}, {"SIM_GetNumX", 2}, {"SIM_GetNumDiscX", 0}, {"SIM_GetNumParameters", 0}};
  for (const auto& [name, n] : counts) {
    E.FuncBegin(name, "", status({L.NumGroup, "num"}), ftCDecl | ftExport);
    body({{"num", std::to_string(n)}});
  }
  const std::vector<std::string> evaluation = {"~" + L.Double, "time", L.StateGroup, "U", "X", L.OutGroup, "Y"};
  E.FuncBegin("SIM_GetY", "", status(evaluation), ftCDecl | ftExport);
  body({{L.Entry(E, "Y", 1), L.Entry(E, "X", 1) + " + (" + Num(FromRelease ? -1.2 : ZEq) + ")"}});
  E.FuncBegin("SIM_GetDiscY", "", status(evaluation), ftCDecl | ftExport);
  body({});
  E.FuncBegin("SIM_GetX", "", status({L.StateGroup, "X"}), ftCDecl | ftExport);
  body({{L.Entry(E, "X", 1), FromRelease ? "0.0" : Num(X0)}, {L.Entry(E, "X", 2), "0.0"}});
  E.FuncBegin("SIM_GetDiscX", "", status({L.StateGroup, "X"}), ftCDecl | ftExport);
  body({});
  E.FuncBegin("SIM_GetDX", "", status({"~" + L.Double, "time", L.StateGroup, "U", "X", "DX"}), ftCDecl | ftExport);
  const std::string x = FromRelease ? "(" + L.Entry(E, "X", 1) + " + (" + Num(X0) + "))" : L.Entry(E, "X", 1);
  body({{L.Entry(E, "DX", 1), L.Entry(E, "X", 2)},
        {L.Entry(E, "DX", 2), "-(" + Num(C) + " * " + L.Entry(E, "X", 2) + " + " + Num(K) + " * " + x + ") / " + Num(M)}});
  E.FuncBegin("SIM_GetParameters", "", status({L.StateGroup, "values"}), ftCDecl | ftExport);
  body({});
  E.FuncBegin("SIM_GetParameterName", "", status({"~" + L.Int, "i", "~" + L.Names, "name"}), ftCDecl | ftExport);
  body({});
  E.FuncBegin("SIM_SetParameters", "", status({"~" + L.Int, "count", L.StateGroup, "values"}), ftCDecl | ftExport);
  body({});
  E.ExportBegin();
  E.ExportProc(exports);
  E.ExportEnd(Dir.string(), "osc");
  if (Pascal) {
    E.InitBegin();
    E.InitEnd();
  } else {
    E.InitEnd();
  }
  E.ToFile("|" + (Dir / "osc").string());
}

const TLanguage& CLanguage() {
  static const TLanguage l{"int",        "double", "char*", "~double*", "~double*", "~&int", "~&int",
                           [](TZQPolyglot& E, const std::string& A, int i) {
                             return A == "name" ? E.Elem(A, {std::to_string(i + 1)}) : E.Elem(A, {std::to_string(i)});
                           },
                           "0"};
  return l;
}

const TLanguage& PascalLanguage() {
  static const TLanguage l{"Integer", "Double", "PAnsiChar", "~&TStates", "~&TOutputs", "~&Integer", "~&Integer",
                           [](TZQPolyglot& E, const std::string& A, int i) {
                             if (A == "name") return E.Elem(A, {std::to_string(i)});
                             if (A == "Y") return E.FieldVar(A, "y");
                             return E.FieldVar(A, i == 1 ? "x" : "v");
                           },
                           "#0"};
  return l;
}

fs::path WorkDir(const std::string& Name) {
  const fs::path d = fs::temp_directory_path() / ("zq-codegen-run-" + std::to_string(getpid()) + "-" + Name);
  fs::remove_all(d);
  fs::create_directories(d / "C");
  return d;
}

bool RunCommand(const std::string& Command, std::string& Output) {
  Output.clear();
  FILE* p = ::popen((Command + " 2>&1").c_str(), "r");
  if (!p) return false;
  char b[512];
  while (std::fgets(b, sizeof b, p)) Output += b;
  return ::pclose(p) == 0;
}

// The closed form of the damped oscillator from x(0) = X0, x'(0) = 0.
double Closed(double t) {
  const double w0 = std::sqrt(K / M), zeta = C / (2 * std::sqrt(K * M)), wd = w0 * std::sqrt(1 - zeta * zeta);
  return std::exp(-zeta * w0 * t) * (X0 * std::cos(wd * t) + zeta * w0 * X0 / wd * std::sin(wd * t));
}

// Loads the library, checks the whole "SIM_" set and what it tells of
// itself, and integrates its states with classical Runge-Kutta (step
// 1e-4 s, 2 s): the output follows the block's coordinate z_eq + x(t).
void RunLibrary(const fs::path& Library) {
  void* h = ::dlopen(Library.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << ::dlerror();
  for (const char* name : {"SIM_Initialize", "SIM_Terminate", "SIM_GetModelName", "SIM_GetNumU", "SIM_GetNumY",
                           "SIM_GetNumX", "SIM_GetNumDiscX", "SIM_GetY", "SIM_GetDiscY", "SIM_GetX", "SIM_GetDiscX",
                           "SIM_GetDX", "SIM_GetNumParameters", "SIM_GetParameters", "SIM_GetParameterName",
                           "SIM_SetParameters"})
    EXPECT_NE(::dlsym(h, name), nullptr) << name;
  using TNum = void (*)(int32_t*, int32_t*);
  using TName = void (*)(char*, int32_t*);
  using TX = void (*)(double*, int32_t*);
  using TEval = void (*)(double, double*, double*, double*, int32_t*);
  int32_t status = -1, n = -1;
  reinterpret_cast<void (*)(int32_t*)>(::dlsym(h, "SIM_Initialize"))(&status);
  EXPECT_EQ(status, 0);
  char name[256] = "xxxx";
  status = -1;
  reinterpret_cast<TName>(::dlsym(h, "SIM_GetModelName"))(name, &status);
  EXPECT_STREQ(name, "o");
  const std::pair<const char*, int> counts[] = {
      {"SIM_GetNumU", 0}, {"SIM_GetNumY", 1}, {"SIM_GetNumX", 2}, {"SIM_GetNumDiscX", 0}, {"SIM_GetNumParameters", 0}};
  for (const auto& [entry, expected] : counts) {
    status = -1;
    reinterpret_cast<TNum>(::dlsym(h, entry))(&n, &status);
    EXPECT_EQ(n, expected) << entry;
    EXPECT_EQ(status, 0) << entry;
  }
  double x[2] = {7, 7};
  reinterpret_cast<TX>(::dlsym(h, "SIM_GetX"))(x, &status);
  EXPECT_EQ(x[0], X0);
  EXPECT_EQ(x[1], 0);
  const auto dx = reinterpret_cast<TEval>(::dlsym(h, "SIM_GetDX"));
  const auto y = reinterpret_cast<TEval>(::dlsym(h, "SIM_GetY"));
  const double step = 1e-4;
  double u[1] = {0}, out[1] = {0}, worst = 0;
  for (int i = 0; i <= 20000; ++i) {
    const double t = i * step;
    if (i % 100 == 0) {
      status = -1;
      y(t, u, x, out, &status);
      ASSERT_EQ(status, 0);
      worst = std::max(worst, std::fabs(out[0] - (ZEq + Closed(t))));
    }
    double k1[2], k2[2], k3[2], k4[2], s[2];
    dx(t, u, x, k1, &status);
    for (int j = 0; j < 2; ++j) s[j] = x[j] + step / 2 * k1[j];
    dx(t + step / 2, u, s, k2, &status);
    for (int j = 0; j < 2; ++j) s[j] = x[j] + step / 2 * k2[j];
    dx(t + step / 2, u, s, k3, &status);
    for (int j = 0; j < 2; ++j) s[j] = x[j] + step * k3[j];
    dx(t + step, u, s, k4, &status);
    for (int j = 0; j < 2; ++j) x[j] += step / 6 * (k1[j] + 2 * k2[j] + 2 * k3[j] + k4[j]);
  }
  EXPECT_LT(worst, 1e-10) << "the output leaves the oscillator's closed form";
  reinterpret_cast<void (*)(int32_t*)>(::dlsym(h, "SIM_Terminate"))(&status);
  ::dlclose(h);
}

}  // namespace

TEST(CodegenLibraryRun, TheCLibraryCompilesAndFollowsTheOscillator) {
  const fs::path dir = WorkDir("c");
  TZQCPolyglot c;
  WriteLibrary(c, CLanguage(), dir, false);
  EXPECT_EQ(FileBytes(dir / "osc.cpp"), FileBytes(fs::path(ZQ_SOURCE_DIR) / "extlib/tests/data/osc.cpp"));
  EXPECT_EQ(FileBytes(dir / "C" / "osc.def"), FileBytes(fs::path(ZQ_SOURCE_DIR) / "extlib/tests/data/osc.def"));
  std::string output;
  ASSERT_TRUE(RunCommand("g++ -shared -fPIC -DEXTERN_C='extern \"C\"' -Dcdecl= -Dstdcall= -Dpascal= -o " +
                      (dir / "osc.so").string() + " " + (dir / "osc.cpp").string(),
                  output))
      << output;
  RunLibrary(dir / "osc.so");
  fs::remove_all(dir);
}

// The same oscillator with its states measured from the block's release,
// as a run starts them from 0: the source that zqrun's test compiles and
// runs beside the oscillator sample (extlib/tests/EmittedLibraryRun.sh).
TEST(CodegenLibraryRun, TheCLibraryFromTheReleaseIsTheOneZqrunRuns) {
  const fs::path dir = WorkDir("c-release");
  TZQCPolyglot c;
  WriteLibrary(c, CLanguage(), dir, false, true);
  EXPECT_EQ(FileBytes(dir / "osc.cpp"), FileBytes(fs::path(ZQ_SOURCE_DIR) / "extlib/tests/data/osc_release.cpp"));
  std::string output;
  EXPECT_TRUE(RunCommand("g++ -shared -fPIC -DEXTERN_C='extern \"C\"' -Dcdecl= -Dstdcall= -Dpascal= -o " +
                             (dir / "osc.so").string() + " " + (dir / "osc.cpp").string(),
                         output))
      << output;
  fs::remove_all(dir);
}

TEST(CodegenLibraryRun, ThePascalLibraryCompilesAndFollowsTheOscillator) {
  const fs::path dir = WorkDir("pascal");
  TZQPascalPolyglot p;
  WriteLibrary(p, PascalLanguage(), dir, true);
  EXPECT_EQ(FileBytes(dir / "osc.dpr"), FileBytes(fs::path(ZQ_SOURCE_DIR) / "extlib/tests/data/osc.dpr"));
  std::string output;
  if (!RunCommand("command -v fpc", output)) GTEST_SKIP() << "the Free Pascal compiler (fpc, Debian fp-compiler) is not installed";
  ASSERT_TRUE(RunCommand("cd " + dir.string() + " && fpc -Mdelphi -FE. -FU. osc.dpr", output)) << output;
  RunLibrary(dir / "libosc.so");
  fs::remove_all(dir);
}
