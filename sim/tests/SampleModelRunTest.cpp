// The sample model directories of data/samples opened into the simulation
// model: subsystems built from the input model with their counts, layout
// and initial state taken from the model text.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "model/bodies/Body.h"
#include "platform/Dialogs.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/core/model/XvaFile.h"
#include "sim/core/tree/SimBody.h"

using namespace zq;
using namespace zq::sim;
namespace fs = std::filesystem;

namespace {

const fs::path Samples = fs::path(ZQ_SOURCE_DIR) / "data" / "samples";

std::string ModelText(const std::string& Name) {
  std::ifstream in(Samples / Name / "input.dat");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The values of "Key=" in the model text, in order.
std::vector<double> Values(const std::string& Text, const std::string& Key) {
  std::vector<double> v;
  const std::regex re("(^|[^A-Za-z0-9_])" + Key + "\\s*=\\s*([-+0-9.eE]+)");
  for (auto it = std::sregex_iterator(Text.begin(), Text.end(), re); it != std::sregex_iterator(); ++it)
    v.push_back(std::stod((*it)[2].str()));
  return v;
}

class SampleModelRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    OldHandler = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Messages.push_back(r.Text);
      return platform::TMessageAnswer{platform::mrOk, false};
    });
    Base0.SetName("Base0");
    OldBase = model::Base0Body;
    model::Base0Body = &Base0;
    OldData = base::DataDirectory;
    base::DataDirectory = Samples.string();
    InitMainObjectUnit();
  }
  void TearDown() override {
    FreeMainObjectUnit();
    SimulationModelName.clear();
    base::DataDirectory = OldData;
    model::Base0Body = OldBase;
    platform::SetMessageHandler(OldHandler);
    base::FreeLocalisedStrings();
  }
  bool Open(const std::string& Name) {
    SimulationModelName = Name;
    return MainObject->OpenObject(nullptr, "", false);
  }
  std::string Shown() const {
    std::string s;
    for (const auto& m : Messages) s += m + "\n";
    return s;
  }

  model::TBody Base0;
  model::TBody* OldBase = nullptr;
  std::string OldData;
  platform::TMessageHandler OldHandler;
  std::vector<std::string> Messages;
};

TEST_F(SampleModelRun, ThePendulumOpensWithOneCoordinateAtItsInitialAngle) {
  const std::string text = ModelText("PendulumModel");
  const std::vector<double> x0 = Values(text, "x0");
  ASSERT_EQ(x0.size(), 1u);
  ASSERT_TRUE(Open("PendulumModel")) << Shown();
  EXPECT_EQ(SimSubsystemCount(), 1);
  TSimSubsystem* ss = GetSimSubsystem(1);
  ASSERT_NE(ss, nullptr);
  EXPECT_EQ(ss->BodyCount(), 1);
  EXPECT_EQ(ss->SizeCount(), 1);
  EXPECT_EQ(ss->VarCount(), 1);
  ASSERT_TRUE(ss->xss[1]);
  EXPECT_NEAR(ss->xss[1][1], x0[0] * std::numbers::pi / 180, 1e-12);
  EXPECT_EQ(ss->xss[2][1], 0.0);
  ASSERT_EQ(TreeList->Count(), 1);
  EXPECT_EQ(TreeList->First()->GSize, 1);
  // The body carries the sample's mass.
  const std::vector<double> m = Values(text, "m");
  ASSERT_EQ(m.size(), 1u);
  EXPECT_DOUBLE_EQ(static_cast<TSimRigidBody*>(ss->ArrayOfBody.Get(1))->Mass(), m[0]);
}

}  // namespace
