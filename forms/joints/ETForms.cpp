// The editors of the elementary transformations' kind data.

#include "forms/joints/ETForms.h"

#include "base/LocalisedStrings.h"
#include "expr/IdentifierNames.h"
#include "forms/joints/FormControls.h"
#include "forms/joints/JointFormServices.h"
#include "forms/joints/TimeForm.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/forces/ScalarForce.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::forms {

using controls::Make;
using controls::MakeLabel;

using numerics::TVector3;

namespace {

// Edits the data of a single elementary transformation. ETFormIndex and CreateETForm turn its kind
// into one of four forms, which share the vector box of TETForm and add an angle, a coordinate
// with its force, or a time function. On loading, each SetCurrentData calls the inherited one
// first and then fills its own controls. On editing, the exit and change handlers compare with the
// element, store, and call SetDataModification, which also repaints the animation windows. The
// constant shift keeps its vector as expression texts, while the other forms read numbers into
// SimEVector.
constexpr int TextVectorHint = 696;
constexpr int TextShift = 1136;


base::TZqRXSpinEdit* MakeSpin(ui::TComponent* Owner, ui::TWinControl* Parent, const std::string& Name) {
  auto* s = Make<base::TZqRXSpinEdit>(Owner, Parent, Name);
  s->SetValueType(ui::vtFloat);
  s->SetDecimal(12);
  s->Tag = 1;
  return s;
}

}  // namespace

// Returns the number of the only nonzero component, counted from 1, or 0 when there is none or
// more than one. Length and sign do not matter: (0,0,-2) gives 3, while (1,1,0) and the zero
// vector give 0. The results are also the item indexes of cbVector.
int ClassifyETAxis(const TVector3& Axis) {
  const bool x = Axis[1] != 0, y = Axis[2] != 0, z = Axis[3] != 0;
  if (x && !y && !z) return 1;
  if (!x && y && !z) return 2;
  if (!x && !y && z) return 3;
  return 0;
}

// The translational and rotational kinds share a form for timed and for free coordinates but have
// separate ones when constant. Other kinds give -1, for which CreateETForm returns null.
int ETFormIndex(int Kind) {
  switch (Kind) {
    case model::etTC: return 0;
    case model::etRC: return 1;
    case model::etTT:
    case model::etRT: return 2;
    case model::etTV:
    case model::etRV: return 3;
    default: return -1;
  }
}

// The numbers must stay in step with ETFormIndex. The new form is handed to Owner; a caller has to
// expect null for an index outside 0 to 3.
TETForm* CreateETForm(int FormIndex, ui::TComponent* Owner) {
  switch (FormIndex) {
    case 0: return new TETTcForm(Owner);
    case 1: return new TETRcForm(Owner);
    case 2: return new TETTtRtForm(Owner);
    case 3: return new TTvRvForm(Owner);
    default: return nullptr;
  }
}

// ---------------------------------------------------------------- TETForm

TETForm::TETForm(ui::TComponent* Owner) : TDataForm(Owner) {
  SetName("ETForm");
  SetCaption("ETForm");
  SetBounds(0, 0, 340, 300);
  PageControl1 = Make<ui::TPageControl>(this, PanelData, "PageControl1");
  PageControl1->SetAlign(ui::alClient);
  TabSheet1 = PageControl1->AddPage("TabSheet1");
  TabSheet1->SetName("TabSheet1");
  HidePageTabs(PageControl1);
  TabSheet1->OnResize = [this](TObject* s) { TabSheet1Resize(s); };

  GroupBox2 = Make<ui::TGroupBox>(this, TabSheet1, "GroupBox2");
  GroupBox2->SetCaption("Вектор преобразования");
  GroupBox2->SetAlign(ui::alTop);
  GroupBox2->SetHeight(128);
  LabelEdEX = MakeLabel(this, GroupBox2, "LabelEdEX", "ex:", 8, 24, 30);
  LabelEdEY = MakeLabel(this, GroupBox2, "LabelEdEY", "ey:", 8, 50, 30);
  LabelEdEZ = MakeLabel(this, GroupBox2, "LabelEdEZ", "ez:", 8, 76, 30);
  base::TZqEdit** edits[3] = {&edEX, &edEY, &edEZ};
  const char* names[3] = {"edEX", "edEY", "edEZ"};
  const char* hints[3] = {"eX", "eY", "eZ"};
  for (int i = 0; i < 3; ++i) {
    base::TZqEdit* e = Make<base::TZqEdit>(this, GroupBox2, names[i]);
    e->SetBounds(40, 20 + 26 * i, 200, 22);
    // The tag is the component's index in the vector, which counts from 1; StoreAxisComponent and
    // the shift form's exit handler rely on it.
    e->Tag = i + 1;
    e->SetHint(hints[i]);
    e->ShowHint = true;
    // The vector edits start as constant expressions. The forms that need plain numbers rewire
    // them through UseNumericAxisEdits.
    WireExprEdit(e, base::etAdvancedConst);
    *edits[i] = e;
  }
  cbVector = Make<ui::TComboBox>(this, GroupBox2, "cbVector");
  cbVector->SetStyle(ui::csDropDownList);
  cbVector->SetBounds(40, 98, 200, 22);
  cbVector->Tag = 1;
  // The order matters: item 0 is a user-defined vector and items 1 to 3 are the axes, exactly as
  // ClassifyETAxis numbers them.
  for (const char* item : {"Пользователь", "ось X : (1,0,0)", "ось Y : (0,1,0)", "ось Z : (0,0,1)"})
    cbVector->Items().Add(item);
  cbVector->SetHint(base::LocalisedStrings(TextVectorHint));
  cbVector->ShowHint = true;
  cbVector->OnChange = [this](TObject* s) { Guarded([&] { cbVectorChange(s); }); };
  WireComboBox(cbVector);
}

