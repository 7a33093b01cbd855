/*
 * Searches, cuts and converts UTF-8 text held in byte strings. Positions and counts are in bytes,
 * so Copy or Delete can cut through a character of several bytes. The ASCII case functions leave
 * bytes from 0x80 up alone and keep the length. The Ansi ones decode to code points, map each by
 * fixed ranges and encode again, which can change the length.
 */
#include "platform/rtl/Strings.h"

#include <algorithm>

namespace zq {

// Without the cast, bytes from 0x80 up would be negative where char is signed, and the ends of
// UTF-8 words would be trimmed away.
static bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsTrimmed(s[b])) ++b;
  while (e > b && IsTrimmed(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

std::string TrimLeft(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && IsTrimmed(s[b])) ++b;
  return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && IsTrimmed(s[e - 1])) --e;
  return std::string(s.substr(0, e));
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return r;
}

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return r;
}

char32_t UnicodeLower(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;               // Latin-1
  if (c >= 0x100 && c <= 0x17F) {                                         // Latin Extended-A
    // In these two runs the capital has the odd code, so 0x139 becomes 0x13A.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 1) ? c + 1 : c;
    // The parity rule would pair these with unrelated letters, so they map to themselves.
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    return (c % 2 == 0) ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;              // Greek
  if (c >= 0x410 && c <= 0x42F) return c + 32;                            // Cyrillic basic
  if (c >= 0x400 && c <= 0x40F) return c + 80;                            // Cyrillic Ѐ..Џ
  if (c >= 0x460 && c <= 0x4FF && c % 2 == 0 && !(c >= 0x482 && c <= 0x489)) return c + 1;
  return c;
}

char32_t UnicodeUpper(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  // The capital of this letter lies outside Latin-1, so subtracting 32 does not reach it.
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 0) ? c - 1 : c;
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    return (c % 2 == 1) ? c - 1 : c;
  }
  // The final sigma 0x3C2 is left as it is, since 32 below it lies the unassigned 0x3A2.
  if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return c - 32;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  if (c >= 0x461 && c <= 0x4FF && c % 2 == 1 && !(c >= 0x482 && c <= 0x489)) return c - 1;
  return c;
}

static std::string MapCase(std::string_view s, char32_t (*f)(char32_t)) {
  // Pure ASCII text is mapped byte by byte, without the round trip through UTF-32.
  bool ascii = std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    std::string r(s);
    for (char& c : r) c = char(f(static_cast<unsigned char>(c)));
    return r;
  }
  // Invalid bytes come back from this round trip as U+FFFD, so the result may differ from s in
  // more than case.
  std::u32string u = Utf8ToUtf32(s);
  for (char32_t& c : u) c = f(c);
  return Utf32ToUtf8(u);
}

std::string AnsiLowerCase(std::string_view s) { return MapCase(s, UnicodeLower); }
std::string AnsiUpperCase(std::string_view s) { return MapCase(s, UnicodeUpper); }

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x + 32);
    if (y >= 'A' && y <= 'Z') y = char(y + 32);
    if (x != y) return false;
  }
  return true;
}

bool AnsiSameText(std::string_view a, std::string_view b) { return AnsiLowerCase(a) == AnsiLowerCase(b); }

bool StartsText(std::string_view prefix, std::string_view s) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}
// substr clips at the end of s, so a shorter s simply compares unequal.
bool StartsStr(std::string_view prefix, std::string_view s) { return s.substr(0, prefix.size()) == prefix; }
bool EndsStr(std::string_view suffix, std::string_view s) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

int Pos(std::string_view sub, std::string_view s, int Offset) {
  if (sub.empty() || Offset < 1 || size_t(Offset) > s.size()) return 0;
  // Converts to 0-based and back: for "b" in "abcb" from Offset 3, the search starts at 2, finds 3
  // and returns 4.
  size_t p = s.find(sub, size_t(Offset - 1));
  return p == std::string_view::npos ? 0 : int(p) + 1;
}

std::string Copy(std::string_view s, int Index, int Count) {
  // Count is not shortened when Index is raised, so Copy("abc", 0, 2) gives "ab". Delete below
  // does nothing for such an Index.
  if (Index < 1) Index = 1;
  if (Count <= 0 || size_t(Index) > s.size()) return {};
  return std::string(s.substr(size_t(Index - 1), size_t(Count)));
}

void Delete(std::string& s, int Index, int Count) {
  if (Index < 1 || Count <= 0 || size_t(Index) > s.size()) return;
  s.erase(size_t(Index - 1), size_t(Count));
}

void Insert(std::string_view sub, std::string& s, int Index) {
  if (Index < 1) Index = 1;
  // An Index beyond the end appends.
  if (size_t(Index) > s.size() + 1) Index = int(s.size()) + 1;
  s.insert(size_t(Index - 1), sub);
}

std::string StringReplaceAll(std::string_view s, std::string_view from, std::string_view to, bool IgnoreCase) {
  // An empty needle would match at every position without moving i, and the loop would not end.
  if (from.empty()) return std::string(s);
  std::string hay = IgnoreCase ? AnsiLowerCase(s) : std::string(s);
  std::string needle = IgnoreCase ? AnsiLowerCase(from) : std::string(from);
  if (hay.size() != s.size()) {  // case mapping changed byte lengths: fall back to exact
    hay = std::string(s);
    needle = std::string(from);
  }
  std::string r;
  size_t i = 0;
  for (;;) {
    size_t p = hay.find(needle, i);
    if (p == std::string::npos) break;
    // Matches are sought in hay, but the text kept is cut from s, so it retains its own case.
    r.append(s.substr(i, p - i));
    r.append(to);
    // Goes on behind the match, so replaced text is not searched again: "a" to "aa" turns "aba"
    // into "aabaa".
    i = p + needle.size();
  }
  r.append(s.substr(i));
  return r;
}

std::string StringOfChar(char c, int Count) { return Count > 0 ? std::string(size_t(Count), c) : std::string(); }

// Gives one part more than there are delimiters: "" yields one empty string, "a," yields "a" and
// "".
std::vector<std::string> SplitString(std::string_view s, char Delimiter) {
  std::vector<std::string> r;
  size_t i = 0;
  for (;;) {
    size_t p = s.find(Delimiter, i);
    if (p == std::string_view::npos) {
      r.emplace_back(s.substr(i));
      return r;
    }
    r.emplace_back(s.substr(i, p - i));
    i = p + 1;
  }
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    // The lead byte carries the top bits and each following byte six more: 0xE9 becomes C3 A9.
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

std::u32string Utf8ToUtf32(std::string_view s) {
  std::u32string r;
  r.reserve(s.size());
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    int extra;
    if (c < 0x80) { cp = c; extra = 0; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
    else { r += U'\uFFFD'; ++i; continue; }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + size_t(k) >= n) { ok = false; break; }
      unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
      if ((cc & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (cc & 0x3F);
    }
    // A broken or cut-off sequence gives one U+FFFD and skips only its first byte, so a valid
    // character after it survives: E2 41 decodes to U+FFFD and "A".
    if (!ok) { r += U'\uFFFD'; ++i; continue; }
    r += cp;
    i += size_t(extra) + 1;
  }
  return r;
}

std::string Utf32ToUtf8(std::u32string_view s) {
  std::string r;
  r.reserve(s.size());
  for (char32_t c : s) AppendUtf8(r, c);
  return r;
}

int Utf8Length(std::string_view s) {
  int n = 0;
  // Continuation bytes have the form 10xxxxxx and are not counted, so C3 A9 counts as one.
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace zq
