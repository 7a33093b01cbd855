// Editing with the mouse in the curve editor's graph window: hit tests,
// hover, dragging nodes (function curves stay single-valued), selecting
// segments by click and Ctrl-click, closing a curve by joining its ends.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "curves/Continuum.h"
#include "curves/CurveKinds.h"
#include "graphs/curveeditor/CurveEditorFrm.h"
#include "graphs/curveeditor/CurveEditorGraphs.h"
#include "modules/curvedata/editor/CurveView.h"
#include "platform/rtl/Numbers.h"
#include "platform/Application.h"
#include "platform/ui/InputQueue.h"

namespace zq::graphs {

using namespace ui;
using curves::TCurve;
using curves::TCustomContinuum;

// Returns the first node, in curve and node order, that is drawn within 2 pixels of (X, Y) on both
// axes, or null. For a node drawn at (100, 50) X may be 98 to 102 and Y 48 to 52. Where nodes
// overlap, the earliest wins, not the nearest.
TCurve* TCurveEditorGraphs::PointAt(int X, int Y) {
  for (TCustomContinuum* c : *Continuums)
    for (int i = 0; i < c->Count(); ++i) {
      int x, y;
      RealToScreen(c->GetItem(i)->X(), c->GetItem(i)->Y(), x, y);
      if (std::abs(X - x) <= 2 && std::abs(Y - y) <= 2) return c->GetItem(i);
    }
  return nullptr;
}

// Segments are known by their end node, so the result is the node that ends the nearest segment
// and node 0 is never returned. LastXprj and LastYprj are overwritten even when that segment
// proves too far away, so they belong to a hit only when the result is not null.
TCurve* TCurveEditorGraphs::CurveAt(int X, int Y) {
  // The exact inverse of the mapping (the base's conversion rounds to a
  // tenth of a pixel's units, too coarse for a 3-pixel reach).
  const double xr = XAxis->Min() + (X - OfsLeft()) * XAxis->Delta() / std::max(1, GetPlotWidth());
  // Pixel rows grow downwards while Y grows upwards, hence the subtraction. With Max 10, Delta 10
  // and a plot 200 pixels high, 50 pixels below the top gives 10 - 50 * 10 / 200 = 7.5. The bound
  // of 1 avoids a division by zero.
  const double yr = YAxis->Max() - (Y - OfsTop()) * YAxis->Delta() / std::max(1, GetPlotHeight());
  TCurve* best = nullptr;
  double bestD = std::numeric_limits<double>::infinity(), bx = 0, by = 0;
  for (TCustomContinuum* c : *Continuums)
    for (int i = 1; i < c->Count(); ++i) {
      double px, py, sp;
      if (!c->GetItem(i)->ProjectPoint(xr, yr, px, py, sp)) continue;
      const double d = std::hypot(px - xr, py - yr);
      // Equal distances go to the later segment, as when two neighbours both project onto the node
      // they share.
      if (d <= bestD) bestD = d, best = c->GetItem(i), bx = px, by = py;
    }
  if (!best) return nullptr;
  LastXprj = bx, LastYprj = by;
  // The distance in pixels, without rounding the projection to a pixel.
  const double dx = (bx - xr) * ScaleX(), dy = (by - yr) * ScaleY();
  // 3.0 pixels hit (the margin only absorbs rounding of the mapping).
  return std::hypot(dx, dy) > 3.0 + 1e-6 ? nullptr : best;
}

// The corners of SelectionRect may be swapped, so the edges are sorted first. The left and top
// edges are excluded, the right and bottom ones included: with Left 20 and Right 10, X hits from
// 11 to 20.
bool TCurveEditorGraphs::InSelectionBox(int X, int Y) const {
  const TRect& r = SelectionRect;
  return X > std::min(r.Left, r.Right) && X <= std::max(r.Left, r.Right) && Y > std::min(r.Top, r.Bottom) &&
         Y <= std::max(r.Top, r.Bottom);
}

// Targets are tried in a fixed order, each returning before the next: the selection box, the node
// being dragged, a node under the pointer, then a segment. Hovering asks for a repaint only when
// LastPoint or LastCurve changes.
void TCurveEditorGraphs::MouseMoveMMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  TZQCustomGraphs::MouseMoveMMove(Sender, Shift, X, Y);
  if (SelectionBar && InSelectionBox(X, Y)) {
    PaintBox->SetCursor(crSizeAll);
    return;
  }
  if (DraggedPoint && !DraggedPoint->SymbolicValue()) {
    double x, y;
    CoordFromClientToReal(X, Y, x, y);
    TCustomContinuum* c = DraggedPoint->Continuum();
    // A refused position leaves the node at the last accepted one; the drag goes on, and the next
    // allowed position moves it again.
    if (FFunctionOnly && c && !curvedata::FunctionDragAllowed(*c, c->IndexOf(DraggedPoint), x)) return;
    DraggedPoint->MoveTo(x, y);
    Refresh();
    return;
  }
  if (TCurve* p = PointAt(X, Y)) {
    if (p != LastPoint) {
      LastPoint = p;
      LastCurve = nullptr;
      PaintBox->SetCursor(crCross);
      HoverHint = "[" + FloatToStrGeneral(p->X(), 7) + "; " + FloatToStrGeneral(p->Y(), 7) + "]";
      PaintBox->SetHint(HoverHint);
      Refresh();
    }
    return;
  }
  if (LastPoint) {
    LastPoint = nullptr;
    PaintBox->SetCursor(crDefault);
    PaintBox->SetHint("");
    Refresh();
    return;
  }
  TCurve* s = CurveAt(X, Y);
  if (s && s != LastCurve) {
    LastCurve = s;
    PaintBox->SetCursor(crHandPoint);
    Refresh();
  } else if (!s && LastCurve) {
    LastCurve = nullptr;
    PaintBox->SetCursor(crDefault);
    Refresh();
  }
}

