// The Adams import window: the paired choice of the two files, the search
// folders kept in the settings, and conversions opened in the main window's
// editor through its Tools command.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "modules/adams/AdamsText.h"
#include "modules/adams/ui/AdamsForm.h"
#include "model/bodies/Body.h"
#include "model/joints/Joint.h"
#include "platform/Application.h"
#include "platform/FileDialogs.h"
#include "platform/Registry.h"
#include "platform/SpecialFolders.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/testing/OffscreenTestEnvironment.h"
#include "shell/main/ToolCommands.h"
#include "shell/tests/ShellTestSupport.h"

namespace zq::testing {
namespace {

namespace fs = std::filesystem;
using modules::adams::TAdamsForm;

std::string Dataset(const char* Name) { return std::string(ZQ_TEST_DATA_DIR) + "/chrono/" + Name; }

void WriteFile(const fs::path& Path, const std::string& Text) {
  fs::create_directories(Path.parent_path());
  std::ofstream(Path) << Text;
}

// Answers the file and folder dialogs with the queued names (cancel when
// none is left) and keeps the requests.
class TScriptedDialogs {
 public:
  TScriptedDialogs() {
    fOld = platform::SetFileDialogHandler([this](const platform::TFileDialogRequest& R) {
      Requests.push_back(R);
      platform::TFileDialogAnswer a;
      if (Answers.empty()) return a;
      a.Accepted = true;
      a.FileName = Answers.front();
      Answers.erase(Answers.begin());
      return a;
    });
  }
  ~TScriptedDialogs() { platform::SetFileDialogHandler(fOld); }
  std::vector<platform::TFileDialogRequest> Requests;
  std::vector<std::string> Answers;

