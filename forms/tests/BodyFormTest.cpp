// The body form and its rigid body sub-form: inertia computed from a
// picture, the refusals of automatic inertia, the picture combo after the
// picture went, the parallel-Park coordinate type, the own joint of added
// and copied bodies, the position page, bodies of no kind, the point table,
// and the added-mass dialog.

#include <cmath>

#include "forms/bodies/AddedMassForm.h"
#include "forms/bodies/BodyForm.h"
#include "forms/bodies/RigidBodyForm.h"
#include "forms/tests/GraphicFormsTestSupport.h"
#include "model/bodies/RigidBodyData.h"
#include "platform/rtl/Numbers.h"

namespace zq::testing {
namespace {

using graphics::TGrElementKind;
using model::TBody;

class BodyFormTest : public GraphicFormsTest {
 protected:
  forms::TBodyForm* MakeBodyForm(TBody* Body) {
    auto* form = new forms::TBodyForm(Editor);
    form->SetBounds(0, 0, 400, 680);
    form->OnPopupMenu = [this](ui::TPopupMenu* m) { Popups.push_back(m->Name()); };
    form->ReplaceData(&Model.BodyList);
    form->SetActiveData(Model.BodyList.IndexOf(Body));
    if (forms::TRigidBodyForm* rb = form->BodyDataForm())
      rb->OnPopupMenu = [this](ui::TPopupMenu* m) { Popups.push_back(m->Name()); };
    return form;
  }
  // A steel box A x B x C (density 7800) as body A's picture.
  graphics::TGraphicObject* BoxPicture(const char* Sa, const char* Sb, const char* Sc) {
    graphics::TGraphicObject* go = AddGO("Box");
    graphics::TGraphicElement* e = AddGE(go, TGrElementKind::BAR);
    auto& rec = std::get<graphics::IBarRec>(e->inpelem);
    rec.box = {Sa, Sb, Sc};
    e->SetModified(true);
    e->GetDataGraphElem(true);
    A->SetGOIndex(0);
    return go;
  }
  static double Value(const std::string& Text) {
    double v = 0;
    EXPECT_TRUE(TryTextToFloat(Text, v)) << Text;
    return v;
  }
  std::vector<std::string> Popups;
};

TEST_F(BodyFormTest, AutomaticInertiaOfASteelBoxGivesItsClosedFormInReadOnlyGreyEdits) {
  graphics::TGraphicElement* box = BoxPicture("0.1", "0.2", "0.3")->GEList[0];
  forms::TBodyForm* form = MakeBodyForm(A);
  forms::TRigidBodyForm* rb = form->BodyDataForm();
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->comboGO->ItemIndex(), 1);
  EXPECT_FALSE(rb->edMass->ReadOnly());
  rb->cbAutoCalcInertia->SetChecked(true);
  EXPECT_EQ(MessagesShown(), 0);
  model::TRigidBodyData* d = A->BodyData();
  ASSERT_TRUE(d->GetAutoCalcInertia());
  // m = rho a b c; about the centre Ix = m (b^2 + c^2) / 12 and so on; the
  // box stands on its base, so the centre is at half its height.
  const double a = 0.1, b = 0.2, c = 0.3, m = 7800 * a * b * c;
  const double I[3] = {m * (b * b + c * c) / 12, m * (a * a + c * c) / 12, m * (a * a + b * b) / 12};
  EXPECT_NEAR(m, 46.8, 1e-12);
  EXPECT_NEAR(Value(rb->edMass->Text()), m, 1e-9 * m);
  EXPECT_NEAR(Value(rb->edIx->Text()), I[0], 1e-9 * I[0]);
  EXPECT_NEAR(Value(rb->edIy->Text()), I[1], 1e-9 * I[1]);
  EXPECT_NEAR(Value(rb->edIz->Text()), I[2], 1e-9 * I[2]);
  for (base::TZqEdit* e : {rb->edIxy, rb->edIxz, rb->edIyz, rb->edXC, rb->edYC})
    EXPECT_TRUE(e->Text().empty() || std::fabs(Value(e->Text())) < 1e-12) << e->Name() << " " << e->Text();
  EXPECT_NEAR(Value(rb->edZC->Text()), c / 2, 1e-12);
  EXPECT_NEAR(d->nMass, m, 1e-9 * m);
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(d->JMatrix._[k][k], I[k - 1], 1e-9 * I[k - 1]);
  for (base::TZqEdit* e : {rb->edMass, rb->edIx, rb->edIxy, rb->edIxz, rb->edIy, rb->edIyz, rb->edIz, rb->edXC,
                           rb->edYC, rb->edZC}) {
    EXPECT_TRUE(e->ReadOnly()) << e->Name();
    EXPECT_EQ(e->Font().Color(), ui::clGrayText) << e->Name();
  }
  EXPECT_EQ(Steps(), 1u);

