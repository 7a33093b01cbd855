#pragma once
// The options of static and linear analysis, edited in place: the hosts
// (the static and linear analysis window, the linear-analysis window) take
// its page control into their own options page. Every control writes its
// setting at once into the program-wide variable it edits
// (linan/LASolverState.h, the solver workers of numerics/DyxLin.h, the
// matrix files below); there is no OK or Cancel.

#include <string>
#include <vector>

#include "linan/LASolver.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::linan {

// The matrix files of the static and linear analysis window: type 0 text
// (".txt"), 1 binary (".lam", every row n raw doubles), the mask put into
// every name, the text form's significant digits, digits and field length,
// the zero thresholds of stiffness, damping and mass, and the block of rows
// and columns written when BlockSaving is on.
struct TMatrixFileSettings {
  int Type = 0;
  std::string Mask;
  int Precision = 4, Digits = 8, Length = 12;
  double StiffnessZero = 0, DampingZero = 0, MassZero = 0;
  bool BlockSaving = false;
  int Row1 = 1, Row2 = 6, Col1 = 1, Col2 = 6;
};
extern TMatrixFileSettings MatrixFileSettings;
// The new solver path of the windows.
extern bool NewLinearAnalysis;
// Frequencies and modes of drill strings go to a file; their unit is
// revolutions per minute.
extern bool SaveModalResultsToFile, FrequencyInRPM;

// The clamps of the options: relaxation 0.01 .. 1, at least one iteration,
// a tolerance of at least 1e-20, a coordinate increment of magnitude at
// least 1e-20 (smaller ones become 1e-20).
double ClampRelaxation(double Value);
double ClampCoordinateStep(double Value);

class TLAOptionsForm : public ui::TForm {
  ZQ_CLASS(TLAOptionsForm, ui::TForm)
 public:
  // FormCreate.
  explicit TLAOptionsForm(ui::TComponent* Owner);

  bool LAParametric() const { return fLAParametric; }
  // Stores it and shows the automatic-equilibrium setting.
  void SetLAParametric(bool Value);
  TLASolver* LASolver() const { return fLASolver; }
  void SetLASolver(TLASolver* Value) { fLASolver = Value; }
  // The forces of "Вкл./Выкл.", each checked when enabled.
  void SetForceList(const TNamedForces& Value);
  // Loads the controls of the general and file tabs from the settings.
  void InitOptions();

  // ---- handlers
  void edRelaxationChange();
  void seNMaxIterationChange();
  void ceErrorChange();
  void ceDXStepChange();
  void seLAThreadCountChange();
  void sePrecisionChange(int Tag);
  void edZeroForStiffnessExit(int Tag);
  void seRow2Change();
  void edMatrixFileMaskChange();
  void chklbActiveForcesClickCheck();
  void CheckAll(bool Value);
  void StickingChanged();

  // ---- controls
  ui::TPageControl* PageControl;
  ui::TTabSheet *tsGeneral, *tsParameters, *tsForces, *tsSaveParam;
  ui::TCheckBox *chkComputeEquilibrium, *chkMakeZeroVelocities, *chkUseAlg4Equation, *chkNewLA,
      *chkBreakBySingularJacobian, *chkSkipEqilibriumAnimation, *chkLAUseThreads, *chkUseLUDecomposition,
      *chkLAContactRWLocking, *chkLARollRWLocking, *chkPP, *chkSaveZQDModalResultstoFile, *chkBlockSave;
  ui::TRadioGroup *chkEquilibriumType, *rgFileType, *rgZQD_FrequencyUnits;
  ui::TRxSpinEdit* seLAThreadCount;
  ui::TLabel* lbThreadCount;
  ui::TRxCalcEdit *edRelaxation, *ceError, *ceDXStep;
  ui::TRxSpinEdit* seNMaxIteration;
  ui::TPageControl* PageControl2;
  ui::TTabSheet *tsCFrcOnOff, *tsSticking;
  ui::TCheckListBox *chklbActiveForces, *chklbSticking;
  ui::TRxSpinEdit *sePrecision, *seDigits, *seStrLength, *seRow1, *seRow2, *seCol1, *seCol2;
  ui::TEdit *edZeroForStiffness, *edZeroForDamping, *edZeroForMass, *edMatrixFileMask;

 private:
  bool fLAParametric = false;
  bool fInitProcess = false;
  TLASolver* fLASolver = nullptr;
  TNamedForces fForceList, fFrictionList;
};

}  // namespace zq::linan
