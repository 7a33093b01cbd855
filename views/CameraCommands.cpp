// The camera commands of the animation window: key and button steps, the
// list of earlier cameras, the wheel, fitting the scene, the rubber-band
// zoom and camera drags.
#include <GL/gl.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "platform/ui/InputQueue.h"
#include "views/AnimationWindow.h"

namespace zq::views {

namespace {

// The pictures of the camera cursors, drawn once into the screen's cursor
// table: four arrows (move), a turning arrow (turn), a magnifier (zoom) and
// a magnifier over a cross (zoom to a point). Black on a white rim, 32 x 32.
QImage CameraCursorPicture(int Cursor, int& HotX, int& HotY) {
  QImage img(32, 32, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  // The wide white stroke goes first and the black one over it, which leaves a rim of 1.2 pixels
  // on both sides; the other order would bury the black line.
  auto stroke = [&](const QPainterPath& path) {
    p.strokePath(path, QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.strokePath(path, QPen(Qt::black, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  };
  auto arrowHead = [](QPainterPath& path, QPointF tip, QPointF dir) {
    // n is dir turned by a right angle, so the barbs lie 4 back and 3 to either side of the tip:
    // tip (15, 3) with dir (0, -1) gives (18, 7) and (12, 7).
    const QPointF n(-dir.y(), dir.x());
    path.moveTo(tip - 4 * dir + 3 * n);
    path.lineTo(tip);
    path.lineTo(tip - 4 * dir - 3 * n);
  };
  QPainterPath path;
  HotX = HotY = 15;
  switch (Cursor) {
    case ccMove:
      path.moveTo(15, 3);
      path.lineTo(15, 27);
      path.moveTo(3, 15);
      path.lineTo(27, 15);
      arrowHead(path, {15, 3}, {0, -1});
      arrowHead(path, {15, 27}, {0, 1});
      arrowHead(path, {3, 15}, {-1, 0});
      arrowHead(path, {27, 15}, {1, 0});
      break;
    case ccRotate:
      path.arcMoveTo(5, 5, 20, 20, 120);
      path.arcTo(5, 5, 20, 20, 120, 290);
      arrowHead(path, path.currentPosition(), {0.5, 0.87});
      break;
    case ccZoom:
    case ccZoomPoint:
      path.addEllipse(QPointF(12, 12), 8, 8);
      path.moveTo(18, 18);
      path.lineTo(28, 28);
      if (Cursor == ccZoom) {
        path.moveTo(8, 12);
        path.lineTo(16, 12);
        path.moveTo(12, 8);
        path.lineTo(12, 16);
        HotX = HotY = 12;
      } else {
        path.moveTo(1, 30);
        path.lineTo(9, 30);
        path.moveTo(5, 26);
        path.lineTo(5, 31);
        HotX = 5;
        HotY = 30;
      }
      break;
    default: break;
  }
  stroke(path);
  p.end();
  return img;
}

void RegisterCameraCursors() {
  static const bool done = [] {
    for (int c : {ccMove, ccRotate, ccZoom, ccZoomPoint}) {
      int hx = 0, hy = 0;
      ui::TBitmap b;
      b.Image() = CameraCursorPicture(c, hx, hy);
      ui::Screen().SetCursorImage(ui::TCursor(c), b, hx, hy);
    }
    return true;
  }();
  (void)done;
}

}  // namespace

void TAnimationWindow::SetPaintBoxCursor(int Cursor) {
  if (Cursor >= ccMove && Cursor <= ccZoomPoint) RegisterCameraCursors();
  if (PaintBox) PaintBox->SetCursor(ui::TCursor(Cursor));
}

void TAnimationWindow::StoreCameraToUndoList() {
  if (GLView) CameraUndo.Store(AViewR, GLView->TargetPnt);
}

// Carries out the command held in WindEvent, which callers set before and zero after the call.
// Undo and redo restore a stored camera; any other code first stores the current one, so that the
// step can be undone. It repaints even when nothing changed.
void TAnimationWindow::MoveWindow() {
  if (!GLView) return;
  Selection.SetShown(false);
  if (WindEvent == csUndo || WindEvent == csRedo) {
    TMatrix3 o = AViewR;
    TVector3 t = GLView->TargetPnt;
    if (WindEvent == csUndo ? CameraUndo.Undo(o, t) : CameraUndo.Redo(o, t)) {
      AViewR = o;
      GLView->TargetPnt = t;
    }
  } else {
    StoreCameraToUndoList();
    const auto r = ApplyCameraStep(WindEvent, CtrlState, ShiftState, PercentCameraMove, AViewR, *GLView);
    if (r.Reset) {
      SetGridStep(fCharactSize / 2);
      for (int k = 1; k <= 3; ++k) SetAxeLength(k, 3);
    }
    if (r.NeedInitScene) GLView->InitScene();
  }
  FormPaint();
}

void TAnimationWindow::tbtnUndoClick(TObject*) {
  WindEvent = csUndo;
  MoveWindow();
  WindEvent = 0;
}

void TAnimationWindow::tbtnReDoClick(TObject*) {
  WindEvent = csRedo;
  MoveWindow();
  WindEvent = 0;
}

void TAnimationWindow::btnResetClick(TObject*) {
  WindEvent = csReset;
  MoveWindow();
  WindEvent = 0;
}

void TAnimationWindow::FormKeyDown(TObject*, uint16_t& Key, ui::TShiftState Shift) {
  // SetZoomByRectangle(false) applies fMouseOperation again, so the operation is set to moNone
  // before it.
  auto cancel = [this] {
    if (fZoomMode) SetZoomMode(false);
    SetMouseOperation(moNone);
    if (fZoomByRectangle) SetZoomByRectangle(false);
  };
  if (fMouseOperation != moNone) {
    if (Key == ui::VK_ESCAPE) cancel();
    return;
  }
  // The drag cursors follow the held keys (Qt shows a new cursor at once:
  // no release is sent and the pointer is not moved).
  if (PaintBox && IsCameraDragCursor(int(PaintBox->Cursor())))
    SetPaintBoxCursor(CameraCursorForKeys(Shift.Contains(ui::ssShift), Shift.Contains(ui::ssCtrl),
                                          Shift.Contains(ui::ssAlt), Shift.Contains(ui::ssMiddle),
                                          int(PaintBox->Cursor()), CanRotate));
  // A bare Shift or Ctrl returns before WindEvent is cleared, so the step code of a button being
  // held down survives the key press.
  if (Key == ui::VK_SHIFT || Key == ui::VK_CONTROL) return;
  WindEvent = 0;
  if (Key == ui::VK_ESCAPE) {
    cancel();
    return;
  }
  WindEvent = KeyToCameraStep(Key, Shift.Contains(ui::ssShift), Shift.Contains(ui::ssCtrl), Shift.Contains(ui::ssAlt));
  if (WindEvent > 0) MoveWindow();
  WindEvent = 0;
}

void TAnimationWindow::FormKeyUp(TObject*, uint16_t&, ui::TShiftState Shift) {
  if (fMouseOperation != moNone || !PaintBox || !IsCameraDragCursor(int(PaintBox->Cursor()))) return;
  SetPaintBoxCursor(CameraCursorAfterKeyUp(Shift.Contains(ui::ssShift), Shift.Contains(ui::ssCtrl), CanRotate));
}

// The button's Tag is its step code, and the right mouse button takes the next one: Tag 1 gives
// csTargetXPlus, or with the right button 2, csTargetXMinus. This needs opposite steps to keep
// adjacent codes in TCameraStep. Timer1 starts last, once the code and the key states are set.
void TAnimationWindow::btnLeftRightMouseDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int,
                                             int) {
  auto* c = dynamic_cast<ui::TComponent*>(Sender);
  WindEvent = c ? int(c->Tag) : 0;
  if (Button == ui::mbRight) {
    if (auto* b = dynamic_cast<ui::TToolButton*>(Sender)) b->SetDown(true);
    ++WindEvent;
  }
  ShiftState = Shift.Contains(ui::ssShift);
  CtrlState = Shift.Contains(ui::ssCtrl);
  Timer1->SetEnabled(true);
}

void TAnimationWindow::btnLeftRightMouseUp(TObject* Sender, ui::TMouseButton, ui::TShiftState, int, int) {
  Timer1->SetEnabled(false);
  if (auto* b = dynamic_cast<ui::TToolButton*>(Sender)) b->SetDown(false);
  WindEvent = 0;
}

bool TAnimationWindow::PaintBoxWheel(bool Up, int X, int Y) {
  if (X < 0 || Y < 0 || X > PaintBox->ClientWidth() || Y > PaintBox->ClientHeight()) return false;
  WindEvent = Up ? csZoomIn : csZoomOut;
  MoveWindow();
  WindEvent = 0;
  return true;
}

void TAnimationWindow::tbtnFullViewClick(TObject*) {
  if (!GLView) return;
  // Both corners start at zero because FitExtents takes two zero corners for an empty scene and
  // refuses them, which ends the command without a repaint.
  TVector3 vMin(0.0), vMax(0.0);
  GetObjectGabarites(vMin, vMax);
  if (!FitExtents(vMin, vMax, *GLView)) return;
  GLView->InitScene();
  FormPaint();
}

void TAnimationWindow::SetZoomByRectangle(bool Value) {
  fZoomByRectangle = Value;
  tbtnZoomByRectangle->SetDown(Value);
  SetPaintBoxCursor(int(ui::crDefault));
  if (!Value) {
    SetMouseOperation(fMouseOperation);
    fRectDrawMode = false;
  }
}

// Passing false ends the band and zooms to the rectangle between (ActX, ActY) and (PrevX, PrevY).
// A band without width or height is refused by ZoomToRectangle, and the rectangle mode then stays
// on for another try.
void TAnimationWindow::SetRectDrawMode(bool Value) {
  fRectDrawMode = Value;
  ShouldClearRect = true;
  if (Value || !fZoomByRectangle || !GLView) return;
  if (!ZoomToRectangle(ActX, ActY, PrevX, PrevY, *GLView)) return;
  SetZoomByRectangle(false);
  GLView->InitScene();
  FormPaint();
}

void TAnimationWindow::btnShiftClick(TObject* Sender) {
  auto* c = dynamic_cast<ui::TComponent*>(Sender);
  const int tag = c ? int(c->Tag) : 0;
  SetMouseOperation(tag == int(fMouseOperation) ? moNone : TMouseOperation(tag));
  tbtnZoomPoint->SetEnabled(fMouseOperation == moNone);
}

void TAnimationWindow::btnZoomPointClick(TObject*) {
  if (fMouseOperation == moNone) SetZoomMode(true);
}

void TAnimationWindow::SetZoomMode(bool Value) {
  if (!Value && GetSimplifiedDrawMode()) {
    // The full picture returns before anything else.
    fZoomMode = false;
    FormPaint();
  } else {
    fMaxGESize = GetMaxGESize();
  }
  fZoomMode = Value;
  tbtnZoomPoint->SetDown(Value);
  SetPaintBoxCursor(Value ? ccZoomPoint : int(ui::crDefault));
}

// Glides to the point in ten steps. Each step turns the camera by a tenth of the angle, sets x and
// y of the target and lets MoveWindow do the zoom. MoveWindow stores the camera each time, so one
// call makes ten stores in the undo list of 20.
void TAnimationWindow::ZoomToPoint(int X, int Y, bool Out) {
  if (!GLView) return;
  if (GLView->HasContext()) glFlush();
  const TVector3 t0 = GLView->TargetPnt;
  const TPointZoom zoom = PointZoomGoal(X, Y, *GLView);
  for (int e = 1; e <= 10; ++e) {
    GLView->SetOrientation(PointZoomStepOrientation(GLView->Orientation(), zoom));
    AViewR = GLView->Orientation();
    // Counted from t0 rather than from the previous step, so step 10 lands on the goal without
    // summed rounding: from 0 to 5, step 3 gives 1.5.
    GLView->TargetPnt[1] = t0[1] + (zoom.Goal[1] - t0[1]) * e / 10;
    GLView->TargetPnt[2] = t0[2] + (zoom.Goal[2] - t0[2]) * e / 10;
    WindEvent = Out ? csZoomOut : csZoomIn;
    GLView->InitScene();
    MoveWindow();
  }
  WindEvent = 0;
  AViewR = GLView->Orientation();
}

void TAnimationWindow::SetRotationMode(bool Value) {
  if (Value == fRotationMode) return;
  fRotationMode = Value;
  if (Value) fMaxGESize = GetMaxGESize();
  FormPaint();
}

// A press in point-zoom mode, or with Alt+Shift, runs the whole zoom here, outwards for the right
// button, and then ends the mode. In rectangle mode both corners start at the pointer, so a click
// without a drag gives an empty band and no zoom.
void TAnimationWindow::PaintBoxMouseDown(TObject*, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) {
  if ((fZoomMode || (Shift.Contains(ui::ssAlt) && Shift.Contains(ui::ssShift))) && !fZoomByRectangle)
    ZoomToPoint(X, Y, Button == ui::mbRight);
  if (fZoomByRectangle) {
    SetRectDrawMode(true);
    ActX = PrevX = X;
    ActY = PrevY = Y;
  }
  ui::FlushMouseMoveMessages();
  SetZoomMode(false);
}

void TAnimationWindow::PaintBoxMouseMove(TObject*, ui::TShiftState Shift, int X, int Y) {
  if (fRectDrawMode) {
    // The band is drawn over each frame from its corners.
    if (X == PrevX && Y == PrevY && ShouldClearRect) return;
    PrevX = X;
    PrevY = Y;
    ShouldClearRect = true;
    FormPaint();
    return;
  }
  if (!fRotationMode || !GLView) return;
  const bool left = Shift.Contains(ui::ssLeft), middle = Shift.Contains(ui::ssMiddle);
  if (!left && !middle && fMouseOperation != moRotate) {
    SetRotationMode(false);
    return;
  }
  const bool shift = Shift.Contains(ui::ssShift), ctrl = Shift.Contains(ui::ssCtrl);
  // Radians or scene units per pixel: a 50-pixel drag turns by 0.5, or by 0.05 with the middle
  // button.
  const double s = middle ? 0.001 : 0.01;
  if (WindEvent == 0) ui::FlushMouseMoveMessages();
  WindEvent = 0;
  const double dx = ActX - X, dy = ActY - Y;
  const bool none = fMouseOperation == moNone;
  // The order of the tests matters: Ctrl+Shift has to come before Shift alone and Ctrl alone,
  // whose tests it would also satisfy. The last branch is the plain drag.
  if (ctrl && shift && CanRotate && none) {
    AViewR = DragTurn(int(fMouseRotationStyle), AViewR, dx, dy, s, false);
  } else if ((shift && none && !middle) || fMouseOperation == moZoomInOut) {
    // Only the vertical direction counts, one zoom step per move message; a purely sideways move
    // leaves WindEvent at 0 and just repaints.
    WindEvent = Y < ActY ? csZoomIn : (Y > ActY ? csZoomOut : 0);
  } else if (((ctrl || !CanRotate || (shift && middle)) && none) || fMouseOperation == moShift) {
    SetPaintBoxCursor(ccMove);
    // Moving the pointer 100 pixels right gives dx = -100 and lowers the target's x by 1 at s =
    // 0.01, so the scene follows the pointer.
    GLView->TargetPnt = GLView->TargetPnt + TVector3(dx * s, -dy * s, 0);
  } else if (CanRotate || fMouseOperation == moRotate) {
    AViewR = DragTurn(int(fMouseRotationStyle), AViewR, dx, dy, s, true);
  }
  if (WindEvent != 0) {
    MoveWindow();
  } else {
    ui::FlushMouseMoveMessages();
    FormPaint();
  }
  WindEvent = 0;
  // The next move is measured from here, so dx and dy are increments and not the offset from the
  // press.
  ActX = X;
  ActY = Y;
}

void TAnimationWindow::PaintBoxMouseUp(TObject*, ui::TMouseButton, ui::TShiftState, int, int) {
  if (fRectDrawMode) SetRectDrawMode(false);
  ui::FlushMouseMoveMessages();
  // A set MessageFromKeyDown uses up this release: the rotation mode stays on and ends with the
  // next one.
  if (MessageFromKeyDown)
    MessageFromKeyDown = false;
  else
    SetRotationMode(false);
}

}  // namespace zq::views
