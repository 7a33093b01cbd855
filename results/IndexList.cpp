/*
 * Turns a typed index list into a vector of integers and breaks hint text into lines.
 * ParseIndexList eats its own copy of the text from the front: ParseLeadingInteger takes a number,
 * then the separator behind it decides whether the next number is a new item or the end of a
 * range. The range flag carries that decision into the next turn of the loop.
 */
#include "results/IndexList.h"

namespace zq::results {

namespace {

void TrimLeft(std::string& S) {
  size_t i = 0;
  while (i < S.size() && S[i] == ' ') ++i;
  S.erase(0, i);
}

}  // namespace

void ParseLeadingInteger(std::string& S, int& Value, int& Err) {
  Value = 0;
  Err = 0;
  TrimLeft(S);
  if (S.empty()) {
    Err = 1;
    return;
  }
  bool negative = false;
  if (S.front() == '-') {
    negative = true;
    S.erase(0, 1);
    if (S.empty()) {
      Err = 1;
      return;
    }
  }
  if (S.front() == '+') {
    if (negative) {
      Err = 1;
      return;
    }
    S.erase(0, 1);
  }
  size_t taken = 0;
  int value = 0;
  while (taken < S.size() && S[taken] >= '0' && S[taken] <= '9') {
    const int next = value * 10 + (S[taken] - '0');
    // Tested before the digit is accepted, so value stays in range: "40000" stops at 4000 and
    // leaves "0", which ParseIndexList refuses as a separator with code 1.
    if (next > 32767) break;
    value = next;
    ++taken;
  }
  if (taken == 0) {
    Err = 1;
    return;
  }
  S.erase(0, taken);
  TrimLeft(S);
  Value = negative ? -value : value;
}

void ParseIndexList(const std::string& Text, std::vector<int>& Indices, int MaxCount, int& Count, int& Code) {
  Count = 0;
  if (MaxCount <= 0) {
    Code = 3;
    return;
  }
  std::string s = Text;
  TrimLeft(s);
  if (s.empty()) {
    Code = 1;
    return;
  }
  Indices.assign(10, 0);
  const auto append = [&](int v) {
    if (size_t(Count) == Indices.size()) Indices.resize(Indices.size() * 2);
    Indices[size_t(Count++)] = v;
  };
  bool range = false;
  for (;;) {
    int value = 0, err = 0;
    ParseLeadingInteger(s, value, err);
    if (err != 0) {
      if (s.empty() && !range) {
        Indices.resize(size_t(Count));
        Code = 0;
      } else {
        Code = 1;
      }
      return;
    }
    if (!range) {
      if (Count == MaxCount) {
        Code = 2;
        return;
      }
      append(value);
    } else {
      // The start of the range is already stored, so the loop appends from one step beyond it:
      // "5-3" adds 4 and 3 after the 5, "4-4" adds nothing.
      const int last = Indices[size_t(Count - 1)];
      const int step = value >= last ? 1 : -1;
      for (int v = last; v != value;) {
        v += step;
        if (Count == MaxCount) {
          Code = 2;
          return;
        }
        append(v);
      }
      range = false;
    }
    TrimLeft(s);
    if (s.empty()) {
      Indices.resize(size_t(Count));
      Code = 0;
      return;
    }
    const char c = s.front();
    if (c == ',') {
      s.erase(0, 1);
      TrimLeft(s);
      if (s.empty()) {
        Indices.resize(size_t(Count));
        Code = 0;
        return;
      }
      continue;
    }
    // A range after a negative number needs "..": "-3-5" ends with code 1, "-3..5" is accepted.
    if (c == '-' && Indices[size_t(Count - 1)] >= 0) {
      s.erase(0, 1);
      TrimLeft(s);
      if (!s.empty() && s.front() != '+' && s.front() != '-') {
        range = true;
        continue;
      }
    } else if (c == '.') {
      s.erase(0, 1);
      TrimLeft(s);
      if (!s.empty() && s.front() == '.') {
        s.erase(0, 1);
        range = true;
        continue;
      }
    }
    Code = 1;
    return;
  }
}

std::string SplitHintLines(const std::string& Text) {
  std::string out;
  for (size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    if (c == '|' || c == ';') {
      if (i + 1 < Text.size()) out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace zq::results
