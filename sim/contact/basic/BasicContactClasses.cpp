/*
 * Fills an element factory table with functions that turn a contact or cam element of the model
 * into its simulation counterpart. Contacts are looked up by kind, and each creator passes its
 * model element to the new object; the Z-surface creators also hand over the surface number the
 * factory gives them. The ContactData callbacks let the factory read surface data without knowing
 * the model classes.
 */
#include "sim/contact/basic/BasicContactClasses.h"

#include "model/forces/ContactForce.h"
#include "sim/contact/basic/ContactQuantities.h"
#include "model/forces/SpecialForce.h"
#include "sim/contact/basic/SimCam.h"
#include "sim/contact/basic/SimPlaneContacts.h"
#include "sim/contact/basic/SimPointCurveContact.h"
#include "sim/contact/basic/SimZContacts.h"
#include "model/forces/ContactZSurface.h"
#include "sim/core/subsystem/SimSubsystemFactory.h"

namespace zq::sim {

void RegisterBasicContactClasses(TSimElementClasses& Classes) {
  InstallContactQueries();
  // The ContactData callbacks are set only when still empty, so one put in earlier stays in force;
  // the Contact rows below are overwritten without such a test.
  if (!Classes.ContactData.Data)
    Classes.ContactData.Data = [](model::TContFrc& Element) -> TObject* { return Element.CFrcData(); };
  Classes.Contact[model::ckPlaneSphere] = [](model::TContFrc& e, int) -> TSimBasicElement* {
    return new TSimSpherePlaneContact(&e);
  };
  Classes.Contact[model::ckPlaneCircle] = [](model::TContFrc& e, int) -> TSimBasicElement* {
    return new TSimCirclePlaneContact(&e);
  };
  Classes.Contact[model::ckSphereSphere] = [](model::TContFrc& e, int) -> TSimBasicElement* {
    return new TSimSphereSphereContact(&e);
  };
  // The Z-surface kinds tell the factory how their surface is given, so
  // that it numbers the surface functions.
  if (!Classes.ContactData.FunctionDescription)
    Classes.ContactData.FunctionDescription = [](TObject& Data) -> int {
      // An object of another class becomes null in the cast, and a null surface is answered with
      // 0, or with an empty string in ContactFunction.
      auto* s = model::ZSurfaceOf(dynamic_cast<model::TBasicElement*>(&Data));
      return s ? s->FunctionDescription() : 0;
    };
  if (!Classes.ContactData.ContactFunction)
    Classes.ContactData.ContactFunction = [](TObject& Data) -> std::string {
      auto* s = model::ZSurfaceOf(dynamic_cast<model::TBasicElement*>(&Data));
      return s ? s->ContactFunction() : std::string();
    };
  Classes.Contact[model::ckZSphere] = [](model::TContFrc& e, int Surface) -> TSimBasicElement* {
    return new TSimZSphereContact(&e, Surface);
  };
  Classes.Contact[model::ckZCircle] = [](model::TContFrc& e, int Surface) -> TSimBasicElement* {
    return new TSimZCircleContact(&e, Surface);
  };
  Classes.Contact[model::ckPointCurve] = [](model::TContFrc& e, int) -> TSimBasicElement* {
    return new TSimPointCurveContact(&e);
  };
  Classes.PointCurveConstraintJoint = [](TObject& Element) -> TSimCutJoint* {
    // Objects of another class give null, so the caller must be ready for an element without a
    // constraint joint.
    auto* c = dynamic_cast<TSimPointCurveContact*>(&Element);
    return c ? c->ConstraintJoint() : nullptr;
  };
  Classes.SpecialForce[model::sfrcCam] = [](model::TSpecialFrc& e) -> TSimBasicElement* {
    if (e.SFrcType() != model::sfrcCam) return nullptr;
    return new TSimCam(&e);
  };
}

}  // namespace zq::sim
