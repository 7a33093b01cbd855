/*
 * Converts between texts and numbers on top of std::from_chars and std::to_chars, which ignore the
 * process locale. For floating point input, ScanDecimal first decides how much of the text is a
 * number and ConvertScanned then computes its value, so the accepted syntax is set in one place.
 * For output, ToDecimal rounds to significant digits, and the exponent and general formats lay
 * those digits out; fixed notation takes its text from std::to_chars directly.
 */
#include "platform/rtl/Numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <limits>

#include "platform/rtl/Exception.h"

namespace zq {

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Scans the decimal syntax from the start of s; returns the matched length.
static size_t ScanDecimal(std::string_view s) {
  size_t i = 0, n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  size_t intDigits = 0, fracDigits = 0;
  while (i < n && IsDigit(s[i])) { ++i; ++intDigits; }
  size_t afterInt = i;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && IsDigit(s[i])) { ++i; ++fracDigits; }
  }
  // At least one digit is required on either side of the point, so "." and "-" match nothing.
  if (intDigits + fracDigits == 0) return 0;
  if (intDigits == 0 && fracDigits == 0) i = afterInt;
  size_t mantEnd = i;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
    size_t expDigits = 0;
    while (j < n && IsDigit(s[j])) { ++j; ++expDigits; }
    // An exponent counts only when it has digits: "12e+" matches 2 characters, "1.5E-3x" matches
    // 6.
    if (expDigits > 0) return j;
  }
  return mantEnd;
}

// Expects text that ScanDecimal has matched in full. Value is written only on success.
static bool ConvertScanned(std::string_view s, double& Value) {
  // from_chars takes no leading '+' and reads "1." and ".5" the standard way.
  std::string_view t = s;
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  double v = 0;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Overflow fails; underflow is a value (0 or a subnormal), which the
    // C locale's strtod gives.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    // strtod_l needs a terminating null, which a view into a longer text does not provide. It also
    // tells the two range errors apart: "1e400" gives infinity and fails, "1e-400" gives 0 and
    // succeeds.
    std::string copy(t);
    v = strtod_l(copy.c_str(), nullptr, cLocale);
    if (std::isinf(v)) return false;
  } else if (ec != std::errc() || ptr != t.data() + t.size()) {
    return false;
  }
  Value = negative ? -v : v;
  return true;
}

bool TryTextToFloat(std::string_view s, double& Value) {
  if (s.empty() || ScanDecimal(s) != s.size()) return false;
  return ConvertScanned(s, Value);
}

size_t ParseFloatPrefix(std::string_view s, double& Value) {
  size_t len = ScanDecimal(s);
  Value = 0;
  if (len == 0) return 0;
  // A number that matches the syntax but overflows is reported as no number at all: length 0 and
  // value 0.
  if (!ConvertScanned(s.substr(0, len), Value)) {
    Value = 0;
    return 0;
  }
  return len;
}

bool TryStrToInt64(std::string_view s, int64_t& Value) {
  size_t i = 0, n = s.size();
  if (n == 0) return false;
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') {
    negative = s[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < n && s[i] == '$') { base = 16; ++i; }
  else if (i < n && (s[i] == 'x' || s[i] == 'X')) { base = 16; ++i; }
  else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) { base = 16; i += 2; }
  // A sign or a hexadecimal prefix with nothing after it is no number.
  if (i >= n) return false;
  uint64_t mag = 0;
  auto [ptr, ec] = std::from_chars(s.data() + i, s.data() + n, mag, base);
  // Parsing into an unsigned type makes from_chars reject a second sign, as in "--5"; the pointer
  // check rejects trailing characters.
  if (ec != std::errc() || ptr != s.data() + n) return false;
  if (base == 16) {
    // Hexadecimal texts give the bit pattern, as the integer conversion does.
    int64_t v = int64_t(mag);
    Value = negative ? -v : v;
    return true;
  }
  if (negative) {
    // The negative range reaches one further than the positive. For "-9223372036854775808" mag is
    // 2^63, and the unsigned 0 - mag keeps that bit pattern, which is the lowest int64_t, with no
    // signed overflow.
    if (mag > uint64_t(std::numeric_limits<int64_t>::max()) + 1) return false;
    Value = int64_t(0 - mag);
  } else {
    if (mag > uint64_t(std::numeric_limits<int64_t>::max())) return false;
    Value = int64_t(mag);
  }
  return true;
}

bool TryStrToInt(std::string_view s, int32_t& Value) {
  int64_t v;
  if (!TryStrToInt64(s, v)) return false;
  // The text has already converted, so one of these characters can only come from a hexadecimal
  // prefix.
  bool hex = s.find_first_of("$xX") != std::string_view::npos;
  if (hex) {
    // Up to 8 hexadecimal digits, read as the 32-bit pattern.
    if (v > int64_t(0xFFFFFFFF) || v < -int64_t(0xFFFFFFFF)) return false;
    // "$FFFFFFFF" arrives as 4294967295 and becomes -1, while the decimal text "4294967295" fails
    // the range check below.
    Value = int32_t(uint32_t(v));
    return true;
  }
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
  Value = int32_t(v);
  return true;
}

int32_t StrToIntDef(std::string_view s, int32_t Default) {
  int32_t v;
  return TryStrToInt(s, v) ? v : Default;
}

