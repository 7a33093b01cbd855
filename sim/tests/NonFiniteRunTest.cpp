// A run whose state or right-hand side stops being a finite number ends
// with run error 57 naming the time, under every integration method; the
// result file keeps the frames written before, all finite, and the batch
// runner's exit code says the run failed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "sim/tests/ModelRunFixtures.h"

using namespace zq;
using namespace zq::sim;
namespace fs = std::filesystem;

namespace {

// The pendulum of the samples with a horizontal force at its centre of mass
// whose law is Law (a formula of t).
std::string PushedPendulum(const std::string& Law) {
  return R"(with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with egravity; gravityz=-1; 
with body1; name="Link"; ppjoint=0; 
  m=2; ixx=0.2; ixy=; ixz=; iyy=0.2; iyz=; izz=0.01; rcx=; rcy=; rcz=-0.5; 
    opoints={
      '' '' '' 'LSC'  '0' '0' '0' '0' '0' '0'
    };
with joint1; name="Pivot"; type=rotat; bd1="Base0"; bd2="Link"; 
  with jnt1dof; 
  e1y=1; e2x=1; 
  x0=120; 
with afrc1; name="Push"; bd1="Base0"; bd2="Link"; bdref="Base0"; 
    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=-0.5; 
  afrctype=expression;
  fx=)" + Law +
         R"(; fy=; fz=; tx=; ty=; tz=; 
with end;
)";
}

std::string Changed(const std::string& From, const std::string& To);

class NonFiniteRun : public fixtures::LibraryModelRunFixture {
 protected:
  NonFiniteRun() : LibraryModelRunFixture("zq-nonfinite", "Pushed", {}) {}

  // A body's number that cannot be taken is refused when the model is read:
  // the message names the file, the line, the key and the value. The run
  // does not start, no file of the folder is written or changed, and the
  // runner's exit code is 1.
  struct TCase {
    std::string From, To, Key, Value;
  };
  void ExpectReadErrors(const char* Folder, const std::vector<TCase>& Cases) {
    InstallModelRunPasses();
    for (const TCase& c : Cases) {
      SCOPED_TRACE(c.To);
      const std::string text = Changed(c.From, c.To);
      ASSERT_NE(text, PushedPendulum("0"));
      // The line of the key, counted in the text written.
      const size_t at = text.find(c.To);
      const int line = 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(at), '\n'));
      const fs::path dir = ModelDir(Folder, text, false);
      fs::remove(dir / "Pushed.xva");
      std::string summary;
      EXPECT_EQ(fixtures::RunDirectory(dir, "rk", 1e-6, 1.0, 0.01, summary), 1) << summary;
      const std::string named = (dir / "input.dat").string() + ", line " + std::to_string(line) + ", key " +
                                c.Key + ": the value " + c.Value + " ";
      EXPECT_NE(summary.find(named), std::string::npos) << named << "\n" << summary;
      EXPECT_NE(summary.find("rejected: cannot open"), std::string::npos) << summary;
      std::vector<std::string> files;
      for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path().filename().string());
      EXPECT_EQ(files, std::vector<std::string>{"input.dat"});
      std::ifstream in(dir / "input.dat");
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    }
  }
  // The model with the constants a = 2 and b = a - 2 declared before its
  // bodies and the body's Key written as Value.
  static std::string WithConstants(const std::string& From, const std::string& To) {
    std::string text = Changed(From, To);
    text.replace(text.find("with egravity;"), 14,
                 "with const;\n  cnst=(a# 2# \"\");\n  cnst=(b# a-2# \"\");\nwith egravity;");
    return text;
  }
};

// arcsin(4 t) is a number up to t = 0.25 and none after it (the force, and so
// the accelerations); arcsin(2 + t) is none from the start.
TEST_F(NonFiniteRun, TheRunEndsWithAnErrorNamingTheTime) {
  InstallModelRunPasses();
  struct TCase {
    const char* Law;
    double From, To;  // where the time named must lie
  };
  const TCase cases[] = {{"arcsin(4*t)", 0.245, 0.26}, {"arcsin(2+t)", 0, 0}};
  for (const TCase& c : cases) {
    const fs::path dir = ModelDir(c.Law[7] == '4' ? "later" : "start", PushedPendulum(c.Law), false);
    for (const char* method : {"rk", "park", "bdf", "abm", "gear2"}) {
      SCOPED_TRACE(std::string(c.Law) + " " + method);
      std::string summary;
      EXPECT_EQ(fixtures::RunDirectory(dir, method, 1e-6, 1.0, 0.01, summary), 1) << summary;
      EXPECT_NE(summary.find("run error: 57"), std::string::npos) << summary;
      std::smatch m;
      ASSERT_TRUE(std::regex_search(summary, m, std::regex("Simulation error 57: at time ([-0-9.Ee+]+) "))) << summary;
      const double named = std::stod(m[1].str());
      EXPECT_GE(named, c.From) << summary;
      EXPECT_LE(named, c.To) << summary;
      // The frames written are those before the failure, every value finite.
      const auto frames = fixtures::Frames(dir / "Pushed.xva", 1);
      if (c.To == 0) {
        EXPECT_TRUE(frames.empty()) << frames.size();
      } else {
        ASSERT_GE(frames.size(), 24u);
        EXPECT_LE(frames.back()[0], named + 1e-9);
        for (const auto& f : frames)
          for (double v : f) EXPECT_TRUE(std::isfinite(v)) << "frame at " << f[0];
      }
    }
  }
}

