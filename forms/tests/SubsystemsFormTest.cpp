// The subsystem list form on the shipped pair of pendulums: the kind's form
// embedded and bound to the element's sub-model, a placement change as one
// undo step of the element, deletion down to an empty list, the copy inside
// one update of the 3D view with the placement recomputed once, and the
// double click of the explorer.

#include <filesystem>
#include <fstream>
#include <sstream>

#include "forms/subsystems/SingleSSForm.h"
#include "forms/subsystems/SubsCustomForms.h"
#include "forms/subsystems/SubsystemsForm.h"
#include "forms/tests/FormsTestSupport.h"
#include "forms/ElemListFrm.h"
#include "forms/forces/SFrcTypeForms.h"
#include "forms/subsystems/ANCFSSForm.h"
#include "model/object/ModelGraphicObject.h"
#include "modules/ancf/ANCFBody.h"
#include "model/bodies/Body.h"
#include "model/elements/Identifiers.h"
#include "model/ui/IdentifierForm.h"
#include "platform/rtl/Format.h"

namespace zq::testing {
namespace {

namespace fs = std::filesystem;
using forms::TSingleSSForm;
using forms::TSubsystemsForm;

// An editor that logs the view's updates and the subsystem-list reloads.
class TViewLogEditor : public TRecordingEditor {
 public:
  using TRecordingEditor::TRecordingEditor;
  // The overrides append a word and do not call the base class, so Log keeps the order of the
  // calls. Tests compare the whole vector, so one extra or swapped call fails them.
  void BeginViewUpdate() override { Log.push_back("begin"); }
  void EndViewUpdate() override { Log.push_back("end"); }
  void ChangeSubsList() override { Log.push_back("subs"); }
  std::vector<std::string> Log;
};

class SubsystemsFormTest : public BaseTest, protected TGlobalBodies {
 protected:
  // The sample is copied under Home.Dir and read from there, so the model works on its own copy
  // and the shipped file stays as it is. The strings are loaded before the form is made, because
  // tests compare its captions with LocalisedStrings.
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
    const fs::path folder = fs::path(Home.Dir) / "PendulumPairModel";
    fs::create_directories(folder);
    // Without copy options copy_file throws when the target exists, so each test needs a Home.Dir
    // that does not hold this file yet.
    fs::copy_file(fs::path(ZQ_SOURCE_DIR) / "data/samples/PendulumPairModel/input.dat", folder / "input.dat");
    Model = std::make_unique<model::TZQMBSObject>();
    Model->SetName("PendulumPairModel");
    // A failure here ends SetUp and skips the test body, but TearDown still runs. Editor and Form
    // are null then, which delete accepts.
    ASSERT_TRUE(Model->ReadFromFile(folder.string()));
    Model->CalcSystemPosition(false, nullptr);
    // The editor is built on a plain pointer to the model and the form on the editor. TearDown and
    // Reopen therefore take them down in the reverse order: form, editor, model.
    Editor = new TViewLogEditor(Model.get());
    Form = new TSubsystemsForm(Editor);
    Form->SetWizardForm(Editor);
    Form->SetBounds(0, 0, 360, 480);
    Form->ReplaceData(&Model->SubsList);
  }
  void TearDown() override {
    // PutHook adds to this global list, so it is put back after each test; otherwise a later test
    // would search a library folder of an earlier one.
    model::SubsystemLibraryPaths = OldLibrary;
    delete Form;
    delete Editor;
    Model.reset();
    BaseTest::TearDown();
  }
  // Looks the element up by its place at each call, so after a copy or a deletion the same index
  // may give another element.
  model::TSubsystem* Element(int i) { return Model->SubsList[i]; }
  // Replaces the model by the directory Name holding Text.
  void Reopen(const std::string& Name, const std::string& Text) {
    // Form and Editor are set to null right after they are deleted because the ASSERT_TRUE below
    // may leave this method early. TearDown would otherwise delete them a second time.
    delete Form;
    Form = nullptr;
    delete Editor;
    Editor = nullptr;
    Model.reset();
    Folder = fs::path(Home.Dir) / Name;
    fs::create_directories(Folder);
    // Binary mode keeps the \r\n of the model texts as written on every platform. The stream is a
    // temporary, so the file is flushed and closed at the end of this statement, before the model
    // reads it.
    std::ofstream(Folder / "input.dat", std::ios::binary) << Text;
    Model = std::make_unique<model::TZQMBSObject>();
    Model->SetName(Name);
    // Reading the external sub-model asks before it fills the new sub-model.
    Messages.Answers.push_back({platform::mrYes, false});
    // The result is kept instead of asserted at once, so that the messages raised while reading
    // can be joined and shown as the reason of a failure.
    const bool read = Model->ReadFromFile(Folder.string());
    std::string shown;
    for (const auto& r : Messages.Requests) shown += r.Text + "\n";
    ASSERT_TRUE(read) << shown;
    Model->CalcSystemPosition(false, nullptr);
    Editor = new TViewLogEditor(Model.get());
    Form = new TSubsystemsForm(Editor);
    Form->SetWizardForm(Editor);
    Form->SetBounds(0, 0, 360, 480);
    Form->ReplaceData(&Model->SubsList);
  }
  // Set by Reopen alone. The conversion test uses it to find the saved input.dat again.
  fs::path Folder;
  // Copied when the fixture is constructed, thus before SetUp and before PutHook can add a path.
  std::vector<std::string> OldLibrary = model::SubsystemLibraryPaths;

