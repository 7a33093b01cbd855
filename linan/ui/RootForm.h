#pragma once
// The root view of linear analysis: one identifier of the model, the
// parameter, runs over the range of the parameter-limits form in equal
// steps, and at each value the view computes the natural frequencies of the
// undamped linearised model ("Частоты") or every root of the damped
// first-order system ("Корни"). The host (the static and linear analysis
// window, or the linear-analysis window) takes its control panel into one
// of its tabs; the form itself is never shown. The results are listed in
// the host's root table and drawn in a graph window of the view's own,
// where a marker can run along the root locus.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphs/variables/DragDropGraphs.h"
#include "linan/ui/ParLimitsFrm.h"
#include "linan/ui/RootLocus.h"
#include "numerics/LinMatr.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TrackBar.h"

namespace zq::base {
class TProcessIndicator;
}
namespace zq::model {
class TIdentifier;
}

namespace zq::linan {

class TLASolver;
class TFreqRootForm;

using TIntProcedure = std::function<void(int Value)>;
using TIdentifierValueEvent = std::function<void(model::TIdentifier* Identifier, double Value)>;

enum TDrawType : int { dtOldWindowReplace, dtOldWindowAppend, dtNewWindow };

// What the root view's drawings need of the program beyond the graph
// window: the window list of the input program (a new graph window is
// added, a closing one removed); empty, nothing is registered. The input
// program's start-up fills them.
struct TRootLocusWindowHooks {
  std::function<void(ui::TCustomForm* Window)> AddWindow;
  std::function<void(ui::TCustomForm* Window)> RemoveWindow;

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("AddWindow", AddWindow);
    Visit("RemoveWindow", RemoveWindow);
  }
};
TRootLocusWindowHooks& RootLocusWindowHooks();

class TRootForm : public ui::TForm {
  ZQ_CLASS(TRootForm, ui::TForm)
 public:
  // FormCreate.
  explicit TRootForm(ui::TComponent* Owner);
  // FormDestroy: the animation stops, the graph window goes.
  ~TRootForm() override;

  // Prepares the model for a sweep: the equilibrium (or the constraint
  // matrices) on the new solver path, the static equilibrium of the first
  // tree otherwise. Its argument is not used.
  bool Init(int itree);
  void InitVisibleElements(int LAEVDOFApprox);
  // Hides the run button and the progress bar (the host runs the view).
  void SetNewDesign();
  // Runs a sweep ("Выполнить расчет").
  void btnRootRunClick();
  // Draws the last results in a new graph window.
  void DrawRootLocus();
  // (Re)fills the host's root table from the last root sweep.
  void FillRootTable();
  // The matrices M, D, C and Cc of one point on the new solver path at the
  // parameter's current value: the equilibrium (or the constraint
  // matrices), the matrices (made at the first point of a sweep, refilled
  // later), M decomposed (392 when it cannot be); false when the point
  // fails.
  bool PointMatrices();

  // ---- properties
  bool NeedClose() const { return fNeedClose; }
  // Stores the value and reports it through OnSetNeedClose (1 or 0).
  void SetNeedClose(bool Value);
  bool Computed() const { return fComputed; }
  void SetComputed(bool Value);
  bool ApproximateEVProblem() const { return fApproximateEVProblem; }
  void SetApproximateEVProblem(bool Value);
  // The text of edMaxFrequency as a number (Hz), at least 1; an unreadable
  // text becomes "100".
  double MaxFrequency();
  TLASolver* LASolver() const { return fLASolver; }
  void SetLASolver(TLASolver* Value) { fLASolver = Value; }
  // The frequency/damping view of the host's root table is chosen.
  bool FBetaType() const;
  bool NonConservative() const { return non_conserv; }
  graphs::TCustomGraphVar* AnimGrVar() const { return FAnimGrVar; }
  // Nil frees the marker of the window.
  void SetAnimGrVar(graphs::TCustomGraphVar* Value);

  // ---- handlers
  void rgRootTypeClick();
  void rgEVTypeClick();
  void rgFreqMethodClick();
  void rgDrawTypeClick();
  void edMaxFrequencyExit() { MaxFrequency(); }
  void ZqRXNumFrequenciesKeyDown(uint16_t& Key);
  void ZqRXNumThreadsKeyDown(uint16_t& Key);
  void PanelFreqResize();
  void btnAutoClick();
  void btnStepWiseClick();
  void TrackBarChange();

