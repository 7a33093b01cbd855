/*
 * Builds the ballast parameter window and keeps its controls in step with the layer CurrentBallast
 * points to. Number edits are table-driven: AddEdit records an edit with a getter for its layer
 * field and a kind code, Refresh copies fields into edits, and NumberEditExit parses an edit back
 * into its field and does the follow-up work of its kind. Toolbar handlers load and save the
 * layer, and rebuild it through the RegenerateBallastLayer hook, which InstallBallastWindows has
 * to fill first. Handlers that work on the layer fetch CurrentBallast anew and leave quietly when
 * it is null, so the form holds no layer pointer of its own.
 */
#include "modules/ballast/ui/BallastForm.h"
#include "modules/ballast/ui/BallastOverlay.h"
#include "modules/ballast/Overlay.h"

#include <cmath>

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "modules/ballast/Collision.h"
#include "modules/ballast/LayerGeometry.h"
#include "modules/ballast/SimRigidGranule.h"
#include "modules/ballast/ui/BallastInfoForm.h"
#include "modules/ballast/ui/StatisticForm.h"
#include "modules/ballast/ui/WindowHelpers.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "simshell/ShellRedraw.h"
#include "simshell/ui/SimulationDataModule.h"
#include "simshell/ui/IcfWindowRecords.h"
#include "simshell/ui/IntegrationForm.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/ui/TrajectoryWindow.h"

namespace zq::modules::ballast {

using ui_detail::ExactText;
using ui_detail::NewControl;
using ui_detail::ReadInteger;
using ui_detail::ReadNumber;

// The one form the rest of the code finds. The constructor sets it and the destructor clears it,
// so null means that no window is open.
TBallastForm* BallastForm = nullptr;
// Hook that builds the layer's particles. It stays empty until InstallBallastWindows assigns it,
// so callers here test it before the call.
std::function<void(TSimBallast& Ballast, bool Adding)> RegenerateBallastLayer;

namespace {

// Key of the localised message in tbtAddParticlesClick, which has an English fallback in case the
// lookup gives an empty text.
constexpr int PlaneChangedText = 130002;
constexpr int EditWidth = 110;

// The plane item: "XY" 0, "XZ" 1, "YZ" 2.
int PlaneItem(TBallastPlane P) { return P == bpXY ? 0 : P == bpYZ ? 2 : 1; }

// Splits a colour with red in its lowest byte into red, green, blue and alpha from 0 to 1. For
// 0x0080FF red is 255/255 = 1, green is 128/255 or about 0.5, and blue is 0. Alpha is fixed at 1,
// so the result is opaque.
std::array<float, 4> GLColor(ui::TColor C) {
  const uint32_t c = uint32_t(C);
  return {float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float((c >> 16) & 0xFF) / 255.0f, 1.0f};
}

}  // namespace

// Creates a label and its edit and enters the edit in fEdits, which is what makes Refresh and
// NumberEditExit know it. Field takes the layer as an argument and returns a reference, so one
// getter serves both reading and writing and follows CurrentBallast when it changes. Kind picks
// the handling: 1 rebuilds the box, 2 and 3 rewrite the vertical or horizontal wall motion, 4 is
// the particle count, and other values are just stored.
ui::TEdit* TBallastForm::AddEdit(ui::TWinControl* Parent, const char* Name, const char* Caption, int Left, int Top,
                                 std::function<double&(TSimBallast&)> Field, int Kind) {
  // The label's name is the edit's name with its first two letters replaced: "ebDensity" gives
  // "lbDensity". Name must therefore have at least two characters, and they should be a prefix.
  auto* l = NewControl<ui::TLabel>(this, Parent, (std::string("lb") + (Name + 2)).c_str(), Left, Top + 3, 200, 16);
  l->SetCaption(Caption);
  auto* e = NewControl<ui::TEdit>(this, Parent, Name, Left + 206, Top, EditWidth, 22);
  // The lambdas capture the edit pointer by value, so each edit passes itself to the shared
  // handler.
  e->OnExit = [this, e](TObject*) { NumberEditExit(e); };
  // Enter in any edit runs its exit handler.
  e->OnKeyDown = [this, e](TObject*, uint16_t& Key, ui::TShiftState) {
    if (Key == ui::VK_RETURN) NumberEditExit(e);
  };
  fEdits.push_back({e, std::move(Field), Kind});
  return e;
}

// Builds all the controls, then fills them from the layer and announces the window. Refresh has to
// come after the last AddEdit, because it walks fEdits and also sets the radio groups and pages.
TBallastForm::TBallastForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("BallastForm");
  SetCaption("Параметры балласта");
  SetBorderStyle(ui::bsDialog);
  // The cast gives null for a null Owner as well as for an owner that is not a form, so a form
  // made without an owner simply keeps its normal style.
  if (auto* parent = dynamic_cast<ui::TForm*>(Owner); parent && parent->FormStyle() == ui::fsMDIForm)
    SetFormStyle(ui::fsMDIChild);
  SetClientSize(404, 629);