  std::unique_ptr<model::TZQMBSObject> Model;
  TViewLogEditor* Editor = nullptr;
  TSubsystemsForm* Form = nullptr;
};

// The combo index is the number of the kind: an included sub-model gives ElementType ssMBSIncluded
// and index 1. The embedded form is bound to the element's SubSystem(), not to the element itself.
TEST_F(SubsystemsFormTest, ShowingAnElementEmbedsItsKindsFormBoundToTheSubModel) {
  ASSERT_EQ(Form->cData(), Element(0));
  EXPECT_EQ(Form->ElementType(), int(model::ssMBSIncluded));
  EXPECT_EQ(Form->cbSSType->ItemIndex(), 1);
  EXPECT_EQ(Form->cbSSType->Items()[1], base::LocalisedStrings(789));
  // The kinds' images of the input icons, in kind order (the rail wheelset
  // and the bearing have none of their own).
  const int images[7] = {0, 104, 105, 213, 147, 0, 0};
  // Asserted rather than expected, since the loop below reads seven entries of both the combo and
  // the images array.
  ASSERT_EQ(Form->cbSSType->Items().Count(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Form->cbSSType->ItemImageIndex(i), images[i]) << i;
  TSingleSSForm* first = Form->SubsForm();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->OwnerForm, Form);
  EXPECT_EQ(first->cData(), Element(0)->SubSystem());
  EXPECT_EQ(first->edSSIdent->Text(), "pendulum1");
  // The same kind keeps the form and binds the other sub-model.
  Form->SetActiveData(1);
  // The same pointer after the switch proves that the form was bound anew and not replaced, so
  // first may still be used below.
  EXPECT_EQ(Form->SubsForm(), first);
  EXPECT_EQ(first->cData(), Element(1)->SubSystem());
  EXPECT_EQ(first->edSSIdent->Text(), "pendulum2");
  // RefreshSubs binds the current sub-model again.
  Element(1)->SubSystem()->ssPosition[0] = "0.25";
  // The new value went straight into the sub-model, past the edit box. The check after this call
  // shows that RefreshSubs reads the model again even when the element stays the same.
  Form->RefreshSubs();
  EXPECT_EQ(first->edTranslX->Text(), "0.25");
  ui::testing::ShowAndActivate(*Form);
  // Only checks that rendering gives a result. The picture is not compared with a stored one, so a
  // change in layout does not fail here.
  EXPECT_FALSE(ui::testing::RenderToPng(*Form, "SubsystemsForm").empty());
}

TEST_F(SubsystemsFormTest, APlacementChangeIsOneUndoStepOfTheElementWithTheOldPlacement) {
  TSingleSSForm* f = Form->SubsForm();
  ASSERT_NE(f, nullptr);
  const std::string before = Element(0)->SaveAsString();
  // The form is shown and the second page opened before the edit is focused, so that typing
  // reaches a visible control. SelectAll makes the typed text replace what the box held.
  ui::testing::ShowAndActivate(*Form);
  f->PageControl->SetActivePageIndex(1);
  ui::testing::FocusControl(*f->edTranslX);
  f->edTranslX->SelectAll();
  ui::testing::TypeText(*f->edTranslX, "0.5");
  // Leaving the box is what commits the value, and the test calls that handler itself. Three typed
  // characters, \"0.5\", must therefore give one undo step and not three.
  f->edTranslX->OnExit(f->edTranslX);
  EXPECT_EQ(Element(0)->SubSystem()->ssPosition[0], "0.5");
  ASSERT_EQ(Editor->Steps.size(), 1u);
  EXPECT_EQ(Editor->Steps[0].Kind, model::meElement);
  EXPECT_EQ(Editor->Steps[0].Record.find("ro1x=0.5"), std::string::npos) << "the step holds the old placement";
  // Guards the check above: the record could also lack \"ro1x=0.5\" if the edit had never reached
  // the element. The changed saved text rules that out.
  EXPECT_NE(Element(0)->SaveAsString(), before);
}

TEST_F(SubsystemsFormTest, DeletingTheLastSubsystemClosesTheEmbeddedForm) {
  ASSERT_NE(Form->SubsForm(), nullptr);
  // The sample has two elements. The first deletion leaves one, and the form must bind to the one
  // now at place 0; the second empties the list, and the embedded form must be gone.
  Form->btnDeleteClick(nullptr);
  EXPECT_EQ(Model->SubsList.Count(), 1);
  EXPECT_NE(Form->SubsForm(), nullptr);
  EXPECT_EQ(Form->SubsForm()->cData(), Model->SubsList[0]->SubSystem());
  Form->btnDeleteClick(nullptr);
  EXPECT_EQ(Model->SubsList.Count(), 0);
  EXPECT_EQ(Form->SubsForm(), nullptr);
  // With no element the type is 255, which lies outside the combo's kinds 0 to 6 and so cannot be
  // taken for one of them.
  EXPECT_EQ(Form->ElementType(), 255);
  // Each deletion reloads the list once, and neither opens an update of the view.
  EXPECT_EQ(Editor->Log, (std::vector<std::string>{"subs", "subs"}));
  // A double click with no kind shown does nothing.
  Form->OVDblClick();
}

TEST_F(SubsystemsFormTest, ACopyRecomputesThePlacementOnceInsideOneViewUpdate) {
  int placements = 0;
  // The callback counts only calls for the outer model. A sub-model reporting its own placement
  // would otherwise raise the count above the expected 1.
  Model->fOnCalcSSPosition = [&](model::TZQMBSObject* o) { placements += o == Model.get() ? 1 : 0; };
  Form->btnCopyClick(Form->tbtnCopy);
  EXPECT_EQ(Model->SubsList.Count(), 3);
  EXPECT_EQ(placements, 1);
  // The order matters: the view update is closed before the subsystem list is reloaded.
  EXPECT_EQ(Editor->Log, (std::vector<std::string>{"begin", "end", "subs"}));
  // The copy is appended after the two pendulums, at index 2, and becomes the current element with
  // its form bound to the new sub-model.
  EXPECT_EQ(Form->cData(), Element(2));
  ASSERT_NE(Form->SubsForm(), nullptr);
  EXPECT_EQ(Form->SubsForm()->cData(), Element(2)->SubSystem());
}

TEST_F(SubsystemsFormTest, AnIncludedSubModelCopiesWithItsBodiesUnderTheFirstFreeNameAsOneStep) {
  model::TSubsystem* source = Element(0);
  EXPECT_TRUE(source->UniqueName);
  EXPECT_EQ(source->ComponentFileExt, "sbs");
  ASSERT_TRUE(Form->tbtnCopy->Enabled()) << "a sub-model element is copyable";
  auto* sourceModel = dynamic_cast<model::TZQMBSObject*>(source->SubSystem());
  ASSERT_NE(sourceModel, nullptr);
  const int bodies = sourceModel->BodyList.Count();
  // Without this the comparisons of the body counts and names would also pass for two empty
  // sub-models.
  ASSERT_GT(bodies, 0);
  // The list's standard name is "SubS"; no element takes it yet.
  Form->btnCopyClick(Form->tbtnCopy);
  ASSERT_EQ(Model->SubsList.Count(), 3);
  model::TSubsystem* copy = Element(2);
  EXPECT_EQ(copy->Name(), "SubS1");
  EXPECT_EQ(copy->SubsType(), model::ssMBSIncluded);
  auto* copied = dynamic_cast<model::TZQMBSObject*>(copy->SubSystem());
  ASSERT_NE(copied, nullptr);
  // The copy must have a sub-model of its own. If both elements shared one, the name and count
  // checks below would pass without anything being copied.
  EXPECT_NE(copied, sourceModel);
  ASSERT_EQ(copied->BodyList.Count(), bodies);
  for (int i = 0; i < bodies; ++i) EXPECT_EQ(copied->BodyList[i]->Name(), sourceModel->BodyList[i]->Name()) << i;
  // The first sub-model keeps its name and its bodies.
  EXPECT_EQ(source->Name(), "Pendulum1");
  EXPECT_EQ(sourceModel->BodyList.Count(), bodies);
  ASSERT_EQ(Editor->Steps.size(), 1u);
  // A copy is recorded as an added element (meAdd) with the new name in its record, while a
  // placement change is recorded as meElement.
  EXPECT_EQ(Editor->Steps[0].Kind, model::meAdd);
  EXPECT_NE(Editor->Steps[0].Record.find("SubS1"), std::string::npos);
  // A second copy takes the next free name.
  Form->btnCopyClick(Form->tbtnCopy);
  ASSERT_EQ(Model->SubsList.Count(), 4);
  // SubS1 was taken by the first copy, so the search for a free name goes on to SubS2.
  EXPECT_EQ(Element(3)->Name(), "SubS2");
  EXPECT_EQ(Editor->Steps.size(), 2u);
}

TEST_F(SubsystemsFormTest, ADoubleClickOpensTheSubModelInItsOwnEditor) {
  std::vector<model::TZQMBSObject*> opened;
  // The callback sits on the embedded form, while the double click goes to the outer one, so the
  // test also covers the passing on of the click. The callback only notes the model it is given.
  Form->SubsForm()->OnShowSubsystem = [&](model::TZQMBSObject* m) { opened.push_back(m); };
  Form->OVDblClick();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], Element(0)->SubSystem());
}

