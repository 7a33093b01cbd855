// The connection page on the shipped pair of pendulums: the listing, the
// removal by the check box, the assignment to one and to all unconnected
// elements, the saved "conn" records, the identifiers a foreign point
// brings and the coordinates that are no constants of their model.

#include <filesystem>
#include <fstream>
#include <sstream>

#include "forms/ConnectionForm.h"
#include "forms/ElemListFrm.h"
#include "forms/tests/FormsTestSupport.h"
#include "model/bodies/Body.h"
#include "model/object/Connections.h"


namespace zq::testing {
namespace {

namespace fs = std::filesystem;
using forms::TConnectionForm;

// An editor that records the view's settings and keeps the point handler.
class TViewEditor : public TRecordingEditor {
 public:
  using TRecordingEditor::TRecordingEditor;
  // The handler is stored, not attached to a view, so a test plays a pick in the view by calling
  // Pick with the picked object.
  void SetOnSelectPoint(std::function<void(TObject*)> Handler, const void* Installer) override {
    Pick = std::move(Handler);
    fInstaller = Installer;
  }
  const void* OnSelectPointInstaller() const override { return fInstaller; }
  bool GetDrawFull() const override { return DrawFull; }
  void SetConnectionMode(bool Value) override { ConnectionMode = Value; }
  // The callback is kept for the tests to fire. DrawFull is a plain field, so changing it tells
  // the form nothing until DrawModeChanged is called.
  void SetOnDrawModeChanged(std::function<void()> Handler) override { DrawModeChanged = std::move(Handler); }
  void RefreshIdentifierList() override { ++IdentifierRefreshes; }
  std::function<void(TObject*)> Pick;
  std::function<void()> DrawModeChanged;
  bool DrawFull = false;
  bool ConnectionMode = false;
  int IdentifierRefreshes = 0;

