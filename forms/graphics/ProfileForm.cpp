// The profiled body sub-form.

#include "forms/graphics/ProfileForm.h"

#include <algorithm>
#include <cmath>

#include "base/LocalisedStrings.h"
#include "curves/ContinuumList.h"
#include "expr/IdentifierNames.h"
#include "forms/joints/FormControls.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Strings.h"

namespace zq::forms {

using controls::Make;
using controls::MakeCaptioned;
using controls::MakeLabel;
using namespace graphics;

namespace {

// Edits a body described by a cross-section and an axis line, each on its own tab. SetCurrentData
// loads the record, RefreshControls shows the controls that fit the chosen kinds, and
// SpinEditChanged writes most of the record back in one go. Formulas are also stored on leaving
// their edit, through edCurveExprExit, while drawn curves are edited on a copy by the functions
// installed in ProfileSectionsEditor() and ProfileAxisEditor(). NewDataInit is raised while code
// fills the controls, so the events this causes write nothing. The numbers below select texts from
// LocalisedStrings.
constexpr int kNotSetText = 722, kFormulaText = 130, kAxisSegmentsText = 746, kProfileCurvesText = 747,
              kLengthText = 586, kScaleXText = 587;

// True as soon as one text holds more than blanks; "  " counts as empty. The list holds pointers
// so that the strings are not copied into it.
bool HasText(std::initializer_list<const std::string*> Texts) {
  for (const std::string* t : Texts)
    if (!Trim(*t).empty()) return true;
  return false;
}

// The scale spin edits go down to 0; this keeps anything below MinProfileScale, zero included, out
// of the record.
double AtLeastMinScale(double Value) { return Value < MinProfileScale ? MinProfileScale : Value; }

}  // namespace

// Unlike AddSpin this makes no label: callers create their own, and some keep the pointer because
// the label is hidden or gets a new caption later. Decimals of 0 leaves the value type at its
// default, as the counts need.
base::TZqRXSpinEdit* TProfileForm::Spin(ui::TWinControl* Parent, const std::string& Name, int Tag, int Top,
                                        double Min, double Max, double Step, int Decimals) {
  auto* s = Make<base::TZqRXSpinEdit>(this, Parent, Name);
  s->SetBounds(110, Top, 100, 21);
  if (Decimals > 0) {
    s->SetValueType(ui::vtFloat);
    s->SetDecimal(Decimals);
  }
  s->SetMinValue(Min);
  s->SetMaxValue(Max);
  s->SetIncrement(Step);
  s->Tag = Tag;
  WireSpinEdit(s);
  return s;
}

// Tag is what edCurveExprExit uses to find the record field, so a new formula needs a branch there
// too. The label is named as in AddEdit: "edXp" gives "lbXp".
base::TZqEdit* TProfileForm::Formula(ui::TWinControl* Parent, const std::string& Name, const std::string& Caption,
                                     int Tag, int Top) {
  MakeLabel(this, Parent, "lb" + Name.substr(2), Caption, 8, Top + 3, 50);
  auto* e = Make<base::TZqEdit>(this, Parent, Name);
  e->SetBounds(60, Top, 220, 21);
  e->Tag = Tag;
  WireExprEdit(e, base::etCurveExpression);
  return e;
}

TProfileForm::TProfileForm(ui::TComponent* Owner) : TPrimitiveForm(Owner) {
  SetName("ProfileForm");
  SetBounds(0, 0, 320, 380);
  PageControl1 = Make<ui::TPageControl>(this, PanelData, "PageControl1");
  PageControl1->SetAlign(ui::alClient);
  TabSheet1 = PageControl1->AddPage("Профиль");
  TabSheet1->SetName("TabSheet1");
  TabSheet2 = PageControl1->AddPage("Осевая линия");
  TabSheet2->SetName("TabSheet2");

  rgProfType = MakeCaptioned<ui::TRadioGroup>(this, TabSheet1, "rgProfType", "Вид сечения", "", 4, 4, 300, 62);
  // The item index is cast straight to TProfileType and back, so the order here must follow the
  // enum.
  for (const char* item : {"Окружность", "Кривая 2D", "Сплайн 3D", "По формуле"}) rgProfType->Items().Add(item);
  rgProfType->SetColumns(2);
  // The radio group, the lids box and the axis list share SpinEditChanged with the spin edits; it
  // reads all the controls it serves at once, so it does not matter which one fired.
  rgProfType->OnClick = [this](TObject* s) { Guarded([&] { SpinEditChanged(s); }); };
  MakeLabel(this, TabSheet1, "lbProfScaleX", "Масштаб X:", 8, 75, 100);
  seProfScaleX = Spin(TabSheet1, "seProfScaleX", 1, 72, 0, 1000, 0.1, 3);
  MakeLabel(this, TabSheet1, "lbProfScaleY", "Масштаб Y:", 8, 101, 100);
  seProfScaleY = Spin(TabSheet1, "seProfScaleY", 2, 98, 0, 1000, 0.1, 3);
  MakeLabel(this, TabSheet1, "lbProfDiscret", "Число точек:", 8, 127, 100);
  seProfDiscret = Spin(TabSheet1, "seProfDiscret", 3, 124, 1, 100000, 5, 0);
  chkLids = MakeCaptioned<ui::TCheckBox>(this, TabSheet1, "chkLids", "Замкнуть", "", 8, 152, 150, 18);
  chkLids->OnClick = [this](TObject* s) { Guarded([&] { SpinEditChanged(s); }); };
  lbDataEdit = MakeLabel(this, TabSheet1, "lbDataEdit", "Описание:", 8, 179, 100);
  ceDataEdit = Make<ui::TComboEdit>(this, TabSheet1, "ceDataEdit");
  ceDataEdit->SetBounds(110, 176, 190, 21);
  // The text is only a summary that RefreshControls writes; the description itself is changed
  // through the button.
  ceDataEdit->SetReadOnly(true);
  ceDataEdit->OnButtonClick = [this](TObject* s) { Guarded([&] { ceDataEditButtonClick(s); }); };
  // Enter does the same as the button. Setting k to 0 afterwards swallows every key, Enter
  // included, so that the control handles none of them itself.
  ceDataEdit->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState) {
    if (k == ui::VK_RETURN) Guarded([&] { ceDataEditButtonClick(s); });
    k = 0;
  };
  gbExpression = MakeCaptioned<ui::TGroupBox>(this, TabSheet1, "gbExpression", "Сечение: плоская кривая", "", 4, 204,
                                              300, 126);
  edXp = Formula(gbExpression, "edXp", "x(p):", 1, 18);
  edYp = Formula(gbExpression, "edYp", "y(p):", 2, 44);
  MakeLabel(this, gbExpression, "lbPMin", "Pmin:", 8, 73, 50);
  sePMin = Spin(gbExpression, "sePMin", 7, 70, -1e9, 1e9, 0.1, 4);
  // Moved from Spin's standard 110 to 60, in line with the formula edits of the same group.
  sePMin->SetLeft(60);
  MakeLabel(this, gbExpression, "lbPMax", "Pmax:", 8, 99, 50);
  sePMax = Spin(gbExpression, "sePMax", 8, 96, -1e9, 1e9, 0.1, 4);
  sePMax->SetLeft(60);
  // Hidden until RefreshControls finds a kind of section that needs them.
  ceDataEdit->SetVisible(false);
  lbDataEdit->SetVisible(false);
  gbExpression->SetVisible(false);

