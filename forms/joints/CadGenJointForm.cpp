// The CAD generalized-joint form: a tab per non-constant elementary
// transformation, switched on or off, free or driven by the CAD function.

#include "forms/joints/CadGenJointForm.h"

#include <cmath>

#include "base/LocalisedStrings.h"
#include "expr/IdentifierNames.h"
#include "forms/TwoBodyControls.h"
#include "forms/joints/JointDataForms.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/forces/ScalarForce.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/ComCtrls.h"

namespace zq::forms {

// Edits a generalized joint one degree of freedom at a time, each tab standing for one variable
// elementary transformation. SetCurrentData matches the tabs to the joint, sets the time-function
// box from the transformation's kind and passes on to SetCurrentET. That method shows the
// transformation and also switches its kind when the box disagrees, so the box must be set before
// it is called. ShouldRefresh, fShowing and NewDataInit keep the handlers from taking such
// programmatic changes for user input. The factory here is read once, in the form's constructor,
// so a law form has to be installed before that.
TDataFormFactory& LinearLawFormFactory() {
  static TDataFormFactory factory;
  return factory;
}

namespace {

template <class T>
T* Make(ui::TComponent* Owner, ui::TWinControl* Parent, const char* Name) {
  return MakeControl<T>(Owner, Parent, Name);
}

// The size is fixed at 60 by 13; a longer caption needs its width set afterwards, as lbFrc does.
ui::TLabel* MakeLabel(ui::TComponent* Owner, ui::TWinControl* Parent, const char* Name, const char* Caption, int Left,
                      int Top) {
  auto* l = Make<ui::TLabel>(Owner, Parent, Name);
  l->SetCaption(Caption);
  l->SetBounds(Left, Top, 60, 13);
  return l;
}

// Clears a flag for the life of the scope and sets it again.
struct TCleared {
  explicit TCleared(bool& F) : Flag(F) { Flag = false; }
  // Writes true, not the value found on entry, so the scope suits only a flag that is normally
  // true and should not be nested on the same flag.
  ~TCleared() { Flag = true; }
  bool& Flag;
};

}  // namespace

TCadGenJointForm::TCadGenJointForm(ui::TComponent* Owner) : TDataForm(Owner) {
  SetName("CadGenJointForm");
  TabControl = Make<ui::TTabControl>(this, PanelData, "TabControl");
  TabControl->SetAlign(ui::alClient);
  TabControl->OnChange = [this](TObject* s) { Guarded([&] { TabControlChange(s); }); };
  TabControl->OnResize = [this](TObject* s) { TabControlResize(s); };
  Panel1 = Make<ui::TPanel>(this, TabControl, "Panel1");
  Panel1->SetCaption("");
  Panel1->SetBevelOuter(ui::bvNone);
  Panel1->SetAlign(ui::alTop);
  Panel1->SetHeight(52);
  chkDofEnabled = Make<ui::TCheckBox>(this, Panel1, "chkDofEnabled");
  chkDofEnabled->SetCaption("Степень свободы включена");
  chkDofEnabled->SetHint("Степень свободы включена");
  chkDofEnabled->ShowHint = true;
  chkDofEnabled->SetBounds(6, 4, 220, 17);
  chkDofEnabled->OnClick = [this](TObject* s) { Guarded([&] { chkDofEnabledClick(s); }); };
  Label5 = MakeLabel(this, Panel1, "Label5", "Смещение", 6, 28);
  seConstX = Make<base::TZqRXSpinEdit>(this, Panel1, "seConstX");
  seConstX->SetValueType(ui::vtFloat);
  seConstX->SetDecimal(12);
  seConstX->SetHint("Смещение координаты для выбора начала отсчета");
  seConstX->ShowHint = true;
  seConstX->SetBounds(80, 24, 120, 21);

  gbCoordType = Make<ui::TGroupBox>(this, TabControl, "gbCoordType");
  gbCoordType->SetCaption("Шарнирная координата");
  gbCoordType->SetAlign(ui::alTop);
  // Both this box and the time panel align to the top, as Panel1 does; the rising Top values, 60
  // and then 140, keep them in that order below it.
  gbCoordType->SetTop(60);
  gbCoordType->SetHeight(70);
  lbCValue = MakeLabel(this, gbCoordType, "lbCValue", "Значение", 6, 42);
  chkTimeFunction = Make<ui::TCheckBox>(this, gbCoordType, "chkTimeFunction");
  chkTimeFunction->SetCaption("Заданная функция времени");
  chkTimeFunction->SetHint("Координата - функция времени");
  chkTimeFunction->ShowHint = true;
  chkTimeFunction->SetBounds(6, 18, 220, 17);
  chkTimeFunction->OnClick = [this](TObject* s) { Guarded([&] { chkTimeFunctionClick(s); }); };
  seX0 = Make<base::TZqRXSpinEdit>(this, gbCoordType, "seX0");
  seX0->SetValueType(ui::vtFloat);
  seX0->SetDecimal(12);
  seX0->SetHint("Значение координаты");
  seX0->ShowHint = true;
  seX0->SetBounds(80, 38, 120, 21);
  WireSpinEdit(seX0);

  PanelTimeFunction = Make<ui::TPanel>(this, TabControl, "PanelTimeFunction");
  PanelTimeFunction->SetCaption("");
  PanelTimeFunction->SetBevelOuter(ui::bvNone);
  PanelTimeFunction->SetAlign(ui::alTop);
  PanelTimeFunction->SetTop(140);
  PanelTimeFunction->SetHeight(190);
  lbFrc = MakeLabel(this, PanelTimeFunction, "lbFrc", "f(t) = x0+v0*t+a*t^2/2 +b*sin(w*t+g)", 6, 4);
  lbFrc->SetWidth(260);
  const char* labelNames[6] = {"Label3", "lbx0", "Label2", "Label1", "Label4", "Label6"};
  const char* captions[6] = {"x0", "v0", "a", "b", "w, рад/с", "g, рад"};
  const char* names[6] = {"edX0", "edV0", "edA", "edB", "edW", "edG"};
  const char* hints[6] = {"Начальное значение координаты", "Начальное значение скорости",
                          "Значение постоянного ускорения", "Амплитуда колебаний", "Частота колебаний",
                          "Начальная фаза колебаний"};
  // Addresses of the fields, so that the loop can fill them. The order x0, v0, a, b, w, g is also
  // the index order of CadFunction in SetCurrentET and edConstExprExit; all these tables must
  // change together.
  base::TZqEdit** edits[6] = {&edX0, &edV0, &edA, &edB, &edW, &edG};
  for (int i = 0; i < 6; ++i) {
    // Rows are 26 apart and a label sits 4 below the top of its edit: for i = 5 the label is at
    // 158 and the edit at 154, ending at 175 within the panel's 190.
    MakeLabel(this, PanelTimeFunction, labelNames[i], captions[i], 6, 28 + 26 * i);
    auto* e = Make<base::TZqEdit>(this, PanelTimeFunction, names[i]);
    e->Tag = i + 1;
    e->SetHint(hints[i]);
    e->ShowHint = true;
    e->SetBounds(80, 24 + 26 * i, 160, 21);
    WireExprEdit(e, base::etAdvancedConst);
    *edits[i] = e;
  }

  // FormCreate
  const TDataFormFactory& law = LinearLawFormFactory();
  // Without an installed factory the generic record page takes the law's place, so BFrcLinForm is
  // set either way and later code uses it without a check.
  BFrcLinForm = law ? law(this) : new TRecordPageForm(this);
  BFrcLinForm->OwnerForm = this;
  // Only the sub-form's panel is moved into this form. It starts hidden because SetCurrentET
  // decides, for each transformation, whether there is a linear law to show.
  BFrcLinForm->PanelData->SetVisible(false);
  BFrcLinForm->PanelData->SetParent(TabControl);
  BFrcLinForm->PanelData->SetAlign(ui::alClient);
}

// Null when no data is set or the data is not a generalized joint; callers test for it.
model::TGeneralizedJoint* TCadGenJointForm::Joint() const { return dynamic_cast<model::TGeneralizedJoint*>(fData); }

// Covers both the free and the timed kind of a rotation, so the unit of the coordinate does not
// change when the twin is switched.
bool TCadGenJointForm::Rotational() const {
  return FCurrentET && (FCurrentET->ETType() == model::etRV || FCurrentET->ETType() == model::etRT);
}

bool TCadGenJointForm::TimeET() const { return FCurrentET && model::IsTimeETKind(FCurrentET->ETType()); }

// The tab index doubles as the index of the joint's coordinate. The joint holds rotations in
// radians: a stored pi/2 is returned as 90, while a translation passes unchanged. Without a joint
// the result is 0.
double TCadGenJointForm::Coordinate() const {
  model::TGeneralizedJoint* g = Joint();
  if (!g) return 0;
  const double v = g->GetInpCoordinate(TabControl->TabIndex());
  return Rotational() ? v * 180 / M_PI : v;
}

// The inverse of Coordinate: 90 entered for a rotation is stored as pi/2. Both must use the same
// conversion, or the comparison in seX0Change would see a change that is not there.
void TCadGenJointForm::SetCoordinate(double Value) {
  if (model::TGeneralizedJoint* g = Joint())
    g->SetInpCoordinate(TabControl->TabIndex(), Rotational() ? Value / 180 * M_PI : Value);
}

void TCadGenJointForm::SetCurrentData(model::TBasicElement* Value) {
  TDataForm::SetCurrentData(Value);
  ShouldRefresh = true;
  model::TGeneralizedJoint* g = Joint();
  const int n = g ? g->ETVariableCount() : 0;
  ui::TStrings& tabs = TabControl->Tabs();
  while (tabs.Count() > n) tabs.Delete(tabs.Count() - 1);
  while (tabs.Count() < n) tabs.Add("");
  // The tabs were trimmed or extended to n rather than rebuilt, so only the captions need
  // replacing here.
  for (int i = 0; i < n; ++i) tabs.Put(i, g->GetETVariable(i)->GetETName());
  if (n > 0) {
    int index = TabControl->TabIndex();
    // The selected tab is kept when the new joint has it too; with index 4 and three tabs, or with
    // no selection (-1), the first tab is taken.
    if (index < 0 || index >= n) {
      index = 0;
      TabControl->SetTabIndex(0);
    }
    model::TET* et = g->GetETVariable(index);
    {
      // FCurrentET still points to the previous transformation here. A click raised by SetChecked
      // would pass it to SetCurrentET with the new state of the box and could switch the wrong
      // element's kind, so the handler is silenced.
      TCleared quiet(ShouldRefresh);
      chkTimeFunction->SetChecked(model::IsTimeETKind(et->ETType()));
    }
    SetCurrentET(et);
  } else {
    // With no variable transformation the old pointer is dropped, so that the handlers which test
    // FCurrentET do nothing.
    FCurrentET = nullptr;
  }
  TabControl->SetVisible(n > 0);
}

// Shows a transformation and makes its kind follow chkTimeFunction: the box is the wanted state,
// the element's kind the present one. Null only clears the current transformation and leaves the
// controls as they are.
void TCadGenJointForm::SetCurrentET(model::TET* Value) {
  FCurrentET = Value;
  if (!Value) return;
  model::TGeneralizedJoint* g = Joint();
  fShowing = true;
  // Resets fShowing on every way out, exceptions included; if it stayed set, both check boxes
  // would ignore clicks from then on.
  struct TDone {
    bool& F;
    ~TDone() { F = false; }
  } done{fShowing};
  chkDofEnabled->SetChecked(Value->Enabled());
  const bool timed = chkTimeFunction->Checked();
  if (Value->Enabled()) {
    gbCoordType->SetVisible(true);
    // The box shrinks when the value row is hidden. With the constructor's bounds the height is 18
    // + 17 + 2 + 16 = 53 for a timed coordinate and 38 + 21 + 4 + 16 = 79 for a free one.
    gbCoordType->SetHeight(timed ? chkTimeFunction->Top() + chkTimeFunction->Height() + 2 + 16
                                 : seX0->Top() + seX0->Height() + 4 + 16);
    seX0->SetVisible(!timed);
    lbCValue->SetVisible(!timed);
    const int kind = Value->ETType();
    // The other kind of the same axis: both data objects stay linked, so
    // that switching back finds the parameters it had.
    if (timed && model::IsVariableETKind(kind)) {
      // TV goes to TT and otherwise RV to RT; the branch below goes back. The joint is told only
      // when SwitchTwin reports success. This must precede the reads of TtRt and TvRv, which serve
      // the new kind.
      if (Value->SwitchTwin(kind == model::etTV ? model::etTT : model::etRT) && g) g->JointModification();
    } else if (!timed && model::IsTimeETKind(kind)) {
      if (Value->SwitchTwin(kind == model::etTT ? model::etTV : model::etRV) && g) g->JointModification();
    }
    bool lawShown = false;
    if (timed) {
      if (model::TETttrt* d = Value->TtRt()) {
        base::TZqEdit* edits[6] = {edX0, edV0, edA, edB, edW, edG};
        for (int i = 0; i < 6; ++i) {
          edits[i]->SetText(d->TimeFunction->CadFunction[size_t(i)]);
          SetCExprHint(edits[i]);
        }
      }
    } else if (model::TETtvrv* d = Value->TvRv()) {
      // A joint without a law gets the linear one; a law of another kind
      // stays as it is (this form edits linear laws only).
      if (d->jointForce->ForceType() == model::sftNone) d->jointForce->SetForceType(model::sftLinear);
      if (d->jointForce->ForceType() == model::sftLinear) {
        BFrcLinForm->ReplaceCurrentData(d->jointForce->Force());
        lawShown = true;
      }
      // The wizard's project takes precedence over the data owner as the source of the arrow step.
      // The step depends on the kind, since the same edit shows lengths for TV and degrees for RV.
      if (model::TZQCustomObject* m = WizardProject() ? WizardProject() : fDataOwner)
        seX0->SetIncrement(Value->ETType() == model::etTV ? m->LinearIncrement : m->AngleIncrement);
    }
    BFrcLinForm->PanelData->SetVisible(!timed && lawShown);
    PanelTimeFunction->SetVisible(timed);
    // Keeps seX0Change from writing the displayed value back into the joint. The earlier state is
    // restored instead of false because this method can also run while the form is already loading
    // data.
    const bool was = NewDataInit;
    NewDataInit = true;
    seX0->SetValue(Coordinate());
    NewDataInit = was;
  } else {
    BFrcLinForm->PanelData->SetVisible(false);
    PanelTimeFunction->SetVisible(false);
  }
  // The kind may have been switched above, so the caption is read from the transformation again.
  const int tab = TabControl->TabIndex();
  if (tab >= 0 && tab < TabControl->Tabs().Count()) TabControl->Tabs().Put(tab, Value->GetETName());
}

// Selecting a tab is not an edit: the box is first set to the new transformation's own kind, so
// SetCurrentET finds nothing to switch, and no modification is marked.
void TCadGenJointForm::TabControlChange(TObject*) {
  model::TGeneralizedJoint* g = Joint();
  model::TET* et = g ? g->GetETVariable(TabControl->TabIndex()) : nullptr;
  if (!et) return;
  TCleared quiet(ShouldRefresh);
  chkTimeFunction->SetChecked(model::IsTimeETKind(et->ETType()));
  SetCurrentET(et);
}

// Has no switching code of its own: SetCurrentET reads the new state of the box and changes the
// twin. Clicks caused by loading or by changing tabs are dropped through ShouldRefresh.
void TCadGenJointForm::chkTimeFunctionClick(TObject*) {
  if (!ShouldRefresh || fShowing || !FCurrentET) return;
  SetCurrentET(FCurrentET);
  SetDataModification(true);
}

// The comparison with the element drops clicks that change nothing. SetCurrentET runs after the
// flag is stored because it picks the visible panels from Enabled.
void TCadGenJointForm::chkDofEnabledClick(TObject*) {
  if (fShowing || !FCurrentET || chkDofEnabled->Checked() == FCurrentET->Enabled()) return;
  FCurrentET->SetEnabled(chkDofEnabled->Checked());
  SetCurrentET(FCurrentET);
  if (auto* list = dynamic_cast<TDataListForm*>(OwnerForm)) {
    list->SetDataIconModified(true);
    SetDataModification(true);
  } else {
    SetDataModification(true);
  }
}

void TCadGenJointForm::SpinEditChanged(TObject* Sender) {
  if (Sender == seX0) seX0Change(Sender);
}

void TCadGenJointForm::seX0Change(TObject* Sender) {
  auto* spin = dynamic_cast<base::TZqRXSpinEdit*>(Sender);
  // Only a change the spin edit reports through ButtonUsed counts; values set while data is being
  // shown are ignored.
  if (!spin || !spin->ButtonUsed || NewDataInit || !FCurrentET) return;
  // Compared in display units, degrees for a rotation, as both sides are.
  if (spin->Value() == Coordinate()) return;
  SetCoordinate(spin->Value());
  // The coordinate is stored first, so the recalculated position already uses it. Owners of
  // another type are left alone.
  if (auto* m = dynamic_cast<model::TZQMBSObject*>(fDataOwner)) m->CalcSystemPosition(false, nullptr);
  SetModifiedControl(spin);
  SetDataModification(true);
}

void TCadGenJointForm::edConstExprExit(TObject* Sender) {
  // The inherited check runs first because IdentifierCheckResult, tested below, is expected to
  // describe this text.
  TDataForm::edConstExprExit(Sender);
  auto* edit = dynamic_cast<base::TZqEdit*>(Sender);
  if (!edit || expr::IdentifierCheckResult.Code != 0 || edit->Text() == OldTextData) return;
  model::TETttrt* d = FCurrentET ? FCurrentET->TtRt() : nullptr;
  if (!d) return;
  base::TZqEdit* edits[6] = {edX0, edV0, edA, edB, edW, edG};
  // All six texts are stored, not just the edited one, and a blank parameter becomes "0" both on
  // screen and in the function. Leaving w empty, for example, stores "0".
  for (int i = 0; i < 6; ++i) {
    if (Trim(edits[i]->Text()).empty()) edits[i]->SetText("0");
    d->TimeFunction->CadFunction[size_t(i)] = edits[i]->Text();
  }
  // Whatever was compiled from the former texts no longer matches them.
  d->ClearCompiled();
  SetModifiedControl(edit);
  SetDataModification(true);
}

void TCadGenJointForm::TabControlResize(TObject*) {
  // The coordinate box's client width also serves the edits of the time panel, as both blocks span
  // the tab. At 300 seX0 gets 300 - 5 - 80 = 215 and the parameter edits 219; the floor of 20
  // keeps widths positive in a narrow window.
  const int cw = gbCoordType->ClientWidth();
  seX0->SetWidth(std::max(20, cw - 5 - seX0->Left()));
  for (base::TZqEdit* e : {edX0, edV0, edA, edB, edW, edG}) e->SetWidth(std::max(20, cw - 1 - e->Left()));
}

}  // namespace zq::forms
