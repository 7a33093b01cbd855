// The sub-forms of the primitive graphic element kinds.

#include "forms/graphics/PrimitiveForms.h"

#include <cmath>

#include "forms/joints/FormControls.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::forms {

using controls::Make;
using controls::MakeCaptioned;
using controls::MakeLabel;
using namespace graphics;

namespace {

// Builds the editing panels for bars, ellipsoids, ellipses, spring coils, cylinders and 3D
// springs, and moves values between their controls and the element's input record. SetCurrentData
// takes an element and fills the controls from the record that Rec() finds; leaving an edit,
// changing a spin edit or clicking then writes back and ends in SetDataModification(true). Where a
// form overrides GetCurrentData, it copies the controls into the record of whichever element it is
// handed. Each expression edit's Tag chooses its record field, so the numbers given in the
// constructors and those tested in edConstExprExit must agree.
constexpr int kEditLeft = 110;

// The integer of a spin edit's text (its value when the text is none).
int SpinInteger(base::TZqRXSpinEdit* Spin) {
  // The text wins over Value(): " 12 " gives 12 once trimmed. Text that is no integer falls back
  // to Value() rounded to the nearest, so 2.6 gives 3 and not 2.
  int32_t n = 0;
  if (TryStrToInt(Trim(Spin->Text()), n)) return n;
  return int(std::lround(Spin->Value()));
}

}  // namespace

// The label takes its name from the edit: substr(2) drops the two-letter prefix, so "edA" gets the
// label "lbA". Name needs at least two characters, because substr throws when the start lies past
// the end. Tag must be the number by which the form's edConstExprExit finds the field.
template <class T>
base::TZqEdit* TPrimitiveForm<T>::AddEdit(ui::TWinControl* Parent, const std::string& Name,
                                          const std::string& Caption, const std::string& Hint, int Tag, int Top) {
  ui::TLabel* l = MakeLabel(this, Parent, "lb" + Name.substr(2), Caption, 8, Top + 3, kEditLeft - 12);
  auto* e = Make<base::TZqEdit>(this, Parent, Name);
  e->SetBounds(kEditLeft, Top, 180, 21);
  e->Tag = Tag;
  if (!Hint.empty()) e->SetHint(Hint);
  e->ShowHint = true;
  this->WireExprEdit(e, base::etAdvancedConst);
  // The lambda keeps the bare pointer e, so the edit has to live for as long as the label can be
  // clicked.
  l->OnClick = [this, e](TObject*) { this->LabelSetFocus(e); };
  return e;
}

// An empty Caption makes no label. That is how the second angle of a pair shares the row of the
// first: the caller passes "" and then moves the spin edit right. Names follow the same scheme as
// in AddEdit, "seN" giving "lbN".
template <class T>
base::TZqRXSpinEdit* TPrimitiveForm<T>::AddSpin(ui::TWinControl* Parent, const std::string& Name,
                                                const std::string& Caption, int Tag, int Top, double Min,
                                                double Max, double Step, bool Float) {
  if (!Caption.empty()) MakeLabel(this, Parent, "lb" + Name.substr(2), Caption, 8, Top + 3, kEditLeft - 12);
  auto* s = Make<base::TZqRXSpinEdit>(this, Parent, Name);
  s->SetBounds(kEditLeft, Top, 90, 21);
  // Without Float the value type and decimals stay at the control's defaults; angles ask for it,
  // counts do not.
  if (Float) {
    s->SetValueType(ui::vtFloat);
    s->SetDecimal(6);
  }
  s->SetMinValue(Min);
  s->SetMaxValue(Max);
  s->SetIncrement(Step);
  s->Tag = Tag;
  this->WireSpinEdit(s, Float);
  return s;
}

// ---------------------------------------------------------------- bar