  MakeLabel(this, TabSheet2, "lbAxisType", "Вид линии:", 8, 11, 100);
  cbAxisType = Make<ui::TComboBox>(this, TabSheet2, "cbAxisType");
  cbAxisType->SetStyle(ui::csDropDownList);
  cbAxisType->SetBounds(110, 8, 190, 21);
  // The order must follow TAxisType for the same reason as the section kinds.
  for (const char* item : {"Прямая", "Окружность", "Кривая 2D", "По формуле", "Кривая 3D"}) cbAxisType->Items().Add(item);
  cbAxisType->OnChange = [this](TObject* s) { Guarded([&] { SpinEditChanged(s); }); };
  // A double click on the kind of line opens the same editing as the button of ceAxisEdit.
  cbAxisType->OnDblClick = [this](TObject* s) { Guarded([&] { ceAxisEditButtonClick(s); }); };
  WireComboBox(cbAxisType);
  lbAxisScaleX = MakeLabel(this, TabSheet2, "lbAxisScaleX", "Длина:", 8, 37, 100);
  seAxisScaleX = Spin(TabSheet2, "seAxisScaleX", 4, 34, 0, 1000, 0.1, 3);
  lbAxisScaleY = MakeLabel(this, TabSheet2, "lbAxisScaleY", "Масштаб Y:", 8, 63, 100);
  seAxisScaleY = Spin(TabSheet2, "seAxisScaleY", 5, 60, 0, 1000, 0.1, 3);
  lbAxisScaleY->SetVisible(false);
  seAxisScaleY->SetVisible(false);
  MakeLabel(this, TabSheet2, "lbAxisDiscret", "Число точек:", 8, 89, 100);
  seAxisDiscret = Spin(TabSheet2, "seAxisDiscret", 6, 86, 2, 1000, 5, 0);
  lbAxisEdit = MakeLabel(this, TabSheet2, "lbAxisEdit", "Описание:", 8, 115, 100);
  ceAxisEdit = Make<ui::TComboEdit>(this, TabSheet2, "ceAxisEdit");
  ceAxisEdit->SetBounds(110, 112, 190, 21);
  ceAxisEdit->SetReadOnly(true);
  ceAxisEdit->OnButtonClick = [this](TObject* s) { Guarded([&] { ceAxisEditButtonClick(s); }); };
  ceAxisEdit->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState) {
    if (k == ui::VK_RETURN) Guarded([&] { ceAxisEditButtonClick(s); });
    k = 0;
  };
  lbAxisEdit->SetVisible(false);
  ceAxisEdit->SetVisible(false);
  gbParamAxis = MakeCaptioned<ui::TGroupBox>(this, TabSheet2, "gbParamAxis", "Осевая: 3D-кривая", "", 4, 138, 300,
                                             152);
  edAXp = Formula(gbParamAxis, "edAXp", "x(p):", 11, 18);
  edAYp = Formula(gbParamAxis, "edAYp", "y(p):", 12, 44);
  edAZp = Formula(gbParamAxis, "edAZp", "z(p):", 13, 70);
  MakeLabel(this, gbParamAxis, "lbAPmin", "Pmin:", 8, 99, 50);
  seAPmin = Spin(gbParamAxis, "seAPmin", 9, 96, -1e9, 1e9, 0.1, 4);
  seAPmin->SetLeft(60);
  MakeLabel(this, gbParamAxis, "lbAPmax", "Pmax:", 8, 125, 50);
  seAPmax = Spin(gbParamAxis, "seAPmax", 10, 122, -1e9, 1e9, 0.1, 4);
  seAPmax->SetLeft(60);
  gbParamAxis->SetVisible(false);
  // Has the same left and top as gbParamAxis. The two can share the place because RefreshControls
  // shows each for a different axis type.
  gbCurve3D = MakeCaptioned<ui::TGroupBox>(this, TabSheet2, "gbCurve3D", "Кривая", "", 4, 138, 300, 50);
  cbCurveList = Make<ui::TComboBox>(this, gbCurve3D, "cbCurveList");
  cbCurveList->SetBounds(8, 18, 284, 21);
  cbCurveList->OnChange = [this](TObject* s) { Guarded([&] { cbCurveListChange(s); }); };
  chkReverse = MakeCaptioned<ui::TCheckBox>(this, TabSheet2, "chkReverse", "Обратить нормаль на торцах", "", 8, 296,
                                            280, 18);
  chkReverse->OnClick = [this](TObject* s) { Guarded([&] { chkReverseClick(s); }); };
  chkDoNotRatateAboutTangent = MakeCaptioned<ui::TCheckBox>(this, TabSheet2, "chkDoNotRatateAboutTangent",
                                                            "Не вращать вокруг касательной", "", 8, 318, 280, 18);
  chkDoNotRatateAboutTangent->OnClick = [this](TObject* s) { Guarded([&] { chkDoNotRatateAboutTangentClick(s); }); };
  TabSheet1->OnResize = [this](TObject* s) { TabSheet1Resize(s); };
  TabSheet2->OnResize = [this](TObject* s) { TabSheet2Resize(s); };
}

