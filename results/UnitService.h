#pragma once
// The unit service the descriptors show their values through: the factor
// from SI to the selected unit of a dimension and that unit's caption. Unit
// system 1 selects the SI unit, 2 the imperial one, 3 the user's active unit
// of the dimension. Until the unit tables are built every factor is 1 and
// every caption the SI one.

#include <cstdint>
#include <string>

namespace zq::results {

double UnitFactor(int UnitSystem, int32_t Dimension, int32_t UnitsInSi, int32_t UnitsInImp);
std::string UnitCaption(int UnitSystem, int32_t Dimension, int32_t UnitsInSi, int32_t UnitsInImp);
// Puts the unit codes of a dimension in their ranges.
void VerifyDimensionAndUnits(int32_t& Dimension, int32_t& UnitsInSi, int32_t& UnitsInImp);

}  // namespace zq::results
