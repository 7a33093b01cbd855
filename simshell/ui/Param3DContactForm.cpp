/*
 * Lets the user view and change the settings of the 3D contact engine, for the whole model and for
 * single pairs of contact primitives. The main form works directly on the object behind
 * Global3DContactForces: check boxes, edits and list marks write to it as soon as they change,
 * with no OK step. Init must run after construction to bring the engine's values into the
 * controls. A pair picked from the list opens the second form, which edits a private copy and
 * writes it back on OK. The flags fInitialization, fFillingList and fChecking keep changes made by
 * the code itself from being taken for user input.
 */
#include "simshell/ui/Param3DContactForm.h"

#include <QTreeWidget>

#include <algorithm>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "sim/contact/polyhedral/ClippingForces.h"
#include "sim/core/tree/SimBody.h"
#include "model/bodies/Body.h"
#include "simshell/ui/FormControls.h"

namespace zq::simshell {

using sim::polyhedral::T3DContactParameters;
using sim::polyhedral::T3DContactSettings;
using sim::polyhedral::TCustomContactPrimitives;

namespace {

// The name comes from the parent of the primitive's Body, not from that Body itself. A null at any
// step gives an empty string, so callers can pass the result of GetPrimitive unchecked.
std::string BodyName(const TCustomContactPrimitives* S) {
  return S && S->Body && S->Body->ParentBody ? S->Body->ParentBody->Name() : std::string();
}

// One parameter edit: the trimmed text as a number into Target. A text that
// is not a number stores Fallback, a number that fails the range test
// stores Replacement; both are reported and the edit takes the focus.
struct TParameterRule {
  // Stored when the text does not parse; the range test is not applied to it.
  double Fallback;
  // Returns true for a value to be rejected, so a rule names the bad range, not the good one.
  bool (*OutOfRange)(double);
  double Replacement;
  int Message;
};

// Target is written on every path, so the engine holds a usable number even after bad input. The
// edit's text is left as typed: after "0.5" in the frequency edit the engine has 1 while the edit
// still shows 0.5. The result tells the caller whether the text was taken as it stood.
bool ReadParameter(ui::TEdit* Edit, double& Target, const TParameterRule& Rule) {
  const std::string text = Trim(Edit->Caption());
  double v = 0;
  bool ok = true;
  if (!TryTextToFloat(text, v)) {
    Target = Rule.Fallback;
    base::ShowSimulationError(1, text, 1);
    ok = false;
  } else if (Rule.OutOfRange(v)) {
    Target = Rule.Replacement;
    base::ShowProgramMessage(base::LocalisedStrings(Rule.Message), base::mtError, {base::mbOK}, 0, false);
    ok = false;
  } else {
    Target = v;
  }
  // Focus is set after the message box has closed, and only if the edit can take it. Moving the
  // focus can raise OnExit of another edit, which is why callers guard themselves with fChecking.
  if (!ok && Edit->CanFocus()) Edit->SetFocus();
  return ok;
}

// Exactly 1 is accepted, and is also the value FrequencyRule stores in place of a smaller one.
bool BelowOne(double v) { return v < 1; }
// Zero passes, so damping and friction can be switched off by entering 0.
bool Negative(double v) { return v < 0; }
// A distance between contact points of 0 would put no points on an edge:
// it is replaced like a negative one.
bool NotPositive(double v) { return v <= 0; }

// The order is fallback, test, replacement, message. For the frequency "abc" stores 400 and "0.5"
// stores 1; for beta "abc" stores 0.2 and "-1" stores 0. Both forms share these rules, so a change
// here affects the global and the pair values alike.
const TParameterRule FrequencyRule{400, BelowOne, 1, 1491}, BetaRule{0.2, Negative, 0, 1492},
    F0Rule{0.3, Negative, 0, 1493}, FRule{0.25, Negative, 0, 1493};

// A labelled edit of a group: the label at the left, the edit after it.
ui::TEdit* LabelledEdit(ui::TComponent* Owner, ui::TWinControl* Parent, ui::TLabel*& Label, const char* LabelName,
                        const char* Caption, const char* Name, const char* Text, int Top) {
  // Label is an out parameter: it receives the new label so that the form can enable and disable
  // it along with its edit.
  Label = Make<ui::TLabel>(Owner, Parent, LabelName);
  Label->SetCaption(Caption);
  // The label sits 4 pixels lower than the edit, which brings its text level with the text in the
  // taller edit. Bounds are relative to the parent group.
  Label->SetBounds(8, Top + 4, 200, 16);
  auto* e = Make<ui::TEdit>(Owner, Parent, Name);
  e->SetCaption(Text);
  e->SetBounds(210, Top, 90, 22);
  Label->FocusControl = e;
  return e;
}

}  // namespace

// ---------------------------------------------------------------- TParam3DContactForm

TParam3DContactForm::TParam3DContactForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("Param3DContactForm");
  SetCaption("Настройки контакта");
  HelpContext = 5054;
  SetClientSize(420, 480);
  pc3DContact = Make<ui::TPageControl>(this, this, "pc3DContact");
  pc3DContact->SetAlign(ui::alClient);
  ts3DOptions = pc3DContact->AddPage("Настройки");
  ts3DOptions->SetName("ts3DOptions");
  tsIncidenceMatrix = pc3DContact->AddPage("Матрица инцидентности");
  tsIncidenceMatrix->SetName("tsIncidenceMatrix");

