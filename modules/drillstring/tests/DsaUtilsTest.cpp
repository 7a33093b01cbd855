// The helpers of the drill-string windows: names from user texts, number
// lists, typed numbers, angle checks and the clearing of folders.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "modules/drillstring/DsaUtils.h"
#include "modules/drillstring/tests/DrillstringTestSupport.h"

namespace zq::modules::drillstring {
namespace {

using namespace testing;
using Folders = TScratchTest;
// Runs the text, number, angle and folder helpers mostly against tables of input and expected
// result, streaming the row's text or value into the failure message. Where a helper may show a
// message, a TMessageLog lives around the call, so the request is recorded and answered by the
// log, and its destructor puts the former handler back. The folder tests use TScratchTest, which
// gives each its own directory and removes it afterwards.
constexpr double pi = std::numbers::pi;

TEST(DsaNames, ModelIdentifierAndFileNames) {
  EXPECT_EQ(IdentNameSeparators.size(), 11u);
  EXPECT_EQ(IdentNameSeparators[6], "\\");
  // Not one underscore per character: blank and quote before the x give two, but quote, blank and
  // hash before the 1 also give only two, so ten characters become nine.
  EXPECT_EQ(ToModelName("R&D \"x\" #1"), "R_D__x__1");
  // In UTF-8 the umlaut takes two bytes, and neither may be left behind in the identifier.
  EXPECT_EQ(IdentifierCharsOnly("a-b_c 9Ä!"), "ab_c9");
  EXPECT_EQ(ToFileName("a\"b*c/d:e<f>g?h\\i|j.k"), "a_b_c_d_e_f_g_h_i_j.k");
  EXPECT_EQ(TextBeforeLast("a.b.c", '.'), "a.b");
  // Without the separator the result is empty, not the whole text.
  EXPECT_EQ(TextBeforeLast("abc", '.'), "");
  EXPECT_EQ(ClampValue(-1, 0, 10), 0);
  EXPECT_EQ(ClampValue(11, 0, 10), 10);
  EXPECT_EQ(ClampValue(5, 0, 10), 5);
}

TEST(DsaNumberLists, TheSeparatorIsChosenAgainForEachItem) {
  struct Case {
    const char* Text;
    std::vector<std::string> Items;
  };
  // NextListItem cuts the item off the front of rest, and a semicolon wins over a comma while one
  // remains. So "1,5;2,5" first gives "1,5"; the rest "2,5" has no semicolon and splits at the
  // comma. An empty text gives no item, but an empty item between two separators is kept.
  const Case cases[] = {{"1;2,3", {"1", "2", "3"}},
                        {"1,5;2,5", {"1,5", "2", "5"}},
                        {" 4 , 5 ", {"4", "5"}},
                        {"7", {"7"}},
                        {"", {}},
                        {"1;;2", {"1", "", "2"}}};
  for (const Case& c : cases) {
    std::string rest = c.Text, item;
    std::vector<std::string> got;
    while (NextListItem(rest, item)) got.push_back(item);
    EXPECT_EQ(got, c.Items) << c.Text;
  }
  std::string rest = "1,5;2,5";
  std::vector<double> numbers;
  double v = 0;
  while (NextListNumber(rest, v, -1)) numbers.push_back(v);
  // The first item "1,5" is no number in point notation, so the default -1 stands in for it; then
  // come 2 and 5.
  EXPECT_EQ(numbers, (std::vector<double>{-1, 2, 5}));
}

TEST(DsaNumberLists, TextToSingleArray) {
  // The 9 is there to show that a refused text empties the array instead of leaving old values.
  std::vector<float> v{9};
  TextToSingleArray(v, "1.5; 2e1;x", 0);
  EXPECT_TRUE(v.empty());  // a letter other than E or e
  // The empty item between the two semicolons takes the default, 7.
  TextToSingleArray(v, "1.5; 2e1;;-3", 7);
  EXPECT_EQ(v, (std::vector<float>{1.5f, 20.0f, 7.0f, -3.0f}));
  std::string many;
  // The text ends in a comma, which must not open a further empty item: 250 values, not 251.
  for (int i = 0; i < 250; ++i) many += std::to_string(i) + ",";
  TextToSingleArray(v, many, 0);
  ASSERT_EQ(v.size(), 250u);
  EXPECT_EQ(v[249], 249.0f);
  EXPECT_TRUE(IsNumberListText(""));
  // Only the characters are checked, not the numbers they form: "5E6e" passes.
  EXPECT_TRUE(IsNumberListText("\t1 +2,-3.4;5E6e"));
  EXPECT_FALSE(IsNumberListText("1/2"));
  EXPECT_EQ(ListSeparatorOf("1,2;3"), ';');
  EXPECT_EQ(ListSeparatorOf("1,2"), ',');
}

TEST(DsaNumberEntry, FixedSyntaxWhateverTheLocale) {
  struct Case {
    const char* Text;
    bool Ok;
    double Value;
  };
  // Leading blanks and a sign are accepted; a trailing blank, a comma, a point lacking digits on
  // either side and an exponent without digits are refused.
  const Case cases[] = {{"1e3", true, 1000},   {"  -2.5", true, -2.5}, {"+4", true, 4},     {"12 ", false, 0},
                        {"", false, 0},        {"1,5", false, 0},      {".5", false, 0},    {"5.", false, 0},
                        {"1e", false, 0},      {"2.5E-2", true, 0.025}, {"abc", false, 0}, {"1e+2", true, 100}};
  for (const Case& c : cases) {
    TMessageLog log;
    // A value no row expects, so that a refused entry can be seen to leave the variable untouched.
    double v = -77;
    EXPECT_EQ(ParseNumberEntry(c.Text, v), c.Ok) << c.Text;
    if (c.Ok) {
      EXPECT_EQ(v, c.Value) << c.Text;
      EXPECT_TRUE(log.Requests.empty());
    } else {
      EXPECT_EQ(v, -77);
      ASSERT_EQ(log.Requests.size(), 1u) << c.Text;
      EXPECT_EQ(log.Requests[0].Text, "Invalid entry. Only numerical entries are allowed in this field.");
      EXPECT_EQ(log.Requests[0].Type, platform::mtError);
      EXPECT_TRUE(log.Requests[0].Buttons.Contains(platform::mbOK));
    }
  }
  TMessageLog log;
  double v = 0;
  EXPECT_TRUE(ParseNumberEntryEx("1,5", v, true));
  EXPECT_EQ(v, 1.5);
  EXPECT_FALSE(ParseNumberEntryEx("1,5", v, false));
}

TEST(DsaAngles, AzimuthOfEastAndNorth) {
  struct Case {
    double East, North, Expected;
  };
  const Case cases[] = {{0, 0, 0},          {1, 0, pi / 2},         {-1, 0, 3 * pi / 2},   {0, -1, pi},
                        {0, 1, 0},          {1, 1, pi / 4},         {1, -1, 3 * pi / 4},   {-1, -1, 5 * pi / 4},
                        {-1, 1, 7 * pi / 4}, {1, std::sqrt(3.0), pi / 6}};
  for (const Case& c : cases) {
    EXPECT_NEAR(AzimuthOf(c.East, c.North), c.Expected, 1e-12) << c.East << " " << c.North;
    // The same direction by atan2, brought into [0, 2 pi).
    double ref = std::atan2(c.East, c.North);
    // East goes first into atan2, so the angle counts from north. West gives -pi/2, which becomes
    // 3 pi/2.
    if (ref < 0) ref += 2 * pi;
    if (c.East != 0 || c.North != 0) EXPECT_NEAR(AzimuthOf(c.East, c.North), ref, 1e-12);
  }
}

TEST(DsaAngles, InclinationAndAzimuthChecks) {
  struct Case {
    bool Azimuth;
    double Value, Expected;
    bool Message;
  };
  // Azimuths wrap by full turns (725 - 720 = 5) while inclinations are clamped (181 to 180). An
  // excess of 1e-11 is corrected without a message, and 360 stays 360.
  const Case cases[] = {{true, -1e-11, 0, false},       {true, -30, 330, true}, {true, 360.00000000001, 360, false},
                        {true, 725, 5, true},           {true, 360, 360, false}, {true, -720, 0, true},
                        {false, 181, 180, true},        {false, 180, 180, false}, {false, -5, 0, true},
                        {false, 90, 90, false}};
  for (const Case& c : cases) {
    TMessageLog log;
    double r = c.Azimuth ? CheckAzimuth(c.Value, true) : CheckInclination(c.Value, true);
    EXPECT_NEAR(r, c.Expected, 1e-9) << c.Value;
    ASSERT_EQ(log.Requests.size(), c.Message ? 1u : 0u) << c.Value;
    if (c.Message)
      EXPECT_EQ(log.Requests[0].Text, c.Azimuth ? "Error! Azimuth angle should be between [0, 360] degrees."
                                                : "Error! Inclination angle should be between [0, 180] degrees.");
    // Nested in the first log and destroyed before it, so the handlers are restored in reverse
    // order.
    TMessageLog quiet;
    EXPECT_NEAR(c.Azimuth ? CheckAzimuth(c.Value, false) : CheckInclination(c.Value, false), c.Expected, 1e-9);
    EXPECT_TRUE(quiet.Requests.empty());
  }
}

TEST(DsaAngles, NormalizeIncAzi) {
  struct Case {
    double Inc, Azi, NewInc, NewAzi;
  };
  // A mirrored inclination turns the azimuth by half a circle: 190/200 gives 360 - 190 = 170 and
  // 200 + 180 - 360 = 20.
  const Case cases[] = {{-10, 30, 10, 210}, {190, 200, 170, 20},  {45, 400, 45, 40},   {45, -30, 45, 330},
                        {370, 10, 10, 10},  {-10, 180, 10, 0},    {190, 180, 170, 0},  {-10, 360, 10, 180},
                        {90, 180, 90, 180}, {200, 0, 160, 180}};
  for (const Case& c : cases) {
    double i = 0, a = 0;
    NormalizeIncAzi(c.Inc, c.Azi, i, a);
    EXPECT_DOUBLE_EQ(i, c.NewInc) << c.Inc << " " << c.Azi;
    EXPECT_DOUBLE_EQ(a, c.NewAzi) << c.Inc << " " << c.Azi;
  }
}

TEST_F(Folders, ClearFolderRemovesLinksNotTheirTargets) {
  fs::path outside = Root / "outside";
  WriteAll(outside / "keep.txt", "precious");
  WriteAll(outside / "deep" / "keep2.txt", "precious too");
  fs::path target = Root / "target";
  WriteAll(target / "a.txt", "a");
  WriteAll(target / "sub" / "b.txt", "b");
  fs::create_directory_symlink(outside, target / "sub" / "link-to-outside");
  fs::create_directory_symlink(outside, target / "top-link");
  fs::create_symlink(outside / "keep.txt", target / "file-link");
  // fs::exists follows links and denies this one, yet it must go too, or the folder is not empty.
  fs::create_symlink(Root / "nowhere", target / "dangling");
  ASSERT_TRUE(ClearFolder(target.string()));
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_TRUE(fs::is_empty(target));
  EXPECT_EQ(ReadAll(outside / "keep.txt"), "precious");
  EXPECT_EQ(ReadAll(outside / "deep" / "keep2.txt"), "precious too");
}

TEST_F(Folders, ClearFolderExceptKeepsTheNamedSubfolder) {
  fs::path target = Root / "db";
  WriteAll(target / "part.pdb", "p");
  WriteAll(target / "INI" / "state.ini", "s");
  WriteAll(target / "other" / "x.pdb", "x");
  WriteAll(target / "ini.txt", "file with the name");
  // The name is compared without regard to case and as a whole: "INI" stays, "ini.txt" goes. A
  // trailing slash on the path is accepted.
  ASSERT_TRUE(ClearFolderExcept(target.string() + "/", "ini"));
  EXPECT_EQ(ReadAll(target / "INI" / "state.ini"), "s");
  EXPECT_FALSE(fs::exists(target / "part.pdb"));
  EXPECT_FALSE(fs::exists(target / "other"));
  EXPECT_FALSE(fs::exists(target / "ini.txt"));
}

TEST_F(Folders, AFolderThatCannotBeEnteredIsReported) {
  TMessageLog log;
  std::string missing = (Root / "missing").string();
  EXPECT_FALSE(ClearFolder(missing));
  ASSERT_EQ(log.Requests.size(), 1u);
  EXPECT_EQ(log.Requests[0].Text, "Can not access directory: " + missing);
}

}  // namespace
}  // namespace zq::modules::drillstring
