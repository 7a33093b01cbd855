/*
 * Builds the exact orientation dialog and applies its numbers to the camera of the bound window.
 * The edits write each valid number into one shared set of values, which ShowValues reads back
 * when a window is bound or an axis is picked. The buttons take the vectors and the angle from
 * that set, not from the edits, and pass through CameraStep to one of the free functions that do
 * the arithmetic on the orientation matrix or the target point.
 */
#include "views/ExactOrientationForm.h"

#include <cmath>

#include "platform/rtl/Numbers.h"
#include "views/AnimationWindow.h"

namespace zq::views {

using numerics::TMatrix3;
using numerics::TVector3;

// One static object serves all the dialogs, so a change made in one form is what another shows at
// its next ShowValues.
TExactOrientationValues& ExactOrientationValues() {
  static TExactOrientationValues values;
  return values;
}

namespace {
// Indices start at 1. The default shift (0.1, 0, 0) along the model's x becomes (0, 0, 0.1) in
// view axes.
TVector3 InViewAxes(const TVector3& V) { return TVector3(V[2], V[3], V[1]); }
}  // namespace

// The shift is subtracted, as it is the camera's target that moves: in screen axes a target of (1,
// 0, 0) and a shift of (0.1, 0, 0) give (0.9, 0, 0).
void ExactMove(const TMatrix3& AViewR, TVector3& Target, const TVector3& S, bool ObjectAxes) {
  Target = Target.sub(ObjectAxes ? AViewR.mul_v(InViewAxes(S), true) : S);
}

// Replaces the target whatever it was, and without the sign change of ExactMove: a vector of (0.1,
// 0, 0) in screen axes becomes the target itself.
void ExactSetPosition(const TMatrix3& AViewR, TVector3& Target, const TVector3& S, bool ObjectAxes) {
  Target = ObjectAxes ? AViewR.mul_v(InViewAxes(S), true) : S;
}

void ExactRotate(TMatrix3& AViewR, const TVector3& R, double AngleDegrees, bool ObjectAxes) {
  // Degrees become radians with the sign reversed: 10 gives about -0.1745.
  const TMatrix3 turn = TMatrix3::rot(ObjectAxes ? InViewAxes(R) : R, -AngleDegrees * M_PI / 180);
  // Matrix products do not commute, so the side on which the turn stands decides whose axes it is
  // made about. Swapping the two would exchange the meanings of the radio group's choices.
  AViewR = ObjectAxes ? turn.mul(AViewR) : AViewR.mul(turn);
}

TExactOrientationForm::TExactOrientationForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("ExactOrientationForm");
  SetCaption("Управление видом");
  SetClientSize(330, 330);
  auto group = [this](const char* Caption, int Top, int Height) {
    auto* g = new ui::TGroupBox(this);
    g->SetParent(this);
    g->SetCaption(Caption);
    g->SetBounds(8, Top, 314, Height);
    return g;
  };
  auto edit = [this](ui::TGroupBox* G, const char* Label, int Tag, const char* Hint, int Top, int LabelX = 10) {
    auto* l = new ui::TLabel(this);
    l->SetParent(G);
    l->SetCaption(Label);
    l->SetBounds(LabelX, Top + 3, 40, 20);
    auto* e = new ui::TEdit(this);
    e->SetParent(G);
    // The tag ties the edit to its value in edConstExprExit: 1 to 3 are the shift, 7 to 9 the
    // rotation vector, 10 the angle. A new edit needs a case there.
    e->Tag = Tag;
    e->SetHint(Hint);
    e->SetBounds(55, Top, 150, 24);
    e->OnChange = [this](TObject* s) { edConstExprExit(s); };
    e->OnExit = [this](TObject* s) { edConstExprExit(s); };
    return e;
  };
  auto button = [this](ui::TGroupBox* G, const char* Caption, int Top) {
    auto* b = new ui::TButton(this);
    b->SetParent(G);
    b->SetCaption(Caption);
    b->SetBounds(215, Top, 90, 26);
    return b;
  };
  gbShift = group("Вектор сдвига", 8, 112);
  edTranslX = edit(gbShift, "x:", 1, "Сдвиг вдоль X ", 20);
  edTranslY = edit(gbShift, "y:", 2, "Сдвиг вдоль Y", 50);
  edTranslZ = edit(gbShift, "z:", 3, "Сдвиг вдоль Z", 80);
  btnMove = button(gbShift, "Сдвинуть", 20);
  btnSetPos = button(gbShift, "Установить", 52);
  gbRotation = group("Вектор и угол поворота", 126, 150);
  gbRotation->SetHint("Последовательность поворотов. \nКаждый следующий поворот осуществляется вокруг\nнового положения осей.");
  cbRot1 = new ui::TComboBox(this);
  cbRot1->SetParent(gbRotation);
  // The order matters: cbRot1Change turns the item's index into the axis number.
  for (const char* s : {"Задать вокруг X", "Задать вокруг Y", "Задать вокруг Z"}) cbRot1->Items().Add(s);
  cbRot1->SetHint("Выбрать одно из направлений X, Y, Z");
  cbRot1->SetBounds(10, 18, 195, 24);
  cbRot1->OnChange = [this](TObject* s) { cbRot1Change(s); };
  edAngleX = edit(gbRotation, "x:", 7, "Компонента X вектора поворота", 48);
  edAngleY = edit(gbRotation, "y:", 8, "Компонента Y вектора поворота", 76);
  edAngleZ = edit(gbRotation, "z:", 9, "Компонента Z вектора поворота", 104);
  edAngle = edit(gbRotation, "Угол", 10, "Угол поворота вокруг заданного вектора", 112, 215);
  // Overrides the helper's bounds, which would lay this edit over the one for z.
  edAngle->SetBounds(255, 112, 50, 24);
  btnRotate = button(gbRotation, "Повернуть", 48);
  btnSetRotation = button(gbRotation, "Установить", 80);
  btnSetRotation->SetEnabled(false);
  rgCoordSystem = new ui::TRadioGroup(this);
  rgCoordSystem->SetParent(this);
  rgCoordSystem->SetCaption("Система координат");
  // ObjectAxes() tests for index 0, so this item has to stay first.
  rgCoordSystem->Items().Add("объекта (цветные оси)");
  rgCoordSystem->Items().Add("экрана (вправо, вверх)");
  rgCoordSystem->SetItemIndex(0);
  rgCoordSystem->SetBounds(8, 282, 314, 44);
  btnMove->OnClick = [this](TObject* s) { btnMoveClick(s); };
  btnSetPos->OnClick = [this](TObject* s) { btnSetPosClick(s); };
  btnRotate->OnClick = [this](TObject* s) { btnRotateClick(s); };
}

