// Finish conditions end an unattended run: a pendulum released at 30
// degrees stops at the first output point after its angle has passed 0,
// a quarter of its period; a run whose first condition holds at the start
// does not start.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "results/FinishConditions.h"
#include "results/VariableInfo.h"
#include "results/tests/PendulumText.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/tests/ModelRunFixtures.h"

using namespace zq;
using namespace zq::results::testing;
namespace fs = std::filesystem;

namespace {

// The first condition: coordinate 1 of subsystem 1 (the pendulum's angle)
// below Value.
std::string AngleBelow(double Value) {
  return "with finishcondition;\n  enabled=true; \n  opcode=2; \n  value=" + std::to_string(Value) +
         "; \n  operator=0; \n  grouped=false;\n  with grvar;\n    name=angle;\n    comment=\"\";\n"
         "    subs=1; ielem=1;\n    type=coor;\n    loctype=coor; \nwith end;\n";
}

double FinalTime(const std::string& Summary) {
  const size_t at = Summary.find("final time: ");
  return at == std::string::npos ? -1 : std::stod(Summary.substr(at + 12));
}

class FinishConditionsRun : public sim::fixtures::LibraryModelRunFixture {
 protected:
  FinishConditionsRun() : LibraryModelRunFixture("zq-results-finish", "Swing", {}) {}
  void SetUp() override {
    LibraryModelRunFixture::SetUp();
    results::InitVariableInfoUnit();
    results::InstallFinishConditionsInRuns();
  }
  void TearDown() override {
    sim::BatchRunHooks.UseFinishConditions = nullptr;
    sim::RunModelPasses.FinishRatio = nullptr;
    sim::RunModelPasses.FinishConditionsHold = nullptr;
    results::FreeFinishConditions();
    results::FreeVariableInfoUnit();
    LibraryModelRunFixture::TearDown();
  }
};

TEST_F(FinishConditionsRun, PendulumAngleBelowZeroEndsTheRunAtAQuarterPeriod) {
  const double angle = 30 * M_PI / 180, step = 0.01;
  const fs::path dir = ModelDir("quarter", Pendulum(false, 30), false);
  std::ofstream(dir / "last.fin") << AngleBelow(0);
  std::string summary;
  // The end time (1 s) would end the run later than the condition does.
  ASSERT_EQ(sim::fixtures::RunDirectory(dir, "rk", 1e-10, 1.0, step, summary), 0) << summary;
  EXPECT_NE(summary.find("finish conditions: "), std::string::npos) << summary;
  // A quarter of the period of a pendulum of amplitude a: sqrt(I / (m g d))
  // K(sin(a / 2)), I the link's inertia about the pivot.
  const double inertia = 0.2 + Mass * Distance * Distance;
  const double quarter = std::sqrt(inertia / (Mass * G * Distance)) * std::comp_ellint_1(std::sin(angle / 2));
  const double t = FinalTime(summary);
  EXPECT_GT(t, quarter) << summary;
  EXPECT_LE(t, quarter + step * (1 + 1e-9)) << summary;
  // Without the file the end time ends it.
  fs::remove(dir / "last.fin");
  ASSERT_EQ(sim::fixtures::RunDirectory(dir, "rk", 1e-10, 0.5, step, summary), 0) << summary;
  EXPECT_NEAR(FinalTime(summary), 0.5, 1e-9) << summary;
  EXPECT_EQ(summary.find("finish conditions: "), std::string::npos) << summary;
}

// A file given on the command line; with an end time given the first
// condition becomes time > end, the others stay: here the angle, joined by
// OR.
TEST_F(FinishConditionsRun, GivenFileAndEndTime) {
  const fs::path dir = ModelDir("given", Pendulum(false, 30), false);
  const std::string fin = (Root / "stop.fin").string();
  std::ofstream(fin) << "with finishcondition;\n  enabled=true; \n  opcode=0; \n  value=99; \n  operator=0; \n"
                        "  grouped=false;\n"
                     << AngleBelow(0);
  const double quarter = std::sqrt((0.2 + Mass * Distance * Distance) / (Mass * G * Distance)) *
                         std::comp_ellint_1(std::sin(15 * M_PI / 180));
  const struct {
    double End, From, To;
  } cases[] = {{0.2, 0.2, 0.21}, {1.0, quarter, quarter + 0.01}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.End);
    std::vector<std::string> args = {"/b", "--method=rk", "--tol=1e-10", "--step=0.01",
                                      "--end=" + std::to_string(c.End), "--fin=" + fin, dir.string()};
    sim::TBatchOptions options;
    std::string error;
    ASSERT_TRUE(sim::ParseBatchArguments(args, options, error)) << error;
    options.DoubleResults = true;
    std::ostringstream out, err;
    ASSERT_EQ(sim::RunModelDirectories(options, out, err), 0) << out.str() << err.str();
    // Within one output step after the condition came true (the summary
    // rounds the time it prints).
    const double t = FinalTime(out.str());
    EXPECT_GE(t, c.From - 1e-9) << out.str();
    EXPECT_LE(t, c.To + 1e-9) << out.str();
  }
}

