/*
 * Builds the tabbed window over the running layer and moves data both ways between its controls
 * and CurrentBallast. RefreshData pulls the ballast's figures into the labels, while the
 * rectangle, the zero level and the colouring rules are written straight into the ballast.
 * SyncSettings gathers the ticks and the rectangle into fSettings, which is published through
 * BallastInfoSettings, and copies the channel constants and bounds into the ballast; a handler
 * that changes one of these has to reach it. The FiguresComputed callback brings new porosities
 * back to the labels. CurrentBallast can be null, so it is tested before use.
 */
#include "modules/ballast/ui/BallastInfoForm.h"
#include "modules/ballast/Overlay.h"

#include <cmath>

#include "modules/ballast/ui/WindowHelpers.h"
#include "platform/rtl/Numbers.h"
#include "results/VariableInfo.h"
#include "simshell/ShellRedraw.h"
#include "simshell/StandardVarEvents.h"
#include "simshell/ui/SimulationDataModule.h"

namespace zq::modules::ballast {

using ui_detail::ExactText;
using ui_detail::GeneralText;
using ui_detail::NewControl;
using ui_detail::ReadNumber;

// Set near the end of the constructor and cleared by the destructor; ShowBallastInfoForm tests it
// to keep a single window.
TBallastInfoForm* BallastInfoForm = nullptr;

namespace {

// The position in this list is cast to TColorationType in ColorationChange and back in
// RefreshData, so the captions must stay in the order of that enumeration. The 0 to 7 range check
// in ColorationChange also rests on there being eight of them.
const char* const ColorationItems[8] = {"Случайно",   "Силовой фактор", "Скорость", "Количество вершин",
                                        "Постоянное", "Плотность",      "Площадь",  "Масса"};
// The first six pair by index with VariableIdentifiers; the seventh is empty and makes a list item
// with no variable behind it.
const char* const VariableCaptions[7] = {"Глобальная пористость", "Локальная пористость",
                                         "Z координата центра тяжести", "Кинетическая энергия",
                                         "Максимальная скорость", "Осадка", ""};
// Index i becomes variable number i + 1 in the constructor, so reordering renumbers the variables:
// "Zc" at index 2 is number 3.
const char* const VariableIdentifiers[6] = {"GlobalPorosity", "LocalPorosity", "Zc", "TEnergy", "VMax", "Shrinkage"};

// The nearest whole number, halves to the even neighbour.
int Percent(double Value) { return int(std::nearbyint(Value)); }

std::string Figure(double Value) { return GeneralText(Value, 7); }

}  // namespace

// The controls are made page by page, partly through small lambdas that store each new pointer in
// the member passed to them by reference. The handlers capture this and find their data through
// the window's members.
TBallastInfoForm::TBallastInfoForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("BallastInfoForm");
  SetCaption("Состояние балласта");
  SetBorderStyle(ui::bsSingle);
  SetClientSize(372, 318);

  PageControl = NewControl<ui::TPageControl>(this, this, "PageControl", 0, 0, 372, 318);
  PageControl->SetAlign(ui::alClient);
  tsKinematics = PageControl->AddPage("Кинематика");
  tsStructure = PageControl->AddPage("Структура");
  tsColors = PageControl->AddPage("Цвета");
  tsStatistics = PageControl->AddPage("Статистика");
  tsVariables = PageControl->AddPage("Переменные");
  tsExtra = PageControl->AddPage("Дополнительно");
  tsVariables->SetTabVisible(false);
  tsExtra->SetTabVisible(false);

