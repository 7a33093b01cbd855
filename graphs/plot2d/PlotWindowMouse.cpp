// The point-curve editor's mouse editing: hit tests, the three mouse modes,
// press, move, release and double click, the selection bar, and the
// editing commands of the menus, buttons and the segment type box.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "curves/CurveKinds.h"
#include "graphs/plot2d/PlotWindow.h"
#include "platform/rtl/Format.h"
#include "platform/ui/InputQueue.h"

namespace zq::graphs {

using namespace ui;
using curves::RTCurve;
using curves::TCurve;
using curves::TCurveType;
using curves::TCustomContinuum;

namespace {
// The drag cursor of the platform's cursor table.
constexpr TCursor crDrag = TCursor(-12);

int Ask(const std::string& Text, platform::TMsgDlgType Type) {
  return base::ProgramMessageDlg(Text, Type, {platform::mbYes, platform::mbNo}, 0);
}

// Text N with one argument in place of its %s.
std::string TextWith(int N, const std::string& Arg) {
  // If the text cannot be formatted, the argument is appended after a space, so it still reaches
  // the user.
  const std::string t = base::LocalisedStrings(N);
  try {
    return Format(t, {Arg});
  } catch (const std::exception&) {
    return t + " " + Arg;
  }
}

// Looks the pointer up in the continua, which tells whether a remembered node still exists; null
// gives false. PointPropertiesClick uses it after its dialog closes.
bool IsNode(const TContinuumListView* L, const TCurve* P) {
  for (int i = 0; P && i < L->Count(); ++i)
    if (L->GetItem(i)->IndexOf(P) >= 0) return true;
  return false;
}
}  // namespace

// ---- hit tests -------------------------------------------------------------------------

TCurve* TPlotWindow::PointHit(int X, int Y) {
  // Hidden continua are skipped, and where nodes overlap the first in list order wins.
  for (int i = 0; i < Continuums->Count(); ++i) {
    if (!Continuums->ContinuumVisible(i)) continue;
    TCustomContinuum* c = Continuums->GetItem(i);
    for (int j = 0; j < c->Count(); ++j) {
      int x, y;
      CoordFromRealToClient(c->GetItem(j)->X(), c->GetItem(j)->Y(), x, y);
      // The tolerance is in pixels, so it does not change with the zoom. A node drawn at (100, 50)
      // is hit from 98 to 102 across and 48 to 52 down.
      if (std::abs(x - X) <= 2 && std::abs(y - Y) <= 2) return c->GetItem(j);
    }
  }
  return nullptr;
}

TCurve* TPlotWindow::CurveHit(int X, int Y) {
  // The nearest segment is found in real coordinates by projecting the pointer onto each visible
  // one; the final decision is made in pixels. Node 0 ends no segment, so the inner loop starts at
  // 1.
  double xr, yr;
  CoordFromClientToReal(X, Y, xr, yr);
  TCurve* best = nullptr;
  double bestDist = std::numeric_limits<double>::infinity(), bx = 0, by = 0;
  for (int i = 0; i < Continuums->Count(); ++i) {
    if (!Continuums->ContinuumVisible(i)) continue;
    TCustomContinuum* c = Continuums->GetItem(i);
    for (int j = 1; j < c->Count(); ++j) {
      double xp, yp, sp;
      // A segment that yields no projection is left out of the contest.
      if (!c->GetItem(j)->ProjectPoint(xr, yr, xp, yp, sp)) continue;
      const double d = std::hypot(xr - xp, yr - yp);
      if (d < bestDist) {
        bestDist = d;
        best = c->GetItem(j);
        bx = xp;
        by = yp;
      }
    }
  }
  if (!best) return nullptr;
  // The projection is stored even if the pointer turns out to be too far away for a hit.
  // Insertpoint1Click splits at this point and N7Click puts its new node there, so calling
  // CurveHit moves where those commands act.
  LastXprj = bx;
  LastYprj = by;
  int px, py;
  CoordFromRealToClient(bx, by, px, py);
  // The offset is measured as a true distance: 2 and 2 pixels give about 2.83 and hit, 3 and 1
  // give about 3.16 and miss.
  return std::hypot(double(px - X), double(py - Y)) <= 3 ? best : nullptr;
}

// ---- mouse modes ---------------------------------------------------------------------------

void TPlotWindow::SetMouseMode(int Value) {
  // A mode is a set of paint box handlers plus a cursor. Plain editing passes to the bar mode when
  // the pointer enters the selection bar, a left press there starts the drag mode, and the release
  // returns to the bar mode. FMouseMode is set last, so an unknown value shows an error and leaves
  // both the handlers and the mode as they were.
  switch (Value) {
    // Despite its name this is the ordinary editing mode, to which InsideSelectionBarMouseMove
    // returns on leaving the bar.
    case mmObsolete:
      PaintBox->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        PaintBoxMouseDown(s, b, sh, x, y);
      };
      PaintBox->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { PaintBoxMouseMove(s, sh, x, y); };
      PaintBox->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        PaintBoxMouseUp(s, b, sh, x, y);
      };
      PaintBox->OnDblClick = [this](TObject* s) { PaintBoxDblClick(s); };
      PaintBox->SetCursor(crDefault);
      break;
    case mmInsideSelectionBar:
      // With no press handler the drag mode cannot be entered from the bar, so in function-only
      // mode a selection is not moved this way; the cursor shows it.
      if (FFunctionOnly)
        PaintBox->OnMouseDown = nullptr;
      else
        PaintBox->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
          InsideSelectionBarMouseDown(s, b, sh, x, y);
        };
      PaintBox->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
        InsideSelectionBarMouseMove(s, sh, x, y);
      };
      // No release handler is needed here, because a press switches to the drag mode, which
      // installs its own.
      PaintBox->OnMouseUp = nullptr;
      PaintBox->OnDblClick = nullptr;
      PaintBox->SetCursor(FFunctionOnly ? crNo : crSizeAll);
      break;
    case mmDragSelection:
      PaintBox->OnMouseDown = nullptr;
      PaintBox->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { DragSelectionMouseMove(s, sh, x, y); };
      PaintBox->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        DragSelectionMouseUp(s, b, sh, x, y);
      };
      PaintBox->OnDblClick = nullptr;
      PaintBox->SetCursor(crDrag);
      break;
    default:
      base::ProgramMessageDlg("Internal error: illegal mouse mode", platform::mtError, {platform::mbOK}, 0);
      return;
  }
  FMouseMode = TPlotWinMouseMode(Value);
}

