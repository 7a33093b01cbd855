#pragma once
// The numbered texts of the pneumatics and their formatting.

#include <string>

namespace zq::modules::pneumatics {

// "%s: a rigid chamber needs a positive volume and a positive absolute start
// pressure."
inline constexpr int TextRigidChamberWithoutAir = 92641;
// "%s: this kind of pneumatic element is not computed in a run."
inline constexpr int TextElementNotComputed = 92642;
// "%s: a dynamic pneumatic line is integrated only with the Park or the
// Gear 2 method."
inline constexpr int TextDynamicLineNeedsPark = 92644;

// "%s: the air spring is joined to more than one enabled pneumatic system."
inline constexpr int TextAirSpringInTwoSystems = 2286;

// Text N with its one argument (the text and the argument when the text
// takes none or is missing).
std::string TextWithArgument(int N, const std::string& Argument);

}  // namespace zq::modules::pneumatics