 private:
  platform::TFileDialogHandler fOld;
};

class AdamsFormTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Dir = fs::temp_directory_path() / ("adams-form-" + std::to_string(::getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override {
    fs::remove_all(Dir);
    ShellTest::TearDown();
  }
  std::vector<std::string> Lines(const TAdamsForm& F) const {
    std::vector<std::string> l;
    for (int i = 0; i < F.lbDir->Items().Count(); ++i) l.push_back(F.lbDir->Items()[i]);
    return l;
  }
  fs::path Dir;
};

TEST_F(AdamsFormTest, TheWindowShowsItsControlsAsGiven) {
  TAdamsForm f(nullptr);
  EXPECT_EQ(f.Caption(), "Конвертер из Adams");
  EXPECT_EQ(f.HelpContext, 4089);
  EXPECT_EQ(f.Position, ui::poScreenCenter);
  EXPECT_EQ(f.lbADM->Caption(), "Файл *.adm");
  EXPECT_EQ(f.lbCMD->Caption(), "Файл *.cmd");
  EXPECT_EQ(f.chkAdditionalLinkRotation->Caption(), "Дополнительный поворот для звена");
  EXPECT_FALSE(f.chkAdditionalLinkRotation->Checked());
  EXPECT_EQ(f.chkConvertVariables->Caption(), "Конвертировать переменные");
  EXPECT_TRUE(f.chkConvertVariables->Checked());
  EXPECT_TRUE(f.ConvertVariables);
  EXPECT_EQ(f.btnAdd->Hint(), "Добавить путь");
  EXPECT_EQ(f.btnDeletePoint->Hint(), "Удалить выделенную строку");
  EXPECT_EQ(f.lbDirCaption->Caption(), "Пути для поиска файлов");
  EXPECT_EQ(f.Button1->Caption(), "Конвертировать");
  EXPECT_EQ(f.ProgressBar->Min(), 0);
  EXPECT_EQ(f.ProgressBar->Max(), 100);
  // No folder stored: the folder dialog starts in the user's home.
  EXPECT_EQ(f.lbDir->Items().Count(), 0);
  EXPECT_EQ(f.SharedDir, platform::HomeDirectory());
  // The check box feeds the conversion's option.
  f.chkConvertVariables->SetChecked(false);
  EXPECT_FALSE(f.ConvertVariables);
  EXPECT_FALSE(f.Conversion.ConvertVariables);
}

// The file dialogs of the two edits: their filters, and the file of the
// same name beside the chosen one filling the other edit.
TEST_F(AdamsFormTest, ChoosingOneFileOfAPairFillsTheOtherEdit) {
  WriteFile(Dir / "x.adm", "");
  WriteFile(Dir / "x.cmd", "");
  WriteFile(Dir / "y.adm", "");
  WriteFile(Dir / "z.cmd", "");
  WriteFile(Dir / "w.dat", "");
  WriteFile(Dir / "w.cmd", "");
  const std::string d = Dir.string() + "/";
  struct Case {
    const char* What;
    bool Dataset;        // the browse button of feADM, else of feCMD
    std::string Chosen;  // as the dialog answers
    std::string Own;     // the edit's text afterwards
    std::string Other;   // the other edit's text afterwards
  } cases[] = {
      {"dataset with its command file", true, d + "x.adm", d + "x.adm", d + "x.cmd"},
      {"command file with its dataset", false, d + "x.cmd", d + "x.cmd", d + "x.adm"},
      {"dataset without a command file", true, d + "y.adm", d + "y.adm", ""},
      {"command file without a dataset", false, d + "z.cmd", d + "z.cmd", ""},
      {"the last four characters replaced whatever they are", true, d + "w.dat", d + "w.dat", d + "w.cmd"},
      {"a quoted name is unquoted", true, "\"" + d + "x.adm\"", d + "x.adm", d + "x.cmd"},
      {"a file that does not exist pairs nothing", true, d + "v.adm", d + "v.adm", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TAdamsForm f(nullptr);
    TScriptedDialogs dialogs;
    dialogs.Answers = {c.Chosen};
    if (c.Dataset)
      f.feADM->ButtonClick();
    else
      f.feCMD->ButtonClick();
    ASSERT_EQ(dialogs.Requests.size(), 1u);
    EXPECT_EQ(dialogs.Requests[0].Filter,
              c.Dataset ? "ADAMS/Solver Files (*.adm)|*.adm" : "ADAMS/View Files (*.cmd)|*.cmd");
    EXPECT_EQ((c.Dataset ? f.feADM : f.feCMD)->Text(), c.Own);
    EXPECT_EQ((c.Dataset ? f.feCMD : f.feADM)->Text(), c.Other);
  }
  // A cancelled dialog changes nothing.
  TAdamsForm f(nullptr);
  f.feADM->SetText("keep");
  TScriptedDialogs dialogs;
  f.feADM->ButtonClick();
  EXPECT_EQ(f.feADM->Text(), "keep");
  EXPECT_EQ(f.feCMD->Text(), "");
}

// The folders survive the window in the settings: order kept, every one
// checked again, the first the folder dialog's start.
TEST_F(AdamsFormTest, SearchFoldersSurviveTheWindowInTheSettings) {
  const std::string a = (Dir / "a").string(), b = (Dir / "B").string(), c = (Dir / "c").string(),
                    gone = (Dir / "gone").string(), a2 = (Dir / "A").string();
  for (const std::string& s : {a, b, c, a2}) fs::create_directories(s);
  {
    TAdamsForm f(nullptr);
    TScriptedDialogs dialogs;
    dialogs.Answers = {c, a, gone, b, a2};
    for (int i = 0; i < 5; ++i) f.btnAdd->Click();
    // Each dialog starts where the last folder was chosen.
    ASSERT_EQ(dialogs.Requests.size(), 5u);
    EXPECT_EQ(dialogs.Requests[0].Mode, platform::TFileDialogMode::Folder);
    EXPECT_EQ(dialogs.Requests[0].InitialDir, platform::HomeDirectory());
    EXPECT_EQ(dialogs.Requests[1].InitialDir, c);
    EXPECT_EQ(f.SharedDir, a2);
    EXPECT_EQ(Lines(f), (std::vector<std::string>{c, a, gone, b, a2}));
    // Added folders come unchecked: none is searched yet.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(f.lbDir->Checked(i));
    EXPECT_TRUE(f.SearchFolders().empty());
    // A cancelled dialog adds nothing.
    f.btnAdd->Click();
    EXPECT_EQ(f.lbDir->Items().Count(), 5);
  }
  // Stored one value per folder, named after it, holding its position; the
  // folder "A", which the settings' names would take for "a", under its
  // position.
  platform::TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Kinemorph Lumen\\14\\ADAMS\\SharedFilePaths"));
  EXPECT_EQ(reg.ReadString(c), "0");
  EXPECT_EQ(reg.ReadString(b), "3");
  EXPECT_EQ(reg.ReadString(a), "1");
  EXPECT_EQ(reg.ReadString("4"), a2);
  reg.CloseKey();
  {
    TAdamsForm f(nullptr);
    EXPECT_EQ(Lines(f), (std::vector<std::string>{c, a, gone, b, a2}));
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(f.lbDir->Checked(i)) << i;
    EXPECT_EQ(f.SharedDir, c);
    EXPECT_EQ(f.SearchFolders(), (std::vector<std::string>{c, a, gone, b, a2}));
    // Two selected lines go together.
    f.lbDir->SetSelected(1, true);
    f.lbDir->SetSelected(3, true);
    f.lbDir->SetSelected(4, true);
    f.btnDeletePoint->Click();
    EXPECT_EQ(Lines(f), (std::vector<std::string>{c, gone}));
    f.lbDir->SetChecked(0, false);
    EXPECT_EQ(f.SearchFolders(), (std::vector<std::string>{gone}));
  }
  {
    TAdamsForm f(nullptr);
    EXPECT_EQ(Lines(f), (std::vector<std::string>{c, gone}));
    EXPECT_TRUE(f.lbDir->Checked(0));
  }
  // A listed folder that no longer exists is skipped by the search.
  WriteFile(fs::path(a) / "sub" / "part.shl", "x");
  EXPECT_EQ(modules::adams::FindFileInFolders({gone, a}, "part.shl"), (fs::path(a) / "sub" / "part.shl").string());
}

// The main window with the import window behind its Tools command.
class AdamsImportTest : public AdamsFormTest {
 protected:
  void SetUp() override {
    AdamsFormTest::SetUp();
    OldFactory = shell::ToolWindowFactories().ModelImportConverter;
    modules::adams::InstallAdamsImportWindow();
    Main = std::make_unique<shell::TMainForm>(nullptr);
    EmptyCmd = (Dir / "empty.cmd").string();
    WriteFile(EmptyCmd, "");
  }
  void TearDown() override {
    if (Main) {
      if (Main->ActiveProject()) Main->ActiveProject()->SetModified(false);
      Main->CloseAllModels();
      Main.reset();
    }
    shell::ToolWindowFactories().ModelImportConverter = OldFactory;
    AdamsFormTest::TearDown();
  }
  TAdamsForm* OpenWindow() {
    Main->miImpotMSCAdams->Click();
    const ui::TComponent& owner = *Main;
    for (int i = 0; i < owner.ComponentCount(); ++i)
      if (auto* f = dynamic_cast<TAdamsForm*>(owner.Components(i))) return f;
    return nullptr;
  }
  model::TZQMBSObject* Active() const { return dynamic_cast<model::TZQMBSObject*>(Main->ActiveProject()); }
  static void Collect(ui::TTreeNode* N, std::vector<std::string>& Out) {
    Out.push_back(N->Text());
    for (int i = 0; i < N->Count(); ++i) Collect(N->Item(i), Out);
  }
  std::vector<std::string> TreeTexts() const {
    std::vector<std::string> texts;
    auto* w = dynamic_cast<shell::TWizardForm*>(Main->ActiveProject()->GetWizardForm());
    if (!w) return texts;
    for (int i = 0; i < w->ObjectView->Count(); ++i) Collect(w->ObjectView->Roots(i), texts);
    return texts;
  }
  static bool Has(const std::vector<std::string>& Texts, const std::string& S) {
    for (const std::string& t : Texts)
      if (t.find(S) != std::string::npos) return true;
    return false;
  }
  shell::TToolWindowFactory OldFactory;
  std::unique_ptr<shell::TMainForm> Main;
  std::string EmptyCmd;
};

TEST_F(AdamsImportTest, TheToolsCommandShowsOneWindowOwnedByTheMainWindow) {
  EXPECT_TRUE(Main->miImpotMSCAdams->Visible());
  EXPECT_EQ(Main->miImpotMSCAdams->Parent(), Main->miTools);
  TAdamsForm* f = OpenWindow();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->Visible());
  f->Close();
  EXPECT_FALSE(f->Visible());
  EXPECT_EQ(OpenWindow(), f);
  EXPECT_TRUE(f->Visible());
  // The window is one of the main window's open windows, in its list.
  const std::vector<ui::TCustomForm*>& listed = Main->dmInputForm->WindowList;
  EXPECT_EQ(std::count(listed.begin(), listed.end(), f), 1);
  bool inCombo = false;
  for (int i = 0; i < Main->cbWindowList->Items().Count(); ++i)
    inCombo = inCombo || Main->cbWindowList->Items()[i] == f->Caption();
  EXPECT_TRUE(inCombo);
  // Gone, it leaves the list.
  delete f;
  EXPECT_EQ(std::count(listed.begin(), listed.end(), f), 0);
  f = OpenWindow();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), f), 1);
  // Without the window installed the command is not offered.
  modules::adams::RemoveAdamsImportWindow();
  shell::TMainForm other(nullptr);
  EXPECT_FALSE(other.miImpotMSCAdams->Visible());
}

