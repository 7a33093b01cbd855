/*
 * Converts a point or a vector between the frames of two bodies, in either direction. The user
 * picks the bodies from a list window, types three components for one of them and presses an arrow
 * button. The click reads the edits into Vector, fetches both placements, computes the other
 * triple with TransformBetweenFrames and writes both triples back. Base0, with zero origin and
 * unit axes, stands in while no body is chosen.
 */
#include "shell/tools/CoordTransfForm.h"

#include "base/LocalisedStrings.h"
#include "forms/ElemListFrm.h"
#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::shell {

using numerics::TMatrix3;
using numerics::TVector3;

// A point is taken to global axes with A's origin added and B's removed, then turned into B's
// axes; a vector is just turned. With parallel axes, RA = (1, 0, 0) and RB = 0, U = (2, 0, 0)
// gives (3, 0, 0) as a point and (2, 0, 0) as a vector. For another type Result is left untouched.
bool TransformBetweenFrames(int ConvertType, const TVector3& RA, const TMatrix3& AA, const TVector3& RB,
                            const TMatrix3& AB, const TVector3& U, TVector3& Result) {
  switch (ConvertType) {
    case 0: Result = AB.mul_v(RA + AA.mul_v(U) - RB, true); return true;
    case 1: Result = AB.mul_v(AA.mul_v(U), true); return true;
    default: return false;
  }
}

TCoordTransfForm::TCoordTransfForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("CoordTransfForm");
  SetCaption("Преобразование координат");
  SetFormStyle(ui::fsStayOnTop);
  SetBorderStyle(ui::bsToolWindow);
  SetBorderIcons({ui::biSystemMenu});
  Position = ui::poScreenCenter;
  HelpContext = 4049;
  SetClientSize(372, 232);

  rgTransformationType = new ui::TRadioGroup(this);
  rgTransformationType->SetName("rgTransformationType");
  rgTransformationType->SetParent(this);
  rgTransformationType->SetCaption("Тип преобразования");
  rgTransformationType->Items().Add("Координаты точки");
  rgTransformationType->Items().Add("Проекции вектора");
  rgTransformationType->SetColumns(2);
  rgTransformationType->SetItemIndex(0);
  rgTransformationType->SetBounds(8, 4, 356, 44);
  rgTransformationType->OnClick = [this](TObject* s) { rgTransformationTypeClick(s); };

  // Builds the group of one body and fills the member pointers passed by reference, so both sides
  // get the same layout and differ in their Tags.
  auto side = [this](const char* Name, const char* Caption, int Top, int Tag, ui::TComboEdit*& Combo, const char* Hint,
                     base::TZqEdit*& X, base::TZqEdit*& Y, base::TZqEdit*& Z, ui::TSpeedButton*& Button,
                     const char* ButtonName, int ButtonTag, const char* ButtonHint) {
    auto* g = new ui::TGroupBox(this);
    g->SetName(Name);
    g->SetParent(this);
    g->SetCaption(Caption);
    g->SetBounds(8, Top, 356, 86);
    Combo = new ui::TComboEdit(this);
    Combo->SetParent(g);
    Combo->Tag = Tag;
    Combo->SetReadOnly(true);
    Combo->SetHint(Hint);
    Combo->ShowHint = true;
    Combo->SetBounds(10, 20, 300, 22);
    Combo->OnButtonClick = [this](TObject* s) { ceBody1ButtonClick(s); };
    base::TZqEdit** edits[3] = {&X, &Y, &Z};
    for (int i = 0; i < 3; ++i) {
      auto* e = new base::TZqEdit(this);
      e->SetParent(g);
      e->Tag = Tag * 3 + i + 1;
      e->SetExpressionType(base::etNumeric);
      e->SetBounds(10 + i * 100, 52, 96, 22);
      e->SetText("0");
      *edits[i] = e;
    }
    Button = new ui::TSpeedButton(this);
    Button->SetName(ButtonName);
    Button->SetParent(g);
    // Tag 0 converts from the first body to the second, 1 the other way; SpeedButtonClick relies
    // on this.
    Button->Tag = ButtonTag;
    Button->SetCaption(ButtonTag == 0 ? "↓" : "↑");
    Button->SetHint(ButtonHint);
    Button->ShowHint = true;
    Button->SetBounds(318, 50, 28, 26);
    Button->OnClick = [this](TObject* s) { SpeedButtonClick(s); };
    return g;
  };
  GroupBox2 = side("GroupBox2", "Первое тело", 52, 0, ceBody1, "Выбор первого тела из списка", edX1, edY1, edZ1,
                   SpeedButton2, "SpeedButton2", 0, "Преобразовать в СК второго тела");
  GroupBox1 = side("GroupBox1", "Второе тело", 142, 1, ceBody2, "Выбор второго тела из списка", edX2, edY2, edZ2,
                   SpeedButton1, "SpeedButton1", 1, "Преобразовать в СК первого тела");
  ceBody1->SetName("ceBody1");
  ceBody2->SetName("ceBody2");
  const char* names[6] = {"edX1", "edY1", "edZ1", "edX2", "edY2", "edZ2"};
  base::TZqEdit* edits[6] = {edX1, edY1, edZ1, edX2, edY2, edZ2};
  for (int i = 0; i < 6; ++i) edits[i]->SetName(names[i]);

  // A null body makes ShowBody choose Base0, so both fields and texts are set before the first
  // use.
  SetBody1(nullptr);
  SetBody2(nullptr);
  OnClose = [this](TObject*, ui::TCloseAction& Action) {
    Action = ui::caFree;
    if (ONCloseTransformForm) ONCloseTransformForm(this);
  };
}