// A model taking the directory "Hook" of a library folder (a copy of the
// crank-slider sample) as an external sub-model.
const char* const ExternalModelText =
    "with main; version=90 ;\r\n"
    "  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; \r\n"
    "  objectidentifier=ZQObject;\r\n"
    "with subs1; name=\"Ext\"; type=mbsexternal; \r\n"
    "  ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \r\n"
    "  ident=ext; \r\n"
    "  parent=Hook; \r\n"
    "with end;\r\n";

// Must run before Reopen, because the external sub-model is looked up while the model is read. The
// directory name has to match the parent=Hook entry of ExternalModelText. TearDown removes the
// added path from the global list.
void PutHook(const fs::path& Library) {
  model::SubsystemLibraryPaths.push_back(Library.string());
  fs::create_directories(Library / "Hook");
  fs::copy_file(fs::path(ZQ_SOURCE_DIR) / "data/samples/CrankSliderModel/input.dat", Library / "Hook" / "input.dat");
}

TEST_F(SubsystemsFormTest, ConvertingAnExternalSubModelMakesItIncludedAndSavesItSo) {
  PutHook(fs::path(Home.Dir) / "Library");
  Reopen("Outer", ExternalModelText);
  ASSERT_EQ(Model->SubsList.Count(), 1);
  ASSERT_EQ(Element(0)->SubsType(), model::ssMBSExternal);
  TSingleSSForm* f = Form->SubsForm();
  ASSERT_NE(f, nullptr);
  f->SetSSExternal(true);
  EXPECT_EQ(f->IdentifierForm->Mode(), model::imReadOnly) << "an external sub-model's identifiers are read only";
  auto* sub = dynamic_cast<model::TMBSSubsystem*>(Element(0)->SubSystem());
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(f->lbDataOK->Visible());
  // The expected caption is built from the sub-model's own DataOK. The test thus checks that label
  // and state agree, not which state the sample gives.
  EXPECT_EQ(f->lbDataOK->Caption(),
            Format(base::LocalisedStrings(774), {base::LocalisedStrings(sub->DataOK ? 109 : 110)}));
  EXPECT_TRUE(f->edParentName->Visible());
  // The shown path is joined with a backslash whatever the platform, so the expected text is put
  // together by hand and not with fs::path.
  EXPECT_EQ(f->edParentName->Text(), sub->GetParentPath() + "\\Hook");
  EXPECT_EQ(f->edParentName->Hint(), f->edParentName->Text());
  EXPECT_TRUE(f->btnConvert->Visible());
  EXPECT_FALSE(f->Panel1->Visible()) << "an external sub-model is not opened in an editor of its own";
  ui::testing::ShowAndActivate(*Form);
  EXPECT_FALSE(ui::testing::RenderToPng(*Form, "SingleSSForm_external").empty());

  // Conversion changes the element's kind from external to included but keeps the sub-model
  // object. That is why sub, fetched before the click, can still be compared afterwards.
  f->btnConvertClick(f->btnConvert);
  // The button's own form stays: it is still running its click handler.
  ASSERT_EQ(Form->SubsForm(), f);
  EXPECT_EQ(Element(0)->SubsType(), model::ssMBSIncluded);
  EXPECT_EQ(Element(0)->SubSystem(), sub) << "the sub-model stays";
  EXPECT_FALSE(f->edParentName->Visible());
  EXPECT_FALSE(f->lbParentName->Visible());
  EXPECT_FALSE(f->SSExternal());
  EXPECT_EQ(f->IdentifierForm->Mode(), model::imIntegrator);
  EXPECT_TRUE(Model->Modified());

  ASSERT_TRUE(Model->SaveToFile(""));
  // The saved file is checked as plain text. The type must now be included and the parent entry
  // gone. \"Wristpin\" does not occur in ExternalModelText, so finding it shows that the
  // sub-model's content has moved into this file.
  std::ifstream in(Folder / "input.dat", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("type=mbsincluded"), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find("parent="), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("Wristpin"), std::string::npos) << "the sub-model's own records are written";
  // A second, independent model reads the saved directory, so the result cannot come from state
  // left in the converted one.
  model::TZQMBSObject back;
  back.SetName("Outer");
  // Requests still holds the messages from the first reading. Starting at this count puts only
  // those of the second reading into the failure text.
  const size_t asked = Messages.Requests.size();
  const bool read = back.ReadFromFile(Folder.string());
  std::string shown;
  for (size_t i = asked; i < Messages.Requests.size(); ++i) shown += Messages.Requests[i].Text + "\n";
  ASSERT_TRUE(read) << shown;
  ASSERT_EQ(back.SubsList.Count(), 1);
  EXPECT_EQ(back.SubsList[0]->SubsType(), model::ssMBSIncluded);
}

