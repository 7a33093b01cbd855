// The combined friction form: the element and friction axes, the options
// that decide which pages and groups show, the friction and clearance texts,
// and the axial force law in an embedded scalar force form.

#include "base/LocalisedStrings.h"
#include "expr/IdentifierNames.h"
#include "forms/TwoPointForm.h"
#include "forms/forces/KindFormControls.h"
#include "forms/forces/SFrcTypeForms.h"
#include "forms/forces/ScalarForceForm.h"
#include "forms/joints/FormControls.h"
#include "model/bodies/Body.h"
#include "model/forces/SpecialForce.h"
#include "platform/rtl/Numbers.h"

namespace zq::forms {

using numerics::TVector3;

namespace {

using kind::MakeSheet;

// Label is an optional output for a caller that has to reach the caption later. The stiffness and
// dissipation fields use it, since ShowOptions must hide their captions along with the edits.
base::TZqEdit* LabeledEdit(TDataForm* Form, ui::TWinControl* Parent, const char* Name, const char* Caption,
                           const char* Hint, int Tag, int Top, ui::TLabel** Label = nullptr) {
  return kind::MakeLabeledEdit(Form, Parent, {Name, Caption, Hint, Tag, Top}, 160, 4083, Label);
}

// Wraps a handler without arguments in the event signature. The handler is captured by value, so
// it lives as long as the check box and not just for this call.
ui::TCheckBox* Check(TDataForm* Form, ui::TWinControl* Parent, const char* Name, const char* Caption, const char* Hint,
                     int Top, std::function<void()> OnClick) {
  auto* c = controls::MakeCaptioned<ui::TCheckBox>(Form, Parent, Name, Caption, Hint, 8, Top, 300, 20);
  c->HelpContext = 4083;
  c->OnClick = [OnClick](TObject*) { OnClick(); };
  return c;
}

}  // namespace

// Builds the four pages and the embedded force form without reading any model data. The controls
// are filled by SetCurrentData, and ShowOptions then decides which pages and groups are visible.
TComboFrictionForm::TComboFrictionForm(ui::TComponent* Owner) : TDataForm(Owner) {
  SetName("ComboFrictionForm");
  SetBounds(0, 0, 380, 460);
  DataClass = model::TComboFriction::StaticClass();
  PageControl1 = controls::Make<ui::TPageControl>(this, PanelData, "PageControl1");
  PageControl1->SetAlign(ui::alClient);
  tsOptions = MakeSheet(this, PageControl1, "tsOptions", "Настройки");
  tsAxialForce = MakeSheet(this, PageControl1, "tsAxialForce", "Осевая сила");
  tsClearance = MakeSheet(this, PageControl1, "tsClearance", "Зазор");
  TabSheet4 = MakeSheet(this, PageControl1, "TabSheet4", "Трение");

  // ---- options
  gbElementAxis = controls::Make<ui::TGroupBox>(this, tsOptions, "gbElementAxis");
  gbElementAxis->SetCaption("Ось элемента:");
  gbElementAxis->SetBounds(4, 2, 350, 70);
  gbElementAxis->SetAlign(ui::alTop);
  gbFrictionAxis = controls::Make<ui::TGroupBox>(this, tsOptions, "gbFrictionAxis");
  gbFrictionAxis->SetCaption("Ось трения:");
  gbFrictionAxis->SetBounds(4, 74, 350, 70);
  gbFrictionAxis->SetAlign(ui::alTop);
  // The friction axis carries the number 3 in its control names, but it is the second vector of
  // the model: its list has Tag 2 and its edits have tags 4 to 6, which lead to Normal[2].
  const char* names[6] = {"edEX1", "edEY1", "edEZ1", "edX3", "edY3", "edZ3"};
  for (int v = 0; v < 2; ++v) {
    ui::TGroupBox* box = v == 0 ? gbElementAxis : gbFrictionAxis;
    auto* c = kind::MakeAxisCombo(this, box, v == 0 ? "cbVector1" : "cbVector3", v + 1);
    c->SetBounds(120, 16, 220, 21);
    c->HelpContext = 4083;
    c->OnChange = [this](TObject* s) { Guarded([&] { cbVector1Change(s); }); };
    (v == 0 ? cbVector1 : cbVector3) = c;
    for (int i = 0; i < 3; ++i) {
      auto* e = controls::Make<base::TZqEdit>(this, box, names[v * 3 + i]);
      // Tags 1 to 6 cover both axes and are decoded in edNumericExprExit. They overlap with the
      // tags of the parameter fields, which are read by a different handler.
      e->Tag = v * 3 + i + 1;
      e->SetBounds(8 + 112 * i, 42, 108, 21);
      WireExprEdit(e, base::etNumeric);
      edV[v * 3 + i] = e;
    }
  }
  cbVector1->SetHint(base::LocalisedStrings(696));
  cbVector1->ShowHint = true;
  const char* fictHint =
      "Вводится тело массы 0 с тремя степенями \r\nсвободы (последовательное соединение трения\r\nс линейным "
      "упруго-диссипативным элементом)";
  // The options and groups follow one another from the top: a hidden one
  // leaves no gap.
  auto* checks = kind::MakePlainPanel(this, tsOptions, "PanelForOptions");
  checks->SetBounds(0, 146, 360, 112);
  checks->SetAlign(ui::alTop);
  chkClearance = Check(this, checks, "chkClearance", "Зазор", "Ограничение в поперечном направлении", 2,
                       [this] { Guarded([&] { chkClearanceClick(chkClearance); }); });
  // The box is the inverse of the model's Flat flag: checked means Flat is false. Both
  // SetCurrentData and chk3DClick negate the value.
  chk3D = Check(this, checks, "chk3D", "3D", fictHint, 24, [this] { Guarded([&] { chk3DClick(chk3D); }); });
  chkFictBody = Check(this, checks, "chkFictBody", "Фиктивное тело", fictHint, 46,
                      [this] { Guarded([&] { chkFictBodyClick(chkFictBody); }); });
  chkUnilateral = Check(this, checks, "chkUnilateral", "Односторонняя осевая сила", "При N<0 полагается N=0", 68,
                        [this] { Guarded([&] { chkUnilateralClick(chkUnilateral); }); });
  chkContactPointSecondBody = Check(
      this, checks, "chkContactPointSecondBody", "Точка принадлежит второму телу",
      "Контактная точка может принадлежать \r\nлибо первому, либо второму телу. Тогда\r\nдругому телу принадлежит "
      "контактная плоскость",
      90, [this] { Guarded([&] { chkContactPointSecondBodyClick(chkContactPointSecondBody); }); });
  gbLateralSpring = controls::Make<ui::TGroupBox>(this, tsOptions, "gbLateralSpring");
  gbLateralSpring->SetCaption("Поперечн. жесткость и демпфирование");
  gbLateralSpring->SetBounds(4, 260, 350, 70);
  gbLateralSpring->SetAlign(ui::alTop);
  // The parameter fields of all pages go through one switch in edConstExprExit, so their tags are
  // unique across the form: 1 to 4 for friction, 5 to 8 for clearance, 9 and 10 for the lateral
  // spring and 11 for the length.
  edLateralStiff = LabeledEdit(this, gbLateralSpring, "edLateralStiff", "Коэф. жесткости (c):",
                               "Коэффициент жесткости поперечной связи", 9, 16);
  edLateralDiss = LabeledEdit(this, gbLateralSpring, "edLateralDiss", "Коэф. диссипации (d):",
                              "Коэффициент диссипации в поперечной связи", 10, 42);
  PanelForLMax = kind::MakePlainPanel(this, tsOptions, "PanelForLMax");
  PanelForLMax->SetBounds(0, 332, 360, 26);
  PanelForLMax->SetAlign(ui::alTop);
  edLMax = LabeledEdit(this, PanelForLMax, "edLMax", "Длина (Lmax):",
                       "Максимальная длина элемента \r\n(используется только для ГО)", 11, 2);
  auto* lengthRow = kind::MakePlainPanel(this, tsOptions, "PanelForLength");
  lengthRow->SetBounds(0, 360, 360, 22);
  lengthRow->SetAlign(ui::alTop);
  controls::MakeLabel(this, lengthRow, "lbL", "Длина", 8, 3, 60);
  lbLength = controls::MakeLabel(this, lengthRow, "lbLength", "", 160, 3, 180);
  lbLength->SetHint("Длина элемента при текущем положении тел");
  lbLength->ShowHint = true;

  // ---- axial force
  PanelForBFrc = kind::MakePlainPanel(this, tsAxialForce, "PanelForBFrc");
  PanelForBFrc->SetAlign(ui::alClient);
  // A complete form is created, but just its PanelData is placed on the page. The form object
  // stays behind that panel as its logic, so it must live as long as the panel is in use; the
  // destructor deletes it.
  ScalarForceForm = new TScalarForceForm(this);
  ScalarForceForm->PanelData->SetParent(PanelForBFrc);
  ScalarForceForm->PanelData->SetAlign(ui::alClient);

  // ---- clearance
  GroupBox3 = controls::Make<ui::TGroupBox>(this, tsClearance, "GroupBox3");
  GroupBox3->SetCaption("Зазор вдоль оси");
  GroupBox3->SetBounds(4, 2, 350, 70);
  edClearMinX = LabeledEdit(this, GroupBox3, "edClearMinX", "Мин:", "Миниальное значение координаты", 5, 16);
  edClearMaxX = LabeledEdit(this, GroupBox3, "edClearMaxX", "Макс:", "Максимальное значение координаты", 6, 42);
  gbClearanceY = controls::Make<ui::TGroupBox>(this, tsClearance, "gbClearanceY");
  gbClearanceY->SetCaption("Зазор перпендикулярно оси");
  gbClearanceY->SetBounds(4, 76, 350, 70);
  edClearMinY = LabeledEdit(this, gbClearanceY, "edClearMinY", "Мин:", "Миниальное значение координаты", 7, 16);
  edClearMaxY = LabeledEdit(this, gbClearanceY, "edClearMaxY", "Макс:", "Максимальное значение координаты", 8, 42);
  rgClearanceType = controls::Make<ui::TRadioGroup>(this, tsClearance, "rgClearanceType");
  rgClearanceType->SetCaption("Тип зазора");
  // Index 1 stands for ClearanceForFictBody being true. The choice also affects the friction page,
  // because ShowOptions uses it to show or hide the sticking coefficients.
  for (const char* s : {"Тело2 - Фиктивное тело", "Фиктивное тело - Тело1"}) rgClearanceType->Items().Add(s);
  rgClearanceType->SetBounds(4, 150, 350, 60);
  rgClearanceType->OnClick = [this](TObject* s) { Guarded([&] { rgClearanceTypeClick(s); }); };

  // ---- friction
  auto* group = controls::Make<ui::TGroupBox>(this, TabSheet4, "GroupBox1");
  group->SetCaption("Параметры трения");
  group->SetBounds(4, 2, 350, 124);
  edF = LabeledEdit(this, group, "edF", "Коэф. трения (f):",
                    "Коэффициент трения f в режиме скольжения:\r\nсила трения F=fN", 1, 16);
  edF0 = LabeledEdit(this, group, "edF0", "Коэф. трения (f0):",
                     "Коэффициент трения f0 в режиме сцепления:\r\nсила трения F<=f0*N", 2, 42);
  edC = LabeledEdit(this, group, "edC", "Коэф. жесткости (c):", "Коэффициент жесткости в режиме сцепления.", 3, 68,
                    &LabeledC);
  edD = LabeledEdit(this, group, "edD", "Коэф. диссипации (d):", "Коэффициент диссипации в режиме сцепления", 4, 94,
                    &LabeledD);

  // The pages follow their width: each axis row in thirds of its group with
  // its list over the last two, the option boxes and the groups reaching the
  // page's right edge.
  for (ui::TGroupBox* box : {gbElementAxis, gbFrictionAxis})
    box->OnResize = [this, box](TObject*) {
      const int cw = box->ClientWidth();
      // A group without a width yet is skipped, since thirds of zero would collapse the edits.
      if (cw <= 0) return;
      const int v = box == gbElementAxis ? 0 : 3;
      AlignHorz3(cw, edV[v], edV[v + 1], edV[v + 2]);
      AlignHorz1(cw, 2, box == gbElementAxis ? cbVector1 : cbVector3);
    };
  for (ui::TCheckBox* c : {chkClearance, chk3D, chkFictBody, chkUnilateral, chkContactPointSecondBody})
    kind::KeepRightGap(c, 4);
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{GroupBox3, gbClearanceY, rgClearanceType, group})
    kind::KeepRightGap(c, 4);
  PageControl1->SetActivePage(tsOptions);
}

