// The two-body form and the two-point form: body drop-downs, the go-to-body
// menu, the graphic-object combo, the pick menu of the 3D view, and the
// attachment points typed or picked.

#include <QTreeWidget>
#include <filesystem>

#include "forms/TwoBodyForm.h"
#include "forms/TwoPointForm.h"
#include "forms/tests/FormsTestSupport.h"
#include "model/bodies/Body.h"
#include "model/elements/Identifiers.h"
#include "model/object/ModelGraphicObject.h"
#include "model/object/ZQMBSObject.h"

namespace zq::testing {
namespace {

using forms::TTwoBodyForm;

// The editor window with a 3D view whose pick handler the test calls.
class TPickingEditor : public TRecordingEditor {
 public:
  using TRecordingEditor::TRecordingEditor;
  // The handler and its installer are stored together. An empty handler ends picking, which the
  // tests see by testing Pick as a condition.
  void SetOnSelectPoint(std::function<void(TObject*)> Handler, const void* Installer) override {
    Pick = std::move(Handler);
    Installer_ = Installer;
  }
  const void* OnSelectPointInstaller() const override { return Installer_; }
  bool GetDrawFull() const override { return DrawFull; }
  void DoDrawFullClick() override { DrawFull = !DrawFull; }
  // Recorded as text, for example "select 3 0" for group 3 and index 0, so that a test can compare
  // the whole call at once.
  void TreeSelectNode(int Group, int Index) override { Tree("select " + Num(Group) + " " + Num(Index)); }
  std::function<void(TObject*)> Pick;
  const void* Installer_ = nullptr;
  bool DrawFull = false;
};

// The fixture puts an editor with a 3D pick hook in place of the base one and adds a third body,
// C, to the model. Tests make a form on the model's joint list, call its handlers as the controls
// would, and then check the joint, the shown texts, the recorded undo steps and the menus that
// would have opened.
class TwoBodyFormTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // The base editor is replaced before a form exists, because a form receives its editor in the
    // constructor. Picking and Editor then point to one object, so the steps and tree calls seen
    // through either are the same.
    delete Editor;
    Picking = new TPickingEditor(&Model);
    Editor = Picking;
    C = Model.AddBody("C");
  }
  // F is the two-body form unless a test names the two-point form, whose tests share this fixture.
  template <class F = TTwoBodyForm>
  F* MakeForm() {
    auto* form = new F(Editor, numerics::etJoint);
    // Menus are noted in Popped instead of being opened, so a test can count them and look at
    // their items.
    form->OnPopupMenu = [this](ui::TPopupMenu* Menu) { Popped.push_back(Menu); };
    form->ReplaceData(&Model.JointList);
    return form;
  }
  // The captions of the nodes under the drop-down's root (the model).
  static std::vector<std::string> TopNodes(forms::TBodyDropDown* List) {
    std::vector<std::string> r;
    // A tree without exactly one root gives an empty list, which makes the comparison in the test
    // fail instead of reading a missing node. Bodies nested under a sub-model are not listed, only
    // the nodes directly below the root.
    if (List->Tree->Count() != 1) return r;
    ui::TTreeNode* root = List->Tree->Roots(0);
    for (int i = 0; i < root->Count(); ++i) r.push_back(root->Item(i)->Text());
    return r;
  }
  // The coordinates are expression texts numbered from 1 to 3. Owner is the model whose
  // identifiers those texts use, so a point on a sub-model's body must be given that sub-model and
  // not the outer one.
  model::TZQ3DPoint* AddPoint(model::TBody* Body, model::TZQMBSObject& Owner, const char* X, const char* Y,
                              const char* Z) {
    auto* p = new model::TZQ3DPoint(&Owner);
    p->SetParent(Body);
    p->SetPoint(1, X);
    p->SetPoint(2, Y);
    p->SetPoint(3, Z);
    Body->Points.Add(p);
    return p;
  }
  // A sub-model "Sub" of the model, owned by the test.
  model::TZQMBSObject* AddSubModel() {
    // Inner keeps the ownership and the model gets a plain pointer. Call this at most once in a
    // test: a second call would destroy the first sub-model while the model still has an entry for
    // it.
    Inner = std::make_unique<model::TMBSSubsystem>(nullptr);
    Inner->SetName("Sub");
    Model.AddSubsystem("Sub", Inner.get());
    return Inner.get();
  }
  void TearDown() override {
    // The entries are taken out and deleted before the sub-model they belong to, and both go
    // before the base class clears up. Going from the last to the first keeps the remaining
    // indexes valid.
    for (int i = Model.SubsList.Count() - 1; i >= 0; --i) delete Model.SubsList.Extract(Model.SubsList.Get(i));
    Inner.reset();
    FormsTest::TearDown();
  }
  model::TBody* C = nullptr;
  std::unique_ptr<model::TMBSSubsystem> Inner;
  TPickingEditor* Picking = nullptr;
  // The menus in the order in which the form asked to open them. The count is never reset, so
  // later checks in a test expect the running total.
  std::vector<ui::TPopupMenu*> Popped;
};