TBoxForm::TBoxForm(ui::TComponent* Owner) : TPrimitiveForm(Owner) {
  SetName("BoxForm");
  SetBounds(0, 0, 320, 140);
  // Tags 1 to 3 are the indexes of r->box plus one; edConstExprExit subtracts the one again.
  edA = AddEdit(PanelData, "edA", "A:", "Глубина параллелепипеда (вдоль X)", 1, 8);
  edB = AddEdit(PanelData, "edB", "B:", "Ширина параллелепипеда (вдоль Y)", 2, 34);
  edC = AddEdit(PanelData, "edC", "C:", "Высота параллелепипеда (вдоль Z)", 3, 60);
  seDiscretization = AddSpin(PanelData, "seDiscretization", "Дискретизация:", 0, 86, 0, 4, 1);
  seDiscretization->SetHint("Степень дискретизации поверхности (0..4)");
  seDiscretization->OnChange = [this](TObject* s) { Guarded([&] { seDiscretizationChange(s); }); };
  // AddSpin returns only the spin edit, so the label is looked up by the name AddSpin derived for
  // it. Renaming the spin edit changes that name too, and the null test below covers a failed
  // lookup.
  lbDiscretization = dynamic_cast<ui::TLabel*>(FindComponent("lbDiscretization"));
  // Both controls exist but stay hidden. SetCurrentData still loads the stored degree into the
  // spin edit, so GetCurrentData can carry a value of 0..4 over to another element.
  seDiscretization->SetVisible(false);
  if (lbDiscretization) lbDiscretization->SetVisible(false);
}

void TBoxForm::SetCurrentData(model::TBasicElement* Value) {
  TDataForm::SetCurrentData(Value);
  if (IBarRec* r = Rec()) {
    ShowExpression(edA, r->box[0]);
    ShowExpression(edB, r->box[1]);
    ShowExpression(edC, r->box[2]);
    seDiscretization->SetValue(r->discret);
  }
  // Stands outside the test, so it also runs when the element holds no bar record; the ellipse and
  // cylinder forms return before this step instead.
  SetSolidSet(3);
}

// Takes the texts as they stand in the edits, without the AcceptedChange check of edConstExprExit.
// An element of another kind is left alone, and the result is true all the same.
bool TBoxForm::GetCurrentData(model::TBasicElement* Element) {
  if (IBarRec* r = RecOf(Element)) {
    r->box = {edA->Text(), edB->Text(), edC->Text()};
    // The clamp has to come before the narrowing to uint8_t: a bare -1 would turn into 255.
    r->discret = uint8_t(std::clamp(SpinInteger(seDiscretization), 0, 4));
  }
  return true;
}

// The base handler runs first, then AcceptedChange decides whether the sender's text may be stored
// and hands the edit back in e. The Tag test keeps the index inside box: edB with Tag 2 writes
// box[1]. When StoreText returns false the element is not marked as modified.
void TBoxForm::edConstExprExit(TObject* Sender) {
  if (!fData) return;
  TDataForm::edConstExprExit(Sender);
  base::TZqEdit* e = nullptr;
  IBarRec* r = Rec();
  if (!r || !AcceptedChange(Sender, e) || e->Tag < 1 || e->Tag > 3) return;
  if (!StoreText(&r->box[size_t(e->Tag - 1)], e->Text())) return;
  SetDataModification(true);
}

void TBoxForm::seDiscretizationChange(TObject*) {
  IBarRec* r = Rec();
  // NewDataInit is on while controls are being filled from a record; a change made then is no user
  // input and must not be written back.
  if (NewDataInit || !r) return;
  r->discret = uint8_t(std::clamp(SpinInteger(seDiscretization), 0, 4));
  SetModifiedControl(seDiscretization);
  SetDataModification(true);
}

void TBoxForm::PanelDataResize(TObject*) { AlignVert(PanelData->ClientWidth(), 1, edA, edB, edC); }

// ---------------------------------------------------------------- ellipsoid

TEldForm::TEldForm(ui::TComponent* Owner) : TPrimitiveForm(Owner) {
  SetName("EldForm");
  SetBounds(0, 0, 320, 200);
  gbAxes = Make<ui::TGroupBox>(this, PanelData, "gbAxes");
  gbAxes->SetCaption("Полуоси");
  gbAxes->SetAlign(ui::alTop);
  gbAxes->SetHeight(100);
  edA = AddEdit(gbAxes, "edA", "a:", "", 1, 18);
  edB = AddEdit(gbAxes, "edB", "b:", "", 2, 44);
  edC = AddEdit(gbAxes, "edC", "c:", "", 3, 70);
  gbDiscretization = Make<ui::TGroupBox>(this, PanelData, "gbDiscretization");
  gbDiscretization->SetCaption("Дискретизация");
  gbDiscretization->SetAlign(ui::alTop);
  // The first group is 100 high and also aligned to the top; starting at 200 puts this one below
  // it and not above.
  gbDiscretization->SetTop(200);
  gbDiscretization->SetHeight(74);
  seLongitude = AddSpin(gbDiscretization, "seLongitude", "Широты:", 1, 18, 2, 1000, 2);
  seMeridian = AddSpin(gbDiscretization, "seMeridian", "Меридианы:", 2, 44, 3, 1000, 1);
}