// An item index of cbCurveList is used as a position in this vector, so the order must stay that
// of the model's CurveList. Without a data owner the result is empty.
std::vector<model::TBasicElement*> TProfileForm::ModelCurves() const {
  std::vector<model::TBasicElement*> r;
  if (model::TZQCustomObject* m = DataOwner())
    for (int i = 0; i < m->CurveList.Count(); ++i) r.push_back(m->CurveList[i]);
  return r;
}

void TProfileForm::SetCurrentData(model::TBasicElement* Value) {
  TDataForm::SetCurrentData(Value);
  IprfRec* r = Rec();
  if (!r) return;
  const bool old = NewDataInit;
  // Without this the first SetValue could reach SpinEditChanged, which copies all its controls,
  // those not yet loaded too, over the record. The old state is kept and put back, not simply
  // cleared, because calls nest: RefreshControls below does the same and must not switch events on
  // early.
  NewDataInit = true;
  rgProfType->SetItemIndex(int(r->ProfileType));
  seProfScaleX->SetValue(r->ProfileScaleX);
  seProfScaleY->SetValue(r->ProfileScaleY);
  seProfDiscret->SetValue(r->ProfileDiscret);
  chkLids->SetChecked(r->Lids);
  edXp->SetText(r->ParamProfile[0]);
  edYp->SetText(r->ParamProfile[1]);
  sePMin->SetValue(r->ParProfPmin);
  sePMax->SetValue(r->ParProfPmax);
  // An axis type beyond the last list item is shown as no selection.
  cbAxisType->SetItemIndex(r->AxisType <= atCurve3D ? int(r->AxisType) : -1);
  seAxisScaleX->SetValue(r->AxisScaleX);
  seAxisScaleY->SetValue(r->AxisScaleY);
  seAxisDiscret->SetValue(r->AxisDiscret);
  edAXp->SetText(r->ParamAxis[0]);
  edAYp->SetText(r->ParamAxis[1]);
  edAZp->SetText(r->ParamAxis[2]);
  seAPmin->SetValue(r->ParAxisPmin);
  seAPmax->SetValue(r->ParAxisPmax);
  chkReverse->SetChecked(r->Reverse);
  chkDoNotRatateAboutTangent->SetChecked(r->DoNotRotateAboutTangent);
  RefreshControls();
  NewDataInit = old;
  SetSolidSet(r->Lids ? 3 : 2);
}

