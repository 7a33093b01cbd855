#pragma once
// Text helpers over UTF-8 strings. Positions are 1-based where the name says
// so (Pos, Copy, Delete), as the program's algorithms count them.

#include <string>
#include <string_view>
#include <vector>

namespace zq {

// Characters at or below the blank (controls included) are trimmed.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// ASCII case mapping; other characters are left as they are.
std::string LowerCase(std::string_view s);
std::string UpperCase(std::string_view s);
// Case mapping of letters beyond ASCII as well (Latin, Greek, Cyrillic).
std::string AnsiLowerCase(std::string_view s);
std::string AnsiUpperCase(std::string_view s);

bool SameText(std::string_view a, std::string_view b);      // ASCII case ignored
bool AnsiSameText(std::string_view a, std::string_view b);  // any case ignored
bool StartsText(std::string_view prefix, std::string_view s);
bool StartsStr(std::string_view prefix, std::string_view s);
bool EndsStr(std::string_view suffix, std::string_view s);

// 1-based position of sub in s from 1-based Offset, 0 when absent.
int Pos(std::string_view sub, std::string_view s, int Offset = 1);
// Count characters from 1-based Index; out-of-range parts are clipped.
std::string Copy(std::string_view s, int Index, int Count);
void Delete(std::string& s, int Index, int Count);
void Insert(std::string_view sub, std::string& s, int Index);

std::string StringReplaceAll(std::string_view s, std::string_view from, std::string_view to,
                             bool IgnoreCase = false);
std::string StringOfChar(char c, int Count);
std::vector<std::string> SplitString(std::string_view s, char Delimiter);

// UTF-8 helpers.
std::u32string Utf8ToUtf32(std::string_view s);  // invalid bytes map to U+FFFD
std::string Utf32ToUtf8(std::u32string_view s);
void AppendUtf8(std::string& out, char32_t c);
int Utf8Length(std::string_view s);  // number of code points

char32_t UnicodeLower(char32_t c);
char32_t UnicodeUpper(char32_t c);

}  // namespace zq
