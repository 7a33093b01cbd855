// The subsystem list form on the shipped pair of pendulums: the kind's form
// embedded and bound to the element's sub-model, a placement change as one
// undo step of the element, deletion down to an empty list, the copy inside
// one update of the 3D view with the placement recomputed once, and the
// double click of the explorer.

#include <filesystem>

#include "forms/subsystems/SingleSSForm.h"
#include "forms/subsystems/SubsystemsForm.h"
#include "forms/tests/FormsTestSupport.h"
#include "model/bodies/Body.h"

namespace zq::testing {
namespace {

namespace fs = std::filesystem;
using forms::TSingleSSForm;
using forms::TSubsystemsForm;

// An editor that logs the view's updates and the subsystem-list reloads.
class TViewLogEditor : public TRecordingEditor {
 public:
  using TRecordingEditor::TRecordingEditor;
  void BeginViewUpdate() override { Log.push_back("begin"); }
  void EndViewUpdate() override { Log.push_back("end"); }
  void ChangeSubsList() override { Log.push_back("subs"); }
  std::vector<std::string> Log;
};

class SubsystemsFormTest : public BaseTest, protected TGlobalBodies {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
    const fs::path folder = fs::path(Home.Dir) / "PendulumPairModel";
    fs::create_directories(folder);
    fs::copy_file(fs::path(ZQ_SOURCE_DIR) / "data/samples/PendulumPairModel/input.dat", folder / "input.dat");
    Model = std::make_unique<model::TZQMBSObject>();
    Model->SetName("PendulumPairModel");
    ASSERT_TRUE(Model->ReadFromFile(folder.string()));
    Model->CalcSystemPosition(false, nullptr);
    Editor = new TViewLogEditor(Model.get());
    Form = new TSubsystemsForm(Editor);
    Form->SetWizardForm(Editor);
    Form->SetBounds(0, 0, 360, 480);
    Form->ReplaceData(&Model->SubsList);
  }
  void TearDown() override {
    delete Form;
    delete Editor;
    Model.reset();
    BaseTest::TearDown();
  }
  model::TSubsystem* Element(int i) { return Model->SubsList[i]; }

  std::unique_ptr<model::TZQMBSObject> Model;
  TViewLogEditor* Editor = nullptr;
  TSubsystemsForm* Form = nullptr;
};

TEST_F(SubsystemsFormTest, ShowingAnElementEmbedsItsKindsFormBoundToTheSubModel) {
  ASSERT_EQ(Form->cData(), Element(0));
  EXPECT_EQ(Form->ElementType(), int(model::ssMBSIncluded));
  EXPECT_EQ(Form->cbSSType->ItemIndex(), 1);
  EXPECT_EQ(Form->cbSSType->Items()[1], base::LocalisedStrings(789));
  TSingleSSForm* first = Form->SubsForm();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->OwnerForm, Form);
  EXPECT_EQ(first->cData(), Element(0)->SubSystem());
  EXPECT_EQ(first->edSSIdent->Text(), "pendulum1");
  // The same kind keeps the form and binds the other sub-model.
  Form->SetActiveData(1);
  EXPECT_EQ(Form->SubsForm(), first);
  EXPECT_EQ(first->cData(), Element(1)->SubSystem());
  EXPECT_EQ(first->edSSIdent->Text(), "pendulum2");
  // RefreshSubs binds the current sub-model again.
  Element(1)->SubSystem()->ssPosition[0] = "0.25";
  Form->RefreshSubs();
  EXPECT_EQ(first->edTranslX->Text(), "0.25");
  ui::testing::ShowAndActivate(*Form);
  EXPECT_FALSE(ui::testing::RenderToPng(*Form, "SubsystemsForm").empty());
}

TEST_F(SubsystemsFormTest, APlacementChangeIsOneUndoStepOfTheElementWithTheOldPlacement) {
  TSingleSSForm* f = Form->SubsForm();
  ASSERT_NE(f, nullptr);
  const std::string before = Element(0)->SaveAsString();
  ui::testing::ShowAndActivate(*Form);
  f->PageControl->SetActivePageIndex(1);
  ui::testing::FocusControl(*f->edTranslX);
  f->edTranslX->SelectAll();
  ui::testing::TypeText(*f->edTranslX, "0.5");
  f->edTranslX->OnExit(f->edTranslX);
  EXPECT_EQ(Element(0)->SubSystem()->ssPosition[0], "0.5");
  ASSERT_EQ(Editor->Steps.size(), 1u);
  EXPECT_EQ(Editor->Steps[0].Kind, model::meElement);
  EXPECT_EQ(Editor->Steps[0].Record.find("ro1x=0.5"), std::string::npos) << "the step holds the old placement";
  EXPECT_NE(Element(0)->SaveAsString(), before);
}

TEST_F(SubsystemsFormTest, DeletingTheLastSubsystemClosesTheEmbeddedForm) {
  ASSERT_NE(Form->SubsForm(), nullptr);
  Form->btnDeleteClick(nullptr);
  EXPECT_EQ(Model->SubsList.Count(), 1);
  EXPECT_NE(Form->SubsForm(), nullptr);
  EXPECT_EQ(Form->SubsForm()->cData(), Model->SubsList[0]->SubSystem());
  Form->btnDeleteClick(nullptr);
  EXPECT_EQ(Model->SubsList.Count(), 0);
  EXPECT_EQ(Form->SubsForm(), nullptr);
  EXPECT_EQ(Form->ElementType(), 255);
  EXPECT_EQ(Editor->Log, (std::vector<std::string>{"subs", "subs"}));
  // A double click with no kind shown does nothing.
  Form->OVDblClick();
}

TEST_F(SubsystemsFormTest, ACopyRecomputesThePlacementOnceInsideOneViewUpdate) {
  int placements = 0;
  Model->fOnCalcSSPosition = [&](model::TZQMBSObject* o) { placements += o == Model.get() ? 1 : 0; };
  // The list form copies only elements marked copyable.
  Element(0)->CanCopy = true;
  Form->btnCopyClick(Form->tbtnCopy);
  EXPECT_EQ(Model->SubsList.Count(), 3);
  EXPECT_EQ(placements, 1);
  EXPECT_EQ(Editor->Log, (std::vector<std::string>{"begin", "end", "subs"}));
  EXPECT_EQ(Form->cData(), Element(2));
  ASSERT_NE(Form->SubsForm(), nullptr);
  EXPECT_EQ(Form->SubsForm()->cData(), Element(2)->SubSystem());
}

TEST_F(SubsystemsFormTest, ADoubleClickOpensTheSubModelInItsOwnEditor) {
  std::vector<model::TZQMBSObject*> opened;
  Form->SubsForm()->OnShowSubsystem = [&](model::TZQMBSObject* m) { opened.push_back(m); };
  Form->OVDblClick();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], Element(0)->SubSystem());
}

}  // namespace
}  // namespace zq::testing
