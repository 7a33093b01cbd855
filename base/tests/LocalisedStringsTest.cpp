/*
 * Checks the numbered interface texts and what is looked up alongside them: manual names, chapter
 * tables and an installed PDF reader. Most tests write a string file into the temporary home, load
 * it and ask for texts by number; a number without a text gives an empty string, not an error. The
 * start-up tests set the program paths first, since these decide where the file is looked for. The
 * fixture clears strings, paths and run mode around each test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "base/tests/BaseTestSupport.h"
#include "platform/Registry.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"

using namespace zq;
using namespace zq::base;

namespace {

class StringFile : public zq::testing::BaseTest {
 protected:
  // Writes a string file and loads it.
  bool Load(const std::string& Text) {
    // The same name for each load, so a second call in a test overwrites the first file.
    std::string file = Home.Dir + "/zq.rsc";
    WriteFileBytes(file, Text);
    return LoadLocalisedStringsFile(file);
  }
};

}  // namespace

// A line is cut at its first '='. Blanks around the number are dropped but those of the text stay,
// so " 10 = spaced key" stores " spaced key" under 10. Lines without a usable number are passed
// over and do not fail the load.
TEST_F(StringFile, EntriesQuotesLineBreaksAndComments) {
  ASSERT_TRUE(Load("1=Distance\r\n"
                   "5=\"Line one\\nLine two\"\r\n"
                   "6= x\r\n"
                   "7=first\r\n"
                   "7=second\r\n"
                   "$7=comment\r\n"
                   "  $ 8=comment too\r\n"
                   "\r\n"
                   "no entry here\r\n"
                   "x9=not a number\r\n"
                   "0=zero\r\n"
                   " 10 = spaced key\r\n"
                   "11==equals\r\n"
                   "12=\r\n"
                   "203001=first of its block\r\n"
                   "200500=between the blocks\r\n"
                   "259999=last block\r\n"
                   "300000=beyond\r\n"));
  EXPECT_EQ(LocalisedStrings(5), "Line one\r\nLine two");
  EXPECT_EQ(LocalisedStrings(6), " x");
  EXPECT_EQ(LocalisedStrings(7), "second");  // the later line wins
  EXPECT_EQ(LocalisedStrings(8), "");
  EXPECT_EQ(LocalisedStrings(9), "");
  EXPECT_EQ(LocalisedStrings(10), " spaced key");
  EXPECT_EQ(LocalisedStrings(11), "=equals");
  EXPECT_EQ(LocalisedStrings(12), "");
  EXPECT_EQ(LocalisedStrings(0), "");
  EXPECT_EQ(LocalisedStrings(-3), "");
  // Numbers are kept in separate ranges: 200500 lies between two of them and 300000 past the last,
  // so neither text can be read back.
  EXPECT_EQ(LocalisedStrings(200500), "");
  EXPECT_EQ(LocalisedStrings(300000), "");
  EXPECT_EQ(LocalisedStrings(203001), "first of its block");
  EXPECT_EQ(LocalisedStrings(203002), "");
  EXPECT_EQ(LocalisedStrings(259999), "last block");
  EXPECT_EQ(LocalisedStrings(9999), "");  // beyond the highest entry of its block
  EXPECT_FALSE(IsRussianInterface());
}

// One quote is taken off each end, whether or not the other end has one, and inner quotes stay.
// Backslash and n become CR LF even after another backslash, since a doubled backslash is no
// escape: the first one is left standing before the break.
TEST_F(StringFile, PreparedTexts) {
  struct Case {
    const char* Stored;
    const char* Prepared;
  } cases[] = {
      {"", ""},           {"\"", ""},          {"\"\"", ""},          {"\"a", "a"},
      {"a\"", "a"},       {"\"a\"b\"", "a\"b"}, {"a\\nb\\n", "a\r\nb\r\n"}, {"\\\\n", "\\\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(PrepareLocalisedText(c.Stored), c.Prepared) << c.Stored;
}

TEST_F(StringFile, TheInterfaceLanguage) {
  // Entry 1 decides, in either case of letters: "DISTANCE" here and "Distance" in other tests both
  // mean not Russian.
  ASSERT_TRUE(Load("1=DISTANCE\n"));
  EXPECT_FALSE(IsRussianInterface());
  ASSERT_TRUE(Load("1=Расстояние\n2=x\n"));
  EXPECT_TRUE(IsRussianInterface());
  ASSERT_TRUE(Load("2=x\n"));
  // A file without entry 1 counts as Russian here, right after a Russian one.
  EXPECT_TRUE(IsRussianInterface());
}

TEST_F(StringFile, FileWithoutByteOrderMarkIsReadInTheAnsiCodePage) {
  std::string file = Home.Dir + "/zq.rsc";
  WriteFileBytes(file, "1=\xD0\xE0\xF1\xF1\xF2\xEE\xFF\xED\xE8\xE5\n");  // Windows-1251
  ASSERT_TRUE(LoadLocalisedStringsFile(file));
  EXPECT_EQ(LocalisedStrings(1), "Расстояние");
  // The literal is split after the mark because a hex escape takes all hex digits that follow and
  // would swallow the '1'. With the mark the text is read as UTF-8.
  WriteFileBytes(file, "\xEF\xBB\xBF" "1=Расстояние\n");
  ASSERT_TRUE(LoadLocalisedStringsFile(file));
  EXPECT_EQ(LocalisedStrings(1), "Расстояние");
}

TEST_F(StringFile, StartUpLoadsTheFileOfTheLibraryFolder) {
  ForceDirectories(Home.Dir + "/root/libs/zq");
  WriteFileBytes(Home.Dir + "/root/libs/zq/zq.rsc", "1=Distance\n871=Error:\n");
  // The root is the folder above bin, so the file is expected at root/libs/zq/zq.rsc; the host
  // itself was not created.
  InitProgramPathsFor(Home.Dir + "/root/bin/host", {});
  Messages.Requests.clear();
  LoadLocalisedStrings();
  EXPECT_TRUE(Messages.Requests.empty());
  EXPECT_EQ(LocalisedStrings(871), "Error:");
}

TEST_F(StringFile, AMissingOrDamagedFileGivesEmptyTextsAndAMessage) {
  BatchMode = false;
  InitProgramPathsFor(Home.Dir + "/root/bin/host", {});
  Messages.Requests.clear();
  LoadLocalisedStrings();
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Text, "Resource file " + Home.Dir +
                                           "/root/libs/zq/zq.rsc not found! Program is installed or configured "
                                           "incorrectly!");
  EXPECT_EQ(Messages.Requests[0].Type, mtError);
  EXPECT_EQ(LocalisedStrings(1), "");

  // Bytes that hold no entry at all.
  ForceDirectories(Home.Dir + "/root/libs/zq");
  // The length is explicit because the first byte is zero and would end a C string at once. 16
  // covers the 15 characters written and the literal's closing zero.
  WriteFileBytes(Home.Dir + "/root/libs/zq/zq.rsc", std::string("\x00\x01\xFF\xFE garbage\n=\n", 16));
  Messages.Requests.clear();
  LoadLocalisedStrings();
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_NE(Messages.Requests[0].Text.find("holds no texts"), std::string::npos);
  EXPECT_EQ(LocalisedStrings(1), "");

  // In a batch run the message goes to the log; the start-up goes on.
  BatchMode = true;
  Messages.Requests.clear();
  EXPECT_NO_THROW(LoadLocalisedStrings());
  EXPECT_TRUE(Messages.Requests.empty());
  ASSERT_TRUE(MessageLog);
  EXPECT_NE(MessageLog->Text().find("holds no texts"), std::string::npos);
}

TEST_F(StringFile, TheShippedFileHasEveryNumberTheProgramUses) {
  LoadShippedStrings();
  EXPECT_EQ(LocalisedStrings(1), "Distance");
  EXPECT_FALSE(IsRussianInterface());
  std::vector<int> numbers = {2, 19, 272, 912, 10445, 40458, 110317, 1821, 439, 440, 871, 872, 90511, 90512};
  for (int n = 274; n <= 287; ++n) numbers.push_back(n);
  for (int n = 289; n <= 304; ++n) numbers.push_back(n);
  for (int n = 317; n <= 320; ++n) numbers.push_back(n);
  // The simulation error texts.
  for (int code : {1, 4, 18, 19, 20, 22, 39, 40, 41, 43, 45, 46, 47, 48, 53, 54, 55, 56, 57, 58, 59, 60, 61, 100, 101, 102,
                   160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 201, 202, 203, 204, 205, 206, 220, 221, 222, 580,
                   581, 582, 583, 584, 700, 999, 1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 2001, 12345}) {
    // Both values of the second argument are tried, since it may select another text for the same
    // code.
    numbers.push_back(SimulationErrorTextNumber(code, 0));
    numbers.push_back(SimulationErrorTextNumber(code, 1));
  }
  for (int n : numbers) {
    std::string text = LocalisedStrings(n);
    EXPECT_FALSE(text.empty()) << n;
    // Every text takes one text argument without error.
    EXPECT_NO_THROW(Format(text, {"x"})) << n;
  }
  BuildManualNameList();
  // Names count from 1: entry 0 is empty, so 44 entries hold 43 names.
  ASSERT_EQ(ManualNameList.Count(), 44);
  EXPECT_EQ(ManualNameList[0], "");
  for (int i = 1; i < 44; ++i) EXPECT_FALSE(ManualNameList[i].empty()) << i;
}

// The leading chapter number is dropped and a trailing number becomes the page; of a range such as
// 10-12 the last page counts. An ending that gives no page, such as "12-" or a number too big for
// 32 bits, is still cut from the title and the page is 0. A lone "12" is taken as the chapter
// number.
TEST_F(StringFile, ManualChapterLines) {
  struct Case {
    const char* Line;
    const char* Title;
    int Page;
  } cases[] = {
      {"1.2 Joints ........ 14", "Joints ........ ", 14},
      {"3 Bodies 10-12", "Bodies ", 12},
      {"\t 2.1.3. Forces", "Forces", 0},
      {"Index", "Index", 0},
      {"4 Contacts 12-", "Contacts ", 0},
      {"5 Big 99999999999", "Big ", 0},
      {"12", "", 0},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    std::string title;
    // Starts at -1 so that a page the parser forgot to set differs from 0, its value for no page.
    int32_t page = -1;
    ParseManualChapterLine(c.Line, title, page);
    EXPECT_EQ(title, c.Title) << c.Line;
    EXPECT_EQ(page, c.Page) << c.Line;
  }
}

TEST_F(StringFile, ManualChapterTablesOfTheDataFolder) {
  DataDirectory = Home.Dir + "/data";
  ForceDirectories(DataDirectory + "/manual");
  WriteFileBytes(DataDirectory + "/manual/03_ZQ_Input.ctt", "1 Introduction 3\r\n1.2 Joints ........ 14\r\n");
  LoadManualChapterIndexes();
  const TManualChapterIndex* index = ManualChapterIndex(3);
  ASSERT_NE(index, nullptr);
  // Two lines give three entries: the loader adds a last one with the manual's quoted PDF path and
  // page 0, keeping Titles and Pages equally long.
  ASSERT_EQ(index->Titles.Count(), 3);
  ASSERT_EQ(index->Pages.size(), 3u);
  EXPECT_EQ(index->Titles[0], "Introduction ");
  EXPECT_EQ(index->Pages[0], 3);
  EXPECT_EQ(index->Titles[1], "Joints ........ ");
  EXPECT_EQ(index->Pages[1], 14);
  EXPECT_EQ(index->Titles[2], "\"" + DataDirectory + "/manual/03_ZQ_Input.pdf\"");
  EXPECT_EQ(index->Pages[2], 0);
  EXPECT_EQ(ManualChapterIndex(4), nullptr);  // no contents file
  EXPECT_EQ(ManualChapterIndex(5), nullptr);  // no manual
  // The index is not the number in the file name: 16 stands for a name that starts with 26.
  EXPECT_EQ(ManualChapterFileName(16), "26_ZQ_Monorail");
  EXPECT_EQ(ManualChapterFileName(20), "31_ZQ_Pneumatics");
  // Drops the chapter tables along with the strings; index is not used after this.
  FreeLocalisedStrings();
  EXPECT_EQ(ManualChapterIndex(3), nullptr);
}

TEST_F(StringFile, PdfReadersFromTheRegistry) {
  EXPECT_EQ(FindAcrobatReader(), "");
  EXPECT_EQ(FindFoxitReader(), "");
  std::string adobe = Home.Dir + "/adobe/";
  ForceDirectories(adobe + "Reader");
  WriteFileBytes(adobe + "Reader/AcroRd32.exe", "");
  platform::TRegistry reg(platform::KEY_ALL_ACCESS | platform::KEY_WOW64_64KEY);
  reg.SetRootKey(platform::HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey("\\Software\\Adobe\\Acrobat Reader\\DC\\Installer", true));
  reg.WriteString("Path", adobe);
  EXPECT_EQ(FindAcrobatReader(), adobe + "Reader/AcroRd32.exe");
  // A versioned key wins over DC, the lowest version first.
  ASSERT_TRUE(reg.OpenKey("\\Software\\Adobe\\Acrobat Reader\\11.0\\Installer", true));
  reg.WriteString("Path", Home.Dir + "/old/");
  ASSERT_TRUE(reg.OpenKey("\\Software\\Adobe\\Acrobat Reader\\9.0\\Installer", true));
  reg.WriteString("Path", adobe);
  // 9.0 comes before 11.0 because versions compare as numbers; as text "11.0" would be first, and
  // its folder holds no reader.
  EXPECT_EQ(FindAcrobatReader(), adobe + "Reader/AcroRd32.exe");
  // 7.0 is now the lowest version, and its missing file ends the search: the working 9.0 entry is
  // not tried.
  ASSERT_TRUE(reg.OpenKey("\\Software\\Adobe\\Acrobat Reader\\7.0\\Installer", true));
  reg.WriteString("Path", Home.Dir + "/missing/");
  EXPECT_EQ(FindAcrobatReader(), "");  // the composed file does not exist

  // Foxit in the 32-bit view.
  std::string foxit = Home.Dir + "/foxit";
  ForceDirectories(foxit);
  WriteFileBytes(foxit + "/Foxit Reader.exe", "");
  platform::TRegistry r32(platform::KEY_ALL_ACCESS | platform::KEY_WOW64_32KEY);
  r32.SetRootKey(platform::HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(r32.OpenKey("\\Software\\Foxit Software\\Foxit Reader", true));
  r32.WriteString("InstallPath", foxit);
  EXPECT_EQ(FindFoxitReader(), foxit + "/Foxit Reader.exe");
}

TEST_F(StringFile, APdfViewerOnThePath) {
  const char* old = std::getenv("PATH");
  // Copied because the pointer from getenv may no longer hold after setenv.
  std::string saved = old ? old : "";
  ForceDirectories(Home.Dir + "/bin");
  // Written without the execute bit. PATH is then replaced, not extended, so a viewer installed on
  // the machine cannot be found instead.
  WriteFileBytes(Home.Dir + "/bin/evince", "#!/bin/sh\n");
  ::setenv("PATH", ("/nonexistent:" + Home.Dir + "/bin").c_str(), 1);
  EXPECT_EQ(FindPdfReaderOnPath(), "");  // not executable
  ::chmod((Home.Dir + "/bin/evince").c_str(), 0755);
  EXPECT_EQ(FindPdfReaderOnPath(), Home.Dir + "/bin/evince");
  ::setenv("PATH", saved.c_str(), 1);
}
