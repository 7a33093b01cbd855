#include "sim/contact/basic/BasicContactClasses.h"

#include "model/forces/ContactForce.h"
#include "sim/contact/basic/ContactQuantities.h"
#include "model/forces/SpecialForce.h"
#include "sim/contact/basic/SimCam.h"
#include "sim/contact/basic/SimPlaneContacts.h"
#include "sim/contact/basic/SimPointCurveContact.h"
#include "sim/core/subsystem/SimSubsystemFactory.h"

namespace zq::sim {

void RegisterBasicContactClasses(TSimElementClasses& Classes) {
  InstallContactQueries();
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
  Classes.Contact[model::ckPointCurve] = [](model::TContFrc& e, int) -> TSimBasicElement* {
    return new TSimPointCurveContact(&e);
  };
  Classes.PointCurveConstraintJoint = [](TObject& Element) -> TSimCutJoint* {
    auto* c = dynamic_cast<TSimPointCurveContact*>(&Element);
    return c ? c->ConstraintJoint() : nullptr;
  };
  Classes.SpecialForce[model::sfrcCam] = [](model::TSpecialFrc& e) -> TSimBasicElement* {
    if (e.SFrcType() != model::sfrcCam) return nullptr;
    return new TSimCam(&e);
  };
}

}  // namespace zq::sim