void TCurveEditorGraphs::MouseMoveMDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  PaintBox->SetHint("");
  LastXdown = X, LastYdown = Y;
  if (Button == mbLeft && SelectionBar && InSelectionBox(X, Y)) {
    XPrevDrag = X, YPrevDrag = Y;
    SetMode(gaDragSelection);
    return;
  }
  DraggedPoint = PointAt(X, Y);
  if (DraggedPoint) {
    // A right press must not start a drag. LastPoint, left by the hover, stays set and lets the
    // release open the node's menu.
    if (Button == mbRight) {
      DraggedPoint = nullptr;
      return;
    }
    // An unselected node takes the press for itself; on a selected one the press goes on to the
    // segment handling below.
    if (!DraggedPoint->Selected()) {
      LastPoint = DraggedPoint;
      PaintBox->SetCursor(crCross);
      Refresh();
      return;
    }
  }
  LastPoint = nullptr;
  LastCurve = CurveAt(X, Y);
  // Only a left press without Ctrl clears the selection, so a right press keeps the other segments
  // selected.
  if (Button == mbLeft && !Shift.Contains(ssCtrl))
    for (TCustomContinuum* c : *Continuums)
      for (int i = 0; i < c->Count(); ++i) c->GetItem(i)->SetSelected(false);
  if (LastCurve) {
    // The condition groups as (left and Ctrl) ? toggle : select, so a right press on a selected
    // segment does not unselect it.
    LastCurve->SetSelected(Button == mbLeft && Shift.Contains(ssCtrl) ? !LastCurve->Selected() : true);
    Refresh();
    if (HostForm) HostForm->UpdateSelection();
    return;
  }
  TZQCustomGraphs::MouseMoveMDown(Sender, Button, Shift, X, Y);
  Refresh();
  if (HostForm) HostForm->UpdateSelection();
}

