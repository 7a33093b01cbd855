// Drawn vectors and the shapes built for one drawing only.
#include "views/AnimationWindow.h"

namespace zq::views {

void TAnimationWindow::DrawVector(graphics::TAVector*, TObject*, bool) {}
void TAnimationWindow::DrawSphere(const TVector3&, double, model::TBasicElement*, bool, TColor, int, bool) {}
void TAnimationWindow::DrawCircle(const TVector3&, const TVector3&, double, model::TBasicElement*, bool, TObject*,
                                  TColor, int) {}
void TAnimationWindow::DrawZSurface(const TVector3&, const TMatrix3&, const std::string&, model::TBasicElement*) {}
void TAnimationWindow::DrawContinuum(curves::TCustomContinuum*, const TVector3&, const TMatrix3&, int, TColor, bool) {}
void TAnimationWindow::DrawChain(model::TChainGearFrc*) {}

}  // namespace zq::views