  // ---- "Кинематика"
  auto kinematic = [this](ui::TCheckBox*& Box, ui::TLabel*& Label, const char* Name, const char* LabelName,
                          const char* Caption, int Top) {
    // Box and Label refer to members, so these assignments are what fills cbKineticEnergy,
    // lblKineticEnergy and their siblings.
    Box = NewControl<ui::TCheckBox>(this, tsKinematics, Name, 8, Top, 220, 20);
    Box->SetCaption(Caption);
    Label = NewControl<ui::TLabel>(this, tsKinematics, LabelName, 236, Top + 2, 120, 16);
    Label->SetCaption("-");
  };
  // No click handler is attached to these boxes: a tick or its removal shows in the label at the
  // next RefreshData.
  kinematic(cbKineticEnergy, lblKineticEnergy, "cbKineticEnergy", "lblKineticEnergy", "Кинетическая энергия", 10);
  kinematic(cbMedVelocity, lblMedVelocity, "cbMedVelocity", "lblMedVelocity", "Средняя скорость частиц", 36);
  kinematic(cbMaxVelocity, lblMaxVelocity, "cbMaxVelocity", "lblMaxVelocity", "Максимальная скорость", 62);
  kinematic(cbMaxAcceleration, lblMaxAcceleration, "cbMaxAcceleration", "lblMaxAcceleration",
            "Максимальное ускорение", 88);
  cbMaxAcceleration->SetEnabled(false);