 private:
  const void* fInstaller = nullptr;
};

// Reads the whole file in binary, so line ends arrive as they were written. A file that can't be
// opened gives an empty text, which makes a Count of zero prove nothing unless another count on
// the same text is above zero.
std::string FileText(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Counts matches that may overlap, because the search resumes one character after the last hit:
// "aa" is found twice in "aaa". Part must not be empty, or every position would count.
int Count(const std::string& Text, const std::string& Part) {
  int n = 0;
  for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++n;
  return n;
}

// Each test works on its own copy of the sample under Home.Dir, so saving the model leaves the
// source data as it is. Form and Editor are raw pointers deleted by hand, while Model is owned by
// its unique_ptr.
class ConnectionFormTest : public BaseTest, protected TGlobalBodies {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
    Folder = fs::path(Home.Dir) / "PendulumPairModel";
    fs::create_directories(Folder);
    fs::copy_file(fs::path(ZQ_SOURCE_DIR) / "data/samples/PendulumPairModel/input.dat", Folder / "input.dat");
    Open();
  }
  // The order matters: the form was built on the editor and the editor on the model, so they go in
  // the reverse order of their making.
  void TearDown() override {
    delete Form;
    Form = nullptr;
    delete Editor;
    Model.reset();
    BaseTest::TearDown();
  }
  // Builds model, editor and form from the files in Folder. SetUp calls it once, and a test may
  // call it again after saving to check what a fresh load gives. Pointers taken from the earlier
  // model are dead after that.
  void Open() {
    delete Form;
    Form = nullptr;
    delete Editor;
    Model = std::make_unique<model::TZQMBSObject>();
    Model->SetName("PendulumPairModel");
    ASSERT_TRUE(Model->ReadFromFile(Folder.string())) << (Messages.Requests.empty() ? "" : Messages.Requests.back().Text);
    Editor = new TViewEditor(Model.get());
    Form = new TConnectionForm(Editor);
    Form->SetBounds(0, 0, 420, 300);
    Form->SetWizardForm(Editor);
    Form->OnPopupMenu = [](ui::TPopupMenu*) {};
    // Comes last, when the form already has its editor and size, since this call fills the list
    // the tests read.
    Form->SetCurrentData(Model.get());
  }
  model::TBody* Beam() const { return Model->BodyList[0]; }
  // Index 0 is the beam's end at -halfspan and index 1 the one at halfspan. The body is looked up
  // through Model on each call, so the result is right after a second Open too.
  model::TZQ3DPoint* BeamPoint(int i) const { return Beam()->Points[size_t(i)]; }
  // The box is changed first and the handler called by hand afterwards, as in a real click, where
  // the handler finds the new state. The form may set the box back, so tests read Checked again
  // afterwards.
  void ClickCheck(int Item, bool Value) {
    Form->ExtElementList->SetChecked(Item, Value);
    Form->ExtElementList->OnClickCheck(Form->ExtElementList);
  }
  // The point choice picks Point.
  void Choose(model::TZQ3DPoint* Point) {
    // The point choice must have been opened before, for example by itAssignPointClick.
    ASSERT_NE(Form->ElemListForm, nullptr);
    ui::TTreeView* tree = Form->ElemListForm->TreeView1;
    ui::TTreeNode* found = nullptr;
    // Searches depth first for the node whose Data is the very point asked for, compared by
    // address, and stops at the first hit. A std::function is used because the lambda calls
    // itself.
    std::function<void(ui::TTreeNode*)> walk = [&](ui::TTreeNode* n) {
      if (!n || found) return;
      if (n->Data == Point) found = n;
      for (int i = 0; i < n->Count(); ++i) walk(n->Item(i));
    };
    for (int i = 0; i < tree->Count(); ++i) walk(tree->Roots(i));
    ASSERT_NE(found, nullptr);
    tree->SetSelected(found);
    // PointChosen reports through this reference whether the choice window may close; a point that
    // was accepted sets it to true.
    bool close = false;
    Form->PointChosen(tree, close);
    EXPECT_TRUE(close);
  }

  fs::path Folder;
  std::unique_ptr<model::TZQMBSObject> Model;
  TViewEditor* Editor = nullptr;
  TConnectionForm* Form = nullptr;
};

TEST_F(ConnectionFormTest, TheShippedPairListsBothPivotsConnected) {
  ASSERT_EQ(Form->ExtList.size(), 2u);
  EXPECT_EQ(Model->ConnList.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(Form->ExtElementList->Checked(i)) << i;
    const std::string text = Form->ExtElementList->Items()[i];
    // rfind with start position 0 can match only at the beginning, so this checks a prefix and
    // leaves the coordinates open.
    EXPECT_EQ(text.rfind("Pendulum" + std::to_string(i + 1) + ".Pivot-->Beam", 0), 0u) << text;
  }
  EXPECT_EQ(Form->ExtElementList->Items()[0], "Pendulum1.Pivot-->Beam(-halfspan,0,0)");
  // The view draws only the model: connection mode, and it follows the view.
  EXPECT_TRUE(Editor->ConnectionMode);
  Editor->DrawFull = true;
  Editor->DrawModeChanged();
  EXPECT_FALSE(Editor->ConnectionMode);
  EXPECT_TRUE(Editor->Pick);
}

TEST_F(ConnectionFormTest, RemovedConnectionsAndOnePointForAllAreSavedAsTwoRecords) {
  ClickCheck(0, false);
  ClickCheck(1, false);
  EXPECT_EQ(Model->ConnList.Count(), 0);
  EXPECT_FALSE(Form->ExtElementList->Checked(0));
  EXPECT_EQ(Form->ExtElementList->Items()[0], "Pendulum1.Pivot");
  ASSERT_EQ(Editor->Steps.size(), 2u);
  EXPECT_EQ(Editor->Steps[0].Kind, model::meDelete);
  EXPECT_EQ(Editor->Deleted.size(), 2u) << "the removed connections live on in their steps";
  // Checking an unconnected entry by its box does nothing.
  ClickCheck(1, true);
  EXPECT_FALSE(Form->ExtElementList->Checked(1));
  EXPECT_EQ(Model->ConnList.Count(), 0);

  // The comment tells the new point apart in the listing: it appears between the body's name and
  // the coordinates, as in "Beam tip(halfspan,0,0)".
  BeamPoint(1)->comment = "tip";
  // The menu item passed as sender selects the mode, here the one for all unconnected elements.
  Form->itAssignPointClick(Form->miAssignToAll);
  EXPECT_TRUE(Form->AssignToAllMode);
  EXPECT_TRUE(Form->PointChoiceMode);
  Choose(BeamPoint(1));
  ASSERT_EQ(Model->ConnList.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(Form->ExtElementList->Checked(i));
    EXPECT_EQ(Form->ExtElementList->Items()[i],
              "Pendulum" + std::to_string(i + 1) + ".Pivot-->Beam tip(halfspan,0,0)");
  }
  EXPECT_EQ(Editor->Steps.back().Kind, model::meAdd);
  ASSERT_TRUE(Model->SaveToFile(""));

  const std::string text = FileText(Folder / "input.dat");
  EXPECT_EQ(Count(text, "with conn;"), 2);
  // The minus sign keeps "rox=halfspan;" from matching inside "rox=-halfspan;", so the two counts
  // are independent: one record per pendulum at the new point and none left at the old one.
  EXPECT_EQ(Count(text, "rox=halfspan;"), 2) << text;
  EXPECT_EQ(Count(text, "rox=-halfspan;"), 0);
  Open();
  ASSERT_EQ(Model->ConnList.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    auto* c = dynamic_cast<model::TConnection*>(Model->ConnList[i]);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Point()->GetPoint(1), "halfspan");
    EXPECT_EQ(c->Point()->Parent(), Beam());
    EXPECT_TRUE(Form->ExtElementList->Checked(i));
  }
}

TEST_F(ConnectionFormTest, AssigningToAllLeavesAConnectedElementAlone) {
  ClickCheck(0, false);
  Form->itAssignPointClick(Form->miAssignToAll);
  // Point 0 is at -halfspan while the second pendulum hangs at halfspan, so an overwritten
  // connection would show in the second entry's text.
  Choose(BeamPoint(0));
  ASSERT_EQ(Model->ConnList.Count(), 2);
  EXPECT_EQ(Form->ExtList[0]->ExtConnectionPoint()->GetPoint(1), "-halfspan");
  EXPECT_EQ(Form->ExtList[1]->ExtConnectionPoint()->GetPoint(1), "halfspan") << "the connected one stays";
  // Removing the first connection moved the kept one to index 0, and the new one was added behind
  // it. List order and connection order therefore differ here.
  EXPECT_EQ(Form->ConnectionOf(Form->ExtList[1]), Model->ConnList[0]) << "the kept connection is the same element";
}

TEST_F(ConnectionFormTest, APickedPointGoesToTheSelectedEntryOnly) {
  ClickCheck(0, false);
  // No entry selected: the pick is ignored.
  Form->ExtElementList->SetItemIndex(-1);
  Editor->Pick(BeamPoint(1));
  EXPECT_FALSE(Form->ExtElementList->Checked(0));
  Form->ExtElementList->SetItemIndex(0);
  Form->ExtElementListClick(Form->ExtElementList);
  EXPECT_EQ(Form->SelectedItem, 0);
  EXPECT_TRUE(Form->ExtList[0]->Selected());
  // Something that is no point changes nothing.
  Editor->Pick(Beam());
  EXPECT_FALSE(Form->ExtElementList->Checked(0));
  Editor->Pick(BeamPoint(1));
  EXPECT_TRUE(Form->ExtElementList->Checked(0));
  EXPECT_EQ(Form->ExtList[0]->ExtConnectionPoint()->GetPoint(1), "halfspan");
  // Enter in the list opens the point choice for the selected element.
  uint16_t key = ui::VK_RETURN;
  Form->ExtElementList->OnKeyDown(Form->ExtElementList, key, {});
  EXPECT_TRUE(Form->PointChoiceMode);
  EXPECT_FALSE(Form->AssignToAllMode);
}

TEST_F(ConnectionFormTest, AForeignPointsIdentifiersAreCopiedNotMoved) {
  model::TZQMBSObject other;
  other.IdentifierList->AddIdentifier("reach", 0.75, true, model::posLast, "of the arm");
  model::TBody* arm = other.AddBody("Arm");
  // Declared after its model, so it is destroyed before it.
  model::TZQ3DPoint point(&other);
  point.SetParent(arm);
  point.SetPoint(1, "reach");
  point.SetPoint(2, "0");
  point.SetPoint(3, "0");
  ASSERT_TRUE(forms::CopyPointIdentifiers(&point, Model.get()));
  model::TIdentifier* copied = Model->IdentifierList->FindByName("reach");
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->Value(), 0.75);
  EXPECT_EQ(copied->comment, "of the arm");
  model::TIdentifier* kept = other.IdentifierList->FindByName("reach");
  ASSERT_NE(kept, nullptr) << "the point's own model keeps its identifier";
  EXPECT_EQ(kept->Value(), 0.75);
  // The point still gets its value from its own model, where "reach" is 0.75.
  EXPECT_EQ(point.Value()[1], 0.75);
  EXPECT_FALSE(forms::CopyPointIdentifiers(&point, Model.get())) << "nothing new the second time";
}

