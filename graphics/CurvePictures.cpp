/*
 * Supplies the pictures that space curves ask for and detaches graphic elements from a curve that
 * goes away. The two setting hooks empty the graphic object they are given, fill it with new red
 * wired elements and refresh it, so a second call replaces the picture instead of adding to it.
 * InstallCurvePictures has to run before a curve uses the hooks.
 */
#include "graphics/CurvePictures.h"

#include <variant>

#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/elements/SpaceCurve.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Numbers.h"

namespace zq::graphics {

using numerics::TVector3;

namespace {

// Red lines: diffuse red, no specular, emissive or ambient part, shininess
// 255, opaque.
void Paint(TGraphicElement& E, int32_t Width) {
  E.SetMaterial(255, 0, 0, 0, 255, 100);
  E.SetGWired(true);
  E.SetWired(true);
  E.LineWidth = Width;
}

std::string Number(double v) { return FloatToStrGeneral(v, 15); }

// Gives null for an object of another class, and the hooks then return without drawing.
TGraphicObject* Emptied(model::TModelGraphicObject& GO) {
  auto* go = dynamic_cast<TGraphicObject*>(&GO);
  if (go) go->GEList.Clear();
  return go;
}

}  // namespace

void InstallCurvePictures() {
  model::CurvePictures.Create = [](model::TZQCustomObject* Owner) -> model::TModelGraphicObject* {
    auto* go = new TGraphicObject(Owner);
    go->IncludedInFullView = false;
    return go;
  };
  model::CurvePictures.SetLine = [](model::TModelGraphicObject& GO, const std::vector<TVector3>& Points) {
    TGraphicObject* go = Emptied(GO);
    if (!go) return;
    auto* e = new TGraphicElement(go->GetElOwner());
    e->SetGrElementType(TGrElementKind::POLYGON);
    Paint(*e, 2);
    auto& rec = std::get<IPolyRec>(e->inpelem);
    rec.PointList.clear();
    // Vectors count from 1, and the record keeps coordinates as text, here with up to 15
    // significant digits.
    for (const TVector3& p : Points) rec.PointList.push_back(TPolyPoint{{Number(p[1]), Number(p[2]), Number(p[3])}});
    go->GEList.Add(e);
    go->Refresh();
  };
  model::CurvePictures.SetRings = [](model::TModelGraphicObject& GO, const std::vector<model::TCurveRing>& Rings) {
    TGraphicObject* go = Emptied(GO);
    if (!go) return;
    for (const model::TCurveRing& ring : Rings) {
      auto* e = new TGraphicElement(go->GetElOwner());
      e->SetGrElementType(TGrElementKind::ELLIPSE);
      Paint(*e, 1);
      auto& rec = std::get<IEllRec>(e->inpelem);
      // Equal half-axes turn the ellipse into a circle.
      rec.a = rec.b = Number(ring.Radius);
      rec.fill = 0;
      rec.n = 20;
      e->ElementPosition->SetMode(model::spDirect);
      e->ElementPosition->SetOrientation(ring.Orientation);
      e->ElementPosition->SetPosition(ring.Position);
      go->GEList.Add(e);
    }
    go->Refresh();
  };
}

// Compares addresses only, so the curve itself is not read. Clearing the pointer keeps a profiled
// element from referring to a deleted curve.
void TGraphicObject::OnDeleteCurve(TObject* Curve) {
  for (TGraphicElement* e : GEList)
    if (auto* r = std::get_if<IprfRec>(&e->inpelem); r && static_cast<TObject*>(r->Curve) == Curve) {
      r->Curve = nullptr;
      e->SetModified(true);
    }
}

}  // namespace zq::graphics
