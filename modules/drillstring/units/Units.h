#pragma once
// Units of measure of the drill-string module. Every physical value is held
// in one nominal (mostly SI) unit per quantity and shown in the unit the
// user chose: unit system 1 (SI), 2 (imperial) or 3 (the user's own unit per
// dimension, from a unit settings object). Dimensions and units are integer
// codes; their properties come from the constant tables of UnitTable.def.

#include <string>
#include <vector>

#include "platform/rtl/FloatFormat.h"

namespace zq::modules::drillstring {

class TUnitSettings;
class TCategoryUnit;

// The unit systems.
inline constexpr int usSI = 1;
inline constexpr int usImperial = 2;
inline constexpr int usCustom = 3;

// Codes 0 .. 998 are SI units (system 1), 1000 .. 1999 imperial (system 2).
bool IsUnitOfSystem(int Unit, int System);
// In the dimension's unit list; false for a dimension without one.
bool IsUnitOfDimension(int Unit, int Dimension);
// The unit list of a dimension, in the tables' order (empty without one).
const std::vector<int>& GetDimensionUnitList(int Dimension);
// The dimensions of the tables, in their order.
const std::vector<int>& GetDimensionCodes();
// The dimensions whose unit list the unit categories offer.
bool DimensionHasCategoryList(int Dimension);
// The localised string number of the dimension's name (183040 for one
// without a name of its own or an unknown code).
int GetDimensionNameNumber(int Dimension);
std::string GetDimensionName(int Dimension);
// The dimensions of the unit settings' categories, in their order.
const std::vector<int>& GetSettingsDimensions();

// Empty caption, factor 1 and format 7/3 for a code in no table.
std::string GetUnitCaptionByCode(int Unit);
double GetUnitSIFactor(int Unit);
void GetUnitDisplayFormat(int Unit, int& Precision, int& Digits);
bool IsKnownUnit(int Unit);

// The SI default for system 1, the imperial default for 2; -1 otherwise or
// for a dimension without defaults.
int GetDefaultUnit(int Dimension, int System);
void GetDimensionUnits(int Dimension, int& SIUnit, int& ImperialUnit);
int GetNominalUnit(int Dimension);
std::string GetNominalUnitCaption(int Dimension);

inline bool UnitConversionAllowed() { return true; }
inline bool UnitConversionAllowedFor(int, int) { return UnitConversionAllowed(); }

// The category of the dimension in Settings, or in the global unit settings
// when Settings is none; none when there is no settings object or no such
// category.
TCategoryUnit* GetDimensionCategory(int Dimension, const TUnitSettings* Settings);

// The selected unit of a call: the SI unit in system 1 (and -1), the
// imperial unit in system 2, the active unit of the dimension's category in
// system 3 (the SI unit without one); -2 for any other system.
int GetSelectedUnit(int System, int Dimension, int SIUnit, int ImperialUnit, const TUnitSettings* Settings);

std::string GetUnitCaption(int System, int Dimension, int SIUnit, int ImperialUnit, const TUnitSettings* Settings);
double GetUnitToSIFactor(int System, int Dimension, int SIUnit, int ImperialUnit, const TUnitSettings* Settings);
double GetSIToUnitFactor(int System, int Dimension, int SIUnit, int ImperialUnit, const TUnitSettings* Settings);
// Temperatures (dimension 25) with their offsets: K, °C and °F.
double ConvertFromSI(double Value, int System, int Dimension, int SIUnit, int ImperialUnit,
                     const TUnitSettings* Settings);
double ConvertToSI(double Value, int System, int Dimension, int SIUnit, int ImperialUnit,
                   const TUnitSettings* Settings);
// The SI value in the selected unit, written in Format (general, exponent,
// fixed) with the unit's precision and digits; '.' always.
std::string FormatValueInUnit(double Value, TFloatFormat Format, int System, int Dimension, int SIUnit,
                              int ImperialUnit, const TUnitSettings* Settings);

}  // namespace zq::modules::drillstring