// The embedded form is told that it is being destroyed before it is deleted, and it is deleted
// here while the page holding its panel still exists. The pointer is then cleared so nothing later
// in the teardown can reach it.
TComboFrictionForm::~TComboFrictionForm() {
  MarkDestroying();
  fDestroying = true;
  if (ScalarForceForm) {
    ScalarForceForm->SetDestroying(true);
    delete ScalarForceForm;
    ScalarForceForm = nullptr;
  }
}

// Null when there is no data or when it is of another class; the editing handlers stop on it.
model::TComboFriction* TComboFrictionForm::Friction() const { return dynamic_cast<model::TComboFriction*>(fData); }

void TComboFrictionForm::SetCurrentData(model::TBasicElement* Value) {
  TDataForm::SetCurrentData(Value);
  model::TComboFriction* f = Friction();
  // The embedded form gets the wizard form and data owner before its data, as the data is loaded
  // in that context. This happens before the null test, so the embedded form can also be emptied
  // when there is no friction element.
  ScalarForceForm->SetWizardForm(WizardForm());
  ScalarForceForm->SetDataOwner(DataOwner());
  if (!f) {
    ScalarForceForm->ReplaceCurrentData(nullptr);
    return;
  }
  if (auto* owner = dynamic_cast<TbiBdbiPtForm*>(OwnerForm))
    owner->onSelectPointEx = [this](TObject* Picked, int Mode) { SelectPointEx(Picked, Mode); };
  // Filling the check boxes would otherwise run their click handlers, and ShowOptions would then
  // work on a form that is half old and half new. The flag makes those handlers return at once.
  DataInitialization = true;
  for (int v = 0; v < 2; ++v)
    for (int i = 0; i < 3; ++i) edV[v * 3 + i]->SetText(FloatToStrGeneral(f->Normal[v + 1][i + 1], 12));
  auto show = [this](base::TZqEdit* e, const std::string& Text) {
    e->SetText(Text);
    SetCExprHint(e);
  };
  show(edF, f->f);
  show(edF0, f->F0);
  show(edC, f->cStiffness);
  show(edD, f->cDamping);
  chkUnilateral->SetChecked(f->Unilateral);
  chkFictBody->SetChecked(f->FictitiousBody);
  chkClearance->SetChecked(f->ClearancePresented);
  chkContactPointSecondBody->SetChecked(f->ContactPointSecondBody);
  chk3D->SetChecked(!f->Flat);
  show(edClearMinX, f->ClearanceXMin);
  show(edClearMaxX, f->ClearanceXMax);
  show(edClearMinY, f->ClearanceYMin);
  show(edClearMaxY, f->ClearanceYMax);
  show(edLateralStiff, f->ClearanceStiff);
  show(edLateralDiss, f->ClearanceDiss);
  // The handler of this group does not look at DataInitialization. It is harmless here because the
  // index is set from the model's own value, so its comparison finds no difference.
  rgClearanceType->SetItemIndex(f->ClearanceForFictBody ? 1 : 0);
  show(edLMax, f->LMax());
  cbVector1->SetItemIndex(AxisEntry(f->Normal[1]));
  cbVector3->SetItemIndex(AxisEntry(f->Normal[2]));
  ScalarForceForm->OwnerForm = OwnerForm;
  ScalarForceForm->ReplaceCurrentData(f->ScalarForce);
  // The flag must be down before ShowOptions, because that method relies on chkClearanceClick to
  // carry a cleared clearance box into the model, and the handler does nothing while the flag is
  // up.
  DataInitialization = false;
  ShowOptions();
  ShowLength();
}

