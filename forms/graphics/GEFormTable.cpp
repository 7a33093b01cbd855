// The sub-forms of the graphic element kinds; a kind without one shows an
// empty parameter page.

#include "forms/graphics/ASCForm.h"
#include "forms/graphics/GORefForms.h"
#include "forms/graphics/GrEForm.h"
#include "forms/graphics/ParametricForms.h"
#include "forms/graphics/PolyForm.h"
#include "forms/graphics/ProfileForm.h"
#include "forms/graphics/PrimitiveForms.h"
#include "graphics/GraphicElement.h"

namespace zq::forms {

namespace {

// Makes the factory for form class T. No form is built here; each call of the returned function
// creates a new T that gets the caller's component as its owner.
template <class T>
TDataFormFactory FormOf() {
  return [](ui::TComponent* Owner) -> TDataForm* { return new T(Owner); };
}

}  // namespace

TGEFormFactories& GEFormFactories() {
  using graphics::TGrElementKind;
  // The table is filled on the first call and lives until the program ends. Callers get a
  // reference to that one table, so a change made through it is seen by later callers. A kind that
  // needs a parameter page must have its entry here, for example LINK, whose entry creates a
  // TGeLinkForm.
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
    t[TGrElementKind::POLYGON] = FormOf<TPolyForm>();
    t[TGrElementKind::PROFILED] = FormOf<TProfileForm>();
    t[TGrElementKind::ASC] = FormOf<TASCForm>();
    t[TGrElementKind::PARAMETRICAL] = FormOf<TParGEForm>();
    t[TGrElementKind::ZPARAMETRICAL] = FormOf<TZGoParForm>();
    return t;
  }();
  return table;
}

}  // namespace zq::forms
