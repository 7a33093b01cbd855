// The mouse modes of a graph window: the mode machine on the paint box's
// events, pan, zoom drag, frame selection, margin drag, the cross cursor and
// the wheel.

#include <cmath>
#include <cstdlib>

#include "graphs/base/CusGrWin.h"
#include "platform/Application.h"
#include "platform/ui/Cursors.h"
#include "platform/ui/InputQueue.h"

namespace zq::graphs {

using namespace ui;

namespace {

// Zooms the axis about C by F: a negative displacement widens the range, a
// positive one narrows it.
void ZoomAbout(TGraphAxis* Axis, double C, double F, int Displacement) {
  // C stays where it is while both ends move away from it or towards it. With the range 0..10, C =
  // 4 and F = 2, widening gives -4..16 and narrowing gives 2..7. F must not be 0; the callers here
  // pass 1 or more.
  double lo = Axis->Min(), hi = Axis->Max();
  if (Displacement < 0) {
    lo = C + (lo - C) * F;
    hi = C + (hi - C) * F;
  } else {
    lo = C + (lo - C) / F;
    hi = C + (hi - C) / F;
  }
  Axis->SetRanges(lo, hi, true);
}

}  // namespace

void TZQCustomGraphs::ShowScreenImage() {
  if (PaintBox) PaintBox->Invalidate();
}

// Switches modes by replacing the paint box's handlers. A case assigns only the handlers it needs,
// so the modes entered from a press (pan, zoom, margin, dragged selection) keep the previous
// OnMouseDown. The return to gaMouseMove installs all three again.
void TZQCustomGraphs::SetMode(TGraphAction Mode) {
  fMode = Mode;
  // The flag is cleared at the start of an action but kept on the return to gaMouseMove, so it can
  // still be read after the drag has ended.
  if (Mode != gaMouseMove) ActionMadeChanges = false;
  auto pointer = [this] { return PaintBox->ScreenToClient(Screen().CursorPos()); };
  switch (Mode) {
    case gaMouseMove:
      fShiftAxis = axNone;
      PaintBox->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        MouseMoveMDown(s, b, sh, x, y);
      };
      PaintBox->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { MouseMoveMMove(s, sh, x, y); };
      PaintBox->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        MouseMoveMUp(s, b, sh, x, y);
      };
      break;
    case gaFrameMove: {
      const TPoint p = pointer();
      oX = p.X, oY = p.Y;
      XAxis->Save();
      YAxis->Save();
      HideCrossCursor();
      PaintBox->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { FrameMoveMMove(s, sh, x, y); };
      PaintBox->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        FrameMoveMUp(s, b, sh, x, y);
      };
      break;
    }
    case gaFrameZoom: {
      const TPoint p = pointer();
      oX = p.X, oY = p.Y;
      CoordFromClientToReal(oX, oY, oRx, oRy);
      oXr = oRx, oYr = oRy;
      XAxis->Save();
      YAxis->Save();
      HideCrossCursor();
      PaintBox->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { FrameZoomMMove(s, sh, x, y); };
      PaintBox->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        FrameZoomMUp(s, b, sh, x, y);
      };
      break;
    }
    case gaFrameSelect:
      // Moves before the press must not draw a frame; FrameSelectMDown sets the flag.
      fFrameStart = false;
      PaintBox->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        FrameSelectMDown(s, b, sh, x, y);
      };
      PaintBox->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { FrameSelectMMove(s, sh, x, y); };
      PaintBox->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        FrameSelectMUp(s, b, sh, x, y);
      };
      break;
    case gaBorderMove:
      HideCrossCursor();
      PaintBox->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { BorderMoveMMove(s, sh, x, y); };
      PaintBox->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        BorderMoveMUp(s, b, sh, x, y);
      };
      break;
    case gaObjectsSelect:
      PaintBox->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        ObjectsSelectMDown(s, b, sh, x, y);
      };
      PaintBox->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { ObjectsSelectMMove(s, sh, x, y); };
      PaintBox->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        ObjectsSelectMUp(s, b, sh, x, y);
      };
      break;
    case gaDragSelection:
      PaintBox->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
        DragSelectionMouseMove(s, sh, x, y);
      };
      PaintBox->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        DragSelectionMouseUp(s, b, sh, x, y);
      };
      break;
  }
}