void TEldForm::SetCurrentData(model::TBasicElement* Value) {
  TDataForm::SetCurrentData(Value);
  if (IEldRec* r = Rec()) {
    ShowExpression(edA, r->abc[0]);
    ShowExpression(edB, r->abc[1]);
    ShowExpression(edC, r->abc[2]);
    seLongitude->SetValue(r->nl);
    seMeridian->SetValue(r->nm);
  }
  SetSolidSet(3);
}

bool TEldForm::GetCurrentData(model::TBasicElement* Element) {
  // With no element bound the controls hold nothing loaded from a record, so nothing is copied,
  // yet the call still reports success.
  if (!fData) return true;
  if (IEldRec* r = RecOf(Element)) {
    r->abc = {edA->Text(), edB->Text(), edC->Text()};
    r->nl = SpinInteger(seLongitude);
    r->nm = SpinInteger(seMeridian);
  }
  return true;
}

void TEldForm::edConstExprExit(TObject* Sender) {
  if (!fData) return;
  TDataForm::edConstExprExit(Sender);
  base::TZqEdit* e = nullptr;
  IEldRec* r = Rec();
  if (!r || !AcceptedChange(Sender, e) || e->Tag < 1 || e->Tag > 3) return;
  if (!StoreText(&r->abc[size_t(e->Tag - 1)], e->Text())) return;
  SetDataModification(true);
}

// Finds the field by comparing Sender with the two controls and not by Tag. Another sender leaves
// through the last return without marking anything as modified.
void TEldForm::SpinEditChanged(TObject* Sender) {
  IEldRec* r = Rec();
  if (NewDataInit || !r) return;
  if (Sender == seLongitude) r->nl = SpinInteger(seLongitude);
  else if (Sender == seMeridian) r->nm = SpinInteger(seMeridian);
  else return;
  SetModifiedControl(dynamic_cast<ui::TControl*>(Sender));
  SetDataModification(true);
}

void TEldForm::PanelDataResize(TObject*) {
  AlignVert(gbAxes->ClientWidth(), 1, edA, edB, edC);
  AlignVert(gbDiscretization->ClientWidth(), 1, seLongitude, seMeridian);
}

// ---------------------------------------------------------------- ellipse

TEllForm::TEllForm(ui::TComponent* Owner) : TPrimitiveForm(Owner) {
  SetName("EllForm");
  SetBounds(0, 0, 320, 200);
  gbAxes = MakeCaptioned<ui::TGroupBox>(this, PanelData, "gbAxes", "Полуоси", "", 4, 4, 310, 74);
  edA = AddEdit(gbAxes, "edA", "a:", "", 1, 18);
  edB = AddEdit(gbAxes, "edB", "b:", "", 2, 44);
  seF1 = AddSpin(PanelData, "seF1", "Угол:", 1, 86, -360, 360, 10, true);
  seF2 = AddSpin(PanelData, "seF2", "", 2, 86, -360, 360, 10, true);
  // A spin edit starts at kEditLeft and is 90 wide, so an offset of 96 leaves a gap of 6 between
  // the two angles.
  seF2->SetLeft(kEditLeft + 96);
  seN = AddSpin(PanelData, "seN", "Дискретизация:", 3, 112, 3, 10000, 5);
  cbFill = MakeCaptioned<ui::TCheckBox>(this, PanelData, "cbFill", "Заливка", "", 8, 140, 150, 18);
  cbFill->OnClick = [this](TObject* s) { Guarded([&] { cbFillClick(s); }); };
  // Click and exit share one handler. An exit after a click finds the record already equal to the
  // box and returns at once.
  cbFill->OnExit = [this](TObject* s) { Guarded([&] { cbFillClick(s); }); };
}

