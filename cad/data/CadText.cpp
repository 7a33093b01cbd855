/*
 * Formats reals and part names for the statements of the CAD text: numbers keep the plain form one
 * decade longer than the base format does, and names lose the separators and quotes of the text,
 * then get a number until their comparison key is free.
 */
#include "cad/data/CadText.h"

#include <unordered_set>

#include <cmath>

#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::cad {

std::string CadNumber(double Value, int Digits) {
  std::string s = FloatToStrGeneral(Value, Digits);
  // The base format turns to the exponent form below 0.0001 already; the
  // text keeps the plain form down to 0.00001.
  const size_t e = s.find('E');
  if (e == std::string::npos || s.compare(e, std::string::npos, "E-5") != 0) return s;
  const bool negative = !s.empty() && s[0] == '-';
  std::string mantissa = s.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
  std::string digits;
  for (char c : mantissa)
    if (c != '.') digits += c;
  // The mantissa's digits follow four zeros after the point: "-1.5E-5" gives the digits "15" and
  // so "-0.000015".
  return (negative ? "-" : "") + std::string("0.0000") + digits;
}

std::string CleanCadName(const std::string& Name) {
  std::string r = Name;
  for (char& c : r) {
    if (c == ';')
      c = ':';
    else if (c == ',')
      c = '.';
    else if (c == '"')
      c = ' ';
  }
  return r;
}

std::string CadNameKey(const std::string& Name) { return AnsiLowerCase(Trim(Name)); }

std::string UniqueCadName(const std::string& Name, const std::function<bool(const std::string& Key)>& Taken) {
  const std::string clean = CleanCadName(Name);
  if (!Taken(CadNameKey(clean))) return clean;
  for (int n = 1;; ++n) {
    // The number goes after the cleaned name, not after the previous candidate: with "bolt" and
    // "bolt1" taken, "Bolt" becomes "Bolt2".
    const std::string candidate = clean + IntToStr(n);
    if (!Taken(CadNameKey(candidate))) return candidate;
  }
}

std::string UniqueCadName(const std::string& Name, const TStringList& Registered) {
  std::unordered_set<std::string> keys;
  for (int i = 0; i < Registered.Count(); ++i) keys.insert(CadNameKey(Registered[i]));
  return UniqueCadName(Name, [&](const std::string& Key) { return keys.count(Key) > 0; });
}

}  // namespace zq::cad