void TZQCustomGraphs::MouseMoveMDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  // A slow redraw must not replay stale input.
  FlushMouseDownMessages();
  FlushMouseMoveMessages();
  TPointVsRectangleSide side = sdNone;
  switch (PointVsRectangle(X, Y, GetPlotRect(), 1, side)) {
    case 0:
      if (Button == mbLeft) {
        if (Shift.Contains(ssShift)) {
          StartFrameSelect(nullptr, nullptr,
                           [this](TObject* s, int x1, int y1, int x2, int y2) { FrameSelectUp(s, x1, y1, x2, y2); });
          // The press that switched the mode has already been delivered, so it is passed on by
          // hand; otherwise the frame would have no start corner.
          FrameSelectMDown(Sender, Button, Shift, X, Y);
        } else if (CanSelectObjects() && Shift.Contains(ssCtrl)) {
          SetMode(gaObjectsSelect);
          ObjectsSelectMDown(Sender, Button, Shift, X, Y);
        } else {
          SetMode(gaFrameMove);
          // Replaces the screen pointer's position read in SetMode, which may already differ from
          // that of the press; the first step would otherwise lose that distance.
          oX = X, oY = Y;
        }
      } else if (Button == mbRight) {
        SetMode(gaFrameZoom);
        oX = X, oY = Y;
        CoordFromClientToReal(oX, oY, oRx, oRy);
        oXr = oRx, oYr = oRy;
      }
      break;
    case 1:
      BorderSide = side;
      switch (side) {
        case sdLeft: BorderStartXY = X, BorderWasAt = fOfsLeft; break;
        case sdRight: BorderStartXY = X, BorderWasAt = fOfsRight; break;
        case sdTop: BorderStartXY = Y, BorderWasAt = fOfsTop; break;
        case sdBottom: BorderStartXY = Y, BorderWasAt = fOfsBottom; break;
        default: break;
      }
      SetMode(gaBorderMove);
      break;
    default: break;
  }
}

void TZQCustomGraphs::MouseMoveMMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  if (fMissMouseMove) {
    fMissMouseMove = false;
    return;
  }
  SetStatusBar(X, Y);
  DrawHints(X, Y);
  UpdateCursor(X, Y);
  // The timer switches itself off after hiding the cross, so moves over the box must start it
  // again.
  TimerHideCursor->SetEnabled(true);
  if (onMouseMove) onMouseMove(this, Shift, X, Y);
}

void TZQCustomGraphs::FrameMoveMMove(TObject*, TShiftState Shift, int X, int Y) {
  double x0, y0, x1, y1;
  // Both pixels are converted with the current axes, so dx and dy are the step since the last move
  // in real units. The axes go the opposite way, which makes the picture follow the pointer:
  // dragging right by 1 unit calls Move(-1).
  CoordFromClientToReal(oX, oY, x0, y0);
  CoordFromClientToReal(X, Y, x1, y1);
  const double dx = x1 - x0, dy = y1 - y0;
  if (Shift.Contains(ssCtrl)) {
    // The first step with Ctrl held locks the axis with the larger displacement, X on a tie. The
    // lock lasts until SetMode(gaMouseMove) resets fShiftAxis.
    if (fShiftAxis == axNone) fShiftAxis = std::fabs(dx) >= std::fabs(dy) ? axX : axY;
    if (fShiftAxis == axX)
      XAxis->Move(-dx);
    else
      YAxis->Move(-dy);
  } else {
    if (fShiftAxis == axNone) XAxis->Move(-dx);
    YAxis->Move(-dy);
  }
  SomethingChanged = true;
  DrawGraphs(GetDrawCanvas(), PaintBox->Height(), PaintBox->Width(), false);
  // The start point advances with each step, unlike in the zoom, where it stays at the press.
  oX = X, oY = Y;
  // The last argument is 0 for a pan and 1 for a zoom or a selected frame.
  if (fDoMoveOrZoom) fDoMoveOrZoom(this, XAxis->Min(), XAxis->Max(), 0);
  if (fDoMoveOrZoomY) fDoMoveOrZoomY(this, YAxis->Min(), YAxis->Max(), 0);
  ActionMadeChanges = true;
  if (!ForbidDraw) UpdateCursor(X, Y);
}

