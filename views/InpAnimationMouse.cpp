// How the input-time view answers the mouse and the keys: picking, status
// texts and cursors while the mouse moves, selection by click, dragging of
// bodies and graphic elements, drops from a component library and the
// right-button menu. Camera drags, the rubber band and constructions are
// handed to the animation window.
#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/elements/BiLinkElement.h"
#include "model/elements/DyxInp.h"
#include "model/forces/AppliedForce.h"
#include "model/forces/ForceElements.h"
#include "model/forces/LinearForce.h"
#include "model/forces/SpecialForce.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "platform/ui/InputQueue.h"
#include "views/InpAnimationWindow.h"

namespace zq::views {

using graphics::TGraphicElement;
using graphics::TGraphicObject;

namespace {

// These are numbers in the localised string table, looked up through T(), so they cannot be
// renumbered freely.
enum : int {
  txtBodyVisible = 116,
  txtGlobalPoint = 203,
  txtLocalPoint = 204,
  txtPoint = 631,
  txtAxis = 632,
  txtBodyWired = 1406,
  txtGrid = 30009,
};

std::string T(int N) { return base::LocalisedStrings(N); }

// Cursor numbers. 1007 and 1008 are left free on purpose of arithmetic: the axis cursor is curAxX
// plus 0, 1 or 2, so z gives 1006 + 2 = 1008, just below curMove.
enum : int {
  curBody = 1000, curLFrc = 1003, curBFrc = 1004, curSubs = 1005, curAxX = 1006, curMove = 1009,
  curRotate = 1010, curZoom = 1011, curZoomP = 1012
};

std::string G3(double v) { return FloatToStrF(v, ffGeneral, 3, 0); }
// " (x : y : z )" with three significant digits.
std::string Coordinates(const TVector3& p) { return " (" + G3(p[1]) + " : " + G3(p[2]) + " : " + G3(p[3]) + " )"; }

// The axis of a picked axis mark (0 x, 1 y, 2 z), -1 for anything else.
int AxisMark(const TObject* Object) {
  // Without this test a null pick would match any marker entry that is itself null.
  if (!Object) return -1;
  for (int k = 0; k < 3; ++k)
    if (model::PickMarkers[size_t(k)] == Object) return k;
  return -1;
}

// While one of these operations is chosen, presses skip the pick and moves go straight to the
// animation window.
bool CameraOperation(TMouseOperation Op) { return Op == moShift || Op == moZoomInOut || Op == moRotate; }

}  // namespace

// ---------------------------------------------------------------------------
// Picking

TObject* TInpAnimationWindow::GetNearestObject(int X, int Y, TVector3& P, TVector3& N, model::TGrid* Grid,
                                               bool NeedNormal) {
  // With no object, P and N are left untouched, which is why callers set them to zero first.
  if (!fZQSimpleObject) return nullptr;
  TObject* picked = PickObject(X, Y, P, N, Grid, NeedNormal);
  auto* body = dynamic_cast<model::TBody*>(picked);
  // For a body shown alone in its own axes, the hit point is passed once through the body's
  // placement. With an unturned body at (1, 0, 0), a hit of (2, 0, 0) becomes (3, 0, 0). N is not
  // changed.
  if (body && BodyInOwnAxes()) P = body->Orientation.mul_v(P).add(body->Position);
  return picked;
}

bool TInpAnimationWindow::BodyInOwnAxes() const {
  return !fDrawFull && dynamic_cast<model::TBody*>(fDrawObject) != nullptr;
}

// True when the scene is drawn on a form other than PaintBox. The mouse handlers then take the
// tool bar's height off Y before using it.
bool TInpAnimationWindow::ToolBarOutside() const { return GLView && GLView->DrawForm && GLView->DrawForm != PaintBox; }

// Lays the drag plane through Point and square to the line of sight, so that a drag moves parallel
// to what the user sees. Returns the length of the eye beam, or 0 without a view; the plane's
// point is set even then.
double TInpAnimationWindow::SetDragPlane(int X, int Y, const TVector3& Point) {
  fDragGrid->Point = Point;
  if (!GLView) return 0;
  TVector3 o, d;
  // The beam is asked for in the view's coordinates, so the viewport's left edge is added to X.
  GLView->GetEyeBeam(X + GLView->vpLeft, Y, o, d);
  const double length = d.abs();
  // A beam of zero length cannot be normalised; the plane then keeps its former normal.
  if (length > 0) fDragGrid->Normal = d.mul_r(1 / length);
  return length;
}

// ---------------------------------------------------------------------------
// Button press

void TInpAnimationWindow::PaintBoxMouseDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X,
                                            int Y) {
  // With a bar 30 high, a press at Y 100 becomes 70. Everything below, the animation window's
  // handler included, receives the shifted value.
  if (ToolBarOutside()) Y -= ToolBarButtons->Height();
  ShiftState = Shift.Contains(ui::ssShift);
  CtrlState = Shift.Contains(ui::ssCtrl);
  const bool shift = ShiftState, ctrl = CtrlState, alt = Shift.Contains(ui::ssAlt);
  const bool altShift = alt && shift;
  // 1. The right button opens the menu.
  if (Button == ui::mbRight && ((!fZoomMode && !altShift) || fZoomByRectangle)) {
    // No pick is made on this path, so the menu works on LastObject, the object found by the
    // latest move or press.
    PopupBranch(X, Y);
    return;
  }
  // 2.
  const bool needNormal = bool(FOnGetNormal) || fMouseOperation == moSCByNormalAndPoint;
  // Taking the focus can activate the hosting form, which may lay the
  // canvas out anew (a bar docking into it): the click was made on the
  // picture as drawn, so the pick is taken at the sizes it was drawn with,
  // before the focus moves.
  const bool zoom = fZoomMode || (altShift && !fMouseDragBodyMode) || fZoomByRectangle;
  TVector3 P(0.0), N(0.0);
  TObject* picked = nullptr;
  // Skipping the pick has a purpose beyond speed: picked stays null, so Ctrl+Shift with the left
  // button falls into the camera drag below even when the mouse is over a body.
  if (!zoom && !(ctrl && shift) && !CameraOperation(fMouseOperation))
    picked = GetNearestObject(X, Y, P, N, fGrid, needNormal);
  if (fOnSetFocus) fOnSetFocus(this);
  // 3. Zoom and the rubber band are the animation window's.
  if (zoom) {
    TIAnimationWindow::PaintBoxMouseDown(Sender, Button, Shift, X, Y);
    return;
  }
  // 4. Picking (above).
  SelectedPoint = P;
  // MoveStatus compares against LastObject, so the next move over the same object does not rebuild
  // the texts and the cursor.
  LastObject = picked;
  // 5. A camera drag.
  if (Button == ui::mbMiddle || (Button == ui::mbLeft && !picked && !FCompDragMode) ||
      CameraOperation(fMouseOperation)) {
    // From here on PaintBoxMouseMove hands the moves to the animation window, which needs the
    // start position in ActX and ActY.
    SetRotationMode(true);
    ActX = X;
    ActY = Y;
    if (shift && Button == ui::mbMiddle && fMouseOperation == moNone) SetpbCursor(curMove);
    return;
  }
  // 6. Constructions.
  if (fMouseOperation == moSCByNormalAndPoint || fMouseOperation == moSCBy3Point ||
      fMouseOperation == moSCBy4Point) {
    SCBuildingProcess(picked, P, N);
    return;
  }
  // Tests a range of the enumeration, so it depends on the order of the values: an operation
  // inserted between these two would be treated as a construction too.
  if (fMouseOperation >= moGetSC && fMouseOperation <= moVectorByCircleCenter) {
    NormalBuildingProcess(picked, P, N);
    return;
  }
  // 7. Selection, drops and drags.
  const int axis = AxisMark(picked);
  // A click on an axis mark changes the grid: x takes grid 1, y grid 2 and z grid 0. The index is
  // checked against the list, and the press then carries on to the steps below.
  if (axis >= 0 && fGridList && !FCompDragMode) {
    const int index = axis == 0 ? 1 : axis == 1 ? 2 : 0;
    if (index < fGridList->Count()) SetCurrentGrid(static_cast<model::TGrid*>(fGridList->Get(index)));
  }
  // While a component is being dragged, the press belongs to the drop alone and no selection
  // follows, whether or not the drop is accepted.
  model::TDragElement* drag = FCompDragMode ? Host().DragElement() : nullptr;
  if (drag) {
    DropPress(Button, Shift, picked, P);
    return;
  }
  // Selection is left out while a normal is wanted; the pick is then delivered further down
  // instead.
  if (picked && ActivateElements && !needNormal) {
    auto* element = dynamic_cast<model::TBasicElement*>(picked);
    if (SelectionMode == smObject) {
      if (element && Button == ui::mbLeft && CanDrag)
        if (auto* body = dynamic_cast<model::TBody*>(element)) {
          // A body that can be dragged starts its drag here and returns, so with CanDrag set a
          // left press does not select it.
          StartBodyDrag(body, X, Y);
          return;
        }
      if (element) {
        // A point goes to FOnSelectPoint if there is one. Otherwise fOnSelectElement takes the
        // element, and only without that handler does the element activate itself.
        if (Button == ui::mbLeft && dynamic_cast<model::TZQ3DPoint*>(element) && FOnSelectPoint)
          FOnSelectPoint(element);
        else if (!fOnSelectElement) {
          if (Button == ui::mbLeft) element->Activate();
        } else {
          fOnSelectElement(element);
        }
      }
    } else if (auto* vertex = dynamic_cast<TSinglePoint*>(picked)) {
      if (FOnSelectPoint) FOnSelectPoint(vertex);
    } else {
      auto* ge = dynamic_cast<TGraphicElement*>(picked);
      // The drag is measured on the grid, so it can start only when the mouse line meets the grid.
      if (Button == ui::mbLeft && ge && fGrid && fGrid->Intersect) {
        if (CanDrag && ge->CanDrag()) {
          // Three values fix the drag: the element, the grid point at the press and the element's
          // position then. GEDragStep adds the grid shift to that position. BodyStartPoint is
          // shared with body drags and here holds the element's position.
          DragGE = ge;
          DragStartPoint = fGrid->GridPoint;
          BodyStartPoint = ge->Position();
        }
      } else if (Button == ui::mbLeft && fOnSelectElement) {
        fOnSelectElement(picked);
      }
      auto* link = dynamic_cast<model::TBiLinkElement*>(picked);
      // In connection mode a press only marks links that have an external element; activating
      // elements and the point handlers below are passed over.
      if (ConnectionMode) {
        if (link && link->ExternalEl()) link->SetSelected(true);
      } else if (ge) {
        ge->Activate();
      } else if (Button == ui::mbLeft && dynamic_cast<model::TZQ3DPoint*>(picked) && FOnSelectPoint) {
        FOnSelectPoint(picked);
      } else if (OnGetPoint && Button == ui::mbLeft) {
        // The new point is handed over to the handler; no pointer to it is kept here.
        OnGetPoint(new model::TVisualPoint(P, dynamic_cast<model::TBasicElement*>(picked)));
      }
    }
  }
  // 8. A pending normal request, and the right button with Alt+Shift.
  if (FOnGetNormal && !FCompDragMode && !fMouseDragBodyMode) {
    // The handler is copied first, because the call may clear or replace FOnGetNormal, and a
    // function object must not be destroyed while it runs.
    auto deliver = FOnGetNormal;
    // A body gives the normal and the point of the pick, a vector its own direction, and an
    // oriented point the third column of its orientation, which is its z axis.
    if (auto* body = dynamic_cast<model::TBody*>(picked))
      deliver(N, P, body);
    else if (auto* vector = dynamic_cast<model::TZQ3dVector*>(picked))
      deliver(vector->Vector, vector->Value(), vector->Parent());
    else if (auto* oriented = dynamic_cast<model::TZQ3dOrientedPoint*>(picked))
      deliver(TVector3(oriented->Orientation[1][3], oriented->Orientation[2][3], oriented->Orientation[3][3]),
              oriented->Value(), oriented->Parent());
  }
  // The right button gets this far only with Alt+Shift in body drag mode: other right presses have
  // opened the menu or started a zoom. Topology1 is shown for a body and hidden again afterwards,
  // so that it does not stay in the ordinary menu.
  if (Button == ui::mbRight) {
    SelectedElement = picked;
    Topology1->SetVisible(dynamic_cast<model::TBody*>(picked) != nullptr);
    const ui::TPoint p = PaintBox->ClientToScreen({X, Y});
    ShowPopupMenu(p.X, p.Y);
    Topology1->SetVisible(false);
  }
}