TEST_F(SubsystemsFormTest, AProtectedExternalSubModelShowsItsParentButNoConvertButton) {
  PutHook(fs::path(Home.Dir) / "Library");
  Reopen("Outer", ExternalModelText);
  auto* sub = dynamic_cast<model::TZQMBSObject*>(Element(0)->SubSystem());
  ASSERT_NE(sub, nullptr);
  // The flag is set directly on the loaded sub-model, so RefreshSubs is needed to make the form
  // look at it. The unprotected case, with the button visible, is in the conversion test.
  sub->fIsProtected = true;
  Form->RefreshSubs();
  TSingleSSForm* f = Form->SubsForm();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->edParentName->Visible());
  EXPECT_FALSE(f->btnConvert->Visible());
}

TEST_F(SubsystemsFormTest, AKindWithoutAFormEmbedsNothingAndADoubleClickDoesNothing) {
  // A null sub-model with ssNoType is a valid list entry here. It comes after the two pendulums,
  // hence index 2 below.
  Model->AddSubsystem("Bare", nullptr, model::ssNoType);
  // The element was added to the model directly and not through the form, so the list is handed
  // over again before the new element is selected.
  Form->ReplaceData(&Model->SubsList);
  Form->SetActiveData(2);
  EXPECT_EQ(Form->ElementType(), int(model::ssNoType));
  EXPECT_EQ(Form->cbSSType->ItemIndex(), 0);
  EXPECT_EQ(Form->SubsForm(), nullptr);
  EXPECT_EQ(Form->CurrentForm, nullptr);
  // With no embedded form there is nothing to pass the click to or to rebind, so both calls must
  // cope with a null SubsForm.
  Form->OVDblClick();
  Form->RefreshSubs();
  EXPECT_EQ(Form->CurrentForm, nullptr);
}

