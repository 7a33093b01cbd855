#pragma once
// The classes the element factory of a simulation subsystem (TSimSubsystem::
// Init) creates, one constructor per kind of input element.
//
// Every slot creates the simulation element of one kind for its input
// element; an empty slot, or a slot that returns null, creates nothing,
// exactly as for an input element that does not qualify. The classes of
// the simulation put their constructors into SimElementClasses() (one line
// each, see SimSubsystemFactory.cpp); tests may replace a slot and put it
// back.

#include <array>
#include <functional>
#include <string>

#include "platform/rtl/Object.h"

namespace zq::model {
class TAFrc;
class TBasicElement;
class TBFrc;
class TContFrc;
class TJoint;
class TLFrc;
class TSpecialFrc;
class TSTrq;
class TZQVariable;
}  // namespace zq::model

namespace zq::sim {

class TSimBasicElement;
class TSimCustomScalarFrc;
class TSimCutJoint;
class TSimJoint;

// The number of special-force kinds (0 sfrcNone .. 8 sfrcAirSpring) and of
// contact kinds (0 .. 11).
constexpr int SpecialForceKindCount = 9;
constexpr int ContactKindCount = 12;
// Cut joints by the simulation joint's kind: 0 to 3 generalized, 4 point
// to point, 5 rod, 6 mate, 7 constant velocity.
constexpr int CutJointKindCount = 8;

// What the factory reads of a contact element's data; the contacts' data
// classes fill it. Without Data every contact counts as one without data.
struct TContactDataAccess {
  // The element's contact data; null when it has none.
  std::function<TObject*(model::TContFrc& Element)> Data;
  // How the data describe the surface: 8 an external function named by
  // ContactFunction, -9 a surface of the equations library; any other value
  // an own surface.
  std::function<int(TObject& Data)> FunctionDescription;
  std::function<std::string(TObject& Data)> ContactFunction;
};

struct TSimElementClasses {
  // Special forces by kind (slot 0, no kind, stays empty). The created
  // element's list follows its kind: 1, 2, 6 gearings, 3 combined friction,
  // 4 cams, 5 springs, 7 bushings, 8 air springs. The factory runs Init of a
  // new bushing; the combined-friction slot gives its element the force
  // type of the data's friction law itself.
  std::array<std::function<TSimBasicElement*(model::TSpecialFrc& Element)>, SpecialForceKindCount> SpecialForce;
  // Contacts by contact kind; SurfaceIndex is the surface-function number
  // of kinds 4, 5 and 6 (0 for the others). Kinds 0, 4, 9 go to the
  // point-set list, 7 to the point-curve list, 11 to the parallel solver's
  // list, the others to the sphere-plane list.
  std::array<std::function<TSimBasicElement*(model::TContFrc& Element, int SurfaceIndex)>, ContactKindCount> Contact;
  TContactDataAccess ContactData;
  std::function<TSimBasicElement*(model::TLFrc& Element)> LinearForce;
  // ForceIndex: the element's position in the enumeration of applied
  // forces, from 1.
  std::function<TSimBasicElement*(model::TAFrc& Element, int ForceIndex)> AppliedForce;
  // Elements joined to the External body; ExtFrcIndex counts them from 1.
  // Left empty: no external force is created for them.
  std::function<TSimBasicElement*(model::TBasicElement& Element, int ExtFrcIndex)> ExternalForce;
  // Scalar-law elements; the factory gives them their law and registers
  // their state variables.
  std::function<TSimCustomScalarFrc*(model::TBFrc& Element)> BipolarForce;
  std::function<TSimCustomScalarFrc*(model::TSTrq& Element)> ScalarTorque;
  std::function<TSimCustomScalarFrc*(model::TJoint& Element)> JointForce;
  // Cut joints by kind, for the input joint and its simulation joint.
  std::array<std::function<TSimCutJoint*(model::TJoint& Element, TSimJoint& Joint)>, CutJointKindCount> CutJoint;
  // The cut joint a gear pair and a point-curve contact own (null when
  // none), for AddCutGearing/RemoveCutGearing of the subsystem.
  std::function<TSimCutJoint*(TObject& Element)> GearCutJoint;
  std::function<TSimCutJoint*(TObject& Element)> PointCurveConstraintJoint;
  // Recomputes the plane of a point-set contact (an element of a
  // PointsPlaneList) that is a close contact, at the current positions.
  std::function<void(TObject& Element)> PointSetCloseContact;
  // The differential model variables, with their coordinate index.
  std::function<TSimBasicElement*(model::TZQVariable& Variable, int CoordIndex)> DiffVariable;
};

// The table the factory creates from; filled with the classes that exist.
TSimElementClasses& SimElementClasses();

// The list of a special-force kind and of a contact kind, as positions in
// SimForceList (0-based); -1 for a kind that has none.
int SpecialForceListIndex(int Kind);
int ContactListIndex(int Kind);

}  // namespace zq::sim
