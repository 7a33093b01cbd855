/*
 * Builds a dialog of curve operations and runs the chosen one on the curve fContinuum points to.
 * The operation buttons share one click handler, and the button's Tag says which inputs to read
 * and which operation to run. Each input carries a Tag too, which tells ReadInput the field that
 * takes its number. A click therefore goes from the inputs to the fields, from the fields to a
 * transformation, and then to OnChangeProfile. An input that does not parse stops this path before
 * the curve is touched.
 */
#include "graphs/curveeditor/RotationForm.h"

#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "graphs/curveeditor/CurveTransforms.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"

namespace zq::graphs {

using namespace ui;

namespace {

// Creates a control, puts it on its parent and places it there. Name may be null, as for the
// labels, and is then left unset.
template <class T>
T* Put(TComponent* Owner, TWinControl* Parent, const char* Name, int X, int Y, int W, int H) {
  auto* c = new T(Owner);
  if (Name) c->SetName(Name);
  c->SetParent(Parent);
  c->SetBounds(X, Y, W, H);
  return c;
}

TLabel* PutLabel(TComponent* Owner, TWinControl* Parent, const std::string& Text, int X, int Y, int W) {
  auto* l = Put<TLabel>(Owner, Parent, nullptr, X, Y, W, 20);
  l->SetCaption(Text);
  return l;
}

// Tag must be the number of the case in ReadInput that stores this input's value; a wrong one
// would put the number into another field without any message.
TEdit* NumberEdit(TComponent* Owner, TWinControl* Parent, const char* Name, int Tag, const std::string& Text, int X,
                  int Y, int W) {
  auto* e = Put<TEdit>(Owner, Parent, Name, X, Y, W, 24);
  e->Tag = Tag;
  e->SetCaption(Text);
  return e;
}

void SetHintOf(TControl* C, const std::string& Hint) {
  C->SetHint(Hint);
  C->ShowHint = true;
}

std::string Unit(int N) { return base::LocalisedStrings(N); }

}  // namespace

// Creates the controls first, then the conversion list, then the starting values, since the last
// steps write into edits and boxes that must already exist. The Tags given here are a contract
// with ReadInput for inputs and with btnRotateClick and RunOperation for buttons.
TRotationForm::TRotationForm(TComponent* Owner) : TForm(Owner) {
  SetName("RotationForm");
  SetCaption("Преобразование");
  KeyPreview = true;
  Position = poOwnerFormCenter;
  SetBorderStyle(bsSingle);
  SetBorderIcons({biSystemMenu});
  SetClientSize(440, 430);

  auto click = [this](TObject* s) { btnRotateClick(s); };
  // The Tag is an operation code, not an input number as on the edits. The shared handler looks
  // only at this code, so a new operation needs a case both in btnRotateClick and in RunOperation.
  auto opButton = [&](TWinControl* Parent, const char* Name, int Tag, const std::string& Text, int X, int Y, int W) {
    auto* b = Put<TButton>(this, Parent, Name, X, Y, W, 26);
    b->Tag = Tag;
    b->SetCaption(Text);
    b->OnClick = click;
    return b;
  };

  PageControl1 = Put<TPageControl>(this, this, "PageControl1", 6, 6, 428, 380);
  tsCommon = PageControl1->AddPage("Общие");
  tsCommon->SetName("tsCommon");
  tsSmoothing = PageControl1->AddPage("Сглаживание");
  tsSmoothing->SetName("tsSmoothing");

  // ---- "Общие"
  gbRotation = Put<TGroupBox>(this, tsCommon, "gbRotation", 6, 6, 410, 86);
  gbRotation->SetCaption("Поворот");
  PutLabel(this, gbRotation, "Повернуть на", 10, 24, 100);
  seAngle = Put<TRxSpinEdit>(this, gbRotation, "seAngle", 112, 20, 80, 24);
  seAngle->Tag = 0;
  seAngle->SetValueType(vtFloat);
  seAngle->SetDecimal(4);
  seAngle->SetMinValue(-360);
  seAngle->SetMaxValue(360);
  seAngle->SetValue(0);
  PutLabel(this, gbRotation, "градусов", 200, 24, 80);
  PutLabel(this, gbRotation, "вокруг точки", 10, 54, 100);
  edX0 = NumberEdit(this, gbRotation, "edX0", 1, "0", 112, 50, 80);
  edY0 = NumberEdit(this, gbRotation, "edY0", 2, "0", 200, 50, 80);
  btnRotate = opButton(gbRotation, "btnRotate", opRotate, "Применить", 310, 50, 90);

  gbShift = Put<TGroupBox>(this, tsCommon, "gbShift", 6, 96, 410, 56);
  gbShift->SetCaption("Сдвиг");
  PutLabel(this, gbShift, "Вектор сдвига", 10, 24, 100);
  edDX = NumberEdit(this, gbShift, "edDX", 3, "0", 112, 20, 80);
  edDY = NumberEdit(this, gbShift, "edDY", 4, "0", 200, 20, 80);
  btnShift = opButton(gbShift, "btnShift", opShift, "Применить", 310, 20, 90);

  btnMirrorY = opButton(tsCommon, "btnMirrorY", opMirrorY, "Отразить Y", 6, 160, 130);
  SetHintOf(btnMirrorY, "Зеркально отразить относительно вертикальной оси");
  btnIncreasingX = opButton(tsCommon, "btnIncreasingX", opIncreasingX, "Сортировать", 146, 160, 130);
  SetHintOf(btnIncreasingX, "Сортировать точки по увеличению абсциссы");
  btnMirrorX = opButton(tsCommon, "btnMirrorX", opMirrorX, "Отразить X", 286, 160, 130);
  SetHintOf(btnMirrorX, "Зеркально отразить относительно горизонтальной оси");

  gbScaling = Put<TGroupBox>(this, tsCommon, "gbScaling", 6, 196, 410, 120);
  gbScaling->SetCaption("Масштабирование");
  PutLabel(this, gbScaling, "Масштаб X", 10, 24, 90);
  ceFactorX = Put<TRxCalcEdit>(this, gbScaling, "ceFactorX", 100, 20, 120, 24);
  ceFactorX->Tag = 11;
  ceFactorX->DecimalPlaces = 10;
  cmbUnitConversionX = Put<TComboBox>(this, gbScaling, "cmbUnitConversionX", 228, 20, 172, 24);
  cmbUnitConversionX->SetStyle(csDropDownList);
  PutLabel(this, gbScaling, "Масштаб Y", 10, 54, 90);
  ceFactorY = Put<TRxCalcEdit>(this, gbScaling, "ceFactorY", 100, 50, 120, 24);
  ceFactorY->Tag = 12;
  ceFactorY->DecimalPlaces = 10;
  cmbUnitConversionY = Put<TComboBox>(this, gbScaling, "cmbUnitConversionY", 228, 50, 172, 24);
  cmbUnitConversionY->SetStyle(csDropDownList);
  btnScaling = opButton(gbScaling, "btnScaling", opScaling, "Применить", 310, 84, 90);

  // ---- "Сглаживание"
  gbThinOut = Put<TGroupBox>(this, tsSmoothing, "gbThinOut", 6, 6, 410, 86);
  gbThinOut->SetCaption("Прореживать точки");
  SetHintOf(gbThinOut,
            "Удаляет точки на кривой таким образом, что минимальное расстоянием по дуговой координате между "
            "соседними точками становится не меньше заданного шага");
  PutLabel(this, gbThinOut, "Прореживать с шагом", 10, 24, 150);
  edDeltaX = NumberEdit(this, gbThinOut, "edDeltaX", 5, "", 162, 20, 80);
  SetHintOf(edDeltaX,
            "В результате прореживания точки на кривой будут отстоять друг от друга не менее, чем не величину "
            "указанного здесь шага");
  cmbCoordType = Put<TComboBox>(this, gbThinOut, "cmbCoordType", 10, 52, 232, 24);
  cmbCoordType->SetStyle(csDropDownList);
  // RunOperation goes by the position of the entry: index 1 means the abscissa, anything else the
  // arc coordinate. The order of these two lines therefore matters.
  cmbCoordType->Items().Add("по дуговой координате");
  cmbCoordType->Items().Add("по абсциссе");
  cmbCoordType->SetItemIndex(0);
  btnThinOut = opButton(gbThinOut, "btnThinOut", opThinOut, "Применить", 310, 50, 90);

  gbHamming = Put<TGroupBox>(this, tsSmoothing, "gbHamming", 6, 96, 410, 86);
  gbHamming->SetCaption("Фильтр Хэмминга");
  SetHintOf(gbHamming, "Сглаживающий фильтр Хэмминга - взвешенное скользящее среднее по трем точкам");
  PutLabel(this, gbHamming, "Веса:", 10, 48, 50);
  PutLabel(this, gbHamming, "x(t-1)", 64, 22, 70);
  PutLabel(this, gbHamming, "x(t)", 142, 22, 70);
  PutLabel(this, gbHamming, "x(t+1)", 220, 22, 70);
  edX1 = NumberEdit(this, gbHamming, "edX1", 6, "0.25", 64, 44, 70);
  SetHintOf(edX1, "Вес предущей точки (t-1) в фильтре Хэмминга");
  edX2 = NumberEdit(this, gbHamming, "edX2", 7, "0.5", 142, 44, 70);
  SetHintOf(edX2, "Вес текущей точки (t) в фильтре Хэмминга");
  edX3 = NumberEdit(this, gbHamming, "edX3", 8, "0.25", 220, 44, 70);
  SetHintOf(edX3, "Вес следующей точки (t+1) в фильтре Хэмминга");
  btnHammingFilter = opButton(gbHamming, "btnHammingFilter", opHamming, "Применить", 310, 44, 90);

  gbGauss = Put<TGroupBox>(this, tsSmoothing, "gbGauss", 6, 186, 410, 120);
  gbGauss->SetCaption("Взвешенное скользящее среднее");
  SetHintOf(gbGauss,
            "Сглаживающий фильтр - взвешенное скользящее среднее по нескольким точкам с использованием "
            "распределения Гаусса");
  PutLabel(this, gbGauss, "Количество точек:", 10, 24, 190);
  cmbCountPoints = Put<TComboBox>(this, gbGauss, "cmbCountPoints", 202, 20, 80, 24);
  cmbCountPoints->Tag = 9;
  // Offers the odd counts 3, 5 and so on up to 25, because GaussFilterCurve does nothing for an
  // even one.
  for (int n = 3; n <= 25; n += 2) cmbCountPoints->Items().Add(IntToStr(n));
  cmbCountPoints->SetItemIndex(0);
  PutLabel(this, gbGauss, "Среднеквадратическое откл.:", 10, 54, 190);
  edSigma = NumberEdit(this, gbGauss, "edSigma", 10, "0.5", 202, 50, 80);
  SetHintOf(edSigma, "Среднеквадратическое отклонение взвешивающего распределения");
  PutLabel(this, gbGauss, "Взвешивание по:", 10, 84, 120);
  cmbTypeWeight = Put<TComboBox>(this, gbGauss, "cmbTypeWeight", 132, 80, 170, 24);
  cmbTypeWeight->SetStyle(csDropDownList);
  // The order is fixed by RunOperation, which takes index 1 as the abscissa, index 2 as the arc
  // coordinate and any other as the node index.
  for (const char* t : {"по индексам", "по абсциссе", "по дуговой координате"}) cmbTypeWeight->Items().Add(t);
  cmbTypeWeight->SetItemIndex(0);
  btnGaussFilter = opButton(gbGauss, "btnGaussFilter", opGauss, "Применить", 310, 80, 90);

  btnClose = Put<TButton>(this, this, "btnClose", 344, 396, 90, 26);
  btnClose->SetCaption("Закрыть");
  btnClose->OnClick = [this](TObject* s) { btnCloseClick(s); };

  // FormCreate: the conversions, the first chosen in both boxes; step 1.
  // The factors are the exact definitions: 1 ft = 0.3048 m, 1 in = 0.0254 m,
  // 1 lbf = 0.45359237 kg x 9.80665 m/s^2; a cubic foot is 28.316846592 L
  // whether per minute or per second.
  constexpr double ft = 0.3048, in = 0.0254, lbf = 0.45359237 * 9.80665, ft3InLitres = ft * ft * ft * 1000;
  // Each factor multiplies a value in the first unit to give the second. For psi, 4.4482216 N over
  // 0.00064516 m^2 is about 6894.76 Pa, and dividing by 1000 gives 6.89476. The entry with factor
  // 1 must stay first, because ConversionChosen lets the user type a factor only at index 0.
  fUnitConversion = {
      {Unit(183006), 1},
      {Unit(183101) + "->" + Unit(183103), 1000},
      {"ft->" + Unit(183102), 30.48},
      {"in->" + Unit(183103), 25.4},
      {"ft³/min->" + Unit(2337) + "/" + Unit(182447), ft3InLitres},
      {"ft³/s->" + Unit(2337) + "/" + Unit(1895), ft3InLitres},
      {"psi->" + Unit(70096), lbf / (in * in) / 1000},
      {"psf->" + Unit(2352), lbf / (ft * ft)},
  };
  // Both boxes are filled in the order of fUnitConversion, so an item's index is also the index of
  // its factor.
  for (TComboBox* box : {cmbUnitConversionX, cmbUnitConversionY}) {
    for (const TUnitConversion& u : fUnitConversion) box->Items().Add(u.Caption);
    box->SetItemIndex(0);
  }
  cmbUnitConversionX->OnChange = [this](TObject* s) { cmbUnitConversionXChange(s); };
  cmbUnitConversionY->OnChange = [this](TObject* s) { cmbUnitConversionYChange(s); };
  // The handlers are called directly so that the edits and both factors start out matching the
  // first entry, whether or not setting the index raises OnChange.
  cmbUnitConversionXChange(cmbUnitConversionX);
  cmbUnitConversionYChange(cmbUnitConversionY);
  fStep = 1;
  edDeltaX->SetCaption(FloatToStr(fStep));
}

TRotationForm::~TRotationForm() = default;

// Copies the factor of the chosen entry into the edit and into Factor, which is fFactorX or
// fFactorY. Choosing the first entry again puts 1 back and unlocks the edit. An index outside the
// list, such as -1 for no choice, changes nothing.
void TRotationForm::ConversionChosen(TComboBox* Box, TRxCalcEdit* Edit, double& Factor) {
  const int i = Box->ItemIndex();
  if (i < 0 || i >= int(fUnitConversion.size())) return;
  // Only the first entry leaves the factor to be typed.
  Edit->SetEnabled(i == 0);
  Factor = fUnitConversion[size_t(i)].Factor;
  Edit->SetValue(Factor);
}

void TRotationForm::cmbUnitConversionXChange(TObject*) { ConversionChosen(cmbUnitConversionX, ceFactorX, fFactorX); }

void TRotationForm::cmbUnitConversionYChange(TObject*) { ConversionChosen(cmbUnitConversionY, ceFactorY, fFactorY); }

// Parses the control's text and stores the number in the field chosen by the control's Tag. On
// text that is not a number it shows a message, brings the user to the input and returns false,
// leaving the field at its previous value.
bool TRotationForm::ReadInput(TWinControl* Control) {
  const std::string text = Control->Caption();
  double v = 0;
  if (!TryTextToFloat(text, v)) {
    std::string msg = base::LocalisedStrings(189);
    // If formatting throws, the message is shown with its text unfilled, so the user still learns
    // of the wrong input.
    try {
      msg = Format(msg, {text});
    } catch (const std::exception&) {
    }
    base::ProgramMessageDlg(msg, platform::mtError, {platform::mbOK}, 0);
    // The input's page comes to the front so that it can take the focus.
    for (TWinControl* p = Control->Parent(); p; p = p->Parent())
      if (auto* page = dynamic_cast<TTabSheet*>(p)) PageControl1->SetActivePage(page);
    // The page has to be active by now, since an input on a hidden page could not take the focus.
    if (Control->CanFocus()) Control->SetFocus();
    SetActiveControl(Control);
    return false;
  }
  switch (Control->Tag) {
    case 0: fAngle = v; break;
    case 1: fX0 = v; break;
    case 2: fY0 = v; break;
    case 3: fDX = v; break;
    case 4: fDY = v; break;
    case 5: fStep = v; break;
    case 6: fW1 = v; break;
    case 7: fW2 = v; break;
    case 8: fW3 = v; break;
    // The text is parsed as a real number and rounded to the nearest integer: 4.6 becomes 5, while
    // 4.4 becomes 4, an even count for which the filter does nothing.
    case 9: fCountPoints = int(std::lround(v)); break;
    case 10: fSigma = v; break;
    case 11: fFactorX = v; break;
    case 12: fFactorY = v; break;
    default: break;
  }
  return true;
}

// Serves every operation button, not only the rotation. The inputs of the chosen operation are
// read anew on each click, so the fields follow what the edits show. Mirroring and ordering have
// no inputs and go straight to the operation.
void TRotationForm::btnRotateClick(TObject* Sender) {
  auto* c = dynamic_cast<TControl*>(Sender);
  if (!c) return;
  const int tag = c->Tag;
  std::vector<TWinControl*> inputs;
  switch (tag) {
    case opRotate: inputs = {seAngle, edX0, edY0}; break;
    case opShift: inputs = {edDX, edDY}; break;
    case opThinOut: inputs = {edDeltaX}; break;
    case opHamming: inputs = {edX1, edX2, edX3}; break;
    case opGauss: inputs = {cmbCountPoints, edSigma}; break;
    case opScaling: inputs = {ceFactorX, ceFactorY}; break;
    case opMirrorY:
    case opIncreasingX:
    case opMirrorX: break;
    default: return;
  }
  // Reading stops at the first wrong input, so one message appears at a time. Inputs before it
  // have already been stored, but no operation runs and OnChangeProfile is not called.
  for (TWinControl* w : inputs)
    if (!ReadInput(w)) return;
  RunOperation(tag);
  if (OnChangeProfile) OnChangeProfile(this);
}

// Works from the stored fields, so ReadInput must have run for the operation's inputs. The
// distance and weighting kinds are the exception: they are taken from their boxes here. Without a
// curve nothing happens.
void TRotationForm::RunOperation(int Tag) {
  if (!fContinuum) return;
  curves::TCustomContinuum& C = *fContinuum;
  switch (Tag) {
    case opRotate: RotateCurveNodes(C, fAngle, fX0, fY0); break;
    case opShift: ShiftCurveNodes(C, fDX, fDY); break;
    case opMirrorY: MirrorCurveAboutVerticalAxis(C); break;
    case opIncreasingX: OrderCurveByIncreasingX(C); break;
    case opMirrorX: MirrorCurveAboutHorizontalAxis(C); break;
    case opThinOut:
      // fSelectedProfileData serves as the scratch curve: its former nodes are lost, and it holds
      // copies of the kept nodes afterwards. When the thinning refuses its arguments it stays
      // untouched.
      ThinOutCurve(C, fSelectedProfileData, fStep, cmbCoordType->ItemIndex() == 1 ? tdAbscissa : tdArcCoordinate);
      break;
    case opHamming: HammingFilterCurve(C, fW1, fW2, fW3); break;
    case opGauss: {
      const int k = cmbTypeWeight->ItemIndex();
      GaussFilterCurve(C, fCountPoints, fSigma, k == 1 ? gdAbscissa : k == 2 ? gdArcCoordinate : gdIndex);
      break;
    }
    // Scaling is about the origin, not about the curve's centre: with a factor of 30.48 a node at
    // X = 2 moves to 60.96.
    case opScaling: ScaleCurveNodes(C, fFactorX, fFactorY); break;
    default: break;
  }
}

// Escape closes the form, and Enter applies the group of the active input. Setting Key to 0 marks
// the key as used up. Enter in the scaling and filter inputs, and all other keys, go on to the
// base class.
bool TRotationForm::DoKeyDown(uint16_t& Key, TShiftState Shift) {
  if (Key == VK_ESCAPE) {
    Key = 0;
    Close();
    return true;
  }
  if (Key == VK_RETURN) {
    TWinControl* a = ActiveControl();
    TButton* b = nullptr;
    if (a == seAngle || a == edX0 || a == edY0)
      b = btnRotate;
    else if (a == edDX || a == edDY)
      b = btnShift;
    else if (a == edDeltaX)
      b = btnThinOut;
    if (b) {
      Key = 0;
      // Going through Click gives the key the same path as the mouse, so the inputs are read and
      // checked before the operation runs.
      b->Click();
      return true;
    }
  }
  return TForm::DoKeyDown(Key, Shift);
}

}  // namespace zq::graphs