void TInpAnimationWindow::PopupBranch(int X, int Y) {
  // The menu items about a body appear only when the last object is one; otherwise the cast gives
  // null and both are hidden.
  auto* body = dynamic_cast<model::TBody*>(LastObject);
  miBodyvisible->SetVisible(body != nullptr);
  miBodyWired->SetVisible(body != nullptr);
  if (body) {
    miBodyvisible->SetCaption(T(txtBodyVisible) + " \"" + body->Name() + "\"");
    miBodyWired->SetCaption(T(txtBodyWired) + " \"" + body->Name() + "\"");
    miBodyWired->SetChecked(body->Wired);
  }
  PreparePopupMenu();
  const ui::TPoint p = PaintBox->ClientToScreen({X, Y});
  ShowPopupMenu(p.X, p.Y);
}

// Offers the component first to the picked object and then to the grid, stopping at the first that
// accepts. A refusal with a text for a body also ends the press.
void TInpAnimationWindow::DropPress(ui::TMouseButton, ui::TShiftState Shift, TObject* Picked, const TVector3& P) {
  model::TDragElement* drag = Host().DragElement();
  model::TBasicDragElement* element = drag ? drag->Element() : nullptr;
  if (!drag) return;
  // These values serve when there is no grid: the origin as the point and z as the normal.
  TVector3 gridPoint(0.0), normal(0, 0, 1);
  if (fGrid) {
    gridPoint = fGrid->GridPoint;
    normal = fGrid->Normal;
  }
  const bool ctrl = Shift.Contains(ui::ssCtrl), shift = Shift.Contains(ui::ssShift);
  auto drop = [&](const TVector3& Point, TObject* Target) {
    // The component is added only if DragEvent answers hdeDrop; with any other answer this press
    // adds nothing. The host is given the plain grid point, while DragEvent gets the adjusted one.
    if (drag->DragEvent(Point, Target, dynamic_cast<model::TZQ3DPoint*>(Target)) == model::hdeDrop)
      Host().AddFromDrop(gridPoint);
  };
  auto refuse = [](const std::string& Text) {
    base::ShowProgramMessage(Text, base::mtError, {base::mbOK}, 0, false);
  };
  std::string message;
  if (element && element->AcceptElement(Picked, message)) {
    TVector3 point = gridPoint;
    if (auto* zqPoint = dynamic_cast<model::TZQ3DPoint*>(Picked)) {
      point = zqPoint->Value();
    } else if (auto* body = dynamic_cast<model::TBody*>(Picked)) {
      point = P;
      TGraphicObject* go = dynamic_cast<TGraphicObject*>(body->BodyImage());
      // Without Ctrl the drop is drawn to the nearest point of the body's image; with Ctrl, or for
      // a body without an image, the exact hit point is kept.
      if (!ctrl && go) {
        point = go->GetNearestPoint(P);
        if (shift) point = point.extract(normal);
      }
    }
    drop(point, Picked);
    return;
  }
  // Only a body with a refusal text stops here. Any other refused object, or an empty text, lets
  // the grid be tried next.
  if (dynamic_cast<model::TBody*>(Picked) && !message.empty()) {
    refuse(message);
    return;
  }
  std::string gridMessage;
  if (fGrid && element && element->AcceptElement(fGrid, gridMessage)) {
    TVector3 point = gridPoint;
    // Rounds each coordinate to a subdivision of the grid. With a grid step of 1 and 10 divisions
    // the step is 0.1, so 0.234 becomes 0.2. Both values are tested for being positive, which also
    // rules out a division by zero.
    if (!ctrl && GrigDiscretization > 0 && FGridStep > 0) {
      const double step = FGridStep / GrigDiscretization;
      for (int k = 1; k <= 3; ++k) point[k] = std::round(point[k] / step) * step;
    }
    drop(point, fGrid);
    return;
  }
  if (fGrid && !gridMessage.empty()) refuse(gridMessage);
}

