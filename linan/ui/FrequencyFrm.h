#pragma once
// The frequency and mode-shape window "Частоты, корни и формы": it lists
// either the natural frequencies of the linearised model (frequency mode) or
// the roots of its characteristic equation (roots mode, non-conservative
// forces included), and animates a chosen mode shape in the 3D animation
// windows. The linear-analysis window hosts its PanelForData on its
// frequencies page.
//
// The animation loop pumps the message queue, so handlers run inside it:
// AnimPhase asks the loop to go on, AnimStopped tells that it is not running,
// NeedClose (set by the host when it is asked to close meanwhile) makes the
// loop's end close the host, and WhatDo keeps an option click for the loop's
// end.

#include <functional>
#include <string>
#include <vector>

#include "linan/LinearMatrices.h"
#include "numerics/MatrCalc.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Menus.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TrackBar.h"

namespace zq::base {
class TProcessIndicator;
}

namespace zq::linan {

enum TWhatDo : int { wdNothing, wdOptionClick };

// The roots of A (order n) by the QR algorithm and their eigenvectors: Re and
// Im become n values (entries 1..n, entry 0 unused), V n rows (row r the eigenvector of root r; a
// complex pair, positive imaginary part first, holds its real part in row r
// and its imaginary part in row r + 1). False when the reduction fails or
// the linear-analysis window's Interrupt was pressed, or when an
// eigenvector group fails.
bool SolveEigenProblem(numerics::PMCMatrix A, std::vector<double>& Re, std::vector<double>& Im, TSquareRows& V,
                       base::TProcessIndicator* Progress);
// SolveEigenProblem with the roots ordered by decreasing real part (the
// lower index first among equal ones), a complex root directly followed by
// its conjugate; the vectors of a pair are scaled together to a position
// part (their first n/2 components) of norm 1, a single vector alone. A
// vector whose position part has a norm of at most 1e-20 is left as it is.
// False, with unsorted results, when the solution fails.
bool SolveSortedEigenProblem(numerics::PMCMatrix A, std::vector<double>& Re, std::vector<double>& Im, TSquareRows& V,
                             base::TProcessIndicator* Progress);

class TFrequencyFrm : public ui::TForm {
  ZQ_CLASS(TFrequencyFrm, ui::TForm)
 public:
  // FormCreate.
  explicit TFrequencyFrm(ui::TComponent* Owner);
  ~TFrequencyFrm() override;

  // Whether a key press waits (the animation loop ends on one); replaceable
  // in tests.
  static std::function<bool()> KeyWaiting;

  // Computes for the current mode and fills the grid; false when nothing
  // could be computed (the previous results stay).
  bool DoCalculation();
  // Starts the mode animation, or stops a running one.
  void StartButtonClick();
  // The animation loop: returns when it has ended.
  void Animate();
  // Roots mode: the rows in the damping-ratio order (smallest |Im| first)
  // when Value, in the order of the roots otherwise; then the grid.
  void SetDampingRatio(bool Value);
  bool DampingRatio() const { return fDampingRatio; }
  void FillFrequencyGrid();
  // The animation loop runs or is asked to run.
  bool Animating() const { return AnimPhase || !AnimStopped; }

  // ---- handlers
  void rgOptionClick();
  void btnCalculateModesClick();
  void btnRelativeHoleClick();
  void btnRelativeFEMDrillingHoleClick();
  void RadioGroup1Click() { Freq_DRatio = RadioGroup1->ItemIndex() == 1; }
  void FreqGridClick();
  void FreqGridKeyDown(uint16_t& Key);
  void PopupMenuPopup();
  void miDampingRatioClick();
  void miCopyToClipboardClick();
  void btnSaveClick();
  // Writes the list into the file; false (after the message) when it cannot
  // be created or written.
  bool SaveList(const std::string& Path);
  void FormResize();
  void Panel2Resize();

  // ---- data
  bool fDampingRatio = false;
  TWhatDo WhatDo = wdNothing;
  numerics::PMCMatrix SystemMatrix = nullptr;
  // Entries 1..msize (entry 0 unused); in frequency mode ReEVal holds the
  // circular frequencies (negative for an unstable mode).
  std::vector<double> ReEVal, ImEVal;
  // Row r the mode shape of row r (a complex pair: real part, imaginary
  // part).
  TSquareRows ReEVec, ImEVec;
  bool AnimPhase = false;
  bool AnimStopped = true;
  bool NonCnsrvFrcOn = false;
  int msize = 0;
  double magn = 0;
  double deltaom = 0;
  int StandardWidth = 0, StandardHeight = 0;
  int FreqNr = 1;
  ui::TForm* OwnerForm = nullptr;
  bool NeedClose = false;
  bool Freq_DRatio = false;
  // Row r - 1 -> the 0-based index of the root shown in row r.
  std::vector<int> RootIndices;

  // ---- controls
  ui::TPanel* PanelForData;
  ui::TPanel* ControlPanel;
  ui::TGroupBox* gbAnimationModes;
  ui::TLabel* Label1;
  ui::TTrackBar* AmplitudeTrack;
  ui::TLabel* Label2;
  ui::TTrackBar* SpeedTrack;
  ui::TButton* StartButton;
  ui::TRadioGroup* RadioGroup1;
  ui::TButton* btnRelativeHole;
  ui::TButton* btnRelativeFEMDrillingHole;
  ui::TGroupBox* gbCalulationModes;
  ui::TLabel* lbCountModes;
  ui::TRxSpinEdit* rxseCountModes;
  ui::TButton* btnCalculateModes;
  ui::TButton* btnSaveModes;
  ui::TButton* btnReadModes;
  ui::TPanel* Panel2;
  ui::TRadioGroup* rgOption;
  ui::TStringGrid* FreqGrid;
  ui::TPopupMenu* PopupMenu;
  ui::TMenuItem* N1;
  ui::TMenuItem* miCopyToClipboard;
  ui::TMenuItem* miDampingRatio;

 protected:
  // FormClose: refused while the animation loop runs; otherwise the results
  // are freed and the form with them.
  void DoClose(ui::TCloseAction& Action) override;

 private:
  bool ComputeFrequencies();
  bool ComputeRoots();
  void SelectFreqNr();
  void FreeResults();
  // One frame of the mode shape at phase Phi.
  void ShowFrame(double Phi);
};

}  // namespace zq::linan
