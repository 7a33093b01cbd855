#pragma once
// What the input-time view asks of the program around it: the main window
// (active model, the element being dropped from a component library,
// cancelling that drop) and the model wizard (bodies and graphic elements
// moved, a body's tree entry, the object data changed, an element added by
// a drop, the tree's Delete key). The input shell implements it; until then,
// and for a view shown alone, the null host answers "nothing there".
//
// The model services the view calls for dragging bodies and closing loops
// come through InpViewModelServices; unset entries answer false.

#include <cstdint>
#include <functional>
#include <string>

#include "numerics/VecMat3D.h"
#include "platform/ui/Controls.h"

namespace zq::model {
class TBasicElement;
class TBody;
class TDragElement;
class TZQCustomObject;
class TZQMBSObject;
}  // namespace zq::model

namespace zq::views {

class IInpViewHost {
 public:
  virtual ~IInpViewHost() = default;

  // ---- the main window
  // The main window of the input program exists.
  virtual bool MainWindowExists() { return false; }
  // The model the main window has active (null for none).
  virtual model::TZQCustomObject* GetActiveProject() { return nullptr; }
  // The element being dropped from a component library (null for none).
  virtual model::TDragElement* DragElement() { return nullptr; }
  // Cancels adding an element by dragging.
  virtual void btnCancelDragClick() {}

  // ---- the wizard of the active model
  // Bodies were moved by a drag.
  virtual void OnBodyMove() {}
  // A graphic element was moved by a drag.
  virtual void OnGEMove(model::TBasicElement* Element) {}
  // The tree entry of the body shows its visible and wired state again.
  virtual void RefreshBodyState(model::TBody* Body) {}
  // The data of the model object changed (its forms refresh).
  virtual void ObjectDataModified(bool Value) {}
  // The dropped element is added at Point.
  virtual void AddFromDrop(const numerics::TVector3& Point) {}
  // The tree's key handler (Delete removes the selected element).
  virtual void ObjectViewKeyDown(uint16_t& Key, ui::TShiftState Shift) {}
  // The wizard of Model shows its first page; its first editor form is then
  // refreshed after a background colour change.
  virtual bool WizardOnFirstPage(model::TZQCustomObject* Model) { return false; }
  virtual void RefreshFirstDataForm(model::TZQCustomObject* Model) {}
};

// The host that answers nothing.
IInpViewHost& NullInpViewHost();
// The host of every input-time view (the null host until the shell sets
// its own; null sets the null host back).
IInpViewHost& InpViewHost();
void SetInpViewHost(IInpViewHost* Host);

// The model operations behind body drags and loop closing. The model's own
// operations stand in every entry from the start (InpViewHost.cpp), except
// the residuals window, a form of the element editors that the input
// program's start-up installs (InstallShell; zqrun's view sets it too).
// Tests replace entries to watch the view's calls.
struct TInpViewModelServices {
  // Moves the body's chain of joints so that its drag point reaches Target
  // (global axes); true when it was reached.
  std::function<bool(model::TBody* Body, const numerics::TVector3& Target, bool LastJoint)> CalcNearestPosition;
  // The body takes its joint coordinates as they were at the drag's start.
  std::function<void(model::TBody* Body)> CancelNearestPosition;
  // The point in body axes where a drag of the body starts (the body
  // forgets its saved joint coordinates).
  std::function<void(model::TBody* Body, const numerics::TVector3& Point)> SetDragStartPoint;
  // Closes the cut loops of the model; true when they closed.
  std::function<bool(model::TZQMBSObject* Model, bool Value)> ComputeConstraints;
  // Shows the constraint residuals of the model modally.
  std::function<void(model::TZQCustomObject* Model)> ShowResidualWindow;

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("CalcNearestPosition", CalcNearestPosition);
    Visit("CancelNearestPosition", CancelNearestPosition);
    Visit("SetDragStartPoint", SetDragStartPoint);
    Visit("ComputeConstraints", ComputeConstraints);
    Visit("ShowResidualWindow", ShowResidualWindow);
  }
};
extern TInpViewModelServices InpViewModelServices;

}  // namespace zq::views
