// The element list form: default names, renaming, adding, copying and
// deleting with their undo steps, tabs following the list.

#include <QImage>
#include <filesystem>

#include "forms/tests/FormsTestSupport.h"
#include "base/ui/IconsUnit.h"
#include "model/bodies/Body.h"
#include "platform/ui/CommonDialogs.h"

namespace zq::testing {
namespace {

using forms::TDataListForm;

// Runs list forms over lists of bodies and checks three places against each other: the list
// itself, the form's tabs, and what Editor received as undo steps, deleted elements and tree
// calls. A form owned by Editor is a top-level list; one owned by another list form is nested, and
// its changes count as changes of the parent element.
class ListFormTest : public FormsTest {
 protected:
  // A list of bodies owned by the test, named as given.
  numerics::TOOList* MakeList(std::initializer_list<const char*> Names) {
    auto* list = new numerics::TOOList;
    // The list is owned here while the caller works with the plain pointer. That pointer stays
    // valid when the vector grows, since only the owning pointers move.
    Lists.emplace_back(list);
    for (const char* n : Names) {
      auto* b = new model::TBody(&Model);
      b->SetName(n);
      list->Add(b);
    }
    return list;
  }
  // The element class and the name stem are set before the list is bound, so that the form is
  // complete when it first shows data. Adding uses both: the class for the new object and the stem
  // for its name.
  TDataListForm* MakeForm(numerics::TOOList* List, ui::TComponent* Owner = nullptr) {
    auto* form = new TDataListForm(Owner ? Owner : Editor);
    form->DataClass = model::TBody::StaticClass();
    form->StdName = "bdy";
    form->ReplaceData(List);
    return form;
  }
  std::vector<std::string> Captions(TDataListForm* Form) {
    std::vector<std::string> r;
    for (int i = 0; i < Form->tcDataList->Tabs().Count(); ++i) r.push_back(Form->tcDataList->Tabs()[i]);
    return r;
  }
  // Reads the names from the list and not from the tabs, so comparing this with Captions shows
  // whether the tabs have followed. Each element must be a TBasicElement, as the cast is not
  // tested.
  std::vector<std::string> Names(numerics::TOOList* List) {
    std::vector<std::string> r;
    for (int i = 0; i < List->Count(); ++i) r.push_back(dynamic_cast<model::TBasicElement*>(List->Get(i))->Name());
    return r;
  }
  // Members are destroyed after TearDown has run, so the lists still exist while the fixture is
  // being taken down.
  std::vector<std::unique_ptr<numerics::TOOList>> Lists;
};

TEST_F(ListFormTest, NewElementsTakeTheFirstFreeNumberOfTheStem) {
  TDataListForm* form = MakeForm(MakeList({"bdy1", "bdy3", "Wheel"}));
  // NameIndex gives the number behind the stem, ignoring letter case and surrounding spaces. Zero
  // is a valid number; -1 stands for a name with another stem, without digits, or with something
  // after the digits.
  EXPECT_EQ(form->NameIndex("bdy0"), 0);
  EXPECT_EQ(form->NameIndex("bdy7a"), -1);
  EXPECT_EQ(form->NameIndex(" BDY12 "), 12);
  EXPECT_EQ(form->NameIndex("bdy"), -1);
  EXPECT_EQ(form->NameIndex("body2"), -1);
  // Numbers 1 and 3 are taken, so the gap at 2 is filled. Below, {1, 2} leads to 3, {2} leads to
  // 1, and an empty list starts at 1.
  form->btnAddClick(form->tbtnAdd);
  EXPECT_EQ(Names(form->DataList()).back(), "bdy2");

  TDataListForm* second = MakeForm(MakeList({"bdy1", "bdy2"}));
  second->btnAddClick(second->tbtnAdd);
  EXPECT_EQ(Names(second->DataList()).back(), "bdy3");
  TDataListForm* third = MakeForm(MakeList({"bdy2"}));
  third->btnAddClick(third->tbtnAdd);
  EXPECT_EQ(Names(third->DataList()).back(), "bdy1");
  TDataListForm* empty = MakeForm(MakeList({}));
  empty->btnAddClick(empty->tbtnAdd);
  EXPECT_EQ(Names(empty->DataList()), std::vector<std::string>{"bdy1"});
  EXPECT_EQ(Captions(empty), std::vector<std::string>{"bdy1"});
}

TEST_F(ListFormTest, RenamingFollowsTheNameRules) {
  numerics::TOOList* list = MakeList({"Arm", "Wheel"});
  TDataListForm* form = MakeForm(list);
  form->HaveExplorerNodes = true;
  // This number and the element's index identify the tree node, so the rename below is reported as
  // "name 3 0 Lever".
  form->IdentData = 3;
  ASSERT_EQ(form->cData()->Name(), "Arm");

  // Another element's name in other letter case: refused, the name back.
  form->edName->SetText("WHEEL");
  form->edNameExit(form->edName);
  EXPECT_EQ(form->cData()->Name(), "Arm");
  EXPECT_EQ(form->edName->Text(), "Arm");
  EXPECT_EQ(Captions(form)[0], "Arm");
  ASSERT_EQ(MessagesShown(), 1);
  EXPECT_EQ(Messages.Requests[0].Text, "The name WHEEL is already used by another element.");
  // Empty and quoted names are refused too.
  form->edName->SetText("  ");
  form->edNameExit(form->edName);
  form->edName->SetText("a\"b");
  form->edNameExit(form->edName);
  // One message for each refusal so far: the duplicate, the blank and the quoted name. The count
  // must stay at 3 for the rest of the test, where the names are accepted.
  EXPECT_EQ(MessagesShown(), 3);
  EXPECT_EQ(Messages.Requests[1].Text, "The name must not be empty.");
  EXPECT_EQ(form->cData()->Name(), "Arm");
  // Its own name: nothing recorded.
  form->edName->SetText("Arm");
  form->edNameExit(form->edName);
  EXPECT_TRUE(Editor->Steps.empty());
  // A new name: the step holds the old name, the tree the new one.
  form->edName->SetText("Lever");
  form->edNameExit(form->edName);
  EXPECT_EQ(form->cData()->Name(), "Lever");
  ASSERT_EQ(Editor->Steps.size(), 1u);
  // The step has to be recorded before the name is changed, otherwise undo would restore the new
  // name.
  EXPECT_NE(Editor->Steps[0].Record.find("Arm"), std::string::npos);
  EXPECT_EQ(Editor->TreeCalls.back(), "name 3 0 Lever");
  EXPECT_EQ(MessagesShown(), 3);

  // Without a unique name every name passes.
  form->cData()->UniqueName = false;
  // This differs from the other element's name by letter case alone and would be refused if the
  // name had to be unique.
  form->edName->SetText("wheel");
  form->edNameExit(form->edName);
  EXPECT_EQ(form->cData()->Name(), "wheel");
  form->edName->SetText("");
  form->edNameExit(form->edName);
  EXPECT_EQ(form->cData()->Name(), "");
  EXPECT_EQ(MessagesShown(), 3);
}

TEST_F(ListFormTest, AddCopyAndDeleteRecordTheirStepsAtTheTopLevel) {
  numerics::TOOList* list = MakeList({"bdy1", "bdy2", "bdy3"});
  TDataListForm* form = MakeForm(list);
  form->btnAddClick(form->tbtnAdd);
  form->btnCopyClick(form->tbtnCopy);
  ASSERT_EQ(list->Count(), 5);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"bdy1", "bdy2", "bdy3", "bdy4", "bdy5"}));
  EXPECT_EQ(form->cData()->Name(), "bdy5");
  // The list's Tag follows the active index: the copy is the fifth element, so it is 4.
  EXPECT_EQ(list->Tag, 4);

  Messages.Answers.push_back({platform::mrYes, false});
  // The pointer stays usable after the deletion because at the top level the undo step takes over
  // the element.
  model::TBasicElement* gone = form->cData();
  form->btnDeleteClick(form->tbtnDelete);
  ASSERT_EQ(Editor->Steps.size(), 3u);
  EXPECT_EQ(Editor->Steps[0].Kind, model::meAdd);
  EXPECT_EQ(Editor->Steps[1].Kind, model::meAdd);
  EXPECT_EQ(Editor->Steps[2].Kind, model::meDelete);
  // The deleted element lives on in its undo step.
  ASSERT_EQ(Editor->Deleted.size(), 1u);
  EXPECT_EQ(Editor->Deleted[0].get(), gone);
  EXPECT_EQ(gone->Name(), "bdy5");
  // The last element went: the one before it is shown.
  EXPECT_EQ(form->cData()->Name(), "bdy4");
  EXPECT_EQ(Captions(form), (std::vector<std::string>{"bdy1", "bdy2", "bdy3", "bdy4"}));
  EXPECT_EQ(list->Tag, 3);
  EXPECT_TRUE(Model.Modified());
}

