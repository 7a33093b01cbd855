#include "sim/parallel/PZQObject.h"

#include <algorithm>
#include <exception>
#include <unordered_map>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "model/bodies/Body.h"
#include "model/joints/Joint.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/parallel/WorkerGain.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/SimJoint.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLawElements.h"
#include "sim/parallel/PBody.h"
#include "sim/parallel/PForce.h"
#include "sim/parallel/PInertElement.h"
#include "sim/parallel/PJoint.h"
#include "sim/parallel/PPointPlaneContact.h"
#include "sim/parallel/PReducedBody.h"
#include "sim/parallel/PSymbolic.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/contact/pointsets/SimContPlanePoint.h"

namespace zq::sim {

TPJointMaker PJointMaker = MakePJoint;

namespace {

// The text of a localised string with its %s argument.
std::string WithArgument(int Number, const std::string& Argument) {
  std::string text = base::LocalisedStrings(Number);
  const size_t at = text.find("%s");
  return at == std::string::npos ? text + " " + Argument : text.replace(at, 2, Argument);
}

// A planar contact without a plane normal is left out, with a warning.
void RefuseContact(const TPForce& Contact) {
  base::ShowProgramMessage(WithArgument(3404, Contact.PParentName()), base::mtWarning, {base::mbOK}, 0, false);
}

template <class L, class E>
bool RemoveFrom(L& List, E* Element) {
  const auto it = std::find(List.begin(), List.end(), Element);
  if (it == List.end()) return false;
  List.erase(it);
  return true;
}

}  // namespace

std::unordered_set<const model::TJoint*> PFixingJoints() {
  std::unordered_set<const model::TJoint*> fixing;
  for (int k = 0; MainObject && k < MainObject->BodyCount(); ++k) {
    const auto* rb = dynamic_cast<const TSimRigidBody*>(MainObject->GetSimBody(k));
    const model::TBody* input = rb ? rb->ParentBody : nullptr;
    if (!input || !input->IsFixedTo()) continue;
    if (const auto* j = dynamic_cast<const model::TJoint*>(input->AdjustedJoint)) fixing.insert(j);
  }
  return fixing;
}

bool PJointNeedsElement(TSimJoint& Joint, bool Model3D, const std::unordered_set<const model::TJoint*>& Fixing) {
  model::TJoint* J = Joint.jdata;
  if (!J) return false;
  const int ndof = J->NDOF();
  const bool forces = J->SingleJointForceList && J->SingleJointForceList->Count() > 0;
  if (!Model3D) return ndof != 3 || forces;
  if (Fixing.count(J)) return false;
  return !((ndof == 6 || ndof == 7) && !forces);
}

TPZQObject::TPZQObject(bool aModel3D) : Model3D(aModel3D) {}

TPZQObject::~TPZQObject() {
  StopWorkers();
  ForgetWorkerGain(this);
}

std::unique_ptr<TPZQObject> TPZQObject::Create(bool aModel3D) {
  auto m = std::make_unique<TPZQObject>(aModel3D);
  m->Calls.push_back(aModel3D ? "Create 3D" : "Create");
  m->pTreeInfo = GetTreeInfo(1);
  if (!MainObject) return m;
  if (aModel3D)
    for (int s = 1; s <= SimSubsystemCount(); ++s) {
      TSimSubsystem* ss = GetSimSubsystem(s);
      if (!ss) continue;
      if (ss->SymbolicParallel() && !m->ParallelForcesOnly()) m->CreateSymbolicSubsystems(s);
      if (ss->NAuxVariables() > 0) {
        auto* d = m->Own(new TPDiffEquations(ss, m.get()));
        m->PDiffList.push_back(d);
        m->PCoorElemList.push_back(d);
      }
    }
  for (TPCustomInertElement* e : m->PSymbolicSubsystem) {
    m->PBodyList.push_back(e);
    m->PCoorElemList.push_back(e);
  }
  // Bodies, each inside its own guard: a body whose element cannot be made
  // is left out, with a warning naming it.
  for (int b = 0; b < MainObject->BodyCount(); ++b) {
    auto* sb = dynamic_cast<TSimRigidBody*>(MainObject->GetSimBody(b));
    if (!sb) continue;
    const model::TBody* input = sb->ParentBody;
    try {
      if (input && input->BodyType() != model::bdGeneral && input->BodyType() != model::bdRWRight) continue;
      if (m->BodyInSymbolicSubsystem(sb)) continue;
      if (input && input->IsFixedTo()) {
        TSimRigidBody* parent = nullptr;
        for (int k = 0; k < MainObject->BodyCount() && !parent; ++k)
          if (auto* p = dynamic_cast<TSimRigidBody*>(MainObject->GetSimBody(k)); p && p->ParentBody == input->IsFixedTo())
            parent = p;
        auto* f = m->Own(new TPFixedBody(sb, parent, m.get()));
        f->iBody = b;
        m->PFixedBodyList.push_back(f);
        m->PFullBodyList.push_back(f);
        continue;
      }
      TPCustomBody* e = nullptr;
      if (!aModel3D) {
        e = new TP2DBody(sb, m.get());
      } else if (MainObject->BodyIsRWTrackBody(sb)) {
        e = new TP2DRailBody(sb, m.get());
      } else if (input && input->BodyType() == model::bdRWRight) {
        auto* c = new TP6CoordBody(sb, m.get());
        c->SetAngleOrientationType(4);
        e = c;
      } else if (input && input->ParkPJointType() != 0) {
        auto* c = new TP6CoordBody(sb, m.get());
        c->SetAngleOrientationType(input->ParkPJointType() - 1);
        e = c;
      } else {
        e = new TPBody(sb, m.get());
      }
      m->Own(e);
      e->iBody = b;
      m->PBodyList.push_back(e);
      m->PCoorElemList.push_back(e);
      m->PFullBodyList.push_back(e);
    } catch (const std::exception&) {
      const std::string name = input ? input->GetFullName() : std::to_string(b + 1);
      base::ShowProgramMessage(WithArgument(3401, name), base::mtWarning, {base::mbOK}, 0, false);
    }
  }
  // Joints through the kind table.
  const auto fixing = PFixingJoints();
  for (int j = 0; j < MainObject->JointCount(); ++j) {
    TSimJoint* sj = MainObject->GetSimJoint(j);
    if (!sj || m->JointInSymbolicSubsystem(sj) || !PJointNeedsElement(*sj, aModel3D, fixing)) continue;
    TPForce* e = PJointMaker ? PJointMaker(*sj, *m) : nullptr;
    if (!e) continue;
    m->Own(e);
    m->PJointList.push_back(e);
    m->PForceList.push_back(e);
    if (dynamic_cast<TPRotationalJoint*>(e)) m->PRotationalJointList.push_back(e);
  }
  // Forces, list kind by list kind, every subsystem in turn.
  enum TKind { kBipolar, kTorque, kLinear, kContact, kJointForce, kPointsPlane };
  struct TListKind {
    numerics::TOOList TSimSubsystem::*List;
    TKind Kind;
    bool Planar;
  };
  static const TListKind Kinds[] = {
      {&TSimSubsystem::BipolarFrcList, kBipolar, true}, {&TSimSubsystem::ScalarTqrList, kTorque, true},
      {&TSimSubsystem::LinearFrcList, kLinear, true},   {&TSimSubsystem::BushingList, kLinear, true},
      {&TSimSubsystem::SimAFrcList, kLinear, true},     {&TSimSubsystem::SpringList, kLinear, true},
      {&TSimSubsystem::AirSpringList, kLinear, false},  {&TSimSubsystem::GearingList, kLinear, true},
      {&TSimSubsystem::PointsPlaneList, kPointsPlane, false}, {&TSimSubsystem::CamList, kLinear, false},        {&TSimSubsystem::SpherePlaneList, kContact, false},
      {&TSimSubsystem::PointCurveList, kContact, false}, {&TSimSubsystem::JointFrcList, kJointForce, false},
  };
  for (const TListKind& k : Kinds) {
    if (!aModel3D && !k.Planar) continue;
    for (int s = 1; s <= SimSubsystemCount(); ++s) {
      TSimSubsystem* ss = GetSimSubsystem(s);
      if (!ss) continue;
      numerics::TOOList& list = ss->*k.List;
      for (int i = 0; i < list.Count(); ++i) {
        TObject* o = list.Get(i);
        auto* el = dynamic_cast<TSimBasicElement*>(o);
        if (!el) continue;
        if (!aModel3D && k.List == &TSimSubsystem::BushingList) {
          auto* bl = dynamic_cast<TSimBiLinkElement*>(el);
          if (!bl || !bl->Enabled()) continue;
        }
        TPForce* e = nullptr;
        switch (k.Kind) {
          case kBipolar:
            if (auto* bf = dynamic_cast<TSimBipolarFrc*>(el)) e = new TPBFrc(bf, m.get());
            break;
          case kTorque:
            e = new TPSTrq(el, m.get());
            break;
          case kLinear:
            e = new TPLFrc(el, m.get());
            break;
          case kContact:
            e = new TPContFrc(el, m.get());
            break;
          case kPointsPlane:
            if (auto* pp = dynamic_cast<TSimContPlanePoint*>(el)) e = new TP3DPointPlaneContact(pp, m.get());
            break;
          case kJointForce:
            if (auto* jf = dynamic_cast<TSimJointFrc*>(el)) {
              e = m->Own(new TPJointFrc(jf, m.get()));
              m->PJointFrcList.push_back(e);
            }
            continue;
        }
        if (!e) continue;
        m->Own(e);
        m->PForceList.push_back(e);
      }
    }
  }
  // A planar model: one contact for every point of the points-plane
  // contacts of the first subsystem.
  if (!aModel3D)
    if (TSimSubsystem* ss = GetSimSubsystem(1))
      for (int i = 0; i < ss->PointsPlaneList.Count(); ++i) {
        auto* pp = dynamic_cast<TSimContPlanePoint*>(ss->PointsPlaneList.Get(i));
        if (!pp) continue;
        for (int k = 0; k < pp->PointCount(); ++k) {
          auto* c = m->Own(new TP2DPointPlaneContact(m.get()));
          if (c->InitFrom3DContact(pp, k))
            m->PForceList.push_back(c);
          else
            RefuseContact(*c);
        }
      }
  // The fixed bodies ride on the first body of the model that carries
  // their parent's simulation body.
  for (TPCustomBody* fb : m->PFixedBodyList) {
    auto* f = static_cast<TPFixedBody*>(fb);
    for (TPCustomBody* p : m->PFullBodyList)
      if (p->SimBody && p->SimBody == f->ParentSBody) {
        p->FixedBodyList.push_back(f);
        f->ParentPBody = p;
        break;
      }
  }
  m->Link();
  m->Refresh();
  return m;
}

void TPZQObject::Link() {
  for (TPCustomInertElement* e : PSymbolicSubsystem) static_cast<TPSymbolicSubsystem*>(e)->CreateForceList(PForceList);
  // The carriers of the simulation bodies, looked up once for all forces:
  // the first P-body of the list that stands for a body, as CarrierOf
  // finds it.
  std::unordered_map<const TSimCustomBody*, TPCustomBody*> carriers;
  carriers.reserve(PFullBodyList.size());
  for (TPCustomBody* p : PFullBodyList)
    if (p->SimBody) carriers.emplace(p->SimBody, p);
  const auto carrier = [&carriers](const TSimCustomBody* aBody) -> TPCustomBody* {
    if (!aBody) return nullptr;
    const auto it = carriers.find(aBody);
    return it == carriers.end() ? nullptr : it->second->MainParent();
  };
  for (TPForce* e : PForceList) {
    if (e->CoordSize > 0) PCoorElemList.push_back(e);
    if (LinkBodies(*e, carrier))
      for (TPCustomBody* b : {e->PBody1, e->PBody2})
        if (b) b->ForceList.push_back(e);
  }
}

TPCustomBody* TPZQObject::CarrierOf(const TSimCustomBody* aBody) const {
  if (!aBody) return nullptr;
  for (TPCustomBody* p : PFullBodyList)
    if (p->SimBody == aBody) return p->MainParent();
  return nullptr;
}

bool TPZQObject::LinkBodies(TPForce& e) const {
  return LinkBodies(e, [this](const TSimCustomBody* aBody) { return CarrierOf(aBody); });
}

bool TPZQObject::LinkBodies(TPForce& e, const std::function<TPCustomBody*(const TSimCustomBody*)>& Carrier) const {
  // A force on a fixed body acts on the body that carries it; a force
  // between a body and a body fixed to it is internal and acts on none.
  if (TPCustomBody* p = Carrier(e.SimBody1)) e.PBody1 = p;
  // A force whose two bodies are one simulation body acts on the first.
  if (e.SimBody2 != e.SimBody1)
    if (TPCustomBody* p = Carrier(e.SimBody2)) e.PBody2 = p;
  if (e.PBody1 && e.PBody1 == e.PBody2) {
    e.PBody1 = e.PBody2 = nullptr;
    return false;
  }
  return true;
}

void TPZQObject::Refresh() {
  Calls.push_back("Refresh");
  for (TPCustomInertElement* e : PBodyList) e->Init();
  for (TPForce* e : PForceList) e->Init();
}

bool TPZQObject::ParallelForcesOnly() const { return MainObject && MainObject->ParallelForcesOnly(); }

void TPZQObject::SetCoordStartIndex() {
  int n = 0;
  for (TPCustomInertElement* e : PBodyList) {
    e->CoordStartIndex = n;
    n += e->KinemSize;
  }
}

int TPZQObject::TotalCoordSize() const {
  int n = 0;
  for (TPCustomInertElement* e : PBodyList) n += e->CoordSize;
  return n;
}

TPCustomBody* TPZQObject::GetPBodyByTBody(const model::TBody* aBody) const {
  for (TPCustomInertElement* e : PBodyList)
    if (auto* b = dynamic_cast<TPCustomBody*>(e); b && b->SimBody && b->SimBody->ParentBody == aBody) return b;
  return nullptr;
}

void TPZQObject::SimulationStarts() {
  Calls.push_back("SimulationStarts");
  Refresh();
  CGIterationCount = 0;
  RunTiming = TParallelRunTiming();
  pDecompositionCount = 0;
  hPSolutionMethod = PSolutionMethod;
  ShouldExtraPrediciton = MainObject && MainObject->IsMaglev;
  if (ParallelForcesOnly() && PSolutionMethod == psmCholesky) PSolutionMethod = psmCGM;
  if (pTreeInfo) pTreeInfo->KeepDecomposition = false;
  KeepDecomposition = false;
  for (TPCustomInertElement* e : PBodyList) e->SimulationStarts();
  if (PSolutionMethod != psmCholesky) SetCoordStartIndex();
  for (TPForce* e : PForceList) e->SimulationStarts();
  for (TPElement* e : PDiffList) e->SimulationStarts();
  if (PSolutionMethod == psmCholesky) {
    // The couplings are made once the equations are numbered.
    CreateSystemMatrix();
    for (TPForce* e : PForceList) e->SimulationStarts();
  }
  SetInitialCoordinates();
  stCount = 0;
  P2DContactListToComputeModified = P3DContactListToComputeModified = false;
  fRunStarted = true;
}

void TPZQObject::SetInitialCoordinates() {
  for (TPForce* e : PJointList)
    if (auto* j = dynamic_cast<TPJoint*>(e)) j->SetInitialCoordinates();
}

void TPZQObject::CoordTransformBack() {
  for (TPForce* e : GJReverseList)
    if (auto* j = dynamic_cast<TPGeneralJoint*>(e)) j->CoordTransformBack();
}

void TPZQObject::StepEnd() {
  Calls.push_back("StepEnd");
  // The simulation bodies still hold the state of the last iteration, before
  // its correction: they take the accepted state, so that the joints measure
  // their coordinates, and the results read the bodies, where the step ended.
  for (TPCustomInertElement* e : PBodyList) {
    e->X2PX();
    e->ComputeKinematics();
  }
  for (TPCustomInertElement* e : PBodyList) e->StepEnd();
  for (TPForce* e : PJointList) e->StepEnd();
  for (TPForce* e : PForceList) e->StepEnd();
  for (int s = 1; s <= SimSubsystemCount(); ++s)
    if (TSimSubsystem* ss = GetSimSubsystem(s)) {
      ss->StepEnd();
      if (ss->IsFlexibleWheelset() || ss->SymbolicParallel()) continue;
      for (TSimJoint* j : ss->SimJointList)
        if (j) j->ComputeJointCoordinates(true, 1);
    }
  CoordTransformBack();
}

void TPZQObject::SingleStepEnd() {
  Calls.push_back("SingleStepEnd");
  if (!ParallelForcesOnly()) {
    for (TPForce* e : PForceList) e->SingleStepEnd();
    for (TPElement* e : PDiffList) e->SingleStepEnd();
    // The branches hand their accepted state to their subsystems, so that
    // results, variables and windows read where the step ended.
    for (TPCustomInertElement* e : PSymbolicSubsystem) e->SingleStepEnd();
  }
  for (TPForce* e : P3DContactListToCompute) e->SingleStepEnd();
  for (TPForce* e : P2DContactListToCompute) e->SingleStepEnd();
}

void TPZQObject::SimulationEnd() {
  Calls.push_back("SimulationEnd");
  fRunStarted = false;
  PSolutionMethod = hPSolutionMethod;
  if (ComputeCPUExpenses) {
    const std::vector<std::string> report = CPUReport();
    if (PPProtocolHook) PPProtocolHook(report);
  }
  StopWorkers();
  fUseThreads = false;
  for (TPForce* e : PForceList) e->SimulationEnd();
  for (TPCustomInertElement* e : PBodyList) e->SimulationEnd();
  for (TPForce* e : PJointFrcList) RemoveFrom(PForceList, e);
  FreeSystemMatrix();
  while (!P3DContactListToCompute.empty()) Extract3DContact(P3DContactListToCompute.back());
  while (!P2DContactListToCompute.empty()) Extract2DContact(P2DContactListToCompute.back());
}

void TPZQObject::ClearMatrix() {
  sim::ClearMatrix(PSystemMatrix);
  fClearRowsAtAssembly = false;
}

void TPZQObject::ClearMatrixAtAssembly() { fClearRowsAtAssembly = PSystemMatrix && MSize > 0; }

void TPZQObject::AssembleElement(TPCustomInertElement& e) const {
  if (fClearRowsAtAssembly) sim::ClearMatrixRows(e.CoordStartIndex + 1, e.CoordStartIndex + e.KinemSize);
  e.AddForces();
}

TPForce* TPZQObject::Get2DContact() {
  if (!P2DContactList.empty()) {
    TPForce* c = P2DContactList.back();
    P2DContactList.pop_back();
    return c;
  }
  return New2DContact ? Own(New2DContact()) : nullptr;
}

namespace {
void LinkContact(TPForce* c, bool Add) {
  for (TPCustomBody* b : {c->PBody1, c->PBody2}) {
    if (!b) continue;
    if (Add)
      b->ForceList.push_back(c);
    else
      RemoveFrom(b->ForceList, c);
  }
}
}  // namespace

void TPZQObject::Add2DContact(TPForce* Contact) {
  if (!Contact) return;
  if (auto* c = dynamic_cast<TP2DPointPlaneContact*>(Contact); c && !c->Valid()) {
    RefuseContact(*c);
    P2DContactList.push_back(Contact);
    return;
  }
  P2DContactListToCompute.push_back(Contact);
  LinkContact(Contact, true);
  P2DContactListToComputeModified = true;
  StartAddedElement(*Contact);
}

void TPZQObject::Extract2DContact(TPForce* Contact) {
  if (!RemoveFrom(P2DContactListToCompute, Contact)) return;
  LinkContact(Contact, false);
  P2DContactListToComputeModified = true;
  P2DContactList.push_back(Contact);
}

TPForce* TPZQObject::Add3DContact(TSimContPlanePoint* SimContact) {
  if (!SimContact) return nullptr;
  TP3DPointPlaneContact* c = nullptr;
  if (!P3DContactListCollection.empty()) {
    c = static_cast<TP3DPointPlaneContact*>(P3DContactListCollection.back());
    P3DContactListCollection.pop_back();
  } else {
    c = Own(new TP3DPointPlaneContact(nullptr, this));
  }
  c->Attach(SimContact);
  SimContact->PElement = static_cast<TPForce*>(c);
  P3DContactListToCompute.push_back(c);
  LinkBodies(*c);
  LinkContact(c, true);
  P3DContactListToComputeModified = true;
  StartAddedElement(*c);
  return c;
}

void TPZQObject::StartAddedElement(TPForce& Element) {
  // Before the run its start makes the element's start with the others.
  if (!fRunStarted) return;
  Element.SimulationStarts();
  TPCustomBody *first = Element.JacobianFirstBody, *second = Element.JacobianSecondBody;
  if (PSolutionMethod != psmCholesky || !PSystemMatrix || Element.LJF12.empty() || !first || !second) return;
  // The coupling block lies in the rows of the second body, from the first
  // body's first column on: when the profile does not reach it, the global
  // system is made again over the active contacts too, and the factors it
  // held are gone.
  if (PSystemHorProfile[second->CoordStartIndex + 1] <= first->CoordStartIndex + 1) return;
  CreateSystemMatrix();
  KeepDecomposition = false;
  if (pTreeInfo) pTreeInfo->KeepDecomposition = false;
}

void TPZQObject::Extract3DContact(TPForce* Contact) {
  if (!RemoveFrom(P3DContactListToCompute, Contact)) return;
  P3DContactListCollection.push_back(Contact);
  P3DContactListToComputeModified = true;
  LinkContact(Contact, false);
  // The pooled element keeps nothing of the contact it wrapped.
  if (auto* c = dynamic_cast<TP3DPointPlaneContact*>(Contact)) {
    if (c->SimCFrc && c->SimCFrc->PElement == static_cast<void*>(Contact)) c->SimCFrc->PElement = nullptr;
    c->Attach(nullptr);
  }
}

// ------------------------------------------------------------ symbolic subsystems

void TPZQObject::CreateSymbolicSubsystems(int isubs) {
  TSimSubsystem* ss = GetSimSubsystem(isubs);
  if (!ss) return;
  TSimJointList& joints = ss->SimJointList;
  int self = 0;
  for (int j = 0; j < joints.Count(); ++j) {
    TSimJoint* root = joints.Get(j);
    if (!root || root->sJointCut || root->jBody1 != 0) continue;
    auto* e = Own(new TPSymbolicSubsystem(this));
    e->SubsIndex = isubs;
    e->SimSubsystem = ss;
    e->SelfIndex = ++self;
    e->AddJoint(j);
    e->LocalJoints.push_back(root);
    PSymbolicSubsystem.push_back(e);
    // Depth first from the joint's second body.
    std::vector<int> stack{root->jBody2};
    while (!stack.empty()) {
      const int body = stack.back();
      stack.pop_back();
      if (auto* b = dynamic_cast<TSimRigidBody*>(ss->ArrayOfBody.GetItem(body))) e->LocalBodies.push_back(b);
      std::vector<int> below;
      for (int k = 0; k < joints.Count(); ++k) {
        TSimJoint* J = joints.Get(k);
        if (!J || J->sJointCut || J->jBody1 != body || body == 0) continue;
        e->AddJoint(k);
        e->LocalJoints.push_back(J);
        below.push_back(J->jBody2);
      }
      stack.insert(stack.end(), below.rbegin(), below.rend());
    }
  }
}

bool TPZQObject::BodyInSymbolicSubsystem(const TSimCustomBody* aBody) const {
  for (TPCustomInertElement* e : PSymbolicSubsystem) {
    const auto& l = static_cast<TPSymbolicSubsystem*>(e)->LocalBodies;
    if (std::find(l.begin(), l.end(), aBody) != l.end()) return true;
  }
  return false;
}

bool TPZQObject::JointInSymbolicSubsystem(const TSimJoint* aJoint) const {
  for (TPCustomInertElement* e : PSymbolicSubsystem) {
    const auto& l = static_cast<TPSymbolicSubsystem*>(e)->LocalJoints;
    if (std::find(l.begin(), l.end(), aJoint) != l.end()) return true;
  }
  return false;
}

bool TPZQObject::JointForceInSymbolicSubsystem(const TPForce* aForce) const {
  const auto* jf = aForce ? dynamic_cast<const TPJointFrc*>(aForce) : nullptr;
  const TSimJointFrc* f = jf ? jf->JointForce : nullptr;
  if (!f) return false;
  for (TPCustomInertElement* e : PSymbolicSubsystem) {
    auto* s = static_cast<TPSymbolicSubsystem*>(e);
    if ((f->isubs1 == 0 || s->SubsIndex == f->isubs1) && s->CoordinateIn(f->CoordinateIndex)) return true;
  }
  return false;
}

void TPZQObject::DoStartStepSymbolic() {
  if (PSymbolicSubsystem.empty()) return;
  for (int i = 1; i <= SimSubsystemCount(); ++i) {
    TSimSubsystem* ss = GetSimSubsystem(i);
    if (!ss || !ss->SymbolicParallel()) continue;
    ss->ClearForceArray();
    ClearBodyForceTables(i);
    ss->Refresh();
    numerics::VectRPtr acc = ss->IntegrSet.accVec;
    if (acc) std::fill_n(&acc[1], size_t(std::max(ss->SizeCount(), 0)), 0.0);
    if (MainObject)
      if (CommonDataRec* d = MainObject->MODataSource()) d->APredVector = acc;
    const AllProcRec& lib = ss->ssAllProc;
    SubsParCalc(Time(), i, SubsIdentifiers(i));
    if (lib.GetTimeFunctionsP) {
      int32_t status = i;
      lib.GetTimeFunctionsP(ss->IntegrSet.pred_[1], ss->IntegrSet.pred_[2], &status);
      if (status == -2) SimulationErrorCode = 1000;
    }
  }
}

void TPZQObject::DoStartGetForcesSymbolic() {
  if (PSymbolicSubsystem.empty()) return;
  for (int i = 1; i <= SimSubsystemCount(); ++i) {
    TSimSubsystem* ss = GetSimSubsystem(i);
    if (ss && ss->SymbolicParallel() && ss->ssAllProc.GetJointForcesP) ss->ssAllProc.GetJointForcesP(i);
  }
}

void TPZQObject::ComputeDiffEquations() {
  for (TPElement* e : PDiffList) static_cast<TPDiffEquations*>(e)->ComputeEquations();
}

void TPZQObject::SetSymmetric(bool Value) {
  // Every iteration asks again; the elements, whose flags change only here,
  // are written only when the value or the list has changed.
  if (fSymmetricCount == PBodyList.size() && Symmetric == Value) return;
  Symmetric = Value;
  for (TPCustomInertElement* e : PBodyList) e->Symmetric = Value;
  fSymmetricCount = PBodyList.size();
}

void TPZQObject::VerifySymmetry() { SetSymmetric(true); }

}  // namespace zq::sim