// A negative length means that none is available, and a missing element is treated alike by using
// -1. In both cases a fixed text is shown in place of a number; zero is a valid length.
void TComboFrictionForm::ShowLength() {
  model::TComboFriction* f = Friction();
  const double length = f ? f->CurrentLength() : -1;
  lbLength->SetCaption(length >= 0 ? FloatToStrGeneral(length, 6) : base::LocalisedStrings(728));
}

// Derives the visible pages and groups from the model and not from the check boxes, so the model
// has to be updated before the call. It runs after each load and after the option clicks that
// affect the layout.
void TComboFrictionForm::ShowOptions() {
  model::TComboFriction* f = Friction();
  if (!f) return;
  tsClearance->SetTabVisible(f->ClearancePresented && f->Flat);
  gbLateralSpring->SetVisible(f->FictitiousBody);
  // False in one case: a fictitious body is present and the clearance is not the one for that
  // body. Without a fictitious body the sticking stiffness and dissipation stay visible whatever
  // the clearance type is.
  const bool sticking = !(f->FictitiousBody && !f->ClearanceForFictBody);
  for (ui::TControl* c : {static_cast<ui::TControl*>(edC), static_cast<ui::TControl*>(edD),
                          static_cast<ui::TControl*>(LabeledC), static_cast<ui::TControl*>(LabeledD)})
    c->SetVisible(sticking);
  gbClearanceY->SetVisible(!f->Flat);
  gbFrictionAxis->SetVisible(f->Flat);
  // A clearance can be switched on by hand just for a flat element with a fictitious body. With 3D
  // checked, or without that body, the box is greyed.
  chkClearance->SetEnabled(f->Flat && f->FictitiousBody);
  // Setting the box counts as a click on it: a clearance the options no
  // longer allow is cleared.
  chkClearance->SetChecked(f->CanClearance() && f->ClearancePresented);
  // Set a second time because the line above may have changed ClearancePresented; the page would
  // otherwise stay visible for a clearance just removed.
  tsClearance->SetTabVisible(f->ClearancePresented && f->Flat);
  PanelForLMax->SetVisible(f->Unilateral);
}

