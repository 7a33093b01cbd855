/*
 * Runs the window in which profiles are made page by page and summed into a resultant profile. The
 * data lives in Generator: Pages holds the page realizations and ResultProfile the components of
 * the sum. An action on a page moves the edits into the generator, computes there, and redraws
 * through SetCurrentTrack and RefreshResultGraph. AddToResult turns the current page into a
 * component; SyncList then carries the components into the list view, and ListChanged carries
 * check marks and selection back. The constructor has to build the controls before SetVehicleType
 * fits them to the kind of vehicle.
 */
#include "modules/irregularities/ui/TrackForm.h"

#include <QToolTip>
#include <QTreeWidget>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "graphs/plot2d/PlotContinua.h"
#include "graphs/plot2d/PlotWindow.h"
#include "graphs/variables/DragDropGraphs.h"
#include "graphs/variables/GraphVar.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "sim/core/model/SimulatorOptions.h"
#include "linan/ui/ExcitationFrcFrame.h"
#include "simshell/ui/SimulationForm.h"
#include "platform/ui/NewControl.h"

namespace zq::modules::irregularities {

// The point-curve editor on a copy: one curve kept a function of x; the
// spectrum curves offer the line and the one-sided spline (the set 17).
std::function<bool(curves::TCustomContinuum&, const TTrackForm::TCurveEditCaptions&)> TTrackForm::EditCurve =
    [](curves::TCustomContinuum& Curve, const TTrackForm::TCurveEditCaptions& C) {
      graphs::TContinuum copy;
      copy.Assign(Curve);
      const bool accepted = copy.Edit({}, [&C](graphs::TPlotWindow* Editor) {
        Editor->SetCaption(Editor->Caption() + C.Caption);
        Editor->SetFunctionOnly(true);
        if (C.SpectrumTypes) Editor->SetCurveSet(curves::TCurveSet{curves::ctLine, curves::ctSpline1});
      });
      // Cancelling leaves the caller's curve as it was. The result tells EditCurveBox whether
      // there is anything to regenerate.
      if (accepted) Curve.Assign(copy);
      return accepted;
    };

namespace {

constexpr uint16_t KeyReturn = 13, KeyDelete = 46;

std::string Str(int N) { return base::LocalisedStrings(N); }

// Works byte by byte. In UTF-8 the bytes of a letter outside ASCII all lie above 0x7F, so such a
// letter is not broken up.
std::string Lower(std::string S) {
  // The kind names are ASCII in the English strings; other letters stay.
  for (char& c : S)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return S;
}

// A number as typed: '.' decimals, blanks around allowed, nothing else.
bool ParseNumber(const std::string& Text, double& Value) {
  size_t b = Text.find_first_not_of(" \t"), e = Text.find_last_not_of(" \t");
  if (b == std::string::npos) return false;
  const char* first = Text.data() + b;
  const char* last = Text.data() + e + 1;
  // std::from_chars does not take a leading plus, so "+5" has to lose its sign here to be read as
  // 5.
  if (*first == '+') ++first;
  double v = 0;
  auto r = std::from_chars(first, last, v);
  // The end test refuses a number with something behind it: "0,5" stops at the comma and "12a" at
  // the letter. The isfinite test is needed because from_chars also reads "inf" and "nan". On
  // failure Value keeps what the caller had in it.
  if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

std::string General(double V, int Digits) { return FloatToStrF(V, ffGeneral, Digits, 0); }

using ui::NewControl;

ui::TLabel* Label(ui::TComponent* Owner, ui::TWinControl* Parent, const std::string& Caption, int Left, int Top,
                  int Width) {
  auto* l = new ui::TLabel(Owner);
  l->SetParent(Parent);
  l->SetCaption(Caption);
  // The offset centres the text against an edit given the same Top: 3 above, 16 of label and 3
  // below make the edit's 22 pixels.
  l->SetBounds(Left, Top + 3, Width, 16);
  return l;
}

ui::TEdit* Edit(ui::TComponent* Owner, ui::TWinControl* Parent, const std::string& Name, int Left, int Top,
                int Width) {
  auto* e = NewControl<ui::TEdit>(Owner, Parent, Name);
  e->SetBounds(Left, Top, Width, 22);
  return e;
}

ui::TButton* Button(ui::TComponent* Owner, ui::TWinControl* Parent, const std::string& Name,
                    const std::string& Caption, const std::string& Hint, int Left, int Top, int Width) {
  auto* b = NewControl<ui::TButton>(Owner, Parent, Name);
  b->SetCaption(Caption);
  if (!Hint.empty()) {
    b->SetHint(Hint);
    b->ShowHint = true;
  }
  b->SetBounds(Left, Top, Width, 24);
  return b;
}

ui::TRadioGroup* Radio(ui::TComponent* Owner, ui::TWinControl* Parent, const std::string& Name,
                       const std::string& Caption, std::initializer_list<const char*> Items, int Left, int Top,
                       int Width, int Height, int Columns = 1) {
  auto* r = NewControl<ui::TRadioGroup>(Owner, Parent, Name);
  r->SetCaption(Caption);
  for (const char* i : Items) r->Items().Add(i);
  r->SetColumns(Columns);
  r->SetBounds(Left, Top, Width, Height);
  // The first item is chosen while no click handler is attached yet. Callers that need another
  // item set it afterwards.
  r->SetItemIndex(0);
  return r;
}

// Enter and leaving an edit both commit it.
void OnCommit(ui::TWinControl* Edit, const std::function<void()>& Commit) {
  // Pressing Enter and then leaving the edit runs Commit twice, so a commit has to bear being
  // repeated with an unchanged value. This also replaces OnExit and OnKeyDown handlers set earlier
  // on the control.
  Edit->OnExit = [Commit](TObject*) { Commit(); };
  Edit->OnKeyDown = [Commit](TObject*, uint16_t& Key, ui::TShiftState) {
    if (Key == KeyReturn) Commit();
  };
}

// The curve boxes take no typing: their buttons edit.
void SwallowKeys(ui::TWinControl* Box) {
  // Typed characters are dropped here, and the handler below drops Delete and Backspace (code 8).
  // Arrow keys and the like still pass, so a long text can be scrolled.
  Box->OnKeyPress = [](TObject*, char32_t& Key) { Key = 0; };
  Box->OnKeyDown = [](TObject*, uint16_t& Key, ui::TShiftState) {
    if (Key == KeyDelete || Key == 8) Key = 0;
  };
}

const char* const CircularHint =
    "Круговая частота измеряется в рад/м, то есть равна 2pi/L, \nгде L - длина неровности. \nВ противном случае "
    "используется формула 1/L.";

// The spectrum formula examples of the formula choice.
struct TSpectrumExample {
  const char* Caption;
  const char* Formula;
};
const TSpectrumExample SpectrumExamples[] = {
    {"0.46E-6/(w^2*(w^2+0.7))", "0.46E-6/(w^2*(w^2+0.7))"},
    {"1.5e-6/w^2", "1.5e-6/w^2"},
};

}  // namespace

// ---------------------------------------------------------------- creation

TTrackForm::TTrackForm(ui::TComponent* Owner, TVehicleTypeIrr Kind) : ui::TForm(Owner) {
  SetName("TrackForm");
  SetCaption("Создание файлов неровностей  пути");
  HelpContext = 9005;
  SetBounds(0, 0, 1040, 760);
  SelectSaveFile = [](std::string& Dir, std::string& Name, const std::string& Filter) {
    return base::SelectFileToSave(Dir, Name, Filter, 0);
  };
  // The lines below write into the controls, so these have to exist first. The event handlers are
  // attached in here too.
  BuildControls();
  // The realizations belong to the generator; the bump page spans 20 … 40 m.
  Generator.Pages[tpBump].Start = 20;
  Generator.Pages[tpBump].Finish = 40;
  edProfileLength->SetText("500");
  pcCurrentProfile->SetActivePageIndex(0);
  edMultiplier->SetText("1");
  edFRAFactor->SetText(FloatToStrFixed(Generator.Settings.FRAFactor, 2));
  // The box shows the number of nodes behind a fixed text; EditCurveBox writes the same form after
  // an edit.
  cePoints->SetText(Str(746) + "0");
  edStart->SetText("0");
  edFinish->SetText("500");
  ceSpectrum->SetText(Str(722));
  ceSpectrumPlus->SetText(Str(722));
  ceSpectrumMinus->SetText(Str(722));
  seHarmonics1->SetValue(Generator.Settings.NHarmonics);
  seHarmonics2->SetValue(Generator.NHarmonics2);
  rgSpectrum->SetItemIndex(scPoints);
  // Called outright, so that the stored setting and the visible panels agree without relying on
  // the group to raise its click event.
  SetSpectrumType(scPoints);
  // The wave length is L = 2π/w, so the highest frequency gives the shortest wave: w = 2π rad/m is
  // a wave of 1 m.
  edLmin->SetText(FloatToStrFixed(2 * M_PI / DefaultWMax, 2));
  edLmax->SetText(FloatToStrFixed(2 * M_PI / DefaultWMin, 2));
  edCaption->SetText(Generator.SpectrumCaption);
  edMaglevA->SetText(General(Generator.Settings.MagLevA, 15));
  edMaglevM->SetText(FloatToStrFixed(Generator.Settings.MaglevM, 2));
  // Comes after the defaults above because vtiNone and vtiMonorail replace the spectrum choice
  // made there.
  SetVehicleType(Kind);
  PageChanged();
  OnResize = [this](TObject*) {
    if (OnWindowBoundsChanged) OnWindowBoundsChanged(this);
  };
  // The form frees itself when it is closed, so a pointer to it must not be used after that.
  OnClose = [](TObject*, ui::TCloseAction& Action) { Action = ui::caFree; };
}

TTrackForm::~TTrackForm() = default;

graphs::TZQDragDropGraphs* TTrackForm::CreateGraphWindow(ui::TPanel* Panel) {
  auto* g = new graphs::TZQDragDropGraphs(this);
  g->PanelList->Hide();
  g->SplitterBasic->Hide();
  g->ScaleFactors = false;
  g->AutoScaleX = false;
  g->AutoScaleY = false;
  g->ManualScaleX = 0;
  g->ManualScaleY = 0;
  // Either axis may be absent, hence the tests. The starting range of -2 to 2 is in the plotted
  // scale, which is the stored values times 1000.
  if (g->YAxis) {
    g->YAxis->SetMin(-2);
    g->YAxis->SetMax(2);
  }
  if (g->XAxis) g->XAxis->SetMax(500);
  g->SetDimMarkOrdinate(Str(10144));
  g->SetDimMarkAbscissa(Str(10145));
  // The options object may not exist. The panel is locked when dropping graphs is switched off, so
  // the flag goes in negated.
  if (sim::SimulatorOptions) g->SetPanelLocked(!sim::SimulatorOptions->DropDownGraph);
  g->ExportGraphField(Panel);
  return g;
}

void TTrackForm::BuildControls() {
  // ---- the resultant profile
  gbResult = NewControl<ui::TGroupBox>(this, this, "gbResult");
  gbResult->SetCaption("Результирующий профиль");
  gbResult->SetAlign(ui::alTop);
  gbResult->SetHeight(286);
  // The aligned controls would cover the group boxes' titles: each group
  // shows its title in a strip of its own at the top.
  auto titleRoom = [this](ui::TGroupBox* Group, const std::string& Name) {
    auto* p = NewControl<ui::TPanel>(this, Group, Name);
    p->SetBevelOuter(ui::bvNone);
    p->SetCaption("");
    p->SetAlign(ui::alTop);
    p->SetHeight(18);
    auto* l = Label(this, p, Group->Caption(), 6, -2, 400);
    l->SetName(Name + "Caption");
  };
  titleRoom(gbResult, "pResultTitle");
  auto* pResultTop = NewControl<ui::TPanel>(this, gbResult, "pResultTop");
  pResultTop->SetBevelOuter(ui::bvNone);
  pResultTop->SetCaption("");
  pResultTop->SetAlign(ui::alTop);
  // Top 20 lies under the 18 pixels of the title strip, so the strip stays above this panel among
  // the top-aligned controls.
  pResultTop->SetTop(20);
  pResultTop->SetHeight(30);
  lbProfileLength = Label(this, pResultTop, "Длина", 6, 4, 110);
  edProfileLength = Edit(this, pResultTop, "edProfileLength", 120, 4, 70);
  lbStep = Label(this, pResultTop, "Шаг", 200, 4, 40);
  edStep = Edit(this, pResultTop, "edStep", 244, 4, 60);
  edStep->SetText("0.1");
  edStep->SetEnabled(false);
  btnSaveResult = Button(this, pResultTop, "btnSaveResult", "Сохранить", "Сохранить отдельный профиль в файл", 316,
                         3, 110);
  btnSaveResult->Tag = 1;
  btnResultClear = Button(this, pResultTop, "btnResultClear", "Удалить профиль", "Удалить профиль", 432, 3, 140);
  cbDivide2Pi = NewControl<ui::TCheckBox>(this, pResultTop, "cbDivide2Pi");
  cbDivide2Pi->SetCaption("Делить на 2pi");
  cbDivide2Pi->SetBounds(590, 6, 130, 20);
  cbDivide2Pi->SetChecked(DivideBy2Pi);
  cbDivide2Pi->Hide();
  lvProfiles = NewControl<ui::TListView>(this, gbResult, "lvProfiles");
  lvProfiles->SetAlign(ui::alLeft);
  lvProfiles->SetWidth(300);
  lvProfiles->AddColumn("Составляющие профиля", 280);
  lvProfiles->Checkboxes = true;
  lvProfiles->SetMultiSelect(true);
  lvProfiles->ShowHint = true;
  pResultGraph = NewControl<ui::TPanel>(this, gbResult, "pResultGraph");
  pResultGraph->SetBevelOuter(ui::bvNone);
  pResultGraph->SetCaption("");
  pResultGraph->SetAlign(ui::alClient);

  Splitter = NewControl<ui::TSplitter>(this, this, "Splitter");
  Splitter->SetAlign(ui::alTop);
  Splitter->SetTop(275);
  Splitter->SetHeight(4);

  // ---- the separate profile
  gbSeparate = NewControl<ui::TGroupBox>(this, this, "gbSeparate");
  gbSeparate->SetCaption("Отдельный профиль");
  gbSeparate->SetAlign(ui::alClient);
  titleRoom(gbSeparate, "pSeparateTitle");
  pSeparateTop = NewControl<ui::TPanel>(this, gbSeparate, "pSeparateTop");
  pSeparateTop->SetBevelOuter(ui::bvNone);
  pSeparateTop->SetCaption("");
  pSeparateTop->SetAlign(ui::alTop);
  pSeparateTop->SetTop(20);
  pSeparateTop->SetHeight(30);
  lbMultiplier = Label(this, pSeparateTop, "Множитель", 6, 4, 80);
  edMultiplier = Edit(this, pSeparateTop, "edMultiplier", 90, 4, 60);
  edMultiplier->SetHint("Умножить на число при пересылке в результирующий профиль");
  edMultiplier->ShowHint = true;
  cbAutoCorrect = NewControl<ui::TCheckBox>(this, pSeparateTop, "cbAutoCorrect");
  cbAutoCorrect->SetCaption("Автокоррекция длины");
  cbAutoCorrect->SetBounds(160, 6, 180, 20);
  cbAutoCorrect->SetChecked(true);
  btnSavePage = Button(this, pSeparateTop, "btnSavePage", "Сохранить", "Сохранить отдельный профиль в файл", 346, 3,
                       110);
  btnSavePage->Tag = 2;
  btnClearPage = Button(this, pSeparateTop, "btnClearPage", "Удалить профиль", "Удалить профиль", 462, 3, 140);
  btnAdd = Button(this, pSeparateTop, "btnAdd", "Добавить", "Добавить текущую неровность к результирующей неровности",
                  608, 3, 110);
  // Stays off until a page has samples; PageChanged and the generating methods switch it on.
  btnAdd->SetEnabled(false);

  pRight = NewControl<ui::TPanel>(this, gbSeparate, "pRight");
  pRight->SetBevelOuter(ui::bvNone);
  pRight->SetCaption("");
  pRight->SetAlign(ui::alRight);
  pRight->SetWidth(520);
  pStartFinish = NewControl<ui::TPanel>(this, pRight, "pStartFinish");
  pStartFinish->SetBevelOuter(ui::bvNone);
  pStartFinish->SetCaption("");
  pStartFinish->SetAlign(ui::alTop);
  pStartFinish->SetHeight(30);
  lbStart = Label(this, pStartFinish, "Начало", 6, 4, 60);
  edStart = Edit(this, pStartFinish, "edStart", 70, 4, 80);
  edStart->Tag = 1;
  lbFinish = Label(this, pStartFinish, "Конец", 170, 4, 50);
  edFinish = Edit(this, pStartFinish, "edFinish", 224, 4, 80);
  edFinish->Tag = 2;
  pcCurrentProfile = NewControl<ui::TPageControl>(this, pRight, "pcCurrentProfile");
  pcCurrentProfile->SetAlign(ui::alClient);
  // The pages are added in the order of the tp constants. The active page's index goes straight
  // into Generator.Pages, so a page inserted or moved here would shift the others onto wrong
  // realizations.
  tsFormula = pcCurrentProfile->AddPage("По формуле");
  tsFormula->HelpContext = 9006;
  tsPoints = pcCurrentProfile->AddPage("По точкам");
  tsPoints->HelpContext = 9009;
  tsFile = pcCurrentProfile->AddPage("Из файла");
  tsFile->HelpContext = 9008;
  tsBump = pcCurrentProfile->AddPage("Просадка");
  tsBump->HelpContext = 9007;
  tsSpectrum = pcCurrentProfile->AddPage("Спектр");
  tsSpectrum->HelpContext = 9010;
  tsTrack = pcCurrentProfile->AddPage("Колея");
  tsISO = pcCurrentProfile->AddPage("ISO...");

  pLeft = NewControl<ui::TPanel>(this, gbSeparate, "pLeft");
  pLeft->SetBevelOuter(ui::bvNone);
  pLeft->SetCaption("");
  pLeft->SetAlign(ui::alClient);
  rgOutput = Radio(this, pLeft, "rgOutput", "Выходная реализация", {"Первая / Левая", "Вторая / Правая"}, 0, 0, 300,
                   44, 2);
  rgOutput->SetAlign(ui::alBottom);
  pGraph = NewControl<ui::TPanel>(this, pLeft, "pGraph");
  pGraph->SetBevelOuter(ui::bvNone);
  pGraph->SetCaption("");
  pGraph->SetAlign(ui::alClient);

  GrWindow = CreateGraphWindow(pGraph);
  GrWindowResult = CreateGraphWindow(pResultGraph);

  // ---- formula page
  Label(this, tsFormula, "Функция вида F(x).", 8, 6, 300);
  lbFormula1 = Label(this, tsFormula, "Пример:  0.5*(1-cos(x/12))", 8, 26, 300);
  lbExamples = Label(this, tsFormula, "Примеры неровностей:", 8, 50, 170);
  cbStandardExpr = NewControl<ui::TComboBox>(this, tsFormula, "cbStandardExpr");
  cbStandardExpr->SetBounds(180, 50, 300, 22);
  // Item i is StandardFormulas[i]; the change handler indexes the table with the chosen item.
  for (const auto& f : StandardFormulas) cbStandardExpr->Items().Add(f.Caption);
  cbStandardExpr->SetItemIndex(-1);
  lbFunction = Label(this, tsFormula, "Функция неровности:", 8, 80, 170);
  edFormula = Edit(this, tsFormula, "edFormula", 180, 80, 260);
  lbMM = Label(this, tsFormula, "мм", 446, 80, 30);
  btnFormula = Button(this, tsFormula, "btnFormula", "Сформировать", "", 180, 112, 130);
  lbFormula2 = lbFormula1;

  // ---- points, file and bump pages
  Label(this, tsPoints, "Точки:", 8, 8, 60);
  cePoints = NewControl<ui::TComboEdit>(this, tsPoints, "cePoints");
  cePoints->SetBounds(80, 8, 260, 22);
  SwallowKeys(cePoints);
  Label(this, tsFile, "Имя файла с профилем:", 8, 8, 200);
  fnOpenProfile = NewControl<ui::TComboEdit>(this, tsFile, "fnOpenProfile");
  fnOpenProfile->SetBounds(8, 30, 470, 22);
  SwallowKeys(fnOpenProfile);
  lbBump = Label(this, tsBump, "Просадка: 0.5*a*(1-cos(2*pi*x/L)) мм, a задаётся множителем", 8, 8, 480);
  btnSingleCos = Button(this, tsBump, "btnSingleCos", "Сформировать", "", 8, 36, 130);

  // Has to run before the events are attached below: edLmin, edLmax, the two maglev edits,
  // edFRAFactor and seHarmonics1 are created in it and would still be null.
  BuildSpectrumPage();

  // ---- track page
  Label(this, tsTrack, "Спектр полусуммы", 8, 8, 160);
  ceSpectrumPlus = NewControl<ui::TComboEdit>(this, tsTrack, "ceSpectrumPlus");
  ceSpectrumPlus->SetBounds(180, 8, 260, 22);
  SwallowKeys(ceSpectrumPlus);
  Label(this, tsTrack, "Спектр полуразности", 8, 38, 170);
  ceSpectrumMinus = NewControl<ui::TComboEdit>(this, tsTrack, "ceSpectrumMinus");
  ceSpectrumMinus->SetBounds(180, 38, 260, 22);
  SwallowKeys(ceSpectrumMinus);
  Label(this, tsTrack, "Число гармоник", 8, 70, 160);
  seHarmonics2 = NewControl<ui::TRxSpinEdit>(this, tsTrack, "seHarmonics2");
  seHarmonics2->SetBounds(180, 70, 90, 22);
  seHarmonics2->SetIncrement(10);
  // The synthesis refuses fewer than two harmonics, since the band is divided into steps between
  // them.
  seHarmonics2->SetMinValue(2);
  seHarmonics2->SetMaxValue(1000000);
  cbCircular2 = NewControl<ui::TCheckBox>(this, tsTrack, "cbCircular2");
  cbCircular2->SetCaption("Круговая частота");
  cbCircular2->SetBounds(8, 100, 200, 20);
  cbCircular2->SetChecked(true);
  {
    std::string h = CircularHint;
    h.back() = ',';
    cbCircular2->SetHint(h);
    cbCircular2->ShowHint = true;
  }
  btnGenerateTrack = Button(this, tsTrack, "btnGenerateTrack", "Сформировать", "", 8, 130, 130);

  // ---- popup of the list
  PopupMenu1 = new ui::TPopupMenu(this);
  auto item = [this](const std::string& Caption, int Tag) {
    auto* m = new ui::TMenuItem(this);
    m->SetCaption(Caption);
    m->Tag = Tag;
    PopupMenu1->Items()->Add(m);
    return m;
  };
  miDelete = item("Удалить выделенные", 0);
  miClear = item("Очистить", 1);
  miHideAll = item("Скрыть все", 2);
  miShowAll = item("Показать все", 3);
  // Each item has a handler of its own that passes a literal number, so sharing Tag 3 with the
  // item above does not mix the two up.
  miSaveSelected = item("Сохранить выделенную реализацию", 3);
  miSaveGroup = item("Сохранить группу неровностей *.tig", 4);
  miEstimate = item("Оценка неровностей...", 5);
  miEstimate->SetVisible(false);
  lvProfiles->SetPopupMenu(PopupMenu1);
  PopupMenu1->OnPopup = [this](TObject*) { PopupMenuChange(); };
  miDelete->OnClick = [this](TObject*) { DeleteSelected(); };
  miClear->OnClick = [this](TObject*) { ClearResult(); };
  miHideAll->OnClick = [this](TObject*) { ShowAllComponents(false); };
  miShowAll->OnClick = [this](TObject*) { ShowAllComponents(true); };
  miSaveSelected->OnClick = [this](TObject*) { SaveCommand(3); };
  miSaveGroup->OnClick = [this](TObject*) { SaveCommand(4); };

  // ---- events
  OnCommit(edStart, [this] { CommitStartFinish(1); });
  OnCommit(edFinish, [this] { CommitStartFinish(2); });
  OnCommit(edMultiplier, [this] { CommitMultiplier(); });
  OnCommit(edProfileLength, [this] { CommitProfileLength(); });
  // The step is committed on leaving the edit; Enter does nothing here, unlike in the edits around
  // it.
  edStep->OnExit = [this](TObject*) { CommitStep(); };
  OnCommit(edLmin, [this] { CommitLimit(edLmin); });
  OnCommit(edLmax, [this] { CommitLimit(edLmax); });
  OnCommit(edMaglevA, [this] { CommitMaglev(0); });
  edMaglevM->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) {
    if (Key == KeyReturn) CommitMaglev(1);
  };
  OnCommit(edFRAFactor, [this] { CommitFRAFactor(); });
  OnCommit(seHarmonics1, [this] { SetNHarmonics1(seHarmonics1->AsInteger()); });
  OnCommit(seHarmonics2, [this] { SetNHarmonics2(seHarmonics2->AsInteger()); });
  pcCurrentProfile->OnChange = [this](TObject*) { PageChanged(); };
  rgOutput->OnClick = [this](TObject*) {
    Generator.OutputRail = rgOutput->ItemIndex();
    // Both rails must have samples before the graph switches. The view is not reset, so left and
    // right can be compared at the same zoom.
    if (!Generator.Pages[tpTrack].Track.empty() && !Generator.Pages[tpTrack2].Track.empty())
      SetCurrentTrack(&Generator.Pages[Generator.OutputRail == 1 ? tpTrack2 : tpTrack], false);
  };
  btnAdd->OnClick = [this](TObject*) { AddToResult(true); };
  btnClearPage->OnClick = [this](TObject*) { ClearPage(); };
  btnSavePage->OnClick = [this](TObject*) { SaveCommand(2); };
  btnSaveResult->OnClick = [this](TObject*) { SaveCommand(1); };
  btnResultClear->OnClick = [this](TObject*) { ClearResult(); };
  // DivideBy2Pi is a variable of the module, not a setting of this generator, so a change here
  // counts for other syntheses in the program too.
  cbDivide2Pi->OnClick = [this](TObject*) { DivideBy2Pi = cbDivide2Pi->Checked(); };
  lvProfiles->OnClick = [this](TObject*) { ListChanged(); };
  // Clicks and selection changes both end in ListChanged, which redraws the sum only when a check
  // mark has changed.
  lvProfiles->OnSelectItem = [this](TObject*, ui::TListItem*, bool) { ListChanged(); };
  lvProfiles->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) {
    if (Key == KeyDelete) DeleteSelected();
  };
  lvProfiles->OnMouseMove = [this](TObject*, ui::TShiftState, int X, int Y) {
    // The row under the pointer (none over free space).
    QTreeWidget* tree = lvProfiles->Tree();
    // QTreeWidget::itemAt expects viewport coordinates, which differ from the tree's own by the
    // header and frame.
    const QPoint at = tree->viewport()->mapFrom(tree, QPoint(X, Y));
    int row = -1;
    if (QTreeWidgetItem* item = tree->itemAt(at))
      for (int i = 0; i < lvProfiles->ItemCount(); ++i)
        if (lvProfiles->Items(i)->QtItem() == item) row = i;
    // A hint on screen goes when the pointer moves to another row.
    if (row != fHintRow) {
      fHintRow = row;
      QToolTip::hideText();
    }
    // The row is checked against the generator's list and not the view, because the caption is
    // read from there.
    lvProfiles->SetHint(row >= 0 && row < int(Generator.ResultProfile.size())
                            ? Generator.ResultProfile[size_t(row)]->Caption
                            : std::string());
  };
  // The hint carries the whole formula when it is longer than the edit.
  edFormula->OnChange = [this](TObject*) { edFormula->SetHint(edFormula->Text()); };
  OnCommit(edFormula, [this] { GenerateFormula(); });
  btnFormula->OnClick = [this](TObject*) { GenerateFormula(); };
  cbStandardExpr->OnChange = [this](TObject*) {
    const int i = cbStandardExpr->ItemIndex();
    if (i < 0) {
      cbStandardExpr->SetText("");
      return;
    }
    // The example's range is put into the edits and committed before the formula, so that it is
    // stored in the page by the time the new text is sampled. On the formula page a commit that
    // changes the range already samples once with the old text.
    edStart->SetText(General(StandardFormulas[i].Start, 6));
    edFinish->SetText(General(StandardFormulas[i].Finish, 6));
    CommitStartFinish(1);
    CommitStartFinish(2);
    edFormula->SetText(StandardFormulas[i].Formula);
    GenerateFormula();
  };
  btnSingleCos->OnClick = [this](TObject*) { GenerateBump(); };
  cePoints->OnButtonClick = [this](TObject*) {
    EditCurveBox(Generator.PointProfile, {Str(10144), Str(10145), " - " + Caption()}, cePoints, [this] {
      // Runs after the editor was accepted. The range has to be in the points page before
      // SamplePointProfile samples the curve over it.
      ApplyStartFinish(Generator.Pages[tpPoints]);
      Generator.SamplePointProfile();
      SetCurrentTrack(&Generator.Pages[tpPoints], true);
      btnAdd->SetEnabled(Generator.AddEnabled);
      RefreshResultGraph(false);
    });
    cePoints->SetText(Str(746) + IntToStr(Generator.PointProfile.Count()));
  };
  fnOpenProfile->OnButtonClick = [this](TObject*) {
    std::string dir = FileInitialDir, name;
    // Nothing is loaded here; the load is done by the OnChange handler that watches this text.
    if (base::ShowFileDialog(dir, name, "*." + FileDefaultExt, 1, 0, "Неровности пути", FileFilter))
      fnOpenProfile->SetText((std::filesystem::path(dir) / name).string());
  };
  fnOpenProfile->OnChange = [this](TObject*) {
    const std::string f = fnOpenProfile->Text();
    std::error_code ec;
    // ClearPage empties this text, and that must not be taken for a file to load. The overload
    // with an error code reports a bad path as missing instead of throwing.
    if (f.empty() || !std::filesystem::exists(f, ec)) return;
    fnOpenProfile->SetHint(f);
    if (!Generator.LoadProfileFile(f)) return;
    // The range comes from the loaded file and replaces whatever the edits showed. A failed load
    // has returned before this, so the edits then stay as they were.
    edStart->SetText(General(Generator.Pages[tpFile].Start, 5));
    edFinish->SetText(General(Generator.Pages[tpFile].Finish, 5));
    RefreshResultGraph(false);
    SetCurrentTrack(&Generator.Pages[tpFile], true);
    btnAdd->SetEnabled(true);
  };
  ceSpectrumPlus->OnButtonClick = [this](TObject*) {
    // The last member, true, limits the editor to the curve types for spectra. The plots are
    // regenerated after an accepted edit alone.
    EditCurveBox(Generator.SpectrumPlusProfile, {Str(1124) + "²/(" + Str(10428) + ")", Str(10428), " - " + Str(1893), true},
                 ceSpectrumPlus, [this] { GenerateTrack(); });
  };
  ceSpectrumMinus->OnButtonClick = [this](TObject*) {
    EditCurveBox(Generator.SpectrumMinusProfile, {Str(1124) + "²/(" + Str(10428) + ")", Str(10428), " - " + Str(1894), true},
                 ceSpectrumMinus, [this] { GenerateTrack(); });
  };
  cbCircular2->OnClick = [this](TObject*) {
    // When the box already agrees with the generator nothing is recomputed, so a click event
    // without a change costs nothing.
    if (cbCircular2->Checked() == Generator.CircularFrequency2) return;
    Generator.CircularFrequency2 = cbCircular2->Checked();
    GenerateTrack();
  };
  btnGenerateTrack->OnClick = [this](TObject*) { GenerateTrack(); };
}

