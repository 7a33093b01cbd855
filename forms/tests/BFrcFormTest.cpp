// The bipolar force form: the embedded law chooser, the length row, the law
// switch marking the element's icon, and the form in the model editor.

#include <algorithm>

#include "forms/forces/BFrcForm.h"
#include "forms/graphics/PositionForm.h"
#include "forms/tests/FormsTestSupport.h"
#include "model/forces/ForceElements.h"
#include "model/forces/ForceLaws.h"

namespace zq::testing {
namespace {

using forms::TBFrcForm;

// Records the icons the form marks.
class TIconEditor : public TRecordingEditor {
 public:
  using TRecordingEditor::TRecordingEditor;
  bool TreeModifyIcon(int Index, int Child) override {
    Icons.push_back({Index, Child});
    return true;
  }
  std::vector<std::pair<int, int>> Icons;
};

class BFrcFormTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    delete Editor;
    Editor = Icons = new TIconEditor(&Model);
    Force = new model::TBFrc(&Model);
    Force->SetName("bFrc1");
    Force->SetBody1(A);
    Force->SetBody2(B);
    Force->SetAttachmentPoint(2, 1, "3");
    Force->SetAttachmentPoint(2, 2, "4");
    Force->BipolarForce->SetForceType(model::sftLinear);
    Model.BFrcList.Add(Force);
  }
  TBFrcForm* MakeForm() {
    auto* form = new TBFrcForm(Editor);
    form->SetBounds(0, 0, 400, 640);
    form->OnPopupMenu = [](ui::TPopupMenu*) {};
    form->ReplaceData(&Model.BFrcList);
    return form;
  }
  // A torque "sTrq1" from body A (to Body2 when given) and the torque form
  // showing the model's torques.
  model::TSTrq* AddTorque(model::TBody* Body2) {
    auto* torque = new model::TSTrq(&Model);
    torque->SetName("sTrq1");
    torque->SetBody1(A);
    if (Body2) torque->SetBody2(Body2);
    Model.STrqList.Add(torque);
    return torque;
  }
  forms::TsTrqForm* MakeTorqueForm() {
    auto* form = new forms::TsTrqForm(Editor);
    form->SetBounds(0, 0, 400, 640);
    form->OnPopupMenu = [](ui::TPopupMenu*) {};
    form->ReplaceData(&Model.STrqList);
    return form;
  }
  model::TBFrc* Force = nullptr;
  TIconEditor* Icons = nullptr;
};

TEST_F(BFrcFormTest, TheLawOfTheShownForceIsEditedInTheEmbeddedChooser) {
  TBFrcForm* form = MakeForm();
  ASSERT_EQ(form->cData(), Force);
  EXPECT_EQ(form->ScalarForceForm->cData(), Force->BipolarForce);
  EXPECT_EQ(form->ScalarForceForm->OwnerForm, form);
  EXPECT_EQ(form->ScalarForceForm->PanelData->Parent(), form->PanelForData);
  EXPECT_EQ(form->ScalarForceForm->cbForceType->ItemIndex(), int(model::sftLinear));
  EXPECT_FALSE(form->cbElementTypeEx->Visible());
  auto* lin = dynamic_cast<forms::TBFrcLinForm*>(form->ScalarForceForm->CurrentForm);
  ASSERT_NE(lin, nullptr);
  // A stiffness typed into the law form reaches the element's record.
  lin->edExprEnter(lin->Edit("edC"));
  lin->Edit("edC")->SetText("1500");
  lin->Edit("edC")->OnExit(lin->Edit("edC"));
  EXPECT_EQ(static_cast<model::TBFrcLinear*>(Force->BFrcData())->cStiff, "1500");
  ASSERT_EQ(Editor->Steps.size(), 1u);
  EXPECT_EQ(Editor->Steps[0].Kind, model::meElement);
  EXPECT_NE(Editor->Steps[0].Record.find("with bfrc"), std::string::npos) << "the step holds the element";
  delete form;
}

