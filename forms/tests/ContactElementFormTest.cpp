// The contact element form and the plane form: the kind switch with its
// confirmation, the common law parameters and their exit pattern, body
// captions, the plane point and normal, and picking from the 3D view.

#include <filesystem>

#include "forms/tests/ContactFormsTestSupport.h"
#include "model/forces/ContactOther.h"

namespace zq::testing {
namespace {

using forms::TCFrcForm;
using forms::TContBasicForm;
using forms::TContPlaneForm;

// The kind form is embedded in the element form: its panel is parented into PanelForData, and
// cData() is the very object the element holds, so an edit reaches the element without a copy.
TEST_F(ContactFormsTest, ANewContactShowsTheLawDefaults) {
  TCFrcForm* form = nullptr;
  auto* kind = KindForm<TContBasicForm>(model::ckPlanePoint, form);
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->OwnerForm, form);
  EXPECT_EQ(kind->PanelData->Parent(), form->PanelForData);
  EXPECT_EQ(kind->cData(), Element->CFrcData());
  // Texts are compared as strings, not as numbers, so the letter case of "1E6" and "1e4" matters.
  // The four empty entries are parameters that show no text until one is typed.
  const std::pair<base::TZqEdit*, const char*> expected[] = {
      {kind->edF, "0.25"}, {kind->edF0, "0.3"},       {kind->edC, "1E6"},         {kind->edD, "1e4"},
      {kind->edDelta, "1"}, {kind->edVStar, "0.01"},  {kind->edRoll, ""},         {kind->edSpin, ""},
      {kind->edVStribeck, ""}, {kind->edDissFactor, ""}};
  for (const auto& [edit, text] : expected) EXPECT_EQ(edit->Text(), text) << edit->Name();
  // The list position doubles as the kind number: SelectByUser is given ck constants elsewhere, so
  // the order of the items has to follow those constants.
  EXPECT_EQ(form->cbElementTypeEx->ItemIndex(), 0);
  EXPECT_EQ(form->cbElementTypeEx->Items().Count(), 10);
  EXPECT_EQ(form->cbElementTypeEx->Items()[9], "Points - cylinder");
  EXPECT_FALSE(form->cbElementGO->Visible());
  delete form;
}

TEST_F(ContactFormsTest, EachLawEditStoresItsOwnFieldWithOneStep) {
  TCFrcForm* form = nullptr;
  auto* kind = KindForm<TContBasicForm>(model::ckPlanePoint, form);
  ASSERT_NE(kind, nullptr);
  auto* data = Element->ContactData();
  // Each edit is paired with a pointer into the one contact data object. The pointers stay good
  // because typing changes fields in place; an edit that replaced the data object would leave them
  // dangling.
  struct TCase {
    base::TZqEdit* Edit;
    std::string* Field;
  } cases[] = {{kind->edF, &data->f},          {kind->edF0, &data->F0},          {kind->edC, &data->cStiff},
               {kind->edD, &data->cDiss},      {kind->edRoll, &data->kRoll},     {kind->edSpin, &data->kSpin},
               {kind->edVStribeck, &data->V_Stribeck}, {kind->edDelta, &data->FormFactor},
               {kind->edDissFactor, &data->DissFactor}, {kind->edVStar, &data->vStar}};
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Edit->Name());
    // Taken before typing, because the step has to hold the state that precedes this edit and so
    // includes the edits of the earlier rounds.
    const std::string before = ElementRecord();
    // The text is different in each round, so a value landing in the wrong field shows up: round 1
    // gives "0.17", round 2 "0.27" and round 10 "0.107".
    const std::string text = "0." + std::to_string(++n) + "7";
    Type(kind, c.Edit, text);
    EXPECT_EQ(*c.Field, text);
    // An assertion rather than an expectation: the lines below read Steps.back(), which must not
    // be called on an empty list. The count equals n, so one edit makes exactly one step.
    ASSERT_EQ(Steps(), size_t(n));
    EXPECT_EQ(Editor->Steps.back().Kind, model::meElement);
    EXPECT_EQ(Editor->Steps.back().Record, before) << "the step holds the element as it was";
    EXPECT_EQ(Editor->Steps.back().ControlName, c.Edit->Name());
  }
  // Every other field kept its default.
  EXPECT_EQ(data->f, "0.17");
  // The first and the tenth text. As f still holds the text of round 1, none of the nine later
  // edits wrote into it.
  EXPECT_EQ(data->vStar, "0.107");
  delete form;
}