void TZQCustomGraphs::FrameMoveMUp(TObject*, TMouseButton, TShiftState, int, int) { SetMode(gaMouseMove); }

void TZQCustomGraphs::FrameZoomMMove(TObject*, TShiftState Shift, int X, int Y) {
  // A move without the right button held means that the release was missed, so the zoom ends here.
  if (!Shift.Contains(ssRight)) {
    SetMode(gaMouseMove);
    return;
  }
  // Rightward and upward count as positive and narrow the range. Each pixel adds 0.02 to the
  // factor: 50 pixels give 1 + 0.02 * 50 = 2, which halves the range or doubles it.
  const int dy = oY - Y, dx = X - oX;
  const double fy = 1 + 0.02 * std::abs(dy), fx = 1 + 0.02 * std::abs(dx);
  // Every step is measured from the range saved at the press.
  auto zoomX = [&] {
    XAxis->Restore();
    ZoomAbout(XAxis, oRx, fx, dx);
  };
  auto zoomY = [&] {
    YAxis->Restore();
    ZoomAbout(YAxis, oRy, fy, dy);
  };
  // With fSquare only the X axis is scaled here, and Ctrl has no effect.
  if (Shift.Contains(ssCtrl) && !fSquare) {
    if (fShiftAxis == axNone) fShiftAxis = std::abs(dx) < std::abs(dy) ? axY : axX;
    if (fShiftAxis == axX && dx != 0) zoomX();
    if (fShiftAxis == axY && dy != 0) zoomY();
  } else {
    if (X != oX) zoomX();
    if (Y != oY && !fSquare) zoomY();
  }
  SomethingChanged = true;
  DrawGraphs(GetDrawCanvas(), PaintBox->Height(), PaintBox->Width(), false);
  UpdateCursor(X, Y);
  if (fDoMoveOrZoom) fDoMoveOrZoom(this, XAxis->Min(), XAxis->Max(), 1);
  if (fDoMoveOrZoomY) fDoMoveOrZoomY(this, YAxis->Min(), YAxis->Max(), 1);
  ActionMadeChanges = true;
}

void TZQCustomGraphs::FrameZoomMUp(TObject*, TMouseButton, TShiftState, int, int) {
  // Handles queued messages before the mode changes, so moves made before the release can still
  // reach the zoom handler.
  platform::ProcessMessages();
  SetMode(gaMouseMove);
}

void TZQCustomGraphs::StartFrameSelect(TNotifyEvent FrameSelectStart, TFrameChangedEvent FrameSelectChanged,
                                       TFrameChangedEvent FrameSelectEnd) {
  // A second call while the mode is active cancels it, which makes the tool button a toggle; the
  // callbacks passed in that call are ignored.
  if (fMode == gaFrameSelect) {
    tbFrameSelect->SetDown(false);
    SetMode(gaMouseMove);
    return;
  }
  tbFrameSelect->SetDown(true);
  onFrameSelectStart = std::move(FrameSelectStart);
  onFrameSelectChanged = std::move(FrameSelectChanged);
  onFrameSelectEnd = std::move(FrameSelectEnd);
  SetMode(gaFrameSelect);
}

void TZQCustomGraphs::tbFrameSelectClick(TObject*) {
  StartFrameSelect(nullptr, nullptr, [this](TObject* s, int x1, int y1, int x2, int y2) { FrameSelectUp(s, x1, y1, x2, y2); });
}

