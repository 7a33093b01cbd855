// The position sub-form: shifts and rotations as expressions, and the
// visual choice of a body point in the 3D view.

#include "forms/graphics/PositionForm.h"

#include "expr/IdentifierNames.h"
#include "forms/joints/FormControls.h"
#include "model/bodies/Body.h"
#include "model/elements/SymbolicPosition.h"

namespace zq::forms {

using controls::Make;
using controls::MakeLabel;

namespace {

// Edits a symbolic position through nine expression edits and three axis combos, and can also take
// it from a point picked in the 3D view. SetCurrentData fills the controls; on leaving an edit or
// changing a combo, the control's Tag tells which entry of fPosition to write, and Changed then
// refreshes the position and reports it. Picking works through a handler that SetImageMode
// installs in the view, and PickPoint ends the mode after one point. The view has one such
// handler, so the form removes it only if it is its own.
base::TZqEdit* MakeExprEdit(TDataForm* Form, ui::TWinControl* Parent, const std::string& Name, int Tag, int Top) {
  auto* e = Make<base::TZqEdit>(Form, Parent, Name);
  e->SetBounds(28, Top, 200, 21);
  e->Tag = Tag;
  e->ShowHint = true;
  Form->WireExprEdit(e, base::etAdvancedConst);
  return e;
}

ui::TGroupBox* MakeGroup(TDataForm* Form, const std::string& Name, const std::string& Caption, int Height) {
  auto* g = Make<ui::TGroupBox>(Form, Form->PanelData, Name);
  g->SetCaption(Caption);
  g->SetAlign(ui::alTop);
  // Top-aligned controls are stacked by their Top, so a large value puts each new group below
  // those made before it.
  g->SetTop(10000);
  g->SetHeight(Height);
  return g;
}

}  // namespace

TPositionForm::TPositionForm(ui::TComponent* Owner) : TDataForm(Owner) {
  SetName("PositionForm");
  SetCaption("PositionForm");
  SetBounds(0, 0, 300, 380);

  Panel1 = Make<ui::TPanel>(this, PanelData, "Panel1");
  Panel1->SetCaption("");
  Panel1->SetBevelOuter(ui::bvNone);
  Panel1->SetAlign(ui::alTop);
  Panel1->SetHeight(30);
  btnFromImage = Make<ui::TSpeedButton>(this, Panel1, "btnFromImage");
  btnFromImage->SetBounds(4, 3, 24, 24);
  btnFromImage->GroupIndex = 1;
  btnFromImage->AllowAllUp = true;
  btnFromImage->SetCaption("");
  btnFromImage->OnClick = [this](TObject* s) { Guarded([&] { btnFromImageClick(s); }); };
  lbFromImage = MakeLabel(this, Panel1, "lbFromImage", "Визуальный выбор", 34, 8, 150);

  gbShift = MakeGroup(this, "gbShift", "Сдвиг", 96);
  gbRotation = MakeGroup(this, "gbRotation", "Поворот", 96);
  gbRotation->SetHint("Последовательность поворотов: каждый поворот выполняется вокруг нового положения осей");
  gbRotation->ShowHint = true;
  gbTranslation2 = MakeGroup(this, "gbTranslation2", "Сдвиг после поворота", 96);

  const char* letters[3] = {"x:", "y:", "z:"};
  // Pointers to the member pointers let one loop create the controls and store them in the named
  // fields.
  base::TZqEdit** first[3] = {&edTranslX, &edTranslY, &edTranslZ};
  base::TZqEdit** second[3] = {&edTranslX2, &edTranslY2, &edTranslZ2};
  base::TZqEdit** angles[3] = {&edAngle1, &edAngle2, &edAngle3};
  ui::TComboBox** axes[3] = {&cbRot1, &cbRot2, &cbRot3};
  // Each pass builds one row in all three groups. For i = 1 the row is at 43; edTranslY gets tag
  // 2, edTranslY2 tag 5 and edAngle2 tag 8, while cbRot2 gets tag 1. edConstExprExit and
  // cbRot1Change depend on exactly these numbers.
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    const int top = 18 + 25 * i;
    ui::TLabel* l = MakeLabel(this, gbShift, "lbShift" + n, letters[i], 8, top + 3, 18);
    *first[i] = MakeExprEdit(this, gbShift, std::string("edTransl") + "XYZ"[i], i + 1, top);
    // The edit's pointer is copied into the lambda, because the local arrays are gone when the
    // label is clicked; it must therefore follow the assignment above.
    l->OnClick = [this, e = *first[i]](TObject*) { LabelSetFocus(e); };
    l = MakeLabel(this, gbTranslation2, "lbShift2" + n, letters[i], 8, top + 3, 18);
    *second[i] = MakeExprEdit(this, gbTranslation2, std::string("edTransl") + "XYZ"[i] + "2", i + 4, top);
    l->OnClick = [this, e = *second[i]](TObject*) { LabelSetFocus(e); };
    ui::TComboBox* c = Make<ui::TComboBox>(this, gbRotation, "cbRot" + n);
    c->SetStyle(ui::csDropDownList);
    c->SetBounds(8, top, 44, 21);
    for (const char* item : {"X", "Y", "Z"}) c->Items().Add(item);
    c->Tag = i;
    c->OnChange = [this](TObject* s) { Guarded([&] { cbRot1Change(s); }); };
    WireComboBox(c);
    *axes[i] = c;
    *angles[i] = MakeExprEdit(this, gbRotation, "edAngle" + n, i + 7, top);
    (*angles[i])->SetLeft(58);
  }

