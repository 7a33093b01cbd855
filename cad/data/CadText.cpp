#include "cad/data/CadText.h"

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

std::string UniqueCadName(const std::string& Name, const TStringList& Registered) {
  const std::string clean = CleanCadName(Name);
  auto taken = [&](const std::string& Candidate) {
    const std::string key = AnsiLowerCase(Trim(Candidate));
    for (int i = 0; i < Registered.Count(); ++i)
      if (AnsiLowerCase(Trim(Registered[i])) == key) return true;
    return false;
  };
  if (!taken(clean)) return clean;
  for (int n = 1;; ++n) {
    const std::string candidate = clean + IntToStr(n);
    if (!taken(candidate)) return candidate;
  }
}

}  // namespace zq::cad
