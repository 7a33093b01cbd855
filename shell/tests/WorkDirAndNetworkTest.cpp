// The working-directory frame (storing, the nesting test, the copy with its
// questions and progress), the network paths over the registry's shares,
// the list-box width, and the equations project's side files.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Registry.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/files/FrameWorkDir.h"
#include "shell/files/NetworkPaths.h"
#include "shell/main/EquationsProject.h"
#include "shell/tests/ShellTestSupport.h"

using namespace zq;
using namespace zq::shell;
namespace fs = std::filesystem;
namespace uit = zq::ui::testing;

namespace {

// Fixture for the frame's tests. Everything lives below Root in the test's own home folder, and
// the old working directory is Root/old. That folder is only named here, not created: tests that
// copy from it make it first, and the missing-folder test relies on its absence.
class WorkDirFrame : public zq::testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Root = Home.Dir + "/wd";
    fs::create_directories(Root);
    // The registry value and base::DataDirectory name the same folder, so a frame built after
    // SetUp starts from Root/old.
    platform::TRegistry reg;
    reg.OpenKey(base::EditionKey, true);
    reg.WriteString("WorkingDirectory", Root + "/old");
    base::DataDirectory = Root + "/old";
  }
  // Writes a file with its parent folders and then back-dates it. The time has to be set last,
  // because writing the bytes sets it to now. With an age of an hour, a copy that fails to carry
  // the time over shows up as a recent file.
  void File(const std::string& Path, const std::string& Bytes, int AgeSeconds = 3600) {
    fs::create_directories(fs::path(Path).parent_path());
    WriteFileBytes(Path, Bytes);
    fs::last_write_time(Path, fs::file_time_type::clock::now() - std::chrono::seconds(AgeSeconds));
  }
  std::string Root;
};

// Nesting works both ways round: it holds when either folder lies inside the other or both are the
// same. The folders and the link are made first so that paths can be resolved against the disk:
// /link/b becomes /data/a/b, which lies in /data/a.
TEST_F(WorkDirFrame, FoldersNestByCanonicalComponents) {
  fs::create_directories(Root + "/data/a/b");
  fs::create_directories(Root + "/data/ab");
  fs::create_symlink(Root + "/data/a", Root + "/link");
  struct {
    std::string A, B;
    bool Nest;
  } cases[] = {
      {Root + "/data/a", Root + "/data/ab", false},    // a name's prefix is no nesting
      {Root + "/data/a", Root + "/data/a/b", true},
      {Root + "/data/a/b", Root + "/data/a", true},
      {Root + "/data/a", Root + "/data/a", true},
      {Root + "/data/ab/../a/b", Root + "/data/a", true},  // ".."
      {Root + "/data//a", Root + "/data/a/b", true},        // "//"
      {Root + "/link/b", Root + "/data/a", true},           // a link into the old folder
      {Root + "/Data/a", Root + "/data/a/b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(FoldersNest(c.A, c.B), c.Nest) << c.A << " / " << c.B;
}

TEST_F(WorkDirFrame, ChoosingTheSameFolderKeepsTheButtonDisabled) {
  ui::TScriptedResponder r;
  TFrameWorkDir f(nullptr);
  EXPECT_EQ(f.CurrentWorkDir, Root + "/old");
  EXPECT_EQ(f.btnSaveWorkDir->Caption(), base::LocalisedStrings(1785));
  // The trailing slash makes the answer differ from CurrentWorkDir as text though it is the same
  // folder, so comparing the raw strings would enable the button.
  r.AnswerFile(Root + "/old/");
  f.ceDataDirButtonClick();
  EXPECT_FALSE(f.btnSaveWorkDir->Enabled());
  r.AnswerFile(Root + "/new");
  f.ceDataDirButtonClick();
  EXPECT_TRUE(f.btnSaveWorkDir->Enabled());
  EXPECT_EQ(f.ceDataDir->Text(), Root + "/new");
}

TEST_F(WorkDirFrame, ANestedNewFolderIsRefusedWith1777) {
  // The old folder must exist here, or the click would end in the missing-folder message and the
  // reset to the default.
  fs::create_directories(Root + "/old");
  ui::TScriptedResponder r;
  TFrameWorkDir f(nullptr);
  f.ceDataDir->SetText(Root + "/old/inner");
  f.btnSaveWorkDirClick();
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].Text, base::LocalisedStrings(1777));
  EXPECT_EQ(base::DataDirectory, Root + "/old") << "nothing changed";
  // A sibling whose name begins with the old one's is no nesting.
  f.ceDataDir->SetText(Root + "/older");
  r.AnswerMessage(ui::mrYes);  // 1778
  r.AnswerMessage(ui::mrNo);   // 1779: no copy
  f.btnSaveWorkDirClick();
  EXPECT_EQ(base::DataDirectory, Root + "/older");
  // A fresh registry object reads the value back, which shows that the new folder was stored as
  // well as set in memory.
  platform::TRegistry reg;
  reg.OpenKeyReadOnly(base::EditionKey);
  EXPECT_EQ(reg.ReadString("WorkingDirectory"), Root + "/older");
}

