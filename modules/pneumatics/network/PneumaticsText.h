#pragma once
// The numbered texts of the pneumatics and their formatting.

#include <string>
#include <vector>

namespace zq::modules::pneumatics {

// "%s: a rigid chamber needs a positive volume and a positive absolute start
// pressure."
inline constexpr int TextRigidChamberWithoutAir = 92641;
// "%s: this kind of pneumatic element is not computed in a run."
inline constexpr int TextElementNotComputed = 92642;
// "%s: a dynamic pneumatic line is integrated only with the Park or the
// Gear 2 method."
inline constexpr int TextDynamicLineNeedsPark = 92644;

// "The file %s is not found." (a valve or compressor model's file)
inline constexpr int TextFileNotFound = 40021;
// "The compressor %s has no model." / "The height-control valve %s has no
// model." / "... has no handle variable."
inline constexpr int TextCompressorWithoutModel = 2457;
inline constexpr int TextValveWithoutModel = 2458;
inline constexpr int TextValveWithoutHandle = 2459;

// "%s: the air spring is joined to more than one enabled pneumatic system."
inline constexpr int TextAirSpringInTwoSystems = 2286;

// Text N with its one argument (the text and the argument when the text
// takes none or is missing).
std::string TextWithArgument(int N, const std::string& Argument);

}  // namespace zq::modules::pneumatics
