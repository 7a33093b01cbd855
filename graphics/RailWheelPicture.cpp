// What the rail wheelset reads of its picture's elements: their primitive
// and the texts of the parameters it keeps in step with its dimensions.

#include "graphics/GraphicElement.h"
#include "model/object/RailWheel.h"
#include "platform/rtl/Numbers.h"

namespace zq::graphics {

void InstallRailWheelPictureServices() {
  model::RailWheelPictureServices.ElementKind = [](const model::TBasicElement* GE) {
    auto* e = dynamic_cast<const TGraphicElement*>(GE);
    return e ? e->GrElementType() : -1;
  };
  model::RailWheelPictureServices.ParameterText = [](const model::TBasicElement* GE,
                                                     const std::string& Key) -> std::string {
    auto* e = dynamic_cast<const TGraphicElement*>(GE);
    if (!e) return {};
    if (Key == "p1y") return e->ElementPosition ? e->ElementPosition->ro1[2] : std::string();
    if (auto* r = std::get_if<ICylRec>(&e->inpelem)) {
      if (Key == "h") return r->h;
      if (Key == "r1") return r->r1;
      if (Key == "r2") return r->r2;
    }
    if (auto* r = std::get_if<IprfRec>(&e->inpelem))
      if (Key == "pscaley") return FloatToStr(r->ProfileScaleY);
    return {};
  };
}

}  // namespace zq::graphics
