/*
 * Checks the shared dialogs, file selection, file search, screen scale and interface texts, mostly
 * through their public functions. A TScriptedResponder stands in for the user: answers are queued
 * or a form handler is registered first, then the call under test runs, and the recorded requests
 * and messages are examined. Tests that touch the disk work in folders of their own under the
 * system's temporary directory. Several settings involved are globals shared by the whole test
 * program, so tests that change them set a known state first or restore it at the end.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ProcessIndicator.h"
#include "base/Startup.h"
#include "base/ui/CanvasUtils.h"
#include "base/ui/ControlUtils.h"
#include "base/ui/DragUtil.h"
#include "base/ui/IconsUnit.h"
#include "base/ui/MessageForm.h"
#include "base/ui/ProcessForms.h"
#include "base/ui/StrEdit.h"
#include "base/ui/ZQComps.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::base;
using namespace zq::ui;
namespace t = zq::ui::testing;
namespace fs = std::filesystem;

namespace {

// Wipes whatever an earlier run left and returns an empty folder. Each test needs its own Name,
// since a second call with the same one deletes the first one's files.
std::string TempDir(const std::string& Name) {
  fs::path p = fs::temp_directory_path() / ("zq_base_ui_" + Name);
  fs::remove_all(p);
  fs::create_directories(p);
  return p.string();
}

void WriteFile(const std::string& Path, const std::string& Bytes) {
  // Binary mode keeps the bytes exactly as given. The temporary stream closes at the end of the
  // statement, so the file is complete when the function returns.
  std::ofstream(Path, std::ios::binary) << Bytes;
}

}  // namespace

// ---- program messages: the check-box dialog -------------------------------

TEST(CheckMessageDialog, CheckBoxBelowTheTextAndButtonsMovedDown) {
  // The same message without a check box serves as the yardstick, so the shift of 21 pixels is
  // measured without fixing absolute positions that depend on the font.
  auto plain = CreateMessageDialog("Use '.' as the decimal separator?", platform::mtConfirmation,
                                   {platform::mbYes, platform::mbNo});
  auto f = CreateCheckMessageDialog("Use '.' as the decimal separator?", platform::mtConfirmation,
                                    {platform::mbYes, platform::mbNo}, "Do not ask again");
  ASSERT_NE(f->CheckBox, nullptr);
  EXPECT_EQ(f->FindComponent("CheckBox"), f->CheckBox);
  EXPECT_EQ(f->CheckBox->Left(), 10);
  EXPECT_EQ(f->CheckBox->Top(), f->IconTextHeight + f->VertMargin + 4);
  // Starting at 10 with a width of ClientWidth - 12, the check box ends 2 pixels short of the
  // right edge.
  EXPECT_EQ(f->CheckBox->Width(), f->ClientWidth() - 12);
  EXPECT_EQ(f->ClientHeight(), plain->ClientHeight() + 21);
  EXPECT_EQ(f->ButtonOf(platform::mbYes)->Top(), plain->ButtonOf(platform::mbYes)->Top() + 21);
  EXPECT_GE(f->ButtonOf(platform::mbYes)->Top(), f->CheckBox->Top() + f->CheckBox->Height());
  EXPECT_EQ(f->DefaultBtn, f->ButtonOf(platform::mbYes));
  EXPECT_EQ(f->CancelBtn, f->ButtonOf(platform::mbNo));
  t::RenderToPng(*f, "base_check_message_dialog");
}

// The counterpart to the Yes and No pair above, where No becomes the cancel button: Abort does not
// take that part, so the dialog has none.
TEST(CheckMessageDialog, YesAndAbortHaveNoCancelButton) {
  auto f = CreateCheckMessageDialog("x", platform::mtWarning, {platform::mbYes, platform::mbAbort}, "c");
  EXPECT_EQ(f->DefaultBtn, f->ButtonOf(platform::mbYes));
  EXPECT_EQ(f->CancelBtn, nullptr);
}

TEST(CheckMessageDialog, RequestAnsweredWithTheCheckBoxState) {
  TScriptedResponder r;
  // Makes the responder open the real window, so that the handler below can work its controls
  // instead of a queued answer being returned.
  r.ShowMessageWindows = true;
  r.OnModalForm([](TCustomForm& form) {
    auto& m = static_cast<TzqMessageForm&>(form);
    // The box has to be ticked first, because the click on No ends the dialog.
    t::MouseClick(*m.CheckBox);
    t::MouseClick(*m.ButtonOf(platform::mbNo));
  });
  platform::TMessageRequest q;
  q.Kind = platform::TDialogKind::CheckDialog;
  q.Text = "Switch the separators?";
  q.Type = platform::mtConfirmation;
  q.Buttons = {platform::mbYes, platform::mbNo};
  q.CheckCaption = "Always";
  platform::TMessageAnswer a = platform::ShowMessageRequest(q);
  EXPECT_EQ(a.ModalResult, platform::mrNo);
  // The tick is reported although the answer was No; the two results are independent.
  EXPECT_TRUE(a.Checked);
}

TEST(ProgramMessages, InteractiveMessageShowsTheDialogOfItsType) {
  TScriptedResponder r;
  r.ShowMessageWindows = true;
  std::string caption;
  r.OnModalForm([&](TCustomForm& f) {
    // Copied inside the handler, because the form is not available once the call has returned.
    caption = f.Caption();
    t::PressKey(*static_cast<TMessageForm&>(f).DefaultBtn, VK_RETURN);
  });
  EXPECT_EQ(ShowProgramMessage("Read error", mtError, {mbOK}), platform::mrOk);
  // The expected caption is Russian, so this test needs the Russian interface to be in effect.
  EXPECT_EQ(caption, "Ошибка");
}

// ---- file kinds and file dialogs ----------------------------------------

TEST(FileKinds, TableRowsInOrder) {
  // Each row gives an extension, a kind and the filter expected for them. An equal extension wins
  // over one that is merely contained: "tgr" gets text 526, while "tgrx" gets 527. Kind 1 adds a
  // second pair to "var", and "mm" shows that an extension may come back with no description
  // before its mask.
  struct {
    const char* Ext;
    int Kind;
    std::string Expected;
  } cases[] = {
      {"cosim", 0, LocalisedStrings(1561) + " (*.cosim)|*.cosim"},
      {"strain", 0, LocalisedStrings(100025) + " (*.train)|*.train"},  // contains "train"
      {"ctr", 0, LocalisedStrings(1122) + " (*.tr)|*.tr"},
      {"dat", 0, " (*.dat)|*.dat"},
      {"var", 1, LocalisedStrings(526) + " (*.var)|*.var|" + LocalisedStrings(527) + "(*.tgr)|*.tgr"},
      {"var", 0, LocalisedStrings(526) + " (*.var)|*.var"},
      {"tgr", 0, LocalisedStrings(526) + " (*.tgr)|*.tgr"},   // equal row 7
      {"tgrx", 0, LocalisedStrings(527) + " (*.tgr)|*.tgr"},  // contains row 29
      {"m", 0, LocalisedStrings(1562) + " (*.m)|*.m"},
      {"mm", 0, " (*.mm)|*.mm"},
      {"bmp", 0, "Bitmap (*.bmp)|*.bmp"},
      {"psc", 0, LocalisedStrings(2388) + " (*.pcs)|*.psc"},
      {"xml", 0, LocalisedStrings(1204) + " (*xml)|*.xml"},
      {"rwp", 0, LocalisedStrings(498) + " (*.rwp;*.ppt)|*.rwp;*.ppt"},
      {"", 0, ""},
  };
  // The extension is printed with a failure, since the loop would otherwise not show which row was
  // wrong.
  for (const auto& c : cases) EXPECT_EQ(GetFileFilter(c.Ext, c.Kind), c.Expected) << c.Ext;
}

TEST(FileDialogs, ShowFileDialogSplitsTheChoice) {
  TScriptedResponder r;
  std::string dir = "/models", name;
  r.AnswerFile("/data/run/last.xv");
  // The fourth argument chooses the mode: 1 opens and 0 saves, as the recorded requests show. The
  // mask "*.XV" becomes the default extension "xv", without its star and in lower case.
  ASSERT_TRUE(ShowFileDialog(dir, name, "*.XV", 1, 0));
  EXPECT_EQ(dir, "/data/run");
  EXPECT_EQ(name, "last.xv");
  // Must stop the test on failure, because the lines below index the first request.
  ASSERT_EQ(r.FileRequests.size(), 1u);
  EXPECT_EQ(r.FileRequests[0].Mode, platform::TFileDialogMode::Open);
  EXPECT_TRUE(r.FileRequests[0].FileMustExist);
  EXPECT_EQ(r.FileRequests[0].DefaultExt, "xv");
  EXPECT_EQ(r.FileRequests[0].Filter, GetFileFilter("xv", 0));
  EXPECT_EQ(r.FileRequests[0].InitialDir, "/models");
  r.CancelFile();
  EXPECT_FALSE(ShowFileDialog(dir, name, "*.xv", 0, 0, "Title", "Mine|*.q"));
  // Cancelling empties the name left by the previous choice, so a caller cannot mistake the old
  // file for a new one.
  EXPECT_EQ(name, "");
  EXPECT_EQ(r.FileRequests[1].Filter, "Mine|*.q");
  EXPECT_EQ(r.FileRequests[1].Mode, platform::TFileDialogMode::Save);
}

TEST(FileDialogs, SaveAsksBeforeOverwriting) {
  TScriptedResponder r;
  const std::string dir = TempDir("save");
  WriteFile(dir + "/old.par", "keep");
  std::string d = dir, n;
  // Two answers are queued for one call: the file picked in the dialog, then No to the overwrite
  // question.
  r.AnswerFile(dir + "/old.par");
  r.AnswerMessage(platform::mrNo);
  EXPECT_FALSE(SelectFileToSave(d, n, "*.par", 0));
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].Type, platform::mtConfirmation);
  EXPECT_EQ(r.Messages[0].Buttons, (platform::TMsgDlgButtons{platform::mbYes, platform::mbNo}));
  EXPECT_EQ(r.Messages[0].Text, LocalisedStrings(520));
  // Reading the file back shows that testing whether it can be written did not truncate it.
  std::ifstream in(dir + "/old.par");
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "keep");

  r.AnswerFile(dir + "/old.par");
  r.AnswerMessage(platform::mrYes);
  EXPECT_TRUE(SelectFileToSave(d, n, "*.par", 0));

  // A new file: no question, and the probe leaves nothing behind.
  r.AnswerFile(dir + "/new.par");
  EXPECT_TRUE(SelectFileToSave(d, n, "*.par", 0));
  EXPECT_FALSE(fs::exists(dir + "/new.par"));
  // Still the two questions about old.par, so the new file raised none.
  EXPECT_EQ(r.Messages.size(), 2u);

  // A folder that cannot be written: false without a message.
  r.AnswerFile(dir + "/missing/new.par");
  // The parent folder does not exist, so the file cannot be created there.
  EXPECT_FALSE(SelectFileToSave(d, n, "*.par", 0));
  EXPECT_EQ(r.Messages.size(), 2u);
}

TEST(FileDialogs, OpenRefusesOtherFoldersAndWrongSignatures) {
  TScriptedResponder r;
  const std::string dir = TempDir("open");
  fs::create_directories(dir + "/Other");
  WriteFile(dir + "/a.par", "parameter 1");
  WriteFile(dir + "/short.par", "pa");
  WriteFile(dir + "/Other/b.par", "parameter 2");

  std::string d = dir, n;
  r.AnswerFile(dir + "/a.par");
  // The fourth argument is the signature that the file must begin with; "parameter 1" begins with
  // "par". The fifth says whether a file from another folder is accepted.
  EXPECT_TRUE(SelectFileToOpen(d, n, "*.par", "par", false, 0));
  EXPECT_EQ(n, "a.par");

  // Two bytes are fewer than the signature's three, so a file that is too short must fail like one
  // with wrong content.
  r.AnswerFile(dir + "/short.par");
  EXPECT_FALSE(SelectFileToOpen(d, n, "*.par", "par", false, 0));
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].Text, LocalisedStrings(521));
  EXPECT_EQ(r.Messages[0].Type, platform::mtError);

  // Outside the allowed folder: message 522, the folder as it was (its
  // case kept), no file.
  d = dir;
  r.AnswerFile(dir + "/Other/b.par");
  EXPECT_FALSE(SelectFileToOpen(d, n, "*.par", "", false, 0));
  EXPECT_EQ(d, dir);
  EXPECT_EQ(n, "");
  ASSERT_EQ(r.Messages.size(), 2u);
  EXPECT_EQ(r.Messages[1].Text, LocalisedStrings(522));

  r.AnswerFile(dir + "/Other/b.par");
  // The same file passes once other folders are allowed, and the folder variable follows the
  // choice. The empty signature leaves the content unchecked.
  EXPECT_TRUE(SelectFileToOpen(d, n, "*.par", "", true, 0));
  EXPECT_EQ(d, dir + "/Other");

  // Cancelled: false, no message.
  d = dir;
  r.CancelFile();
  EXPECT_FALSE(SelectFileToOpen(d, n, "*.par", "", false, 0));
  EXPECT_EQ(r.Messages.size(), 2u);
}

TEST(FileSearch, ListsByOptions) {
  const std::string dir = TempDir("find");
  fs::create_directories(dir + "/sub/deeper");
  WriteFile(dir + "/a.txt", "1");
  WriteFile(dir + "/b.dat", "2");
  WriteFile(dir + "/sub/c.txt", "3");
  WriteFile(dir + "/sub/deeper/d.txt", "4");
  fs::create_directory_symlink(dir, dir + "/sub/loop");  // never followed

  // A path ending in a slash lists all files of that folder by bare name and leaves out the
  // subfolder.
  auto plain = FindFilesToList(dir + "/", 0);
  EXPECT_EQ(plain->Text(), "a.txt\r\nb.dat\r\n");
  auto txt = FindFilesToList(dir + "/*.txt", fsoSubfolders);
  // With subfolders the entries carry their full paths. Following the link would add further
  // entries under sub/loop.
  EXPECT_EQ(txt->Text(), dir + "/a.txt\r\n" + dir + "/sub/c.txt\r\n" + dir + "/sub/deeper/d.txt\r\n");
  auto withFolder = FindFilesToList(dir + "/*.dat", fsoWithFolder);
  EXPECT_EQ(withFolder->Text(), dir + "/b.dat\r\n");
  auto dirs = FindFilesToList(dir + "/*", int(faDirectory) | int(fsoAllAttributes));
  // Only "sub" is expected, which holds because the "model" folder is created further down; making
  // it earlier would change this list.
  EXPECT_EQ(dirs->Text(), "sub\r\n");

  auto tree = FindFilesToList(dir + "/*.txt", fsoTree);
  // The tree has three entries at the top: the root folder, its one matching file and the
  // subfolder, whose own entries hang below it as a sub-list. The count must be right before the
  // entries are indexed.
  ASSERT_EQ(tree->Count(), 3);
  EXPECT_EQ((*tree)[0], dir + "/");
  EXPECT_EQ((*tree)[1], "a.txt");
  EXPECT_EQ((*tree)[2], dir + "/sub/");
  ASSERT_NE(tree->SubList(2), nullptr);
  EXPECT_EQ(tree->SubList(2)->Count(), 2);  // c.txt and deeper/ (the link is not entered)
  EXPECT_EQ((*tree->SubList(2))[0], "c.txt");

  int asked = 0;
  auto refused = FindFilesToList(dir + "/*.*", 0, [&](const TSearchEntry& e, bool& Accept, void*) {
    ++asked;
    // Refusing a file only leaves it out of the list. The count of 2 shows that the search went on
    // to b.dat after a.txt was refused.
    Accept = e.Name != "a.txt";
    return true;
  });
  EXPECT_EQ(refused->Text(), "b.dat\r\n");
  EXPECT_EQ(asked, 2);

  EXPECT_EQ(FindFirstMatchingFile(dir + "/", "*.dat"), "b.dat");
  EXPECT_EQ(FindFirstMatchingFile(dir + "/", "*.none"), "");

  fs::create_directories(dir + "/model");
  WriteFile(dir + "/model/input.dat.protected", "x");
  // By default the protected copy does not answer for the plain name; with the switch on, the same
  // request finds it and lists it under its full name.
  EXPECT_EQ(FindFilesToList(dir + "/model/input.dat", 0)->Count(), 0);
  ShowProtectedModelFiles = true;
  EXPECT_EQ(FindFilesToList(dir + "/model/input.dat", 0)->Text(), "input.dat.protected\r\n");
  // The switch is global, so it is turned off again for the tests that follow.
  ShowProtectedModelFiles = false;
}

TEST(FileSearch, FileNameWithoutExtension) {
  // Only the last extension is cut, so "b.c.txt" keeps "b.c". In ".cfg" the only dot comes first,
  // so the whole name counts as extension and nothing remains.
  EXPECT_EQ(ExtractFileNameNoExt("/a/b.c.txt"), "b.c");
  EXPECT_EQ(ExtractFileNameNoExt("/a/.cfg"), "");
  EXPECT_EQ(ExtractFileNameNoExt("/a/noext"), "noext");
}

TEST(FileDialogs, ModelDirectory) {
  // The last dialog folder takes precedence over the project's, so it must be empty for the first
  // check; an earlier test may have left a value in it.
  LastDialogDirectory.clear();
  ActiveProjectDirectory = "/p";
  ActiveProjectName = "car";
  EXPECT_EQ(GetModelDirectory(), "/p/car");
  LastDialogDirectory = "/last";
  EXPECT_EQ(GetModelDirectory(), "/last");
  LastDialogDirectory.clear();
}

// ---- installation ----------------------------------------------------------

TEST(BaseWindows, ScreenScaleFromTheWindowingLayersScreen) {
  // The test program installed the windows: the scale is the screen's
  // width / 1024 and height / 768, also after the start-up paths are set.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // A screen without a size would make the comparisons meaningless, so the test stops here. A
  // screen of 1920 × 1080, for example, gives the scales 1.875 and 1.40625.
  ASSERT_GT(screen.width(), 0);
  EXPECT_DOUBLE_EQ(ScreenScaleX, screen.width() / 1024.0);
  EXPECT_DOUBLE_EQ(ScreenScaleY, screen.height() / 768.0);
  // Spoils both scales on purpose, so that the checks below pass only if InitProgramPathsFor
  // computes them anew.
  ScreenScaleX = ScreenScaleY = 1;
  TScriptedResponder answers;  // the working-directory warning
  InitProgramPathsFor("/opt/zq/bin/host", {"model"});
  EXPECT_DOUBLE_EQ(ScreenScaleX, screen.width() / 1024.0);
  EXPECT_DOUBLE_EQ(ScreenScaleY, screen.height() / 768.0);
  FreeProgramPaths();
}

TEST(BaseWindows, OwnTextsOfTheSharedWindowsInTheInterfaceLanguage) {
  const std::string dir = TempDir("language");
  // The file starts with the UTF-8 byte order mark. The literal is split after it because "\xBF1"
  // would be read as one longer escape. A single Russian entry is enough for the interface to
  // count as Russian.
  WriteFile(dir + "/ru.rsc", "\xEF\xBB\xBF" "1=Расстояние\n");
  struct Texts {
    std::string Wait, Note, Process, Cancel, Warning;
  };
  const Texts russian{"Пожалуйста, подождите...",
                      "Идет обработка результатов расчета для вычисления значений целевой функции...", "Процесс",
                      "Отменить", "Предупреждение"};
  const Texts english{"Please wait...", "Processing the computed results to evaluate the objective function...",
                      "Process", "Cancel", "Warning"};
  for (bool isRussian : {true, false}) {
    // The language is loaded before any window is built, and each pass builds new ones, so the
    // texts checked belong to the language of that pass.
    ASSERT_TRUE(LoadLocalisedStringsFile(isRussian ? dir + "/ru.rsc" : std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    // Stops early if the language was not recognised, since each of the text checks below depends
    // on it.
    ASSERT_EQ(IsRussianInterface(), isRussian);
    const Texts& want = isRussian ? russian : english;
    TProgressWaitForm wait(nullptr);
    EXPECT_EQ(wait.Caption(), want.Wait);
    EXPECT_EQ(wait.lProcess->Caption(), want.Note);
    TProcessForm process(nullptr);
    EXPECT_EQ(process.Caption(), want.Process);
    TStringEditForm edit(nullptr);
    EXPECT_EQ(edit.btnCancel->Caption(), want.Cancel);
    auto check = CreateCheckMessageDialog("Use these separators?", mtWarning, {mbYes, mbAbort}, "Do not ask again");
    EXPECT_EQ(check->Caption(), want.Warning);
    EXPECT_EQ(check->ButtonOf(mbYes)->Caption(), isRussian ? "&Да" : "&Yes");
    EXPECT_EQ(check->ButtonOf(mbAbort)->Caption(), isRussian ? "&Прервать" : "&Abort");
  }
  // Unloads the strings, so that later tests do not run with the English file of the last pass.
  FreeLocalisedStrings();
  fs::remove_all(dir);
}