void TTrackForm::BuildSpectrumPage() {
  ui::TWinControl* p = tsSpectrum;
  // The item's position is stored as the spectrum type, so the order has to stay FRA, ERRI,
  // points, formula, matching the sc constants.
  rgSpectrum = Radio(this, p, "rgSpectrum", "Выбор спектра", {"FRA", "ERRI", "Точки", "Формула"}, 6, 4, 500, 44, 4);
  auto panel = [this, p](const std::string& Name, int Top, int Height) {
    auto* q = NewControl<ui::TPanel>(this, p, Name);
    q->SetBevelOuter(ui::bvNone);
    q->SetCaption("");
    q->SetBounds(6, Top, 500, Height);
    return q;
  };
  // The panels of the choices share the place below the choice.
  pPointsSpectrum = panel("pPointsSpectrum", 116, 60);
  Label(this, pPointsSpectrum, "Спектр", 0, 4, 60);
  ceSpectrum = NewControl<ui::TComboEdit>(this, pPointsSpectrum, "ceSpectrum");
  ceSpectrum->SetBounds(70, 4, 260, 22);
  SwallowKeys(ceSpectrum);
  cbCircular1 = NewControl<ui::TCheckBox>(this, pPointsSpectrum, "cbCircular1");
  cbCircular1->SetCaption("Круговая частота");
  cbCircular1->SetBounds(0, 32, 200, 20);
  cbCircular1->SetChecked(true);
  cbCircular1->SetHint(CircularHint);
  cbCircular1->ShowHint = true;

  pFRA = panel("pFRA", 116, 110);
  rgFRAClass = Radio(this, pFRA, "rgFRAClass", "Состояние", {"1", "2", "3", "4", "5", "6"}, 0, 0, 300, 48, 6);
  // The stored class counts from 0 while the captions count from 1: value 2 selects the item "3".
  rgFRAClass->SetItemIndex(Generator.Settings.FRAClass);
  rgFRAType = Radio(this, pFRA, "rgFRAType", "Тип", {"Z+", "Z-", "Y+", "Y-"}, 0, 54, 300, 48, 4);

  pERRI = panel("pERRI", 116, 110);
  rgERRICondition = Radio(this, pERRI, "rgERRICondition", "Состояние", {"Плохой", "Хороший"}, 0, 0, 300, 48, 2);
  rgERRICondition->SetItemIndex(Generator.Settings.ERRICondition);
  rgERRIType = Radio(this, pERRI, "rgERRIType", "Тип", {"Z+", "Z-", "Y"}, 0, 54, 300, 48, 3);

  pFormulaSpectrum = panel("pFormulaSpectrum", 116, 150);
  Label(this, pFormulaSpectrum, "Функция вида F(w).", 0, 0, 300);
  Label(this, pFormulaSpectrum, "Пример: 0.46E-6/(w^2*(w^2+0.7))", 0, 18, 320);
  Label(this, pFormulaSpectrum, "Примеры функций спектра:", 0, 40, 200);
  auto* cbSpectrumExamples = NewControl<ui::TComboBox>(this, pFormulaSpectrum, "cbSpectrumExamples");
  cbSpectrumExamples->SetBounds(204, 40, 280, 22);
  for (const auto& e : SpectrumExamples) cbSpectrumExamples->Items().Add(e.Caption);
  cbSpectrumExamples->SetItemIndex(-1);
  Label(this, pFormulaSpectrum, "Функция", 0, 70, 70);
  ceSpectrumExpr = NewControl<ui::TComboEdit>(this, pFormulaSpectrum, "ceSpectrumExpr");
  ceSpectrumExpr->SetBounds(80, 70, 400, 22);
  Label(this, pFormulaSpectrum, "Wmin:", 0, 98, 50);
  // The two frequency labels start empty; RefreshSpectrumExprLimits fills them from the wave
  // lengths.
  lbWmin = Label(this, pFormulaSpectrum, "", 54, 98, 150);
  Label(this, pFormulaSpectrum, "Wmax:", 210, 98, 50);
  lbWmax = Label(this, pFormulaSpectrum, "", 264, 98, 150);
  cbCircularExpr = NewControl<ui::TCheckBox>(this, pFormulaSpectrum, "cbCircularExpr");
  cbCircularExpr->SetCaption("Круговая частота");
  cbCircularExpr->SetBounds(0, 124, 200, 20);
  cbCircularExpr->SetChecked(true);
  cbCircularExpr->SetHint(CircularHint);
  cbCircularExpr->ShowHint = true;

  pMaglev = panel("pMaglev", 116, 30);
  Label(this, pMaglev, "A(m)", 0, 4, 40);
  edMaglevA = Edit(this, pMaglev, "edMaglevA", 44, 4, 100);
  edMaglevA->SetHint("Амплитуда спектра, м (0.15e-6 - 20e-6)");
  edMaglevA->ShowHint = true;
  edMaglevA->Tag = 0;
  Label(this, pMaglev, "m", 160, 4, 20);
  edMaglevM = Edit(this, pMaglev, "edMaglevM", 184, 4, 60);
  edMaglevM->SetHint("Показатель степени (1.5-2.5)");
  edMaglevM->ShowHint = true;
  edMaglevM->Tag = 1;

  pLimits = panel("pLimits", 230, 30);
  Label(this, pLimits, "Lmin", 0, 4, 40);
  edLmin = Edit(this, pLimits, "edLmin", 44, 4, 80);
  Label(this, pLimits, "Lmax", 140, 4, 40);
  edLmax = Edit(this, pLimits, "edLmax", 184, 4, 80);
  for (auto* e : {edLmin, edLmax}) {
    e->SetHint("Длина волны, м");
    e->ShowHint = true;
  }
  edCaption = Edit(this, pLimits, "edCaption", 300, 4, 120);
  // Though hidden, this edit is in use: it holds the name under which a spectrum profile enters
  // the result list. ReadSpectrumEdits and PageCaption read it, and BuildFourIrregularities writes
  // it.
  edCaption->Hide();

  pFRAFactor = panel("pFRAFactor", 262, 30);
  Label(this, pFRAFactor, "Множитель FRA", 0, 4, 130);
  edFRAFactor = Edit(this, pFRAFactor, "edFRAFactor", 134, 4, 80);
  edFRAFactor->SetHint("Умножить функцию спектральной плотности мощности FRA на данное число");
  edFRAFactor->ShowHint = true;

  auto* pHarm = pHarmonics = panel("pHarmonics", 52, 62);
  Label(this, pHarm, "Число гармоник", 0, 4, 130);
  seHarmonics1 = NewControl<ui::TRxSpinEdit>(this, pHarm, "seHarmonics1");
  seHarmonics1->SetBounds(134, 4, 90, 22);
  seHarmonics1->SetIncrement(10);
  seHarmonics1->SetMinValue(2);
  seHarmonics1->SetMaxValue(1000000);
  seHarmonics1->SetHint("При изменении нажмите Enter для обновления");
  seHarmonics1->ShowHint = true;
  btnGenerate = Button(this, pHarm, "btnGenerate", "Сформировать", "", 240, 3, 130);
  btnZYIrr = Button(this, pHarm, "btnZYIrr", "Сформировать горизонтальные и вертикальные неровности", "", 0, 32, 480);

  rgSpectrum->OnClick = [this](TObject*) {
    // The type has to be stored and the panels switched first. The refresh after it acts for the
    // formula choice alone, where it also evaluates the expression at once.
    SetSpectrumType(rgSpectrum->ItemIndex());
    RefreshSpectrumExprLimits();
  };
  btnGenerate->OnClick = [this](TObject*) { GenerateSpectrum(); };
  btnZYIrr->OnClick = [this](TObject*) { BuildFourIrregularities(); };
  rgFRAClass->OnClick = [this](TObject*) { Generator.Settings.FRAClass = rgFRAClass->ItemIndex(); };
  rgFRAType->OnClick = [this](TObject*) { Generator.Settings.FRAType = rgFRAType->ItemIndex(); };
  rgERRICondition->OnClick = [this](TObject*) {
    Generator.Settings.ERRICondition = rgERRICondition->ItemIndex();
    // A monorail uses this same group to choose levitation or guidance, so the index is stored for
    // both meanings and the vehicle kind decides which one counts.
    Generator.Settings.MaglevLevel = rgERRICondition->ItemIndex();
  };
  rgERRIType->OnClick = [this](TObject*) { Generator.Settings.ERRIType = rgERRIType->ItemIndex(); };
  ceSpectrum->OnButtonClick = [this](TObject*) {
    EditCurveBox(Generator.SpectrumProfile, {Str(1124) + "²/(" + Str(10428) + ")", Str(10428), " - " + Str(1900), true},
                 ceSpectrum, [this] { GenerateSpectrum(); });
  };
  ceSpectrumExpr->OnButtonClick = [this](TObject*) {
    // No box is passed, so the typed expression stays in its field while its curve is edited by
    // hand.
    EditCurveBox(Generator.SpectrumExprProfile, {Str(10144), Str(10145), " - " + Caption(), true}, nullptr,
                 [this] { GenerateSpectrum(); });
  };
  ceSpectrumExpr->OnChange = [this](TObject*) { ceSpectrumExpr->SetHint(ceSpectrumExpr->Text()); };
  // The expression is applied on Enter. Leaving the field does not apply it.
  ceSpectrumExpr->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) {
    if (Key == KeyReturn) ApplyExpression();
  };
  cbSpectrumExamples->OnChange = [this, cbSpectrumExamples](TObject*) {
    const int i = cbSpectrumExamples->ItemIndex();
    if (i < 0) {
      cbSpectrumExamples->SetText("");
      return;
    }
    CommitStartFinish(1);
    CommitStartFinish(2);
    ceSpectrumExpr->SetText(SpectrumExamples[i].Formula);
    cbSpectrumExamples->SetHint(SpectrumExamples[i].Caption);
    ApplyExpression();
  };
  cbCircular1->OnClick = [this](TObject*) {
    if (cbCircular1->Checked() == Generator.Settings.CircularFrequency) return;
    Generator.Settings.CircularFrequency = cbCircular1->Checked();
    GenerateSpectrum();
  };
  cbCircularExpr->OnClick = [this](TObject*) {
    if (cbCircularExpr->Checked() == Generator.Settings.CircularFrequencyExpr) return;
    Generator.Settings.CircularFrequencyExpr = cbCircularExpr->Checked();
    // The flag changes both the limits shown and the meaning of the frequency, so the refresh
    // recalculates the labels and applies the expression again.
    RefreshSpectrumExprLimits();
  };
}