void TZQCustomGraphs::FrameSelectMDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
  fFrameStart = fFirstFrame = true;
  FrameStartX = X, FrameStartY = Y;
  if (onFrameSelectStart) onFrameSelectStart(this);
}

void TZQCustomGraphs::FrameSelectMMove(TObject*, TShiftState, int X, int Y) {
  if (fFrameStart) {
    TCanvas* c = GetDrawCanvas();
    c->Pen = *FramePen;
    c->Brush.Style = bsClear;
    if (fFirstFrame) {
      fFirstFrame = false;
    } else {
      // Erases the previous rectangle by drawing it again, which needs a pen that inverts what
      // lies under it and oX, oY unchanged since the last step.
      c->Rectangle(FrameStartX, FrameStartY, oX, oY);
    }
    c->Rectangle(FrameStartX, FrameStartY, X, Y);
    oX = X, oY = Y;
    ShowScreenImage();
    if (onFrameSelectChanged) onFrameSelectChanged(this, FrameStartX, FrameStartY, X, Y);
  }
  UpdateCursor(X, Y);
}

void TZQCustomGraphs::FrameSelectMUp(TObject*, TMouseButton, TShiftState, int X, int Y) {
  // The mode changes first, so an end callback that sets another mode is not overruled.
  SetMode(gaMouseMove);
  if (onFrameSelectEnd) onFrameSelectEnd(this, FrameStartX, FrameStartY, X, Y);
}

void TZQCustomGraphs::FrameSelectUp(TObject*, int X1, int Y1, int X2, int Y2) {
  // With no stored scale yet, the current one is added before the ranges change; the view before
  // the first zoom would otherwise be lost.
  if (fScales.empty()) AddCurrentScale();
  tbFrameSelect->SetDown(false);
  double x1, y1, x2, y2;
  CoordFromClientToReal(X1, Y1, x1, y1);
  CoordFromClientToReal(X2, Y2, x2, y2);
  XAxis->SetRanges(x1, x2, true);
  YAxis->SetRanges(y1, y2, true);
  SomethingChanged = true;
  DrawGraphs(GetDrawCanvas(), PaintBox->Height(), PaintBox->Width(), false);
  AddCurrentScale();
  if (fDoMoveOrZoom) fDoMoveOrZoom(this, XAxis->Min(), XAxis->Max(), 1);
  if (fDoMoveOrZoomY) fDoMoveOrZoomY(this, YAxis->Min(), YAxis->Max(), 1);
}

void TZQCustomGraphs::BorderMoveMMove(TObject*, TShiftState, int X, int Y) {
  const int wp = PaintBox->Width(), hp = PaintBox->Height();
  // A margin outside its bounds is ignored for this move.
  switch (BorderSide) {
    case sdLeft: {
      // The new size is the size at the press plus the pointer's travel: with 48 at the press, a
      // drag from X = 50 to 60 gives 58. In a box 400 wide, sizes 0 to 99 are accepted.
      const int m = X + BorderWasAt - BorderStartXY;
      if (m >= 0 && m <= wp / 4 - 1) SetOfsLeft(m);
      break;
    }
    case sdRight: {
      // The sign is reversed, because this margin grows as the pointer moves left. Sizes start at
      // 1 here, not 0.
      const int m = BorderWasAt + BorderStartXY - X;
      if (m > 0 && m < wp / 4) SetOfsRight(m);
      break;
    }
    case sdTop: {
      const int m = Y + BorderWasAt - BorderStartXY;
      if (m >= 0 && m <= hp / 4 - 1) SetOfsTop(m);
      break;
    }
    case sdBottom: {
      const int m = BorderWasAt + BorderStartXY - Y;
      if (m > 0 && m < hp / 4) SetOfsBottom(m);
      break;
    }
    default: break;
  }
  SomethingChanged = true;
  DrawGraphs(GetDrawCanvas(), PaintBox->Height(), PaintBox->Width(), false);
  ActionMadeChanges = true;
}

void TZQCustomGraphs::BorderMoveMUp(TObject*, TMouseButton, TShiftState, int, int) { SetMode(gaMouseMove); }

