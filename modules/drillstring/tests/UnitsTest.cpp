// Units of measure: the factors against the units' definitions, the
// conversions both ways (temperatures with their offsets), the captions and
// formats, and the unknown codes.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "modules/drillstring/tests/DrillstringTestSupport.h"
#include "modules/drillstring/units/UnitSettings.h"
#include "modules/drillstring/units/Units.h"

namespace zq::modules::drillstring {
namespace {

using namespace testing;

// Exact definitions (NIST SP 811): the foot, inch, pound, standard gravity,
// US gallon and the International Table BTU; the pound-force is the pound
// under standard gravity.
constexpr double ft = 0.3048, in = 0.0254, lbm = 0.45359237, g0 = 9.80665, gal = 3.785411784e-3,
                 btuIT = 1055.05585262, darcy = 9.869233e-13, pi = std::numbers::pi;
constexpr double lbf = lbm * g0, psi = lbf / (in * in), bbl = 42 * gal, hp = 550 * ft * lbf, degF = 5.0 / 9.0,
                 ppg = lbm / gal, deg = pi / 180, lpm = 0.001 / 60, rpm = 2 * pi / 60;

class Units : public TScratchTest {};

// Every unit of every list (and the one in no list) against its definition,
// each written as the SI value of one unit divided by the dimension's held
// value: a dogleg is held in degrees per 100 ft, a temperature gradient in K
// per 100 m, a flow rate in L/min, an angular velocity in rad/s.
TEST_F(Units, EveryUnitFactorFollowsItsDefinition) {
  struct Case {
    int Unit;
    double Definition;  // SI (nominal) value of one unit
    const char* What;
  };
  const double doglegHeld = deg / (100 * ft), gradientHeld = 1.0 / 100;
  const Case cases[] = {
      {50, 1, ""}, {1000, 1, ""},
      // length, small length
      {51, 1, "m"}, {54, 1000, "km"}, {1011, ft, "ft"}, {1014, 5280 * ft, "mi"}, {53, 0.001, "mm"},
      {52, 0.01, "cm"}, {1012, in, "in"}, {1013, in / 32, "1/32 in"},
      // mass; force
      {101, 1, "kg"}, {1061, lbm, "lbm"}, {121, 1, "N"}, {122, 1000, "kN"}, {1081, lbf, "lbf"},
      {1082, 1000 * lbf, "klbf"},
      // pressure, stress (Pa nominal), pressure (large), pressure
      {61, 1, "Pa"}, {62, 1e3, "kPa"}, {63, 1e6, "MPa"}, {64, 1e9, "GPa"}, {1021, psi, "psi"},
      {1022, 1000 * psi, "ksi"}, {1023, lbf / (ft * ft), "lbf/ft2"}, {1024, lbf / (100 * ft * ft), "lbf/100ft2"},
      {371, 1, "Pa"}, {372, 1000, "kPa"}, {1331, lbf / (ft * ft), "lbf/ft2"}, {1332, 1000 * lbf / (ft * ft), "klbf/ft2"},
      {281, 1, "Pa"}, {1241, lbf / (100 * ft * ft), "lbf/100ft2"},
      // density; mass per length
      {71, 1, "kg/m3"}, {1031, lbm / (ft * ft * ft), "lbm/ft3"}, {1032, ppg, "ppg"}, {81, 1, "kg/m"},
      {1041, lbm / ft, "lbm/ft"}, {361, 1, "kg/m"}, {1321, lbm / ft, "lbm/ft"},
      // plane angle, degree internal and radian internal
      {91, 1 / deg, "rad"}, {92, 1, "deg"}, {1052, 1 / deg, "rad"}, {1051, 1, "deg"}, {93, 1, "rad"},
      {94, deg, "deg"}, {1053, 1, "rad"}, {1054, deg, "deg"},
      // dogleg severity
      {113, deg / 10 / doglegHeld, "deg/10 m"}, {111, deg / 30 / doglegHeld, "deg/30 m"},
      {112, deg / doglegHeld, "deg/m"}, {1071, deg / (100 * ft) / doglegHeld, "deg/100 ft"},
      {1072, deg / ft / doglegHeld, "deg/ft"},
      // viscosity
      {131, 1, "Pa s"}, {1091, 0.001, "cP"},
      // force per length
      {141, 1, "N/m"}, {142, 1000, "kN/m"}, {1101, lbf / ft, "lbf/ft"}, {1102, 1000 * lbf / ft, "klbf/ft"},
      {151, 1, "N/m"}, {152, 1000, "kN/m"}, {1111, lbf / ft, "lbf/ft"}, {1112, 1000 * lbf / ft, "klbf/ft"},
      // torque
      {161, 1, "N m"}, {162, 1000, "kN m"}, {1121, lbf * ft, "ft lbf"}, {1122, 1000 * lbf * ft, "kft lbf"},
      // speed
      {171, 1, "m/s"}, {172, 1.0 / 60, "m/min"}, {173, 1.0 / 3600, "m/h"}, {1131, ft, "ft/s"},
      {1132, ft / 60, "ft/min"}, {1133, ft / 3600, "ft/h"},
      // temperature gradient
      {181, 1.0 / 100 / gradientHeld, "degC/100 m"}, {182, 1.0 / 100 / gradientHeld, "K/100 m"},
      {1141, degF / (100 * ft) / gradientHeld, "degF/100 ft"},
      // temperature steps (°C internal)
      {191, 1, "K"}, {192, 1, "degC"}, {1151, degF, "degF"},
      // volume flow rate, litre per minute internal
      {204, 1, "L/min"}, {202, 1 / 60.0 / lpm, "m3/min"}, {201, 1 / lpm, "m3/s"}, {203, 0.001 / lpm, "L/s"},
      {1161, gal / 60 / lpm, "gpm"},
      // revolutions per volume
      {211, 1, "rev/L"}, {1171, 0.001 / gal, "rev/gal"},
      // specific heat and thermal conductivity, both with the BTU_IT
      {221, 1, "J/(kg K)"}, {1181, btuIT / lbm / degF, "BTU/(lbm F)"}, {231, 1, "W/(m K)"},
      {1191, btuIT / 3600 / ft / degF, "BTU/(h ft F)"},
      // percentage; power; volume; area; pressure gradient
      {241, 1, "%"}, {1201, 1, "%"}, {251, 1, "W"}, {252, 1000, "kW"}, {1211, hp, "hp"}, {262, 1, "m3"},
      {261, 0.001, "L"}, {1221, bbl, "bbl"}, {272, 1e-6, "mm2"}, {271, 1, "m2"}, {1231, in * in, "in2"},
      {341, 1, "Pa/m"}, {342, 1000, "kPa/m"}, {1301, psi / ft, "psi/ft"},
      // torque per angle
      {291, 1, "N m/rad"}, {292, 1 / deg, "N m/deg"}, {293, 1000 / deg, "kN m/deg"},
      {1251, 1000 * lbf * ft / deg, "kft lbf/deg"}, {1252, lbf * ft, "ft lbf/rad"}, {301, 1 / deg, "N m/deg"},
      {303, 1000 / deg, "kN m/deg"}, {302, 1, "N m/rad"}, {304, 1000, "kN m/rad"},
      {1261, 1000 * lbf * ft / deg, "kft lbf/deg"}, {1262, 1000 * lbf * ft, "kft lbf/rad"},
      {1263, lbf * ft, "ft lbf/rad"},
      // force per angle
      {321, 1, "N/rad"}, {322, 1 / deg, "N/deg"}, {323, 1000 / deg, "kN/deg"}, {1282, 1000 * lbf / deg, "klbf/deg"},
      {1281, lbf / deg, "lbf/deg"},
      // stress, power per area
      {311, 1, "N/m2"}, {312, 1000, "kN/m2"}, {1271, 1000 * lbf / (ft * ft), "klbf/ft2"}, {331, 1, "W/m2"},
      {332, 1e-6, "uW/m2"}, {333, 0.001, "mW/m2"}, {1291, hp / (in * in), "hp/in2"},
      // angular velocity, rad/s internal
      {351, rpm, "rpm"}, {1311, rpm, "rpm"}, {352, 2 * pi, "rev/s"}, {1312, 2 * pi, "rev/s"},
      {353, 1, "rad/s"}, {1313, 1, "rad/s"},
      // damping
      {381, 1, "N s/m"}, {382, 1000, "kN s/m"}, {1341, 1, "N s/m"}, {1342, 1000, "kN s/m"},
      // time
      {394, 0.001, "ms"}, {391, 1, "s"}, {392, 60, "min"}, {393, 3600, "h"}, {1354, 0.001, "ms"}, {1351, 1, "s"},
      {1352, 60, "min"}, {1353, 3600, "h"},
      // assorted coefficients
      {401, 1, "-"}, {402, 1, "m"}, {403, 1, "N"}, {404, 1, "m/N"}, {416, 1, "s/"}, {425, 1, "kg/m3/Pa"},
      {426, 1, "kg/m3/Pa2"}, {427, 1, "kg/m3/K"}, {428, 1, "kg/m3/(K Pa)"}, {429, 1, "kg/m3/(K Pa2)"},
      {1361, 1, "-"}, {1376, 1, "s/"},
      {1362, ft, "ft"}, {1363, lbf, "lbf"}, {1364, ft / lbf, "ft/lbf"}, {1394, ppg / psi, "ppg/psi"},
      {1395, ppg / (psi * psi), "ppg/psi2"}, {1396, ppg / degF, "ppg/F"}, {1397, ppg / (degF * psi), "ppg/(F psi)"},
      {1398, ppg / (degF * psi * psi), "ppg/(F psi2)"},
      // moment of inertia
      {411, 1, "kg m2"}, {1371, lbm * ft * ft, "lbm ft2"},
      // acceleration (G is standard gravity), angular acceleration, count, permeability
      {412, 1, "m/s2"}, {413, g0, "G"}, {1372, ft, "ft/s2"}, {1373, g0, "G"}, {414, 1, "rad/s2"},
      {415, 2 * pi, "Hz/s"}, {1374, 1, "rad/s2"}, {1375, 2 * pi, "Hz/s"}, {417, 1, "count"}, {418, 100, "hundreds"},
      {419, 1000, "thousands"}, {420, 1e6, "millions"}, {1377, 1, "count"}, {1378, 100, "hundreds"},
      {1379, 1000, "thousands"}, {1390, 1e6, "millions"}, {421, darcy, "darcy"}, {1391, darcy, "darcy"},
      // speed per flow rate (rpm per L/min internal), heat transfer coefficient
      {422, 1, "rpm/lpm"}, {423, 0.001, "rpm/(m3/min)"}, {1392, 0.001 / gal, "rpm/gpm"}, {424, 1, "W/(K m2)"},
      {1393, 1, "W/(K m2)"},
  };
  std::set<int> defined;
  for (const Case& c : cases) {
    defined.insert(c.Unit);
    EXPECT_NEAR(GetUnitSIFactor(c.Unit) / c.Definition, 1.0, 1e-15) << c.Unit << " " << c.What;
  }
  // No unit of any list is left out.
  for (int dim : GetDimensionCodes())
    for (int unit : GetDimensionUnitList(dim)) EXPECT_TRUE(defined.count(unit)) << "unit " << unit << " of " << dim;
}

// The captions the factors go with: the held values' own units and the
// ones the factors above were checked for.
TEST_F(Units, CaptionsOfTheCheckedUnits) {
  const std::pair<int, const char*> captions[] = {
      {1072, "°/ft"},      {1071, "°/100 ft"}, {112, "°/m"},   {111, "°/30 m"},
      {113, "°/10 m"},     {1141, "°F/100 ft"}, {182, "K/100 m"}, {1191, "BTU/(h·ft·°F)"},
      {352, "rev/s"},           {353, "rad/s"},           {1313, "rad/s"},  {413, "G"},
      {1021, "psi"}};
  for (auto [unit, caption] : captions) EXPECT_EQ(GetUnitCaptionByCode(unit), caption) << unit;
}

// A dogleg computed per 100 ft shows per 30 m, per metre and per foot by the
// lengths alone: 3 deg/100 ft is 3 x 30/30.48 deg/30 m.
TEST_F(Units, ADoglegShowsInEveryLengthItsUnitNames) {
  const double held = 3;  // deg per 100 ft, as the survey writes it
  EXPECT_NEAR(ConvertFromSI(held, usSI, 18, 111, 1071, nullptr), 3 * 30 / 30.48, 1e-13);
  EXPECT_NEAR(ConvertFromSI(held, usImperial, 18, 111, 1071, nullptr), 3, 1e-14);
  EXPECT_NEAR(ConvertFromSI(held, usSI, 18, 112, 1072, nullptr), 3 / 30.48, 1e-14);
  EXPECT_NEAR(ConvertFromSI(held, usImperial, 18, 112, 1072, nullptr), 0.03, 1e-15);
  EXPECT_NEAR(ConvertFromSI(held, usSI, 18, 113, 1072, nullptr), 3 * 10 / 30.48, 1e-13);
  // 1.8 °F per 100 ft of depth is 1 K per 30.48 m, 3.2808 K per 100 m.
  EXPECT_NEAR(ConvertToSI(1.8, usImperial, 24, 182, 1141, nullptr), 100 / 30.48, 1e-13);
}

TEST_F(Units, EveryUnitOfEveryListComesBackFromSI) {
  TUnitSettings settings;
  const double values[] = {1, -40, 100, 12.5, 1e-3, 7848.631, -273.15, 1e6};
  int checked = 0;
  for (int dim : GetDimensionCodes()) {
    for (int unit : GetDimensionUnitList(dim)) {
      // System 1 and 2 through the two unit codes a value carries; system 3
      // through a category made to hold the unit.
      for (int system : {usSI, usImperial, usCustom}) {
        int si = unit, imp = unit;
        if (system == usCustom) {
          TCategoryUnit* c = settings.CategoryByIndex(dim);
          if (!c) continue;
          c->ActiveUnit = unit;
        }
        for (double x : values) {
          double shown = ConvertFromSI(x, system, dim, si, imp, &settings);
          double back = ConvertToSI(shown, system, dim, si, imp, &settings);
          EXPECT_NEAR(back, x, 1e-12 * std::max(1.0, std::fabs(x))) << dim << " " << unit << " " << system;
        }
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 300);
}

TEST_F(Units, TemperaturesTakeTheirOffsets) {
  struct Case {
    int System, Unit;
    double Celsius, Shown;
  };
  const Case cases[] = {{usSI, 191, 100, 373.15},    {usSI, 192, 100, 100},    {usImperial, 1151, 100, 212},
                        {usImperial, 1151, -40, -40}, {usImperial, 1151, 0, 32}, {usSI, 191, -273.15, 0}};
  for (const Case& c : cases) {
    EXPECT_NEAR(ConvertFromSI(c.Celsius, c.System, 25, c.Unit, c.Unit, nullptr), c.Shown, 1e-12);
    EXPECT_NEAR(ConvertToSI(c.Shown, c.System, 25, c.Unit, c.Unit, nullptr), c.Celsius, 1e-12);
  }
  // A system outside 1..3 leaves the value.
  EXPECT_EQ(ConvertFromSI(100, 4, 25, 191, 1151, nullptr), 100);
  // The factor functions serve temperature steps.
  EXPECT_NEAR(GetUnitToSIFactor(usImperial, 25, 192, 1151, nullptr), 5.0 / 9, 1e-15);
}

TEST_F(Units, MudAndSteelDensities) {
  EXPECT_NEAR(ConvertToSI(12, usImperial, 15, 71, 1032, nullptr), 1437.9171, 5e-5);
  EXPECT_NEAR(ConvertToSI(65.5, usImperial, 15, 71, 1032, nullptr), 7848.631, 5e-4);
  EXPECT_NEAR(ConvertFromSI(1, usImperial, 11, 51, 1011, nullptr), 3.28084, 5e-6);
}

TEST_F(Units, SelectedUnitCaptionsAndDefaults) {
  EXPECT_EQ(GetUnitCaption(-1, 11, 51, 1011, nullptr), "m");
  EXPECT_EQ(GetUnitCaption(usImperial, 11, 51, 1011, nullptr), "ft");
  EXPECT_EQ(GetUnitCaption(0, 11, 51, 1011, nullptr), "");
  EXPECT_EQ(GetUnitCaption(4, 11, 51, 1011, nullptr), "");
  EXPECT_EQ(GetUnitCaptionByCode(1032), "ppg");
  EXPECT_EQ(GetUnitCaptionByCode(1396), "ppg/F");
  // The string file's own code page carries the signs.
  EXPECT_EQ(GetUnitCaptionByCode(1151), "°F");
  EXPECT_EQ(GetUnitCaptionByCode(162), "kN·m");
  EXPECT_EQ(GetUnitCaptionByCode(417), "ед.");
  EXPECT_EQ(GetUnitCaptionByCode(416), "s/");
  EXPECT_EQ(GetUnitCaptionByCode(1426), "");
  EXPECT_EQ(GetUnitCaptionByCode(50), "");
  EXPECT_EQ(GetUnitCaptionByCode(1000), "");
  // System 3 without global settings takes the SI unit.
  TUnitSettings* old = GlobalUnitSettings;
  GlobalUnitSettings = nullptr;
  EXPECT_EQ(GetUnitCaption(usCustom, 11, 51, 1011, nullptr), "m");
  EXPECT_EQ(GetDimensionCategory(11, nullptr), nullptr);
  TUnitSettings s;
  s.CategoryByIndex(11)->ActiveUnit = 1011;
  GlobalUnitSettings = &s;
  EXPECT_EQ(GetUnitCaption(usCustom, 11, 51, 1011, nullptr), "ft");
  EXPECT_NEAR(ConvertFromSI(0.3048, usCustom, 11, 51, 1011, nullptr), 1, 1e-15);
  // A dimension without a category falls back to the SI unit.
  EXPECT_EQ(GetUnitCaption(usCustom, 45, 351, 1311, nullptr), "rpm");
  GlobalUnitSettings = old;

  struct DefaultCase {
    int Dimension, SI, Imperial, Nominal;
  };
  for (const DefaultCase& c : {DefaultCase{34, -1, -1, 241}, {14, 63, 1022, 61}, {11, 51, 1011, 51},
                               {53, -1, -1, -1}, {99, -1, -1, -1}}) {
    EXPECT_EQ(GetDefaultUnit(c.Dimension, usSI), c.SI) << c.Dimension;
    EXPECT_EQ(GetDefaultUnit(c.Dimension, usImperial), c.Imperial) << c.Dimension;
    EXPECT_EQ(GetDefaultUnit(c.Dimension, usCustom), -1);
    int si = 0, imp = 0;
    GetDimensionUnits(c.Dimension, si, imp);
    EXPECT_EQ(si, c.SI);
    EXPECT_EQ(imp, c.Imperial);
    EXPECT_EQ(GetNominalUnit(c.Dimension), c.Nominal);
  }
  EXPECT_EQ(GetNominalUnitCaption(14), "Pa");
  EXPECT_EQ(GetNominalUnitCaption(53), "");
  EXPECT_TRUE(IsUnitOfSystem(0, 1));
  EXPECT_TRUE(IsUnitOfSystem(998, 1));
  EXPECT_FALSE(IsUnitOfSystem(999, 1));
  EXPECT_TRUE(IsUnitOfSystem(1999, 2));
  EXPECT_FALSE(IsUnitOfSystem(51, 2));
  EXPECT_FALSE(IsUnitOfSystem(51, 3));
  EXPECT_TRUE(IsUnitOfDimension(64, 28));
  EXPECT_TRUE(IsUnitOfDimension(1231, 56));
  EXPECT_FALSE(IsUnitOfDimension(1281, 43));
  EXPECT_FALSE(IsUnitOfDimension(51, 99));
}

TEST_F(Units, UnknownCodesAndFormats) {
  for (int code : {-5, 0, 999, 1426, 5000}) {
    EXPECT_EQ(GetUnitCaptionByCode(code), "");
    EXPECT_EQ(GetUnitSIFactor(code), 1);
    int p = 0, d = 0;
    GetUnitDisplayFormat(code, p, d);
    EXPECT_EQ(p, 7);
    EXPECT_EQ(d, 3);
    EXPECT_EQ(ConvertFromSI(2.5, usSI, 11, code, code, nullptr), 2.5);
  }
  EXPECT_EQ(GetUnitCaption(usSI, 99, 5000, 5000, nullptr), "");
  int p = 0, d = 0;
  GetUnitDisplayFormat(62, p, d);
  EXPECT_EQ(p, 6);
  EXPECT_EQ(d, 1);
  EXPECT_EQ(FormatValueInUnit(1000, ffFixed, usSI, 14, 62, 1022, nullptr), "1.0");
  EXPECT_EQ(FormatValueInUnit(1500, ffGeneral, usSI, 11, 51, 1011, nullptr), "1500");
  EXPECT_EQ(FormatValueInUnit(0.3048, ffFixed, usImperial, 11, 51, 1011, nullptr), "1.000");
  EXPECT_EQ(GetDimensionName(11), "Length");
  EXPECT_EQ(GetDimensionName(45), "Angular velocity");
  EXPECT_EQ(GetDimensionName(53), GetDimensionName(-1));
}

}  // namespace
}  // namespace zq::modules::drillstring