// ---------------------------------------------------------------- properties

void TTrackForm::SetVehicleType(TVehicleTypeIrr Value) {
  Generator.VehicleType = Value;
  // The kind is kept in two places, in the generator and in the spectrum settings it computes
  // with. Both have to be set together.
  Generator.Settings.VehicleType = Value;
  const bool none = Value == vtiNone;
  switch (Value) {
    case vtiLoco:
      SetCaption(Str(2049) + " - " + Lower(Str(2050)));
      break;
    case vtiCar:
      SetCaption(Str(2049) + " - " + Lower(Str(2051)));
      break;
    case vtiMonorail:
      SetCaption(Str(2049) + " - " + Lower(Str(2052)));
      break;
    case vtiTrackedVehicle:
      SetCaption(Str(2049) + " - " + Lower(Str(2053)));
      break;
    case vtiNone:
      SetCaption(Str(2117));
      break;
  }
  // The file page's dialog: the kind's extension, filter and folder.
  if (Value == vtiLoco) {
    FileDefaultExt = "way";
    FileFilter = Str(502) + " (*.way)|*.way";
  } else if (none) {
    FileDefaultExt = "csv";
    FileFilter = Str(2118) + " (*.csv)|*.csv";
  } else {
    FileDefaultExt = "irr";
    FileFilter = Str(1115) + " (*.irr)|*.irr";
  }
  // Asked after the kind was stored above, since the folder belongs to the kind.
  FileInitialDir = Generator.KindFolder();
  edStep->SetEnabled(none);
  rgOutput->SetVisible(!none);
  rgSpectrum->SetVisible(!none);
  lbMM->SetVisible(!none);
  tsFile->SetTabVisible(!none);
  tsBump->SetTabVisible(!none);
  tsTrack->SetTabVisible(!none);
  if (none) {
    cbCircular1->SetChecked(true);
    cbCircular1->Hide();
    lvProfiles->ClearColumns();
    lvProfiles->AddColumn(Str(2122), 280);
    lbProfileLength->SetCaption(Str(2124));
    lbFormula1->SetCaption(Str(2119));
    lbExamples->SetCaption(Str(2120));
    rgSpectrum->SetItemIndex(scPoints);
    SetSpectrumType(scPoints);
    // Without the choice group the points spectrum moves up.
    pHarmonics->SetTop(4);
    // The row with the harmonics and btnGenerate fits into 32 pixels. btnZYIrr starts at 32 and is
    // cut off, which does no harm because SetSpectrumType shows it for vtiLoco alone.
    pHarmonics->SetHeight(32);
    pPointsSpectrum->SetTop(40);
    SetHeight(600);
  }
  if (Value == vtiMonorail) {
    // The first two items change their meaning for a monorail, while points and formula keep
    // positions 2 and 3, so scPoints and scFormula still hold.
    rgSpectrum->Items().Clear();
    for (const char* s : {"Shanghai", "A/w^m", "Точки", "Формула"}) rgSpectrum->Items().Add(s);
    rgSpectrum->SetItemIndex(0);
    SetSpectrumType(0);
    RefreshSpectrumExprLimits();
    rgERRIType->Hide();
    rgERRICondition->SetCaption("Level");
    rgERRICondition->Items().Clear();
    rgERRICondition->Items().Add("Levitation");
    rgERRICondition->Items().Add("Guidance");
    rgERRICondition->SetItemIndex(0);
  }
  tsSpectrum->SetTabVisible(Value != vtiCar);
  SetResultAxisCaptions();
  tsISO->SetTabVisible(Value == vtiCar || Value == vtiMonorail);
  if (none || Value == vtiMonorail) pcCurrentProfile->SetActivePage(tsSpectrum);
  // The page in front may just have lost its tab. The formula page is the fallback because its tab
  // is not hidden for any kind.
  if (pcCurrentProfile->ActivePage() && !pcCurrentProfile->ActivePage()->TabVisible())
    pcCurrentProfile->SetActivePage(tsFormula);
  // Called here directly, so the graph, the edits and the buttons follow whichever page ended up
  // in front.
  PageChanged();
}

