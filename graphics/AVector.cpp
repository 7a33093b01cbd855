/*
 * Stores a vector's colour, then copies it into the materials of its arrow picture's elements, if
 * there is one.
 */
#include "graphics/AVector.h"

#include "graphics/GraphicObject.h"

namespace zq::graphics {

void TAVector::SetColor(uint32_t Value) {
  fColor = Value;
  if (!GO) return;
  for (TGraphicElement* E : GO->GEList) {
    E->Material.Diffuse = ColorToGLColor(Value);
    E->Material.Specular = ColorToGLColor(Value);
    E->Material.Emission = ColorToGLColor(0);
    E->Material.Shininess = 255;
  }
}

}  // namespace zq::graphics