  // ---- events
  ui::TNotifyEvent OnStartCompute;
  ui::TNotifyEvent OnEndCompute;
  TIntProcedure OnSetNeedClose;
  // The analysis window sets the three events above; this one it leaves
  // empty on purpose.
  TIdentifierValueEvent OnSetIdentifierValue;
  // Whether a key press waits (the animation and the sweeps stop on one);
  // the program's input queue unless replaced.
  std::function<bool()> KeyPressWaiting;
  // Drops the waiting key presses.
  std::function<void()> FlushKeyPresses;

  // ---- state (see the run and the sweeps)
  TFreqRootForm* ParentForm = nullptr;
  TParLimitsFrm* ParLimitsFrm = nullptr;
  base::TProcessIndicator* ProcessForm = nullptr;
  std::unique_ptr<numerics::TMatrixProfiled> M, C, Cc, D, EVSystemMatrix;
  int msize = 0;
  int EVsize = 0;
  int iFreq = 1;
  bool AnimPhase = false;
  int WhatMade = 255;
  double dp = 0;
  int pCount = 0;
  int Nfreq = 0;
  int FreqArraySize = -1;
  // Circular frequencies (rad/s): one row of msize values per point.
  std::vector<std::vector<double>> Frequencies;
  // The roots of every point computed (points rows of EVsize values).
  TRootRows ReVal, ImVal;
  // The roots per point as computed, for the root table, and the
  // parameter value of each point.
  TRootRows ReValues, ImValues;
  std::vector<double> PValues;
  graphs::TZQDragDropGraphs* GrWindow = nullptr;
  TDrawType DrawType = dtOldWindowReplace;
  int sign = 1;
  int AnimationRate = 10;
  bool AnimationPhase = false;
  bool GrBetaType = false;
  bool CurrentGraphNonCons = false;
  bool GrWindowKept = false;
  // The start and final values and the point count of the last run.
  double StartValue = 0, FinalValue = 0;
  int Points = 0;

  // ---- controls
  ui::TPanel* PanelForControls;
  ui::TGauge* RootProgressBar;
  ui::TGroupBox* rgRootAnimation;
  ui::TLabel *Label9, *Label10;
  ui::TRxSpinEdit* seManualStep;
  ui::TTrackBar* TrackBar;
  ui::TButton *btnAuto, *btnStepWise;
  ui::TPanel* PanelForParam;
  ui::TPanel* PanelFreq;
  ui::TLabel* lbListOfFreq;
  ui::TEdit* edListOfFreq;
  ui::TButton* btnRootRun;
  ui::TRadioGroup* rgDrawType;
  ui::TRadioGroup* rgRootType;
  ui::TPanel* PanelLanczos;
  ui::TRadioGroup* rgEVType;
  ui::TPanel* PanelNumFreq;
  ui::TLabel* LabelNumFrequencies;
  ui::TRxSpinEdit* ZqRXNumFrequencies;
  ui::TRadioGroup* rgFreqMethod;
  ui::TPanel* PanelMaxFreq;
  ui::TLabel* Label3;
  ui::TEdit* edMaxFrequency;

 private:
  void FrequencySweep(model::TIdentifier* Identifier, double Start, int Count);
  void RootSweep(model::TIdentifier* Identifier, double Start, int Count);
  // The point's frequencies into the host's table (Point 1-based).
  void FillFrequencyTableRow(int Point, double Value);
  // The stop question between points: true to end the sweep.
  bool StopRequested();
  void SetIdentifier(model::TIdentifier* Identifier, double Value);
  double PointValue(int Point, double Start) const { return std::abs(dp) * (Point - 1) * sign + Start; }
  int FirstTreeGSize() const;
  void LanczosCheck();
  // The drawing: a new window with its caption, or null after a refused
  // frequency list.
  graphs::TZQDragDropGraphs* NewGraphWindow(const std::string& Caption);
  graphs::TCustomGraphVar* AddCurve(graphs::TZQDragDropGraphs& Window, const TRootLocusCurve& Curve,
                                    bool DefaultColors);
  // The marker of the animation in the window.
  void MakeMarker();
  // Moves the marker from point Position by Step (wrapping); one step only
  // when SingleStep. The position reached.
  int Playback(int Position, int Step, bool SingleStep);
  void GraphWindowClosed(ui::TCustomForm* Window);

  bool fNeedClose = false;
  bool fComputed = false;
  bool fApproximateEVProblem = false;
  bool non_conserv = false;
  bool fFrequencyRowsDown = false;
  TLASolver* fLASolver = nullptr;
  graphs::TCustomGraphVar* FAnimGrVar = nullptr;
};

}  // namespace zq::linan
