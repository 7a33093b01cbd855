/*
 * Fills the two hooks through which the force elements make and change their spring picture. One
 * appends a graphic object with a single SPRING3D element to the model and returns its index; the
 * other takes that index back and writes new dimensions into the element.
 */
#include "graphics/SpringPictures.h"

#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/forces/LinearForce.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Numbers.h"

namespace zq::graphics {

void InstallSpringPictures() {
  model::SpringPictureServices.CreateSpringPicture = [](model::TZQCustomObject* Model) -> int32_t {
    if (!Model) return -1;
    auto* go = new TGraphicObject(Model);
    auto* spring = new TGraphicElement(Model);
    spring->SetGrElementType(TGrElementKind::SPRING3D);
    go->GEList.Add(spring);
    Model->GOList.Add(go);
    // The object was appended last, so its index is the count less one.
    return Model->GOList.Count() - 1;
  };
  model::SpringPictureServices.SetSpringPicture = [](model::TZQCustomObject* Model, int32_t GOIndex, double Radius,
                                                     double WireDiameter, int32_t Coils) {
    auto* go = Model ? dynamic_cast<TGraphicObject*>(Model->GOList.GetItem(GOIndex)) : nullptr;
    if (!go || go->GEList.Count() == 0) return false;
    TGraphicElement* spring = go->GEList[0];
    auto* data = std::get_if<ISpr3DRec>(&spring->inpelem);
    // The kind and the record held by the variant must both be a spring's before anything is
    // written.
    if (spring->GrElementType() != TGrElementKind::SPRING3D || !data) return false;
    data->r = FloatToStr(Radius);
    data->d = FloatToStr(WireDiameter);
    data->ncoil = Coils;
    return true;
  };
}

}  // namespace zq::graphics