TEST_F(FinishConditionsRun, RunWhoseFirstConditionHoldsDoesNotStart) {
  const fs::path dir = ModelDir("held", Pendulum(false, 30), false);
  std::ofstream(dir / "last.fin") << AngleBelow(1);  // 30 degrees is below 1 rad
  std::string summary;
  EXPECT_EQ(sim::fixtures::RunDirectory(dir, "rk", 1e-10, 1.0, 0.01, summary), 1);
  EXPECT_NE(summary.find("run error: 2"), std::string::npos) << summary;
  EXPECT_FALSE(fs::exists(dir / "Swing.xva"));
  // Unattended: the message goes to the log.
  EXPECT_NE(summary.find("does not start"), std::string::npos) << summary;
}

// A condition the run tests whose constant is no finite number would never
// hold (every comparison with NaN is false; time never passes infinity): the
// run is refused at its start, the message naming the file, the line of the
// "value" and the condition; nothing is written and the exit code is 1. A
// condition the test does not use may hold anything. A value that does not
// read refuses the run too, naming its statement.
TEST_F(FinishConditionsRun, NonFiniteConstantsRefuseTheRun) {
  // A condition of time OP VALUE, Enabled, as the file writes it.
  const auto condition = [](const char* Enabled, const char* Opcode, const char* Value) {
    return std::string("with finishcondition;\n  enabled=") + Enabled + "; \n  opcode=" + Opcode + "; \n  value=" +
           Value + "; \n  operator=0; \n  grouped=false;\n";
  };
  struct TCase {
    const char* Name;
    std::string Text;
    int Line, Condition;  // of the refusal (line 0: the run goes to its end; condition -1: a read error)
    const char* Constant; // as the message shows it (the statement of a read error)
  };
  const TCase cases[] = {
      {"first nan", condition("true", "0", "nan"), 4, 1, "nan"},
      {"first +Inf", condition("true", "0", "+Inf"), 4, 1, "inf"},
      // A value that does not read: the statement is named.
      {"first unreadable", condition("true", "0", "inf"), 4, -1, "value=inf"},
      {"first -Inf, time below it", condition("true", "2", "-Inf"), 4, 1, "-inf"},
      // With the third on, the second is tested whether on or not.
      {"second off, third on", condition("true", "0", "0.3") + condition("false", "0", "nan") +
                                   condition("true", "0", "0.2"),
       10, 2, "nan"},
      {"third on", condition("true", "0", "0.3") + condition("true", "0", "0.2") + condition("true", "1", "+Inf"),
       16, 3, "inf"},
      // The third off and the second off: only the first is tested.
      {"third off", condition("true", "0", "0.3") + condition("false", "0", "0.2") + condition("false", "0", "nan"),
       0, 0, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path dir = ModelDir("nonfinite", Pendulum(false, 30), false);
    fs::remove(dir / "Swing.xva");
    const std::string text = c.Text + "with end;\n";
    std::ofstream(dir / "last.fin") << text;
    std::string summary;
    const int code = sim::fixtures::RunDirectory(dir, "rk", 1e-10, 1.0, 0.01, summary);
    std::ifstream in(dir / "last.fin");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    if (c.Line == 0) {
      EXPECT_EQ(code, 0) << summary;
      // At the first output point after time 0.3.
      EXPECT_GE(FinalTime(summary), 0.3 - 1e-9) << summary;
      EXPECT_LE(FinalTime(summary), 0.31 + 1e-9) << summary;
      continue;
    }
    EXPECT_EQ(code, 1) << summary;
    const std::string place = (dir / "last.fin").string() + ", line " + std::to_string(c.Line);
    const std::string named =
        c.Condition < 0 ? place + ": the statement " + c.Constant + " cannot be read; the run does not start."
                        : place + ", key value: the constant of finish condition " + std::to_string(c.Condition) +
                              " is not a finite number (" + c.Constant + "); the run does not start.";
    EXPECT_NE(summary.find(named), std::string::npos) << named << "\n" << summary;
    EXPECT_NE(summary.find("rejected: finish conditions"), std::string::npos) << summary;
    EXPECT_EQ(summary.find("final time"), std::string::npos) << summary;
    EXPECT_FALSE(fs::exists(dir / "Swing.xva"));
  }
}

}  // namespace
