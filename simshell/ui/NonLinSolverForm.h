#pragma once
// The solver settings page "Параметры интегратора": the integration method,
// tolerances and steps, the settings of each method, the Jacobian options,
// the element-parallel Park options and the first finish condition. Every
// change goes at once into the run settings the integrators read (it keeps
// no copy); the configuration text saves them. The simulation inspector
// takes its PanelData into the tab "Интегратор".
//
// Bad input never reaches a setting: a text that is no number is reported
// (run error 1) and the edit shows the stored value again; out-of-range
// numbers are replaced as each edit's rule says.

#include <string>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::simshell {

class TNonLinSolverForm : public ui::TForm {
  ZQ_CLASS(TNonLinSolverForm, ui::TForm)
 public:
  explicit TNonLinSolverForm(ui::TComponent* Owner);
  ~TNonLinSolverForm() override;

  ui::TPanel* PanelData;
  ui::TPageControl* pcSolver;
  ui::TTabSheet *tsMain, *tsMethods, *tsBodies, *tsPP;
  ui::TPageControl* pcPP;
  ui::TTabSheet *tsPPStiffness, *tsPPOptimization, *tsPPCpu;

  // "Параметры моделирования"
  ui::TRadioGroup* rgSolver;
  ui::TRadioGroup* rgSolverType;
  ui::TPanel *PanelBasic, *PanelJacobian, *PanelCGM, *PanelCompliant, *PanelFinish;
  // The page's settings above the finish condition scroll when the shown
  // panels are taller than the page: PanelStack holds them and is as tall
  // as the shown ones together.
  ui::TScrollBox* sbMain;
  ui::TPanel* PanelStack;
  ui::TCheckBox *chkJacobian, *chkBlockDiagonalJacobian, *chkKeepDecomposition, *chkCompliantJoints,
      *chkRealTimeDelay, *chkDecreasePrediction;
  ui::TRadioGroup* rgJacobiansMethod;  // hidden
  ui::TRxSpinEdit* seKeepDecompositionCount;
  // The flexible bodies' worker threads (shown while their manager exists
  // and the method is not the element-wise one): the switch and the count,
  // 1 to the processors of the machine.
  ui::TPanel* PanelANCFThreads;
  ui::TCheckBox* chkANCFUseThreads;
  ui::TRxSpinEdit* seANCFNThreads;
  ui::TEdit *edErrorCGM, *edIterMultiplier, *edNThreads, *edNThreads2;
  ui::TLabel *lblNThreads, *lblNThreads2;
  ui::TCheckBox *chkUseThreads, *chkUseWaitHandler, *chkParallelForces, *chkCGMUseEventHandler;
  ui::TRadioGroup* RGPSolutionMethod;
  ui::TEdit *edAnimStep, *edErrTolerance;
  ui::TEdit *ceFinishConditionVar0, *ceFinishConditionValue0;
  ui::TButton* btnFinishConditionTime;
  ui::TComboBox* ceFinishConditionOperation0;

  // "Настройка методов"
  ui::TGroupBox *gbRK, *gbBDF, *gbPark, *gbABM;
  ui::TEdit *edRKStep, *edBDFMinStep, *edABMMinStep, *edParkMinStep, *edParkMaxstep, *EdParkMinStepConst,
      *edErrorLimit;
  ui::TRxSpinEdit *seBDFMaxOrder, *seABMMaxOrder, *seIStartDiscretization, *seParkVarMaxIter, *seParkVarMinIter,
      *seNStepConst;
  ui::TCheckBox* chkASMMatrix;

  // "Типы координат для тел", "PP: Настройки"
  ui::TStringGrid* sgBodies;
  ui::TRadioGroup* rgPPStiffness;
  ui::TEdit *edPPFrequency, *edPPDampingRatio;
  ui::TStringGrid* sgPPStiffness;
  ui::TCheckListBox* chkOptSections;
  ui::TCheckBox *chkUseThreadOptimization, *chkComputeCPUExpenses;

  // ---- page state
  bool CreatePhase = false;
  bool ShowConfirmationMessageOnSolverChanged = true;
  int Meth_Old = 0;
  ui::TNotifyEvent OnDataChanged;
  ui::TNotifyEvent OnDestroyWindow;  // its owner frees it: left empty on purpose

  bool PauseMode() const { return fPauseMode; }
  void SetPauseMode(bool Value);
  bool ReadOnly() const { return fReadOnly; }
  void SetReadOnly(bool Value);
  bool LAMode() const { return fLAMode; }
  void SetLAMode(bool Value);
  bool MVCMode() const { return fMVCMode; }
  void SetMVCMode(bool Value);
  bool TimeEnabled() const { return fTimeEnabled; }
  void SetTimeEnabled(bool Value);
  bool TimeVisible() const { return fTimeVisible; }
  void SetTimeVisible(bool Value);
  bool JMatrixEnabled() const { return fJMatrixEnabled; }
  void SetJMatrixEnabled(bool Value);

  // Fills every control from the settings.
  void Init();
  // The handler of rgSolver.
  void SolverChanged();

  // ---- the handlers (also what the tests drive)
  // On leaving an edit or Enter: validates and stores.
  void ExitAnimStep();
  void ExitErrTolerance();
  void ExitErrorCGM();
  void ExitIterMultiplier();
  void ExitNThreads(ui::TEdit* Edit);
  void ExitStepEdit(ui::TEdit* Edit);
  void SpinChanged(ui::TRxSpinEdit* Spin);
  // The flexible bodies' thread controls from the manager's settings.
  void FillANCFThreads();
  // PanelStack's height from the panels shown in it.
  void FitMainPage();
  void FinishValueChanged();
  void FinishOperationChanged();
  void ClearFinishVariable();
  void PPStiffnessChanged();
  void PPGridCellEdited(int Col, int Row);

  // Number texts of the page.
  static std::string GeneralText(double Value, int Precision, int Digits);

 protected:
  void DoClose(ui::TCloseAction& Action) override;

 private:
  void DataChanged();
  void FillPPGrid();
  void FillPPRow(int Row);
  void PlaceCGMPanel();
  int SolverItemOfMethod(int Method) const;
  bool fPauseMode = false, fReadOnly = false, fLAMode = false, fMVCMode = false, fTimeEnabled = true,
       fTimeVisible = true, fJMatrixEnabled = false;
  bool fFilling = false;
};

// The method codes of rgSolver's items.
inline constexpr int SolverItemMethods[] = {0, 1, 5, 8, 9};

}  // namespace zq::simshell