TEST_F(SubsystemsFormTest, ABallastLayerGetsItsOwnFormAndDimension) {
  auto* ballast = new model::TBallast();
  ballast->SetName("Layer");
  model::TSubsystem* s = Model->AddSubsystem("Layer", ballast, model::ssBallast);
  // Makes the element the owner of the ballast, so the test does not delete it. The pointer stays
  // good for the checks as long as the element exists.
  s->OwnsSubSystem = true;
  Form->ReplaceData(&Model->SubsList);
  Form->SetActiveData(2);
  ASSERT_EQ(Form->cData(), s);
  EXPECT_EQ(Form->ElementType(), int(model::ssBallast));
  auto* f = dynamic_cast<forms::TBallastSSForm*>(Form->SubsForm());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->cData(), ballast);
  EXPECT_FALSE(f->btnOpenInWizard->Enabled());
  EXPECT_FALSE(f->chkSceneImage->Visible());
  EXPECT_EQ(f->rgDimension->ItemIndex(), 0) << "two dimensions by default";
  f->rgDimension->SetItemIndex(1);
  // SetItemIndex is followed by a call of the click handler, which writes to the model. The choice
  // maps to the dimension as index plus two: 0 is two dimensions and 1 gives 3.
  f->rgDimensionClick(f->rgDimension);
  EXPECT_EQ(ballast->Dimension, 3);
  // Back to an included sub-model: the kind's form is made anew.
  Form->SetActiveData(0);
  EXPECT_EQ(Form->ElementType(), int(model::ssMBSIncluded));
  EXPECT_EQ(dynamic_cast<forms::TBallastSSForm*>(Form->SubsForm()), nullptr);
  // The cast above also gives null when there is no form at all, so this check is what tells a
  // different form from a missing one.
  ASSERT_NE(Form->SubsForm(), nullptr);
}

