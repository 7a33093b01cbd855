// The oriented points and vectors forms of a body.

#include "forms/bodies/PointSetForms.h"

#include <cmath>
#include <memory>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "expr/IdentifierNames.h"
#include "forms/bodies/BodyControls.h"
#include "forms/bodies/BodyForm.h"
#include "forms/joints/FormControls.h"
#include "forms/EditorHost.h"
#include "model/bodies/Body.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::forms {

using controls::Make;
using controls::MakeTopGroup;
using controls::MakeLabel;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// Builds two editors for a body's point-like elements, one for oriented points and one for
// vectors, and fills new elements from picks in the 3D view. A picking button starts a mouse
// operation, whose answer comes back later through a callback as a frame or as a normal at a
// point. Both roads go through StartAnswer, which may ask about an existing point, then AddAt,
// which creates the element, and then a step that writes the orientation. Edits typed by hand go
// straight from the control to the element in fData. NewDataInit is raised while controls are
// filled, so that the change handlers do not write the shown values back.
constexpr double RadToDeg = 180 / M_PI;

// The model takes point coordinates as expression text, so picked numbers pass through here before
// SetPoint.
std::string Num(double V) { return FloatToStr(V); }

// Three expression edits in a row, tags 1 to 3.
void MakeCoordinateEdits(TDataForm* Form, ui::TWinControl* Parent, const char* const Names[3],
                         std::array<base::TZqEdit**, 3> Edits, base::TExpressionType Kind) {
  for (int i = 0; i < 3; ++i) {
    auto* e = Make<base::TZqEdit>(Form, Parent, Names[i]);
    // The tag is the 1-based coordinate number that edConstExprExit hands to SetPoint.
    e->Tag = i + 1;
    e->SetBounds(8 + 112 * i, 20, 108, 22);
    Form->WireExprEdit(e, Kind);
    *Edits[size_t(i)] = e;
  }
}

}  // namespace

// With turns about X, Y, Z the entry M13 is the sine of the second angle, so the limit 0.866 lies
// near 60 degrees. Past it, M11 is at most about 0.5 in size because the first row has unit
// length. The second angle of the X, Y, X turns is then between about 60 and 120 degrees, far from
// 0 and 180, where that sequence locks.
TFrameTurns FrameTurns(const TMatrix3& M) {
  TFrameTurns t;
  double a[3] = {0, 0, 0};
  if (std::fabs(M._[1][3]) < 0.866) {
    M.GetAngles(1, a[0], a[1], a[2]);
    t.Axes = {1, 2, 3};
  } else {
    // The sequence number given to GetAngles and the axes stored beside it must agree, since the
    // element keeps the axes and angles separately.
    M.GetAngles(7, a[0], a[1], a[2]);
    t.Axes = {1, 2, 1};
  }
  // GetAngles works in radians while the element and the spin edits hold degrees, so π/2 becomes
  // 90.
  for (int i = 0; i < 3; ++i) t.Degrees[size_t(i)] = a[i] * RadToDeg;
  return t;
}

// ---------------------------------------------------------------- the common part

TPointSetForm::TPointSetForm(ui::TComponent* Owner) : TDataListForm(Owner) {
  VisibleChildren = false;
  PanelForComments->SetVisible(false);
  PanelPick = Make<ui::TPanel>(this, PanelForData, "PanelPick");
  PanelPick->SetCaption("");
  PanelPick->SetBevelOuter(ui::bvNone);
  PanelPick->SetAlign(ui::alTop);
  PanelPick->SetHeight(28);
}

// The callbacks hold their own copy of this shared flag, so it outlives the form and can still be
// read after the form is gone.
TPointSetForm::~TPointSetForm() { *fAlive = false; }

// The body is looked up through the owner form at each call and is not stored, so it follows
// whatever that form shows now.
model::TBody* TPointSetForm::OwnerBody() const {
  return OwnerForm ? dynamic_cast<model::TBody*>(OwnerForm->cData()) : nullptr;
}