  // ---- tool bar
  ToolBar = NewControl<ui::TToolBar>(this, this, "ToolBar", 0, 0, 404, 30);
  ToolBar->SetAlign(ui::alTop);
  int left = 2;
  // Places one button and advances the shared left position by 28, which is the 26 of the button
  // plus a gap of 2. The three first buttons stand at 2, 30 and 58; the extra 8 added after them
  // starts the next group at 94 instead of 86.
  auto tool = [&](ui::TToolButton*& B, const char* Name, const char* Icon, const char* Hint,
                  ui::TToolButtonStyle Style = ui::tbsButton) {
    B = NewControl<ui::TToolButton>(this, ToolBar, Name, left, 2, 26, 26);
    B->SetStyle(Style);
    B->SetIconName(Icon);
    B->SetHint(Hint);
    B->ShowHint = true;
    left += 28;
  };
  tool(tbtRefreshBallast, "tbtRefreshBallast", "system-run", "Сгенерировать балласт");
  tool(tbtAddParticles, "tbtAddParticles", "list-add", "Добавить частицы");
  tool(tbtModeling, "tbtModeling", "media-playback-start", "Моделирование");
  left += 8;
  tool(tbtOpenBallast, "tbtOpenBallast", "document-open", "Открыть");
  tool(tbtSaveBallast, "tbtSaveBallast", "document-save", "Сохранить");
  tool(tbtSaveAsBallast, "tbtSaveAsBallast", "document-new", "Сохранить как");
  left += 8;
  tool(ToolButton7, "ToolButton7", "view-list-text", "Состояние балласта");
  tool(tbGenerateBeforeSimulationStart, "tbGenerateBeforeSimulationStart", "chronometer", "", ui::tbsCheck);
  tool(tbSaveParticleStat, "tbSaveParticleStat", "document-save", "SaveMinD");
  tbSaveParticleStat->SetCaption("SaveMinD");
  tbGenerateBeforeSimulationStart->Hide();
  tbSaveParticleStat->Hide();
  tbtRefreshBallast->OnClick = [this](TObject*) { sbRefreshBallastClick(); };
  tbtAddParticles->OnClick = [this](TObject*) { tbtAddParticlesClick(); };
  tbtModeling->OnClick = [this](TObject*) { tbtModelingClick(); };
  tbtOpenBallast->OnClick = [this](TObject*) { sbOpenBallastClick(); };
  tbtSaveBallast->OnClick = [this](TObject*) { sbSaveBallastClick(); };
  tbtSaveAsBallast->OnClick = [this](TObject*) { sbSaveBallastAsClick(); };
  ToolButton7->OnClick = [this](TObject*) { ToolButton7Click(); };
  tbGenerateBeforeSimulationStart->OnClick = [this](TObject*) { tbGenerateBeforeSimulationStartClick(); };
  tbSaveParticleStat->OnClick = [this](TObject*) { tbSaveParticleStatClick(); };

  PageControl = NewControl<ui::TPageControl>(this, this, "PageControl", 0, 30, 404, 599);
  PageControl->SetAlign(ui::alClient);
  tsFilling = PageControl->AddPage("Заполнение");
  tsPhysics = PageControl->AddPage("Физика контакта");
  tsBox = PageControl->AddPage("Бокс");
  tsCompaction = PageControl->AddPage("Уплотнение");
  tsExtra = PageControl->AddPage("Дополнительно");

  // ---- "Заполнение"
  rgMethod = NewControl<ui::TRadioGroup>(this, tsFilling, "rgMethod", 8, 8, 380, 44);
  rgMethod->SetCaption("Форма");
  rgMethod->SetColumns(2);
  rgMethod->Items().Add("Прямоугольник");
  rgMethod->Items().Add("Веер");
  rgMethod->OnClick = [this](TObject*) { rgMethodClick(); };
  // The pages must stay in the order of the rgMethod items, since the item index is used directly
  // as the page index.
  nbMethod = NewControl<ui::TPageControl>(this, tsFilling, "nbMethod", 8, 58, 380, 214);
  ui::TTabSheet* m1 = nbMethod->AddPage("Method1");
  ui::TTabSheet* m2 = nbMethod->AddPage("Method2");
  ebBallastWidth = AddEdit(m1, "ebBallastWidth", "Ширина", 8, 8, [](TSimBallast& B) -> double& { return B.Grid.BallastWidth; });
  ebInitialHeight = AddEdit(m1, "ebInitialHeight", "Начальная высота", 8, 36,
                            [](TSimBallast& B) -> double& { return B.Grid.InitialHeight; });
  ebClearance = AddEdit(m1, "ebClearance", "Зазор", 8, 64, [](TSimBallast& B) -> double& { return B.Grid.Clearance; });
  ebYBallast = AddEdit(m1, "ebYBallast", "Смещение", 8, 92, [](TSimBallast& B) -> double& { return B.Grid.YBallast; });
  ebBallastWidth2 = AddEdit(m2, "ebBallastWidth2", "Ширина", 8, 8, [](TSimBallast& B) -> double& { return B.Grid.BallastWidth2; });
  ebInitialHeight2 = AddEdit(m2, "ebInitialHeight2", "Начальная высота", 8, 36,
                             [](TSimBallast& B) -> double& { return B.Grid.InitialHeight2; });
  ebBallastWidthe = AddEdit(m2, "ebBallastWidthe", "Ширина вверху", 8, 64,
                            [](TSimBallast& B) -> double& { return B.Grid.BallastWidthe; });
  ebBallastPeriod = AddEdit(m2, "ebBallastPeriod", "Период", 8, 92,
                            [](TSimBallast& B) -> double& { return B.Grid.BallastPeriod; });
  ebClearance2 = AddEdit(m2, "ebClearance2", "Зазор", 8, 120, [](TSimBallast& B) -> double& { return B.Grid.Clearance2; });
  ebYBallast2 = AddEdit(m2, "ebYBallast2", "Смещение", 8, 148, [](TSimBallast& B) -> double& { return B.Grid.YBallast2; });
  // The count is not a plain double field of the layer, yet AddEdit wants a getter. This variable
  // only satisfies the signature: Refresh and NumberEditExit branch on kind 4 before they would
  // call Field.
  static double unusedCount = 0;
  ebNumOfParticles = AddEdit(tsFilling, "ebNumOfParticles", "Количество частиц", 8, 282,
                             [](TSimBallast&) -> double& { return unusedCount; }, 4);
  rgBallastPlane = NewControl<ui::TRadioGroup>(this, tsFilling, "rgBallastPlane", 8, 314, 380, 44);
  rgBallastPlane->SetCaption("Плоскость среды");
  rgBallastPlane->SetColumns(3);
  for (const char* p : {"XY", "XZ", "YZ"}) rgBallastPlane->Items().Add(p);
  // The group shows the plane that Refresh reads from the layer; while it is disabled the user
  // cannot change the plane here.
  rgBallastPlane->SetEnabled(false);
  rgBallastPlane->OnClick = [this](TObject*) { rgBallastPlaneClick(); };
  auto* lbColor = NewControl<ui::TLabel>(this, tsFilling, "lbColor", 8, 371, 200, 16);
  lbColor->SetCaption("Цвет новых частиц");
  clbColor = NewControl<ui::TColorBox>(this, tsFilling, "clbColor", 214, 368, 174, 22);
  clbColor->OnChange = [this](TObject*) { clbColorChange(); };
  btnStat = NewControl<ui::TButton>(this, tsFilling, "btnStat", 8, 404, 180, 26);
  btnStat->SetCaption("Геометрия частиц");
  btnStat->OnClick = [this](TObject*) { btnStatClick(); };
  btnStatNew = NewControl<ui::TButton>(this, tsFilling, "btnStatNew", 208, 404, 180, 26);
  btnStatNew->SetCaption("Геометрия NEW");
  btnStatNew->SetEnabled(false);
  btnStatNew->OnClick = [this](TObject*) { btnStatClick(); };

