/*
 * Builds the text of a model record and moves text lines through byte streams. The Write functions
 * turn a value into text and hand it to AppendPair, which extends the last line of the list, so a
 * line must be there before the first pair. Reading goes byte by byte, and Finish makes UTF-8 text
 * of what was collected.
 */
#include "base/WriteUtil.h"

#include <charconv>
#include <cmath>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::base {

// Strips the trailing zeros of the mantissa but not its point, where the loop stops: 0.00125 gives
// "1.25000000000e-03" and then " 1.25E-3". Zero is a bare "0" without the leading blank or minus.
std::string RealParameterText(double Value) {
  if (Value == 0) return "0";
  if (std::isnan(Value)) return std::string(17, ' ') + "Nan";
  if (std::isinf(Value)) return std::string(16, ' ') + (Value > 0 ? "+Inf" : "-Inf");
  // d.ddddddddddde+XX, rounded to 12 significant digits.
  char buf[40];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(Value), std::chars_format::scientific, 11);
  std::string_view t(buf, size_t(end - buf));
  size_t e = t.find('e');
  std::string mantissa(t.substr(0, e));
  int exponent = 0;
  std::string_view et = t.substr(e + 1);
  // from_chars takes a minus but no plus; with "+02" left as it is the exponent would stay 0.
  if (!et.empty() && et[0] == '+') et.remove_prefix(1);
  std::from_chars(et.data(), et.data() + et.size(), exponent);
  while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
  std::string r;
  r.reserve(24);
  r += Value < 0 ? '-' : ' ';
  r += mantissa;
  if (exponent != 0) {
    r += 'E';
    r += IntToStr(exponent);
  }
  return r;
}

static std::string& LastLine(TStringList& Lines) {
  if (Lines.Count() == 0) throw EListError("List index out of bounds (-1)");
  return Lines[Lines.Count() - 1];
}

static void AppendPair(TStringList& Lines, std::string_view Key, std::string_view ValueText) {
  std::string& last = LastLine(Lines);
  last.append(Key);
  last += '=';
  last.append(ValueText);
  last += "; ";
}

void WriteRealParameter(TStringList& Lines, double Value, std::string_view Key) {
  AppendPair(Lines, Key, RealParameterText(Value));
}

void WriteIntegerParameter(TStringList& Lines, int32_t Value, std::string_view Key) {
  AppendPair(Lines, Key, IntToStr(Value));
}

void WriteBooleanParameter(TStringList& Lines, bool Value, std::string_view Key) {
  AppendPair(Lines, Key, Value ? "true" : "false");
}

void WriteStringParameter(TStringList& Lines, std::string_view Value, std::string_view Key) {
  AppendPair(Lines, Key, Value);
}

std::string QuoteIfSemicolon(std::string_view Text) {
  if (Text.find(';') == std::string_view::npos) return std::string(Text);
  std::string r;
  r.reserve(Text.size() + 2);
  r += '"';
  r.append(Text);
  r += '"';
  return r;
}

// Trims while one byte is still one character; afterwards 0xE9, say, becomes the two UTF-8 bytes
// of U+00E9.
static std::string Finish(std::string& bytes) {
  for (char& c : bytes)
    if (c == '\t') c = ' ';
  std::string text = Trim(bytes);
  // Each byte stands for the character of its code.
  if (IsAscii(text)) return text;
  std::string r;
  for (char c : text) AppendUtf8(r, static_cast<unsigned char>(c));
  return r;
}

// Blank lines are skipped, so an empty result means that the end of the stream was reached.
std::string ReadStreamLine(TStream& Stream) {
  std::string bytes;
  for (;;) {
    int c = Stream.ReadByte();
    if (c < 0) return Finish(bytes);
    if (c == '\r') continue;
    if (c != '\n') {
      bytes += char(c);
      continue;
    }
    std::string text = Finish(bytes);
    if (!text.empty()) return text;
    bytes.clear();
  }
}

bool WriteStreamLine(std::string_view Text, TStream& Stream) {
  Stream.WriteString(Text);
  Stream.WriteString("\r\n");
  return true;
}

}  // namespace zq::base