  // Every showing computes the data again: a bigger box shows its mass.
  std::get<graphics::IBarRec>(box->inpelem).box[2] = "0.6";
  box->SetModified(true);
  box->GetDataGraphElem(true);
  form->SetActiveData(Model.BodyList.IndexOf(B));
  form->SetActiveData(Model.BodyList.IndexOf(A));
  EXPECT_NEAR(Value(form->BodyDataForm()->edMass->Text()), 2 * m, 1e-9 * m);

  // Switched off, the edits take input again.
  form->BodyDataForm()->cbAutoCalcInertia->SetChecked(false);
  EXPECT_FALSE(d->GetAutoCalcInertia());
  EXPECT_FALSE(form->BodyDataForm()->edMass->ReadOnly());
  EXPECT_EQ(form->BodyDataForm()->edMass->Font().Color(), ui::clWindowText);
  const std::string path = ui::testing::RenderToPng(*form, "forms_body_parameters");
  EXPECT_FALSE(path.empty());
  delete form;
}

TEST_F(BodyFormTest, AutomaticInertiaIsRefusedWithoutPictureOrDensity) {
  forms::TBodyForm* form = MakeBodyForm(A);
  forms::TRigidBodyForm* rb = form->BodyDataForm();
  ASSERT_NE(rb, nullptr);
  // Without picture: 684 with the body's name; Yes offers the pictures,
  // the box stays off whatever the answer.
  for (int answer : {platform::mrYes, platform::mrNo}) {
    Messages.Answers.push_back({answer, false});
    Popups.clear();
    rb->cbAutoCalcInertia->SetChecked(true);
    ASSERT_EQ(Messages.Requests.size(), answer == platform::mrYes ? 1u : 2u);
    EXPECT_EQ(Messages.Requests.back().Text, expr::LocalisedText(684, "A"));
    EXPECT_FALSE(rb->cbAutoCalcInertia->Checked());
    EXPECT_FALSE(A->BodyData()->GetAutoCalcInertia());
    EXPECT_EQ(Popups, answer == platform::mrYes ? std::vector<std::string>{"puGO"} : std::vector<std::string>{});
  }
  // A picture without density: 685.
  graphics::TGraphicObject* go = BoxPicture("0.1", "0.2", "0.3");
  go->GEList[0]->Density = 0;
  form->SetActiveData(Model.BodyList.IndexOf(B));
  form->SetActiveData(Model.BodyList.IndexOf(A));
  rb = form->BodyDataForm();
  Messages.Answers.push_back({platform::mrNo, false});
  rb->cbAutoCalcInertia->SetChecked(true);
  EXPECT_EQ(Messages.Requests.back().Text, expr::LocalisedText(685, "A"));
  EXPECT_FALSE(rb->cbAutoCalcInertia->Checked());
  EXPECT_FALSE(A->BodyData()->GetAutoCalcInertia());
  EXPECT_EQ(Steps(), 0u);
  delete form;
}

TEST_F(BodyFormTest, InertiaEditsStoreAcceptedTextsAndADeletedPictureLeavesItemZero) {
  BoxPicture("0.1", "0.2", "0.3");
  forms::TBodyForm* form = MakeBodyForm(A);
  forms::TRigidBodyForm* rb = form->BodyDataForm();
  Type(rb, rb->edMass, "d*3");
  EXPECT_EQ(A->BodyData()->Inert[0], "d*3");
  EXPECT_NEAR(A->BodyData()->nMass, 6, 1e-12);
  Type(rb, rb->edZC, "0.25");
  EXPECT_EQ(A->BodyData()->GetRCenter(3), "0.25");
  EXPECT_NEAR(A->BodyData()->rCenter[3], 0.25, 1e-15);
  EXPECT_EQ(Steps(), 2u);
  // A refused expression stores nothing.
  Type(rb, rb->edIx, "1+*");
  EXPECT_EQ(A->BodyData()->Inert[1], "");
  EXPECT_EQ(Steps(), 2u);
  // The model tells the form that the picture went.
  ASSERT_TRUE(A->OnImageDelete);
  A->SetGOIndex(-1);
  A->OnImageDelete(A);
  EXPECT_EQ(rb->comboGO->ItemIndex(), 0);
  // Choosing the picture again stores its index.
  rb->comboGO->SelectByUser(1);
  EXPECT_EQ(A->GOIndex(), 0);
  delete form;
}

TEST_F(BodyFormTest, ParkCoordinateTypesOutsideZeroAndTwoToSevenStoreZeroWithMessage2014) {
  forms::TBodyForm* form = MakeBodyForm(A);
  ASSERT_EQ(form->cbPPJointType->Items().Count(), 13);
  struct TCase {
    int chosen, stored;
    bool message;
  } cases[] = {{3, 3, false}, {1, 0, true}, {7, 7, false}, {8, 0, true}, {12, 0, true}, {2, 2, false}};
  size_t messages = 0;
  for (const TCase& c : cases) {
    form->cbPPJointType->SelectByUser(c.chosen);
    EXPECT_EQ(A->ParkPJointType(), c.stored) << c.chosen;
    EXPECT_EQ(form->cbPPJointType->ItemIndex(), c.stored) << c.chosen;
    if (c.message) {
      ++messages;
      ASSERT_EQ(Messages.Requests.size(), messages);
      EXPECT_EQ(Messages.Requests.back().Text, base::LocalisedStrings(2014));
    }
  }
  EXPECT_EQ(Messages.Requests.size(), messages);
  delete form;
}

TEST_F(BodyFormTest, AddedAndCopiedBodiesGetTheirOwnJointNamedAfterThem) {
  forms::TBodyForm* form = MakeBodyForm(A);
  EXPECT_FALSE(form->tbtnAdd->Visible());
  const int before = Model.BodyList.Count();
  form->tbtnAddBodyAndJoint->Click();
  ASSERT_EQ(Model.BodyList.Count(), before + 1);
  TBody* added = Model.BodyList[before];
  ASSERT_NE(added->BodyJoint(), nullptr);
  EXPECT_EQ(added->BodyJoint()->Name(), added->Name());
  EXPECT_EQ(added->BodyJoint()->NDOF(), 6);
  EXPECT_EQ(added->BodyJoint()->Body1(), model::Base0Body);
  // A copy of a body without its own joint gets one as well.
  form->SetActiveData(Model.BodyList.IndexOf(A));
  ASSERT_EQ(A->BodyJoint(), nullptr);
  form->tbtnCopy->Click();
  ASSERT_EQ(Model.BodyList.Count(), before + 2);
  TBody* copy = Model.BodyList[before + 1];
  ASSERT_NE(copy->BodyJoint(), nullptr);
  EXPECT_EQ(copy->BodyJoint()->Name(), copy->Name());
  delete form;
}

TEST_F(BodyFormTest, PositionPageEditsTheOwnJointAndIsReadOnlyWithoutOne) {
  forms::TBodyForm* form = MakeBodyForm(A);
  // Without own joint the page is there, its controls read-only.
  EXPECT_TRUE(form->tsPosition->TabVisible());
  EXPECT_TRUE(form->edTranslX->ReadOnly());
  EXPECT_FALSE(form->seAngle1->Enabled());
  EXPECT_FALSE(form->rgInternalDOF->Visible());

  form->tbtnAddBodyAndJoint->Click();
  TBody* body = Model.BodyList[Model.BodyList.Count() - 1];
  EXPECT_FALSE(form->edTranslX->ReadOnly());
  EXPECT_TRUE(form->rgInternalDOF->Visible());
  EXPECT_EQ(form->rgInternalDOF->ItemIndex(), 0);
  const size_t steps = Steps();
  Type(form, form->edTranslY, "0.5");
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_NEAR(body->Position[2], 0.5, 1e-12);
  // Angles in the shared sequence, taken from the spin edits' own input.
  form->cbAngleTypes->SelectByUser(1);
  EXPECT_EQ(forms::BodyAngleSequence(), 1);
  form->seAngle3->SetValue(30);
  uint16_t key = ui::VK_RETURN;
  form->SpinEditKeyDown(form->seAngle3, key, {});
  EXPECT_EQ(Steps(), steps + 2);
  // A turn of 30 degrees about z.
  auto expectTurn = [&] {
    EXPECT_NEAR(body->Orientation._[1][1], std::cos(M_PI / 6), 1e-12);
    EXPECT_NEAR(std::fabs(body->Orientation._[1][2]), std::sin(M_PI / 6), 1e-12);
    EXPECT_NEAR(body->Orientation._[3][3], 1, 1e-12);
    double a1 = 0, a2 = 0, a3 = 0;
    body->Orientation.GetAngles(1, a1, a2, a3);
    EXPECT_NEAR(a3 * 180 / M_PI, 30, 1e-9);
  };
  expectTurn();
  // Typed without Enter the angle changes nothing.
  form->seAngle3->SetValue(60);
  expectTurn();
  // No freedom: the own joint's six coordinates are switched off.
  form->rgInternalDOF->SetItemIndex(1);
  if (form->rgInternalDOF->OnClick) form->rgInternalDOF->OnClick(form->rgInternalDOF);
  EXPECT_EQ(body->BodyJoint()->NDOF(), 0);
  EXPECT_EQ(body->BodyJoint()->UserWeight, 0);
  EXPECT_TRUE(form->edTranslX->ReadOnly());
  form->PageControl1->SetActivePage(form->tsPosition);
  const std::string path = ui::testing::RenderToPng(*form, "forms_body_position");
  EXPECT_FALSE(path.empty());
  delete form;
}

TEST_F(BodyFormTest, ABodyOfNoKindShowsNoInertiaSubForm) {
  B->SetBodyType(model::bdNoType);
  forms::TBodyForm* form = MakeBodyForm(A);
  EXPECT_NE(form->BodyDataForm(), nullptr);
  form->SetActiveData(Model.BodyList.IndexOf(B));
  EXPECT_EQ(form->BodyDataForm(), nullptr);
  EXPECT_EQ(form->OldType, -1);
  form->SetActiveData(Model.BodyList.IndexOf(A));
  ASSERT_NE(form->BodyDataForm(), nullptr);
  EXPECT_EQ(form->BodyDataForm()->Body(), A);
  delete form;
}

TEST_F(BodyFormTest, PointTableAddsCopiesEditsAndDeletesPoints) {
  forms::TBodyForm* form = MakeBodyForm(A);
  EXPECT_TRUE(form->PanelNoPoints->Visible());
  EXPECT_FALSE(form->tbtnDeletePoint->Enabled());
  form->tbtnAddPoint->Click();
  ASSERT_EQ(A->Points.Count(), 1);
  EXPECT_EQ(A->Points[0]->Parent(), A);
  EXPECT_TRUE(form->StringGrid->Visible());
  form->StringGrid->SetCells(1, 1, "d");
  form->StringGrid->SetCells(3, 1, " 0.5 ");
  form->ApplyConstStringGridData();
  EXPECT_EQ(A->Points[0]->GetPoint(1), "d");
  EXPECT_EQ(A->Points[0]->GetPoint(3), " 0.5 ");
  form->StringGrid->SetRow(1);
  form->tbtnCopyPoint->Click();
  ASSERT_EQ(A->Points.Count(), 2);
  EXPECT_EQ(A->Points[1]->GetPoint(1), "d");
  EXPECT_NE(A->Points[1]->Name(), A->Points[0]->Name());
  form->PageControl1->SetActivePage(form->tsPoints);
  const std::string path = ui::testing::RenderToPng(*form, "forms_body_points");
  EXPECT_FALSE(path.empty());
  form->StringGrid->SetRow(1);
  form->tbtnDeletePoint->Click();
  ASSERT_EQ(A->Points.Count(), 1);
  EXPECT_EQ(form->StringGrid->Cells(1, 1), "d");
  for (ui::TTabSheet* page : {form->TabSheet3, form->tsVectors, form->ts3DContact}) {
    form->PageControl1->SetActivePage(page);
    EXPECT_FALSE(ui::testing::RenderToPng(*form, "forms_body_" + page->Name()).empty());
  }
  delete form;
}

// ---------------------------------------------------------------- added masses

class AddedMassFormTest : public BodyFormTest {};

TEST_F(AddedMassFormTest, CancelKeepsTheMatrixAndOkStoresOnlyRealChanges) {
  model::TRigidBodyData* d = A->BodyData();
  d->SetAddedMass(1, 1, "Ma");
  d->SetAddedMass(2, 4, "0.5");
  forms::TBodyForm* form = MakeBodyForm(A);
  forms::TRigidBodyForm* rb = form->BodyDataForm();
  EXPECT_EQ(rb->ceAddedMass->Text(), base::LocalisedStrings(725));
  // Cancelled: nothing stored.
  rb->OnAddedMassDialog = [&](forms::TAddedMassForm* dlg) {
    EXPECT_EQ(dlg->Caption(), base::LocalisedStrings(1599));
    EXPECT_EQ(dlg->Entry(1, 1)->Text(), "Ma");
    EXPECT_EQ(dlg->Entry(2, 1), nullptr) << "only the upper triangle";
    Type(dlg, dlg->Entry(3, 3), "7");
    dlg->btnCancel->Click();
    EXPECT_EQ(dlg->ModalResult(), ui::mrCancel);
  };
  rb->ceAddedMass->ButtonClick();
  EXPECT_EQ(d->GetAddedMass(3, 3), "");
  // Accepted: an entry equal but for case and blanks keeps its text.
  rb->OnAddedMassDialog = [&](forms::TAddedMassForm* dlg) {
    Type(dlg, dlg->Entry(1, 1), "  MA ");
    Type(dlg, dlg->Entry(3, 3), " 7 ");
    Type(dlg, dlg->Entry(6, 6), "d");
    dlg->btnOK->Click();
    EXPECT_EQ(dlg->ModalResult(), ui::mrOk);
  };
  rb->ceAddedMass->ButtonClick();
  EXPECT_EQ(d->GetAddedMass(1, 1), "Ma");
  EXPECT_EQ(d->GetAddedMass(3, 3), "7");
  EXPECT_EQ(d->GetAddedMass(6, 6), "d");
  EXPECT_EQ(d->GetAddedMass(2, 4), "0.5");
  // An emptied matrix shows 722.
  rb->OnAddedMassDialog = [&](forms::TAddedMassForm* dlg) {
    for (int r = 1; r <= 6; ++r)
      for (int c = r; c <= 6; ++c) Type(dlg, dlg->Entry(r, c), "");
    dlg->btnOK->Click();
  };
  rb->ceAddedMass->ButtonClick();
  EXPECT_FALSE(d->AddedMassPresented());
  EXPECT_EQ(rb->ceAddedMass->Text(), base::LocalisedStrings(722));
  delete form;
}

TEST_F(AddedMassFormTest, AnEntryOverTwoHundredFiftyFiveCharactersIsRefusedNotCut) {
  model::TRigidBodyData* d = A->BodyData();
  d->SetAddedMass(2, 2, "2.5");
  forms::TBodyForm* form = MakeBodyForm(A);
  forms::TRigidBodyForm* rb = form->BodyDataForm();
  std::string longText = "1";
  while (longText.size() <= 256) longText += "+1";
  rb->OnAddedMassDialog = [&](forms::TAddedMassForm* dlg) {
    Type(dlg, dlg->Entry(2, 2), longText);
    ASSERT_EQ(MessagesShown(), 1) << Messages.Requests.front().Text;
    EXPECT_EQ(Messages.Requests[0].Text, base::LocalisedStrings(30090));
    EXPECT_EQ(dlg->Text(2, 2), "2.5");
    // Exactly 255 characters are taken.
    Type(dlg, dlg->Entry(2, 2), longText.substr(0, 255));
    EXPECT_EQ(dlg->Text(2, 2).size(), 255u);
    EXPECT_FALSE(ui::testing::RenderToPng(*dlg, "forms_added_mass").empty());
    dlg->btnOK->Click();
  };
  rb->ceAddedMass->ButtonClick();
  EXPECT_EQ(d->GetAddedMass(2, 2), longText.substr(0, 255));
  delete form;
}

// The go-to menu: a body without picture is offered "Создать ГО" with the
// thirteen element kinds, which makes its picture; the element submenus
// select their element where it stands in its list when chosen.
TEST_F(BodyFormTest, TheGoToMenuCreatesAPictureAndFindsElementsWhereTheyAreNow) {
  forms::TBodyForm* form = MakeBodyForm(A);
  form->btnAdjustedJointClick(form->btnAdjustedJoint);
  EXPECT_EQ(Popups, std::vector<std::string>{"AdjestedJointPopUp"});
  ASSERT_TRUE(form->miCreateGO->Visible());
  EXPECT_FALSE(form->miGO->Visible());
  ASSERT_EQ(form->miCreateGO->Count(), 13);
  const int texts[13] = {1292, 1293, 1294, 1295, 1296, 1297, 1298, 1299, 1300, 1301, 1453, 1454, 1302};
  for (int k = 0; k < 13; ++k) {
    EXPECT_EQ(form->miCreateGO->Items(k)->Caption(), base::LocalisedStrings(texts[k])) << k;
    EXPECT_EQ(form->miCreateGO->Items(k)->Tag, k);
  }
  const int pictures = Model.GOList.Count();
  form->miCreateGO->Items(TGrElementKind::BAR)->Click();
  ASSERT_EQ(Model.GOList.Count(), pictures + 1);
  EXPECT_EQ(A->GOIndex(), pictures);
  auto* go = dynamic_cast<graphics::TGraphicObject*>(Model.GOList[pictures]);
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->Name(), "A");
  ASSERT_EQ(go->GEList.Count(), 1);
  EXPECT_EQ(go->GEList[0]->GrElementType(), TGrElementKind::BAR);
  EXPECT_EQ(Editor->TreeCalls.back(), "add 2 A");
  EXPECT_EQ(Steps(), 1u);
  form->btnAdjustedJointClick(form->btnAdjustedJoint);
  EXPECT_FALSE(form->miCreateGO->Visible());
  EXPECT_TRUE(form->miGO->Visible());