void TCurveEditorGraphs::MouseMoveMUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  PaintBox->SetHint("");
  PaintBox->SetCursor(DraggedPoint ? crCross : crDefault);
  if (DraggedPoint) {
    TCustomContinuum* c = DraggedPoint->Continuum();
    // Joining needs at least four nodes and an end node in hand. The ends must be less than 5
    // pixels apart on each axis: at 4 the question is asked, at 5 it is not.
    if (c && !c->Closed() && c->Count() > 3 && (DraggedPoint == c->First() || DraggedPoint == c->Last())) {
      int x1, y1, x2, y2;
      RealToScreen(c->First()->X(), c->First()->Y(), x1, y1);
      RealToScreen(c->Last()->X(), c->Last()->Y(), x2, y2);
      if (std::abs(x1 - x2) < 5 && std::abs(y1 - y2) < 5 &&
          base::ProgramMessageDlg(base::LocalisedStrings(739), platform::mtConfirmation,
                                  {platform::mbYes, platform::mbNo}, 0) == mrYes) {
        c->SetClosed(true);
        Refresh();
      }
    }
    DraggedPoint = nullptr;
    ContinuumsChanged(nullptr);
    if (HostForm) HostForm->RepaintTree();
    return;
  }
  if (Button == mbRight && LastPoint) {
    miSmooth->SetChecked(LastPoint->Smooth());
    PopupAt(puPoint);
    return;
  }
  if (Button == mbRight && LastCurve) {
    PrepareCurveMenu();
    PopupAt(puCurve);
    return;
  }
  TZQCustomGraphs::MouseMoveMUp(Sender, Button, Shift, X, Y);
}

// ---- the band selection ---------------------------------------------------------------

void TCurveEditorGraphs::ObjectsSelectMDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
  LastXdown = LastXmove = X;
  LastYdown = LastYmove = Y;
  SelectingMode = true;
  PaintBox->SetCursor(crCross);
  Refresh();
}

// Selects the segments whose two end nodes both lie in the band; the course between them is not
// tested. The state is worked out anew on each move, so a shrinking band releases segments again,
// including ones selected before it began.
void TCurveEditorGraphs::ObjectsSelectMMove(TObject*, TShiftState, int X, int Y) {
  if (!SelectingMode) return;
  LastXmove = X, LastYmove = Y;
  double x1, y1, x2, y2;
  CoordFromClientToReal(LastXdown, LastYdown, x1, y1);
  CoordFromClientToReal(X, Y, x2, y2);
  auto inside = [](double v, double a, double b) { return v > std::min(a, b) && v <= std::max(a, b); };
  bool changed = false;
  for (TCustomContinuum* c : *Continuums)
    for (int i = 1; i < c->Count(); ++i) {
      TCurve* p = c->GetItem(i);
      TCurve* q = c->GetItem(i - 1);
      const bool in = inside(p->X(), x1, x2) && inside(p->Y(), y1, y2) && inside(q->X(), x1, x2) &&
                      inside(q->Y(), y1, y2);
      if (p->Selected() != in) {
        p->SetSelected(in);
        changed = true;
      }
    }
  Refresh();
  if (changed && HostForm) HostForm->UpdateSelection();
}

void TCurveEditorGraphs::ObjectsSelectMUp(TObject*, TMouseButton, TShiftState, int, int) {
  SelectingMode = false;
  SetMode(gaMouseMove);
  tbSelectMode->SetDown(false);
  PaintBox->SetCursor(crDefault);
  Refresh();
}

void TCurveEditorGraphs::tbSelectModeClick(TObject*) {
  if (fMode != gaObjectsSelect) {
    SetMode(gaObjectsSelect);
    tbSelectMode->SetDown(true);
  } else {
    SetMode(gaMouseMove);
    tbSelectMode->SetDown(false);
  }
}

// ---- creating nodes by double click ----------------------------------------------------