void TPlotWindow::PopupAt(TPopupMenu* Menu) {
  const TPoint p = Screen().CursorPos();
  if (ShowPopupMenu) ShowPopupMenu(Menu, p.X, p.Y);
}

void TPlotWindow::DrawRubberBand() {
  TCanvas& c = DrawCanvas();
  // In XOR mode a second drawing of the same rectangle wipes out the first. Erasing therefore
  // needs the corners of the last drawing, and LastXmove and LastYmove may change only after the
  // old band has been erased.
  c.Pen = {clWhite, 1, psDot, pmXor};
  c.Brush.Style = bsClear;
  c.Rectangle(LastXdown, LastYdown, LastXmove, LastYmove);
  // Back to copy mode, or later drawing with this pen would be combined with the picture too.
  c.Pen.Mode = pmCopy;
  c.Flush();
  PaintBox->Invalidate();
}

void TPlotWindow::RaiseContinuumsChanged() {
  if (OnContinuumsChanged) OnContinuumsChanged(nullptr);
  // The flag is cleared whether or not a handler is attached.
  ContinuumsChanged_ = false;
}

// ---- press, move, release --------------------------------------------------------------

void TPlotWindow::PaintBoxMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  // PaintBoxDblClick sets this flag after its question box, so that the next press is swallowed
  // instead of starting a selection or a drag. TimerTimer clears it if no press arrives.
  if (WasDoubleClick) {
    WasDoubleClick = false;
    return;
  }
  // FormKeyDown accepts the editing keys while this button has the focus.
  if (btnForControl->CanFocus()) btnForControl->SetFocus();
  // The press position is kept before the hit tests because it also serves as the fixed corner of
  // the rubber band and as the place where PaintBoxDblClick adds a node.
  LastXdown = X;
  LastYdown = Y;
  DraggedPoint = PointHit(X, Y);
  if (DraggedPoint) {
    // A right press must not start a drag. LastPoint, set while hovering, is left as it is, so
    // PaintBoxMouseUp can open the menu for that point.
    if (Button == mbRight) {
      DraggedPoint = nullptr;
      return;
    }
    // An unselected node is taken for dragging and the press ends here. A selected one goes on to
    // the curve handling below with DraggedPoint still set.
    if (!DraggedPoint->Selected()) {
      LastPoint = DraggedPoint;
      PaintBox->SetCursor(crDrag);
      auto* cont = dynamic_cast<TContinuum*>(LastPoint->Continuum());
      if (cont) {
        // The inspector has to show the node's own continuum before the node is selected in it.
        if (PltPntInspector->Continuum() != cont) PltPntInspector->SetContinuum(cont);
        PltPntInspector->SetSelectedPoint(LastPoint);
      }
      FormPaint(this);
      return;
    }
  }
  LastPoint = nullptr;
  LastCurve = CurveHit(X, Y);
  // Without Ctrl a press starts a new selection. With Ctrl the old one stays and the curve under
  // the pointer is toggled.
  if (!Shift.Contains(ssCtrl)) DeselectAll();
  bool band = false;
  if (LastCurve) {
    LastCurve->SetSelected(Shift.Contains(ssCtrl) ? !LastCurve->Selected() : true);
    if (auto* cont = dynamic_cast<TContinuum*>(LastCurve->Continuum()))
      if (PltPntInspector->Continuum() != cont) PltPntInspector->SetContinuum(cont);
  } else if (fTargetMode == grFrame) {
    GraphMouseDown(Sender, Button, Shift, X, Y);
  } else {
    // The moving corner starts at the press point, so the first erase in PaintBoxMouseMove matches
    // what was drawn.
    LastXmove = X;
    LastYmove = Y;
    SelectingMode = true;
    PaintBox->SetCursor(crDrag);
    band = true;
  }
  FormPaint(this);
  // The band comes after the repaint, which would otherwise paint over it and put the XOR drawing
  // out of step.
  if (band) DrawRubberBand();
}

