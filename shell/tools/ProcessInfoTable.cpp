/*
 * Builds the small window that shows the figures of a running process and turns its two buttons
 * into pause requests. Values come in through ShowValue, which displays a row only while its check
 * box is on. SetMode resets the window for a run and loads the switches from
 * base::SavedProcessInfo; the destructor writes them back, so the choice carries over to the next
 * table. Which pause flag is raised depends on the mode, so SetMode has to come before the buttons
 * are used.
 */
#include "shell/tools/ProcessInfoTable.h"

#include "base/LocalisedStrings.h"
#include "platform/rtl/FloatFormat.h"
#include "sim/core/MainObject.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/XVAReplay.h"
#include "simshell/ui/SimulationDataModule.h"
#include "simshell/ui/SimulationForm.h"

namespace zq::shell {

namespace {
const char* const RowCaptions[8] = {"Модельное время (с)", "Реальное время (с)", "Длительность шага (с)",
                                    "Шаг интегрирования (с)", "Порядок/итерации", "Ошибка в энерг.",
                                    "Алгебр. связи", "Дифф. связи"};
}  // namespace

TProcessInfoTable::TProcessInfoTable(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("ProcessInfoTable");
  SetCaption("Параметры процесса");
  HelpContext = 5057;
  SetBorderStyle(ui::bsSingle);
  SetBorderIcons({ui::biSystemMenu});
  for (int i = 0; i < 8; ++i) {
    auto* c = new ui::TCheckBox(this);
    c->SetName("CheckBox" + std::to_string(i + 1));
    c->SetParent(this);
    c->Tag = i + 1;
    c->SetCaption(RowCaptions[i]);
    // Rows 4 to 7 get the same places as rows 0 to 3: row 5 lies at 6 + 22 * 1 = 28, exactly where
    // row 1 is. This works only because the second four are hidden.
    c->SetBounds(6, 6 + 22 * (i % 4), 170, 20);
    c->OnClick = [this](TObject* s) { CheckBoxClick(s); };
    auto* l = new ui::TLabel(this);
    l->SetName("Label" + std::to_string(i + 1));
    l->SetParent(this);
    l->SetCaption("-");
    l->SetBounds(180, 8 + 22 * (i % 4), 90, 18);
    // Rows 5 to 8 are kept hidden; their setters and switches still work.
    c->SetVisible(i < 4);
    l->SetVisible(i < 4);
    CheckBoxes[i] = c;
    Labels[i] = l;
  }
  lbPause = new ui::TLabel(this);
  lbPause->SetParent(this);
  lbPause->SetCaption("Остановить счет");
  lbPause->SetBounds(6, 100, 120, 18);
  btnPause = new ui::TSpeedButton(this);
  btnPause->SetName("btnPause");
  btnPause->SetParent(this);
  btnPause->SetCaption("||");
  btnPause->SetHint("Перейти в режим паузы");
  btnPause->ShowHint = true;
  btnPause->SetBounds(180, 96, 40, 24);
  btnPause->OnClick = [this](TObject* s) { btnPauseClick(s); };
  btnRun = new ui::TSpeedButton(this);
  btnRun->SetName("btnRun");
  btnRun->SetParent(this);
  btnRun->SetCaption(">");
  btnRun->SetHint("Продолжить процесс моделирования");
  btnRun->ShowHint = true;
  btnRun->SetBounds(224, 96, 40, 24);
  btnRun->SetEnabled(false);
  btnRun->OnClick = [this](TObject* s) { btnRunClick(s); };
  ProcessBar = new ui::TGauge(this);
  ProcessBar->SetName("ProcessBar");
  ProcessBar->SetParent(this);
  ProcessBar->ForeColor = ui::clBlue;
  ProcessBar->SetProgress(0);

  // FormCreate: registered with the simulation, the model object's timing
  // of window moves, every switch off until a mode is set.
  simshell::RegisterSimulationWindow(this);
  onEnterSizeMove = [](TObject*) {
    if (sim::MainObject) sim::MainObject->FormEnterSizeMove();
  };
  onExitSizeMove = [](TObject*) {
    if (sim::MainObject) sim::MainObject->FormExitSizeMove();
  };
  Info = base::TProcessInfo{false, false, false, false, false, false, false, false};
  // The width ends 2 beyond the run button, 224 + 40 + 2 = 266. The gauge is placed after this,
  // since it takes the full client width and the lowest 20 of the height.
  SetClientSize(btnRun->Left() + btnRun->Width() + 2, 150);
  ProcessBar->SetBounds(0, ClientHeight() - 20, ClientWidth(), 20);
  // Closing destroys the table, and so runs the saving of the switches in the destructor.
  OnClose = [](TObject*, ui::TCloseAction& Action) { Action = ui::caFree; };
}

TProcessInfoTable::~TProcessInfoTable() {
  MarkDestroying();
  if (Destroyed) Destroyed();
  simshell::UnregisterSimulationWindow(this);
  // Mode 0 works with all eight switches and saves them all. Otherwise only the two time switches
  // are written, so that the other six keep the values last saved.
  if (fMode == 0) {
    base::SavedProcessInfo = Info;
  } else {
    base::SavedProcessInfo.TModON = Info.TModON;
    base::SavedProcessInfo.TRealON = Info.TRealON;
  }
}

// Returns a reference, so that one mapping serves for reading and writing. Rows outside 0 to 6 end
// at the last switch, which is why CheckBoxClick checks the tag first.
bool& TProcessInfoTable::SwitchOf(base::TProcessInfo& I, int Row) {
  switch (Row) {
    case 0: return I.TModON;
    case 1: return I.TRealON;
    case 2: return I.TStepON;
    case 3: return I.StepON;
    case 4: return I.OrderON;
    case 5: return I.EnergyON;
    case 6: return I.AlgConON;
    default: return I.DiffConON;
  }
}

// The check box decides, not Info. A row switched off during a run keeps its last figure until the
// next value arrives and turns it into "-".
void TProcessInfoTable::ShowValue(int Row, double Value) {
  Labels[Row]->SetCaption(CheckBoxes[Row]->Checked() ? FloatToStrF(Value, ffGeneral, 5, 5) : std::string("-"));
}

// Gauge, pause flags and labels are reset for any mode. Modes other than 0 and 1 stop there and
// leave the switches and their boxes as they are.
void TProcessInfoTable::SetMode(int Value) {
  fMode = Value;
  if (ProcessBar->Progress() != 0) ProcessBar->SetProgress(0);
  sim::PauseRequested = false;
  simshell::XVAPauseRequested = false;
  for (ui::TLabel* l : Labels) l->SetCaption("-");
  if (Value == 0) {
    Info = base::SavedProcessInfo;
    if (sim::SolverMode == 5 || sim::SolverMode == 7 || sim::SolverMode == 8) {
      CheckBoxes[4]->SetCaption(base::LocalisedStrings(413));
      CheckBoxes[4]->SetHint(base::LocalisedStrings(414));
    }
    for (ui::TCheckBox* c : CheckBoxes) c->SetEnabled(true);
  } else if (Value == 1) {
    // Mode 1 loads just the two time switches and locks the remaining boxes, so the user cannot
    // change a setting that will not be saved.
    Info.TModON = base::SavedProcessInfo.TModON;
    Info.TRealON = base::SavedProcessInfo.TRealON;
    for (int i = 0; i < 8; ++i) CheckBoxes[i]->SetEnabled(i < 2);
  } else {
    return;
  }
  // Setting a check box reports a click, which takes the state it is given.
  base::TProcessInfo wanted = Info;
  for (int i = 0; i < 8; ++i) CheckBoxes[i]->SetChecked(SwitchOf(wanted, i));
  Info = wanted;
}

void TProcessInfoTable::CheckBoxClick(TObject* Sender) {
  auto* c = dynamic_cast<ui::TCheckBox*>(Sender);
  if (!c || c->Tag < 1 || c->Tag > 8) return;
  SwitchOf(Info, c->Tag - 1) = c->Checked();
}

// One of the two buttons is usable at a time, so a pause cannot be asked for twice.
void TProcessInfoTable::ShowRunning(bool Running) {
  btnPause->SetEnabled(Running);
  btnRun->SetEnabled(!Running);
}

void TProcessInfoTable::btnPauseClick(TObject*) {
  // The mode selects the flag: the replay has its own, apart from that of the simulation.
  // btnRunClick clears both and so does not need the mode.
  if (fMode == 1)
    simshell::XVAPauseRequested = true;
  else
    sim::PauseRequested = true;
  ShowRunning(false);
}

void TProcessInfoTable::btnRunClick(TObject*) {
  // The pause flag goes and the process continues where it waits.
  sim::PauseRequested = false;
  simshell::XVAPauseRequested = false;
  ShowRunning(true);
  // The flags are cleared before this call, otherwise the process would go on with the pause
  // request still standing.
  if (base::ContinueAfterPause) base::ContinueAfterPause();
}

void TProcessInfoTable::EnterSizeMove() {
  if (onEnterSizeMove) onEnterSizeMove(this);
}

void TProcessInfoTable::ExitSizeMove() {
  if (onExitSizeMove) onExitSizeMove(this);
}

TProcessInfoTable* CreateProcessInfoTable() {
  simshell::TSimulationForm* owner = simshell::SimulationForm;
  auto* table = new TProcessInfoTable(owner);
  if (owner) {
    // The lower right of the simulation window, above its status bar.
    const int bar = owner->StatusBar ? owner->StatusBar->Height() : 0;
    // With a client width of 1000 and a table 270 wide the left edge is 1000 - 270 - 10 = 720.
    // Without a simulation window the table keeps its default place.
    table->SetLeft(owner->ClientWidth() - table->Width() - 10);
    table->SetTop(owner->ClientHeight() - table->Height() - bar - 10);
  }
  table->Show();
  return table;
}

void InstallProcessInfoTable() {
  base::SetProcessInfoTableFactory([](std::function<void()> Destroyed) -> base::IProcessInfoTable* {
    TProcessInfoTable* t = CreateProcessInfoTable();
    // Stored once the table is already shown. The destructor tests it, so a table made directly by
    // CreateProcessInfoTable does without.
    t->Destroyed = std::move(Destroyed);
    return t;
  });
}

}  // namespace zq::shell
