// The kind forms of the contact element form beside points against a
// plane, and the dialog that puts points on a circle.

#include "forms/contacts/ContactKindForms.h"

#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "expr/IdentifierNames.h"
#include "forms/joints/FormControls.h"
#include "forms/contacts/ParametricContactForms.h"
#include "expr/Interpreter.h"
#include "model/bodies/Body.h"
#include "model/elements/SpaceCurve.h"
#include "model/forces/ContactOther.h"
#include "model/forces/ContactPlane.h"
#include "model/forces/ContactPoints.h"
#include "model/forces/ContactZSurface.h"
#include "model/object/ModelGraphicObject.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Grids.h"
#include "platform/ui/ToolBars.h"
#include "forms/forces/KindFormControls.h"

namespace zq::forms {

using controls::Make;

using numerics::TVector3;

namespace {

// Yields a captureless lambda that creates a T for the owner it is given. No form exists until the
// stored factory is called, so registering a kind costs no controls, and the caller needs no
// knowledge of the concrete class.
template <class T>
TDataFormFactory FormOf() {
  return [](ui::TComponent* Owner) -> TDataForm* { return new T(Owner); };
}

// Creates one 22 by 22 toggle button for picking in the image. Tag is the picking mode the button
// stands for: the SelectPointFromImage methods below compare fFromImageMode with these same
// numbers, so a new button needs a tag that they handle.
ui::TSpeedButton* MakePickButton(TContBasicForm* Form, ui::TWinControl* Parent, const std::string& Name, int Tag,
                                 const std::string& Hint, int Left, int Top) {
  auto* b = Make<ui::TSpeedButton>(Form, Parent, Name);
  b->Tag = Tag;
  // A nonzero group index makes a speed button stay down after a click, and AllowAllUp lets a
  // second click release it. Both are needed for the button to switch picking on and off again.
  b->GroupIndex = 1;
  b->AllowAllUp = true;
  b->SetHint(Hint);
  b->ShowHint = true;
  b->SetBounds(Left, Top, 22, 22);
  b->SetIconName("edit-select");
  return b;
}

// The centre and radius edits of a sphere of the first body (a plane or a
// Z-surface sphere; both data classes keep them alike).
struct TSphereEdits {
  // The forms fill this struct by position, as {EdSX, EdSY, EdSZ, edSR}, so the order of the
  // fields must stay X, Y, Z, R.
  base::TZqEdit* X;
  base::TZqEdit* Y;
  base::TZqEdit* Z;
  base::TZqEdit* R;
};

// Works for any data class that offers GetCenterPoint with indexes 1 to 3 and Radius. The values
// are handed over as expressions, not as numbers, so what the user typed stays visible.
template <class S>
void ShowSphere(TContBasicForm& Form, const S& Sphere, const TSphereEdits& E) {
  Form.ShowExpression(E.X, Sphere.GetCenterPoint(1));
  Form.ShowExpression(E.Y, Sphere.GetCenterPoint(2));
  Form.ShowExpression(E.Z, Sphere.GetCenterPoint(3));
  Form.ShowExpression(E.R, Sphere.Radius());
}

// Stores the edit left when it is one of the sphere's (true).
template <class S>
bool StoreSphere(S& Sphere, base::TZqEdit* Edit, const TSphereEdits& E) {
  // The edit's identity selects the one-based coordinate: EdSY, for example, gives 2. Any edit
  // outside the struct leaves the sphere untouched and returns false, which tells the caller not
  // to report a change for it.
  if (Edit == E.X || Edit == E.Y || Edit == E.Z)
    Sphere.SetCenterPoint(Edit == E.X ? 1 : Edit == E.Y ? 2 : 3, Edit->Text());
  else if (Edit == E.R)
    Sphere.SetRadius(Edit->Text());
  else
    return false;
  return true;
}

// Sets a check box, a combo or a radio group without its handler acting.
template <class F>
void Quietly(TDataForm* Form, F Do) {
  // The change handlers of these forms return at once while NewDataInit is set, which keeps a
  // value loaded from the model from being reported as an edit. The former flag is put back rather
  // than cleared, so the helper may be used inside a load that has already set it.
  const bool was = Form->NewDataInit;
  Form->NewDataInit = true;
  Do();
  Form->NewDataInit = was;
}

using kind::KeepRightGap;

}  // namespace

// Fills the table of factories by contact kind. A kind that is to have its own embedded form needs
// an entry here, and the entry must build a form whose SetCurrentData casts to the data class of
// that kind.
void RegisterContactKindForms(TCFrcForm& Form) {
  Form.CFrcForms[model::ckPlanePoint] = FormOf<TcPlanePointForm>();
  Form.CFrcForms[model::ckPlaneSphere] = FormOf<TcPlaneSphereForm>();
  Form.CFrcForms[model::ckPlaneCircle] = FormOf<TcPlaneCircleForm>();
  Form.CFrcForms[model::ckSphereSphere] = FormOf<TContSphereSphereForm>();
  Form.CFrcForms[model::ckZPoints] = FormOf<TcZPointForm>();
  Form.CFrcForms[model::ckZSphere] = FormOf<TZContactSphereForm>();
  Form.CFrcForms[model::ckZCircle] = FormOf<TZContactCircleForm>();
  Form.CFrcForms[model::ckPointCurve] = FormOf<TCFrcPointCurveForm>();
  Form.CFrcForms[model::ckCylinderCircle] = FormOf<TcCylinderCircleForm>();
  Form.CFrcForms[model::ckPointsCylinder] = FormOf<TcFrcPointsCylinderForm>();
  // Kind 11 has no place in the combo; its form is shown for elements that
  // have the kind.
  Form.ParametricForm = FormOf<TParContForm>();
  // The embedded form arrives as a plain TDataForm, so the cast picks out the parametric form.
  // With any other form, or null, the call does nothing.
  Form.ParametricBodyChange = [](TDataForm* Embedded, int Body) {
    if (auto* p = dynamic_cast<TParContForm*>(Embedded)) p->BodyChanched(Body);
  };
}

// ---------------------------------------------------------------- model curves

void FillCurveList(ui::TComboBox* Combo, model::TZQCustomObject* Model) {
  // Names are added in the order of CurveList, so a position in the combo equals the index in the
  // model. ShowCurve and CurveAt depend on that; sorting or filtering the names would make them
  // select the wrong curve. Without a model the combo ends up empty.
  Combo->Items().Clear();
  if (!Model) return;
  for (int i = 0; i < Model->CurveList.Count(); ++i) Combo->Items().Add(Model->CurveList[i]->Name());
}

// Looks the curve up by its address, not by its name, so two curves with equal names are kept
// apart. When there is no curve, no model, or the curve is not in the list, the combo shows string
// 722 in place of a selected item.
void ShowCurve(ui::TComboBox* Combo, model::TZQCustomObject* Model, const model::TZQCurve* Curve) {
  int at = -1;
  if (Model && Curve)
    for (int i = 0; i < Model->CurveList.Count(); ++i)
      if (Model->CurveList[i] == Curve) at = i;
  if (at >= 0)
    Combo->SetItemIndex(at);
  else
    SetComboShownText(Combo, base::LocalisedStrings(722));
}

// Turns a combo position back into a curve. With three curves, positions 0 to 2 give a curve,
// while -1 (nothing selected) and 3 give null. The change handlers take null as "nothing to
// store".
model::TZQCurve* CurveAt(model::TZQCustomObject* Model, int Index) {
  if (!Model || Index < 0 || Index >= Model->CurveList.Count()) return nullptr;
  return Model->CurveList[Index];
}

// ---------------------------------------------------------------- a sphere against the plane

TcPlaneSphereForm::TcPlaneSphereForm(ui::TComponent* Owner) : TContPlaneForm(Owner) {
  SetName("cPlaneSphereForm");
  GBSphere = MakeGroup(TabSheet2, "GBSphere", "Сфера (первое тело)", 104);
  // The sphere's group goes above the plane.
  GBSphere->SetTop(0);
  // Controls aligned to the top are stacked by their Top value, so the plane's group is moved just
  // past the sphere's. With the sphere's top at 0 and a height of 104 this gives 105.
  gbPlane->SetTop(GBSphere->Top() + GBSphere->Height() + 1);
  lbCenter = MakeLabel(GBSphere, "lbCenter", "Центр:", 8, 18);
  // The tag 1 separates this button from btnFromImage1 of the base form; both go through the same
  // click handler. In mode 1 the pick sets the sphere's centre, and in other modes it is left to
  // the plane form.
  btnFromImage2 = MakePickButton(this, GBSphere, "btnFromImage2", 1, "Определить по графическому образу", 100, 14);
  btnFromImage2->OnClick = [this](TObject* s) { Guarded([&] { btnFromImage1Click(s); }); };
  EdSX = MakeEdit(GBSphere, "EdSX", 14, 8, 36, 100);
  EdSY = MakeEdit(GBSphere, "EdSY", 15, 112, 36, 100);
  EdSZ = MakeEdit(GBSphere, "EdSZ", 16, 216, 36, 100);
  lbRadius = MakeLabel(GBSphere, "lbRadius", "Радиус:", 8, 66);
  edSR = MakeEdit(GBSphere, "edSR", 17, 112, 62, 204);
  // Assigning OnResize replaces whatever handler the tab sheet had, so TabSheet2Resize calls the
  // base method itself to keep the plane's own fields laid out.
  TabSheet2->OnResize = [this](TObject* s) { TabSheet2Resize(s); };
}

void TcPlaneSphereForm::TabSheet2Resize(TObject* Sender) {
  TContPlaneForm::TabSheet2Resize(Sender);
  const int w = GBSphere->ClientWidth();
  AlignHorz3(w, EdSX, EdSY, EdSZ);
  AlignHorz1(w, 2, edSR);
}

// The inherited call comes first because the cast below reads fData. If the element is not a plane
// and sphere contact, the sphere's fields are left as they are.
void TcPlaneSphereForm::SetCurrentData(model::TBasicElement* Value) {
  TContPlaneForm::SetCurrentData(Value);
  auto* s = dynamic_cast<model::TContPlaneSphere*>(fData);
  if (!s) return;
  ShowSphere(*this, *s, {EdSX, EdSY, EdSZ, edSR});
  StopPickingQuietly(btnFromImage1, btnFromImage2);
}

// Three conditions must hold before a change is reported: AcceptedExit returned the edit, the data
// has a sphere, and the edit is one of the sphere's four. Exits from the plane's edits fall
// through here, having been offered to the inherited handler.
void TcPlaneSphereForm::edConstExprExit(TObject* Sender) {
  TContPlaneForm::edConstExprExit(Sender);
  base::TZqEdit* e = AcceptedExit(Sender);
  auto* s = dynamic_cast<model::TContPlaneSphere*>(fData);
  if (e && s && StoreSphere(*s, e, {EdSX, EdSY, EdSZ, edSR})) Modified(e);
}

void TcPlaneSphereForm::BodyChanged(model::TBasicElement* Sender) {
  TContPlaneForm::BodyChanged(Sender);
  // Compares the exact class, not the inheritance, so this caption is set for the sphere form
  // alone. The circle form derives from it and writes its own caption after calling this method.
  if (ClassType() == TcPlaneSphereForm::StaticClass())
    GBSphere->SetCaption(expr::LocalisedText(678, BodyName(1)));
}

// The callback passed on here closes the loop: a picked object comes back to SelectPointFromImage,
// which ends by calling this method with -1.
void TcPlaneSphereForm::SetFromImageMode(int Mode) {
  SwitchPicking(Mode, btnFromImage1, btnFromImage2, [this](TObject* Picked) { SelectPointFromImage(Picked); });
}

// Handles one picked object. In mode 1 a picked point supplies its body and three coordinate
// expressions to the sphere; otherwise the plane form takes the pick.
void TcPlaneSphereForm::SelectPointFromImage(TObject* Picked) {
  if (fFromImageMode != 1) {
    TContPlaneForm::SelectPointFromImage(Picked);
    return;
  }
  auto* point = dynamic_cast<model::TZQ3DPoint*>(Picked);
  auto* s = dynamic_cast<model::TContPlaneSphere*>(fData);
  if (point && s) {
    TakeIdentifiers(point);
    TakeBody(point, 1);
    base::TZqEdit* edits[3] = {EdSX, EdSY, EdSZ};
    // Point coordinates are numbered from 1 and the array from 0, hence k - 1. The edits are
    // filled here because this path does not reload the element into the form.
    for (int k = 1; k <= 3; ++k) ShowExpression(edits[k - 1], point->GetPoint(k));
    for (int k = 1; k <= 3; ++k) s->SetCenterPoint(k, point->GetPoint(k));
    DrawElementOnly();
    // One report covers the three coordinates, so a pick counts as one change. EdSX merely stands
    // for the group.
    Modified(EdSX);
  }
  // Picking ends after one object in this mode, even when the object was not a point and nothing
  // was stored.
  SetFromImageMode(-1);
}

// ---------------------------------------------------------------- a circle against the plane

TcPlaneCircleForm::TcPlaneCircleForm(ui::TComponent* Owner) : TcPlaneSphereForm(Owner) {
  SetName("cPlaneCircleForm");
  // Makes room for the normal, whose edits start at 110 in the group and would not fit in the
  // sphere form's height of 104.
  GBSphere->SetHeight(148);
  lbCircleNormal = MakeLabel(GBSphere, "lbCircleNormal", "Нормаль:", 8, 92);
  // The tags 4, 5 and 6 are read in edNumericExprExit, where subtracting 3 gives the components 1,
  // 2 and 3. Renumbering them would store values in the wrong component.
  edCEX = MakeEdit(GBSphere, "edCEX", 4, 8, 110, 100, base::etNumeric);
  edCEY = MakeEdit(GBSphere, "edCEY", 5, 112, 110, 100, base::etNumeric);
  edCEZ = MakeEdit(GBSphere, "edCEZ", 6, 216, 110, 100, base::etNumeric);
  gbPlane->SetCaption("");
  // The normal's three fields share the group's width like the centre's.
  TabSheet2->OnResize = [this](TObject* s) {
    TabSheet2Resize(s);
    AlignHorz3(GBSphere->ClientWidth(), edCEX, edCEY, edCEZ);
  };
}

void TcPlaneCircleForm::SetCurrentData(model::TBasicElement* Value) {
  TcPlaneSphereForm::SetCurrentData(Value);
  if (auto* c = dynamic_cast<model::TContPlaneCircle*>(fData)) ShowVector(edCEX, edCEY, edCEZ, c->CircleNormal(), 4);
}

// Stores one component of the circle's normal as a number. Text that does not parse is ignored and
// the model keeps its former value. The normal is stored as entered; nothing here scales it to
// unit length.
void TcPlaneCircleForm::edNumericExprExit(TObject* Sender) {
  TcPlaneSphereForm::edNumericExprExit(Sender);
  base::TZqEdit* e = AcceptedExit(Sender);
  auto* c = dynamic_cast<model::TContPlaneCircle*>(fData);
  if (!e || !c || (e != edCEX && e != edCEY && e != edCEZ)) return;
  double v = 0;
  if (!TryTextToFloat(Trim(e->Text()), v)) return;
  // For edCEY, with tag 5, this gives component 2.
  const int k = int(e->Tag) - 3;
  // Leaving the field without a new value must not mark the element as changed, so an equal number
  // returns before Modified.
  if (v == c->GetCircleNormalComponent(k)) return;
  c->SetCircleNormalComponent(k, v);
  Modified(e);
}

// The inherited method skips its sphere caption because the class differs, and the circle's
// caption is set here. The cylinder form inherits this behaviour for its first body.
void TcPlaneCircleForm::BodyChanged(model::TBasicElement* Sender) {
  TcPlaneSphereForm::BodyChanged(Sender);
  GBSphere->SetCaption(expr::LocalisedText(679, BodyName(1)));
}

// The direction is taken before the inherited call because that call finishes with
// SetFromImageMode(-1), after which the test for mode 1 could no longer be relied on. The
// inherited method then stores the centre and reports the change for both.
void TcPlaneCircleForm::SelectPointFromImage(TObject* Picked) {
  auto* c = dynamic_cast<model::TContPlaneCircle*>(fData);
  TVector3 direction;
  if (fFromImageMode == 1 && c && PickedDirection(Picked, direction)) {
    c->SetCircleNormal(direction);
    ShowVector(edCEX, edCEY, edCEZ, direction, 8);
  }
  TcPlaneSphereForm::SelectPointFromImage(Picked);
}

// ---------------------------------------------------------------- a circle against a cylinder

TcCylinderCircleForm::TcCylinderCircleForm(ui::TComponent* Owner) : TcPlaneCircleForm(Owner) {
  SetName("cCylinderCircleForm");
  rgContactType = Make<ui::TRadioGroup>(this, TabSheet2, "rgContactType");
  rgContactType->SetCaption("Тип контакта");
  for (const char* item : {"Окружность внутри цилиндра", "Окружность снаружи цилиндра", "Цилиндр внутри окружности"})
    rgContactType->Items().Add(item);
  rgContactType->SetAlign(ui::alTop);
  rgContactType->SetTop(0);
  rgContactType->SetVisible(false);
  GBSphere->SetCaption("Окружность (первое тело)");
  gbPlane->SetCaption("Цилиндр (второе тело)");
  gbPlane->SetHeight(150);
  // The plane's point and normal controls are hidden rather than destroyed, since the base form
  // still holds pointers to them. The casts give the braced list a single element type, without
  // which the loop would not compile.
  for (ui::TControl* c : {static_cast<ui::TControl*>(lbPoint), static_cast<ui::TControl*>(btnFromImage1),
                          static_cast<ui::TControl*>(edX), static_cast<ui::TControl*>(edY),
                          static_cast<ui::TControl*>(edZ), static_cast<ui::TControl*>(lbPlaneNormal),
                          static_cast<ui::TControl*>(edEx), static_cast<ui::TControl*>(edEy),
                          static_cast<ui::TControl*>(edEz)})
    c->SetVisible(false);
  Label3 = MakeLabel(gbPlane, "Label3", "Ось:", 8, 22, 40);
  cbAxisCurveList = Make<ui::TComboBox>(this, gbPlane, "cbAxisCurveList");
  cbAxisCurveList->SetStyle(ui::csDropDownList);
  cbAxisCurveList->SetBounds(112, 18, 204, 22);
  KeepRightGap(cbAxisCurveList);
  cbAxisCurveList->OnChange = [this](TObject* s) { Guarded([&] { cbAxisCurveListChange(s); }); };
  gbCylinderRadii = Make<ui::TGroupBox>(this, gbPlane, "gbCylinderRadii");
  gbCylinderRadii->SetCaption("Радиус");
  gbCylinderRadii->SetBounds(4, 44, 316, 100);
  KeepRightGap(gbCylinderRadii);
  btnContstantRadii = Make<ui::TRadioButton>(this, gbCylinderRadii, "btnContstantRadii");
  btnContstantRadii->SetCaption("Постоянный");
  // The tags tell the two buttons apart in their shared handler: 1 means a variable radius, 0 a
  // constant one.
  btnContstantRadii->Tag = 0;
  btnContstantRadii->SetBounds(8, 18, 120, 20);
  btnVariableRadii = Make<ui::TRadioButton>(this, gbCylinderRadii, "btnVariableRadii");
  btnVariableRadii->SetCaption("Переменный");
  btnVariableRadii->Tag = 1;
  btnVariableRadii->SetBounds(140, 18, 120, 20);
  // Both buttons use one handler, which may be called for a choice that is already in force; it
  // compares with the stored flag and ignores such a call.
  for (ui::TRadioButton* b : {btnContstantRadii, btnVariableRadii})
    b->OnClick = [this](TObject* s) { Guarded([&] { btnRadiiTypeClick(s); }); };
  Label2 = MakeLabel(gbCylinderRadii, "Label2", "Значение:", 8, 46);
  edR2 = MakeEdit(gbCylinderRadii, "edR2", 201, 108, 42, 200);
  KeepRightGap(edR2);
  lbRadiiCurve = MakeLabel(gbCylinderRadii, "lbRadiiCurve", "Кривая:", 8, 72);
  cbRadiiCurveList = Make<ui::TComboBox>(this, gbCylinderRadii, "cbRadiiCurveList");
  cbRadiiCurveList->SetStyle(ui::csDropDownList);
  cbRadiiCurveList->SetBounds(108, 68, 200, 22);
  KeepRightGap(cbRadiiCurveList);
  cbRadiiCurveList->OnChange = [this](TObject* s) { Guarded([&] { cbRadiiCurveListChange(s); }); };
  Label1 = MakeLabel(gbPlane, "Label1", "Высота", 8, 150);
  edH = MakeEdit(gbPlane, "edH", 200, 112, 146, 204);
  Label1->SetVisible(false);
  edH->SetVisible(false);
  chkVisible = MakeCheck(TabSheet2, "chkVisible", "Рисовать цилиндр", [this] { chkVisibleClick(nullptr); });
}

// Casts on every call instead of keeping a pointer, so the result follows fData when another
// element is shown. It is null for an element of another class, and callers must check it.
model::TContCylinderCircle* TcCylinderCircleForm::Contact() const {
  return dynamic_cast<model::TContCylinderCircle*>(fData);
}

// Without a contact this reads as a constant radius.
bool TcCylinderCircleForm::VariableRadii() const { return Contact() && Contact()->VariableRadii; }

// Keeps three things in step: the flag in the model, the pair of radio buttons, and which input is
// enabled. A constant radius enables edR2, a variable one the curve list. The buttons are set
// quietly so that their click handler does not run again for a change already made here.
void TcCylinderCircleForm::SetVariableRadii(bool Value) {
  if (model::TContCylinderCircle* c = Contact()) c->VariableRadii = Value;
  Quietly(this, [&] {
    btnContstantRadii->SetChecked(!Value);
    btnVariableRadii->SetChecked(Value);
  });
  Label2->SetEnabled(!Value);
  edR2->SetEnabled(!Value);
  lbRadiiCurve->SetEnabled(Value);
  cbRadiiCurveList->SetEnabled(Value);
}

void TcCylinderCircleForm::SetCurrentData(model::TBasicElement* Value) {
  TcPlaneCircleForm::SetCurrentData(Value);
  model::TContCylinderCircle* c = Contact();
  if (!c) return;
  Quietly(this, [&] { chkVisible->SetChecked(c->Visible); });
  ShowExpression(edR2, c->CylinderRadius());
  // Both lists are filled together and only while the axis list is empty, so showing further
  // elements in the same form does not refill them. If the model had no curves, the next call
  // tries again.
  if (cbAxisCurveList->Items().Count() == 0) {
    FillCurveList(cbAxisCurveList, fDataOwner);
    FillCurveList(cbRadiiCurveList, fDataOwner);
  }
  // The lists must be filled before this point, because ShowCurve selects an item by its position.
  ShowCurve(cbAxisCurveList, fDataOwner, c->AxisCurve);
  ShowCurve(cbRadiiCurveList, fDataOwner, c->RadiiCurve);
  // Writes back the flag it has just read, which leaves the model unchanged; the call is made for
  // its effect on the radio buttons and the enabled state.
  SetVariableRadii(c->VariableRadii);
}

// Only the radius is handled here. The circle's fields have already been dealt with by the
// inherited handler, so other edits return without a second report.
void TcCylinderCircleForm::edConstExprExit(TObject* Sender) {
  TcPlaneCircleForm::edConstExprExit(Sender);
  base::TZqEdit* e = AcceptedExit(Sender);
  model::TContCylinderCircle* c = Contact();
  if (!e || !c || e != edR2) return;
  c->SetCylinderRadius(e->Text());
  Modified(e);
}

// Replaces the caption of the plane's group, which holds the cylinder here. It runs after the
// inherited call so that this text is the one that remains.
void TcCylinderCircleForm::BodyChanged(model::TBasicElement* Sender) {
  TcPlaneCircleForm::BodyChanged(Sender);
  gbPlane->SetCaption(expr::LocalisedText(1739, BodyName(2)));
}

// Acts on a real user choice only: it leaves when the form is loading data, when there is no
// contact, or when the clicked type is already the stored one.
void TcCylinderCircleForm::btnRadiiTypeClick(TObject* Sender) {
  model::TContCylinderCircle* c = Contact();
  auto* button = dynamic_cast<ui::TComponent*>(Sender);
  if (!c || !button || NewDataInit) return;
  const bool variable = button->Tag == 1;
  if (variable == VariableRadii()) return;
  SetVariableRadii(variable);
  // The axis curve carries its own variable-radius flag. It is changed along with the contact's,
  // otherwise the two would disagree after a click.
  if (c->AxisCurve) c->AxisCurve->SetVariableRadii(variable);
  Modified(dynamic_cast<ui::TControl*>(Sender));
}

// An absent selection gives a null curve and is ignored, so this handler can replace the axis but
// not remove it. Choosing the same curve again is not reported as a change.
void TcCylinderCircleForm::cbAxisCurveListChange(TObject*) {
  model::TContCylinderCircle* c = Contact();
  model::TZQCurve* curve = CurveAt(fDataOwner, cbAxisCurveList->ItemIndex());
  if (!c || NewDataInit || !curve || curve == c->AxisCurve) return;
  c->AxisCurve = curve;
  Modified(cbAxisCurveList);
}

// Stores the radius curve in two places: in the contact, and in the axis curve when there is one.
// A later change to this method has to keep both in step.
void TcCylinderCircleForm::cbRadiiCurveListChange(TObject*) {
  model::TContCylinderCircle* c = Contact();
  model::TZQCurve* curve = CurveAt(fDataOwner, cbRadiiCurveList->ItemIndex());
  if (!c || NewDataInit || !curve || curve == c->RadiiCurve) return;
  c->RadiiCurve = curve;
  if (c->AxisCurve) c->AxisCurve->SetCylinderRadiiCurve(curve);
  Modified(cbRadiiCurveList);
}

// The sender is unused because the check box's callback passes null. Comparing with the stored
// flag keeps a repeated call from reporting a change.
void TcCylinderCircleForm::chkVisibleClick(TObject*) {
  model::TContCylinderCircle* c = Contact();
  if (!c || NewDataInit || chkVisible->Checked() == c->Visible) return;
  c->Visible = chkVisible->Checked();
  Modified(chkVisible);
}

// ---------------------------------------------------------------- two spheres

TContSphereSphereForm::TContSphereSphereForm(ui::TComponent* Owner) : TContBasicForm(Owner) {
  SetName("ContSphereSphereForm");
  chkInternal = MakeCheck(TabSheet1, "chkInternal", "Внутрений контакт", [this] { chkInternalClick(nullptr); });
  // Builds the parts that the two sphere groups have in common and returns the group with its
  // button, so that std::tie can put both into members. The edits are made outside, because their
  // tags differ between the spheres.
  auto group = [this](const std::string& Name, const std::string& Caption, const char* Center, const char* R,
                      const char* Button, int Tag) {
    ui::TGroupBox* g = MakeGroup(TabSheet2, Name, Caption, 96);
    MakeLabel(g, Center, "Центр:", 8, 18);
    MakeLabel(g, R, "Радиус:", 8, 66);
    ui::TSpeedButton* b =
        MakePickButton(this, g, Button, Tag, "Определить центр сферы по графическому образу", 100, 14);
    b->OnClick = [this](TObject* s) { Guarded([&] { btnFromImage1Click(s); }); };
    return std::make_pair(g, b);
  };
  std::tie(GBSphere0, btnFromImage1) = group("GBSphere0", "Первая сфера", "lbCenter1", "lbR1", "btnFromImage1", 0);
  // The tags carry the coordinate number for edConstExprExit: the first sphere's centre uses 11 to
  // 13 with an offset of 10, the second's 15 to 17 with an offset of 14.
  edS1X = MakeEdit(GBSphere0, "edS1X", 11, 8, 36, 100);
  edS1Y = MakeEdit(GBSphere0, "edS1Y", 12, 112, 36, 100);
  edS1Z = MakeEdit(GBSphere0, "edS1Z", 13, 216, 36, 100);
  EdS1R = MakeEdit(GBSphere0, "EdS1R", 14, 112, 62, 204);
  std::tie(GBSphere1, btnFromImage2) = group("GBSphere1", "Вторая сфера", "lbCenter2", "lbR2", "btnFromImage2", 1);
  btnFromImage2->GroupIndex = 2;
  EdS2X = MakeEdit(GBSphere1, "EdS2X", 15, 8, 36, 100);
  EdS2Y = MakeEdit(GBSphere1, "EdS2Y", 16, 112, 36, 100);
  EdS2Z = MakeEdit(GBSphere1, "EdS2Z", 17, 216, 36, 100);
  edS2R = MakeEdit(GBSphere1, "edS2R", 18, 112, 62, 204);
  // Each sphere's fields share its group's width, the radius under the
  // centre's last two.
  TabSheet2->OnResize = [this](TObject*) {
    AlignHorz3(GBSphere0->ClientWidth(), edS1X, edS1Y, edS1Z);
    AlignHorz1(GBSphere0->ClientWidth(), 2, EdS1R);
    AlignHorz3(GBSphere1->ClientWidth(), EdS2X, EdS2Y, EdS2Z);
    AlignHorz1(GBSphere1->ClientWidth(), 2, edS2R);
  };
}

model::TContSphereSphere* TContSphereSphereForm::Spheres() const {
  return dynamic_cast<model::TContSphereSphere*>(fData);
}

// Shows both spheres in one pass, with coordinate k of the model going to array place k - 1. The
// check box is set quietly so that loading does not count as an edit.
void TContSphereSphereForm::SetCurrentData(model::TBasicElement* Value) {
  TContBasicForm::SetCurrentData(Value);
  model::TContSphereSphere* s = Spheres();
  if (!s) return;
  base::TZqEdit* c1[3] = {edS1X, edS1Y, edS1Z};
  base::TZqEdit* c2[3] = {EdS2X, EdS2Y, EdS2Z};
  for (int k = 1; k <= 3; ++k) {
    ShowExpression(c1[k - 1], s->GetCenterPoint1(k));
    ShowExpression(c2[k - 1], s->GetCenterPoint2(k));
  }
  ShowExpression(EdS1R, s->Radius1());
  ShowExpression(edS2R, s->Radius2());
  Quietly(this, [&] { chkInternal->SetChecked(s->InternalContact); });
  BodyChanged(nullptr);
  StopPickingQuietly(btnFromImage1, btnFromImage2);
}

// Sends the edit's text to the matching sphere and quantity. edS1Y has tag 12, and 12 - 10 gives
// coordinate 2 of the first sphere; EdS2Z has tag 17, and 17 - 14 gives coordinate 3 of the
// second. Edits it does not know return before Modified.
void TContSphereSphereForm::edConstExprExit(TObject* Sender) {
  TContBasicForm::edConstExprExit(Sender);
  base::TZqEdit* e = AcceptedExit(Sender);
  model::TContSphereSphere* s = Spheres();
  if (!e || !s) return;
  if (e == edS1X || e == edS1Y || e == edS1Z)
    s->SetCenterPoint1(int(e->Tag) - 10, e->Text());
  else if (e == EdS1R)
    s->SetRadius1(e->Text());
  else if (e == EdS2X || e == EdS2Y || e == EdS2Z)
    s->SetCenterPoint2(int(e->Tag) - 14, e->Text());
  else if (e == edS2R)
    s->SetRadius2(e->Text());
  else
    return;
  Modified(e);
}

// Serves the buttons of both spheres; the sender decides which mode is switched.
void TContSphereSphereForm::btnFromImage1Click(TObject* Sender) { SetFromImageMode(ToggledMode(Sender)); }

void TContSphereSphereForm::SetFromImageMode(int Mode) {
  SwitchPicking(Mode, btnFromImage1, btnFromImage2, [this](TObject* Picked) { SelectPointFromImage(Picked); });
}

void TContSphereSphereForm::SelectPointFromImage(TObject* Picked) {
  auto* point = dynamic_cast<model::TZQ3DPoint*>(Picked);
  model::TContSphereSphere* s = Spheres();
  if (point && s && fFromImageMode >= 0) {
    // The mode is the button's tag, so mode 0 means sphere 1 and mode 1 means sphere 2. The same
    // number selects the body, since sphere 1 belongs to the first body and sphere 2 to the
    // second.
    const int sphere = fFromImageMode + 1;
    TakeIdentifiers(point);
    TakeBody(point, sphere);
    for (int k = 1; k <= 3; ++k) {
      if (sphere == 1)
        s->SetCenterPoint1(k, point->GetPoint(k));
      else
        s->SetCenterPoint2(k, point->GetPoint(k));
    }
    // The coordinates have been written to the model alone, so the contact is handed to the form
    // again instead of filling the edits one by one.
    ReplaceCurrentData(s);
    DrawElementOnly();
    Modified(sphere == 1 ? edS1X : EdS2X);
  }
  // The mode is reset last because the choice of sphere above depends on it. This also runs when
  // the picked object was not a point.
  SetFromImageMode(-1);
}

void TContSphereSphereForm::chkInternalClick(TObject*) {
  model::TContSphereSphere* s = Spheres();
  if (!s || NewDataInit || chkInternal->Checked() == s->InternalContact) return;
  s->InternalContact = chkInternal->Checked();
  Modified(chkInternal);
}

// ---------------------------------------------------------------- the Z-surface description

TZSurfaceGroup::TZSurfaceGroup(TContBasicForm* Form, ui::TWinControl* Parent, bool WarnSize)
    : fForm(Form), fWarnSize(WarnSize) {
  gbZContact = Make<ui::TGroupBox>(Form, Parent, "gbZContact");
  gbZContact->SetCaption("");
  gbZContact->SetAlign(ui::alTop);
  // A very large Top places the group after the other top-aligned controls that already stand on
  // the sheet. The forms that need a definite place set Top again afterwards.
  gbZContact->SetTop(10000);
  gbZContact->SetHeight(130);
  rgFunctionType = Make<ui::TRadioGroup>(Form, gbZContact, "rgFunctionType");
  rgFunctionType->SetCaption(WarnSize ? "Тип описания" : "Тип описания Z поверхности");
  rgFunctionType->SetColumns(2);
  // The order of these items is a contract: Refresh sets positions 0, 1 and 2 for expression,
  // function and graphic object, and rgFunctionTypeClick uses the position as an index into its
  // table of kinds.
  for (const char* item : {"Выражение", "Функция", "Граф. объект"}) rgFunctionType->Items().Add(item);
  rgFunctionType->SetBounds(4, 16, 316, 60);
  KeepRightGap(rgFunctionType);
  rgFunctionType->OnClick = [this](TObject*) { rgFunctionTypeClick(); };
  // The inputs of the three descriptions share this panel and overlap there. Refresh keeps one set
  // visible at a time.
  PanelDetails = Make<ui::TPanel>(Form, gbZContact, "PanelDetails");
  PanelDetails->SetCaption("");
  PanelDetails->SetBevelOuter(ui::bvNone);
  PanelDetails->SetBounds(4, 80, 316, 30);
  KeepRightGap(PanelDetails);
  edFunction = Make<base::TZqEdit>(Form, PanelDetails, "edFunction");
  edFunction->SetHint("Зависимость неровностей z=z(x,y)=z(p1,p2)");
  edFunction->ShowHint = true;
  edFunction->SetBounds(0, 4, 312, 22);
  KeepRightGap(edFunction, 0);
  Form->WireExprEdit(edFunction, base::etParGoExpression);
  lbIdentifier = Make<ui::TLabel>(Form, PanelDetails, "lbIdentifier");
  lbIdentifier->SetCaption("Имя ");
  lbIdentifier->SetBounds(0, 8, 40, 16);
  edFunctionName = Make<ui::TEdit>(Form, PanelDetails, "edFunctionName");
  edFunctionName->SetHint("Имя функции (идентификатор, например - alpha)");
  edFunctionName->ShowHint = true;
  edFunctionName->SetBounds(42, 4, 200, 22);
  Form->WireFunctionNameEdit(edFunctionName);
  lbArgument = Make<ui::TLabel>(Form, PanelDetails, "lbArgument");
  lbArgument->SetCaption("(p1,p2)");
  lbArgument->SetBounds(246, 8, 60, 16);
  cbPolyhedron = Make<ui::TComboBox>(Form, PanelDetails, "cbPolyhedron");
  cbPolyhedron->SetStyle(ui::csDropDownList);
  cbPolyhedron->SetBounds(0, 4, 284, 22);
  KeepRightGap(cbPolyhedron, 28);
  Form->WireComboBox(cbPolyhedron);
  cbPolyhedron->OnChange = [this](TObject*) { cbPolyhedronChange(); };
  btnPolyhedronZSurfaceRefresh = Make<ui::TSpeedButton>(Form, PanelDetails, "btnPolyhedronZSurfaceRefresh");
  btnPolyhedronZSurfaceRefresh->SetHint("Подготовить регулярную Z-поверхность");
  btnPolyhedronZSurfaceRefresh->ShowHint = true;
  btnPolyhedronZSurfaceRefresh->SetBounds(288, 4, 24, 22);
  KeepRightGap(btnPolyhedronZSurfaceRefresh, 0, true);
  btnPolyhedronZSurfaceRefresh->OnClick = [this](TObject*) { btnPolyhedronZSurfaceRefreshClick(); };
  // No graphic object first, then the model's graphic objects.
  cbPolyhedron->Items().Add(base::LocalisedStrings(722));
  if (auto* m = Form->MBSOwner())
    for (int i = 0; i < m->GOList.Count(); ++i)
      if (auto* go = dynamic_cast<model::TBasicElement*>(m->GOList.Get(i))) cbPolyhedron->Items().Add(go->Name());
}

// Asks the form each time, so the group follows the element being shown and holds no pointer that
// would have to be renewed.
model::TBasicElement* TZSurfaceGroup::Data() const { return fForm->cData(); }

// May be null when the element has no Z-surface; the methods of this group test for that before
// they touch the model.
model::TZSurfaceFunction* TZSurfaceGroup::Surface() const { return model::ZSurfaceOf(Data()); }

// Brings the group in line with the model: it shows the inputs of the current description, hides
// the others and loads the value. A description of some other kind leaves the controls as they
// were.
void TZSurfaceGroup::Refresh() {
  model::TZSurfaceFunction* s = Surface();
  if (!s) return;
  const int kind = s->FunctionDescription();
  if (kind != model::fdExpression && kind != model::fdExternal && kind != model::fdPolyGO) return;
  const bool expression = kind == model::fdExpression, name = kind == model::fdExternal;
  const bool polygon = kind == model::fdPolyGO;
  edFunction->SetVisible(expression);
  for (ui::TControl* c : {static_cast<ui::TControl*>(lbIdentifier), static_cast<ui::TControl*>(edFunctionName),
                          static_cast<ui::TControl*>(lbArgument)})
    c->SetVisible(name);
  cbPolyhedron->SetVisible(polygon);
  btnPolyhedronZSurfaceRefresh->SetVisible(polygon);
  // Setting the radio group could otherwise run rgFunctionTypeClick, which would store the kind
  // again, report a change and call Refresh once more.
  Quietly(fForm, [&] {
    if (expression) fForm->ShowExpression(edFunction, s->ContactFunction());
    if (name) edFunctionName->SetText(s->ContactFunction());
    // Index -1, no graphic object, selects position 0; index 2 selects position 3.
    if (polygon) cbPolyhedron->SetItemIndex(s->PolyGOIndex() + 1);
    rgFunctionType->SetItemIndex(expression ? 0 : name ? 1 : 2);
  });
  if (polygon) RefreshEnabled();
}

// The refresh button is enabled only if the selected graphic object says that its Z-surfaces need
// recalculating. A missing surface or model, an index outside GOList, or an object of another
// class leaves it disabled.
void TZSurfaceGroup::RefreshEnabled() {
  model::TZSurfaceFunction* s = Surface();
  model::TZQMBSObject* m = fForm->MBSOwner();
  bool need = false;
  if (s && m && s->PolyGOIndex() >= 0 && s->PolyGOIndex() < m->GOList.Count())
    if (auto* go = dynamic_cast<model::TModelGraphicObject*>(m->GOList.Get(s->PolyGOIndex())))
      need = go->NeedRecalcZSurfaces();
  btnPolyhedronZSurfaceRefresh->SetEnabled(need);
}

void TZSurfaceGroup::rgFunctionTypeClick() {
  model::TZSurfaceFunction* s = Surface();
  if (!s || fForm->NewDataInit) return;
  // Indexed by the radio group's position, so the order here must match the items added in the
  // constructor.
  static const int32_t kinds[3] = {model::fdExpression, model::fdExternal, model::fdPolyGO};
  const int item = rgFunctionType->ItemIndex();
  if (item < 0 || item > 2) return;
  s->SetFunctionDescription(kinds[item]);
  // Warns when a graphic object is chosen in a model whose ObjectSize is not 1. The new
  // description is already stored by then, so the message informs and does not cancel the choice.
  if (item == 2 && fWarnSize)
    if (model::TZQCustomObject* m = fForm->DataOwner(); m && m->ObjectSize() != 1.0)
      base::ShowProgramMessage(expr::LocalisedText(2095, FloatToStrGeneral(m->ObjectSize(), 6)), base::mtWarning,
                               {base::mbOK}, 0, false);
  fForm->Modified(rgFunctionType);
  // The owning form may need to update controls of its own as well: TZContactForm sets this
  // callback, and its circle form then shows or hides the normal direction. TcZPointForm sets
  // none, so the group refreshes itself.
  if (RefreshAll)
    RefreshAll();
  else
    Refresh();
}

// Runs after the form's inherited exit handler. The text is stored only if the shared identifier
// check ended with code 0 and the text differs from what the edit held on entry.
void TZSurfaceGroup::FunctionExit() {
  model::TZSurfaceFunction* s = Surface();
  if (!s || expr::IdentifierCheckResult.Code != 0 || edFunction->Text() == fForm->EntryText()) return;
  s->SetContactFunction(edFunction->Text());
  fForm->Modified(edFunction);
}

// Function name and expression share one string in the model, ContactFunction. The name is
// compared with that stored string, not with the text on entry as in FunctionExit.
void TZSurfaceGroup::FunctionNameExit() {
  model::TZSurfaceFunction* s = Surface();
  if (!s || expr::IdentifierCheckResult.Code != 0 || edFunctionName->Text() == s->ContactFunction()) return;
  s->SetContactFunction(edFunctionName->Text());
  fForm->Modified(edFunctionName);
}

void TZSurfaceGroup::cbPolyhedronChange() {
  model::TZSurfaceFunction* s = Surface();
  if (!s || fForm->NewDataInit) return;
  const int position = cbPolyhedron->ItemIndex();
  if (position < 0 || position == s->PolyGOIndex() + 1) return;
  // Undoes the shift of the list: position 0 stores -1, for no graphic object, and position 3
  // stores index 2.
  s->SetPolyGOIndex(Data(), position - 1);
  // Another object may or may not need recalculating, so the button's state is worked out again
  // after the index is stored.
  RefreshEnabled();
  fForm->Modified(cbPolyhedron);
}

// The forms pass on exits from any of their edits, so a sender that does not belong to the group
// is ignored here.
void TZSurfaceGroup::ExitOf(TObject* Sender) {
  if (Sender == edFunction) FunctionExit();
  if (Sender == edFunctionName) FunctionNameExit();
}

// Returns true when the key has been used up. The forms then skip their inherited handler, so
// Delete is not handled twice for the same combo.
bool TZSurfaceGroup::KeyDownOf(TObject* Sender, uint16_t& Key) {
  if (Sender != cbPolyhedron || Key != ui::VK_DELETE) return false;
  cbPolyhedronKeyDown(Key);
  return true;
}

void TZSurfaceGroup::cbPolyhedronKeyDown(uint16_t& Key) {
  if (Key != ui::VK_DELETE) return;
  cbPolyhedron->SetItemIndex(0);
  // Selecting an item from code is not a user's choice, so the change handler is called directly
  // to store it. If position 0 was already stored, it returns early and nothing is reported.
  cbPolyhedronChange();
  RefreshEnabled();
  // A zero key tells the toolkit that the key press has been handled.
  Key = 0;
}

// Recalculates the regular Z-surface of the selected graphic object. The index is checked against
// the list first, since it can be -1 or lie past the end. The button's state is read again
// afterwards, because it depends on the result.
void TZSurfaceGroup::btnPolyhedronZSurfaceRefreshClick() {
  model::TZSurfaceFunction* s = Surface();
  model::TZQMBSObject* m = fForm->MBSOwner();
  if (!s || !m) return;
  if (s->PolyGOIndex() >= 0 && s->PolyGOIndex() < m->GOList.Count())
    if (auto* go = dynamic_cast<model::TModelGraphicObject*>(m->GOList.Get(s->PolyGOIndex())))
      go->CalculateRegularZSurfaceData();
  RefreshEnabled();
  fForm->Modified(btnPolyhedronZSurfaceRefresh);
}

// ---------------------------------------------------------------- Z-surface forms

TZContactForm::TZContactForm(ui::TComponent* Owner) : TContBasicForm(Owner) {
  SetName("ZContactForm");
  ZGroup = std::make_unique<TZSurfaceGroup>(this, TabSheet2, true);
  // Goes through the form's own RefreshFunctionType instead of straight to the group, so that a
  // derived form can add its part when the user changes the description.
  ZGroup->RefreshAll = [this] { RefreshFunctionType(); };
}

TZContactForm::~TZContactForm() = default;

// The description is loaded only when the form has a contact to show.
void TZContactForm::SetCurrentData(model::TBasicElement* Value) {
  TContBasicForm::SetCurrentData(Value);
  if (Contact()) RefreshFunctionType();
}

void TZContactForm::RefreshFunctionType() { ZGroup->Refresh(); }

// The inherited handler goes first; ExitOf afterwards reads the shared result of the identifier
// check. Reversing the two calls could judge the new text by an older result.
void TZContactForm::edParGOExprExit(TObject* Sender) {
  TContBasicForm::edParGOExprExit(Sender);
  ZGroup->ExitOf(Sender);
}

void TZContactForm::edFunctionNameExit(TObject* Sender) {
  TContBasicForm::edFunctionNameExit(Sender);
  ZGroup->ExitOf(Sender);
}

// The group gets the key first. Only keys that it does not use reach the inherited handler.
void TZContactForm::ComboBoxKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift) {
  if (!ZGroup->KeyDownOf(Sender, Key)) TContBasicForm::ComboBoxKeyDown(Sender, Key, Shift);
}

