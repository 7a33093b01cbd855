/*
 * Builds the modal dialog that edits the settings of a graph window: visible region, caption,
 * axes, filter, sizes, colours and page margins. The constructor creates every page in code and
 * binds the handlers; the values then live in the controls and in the four colour dialogs, from
 * which RepaintSamples draws the previews. Tick boxes enable or disable the edits that depend on
 * them, and the mode setters hide or disable what a kind of window does not use. OK passes through
 * SelfCheck, which keeps the dialog open until the ranges and steps are usable.
 */
#include "graphs/variables/GeneralGrParamFrm.h"

#include <cmath>

#include "base/Messages.h"
#include "graphs/base/GraphImages.h"
#include "graphs/curves/CurvesGraphs.h"
#include "graphs/filter/GraphRes.h"
#include "graphs/variables/ParamFormBuilders.h"

namespace zq::graphs {

using namespace ui;
using namespace paramform;

namespace {

// Takes labels and edits alike, so that a caption can grey out together with its edit.
void Enable(std::initializer_list<TControl*> Controls, bool Value) {
  for (TControl* c : Controls) c->SetEnabled(Value);
}

}  // namespace

// The order matters in places: a control needs its parent page or group first, and FormCreate
// comes last because it reaches controls of several pages. The owner given to a control frees it,
// while its parent decides where it is shown.
TGeneralGrParamFrm::TGeneralGrParamFrm(TComponent* Owner) : TForm(Owner) {
  SetName("GeneralGrParamFrm");
  SetCaption("Параметры окна");
  SetBorderStyle(bsDialog);
  Position = poOwnerFormCenter;
  HelpContext = 5035;
  SetClientSize(420, 500);

  // These dialogs are also the store of the chosen colours: the samples are painted from their
  // Color, and there is no second copy to keep in step.
  ColorDialogBack = new TColorDialog(this);
  ColorDialogFont = new TColorDialog(this);
  ColorDialogGrid = new TColorDialog(this);
  ColorDialogFrame = new TColorDialog(this);

  ToolBar = new TToolBar(this);
  ToolBar->SetParent(this);
  ToolBar->SetAlign(alTop);
  ToolBar->SetHeight(30);
  btnLoadFromFile = ToolBar->AddToolButton("btnLoadFromFile", "Прочитать настройки из файла", tbsButton, 1);
  btnLoadFromFile->OnClick = [this](TObject* s) { btnLoadFromFileClick(s); };
  btnSaveToFile = ToolBar->AddToolButton("btnSaveToFile", "Записать настройки в файл", tbsButton, 2);
  btnSaveToFile->OnClick = [this](TObject* s) { btnSaveToFileClick(s); };
  // Both file buttons start hidden; SetOnLoadSettingsFromFile and SetOnSaveSettingsToFile show
  // them once there is a handler to call.
  btnLoadFromFile->SetVisible(false);
  btnSaveToFile->SetVisible(false);

  auto* bottom = new TPanel(this);
  bottom->SetParent(this);
  bottom->SetAlign(alBottom);
  bottom->SetHeight(38);
  bottom->SetBevelOuter(bvNone);
  ApplyBtn = new TButton(bottom);
  ApplyBtn->SetName("ApplyBtn");
  ApplyBtn->SetParent(bottom);
  ApplyBtn->SetCaption("OK");
  ApplyBtn->SetDefault(true);
  ApplyBtn->SetBounds(8, 6, 70, 26);
  // OK is given no ModalResult, because ApplyBtnClick must decide after the check whether the
  // dialog may close. Cancel below carries mrCancel and closes without any check.
  ApplyBtn->OnClick = [this](TObject* s) { ApplyBtnClick(s); };
  CancelBtn = new TButton(bottom);
  CancelBtn->SetName("CancelBtn");
  CancelBtn->SetParent(bottom);
  CancelBtn->SetCaption("Отменить");
  CancelBtn->Cancel = true;
  CancelBtn->ModalResult = mrCancel;
  CancelBtn->SetBounds(84, 6, 80, 26);
  btnSetDefaultSettings = new TButton(bottom);
  btnSetDefaultSettings->SetName("btnSetDefaultSettings");
  btnSetDefaultSettings->SetParent(bottom);
  btnSetDefaultSettings->SetCaption("Текущие настройки - по умолчанию");
  btnSetDefaultSettings->SetHint("Сохранить текущие настройки как настройки по умолчанию");
  btnSetDefaultSettings->ShowHint = true;
  btnSetDefaultSettings->SetBounds(170, 6, 242, 26);
  btnSetDefaultSettings->OnClick = [this](TObject* s) { btnSetDefaultSettingsClick(s); };

  PageControl = Pages(this, "PageControl");

  // ---- "Окно"
  tsWindow = PageControl->AddPage("Окно");
  auto* gRegion = Group(tsWindow, "Видимая область окна", 6, 4, 360, 110);
  XMin = Calc(gRegion, "XMin", 8, 20);
  lbXRange = Label(gRegion, "< X <", 124, 20, 40);
  XMax = Calc(gRegion, "XMax", 166, 20);
  YMin = Calc(gRegion, "YMin", 8, 48);
  lbYRange = Label(gRegion, "< Y <", 124, 48, 40);
  YMax = Calc(gRegion, "YMax", 166, 48);
  btnFullView = new TButton(gRegion);
  btnFullView->SetName("btnFullView");
  btnFullView->SetParent(gRegion);
  btnFullView->SetCaption("100%");
  btnFullView->SetBounds(284, 34, 64, 26);
  btnFullView->OnClick = [this](TObject* s) { btnFullViewClick(s); };
  chkFixedRegion = Check(gRegion, "chkFixedRegion", "Не изменять область автоматически", 8, 80);
  chkFixedRegion->SetHint("Разметка окна сохраняется постоянным\nпри добавлении расчитанных переменных");
  chkFixedRegion->ShowHint = true;
  pCaption = new TPanel(tsWindow);
  pCaption->SetParent(tsWindow);
  pCaption->SetBevelOuter(bvNone);
  pCaption->SetBounds(6, 118, 360, 28);
  lbCaption = Label(pCaption, "Заголовок", 2, 2, 80);
  EditCaption = new TEdit(pCaption);
  EditCaption->SetName("EditCaption");
  EditCaption->SetParent(pCaption);
  EditCaption->SetBounds(90, 2, 268, 24);
  // The label and the combo box sit on a panel of their own so that SetDrillingMode can hide the
  // row in one call.
  pAbscissa = new TPanel(tsWindow);
  pAbscissa->SetName("pAbscissa");
  pAbscissa->SetParent(tsWindow);
  pAbscissa->SetBevelOuter(bvNone);
  pAbscissa->SetBounds(6, 148, 360, 28);
  Label(pAbscissa, "Вдоль оси абсцисс:", 2, 2, 130);
  cbAbscissa = new TComboBox(pAbscissa);
  cbAbscissa->SetName("cbAbscissa");
  cbAbscissa->SetParent(pAbscissa);
  cbAbscissa->SetStyle(csDropDownList);
  cbAbscissa->SetBounds(136, 2, 222, 24);
  cbAbscissa->ShowHint = true;
  cbAbscissa->OnChange = [this](TObject* s) { cbAbscissaChange(s); };
  chbMarkSelectedVars = Check(tsWindow, "chbMarkSelectedVars", "Выделять выбранные переменные ", 8, 182);
  chbMarkSelectedVars->SetChecked(true);
  chShowOrdinateValue = Check(tsWindow, "chShowOrdinateValue", "Показывать значение ординаты", 8, 204);
  chShowOrdinateValue->SetChecked(true);
  auto* gHint = Group(tsWindow, "Формат подсказки", 6, 230, 360, 86);
  chbFixed = Check(gHint, "chbFixed", "Фиксированный", 8, 20, 200);
  chbFixed->OnClick = [this](TObject* s) { chbFixedClick(s); };
  lbPrecision = Label(gHint, "Число знаков:", 8, 38, 180);
  rxsePrecision = Spin(gHint, "rxsePrecision", 1, 20, 190, 38);
  rxsePrecision->SetHint("Число знаков в представлении числа, включая десятичную точку");
  lbDigits = Label(gHint, "Число десятичных знаков", 8, 62, 180);
  rxseDigits = Spin(gHint, "rxseDigits", 0, 20, 190, 62);
  rxseDigits->SetHint("Число знаков после десятичной точки");

  // ---- "Оси"
  tsAxes = PageControl->AddPage("Оси");
  PageControlAxes = Pages(tsAxes, "PageControlAxes");
  TTabSheet* tsStyle = PageControlAxes->AddPage("Стиль");
  sgGridStyle = new TRadioGroup(tsStyle);
  sgGridStyle->SetName("sgGridStyle");
  sgGridStyle->SetParent(tsStyle);
  sgGridStyle->SetCaption("Стиль основных линий");
  sgGridStyle->SetBounds(6, 4, 340, 44);
  sgGridStyle->SetColumns(2);
  sgGridStyle->Items().Add("сплошные");
  sgGridStyle->Items().Add("пунктирные");
  sgGridStyle->SetItemIndex(1);
  cbSquare = Check(tsStyle, "cbSquare", "Равный масштаб по осям", 8, 52);
  cbLogarithmicX = Check(tsStyle, "cbLogarithmicX", "Логарифмический масштаб по оси абсцисс", 8, 72);
  cbLogarithmicY = Check(tsStyle, "cbLogarithmicY", "Логарифмический масштаб по оси ординат", 8, 92);
  cbGrid = Check(tsStyle, "cbGrid", "Основные линии", 8, 112);
  cbAdditionalGrid = Check(tsStyle, "cbAdditionalGrid", "Вспомогательные штрихи", 8, 132);
  cbScaleFactors = Check(tsStyle, "cbScaleFactors", "Показывать множители по осям ", 8, 152);
  cbHideXValues = Check(tsStyle, "cbHideXValues", "Скрыть значения по X", 8, 172);
  cbHideYValues = Check(tsStyle, "cbHideYValues", "Скрыть значения по Y", 8, 192);
  auto* gFilter = Group(tsStyle, "Интервал по абсциссе", 6, 216, 340, 76);
  cbFilter = Check(gFilter, "cbFilter", "Установить интервал по X", 8, 18);
  cbFilter->OnClick = [this](TObject* s) { cbFilterClick(s); };
  ceFilter_Min = Calc(gFilter, "ceFilter_Min", 8, 42);
  Label(gFilter, "< X <", 124, 42, 40);
  ceFilter_Max = Calc(gFilter, "ceFilter_Max", 166, 42);

  TTabSheet* tsMarks = PageControlAxes->AddPage("Разметка");
  auto* gStep = Group(tsMarks, "Шаг основных линий", 6, 4, 340, 130);
  cbAutoStepX = Check(gStep, "cbAutoStepX", "Автоматический выбор шага по оси X", 8, 18);
  lbStepX = Label(gStep, "Шаг по оси X", 24, 40, 120);
  ceStepX = Calc(gStep, "ceStepX", 150, 40);
  cbAutoStepY = Check(gStep, "cbAutoStepY", "Автоматический выбор шага по оси Y", 8, 70);
  lbStepY = Label(gStep, "Шаг по оси Y", 24, 92, 120);
  ceStepY = Calc(gStep, "ceStepY", 150, 92);
  auto* gScale = Group(tsMarks, "Масштабные множители", 6, 140, 340, 130);
  cbAutoScaleX = Check(gScale, "cbAutoScaleX", "Автоматический выбор масштаба по X", 8, 18);
  lbScaleX = Label(gScale, "Масштаб вдоль X", 24, 40, 120);
  ceScaleX = Calc(gScale, "ceScaleX", 150, 40);
  cbAutoScaleY = Check(gScale, "cbAutoScaleY", "Автоматический выбор масштаба по Y", 8, 70);
  lbScaleY = Label(gScale, "Масштаб вдоль Y", 24, 92, 120);
  ceScaleY = Calc(gScale, "ceScaleY", 150, 92);
  // One handler serves the four boxes: it recomputes the state of all the step and scale edits, so
  // it need not know which box was clicked.
  for (TCheckBox* c : {cbAutoStepX, cbAutoStepY, cbAutoScaleX, cbAutoScaleY})
    c->OnClick = [this](TObject* s) { cbAutoStepXClick(s); };

  TTabSheet* tsLegends = PageControlAxes->AddPage("Подписи");
  lbXLegend = Label(tsLegends, "Абсцисса", 8, 8, 80);
  EdXLegend = new TEdit(tsLegends);
  EdXLegend->SetName("EdXLegend");
  EdXLegend->SetParent(tsLegends);
  EdXLegend->SetBounds(96, 8, 250, 24);
  lbYLegend = Label(tsLegends, "Ордината", 8, 38, 80);
  EdYLegend = new TEdit(tsLegends);
  EdYLegend->SetName("EdYLegend");
  EdYLegend->SetParent(tsLegends);
  EdYLegend->SetBounds(96, 38, 250, 24);
  chbAxisLegendOnPlot = Check(tsLegends, "chbAxisLegendOnPlot", "Подписи на поле графика", 8, 70);
  chbAxisLegendOnPlot->OnClick = [this](TObject* s) { chbAxisLegendOnPlotClick(s); };
  lbLegendFontSize = Label(tsLegends, "Размер шрифта", 8, 96, 120);
  seLegendFontSize = Spin(tsLegends, "seLegendFontSize", 3, 30, 136, 96);
  seLegendFontSize->SetHint("Размер шрифта подписей");

  // ---- "Диапазон": kept hidden, its controls have no function.
  tsRange = PageControl->AddPage("Диапазон");
  tsRange->SetTabVisible(false);

  // ---- "Оформление"
  tsDesign = PageControl->AddPage("Оформление");
  PageControlDesign = Pages(tsDesign, "PageControlDesign");
  PageControlDesign->OnChange = [this](TObject* s) { PageControlDesignChange(s); };
  TTabSheet* tsCommon = PageControlDesign->AddPage("Общие");
  auto* gSizes = Group(tsCommon, "Размеры", 6, 4, 340, 150);
  lbSelectedGraphWidth = Label(gSizes, "Выделенных графиков", 8, 18, 180);
  seSelectedWidth = Spin(gSizes, "seSelectedWidth", 1, 10, 200, 18);
  lbGraphWidth = Label(gSizes, "Графиков", 8, 44, 180);
  seGraphsWidth = Spin(gSizes, "seGraphsWidth", 1, 10, 200, 44);
  Label(gSizes, "Рамки", 8, 70, 180);
  seFrameWidth = Spin(gSizes, "seFrameWidth", 1, 10, 200, 70);
  Label(gSizes, "Осей координат", 8, 96, 180);
  seAxesWidth = Spin(gSizes, "seAxesWidth", 1, 10, 200, 96);
  cbPlotsSettings = Check(gSizes, "cbPlotsSettings", "Использовать индивидуальные настройки", 8, 124);
  cbPlotsSettings->OnClick = [this](TObject* s) { cbPlotsSettingsClick(s); };
  Label(tsCommon, "Размер шрифта", 14, 160, 180);
  seFontSize = Spin(tsCommon, "seFontSize", 3, 30, 206, 160);
  // The general font size and the legends' font size share one handler, called on each change and
  // again when the focus leaves the edit.
  seFontSize->OnChange = [this](TObject* s) { seFontSizeChange(s); };
  seFontSize->OnExit = [this](TObject* s) { seFontSizeChange(s); };
  seLegendFontSize->OnChange = [this](TObject* s) { seFontSizeChange(s); };
  seLegendFontSize->OnExit = [this](TObject* s) { seFontSizeChange(s); };
  // Makes one row of a colour button and its sample, both of which start the same choice. Button
  // and Image are references to the form's fields and are filled in here. Click is copied into the
  // two handlers, since they outlive this constructor; the lambda itself may capture by reference
  // because it is called only while the constructor runs. A row with an empty hint has its hint
  // switched off.
  const auto colourRow = [&](const std::string& Caption, const std::string& Hint, const std::string& Name, int Y,
                             TButton*& Button, TImage*& Image, std::function<void()> Click) {
    Button = new TButton(tsCommon);
    Button->SetParent(tsCommon);
    Button->SetCaption(Caption);
    Button->SetHint(Hint);
    Button->ShowHint = !Hint.empty();
    Button->SetBounds(14, Y, 180, 24);
    Button->OnClick = [Click](TObject*) { Click(); };
    Image = Sample(tsCommon, Name, 206, Y + 1);
    Image->OnClick = [Click](TObject*) { Click(); };
  };
  colourRow("Цвет фона", "Выбрать цвет фона", "imJustBackColor", 188, btnBackColor, imJustBackColor,
            [this] { imBackColorClick(this); });
  Label(tsCommon, "Образец", 14, 218, 180);
  imExample = Sample(tsCommon, "imExample", 206, 214, 60, 32);
  colourRow("Цвет рамки", "", "imJustFrameColor", 250, btnFrameColor, imJustFrameColor,
            [this] { imFrameColorClick(this); });
  colourRow("Цвет линий", "", "imJustGridColor", 278, btnGridColor, imJustGridColor,
            [this] { imGridColorClick(this); });
  colourRow("Цвет текста", "", "imJustFontColor", 306, btnFontColor, imJustFontColor,
            [this] { imFontColorClick(this); });

  TTabSheet* tsMargins = PageControlDesign->AddPage("Поля");
  auto* gScreen = Group(tsMargins, "На экране", 6, 4, 340, 130);
  const char* sides[] = {"Сверху", "Снизу", "Слева", "Справа"};
  // The captions, the field addresses and the control names are parallel arrays, so their order
  // must stay the same. For i = 2 the row is "Слева", it fills seOfsLeft and stands at 18 + 26 * 2
  // = 70. The captions serve the paper margins on the next page too.
  TRxSpinEdit** screen[] = {&seOfsTop, &seOfsBottom, &seOfsLeft, &seOfsRight};
  const char* screenNames[] = {"seOfsTop", "seOfsBottom", "seOfsLeft", "seOfsRight"};
  for (int i = 0; i < 4; ++i) {
    Label(gScreen, sides[i], 8, 18 + 26 * i, 100);
    *screen[i] = Spin(gScreen, screenNames[i], 1, 10000, 120, 18 + 26 * i);
    Label(gScreen, "точек", 200, 18 + 26 * i, 60);
  }

  TTabSheet* tsPage = PageControlDesign->AddPage("Параметры страницы");
  auto* gPrn = Group(tsPage, "Поля", 6, 4, 340, 130);
  TRxSpinEdit** paper[] = {&sePrnOfsTop, &sePrnOfsBottom, &sePrnOfsLeft, &sePrnOfsRight};
  const char* paperNames[] = {"sePrnOfsTop", "sePrnOfsBottom", "sePrnOfsLeft", "sePrnOfsRight"};
  for (int i = 0; i < 4; ++i) {
    Label(gPrn, sides[i], 8, 18 + 26 * i, 100);
    // Paper margins are in centimetres with one decimal, moved by 0.1 and starting at 1.0, while
    // the screen margins above are in pixels. The edit is set up through a local pointer and
    // stored in its field at the end of the pass.
    TRxSpinEdit* e = Spin(gPrn, paperNames[i], 0, 1000, 120, 18 + 26 * i);
    e->SetValueType(vtFloat);
    e->SetDecimal(1);
    e->SetIncrement(0.1);
    e->SetValue(1.0);
    *paper[i] = e;
    Label(gPrn, "см", 200, 18 + 26 * i, 40);
  }
  rgPrintOrientation = new TRadioGroup(tsPage);
  rgPrintOrientation->SetName("rgPrintOrientation");
  rgPrintOrientation->SetParent(tsPage);
  rgPrintOrientation->SetCaption("Ориентация");
  rgPrintOrientation->SetBounds(6, 140, 340, 66);
  rgPrintOrientation->Items().Add("Книжная");
  rgPrintOrientation->Items().Add("Альбомная");
  rgPrintOrientation->SetItemIndex(1);

  OnShow = [this](TObject* s) { FormShow(s); };
  // Called directly as the last step of construction, when every control the mode setter touches
  // exists.
  FormCreate(this);
}

// The form starts in the general mode, with the caption and legends enabled and both ranges shown;
// a caller that wants a brief form sets the mode afterwards.
void TGeneralGrParamFrm::FormCreate(TObject*) { SetParameterFrmMode(gpmGeneral); }

void TGeneralGrParamFrm::FormShow(TObject*) {
  // Every spin edit lays itself out again.
  std::function<void(TWinControl*)> walk = [&](TWinControl* Parent) {
    // The walk goes down through pages, panels and group boxes, so that edits at any depth are
    // reached. It is a std::function because the lambda has to call itself. A spin edit is not
    // entered, as it is tested for first.
    for (int i = 0; i < Parent->ControlCount(); ++i) {
      TControl* c = Parent->Controls(i);
      if (auto* e = dynamic_cast<TRxSpinEdit*>(c)) {
        // Two real changes of width that cancel out, for example 80, 81, 80, make the edit handle
        // a resize and leave its final size as it was.
        e->SetWidth(e->Width() + 1);
        e->SetWidth(e->Width() - 1);
      } else if (auto* w = dynamic_cast<TWinControl*>(c)) {
        walk(w);
      }
    }
  };
  walk(this);
}

// Puts the three page controls back on their first pages and repaints the previews. The colours
// must already be in the dialogs when this is called, since the samples are taken from them here.
void TGeneralGrParamFrm::InternalInit() {
  PageControl->SetActivePageIndex(0);
  PageControlAxes->SetActivePageIndex(0);
  PageControlDesign->SetActivePageIndex(0);
  RepaintSamples();
}

// Stops at the first rule that is broken, shows its message and returns false, so the person sees
// one message at a time. The edits are only read here, never corrected.
bool TGeneralGrParamFrm::SelfCheck() {
  const auto fail = [](int Text) {
    base::ShowProgramMessage(GraphResString(Text), base::mtError, {base::mbOK});
    return false;
  };
  // The bounds must differ: 5 to 5 is refused as well as 6 to 5. Both pairs are compared in every
  // mode, so a range whose edits are hidden by a brief mode must still hold ordered values.
  if (XMin->Value() >= XMax->Value() || YMin->Value() >= YMax->Value()) return fail(30001);
  // Equal limits pass here, unlike in the visible region, and the pair is compared even when the
  // filter box is not ticked. Limits of 0 and 0 are therefore accepted, while 3 and 2 are refused.
  if (ceFilter_Min->Value() > ceFilter_Max->Value()) return fail(30002);
  // The steps are checked whether or not they are chosen automatically;
  // the page of the edit is shown so that it can take the focus (a
  // disabled edit cannot).
  for (TRxCalcEdit* step : {ceStepX, ceStepY}) {
    // Zero and negative steps are both refused. X is looked at before Y, so with two bad steps the
    // message and the focus go to X first.
    if (step->Value() > 0) continue;
    // The outer page is opened before the inner one; index 1 of PageControlAxes is "Разметка",
    // which holds the step edits. Inserting a page before it would make this index point
    // elsewhere.
    PageControl->SetActivePage(tsAxes);
    PageControlAxes->SetActivePageIndex(1);
    if (step->Enabled()) step->SetFocus();
    return fail(30003);
  }
  return true;
}

// mrNone leaves the modal loop running, so after a failed check the dialog stays open with
// everything the person typed.
void TGeneralGrParamFrm::ApplyBtnClick(TObject*) { SetModalResult(SelfCheck() ? mrOk : mrNone); }

// In this mode the whole row for choosing the abscissa disappears; the rows around it keep their
// places, since their bounds are fixed.
void TGeneralGrParamFrm::SetDrillingMode(bool Value) {
  fDrillingMode = Value;
  pAbscissa->SetVisible(!Value);
}

// Two different rules apply. The caption and legend controls are only disabled, and this happens
// in every mode but gpmGeneral. The range edits are hidden instead: gpmBriefVertical leaves only
// the Y range and gpmBriefHorizontal only the X range. The size of the legend font is not touched
// here, because it follows its own tick box.
void TGeneralGrParamFrm::SetParameterFrmMode(TGeneralGrParamFrmMode Value) {
  fParameterFrmMode = Value;
  const bool general = Value == gpmGeneral;
  Enable({EditCaption, lbCaption, EdXLegend, lbXLegend, EdYLegend, lbYLegend, chbAxisLegendOnPlot}, general);
  const bool x = Value != gpmBriefVertical, y = Value != gpmBriefHorizontal;
  for (TControl* c : std::initializer_list<TControl*>{XMin, XMax, lbXRange}) c->SetVisible(x);
  for (TControl* c : std::initializer_list<TControl*>{YMin, YMax, lbYRange}) c->SetVisible(y);
}

void TGeneralGrParamFrm::SetOnLoadSettingsFromFile(TNotifyEvent Event) {
  fOnLoadSettingsFromFile = std::move(Event);
  // The member is tested and not the parameter, which has just been moved from. An empty event
  // hides the button again.
  btnLoadFromFile->SetVisible(bool(fOnLoadSettingsFromFile));
}

void TGeneralGrParamFrm::SetOnSaveSettingsToFile(TNotifyEvent Event) {
  fOnSaveSettingsToFile = std::move(Event);
  // The same rule as for loading: the button is visible exactly while there is a handler.
  btnSaveToFile->SetVisible(bool(fOnSaveSettingsToFile));
}

void TGeneralGrParamFrm::btnLoadFromFileClick(TObject*) {
  if (fOnLoadSettingsFromFile) fOnLoadSettingsFromFile(this);
}

void TGeneralGrParamFrm::btnSaveToFileClick(TObject*) {
  if (fOnSaveSettingsToFile) fOnSaveSettingsToFile(this);
}

// Only fills the edits with the full extent of the curves; nothing is applied to the window here,
// so Cancel still discards it. When the owner window is not a TZQCurvesGraphs, or is null, the
// cast gives null and the click does nothing.
void TGeneralGrParamFrm::btnFullViewClick(TObject*) {
  auto* curves = dynamic_cast<TZQCurvesGraphs*>(fOwnerWindow);
  if (!curves) return;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  bool setX = false, setY = false;
  curves->GetFullView(minX, maxX, minY, maxY, setX, setY);
  // An axis for which GetFullView reports no range keeps the values already in its edits.
  if (setX) {
    XMin->SetValue(minX);
    XMax->SetValue(maxX);
  }
  if (setY) {
    // The margin is 2% of each bound's own size, so it moves outwards whatever the sign: -10 to 50
    // becomes -10.2 to 51. A bound at zero gets no margin. ObjectDragDrop of the drag-and-drop
    // window widens Y by the same rule, and the two should be changed together.
    YMin->SetValue(minY - 0.02 * std::fabs(minY));
    YMax->SetValue(maxY + 0.02 * std::fabs(maxY));
  }
}

// Hands the form to the listener with the edits as they stand. SelfCheck is not part of this path
// and the dialog stays open.
void TGeneralGrParamFrm::btnSetDefaultSettingsClick(TObject*) {
  if (OnOptionsChanged) OnOptionsChanged(this);
}

// Repeats the chosen name as the hint, so that a name too long for the box can still be read in
// full.
void TGeneralGrParamFrm::cbAbscissaChange(TObject*) { cbAbscissa->SetHint(cbAbscissa->Caption()); }

void TGeneralGrParamFrm::cbFilterClick(TObject*) {
  Enable({ceFilter_Min, ceFilter_Max}, cbFilter->Checked());
}

// An automatic choice disables the matching edit but does not clear it, so the typed number
// returns when the box is unticked. The number also still counts: SelfCheck wants a positive step
// even while its edit is disabled.
void TGeneralGrParamFrm::cbAutoStepXClick(TObject*) {
  Enable({lbStepX, ceStepX}, !cbAutoStepX->Checked());
  Enable({lbStepY, ceStepY}, !cbAutoStepY->Checked());
  Enable({ceScaleX}, !cbAutoScaleX->Checked());
  Enable({ceScaleY}, !cbAutoScaleY->Checked());
}

void TGeneralGrParamFrm::cbPlotsSettingsClick(TObject*) {
  // Individual settings replace the common widths of the plots only; the widths of the frame and
  // of the axes stay editable.
  Enable({lbGraphWidth, seGraphsWidth, lbSelectedGraphWidth, seSelectedWidth}, !cbPlotsSettings->Checked());
}

void TGeneralGrParamFrm::chbAxisLegendOnPlotClick(TObject*) {
  // The condition is inverted: the separate legend size can be edited only while the legends are
  // not on the plot.
  Enable({lbLegendFontSize, seLegendFontSize}, !chbAxisLegendOnPlot->Checked());
}

void TGeneralGrParamFrm::chbFixedClick(TObject*) {
  // Not inverted, unlike the handlers above: the number of digits can be edited only while the
  // fixed format is ticked.
  Enable({lbPrecision, rxsePrecision, lbDigits, rxseDigits}, chbFixed->Checked());
}

// Execute returns false when the person cancels, and then nothing is repainted. After a choice all
// the samples are drawn again, because the combined example depends on more than one colour.
void TGeneralGrParamFrm::PickColor(TColorDialog* Dialog) {
  if (Dialog->Execute()) RepaintSamples();
}

void TGeneralGrParamFrm::PageControlDesignChange(TObject*) {
  if (PageControlDesign->ActivePageIndex() == 2) RepaintSamples();
}

// Draws straight into the bitmaps behind the images, so each drawing ends with PictureChanged to
// bring the new content to the screen. The four plain samples are filled with one colour each; the
// example then shows the background, the text colour and the font size together.
void TGeneralGrParamFrm::RepaintSamples() {
  const auto fill = [](TImage* Image, TColor Color) {
    TCanvas& c = Image->Picture().Canvas();
    c.Brush.Color = Color;
    c.Brush.Style = bsSolid;
    c.FillRect({0, 0, Image->Picture().Width(), Image->Picture().Height()});
    Image->PictureChanged();
  };
  fill(imJustBackColor, ColorDialogBack->Color);
  fill(imJustFrameColor, ColorDialogFrame->Color);
  fill(imJustGridColor, ColorDialogGrid->Color);
  fill(imJustFontColor, ColorDialogFont->Color);
  TBitmap& p = imExample->Picture();
  TCanvas& c = p.Canvas();
  const int w = p.Width(), h = p.Height();
  // The background needs a solid brush for the fill, so this must come before the brush is cleared
  // for the text.
  c.Brush.Color = ColorDialogBack->Color;
  c.Brush.Style = bsSolid;
  c.FillRect({0, 0, w, h});
  c.Font.SetColor(ColorDialogFont->Color);
  // The size is rounded down to a whole number: 9.7 gives 9.
  c.Font.SetSize(int(std::floor(seFontSize->Value())));
  // With a clear brush the text is drawn without a filled box behind its characters.
  c.Brush.Style = bsClear;
  const std::string text = "123";
  // Centred across the picture and standing 2 pixels above its lower edge. In a picture of 60 by
  // 32, a text 20 wide and 14 high starts at (60 - 20) / 2 = 20 and 32 - 2 - 14 = 16. A text
  // higher than h - 2 starts above the picture and loses its top.
  c.TextOut((w - c.TextWidth(text)) / 2, h - 2 - c.TextHeight(text), text);
  c.Pen.Color = ColorDialogFont->Color;
  c.Pen.Width = 1;
  // The line above the number takes the text colour, not the grid colour, and keeps 5 pixels from
  // the left, top and right edges.
  c.MoveTo(5, 5);
  c.LineTo(w - 5, 5);
  imExample->PictureChanged();
}

}  // namespace zq::graphs