void TPlotWindow::PaintBoxMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  GraphMouseMove(Sender, Shift, X, Y);
  if (SelectingMode) {
    double x0, y0, x1, y1;
    CoordFromClientToReal(LastXdown, LastYdown, x0, y0);
    CoordFromClientToReal(X, Y, x1, y1);
    // The band may be dragged in any direction, so the corners are sorted for each axis.
    const double xa = std::min(x0, x1), xb = std::max(x0, x1), ya = std::min(y0, y1), yb = std::max(y0, y1);
    // The lower edges are excluded and the upper ones included: with a band from (0, 0) to (4, 3),
    // a node at x = 4 counts and one at x = 0 does not.
    auto inside = [&](const TCurve* p) { return p->X() > xa && p->X() <= xb && p->Y() > ya && p->Y() <= yb; };
    bool changed = false;
    for (int i = 0; i < Continuums->Count(); ++i) {
      if (!Continuums->ContinuumVisible(i)) continue;
      TCustomContinuum* c = Continuums->GetItem(i);
      for (int j = 1; j < c->Count(); ++j) {
        TCurve* p = c->GetItem(j);
        // Both the node and its P1 must lie in the band, so a segment that merely crosses it is
        // not taken. The state is worked out afresh on each move, and shrinking the band deselects
        // again.
        const bool sel = inside(p) && inside(p->P1());
        if (sel != p->Selected()) {
          p->SetSelected(sel);
          changed = true;
        }
      }
    }
    // The old band is erased with the old corners first, then the picture is repainted if the
    // selection changed, and only then is the band drawn at the new corner.
    DrawRubberBand();
    if (changed) FormPaint(this);
    LastXmove = X;
    LastYmove = Y;
    DrawRubberBand();
    return;
  }
  if (SelectionBar) {
    // The corners may be stored in either order, so they are sorted. InsideSelectionBarMouseMove
    // uses the same borders; if the two tests differed, the modes could flip back and forth at an
    // edge.
    const int l = std::min(SelectionRect.Left, SelectionRect.Right), r = std::max(SelectionRect.Left, SelectionRect.Right);
    const int t = std::min(SelectionRect.Top, SelectionRect.Bottom), b = std::max(SelectionRect.Top, SelectionRect.Bottom);
    if (X > l && X <= r && Y > t && Y <= b) {
      SetMouseMode(mmInsideSelectionBar);
      return;
    }
  }
  // Without a node to drag, or with one whose value is symbolic, the move only updates what lies
  // under the pointer. Points come before curves, and the window is repainted just when the target
  // changes.
  if (!DraggedPoint || DraggedPoint->SymbolicValue()) {
    if (TCurve* p = PointHit(X, Y)) {
      if (p != LastPoint) {
        LastPoint = p;
        PaintBox->SetCursor(crDrag);
        LastCurve = nullptr;
        FormPaint(this);
      }
      return;
    }
    // Leaving a point takes a move of its own; the curve below is looked for on the next one.
    if (LastPoint) {
      LastPoint = nullptr;
      PaintBox->SetCursor(crDefault);
      FormPaint(this);
      return;
    }
    if (TCurve* c = CurveHit(X, Y)) {
      if (c != LastCurve) {
        LastCurve = c;
        PaintBox->SetCursor(crHandPoint);
        FormPaint(this);
      }
    } else if (LastCurve) {
      LastCurve = nullptr;
      PaintBox->SetCursor(crDefault);
      FormPaint(this);
    }
    return;
  }
  double xr, yr;
  CoordFromClientToReal(X, Y, xr, yr);
  TCustomContinuum* c = DraggedPoint->Continuum();
  // In function-only mode the nodes must keep their order in X, so a move that would carry a node
  // past a neighbour is ignored. The end nodes have one neighbour to respect.
  if (FFunctionOnly && c && c->Count() > 1) {
    const int i = c->IndexOf(DraggedPoint), n = c->Count();
    if (i == 0) {
      if (!(xr < c->GetItem(1)->X())) return;
    } else if (i == n - 1) {
      if (!(xr > c->GetItem(n - 2)->X())) return;
    } else {
      // Exactly one neighbour may be at or left of the new position. Between neighbours at 2 and
      // 5, x = 3 counts one and passes, x = 1 counts none and x = 6 counts two, and both are
      // refused.
      const int notGreater = (c->GetItem(i - 1)->X() <= xr ? 1 : 0) + (c->GetItem(i + 1)->X() <= xr ? 1 : 0);
      if (notGreater != 1) return;
    }
  }
  DraggedPoint->MoveTo(xr, yr);
  FormPaint(this);
}

