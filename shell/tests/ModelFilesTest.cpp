// Opening, saving and closing models through the main window's logic, with
// scripted file dialogs and answers.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "base/ErrorMessages.h"
#include "base/ReadUtil.h"
#include "shell/tests/ShellTestSupport.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/elements/UndoRecords.h"
#include "model/object/ZQMBSObject.h"
#include "platform/FileDialogs.h"
#include "platform/rtl/Files.h"
#include "shell/main/EquationsProject.h"
#include "shell/main/ModelFiles.h"

using namespace zq;
using namespace zq::shell;
using zq::model::TZQCustomObject;
using zq::model::TZQMBSObject;
namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// An editor window as the shell sees it: records what it is told.
class TFakeEditor : public TObject, public IModelEditor {
 public:
  void SetWizardProject(TZQCustomObject* Model) override { Project = Model; }
  void ActivateWizard(bool Active) override { Activations.push_back(Active); }
  void ObjectDataModified(bool Value) override { Modified.push_back(Value); }
  bool EditorEnabled() const override { return Enabled; }
  TZQCustomObject* Project = nullptr;
  std::vector<bool> Activations, Modified;
  bool Enabled = true;
};

class ModelFiles : public zq::testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Read errors are shown by their code, as the application's start-up sets it.
    OldReadErrors = base::ReadErrorHook;
    base::ReadErrorHook = [](int32_t Code, const std::string& Text, bool Flag) {
      base::ShowErrorByCode(Code, Text, Flag ? 1 : 0);
    };
    Root = fs::path(Home.Dir) / "models";
    fs::create_directories(Root / "PendulumModel");
    fs::copy_file(fs::path(ZQ_SOURCE_DIR) / "data/samples/PendulumModel/input.dat",
                  Root / "PendulumModel" / "input.zqd");
    OldDialogs = platform::SetFileDialogHandler([this](const platform::TFileDialogRequest& r) {
      DialogRequests.push_back(r);
      platform::TFileDialogAnswer a;
      if (DialogAnswers.empty()) return a;
      a.Accepted = true;
      a.FileName = DialogAnswers.front();
      DialogAnswers.pop_front();
      return a;
    });
  }
  void TearDown() override {
    // The editors here belong to the test.
    model::WizardFormList.Clear();
    Main.CloseAllModels();
    platform::SetFileDialogHandler(OldDialogs);
    base::ReadErrorHook = OldReadErrors;
    ShellTest::TearDown();
  }
  // Opens the sample with an editor window, as the CAD entry does.
  TZQMBSObject* OpenSample() {
    EXPECT_TRUE(Main.SimpleOpen((Root / "PendulumModel" / "input.zqd").string(), "", false));
    model::WizardFormList.Add(&Editor);
    return Main.ActiveMBSProject();
  }
  int QuestionsAsked() const {
    int n = 0;
    for (const auto& r : Messages.Requests) n += r.Buttons.Contains(platform::mbCancel) ? 1 : 0;
    return n;
  }

  fs::path Root;
  TMainModels Main;
  TFakeEditor Editor;
  platform::TFileDialogHandler OldDialogs;
  base::TReadErrorProc OldReadErrors;
  std::vector<platform::TFileDialogRequest> DialogRequests;
  std::deque<std::string> DialogAnswers;
};

TEST_F(ModelFiles, AModelFolderOpensUnderTheFolderName) {
  TZQMBSObject* m = OpenSample();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Name(), "PendulumModel");
  EXPECT_EQ(m->Path(), Root.string());
  EXPECT_FALSE(m->Modified());
  EXPECT_FALSE(m->NewCreated);
  ASSERT_EQ(m->BodyList.Count(), 1);
  EXPECT_EQ(m->BodyList[0]->Name(), "Link");
  ASSERT_EQ(m->JointList.Count(), 1);
  EXPECT_EQ(m->JointList[0]->Name(), "Pivot");
  EXPECT_TRUE(Messages.Requests.empty());
}