// The second body supplies the surface, so its name goes into the caption of the surface group.
void TZContactForm::BodyChanged(model::TBasicElement*) {
  ZGroup->gbZContact->SetCaption(expr::LocalisedText(676, BodyName(2)));
}

TZContactSphereForm::TZContactSphereForm(ui::TComponent* Owner) : TZContactForm(Owner) {
  SetName("ZContactSphereForm");
  GBSphere = MakeGroup(TabSheet2, "GBSphere", "", 96);
  GBSphere->SetTop(0);
  // With the sphere's group at 0 and a height of 96, the surface group gets Top 97 and so comes
  // below it.
  ZGroup->gbZContact->SetTop(GBSphere->Top() + GBSphere->Height() + 1);
  MakeLabel(GBSphere, "lbCenter", "Центр:", 8, 18);
  MakeLabel(GBSphere, "lbRadius", "Радиус:", 8, 66);
  btnFromImage1 =
      MakePickButton(this, GBSphere, "btnFromImage1", 0, "Определить центр сферы по графическому образу", 100, 14);
  btnFromImage1->OnClick = [this](TObject* s) { Guarded([&] { btnFromImage1Click(s); }); };
  EdSX = MakeEdit(GBSphere, "EdSX", 14, 8, 36, 100);
  EdSY = MakeEdit(GBSphere, "EdSY", 15, 112, 36, 100);
  EdSZ = MakeEdit(GBSphere, "EdSZ", 16, 216, 36, 100);
  edSR = MakeEdit(GBSphere, "edSR", 17, 112, 62, 204);
  TabSheet2->OnResize = [this](TObject* s) { TabSheet2Resize(s); };
}

