/*
 * Checks that parameters written as text come back unchanged through the reading side. The real
 * number format is first pinned by fixed examples, then the writers append key=value pairs to the
 * last line of a string list, and such a list is parsed again statement by statement. The last
 * test writes and reads a million doubles against values rounded by the C library, first in the
 * normal locale and then under one with a decimal comma.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "base/ReadUtil.h"
#include "base/WriteUtil.h"
#include "base/tests/CommaLocale.h"
#include "platform/rtl/Rtl.h"

using namespace zq;
using namespace zq::base;

TEST(WriteUtil, RealTexts) {
  // At most 12 significant digits are kept, trailing zeros and a zero exponent are dropped, and a
  // blank stands where a minus would. 9.9999999999999e5 has 14 digits, so rounding carries it up
  // to 1.E6. Both zeros give a plain 0 without the blank.
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {100, " 1.E2"},         {0.5, " 5.E-1"},
      {-2.5, "-2.5"},         {1, " 1."},
      {123.456, " 1.23456E2"}, {1.0 / 3, " 3.33333333333E-1"},
      {2.0 / 3, " 6.66666666667E-1"}, {-0.001, "-1.E-3"},
      {1e300, " 1.E300"},     {1e-10, " 1.E-10"},
      {10, " 1.E1"},          {-1, "-1."},
      {0.0, "0"},             {-0.0, "0"},
      {9.9999999999999e5, " 1.E6"}, {INFINITY, "                +Inf"},
      {-INFINITY, "                -Inf"}, {NAN, "                 Nan"},
      {0.1 + 0.2, " 3.E-1"},  {1e-300, " 1.E-300"},
  };
  for (const auto& c : cases) EXPECT_EQ(RealParameterText(c.value), c.text) << c.value;
  // What is written for infinities and non-numbers reads back.
  int32_t err = 0;
  EXPECT_EQ(ReadRealValue(RealParameterText(INFINITY), err), INFINITY);
  EXPECT_EQ(ReadRealValue(RealParameterText(-INFINITY), err), -INFINITY);
  EXPECT_TRUE(std::isnan(ReadRealValue(RealParameterText(NAN), err)));
  EXPECT_EQ(err, 0);
  // The spelled-out word is refused, although the +Inf text above is accepted.
  ReadRealValue("Infinity", err);
  EXPECT_EQ(err, 1);
}

TEST(WriteUtil, PairsShareTheLastLine) {
  TStringList lines;
  lines.Add("");
  WriteRealParameter(lines, 0.001, "step");
  EXPECT_EQ(lines[0], "step= 1.E-3; ");
  // The writers append to the last line only, so adding a line closes the previous one. Its four
  // blanks stay as the indent.
  lines.Add("    ");
  WriteIntegerParameter(lines, 1, "a");
  WriteBooleanParameter(lines, true, "b");
  WriteBooleanParameter(lines, false, "c");
  WriteIntegerParameter(lines, -12, "d");
  WriteStringParameter(lines, "x y", "e");
  WriteRealParameter(lines, -0.0, "f");
  EXPECT_EQ(lines[1], "    a=1; b=true; c=false; d=-12; e=x y; f=0; ");
  TStringList empty;
  // With no line to append to, the writer throws instead of adding one.
  EXPECT_THROW(WriteRealParameter(empty, 1, "k"), EListError);
  EXPECT_EQ(QuoteIfSemicolon("x;y"), "\"x;y\"");
  EXPECT_EQ(QuoteIfSemicolon("xy"), "xy");
}

TEST(WriteUtil, WrittenRecordsReadBack) {
  TStringList lines;
  lines.Add("with body;");
  lines.Add("    ");
  // A semicolon ends a statement, so without the quotes the reader would cut this value after the
  // a.
  WriteStringParameter(lines, QuoteIfSemicolon("a;b"), "comment");
  WriteRealParameter(lines, -1234.5678, "m");
  WriteBooleanParameter(lines, true, "fixed");
  lines.Add("with end;");
  auto r = TReadUtil::CreateFromString(lines.Text());
  std::string s, key, value;
  EXPECT_EQ(ReadSectionHeader(*r, s), 1);
  s = r->ReadNextStatement();
  SplitParameter(s, key, value, *r);
  EXPECT_EQ(key, "comment");
  EXPECT_EQ(UnquoteValue(value), "a;b");
  s = r->ReadNextStatement();
  SplitParameter(s, key, value, *r);
  int32_t err = 0;
  // Exact comparison works because the number has 8 significant digits, fewer than the 12 written.
  EXPECT_EQ(ReadRealValue(value, err), -1234.5678);
  s = r->ReadNextStatement();
  SplitParameter(s, key, value, *r);
  EXPECT_TRUE(ReadBooleanValue(value, err));
  EXPECT_EQ(err, 0);
}

TEST(WriteUtil, StreamLines) {
  // The tab becomes a blank, the empty line is skipped and the leading blanks of the next line are
  // dropped. After the last line the result is empty.
  TStringStream in(std::string("a\tb\r\n\r\n  c", 11));
  EXPECT_EQ(ReadStreamLine(in), "a b");
  EXPECT_EQ(ReadStreamLine(in), "c");
  EXPECT_EQ(ReadStreamLine(in), "");
  // Byte E9 is taken as character U+00E9, which is C3 A9 in UTF-8.
  TStringStream bytes(std::string("\xE9t\xE9\n", 4));
  EXPECT_EQ(ReadStreamLine(bytes), "\xC3\xA9t\xC3\xA9") << "each byte is the character of its code";
  TStringStream out;
  EXPECT_TRUE(WriteStreamLine("x=1", out));
  EXPECT_EQ(out.DataString(), "x=1\r\n");
}

namespace {
// value rounded to 12 significant digits, computed by the C library in the
// C locale.
double Rounded12(double v) {
  // One digit before the point and 11 after it make 12.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.11e", v);
  return std::strtod(buf, nullptr);
}

std::vector<double> RandomDoubles(size_t n) {
  // The fixed seed repeats the same values on every run with the same library, so a failure can be
  // reproduced.
  std::mt19937_64 gen(20261213);
  // Both zeros, the smallest subnormal, the two sides of the border between subnormal and normal,
  // and the largest magnitudes.
  std::vector<double> values = {0.0, -0.0, 4.9406564584124654e-324, -2.2250738585072009e-308,
                                2.2250738585072014e-308, 1.7976931348623157e308, -1.7976931348623157e308,
                                1e-300, 123.456, 1.0 / 3};
  std::uniform_int_distribution<uint64_t> bits;
  std::uniform_real_distribution<double> unit(-1, 1);
  while (values.size() < n) {
    double v;
    // Odd positions take raw bit patterns, which cover the whole exponent range; infinities and
    // NaNs are drawn again. Even positions take values scaled by 10^-20 to 10^19.
    if (values.size() % 2) {
      uint64_t b = bits(gen);
      std::memcpy(&v, &b, sizeof v);
      if (!std::isfinite(v)) continue;
    } else {
      v = unit(gen) * std::pow(10.0, double(int(gen() % 40)) - 20);
    }
    values.push_back(v);
  }
  return values;
}

void CheckRoundTrip(const std::vector<double>& values, const std::vector<double>& expected) {
  size_t failures = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    int32_t err = 0;
    double back = ReadRealValue(RealParameterText(values[i]), err);
    if (err != 0 || back != expected[i]) {
      // Only the first four failures are printed in full; the check at the end gives the total.
      if (++failures < 5)
        ADD_FAILURE() << "value " << values[i] << " written as '" << RealParameterText(values[i]) << "' read as "
                      << back << " (err " << err << ")";
    }
  }
  EXPECT_EQ(failures, 0u);
}
}  // namespace

TEST(WriteUtil, MillionRandomDoublesRoundTripAtTwelveDigits) {
  std::vector<double> values = RandomDoubles(1000000);
  // Computed before the locale changes, because Rounded12 follows the decimal separator of the
  // current C locale.
  std::vector<double> expected(values.size());
  for (size_t i = 0; i < values.size(); ++i) expected[i] = values[i] == 0 ? 0 : Rounded12(values[i]);
  CheckRoundTrip(values, expected);
  TCommaLocale comma;
  // Without a comma locale the second pass would only repeat the first.
  ASSERT_TRUE(comma.Active()) << "a locale with ',' as decimal separator is needed for this check";
  CheckRoundTrip(values, expected);
}