// Null for no data or for an element without the general vector data, which every user of it has
// to test.
model::TETGeneral* TETForm::General() const { return dynamic_cast<model::TETGeneral*>(fData); }

void TETForm::SetCurrentData(model::TBasicElement* Value) {
  TDataForm::SetCurrentData(Value);
  // The selection follows from the stored vector, so a typed axis such as (0,3,0) also shows as
  // the Y item.
  if (model::TETGeneral* g = General()) cbVector->SetItemIndex(ClassifyETAxis(g->SimEVector));
}

// Repaints only when a change is marked; clearing the mark leaves the pictures as they are.
void TETForm::SetDataModification(bool Value) {
  TDataForm::SetDataModification(Value);
  if (Value) RepaintAllAnimationWindows();
}

void TETForm::cbVectorChange(TObject*) {
  if (NewDataInit) return;
  const int item = cbVector->ItemIndex();
  model::TETGeneral* g = General();
  // Choosing the user item keeps the present vector, since it names no axis to set.
  if (item < 1 || item > 3 || !g) return;
  // The item number serves directly as the component index: item 2 turns a vector such as (3,4,0)
  // into (0,1,0), dropping its former length.
  TVector3 axis(0.0);
  axis[item] = 1;
  g->SimEVector = axis;
  // The same element is handed over again so that the form shows the vector just stored.
  ReplaceCurrentData(fData);
  SetModifiedControl(cbVector);
  SetDataModification(true);
}

void TETForm::TabSheet1Resize(TObject*) { AlignCol1(GroupBox2, edEX, 1, GroupBox2->ClientWidth()); }

// Called from derived constructors, after the base constructor has created and wired the edits; it
// changes their input kind and gives them the derived form's help topic.
void TETForm::UseNumericAxisEdits(int Help) {
  for (base::TZqEdit* e : {edEX, edEY, edEZ}) {
    WireExprEdit(e, base::etNumeric);
    e->HelpContext = Help;
  }
}

void TETForm::ShowAxisNumbers() {
  model::TETGeneral* g = General();
  if (!g) return;
  edEX->SetText(FloatToStr(g->SimEVector[1]));
  edEY->SetText(FloatToStr(g->SimEVector[2]));
  edEZ->SetText(FloatToStr(g->SimEVector[3]));
}

// Stores one typed component and returns true only if its number really changed, leaving it to the
// caller to mark the modification. The inherited exit handler must have run before, because its
// check result is read here. Unknown senders, refused or unparsable texts and tags outside 1 to 3
// leave the vector untouched.
bool TETForm::StoreAxisComponent(TObject* Sender) {
  auto* edit = dynamic_cast<base::TZqEdit*>(Sender);
  model::TETGeneral* g = General();
  // A text the shared check refused is never read into the component.
  if (!edit || !g || expr::IdentifierCheckResult.Code != 0) return false;
  const std::string text = edit->Text();
  if (text == OldTextData || edit->Tag < 1 || edit->Tag > 3) return false;
  double v = 0;
  if (!TryTextToFloat(Trim(text), v)) return false;
  // Remembered before the numbers are compared: retyping "1" as "1.0" is a new text with the same
  // value, so it is taken as seen but reported as no change.
  OldTextData = text;
  if (v == g->SimEVector[edit->Tag]) return false;
  g->SimEVector[edit->Tag] = v;
  return true;
}

