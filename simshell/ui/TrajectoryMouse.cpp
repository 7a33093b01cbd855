// The trajectory window's mouse: picking with the followed body, the status
// bar's readouts of body points and vectors, the cursors, the context menu
// of a body and its commands, and the double click.
#include <cmath>
#include <memory>

#include "base/LocalisedStrings.h"
#include "model/bodies/Body.h"
#include "model/elements/Identifiers.h"
#include "model/forces/ForceElements.h"
#include "model/forces/LinearForce.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "results/BdLstFrcSetVarInfo.h"
#include "sim/core/KinematicFunctions.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/StandardVarEvents.h"
#include "simshell/XVAReplay.h"
#include "simshell/ui/SimulationDataModule.h"
#include "simshell/ui/TrajectoryWindow.h"
#include "graphics/NonRegularZSurface.h"

namespace zq::simshell {

// Pick of the last mouse move, shared by the windows of this class. TrajectoryMouseMove only
// compares its address, to see whether the text in status panel 1 has to be rewritten; it owns
// nothing.
TObject* LastHoveredElement = nullptr;

namespace {

std::string T(int Id) { return base::LocalisedStrings(Id); }

enum : int {
  txtTrajectory = 113,
  txtInformation = 114,
  txtFollow = 115,
  txtHide = 116,
  txtSolid = 117,
  txtWired = 118,
  txtVector = 144,
  txtGlobalPoint = 203,
  txtLocalPoint = 204,
  txtAssignPicture = 849,
  txtAllForces = 858,
  txtAllForcesComment = 859,
};

// The custom cursors of the animation windows.
enum : int {
  crBody = 1000, crVector = 1001, crAnimationVector = 1002, crLinearForce = 1003, crBipolarForce = 1004,
  crCtrl = 1009, crNone = 1010, crShift = 1011, crZoom = 1012
};

std::string G3(double v) { return FloatToStrF(v, ffGeneral, 3, 3); }

bool Holds(ui::TShiftState Shift, ui::TShiftStateMember Key) { return Shift.Contains(Key); }

}  // namespace

// Without a MainObject the time counts as 0, so readouts are on. Once time has moved on, they need
// a paused replay or a paused simulation.
bool TIntTrajectoryWindow::ReadoutsAllowed() const {
  const double t = sim::MainObject ? sim::MainObject->GetMOTime() : 0;
  return t == 0 || XVAPauseRequested || sim::PauseRequested;
}

TObject* TIntTrajectoryWindow::BasePick(int X, int Y, TVector3& P, TVector3& N, model::TGrid* Grid, bool NeedNormal) {
  return views::TAnimationWindow::GetNearestObject(X, Y, P, N, Grid, NeedNormal);
}

// The Grid argument is not used: the pick runs with CurrentGrid(). While a body is followed (index
// other than 0), P of a picked body is shifted by c, the followed body's origin. The position r is
// added and taken off again, so the result is P plus c turned into the picked body's axes: without
// rotation, P = (1, 0, 0) and c = (2, 0, 0) give (3, 0, 0). N stays as picked.
TObject* TIntTrajectoryWindow::GetNearestObject(int X, int Y, TVector3& P, TVector3& N, model::TGrid*,
                                                bool NeedNormal) {
  TObject* picked = BasePick(X, Y, P, N, CurrentGrid(), NeedNormal);
  auto* body = dynamic_cast<model::TBody*>(picked);
  if (body && CameraBodyIndex() != 0) {
    const TMatrix3& A = body->Orientation;
    const TVector3& r = body->Position;
    const TVector3 c = sim::GetPoint(CameraBodyIndex(), CameraSubsIndex(), TVector3(0.0));
    const TVector3 g = A.mul_v(P).add(r).add(c);
    P = A.T_mul(g.sub(r));
  }
  return picked;
}

void TIntTrajectoryWindow::PopupAtCursor() {
  const ui::TPoint p = ui::Screen().CursorPos();
  PopupMenu->Popup(p.X, p.Y);
}

// Optional hook, tested before it is called since it starts empty. Returning true uses up the
// Shift click: the window repaints and the press goes no further.
std::function<bool(TObject* Picked)> ToggleParticleSelection;

// Sorts a press in a fixed order: zoom gestures go to the base class, a middle press or a left
// press on nothing starts a rotation, Shift with the left button may toggle a particle, and a
// right press builds the context menu for the picked body.
void TIntTrajectoryWindow::PaintBoxMouseDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X,
                                             int Y) {
  // Cleared before any early return, so a press on empty space leaves no earlier body for the menu
  // commands to act on.
  SelectedElement = nullptr;
  itMakeUnvisible->SetVisible(false);
  itMakeWire->SetVisible(false);
  // When drawing goes to a form other than the paint box, the toolbar height is taken off: with a
  // toolbar 30 high, 130 becomes 100. This has to come before the position is stored for
  // PaintBoxDblClick and used for picking.
  if (GLView && GLView->DrawForm && GLView->DrawForm != PaintBox) Y -= ToolBarButtons->Height();
  LastPressX = X;
  LastPressY = Y;
  const bool alt = Holds(Shift, ui::ssAlt), shift = Holds(Shift, ui::ssShift), ctrl = Holds(Shift, ui::ssCtrl);
  if (fZoomMode || (alt && shift) || fZoomByRectangle) {
    views::TAnimationWindow::PaintBoxMouseDown(Sender, Button, Shift, X, Y);
    return;
  }
  TObject* picked = nullptr;
  TVector3 p(0.0), n(0.0);
  const bool camera = fMouseOperation == views::moShift || fMouseOperation == views::moZoomInOut ||
                      fMouseOperation == views::moRotate;
  // With Ctrl+Shift or a camera operation nothing is picked, so a left press goes to the rotation
  // branch even over a body.
  if (!(ctrl && shift) && !camera) picked = GetNearestObject(X, Y, p, n, CurrentGrid(), false);
  if (Button == ui::mbMiddle || (Button == ui::mbLeft && !picked)) {
    StoreCameraToUndoList();
    SetRotationMode(true);
    ActX = X;
    ActY = Y;
    if (shift && Button == ui::mbMiddle && fMouseOperation == views::moNone) SetPaintBoxCursor(crCtrl);
    return;
  }
  // A left click with Shift toggles a ballast particle's selection.
  if (Button == ui::mbLeft && shift && picked && ToggleParticleSelection && ToggleParticleSelection(picked)) {
    FormPaint();
    return;
  }
  if (Button != ui::mbRight) return;
  auto* body = dynamic_cast<model::TBody*>(picked);
  const bool info = body && OnSelectElement() != nullptr;
  miInfo->SetVisible(info);
  miSetGO->SetVisible(info);
  for (ui::TMenuItem* m : {miAllFrcForBody, itMakeUnvisible, itMakeWire, miAdd}) m->SetVisible(body != nullptr);
  if (body) {
    model::TZQMBSObject* model = ZQSObject();
    const std::string name = model ? model->GetElementFullName(body, true) : body->Name();
    ExtendBodyVisibleKeys();
    SelectedElement = body;
    SelectedPoint = p;
    miAllFrcForBody->SetCaption(Format(T(txtAllForces), {name}));
    if (info) {
      miInfo->SetCaption(Format(T(txtInformation), {name}));
      miSetGO->SetCaption(Format(T(txtAssignPicture), {name}));
    }
    miCK->SetCaption(Format(T(txtFollow), {name}));
    const int i = model ? model->IndexOfElement(numerics::etBody, body, true) : -1;
    const bool shown = i >= 0 && size_t(i) < BodyVisibleKey.size() && BodyVisibleKey[size_t(i)] == 1;
    itMakeUnvisible->SetVisible(shown);
    if (shown) itMakeUnvisible->SetCaption(T(txtHide) + " (" + name + ")");
    itMakeWire->SetVisible(true);
    itMakeWire->SetCaption(T(IsDrawnWired(body) ? txtSolid : txtWired) + " (" + name + ")");
  }
  PopupAtCursor();
}

