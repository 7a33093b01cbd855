// The element factory of a simulation subsystem: the simulation elements of
// the input subsystem's force, contact, joint and variable elements, created
// by kind into the typed lists in the order of the force passes.

#include "sim/core/subsystem/SimSubsystemFactory.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "curves/Interpolation.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/elements/DyxInp.h"
#include "model/elements/ModelVariables.h"
#include "model/forces/ForceElements.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/joints/MateJoint.h"
#include "model/joints/RodJoint.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Strings.h"
#include "sim/contact/basic/BasicContactClasses.h"
#include "sim/contact/pointsets/PointSetClasses.h"
#include "sim/contact/parametric/ParametricContactClasses.h"
#include "sim/contact/pointsets/CircleCylinderClasses.h"
#include "sim/core/forces/ForceElementClasses.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimCutGearing.h"
#include "sim/core/joints/SimCutGeneralized.h"
#include "sim/core/joints/SimCutPointPoint.h"
#include "sim/core/joints/SimCutRod.h"
#include "sim/core/joints/SimMate.h"
#include "sim/core/model/ElementBodies.h"
#include "sim/core/model/SimAFrc.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimDiff.h"
#include "sim/core/tree/SimQuaternion.h"
#include "sim/forcelaws/ComboFriction.h"
#include "sim/forcelaws/GearPairs.h"
#include "sim/forcelaws/ScalarLawElements.h"