void TInpAnimationWindow::StartBodyDrag(model::TBody* Body, int X, int Y) {
  // SelectedPoint is in the body's frame, so it is brought to global axes before the plane is laid
  // through it.
  BodyStartPoint = Body->Position.add(Body->Orientation.mul_v(SelectedPoint));
  SetDragPlane(X, Y, BodyStartPoint);
  // SetDragPlane has just stored BodyStartPoint in the grid, so both start points are equal and
  // the body does not jump on the first move.
  DragStartPoint = fDragGrid->Point;
  // The services are optional hooks and may be unset, so each is tested before it is called.
  if (InpViewModelServices.SetDragStartPoint) InpViewModelServices.SetDragStartPoint(Body, SelectedPoint);
  SetDragBody(Body);
  SetpbCursor(curMove);
  MustAddUndo = true;
}

void TInpAnimationWindow::BodyDragStep(ui::TShiftState Shift, int X, int Y) {
  // Finds where the mouse line meets the drag plane; the target below reads this GridPoint, so it
  // must come first.
  CalcGridPoint(X, Y, fDragGrid.get());
  // While this is set, PaintBoxMouseMove returns at once, so a move that arrives during the
  // computation cannot start a second one.
  DragProcessComputation = true;
  // The start point is shifted by the mouse's travel on the plane. A start at (1, 2, 3) and a
  // travel of (0.5, 0, 0) give the target (1.5, 2, 3).
  const TVector3 target = BodyStartPoint.add(fDragGrid->GridPoint.sub(DragStartPoint));
  // Without the service, reached is false and the cursor shows the no-entry sign. Holding Shift
  // turns the last argument to false.
  const bool reached = InpViewModelServices.CalcNearestPosition &&
                       InpViewModelServices.CalcNearestPosition(fDragBody, target, !Shift.Contains(ui::ssShift));
  SetpbCursor(reached ? curMove : int(ui::crNo));
  DragProcessComputation = false;
  Host().OnBodyMove();
  // Moves that queued up during a slow step are dropped, so the body follows the present mouse
  // position instead of replaying old ones.
  ui::FlushMouseMoveMessages();
  FormPaint();
}