// Brings visibility, captions and summaries into line with the record and writes nothing to it, so
// it can be called after any change. Loading, storing and both description buttons end up here.
void TProfileForm::RefreshControls() {
  IprfRec* r = Rec();
  if (!r) return;
  const bool old = NewDataInit;
  NewDataInit = true;
  const std::vector<model::TBasicElement*> curves = ModelCurves();
  if (cbCurveList->Items().Count() == 0)
    for (model::TBasicElement* c : curves) cbCurveList->Items().Add(c->Name());
  const auto at = std::find(curves.begin(), curves.end(), r->Curve);
  // The index is also checked against the number of items, because the list is filled only while
  // it is empty and may hold fewer items than the model now has curves.
  if (r->Curve && at != curves.end() && int(at - curves.begin()) < cbCurveList->Items().Count()) {
    cbCurveList->SetItemIndex(int(at - curves.begin()));
  } else {
    cbCurveList->SetItemIndex(-1);
    // With no item selected, the text part of the box says that no curve is set.
    cbCurveList->SetCaption(base::LocalisedStrings(kNotSetText));
  }

  const int prof = int(r->ProfileType);
  // Index 0, the circle, is described by its scales alone; kinds 1 to 3 need a description and get
  // the summary line.
  const bool profDescribed = prof >= 1 && prof <= 3;
  lbDataEdit->SetVisible(profDescribed);
  ceDataEdit->SetVisible(profDescribed);
  gbExpression->SetVisible(prof == ptParametric);
  if (prof == ptUser2D || prof == ptUser3D) {
    // A missing plot counts as an empty one, so both show the "not set" text.
    const int n = r->Plot ? r->Plot->Count() : 0;
    ceDataEdit->SetText(n > 0 ? base::LocalisedStrings(kProfileCurvesText) + std::to_string(n)
                              : base::LocalisedStrings(kNotSetText));
  } else if (prof == ptParametric) {
    // One filled formula out of the two is enough for the summary to speak of a formula.
    ceDataEdit->SetText(base::LocalisedStrings(HasText({&r->ParamProfile[0], &r->ParamProfile[1]}) ? kFormulaText
                                                                                                   : kNotSetText));
  }

  const int axis = int(r->AxisType);
  const bool axisDescribed = axis == atUser || axis == atParametric;
  lbAxisEdit->SetVisible(axisDescribed);
  ceAxisEdit->SetVisible(axisDescribed);
  gbParamAxis->SetVisible(axis == atParametric);
  gbCurve3D->SetVisible(axis == atCurve3D);
  // A straight axis has a single size, so the first scale is captioned as its length and the
  // second is hidden; the other kinds show both.
  const bool line = axis == atLine;
  lbAxisScaleY->SetVisible(!line);
  seAxisScaleY->SetVisible(!line);
  lbAxisScaleX->SetCaption(base::LocalisedStrings(line ? kLengthText : kScaleXText));
  if (axis == atUser) {
    const int n = r->AxisPlot ? r->AxisPlot->Count() : 0;
    ceAxisEdit->SetText(n > 0 ? base::LocalisedStrings(kAxisSegmentsText) + " " + std::to_string(n)
                              : base::LocalisedStrings(kNotSetText));
  } else if (axis == atParametric) {
    ceAxisEdit->SetText(base::LocalisedStrings(
        HasText({&r->ParamAxis[0], &r->ParamAxis[1], &r->ParamAxis[2]}) ? kFormulaText : kNotSetText));
  }
  NewDataInit = old;
}