// A tree with nested folders, a file of 16 384 bytes and an existing target
// file answered No: every copied file has its source's bytes and time, the
// refused one stays as it was, and the progress ends at 1000.
TEST_F(WorkDirFrame, CopyKeepsBytesAndTimesAndSkipsTheRefusedFile) {
  std::string big(16384, '\0');
  // The bytes run 3, 10, 17 and so on, modulo 256. As 7 is odd, each block of 256 bytes holds
  // every value once, zero included, so a copy that stops at a zero byte or changes line ends
  // cannot pass.
  for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 + 3);
  // Two hours old where the other sources are one hour old, so a single time given to all the
  // copies would not match.
  File(Root + "/old/big.bin", big, 7200);
  File(Root + "/old/keep.txt", "new text");
  File(Root + "/old/m/input.dat", "with body;");
  File(Root + "/old/m/deep/x.txt", std::string(8192, 'x'));
  File(Root + "/new/keep.txt", "old text of the target", 60);
  // Read back from the disk rather than computed, since File takes its times from the moving
  // clock.
  const auto keptTime = fs::last_write_time(Root + "/new/keep.txt");
  ui::TScriptedResponder r;
  // Questions now come up as modal forms and are answered by the OnModalForm handlers below, not
  // by AnswerMessage. This lets a handler run code while the copy waits for its answer.
  r.ShowMessageWindows = true;
  ui::TForm host(nullptr);
  host.SetCaption("Рабочий каталог");
  host.SetClientSize(420, 200);
  TFrameWorkDir& f = *new TFrameWorkDir(&host);
  f.SetParent(&host);
  f.SetAlign(ui::alClient);
  host.Show();
  std::string shot;
  // The handlers are used up in the order the windows appear, so their sequence must follow that
  // of the questions: change the folder, copy, target not empty, overwrite keep.txt, and the
  // closing message.
  r.OnModalForm([](ui::TCustomForm& F) { F.SetModalResult(ui::mrYes); });  // 1778
  r.OnModalForm([](ui::TCustomForm& F) { F.SetModalResult(ui::mrYes); });  // 1779
  r.OnModalForm([](ui::TCustomForm& F) { F.SetModalResult(ui::mrYes); });  // 1781: not empty
  r.OnModalForm([&](ui::TCustomForm& F) {                                  // 1773 for keep.txt
    // The timer's handler is called by hand, so the picture shows the progress reached at this
    // question without waiting for a tick.
    f.ProgressTimerTimer();
    shot = uit::RenderToPng(host, "WorkDirFrame_Copying");
    F.SetModalResult(ui::mrNo);
  });
  r.OnModalForm([](ui::TCustomForm& F) { F.SetModalResult(ui::mrOk); });  // 1783
  f.ceDataDir->SetText(Root + "/new");
  f.btnSaveWorkDirClick();
  EXPECT_FALSE(shot.empty());
  EXPECT_EQ(r.UnansweredForms, 0);
  // The sizes of big.bin, keep.txt ("new text"), input.dat ("with body;") and x.txt: 24594 bytes
  // in all. The refused source file is part of the total, so its bytes must also be added to the
  // progress for the two to meet.
  EXPECT_EQ(f.gFolderSize, 16384 + 8 + 10 + 8192);
  EXPECT_EQ(f.gCurrentProgress, f.gFolderSize) << "the skipped file counts too";
  EXPECT_EQ(f.ProgressBar2->Position(), 1000);
  EXPECT_FALSE(f.ProgressGroup->Visible());
  for (const char* name : {"/big.bin", "/m/input.dat", "/m/deep/x.txt"}) {
    EXPECT_EQ(ReadFileBytes(Root + "/new" + name), ReadFileBytes(Root + "/old" + name)) << name;
    EXPECT_EQ(fs::last_write_time(Root + "/new" + name), fs::last_write_time(Root + "/old" + name)) << name;
  }
  EXPECT_EQ(ReadFileBytes(Root + "/new/keep.txt"), "old text of the target");
  EXPECT_EQ(fs::last_write_time(Root + "/new/keep.txt"), keptTime);
}

