// The units of measure of a model's parameter items after the library's own
// start-up: the drill-string module's units, which the start-up gives the
// data items, show a held value in the SI and the imperial unit by the
// units' exact definitions (foot 0.3048 m, inch 0.0254 m, pound
// 0.45359237 kg, standard gravity 9.80665 m/s^2, International Table BTU
// 1055.05585262 J, degree Fahrenheit 5/9 K).

#include <gtest/gtest.h>

#include <numbers>
#include <string>

#include "apps/plugin/Units.h"
#include "apps/plugin/tests/LibraryRegistry.h"
#include "model/data/DataItems.h"

using namespace zq;

namespace {

class StartedLibraryDataUnits : public ::testing::Test {
 protected:
  void SetUp() override {
    apps::testing::PrepareLibraryRegistry();
    apps::StartupUnits();
  }
  void TearDown() override { apps::ShutdownUnits(); }
};

constexpr double ft = 0.3048, in = 0.0254, lbm = 0.45359237, g0 = 9.80665, btu = 1055.05585262, degF = 5.0 / 9.0;
constexpr double psi = lbm * g0 / (in * in);

// Each item holds its value in the dimension's held unit (a dogleg in
// degrees per 100 ft, a temperature gradient in K per 100 m, the rest in
// SI) and shows it in system 1 (SI) and 2 (imperial).
TEST_F(StartedLibraryDataUnits, ParameterItemsShowHeldValuesByTheUnitsDefinitions) {
  struct Case {
    int Dimension, SIUnit, ImperialUnit;
    double Held, ShownSI, ShownImperial;
    const char *CaptionSI, *CaptionImperial;
  } cases[] = {
      // 3 deg per 100 ft (30.48 m) is 3 x 30 / 30.48 deg per 30 m.
      {18, 111, 1071, 3, 3 * 30 / (100 * ft), 3, "°/30 m", "°/100 ft"},
      // per metre and per foot: 3 / 30.48 deg/m, 3 / 100 deg/ft.
      {18, 112, 1072, 3, 3 / (100 * ft), 3.0 / 100, "°/m", "°/ft"},
      // per 10 m
      {18, 113, 1072, 3, 3 * 10 / (100 * ft), 3.0 / 100, "°/10 m", "°/ft"},
      // 1 K per 100 m is 0.3048 K = 0.3048 / (5/9) degF per 100 ft.
      {24, 182, 1141, 1, 1, ft / degF, "K/100 m", "°F/100 ft"},
      // 1 W/(m K) in BTU_IT/(h ft degF).
      {33, 231, 1191, 1, 1, 1 / (btu / 3600 / ft / degF), "W/(m·K)", "BTU/(h·ft·°F)"},
      // 1 BTU_IT/(lbm degF) is 4186.8 J/(kg K) exactly.
      {32, 221, 1181, 4186.8, 4186.8, 1, nullptr, nullptr},
      // one standard gravity shows as 1 G
      {53, 412, 1373, g0, g0, 1, nullptr, "G"},
      // one psi in kPa and psi
      {14, 62, 1021, psi, psi / 1000, 1, "kPa", "psi"},
      // a klbf and a ft lbf
      {13, 122, 1082, 1000 * lbm * g0, lbm * g0, 1, nullptr, nullptr},
      {22, 161, 1121, lbm * g0 * ft, lbm * g0 * ft, 1, nullptr, nullptr},
      // 12 ppg (pounds per US gallon of 3.785411784 L) in kg/m3
      {15, 71, 1032, 12 * lbm / 3.785411784e-3, 12 * lbm / 3.785411784e-3, 12, nullptr, "ppg"},
      // 1 rad/s is 30/pi rpm
      {45, 351, 1311, 1, 30 / std::numbers::pi, 30 / std::numbers::pi, "rpm", "rpm"},
  };
  for (const Case& c : cases) {
    model::TRealData item(nullptr);
    item.DisplayName = "x";
    item.Dimension = c.Dimension;
    item.UnitsInSI = c.SIUnit;
    item.UnitsInImp = c.ImperialUnit;
    const std::string what = std::to_string(c.Dimension) + " " + std::to_string(c.SIUnit) + "/" +
                             std::to_string(c.ImperialUnit);
    EXPECT_NEAR(item.GetUserValue(1, c.Held) / c.ShownSI, 1, 1e-14) << what;
    EXPECT_NEAR(item.GetUserValue(2, c.Held) / c.ShownImperial, 1, 1e-14) << what;
    // and back to the held value
    EXPECT_NEAR(item.GetNominalValue(1, c.ShownSI) / c.Held, 1, 1e-14) << what;
    EXPECT_NEAR(item.GetNominalValue(2, c.ShownImperial) / c.Held, 1, 1e-14) << what;
    if (c.CaptionSI) {
      EXPECT_EQ(item.GetDisplayNameLabel(1), std::string("x (") + c.CaptionSI + ")") << what;
    }
    if (c.CaptionImperial) {
      EXPECT_EQ(item.GetDisplayNameLabel(2), std::string("x (") + c.CaptionImperial + ")") << what;
    }
  }
}

}  // namespace