  // ---- "Физика контакта": the layer's values above the inner pages.
  ui::TTabSheet* ph = tsPhysics;
  ebViscousLayerHeight = AddEdit(ph, "ebViscousLayerHeight", "Высота вязкого слоя", 8, 8,
                                 [](TSimBallast& B) -> double& { return B.ViscousLayerHeight; });
  ebLayerViscosity = AddEdit(ph, "ebLayerViscosity", "Вязкость слоя", 8, 36,
                             [](TSimBallast& B) -> double& { return B.LayerViscosity; });
  ebLayerAngleViscosity = AddEdit(ph, "ebLayerAngleViscosity", "Угловая вязкость слоя", 8, 64,
                                  [](TSimBallast& B) -> double& { return B.LayerAngleViscosity; });
  ebDropHeight = AddEdit(ph, "ebDropHeight", "Высота сброса", 8, 92, [](TSimBallast& B) -> double& { return B.DropHeight; });
  ebInitialVelocity = AddEdit(ph, "ebInitialVelocity", "Начальная скорость", 8, 120,
                              [](TSimBallast& B) -> double& { return B.InitialVelocity; });
  ebDensity = AddEdit(ph, "ebDensity", "Плотность", 8, 148, [](TSimBallast& B) -> double& { return B.Density; });
  pcContact = NewControl<ui::TPageControl>(this, ph, "pcContact", 4, 180, 392, 380);
  ui::TTabSheet* vw = pcContact->AddPage("Вертикальная стена");
  ui::TTabSheet* hw = pcContact->AddPage("Горизонтальная стена");
  ui::TTabSheet* pp = pcContact->AddPage("Частица");
  ui::TTabSheet* sl = pcContact->AddPage("Шпала");
  ebVWPStiffness = AddEdit(vw, "ebVWPStiffness", "Жесткость", 8, 8, [](TSimBallast& B) -> double& { return B.Parameters.cStiffWB; });
  ebVWPDamping = AddEdit(vw, "ebVWPDamping", "Демпфирование", 8, 36, [](TSimBallast& B) -> double& { return B.Parameters.cDissWB; });
  // Sliding and static friction of the walls and the sleeper are members of the layer itself,
  // whereas their stiffness and damping, and all values of the particle pair, sit in Parameters. A
  // new edit has to point at the right one of the two.
  ebVWPFriction = AddEdit(vw, "ebVWPFriction", "Трение скольжения", 8, 64, [](TSimBallast& B) -> double& { return B.cSlFricWB; });
  ebVWPFriction0 = AddEdit(vw, "ebVWPFriction0", "Трение покоя", 8, 92, [](TSimBallast& B) -> double& { return B.cStFricWB; });
  ebHWPStiffness = AddEdit(hw, "ebHWPStiffness", "Жесткость", 8, 8, [](TSimBallast& B) -> double& { return B.Parameters.cStiffBtB; });
  ebHWPDamping = AddEdit(hw, "ebHWPDamping", "Демпфирование", 8, 36, [](TSimBallast& B) -> double& { return B.Parameters.cDissBtB; });
  ebHWPFriction = AddEdit(hw, "ebHWPFriction", "Трение скольжения", 8, 64, [](TSimBallast& B) -> double& { return B.cSlFricBtB; });
  ebHWPFriction0 = AddEdit(hw, "ebHWPFriction0", "Трение покоя", 8, 92, [](TSimBallast& B) -> double& { return B.cStFricBtB; });
  rgPP = NewControl<ui::TRadioGroup>(this, pp, "rgPP", 8, 4, 370, 44);
  rgPP->SetCaption("Частица --- Частица");
  rgPP->SetColumns(2);
  rgPP->Items().Add("Автоматически");
  rgPP->Items().Add("Вручную");
  rgPP->OnClick = [this](TObject*) { rgPPClick(); };
  // As with nbMethod, page order has to match the rgPP items: automatic first, manual second.
  nbPP = NewControl<ui::TPageControl>(this, pp, "nbPP", 4, 52, 380, 90);
  ui::TTabSheet* ppAuto = nbPP->AddPage("Auto");
  ui::TTabSheet* ppManual = nbPP->AddPage("Manual");
  ebFrequency = AddEdit(ppAuto, "ebFrequency", "Частота", 4, 4, [](TSimBallast& B) -> double& { return B.Parameters.Frequency; });
  ebDFraction = AddEdit(ppAuto, "ebDFraction", "Доля демпфирования", 4, 32,
                        [](TSimBallast& B) -> double& { return B.Parameters.DFraction; });
  ebPPStiffness = AddEdit(ppManual, "ebPPStiffness", "Жесткость", 4, 4, [](TSimBallast& B) -> double& { return B.Parameters.cStiffBB; });
  ebPPDamping = AddEdit(ppManual, "ebPPDamping", "Демпфирование", 4, 32,
                        [](TSimBallast& B) -> double& { return B.Parameters.cDissBB; });
  ebAdhesionForceBB = AddEdit(pp, "ebAdhesionForceBB", "Сила сцепления", 8, 150,
                              [](TSimBallast& B) -> double& { return B.Parameters.AdhesionForceBB; });
  ebAdhesionStiffnessBB = AddEdit(pp, "ebAdhesionStiffnessBB", "Жесткость сцепления", 8, 178,
                                  [](TSimBallast& B) -> double& { return B.Parameters.AdhesionStiffnessBB; });
  ebPPFriction = AddEdit(pp, "ebPPFriction", "Трение скольжения", 8, 206,
                         [](TSimBallast& B) -> double& { return B.Parameters.cSlFricBB; });
  ebPPFriction0 = AddEdit(pp, "ebPPFriction0", "Трение покоя", 8, 234,
                          [](TSimBallast& B) -> double& { return B.Parameters.cStFricBB; });
  // These two check every change of their text: an emptied edit gets its
  // value back at once.
  ebPPFriction->OnChange = [this](TObject*) { NumberEditExit(ebPPFriction); };
  ebPPFriction0->OnChange = [this](TObject*) { NumberEditExit(ebPPFriction0); };
  ebSPStiffness = AddEdit(sl, "ebSPStiffness", "Жесткость", 8, 8, [](TSimBallast& B) -> double& { return B.Parameters.cStiffS; });
  ebSPDamping = AddEdit(sl, "ebSPDamping", "Демпфирование", 8, 36, [](TSimBallast& B) -> double& { return B.Parameters.cDissS; });
  ebSPFriction = AddEdit(sl, "ebSPFriction", "Трение скольжения", 8, 64, [](TSimBallast& B) -> double& { return B.cSlFricS; });
  ebSPFriction0 = AddEdit(sl, "ebSPFriction0", "Трение покоя", 8, 92, [](TSimBallast& B) -> double& { return B.cStFricS; });