  // ---- "Структура"
  ui::TTabSheet* s = tsStructure;
  cbPorosity = NewControl<ui::TCheckBox>(this, s, "cbPorosity", 8, 8, 200, 20);
  cbPorosity->SetCaption("Глобальная пористость");
  cbPorosity->OnClick = [this](TObject*) { cbPorosityClick(); };
  lblPorosity = NewControl<ui::TLabel>(this, s, "lblPorosity", 220, 10, 140, 16);
  lblPorosity->SetCaption("-");
  cbShrinkage = NewControl<ui::TCheckBox>(this, s, "cbShrinkage", 8, 32, 200, 20);
  cbShrinkage->SetCaption("Усадка");
  // Starts disabled to match the unticked global porosity; cbPorosityClick then switches it
  // together with that box.
  cbShrinkage->SetEnabled(false);
  cbShrinkage->OnClick = [this](TObject*) { SyncSettings(); };
  lblShrinkage = NewControl<ui::TLabel>(this, s, "lblShrinkage", 220, 34, 140, 16);
  lblShrinkage->SetCaption("-");
  auto* lbLevel = NewControl<ui::TLabel>(this, s, "lbLevel", 8, 62, 80, 16);
  lbLevel->SetCaption("Уровень:");
  ebLevel = NewControl<ui::TEdit>(this, s, "ebLevel", 96, 58, 90, 22);
  ebLevel->SetReadOnly(true);
  ebLevel->SetColor(ui::clBtnFace);
  btnLevel0 = NewControl<ui::TButton>(this, s, "btnLevel0", 196, 58, 76, 22);
  btnLevel0->SetCaption("Уровень 0:");
  btnLevel0->OnClick = [this](TObject*) { btnLevel0Click(); };
  ebLevel0 = NewControl<ui::TEdit>(this, s, "ebLevel0", 276, 58, 84, 22);
  ebLevel0->OnExit = [this](TObject*) { ebLevel0Exit(); };
  ebLevel0->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) { EditKeyDown(ebLevel0, Key); };

  cbLocalPorosity = NewControl<ui::TCheckBox>(this, s, "cbLocalPorosity", 8, 90, 200, 20);
  cbLocalPorosity->SetCaption("Локальная  пористость");
  // Checked, the box shows the rectangle in the edits and sliders.
  cbLocalPorosity->OnClick = [this](TObject*) {
    // Synced before the repaint, so that the overlay is drawn with the new tick. When the box is
    // ticked, LocalPorosityRefresh fills the edits, then syncs and repaints on its own.
    SyncSettings();
    if (cbLocalPorosity->Checked())
      LocalPorosityRefresh();
    else
      simshell::RepaintAnimationWindows();
  };
  lblLocalPorosity = NewControl<ui::TLabel>(this, s, "lblLocalPorosity", 220, 92, 140, 16);
  lblLocalPorosity->SetCaption("-");
  auto rectEdit = [this, s](ui::TEdit*& Edit, const char* Name, const char* Caption, int Left, int Top) {
    auto* l = NewControl<ui::TLabel>(this, s, (std::string("lb") + Caption).c_str(), Left, Top + 3, 20, 16);
    l->SetCaption(Caption);
    Edit = NewControl<ui::TEdit>(this, s, Name, Left + 22, Top, 100, 22);
    // The handlers capture this local copy of the pointer by value, because the parameter Edit is
    // gone by the time they run.
    ui::TEdit* e = Edit;
    e->OnExit = [this, e](TObject*) { RectEditExit(e); };
    e->OnKeyDown = [this, e](TObject*, uint16_t& Key, ui::TShiftState) { EditKeyDown(e, Key); };
  };
  rectEdit(ebXb, "ebXb", "Xb", 8, 118);
  rectEdit(ebYb, "ebYb", "Yb", 140, 118);
  rectEdit(ebXe, "ebXe", "Xe", 8, 146);
  rectEdit(ebYe, "ebYe", "Ye", 140, 146);
  auto slider = [this, s](ui::TTrackBar*& Bar, const char* Name, ui::TTrackBarOrientation O, int L, int T, int W,
                          int H) {
    Bar = NewControl<ui::TTrackBar>(this, s, Name, L, T, W, H);
    Bar->SetOrientation(O);
    // Positions are percentages of the box width or height. The range is set before OnChange is
    // attached, so building the bar does not reach SliderChange.
    Bar->SetMin(0);
    Bar->SetMax(100);
    ui::TTrackBar* bar = Bar;
    bar->OnChange = [this, bar](TObject*) { SliderChange(bar); };
  };
  slider(sbHorSize, "sbHorSize", ui::trHorizontal, 8, 178, 250, 26);
  slider(sbHorPos, "sbHorPos", ui::trHorizontal, 8, 210, 250, 20);
  slider(sbVerSize, "sbVerSize", ui::trVertical, 280, 118, 30, 140);
  slider(sbVerPos, "sbVerPos", ui::trVertical, 320, 118, 20, 140);

  // ---- "Цвета"
  const char* groupCaptions[3] = {"Красный", "Зеленый", "Синий"};
  const char* channelNames[3] = {"Red", "Green", "Blue"};
  // Index ch means red, green, blue for 0, 1, 2, and the same index picks the rule in the
  // ballast's Coloration and the column in ChannelEditChange. The groups stand 92 apart, with tops
  // at 6, 98 and 190.
  for (int ch = 0; ch < 3; ++ch) {
    const int top = 6 + ch * 92;
    auto* group = NewControl<ui::TGroupBox>(this, tsColors, (std::string("gb") + channelNames[ch]).c_str(), 6, top,
                                            356, 86);
    group->SetCaption(groupCaptions[ch]);
    auto* lb = NewControl<ui::TLabel>(this, group, (std::string("lbMethod") + channelNames[ch]).c_str(), 8, 22, 50, 16);
    lb->SetCaption("Способ");
    cbColoration[ch] = NewControl<ui::TComboBox>(
        this, group, (std::string("cb") + channelNames[ch] + "Coloration").c_str(), 62, 18, 180, 22);
    cbColoration[ch]->SetStyle(ui::csDropDownList);
    for (const char* item : ColorationItems) cbColoration[ch]->Items().Add(item);
    cbColoration[ch]->SetItemIndex(0);
    cbColoration[ch]->OnChange = [this, ch](TObject*) { ColorationChange(ch); };
    ebConstant[ch] = NewControl<ui::TEdit>(this, group, (std::string("eb") + channelNames[ch]).c_str(), 252, 18, 94, 22);
    ebConstant[ch]->SetText("0.5");
    // ColorationChange enables this edit when ctRegular is chosen for the channel.
    ebConstant[ch]->SetEnabled(false);
    auto* lbMin = NewControl<ui::TLabel>(this, group, (std::string("lbMin") + channelNames[ch]).c_str(), 8, 54, 30, 16);
    lbMin->SetCaption("Min");
    ebMin[ch] = NewControl<ui::TEdit>(this, group, (std::string("ebMin") + channelNames[ch]).c_str(), 40, 50, 90, 22);
    ebMin[ch]->SetText("0");
    auto* lbMax = NewControl<ui::TLabel>(this, group, (std::string("lbMax") + channelNames[ch]).c_str(), 150, 54, 30, 16);
    lbMax->SetCaption("Max");
    ebMax[ch] = NewControl<ui::TEdit>(this, group, (std::string("ebMax") + channelNames[ch]).c_str(), 184, 50, 90, 22);
    ebMax[ch]->SetText("2");
    // One handler serves the edits of all three channels; ChannelEditChange finds the number to
    // set by comparing the pointer.
    for (ui::TEdit* e : {ebConstant[ch], ebMin[ch], ebMax[ch]}) e->OnChange = [this, e](TObject*) { ChannelEditChange(e); };
  }

  // ---- "Статистика"
  auto* lbMass = NewControl<ui::TLabel>(this, tsStatistics, "lbMass", 8, 12, 130, 16);
  lbMass->SetCaption("Масса системы:");
  lblMass = NewControl<ui::TLabel>(this, tsStatistics, "lblMass", 150, 12, 200, 16);
  auto* lbNum = NewControl<ui::TLabel>(this, tsStatistics, "lbNumOfBody", 8, 36, 130, 16);
  lbNum->SetCaption("Количество тел:");
  lblNumOfBody = NewControl<ui::TLabel>(this, tsStatistics, "lblNumOfBody", 150, 36, 200, 16);

  // ---- "Переменные": the six plotted figures of the layer.
  lvBalastVars = NewControl<base::TZQListView>(this, tsVariables, "lvBalastVars", 4, 4, 356, 270);
  lvBalastVars->SetViewStyle(ui::vsList);
  for (int i = 0; i < 7; ++i) {
    ui::TListItem* item = lvBalastVars->AddItem(VariableCaptions[i]);
    if (i >= 6) continue;
    auto info = std::make_unique<results::TVariableInfo>(nullptr);
    info->v_type = results::BallastStatisticKind;
    info->v_nr = i + 1;
    info->v_ident = VariableIdentifiers[i];
    info->v_comment = VariableCaptions[i];
    auto v = std::make_unique<results::TCustomVariable>(std::move(info));
    simshell::SetStandardVarEvents(*v);
    v->SetName(VariableIdentifiers[i]);
    v->SetComment(VariableCaptions[i]);
    // The item holds a bare pointer while Variables owns the object. Neither moving the unique_ptr
    // into the vector nor the vector's growth changes the object's address, so the pointer holds
    // until Variables is cleared.
    item->Data = v.get();
    Variables.push_back(std::move(v));
  }

  // ---- "Дополнительно"
  auto* gb = NewControl<ui::TGroupBox>(this, tsExtra, "gbGraphics", 6, 6, 356, 100);
  gb->SetCaption("Графическая информация");
  auto extra = [this, gb](ui::TCheckBox*& Box, const char* Name, const char* Caption, const char* Hint, int Tag,
                          int Top) {
    Box = NewControl<ui::TCheckBox>(this, gb, Name, 8, Top, 330, 20);
    Box->SetCaption(Caption);
    Box->SetHint(Hint);
    Box->ShowHint = true;
    Box->Tag = Tag;
  };
  extra(cbDrawShell, "cbDrawShell", "Отрисовка оболочек частиц", "Отрисовка оболочек взаимодействующих частиц", 1, 20);
  extra(cbDrawSensitivityCells, "cbDrawSensitivityCells", "Отрисовка  областей чувствительности сторон",
        "Отрисовка  областей чувствительности сторон взаимодействующих частиц", 2, 44);
  extra(cbDrawPenitrations, "cbDrawPenitrations", "Отрисовка внедрений", "Отрисовка внедрений", 3, 68);
  cbDrawShell->OnClick = [this](TObject*) { SyncSettings(); };

  PageControl->SetActivePage(tsColors);

  // Closing frees the window instead of hiding it, which runs the destructor and so withdraws the
  // settings.
  OnClose = [](TObject*, ui::TCloseAction& Action) { Action = ui::caFree; };
  fSettings.FiguresComputed = [this] { ShowComputedFigures(); };
  BallastInfoForm = this;
  // SyncSettings reads boxes and edits from several pages, so those controls must exist by now.
  // fSettings is filled first and published on the next line, so a reader does not meet it half
  // set.
  SyncSettings();
  BallastInfoSettings = &fSettings;
  simshell::RegisterSimulationWindow(this);
}

