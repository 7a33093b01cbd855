#pragma once
// The static and linear analysis window "Статический и линейный анализ"
// over the model loaded in the simulation model. It owns one
// linear-analysis solver (TLASolver) for its whole life, kept in the
// model's "last.la" between openings, enables every force element while it
// is open (their states come back when it closes) and switches the solver
// settings it needs.
//
// Its tab "Частоты/Корни" computes the natural frequencies of the undamped
// linearised model (QR, or the Lanczos method when its libraries load) and
// the eigenvalues of the damped first-order system, and shows them in two
// tables that are copied or saved as text. Its tab "Равновесие" computes the
// static equilibrium once or over a parameter range, "Линейные вибрации" the
// responses to harmonic excitations, and "Начальные условия" holds the
// coordinate editor and the initial constraints, "Идентификаторы" the
// identifier frame of the simulated model. The tab of the root locus is
// still empty; the tire tab "Шина: конденсация" is shown while the model
// holds a tire (TireReductionPage.h).

#include <functional>
#include <memory>

#include "numerics/LinMatr.h"
#include <string>
#include <vector>

#include "linan/EigenRecords.h"
#include "linan/LASolver.h"
#include "linan/LinearMatrices.h"
#include "linan/QREigen.h"
#include "linan/ui/ExcitationFrcFrame.h"
#include "platform/ui/Menus.h"
#include "platform/ui/TrackBar.h"
#include "linan/StaticEquilibrium.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"
#include "platform/ui/TrackBar.h"

namespace zq::sim {
class TPZQObject;
}

namespace zq::model {
class TIdentifier;
}
namespace zq::results {
class TVarListForm;
class TVariableList;
}  // namespace zq::results

namespace zq::linan {

class TAutoCoordForm;
class TTireReductionPage;
class TIdentifierFrame;
class TInitialConstraintsPage;
class TParLimitsFrm;
class TLAOptionsForm;
class TRootForm;
class TVibrationSolver;

enum TLAType : int { latFrequenciesAndModes = 0, latEV = 1, latTireReduction = 2 };

// The frequency cell (Hz) of a natural circular frequency Omega; a negative
// Omega (unstable equilibrium) is imaginary: its magnitude and "i".
std::string FrequencyCell(double Omega);
// The cells of an eigenvalue row: frequency (Hz) and damping ratio (%), or
// the real root ("0" and Re) of a non-oscillating one (ResultType 0); Re
// and Im (ResultType 1).
void EigenvalueCells(double Re, double Im, int ResultType, std::string& Cell1, std::string& Cell2);
// The number of frequencies of the reduced problem: the index before the
// first frequency (rad/s) above 2π·MaxFrequency (Hz), at least 2, at most
// n; n without frequencies.
int ApproximateFrequencyCount(const std::vector<double>& Frequencies, double MaxFrequency, int n);
// The grid as text lines: each cell padded to its column's longest text
// plus 2, empty cells but the top-left shown as "-".
std::vector<std::string> GridToTextLines(const ui::TStringGrid& Grid);

class TFreqRootForm : public ui::TForm {
  ZQ_CLASS(TFreqRootForm, ui::TForm)
 public:
  // FormCreate (the simulation model must be open).
  explicit TFreqRootForm(ui::TComponent* Owner);
  // FormDestroy.
  ~TFreqRootForm() override;

  // The folder of the loaded model, with its trailing '/'.
  std::string ModelDirectory() const;

  // ---- state
  bool CalculationProcess() const { return fCalculationProcess; }
  bool NeedClose = false;
  int NDOF() const { return fNDOF; }
  bool Has(TLAType t) const { return (fLASet >> t) & 1u; }
  int ActiveElementindex() const { return fActiveElementindex; }
  void SetActiveElementindex(int Value);
  int EVResultType() const { return fEVResultType; }
  int EVOrderType() const { return fEVOrderType; }
  void SetEVOrderType(int Value);
  // The number in edMaxFrequency (Hz): "100" replaces a text that is no
  // number, and values below 1 count as 1.
  double ApproxMaxFrequency();
  int ApproxFrequencyCount();
  // The rows of the frequency table: NDOF less the auxiliary variables.
  int FrequencyCount() const;
  ui::TNotifyEvent onDestroyEx;
  // The simulation window that opened this one: closing posts it WM_USER
  // (1024) with the parameter 3, on which it returns to the editor.
  ui::TCustomForm* SimulationWindow = nullptr;

