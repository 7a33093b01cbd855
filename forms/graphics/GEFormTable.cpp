// The sub-forms of the graphic element kinds that this folder holds; the
// forms of the other kinds (polygon, parametric and Z-surfaces, profiled
// bodies, imported meshes) take their places where they are built.

#include "forms/graphics/GORefForms.h"
#include "forms/graphics/GrEForm.h"
#include "forms/graphics/PrimitiveForms.h"
#include "graphics/GraphicElement.h"

namespace zq::forms {

namespace {

template <class T>
TDataFormFactory FormOf() {
  return [](ui::TComponent* Owner) -> TDataForm* { return new T(Owner); };
}

}  // namespace

TGEFormFactories& GEFormFactories() {
  using graphics::TGrElementKind;
  static TGEFormFactories table = [] {
    TGEFormFactories t;
    t[TGrElementKind::ELLIPSE] = FormOf<TEllForm>();
    t[TGrElementKind::BAR] = FormOf<TBoxForm>();
    t[TGrElementKind::SPRING] = FormOf<TSprForm>();
    t[TGrElementKind::ELLIPSOID] = FormOf<TEldForm>();
    t[TGrElementKind::CYLINDER] = FormOf<TCylForm>();
    t[TGrElementKind::SPRING3D] = FormOf<TSpringGEForm>();
    t[TGrElementKind::LINK] = FormOf<TGeLinkForm>();
    t[TGrElementKind::PLATE] = FormOf<TGEPlateForm>();
    t[TGrElementKind::GO] = FormOf<TGeGoForm>();
    return t;
  }();
  return table;
}

}  // namespace zq::forms