// The centre's fields must be laid out first, as the radius takes its place from them: it spans
// from the left of Y to the right of Z. With the starting bounds the width is 216 + 100 - 112 =
// 204.
void TZContactSphereForm::TabSheet2Resize(TObject*) {
  const int w = GBSphere->ClientWidth();
  AlignHorz3(w, EdSX, EdSY, EdSZ);
  edSR->SetLeft(EdSY->Left());
  edSR->SetWidth(EdSZ->Left() + EdSZ->Width() - EdSY->Left());
}

void TZContactSphereForm::SetCurrentData(model::TBasicElement* Value) {
  TZContactForm::SetCurrentData(Value);
  auto* s = dynamic_cast<model::TContZSphere*>(fData);
  if (!s) return;
  ShowSphere(*this, *s, {EdSX, EdSY, EdSZ, edSR});
  // The captions contain body names, so they are rebuilt whenever an element is shown, not just
  // when a body changes.
  BodyChanged(nullptr);
  StopPickingQuietly(btnFromImage1, nullptr);
}

void TZContactSphereForm::edConstExprExit(TObject* Sender) {
  TZContactForm::edConstExprExit(Sender);
  base::TZqEdit* e = AcceptedExit(Sender);
  auto* s = dynamic_cast<model::TContZSphere*>(fData);
  if (e && s && StoreSphere(*s, e, {EdSX, EdSY, EdSZ, edSR})) Modified(e);
}

