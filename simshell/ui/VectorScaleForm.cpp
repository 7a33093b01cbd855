/*
 * Edits a record of vector display scales through paired edits and sliders. Two copies of the
 * record carry the work: hVectorScales holds the base values that sliders multiply, and
 * lVectorScales the current values read from the edits. A slider writes its product into the edit,
 * and ChangeSettings then copies all edits into lVectorScales and the bound record. While fBinding
 * is set, the handlers ignore changes the code itself makes to the controls. SetpVectorScales has
 * to be called before changes can reach a record.
 */
#include "simshell/ui/VectorScaleForm.h"

#include "base/LocalisedStrings.h"
#include "base/Messages.h"

namespace zq::simshell {

namespace {

enum : int { txtArrowNotWider = 1956 };

// Field K (1 velocity ... 7 moment) of a scales record.
double& ScaleField(views::TVectorScales& S, int K) {
  switch (K) {
    case 1: return S.ScaleV;
    case 2: return S.ScaleA;
    case 3: return S.ScaleAng;
    case 4: return S.ScaleOM;
    case 5: return S.ScaleE;
    case 6: return S.ScaleF;
    default: return S.ScaleM;
  }
}

}  // namespace

// The form is passed as owner, so callers need not delete the button. With mrNone it becomes
// neither the default nor the cancel button.
ui::TButton* DialogButton(ui::TForm& Form, const char* Name, const char* Caption, int ModalResult, int Left, int Top) {
  auto* b = new ui::TButton(&Form);
  b->SetName(Name);
  b->SetParent(&Form);
  b->SetCaption(Caption);
  b->Default = ModalResult == ui::mrOk;
  b->Cancel = ModalResult == ui::mrCancel;
  b->ModalResult = ModalResult;
  b->SetBounds(Left, Top, 80, 26);
  return b;
}

// Position 0 gives 1, the unchanged base. Position 5 gives x = 1 and factor 2, position -5 gives
// 1/2, and 50 gives 101. Opposite positions are exact inverses.
double TVectorScaleFrm::SliderFactor(int P) {
  const double x = P / 5.0;
  return P >= 0 ? x * x + 1 : 1 / (x * x + 1);
}

// Linear where SliderFactor is quadratic: 5 gives 2, -5 gives 1/2, 50 gives 11 and -50 gives 1/11.
// The divisor is above 1 for every negative P.
double TVectorScaleFrm::TrackBarFactor(int P) { return P >= 0 ? P / 5.0 + 1 : 1 / (1 - P / 5.0); }

TVectorScaleFrm::TVectorScaleFrm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("VectorScaleFrm");
  SetCaption("Настройка векторов");
  SetBorderStyle(ui::bsDialog);
  SetFormStyle(ui::fsStayOnTop);
  Position = ui::poOwnerFormCenter;
  SetClientSize(408, 372);
  PageControl1 = new ui::TPageControl(this);
  PageControl1->SetName("PageControl1");
  PageControl1->SetParent(this);
  PageControl1->SetBounds(4, 4, 400, 326);
  tsScale = PageControl1->AddPage("Масштаб");
  tsScale->SetName("tsScale");
  tsShape = PageControl1->AddPage("Размер");
  tsShape->SetName("tsShape");