TEST_F(ContactFormsTest, AnUnchangedTextAnErrorOrABadExpressionStoresNothing) {
  TCFrcForm* form = nullptr;
  auto* kind = KindForm<TContBasicForm>(model::ckPlanePoint, form);
  ASSERT_NE(kind, nullptr);
  auto* data = Element->ContactData();
  // Leaving without a change.
  Type(kind, kind->edF, "0.25");
  // The typed text equals the default already shown, so leaving the edit neither records a step
  // nor marks the model as modified.
  EXPECT_EQ(Steps(), 0u);
  EXPECT_FALSE(Model.Modified());
  // A refused expression: the check reports it, the text is not stored.
  Type(kind, kind->edF, "0.3 +* ");
  EXPECT_EQ(data->f, "0.25");
  EXPECT_EQ(Steps(), 0u);
  EXPECT_GE(MessagesShown(), 1);
  delete form;
}

// A new element has kind -1 and no kind form, so there is no earlier data to lose and the choice
// goes through without a message. It still records one step, like any other change.
TEST_F(ContactFormsTest, TheFirstKindOfANewElementIsTakenWithoutAQuestion) {
  TCFrcForm* form = MakeForm();
  EXPECT_EQ(form->CurrentForm, nullptr);
  EXPECT_EQ(Element->ElementType(), -1);
  form->cbElementTypeEx->SelectByUser(model::ckPlaneSphere);
  EXPECT_EQ(MessagesShown(), 0);
  EXPECT_EQ(Element->ElementType(), model::ckPlaneSphere);
  ASSERT_NE(form->CurrentForm, nullptr);
  EXPECT_EQ(form->CurrentForm->cData(), Element->CFrcData());
  EXPECT_EQ(Steps(), 1u);
  ASSERT_FALSE(View->Icons.empty());
  EXPECT_EQ(View->Icons.back(), std::make_pair(0, -1));
  delete form;
}

TEST_F(ContactFormsTest, AnotherKindAsks720OnceAndNoKeepsDataAndForm) {
  TCFrcForm* form = nullptr;
  auto* kind = KindForm<TContBasicForm>(model::ckPlanePoint, form);
  ASSERT_NE(kind, nullptr);
  // Moves f away from its default of "0.25", so that data kept after No and data built anew after
  // Yes can be told apart.
  Type(kind, kind->edF, "0.5");
  const size_t steps = Steps();
  // The address is kept as well as the record: after No the element must still hold the same
  // object, since the open kind form is bound to it.
  model::TBasicElement* data = Element->CFrcData();
  const std::string before = ElementRecord();

  // The answer is set beforehand because the question is asked and answered inside SelectByUser.
  Answer(platform::mrNo);
  form->cbElementTypeEx->SelectByUser(model::ckSphereSphere);
  ASSERT_EQ(MessagesShown(), 1);
  EXPECT_EQ(Messages.Requests[0].Text, base::LocalisedStrings(720));
  EXPECT_EQ(Element->ElementType(), model::ckPlanePoint);
  EXPECT_EQ(Element->CFrcData(), data);
  EXPECT_EQ(form->CurrentForm, kind);
  // The user's choice had already moved the list to the new kind, so refusing has to put the old
  // position back, or the list and the element would disagree.
  EXPECT_EQ(form->cbElementTypeEx->ItemIndex(), model::ckPlanePoint);
  EXPECT_EQ(ElementRecord(), before);
  EXPECT_EQ(Steps(), steps);

  Answer(platform::mrYes);
  form->cbElementTypeEx->SelectByUser(model::ckSphereSphere);
  EXPECT_EQ(MessagesShown(), 2);
  EXPECT_EQ(Element->ElementType(), model::ckSphereSphere);
  ASSERT_NE(form->CurrentForm, nullptr);
  EXPECT_NE(dynamic_cast<TContBasicForm*>(form->CurrentForm), nullptr);
  // Data and form are both exchanged after Yes. The new form is bound to the new data, and the
  // earlier pointers kind and data are not used from here on.
  EXPECT_EQ(form->CurrentForm->cData(), Element->CFrcData());
  // Nothing of the old data is kept: the new law starts at its defaults.
  EXPECT_EQ(Element->ContactData()->f, "0.25");
  EXPECT_EQ(Steps(), steps + 1);
  // One step covers the whole exchange. Its record was taken after "0.5" was typed, so it holds
  // the old kind together with the edited value.
  EXPECT_EQ(Editor->Steps.back().Record, before);

  // The kind shown changes nothing.
  form->cbElementTypeEx->SelectByUser(model::ckSphereSphere);
  EXPECT_EQ(MessagesShown(), 2);
  EXPECT_EQ(Steps(), steps + 1);
  delete form;
}

// For these kinds CurrentForm stays null although the element has a valid kind, so code that uses
// CurrentForm must allow for null. The body fields of the outer form are filled in all the same.
TEST_F(ContactFormsTest, KindsWithoutAFormShowTheTwoBodyPartOnly) {
  for (int kind : {model::ckPointSphere, model::ckPointCylinder}) {
    SCOPED_TRACE(kind);
    Element->SetElementType(kind);
    TCFrcForm* form = MakeForm();
    EXPECT_EQ(form->CurrentForm, nullptr);
    EXPECT_EQ(form->ceBody1->Text(), "A");
    delete form;
  }
}