void TEllForm::SetCurrentData(model::TBasicElement* Value) {
  TDataForm::SetCurrentData(Value);
  IEllRec* r = Rec();
  if (!r) return;
  ShowExpression(edA, r->a);
  ShowExpression(edB, r->b);
  seF1->SetValue(r->f1);
  seF2->SetValue(r->f2);
  seN->SetValue(r->n);
  cbFill->SetChecked(r->fill == 1);
  // The choice depends on fill, so it has to be made again when the box is clicked; cbFillClick
  // does that by way of ReplaceCurrentData.
  SetSolidSet(r->fill != 0 ? 2 : 4);
}

void TEllForm::edConstExprExit(TObject* Sender) {
  if (!fData) return;
  TDataForm::edConstExprExit(Sender);
  base::TZqEdit* e = nullptr;
  IEllRec* r = Rec();
  if (!r || !AcceptedChange(Sender, e)) return;
  // Tag 1 is a and Tag 2 is b; another Tag hands StoreText a null target.
  if (!StoreText(e->Tag == 1 ? &r->a : e->Tag == 2 ? &r->b : nullptr, e->Text())) return;
  SetDataModification(true);
}

// Whichever spin edit fired, all three values are read and compared together, and the call ends
// when none differs from the record. The angles can be compared exactly because the record gets
// the very doubles that Value() returned.
void TEllForm::SpinEditChanged(TObject* Sender) {
  IEllRec* r = Rec();
  if (NewDataInit || !r) return;
  const double f1 = seF1->Value(), f2 = seF2->Value();
  const int n = int(std::lround(seN->Value()));
  if (r->f1 == f1 && r->f2 == f2 && r->n == n) return;
  r->f1 = f1;
  r->f2 = f2;
  r->n = n;
  SetModifiedControl(dynamic_cast<ui::TControl*>(Sender));
  SetDataModification(true);
}

void TEllForm::cbFillClick(TObject*) {
  IEllRec* r = Rec();
  if (NewDataInit || !r || cbFill->Checked() == (r->fill != 0)) return;
  r->fill = cbFill->Checked() ? 1 : 0;
  // Hands the same element over again before it is marked, since this handler does not choose the
  // solid set itself.
  ReplaceCurrentData(fData);
  SetModifiedControl(cbFill);
  SetDataModification(true);
}

void TEllForm::PanelDataResize(TObject*) {
  AlignVert(gbAxes->ClientWidth(), 1, edA, edB);
  AlignHorz2(PanelData->ClientWidth(), 1, seF1, seF2);
}

// ---------------------------------------------------------------- spring coil

TSprForm::TSprForm(ui::TComponent* Owner) : TPrimitiveForm(Owner) {
  SetName("SprForm");
  SetBounds(0, 0, 320, 140);
  edR = AddEdit(PanelData, "edR", "Радиус:", "", 1, 8);
  edH = AddEdit(PanelData, "edH", "Высота:", "", 2, 34);
  // Spin edits and expression edits are numbered apart: edR and seN both have Tag 1, which does
  // not clash because different handlers read them.
  seN = AddSpin(PanelData, "seN", "Число витков:", 1, 60, 1, 1000, 1);
  seNP = AddSpin(PanelData, "seNP", "Дискретизация витка:", 2, 86, 3, 10000, 5);
}

void TSprForm::SetCurrentData(model::TBasicElement* Value) {
  TDataForm::SetCurrentData(Value);
  if (ISprRec* r = Rec()) {
    ShowExpression(edR, r->r);
    ShowExpression(edH, r->h);
    seN->SetValue(r->n);
    seNP->SetValue(r->np);
  }
  SetSolidSet(4);
}

bool TSprForm::GetCurrentData(model::TBasicElement* Element) {
  if (ISprRec* r = RecOf(Element)) {
    r->h = edH->Text();
    r->r = edR->Text();
    r->n = SpinInteger(seN);
    r->np = SpinInteger(seNP);
  }
  return true;
}

void TSprForm::edConstExprExit(TObject* Sender) {
  TDataForm::edConstExprExit(Sender);
  base::TZqEdit* e = nullptr;
  ISprRec* r = Rec();
  if (!r || !AcceptedChange(Sender, e)) return;
  if (!StoreText(e->Tag == 1 ? &r->r : e->Tag == 2 ? &r->h : nullptr, e->Text())) return;
  SetDataModification(true);
}

