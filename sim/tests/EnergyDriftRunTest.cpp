// The energy drift of the batch runner's summary: every stored energy of the
// model counts (a linear spring's too), the relative figure is taken against
// the largest energy met, and the summary says when the model exchanges
// energy otherwise (drives, damping).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>

#include "sim/tests/ModelRunFixtures.h"
#include "sim/tests/RunModelTexts.h"

using namespace zq;
using namespace zq::sim;
namespace fs = std::filesystem;

namespace {

// The block on its spring of stiffness 8 with the preload Preload.
std::string SpringBlock(const std::string& Preload, const std::string& Extra = "") {
  return fixtures::SpringBlockText("8", Preload, Extra);
}

// The same block without a spring: nothing moves, no energy anywhere.
const char* const RestingBlock = R"(with main; version=90 ;
  type=mbs;  autogravity=false;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with body1; name="Block"; ppjoint=0; 
  m=2; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.1; rcx=; rcy=; rcz=; 
with joint1; name="Slide"; type=transl; bd1="Base0"; bd2="Block"; 
  with jnt1dof; 
  e1x=1; e2y=1; 
with end;
)";

struct TDrift {
  double Drift = NAN, Relative = NAN, Largest = NAN;
  bool None = false;
};

// The numbers of the summary's energy line.
TDrift DriftOf(const std::string& Summary) {
  TDrift d;
  std::smatch m;
  const std::string number = "([-+0-9.Ee]+)";
  if (std::regex_search(Summary, m,
                        std::regex("energy drift: " + number + " \\(relative " + number +
                                   " of the largest energy met, " + number + "\\)\n"))) {
    d.Drift = std::stod(m[1].str());
    d.Relative = std::stod(m[2].str());
    d.Largest = std::stod(m[3].str());
  } else if (std::regex_search(Summary, m, std::regex("energy drift: " + number + " \\(relative: none, no energy met\\)\n"))) {
    d.Drift = std::stod(m[1].str());
    d.None = true;
  }
  return d;
}

class EnergyDriftRun : public fixtures::LibraryModelRunFixture {
 protected:
  EnergyDriftRun() : LibraryModelRunFixture("zq-energy-drift", "Block", {}) {}
  std::string Run(const std::string& Case, const std::string& Text) {
    std::string summary;
    EXPECT_EQ(fixtures::RunDirectory(ModelDir(Case, Text, false), "bdf", 1e-10, 3.0, 0.05, summary), 0) << summary;
    return summary;
  }
};

// The spring's energy counts: with F = F0 - k x on the block, the model
// holds 1/2 m v^2 + k x^2 / 2 - F0 x, which stays at its start value
// k x0^2 / 2 - F0 x0 (0.04 without preload, 0.02 with 0.2). The largest
// energy met is the spring's 0.04 at the start without preload; with the
// preload the block swings by 0.075 about 0.025, so the largest part met is
// at most the kinetic k 0.075^2 / 2 = 0.0225 and at least the start's 0.02.
TEST_F(EnergyDriftRun, ASpringsEnergyCountsAndTheDriftIsTheIntegrationsOwn) {
  InstallModelRunPasses();
  struct TCase {
    const char* Preload;
    double LargestFrom, LargestTo;
  };
  for (const TCase& c : {TCase{"", 0.04, 0.04}, TCase{"0.2", 0.02, 0.0225}}) {
    SCOPED_TRACE(std::string("preload ") + c.Preload);
    const std::string summary = Run(c.Preload[0] ? "preloaded" : "plain", SpringBlock(c.Preload));
    const TDrift d = DriftOf(summary);
    ASSERT_FALSE(std::isnan(d.Drift)) << summary;
    ASSERT_FALSE(d.None) << summary;
    EXPECT_LT(std::fabs(d.Drift), 1e-7) << summary;
    EXPECT_GE(d.Largest, c.LargestFrom - 1e-7) << summary;
    EXPECT_LE(d.Largest, c.LargestTo + 1e-7) << summary;
    EXPECT_NEAR(d.Relative, d.Drift / d.Largest, 1e-6 * std::fabs(d.Relative) + 1e-15) << summary;
    EXPECT_EQ(summary.find("energy exchanged by"), std::string::npos) << summary;
  }
}

// Damping and drives change the energy besides the integration. The work
// of a damping matrix is counted as the run goes and named apart from the
// drift; a drive's is not, and the summary says so. A model that never
// holds any energy has no relative drift.
TEST_F(EnergyDriftRun, TheSummarySaysWhatElseChangesTheEnergy) {
  InstallModelRunPasses();
  const std::string damping = "dissmatrix=0.5#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0;";
  struct TCase {
    const char* Name;
    std::string Text;
    const char* Exchange;  // "" for none
  };
  const TCase cases[] = {
      {"damped", SpringBlock("", damping), ""},
      {"driven", fixtures::DrivenCartText, "energy exchanged by: 1 driven joint (their work is in the drift)\n"},
      {"resting", RestingBlock, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string summary = Run(c.Name, c.Text);
    if (*c.Exchange)
      EXPECT_NE(summary.find(c.Exchange), std::string::npos) << summary;
    else
      EXPECT_EQ(summary.find("energy exchanged by"), std::string::npos) << summary;
    const TDrift d = DriftOf(summary);
    ASSERT_FALSE(std::isnan(d.Drift)) << summary;
    if (std::string(c.Name) == "damped") {
      // The damper took energy out, and all of it is its counted work.
      const std::string label = "work of the force elements without a stored potential: ";
      const size_t at = summary.find(label);
      ASSERT_NE(at, std::string::npos) << summary;
      EXPECT_LT(std::stod(summary.substr(at + label.size())), -1e-3) << summary;
      EXPECT_LT(std::fabs(d.Drift), 1e-6) << summary;
    }
    if (std::string(c.Name) == "resting") {
      EXPECT_TRUE(d.None) << summary;
      EXPECT_EQ(d.Drift, 0) << summary;
    }
  }
}

}  // namespace
