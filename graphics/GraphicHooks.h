#pragma once
// The hooks of the graphics unit and those of the model layer that it
// fills (InstallModelGraphicObjects, InitArrowObjects), listed by name for
// the check of the program's start-up (platform/rtl/HookTable.h): a hook
// added here without an installer fails that check. OwnerDestroyGO stays
// empty on purpose (GraphicObject.h says why).

#include "graphics/GraphicObject.h"
#include "graphics/ProfiledBodies.h"
#include "model/bodies/Body.h"
#include "model/bodies/RigidBodyData.h"
#include "model/elements/VectorPictures.h"
#include "model/object/ZQCustomObject.h"

namespace zq::graphics {

struct TGraphicHooks {
  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("OwnerGraphicObjectAt", OwnerGraphicObjectAt);
    Visit("OwnerDestroyGO", OwnerDestroyGO);
    Visit("OwnerIsSymbolic", OwnerIsSymbolic);
    Visit("ProfiledLimitReport", ProfiledLimitReport);
    Visit("model::OwnerPictureInertia", model::OwnerPictureInertia);
    Visit("model::OwnerPictureSphere", model::OwnerPictureSphere);
    Visit("model::OwnerPictureContactCheck", model::OwnerPictureContactCheck);
    Visit("model::OwnerPictureNearestPoint", model::OwnerPictureNearestPoint);
    Visit("model::ReadGraphicElementsFromText", model::ReadGraphicElementsFromText);
    Visit("model::VectorArrowPicture", model::VectorArrowPicture);
  }
};

}  // namespace zq::graphics