// Yes overwrites the rest of that folder and the sub-folders entered from
// it without asking again; an empty folder is copied with success.
TEST_F(WorkDirFrame, AnAnswerHoldsForTheRestOfItsFolder) {
  File(Root + "/old/a.txt", "A");
  File(Root + "/old/b.txt", "B");
  File(Root + "/old/sub/c.txt", "C");
  fs::create_directories(Root + "/old/empty");
  File(Root + "/new/a.txt", "a");
  File(Root + "/new/b.txt", "b");
  File(Root + "/new/sub/c.txt", "c");
  ui::TScriptedResponder r;
  TFrameWorkDir f(nullptr);
  // One answer is queued for three files that already exist in the target, so a second question
  // would raise the message count above 1.
  r.AnswerMessage(ui::mrYes);
  EXPECT_TRUE(f.CopyFolder(Root + "/old", Root + "/new", true, false, false));
  EXPECT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(ReadFileBytes(Root + "/new/b.txt"), "B");
  EXPECT_EQ(ReadFileBytes(Root + "/new/sub/c.txt"), "C");
  EXPECT_TRUE(fs::is_directory(Root + "/new/empty"));
}

TEST_F(WorkDirFrame, AnEmptyOldFolderCopiesWithSuccessAndEndsAt1000) {
  // With no files the total size is 0, so the bar's end position cannot come from dividing the
  // copied bytes by the total.
  fs::create_directories(Root + "/old");
  ui::TScriptedResponder r;
  TFrameWorkDir f(nullptr);
  r.AnswerMessage(ui::mrYes);
  r.AnswerMessage(ui::mrYes);
  f.ceDataDir->SetText(Root + "/fresh");
  f.btnSaveWorkDirClick();
  ASSERT_EQ(r.Messages.size(), 3u);
  EXPECT_EQ(r.Messages[2].Text, base::LocalisedStrings(1783));
  EXPECT_EQ(f.ProgressBar2->Position(), 1000);
}

TEST_F(WorkDirFrame, AMissingOldFolderResetsToTheDefault) {
  ui::TScriptedResponder r;
  TFrameWorkDir f(nullptr);
  f.ceDataDir->SetText(Root + "/x");
  f.btnSaveWorkDirClick();
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].Text, Format(base::LocalisedStrings(1775), {Root + "/old"}));
  EXPECT_EQ(base::DataDirectory, base::DefaultDataDirectory());
  // A new folder that cannot be created gives 1776.
  fs::create_directories(Root + "/old");
  // A plain file stands where a parent folder would be needed, so creating /plain/sub must fail.
  File(Root + "/plain", "x");
  // The first click reset the directory to the default. Naming the old folder again, now that it
  // exists, takes the second click past the missing-folder case.
  f.CurrentWorkDir = Root + "/old";
  f.ceDataDir->SetText(Root + "/plain/sub");
  f.btnSaveWorkDirClick();
  ASSERT_EQ(r.Messages.size(), 2u);
  // With position 0, rfind can match only at the start, so this is a prefix test. Just the first
  // 20 bytes of the message are compared, and an argument inserted after them may differ from the
  // 0 used here.
  EXPECT_EQ(r.Messages[1].Text.rfind(Format(base::LocalisedStrings(1776), {0}).substr(0, 20), 0), 0u);
}