TCoordTransfForm::~TCoordTransfForm() {
  MarkDestroying();
  // The list's destroy handler writes to this form, so the list is deleted while the form's
  // members still exist.
  delete BodyList;
  BodyList = nullptr;
}

void TCoordTransfForm::SetZQObject(model::TZQCustomObject* Value) {
  if (Value == FZQObject) return;
  // The chosen bodies belong to the old object, so both sides go back to Base0 before the object
  // is exchanged. Setting the same object again returns above and keeps the choice.
  SetBody1(model::Base0Body);
  SetBody2(model::Base0Body);
  FZQObject = Value;
  // For an object that is not a TZQMBSObject, or for null, the list stays empty and the combo
  // buttons do nothing.
  fBodyNameList.reset();
  if (auto* mbs = dynamic_cast<model::TZQMBSObject*>(Value))
    fBodyNameList = mbs->GetElementNameList(numerics::etBody, false, true, true);
}

void TCoordTransfForm::ShowBody(ui::TComboEdit* Combo, model::TBody*& Field, model::TBody* Value) {
  Field = Value;
  auto* mbs = dynamic_cast<model::TZQMBSObject*>(FZQObject);
  // Without an object or a body the field falls back to Base0. Field refers to FBody1 or FBody2,
  // so the choice and its text change together.
  if (FZQObject && Field) {
    Combo->SetText(mbs ? mbs->GetBodyFullName(Field) : Field->Name());
  } else {
    Field = model::Base0Body;
    Combo->SetText("Base0");
  }
  Combo->SetHint(base::LocalisedStrings(672) + "\n\r" + Combo->Text());
}

void TCoordTransfForm::SetBody1(model::TBody* Value) { ShowBody(ceBody1, FBody1, Value); }
void TCoordTransfForm::SetBody2(model::TBody* Value) { ShowBody(ceBody2, FBody2, Value); }

void TCoordTransfForm::BodyPlacement(model::TBody* Body, TVector3& R, TMatrix3& A) {
  if (!Body || Body == model::Base0Body) {
    R = TVector3(0.0);
    A.is_E();
    return;
  }
  // The handler runs before Position and Orientation are read, which lets it bring them up to date
  // for this body.
  if (ONComputeBodyPosition) ONComputeBodyPosition(Body);
  R = Body->Position;
  A = Body->Orientation;
}

