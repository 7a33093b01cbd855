/*
 * Checks that version blocks can be built, queried by path and read back from executables, and
 * that separator overrides can be set and cleared. A block from BuildVersionInfo is wrapped by
 * MakePeFile in a small PE image, written to a temporary home and fetched again with
 * GetFileVersionInfo. The program also carries a record built from TestStrings, which it reads
 * through /proc/self/exe. The separator test changes process-wide state and clears it before it
 * ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>

#include "platform/Version.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/tests/TempHome.h"

using namespace zq;
using namespace zq::platform;

namespace {

constexpr TVersionString TestStrings[] = {
    {u"CompanyName", u"Test Company"},
    {u"FileVersion", u"1.2.3.4"},
};

// This test program carries a version record of its own, as our executables
// do.
ZQ_VERSION_RECORD(TestProgramVersion, [] {
  TVersionSpec spec;
  spec.Fixed.dwFileType = VFT_APP;
  spec.Fixed.dwFileFlags = VS_FF_DEBUG;
  spec.Strings = TestStrings;
  spec.StringCount = std::size(TestStrings);
  return spec;
});

// Stores the low byte first and overwrites in place, so b must already reach past At + 1.
void Put16(std::string& b, size_t At, uint16_t v) {
  b[At] = char(v & 0xFF);
  b[At + 1] = char(v >> 8);
}
// The low half goes first: 0x80000018 is stored as 18 00 00 80.
void Put32(std::string& b, size_t At, uint32_t v) {
  Put16(b, At, uint16_t(v & 0xFFFF));
  Put16(b, At + 2, uint16_t(v >> 16));
}

// A minimal 64-bit PE file whose only section holds a resource directory
// with one resource of type 16 (the version block).
std::string MakePeFile(const std::string& Version, bool Dll) {
  // The section table starts at 0x40 + 4 + 20 + 240 = 0x148 and its one 40-byte entry ends at
  // 0x170, below rawAt, where the section's bytes begin.
  const size_t peAt = 0x40, optionalSize = 240, sectionTable = peAt + 4 + 20 + optionalSize, rawAt = 0x200;
  const uint32_t rva = 0x1000;
  // Three directories of 24 bytes (a 16-byte header and one entry) reach 0x48; the 16-byte data
  // entry ends at 0x58, where the version block is appended.
  std::string rsrc(0x58, '\0');
  // Root: one id entry, type 16 -> directory at 0x18.
  Put16(rsrc, 14, 1);
  Put32(rsrc, 16, 16);
  // The high bit says that the offset leads to another directory; the language entry below leaves
  // it clear because it leads to data.
  Put32(rsrc, 20, 0x80000000u | 0x18);
  // Names: one id entry, 1 -> directory at 0x30.
  Put16(rsrc, 0x18 + 14, 1);
  Put32(rsrc, 0x18 + 16, 1);
  Put32(rsrc, 0x18 + 20, 0x80000000u | 0x30);
  // Languages: one id entry, 0x0409 -> data entry at 0x48.
  Put16(rsrc, 0x30 + 14, 1);
  Put32(rsrc, 0x30 + 16, 0x0409);
  Put32(rsrc, 0x30 + 20, 0x48);
  // Directory offsets count from the section's start, but the data entry holds a loaded address. A
  // reader must map it back to the file: rva + 0x58 lies at rawAt + 0x58 = 0x258.
  Put32(rsrc, 0x48, rva + 0x58);
  // This is the length before padding, so a reader gets the block back without the zeros added
  // below.
  Put32(rsrc, 0x48 + 4, uint32_t(Version.size()));
  rsrc += Version;
  while (rsrc.size() % 0x200) rsrc += '\0';

  std::string f(rawAt, '\0');
  f[0] = 'M';
  f[1] = 'Z';
  Put32(f, 0x3C, uint32_t(peAt));
  std::memcpy(&f[peAt], "PE\0\0", 4);
  size_t coff = peAt + 4;
  Put16(f, coff, 0x8664);
  Put16(f, coff + 2, 1);
  Put16(f, coff + 16, uint16_t(optionalSize));
  // This is the one field in which the DLL and the program differ.
  Put16(f, coff + 18, Dll ? 0x2022 : 0x0022);
  size_t opt = coff + 20;
  Put16(f, opt, 0x20B);
  Put32(f, opt + 108, 16);
  Put32(f, opt + 112 + 16, rva);
  Put32(f, opt + 112 + 20, uint32_t(rsrc.size()));
  std::memcpy(&f[sectionTable], ".rsrc\0\0\0", 8);
  Put32(f, sectionTable + 8, uint32_t(rsrc.size()));
  Put32(f, sectionTable + 12, rva);
  Put32(f, sectionTable + 16, uint32_t(rsrc.size()));
  Put32(f, sectionTable + 20, uint32_t(rawAt));
  return f + rsrc;
}

}  // namespace

TEST(VersionResource, BuildsAndQueriesTheBlocks) {
  const TVersionString strings[] = {{u"CompanyName", u"ООО Тест"}, {u"Comments", u""}};
  TVersionSpec spec;
  // Language and code page name the string table: 0x0419 and 1251 (0x04E3) give the key 041904e3,
  // and the same two words, low byte first, form the Translation value.
  spec.Language = 0x0419;
  spec.CodePage = 1251;
  spec.Fixed.dwFileType = VFT_VXD;
  spec.Fixed.dwFileSubtype = 0x1A;
  spec.Strings = strings;
  spec.StringCount = 2;
  std::string data = BuildVersionInfo(spec);
  EXPECT_EQ(data.size() % 4, 0u);
  std::string_view value;
  ASSERT_TRUE(VerQueryValue(data, "\\", value));
  ASSERT_EQ(value.size(), sizeof(TFixedFileInfo));
  TFixedFileInfo fixed;
  // The view is plain bytes that need not be aligned for the struct, so they are copied out.
  std::memcpy(&fixed, value.data(), sizeof fixed);
  EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed.dwFileSubtype, 0x1Au);
  ASSERT_TRUE(VerQueryValue(data, "\\VarFileInfo\\Translation", value));
  EXPECT_EQ(value, std::string_view("\x19\x04\xe3\x04", 4));
  std::string text;
  EXPECT_TRUE(VerQueryString(data, "\\StringFileInfo\\041904e3\\CompanyName", text));
  EXPECT_EQ(text, "ООО Тест");
  EXPECT_TRUE(VerQueryString(data, "\\stringfileinfo\\041904E3\\companyname", text));  // any case
  // A string that is present but empty is found; a missing one returns false.
  EXPECT_TRUE(VerQueryString(data, "\\StringFileInfo\\041904e3\\Comments", text));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(VerQueryString(data, "\\StringFileInfo\\040904b0\\CompanyName", text));
  EXPECT_FALSE(VerQueryValue(data, "\\StringFileInfo\\041904e3\\Missing", value));
}

TEST(VersionResource, IsReadFromWindowsExecutablesAndOurOwn) {
  zq::testing::TTempHome home;
  const TVersionString strings[] = {{u"ProductName", u"Host"}};
  TVersionSpec spec;
  spec.Strings = strings;
  spec.StringCount = 1;
  std::string block = BuildVersionInfo(spec);
  std::string exe = home.Dir + "/host.exe";
  WriteFileBytes(exe, MakePeFile(block, false));
  std::string data, text;
  ASSERT_TRUE(GetFileVersionInfo(exe, data));
  EXPECT_EQ(data, block);
  EXPECT_TRUE(VerQueryString(data, "\\StringFileInfo\\040904b0\\ProductName", text));
  EXPECT_EQ(text, "Host");
  EXPECT_EQ(ShellFileTypeName(exe), "Application");
  std::string dll = home.Dir + "/lib.dll";
  WriteFileBytes(dll, MakePeFile(block, true));
  EXPECT_EQ(ShellFileTypeName(dll), "Application extension");

  // This test program's own record, from its ELF section.
  ASSERT_TRUE(GetFileVersionInfo("/proc/self/exe", data));
  EXPECT_EQ(data, std::string(reinterpret_cast<const char*>(TestProgramVersion.data()), TestProgramVersion.size()));
  EXPECT_TRUE(VerQueryString(data, "\\StringFileInfo\\040904b0\\FileVersion", text));
  EXPECT_EQ(text, "1.2.3.4");
  EXPECT_EQ(ShellFileTypeName("/proc/self/exe"), "Application");

  // Files without a version resource.
  WriteFileBytes(home.Dir + "/notes.txt", "text");
  EXPECT_FALSE(GetFileVersionInfo(home.Dir + "/notes.txt", data));
  EXPECT_FALSE(GetFileVersionInfo(home.Dir + "/missing.exe", data));
  // Without a version block the extension decides the name, and an extension with no known name
  // gives its capitals and "File". A missing file gives an empty name.
  EXPECT_EQ(ShellFileTypeName(home.Dir + "/notes.txt"), "Text Document");
  EXPECT_EQ(ShellFileTypeName(home.Dir + "/missing.exe"), "");
  WriteFileBytes(home.Dir + "/model.zqd", "");
  EXPECT_EQ(ShellFileTypeName(home.Dir + "/model.zqd"), "ZQD File");
}

TEST(VersionResource, DamagedFilesAndBlocksNeverCrash) {
  zq::testing::TTempHome home;
  TVersionSpec spec;
  spec.Strings = TestStrings;
  spec.StringCount = std::size(TestStrings);
  const std::string block = BuildVersionInfo(spec);
  const std::string pe = MakePeFile(block, false);
  // The fixed seed repeats the same damage on every run, so a failure can be reproduced.
  std::mt19937 rng(7);
  std::string data, text;
  std::string_view value;
  for (int i = 0; i < 400; ++i) {
    std::string b = block, f = pe;
    for (int k = 0; k < 4; ++k) {
      b[rng() % b.size()] = char(rng());
      // Damage stays in the first 0x260 bytes, which hold the headers, the resource directories
      // and the first eight bytes of the block, where offsets and sizes steer the reader.
      f[rng() % 0x260] = char(rng());
    }
    if (i % 5 == 0) b.resize(rng() % b.size());
    // Results are ignored because a damaged block may still answer; what counts is that the calls
    // return. A view into b must not be used after this turn, when b is gone.
    VerQueryValue(b, "\\", value);
    VerQueryString(b, "\\StringFileInfo\\040904b0\\FileVersion", text);
    VerQueryValue(b, "\\VarFileInfo\\Translation", value);
    std::string path = home.Dir + "/damaged.exe";
    WriteFileBytes(path, i % 7 == 0 ? f.substr(0, rng() % f.size()) : f);
    GetFileVersionInfo(path, data);
    ShellFileTypeName(path);
  }
  SUCCEED();
}

TEST(FormatSettings, LocaleSeparatorsAreReplacedForThisProcessOnly) {
  std::string decimal, thousand;
  ASSERT_TRUE(SetLocaleSeparators(".", " "));
  ASSERT_TRUE(GetLocaleDecimalSeparator(decimal));
  ASSERT_TRUE(GetLocaleThousandSeparator(thousand));
  EXPECT_EQ(decimal, ".");
  EXPECT_EQ(thousand, " ");
  EXPECT_FALSE(SetLocaleSeparators("..", " "));  // one character each
  EXPECT_TRUE(SetLocaleSeparators(",", "\xC2\xA0"));  // a no-break space is one character
  // Without this the comma set above would stay in force for later tests in the process.
  ClearLocaleSeparators();
  // Back to the user's locale: the test environment's locale gives '.' or
  // cannot be read.
  if (GetLocaleDecimalSeparator(decimal)) {
    EXPECT_FALSE(decimal.empty());
  }
}