  // ---- "Бокс"
  ebBoxWidth = AddEdit(tsBox, "ebBoxWidth", "Ширина", 8, 8, [](TSimBallast& B) -> double& { return B.BoxWidth; }, 1);
  // Kind 1, as for the other edits on this page: a changed value makes NumberEditExit rebuild the
  // layer at once, not just store the number.
  ebBoxHeight = AddEdit(tsBox, "ebBoxHeight", "Высота", 8, 36, [](TSimBallast& B) -> double& { return B.BoxHeight; }, 1);
  ebBoxDelta = AddEdit(tsBox, "ebBoxDelta", "Толщина стенок", 8, 64, [](TSimBallast& B) -> double& { return B.Delta; }, 1);
  ebBoxHOffset = AddEdit(tsBox, "ebBoxHOffset", "Горизонтальное смещение", 8, 92,
                         [](TSimBallast& B) -> double& { return B.BoxHOffset; }, 1);

  // ---- "Уплотнение"
  ebVerticalAmplitude = AddEdit(tsCompaction, "ebVerticalAmplitude", "Вертикальная амплитуда", 8, 8,
                                [](TSimBallast& B) -> double& { return B.BoxVAmplitude; }, 2);
  ebVerticalFrequency = AddEdit(tsCompaction, "ebVerticalFrequency", "Вертикальная частота", 8, 36,
                                [](TSimBallast& B) -> double& { return B.BoxVFrequency; }, 2);
  // Kind 3 sends the horizontal pair to the horizontal wall expression; the vertical pair above
  // uses kind 2. A mixed-up kind would store the value but rewrite the motion of the other
  // direction.
  ebHorizontalAmplitude = AddEdit(tsCompaction, "ebHorizontalAmplitude", "Горизонтальная амплитуда", 8, 64,
                                  [](TSimBallast& B) -> double& { return B.BoxHAmplitude; }, 3);
  ebHorizontalFrequency = AddEdit(tsCompaction, "ebHorizontalFrequency", "Горизонтальная частота", 8, 92,
                                  [](TSimBallast& B) -> double& { return B.BoxHFrequency; }, 3);