// An included sub-model "Arm" holding an included sub-model "Hand"; each has
// an identifier "len" of its own.
const char* const NestedModelText =
    "with main; version=90 ;\r\n"
    "  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; \r\n"
    "  objectidentifier=ZQObject;\r\n"
    "with subs1; name=\"Arm\"; type=mbsincluded; \r\n"
    "  ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \r\n"
    "  ident=arm; \r\n"
    "with main;\r\n"
    "  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; \r\n"
    "  objectidentifier=arm;\r\n"
    "with const;\r\n"
    "  cnst=(len# 1# \"arm length\");\r\n"
    "with subs1; name=\"Hand\"; type=mbsincluded; \r\n"
    "  ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \r\n"
    "  ident=hand; \r\n"
    "with main;\r\n"
    "  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; \r\n"
    "  objectidentifier=hand;\r\n"
    "with const;\r\n"
    "  cnst=(len# 3# \"hand length\");\r\n"
    "with end;\r\n"
    "with end;\r\n"
    "with end;\r\n";

// Two sub-models have an identifier of the same name, len: 1 in Arm and 3 in Hand. The equal names
// make it visible which of the two a change reaches.
TEST_F(SubsystemsFormTest, TheIdentifierPageShowsAChosenSubModelsIdentifiersAndSetsValues) {
  Reopen("Nested", NestedModelText);
  ASSERT_EQ(Model->SubsList.Count(), 1);
  auto* arm = dynamic_cast<model::TZQMBSObject*>(Element(0)->SubSystem());
  ASSERT_NE(arm, nullptr);
  ASSERT_EQ(arm->SubsList.Count(), 1) << "Hand inside Arm";
  auto* hand = dynamic_cast<model::TZQMBSObject*>(arm->SubsList[0]->SubSystem());
  ASSERT_NE(hand, nullptr);
  TSingleSSForm* f = Form->SubsForm();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->IdentifierForm->Mode(), model::imIntegrator);
  // Compares the list objects themselves, not their content: the page must edit the sub-model's
  // own list.
  EXPECT_EQ(f->IdentifierForm->IdentifierList(), arm->IdentifierList.get());
  EXPECT_EQ(f->IdentSelectedSub(), arm);
  EXPECT_TRUE(f->PanelSubsList->Visible()) << "Arm has a sub-model of its own";
  EXPECT_EQ(f->ceSubsystem->Text(), arm->Name());
  f->PageControl->SetActivePage(f->tsIdentifiers);
  ui::testing::ShowAndActivate(*Form);
  EXPECT_FALSE(ui::testing::RenderToPng(*Form, "SingleSSForm_identifiers").empty());

  // The picker lists Arm and Hand; choosing Hand shows Hand's identifiers.
  f->ceSubsystemButtonClick(f->ceSubsystem);
  ASSERT_NE(f->ElemListForm, nullptr);
  ui::TTreeView* tree = f->ElemListForm->TreeView1;
  ui::TTreeNode* handNode = nullptr;
  // A std::function is used because a lambda cannot call itself by name. Nodes are matched by the
  // object they carry, not by their text; hand is cast to TObject* so that the address compared is
  // that of this base.
  std::function<void(ui::TTreeNode*)> find = [&](ui::TTreeNode* n) {
    if (n->Data == static_cast<TObject*>(hand)) handNode = n;
    for (int i = 0; i < n->Count(); ++i) find(n->Item(i));
  };
  for (int i = 0; i < tree->Count(); ++i) find(tree->Roots(i));
  ASSERT_NE(handNode, nullptr);
  tree->SetSelected(handNode);
  bool close = false;
  // Choosing in the picker is played by selecting the node and calling its handler. The handler
  // answers through close, where true means that the picker may shut.
  f->ElemListForm->OnSelectElement(tree, close);
  EXPECT_TRUE(close);
  EXPECT_EQ(f->IdentSelectedSub(), hand);
  EXPECT_EQ(f->IdentifierForm->IdentifierList(), hand->IdentifierList.get());
  std::string full = hand->GetObjectFullName(false);
  EXPECT_EQ(f->ceSubsystem->Text(), full);
  EXPECT_EQ(f->ceSubsystem->Hint(), base::LocalisedStrings(428) + ": " + full);

  // Setting a value: the bound sub-model's own identifier of that name.
  const size_t steps = Editor->Steps.size();
  // IdentEquate acts on the sub-model the form is bound to, not on the one chosen in the picker.
  // Hand is shown, yet Arm's len goes from 1 to 2.5 and Hand's stays 3. The result is false here
  // and also for an unknown name, so success is read from the value and the undo steps.
  EXPECT_FALSE(f->IdentEquate("len", 2.5, nullptr));
  EXPECT_DOUBLE_EQ(arm->IdentifierList->FindByName("len")->Value(), 2.5);
  EXPECT_DOUBLE_EQ(hand->IdentifierList->FindByName("len")->Value(), 3) << "Hand's keeps its own";
  EXPECT_EQ(Editor->Steps.size(), steps + 1);
  // A name the sub-model does not have changes nothing.
  EXPECT_FALSE(f->IdentEquate("nothere", 7, nullptr));
  EXPECT_EQ(Editor->Steps.size(), steps + 1);
}

