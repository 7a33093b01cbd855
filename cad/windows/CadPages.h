#pragma once
// The CAD wizard's own pages: the simulation settings (simulation mode
// only), the coordinates of the model, the assembly tree, and the form that
// measures the width of the wizard windows' dock panels.

#include <functional>
#include <memory>

#include "forms/DataForm.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::model {
class TZQMBSObject;
}
namespace zq::views {
class TInpAnimationWindow;
}

namespace zq::cad {

class TCadWizardForm;
class TZQCADObject;
class TAssembly;

// ---- simulation settings

// The tolerance a page stores for Value: a value of 0 or below (or none)
// becomes the method's default (0.001 for methods 0 and 1, else 1e-5);
// for methods other than 0 and 1 nothing above 1e-5 is kept.
double StoredErrorTolerance(double Value, bool Valid, int Method);

class TCadIntegrationForm : public forms::TDataForm {
  ZQ_CLASS(TCadIntegrationForm, forms::TDataForm)
 public:
  explicit TCadIntegrationForm(ui::TComponent* Owner);
  TCadWizardForm* WizardForm() const { return fWizardForm; }
  // Binds the page to the wizard; the panel is enabled while the wizard
  // runs no simulation or is paused.
  void SetWizardForm(TCadWizardForm* Value);
  // Takes the three entries into the run settings (and the CAD model's
  // integration record). An end time of 0 or below becomes 10 (error 101),
  // an output step that is no number (error 1) or 0 or below (error 100)
  // becomes 0.02, a tolerance as StoredErrorTolerance (errors 1, 102); the
  // control of the first refused entry takes the focus. While the wizard is
  // paused, an end time below the current time becomes the current time,
  // and a change of more than 1 % moves the progress bar.
  void seSimulationTimeExit(TObject* Sender);
  void seSimulationTimeChange(TObject* Sender);
  void edErrToleranceKeyDown(uint16_t& Key, ui::TShiftState Shift);
  // Shows the run settings.
  void ShowSettings();

  ui::TLabel *lbSimulationTime, *lbAnimStep, *lbErrTolerance;
  ui::TRxSpinEdit* seSimulationTime;
  ui::TEdit *edAnimStep, *edErrTolerance;

 private:
  TCadWizardForm* fWizardForm = nullptr;
  bool fShowing = false;
};

// ---- coordinates

// What the coordinates page hosts: the coordinate editor of the input model
// (input mode) or the coordinate window of the simulation model (simulation
// mode). The windows reach the page through their factories; until one is
// installed the page shows a read-only table of the coordinates.
class ICadCoordinateWindow {
 public:
  virtual ~ICadCoordinateWindow() = default;
  // The panel the page takes into its own.
  virtual ui::TWinControl* PanelParent() = 0;
  virtual void SetZQObject(model::TZQMBSObject* Model) = 0;
  virtual void RefreshCoordinates() = 0;
  // A run is going on: the window's commands and its grid are disabled.
  virtual void SetSimulationProcess(bool Running) = 0;
};
using TCadCoordinateWindowFactory = std::function<std::unique_ptr<ICadCoordinateWindow>(ui::TComponent* Owner)>;
// Input mode (the input model's coordinate editor) and simulation mode (the
// simulation model's coordinate window).
TCadCoordinateWindowFactory& InputCoordinateWindowFactory();
TCadCoordinateWindowFactory& SimulationCoordinateWindowFactory();
// Fills SimulationCoordinateWindowFactory with the simulation's coordinate
// editor (linan/ui); InstallCadWindows runs it.
void InstallSimulationCoordinateWindow();
// Fills InputCoordinateWindowFactory with the input model's coordinate
// editor (InpAutoCoordForm); InstallCadWindows runs it.
void InstallInputCoordinateWindow();

class TCadCoordForm : public forms::TDataForm {
  ZQ_CLASS(TCadCoordForm, forms::TDataForm)
 public:
  // Mode: 0 input, 1 simulation (other modes host nothing). In input mode
  // the page switches the editor's 3D view to dragging bodies with the
  // mouse while it shows a model that allows it, and off when it goes.
  TCadCoordForm(ui::TComponent* Owner, int Mode);
  ~TCadCoordForm() override;
  model::TZQMBSObject* ZQObject() const { return fZQObject; }
  void SetZQObject(model::TZQMBSObject* Value);
  void RefreshCoordinates();
  bool SimulationProcess() const { return fSimulationProcess; }
  void SetSimulationProcess(bool Value);
  int Mode() const { return fMode; }
  // The hosted window (null in another mode).
  ICadCoordinateWindow* Window() const { return fWindow.get(); }
  // The stand-in's table: one row per coordinate (number, value).
  ui::TStringGrid* Grid = nullptr;

 private:
  // The 3D view of the editor that shows this page (null without one).
  views::TInpAnimationWindow* EditorView() const;
  int fMode;
  model::TZQMBSObject* fZQObject = nullptr;
  bool fSimulationProcess = false;
  std::unique_ptr<ICadCoordinateWindow> fWindow;
};

// ---- assembly tree

class TAssemblyForm : public forms::TDataForm {
  ZQ_CLASS(TAssemblyForm, forms::TDataForm)
 public:
  explicit TAssemblyForm(ui::TComponent* Owner);
  // The tree of M's assemblies: the root assembly, then under each
  // assembly its sub-assemblies (image 118), each with its own contents,
  // then its parts (image 114); the root is expanded when it has nodes
  // below it.
  void SetAssemblyTree(TZQCADObject* M, ui::TImageList* Images);
  ui::TTreeView* tvAssembly;
  TZQCADObject* ACadObject = nullptr;

 private:
  void AddAssembly(ui::TTreeNode* Node, const TAssembly& A);
};

// ---- dock panel width

// Measures once the width of the wizard windows' dock panels
// (shell::StdDockPanelWidth: the left edge and width of its control plus
// 30 pixels), then closes.
class TSizeTestForm : public ui::TForm {
  ZQ_CLASS(TSizeTestForm, ui::TForm)
 public:
  explicit TSizeTestForm(ui::TComponent* Owner);
  ui::TPanel* Panel;
  ui::TComboBox* SizeTestControl;
};

}  // namespace zq::cad