// Stores the choice and shows the panels that belong to it for the current kind. With s = 2 none
// of the conditions below depends on the kind, so the constructor may call this before
// SetVehicleType. For the other choices the kind has to be set first.
void TTrackForm::SetSpectrumType(int s) {
  Generator.Settings.SpectrumType = s;
  const TVehicleTypeIrr k = VehicleType();
  const bool mono = k == vtiMonorail, loco = k == vtiLoco;
  tsSpectrum->HelpContext = s == 0 ? 9012 : s == 1 ? 9013 : s == 2 ? 9011 : 9014;
  if ((s == 0 || s == 1) && mono) tsSpectrum->HelpContext = 16003;
  pPointsSpectrum->SetVisible(s == 2);
  pFormulaSpectrum->SetVisible(s == 3);
  // For a monorail the first choice takes over the ERRI panel, whose condition group then selects
  // the level.
  pERRI->SetVisible((s == 1 && loco) || (s == 0 && mono));
  pFRA->SetVisible(s == 0 && loco);
  // A points spectrum brings its own band with its first and last node, so Lmin and Lmax are not
  // asked for there, nor for the monorail's first choice.
  pLimits->SetVisible(!(s == 2 || (s == 0 && mono)));
  btnZYIrr->SetVisible((s == 0 || s == 1) && loco);
  pMaglev->SetVisible(s == 1 && mono);
  pFRAFactor->SetVisible(s == 0 && !mono);
}