void TPlotWindow::PaintBoxMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  GraphMouseUp(Sender, Button, Shift, X, Y);
  if (SelectingMode) {
    // Drawing once more at the last corners removes the band.
    DrawRubberBand();
    SelectingMode = false;
  }
  PaintBox->SetCursor(DraggedPoint ? crDrag : crDefault);
  if (DraggedPoint) {
    TCustomContinuum* c = DraggedPoint->Continuum();
    // Dropping one end of an open continuum onto the other offers to close it, provided there are
    // at least four nodes. The ends must be less than 5 pixels apart on both axes: 4 passes, 5
    // does not.
    if (c && c->Count() > 3 && !c->Closed() && (DraggedPoint == c->First() || DraggedPoint == c->Last())) {
      int x0, y0, x1, y1;
      CoordFromRealToClient(c->First()->X(), c->First()->Y(), x0, y0);
      CoordFromRealToClient(c->Last()->X(), c->Last()->Y(), x1, y1);
      if (std::abs(x0 - x1) < 5 && std::abs(y0 - y1) < 5 &&
          Ask(base::LocalisedStrings(739), platform::mtConfirmation) == mrYes) {
        c->SetClosed(true);
        FormPaint(this);
      }
    }
    // Raised once at the release, not during the moves.
    RaiseContinuumsChanged();
  }
  DraggedPoint = nullptr;
  if (Button != mbRight) return;
  // The menu follows what hovering and the press found: a point first, then a curve, then the
  // background. The check marks are set from the current state just before the menu opens, which
  // the toggling commands rely on.
  if (LastPoint) {
    miSmooth->SetChecked(LastPoint->Smooth());
    PopupAt(puPoint);
  } else if (LastCurve) {
    // A negative result means that the class has no listed type; the caption then gets an empty
    // name. Otherwise the entry for the current type is disabled, since converting to it would
    // change nothing.
    const int t = curves::CurveTypeOf(LastCurve->CurveClass());
    Convertinto1->SetCaption(TextWith(757, t >= 0 ? curves::CurveTypeName(TCurveType(t)) : std::string()));
    for (int k = 0; k < Convertinto1->Count(); ++k)
      Convertinto1->Items(k)->SetEnabled(Convertinto1->Items(k)->Tag != t);
    miClosed->SetChecked(LastCurve->Continuum() && LastCurve->Continuum()->Closed());
    PopupAt(puCurve);
  } else {
    PopupAt(puBackground);
  }
}

