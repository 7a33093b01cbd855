#include "shell/editor/PathText.h"

#include <algorithm>
#include <vector>

namespace zq::shell {

namespace {

const std::string Ellipsis = "\u2026";

bool IsSeparator(char C) { return C == '/' || C == '\\'; }

// The number of bytes of the UTF-8 character that starts at I.
size_t CharLength(const std::string& S, size_t I) {
  const auto c = static_cast<unsigned char>(S[I]);
  const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  return std::min(n, S.size() - I);
}

// The text cut in its middle: as many characters kept from the start and
// the end (the end one ahead) as fit with "…" between them.
std::string CutInside(const std::string& Text, int Width, const TTextWidth& TextWidth) {
  std::vector<size_t> starts;  // byte offsets of the characters
  for (size_t i = 0; i < Text.size(); i += CharLength(Text, i)) starts.push_back(i);
  const size_t n = starts.size();
  // Keep k characters in all, k from the most down; the first that fits wins.
  for (size_t k = n; k-- > 0;) {
    const size_t tail = (k + 1) / 2, head = k - tail;
    const std::string s = Text.substr(0, head < n ? starts[head] : Text.size()) + Ellipsis +
                          Text.substr(tail > 0 ? starts[n - tail] : Text.size());
    if (TextWidth(s) <= Width) return s;
  }
  return Ellipsis;
}

}  // namespace

std::string ElidePathMiddle(const std::string& Path, int Width, const TTextWidth& TextWidth) {
  if (Path.empty() || TextWidth(Path) <= Width) return Path;
  // The components, each with the separator that ends it; a leading
  // separator belongs to the first one.
  std::vector<std::string> parts;
  std::string part;
  for (char c : Path) {
    part += c;
    if (IsSeparator(c) && part.size() > 1) {
      parts.push_back(part);
      part.clear();
    }
  }
  if (!part.empty()) parts.push_back(part);
  const size_t n = parts.size();
  if (n >= 3) {
    // The first component stays, then as many of the last ones as fit.
    const char sep = parts[0].back();
    for (size_t tail = n - 2; tail >= 1; --tail) {
      std::string s = parts[0] + Ellipsis + sep;
      for (size_t i = n - tail; i < n; ++i) s += parts[i];
      if (TextWidth(s) <= Width) return s;
    }
  }
  if (n >= 2) {
    const std::string s = Ellipsis + parts[n - 2].back() + parts[n - 1];
    if (TextWidth(s) <= Width) return s;
  }
  return CutInside(Path, Width, TextWidth);
}

}  // namespace zq::shell