TEST_F(ModelFiles, SaveAsIntoANewFolderReadsBackAndWritesTheSameText) {
  TZQMBSObject* m = OpenSample();
  ASSERT_NE(m, nullptr);
  // The sample's joint is of an older form that the first save rewrites, so
  // the model is saved twice: the second file is one this program wrote.
  fs::create_directories(Root / "First");
  DialogAnswers.push_back((Root / "First" / "first.zqd").string());
  ASSERT_TRUE(Main.SaveAs());
  model::WizardFormList.Clear();
  ASSERT_TRUE(Main.SimpleOpen((Root / "First" / "first.zqd").string(), "", false));
  m = Main.ActiveMBSProject();
  model::WizardFormList.Add(&Editor);
  m->SetModified(true);
  Editor.Modified.clear();
  fs::create_directories(Root / "Copy" / "Pendulum2");
  const fs::path target = Root / "Copy" / "Pendulum2" / "input.zqd";
  DialogAnswers.push_back(target.string());
  ASSERT_TRUE(Main.SaveAs());
  ASSERT_EQ(DialogRequests.size(), 2u);
  EXPECT_EQ(DialogRequests[1].Mode, platform::TFileDialogMode::Save);
  EXPECT_EQ(DialogRequests[1].InitialDir, (Root / "First").string());
  // A model folder holding input.zqd is named after the folder.
  EXPECT_EQ(m->Name(), "Pendulum2");
  EXPECT_EQ(m->Path(), (Root / "Copy").string());
  EXPECT_FALSE(m->Modified());
  EXPECT_EQ(ModelFileOf(*m), target.string());
  EXPECT_EQ(Editor.Modified, std::vector<bool>{false});
  // The name it had before is among the recent models.
  EXPECT_NE(std::find(Main.RecentModels.begin(), Main.RecentModels.end(), (Root / "First" / "first.zqd").string()),
            Main.RecentModels.end());
  const std::string saved = ReadAll(target);
  const std::string text = m->SaveToString();
  // Opened again, the saved model writes the same text and bytes.
  model::WizardFormList.Clear();
  Main.CloseAllModels();
  ASSERT_TRUE(Main.SimpleOpen(target.string(), "", false));
  TZQMBSObject* back = Main.ActiveMBSProject();
  EXPECT_EQ(back->Name(), "Pendulum2");
  EXPECT_EQ(back->BodyList.Count(), 1);
  EXPECT_EQ(back->SaveToString(), text);
  const fs::path again = Root / "again.zqd";
  ASSERT_TRUE(WriteModelFile(*back, again.string()));
  EXPECT_EQ(ReadAll(again), saved);
}

