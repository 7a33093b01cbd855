// The options dialog: its shown pages, the working copy that Accept stores
// and Cancel drops, the library lists and their re-reading, the undo length,
// the compiler combos' rule; and its reach from the model editor by F10,
// with the text editor's Ctrl+E.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/LocalisedStrings.h"
#include "model/elements/DyxInp.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Registry.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/editor/ZQWizardForm.h"
#include "shell/files/FrameWorkDir.h"
#include "shell/files/InpOptionsForm.h"
#include "shell/main/MainForm.h"
#include "shell/main/ToolCommands.h"
#include "shell/tests/ShellTestSupport.h"
#include "shell/tools/FindReplace.h"
#include "shell/tools/TextEditor.h"

using namespace zq;
using namespace zq::shell;
namespace fs = std::filesystem;
namespace uit = zq::ui::testing;

namespace {

// Runs the options dialog under scripts while it is modal and checks what the dialog leaves
// behind. The fixture swaps global state for its own: fresh options, its own library lists and
// hooks that only record their calls. Show queues a script for the next modal form and then opens
// the dialog, so the script runs inside ShowInputOptions. Expectations inside a script see the
// dialog's working copy, lInputOptions; those after Show see the global options. Answers for file
// dialogs and questions must be queued on Responder before the click that asks for them.
class OptionsDialog : public zq::testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    model::InputOptions = std::make_unique<model::TInputOptions>();
    for (auto& l : Lists) l.Clear();
    // The globals hold plain pointers, so the previous ones are kept for TearDown; left in place,
    // they would point into a destroyed fixture.
    for (size_t k = 0; k < 3; ++k) {
      OldLists[k] = model::ComponentLibraryLists[k];
      model::ComponentLibraryLists[k] = &Lists[k];
    }
    // This one entry is the baseline for the tests below: a count of 1 means the list is untouched
    // or back to one name, 2 means a library was added.
    Lists[0].Add("/libs/a.zqc");
    OldHooks = ComponentLibraryHooks;
    // The hooks capture this, so they must not outlive the fixture; TearDown puts the old ones
    // back first.
    ComponentLibraryHooks.ReadLibraries = [this](int Kind) { ReadKinds.push_back(Kind); };
    ComponentLibraryHooks.CurrentKind = [] { return 0; };
    ComponentLibraryHooks.RebuildComponentBar = [this] { ++Rebuilds; };
  }
  void TearDown() override {
    ComponentLibraryHooks = OldHooks;
    for (size_t k = 0; k < 3; ++k) model::ComponentLibraryLists[k] = OldLists[k];
    model::InputOptions.reset();
    ShellTest::TearDown();
  }
  // Shows the dialog and runs the script on it.
  int Show(std::function<void(TInpOptionsForm&)> Script) {
    // The cast is unchecked: it holds only if the next modal form is the options dialog, so a
    // script must not be queued ahead of some other form.
    Responder.OnModalForm([Script](ui::TCustomForm& F) { Script(static_cast<TInpOptionsForm&>(F)); });
    return ShowInputOptions(nullptr);
  }
  std::array<TStringList, 3> Lists;
  std::array<TStringList*, 3> OldLists{};
  TComponentLibraryHooks OldHooks;
  // One entry per call in call order, so comparing with {0} proves both the kind and that there
  // was a single read.
  std::vector<int> ReadKinds;
  int Rebuilds = 0;
  ui::TScriptedResponder Responder;
};