void TTrackForm::SetNHarmonics1(int N) {
  if (N == Generator.Settings.NHarmonics) return;
  Generator.Settings.NHarmonics = N;
  // The new number is stored in either case. The profile is synthesised again at once when the
  // spectrum curve has more than two nodes; otherwise the number waits for the next generation.
  if (Generator.SpectrumProfile.Count() > 2) GenerateSpectrum();
}

void TTrackForm::SetNHarmonics2(int N) {
  if (N == Generator.NHarmonics2) return;
  Generator.NHarmonics2 = N;
  // The track needs both spectra, so both curves must have more than two nodes before a new number
  // of harmonics regenerates it.
  if (Generator.SpectrumPlusProfile.Count() > 2 && Generator.SpectrumMinusProfile.Count() > 2) GenerateTrack();
}

// ---------------------------------------------------------------- the separate profile

int TTrackForm::ActivePage() const { return pcCurrentProfile->ActivePageIndex(); }

void TTrackForm::SetActivePage(int Page) {
  pcCurrentProfile->SetActivePageIndex(Page);
  // The page index was set by code, so the refresh is called explicitly and does not depend on the
  // control's change event.
  PageChanged();
}

// Gives a valid reference for whatever index comes in: -1, when no page is active, becomes page 0,
// and an index past the end becomes the last realization.
TTrackRealization& TTrackForm::PageRealization(int Page) {
  // The ISO page shows the second rail.
  return Generator.Pages[std::clamp(Page, 0, TrackPageCount - 1)];
}