  // "Настройки"
  chkActive = Make<ui::TCheckBox>(this, ts3DOptions, "chkActive");
  chkActive->SetCaption("Включить 3D контакт");
  chkActive->SetBounds(8, 8, 300, 20);
  chkUseGPU = Make<ui::TCheckBox>(this, ts3DOptions, "chkUseGPU");
  chkUseGPU->SetCaption("Вычисления на GPU");
  chkUseGPU->SetBounds(8, 30, 300, 20);
  gbCommonSettings = Make<ui::TGroupBox>(this, ts3DOptions, "gbCommonSettings");
  gbCommonSettings->SetCaption("Общие настройки");
  gbCommonSettings->SetBounds(4, 56, 400, 150);
  // The texts given here are only starting values; LoadSettings replaces them if there is an
  // engine.
  edFrequency = LabelledEdit(this, gbCommonSettings, Label1, "Label1", "Парциальная частота (k), Гц:", "edFrequency",
                             "500", 20);
  edFrequency->SetHint("Рекомендуемое значение от 50 до 500 Гц");
  edFrequency->ShowHint = true;
  edBeta = LabelledEdit(this, gbCommonSettings, Label2, "Label2", "Доля демпфирования (beta):", "edBeta", "0.2", 45);
  edf0 = LabelledEdit(this, gbCommonSettings, Label3, "Label3", "Коэф. трения покоя (f0):", "edf0", "0.3", 70);
  edf = LabelledEdit(this, gbCommonSettings, Label4, "Label4", "Коэф. трения скольжения (f):", "edf", "0.25", 95);
  edDL = LabelledEdit(this, gbCommonSettings, Label8, "Label8", "Расстояние между точками, м:", "edDL", "0.05", 120);
  gb3DContactOptimization = Make<ui::TGroupBox>(this, ts3DOptions, "gb3DContactOptimization");
  gb3DContactOptimization->SetCaption("Настройки оптимизации");
  gb3DContactOptimization->SetBounds(4, 212, 400, 80);
  chk3DOptimization = Make<ui::TCheckBox>(this, gb3DContactOptimization, "chk3DOptimization");
  chk3DOptimization->SetCaption("Оптимизация 3D контакта");
  chk3DOptimization->SetBounds(8, 18, 300, 20);
  Label6 = Make<ui::TLabel>(this, gb3DContactOptimization, "Label6");
  Label6->SetCaption("Перемещение");
  Label6->SetBounds(8, 40, 150, 16);
  ed3DOptLinearConst = Make<ui::TEdit>(this, gb3DContactOptimization, "ed3DOptLinearConst");
  ed3DOptLinearConst->SetCaption("0.001");
  ed3DOptLinearConst->SetHint("Перемещение тела, до которого точки контакта не пересчитываются");
  ed3DOptLinearConst->ShowHint = true;
  ed3DOptLinearConst->SetBounds(8, 56, 180, 22);
  Label7 = Make<ui::TLabel>(this, gb3DContactOptimization, "Label7");
  Label7->SetCaption("Поворот");
  Label7->SetBounds(204, 40, 150, 16);
  ed3DOptAngularConst = Make<ui::TEdit>(this, gb3DContactOptimization, "ed3DOptAngularConst");
  ed3DOptAngularConst->SetCaption("0.00025");
  ed3DOptAngularConst->SetHint("Поворот тела, до которого точки контакта не пересчитываются");
  ed3DOptAngularConst->ShowHint = true;
  ed3DOptAngularConst->SetBounds(204, 56, 180, 22);

