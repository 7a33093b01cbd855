#pragma once
// The linear-analysis window "Линейный анализ": a tabbed shell over the
// simulation model. Its own page "Равновесие" computes the static
// equilibrium of the model once, or for every point of a range of one
// identifier (a parametric run that feeds the graph, histogram and
// animation windows point by point); the pages "Частоты", "Годограф",
// "Устойчивость" and "Настройки" host the panels of the frequency,
// root-locus, parameter-limit and options windows (linan/ui/LinFormPanels.h).
// While it is open the window switches the solver settings it needs
// (Park's method, no parallel forces, no element Jacobians) and restores
// them when it is destroyed.
//
// States: idle (Close enabled, Interrupt disabled, pages may change) and
// calculating (Interrupt enabled, page changes refused, a close request
// deferred through NeedClose until the calculation ends).

#include <functional>
#include <string>
#include <vector>

#include "linan/StaticEquilibrium.h"
#include "linan/ui/LAOptionsForm.h"
#include "linan/ui/LinFormPanels.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace zq::linan {

// The window's message code of WM_USER; with the parameter 10001 it shows
// the equilibrium page.
inline constexpr int LinFormUserMessage = 1024;
inline constexpr int ShowEquilibriumPageParam = 10001;

// What the window needs of windows above it (trajectory windows of the
// simulation shell); empty entries do nothing.
struct TLinFormHooks {
  // Clears every trajectory window's points and detaches its
  // element-selection handler (a parametric run starts).
  std::function<void()> ClearTrajectoryWindows;
  // Gives every trajectory window the simulation's element-selection
  // handler again.
  std::function<void()> RestoreTrajectorySelection;

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("ClearTrajectoryWindows", ClearTrajectoryWindows);
    Visit("RestoreTrajectorySelection", RestoreTrajectorySelection);
  }
};
TLinFormHooks& LinFormHooks();

class TLinForm : public ui::TForm {
  ZQ_CLASS(TLinForm, ui::TForm)
 public:
  // FormCreate.
  explicit TLinForm(ui::TComponent* Owner);
  // FormDestroy.
  ~TLinForm() override;

  // ---- the equilibrium solver and the key queue, replaceable in tests
  using TSolver = std::function<bool(int Tree, bool AnimateIterations, const TErrorLabel& ErrorLabel,
                                     bool RestoreOnFailure, bool Animate)>;
  static TSolver Solver;
  static std::function<bool()> KeyWaiting;

  // ---- properties
  bool CalculationProcess() const { return fCalculationProcess; }
  void SetCalculationProcess(bool Value);
  bool NeedClose() const { return fNeedClose; }
  void SetNeedClose(bool Value);
  ui::TNotifyEvent onDestroyEx;
  ui::TNotifyEvent onPageControlChange;
  TIntProcedure OnComputeEvent;

  // The steady-state or the options page is showing.
  bool ShowsSteadyOrOptionsPage() const;

  // ---- handlers
  void PageControlChanging(bool& AllowChange);
  void PageControlChange();
  void WMUser(int Code, intptr_t Param);
  void btnSteadyStartClick();
  void btnStartVelClick() {}
  void btnCloseClick() { Close(); }
  void btnInterruptClick();
  void tsSteadyCalcResize();
  void Panel2Resize();
  void Panel4Resize();
  void OnRootStartCompute() { SetCalculationProcess(true); }
  void OnRootEndCompute() { SetCalculationProcess(false); }
  void OnRootSetNeedClose(int Value) { SetNeedClose(Value == 1); }
  void OnEndFormClose();

  // ---- hosted panels
  TRootForm* RootForm = nullptr;
  TParLimitsFrm* ParLimitsFrm = nullptr;
  TFrequencyFrm* FrequencyFrm = nullptr;
  TLAOptionsForm* LAOptionsForm = nullptr;
  TEndForm* EndForm = nullptr;

  // ---- controls
  ui::TPageControl* PageControl;
  ui::TTabSheet* tsSteadyCalc;
  ui::TPanel* Panel2;
  ui::TButton* btnSteadyStart;
  ui::TPanel* PanelForEquilibParam;
  ui::TGroupBox* gbSteadyProcess;
  ui::TLabel* Label4;
  ui::TLabel* lbProcess;
  ui::TLabel* lbParamValue;
  ui::TLabel* lbError;
  ui::TProgressBar* ProgressBar;
  ui::TEdit* edParamValue;
  ui::TTabSheet* tsFrequencies;
  ui::TTabSheet* tsRootLocus;
  ui::TTabSheet* tsStability;
  ui::TPanel* PanelForStabilParam;
  ui::TPanel* Panel3;
  ui::TButton* btnStartVel;
  ui::TGroupBox* GroupBox3;
  ui::TProgressBar* VelProgressBar;
  ui::TEdit* edParValue;
  ui::TEdit* edVelValue;
  ui::TTabSheet* tsRailWheel;
  ui::TTabSheet* tsLAOptions;
  ui::TPanel* Panel4;
  ui::TButton* btnClose;
  ui::TButton* btnInterrupt;

 protected:
  // FormClose.
  void DoClose(ui::TCloseAction& Action) override;

 private:
  void ComputeSteadyState();
  void RestoreTreeCoordinates();
  void SaveTreeCoordinates();
  // The coordinates and velocities of the first tree when the window
  // opened: the equilibria and frequencies move the model, and closing the
  // window puts them back unless the coordinates are to be kept
  // ("Запоминать координаты").
  void KeepEntryState();
  void RestoreEntryState();
  void ComputePointResults();
  void MovePanel(ui::TWinControl* Target);

  // Per subsystem of the first tree, in tree order.
  std::vector<std::vector<double>> fEntryX, fEntryV;
  int fMethOld = 0;
  bool fParallelForcesOld = false;
  bool fJacobianOld = false;
  bool fCalculationProcess = false;
  bool fNeedClose = false;
  bool fClosed = false;
};

}  // namespace zq::linan
