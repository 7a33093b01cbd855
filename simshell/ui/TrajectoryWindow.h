#pragma once
// The trajectory window: the animation window of a run that the system
// opens, with a list of animation vectors drawn in every frame (force,
// velocity and acceleration arrows, trajectories of body points, sets of
// vectors) shown in a list view beside the 3D view. Its commands add, edit,
// hide, colour, scale and delete vectors and export trajectories as text;
// it saves and reads its settings with its vectors as nested records.
//
// AdditionalDraw (TrajectoryDraw.cpp) is the window's layer of each frame;
// it is also where trajectories get their points, one per frame drawn while
// a run, a replay or a parameter sweep goes on and no pause is asked for.
// Beside the window's vectors it draws the excitation arrows of the
// vibration animation, the shells of the 3D contact and the normal forces
// and patches of the parametric contacts.

#include <memory>
#include <string>
#include <vector>

#include "base/ui/DragUtil.h"
#include "numerics/OOList.h"
#include "results/VariableInfo.h"
#include "simshell/ui/AnimationVector.h"
#include "graphics/AVector.h"
#include "sim/core/MainObject.h"
#include "simshell/ui/IntAnimationWindow.h"

namespace zq::linan {
class TLASolver;
}
namespace zq::sim {
class TPCForce;
}
namespace zq::sim::polyhedral {
class TCustom3DContactForces;
}

namespace zq::simshell {

// The display scale of a vector of the given kind; false for kinds that
// keep theirs.
bool ScaleOfVectorType(const views::TVectorScales& Scales, results::TVectorType Type, double& Scale);

// One animation vector's part of a frame of window W: a vector's value and
// point read and, visible, drawn; a trajectory's new point (unless Pause;
// kept in ObjectSize units) and, visible with two points or more, its path
// in its reference body's frame; a vector set's elements, each scaled and
// pictured by its kind. Without Draw only a trajectory takes its point.
void DrawAnimationVector(views::TAnimationWindow& W, TAnimationVector& V, double ObjectSize, bool Pause, bool Draw);
// The arrows of the enabled excitations of the solver's vibration solver
// while its vibration animation runs, each in turn through Arrow (red):
// the excitation's arrow value and point, forces scaled by ScaleF and
// torques by ScaleM. Nothing without a solver or outside the animation.
void DrawExcitationArrows(views::TAnimationWindow& W, linan::TLASolver* Solver, graphics::TAVector& Arrow);
// The diagnostic shells of the 3D contact: with SpheresBody the sphere of
// each primitive set (red, width 2), with SpheresGE the sphere of each of
// its primitives (blue, width 1), with Boxes the box of each primitive whose
// box is up to date (blue, width 2). Nothing without a contact object.
void DrawContactShells(views::TAnimationWindow& W, sim::polyhedral::TCustom3DContactForces* Contact,
                       bool SpheresBody, bool SpheresGE, bool Boxes);
// The contact points of a parametric contact by the model's kind of
// parametric contact. Point contacts: the normal force (through Arrow, by
// ScaleF) at the contact point; with Approximation the exact patch (yellow)
// with the time it took in ContactPatchTiming, and the approximate outline
// of 31 points (blue). Contact curves: the force of each sub-point with a
// force (arrows of a fifth of the radius); with Approximation the exact
// patch in blue and the approximate outline in yellow. Line strips of
// width 2. Surface contacts draw nothing.
void DrawParametricContact(views::TAnimationWindow& W, sim::TPCForce& Force, sim::TParContactType Kind,
                           bool Approximation, graphics::TAVector& Arrow);
// The contact points of the run's tires (CollectTireContactPoints): each a
// yellow dot on the road; for a point pressed on the road its normal force
// (red) and friction force (blue) through Arrow, by ScaleF, from where it
// touches, over the tire (without the depth test). Nothing without a
// collector.
void DrawTireContactPoints(views::TAnimationWindow& W, graphics::TAVector& Arrow);
// The pick of a vector list (item data: the vectors): -999 .. -1 the drawn
// vector of that pick name, -1000000 .. -1000 an element of a vector set
// (its owner's pick name times 1000, less its number + 1); null otherwise.
TObject* AnimationVectorByGLHandle(const ui::TListView& List, int64_t Handle);

class TIntTrajectoryWindow : public TIntAnimationWindow {
  ZQ_CLASS(TIntTrajectoryWindow, TIntAnimationWindow)
 public:
  explicit TIntTrajectoryWindow(ui::TComponent* Owner);
  ~TIntTrajectoryWindow() override;

