// The survey's CSV files in the user's unit system: reading stations from
// lines with either separator, headers skipped, and the rows written back.

#include "modules/drillstring/wellpath/SurveyCSV.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/LocalisedStrings.h"
#include "modules/drillstring/DSAOptions.h"
#include "modules/drillstring/tests/DrillstringTestSupport.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::drillstring {
namespace {

using namespace testing;

// Metres in one foot. The wellpath holds metres, so depths expected in feet are multiplied by
// this.
constexpr double Ft = 0.3048;

// Gives each test its own module options, since reading and writing convert by the unit system set
// there. A test that needs another system sets it before it loads or saves.
class SurveyCSV : public TScratchTest {
 protected:
  void SetUp() override {
    TScratchTest::SetUp();
    InitDrillstringOptions();
  }
  void TearDown() override {
    // Taken down in the reverse order of SetUp: the options go before the scratch test's own
    // clean-up.
    DoneDrillstringOptions();
    TScratchTest::TearDown();
  }
  // The numbers of one written row.
  static std::vector<double> Numbers(const std::string& Row, char Sep) {
    // A separator at the very end adds no field, because p then equals the size and the loop
    // stops. An empty field between two separators makes std::stod throw, and so does a heading,
    // so only rows of numbers may come here.
    std::vector<double> v;
    size_t p = 0;
    while (p < Row.size()) {
      size_t q = Row.find(Sep, p);
      if (q == std::string::npos) q = Row.size();
      v.push_back(std::stod(Row.substr(p, q - p)));
      p = q + 1;
    }
    return v;
  }
  static std::vector<std::string> LinesOf(const std::string& Bytes) {
    // Splits at CR LF. The line end after the last row adds no empty line, so the count is exactly
    // the header lines plus the rows.
    std::vector<std::string> l;
    size_t p = 0;
    while (p < Bytes.size()) {
      size_t q = Bytes.find("\r\n", p);
      if (q == std::string::npos) q = Bytes.size();
      l.push_back(Bytes.substr(p, q - p));
      p = q + 2;
    }
    return l;
  }
};

TEST_F(SurveyCSV, LinesGiveStationsAndHeadersOrShortLinesAreSkipped) {
  const fs::path f = Root / "s.csv";
  // The lines try one rule each: a header, a mix of both separators with fields to spare, two
  // fields only, a field that is no number, and a third field that is empty.
  WriteAll(f,
           "MD;Inc;Azi\r\n"
           "0;0;0\r\n"
           "100;5;30\r\n"
           "200,6,31,extra,fields\r\n"
           "250;7\r\n"
           "300;x;32\r\n"
           "400;8;\r\n");
  TWellpath W;
  ASSERT_TRUE(LoadSurveyFromCSVFile(W, f.string()));
  // "250;7" and "400;8;" are missing here because both fall short of three fields. "300;x;32"
  // stays, with its inclination read as 0.
  const double Expected[][3] = {{0, 0, 0}, {100, 5, 30}, {200, 6, 31}, {300, 0, 32}};
  ASSERT_EQ(W.SurveyPoints.Count(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(W.SurveyPoints.GetMD(i), Expected[i][0]);
    EXPECT_EQ(W.SurveyPoints.GetInc(i), Expected[i][1]);
    EXPECT_EQ(W.SurveyPoints.GetAzi(i), Expected[i][2]);
  }
  // A successful load records the name of its file in the survey.
  EXPECT_EQ(W.SurveyPoints.fFileName, f.string());
  // A straight hole to 100 m: its TVD is its MD.
  EXPECT_NEAR(W.SurveyPoints.GetTVD(0), 0, 1e-12);
}

// The published minimum-curvature example: 3500 ft at 15/20 degrees to
// 3600 ft at 25/45 degrees; N 27.22 ft, E 19.45 ft, TVD 94.01 ft, dogleg
// 12.95 degrees per 100 ft.
TEST_F(SurveyCSV, TheWorkedExampleInFeetReadsAndWritesInFeet) {
  // With this system lengths are in feet: 3500 in the file becomes 3500 * 0.3048 = 1066.8 m in the
  // wellpath.
  ModuleOptions->UnitSystem = 2;
  const fs::path f = Root / "ft.csv";
  WriteAll(f, "MD (ft),Inc,Azi\n3500,15,20\n3600,25,45\n");
  TWellpath W;
  ASSERT_TRUE(LoadSurveyFromCSVFile(W, f.string()));
  ASSERT_EQ(W.SurveyPoints.Count(), 2);
  EXPECT_NEAR(W.SurveyPoints.GetMD(0), 1066.8, 1e-9);
  EXPECT_NEAR(W.SurveyPoints.GetMD(1), 1097.28, 1e-9);

  const fs::path out = Root / "out.csv";
  ASSERT_TRUE(SaveSurveyToCSVFile(W, out.string(), ";", false, -1));
  const auto Lines = LinesOf(ReadAll(out));
  // One header line and one row for each of the two stations.
  ASSERT_EQ(Lines.size(), 3u);
  // rfind from position 0 tests whether the line begins with the text; the unit's own name in the
  // brackets is left open.
  EXPECT_EQ(Lines[0].rfind("MD (", 0), 0u);
  EXPECT_NE(Lines[0].find(";Dogleg ("), std::string::npos);
  EXPECT_EQ(Lines[0].back(), ')');
  ASSERT_EQ(Lines[2].back(), ';');
  // The last separator is cut off first, which leaves the eight values of the full style.
  const auto v = Numbers(Lines[2].substr(0, Lines[2].size() - 1), ';');
  ASSERT_EQ(v.size(), 8u);
  // The published figures have two decimals, so half a unit of the last one is allowed.
  EXPECT_NEAR(v[0], 3600, 0.005);
  EXPECT_NEAR(v[1], 25, 0.005);
  EXPECT_NEAR(v[2], 45, 0.005);
  // The first station has TVD 0, so this is the depth gained between the two stations and not a
  // depth near 3500 ft.
  EXPECT_NEAR(v[3], 94.01, 0.005);   // TVD
  EXPECT_NEAR(v[5], 27.22, 0.005);   // N+/S-
  EXPECT_NEAR(v[6], 19.45, 0.005);   // E+/W-
  EXPECT_NEAR(v[7], 12.95, 0.005);   // dogleg per 100 ft

  // The program's own output must be readable again, in the same unit system. The depths may
  // differ by the rounding of the text, hence the tolerance in feet turned into metres.
  TWellpath R;
  ASSERT_TRUE(LoadSurveyFromCSVFile(R, out.string()));
  ASSERT_EQ(R.SurveyPoints.Count(), 2);  // the header is no station
  EXPECT_NEAR(R.SurveyPoints.GetMD(0), 3500 * Ft, 0.005 * Ft);
  EXPECT_NEAR(R.SurveyPoints.GetMD(1), 3600 * Ft, 0.005 * Ft);
  EXPECT_NEAR(R.SurveyPoints.GetTVD(1), 94.012343 * Ft, 0.01 * Ft);
}

TEST_F(SurveyCSV, TheThreeDViewStyleHasTwoHeaderLinesAndSixValues) {
  TWellpath W;
  W.SurveyPoints.NewPoint(0, 0, 0);
  W.SurveyPoints.NewPoint(100, 0, 0);
  W.SurveyPoints.Calculate(0, wctMinCurvature);
  const fs::path out = Root / "3d.csv";
  ASSERT_TRUE(SaveSurveyToCSVFile(W, out.string(), ",", true, -1));
  const auto Lines = LinesOf(ReadAll(out));
  // Two header lines and two stations.
  ASSERT_EQ(Lines.size(), 4u);
  EXPECT_EQ(Lines[0], "MD, INC, AZI, TVD, N+/S-, E+/W-");
  // The second header line begins with a bracket, so none of its first fields reads as a number.
  // That is what lets the load below skip both header lines.
  EXPECT_EQ(Lines[1].front(), '(');
  const auto v = Numbers(Lines[3].substr(0, Lines[3].size() - 1), ',');
  ASSERT_EQ(v.size(), 6u);
  EXPECT_NEAR(v[0], 100, 1e-6);
  EXPECT_NEAR(v[3], 100, 1e-6);
  TWellpath R;
  ASSERT_TRUE(LoadSurveyFromCSVFile(R, out.string()));
  EXPECT_EQ(R.SurveyPoints.Count(), 2);
}

// From the vertical to 90 degrees over 100 m, by the arc of minimum
// curvature (type 6): at MD m past the kick-off the inclination is
// 0.9 m degrees and TVD 100 + R sin(I), R = 200/pi.
TEST_F(SurveyCSV, WithAnApproximationTypeTheRowsStepByOneMetre) {
  TWellpath W;
  W.SurveyPoints.NewPoint(0, 0, 0);
  W.SurveyPoints.NewPoint(100, 0, 0);
  W.SurveyPoints.NewPoint(200, 90, 0);
  W.SurveyPoints.Calculate(0, wctMinCurvature);
  const fs::path out = Root / "a.csv";
  ASSERT_TRUE(SaveSurveyToCSVFile(W, out.string(), ";", false, 6));
  const auto Lines = LinesOf(ReadAll(out));
  // Whole metres from 0 to 200, both ends included, are 201 rows; the header makes 202.
  ASSERT_EQ(Lines.size(), 202u);
  const auto First = Numbers(Lines[1].substr(0, Lines[1].size() - 1), ';');
  EXPECT_EQ(First[0], 0);
  const auto Row = Numbers(Lines[1 + 150].substr(0, Lines[151].size() - 1), ';');
  EXPECT_NEAR(Row[0], 150, 1e-9);
  EXPECT_NEAR(Row[1], 45, 0.01);
  const double R = 200 / std::acos(-1.0);
  EXPECT_NEAR(Row[3], 100 + R * std::sin(45 * std::acos(-1.0) / 180), 0.01);
}

TEST_F(SurveyCSV, AMissingOrEmptyFileShowsItsMessageAndKeepsTheSurvey) {
  const fs::path empty = Root / "empty.csv", missing = Root / "missing.csv";
  WriteAll(empty, "");
  struct {
    fs::path File;
    int Message;
  } Cases[] = {{missing, 181019}, {empty, 181018}};
  for (auto& c : Cases) {
    SCOPED_TRACE(c.Message);
    TWellpath W;
    // Two stations are held before the load, so that both an emptied and a partly replaced survey
    // would show.
    W.SurveyPoints.NewPoint(0, 0, 0);
    W.SurveyPoints.NewPoint(10, 1, 2);
    TMessageLog log;
    EXPECT_FALSE(LoadSurveyFromCSVFile(W, c.File.string()));
    ASSERT_EQ(log.Requests.size(), 1u);
    EXPECT_EQ(log.Requests[0].Text, Format(base::LocalisedStrings(c.Message), {c.File.string()}));
    // Checked apart from the line above, which would also pass if the message had no place for the
    // file name.
    EXPECT_NE(log.Requests[0].Text.find(c.File.string()), std::string::npos);
    EXPECT_EQ(log.Requests[0].Type, platform::mtError);
    EXPECT_EQ(W.SurveyPoints.Count(), 2);
    EXPECT_EQ(W.SurveyPoints.GetMD(1), 10);
  }
}

// A file that is no survey as written is refused with its file and line,
// and the survey held stays: stations out of order, a second header among
// the stations (two files joined), text without stations, numbers that are
// not finite.
TEST_F(SurveyCSV, ADamagedSurveyIsRefusedWithItsLine) {
  // One damaged text and the message it must give. The message begins with the line number,
  // because the file name and ", line " are put before it when compared.
  struct Case {
    const char* Name;
    const char* Text;
    std::string Message;  // after "<file>, line "
  };
  const Case cases[] = {
      {"out of order", "MD;Inc;Azi\r\n100;0;0\r\n300;10;0\r\n200;20;0\r\n",
       "4: the measured depth 200 is not greater than the 300 of the station of line 3"},
      {"the same depth twice", "0;0;0\n100;5;30\n100;5;30\n",
       "3: the measured depth 100 is not greater than the 100 of the station of line 2"},
      {"a header in the middle", "MD;Inc;Azi\n100;0;0\n200;90;0\nMD;Inc;Azi\n300;90;0\n",
       "4: a line without numbers among the stations (after the station of line 3)"},
      {"text without stations", "Dear reader,\nthis, is, text\nwithout any, number, at all\n",
       "3: no line holds a station (measured depth, inclination, azimuth)"},
      {"text with numbers in it", "the well, 5 cats, 7\nnot, a, survey\nand, 12, more\n",
       "2: a line without numbers among the stations (after the station of line 1)"},
      {"nan depth", "0;0;0\nnan;1;2\n", "2: the value nan is not a finite number"},
      {"inf azimuth", "0;0;0\n10;1;inf\n", "2: the value inf is not a finite number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path f = Root / "bad.csv";
    WriteAll(f, c.Text);
    TWellpath W;
    W.SurveyPoints.NewPoint(0, 0, 0);
    W.SurveyPoints.NewPoint(10, 1, 2);
    TMessageLog log;
    EXPECT_FALSE(LoadSurveyFromCSVFile(W, f.string()));
    ASSERT_EQ(log.Requests.size(), 1u);
    EXPECT_EQ(log.Requests[0].Text, f.string() + ", line " + c.Message);
    EXPECT_EQ(log.Requests[0].Type, platform::mtError);
    EXPECT_EQ(W.SurveyPoints.Count(), 2);
    EXPECT_EQ(W.SurveyPoints.GetMD(1), 10);
    // The survey held never came from a file, so its name must still be empty after the refusal.
    EXPECT_EQ(W.SurveyPoints.fFileName, "");
  }
}

}  // namespace
}  // namespace zq::modules::drillstring