// ---- network paths

class NetworkPaths : public zq::testing::ShellTest {
 protected:
  // Registers a share in the layout Windows uses: one multi-string value per share, with the
  // folder in its "Path=" entry. A failed ASSERT_TRUE leaves only this helper, not the calling
  // test.
  void Share(const std::string& Name, const std::string& Folder) {
    platform::TRegistry reg;
    reg.SetRootKey(platform::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("SYSTEM\\CurrentControlSet\\Services\\lanmanserver\\Shares", true));
    reg.WriteMultiString(Name, {"CSCFlags=0", "MaxUses=4294967295", "Path=" + Folder, "Type=0"});
  }
};

TEST_F(NetworkPaths, FoldersBelowASharesRootMapToItsNetworkPath) {
  Share("Data", "/srv/data");
  // An empty folder is a prefix of every path, so this share must be passed over or it would claim
  // /home/x below.
  Share("Root", "");
  const std::string host = "\\\\" + LocalComputerName() + "\\";
  // The part below the share's folder is appended with its slashes turned: /models/a becomes
  // \models\a after the share name Data.
  EXPECT_EQ(ShareToUNC("", "/srv/data/models/a"), host + "Data\\models\\a");
  EXPECT_EQ(ShareToUNC("", "/srv/data"), "") << "the share's own root";
  // The name merely begins with /srv/data; a match needs a separator right after the share's
  // folder.
  EXPECT_EQ(ShareToUNC("", "/srv/database"), "");
  EXPECT_EQ(ShareToUNC("", "/home/x"), "") << "another tree than the share's";
  EXPECT_EQ(ShareToUNC(host, "/srv/data/m"), host + "Data\\m");
  EXPECT_EQ(ShareToUNC("\\\\OTHERPC", "/srv/data/m"), "") << "another computer's registry is out of reach";
  EXPECT_TRUE(NetworkComputers(nullptr, 2, 1, 2)->Count() == 0);
  EXPECT_FALSE(LocalComputerName().empty());
}

TEST_F(NetworkPaths, ListBoxScrollsOverItsLongestEntry) {
  ui::TForm form(nullptr);
  ui::TListBox l(&form);
  l.SetParent(&form);
  SetListBoxScrollWidth(l);
  // An empty list still gets the fixed margin of 20, the same amount that is added to the longest
  // entry's width below.
  EXPECT_EQ(l.ScrollWidth(), 20);
  l.Items().Add("short");
  l.Items().Add("");
  l.Items().Add("a much longer entry of the list");
  SetListBoxScrollWidth(l);
  EXPECT_EQ(l.ScrollWidth(), l.TextWidth("a much longer entry of the list") + 20);
}

// ---- equations project

class EquationsProject : public zq::testing::ShellTest {};