TEST_F(ContactFormsTest, ABodyChosenInTheTreeRenamesTheCaptions) {
  TCFrcForm* form = nullptr;
  auto* plane = KindForm<TContPlaneForm>(model::ckPlanePoint, form);
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(plane->gbPlane->Caption(), "Plane (B)");
  // The handler goes by its sender: called with ceBody2, it directs the next choice in the tree to
  // the second body, although its name mentions the first.
  form->ceBody1ButtonClick(form->ceBody2);
  form->BodyList->ChooseNode(form->BodyList->FindNode("A"));
  EXPECT_EQ(Element->Body2(), A);
  EXPECT_EQ(plane->gbPlane->Caption(), "Plane (A)");
  delete form;
  // Without a second body the caption names text 672.
  Element->SetBody2(nullptr);
  plane = KindForm<TContPlaneForm>(model::ckPlanePoint, form);
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(plane->gbPlane->Caption(), "Plane (" + base::LocalisedStrings(672) + ")");
  delete form;
}

TEST_F(ContactFormsTest, ThePlaneNormalIsStoredAsTyped) {
  TCFrcForm* form = nullptr;
  auto* plane = KindForm<TContPlaneForm>(model::ckPlanePoint, form);
  ASSERT_NE(plane, nullptr);
  auto* data = dynamic_cast<model::TPlaneContact*>(Element->CFrcData());
  EXPECT_EQ(plane->edEz->Text(), "1");
  // The normal is not scaled to unit length: typing 2 gives (0, 0, 2), and binding the data again
  // shows "2". The components are indexed from 1, so _[3] is z.
  Type(plane, plane->edEz, "2");
  EXPECT_EQ(data->PlaneNormal()._[1], 0.0);
  EXPECT_EQ(data->PlaneNormal()._[2], 0.0);
  EXPECT_EQ(data->PlaneNormal()._[3], 2.0);
  EXPECT_EQ(Steps(), 1u);
  plane->ReplaceCurrentData(data);
  EXPECT_EQ(plane->edEz->Text(), "2");
  // A non-number is refused and the stored normal stays.
  Type(plane, plane->edEx, "abc");
  EXPECT_EQ(data->PlaneNormal()._[1], 0.0);
  EXPECT_EQ(Steps(), 1u);
  // The plane point goes through the setter that evaluates it.
  Type(plane, plane->edY, "0.5*2");
  // The point keeps both forms: the expression text as typed, and its value in nPlanePoint, here
  // 0.5*2 = 1. Both are indexed from 1, so 2 means y.
  EXPECT_EQ(data->GetPlanePoint(2), "0.5*2");
  EXPECT_DOUBLE_EQ(data->nPlanePoint._[2], 1.0);
  EXPECT_EQ(Steps(), 2u);
  delete form;
}

TEST_F(ContactFormsTest, PickingSwitchesWholeModelDrawingOnAndOff) {
  TCFrcForm* form = nullptr;
  auto* plane = KindForm<TContPlaneForm>(model::ckPlanePoint, form);
  ASSERT_NE(plane, nullptr);
  // The pick button shows the pick picture of every other pick button.
  EXPECT_EQ(plane->btnFromImage1->IconName(), "edit-select");
  const int repaints = View->Repaints;
  plane->btnFromImage1->Click();
  // The mode is the number of the active pick button counted from 0, and -1 means that no picking
  // is going on.
  EXPECT_EQ(plane->FromImageMode(), 0);
  EXPECT_TRUE(plane->btnFromImage1->Down());
  EXPECT_TRUE(View->DrawFull);
  EXPECT_EQ(View->PickInstaller, plane);
  EXPECT_EQ(View->Repaints, repaints + 1);
  // A second press ends picking and switches the drawing off.
  plane->btnFromImage1->Click();
  EXPECT_EQ(plane->FromImageMode(), -1);
  EXPECT_FALSE(View->DrawFull);
  EXPECT_FALSE(View->Pick);
  EXPECT_EQ(View->Repaints, repaints + 2);
  // Drawing on before picking: leaving switches it off all the same.
  View->DrawFull = true;
  plane->btnFromImage1->Click();
  EXPECT_TRUE(View->DrawFull);
  plane->btnFromImage1->Click();
  EXPECT_FALSE(View->DrawFull);
  // A new binding ends picking without touching the drawing.
  plane->btnFromImage1->Click();
  // Read after the click, which itself switches the drawing on, so that only switches made by the
  // new binding would be counted.
  const int switches = View->DrawSwitches;
  plane->ReplaceCurrentData(Element->CFrcData());
  EXPECT_EQ(plane->FromImageMode(), -1);
  EXPECT_FALSE(plane->btnFromImage1->Down());
  EXPECT_FALSE(View->Pick);
  EXPECT_EQ(View->DrawSwitches, switches);
  delete form;
}