  // ---- results
  // The linearised matrices at the equilibrium: mass (its Cholesky factor
  // kept), damping, stiffness and symmetrised stiffness; null until
  // PrepareLinearSystem made them.
  std::unique_ptr<numerics::TMatrixProfiled> M, D, C, Cc;
  std::vector<double> NaturalFrequencies;  // rad/s, ascending
  TEVDataList EVList;
  // The reduced problem of order 2m over the m lowest modes (-1: none).
  TEVDataList ApproxEVList;
  int ApproxEVSize = -1;
  bool ApproximateEVProblem = false;
  // The eigenvalue list of the problem chosen.
  TEVDataList& CurrentELList() { return ApproximateEVProblem ? ApproxEVList : EVList; }
  std::unique_ptr<TLASolver> LASolver;
  // The tire tab's contents, made when the model holds a tire.
  std::unique_ptr<TTireReductionPage> TireReductionPage;

  // ---- handlers
  void btnComputeClick();
  // Leaving a tab: the options tab applies the solver's parameters.
  void pcMainChanging(bool& AllowChange);
  // Entering a tab: what may be computed, saved and cleared there.
  void pcMainChange();
  void btnRemoveResultsClick();
  void tbtnSaveResultsClick();
  void ClearAllResults();
  bool ComputeFrequencies();
  // The equilibrium and the matrices, once until the results are cleared;
  // the files asked for by chkSaveMatrFreq and chkSaveMatrEv; M factorised
  // (392 when it cannot be). True when the matrices are ready.
  bool PrepareLinearSystem();
  void FillResultTables();
  void rgFreqMethodClick();
  void rgEVTypeClick();
  void rgDataTypeClick();
  void chkEVOrderTypeChange();
  void CopyListToClipboard();
  // Saves the active grid's lines under its title into Path ("" asks).
  bool SaveResults(const std::string& Path);

  // ---- controls
  ui::TToolBar* ToolBar;
  ui::TToolButton *tbtnCompute, *tbtnAnimate, *tbtnRemoveResults, *tbtnSaveResults, *ToolButton1;
  ui::TPageControl* pcMain;
  ui::TTabSheet *tsEquilibrium, *tsFrequencies, *tsTireReduction, *tsRootLocus, *tsVibrations, *tsIdentifiers,
      *tsInitials, *tsOptions;
  ui::TPanel *PanelNaturalFrequencies, *PanelEV, *PanelMaxFreq;
  ui::TCheckBox* chkFrequencies;
  ui::TCheckBox* chkSaveMatrFreq;
  ui::TCheckBox* chkSaveMatrEv;
  ui::TCheckBox* chkEV;
  ui::TRadioGroup* rgFreqMethod;
  ui::TLabel* LabelNumModes;
  ui::TRxSpinEdit* ZqRXNumModes;
  ui::TStringGrid* sgFrequencies;
  ui::TComboBox* cbEVDataType;
  ui::TComboBox* chkEVOrderType;
  ui::TEdit* edMaxFrequency;
  ui::TLabel* lbM;
  ui::TStringGrid* sgEV;
  ui::TRadioGroup* rgEVType;
  ui::TCheckBox* chkSkipDampingMatrix;
  TAutoCoordForm* AutoCoordForm = nullptr;
  TLAOptionsForm* LAOptionsForm = nullptr;