TEST_F(AdamsImportTest, AConvertedPendulumOpensInTheEditor) {
  Main->NewSimple();
  TAdamsForm* f = OpenWindow();
  ASSERT_NE(f, nullptr);
  f->feADM->SetText(Dataset("test_Revolute_Case01.adm"));
  f->feCMD->SetText(EmptyCmd);
  // The bar follows the passes through the dataset.
  int highest = 0;
  const auto bar = f->Conversion.Progress;
  f->Conversion.Progress = [&](int Percent) {
    highest = std::max(highest, Percent);
    bar(Percent);
    EXPECT_EQ(f->ProgressBar->Position(), Percent);
    EXPECT_EQ(platform::ScreenCursor(), platform::crHourGlass);
  };
  TScriptedMessages messages;
  ASSERT_TRUE(f->Button1Click());
  EXPECT_GT(highest, 50);
  EXPECT_TRUE(messages.Requests.empty());
  model::TZQMBSObject* m = Active();
  ASSERT_NE(m, nullptr);
  // PART/01 (ground) and PART/02 (the pendulum), the revolute JOINT/1 between
  // them; the markers 0101-0103 and 0201-0204 on their parts.
  ASSERT_EQ(m->BodyList.Count(), 2);
  EXPECT_EQ(m->BodyList[0]->OrientedPoints.Count(), 1 + 3);
  EXPECT_EQ(m->BodyList[1]->OrientedPoints.Count(), 1 + 4);
  EXPECT_DOUBLE_EQ(m->BodyList[1]->MassNumeric(), 1.0);
  int revolute = 0;
  for (int i = 0; i < m->JointList.Count(); ++i)
    if (m->JointList[i]->Body1() == m->BodyList[0] && m->JointList[i]->Body2() == m->BodyList[1] &&
        m->JointList[i]->IsRotationalJoint())
      ++revolute;
  EXPECT_EQ(revolute, 1);
  // The marker points carry their Adams ids.
  const std::vector<std::vector<const char*>> markers = {{"101", "102", "103"}, {"201", "202", "203", "204"}};
  for (int b = 0; b < 2; ++b) {
    std::string names;
    for (int k = 0; k < m->BodyList[b]->OrientedPoints.Count(); ++k)
      names += m->BodyList[b]->OrientedPoints[k]->Name() + " ";
    for (const char* id : markers[size_t(b)]) EXPECT_NE(names.find(id), std::string::npos) << names;
  }
  // The editor's tree lists the bodies and the joints.
  const std::vector<std::string> tree = TreeTexts();
  for (int b = 0; b < 2; ++b) EXPECT_TRUE(Has(tree, m->BodyList[b]->Name())) << m->BodyList[b]->Name();
  for (int j = 0; j < m->JointList.Count(); ++j) EXPECT_TRUE(Has(tree, m->JointList[j]->Name()));
  // The view was fitted to the model.
  auto* w = dynamic_cast<shell::TWizardForm*>(m->GetWizardForm());
  ASSERT_NE(w, nullptr);
  ASSERT_FALSE(w->AllAnimationWindow->Calls.empty());
  EXPECT_EQ(w->AllAnimationWindow->Calls.back(), "FullView");
  // Named as the conversion named it; never saved: the model asks before
  // it is closed.
  EXPECT_EQ(m->Name(), f->Conversion.ZQObject->Name());
  EXPECT_EQ(w->Caption(), "Model editor Lumen - " + m->Name());
  EXPECT_TRUE(m->Modified());
  // The log tells the conversion; the progress is back at 0 and the
  // cursor normal.
  EXPECT_GE(f->Memo->Lines().Count(), 2);
  EXPECT_NE(f->Memo->Lines().Text().find("test_Revolute_Case01.adm"), std::string::npos);
  EXPECT_NE(f->Memo->Lines().Text().find("2 bodies"), std::string::npos);
  EXPECT_EQ(f->ProgressBar->Position(), 0);
  EXPECT_EQ(platform::ScreenCursor(), platform::crDefault);
}