void TCoordTransfForm::ShowVectors() {
  base::TZqEdit* edits[6] = {edX1, edY1, edZ1, edX2, edY2, edZ2};
  // Index i runs over both triples: i = 4 is Vector[1][2], the second component of the second
  // body.
  for (int i = 0; i < 6; ++i) edits[i]->SetText(FloatToStrGeneral(Vector[i / 3][i % 3 + 1], 10));
}

void TCoordTransfForm::SpeedButtonClick(TObject* Sender) {
  base::TZqEdit* edits[6] = {edX1, edY1, edZ1, edX2, edY2, edZ2};
  // Both triples are read, not just the source, so that ShowVectors does not undo what was typed
  // on the other side if the conversion is refused.
  for (int i = 0; i < 6; ++i) {
    double v;
    // A text that does not read as a number keeps its component.
    if (TryTextToFloat(Trim(edits[i]->Text()), v)) Vector[i / 3][i % 3 + 1] = v;
  }
  auto* control = dynamic_cast<ui::TControl*>(Sender);
  const int tag = control ? int(control->Tag) : 0;
  TVector3 r1, r2;
  TMatrix3 a1, a2;
  BodyPlacement(FBody1, r1, a1);
  BodyPlacement(FBody2, r2, a2);
  TVector3 result;
  // The direction decides which placement comes first and which triple is replaced; the source
  // triple stays as typed.
  if (tag == 0) {
    if (TransformBetweenFrames(ConvertType, r1, a1, r2, a2, Vector[0], result)) Vector[1] = result;
  } else {
    if (TransformBetweenFrames(ConvertType, r2, a2, r1, a1, Vector[1], result)) Vector[0] = result;
  }
  ShowVectors();
}

// Only the type is stored; the numbers change at the next press of an arrow.
void TCoordTransfForm::rgTransformationTypeClick(TObject*) { ConvertType = rgTransformationType->ItemIndex(); }

void TCoordTransfForm::ceBody1ButtonClick(TObject* Sender) {
  if (!fBodyNameList) return;
  auto* combo = dynamic_cast<ui::TComboEdit*>(Sender);
  if (!combo) return;
  // One list is open at a time, and the old one goes before BodyList is overwritten.
  delete BodyList;
  BodyList = new forms::TElemListFrm(this);
  BodyList->OnListFormDestroy = [this](TObject* s) {
    // The comparison keeps a list that is no longer the current one from clearing the pointer to
    // its successor.
    if (BodyList == s) BodyList = nullptr;
  };
  BodyList->OnSelectElement = [this](TObject* s, bool& ShouldClose) { SelectBody(s, ShouldClose); };
  // Both combos share this handler, so the side is remembered here for SelectBody, which runs
  // later and receives just the tree.
  sBodyIndex = int(combo->Tag);
  BodyList->SetElemList(fBodyNameList.get(), false);
  BodyList->SetSelected(sBodyIndex == 0 ? FBody1 : FBody2);
  const ui::TPoint at = combo->ClientToScreen({0, 0});
  BodyList->SetLeft(at.X - 2);
  BodyList->SetTop(at.Y + combo->Height() - 2);
  BodyList->Show();
}

void TCoordTransfForm::SelectBody(TObject* Sender, bool& ShouldClose) {
  auto* tree = dynamic_cast<ui::TTreeView*>(Sender);
  ui::TTreeNode* node = tree ? tree->Selected() : nullptr;
  // Data is an untyped pointer that must hold a TObject*; the dynamic cast then rejects entries
  // that are not bodies. For those the method returns with ShouldClose unchanged.
  auto* body = node ? dynamic_cast<model::TBody*>(static_cast<TObject*>(node->Data)) : nullptr;
  if (!body) return;
  if (sBodyIndex == 0)
    SetBody1(body);
  else
    SetBody2(body);
  ShouldClose = true;
}

}  // namespace zq::shell
