// The open-model dialog: the scan and its tree (pruning, order, images,
// protected models, links), the counters, stopping a scan, the deferred
// scan of a hidden dialog, the preview, the closing test, and the dialog
// reached from the main window's File menu.
#include <gtest/gtest.h>

#include <QTimer>

#include <filesystem>
#include <fstream>

#include "base/FileDialogs.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/files/OpenForm.h"
#include "shell/tests/ShellTestSupport.h"

using namespace zq;
using namespace zq::shell;
namespace fs = std::filesystem;
namespace uit = zq::ui::testing;

namespace {

// Runs the open-model dialog against real folders below the test's home folder. A test lays out
// files with Touch or SampleTree, gets a dialog that has already searched them from Scanned, and
// reads the tree, the counters and the buttons. Selections and texts are set in code and followed
// by a direct call of the handler that a user's action would reach. Visibility decides when the
// search happens: a shown dialog scans as soon as its root is set, a hidden one only notes that it
// must.
class OpenFormTest : public zq::testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Root = Home.Dir + "/models";
    fs::create_directories(Root);
    // The switch is global, so it is put back to false both before and after a test; one that
    // shows protected models would otherwise change the trees of the next.
    base::ShowProtectedModelFiles = false;
  }
  void TearDown() override {
    base::ShowProtectedModelFiles = false;
    ShellTest::TearDown();
  }
  void Touch(const std::string& Rel) {
    const fs::path p = fs::path(Root) / Rel;
    // Parents are made as needed, so a test names only the files. The content does not matter to
    // the scan, which goes by file names.
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
  }
  // The children's texts of a node.
  static std::vector<std::string> Children(ui::TTreeNode* Node) {
    std::vector<std::string> out;
    for (int i = 0; i < Node->Count(); ++i) out.push_back(Node->Item(i)->Text());
    return out;
  }
  static ui::TTreeNode* Child(ui::TTreeNode* Node, const std::string& Text) {
    // Compares with case and looks at direct children only. The result is null for a missing name,
    // so nested calls need each outer folder to exist.
    for (int i = 0; i < Node->Count(); ++i)
      if (Node->Item(i)->Text() == Text) return Node->Item(i);
    return nullptr;
  }
  // A sample tree: folders leading further, leaf models, a protected
  // model, a model holding models, an empty folder and a link back up.
  void SampleTree() {
    Touch("b/input.dat");
    Touch("A/input.dat");
    Touch("A/x/input.dat");
    Touch("zeta/y/deep/input.dat");
    // Neither zeta nor y holds a model; they appear in the tree only as the way to deep.
    Touch("Delta/input.dat");
    Touch("p/input.dat.protected");
    Touch("c/readme.txt");
    fs::create_directories(Root + "/empty");
    // Points back at the root itself, so a scan that followed it would go round in circles.
    fs::create_directory_symlink(Root, Root + "/up");
  }
  std::unique_ptr<TOpenForm> Scanned(bool Protected) {
    auto f = std::make_unique<TOpenForm>(nullptr);
    f->SetShowProtectedModels(Protected);
    f->SearchFile = "input.dat";
    // Shown before the folder is set, so that the scan has finished when this function returns.
    // The search file has to be set earlier still.
    f->Show();
    f->SetCurrentDir(Root);
    return f;
  }
  std::string Root;
};