// ---------------------------------------------------------------- TETTcForm

TETTcForm::TETTcForm(ui::TComponent* Owner) : TETForm(Owner) {
  SetName("ETTcForm");
  GroupBox2->SetCaption("Вектор сдвига");
  // The components here are free shift expressions, so the list of unit axes does not apply.
  cbVector->SetVisible(false);
  HelpContext = 4052;
  for (base::TZqEdit* e : {edEX, edEY, edEZ}) e->HelpContext = 4052;
}

void TETTcForm::SetCurrentData(model::TBasicElement* Value) {
  TETForm::SetCurrentData(Value);
  auto* tc = dynamic_cast<model::TETtc*>(Value);
  const std::string shift = base::LocalisedStrings(TextShift);
  const char* letters[3] = {" X", " Y", " Z"};
  base::TZqEdit* edits[3] = {edEX, edEY, edEZ};
  for (int i = 0; i < 3; ++i) {
    // The hints are set even when the element is not a constant shift; in that case the texts stay
    // as they were.
    edits[i]->SetHint(shift + letters[i]);
    if (!tc) continue;
    edits[i]->SetText(tc->GetEVector(i + 1));
    SetCExprHint(edits[i]);
  }
}

void TETTcForm::edConstExprExit(TObject* Sender) {
  TDataForm::edConstExprExit(Sender);
  auto* edit = dynamic_cast<base::TZqEdit*>(Sender);
  auto* tc = dynamic_cast<model::TETtc*>(fData);
  if (!edit || !tc || expr::IdentifierCheckResult.Code != 0) return;
  if (edit->Text() == OldTextData || edit->Tag < 1 || edit->Tag > 3) return;
  // The text itself is stored, not its value, so an expression is kept as typed. The checks above
  // have already dropped refused and unchanged texts.
  tc->SetEVector(edit->Tag, edit->Text());
  OldTextData = edit->Text();
  SetDataModification(true);
}

// ---------------------------------------------------------------- TTvRvForm

TTvRvForm::TTvRvForm(ui::TComponent* Owner) : TETForm(Owner) {
  SetName("TvRvForm");
  HelpContext = 4054;
  // The axis of a free coordinate is numeric, so the edits wired by the base constructor are
  // changed over before the form gets its own pages.
  UseNumericAxisEdits(4054);

  PageControl2 = Make<ui::TPageControl>(this, TabSheet1, "PageControl2");
  PageControl2->SetAlign(ui::alClient);
  TabSheet2 = PageControl2->AddPage("Координата");
  TabSheet2->SetName("TabSheet2");
  TabSheet2->OnResize = [this](TObject* s) { TabSheet2Resize(s); };
  TabSheet3 = PageControl2->AddPage("Сила/Момент");
  TabSheet3->SetName("TabSheet3");

  GroupBox1 = Make<ui::TGroupBox>(this, TabSheet2, "GroupBox1");
  GroupBox1->SetCaption("Значение координаты");
  GroupBox1->SetBounds(4, 4, 280, 56);
  LabelSeX0 = MakeLabel(this, GroupBox1, "LabelSeX0", "x0:", 8, 26, 30);
  seX0 = MakeSpin(this, GroupBox1, "seX0");
  seX0->SetBounds(40, 22, 200, 22);
  // Committed changes only: arrows, Enter and leaving the edit.
  seX0->OnChange = [this](TObject* s) { Guarded([&] { SpinEditChanged(s); }); };
  seX0->OnExit = [this](TObject* s) { Guarded([&] { SpinEditExit(s); }); };
  seX0->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState sh) {
    Guarded([&] { SpinEditKeyDown(s, k, sh); });
  };
  chkFixation = Make<ui::TCheckBox>(this, TabSheet2, "chkFixation");
  chkFixation->SetCaption("Фиксация");
  chkFixation->SetHint("Фиксация при расчете начальных условий в программе моделирования");
  chkFixation->ShowHint = true;
  chkFixation->SetBounds(8, 66, 200, 20);
  chkFixation->OnClick = [this](TObject* s) { Guarded([&] { chkFixationClick(s); }); };
  chkFixation->SetVisible(false);

  Panel1 = Make<ui::TPanel>(this, TabSheet3, "Panel1");
  Panel1->SetCaption("");
  Panel1->SetBevelOuter(ui::bvNone);
  Panel1->SetAlign(ui::alTop);
  Panel1->SetHeight(30);
  Panel1->OnResize = [this](TObject* s) { Panel1Resize(s); };
  LabelCbJFrcType = MakeLabel(this, Panel1, "LabelCbJFrcType", "Тип:", 8, 8, 30);
  cbJFrcType = Make<base::TZQComboBoxEx>(this, Panel1, "cbJFrcType");
  cbJFrcType->SetBounds(40, 4, 200, 22);
  cbJFrcType->DropDownCount = 10;
  Panel1->SetVisible(false);
  PanelForForce = Make<ui::TPanel>(this, TabSheet3, "PanelForForce");
  PanelForForce->SetCaption("");
  PanelForForce->SetBevelOuter(ui::bvNone);
  PanelForForce->SetAlign(ui::alClient);

  const TScalarForceFormClass& force = ScalarForceFormClass();
  // The force page is optional. Without a creator, or when it returns null, the panel stays empty,
  // which is why ScalarForceForm is tested before each later use.
  if (force.Create) {
    ScalarForceForm = force.Create(this);
    if (ScalarForceForm) {
      ScalarForceForm->OwnerForm = this;
      ScalarForceForm->PanelData->SetParent(PanelForForce);
      ScalarForceForm->PanelData->SetAlign(ui::alClient);
    }
  }
  OnClose = [this](TObject*, ui::TCloseAction& Action) {
    Action = ui::caFree;
    // The form is marked as being destroyed before the selection is cleared, so anything the
    // clearing sets off already finds the mark.
    SetDestroying(true);
    cbJFrcType->SetItemIndex(-1);
  };
}