double StrToFloatDef(std::string_view s, double Default) {
  double v;
  return TryTextToFloat(s, v) ? v : Default;
}

int32_t StrToInt(std::string_view s) {
  int32_t v;
  if (!TryStrToInt(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
  return v;
}

double StrToFloat(std::string_view s) {
  double v;
  if (!TryTextToFloat(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
  return v;
}

std::string IntToStr(int64_t Value) {
  char buf[24];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, Value);
  return std::string(buf, ptr);
}

std::string IntToHex(uint64_t Value, int Digits) {
  char buf[24];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, Value, 16);
  std::string r(buf, ptr);
  for (char& c : r)
    if (c >= 'a' && c <= 'f') c = char(c - 32);
  // Digits is a minimum: shorter texts get leading zeros, longer ones are kept whole.
  if (int(r.size()) < Digits) r.insert(0, size_t(Digits) - r.size(), '0');
  return r;
}

// Decimal digits and exponent of Value rounded to Precision significant
// digits: Value = 0.d1d2...dP * 10^Exponent (d1 != 0 unless Value is 0).
struct Decimal {
  bool Negative = false;
  std::string Digits;  // exactly Precision digits
  int Exponent = 0;
};

// Value must be finite, as the parsing below relies on an 'e' in the text; the callers here return
// early for NaN and infinity. Precision must be at least 1.
static Decimal ToDecimal(double Value, int Precision) {
  Decimal d;
  d.Negative = std::signbit(Value);
  double a = std::fabs(Value);
  if (a == 0) {
    d.Digits = std::string(size_t(Precision), '0');
    d.Exponent = 0;
    return d;
  }
  char buf[64];
  // One digit stands before the point, hence Precision - 1 decimals. For 1234.5 and Precision 3
  // the text is "1.23e+03", which yields Digits "123" and Exponent 4, meaning 0.123 * 10^4.
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, Precision - 1);
  std::string_view t(buf, size_t(ptr - buf));
  size_t e = t.find('e');
  std::string_view mant = t.substr(0, e);
  int exp = 0;
  // from_chars accepts '-' but not '+', so a plus sign is stepped over.
  std::from_chars(t.data() + e + 1 + (t[e + 1] == '+' ? 1 : 0), t.data() + t.size(), exp);
  for (char c : mant)
    if (IsDigit(c)) d.Digits += c;
  d.Exponent = exp + 1;
  return d;
}

std::string FloatToStrExponent(double Value, int Precision, int ExpDigits) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
  Decimal d = ToDecimal(Value, Precision);
  std::string r;
  if (d.Negative && Value != 0) r += '-';
  r += d.Digits[0];
  if (Precision > 1) {
    r += '.';
    r.append(d.Digits, 1, std::string::npos);
  }
  // Moves from the 0.ddd form to d.ddd, which lowers the exponent by one: 1234.5 with Precision 3
  // and ExpDigits 3 gives "1.23E+003".
  int exp = Value == 0 ? 0 : d.Exponent - 1;
  r += 'E';
  r += exp < 0 ? '-' : '+';
  std::string ed = IntToStr(exp < 0 ? -exp : exp);
  if (int(ed.size()) < ExpDigits) ed.insert(0, size_t(ExpDigits) - ed.size(), '0');
  r += ed;
  return r;
}

std::string FloatToStrGeneral(double Value, int Precision) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
  if (Precision < 1) Precision = 1;
  if (Precision > 17) Precision = 17;
  if (Value == 0) return "0";
  Decimal d = ToDecimal(Value, Precision);
  std::string digits = d.Digits;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string r = d.Negative ? "-" : "";
  // With Precision 15, 1e14 has Exponent 15 and is written out, while 1e15 has 16 and becomes
  // "1E15". At the small end 0.0001 has Exponent -3 and stays fixed; 0.00001 has -4 and becomes
  // "1E-5".
  if (d.Exponent > Precision || d.Exponent < -3) {
    r += digits[0];
    if (digits.size() > 1) {
      r += '.';
      r.append(digits, 1, std::string::npos);
    }
    r += 'E';
    r += IntToStr(d.Exponent - 1);
    return r;
  }
  if (d.Exponent <= 0) {
    r += "0.";
    r.append(size_t(-d.Exponent), '0');
    r += digits;
    return r;
  }
  // Puts back zeros trimmed from the integer part: 1200 has digits "12" and Exponent 4, so two are
  // appended.
  if (int(digits.size()) <= d.Exponent) {
    r += digits;
    r.append(size_t(d.Exponent) - digits.size(), '0');
    return r;
  }
  r.append(digits, 0, size_t(d.Exponent));
  r += '.';
  r.append(digits, size_t(d.Exponent), std::string::npos);
  return r;
}

std::string FloatToStr(double Value) { return FloatToStrGeneral(Value, 15); }

std::string FloatToStrFixed(double Value, int Decimals) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
  char buf[400];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, Decimals < 0 ? 0 : Decimals);
  std::string r(buf, ptr);
  // A small negative value can round to zero: -0.001 with 2 decimals gives "-0.00", which loses
  // its sign here.
  if (r.size() > 1 && r[0] == '-' && r.find_first_not_of("-0.") == std::string::npos) r.erase(0, 1);
  return r;
}

}  // namespace zq
