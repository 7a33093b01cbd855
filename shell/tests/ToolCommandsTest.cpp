// The main window's Tools and Help commands: the element-name file of the
// pendulum against a file written by hand, new calculators at every
// command, one coordinate tool, help topics through the host, manual
// chapters through the desktop and their messages, the missing wizard, the
// About box, and the commands as a person reaches them in the CAD host's
// model editor.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/ui/IdentifierForm.h"
#include "platform/hostapi/HostModel.h"
#include "platform/rtl/Files.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/editor/ZQWizardForm.h"
#include "shell/main/ToolCommands.h"
#include "shell/tests/ShellTestSupport.h"
#include "shell/tools/AboutForm.h"
#include "shell/tools/CoordTransfForm.h"
#include "shell/tools/TextEditor.h"

using namespace zq;
using namespace zq::shell;
namespace fs = std::filesystem;

namespace {

// Stands in for the CAD host's API: a help request is recorded here and opens nothing. The fixture
// installs it, so a test reads from Helps which topic a menu item asked for.
class TRecordingHost : public platform::THostModelApi {
 public:
  struct THelp {
    std::string File;
    int Command, Topic;
  };
  std::vector<THelp> Helps;
  // File is copied into a std::string, so the record does not depend on the caller's buffer; the
  // pointer must not be null. The answer is 1 for every request.
  int ksOpenHelpFile(const char* File, int Command, int Topic) override {
    Helps.push_back({File, Command, Topic});
    return 1;
  }
};

// Reads a text file as lines that compare equal whatever its line ends and whether or not it
// starts with a UTF-8 byte order mark. A file that cannot be opened gives an empty vector, and a
// last line counts the same with or without its line break.
std::vector<std::string> ReadLines(const std::string& File) {
  std::ifstream f(File);
  std::vector<std::string> lines;
  std::string l;
  while (std::getline(f, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    // The vector is empty only while the first line is handled, because each line is pushed even
    // when it is blank. The three mark bytes are therefore cut at the start of the file and
    // nowhere else.
    if (lines.empty() && l.rfind("\xEF\xBB\xBF", 0) == 0) l.erase(0, 3);
    lines.push_back(l);
  }
  return lines;
}

// Closes the models a test opened in Main, unmodified.
void CloseModels(TMainForm& Main) {
  // The flags go first, so that CloseAllModels finds no model marked as changed. The entries are
  // cast without a check: whatever is in the list must be a TZQCustomObject.
  for (int i = 0; i < model::OpenObjectList.Count(); ++i)
    static_cast<model::TZQCustomObject*>(model::OpenObjectList.Get(i))->SetModified(false);
  Main.CloseAllModels();
}

// Replaces the two ways out of the program, the host's help call and OpenDocument, with recorders,
// and puts both back after each test.
class ToolCommands : public zq::testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    platform::SetHostApi(&Host);
    OldOpen = OpenDocument;
    // The handler captures the fixture, so it must not stay installed after the test. It records
    // the name before it answers, and reads OpenSucceeds at each call, so a test can switch to
    // failure halfway.
    OpenDocument = [this](const std::string& D) {
      Opened.push_back(D);
      return OpenSucceeds;
    };
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp, while Host still exists; the host pointer is cleared
    // before the base class takes its own part down.
    OpenDocument = OldOpen;
    platform::SetHostApi(nullptr);
    ShellTest::TearDown();
  }
  TRecordingHost Host;
  std::function<bool(const std::string&)> OldOpen;
  std::vector<std::string> Opened;
  bool OpenSucceeds = true;
};

