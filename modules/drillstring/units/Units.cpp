/*
 * Answers questions about dimensions and units from constant tables and converts values between
 * the SI unit and the selected one. The lookup maps are built from the tables on first use and do
 * not change afterwards. A conversion first settles which unit the system number selects, if need
 * be through the unit settings, then applies that unit's factor. Temperature takes its own path
 * because its scales differ by an offset as well. Unknown codes fall back to neutral values
 * instead of raising errors.
 */
#include "modules/drillstring/units/Units.h"

#include <map>
#include <numbers>

#include "base/LocalisedStrings.h"
#include "modules/drillstring/units/UnitSettings.h"

namespace zq::modules::drillstring {

namespace {

constexpr double kPi = std::numbers::pi;
// The exact definitions the imperial factors of the tables are built from.
constexpr double kFt = 0.3048, kIn = 0.0254, kLbm = 0.45359237, kG0 = 9.80665, kLbf = kLbm * kG0,
                 kGal = 3.785411784e-3, kBtu = 1055.05585262, kDegF = 5.0 / 9;
// Each is the size of one imperial unit in SI: kPsi is about 6894.76 Pa, kPpg about 119.83 kg/m3
// and kHp about 745.7 W.
constexpr double kPsi = kLbf / (kIn * kIn), kPpg = kLbm / kGal, kHp = 550 * kFt * kLbf;

struct TDimensionRow {
  int Code, Name, SI, Imperial, Nominal;
  bool CategoryList;
  // Above 0 it ranks the dimension among the settings categories; 0 or less keeps the dimension
  // out of them.
  int SettingsPosition;
};

struct TUnitRow {
  int Dimension, Code;
  const char* Caption;
  // Multiplying by it turns a value in this unit into the SI value; dividing goes the other way.
  double Factor;
  int Precision, Digits;
};

// The same table file is included twice. Here UNIT expands to nothing and only the dimension rows
// remain; the next array does the reverse. Both macros must be defined each time and undefined
// afterwards.
constexpr TDimensionRow kDimensions[] = {
#define DIMENSION(code, name, si, imperial, nominal, list, position) {code, name, si, imperial, nominal, list, position},
#define UNIT(dimension, code, caption, factor, precision, digits)
#include "modules/drillstring/units/UnitTable.def"
#undef DIMENSION
#undef UNIT
};

constexpr TUnitRow kUnits[] = {
#define DIMENSION(code, name, si, imperial, nominal, list, position)
#define UNIT(dimension, code, caption, factor, precision, digits) {dimension, code, caption, factor, precision, digits},
#include "modules/drillstring/units/UnitTable.def"
#undef DIMENSION
#undef UNIT
};

// Indexes over the two arrays. The maps hold pointers to the rows, which stay valid because the
// arrays are static.
struct TTables {
  std::map<int, const TDimensionRow*> Dimensions;
  std::map<int, const TUnitRow*> Units;  // first appearance
  std::map<int, std::vector<int>> Lists;
  std::vector<int> DimensionCodes;
  std::vector<int> SettingsDimensions;
  TTables() {
    // The map sorts by position, so the settings order follows SettingsPosition and not the order
    // of the rows. Positions need not be consecutive, but they must differ, as a repeated one
    // replaces the earlier dimension.
    std::map<int, int> positions;
    for (const TDimensionRow& d : kDimensions) {
      Dimensions[d.Code] = &d;
      DimensionCodes.push_back(d.Code);
      // Creates an empty list, so that the unit loop below finds an entry for each known
      // dimension. This is why the dimensions have to be read first.
      Lists[d.Code];
      if (d.SettingsPosition > 0) positions[d.SettingsPosition] = d.Code;
    }
    for (auto& [pos, code] : positions) SettingsDimensions.push_back(code);
    for (const TUnitRow& u : kUnits) {
      // emplace keeps the row already there, so a code listed under several dimensions takes its
      // caption, factor and format from its first row, while each of those dimensions still lists
      // it.
      Units.emplace(u.Code, &u);
      auto l = Lists.find(u.Dimension);
      if (l != Lists.end()) l->second.push_back(u.Code);
    }
  }
};

const TTables& Tables() {
  // Built on the first call, which makes the tables usable even while other static objects are
  // being initialised.
  static const TTables t;
  return t;
}

const TUnitRow* UnitRow(int Unit) {
  auto& u = Tables().Units;
  auto i = u.find(Unit);
  return i == u.end() ? nullptr : i->second;
}

const TDimensionRow* DimensionRow(int Dimension) {
  auto& d = Tables().Dimensions;
  auto i = d.find(Dimension);
  return i == d.end() ? nullptr : i->second;
}

// "@N" stands for the localised string N.
std::string ExpandCaption(const char* Caption) {
  std::string r;
  for (const char* p = Caption; *p;) {
    // A caption "@12/@7" becomes string 12, a slash and string 7. An '@' with no digit behind it
    // is copied as it is; looking at p[1] is within bounds, since at worst it is the terminating
    // zero.
    if (*p == '@' && p[1] >= '0' && p[1] <= '9') {
      int n = 0;
      ++p;
      while (*p >= '0' && *p <= '9') n = n * 10 + (*p++ - '0');
      r += base::LocalisedStrings(n);
    } else {
      r += *p++;
    }
  }
  return r;
}

}  // namespace

// Code 999 belongs to neither system, and system 3 has no codes of its own, so it gives false.
bool IsUnitOfSystem(int Unit, int System) {
  return (System == usSI && Unit >= 0 && Unit <= 998) || (System == usImperial && Unit >= 1000 && Unit <= 1999);
}

const std::vector<int>& GetDimensionUnitList(int Dimension) {
  static const std::vector<int> none;
  auto& l = Tables().Lists;
  auto i = l.find(Dimension);
  return i == l.end() ? none : i->second;
}

bool IsUnitOfDimension(int Unit, int Dimension) {
  for (int u : GetDimensionUnitList(Dimension))
    if (u == Unit) return true;
  return false;
}

const std::vector<int>& GetDimensionCodes() { return Tables().DimensionCodes; }
const std::vector<int>& GetSettingsDimensions() { return Tables().SettingsDimensions; }

bool DimensionHasCategoryList(int Dimension) {
  const TDimensionRow* d = DimensionRow(Dimension);
  return d && d->CategoryList;
}

int GetDimensionNameNumber(int Dimension) {
  const TDimensionRow* d = DimensionRow(Dimension);
  return d ? d->Name : 183040;
}

std::string GetDimensionName(int Dimension) { return base::LocalisedStrings(GetDimensionNameNumber(Dimension)); }

std::string GetUnitCaptionByCode(int Unit) {
  const TUnitRow* u = UnitRow(Unit);
  return u ? ExpandCaption(u->Caption) : std::string();
}

double GetUnitSIFactor(int Unit) {
  const TUnitRow* u = UnitRow(Unit);
  return u ? u->Factor : 1.0;
}

// Both outputs are set even for an unknown code, so callers need not initialise them.
void GetUnitDisplayFormat(int Unit, int& Precision, int& Digits) {
  const TUnitRow* u = UnitRow(Unit);
  Precision = u ? u->Precision : 7;
  Digits = u ? u->Digits : 3;
}

bool IsKnownUnit(int Unit) { return UnitRow(Unit) != nullptr; }

int GetDefaultUnit(int Dimension, int System) {
  const TDimensionRow* d = DimensionRow(Dimension);
  if (!d) return -1;
  if (System == usSI) return d->SI;
  if (System == usImperial) return d->Imperial;
  return -1;
}

void GetDimensionUnits(int Dimension, int& SIUnit, int& ImperialUnit) {
  SIUnit = GetDefaultUnit(Dimension, usSI);
  ImperialUnit = GetDefaultUnit(Dimension, usImperial);
}

int GetNominalUnit(int Dimension) {
  const TDimensionRow* d = DimensionRow(Dimension);
  return d ? d->Nominal : -1;
}

std::string GetNominalUnitCaption(int Dimension) {
  int u = GetNominalUnit(Dimension);
  return u == -1 ? std::string() : GetUnitCaptionByCode(u);
}

// The category returned still belongs to the settings object; a change made through it changes
// those settings.
TCategoryUnit* GetDimensionCategory(int Dimension, const TUnitSettings* Settings) {
  const TUnitSettings* s = Settings ? Settings : GlobalUnitSettings;
  return s ? s->CategoryByIndex(Dimension) : nullptr;
}

int GetSelectedUnit(int System, int Dimension, int SIUnit, int ImperialUnit, const TUnitSettings* Settings) {
  switch (System) {
    case -1:
    case usSI: return SIUnit;
    case usImperial: return ImperialUnit;
    case usCustom: {
      TCategoryUnit* c = GetDimensionCategory(Dimension, Settings);
      // The active unit may be -1 when nothing is chosen. It is passed on as it is, and only a
      // missing category falls back to the SI unit.
      return c ? c->ActiveUnit : SIUnit;
    }
    default: return -2;
  }
}

std::string GetUnitCaption(int System, int Dimension, int SIUnit, int ImperialUnit, const TUnitSettings* Settings) {
  if (!UnitConversionAllowedFor(System, Dimension)) return {};
  int u = GetSelectedUnit(System, Dimension, SIUnit, ImperialUnit, Settings);
  return u == -2 ? std::string() : GetUnitCaptionByCode(u);
}

double GetUnitToSIFactor(int System, int Dimension, int SIUnit, int ImperialUnit, const TUnitSettings* Settings) {
  // Systems outside 1 to 3 leave the value unscaled. That includes -1, for which GetUnitCaption
  // still gives the caption of the SI unit.
  if (!UnitConversionAllowedFor(System, Dimension) || System < 1 || System > 3) return 1;
  return GetUnitSIFactor(GetSelectedUnit(System, Dimension, SIUnit, ImperialUnit, Settings));
}

double GetSIToUnitFactor(int System, int Dimension, int SIUnit, int ImperialUnit, const TUnitSettings* Settings) {
  // Taking the reciprocal keeps both directions consistent: with a factor of 0.3048, 10 becomes
  // 3.048 in SI and 3.048 becomes 10 again. A table factor must therefore not be 0.
  return 1 / GetUnitToSIFactor(System, Dimension, SIUnit, ImperialUnit, Settings);
}

namespace {

constexpr int kTemperature = 25;

}  // namespace

double ConvertFromSI(double Value, int System, int Dimension, int SIUnit, int ImperialUnit,
                     const TUnitSettings* Settings) {
  if (!UnitConversionAllowedFor(System, Dimension)) return Value;
  // A single factor cannot express an offset, so temperatures are handled before the general path.
  // Units not named in the switch pass through unchanged.
  if (Dimension == kTemperature) {
    if (System < 1 || System > 3) return Value;
    switch (GetSelectedUnit(System, Dimension, SIUnit, ImperialUnit, Settings)) {
      case 191: return Value + 273.15;
      // 100 °C gives 100 * 9 / 5 + 32 = 212 °F. ConvertToSI holds the inverse, and the two
      // switches must cover the same codes.
      case 1151: return Value * 9 / 5 + 32;
      default: return Value;
    }
  }
  return Value * GetSIToUnitFactor(System, Dimension, SIUnit, ImperialUnit, Settings);
}

double ConvertToSI(double Value, int System, int Dimension, int SIUnit, int ImperialUnit,
                   const TUnitSettings* Settings) {
  if (!UnitConversionAllowedFor(System, Dimension)) return Value;
  if (Dimension == kTemperature) {
    if (System < 1 || System > 3) return Value;
    switch (GetSelectedUnit(System, Dimension, SIUnit, ImperialUnit, Settings)) {
      case 191: return Value - 273.15;
      // The offset comes off before scaling: 68 °F gives 36 * 5 / 9 = 20 °C.
      case 1151: return (Value - 32) * 5 / 9;
      default: return Value;
    }
  }
  return Value * GetUnitToSIFactor(System, Dimension, SIUnit, ImperialUnit, Settings);
}

std::string FormatValueInUnit(double Value, TFloatFormat Format, int System, int Dimension, int SIUnit,
                              int ImperialUnit, const TUnitSettings* Settings) {
  // ConvertFromSI selects the unit again from the same arguments, so the number and its display
  // format belong to the same unit.
  int unit = GetSelectedUnit(System, Dimension, SIUnit, ImperialUnit, Settings);
  int p = 7, d = 3;
  GetUnitDisplayFormat(unit, p, d);
  return FloatToStrF(ConvertFromSI(Value, System, Dimension, SIUnit, ImperialUnit, Settings), Format, p, d);
}

}  // namespace zq::modules::drillstring