  auto* note = new ui::TLabel(this);
  note->SetParent(tsScale);
  note->SetCaption("Масштаб: единиц измерения на один характерный размер (1х.р.)");
  note->SetBounds(8, 6, 384, 18);
  struct TRow {
    const char* Edit;
    const char* Hint;
    const char* Slider;
  };
  // The row order is the numbering K of ScaleField, Edit and Slider, so a row may only move
  // together with its case there. The slider names do not follow this order.
  static constexpr TRow rows[7] = {{"edV", "Скорость м/с | 1х.р.", "sliderV"},
                                   {"edA", "Ускорение м/с2 | 1х.р.", "RxSlider1"},
                                   {"edAngle", "Угол поворота рад | 1х.р.", "RxSlider3"},
                                   {"edOM", "Угловая скорость рад/с | 1х.р.", "RxSlider4"},
                                   {"edE", "Угловое ускорение рад/с2 | 1х.р.", "RxSlider5"},
                                   {"edF", "Сила Н | 1х.р.", "RxSlider2"},
                                   {"edM", "Момент Нм | 1х.р.", "RxSlider6"}};
  auto* kinematic = new ui::TGroupBox(this);
  kinematic->SetParent(tsScale);
  kinematic->SetCaption("Кинематические векторы");
  kinematic->SetBounds(6, 28, 384, 180);
  auto* forces = new ui::TGroupBox(this);
  forces->SetParent(tsScale);
  forces->SetCaption("Силы");
  forces->SetBounds(6, 212, 384, 80);
  for (int k = 1; k <= 7; ++k) {
    const TRow& r = rows[k - 1];
    ui::TWinControl* box = k <= 5 ? static_cast<ui::TWinControl*>(kinematic) : forces;
    // Rows 1 to 5 sit at 20, 51, 82, 113 and 144 in the first box; rows 6 and 7 start again at 20
    // in the second.
    const int top = 20 + 31 * (k <= 5 ? k - 1 : k - 6);
    auto* label = new ui::TLabel(this);
    label->SetParent(box);
    label->SetCaption(r.Hint);
    label->SetBounds(8, top + 3, 150, 18);
    auto* e = new ui::TRxCalcEdit(this);
    e->SetName(r.Edit);
    e->SetParent(box);
    e->SetHint(r.Hint);
    e->ShowHint = true;
    e->DecimalPlaces = 10;
    e->DisplayFormat = ",0.##########";
    e->SetBounds(160, top, 100, 24);
    // Leaving an edit stores its value but keeps the slider's base; only Enter makes the value a
    // new base.
    e->OnExit = [this](TObject*) { edVExit(); };
    e->OnKeyDown = [this, k](TObject*, uint16_t& Key, ui::TShiftState) { edVKeyDown(k, Key); };
    auto* s = new ui::TTrackBar(this);
    s->SetName(r.Slider);
    s->SetParent(box);
    s->SetMin(-50);
    s->SetMax(50);
    s->SetPosition(0);
    s->SetBounds(264, top, 114, 24);
    s->OnChange = [this, k](TObject*) { sliderVChanged(k); };
    fEdits[size_t(k - 1)] = e;
    fSliders[size_t(k - 1)] = s;
  }
  edV = fEdits[0], edA = fEdits[1], edAngle = fEdits[2], edOM = fEdits[3], edE = fEdits[4], edF = fEdits[5],
  edM = fEdits[6];
  sliderV = fSliders[0], RxSlider1 = fSliders[1], RxSlider3 = fSliders[2], RxSlider4 = fSliders[3],
  RxSlider5 = fSliders[4], RxSlider2 = fSliders[5], RxSlider6 = fSliders[6];

  auto* shape = new ui::TGroupBox(this);
  shape->SetParent(tsShape);
  shape->SetCaption("Данные в долях характерного размера");
  shape->SetBounds(6, 8, 384, 130);
  auto spin = [this, shape](const char* Name, const char* Caption, int Top) {
    auto* label = new ui::TLabel(this);
    label->SetParent(shape);
    label->SetCaption(Caption);
    label->SetBounds(8, Top + 3, 200, 18);
    auto* s = new ui::TRxSpinEdit(this);
    s->SetName(Name);
    s->SetParent(shape);
    s->SetValueType(ui::vtFloat);
    s->SetDecimal(4);
    s->SetIncrement(0.005);
    s->SetMinValue(0.0001);
    s->SetMaxValue(1.0);
    // Set before OnChange is connected: the handler leads to ChangeSettings, which reads all three
    // spin edits, and they do not all exist yet.
    s->SetValue(0.01);
    s->SetBounds(220, Top, 120, 24);
    s->OnChange = [this](TObject*) { edVExit(); };
    return s;
  };
  seVectorRad = spin("seVectorRad", "Радиус основания вектора", 24);
  seArrowRad = spin("seArrowRad", "Радиус основания стрелки", 58);
  seArrowLength = spin("seArrowLength", "Длина стрелки", 92);
  TrackBarArrow = new ui::TTrackBar(this);
  TrackBarArrow->SetName("TrackBarArrow");
  TrackBarArrow->SetParent(tsShape);
  TrackBarArrow->SetMin(-50);
  TrackBarArrow->SetMax(50);
  TrackBarArrow->SetPosition(0);
  TrackBarArrow->SetBounds(12, 150, 372, 28);
  TrackBarArrow->OnChange = [this](TObject*) { TrackBarArrowChange(); };