// Picks the arrow step for the coordinate: 1 for a rotation, a tenth of the object's size for a
// translation. The element's own owner is asked first, then the form's data owner; size 2 gives a
// step of 0.2, and with no owner the size counts as 1, giving 0.1.
void TTvRvForm::SetETType(int Value) {
  TETForm::SetETType(Value);
  if (Value == model::etRV) {
    seX0->SetIncrement(1);
  } else if (Value == model::etTV) {
    model::TZQCustomObject* owner = fData ? fData->ElOwner() : nullptr;
    if (!owner) owner = fDataOwner;
    seX0->SetIncrement((owner ? owner->ObjectSize() : 1.0) / 10);
  }
}

void TTvRvForm::SetCurrentData(model::TBasicElement* Value) {
  TETForm::SetCurrentData(Value);
  auto* d = dynamic_cast<model::TETtvrv*>(Value);
  if (!d) return;
  ShowAxisNumbers();
  seX0->SetValue(d->lCoord0);
  if (ScalarForceForm) {
    const TScalarForceFormClass& force = ScalarForceFormClass();
    // The force form learns whether it shows a torque or a force before it receives the data, so
    // the data is shown in the right mode.
    if (force.SetTorqueType) force.SetTorqueType(ScalarForceForm, d->RotationDOF);
    ScalarForceForm->ReplaceCurrentData(d->jointForce);
  }
  chkFixation->SetChecked(d->Fixation());
}

void TTvRvForm::edNumericExprExit(TObject* Sender) {
  // The inherited handler checks the text first; StoreAxisComponent reads its result.
  TDataForm::edNumericExprExit(Sender);
  if (StoreAxisComponent(Sender)) SetDataModification(true);
}

// Of all spin edits only seX0 is served, and only for changes reported through ButtonUsed outside
// loading. An equal value is dropped, so confirming the same number marks nothing.
void TTvRvForm::SpinEditChanged(TObject* Sender) {
  auto* d = dynamic_cast<model::TETtvrv*>(fData);
  if (Sender != seX0 || !seX0->ButtonUsed || !d || NewDataInit) return;
  if (seX0->Value() == d->lCoord0) return;
  d->lCoord0 = seX0->Value();
  SetDataModification(true);
}

void TTvRvForm::chkFixationClick(TObject*) {
  auto* d = dynamic_cast<model::TETtvrv*>(fData);
  // When SetCurrentData sets the box from the element, the two states agree, so a click raised by
  // that does not count as an edit.
  if (NewDataInit || !d || chkFixation->Checked() == d->Fixation()) return;
  d->SetFixation(chkFixation->Checked());
  SetDataModification(true);
}