// ---- double click ----------------------------------------------------------------------------

void TPlotWindow::PaintBoxDblClick(TObject*) {
  // On a curve the double click splits it at the projected point; function-only mode goes on to
  // place a node by its x instead.
  if (LastCurve && !FFunctionOnly) {
    Insertpoint1Click(this);
    return;
  }
  // Without a segment type there is no class to create, so nothing happens.
  const int type = ComboType();
  if (type < 0) return;
  const RTCurve cls = curves::CurveClassOf(TCurveType(type));
  double x, y;
  CoordFromClientToReal(LastXdown, LastYdown, x, y);
  if (FFunctionOnly) {
    // Function-only mode keeps a single continuum ordered by x. A new node goes after the last
    // one, before the first one, or into the interval that contains it.
    if (Continuums->Count() == 0) {
      auto* c = new TContinuum();
      Continuums->Add(c);
      c->Add(cls->CreateXY(x, y));
    } else {
      TCustomContinuum* c = Continuums->GetItem(0);
      if (c->Count() == 0 || x > c->Last()->X()) {
        c->Add(cls->CreateXY(x, y));
      } else if (x < c->First()->X()) {
        TCurve* first = c->First();
        if (LastPoint == first) LastPoint = nullptr;
        // The old first node ended no segment, but with a node in front of it it will. It is
        // therefore replaced by a node of the chosen class at the same place before the new one is
        // inserted, and LastPoint is cleared because the replaced node is gone.
        c->SetItem(0, cls->CreateXY(first->X(), first->Y()));
        c->Insert(0, cls->CreateXY(x, y));
      } else {
        // The new node takes the class of the segment it divides. With nodes at 0, 2 and 5, x = 3
        // is inserted at index 2; x = 2 matches no interval, as both comparisons are strict, and
        // adds no node.
        for (int i = 1; i < c->Count(); ++i) {
          if (x > c->GetItem(i - 1)->X() && c->GetItem(i)->X() > x) {
            c->Insert(i, c->GetItem(i)->CurveClass()->CreateXY(x, y));
            break;
          }
        }
      }
    }
    LastCurve = nullptr;
    SetModified(true);
    FormPaint(this);
    return;
  }
  // Free curves: the nearest open end.
  TCustomContinuum* nearest = nullptr;
  bool atLast = false;
  double best = std::numeric_limits<double>::infinity();
  for (int i = 0; i < Continuums->Count(); ++i) {
    TCustomContinuum* c = Continuums->GetItem(i);
    // A closed continuum has no free end, and an empty one has no node to measure from.
    if (c->Closed() || c->Count() == 0) continue;
    for (bool last : {false, true}) {
      TCurve* e = last ? c->Last() : c->First();
      const double d = std::hypot(e->X() - x, e->Y() - y);
      if (d < best) {
        best = d;
        nearest = c;
        atLast = last;
      }
    }
  }
  // Where several curves are allowed, a click far from the nearest open end may be meant to start
  // a new one, so the user is asked. Far is more than a quarter of the drawing width, for example
  // over 200 pixels at a width of 800. Yes drops the nearest end, and a new continuum is made
  // below.
  if (nearest && fMultiLine && CanAddNewCurve) {
    TCurve* e = atLast ? nearest->Last() : nearest->First();
    int ex, ey;
    CoordFromRealToClient(e->X(), e->Y(), ex, ey);
    if (std::hypot(double(ex - LastXdown), double(ey - LastYdown)) > DrawWidth() / 4.0) {
      if (Ask(base::LocalisedStrings(850), platform::mtConfirmation) == mrYes) nearest = nullptr;
      // The question box falls in the middle of a double click, so the next press is marked to be
      // ignored; the timer limits how long the mark lasts.
      WasDoubleClick = true;
      Timer->SetEnabled(true);
    }
  }
  if (nearest) {
    // With a single node both ends are the same and the strict comparison keeps the first, so
    // atLast is false; the count sends this case to a plain append.
    if (atLast || nearest->Count() == 1) {
      nearest->Add(cls->CreateXY(x, y));
    } else {
      TCurve* first = nearest->First();
      if (LastPoint == first) LastPoint = nullptr;
      nearest->SetItem(0, cls->CreateXY(first->X(), first->Y()));
      nearest->Insert(0, cls->CreateXY(x, y));
    }
    if (auto* cont = dynamic_cast<TContinuum*>(nearest)) PltPntInspector->SetContinuum(cont);
  } else {
    // With one curve allowed and no open end to extend, the double click has no effect.
    if (Continuums->Count() > 0 && !fMultiLine) return;
    auto* c = new TContinuum();
    Continuums->Add(c);
    c->Add(cls->CreateXY(x, y));
  }
  SetModified(true);
  FormPaint(this);
  FlushMouseDownMessages();
  Application().ProcessMessages();
}