  // "Матрица инцидентности"
  PanelIncidence = Make<ui::TPanel>(this, tsIncidenceMatrix, "PanelIncidence");
  PanelIncidence->SetAlign(ui::alTop);
  PanelIncidence->SetHeight(28);
  PanelIncidence->SetCaption("");
  // All four buttons are 90 wide, so left positions 92 apart (2, 94, 186, 278) leave a gap of 2
  // pixels between them.
  auto button = [this](const char* Name, const char* Caption, const char* Hint, int Left) {
    auto* b = Make<ui::TSpeedButton>(this, PanelIncidence, Name);
    b->SetFlat(true);
    b->SetCaption(Caption);
    b->SetHint(Hint);
    b->ShowHint = true;
    b->SetBounds(Left, 2, 90, 24);
    return b;
  };
  btnShowConnected = button("btnShowConnected", "Контакты", "Показать список тел, контактирующих в данный момент", 2);
  btnDisconnect = button("btnDisconnect", "Выключить",
                         "Выключить контактное взаимодействие для тел, \nконтактирующих в данный момент", 94);
  btnMakeAllTurnedOn = button("btnMakeAllTurnedOn", "Все вкл.", "Включить все контактные взаимодействия", 186);
  btnMakeAllTurnedOff = button("btnMakeAllTurnedOff", "Все выкл.", "Выключить все контактные взаимодействия", 278);
  gbIncidence = Make<ui::TGroupBox>(this, tsIncidenceMatrix, "gbIncidence");
  gbIncidence->SetCaption("Настройки");
  gbIncidence->SetAlign(ui::alTop);
  gbIncidence->SetHeight(90);
  Label9 = Make<ui::TLabel>(this, gbIncidence, "Label9");
  Label9->SetWordWrap(true);
  Label9->SetAutoSize(false);
  Label9->SetCaption(
      "Выключать контактное взаимодейстие между телами, если контакт между ними произошел в течение первых T "
      "секунд моделирования");
  Label9->SetBounds(8, 18, 390, 36);
  // As high as its wrapped lines (three in this font): the panel below it
  // and the group follow.
  Label9->SetAutoSize(true);
  PanelTimeDisconnect = Make<ui::TPanel>(this, gbIncidence, "PanelTimeDisconnect");
  PanelTimeDisconnect->SetBevelOuter(ui::bvNone);
  PanelTimeDisconnect->SetCaption("");
  // With a label of one 36-pixel block the sum is 18 + 36 + 2 = 56 and the minimum just holds. If
  // the wrapped text needs 48, the panel starts at 18 + 48 + 2 = 68 and does not cover the last
  // line.
  PanelTimeDisconnect->SetBounds(4, std::max(56, Label9->Top() + Label9->Height() + 2), 390, 28);
  // Follows the panel: at 56 it gives 56 + 28 + 6 = 90, the minimum, and at 68 it gives 102. It
  // must come after the panel's bounds are set, since it reads them.
  gbIncidence->SetHeight(std::max(90, PanelTimeDisconnect->Top() + PanelTimeDisconnect->Height() + 6));
  chkDisconnect = Make<ui::TCheckBox>(this, PanelTimeDisconnect, "chkDisconnect");
  chkDisconnect->SetCaption("Отключать контактные силы");
  chkDisconnect->SetBounds(4, 4, 220, 20);
  LabelT = Make<ui::TLabel>(this, PanelTimeDisconnect, "LabelT");
  LabelT->SetCaption("T, c:");
  LabelT->SetBounds(232, 7, 30, 16);
  edT = Make<ui::TEdit>(this, PanelTimeDisconnect, "edT");
  edT->SetCaption("0.5");
  edT->SetBounds(266, 2, 80, 22);
  gbIncidenceMatrix = Make<ui::TGroupBox>(this, tsIncidenceMatrix, "gbIncidenceMatrix");
  gbIncidenceMatrix->SetCaption("Матрица инцидентности");
  gbIncidenceMatrix->SetAlign(ui::alClient);
  PanelMode = Make<ui::TPanel>(this, gbIncidenceMatrix, "PanelMode");
  PanelMode->SetAlign(ui::alTop);
  PanelMode->SetHeight(46);
  PanelMode->SetBevelOuter(ui::bvNone);
  PanelMode->SetCaption("");
  lbMode = Make<ui::TLabel>(this, PanelMode, "lbMode");
  lbMode->SetCaption("Режим взаимодействия контактных примитивов:");
  lbMode->SetBounds(8, 2, 380, 16);
  cbMode = Make<ui::TComboBox>(this, PanelMode, "cbMode");
  cbMode->SetStyle(ui::csDropDownList);
  // The order of the items is tied to TIncidenceMatrixMode: Init turns the mode into an index and
  // cbModeChange casts the index back. A new item or a new order needs the same change in the
  // enumeration, and the index 1 in btnDisconnectClick must still mean the manual mode.
  cbMode->Items().Add("Все со всеми (общие настройки)");
  cbMode->Items().Add("Ручные настройки");
  cbMode->SetBounds(8, 20, 300, 22);
  gbContactParameters = Make<ui::TGroupBox>(this, gbIncidenceMatrix, "gbContactParameters");
  gbContactParameters->SetCaption("Параметры контакта");
  gbContactParameters->SetAlign(ui::alClient);
  PanelContactBody = Make<ui::TPanel>(this, gbContactParameters, "PanelContactBody");
  PanelContactBody->SetAlign(ui::alTop);
  PanelContactBody->SetHeight(46);
  PanelContactBody->SetBevelOuter(ui::bvNone);
  PanelContactBody->SetCaption("");
  Label5 = Make<ui::TLabel>(this, PanelContactBody, "Label5");
  Label5->SetCaption("Выберите тело:");
  Label5->SetBounds(8, 2, 200, 16);
  cbContactBodies = Make<ui::TComboBox>(this, PanelContactBody, "cbContactBodies");
  cbContactBodies->SetStyle(ui::csDropDownList);
  cbContactBodies->SetBounds(8, 20, 300, 22);
  PanelTopDetails = Make<ui::TPanel>(this, gbContactParameters, "PanelTopDetails");
  PanelTopDetails->SetAlign(ui::alTop);
  PanelTopDetails->SetHeight(22);
  PanelTopDetails->SetBevelOuter(ui::bvNone);
  PanelTopDetails->SetCaption("");
  lSettingsForBody = Make<ui::TLabel>(this, PanelTopDetails, "lSettingsForBody");
  // A placeholder; cbContactBodiesChange replaces it with a localised text that holds the body's
  // name.
  lSettingsForBody->SetCaption("Настройки для тела %s:");
  lSettingsForBody->SetBounds(8, 3, 380, 16);
  lvDetails = Make<ui::TListView>(this, gbContactParameters, "lvDetails");
  lvDetails->SetAlign(ui::alClient);
  lvDetails->SetViewStyle(ui::vsReport);
  lvDetails->Checkboxes = true;
  lvDetails->ReadOnly = true;
  lvDetails->AddColumn("Контакт", 120);
  lvDetails->AddColumn("Общ. настройки", 100);
  // SubItems fill the columns after the first by position, so these must stay in the order in
  // which InitListItem returns its texts. Note that f comes before f0 here, the reverse of the
  // edits.
  for (const char* c : {"k, Гц", "beta", "f", "f0"}) lvDetails->AddColumn(c, 50);

