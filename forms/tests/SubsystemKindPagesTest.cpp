// The rail wheelset and bearing kinds of the subsystem list form: choosing
// one in the kind combo adds an element of that kind built from its library
// template and shows its page; the pages edit the sub-model and refuse
// values that are not valid, keeping what was there.

#include <filesystem>

#include "forms/subsystems/BearingSSForm.h"
#include "forms/subsystems/RailWheelSSForm.h"
#include "forms/subsystems/SubsystemsForm.h"
#include "forms/tests/FormsTestSupport.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/elements/Identifiers.h"
#include "model/forces/ForceElements.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/object/Bearing.h"
#include "model/object/RailWheel.h"
#include "platform/ui/testing/UiTesting.h"

namespace zq::testing {
namespace {

namespace fs = std::filesystem;
using forms::TSubsystemsForm;

class SubsystemKindPages : public BaseTest, protected TGlobalBodies {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
    oldAt = graphics::OwnerGraphicObjectAt;
    oldClass = model::GraphicObjectRecordClass;
    graphics::InstallModelGraphicObjects();
    oldLibrary = base::LibraryDirectory;
    base::LibraryDirectory = std::string(ZQ_SOURCE_DIR) + "/data";
    const fs::path folder = fs::path(Home.Dir) / "PendulumPairModel";
    fs::create_directories(folder);
    fs::copy_file(fs::path(ZQ_SOURCE_DIR) / "data/samples/PendulumPairModel/input.dat", folder / "input.dat");
    Model = std::make_unique<model::TZQMBSObject>();
    Model->SetName("PendulumPairModel");
    ASSERT_TRUE(Model->ReadFromFile(folder.string()));
    Model->CalcSystemPosition(false, nullptr);
    Editor = new TRecordingEditor(Model.get());
    Form = new TSubsystemsForm(Editor);
    Form->SetWizardForm(Editor);
    Form->SetBounds(0, 0, 360, 560);
    Form->ReplaceData(&Model->SubsList);
  }
  void TearDown() override {
    delete Form;
    delete Editor;
    Model.reset();
    base::LibraryDirectory = oldLibrary;
    graphics::OwnerGraphicObjectAt = oldAt;
    model::GraphicObjectRecordClass = oldClass;
    BaseTest::TearDown();
  }
  // The person picks kind Kind in the combo box.
  void Choose(int Kind) {
    Form->cbSSType->SetItemIndex(Kind);
    Form->cbSSTypeChange(Form->cbSSType);
  }
  // The person types Text into Edit and leaves it.
  template <class TForm>
  static void Type(TForm* F, ui::TEdit* Edit, const std::string& Text, void (TForm::*Exit)(TObject*)) {
    Edit->SetText(Text);
    (F->*Exit)(Edit);
  }