  // ---- "Дополнительно"
  auto* gb = NewControl<ui::TGroupBox>(this, tsExtra, "gbSelected", 8, 8, 380, 190);
  gb->SetCaption("Управление выделенными частицами");
  // Makes one button for moving the selected particles. Its tab order doubles as the command code,
  // read at the moment of the click, so renumbering the buttons also changes what they do unless
  // the switch in MoveSelectedParticles is changed with them.
  auto move = [&](ui::TButton*& B, const char* Name, const char* Caption, int Order, int L, int T) {
    B = NewControl<ui::TButton>(this, gb, Name, L, T, 80, 26);
    B->SetCaption(Caption);
    B->SetTabOrder(Order);
    ui::TButton* b = B;
    b->OnClick = [this, b](TObject*) { MoveSelectedParticles(b->TabOrder()); };
  };
  move(btnMoveUp, "btnMoveUp", "Вверх", 0, 150, 24);
  move(btnMoveLeft, "btnMoveLeft", "Влево", 1, 60, 58);
  move(btnMoveClockwise, "btnMoveClockwise", "↻", 2, 150, 92);
  move(ClockWiseCounterClockwise, "ClockWiseCounterClockwise", "↺", 3, 240, 92);
  move(btnMoveRight, "btnMoveRight", "Вправо", 4, 240, 58);
  move(btnMoveDown, "btnMoveDown", "Вниз", 5, 150, 126);
  cbSelectedColor = NewControl<ui::TColorBox>(this, gb, "cbSelectedColor", 60, 158, 260, 22);
  cbSelectedColor->OnChange = [this](TObject*) { cbSelectedColorChange(); };

  // The window opens on its first page, its tab rows at their starts.
  PageControl->SetActivePage(tsFilling);
  pcContact->SetActivePage(vw);
  SetClientSize(404, 629);

  // Closing destroys the form instead of hiding it. Pointers to it are invalid afterwards, which
  // is why the destructor resets the shared ones.
  OnClose = [](TObject*, ui::TCloseAction& Action) { Action = ui::caFree; };
  // Set inside the constructor, so code that creates the form can ignore the result of new and
  // read BallastForm.
  BallastForm = this;
  BallastFileName.clear();
  Refresh();
  BallastChange = false;
  // Kept as a callback for the destructor to run, so that the registration on the next line is
  // undone however the form is destroyed.
  fOnDestroyWindow = [](TObject* W) { simshell::UnregisterSimulationWindow(W); };
  simshell::RegisterSimulationWindow(this);
  sim::SimWindows.Ballast = this;
}

// Each shared pointer is cleared only if it still refers to this form; otherwise destroying an
// older form would wipe out the entry of a newer one.
TBallastForm::~TBallastForm() {
  if (BallastForm == this) BallastForm = nullptr;
  if (sim::SimWindows.Ballast == this) sim::SimWindows.Ballast = nullptr;
  if (fOnDestroyWindow) fOnDestroyWindow(this);
}

// Linear search through the registered edits. The result points into fEdits, so it must not be
// kept across an AddEdit call, which may move the entries. An edit that was not made by AddEdit
// gives null.
const TBallastForm::TNumberEdit* TBallastForm::FindEdit(const ui::TEdit* Edit) const {
  for (const TNumberEdit& e : fEdits)
    if (e.Edit == Edit) return &e;
  return nullptr;
}

// Copies the layer's state into the controls and overwrites text that was typed but not accepted.
// The count edit shows the particles that exist now, not the number requested for the next
// generation. Without a layer the controls keep what they show.
void TBallastForm::Refresh() {
  TSimBallast* B = CurrentBallast;
  if (!B) return;
  for (const TNumberEdit& e : fEdits)
    if (e.Kind == 4)
      e.Edit->SetText(IntToStr(B->BallastBodyCount()));
    else
      e.Edit->SetText(ExactText(e.Field(*B)));
  // A layer without a colour of its own leaves the box at its present selection.
  if (B->Color != NoColor) clbColor->SetSelected(ui::TColor(B->Color));
  tbGenerateBeforeSimulationStart->SetDown(B->GenerateBeforeSimulationStart);
  // The enum value serves as item and page index, so the enum order, the radio items and the pages
  // must agree. The contact method below relies on the same match.
  rgMethod->SetItemIndex(int(B->Grid.FillMethod));
  nbMethod->SetActivePageIndex(int(B->Grid.FillMethod));
  rgPP->SetItemIndex(int(B->Parameters.ContactMethod));
  nbPP->SetActivePageIndex(int(B->Parameters.ContactMethod));
  rgBallastPlane->SetItemIndex(PlaneItem(B->BallastPlane()));
}