void TTvRvForm::TabSheet2Resize(TObject*) {
  // The group box is resized first because the edit's width is taken from the box's new client
  // width. A sheet 300 wide gives a box of 292.
  GroupBox1->SetWidth(std::max(40, TabSheet2->ClientWidth() - 8));
  seX0->SetWidth(std::max(20, GroupBox1->ClientWidth() - seX0->Left() - 3));
}

void TTvRvForm::Panel1Resize(TObject*) {
  cbJFrcType->SetWidth(std::max(20, Panel1->ClientWidth() - cbJFrcType->Left() - 1));
}

// ---------------------------------------------------------------- TETTtRtForm

TETTtRtForm::TETTtRtForm(ui::TComponent* Owner) : TETForm(Owner) {
  SetName("ETTtRtForm");
  HelpContext = 4055;
  UseNumericAxisEdits(4055);
  TimeForm = new TTimeForm(this);
  // This link lets the icon update below climb from the time form through this form to the list
  // that contains it.
  TimeForm->OwnerForm = this;
  TimeForm->PanelData->SetParent(TabSheet1);
  TimeForm->PanelData->SetAlign(ui::alClient);
}

void TETTtRtForm::SetCurrentData(model::TBasicElement* Value) {
  TETForm::SetCurrentData(Value);
  auto* d = dynamic_cast<model::TETttrt*>(Value);
  if (!d) return;
  ShowAxisNumbers();
  // The time form gets the data owner before the function is bound, so the owner is already there
  // when the expressions are shown.
  TimeForm->SetDataOwner(DataOwner());
  TimeForm->PanelData->SetVisible(true);
  // Binds to the element's own function object, not a copy; the element keeps holding it, so the
  // binding must not outlast the element.
  TimeForm->BindTimeFunction(d->TimeFunction.get());
  // An edited expression changes what the joint's icon shows.
  TimeForm->OnExpressionChanged = [this](TObject*) {
    // Climbs the chain of owner forms and stops at the nearest list form. If there is none,
    // nothing is marked.
    for (TDataForm* f = OwnerForm; f; f = f->OwnerForm)
      if (auto* list = dynamic_cast<TDataListForm*>(f)) {
        list->SetDataIconModified(true);
        break;
      }
  };
}

void TETTtRtForm::edNumericExprExit(TObject* Sender) {
  TDataForm::edNumericExprExit(Sender);
  if (StoreAxisComponent(Sender)) SetDataModification(true);
}

// ---------------------------------------------------------------- TETRcForm

TETRcForm::TETRcForm(ui::TComponent* Owner) : TETForm(Owner) {
  SetName("ETRcForm");
  HelpContext = 4053;
  UseNumericAxisEdits(4053);
  Label1 = MakeLabel(this, TabSheet1, "Label1", "Угол поворота:", 8, 136, 120);
  seAngle = MakeSpin(this, TabSheet1, "seAngle");
  seAngle->SetBounds(8, 156, 200, 22);
  seAngle->SetIncrement(5);
  WireSpinEdit(seAngle, true);
  // Replaces the resize handler set by the base constructor, so it has to call TabSheet1Resize
  // itself; otherwise the vector edits would stop following the width.
  TabSheet1->OnResize = [this](TObject* s) {
    TabSheet1Resize(s);
    AlignVert(TabSheet1->ClientWidth(), 1, seAngle);
  };
}

void TETRcForm::SetCurrentData(model::TBasicElement* Value) {
  TETForm::SetCurrentData(Value);
  auto* d = dynamic_cast<model::TETrc*>(Value);
  if (!d) return;
  ShowAxisNumbers();
  // The angle is shown as stored, and SpinEditChanged writes it back the same way, with no unit
  // conversion in between.
  seAngle->SetValue(d->lCoord0);
}

void TETRcForm::edNumericExprExit(TObject* Sender) {
  TDataForm::edNumericExprExit(Sender);
  if (!StoreAxisComponent(Sender)) return;
  // The zero axis is kept as typed but is no rotation: no change is marked.
  if (General()->SimEVector.abs() != 0) SetDataModification(true);
}

void TETRcForm::SpinEditChanged(TObject* Sender) {
  model::TETGeneral* d = General();
  // Values set by SetCurrentData must not come back as edits, hence the tests of ButtonUsed and
  // NewDataInit before anything is stored.
  if (Sender != seAngle || !seAngle->ButtonUsed || !d || NewDataInit) return;
  if (seAngle->Value() == d->lCoord0) return;
  d->lCoord0 = seAngle->Value();
  SetDataModification(true);
}

}  // namespace zq::forms
