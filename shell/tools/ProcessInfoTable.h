#pragma once
// The process info table ("Параметры процесса"): the small window beside a
// running simulation or replay with model time, real time, step duration
// and integration step (rows for the order or iterations and three error
// measures exist hidden), a progress gauge and pause and run buttons. Each
// row's check box switches its value on ("-" when off); the switches go
// back to base::SavedProcessInfo when the table goes. The simulation side
// opens it through base/ProcessInfo.h.

#include "base/ProcessInfo.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace zq::shell {

class TProcessInfoTable : public ui::TForm, public base::IProcessInfoTable {
  ZQ_CLASS(TProcessInfoTable, ui::TForm)
 public:
  explicit TProcessInfoTable(ui::TComponent* Owner);
  ~TProcessInfoTable() override;

  ui::TCheckBox* CheckBoxes[8];  // CheckBox1 .. CheckBox8, tags 1 .. 8
  ui::TLabel* Labels[8];         // Label1 .. Label8
  ui::TLabel* lbPause;
  ui::TSpeedButton *btnPause, *btnRun;
  ui::TGauge* ProcessBar;
  base::TProcessInfo Info;

  int Mode() const { return fMode; }
  void SetMode(int Value) override;
  void SetSimulationTime(double Value) override { ShowValue(0, Value); }
  void SetCPUTime(double Value) override { ShowValue(1, Value); }
  void SetCPUStep(double Value) override { ShowValue(2, Value); }
  void SetStep(double Value) override { ShowValue(3, Value); }
  void SetOrder(int Value) override { ShowValue(4, Value); }
  void SetErrorEnergy(double Value) override { ShowValue(5, Value); }
  void SetErrorAlgebraic(double Value) override { ShowValue(6, Value); }
  void SetErrorDifferential(double Value) override { ShowValue(7, Value); }
  void SetProgress(int Percent) override { ProcessBar->SetProgress(Percent); }
  void ShowRunning(bool Running) override;

  // Called when the user starts and ends moving or sizing the window (the
  // model object leaves that time out of the computing time).
  ui::TNotifyEvent onEnterSizeMove, onExitSizeMove;
  void EnterSizeMove();
  void ExitSizeMove();

  void CheckBoxClick(TObject* Sender);
  void btnPauseClick(TObject* Sender);
  void btnRunClick(TObject* Sender);
  // Called when the window goes (the interface forgets it).
  std::function<void()> Destroyed;

 private:
  // The value of row Row with 5 significant digits, "-" when switched off.
  void ShowValue(int Row, double Value);
  // The switch of row Row (0 .. 7) in I.
  static bool& SwitchOf(base::TProcessInfo& I, int Row);
  int fMode = 0;
};

// A new table with the simulation window as owner (when there is one),
// shown and placed at its lower right.
TProcessInfoTable* CreateProcessInfoTable();
// Puts the table behind base::OpenProcessInfoTable.
void InstallProcessInfoTable();

}  // namespace zq::shell