// One handler serves both edits and tells them apart by its sender. It fills the list anew on each
// click: External is offered for the second body only, and the body set at present is selected.
TEST_F(TwoBodyFormTest, TheBodyDropDownsListBase0FirstAndExternalOnlyForBody2) {
  TTwoBodyForm* form = MakeForm();
  EXPECT_EQ(form->ceBody1->Text(), "Base0");
  EXPECT_EQ(form->ceBody2->Text(), "A");
  EXPECT_EQ(form->ceBody2->Hint(), "Second body:\n\rA");

  form->ceBody1ButtonClick(form->ceBody1);
  ASSERT_NE(form->BodyList, nullptr);
  EXPECT_EQ(TopNodes(form->BodyList), (std::vector<std::string>{"Base0", "A", "B", "C"}));
  EXPECT_EQ(form->BodyList->Tree->Selected()->Text(), "Base0");
  form->ceBody1ButtonClick(form->ceBody2);
  EXPECT_EQ(TopNodes(form->BodyList), (std::vector<std::string>{"Base0", "External", "A", "B", "C"}));
  EXPECT_EQ(form->BodyList->Tree->Selected()->Text(), "A");
  // This index counts from 0, so the second body is 1, whereas SetBody takes 1 and 2 for the same
  // two bodies.
  EXPECT_EQ(form->sBodyIndex, 1);
}

TEST_F(TwoBodyFormTest, TheBodyDropDownShowsLongNamesWholeUnderANarrowEdit) {
  Model.AddBody("Crank shaft of the second cylinder");
  TTwoBodyForm* form = MakeForm();
  form->ceBody1->SetWidth(60);
  form->ceBody1ButtonClick(form->ceBody1);
  ASSERT_NE(form->BodyList, nullptr);
  // The list must be shown and the events handled before measuring, since Qt settles the sizes of
  // widgets during layout.
  form->BodyList->Show();
  ui::testing::Settle();
  QTreeWidget* tree = form->BodyList->Tree->Tree();
  tree->expandAll();
  ui::testing::Settle();
  // Every caption fits the tree's item area, as the tree itself measures
  // its column.
  struct TColumnHint : QTreeWidget {
    using QTreeView::sizeHintForColumn;
  };
  // sizeHintForColumn is protected in QTreeView. The using declaration in the derived struct makes
  // it reachable, and the pointer taken through it still has the type of a QTreeView member, so it
  // can be called on the real tree without a cast.
  int (QTreeView::*hint)(int) const = &TColumnHint::sizeHintForColumn;
  EXPECT_LE((tree->*hint)(0), tree->viewport()->width());
  // The edit's width of 60 is the lower limit; the long caption may widen the list beyond it.
  EXPECT_GE(form->BodyList->Width(), 60);
  // Short names keep the edit's width.
  auto* narrow = MakeForm();
  narrow->ceBody1->SetWidth(400);
  narrow->ceBody1ButtonClick(narrow->ceBody1);
  EXPECT_EQ(narrow->BodyList->ClientWidth(), 400);
}