// Replaces the content of the separate profile's graph with one curve. A null R, or one without
// samples, leaves an empty curve in the graph. With NeedSetFullView false the user's zoom is kept.
void TTrackForm::SetCurrentTrack(TTrackRealization* R, bool NeedSetFullView) {
  GrWindow->BeginUpdate();
  GrWindow->Clear();
  auto* v = new graphs::TCustomGraphVar;
  v->SetColor(ui::clBlue);
  v->SetStatic(true);
  if (R) {
    TSingleArray x, y;
    x.reserve(R->Track.size());
    y.reserve(R->Track.size());
    for (size_t i = 0; i < R->Track.size(); ++i) {
      // The abscissa is the distance from the realization's first sample: sample 10 at step 0.1 is
      // drawn at 1. Multiplying by the index in double keeps rounding from building up along the
      // profile.
      x.push_back(float(double(i) * R->Step));
      // The plot shows thousandths of the stored unit, so a sample of 0.004 appears as 4.
      y.push_back(R->Track[i] * 1000.0f);
    }
    v->AddValuesFromArray(x, y);
  }
  GrWindow->AddGraphVar(v, false);
  GrWindow->Refresh();
  if (NeedSetFullView) GrWindow->SetFullView(false);
  GrWindow->EndUpDate();
  fCurrentTrack = R;
  const int page = ActivePage();
  // The flag is recorded for the page in front, whatever R is, so a caller should check that its
  // own page is active. CommitStartFinish reads the bump page's flag to decide whether there is a
  // bump to rebuild.
  if (page >= 0 && page < TrackPageCount) fPlotExists[page] = R && R->Track.size() >= 2;
}

void TTrackForm::ShowPageValues(const TTrackRealization& R) {
  // The texts are rounded to six digits, so committing them unchanged may give a slightly
  // different number; CommitStartFinish allows for that.
  edStart->SetText(General(R.Start, 6));
  edFinish->SetText(General(R.Finish, 6));
  edMultiplier->SetText(General(R.Multiplier, 4));
}

void TTrackForm::PageChanged() {
  const int page = ActivePage();
  // No page is active, so there is nothing to show and no valid index for what follows.
  if (page < 0) return;
  TTrackRealization& r = PageRealization(page);
  SetCurrentTrack(&r, true);
  ShowPageValues(r);
  btnAdd->SetEnabled(!r.Track.empty());
  // The choice of rail matters on the two pages that hold rails, and a window without a vehicle
  // kind does not have it at all.
  rgOutput->SetVisible(VehicleType() != vtiNone && (page == tpTrack || page == tpTrack2));
}

// Takes the range from the edits without messages, redrawing or rewriting the texts, for use just
// before a computation. A text that is not a number leaves the old value.
void TTrackForm::ApplyStartFinish(TTrackRealization& R) {
  double v;
  if (ParseNumber(edStart->Text(), v)) R.Start = std::max(0.0, v);
  if (ParseNumber(edFinish->Text(), v)) R.Finish = v;
  // A start beyond the finish moves the finish: 600 and 500 give a range of 600 to 1100.
  if (R.Start > R.Finish) R.Finish = R.Start + 500;
}

// Takes one of the two edits (Tag 1 the start, otherwise the finish) into the active page and
// rebuilds what depends on it. False means that the text was not a number and the edit has the
// focus again; an unchanged value counts as success.
bool TTrackForm::CommitStartFinish(int Tag) {
  ui::TEdit* e = Tag == 1 ? edStart : edFinish;
  double v;
  if (!ParseNumber(e->Text(), v)) {
    base::ShowSimulationError(1, e->Text(), 1);
    if (e->CanFocus()) e->SetFocus();
    return false;
  }
  const int page = ActivePage();
  TTrackRealization& r = PageRealization(page);
  double& field = Tag == 1 ? r.Start : r.Finish;
  // Differences of up to 0.9 of a step are ignored. At step 0.1 a start of 20 stays when 20.05 is
  // typed and changes when 20.1 is. This also absorbs the rounding of the shown text, so merely
  // leaving the edit does not regenerate the profile.
  if (!(std::fabs(v - field) > 0.9 * r.Step)) return true;
  field = v;
  if (r.Start < 0) r.Start = 0;
  // This holds for both edits: a finish typed below the start is replaced by the start plus 500 as
  // well, and the edit is rewritten to show it.
  if (r.Start > r.Finish) {
    r.Finish = r.Start + 500;
    edFinish->SetText(General(r.Finish, 6));
  }
  // The two rails share one range and multiplier, so a change on one is copied to the other.
  // AssignParameters leaves the samples alone.
  if (page == tpTrack) Generator.Pages[tpTrack2].AssignParameters(r);
  if (page == tpTrack2) Generator.Pages[tpTrack].AssignParameters(r);
  // Tells GenerateBump that it is called from here. Without the flag it would commit the edits
  // again from inside this commit. It has to be cleared after the switch, before any later press
  // of the button.
  Generator.RefreshMode = true;
  switch (page) {
    case tpFormula:
      GenerateFormula();
      break;
    case tpBump:
      // A bump is rebuilt if one was already made; typing a range on an empty page does not create
      // one.
      if (fPlotExists[tpBump]) GenerateBump();
      break;
    case tpSpectrum:
      GenerateSpectrum();
      break;
    case tpTrack:
      GenerateTrack();
      break;
    // The points and file pages keep their samples here, and just the stored range changes.
    default:
      break;
  }
  Generator.RefreshMode = false;
  RefreshResultGraph(false);
  return true;
}

bool TTrackForm::CommitMultiplier() {
  double v;
  if (!ParseNumber(edMultiplier->Text(), v)) {
    base::ShowSimulationError(1, edMultiplier->Text(), 1);
    if (edMultiplier->CanFocus()) edMultiplier->SetFocus();
    return false;
  }
  TTrackRealization& r = PageRealization(ActivePage());
  // The field is a float, so the typed number is converted before it is compared. 0.1 as a double
  // would differ from the stored 0.1f each time and cause a needless redraw.
  if (r.Multiplier == float(v)) return true;
  r.Multiplier = float(v);
  PageChanged();
  RefreshResultGraph(false);
  return true;
}

// Checks the text and stores nothing: the limits are read from the edits by ReadSpectrumEdits when
// a spectrum is computed.
bool TTrackForm::CommitLimit(ui::TEdit* E) {
  double v;
  if (ParseNumber(E->Text(), v)) return true;
  base::ShowProgramMessage(Str(411), base::mtError, {base::mbOK}, 0, false);
  if (E->CanFocus()) E->SetFocus();
  return false;
}

bool TTrackForm::CommitMaglev(int Tag) {
  ui::TEdit* e = Tag == 0 ? edMaglevA : edMaglevM;
  double v;
  if (ParseNumber(e->Text(), v)) {
    (Tag == 0 ? Generator.Settings.MagLevA : Generator.Settings.MaglevM) = std::fabs(v);
    return true;
  }
  base::ShowProgramMessage(Str(682), base::mtInformation, {base::mbOK}, 0, false);
  // The edit goes back to the value still in force, so the text and the setting do not drift apart
  // after a refusal.
  e->SetText(Tag == 0 ? General(Generator.Settings.MagLevA, 6) : FloatToStrFixed(Generator.Settings.MaglevM, 2));
  return false;
}