TEST_F(OpenFormTest, TreeKeepsModelFoldersAndTheWayToThemInOrderWithTheirImages) {
  SampleTree();
  auto f = Scanned(true);
  ASSERT_EQ(f->tvObjects->Count(), 1);
  ui::TTreeNode* root = f->tvObjects->Roots(0);
  EXPECT_EQ(root->Text(), Root);
  EXPECT_EQ(root->ImageIndex(), oiClosedFolder);
  // Folders leading further first (A holds a model and models below it),
  // then the leaves, each group ignoring case; the empty folder, the folder
  // without model and the link back up are gone.
  EXPECT_EQ(Children(root), (std::vector<std::string>{"A", "zeta", "b", "Delta", "p"}));
  // The model's picture wins over the folder's, even though A also has a child.
  EXPECT_EQ(Child(root, "A")->ImageIndex(), oiModel);
  EXPECT_EQ(Children(Child(root, "A")), std::vector<std::string>{"x"});
  EXPECT_EQ(Child(root, "zeta")->ImageIndex(), oiClosedFolder);
  EXPECT_EQ(Child(root, "b")->ImageIndex(), oiModel);
  EXPECT_EQ(Child(root, "p")->ImageIndex(), oiProtectedModel);
  ui::TTreeNode* deep = Child(Child(Child(root, "zeta"), "y"), "deep");
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->ImageIndex(), oiModel);
  // Paths of nodes end with a slash, which the path edit shows as well.
  EXPECT_EQ(f->NodePath(deep), Root + "/zeta/y/deep/");
  EXPECT_TRUE(f->IsModelNode(Child(root, "p")));
  EXPECT_FALSE(f->IsModelNode(Child(root, "zeta")));
  EXPECT_FALSE(f->PanelInfo->Visible());
}

TEST_F(OpenFormTest, ProtectedModelsOnlyWithTheSwitchAndOnlyForInputDat) {
  SampleTree();
  auto off = Scanned(false);
  EXPECT_EQ(Child(off->tvObjects->Roots(0), "p"), nullptr);
  // Another search file: no ".protected" variant is searched.
  Touch("q/model.txt.protected");
  // Only r is found: q holds just the protected variant, and the sample folders hold input.dat,
  // which is not searched for here.
  Touch("r/model.txt");
  auto other = std::make_unique<TOpenForm>(nullptr);
  other->SetShowProtectedModels(true);
  other->SearchFile = "model.txt";
  other->Show();
  other->SetCurrentDir(Root);
  EXPECT_EQ(Children(other->tvObjects->Roots(0)), std::vector<std::string>{"r"});
}

TEST_F(OpenFormTest, RootWithoutModelsIsOneClosedNodeAndARootModelCanBeChosen) {
  Touch("c/readme.txt");
  auto f = Scanned(false);
  ui::TTreeNode* root = f->tvObjects->Roots(0);
  EXPECT_EQ(root->Count(), 0);
  EXPECT_EQ(root->ImageIndex(), oiClosedFolder);
  Touch("input.dat");
  f->Refresh();
  // The refresh rebuilds the tree, so the root is fetched again instead of using the old pointer.
  root = f->tvObjects->Roots(0);
  EXPECT_EQ(root->ImageIndex(), oiModel);
  f->tvObjects->SetSelected(root);
  f->tvObjectsChange();
  EXPECT_EQ(f->ceProjectPath->Text(), Root + "/");
}

TEST_F(OpenFormTest, CountersShowEveryTenthCountAndStartAtZero) {
  for (int i = 0; i < 25; ++i) Touch("m" + std::to_string(i) + "/input.dat");
  auto f = Scanned(false);
  // The root itself is not counted. The labels are renewed at 10 and 20 but not at 25, so they
  // stop at "20" while the fields hold the true count.
  EXPECT_EQ(f->DirsCount, 25);
  EXPECT_EQ(f->FilesCount, 25);
  EXPECT_EQ(f->lbDirs->Caption(), "20");
  EXPECT_EQ(f->lbFiles->Caption(), "20");
  EXPECT_EQ(f->tvObjects->Roots(0)->Count(), 25);
  fs::remove_all(Root);
  fs::create_directories(Root + "/one");
  f->Refresh();
  EXPECT_EQ(f->DirsCount, 1);
  // One folder was counted, too few for the label to be renewed, so "0" shows that the old "20"
  // was cleared at the start.
  EXPECT_EQ(f->lbDirs->Caption(), "0");
  EXPECT_EQ(f->lbFiles->Caption(), "0");
}

