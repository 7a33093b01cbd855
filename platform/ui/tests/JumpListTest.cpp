// The jump list of recent models: the calls a commit makes, and the desktop
// file and recently-used list it writes, read back by GLib.

#include "platform/ui/JumpList.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zq::ui {
namespace {

// Writes each backend call as one line of text into a vector that belongs to the test, so order
// and content can be compared as plain strings. The jump list takes ownership of the backend,
// which is why the results live outside it. The vector must outlive the list, so the tests declare
// it first.
struct TRecordingBackend : TJumpListBackend {
  std::vector<std::string>* Calls;
  explicit TRecordingBackend(std::vector<std::string>* C) : Calls(C) {}
  // Each object adds a space and a bracketed part, and an empty list adds nothing. A link with no
  // arguments keeps its last bar, as in " [link a1 | /opt/zq/bin/zqopen | ]".
  static std::string Objects(const std::vector<TJumpObject>& Os) {
    std::string s;
    for (const TJumpObject& o : Os) {
      s += " [";
      if (o.Kind == TJumpObject::jkLink) s += "link " + o.Title + " | " + o.ApplicationPath + " | " + o.Arguments;
      if (o.Kind == TJumpObject::jkSeparator) s += "separator";
      if (o.Kind == TJumpObject::jkPath) s += "path " + o.Path;
      s += "]";
    }
    return s;
  }
  void SetAppID(const std::string& A) override { Calls->push_back("SetAppID " + A); }
  void BeginList() override { Calls->push_back("BeginList"); }
  // The documents follow the category's name, so a category without documents is recorded as the
  // bare word. Any value other than kcRecent is written as "Frequent".
  void AppendKnownCategory(TKnownCategory C, const std::vector<std::string>& D) override {
    std::string s = C == kcRecent ? "Recent" : "Frequent";
    for (const std::string& d : D) s += " " + d;
    Calls->push_back(s);
  }
  void AddUserTasks(const std::vector<TJumpObject>& O) override { Calls->push_back("UserTasks" + Objects(O)); }
  void AppendCategory(const std::string& N, const std::vector<TJumpObject>& O) override {
    Calls->push_back("Category " + N + Objects(O));
  }
  void CommitList() override { Calls->push_back("Commit"); }
};

// Arguments stays unset, so links made here end in "| ]" in the recorded text. An empty Title is
// allowed and is how the grouping test asks for a separator or a dropped item.
std::unique_ptr<TJumpTask> Task(const std::string& Title, const std::string& Category) {
  auto t = std::make_unique<TJumpTask>();
  t->Title = Title;
  t->CustomCategory = Category;
  t->ApplicationPath = "/opt/zq/bin/zqopen";
  return t;
}

TEST(JumpList, RecentPathsMakeOneTaskEachAndOnlyANewPathRebuilds) {
  // The columns are the path handed in, the form in which it is kept, and the title of its task.
  struct Case {
    const char* added;
    const char* stored;
    const char* title;
  } cases[] = {
      {"/models/Crane/", "/models/Crane", "Crane"},  // one trailing "/" goes
      {"/m/x", "/m/x", "x"},                          // four characters: the last part
      {"/ab", "/ab", "/ab"},                          // shorter than four: its own title
      {"/", "/", "/"},                                // the root stays the root
      {"Crane", "Crane", "Crane"},                    // no "/" at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.added);
    std::vector<std::string> calls, paths;
    TJumpList list(std::make_unique<TRecordingBackend>(&calls));
    TRecentModelJumpList recent(&list);
    // The path list is held by pointer, so additions show up directly in the test's own vector.
    recent.FRecentPaths = &paths;
    recent.FApplicationPath = "/opt/zq/bin/zqopen";
    recent.FCategory = "Recent models";
    // Adding the path is enough to publish it: nothing here calls Apply or Commit, yet the last
    // recorded call must be "Commit".
    recent.AddRecentPath(c.added);
    ASSERT_EQ(paths, std::vector<std::string>{c.stored});
    // A fatal check, because the next line reads the first item.
    ASSERT_EQ(list.FItems.size(), 1u);
    const auto* task = dynamic_cast<const TJumpTask*>(list.FItems[0].get());
    ASSERT_TRUE(task);
    EXPECT_EQ(task->Title, c.title);
    // The path is wrapped in double quotes so that one containing spaces stays a single argument.
    // For "/models/Crane/" the argument is "/models/Crane" with the quotes around it.
    EXPECT_EQ(task->Arguments, std::string("\"") + c.stored + "\"");
    EXPECT_EQ(task->Description, c.stored);
    EXPECT_EQ(task->CustomCategory, "Recent models");
    EXPECT_EQ(calls.back(), "Commit");
    // The same path again, with or without its "/", changes nothing.
    const size_t before = calls.size();
    recent.AddRecentPath(c.stored);
    // For the root this passes "//", which loses one slash and must match the stored "/". For
    // "/models/Crane" it passes "/models/Crane/", which is trimmed in the same way.
    recent.AddRecentPath(std::string(c.stored) + "/");
    EXPECT_EQ(paths.size(), 1u);
    EXPECT_EQ(calls.size(), before);
  }
  // Without a list of paths nothing is kept or published.
  std::vector<std::string> calls;
  TJumpList list(std::make_unique<TRecordingBackend>(&calls));
  TRecentModelJumpList recent(&list);
  recent.AddRecentPath("/models/Crane");
  EXPECT_TRUE(calls.empty());
}

// Items are added out of category order to show that the categories are sorted by name while items
// within one keep the order they were added in: b1 stays ahead of the path in B, although A comes
// before B.
TEST(JumpList, UserTasksComeFirstThenTheCategoriesByName) {
  std::vector<std::string> calls;
  TJumpList list(std::make_unique<TRecordingBackend>(&calls));
  list.FAppID = "kinemorph";
  list.FShowFrequent = true;
  list.FShowRecent = true;
  // These documents belong to the recent category alone, so "Frequent" is expected without any
  // path after it.
  list.FRecentDocuments = {"/m/one"};
  list.FItems.push_back(Task("b1", "B"));
  list.FItems.push_back(Task("none1", ""));
  list.FItems.push_back(Task("a1", "A"));
  list.FItems.push_back(Task("", "A"));  // no title in a category: nothing
  list.FItems.push_back(Task("", ""));   // no title among the tasks: a separator
  auto path = std::make_unique<TJumpPath>();
  path->Path = "/m/run.xva";
  path->CustomCategory = "B";
  list.FItems.push_back(std::move(path));
  auto folder = std::make_unique<TJumpPath>();  // no extension: no document
  folder->Path = "/m/folder";
  folder->CustomCategory = "C";
  list.FItems.push_back(std::move(folder));
  list.Apply();
  // The whole sequence is compared, so a missing or extra call fails as well as a misplaced one.
  // Category C has no line because its only item, the folder, is dropped and an empty category is
  // not announced.
  const std::vector<std::string> expected = {
      "SetAppID kinemorph",
      "BeginList",
      "Frequent",
      "Recent /m/one",
      "UserTasks [link none1 | /opt/zq/bin/zqopen | ] [separator]",
      "Category A [link a1 | /opt/zq/bin/zqopen | ]",
      "Category B [link b1 | /opt/zq/bin/zqopen | ] [path /m/run.xva]",
      "Commit"};
  EXPECT_EQ(calls, expected);
  list.Clear();
  EXPECT_TRUE(list.FItems.empty());
}

// ---------------------------------------------------------------- the desktop's files

std::string ReadAll(const std::string& Name) {
  // Binary mode keeps the bytes as they are on disk for exact comparison. A file that cannot be
  // opened gives an empty string, not an error.
  std::ifstream f(Name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs only the import that the peer needs. A missing interpreter makes the wait fail, and a crash
// is told apart from an ordinary exit before the exit code is believed.
bool HavePeer() {
  QProcess p;
  p.start("/usr/bin/python3", {"-c", "import gi; gi.require_version('GLib', '2.0'); from gi.repository import GLib"});
  return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// What GLib reads in File ("exec" or "xbel" mode of the peer script).
QByteArray Peer(const char* Mode, const std::string& File) {
  QProcess p;
  p.start("/usr/bin/python3", {QString::fromStdString(std::string(ZQ_SOURCE_DIR) + "/platform/ui/tests/desktop_peer.py"),
                               Mode, QString::fromStdString(File)});
  // These checks are not fatal because gtest's ASSERT macros need a function returning void. After
  // a failure the caller goes on with whatever output there is.
  EXPECT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return p.readAllStandardOutput();
}

// gtest builds a new fixture for each test, so each gets its own temporary folder, removed when
// the fixture is destroyed. The "data" folder inside it does not exist at the start; a test that
// puts a file there first must create it.
struct DesktopFiles : ::testing::Test {
  QTemporaryDir Home;
  std::string DataHome() const { return Home.path().toStdString() + "/data"; }
  std::string DesktopFile() const { return DataHome() + "/applications/zqrun.desktop"; }
  std::string RecentFile() const { return DataHome() + "/recently-used.xbel"; }
  // A list of recent models published to Home, the given paths added.
  void Publish(const std::vector<std::string>& Paths, std::vector<std::string>& Kept) {
    // Each call builds a new list and backend over the same folder, which is how a second run of
    // the program is imitated. Kept belongs to the caller and carries the paths from one run to
    // the next.
    auto backend = std::make_unique<TDesktopJumpListBackend>(DataHome());
    TJumpList list(std::move(backend));
    list.FShowRecent = true;
    TRecentModelJumpList recent(&list);
    recent.FRecentPaths = &Kept;
    // The space in the folder name matters: unquoted in an Exec line, it would split the program's
    // path into two arguments.
    recent.FApplicationPath = "/opt/zq tools/bin/zqopen";
    recent.FCategory = "Recent models";
    for (const std::string& p : Paths) recent.AddRecentPath(p);
  }
};

TEST_F(DesktopFiles, EveryPathComesBackWholeFromTheActionsExecLine) {
  if (!HavePeer()) GTEST_SKIP() << "GLib's Python binding is not installed";
  // Apart from the first and last, these paths hold quotes, shell syntax, backslashes, percent
  // signs or control characters, each of which needs care in an Exec line.
  const std::vector<std::string> paths = {
      "/models/Pendulum Model",  "/models/it's \"quoted\"", "/models/$(rm -rf ~)", "/models/`id`",
      "/models/back\\slash\\\\", "/models/%f and %%",        "/models/line\nbreak", "/models/tab\there",
      "/models/Кран"};
  std::vector<std::string> kept;
  Publish(paths, kept);
  // The peer prints one JSON array per line. Trimming removes the final line break, which would
  // otherwise give an empty extra entry and spoil the count below.
  const QList<QByteArray> lines = Peer("exec", DesktopFile()).trimmed().split('\n');
  std::vector<std::vector<std::string>> actions;
  for (const QByteArray& l : lines) {
    std::vector<std::string> a;
    for (const QJsonValue& v : QJsonDocument::fromJson(l).array()) a.push_back(v.toString().toStdString());
    actions.push_back(a);
  }
  // The two paths with control characters give no action.
  ASSERT_EQ(actions.size(), paths.size() - 2);
  // Counts actions separately from paths, since a skipped path has none. The last path is number 8
  // in the list but is matched with action 6.
  size_t k = 0;
  for (const std::string& p : paths) {
    if (p.find_first_of("\n\t") != std::string::npos) continue;
    SCOPED_TRACE(p);
    const std::vector<std::string>& a = actions[k++];
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0], ShortPathTitle(p));
    EXPECT_EQ(a[1], "/opt/zq tools/bin/zqopen");
    EXPECT_EQ(a[2], p);
  }
}

TEST_F(DesktopFiles, TheDesktopFileValidates) {
  std::vector<std::string> kept;
  Publish({"/models/PendulumModel", "/models/Crane rig/"}, kept);
  // The text checks come before the search for the validator, so they run even where that tool is
  // missing.
  const std::string text = ReadAll(DesktopFile());
  // Actions are numbered from 1 in the order the paths were added.
  EXPECT_NE(text.find("Actions=model1;model2;\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[Desktop Action model1]\nName=PendulumModel\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Exec=\"/opt/zq tools/bin/zqopen\" %f\n"), std::string::npos) << text;
  if (QStandardPaths::findExecutable("desktop-file-validate").isEmpty())
    GTEST_SKIP() << "desktop-file-validate is not installed";
  QProcess p;
  p.start("desktop-file-validate", {QString::fromStdString(DesktopFile())});
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString() << p.readAllStandardError().toStdString();
  // The validator can print warnings and still exit with 0, so empty output is the stricter
  // demand.
  EXPECT_EQ(p.readAllStandardOutput().toStdString(), "");
}

TEST_F(DesktopFiles, TheRecentListKeepsOtherProgramsBookmarks) {
  if (!HavePeer()) GTEST_SKIP() << "GLib's Python binding is not installed";
  std::filesystem::create_directories(DataHome());
  const std::string foreign =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<xbel version=\"1.0\"\n"
      "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
      "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n>\n"
      "  <bookmark href=\"file:///home/x/notes%20one.txt\" added=\"2026-01-01T10:00:00.000000Z\" "
      "modified=\"2026-01-02T10:00:00.000000Z\" visited=\"2026-01-01T10:00:00.000000Z\">\n"
      "    <title>Notes &amp; plans</title>\n"
      "    <info>\n      <metadata owner=\"http://freedesktop.org\">\n"
      "        <mime:mime-type type=\"text/plain\"/>\n"
      "        <bookmark:applications>\n"
      "          <bookmark:application name=\"gedit\" exec=\"&apos;gedit %u&apos;\" "
      "modified=\"2026-01-02T10:00:00Z\" count=\"3\"/>\n"
      "        </bookmark:applications>\n      </metadata>\n    </info>\n  </bookmark>\n</xbel>\n";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the peer opens it.
  std::ofstream(RecentFile(), std::ios::binary) << foreign;
  const QJsonObject before = QJsonDocument::fromJson(Peer("xbel", RecentFile())).object();
  // Guards the comparison below: if the bookmark were missing both before and after, two absent
  // values would compare equal.
  ASSERT_EQ(before.size(), 1);

  std::vector<std::string> kept;
  Publish({"/models/Pendulum Model"}, kept);
  Publish({"/models/Pendulum Model", "/models/Crane"}, kept);  // a second run: no doubles
  const QJsonObject after = QJsonDocument::fromJson(Peer("xbel", RecentFile())).object();
  // One foreign bookmark and two models make three. The Pendulum path is handed in twice but must
  // appear once.
  ASSERT_EQ(after.size(), 3) << QJsonDocument(after).toJson().toStdString();
  // Both sides come from GLib's reading, so a change of layout in the file is accepted but a
  // change in what the peer reports is not.
  EXPECT_EQ(after["file:///home/x/notes%20one.txt"], before["file:///home/x/notes%20one.txt"]);
  const QJsonObject ours = after["file:///models/Pendulum%20Model"].toObject();
  ASSERT_TRUE(ours["apps"].toObject().contains("zqrun")) << QJsonDocument(after).toJson().toStdString();
  // The first element is the command with the file's address filled in: the space in the model's
  // path becomes %20, while the one in the program's path stays a space.
  EXPECT_EQ(ours["apps"].toObject()["zqrun"].toArray()[0].toString(),
            "/opt/zq tools/bin/zqopen file:///models/Pendulum%20Model");
  EXPECT_TRUE(after.contains("file:///models/Crane"));
  // Private to its owner, as the desktop keeps it.
  struct stat st {};
  ASSERT_EQ(::stat(RecentFile().c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DesktopFiles, AListThatDoesNotParseIsLeftAsItStands) {
  std::filesystem::create_directories(DataHome());
  // Neither the bookmark nor the xbel element is closed, so the text is not well-formed XML.
  const std::string damaged = "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\"><bookmark href=\"file:///a\">\n";
  std::ofstream(RecentFile(), std::ios::binary) << damaged;
  // Committed directly, the list raises naming the file.
  TJumpList list(std::make_unique<TDesktopJumpListBackend>(DataHome()));
  list.FShowRecent = true;
  list.FRecentDocuments = {"/models/Crane"};
  try {
    list.Commit();
    ADD_FAILURE() << "a damaged list was taken";
  } catch (const EJumpListError& e) {
    EXPECT_NE(std::string(e.what()).find(RecentFile()), std::string::npos) << e.what();
  }
  // Through the recent models the failure is dropped; the file stays byte
  // for byte and the desktop file is still written.
  std::vector<std::string> kept;
  EXPECT_NO_THROW(Publish({"/models/Crane"}, kept));
  EXPECT_EQ(ReadAll(RecentFile()), damaged);
  EXPECT_NE(ReadAll(DesktopFile()).find("Name=Crane"), std::string::npos);
}

TEST_F(DesktopFiles, AnUnwritableFolderNeverReachesTheOwner) {
  // The data folder is a file: nothing can be made beneath it.
  std::filesystem::create_directories(Home.path().toStdString());
  // A plain file in the folder's place blocks the creation of anything below it even for root,
  // whom permission bits would not stop.
  std::ofstream(DataHome()) << "not a folder";
  std::vector<std::string> kept;
  EXPECT_NO_THROW(Publish({"/models/Crane"}, kept));
  // The path is remembered although publishing failed, so the program's own list does not depend
  // on the desktop's files.
  EXPECT_EQ(kept, std::vector<std::string>{"/models/Crane"});
  TJumpList list(std::make_unique<TDesktopJumpListBackend>(DataHome()));
  // Shows that the failure is real and is raised by a direct commit; it is the recent models'
  // layer that keeps it from the caller above.
  EXPECT_THROW(list.Commit(), EJumpListError);
}

}  // namespace
}  // namespace zq::ui