TEST_F(OptionsDialog, OpensOnGeneralWithThreeTabs) {
  std::vector<std::string> shots;
  Show([&](TInpOptionsForm& F) {
    EXPECT_EQ(F.Caption(), "Настройки");
    EXPECT_EQ(F.PageControl->ActivePage(), F.tsGeneral);
    std::vector<std::string> tabs;
    // PageCount also takes in pages whose tab is hidden, so only those with a visible tab are
    // gathered for the comparison.
    for (int i = 0; i < F.PageControl->PageCount(); ++i)
      if (F.PageControl->Pages(i)->TabVisible()) tabs.push_back(F.PageControl->Pages(i)->Caption());
    EXPECT_EQ(tabs, (std::vector<std::string>{"Общие", "Библиотеки", "Отчеты об ошибках"}));
    EXPECT_EQ(F.tsPaths->PageControl(), nullptr) << "the paths page left the tab row";
    EXPECT_FALSE(F.cbDelphi->Visible());
    EXPECT_EQ(F.FrameWorkDir->MainPanel->Parent(), F.tsWorkDir);
    for (ui::TTabSheet* t : {F.tsGeneral, F.tsLibraries, F.tsBugReports}) {
      F.PageControl->SetActivePage(t);
      shots.push_back(uit::RenderToPng(F, "Options_" + t->Name()));
    }
  });
  // Also proves that the script ran: with no shots the loop below would pass without checking
  // anything.
  ASSERT_EQ(shots.size(), 3u);
  for (const std::string& s : shots) EXPECT_FALSE(s.empty());
}

TEST_F(OptionsDialog, CancelDropsTheCopyButWritesTheAnimationValuesBack) {
  int writes = 0;
  auto oldSet = SetAnimationOptionValues;
  // The replacement refers to the local counter, so the old setter has to be back before the test
  // returns.
  SetAnimationOptionValues = [&](const TAnimationOptionValues& V) {
    ++writes;
    EXPECT_EQ(V.PercentCameraMove, GetAnimationOptionValues().PercentCameraMove);
  };
  model::InputOptions->SaveToRegistry();
  {
    // The block destroys reg before the hive file is read for the comparison.
    platform::TRegistry reg;
    reg.OpenKey(base::EditionKey, true);
    reg.WriteString("WorkingDirectory", Home.Dir);
  }
  const std::string hive = platform::HiveFileName(platform::HKEY_CURRENT_USER);
  // Taken after the setup's own registry writes, so a difference at the end can come only from the
  // dialog.
  const std::string before = ReadFileBytes(hive);
  Show([](TInpOptionsForm& F) {
    F.chkZeroMass->Click();
    EXPECT_TRUE(F.lInputOptions->ZeroMassIsError) << "written into the copy at once";
    F.lbLibraries->Items().Add("/x.zqc");
    // The name goes both into the list box and into the dialog's own list; Lists[0] still counting
    // 1 afterwards shows that the latter is a copy.
    F.hZQLibraries[0]->Add("/x.zqc");
    F.btnCancel->Click();
  });
  SetAnimationOptionValues = oldSet;
  EXPECT_FALSE(model::InputOptions->ZeroMassIsError);
  EXPECT_EQ(Lists[0].Count(), 1);
  EXPECT_EQ(ReadFileBytes(hive), before);
  // Cancel still hands the animation values over, exactly once, and they equal the current ones.
  EXPECT_EQ(writes, 1);
  EXPECT_TRUE(ReadKinds.empty());
}

TEST_F(OptionsDialog, AcceptStoresAndRereadsOnlyChangedLibraries) {
  // Unchanged lists read nothing.
  Show([](TInpOptionsForm& F) {
    F.chkInputHistory->Click();
    F.chkModelFiles->SetChecked(true);
    F.btnAccept->Click();
  });
  EXPECT_TRUE(ReadKinds.empty());
  EXPECT_FALSE(model::InputOptions->SaveHistory);
  EXPECT_TRUE(model::InputOptions->brPermitToAttachModelFiles);
  // A separate object filled from the registry, so the check does not lean on the global options
  // that Accept has just changed.
  model::TInputOptions stored;
  stored.LoadFromRegistry();
  EXPECT_FALSE(stored.SaveHistory) << "stored in the registry";
  // A library added (a name already there in other letters does nothing).
  const std::string dir = Home.Dir + "/Data/components";
  fs::create_directories(dir);
  WriteFileBytes(dir + "/new.zqc", "x");
  base::DataDirectory = Home.Dir + "/Data";
  // The answers are used in order, one for each click on the add button below.
  Responder.AnswerFile(dir + "/new.zqc");
  Responder.AnswerFile(dir + "/NEW.ZQC");
  // Both spellings exist on disk, so the second add cannot be turned down for a missing file, only
  // for its name.
  WriteFileBytes(dir + "/NEW.ZQC", "x");
  Show([](TInpOptionsForm& F) {
    F.btnAddLibrary->Click();
    F.btnAddLibrary->Click();
    EXPECT_EQ(F.lbLibraries->Items().Count(), 2);
    EXPECT_GT(F.lbLibraries->ScrollWidth(), 20);
    F.btnAccept->Click();
  });
  // ReadKinds and Rebuilds are not cleared between the dialogs, so one read and one rebuild also
  // show that the first Accept, with its lists unchanged, caused neither.
  EXPECT_EQ(ReadKinds, std::vector<int>{0});
  EXPECT_EQ(Rebuilds, 1);
  ASSERT_EQ(Lists[0].Count(), 2);
  EXPECT_EQ(Lists[0][1], dir + "/new.zqc");
  // Removing asks nothing.
  Show([](TInpOptionsForm& F) {
    // Index 0 is /libs/a.zqc, so the library added above is the one that stays.
    F.lbLibraries->SetItemIndex(0);
    F.btnRemoveLibrary->Click();
    F.btnAccept->Click();
  });
  EXPECT_EQ(Lists[0].Count(), 1);
  EXPECT_TRUE(Responder.Messages.empty());
}