  // ---- the forced-vibration tab "Линейные вибрации" (FreqRootVibrations.cpp)
  // The tab's controls, the excitation frame bound to the solver's
  // vibration solver and the linear variable list.
  void CreateVibrationTab();
  TVibrationSolver* VibrationSolver() const;
  // The responses to the excitations over the frequency list: the data
  // checked (nothing computed when they fail), the linearised matrices
  // (kept until cleared with the equations), the responses and the
  // variables of the linear list. True on success (mode vamResults).
  bool ComputeVibrations();
  TVibrationAMode VibrationAMode() const { return fVibrationAMode; }
  void SetVibrationAMode(TVibrationAMode Value);
  void edPrepareModeClick() { SetVibrationAMode(vamPrepare); }
  void cbExcFrequencyClick();
  void TrackBarFrequencyChange();
  void RefreshVibrAnalysisType();
  void rgVATypeClick();
  // Tag 0 also frees the matrices, so that the next computation linearises
  // the model again; Tag 1 keeps them.
  void miClearVibrationsClick(int Tag);
  void edForAnimFactorChange();
  // Told the chosen excitation frequency Item (from 0) unless TimerReAnimation
  // holds restarts back; the animation fills it and, when it runs, restarts
  // with that frequency (animation type 3, index Item + 1).
  std::function<void(int Item)> ReAnimateVibration;
  bool VibrationComputed = false;
  bool CanAnimateVibrations = false;
  double AnimFactor = 1;
  TExcitationFrcFrame* ExcitationFrcFrame = nullptr;
  results::TVarListForm* LinearVarListForm = nullptr;
  results::TVariableList* LinearVariableList = nullptr;
  ui::TPanel* TopPanel = nullptr;
  ui::TTimer* TimerReAnimation = nullptr;
  ui::TPanel *PanelForExcitation, *PanelForAutoVarListExc, *PanelForAnimFactor, *PanelExcitationToAnimate;
  ui::TSplitter* SplitterVibrations;
  ui::TRadioGroup* rgVAType;
  ui::TCheckBox* chkUseChen;
  ui::TEdit* edForAnimFactor;
  ui::TLabel* lAnimateForFrequency;
  ui::TComboBox* cbExcFrequency;
  ui::TTrackBar* TrackBarFrequency;
  ui::TPopupMenu* puVibrationClear;
  ui::TMenuItem *miClearVibrations, *N2;
  // ---- end of the forced-vibration tab
  // ---- the equilibrium tab "Равновесие" (FreqRootEquilibrium.cpp)
  enum TSteadyAMode : int { samPrepare = 0, samResults = 1 };
  // The equilibrium of tree 1 the process computes, replaceable in tests:
  // FirstCall, the one before the points, by SolveStaticEquilibrium; the
  // others by the window's solver with the new linear analysis on, else by
  // SolveStaticEquilibrium as a later call.
  using TEquilibriumSolver =
      std::function<bool(TFreqRootForm& Form, bool FirstCall, const TErrorLabel& ErrorLabel)>;
  static TEquilibriumSolver EquilibriumSolver;
  // A key press waits (asked after every point of a sweep).
  static std::function<bool()> EquilibriumKeyWaiting;
  // The static equilibrium once, or at every point of the parameter range
  // of ParLimitsFrm, the steady variables written against the parameter.
  void ComputeEquilibriumProcess();
  TSteadyAMode SteadyAMode() const { return fSteadyAMode; }
  void SetSteadyAMode(TSteadyAMode Value);
  results::TVariableList* SteadyVariableList() const;
  // Told the parameter's value before each equilibrium of the new linear
  // analysis. Its hosts set none: left empty on purpose.
  std::function<void(model::TIdentifier* Identifier, double Value)> OnSetIdentifierValue;
  TParLimitsFrm* ParLimitsFrm = nullptr;
  ui::TPanel *PanelForEquilibParam = nullptr, *PanelForAutovarListEq = nullptr;
  ui::TGroupBox* gbSteadyProcess = nullptr;
  ui::TLabel *lbSteadyProcess = nullptr, *lbParamValue = nullptr, *lbError = nullptr;
  ui::TProgressBar* pbSteadyProcess = nullptr;
  ui::TEdit* edParamValue = nullptr;
  ui::TCheckBox* chkSkipEqilibriumAnimation = nullptr;
  results::TVarListForm* SteadyVarListForm = nullptr;