void TInpAnimationWindow::GEDragStep(int, int) {
  if (!DragGE || !fGrid) return;
  // The shift is counted from the start of the drag and not from the last step, so rounding errors
  // do not pile up.
  DragGE->SetPosition(BodyStartPoint.add(fGrid->GridPoint.sub(DragStartPoint)));
  // Called after the position is set and before the repaint, so that the picture is drawn from the
  // new place.
  DragGE->GetDataGraphElem(true);
  FormPaint();
}

// ---------------------------------------------------------------------------
// Mouse move

void TInpAnimationWindow::PaintBoxMouseMove(TObject* Sender, ui::TShiftState Shift, int X, int Y) {
  // 1.
  if (!CanDraw || DragProcessComputation) return;
  // Without an active project there is nothing to point at, so waiting moves are thrown away too.
  // CAD mode and views that need no object go on.
  if (!FCadMode && Host().MainWindowExists() && !Host().GetActiveProject() && NeedObject) {
    ui::FlushMouseMoveMessages();
    return;
  }
  if (ToolBarOutside()) Y -= ToolBarButtons->Height();
  const bool shift = Shift.Contains(ui::ssShift), ctrl = Shift.Contains(ui::ssCtrl), alt = Shift.Contains(ui::ssAlt);
  // 2, 3, 4.
  if (ctrl) Selection.SetShown(false);
  // A move message can arrive without any movement; such a message would only repeat the pick. A
  // modifier key pressed with the mouse at rest thus shows its effect at the next real move.
  if (X == OldX && Y == OldY) return;
  OldX = X;
  OldY = Y;
  // This switch also stops the camera and body drags below, not only the picking.
  if (!FAutoMouseDetection) return;
  // 5. Camera drags and the rubber band.
  if (fRotationMode || CameraOperation(fMouseOperation) || fZoomByRectangle) {
    TIAnimationWindow::PaintBoxMouseMove(Sender, Shift, X, Y);
    return;
  }
  // 6. Picking.
  const bool needNormal = bool(FOnGetNormal) || fMouseOperation == moSCByNormalAndPoint;
  TVector3 P(0.0), N(0.0);
  TObject* picked = nullptr;
  // GEDragStep reads the grid's point without computing it, so this pick, which is given fGrid,
  // has to stay ahead of it.
  if (!(ctrl && shift)) picked = GetNearestObject(X, Y, P, N, fGrid, needNormal);
  SelectedPoint = P;
  // 7. Drags.
  if (DragGE) {
    GEDragStep(X, Y);
    return;
  }
  if (fDragBody) {
    BodyDragStep(Shift, X, Y);
    return;
  }
  // 8. Dropping from a component library.
  model::TDragElement* drag = FCompDragMode ? Host().DragElement() : nullptr;
  if (drag) {
    if (drag->OperationHints.Count() > 0) SetOperationHints(drag->OperationHints[0]);
    auto* gear = dynamic_cast<model::ICadGearSketch*>(picked);
    // The mark is removed here, except over points and gears, which draw their own mark below.
    if (!dynamic_cast<model::TZQ3DPoint*>(picked) && !gear) DrawSelection(X, Y, -1);
    std::string text;
    TVector3 at = P;
    bool bodyPoint = false;
    if (auto* point = dynamic_cast<model::TZQ3DPoint*>(picked);
        point && dynamic_cast<model::TBody*>(point->Parent())) {
      auto* body = static_cast<model::TBody*>(point->Parent());
      const TVector3 v = point->Value();
      text = T(txtPoint) + " " + body->Name() + Coordinates(v);
      // The text already holds the point's own coordinates; the flag keeps a second set from being
      // added at the end.
      bodyPoint = true;
      int sx = X, sy = Y;
      // Projects the point back to the screen, so the mark sits on the point itself and not at the
      // cursor. sx and sy start as the mouse position.
      PointToMouse(body->Position.add(body->Orientation.mul_v(v)), sx, sy);
      DrawSelection(sx, sy, 1);
    } else if (gear) {
      text = "Gear: " + gear->SketchPartName();
      DrawSelection(X, Y, 1);
    } else if (auto* body = dynamic_cast<model::TBody*>(picked)) {
      text = body->Name();
      auto* go = dynamic_cast<TGraphicObject*>(body->BodyImage());
      // With Ctrl or Shift the coordinates shown are those of the image's nearest point; otherwise
      // they are those of the hit itself.
      if ((ctrl || shift) && go) {
        at = go->GetNearestPoint(P);
        int sx = X, sy = Y;
        PointToMouse(body->Position.add(body->Orientation.mul_v(at)), sx, sy);
        DrawSelection(sx, sy, 1);
      }
    } else if (fGrid && fGrid->Intersect) {
      text = T(txtGrid);
      at = fGrid->GridPoint;
      if ((ctrl || shift) && GrigDiscretization > 0 && FGridStep > 0) {
        // With a grid step of 2 and 4 divisions the step is 0.5, so 1.3 is shown and marked as
        // 1.5.
        const double step = FGridStep / GrigDiscretization;
        for (int k = 1; k <= 3; ++k) at[k] = std::round(at[k] / step) * step;
        int sx = X, sy = Y;
        PointToMouse(at, sx, sy);
        DrawSelection(sx, sy, 0);
      }
    }
    if (!bodyPoint && !text.empty()) text += Coordinates(at);
    SetPanel(1, text);
    return;
  }
  // 9, 10, 11.
  MoveStatus(picked, Shift, X, Y, P, N);
  (void)alt;
}