TEST_F(OptionsDialog, UndoLengthTakesTheAbsoluteIntegerAndRefusesOtherText) {
  // Starts at a value other than 120, so the 120 expected below must come from the edit.
  model::InputOptions->UNDOLength = 50;
  Show([this](TInpOptionsForm& F) {
    F.edUnDoLength->SetText("-120");
    // Setting the text does not leave the edit, so the exit handler is called by hand: "-120" is
    // stored as 120, while "12x" leaves the 120 and brings message 682.
    F.edUnDoLengthExit();
    EXPECT_EQ(F.lInputOptions->UNDOLength, 120);
    F.edUnDoLength->SetText("12x");
    F.edUnDoLengthExit();
    EXPECT_EQ(F.lInputOptions->UNDOLength, 120);
    ASSERT_EQ(Responder.Messages.size(), 1u);
    EXPECT_EQ(Responder.Messages[0].Text, base::LocalisedStrings(682));
    EXPECT_EQ(F.edUnDoLength->Text(), "120") << "a hidden edit cannot take the focus: its value comes back";
    F.btnAccept->Click();
  });
  EXPECT_EQ(model::InputOptions->UNDOLength, 120);
}

TEST_F(OptionsDialog, CompilerEditsTakeOnlyWhatTheirRulesAccept) {
  const std::string dir = Home.Dir + "/bin";
  fs::create_directories(dir);
  WriteFileBytes(dir + "/DCC64.EXE", "x");
  WriteFileBytes(dir + "/stdlib.h", "x");
  Show([&](TInpOptionsForm& F) {
    // The quotes round the path are dropped before it is stored, as the next check shows.
    F.feDCC32Path->SetText("\"" + dir + "/DCC64.EXE\"");
    EXPECT_TRUE(F.ApplyDCCRule());
    EXPECT_EQ(F.lInputOptions->DCCPath, dir + "/DCC64.EXE");
    // No such file was made, so the rule refuses it and the edit goes back to the last accepted
    // path.
    F.feDCC32Path->SetText(dir + "/other.exe");
    EXPECT_FALSE(F.ApplyDCCRule());
    EXPECT_EQ(F.feDCC32Path->Text(), dir + "/DCC64.EXE");
    // The header folder must hold stdlib.h, which the test wrote into dir and not into its parent.
    F.feClhPath->SetText(Home.Dir);
    EXPECT_FALSE(F.ApplyClhRule());
    F.feClhPath->SetText(dir);
    EXPECT_TRUE(F.ApplyClhRule());
    F.feBCC32Path->SetText("/x/cl.exe");
    EXPECT_FALSE(F.ApplyBCCRule());
    F.feClPath->SetText(dir + "/cl.exe");
    EXPECT_TRUE(F.ApplyClRule()) << "accepted with warning 731";
    F.btnAccept->Click();
  });
  EXPECT_EQ(model::InputOptions->VisualCHPath, dir);
  EXPECT_EQ(model::InputOptions->VisualCLPath, dir + "/cl.exe");
  // The single message belongs to the accepted cl.exe; the three refusals above are silent.
  ASSERT_EQ(Responder.Messages.size(), 1u);
  EXPECT_NE(Responder.Messages[0].Text.find("mspdb50.dll/mspdb60.dll"), std::string::npos);
}