TEST_F(BFrcFormTest, TheMembersOfAForceListAreChildNodesOfTheForce) {
  TBFrcForm* form = MakeForm();
  form->IdentData = 4;
  form->ScalarForceForm->cbForceType->SelectByUser(model::sftForceList);
  auto* list = dynamic_cast<forms::TBFrcListForm*>(form->ScalarForceForm->CurrentForm);
  ASSERT_NE(list, nullptr);
  // The member takes the old law; its node is the force's child.
  EXPECT_EQ(Editor->TreeCalls.back(), "children 4 0 sbFrc1");
  EXPECT_EQ(list->GetChildType(0), 64);
  // A member's law switch refreshes the children.
  Editor->TreeCalls.clear();
  Messages.Answers.push_back({platform::mrYes, false});
  list->ScalarForceForm->cbForceType->SelectByUser(model::sftFriction);
  EXPECT_NE(std::find(Editor->TreeCalls.begin(), Editor->TreeCalls.end(), "children 4 0 sbFrc1"),
            Editor->TreeCalls.end());
  EXPECT_EQ(list->GetChildType(0), 65);
  // Back to a single law: the children go.
  Editor->TreeCalls.clear();
  Messages.Answers.push_back({platform::mrYes, false});
  form->ScalarForceForm->cbForceType->SelectByUser(model::sftLinear);
  EXPECT_NE(std::find(Editor->TreeCalls.begin(), Editor->TreeCalls.end(), "children 4 0 none"),
            Editor->TreeCalls.end());
  delete form;
}

TEST_F(BFrcFormTest, TheLengthRowShowsTheDistanceOrText728) {
  Force->SetBody2(nullptr);
  TBFrcForm* form = MakeForm();
  EXPECT_TRUE(form->lbLength->Visible());
  EXPECT_EQ(form->lbLength->Caption(), "no length");
  // Every modification refreshes the length.
  Force->SetBody2(B);
  form->SetDataModification(true);
  EXPECT_EQ(form->lbLength->Caption(), "5");
  delete form;
}

// The header's rows (bodies, graphic object, length) stack without one
// covering another, each inside the header; the attachment points show
// their expressions (an empty one stays empty: it stands for 0) and the
// buttons that take a point from the 3D view show their picture.
TEST_F(BFrcFormTest, TheHeaderRowsStackAndTheAttachmentPointsShow) {
  TBFrcForm* form = MakeForm();
  form->Show();
  ui::testing::Settle();
  ASSERT_TRUE(form->Panel1->Visible());
  ASSERT_TRUE(form->PanelForGO->Visible());
  std::vector<ui::TControl*> rows;
  for (int i = 0; i < form->PanelHeader->ControlCount(); ++i)
    if (ui::TControl* c = form->PanelHeader->Controls(i); c->Visible()) rows.push_back(c);
  ASSERT_GE(rows.size(), 4u);  // name, bodies, graphic object, length
  std::sort(rows.begin(), rows.end(), [](ui::TControl* a, ui::TControl* b) { return a->Top() < b->Top(); });
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_GE(rows[i]->Top(), 0) << rows[i]->Name();
    EXPECT_LE(rows[i]->Top() + rows[i]->Height(), form->PanelHeader->Height()) << rows[i]->Name();
    if (i > 0) EXPECT_LE(rows[i - 1]->Top() + rows[i - 1]->Height(), rows[i]->Top()) << rows[i]->Name();
  }
  EXPECT_EQ(rows.back(), form->Panel1);
  EXPECT_GE(form->cbElementGO->Height(), 20);
  EXPECT_EQ(form->edX2->Text(), "3");
  EXPECT_EQ(form->edY2->Text(), "4");
  EXPECT_EQ(form->edX1->Text(), "");
  for (base::TZqEdit* e : {form->edX1, form->edY1, form->edZ1, form->edX2, form->edY2, form->edZ2}) {
    EXPECT_TRUE(e->Showing()) << e->Name();
    EXPECT_GE(e->Width(), 60) << e->Name();
  }
  for (ui::TSpeedButton* b : {form->btnFromImage1, form->btnFromImage2}) {
    EXPECT_TRUE(b->Showing()) << b->Name();
    EXPECT_FALSE(b->IconName().empty()) << b->Name();
  }
  ui::testing::RenderToPng(*form, "forms_bipolar_force_header");
  form->Hide();
  delete form;
}