TEST_F(ListFormTest, ANestedListRecordsTheParentsCopyAndReleasesDeletedElements) {
  numerics::TOOList* outerList = MakeList({"Frame"});
  TDataListForm* outer = MakeForm(outerList);
  // The parent's text is saved before anything is added, since the step of a nested change must
  // hold exactly this earlier state.
  const std::string parentBefore = dynamic_cast<model::TBasicElement*>(outerList->Get(0))->SaveAsString();
  numerics::TOOList* inner = MakeList({"p1", "p2", "p3"});
  TDataListForm* nested = MakeForm(inner, outer);
  nested->StdName = "p";
  ASSERT_EQ(nested->ListLevel(), 2);
  EXPECT_EQ(nested->UnDoCopy(), nullptr);

  nested->btnAddClick(nested->tbtnAdd);
  ASSERT_EQ(Editor->Steps.size(), 1u);
  // Adding to a nested list is recorded as a change of the whole parent element and not as an add,
  // so undo replaces the parent.
  EXPECT_EQ(Editor->Steps[0].Kind, model::meElement);
  EXPECT_EQ(Editor->Steps[0].Record, parentBefore);
  // The nested list's tabs are the child nodes of the outer element.
  outer->IdentData = 4;
  nested->SetNodeChildren();
  // The call carries the outer form's number 4, the outer element's index 0 and then the nested
  // captions.
  EXPECT_EQ(Editor->TreeCalls.back(), "children 4 0 p1 p2 p3 p4");
  EXPECT_EQ(outer->LocalListForm(), nested);

  std::string deletedName;
  // The name is copied inside the callback because a nested element is not kept by an undo step,
  // so its pointer must not be used afterwards.
  nested->OnDeleteElement = [&](model::TBasicElement* E, bool) { deletedName = E->Name(); };
  nested->SetActiveData(0);
  nested->btnDeleteClick(nullptr);  // from code: no question
  EXPECT_EQ(MessagesShown(), 0);
  EXPECT_EQ(deletedName, "p1");
  EXPECT_EQ(Names(inner), (std::vector<std::string>{"p2", "p3", "p4"}));
  EXPECT_TRUE(Editor->Deleted.empty());
  ASSERT_EQ(Editor->Steps.size(), 2u);
  EXPECT_EQ(Editor->Steps[1].Kind, model::meElement);
  // Index 0 stays active after the first element is gone, and p2 has moved into that place.
  EXPECT_EQ(nested->cData()->Name(), "p2");
}