// A chosen node changes the body, the text, the hint and the modified mark, calls OnBody2Changed
// once and closes the list. Choosing the body that is already set does none of this, so the counts
// stay at 1.
TEST_F(TwoBodyFormTest, ChoosingABodyInTheDropDownSetsItWithOneUndoStep) {
  TTwoBodyForm* form = MakeForm();
  int changed = 0;
  form->OnBody2Changed = [&](TObject* Sender) {
    EXPECT_EQ(Sender, form);
    ++changed;
  };
  // Taken before the change, because an undo step must hold the state to go back to, not the new
  // one.
  const std::string before = JointRecord();
  form->ceBody1ButtonClick(form->ceBody2);
  form->BodyList->ChooseNode(form->BodyList->FindNode("B"));
  EXPECT_EQ(Joint->Body2(), B);
  EXPECT_EQ(form->ceBody2->Text(), "B");
  EXPECT_EQ(form->ceBody2->Hint(), "Second body:\n\rB");
  EXPECT_EQ(changed, 1);
  ASSERT_EQ(Editor->Steps.size(), 1u);
  EXPECT_EQ(Editor->Steps[0].Kind, model::meElement);
  EXPECT_EQ(Editor->Steps[0].Record, before);
  // The step also carries the name of the edit it came from.
  EXPECT_EQ(Editor->Steps[0].ControlName, "ceBody2");
  EXPECT_TRUE(Model.Modified());
  EXPECT_FALSE(form->BodyList->Visible());

  // The body already set changes nothing; the drop-down stays open.
  form->ceBody1ButtonClick(form->ceBody2);
  form->BodyList->Show();
  form->BodyList->ChooseNode(form->BodyList->FindNode("B"));
  EXPECT_EQ(Editor->Steps.size(), 1u);
  EXPECT_EQ(changed, 1);
}

TEST_F(TwoBodyFormTest, ANodeThatIsNoBodyChangesNothing) {
  // A sub-model's branch holds its bodies; the branch itself is no body.
  model::TZQMBSObject* inner = AddSubModel();
  model::TBody* wheel = inner->AddBody("Wheel");
  TTwoBodyForm* form = MakeForm();
  form->ceBody1ButtonClick(form->ceBody1);
  form->BodyList->Show();
  ui::TTreeNode* branch = form->BodyList->FindNode("Sub");
  ASSERT_NE(branch, nullptr);
  form->BodyList->ChooseNode(branch);
  EXPECT_EQ(Joint->Body1(), &Base0);
  EXPECT_TRUE(Editor->Steps.empty());
  EXPECT_TRUE(form->BodyList->Visible());
  // A body of the sub-model is a body like any other.
  form->BodyList->ChooseNode(form->BodyList->FindNode("Wheel"));
  EXPECT_EQ(Joint->Body1(), wheel);
  // The text has the sub-model's name in front, which tells this body from one of the same name in
  // the outer model.
  EXPECT_EQ(form->ceBody1->Text(), "Sub.Wheel");
}

// The list is not kept from one opening to the next: the first tree has no "Late", and the second
// click finds it. A list filled just once would miss bodies added while the form stays open.
TEST_F(TwoBodyFormTest, ABodyAddedWhileTheFormIsOpenAppearsInTheNextDropDown) {
  TTwoBodyForm* form = MakeForm();
  form->ceBody1ButtonClick(form->ceBody1);
  EXPECT_EQ(form->BodyList->FindNode("Late"), nullptr);
  model::TBody* late = Model.AddBody("Late");
  form->ceBody1ButtonClick(form->ceBody1);
  ASSERT_NE(form->BodyList->FindNode("Late"), nullptr);
  form->BodyList->ChooseNode(form->BodyList->FindNode("Late"));
  EXPECT_EQ(Joint->Body1(), late);
}

TEST_F(TwoBodyFormTest, TheGoToBodyMenuOpensOnlyForABodyOfTheModel) {
  TTwoBodyForm* form = MakeForm();
  // Body 1 is Base0: no menu.
  form->ceBody1MouseDown(form->ceBody1, ui::mbRight, {}, 0, 0);
  EXPECT_TRUE(Popped.empty());
  // A left click opens nothing either.
  form->ceBody1MouseDown(form->ceBody2, ui::mbLeft, {}, 0, 0);
  EXPECT_TRUE(Popped.empty());
  form->ceBody1MouseDown(form->ceBody2, ui::mbRight, {}, 0, 0);
  ASSERT_EQ(Popped.size(), 1u);
  EXPECT_EQ(Popped[0], form->puToBody);
  EXPECT_EQ(form->miGoToBody->Caption(), "Go to the body A");
  form->miGoToBody->Click();
  // Group 3 holds the bodies here, and A has index 0, so Base0 does not count in this numbering.
  EXPECT_EQ(Editor->TreeCalls.back(), "select 3 0");
  // External, no body, a body of a sub-model: no menu.
  Joint->SetBody2(&External);
  form->ceBody1MouseDown(form->ceBody2, ui::mbRight, {}, 0, 0);
  Joint->SetBody2(nullptr);
  form->ceBody1MouseDown(form->ceBody2, ui::mbRight, {}, 0, 0);
  Joint->SetBody2(AddSubModel()->AddBody("Wheel"));
  form->ceBody1MouseDown(form->ceBody2, ui::mbRight, {}, 0, 0);
  // Still the one menu from before: none of the three right clicks above opened another.
  EXPECT_EQ(Popped.size(), 1u);
}