TEST_F(ConnectionFormTest, CoordinatesThatAreNoConstantsAsk870) {
  model::TZQ3DPoint* p = BeamPoint(0);
  p->SetPoint(2, "sin(t)");
  ClickCheck(0, false);
  // Counted after the uncheck, which records a step of its own; a refused assignment must add
  // none.
  const size_t steps = Editor->Steps.size();
  Messages.Answers.push_back({platform::mrNo, false});
  EXPECT_FALSE(Form->AssignPoint(Form->ExtList[0], p, false));
  EXPECT_EQ(Messages.Requests.back().Text.find("sin(t)") != std::string::npos, true) << Messages.Requests.back().Text;
  EXPECT_FALSE(Form->ExtElementList->Checked(0));
  EXPECT_EQ(Editor->Steps.size(), steps);
  Messages.Answers.push_back({platform::mrYes, false});
  EXPECT_TRUE(Form->AssignPoint(Form->ExtList[0], p, false));
  auto* c = Form->ConnectionOf(Form->ExtList[0]);
  ASSERT_NE(c, nullptr);
  // After Yes the connection gets numbers in place of the texts: "-halfspan" becomes -1 and
  // "sin(t)" becomes 0.
  EXPECT_EQ(c->Point()->GetPoint(1), "-1");
  EXPECT_EQ(c->Point()->GetPoint(2), "0");
  EXPECT_EQ(p->GetPoint(2), "sin(t)") << "the point keeps its texts";
}

