#include "base/LocalisedStrings.h"

#include "platform/rtl/Strings.h"

namespace zq::base {

// The string file is not read yet: every lookup gives an empty text.

std::string PrepareLocalisedText(std::string_view Stored) {
  std::string s(Stored);
  if (s.empty()) return s;
  if (s.front() == '"') s.erase(0, 1);
  if (!s.empty() && s.back() == '"') s.pop_back();
  return StringReplaceAll(s, "\\n", "\r\n");
}

std::string LocalisedStrings(int N) { return {}; }

bool IsRussianInterface() { return LowerCase(LocalisedStrings(1)) != "distance"; }

void LoadLocalisedStrings() {}
void FreeLocalisedStrings() {}

}  // namespace zq::base
