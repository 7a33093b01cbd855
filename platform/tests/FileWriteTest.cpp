// Replacing files whole: what a killed save leaves, symbolic links, and the
// folder's entry reaching the disk.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/rtl/Rtl.h"
#include "platform/tests/TempHome.h"

using namespace zq;
namespace fs = std::filesystem;

namespace {

// Every fsync of this program while recording: whether it was a folder, the
// path of what was synced, and the target file's content at that moment.
struct TSync {
  bool Folder;
  std::string Path;
  std::string TargetText;
};
bool gRecording = false;
std::string gWatchedTarget;
std::vector<TSync> gSyncs;

std::string FdPath(int fd) {
  char buf[PATH_MAX];
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
  return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

}  // namespace

// Stands in for the system's fsync in this test program and forwards to it.
extern "C" int fsync(int fd) {
  using TFsync = int (*)(int);
  static TFsync real = reinterpret_cast<TFsync>(::dlsym(RTLD_NEXT, "fsync"));
  if (gRecording) {
    struct stat st;
    TSync s{::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode), FdPath(fd), {}};
    try {
      s.TargetText = ReadFileBytes(gWatchedTarget);
    } catch (const EInOutError&) {
    }
    gSyncs.push_back(s);
  }
  return real(fd);
}

namespace {

class FileWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zq-filewrite-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    // The folder as the system names it, so that paths compare.
    Dir = fs::canonical(tmpl).string();
  }
  void TearDown() override {
    gRecording = false;
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  std::string Path(const std::string& Name) const { return Dir + "/" + Name; }
  std::vector<std::string> Entries(const std::string& Folder) const {
    std::vector<std::string> r;
    for (auto& e : fs::directory_iterator(Folder)) r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
  }
  std::vector<std::string> Entries() const { return Entries(Dir); }
  std::string Dir;
};

}  // namespace

TEST_F(FileWrite, TheNextSaveRemovesWhatAKilledSaveLeft) {
  const std::string target = Path("input.dat");
  WriteFileAtomic(target, "old");
  const std::string big(2'000'000, 'x');
  for (int killed = 0; killed < 2; ++killed) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The file size limit kills the child inside its write.
      rlimit core{0, 0}, size{100'000, 100'000};
      ::setrlimit(RLIMIT_CORE, &core);
      ::setrlimit(RLIMIT_FSIZE, &size);
      try {
        WriteFileAtomic(target, big);
      } catch (...) {
        ::_exit(2);
      }
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
    // One hidden leftover beside the old file: the second killed save
    // removed the first one's before it began.
    std::vector<std::string> left = Entries();
    ASSERT_EQ(left.size(), 2u) << killed;
    EXPECT_EQ(left[0].rfind(".input.dat.", 0), 0u) << left[0];
    EXPECT_EQ(left[1], "input.dat");
    EXPECT_EQ(ReadFileBytes(target), "old");
  }

  // Files of other targets, other names and a temporary file that a running
  // save still holds stay.
  const std::vector<std::string> others = {".other.dat.Ab12Z9", "input.dat.Ab12Z9", ".input.dat.Ab12Z", ".input.dat.Ab12Z9x",
                                           ".input.dat.Ab-2Z9"};
  for (const std::string& name : others) WriteFileBytes(Path(name), "keep");
  const std::string held = Path(".input.dat.Held01");
  WriteFileBytes(held, "busy");
  int fd = ::open(held.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);

  WriteFileAtomic(target, "new");
  EXPECT_EQ(ReadFileBytes(target), "new");
  std::vector<std::string> expected = others;
  expected.push_back("input.dat");
  expected.push_back(".input.dat.Held01");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(), expected);
  ::close(fd);
  // Released, it is a leftover too.
  WriteFileAtomic(target, "newer");
  EXPECT_FALSE(FileExists(held));
}

TEST_F(FileWrite, ThroughASymbolicLinkTheTargetIsWritten) {
  ASSERT_TRUE(ForceDirectories(Path("elsewhere")));
  WriteFileBytes(Path("real.dat"), "old");
  ::chmod(Path("real.dat").c_str(), 0640);
  WriteFileBytes(Path("elsewhere/far.dat"), "old");
  struct Case {
    const char* Link;
    const char* Points;  // what the link holds
    const char* Target;  // the file that must get the text
  } cases[] = {
      {"link.dat", "real.dat", "real.dat"},                 // relative, same folder
      {"chain.dat", "link.dat", "real.dat"},                // a link to a link
      {"far.lnk", nullptr, "elsewhere/far.dat"},            // absolute, another folder
      {"dangling.dat", "elsewhere/new.dat", "elsewhere/new.dat"},  // a target to be made
  };
  for (const Case& c : cases) {
    std::string points = c.Points ? c.Points : Path("elsewhere/far.dat");
    ASSERT_EQ(::symlink(points.c_str(), Path(c.Link).c_str()), 0) << c.Link;
    const std::string text = std::string("text through ") + c.Link;
    WriteFileAtomic(Path(c.Link), text);
    struct stat st;
    ASSERT_EQ(::lstat(Path(c.Link).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.Link << " was replaced by a plain file";
    EXPECT_EQ(fs::read_symlink(Path(c.Link)).string(), points);
    EXPECT_EQ(ReadFileBytes(Path(c.Target)), text) << c.Link;
  }
  // The target keeps its permissions; no temporary file is left anywhere.
  struct stat st;
  ASSERT_EQ(::stat(Path("real.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  for (const std::string& name : Entries()) EXPECT_NE(name[0], '.') << name;
  for (const std::string& name : Entries(Path("elsewhere"))) EXPECT_NE(name[0], '.') << name;
}

TEST_F(FileWrite, TheFolderIsSyncedAfterTheRename) {
  const std::string target = Path("input.dat");
  WriteFileAtomic(target, "old");
  gWatchedTarget = target;
  gSyncs.clear();
  gRecording = true;
  WriteFileAtomic(target, "new");
  gRecording = false;
  // First the temporary file's data, then the folder, by then holding the
  // new file under the target's name.
  ASSERT_EQ(gSyncs.size(), 2u);
  EXPECT_FALSE(gSyncs[0].Folder);
  EXPECT_EQ(gSyncs[0].TargetText, "old");
  EXPECT_TRUE(gSyncs[1].Folder);
  EXPECT_EQ(gSyncs[1].Path, Dir);
  EXPECT_EQ(gSyncs[1].TargetText, "new");
}