// ---- the cross cursor ----------------------------------------------------------------

void TZQCustomGraphs::XorCross(int X, int Y) {
  // Draws with the pen the caller has set. The same call both draws and erases the cross, provided
  // that the pen inverts.
  TCanvas* c = GetDrawCanvas();
  c->MoveTo(fOfsLeft + 1, Y);
  c->LineTo(PaintBox->Width() - fOfsRight - 1, Y);
  c->MoveTo(X, fOfsTop + 1);
  c->LineTo(X, PaintBox->Height() - fOfsBottom - 1);
}

void TZQCustomGraphs::DrawCrossCursor(int X, int Y) {
  GetDrawCanvas()->Pen = *CrossPen;
  // The old cross must go before the new position is stored, as fCrossX and fCrossY are the record
  // of where it was drawn.
  if (!FirstCross) XorCross(fCrossX, fCrossY);
  FirstCross = false;
  XorCross(X, Y);
  fCrossX = X, fCrossY = Y;
  ShowScreenImage();
}

void TZQCustomGraphs::HideCrossCursor() {
  if (GetIsUpdated() || !CrossPen) return;
  GetDrawCanvas()->Pen = *CrossPen;
  if (!FirstCross) {
    XorCross(fCrossX, fCrossY);
    ShowScreenImage();
  }
  // Marks the canvas as free of a cross; a later DrawCrossCursor would otherwise redraw the erased
  // one and leave it visible.
  FirstCross = true;
}

void TZQCustomGraphs::UpdateCursor(int X, int Y) {
  TPointVsRectangleSide side = sdNone;
  switch (PointVsRectangle(X, Y, GetPlotRect(), 1, side)) {
    case 0:
      PaintBox->SetCursor(crNone);
      DrawCrossCursor(X, Y);
      break;
    case 1:
      HideCrossCursor();
      PaintBox->SetCursor(side == sdLeft || side == sdRight ? crHSplit : crVSplit);
      break;
    default: PaintBox->SetCursor(crDefault); break;
  }
}

void TZQCustomGraphs::TimerHideCursorTimer(TObject*) {
  const TPoint p = PaintBox->ScreenToClient(Screen().CursorPos());
  // Catches a pointer that has left the paint box, where its moves no longer lead to UpdateCursor
  // and the cross would stay.
  if (!(p.X >= 0 && p.X <= PaintBox->Width() && p.Y >= 3 && p.Y <= PaintBox->Height())) {
    HideCrossCursor();
    TimerHideCursor->SetEnabled(false);
  }
}

// ---- the wheel -------------------------------------------------------------------------

void TZQCustomGraphs::FormMouseWheel(TObject*, TShiftState, int WheelDelta, TPoint MousePos, bool& Handled) {
  // Stays false until the zoom is done, so a zero delta or a pointer off the box is reported as
  // not handled.
  Handled = false;
  if (WheelDelta == 0) return;
  const TPoint p = PaintBox->ScreenToClient(MousePos);
  if (!(p.X >= 0 && p.X <= PaintBox->Width() && p.Y >= 0 && p.Y <= PaintBox->Height())) return;
  double cx, cy;
  CoordFromClientToReal(p.X, p.Y, cx, cy);
  // A delta of 120 gives 1 + 0.002 * 120 = 1.24, so a range 6.2 wide shrinks to 5; the same delta
  // backward widens it to 6.2 again.
  const double f = 1 + 0.002 * std::abs(WheelDelta);
  // Forward narrows, backward widens.
  const int way = WheelDelta > 0 ? 1 : -1;
  ZoomAbout(XAxis, cx, f, way);
  if (!fSquare) ZoomAbout(YAxis, cy, f, way);
  SomethingChanged = true;
  DrawGraphs(GetDrawCanvas(), PaintBox->Height(), PaintBox->Width(), false);
  UpdateCursor(p.X, p.Y);
  ActionMadeChanges = true;
  Handled = true;
}

}  // namespace zq::graphs