void TSprForm::SpinEditChanged(TObject* Sender) {
  auto* spin = dynamic_cast<base::TZqRXSpinEdit*>(Sender);
  ISprRec* r = Rec();
  // Typing alone changes nothing: only the buttons, the arrow keys, Enter
  // and leaving the edit apply a value.
  if (!spin || !r || !spin->ButtonUsed) return;
  // Keeping the field's address lets the comparison and the store below work on the same target:
  // Tag 1 is n, Tag 2 is np, and another Tag ends the call.
  int32_t* field = spin->Tag == 1 ? &r->n : spin->Tag == 2 ? &r->np : nullptr;
  // Every int32_t converts to double exactly, so a whole number equal to the stored one is always
  // recognised as unchanged.
  if (!field || double(*field) == spin->Value()) return;
  *field = int32_t(std::lround(spin->Value()));
  SetModifiedControl(spin);
  SetDataModification(true);
}

void TSprForm::PanelDataResize(TObject*) { AlignVert(PanelData->ClientWidth(), 1, edR, edH); }

// ---------------------------------------------------------------- cylinder

TCylForm::TCylForm(ui::TComponent* Owner) : TPrimitiveForm(Owner) {
  SetName("CylForm");
  SetBounds(0, 0, 320, 240);
  edA = AddEdit(PanelData, "edA", "Радиус (R1):", "Радиус нижнего основания конуса", 1, 8);
  edB = AddEdit(PanelData, "edB", "Радиус (R2):", "Радиус вехнего основания конуса", 2, 34);
  edH = AddEdit(PanelData, "edH", "Высота (h):", "Высота конуса", 3, 60);
  seAngle1 = AddSpin(PanelData, "seAngle1", "Углы:", 5, 86, -360, 360, 10, true);
  seAngle2 = AddSpin(PanelData, "seAngle2", "", 6, 86, -360, 360, 10, true);
  seAngle2->SetLeft(kEditLeft + 96);
  for (auto* s : {seAngle1, seAngle2}) {
    s->SetHint("Начальный и конечный уголы отрисовки конуса");
    s->ShowHint = true;
  }
  gbPoints = MakeCaptioned<ui::TGroupBox>(this, PanelData, "gbPoints", "Число точек", "", 4, 112, 310, 74);
  seNC = AddSpin(gbPoints, "seNC", "На основании:", 3, 18, 3, 10000, 2);
  seNC->SetHint("Число точек на основании");
  seNl = AddSpin(gbPoints, "seNl", "На образующей:", 4, 44, 2, 10000, 2);
  seNl->SetHint("Число точек на образующей");
  MakeLabel(this, PanelData, "lbClosingStyle", "Замыкание:", 8, 197, kEditLeft - 12);
  cbClosingStyle = Make<ui::TComboBox>(this, PanelData, "cbClosingStyle");
  cbClosingStyle->SetStyle(ui::csDropDownList);
  // The item order must match TCylinderClosingStyle, because the item index and the enum value are
  // cast into each other when loading and storing.
  for (const char* item : {"(Нет)", "Сектор", "Сегмент"}) cbClosingStyle->Items().Add(item);
  cbClosingStyle->Tag = 7;
  cbClosingStyle->SetBounds(kEditLeft, 194, 180, 22);
  cbClosingStyle->OnChange = [this](TObject* s) {
    // The loading guard sits here because cbClosingStyleChange does not test NewDataInit itself.
    if (!NewDataInit) Guarded([&] { cbClosingStyleChange(s); });
  };
  WireComboBox(cbClosingStyle);
}

void TCylForm::SeparateAngles(double f1, double& f2) {
  // With f1 == f2 the sum is zero only when both angles are, so 0 and 0 stays as it is, while 90
  // and 90 becomes 90 and 90.0000000001. The step is far above the spacing of doubles near 360
  // (about 6e-14), so the two really differ, and far below the six decimals of the spin edits.
  if (f1 == f2 && f1 + f2 != 0) f2 = f1 + 1e-10;
}