// Each global is cleared only while it still points at this window, so destroying one window does
// not cut off another that has taken its place.
TBallastInfoForm::~TBallastInfoForm() {
  if (BallastInfoSettings == &fSettings) BallastInfoSettings = nullptr;
  if (BallastInfoForm == this) BallastInfoForm = nullptr;
  // The list's items point at the variables, which go with the window.
  for (int i = 0; i < lvBalastVars->ItemCount(); ++i) lvBalastVars->Items(i)->Data = nullptr;
  Variables.clear();
  simshell::UnregisterSimulationWindow(this);
}

// Filling fSettings needs no ballast; the colouring numbers go into the ballast itself and are
// skipped without one. The rules are not copied here, because ColorationChange stores them
// directly.
void TBallastInfoForm::SyncSettings() {
  fSettings.Porosity = cbPorosity->Checked();
  // A tick left in the disabled box counts as false, so unticking the global porosity switches
  // shrinkage off without losing the user's choice.
  fSettings.Shrinkage = cbShrinkage->Enabled() && cbShrinkage->Checked();
  fSettings.LocalPorosity = cbLocalPorosity->Checked();
  fSettings.DrawShell = cbDrawShell->Checked();
  // The rectangle as the edits hold it; a text that is not a number is 0.
  fSettings.Xb = ui_detail::LeadingNumber(ebXb->Text());
  fSettings.Xe = ui_detail::LeadingNumber(ebXe->Text());
  fSettings.Yb = ui_detail::LeadingNumber(ebYb->Text());
  fSettings.Ye = ui_detail::LeadingNumber(ebYe->Text());
  if (TSimBallast* B = CurrentBallast) {
    TColorationSettings& c = B->Coloration;
    c.Constant = {r, g, b};
    c.Min = {minr, ming, minb};
    c.Max = {maxr, maxg, maxb};
  }
}