// Whole files are compared byte for byte, so the order of the entries and the CR LF line ends
// count too. The test does not create the project folder, so the writing has to.
TEST_F(EquationsProject, DelphiSideFilesMatchTheirGoldenText) {
  const std::string F = Home.Dir + "/models/Crane";
  WriteDelphiProjectFiles(F, "Crane1", "/data/wd", "/opt/zq");
  const std::string dof =
      "[Directories]\r\n"
      "OutputDir=" + F + "\r\n"
      "SearchPath=/data/wd/com\r\n"
      "\r\n"
      "[Parameters]\r\n"
      "RunParams=\"" + F + "\"\r\n"
      "HostApplication=/opt/zq/bin/zqsimul.exe\r\n";
  // The modules are listed with the unit first, the views with the project first. CurrentView=1
  // therefore picks View1, which shows the unit clCrane1.pas.
  const std::string U = F + "/Pascal/clCrane1.pas", R = F + "/Pascal/ZqTask64.dpr";
  const std::string dsk =
      "[Modules]\r\nModule0=" + U + "\r\nModule1=" + R + "\r\nCount=2\r\nEditWindowCount=1\r\n\r\n"
      "[" + U + "]\r\nModuleType=SourceModule\r\nFormState=0\r\nFormOnTop=0\r\n\r\n"
      "[" + R + "]\r\nModuleType=SourceModule\r\nFormState=0\r\nFormOnTop=0\r\n\r\n"
      "[EditWindow0]\r\nViewCount=2\r\nCurrentView=1\r\nView0=0\r\nView1=1\r\nCreate=1\r\nVisible=1\r\nState=2\r\n\r\n"
      "[View0]\r\nModule=" + R + "\r\n\r\n"
      "[View1]\r\nModule=" + U + "\r\n";
  EXPECT_EQ(ReadFileBytes(F + "/Pascal/ZqTask64.dof"), dof);
  EXPECT_EQ(ReadFileBytes(F + "/Pascal/ZqTask64.dsk"), dsk);
}

TEST_F(EquationsProject, OpeningWritesMissingSideFilesOnlyAndReports20405) {
  model::TZQMBSObject m;
  m.SetName("Crane");
  m.SetPath(Home.Dir + "/models");
  // The language chooses the folder and tools: 0 goes with Pascal and Delphi, 1 with the C folder.
  m.EquationLanguage = 0;
  fs::create_directories(m.GetFullPath() + "/Pascal");
  WriteFileBytes(m.GetFullPath() + "/Pascal/ZqTask64.dsk", "kept");
  std::vector<std::string> started;
  auto old = StartProgram;
  // Stands in for starting a program and reports failure, which brings up message 20405. A.at(0)
  // throws if the call passes no argument.
  StartProgram = [&](const std::string& P, const std::vector<std::string>& A, const std::string& D) {
    started.push_back(P + " " + A.at(0) + " in " + D);
    return false;
  };
  model::TInputOptions o;
  ui::TScriptedResponder r;
  OpenEquationsProject(m, o);
  EXPECT_FALSE(FileExists(m.GetFullPath() + "/Pascal/ZqTask64.dof")) << "one side file present: unchanged";
  EXPECT_EQ(ReadFileBytes(m.GetFullPath() + "/Pascal/ZqTask64.dsk"), "kept");
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].Text, base::LocalisedStrings(20405));
  // A C project of the C++Builder kind copies nothing.
  m.EquationLanguage = 1;
  o.OpenCinCKind = model::ccBorlandCBuilder;
  OpenEquationsProject(m, o);
  EXPECT_FALSE(fs::exists(m.GetFullPath() + "/C/ZqTask64.dsw"));
  // The lambda refers to started, a local of this test, so a call made through it after the test
  // would reach a dead variable.
  StartProgram = old;
}

TEST_F(EquationsProject, CompilerFoundAcceptsTheNameInAnyCaseAndAsks634) {
  // CompilerFound receives only the model; the compiler's path comes from these global options, so
  // they must exist before the first call.
  model::InputOptions = std::make_unique<model::TInputOptions>();
  const std::string dcc = Home.Dir + "/bin/DCC64.EXE";
  model::TZQMBSObject m;
  m.EquationLanguage = 0;
  ui::TScriptedResponder r;
  // With no path set yet the user is asked, and No makes the result false.
  r.AnswerMessage(ui::mrNo);
  EXPECT_FALSE(CompilerFound(m));
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_NE(r.Messages[0].Text.find("Delphi"), std::string::npos);
  fs::create_directories(Home.Dir + "/bin");
  // A one-byte file is enough: the check goes by the file's name and presence and does not need a
  // working compiler.
  WriteFileBytes(dcc, "x");
  model::InputOptions->DCCPath = dcc;
  EXPECT_TRUE(CompilerFound(m));
  m.EquationLanguage = 2;
  EXPECT_TRUE(CompilerFound(m)) << "other languages need no compiler";
  model::InputOptions.reset();
}

}  // namespace