 private:
  void CreateEquilibriumTab();
  void EnterEquilibriumTab();
  TSteadyAMode fSteadyAMode = samPrepare;
  // ---- end of the equilibrium tab

 public:
  // ---- the initial conditions tab "Начальные условия" (FreqRootInitials.cpp)
  // Its pages: the coordinate editor and the initial constraints.
  ui::TPageControl* pcInitials = nullptr;
  ui::TTabSheet *tsCoordinates = nullptr, *tsIntialConstraints = nullptr;
  TInitialConstraintsPage* InitialConstraintsPage = nullptr;
  // The grid of the initial constraints (hidden while there are none) and
  // its toolbar.
  ui::TStringGrid* sgConstraints() const;
  void RefreshConstraintsGrid();
  void SizeConstraintColumns();

 private:
  void CreateInitialsTab();
  // ---- end of the initial conditions tab

 public:
  // ---- tab "Корневой годограф" (FreqRootRootLocus.cpp)
  // The root view, nil for a model without identifiers; its table sgRL
  // (Tag 2) with the view and order choosers; the parameter-limits form
  // (ParLimitsFrm, made here unless another tab made it).
  TRootForm* RootForm = nullptr;
  ui::TPanel* PanelForRootLocus = nullptr;
  ui::TStringGrid* sgRL = nullptr;
  ui::TComboBox* cbRLViewType = nullptr;
  ui::TComboBox* cbRLOrderType = nullptr;
  ui::TToolButton* tbtnDrawPlot = nullptr;
  void SetUpRootLocusTab();
  // The compute button on the tab: Init, snapshot 2 around the run, the
  // model recomputed and redrawn; false when the view refused (121).
  bool ComputeRootLocus();
  void RootLocusComputeStart();
  void RootLocusComputeEnd();
  bool RootFormSetNeedClose(int Code);
  void RootLocusTabEntered();
  void RootLocusTabLeft();
  void cbRLViewTypeChange();
  void cbRLOrderTypeChange();
  void tbtnDrawPlotClick();
  void ClearRootLocusResults();
  // ---- end of tab "Корневой годограф"

  // ---- mode and vibration animation (frequencies and vibrations tabs)
  enum TAnimationType : int { atNaturalModes = 0, atEigemodeApprox = 1, atEigenmode = 2, atVibration = 3,
                              atTireModes = 4 };
  // An animation runs; setting it shows on tbtnAnimate and tbtnRemoveResults
  // and in the solver's flag.
  bool AnimationPhase() const { return fAnimationPhase; }
  void SetAnimationPhase(bool Value);
  // The toolbar button and the double click of a result grid (Sender).
  void btnAnimateClick(TObject* Sender);
  // A click on sgFrequencies or sgEV: the grid becomes the active one and a
  // running animation restarts with its selected row.
  void sgFrequenciesClick(TObject* Sender);
  void TimerAnimationTimer();
  void TimerReAnimationTimer();
  // Animates result Index (1-based row, or excitation frequency number) of
  // Kind until it is stopped.
  void AnimateMode(int Kind, int Index);
  // The reduced eigenvector (qRe, qIm: m values from 1, qIm may be null)
  // over the m modes Modes[1..m] (n values each) into xRe, xIm (n values
  // from 1), divided as complex numbers by the component of largest modulus
  // (the first of equal ones), which becomes 1 + 0i. A vector that expands
  // to zero stays zero.
  static void ExpandApproximateMode(numerics::MatrRPtr Modes, int m, int n, numerics::VectRPtr qRe,
                                    numerics::VectRPtr qIm, numerics::VectRPtr xRe, numerics::VectRPtr xIm);
  // The loop: the model moves about its equilibrium by the pattern (Re,
  // Im) or GetCoordByIndex until the animation ends; it is back at the
  // equilibrium afterwards on every path.
  void AnimateVector(int Kind, numerics::VectRPtr Re, numerics::VectRPtr Im);
  // The equilibrium plus A times the pattern at phase Phi.
  void SetAnimationPosition(double Phi, double A);
  bool ShouldReAnimate = false;
  int animType = atNaturalModes;
  int animIndex = 0;
  bool InternalAnimation = false;
  bool CanAnimateModes = false;
  // A source of vibration displacements (index from 1, phase).
  std::function<double(int Index, double Phase)> GetCoordByIndex;
  // The mode shapes of NaturalFrequencies (row i: mode i, scaled to a
  // largest component of 1) and which of them are there (1) or not (0).
  TSquareRows NaturalModes;
  std::vector<int> ComputedModes;
  // The eigenproblems kept for their eigenvectors: the Hessenberg rows the
  // QR iteration left, its rotations and the eigenvector storage the
  // records point into; the reduced problem's modes.
  TSquareRows cSystemMatrix, EVMatrix, cApproxSystemMatrix, ApproxEVMatrix, ApproxModes;
  TQRTransformArray QRTransform, ApproxQRTransform;
  // In TopPanel (made by whichever tab comes first) beside the vibration
  // tab's panels; TimerReAnimation is the vibration tab's.
  ui::TGroupBox* gbAnimation;
  ui::TTrackBar *AmplitudeTrack, *SpeedTrack;
  ui::TTimer* TimerAnimation;
  // What the loop waits between frames (ms) and whether no animation
  // window is open; replaceable in tests.
  static std::function<void(int Milliseconds)> AnimationPause;
  static std::function<bool()> NoAnimate;