  btnCancel = DialogButton(*this, "btnCancel", "Закрыть", ui::mrCancel, 320, 338);
  // mrNone keeps a click from closing the dialog by itself; btnAcceptClick decides that.
  btnAccept = DialogButton(*this, "btnAccept", "Применить", ui::mrNone, 234, 338);
  btnAccept->Default = true;
  btnAccept->OnClick = [this](TObject*) { btnAcceptClick(); };
  PageControl1->SetActivePageIndex(0);
}

void TVectorScaleFrm::SetpVectorScales(views::TVectorScales* Value) {
  fVectorScales = Value;
  // Null only unbinds: the edits and both copies keep their last values.
  if (!Value) return;
  // The old flag is restored rather than cleared, so a caller that already holds it keeps its
  // protection. Without the flag, the first spin edit to change would write half-loaded edits back
  // into the record.
  const bool binding = fBinding;
  fBinding = true;
  lVectorScales = *Value;
  hVectorScales = *Value;
  for (int k = 1; k <= 7; ++k) Edit(k)->SetValue(ScaleField(*Value, k));
  seArrowLength->SetValue(Value->ArrowLength);
  seArrowRad->SetValue(Value->ArrowRad);
  seVectorRad->SetValue(Value->VectorRad);
  fBinding = binding;
}

void TVectorScaleFrm::ChangeSettings() {
  if (fBinding) return;
  if (seArrowRad->Value() <= seVectorRad->Value())
    base::ShowProgramMessage(base::LocalisedStrings(txtArrowNotWider), base::mtInformation, {base::mbOK}, 0, false);
  // The current values are refreshed even when no record is bound; only the copy out and the
  // notification depend on one.
  for (int k = 1; k <= 7; ++k) ScaleField(lVectorScales, k) = Edit(k)->Value();
  lVectorScales.ArrowLength = seArrowLength->Value();
  lVectorScales.ArrowRad = seArrowRad->Value();
  lVectorScales.VectorRad = seVectorRad->Value();
  if (!fVectorScales) return;
  *fVectorScales = lVectorScales;
  if (fonSetScales) fonSetScales(this);
}

void TVectorScaleFrm::btnAcceptClick() {
  // Stores first, so the handler sees a value typed into an edit that has not lost the focus yet.
  ChangeSettings();
  if (fOnApplyScales)
    fOnApplyScales(this);
  else
    SetModalResult(ui::mrOk);
}

void TVectorScaleFrm::edVKeyDown(int K, uint16_t& Key) {
  if (Key != ui::VK_RETURN || K < 1 || K > 7) return;
  // With base 2, typing 5 and pressing Enter makes the base 5 and the factor 1 again; moving the
  // slider to 10 then gives 5 * 5 = 25.
  ScaleField(hVectorScales, K) = Edit(K)->Value();
  {
    // The slider's own change would scale the new base by its old factor.
    const bool binding = fBinding;
    fBinding = true;
    Slider(K)->SetPosition(0);
    fBinding = binding;
  }
  ChangeSettings();
}

void TVectorScaleFrm::sliderVChanged(int K) {
  if (fBinding || K < 1 || K > 7) return;
  // Computed from the base, not from the edit's present value, so movements do not accumulate:
  // base 2 shows 4 at position 5 and 2 again at position 0.
  Edit(K)->SetValue(ScaleField(hVectorScales, K) * SliderFactor(Slider(K)->Position()));
  ChangeSettings();
}

void TVectorScaleFrm::TrackBarArrowChange() {
  if (fBinding) return;
  const double f = TrackBarFactor(TrackBarArrow->Position());
  const bool binding = fBinding;
  // Holds back the three spin edits' own change handlers, so the record is written and reported
  // once, with all three values scaled by the same factor.
  fBinding = true;
  seArrowLength->SetValue(hVectorScales.ArrowLength * f);
  seArrowRad->SetValue(hVectorScales.ArrowRad * f);
  seVectorRad->SetValue(hVectorScales.VectorRad * f);
  fBinding = binding;
  ChangeSettings();
}

}  // namespace zq::simshell