TEST_F(ConnectionFormTest, AnElementConnectedElsewhereWithoutAnEntryIsNotListed) {
  // Pendulum 2 keeps a connection point of its own, but the model holds no
  // connection for it.
  auto* c = dynamic_cast<model::TConnection*>(Model->ConnList[1]);
  ASSERT_NE(c, nullptr);
  model::TBiLinkElement* pivot = c->Element();
  Model->ConnList.Extract(c);
  // Extract takes the connection out of the list without deleting it, so the test has to own it
  // from here on.
  std::unique_ptr<model::TConnection> kept(c);
  model::TZQ3DPoint own(Model.get());
  own.SetParent(Beam());
  pivot->SetExtConnectionPoint(&own);
  ASSERT_TRUE(pivot->Connected());
  Form->SetCurrentData(nullptr);
  // Going through null and back makes the form build its list again from the changed ConnList.
  Form->SetCurrentData(Model.get());
  ASSERT_EQ(Form->ExtList.size(), 1u);
  EXPECT_EQ(Form->ExtElementList->Items()[0].rfind("Pendulum1.Pivot", 0), 0u);
  // The local point ends with this test but the pivot lives on in the model until TearDown, so its
  // point is reset first.
  pivot->SetExtConnectionPoint(nullptr);
}

TEST_F(ConnectionFormTest, TheHintShowsTheEntryUnderTheMouse) {
  const ui::TRect r = Form->ExtElementList->ItemRect(1);
  Form->ExtElementListMouseMove(Form->ExtElementList, {}, r.Left + 2, r.Top + 2);
  EXPECT_EQ(Form->ExtElementList->Hint(), Form->ExtElementList->Items()[1]);
  EXPECT_EQ(Form->OldItemIndex, 1);
  // A height of 280 lies below the two rows, so no entry is under the mouse and both hint and
  // remembered index are reset.
  Form->ExtElementListMouseMove(Form->ExtElementList, {}, 2, 280);
  EXPECT_EQ(Form->ExtElementList->Hint(), "");
  EXPECT_EQ(Form->OldItemIndex, -1);
}

TEST_F(ConnectionFormTest, PictureOfTheConnectionList) {
  // One entry is disconnected so that the picture shows a ticked and an unticked row.
  ClickCheck(1, false);
  Form->Show();
  const std::string path = ui::testing::RenderToPng(*Form, "forms_connection_list");
  // The size tells only that a picture of some substance was written; its content is not compared.
  EXPECT_GT(fs::file_size(path), 1000u);
}

}  // namespace
}  // namespace zq::testing