// The base handling runs first because its check sets IdentifierCheckResult. The text is stored
// only when that code is 0 and the text differs from OldTextData, so leaving an untouched edit
// does not mark the data as modified.
void TPointSetForm::edConstExprExit(TObject* Sender) {
  TDataForm::edConstExprExit(Sender);
  auto* e = dynamic_cast<base::TZqEdit*>(Sender);
  auto* p = dynamic_cast<model::TZQ3DPoint*>(fData);
  if (!e || !p || expr::IdentifierCheckResult.Code != 0 || e->Text() == OldTextData) return;
  p->SetPoint(e->Tag, e->Text());
  SetModifiedControl(e);
  SetDataModification(true);
}

// The button's tag is its index in moOperations. A sender that is not a speed button gives -1 and
// is dropped by the range test. That test also means that the default ReversedButton of -1 matches
// no button.
void TPointSetForm::PickButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<ui::TSpeedButton*>(Sender);
  const int tag = button ? int(button->Tag) : -1;
  if (tag < 0 || tag >= int(moOperations.size())) return;
  const int operation = moOperations[size_t(tag)];
  IEditorHost::TFrameAnswer onFrame;
  IEditorHost::TNormalAnswer onNormal;
  // The view may answer after the form went.
  std::shared_ptr<bool> alive = fAlive;
  // Just one of the two callbacks is filled; the other stays empty. AnswersWithNormal therefore
  // has to match the kind of answer that the view gives for the operation.
  if (AnswersWithNormal(operation))
    onNormal = [this, alive](const TVector3& N, const TVector3& P, bool HasData) {
      // The flag is tested before this is touched, because the captured pointer is dangling once
      // the form has been destroyed.
      if (*alive) Guarded([&] { TakePickedNormal(N, P, HasData); });
    };
  else
    onFrame = [this, alive](const TVector3* Origin, const TMatrix3* M) {
      if (*alive) Guarded([&] { OnGetPickedSC(Origin, M); });
    };
  controls::PickButtonClick(fWizardForm, button, operation, tag == ReversedButton, std::move(onFrame),
                            std::move(onNormal));
}

// The buttons are released before the cancel test, so a cancelled pick leaves none of them down
// either. Place is not read when HasData is false.
bool TPointSetForm::StartAnswer(bool HasData, const TVector3& Place) {
  for (ui::TSpeedButton* b : moButtons) b->SetDown(false);
  if (!HasData) return false;
  model::TBody* body = OwnerBody();
  if (body && body->PointExists(Place)) {
    const int answer = base::ShowProgramMessage(base::LocalisedStrings(30021), base::mtConfirmation,
                                                {base::mbYes, base::mbNo, base::mbCancel}, 0, false);
    // Closing the message without an answer counts as Cancel. Yes removes the body's points at
    // this place first, while No keeps them and lets the new element be added beside them.
    if (answer == ui::mrCancel || answer == ui::mrNone) return false;
    if (answer == ui::mrYes) {
      body->RemoveEqualPoints(Place);
      // The removal may concern lists shown by the body form's other pages, so the owner is asked
      // to refresh its point sets before the new element is added.
      if (auto* owner = dynamic_cast<TBodyForm*>(OwnerForm)) owner->RefreshPointSets();
    }
  }
  return true;
}

// Returns the new element, or null when the current data is not a point after the add. Callers
// stop on null before they write an orientation.
model::TBasicElement* TPointSetForm::AddAt(const TVector3& Place) {
  btnAddClick(nullptr);
  ui::Application().ProcessMessages();
  // fData is read only after the add and the pending messages have run, since both may change the
  // current element.
  auto* p = dynamic_cast<model::TZQ3DPoint*>(fData);
  if (!p) return nullptr;
  if (model::TBody* body = OwnerBody()) p->SetParent(body);
  // Coordinates are numbered from 1 both in the vector and in SetPoint.
  for (int k = 1; k <= 3; ++k) p->SetPoint(k, Num(Place[k]));
  return p;
}

void TPointSetForm::OnGetPickedSC(const TVector3* Origin, const TMatrix3* Orientation) {
  // The zero vector merely stands in for a missing origin; StartAnswer then gets false and the
  // method ends. Orientation is likewise dereferenced only after both pointers were found
  // non-null.
  const TVector3 place = Origin ? *Origin : TVector3(0.0);
  if (!StartAnswer(Origin && Orientation, place)) return;
  if (!AddAt(place)) return;
  TakeFrame(place, *Orientation);
  // TakeFrame wrote to the model and not to the controls, so the element has to be shown again.
  // The pointer is kept locally and fData is cleared, so that ReplaceCurrentData does not find the
  // same element as already current.
  model::TBasicElement* e = fData;
  fData = nullptr;
  ReplaceCurrentData(e);
  SetDataModification(true);
}