namespace zq::sim {

namespace {

// The mate data of an input mate joint as the simulation's mate reads them.
TMateData MateDataOf(model::TJoint& Joint) {
  TMateData d;
  if (auto* m = dynamic_cast<model::TMateJoint*>(Joint.JointData())) {
    d.fMateType = m->MateType();
    d.Kinds = {m->GetManifoldType(1), m->GetManifoldType(2)};
    d.JointVectors = m->JointVectors;
    d.nMateParam = m->nMateParam;
    d.NumericMateData = m->NumericMateData;
  }
  return d;
}

// A scalar-law element resolves its two bodies like any two-body element.
void BindScalarLawBodies(TSimBipolarFrc& e) {
  auto* link = dynamic_cast<model::TBiLinkElement*>(e.Parent);
  if (!link) return;
  e.SimBody1 = ResolveSimBody(link->Body1(), e.isubsParent, e.ibody1, e.isubs1);
  e.SimBody2 = link->Body2() == model::ExternalBody ? nullptr
                                                     : ResolveSimBody(link->Body2(), e.isubsParent, e.ibody2, e.isubs2);
  // On a flexible body's input body the element loads the flexible body.
  e.SimBody1 = LoadedBody(e.SimBody1, e.isubs1);
  e.SimBody2 = LoadedBody(e.SimBody2, e.isubs2);
}

TSimElementClasses DefaultClasses() {
  TSimElementClasses t;
  t.BipolarForce = [](model::TBFrc& e) -> TSimCustomScalarFrc* {
    auto* f = new TSimBipolarFrc(&e);
    BindScalarLawBodies(*f);
    return f;
  };
  t.ScalarTorque = [](model::TSTrq& e) -> TSimCustomScalarFrc* {
    auto* f = new TSimScalarTrq(&e);
    BindScalarLawBodies(*f);
    return f;
  };
  t.JointForce = [](model::TJoint& e) -> TSimCustomScalarFrc* { return new TSimJointFrc(&e); };
  for (int k = 0; k <= 3; ++k)
    t.CutJoint[size_t(k)] = [](model::TJoint& e, TSimJoint&) -> TSimCutJoint* { return new TSimCutGeneralized(&e); };
  t.CutJoint[4] = [](model::TJoint& e, TSimJoint&) -> TSimCutJoint* { return new TSimCutPointPoint(&e); };
  t.CutJoint[5] = [](model::TJoint& e, TSimJoint&) -> TSimCutJoint* { return new TSimCutRod(&e); };
  t.CutJoint[6] = [](model::TJoint& e, TSimJoint&) -> TSimCutJoint* { return new TSimMate(MateDataOf(e), &e); };
  t.CutJoint[7] = [](model::TJoint& e, TSimJoint&) -> TSimCutJoint* { return new TSimConVel(&e); };
  // The force elements of sim/core/forces.
  TForceElementConstructors forces = RegisterForceElementClasses();
  t.LinearForce = forces.LinearForce;
  t.SpecialForce[model::sfrcSpring] = forces.Spring;
  t.SpecialForce[model::sfrcGearing] = NewSimGearPair;
  t.SpecialForce[model::sfrcRack] = NewSimGearPair;
  t.SpecialForce[model::sfrcChainGear] = NewSimGearPair;
  t.GearCutJoint = GearCutJointOf;
  t.SpecialForce[model::sfrcBushing] = forces.Bushing;
  t.SpecialForce[model::sfrcComboFriction] = NewSimComboFriction;
  t.ExternalForce = forces.ExternalForce;
  t.AppliedForce = [](model::TAFrc& e, int i) -> TSimBasicElement* { return NewSimAFrc(e, i); };
  t.DiffVariable = [](model::TZQVariable& v, int i) -> TSimBasicElement* { return new TSimDiff(&v, i); };
  // The contacts of sim/contact/basic.
  RegisterBasicContactClasses(t);
  // The point-set contacts of sim/contact/pointsets.
  RegisterPointSetClasses(t);
  // The parametric-surface contact of sim/contact/parametric.
  RegisterParametricContactClasses(t);
  RegisterCircleCylinderContactClass(t);
  // The classes still to come take their slot here, one line each, e.g.
  //   t.AppliedForce = [](model::TAFrc& e, int i) -> TSimBasicElement* { ... ForceIndex = i ... };
  return t;
}

// The enumeration of the factory: the owner's elements of a kind together
// with those of the sub-models it includes.
std::vector<TObject*> ElementsOfKind(model::TZQMBSObject* Owner, numerics::TElementType Kind) {
  return Owner ? Owner->ElementsOf(Kind, false) : std::vector<TObject*>();
}

// The model variables of the owner and of the sub-models it includes.
void AppendVariables(model::TZQMBSObject* Model, std::vector<model::TZQVariable*>& Out, int Depth = 0) {
  if (!Model || Depth > 100) return;
  model::TModelVariables& vars = Model->ModelVariables();
  for (int i = 0; i < vars.Count(); ++i)
    if (vars[i]) Out.push_back(vars[i]);
  for (model::TSubsystem* s : Model->SubsList) {
    auto* m = dynamic_cast<model::TZQMBSObject*>(s->fSubSystem);
    if (m && m != Model && !model::IsSeparateSubsystemType(s->fSubsType)) AppendVariables(m, Out, Depth + 1);
  }
}

bool SecondBodyExternal(const model::TBiLinkElement& e) { return e.Body2() == model::ExternalBody; }

// The input joint of a simulation joint: the one it was made for, else
// the joint at the same place in the enumeration.
model::TJoint* InputJointOf(const TSimJoint& J, const std::vector<TObject*>& Joints, int Index) {
  if (J.jdata) return J.jdata;
  if (auto* j = dynamic_cast<model::TJoint*>(J.Parent)) return j;
  return Index >= 0 && Index < int(Joints.size()) ? dynamic_cast<model::TJoint*>(Joints[size_t(Index)]) : nullptr;
}

// The global simulation index of the top model object of a body; Own for
// "Base0" and for bodies outside any model.
int SubsystemOfBody(model::TBody* Body, int Own) {
  if (!Body || Body == model::Base0Body) return Own;
  model::TZQCustomObject* owner = Body->ElOwner();
  if (!owner) return Own;
  model::TZQCustomObject* top = owner->MainOwner() ? owner->MainOwner() : owner;
  return top->SimGlobalIndex();
}

// The transformations of a generalized joint in the order its freedoms are
// counted: as listed, reversed for a negative direction.
std::vector<model::TET*> OrderedTransformations(model::TJoint& Joint) {
  std::vector<model::TET*> ets;
  model::TGeneralizedJoint* g = Joint.GeneralizedData();
  if (!g) return ets;
  for (model::TET* et : g->ETList) ets.push_back(et);
  if (Joint.direction < 0) std::reverse(ets.begin(), ets.end());
  return ets;
}

bool IsGeneralizedKind(int Kind) { return Kind >= 0 && Kind <= 3; }

}  // namespace

TSimElementClasses& SimElementClasses() {
  static TSimElementClasses t = DefaultClasses();
  return t;
}

int SpecialForceListIndex(int Kind) {
  switch (Kind) {
    case model::sfrcGearing:
    case model::sfrcChainGear:
    case model::sfrcRack: return 0;
    case model::sfrcSpring: return 1;
    case model::sfrcAirSpring: return 2;
    case model::sfrcComboFriction: return 8;
    case model::sfrcCam: return 10;
    case model::sfrcBushing: return 16;
    default: return -1;
  }
}

int ContactListIndex(int Kind) {
  switch (Kind) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
    case 8: return 3;
    case 7: return 4;
    case 0:
    case 4:
    case 9: return 6;
    case 11: return 7;
    default: return -1;
  }
}