void TInpAnimationWindow::MoveStatus(TObject* Picked, ui::TShiftState Shift, int X, int Y, const TVector3& P,
                                     const TVector3& N) {
  const bool shift = Shift.Contains(ui::ssShift), ctrl = Shift.Contains(ui::ssCtrl), alt = Shift.Contains(ui::ssAlt);
  const bool altShift = alt && shift;
  // Name, mark and cursor are renewed only when the object under the mouse changes; the
  // coordinates further down are renewed on each move.
  if (Picked != LastObject) {
    DrawSelection(X, Y, -1);
    SetPanel(0, "");
    std::string text;
    // Worked out before the tests because an axis mark is recognised by its pointer and not by its
    // class. It must also be asked before the general element test.
    const int axis = AxisMark(Picked);
    if (auto* vertex = dynamic_cast<TSinglePoint*>(Picked)) {
      text = T(txtPoint) + " " + std::to_string(vertex->Index);
    } else if (auto* point = dynamic_cast<model::TZQ3DPoint*>(Picked)) {
      const std::string parent =
          fZQSimpleObject ? fZQSimpleObject->GetElementFullName(point->Parent(), false) : std::string();
      text = T(txtPoint) + " : " + point->comment + " " + parent;
    } else if (axis >= 0) {
      // Adds the axis number to the letter: 0 gives X, 1 gives Y and 2 gives Z.
      text = Format(T(txtAxis), {std::string(1, char('X' + axis))});
    } else if (auto* element = dynamic_cast<model::TBasicElement*>(Picked)) {
      text = fZQSimpleObject ? fZQSimpleObject->GetElementFullName(element, false) : element->Name();
    }
    LastObject = Picked;
    // N is filled for this case because a set FOnGetNormal makes the caller ask the pick for a
    // normal.
    if (dynamic_cast<model::TBody*>(Picked) && FOnGetNormal && !FCompDragMode) {
      auto f = [](double v) { return FloatToStrF(v, ffFixed, 4, 2); };
      text += " n=( " + f(N[1]) + " , " + f(N[2]) + " , " + f(N[3]) + " )";
    }
    SetPanel(1, text);
    // The cursor.
    int cursor = 0;
    if (fZoomMode || altShift) {
      cursor = curZoomP;
    } else if (dynamic_cast<model::TZQ3DPoint*>(Picked) || dynamic_cast<TSinglePoint*>(Picked) ||
               dynamic_cast<model::TJoint*>(Picked) || dynamic_cast<model::TAFrc*>(Picked) ||
               dynamic_cast<model::TSpecialFrc*>(Picked) || dynamic_cast<TGraphicElement*>(Picked)) {
      cursor = int(ui::crHandPoint);
      auto* point = dynamic_cast<model::TZQ3DPoint*>(Picked);
      auto* vertex = dynamic_cast<TSinglePoint*>(Picked);
      auto* drawnBody = dynamic_cast<model::TBody*>(fDrawObject);
      // For a body drawn on its own in element mode, this block sets only the hand cursor and
      // draws no mark.
      const bool markAtCursor = drawnBody && SelectionMode == smElement;
      if (!markAtCursor) {
        if (point && dynamic_cast<model::TBody*>(point->Parent())) {
          auto* body = static_cast<model::TBody*>(point->Parent());
          int sx = X, sy = Y;
          PointToMouse(body->Position.add(body->Orientation.mul_v(point->Value())), sx, sy);
          DrawSelection(sx, sy, 1);
        } else if (vertex && drawnBody && FOnSelectPoint) {
          auto* go = dynamic_cast<TGraphicObject*>(vertex->SimulationElement);
          if (go) {
            int sx = X, sy = Y;
            // GetVertex gives the vertex in the body's frame, so it is placed by the drawn body
            // before being projected to the screen.
            PointToMouse(drawnBody->Position.add(drawnBody->Orientation.mul_v(go->GetVertex(vertex->Index))), sx,
                          sy);
            DrawSelection(sx, sy, 1);
          }
        }
      }
    } else if (dynamic_cast<model::TBody*>(Picked)) {
      // This test follows the one for points and forces, so these keep the hand cursor; a plain
      // body shows whether a press would drag it.
      cursor = fMouseDragBodyMode ? curMove : curBody;
    } else if (dynamic_cast<model::TLFrc*>(Picked)) {
      cursor = curLFrc;
    } else if (dynamic_cast<model::TZQMBSObject*>(Picked)) {
      cursor = curSubs;
    } else if (dynamic_cast<model::TBFrc*>(Picked)) {
      cursor = curBFrc;
    } else if (AxisMark(Picked) >= 0) {
      cursor = curAxX + AxisMark(Picked);
    }
    SetpbCursor(cursor);
  }
  // In component drag mode the panels are left as they are.
  if (FCompDragMode) return;
  // 10. A body's point.
  if (auto* body = dynamic_cast<model::TBody*>(Picked)) {
    if (ctrl)
      SetPanel(0, " rO=" + Coordinates(body->Position));
    else
      SetPanel(0, T(shift ? txtLocalPoint : txtGlobalPoint) + " r=" +
                      Coordinates(shift ? P : body->Position.add(body->Orientation.mul_v(P))));
  }
  // 11. Over nothing.
  if (!Picked) {
    int cursor;
    // The order decides: Ctrl+Shift must be asked before Ctrl and Shift alone, or the single keys
    // would win.
    if (shift && Shift.Contains(ui::ssMiddle) && fMouseOperation == moNone)
      cursor = curMove;
    else if (fZoomMode || altShift)
      cursor = curZoomP;
    else if (ctrl && shift)
      cursor = curRotate;
    else if (ctrl)
      cursor = curMove;
    else if (shift)
      cursor = curZoom;
    else
      cursor = curRotate;
    SetpbCursor(cursor);
    // Clears all panels, so no text about the last object remains.
    for (int k = 0; k < StatusBar->PanelCount(); ++k) StatusBar->SetPanelText(k, "");
  }
}


