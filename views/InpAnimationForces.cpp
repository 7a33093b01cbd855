// What the input-time view draws of contact and special forces (their
// spheres, circles, surfaces, curves, normals, cam profiles, gear circles
// and chains) and of the CAD gears of a model built from a CAD assembly.
// The pictures of a contact's curve are built by the curve itself and kept
// by it; everything else is made for one drawing only.
#include "curves/Continuum.h"
#include "graphics/AVector.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/elements/SpaceCurve.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactOther.h"
#include "model/forces/ContactPlane.h"
#include "model/forces/ContactPoints.h"
#include "model/forces/ContactZSurface.h"
#include "model/forces/SpecialForce.h"
#include "model/object/ZQMBSObject.h"
#include "views/InpAnimationWindow.h"

namespace zq::views {

using graphics::TGraphicObject;

namespace {

// TColor keeps red in its lowest byte and blue in its highest, so 0x0000FF is red and 0x800000 is
// a half-bright blue.
constexpr TColor clYellow = 0x00FFFF, clRed = 0x0000FF, clNavy = 0x800000;

// Compares pointers with the two special bodies, so a null, base or external body all answer
// false. The cam branch uses this to decide whether body 2 gets a normal of its own.
bool NumberedBody(const model::TBody* Body) {
  return Body && Body != model::Base0Body && Body != model::ExternalBody;
}

// Turns p by the body's orientation and then adds its position. With no body, p is returned
// unchanged, that is, read as already global.
TVector3 Placed(const model::TBody* Body, const TVector3& p) {
  return Body ? Body->Position.add(Body->Orientation.mul_v(p)) : p;
}

// For directions: the position is left out, because an axis or normal must not shift with its
// body. Passing a normal through Placed would bend it by the body's offset.
TVector3 Turned(const model::TBody* Body, const TVector3& v) { return Body ? Body->Orientation.mul_v(v) : v; }

// Falls back to the unit matrix, as BodyPosition falls back to zero, so both agree with Placed
// when there is no body.
TMatrix3 BodyOrientation(const model::TBody* Body) { return Body ? Body->Orientation : TMatrix3::_1(); }

TVector3 BodyPosition(const model::TBody* Body) { return Body ? Body->Position : TVector3(0.0); }

}  // namespace

// ---------------------------------------------------------------------------
// Contact forces

void TInpAnimationWindow::DrawContactData(model::TContFrc* Element) {
  // The branches below are tried in turn, and each class that matches returns before the later
  // tests. A new contact class that derives from one of these must therefore be tested ahead of
  // its base.
  model::TBasicElement* data = Element->CFrcData();
  if (!data) return;
  model::TBody* b1 = Element->Body1();
  model::TBody* b2 = Element->Body2();
  // Plane contacts show their normal; a point set against a Z-surface and a
  // circle against a cylinder have pictures of their own instead.
  if (auto* plane = dynamic_cast<model::TPlaneContact*>(data);
      plane && !dynamic_cast<model::TContZPoints*>(data) && !dynamic_cast<model::TContCylinderCircle*>(data))
    DrawVector(plane->AnimatedNormal(), Element, true);
  if (auto* points = dynamic_cast<model::TContPlanePoint*>(data)) {
    // The points on body 1.
    for (int i = 0; i < points->Points.Count(); ++i) {
      // The point itself, not the contact, is handed on as the drawn object, so a click can find
      // the single point rather than the whole force.
      model::TZQ3DPoint* p = points->Points[i];
      TVector3 r = Placed(b1, p->Value());
      DrawSinglePoint(r, p, -1, true, clYellow);
    }
    if (auto* z = dynamic_cast<model::TContZPoints*>(data)) {
      if (z->FunctionDescription() == model::fdExpression && b2)
        DrawZSurface(BodyPosition(b2), BodyOrientation(b2), z->ContactFunction(), Element);
    } else if (auto* cylinder = dynamic_cast<model::TContPointsCylinder*>(data)) {
      // A curve type whose AxisCurve is still null fails this test and falls to the circle, so the
      // curve is not dereferenced unset.
      if (cylinder->CylinderAxisType == model::catCurve && cylinder->AxisCurve)
        DrawCurveTube(Element, cylinder->AxisCurve, cylinder->nRadius, nullptr);
      else if (b2) {
        // Without a curve: the cylinder's circle about its reference point.
        const model::TBody* body = cylinder->BodyForNormalCalc();
        // The cylinder's axis is the z axis of AMatrix in the body's frame; Turned then brings it
        // to global axes.
        DrawCircle(Placed(body, cylinder->nPlanePoint),
                   Turned(body, cylinder->AMatrix().mul_v(TVector3(0, 0, 1))), cylinder->nRadius, Element, true,
                   Element, clRed, 3);
      }
    } else if (b2) {
      // The plane's outline in the plane's frame: the rectangle of the
      // limits, the figure of its own, or the circle.
      const model::TBody* body = points->BodyForNormalCalc();
      // The order of the product matters: a vector in the plane's frame is first taken by AMatrix
      // into the body's frame and then by the body's orientation into global axes. Both the circle
      // and the outlines below use this A.
      const TMatrix3 A = BodyOrientation(body).mul(points->AMatrix());
      const TVector3 at = Placed(body, points->nPlanePoint);
      // CurveType 2 is the circle, 1 is PlaneFigure, and every other value falls to the limits'
      // rectangle. The circle's centre is an offset in the plane's frame, so it is turned by A
      // before being added to the reference point.
      if (points->CurveType == 2)
        DrawCircle(at.add(A.mul_v(points->CenterPoint)), A.mul_v(TVector3(0, 0, 1)), points->Radius, Element, true,
                   Element, clRed, 2);
      else
        DrawContinuum(points->CurveType == 1 ? &points->PlaneFigure : &points->Rectangle, at, A, 200, clRed, false);
    }
    return;
  }
  if (auto* cc = dynamic_cast<model::TContCylinderCircle*>(data)) {
    // A null radii curve leaves the tube with the constant nCylinderRadius; RadiiCurve is passed
    // only when VariableRadii is set.
    if (cc->AxisCurve) DrawCurveTube(Element, cc->AxisCurve, cc->nCylinderRadius, cc->VariableRadii ? cc->RadiiCurve : nullptr);
    return;
  }
  if (auto* circle = dynamic_cast<model::TContPlaneCircle*>(data)) {
    // This arrow belongs to the circle and needs no body test here, while the circle below is
    // drawn only when body 1 exists.
    DrawVector(circle->CircleAnimatedNormal(), Element, true);
    if (b1)
      DrawCircle(Placed(b1, circle->nCenterPoint), Turned(b1, circle->CircleNormal()), circle->nRadius, Element, true,
                 Element, clRed, 1);
    return;
  }
  if (auto* sphere = dynamic_cast<model::TContPlaneSphere*>(data)) {
    if (b1) DrawSphere(Placed(b1, sphere->nCenterPoint), sphere->nRadius, Element, true, clRed, 1, false);
    return;
  }
  if (auto* spheres = dynamic_cast<model::TContSphereSphere*>(data)) {
    if (b1) DrawSphere(Placed(b1, spheres->nCenterPoint1), spheres->nRadius1, Element, true, clRed, 1, false);
    // When body 2 is the external body, the second centre is placed with body 1's position and
    // orientation instead. If body 1 is missing too, second is null and nothing more is drawn.
    model::TBody* second = b2 == model::ExternalBody ? b1 : b2;
    if (second)
      DrawSphere(Placed(second, spheres->nCenterPoint2), spheres->nRadius2, Element, true, clNavy, 1, false);
    return;
  }
  if (auto* z = dynamic_cast<model::TZContact*>(data)) {
    if (auto* circle = dynamic_cast<model::TContZCircle*>(data)) {
      if (b1)
        DrawCircle(Placed(b1, circle->nCenterPoint), Turned(b1, circle->CircleNormal()), circle->nRadius, Element,
                   true, Element, clRed, 1);
    } else if (auto* sphere = dynamic_cast<model::TContZSphere*>(data)) {
      if (b1) DrawSphere(Placed(b1, sphere->nCenterPoint), sphere->nRadius, Element, true, clRed, 1, false);
    }
    // The circle or sphere above depends on body 1 alone, so it is drawn before this test. The
    // surface is placed by body 2 and has to wait for it.
    if (!b2) return;
    if (z->FunctionDescription() == model::fdExpression) {
      DrawZSurface(BodyPosition(b2), BodyOrientation(b2), z->ContactFunction(), Element);
    } else if (z->FunctionDescription() == model::fdPolyGO) {
      // PolyGOIndex counts within the GOList of the contact's owner, so without an owner there is
      // no picture to look up. An entry of another class gives null from the cast and is skipped.
      auto* owner = Element->ElOwner();
      if (auto* go = owner ? dynamic_cast<TGraphicObject*>(owner->GOList.GetItem(z->PolyGOIndex())) : nullptr)
        DrawGO(go, BodyOrientation(b2), BodyPosition(b2), true, false, Element);
    }
    return;
  }
  if (auto* pc = dynamic_cast<model::TContPointCurve*>(data)) {
    if (!pc->Visible || !b1) return;
    TVector3 point = Placed(b1, pc->nPoint);
    DrawSinglePoint(point, Element, -1, true, clYellow);
    DrawContactCurve(Element, pc);
    // The nearest point comes back in body 2's frame and is placed by it before drawing. If the
    // search returns false, nearest is not used and only the point on body 1 and the curve are
    // shown; the distance is needed just for the call.
    TVector3 nearest;
    double distance = 0;
    if (b2 && pc->GetCurvePointAndDistance(nearest, distance)) {
      TVector3 r = Placed(b2, nearest);
      DrawSinglePoint(r, Element, -1, true, clYellow);
    }
  }
}

// Draws only the contacts that follow a curve, and only when both body 2 and the Visible flag are
// there. DrawContactData shows the same tubes without asking Visible, so a change to one method
// does not reach the other.
void TInpAnimationWindow::DrawContactPictures(model::TContFrc* Element) {
  model::TBasicElement* data = Element->CFrcData();
  if (!data || !Element->Body2()) return;
  if (auto* pc = dynamic_cast<model::TContPointCurve*>(data)) {
    if (pc->Curve && pc->Visible) DrawContactCurve(Element, pc);
  } else if (auto* cc = dynamic_cast<model::TContCylinderCircle*>(data)) {
    if (cc->Visible && cc->AxisCurve)
      DrawCurveTube(Element, cc->AxisCurve, cc->nCylinderRadius, cc->VariableRadii ? cc->RadiiCurve : nullptr);
  } else if (auto* pcyl = dynamic_cast<model::TContPointsCylinder*>(data)) {
    if (pcyl->Visible && pcyl->CylinderAxisType == model::catCurve && pcyl->AxisCurve)
      DrawCurveTube(Element, pcyl->AxisCurve, pcyl->nRadius, nullptr);
  }
}

// ---------------------------------------------------------------------------
// Special forces

void TInpAnimationWindow::DrawChainGear(model::TSpecialFrc* Force) {
  // The cast also gives null when the force has no data, so the one test below covers both a
  // missing and a different kind of data.
  auto* chain = dynamic_cast<model::TChainGearFrc*>(Force->SFrcData());
  if (!chain || !Force->Body1() || !Force->Body2() || !chain->Visible) return;
  // Runs ahead of both drawing calls, here and in DrawSpecialForceData; keep that order when
  // changing either place.
  chain->RefreshNumeric();
  DrawChain(chain);
  DrawGearCircles(Force, chain, Force, true, 2);
}

// Draws by the class of Data, which the caller passes separately. Unlike DrawChainGear, the chain
// branch here does not ask the Visible flag.
void TInpAnimationWindow::DrawSpecialForceData(model::TSpecialFrc* Force, model::TBasicElement* Data) {
  model::TBody* b1 = Force->Body1();
  model::TBody* b2 = Force->Body2();
  if (dynamic_cast<model::TBushingForce*>(Data)) {
    DrawElementIcon(8, Force, 0);
  } else if (auto* maglev = dynamic_cast<model::TMagLevForce*>(Data)) {
    DrawVector(maglev->ForceVector(), Force, true);
  } else if (auto* combo = dynamic_cast<model::TComboFriction*>(Data)) {
    DrawVector(combo->GetAnimatedNormal(1), Force, false);
    if (combo->Flat || combo->ClearancePresented) DrawVector(combo->GetAnimatedNormal(2), Force, false);
    for (int k = 1; k <= 2; ++k) {
      model::TBody* body = k == 1 ? b1 : b2;
      if (!body) continue;
      // Point k is normally given in body k's frame. For the external body it is placed by body 1
      // instead, as with the second sphere of a contact.
      TVector3 r = body == model::ExternalBody ? Placed(b1, Force->GetPoints(k)) : Placed(body, Force->GetPoints(k));
      DrawSinglePoint(r, Force, -1, false, clYellow);
    }
  } else if (auto* cam = dynamic_cast<model::TCamForce*>(Data)) {
    DrawVector(cam->GetAnimatedNormal(1), Force, false);
    TVector3 at;
    TMatrix3 A;
    // Fills at and A, which place whichever profile is drawn below, so it must run before both
    // branches.
    cam->ProfilePosition(at, A, true);
    const int profile = cam->ProfileIndex();
    // Either profile lies across the x axis of its frame (the cam normal,
    // or the normal of the picture's profile element).
    if (cam->CamProfileFromBodyGo && profile >= 0 && cam->CamProfileRef) {
      // The curve from GetProfile is owned here and freed once drawn. If the reference is of
      // another class or gives no profile, nothing is drawn; the cam's own CamProfile is not used
      // as a substitute.
      if (auto* e = dynamic_cast<graphics::TGraphicElement*>(cam->CamProfileRef))
        if (std::unique_ptr<curves::TCustomContinuum> curve = e->GetProfile())
          DrawContinuum(curve.get(), at, A, 200, clRed, true);
    } else if (cam->CamProfile) {
      // The number passed grows with the profile: 30 entries give 300, where the other outlines
      // pass a fixed 200.
      DrawContinuum(cam->CamProfile.get(), at, A, 10 * cam->CamProfile->Count(), clRed, true);
    }
    if (cam->PistonType() == model::pistonPlane && NumberedBody(b2))
      DrawVector(cam->GetAnimatedNormal(2), Force, false);
    if (b2) {
      TVector3 r = Placed(b2, Force->GetPoints(2));
      DrawSinglePoint(r, Force, 0, true, clYellow);
    }
  } else if (auto* chain = dynamic_cast<model::TChainGearFrc*>(Data)) {
    for (int k = 1; k <= 2; ++k) DrawVector(chain->GetAnimatedNormal(k), Force, false);
    // The chain needs both bodies, whereas the gear circles after it are drawn in either case.
    if (b1 && b2) {
      chain->RefreshNumeric();
      DrawChain(chain);
    }
    DrawGearCircles(Force, chain, Force, true, 2);
  } else if (auto* gear = dynamic_cast<model::TGearingFRC*>(Data)) {
    for (int k = 1; k <= 2; ++k) DrawVector(gear->GetAnimatedNormal(k), Force, false);
    // Must come before DrawGearCircles, so that the circles are drawn after the radii have been
    // computed.
    gear->ComputeRadii();
    DrawGearCircles(Force, gear, Force, true, 2);
  } else if (auto* rack = dynamic_cast<model::TRackPinionForce*>(Data)) {
    for (int k = 1; k <= 2; ++k) DrawVector(rack->GetAnimatedNormal(k), Force, false);
    if (b1)
      DrawCircle(Placed(b1, Force->GetPoints(1)), Turned(b1, rack->Vectors[1]), rack->nRadius(), Force, true, Force,
                 clRed, 1);
  }
}

// ---------------------------------------------------------------------------
// CAD gears

void TInpAnimationWindow::DrawCadGears(model::TZQMBSObject* Obj) {
  // A cross-cast to an interface: an object that cannot find bodies by part name has no way to
  // place its gears, so it is left at once.
  auto* parts = dynamic_cast<model::ICadPartBodies*>(Obj);
  if (!parts) return;
  for (int i = 0; i < Obj->CadGearList.Count(); ++i) {
    model::TBasicElement* element = Obj->CadGearList[i];
    auto* gear = dynamic_cast<model::ICadGearSketch*>(element);
    // An entry that is no CAD gear, or whose part has no body, ends up with a null body and is
    // skipped, while the rest of the list is still drawn.
    model::TBody* body = gear ? parts->GetBodyForPartName(gear->SketchPartName()) : nullptr;
    if (!body) continue;
    // The circle carries the gear's pick name.
    DrawCircle(Placed(body, gear->GearCentre()), Turned(body, gear->GearNormal()), gear->GearRadius(), element, true,
               element, clRed, 1);
  }
}

}  // namespace zq::views