// Extends the common modification step, so each edit that reports a change also refreshes the
// shown length. This matters because the edits here can alter the geometry or the options the
// length depends on.
void TComboFrictionForm::SetDataModification(bool Value) {
  TDataForm::SetDataModification(Value);
  ShowLength();
  model::TComboFriction* f = Friction();
  // A unilateral force gets the current length as its default maximum. Just an empty text is
  // filled, so an entered value is kept, and a negative length, meaning none is known, leaves the
  // field empty. With a current length of 0.25 the field becomes 0.25.
  if (f && f->Unilateral && f->LMax().empty()) {
    const double length = f->CurrentLength();
    if (length >= 0) {
      // The default is written straight to the model and the edit, without reporting another
      // modification, so this method does not call itself again.
      f->SetLMax(FloatToStrGeneral(std::abs(length), 6));
      edLMax->SetText(f->LMax());
    }
  }
}

void TComboFrictionForm::SetLocalListFocus() {
  TDataForm::SetLocalListFocus();
  // The element's local list leads to the axial force page, so that page is brought to the front
  // after the base has done its part.
  PageControl1->SetActivePage(tsAxialForce);
}

void TComboFrictionForm::edConstExprExit(TObject* Sender) {
  TDataForm::edConstExprExit(Sender);
  auto* e = dynamic_cast<base::TZqEdit*>(Sender);
  model::TComboFriction* f = Friction();
  if (!e || !f || e->Tag < 1 || e->Tag > 11) return;
  // Both values are read after the base handler has run. A rejected text stays out of the model,
  // and leaving a field unchanged does not mark the data as modified.
  if (expr::IdentifierCheckResult.Code != 0 || e->Text() == OldTextData) return;
  const std::string t = e->Text();
  switch (e->Tag) {
    case 1: f->f = t; break;
    case 2: f->F0 = t; break;
    case 3: f->cStiffness = t; break;
    case 4: f->cDamping = t; break;
    case 5: f->ClearanceXMin = t; break;
    case 6: f->ClearanceXMax = t; break;
    case 7: f->ClearanceYMin = t; break;
    case 8: f->ClearanceYMax = t; break;
    case 9: f->ClearanceStiff = t; break;
    case 10: f->ClearanceDiss = t; break;
    // If an empty text passes the check for a unilateral force, the SetDataModification call below
    // finds LMax empty and puts the current length back, provided one is known.
    case 11: f->SetLMax(t); break;
    default: return;
  }
  SetModifiedControl(e);
  SetDataModification(true);
}

