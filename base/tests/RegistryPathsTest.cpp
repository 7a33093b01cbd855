/*
 * Checks how a registry path given as one text is split into machine, hive and key path, and how
 * the reading and writing helpers behave on top of that split. The tests plant values of several
 * kinds directly through TRegistry and read them back by path, or write by path and read again. A
 * default passed to each read shows whether a value was found.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/RegistryPaths.h"
#include "base/tests/BaseTestSupport.h"

using namespace zq;
using namespace zq::base;
using namespace zq::platform;

namespace {

class RegistryPaths : public zq::testing::BaseTest {
 protected:
  // The helpers' own state is released first, while the base fixture is still standing, and the
  // base teardown follows.
  void TearDown() override {
    FreeRegistryPaths();
    BaseTest::TearDown();
  }
  // Opens (creating) a key of a hive for writing test values.
  static TRegistry& Key(TRegistry& Reg, HKEY Root, const std::string& Key) {
    // The root has to be set before the key is opened below it. The same object is returned still
    // open on that key, so a write can be chained to the call and later writes through the object
    // land in the same key.
    Reg.SetRootKey(Root);
    EXPECT_TRUE(Reg.OpenKey(Key, true));
    return Reg;
  }
};

}  // namespace

TEST_F(RegistryPaths, ParsingPaths) {
  struct Case {
    const char* Path;
    // Decides what a path without a hive gets: the current user's hive when true, root 0 when
    // false. The bare name HKEY_LOCAL_MACHINE with no key after it also counts as such a path and
    // stays whole in the rest.
    bool UseDefault;
    const char* Machine;
    HKEY Root;
    // What is left once machine and hive are cut off. A path with a recognised hive loses the
    // backslash after it, while a path without machine and hive keeps its leading one.
    // HKEY_CURRENT_USERS is not taken for HKEY_CURRENT_USER, so it stays in the rest.
    const char* Rest;
  } cases[] = {
      {"\\Software\\A\\B\\Val", true, "", HKEY_CURRENT_USER, "\\Software\\A\\B\\Val"},
      {"\\Software\\A\\B\\Val", false, "", 0, "\\Software\\A\\B\\Val"},
      {"\\\\srv\\HKEY_LOCAL_MACHINE\\SYSTEM\\X\\*", true, "\\\\srv", HKEY_LOCAL_MACHINE, "SYSTEM\\X\\*"},
      {"\\\\srv\\SYSTEM\\X\\V", true, "\\\\srv", HKEY_LOCAL_MACHINE, "SYSTEM\\X\\V"},
      {"\\\\srv", true, "\\\\srv", HKEY_LOCAL_MACHINE, ""},
      {"hkey_local_machine\\SOFTWARE\\K\\V", true, "", HKEY_LOCAL_MACHINE, "SOFTWARE\\K\\V"},
      {"HKEY_LOCAL_MACHINE", false, "", 0, "HKEY_LOCAL_MACHINE"},
      {"HKEY_CLASSES_ROOT\\.txt\\x", true, "", HKEY_CLASSES_ROOT, ".txt\\x"},
      {"HKEY_USERS\\a", true, "", HKEY_USERS, "a"},
      {"HKEY_PERFORMANCE_DATA\\a", true, "", HKEY_PERFORMANCE_DATA, "a"},
      {"HKEY_CURRENT_CONFIG\\a", true, "", HKEY_CURRENT_CONFIG, "a"},
      {"HKEY_DYN_DATA\\a", true, "", HKEY_DYN_DATA, "a"},
      {"HKEY_CURRENT_USERS\\a", true, "", HKEY_CURRENT_USER, "HKEY_CURRENT_USERS\\a"},
      {"\\\\", true, "", HKEY_CURRENT_USER, "\\\\"},
      {"", true, "", HKEY_CURRENT_USER, ""},
  };
  for (const Case& c : cases) {
    // No row expects these starting values, so an output that the parser leaves unset fails the
    // comparison.
    std::string machine = "?", rest = "?";
    HKEY root = 1;
    ParseRegistryPath(c.Path, machine, root, rest, c.UseDefault);
    EXPECT_EQ(machine, c.Machine) << c.Path;
    EXPECT_EQ(root, c.Root) << c.Path;
    EXPECT_EQ(rest, c.Rest) << c.Path;
  }
}

TEST_F(RegistryPaths, ReadingTexts) {
  TRegistry reg;
  Key(reg, HKEY_CURRENT_USER, "\\Software\\A\\B").WriteString("Val", "value");
  reg.WriteInteger("Dword", -7);
  reg.WriteMultiString("Multi", {"a", "Path=C:\\x"});
  // The length is given because a string built from the literal alone would end at its first zero
  // byte. The four bytes are read back as "hi", without the zeros.
  reg.WriteBinaryData("Bin", std::string("h\0i\0", 4));
  reg.WriteExpandString("Exp", "%TEMP%\\x");
  EXPECT_EQ(RegReadString("\\Software\\A\\B\\Val", "def"), "value");
  EXPECT_EQ(RegReadString("HKEY_CURRENT_USER\\Software\\A\\B\\Val", "def"), "value");
  EXPECT_EQ(RegReadString("Software\\A\\B\\Val", "def"), "value");  // a leading '\' changes nothing
  EXPECT_EQ(RegReadString("\\Software\\A\\B\\Dword", "def"), "-7");
  // Each item is followed by a line break, and one more line break closes the list.
  EXPECT_EQ(RegReadString("\\Software\\A\\B\\Multi", "def"), "a\r\nPath=C:\\x\r\n\r\n");
  EXPECT_EQ(RegReadString("\\Software\\A\\B\\Bin", "def"), "hi");
  EXPECT_EQ(RegReadString("\\Software\\A\\B\\Exp", "def"), "%TEMP%\\x");  // not expanded
  EXPECT_EQ(RegReadString("\\Software\\A\\B\\Missing", "def"), "def");
  EXPECT_EQ(RegReadString("\\Software\\A\\C\\Val", "def"), "def");
  // The value was written under the current user, so the same key path in the machine's hive finds
  // nothing.
  EXPECT_EQ(RegReadString("HKEY_LOCAL_MACHINE\\Software\\A\\B\\Val", "def"), "def");
  // Another machine is never reached, even when the local key exists.
  TRegistry machine;
  Key(machine, HKEY_LOCAL_MACHINE, "\\SYSTEM\\X").WriteString("V", "local");
  EXPECT_EQ(RegReadString("HKEY_LOCAL_MACHINE\\SYSTEM\\X\\V", "def"), "local");
  EXPECT_EQ(RegReadString("\\\\srv\\HKEY_LOCAL_MACHINE\\SYSTEM\\X\\V", "def"), "def");
  EXPECT_EQ(RegReadValueNames("\\\\srv\\HKEY_LOCAL_MACHINE\\SYSTEM\\X\\*")->Count(), 0);
  // A star in place of the value name lists the names in the key.
  auto names = RegReadValueNames("HKEY_LOCAL_MACHINE\\SYSTEM\\X\\*");
  ASSERT_EQ(names->Count(), 1);
  EXPECT_EQ((*names)[0], "V");
  // A missing key gives an empty list, not a null pointer.
  EXPECT_EQ(RegReadValueNames("\\Software\\Nowhere\\*")->Count(), 0);
}

TEST_F(RegistryPaths, IntegersBooleansAndReals) {
  RegWriteInteger("\\Software\\Opt\\Count", 42);
  // The integer is stored as text, which is why a text read finds "42" and why the true integer
  // value planted further down makes RegReadInteger throw.
  EXPECT_EQ(RegReadString("\\Software\\Opt\\Count", ""), "42");
  EXPECT_EQ(RegReadInteger("\\Software\\Opt\\Count", 0), 42);
  RegWriteBool("\\Software\\Opt\\On", true);
  EXPECT_EQ(RegReadInteger("\\Software\\Opt\\On", 0), 1);
  EXPECT_EQ(RegReadString("\\Software\\Opt\\On", ""), "1");
  RegWriteString("\\Software\\Opt\\Word", "twelve");
  EXPECT_EQ(RegReadInteger("\\Software\\Opt\\Word", -1), -1);
  EXPECT_EQ(RegReadInteger("\\Software\\Opt\\Missing", -2), -2);
  EXPECT_EQ(RegReadInteger("\\Software\\Nowhere\\X", -3), -3);
  TRegistry reg;
  Key(reg, HKEY_CURRENT_USER, "\\Software\\Opt").WriteInteger("Dword", 5);
  EXPECT_THROW(RegReadInteger("\\Software\\Opt\\Dword", 0), ERegistryException);  // not a text

  RegWriteFloat("\\Software\\Opt\\Real", 0.1);
  EXPECT_EQ(RegReadFloat("\\Software\\Opt\\Real", 9), 0.1);
  RegWriteString("\\Software\\Opt\\Text", "2.5");
  EXPECT_EQ(RegReadFloat("\\Software\\Opt\\Text", 9), 2.5);
  RegWriteString("\\Software\\Opt\\Text", "  -1e3");
  EXPECT_EQ(RegReadFloat("\\Software\\Opt\\Text", 9), -1000);
  RegWriteString("\\Software\\Opt\\Text", "abc");
  EXPECT_EQ(RegReadFloat("\\Software\\Opt\\Text", 9), 9);
  // The text is read with the separator now in force, so "2,5" gives 2.5. The setting is global
  // and stays a comma for the reads below.
  FormatSettings.DecimalSeparator = ",";
  RegWriteString("\\Software\\Opt\\Text", "2,5");
  EXPECT_EQ(RegReadFloat("\\Software\\Opt\\Text", 9), 2.5);
  // Four bytes are too few for a double, so the default 9 comes back.
  reg.WriteBinaryData("Short", std::string(4, '\1'));
  EXPECT_EQ(RegReadFloat("\\Software\\Opt\\Short", 9), 9);
  // Unlike RegReadInteger, the real reader accepts a value stored as an integer.
  EXPECT_EQ(RegReadFloat("\\Software\\Opt\\Dword", 9), 5);
  EXPECT_EQ(RegReadFloat("\\Software\\Opt\\Missing", 9), 9);
  // A machine part makes the local machine's key the default root.
  RegWriteInteger("\\\\srv\\Software\\M\\N", 3);
  EXPECT_EQ(RegReadInteger("HKEY_LOCAL_MACHINE\\Software\\M\\N", 0), 3);
  // RegWriteString writes nothing for another machine.
  RegWriteString("\\\\srv\\Software\\M\\S", "x");
  EXPECT_EQ(RegReadString("HKEY_LOCAL_MACHINE\\Software\\M\\S", "none"), "none");
  // Neither New nor Deep has been created in this test; the write makes the missing keys on the
  // way.
  RegWriteString("\\Software\\New\\Deep\\S", "created");
  EXPECT_EQ(RegReadString("\\Software\\New\\Deep\\S", ""), "created");
}