  pmContactList = new ui::TPopupMenu(this);
  pmContactList->SetName("pmContactList");
  ui::TMenuItem* items = pmContactList->Items();
  miEdit = items->AddItem("Редактировать", [this](TObject*) { lvDetailsDblClick(); });
  items->AddItem("-");
  miTurnOn = items->AddItem("Включить все контакты для тела ", [this](TObject*) { TurnListed(true); });
  miTurnOff = items->AddItem("Выключить все контакты для тела", [this](TObject*) { TurnListed(false); });
  items->AddItem("-");
  miSetDefaultParameters =
      items->AddItem("Назначить всем настройки по умолчанию", [this](TObject*) { miSetDefaultParametersClick(); });
  items->AddItem("-");
  miTurnOnAll = items->AddItem("Включить все взаимодействия", [this](TObject*) { TurnAll(true); });
  miTurnOffAll = items->AddItem("Выключить все взаимодействия", [this](TObject*) { TurnAll(false); });
  miEdit->SetName("miEdit");
  miTurnOn->SetName("miTurnOn");
  miTurnOff->SetName("miTurnOff");
  miSetDefaultParameters->SetName("miSetDefaultParameters");
  miTurnOnAll->SetName("miTurnOnAll");
  miTurnOffAll->SetName("miTurnOffAll");
  pmContactList->OnPopup = [this](TObject*) { pmContactListPopup(); };
  lvDetails->SetPopupMenu(pmContactList);

  // Events.
  chkActive->OnClick = [this](TObject*) {
    // While Init loads the controls this guard stops a click event from writing back to the
    // engine. The null test covers a form opened when no contact engine exists.
    if (fInitialization || !Contact) return;
    Contact->Active = chkActive->Checked();
    UpdateEnabledStates();
  };
  chkUseGPU->OnClick = [this](TObject*) {
    if (!fInitialization && Contact) Contact->UseGPU = chkUseGPU->Checked();
  };
  chk3DOptimization->OnClick = [this](TObject*) {
    if (fInitialization || !Contact) return;
    Contact->UseNearContactOptimization = chk3DOptimization->Checked();
    UpdateEnabledStates();
  };
  chkDisconnect->OnClick = [this](TObject*) {
    if (fInitialization || !Contact) return;
    Contact->UseFirstFimeDisabling = chkDisconnect->Checked();
    UpdateEnabledStates();
  };
  // Leaving any of these edits, or pressing Enter in it, reads the whole set again and not just
  // the one edit. The values depend on each other, as with f and f0, so they are checked together.
  for (ui::TEdit* e : {edFrequency, edBeta, edf0, edf, edDL, ed3DOptLinearConst, ed3DOptAngularConst, edT}) {
    e->OnExit = [this](TObject*) {
      if (!fInitialization) ParametersChanged();
    };
    e->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) {
      if (Key == ui::VK_RETURN) ParametersChanged();
    };
  }
  cbMode->OnChange = [this](TObject*) { cbModeChange(); };
  cbContactBodies->OnChange = [this](TObject*) { cbContactBodiesChange(); };
  lvDetails->OnDblClick = [this](TObject*) { lvDetailsDblClick(); };
  // A change of a row's check mark switches its pair.
  QObject::connect(lvDetails->Tree(), &QTreeWidget::itemChanged, [this](QTreeWidgetItem* Item, int) {
    if (fInitialization || fFillingList) return;
    for (int i = 0; i < lvDetails->ItemCount(); ++i) {
      ui::TListItem* row = lvDetails->Items(i);
      if (row->QtItem() != Item || !row->Data) continue;
      // Writes straight into the engine's own setting, as Data points at it and not at a copy.
      static_cast<T3DContactSettings*>(row->Data)->fLocalActive = row->Checked();
    }
  });
  btnMakeAllTurnedOn->OnClick = [this](TObject*) { TurnAll(true); };
  btnMakeAllTurnedOff->OnClick = [this](TObject*) { TurnAll(false); };
  btnShowConnected->OnClick = [this](TObject*) { btnShowConnectedClick(); };
  btnDisconnect->OnClick = [this](TObject*) { btnDisconnectClick(); };
  pc3DContact->OnResize = [this](TObject*) { DataPanelResize(); };
  PanelContactBody->OnResize = [this](TObject*) {
    // Keeps the right margin equal to the left one: with a left of 8 and a client width of 400 the
    // box becomes 384 wide.
    cbContactBodies->SetWidth(PanelContactBody->ClientWidth() - 2 * cbContactBodies->Left());
  };
  PanelMode->OnResize = [this](TObject*) { cbMode->SetWidth(PanelMode->ClientWidth() - 2 * cbMode->Left()); };
  pc3DContact->SetActivePageIndex(0);
  // The global pointer is read once, here. If the global is later set to another engine, this form
  // goes on using the one it found when it was built.
  Contact = sim::polyhedral::Global3DContactForces;
}

// The order matters. The mode index is set before cbModeChange, because that method copies the
// index back into the engine and a stale index would overwrite the mode. The bodies are filled and
// one is selected before the pair list is built, since the list depends on the selection.
void TParam3DContactForm::Init() {
  fInitialization = true;
  LoadSettings();
  if (Contact) cbMode->SetItemIndex(int(Contact->IncidenceMatrixMode));
  FillBodyList();
  if (cbContactBodies->Items().Count() > 0) cbContactBodies->SetItemIndex(0);
  cbContactBodiesChange();
  cbModeChange();
  fInitialization = false;
}