TEST_F(ModelFiles, ARenamedElementIsAskedForSavedOnYesAndReopened) {
  // The joint taken out of the model is the test's to free (an undo record
  // would own it otherwise); it lives on until the model is closed.
  std::unique_ptr<model::TBasicElement> taken;
  struct Case {
    const char* name;
    std::function<void(TZQMBSObject&)> Change;
    std::function<void(TZQMBSObject&)> Check;
  } cases[] = {
      {"rename", [](TZQMBSObject& m) { m.BodyList[0]->SetName("Arm"); },
       [](TZQMBSObject& m) {
         ASSERT_EQ(m.BodyList.Count(), 1);
         EXPECT_EQ(m.BodyList[0]->Name(), "Arm");
       }},
      {"delete",
       [&taken](TZQMBSObject& m) {
         taken.reset(m.JointList[0]);
         m.ExtractUndoElement(taken.get());
       },
       [](TZQMBSObject& m) { EXPECT_EQ(m.JointList.Count(), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TZQMBSObject* m = OpenSample();
    ASSERT_NE(m, nullptr);
    c.Change(*m);
    m->SetModified(true);
    Messages.Requests.clear();
    Messages.Answers.assign(1, {platform::mrYes, false});
    EXPECT_TRUE(Main.CanCloseAllModels());
    EXPECT_EQ(QuestionsAsked(), 1);
    EXPECT_EQ(Messages.Requests[0].Text, "The model PendulumModel has been changed. Save the changes?");
    EXPECT_FALSE(m->Modified());
    model::WizardFormList.Clear();
    Main.CloseAllModels();
    EXPECT_EQ(Main.ActiveProject(), nullptr);
    // The model closed is listed first among the recent models.
    ASSERT_FALSE(Main.RecentModels.empty());
    EXPECT_EQ(Main.RecentModels[0], (Root / "PendulumModel" / "input.zqd").string());
    ASSERT_TRUE(Main.SimpleOpen(Root / "PendulumModel" / "input.zqd", "", false));
    c.Check(*Main.ActiveMBSProject());
    Main.CloseAllModels();
  }
}

TEST_F(ModelFiles, AFailedSaveShows209AndKeepsTheModelModifiedAndTheWindowOpen) {
  TZQMBSObject* m = OpenSample();
  ASSERT_NE(m, nullptr);
  m->BodyList[0]->SetName("Arm");
  m->SetModified(true);
  // The tests run with every permission, so the place that cannot be written
  // is a folder standing where the file is to go.
  fs::create_directories(Root / "blocked.zqd");
  DialogAnswers.push_back((Root / "blocked.zqd").string());
  Messages.Answers.assign(1, {platform::mrYes, false});  // overwrite it
  EXPECT_FALSE(Main.SaveAs());
  ASSERT_EQ(Messages.Requests.size(), 2u);
  EXPECT_EQ(Messages.Requests[1].Type, platform::mtError);
  EXPECT_EQ(Messages.Requests[1].Text, "Cannot create the folder or the file " + (Root / "blocked.zqd").string() + ".");
  EXPECT_TRUE(m->Modified());
  EXPECT_EQ(m->Name(), "PendulumModel");
  EXPECT_EQ(ModelFileOf(*m), (Root / "PendulumModel" / "input.zqd").string());
  EXPECT_TRUE(Editor.Modified.empty());

  // A file under a regular file cannot be written either: the in-place save
  // fails the same way.
  fs::path under = Root / "plain";
  std::ofstream(under) << "x";
  m->SetDataPath((under / "input.zqd").string());
  Messages.Requests.clear();
  // The file does not exist, so the save goes to the dialog, which refuses it.
  DialogAnswers.push_back((under / "input.zqd").string());
  EXPECT_FALSE(Main.Save());
  EXPECT_TRUE(m->Modified());
  EXPECT_TRUE(WriteModelFile(*m, (Root / "fine.zqd").string()));
  EXPECT_FALSE(WriteModelFile(*m, (under / "input.zqd").string()));
  ASSERT_FALSE(Messages.Requests.empty());
  EXPECT_EQ(Messages.Requests.back().Text,
            "Cannot create the folder or the file " + (under / "input.zqd").string() + ".");
  m->SetDataPath((Root / "PendulumModel" / "input.zqd").string());

  // Closing still asks; Yes whose save fails keeps the window open, and so
  // does the editor's own close.
  fs::remove_all(Root / "PendulumModel");
  fs::create_directories(Root / "PendulumModel" / "input.zqd");
  Messages.Requests.clear();
  DialogAnswers.clear();
  Messages.Answers.assign({{platform::mrYes, false}, {platform::mrOk, false}});
  // The model file is gone (a folder stands there), so Yes goes to the
  // dialog; cancelling it leaves the model modified.
  EXPECT_FALSE(Main.CanCloseAllModels());
  EXPECT_TRUE(m->Modified());
  Messages.Answers.assign(1, {platform::mrYes, false});
  EXPECT_FALSE(Main.EditorCloseQuery(m, -1));
  // No closes without saving; a close key other than -1 asks nothing.
  Messages.Requests.clear();
  EXPECT_TRUE(Main.EditorCloseQuery(m, 0));
  EXPECT_TRUE(Messages.Requests.empty());
  Messages.Answers.assign(1, {platform::mrNo, false});
  EXPECT_TRUE(Main.EditorCloseQuery(m, -1));
  m->SetModified(false);
}

TEST_F(ModelFiles, TwoModifiedModelsAreBothAskedAndCancelKeepsTheWindow) {
  TZQMBSObject* first = OpenSample();
  ASSERT_NE(first, nullptr);
  auto* second = new TZQMBSObject();
  second->SetName("Second");
  second->NewCreated = true;
  model::OpenObjectList.Add(second);
  TFakeEditor secondEditor;
  model::WizardFormList.Add(&secondEditor);
  first->SetModified(true);
  second->SetModified(true);
  Messages.Answers.assign({{platform::mrCancel, false}, {platform::mrNo, false}});
  EXPECT_FALSE(Main.CanCloseAllModels());
  EXPECT_EQ(QuestionsAsked(), 2);
  EXPECT_TRUE(first->Modified());
  // Yes saves the first; No leaves the second.
  Messages.Requests.clear();
  Messages.Answers.assign({{platform::mrYes, false}, {platform::mrNo, false}});
  EXPECT_TRUE(Main.CanCloseAllModels());
  EXPECT_EQ(QuestionsAsked(), 2);
  EXPECT_FALSE(first->Modified());
  EXPECT_TRUE(second->Modified());
  model::WizardFormList.Clear();
}

TEST_F(ModelFiles, ClosingTheActiveModelActivatesAnEnabledOneOrNone) {
  TZQMBSObject* first = OpenSample();
  auto* second = new TZQMBSObject();
  model::OpenObjectList.Add(second);
  TFakeEditor secondEditor;
  model::WizardFormList.Add(&secondEditor);
  auto* third = new TZQMBSObject();
  model::OpenObjectList.Add(third);
  TFakeEditor thirdEditor;
  model::WizardFormList.Add(&thirdEditor);
  // The second editor is disabled (a nested editor over it): the third
  // becomes active.
  secondEditor.Enabled = false;
  Main.SetActiveProject(first);
  Main.CloseProject(first, false, true);
  EXPECT_EQ(Main.ActiveProject(), third);
  // With no enabled editor left no model is active.
  thirdEditor.Enabled = false;
  Main.CloseProject(third, false, true);
  EXPECT_EQ(Main.ActiveProject(), nullptr);
  EXPECT_TRUE(base::ActiveModelName.empty());
  // While quitting, closing leaves no model active.
  secondEditor.Enabled = true;
  Main.SetActiveProject(second);
  Main.QuitProcess = true;
  auto* fourth = new TZQMBSObject();
  model::OpenObjectList.Add(fourth);
  TFakeEditor fourthEditor;
  model::WizardFormList.Add(&fourthEditor);
  Main.CloseProject(second, false, true);
  EXPECT_EQ(Main.ActiveProject(), nullptr);
  Main.QuitProcess = false;
  model::WizardFormList.Clear();
}

TEST_F(ModelFiles, OpeningEdgeCases) {
  TZQMBSObject* m = OpenSample();
  ASSERT_NE(m, nullptr);
  // The folder of the open model gives 2142 and opens nothing.
  EXPECT_FALSE(Main.SimpleOpen((Root / "PendulumModel").string(), "", false));
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Text, "This model folder is already open.");
  EXPECT_EQ(Main.ActiveProject(), m);
  // Choosing the active model's own file again does nothing.
  Main.PathName = (Root / "PendulumModel").string();
  DialogAnswers.push_back((Root / "PendulumModel" / "input.zqd").string());
  EXPECT_FALSE(Main.OpenZQDClick());
  EXPECT_EQ(Main.ActiveProject(), m);
  // A recent entry whose file is gone is dropped under its name without
  // extension.
  Main.RecentModels = {(Root / "Gone" / "input").string(), "other"};
  EXPECT_FALSE(Main.SimpleOpen((Root / "Gone").string(), "input.zqd", false));
  EXPECT_EQ(Main.RecentModels, std::vector<std::string>{"other"});
  // An unreadable model file gives the reader's message and opens nothing.
  std::ofstream(Root / "bad.zqd") << "with main; version=90 ;\r\n  size=oops;\r\nwith body1; name=\"A\"; m=1;\r\n";
  Messages.Requests.clear();
  EXPECT_FALSE(Main.SimpleOpen((Root / "bad.zqd").string(), "", false));
  ASSERT_FALSE(Messages.Requests.empty());
  EXPECT_EQ(Messages.Requests[0].Type, platform::mtError);
  EXPECT_NE(Messages.Requests[0].Text.find("bad.zqd"), std::string::npos) << Messages.Requests[0].Text;
  EXPECT_EQ(Main.ActiveProject(), m);
  EXPECT_EQ(model::OpenObjectList.Count(), 1);
  // A model that is not modified is not asked about.
  Messages.Requests.clear();
  EXPECT_TRUE(Main.SaveWithRequest());
  EXPECT_TRUE(Messages.Requests.empty());
  model::WizardFormList.Clear();
}

}  // namespace

namespace {

TEST_F(ModelFiles, ANewModelTakesTheFirstFreeNumberAndAGround) {
  TZQMBSObject* first = Main.NewSimple();
  EXPECT_EQ(first->Name(), "Model0");
  EXPECT_TRUE(first->NewCreated);
  EXPECT_FALSE(first->Modified());
  EXPECT_EQ(Main.ActiveProject(), first);
  ASSERT_EQ(first->BodyList.Count(), 1);
  EXPECT_EQ(first->BodyList[0]->Name(), "Ground");
  EXPECT_EQ(Main.NewSimple()->Name(), "Model1");
  // Names compare in any case; a freed number is taken again.
  first->SetName("MODEL2");
  EXPECT_EQ(Main.NewSimple()->Name(), "Model0");
  EXPECT_EQ(Main.NewSimple()->Name(), "Model3");
  EXPECT_EQ(model::OpenObjectList.Count(), 4);
  // Saving a new model asks for its name.
  DialogAnswers.push_back((Root / "first.zqd").string());
  Main.ActiveProject()->SetModified(true);
  EXPECT_TRUE(Main.Save());
  ASSERT_EQ(DialogRequests.size(), 1u);
  EXPECT_EQ(Main.ActiveProject()->Name(), "first");
}

TEST_F(ModelFiles, RecentEntriesOpenAndLeaveTheListAndMissingOnesAreDropped) {
  const fs::path file = Root / "PendulumModel" / "input.zqd";
  const fs::path copy = Root / "copy.zqd";
  fs::copy_file(file, copy);
  // A model file and a model folder open.
  Main.RecentModels = {copy.string(), (Root / "PendulumModel").string(), (Root / "gone.zqd").string()};
  EXPECT_TRUE(Main.MRUManagerClick(Main.RecentModels[0]));
  EXPECT_EQ(Main.ActiveProject()->Name(), "copy");
  EXPECT_EQ(Main.RecentModels, (std::vector<std::string>{(Root / "PendulumModel").string(),
                                                         (Root / "gone.zqd").string()}));
  EXPECT_TRUE(Main.MRUManagerClick((Root / "PendulumModel").string()));
  EXPECT_EQ(Main.ActiveProject()->Name(), "PendulumModel");
  // The model that was replaced is listed again; the opened one is not.
  EXPECT_EQ(Main.RecentModels, (std::vector<std::string>{(Root / "gone.zqd").string(), copy.string()}));
  // A file that is gone opens nothing, asks nothing and leaves the list.
  Messages.Requests.clear();
  EXPECT_FALSE(Main.MRUManagerClick((Root / "gone.zqd").string()));
  EXPECT_TRUE(Messages.Requests.empty());
  EXPECT_EQ(Main.ActiveProject()->Name(), "PendulumModel");
  EXPECT_EQ(Main.RecentModels, (std::vector<std::string>{copy.string()}));
}

TEST_F(ModelFiles, DroppedPathsAreHandledInDropOrder) {
  std::ofstream(Root / "notes.txt") << "x";
  std::ofstream(Root / "b.txt") << "x";
  std::ofstream(Root / "well.dsaproj") << "x";
  Main.DropFiles({(Root / "missing.zqd").string(), (Root / "notes.txt").string(), (Root / "well.dsaproj").string(),
                  (Root / "b.txt").string(), (Root / "PendulumModel").string()});
  ASSERT_EQ(Messages.Requests.size(), 2u);
  EXPECT_EQ(Messages.Requests[0].Text, "Files of this kind cannot be opened: " + (Root / "notes.txt").string());
  EXPECT_EQ(Messages.Requests[0].Type, platform::mtError);
  EXPECT_EQ(Messages.Requests[1].Text, "Files of this kind cannot be opened: " + (Root / "b.txt").string());
  ASSERT_NE(Main.ActiveProject(), nullptr);
  EXPECT_EQ(Main.ActiveProject()->Name(), "PendulumModel");
}

TEST_F(ModelFiles, ClosedModelsGoToTheRecentListNewestFirstAtMostFifteen) {
  for (int i = 0; i < 17; ++i) {
    auto* m = new TZQMBSObject();
    m->SetPath(Root.string());
    m->SetName("m" + std::to_string(i));
    m->SetDataPath((Root / ("m" + std::to_string(i) + ".zqd")).string());
    model::OpenObjectList.Add(m);
    Main.CloseProject(m, true, true);
  }
  ASSERT_EQ(Main.RecentModels.size(), 15u);
  EXPECT_EQ(Main.RecentModels.front(), (Root / "m16.zqd").string());
  EXPECT_EQ(Main.RecentModels.back(), (Root / "m2.zqd").string());
}

TEST_F(ModelFiles, DropsOverAModifiedModelAskFirstAndCancelStops) {
  TZQMBSObject* m = OpenSample();
  ASSERT_NE(m, nullptr);
  m->BodyList[0]->SetName("Edited");
  m->SetModified(true);
  fs::create_directories(Root / "Other");
  fs::copy_file(Root / "PendulumModel" / "input.zqd", Root / "Other" / "input.zqd");
  Messages.Answers.assign(1, {platform::mrCancel, false});
  Main.DropFiles({(Root / "Other").string(), (Root / "notes.txt").string()});
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Type, platform::mtWarning);
  EXPECT_EQ(Main.ActiveProject(), m);
  EXPECT_EQ(m->BodyList[0]->Name(), "Edited");
  // No: the edits go and the dropped model opens.
  Messages.Requests.clear();
  Messages.Answers.assign(1, {platform::mrNo, false});
  Main.DropFiles({(Root / "Other").string()});
  ASSERT_EQ(Messages.Requests.size(), 1u);
  ASSERT_NE(Main.ActiveProject(), nullptr);
  EXPECT_EQ(Main.ActiveProject()->Name(), "Other");
}

TEST_F(ModelFiles, DroppedCadTextOpensAsAModifiedModelAfterTheSaveQuestion) {
  // The pictures of the parts are graphic objects of the model text.
  graphics::InstallModelGraphicObjects();
  const fs::path cadText = Root / "arm.zuv";
  std::ofstream(cadText) << "$ Kinemorph CAD format file\nwith main;\n  scinertia=global;\n"
                            "with part;\n  name=\"Base\";\n  position=0,0,0,1,0,0,0,1,0,0,0,1;\n"
                            "  inertia=0,0,0, 1, 0,0,0,0,0,0;\n  fixed=true;\n"
                            "with part;\n  name=\"Arm\";\n  position=0,0,0,1,0,0,0,1,0,0,0,1;\n"
                            "  inertia=1,2,1, 1, 0,0,0,0,0,0;\nwith end;\n";
  TZQMBSObject* m = OpenSample();
  ASSERT_NE(m, nullptr);
  m->SetModified(true);
  Messages.Answers.assign(1, {platform::mrCancel, false});
  Main.DropFiles({cadText.string()});
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Main.ActiveProject(), m);
  Messages.Requests.clear();
  Messages.Answers.assign(1, {platform::mrNo, false});
  Main.DropFiles({cadText.string()});
  ASSERT_EQ(Messages.Requests.size(), 1u);
  ASSERT_NE(Main.ActiveMBSProject(), nullptr);
  EXPECT_EQ(Main.ActiveProject()->Name(), "ZQObject");
  EXPECT_TRUE(Main.ActiveProject()->Modified());
  EXPECT_GE(Main.ActiveMBSProject()->BodyList.Count(), 1);
}