// Labels of unticked boxes are left alone, so the "-" that RefreshData wrote there stays. Nothing
// is computed here; the values are read from the ballast as they stand.
void TBallastInfoForm::ShowComputedFigures() {
  TSimBallast* B = CurrentBallast;
  if (!B) return;
  if (cbLocalPorosity->Checked()) lblLocalPorosity->SetCaption(Figure(B->LocalPorosity));
  if (cbPorosity->Checked()) lblPorosity->SetCaption(Figure(B->Porosity));
}

// Motion() is called once and its result serves the energy and speed labels. Figures with a box
// show "-" while it is unticked; the particle count and the mass are shown regardless.
void TBallastInfoForm::RefreshData() {
  TSimBallast* B = CurrentBallast;
  if (!B) return;
  lblNumOfBody->SetCaption(IntToStr(B->BallastBodyCount()));
  lblMass->SetCaption(Figure(B->Mass));
  const TMotionFigures m = B->Motion();
  lblKineticEnergy->SetCaption(cbKineticEnergy->Checked() ? Figure(m.KineticFigure) : "-");
  lblMedVelocity->SetCaption(cbMedVelocity->Checked() ? Figure(m.MeanSpeed) : "-");
  lblMaxVelocity->SetCaption(cbMaxVelocity->Checked() ? Figure(m.MaxSpeed) : "-");
  lblMaxAcceleration->SetCaption(cbMaxAcceleration->Checked() ? Figure(0) : "-");
  lblPorosity->SetCaption(cbPorosity->Checked() ? Figure(B->Porosity) : "-");
  if (cbLocalPorosity->Checked()) {
    lblLocalPorosity->SetCaption(Figure(B->LocalPorosity));
    LocalPorosityRefresh();
  } else {
    lblLocalPorosity->SetCaption("-");
  }
  if (cbShrinkage->Enabled() && cbShrinkage->Checked()) {
    lblShrinkage->SetCaption(Figure(B->Shrinkage));
    ebLevel->SetText(Figure(B->Level));
    ebLevel0->SetText(Figure(B->Level0()));
  } else {
    lblShrinkage->SetCaption("-");
  }
  // The reverse of ColorationChange: the ballast's rules select the list entries.
  for (int ch = 0; ch < 3; ++ch) cbColoration[ch]->SetItemIndex(int(B->Coloration.Rule[size_t(ch)]));
  // Synced before the porosity is computed, so that fSettings holds the rectangle texts just
  // written to the edits.
  SyncSettings();
  B->GetLocalPorosity();
}