  // FormCreate
  onRefresh = nullptr;
  SetImageMode(false);
  btnFromImage->SetVisible(false);
}

// Marks the form as being destroyed, then takes its pick handler out of the view, which would
// otherwise call into a deleted form.
TPositionForm::~TPositionForm() {
  MarkDestroying();
  fDestroying = true;
  ReleasePick();
}

// Does nothing if there is no view or if another form has installed its handler since, so it can
// be called at any time.
void TPositionForm::ReleasePick() {
  IEditorHost* view = aWindow();
  if (view && view->OnSelectPointInstaller() == static_cast<const void*>(this)) view->SetOnSelectPoint({}, nullptr);
}

// ---------------------------------------------------------------- showing

void TPositionForm::SetCurrentData(model::TBasicElement* Value) {
  TDataForm::SetCurrentData(Value);
  // Null for any other kind of element. The controls then keep their contents, and the edit
  // handlers do nothing, since each of them tests fPosition.
  fPosition = dynamic_cast<model::TSymbolicPosition*>(Value);
  if (!fPosition) return;
  ui::TComboBox* axes[3] = {cbRot1, cbRot2, cbRot3};
  base::TZqEdit* angles[3] = {edAngle1, edAngle2, edAngle3};
  base::TZqEdit* first[3] = {edTranslX, edTranslY, edTranslZ};
  base::TZqEdit* second[3] = {edTranslX2, edTranslY2, edTranslZ2};
  for (int i = 1; i <= 3; ++i) {
    const int axis = fPosition->Axes[i];
    // Axes are stored as 1 to 3 and shown as items 0 to 2, so axis 2 selects "Y". Any other value
    // leaves the combo without a selection.
    axes[i - 1]->SetItemIndex(axis >= 1 && axis <= 3 ? axis - 1 : -1);
    angles[i - 1]->SetText(fPosition->Angles[i]);
    SetCExprHint(angles[i - 1]);
    first[i - 1]->SetText(fPosition->ro1[i]);
    SetCExprHint(first[i - 1]);
    second[i - 1]->SetText(fPosition->ro2[i]);
    SetCExprHint(second[i - 1]);
  }
}

void TPositionForm::SetPosition(model::TSymbolicPosition* Value) { ReplaceCurrentData(Value); }

// ---------------------------------------------------------------- editing

void TPositionForm::Changed() {
  if (fPosition) fPosition->Refresh();
  if (onRefresh) {
    onRefresh();
  } else {
    SetDataModification(true);
  }
}

