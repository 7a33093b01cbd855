/*
 * Reads values out of a running simulation: the current value of a variable descriptor, and the
 * force, torque and point of a force element or joint as seen from one of its two bodies. The
 * element routines share one path: a 1-based subsystem number becomes a subsystem, the model
 * element is matched to its simulation counterpart, and the stored result is turned into the
 * wanted axes and given the sign of the chosen side. Failed lookups end in an early return, so
 * what the caller then sees depends on what was cleared before. The last part wires a graph
 * variable's handlers to these accessors, with the simulation's clock as abscissa.
 */
#include "results/VarValues.h"

#include <typeinfo>

#include "results/CustomVariable.h"
#include "results/ForceLookups.h"
#include "results/VectorSetVarInfo.h"

#include "model/elements/BiLinkElement.h"
#include "model/forces/SpecialForce.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "sim/core/MainObject.h"
#include "sim/core/forces/SimLinearForce.h"
#include "sim/core/forces/SimSpring.h"
#include "sim/core/model/RunPasses.h"
#include "sim/core/model/SimAFrc.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/SimJoint.h"
#include "sim/forcelaws/ScalarLawElements.h"
#include "sim/forcelaws/SubsLibraryCalls.h"

namespace zq::results {

namespace {

// Subsystem numbers start at 1. With three subsystems 1 to 3 are found, while 0 and 4 give null,
// which callers must test before use.
sim::TSimSubsystem* Subsystem(int ISubs) {
  return ISubs >= 1 && ISubs <= sim::SimSubsystemCount() ? sim::GetSimSubsystem(ISubs) : nullptr;
}

// The first item of List that stands for Element (the run's lookup table).
template <class T>
T* FindFor(const numerics::TOOList& List, const model::TBasicElement* Element) {
  // The lookup may find nothing or an item of another class. Both end as null, since dynamic_cast
  // passes null through and rejects a foreign type, so callers need just one test.
  sim::TSimBasicElement* s = LookupSimElement(List, Element);
  // The exact class is the common case and needs no walk of the bases.
  if (s && typeid(*s) == typeid(T)) return static_cast<T*>(s);
  return dynamic_cast<T*>(s);
}

// V in the axes of the body (its orientation's rows are its axes).
TVector3 InBodyAxes(const sim::TSimCustomBody* Body, const TVector3& V) { return Body ? Body->GetAi0Body().mul(V) : V; }

// Coordin is indexed from 1 here, so the three components are c[1] to c[3].
TVector3 FromCoordin(const numerics::Coordin& c) { return TVector3(c[1], c[2], c[3]); }

// Point P of body Body of subsystem S in global axes; a body number <= 0 is
// the subsystem's own frame.
TVector3 PlacedPoint(int Body, int S, const TVector3& P, sim::TSimSubsystem& Ss) {
  // The subsystem's frame is applied as rotation first, then shift. P must therefore be given in
  // the subsystem's own axes when there is no body.
  if (Body <= 0) return Ss.ssPosition + Ss.ssOrientation.mul(P);
  return sim::GetPoint(Body, S, P);
}

// The joint point of joint Index from the subsystem's equations.
TVector3 JointPoint(sim::TSimSubsystem& Ss, int Index, int ISubs) {
  // The result is a point in body 1's frame: the callers pass it on to PlacedPoint together with
  // jBody1 to get global coordinates.
  numerics::Coordin p{};
  sim::SubsJointPtCalc(p, Ss.xss[1], Ss.xss[2], Index, ISubs);
  return FromCoordin(p);
}

// Element Index (1-based) of a kind of the subsystem's model; nullptr
// outside the model's elements of that kind.
model::TBasicElement* ElementOf(sim::TSimSubsystem& Ss, numerics::TElementType Kind, int Index) {
  return LookupInputElement(Ss, Kind, Index);
}

// The element belongs to a rail vehicle of a train model.
bool InRailVehicleOfATrain(sim::TSimSubsystem& Ss, const model::TBasicElement& Element) {
  // The model being simulated decides whether this is a train; the subsystem's owner is asked only
  // when that object is missing or of another class.
  auto* main = dynamic_cast<model::TZQMBSObject*>(sim::SimulationModelObject);
  if (!main) main = Ss.Owner;
  return main && main->IsTrain() && Element.ElOwner() && Element.ElOwner()->InternalType() == model::itRailVehicle;
}

// Force, torque, point and signs of the linear and spring elements.
template <class T>
void TwoSided(T& F, int Side, TVector3& Force, TVector3& Torque, TVector3& Point, TVector3& RefForce) {
  // Force and RefForce must hold the body-2 values on entry, because side 1 is made by negating
  // them in place. A stored force of (0, 0, 100) stays so on side 2 and becomes (0, 0, -100) on
  // side 1. Torque is not negated, since each side has a moment entry of its own.
  if (Side == 1) {
    Point = F.GlobalPoints[1];
    RefForce = -RefForce;
    Force = -Force;
    Torque = InBodyAxes(F.SimBody1, F.Moments[1]);
  } else {
    Point = F.GlobalPoints[2];
    Torque = InBodyAxes(F.SimBody2, F.Moments[2]);
  }
}

// List picks the spring or the air spring list of the subsystem, so both kinds share this code.
// All four outputs are cleared before the first lookup, so a missing or disabled element reads as
// zero.
void SpringLike(const numerics::TOOList& (*List)(sim::TSimSubsystem&), model::TBasicElement* Element, int ISubs,
                int Side, int Component, TVector3& Force, TVector3& Torque, TVector3& Point, TVector3& RefForce) {
  Force = Torque = Point = RefForce = TVector3(0.0);
  sim::TSimSubsystem* ss = Subsystem(ISubs);
  if (!ss) return;
  auto* f = FindFor<sim::TSimSpring>(List(*ss), Element);
  if (!f || !f->Enabled()) return;
  Force = f->Force;
  RefForce = f->sForce0;
  // Side plays no part for this component: the return comes before TwoSided, so the force gets no
  // side sign and Torque and Point stay at the zeros set above.
  if (Component == 5) {
    // Body 1's orientation turned back: its axes to global ones.
    if (f->SimBody1) Force = f->SimBody1->GetAi0Body().T_mul(Force);
    return;
  }
  TwoSided(*f, Side, Force, Torque, Point, RefForce);
}

}  // namespace

// ------------------------------------------------------------- accessors

std::function<double(int Number)> BallastFigure;

// The descriptor is asked first in every case that passes the null and Ignored test, even if its
// kind replaces the number afterwards. Vector and Point therefore still come from GetVarValue when
// the value itself is overridden.
double SafeGetVarValue(TVariableInfo* Info, Coordin& Vector, Coordin& Point) {
  Vector = {0, 0, 0};
  Point = {0, 0, 0};
  if (!Info || Info->Ignored) return 0;
  double value = Info->GetVarValue(Vector, Point);
  // The kind rules apply only to a descriptor tied to an existing subsystem. With v_isubs 0, a
  // variable of a fixed value kind returns what GetVarValue gave, not v_value.
  if (Info->v_isubs >= 1 && Info->v_isubs <= sim::SimSubsystemCount()) {
    if (Info->v_type == FixedValueKind) value = Info->v_value;
    // Kind 1000 is a figure of the run's ballast layer, when there is one;
    // otherwise it keeps its own value.
    if (Info->v_type == BallastStatisticKind && BallastFigure) value = BallastFigure(Info->v_nr);
    if (Info->v_type == BoundProviderKind) value = sim::GlobalParameterValue;
  }
  return value;
}

// Only null is screened here; an ignored descriptor is still asked for its vector, unlike in
// SafeGetVarValue.
void SafeGetVectValue(TVariableInfo* Info, Coordin& Vector, Coordin& Point) {
  Vector = {0, 0, 0};
  Point = {0, 0, 0};
  if (Info) Info->GetVectValue(Vector, Point);
}

double GetVarValueOnly(TVariableInfo* Info) {
  Coordin v, p;
  return Info ? SafeGetVarValue(Info, v, p) : 0;
}

// A null Info needs no test of its own, as dynamic_cast turns it into null and the function then
// returns an empty pointer.
std::unique_ptr<sim::TFixedVectorList> SafeGetSetOfVectorValue(TVariableInfo* Info) {
  if (auto* set = dynamic_cast<TVectorSetVarInfo*>(Info)) return set->GetSetOfVectorValue();
  return nullptr;
}

bool GetVarOutputFormat(TVariableInfo* Info, bool& Parameter1, bool& Parameter2) {
  if (Info) Info->GetOutputFormat(Parameter1, Parameter2);
  return true;
}

// ---------------------------------------------------------- force elements

void GetBFrcVectors(int Index, int ISubs, int Side, TVector3& Force, TVector3& Point, double& Value, double& Coord,
                    double& Rate) {
  // Clearing comes before the lookups so that each early return below leaves zeros and not the
  // figures of an earlier call.
  Force = Point = TVector3(0.0);
  Value = Coord = Rate = 0;
  sim::TSimSubsystem* ss = Subsystem(ISubs);
  model::TBasicElement* element = ss ? ElementOf(*ss, numerics::etBFrc, Index) : nullptr;
  auto* f = element ? FindFor<sim::TSimBipolarFrc>(ss->BipolarFrcList, element) : nullptr;
  if (!f || !f->Enabled()) return;
  Force = f->Force;
  Coord = f->x_;
  Rate = f->v_;
  // The stored global point serves as the default; the rail vehicle branch below recomputes it
  // from the body's local point.
  Point = f->GlobalPoints[Side == 1 ? 1 : 2];
  if (InRailVehicleOfATrain(*ss, *element)) {
    // On the acting body: its point now, the force in its axes.
    const sim::TSimCustomBody* body = Side == 1 ? f->SimBody1 : f->SimBody2;
    if (body) {
      body->GetBodyPoint(f->LocalPoints[Side == 1 ? 1 : 2], Point, 0, false);
      Force = InBodyAxes(body, Force);
    }
  }
  // Force and Value take opposite signs. With a stored Value of 500, side 1 reports 500 and the
  // negated force, any other side reports -500 and the force as stored. The flip may follow the
  // turn into body axes because negation and rotation can be swapped.
  if (Side == 1) {
    Force = -Force;
    Value = f->Value;
  } else {
    Value = -f->Value;
  }
}

// Without a second body the local point is returned unchanged, which makes it the global point of
// a torque that acts on the base.
TVector3 GetTorquePoint(const sim::TSimForce& Torque) {
  TVector3 p = Torque.LocalPoints[2];
  if (Torque.SimBody2) Torque.SimBody2->GetBodyPoint(Torque.LocalPoints[2], p, 0, false);
  return p;
}

void GetSTrqVectors(int Index, int ISubs, int Side, TVector3& Torque, TVector3& Point, double& Value, double& Coord,
                    double& Rate) {
  sim::TSimSubsystem* ss = Subsystem(ISubs);
  model::TBasicElement* element = ss ? ElementOf(*ss, numerics::etSTrq, Index) : nullptr;
  auto* t = element ? FindFor<sim::TSimScalarTrq>(ss->ScalarTqrList, element) : nullptr;
  // This return precedes the first write to an output, so callers that need zeros for a missing
  // torque must set them beforehand.
  if (!t) return;
  // The torque keeps its body-2 moment in that body's axes already when
  // body 2 is a body; on the base it is global.
  Torque = t->Moments[2];
  Coord = t->x_;
  Rate = t->v_;
  Point = GetTorquePoint(*t);
  // The sign rule matches GetBFrcVectors: side 1 negates the vector and keeps the scalar, any
  // other side does the reverse.
  if (Side == 1) {
    Torque = -Torque;
    Value = t->Value;
  } else {
    Value = -t->Value;
  }
}

void GetSFrcVectors(int Index, int ISubs, int Side, int Quantity, TVector3& Vector, TVector3& Point) {
  Vector = TVector3(0.0);
  sim::TSimSubsystem* ss = Subsystem(ISubs);
  // The cast gives null for an element of another class as well as for a missing one, and both
  // leave Vector zero and Point as passed in.
  auto* element = ss ? dynamic_cast<model::TSpecialFrc*>(ElementOf(*ss, numerics::etSFrc, Index)) : nullptr;
  if (!element) return;
  try {
    // Results are gathered in local copies and handed over only at the end. A return or an
    // exception in the switch therefore cannot leave a new vector paired with an old point.
    // Because p starts as the caller's Point, a rack, which sets no point, hands that value back.
    TVector3 v(0.0), p = Point;
    sim::TSimForce* f = nullptr;
    switch (element->SFrcType()) {
      case model::sfrcGearing:
      case model::sfrcRack:
      case model::sfrcChainGear:
        f = FindFor<sim::TSimForce>(ss->GearingList, element);
        if (!f) return;
        v = f->Force;
        // A gear pair and a chain's first side act at the first point; the
        // rack's contact point belongs to its own element.
        if (element->SFrcType() != model::sfrcRack) p = f->GlobalPoints[1];
        if (element->SFrcType() == model::sfrcChainGear && Side != 1) p = f->GlobalPoints[2];
        break;
      case model::sfrcBushing:
        f = FindFor<sim::TSimForce>(ss->BushingList, element);
        // Quantity 0 is the force and 1 the moment; other numbers leave the cleared vector.
        if (!f || (Quantity != 0 && Quantity != 1)) return;
        // The moment is turned into body 2's axes only when body 2 is a real body. On the base it
        // stays as stored.
        v = Quantity == 0 ? f->Force : (f->ibody2 > 0 ? InBodyAxes(f->SimBody2, f->Moments[2]) : f->Moments[2]);
        p = f->GlobalPoints[2];
        break;
      default:
        // Springs and air springs have routines of their own; combined
        // friction and cams give nothing until their elements run.
        return;
    }
    // The flip covers forces and moments alike. For a bushing and a gear pair the point stays the
    // same on both sides, so only the sign tells them apart.
    if (Side == 1) v = -v;
    Vector = v;
    Point = p;
  } catch (const EFatalError&) {
    // Fatal errors go on to the caller and must be caught there; the handler below ends the
    // others.
    throw;
  } catch (...) {
    // The outputs stay as they stand.
  }
}

void GetLFrcVectors(model::TBasicElement* Element, int ISubs, int Side, TVector3& Force, TVector3& Torque,
                    TVector3& Point, TVector3& RefForce, TVector3& LinearDeformation, TVector3& AngularDeformation) {
  // RefForce and both deformations are not cleared here. They are written only once the element is
  // found, so otherwise they hold what the caller passed in.
  Force = Torque = Point = TVector3(0.0);
  sim::TSimSubsystem* ss = Subsystem(ISubs);
  if (!ss) return;
  auto* f = FindFor<sim::TSimLFrc>(ss->LinearFrcList, Element);
  if (!f) return;
  Force = f->Force;
  RefForce = f->sForce0;
  LinearDeformation = f->dR_V;
  AngularDeformation = f->dPI_Omega;
  // This must follow the assignments of Force and RefForce, which it negates for side 1. The
  // deformations are the same for both sides.
  TwoSided(*f, Side, Force, Torque, Point, RefForce);
}

void GetSpringVectors(model::TBasicElement* Element, int ISubs, int Side, int Component, TVector3& Force,
                      TVector3& Torque, TVector3& Point, TVector3& RefForce) {
  // The lambda captures nothing, so it converts to the plain function pointer that SpringLike
  // takes, and it returns a reference so that the list is not copied.
  SpringLike([](sim::TSimSubsystem& s) -> const numerics::TOOList& { return s.SpringList; }, Element, ISubs, Side,
             Component, Force, Torque, Point, RefForce);
}

void GetAirSpringVectors(model::TBasicElement* Element, int ISubs, int Side, int Component, TVector3& Force,
                         TVector3& Torque, TVector3& Point, TVector3& RefForce) {
  SpringLike([](sim::TSimSubsystem& s) -> const numerics::TOOList& { return s.AirSpringList; }, Element, ISubs,
             Side, Component, Force, Torque, Point, RefForce);
}

void GetAFrcVectors(model::TBasicElement* Element, int ISubs, int Side, int Quantity, TVector3& Vector,
                    TVector3& Point) {
  sim::TSimSubsystem* ss = Subsystem(ISubs);
  sim::TSimAFrc* f = nullptr;
  // The element's direct link to its simulation object is tried first and works without a valid
  // subsystem; the list search is the fallback.
  if (Element && Element->SimulationElement) f = dynamic_cast<sim::TSimAFrc*>(Element->SimulationElement);
  if (!f && ss) f = FindFor<sim::TSimAFrc>(ss->SimAFrcList, Element);
  if (f) {
    // InBodyAxes leaves the moment as it stands when there is no second body. The point is the
    // body-2 point for both sides.
    Vector = Quantity == 1 ? InBodyAxes(f->SimBody2, f->Moments[2]) : f->Force;
    Point = f->GlobalPoints[2];
  }
  if (Side == 1) Vector = -Vector;
}

// ------------------------------------------------------------------ joints

void GetJointReactionVectors(int Index, int ISubs, int Side, bool Torque, TVector3& Vector, TVector3& Point) {
  sim::TSimSubsystem* ss = Subsystem(ISubs);
  // Index counts from 1 and the list from 0, so joint 1 is item 0. Both counts are checked because
  // the model's joint count and the filled list are separate figures. A return here leaves both
  // outputs untouched.
  if (!ss || Index < 1 || Index > ss->JointCount() || Index > ss->SimJointList.Count()) return;
  sim::TSimJoint* j = ss->SimJointList.Get(Index - 1);
  if (!j || !j->jdata || !j->jdata->Connected()) return;
  Vector = Torque ? j->jMoment : j->jForce;
  // Joints of types 5 and 6 have a separate point on each body, so the side selects it. Other
  // types use one common point, taken from the equations and placed through body 1.
  if (j->sJointType == 5 || j->sJointType == 6) {
    if (Side == 1)
      Point = PlacedPoint(j->jBody1, j->Subs1(), j->jdata->GetPoints(1), *ss);
    else
      Point = PlacedPoint(j->jBody2, j->Subs2(), j->jdata->GetPoints(2), *ss);
    // The stored moment belongs to the point on body 1. Moving it to the point on body 2 adds the
    // lever arm crossed with the force: an arm of (0, 0, 2) and a force of (10, 0, 0) add (0, 20,
    // 0). This has to come before the sign changes below, as it uses the unsigned jForce.
    if (j->sJointType == 6 && Side != 1 && Torque) {
      const TVector3 p1 = PlacedPoint(j->jBody1, j->Subs1(), j->jdata->GetPoints(1), *ss);
      Vector = Vector + ((p1 - Point) ^ j->jForce);
    }
  } else {
    Point = PlacedPoint(j->jBody1, j->Subs1(), JointPoint(*ss, Index, ISubs), *ss);
  }
  if (Side != 1) Vector = -Vector;
  // The two sign changes are independent and cancel each other: side 2 of a joint with negative
  // jDirection reports the stored sign again.
  if (j->jDirection < 0) Vector = -Vector;
}

void GetJointForceVectors(int Index, int ISubs, int Side, bool Torque, TVector3& Vector, TVector3& Point) {
  sim::TSimSubsystem* ss = Subsystem(ISubs);
  if (!ss || Index < 1 || Index > ss->JointCount() || Index > ss->SimJointList.Count()) return;
  sim::TSimJoint* j = ss->SimJointList.Get(Index - 1);
  if (!j || !j->jdata || !j->jdata->Connected()) return;
  TVector3 F, M;
  // The force law has two sources. With numeric equations the joint data must be told to compute
  // before its force and moment are read, or they would be those of an earlier call; otherwise the
  // subsystem's own routine fills them.
  if (ss->NumericEquations()) {
    j->jdata->ComputeJointForces();
    F = j->jdata->jointForce;
    M = j->jdata->jointMoment;
  } else {
    numerics::Coordin f{}, t{};
    sim::SubsSingleJointFrc(f, t, ss->xss[1], ss->xss[2], Index, ISubs);
    F = FromCoordin(f);
    M = FromCoordin(t);
  }
  // The joint point is kept in body 1's frame because it is needed twice: placed globally as
  // Point, and as the arm of the moment.
  const TVector3 r = JointPoint(*ss, Index, ISubs);
  Point = PlacedPoint(j->jBody1, j->Subs1(), r, *ss);
  numerics::TMatrix3 A(1.0);
  sim::GetAi0(j->jBody1, j->Subs1(), A);
  // A's rows are body 1's axes: its transpose in the routine's terms.
  const TVector3 f1 = A.mul(F);
  Vector = Torque ? (f1 ^ A.mul(r)) + A.mul(M) : f1;
  if (Side != 1) Vector = -Vector;
}

}  // namespace zq::results

