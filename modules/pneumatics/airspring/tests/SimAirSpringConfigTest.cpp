// The air springs of an opened model: one simulation spring per input air
// spring, its table and nominal state from the section "with ast;" of the
// run configuration, its chamber in the pneumatic system that names it, the
// section written back and read again unchanged.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "base/LocalisedStrings.h"
#include "graphics/GraphicObject.h"
#include "modules/pneumatics/airspring/SimAirSpring.h"
#include "modules/pneumatics/network/PneumaticsText.h"
#include "modules/pneumatics/network/PSVarInfo.h"
#include "modules/pneumatics/network/PneumaticsUnit.h"
#include "modules/pneumatics/network/tests/PneumaticsTestSupport.h"
#include "results/FrcTrqVarInfo.h"
#include "results/VariableInfo.h"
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

class SimAirSpringConfig : public PneumaticsTest {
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
    InitAirSpringUnit();
    Root = fs::temp_directory_path() / ("zq-air-spring-icf-" + std::to_string(::getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root);
    fs::copy(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "AirSpringTankModel", Root / "AirSpringTankModel");
    ModelDir = Root / "AirSpringTankModel";
    std::string error;
    const bool opened = sim::BatchRunHooks.OpenModel(ModelDir.string(), error);
    for (const std::string& m : Messages) ADD_FAILURE() << m;
    ASSERT_TRUE(opened) << error;
    sim::ModelFolder = ModelDir.string();
    sim::ModelName = "AirSpringTankModel";
    Opened = true;
  }
  void TearDown() override {
    if (Opened && sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
    FreePneumaticsUnit();
    fs::remove_all(Root);
    PneumaticsTest::TearDown();
  }
  void Read(const fs::path& p) { simshell::ReadIcfFile(p.string(), false, false, simshell::icfAll); }
  std::string Written() { return simshell::IcfText((ModelDir / "w.icf").string(), simshell::icfAll); }
  static TSimAirSpring& Spring() {
    EXPECT_EQ(ASTList().size(), 1u);
    return *dynamic_cast<TSimAirSpring*>(ASTList().at(0));
  }

  fs::path Root, ModelDir;
  bool Opened = false;
};

TEST_F(SimAirSpringConfig, TheSectionGivesTheSpringItsTableAndTheSystemItsChamber) {
  ASSERT_EQ(ASTList().size(), 1u);
  Read(ModelDir / "AirSpringTankModel.icf");
  for (const std::string& m : Messages) ADD_FAILURE() << m;
  TSimAirSpring& s = Spring();
  EXPECT_EQ(s.FullName(), "AirSpringTankModel.AirSpring");
  EXPECT_EQ(fs::path(s.TableFileName()), ModelDir / "AirSpringTankModel.ast");
  ASSERT_NE(s.Table(), nullptr);
  EXPECT_EQ(s.Table()->Force0, 20);
  EXPECT_EQ(s.Table()->Height0, 0.25);
  EXPECT_EQ(s.Table()->HBumpStop, 0.15);
  EXPECT_EQ(s.Table()->KBumpStop, 1e7);
  // n, Ks, Cl, Cs of the input spring.
  s.RefreshExpressions(false);
  EXPECT_EQ(s.Table()->n, 1.4);
  EXPECT_EQ(s.Table()->LateralStiffness, 1e4);
  EXPECT_EQ(s.Table()->LongitudinalDamping, 0);
  EXPECT_EQ(s.Table()->LateralDamping, 1e3);
  ASSERT_EQ(PSList().size(), 1u);
  EXPECT_EQ(PSList()[0]->GetConnection(0)->GetNode(1), s.Chamber());
  EXPECT_TRUE(PSList()[0]->ASTIncluded(s));

  // The check finds the nominal state: 20 kN at 0.25 m is 400 kPa gauge on
  // F = A p with A = 0.05, in the volume A h; the air V p / (R T).
  std::vector<std::string> problems;
  EXPECT_TRUE(Manager().Verify(problems, true));
  EXPECT_TRUE(problems.empty());
  EXPECT_NEAR(s.Table()->P0, 4e5, 1e-6);
  EXPECT_NEAR(s.Table()->V0, 0.0125, 1e-15);
  EXPECT_NEAR(s.Mass(), 0.0125 * 501325 / (287.058 * 293.15), 1e-15);
  EXPECT_EQ(s.PSAirSpring()->AirMass, s.Mass());

  // The plotted variables see the spring's state.
  results::TAirSpringState state;
  ASSERT_TRUE(results::GetAirSpringState(s.Parent, state));
  EXPECT_EQ(state.Mass, s.Mass());
  EXPECT_EQ(state.Pressure, s.Pressure());
  EXPECT_TRUE(results::PressureIsGauge());
}

TEST_F(SimAirSpringConfig, TheWrittenSectionReadsBackToTheSameText) {
  Read(ModelDir / "AirSpringTankModel.icf");
  const std::string text = Written();
  const std::string table = (ModelDir / "AirSpringTankModel.ast").string();
  const std::string section = "with ast;\r\n  astfile=\"" + table + "\";\r\n  astdata=\"" + table +
                              "\";\r\n  ast_f0=20.00;\r\n  ast_h0=0.250;\r\n  ast_hmin=0.150;\r\n"
                              "  ast_kbump=10000000;\r\n";
  EXPECT_NE(text.find(section), std::string::npos) << text;
  // Another nominal state, read from the written text.
  Spring().SetNominal(0, 18.5);
  Spring().SetNominal(1, 0.24);
  const std::string changed = Written();
  Spring().SetNominal(0, 1);
  Spring().SetNominal(1, 1);
  {
    std::ofstream f(ModelDir / "again.icf", std::ios::binary);
    f << changed;
  }
  Read(ModelDir / "again.icf");
  EXPECT_EQ(Spring().Nominal(0), 18.5);
  EXPECT_EQ(Spring().Nominal(1), 0.24);
  EXPECT_EQ(Written(), changed);
  EXPECT_EQ(ASTFileList().size(), 1u);
}

// A nominal list of the section with an item that is not a finite number
// is refused with the file, the line, the key and the item, and counts as a
// bad value of the reading: the spring keeps its value of that list, and the
// statements after it (the other lists, the pneumatic system) are read.
TEST_F(SimAirSpringConfig, ANominalListThatIsNoFiniteNumberIsRefusedWithItsPlace) {
  const struct {
    std::string Line, Key, Value, Why;
  } cases[] = {
      {"  ast_f0=20.00;", "ast_f0", "abc", "number 1 of the list (\"abc\") is not a finite number"},
      {"  ast_f0=20.00;", "ast_f0", "inf", "number 1 of the list (\"inf\") is not a finite number"},
      {"  ast_h0=0.250;", "ast_h0", "nan", "number 1 of the list (\"nan\") is not a finite number"},
      {"  ast_kbump=10000000;", "ast_kbump", "1e7,,1", "number 2 of the list (\"\") is not a finite number"},
  };
  const std::string good = ReadAll(ModelDir / "AirSpringTankModel.icf");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Key + "=" + c.Value);
    std::string text = good;
    const size_t at = text.find(c.Line);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, c.Line.size(), "  " + c.Key + "=" + c.Value + ";");
    const int line = 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(at), '\n'));
    {
      std::ofstream f(ModelDir / "bad.icf", std::ios::binary);
      f << text;
    }
    // The value before the reading: another than the file's.
    const int index = c.Key == "ast_f0" ? 0 : c.Key == "ast_h0" ? 1 : 3;
    Spring().SetNominal(index, 7.5);
    Messages.clear();
    Read(ModelDir / "bad.icf");
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find((ModelDir / "bad.icf").string() + ", line " + std::to_string(line) + ", key " +
                               c.Key + ": " + c.Why),
              std::string::npos)
        << Messages[0];
    EXPECT_EQ(simshell::LastIcfReading().BadValues, 1);
    EXPECT_EQ(Spring().Nominal(index), 7.5);
    // The lists after it and the system are read.
    EXPECT_EQ(Spring().Nominal(2), 0.15);
    if (index < 3) EXPECT_EQ(Spring().Nominal(3), 1e7);
    ASSERT_EQ(PSList().size(), 1u);
    EXPECT_TRUE(PSList()[0]->ASTIncluded(Spring()));
  }
}

