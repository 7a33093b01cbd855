#include "graphics/ContactDataServices.h"

#include "graphics/ContactSurface.h"
#include "graphics/GraphicObject.h"
#include "model/forces/ContactOther.h"
#include "model/forces/ContactZSurface.h"
#include "model/object/ZQCustomObject.h"

namespace zq::graphics {

void InstallContactDataServices() {
  model::ZSurfacePictureServices.ElementKind = [](const model::TBasicElement* GE) {
    auto* e = dynamic_cast<const TGraphicElement*>(GE);
    return e ? e->GrElementType() : -1;
  };

  model::ParametricSurfaceServices.Create = [](TObject* OwnerModel, int SFIndex) -> model::TBasicElement* {
    auto* surface = new TSingleParSf(OwnerModel);
    surface->SFIndex = SFIndex;
    return surface;
  };
  model::ParametricSurfaceServices.GetIndex = [](const model::TBasicElement* Surface) {
    auto* s = dynamic_cast<const TSingleParSf*>(Surface);
    return s ? s->SFIndex : 0;
  };
  model::ParametricSurfaceServices.SetIndex = [](model::TBasicElement* Surface, int SFIndex) {
    if (auto* s = dynamic_cast<TSingleParSf*>(Surface)) s->SFIndex = SFIndex;
  };
  model::ParametricSurfaceServices.RefreshSpheres = [](model::TBasicElement* Surface) {
    if (auto* s = dynamic_cast<TSingleParSf*>(Surface)) s->GetSphereArray();
  };
  model::ParametricSurfaceServices.ParametricElements = [](model::TZQCustomObject* Model, int32_t GOIndex) {
    std::vector<model::TBasicElement*> list;
    auto* go = Model ? dynamic_cast<TGraphicObject*>(Model->GOList.GetItem(GOIndex)) : nullptr;
    if (!go) return list;
    for (TGraphicElement* e : go->GEList)
      if (e->IsParameric()) list.push_back(e);
    return list;
  };
}

}  // namespace zq::graphics