bool TTrackForm::CommitFRAFactor() {
  double v;
  // A factor that is not above zero gives densities without meaning: it is
  // refused as a text that is no number is, and the old factor stays.
  if (!ParseNumber(edFRAFactor->Text(), v) || !(v > 0)) {
    base::ShowSimulationError(1, edFRAFactor->Text(), 1);
    if (edFRAFactor->CanFocus()) edFRAFactor->SetFocus();
    return false;
  }
  Generator.Settings.FRAFactor = v;
  return true;
}

bool TTrackForm::CommitStep() {
  double v;
  // The bound lies a hair above 0.001, so 0.001 itself is refused. Accepted steps above 0.2 are
  // cut to 0.2, and a refused text becomes 0.1.
  if (!ParseNumber(edStep->Text(), v) || v < 0.0010000000001) {
    base::ShowProgramMessage(Str(895), base::mtError, {base::mbOK}, 0, false);
    edStep->SetText("0.1");
    if (edStep->CanFocus()) edStep->SetFocus();
    return false;
  }
  if (v > 0.2) edStep->SetText("0.2");
  return true;
}

void TTrackForm::ClearPage() {
  TTrackRealization& r = PageRealization(ActivePage());
  // The samples go, while the range and multiplier of the page remain for the next generation.
  r.Track.clear();
  btnAdd->SetEnabled(false);
  SetCurrentTrack(&r, true);
  // An empty name makes the box's change handler return at once. The same file can then be picked
  // again as a new text.
  fnOpenProfile->SetText("");
  if (ActivePage() >= 0) fPlotExists[ActivePage()] = false;
}

// Brings the settings up to date with the edits before a computation. An unreadable limit goes on
// as 0.001 and does not keep its former value, in contrast to the start and finish, which do.
void TTrackForm::ReadSpectrumEdits() {
  double v;
  Generator.Settings.Lmin = ParseNumber(edLmin->Text(), v) ? v : 0.001;
  Generator.Settings.Lmax = ParseNumber(edLmax->Text(), v) ? v : 0.001;
  Generator.SpectrumCaption = edCaption->Text();
  ApplyStartFinish(Generator.Pages[tpSpectrum]);
}

// Computes the spectrum page from the current edits and settings. The edits are read first because
// the limits are not stored when they are committed. The wait indicator is local, so it exists for
// the length of this call.
void TTrackForm::GenerateSpectrum() {
  ReadSpectrumEdits();
  TWaitWindowIndicator wait;
  Generator.ComputeSpectrumPage(&wait);
  // With another page in front its graph must stay, and SetCurrentTrack would also record the plot
  // under that page.
  if (ActivePage() == tpSpectrum) SetCurrentTrack(&Generator.Pages[tpSpectrum], true);
  btnAdd->SetEnabled(Generator.AddEnabled);
  RefreshResultGraph(false);
}

void TTrackForm::GenerateTrack() {
  // Pending events are handled before the long computation, so the window is painted first. Other
  // handlers of the form may run inside this call, so state should be read after it.
  ui::Application().ProcessMessages();
  TWaitWindowIndicator wait;
  Generator.OutputRail = rgOutput->ItemIndex();
  Generator.ComputeFromPlusMinusSpectrum(&wait);
  if (ActivePage() == tpTrack || ActivePage() == tpTrack2)
    SetCurrentTrack(&Generator.Pages[Generator.OutputRail == 1 ? tpTrack2 : tpTrack], true);
  // A track is usable with both rails present, so both are tested here in place of the generator's
  // single flag.
  btnAdd->SetEnabled(!Generator.Pages[tpTrack].Track.empty() && !Generator.Pages[tpTrack2].Track.empty());
  RefreshResultGraph(true);
}

void TTrackForm::GenerateFormula() {
  // The text goes to the generator as typed, and what came of it is read from AddEnabled below.
  Generator.ComputeFromFormula(tpFormula, edFormula->Text());
  btnAdd->SetEnabled(Generator.AddEnabled);
  if (ActivePage() == tpFormula) SetCurrentTrack(&Generator.Pages[tpFormula], true);
  RefreshResultGraph(false);
}

void TTrackForm::GenerateBump() {
  // When started by the button, the edits may hold an uncommitted range, so they are committed
  // first. When CommitStartFinish is the caller the range is already stored, and committing again
  // would nest the two methods.
  if (!Generator.RefreshMode) {
    CommitStartFinish(1);
    CommitStartFinish(2);
  }
  if (!Generator.BuildSingleBump()) {
    // A refused bump keeps the old graph and leads the user back to the range.
    if (edStart->CanFocus()) edStart->SetFocus();
    return;
  }
  btnAdd->SetEnabled(Generator.AddEnabled);
  if (ActivePage() == tpBump) SetCurrentTrack(&Generator.Pages[tpBump], true);
  RefreshResultGraph(false);
}

void TTrackForm::BuildFourIrregularities() {
  // Off while the profiles are built, so a second generation cannot be started from this button;
  // it is switched on again at the end.
  btnGenerate->SetEnabled(false);
  edMultiplier->SetText("1.0");
  // The page's multiplier is set to 1 through the normal commit before the profiles are built, so
  // the field and the edit agree.
  CommitMultiplier();
  ReadSpectrumEdits();
  TWaitWindowIndicator wait;
  // Has to be read before the build adds components. The view is fitted when the list was empty;
  // later additions leave the zoom alone.
  const bool first = Generator.ResultProfile.empty();
  if (Generator.BuildZYIrregularities(&wait)) {
    SyncList();
    RefreshResultGraph(first);
  }
  edCaption->SetText(Generator.SpectrumCaption);
  if (ActivePage() == tpSpectrum) SetCurrentTrack(&Generator.Pages[tpSpectrum], true);
  // The profiles built here are already in the result list, so the add button does not offer the
  // page once more.
  btnAdd->SetEnabled(false);
  btnGenerate->SetEnabled(true);
}

// Shows the frequency limits that follow from the wave lengths. For Lmin 1 and Lmax 300 the
// circular limits are 2π/300 = 0.020944 and 2π/1 = 6.2832; without the circular frequency they are
// 0.0033333 and 1.
void TTrackForm::RefreshSpectrumExprLimits() {
  if (rgSpectrum->ItemIndex() != scFormula) return;
  double lmin, lmax;
  if (!ParseNumber(edLmin->Text(), lmin)) lmin = 0.001;
  if (!ParseNumber(edLmax->Text(), lmax)) lmax = 0.001;
  const bool circular = Generator.Settings.CircularFrequencyExpr;
  const double c = circular ? 2 * M_PI : 1.0;
  const std::string unit = " " + Str(circular ? 115102 : 115101);
  // The longest wave gives the lowest frequency, so Lmax sets Wmin and Lmin sets Wmax.
  lbWmin->SetCaption(General(c / lmax, 5) + unit);
  lbWmax->SetCaption(General(c / lmin, 5) + unit);
  ApplyExpression();
}

void TTrackForm::ApplyExpression() {
  ReadSpectrumEdits();
  TWaitWindowIndicator wait;
  // The limits are passed as typed texts here, next to the numbers that ReadSpectrumEdits has just
  // stored.
  Generator.ApplySpectrumExpression(ceSpectrumExpr->Text(), edLmin->Text(), edLmax->Text(), &wait);
  if (ActivePage() == tpSpectrum) SetCurrentTrack(&Generator.Pages[tpSpectrum], true);
  // The generator's flag is not enough here: an expression can leave the page without samples, and
  // an empty profile must not be added.
  btnAdd->SetEnabled(Generator.AddEnabled && !Generator.Pages[tpSpectrum].Track.empty());
  RefreshResultGraph(false);
}

void TTrackForm::EditCurveBox(curves::TCustomContinuum& Curve, const TCurveEditCaptions& Captions, ui::TComboEdit* Box,
                              const std::function<void()>& After) {
  if (!EditCurve) return;
  // After a cancelled edit neither the node count nor the plots are touched, because After runs
  // for an accepted curve alone.
  if (!EditCurve(Curve, Captions)) return;
  if (Box) Box->SetText(Str(746) + IntToStr(Curve.Count()));
  After();
}

// ---------------------------------------------------------------- the resultant profile

std::string TTrackForm::PageCaption(int Page) const {
  switch (Page) {
    case tpFormula:
      return edFormula->Text();
    case tpPoints:
      return tsPoints->Caption();
    case tpFile:
      return fnOpenProfile->Text();
    case tpBump:
      return tsBump->Caption();
    case tpSpectrum:
      return edCaption->Text();
    default:
      // Both rail pages end here, and the name of the chosen rail tells their entries apart in the
      // list. The max guards against an index of -1 when no rail is chosen.
      return tsTrack->Caption() + " - " + rgOutput->Items()[std::max(0, rgOutput->ItemIndex())];
  }
}