TEST_F(AdamsImportTest, TwoConversionsKeepBothLogsAndShowTheSecondModel) {
  TAdamsForm* f = OpenWindow();
  ASSERT_NE(f, nullptr);
  // No model open: the converted one gets an editor of its own.
  f->feADM->SetText(Dataset("test_Revolute_Case01.adm"));
  f->feCMD->SetText(EmptyCmd);
  ASSERT_TRUE(f->Button1Click());
  const int firstLines = f->Memo->Lines().Count();
  const std::string firstLog = f->Memo->Lines().Text();
  // The first model is new and unsaved: the save question comes, No.
  TScriptedMessages messages;
  messages.Answers.push_back({platform::mrNo, false});
  f->feADM->SetText(Dataset("test_Prismatic_Case01.adm"));
  ASSERT_TRUE(f->Button1Click());
  EXPECT_EQ(messages.Requests.size(), 1u);
  EXPECT_EQ(model::OpenObjectList.Count(), 1);
  EXPECT_GT(f->Memo->Lines().Count(), firstLines);
  EXPECT_EQ(f->Memo->Lines().Text().substr(0, firstLog.size()), firstLog);
  EXPECT_NE(f->Memo->Lines().Text().find("test_Prismatic_Case01.adm"), std::string::npos);
  // The editor shows the prismatic model: its one-axis joint is translational.
  model::TZQMBSObject* m = Active();
  ASSERT_NE(m, nullptr);
  int translational = 0;
  for (int i = 0; i < m->JointList.Count(); ++i) translational += m->JointList[i]->IsPrismaticJoint();
  EXPECT_EQ(translational, 1);
  // Cancel at the save question: the editor keeps its model, the window
  // says so.
  messages.Answers.push_back({platform::mrCancel, false});
  m->SetModified(true);
  f->feADM->SetText(Dataset("test_Revolute_Case01.adm"));
  EXPECT_FALSE(f->Button1Click());
  EXPECT_EQ(Active(), m);
  EXPECT_NE(f->Memo->Lines().Text().find("not opened"), std::string::npos);
}

