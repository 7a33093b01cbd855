#pragma once
// The 3D window of the CAD environment ("Анимационное окно"). In input mode
// it is the input-time view of the edited model; in simulation mode it
// draws the run's model at its simulated placements (per-body visibility
// and wire frames, a camera that follows a chosen body, rods, two-body
// forces, springs and the scenes of sub-models), then the animation
// vectors of its vector form; it records frames after the output steps and
// writes them as an AVI or GIF video (or leaves them as BMP pictures in the
// model folder), and its status bar reads out the position, velocity or
// acceleration of the picked point.
//
// The CAD wizard's view is such a window; the wizard's further windows too.
// Its record in the model's data file is the "with animwindow;" record of
// the animation windows followed by one "grwindowvar" record per vector.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "simshell/ui/IntAnimationWindow.h"
#include "views/AviWriter.h"
#include "views/FrameRecorder.h"
#include "views/InpAnimationWindow.h"

namespace zq::model {
class TZQMBSObject;
}
namespace zq::results {
class TListForm;
}
namespace zq::forms {
class TElemListFrm;
}
namespace zq::sim {
class TSimBasicElement;
}

namespace zq::cad {

using numerics::TMatrix3;
using numerics::TVector3;

class TCadVectorForm;

using simshell::TAnimationModes;

class TCadAnimationWindow : public views::TInpAnimationWindow, public views::TFrameRecorder {
  ZQ_CLASS(TCadAnimationWindow, views::TInpAnimationWindow)
 public:
  explicit TCadAnimationWindow(ui::TComponent* Owner);
  ~TCadAnimationWindow() override;

  // ---- menus: "Анимация" (in the copy menu), "Список векторов", "Добавить
  // вектор для тела" with its "Силы" submenu, and the hidden "Режимы
  // изображения тел" with its two dialogs (tags 1 visibility, 0 wire).
  ui::TMenuItem *itAnimation, *miVectorList, *miAddVector, *miForces, *miAllForces, *miBodyModes, *miVisible, *miWire;
  views::TAviWriter* AviWriter1;

  // ---- mode and model
  bool SimulationMode() const { return fSimulationMode; }
  // Shows the simulation items only in simulation mode and hides the icon
  // and mode submenus there; leaving it hides the vector form.
  void SetSimulationMode(bool Value);
  model::TZQMBSObject* ZQSObject() const { return FZQSObject; }
  // Keeps the old model's body flags in the visibility key, binds the model
  // and takes its scene settings (one update bracket), then repaints.
  void SetZQSObject(model::TZQMBSObject* Value);
  ui::TNotifyEvent OnDrawWindow;

  // ---- simulation-mode state
  // The camera follows body CameraBodyIndex of simulation subsystem
  // CameraSubsIndex (0 in either: no body).
  int CameraBodyIndex = 0, CameraSubsIndex = 0;
  TAnimationModes AnimationMode = simshell::amGeneral;
  // One entry per body of the run input model's full body list: 1 shown,
  // 0 hidden. A body beyond it is always drawn.
  std::vector<int> BodyVisibleKey;
  bool BodyVisibleMode = true;
  // The simulation forces of the selected body (rebuilt by the popup).
  std::vector<sim::TSimBasicElement*> ForceList;
  // The body dialog while it is open.
  results::TListForm* ListForm = nullptr;
  // The window's vector list (owned through the window).
  TCadVectorForm* CadVectorForm = nullptr;
  // The first frame's failure of simulation mode is logged; every one counted.
  int FailedSimulationFrames = 0;

  // ---- drawing
  void SingleAWindDraw() override;
  // After the model in simulation mode: the vectors of the vector form.
  virtual void AdditionalDraw();
  // The window is minimised (the vectors are then not drawn).
  virtual bool Minimised() const;
  double GetMaxGESize() const override;
  // The drawn vectors and the vector-set elements of the vector form.
  TObject* GetWindowObjectByGLHandle(int64_t Handle) override;
  // The visibility key from the bodies' flags (one entry per body of the
  // run's full body list).
  void RefreshBodyVisibleKey();