// Item 0 of the combo is "(none)", so picture i of the model is item i + 1: GOIndex 0 shows as
// item 1, and no picture is GOIndex -1.
TEST_F(TwoBodyFormTest, TheGraphicObjectComboAndItsDeleteKey) {
  Model.GOList.Add(new model::TModelGraphicObject(&Model));
  Model.GOList.Get(0)->SetName("Rod picture");
  Joint->SetGOIndex(0);
  TTwoBodyForm* form = MakeForm();
  ASSERT_EQ(form->cbElementGO->Items().Count(), 2);
  EXPECT_EQ(form->cbElementGO->Items()[0], "(none)");
  EXPECT_EQ(form->cbElementGO->ItemIndex(), 1);
  // The handler sets which menu items are enabled, so it has to run before they are checked or
  // clicked.
  form->puGOPopup(form->puGO);
  EXPECT_TRUE(form->miToGO->Enabled());
  form->miToGO->Click();
  EXPECT_EQ(Editor->TreeCalls.back(), "select 2 0");

  uint16_t key = ui::VK_DELETE;
  form->ComboBoxKeyDown(form->cbElementGO, key, {});
  // The key is passed by reference, and setting it to 0 marks it as handled, so the combo does not
  // act on it as well.
  EXPECT_EQ(key, 0);
  EXPECT_EQ(Joint->GOIndex(), -1);
  EXPECT_EQ(forms::ComboShownText(form->cbElementGO), "No picture");
  EXPECT_EQ(Editor->Steps.size(), 1u);
  form->puGOPopup(form->puGO);
  EXPECT_FALSE(form->miRemoveGOAssignment->Enabled());
  EXPECT_FALSE(form->miToGO->Enabled());

  // Delete with nothing chosen leaves the element as it is.
  form->cbElementGO->SetItemIndex(-1);
  key = ui::VK_DELETE;
  form->ComboBoxKeyDown(form->cbElementGO, key, {});
  EXPECT_EQ(Joint->GOIndex(), -1);
  EXPECT_EQ(Editor->Steps.size(), 1u);

  // Choosing the picture again.
  form->cbElementGO->SelectByUser(1);
  EXPECT_EQ(Joint->GOIndex(), 0);
  EXPECT_EQ(Editor->Steps.size(), 2u);
}

// The items depend on the joint at the moment of the pick. A body can be offered as the first or
// second body while it is not that body yet, and its point can be taken once it is one of the two.
// The same point is picked before and after B becomes body 2 to show both.
TEST_F(TwoBodyFormTest, ThePickMenuOffersTheBodiesOfAPickedPoint) {
  TTwoBodyForm* form = MakeForm();
  model::TZQ3DPoint* onB = AddPoint(B, Model, "0.1", "0", "0");
  form->OnSelectPoint(onB);
  ASSERT_EQ(Popped.size(), 1u);
  EXPECT_EQ(Popped[0], form->puSelectBody);
  EXPECT_EQ(form->SelectedBody, B);
  EXPECT_EQ(form->SelectedPoint, onB);
  EXPECT_TRUE(form->miBody1->Visible());
  EXPECT_EQ(form->miBody1->Caption(), "Make B the first body");
  EXPECT_TRUE(form->miBody2->Visible());
  EXPECT_FALSE(form->miPoint->Visible());  // B is neither body of the joint
  form->miBody2->Click();
  EXPECT_EQ(Joint->Body2(), B);
  EXPECT_EQ(form->ceBody2->Text(), "B");
  EXPECT_EQ(Editor->Steps.size(), 1u);

  // Now B is body 2: its item goes, the point item comes.
  form->OnSelectPoint(onB);
  EXPECT_FALSE(form->miBody2->Visible());
  EXPECT_TRUE(form->miPoint->Visible());
  EXPECT_EQ(form->miPoint->Caption(), "Take the point of B");

  // A pick that is no point and no body opens nothing.
  form->OnSelectPoint(Joint);
  // The total is 2 from the two picks of the point; neither the joint nor a null pick adds to it.
  EXPECT_EQ(Popped.size(), 2u);
  form->OnSelectPoint(nullptr);
  EXPECT_EQ(Popped.size(), 2u);
}