// Shows the rectangle twice, as edges in the edits and as percentages on the sliders, taking x
// from -W/2 to W/2 and y from 0 to H. With W = 4, xb = 0 and xe = 2 the size slider gets 2 / 4 =
// 50 and the position slider (1 + 2) / 4 = 75.
void TBallastInfoForm::LocalPorosityRefresh() {
  TSimBallast* B = CurrentBallast;
  if (!B) return;
  // SyncSettings below parses these texts back into fSettings, so they have to carry the full
  // value; a rounded text would give the settings a different rectangle from the ballast's.
  ebXb->SetText(ExactText(B->xb));
  ebXe->SetText(ExactText(B->xe));
  ebYb->SetText(ExactText(B->yb));
  ebYe->SetText(ExactText(B->ye));
  const double W = B->BoxWidth, H = B->BoxHeight;
  // While this is set SliderChange returns at once. Otherwise a position set here could be written
  // back as a whole percentage, turning a width of 33.4 percent into 33.
  fSettingSliders = true;
  // A box without width or height would mean a division by zero; its sliders keep their positions
  // instead.
  if (W != 0) {
    sbHorSize->SetPosition(Percent((B->xe - B->xb) / W * 100));
    sbHorPos->SetPosition(Percent(((B->xe + B->xb) / 2 + W / 2) / W * 100));
  }
  if (H != 0) {
    sbVerSize->SetPosition(Percent((B->ye - B->yb) / H * 100));
    // The vertical position runs downwards, with 0 at the top of the box. With H = 2 and edges 0
    // and 1 the centre 0.5 lies at 25 percent, so the slider goes to 75.
    sbVerPos->SetPosition(100 - Percent((B->ye + B->yb) / 2 / H * 100));
  }
  fSettingSliders = false;
  SyncSettings();
  simshell::RepaintAnimationWindows();
}

// Turns a percentage back into edges. A size slider keeps the centre and changes the extent; a
// position slider keeps the extent and moves the centre.
void TBallastInfoForm::SliderChange(ui::TTrackBar* Slider) {
  TSimBallast* B = CurrentBallast;
  if (fSettingSliders || !B) return;
  const double p = Slider->Position();
  const double W = B->BoxWidth, H = B->BoxHeight;
  if (Slider == sbHorSize) {
    // With W = 4, edges -1 and 1 and p = 25, c is 0 and h is 4 * 25 / 100 / 2 = 0.5, so the edges
    // become -0.5 and 0.5.
    const double c = (B->xb + B->xe) / 2, h = W * p / 100 / 2;
    B->xb = c - h;
    B->xe = c + h;
  } else if (Slider == sbVerSize) {
    const double c = (B->yb + B->ye) / 2, h = H * p / 100 / 2;
    B->yb = c - h;
    B->ye = c + h;
  } else if (Slider == sbHorPos) {
    // Undoes the formula of LocalPorosityRefresh: W = 4 and p = 75 give c = 3 - 2 = 1, and a half
    // width of 1 puts the edges at 0 and 2.
    const double c = W * p / 100 - W / 2, h = (B->xe - B->xb) / 2;
    B->xb = c - h;
    B->xe = c + h;
  } else if (Slider == sbVerPos) {
    // Undoes the downward count: H = 2 and p = 75 give c = 2 * 25 / 100 = 0.5.
    const double c = H * (100 - p) / 100, h = (B->ye - B->yb) / 2;
    B->yb = c - h;
    B->ye = c + h;
  }
  // Comes before the computation because it carries the new rectangle into the edits and
  // fSettings.
  LocalPorosityRefresh();
  if (cbLocalPorosity->Checked()) {
    B->GetLocalPorosity();
    lblLocalPorosity->SetCaption(Figure(B->LocalPorosity));
  }
}