TEST_F(OpenFormTest, CancelDuringTheScanStopsItWithinOneFolderAndKeepsWhatWasFound) {
  // Enough folders for the scan to be still running when the click comes. Every fiftieth gets a
  // model, 200 in all, so that a part of the tree already has something to show.
  for (int i = 0; i < 10000; ++i) fs::create_directories(Root + "/d" + std::to_string(10000 + i));
  for (int i = 0; i < 10000; i += 50) Touch("d" + std::to_string(10000 + i) + "/input.dat");
  TOpenForm f(nullptr);
  f.SearchFile = "input.dat";
  f.Show();
  int atClick = -1;
  bool cancelWasPlain = false;
  // The click comes once a part of the tree has been searched.
  QTimer clicker;
  // With an interval of 0 the timer fires whenever events are handled, which here can only happen
  // from inside the scan.
  clicker.setInterval(0);
  QObject::connect(&clicker, &QTimer::timeout, [&] {
    // Waits for 500 folders, and atClick then keeps the click from being repeated.
    if (f.DirsCount < 500 || atClick >= 0) return;
    atClick = f.DirsCount;
    // During a scan the button must not act as the dialog's own Cancel, or the click would close
    // the dialog instead of stopping the search.
    cancelWasPlain = !f.btnCancel->Cancel && f.btnCancel->ModalResult == platform::mrNone;
    f.btnCancel->Click();
  });
  clicker.start();
  f.SetCurrentDir(Root);
  clicker.stop();
  // Makes sure the click came at all; otherwise the comparisons below would say nothing.
  ASSERT_GE(atClick, 0);
  EXPECT_TRUE(cancelWasPlain);
  EXPECT_LE(f.DirsCount - atClick, 1);
  EXPECT_LT(f.DirsCount, 10000);
  // What was found stays: the models among the folders entered.
  EXPECT_GT(f.tvObjects->Roots(0)->Count(), 0);
  EXPECT_TRUE(f.Visible());
  // Afterwards Cancel closes the dialog again.
  EXPECT_TRUE(f.btnCancel->Cancel);
  EXPECT_EQ(f.btnCancel->ModalResult, platform::mrCancel);

  // Escape stops a scan the same way.
  QTimer::singleShot(0, [&] {
    atClick = f.DirsCount;
    // A variable is needed because the handler takes the key by reference.
    uint16_t key = ui::VK_ESCAPE;
    f.FormKeyDown(key);
  });
  f.Refresh();
  EXPECT_LE(f.DirsCount - atClick, 1);
  EXPECT_LT(f.DirsCount, 10000);
}

TEST_F(OpenFormTest, HiddenDialogScansOnlyWhenShown) {
  SampleTree();
  TOpenForm f(nullptr);
  f.SearchFile = "input.dat";
  // For a hidden dialog this only sets the need to refresh; the tree stays empty until the timer
  // started on showing ticks.
  f.SetCurrentDir(Root);
  EXPECT_TRUE(f.NeedRefresh());
  EXPECT_EQ(f.tvObjects->Count(), 0);
  f.Show();
  f.FormShow();
  EXPECT_TRUE(f.TimerRefresh->Enabled());
  // The tick is given by hand, so the test need not wait. The timer has to switch itself off, or
  // the scan would be repeated.
  f.TimerRefresh->Tick();
  EXPECT_FALSE(f.NeedRefresh());
  EXPECT_FALSE(f.TimerRefresh->Enabled());
  ASSERT_EQ(f.tvObjects->Count(), 1);
  // A, zeta, b and Delta; p is missing because protected models are not shown.
  EXPECT_EQ(f.tvObjects->Roots(0)->Count(), 4);
}

TEST_F(OpenFormTest, OkNeedsAFolderWithAModel) {
  SampleTree();
  auto f = Scanned(false);
  f->SetModalResult(platform::mrOk);
  // The action goes in as caHide and comes back as caNone when the dialog must stay open. It is
  // set anew before each case, so that an earlier refusal cannot be taken for the next one.
  ui::TCloseAction action = ui::caHide;
  f->ceProjectPath->SetText("");
  f->FormClose(action);
  EXPECT_EQ(action, ui::caNone);
  action = ui::caHide;
  // Models lie further down in zeta, but none in the folder itself, and that is what counts.
  f->ceProjectPath->SetText(Root + "/zeta");
  f->FormClose(action);
  EXPECT_EQ(action, ui::caNone);
  action = ui::caHide;
  f->ceProjectPath->SetText(Root + "/b");
  f->FormClose(action);
  EXPECT_EQ(action, ui::caHide);
  // A protected model passes the test without the switch too.
  action = ui::caHide;
  f->ceProjectPath->SetText(Root + "/p/");
  f->FormClose(action);
  EXPECT_EQ(action, ui::caHide);
}