TEST_F(ModelFiles, BlockEditorFilesGoToTheBlockEditorWithTheirPathAsArgument) {
  auto old = StartProgram;
  std::vector<std::vector<std::string>> started;
  StartProgram = [&](const std::string& Program, const std::vector<std::string>& Args, const std::string&) {
    std::vector<std::string> call{Program};
    call.insert(call.end(), Args.begin(), Args.end());
    started.push_back(call);
    return true;
  };
  const std::string scheme = (Root / "a scheme; with spaces.be").string();
  std::ofstream(scheme) << "x";
  Main.DropFiles({scheme});
  EXPECT_TRUE(started.empty());  // no block editor installed
  const std::string oldLib = base::LibraryDirectory;
  base::LibraryDirectory = (Root / "lib").string();
  fs::create_directories(Root / "lib" / "bin");
  std::ofstream(Root / "lib" / "bin" / "blockeditor") << "x";
  Main.DropFiles({scheme});
  base::LibraryDirectory = oldLib;
  StartProgram = old;
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], (std::vector<std::string>{(Root / "lib" / "bin" / "blockeditor").string(), scheme}));
  EXPECT_TRUE(Messages.Requests.empty());
}

TEST_F(ModelFiles, TheRememberedModelOpensOnTheFirstActivationOnly) {
  Main.Load_Object_Name = (Root / "PendulumModel" / "input.zqd").string();
  Main.FormActivate();
  ASSERT_NE(Main.ActiveProject(), nullptr);
  EXPECT_EQ(Main.ActiveProject()->Name(), "PendulumModel");
  EXPECT_TRUE(Main.Load_Object_Name.empty());
  TZQCustomObject* opened = Main.ActiveProject();
  Main.FormActivate();
  EXPECT_EQ(Main.ActiveProject(), opened);
  // A remembered model folder opens its input file.
  Main.CloseAllModels();
  Main.Load_Object_Name = (Root / "PendulumModel").string();
  Main.FormActivate();
  ASSERT_NE(Main.ActiveProject(), nullptr);
  EXPECT_EQ(Main.ActiveMBSProject()->BodyList.Count(), 1);
}

}  // namespace

