#pragma once
// Number-to-text conversion by format kind, precision and digits, as the
// program's tables and exports write numbers ('.' as decimal separator).

#include <string>

namespace zq {

enum TFloatFormat : int { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// ffGeneral: FloatToStrGeneral with Precision significant digits, the
//   exponent (when there is one) with at least Digits digits (0..4) and a
//   sign;
// ffExponent: FloatToStrExponent with Precision digits and at least Digits
//   exponent digits;
// ffFixed, ffCurrency: Digits decimals;
// ffNumber: Digits decimals with a blank between thousands.
std::string FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits);

}  // namespace zq