// The exact class decides the wording: text 678 for this form, 679 for the circle form derived
// from it. A further derived form would get the circle's text.
void TZContactSphereForm::BodyChanged(model::TBasicElement* Sender) {
  TZContactForm::BodyChanged(Sender);
  if (ClassType() == TZContactSphereForm::StaticClass())
    GBSphere->SetCaption(expr::LocalisedText(678, BodyName(1)));
  else
    GBSphere->SetCaption(expr::LocalisedText(679, BodyName(1)));
}

// A toggle for the form's single picking mode: mode 0 goes to -1, which is off, and any other mode
// goes to 0. There is no second button, hence the null.
void TZContactSphereForm::btnFromImage1Click(TObject*) {
  SwitchPicking(fFromImageMode == 0 ? -1 : 0, btnFromImage1, nullptr,
                [this](TObject* Picked) { SelectPointFromImage(Picked); });
}

void TZContactSphereForm::SelectPointFromImage(TObject* Picked) {
  auto* point = dynamic_cast<model::TZQ3DPoint*>(Picked);
  auto* s = dynamic_cast<model::TContZSphere*>(fData);
  if (point && s) {
    TakeIdentifiers(point);
    TakeBody(point, 1);
    for (int k = 1; k <= 3; ++k) s->SetCenterPoint(k, point->GetPoint(k));
    // The model is updated first and the form then gets the contact again, which is why the edits
    // are not filled in this method.
    ReplaceCurrentData(s);
    DrawElementOnly();
    Modified(EdSX);
  }
  // Ends picking after one object, whether or not it was a point. No callback is needed for
  // switching off, so an empty one is passed.
  SwitchPicking(-1, btnFromImage1, nullptr, {});
}