  // ---- controls
  base::TZQListView* lvVectors;
  ui::TSplitter* Splitter;
  ui::TSaveDialog* SaveDialogText;
  ui::TMenuItem *miCK, *miScale, *miDelete, *N12, *miLeft, *miRight, *miTop, *miBottom, *miHide, *miClear, *miSetGO,
      *miInfo, *miAdd, *miAddTrajectory, *miAddVelocity, *miAddAcceleration, *miAngleVelocity1, *miAngleAcceleration,
      *miAddAll, *N13, *miAllFrcForBody, *mi3DContact, *mi3DContactShowSpheresBody, *mi3DContactShowSpheresGE,
      *mi3DContactShowOBBGE, *miZSurface, *miShowZSurfaceE, *miShowCellsOnLine, *miShowFaces,
      *miShowNonModifiedPolyline, *miShowModifiedPolyline, *miShowCaterpillarContourByRollers,
      *miShowCaterpillarContourByGround, *miShowCaterpillarTracks, *miShowRollerSpecificPolylines,
      *miSelectFENodes;
  ui::TPopupMenu* PopupMenuVectors;
  ui::TMenuItem *miCopyToClipboard, *miSaveToTextFile, *miEdit, *miHideShow, *miHideSelected, *miHideAll,
      *miShowSelected, *miShowAll, *miDelAll, *miSelAll;

  // ---- the vectors (owned; item i of lvVectors shows vector i)
  numerics::TOOListOf<TAnimationVector> VectorList;
  TAnimationVector* Vectors(int Index) const { return VectorList.Get(Index); }
  int VectorCount() const { return VectorList.Count(); }
  // Appends the vector (the window owns it) and its item; silver with
  // UseDefaultColor; visible; its drawn vector gets the pick name -1 - h,
  // h the largest absolute pick name of the listed vectors.
  void AddVector(TAnimationVector* Vector, bool UseDefaultColor);
  // A new vector of the variable's copy, scaled by its vector type.
  TAnimationVector* AddVariable(const results::TCustomVariable& Variable);
  // The display scales of every vector from VectorScales.
  void SetVectorScales();
  // Empties the trajectories' point buffers.
  void ClearVars();
  // Deletes vector Index and its item.
  void DeleteVector(int Index);

  // ---- placement of the list
  ui::TAlign ListAlign() const { return fAlign; }
  void SetListAlign(ui::TAlign Value);
  bool VectorsVisible() const { return fVectorsVisible; }
  void SetVectorsVisible(bool Value);
  int GetContainerSize() const;
  void SetContainerSize(int Value);

  // ---- picking and placement
  // -999 .. -1: the drawn vector of that pick name; -1000000 .. -1000: the
  // element of a vector set; nil otherwise.
  TObject* GetWindowObjectByGLHandle(int64_t Handle) override;

  // ---- the mouse (TrajectoryMouse.cpp)
  // The base picking with the window's own grid; while the camera follows
  // a body, a picked body's point is moved by that body's translation
  // (p + A^T c, A the picked body's orientation, c the followed origin).
  using TIntAnimationWindow::GetNearestObject;
  TObject* GetNearestObject(int X, int Y, TVector3& P, TVector3& N, model::TGrid* Grid, bool NeedNormal) override;
  // The base window's picking (tests replace it).
  virtual TObject* BasePick(int X, int Y, TVector3& P, TVector3& N, model::TGrid* Grid, bool NeedNormal);
  // A press: the selection is cleared; a camera turn, a ballast particle's
  // selection, or (right button) the context menu for the picked body.
  void PaintBoxMouseDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;
  // A move: the camera's moves, or (model time 0 or a pause) the status
  // bar's readouts and the cursor of what lies under the mouse.
  void TrajectoryMouseMove(TObject* Sender, ui::TShiftState Shift, int X, int Y);
  // A double click with OnSelectElement set: a body's information, or the
  // settings of an animation vector.
  void PaintBoxDblClick();
  // The status bar's texts for an object under the mouse: its description
  // (panel 1) and the readout of point P (panel 0).
  std::string HoverDescription(TObject* Object) const;
  std::string HoverReadout(TObject* Object, const TVector3& P, ui::TShiftState Shift) const;
  // The cursor for the object under the mouse (null: by the keys held).
  int HoverCursor(TObject* Object, ui::TShiftState Shift) const;
  // Opens the context menu at the mouse (tests replace it).
  virtual void PopupAtCursor();
  // The readouts are computed (the model time is 0 or a pause is asked
  // for).
  virtual bool ReadoutsAllowed() const;
  // ---- the context menu's body commands
  void miCKClick();
  void miInfoClick();
  void miAllFrcForBodyClick();
  void AssignBodyGraphicObject(TObject* Sender);
  void itMakeUnvisibleClick();
  void itMakeWireClick();
  void SetOwnerForm(ui::TCustomForm* Value) override;
  void AddClassVariable(base::TReadWriteElement*& Element) override;

