#pragma once
// What the ballast windows share: placing a control, the conversion of a
// typed number and the number texts they show.
#include <string>
#include <string_view>

#include "platform/ui/Controls.h"
#include "platform/ui/NewControl.h"

namespace zq::modules::ballast::ui_detail {

using ui::NewControl;

// The runtime's decimal conversion of a typed text: leading blanks, an
// optional sign, digits with '.' as the decimal point and an optional
// exponent; anything else fails.
bool ReadNumber(std::string_view Text, double& Value);
// A whole number with leading blanks allowed.
bool ReadInteger(std::string_view Text, int& Value);
// The leading number of a text (0 when it has none).
double LeadingNumber(std::string_view Text);

// The shortest exact text (up to 15 significant digits).
std::string ExactText(double Value);
// The general format with Digits significant digits.
std::string GeneralText(double Value, int Digits);

}  // namespace zq::modules::ballast::ui_detail