// An element type of -1 means that none is set. A choice in the combo is then ignored without a
// message or a step, while a call of SetElementTypeByIndex sets the type and marks the model as
// modified.
TEST_F(TwoBodyFormTest, AnElementWithoutATypeGetsItOnlyFromSetElementTypeByIndex) {
  Joint->SetElementType(-1);
  TTwoBodyForm* form = MakeForm();
  EXPECT_EQ(form->ElementType(), -1);
  EXPECT_EQ(forms::ComboShownText(form->cbElementTypeEx), "No type");
  form->cbElementTypeEx->SelectByUser(2);
  EXPECT_EQ(Joint->ElementType(), -1);
  EXPECT_EQ(MessagesShown(), 0);
  EXPECT_TRUE(Editor->Steps.empty());
  form->SetElementTypeByIndex(2);
  EXPECT_EQ(form->ElementType(), 2);
  EXPECT_EQ(form->cbElementTypeEx->ItemIndex(), 2);
  EXPECT_TRUE(Model.Modified());
}

TEST_F(TwoBodyFormTest, TheAutoDetectionPanelStaysHidden) {
  TTwoBodyForm* form = MakeForm();
  form->SethAutodetection(true);
  EXPECT_FALSE(form->PanelForAutodetection->Visible());
  form->SethAutodetection(false);
  EXPECT_FALSE(form->PanelForAutodetection->Visible());
}

// SetBody is the quiet way to set a body from code: it updates the joint and the edit but adds no
// undo step and no modified mark. A null body is ignored, so body 2 remains A.
TEST_F(TwoBodyFormTest, SetBodyMarksNothing) {
  TTwoBodyForm* form = MakeForm();
  form->SetBody(C, 1);
  form->SetBody(nullptr, 2);
  EXPECT_EQ(Joint->Body1(), C);
  EXPECT_EQ(Joint->Body2(), A);
  EXPECT_EQ(form->ceBody1->Text(), "C");
  EXPECT_TRUE(Editor->Steps.empty());
  EXPECT_FALSE(Model.Modified());
}

// ---------------------------------------------------------------- two-point form

class TwoPointFormTest : public TwoBodyFormTest {};

TEST_F(TwoPointFormTest, TypedCoordinatesGoToTheirPointOrAreRefused) {
  auto* form = MakeForm<forms::TbiBdbiPtForm>();
  EXPECT_TRUE(form->gbAttachmentPoints->Visible());
  EXPECT_EQ(form->lbBody1->Caption(), "Base0:");
  EXPECT_EQ(form->lbBody2->Caption(), "A:");
  // Entering, changing the text and leaving are called in the order in which a user's focus would
  // cause them; the text is checked and stored on leaving.
  form->edExprEnter(form->edY2);
  form->edY2->SetText("0.25");
  form->edConstExprExit(form->edY2);
  // The first number is the point and the second the coordinate, so (2, 2) is y of the second
  // point, the edit edY2.
  EXPECT_EQ(Joint->GetAttachmentPoint(2, 2), "0.25");
  ASSERT_EQ(Editor->Steps.size(), 1u);
  EXPECT_EQ(Editor->Steps[0].ControlName, "edY2");
  // A refused text keeps the old one in the element.
  form->edExprEnter(form->edX1);
  form->edX1->SetText("1+");
  form->edConstExprExit(form->edX1);
  // The coordinate was never set, so it stays empty after the refusal, and the step from edY2
  // remains the only one.
  EXPECT_EQ(Joint->GetAttachmentPoint(1, 1), "");
  EXPECT_EQ(Editor->Steps.size(), 1u);
  EXPECT_EQ(MessagesShown(), 1);
}