void TPlotWindow::TimerTimer(TObject*) {
  // The timer fires once for each start, ending the wait for a press that did not come.
  WasDoubleClick = false;
  Timer->SetEnabled(false);
}

// ---- the selection bar -----------------------------------------------------------------------

void TPlotWindow::InsideSelectionBarMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (Button != mbLeft) return;
  // DragSelectionMouseMove measures its first step from here, so the position must be stored
  // before the mode changes.
  XPrevDrag = X;
  YPrevDrag = Y;
  SetMouseMode(mmDragSelection);
}

void TPlotWindow::InsideSelectionBarMouseMove(TObject*, TShiftState, int X, int Y) {
  const int l = std::min(SelectionRect.Left, SelectionRect.Right), r = std::max(SelectionRect.Left, SelectionRect.Right);
  const int t = std::min(SelectionRect.Top, SelectionRect.Bottom), b = std::max(SelectionRect.Top, SelectionRect.Bottom);
  if (!(X > l && X <= r && Y > t && Y <= b)) SetMouseMode(mmObsolete);
}

void TPlotWindow::DragSelectionMouseMove(TObject*, TShiftState, int X, int Y) {
  double x0, y0, x1, y1;
  // Both pixel positions are converted and then subtracted, which gives the step in real units.
  // The previous position moves on with each event, so the steps add up to the whole drag.
  CoordFromClientToReal(XPrevDrag, YPrevDrag, x0, y0);
  CoordFromClientToReal(X, Y, x1, y1);
  const double dx = x1 - x0, dy = y1 - y0;
  XPrevDrag = X;
  YPrevDrag = Y;
  for (int i = 0; i < Continuums->Count(); ++i) {
    TCustomContinuum* c = Continuums->GetItem(i);
    // Symbolic continua are left where they are, even if parts of them are selected.
    if (c->Symbolic()) continue;
    for (int j = 1; j < c->Count(); ++j) {
      TCurve* p = c->GetItem(j);
      if (!p->Selected()) continue;
      p->SetX(p->X() + dx);
      p->SetY(p->Y() + dy);
      // The start node is moved here only if the segment before it is not selected; otherwise it
      // has already moved as the end of that segment. With segments 2 and 3 selected, nodes 1, 2
      // and 3 move once each. Node 0 ends no segment, so segment 1 takes it along.
      if (j == 1 || !c->GetItem(j - 1)->Selected()) {
        TCurve* a = c->GetItem(j - 1);
        a->SetX(a->X() + dx);
        a->SetY(a->Y() + dy);
      }
    }
  }
  FormPaint(this);
}

void TPlotWindow::DragSelectionMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  // Listeners hear of the drag once, at its end. The bar mode is then restored and a further press
  // can start the next drag.
  RaiseContinuumsChanged();
  SetMouseMode(mmInsideSelectionBar);
}

// ---- commands ----------------------------------------------------------------------------------