void TCurveEditorGraphs::PaintBoxDblClick(TObject*) {
  // Node 0 may be replaced below.
  LastPoint = DraggedPoint = nullptr;
  double x, y;
  // The place is that of the last press, since this event brings no coordinates.
  CoordFromClientToReal(LastXdown, LastYdown, x, y);
  // The split uses the projection that CurveAt stored when it found the segment. It needs no
  // HostForm, unlike adding a node, which takes the segment type from the form's box.
  if (LastCurve && !FFunctionOnly) {
    LastCurve->Split(LastXprj, LastYprj);
    LastCurve = nullptr;
    if (HostForm) HostForm->RefreshTree();
    Refresh();
    return;
  }
  if (!HostForm) return;
  const int i = HostForm->CurveTypeComboBox->ItemIndex();
  const int kind = i >= 0 ? curvedata::TCurvePointTable::KindOfName(HostForm->CurveTypeComboBox->Items()[i]) : -1;
  if (kind < 0) return;
  const curves::RTCurve cls = curves::CurveClassOf(curves::TCurveType(kind));
  // The nearest first or last node of the open curves with nodes (first
  // nodes before last ones, the later on equal distance).
  TCustomContinuum* target = nullptr;
  bool atStart = false;
  double best = std::numeric_limits<double>::infinity();
  for (TCustomContinuum* c : *Continuums) {
    if (c->Closed() || c->Count() == 0) continue;
    for (bool start : {true, false}) {
      TCurve* e = start ? c->First() : c->Last();
      const double d = std::hypot(e->X() - x, e->Y() - y);
      // With a single node First and Last coincide: the start sets best, then the equal end passes
      // the <= test and leaves atStart false, so the new node is appended.
      if (d <= best) best = d, target = c, atStart = start;
    }
  }
  if (FFunctionOnly) {
    if (Continuums->Count() == 0) {
      FContinuum = Continuums->AddNew();
      FContinuum->Add(cls->CreateXY(x, y));
    } else {
      TCustomContinuum* c = target ? target : Continuums->GetItem(0);
      if (c->Count() == 0 || x > c->Last()->X()) {
        c->Add(cls->CreateXY(x, y));
      } else if (x < c->First()->X()) {
        // A segment's class is held by its end node. Once a node goes in front, the old first node
        // ends the new segment, so it is rebuilt in the chosen class at the same coordinates.
        TCurve* first = c->First();
        c->SetItem(0, cls->CreateXY(first->X(), first->Y()));
        c->Insert(0, cls->CreateXY(x, y));
      } else {
        for (int k = 1; k < c->Count(); ++k) {
          const double a = c->GetItem(k - 1)->X(), b = c->GetItem(k)->X();
          // The new node takes the class of the segment it divides, not the chosen one, so both
          // halves keep one kind. With nodes at 0, 2 and 5, x = 3 is found at k = 2 and goes
          // between 2 and 5; x = 0 fits no interval and adds nothing.
          if ((x > a && x <= b) || (x < a && x >= b)) {
            c->Insert(k, c->GetItem(k)->CurveClass()->CreateXY(x, y));
            break;
          }
        }
      }
    }
    LastCurve = nullptr;
    HostForm->RefreshTree();
    Refresh();
    return;
  }
  if (target) {
    if (!atStart || target->Count() == 1) {
      target->Add(cls->CreateXY(x, y));
    } else {
      TCurve* first = target->First();
      // Expression coordinates keep their texts; numbers keep every digit.
      target->SetItem(0, first->SymbolicValue() ? cls->CreateText(first->SymbolicX(), first->SymbolicY())
                                                : cls->CreateXY(first->X(), first->Y()));
      target->Insert(0, cls->CreateXY(x, y));
    }
  } else {
    // Reached when no open curve has nodes: the node goes to the last curve, which is created
    // first if there is none.
    if (Continuums->Count() == 0) FContinuum = Continuums->AddNew();
    Continuums->Last()->Add(cls->CreateXY(x, y));
  }
  HostForm->RefreshTree();
  HostForm->UpdateSelection();
  Refresh();
  // Presses made while the node was being made are dropped; the rest of
  // the waiting input is handled now.
  FlushMouseDownMessages();
  platform::ProcessMessages();
}

}  // namespace zq::graphs