// Without an engine the texts set in the constructor stay in place. The caller must hold
// fInitialization, because setting the check boxes and edits here must not count as user input.
void TParam3DContactForm::LoadSettings() {
  if (!Contact) return;
  chkActive->SetChecked(Contact->Active);
  UpdateEnabledStates();
  chkUseGPU->SetChecked(Contact->UseGPU);
  edFrequency->SetCaption(FloatToStr(Contact->Parameters.k_Hz));
  edBeta->SetCaption(FloatToStr(Contact->Parameters.Beta));
  edf0->SetCaption(FloatToStr(Contact->Parameters.F0));
  edf->SetCaption(FloatToStr(Contact->Parameters.F));
  edDL->SetCaption(FloatToStr(Contact->DeltaLength()));
  ed3DOptLinearConst->SetCaption(FloatToStr(Contact->NearContactOptLinearConstant));
  ed3DOptAngularConst->SetCaption(FloatToStr(Contact->NearContactOptAngularConstant));
  edT->SetCaption(FloatToStr(Contact->TParameter));
  chk3DOptimization->SetChecked(Contact->UseNearContactOptimization);
  chkDisconnect->SetChecked(Contact->UseFirstFimeDisabling);
  UpdateEnabledStates();
}

// Works from the engine's fields and not from the check boxes, so a handler has to store its
// change before calling this. Without an engine all four conditions are false and the controls
// handled here are disabled. chkActive is left alone, so contact can be switched on again after it
// was switched off.
void TParam3DContactForm::UpdateEnabledStates() {
  const bool active = Contact && Contact->Active;
  const bool manual = Contact && Contact->IncidenceMatrixMode == sim::polyhedral::imManualSettings;
  const bool firstTime = Contact && Contact->UseFirstFimeDisabling;
  const bool optimise = Contact && Contact->UseNearContactOptimization;
  // Disabled in every state: the box shows the engine's UseGPU but cannot be clicked.
  chkUseGPU->SetEnabled(false);
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{
           gbCommonSettings, Label1, Label2, Label3, Label4, Label8, edFrequency, edBeta, edf0, edf, edDL, lbMode,
           cbMode, Label5, lSettingsForBody, lvDetails, btnShowConnected, btnDisconnect, chkDisconnect})
    c->SetEnabled(active);
  // Switching all pairs needs the manual mode as well as active contact; the popup menu applies
  // the same condition to its two matching items.
  btnMakeAllTurnedOn->SetEnabled(active && manual);
  btnMakeAllTurnedOff->SetEnabled(active && manual);
  LabelT->SetEnabled(active && firstTime);
  edT->SetEnabled(active && firstTime);
  chk3DOptimization->SetEnabled(active);
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{Label6, Label7, ed3DOptLinearConst, ed3DOptAngularConst})
    c->SetEnabled(active && optimise);
}

void TParam3DContactForm::FillBodyList() {
  cbContactBodies->Items().Clear();
  if (!Contact) return;
  // One entry per primitive, even when its name is empty or repeated. The position in the combo
  // box serves as the primitive's index in RefreshPairList, so skipping or sorting entries would
  // show the pairs of the wrong body.
  for (int i = 0; i < Contact->Count(); ++i) cbContactBodies->Items().Add(BodyName(Contact->GetPrimitive(i)));
}

// Rebuilds the list for the selected primitive from the engine's current settings. With nothing
// selected the index is -1 and the list is left empty. Setting the marks raises itemChanged, so
// fFillingList must stay set until the last row is done.
void TParam3DContactForm::RefreshPairList() {
  fFillingList = true;
  lvDetails->BeginUpdate();
  lvDetails->ClearItems();
  const int set = cbContactBodies->ItemIndex();
  if (Contact && set >= 0 && set < Contact->Count()) {
    // The pairs of the set in the order of the settings: (j, set) for j
    // below it, then (set, j).
    for (int j = 0; j < Contact->Count(); ++j) {
      if (j == set) continue;
      // A pair is looked up with the smaller index first. With four primitives and set = 2 the
      // calls are (0, 2), (1, 2) and (2, 3). The caption still names the selected body first,
      // whatever the order of the indices.
      T3DContactSettings* s = Contact->GetSettingsByPrimitiveIndices(std::min(set, j), std::max(set, j));
      if (!s) continue;
      ui::TListItem* row = lvDetails->AddItem(BodyName(Contact->GetPrimitive(set)) + " - " +
                                              BodyName(Contact->GetPrimitive(j)));
      // The row borrows the engine's setting and does not own it. The check marks, the menu and
      // the double click all reach the pair through this pointer.
      row->Data = s;
      const T3DContactSettings::TListItemTexts texts = s->InitListItem();
      for (const std::string& t : texts.SubItems) row->SubItems().Add(t);
      row->SetChecked(texts.Checked);
    }
  }
  lvDetails->EndUpdate();
  fFillingList = false;
}

void TParam3DContactForm::ParametersChanged() {
  // A report moves the focus, and the edit it leaves would read the
  // edits (and report) again.
  if (!Contact || fChecking) return;
  // ReadParameters dereferences Contact without a test, so it relies on the check above and should
  // be called through this method.
  fChecking = true;
  ReadParameters();
  fChecking = false;
}

