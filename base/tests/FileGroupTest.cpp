// Files replaced together: what a group leaves in its folder when it
// commits, when it fails or never commits, and what the completion of a
// journal does with the files a killed save left.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "base/FileGroup.h"

using namespace zq;
using namespace zq::base;
namespace fs = std::filesystem;

namespace {

class FileGroup : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zqgroup.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    Dir = tmpl;
    Put("a.txt", "old a");
    Put("b.bin", "old b");
    Put("lib.so", "library");
  }
  void TearDown() override { fs::remove_all(Dir); }

  void Put(const std::string& Name, const std::string& Bytes) { std::ofstream(Dir / Name, std::ios::binary) << Bytes; }
  std::string Get(const std::string& Name) {
    std::ifstream f(Dir / Name, std::ios::binary);
    return f ? std::string(std::istreambuf_iterator<char>(f), {}) : std::string("<none>");
  }
  // The names in the folder.
  std::set<std::string> Names() {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(Dir)) names.insert(e.path().filename().string());
    return names;
  }

  fs::path Dir;
};

}  // namespace

TEST_F(FileGroup, ACommitReplacesAndRemovesTheFilesTogether) {
  {
    TFileGroupWrite group(Dir.string());
    group.Add("a.txt", "new a");
    group.Add("c.txt", "new c");
    group.Remove("lib.so");
    group.Remove("missing.so");
    // Nothing changes before the commit.
    EXPECT_EQ(Get("a.txt"), "old a");
    EXPECT_EQ(Get("lib.so"), "library");
    group.Commit();
  }
  EXPECT_EQ(Get("a.txt"), "new a");
  EXPECT_EQ(Get("b.bin"), "old b");
  EXPECT_EQ(Get("c.txt"), "new c");
  EXPECT_EQ(Names(), (std::set<std::string>{"a.txt", "b.bin", "c.txt"}));
}

TEST_F(FileGroup, AGroupThatDoesNotCommitLeavesTheFolderAsItWas) {
  const std::set<std::string> before = Names();
  {
    TFileGroupWrite group(Dir.string());
    group.Add("a.txt", "new a");
    group.Remove("lib.so");
  }
  EXPECT_EQ(Get("a.txt"), "old a");
  EXPECT_EQ(Get("lib.so"), "library");
  EXPECT_EQ(Names(), before);
  // A name with a folder part is refused, naming the file.
  TFileGroupWrite group(Dir.string());
  try {
    group.Add("../x", "y");
    FAIL() << "accepted";
  } catch (const EFileGroupError& e) {
    EXPECT_EQ(e.FileName, (Dir / "../x").string());
  }
  // A folder that does not exist: the file is named.
  TFileGroupWrite nowhere((Dir / "none").string());
  try {
    nowhere.Add("a.txt", "y");
    FAIL() << "accepted";
  } catch (const EFileGroupError& e) {
    EXPECT_EQ(e.FileName, (Dir / "none" / "a.txt").string());
  }
}

// The state a save killed after writing its journal leaves: the journal,
// the temporary files it names (some renamed already), and what a save
// killed before its journal left.
TEST_F(FileGroup, TheCompletionCarriesAJournalThroughAndIgnoresOneCutShort) {
  struct TCase {
    const char* Journal;
    bool TempOfA;  // a.txt not yet renamed
    const char* A;
    const char* B;
    const char* Lib;
  };
  const TCase cases[] = {
      // Whole journal, a.txt still to rename, b.bin renamed already.
      {"+a.txt\n+b.bin\n-lib.so\nend\n", true, "new a", "old b", "<none>"},
      // Everything renamed; only the removal and the journal remain.
      {"+a.txt\n-lib.so\nend\n", false, "old a", "old b", "<none>"},
      // A journal without its end is no journal: nothing happens.
      {"+a.txt\n-lib.so\n", true, "old a", "old b", "library"},
      // Names with a folder part are not touched (the absolute path of
      // lib.so follows).
      {"+../a.txt\n-../lib.so\n-", true, "old a", "old b", "library"},
  };
  for (TCase c : cases) {
    std::string journal = c.Journal;
    if (journal.back() == '-') journal += (Dir / "lib.so").string() + "\nend\n";
    Put("a.txt", "old a");
    Put("b.bin", "old b");
    Put("lib.so", "library");
    Put(TFileGroupWrite::JournalName, journal);
    if (c.TempOfA) Put(TFileGroupWrite::TempName("a.txt"), "new a");
    Put(TFileGroupWrite::TempName("z.dat"), "left by a save killed before its journal");
    TFileGroupWrite::Complete(Dir.string());
    EXPECT_EQ(Get("a.txt"), c.A) << c.Journal;
    EXPECT_EQ(Get("b.bin"), c.B) << c.Journal;
    EXPECT_EQ(Get("lib.so"), c.Lib) << c.Journal;
    for (const std::string& name : Names()) EXPECT_NE(name[0], '.') << c.Journal << ": " << name;
  }
}

TEST_F(FileGroup, TheCompletionRemovesTheJournalsTemporaryFileOfAKilledSave) {
  // A save killed while it wrote its journal leaves the journal's temporary
  // file; the next read or save of the folder removes it and nothing else.
  const std::string left = "." + std::string(TFileGroupWrite::JournalName) + ".Bxsjgw";
  Put(left, "+a.txt\n");
  const std::set<std::string> before = Names();
  TFileGroupWrite::Complete(Dir.string());
  std::set<std::string> expected = before;
  expected.erase(left);
  EXPECT_EQ(Names(), expected);
  EXPECT_EQ(Get("a.txt"), "old a");
}