TEST_F(OptionsDialog, AStoredCompilerKindThatIsNotInstalledSwitchesToTheOther) {
  const TCompilerInstalls old = CompilerInstalls;
  CompilerInstalls.CppBuilderInstalled = [] { return false; };
  CompilerInstalls.VisualCInstalled = [] { return true; };
  CompilerInstalls.VisualCVersions = [] { return std::vector<std::string>{"6.0"}; };
  CompilerInstalls.VisualCVersionInstalled = [](const std::string& V) { return V == "6.0"; };
  model::InputOptions->OpenCinCKind = model::ccBorlandCBuilder;
  model::InputOptions->OpenCinC = true;
  model::InputOptions->OpenCinCVersion = "6.0";
  Show([](TInpOptionsForm& F) {
    // The script never touches the combo: the switch happens as the dialog opens, and Accept then
    // stores the new kind.
    EXPECT_EQ(F.cbC->ItemIndex(), 1);
    EXPECT_EQ(F.cbC->Items()[1], "Visual C 6.0");
    F.btnAccept->Click();
  });
  CompilerInstalls = old;
  EXPECT_EQ(model::InputOptions->OpenCinCKind, model::ccMicrosoftC);
  EXPECT_TRUE(model::InputOptions->OpenCinC);
}

TEST_F(OptionsDialog, AcceptAppliesTheMultiLineTabsToEveryOpenEditor) {
  TZQWizardForm w(nullptr);
  model::WizardFormList.Add(&w);
  model::InputOptions->MultiLineConstructor = false;
  Show([](TInpOptionsForm& F) {
    F.chkMultiline->Click();
    F.btnAccept->Click();
  });
  // The list holds a pointer to a local form, so it must be removed before the form is destroyed.
  model::WizardFormList.Remove(&w);
  EXPECT_TRUE(w.TabControl->MultiLine());
  EXPECT_TRUE(model::InputOptions->MultiLineConstructor);
}

TEST_F(OptionsDialog, PathListsAddFoldersAndRemoveOnlyAfterTheQuestion) {
  model::SubsystemLibraryPaths = {"/m/one"};
  Responder.AnswerFile("/m/two");
  // The first removal is answered No and the second Yes, in the order queued.
  Responder.AnswerMessage(ui::mrNo);
  Responder.AnswerMessage(ui::mrYes);
  Show([this](TInpOptionsForm& F) {
    F.btnAddPathClick(1);
    ASSERT_EQ(F.lstSubsPathes->Items().Count(), 2);
    EXPECT_EQ(Responder.FileRequests.back().Title, base::LocalisedStrings(316));
    F.lstSubsPathes->SetSelected(0, true);
    F.btnRemovePathClick(1);
    EXPECT_EQ(F.lstSubsPathes->Items().Count(), 2) << "No keeps them";
    // The selection is not set again: it survives the No, so this click removes /m/one and leaves
    // /m/two.
    F.btnRemovePathClick(1);
    EXPECT_EQ(F.lstSubsPathes->Items().Count(), 1);
    F.btnAccept->Click();
  });
  EXPECT_EQ(model::SubsystemLibraryPaths, std::vector<std::string>{"/m/two"});
  EXPECT_EQ(Responder.Messages.at(0).Text, base::LocalisedStrings(639));
  // The fixture does not restore this global, so the test empties it for those that follow.
  model::SubsystemLibraryPaths.clear();
}