// Reads the edits in a fixed order and stops at the first bad one, so the user gets one message at
// a time with the focus on that edit. Values before it are already stored, the bad one is stored
// as its fallback or replacement, and those after it keep their old values in the engine.
void TParam3DContactForm::ReadParameters() {
  T3DContactParameters& p = Contact->Parameters;
  if (!ReadParameter(edFrequency, p.k_Hz, FrequencyRule) || !ReadParameter(edBeta, p.Beta, BetaRule) ||
      !ReadParameter(edf0, p.F0, F0Rule) || !ReadParameter(edf, p.F, FRule))
    return;
  // Compares the values just stored. Equal coefficients pass, as with 0.3 and 0.3; f = 0.4 with f0
  // = 0.3 is reported and the edits further down are not read this time.
  if (p.F > p.F0) {
    base::ShowProgramMessage(base::LocalisedStrings(1494), base::mtError, {base::mbOK}, 0, false);
    return;
  }
  // The distance is reached through a getter and a setter, so it is read into a local variable
  // first. SetDeltaLength is called before the result is tested so that a substitute value also
  // reaches the engine: "0" gives 0.001 and "abc" gives 0.05.
  double dl = Contact->DeltaLength();
  const bool dlOk = ReadParameter(edDL, dl, {0.05, NotPositive, 0.001, 1523});
  Contact->SetDeltaLength(dl);
  if (!dlOk) return;
  // Zero is accepted for both thresholds. The fallback and the replacement are the same number, so
  // it makes no difference to the stored value whether the text was no number or a negative one.
  if (!ReadParameter(ed3DOptLinearConst, Contact->NearContactOptLinearConstant, {0.001, Negative, 0.001, 1523}) ||
      !ReadParameter(ed3DOptAngularConst, Contact->NearContactOptAngularConstant, {0.00025, Negative, 0.00025, 1523}))
    return;
  // The result is not needed, as no edit follows this one.
  ReadParameter(edT, Contact->TParameter, {0.5, Negative, 0.5, 1527});
}

void TParam3DContactForm::cbModeChange() {
  if (!Contact) return;
  // With no item selected the index is -1 and the engine keeps its mode.
  if (cbMode->ItemIndex() >= 0) Contact->IncidenceMatrixMode = sim::polyhedral::TIncidenceMatrixMode(cbMode->ItemIndex());
  const bool manual = Contact->IncidenceMatrixMode == sim::polyhedral::imManualSettings;
  // The pair list is visible in the manual mode only, and it is refilled on entry because it may
  // be out of date after being hidden.
  gbContactParameters->SetVisible(manual);
  if (manual) RefreshPairList();
  UpdateEnabledStates();
}

void TParam3DContactForm::cbContactBodiesChange() {
  const int i = cbContactBodies->ItemIndex();
  // With no body selected the name is empty, and RefreshPairList then clears the list.
  lSettingsForBody->SetCaption(
      Format(base::LocalisedStrings(1495), {i >= 0 ? cbContactBodies->Items()[i] : std::string()}));
  RefreshPairList();
}

// Double click and the menu item for editing both come here. The dialog writes to the setting
// itself when OK is pressed, so this method only has to bring the row up to date; after Cancel the
// row is left as it was.
void TParam3DContactForm::lvDetailsDblClick() {
  ui::TListItem* row = lvDetails->Selected();
  if (!row || !row->Data) return;
  auto* s = static_cast<T3DContactSettings*>(row->Data);
  auto* dialog = new TPairParam3DContactForm(this);
  dialog->SetCaption(row->Caption());
  dialog->Init(s);
  if (dialog->ShowModal() == ui::mrOk) {
    // Replacing the texts and the mark raises itemChanged, which must not be handled as a click by
    // the user.
    fFillingList = true;
    const T3DContactSettings::TListItemTexts texts = s->InitListItem();
    row->SubItems().Clear();
    for (const std::string& t : texts.SubItems) row->SubItems().Add(t);
    row->SetChecked(s->fLocalActive);
    fFillingList = false;
  }
  // The form owns the dialog and would free it only at its own end, so it is deleted here to keep
  // repeated edits from piling up dialogs.
  delete dialog;
}

// Runs just before the menu opens, because the captions carry the name of the selected body and
// the enabled states depend on the current mode.
void TParam3DContactForm::pmContactListPopup() {
  const std::string body = cbContactBodies->ItemIndex() >= 0 ? cbContactBodies->Items()[cbContactBodies->ItemIndex()] : "";
  miTurnOn->SetCaption(Format(base::LocalisedStrings(1496), {body}));
  miTurnOff->SetCaption(Format(base::LocalisedStrings(1497), {body}));
  const bool enable = Contact && Contact->Active && Contact->IncidenceMatrixMode == sim::polyhedral::imManualSettings;
  miTurnOnAll->SetEnabled(enable);
  miTurnOffAll->SetEnabled(enable);
}

// Switches the pairs of the selected body, which are the rows now in the list. The handler of
// itemChanged is muted here, so the setting and the mark are each written explicitly.
void TParam3DContactForm::TurnListed(bool On) {
  fFillingList = true;
  for (int i = 0; i < lvDetails->ItemCount(); ++i) {
    ui::TListItem* row = lvDetails->Items(i);
    if (row->Data) static_cast<T3DContactSettings*>(row->Data)->fLocalActive = On;
    row->SetChecked(On);
  }
  fFillingList = false;
}