// Copies the controls to the record as a whole, whichever of them fired. The record is rewritten
// and the display refreshed on each call, but the element is marked as modified only when a value
// differed from the record beforehand.
void TProfileForm::SpinEditChanged(TObject* Sender) {
  IprfRec* r = Rec();
  if (NewDataInit || !r) return;
  auto spinInt = [](base::TZqRXSpinEdit* s) { return int32_t(std::lround(s->Value())); };
  // No selection gives -1, which is raised to 0 here so that the casts to the enums below never
  // get a negative number.
  const int prof = std::max(0, rgProfType->ItemIndex());
  const int axis = std::max(0, cbAxisType->ItemIndex());
  // Has to be worked out before the first assignment below, since it compares the controls with
  // the old record.
  const bool changed =
      prof != int(r->ProfileType) || seProfScaleX->Value() != r->ProfileScaleX ||
      seProfScaleY->Value() != r->ProfileScaleY || spinInt(seProfDiscret) != r->ProfileDiscret ||
      axis != int(r->AxisType) || seAxisScaleX->Value() != r->AxisScaleX || seAxisScaleY->Value() != r->AxisScaleY ||
      spinInt(seAxisDiscret) != r->AxisDiscret || sePMin->Value() != r->ParProfPmin ||
      sePMax->Value() != r->ParProfPmax || chkLids->Checked() != r->Lids || edXp->Text() != r->ParamProfile[0] ||
      edYp->Text() != r->ParamProfile[1] || edAXp->Text() != r->ParamAxis[0] || edAYp->Text() != r->ParamAxis[1] ||
      edAZp->Text() != r->ParamAxis[2] || seAPmin->Value() != r->ParAxisPmin || seAPmax->Value() != r->ParAxisPmax;

  r->ProfileType = TProfileType(prof);
  r->AxisType = TAxisType(axis);
  r->ProfileDiscret = spinInt(seProfDiscret);
  // The spin edit accepts up to 100000 points, so the limit is applied here. The capped number is
  // shown again with NewDataInit on; otherwise SetValue could call this method anew from within
  // itself.
  if (r->ProfileDiscret > MaxProfileDiscret) {
    r->ProfileDiscret = MaxProfileDiscret;
    const bool old = NewDataInit;
    NewDataInit = true;
    seProfDiscret->SetValue(MaxProfileDiscret);
    NewDataInit = old;
  }
  r->ProfileScaleX = AtLeastMinScale(seProfScaleX->Value());
  r->ProfileScaleY = AtLeastMinScale(seProfScaleY->Value());
  r->AxisScaleX = AtLeastMinScale(seAxisScaleX->Value());
  r->AxisScaleY = AtLeastMinScale(seAxisScaleY->Value());
  // A straight axis is stored with just its 2 points unless the section is a 3D spline. With 50 in
  // the spin edit, a circle along a line stores 2 and a 3D spline along a line stores 50. The spin
  // edit is not touched, so the 50 counts again once another kind of axis is chosen.
  r->AxisDiscret = r->AxisType == atLine && r->ProfileType != ptUser3D ? 2 : spinInt(seAxisDiscret);
  r->Lids = chkLids->Checked();
  r->ParProfPmin = sePMin->Value();
  r->ParProfPmax = sePMax->Value();
  r->ParamProfile = {edXp->Text(), edYp->Text()};
  r->ParamAxis = {edAXp->Text(), edAYp->Text(), edAZp->Text()};
  r->ParAxisPmin = seAPmin->Value();
  r->ParAxisPmax = seAPmax->Value();
  // Lids decide the solid set, in the same way as on loading.
  SetSolidSet(r->Lids ? 3 : 2);
  RefreshControls();
  if (changed) {
    SetModifiedControl(dynamic_cast<ui::TControl*>(Sender));
    SetDataModification(true);
  }
}