// Takes the text of one edit into the layer and returns whether it was accepted. It runs on
// leaving the edit and on Enter, and for the two particle friction edits on every text change too,
// so it must cope with being called when nothing has changed.
bool TBallastForm::NumberEditExit(ui::TEdit* Edit) {
  TSimBallast* B = CurrentBallast;
  const TNumberEdit* e = FindEdit(Edit);
  if (!B || !e) return false;
  const bool compaction = e->Kind == 2 || e->Kind == 3;
  // The compaction edits do nothing at all without particles.
  if (compaction && B->BallastBodyCount() <= 0) return false;
  // Common way out for bad input: puts the layer's current value back in the edit, returns the
  // focus to it and reports failure. The layer itself is untouched, because each refusal happens
  // before any assignment.
  auto refuse = [&](const std::string& Shown) {
    Edit->SetText(Shown);
    Edit->SetFocus();
    return false;
  };
  if (e->Kind == 4) {
    int n = 0;
    if (!ReadInteger(Edit->Text(), n)) return refuse(IntToStr(B->BallastBodyCount()));
    // The limit itself is still accepted; only a larger number brings up the message and is put
    // back.
    if (n > TSimBallast::kMaxBallastBodies) {
      base::ShowProgramMessage(IntToStr(n) + " particles are more than the " +
                                   IntToStr(TSimBallast::kMaxBallastBodies) + " a ballast layer holds.",
                               base::mtError, {base::mbOK}, 0, false);
      return refuse(IntToStr(B->BallastBodyCount()));
    }
    // Records a request and creates no particles. The layer keeps its present ones until a
    // generation is started.
    B->NewBallastBodyCount = n;
    return true;
  }
  double v = 0;
  // A reference into the layer, so the assignments below change the layer directly, and a refusal
  // can still show the old value.
  double& field = e->Field(*B);
  if (!ReadNumber(Edit->Text(), v)) return refuse(ExactText(field));
  // Merely tabbing through a box edit also ends up here. Without the equality test each such pass
  // would regenerate the whole layer.
  if (e->Kind == 1) {
    // The box is rebuilt only for a new value.
    if (v == field) return true;
    // The new size has to be stored before the two calls below, as they work on the layer and not
    // on the edit. Passing false asks for a fresh layer rather than added particles.
    field = v;
    // The layer through its own file, then the box built anew around it.
    B->HardUpdate();
    if (RegenerateBallastLayer) RegenerateBallastLayer(*B, false);
    return true;
  }
  field = v;
  // Called after the assignment because the expression is put together from the layer's fields.
  if (compaction) RewriteWallExpressions(e->Kind == 2);
  return true;
}

// Puts the current vibration into the joints that carry the wall motion. Amplitude and frequency
// go into one expression, so a change of either replaces the whole text. Without a layer or an
// owning object nothing happens.
void TBallastForm::RewriteWallExpressions(bool Vertical) {
  TSimBallast* B = CurrentBallast;
  if (!B || !B->Owner) return;
  model::TZQMBSObject& m = *B->Owner;
  const int joints = m.ElementCount(numerics::etJoint, false, true);
  const std::string text = Vertical ? VibrationExpression(B->BoxVAmplitude, B->BoxVFrequency)
                                    : VibrationExpression(B->BoxHAmplitude, B->BoxHFrequency);
  // The joints are found by position: the last three of the object. With 7 joints these are 4, 5
  // and 6; with 2 the max keeps the start at 0. Joints appended after the walls would be taken in
  // their place.
  for (int k = std::max(0, joints - 3); k < joints; ++k) {
    auto* j = dynamic_cast<model::TJoint*>(m.GetElement(k, numerics::etJoint, false));
    model::TGeneralizedJoint* g = j ? j->GeneralizedData() : nullptr;
    // Position of the transformation within the joint's list: 1 for vertical motion, 2 for
    // horizontal. Joints whose list is too short, or that hold another kind of transformation
    // there, are skipped.
    const int index = Vertical ? 1 : 2;
    if (!g || g->ETList.Count() <= index) continue;
    auto* t = dynamic_cast<model::TETttrt*>(g->ETList.Get(index)->Data());
    if (!t) continue;
    t->SetTimeFunctionType(0);
    t->SetNewSOfT(text);
    // The parser is set up last, once the function type and the new text are in place.
    t->InitRapidParserTFunc();
  }
}

// The cases must follow the item order that PlaneItem uses for display. An index of -1, meaning no
// selection, falls to the default and changes nothing.
void TBallastForm::rgBallastPlaneClick() {
  TSimBallast* B = CurrentBallast;
  if (!B) return;
  switch (rgBallastPlane->ItemIndex()) {
    case 0: B->SetBallastPlane(bpXY); break;
    case 1: B->SetBallastPlane(bpXZ); break;
    case 2: B->SetBallastPlane(bpYZ); break;
    default: break;
  }
}

// The page follows the selection even when there is no layer. The choice is only stored for the
// next generation; existing particles are not rearranged.
void TBallastForm::rgMethodClick() {
  const int i = rgMethod->ItemIndex();
  if (i >= 0 && i < nbMethod->PageCount()) nbMethod->SetActivePageIndex(i);
  TSimBallast* B = CurrentBallast;
  if (!B) return;
  if (i == 0) B->Grid.FillMethod = flmRectangle;
  if (i == 1) B->Grid.FillMethod = flmFan;
}

// Same pattern as rgMethodClick: switch the page first, then store the method if there is a layer.
void TBallastForm::rgPPClick() {
  const int i = rgPP->ItemIndex();
  if (i >= 0 && i < nbPP->PageCount()) nbPP->SetActivePageIndex(i);
  TSimBallast* B = CurrentBallast;
  if (!B) return;
  if (i == 0) B->Parameters.ContactMethod = cmAuto;
  if (i == 1) B->Parameters.ContactMethod = cmManual;
}

void TBallastForm::clbColorChange() {
  // The mask keeps the three colour bytes and drops the top one, so 0x02000010 is stored as
  // 0x000010.
  if (TSimBallast* B = CurrentBallast) B->Color = uint32_t(clbColor->Selected()) & 0xFFFFFF;
}