TEST_F(BFrcFormTest, ALawSwitchMarksTheIconAndTheSameElementKeepsThePanels) {
  TBFrcForm* form = MakeForm();
  const int goTop = form->PanelForGO->Top();
  const int header = form->PanelHeader->Height();
  form->SetCurrentData(Force);
  EXPECT_EQ(form->PanelForGO->Top(), goTop);
  EXPECT_EQ(form->PanelHeader->Height(), header);
  form->SetElementTypeByIndex(model::sftImpact);
  EXPECT_EQ(Force->BipolarForce->ForceType(), model::sftImpact);
  EXPECT_NE(dynamic_cast<forms::TBFrcImpactForm*>(form->ScalarForceForm->CurrentForm), nullptr);
  ASSERT_FALSE(Icons->Icons.empty());
  EXPECT_EQ(Icons->Icons.back(), std::make_pair(0, -1));
  delete form;
}

TEST_F(BFrcFormTest, AScalarTorqueShowsItsAxisFramesAndATorqueLaw) {
  model::TSTrq* torque = AddTorque(B);
  torque->BipolarForce->SetForceType(model::sftLinear);
  forms::TsTrqForm* form = MakeTorqueForm();
  ASSERT_EQ(form->cData(), torque);
  EXPECT_TRUE(form->PageControl->Visible());
  EXPECT_FALSE(form->PanelForPoints->Visible());
  EXPECT_FALSE(form->PanelForGO->Visible());
  EXPECT_EQ(form->PositionForm0->Position(), torque->Position[1]);
  EXPECT_EQ(form->PositionForm1->Position(), torque->Position[2]);
  auto* lin = dynamic_cast<forms::TBFrcLinForm*>(form->ScalarForceForm->CurrentForm);
  ASSERT_NE(lin, nullptr);
  EXPECT_EQ(lin->Formula[0]->Caption(), "T=");
  EXPECT_EQ(lin->Formula[1]->Caption(), "T0");
  form->SetLocalListFocus();
  EXPECT_EQ(form->PageControl->ActivePage(), form->tsData);
  EXPECT_EQ(form->PanelForData->Parent(), form->tsData);
  ui::testing::RenderToPng(*form, "forms_scalar_torque");
  delete form;
}

TEST_F(BFrcFormTest, APickOfATorqueSetsTheBodyOfThePageShown) {
  model::TSTrq* torque = AddTorque(nullptr);
  forms::TsTrqForm* form = MakeTorqueForm();
  ASSERT_EQ(form->cData(), torque);
  EXPECT_EQ(form->PageControl->ActivePage(), form->tsPosition);
  EXPECT_EQ(form->pcPosition->ActivePage(), form->tsBody1);
  model::TBody* c = Model.AddBody("C");
  model::TZQ3DPoint point(&Model);
  point.SetParent(c);
  // The page of body 2 shows: the pick makes C body 2, whichever position
  // form reports it, also when the torque had no body 2.
  ASSERT_EQ(torque->Body2(), nullptr);
  form->pcPosition->SetActivePage(form->tsBody2);
  ASSERT_TRUE(bool(form->PositionForm0->OnSelectionEx));
  form->PositionForm0->OnSelectionEx(&point);
  EXPECT_EQ(torque->Body2(), c);
  EXPECT_EQ(torque->Body1(), A);
  EXPECT_EQ(form->ceBody2->Text(), Model.GetElementFullName(c, false));
  form->pcPosition->SetActivePage(form->tsBody1);
  model::TZQ3DPoint other(&Model);
  other.SetParent(B);
  form->PositionForm1->OnSelectionEx(&other);
  EXPECT_EQ(torque->Body1(), B);
  EXPECT_EQ(form->ceBody1->Text(), Model.GetElementFullName(B, false));
  // A pick of no body's point changes nothing.
  model::TZQ3DPoint loose(&Model);
  form->PositionForm1->OnSelectionEx(&loose);
  EXPECT_EQ(torque->Body1(), B);
  delete form;
}

}  // namespace
}  // namespace zq::testing