TEST_F(SimAirSpringConfig, TheReachedStateBecomesTheNominalOne) {
  Read(ModelDir / "AirSpringTankModel.icf");
  TSimAirSpring& s = Spring();
  s.RefreshExpressions(false);
  ASSERT_TRUE(s.Verify(nullptr));
  // The block stands at 0.251 m: the sealed air of the nominal state gives
  // p0 (V0 / V)^n there.
  const double h = s.CurrentHeight();
  EXPECT_NEAR(h, 0.251, 1e-12);
  const double A = 0.05, p = 501325 * std::pow(0.25 / h, 1.4);
  EXPECT_NEAR(s.Table()->ForceValue(h), A * (p - 101325), 1e-5 * A * p);
  const double F = s.ForceValue();
  s.AcceptActualState();
  EXPECT_EQ(s.Table()->Height0, h);
  EXPECT_EQ(s.Table()->Force0, F / 1000);
  // The new nominal state holds the air of that pressure in A h.
  EXPECT_NEAR(s.Table()->P0, F / A, 1e-6);
  EXPECT_NEAR(s.Table()->M0, A * h * (F / A + 101325) / (287.058 * 293.15), 1e-12);
}

TEST_F(SimAirSpringConfig, WithoutItsTableTheSpringRefusesTheRun) {
  // The configuration names no table: the check says so, by name.
  std::vector<std::string> problems;
  EXPECT_FALSE(Manager().Verify(problems, true));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], TextWithArgument(2285, "AirSpringTankModel.AirSpring"));
}

// The pneumatic variable of the air spring: special force 1 of subsystem 1
// names the spring's force element by its full name in the simulated model
// (the model's own element: its name alone, as every variable names its
// elements); a number the model lacks says so and gives 0.
TEST_F(SimAirSpringConfig, TheSpringsVariableNamesItsForceElement) {
  Read(ModelDir / "AirSpringTankModel.icf");
  const auto T = [](int N) { return base::LocalisedStrings(N); };
  TPSVarInfo v(nullptr);
  v.v_loctype = 10;
  v.v_isubs = 1;
  v.v_nr = 1;
  v.v_index = 1;
  struct Case {
    int Component, UnitSystem;
    std::string Identifier, Comment;
  } cases[] = {
      {4, 0, "F", T(475) + " (" + T(983) + ")"},
      {4, 1, "F", T(475) + " (kip)"},
      {5, 1, "H", T(2252) + " (in)"},
      {0, 0, "V", T(2253) + " (" + T(183101) + "³)"},
  };
  for (const Case& c : cases) {
    v.v_loctype_adv = c.Component;
    v.v_unitsystem = c.UnitSystem;
    EXPECT_EQ(v.SetAndGetName(""), c.Identifier + ", AirSpring");
    EXPECT_EQ(v.SetAndGetComment(""), c.Comment + ", AirSpring");
  }
  v.v_nr = 9;
  EXPECT_EQ(v.SetAndGetName(""), "VAir spring: Not found!!");
  results::Coordin vector, point;
  EXPECT_EQ(v.GetVarValue(vector, point), 0);
}

}  // namespace
}  // namespace zq::modules::pneumatics::testing