void TPlotWindow::btnCurveTypeClick(TObject* Sender) {
  int index;
  if (auto* m = dynamic_cast<TMenuItem*>(Sender))
    index = m->Tag;
  else
    index = ComboType();
  // An index outside 0 to 4, such as a combo box without a choice, falls back to type 0.
  if (index < 0 || index > 4) index = 0;
  LastCurveType = index;
  const RTCurve cls = curves::CurveClassOf(TCurveType(index));
  for (int i = 0; i < Continuums->Count(); ++i) {
    TCustomContinuum* c = Continuums->GetItem(i);
    c->BeginUpdate();
    for (int j = 1; j < c->Count(); ++j) {
      TCurve* p = c->GetItem(j);
      if (!p->Selected() || p->CurveClass() == cls) continue;
      // ChangeType2 puts another node in place of p, so whether p was LastCurve is noted first and
      // LastPoint is cleared. Afterwards the work goes on with q, which takes over the selection
      // and, if needed, the role of LastCurve.
      const bool wasLast = p == LastCurve;
      if (p == LastPoint) LastPoint = nullptr;
      TCurve* q = p->ChangeType2(cls);
      if (!q) continue;
      q->SetSelected(true);
      if (wasLast) LastCurve = q;
    }
    c->EndUpdate();
  }
  SetModified(true);
  FormPaint(this);
  PltPntInspector->sgRefresh();
}

void TPlotWindow::DropContinuum(TCustomContinuum* C) {
  // The three remembered nodes are asked for their continuum while it still exists, so these tests
  // must come before Remove.
  if (LastCurve && LastCurve->Continuum() == C) LastCurve = nullptr;
  if (LastPoint && LastPoint->Continuum() == C) LastPoint = nullptr;
  if (DraggedPoint && DraggedPoint->Continuum() == C) DraggedPoint = nullptr;
  Continuums->Remove(C);
}

void TPlotWindow::btnDeleteClick(TObject*) {
  // Selecting through the inspector is off while nodes disappear. Both ways out of this method
  // have to turn it on again.
  PltPntInspector->PntCanSelect = false;
  // The curve under the pointer counts as selected, so Delete works on it without a click.
  if (LastCurve) {
    LastCurve->SetSelected(true);
    LastCurve = nullptr;
  }
  bool asked = false;
  // Both loops run backwards, because deletions shift the items after them.
  for (int i = Continuums->Count() - 1; i >= 0; --i) {
    TCustomContinuum* c = Continuums->GetItem(i);
    c->BeginUpdate();
    for (int j = c->Count() - 1; j >= 1; --j) {
      TCurve* p = c->GetItem(j);
      if (!p->Selected()) continue;
      // The question comes at the first selected node, so it is asked once, and not at all if
      // nothing is selected. No node has been deleted by then, so a refusal just has to close the
      // update and restore the inspector.
      if (!asked) {
        asked = true;
        if (Ask(base::LocalisedStrings(740), platform::mtWarning) != mrYes) {
          c->EndUpdate();
          PltPntInspector->PntCanSelect = true;
          return;
        }
      }
      if (p == LastPoint) LastPoint = nullptr;
      if (p == DraggedPoint) DraggedPoint = nullptr;
      c->Delete(j);
      PltPntInspector->sgRefresh();
    }
    c->EndUpdate();
    // A single remaining node forms no segment, so its continuum goes as well.
    if (c->Count() == 1) DropContinuum(c);
  }
  PltPntInspector->PntCanSelect = true;
  SetModified(true);
  FormPaint(this);
}

void TPlotWindow::Insertpoint1Click(TObject*) {
  if (!LastCurve) return;
  // The split point is the projection that CurveHit stored last, not the current pointer position.
  LastCurve->Split(LastXprj, LastYprj);
  LastCurve->SetSelected(false);
  LastCurve = nullptr;
  SetModified(true);
  FormPaint(this);
}

void TPlotWindow::Delete2Click(TObject*) {
  if (!LastPoint) return;
  // The continuum is fetched before the node is removed from it, and other pointers to the same
  // node are cleared first.
  TCustomContinuum* c = LastPoint->Continuum();
  if (LastCurve == LastPoint) LastCurve = nullptr;
  if (DraggedPoint == LastPoint) DraggedPoint = nullptr;
  if (c) {
    c->Remove(LastPoint);
    if (c->Count() == 0) DropContinuum(c);
  }
  LastPoint = nullptr;
  PltPntInspector->sgRefresh();
  SetModified(true);
  FormPaint(this);
}