// ---------------------------------------------------------------- oriented points

TOrientedPointsForm::TOrientedPointsForm(ui::TComponent* Owner) : TPointSetForm(Owner) {
  SetName("OrientedPointsForm");
  SetBounds(0, 0, 380, 360);
  DataClass = model::TZQ3dOrientedPoint::StaticClass();
  StdName = "OPoint";
  const char* hints[4] = {"Получить по нормали и точке", "Получить по обращенной нормали и точке",
                          "Получить по трем точкам", "Получить по четырем точкам"};
  const char* names[4] = {"tbtnNormalAndPoint", "tbtnReverseNormalAndPoint", "tbtn3Point", "tbtn4Point"};
  for (int i = 0; i < 4; ++i) {
    auto* b = controls::MakeCaptioned<ui::TSpeedButton>(this, PanelPick, names[i], std::to_string(i + 1), hints[i],
                                                        2 + 28 * i, 2, 26, 24);
    // The tag ties the button to the entry of the same index in moOperations, so the names, hints
    // and operations must keep one order.
    b->Tag = i;
    b->GroupIndex = 7;
    // Lets the group have no button down, which is the state StartAnswer leaves it in.
    b->AllowAllUp = true;
    b->OnClick = [this](TObject* s) { Guarded([&] { PickButtonClick(s); }); };
    moButtons.push_back(b);
  }
  // Normal and point (twice: the second turns the normal round), three
  // points, four points.
  moOperations = {4, 4, 5, 6};
  // Buttons 0 and 1 run the same operation 4; this index alone tells the second one apart when the
  // pick starts.
  ReversedButton = 1;
  gbCoordinates = MakeTopGroup(this, PanelForData, "gbCoordinates", "Координаты", 50);
  const char* coordinateNames[3] = {"edPX1", "edPY1", "edPZ1"};
  MakeCoordinateEdits(this, gbCoordinates, coordinateNames, {&edPX1, &edPY1, &edPZ1}, base::etAdvancedConst);
  gbOrientation = MakeTopGroup(this, PanelForData, "gbOrientation", "Ориентация", 104);
  ui::TComboBox** combos[3] = {&cbRot1, &cbRot2, &cbRot3};
  base::TZqRXSpinEdit** spins[3] = {&seAngle1, &seAngle2, &seAngle3};
  for (int i = 0; i < 3; ++i) {
    auto* c = Make<ui::TComboBox>(this, gbOrientation, "cbRot" + std::to_string(i + 1));
    c->SetStyle(ui::csDropDownList);
    for (const char* a : {"X", "Y", "Z"}) c->Items().Add(a);
    // The combo tags run from 0 while the spin edits are numbered from 1; cbRotChange adds the
    // missing 1.
    c->Tag = i;
    c->SetBounds(8, 20 + 27 * i, 50, 21);
    c->OnChange = [this](TObject* s) { Guarded([&] { cbRotChange(s); }); };
    WireComboBox(c);
    *combos[i] = c;
    *spins[i] = controls::MakeAngleSpin(this, gbOrientation, "seAngle" + std::to_string(i + 1), i + 1, 64, 20 + 27 * i);
  }
  PanelData->OnResize = [this](TObject* s) { PanelDataResize(s); };
}

model::TZQ3dOrientedPoint* TOrientedPointsForm::Point() const {
  return dynamic_cast<model::TZQ3dOrientedPoint*>(fData);
}

void TOrientedPointsForm::PanelDataResize(TObject*) {
  const int w = PanelData->ClientWidth();
  // The 11 pixels leave a margin on the right, and 40 is the least width. A client width of 380
  // with the spin at 64 gives 305.
  for (base::TZqRXSpinEdit* s : {seAngle1, seAngle2, seAngle3}) s->SetWidth(std::max(40, w - s->Left() - 3 - 8));
  AlignHorz3(gbCoordinates->ClientWidth(), edPX1, edPY1, edPZ1);
}