TEST_F(OptionsDialog, TheDelphiSearchTakesTheFirstInstalledFolder) {
  const std::string root = Home.Dir + "/Embarcadero/23.0";
  fs::create_directories(root + "/bin");
  fs::create_directories(root + "/lib/win64/release");
  WriteFileBytes(root + "/bin/dcc64.exe", "x");
  WriteFileBytes(root + "/lib/win64/release/Winapi.Windows.dcu", "x");
  platform::TRegistry reg;
  reg.SetRootKey(platform::HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Wow6432Node\\Embarcadero\\BDS\\12.0", true));
  // The trailing slash is deliberate input: the paths found must still have a single slash after
  // the root.
  reg.WriteString("RootDir", root + "/");
  Show([&](TInpOptionsForm& F) {
    EXPECT_TRUE(F.btnFindDelphiClick());
    EXPECT_EQ(F.lInputOptions->DCCPath, root + "/bin/dcc64.exe");
    EXPECT_EQ(F.lInputOptions->DCUPath, root + "/lib/win64/release/");
    EXPECT_FALSE(F.btnFindBuilderClick());
    // The network box lists no other computer.
    F.chkNetDelphi->Click();
    EXPECT_TRUE(F.cbNetDelphi->Visible());
    EXPECT_EQ(F.cbNetDelphi->Items().Count(), 1);
    F.btnCancel->Click();
  });
  ASSERT_EQ(Responder.Messages.size(), 2u);
  EXPECT_EQ(Responder.Messages[0].Text, "Compiler found: " + root + "/bin/dcc64.exe");
  EXPECT_EQ(Responder.Messages[1].Text, Format(base::LocalisedStrings(633), {std::string("Borland C++ Builder 3.0-6.0")}));
}

// F10 reaches the options although the CAD entry hides the item; Ctrl+E
// opens the text editor, in which Ctrl+F, Ctrl+L and Ctrl+R search.
TEST_F(OptionsDialog, F10AndCtrlEInTheModelEditor) {
  TMainForm main(nullptr);
  std::vector<std::string> modal;
  TEdit_Main* editor = nullptr;
  Responder.OnModalForm([&](ui::TCustomForm& Form) {
    auto* w = dynamic_cast<TZQWizardForm*>(&Form);
    ASSERT_NE(w, nullptr);
    uit::ShowAndActivate(*w);
    // Queued from inside the editor's own handler, so the dialog that F10 opens takes it; it only
    // notes the caption.
    Responder.OnModalForm([&](ui::TCustomForm& F) { modal.push_back(F.Caption()); });
    uit::PressKey(*w->ObjectView, ui::VK_F10);
    uit::PressKey(*w->ObjectView, 'E', {ui::ssCtrl});
    editor = MainTextEditor;
    ASSERT_NE(editor, nullptr);
    editor->CreateFromStringList([] {
      TStringList l;
      l.Add("one two one");
      return l;
    }());
    uit::ShowAndActivate(*editor);
    // Has to be queued before Ctrl+F, since the find dialog is modal and the key press returns
    // only once it has closed.
    Responder.OnModalForm([&](ui::TCustomForm& F) {
      modal.push_back(F.Caption());
      auto& d = static_cast<TDialog_Find_Replace&>(F);
      d.ComboBox_FindText->SetText("one");
      d.Button_Find->Click();
    });
    uit::PressKey(*editor->EditHelp(), 'F', {ui::ssCtrl});
    EXPECT_EQ(editor->EditHelp()->SelStart(), 0);
    uit::PressKey(*editor->EditHelp(), 'L', {ui::ssCtrl});
    // In "one two one" the second "one" starts at 8, after "one " and "two " of four characters
    // each; Ctrl+L repeats the search without a dialog.
    EXPECT_EQ(editor->EditHelp()->SelStart(), 8);
    Responder.OnModalForm([&](ui::TCustomForm& F) { modal.push_back(F.Caption()); });
    uit::PressKey(*editor->EditHelp(), 'R', {ui::ssCtrl});
    editor->EditHelp()->SetModified(false);
    // Ends the editor's modal run, which lets OpenFromCad return to the test.
    Form.Close();
  });
  auto m = std::make_unique<model::TZQMBSObject>();
  m->SetName("Empty");
  main.OpenFromCad(m.release());
  // The order of captions shows which key opened which dialog: F10 first, then Ctrl+F, then
  // Ctrl+R. The text editor is absent because it did not open as a modal form.
  EXPECT_EQ(modal, (std::vector<std::string>{"Настройки", base::LocalisedStrings(197), base::LocalisedStrings(198)}));
  EXPECT_NE(MainTextEditor, nullptr);
  if (MainTextEditor) MainTextEditor->Close();
}

}  // namespace