  std::unique_ptr<model::TZQMBSObject> Model;
  TRecordingEditor* Editor = nullptr;
  TSubsystemsForm* Form = nullptr;
  std::string oldLibrary;
  decltype(graphics::OwnerGraphicObjectAt) oldAt;
  const base::TReadWriteElementClass* oldClass = nullptr;
};

TEST_F(SubsystemKindPages, TheComboOffersBothKindsAfterTheFiveOfTheCatalogue) {
  ASSERT_EQ(Form->cbSSType->Items().Count(), 7);
  EXPECT_EQ(Form->cbSSType->Items()[5], "Rail wheelset");
  EXPECT_EQ(Form->cbSSType->Items()[6], "Bearing");
  // An included kind chosen for an included element changes nothing: the
  // combo shows the element's kind again.
  Choose(int(model::ssBallast));
  EXPECT_EQ(Model->SubsList.Count(), 2);
  EXPECT_EQ(Form->cbSSType->ItemIndex(), int(model::ssMBSIncluded));
  EXPECT_EQ(Model->SubsList[0]->SubsType(), model::ssMBSIncluded);
}

TEST_F(SubsystemKindPages, ChoosingTheBearingAddsOneWithItsPage) {
  Choose(int(model::ssBearing));
  ASSERT_EQ(Model->SubsList.Count(), 3);
  model::TSubsystem* s = Model->SubsList[2];
  EXPECT_EQ(Form->cData(), s);
  EXPECT_EQ(s->SubsType(), model::ssBearing);
  auto* b = dynamic_cast<model::TBearing*>(s->SubSystem());
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->Data(), nullptr);
  EXPECT_EQ(b->Data()->GetNRollingBodies(), 15);
  EXPECT_TRUE(Model->BearingPresented());
  EXPECT_EQ(Form->cbSSType->ItemIndex(), int(model::ssBearing));
  auto* page = dynamic_cast<forms::TBearingSSForm*>(Form->SubsForm());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->cbBearingType->ItemIndex(), 1);
  EXPECT_EQ(page->DataLabels[0]->Caption(), "Number of rolling bodies Z");
  EXPECT_EQ(page->DataEdits[0]->Text(), "15");
  EXPECT_EQ(page->DataEdits[2]->Text(), "0.025");
  for (auto* box : page->chkDOF) EXPECT_TRUE(box->Checked());
  ui::testing::ShowAndActivate(*Form);
  EXPECT_FALSE(ui::testing::RenderToPng(*Form, "forms_subsystems_bearing_page").empty());

  // Z = 8 rebuilds the rollers; the rings stay.
  model::TBody* cup = b->Data()->CupBody;
  Type(page, page->DataEdits[0], "8", &forms::TBearingSSForm::edDataExit);
  EXPECT_EQ(b->Data()->GetNRollingBodies(), 8);
  EXPECT_DOUBLE_EQ(b->Data()->GetDataValue(0), 8);
  EXPECT_EQ(b->GetBodyByName("Cup"), cup);
  EXPECT_EQ(b->BodyList.Count(), 11);

  // Values that are not valid are told and the shown value comes back.
  const std::pair<int, const char*> bad[] = {{0, "2.5"}, {0, "0"}, {0, "many"}, {3, "-0.03"}, {3, "0,04"}};
  for (auto [index, text] : bad) {
    const int shown = int(Messages.Requests.size());
    Type(page, page->DataEdits[size_t(index)], text, &forms::TBearingSSForm::edDataExit);
    EXPECT_EQ(int(Messages.Requests.size()), shown + 1) << text;
    EXPECT_EQ(page->DataEdits[size_t(index)]->Text(), index == 0 ? "8" : "0.0385") << text;
  }
  EXPECT_EQ(b->Data()->GetNRollingBodies(), 8);
  EXPECT_DOUBLE_EQ(b->Data()->GetDataValue(3), 0.0385);
  EXPECT_NE(Messages.Requests.back().Text.find("0,04"), std::string::npos);

  // The flag of the rotation about x reaches degree 5 of the roller joints.
  page->chkDOF[3]->SetChecked(false);
  page->chkDOFClick(page->chkDOF[3]);
  EXPECT_FALSE(b->Data()->GetEnabledDOF(3));
  EXPECT_FALSE(b->hEnabledDOF[3]);
  EXPECT_FALSE(b->JointList[0]->GeneralizedData()->GetEnabledDOF(5));

  // No kind: the bearing is emptied, the page shows no items.
  page->cbBearingType->SetItemIndex(0);
  page->cbBearingTypeChange(page->cbBearingType);
  EXPECT_EQ(b->BearingType(), model::btNone);
  EXPECT_EQ(b->BodyList.Count(), 0);
  EXPECT_FALSE(page->DataEdits[0]->Visible());
  EXPECT_FALSE(page->gbDOF->Visible());
}