  // J1 is the only joint of A; a joint put before it after the menu was
  // filled moves it to place 1.
  ASSERT_EQ(form->miJoints->Count(), 1);
  ui::TMenuItem* j1 = form->miJoints->Items(0);
  auto* other = new model::TJoint(&Model);
  other->SetName("Other");
  Model.JointList.Insert(0, other);
  j1->Click();
  EXPECT_EQ(Editor->TreeCalls.back(), "select 4 1");
  delete form;
}

// The body kind: the rigid body of a body of kind 1-4 asks nothing; another
// kind is asked with 618, Cancel keeps the kind and its inertia page.
TEST_F(BodyFormTest, AnotherBodyKindIsAskedWith618) {
  forms::TBodyForm* form = MakeBodyForm(A);
  ASSERT_NE(form->BodyDataForm(), nullptr);
  ASSERT_EQ(form->cbBodyType->ItemIndex(), 0);
  form->cbBodyType->SelectByUser(0);
  EXPECT_EQ(MessagesShown(), 0);
  Messages.Answers.push_back({platform::mrCancel, false});
  form->cbBodyType->SelectByUser(1);
  ASSERT_EQ(MessagesShown(), 1);
  EXPECT_EQ(Messages.Requests.back().Text, base::LocalisedStrings(618));
  EXPECT_EQ(form->cbBodyType->ItemIndex(), 0);
  EXPECT_NE(form->BodyDataForm(), nullptr);
  Messages.Answers.push_back({platform::mrYes, false});
  form->cbBodyType->SelectByUser(1);
  EXPECT_EQ(MessagesShown(), 2);
  EXPECT_EQ(form->BodyDataForm(), nullptr) << "the flexible kinds have no inertia page";
  delete form;
}

}  // namespace
}  // namespace zq::testing