// Recolours the particles that are selected now, while clbColor sets the layer's colour. Selection
// is switched through the ToggleParticleSelection hook.
void TBallastForm::cbSelectedColorChange() {
  TSimBallast* B = CurrentBallast;
  if (!B) return;
  bool changed = false;
  // Particles start at index 1 of ArrayOfBody, so index 0 is passed over. Both bounds are tested,
  // which keeps the loop inside the array if the count and the array differ.
  for (int i = 1; i < B->ArrayOfBody.Count() && i <= B->BallastBodyCount(); ++i)
    if (auto* p = dynamic_cast<TSimRigidGranule*>(B->ArrayOfBody.Get(i)); p && p->Selected) {
      p->pColor = GLColor(cbSelectedColor->Selected());
      changed = true;
    }
  // Redraws once after the loop, and not at all if no particle was selected.
  if (changed) simshell::RecomputeAndRedraw();
}

// Shifts or turns the selected particles by a fixed step per click, writing straight into the
// state array. TabOrder is the command code given to the buttons in the constructor.
void TBallastForm::MoveSelectedParticles(int TabOrder) {
  TSimBallast* B = CurrentBallast;
  if (!B) return;
  // Besides the two body bounds, the loop checks that all three coordinates of particle i lie
  // within the variables: particle 4 needs a VarCount of at least 12.
  for (int i = 1; i <= B->BallastBodyCount() && i < B->ArrayOfBody.Count() && 3 * i <= B->VarCount(); ++i) {
    auto* p = dynamic_cast<TSimRigidGranule*>(B->ArrayOfBody.Get(i));
    if (!p || !p->Selected) continue;
    // Each particle owns three consecutive values, counted from 1: particle 1 has 1 to 3, particle
    // 4 has 10 to 12. Through x they are 0 for horizontal, 1 for vertical and 2 for rotation.
    double* x = &B->xss[1][3 * (i - 1) + 1];
    switch (TabOrder) {
      case 0: x[1] += 0.01; break;
      case 1: x[0] -= 0.01; break;
      // Clockwise lowers the rotation value and counter-clockwise raises it, by 0.03 against 0.01
      // for the shifts.
      case 2: x[2] -= 0.03; break;
      case 3: x[2] += 0.03; break;
      case 4: x[0] += 0.01; break;
      case 5: x[1] -= 0.01; break;
      default: break;
    }
  }
  simshell::RecomputeAndRedraw();
}

// Shared path of the generate and add buttons. The steps depend on their order: stored grains are
// dropped before the build, the particle file is written from the finished layer, and Refresh then
// shows the new count before the scene is redrawn. Opening a file does not go through here,
// because clearing the stored data would throw away the layer just read.
void TBallastForm::Generate(bool Adding) {
  TSimBallast* B = CurrentBallast;
  if (!B || !RegenerateBallastLayer) return;
  // The buttons ask for new grains: a layer read before is not where the
  // new one starts.
  B->StoredGrains.clear();
  B->StoredXV.clear();
  RegenerateBallastLayer(*B, Adding);
  // A generation writes the particle file.
  B->SaveParticleParameters();
  BallastChange = false;
  Refresh();
  simshell::RecomputeAndRedraw();
}

void TBallastForm::sbRefreshBallastClick() { Generate(false); }

void TBallastForm::tbtAddParticlesClick() {
  TSimBallast* B = CurrentBallast;
  if (!B) return;
  // New particles would be laid in the current plane while the old ones lie in the plane of their
  // generation, so adding is refused when the two differ.
  if (B->BallastPlane() != B->GeneratedBallastPlane) {
    std::string text = base::LocalisedStrings(PlaneChangedText);
    if (text.empty())
      text = "The plane of the ballast differs from the plane its layer was generated in: generate the layer anew "
             "before adding particles.";
    base::ShowProgramMessage(text, base::mtInformation,
                             base::TMsgDlgButtons{base::mbOK}, 0, false);
    return;
  }
  // With no particles yet there is nothing to add to, so 0 leads to an ordinary generation and 1
  // or more to adding.
  Generate(B->BallastBodyCount() > 0);
}

void TBallastForm::tbtModelingClick() { simshell::ShowIntegrationForm(simshell::SimulationForm); }

// Lets the user pick a layer file and builds the layer from it. The result tells whether a file
// was chosen, not whether it was read: it is false without a layer or when the dialog is
// cancelled.
bool TBallastForm::sbOpenBallastClick() {
  TSimBallast* B = CurrentBallast;
  if (!B) return false;
  BallastFileName.clear();
  std::string dir = base::GetModelDirectory(), name;
  if (!base::SelectFileToOpen(dir, name, "*.blt", "", true, 0)) return false;
  base::LastDialogDirectory = dir;
  // The delimiter is appended only if dir does not already end in one, so the name is joined
  // correctly either way.
  BallastFileName = IncludeTrailingPathDelimiter(dir) + name;
  // The layer read is generated at once from its shapes and places; a
  // file refused leaves the layer as it was.
  if (B->LoadFromFile(BallastFileName) && RegenerateBallastLayer) {
    RegenerateBallastLayer(*B, false);
    simshell::RecomputeAndRedraw();
  }
  BallastChange = false;
  Refresh();
  return true;
}

bool TBallastForm::sbSaveBallastClick() {
  TSimBallast* B = CurrentBallast;
  if (!B) return false;
  // Without a known file name the save turns into Save As, whose result is passed on, so
  // cancelling there returns false.
  if (BallastFileName.empty()) return sbSaveBallastAsClick();
  B->SaveToFile(BallastFileName);
  return true;
}