void TSimSubsystem::CalcCounts() {
  if (!Owner) return;
  const int nj = Owner->ElementCount(numerics::etJoint, false, true);
  const int nb = Owner->ElementCount(numerics::etBody, false, true);
  int size = 0, cut = 0, constraints = 0;
  for (int i = 0; i < nj; ++i) {
    auto* j = dynamic_cast<model::TJoint*>(Owner->GetElement(i, numerics::etJoint, false));
    if (!j) continue;
    if (j->CutJoint()) {
      cut += j->gen_var;
      constraints += j->n_cnstr;
    } else {
      size += j->gen_var;
    }
  }
  SetTreeCounts(nj, nb, size, size + cut, constraints, fFictCount);
}

void TSimSubsystem::Init() {
  // 1. The general preparation.
  TSimGeneralSubsystem::Init();
  TSimElementClasses& classes = SimElementClasses();
  model::TZQMBSObject* owner = Owner;
  auto list = [this](int Index) -> numerics::TOOList* {
    return Index >= 0 && Index < int(SimForceList.size()) ? SimForceList[size_t(Index)] : nullptr;
  };

  // 2. Variables computed by their own expression get their fast parser.
  std::vector<model::TZQVariable*> variables;
  AppendVariables(owner, variables);
  for (model::TZQVariable* v : variables)
    if (!v->ExtCompute && !v->EvaluatorList) v->InitRapidParser();

  // 3. Special forces.
  for (TObject* o : ElementsOfKind(owner, numerics::etSFrc)) {
    auto* e = dynamic_cast<model::TSpecialFrc*>(o);
    if (!e || SecondBodyExternal(*e)) continue;
    const int kind = int(e->SFrcType());
    numerics::TOOList* target = list(SpecialForceListIndex(kind));
    if (!target || kind <= 0 || kind >= SpecialForceKindCount || !classes.SpecialForce[size_t(kind)]) continue;
    TSimBasicElement* s = classes.SpecialForce[size_t(kind)](*e);
    if (!s) continue;
    target->Add(s);
    if (kind == model::sfrcBushing) s->Init();
  }

  // 4. Contacts, with the numbers of their surface functions.
  SurfaceFunctionCount = 0;
  ContactFunctionNames.clear();
  const TContactDataAccess& access = classes.ContactData;
  auto description = [&](TObject& d) { return access.FunctionDescription ? access.FunctionDescription(d) : 0; };
  for (TObject* o : ElementsOfKind(owner, numerics::etCFrc)) {
    auto* e = dynamic_cast<model::TContFrc*>(o);
    if (!e) continue;
    TObject* data = access.Data ? access.Data(*e) : nullptr;
    const int kind = e->GetElementType();
    if (SecondBodyExternal(*e)) {
      // A skipped surface of the equations library keeps its number.
      if (data && (kind == 4 || kind == 5 || kind == 6) && description(*data) == -9) ++SurfaceFunctionCount;
      continue;
    }
    if (!data) continue;
    int surface = 0;
    if (kind == 4 || kind == 5 || kind == 6) {
      if (description(*data) == 8) {
        const std::string name = UpperCase(Trim(access.ContactFunction ? access.ContactFunction(*data) : ""));
        auto known = std::find_if(ContactFunctionNames.begin(), ContactFunctionNames.end(),
                                  [&](const auto& entry) { return entry.first == name; });
        if (known != ContactFunctionNames.end()) {
          surface = known->second;
        } else {
          surface = ++SurfaceFunctionCount;
          ContactFunctionNames.emplace_back(name, surface);
        }
      } else {
        surface = ++SurfaceFunctionCount;
      }
    }
    numerics::TOOList* target = list(ContactListIndex(kind));
    if (!target || kind < 0 || kind >= ContactKindCount || !classes.Contact[size_t(kind)]) continue;
    if (TSimBasicElement* s = classes.Contact[size_t(kind)](*e, surface)) {
      target->Add(s);
      // Points on a cylinder are listed by the model object as well.
      if (kind == 9 && MainObject) MainObject->PointsCylinderList.push_back(s);
    }
  }

  // 5. Linear forces.
  for (TObject* o : ElementsOfKind(owner, numerics::etLFrc)) {
    auto* e = dynamic_cast<model::TLFrc*>(o);
    if (!e || !e->Connected() || !classes.LinearForce) continue;
    if (TSimBasicElement* s = classes.LinearForce(*e)) LinearFrcList.Add(s);
  }

  // 6. Applied forces, numbered by their place in the enumeration.
  {
    const std::vector<TObject*> forces = ElementsOfKind(owner, numerics::etAFrc);
    for (int i = 0; i < int(forces.size()); ++i) {
      auto* e = dynamic_cast<model::TAFrc*>(forces[size_t(i)]);
      if (!e || !e->Connected() || !classes.AppliedForce) continue;
      if (TSimBasicElement* s = classes.AppliedForce(*e, i + 1)) SimAFrcList.Add(s);
    }
  }

  // 7. Elements joined to the External body: an external force only where
  // a class is given.
  if (classes.ExternalForce) {
    int n = 0;
    for (TObject* o : ElementsOfKind(owner, numerics::etExternal))
      if (auto* e = dynamic_cast<model::TBasicElement*>(o))
        if (TSimBasicElement* s = classes.ExternalForce(*e, ++n)) ExtFrcList.Add(s);
  }

  // 8. Bipolar forces, then scalar torques, each with its law.
  auto addScalar = [&](TSimCustomScalarFrc* s, model::TScalarForce* law, numerics::TOOList& target) {
    if (!s) return;
    target.Add(s);
    s->SetForceType(law ? law->ForceType() : model::sftNone);
    s->AddDiffFrc(DiffFrcList);
  };
  for (TObject* o : ElementsOfKind(owner, numerics::etBFrc)) {
    auto* e = dynamic_cast<model::TBFrc*>(o);
    if (!e || e->Is<model::TSTrq>() || SecondBodyExternal(*e) || !classes.BipolarForce) continue;
    addScalar(classes.BipolarForce(*e), e->BipolarForce, BipolarFrcList);
  }
  for (TObject* o : ElementsOfKind(owner, numerics::etSTrq)) {
    auto* e = dynamic_cast<model::TSTrq*>(o);
    if (!e || SecondBodyExternal(*e) || !classes.ScalarTorque) continue;
    addScalar(classes.ScalarTorque(*e), e->BipolarForce, ScalarTqrList);
  }

  // 9. Joint forces on the freedoms of generalized joints.
  const std::vector<TObject*> joints = ElementsOfKind(owner, numerics::etJoint);
  for (int position = 0; position < int(joints.size()); ++position) {
    auto* joint = dynamic_cast<model::TJoint*>(joints[size_t(position)]);
    if (!joint || !IsGeneralizedKind(joint->GetElementType()) || !joint->GeneralizedData()) continue;
    int f = 0, n = 0;
    for (model::TET* et : OrderedTransformations(*joint)) {
      if (!et->Enabled() || !et->Data() || !model::IsVariableETKind(et->ETType())) continue;
      ++f;
      model::TETtvrv* dof = et->TvRv();
      if (!dof || !dof->jointForce || !dof->jointForce->Force() || !classes.JointForce) continue;
      TSimCustomScalarFrc* s = classes.JointForce(*joint);
      if (!s) continue;
      s->FrcParent = dof->jointForce->Force();
      if (auto* jf = dynamic_cast<TSimJointFrc*>(s); jf && fNumericEquations) jf->ET = dof;
      ++n;
      s->ElementIndex = fNumericEquations ? f : 10000000 * f + 1000 * position + 11000 + n;
      JointFrcList.Add(s);
      s->SetForceType(dof->jointForce->ForceType());
      s->AddDiffFrc(DiffFrcList);
    }
  }

  // 10. Time functions of the joints' driven coordinates.
  auto prepare = [&](model::TTimeFunction& tf, TObject* Data, bool SetFileFunction) {
    switch (tf.TimeFunctionType()) {
      case model::tfFile:
        if (std::unique_ptr<curves::TInterpolationFunction> table = tf.LoadFileTable()) {
          if (SetFileFunction) tf.FileFunction = table.get();
          tFileFuncList.push_back(table.get());
          FileFunctions.push_back(std::move(table));
        }
        break;
      case model::tfCurve:
        tf.Curve.HiddenParent = &tf;
        tFileFuncList.push_back(&tf.Curve);
        if (tf.AsVelocity) TimeCurvesAsVelList.push_back(&tf);
        break;
      case model::tfExpression:
      case model::tfSchedule:
      case model::tfLight: tFileFuncList.push_back(Data); break;
      default: break;
    }
  };
  for (TObject* o : joints) {
    auto* joint = dynamic_cast<model::TJoint*>(o);
    if (!joint || SecondBodyExternal(*joint)) continue;
    if (IsGeneralizedKind(joint->GetElementType()) && joint->GeneralizedData()) {
      for (model::TET* et : OrderedTransformations(*joint))
        if (model::IsTimeETKind(et->ETType()))
          if (model::TETttrt* driven = et->TtRt(); driven && driven->TimeFunction)
            prepare(*driven->TimeFunction, driven, true);
    } else if (joint->GetElementType() == model::jtRod) {
      if (auto* rod = dynamic_cast<model::TRodJoint*>(joint->JointData()); rod && rod->TimeFunction)
        prepare(*rod->TimeFunction, rod, fNumericEquations);
    }
  }

  // 11. Cut joints and Euler parameters.
  // Each joint's jSubs1/jSubs2 (swapped for a negative direction), its cut
  // joint (SimCutJoint) and a free joint's Euler parameters (Quaternion).
  for (TSimJoint* J : SimJointList) {
    J->SimCutJoint = nullptr;
    J->Quaternion = nullptr;
  }
  for (int i = 1; i <= std::min(fJointCount, SimJointList.Count()); ++i) {
    TSimJoint* J = SimJointList.Get(i - 1);
    model::TJoint* input = InputJointOf(*J, joints, i - 1);
    if (!input || !input->Connected()) continue;
    J->jSubs1 = SubsystemOfBody(input->Body1(), ssIndex);
    J->jSubs2 = SubsystemOfBody(input->Body2(), ssIndex);
    if (J->jDirection < 0) std::swap(J->jSubs1, J->jSubs2);
    if (J->sJointCut) {
      const int kind = J->sJointType;
      if (kind < 0 || kind >= CutJointKindCount || !classes.CutJoint[size_t(kind)]) continue;
      TSimCutJoint* cut = classes.CutJoint[size_t(kind)](*input, *J);
      if (!cut) continue;
      CutJointList.Add(cut);
      cut->SetSimJoint(J);
      J->SimCutJoint = cut;
      (J->sExtJoint ? ExternalCutIndex : InternalCutIndex).push_back(CutJointList.Count() - 1);
    } else if (J->sJointType == model::jtFictitious) {
      auto* q = new TSimQuaternion();
      // The four Euler parameters are the joint's last four coordinates.
      q->iquater = J->sCoorIndex + J->fsNDOF - 4;
      QuaternionList.Add(q);
      J->Quaternion = q;
    }
  }

  // 12. The Z-parametric graphic elements take their surface function from
  // the equations library, numbered by name in order of first appearance.
  SurfaceFunctionNames.clear();
  for (TObject* o : ElementsOfKind(owner, numerics::etGO)) {
    auto* go = dynamic_cast<graphics::TGraphicObject*>(o);
    if (!go) continue;
    for (graphics::TGraphicElement* ge : go->GEList) {
      if (!ge || ge->GrElementType() != graphics::TGrElementKind::ZPARAMETRICAL) continue;
      auto* z = std::get_if<graphics::IZParRec>(&ge->inpelem);
      if (!z) continue;
      z->fSubs = owner->SimLocalIndex();
      z->FunctionCalc = ssAllProc.DoZSurface;
      auto known = std::find_if(SurfaceFunctionNames.begin(), SurfaceFunctionNames.end(),
                                [&](const std::string& n) { return AnsiSameText(n, z->FunctionName); });
      z->fIndex = int32_t(known - SurfaceFunctionNames.begin());
      if (known == SurfaceFunctionNames.end()) SurfaceFunctionNames.push_back(z->FunctionName);
    }
  }

  // 13. The state variables of the force laws follow the equations.
  int r = 0;
  for (TObject* o : DiffFrcList)
    if (auto* law = dynamic_cast<TDiffScalarFrc*>(o)) {
      law->CoordIndex = fSizeCount + r + 1;
      r += law->nEquations;
    }
  NDiffFrcVars = r;

  // 14. The model variables; the differential ones take the next states.
  SimVarList.clear();
  for (model::TZQVariable* v : variables) {
    SimVarList.push_back(v);
    v->GetExpressionType();
    if (!v->Diff() || !classes.DiffVariable) continue;
    if (TSimBasicElement* d = classes.DiffVariable(*v, fSizeCount + r + 1)) {
      DiffVarList.Add(d);
      ++r;
    }
  }

  // 15. The state variables become auxiliary variables of the subsystem.
  SetNAuxVariables(r);
  CountForceConstraints();
}