// The button starts picking: the form installs its handler in the editor and waits for a point.
// The point lies on C while body 2 is A, so the pick changes the body and copies the coordinates.
// Afterwards the mode, the button and the handler are all reset.
TEST_F(TwoPointFormTest, PickingAPointOfAnotherBodyMakesItTheElementsBodyFirst) {
  auto* form = MakeForm<forms::TbiBdbiPtForm>();
  Picking->DrawFull = false;
  model::TZQ3DPoint* onC = AddPoint(C, Model, "0.5", "0.1*2", "0");
  form->btnFromImageClick(form->btnFromImage2);
  // The mode counts from 0, so the second button gives 1, and -1 means that no picking is going
  // on.
  EXPECT_EQ(form->FromImageMode(), 1);
  EXPECT_TRUE(form->btnFromImage2->Down());
  EXPECT_TRUE(Picking->DrawFull);  // the whole model is drawn while picking
  // Calling an empty std::function throws, so the test stops here if the form has not installed
  // its handler.
  ASSERT_TRUE(Picking->Pick);
  // Objects that are no points are passed over; picking goes on.
  Picking->Pick(C);
  EXPECT_EQ(form->FromImageMode(), 1);
  Picking->Pick(onC);
  EXPECT_EQ(Joint->Body2(), C);
  EXPECT_EQ(form->ceBody2->Text(), "C");
  EXPECT_EQ(Joint->GetAttachmentPoint(2, 1), "0.5");
  // The coordinate is copied as its text "0.1*2" and not as the value 0.2, so the expression stays
  // editable.
  EXPECT_EQ(Joint->GetAttachmentPoint(2, 2), "0.1*2");
  EXPECT_EQ(form->edY2->Text(), "0.1*2");
  EXPECT_EQ(form->FromImageMode(), -1);
  EXPECT_FALSE(form->btnFromImage2->Down());
  EXPECT_FALSE(Picking->Pick);
  // The change of the body and the three coordinates belong to one step, so a single undo takes
  // back the whole pick.
  ASSERT_EQ(Editor->Steps.size(), 1u);
  // A second click on the pressed button ends picking without a pick.
  form->btnFromImageClick(form->btnFromImage1);
  form->btnFromImageClick(form->btnFromImage1);
  EXPECT_EQ(form->FromImageMode(), -1);
  EXPECT_FALSE(Picking->Pick);
  EXPECT_EQ(Editor->Steps.size(), 1u);
}

// Coordinates are copied as text, so "rw/2" in the outer joint needs an identifier rw in the outer
// model. The pick adds it there with the value 0.35 from the sub-model; without it the copied text
// could not be evaluated.
TEST_F(TwoPointFormTest, APointOfASubModelBringsItsIdentifiersWithTheirValues) {
  model::TZQMBSObject* inner = AddSubModel();
  model::TBody* wheel = inner->AddBody("Wheel");
  inner->IdentifierList->AddIdentifier("rw", 0.35, true, model::posLast, "");
  model::TZQ3DPoint* hub = AddPoint(wheel, *inner, "rw", "0", "rw/2");
  auto* form = MakeForm<forms::TbiBdbiPtForm>();
  // Makes sure that the identifier found at the end came with the pick and was not in the outer
  // model before.
  ASSERT_EQ(Model.IdentifierList->FindByName("rw"), nullptr);
  form->btnFromImageClick(form->btnFromImage1);
  Picking->Pick(hub);
  EXPECT_EQ(Joint->Body1(), wheel);
  EXPECT_EQ(Joint->GetAttachmentPoint(1, 3), "rw/2");
  model::TIdentifier* rw = Model.IdentifierList->FindByName("rw");
  ASSERT_NE(rw, nullptr);
  EXPECT_DOUBLE_EQ(rw->Value(), 0.35);
}

TEST_F(TwoPointFormTest, PointsCountAndFromImageButtonsFollowTheElement) {
  auto* form = MakeForm<forms::TbiBdbiPtForm>();
  const int full = form->PanelForPoints->Height();
  form->SetPointsCount(1);
  // One point takes half of the full height plus 10; going back to two must restore the full
  // height exactly, so repeated changes do not add up.
  EXPECT_EQ(form->PanelForPoints->Height(), full / 2 + 10);
  form->SetPointsCount(2);
  EXPECT_EQ(form->PanelForPoints->Height(), full);
  Joint->fCanPointsFromImage = false;
  // The flag in the element does not move the buttons by itself, so the form has to be refreshed
  // after each change of it.
  form->RefreshFromImageButtons();
  EXPECT_FALSE(form->btnFromImage1->Visible());
  EXPECT_FALSE(form->btnFromImage2->Visible());
  Joint->fCanPointsFromImage = true;
  form->RefreshFromImageButtons();
  EXPECT_TRUE(form->btnFromImage1->Visible());
}

TEST_F(TwoPointFormTest, PictureOfATwoPointForm) {
  auto* form = MakeForm<forms::TbiBdbiPtForm>();
  form->SetCaption("Two-point form");
  form->SetBounds(0, 0, 420, 360);
  const std::string path = ui::testing::RenderToPng(*form, "forms_two_point_form");
  ASSERT_FALSE(path.empty());
  // As with the other pictures, the size shows only that something was drawn, not that it looks
  // right.
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
}

}  // namespace
}  // namespace zq::testing