// ------------------------------------------------------- graph variables

namespace zq::results {

// Each handler checks its data object at call time. An object that is missing or no descriptor
// gives a neutral answer (zero, false, an empty string) or leaves things unchanged, so handlers
// may be called on a variable without data.
void SetBasicVarEvents(TObject*, TCustomVariable& Variable) {
  // The handlers answer for the data object they are given, so that copies
  // of them (Assign) answer for the copy's own.
  auto info = [](TObject* Data) { return dynamic_cast<TVariableInfo*>(Data); };
  TCustomVariable* v = &Variable;
  // Y is the variable's value at the moment of the call and X the simulation time, or 0 while no
  // main object exists.
  v->fOnAddXY = [info](TObject* Data, double& X, double& Y) {
    Coordin vec, pt;
    Y = SafeGetVarValue(info(Data), vec, pt);
    X = sim::MainObject ? sim::MainObject->GetMOTime() : 0.0;
  };
  // The copy belongs to the caller; null means the source was no descriptor.
  v->fOnAssign = [info](TObject* Source, int Index) -> std::unique_ptr<TObject> {
    if (TVariableInfo* i = info(Source)) return i->MakeInfoCopy(Index);
    return nullptr;
  };
  v->fChangeAbscissaName = [info](TObject* Data, const std::string& Name) {
    if (TVariableInfo* i = info(Data)) i->v_AbscissaName = Name;
  };
  // The filter is copied only when Data is a descriptor and Sender a graph variable. The switch
  // and both limits are taken over together.
  v->fChangeFilter = [info](TObject* Data, TObject* Sender) {
    auto* s = dynamic_cast<TCustomVariable*>(Sender);
    if (TVariableInfo* i = info(Data); i && s) {
      i->v_UseFilter = s->UseFilter();
      i->v_Filter_Min = s->Filter_Min();
      i->v_Filter_Max = s->Filter_Max();
    }
  };
  v->fOnFileMode = [info](TObject* Data) { return info(Data) && info(Data)->v_FileMode; };
  v->fSetFileMode = [info](TObject* Data, bool Value) {
    if (TVariableInfo* i = info(Data)) i->v_FileMode = Value;
  };
  // Without a descriptor the variable may still be dropped on graph windows.
  v->fOnGetAvailDropTargets = [info](TObject* Data, TAvailDropTarget& Targets) {
    Targets = info(Data) ? info(Data)->AvailDropTargets() : DropSet({dtGRAPHIC_WINDOW});
  };
  v->fOnGetComment = [info](TObject* Data) { return info(Data) ? info(Data)->v_comment : std::string(); };
  v->fOnGetName = [info](TObject* Data) { return info(Data) ? info(Data)->v_ident : std::string(); };
  v->fOnGetAbscissaName = [info](TObject* Data) { return info(Data) ? info(Data)->v_AbscissaName : std::string(); };
  // The count is the number of entries in v_Files, not of points in the curve.
  v->fOnGetCount = [info](TObject* Data) { return info(Data) ? int(info(Data)->v_Files.size()) : 0; };
  v->fOnGetValues = [info](TObject* Data, TSingleArray& X, TSingleArray& Y) {
    if (TVariableInfo* i = info(Data)) i->ReadDataFromFile(X, Y);
  };
  v->fOnSaveData = [info](TObject* Data, TStringList& Lines, int SpaceCount) {
    if (TVariableInfo* i = info(Data)) {
      // The indentation is set for this one Save and then put back: a descriptor at level 2 saved
      // with 6 is at 2 again afterwards.
      const int32_t level = i->SpaceCount;
      i->SpaceCount = SpaceCount;
      i->Save(Lines);
      i->SpaceCount = level;
    }
  };
  v->fOnGetUnitsString = [info](TObject* Data) { return info(Data) ? info(Data)->ShortUnitCaption() : std::string(); };
  v->fOnHistogramMode = [info](TObject* Data) { return info(Data) && info(Data)->DefaultHistogramMode; };
  // This reads the same clock as fOnAddXY and needs no data object.
  v->fOnGetT = [] { return sim::MainObject ? sim::MainObject->GetMOTime() : 0.0; };
}

}  // namespace zq::results