// With no oriented point current, both groups are hidden and the controls are left unfilled.
// Otherwise the edits, axes and angles are loaded with NewDataInit raised, and its former value is
// put back at the end so that a caller's own guard survives.
void TOrientedPointsForm::SetCurrentData(model::TBasicElement* Value) {
  TDataListForm::SetCurrentData(Value);
  PanelForComments->SetVisible(false);
  model::TZQ3dOrientedPoint* p = Point();
  gbCoordinates->SetVisible(p != nullptr);
  gbOrientation->SetVisible(p != nullptr);
  if (!p) return;
  const bool was = NewDataInit;
  NewDataInit = true;
  base::TZqEdit* edits[3] = {edPX1, edPY1, edPZ1};
  ui::TComboBox* combos[3] = {cbRot1, cbRot2, cbRot3};
  base::TZqRXSpinEdit* spins[3] = {seAngle1, seAngle2, seAngle3};
  for (int i = 0; i < 3; ++i) {
    edits[i]->SetText(p->GetPoint(i + 1));
    SetCExprHint(edits[i]);
    // Axes are 1 to 3 in the model and rows 0 to 2 in the combo.
    combos[i]->SetItemIndex(p->GetAxis(i + 1) - 1);
    spins[i]->SetValue(p->GetAngle(i + 1));
  }
  if (!p->Parent())
    if (model::TBody* body = OwnerBody()) p->SetParent(body);
  NewDataInit = was;
}

void TOrientedPointsForm::cbRotChange(TObject* Sender) {
  auto* c = dynamic_cast<ui::TComboBox*>(Sender);
  model::TZQ3dOrientedPoint* p = Point();
  if (!c || !p || NewDataInit) return;
  // For example, choosing Z in the second combo gives tag 1 and row 2, hence rotation 2 about axis
  // 3.
  const int rotation = int(c->Tag) + 1, axis = c->ItemIndex() + 1;
  if (axis == p->GetAxis(rotation)) return;
  p->SetAxis(rotation, axis);
  SetModifiedControl(c);
  SetDataModification(true);
}

void TOrientedPointsForm::SpinEditChanged(TObject* Sender) {
  auto* s = dynamic_cast<base::TZqRXSpinEdit*>(Sender);
  model::TZQ3dOrientedPoint* p = Point();
  // Only changes made with the spin buttons are taken here; a change of the text without them is
  // ignored by this handler.
  if (!s || !p || NewDataInit || !s->ButtonUsed) return;
  if (s->Value() == p->GetAngle(s->Tag)) return;
  p->SetAngle(s->Tag, s->Value());
  SetModifiedControl(s);
  SetDataModification(true);
}

// The origin is unused because AddAt has already stored the place. Axes and angles are written
// together, since the angles mean nothing without their own turn sequence.
void TOrientedPointsForm::TakeFrame(const TVector3&, const TMatrix3& M) {
  model::TZQ3dOrientedPoint* p = Point();
  if (!p) return;
  const TFrameTurns t = FrameTurns(M);
  for (int i = 0; i < 3; ++i) {
    p->SetAxis(i + 1, t.Axes[size_t(i)]);
    p->SetAngle(i + 1, t.Degrees[size_t(i)]);
  }
}

// ---------------------------------------------------------------- vectors