// Writes the element names of the pendulum and compares them line by line with the stored file,
// then follows the text editor that shows them from opening to closing.
TEST_F(ToolCommands, ElementNameFileOfThePendulumEqualsTheHandWrittenFile) {
  TMainForm main(nullptr);
  model::TZQMBSObject* m = zq::testing::OpenPendulumSample(main, Home.Dir);
  ASSERT_NE(m, nullptr);
  // The model as the open command names and places it.
  m->SetName("PendulumModel");
  // Name and path together decide where the file goes: the checks below expect it in the directory
  // Path/PendulumModel. Both must be set before the command runs.
  m->SetPath(Home.Dir);
  main.SetActiveProject(m);
  ASSERT_TRUE(main.miElementFile->Enabled());
  const std::string file = WriteElementNameFile(main);
  ASSERT_FALSE(file.empty());
  // The model directory exists: "n<name>.txt" in it.
  EXPECT_EQ(fs::path(file).filename(), "nPendulumModel.txt");
  EXPECT_TRUE(fs::exists(fs::path(m->Path()) / "PendulumModel" / "nPendulumModel.txt")) << file;
  // A model without forces keeps every header with its empty line.
  EXPECT_EQ(ReadLines(file), ReadLines(std::string(ZQ_TEST_DATA_DIR) + "/ElementNames/nPendulumModel.txt"));
  // The text editor shows it.
  ASSERT_NE(MainTextEditor, nullptr);
  // The editor must also be registered in the window list of dmInputForm, not only be reachable
  // through MainTextEditor.
  EXPECT_NE(std::find(main.dmInputForm->WindowList.begin(), main.dmInputForm->WindowList.end(), MainTextEditor),
            main.dmInputForm->WindowList.end());
  // Without a model directory the file goes to the temporary folder.
  EXPECT_EQ(ElementNameFilePath(*m, Home.Dir + "/nowhere"), IncludeTrailingPathDelimiter(TempDirectory()) + "PendulumModel.txt");
  MainTextEditor->Close();
  // MainTextEditor is checked for null only after the pending events have run, here and in the
  // tests below.
  ui::testing::Settle();
  EXPECT_EQ(MainTextEditor, nullptr);
  CloseModels(main);
}

// Two calls for a calculator must give two windows, two calls for the text editor the same one.
// The window list shows the difference in its count.
TEST_F(ToolCommands, EveryCalculatorCommandOpensANewOneAndTheEditorOnlyOnce) {
  TMainForm main(nullptr);
  model::TIdentifierForm* a = OpenSymbolicCalculator(main);
  model::TIdentifierForm* b = OpenSymbolicCalculator(main);
  ASSERT_NE(a, b);
  EXPECT_EQ(a->Mode(), model::imInstrument);
  EXPECT_EQ(a->Caption(), "Calculator");
  // Each calculator has its own identifier list, so that names defined in one do not appear in the
  // other.
  EXPECT_NE(a->IdentifierList(), b->IdentifierList());
  EXPECT_EQ(main.dmInputForm->WindowList.size(), 2u);
  ui::testing::RenderToPng(*a, "SymbolicCalculator");
  a->Close();
  ui::testing::Settle();
  // Closing one calculator takes only that one out of the list: two before, one after.
  EXPECT_EQ(main.dmInputForm->WindowList.size(), 1u);
  TEdit_Main* e1 = OpenTextEditor(main);
  TEdit_Main* e2 = OpenTextEditor(main);
  EXPECT_EQ(e1, e2);
  EXPECT_EQ(e1->Caption(), "Text editor");
  e1->Close();
  ui::testing::Settle();
  EXPECT_EQ(MainTextEditor, nullptr);
}

// The coordinate tool is a single window bound to the active project, so the project is made
// active before the first call. A second call returns the same window.
TEST_F(ToolCommands, OneCoordinateToolFollowsTheActiveModel) {
  TMainForm main(nullptr);
  model::TZQMBSObject* m = zq::testing::OpenPendulumSample(main, Home.Dir);
  ASSERT_NE(m, nullptr);
  main.SetActiveProject(m);
  TCoordTransfForm* t = OpenCoordTransform(main);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->ZQObject(), m);
  EXPECT_EQ(OpenCoordTransform(main), t);
  ui::testing::RenderToPng(*t, "CoordTransfFormOfThePendulum");
  t->Close();
  ui::testing::Settle();
  EXPECT_EQ(MainCoordTransfForm, nullptr);
  CloseModels(main);
}

// Clicks the help items and reads the topic numbers from the recording host; no help viewer is
// needed.
TEST_F(ToolCommands, HelpItemsOpenTheirTopicsThroughTheHost) {
  TMainForm main(nullptr);
  // "Справка" first in the Help menu, topic 100; the lessons their own.
  ASSERT_EQ(main.miHelp->Items(0), main.miHelpTopics);
  EXPECT_EQ(main.miHelpTopics->Caption(), "Справка");
  main.miHelpTopics->Click();
  ASSERT_EQ(Host.Helps.size(), 1u);
  EXPECT_EQ(Host.Helps[0].Topic, 100);
  // Only the end of the path is compared, since the directory before it depends on where the test
  // runs.
  EXPECT_NE(Host.Helps[0].File.find("/help/ZQ_help.chm"), std::string::npos);
  ASSERT_EQ(main.miLessons->Count(), 4);
  EXPECT_EQ(main.miLessons->Items(0)->Caption(), "Маятник");
  EXPECT_EQ(main.miLessons->Items(3)->Caption(), "Подвес мотора");
  main.miLessons->Items(2)->Click();
  // The third lesson, index 2, asks for topic 1003. The last record is taken because the click on
  // the main topic has already left one.
  EXPECT_EQ(Host.Helps.back().Topic, 1003);
  EXPECT_FALSE(main.miManual->Visible());
  EXPECT_FALSE(main.miContextHelp->Visible());
  EXPECT_FALSE(main.miImpotMSCAdams->Visible());
  EXPECT_FALSE(main.miFEMSSWizard->Visible());
}