std::string TIntTrajectoryWindow::HoverDescription(TObject* Object) const {
  if (auto* e = dynamic_cast<model::TBasicElement*>(Object)) {
    model::TZQCustomObject* owner = e->GetElOwner();
    return owner ? owner->GetElementFullName(e, true) : e->Name();
  }
  if (auto* a = dynamic_cast<graphics::TAVector*>(Object)) {
    std::string s = T(txtVector);
    if (auto* v = dynamic_cast<TAnimationVector*>(a->Owner)) s += ": " + v->Caption();
    return s;
  }
  if (auto* v = dynamic_cast<TAnimationVector*>(Object)) return T(txtTrajectory) + ": " + v->Caption();
  if (auto* f = dynamic_cast<sim::TFixedVector*>(Object)) {
    std::string s = T(txtVector);
    // Parent is turned into a TObject without a check, so it must point to one or be null; the
    // dynamic cast after it tells whether it is a TAVector.
    auto* drawn = static_cast<TObject*>(f->Parent);
    if (auto* a = dynamic_cast<graphics::TAVector*>(drawn))
      if (auto* v = dynamic_cast<TAnimationVector*>(a->Owner)) s += ": \"" + v->Caption() + "\" ";
    return s + f->Name;
  }
  return {};
}

// For a body the keys choose the quantity: none gives the global point, Shift the local one, Ctrl
// the velocity, Alt+Ctrl the acceleration once time is above 0; at time 0 Alt+Ctrl still shows the
// velocity. Shift together with Ctrl turns the result into body axes. P is in body coordinates
// throughout.
std::string TIntTrajectoryWindow::HoverReadout(TObject* Object, const TVector3& P, ui::TShiftState Shift) const {
  const bool shift = Holds(Shift, ui::ssShift), ctrl = Holds(Shift, ui::ssCtrl), alt = Holds(Shift, ui::ssAlt);
  TVector3 value(0.0);
  std::string text, separator = "); m=";
  if (auto* body = dynamic_cast<model::TBody*>(Object)) {
    text = T(shift ? txtLocalPoint : txtGlobalPoint);
    auto* model = dynamic_cast<model::TZQMBSObject*>(body->GetElOwner());
    const int n = model ? model->GetBodyLocalNumber(body) : 0;
    const int s = model ? model->SimGlobalIndex() : 0;
    const double t = sim::MainObject ? sim::MainObject->GetMOTime() : 0;
    if (alt && ctrl && t > 0) {
      text += " a= ";
      sim::GetRelAcc(0, 0, n, s, 0, 0, P, value);
    } else if (ctrl) {
      text += " v= ";
      value = sim::GetVel(n, s, P);
    } else {
      text += " r=";
      // The point (2, 0, 0) of a body at (1, 0, 0), turned a quarter about z, reads 1 : 2 : 0 with
      // m=2.24; with Shift it reads 2 : 0 : 0 with m=2.
      value = shift ? P : body->Position.add(body->Orientation.mul_v(P));
    }
    // In body axes: the components along the body's own axes.
    if (shift && ctrl) value = body->Orientation.T_mul(value);
  } else if (auto* a = dynamic_cast<graphics::TAVector*>(Object)) {
    value = a->Vector;
  } else if (auto* f = dynamic_cast<sim::TFixedVector*>(Object)) {
    value = f->Vector;
    separator = ") m=";
  } else if (auto* cell = dynamic_cast<graphics::TContNRZSCell*>(Object)) {
    return "Ячейка " + std::to_string(cell->Tag());
  } else {
    return {};
  }
  return text + "(" + G3(value[1]) + " : " + G3(value[2]) + " : " + G3(value[3]) + separator + G3(value.abs());
}

