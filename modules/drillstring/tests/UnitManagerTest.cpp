/*
 * Checks the conversion factors and unit names of TUnitManager against values worked out from the
 * definitions of the units. The SI flag is the state behind the results: the factor and name
 * getters answer for the system it selects, so the tests switch it between calls. SiToImperial and
 * ImperialToSi give the ratio between the two systems instead and must leave the flag as they
 * found it. Each test works on its own manager, so a switched flag does not reach the next test.
 */
#include "modules/drillstring/units/UnitManager.h"

#include <gtest/gtest.h>

#include <numbers>

namespace zq::modules::drillstring {
namespace {

// Imperial units in one SI unit, from the definitions: 1 ft = 0.3048 m,
// 1 in = 0.0254 m, 1 lbf = 0.45359237 kg · 9.80665 m/s², 1 psi = 1 lbf/in².
constexpr double kFt = 0.3048, kIn = 0.0254, kLbf = 0.45359237 * 9.80665, kPsi = kLbf / (kIn * kIn);

// The ratios are between matching units of the two systems, not from the base unit: a small length
// goes from mm to in, so 1 mm gives 0.03937. Force and kilo-force share one ratio, because N to kN
// and lbf to kip both scale by 1000.
TEST(UnitManagerTest, SiToImperialFollowsTheUnitDefinitions) {
  TUnitManager m;
  EXPECT_TRUE(m.SI);
  struct Case {
    TUnitType Type;
    double Expected;
  } cases[] = {
      {utLength, 3.2808398950131235},
      {utSmallLength, 0.03937007874015748},
      {utForce, 1 / kLbf},
      {utTorque, 1 / (kLbf * kFt)},
      {utPressure, 1 / kPsi},
      {utKForce, 1 / kLbf},
      {utKTorque, 1 / (kLbf * kFt)},
      // ksi per MPa: 1e6 / (1000 psi).
      {utKPressure, 1e6 / (1000 * kPsi)},
      {utDegrees, 1},
      {utRPM, 1},
      {utHZ, 1},
      {utRad, 1},
      {utDogLeg, 1},
      {utNone, 1},
      {utFlowRate, 1},
      {utAcceleration, 1 / kFt},
  };
  for (auto c : cases) {
    // The tolerance is scaled by the expected value, since the ratios run from about 0.000145 for
    // pressure to above 3 for length.
    EXPECT_NEAR(m.SiToImperial(c.Type), c.Expected, 1e-10 * c.Expected) << int(c.Type);
    EXPECT_NEAR(m.ImperialToSi(c.Type), 1 / c.Expected, 1e-10 / c.Expected) << int(c.Type);
    EXPECT_TRUE(m.SI);
  }
  // Written-out values check the constants above as well: a mistake in kLbf or kPsi would
  // otherwise sit on both sides of the comparison.
  EXPECT_NEAR(m.ImperialToSi(utLength), 0.3048, 1e-15);
  EXPECT_NEAR(m.SiToImperial(utKPressure), 0.1450377377, 1e-10);
  EXPECT_NEAR(m.ImperialToSi(utForce), 4.4482216152605, 1e-12);
  EXPECT_NEAR(m.ImperialToSi(utPressure), 6894.757293168361, 1e-9);
  // The former system stays after the call.
  m.SI = false;
  // The loop above ran with SI set, so it could not tell restoring the flag from simply setting it
  // to true; starting from false can.
  m.SiToImperial(utForce);
  EXPECT_FALSE(m.SI);
}

TEST(UnitManagerTest, FactorsOfBothSystems) {
  TUnitManager m;
  // These factors turn a value in base SI units into the shown unit: 1 m is 1000 mm, 1 Pa is 1e-6
  // MPa and 1 N is 0.001 kN.
  EXPECT_EQ(m.SmallLengthFactor(), 1000);
  EXPECT_EQ(m.KPressureFactor(), 1e-6);
  EXPECT_EQ(m.KForceFactor(), 0.001);
  EXPECT_NEAR(m.GetUnitFactor(utDegrees), 180 / std::numbers::pi, 1e-13);
  // The units in one SI unit: 1 rad/s is 60/(2 pi) rpm and 1/(2 pi) Hz, as
  // 1 rad is 180/pi degrees.
  EXPECT_NEAR(m.GetUnitFactor(utRPM), 60 / (2 * std::numbers::pi), 1e-14);
  EXPECT_NEAR(m.GetUnitFactor(utHZ), 1 / (2 * std::numbers::pi), 1e-16);
  m.SI = false;
  EXPECT_NEAR(m.LengthFactor(), 1 / kFt, 1e-13);
  EXPECT_NEAR(m.SmallLengthFactor(), 1 / kIn, 1e-12);
  // The tolerances shrink with the factors: 0.001 / kPsi is about 1.45e-7, so a tolerance fit for
  // lengths would let a wrong pressure factor pass.
  EXPECT_NEAR(m.PressureFactor(), 1 / kPsi, 1e-18);
  EXPECT_NEAR(m.KPressureFactor(), 0.001 / kPsi, 1e-20);
  EXPECT_NEAR(m.KForceFactor(), 0.001 / kLbf, 1e-16);
  EXPECT_NEAR(m.TorqueFactor(), 1 / (kLbf * kFt), 1e-14);
  // Angles have the same factor in both systems.
  EXPECT_NEAR(m.GetUnitFactor(utDegrees), 180 / std::numbers::pi, 1e-13);
}

// A null Imperial name means that the unit is named as in SI, in the language asked for. An empty
// string is different: there the name itself must be empty. Imperial names that are given are the
// same in both languages.
TEST(UnitManagerTest, NamesInBothSystemsAndLanguages) {
  TUnitManager m;
  struct Case {
    TUnitType Type;
    const char *SIEnglish, *SIRussian, *Imperial;
  } cases[] = {
      {utNone, "", "", ""},
      {utLength, "m", "м", "ft"},
      {utSmallLength, "mm", "мм", "in"},
      {utForce, "N", "Н", "lbf"},
      {utTorque, "N*m", "Н*м", "lbf*ft"},
      {utPressure, "Pa", "Па", "psi"},
      {utKForce, "kN", "кН", "kip"},
      {utKTorque, "kN*m", "кН*м", "kip*ft"},
      {utKPressure, "MPa", "МПа", "ksi"},
      {utDegrees, "degrees", "град", nullptr},
      {utRad, "rad", "рад", nullptr},
      {utRadS, "rad/s", "рад/с", nullptr},
      {utRPM, "rpm", "об/мин", nullptr},
      {utHZ, "Hz", "Гц", nullptr},
      {utDogLeg, "", "", ""},
      {utFlowRate, "lpm", "lpm", "gpm"},
      {utAcceleration, "m/s^2", "м/с^2", "ft/s^2"},
      {utAngAcceleration, "rad/s^2", "рад/с^2", nullptr},
  };
  for (auto c : cases) {
    // The flag is set on each pass because the previous one left it at false.
    m.SI = true;
    EXPECT_EQ(m.GetUnitName(c.Type, false), c.SIEnglish) << int(c.Type);
    EXPECT_EQ(m.GetUnitName(c.Type, true), c.SIRussian) << int(c.Type);
    m.SI = false;
    EXPECT_EQ(m.GetUnitName(c.Type, false), c.Imperial ? c.Imperial : c.SIEnglish) << int(c.Type);
    EXPECT_EQ(m.GetUnitName(c.Type, true), c.Imperial ? c.Imperial : c.SIRussian) << int(c.Type);
  }
  m.SI = false;
  EXPECT_EQ(m.KFlowRateUnit(), "gpm");
  EXPECT_EQ(m.PressureUnit(), "psi");
  m.SI = true;
  EXPECT_EQ(m.KFlowRateUnit(), "lpm");
  EXPECT_EQ(UnitManager().SI, true);
}

}  // namespace
}  // namespace zq::modules::drillstring