void TCylForm::SetCurrentData(model::TBasicElement* Value) {
  TDataForm::SetCurrentData(Value);
  ICylRec* r = Rec();
  if (!r) return;
  ShowExpression(edA, r->r1);
  ShowExpression(edB, r->r2);
  ShowExpression(edH, r->h);
  seAngle1->SetValue(r->f1);
  seAngle2->SetValue(r->f2);
  seNC->SetValue(r->npc);
  seNl->SetValue(r->npl);
  cbClosingStyle->SetItemIndex(int(r->Closing));
  // Without closing, the angles decide: 0 and 180 selects 2, while 0 and 0 selects 3, the same as
  // the closed styles.
  if (r->Closing == ccsNone) SetSolidSet(r->f1 != 0 || r->f2 != 0 ? 2 : 3);
  else SetSolidSet(3);
}

bool TCylForm::GetCurrentData(model::TBasicElement* Element) {
  if (ICylRec* r = RecOf(Element)) {
    r->r1 = edA->Text();
    r->r2 = edB->Text();
    r->h = edH->Text();
    r->f1 = seAngle1->Value();
    r->f2 = seAngle2->Value();
    // Done here as well as in seNCChange, so that neither way of writing the angles leaves an
    // equal pair other than 0 and 0.
    SeparateAngles(r->f1, r->f2);
    r->npc = SpinInteger(seNC);
    r->npl = SpinInteger(seNl);
  }
  return true;
}

void TCylForm::edConstExprExit(TObject* Sender) {
  if (!fData) return;
  TDataForm::edConstExprExit(Sender);
  base::TZqEdit* e = nullptr;
  ICylRec* r = Rec();
  if (!r || !AcceptedChange(Sender, e)) return;
  if (!StoreText(e->Tag == 1 ? &r->r1 : e->Tag == 2 ? &r->r2 : e->Tag == 3 ? &r->h : nullptr, e->Text())) return;
  SetDataModification(true);
}

// One handler serves both counts and both angles, telling them apart by Tag.
void TCylForm::SpinEditChanged(TObject* Sender) { seNCChange(Sender); }

void TCylForm::seNCChange(TObject* Sender) {
  // The cast also keeps the Tags apart: edH has Tag 3 like seNC, but it is no spin edit and would
  // end the call here.
  auto* spin = dynamic_cast<base::TZqRXSpinEdit*>(Sender);
  ICylRec* r = Rec();
  if (NewDataInit || !spin || !r) return;
  switch (spin->Tag) {
    case 3: r->npc = SpinInteger(seNC); break;
    case 4: r->npl = SpinInteger(seNl); break;
    case 5: r->f1 = seAngle1->Value(); break;
    case 6: r->f2 = seAngle2->Value(); break;
    default: return;
  }
  // Only the end angle ever moves: setting the start to 90 while the end is 90 shifts the end.
  SeparateAngles(r->f1, r->f2);
  // An open sector without closing can only be hollow.
  if (r->Closing == ccsNone) SetSolidSet(r->f1 != 0 || r->f2 != 0 ? 2 : 3);
  SetModifiedControl(spin);
  SetDataModification(true);
}

void TCylForm::cbClosingStyleChange(TObject*) {
  ICylRec* r = Rec();
  // An index of -1 means no selection and must not be cast to a closing style.
  if (!r || cbClosingStyle->ItemIndex() < 0) return;
  r->Closing = TCylinderClosingStyle(cbClosingStyle->ItemIndex());
  // Closing also decides the solid set, which this handler does not choose itself, so the element
  // is handed over again.
  ReplaceCurrentData(fData);
  SetModifiedControl(cbClosingStyle);
  SetDataModification(true);
}

void TCylForm::PanelDataResize(TObject*) {
  const int cw = PanelData->ClientWidth();
  AlignVert(cw, 1, edA, edB, edH);
  AlignVert(gbPoints->ClientWidth(), 1, seNC, seNl);
  AlignVert(cw, 1, cbClosingStyle);
  AlignHorz2(cw, 1, seAngle1, seAngle2);
}

// ---------------------------------------------------------------- 3D spring