void TProfileForm::edCurveExprExit(TObject* Sender) {
  TDataForm::edCurveExprExit(Sender);
  base::TZqEdit* e = nullptr;
  IprfRec* r = Rec();
  if (!r || !AcceptedChange(Sender, e)) return;
  // Tags 1 and 2 are the section's x and y, 11 to 13 the axis's x, y and z; the gap lets one
  // handler serve both tabs.
  std::string* field = e->Tag == 1    ? &r->ParamProfile[0]
                       : e->Tag == 2  ? &r->ParamProfile[1]
                       : e->Tag == 11 ? &r->ParamAxis[0]
                       : e->Tag == 12 ? &r->ParamAxis[1]
                       : e->Tag == 13 ? &r->ParamAxis[2]
                                      : nullptr;
  if (!StoreText(field, e->Text())) return;
  SetModifiedControl(e);
  SetDataModification(true);
  // Follows the store because the summary may have to change between "not set" and formula.
  RefreshControls();
}

void TProfileForm::cbCurveListChange(TObject*) {
  IprfRec* r = Rec();
  const int item = cbCurveList->ItemIndex();
  const std::vector<model::TBasicElement*> curves = ModelCurves();
  // The index is checked against the model's present curves before it is used. Choosing the curve
  // already stored ends here, so it does not mark the element.
  if (NewDataInit || !r || item < 0 || item >= int(curves.size()) || curves[size_t(item)] == r->Curve) return;
  // The record keeps the address of the model's curve; RefreshControls later finds the list item
  // by comparing addresses.
  r->Curve = curves[size_t(item)];
  SetModifiedControl(cbCurveList);
  SetDataModification(true);
}

void TProfileForm::chkReverseClick(TObject*) {
  IprfRec* r = Rec();
  // This flag is not among the values SpinEditChanged copies, so it is compared and stored here.
  if (NewDataInit || !r || chkReverse->Checked() == r->Reverse) return;
  r->Reverse = chkReverse->Checked();
  SetModifiedControl(chkReverse);
  SetDataModification(true);
}

void TProfileForm::chkDoNotRatateAboutTangentClick(TObject*) {
  IprfRec* r = Rec();
  if (NewDataInit || !r || chkDoNotRatateAboutTangent->Checked() == r->DoNotRotateAboutTangent) return;
  r->DoNotRotateAboutTangent = chkDoNotRatateAboutTangent->Checked();
  SetModifiedControl(chkDoNotRatateAboutTangent);
  SetDataModification(true);
}

