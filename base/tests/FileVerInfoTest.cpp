/*
 * Checks how a version record becomes the fields of TFileVersionInfo. The records come from a spec
 * built in memory, from an empty block and from files, among them the test program itself, which
 * carries the record registered below. Absent data must show as empty fields and cleared flags,
 * not as an error.
 */
#include <gtest/gtest.h>

#include <iterator>

#include "base/FileVerInfo.h"
#include "base/tests/BaseTestSupport.h"
#include "platform/Version.h"
#include "platform/rtl/Files.h"

using namespace zq;
using namespace zq::base;
using namespace zq::platform;

namespace {

// Stands at namespace scope because the spec is returned from the lambda below and the strings
// must outlive that call.
constexpr TVersionString TestStrings[] = {
    {u"CompanyName", u"Kinemorph Software"},
    {u"ProductName", u"Kinemorph tests"},
    {u"FileVersion", u"9.0.0.0"},
};

// The test program's own version record (the start-up tests read it as the
// host's).
ZQ_VERSION_RECORD(TestProgramVersion, [] {
  TVersionSpec spec;
  spec.Fixed.dwFileType = VFT_APP;
  spec.Strings = TestStrings;
  spec.StringCount = std::size(TestStrings);
  return spec;
});

}  // namespace

// The subtype selects the text for drivers and fonts, and one without a text gives an empty
// string; {1, 5} is still plain "Application". Type 5 prints the subtype as eight hex digits, 0x1A
// as 0000001A.
TEST(FileVersionInfo, FileFunctions) {
  struct Case {
    uint32_t Type, Subtype;
    const char* Text;
  } cases[] = {
      {0, 0, "Unknown"},
      {1, 5, "Application"},
      {2, 0, "DLL"},
      {3, 0, "Unknown Driver"},
      {3, 1, "Printer Driver"},
      {3, 2, "Keyboard Driver"},
      {3, 3, "Language Driver"},
      {3, 4, "Display Driver"},
      {3, 5, "Mouse Driver"},
      {3, 6, "Network Driver"},
      {3, 7, "System Driver"},
      {3, 8, "InstallableDriver"},
      {3, 9, "Sound Driver"},
      {3, 10, "Communications Driver"},
      {3, 11, ""},
      {4, 0, "Unknown Font"},
      {4, 1, "Raster Font"},
      {4, 2, "Vector Font"},
      {4, 3, "Truetype Font"},
      {4, 4, ""},
      {5, 0x1A, "Virtual Defice Identifier = 0000001A"},
      {5, 0xABCDEF12u, "Virtual Defice Identifier = ABCDEF12"},
      {6, 0, ""},
      {7, 0, "Static-link Library"},
      {8, 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FileFunctionText(c.Type, c.Subtype), c.Text) << c.Type << "/" << c.Subtype;
}

TEST(FileVersionInfo, StringsOfTheFirstTranslationAndTheFlags) {
  const TVersionString strings[] = {{u"CompanyName", u"ООО Кинеморф"}, {u"LegalCopyRight", u"(c)"},
                                    {u"SpecialBuild", u"sb"},           {u"PrivateBuild", u"pb"}};
  TVersionSpec spec;
  // Language and code page together name the string table: 1251 is 0x04E3, hence 041904e3.
  spec.Language = 0x0419;
  spec.CodePage = 1251;
  spec.Fixed.dwFileType = VFT_DRV;
  spec.Fixed.dwFileSubtype = 11;
  // All six low bits are set, but the mask keeps two of them: 0x3F and 0x05 leave 0x05, debug and
  // patched.
  spec.Fixed.dwFileFlags = 0x3F;
  spec.Fixed.dwFileFlagsMask = VS_FF_DEBUG | VS_FF_PATCHED;  // only these count
  spec.Strings = strings;
  spec.StringCount = std::size(strings);
  TFileVersionInfo info = FileVersionInfoOf(BuildVersionInfo(spec));
  EXPECT_EQ(info.CompanyName, "ООО Кинеморф");  // read under the string table 041904e3
  EXPECT_EQ(info.LegalCopyRight, "(c)");
  EXPECT_EQ(info.SpecialBuildStr, "sb");
  EXPECT_EQ(info.PrivateBuildStr, "pb");
  EXPECT_EQ(info.FileVersion, "");
  EXPECT_EQ(info.FileFunction, "");  // a driver of subtype 11
  EXPECT_TRUE(info.DebugBuild);
  EXPECT_TRUE(info.Patched);
  EXPECT_FALSE(info.PreRelease);
  // The texts "sb" and "pb" were read above, yet both flags stay false: a text does not set its
  // flag.
  EXPECT_FALSE(info.SpecialBuild);
  EXPECT_FALSE(info.PrivateBuild);
  EXPECT_FALSE(info.InfoInferred);
  EXPECT_EQ(info.FileType, "");

  // A block without translation or strings gives empty fields.
  TFileVersionInfo none = FileVersionInfoOf("");
  EXPECT_EQ(none.CompanyName, "");
  EXPECT_EQ(none.FileFunction, "");
  EXPECT_FALSE(none.DebugBuild);
}

TEST(FileVersionInfo, FilesOfEveryKind) {
  zq::testing::TTempHome home;
  WriteFileBytes(home.Dir + "/plain.txt", "text");
  TFileVersionInfo text = ReadFileVersionInfo(home.Dir + "/plain.txt");
  EXPECT_EQ(text.FileType, "Text Document");
  EXPECT_EQ(text.CompanyName, "");
  EXPECT_EQ(text.FileFunction, "");
  TFileVersionInfo missing = ReadFileVersionInfo(home.Dir + "/missing.exe");
  // The .exe ending alone gives no type when the file is missing.
  EXPECT_EQ(missing.FileType, "");
  // On Linux this path leads to the running program, so the record read is TestProgramVersion.
  TFileVersionInfo self = ReadFileVersionInfo("/proc/self/exe");
  EXPECT_EQ(self.FileType, "Application");
  EXPECT_EQ(self.CompanyName, "Kinemorph Software");
  EXPECT_EQ(self.FileVersion, "9.0.0.0");
  EXPECT_EQ(self.FileFunction, "Application");
}