TEST_F(ListFormTest, AChildNodeChosenInTheTreeShowsItsElementInTheNestedList) {
  TDataListForm* outer = MakeForm(MakeList({"Frame"}));
  TDataListForm* nested = MakeForm(MakeList({"p1", "p2", "p3"}), outer);
  // This call makes the nested form known to the outer one. The outer index set below needs that
  // link to reach the nested list.
  nested->SetNodeChildren();
  ASSERT_EQ(outer->LocalListForm(), nested);
  outer->SetLDataIndex(2);
  EXPECT_EQ(outer->LDataIndex(), 2);
  EXPECT_EQ(nested->cData()->Name(), "p3");
  EXPECT_EQ(nested->DataList()->Tag, 2);
  EXPECT_TRUE(outer->HaveExplorerNodes);
  // A list three deep shows no child nodes of its own.
  TDataListForm* deeper = MakeForm(MakeList({"q"}), nested);
  EXPECT_EQ(deeper->ListLevel(), 3);
  const size_t calls = Editor->TreeCalls.size();
  // At level 3 the call must leave the tree alone, so the number of tree calls stays as it was.
  deeper->SetNodeChildren();
  EXPECT_EQ(Editor->TreeCalls.size(), calls);
  EXPECT_EQ(outer->LocalListForm(), nullptr);
}