void TComboFrictionForm::edNumericExprExit(TObject* Sender) {
  TDataForm::edNumericExprExit(Sender);
  auto* e = dynamic_cast<base::TZqEdit*>(Sender);
  model::TComboFriction* f = Friction();
  if (!e || !f || expr::IdentifierCheckResult.Code != 0 || e->Text() == OldTextData) return;
  if (e->Tag < 1 || e->Tag > 6) return;
  // The first part picks the axis and the second the component. Tag 4 gives 3 / 3 + 1 = 2 and 3 %
  // 3 + 1 = 1, the first component of the friction axis. A component that is not accepted ends the
  // handler without a modification.
  if (!kind::SetAxisComponent(f->Normal[int(e->Tag - 1) / 3 + 1], int(e->Tag - 1) % 3 + 1, e->Text())) return;
  SetModifiedControl(e);
  SetDataModification(true);
}

void TComboFrictionForm::cbVector1Change(TObject* Sender) {
  auto* c = dynamic_cast<ui::TComboBox*>(Sender);
  model::TComboFriction* f = Friction();
  if (!c || !f || NewDataInit) return;
  // Serves both axis lists, with Tag as the index of the vector. An entry that yields no axis
  // leaves the form and the modified state alone.
  if (!kind::AxisOfEntry(c->ItemIndex(), f->Normal[int(c->Tag)])) return;
  // The same element is handed back to the form so that the three number boxes follow the axis
  // just chosen from the list.
  ReplaceCurrentData(f);
  SetModifiedControl(c);
  SetDataModification(true);
}