TEST_F(OpenFormTest, PreviewShowsThePictureOrTheTextFile) {
  SampleTree();
  ui::TBitmap picture(218, 263);
  picture.Canvas().Brush.Color = ui::clRed;
  picture.Canvas().FillRect({0, 0, 218, 263});
  picture.Canvas().Brush.Color = ui::clBlue;
  picture.Canvas().Ellipse(40, 60, 180, 200);
  // Drawing is completed before the bitmap is written to disk.
  picture.Canvas().Flush();
  ASSERT_TRUE(picture.SaveToFile(Root + "/b/object.bmp"));
  auto f = Scanned(true);
  f->SetPreviewFile("");
  ui::TTreeNode* root = f->tvObjects->Roots(0);
  f->tvObjects->SetSelected(Child(root, "b"));
  f->tvObjectsChange();
  EXPECT_EQ(f->ceProjectPath->Text(), Root + "/b/");
  EXPECT_TRUE(f->Image->Visible());
  EXPECT_EQ(f->Image->Picture().Width(), 218);
  uit::RenderToPng(*f, "OpenFormPicturePreview");
  // A folder that is only on the way to models clears both the picture and the path, so nothing
  // from the model chosen before stays on view.
  f->tvObjects->SetSelected(Child(root, "zeta"));
  f->tvObjectsChange();
  EXPECT_TRUE(f->Image->Picture().Empty());
  EXPECT_EQ(f->ceProjectPath->Text(), "");

  std::ofstream(Root + "/A/notes.txt") << "first line\nsecond line\n";
  auto t = Scanned(true);
  t->SetPreviewFile("notes.txt");
  EXPECT_TRUE(t->PreviewMemo->Visible());
  root = t->tvObjects->Roots(0);
  t->tvObjects->SetSelected(Child(root, "A"));
  t->tvObjectsChange();
  ASSERT_EQ(t->PreviewMemo->Lines().Count(), 2);
  EXPECT_EQ(t->PreviewMemo->Lines()[1], "second line");
  // This model has no notes.txt: the memo must be emptied, yet the folder can still be chosen.
  t->tvObjects->SetSelected(Child(root, "p"));
  t->tvObjectsChange();
  EXPECT_EQ(t->PreviewMemo->Lines().Count(), 0);
  EXPECT_EQ(t->ceProjectPath->Text(), Root + "/p/");
  Child(root, "zeta")->SetExpanded(true);
  uit::RenderToPng(*t, "OpenFormProtectedModels");
}

TEST_F(OpenFormTest, ExpandingAndCollapsingAFolderChangesItsPicture) {
  SampleTree();
  auto f = Scanned(false);
  ui::TTreeNode* zeta = Child(f->tvObjects->Roots(0), "zeta");
  zeta->SetExpanded(true);
  // One handler serves both directions and goes by the node's present state. A model node keeps
  // its picture, as the last check shows.
  f->tvObjectsExpanded(zeta);
  EXPECT_EQ(zeta->ImageIndex(), oiOpenFolder);
  zeta->SetExpanded(false);
  f->tvObjectsExpanded(zeta);
  EXPECT_EQ(zeta->ImageIndex(), oiClosedFolder);
  ui::TTreeNode* a = Child(f->tvObjects->Roots(0), "A");
  a->SetExpanded(true);
  f->tvObjectsExpanded(a);
  EXPECT_EQ(a->ImageIndex(), oiModel);
}

