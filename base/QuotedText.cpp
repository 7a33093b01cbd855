/*
 * Puts outer quotes around values that hold a separator or a quote, and takes them off again.
 */
#include "base/QuotedText.h"

namespace zq::base {

std::string QuoteIfCutting(std::string_view Text) {
  if (Text.find_first_of(";\"'") == std::string_view::npos) return std::string(Text);
  std::string r;
  r.reserve(Text.size() + 2);
  r += '"';
  // The text a;"b" becomes "a;'b'", so no inner quote ends the value early.
  for (char c : Text) r += c == '"' ? '\'' : c;
  r += '"';
  return r;
}

std::string UnquoteWhole(std::string_view Text) {
  if (Text.size() >= 2 && Text.front() == '"' && Text.back() == '"' &&
      Text.substr(1, Text.size() - 2).find('"') == std::string_view::npos)
    return std::string(Text.substr(1, Text.size() - 2));
  return std::string(Text);
}

}  // namespace zq::base