// Takes one chapter through its three outcomes in turn: file missing, file opened, opening
// refused. The message count is carried along, so each stage shows whether it added a message.
TEST_F(ToolCommands, ManualChaptersOpenThroughTheDesktopOrSayWhy) {
  base::DataDirectory = Home.Dir;
  // The data directory is set first, before the list of names is built and the folder is asked
  // for.
  base::BuildManualNameList();
  ASSERT_GE(base::ManualNameList.Count(), 44);
  const std::string folder = ManualFolder();
  EXPECT_EQ(folder, IncludeTrailingPathDelimiter(Home.Dir) + "manual");
  // Missing: 1128 with the file and the folder.
  const std::string file = OpenManualChapter(1, folder);
  // The chapter number is used directly as the index into ManualNameList, and the path is returned
  // even though the file does not exist.
  EXPECT_EQ(file, folder + "/" + base::ManualNameList[1] + ".pdf");
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Text, "The file '" + file + "' is not found in the folder '" + folder + "'.");
  EXPECT_EQ(Messages.Requests[0].Type, platform::mtError);
  // A missing file is reported without trying the desktop.
  EXPECT_TRUE(Opened.empty());
  // Present: opened by the desktop.
  fs::create_directories(folder);
  // The temporary stream is destroyed at the end of this statement, so the file is written and
  // closed before the chapter is opened.
  std::ofstream(file) << "%PDF";
  OpenManualChapter(1, folder);
  ASSERT_EQ(Opened.size(), 1u);
  EXPECT_EQ(Opened[0], file);
  // Still the one message from the missing file: a successful opening says nothing.
  EXPECT_EQ(Messages.Requests.size(), 1u);
  // The opening fails: 1129.
  OpenSucceeds = false;
  OpenManualChapter(1, folder);
  ASSERT_EQ(Messages.Requests.size(), 2u);
  EXPECT_EQ(Messages.Requests[1].Text, "The file '" + file + "' cannot be opened.");
}

// Both programs are looked for in an empty home directory. The first start returns false with a
// message, the second returns false and leaves the count at one.
TEST_F(ToolCommands, AMissingWizardSaysSoAndAMissingConverterIsSilent) {
  base::ProgramDirectory = Home.Dir;
  EXPECT_FALSE(StartFemWizard());
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Text, "The program " + Home.Dir + "/ZQFEMWizard is not found.");
  EXPECT_FALSE(StartCadConverter());
  EXPECT_EQ(Messages.Requests.size(), 1u);
}

// Calls FormShow directly, first with an empty configuration and then with a filled one, and
// compares caption and clipboard character by character.
TEST_F(ToolCommands, AboutBoxShowsTheVersionLineAndCopiesTheConfiguration) {
  TFormAbout about(nullptr);
  ConfigurationList().Clear();
  about.FormShow();
  // The caption breaks its lines with \n\r, the copied configuration with \r\n. The two orders
  // differ and the comparisons depend on it.
  const std::string lf = "\n\r";
  const std::string caption = "Model editor" + lf + "Modelling and simulation of multibody systems" + lf + lf +
                              "Version 1.4 " + lf + "Copyright (c) Kinemorph Software" + lf + "All rights reserved." +
                              lf + " ";
  EXPECT_EQ(about.LabelCaption->Caption(), caption);
  EXPECT_EQ(about.Caption(), "О программе...");
  // An empty configuration: the caption and two line breaks.
  about.miCopyConfigToClipboardClick();
  EXPECT_EQ(ui::Clipboard().AsText(), caption + "\r\n\r\n");
  FillConfigurationList();
  // The list box is filled in FormShow, so the form has to be shown again after the configuration
  // has changed.
  about.FormShow();
  ASSERT_EQ(about.ListBoxConfiguration->Items().Count(), ConfigurationList().Count());
  about.miCopyConfigToClipboardClick();
  // Four entries, each ended by a line break. As the whole text is compared, a fifth entry would
  // fail here too.
  EXPECT_EQ(ui::Clipboard().AsText(),
            caption + "\r\n\r\n" + ConfigurationList()[0] + "\r\n" + ConfigurationList()[1] + "\r\n" +
                ConfigurationList()[2] + "\r\n" + ConfigurationList()[3] + "\r\n");
  about.lEmailClick();
  about.lInternetClick();
  // The mail and web links both pass through OpenDocument, so the fixture's recorder catches them
  // in click order.
  ASSERT_EQ(Opened.size(), 2u);
  EXPECT_EQ(Opened[0], std::string("mailto:") + MakerMailAddress);
  EXPECT_EQ(Opened[1], MakerWebAddress);
  ui::testing::RenderToPng(about, "FormAbout");
}

