#pragma once
// The animation window of a run: the simulation model drawn at the state of
// the current step (or the input model at its input placements), with
// per-body keys that hide bodies or draw them as wire frames (edited in a
// check-list dialog), a camera that follows a chosen body, and the model's
// extras (scene picture, force elements). Every frame ends in
// AdditionalDraw, which descendants (the trajectory window) override.
//
// The services of the unit: SetAnimationWindowsMode and
// RepaintAnimationWindows (simshell/ShellRedraw.h holds the hook and
// RecomputeAndRedraw).

#include <memory>
#include <vector>

#include "views/CopyAnimationWindow.h"

namespace zq::curves {
class TCustomContinuum;
}
namespace zq::model {
class TBody;
class TChainGearFrc;
class TContFrc;
class TSpecialFrc;
class TZQMBSObject;
class TZQCustomObject;
}  // namespace zq::model
namespace zq::results {
class TListForm;
}

namespace zq::simshell {

using numerics::TMatrix3;
using numerics::TVector3;

class TIntAminWindParForm;

enum TAnimationModes { amGeneral = 0, amShowCut = 1 };

class TIntAnimationWindow : public views::TCopyAnimationWindow {
  ZQ_CLASS(TIntAnimationWindow, views::TCopyAnimationWindow)
 public:
  explicit TIntAnimationWindow(ui::TComponent* Owner);
  ~TIntAnimationWindow() override;

  ui::TMenuItem *miVisibleBodies, *itVisible, *itWire, *itMakeUnvisible, *itMakeWire, *miDrawContactLimits;

  model::TZQMBSObject* ZQSObject() const { return FZQSObject; }
  // Stores the model; with a model the keys get one entry per body (the
  // visibility from each body's flag, every body solid) and the window takes
  // the model's view settings, then repaints when the view exists.
  void SetZQSObject(model::TZQMBSObject* Value);
  bool FromInput() const { return fFromInput; }
  void SetFromInput(bool Value) { fFromInput = Value; }
  int CameraSubsIndex() const { return fCameraSubsIndex; }
  void SetCameraSubsIndex(int Value) { fCameraSubsIndex = Value; }
  int CameraBodyIndex() const { return fCameraBodyIndex; }
  void SetCameraBodyIndex(int Value) { fCameraBodyIndex = Value; }
  ui::TNotifyEvent OnDrawWindow;

  TAnimationModes AnimationMode = amGeneral;
  bool DrawContactLimits = true;
  bool BodyVisibleMode = true;
  // Per body of the model's full body enumeration (GetElement from 0):
  // 1 drawn / 0 hidden; 1 solid / 0 wire frame.
  std::vector<int> BodyVisibleKey, BodyWiredKey;
  // The body dialog while it is open.
  results::TListForm* ListForm = nullptr;

  // The body is drawn as a wire frame: its own flag, or its key entry 0.
  // False for an element that is not a body of the model or lies beyond the
  // key.
  bool IsDrawnWired(TObject* Element) const;
  // The visibility key grown (or cut) to the model's body count; new
  // entries from the bodies' flags.
  void ExtendBodyVisibleKeys();
  double GetMaxGESize() const override;

  // The body dialog: tag 1 edits the visibility, tag 0 the wire frames.
  void itBodySetClick(TObject* Sender);
  void miDrawContactLimitsClick(TObject* Sender);
  // The parameters dialog with the followed body: a negative camera body
  // becomes 0 first; a body chosen in the dialog is followed whichever
  // button closed it; then every animation window's view is redrawn.
  void SetAWndParams(TObject* Sender) override;
  // The dialog while it is open (tests drive it).
  TIntAminWindParForm* ParamsDialog = nullptr;

  void SingleAWindDraw() override;
  // The model-level extras of M (the open model first, then its
  // sub-models).
  void DrawModelExtras(model::TZQMBSObject& M);
  // After the bodies of each frame; empty here.
  virtual void AfterBodiesDraw() {}
  // After the extras of each frame; empty here.
  virtual void AdditionalDraw() {}

  // ---- the drawing operations the frame uses (descendants and tests may
  // watch them)
  // (Bodies' pictures, marker points and circles go through the animation
  // window's DrawBodyPicture, DrawExtraPoint and DrawExtraCircle.)
  // A two-body element's picture.
  virtual void DrawExtraElement(model::TBiLinkElement* Element);
  // A plane contact's limits: 200 segments in red.
  virtual void DrawExtraContinuum(curves::TCustomContinuum* Curve, const TVector3& At, const TMatrix3& A);
  virtual void DrawExtraChain(model::TChainGearFrc* Chain);
  // The window is minimised.
  virtual bool Minimised() const;

 protected:
  void DoClose(ui::TCloseAction& Action) override;

 private:
  void DrawInputModel();
  // Point-curve and cylinder-circle curves, and the limits of a limited
  // point-set plane.
  void DrawContactExtras(model::TContFrc* Element);
  // A chain drive's strands and sprocket circles.
  void DrawChainExtras(model::TSpecialFrc* Force);
  // The contact and curve points of the point-curve contacts (amShowCut).
  void DrawCutPoints();
  void DrawSimulationBodies();
  int BodyCount() const;
  model::TBody* BodyAt(int Index) const;

  model::TZQMBSObject* FZQSObject = nullptr;
  bool fFromInput = false;
  int fCameraSubsIndex = 0;
  int fCameraBodyIndex = 0;
};

// Sets the mode of every simulation animation window, then repaints every
// animation window.
void SetAnimationWindowsMode(TAnimationModes Mode);
// The animation windows' FormPaint, then the repaint hook
// (simshell::RepaintAnimationWindows); Sender is not used.
void RepaintAnimationWindows(TObject* Sender);

}  // namespace zq::simshell