void TSimSubsystem::CountForceConstraints() {
  const TSimElementClasses& classes = SimElementClasses();
  int internal = 0, external = 0, gears = 0;
  for (TObject* o : GearingList) {
    auto* e = dynamic_cast<TSimBiLinkElement*>(o);
    if (!e || !e->Enabled()) continue;
    if (e->Internal()) {
      ++internal;
      ++gears;
    } else {
      ++external;
    }
  }
  for (TObject* o : PointCurveList) {
    auto* e = dynamic_cast<TSimBiLinkElement*>(o);
    if (!e || !e->Enabled() || !classes.PointCurveConstraintJoint || !classes.PointCurveConstraintJoint(*o)) continue;
    ++(e->Internal() ? internal : external);
  }
  IntForceConstraintCount = internal;
  ExtForceConstraintCount = external;
  EnabledInternalGearingCount = gears;
}

void TSimSubsystem::DestroyElements() {
  // The run's radians of the variable rotations go back to degrees.
  if (JointAnglesInRadians) {
    for (TSimJoint* J : SimJointList) {
      model::TJoint* input = J->jdata ? J->jdata : dynamic_cast<model::TJoint*>(J->Parent);
      model::TGeneralizedJoint* g = input ? input->GeneralizedData() : nullptr;
      if (!g) continue;
      for (model::TET* et : g->ETList)
        if (et->Enabled() && et->ETType() == model::etRV && et->General()) et->General()->lCoord0 *= 180.0 / M_PI;
    }
    JointAnglesInRadians = false;
  }
  // The gear pairs' and point-curve contacts' cut joints are theirs.
  RemoveCutGearing();
  // The model object forgets this subsystem's points-on-cylinder contacts.
  if (MainObject) {
    auto& cylinders = MainObject->PointsCylinderList;
    cylinders.erase(std::remove_if(cylinders.begin(), cylinders.end(),
                                   [this](TObject* o) { return PointsPlaneList.IndexOf(o) >= 0; }),
                    cylinders.end());
  }
  // Only the interpolation functions belong to the list.
  tFileFuncList.clear();
  FileFunctions.clear();
}

