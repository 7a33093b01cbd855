/*
 * Expands a format text in one left-to-right pass, copying literal characters and turning each
 * specifier into a piece of output padded to its width. An argument cursor moves on with each
 * value used, including those a '*' consumes, so width and precision arguments come before the
 * value they shape. The number texts come from Numbers.h. A mismatch leaves through BadFormat as
 * an exception, so no partial result is returned.
 */
#include "platform/rtl/Format.h"

#include <cmath>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Numbers.h"

namespace zq {

[[noreturn]] static void BadFormat(std::string_view Fmt) {
  throw EConvertError("Format '" + std::string(Fmt) + "' invalid or incompatible with argument");
}

static std::string WithThousands(const std::string& fixed) {
  size_t start = (fixed[0] == '-') ? 1 : 0;
  size_t dot = fixed.find('.');
  size_t intEnd = dot == std::string::npos ? fixed.size() : dot;
  std::string r = fixed.substr(0, start);
  // A comma follows a digit when the number of integer digits after it is a nonzero multiple of 3:
  // "1234567.50" has 6 left after '1' and 3 after '4', giving "1,234,567.50".
  for (size_t i = start; i < intEnd; ++i) {
    r += fixed[i];
    size_t left = intEnd - i - 1;
    if (left > 0 && left % 3 == 0) r += ',';
  }
  r += fixed.substr(intEnd);
  return r;
}

std::string Format(std::string_view Fmt, std::initializer_list<TVarRec> ArgList) {
  std::vector<const TVarRec*> args;
  for (const auto& a : ArgList) args.push_back(&a);
  std::string out;
  size_t i = 0, n = Fmt.size();
  size_t next = 0;
  // Reads a number at pos and moves pos past it. Without digits the result is 0 and pos stays; '*'
  // accepts only an integer argument.
  auto takeInt = [&](size_t& pos) -> int {
    if (pos < n && Fmt[pos] == '*') {
      ++pos;
      if (next >= args.size()) BadFormat(Fmt);
      const auto* v = std::get_if<int64_t>(&args[next++]->Value());
      if (!v) BadFormat(Fmt);
      return int(*v);
    }
    int v = 0;
    while (pos < n && Fmt[pos] >= '0' && Fmt[pos] <= '9') v = v * 10 + (Fmt[pos++] - '0');
    return v;
  };
  while (i < n) {
    char c = Fmt[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    size_t p = i + 1;
    if (p < n && Fmt[p] == '%') {
      out += '%';
      i = p + 1;
      continue;
    }
    // optional "index:"
    size_t q = p;
    while (q < n && (Fmt[q] >= '0' && Fmt[q] <= '9')) ++q;
    // Digits before ':' set the cursor, and later specifiers go on from there: "%1:s %s" uses
    // arguments 1 and 2, counted from 0. Without ':' p stays put, so the same digits are read
    // again as the width.
    if (q < n && Fmt[q] == ':' ) {
      int idx = 0;
      for (size_t k = p; k < q; ++k) idx = idx * 10 + (Fmt[k] - '0');
      next = size_t(idx);
      p = q + 1;
    } else if (p < n && Fmt[p] == '*' && p + 1 < n && Fmt[p + 1] == ':') {
      size_t pp = p;
      next = size_t(takeInt(pp));
      p = pp + 1;
    }
    bool left = false;
    if (p < n && Fmt[p] == '-') {
      left = true;
      ++p;
    }
    int width = takeInt(p);
    // -1 means no precision was given, which differs from 0: "%f" writes 2 decimals, "%.0f" none.
    int prec = -1;
    if (p < n && Fmt[p] == '.') {
      ++p;
      prec = takeInt(p);
    }
    if (p >= n) BadFormat(Fmt);
    // Setting bit 0x20 lowers ASCII letters, so "%D" works like "%d".
    char type = char(Fmt[p] | 0x20);
    i = p + 1;
    if (next >= args.size()) BadFormat(Fmt);
    const auto& val = args[next++]->Value();
    std::string s;
    switch (type) {
      case 'd':
      case 'u': {
        const auto* v = std::get_if<int64_t>(&val);
        if (!v) BadFormat(Fmt);
        int64_t x = *v;
        if (type == 'u' && x < 0) x = int64_t(uint32_t(x));
        std::string digits = IntToStr(x < 0 ? -x : x);
        if (prec > int(digits.size())) digits.insert(0, size_t(prec) - digits.size(), '0');
        s = (x < 0 ? "-" : "") + digits;
        break;
      }
      case 'x': {
        const auto* v = std::get_if<int64_t>(&val);
        if (!v) BadFormat(Fmt);
        // A negative value within the 32-bit range prints as 8 digits, -1 as FFFFFFFF; one below
        // that range keeps all 64 bits.
        uint64_t x = *v < 0 && *v >= INT32_MIN ? uint64_t(uint32_t(*v)) : uint64_t(*v);
        s = IntToHex(x, prec < 0 ? 0 : prec);
        break;
      }
      case 'e':
      case 'f':
      case 'g':
      case 'n':
      case 'm': {
        double x;
        if (const auto* d = std::get_if<double>(&val))
          x = *d;
        else
          BadFormat(Fmt);
        if (type == 'e') {
          s = FloatToStrExponent(x, prec < 0 ? 15 : (prec == 0 ? 1 : prec), 3);
        } else if (type == 'g') {
          s = FloatToStrGeneral(x, prec < 0 ? 15 : (prec == 0 ? 1 : prec));
        } else {
          s = FloatToStrFixed(x, prec < 0 ? 2 : prec);
          if (type != 'f' && std::isfinite(x)) s = WithThousands(s);
        }
        break;
      }
      case 'p': {
        const auto* v = std::get_if<const void*>(&val);
        if (!v) BadFormat(Fmt);
        s = IntToHex(uint64_t(reinterpret_cast<uintptr_t>(*v)), 16);
        break;
      }
      case 's': {
        const auto* v = std::get_if<std::string>(&val);
        if (!v) BadFormat(Fmt);
        s = *v;
        if (prec >= 0 && int(s.size()) > prec) s.resize(size_t(prec));
        break;
      }
      default:
        BadFormat(Fmt);
    }
    if (int(s.size()) < width) {
      if (left)
        s.append(size_t(width) - s.size(), ' ');
      else
        s.insert(0, size_t(width) - s.size(), ' ');
    }
    out += s;
  }
  return out;
}

}  // namespace zq