void TExactOrientationForm::SetAnimWin(TAnimationWindow* Window) {
  fAnWin = Window;
  ShowValues();
}

void TExactOrientationForm::ShowValues() {
  const TExactOrientationValues v = ExactOrientationValues();  // the edits' changes write back
  auto show = [](ui::TEdit* E, double X) { E->SetCaption(FloatToStrGeneral(X, 15)); };
  show(edTranslX, v.Shift[1]);
  show(edTranslY, v.Shift[2]);
  show(edTranslZ, v.Shift[3]);
  show(edAngleX, v.Rotation[1]);
  show(edAngleY, v.Rotation[2]);
  show(edAngleZ, v.Rotation[3]);
  show(edAngle, v.Angle);
}

void TExactOrientationForm::edConstExprExit(TObject* Sender) {
  auto* e = dynamic_cast<ui::TEdit*>(Sender);
  if (!e) return;
  // NaN marks text that is no number, since every ordinary value, 0 included, is valid input. A
  // half-typed "-" therefore keeps the last value.
  const double none = std::nan("");
  const double x = StrToFloatDef(e->Caption(), none);
  if (std::isnan(x)) return;
  TExactOrientationValues& v = ExactOrientationValues();
  switch (e->Tag) {
    case 1: case 2: case 3: v.Shift[e->Tag] = x; break;
    // Tags 7 to 9 map to components 1 to 3, so tag 8 sets component 2.
    case 7: case 8: case 9: v.Rotation[e->Tag - 6] = x; break;
    case 10: v.Angle = x; break;
    default: break;
  }
}

void TExactOrientationForm::cbRot1Change(TObject*) {
  const int i = cbRot1->ItemIndex();
  if (i < 0 || i > 2) return;
  TVector3 axis(0.0);
  // Items count from 0 and components from 1: the second item, index 1, gives (0, 1, 0). The angle
  // is left alone.
  axis[i + 1] = 1;
  ExactOrientationValues().Rotation = axis;
  ShowValues();
  // Clearing the choice lets the same axis be picked again after the edits were changed by hand.
  // Should this raise OnChange, the range check above ends that call.
  cbRot1->SetItemIndex(-1);
}

template <class F>
void TExactOrientationForm::CameraStep(F Step) {
  if (!fAnWin || !fAnWin->GLView) return;
  // The camera is stored before Step changes it, so that undo returns to the view before the
  // button was pressed. The check above also covers the steps, which use GLView without testing
  // it.
  fAnWin->StoreCameraToUndoList();
  Step(*fAnWin);
  fAnWin->FormPaint();
}

void TExactOrientationForm::btnMoveClick(TObject*) {
  CameraStep([this](TAnimationWindow& W) {
    ExactMove(W.AViewR, W.GLView->TargetPnt, ExactOrientationValues().Shift, ObjectAxes());
  });
}

void TExactOrientationForm::btnSetPosClick(TObject*) {
  CameraStep([this](TAnimationWindow& W) {
    ExactSetPosition(W.AViewR, W.GLView->TargetPnt, ExactOrientationValues().Shift, ObjectAxes());
  });
}

void TExactOrientationForm::btnRotateClick(TObject*) {
  CameraStep([this](TAnimationWindow& W) {
    const TExactOrientationValues& v = ExactOrientationValues();
    ExactRotate(W.AViewR, v.Rotation, v.Angle, ObjectAxes());
  });
}

}  // namespace zq::views