TEST_F(AdamsImportTest, AMissingFileOrAFailedConversionOpensNothing) {
  TAdamsForm* f = OpenWindow();
  ASSERT_NE(f, nullptr);
  f->feADM->SetText(Dataset("test_Revolute_Case01.adm"));
  f->feCMD->SetText(EmptyCmd);
  ASSERT_TRUE(f->Button1Click());
  model::TZQMBSObject* opened = Active();
  ASSERT_NE(opened, nullptr);
  opened->SetModified(false);
  model::TZQMBSObject* last = f->Conversion.ZQObject.get();
  const std::string missing = (Dir / "none.adm").string();
  const std::string bad = (Dir / "bad.adm").string();
  WriteFile(bad, "PART/01, GROUND\nMARKER/01x, PART = 01\n");
  struct Case {
    const char* What;
    std::string Adm, Cmd;
    std::string Message;  // a part of the message shown
  } cases[] = {
      {"no dataset", missing, EmptyCmd, "The Adams dataset " + missing + " does not exist."},
      {"empty dataset name", "", EmptyCmd, "The Adams dataset  does not exist."},
      {"no command file", Dataset("test_Revolute_Case01.adm"), (Dir / "none.cmd").string(),
       "The Adams/View command file " + (Dir / "none.cmd").string() + " does not exist."},
      {"a dataset that does not convert", bad, EmptyCmd, "bad.adm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TScriptedMessages messages;
    f->feADM->SetText(c.Adm);
    f->feCMD->SetText(c.Cmd);
    EXPECT_FALSE(f->Button1Click());
    ASSERT_EQ(messages.Requests.size(), 1u);
    EXPECT_EQ(messages.Requests[0].Type, platform::mtError);
    EXPECT_NE(messages.Requests[0].Text.find(c.Message), std::string::npos) << messages.Requests[0].Text;
    // The editor keeps the model; the window stays usable.
    EXPECT_EQ(Active(), opened);
    EXPECT_EQ(model::OpenObjectList.Count(), 1);
    EXPECT_TRUE(f->Button1->Enabled());
    EXPECT_EQ(f->ProgressBar->Position(), 0);
    EXPECT_EQ(platform::ScreenCursor(), platform::crDefault);
    // A missing file leaves the window's last model as it was.
    if (c.Message.find("does not exist") != std::string::npos) EXPECT_EQ(f->Conversion.ZQObject.get(), last);
  }
  // The window still converts afterwards.
  f->feADM->SetText(Dataset("test_Revolute_Case01.adm"));
  f->feCMD->SetText(EmptyCmd);
  EXPECT_TRUE(f->Button1Click());
}

// A dataset with a statement that would move the model and is not
// converted: the window says how many, the log names it, and the model
// opens only when the user wants it without them.
TEST_F(AdamsImportTest, RefusedStatementsAskBeforeTheModelOpens) {
  std::string pendulum;
  {
    std::ifstream in(Dataset("test_Revolute_Case01.adm"));
    std::stringstream ss;
    ss << in.rdbuf();
    pendulum = ss.str();
  }
  const std::string adm = (Dir / "beam.adm").string();
  WriteFile(adm, pendulum.replace(pendulum.find("ACCGRAV/"), 8, "BEAM/9, I = 0102, J = 0202\nACCGRAV/"));
  TAdamsForm* f = OpenWindow();
  ASSERT_NE(f, nullptr);
  f->feADM->SetText(adm);
  f->feCMD->SetText(EmptyCmd);
  {
    TScriptedMessages messages;
    messages.Answers.push_back({platform::mrNo, false});
    EXPECT_FALSE(f->Button1Click());
    ASSERT_EQ(messages.Requests.size(), 1u);
    EXPECT_EQ(messages.Requests[0].Type, platform::mtWarning);
    EXPECT_NE(messages.Requests[0].Text.find("beam.adm: 1 of its statements would move the model"), std::string::npos)
        << messages.Requests[0].Text;
    EXPECT_EQ(Main->ActiveProject(), nullptr);
    EXPECT_NE(f->Memo->Lines().Text().find("statement 'beam/9,i=0102,j=0202': BEAM/9 is not converted"),
              std::string::npos)
        << f->Memo->Lines().Text();
    EXPECT_EQ(f->ProgressBar->Position(), 0);
  }
  TScriptedMessages messages;
  messages.Answers.push_back({platform::mrYes, false});
  EXPECT_TRUE(f->Button1Click());
  ASSERT_NE(Active(), nullptr);
  EXPECT_EQ(Active()->BodyList.Count(), 2);
}

// With two models open, the second active and the first modified, the
// converted model takes the place of the active one in its editor; the
// modified first model stays open and unchanged without a question.
TEST_F(AdamsImportTest, TheConvertedModelReplacesTheActiveModelOnlyAndAsksAboutIt) {
  model::TZQMBSObject* first = Main->NewSimple();
  ASSERT_NE(first, nullptr);
  model::TZQMBSObject* second = Main->NewSimple();
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(Main->ActiveProject(), second);
  first->SetModified(true);
  auto* firstEditor = first->GetWizardForm();
  auto* secondEditor = second->GetWizardForm();
  ASSERT_NE(secondEditor, nullptr);
  TAdamsForm* f = OpenWindow();
  ASSERT_NE(f, nullptr);
  f->feADM->SetText(Dataset("test_Revolute_Case01.adm"));
  f->feCMD->SetText(EmptyCmd);
  {
    // A modified active model: Cancel keeps both.
    second->SetModified(true);
    TScriptedMessages messages;
    messages.Answers.push_back({platform::mrCancel, false});
    EXPECT_FALSE(f->Button1Click());
    ASSERT_EQ(messages.Requests.size(), 1u);
    EXPECT_NE(messages.Requests[0].Text.find(second->Name()), std::string::npos);
    ASSERT_EQ(model::OpenObjectList.Count(), 2);
    EXPECT_EQ(model::OpenObjectList.Get(0), first);
    EXPECT_EQ(model::OpenObjectList.Get(1), second);
    EXPECT_EQ(Main->ActiveProject(), second);
    second->SetModified(false);
  }
  TScriptedMessages messages;
  ASSERT_TRUE(f->Button1Click());
  EXPECT_TRUE(messages.Requests.empty());
  ASSERT_EQ(model::OpenObjectList.Count(), 2);
  EXPECT_EQ(model::OpenObjectList.Get(0), first);
  EXPECT_TRUE(first->Modified());
  EXPECT_EQ(first->BodyList.Count(), 1);  // the ground of a new model
  EXPECT_EQ(first->GetWizardForm(), firstEditor);
  model::TZQMBSObject* m = Active();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(model::OpenObjectList.Get(1), m);
  EXPECT_EQ(m->BodyList.Count(), 2);
  EXPECT_EQ(m->GetWizardForm(), secondEditor);
  first->SetModified(false);
}

}  // namespace
}  // namespace zq::testing
