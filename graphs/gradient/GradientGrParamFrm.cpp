/*
 * Builds the page that edits limit regions and keeps three things in step: the working list of
 * limits, the tabs numbered after it, and the controls showing one limit. Handlers that add or
 * remove limits go through FillLimitTabs, which rebuilds the tabs, settles the active index and
 * has ShowActiveLimit load the controls. Edits travel the other way through chbLimit_DataChange.
 * Two flags stop loops: fFillingTabs mutes tab changes made by code, fInitialization mutes control
 * changes made by code.
 */
#include "graphs/gradient/GradientGrParamFrm.h"

#include "base/LocalisedStrings.h"
#include "base/ui/ControlUtils.h"
#include "base/ui/IconsUnit.h"
#include "graphs/variables/ParamFormBuilders.h"

namespace zq::graphs {

using namespace ui;
using namespace paramform;

namespace {

// The text of the string file, when it has one (else the design's).
void Localise(TControl* Control, int Text) {
  const std::string t = base::LocalisedStrings(Text);
  if (Control && !t.empty()) Control->SetCaption(t);
}

// Replaces both items or neither, so a half-translated pair cannot appear. Clearing the list can
// lose the selection, so the index is read first and put back at the end.
void LocaliseItems(TRadioGroup* Group, int First, int Second) {
  const std::string a = base::LocalisedStrings(First), b = base::LocalisedStrings(Second);
  if (a.empty() || b.empty()) return;
  const int index = Group->ItemIndex();
  Group->Items().Clear();
  Group->Items().Add(a);
  Group->Items().Add(b);
  Group->SetItemIndex(index);
}

std::string LimitTabCaption() {
  const std::string t = base::LocalisedStrings(185392);
  return t.empty() ? "Граница" : t;
}

// The order of First and Second matters: the item index is cast straight to the limit's enum in
// chbLimit_DataChange and back in ShowActiveLimit, so index 0 and 1 must match the enum's values 0
// and 1.
TRadioGroup* Radio(TWinControl* Parent, const std::string& Name, const std::string& Caption, const char* First,
                   const char* Second, int X, int Y) {
  auto* g = new TRadioGroup(Parent);
  g->SetName(Name);
  g->SetParent(Parent);
  g->SetCaption(Caption);
  g->SetColumns(2);
  g->Items().Add(First);
  g->Items().Add(Second);
  g->SetBounds(X, Y, 340, 46);
  return g;
}

}  // namespace

// Creates the controls first and calls FormCreate last, since that method captions them and fills
// the tabs through the members assigned here. A virtual call in the base constructor could not
// reach this override, so the call has to stand here.
TGradientGrParamFrm::TGradientGrParamFrm(TComponent* Owner)
    : TFilterGrParamFrm(Owner), Limits(std::make_unique<TGradientLimits>()) {
  SetName("GradientGrParamFrm");
  SetClientSize(420, 520);

  tsLimits = PageControl->AddPage("Заливка");
  tsLimits->ImageIndex = 6;
  tbLimits = new TToolBar(this);
  tbLimits->SetName("tbLimits");
  tbLimits->SetParent(tsLimits);
  tbLimits->SetAlign(alTop);
  tbLimits->SetHeight(30);
  if (base::IconsDataModule) tbLimits->SetImages(base::IconsDataModule->ilGeneralColorless);
  tbAddLimit = tbLimits->AddToolButton("tbAddLimit", "Добавить", tbsButton, 7);
  tbAddLimit->OnClick = [this](TObject* s) { tbAddLimitClick(s); };
  tbDuplicateLimit = tbLimits->AddToolButton("tbDuplicateLimit", "Копировать", tbsButton, 9);
  tbDuplicateLimit->OnClick = [this](TObject* s) { tbDuplicateLimitClick(s); };
  tbDeleteLimit = tbLimits->AddToolButton("tbDeleteLimit", "Удалить", tbsButton, 10);
  tbDeleteLimit->OnClick = [this](TObject* s) { tbDeleteLimitClick(s); };
  tbLimits->AddToolButton("ToolButton6", "", tbsSeparator);
  tbHideDisplayAll = tbLimits->AddToolButton("tbHideDisplayAll", "Скрыть/показать все", tbsButton, 34);
  tbHideDisplayAll->OnClick = [this](TObject* s) { tbHideDisplayAllClick(s); };
  tbClearAll = tbLimits->AddToolButton("tbClearAll", "Удалить все", tbsButton, 15);
  tbClearAll->OnClick = [this](TObject* s) { tbClearAllClick(s); };

  tcLimits = new TTabControl(tsLimits);
  tcLimits->SetName("tcLimits");
  tcLimits->SetParent(tsLimits);
  tcLimits->SetAlign(alClient);
  tcLimits->OnChange = [this](TObject* s) { tcLimitsChange(s); };
  // One handler serves the editing controls, and the Tag given to each is the case number in
  // chbLimit_DataChange; a new control needs a tag and a matching case.
  const auto changed = [this](TObject* s) { chbLimit_DataChange(s); };
  chbLimit_Visible = Check(tcLimits, "chbLimit_Visible", "Показать", 8, 34, 200);
  chbLimit_Visible->Tag = 0;
  chbLimit_Visible->OnClick = changed;
  rgLimit_VaueType = Radio(tcLimits, "rgLimit_VaueType", "Тип аргумента", "Значение", "Модуль значения", 8, 58);
  rgLimit_VaueType->Tag = 1;
  rgLimit_VaueType->OnClick = changed;
  rgLimit_Dependency = Radio(tcLimits, "rgLimit_Dependency", "Тип зависимости", "Меньше (<)", "Больше (>)", 8, 108);
  rgLimit_Dependency->Tag = 2;
  rgLimit_Dependency->OnClick = changed;
  lLimit_Value = Label(tcLimits, "Значение аргумента", 8, 160, 170);
  ceLimit_Value = Calc(tcLimits, "ceLimit_Value", 184, 160, 160);
  ceLimit_Value->Tag = 3;
  ceLimit_Value->OnChange = changed;
  ceLimit_Value->OnExit = changed;
  gbLimit_Display = Group(tcLimits, "Отображение", 8, 192, 340, 136);
  chbLimit_DrawBoundary = Check(gbLimit_Display, "chbLimit_DrawBoundary", "Показать границу", 10, 20, 200);
  chbLimit_DrawBoundary->Tag = 4;
  chbLimit_DrawBoundary->OnClick = changed;
  chbLimit_FillRegion = Check(gbLimit_Display, "chbLimit_FillRegion", "Заливка области", 10, 44, 200);
  chbLimit_FillRegion->Tag = 5;
  chbLimit_FillRegion->OnClick = changed;
  lLimit_Color = Label(gbLimit_Display, "Цвет", 10, 70, 100);
  imLimitColor = Sample(gbLimit_Display, "imLimitColor", 120, 70, 60, 22);
  imLimitColor->Tag = 6;
  imLimitColor->OnClick = changed;
  SpeedButton1 = new TSpeedButton(gbLimit_Display);
  SpeedButton1->SetName("SpeedButton1");
  SpeedButton1->SetParent(gbLimit_Display);
  SpeedButton1->SetCaption("...");
  SpeedButton1->SetHint("Выбрать цвет фона");
  SpeedButton1->ShowHint = true;
  SpeedButton1->SetBounds(186, 70, 24, 22);
  // The button shares tag 6 with the colour sample, so a click on either opens the same colour
  // dialog.
  SpeedButton1->Tag = 6;
  SpeedButton1->OnClick = changed;
  lLimit_Transparency = Label(gbLimit_Display, "Прозрачность", 10, 100, 100);
  slLimit_Transparency = new TTrackBar(gbLimit_Display);
  slLimit_Transparency->SetName("slLimit_Transparency");
  slLimit_Transparency->SetParent(gbLimit_Display);
  slLimit_Transparency->SetMin(0);
  slLimit_Transparency->SetMax(100);
  slLimit_Transparency->Frequency = 10;
  slLimit_Transparency->SetBounds(120, 98, 210, 30);
  slLimit_Transparency->Tag = 7;
  slLimit_Transparency->OnChange = changed;
  ColorDialogLimit = new TColorDialog(this);

  FormCreate(this);
}

TGradientGrParamFrm::~TGradientGrParamFrm() = default;

void TGradientGrParamFrm::FormCreate(TObject* Sender) {
  TFilterGrParamFrm::FormCreate(Sender);
  fActiveLimitIndex = -1;
  Localise(chbFixed, 2402);
  Localise(chbAxisLegendOnPlot, 2403);
  Localise(tsFilter, 2404);
  Localise(tsStatistics, 2405);
  Localise(tsLimits, 2406);
  Localise(chbLimit_Visible, 2407);
  Localise(rgLimit_VaueType, 2408);
  LocaliseItems(rgLimit_VaueType, 2413, 2414);
  Localise(rgLimit_Dependency, 2409);
  LocaliseItems(rgLimit_Dependency, 2419, 2420);
  Localise(lLimit_Value, 2410);
  Localise(gbLimit_Display, 2411);
  Localise(chbLimit_DrawBoundary, 2415);
  Localise(chbLimit_FillRegion, 2416);
  Localise(lLimit_Color, 2417);
  Localise(lLimit_Transparency, 2418);
  Localise(cbFilterType->Parent(), 2421);
  Localise(seLowFreq->Parent(), 2422);
  Localise(rgFrequency, 2423);
  // The filter window's pages stay hidden; the limits' tab is offered, so
  // that a person can edit the limits.
  tsFilter->SetTabVisible(false);
  tsStatistics->SetTabVisible(false);
  tsLimits->SetTabVisible(true);
  FillLimitTabs();
}

// Checks the index against the current count at every call, so an index left over from a longer
// list gives null instead of reading past the end. The limit belongs to Limits; do not keep the
// pointer across a delete, a clear or InitLimits.
TGradientLimit* TGradientGrParamFrm::ActiveLimit() const {
  return fActiveLimitIndex >= 0 && fActiveLimitIndex < Limits->Count() ? Limits->GetItem(fActiveLimitIndex)
                                                                       : nullptr;
}

// The old index is kept when it still names a limit; in a fresh dialog it is -1, and FillLimitTabs
// moves it to 0 if there are limits.
void TGradientGrParamFrm::InitLimits(const TGradientLimits& aLimits) {
  Limits->Assign(aLimits);
  FillLimitTabs();
}

// The tabs must match the limits before this is called, as the range check uses the tab count. An
// index outside the range is still stored, and ShowActiveLimit then disables the controls.
void TGradientGrParamFrm::SetActiveLimitIndex(int Value) {
  fActiveLimitIndex = Value;
  if (Value >= 0 && Value < tcLimits->Tabs().Count()) {
    // Mutes tcLimitsChange while code selects the tab. The flag is cleared rather than restored,
    // so a caller must not rely on holding it across this call.
    fFillingTabs = true;
    tcLimits->SetTabIndex(Value);
    fFillingTabs = false;
  }
  ShowActiveLimit();
}

void TGradientGrParamFrm::FillLimitTabs() {
  // The tab control's own changes while its tabs are rebuilt are not a
  // person's choice.
  fFillingTabs = true;
  tcLimits->Tabs().Clear();
  for (int i = 0; i < Limits->Count(); ++i)
    tcLimits->Tabs().Add(LimitTabCaption() + " #" + std::to_string(i + 1));
  fFillingTabs = false;
  // Example with three limits: an index of 2 stays, 5 or -1 becomes 0. The guard is dropped before
  // this point because SetActiveLimitIndex sets and clears the same flag.
  if (Limits->Count() == 0)
    SetActiveLimitIndex(-1);
  else
    SetActiveLimitIndex(fActiveLimitIndex < 0 || fActiveLimitIndex >= Limits->Count() ? 0 : fActiveLimitIndex);
  UpdateLimitButtons();
}

void TGradientGrParamFrm::UpdateLimitButtons() {
  const bool active = ActiveLimit() != nullptr;
  tbDuplicateLimit->SetEnabled(active);
  tbDeleteLimit->SetEnabled(active);
  tbHideDisplayAll->SetEnabled(active);
  tbClearAll->SetEnabled(Limits->Count() > 0);
}

// The setters may fire the same handlers as a person's click, so fInitialization is raised to keep
// chbLimit_DataChange from writing back. Its former value is restored because the add and
// duplicate handlers have it raised already. Without a limit the controls are disabled and keep
// what they last showed.
void TGradientGrParamFrm::ShowActiveLimit() {
  TGradientLimit* l = ActiveLimit();
  base::SetEnabledRecursive(tcLimits, l != nullptr);
  if (!l) return;
  const bool was = fInitialization;
  fInitialization = true;
  chbLimit_Visible->SetChecked(l->Visible);
  rgLimit_VaueType->SetItemIndex(int(l->ArgumentType));
  rgLimit_Dependency->SetItemIndex(int(l->Dependency));
  ceLimit_Value->SetValue(l->ArgumentValue);
  chbLimit_DrawBoundary->SetChecked(l->DrawBoundary);
  chbLimit_FillRegion->SetChecked(l->FillRegion);
  // The dialog must get the colour first, since DrawLimitColor paints from the dialog and not from
  // the limit.
  ColorDialogLimit->Color = l->Color;
  DrawLimitColor();
  slLimit_Transparency->SetPosition(l->Transparency());
  fInitialization = was;
}

void TGradientGrParamFrm::DrawLimitColor() {
  TBitmap& p = imLimitColor->Picture();
  p.SetSize(imLimitColor->Width(), imLimitColor->Height());
  p.Canvas().Brush.Style = bsSolid;
  p.Canvas().Brush.Color = ColorDialogLimit->Color;
  p.Canvas().FillRect({0, 0, imLimitColor->Width(), imLimitColor->Height()});
  imLimitColor->PictureChanged();
}

// Changes reach the working copy at once, and the window only when ReadParamForm takes the list
// back. A sender that is not a TControl is ignored, as is any change without an active limit.
void TGradientGrParamFrm::chbLimit_DataChange(TObject* Sender) {
  TGradientLimit* l = ActiveLimit();
  auto* control = dynamic_cast<TControl*>(Sender);
  if (fInitialization || !l || !control) return;
  switch (control->Tag) {
    case 0: l->Visible = chbLimit_Visible->Checked(); break;
    case 1:
      // An index of -1 means nothing is chosen and must not be cast to the enum.
      if (rgLimit_VaueType->ItemIndex() >= 0) l->ArgumentType = TLimitArgumentType(rgLimit_VaueType->ItemIndex());
      break;
    case 2:
      if (rgLimit_Dependency->ItemIndex() >= 0) l->Dependency = TLimitDependency(rgLimit_Dependency->ItemIndex());
      break;
    case 3: l->ArgumentValue = ceLimit_Value->Value(); break;
    case 4: l->DrawBoundary = chbLimit_DrawBoundary->Checked(); break;
    case 5: l->FillRegion = chbLimit_FillRegion->Checked(); break;
    case 6:
      // A cancelled dialog leaves both the sample and the limit as they were.
      if (ColorDialogLimit->Execute()) {
        DrawLimitColor();
        l->Color = ColorDialogLimit->Color;
      }
      break;
    case 7: l->SetTransparency(slLimit_Transparency->Position()); break;
    default: break;
  }
}

void TGradientGrParamFrm::tcLimitsChange(TObject*) {
  if (fFillingTabs) return;
  if (tcLimits->TabIndex() != fActiveLimitIndex) SetActiveLimitIndex(tcLimits->TabIndex());
}

void TGradientGrParamFrm::tbAddLimitClick(TObject*) {
  const bool was = fInitialization;
  fInitialization = true;
  Limits->NewLimit();
  // Set before FillLimitTabs so that the rebuilt tabs open on the new limit; this relies on
  // NewLimit adding at the end.
  fActiveLimitIndex = Limits->Count() - 1;
  FillLimitTabs();
  fInitialization = was;
}

void TGradientGrParamFrm::tbDuplicateLimitClick(TObject*) {
  TGradientLimit* source = ActiveLimit();
  if (!source) return;
  const bool was = fInitialization;
  fInitialization = true;
  // The copy goes to the end, not beside its source: duplicating limit 1 of four (0 to 3) gives
  // and selects limit 4.
  Limits->NewLimit()->Assign(source);
  fActiveLimitIndex = Limits->Count() - 1;
  FillLimitTabs();
  fInitialization = was;
}

void TGradientGrParamFrm::tbDeleteLimitClick(TObject*) {
  if (!ActiveLimit()) return;
  Limits->Delete(fActiveLimitIndex);
  // The index stays put so that the next limit slides into it, except at the end: deleting index 2
  // of three gives 1, and deleting the sole limit gives -1.
  if (fActiveLimitIndex > Limits->Count() - 1) fActiveLimitIndex = Limits->Count() - 1;
  FillLimitTabs();
}

void TGradientGrParamFrm::tbHideDisplayAllClick(TObject*) {
  TGradientLimit* l = ActiveLimit();
  if (!l) return;
  Limits->SetVisible(!l->Visible);
  // The check box still shows the active limit's old state, so the controls are loaded again.
  ShowActiveLimit();
}

void TGradientGrParamFrm::tbClearAllClick(TObject*) {
  Limits->Clear();
  FillLimitTabs();
}

}  // namespace zq::graphs
