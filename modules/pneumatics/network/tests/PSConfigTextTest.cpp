// The pneumatic records in the configuration text of a run: read by the
// configuration reader into the model's systems and written back by its
// writer where the empty line stands.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "base/LocalisedStrings.h"
#include "graphics/GraphicObject.h"
#include "modules/pneumatics/network/PneumaticsUnit.h"
#include "results/VariableInfo.h"
#include "modules/pneumatics/network/tests/PneumaticsTestSupport.h"
#include "sim/core/MainObject.h"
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

void WriteAll(const fs::path& p, const std::string& Text) {
  std::ofstream f(p, std::ios::binary);
  f << Text;
}

class PneumaticConfigText : public PneumaticsTest {
 protected:
  static void SetUpTestSuite() {
    base::LoadLocalisedStringsFile((fs::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
    graphics::InstallModelGraphicObjects();
    results::InitVariableInfoUnit();
    sim::InstallModelRunPasses();
  }
  void SetUp() override {
    PneumaticsTest::SetUp();
    InitPneumaticsUnit();
    Root = fs::temp_directory_path() / ("zq-pneumatic-icf-" + std::to_string(::getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root);
    fs::copy(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "TwoChamberModel", Root / "TwoChamberModel");
    ModelDir = Root / "TwoChamberModel";
    if (!sim::MainObject) sim::InstallModelRunPasses();
    std::string error;
    const bool opened = sim::BatchRunHooks.OpenModel(ModelDir.string(), error);
    for (const std::string& m : Messages) ADD_FAILURE() << m;
    ASSERT_TRUE(opened) << error;
    sim::ModelFolder = ModelDir.string();
    sim::ModelName = "TwoChamberModel";
    Opened = true;
  }
  void TearDown() override {
    if (Opened && sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
    FreePneumaticsUnit();
    fs::remove_all(Root);
    PneumaticsTest::TearDown();
  }
  void Read(const std::string& Text) {
    const fs::path p = ModelDir / "read.icf";
    WriteAll(p, Text);
    simshell::ReadIcfFile(p.string(), false, false, simshell::icfAll);
  }
  std::string Written() { return simshell::IcfText((ModelDir / "w.icf").string(), simshell::icfAll); }

  fs::path Root, ModelDir;
  bool Opened = false;
};

TEST_F(PneumaticConfigText, TheSamplesSystemsAreReadAndWrittenInPlaceOfTheEmptyLine) {
  Read(ReadAll(ModelDir / "TwoChamberModel.icf"));
  ASSERT_EQ(PSList().size(), 2u);
  EXPECT_EQ(PSList()[0]->Name, "Isothermal");
  EXPECT_EQ(PSList()[1]->RigidChamberList[0]->n, 1.4);
  const std::string text = Written();
  const size_t at = text.find("with pneumatics;");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(text.substr(at), ManagerText() + "with end;\r\n");
  // No empty line beside the record.
  EXPECT_EQ(text.find("\r\n\r\nwith pneumatics;"), std::string::npos);
  // Read again into the open model: the same text, the systems not doubled.
  Read(text);
  EXPECT_EQ(PSList().size(), 2u);
  EXPECT_EQ(Written(), text);
}

TEST_F(PneumaticConfigText, ARecordOfTwoSystemsRoundTripsByteForByte) {
  // The writer's own text without systems, with the record where its empty
  // line stands.
  Read("icf\r\nwith end;\r\n");
  EXPECT_TRUE(PSList().empty());
  const std::string base = Written();
  const size_t blank = base.rfind("\r\n\r\nwith end;");
  ASSERT_NE(blank, std::string::npos);
  const std::string record =
      "with pneumatics;\r\n  pneumatic_line_model=atlas;\r\n  npk_equation=false;\r\n"
      "  pneumatic_orifice_model=rounded;\r\npressure = gauge;\r\n  smooth_ast=false;\r\n"
      "with pneumatic_system;\r\n  name=\"Brakes\";\r\n  enabled=true;\r\n  nnodes=1;\r\n  node_pressure=20000;\r\n"
      "  rigid_chamber_data=0.002,800000,1.2;\r\n  rigid_chamber_data=0.004,0,1.2;\r\n"
      "  orifice_data=2,0.8,0.4;\r\n  node1=\"Rigid chamber1\";\r\n  node2=\"Node 1\";\r\n"
      "  orifice_data=2,0.8,0.4;\r\n  node1=\"Node 1\";\r\n  node2=\"Rigid chamber2\";\r\n"
      "with localend;\r\n"
      "with pneumatic_system;\r\n  name=\"Doors\";\r\n  enabled=false;\r\n  nnodes=2;\r\n  node_pressure=0,0;\r\n"
      "\r\n  line_data=4,6,0.01,1,10;\r\n  node1=\"Node 1\";\r\n  node2=\"Node 2\";\r\n"
      "with localend;\r\n";
  std::string text = base;
  text.replace(blank + 2, 2, record);
  Read(text);
  ASSERT_EQ(PSList().size(), 2u);
  EXPECT_EQ(Written(), text);
  // A top-level system record adds to the systems of the same reading.
  std::string more = text;
  more.insert(more.rfind("with end;"), "with pneumatic_system;\r\n  name=\"Extra\";\r\n  nnodes=0;\r\n");
  Read(more);
  ASSERT_EQ(PSList().size(), 3u);
  EXPECT_EQ(PSList()[2]->Name, "Extra");
  // A text without pneumatic records leaves the systems it found.
  Read(base);
  EXPECT_EQ(PSList().size(), 3u);
}

// The line nodes of a system and the segments of a line: at their bounds
// they read; past them (or not finite) the statement is refused with the
// file, the line, the key and the bound before a node or segment of them is
// made, the reading counts a bad value (an unattended run is refused) and
// reads on.
TEST_F(PneumaticConfigText, CountsPastTheirBoundAreRefusedWithTheirPlace) {
  struct TCase {
    std::string Key, Value;
    bool Reads;
    std::string Why;  // a part of the reason
  };
  const std::vector<TCase> cases = {
      {"nnodes", "1000", true, ""},
      {"nnodes", "1001", false, "1001 line nodes are more than the 1000 a pneumatic system takes"},
      {"nnodes", "30000", false, "30000 line nodes are more than the 1000"},
      {"nnodes", "2147483647", false, "2147483647 line nodes are more than the 1000"},
      {"line_data", "3,10,0.01,1,1000", true, ""},
      {"line_data", "3,10,0.01,1,1001", false, "1001 segments of a line are more than the 1000 a pneumatic line takes"},
      {"line_data", "3,10,0.01,1,100000", false, "100000 segments of a line are more than the 1000"},
      {"line_data", "3,10,0.01,1,1e30", false, "segments of a line are more than the 1000"},
      // An item that is not a finite number is refused in its place (it was
      // left out, and the numbers after it moved up one place).
      {"line_data", "3,inf,0.01,1,10", false, "number 2 of the list (\"inf\") is not a finite number"},
      {"line_data", "3,10,0.01,1,inf", false, "number 5 of the list (\"inf\") is not a finite number"},
      {"line_data", "3,10,nan,1,10", false, "number 3 of the list (\"nan\") is not a finite number"},
      {"line_data", "3,1e999,0.01,1,10", false, "number 2 of the list (\"1e999\") is not a finite number"},
      {"line_data", "3,,0.01,1,10", false, "number 2 of the list (\"\") is not a finite number"},
      {"orifice_data", "-inf,1,0.528", false, "number 1 of the list (\"-inf\") is not a finite number"},
      {"node_pressure", "0,inf", false, "number 2 of the list (\"inf\") is not a finite number"},
      {"rigid_chamber_data", "0.05,2e5,x", false, "number 3 of the list (\"x\") is not a finite number"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Key + "=" + c.Value);
    Messages.clear();
    Read("icf\r\nwith pneumatic_system;\r\n  name=\"Net\";\r\n  enabled=true;\r\n  " +
         (c.Key == "nnodes" ? c.Key + "=" + c.Value + ";\r\n" : "nnodes=2;\r\n  " + c.Key + "=" + c.Value + ";\r\n") +
         "  rigid_chamber_data=0.05;\r\nwith localend;\r\nwith end;\r\n");
    ASSERT_EQ(PSList().size(), 1u);
    const TPneumaticSystem& ps = *PSList()[0];
    // The statement after the refused one is read (a refused chamber is
    // still counted, with its defaults).
    EXPECT_EQ(ps.RigidChamberList.size(), c.Key == "rigid_chamber_data" ? 2u : 1u);
    if (c.Reads) {
      EXPECT_TRUE(Messages.empty()) << Messages[0];
      EXPECT_EQ(simshell::LastIcfReading().BadValues, 0);
      if (c.Key == "nnodes") EXPECT_EQ(ps.NNodes(), 1000);
      if (c.Key == "line_data") {
        ASSERT_EQ(ps.LineList.size(), 1u);
        EXPECT_EQ(ps.LineList[0]->GetData(4), 1000);
      }
      continue;
    }
    ASSERT_EQ(Messages.size(), 1u);
    const int line = c.Key == "nnodes" ? 5 : 6;
    EXPECT_NE(Messages[0].find((ModelDir / "read.icf").string() + ", line " + std::to_string(line) + ", key " + c.Key +
                               ": "),
              std::string::npos)
        << Messages[0];
    EXPECT_NE(Messages[0].find(c.Why), std::string::npos) << Messages[0];
    EXPECT_EQ(simshell::LastIcfReading().BadValues, 1);
    if (c.Key == "nnodes") EXPECT_EQ(ps.NNodes(), 0);
    if (c.Key == "line_data") {
      // The line is there with its defaults.
      ASSERT_EQ(ps.LineList.size(), 1u);
      EXPECT_EQ(ps.LineList[0]->GetData(4), 10);
      EXPECT_EQ(ps.LineList[0]->GetData(1), 10);
    }
    if (c.Key == "node_pressure") EXPECT_EQ(ps.NodeList[1]->Pressure0, AtmosphericPressure);
    if (c.Key == "rigid_chamber_data") EXPECT_EQ(ps.RigidChamberList[0]->GetVolume(), 0.03);
  }
}

// A list of a system's statement that does not read whole (an item that is
// no number, an empty item) is refused with the file, the line and the
// key, and counts as a bad value; what it would have filled keeps its value, the object it makes
// is made all the same (the connection's nodes that follow attach to it),
// and the statements after it are read.
TEST_F(PneumaticConfigText, ABadValueIsRefusedWithItsPlaceAndTheRestIsRead) {
  struct TCase {
    std::string Key, Value;
  };
  const std::vector<TCase> cases = {
      {"node_pressure", "1000,2x"},        {"node_pressure", "1000,,3000"},
      {"rigid_chamber_data", "0.05,abc,1.4"}, {"line_data", "3,10,0.01x,1,10"},
      {"orifice_data", "2,0.8,zz"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Key + "=" + c.Value);
    Messages.clear();
    Read("icf\r\nwith pneumatic_system;\r\n  name=\"Net\";\r\n  enabled=true;\r\n  nnodes=2;\r\n  " + c.Key + "=" +
         c.Value + ";\r\n  rigid_chamber_data=0.05;\r\n  node1=\"Rigid chamber1\";\r\n  node2=\"Node 1\";\r\n"
         "with localend;\r\nwith end;\r\n");
    ASSERT_EQ(PSList().size(), 1u);
    const TPneumaticSystem& ps = *PSList()[0];
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find((ModelDir / "read.icf").string() + ", line 6, key " + c.Key + ": "),
              std::string::npos)
        << Messages[0];
    EXPECT_NE(Messages[0].find(c.Key + "=" + c.Value), std::string::npos) << Messages[0];
    EXPECT_EQ(simshell::LastIcfReading().BadValues, 1);
    // The statements after the refused one are read.
    EXPECT_EQ(ps.RigidChamberList.size(), c.Key == "rigid_chamber_data" ? 2u : 1u);
    if (c.Key == "node_pressure") {
      ASSERT_EQ(ps.NodeList.size(), 2u);
      EXPECT_NE(ps.NodeList[0]->Pressure0, 1000);
    }
    if (c.Key == "rigid_chamber_data") {
      TPneumaticSystem fresh(0);
      TPSRigidChamber def(&fresh);
      EXPECT_EQ(ps.RigidChamberList[0]->GetVolume(), def.GetVolume());
      EXPECT_EQ(ps.RigidChamberList[0]->Pressure0, def.Pressure0);
    }
    if (c.Key == "line_data" || c.Key == "orifice_data") {
      TPneumaticSystem fresh(0);
      TPSConnection* made = c.Key == "line_data" ? static_cast<TPSConnection*>(ps.LineList.at(0).get())
                                                  : static_cast<TPSConnection*>(ps.OrificeList.at(0).get());
      std::unique_ptr<TPSConnection> def;
      if (c.Key == "line_data")
        def = std::make_unique<TPSLine>(&fresh);
      else
        def = std::make_unique<TPSOrifice>(&fresh);
      for (int i = 0; i < def->NParams(); ++i) EXPECT_EQ(made->GetData(i), def->GetData(i)) << i;
      // The nodes after it are its own.
      EXPECT_EQ(made->GetNode(1), ps.RigidChamberList[0].get());
    }
  }
}

}  // namespace
}  // namespace zq::modules::pneumatics::testing

namespace zq::modules::pneumatics::testing {
namespace {

// The rigid chambers hand their pressure and air to the equations
// libraries as user values 1 and 2, only when the model gave them the block.
TEST_F(PneumaticConfigText, RigidChambersWriteUserValuesOnlyIntoAGivenBlock) {
  Read(ReadAll(ModelDir / "TwoChamberModel.icf"));
  ASSERT_EQ(PSList().size(), 2u);
  TPneumaticSystem& s = *PSList()[0];
  s.TreeTimes = [] { return TPSStepTimes{}; };
  s.SimulationStart(true);
  void* const given = sim::DllConnection.UVarsPtr;
  sim::DllConnection.UVarsPtr = nullptr;
  s.Compute();
  sim::TMainObject::TUserVariables block;
  block.Values[1] = block.Values[2] = -1;
  sim::DllConnection.UVarsPtr = &block;
  s.RigidChamberList[0]->ComputeMass();
  sim::DllConnection.UVarsPtr = given;
  EXPECT_EQ(block.Values[1], s.RigidChamberList[0]->GetPressure());
  EXPECT_EQ(block.Values[2], s.RigidChamberList[0]->AirMass);
  EXPECT_EQ(block.Values[3], 0);
  s.SimulationStart(false);
}

}  // namespace
}  // namespace zq::modules::pneumatics::testing