TVectorsForm::TVectorsForm(ui::TComponent* Owner) : TPointSetForm(Owner) {
  SetName("VectorsForm");
  SetBounds(0, 0, 380, 360);
  DataClass = model::TZQ3dVector::StaticClass();
  StdName = "Vector";
  const char* hints[5] = {"Получить по нормали", "Получить по двум точкам", "Получить по трем точкам",
                          "Получить по четырем точкам", "Получить как нормаль к центру окружности,"};
  const char* names[5] = {"tbtnNormal", "tbtn2Point", "tbtn3Point", "tbtn4Point", "tbtnCircleCenter"};
  for (int i = 0; i < 5; ++i) {
    auto* b = controls::MakeCaptioned<ui::TSpeedButton>(this, PanelPick, names[i], std::to_string(i + 1), hints[i],
                                                        2 + 28 * i, 2, 26, 24);
    b->Tag = i;
    b->GroupIndex = 8;
    b->AllowAllUp = true;
    b->OnClick = [this](TObject* s) { Guarded([&] { PickButtonClick(s); }); };
    moButtons.push_back(b);
  }
  // Normal, two points, three points, four points, circle centre.
  moOperations = {11, 12, 5, 6, 16};
  gbPoint = MakeTopGroup(this, PanelForData, "gbPoint", "Точка", 50);
  const char* pointNames[3] = {"edX1", "edY1", "edZ1"};
  MakeCoordinateEdits(this, gbPoint, pointNames, {&edX1, &edY1, &edZ1}, base::etAdvancedConst);
  gbVector = MakeTopGroup(this, PanelForData, "gbVector", "Вектор", 80);
  cbVector1 = Make<ui::TComboBox>(this, gbVector, "cbVector1");
  cbVector1->SetStyle(ui::csDropDownList);
  // The row order matters: rows 1 to 3 are used directly as the component index, and row 0 stands
  // for a direction of the user's own.
  for (const char* t : {"Пользователь", "ось X : (1,0,0)", "ось Y : (0,1,0)", "ось Z : (0,0,1)"})
    cbVector1->Items().Add(t);
  cbVector1->SetBounds(8, 20, 330, 21);
  cbVector1->OnChange = [this](TObject* s) { Guarded([&] { cbVector1Change(s); }); };
  const char* componentNames[3] = {"edEX1", "edEY1", "edEZ1"};
  for (int i = 0; i < 3; ++i) {
    auto* e = Make<base::TZqEdit>(this, gbVector, componentNames[i]);
    e->Tag = i + 1;
    e->SetBounds(8 + 112 * i, 48, 108, 22);
    WireExprEdit(e, base::etNumeric);
    // Enter makes the direction a unit vector after the base handling.
    auto base = e->OnKeyDown;
    e->OnKeyDown = [this, base](TObject* s, uint16_t& k, ui::TShiftState sh) {
      // The base handler gets the key by reference and may change it, so the value is saved first
      // and edComponentKeyDown works on a copy.
      const uint16_t key = k;
      if (base) base(s, k, sh);
      uint16_t kk = key;
      Guarded([&] { edComponentKeyDown(s, kk, sh); });
    };
    (i == 0 ? edEX1 : i == 1 ? edEY1 : edEZ1) = e;
  }
  PanelData->OnResize = [this](TObject*) {
    const int w = PanelData->ClientWidth();
    cbVector1->SetWidth(std::max(40, w - cbVector1->Left() - 3 - 8));
    AlignHorz3(gbPoint->ClientWidth(), edX1, edY1, edZ1);
    AlignHorz3(gbVector->ClientWidth(), edEX1, edEY1, edEZ1);
  };
}

model::TZQ3dVector* TVectorsForm::Vector() const { return dynamic_cast<model::TZQ3dVector*>(fData); }

void TVectorsForm::SetCurrentData(model::TBasicElement* Value) {
  TDataListForm::SetCurrentData(Value);
  PanelForComments->SetVisible(false);
  model::TZQ3dVector* v = Vector();
  gbPoint->SetVisible(v != nullptr);
  gbVector->SetVisible(v != nullptr);
  if (!v) return;
  const bool was = NewDataInit;
  NewDataInit = true;
  base::TZqEdit* points[3] = {edX1, edY1, edZ1};
  base::TZqEdit* components[3] = {edEX1, edEY1, edEZ1};
  for (int i = 0; i < 3; ++i) {
    points[i]->SetText(v->GetPoint(i + 1));
    SetCExprHint(points[i]);
    components[i]->SetText(Num(v->Vector[i + 1]));
  }
  // A row from 1 to 3 is chosen when exactly one component is nonzero. Mixed directions such as
  // (1,1,0), and the zero vector, stay at row 0.
  int row = 0;
  const TVector3& d = v->Vector;
  if (d[1] != 0 && d[2] == 0 && d[3] == 0) row = 1;
  if (d[1] == 0 && d[2] != 0 && d[3] == 0) row = 2;
  if (d[1] == 0 && d[2] == 0 && d[3] != 0) row = 3;
  cbVector1->SetItemIndex(row);
  if (!v->Parent())
    if (model::TBody* body = OwnerBody()) v->SetParent(body);
  NewDataInit = was;
}

