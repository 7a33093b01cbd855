/*
 * Exercises a registry kept in text files, one hive file for each root key, from one process, from
 * several at once and after damage. The fixture gives each test its own home folder and collects
 * the warnings. Where a second process is needed the test forks: a child works on a copy of the
 * parent's memory, so what it writes comes back through the hive file alone, and its exit status
 * says whether it succeeded. The last test looks at the user's folders instead.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/Registry.h"
#include "platform/SpecialFolders.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "platform/tests/TempHome.h"

using namespace zq;
using namespace zq::platform;


namespace {

// A fresh registry folder for one test, and the warnings it gave.
class RegistryStore : public ::testing::Test {
 protected:
  void SetUp() override {
    fOldHandler = SetRegistryWarningHandler([this](const std::string& m) { Warnings.push_back(m); });
  }
  // The handler holds a pointer to this fixture, so it is taken out before the fixture is
  // destroyed.
  void TearDown() override { SetRegistryWarningHandler(fOldHandler); }

  std::string HivePath(HKEY Root) const { return HiveFileName(Root); }

  zq::testing::TTempHome Home;
  std::vector<std::string> Warnings;

 private:
  TRegistryWarningHandler fOldHandler;
};

// Runs Body in a child process and waits for it; true when it exited 0.
template <class F>
bool InChild(F&& Body) {
  // The child must leave through _exit: returning would run the remaining tests a second time, and
  // a plain exit would flush output buffers copied from the parent.
  pid_t pid = ::fork();
  if (pid == 0) {
    int rc = 1;
    try {
      // An exception leaves rc at 1, so the parent sees it as a failure.
      rc = Body() ? 0 : 1;
    } catch (...) {
    }
    ::_exit(rc);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal has no exit code and counts as failed too.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST_F(RegistryStore, LivesInTheFolderOfTheEnvironmentOrTheUsersConfig) {
  // The variables are removed one by one to show their order: ZQ_REGISTRY_DIR first, then
  // XDG_CONFIG_HOME if it is absolute, then .config in the home folder.
  EXPECT_EQ(RegistryDirectory(), Home.Registry());
  EXPECT_EQ(HiveFileName(HKEY_CURRENT_USER), Home.Registry() + "/HKEY_CURRENT_USER.reg");
  ::unsetenv("ZQ_REGISTRY_DIR");
  EXPECT_EQ(RegistryDirectory(), Home.Dir + "/config/kinemorph/registry");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(RegistryDirectory(), Home.Dir + "/.config/kinemorph/registry");
  ::setenv("XDG_CONFIG_HOME", "relative/path", 1);  // not absolute: ignored
  EXPECT_EQ(RegistryDirectory(), Home.Dir + "/.config/kinemorph/registry");
  ::setenv("ZQ_REGISTRY_DIR", Home.Registry().c_str(), 1);
}

TEST_F(RegistryStore, EveryValueTypeRoundTrips) {
  {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey("\\Software\\Kinemorph Lumen\\14\\Test", true));
    // A hive line separates its fields by tabs, so a tab or a line break in a value has to be
    // stored in another form. The literal %25 must come back as it is, not as a decoded percent
    // sign.
    reg.WriteString("Text", "Модель \"A\"\tB\r\nC%25");
    reg.WriteExpandString("Expand", "$HOME/x");
    reg.WriteInteger("Int", -5);
    reg.WriteBool("Flag", true);
    reg.WriteFloat("Real", 0.1);
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end.
    reg.WriteBinaryData("Blob", std::string("\x00\x01\xFF\n", 4));
    reg.WriteMultiString("Multi", {"a", "Path=C:\\x", "Ж"});
    reg.WriteString("", "default value");
  }
  // No root key is set here: a new TRegistry starts at HKEY_CURRENT_USER, where the values were
  // written.
  TRegistry reg(KEY_READ);
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\SOFTWARE\\kinemorph lumen\\14\\TEST"));  // names ignore case
  EXPECT_EQ(reg.ReadString("text"), "Модель \"A\"\tB\r\nC%25");
  EXPECT_EQ(reg.ReadString("Expand"), "$HOME/x");  // not expanded
  EXPECT_EQ(reg.GetDataType("Expand"), rdExpandString);
  EXPECT_EQ(reg.ReadInteger("Int"), -5);
  EXPECT_TRUE(reg.ReadBool("Flag"));
  EXPECT_EQ(reg.ReadFloat("Real"), 0.1);
  EXPECT_EQ(reg.ReadBinaryData("Blob"), std::string("\x00\x01\xFF\n", 4));
  EXPECT_EQ(reg.ReadMultiString("Multi"), (std::vector<std::string>{"a", "Path=C:\\x", "Ж"}));
  EXPECT_EQ(reg.ReadString(""), "default value");
  // A list of strings can be read, but has no data type of its own to report.
  EXPECT_EQ(reg.GetDataType("Multi"), rdUnknown);
  EXPECT_EQ(reg.GetDataType("Blob"), rdBinary);
  EXPECT_EQ(reg.GetDataType("Int"), rdInteger);
  EXPECT_EQ(reg.GetDataSize("Int"), 4);
  // Sizes are those of UTF-16 text with its closing zero: 18 units and the zero make 19, at 2
  // bytes each 38, however many bytes the UTF-8 form takes.
  EXPECT_EQ(reg.GetDataSize("Text"), int(2 * (std::u16string_view(u"Модель \"A\"\tB\r\nC%25").size() + 1)));
  EXPECT_EQ(reg.GetDataSize("Missing"), -1);
  // The raw form is the system's: UTF-16 texts with their zeros.
  EXPECT_EQ(reg.ReadRawData("Multi"), std::string("a\0\0\0P\0a\0t\0h\0=\0C\0:\0\\\0x\0\0\0\x16\x04\0\0\0\0", 30));

  TStringList names;
  reg.GetValueNames(names);
  // The default value, whose name is empty, is counted with the seven named ones.
  EXPECT_EQ(names.Count(), 8);
  EXPECT_EQ(names[0], "Text");
}

TEST_F(RegistryStore, ReadersCheckTheType) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\T", true));
  // The text looks like a number on purpose: readers go by the stored type and do not convert.
  reg.WriteString("S", "12");
  reg.WriteInteger("I", 12);
  EXPECT_THROW(reg.ReadInteger("S"), ERegistryException);
  EXPECT_THROW(reg.ReadString("I"), ERegistryException);
  EXPECT_THROW(reg.ReadFloat("I"), ERegistryException);
  EXPECT_THROW(reg.ReadInteger("Missing"), ERegistryException);
  // A missing text reads as empty, whereas a missing integer throws.
  EXPECT_EQ(reg.ReadString("Missing"), "");
  try {
    reg.ReadInteger("S");
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), "Invalid data type for 'S'");
  }
}

TEST_F(RegistryStore, KeysAreCreatedEnumeratedAndDeleted) {
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(reg.OpenKey("\\Software\\A", false));  // missing, not created
  EXPECT_FALSE(reg.KeyExists("\\Software\\A"));
  // The parents Software, A and B do not exist yet and are made along with C.
  EXPECT_TRUE(reg.CreateKey("\\Software\\A\\B\\C"));
  EXPECT_TRUE(reg.CreateKey("\\Software\\A\\b2"));
  EXPECT_TRUE(reg.KeyExists("software\\a\\B"));
  ASSERT_TRUE(reg.OpenKey("\\Software\\A", false));
  EXPECT_EQ(reg.CurrentPath(), "Software\\A");
  EXPECT_TRUE(reg.HasSubKeys());
  TStringList keys;
  reg.GetKeyNames(keys);
  // Only direct children are listed, so C below B is not among them, and names keep the case they
  // were created with.
  ASSERT_EQ(keys.Count(), 2);
  EXPECT_EQ(keys[0], "B");
  EXPECT_EQ(keys[1], "b2");
  // A key without a leading '\' is relative to the open key.
  ASSERT_TRUE(reg.OpenKey("B", false));
  EXPECT_EQ(reg.CurrentPath(), "Software\\A\\B");
  reg.WriteString("V", "x");
  EXPECT_TRUE(reg.DeleteValue("V"));
  EXPECT_FALSE(reg.ValueExists("V"));
  EXPECT_FALSE(reg.DeleteValue("V"));
  reg.CloseKey();
  EXPECT_TRUE(reg.DeleteKey("\\Software\\A"));  // with everything below it
  EXPECT_FALSE(reg.KeyExists("\\Software\\A\\B\\C"));
  EXPECT_FALSE(reg.DeleteKey("\\Software\\A"));
  EXPECT_FALSE(reg.DeleteKey("\\"));  // the root stays
  // The other hive is untouched.
  reg.SetRootKey(HKEY_CURRENT_USER);
  EXPECT_FALSE(reg.KeyExists("\\Software"));
}

TEST_F(RegistryStore, ReadOnlyAccessRefusesWrites) {
  TRegistry writer;
  ASSERT_TRUE(writer.OpenKey("\\Software\\K", true));
  writer.WriteString("V", "1");
  // This object has the default access; it is OpenKeyReadOnly that makes the key refuse writes.
  // The next one is limited by its constructor's KEY_READ instead.
  TRegistry reader;
  ASSERT_TRUE(reader.OpenKeyReadOnly("\\Software\\K"));
  EXPECT_THROW(reader.WriteString("V", "2"), ERegistryException);
  TRegistry readAccess(KEY_READ);
  ASSERT_TRUE(readAccess.OpenKey("\\Software\\K", false));
  EXPECT_THROW(readAccess.WriteString("V", "2"), ERegistryException);
  EXPECT_FALSE(readAccess.OpenKey("\\Software\\New", true));  // cannot create either
  TRegistry closed;
  EXPECT_THROW(closed.WriteString("V", "2"), ERegistryException);  // no open key
  // A key deleted since it was opened takes no more values.
  ASSERT_TRUE(writer.DeleteKey("\\Software\\K"));
  EXPECT_THROW(writer.WriteString("V", "3"), ERegistryException);
  // The refused write must not bring the deleted key back.
  EXPECT_FALSE(writer.KeyExists("\\Software\\K"));
}

TEST_F(RegistryStore, TheThirtyTwoBitViewOfTheMachinesSoftwareKey) {
  // In the 32-bit view of the local machine, Software stands for Software\Wow6432Node, so the key
  // opened below lands there and the 64-bit view finds it only under that longer path.
  TRegistry r32(KEY_ALL_ACCESS | KEY_WOW64_32KEY);
  r32.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(r32.OpenKey("\\Software\\Foxit Software\\Foxit Reader", true));
  r32.WriteString("InstallPath", "/opt/foxit");
  TRegistry r64(KEY_READ | KEY_WOW64_64KEY);
  r64.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(r64.KeyExists("\\Software\\Foxit Software"));
  EXPECT_TRUE(r64.KeyExists("\\Software\\Wow6432Node\\Foxit Software\\Foxit Reader"));
  EXPECT_TRUE(r32.KeyExists("\\Software\\Wow6432Node\\Foxit Software"));  // already redirected
  // The user's software key is shared by both views.
  TRegistry u32(KEY_ALL_ACCESS | KEY_WOW64_32KEY);
  ASSERT_TRUE(u32.OpenKey("\\Software\\X", true));
  TRegistry u64;
  EXPECT_TRUE(u64.KeyExists("\\Software\\X"));
}

TEST_F(RegistryStore, AnotherMachineIsNeverReachable) {
  TRegistry reg;
  EXPECT_FALSE(reg.RegistryConnect("\\\\server"));
  EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
}

TEST_F(RegistryStore, AValueWrittenByOneProcessIsReadByAnother) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Shared", true));
  reg.WriteString("V", "old");
  // This read matters: it puts "old" into memory before the fork, so the later reads show whether
  // a change of the file is noticed.
  EXPECT_EQ(reg.ReadString("V"), "old");  // cached in this process
  ASSERT_TRUE(InChild([] {
    TRegistry child;
    if (!child.OpenKey("\\Software\\Shared", false)) return false;
    child.WriteString("V", "from the child");
    return child.ReadString("V") == "from the child";
  }));
  // The parent has to drop its cached "old" because the child changed the file.
  EXPECT_EQ(reg.ReadString("V"), "from the child");
  ASSERT_TRUE(InChild([] {
    TRegistry child;
    return child.OpenKeyReadOnly("\\Software\\Shared") && child.ReadString("V") == "from the child";
  }));
}

TEST_F(RegistryStore, TwoProcessesWritingAtOnceLoseNothing) {
  // Gives each child a body of its own; Which goes into the value names, so the two never write
  // the same one.
  auto writer = [](int Which) {
    return [Which] {
      TRegistry reg;
      if (!reg.OpenKey("\\Software\\Busy", true)) return false;
      // Each write has to build on what the other process has stored meanwhile. Saving from an
      // outdated copy of the hive would drop the other's values and leave fewer than 80.
      for (int i = 0; i < 40; ++i) {
        std::string name(1, 'P');
        name += std::to_string(Which);
        name += '_';
        name += std::to_string(i);
        reg.WriteInteger(name, i);
      }
      return true;
    };
  };
  pid_t a = ::fork();
  if (a == 0) ::_exit(writer(1)() ? 0 : 1);
  // The second child is started before the first is waited for, so that their writes can overlap.
  pid_t b = ::fork();
  if (b == 0) ::_exit(writer(2)() ? 0 : 1);
  int sa = 0, sb = 0;
  ::waitpid(a, &sa, 0);
  ::waitpid(b, &sb, 0);
  ASSERT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0);
  ASSERT_TRUE(WIFEXITED(sb) && WEXITSTATUS(sb) == 0);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Busy"));
  TStringList names;
  reg.GetValueNames(names);
  EXPECT_EQ(names.Count(), 80);
  EXPECT_EQ(reg.ReadInteger("P1_39"), 39);
  EXPECT_EQ(reg.ReadInteger("P2_0"), 0);
  // Covers the warnings of this process only; those given in the children went to their own copies
  // of the list.
  EXPECT_TRUE(Warnings.empty());
}

TEST_F(RegistryStore, AWriterKilledMidWriteLeavesTheOldContent) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Big", true));
    reg.WriteString("Keep", "kept");
  }
  // Large values keep the child writing for most of its life, and two different fillings let a
  // mixture of old and new content be told apart.
  const std::string a(300000, 'a'), b(300000, 'b');
  for (int round = 0; round < 5; ++round) {
    pid_t pid = ::fork();
    if (pid == 0) {
      TRegistry reg;
      reg.OpenKey("\\Software\\Big", true);
      // The loop has no end; only the SIGKILL below stops the child, so it never returns into the
      // test.
      for (int i = 0;; ++i) reg.WriteBinaryData("Blob", i % 2 ? a : b);
    }
    // The waits are 20, 35, 50, 65 and 80 ms, so the kills fall at different points of the
    // writing.
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + 15 * round));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    TRegistry reg(KEY_READ);
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Big"));
    EXPECT_EQ(reg.ReadString("Keep"), "kept");
    std::string blob = reg.ReadBinaryData("Blob");
    // Empty is allowed because the first child may die before any write is complete. Otherwise the
    // value is one whole filling, perhaps from an earlier round, and never a part.
    EXPECT_TRUE(blob.empty() || blob == a || blob == b) << blob.size();
  }
  EXPECT_TRUE(Warnings.empty());
  // The next write clears what a killed writer left behind.
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Big", true));
  reg.WriteString("Keep", "again");
  // Counts the hidden temporary files beside the hive, whose names start with a dot and the hive's
  // file name.
  int leftovers = 0;
  for (const auto& e : std::filesystem::directory_iterator(Home.Registry()))
    if (e.path().filename().string().rfind(".HKEY_CURRENT_USER.reg.", 0) == 0) ++leftovers;
  EXPECT_EQ(leftovers, 0);
}

TEST_F(RegistryStore, ADamagedHiveGivesDefaultsKeepsACopyAndWarnsOnce) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\K", true));
    reg.WriteString("Good", "yes");
    reg.WriteString("Other", "also");
  }
  std::string path = HivePath(HKEY_CURRENT_USER);
  std::string text = ReadFileBytes(path);
  // A mangled line and a lost end: the readable values stay.
  std::string damaged = StringReplaceAll(text, "V\tOther\t1\talso", "V\tOther\t1");
  // Without the END line the hive looks cut short, a second kind of damage beside the line that
  // lost its value.
  damaged = StringReplaceAll(damaged, "END\n", "");
  WriteFileBytes(path, damaged);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\K", false));
  EXPECT_EQ(reg.ReadString("Good"), "yes");
  EXPECT_EQ(reg.ReadString("Other"), "");  // back at the default
  EXPECT_EQ(reg.ReadString("Good"), "yes");
  // Three reads of the same damaged file give one warning, not one each.
  ASSERT_EQ(Warnings.size(), 1u);
  EXPECT_NE(Warnings[0].find(path + " is damaged"), std::string::npos);
  // The copy holds the damaged bytes exactly, so nothing is lost when the next write replaces the
  // hive.
  EXPECT_EQ(ReadFileBytes(path + ".damaged"), damaged);
  // The next write stores a sound hive again.
  reg.WriteString("Other", "again");
  Warnings.clear();
  TRegistry again;
  ASSERT_TRUE(again.OpenKey("\\Software\\K", false));
  EXPECT_EQ(again.ReadString("Other"), "again");
  EXPECT_TRUE(Warnings.empty());

  // Bytes that are no hive at all, and a hive that is a folder.
  WriteFileBytes(path, std::string("\x00\xFF garbage\n\n\x01", 13));
  // The same object notices that the file was replaced; the new damage earns a warning of its own.
  EXPECT_FALSE(again.KeyExists("\\Software\\K"));
  EXPECT_EQ(Warnings.size(), 1u);
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  EXPECT_FALSE(again.KeyExists("\\Software\\K"));
  // The count goes on from the garbage file: one warning for that, one for the folder.
  EXPECT_EQ(Warnings.size(), 2u);
  EXPECT_THROW(again.WriteString("Other", "x"), ERegistryException);  // cannot be stored; nothing crashes
}

TEST(SpecialFolders, DocumentsFromTheEnvironmentTheUserDirsFileOrHome) {
  zq::testing::TTempHome home;
  EXPECT_EQ(UserDocumentsDirectory(), home.Dir + "/Documents");
  ::unsetenv("XDG_DOCUMENTS_DIR");
  // There is no user-dirs.dirs file yet, so the answer falls back to Documents in the home folder.
  EXPECT_EQ(UserDocumentsDirectory(), home.Dir + "/Documents");
  ForceDirectories(home.Dir + "/config");
  WriteFileBytes(home.Dir + "/config/user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  // The file now decides, and its $HOME is replaced by the home folder.
  EXPECT_EQ(UserDocumentsDirectory(), home.Dir + "/Dokumente");
  EXPECT_EQ(UserConfigDirectory(), home.Dir + "/config");
  EXPECT_EQ(HomeDirectory(), home.Dir);
}
