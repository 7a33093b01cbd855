// Picking of the animation window: the object and point under the mouse,
// the grid plane under it, and model points projected to the screen.
#include "views/AnimationWindow.h"

#include "model/elements/ParameterLists.h"

namespace zq::views {

TObject* TAnimationWindow::GetNearestObject(int, int, TVector3&, TVector3& N, model::TGrid*, bool) {
  N = TVector3(0.0);
  return nullptr;
}
void TAnimationWindow::CalcGridPoint(int, int, model::TGrid*) {}
void TAnimationWindow::GetGridNearestPoint(TVector3&) const {}
void TAnimationWindow::PointToMouse(const TVector3&, int&, int&) const {}
void TAnimationWindow::PointToViewPort(const TVector3&, int&, int&) const {}

}  // namespace zq::views