TZContactCircleForm::TZContactCircleForm(ui::TComponent* Owner) : TZContactSphereForm(Owner) {
  SetName("ZContactCircleForm");
  GBSphere->SetHeight(140);
  MakeLabel(GBSphere, "lbCircleNormal", "Нормаль:", 8, 92);
  edCEX = MakeEdit(GBSphere, "edCEX", 4, 8, 110, 100, base::etNumeric);
  edCEY = MakeEdit(GBSphere, "edCEY", 5, 112, 110, 100, base::etNumeric);
  edCEZ = MakeEdit(GBSphere, "edCEZ", 6, 216, 110, 100, base::etNumeric);
  // The normal's three fields share the group's width like the centre's.
  TabSheet2->OnResize = [this](TObject* s) {
    TabSheet2Resize(s);
    AlignHorz3(GBSphere->ClientWidth(), edCEX, edCEY, edCEZ);
  };
  // The surface group grows from 130 to 160 to hold the row for the normal direction, which starts
  // at 112 and is 22 high.
  ZGroup->gbZContact->SetHeight(160);
  lNormalDirection = MakeLabel(ZGroup->gbZContact, "lNormalDirection", "Рассчитывать нормаль по:", 8, 116, 160);
  cbNormalDirection = Make<ui::TComboBox>(this, ZGroup->gbZContact, "cbNormalDirection");
  cbNormalDirection->SetStyle(ui::csDropDownList);
  // The position is converted to TNormalDirection and back, so the items must stay in the order of
  // that enumeration.
  cbNormalDirection->Items().Add("окружности");
  cbNormalDirection->Items().Add("поверхности");
  cbNormalDirection->SetBounds(170, 112, 146, 22);
  cbNormalDirection->OnChange = [this](TObject* s) { Guarded([&] { cbNormalDirectionChange(s); }); };
}