void TComboFrictionForm::chkUnilateralClick(TObject*) {
  model::TComboFriction* f = Friction();
  if (!f || DataInitialization) return;
  if (chkUnilateral->Checked() != f->Unilateral) {
    f->Unilateral = chkUnilateral->Checked();
    SetModifiedControl(chkUnilateral);
    // The flag is already stored at this point, so SetDataModification can supply a missing
    // maximum length before ShowOptions reveals the field.
    SetDataModification(true);
  }
  ShowOptions();
}

void TComboFrictionForm::chkFictBodyClick(TObject*) {
  model::TComboFriction* f = Friction();
  if (!f || DataInitialization) return;
  if (chkFictBody->Checked() != f->FictitiousBody) {
    f->FictitiousBody = chkFictBody->Checked();
    SetModifiedControl(chkFictBody);
    SetDataModification(true);
  }
  // The fictitious body governs the lateral spring, the sticking coefficients and whether a
  // clearance is allowed, so the layout is worked out again; this may also clear the clearance.
  ShowOptions();
}

void TComboFrictionForm::chkClearanceClick(TObject*) {
  model::TComboFriction* f = Friction();
  if (!f || DataInitialization) return;
  // This handler is entered by the user's click and also from ShowOptions when it unchecks the
  // box. The comparison keeps a box that already agrees with the model from counting as a change.
  if (chkClearance->Checked() != f->ClearancePresented) {
    f->ClearancePresented = chkClearance->Checked();
    SetModifiedControl(chkClearance);
    SetDataModification(true);
  }
  ShowOptions();
}

void TComboFrictionForm::chk3DClick(TObject*) {
  model::TComboFriction* f = Friction();
  if (!f || DataInitialization) return;
  if (!chk3D->Checked() != f->Flat) {
    f->Flat = !chk3D->Checked();
    // A clearance needs a flat element, so it is dropped together with Flat. When ShowOptions then
    // unchecks its box, chkClearanceClick finds the model already false and reports no second
    // modification.
    if (!f->Flat) f->ClearancePresented = false;
    SetModifiedControl(chk3D);
    SetDataModification(true);
  }
  ShowOptions();
}

void TComboFrictionForm::chkContactPointSecondBodyClick(TObject*) {
  model::TComboFriction* f = Friction();
  // No page or group depends on this option, so unlike its neighbours the handler does not call
  // ShowOptions.
  if (!f || DataInitialization || chkContactPointSecondBody->Checked() == f->ContactPointSecondBody) return;
  f->ContactPointSecondBody = chkContactPointSecondBody->Checked();
  SetModifiedControl(chkContactPointSecondBody);
  SetDataModification(true);
}

void TComboFrictionForm::rgClearanceTypeClick(TObject*) {
  model::TComboFriction* f = Friction();
  if (!f || (rgClearanceType->ItemIndex() == 1) == f->ClearanceForFictBody) return;
  f->ClearanceForFictBody = rgClearanceType->ItemIndex() == 1;
  SetModifiedControl(rgClearanceType);
  SetDataModification(true);
  // The sticking coefficients depend on the clearance type when a fictitious body is present:
  // switching from index 0 to index 1 makes them visible again.
  ShowOptions();
}

// Receives picks from the owner form, where SetCurrentData registered it. Mode is the index of the
// vector: 1 for the element axis, 2 for the friction axis; other modes are ignored.
void TComboFrictionForm::SelectPointEx(TObject* Picked, int Mode) {
  model::TComboFriction* f = Friction();
  if (!f || (Mode != 1 && Mode != 2)) return;
  kind::AxisFromPick(Picked, f->Normal[Mode]);
}

}  // namespace zq::forms