// After an accepted number LocalPorosityRefresh rewrites all four edits and moves the sliders to
// match. Unlike SliderChange, this path makes no GetLocalPorosity call itself.
void TBallastInfoForm::RectEditExit(ui::TEdit* Edit) {
  TSimBallast* B = CurrentBallast;
  if (!B) return;
  // Whatever is not one of the first three edits is taken for ebYe, so callers must pass one of
  // the four rectangle edits.
  double* edge = Edit == ebXb ? &B->xb : Edit == ebXe ? &B->xe : Edit == ebYb ? &B->yb : &B->ye;
  double v = 0;
  if (!ReadNumber(Edit->Text(), v)) {
    Edit->SetText(ExactText(*edge));
    Edit->SetFocus();
    return;
  }
  *edge = v;
  LocalPorosityRefresh();
}

// Follows the rule of the rectangle edits: a number goes to the ballast, a refused text is
// replaced by the present zero level and the focus returns.
void TBallastInfoForm::ebLevel0Exit() {
  TSimBallast* B = CurrentBallast;
  if (!B) return;
  double v = 0;
  if (!ReadNumber(ebLevel0->Text(), v)) {
    ebLevel0->SetText(ExactText(B->Level0()));
    ebLevel0->SetFocus();
    return;
  }
  B->SetLevel0(v);
}

// Takes the present level as the new zero level. The text is read back through Level0(), so it
// shows what the ballast stored.
void TBallastInfoForm::btnLevel0Click() {
  TSimBallast* B = CurrentBallast;
  if (!B) return;
  B->SetLevel0(B->Level);
  ebLevel0->SetText(Figure(B->Level0()));
}

// Enter commits an edit exactly as leaving it does; other keys pass through untouched.
void TBallastInfoForm::EditKeyDown(ui::TEdit* Edit, uint16_t& Key) {
  if (Key != ui::VK_RETURN) return;
  if (Edit == ebLevel0)
    ebLevel0Exit();
  else
    RectEditExit(Edit);
}

// The constant's edit is disabled first, so it ends up enabled for ctRegular alone. An index
// outside the list, such as -1 for no selection, leaves the ballast's rule as it was.
void TBallastInfoForm::ColorationChange(int Channel) {
  ebConstant[Channel]->SetEnabled(false);
  const int index = cbColoration[Channel]->ItemIndex();
  if (index < 0 || index > 7) return;
  if (TSimBallast* B = CurrentBallast) B->Coloration.Rule[size_t(Channel)] = TColorationType(index);
  if (index == int(ctRegular)) ebConstant[Channel]->SetEnabled(true);
}

// Runs while the user is still typing, so a text that is not yet a number is passed over silently
// and the last good value stays in force.
void TBallastInfoForm::ChannelEditChange(ui::TEdit* Edit) {
  double v = 0;
  if (!ReadNumber(Edit->Text(), v)) return;
  // Rows are constant, lower bound and upper bound; columns are the channels.
  double* fields[3][3] = {{&r, &g, &b}, {&minr, &ming, &minb}, {&maxr, &maxg, &maxb}};
  for (int ch = 0; ch < 3; ++ch) {
    if (Edit == ebConstant[ch]) *fields[0][ch] = v;
    if (Edit == ebMin[ch]) *fields[1][ch] = v;
    if (Edit == ebMax[ch]) *fields[2][ch] = v;
  }
  SyncSettings();
}

// Shrinkage can be chosen only together with the global porosity; the sync then drops or restores
// its setting.
void TBallastInfoForm::cbPorosityClick() {
  cbShrinkage->SetEnabled(cbPorosity->Checked());
  SyncSettings();
}

TBallastInfoForm* ShowBallastInfoForm(ui::TComponent* Owner) {
  if (!CurrentBallast) return nullptr;
  if (BallastInfoForm) {
    BallastInfoForm->Show();
    BallastInfoForm->SetFocus();
    return BallastInfoForm;
  }
  // The constructor sets BallastInfoForm itself, so nothing is assigned here. The window is filled
  // before it is shown.
  auto* f = new TBallastInfoForm(Owner);
  f->RefreshData();
  f->Show();
  // The rectangle and the profile it asks for are drawn over the layer.
  if (InstallOverlay) InstallOverlay(*CurrentBallast);
  return f;
}

}  // namespace zq::modules::ballast
