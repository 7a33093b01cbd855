/*
 * Picks a conversion from Numbers.h by format kind, then reworks its text where needed: blanks
 * between thousands for ffNumber, a signed and padded exponent for ffGeneral.
 */
#include "platform/rtl/FloatFormat.h"

#include <algorithm>

#include "platform/rtl/Numbers.h"

namespace zq {

namespace {

std::string GroupThousands(const std::string& Fixed) {
  const size_t start = !Fixed.empty() && Fixed[0] == '-' ? 1 : 0;
  size_t end = Fixed.find('.');
  if (end == std::string::npos) end = Fixed.size();
  std::string r = Fixed;
  // Works from the right so that an insertion leaves the positions still to visit unshifted:
  // "-1234567.50" gets blanks at 5 and then at 2, giving "-1 234 567.50".
  for (size_t k = end; k > start + 3; k -= 3) r.insert(k - 3, 1, ' ');
  return r;
}

}  // namespace

std::string FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits) {
  Digits = std::clamp(Digits, 0, 18);
  switch (Format) {
    case ffExponent:
      return FloatToStrExponent(Value, std::clamp(Precision, 1, 17), std::min(Digits, 4));
    case ffFixed:
    case ffCurrency:
      return FloatToStrFixed(Value, Digits);
    case ffNumber:
      return GroupThousands(FloatToStrFixed(Value, Digits));
    case ffGeneral:
    default: {
      std::string s = FloatToStrGeneral(Value, Precision);
      const size_t e = s.find('E');
      // With Digits 0 the exponent stays as it came; otherwise "1E20" with Digits 3 becomes
      // "1E+020".
      if (e == std::string::npos || Digits == 0) return s;
      std::string mant = s.substr(0, e + 1);
      std::string exp = s.substr(e + 1);
      const char sign = !exp.empty() && exp[0] == '-' ? '-' : '+';
      if (!exp.empty() && (exp[0] == '-' || exp[0] == '+')) exp.erase(0, 1);
      const size_t want = size_t(std::min(Digits, 4));
      if (exp.size() < want) exp.insert(0, want - exp.size(), '0');
      return mant + sign + exp;
    }
  }
}

}  // namespace zq
