#pragma once
// The excitation editor of the forced-vibration analysis: one tab per
// excitation of the vibration solver's list with its kind, body, component,
// amplitude, frequency factor, phase, point and direction, its time
// function (harmonic, or a table read from a file, with a preview plot) and
// whether it is enabled; the list of excitation frequencies; the ".exc"
// file that keeps all of it. The frame edits the solver's list in place.

#include <functional>
#include <string>
#include <vector>

#include "base/ui/ZQComps.h"
#include "linan/ExcitationForce.h"
#include "numerics/VecMat3D.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"

namespace zq::forms {
class TElemListFrm;
}
namespace zq::graphs {
class TZQVarGraphs;
class TCustomGraphVar;
}  // namespace zq::graphs

namespace zq::linan {

class TVibrationSolver;

enum TExcitationFormMode : int { exfmLinear = 0, exfmNonlinear = 1 };
enum TVibrationAMode : int { vamPrepare = 0, vamResults = 1 };

// Corrects a point typed into the grid (Sender: the excitation's body).
using TProcCorrectInputedVectorValue =
    std::function<void(TObject* Sender, const numerics::TVector3& aPoint, numerics::TVector3& aValue)>;

// The preview of a harmonic excitation over one second, ten points a
// radian: w = 2 pi FrequencyFactor and dt = 1/(10 w) in single precision,
// N = ceil(1/dt), points i = 0..N at t = dt i of Amplitude sin(w dt i +
// Phase (deg)). Above MaxPreviewPoints points dt widens to 1/(MaxPreviewPoints
// - 1), so that as many points still span the second. Nothing for a factor
// not above 0.
constexpr int MaxPreviewPoints = 10000;
// Opens the time-history generator (its window is the shell's, which sets
// this when it is there; the "G" button does nothing without it).
extern std::function<void(ui::TComponent* Owner)> OpenTimeHistoryGenerator;

void HarmonicPreview(double FrequencyFactor, double Amplitude, double Phase, std::vector<float>& T,
                     std::vector<float>& Y);

class TExcitationFrcFrame : public ui::TPanel {
  ZQ_CLASS(TExcitationFrcFrame, ui::TPanel)
 public:
  explicit TExcitationFrcFrame(ui::TComponent* Owner);
  ~TExcitationFrcFrame() override;

  // ---- properties
  TVibrationSolver* VibrationSolver() const { return fVibrationSolver; }
  // Binds the solver (once): its list becomes the frame's, its frequency
  // list shows in edFrequencies.
  void SetVibrationSolver(TVibrationSolver* Value);
  TVibrationAMode VibrationAMode() const { return fVibrationAMode; }
  // Results lock the tool bar, the frequencies and the excitations' controls
  // and grey the grid; preparation unlocks them.
  void SetVibrationAMode(TVibrationAMode Value);
  TExcitationFormMode FormMode() const { return fFormMode; }
  void SetFormMode(TExcitationFormMode Value);
  bool DisplayPlot() const { return fDisplayPlot; }
  void SetDisplayPlot(bool Value);
  int ForceCount() const;
  // Nil out of range.
  TExcitationForce* Force(int Index) const;
  // The excitation of the selected tab; nil without one.
  TExcitationForce* CurrentForce() const;
  // Shows the excitation of tab Index in the controls (nothing for nil).
  virtual void SetForce(int Index, TExcitationForce* Value);
  // Rebuilds the tabs from the solver's list.
  virtual void RefreshForceList();
  virtual std::string GetFrequencyList() const;
  // The solver takes the list and parses it; a list it cannot read shows
  // text 682 and the solver keeps the list it had.
  virtual void SetFrequencyList(const std::string& Value);
  // A point coordinate typed into the grid (rows 3 to 5) takes effect only
  // through it. The analysis window sets none: left empty on purpose.
  TProcCorrectInputedVectorValue OnInputValueInStringGrid;
  // After an excitation was added or deleted.
  ui::TNotifyEvent OnVATypeChanged;

  // Reads Path/aName.exc when it exists; writes it.
  void ReadList(const std::string& aName);
  void SaveList(const std::string& aName);
  // The preview of the excitation's time function.
  void PlotTimeFunction(TExcitationForce* Excitation);

  // ---- handlers
  void sbOpenTVParClick();
  void cbSaveTVParClick();
  void btnAddForceClick();
  void btnDelForceClick();
  void edFrequenciesExit();
  void btnResultViewerClick();
  void tcForcesChange();
  void edForceNameExit();
  void rbExcitationTypeClick(int Tag);
  void chkEnabledClick();
  void rgFunctionTypeClick();
  void feFileNameChange();
  void edFile_ScaleFactorChange();
  void btnDisplayPlotClick();
  void seObservedBodyButtonClick();
  void cbForceTypeChange();
  void sgParamsSetNumericData(int ARow, int ACol, double Value);
  void PanelBodyResize();

  std::string Path, FileName;
  TObject* FrcOwner = nullptr;
  const base::TReadWriteElementClass* ExcitationForceRef = nullptr;

  // ---- controls
  ui::TToolBar* ToolBar1;
  ui::TToolButton *tbtnOpen, *tbtnSave, *tbtnAddForce, *tbtnDeleteForce;
  ui::TPanel* PanelFrequencies;
  ui::TLabel* Label3;
  ui::TEdit* edFrequencies;
  ui::TSpeedButton* btnResultViewer;
  ui::TTabControl* tcForces;
  ui::TPanel *PanelImage, *PanelName, *Panel2, *pParameters_File, *pFile_UnitIndex, *pDSPart, *pBeamSection, *PanelBody,
      *PanelExcitationComponent;
  ui::TButton* btnExcitationIamge;
  ui::TLabel *lbName, *lbFileName, *lbFile_ScaleFactor, *lbFile_Units, *lDSPart, *lbSection, *Label2, *lbComponent;
  ui::TEdit* edForceName;
  ui::TGroupBox* gbExcitationType;
  ui::TRadioButton *rbForced, *rbKinematic, *rbInertial;
  ui::TCheckBox* chkEnabled;
  ui::TRadioGroup *rgFunctionType, *rgBodySelectionType;
  ui::TComboEdit* feFileName;
  ui::TSpeedButton *btnGenerator, *btnDisplayPlot;
  ui::TRxCalcEdit* edFile_ScaleFactor;
  ui::TComboBox *cbFile_Units, *cbForceType;
  ui::TGroupBox* gbFunctionPlot;
  ui::TComboEdit *seDSPartPipe, *seObservedSection, *seObservedBody;
  base::TZQStringGrid* sgParams;
  graphs::TZQVarGraphs* fFunctionPlot = nullptr;
  graphs::TCustomGraphVar* fFunctionVar = nullptr;
  forms::TElemListFrm* ElemListForm = nullptr;

 private:
  void FillForceTypes(bool InertialOnly);
  void FillParams(TExcitationForce& e);
  // The component item and the tab caption follow the direction.
  void FollowComponent(TExcitationForce& e);
  void SetControlsEnabled(ui::TWinControl* Parent, bool Value);

  TVibrationSolver* fVibrationSolver = nullptr;
  TVibrationAMode fVibrationAMode = vamPrepare;
  TExcitationFormMode fFormMode = exfmLinear;
  bool fDisplayPlot = false;
  bool InitProcess = true;
};

}  // namespace zq::linan