TEST_F(OpenFormTest, RootChangedByTheUserCanBeOfferedAsDefault) {
  SampleTree();
  auto f = Scanned(false);
  f->FormShow();
  // The offer to save appears only after a change made by the user, not for the folder set before
  // showing.
  EXPECT_FALSE(f->PanelSaveToRegistry->Visible());
  f->DirectoryEdit->SetText(Root + "/zeta");
  uint16_t key = ui::VK_RETURN;
  // Calls the event assigned to the edit, so the check covers the connection as well as the
  // handler for Return.
  f->DirectoryEdit->OnKeyDown(f->DirectoryEdit, key, {});
  EXPECT_EQ(f->CurrentDir(), Root + "/zeta");
  EXPECT_TRUE(f->PanelSaveToRegistry->Visible());
  f->btnSaveToRegistryClick();
  EXPECT_EQ(f->PathToRegistry, Root + "/zeta");
  EXPECT_FALSE(f->PanelSaveToRegistry->Visible());
  // A typed folder that does not exist is ignored.
  f->DirectoryEdit->SetText(Root + "/none");
  f->DirectoryEditEnter();
  EXPECT_EQ(f->CurrentDir(), Root + "/zeta");
  // A history entry that is gone is ignored; an existing one is scanned.
  f->SetDirPaths({Root + "/gone", Root});
  // Index 0 is the folder that does not exist. The current folder stays at zeta, so the tree shown
  // keeps matching it.
  f->cbDirPaths->SetItemIndex(0);
  f->cbDirPathsChange();
  EXPECT_EQ(f->CurrentDir(), Root + "/zeta");
  f->cbDirPaths->SetItemIndex(1);
  f->cbDirPathsChange();
  EXPECT_EQ(f->CurrentDir(), Root);
  EXPECT_EQ(f->tvObjects->Roots(0)->Count(), 4);
}

TEST_F(OpenFormTest, MainWindowOpensTheChosenModelFolder) {
  ui::TScriptedResponder r;
  ModelFolderPaths.Clear();
  TMainForm main(nullptr);
  const std::string model = Root + "/Pendulum";
  fs::create_directories(model);
  // The sample is copied under another name, since the main window's dialog looks for input.zqd
  // here and not for input.dat.
  fs::copy_file(fs::path(ZQ_SOURCE_DIR) / "data/samples/PendulumModel/input.dat", model + "/input.zqd");
  main.PathName = Root;
  // Runs while the dialog is open, in the user's place; the double click at its end accepts the
  // folder and lets the menu call below return.
  r.OnModalForm([&](ui::TCustomForm& Form) {
    auto& dialog = static_cast<TOpenForm&>(Form);
    ui::TTreeNode* node = Child(dialog.tvObjects->Roots(0), "Pendulum");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->ImageIndex(), oiModel);
    dialog.tvObjects->SetSelected(node);
    dialog.tvObjectsChange();
    dialog.tvObjectsDblClick();
  });
  main.miOpenModelFolder->Click();
  EXPECT_NE(main.ActiveProject(), nullptr);
  // The check above does not stop the test, so the pointer is tested again before it is used.
  if (main.ActiveProject()) EXPECT_EQ(main.ActiveProject()->DataPath(), model + "/input.zqd");
  EXPECT_EQ(ModelFolderPaths.Count(), 1);
  // The history keeps the root that was searched, not the model folder chosen in it.
  if (ModelFolderPaths.Count() > 0) EXPECT_EQ(ModelFolderPaths[0], Root);
  // The same dialog is shown again, its history holding the folder.
  r.OnModalForm([&](ui::TCustomForm& Form) {
    auto& dialog = static_cast<TOpenForm&>(Form);
    EXPECT_EQ(&dialog, OpenForm);
    EXPECT_EQ(dialog.cbDirPaths->Items().Count(), 1);
    dialog.SetModalResult(platform::mrCancel);
  });
  std::string dir = Root;
  // Cancelling is reported as false. The handler sees the one global dialog again, its history
  // still at a single entry.
  EXPECT_FALSE(main.dmInputForm->ZQOpenObject(dir, ModelFolderFileName));
  // The history is global, so it is emptied at the end as it was at the start.
  ModelFolderPaths.Clear();
  main.CloseAllModels();
}

}  // namespace
