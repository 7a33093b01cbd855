#pragma once
// Conversions between numbers and texts. The decimal separator is always '.',
// whatever the process locale: nothing here consults or changes a locale.

#include <cstdint>
#include <string>
#include <string_view>

namespace zq {

// Standard decimal syntax: optional sign, digits with an optional '.'
// fraction (digits on at least one side), optional exponent 'E'/'e' with an
// optional sign and digits. No blanks, no "inf"/"nan". The whole text must
// match. Values beyond the double range fail; underflow gives 0 or a
// subnormal.
bool TryTextToFloat(std::string_view s, double& Value);

// Length of the longest leading part of s that is a number in the syntax
// above (0 when none), and its value in Value.
size_t ParseFloatPrefix(std::string_view s, double& Value);

// Signed 32-bit integer: decimal, or hexadecimal after '$', 'x', 'X', '0x' or
// '0X' (after an optional sign). The whole text must match and fit.
bool TryStrToInt(std::string_view s, int32_t& Value);
bool TryStrToInt64(std::string_view s, int64_t& Value);
int32_t StrToIntDef(std::string_view s, int32_t Default);
double StrToFloatDef(std::string_view s, double Default);
// Raise EConvertError on a text that does not convert.
int32_t StrToInt(std::string_view s);
double StrToFloat(std::string_view s);

std::string IntToStr(int64_t Value);
std::string IntToHex(uint64_t Value, int Digits);

// Scientific notation with Precision significant digits, as the number
// formatter's exponent format: sign character (blank or '-') only when
// SignBlank is set for positive values, mantissa d.ddd, 'E', exponent sign and
// at least ExpDigits exponent digits.
std::string FloatToStrExponent(double Value, int Precision, int ExpDigits);

// The general format: the shorter of fixed and scientific notation with at
// most Precision significant digits; scientific when the decimal exponent is
// above Precision or the value is below 1e-4 in magnitude. Exponents are
// written with a '-' when negative and no leading zeros ("1E20", "1.5E-7").
std::string FloatToStrGeneral(double Value, int Precision);
// FloatToStrGeneral with 15 digits: the plain float-to-text conversion.
std::string FloatToStr(double Value);

// Fixed notation with Decimals digits after the '.'.
std::string FloatToStrFixed(double Value, int Decimals);

}  // namespace zq