bool TBallastForm::sbSaveBallastAsClick() {
  TSimBallast* B = CurrentBallast;
  if (!B) return false;
  // Offers the present file's name without its directory. BallastFileName is replaced only after
  // the dialog is confirmed, so cancelling keeps the old target.
  std::string dir = base::GetModelDirectory(), name = ExtractFileName(BallastFileName);
  if (!base::SelectFileToSave(dir, name, "*.blt", 0)) return false;
  base::LastDialogDirectory = dir;
  BallastFileName = IncludeTrailingPathDelimiter(dir) + name;
  B->SaveToFile(BallastFileName);
  return true;
}

void TBallastForm::ToolButton7Click() { ShowBallastInfoForm(Owner()); }

void TBallastForm::tbGenerateBeforeSimulationStartClick() {
  if (TSimBallast* B = CurrentBallast) B->GenerateBeforeSimulationStart = tbGenerateBeforeSimulationStart->Down();
}

void TBallastForm::tbSaveParticleStatClick() {
  if (TSimBallast* B = CurrentBallast) B->SaveParticleParameters();
}

// Handler of both geometry buttons. It blocks until the statistics dialog closes and returns the
// dialog's result, or mrCancel when there is no layer to show.
int TBallastForm::btnStatClick() {
  TSimBallast* B = CurrentBallast;
  if (!B) return platform::mrCancel;
  // The dialog is created on first use and then reused, with this form as its owner.
  if (!StatisticForm) StatisticForm = new TStatisticForm(this);
  // Set before every showing, because the dialog receives the address of the current layer's
  // statistics and CurrentBallast may have changed since the last time.
  StatisticForm->SetBallastStatistic(&B->BallastStatistic);
  return StatisticForm->ShowModal();
}

// Restores the four vibration edits from the layer. This also discards text that NumberEditExit
// left standing, as it does for these edits while the layer has no particles.
void TBallastForm::chkbCompactionChange() {
  TSimBallast* B = CurrentBallast;
  if (!B) return;
  ebVerticalAmplitude->SetText(ExactText(B->BoxVAmplitude));
  ebVerticalFrequency->SetText(ExactText(B->BoxVFrequency));
  ebHorizontalAmplitude->SetText(ExactText(B->BoxHAmplitude));
  ebHorizontalFrequency->SetText(ExactText(B->BoxHFrequency));
}

// Blocks the commands that replace or extend the layer or start the modelling. Saving and the
// layer's state window stay available.
void TBallastForm::DisableModelTools() {
  for (ui::TToolButton* b : {tbtRefreshBallast, tbtOpenBallast, tbtAddParticles, tbtModeling}) b->SetEnabled(false);
}

// Brings the open form to the front or makes a new one; Owner matters only in the second case.
// Returns null without a layer. The caller must not delete the result or rely on it after the
// window closes, since closing frees the form.
TBallastForm* ShowBallastForm(ui::TComponent* Owner) {
  if (!CurrentBallast) return nullptr;
  if (BallastForm) {
    BallastForm->Show();
    BallastForm->BringToFront();
    return BallastForm;
  }
  auto* f = new TBallastForm(Owner);
  f->Show();
  return f;
}

// Connects this module to the simulation shell by filling its hooks. Until it has run, the
// generate buttons do nothing, because Generate finds its hook empty.
void InstallBallastWindows() {
  // Generation and adding in the open run.
  RegenerateBallastLayer = RegenerateLayerInRun;
  // The layer's overlay in the run's animation windows.
  InstallOverlay = [](TSimBallast&) { InstallOverlayInAnimationWindows(); };
  // Open only reports the existing form, possibly null, whereas Create below makes one if it can.
  simshell::IcfBallastWindow.Open = []() -> ui::TForm* { return BallastForm; };
  simshell::IcfBallastWindow.Create = []() -> ui::TForm* {
    // The result of new is not lost: the constructor stores the form in BallastForm, and closing
    // the window frees it. Without a layer none is created and the function may return null.
    if (!BallastForm && CurrentBallast) new TBallastForm(nullptr);
    if (BallastForm) BallastForm->Show();
    return BallastForm;
  };
  // Shift with a left click on a particle in a trajectory window.
  simshell::ToggleParticleSelection = [](TObject* Picked) {
    TSimBallast* B = CurrentBallast;
    if (!B || !Picked) return false;
    // A picked object is compared with each particle's ParentBody, not with the particle itself.
    // The bounds are those of cbSelectedColorChange, with particles starting at index 1.
    for (int i = 1; i < B->ArrayOfBody.Count() && i <= B->BallastBodyCount(); ++i)
      if (auto* p = dynamic_cast<TSimRigidGranule*>(B->ArrayOfBody.Get(i));
          p && static_cast<TObject*>(p->ParentBody) == Picked) {
        // Toggles, so a second click on the same particle deselects it. The recolouring and moving
        // handlers read this flag.
        p->Selected = !p->Selected;
        return true;
      }
    return false;
  };
  // The menu entry goes through ShowBallastForm, so choosing it again raises the open window
  // instead of making a second one.
  simshell::RegisterSimulationWindowsMenuItem("miBallastParameters", "Параметры балласта...",
                                              [](ui::TComponent* Owner) { ShowBallastForm(Owner); });
}

}  // namespace zq::modules::ballast