// The inherited call shows the centre and radius; the normal and its direction follow only if the
// data is a circle. The combo is set quietly because its handler would otherwise see a new choice.
void TZContactCircleForm::SetCurrentData(model::TBasicElement* Value) {
  TZContactSphereForm::SetCurrentData(Value);
  auto* c = dynamic_cast<model::TContZCircle*>(fData);
  if (!c) return;
  ShowVector(edCEX, edCEY, edCEZ, c->CircleNormal(), 4);
  Quietly(this, [&] { cbNormalDirection->SetItemIndex(int(c->NormalDirection())); });
}

// The checks on i come before the conversion to the enumeration, so an empty selection of -1 does
// not reach the model.
void TZContactCircleForm::cbNormalDirectionChange(TObject*) {
  auto* c = dynamic_cast<model::TContZCircle*>(fData);
  const int i = cbNormalDirection->ItemIndex();
  if (!c || NewDataInit || i < 0 || i == int(c->NormalDirection())) return;
  c->SetNormalDirection(model::TNormalDirection(i));
  Modified(cbNormalDirection);
}

// Same scheme as the plane's circle form: parse, compare, store, report. The tags 4 to 6 give the
// components 1 to 3, and text that is not a number leaves the model as it was.
void TZContactCircleForm::edNumericExprExit(TObject* Sender) {
  TZContactSphereForm::edNumericExprExit(Sender);
  base::TZqEdit* e = AcceptedExit(Sender);
  auto* c = dynamic_cast<model::TContZCircle*>(fData);
  if (!e || !c || (e != edCEX && e != edCEY && e != edCEZ)) return;
  double v = 0;
  if (!TryTextToFloat(Trim(e->Text()), v)) return;
  const int k = int(e->Tag) - 3;
  if (v == c->GetCircleNormalComponent(k)) return;
  c->SetCircleNormalComponent(k, v);
  Modified(e);
}

// The normal direction matters to the user only with a graphic object, so its controls are shown
// for that description alone. An unknown description leaves their visibility unchanged, as it does
// in the group's Refresh.
void TZContactCircleForm::RefreshFunctionType() {
  TZContactSphereForm::RefreshFunctionType();
  model::TZSurfaceFunction* s = ZGroup->Surface();
  if (!s) return;
  const int kind = s->FunctionDescription();
  if (kind == model::fdPolyGO || kind == model::fdExpression || kind == model::fdExternal) {
    lNormalDirection->SetVisible(kind == model::fdPolyGO);
    cbNormalDirection->SetVisible(kind == model::fdPolyGO);
  }
}

// The normal is stored before the inherited call, because that call hands the contact to the form
// again and reports the change. There is no test of the mode, since this form has a single picking
// button.
void TZContactCircleForm::SelectPointFromImage(TObject* Picked) {
  auto* c = dynamic_cast<model::TContZCircle*>(fData);
  TVector3 direction;
  if (c && PickedDirection(Picked, direction)) {
    c->SetCircleNormal(direction);
    ShowVector(edCEX, edCEY, edCEZ, direction, 8);
  }
  TZContactSphereForm::SelectPointFromImage(Picked);
}

TcZPointForm::TcZPointForm(ui::TComponent* Owner) : TcPlanePointForm(Owner) {
  SetName("cZPointForm");
  // The form reuses the point table of the plane form. The plane's own options do not apply to a
  // Z-surface, so they are hidden while the base form keeps its pointers to them.
  for (ui::TControl* c : {static_cast<ui::TControl*>(chkCloseContact), static_cast<ui::TControl*>(chkLimited),
                          static_cast<ui::TControl*>(chkUnilateral), static_cast<ui::TControl*>(gbPlane)})
    c->SetVisible(false);
  // With false the group gives no size warning and uses the longer caption. RefreshAll stays
  // empty, so the group refreshes itself.
  ZGroup = std::make_unique<TZSurfaceGroup>(this, TabSheet2, false);
  // The surface's group goes under the point table.
  NoDataPanel->SetAlign(ui::alTop);
  NoDataPanel->SetHeight(160);
  // The surface group is placed one past the bottom of the point panel, whose height has just been
  // fixed at 160; setting this earlier would use an outdated height.
  ZGroup->gbZContact->SetTop(NoDataPanel->Top() + NoDataPanel->Height() + 1);
}

TcZPointForm::~TcZPointForm() = default;

void TcZPointForm::SetCurrentData(model::TBasicElement* Value) {
  TcPlanePointForm::SetCurrentData(Value);
  // Hidden again after the inherited call, so the plane's group stays out of sight whatever the
  // base form did while loading.
  gbPlane->SetVisible(false);
  if (Contact()) ZGroup->Refresh();
}

// As in TZContactForm, the group acts only after the inherited handler has run.
void TcZPointForm::edParGOExprExit(TObject* Sender) {
  TcPlanePointForm::edParGOExprExit(Sender);
  ZGroup->ExitOf(Sender);
}

void TcZPointForm::edFunctionNameExit(TObject* Sender) {
  TcPlanePointForm::edFunctionNameExit(Sender);
  ZGroup->ExitOf(Sender);
}

void TcZPointForm::ComboBoxKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift) {
  if (!ZGroup->KeyDownOf(Sender, Key)) TcPlanePointForm::ComboBoxKeyDown(Sender, Key, Shift);
}

// ---------------------------------------------------------------- a point, a point against a curve

TContPointForm::TContPointForm(ui::TComponent* Owner) : TContBasicForm(Owner) {
  SetName("ContPointForm");
  GBSphere = MakeGroup(TabSheet2, "GBSphere", "Точка (первое тело)", 66);
  btnFromImage1 = MakePickButton(this, GBSphere, "btnFromImage1", 0, "Определить по графическому образу", 8, 14);
  btnFromImage1->OnClick = [this](TObject* s) { Guarded([&] { btnFromImage1Click(s); }); };
  // The tags 14 to 16 give the coordinates 1 to 3 in edConstExprExit by subtracting 13.
  EdX = MakeEdit(GBSphere, "EdX", 14, 8, 38, 100);
  EdY = MakeEdit(GBSphere, "EdY", 15, 112, 38, 100);
  EdZ = MakeEdit(GBSphere, "EdZ", 16, 216, 38, 100);
  TabSheet2->OnResize = [this](TObject* s) { TabSheet2Resize(s); };
}

void TContPointForm::TabSheet2Resize(TObject*) { AlignHorz3(GBSphere->ClientWidth(), EdX, EdY, EdZ); }

// The data is cast to TContPoint and not to a class with a curve, so the derived point and curve
// form can use this loading as it is.
void TContPointForm::SetCurrentData(model::TBasicElement* Value) {
  TContBasicForm::SetCurrentData(Value);
  auto* p = dynamic_cast<model::TContPoint*>(fData);
  if (!p) return;
  ShowExpression(EdX, p->GetPoint(1));
  ShowExpression(EdY, p->GetPoint(2));
  ShowExpression(EdZ, p->GetPoint(3));
  StopPickingQuietly(btnFromImage1, nullptr);
}

void TContPointForm::edConstExprExit(TObject* Sender) {
  TContBasicForm::edConstExprExit(Sender);
  base::TZqEdit* e = AcceptedExit(Sender);
  auto* p = dynamic_cast<model::TContPoint*>(fData);
  if (!e || !p || (e != EdX && e != EdY && e != EdZ)) return;
  // For EdZ, with tag 16, this sets coordinate 3. The text is stored as an expression.
  p->SetPoint(int(e->Tag) - 13, e->Text());
  Modified(e);
}

void TContPointForm::btnFromImage1Click(TObject*) {
  SwitchPicking(fFromImageMode == 0 ? -1 : 0, btnFromImage1, nullptr,
                [this](TObject* Picked) { SelectPointFromImage(Picked); });
}

// Takes a point for the first body, but only while mode 0 is active. Edits and model are written
// in the same loop, so they agree without a reload.
void TContPointForm::SelectPointFromImage(TObject* Picked) {
  auto* point = dynamic_cast<model::TZQ3DPoint*>(Picked);
  auto* p = dynamic_cast<model::TContPoint*>(fData);
  if (point && p && fFromImageMode == 0) {
    TakeIdentifiers(point);
    TakeBody(point, 1);
    base::TZqEdit* edits[3] = {EdX, EdY, EdZ};
    for (int k = 1; k <= 3; ++k) {
      edits[k - 1]->SetText(point->GetPoint(k));
      p->SetPoint(k, point->GetPoint(k));
    }
    DrawElementOnly();
    Modified(EdX);
  }
  SwitchPicking(-1, btnFromImage1, nullptr, {});
}