TSpringGEForm::TSpringGEForm(ui::TComponent* Owner) : TPrimitiveForm(Owner) {
  SetName("SpringGEForm");
  SetBounds(0, 0, 320, 240);
  edR = AddEdit(PanelData, "edR", "Радиус:", "", 1, 8);
  edH = AddEdit(PanelData, "edH", "Высота:", "", 2, 34);
  edDRod = AddEdit(PanelData, "edDRod", "Диаметр прутка:", "", 3, 60);
  seN = AddSpin(PanelData, "seN", "Число витков:", 1, 86, 1, 100, 1);
  seNP1 = AddSpin(PanelData, "seNP1", "Дискретизация витка:", 2, 112, 5, 100, 5);
  seNP2 = AddSpin(PanelData, "seNP2", "Точек по сечению:", 3, 138, 5, 100, 5);
  grSpringType = Make<ui::TRadioGroup>(this, PanelData, "grSpringType");
  grSpringType->SetCaption("Навивка");
  // Index 0 is left and index 1 is right; SetCurrentData and grSpringTypeClick both rely on this
  // order.
  for (const char* item : {"Левая", "Правая"}) grSpringType->Items().Add(item);
  grSpringType->SetColumns(2);
  grSpringType->SetBounds(4, 166, 310, 42);
  grSpringType->OnClick = [this](TObject* s) { Guarded([&] { grSpringTypeClick(s); }); };
}

void TSpringGEForm::SetCurrentData(model::TBasicElement* Value) {
  TDataForm::SetCurrentData(Value);
  ISpr3DRec* r = Rec();
  if (!r) return;
  ShowExpression(edR, r->r);
  ShowExpression(edH, r->h);
  ShowExpression(edDRod, r->d);
  seN->SetValue(r->ncoil);
  seNP1->SetValue(r->n1);
  seNP2->SetValue(r->n2);
  grSpringType->SetItemIndex(r->right ? 1 : 0);
}

void TSpringGEForm::edConstExprExit(TObject* Sender) {
  TDataForm::edConstExprExit(Sender);
  base::TZqEdit* e = nullptr;
  ISpr3DRec* r = Rec();
  if (!r || !AcceptedChange(Sender, e)) return;
  if (!StoreText(e->Tag == 1 ? &r->r : e->Tag == 2 ? &r->h : e->Tag == 3 ? &r->d : nullptr, e->Text())) return;
  SetDataModification(true);
}

void TSpringGEForm::SpinEditChanged(TObject* Sender) {
  auto* spin = dynamic_cast<base::TZqRXSpinEdit*>(Sender);
  ISpr3DRec* r = Rec();
  // The same gate as in TSprForm: a value counts only when ButtonUsed is set, so no NewDataInit
  // test is made here.
  if (!spin || !r || !spin->ButtonUsed) return;
  int32_t* field = spin->Tag == 1 ? &r->ncoil : spin->Tag == 2 ? &r->n1 : spin->Tag == 3 ? &r->n2 : nullptr;
  if (!field || double(*field) == spin->Value()) return;
  *field = int32_t(std::lround(spin->Value()));
  SetModifiedControl(spin);
  SetDataModification(true);
}

void TSpringGEForm::grSpringTypeClick(TObject*) {
  ISpr3DRec* r = Rec();
  const int item = grSpringType->ItemIndex();
  // Leaves when nothing is selected (-1) or when the choice already agrees with the record, so
  // clicking the current winding again marks nothing.
  if (NewDataInit || !r || item < 0 || (item == 1) == r->right) return;
  r->right = item == 1;
  SetModifiedControl(grSpringType);
  SetDataModification(true);
}

void TSpringGEForm::PanelDataResize(TObject*) {
  AlignCol1(PanelData, edR, 1, PanelData->ClientWidth());
}

// AddEdit and AddSpin have their bodies in this source file, so other source files see only
// declarations and need these instantiations to link. A form elsewhere that calls them for a new
// record kind needs a line here. The list must stay below the two definitions.
template class TPrimitiveForm<IBarRec>;
template class TPrimitiveForm<IEldRec>;
template class TPrimitiveForm<IEllRec>;
template class TPrimitiveForm<ISprRec>;
template class TPrimitiveForm<ICylRec>;
template class TPrimitiveForm<ISpr3DRec>;
template class TPrimitiveForm<IParRec>;
template class TPrimitiveForm<IZParRec>;
template class TPrimitiveForm<IPolyRec>;
template class TPrimitiveForm<IprfRec>;
template class TPrimitiveForm<IASCRec>;

}  // namespace zq::forms