// ---------------------------------------------------------------------------
// Button release and keys

void TInpAnimationWindow::PaintBoxMouseUp(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X,
                                          int Y) {
  // The animation window goes first, so its own handling of the release is done before the drags
  // of this view are closed.
  TIAnimationWindow::PaintBoxMouseUp(Sender, Button, Shift, X, Y);
  if (fDragBody) {
    // The project is marked as changed if there is one; otherwise the mark goes to the object
    // shown.
    model::TZQCustomObject* active = Host().GetActiveProject();
    if (!active) active = fZQSimpleObject;
    if (active) active->SetModified(true);
    SetDragBody(nullptr);
    SetpbCursor(0);
  }
  // Waiting messages are handled here, and their handlers may change this view. DragGE is
  // therefore read only afterwards, and moves still in the queue can yet shift the element.
  ui::Application().ProcessMessages();
  if (DragGE) {
    // The host is told of the move while DragGE is still set; clearing it ends the drag for later
    // moves.
    Host().OnGEMove(DragGE);
    DragGE = nullptr;
    if (fpbCursor == int(ui::crNo)) SetpbCursor(0);
  }
}

void TInpAnimationWindow::FormKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift) {
  // Escape cancels the host's component drag and Delete goes to the host's object view. Neither
  // returns, so the animation window sees these keys as well.
  if (Key == ui::VK_ESCAPE) Host().btnCancelDragClick();
  if (Key == ui::VK_DELETE) Host().ObjectViewKeyDown(Key, Shift);
  TIAnimationWindow::FormKeyDown(Sender, Key, Shift);
}

}  // namespace zq::views