// Extends the point form by the curve of the second body; the point's edits, picking and layout
// are inherited unchanged.
TCFrcPointCurveForm::TCFrcPointCurveForm(ui::TComponent* Owner) : TContPointForm(Owner) {
  SetName("CFrcPointCurveForm");
  PanelRollingContact->SetVisible(false);
  GroupBox1 = MakeGroup(TabSheet2, "GroupBox1", "Кривая (второе тело)", 52);
  cbCurveList = Make<ui::TComboBox>(this, GroupBox1, "cbCurveList");
  cbCurveList->SetStyle(ui::csDropDownList);
  cbCurveList->SetBounds(8, 20, 308, 22);
  KeepRightGap(cbCurveList);
  cbCurveList->OnChange = [this](TObject* s) { Guarded([&] { cbCurveListChange(s); }); };
  chkVisible = MakeCheck(TabSheet2, "chkVisible", "Рисовать кривую", [this] { chkVisibleClick(nullptr); });
  chkDisableIfOut =
      MakeCheck(TabSheet2, "chkDisableIfOut", "Выключать вне кривой", [this] { chkDisableIfOutClick(nullptr); });
}

model::TContPointCurve* TCFrcPointCurveForm::CFrc() const { return dynamic_cast<model::TContPointCurve*>(fData); }

void TCFrcPointCurveForm::SetCurrentData(model::TBasicElement* Value) {
  TContPointForm::SetCurrentData(Value);
  model::TContPointCurve* c = CFrc();
  if (!c) return;
  // The list is filled the first time an element is shown, because the constructor has no model to
  // read the names from. It must be done before ShowCurve looks for a position.
  if (cbCurveList->Items().Count() == 0) FillCurveList(cbCurveList, fDataOwner);
  ShowCurve(cbCurveList, fDataOwner, c->Curve);
  TVector3 point;
  double distance = 0;
  c->GetCurvePointAndDistance(point, distance);
  Quietly(this, [&] {
    chkVisible->SetChecked(c->Visible);
    chkDisableIfOut->SetChecked(c->DisableIfOut);
  });
}

// No selection gives a null curve and changes nothing, so the curve can be exchanged here but not
// cleared.
void TCFrcPointCurveForm::cbCurveListChange(TObject*) {
  model::TContPointCurve* c = CFrc();
  model::TZQCurve* curve = CurveAt(fDataOwner, cbCurveList->ItemIndex());
  if (!c || NewDataInit || !curve || curve == c->Curve) return;
  c->Curve = curve;
  Modified(cbCurveList);
}

void TCFrcPointCurveForm::chkVisibleClick(TObject*) {
  model::TContPointCurve* c = CFrc();
  if (!c || NewDataInit || chkVisible->Checked() == c->Visible) return;
  c->Visible = chkVisible->Checked();
  Modified(chkVisible);
}

// Like the other check boxes, it reports a change only if the box differs from the model and the
// form is not loading.
void TCFrcPointCurveForm::chkDisableIfOutClick(TObject*) {
  model::TContPointCurve* c = CFrc();
  if (!c || NewDataInit || chkDisableIfOut->Checked() == c->DisableIfOut) return;
  c->DisableIfOut = chkDisableIfOut->Checked();
  Modified(chkDisableIfOut);
}

// ---------------------------------------------------------------- points on a circle

bool PointsOnCircle(const TVector3& Center, const TVector3& Normal, double R, int Count, std::vector<TVector3>& Points) {
  // Finds a start vector of length R at right angles to the normal, then turns it about the normal
  // in Count equal steps. Points is emptied first, so a count below 1 returns false with an empty
  // list rather than with old points. Vector components are numbered from 1.
  Points.clear();
  if (Count < 1) return false;
  TVector3 e = Normal;
  const double length = e.abs();
  // The rotation formula below holds for a unit axis. A zero normal skips the division.
  if (length > 0) e = e * (1 / length);
  // The start direction: across the normal's horizontal part, towards the
  // axis; below the plane the normal's height counts by its size, so that
  // every nonzero normal gives distinct points.
  TVector3 v;
  if (std::fabs(e._[3]) > 1e-6) {
    v = TVector3(-e._[1], -e._[2], 0);
    if (v.abs() < 1e-6)
      v = TVector3(1, 0, 0);
    else
      v = v * (1 / v.abs());
  } else {
    // With a horizontal normal the circle stands upright, and the first point is the lowest one
    // for a positive radius.
    v = TVector3(0, 0, -1);
  }
  // Removes the part of v along the normal, which puts v into the circle's plane. For e = (0.6, 0,
  // 0.8) the start is (-1, 0, 0) and v * e is -0.6, giving (-0.64, 0, 0.48); scaled to unit length
  // this is (-0.8, 0, 0.6), at right angles to e.
  v = v - e * (v * e);
  const double vl = v.abs();
  if (vl > 0) v = v * (1 / vl);
  v = v * R;
  Points.reserve(size_t(Count));
  for (int i = 0; i < Count; ++i) {
    // Dividing by Count and not by Count - 1 keeps the last point from falling on the first. Four
    // points stand at 0, 90, 180 and 270 degrees.
    const double theta = 2 * M_PI * i / Count;
    const double c = std::cos(theta), s = std::sin(theta);
    // Rodrigues' rotation of v about the unit axis e by theta.
    const TVector3 cross(e._[2] * v._[3] - e._[3] * v._[2], e._[3] * v._[1] - e._[1] * v._[3],
                         e._[1] * v._[2] - e._[2] * v._[1]);
    // After the projection e * v is zero but for rounding, so the last term adds almost nothing.
    // With centre 0, normal (0, 0, 1), radius 2 and four points the result is (2, 0, 0), (0, 2,
    // 0), (-2, 0, 0) and (0, -2, 0).
    Points.push_back(Center + v * c + cross * s + e * ((e * v) * (1 - c)));
  }
  return true;
}

// Returns a reference to one shared object, so a caller can assign a function that replaces
// showing the dialog. It starts empty, and tbtnGetOnCircleClick then shows the dialog modally.
TPointsOnCircleRunner& PointsOnCircleRunner() {
  static TPointsOnCircleRunner runner;
  return runner;
}

TFEMInputPointsOnCircleForm::TFEMInputPointsOnCircleForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("FEMInputPointsOnCircleForm");
  SetCaption("Ввод точек на окружности");
  SetBounds(0, 0, 360, 200);
  Position = ui::poScreenCenter;
  auto label = [this](const std::string& Name, const std::string& Caption, int Top) {
    auto* l = Make<ui::TLabel>(this, this, Name);
    l->SetCaption(Caption);
    l->SetBounds(8, Top + 3, 130, 16);
    return l;
  };
  auto edit = [this](const std::string& Name, int Tag, int Left, int Top, int Width, base::TExpressionType Kind) {
    auto* e = Make<base::TZqEdit>(this, this, Name);
    e->Tag = Tag;
    e->SetExpressionType(Kind);
    e->SetBounds(Left, Top, Width, 22);
    return e;
  };
  lbPoint = label("lbPoint", "Центр:", 8);
  edX = edit("edX", 11, 140, 8, 66, base::etAdvancedConst);
  edY = edit("edY", 12, 210, 8, 66, base::etAdvancedConst);
  edZ = edit("edZ", 13, 280, 8, 66, base::etAdvancedConst);
  lbPlaneNormal = label("lbPlaneNormal", "Нормаль к плоскости:", 36);
  edEx = edit("edEx", 1, 140, 36, 66, base::etNumeric);
  edEy = edit("edEy", 2, 210, 36, 66, base::etNumeric);
  edEz = edit("edEz", 3, 280, 36, 66, base::etNumeric);
  Label1 = label("Label1", "Радиус:", 64);
  edCylinderR = edit("edCylinderR", 117, 140, 64, 206, base::etAdvancedConst);
  lbMinimalValue = label("lbMinimalValue", "Число точек:", 92);
  umedPointsCount = edit("umedPointsCount", 117, 140, 92, 206, base::etAdvancedConst);
  PanelForButtons = Make<ui::TPanel>(this, this, "PanelForButtons");
  PanelForButtons->SetCaption("");
  PanelForButtons->SetBevelOuter(ui::bvNone);
  PanelForButtons->SetAlign(ui::alBottom);
  PanelForButtons->SetHeight(40);
  btnOK = Make<ui::TButton>(this, PanelForButtons, "btnOK");
  btnOK->SetCaption("OK");
  btnOK->SetDefault(true);
  // The button sets the form's modal result before its OnClick runs, which is why btnOKClick can
  // still withdraw it when a field is wrong.
  btnOK->ModalResult = ui::mrOk;
  btnOK->SetBounds(180, 8, 80, 26);
  btnOK->OnClick = [this](TObject* s) { btnOKClick(s); };
  btnCancel = Make<ui::TButton>(this, PanelForButtons, "btnCancel");
  btnCancel->SetCaption("Отменить");
  btnCancel->Cancel = true;
  btnCancel->ModalResult = ui::mrCancel;
  btnCancel->SetBounds(266, 8, 80, 26);
  OnShow = [this](TObject* s) { FormShow(s); };
}

// The Cancel caption given in the constructor is replaced by the localised string each time the
// dialog is shown.
void TFEMInputPointsOnCircleForm::FormShow(TObject*) { btnCancel->SetCaption(base::LocalisedStrings(764)); }