void TPositionForm::edConstExprExit(TObject* Sender) {
  TDataForm::edConstExprExit(Sender);
  auto* edit = dynamic_cast<base::TZqEdit*>(Sender);
  // The result is read after the base handler has run; with a code other than 0 the text does not
  // reach the position.
  if (!edit || !fPosition || expr::IdentifierCheckResult.Code != 0) return;
  const std::string text = edit->Text();
  // Passing through an edit without changing it causes no refresh.
  if (text == OldTextData) return;
  const int tag = edit->Tag;
  if (tag >= 1 && tag <= 3) {
    fPosition->ro1[tag] = text;
  } else if (tag >= 4 && tag <= 6) {
    // The arrays are used from 1 to 3, so each group of tags is shifted down: tag 5 writes ro2[2]
    // and tag 8 writes Angles[2].
    fPosition->ro2[tag - 3] = text;
  } else if (tag >= 7 && tag <= 9) {
    fPosition->Angles[tag - 6] = text;
  } else {
    return;
  }
  // The stored text becomes the new base for comparison, so leaving the edit again with the same
  // text is no second change.
  OldTextData = text;
  Changed();
}

// Serves all three combos: Tag 0 to 2 selects Axes[1] to Axes[3], and item 0 to 2 becomes axis 1
// to 3. Events that arrive while data is loading, or that choose the same axis again, are ignored.
void TPositionForm::cbRot1Change(TObject* Sender) {
  auto* combo = dynamic_cast<ui::TComboBox*>(Sender);
  if (NewDataInit || !combo || !fPosition || combo->Tag < 0 || combo->Tag > 2) return;
  const int axis = combo->ItemIndex() + 1;
  if (axis == fPosition->Axes[combo->Tag + 1]) return;
  fPosition->Axes[combo->Tag + 1] = axis;
  SetModifiedControl(combo);
  Changed();
}

// ---------------------------------------------------------------- visual choice

void TPositionForm::btnFromImageClick(TObject*) { SetImageMode(btnFromImage->Down()); }

// The flag and the button follow Value even without a view; only the handler and the repaint need
// one. Since the button is set here, it also comes up when PickPoint ends the mode.
void TPositionForm::SetImageMode(bool Value) {
  fImageMode = Value;
  btnFromImage->SetDown(Value);
  IEditorHost* view = aWindow();
  if (!view) return;
  if (Value) {
    // The second argument names this form as the installer, which is what ReleasePick compares.
    view->SetOnSelectPoint([this](TObject* Picked) { Guarded([&] { PickPoint(Picked); }); }, this);
    if (!view->GetDrawFull()) view->DoDrawFullClick();
  } else {
    ReleasePick();
  }
  view->RepaintView();
}

void TPositionForm::PickPoint(TObject* Picked) {
  auto* point = dynamic_cast<model::TZQ3DPoint*>(Picked);
  // A pick of anything but a point is ignored, and the mode stays on for another try.
  if (!point || !fPosition) return;
  // The point's three coordinate expressions replace the first shift; the second shift is not
  // written here. The orientation is taken over only from a point that has one.
  for (int i = 1; i <= 3; ++i) fPosition->ro1[i] = point->GetPoint(i);
  if (auto* oriented = dynamic_cast<model::TZQ3dOrientedPoint*>(point)) fPosition->SetOrientation(oriented->Orientation);
  // Picking ends before the form is loaded again and the change is reported; OnSelectionEx comes
  // last, when the position already holds the new values.
  SetImageMode(false);
  ReplaceCurrentData(fPosition);
  Changed();
  if (OnSelectionEx) OnSelectionEx(point);
}

// ---------------------------------------------------------------- layout

void TPositionForm::PanelDataResize(TObject*) {
  const int cw = gbShift->ClientWidth();
  // Both shift groups are top-aligned in the same panel and so equally wide, which is why one
  // client width serves all six edits.
  AlignVert(cw, 1, edTranslX, edTranslY, edTranslZ, edTranslX2, edTranslY2, edTranslZ2);
  AlignVert(gbRotation->ClientWidth(), 1, edAngle1, edAngle2, edAngle3);
}

}  // namespace zq::forms