// Fills the controls again after the model was changed directly. The element is remembered before
// fData is cleared, as otherwise it would be lost.
void TVectorsForm::ShowAgain() {
  model::TBasicElement* e = fData;
  fData = nullptr;
  ReplaceCurrentData(e);
}

void TVectorsForm::edNumericExprExit(TObject* Sender) {
  TDataForm::edNumericExprExit(Sender);
  auto* e = dynamic_cast<base::TZqEdit*>(Sender);
  model::TZQ3dVector* v = Vector();
  // The tag check keeps the index within the three components. Unlike the point's coordinates, a
  // component is stored as a number and not as text.
  if (!e || !v || e->Tag < 1 || e->Tag > 3 || expr::IdentifierCheckResult.Code != 0) return;
  double x = 0;
  // The parsed value is compared too, so retyping 1 as 1.0 changes nothing.
  if (e->Text() == OldTextData || !TryTextToFloat(Trim(e->Text()), x) || x == v->Vector[e->Tag]) return;
  v->Vector[e->Tag] = x;
  SetModifiedControl(e);
  SetDataModification(true);
}

// Takes the text of the edit still in focus, then scales the whole direction. For (3,0,4) the
// length is 5 and the result is (0.6,0,0.8).
void TVectorsForm::edComponentKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState) {
  model::TZQ3dVector* v = Vector();
  if (Key != ui::VK_RETURN || !v || expr::IdentifierCheckResult.Code != 0) return;
  // The text typed last counts as well.
  if (auto* e = dynamic_cast<base::TZqEdit*>(Sender)) {
    double x = 0;
    if (e->Tag >= 1 && e->Tag <= 3 && TryTextToFloat(Trim(e->Text()), x)) v->Vector[e->Tag] = x;
  }
  TVector3& d = v->Vector;
  const double length = std::sqrt(d[1] * d[1] + d[2] * d[2] + d[3] * d[3]);
  // A zero vector is left as it is, which avoids dividing by zero, and a length within 1e-10 of 1
  // is not scaled again.
  if (length > 0 && std::fabs(length - 1) > 1e-10)
    for (int k = 1; k <= 3; ++k) d[k] /= length;
  ShowAgain();
  SetDataModification(true);
}

void TVectorsForm::cbVector1Change(TObject*) {
  model::TZQ3dVector* v = Vector();
  const int item = cbVector1->ItemIndex();
  // Row 0 keeps the present direction. Row 2, for example, clears the vector and sets its second
  // component, giving (0,1,0).
  if (!v || NewDataInit || item < 1 || item > 3) return;
  v->Vector = TVector3(0.0);
  v->Vector[item] = 1;
  ShowAgain();
  SetModifiedControl(cbVector1);
  SetDataModification(true);
}

// The direction is stored as it comes, without scaling. The point is not needed, as AddAt has
// already written it.
void TVectorsForm::TakeNormal(const TVector3& Normal, const TVector3&) {
  if (model::TZQ3dVector* v = Vector()) v->Vector = Normal;
}

// The third column of the matrix becomes the direction, so picks by three or four points end in
// the same step as a picked normal.
void TVectorsForm::TakeFrame(const TVector3& Origin, const TMatrix3& M) {
  TakeNormal(TVector3(M._[1][3], M._[2][3], M._[3][3]), Origin);
}

bool TVectorsForm::AnswersWithNormal(int Operation) const { return Operation == 11 || Operation == 12 || Operation == 16; }

// The counterpart of OnGetPickedSC for normals. The element must exist before TakeNormal, which
// writes to the current vector, and ShowAgain follows because the controls were filled before the
// direction was known.
void TVectorsForm::OnGetPickedNormal(const TVector3& Normal, const TVector3& Point, bool HasData) {
  if (!StartAnswer(HasData, Point)) return;
  if (!AddAt(Point)) return;
  TakeNormal(Normal, Point);
  ShowAgain();
  SetDataModification(true);
}

}  // namespace zq::forms
