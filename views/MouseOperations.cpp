// Mouse operations of the animation window: the operation state, its
// prompts, and the frame, point and vector constructions fed by clicks.
#include "views/AnimationWindow.h"

#include "model/elements/ParameterLists.h"

namespace zq::views {

void TAnimationWindow::SetMouseOperation(TMouseOperation Value) { fMouseOperation = Value; }

void TAnimationWindow::EndMouseOperation() {
  if (fMouseOperation != moNone) SetMouseOperation(moNone);
}

std::string TAnimationWindow::MouseOperationName(TMouseOperation) const { return {}; }
bool TAnimationWindow::CanDoOperation(TMouseOperation) const { return false; }
void TAnimationWindow::SetCompDragMode(bool Value) { FCompDragMode = Value; }
void TAnimationWindow::SendInfo(const std::string& Info) {
  if (fonSendInfo) fonSendInfo(Info);
}
void TAnimationWindow::SCBuildingProcess(TObject*, const TVector3&, const TVector3&) {}
void TAnimationWindow::NormalBuildingProcess(TObject*, const TVector3&, const TVector3&) {}

}  // namespace zq::views
