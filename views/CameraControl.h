#pragma once
// The arithmetic of the camera commands without a window: the steps of the
// keys and press-and-hold buttons, the list of earlier cameras, the standard
// views, the turns of a camera drag, fitting the scene into the viewport and
// zooming to a rectangle of the viewport.

#include <array>
#include <cstdint>

#include "views/ViewMath.h"

namespace zq::views {

// Camera step codes (the window's WindEvent).
enum TCameraStep {
  csNone = 0,
  csTargetXPlus = 1,
  csTargetXMinus = 2,
  csTargetYMinus = 3,
  csTargetYPlus = 4,
  csZoomIn = 5,
  csZoomOut = 6,
  csTurnXPlus = 7,
  csTurnXMinus = 8,
  csTurnYPlus = 9,
  csTurnYMinus = 10,
  csTurnZPlus = 11,
  csTurnZMinus = 12,
  csReset = 20,
  csUndo = 21,
  csRedo = 22
};

// R_axis(angle) (axis 1, 2, 3).
TMatrix3 ElementaryMatrix(int Axis, double Angle);

// What a step changes besides the orientation and the view's numbers.
struct TCameraStepResult {
  bool Changed = false;       // the camera moved
  bool NeedInitScene = false; // the orthographic half width changed
  bool Reset = false;         // the caller resets grid step and axis lengths
};

// Carries out a step other than undo and redo on the orientation AViewR and
// the view's target point and half width. Fine (Ctrl held) makes the step a
// tenth; Screen (Shift held) turns about the screen's fixed axis instead of
// the object's. PercentMove is the translation step in percent of the
// distance to the target in perspective.
TCameraStepResult ApplyCameraStep(int Code, bool Fine, bool Screen, int PercentMove, TMatrix3& AViewR,
                                  TViewGeometry& View);

// The list of earlier cameras: 20 entries of orientation and target point.
class TCameraUndoList {
 public:
  static constexpr int Capacity = 20;
  struct TEntry {
    TMatrix3 Orientation = TMatrix3::_1();
    TVector3 Target{0.0};
  };
  void Store(const TMatrix3& Orientation, const TVector3& Target);
  // One step back or forward; false, changing nothing, at either end.
  bool Undo(TMatrix3& Orientation, TVector3& Target);
  bool Redo(TMatrix3& Orientation, TVector3& Target);
  int Index() const { return fIndex; }
  int IndexMax() const { return fIndexMax; }
  void Clear() { fIndex = fIndexMax = 0; }

 private:
  std::array<TEntry, Capacity> fEntries{};
  int fIndex = 0, fIndexMax = 0;
};

// The orientation AViewR of a standard view by its menu tag: 1 (or any
// other) front, 2 back, 3 and 4 the sides, 5 and 6 top and bottom, 7 to 9
// the isometric views, 10 the dimetric view.
TMatrix3 StandardViewMatrix(int Tag);

// The turn of a camera drag by the rotation style (0 about x, 1 about y,
// 2 about z, 3 spherical) for the pointer offsets dx, dy (pixels) at s per
// pixel; with WithSign the screen turn follows the sign of the matching
// element of AViewR so that dragging feels the same upside down.
TMatrix3 DragTurn(int Style, const TMatrix3& AViewR, double dx, double dy, double s, bool WithSign);

// Fits the scene extents (view axes, scene units) into the viewport so that
// the wider side fills 80 % of it; false, changing nothing, for an empty
// scene or one without extent in x or y.
bool FitExtents(const TVector3& vMin, const TVector3& vMax, TViewGeometry& View);

// Zooms to the rubber band between (x1, y1) and (x2, y2) (window pixels
// from the viewport's upper left corner): the band, widened to the
// viewport's proportions, fills the viewport. False without width or height.
bool ZoomToRectangle(int x1, int y1, int x2, int y2, TViewGeometry& View);

// The turn and goal of a zoom to the point (X, Y) (window pixels from the
// viewport's upper left corner). Orthographic: the target point under it,
// no turn. Perspective: the turn (Angle about the unit Axis, view axes) that
// brings the point's beam onto the view axis, and the target point after it.
struct TPointZoom {
  TVector3 Goal{0.0};
  TVector3 Axis{0, 0, 1};
  double Angle = 0;
};
TPointZoom PointZoomGoal(int X, int Y, const TViewGeometry& View);
// The orientation after step Step (1..Steps) of the zoom from Orientation,
// the orientation of the step before: a tenth of the turn each.
TMatrix3 PointZoomStepOrientation(const TMatrix3& Orientation, const TPointZoom& Zoom, int Steps = 10);

// The paint box's cursors of the camera commands.
enum TCameraCursor : int { ccMove = 1009, ccRotate = 1010, ccZoom = 1011, ccZoomPoint = 1012 };
// The camera cursor for the keys held while one of them shows (Current):
// the middle button or the move cursor keeps moving with Shift; Ctrl+Shift
// turns (when the window may), Alt+Shift zooms to a point, Ctrl moves,
// Shift zooms, nothing turns (or moves when the window may not turn).
int CameraCursorForKeys(bool Shift, bool Ctrl, bool Alt, bool Middle, int Current, bool CanRotate);
// The cursor after a key is released: Ctrl still held moves, Shift zooms,
// neither turns (or moves).
int CameraCursorAfterKeyUp(bool Shift, bool Ctrl, bool CanRotate);
bool IsCameraDragCursor(int Cursor);

// The step code of a key (virtual key code) with the held keys; 0 for keys
// without a step. Escape is handled by the window.
int KeyToCameraStep(uint16_t Key, bool Shift, bool Ctrl, bool Alt);

}  // namespace zq::views