// Opens a model the way the CAD host does and works in the editor from inside the modal form
// handler, the only place where the test has control while the editor is up.
TEST_F(ToolCommands, TheCadHostsEditorReachesToolsAndHelp) {
  TMainForm main(nullptr);
  model::TZQMBSObject* read = nullptr;
  auto m = std::make_unique<model::TZQMBSObject>(nullptr);
  const fs::path file = fs::path(Home.Dir) / "PendulumModel" / "input.zqd";
  fs::create_directories(file.parent_path());
  fs::copy_file(fs::path(ZQ_SOURCE_DIR) / "data/samples/PendulumModel/input.dat", file,
                fs::copy_options::overwrite_existing);
  ASSERT_TRUE(m->ReadFromFile(file.string()));
  // Ownership passes to OpenFromCad below, so this plain pointer is kept for comparing the model
  // the coordinate tool works on.
  read = m.get();
  // An ASSERT inside the handler leaves only the handler. This flag, set near its end, lets the
  // test notice that the checks were cut short or never ran.
  bool checked = false;
  // The handler is entered a second time from within itself: it clicks About while handling the
  // editor, and the About box arrives in the first branch, which closes it with mrOk.
  auto old = ui::SetModalFormHandler([&](ui::TCustomForm& Form) {
    if (auto* about = dynamic_cast<TFormAbout*>(&Form)) {
      EXPECT_EQ(about->Caption(), "О программе...");
      Form.SetModalResult(ui::mrOk);
      return;
    }
    auto* w = dynamic_cast<TZQWizardForm*>(&Form);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->MainMenu, nullptr);
    // The element-name item is hidden in the CAD host.
    ui::TMenuItem* names = nullptr;
    // A lambda cannot name itself, so the recursion goes through a std::function captured by
    // reference. It visits the whole menu tree, and the last item with the name wins.
    std::function<void(ui::TMenuItem*)> walk = [&](ui::TMenuItem* i) {
      if (i->Name() == "miElementFile") names = i;
      for (int k = 0; k < i->Count(); ++k) walk(i->Items(k));
    };
    walk(w->MainMenu->Items());
    ASSERT_NE(names, nullptr);
    EXPECT_FALSE(names->Visible());
    // Ctrl+E, Alt+0 and Alt+T as a person presses them in the editor.
    ui::testing::ShowAndActivate(*w);
    // IsShortCut both reports that the key belongs to a menu item and runs the command, as the
    // window check after each call shows.
    EXPECT_TRUE(w->MainMenu->IsShortCut('E', {ui::ssCtrl}));
    EXPECT_NE(MainTextEditor, nullptr);
    EXPECT_TRUE(w->MainMenu->IsShortCut('0', {ui::ssAlt}));
    EXPECT_NE(main.WindowListForm, nullptr);
    EXPECT_TRUE(w->MainMenu->IsShortCut('T', {ui::ssAlt}));
    ASSERT_NE(MainCoordTransfForm, nullptr);
    EXPECT_EQ(MainCoordTransfForm->ZQObject(), read);
    // "Справка" and a lesson through the host, About modally.
    ui::TMenuItem* help = nullptr;
    std::function<void(ui::TMenuItem*)> walkHelp = [&](ui::TMenuItem* i) {
      if (i->Caption() == "Справка") help = i;
      for (int k = 0; k < i->Count(); ++k) walkHelp(i->Items(k));
    };
    walkHelp(w->MainMenu->Items());
    ASSERT_NE(help, nullptr);
    help->Click();
    ASSERT_FALSE(Host.Helps.empty());
    EXPECT_EQ(Host.Helps.back().Topic, 100);
    main.miAbout->Click();
    checked = true;
    // The tool windows are closed before the editor, while the handler still runs. Either may be
    // missing if an earlier expectation failed, hence the tests for null.
    if (MainCoordTransfForm) MainCoordTransfForm->Close();
    if (MainTextEditor) MainTextEditor->Close();
    Form.Close();
  });
  main.OpenFromCad(m.release());
  // The handler refers to locals of this test and must be removed before they go out of scope.
  ui::SetModalFormHandler(old);
  EXPECT_TRUE(checked);
}

}  // namespace