// Zoom wins over any object, and an object wins over the keys, which otherwise matter only above
// empty space. An object of a type not tested here gets 0.
int TIntTrajectoryWindow::HoverCursor(TObject* Object, ui::TShiftState Shift) const {
  const bool shift = Holds(Shift, ui::ssShift), ctrl = Holds(Shift, ui::ssCtrl), alt = Holds(Shift, ui::ssAlt);
  if (fZoomMode || (alt && shift)) return crZoom;
  if (Object) {
    if (dynamic_cast<graphics::TAVector*>(Object) || dynamic_cast<sim::TFixedVector*>(Object)) return crVector;
    if (dynamic_cast<TAnimationVector*>(Object)) return crAnimationVector;
    if (dynamic_cast<model::TBody*>(Object)) return crBody;
    if (dynamic_cast<model::TLFrc*>(Object)) return crLinearForce;
    if (dynamic_cast<model::TBFrc*>(Object)) return crBipolarForce;
    return 0;
  }
  if (ctrl && shift) return crNone;
  if (ctrl) return crCtrl;
  if (shift) return crShift;
  return crNone;
}

// Camera drags go to the base class without picking. Otherwise the picked object drives both
// status panels and the cursor. While readouts are not allowed nothing is picked, the panels keep
// their text and the keys and zoom mode alone decide the cursor.
void TIntTrajectoryWindow::TrajectoryMouseMove(TObject* Sender, ui::TShiftState Shift, int X, int Y) {
  if (GLView && GLView->DrawForm && GLView->DrawForm != PaintBox && ToolBarButtons) Y -= ToolBarButtons->Height();
  if (fRotationMode || fMouseOperation == views::moShift || fMouseOperation == views::moZoomInOut ||
      fMouseOperation == views::moRotate || fZoomByRectangle) {
    views::TAnimationWindow::PaintBoxMouseMove(Sender, Shift, X, Y);
    return;
  }
  if (ReadoutsAllowed()) {
    TObject* picked = nullptr;
    TVector3 p(0.0), n(0.0);
    if (!(Holds(Shift, ui::ssCtrl) && Holds(Shift, ui::ssShift)))
      picked = GetNearestObject(X, Y, p, n, CurrentGrid(), false);
    if (!picked) {
      for (int i = 0; i < StatusBar->PanelCount(); ++i) StatusBar->SetPanelText(i, "");
    } else {
      // Panel 1 changes only with the object, while panel 0 is written on every such move because
      // the point under the mouse shifts.
      if (picked != LastHoveredElement && StatusBar->PanelCount() > 1)
        StatusBar->SetPanelText(1, HoverDescription(picked));
      StatusBar->SetPanelText(0, HoverReadout(picked, p, Shift));
      LastHoveredElement = picked;
      SetPaintBoxCursor(HoverCursor(picked, Shift));
      return;
    }
    // The panels were just blanked, so coming back to the same object must count as a change and
    // fill panel 1 again.
    LastHoveredElement = nullptr;
  }
  SetPaintBoxCursor(HoverCursor(nullptr, Shift));
}