// Gives a reference to one shared function object, which is installed by assigning to the result.
// It is empty until then, so ceDataEditButtonClick tests it before the call.
TProfileSectionsEditor& ProfileSectionsEditor() {
  static TProfileSectionsEditor editor;
  return editor;
}

// The same arrangement for the axis; its function gets a single curve, where the one for sections
// gets a list.
TProfileAxisEditor& ProfileAxisEditor() {
  static TProfileAxisEditor editor;
  return editor;
}

void TProfileForm::ceDataEditButtonClick(TObject*) {
  IprfRec* r = Rec();
  if (!r) return;
  // Formulas have their own edits on the tab, so the button only moves the focus to the first of
  // them.
  if (r->ProfileType == ptParametric) SetDataActiveControl(edXp);
  if (r->ProfileType == ptUser2D && ProfileSectionsEditor()) {
    // The editor works on a copy: if it returns false, the record keeps its old curves and nothing
    // is marked. Only a true result is assigned back.
    curves::TContinuumList copy;
    copy.Assign(*r->Plot);
    if (ProfileSectionsEditor()(this, copy)) {
      r->Plot->Assign(copy);
      SetModifiedControl(ceDataEdit);
      SetDataModification(true);
    }
  }
  // Runs whatever the outcome, so the number of curves shown matches the record.
  RefreshControls();
}

void TProfileForm::ceAxisEditButtonClick(TObject*) {
  IprfRec* r = Rec();
  if (!r) return;
  // As for the section, the button leads to the first formula edit when the axis is given by
  // formulas.
  if (r->AxisType == atParametric) SetDataActiveControl(edAXp);
  if (r->AxisType == atUser && ProfileAxisEditor()) {
    curves::TCustomContinuum copy;
    copy.Assign(*r->AxisPlot);
    if (ProfileAxisEditor()(this, copy)) {
      r->AxisPlot->Assign(copy);
      SetModifiedControl(ceAxisEdit);
      SetDataModification(true);
    }
  }
  RefreshControls();
}

void TProfileForm::TabSheet1Resize(TObject*) {
  const int cw = TabSheet1->ClientWidth();
  rgProfType->SetWidth(cw - 8);
  // The list type is spelled out because the controls have different classes and a plain braced
  // list has no common type to deduce. Each control reaches from its own left edge to 1 before the
  // border: on a tab 320 wide, one at 110 becomes 209 wide.
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{seProfScaleX, seProfScaleY, seProfDiscret, ceDataEdit})
    c->SetWidth(std::max(40, cw - c->Left() - 1));
  // Must come before the loop below, which measures the edits against the group's new client
  // width.
  gbExpression->SetWidth(cw - 8);
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{edXp, edYp, sePMin, sePMax})
    c->SetWidth(std::max(40, gbExpression->ClientWidth() - c->Left() - 3));
}

void TProfileForm::TabSheet2Resize(TObject*) {
  const int cw = TabSheet2->ClientWidth();
  // The margin is 4 here: a tab 300 wide gives 300 - 110 - 4 = 186. At 140 the same sum gives 26,
  // and the lower bound of 40 applies, so a narrow tab never leads to a tiny or negative width.
  for (ui::TControl* c :
       std::initializer_list<ui::TControl*>{cbAxisType, seAxisScaleX, seAxisScaleY, seAxisDiscret, ceAxisEdit})
    c->SetWidth(std::max(40, cw - c->Left() - 4));
  gbParamAxis->SetWidth(cw - 8);
  gbCurve3D->SetWidth(cw - 8);
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{edAXp, edAYp, edAZp, seAPmin, seAPmax})
    c->SetWidth(std::max(40, gbParamAxis->ClientWidth() - c->Left() - 4));
  // The list starts at 8, so taking off 16 leaves the same margin of 8 on the right.
  cbCurveList->SetWidth(std::max(40, gbCurve3D->ClientWidth() - 16));
}

}  // namespace zq::forms