TEST_F(ListFormTest, DeletingAsksAndANoChangesNothing) {
  numerics::TOOList* list = MakeList({"a", "b"});
  TDataListForm* outer = MakeForm(MakeList({"Frame"}));
  TDataListForm* child = MakeForm(list, outer);
  // The tree's delete command goes to the child form and asks.
  struct TParent : TDataListForm {
    using TDataListForm::TDataListForm;
    // Sets the child form directly, so that ChildDelete can be tested without an element that
    // would open one.
    void SetChild(TDataListForm* F) { ChildForm = F; }
  };
  auto* parent = new TParent(Editor);
  parent->SetChild(child);
  Messages.Answers.push_back({platform::mrNo, false});
  parent->ChildDelete(0);
  ASSERT_EQ(MessagesShown(), 1);
  EXPECT_EQ(Messages.Requests[0].Text, "Delete the element a?");
  EXPECT_EQ(list->Count(), 2);
  EXPECT_TRUE(Editor->Steps.empty());
  // The flag must be cleared after a No as well, or the form would go on as if a deletion were
  // under way.
  EXPECT_FALSE(child->ElementDeleting);
}

TEST_F(ListFormTest, DeletingTheOnlyElementHidesTheDataAndClosesTheEmbeddedForm) {
  // Counts destructor calls through a reference, so the counter has to outlive the body.
  struct TCountedBody : model::TBody {
    TCountedBody(TObject* Owner, int& Count) : model::TBody(Owner), Destroyed(Count) {}
    ~TCountedBody() override { ++Destroyed; }
    int& Destroyed;
  };
  int destroyed = 0;
  numerics::TOOList* list = MakeList({});
  list->Add(new TCountedBody(&Model, destroyed));
  TDataListForm* form = MakeForm(list);
  form->CurrentForm = new forms::TDataForm(form);
  // A null sender means a call from code: no question is asked and, at the top level, no undo step
  // takes the element, so the form has to free it.
  form->btnDeleteClick(nullptr);
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(form->cData(), nullptr);
  EXPECT_EQ(form->CurrentForm, nullptr);
  EXPECT_FALSE(form->PanelForData->Visible());
  EXPECT_FALSE(form->edName->Visible());
  EXPECT_FALSE(form->tbtnDelete->Enabled());
  EXPECT_FALSE(form->tbtnCopy->Enabled());
  // With an empty list both the form's index and the list's Tag are -1, not 0.
  EXPECT_EQ(form->fActiveData, -1);
  EXPECT_EQ(list->Tag, -1);
  // Not asked, so no undo step either, and nothing keeps the element.
  EXPECT_TRUE(Editor->Steps.empty());
  EXPECT_EQ(destroyed, 1);
}