 private:
  void CreateAnimationControls();
  bool fAnimationPhase = false;
  bool fEscapePressed = false;
  std::vector<double> fPositionBuffer;
  numerics::VectRPtr fAnimRe{}, fAnimIm{};
  int fAnimKind = 0;
  // The element-parallel object moved instead of the coordinates (null:
  // the coordinates), and the equilibrium coordinates of a constrained
  // tree, by subsystem.
  sim::TPZQObject* fPP = nullptr;
  std::vector<std::vector<double>> fEquilibriumX;
  // ---- end of mode and vibration animation

 public:
  // ---- the identifiers tab "Идентификаторы" (FreqRootIdentifiers.cpp)
  // The identifier frame of the simulated model (the tab is hidden while
  // the model has no identifiers).
  ui::TPanel* PanelForIdents = nullptr;
  TIdentifierFrame* IdentifierFrame = nullptr;

 private:
  void CreateIdentifiersTab();
  // Shown, the frame refills its values.
  void EnterIdentifiersTab();
  // Left after the identifiers changed the size of the model: message 2465
  // and every result dropped.
  void LeaveIdentifiersTab();
  // ---- end of the identifiers tab

 protected:
  void DoClose(ui::TCloseAction& Action) override;

 private:
  bool ComputeEigenvalues();
  // The eigenvalues of the first-order system over the m lowest natural
  // modes φ (μᵢ = φᵢᵀMφᵢ): A[i, m+i] = 1, A[m+i, i] = -ωᵢ² sign ωᵢ and, unless
  // chkSkipDampingMatrix, A[m+i, m+j] = -(φᵢᵀDφⱼ)/μᵢ.
  bool ComputeApproximateEigenvalues();
  void FillEigenvalueGrid(TEVDataList& List);
  void SetNDOF(int Value);

  bool fCalculationProcess = false;
  // The equilibrium iteration of PrepareLinearSystem runs.
  bool fEquilibriumRunning = false;
  unsigned fLASet = 0;
  int fNDOF = 0;
  int fActiveElementindex = -1;
  int fEVResultType = 0;
  int fEVOrderType = 1;
  int hMethUse = 0;
  bool hParallelForces = false;
  TNamedForces fForceList;
  std::vector<bool> fEnabledForces;
  // The forced-vibration tab's state.
  TVibrationAMode fVibrationAMode = vamPrepare;
  bool fTrackBarByCode = false;
};

}  // namespace zq::linan
