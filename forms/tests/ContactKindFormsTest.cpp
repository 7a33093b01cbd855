// The kind forms of sphere, circle and cylinder contacts, of Z-surface
// contacts, of point and point-curve contacts and of points against a
// cylinder with the points-on-circle dialog.

#include <cmath>
#include <filesystem>
#include <random>

#include "forms/contacts/ContactKindForms.h"
#include "forms/tests/ContactFormsTestSupport.h"
#include "model/elements/SpaceCurve.h"
#include "model/forces/ContactOther.h"
#include "model/forces/ContactZSurface.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/Grids.h"

namespace zq::testing {
namespace {

using namespace forms;
using numerics::TVector3;

// Drives the contact kind forms as a user would and checks what reaches the contact element. A
// test shows the form of one kind, then types, clicks or picks an object through the recording
// view, and compares the element's data, the captions and the editor's undo steps. Since each
// change should leave one step, the running step count also shows that repeated or cancelled input
// changes nothing. The circle-point function is tested on its own without a fixture, while its
// dialog is tested both alone and through a replaceable runner that stands in for the modal
// display.
class ContactKindFormsTest : public ContactFormsTest {
 protected:
  // The form works on the editor and on the model's contact list, so it is deleted before the base
  // class tears down. The runner outlives a single test; if it were not emptied here, a later test
  // would run the lambda left behind by this one.
  void TearDown() override {
    delete Form;
    PointsOnCircleRunner() = nullptr;
    ContactFormsTest::TearDown();
  }
  // Closes the form shown before, switches the element to Kind and returns the embedded kind form.
  // EXPECT_NE only records a failure, so a kind form of another class still comes back as null and
  // a caller that loops must check it. Don't use a kind form from an earlier call after calling
  // this again.
  template <class F>
  F* Show(int Kind) {
    delete Form;
    // Keeps the pointer from dangling while the new form is built; TearDown would otherwise delete
    // the old form a second time if building stopped halfway.
    Form = nullptr;
    F* kind = KindForm<F>(Kind, Form);
    EXPECT_NE(kind, nullptr);
    return kind;
  }
  // The curve is appended to the model's list, so in these tests the order of the AddCurve calls
  // gives the row to choose in the curve combo boxes: first curve row 0, second row 1.
  model::TZQCurve* AddCurve(const std::string& Name) {
    auto* c = new model::TZQCurve(&Model);
    c->SetName(Name);
    Model.CurveList.Add(c);
    return c;
  }
  // The outer element form of the latest Show, deleted by this fixture. The pointer that Show
  // returns is the form embedded in it.
  TCFrcForm* Form = nullptr;
};

// Each exit of a kind form stores its own field, and only that, with one
// undo step that holds the element as it was.
TEST_F(ContactKindFormsTest, EachKindFormStoresOneFieldPerExitWithOneStep) {
  // Edit and Stored are functions rather than pointers because the form and the contact data of a
  // case exist only once Show has switched the element to its kind.
  struct TCase {
    int Kind;
    std::function<base::TZqEdit*(TContBasicForm*)> Edit;
    std::string Text;
    std::function<std::string(model::TBasicElement*)> Stored;
  };
  // Centres, radii and functions are kept as text, but the circle normal is kept as numbers.
  // Formatting the number lets both sorts be compared with the typed text: "3" is stored as 3.0
  // and reads back as "3", which also shows that the normal is not scaled to length 1.
  auto num = [](double v) { return FloatToStr(v); };
  const TCase cases[] = {
      {model::ckPlaneSphere, [](TContBasicForm* f) { return static_cast<TcPlaneSphereForm*>(f)->EdSY; }, "0.2",
       [](model::TBasicElement* d) { return static_cast<model::TContPlaneSphere*>(d)->GetCenterPoint(2); }},
      {model::ckPlaneSphere, [](TContBasicForm* f) { return static_cast<TcPlaneSphereForm*>(f)->edSR; }, "0.7",
       [](model::TBasicElement* d) { return static_cast<model::TContPlaneSphere*>(d)->Radius(); }},
      {model::ckPlaneCircle, [](TContBasicForm* f) { return static_cast<TcPlaneCircleForm*>(f)->edCEZ; }, "3",
       [num](model::TBasicElement* d) { return num(static_cast<model::TContPlaneCircle*>(d)->CircleNormal()._[3]); }},
      {model::ckCylinderCircle, [](TContBasicForm* f) { return static_cast<TcCylinderCircleForm*>(f)->edR2; }, "0.4",
       [](model::TBasicElement* d) { return static_cast<model::TContCylinderCircle*>(d)->CylinderRadius(); }},
      {model::ckSphereSphere, [](TContBasicForm* f) { return static_cast<TContSphereSphereForm*>(f)->EdS2Z; }, "5",
       [](model::TBasicElement* d) { return static_cast<model::TContSphereSphere*>(d)->GetCenterPoint2(3); }},
      {model::ckSphereSphere, [](TContBasicForm* f) { return static_cast<TContSphereSphereForm*>(f)->EdS1R; }, "0.1",
       [](model::TBasicElement* d) { return static_cast<model::TContSphereSphere*>(d)->Radius1(); }},
      {model::ckZSphere, [](TContBasicForm* f) { return static_cast<TZContactSphereForm*>(f)->EdSX; }, "1.5",
       [](model::TBasicElement* d) { return static_cast<model::TContZSphere*>(d)->GetCenterPoint(1); }},
      {model::ckZCircle, [](TContBasicForm* f) { return static_cast<TZContactCircleForm*>(f)->edCEY; }, "2",
       [num](model::TBasicElement* d) { return num(static_cast<model::TContZCircle*>(d)->CircleNormal()._[2]); }},
      {model::ckZSphere, [](TContBasicForm* f) { return static_cast<TZContactForm*>(f)->ZGroup->edFunction; },
       "p1*p2", [](model::TBasicElement* d) { return static_cast<model::TContZSphere*>(d)->ContactFunction(); }},
      {model::ckZPoints, [](TContBasicForm* f) { return static_cast<TcZPointForm*>(f)->ZGroup->edFunction; },
       "0.1*p1", [](model::TBasicElement* d) { return static_cast<model::TContZPoints*>(d)->ContactFunction(); }},
      {model::ckPointCurve, [](TContBasicForm* f) { return static_cast<TContPointForm*>(f)->EdZ; }, "-1",
       [](model::TBasicElement* d) { return static_cast<model::TContPoint*>(d)->GetPoint(3); }},
      {model::ckPointsCylinder,
       [](TContBasicForm* f) { return static_cast<TcFrcPointsCylinderForm*>(f)->edCylinderR; }, "0.3",
       [](model::TBasicElement* d) { return static_cast<model::TContPointsCylinder*>(d)->GetRadius(); }},
  };
  for (const TCase& c : cases) {
    auto* kind = Show<TContBasicForm>(c.Kind);
    ASSERT_NE(kind, nullptr) << c.Kind;
    base::TZqEdit* edit = c.Edit(kind);
    SCOPED_TRACE(edit->Name());
    // Drops any step recorded while the form was being built, so that the count below belongs to
    // the typing alone.
    Editor->Steps.clear();
    // Taken after Show, because switching the kind changes the element, and before Type, because
    // the undo step must hold the state just before the edit.
    const std::string before = ElementRecord();
    Type(kind, edit, c.Text);
    EXPECT_EQ(c.Stored(Element->CFrcData()), c.Text);
    // Stops the test here if no step was recorded, as the next line reads the first one.
    ASSERT_EQ(Steps(), 1u);
    EXPECT_EQ(Editor->Steps[0].Record, before);
    // The law parameters stay as they were.
    EXPECT_EQ(Element->ContactData()->f, "0.25");
  }
}

TEST_F(ContactKindFormsTest, TheCircleFormNamesOnlyTheCircle) {
  auto* sphere = Show<TcPlaneSphereForm>(model::ckPlaneSphere);
  EXPECT_EQ(sphere->GBSphere->Caption(), "Sphere (A)");
  EXPECT_EQ(sphere->gbPlane->Caption(), "Plane (B)");
  // Both pick buttons, the plane's and the sphere's, show the pick picture.
  EXPECT_EQ(sphere->btnFromImage1->IconName(), "edit-select");
  EXPECT_EQ(sphere->btnFromImage2->IconName(), "edit-select");
  auto* circle = Show<TcPlaneCircleForm>(model::ckPlaneCircle);
  EXPECT_EQ(circle->GBSphere->Caption(), "Circle (A)");
  EXPECT_EQ(circle->edCEX->Text(), "1");
  // Typing the stored 0 again marks nothing.
  Type(circle, circle->edCEZ, "0");
  // Nothing is cleared in this test, so zero also means that showing the two forms recorded no
  // step.
  EXPECT_EQ(Steps(), 0u);
  Element->SetBody1(nullptr);
  // The body was removed on the element directly, behind the form's back, so the form is filled
  // again to bring its caption up to date. Text 671 then takes the place of the body name.
  circle->ReplaceCurrentData(Element->CFrcData());
  EXPECT_EQ(circle->GBSphere->Caption(), "Circle (" + base::LocalisedStrings(671) + ")");
}

TEST_F(ContactKindFormsTest, APickedVectorGivesTheCircleItsNormalAndCentre) {
  // A third body, as the element already lies between A and B; only a body that is neither of them
  // shows that the pick replaced the first one.
  model::TBody* C = Model.AddBody("C");
  auto* vector = new model::TZQ3dVector(&Model);
  vector->SetParent(C);
  vector->SetPoint(1, "1");
  vector->SetPoint(2, "2");
  vector->SetPoint(3, "3");
  // The direction is set directly, apart from the three point coordinates. The pick has to carry
  // both over: the point becomes the centre, the direction becomes the normal.
  vector->Vector = TVector3(0, 0, -1);
  C->Vectors.Add(vector);
  auto* circle = Show<TcPlaneCircleForm>(model::ckPlaneCircle);
  auto* data = static_cast<model::TContPlaneCircle*>(Element->CFrcData());
  // Arms the pick for the circle. PickObject returns false when no handler is installed, so the
  // assertion on it also proves that this click installed one.
  circle->btnFromImage2->Click();
  EXPECT_TRUE(circle->btnFromImage2->Down());
  EXPECT_FALSE(circle->btnFromImage1->Down());
  ASSERT_TRUE(View->PickObject(vector));
  EXPECT_EQ(data->GetCenterPoint(2), "2");
  EXPECT_EQ(data->CircleNormal()._[3], -1.0);
  EXPECT_EQ(circle->edCEZ->Text(), "-1");
  EXPECT_EQ(Element->Body1(), C) << "the centre's body becomes the first body";
  // -1 means that no pick is awaited: one picked object ends the mode.
  EXPECT_EQ(circle->FromImageMode(), -1);
  // Centre, normal and body change together in a single step, so one undo takes back the whole
  // pick.
  EXPECT_EQ(Steps(), 1u);
}

TEST_F(ContactKindFormsTest, TheCylinderRadiiAndCurves) {
  model::TZQCurve* axis = AddCurve("rail");
  model::TZQCurve* radii = AddCurve("radii");
  auto* cylinder = Show<TcCylinderCircleForm>(model::ckCylinderCircle);
  auto* data = cylinder->Contact();
  EXPECT_EQ(cylinder->gbPlane->Caption(), "Cylinder (B)");
  // Text 722 is shown while no curve is chosen.
  EXPECT_EQ(ComboShownText(cylinder->cbAxisCurveList), base::LocalisedStrings(722));
  EXPECT_TRUE(cylinder->btnContstantRadii->Checked());
  EXPECT_FALSE(cylinder->cbRadiiCurveList->Enabled());
  EXPECT_FALSE(cylinder->rgContactType->Visible());
  // Variable radii without an axis curve: the flag alone.
  cylinder->btnVariableRadii->Click();
  EXPECT_TRUE(data->VariableRadii);
  EXPECT_TRUE(cylinder->cbRadiiCurveList->Enabled());
  EXPECT_FALSE(cylinder->edR2->Enabled());
  // The flag went to the contact data only; with no axis curve chosen yet, the curve in the model
  // must stay untouched.
  EXPECT_FALSE(axis->VariableRadii());
  EXPECT_EQ(Steps(), 1u);
  cylinder->cbAxisCurveList->SelectByUser(0);
  EXPECT_EQ(data->AxisCurve, axis);
  cylinder->cbRadiiCurveList->SelectByUser(1);
  EXPECT_EQ(data->RadiiCurve, radii);
  // With an axis curve chosen, the radii curve is handed on to that curve as well, not just stored
  // in the contact.
  EXPECT_EQ(axis->CylinderRadiiCurve(), radii);
  // Choosing the curve already set changes nothing.
  cylinder->cbAxisCurveList->SelectByUser(0);
  // Three steps so far: the variable radii, the axis curve and the radii curve. Choosing row 0 a
  // second time adds none.
  EXPECT_EQ(Steps(), 3u);
  cylinder->chkVisible->SetChecked(false);
  EXPECT_FALSE(data->Visible);
  EXPECT_EQ(Steps(), 4u);
}

TEST_F(ContactKindFormsTest, PickingTheSecondSphereMakesItsBodyTheSecondBody) {
  model::TBody* C = Model.AddBody("C");
  model::TZQ3DPoint* point = AddPoint(C, "0.5", "0", "-1");
  auto* spheres = Show<TContSphereSphereForm>(model::ckSphereSphere);
  auto* data = spheres->Spheres();
  EXPECT_EQ(spheres->EdS1R->Text(), "0.5");
  EXPECT_EQ(spheres->edS2R->Text(), "0.5");
  spheres->btnFromImage2->Click();
  // The mode tells which button is waiting: the second sphere's button gives 1, and -1 means none.
  EXPECT_EQ(spheres->FromImageMode(), 1);
  // Arming the pick turns full drawing on in the view, and the finished pick turns it off again,
  // as checked below.
  EXPECT_TRUE(View->DrawFull);
  ASSERT_TRUE(View->PickObject(point));
  EXPECT_EQ(Element->Body2(), C);
  EXPECT_EQ(Element->Body1(), A);
  EXPECT_EQ(data->GetCenterPoint2(1), "0.5");
  EXPECT_EQ(data->GetCenterPoint2(3), "-1");
  // The first sphere's centre was never entered and stays an empty text; the pick must write to
  // the second sphere only.
  EXPECT_EQ(data->GetCenterPoint1(1), "");
  EXPECT_EQ(spheres->EdS2Z->Text(), "-1");
  EXPECT_EQ(spheres->FromImageMode(), -1);
  EXPECT_FALSE(View->DrawFull);
  spheres->chkInternal->SetChecked(true);
  EXPECT_TRUE(data->InternalContact);
  // One step for the pick with its body and three coordinates, one for the internal contact box.
  EXPECT_EQ(Steps(), 2u);
}

TEST_F(ContactKindFormsTest, TheZSurfaceDescriptionKinds) {
  auto* z = Show<TZContactSphereForm>(model::ckZSphere);
  // The group holds the Z-surface controls of the form. Its kind buttons are 0 for an expression,
  // 1 for an external function and 2 for a graphic object, and each kind shows its own input
  // field.
  TZSurfaceGroup& g = *z->ZGroup;
  auto* data = static_cast<model::TContZSphere*>(Element->CFrcData());
  EXPECT_EQ(g.gbZContact->Caption(), "Z-surface (B)");
  EXPECT_EQ(z->GBSphere->Caption(), "Sphere (A)");
  EXPECT_TRUE(g.edFunction->Visible());
  EXPECT_FALSE(g.cbPolyhedron->Visible());
  Type(z, g.edFunction, "sin(p1)");
  EXPECT_EQ(data->ContactFunction(), "sin(p1)");
  // The function kind empties the text; back to the expression: empty.
  g.rgFunctionType->Buttons(1)->Click();
  EXPECT_EQ(data->FunctionDescription(), model::fdExternal);
  EXPECT_EQ(data->ContactFunction(), "");
  EXPECT_TRUE(g.edFunctionName->Visible());
  EXPECT_FALSE(g.edFunction->Visible());
  Type(z, g.edFunctionName, "alpha");
  EXPECT_EQ(data->ContactFunction(), "alpha");
  g.rgFunctionType->Buttons(0)->Click();
  EXPECT_EQ(g.edFunction->Text(), "");
  EXPECT_EQ(MessagesShown(), 0);
  // The graphic object at size 1: no warning.
  g.rgFunctionType->Buttons(2)->Click();
  EXPECT_EQ(MessagesShown(), 0);
  EXPECT_TRUE(g.cbPolyhedron->Visible());
  // Row 0 stands for no object, which is why the refresh button beside the list is disabled.
  EXPECT_EQ(g.cbPolyhedron->ItemIndex(), 0);
  EXPECT_FALSE(g.btnPolyhedronZSurfaceRefresh->Enabled());
  // At another size the warning names it, once per choice.
  g.rgFunctionType->Buttons(0)->Click();
  // The expression kind is chosen again before the size changes, so that the next click on the
  // graphic object is a new choice and not a repeat of the present one.
  Model.SetObjectSize(0.001);
  g.rgFunctionType->Buttons(2)->Click();
  // The choice made at size 1 gave no message, so the single one counted here comes from the
  // choice at size 0.001.
  ASSERT_EQ(MessagesShown(), 1);
  EXPECT_EQ(Messages.Requests[0].Text, "The model size is 0.001; a polygonal Z-surface is prepared at size 1.");
}

TEST_F(ContactKindFormsTest, ThePointsFormChoosesTheObjectWithoutAWarning) {
  // The same size that makes the sphere form warn, set before the form is built; the points form
  // must stay silent at it.
  Model.SetObjectSize(0.001);
  auto* points = Show<TcZPointForm>(model::ckZPoints);
  auto* data = static_cast<model::TContZPoints*>(Element->CFrcData());
  EXPECT_FALSE(points->gbPlane->Visible());
  EXPECT_FALSE(points->chkCloseContact->Visible());
  EXPECT_EQ(points->ZGroup->rgFunctionType->Caption(), "Тип описания Z поверхности");
  points->ZGroup->rgFunctionType->Buttons(2)->Click();
  EXPECT_EQ(data->FunctionDescription(), model::fdPolyGO);
  EXPECT_EQ(MessagesShown(), 0);
  EXPECT_EQ(Steps(), 1u);
}

TEST_F(ContactKindFormsTest, TheDeleteKeyInTheObjectListChoosesNoObject) {
  auto* z = Show<TZContactCircleForm>(model::ckZCircle);
  TZSurfaceGroup& g = *z->ZGroup;
  auto* data = static_cast<model::TContZCircle*>(Element->CFrcData());
  EXPECT_FALSE(z->cbNormalDirection->Visible()) << "the normal choice is for graphic objects only";
  g.rgFunctionType->Buttons(2)->Click();
  EXPECT_TRUE(z->cbNormalDirection->Visible());
  // A new contact takes the surface normal. Row 0, chosen next, is the circle's own normal.
  EXPECT_EQ(z->cbNormalDirection->ItemIndex(), int(model::ndSurface));
  z->cbNormalDirection->SelectByUser(0);
  EXPECT_EQ(data->NormalDirection(), model::ndCircle);
  uint16_t key = ui::VK_DELETE;
  z->ComboBoxKeyDown(g.cbPolyhedron, key, {});
  EXPECT_EQ(g.cbPolyhedron->ItemIndex(), 0);
  // No object is row 0 in the list but index -1 in the data, so the two numberings must not be
  // mixed.
  EXPECT_EQ(data->PolyGOIndex(), -1);
  EXPECT_FALSE(g.btnPolyhedronZSurfaceRefresh->Enabled());
  g.rgFunctionType->Buttons(0)->Click();
  EXPECT_FALSE(z->cbNormalDirection->Visible());
}

TEST_F(ContactKindFormsTest, AnOrientedPointGivesTheZCircleItsNormalCentreAndBody) {
  model::TBody* C = Model.AddBody("C");
  auto* oriented = new model::TZQ3dOrientedPoint(&Model);
  oriented->SetParent(C);
  oriented->SetPoint(1, "7");
  // The first turn is about axis 1, x, by 90 degrees. The frame has to be calculated before the
  // pick, since the pick takes the normal from the finished orientation and not from the angles.
  oriented->SetAxis(1, 1);
  oriented->SetAngle(1, 90);
  oriented->CalcOrientation();
  C->OrientedPoints.Add(oriented);
  auto* z = Show<TZContactCircleForm>(model::ckZCircle);
  auto* data = static_cast<model::TContZCircle*>(Element->CFrcData());
  // On this form the first button picks the circle, while on the circle and plane form it is the
  // second.
  z->btnFromImage1->Click();
  ASSERT_TRUE(View->PickObject(oriented));
  // The third axis of a frame turned 90 degrees about x is (0, -1, 0).
  EXPECT_NEAR(data->CircleNormal()._[1], 0, 1e-12);
  // The z axis (0, 0, 1) turned by 90 degrees about x becomes (0, -sin 90, cos 90) = (0, -1, 0).
  // The cosine of a rounded pi/2 is not exactly zero, hence the tolerance.
  EXPECT_NEAR(data->CircleNormal()._[2], -1, 1e-12);
  EXPECT_NEAR(data->CircleNormal()._[3], 0, 1e-12);
  EXPECT_EQ(data->GetCenterPoint(1), "7");
  EXPECT_EQ(Element->Body1(), C);
  EXPECT_EQ(z->FromImageMode(), -1);
}

TEST_F(ContactKindFormsTest, ThePointCurveFormAndItsCurve) {
  model::TZQCurve* curve = AddCurve("track");
  model::TBody* C = Model.AddBody("C");
  model::TZQ3DPoint* point = AddPoint(C, "1", "2", "3");
  auto* pc = Show<TCFrcPointCurveForm>(model::ckPointCurve);
  EXPECT_FALSE(pc->PanelRollingContact->Visible());
  EXPECT_EQ(ComboShownText(pc->cbCurveList), base::LocalisedStrings(722));
  pc->cbCurveList->SelectByUser(0);
  EXPECT_EQ(pc->CFrc()->Curve, curve);
  EXPECT_EQ(Steps(), 1u);
  pc->cbCurveList->SelectByUser(0);
  EXPECT_EQ(Steps(), 1u);
  pc->chkDisableIfOut->SetChecked(true);
  EXPECT_TRUE(pc->CFrc()->DisableIfOut);
  pc->btnFromImage1->Click();
  ASSERT_TRUE(View->PickObject(point));
  EXPECT_EQ(Element->Body1(), C);
  EXPECT_EQ(pc->CFrc()->GetPoint(2), "2");
  EXPECT_EQ(pc->EdY->Text(), "2");
  // Three steps: the curve, the disabling box and the pick. The second choice of the same curve
  // added none.
  EXPECT_EQ(Steps(), 3u);
  // A curve that left the model shows text 722.
  pc->CFrc()->Curve = nullptr;
  pc->ReplaceCurrentData(pc->CFrc());
  EXPECT_EQ(ComboShownText(pc->cbCurveList), base::LocalisedStrings(722));
}

TEST_F(ContactKindFormsTest, ThePointsCylinderAxisKinds) {
  model::TZQCurve* curve = AddCurve("axis");
  auto* cyl = Show<TcFrcPointsCylinderForm>(model::ckPointsCylinder);
  EXPECT_EQ(cyl->gbPlane->Caption(), "Цилиндр (второе тело): B");
  EXPECT_TRUE(cyl->edEx->Enabled());
  EXPECT_FALSE(cyl->cbCurveList->Visible());
  EXPECT_FALSE(cyl->chkCloseContact->Visible());
  EXPECT_TRUE(cyl->chkExternal->Checked());
  // With a curve as the axis, the point and direction fields have no use, so they are disabled and
  // the curve list appears.
  cyl->rgAxisType->Buttons(1)->Click();
  EXPECT_EQ(cyl->Contact->CylinderAxisType, model::catCurve);
  EXPECT_TRUE(cyl->cbCurveList->Visible());
  EXPECT_FALSE(cyl->edX->Enabled());
  EXPECT_FALSE(cyl->edEz->Enabled());
  // Cleared before each change, so that the check after it proves that this very change asked for
  // the redraw and not an earlier one.
  Element->NeedToForcedUpdateGO = false;
  cyl->cbCurveList->SelectByUser(0);
  EXPECT_EQ(cyl->Contact->AxisCurve, curve);
  EXPECT_TRUE(Element->NeedToForcedUpdateGO);
  Element->NeedToForcedUpdateGO = false;
  Type(cyl, cyl->edCylinderR, "0.25");
  EXPECT_TRUE(Element->NeedToForcedUpdateGO);
  cyl->rgAxisType->Buttons(0)->Click();
  EXPECT_TRUE(cyl->edX->Enabled());
  EXPECT_FALSE(cyl->cbCurveList->Visible());
  cyl->chkExternal->SetChecked(false);
  EXPECT_FALSE(cyl->Contact->ExternalContact);
  // Five steps: the axis kind, the curve, the radius, the axis kind back again and the external
  // contact box.
  EXPECT_EQ(Steps(), 5u);
}

// ---------------------------------------------------------------- points on a circle

TEST(PointsOnCircleTest, TheWorkedExamples) {
  std::vector<TVector3> p;
  // For the normal z the first point lies on the +x side of the centre, and the rest follow
  // counter-clockwise in quarter turns.
  ASSERT_TRUE(forms::PointsOnCircle(TVector3(0, 0, 0), TVector3(0, 0, 1), 1, 4, p));
  const TVector3 four[4] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
  ASSERT_EQ(p.size(), 4u);
  for (int i = 0; i < 4; ++i)
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(p[size_t(i)]._[k], four[i]._[k], 1e-15) << i << " " << k;
  const TVector3 c(3, -2, 0.5);
  ASSERT_TRUE(forms::PointsOnCircle(c, TVector3(1, 0, 0), 2, 2, p));
  ASSERT_EQ(p.size(), 2u);
  // For the normal x the first point lies below the centre along z: 0.5 - 2 = -1.5. Half a turn
  // later comes 0.5 + 2 = 2.5, while x and y stay those of the centre.
  const TVector3 two[2] = {{3, -2, -1.5}, {3, -2, 2.5}};
  for (int i = 0; i < 2; ++i)
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(p[size_t(i)]._[k], two[i]._[k], 1e-15) << i << " " << k;
  std::vector<TVector3> q;
  // Only the direction of the normal counts: length 5 gives the same four points as length 1.
  ASSERT_TRUE(forms::PointsOnCircle(TVector3(0, 0, 0), TVector3(0, 0, 5), 1, 4, q));
  for (int i = 0; i < 4; ++i)
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(q[size_t(i)]._[k], four[i]._[k], 1e-15);
  // The vector still holds the two points from above, so the empty result shows that a refused
  // count also clears the output.
  EXPECT_FALSE(forms::PointsOnCircle(c, TVector3(0, 0, 1), 1, 0, p));
  EXPECT_TRUE(p.empty());
}

TEST(PointsOnCircleTest, RandomCirclesHaveEqualCounterClockwiseSteps) {
  // The fixed seed repeats the same circles on each run, so a failure can be reproduced.
  std::mt19937 rng(20261214);
  std::uniform_real_distribution<double> u(-3, 3);
  // Normals along a coordinate axis, or a hair's breadth from one, come first: there a helper
  // vector for the circle's plane can vanish or lose digits, and random normals would hardly ever
  // hit such a case. Their lengths differ from 1 on purpose.
  std::vector<TVector3> normals = {{0, 0, -1}, {0, 0, 1}, {1e-9, 0, -2}, {0, 3, 0}};
  for (int i = 0; i < 40; ++i) normals.push_back(TVector3(u(rng), u(rng), u(rng)));
  for (const TVector3& n : normals) {
    const TVector3 c(u(rng), u(rng), u(rng));
    const double r = 0.1 + std::fabs(u(rng));
    // Gives 3 to 11 points. With at least three, a step is at most 120 degrees; with two it would
    // be 180, where rounding alone decides whether atan2 returns plus or minus pi.
    const int count = 3 + int(rng() % 9);
    std::vector<TVector3> p;
    ASSERT_TRUE(forms::PointsOnCircle(c, n, r, count, p));
    ASSERT_EQ(p.size(), size_t(count));
    const double nl = std::sqrt(n._[1] * n._[1] + n._[2] * n._[2] + n._[3] * n._[3]);
    // The normal is scaled to length 1, because the angle below is right only if the product with
    // e does not stretch the sine part.
    const TVector3 e(n._[1] / nl, n._[2] / nl, n._[3] / nl);
    auto dot = [](const TVector3& a, const TVector3& b) { return a._[1] * b._[1] + a._[2] * b._[2] + a._[3] * b._[3]; };
    auto sub = [](const TVector3& a, const TVector3& b) { return TVector3(a._[1] - b._[1], a._[2] - b._[2], a._[3] - b._[3]); };
    auto cross = [](const TVector3& a, const TVector3& b) {
      return TVector3(a._[2] * b._[3] - a._[3] * b._[2], a._[3] * b._[1] - a._[1] * b._[3],
                      a._[1] * b._[2] - a._[2] * b._[1]);
    };
    for (int i = 0; i < count; ++i) {
      // The remainder leads from the last point back to the first, so the closing step is checked
      // like the others and the circle has no gap.
      const TVector3 a = sub(p[size_t(i)], c), b = sub(p[size_t((i + 1) % count)], c);
      EXPECT_NEAR(std::sqrt(dot(a, a)), r, 1e-12);
      EXPECT_NEAR(dot(a, e), 0, 1e-12);
      // The step from one point to the next turns by 2 pi / n about e.
      const double angle = std::atan2(dot(cross(a, b), e), dot(a, b));
      // The sine part is the cross product along e and the cosine part is the dot product, both
      // scaled by r squared, so r drops out. With 4 points they are r*r and 0, giving pi/2; points
      // running clockwise would give -pi/2 and fail.
      EXPECT_NEAR(angle, 2 * M_PI / count, 1e-9);
    }
  }
}

// Adds a helper that fills the points-on-circle dialog in one call. It is static, so the runner
// lambdas can call it without capturing the test.
class PointsOnCircleDialogTest : public ContactKindFormsTest {
 protected:
  // Fills the dialog's fields in order: centre, normal, radius, count.
  static void Fill(TFEMInputPointsOnCircleForm& D, const std::vector<std::string>& Texts) {
    // The order here fixes the meaning of the texts, and Texts must hold all eight, as the loop
    // reads that many without checking.
    base::TZqEdit* edits[8] = {D.edX, D.edY, D.edZ, D.edEx, D.edEy, D.edEz, D.edCylinderR, D.umedPointsCount};
    for (int i = 0; i < 8; ++i) edits[i]->SetText(Texts[size_t(i)]);
  }
};

TEST_F(PointsOnCircleDialogTest, BadFieldsAreNamedAndKeepTheDialogOpen) {
  TFEMInputPointsOnCircleForm dialog(nullptr);
  // Each case spoils exactly one field of an otherwise good input, so the field named in the
  // message can only be that one. A count is refused when it is negative, zero, far too large or
  // not a number.
  struct TCase {
    std::vector<std::string> Texts;
    std::string Field;
  } cases[] = {{{"0", "0", "0", "0", "0", "1", "1", "-3"}, "Число точек"},
               {{"0", "0", "0", "0", "0", "1", "1", "0"}, "Число точек"},
               {{"0", "0", "0", "0", "0", "1", "1", "1e9"}, "Число точек"},
               {{"0", "0", "0", "0", "0", "1", "1", "many"}, "Число точек"},
               {{"0", "a", "0", "0", "0", "1", "1", "4"}, "Центр"},
               {{"0", "0", "0", "0", "", "1", "1", "4"}, "Нормаль к плоскости"},
               {{"0", "0", "0", "0", "0", "1", "r", "4"}, "Радиус"}};
  for (const TCase& c : cases) {
    // One dialog serves all the cases, so the messages and the modal result are reset each time;
    // the checks would otherwise see what the previous case left.
    Messages.Requests.clear();
    Fill(dialog, c.Texts);
    dialog.SetModalResult(ui::mrNone);
    dialog.btnOK->Click();
    EXPECT_EQ(dialog.ModalResult(), ui::mrNone) << c.Field;
    EXPECT_TRUE(dialog.Points.empty());
    ASSERT_EQ(MessagesShown(), 1);
    // The field name is looked for in its quotes, leaving the rest of the wording free to change.
    EXPECT_NE(Messages.Requests[0].Text.find("\"" + c.Field + "\""), std::string::npos) << Messages.Requests[0].Text;
  }
  Messages.Requests.clear();
  // Blanks around a number are accepted, the normal may have length 2, and a count of 6.9 is cut
  // to 6 and not rounded to 7.
  Fill(dialog, {" 1 ", "2", "3", "0", "0", "2", "0.5", "6.9"});
  dialog.btnOK->Click();
  EXPECT_EQ(dialog.ModalResult(), ui::mrOk);
  EXPECT_EQ(dialog.Points.size(), 6u) << "the count is truncated";
  EXPECT_EQ(MessagesShown(), 0);
  dialog.FormShow(nullptr);
  EXPECT_EQ(dialog.btnCancel->Caption(), "Cancel");
}

TEST_F(PointsOnCircleDialogTest, TheCircleButtonAppendsThePointsAndCancelAddsNothing) {
  auto* cyl = Show<TcFrcPointsCylinderForm>(model::ckPointsCylinder);
  // Puts one point into the list beforehand, so the test can tell appending from replacing: the
  // three circle points must land at indices 1 to 3, four in all.
  cyl->btnAddClick(nullptr);
  // Forgets the step of that added point; the count below is for the circle button alone.
  Editor->Steps.clear();
  // Takes the place of showing the dialog: it fills the fields, presses OK and returns the result
  // as a modal display would.
  PointsOnCircleRunner() = [](TFEMInputPointsOnCircleForm& D) {
    Fill(D, {"0", "0", "1", "0", "0", "1", "2", "3"});
    D.btnOK->Click();
    return D.ModalResult();
  };
  cyl->tbtnGetOnCircle->Click();
  ASSERT_EQ(cyl->Contact->Points.Count(), 4);
  // The first circle point is centre (0, 0, 1) plus radius 2 along x, that is (2, 0, 1).
  EXPECT_EQ(cyl->Contact->Points[1]->GetPoint(1), "2");
  EXPECT_EQ(cyl->Contact->Points[1]->GetPoint(3), "1");
  // cos 120 degrees in up to 15 significant digits.
  EXPECT_EQ(cyl->Contact->Points[2]->GetPoint(1), FloatToStrGeneral(2 * std::cos(2 * M_PI / 3), 15));
  EXPECT_EQ(cyl->Contact->Points[3]->Parent(), cyl->Contact);
  // The grid has a row per point with the same index, and the cursor ends on the last point added.
  // Column 0 holds x, so cell (0, 1) is the x of point 1.
  EXPECT_EQ(cyl->StringGrid->Row(), 3);
  EXPECT_EQ(cyl->StringGrid->Cells(0, 1), "2");
  // All three points share one step, so a single undo removes the whole circle.
  EXPECT_EQ(Steps(), 1u);
  // A cancelled dialog must leave both the points and the undo steps as they are.
  PointsOnCircleRunner() = [](TFEMInputPointsOnCircleForm&) { return int(ui::mrCancel); };
  cyl->tbtnGetOnCircle->Click();
  EXPECT_EQ(cyl->Contact->Points.Count(), 4);
  EXPECT_EQ(Steps(), 1u);
}

TEST_F(ContactKindFormsTest, PicturesOfTheKindForms) {
  const std::pair<int, const char*> kinds[] = {{model::ckPlaneSphere, "sphere_plane"},
                                               {model::ckPlaneCircle, "circle_plane"},
                                               {model::ckSphereSphere, "sphere_sphere"},
                                               {model::ckZPoints, "points_zsurface"},
                                               {model::ckZSphere, "sphere_zsurface"},
                                               {model::ckZCircle, "circle_zsurface"},
                                               {model::ckPointCurve, "point_curve"},
                                               {model::ckCylinderCircle, "circle_cylinder"},
                                               {model::ckPointsCylinder, "points_cylinder"}};
  for (const auto& [kind, name] : kinds) {
    auto* f = Show<TContBasicForm>(kind);
    ASSERT_NE(f, nullptr);
    // The second page is brought to the front so that the picture shows it.
    f->PageControl1->SetActivePage(f->TabSheet2);
    Form->SetCaption(name);
    // The outer form is drawn, so each picture shows the kind form in its place inside the element
    // form.
    const std::string path = ui::testing::RenderToPng(*Form, std::string("forms_contact_") + name);
    ASSERT_FALSE(path.empty());
    // The size check only rules out a nearly empty file; how the form looks is not compared.
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
  }
  TFEMInputPointsOnCircleForm dialog(nullptr);
  // The dialog is drawn without being displayed, so its show handler is called by hand to set the
  // captions.
  dialog.FormShow(nullptr);
  const std::string path = ui::testing::RenderToPng(dialog, "forms_contact_points_on_circle");
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
}

}  // namespace
}  // namespace zq::testing
