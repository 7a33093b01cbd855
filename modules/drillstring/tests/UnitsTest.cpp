// Units of measure: the factors against the units' definitions, the
// conversions both ways (temperatures with their offsets), the captions and
// formats, and the unknown codes.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "modules/drillstring/tests/DrillstringTestSupport.h"
#include "modules/drillstring/units/UnitSettings.h"
#include "modules/drillstring/units/Units.h"

namespace zq::modules::drillstring {
namespace {

using namespace testing;

// Exact definitions (NIST SP 811).
constexpr double ft = 0.3048, in = 0.0254, lbm = 0.45359237, lbf = 4.4482216152605, gal = 3.785411784e-3;
constexpr double psi = lbf / (in * in), bbl = 42 * gal, hp = 550 * ft * lbf, btuIT = 1055.05585262,
                 btuTh = 1054.350264488, darcy = 9.869233e-13, degF = 5.0 / 9.0, pi = std::numbers::pi;
constexpr double ppg = lbm / gal, deg = pi / 180;

class Units : public TScratchTest {};

TEST_F(Units, FactorsOfNamedQuantitiesFollowTheUnitDefinitions) {
  struct Case {
    int Unit;
    double Definition;  // SI (nominal) value of one unit
    const char* What;
  };
  const Case cases[] = {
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
      // density; mass per length
      {71, 1, "kg/m3"}, {1031, lbm / (ft * ft * ft), "lbm/ft3"}, {1032, ppg, "ppg"}, {81, 1, "kg/m"},
      {1041, lbm / ft, "lbm/ft"}, {361, 1, "kg/m"}, {1321, lbm / ft, "lbm/ft"},
      // plane angle, degree internal and radian internal
      {91, 1 / deg, "rad"}, {92, 1, "deg"}, {1052, 1 / deg, "rad"}, {1051, 1, "deg"}, {93, 1, "rad"},
      {94, deg, "deg"}, {1053, 1, "rad"}, {1054, deg, "deg"},
      // force per length
      {141, 1, "N/m"}, {142, 1000, "kN/m"}, {1101, lbf / ft, "lbf/ft"}, {1102, 1000 * lbf / ft, "klbf/ft"},
      {151, 1, "N/m"}, {152, 1000, "kN/m"}, {1111, lbf / ft, "lbf/ft"}, {1112, 1000 * lbf / ft, "klbf/ft"},
      // torque
      {161, 1, "N m"}, {162, 1000, "kN m"}, {1121, lbf * ft, "ft lbf"}, {1122, 1000 * lbf * ft, "kft lbf"},
      // speed
      {171, 1, "m/s"}, {172, 1.0 / 60, "m/min"}, {173, 1.0 / 3600, "m/h"}, {1131, ft, "ft/s"},
      {1132, ft / 60, "ft/min"}, {1133, ft / 3600, "ft/h"},
      // temperature steps (°C internal)
      {191, 1, "K"}, {192, 1, "degC"}, {1151, degF, "degF"},
      // volume flow rate, litre per minute internal
      {204, 1, "L/min"}, {202, 1000, "m3/min"}, {201, 60000, "m3/s"}, {203, 60, "L/s"}, {1161, gal * 1000, "gpm"},
      // specific heat (BTU_IT), thermal conductivity (BTU_th)
      {221, 1, "J/(kg K)"}, {1181, btuIT / lbm / degF, "BTU/(lbm F)"}, {231, 1, "W/(m K)"},
      {1191, btuTh / 3600 / ft / degF, "BTU/(h ft F)"},
      // percentage; power; volume; area; pressure gradient
      {241, 1, "%"}, {1201, 1, "%"}, {251, 1, "W"}, {252, 1000, "kW"}, {1211, hp, "hp"}, {262, 1, "m3"},
      {261, 0.001, "L"}, {1221, bbl, "bbl"}, {272, 1e-6, "mm2"}, {271, 1, "m2"}, {1231, in * in, "in2"},
      {341, 1, "Pa/m"}, {342, 1000, "kPa/m"}, {1301, psi / ft, "psi/ft"},
      // angular velocity, rad/s internal
      {351, 2 * pi / 60, "rpm"}, {1311, 2 * pi / 60, "rpm"}, {352, 2 * pi, "rev/s"}, {1312, 2 * pi, "rev/s"},
      // time
      {394, 0.001, "ms"}, {391, 1, "s"}, {392, 60, "min"}, {393, 3600, "h"}, {1354, 0.001, "ms"}, {1351, 1, "s"},
      {1352, 60, "min"}, {1353, 3600, "h"},
      // assorted coefficients
      {1362, ft, "ft"}, {1363, lbf, "lbf"}, {1364, ft / lbf, "ft/lbf"}, {1394, ppg / psi, "ppg/psi"},
      {1395, ppg / (psi * psi), "ppg/psi2"}, {1396, ppg / degF, "ppg/F"}, {1397, ppg / (degF * psi), "ppg/(F psi)"},
      {1398, ppg / (degF * psi * psi), "ppg/(F psi2)"},
      // acceleration (the module's g), angular acceleration, count, permeability
      {412, 1, "m/s2"}, {413, 9.81, "G"}, {1372, ft, "ft/s2"}, {1373, 9.81, "G"}, {414, 1, "rad/s2"},
      {415, 2 * pi, "Hz/s"}, {1374, 1, "rad/s2"}, {1375, 2 * pi, "Hz/s"}, {417, 1, "count"}, {418, 100, "hundreds"},
      {419, 1000, "thousands"}, {420, 1e6, "millions"}, {1377, 1, "count"}, {1378, 100, "hundreds"},
      {1379, 1000, "thousands"}, {1390, 1e6, "millions"}, {421, darcy, "darcy"}, {1391, darcy, "darcy"},
      // speed per flow rate (rpm per L/min internal), heat transfer coefficient
      {422, 1, "rpm/lpm"}, {423, 0.001, "rpm/(m3/min)"}, {1392, 1 / (gal * 1000), "rpm/gpm"}, {424, 1, "W/(K m2)"},
      {1393, 1, "W/(K m2)"},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(GetUnitSIFactor(c.Unit) / c.Definition, 1.0, 1e-6) << c.Unit << " " << c.What;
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