// Goes through every setting in the engine and not just the rows shown, then rebuilds the list so
// that its marks agree. The message tells the user that pairs outside the list have changed too.
void TParam3DContactForm::TurnAll(bool On) {
  if (!Contact) return;
  for (int64_t i = 0; i < Contact->SettingCount(); ++i)
    if (T3DContactSettings* s = Contact->GetSettings(int(i))) s->fLocalActive = On;
  RefreshPairList();
  base::ShowProgramMessage(base::LocalisedStrings(On ? 1923 : 1924), base::mtInformation, {base::mbOK}, 0, false);
}

void TParam3DContactForm::miSetDefaultParametersClick() {
  if (!Contact) return;
  for (int i = 0; i < lvDetails->ItemCount(); ++i)
    if (auto* s = static_cast<T3DContactSettings*>(lvDetails->Items(i)->Data)) {
      // Applies to the listed pairs, those of the selected body. Besides setting the flag, the
      // global values are copied into the pair's own parameters, so the two sets agree at this
      // moment.
      s->SetUseDefaultValues(true);
      s->fLocalParameters = Contact->Parameters;
    }
  RefreshPairList();
}

namespace {

// Each name is preceded by a line break, so the result can be appended directly to a heading: "A"
// and "B" give "\nA\nB". An empty list gives an empty string.
std::string PairLines(const std::vector<std::string>& Pairs) {
  std::string s;
  for (const std::string& p : Pairs) s += "\n" + p;
  return s;
}

}  // namespace

void TParam3DContactForm::btnShowConnectedClick() {
  if (!Contact) return;
  // ReInit comes first, and the pairs are asked for after it, so the answer rests on the engine's
  // state following that call.
  Contact->ReInit();
  const std::vector<std::string> pairs = Contact->GetContactedPairs(false);
  const std::string text =
      pairs.empty() ? base::LocalisedStrings(1529) : base::LocalisedStrings(1528) + PairLines(pairs);
  base::ShowProgramMessage(text, base::mtInformation, {base::mbOK}, 0, false);
}

void TParam3DContactForm::btnDisconnectClick() {
  if (!Contact) return;
  Contact->ReInit();
  // This handler changes no setting itself; it passes true where btnShowConnectedClick passes
  // false, and then brings the controls up to date.
  const std::vector<std::string> pairs = Contact->GetContactedPairs(true);
  if (pairs.empty()) {
    base::ShowProgramMessage(base::LocalisedStrings(1529), base::mtInformation, {base::mbOK}, 0, false);
    return;
  }
  base::ShowProgramMessage(base::LocalisedStrings(1530) + PairLines(pairs), base::mtInformation, {base::mbOK}, 0,
                           false);
  // In the manual mode the list is already visible, so it is enough to refill it for the selected
  // body.
  if (Contact->IncidenceMatrixMode == sim::polyhedral::imManualSettings) {
    cbContactBodiesChange();
    return;
  }
  // Otherwise the form goes over to the manual mode, where the pair list can be seen. The change
  // handlers are called directly, so the result does not depend on SetItemIndex raising OnChange.
  cbMode->SetItemIndex(1);
  cbModeChange();
  if (cbContactBodies->Items().Count() > 0) cbContactBodies->SetItemIndex(0);
  cbContactBodiesChange();
  cbModeChange();
}

// Splits the group between the two edits. For a client width of 396 the left edit runs from 8 to
// 198 and the right one from 202 to 392, which leaves a gap and a right margin of 4 pixels each.
void TParam3DContactForm::DataPanelResize() {
  const int w = gb3DContactOptimization->ClientWidth();
  ed3DOptLinearConst->SetWidth(w / 2 - 8);
  Label7->SetLeft(w / 2 + 4);
  ed3DOptAngularConst->SetLeft(w / 2 + 4);
  ed3DOptAngularConst->SetWidth(w / 2 - 8);
}

// ---------------------------------------------------------------- TPairParam3DContactForm

TPairParam3DContactForm::TPairParam3DContactForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("PairParam3DContactForm");
  SetBorderStyle(ui::bsDialog);
  Position = ui::poOwnerFormCenter;
  SetClientSize(330, 260);
  chkInContact = Make<ui::TCheckBox>(this, this, "chkInContact");
  chkInContact->SetCaption("Включить взаимодействие тел");
  chkInContact->SetBounds(8, 8, 300, 20);
  gbCommonSettings = Make<ui::TGroupBox>(this, this, "gbCommonSettings");
  gbCommonSettings->SetCaption("Общие настройки");
  gbCommonSettings->SetBounds(4, 32, 320, 186);
  edFrequency = LabelledEdit(this, gbCommonSettings, Label1, "Label1", "Парциальная частота, Гц:", "edFrequency", "", 20);
  edBeta = LabelledEdit(this, gbCommonSettings, Label2, "Label2", "Доля демпфирования:", "edBeta", "", 45);
  edf0 = LabelledEdit(this, gbCommonSettings, Label3, "Label3", "Коэф. трения покоя:", "edf0", "", 70);
  edf = LabelledEdit(this, gbCommonSettings, Label4, "Label4", "Коэф. трения скольжения:", "edf", "", 95);
  Label5 = Make<ui::TLabel>(this, gbCommonSettings, "Label5");
  Label5->SetCaption("Величины для справки");
  Label5->SetBounds(8, 122, 200, 16);
  edStiffness = LabelledEdit(this, gbCommonSettings, Label6, "Label6", "Контактная жесткость, Н/м:", "edStiffness", "", 138);
  edDamping = LabelledEdit(this, gbCommonSettings, Label7, "Label7", "Коэф. диссипации, Нс/м:", "edDamping", "", 160);
  // Both are results shown for reference; ShowStiffnessAndDamping fills them and ReadParameters
  // does not read them.
  edStiffness->SetEnabled(false);
  edDamping->SetEnabled(false);
  for (ui::TEdit* e : {edFrequency, edBeta, edStiffness, edDamping, edf0, edf}) e->SetWidth(100);
  btnOK = Make<ui::TButton>(this, this, "btnOK");
  btnOK->SetCaption("OK");
  btnOK->SetBounds(120, 226, 96, 26);
  btnOK->OnClick = [this](TObject*) { btnOKClick(); };
  btnCancel = Make<ui::TButton>(this, this, "btnCancel");
  btnCancel->SetCaption("Отменить");
  btnCancel->Cancel = true;
  btnCancel->ModalResult = ui::mrCancel;
  btnCancel->SetBounds(224, 226, 96, 26);
  chkInContact->OnClick = [this](TObject*) {
    if (fInitializing || !lSettings) return;
    // Goes to the working copy, so the engine's pair is unchanged until OK.
    lSettings->fLocalActive = chkInContact->Checked();
    UpdateEnabledStates();
  };
  for (ui::TEdit* e : {edFrequency, edBeta, edf0, edf}) {
    e->OnExit = [this](TObject*) {
      if (!fInitializing) ParametersChanged();
    };
    e->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) {
      if (Key == ui::VK_RETURN) ParametersChanged();
    };
  }
}

