// The joint data forms: joint points, joint vectors, mates, rods and
// fictitious joints.

#include "forms/joints/JointDataForms.h"

#include "forms/joints/TimeForm.h"

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ui/IconsUnit.h"
#include "expr/IdentifierNames.h"
#include "expr/Interpreter.h"
#include "forms/ElementTypeCombo.h"
#include "forms/TwoBodyControls.h"
#include "forms/TwoBodyForm.h"
#include "forms/joints/JointForm.h"
#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/Identifiers.h"
#include "model/joints/FictJoint.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/joints/MateJoint.h"
#include "model/joints/RodJoint.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"

namespace zq::forms {

namespace {

template <class T>
T* Make(ui::TComponent* Owner, ui::TWinControl* Parent, const char* Name) {
  return MakeControl<T>(Owner, Parent, Name);
}

ui::TPanel* MakePanel(ui::TComponent* Owner, ui::TWinControl* Parent, const char* Name, int Top, int Height) {
  return MakeTopPanel(Owner, Parent, Name, Top, Height);
}

// The position in this list is the axis number: AxisVector turns a row into a vector and
// AxisRowOfVector turns a vector back into a row, so reordering the items breaks both. The vector
// combos of two forms are filled from it.
const char* const VectorItems[4] = {"Пользователь", "ось X : (1,0,0)", "ось Y : (0,1,0)", "ось Z : (0,0,1)"};

// Row 2 gives (0,1,0). Row 0 and the -1 of an empty selection give the zero vector, so callers
// test the row before they store the result. Components of TVector3 count from 1.
numerics::TVector3 AxisVector(int Row) {
  numerics::TVector3 v(0.0);
  if (Row >= 1 && Row <= 3) v[Row] = 1;
  return v;
}

// True while this form or its owner is being filled. Change handlers return early on it, so that
// values set by the program are not stored back as edits by the user.
bool GetFlag(TDataForm* Form) { return Form->NewDataInit || (Form->OwnerForm && Form->OwnerForm->NewDataInit); }

}  // namespace

// Compares with exact zero and ignores sign and length: (0,-2,0) gives 2, (1,1,0) gives 0. The
// zero vector also gives 0, because no component passes the first test. A component of 1e-17
// counts as nonzero.
int AxisRowOfVector(const numerics::TVector3& Vector) {
  for (int k = 1; k <= 3; ++k) {
    bool only = Vector[k] != 0;
    for (int i = 1; i <= 3 && only; ++i)
      if (i != k && Vector[i] != 0) only = false;
    if (only) return k;
  }
  return 0;
}

// The order of the table must follow the rows of the mate type combo. A row outside 0 to 4, such
// as the -1 of an empty selection, gives -1.
int MateTypeOfRow(int Row) {
  static const int types[5] = {model::mtCoincident, model::mtConcentric, model::mtParallel, model::mtDistance,
                               model::mtAngle};
  return Row >= 0 && Row < 5 ? types[Row] : -1;
}

// Searches through MateTypeOfRow, so the order of the types is written in one table only and the
// two directions cannot drift apart.
int MateRowOfType(int Type) {
  for (int row = 0; row < 5; ++row)
    if (MateTypeOfRow(row) == Type) return row;
  return -1;
}

// ---------------------------------------------------------------- TJointSimpleForm

TJointSimpleForm::TJointSimpleForm(ui::TComponent* Owner) : TDataForm(Owner) {
  SetName("JointSimpleForm");
  PageControl1 = Make<ui::TPageControl>(this, PanelData, "PageControl1");
  PageControl1->SetAlign(ui::alClient);
  tsGeometry = PageControl1->AddPage("Геометрия");
  tsGeometry->SetName("tsGeometry");
  tsGeometry->OnResize = [this](TObject* s) { tsGeometryResize(s); };
  tsCoordinates = PageControl1->AddPage("Координаты");
  tsCoordinates->SetName("tsCoordinates");
  GroupBox1 = Make<ui::TGroupBox>(this, tsGeometry, "GroupBox1");
  GroupBox1->SetCaption("Шарнирные точки");
  GroupBox1->SetAlign(ui::alTop);
  GroupBox1->SetHeight(94);
  // The rest of the form relies on the tags of these controls: edConstExprExit reads edit tags 1
  // to 6 as x, y, z of point 1 and then of point 2, and picking uses button tags 0 and 1 for the
  // two sides.
  const TPointRows rows = MakePointRows(this, GroupBox1, [this](TObject* s) { Guarded([&] { btnFromImageClick(s); }); });
  lbBody1 = rows.Labels[0];
  lbBody2 = rows.Labels[1];
  edX1 = rows.Edits[0];
  edY1 = rows.Edits[1];
  edZ1 = rows.Edits[2];
  edX2 = rows.Edits[3];
  edY2 = rows.Edits[4];
  edZ2 = rows.Edits[5];
  btnFromImage1 = rows.Buttons[0];
  btnFromImage2 = rows.Buttons[1];
  puSelectNodes = new ui::TPopupMenu(this);
  puSelectNodes->SetName("puSelectNodes");
  for (const char* caption : {"Выбрать узел в окне", "Выбрать интерфейсный узел...", "Выбрать из ближайших..."})
    puSelectNodes->Items()->AddItem(caption);
  PageControl1->SetActivePage(tsGeometry);
  // -1 means that no picking is going on; 0 and 1 mean picking for the first and the second point.
  fFromImageMode = -1;
}

TJointSimpleForm::~TJointSimpleForm() {
  MarkDestroying();
  fDestroying = true;
  // The pick handler installed by SetFromImageMode captures this form, so it has to be released
  // before the form is gone.
  ReleasePickHandler(this, fWizardForm);
}

model::TJointData* TJointSimpleForm::Data() const { return dynamic_cast<model::TJointData*>(fData); }

// Null without an owner form or when the owner's element is not a joint. The edit handlers
// therefore write to Data() first and to the joint only when there is one.
model::TJoint* TJointSimpleForm::Joint() const {
  return OwnerForm ? dynamic_cast<model::TJoint*>(OwnerForm->cData()) : nullptr;
}

// Index runs from 0 to 5, three edits for each point; any other index gives null.
base::TZqEdit* TJointSimpleForm::PointEdit(int Index) const {
  base::TZqEdit* edits[6] = {edX1, edY1, edZ1, edX2, edY2, edZ2};
  return Index >= 0 && Index < 6 ? edits[Index] : nullptr;
}

void TJointSimpleForm::ShowPoints() {
  model::TJointData* d = Data();
  if (!d) return;
  static const char* const suffixes[6] = {" 1,x", " 1,y", " 1,z", " 2,x", " 2,y", " 2,z"};
  for (int i = 0; i < 6; ++i) {
    base::TZqEdit* e = PointEdit(i);
    e->SetHint(base::LocalisedStrings(1135) + suffixes[i]);
    // Index 4 gives point 4 / 3 + 1 = 2 and coordinate 4 % 3 + 1 = 2, the y of the second point,
    // which is edY2.
    e->SetText(d->GetAttachmentPoint(i / 3 + 1, i % 3 + 1));
    SetCExprHint(e);
  }
}

void TJointSimpleForm::SetCurrentData(model::TBasicElement* Value) {
  // The base call comes first because Data() and everything below read the element it binds.
  TDataForm::SetCurrentData(Value);
  if (!Data()) return;
  // Picks are passed on only when the owner is the joint form itself; with another owner the
  // callback is left as it was.
  if (auto* joints = dynamic_cast<TJointForm*>(OwnerForm))
    onSelectPointEx = [joints](TObject* Picked, int Index) { joints->SelectPoint(Picked, Index); };
  ShowPoints();
  // Virtual: in the forms with joint vectors this call also fills the captions of the vector
  // group.
  SetBodyNames();
  fFromImageMode = -1;
}

void TJointSimpleForm::SetBodyNames() {
  model::TJoint* j = Joint();
  if (!Data() || !j) return;
  auto* m = dynamic_cast<model::TZQMBSObject*>(fDataOwner);
  // The tests go from special to general: a missing body gets its message text, the two global
  // bodies are recognised by pointer and get fixed names, and the others are named by the data
  // owner, or by themselves when there is no such model object.
  auto name = [m](model::TBody* b, int Missing) -> std::string {
    if (!b) return base::LocalisedStrings(Missing);
    if (b == model::Base0Body) return "Base0";
    if (b == model::ExternalBody) return "External";
    return m ? m->GetBodyName(b) : b->Name();
  };
  lbBody1->SetCaption(name(j->Body1(), 726));
  lbBody2->SetCaption(name(j->Body2(), 727));
  // The hint repeats the caption so that a name too long for the label can still be read in full.
  lbBody1->SetHint(lbBody1->Caption());
  lbBody2->SetHint(lbBody2->Caption());
}

void TJointSimpleForm::SetDataModification(bool Value) { TDataForm::SetDataModification(Value); }

void TJointSimpleForm::edConstExprExit(TObject* Sender) {
  // The base handler runs first, since the test below depends on the check result left in the
  // shared IdentifierCheckResult.
  TDataForm::edConstExprExit(Sender);
  auto* edit = dynamic_cast<base::TZqEdit*>(Sender);
  model::TJointData* d = Data();
  // Nothing is stored after a failed check or when the text is the same as before, so merely
  // leaving a field does not mark the data as modified.
  if (!edit || !d || expr::IdentifierCheckResult.Code != 0 || edit->Text() == OldTextData) return;
  // Edits with other tags also come through here, such as the mate parameter with tag 11, and are
  // left to the derived form.
  if (edit->Tag < 1 || edit->Tag > 6) return;
  // Tag 5 gives point (5 - 1) / 3 + 1 = 2 and coordinate (5 - 1) % 3 + 1 = 2, the y of the second
  // point.
  const int point = (edit->Tag - 1) / 3 + 1, coordinate = (edit->Tag - 1) % 3 + 1;
  d->SetAttachmentPoint(point, coordinate, edit->Text());
  // The joint holds attachment points as well, so the same text goes to both and they stay equal.
  if (model::TJoint* j = Joint()) j->SetAttachmentPoint(point, coordinate, edit->Text());
  if (auto* g = dynamic_cast<model::TGeneralizedJoint*>(d)) g->JointModification();
  if (fDataOwner) fDataOwner->Refresh(true);
  SetModifiedControl(edit);
  SetDataModification(true);
}

void TJointSimpleForm::btnFromImageClick(TObject* Sender) {
  auto* b = dynamic_cast<ui::TSpeedButton*>(Sender);
  if (!b) return;
  // A second click on the button whose mode is active ends the picking: with mode 1 and tag 1 the
  // new value is -1.
  SetFromImageMode(fFromImageMode == b->Tag ? -1 : b->Tag);
}

void TJointSimpleForm::SetFromImageMode(int Value) {
  // The handler calls the virtual SelectPoint, so a form with vectors can take a direction from
  // the same pick.
  SwitchPickingMode(this, fWizardForm, fFromImageMode, Value, btnFromImage1, btnFromImage2,
                    [this](TObject* Picked) { Guarded([&] { SelectPoint(Picked); }); }, true);
}

void TJointSimpleForm::SelectPoint(TObject* Picked) {
  auto* point = dynamic_cast<model::TZQ3DPoint*>(Picked);
  // A pick that is not a point changes nothing and leaves the picking mode on, so the user can try
  // again.
  if (!point) return;
  SelectedPoint = point;
  // The mode counts from 0 and the callback from 1: mode 0 reports point 1.
  if (onSelectPointEx) onSelectPointEx(point, fFromImageMode + 1);
  TakePickedPoint(fFromImageMode == 0 ? btnFromImage1 : btnFromImage2);
  // Must stay last: the callback, the choice of the button and TakePickedPoint all read the
  // current mode.
  SetFromImageMode(-1);
}

void TJointSimpleForm::TakePickedPoint(ui::TSpeedButton* Button) {
  model::TJointData* d = Data();
  if (!SelectedPoint || !d) return;
  // The body that carries the picked point becomes the joint's body on that side. A point whose
  // parent is not a body leaves the body as it is and only gives its coordinates.
  if (auto* owner = dynamic_cast<model::TBody*>(SelectedPoint->Parent())) {
    if (fFromImageMode == 0)
      d->SetBody1(owner);
    else if (fFromImageMode == 1)
      d->SetBody2(owner);
  }
  // The coordinates are copied as expressions, so the identifiers of the point are handed to the
  // model that will own them: the owner of the joint data, or else the data owner of this form.
  TakePointIdentifiers(SelectedPoint, d->ElOwner() ? d->ElOwner() : fDataOwner);
  // Button tags count from 0, attachment points from 1.
  const int index = Button->Tag + 1;
  model::TJoint* j = Joint();
  for (int c = 1; c <= 3; ++c) {
    d->SetAttachmentPoint(index, c, SelectedPoint->GetPoint(c));
    if (j) j->SetAttachmentPoint(index, c, SelectedPoint->GetPoint(c));
  }
  if (auto* g = dynamic_cast<model::TGeneralizedJoint*>(d)) g->JointModification();
  ReplaceCurrentData(d);
  SetDataModification(true);
}

void TJointSimpleForm::puPointClick(model::TZQ3DPoint* Point, TObject*) {
  model::TJointData* d = Data();
  if (!Point || !d) return;
  // A point on the first body goes to side 1; everything else goes to side 2.
  const int index = Point->Parent() == d->Body1() ? 1 : 2;
  model::TZQCustomObject* dataModel = d->ElOwner() ? d->ElOwner() : fDataOwner;
  bool numeric = false;
  // For a point of the same model, or one without an owner, each coordinate is tried as a constant
  // expression. The refused ones are collected, so that a single question names them together;
  // agreeing to it means taking numbers instead of expressions.
  if (Point->ElOwner() == dataModel || !Point->ElOwner()) {
    std::string refused;
    for (int c = 1; c <= 3; ++c)
      if (!CheckDataFormExpression(Point->GetPoint(c), base::etConstant, dataModel, nullptr, false))
        refused += Point->GetPoint(c) + " ";
    if (!refused.empty()) {
      if (base::ShowProgramMessage(expr::LocalisedText(870, refused), base::mtConfirmation, {base::mbYes, base::mbNo},
                                   0, false) != platform::mrYes)
        return;
      numeric = true;
    }
  } else {
    // The expressions of another model would refer to that model's identifiers, so only the
    // numeric values can be taken, and the user has to agree to that.
    if (base::ShowProgramMessage(base::LocalisedStrings(873), base::mtInformation, {base::mbOK, base::mbCancel}, 0,
                                 false) != platform::mrOk)
      return;
    numeric = true;
  }
  // The checks above may leave an error code in this shared result. The exit handlers refuse to
  // store while it is nonzero, so it is cleared once the user has accepted the numbers.
  expr::IdentifierCheckResult.Code = 0;
  const numerics::TVector3 v = numeric ? Point->Value() : numerics::TVector3(0.0);
  model::TJoint* j = Joint();
  for (int c = 1; c <= 3; ++c) {
    // The numeric form is written with 6 digits, so one third becomes 0.333333 and the joint no
    // longer follows the point's expressions.
    const std::string text = numeric ? FloatToStrGeneral(v[c], 6) : Point->GetPoint(c);
    d->SetAttachmentPoint(index, c, text);
    if (j) j->SetAttachmentPoint(index, c, text);
  }
  ReplaceCurrentData(d);
  if (auto* g = dynamic_cast<model::TGeneralizedJoint*>(d)) g->JointModification();
  SetDataModification(true);
}

void TJointSimpleForm::tsGeometryResize(TObject*) {
  // With a client width of 280 the edits share 250. At 30 or less there is nothing to share and
  // they keep their places.
  const int cw = tsGeometry->ClientWidth() - 30;
  if (cw <= 0) return;
  AlignHorz3(cw, edX1, edY1, edZ1);
  AlignHorz3(cw, edX2, edY2, edZ2);
  // The shift follows the alignment and moves all six edits by the same 26, which keeps the two
  // rows in line.
  for (int i = 0; i < 6; ++i) PointEdit(i)->SetLeft(PointEdit(i)->Left() + 26);
}

// ---------------------------------------------------------------- TJoint2VectorsForm

TJoint2VectorsForm::TJoint2VectorsForm(ui::TComponent* Owner) : TJointSimpleForm(Owner) {
  SetName("Joint2VectorsForm");
  GroupBox2 = Make<ui::TGroupBox>(this, tsGeometry, "GroupBox2");
  GroupBox2->SetCaption("Шарнирные векторы");
  GroupBox2->SetAlign(ui::alTop);
  // Controls aligned to the top stack in the order of their Top, so this puts the vectors below
  // the points.
  GroupBox2->SetTop(GroupBox1->Top() + GroupBox1->Height() + 1);
  GroupBox2->SetHeight(120);
  lbBodyVect1 = Make<ui::TLabel>(this, GroupBox2, "lbBodyVect1");
  lbBodyVect1->SetBounds(6, 16, 200, 13);
  lbBodyVect2 = Make<ui::TLabel>(this, GroupBox2, "lbBodyVect2");
  lbBodyVect2->SetBounds(6, 66, 200, 13);
  for (int k = 0; k < 2; ++k) {
    auto* c = Make<ui::TComboBox>(this, GroupBox2, k == 0 ? "cbVector1" : "cbVector2");
    c->SetStyle(ui::csDropDownList);
    for (const char* item : VectorItems) c->Items().Add(item);
    // The tag is the vector index, 1 or 2, that cbVectorChange passes to SetJVector.
    c->Tag = k + 1;
    c->SetHint(base::LocalisedStrings(696) + (k == 0 ? " 1" : " 2"));
    c->ShowHint = true;
    c->SetBounds(110, k == 0 ? 14 : 64, 150, 22);
    WireComboBox(c);
    // Set after WireComboBox so that this handler is the one in force.
    c->OnChange = [this](TObject* s) { Guarded([&] { cbVectorChange(s); }); };
    (k == 0 ? cbVector1 : cbVector2) = c;
  }
  // Addresses of the members, in tag order: tags 1 to 3 are the first vector and 4 to 6 the
  // second. Index 4 (edEY2) lands at left 6 + 80 = 86, top 88.
  base::TZqEdit** edits[6] = {&edEX1, &edEY1, &edEZ1, &edEX2, &edEY2, &edEZ2};
  const char* names[6] = {"edEX1", "edEY1", "edEZ1", "edEX2", "edEY2", "edEZ2"};
  const char* hints[6] = {"e1X", "e1Y", "e1Z", "e2X", "e2Y", "e2Z"};
  for (int i = 0; i < 6; ++i) {
    auto* e = Make<base::TZqEdit>(this, GroupBox2, names[i]);
    e->Tag = i + 1;
    e->SetHint(hints[i]);
    e->ShowHint = true;
    e->SetBounds(6 + 80 * (i % 3), i < 3 ? 38 : 88, 78, 21);
    WireExprEdit(e, base::etNumeric);
    *edits[i] = e;
  }
}

// Data of another kind or an index other than 1 and 2 gives the zero vector, which a caller cannot
// tell from a stored zero. SetJVector ignores the same cases silently.
numerics::TVector3 TJoint2VectorsForm::GetJVector(int Index) const {
  auto* d = dynamic_cast<model::T2VectorJoint*>(fData);
  return d && (Index == 1 || Index == 2) ? d->JointVectors[size_t(Index - 1)] : numerics::TVector3(0.0);
}

void TJoint2VectorsForm::SetJVector(int Index, const numerics::TVector3& Value) {
  if (auto* d = dynamic_cast<model::T2VectorJoint*>(fData); d && (Index == 1 || Index == 2))
    d->JointVectors[size_t(Index - 1)] = Value;
}

void TJoint2VectorsForm::ShowVectors() {
  base::TZqEdit* edits[6] = {edEX1, edEY1, edEZ1, edEX2, edEY2, edEZ2};
  // The flag is saved and restored, not simply cleared, because this also runs while an outer
  // caller may still be filling the form.
  const bool was = NewDataInit;
  NewDataInit = true;
  for (int k = 1; k <= 2; ++k) {
    const numerics::TVector3 v = GetJVector(k);
    for (int c = 1; c <= 3; ++c) {
      // Vector 2, component 3 gives (2 - 1) * 3 + 3 - 1 = 5, which is edEZ2.
      base::TZqEdit* e = edits[(k - 1) * 3 + c - 1];
      // Written with 15 digits, against 6 for a picked point, because these texts are read back as
      // the stored numbers.
      e->SetText(FloatToStrGeneral(v[c], 15));
      SetCExprHint(e);
    }
    (k == 1 ? cbVector1 : cbVector2)->SetItemIndex(AxisRowOfVector(v));
  }
  NewDataInit = was;
}

void TJoint2VectorsForm::SetCurrentData(model::TBasicElement* Value) {
  TJointSimpleForm::SetCurrentData(Value);
  if (fData) ShowVectors();
}

void TJoint2VectorsForm::SetBodyNames() {
  // The base call comes first, as the captions below are copied from its labels.
  TJointSimpleForm::SetBodyNames();
  lbBodyVect1->SetCaption(lbBody1->Caption());
  lbBodyVect2->SetCaption(lbBody2->Caption());
  lbBodyVect1->SetHint(lbBody1->Caption());
  lbBodyVect2->SetHint(lbBody2->Caption());
}

void TJoint2VectorsForm::edNumericExprExit(TObject* Sender) {
  TDataForm::edNumericExprExit(Sender);
  auto* edit = dynamic_cast<base::TZqEdit*>(Sender);
  if (!edit || !fData || expr::IdentifierCheckResult.Code != 0 || edit->Text() == OldTextData) return;
  if (edit->Tag < 1 || edit->Tag > 6) return;
  const int index = (edit->Tag - 1) / 3 + 1, component = (edit->Tag - 1) % 3 + 1;
  // Unlike the attachment points, a vector keeps no expression: the text is evaluated here with
  // the data owner's identifiers and only the number is stored.
  const double value =
      model::GetExpressionValue(fDataOwner ? fDataOwner->IdentifierList.get() : nullptr, edit->Text());
  numerics::TVector3 v = GetJVector(index);
  // Another spelling of the same number, such as 1.0 for 1, is not a modification.
  if (value == v[component]) return;
  v[component] = value;
  // GetJVector returned a copy, so the whole vector is written back with one component changed.
  SetJVector(index, v);
  (index == 1 ? cbVector1 : cbVector2)->SetItemIndex(AxisRowOfVector(v));
  SetModifiedControl(edit);
  SetDataModification(true);
}

void TJoint2VectorsForm::cbVectorChange(TObject* Sender) {
  auto* combo = dynamic_cast<ui::TComboBox*>(Sender);
  if (!combo || GetFlag(this) || !fData) return;
  const int row = combo->ItemIndex();
  if (row < 1 || row > 3) return;  // "Пользователь" changes nothing
  // The axis replaces all three components, whatever was typed before. ShowVectors then refills
  // the edits with its own flag set, so setting the combo there does not lead back into this
  // handler.
  SetJVector(combo->Tag, AxisVector(row));
  ShowVectors();
  SetModifiedControl(combo);
  SetDataModification(true);
}

void TJoint2VectorsForm::SelectPoint(TObject* Picked) {
  // The side is read, and the direction stored, before the base call, because that call resets the
  // picking mode to -1 at its end. A plain point has no direction and leaves the vector as it is.
  const int index = fFromImageMode == 0 ? 1 : 2;
  if (auto* vector = dynamic_cast<model::TZQ3dVector*>(Picked))
    SetJVector(index, vector->Vector);
  else if (auto* oriented = dynamic_cast<model::TZQ3dOrientedPoint*>(Picked))
    SetJVector(index, oriented->VectorEx());
  TJointSimpleForm::SelectPoint(Picked);
}

// ---------------------------------------------------------------- TMateForm

TMateForm::TMateForm(ui::TComponent* Owner) : TJoint2VectorsForm(Owner) {
  SetName("MateForm");
  Panel1 = MakePanel(this, PanelData, "Panel1", 0, 30);
  PageControl1->SetAlign(ui::alClient);
  Label1 = Make<ui::TLabel>(this, Panel1, "Label1");
  Label1->SetCaption("Сопряжение");
  Label1->SetBounds(6, 8, 80, 13);
  cbMateType = Make<base::TZQComboBoxEx>(this, Panel1, "cbMateType");
  cbMateType->SetStyle(ui::csDropDownList);
  cbMateType->SetHint("Выбор типа сопряжения");
  cbMateType->ShowHint = true;
  cbMateType->SetBounds(90, 4, 200, 22);
  if (base::IconsDataModule) cbMateType->SetImages(base::IconsDataModule->InputMainMenuList);
  FillElementTypeCombo(cbMateType, 17);
  cbMateType->OnChange = [this](TObject* s) { Guarded([&] { cbMateTypeChange(s); }); };
  // The combo fills the rest of the panel: a client width of 300 gives 300 - 1 - 90 = 209. It does
  // not shrink below 20.
  Panel1->OnResize = [this](TObject*) { cbMateType->SetWidth(std::max(20, Panel1->ClientWidth() - 1 - cbMateType->Left())); };

  GroupBox3 = Make<ui::TGroupBox>(this, tsGeometry, "GroupBox3");
  GroupBox3->SetCaption("Типы многообразий");
  GroupBox3->SetAlign(ui::alTop);
  GroupBox3->SetTop(0);
  GroupBox3->SetHeight(64);
  lbFirst = Make<ui::TLabel>(this, GroupBox3, "lbFirst");
  lbFirst->SetCaption("Первое:");
  lbFirst->SetBounds(6, 16, 80, 13);
  lbSecond = Make<ui::TLabel>(this, GroupBox3, "lbSecond");
  lbSecond->SetCaption("Второе:");
  lbSecond->SetBounds(150, 16, 80, 13);
  for (int k = 0; k < 2; ++k) {
    auto* c = Make<ui::TComboBox>(this, GroupBox3, k == 0 ? "cbManifold1" : "cbManifold2");
    c->SetStyle(ui::csDropDownList);
    for (const char* item : {"Точка", "Линия", "Плоскость"}) c->Items().Add(item);
    // These tags count from 0, unlike those of the vector combos; cbManifoldChange adds 1 to get
    // the side.
    c->Tag = k;
    c->SetHint(k == 0 ? "Тип первого многообразия в сопряжении" : "Тип второго многообразия в сопряжении");
    c->ShowHint = true;
    c->SetBounds(k == 0 ? 6 : 150, 32, 140, 22);
    WireComboBox(c);
    c->OnChange = [this](TObject* s) { Guarded([&] { cbManifoldChange(s); }); };
    (k == 0 ? cbManifold1 : cbManifold2) = c;
  }
  PanelMateParam = MakePanel(this, tsGeometry, "PanelMateParam", 65, 30);
  lbMateParam = Make<ui::TLabel>(this, PanelMateParam, "lbMateParam");
  lbMateParam->SetBounds(6, 8, 120, 13);
  edMateParam = Make<base::TZqEdit>(this, PanelMateParam, "edMateParam");
  // Lies outside 1 to 6 on purpose: the inherited exit handler then passes the edit by, and
  // edConstExprExit of this form stores it.
  edMateParam->Tag = 11;
  edMateParam->SetBounds(130, 4, 150, 21);
  WireExprEdit(edMateParam, base::etAdvancedConst);
  PanelForAlign = MakePanel(this, tsGeometry, "PanelForAlign", 96, 28);
  PanelForAlign->SetCaption("Ориентация");
  PanelForAlign->SetVisible(false);
  btnAlignSame = Make<ui::TSpeedButton>(this, PanelForAlign, "btnAlignSame");
  // The two buttons share a group, so pressing one releases the other.
  btnAlignSame->GroupIndex = 2;
  btnAlignSame->SetBounds(100, 3, 22, 22);
  btnAlignAgainst = Make<ui::TSpeedButton>(this, PanelForAlign, "btnAlignAgainst");
  btnAlignAgainst->GroupIndex = 2;
  btnAlignAgainst->SetBounds(124, 3, 22, 22);
  // The points and vectors follow the mate's own data.
  GroupBox1->SetTop(200);
  GroupBox2->SetTop(400);
  tsCoordinates->SetCaption("Описание");
  tsCoordinates->SetTabVisible(false);
}

void TMateForm::ShowParameterPanel(int Type) {
  // One edit serves both the distance and the angle; only its label changes with the type. For the
  // other types the panel is hidden and the stored parameter stays untouched.
  PanelMateParam->SetVisible(Type == model::mtDistance || Type == model::mtAngle);
  if (Type == model::mtDistance) lbMateParam->SetCaption(base::LocalisedStrings(1283));
  if (Type == model::mtAngle) lbMateParam->SetCaption(base::LocalisedStrings(10158));
}

void TMateForm::GetlMateType() {
  if (!MateJoint) return;
  const int type = MateJoint->MateType();
  const int row = MateRowOfType(type);
  const bool was = NewDataInit;
  NewDataInit = true;
  if (row < 0)
    SetComboShownText(cbMateType, base::LocalisedStrings(722));
  else
    cbMateType->SetItemIndex(row);
  NewDataInit = was;
  ShowParameterPanel(type);
}

void TMateForm::SetlMateType(int Row) {
  if (!MateJoint) return;
  const int type = MateTypeOfRow(Row);
  // Choosing the stored type again is not a modification, but the parameter panel is still brought
  // up to date below.
  if (type != MateJoint->MateType()) {
    MateJoint->SetMateType(type);
    // A type that does not fit the sides is kept, and said.
    if (!MateJoint->CanSetMateType(type))
      base::ShowProgramMessage(base::LocalisedStrings(1282), base::mtWarning, {base::mbOK}, 0, false);
    SetModifiedControl(cbMateType);
    SetDataModification(true);
    // The owner's list is told separately about its icon, since a plain modification of the data
    // does not say that the type has changed.
    if (auto* joints = dynamic_cast<TDataListForm*>(OwnerForm)) joints->SetDataIconModified(true);
  }
  ShowParameterPanel(type);
}

void TMateForm::cbMateTypeChange(TObject*) {
  if (GetFlag(this)) return;
  SetlMateType(cbMateType->ItemIndex());
}

void TMateForm::cbManifoldChange(TObject* Sender) {
  auto* combo = dynamic_cast<ui::TComboBox*>(Sender);
  if (!combo || !MateJoint || GetFlag(this)) return;
  const int side = combo->Tag + 1;
  // Choosing the third item in the second combo gives side 2 and kind 3. An empty selection gives
  // kind 0 and is dropped below.
  const int kind = combo->ItemIndex() + 1;
  if (kind < 1 || kind == MateJoint->GetManifoldType(side)) return;
  // Stored before the check, so the warning below informs the user but does not undo the choice.
  MateJoint->SetManifoldType(side, kind);
  SetModifiedControl(combo);
  SetDataModification(true);
  if (!MateJoint->CanSetManifoldType(kind))
    base::ShowProgramMessage(base::LocalisedStrings(1282), base::mtWarning, {base::mbOK}, 0, false);
}

void TMateForm::SetCurrentData(model::TBasicElement* Value) {
  TJoint2VectorsForm::SetCurrentData(Value);
  // Null for data that is not a mate; the handlers of this form test it before they store
  // anything.
  MateJoint = dynamic_cast<model::TMateJoint*>(fData);
  if (!MateJoint) return;
  GetlMateType();
  const bool was = NewDataInit;
  NewDataInit = true;
  for (int side = 1; side <= 2; ++side) {
    ui::TComboBox* c = side == 1 ? cbManifold1 : cbManifold2;
    const int kind = MateJoint->GetManifoldType(side);
    // A stored kind outside 1 to 3 has no row, so a text is shown in its place and the data is not
    // changed.
    if (kind >= 1 && kind <= 3)
      c->SetItemIndex(kind - 1);
    else
      SetComboShownText(c, base::LocalisedStrings(722));
  }
  NewDataInit = was;
  edMateParam->SetText(MateJoint->MateParam());
  // Any alignment other than 1 or 2 leaves both buttons up.
  btnAlignSame->SetDown(MateJoint->MateAlign == 1);
  btnAlignAgainst->SetDown(MateJoint->MateAlign == 2);
}

void TMateForm::edConstExprExit(TObject* Sender) {
  // The base handler checks the text and stores the points; the parameter passes through it and is
  // stored below as text, so it may remain an expression.
  TJointSimpleForm::edConstExprExit(Sender);
  auto* edit = dynamic_cast<base::TZqEdit*>(Sender);
  if (!edit || !MateJoint || edit->Tag != 11) return;
  if (expr::IdentifierCheckResult.Code != 0 || edit->Text() == OldTextData) return;
  MateJoint->SetMateParam(edit->Text());
  SetModifiedControl(edit);
  SetDataModification(true);
}

// ---------------------------------------------------------------- TRodForm

TTimeFormHooks& TimeFormHooks() {
  // Built on the first call and returned by reference, so another pair can be installed. A new
  // Create affects only rod forms made after that, and Show must fit the form that Create makes.
  static TTimeFormHooks hooks{
      [](ui::TComponent* Owner) -> TDataForm* { return new TTimeForm(Owner); },
      [](TDataForm* Form, model::TTimeFunction* Function) {
        // A form of another class is ignored without a message.
        if (auto* time = dynamic_cast<TTimeForm*>(Form)) time->SetlTimeFunction(Function);
      }};
  return hooks;
}

TRodForm::TRodForm(ui::TComponent* Owner) : TJointSimpleForm(Owner) {
  SetName("RodForm");
  tsGeometry->SetCaption("Описание");
  tsCoordinates->SetTabVisible(false);
  Panel1 = MakePanel(this, tsGeometry, "Panel1", 0, 24);
  lbL = Make<ui::TLabel>(this, Panel1, "lbL");
  lbL->SetCaption("Текущая длина");
  lbL->SetBounds(6, 5, 100, 13);
  lbLength = Make<ui::TLabel>(this, Panel1, "lbLength");
  lbLength->SetHint("Длина стержня при текущем положении тел");
  lbLength->ShowHint = true;
  lbLength->SetBounds(110, 5, 120, 13);
  const TTimeFormHooks& hooks = TimeFormHooks();
  // The plain record page is used only when the Create hook is empty.
  TimeForm = hooks.Create ? hooks.Create(this) : new TRecordPageForm(this);
  TimeForm->OwnerForm = this;
  // The embedded form lends only its panel, which moves into this tab and fills the space that the
  // controls aligned to the top leave free.
  TimeForm->PanelData->SetParent(tsGeometry);
  TimeForm->PanelData->SetAlign(ui::alClient);
}

void TRodForm::SetCurrentData(model::TBasicElement* Value) {
  TJointSimpleForm::SetCurrentData(Value);
  if (auto* rod = dynamic_cast<model::TRodJoint*>(fData)) {
    // Marks the embedded form as being filled, so its handlers can tell these values from edits by
    // the user.
    TimeForm->NewDataInit = true;
    try {
      const TTimeFormHooks& hooks = TimeFormHooks();
      if (hooks.Show)
        hooks.Show(TimeForm, rod->TimeFunction.get());
      else if (auto* page = dynamic_cast<TRecordPageForm*>(TimeForm))
        page->ShowRecord(rod->TimeFunction.get());
    } catch (...) {
      // The flag is cleared on failure too; if it stayed set, later edits in the time function
      // would be taken for filling.
      TimeForm->NewDataInit = false;
      throw;
    }
    TimeForm->NewDataInit = false;
    TimeForm->PanelData->SetVisible(true);
  }
  // Also runs for null or other data, where it hides or resets the length.
  SetLength();
}

void TRodForm::SetDataModification(bool Value) {
  TJointSimpleForm::SetDataModification(Value);
  // Any change may move an attachment point. The edit handlers write to the joint before they
  // report the modification, so the length computed here already includes the new value.
  SetLength();
}

void TRodForm::SetLength() {
  model::TJoint* j = Joint();
  const bool shown = fData != nullptr;
  lbL->SetVisible(shown);
  lbLength->SetVisible(shown);
  // -1 stands for an unknown length, so a length of exactly 0 is still shown as a number.
  const double length = shown && j ? j->NumericLength() : -1;
  lbLength->SetCaption(length >= 0 ? FloatToStrGeneral(length, 6) : base::LocalisedStrings(728));
}

// ---------------------------------------------------------------- TFictJointForm

TFictJointForm::TFictJointForm(ui::TComponent* Owner) : TJointSimpleForm(Owner) {
  SetName("FictJointForm");
  tsCoordinates->SetTabVisible(false);
  gbox1 = Make<ui::TGroupBox>(this, tsGeometry, "gbox1");
  gbox1->SetCaption("Начальная ориентация");
  gbox1->SetAlign(ui::alTop);
  gbox1->SetTop(GroupBox1->Top() + GroupBox1->Height() + 1);
  gbox1->SetHeight(100);
  auto* label = Make<ui::TLabel>(this, gbox1, "LabelCbVector1");
  label->SetCaption("Вектор поворота:");
  label->SetBounds(6, 18, 100, 13);
  cbVector1 = Make<ui::TComboBox>(this, gbox1, "cbVector1");
  cbVector1->SetStyle(ui::csDropDownList);
  for (const char* item : VectorItems) cbVector1->Items().Add(item);
  cbVector1->SetBounds(110, 14, 150, 22);
  WireComboBox(cbVector1);
  cbVector1->OnChange = [this](TObject* s) { Guarded([&] { cbVector1Change(s); }); };
  // The order fixes the tags that SpinEditChanged decodes: 1 to 3 are the rotation vector, 4 the
  // angle, 5 to 7 the translations.
  base::TZqRXSpinEdit** spins[7] = {&seEx, &seEy, &seEz, &seAngle, &seX, &seY, &seZ};
  const char* names[7] = {"seEx", "seEy", "seEz", "seAngle", "seX", "seY", "seZ"};
  GroupBox3 = Make<ui::TGroupBox>(this, tsGeometry, "GroupBox3");
  GroupBox3->SetCaption("Поступательные степени свободы");
  GroupBox3->SetAlign(ui::alTop);
  GroupBox3->SetTop(gbox1->Top() + gbox1->Height() + 1);
  GroupBox3->SetHeight(72);
  for (int i = 0; i < 7; ++i) {
    ui::TGroupBox* parent = i < 4 ? gbox1 : GroupBox3;
    auto* s = Make<base::TZqRXSpinEdit>(this, parent, names[i]);
    s->Tag = i + 1;
    s->SetValueType(ui::vtFloat);
    s->SetDecimal(8);
    // Components of a direction step by 0.1, the angle and the translations by 10.
    s->SetIncrement(i < 3 ? 0.1 : 10);
    if (i < 3) s->SetHint(base::LocalisedStrings(648));
    if (i == 3) s->SetHint(base::LocalisedStrings(649));
    s->ShowHint = true;
    // Wide enough for a signed value with all its decimals beside the
    // spin buttons.
    s->SetBounds(i == 3 ? 110 : 20 + 102 * (i < 3 ? i : i - 4), i < 3 ? 42 : i == 3 ? 70 : 18, 98, 21);
    WireSpinEdit(s, i == 3);
    *spins[i] = s;
  }
  // The angle is taken on Enter only.
  seAngle->OnExit = nullptr;
  chkX = Make<ui::TCheckBox>(this, GroupBox3, "chkX");
  chkX->SetCaption("Включить");
  chkX->SetHint("Блокировка/добавление поступательных степеней свободы\n(6 степеней свободы или сферический шарнир)");
  chkX->ShowHint = true;
  chkX->SetBounds(20, 46, 200, 17);
  chkX->OnClick = [this](TObject* s) { Guarded([&] { chkXClick(s); }); };
  PageControl1->OnResize = [this](TObject*) {};
}

void TFictJointForm::SetCurrentData(model::TBasicElement* Value) {
  TJointSimpleForm::SetCurrentData(Value);
  auto* f = dynamic_cast<model::TFictJoint*>(fData);
  if (!f) return;
  const bool was = NewDataInit;
  // Setting the controls can call the change handlers below; with this flag they return before
  // they store a half-filled state.
  NewDataInit = true;
  seEx->SetValue(f->SimEVector[1]);
  seEy->SetValue(f->SimEVector[2]);
  seEz->SetValue(f->SimEVector[3]);
  seAngle->SetValue(f->angle);
  seX->SetValue(f->Coordinates[1]);
  seY->SetValue(f->Coordinates[2]);
  seZ->SetValue(f->Coordinates[3]);
  // One check box stands for all three translations; the first flag is enough because chkXClick
  // sets them together.
  chkX->SetChecked(f->TranslationsEnabled[0]);
  cbVector1->SetItemIndex(AxisRowOfVector(f->SimEVector));
  NewDataInit = was;
}

void TFictJointForm::SpinEditChanged(TObject* Sender) {
  auto* spin = dynamic_cast<base::TZqRXSpinEdit*>(Sender);
  auto* f = dynamic_cast<model::TFictJoint*>(fData);
  // A new value counts only while the spin edit reports ButtonUsed, and not while the form is
  // being filled.
  if (!spin || !f || !spin->ButtonUsed || GetFlag(this)) return;
  const double v = spin->Value();
  // Stays null for an unknown tag, which ends the handler below, as does a value equal to the
  // stored one.
  double* target = nullptr;
  if (spin->Tag >= 1 && spin->Tag <= 3) target = &f->SimEVector[spin->Tag];
  if (spin->Tag == 4) target = &f->angle;
  // Tag 6 gives Coordinates[2], the y translation.
  if (spin->Tag >= 5 && spin->Tag <= 7) target = &f->Coordinates[spin->Tag - 4];
  if (!target || *target == v) return;
  *target = v;
  SetModifiedControl(spin);
  SetDataModification(true);
}

void TFictJointForm::cbVector1Change(TObject*) {
  auto* f = dynamic_cast<model::TFictJoint*>(fData);
  if (!f || GetFlag(this)) return;
  const int row = cbVector1->ItemIndex();
  // Row 0 keeps the vector that is already there.
  if (row >= 1 && row <= 3) f->SimEVector = AxisVector(row);
  // Every row is a change of the form, "Пользователь" too.
  ReplaceCurrentData(f);
  SetModifiedControl(cbVector1);
  SetDataModification(true);
}

void TFictJointForm::chkXClick(TObject*) {
  auto* f = dynamic_cast<model::TFictJoint*>(fData);
  // Comparing with the stored flag drops clicks that bring no change.
  if (!f || GetFlag(this) || chkX->Checked() == f->TranslationsEnabled[0]) return;
  // The three translations are freed or locked as one, which gives the choice between six degrees
  // of freedom and a spherical joint named in the hint.
  f->TranslationsEnabled = {chkX->Checked(), chkX->Checked(), chkX->Checked()};
  SetModifiedControl(chkX);
  SetDataModification(true);
}

// ---------------------------------------------------------------- TRecordPageForm

TRecordPageForm::TRecordPageForm(ui::TComponent* Owner) : TDataForm(Owner) {
  SetName("RecordPageForm");
  Memo = Make<ui::TMemo>(this, PanelData, "Memo");
  Memo->SetAlign(ui::alClient);
  Memo->SetReadOnly(true);
}

void TRecordPageForm::SetCurrentData(model::TBasicElement* Value) {
  TDataForm::SetCurrentData(Value);
  ShowRecord(Value);
}

void TRecordPageForm::ShowRecord(base::TReadWriteElement* Element) {
  // The record is saved to a local list before the memo is cleared, so if Save throws, the old
  // text stays. A null element leaves the list empty and so empties the memo.
  TStringList lines;
  if (Element) Element->Save(lines);
  Memo->Lines().Clear();
  for (int i = 0; i < lines.Count(); ++i) Memo->Lines().Add(lines[i]);
}

}  // namespace zq::forms
