#include "views/InpViewHost.h"

#include "model/object/BodyDragSearch.h"
#include "model/object/ZQMBSObject.h"

#include "model/bodies/Body.h"

namespace zq::views {

namespace {
IInpViewHost* CurrentHost = nullptr;
}

IInpViewHost& NullInpViewHost() {
  static IInpViewHost host;
  return host;
}

IInpViewHost& InpViewHost() { return CurrentHost ? *CurrentHost : NullInpViewHost(); }

void SetInpViewHost(IInpViewHost* Host) { CurrentHost = Host; }

// A dragged body answers for itself: its nearest-position search, the
// cancel that puts its joints back and the start point of its drag; the
// model closes its own loops.
TInpViewModelServices InpViewModelServices{
    [](model::TBody* Body, const numerics::TVector3& Target, bool LastJoint) {
      return Body && Body->CalcNearestPosition(Target, LastJoint);
    },
    [](model::TBody* Body) {
      if (Body) Body->CancelNearestPosition();
    },
    [](model::TBody* Body, const numerics::TVector3& Point) {
      if (!Body) return;
      Body->SetDragStartPoint(Point);
      // The model's search, which keeps its loops closed, moves the body.
      if (auto* owner = dynamic_cast<model::TZQMBSObject*>(Body->ElOwner()))
        if (!Body->onCalcNearestPosition) model::TakeBodyDrag(*owner, Body);
    },
    [](model::TZQMBSObject* Model, bool Verify) { return Model && Model->ComputeConstraints(Verify); },
    nullptr};

}  // namespace zq::views