TEST_F(ListFormTest, TabsFollowTheListAndTheActiveElement) {
  TDataListForm* form = MakeForm(MakeList({"a", "b", "c", "d", "e"}));
  EXPECT_EQ(Captions(form).size(), 5u);
  numerics::TOOList* three = MakeList({"x", "y", "z"});
  // Going from five elements to three must drop the surplus tabs and make the first element active
  // again.
  form->ReplaceData(three);
  EXPECT_EQ(Captions(form), (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(form->cData()->Name(), "x");

  // A rename made elsewhere: a refresh corrects that caption only.
  dynamic_cast<model::TBasicElement*>(three->Get(1))->SetName("why");
  form->ReplaceData(three);
  EXPECT_EQ(Captions(form), (std::vector<std::string>{"x", "why", "z"}));

  // SetActiveData with the current index, or beyond the list, does nothing.
  form->SetActiveData(2);
  EXPECT_EQ(form->cData()->Name(), "z");
  EXPECT_EQ(form->tcDataList->TabIndex(), 2);
  form->SetActiveData(2);
  // Valid indices here are 0 to 2, so 3 is just past the end and must change neither the shown
  // element nor the Tag.
  form->SetActiveData(3);
  EXPECT_EQ(form->cData()->Name(), "z");
  EXPECT_EQ(three->Tag, 2);

  // A user's tab choice, and a descendant's veto.
  EXPECT_TRUE(form->tcDataList->SelectTabByUser(0));
  EXPECT_EQ(form->cData()->Name(), "x");
  struct TStayingForm : TDataListForm {
    using TDataListForm::TDataListForm;
    // Returning false refuses the change of element, so the tab control reports failure and the
    // first element stays current.
    bool GetCurrentData(model::TBasicElement*) override { return false; }
  };
  auto* staying = new TStayingForm(Editor);
  staying->ReplaceData(three);
  EXPECT_FALSE(staying->tcDataList->SelectTabByUser(1));
  EXPECT_EQ(staying->cData()->Name(), "x");
}

TEST_F(ListFormTest, TheCopyMenuPutsTheRecordOnTheClipboard) {
  TDataListForm* form = MakeForm(MakeList({"Arm"}));
  ui::Clipboard().SetAsText("before");
  // The text "before" is a sentinel: the file command must leave the clipboard as it was.
  form->miToFile->Click();
  EXPECT_EQ(ui::Clipboard().AsText(), "before");
  form->miToClipboard->Click();
  TStringList lines;
  form->cData()->Save(lines);
  EXPECT_EQ(ui::Clipboard().AsText(), lines.Text());
  EXPECT_NE(ui::Clipboard().AsText().find("Arm"), std::string::npos);
}

TEST_F(ListFormTest, CommentsMarkTheModelWithoutAStep) {
  TDataListForm* form = MakeForm(MakeList({"a"}));
  form->edComment->SetText("front axle");
  form->edCommentExit(form->edComment);
  // The comment is written to the element and marks the model as modified, yet undo has nothing to
  // restore for it.
  EXPECT_EQ(form->cData()->Comments, "front axle");
  EXPECT_TRUE(Model.Modified());
  EXPECT_TRUE(Editor->Steps.empty());
}

TEST_F(ListFormTest, PictureOfAListFormWithThreeTabs) {
  base::TIconsDataModule icons(nullptr);
  // The global pointer refers to an object on this function's stack, so it must be cleared before
  // the function ends.
  base::IconsDataModule = &icons;
  TDataListForm* form = MakeForm(MakeList({"Arm", "Wheel", "Lever"}));
  form->SetCaption("Bodies");
  form->SetBounds(0, 0, 360, 220);
  form->SetActiveData(1);
  form->edComment->SetText("front wheel");
  const std::string path = ui::testing::RenderToPng(*form, "forms_list_form");
  ASSERT_FALSE(path.empty());
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
  // The form is deleted while the icons still exist, and the global pointer is cleared after that,
  // so the form never outlives the images it may draw with.
  delete form;
  base::IconsDataModule = nullptr;
}

}  // namespace
}  // namespace zq::testing
