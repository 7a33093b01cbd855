// The LevelingModel sample opened with its run configuration: its valve
// takes its model file from the model's folder, its mode from an identifier
// of the model bound by full name, its handle from the expression variable
// of its record; the compressor its model and limits. The section is
// written back, read again and written unchanged.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "graphics/GraphicObject.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "modules/pneumatics/airspring/SimAirSpring.h"
#include "modules/pneumatics/network/PSValves.h"
#include "modules/pneumatics/network/PneumaticsUnit.h"
#include "modules/pneumatics/network/tests/PneumaticsTestSupport.h"
#include "results/SymbolVarInfo.h"
#include "results/VariableInfo.h"
#include "sim/core/KinematicFunctions.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelRun.h"
#include "simshell/ConfigText.h"

namespace zq::modules::pneumatics::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The lines from "with pneumatic_system;" to its "with localend;".
std::string SystemSection(const std::string& Text) {
  // The second search starts at the position of the first, so a "with localend;" of an earlier
  // section is not taken. If the section is absent, that search starts at npos, finds nothing too,
  // and the result is empty. The closing line itself is not part of the result.
  const size_t a = Text.find("with pneumatic_system;");
  const size_t b = Text.find("with localend;", a);
  return a == std::string::npos || b == std::string::npos ? std::string() : Text.substr(a, b - a);
}

// Opens a temporary copy of the sample for each test, so the configurations named by the test lie
// beside the copied model and the source tree stays as it is. The installations of SetUpTestSuite
// run once, before the first SetUp.
class LevelingConfig : public PneumaticsTest {
 protected:
  static void SetUpTestSuite() {
    base::LoadLocalisedStringsFile((fs::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
    graphics::InstallModelGraphicObjects();
    results::InitVariableInfoUnit();
    sim::InstallModelRunPasses();
    // The load's expression uses the function step.
    sim::InitKinematicFunctions();
    model::InstallFunctionServices();
  }
  void SetUp() override {
    PneumaticsTest::SetUp();
    InitPneumaticsUnit();
    InitAirSpringUnit();
    // The process id keeps test processes running at the same time apart; the removal clears what
    // an earlier process with the same id left behind.
    Root = fs::temp_directory_path() / ("zq-leveling-icf-" + std::to_string(::getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root / "data");
    // Without the recursive option only the files directly in the sample folder are copied, not
    // its subfolders.
    fs::copy(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "LevelingModel", Root / "LevelingModel");
    ModelDir = Root / "LevelingModel";
    SavedData = base::DataDirectory;
    // The data directory is a fresh, empty folder, so no model file can be found through it in
    // place of the one beside the model.
    base::DataDirectory = (Root / "data").string();
    std::string error;
    const bool opened = sim::BatchRunHooks.OpenModel(ModelDir.string(), error);
    // Reported before the assertion, which leaves SetUp at once, so the messages are seen when
    // opening fails as well.
    for (const std::string& m : Messages) ADD_FAILURE() << m;
    ASSERT_TRUE(opened) << error;
    sim::ModelFolder = ModelDir.string();
    sim::ModelName = "LevelingModel";
    Opened = true;
  }
  // Runs even after a fatal failure in SetUp, hence the Opened flag: a model that did not open is
  // not freed. The model goes before the pneumatics unit, and the base class comes last, the
  // reverse of SetUp.
  void TearDown() override {
    if (Opened && sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
    FreePneumaticsUnit();
    base::DataDirectory = SavedData;
    fs::remove_all(Root);
    PneumaticsTest::TearDown();
  }
  void Read(const fs::path& p) { simshell::ReadIcfFile(p.string(), false, false, simshell::icfAll); }
  std::string Written(const char* Name) { return simshell::IcfText((ModelDir / Name).string(), simshell::icfAll); }

  fs::path Root, ModelDir;
  std::string SavedData;
  bool Opened = false;
};

TEST_F(LevelingConfig, TheValveAndTheCompressorRoundTripWithTheirModelIdentifierAndHandle) {
  Read(ModelDir / "LevelingModel.icf");
  for (const std::string& m : Messages) ADD_FAILURE() << m;
  // The size assertions stop the test before an index into an empty list.
  ASSERT_EQ(PSList().size(), 1u);
  TPneumaticSystem& s = *PSList()[0];
  ASSERT_EQ(s.HCVList.size(), 1u);
  ASSERT_EQ(s.CompressorList.size(), 1u);
  TPSHCV& v = *s.HCVList[0];  // gone with the second reading
  TPSCompressor& c = *s.CompressorList[0];
  EXPECT_EQ(v.HCVModelName(), "LevelingValve");
  // A value from the flow curve shows that the model's data was loaded, not just its name.
  EXPECT_EQ(v.HCValveData->FlowCurve()->LastY(), 300);
  ASSERT_NE(v.StateIdentifier(), nullptr);
  EXPECT_EQ(v.StateIdentifier()->Name(), "ValveMode");
  EXPECT_EQ(v.ValveMode(), 2);
  // The cast gives null for a missing variable as well as for one of another type, so the
  // assertion also guards the access to v_ident.
  ASSERT_NE(dynamic_cast<results::TSymbolVarInfo*>(v.HandleVariable()), nullptr);
  EXPECT_EQ(v.HandleVariable()->v_ident, "HeightError");
  EXPECT_EQ(c.CompressorModelName(), "LevelingCompressor");
  EXPECT_EQ(c.PMin, 0.6);
  EXPECT_EQ(c.PMax, 0.8);
  EXPECT_EQ(v.GetNode(2)->GetName(), "LevelingModel.AirSpring");

  const std::string first = Written("w1.icf");
  const std::string section = SystemSection(first);
  // One unbroken text checks the order of the keys, the indentation and the CRLF line ends along
  // with the values.
  EXPECT_NE(section.find("  hcv_model=\"LevelingValve\";\r\n  hcv_state=2;\r\n  hcv_state_ident=ValveMode;\r\n  with grvar;"),
            std::string::npos)
      << section;
  EXPECT_NE(section.find("  compressor_data=;\r\n  node1=\"Rigid chamber1\";\r\n  compressor_model=\"LevelingCompressor\";"
                         "\r\n  compressor_pmin=0.6;\r\n  compressor_pmax=0.8;\r\n"),
            std::string::npos)
      << section;
  // Read what was written: the same section again.
  model::TIdentifier* ident = v.StateIdentifier();
  // This reading replaces the system, so s, v and c must not be used after it; the identifier was
  // fetched beforehand for that reason.
  Read(ModelDir / "w1.icf");
  for (const std::string& m : Messages) ADD_FAILURE() << m;
  EXPECT_EQ(SystemSection(Written("w2.icf")), section);
  // Still one system: the second reading did not add another to the first.
  ASSERT_EQ(PSList().size(), 1u);
  // Comparing addresses shows that the valve is bound to the same identifier object again, not
  // merely to one of equal name.
  EXPECT_EQ(PSList()[0]->HCVList[0]->StateIdentifier(), ident);
  EXPECT_NE(PSList()[0]->HCVList[0]->HandleVariable(), nullptr);
}

}  // namespace
}  // namespace zq::modules::pneumatics::testing