// A chain of Links rods (mass 1, length 0.1, hinged end to end about y)
// released horizontally under gravity.
std::string Chain(int Links) {
  std::string text = R"(with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with egravity; gravityz=-1; 
)";
  for (int k = 1; k <= Links; ++k)
    text += "with body" + std::to_string(k) + "; name=\"L" + std::to_string(k) +
            "\"; ppjoint=0; \n  m=1; ixx=0.0001; ixy=; ixz=; iyy=0.00083333; iyz=; izz=0.00083333; rcx=0.05; rcy=; "
            "rcz=; \n";
  for (int k = 1; k <= Links; ++k)
    text += "with joint" + std::to_string(k) + "; name=\"J" + std::to_string(k) + "\"; type=rotat; bd1=\"" +
            (k == 1 ? std::string("Base0") : "L" + std::to_string(k - 1)) + "\"; bd2=\"L" + std::to_string(k) +
            "\"; \n  with jnt1dof; \n" + (k == 1 ? "" : "    ro1x=0.1; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \n") +
            "  e1y=1; e2y=1; \n";
  return text + "with end;\n";
}

// The classical Runge-Kutta method at a step of 0.01 s is unstable on the
// whipping end of a twenty-link chain: its state grows without bound and
// overflows. The run ends with error 57 before that state is written.
TEST_F(NonFiniteRun, ADivergingRunEndsWithAnError) {
  InstallModelRunPasses();
  const fs::path dir = ModelDir("chain", Chain(20), false);
  std::string summary;
  EXPECT_EQ(fixtures::RunDirectory(dir, "rk", 1e-6, 3.0, 0.01, summary, 0.01), 1) << summary;
  EXPECT_NE(summary.find("run error: 57"), std::string::npos) << summary;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(summary, m, std::regex("Simulation error 57: at time ([-0-9.Ee+]+) "))) << summary;
  const double named = std::stod(m[1].str());
  EXPECT_LT(named, 3.0);
  const auto frames = fixtures::Frames(dir / "Pushed.xva", 20);
  ASSERT_GE(frames.size(), 10u);
  EXPECT_LE(frames.back()[0], named + 1e-9);
  for (const auto& f : frames)
    for (double v : f) ASSERT_TRUE(std::isfinite(v)) << "frame at " << f[0];
  EXPECT_NE(summary.find("energy drift: not available"), std::string::npos) << summary;
}

// The sample pendulum with the text From replaced by To.
std::string Changed(const std::string& From, const std::string& To) {
  std::string text = PushedPendulum("0");
  const size_t at = text.find(From);
  if (at != std::string::npos) text.replace(at, From.size(), To);
  return text;
}