TEST_F(SubsystemKindPages, ChoosingTheWheelsetAddsAStandardOneWithItsPage) {
  Choose(int(model::ssRailWheel));
  ASSERT_EQ(Model->SubsList.Count(), 3);
  auto* w = dynamic_cast<model::TRailWheel*>(Model->SubsList[2]->SubSystem());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->RWheelType(), model::rwtStandard);
  EXPECT_TRUE(Model->IsRailVehicle());
  auto* page = dynamic_cast<forms::TRailWheelSSForm*>(Form->SubsForm());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->cbWheelKind->ItemIndex(), 0);
  EXPECT_EQ(page->edDimension[forms::TRailWheelSSForm::dRadius]->Text(), "0.525");
  EXPECT_EQ(page->edDimension[forms::TRailWheelSSForm::dSemiBase]->Text(), "0.79");
  EXPECT_EQ(page->edDimension[forms::TRailWheelSSForm::dAxle]->Text(), "2.2");
  ui::testing::ShowAndActivate(*Form);
  EXPECT_FALSE(ui::testing::RenderToPng(*Form, "forms_subsystems_wheelset_page").empty());

  using F = forms::TRailWheelSSForm;
  Type(page, page->edDimension[F::dRadius], "0.46", &F::edDimensionExit);
  Type(page, page->edDimension[F::dSemiBase], "0.75", &F::edDimensionExit);
  EXPECT_DOUBLE_EQ(w->GetRadius(), 0.46);
  EXPECT_DOUBLE_EQ(w->IdentifierList->FindByName("rwheel")->Value(), 0.46);
  EXPECT_DOUBLE_EQ(w->GetSemiBase(), 0.75);
  EXPECT_DOUBLE_EQ(w->IdentifierList->FindByName("wsemibase")->Value(), 0.75);
  // A gear's place may be on either side; a radius must be above zero.
  Type(page, page->edDimension[F::dGearPosition], "-0.4", &F::edDimensionExit);
  EXPECT_DOUBLE_EQ(w->GearPosition(), -0.4);
  const int shown = int(Messages.Requests.size());
  Type(page, page->edDimension[F::dRadius], "-1", &F::edDimensionExit);
  Type(page, page->edDimension[F::dAxle], "long", &F::edDimensionExit);
  EXPECT_EQ(int(Messages.Requests.size()), shown + 2);
  EXPECT_DOUBLE_EQ(w->GetRadius(), 0.46);
  EXPECT_EQ(page->edDimension[F::dRadius]->Text(), "0.46");
  EXPECT_EQ(page->edDimension[F::dAxle]->Text(), "2.2");

  // Another kind loads its template; the dimensions go with it.
  page->cbWheelKind->SetItemIndex(1);
  page->cbWheelKindChange(page->cbWheelKind);
  EXPECT_EQ(w->RWheelType(), model::rwtIndependent);
  EXPECT_NE(w->GetWheelRight(), nullptr);
  EXPECT_DOUBLE_EQ(w->IdentifierList->FindByName("rwheel")->Value(), 0.46);

  // A track template and the inertial rails.
  page->cbTrack->SetItemIndex(1);
  page->cbTrackChange(page->cbTrack);
  EXPECT_EQ(w->TrackTemplate(), 1);
  EXPECT_NE(w->GetElementByComment(numerics::etBody, "leftrail", false, false), nullptr);
  page->chkInertialRail->SetChecked(true);
  page->chkInertialRailClick(page->chkInertialRail);
  EXPECT_TRUE(w->InertialRail());
  EXPECT_TRUE(page->chkInertialRail->Checked());
}

// The kind list offers the flexible wheelset. Chosen on a standard one, it
// empties the wheelset (no template), the model's spring on the wheel lets go
// of it, the page shows the kind with the gear greyed; a standard kind chosen
// again loads its template. A wheelset that is flexible when its page opens
// shows the kind too.
TEST_F(SubsystemKindPages, TheKindListOffersTheFlexibleWheelset) {
  Choose(int(model::ssRailWheel));
  auto* w = dynamic_cast<model::TRailWheel*>(Model->SubsList[2]->SubSystem());
  ASSERT_NE(w, nullptr);
  auto* page = dynamic_cast<forms::TRailWheelSSForm*>(Form->SubsForm());
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->cbWheelKind->Items().Count(), 5);
  EXPECT_EQ(page->cbWheelKind->Items()[4], "Гибкая");
  ASSERT_GT(Model->BodyList.Count(), 0);
  model::TBody* beam = Model->BodyList[0];
  auto* spring = new model::TBFrc(Model.get());
  spring->SetName("Spring");
  spring->SetBody1(beam);
  spring->SetBody2(w->WheelSimple());
  Model->BFrcList.Add(spring);
  Model->OnBodyListChanged();
  const int shown = int(Messages.Requests.size());

  page->cbWheelKind->SelectByUser(4);
  EXPECT_EQ(w->RWheelType(), model::rwtFlexible);
  EXPECT_EQ(w->BodyList.Count(), 0);
  ASSERT_EQ(spring->Body2(), nullptr);
  EXPECT_EQ(spring->Body1(), beam);
  EXPECT_EQ(int(Messages.Requests.size()), shown);
  EXPECT_TRUE(Model->IsRailVehicle());
  EXPECT_EQ(page->cbWheelKind->ItemIndex(), 4);
  EXPECT_EQ(page->cbWheelKind->Caption(), "Гибкая");
  EXPECT_FALSE(page->chkGear->Enabled());
  EXPECT_FALSE(page->chkDoubleGear->Enabled());
  ui::testing::ShowAndActivate(*Form);
  EXPECT_FALSE(ui::testing::RenderToPng(*Form, "forms_subsystems_wheelset_flexible_page").empty());

  page->cbWheelKind->SelectByUser(0);
  EXPECT_EQ(w->RWheelType(), model::rwtStandard);
  EXPECT_NE(w->WheelSimple(), nullptr);
  EXPECT_EQ(page->cbWheelKind->ItemIndex(), 0);
  EXPECT_TRUE(page->chkGear->Enabled());

  // Opened afresh on a flexible wheelset.
  w->SetRWheelType(model::rwtFlexible);
  page->SetCurrentData(w);
  EXPECT_EQ(page->cbWheelKind->ItemIndex(), 4);
  EXPECT_EQ(page->cbWheelKind->Caption(), "Гибкая");
}

}  // namespace
}  // namespace zq::testing
