/*
 * Fills three sets of model-layer callbacks with lambdas, so that contact and cam code can query
 * pictures through model types alone. Each lambda casts the model pointer it receives down to a
 * graphic type and answers with a neutral value or does nothing when the cast fails. Picture
 * queries look the graphic object up by index in the model's list on every call, so no lambda
 * keeps state.
 */
#include "graphics/ContactDataServices.h"

#include "graphics/ContactSurface.h"
#include "graphics/GraphicObject.h"
#include "model/forces/ContactOther.h"
#include "model/forces/ContactZSurface.h"
#include "model/forces/SpecialForce.h"
#include "model/object/ZQCustomObject.h"

namespace zq::graphics {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// The elements of graphic object GOIndex of the model that pass Test, in
// list order; none when the object does not exist.
template <class TTest>
std::vector<model::TBasicElement*> ElementsOf(model::TZQCustomObject* Model, int32_t GOIndex, TTest Test) {
  std::vector<model::TBasicElement*> list;
  // A null from GetItem also passes through the cast as null, so a missing object and one of
  // another type both give an empty list.
  auto* go = Model ? dynamic_cast<TGraphicObject*>(Model->GOList.GetItem(GOIndex)) : nullptr;
  if (!go) return list;
  for (TGraphicElement* e : go->GEList)
    if (Test(*e)) list.push_back(e);
  return list;
}

}  // namespace

void InstallContactDataServices() {
  model::ZSurfacePictureServices.ElementKind = [](const model::TBasicElement* GE) {
    auto* e = dynamic_cast<const TGraphicElement*>(GE);
    return e ? e->GrElementType() : -1;
  };

  model::ParametricSurfaceServices.Create = [](TObject* OwnerModel, int SFIndex) -> model::TBasicElement* {
    auto* surface = new TSingleParSf(OwnerModel);
    // The constructor takes only the owner, and the surface's element lookups depend on this
    // index.
    surface->SFIndex = SFIndex;
    return surface;
  };
  model::ParametricSurfaceServices.GetIndex = [](const model::TBasicElement* Surface) {
    auto* s = dynamic_cast<const TSingleParSf*>(Surface);
    return s ? s->SFIndex : 0;
  };
  model::ParametricSurfaceServices.SetIndex = [](model::TBasicElement* Surface, int SFIndex) {
    // Spheres already computed stay as they were until RefreshSpheres runs.
    if (auto* s = dynamic_cast<TSingleParSf*>(Surface)) s->SFIndex = SFIndex;
  };
  model::ParametricSurfaceServices.RefreshSpheres = [](model::TBasicElement* Surface) {
    // A grid of 5 by 4 nodes gives 4 * 3 = 12 spheres.
    if (auto* s = dynamic_cast<TSingleParSf*>(Surface)) s->GetSphereArray();
  };
  model::ParametricSurfaceServices.ParametricElements = [](model::TZQCustomObject* Model, int32_t GOIndex) {
    return ElementsOf(Model, GOIndex, [](const TGraphicElement& e) { return e.IsParameric(); });
  };

  model::CamPictureServices.ProfileElements = [](model::TZQCustomObject* Model, int32_t GOIndex) {
    return ElementsOf(Model, GOIndex, [](const TGraphicElement& e) { return e.CanBeProfile(); });
  };
  model::CamPictureServices.PicturePlacement = [](model::TZQCustomObject* Model, int32_t GOIndex, TVector3& Position,
                                                  TMatrix3& Orientation) {
    auto* go = Model ? dynamic_cast<TGraphicObject*>(Model->GOList.GetItem(GOIndex)) : nullptr;
    // Position and Orientation stay untouched here, so the caller must check the result.
    if (!go) return false;
    Position = go->GetgoPosition();
    Orientation = go->GetgoOrientation();
    return true;
  };
  model::CamPictureServices.ProfilePlane = [](const model::TBasicElement* Element, TVector3& Position,
                                              TMatrix3& Orientation) {
    Position = TVector3(0.0);
    Orientation = TMatrix3(1.0);
    if (auto* e = dynamic_cast<const TGraphicElement*>(Element)) e->GetProfileLocalPosition(Position, Orientation);
  };
}

}  // namespace zq::graphics