namespace {

TEST_F(ModelFiles, SimpleSaveWritesInPlaceWithoutAQuestionAndDropsTheUndoSteps) {
  TZQMBSObject* m = OpenSample();
  ASSERT_NE(m, nullptr);
  m->BodyList[0]->SetName("Arm");
  m->SetModified(true);
  m->UndoList->Add(new model::TModifyItem(model::meElement, m->BodyList[0], nullptr));
  // A file that cannot be written: 209, and nothing changes.
  const fs::path file = Root / "PendulumModel" / "input.zqd";
  const std::string before = ReadAll(file);
  fs::remove(file);
  fs::create_directories(file);
  EXPECT_FALSE(Main.SimpleSave());
  EXPECT_TRUE(m->Modified());
  // A failed save keeps the undo steps.
  EXPECT_EQ(m->UndoList->Count(), 1);
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Type, platform::mtError);
  fs::remove(file);
  std::ofstream(file, std::ios::binary) << before;
  Messages.Requests.clear();
  EXPECT_TRUE(Main.SimpleSave());
  EXPECT_TRUE(Messages.Requests.empty());
  EXPECT_TRUE(DialogRequests.empty());
  EXPECT_FALSE(m->Modified());
  EXPECT_EQ(m->UndoList->Count(), 0);
  EXPECT_EQ(Editor.Modified, (std::vector<bool>{false}));
  TZQMBSObject back;
  ASSERT_TRUE(back.ReadFromFile(file.string()));
  EXPECT_EQ(back.BodyList[0]->Name(), "Arm");
}

}  // namespace