// Picks again at the stored press. A body goes to the OnSelectElement handler, another model
// element is only remembered, and a vector opens for editing. Without a handler nothing happens,
// not even for a vector.
void TIntTrajectoryWindow::PaintBoxDblClick() {
  if (!OnSelectElement()) return;
  TVector3 p(0.0), n(0.0);
  TObject* picked = GetNearestObject(LastPressX, LastPressY, p, n, CurrentGrid(), false);
  if (!picked) return;
  if (auto* e = dynamic_cast<model::TBasicElement*>(picked)) {
    SelectedElement = e;
    if (dynamic_cast<model::TBody*>(e)) {
      SelectedPoint = p;
      OnSelectElement()(e);
    }
    return;
  }
  // A vector is reached in three ways: picked itself, through the Owner of a drawn arrow, or from
  // a fixed vector through its Parent to that arrow's Owner.
  TAnimationVector* vector = dynamic_cast<TAnimationVector*>(picked);
  TObject* drawn = picked;
  if (auto* f = dynamic_cast<sim::TFixedVector*>(picked)) drawn = static_cast<TObject*>(f->Parent);
  if (auto* a = dynamic_cast<graphics::TAVector*>(drawn)) vector = dynamic_cast<TAnimationVector*>(a->Owner);
  if (!vector) return;
  vector->Modify(nullptr, false, false, false);
  Repaint();
}

// ---- the context menu's commands ----------------------------------------------------