  // ---- the record
  void SaveParameters(TStringList& Lines) override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;

  // ---- text export of the selected trajectories: null when no selected
  // item is a trajectory.
  std::unique_ptr<TStringList> TrajectoriesText() const;

  // ---- drawing (TrajectoryDraw.cpp)
  void AdditionalDraw() override;

  // ---- handlers
  void lvVectorsChange(ui::TListItem* Item);
  void lvVectorsKeyDown(uint16_t& Key, ui::TShiftState Shift);
  void lvVectorsDblClick();
  std::string lvVectorsInfoTip(ui::TListItem* Item) const;
  void miDeleteClick();
  void miClearClick();
  void miDelAllClick();
  void miSelAllClick();
  void miLeftClick(TObject* Sender);
  void miHideAllClick(TObject* Sender);
  void miHideSelectedClick(TObject* Sender);
  void miEditClick() { lvVectorsDblClick(); }
  void miScaleClick();
  void miCopyToClipboardClick();
  void miSaveToTextFileClick();
  void PopupMenuVectorsPopup();
  void PopupMenuTrajectoryPopup();
  void VectorsDragOver(TObject* Sender, TObject* Source, bool& Accept);
  void VectorsDragDrop(TObject* Sender, TObject* Source);
  void mi3DContactClick(TObject* Sender);
  void miZSurfaceClick(TObject* Sender);

  // ---- state
  // Where the last press was (the double click picks there).
  int LastPressX = 0, LastPressY = 0;
  TObject* SelectedElement = nullptr;
  TVector3 SelectedPoint{0.0};
  std::vector<ui::TMenuItem*> miGOs;
  bool f3DContactShowSpheresBody = false;
  bool f3DContactShowSpheresGE = false;
  bool f3DContactShowOBBGE = false;
  bool fNRZSShowExternalNormal = false;
  // The arrows the layer draws for the excitations and for the contact
  // points of parametric contacts, one reused for all of each kind.
  graphics::TAVector ExcitationArrow, ContactArrow;
  bool fShowCellsOnLine = false, fShowFaces = false, fShowNonModifiedPolyline = true,
       fShowModifiedPolyline = true, fShowCaterpillarContourByRollers = false,
       fShowCaterpillarContourByGround = false, fShowCaterpillarTracks = true,
       fShowRollerSpecificPolylines = false;

 private:
  void DeleteSelected();
  void Repaint() { FormPaint(); }
  bool fAlignSet = false;
  ui::TAlign fAlign = ui::alLeft;
  bool fVectorsVisible = false;
  bool fUpdatingItems = false;
};

// The run's information about what the drawing layer needs beyond the
// window: is a run, a replay or a sweep going on, and is a pause asked for.
// Tests may replace them.
extern std::function<bool()> TrajectoryLayerActive;
extern std::function<bool()> TrajectoryPauseRequested;
// The object the status bars of the trajectory windows describe (null at
// start).
extern TObject* LastHoveredElement;
// A left click with Shift on a picked body: true when the body is a
// ballast particle, whose selection it toggled (set by the ballast's
// windows; unset, such clicks do nothing).
extern std::function<bool(TObject* Picked)> ToggleParticleSelection;

}  // namespace zq::simshell
