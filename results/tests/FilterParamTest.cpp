// The text form of a filter record: writing, reading back, the names and
// their spelling, the 20 Hz row, and the checks of numbers and orders.

#include <gtest/gtest.h>

#include <string>

#include "results/FilterParam.h"

using namespace zq;
using namespace zq::results;

namespace {

// Takes P by value and feeds it the lines in order, so the caller's record stays unchanged and a
// field that no line names keeps what P held.
TFilterParam ReadBack(const TStringList& Lines, TFilterParam P, int32_t& Err) {
  for (int i = 0; i < Lines.Count(); ++i) {
    std::string line = Lines[i];
    const size_t eq = line.find('=');
    // The offsets rely on the saved layout: two spaces, key, '=', value, ';'. For "
    // lowfreq=12.3457;" eq is 9 and the size 18, so the key is 7 characters from 2 and the value 7
    // characters from 10.
    const std::string key = line.substr(2, eq - 2);
    const std::string value = line.substr(eq + 1, line.size() - eq - 2);
    EXPECT_TRUE(ReadFilterParam(P, key, value, Err)) << line;
  }
  return P;
}

TEST(FilterParamTest, RecordRoundTripsWithSixDigits) {
  TFilterParam p;
  p.FilterType = High_Butterworth;
  // Nine significant digits, more than the text keeps: the value comes back as 12.3457, not as it
  // was set.
  p.LowFreq = 12.3456789;
  p.HighFreq = 0.5;
  p.PassType = FractionValue;
  p.FilterOrder = 9;
  TStringList lines;
  SaveFilterParam(p, lines);
  EXPECT_EQ(lines.Text(),
            "  filtertype=high_butterworth;\r\n  lowfreq=12.3457;\r\n  highfreq=0.5;\r\n"
            "  passtype=fractionvalue;\r\n  filterorder=9;\r\n");
  int32_t err = 0;
  const TFilterParam r = ReadBack(lines, TFilterParam{}, err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(r.FilterType, High_Butterworth);
  EXPECT_EQ(r.LowFreq, 12.3457);
  EXPECT_EQ(r.PassType, FractionValue);
  EXPECT_EQ(r.FilterOrder, 9);
}

TEST(FilterParamTest, TwentyHertzRowOnlyInRailModeForAnAbsoluteMovingAverage) {
  struct TCase {
    bool Rail;
    TFilterType Type;
    TPassType Pass;
    bool Flag, Written;
  };
  // Each row after the first changes one thing from it (mode, pass type, filter type, flag), so
  // each of the four is shown to be needed.
  const TCase cases[] = {
      {true, LowRectangular, AbsoluteValue, true, true},   {false, LowRectangular, AbsoluteValue, true, false},
      {true, LowRectangular, FractionValue, true, false},  {true, Low_Pass, AbsoluteValue, true, false},
      {true, LowRectangular, AbsoluteValue, false, false},
  };
  for (const TCase& c : cases) {
    RailVehicleMode = c.Rail;
    TFilterParam p;
    p.FilterType = c.Type;
    p.PassType = c.Pass;
    p.Filter20Hz = c.Flag;
    TStringList lines;
    SaveFilterParam(p, lines);
    EXPECT_EQ(lines.IndexOf("  filter20hz=true;") >= 0, c.Written);
  }
  // The mode is a global and the last row leaves it true; without the reset it would leak into
  // later tests.
  RailVehicleMode = false;

  // A record read without the row keeps the flag it had.
  TFilterParam p;
  p.Filter20Hz = true;
  int32_t err = 0;
  ReadFilterParam(p, "lowfreq", "1", err);
  EXPECT_TRUE(p.Filter20Hz);
  TFilterParam q = p;
  q.Filter20Hz = false;
  EXPECT_FALSE(SameFilterParams(p, q));
  EXPECT_TRUE(SameFilterParams(p, p));
}

TEST(FilterParamTest, NamesAndValuesAsRead) {
  struct TCase {
    const char* Key;
    const char* Value;
    TFilterType Type;
    TPassType Pass;
  };
  // An unknown or differently cased name is no error: it selects Low_Pass or AbsoluteValue.
  const TCase cases[] = {
      {"filtertype", "band_pass", Band_Pass, AbsoluteValue},
      {"filtertype", "Band_Pass", Low_Pass, AbsoluteValue},  // compared case-sensitively
      {"filtertype", "LOWRECTANGULAR", Low_Pass, AbsoluteValue},
      {"filtertype", "nothing", Low_Pass, AbsoluteValue},
      {"passtype", "fractionvalue", Low_Pass, FractionValue},
      {"passtype", "absolutevalue", Low_Pass, AbsoluteValue},
      {"passtype", "", Low_Pass, AbsoluteValue},
      {"passtype", "FractionValue", Low_Pass, AbsoluteValue},
  };
  for (const TCase& c : cases) {
    TFilterParam p;
    // Both fields start away from their fallbacks, so a fallback row passes only if the read
    // really wrote the field.
    p.FilterType = High_Pass;
    p.PassType = FractionValue;
    if (std::string(c.Key) == "filtertype") p.PassType = AbsoluteValue;
    int32_t err = 0;
    ASSERT_TRUE(ReadFilterParam(p, c.Key, c.Value, err));
    // A passtype row leaves the filter type at High_Pass; it is set to the table's value here so
    // that the shared check below holds.
    if (std::string(c.Key) == "passtype") p.FilterType = Low_Pass;
    EXPECT_EQ(p.FilterType, c.Type) << c.Key << "=" << c.Value;
    EXPECT_EQ(p.PassType, c.Pass) << c.Key << "=" << c.Value;
    EXPECT_EQ(err, 0);
  }
  TFilterParam p;
  int32_t err = 0;
  // The result tells whether the key is known, not whether its value was good: malformed numbers
  // also return true, with the fault reported in err.
  EXPECT_FALSE(ReadFilterParam(p, "window", "3", err));
  EXPECT_TRUE(ReadFilterParam(p, "filter20hz", "true", err));
  EXPECT_TRUE(p.Filter20Hz);
  // The flag is on from the line before, so this shows that "True" switches it off rather than
  // being ignored.
  EXPECT_TRUE(ReadFilterParam(p, "filter20hz", "True", err));
  EXPECT_FALSE(p.Filter20Hz);
}

TEST(FilterParamTest, MalformedNumbersAndOrdersKeepTheField) {
  struct TCase {
    const char* Key;
    const char* Value;
    bool Error;
  };
  // Orders 0 and 20 are accepted while -1 and 21 are refused, as are fractions and trailing
  // characters; an exponent is allowed.
  const TCase cases[] = {
      {"lowfreq", "1.5x", true},  {"highfreq", "abc", true},  {"filterorder", "1000000000", true},
      {"filterorder", "21", true}, {"filterorder", "-1", true}, {"filterorder", "4.5", true},
      {"filterorder", "20", false}, {"filterorder", "0", false}, {"highfreq", "2.5E+1", false},
  };
  for (const TCase& c : cases) {
    TFilterParam p;
    p.LowFreq = 3;
    p.HighFreq = 7;
    p.FilterOrder = 12;
    const TFilterParam before = p;
    int32_t err = 0;
    ASSERT_TRUE(ReadFilterParam(p, c.Key, c.Value, err));
    EXPECT_EQ(err != 0, c.Error) << c.Key << "=" << c.Value;
    if (c.Error) {
      EXPECT_EQ(err, 1);
      // The whole record is compared, so a refused value may not disturb the other fields either.
      EXPECT_TRUE(SameFilterParams(p, before)) << c.Key << "=" << c.Value;
    }
  }
}

}  // namespace