// With two models open, the second active and the first modified, a model
// text or a CAD text takes the place of the active model, in its editor,
// after the save question about that model; the first model is never given
// up. Cancel keeps the active model.
TEST_F(ModelFiles, AnOpenedTextReplacesTheActiveModelAfterItsQuestionAndLeavesTheOthers) {
  graphics::InstallModelGraphicObjects();
  const fs::path cadText = Root / "arm.zuv";
  std::ofstream(cadText) << "$ Kinemorph CAD format file\nwith main;\n  scinertia=global;\n"
                            "with part;\n  name=\"Base\";\n  position=0,0,0,1,0,0,0,1,0,0,0,1;\n"
                            "  inertia=0,0,0, 1, 0,0,0,0,0,0;\n  fixed=true;\n"
                            "with part;\n  name=\"Arm\";\n  position=0,0,0,1,0,0,0,1,0,0,0,1;\n"
                            "  inertia=1,2,1, 1, 0,0,0,0,0,0;\nwith end;\n";
  const std::string modelText = ReadAll(Root / "PendulumModel" / "input.zqd");
  struct TRoad {
    const char* Name;
    std::function<bool(TMainModels&)> Open;
  };
  const TRoad roads[] = {
      {"model text", [&](TMainModels& m) { return m.SimpleOpen(modelText, "", true); }},
      {"CAD text", [&](TMainModels& m) { return m.OpenCadFile(cadText.string()); }},
  };
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Name);
    for (const bool activeModified : {false, true}) {
      SCOPED_TRACE(activeModified ? "active model modified" : "active model unchanged");
      model::WizardFormList.Clear();
      Main.CloseAllModels();
      Messages.Requests.clear();
      Editor.Project = nullptr;
      TZQMBSObject* first = OpenSample();
      ASSERT_NE(first, nullptr);
      Editor.SetWizardProject(first);
      first->SetModified(true);
      auto* second = new TZQMBSObject();
      second->SetName("Second");
      model::OpenObjectList.Add(second);
      TFakeEditor secondEditor;
      model::WizardFormList.Add(&secondEditor);
      secondEditor.SetWizardProject(second);
      Main.SetActiveProject(second);
      second->SetModified(activeModified);

      if (activeModified) {
        // Cancel: nothing opens, both models stay as they were.
        Messages.Answers.assign(1, {platform::mrCancel, false});
        EXPECT_FALSE(road.Open(Main));
        ASSERT_EQ(QuestionsAsked(), 1);
        EXPECT_NE(Messages.Requests.back().Text.find("Second"), std::string::npos);
        ASSERT_EQ(model::OpenObjectList.Count(), 2);
        EXPECT_EQ(model::OpenObjectList.Get(0), first);
        EXPECT_EQ(model::OpenObjectList.Get(1), second);
        EXPECT_EQ(Main.ActiveProject(), second);
        EXPECT_TRUE(second->Modified());
        EXPECT_EQ(secondEditor.Project, second);
        Messages.Requests.clear();
        Messages.Answers.assign(1, {platform::mrNo, false});
      }
      ASSERT_TRUE(road.Open(Main));
      // Only the replaced model is asked about, once; the modified first
      // model is not touched.
      EXPECT_EQ(QuestionsAsked(), activeModified ? 1 : 0);
      ASSERT_EQ(model::OpenObjectList.Count(), 2);
      EXPECT_EQ(model::OpenObjectList.Get(0), first);
      EXPECT_TRUE(first->Modified());
      EXPECT_EQ(first->Name(), "PendulumModel");
      EXPECT_EQ(Editor.Project, first);
      auto* opened = static_cast<TZQCustomObject*>(model::OpenObjectList.Get(1));
      EXPECT_EQ(Main.ActiveProject(), opened);
      EXPECT_EQ(secondEditor.Project, opened);
      EXPECT_EQ(Main.EditorOf(opened), static_cast<IModelEditor*>(&secondEditor));
      EXPECT_EQ(Main.EditorOf(first), static_cast<IModelEditor*>(&Editor));
    }
  }
  model::WizardFormList.Clear();
}