// ---------------------------------------------------------------- gearing cut joints

namespace {

bool IsInternal(TObject& Element) {
  auto* e = dynamic_cast<TSimBiLinkElement*>(&Element);
  return !e || e->Internal();
}

}  // namespace

void TSimSubsystem::AddCutGearing() {
  const TSimElementClasses& classes = SimElementClasses();
  auto add = [this](TObject& Element, TSimCutJoint* Cut) {
    if (!Cut || CutJointList.IndexOf(Cut) >= 0) return;
    CutJointList.Add(Cut);
    Cut->JointIndex = CutJointList.Count() - 1;
    (IsInternal(Element) ? InternalCutIndex : ExternalCutIndex).push_back(CutJointList.Count() - 1);
  };
  if (classes.GearCutJoint)
    for (TObject* o : GearingList) add(*o, classes.GearCutJoint(*o));
  if (classes.PointCurveConstraintJoint)
    for (TObject* o : PointCurveList) {
      auto* e = dynamic_cast<TSimBiLinkElement*>(o);
      if (e && !e->Enabled()) continue;
      add(*o, classes.PointCurveConstraintJoint(*o));
    }
}

void TSimSubsystem::RemoveCutGearing() {
  const TSimElementClasses& classes = SimElementClasses();
  // They were added last: each takes the last entry of its index array.
  auto remove = [this](TObject& Element, TSimCutJoint* Cut) {
    if (!Cut || CutJointList.IndexOf(Cut) < 0) return;
    CutJointList.Extract(Cut);
    std::vector<int>& index = IsInternal(Element) ? InternalCutIndex : ExternalCutIndex;
    if (!index.empty()) index.pop_back();
  };
  if (classes.GearCutJoint)
    for (TObject* o : GearingList) remove(*o, classes.GearCutJoint(*o));
  if (classes.PointCurveConstraintJoint)
    for (TObject* o : PointCurveList) remove(*o, classes.PointCurveConstraintJoint(*o));
}

}  // namespace zq::sim