TPairParam3DContactForm::~TPairParam3DContactForm() = default;

// Must be called before ShowModal with a setting that is not null and that outlives the dialog.
// gSettings keeps the original as the target for OK, and lSettings owns a copy built for the same
// engine and primitives. Cancel therefore needs no undo: the copy is simply dropped.
void TPairParam3DContactForm::Init(T3DContactSettings* aSettings) {
  fInitializing = true;
  gSettings = aSettings;
  lSettings = std::make_unique<T3DContactSettings>(aSettings->Engine, aSettings->Primitives1, aSettings->Primitives2);
  lSettings->Assign(*aSettings);
  chkInContact->SetChecked(lSettings->fLocalActive);
  // The copy's own parameters start as those in force for the pair, the
  // ones shown: OK without an edit leaves a pair on the global values.
  const T3DContactParameters p = *lSettings->Parameters();
  lSettings->fLocalParameters = p;
  edFrequency->SetCaption(FloatToStr(p.k_Hz));
  edBeta->SetCaption(FloatToStr(p.Beta));
  edf0->SetCaption(FloatToStr(p.F0));
  edf->SetCaption(FloatToStr(p.F));
  ShowStiffnessAndDamping();
  UpdateEnabledStates();
  fInitializing = false;
}

// Follows the check box, so Init sets the box before calling this. The parameters of a pair can be
// edited only while the pair is switched on.
void TPairParam3DContactForm::UpdateEnabledStates() {
  const bool on = chkInContact->Checked();
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{Label1, Label2, Label3, Label4, edFrequency, edBeta, edf0, edf})
    c->SetEnabled(on);
}

void TPairParam3DContactForm::ParametersChanged() {
  if (!lSettings || fChecking) return;
  fChecking = true;
  ReadParameters();
  fChecking = false;
}

// Unlike the main form this reads all four edits even after a bad one. Each bad edit is reported
// in turn, and the focus ends on the last of them that can take it.
void TPairParam3DContactForm::ReadParameters() {
  T3DContactParameters& p = lSettings->fLocalParameters;
  ReadParameter(edFrequency, p.k_Hz, FrequencyRule);
  ReadParameter(edBeta, p.Beta, BetaRule);
  ReadParameter(edf0, p.F0, F0Rule);
  ReadParameter(edf, p.F, FRule);
  // Reported only; the values stay in the working copy.
  if (p.F > p.F0) base::ShowProgramMessage(base::LocalisedStrings(1494), base::mtError, {base::mbOK}, 0, false);
  // Comes last, so the reference figures are worked out from the values actually stored, including
  // any substitutes.
  ShowStiffnessAndDamping();
}

// Derives both figures from the copy's parameters and the effective mass of the pair, so they
// follow an edit at once, before OK.
void TPairParam3DContactForm::ShowStiffnessAndDamping() {
  if (!lSettings) return;
  double k = 0, c = 0;
  sim::polyhedral::ContactStiffnessAndDamping(lSettings->fLocalParameters, lSettings->GetEffectiveMass(), k, c);
  edStiffness->SetCaption(FloatToStrF(k, ffGeneral, 6, 3));
  edDamping->SetCaption(FloatToStrF(c, ffGeneral, 6, 3));
}

void TPairParam3DContactForm::btnOKClick() {
  if (!gSettings || !lSettings) return;
  // The original has to receive the copy first, because the comparison below reads the parameters
  // from gSettings.
  gSettings->Assign(*lSettings);
  // The flag is decided by comparing values, not by whether anything was typed. With a global
  // frequency of 400, a pair set to 300 gets its own parameters; typing 400 again, with the rest
  // equal, puts it back on the defaults.
  gSettings->SetUseDefaultValues(
      sim::polyhedral::SameContactParameters(gSettings->fLocalParameters, gSettings->Engine->Parameters));
  // Ends ShowModal with mrOk, on which lvDetailsDblClick redraws the row from the updated setting.
  SetModalResult(ui::mrOk);
}

}  // namespace zq::simshell