// Checks the fields in order and stops at the first bad one. Points is cleared beforehand, so a
// refused input leaves no points from an earlier attempt.
void TFEMInputPointsOnCircleForm::btnOKClick(TObject*) {
  Points.clear();
  // The order of the table fixes the meaning of v: 0 to 2 the centre, 3 to 5 the normal, 6 the
  // radius and 7 the count. The three fields of a vector share a label, which is then named in the
  // message.
  struct TField {
    base::TZqEdit* Edit;
    ui::TLabel* Label;
  } fields[] = {{edX, lbPoint},        {edY, lbPoint},       {edZ, lbPoint},         {edEx, lbPlaneNormal},
                {edEy, lbPlaneNormal}, {edEz, lbPlaneNormal}, {edCylinderR, Label1}, {umedPointsCount, lbMinimalValue}};
  double v[8] = {};
  for (int i = 0; i < 8; ++i) {
    bool good = TryTextToFloat(Trim(fields[i].Edit->Text()), v[i]) && std::isfinite(v[i]);
    // The count: a number whose whole part lies in 1 .. MaxPointsOnCircle.
    if (good && i == 7) good = std::trunc(v[i]) >= 1 && std::trunc(v[i]) <= MaxPointsOnCircle;
    if (!good) {
      std::string caption = fields[i].Label->Caption();
      while (!caption.empty() && (caption.back() == ':' || caption.back() == ' ')) caption.pop_back();
      base::ShowProgramMessage(expr::LocalisedText(686, caption), base::mtError, {base::mbOK}, 0, false);
      // Setting the focus to a control that cannot take it raises an error in this kind of
      // toolkit, hence the test.
      if (fields[i].Edit->CanFocus()) fields[i].Edit->SetFocus();
      // Takes back the OK result, so the dialog stays open and the user can correct the field.
      SetModalResult(ui::mrNone);
      return;
    }
  }
  // The result can be ignored: the count has been checked to be at least 1, the one condition that
  // makes the function return false.
  PointsOnCircle(TVector3(v[0], v[1], v[2]), TVector3(v[3], v[4], v[5]), v[6], int(std::trunc(v[7])), Points);
}

// ---------------------------------------------------------------- points against a cylinder

TcFrcPointsCylinderForm::TcFrcPointsCylinderForm(ui::TComponent* Owner) : TcPlanePointForm(Owner) {
  SetName("cFrcPointsCylinderForm");
  for (ui::TControl* c : {static_cast<ui::TControl*>(chkCloseContact), static_cast<ui::TControl*>(chkLimited),
                          static_cast<ui::TControl*>(chkUnilateral), static_cast<ui::TControl*>(Panel4)})
    c->SetVisible(false);
  chkExternal = MakeCheck(TabSheet1, "chkExternal", "Внешний контакт", [this] { chkExternalClick(nullptr); });
  chkExternal->SetHint("Контакт точек с внешней поверхностью цилиндра");
  gbPlane->SetCaption("Цилиндр (второе тело):");
  lbPlaneNormal->SetCaption("Ось цилиндра:");
  gbPlane->SetHeight(220);
  rgAxisType = Make<ui::TRadioGroup>(this, gbPlane, "rgAxisType");
  rgAxisType->SetCaption("Описание оси");
  rgAxisType->SetColumns(2);
  // The position is converted to TCylinderAxisType and back, so these two items must follow the
  // order of the enumeration.
  rgAxisType->Items().Add("Точка и вектор");
  rgAxisType->Items().Add("Кривая");
  rgAxisType->SetBounds(8, 104, 308, 44);
  KeepRightGap(rgAxisType);
  rgAxisType->OnClick = [this](TObject* s) { Guarded([&] { rgAxisTypeClick(s); }); };
  Label1 = MakeLabel(gbPlane, "Label1", "Радиус:", 8, 156);
  edCylinderR = MakeEdit(gbPlane, "edCylinderR", 117, 112, 152, 204);
  KeepRightGap(edCylinderR);
  lbAxisCurve = MakeLabel(gbPlane, "lbAxisCurve", "Ось:", 8, 182);
  cbCurveList = Make<ui::TComboBox>(this, gbPlane, "cbCurveList");
  cbCurveList->SetStyle(ui::csDropDownList);
  cbCurveList->SetBounds(112, 178, 204, 22);
  KeepRightGap(cbCurveList);
  cbCurveList->OnChange = [this](TObject* s) { Guarded([&] { cbCurveListChange(s); }); };
  chkVisible = Make<ui::TCheckBox>(this, gbPlane, "chkVisible");
  chkVisible->SetCaption("Рисовать цилиндр");
  chkVisible->SetBounds(8, 200, 200, 18);
  chkVisible->OnClick = [this](TObject* s) { Guarded([&] { chkVisibleClick(s); }); };
  tbtnGetOnCircle = ToolBar->AddButton("tbtnGetOnCircle", "O", "Получить точки на окружности");
  tbtnGetOnCircle->OnClick = [this](TObject* s) { Guarded([&] { tbtnGetOnCircleClick(s); }); };
  // Kept before a body name is appended. BodyChanged builds the caption from this text each time;
  // using the current caption instead would add one name after another.
  aGbCylinderCaption = gbPlane->Caption();
}

// Contact is a stored pointer here, unlike in the cylinder and circle form, so it has to be
// renewed for each element. It becomes null for data of another class, and the handlers check for
// that.
void TcFrcPointsCylinderForm::SetCurrentData(model::TBasicElement* Value) {
  TcPlanePointForm::SetCurrentData(Value);
  Contact = dynamic_cast<model::TContPointsCylinder*>(fData);
  if (!Contact) return;
  ShowExpression(edCylinderR, Contact->GetRadius());
  Quietly(this, [&] {
    chkExternal->SetChecked(Contact->ExternalContact);
    chkVisible->SetChecked(Contact->Visible);
    rgAxisType->SetItemIndex(int(Contact->CylinderAxisType));
  });
  if (cbCurveList->Items().Count() == 0) FillCurveList(cbCurveList, fDataOwner);
  ShowCurve(cbCurveList, fDataOwner, Contact->AxisCurve);
  // Needs the axis type of the new element, so it comes after Contact has been set.
  RefreshAxisControls();
}

// With a curve as the axis, the point and vector fields are disabled but stay in view, while the
// curve list is hidden when it does not apply. Without a contact the point and vector form is
// assumed.
void TcFrcPointsCylinderForm::RefreshAxisControls() {
  const bool pointVector = !Contact || Contact->CylinderAxisType == model::catPointVector;
  for (ui::TControl* c : {static_cast<ui::TControl*>(lbPoint), static_cast<ui::TControl*>(edX),
                          static_cast<ui::TControl*>(edY), static_cast<ui::TControl*>(edZ),
                          static_cast<ui::TControl*>(lbPlaneNormal), static_cast<ui::TControl*>(edEx),
                          static_cast<ui::TControl*>(edEy), static_cast<ui::TControl*>(edEz)})
    c->SetEnabled(pointVector);
  lbAxisCurve->SetVisible(!pointVector);
  cbCurveList->SetVisible(!pointVector);
}

void TcFrcPointsCylinderForm::BodyChanged(model::TBasicElement* Sender) {
  TcPlanePointForm::BodyChanged(Sender);
  model::TContFrc* e = Element();
  // The name is appended only when there is an element with a second body; otherwise the plain
  // caption is restored.
  if (e && e->Body2())
    gbPlane->SetCaption(aGbCylinderCaption + " " + BodyName(2));
  else
    gbPlane->SetCaption(aGbCylinderCaption);
  lbPointBody->SetCaption("Точки (первое тело):");
}

void TcFrcPointsCylinderForm::rgAxisTypeClick(TObject*) {
  const int i = rgAxisType->ItemIndex();
  if (!Contact || NewDataInit || i < 0 || i == int(Contact->CylinderAxisType)) return;
  Contact->CylinderAxisType = model::TCylinderAxisType(i);
  // The type is stored first, since the enabled and visible state is worked out from the model and
  // not from the radio group.
  RefreshAxisControls();
  Modified(rgAxisType);
}

// The curve is stored as a pointer to one owned by the model's list; the combo's position serves
// only to find it.
void TcFrcPointsCylinderForm::cbCurveListChange(TObject*) {
  model::TZQCurve* curve = CurveAt(fDataOwner, cbCurveList->ItemIndex());
  if (!Contact || NewDataInit || !curve || curve == Contact->AxisCurve) return;
  Contact->AxisCurve = curve;
  Contact->SetNeedToForcedUpdateGO(true);
  Modified(cbCurveList);
}

void TcFrcPointsCylinderForm::chkExternalClick(TObject*) {
  if (!Contact || NewDataInit || chkExternal->Checked() == Contact->ExternalContact) return;
  Contact->ExternalContact = chkExternal->Checked();
  Modified(chkExternal);
}

void TcFrcPointsCylinderForm::chkVisibleClick(TObject*) {
  if (!Contact || NewDataInit || chkVisible->Checked() == Contact->Visible) return;
  Contact->Visible = chkVisible->Checked();
  Modified(chkVisible);
}

// The edits for the points and the axis belong to the inherited handler; this one stores the
// radius alone, as an expression.
void TcFrcPointsCylinderForm::edConstExprExit(TObject* Sender) {
  TcPlanePointForm::edConstExprExit(Sender);
  base::TZqEdit* e = AcceptedExit(Sender);
  if (!e || !Contact || e != edCylinderR) return;
  Contact->SetRadius(e->Text());
  Modified(e);
}

// Adds the points from the dialog to those the contact already has. Anything but OK leaves the
// contact unchanged.
void TcFrcPointsCylinderForm::tbtnGetOnCircleClick(TObject*) {
  model::TContPointsCylinder* c = Contact;
  if (!c) return;
  // The dialog outlives its closing until this method returns, so its Points can still be read
  // after the modal call.
  std::unique_ptr<TFEMInputPointsOnCircleForm> dialog(new TFEMInputPointsOnCircleForm(this));
  const int result = PointsOnCircleRunner() ? PointsOnCircleRunner()(*dialog) : dialog->ShowModal();
  if (result != ui::mrOk) return;
  for (const TVector3& q : dialog->Points) {
    model::TZQ3DPoint* p = NewPoint();
    // A point keeps its coordinates as text, and 15 significant digits are as many as a double
    // holds reliably in decimal form. The computed numbers are set beside the text, without its
    // rounding.
    for (int k = 1; k <= 3; ++k) p->SetPoint(k, FloatToStrGeneral(q._[k], 15));
    p->NumericValue = q;
  }
  // The table is refreshed once, after the loop, instead of for each new point.
  RefreshPoints();
  // Rows are counted from 0, so with six points row 5, the last one, is selected. The test keeps
  // the row from becoming -1 for an empty list.
  if (c->Points.Count() > 0) StringGrid->SetRow(c->Points.Count() - 1);
  Repaint();
  Modified(StringGrid);
}

}  // namespace zq::forms