// Adds the page in front to the result. All the edits involved are committed first, and the first
// unreadable one stops the method with nothing added. Checked is handed on to the generator with
// the new component.
bool TTrackForm::AddToResult(bool Checked) {
  double m;
  if (!ParseNumber(edMultiplier->Text(), m)) {
    base::ShowSimulationError(1, edMultiplier->Text(), 1);
    if (edMultiplier->CanFocus()) edMultiplier->SetFocus();
    return false;
  }
  const int page = ActivePage();
  TTrackRealization& r = PageRealization(page);
  // Stored directly and not through CommitMultiplier, which would redraw both graphs before the
  // component is even added.
  r.Multiplier = float(m);
  // These commits may regenerate the page, so they have to come before the generator takes its
  // copy.
  if (!CommitProfileLength() || !CommitStartFinish(1) || !CommitStartFinish(2)) return false;
  // The length grows and does not shrink: a page ending at 650 stretches a result of 500 to 650,
  // while one ending at 300 leaves it at 500.
  if (cbAutoCorrect->Checked() && r.Finish > Generator.ProfileLength) {
    Generator.ProfileLength = r.Finish;
    edProfileLength->SetText(General(r.Finish, 5));
  }
  Generator.OutputRail = rgOutput->ItemIndex();
  // Read before the addition, so that the first component gets a fitted view and later ones keep
  // the zoom.
  const bool first = Generator.ResultProfile.empty();
  // The generator's copy takes the track pages' rail and the "m*" prefix.
  Generator.AddToResult(page == tpTrack2 ? tpTrack : page, PageCaption(page), Checked, float(m));
  SyncList();
  RefreshResultGraph(first);
  return true;
}

bool TTrackForm::CommitProfileLength() {
  double v;
  if (!ParseNumber(edProfileLength->Text(), v)) {
    base::ShowSimulationError(1, edProfileLength->Text(), 1);
    if (edProfileLength->CanFocus()) edProfileLength->SetFocus();
    return false;
  }
  // Redrawn only for a new length: leaving the edit by a click elsewhere
  // must not hold up that click.
  const double length = v <= 0 ? 500 : v;
  if (length == Generator.ProfileLength) return true;
  Generator.ProfileLength = length;
  RefreshResultGraph(false);
  return true;
}

int TTrackForm::ResultPointCount() const {
  // Before the first redraw the graph has no variable, and asking for number 0 would be out of
  // range.
  if (GrWindowResult->Count() == 0) return 0;
  TSingleArray x, y;
  GrWindowResult->GetVars(0)->GetValues(x, y);
  return int(x.size());
}

// Samples the sum of the result anew over the whole length and replaces the curve. It has to be
// called after any change to the components, their visibility or the length, since the graph holds
// plain numbers and does not follow the generator.
void TTrackForm::RefreshResultGraph(bool NeedSetFullView) {
  GrWindowResult->BeginUpdate();
  GrWindowResult->Clear();
  auto* v = new graphs::TCustomGraphVar;
  v->SetColor(ui::clBlue);
  v->SetStatic(true);
  // Dividing by 0.1 may land just beside a whole number, and rounding avoids losing the last
  // interval. A length of 500 gives n = 5000 and, as both ends are included, 5001 points.
  const int n = RoundHalfEven(Generator.ProfileLength / 0.1);
  TSingleArray xs, ys;
  xs.reserve(size_t(n) + 1);
  ys.reserve(size_t(n) + 1);
  double x = 0;
  for (int i = 0; i <= n; ++i) {
    xs.push_back(float(x));
    // The same x is sampled and plotted, and the factor 1000 matches the scale of the separate
    // profile's graph.
    ys.push_back(Generator.ResultValue(x) * 1000.0f);
    x += 0.1;
  }
  v->AddValuesFromArray(xs, ys);
  GrWindowResult->AddGraphVar(v, false);
  GrWindowResult->Refresh();
  if (NeedSetFullView) GrWindowResult->SetFullView(false);
  GrWindowResult->EndUpDate();
}

void TTrackForm::SetResultAxisCaptions() {
  if (VehicleType() == vtiNone) {
    GrWindowResult->SetDimMarkOrdinate("");
    GrWindowResult->SetDimMarkAbscissa(Str(662));
  } else {
    GrWindowResult->SetDimMarkOrdinate(Str(10144));
    GrWindowResult->SetDimMarkAbscissa(Str(10145));
  }
}

void TTrackForm::SyncList() {
  // Setting captions, marks and selection can raise the list's events. Without this flag
  // ListChanged would read half-updated rows back into the components.
  fUpdatingList = true;
  lvProfiles->BeginUpdate();
  while (lvProfiles->ItemCount() > int(Generator.ResultProfile.size())) lvProfiles->DeleteItem(lvProfiles->ItemCount() - 1);
  for (size_t i = 0; i < Generator.ResultProfile.size(); ++i) {
    const TResultComponent& c = *Generator.ResultProfile[i];
    // Existing rows are reused and missing ones appended. With five rows and three components, the
    // loop above has already deleted rows 4 and 3.
    ui::TListItem* item = int(i) < lvProfiles->ItemCount() ? lvProfiles->Items(int(i)) : lvProfiles->AddItem();
    item->SetCaption(c.Caption);
    item->SetChecked(c.Realization.Visible);
    item->SetSelected(c.Selected);
  }
  lvProfiles->EndUpdate();
  fUpdatingList = false;
}

void TTrackForm::ListChanged() {
  // With unequal counts a row's index no longer names its component, so nothing is read back until
  // SyncList has matched them.
  if (fUpdatingList || lvProfiles->ItemCount() != int(Generator.ResultProfile.size())) return;
  bool changed = false;
  for (int i = 0; i < lvProfiles->ItemCount(); ++i) {
    TResultComponent& c = *Generator.ResultProfile[size_t(i)];
    // Selection is copied without a redraw, since it has no influence on the sum; visibility has.
    c.Selected = lvProfiles->Items(i)->Selected();
    if (lvProfiles->Items(i)->Checked() != c.Realization.Visible) {
      c.Realization.Visible = lvProfiles->Items(i)->Checked();
      changed = true;
    }
  }
  if (changed) RefreshResultGraph(false);
}

void TTrackForm::DeleteSelected() {
  // SelectedCount works on the components' flags, so the selection in the view has to be read back
  // first.
  ListChanged();
  if (Generator.SelectedCount() == 0) return;
  if (base::ShowProgramMessage(Str(10141), base::mtConfirmation, {base::mbYes, base::mbNo}, 0, false) != ui::mrYes)
    return;
  auto& list = Generator.ResultProfile;
  // Going from the end keeps the indices still to be visited valid after an erase. The test before
  // the decrement also lets the unsigned counter stop at 0 and handles an empty list.
  for (size_t i = list.size(); i-- > 0;)
    if (list[i]->Selected) list.erase(list.begin() + long(i));
  SyncList();
  RefreshResultGraph(false);
}

void TTrackForm::ClearResult() {
  if (base::ShowProgramMessage(Str(10142), base::mtConfirmation, {base::mbYes, base::mbNo}, 0, false) != ui::mrYes)
    return;
  // The pages keep their realizations, so the components can be added again.
  Generator.ResultProfile.clear();
  SyncList();
  RefreshResultGraph(false);
}

void TTrackForm::ShowAllComponents(bool Visible) {
  // The components are changed first and SyncList then sets the check marks from them. The other
  // way round would go through ListChanged row by row.
  for (auto& c : Generator.ResultProfile) c->Realization.Visible = Visible;
  SyncList();
  RefreshResultGraph(false);
}

void TTrackForm::PopupMenuChange() {
  // The counts below have to describe the selection as it is when the menu opens.
  ListChanged();
  const int rows = int(Generator.ResultProfile.size()), selected = Generator.SelectedCount();
  miDelete->SetEnabled(selected > 0);
  miClear->SetEnabled(rows > 0);
  miHideAll->SetEnabled(rows > 0);
  miShowAll->SetEnabled(rows > 0);
  // Saving one realization needs exactly one selected row, and the group command exactly four.
  miSaveSelected->SetEnabled(rows > 0 && selected == 1);
  miSaveGroup->SetEnabled(selected == 4);
  miEstimate->SetEnabled(rows == 4);
}

// Writes one of the save commands: 1 the resultant profile, 2 the page, 3 the selected component,
// 4 the group. False means that the dialog was cancelled, no dialog is installed, or the file was
// not written.
bool TTrackForm::SaveCommand(int Tag) {
  ListChanged();
  const TTrackGenerator::TSaveDefaults d = Generator.SaveDefaults(Tag);
  std::string dir = d.Folder, name = d.Name;
  if (!SelectSaveFile || !SelectSaveFile(dir, name, d.Filter)) return false;
  const std::string path = (std::filesystem::path(dir) / name).string();
  int page = ActivePage();
  // Both rails are saved as the track page, and OutputRail, set just below, tells the generator
  // which of them is meant.
  if (page == tpTrack2) page = tpTrack;
  Generator.OutputRail = rgOutput->ItemIndex();
  const bool written = Generator.RunSaveCommand(Tag, page, path);
  SyncList();
  return written;
}

// ---------------------------------------------------------------- opening

void InstallTrackGeneratorWindow() {
  simshell::TrackGeneratorWindow = [](ui::TComponent* Owner) -> ui::TCustomForm* {
    // Windows opened through this hook have no vehicle kind, so the form shows the pages and texts
    // of vtiNone.
    return new TTrackForm(Owner, vtiNone);
  };
  // This opener goes through the shell's function and does not create the form itself, so both
  // ways in lead to the same window.
  linan::OpenTimeHistoryGenerator = [](ui::TComponent* Owner) { simshell::ShowTrackGenerator(Owner); };
}

// Undoes InstallTrackGeneratorWindow by emptying both hooks together; windows already open are not
// closed by it.
void RemoveTrackGeneratorWindow() {
  simshell::TrackGeneratorWindow = nullptr;
  linan::OpenTimeHistoryGenerator = nullptr;
}

}  // namespace zq::modules::irregularities
