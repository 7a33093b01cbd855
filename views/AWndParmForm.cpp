/*
 * Builds the dialog's controls in code and carries values between them and the animation window it
 * is bound to. SetAWindow stores the window and loads its settings into the controls; from then on
 * the event handlers write edits back to that window and ask for a repaint where one is needed.
 * The perspective slider goes another way and reports its position through the perspChange
 * callback. The Creation flag is shared by the loading code and by the handlers of the spin edits,
 * slider and projection type, so that filling a control is not taken for a user's change.
 */
#include "views/AWndParmForm.h"

#include "views/AnimationWindow.h"

namespace zq::views {

TAminWindParForm::TAminWindParForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  Creation = true;
  SetName("AminWindParForm");
  SetCaption("Параметры анимационного окна");
  SetClientSize(300, 330);
  KeyPreview = true;
  auto label = [this](ui::TWinControl* Parent, const char* Text, int X, int Y) {
    auto* l = new ui::TLabel(this);
    l->SetParent(Parent);
    l->SetCaption(Text);
    // Text[1] is the second byte, so the text must not be empty. "X:" has the colon there and gets
    // width 16; "Заголовок:" has it at the end and gets 130.
    l->SetBounds(X, Y + 3, Text[1] == ':' ? 16 : 130, 20);
  };
  auto group = [this](const char* Caption, int Top, int Height) {
    auto* g = new ui::TGroupBox(this);
    g->SetParent(this);
    g->SetCaption(Caption);
    g->SetBounds(8, Top, 284, Height);
    return g;
  };
  auto spin = [this](ui::TWinControl* Parent, int X, int Y, double Min, double Max) {
    auto* s = new ui::TRxSpinEdit(this);
    s->SetParent(Parent);
    s->SetValueType(ui::vtFloat);
    s->SetDecimal(3);
    s->SetIncrement(0.1);
    s->SetMinValue(Min);
    s->SetMaxValue(Max);
    s->SetBounds(X, Y, 64, 24);
    // Typing, leaving the edit and Enter all end in SpinEditChanged, which compares with the
    // window first, so a repeated event costs no repaint.
    s->OnChange = [this](TObject* o) { SpinEditChanged(o); };
    s->OnExit = [this](TObject* o) { SpinEditChanged(o); };
    // Enter takes the value as leaving the edit does.
    s->OnKeyDown = [this](TObject* o, uint16_t& Key, ui::TShiftState) {
      if (Key == 13) SpinEditChanged(o);
    };
    return s;
  };
  auto* top = new ui::TPanel(this);
  top->SetParent(this);
  top->SetBounds(8, 6, 284, 34);
  label(top, "Заголовок:", 6, 6);
  edCaption = new ui::TEdit(this);
  edCaption->SetParent(top);
  edCaption->SetHint("Заголовок окна");
  edCaption->SetBounds(90, 5, 185, 24);
  edCaption->OnExit = [this](TObject* s) { edCaptionExit(s); };
  auto* axes = group("Длина осей (в долях характерного размера)", 46, 62);
  label(axes, "X:", 8, 24);
  seXLength = spin(axes, 26, 24, 0, 10);
  label(axes, "Y:", 100, 24);
  seYLength = spin(axes, 118, 24, 0, 10);
  label(axes, "Z:", 192, 24);
  seZLength = spin(axes, 210, 24, 0, 10);
  auto* grid = group("Координатная сетка", 112, 56);
  label(grid, "Шаг (в метрах)", 8, 22);
  // The lower limit is the smallest step that three decimals can show and keeps zero out, while an
  // axis length may be 0.
  seGridStep = spin(grid, 150, 22, 0.001, 1e30);
  seGridStep->SetValue(0.2);
  auto* camera = group("Свойства камеры", 172, 150);
  label(camera, "Перспектива", 8, 22);
  SliderPerspect = new ui::TTrackBar(this);
  SliderPerspect->SetParent(camera);
  SliderPerspect->SetMin(1);
  SliderPerspect->SetMax(50);
  SliderPerspect->Frequency = 5;
  SliderPerspect->SetPosition(40);
  SliderPerspect->SetBounds(110, 18, 165, 36);
  SliderPerspect->OnChange = [this](TObject* s) { SliderPerspectChanged(s); };
  rgProjectionType = new ui::TRadioGroup(this);
  rgProjectionType->SetParent(camera);
  rgProjectionType->SetCaption("Тип проекции");
  rgProjectionType->Items().Add("Ортогональная");
  rgProjectionType->Items().Add("Перспективная");
  rgProjectionType->SetColumns(2);
  rgProjectionType->SetBounds(8, 64, 268, 60);
  rgProjectionType->OnClick = [this](TObject* s) { rgProjectionTypeClick(s); };
  OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState sh) { FormKeyDown(s, k, sh); };
  Creation = false;
}

void TAminWindParForm::SetAWindow(TAnimationWindow* Window) {
  // The pointer is not owned. Passing null unbinds the dialog: the controls keep their values and
  // the handlers that write to the window do nothing.
  fAWindow = Window;
  if (!Window) return;
  // SpinEditChanged writes all four numbers at once. Without the flag, a change event after
  // loading X would push the previous window's Y, Z and grid step into the new one.
  Creation = true;
  edCaption->SetCaption(Window->Caption());
  seXLength->SetValue(Window->GetAxeLength(1));
  seYLength->SetValue(Window->GetAxeLength(2));
  seZLength->SetValue(Window->GetAxeLength(3));
  seGridStep->SetValue(Window->GridStep());
  rgProjectionType->SetEnabled(true);
  SliderPerspect->SetEnabled(true);
  // Item 0 is orthogonal and item 1 perspective, the same order as in rgProjectionTypeClick.
  // Without a view the selection stays as it was.
  if (Window->GLView) rgProjectionType->SetItemIndex(Window->GLView->ProjectionType() == ptOrtho ? 0 : 1);
  Creation = false;
}

void TAminWindParForm::edCaptionExit(TObject*) {
  if (fAWindow) fAWindow->SetCaption(edCaption->Caption());
}

void TAminWindParForm::SpinEditChanged(TObject*) {
  if (Creation || !fAWindow) return;
  TAnimationWindow& w = *fAWindow;
  if (seXLength->Value() == w.GetAxeLength(1) && seYLength->Value() == w.GetAxeLength(2) &&
      seZLength->Value() == w.GetAxeLength(3) && seGridStep->Value() == w.GridStep())
    return;
  w.SetAxeLength(1, seXLength->Value());
  w.SetAxeLength(2, seYLength->Value());
  w.SetAxeLength(3, seZLength->Value());
  w.SetGridStep(seGridStep->Value());
  w.FormPaint();
}

void TAminWindParForm::rgProjectionTypeClick(TObject*) {
  if (Creation || !fAWindow || !fAWindow->GLView || rgProjectionType->ItemIndex() < 0) return;
  fAWindow->GLView->SetProjectionType(rgProjectionType->ItemIndex() == 0 ? ptOrtho : ptPerspective);
}

void TAminWindParForm::SliderPerspectChanged(TObject*) {
  // Calling an empty std::function throws, hence the test of perspChange.
  if (!Creation && perspChange) perspChange(SliderPerspect->Position());
}

void TAminWindParForm::FormKeyDown(TObject*, uint16_t& Key, ui::TShiftState) {
  if (Key == 27) Close();
}

}  // namespace zq::views