void TPlotWindow::SelectAllContinuumClick(TObject*) {
  if (!LastCurve || !LastCurve->Continuum()) return;
  TCustomContinuum* c = LastCurve->Continuum();
  for (int j = 0; j < c->Count(); ++j) c->GetItem(j)->SetSelected(true);
  FormPaint(this);
}

void TPlotWindow::N8Click(TObject*) {
  for (int i = 0; i < Continuums->Count(); ++i) {
    TCustomContinuum* c = Continuums->GetItem(i);
    for (int j = 0; j < c->Count(); ++j) c->GetItem(j)->SetSelected(true);
  }
  FormPaint(this);
}

void TPlotWindow::miClosedClick(TObject*) {
  // The mark was set from the continuum when the menu opened, so flipping it gives the state
  // wanted, which is then applied.
  miClosed->SetChecked(!miClosed->Checked());
  if (LastCurve && LastCurve->Continuum()) LastCurve->Continuum()->SetClosed(miClosed->Checked());
  FormPaint(this);
}

void TPlotWindow::miSmoothClick(TObject*) {
  miSmooth->SetChecked(!miSmooth->Checked());
  if (LastPoint) LastPoint->SetSmooth(miSmooth->Checked());
  FormPaint(this);
}

void TPlotWindow::N6Click(TObject*) {
  if (!LastCurve || !LastCurve->Continuum()) return;
  TCustomContinuum* c = LastCurve->Continuum();
  // Reversing replaces the nodes of the retyped segments.
  LastCurve = nullptr;
  if (LastPoint && LastPoint->Continuum() == c) LastPoint = nullptr;
  c->InvertPoints();
  c->SetModified(true);
  FormPaint(this);
}

void TPlotWindow::N901Click(TObject*) {
  if (!LastCurve || !LastCurve->Continuum()) return;
  TCustomContinuum* c = LastCurve->Continuum();
  c->BeginUpdate();
  for (int j = 0; j < c->Count(); ++j) {
    TCurve* p = c->GetItem(j);
    // A quarter turn counterclockwise about the origin: (3, 1) becomes (-1, 3). Both coordinates
    // are read before the move, as each new one depends on the other old one.
    const double x = p->X(), y = p->Y();
    p->MoveTo(-y, x);
  }
  c->EndUpdate();
  FormPaint(this);
}

void TPlotWindow::N7Click(TObject*) {
  auto* c = new TContinuum();
  Continuums->Add(c);
  TCurve* p = curves::CurveClassOf(curves::ctLine)->CreateXY(LastXprj, LastYprj);
  c->Add(p);
  // The new node becomes the dragged one, so the next mouse moves carry it along until a release.
  DraggedPoint = p;
}

void TPlotWindow::PointPropertiesClick(TObject*) {
  if (!LastPoint) return;
  TPointProp f(nullptr);
  f.seCoordX->SetValue(LastPoint->X());
  f.seCoordY->SetValue(LastPoint->Y());
  f.cbSmooth->SetChecked(LastPoint->Smooth());
  // The curves can change while the dialog is open, so the node is looked up again before it is
  // changed.
  if (f.ShowModal() == mrOk && IsNode(Continuums, LastPoint)) {
    LastPoint->MoveTo(f.seCoordX->Value(), f.seCoordY->Value());
    LastPoint->SetSmooth(f.cbSmooth->Checked());
  }
  FormPaint(this);
}

void TPlotWindow::Properties1Click(TObject*) {
  if (!LastCurve || !LastCurve->Continuum()) return;
  TCurveProperties f(nullptr);
  f.ParamSpinEdit->SetValue(LastCurve->Continuum()->Parameter());
  // LastCurve is tested again because it may have been cleared while the dialog was open.
  if (f.ShowModal() == mrOk && LastCurve && LastCurve->Continuum()) {
    LastCurve->Continuum()->SetParameter(f.ParamSpinEdit->Value());
    SetModified(true);
  }
}

void TPlotWindow::puPointPopup(TObject*) { miKeyPoint->SetEnabled(LastPoint != nullptr); }

void TPlotWindow::sbEqualScalesClick(TObject*) { SetEqualScales(sbEqualScales->Down()); }

void TPlotWindow::sbFunctionOnlyClick(TObject*) { SetFunctionOnly(sbFunctionOnly->Down()); }

}  // namespace zq::graphs