  // ---- recording
  // The model time frames are due against (the simulation model's).
  virtual double CurrentModelTime() const;
  // Records one frame when it is due: BMP frames as
  // <model folder>/<mask><n>.bmp, video frames in the recording's own
  // folder.
  void CopyAFile();
  // Ends a recording: the trajectories are emptied; a video asks for its
  // file ("*.avi") and is written there (an error of the writer is shown,
  // the frames go all the same), a cancel deletes the frames and keeps the
  // recording on for the next run; BMP frames stay in the model folder (no
  // video is asked for).
  void SaveAnimation();
  // Writes List as BaseName + ".avi" or ".gif" at FrameTime seconds a
  // frame; the frames are deleted and the list emptied afterwards, also
  // when writing fails, and the progress window is closed in every case.
  void WriteAnimationFile(const std::string& BaseName, TStringList& List, double FrameTime,
                          graphs::TAnimationType Type);
  // The recording dialog; OK takes its settings and starts the interval at
  // the current model time.
  void itAnimationClick(TObject* Sender);

  // ---- the popup
  void itBodySetClick(TObject* Sender);
  void miBodyvisibleClick(TObject* Sender);
  // The hook after the popup items of a picked body are prepared.
  void PreparePopupMenu() override;
  // Sender's tag: the kind of the point variables of the selected body.
  void miAddClick(TObject* Sender);
  // The force item's tag: its index in ForceList.
  void AddForceVectorClick(TObject* Sender);
  void PopupMenuPopup(TObject* Sender);
  void miVectorListClick(TObject* Sender);

  // A left click in from-image mode hands the pick to the vector form.
  void PaintBoxMouseDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;

  // ---- the status readout (simulation mode; input mode is the view's)
  void PaintBoxMouseMove(TObject* Sender, ui::TShiftState Shift, int X, int Y);

  // ---- parameters dialog and record
  void SetAWndParams(TObject* Sender) override;
  void SaveParameters(TStringList& Lines) override;
  void AddClassVariable(base::TReadWriteElement*& Element) override {}
  void AfterReadElement(base::TReadWriteElement*& Element) override;
  // Removes every vector.
  void Clear();
  // The scale dialog rebound to VectorScales, the scales applied.
  void RefreshScales();

  // The selected body and point (the readouts and the vector menu).
  TObject* SelectedObject() const { return SelectedElement; }
  void SetSelectedObject(TObject* Value) { SelectedElement = Value; }
  const TVector3& PickedPoint() const { return SelectedPoint; }
  void SetPickedPoint(const TVector3& Value) { SelectedPoint = Value; }
  TObject* LastPicked() const { return LastObject; }
  void SetLastPicked(TObject* Value) { LastObject = Value; }

 protected:
  void DoClose(ui::TCloseAction& Action) override;

 private:
  void DrawSimulationBodies(model::TZQMBSObject& Input);
  void DrawModelElements(model::TZQMBSObject& M, bool Top);
  void UpdateCamera();
  void SimulationMouseMove(ui::TShiftState Shift, int X, int Y);
  model::TZQMBSObject* FZQSObject = nullptr;
  bool fSimulationMode = false;
  bool fSimFailureLogged = false;
};

// The open CAD animation windows, in the order of their creation (the run
// services record their frames and end their recordings).
std::vector<TCadAnimationWindow*>& CadAnimationWindows();

// The run's input model (null without a run).
model::TZQMBSObject* SimInputModel();

// The observed-body picker of the parameter dialog: the element drop-down
// of the run's bodies below the dialog's edit ("Base0" first); the window
// messages are processed until it is gone. Installed with the CAD windows.
void InstallObservedBodyPicker();
void RemoveObservedBodyPicker();
// Called with the drop-down once it shows. Left empty in the program on
// purpose: a person chooses in the drop-down itself; tests choose from here.
extern std::function<void(forms::TElemListFrm& List)> ObservedBodyListShown;

}  // namespace zq::cad
