// The camera commands of the animation window: key and button steps, the
// list of earlier cameras, the wheel, fitting the scene, the rubber-band
// zoom and camera drags.
#include <cmath>

#include "platform/ui/InputQueue.h"
#include "views/AnimationWindow.h"

namespace zq::views {

void TAnimationWindow::StoreCameraToUndoList() {
  if (GLView) CameraUndo.Store(AViewR, GLView->TargetPnt);
}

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
  auto cancel = [this] {
    if (fZoomMode) fZoomMode = false;
    SetMouseOperation(moNone);
    if (fZoomByRectangle) SetZoomByRectangle(false);
  };
  if (fMouseOperation != moNone) {
    if (Key == ui::VK_ESCAPE) cancel();
    return;
  }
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
  TVector3 vMin(0.0), vMax(0.0);
  GetObjectGabarites(vMin, vMax);
  if (!FitExtents(vMin, vMax, *GLView)) return;
  GLView->InitScene();
  FormPaint();
}

void TAnimationWindow::SetZoomByRectangle(bool Value) {
  fZoomByRectangle = Value;
  tbtnZoomByRectangle->SetDown(Value);
  if (!Value) {
    SetMouseOperation(fMouseOperation);
    fRectDrawMode = false;
  }
}

void TAnimationWindow::SetRectDrawMode(bool Value) {
  fRectDrawMode = Value;
  ShouldClearRect = true;
  if (Value || !fZoomByRectangle || !GLView) return;
  if (!ZoomToRectangle(ActX, ActY, PrevX, PrevY, *GLView)) return;
  SetZoomByRectangle(false);
  GLView->InitScene();
  FormPaint();
}

void TAnimationWindow::SetRotationMode(bool Value) {
  if (Value == fRotationMode) return;
  fRotationMode = Value;
  if (Value) fMaxGESize = GetMaxGESize();
  FormPaint();
}

void TAnimationWindow::PaintBoxMouseDown(TObject*, ui::TMouseButton, ui::TShiftState, int X, int Y) {
  if (fZoomByRectangle) {
    SetRectDrawMode(true);
    ActX = PrevX = X;
    ActY = PrevY = Y;
  }
  ui::FlushMouseMoveMessages();
  fZoomMode = false;
}

void TAnimationWindow::PaintBoxMouseMove(TObject*, ui::TShiftState Shift, int X, int Y) {
  if (fRectDrawMode) {
    PrevX = X;
    PrevY = Y;
    ShouldClearRect = true;
    return;
  }
  if (!fRotationMode || !GLView) return;
  const bool left = Shift.Contains(ui::ssLeft), middle = Shift.Contains(ui::ssMiddle);
  if (!left && !middle && fMouseOperation != moRotate) {
    SetRotationMode(false);
    return;
  }
  const bool shift = Shift.Contains(ui::ssShift), ctrl = Shift.Contains(ui::ssCtrl);
  const double s = middle ? 0.001 : 0.01;
  if (WindEvent == 0) ui::FlushMouseMoveMessages();
  WindEvent = 0;
  const double dx = ActX - X, dy = ActY - Y;
  const bool none = fMouseOperation == moNone;
  if (ctrl && shift && CanRotate && none) {
    AViewR = DragTurn(int(fMouseRotationStyle), AViewR, dx, dy, s, false);
  } else if ((shift && none && !middle) || fMouseOperation == moZoomInOut) {
    WindEvent = Y < ActY ? csZoomIn : (Y > ActY ? csZoomOut : 0);
  } else if (((ctrl || !CanRotate || (shift && middle)) && none) || fMouseOperation == moShift) {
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
  ActX = X;
  ActY = Y;
}

void TAnimationWindow::PaintBoxMouseUp(TObject*, ui::TMouseButton, ui::TShiftState, int, int) {
  if (fRectDrawMode) SetRectDrawMode(false);
  ui::FlushMouseMoveMessages();
  if (MessageFromKeyDown)
    MessageFromKeyDown = false;
  else
    SetRotationMode(false);
}

}  // namespace zq::views
