/*
 * Typed text loses its leading blanks and tabs, then goes to the runtime's conversions; numbers
 * become text through its formatters.
 */
#include "modules/ballast/ui/WindowHelpers.h"

#include "platform/rtl/Numbers.h"

namespace zq::modules::ballast::ui_detail {

namespace {
std::string_view SkipLeadingBlanks(std::string_view Text) {
  size_t i = 0;
  while (i < Text.size() && (Text[i] == ' ' || Text[i] == '\t')) ++i;
  // A text of blanks alone gives an empty view; the view shares the caller's characters.
  return Text.substr(i);
}
}  // namespace

bool ReadNumber(std::string_view Text, double& Value) {
  double v = 0;
  // Value stays untouched on failure, so the caller keeps its old number.
  if (!TryTextToFloat(SkipLeadingBlanks(Text), v)) return false;
  Value = v;
  return true;
}

bool ReadInteger(std::string_view Text, int& Value) {
  int32_t v = 0;
  if (!TryStrToInt(SkipLeadingBlanks(Text), v)) return false;
  Value = v;
  return true;
}

double LeadingNumber(std::string_view Text) {
  double v = 0;
  // Trailing text is tolerated here: "12abc" gives 12, which ReadNumber refuses.
  return ParseFloatPrefix(SkipLeadingBlanks(Text), v) > 0 ? v : 0;
}

std::string ExactText(double Value) { return FloatToStr(Value); }

std::string GeneralText(double Value, int Digits) { return FloatToStrGeneral(Value, Digits); }

}  // namespace zq::modules::ballast::ui_detail