TEST_F(ContactFormsTest, APickedPointSetsThePlanePointAndAVectorAlsoTheNormal) {
  model::TBody* C = Model.AddBody("C");
  model::TZQ3DPoint* point = AddPoint(C, "1", "2", "3");
  auto* vector = new model::TZQ3dVector(&Model);
  vector->SetParent(C);
  vector->SetPoint(1, "4");
  vector->SetPoint(2, "5");
  vector->SetPoint(3, "6");
  // The direction differs from the initial normal (0, 0, 1), so taking it over is visible in two
  // components: y goes from 0 to 1 and z from 1 to 0.
  vector->Vector = numerics::TVector3(0, 1, 0);
  C->Vectors.Add(vector);
  TCFrcForm* form = nullptr;
  auto* plane = KindForm<TContPlaneForm>(model::ckPlanePoint, form);
  ASSERT_NE(plane, nullptr);
  auto* data = dynamic_cast<model::TPlaneContact*>(Element->CFrcData());

  plane->btnFromImage1->Click();
  ASSERT_TRUE(View->PickObject(point));
  EXPECT_EQ(data->GetPlanePoint(1), "1");
  EXPECT_EQ(data->GetPlanePoint(3), "3");
  EXPECT_EQ(plane->edZ->Text(), "3");
  EXPECT_EQ(data->PlaneNormal()._[3], 1.0) << "a plain point leaves the normal";
  // The pick also makes the owner of the picked point the second body, which renames the body
  // field and the plane caption. Point and body together make a single step.
  EXPECT_EQ(Element->Body2(), C);
  EXPECT_EQ(form->ceBody2->Text(), "C");
  EXPECT_EQ(plane->gbPlane->Caption(), "Plane (C)");
  EXPECT_EQ(plane->FromImageMode(), -1);
  EXPECT_FALSE(View->DrawFull);
  EXPECT_EQ(Steps(), 1u);

  // A successful pick ends picking, so the button has to be pressed again for the next object.
  plane->btnFromImage1->Click();
  ASSERT_TRUE(View->PickObject(vector));
  EXPECT_EQ(data->GetPlanePoint(1), "4");
  EXPECT_EQ(data->PlaneNormal()._[2], 1.0);
  EXPECT_EQ(data->PlaneNormal()._[3], 0.0);
  EXPECT_EQ(plane->edEy->Text(), "1");
  EXPECT_EQ(Steps(), 2u);

  // Something that is no point ends picking and changes nothing.
  plane->btnFromImage1->Click();
  const std::string before = ElementRecord();
  // PickObject answers true for a body as well, so its result does not tell whether the object was
  // used; the unchanged record and step count do.
  ASSERT_TRUE(View->PickObject(C));
  EXPECT_EQ(plane->FromImageMode(), -1);
  EXPECT_EQ(ElementRecord(), before);
  EXPECT_EQ(Steps(), 2u);
  delete form;
}

TEST_F(ContactFormsTest, AFormClosedWhilePickingLeavesNoHandlerInTheView) {
  TCFrcForm* form = nullptr;
  auto* kind = KindForm<forms::TcPlanePointForm>(model::ckPlanePoint, form);
  ASSERT_NE(kind, nullptr);
  // This button installs two handlers in the view, Pick and GetPoint. Both must be gone once the
  // form is destroyed, or the view would call into a deleted object.
  kind->tbtnFromImage2->Click();
  ASSERT_TRUE(View->Pick);
  ASSERT_TRUE(View->GetPoint);
  delete form;
  EXPECT_FALSE(View->Pick);
  EXPECT_FALSE(View->GetPoint);
  // A kind change closes the picking form as well.
  kind = KindForm<forms::TcPlanePointForm>(model::ckPlanePoint, form);
  kind->btnFromImage1->Click();
  ASSERT_TRUE(View->Pick);
  // Without a Yes the old kind form would stay open and its picking would go on.
  Answer(platform::mrYes);
  form->cbElementTypeEx->SelectByUser(model::ckSphereSphere);
  EXPECT_FALSE(View->Pick);
  delete form;
}

TEST_F(ContactFormsTest, PictureOfTheContactElementForm) {
  TCFrcForm* form = nullptr;
  KindForm<TContPlaneForm>(model::ckPlanePoint, form);
  form->SetCaption("Contact element");
  const std::string path = ui::testing::RenderToPng(*form, "forms_contact_element_form");
  // Stops here on an empty path, because file_size throws for a file that does not exist. The size
  // limit only shows that something was written; the picture's content is not compared.
  ASSERT_FALSE(path.empty());
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
  delete form;
}

}  // namespace
}  // namespace zq::testing