// The three edits made here, the profile, the kind and the rim, must each add exactly one undo
// step. The checks count them from steps as plus 1, 2 and 3.
TEST_F(SubsystemsFormTest, AnANCFBodyShowsItsKindParametersProfileAndRim) {
  namespace ancf = modules::ancf;
  auto* body = new ancf::TANCFBody();
  body->SetName("Flex");
  body->SetANCFBodyType(ancf::ancfSR);
  model::TSubsystem* s = Model->AddSubsystem("Flex", body, model::ssANCFBody);
  s->OwnsSubSystem = true;
  auto* rim = new model::TModelGraphicObject(Model.get());
  rim->SetName("Rim");
  // Put into the model's list before the form binds the body, so that the object is there when the
  // rim combo is filled.
  Model->GOList.Add(rim);
  Form->ReplaceData(&Model->SubsList);
  Form->SetActiveData(2);
  ASSERT_EQ(Form->cData(), s);
  auto* f = dynamic_cast<forms::TANCFSSForm*>(Form->SubsForm());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->ANCFBody, body);
  EXPECT_FALSE(f->PanelIdent->Visible());
  EXPECT_FALSE(f->Panel1->Visible()) << "no open button";
  ASSERT_EQ(f->cbBodyType->Items().Count(), 6);
  // The captions are consecutive strings in the order of the kinds, 4029 to 4034. This lets the
  // kind's number serve as the combo index below.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(f->cbBodyType->Items()[i], base::LocalisedStrings(4029 + i));
  EXPECT_EQ(f->cbBodyType->ItemIndex(), int(ancf::ancfSR));
  EXPECT_EQ(f->ParamListForm->ParamData(), body->ANCFBodyParam()->ParameterList.get());
  EXPECT_TRUE(f->PanelForProfile->Visible());
  EXPECT_FALSE(f->PanelGOTireRim->Visible());
  // The class of the parameter object follows the body's kind. A change of kind brings new
  // parameters, so shell is not used after the switch to the tire, and tire is fetched anew.
  auto* shell = dynamic_cast<ancf::TANCFSRParam*>(body->ANCFBodyParam());
  ASSERT_NE(shell, nullptr);
  ASSERT_GT(shell->Profile().Count(), 0) << "a shell of revolution starts with a profile";
  EXPECT_EQ(f->ceProfile->Text(), expr::LocalisedText(667, std::to_string(shell->Profile().Count())));

  // The profile from the curve editor: an emptied curve shows 722.
  const auto oldEditor = forms::KindCurveEditor();
  forms::TKindCurveRequest asked;
  forms::KindCurveEditor() = [&](forms::TDataForm*, const forms::TKindCurveRequest& r, curves::TCustomContinuum& c) {
    asked = r;
    c.Clear();
    return true;
  };
  const size_t steps = Editor->Steps.size();
  f->ceProfileButtonClick(f->ceProfile);
  // Put back before the checks, so that the replacement, which refers to local variables, does not
  // outlive this test.
  forms::KindCurveEditor() = oldEditor;
  EXPECT_TRUE(asked.FunctionOnly);
  EXPECT_NE(asked.Caption.find(base::LocalisedStrings(2433)), std::string::npos);
  EXPECT_EQ(shell->Profile().Count(), 0);
  EXPECT_EQ(f->ceProfile->Text(), base::LocalisedStrings(722));
  EXPECT_EQ(Editor->Steps.size(), steps + 1);

  // Another kind: fresh parameters of that kind; a tire shows its rim.
  f->cbBodyType->SelectByUser(int(ancf::ancfTire));
  EXPECT_EQ(body->ANCFBodyType(), ancf::ancfTire);
  auto* tire = dynamic_cast<ancf::TANCFTireParam*>(body->ANCFBodyParam());
  ASSERT_NE(tire, nullptr);
  EXPECT_EQ(f->ParamListForm->ParamData(), tire->ParameterList.get());
  EXPECT_EQ(Editor->Steps.size(), steps + 2);
  EXPECT_TRUE(f->PanelGOTireRim->Visible());
  EXPECT_TRUE(f->PanelForProfile->Visible());
  // The first entry means no rim, so object i of the list stands at place i + 1. If Rim is object
  // 0, it is entry 1, and choosing it must store GOIndex 0.
  ASSERT_EQ(f->comboGO->Items().Count(), 1 + Model->GOList.Count());
  EXPECT_EQ(f->comboGO->Items()[0], base::LocalisedStrings(110));
  EXPECT_EQ(f->comboGO->ItemIndex(), 0) << "no rim";
  const int rimPlace = Model->GOList.IndexOf(rim) + 1;
  EXPECT_EQ(f->comboGO->Items()[rimPlace], "Rim");
  f->comboGO->SelectByUser(rimPlace);
  EXPECT_EQ(tire->GOIndex, rimPlace - 1);
  EXPECT_EQ(Editor->Steps.size(), steps + 3);
  // A plate has neither profile nor rim.
  f->cbBodyType->SelectByUser(int(ancf::ancfPlate));
  EXPECT_FALSE(f->PanelForProfile->Visible());
  EXPECT_FALSE(f->PanelGOTireRim->Visible());
  ui::testing::ShowAndActivate(*Form);
  EXPECT_FALSE(ui::testing::RenderToPng(*Form, "ANCFSSForm_plate").empty());
}

}  // namespace
}  // namespace zq::testing
