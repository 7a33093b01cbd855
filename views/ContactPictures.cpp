// The pictures of contact curves, curve tubes and gear circles that both the
// input-time view and the run's animation window draw, and the drawing
// operations they go through (which a window may watch or replace).
#include <cmath>

#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/elements/SpaceCurve.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactOther.h"
#include "model/forces/SpecialForce.h"
#include "views/AnimationWindow.h"

namespace zq::views {

namespace {

constexpr TColor clRed = 0x0000FF;

}  // namespace

void TAnimationWindow::DrawBodyPicture(graphics::TGraphicObject* GO, const TMatrix3& Orientation,
                                       const TVector3& Position, model::TBasicElement* Body) {
  DrawGO(GO, Orientation, Position, false, false, Body, 1);
}

void TAnimationWindow::DrawExtraPoint(const TVector3& At, TColor Color, bool DepthTest) {
  TVector3 r = At;
  DrawSinglePoint(r, nullptr, -1, DepthTest, Color);
}

void TAnimationWindow::DrawExtraCircle(const TVector3& At, const TVector3& Normal, double Radius,
                                       model::TBasicElement* Owner, TColor Color, TObject* Element, bool DepthTest,
                                       int Width) {
  DrawCircle(At, Normal, Radius, Owner, DepthTest, Element, Color, Width);
}

void TAnimationWindow::DrawContactCurve(model::TContFrc* Element, model::TContPointCurve* Contact) {
  model::TZQCurve* curve = Contact->Curve;
  model::TBody* b2 = Element->Body2();
  if (!curve || !b2) return;
  if (!curve->CurveGO() || Element->NeedToForcedUpdateGO) {
    curve->CreateGO(true);
    Element->NeedToForcedUpdateGO = false;
  }
  if (auto* go = dynamic_cast<graphics::TGraphicObject*>(curve->CurveGO()))
    DrawBodyPicture(go, b2->Orientation, b2->Position, model::Base0Body);
  if (curve->Closed()) return;
  // The locked ends of an open curve, where the curve's picture puts them
  // (pictures are drawn relative to the body the camera follows).
  if (curve->LockedLeft) DrawExtraPoint(b2->PointToSC0(curve->StartPoint()).sub(CameraTranslation), clRed, true);
  if (curve->LockedRight) DrawExtraPoint(b2->PointToSC0(curve->EndPoint()).sub(CameraTranslation), clRed, true);
}

void TAnimationWindow::DrawCurveTube(model::TContFrc* Element, model::TZQCurve* Axis, double Radius,
                                     model::TZQCurve* Radii) {
  model::TBody* b2 = Element->Body2();
  if (!Axis || !b2) return;
  if (!Axis->CylinderGO() || Element->NeedToForcedUpdateGO || Radii || Axis->CylinderRadius() != Radius) {
    Axis->CreateCylinderGO(Radius, true, Radii);
    Element->NeedToForcedUpdateGO = false;
  }
  if (auto* go = dynamic_cast<graphics::TGraphicObject*>(Axis->CylinderGO()))
    DrawBodyPicture(go, b2->Orientation, b2->Position, model::Base0Body);
}

void TAnimationWindow::DrawGearCircles(model::TSpecialFrc* Force, model::TGearingFRC* Gear,
                                       model::TBasicElement* Owner, bool DepthTest, int Width) {
  for (int k = 1; k <= 2; ++k) {
    model::TBody* body = k == 1 ? Force->Body1() : Force->Body2();
    if (Gear->Radii[k] == 0 || !body) continue;
    DrawExtraCircle(Gear->GetCHcenter(k), body->Orientation.mul_v(Gear->Vectors[k]), std::fabs(Gear->Radii[k]), Owner,
                    clRed, Force, DepthTest, Width);
  }
}

}  // namespace zq::views