void TIntTrajectoryWindow::miCKClick() {
  // PopupMenuTrajectoryPopup sets the Tag each time the menu opens: 0 stops following, 1 follows
  // the selected body. Body number and subsystem index belong together and are set as a pair.
  if (miCK->Tag == 0) {
    SetCameraBodyIndex(0);
    SetCameraSubsIndex(1);
  } else if (auto* body = dynamic_cast<model::TBody*>(SelectedElement)) {
    auto* model = dynamic_cast<model::TZQMBSObject*>(body->GetElOwner());
    if (model) {
      SetCameraBodyIndex(model->GetBodyLocalNumber(body));
      SetCameraSubsIndex(model->SimGlobalIndex());
    }
  }
  Repaint();
}

void TIntTrajectoryWindow::miInfoClick() {
  if (OnSelectElement()) {
    OnSelectElement()(SelectedElement);
    miInfo->SetVisible(false);
  }
  miAdd->SetVisible(false);
  miAllFrcForBody->SetVisible(false);
}

void TIntTrajectoryWindow::miAllFrcForBodyClick() {
  auto* body = dynamic_cast<model::TBody*>(SelectedElement);
  model::TZQMBSObject* model = ZQSObject();
  if (!body || !model) return;
  auto info = std::make_unique<results::TBdLstFrcSetVarInfo>(nullptr);
  info->SetStandardIdentifier();
  info->v_comment = Format(T(txtAllForcesComment), {model->GetElementFullName(body, true)});
  info->v_SetOfConditions = {1, 1, 1};
  // The body's 1-based place among the model's bodies, -1 without one.
  const int i = model->IndexOfElement(numerics::etBody, body, true);
  info->v_SetOfIndices = {i >= 0 ? i + 1 : -1};
  results::TCustomVariable variable(std::move(info));
  if (dmSimulation) SetStandardVarEvents(variable);
  AddVariable(variable);
  Repaint();
}

// The item's Tag is the graphic object's index in the owner's GOList, put there by
// PopupMenuTrajectoryPopup. If the owner has an identifier named "go" plus the body's name, such
// as goWheel for Wheel, it takes the same number, so body and identifier agree.
void TIntTrajectoryWindow::AssignBodyGraphicObject(TObject* Sender) {
  auto* body = dynamic_cast<model::TBody*>(SelectedElement);
  auto* item = dynamic_cast<ui::TMenuItem*>(Sender);
  if (!body || !item) return;
  body->SetGOIndex(item->Tag);
  Repaint();
  if (model::TZQCustomObject* owner = body->GetElOwner())
    if (model::TIdentifier* id = owner->IdentifierList->FindByName("go" + body->Name())) id->SetValue(item->Tag);
}

namespace {
// The selected body of W and its entry in Key; null when the selection is
// no body of the window's model or lies beyond the key.
model::TBody* SelectedBodyEntry(TIntTrajectoryWindow& W, const std::vector<int>& Key, size_t& Index) {
  auto* body = dynamic_cast<model::TBody*>(W.SelectedElement);
  model::TZQMBSObject* model = W.ZQSObject();
  if (!body || !model) return nullptr;
  const int i = model->IndexOfElement(numerics::etBody, body, true);
  if (i < 0 || size_t(i) >= Key.size()) return nullptr;
  Index = size_t(i);
  return body;
}
}  // namespace

void TIntTrajectoryWindow::itMakeUnvisibleClick() {
  size_t i = 0;
  if (!SelectedBodyEntry(*this, BodyVisibleKey, i)) return;
  BodyVisibleKey[i] = 0;
  Repaint();
}

void TIntTrajectoryWindow::itMakeWireClick() {
  size_t i = 0;
  model::TBody* body = SelectedBodyEntry(*this, BodyWiredKey, i);
  if (!body) return;
  // The key holds 1 for solid and 0 for wired. A body now drawn wired gets key 1 and Wired =
  // false; the next click gives 0 and true. The drawn state is read before either value changes.
  const int key = IsDrawnWired(body) ? 1 : 0;
  BodyWiredKey[i] = key;
  body->Wired = key == 0;
  Repaint();
}

}  // namespace zq::simshell