// Numbers no model can run with are refused by the model's check before a
// run, each naming the element and the key; the run does not start, no
// result file is written, and the runner's exit code is 1.
TEST_F(NonFiniteRun, ImpossibleNumbersAreRefusedBeforeTheRun) {
  InstallModelRunPasses();
  const std::string huge = "with const;\n  cnst=(huge# 1e300*1e300# \"\");\nwith egravity;";
  struct TCase {
    const char* Name;
    std::string From, To;
    const char* Refusal;
  };
  const TCase cases[] = {
      {"negative mass", "m=2;", "m=-2;", "Name=Link - The value of m is negative"},
      {"negative moment", "ixx=0.2;", "ixx=-0.2;", "Name=Link - The value of ixx is negative"},
      {"coordinate no number", "x0=120;", "x0=nan;", "Name=Pivot - The value of x0 is not a finite number"},
      {"infinite gravity", "with egravity; gravityz=-1;", huge + " gravityz=-huge;",
       "Model Pushed - The value of gravityz is not a finite number"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string text = Changed(c.From, c.To);
    ASSERT_NE(text, PushedPendulum("0")) << "the case changes the model";
    const fs::path dir = ModelDir("refused", text, false);
    fs::remove(dir / "Pushed.xva");
    std::string summary;
    EXPECT_EQ(fixtures::RunDirectory(dir, "rk", 1e-6, 1.0, 0.01, summary), 1) << summary;
    EXPECT_NE(summary.find(c.Refusal), std::string::npos) << summary;
    EXPECT_NE(summary.find("rejected: cannot open"), std::string::npos) << summary;
    EXPECT_FALSE(fs::exists(dir / "Pushed.xva"));
  }
  // A mass of 1e308 is a number: the model runs, and its weight, which is
  // none, ends the run at once with error 57.
  const fs::path dir = ModelDir("heavy", Changed("m=2;", "m=1e308;"), false);
  std::string summary;
  EXPECT_EQ(fixtures::RunDirectory(dir, "rk", 1e-6, 1.0, 0.01, summary), 1) << summary;
  EXPECT_NE(summary.find("Simulation error 57: at time 0 "), std::string::npos) << summary;
  EXPECT_NE(summary.find("run error: 57"), std::string::npos) << summary;
}

// A body's number that cannot be taken is refused when the model is read:
// the message names the file, the line, the key and the value. The run does
// not start, no file of the folder is written or changed, and the runner's
// exit code is 1.

// A text that names no identifier of the model ("nan" and "inf" are names
// to the expressions, as "xyz" is) would run as 0.
TEST_F(NonFiniteRun, UnknownNamesInABodysNumbersAreReadErrors) {
  ExpectReadErrors("unknown", {
                                  {"m=2;", "m=nan;", "m", "nan"},
                                  {"m=2;", "m=inf;", "m", "inf"},
                                  {"m=2;", "m=xyz;", "m", "xyz"},
                                  {"ixx=0.2;", "ixx=2*Nan;", "ixx", "2*Nan"},
                                  {"rcz=-0.5;", "rcz=-Inf;", "rcz", "-Inf"},
                              });
  // A name the model has is no error: the run goes to its end.
  std::string known = Changed("m=2;", "m=mass;");
  known.replace(known.find("with egravity;"), 14, "with const;\n  cnst=(mass# 2# \"\");\nwith egravity;");
  std::string summary;
  EXPECT_EQ(fixtures::RunDirectory(ModelDir("known", known, false), "rk", 1e-6, 0.1, 0.01, summary), 0) << summary;
}

// A mass, inertia or centre whose expression divides by 0 (which a formula
// takes as 0), overflows or gives no number would run as 0 or as its
// leading number.
TEST_F(NonFiniteRun, BodyNumbersThatEvaluateToNoFiniteNumberAreReadErrors) {
  ExpectReadErrors("nonfinite", {
                                    {"m=2;", "m=1/0;", "m", "1/0"},
                                    {"m=2;", "m=2+3/(1-1);", "m", "2+3/(1-1)"},
                                    {"m=2;", "m=1e300*1e300;", "m", "1e300*1e300"},
                                    {"m=2;", "m=1e300*1e300-1e300*1e300;", "m", "1e300*1e300-1e300*1e300"},
                                    {"izz=0.01;", "izz=1e300*1e300-1e300*1e300;", "izz", "1e300*1e300-1e300*1e300"},
                                    {"ixy=;", "ixy=1e300*1e300-1e300*1e300;", "ixy", "1e300*1e300-1e300*1e300"},
                                    {"rcz=-0.5;", "rcz=-1e300*1e300;", "rcz", "-1e300*1e300"},
                                    {"rcz=-0.5;", "rcz=1e308*10;", "rcz", "1e308*10"},
                                });
  // Through the model's own constants: b is 0.
  InstallModelRunPasses();
  for (const auto& [to, key] : {std::pair{"m=a/b;", "m"}, {"ixx=0.1*a/b;", "ixx"}, {"rcz=1/(a-2);", "rcz"}}) {
    SCOPED_TRACE(to);
    const std::string from = key == std::string("m") ? "m=2;" : key == std::string("ixx") ? "ixx=0.2;" : "rcz=-0.5;";
    const std::string text = WithConstants(from, to);
    const fs::path dir = ModelDir("constants", text, false);
    std::string summary;
    EXPECT_EQ(fixtures::RunDirectory(dir, "rk", 1e-6, 1.0, 0.01, summary), 1) << summary;
    const std::string value = std::string(to).substr(std::string(key).size() + 1);
    const std::string named = "key " + std::string(key) + ": the value " + value.substr(0, value.size() - 1) + " ";
    EXPECT_NE(summary.find(named), std::string::npos) << named << "\n" << summary;
    EXPECT_FALSE(fs::exists(dir / "Pushed.xva"));
  }
  // Divisions whose divisors are not 0, and numbers near the largest: the
  // run goes to its end (m = 4 / 2, centre at -1e-300 * 5e299 = -0.5).
  for (const char* to : {"m=4/a;", "m=a*a/(b+2);"}) {
    SCOPED_TRACE(to);
    std::string summary;
    EXPECT_EQ(fixtures::RunDirectory(ModelDir("good", WithConstants("m=2;", to), false), "rk", 1e-6, 0.1, 0.01,
                                     summary),
              0)
        << summary;
  }
  std::string summary;
  EXPECT_EQ(fixtures::RunDirectory(ModelDir("good", Changed("rcz=-0.5;", "rcz=-1e-300*5e299;"), false), "rk", 1e-6,
                                   0.1, 0.01, summary),
            0)
      << summary;
}

}  // namespace
