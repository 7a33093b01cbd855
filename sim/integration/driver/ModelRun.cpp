#include "sim/integration/driver/ModelRun.h"
#include "sim/integration/driver/ModelMomentum.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Messages.h"
#include "base/Startup.h"
#include "model/bodies/Body.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/elements/DyxInp.h"
#include "model/elements/ExpressionValues.h"
#include "model/joints/GeneralizedJoint.h"
#include "sim/core/model/ExternalLibraries.h"
#include "sim/core/model/SimAFrc.h"
#include "sim/core/forces/SimBushing.h"
#include "sim/core/forces/SimLinearForce.h"
#include "model/forces/LinearForce.h"
#include "model/forces/SpecialForce.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/StringList.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/model/XvaRun.h"
#include "sim/core/ReducedTireSteps.h"
#include "sim/core/subsystem/EquationsLibrary.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/SimDiff.h"
#include "sim/forcelaws/DiffScalarLaws.h"
#include "sim/forcelaws/ScalarLawElements.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/BatchRunReport.h"
#include "sim/integration/driver/CountedWork.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelObjectHooks.h"
#include "sim/integration/eom/TreeEquationHelpers.h"
#include "sim/integration/integrators/ArticulatedBodies.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::sim {

namespace {

constexpr double StandardGravity = 9.81;

// The base body every model's joints may refer to, when the program has
// not made one.
std::unique_ptr<model::TBody> OwnBase0;
// The External body that included models' joints name as their second
// body, when no editor unit made one.
std::unique_ptr<model::TBody> OwnExternal;

// The weights of the open model: its gravity direction (in units of g) into
// every subsystem when the model's gravity is automatic.
void TakeGravity() {
  model::TZQMBSObject* input = InputObject;
  if (!input) return;
  numerics::TVector3 g(0.0);
  if (input->AutoGravity)
    for (int i = 0; i < 3; ++i)
      g[i + 1] = model::GetExpressionValue(input->IdentifierList.get(), input->Gravitation[size_t(i)]);
  for (TSimSubsystem* ss : SimSubsystemList) ss->IGravitation = g;
}

// Every enabled force element of every subsystem.
template <class F>
void ForEachForceElement(F&& f) {
  for (TSimSubsystem* ss : SimSubsystemList)
    for (numerics::TOOList* list : ss->SimForceList)
      for (int i = 0; list && i < list->Count(); ++i)
        if (auto* e = dynamic_cast<TSimAppliedForce*>(list->Get(i)); e && e->Enabled()) f(*e);
}

}  // namespace

namespace {

// The potential of a linear bushing's stiffnesses and preloads over the
// displacement dr and small rotation phi of frame 2 in frame 1 that its
// evaluation uses: body 2 takes F0 - K dr and the moment M0 - K phi, so
// the bushing holds -F0.dr + dr K dr / 2 - M0.phi + phi K phi / 2. The
// other kinds of bushing hold none that is counted.
bool BushingEnergy(TSimBushingFrc& B, double& Energy) {
  Energy = 0;
  if (!B.Enabled() || B.BushingType != model::btLinear || (!B.SimBody1 && !B.SimBody2)) return false;
  B.ComputePositions(true, true);
  numerics::TMatrix3 A1p = B.A10, A2p = B.A20;
  if (B.SimBody1) B.SimBody1->GetBodyOrientation(B.LocalPoints[1], A1p, B.IndexPoints[1], false);
  if (B.SimBody2) B.SimBody2->GetBodyOrientation(B.LocalPoints[2], A2p, B.IndexPoints[2], false);
  const numerics::TMatrix3 B1 = B.A1P.T_mul(A1p), B2 = B.A2P.T_mul(A2p);
  const numerics::TVector3 dr = B1.mul(B.GlobalPoints[2].sub(B.GlobalPoints[1])).sub(B.nOffsetR);
  const numerics::TMatrix3 R = B1.mul_T(B2);
  const numerics::TVector3 phi =
      numerics::TVector3((R._[3][2] - R._[2][3]) / 2, (R._[1][3] - R._[3][1]) / 2, (R._[2][1] - R._[1][2]) / 2)
          .sub(B.nOffsetA);
  for (int i = 1; i <= 3; ++i) {
    Energy += 0.5 * B.BushingStiffness[size_t(i)] * dr._[i] * dr._[i] - B.nForce0._[i] * dr._[i];
    Energy += 0.5 * B.BushingStiffness[size_t(i + 3)] * phi._[i] * phi._[i] - B.nMoment0._[i] * phi._[i];
  }
  return std::isfinite(Energy);
}

// The energy an element stores, as far as it is counted.
bool ElementStoredEnergy(TSimAppliedForce& F, double& Energy) {
  if (auto* b = dynamic_cast<TSimBushingFrc*>(&F)) return BushingEnergy(*b, Energy);
  return F.StoredEnergy(Energy);
}

// The damping of an element whose other forces hold the potential counted
// above, switched off (Off true) and back on, so that the power of the
// damping alone is what two evaluations differ by: the damping blocks of an
// elastic linear force, the dampings of a linear bushing. False when the
// element has no damping to switch.
struct TDampingSwitch {
  bool Off = false;
  std::array<bool, 4> Flags{};
  std::array<double, 7> Dampings{};
};
TDampingSwitch DampingSwitch;

bool SwitchDamping(TSimAppliedForce& F, bool Off) {
  TDampingSwitch& s = DampingSwitch;
  if (Off == s.Off) return false;
  if (auto* l = dynamic_cast<TSimLFrc*>(&F); l && l->Owner && l->Owner->GetElementType() == 0) {
    if (Off) {
      s.Flags = {l->DrrPresented, l->DrpPresented, l->DprPresented, l->DppPresented};
      if (!(l->DrrPresented || l->DrpPresented || l->DprPresented || l->DppPresented)) return false;
      l->DrrPresented = l->DrpPresented = l->DprPresented = l->DppPresented = false;
    } else {
      l->DrrPresented = s.Flags[0];
      l->DrpPresented = s.Flags[1];
      l->DprPresented = s.Flags[2];
      l->DppPresented = s.Flags[3];
    }
    s.Off = Off;
    return true;
  }
  if (auto* b = dynamic_cast<TSimBushingFrc*>(&F); b && b->BushingType == model::btLinear) {
    if (Off) {
      bool any = false;
      for (int i = 1; i <= 6; ++i) any = any || b->BushingDamping[size_t(i)] != 0;
      if (!any) return false;
      s.Dampings = b->BushingDamping;
      for (int i = 1; i <= 6; ++i) b->BushingDamping[size_t(i)] = 0;
    } else {
      b->BushingDamping = s.Dampings;
    }
    s.Off = Off;
    return true;
  }
  return false;
}

// The element takes energy out (damping).
bool ElementDissipates(TSimAppliedForce& F) {
  if (auto* b = dynamic_cast<TSimBushingFrc*>(&F)) {
    if (b->BushingType != model::btLinear) return false;
    for (int i = 1; i <= 6; ++i)
      if (b->BushingDamping[size_t(i)] != 0) return true;
    return false;
  }
  return F.Dissipates();
}

}  // namespace

std::function<void(const double G[3], TModelEnergy& E)> AddFlexibleBodiesEnergy;
std::function<bool(const TSimCustomBody& Body)> CountedWithFlexibleBodies;
std::function<double()> FlexibleBodiesKineticEnergy;
std::function<int()> PressurisedFlexibleBodies;

namespace {

// A flexible body's frame body is counted with the flexible body.
bool CountedAsRigid(const TSimCustomBody& Body) { return !(CountedWithFlexibleBodies && CountedWithFlexibleBodies(Body)); }

}  // namespace

double RigidBodiesKineticEnergy() {
  double e = 0;
  for (int i = 1; i <= SimSubsystemCount(); ++i)
    if (TSimSubsystem* ss = GetSimSubsystem(i))
      for (int b = 1; b <= ss->BodyCount(); ++b)
        if (const TSimCustomBody* body = ss->ArrayOfBody.GetItem(b); body && CountedAsRigid(*body))
          e += body->KineticEnergy();
  return e;
}

TModelEnergy ModelEnergy() {
  TModelEnergy e;
  if (!MainObject) return e;
  e.Kinetic = RigidBodiesKineticEnergy();
  TSimSubsystem* first = GetSimSubsystem(1);
  if (!first) return e;
  // Without automatic gravity the bodies carry no weight.
  const numerics::TVector3 g = InputObject && !InputObject->AutoGravity ? numerics::TVector3(0.0) : first->IGravitation;
  for (TSimSubsystem* ss : SimSubsystemList)
    for (int b = 1; b <= ss->BodyCount() && b < ss->ArrayOfBody.Count(); ++b)
      if (auto* body = dynamic_cast<TSimRigidBody*>(ss->ArrayOfBody.Get(b)); body && CountedAsRigid(*body)) {
        const numerics::TVector3 r = body->RCenter0();
        e.Gravity -= body->Mass() * StandardGravity * (g[1] * r[1] + g[2] * r[2] + g[3] * r[3]);
      }
  ForEachForceElement([&](TSimAppliedForce& f) {
    double stored = 0;
    if (ElementStoredEnergy(f, stored)) e.Stored += stored;
  });
  // What the subsystems hold besides their rigid bodies (flexible bodies).
  if (AddFlexibleBodiesEnergy) {
    const double G[3] = {g[1], g[2], g[3]};
    AddFlexibleBodiesEnergy(G, e);
  }
  return e;
}

double ModelTotalEnergy() { return ModelEnergy().Total(); }

std::function<bool(double H[3])> AddFlexibleBodiesAngularMomentum;

bool ModelAngularMomentum(double H[3]) {
  H[0] = H[1] = H[2] = 0;
  if (!MainObject) return false;
  numerics::TVector3 h(0.0);
  for (int i = 1; i <= SimSubsystemCount(); ++i)
    if (TSimSubsystem* ss = GetSimSubsystem(i))
      for (int b = 1; b <= ss->BodyCount(); ++b) {
        const TSimCustomBody* body = ss->ArrayOfBody.GetItem(b);
        if (!body || !CountedAsRigid(*body) || body->FMass == 0) continue;
        // As KineticEnergy: the centre's velocity v + w x (A^T rc).
        const numerics::TVector3 w = body->GetOmi0Body();
        const numerics::TVector3 vc = body->GetVi0Body().add(w.x(body->Rc0_()));
        h += body->RCenter0().x(vc * body->FMass) + body->TI0() * w;
      }
  for (int k = 0; k < 3; ++k) H[k] = h._[k + 1];
  return !AddFlexibleBodiesAngularMomentum || AddFlexibleBodiesAngularMomentum(H);
}

namespace {

// The power of the damping of a linear spring-damper (a bipolar force whose
// law is linear, without excitation) at the current state: D v^2, D the
// law's non-positive damping and v the rate of the length, or the power an
// element without states of its own tells (TStateEnergyElement); false for
// any other element.
bool DampingPower(TSimAppliedForce& F, double& Power) {
  if (auto* e = dynamic_cast<TStateEnergyElement*>(&F)) return e->DampingPower(Power) && std::isfinite(Power);
  auto* b = dynamic_cast<TSimBipolarFrc*>(&F);
  if (!b || b->ClassType() != TSimBipolarFrc::StaticClass() || b->OnGetCoordValue || !b->SimBody2) return false;
  auto* law = dynamic_cast<const TLinearScalarFrc*>(b->ForceElement.get());
  if (!law || law->Q0 != 0 || law->Damping == 0) return false;
  numerics::TVector3 p1 = b->LocalPoints[1], p2(0.0), v1(0.0), v2(0.0);
  if (b->SimBody1) {
    b->SimBody1->GetBodyPoint(b->LocalPoints[1], p1, b->IndexPoints[1], false);
    b->SimBody1->GetBodyVeloc(b->LocalPoints[1], v1, b->IndexPoints[1], false);
  }
  b->SimBody2->GetBodyPoint(b->LocalPoints[2], p2, b->IndexPoints[2], false);
  b->SimBody2->GetBodyVeloc(b->LocalPoints[2], v2, b->IndexPoints[2], false);
  const numerics::TVector3 d = p2 - p1;
  const double l = d.abs();
  const double v = l > 1e-25 ? (v2 - v1) * d / l : 0.0;
  Power = law->Damping * v * v;
  return std::isfinite(Power);
}

// The power that one evaluation of element F delivers to the bodies at
// their current state: every load it puts on a body (a force at the body's
// origin in global axes, a moment in the body's axes) times the body's
// velocity there, F.v + M.(A w). The probe takes the loads in place of the
// bodies' tables and leaves their Jacobian blocks alone; the element
// computes as it does at every output point (when the model computes its
// forces in a parallel pass, it keeps its loads and puts them on the
// bodies afterwards). False under the element-wise solver, whose elements
// put no loads on these bodies, or when the power is no number.
double* ProbeSum = nullptr;

bool ElementWiseSolver() {
  return IntegrationMethod == ElementParallelSolverMode || SolverMode == ElementParallelSolverMode;
}

bool ProbedPower(TSimAppliedForce& F, double& Power) {
  if (ElementWiseSolver() || !SimBodyLoads.AddLoad) return false;
  double sum = 0;
  const auto addLoad = std::move(SimBodyLoads.AddLoad);
  const auto setBlock = std::move(SimBodyLoads.SetBodyJacobianBlock);
  ProbeSum = &sum;
  SimBodyLoads.AddLoad = [](TSimCustomBody& B, const numerics::TVector3& Load, const numerics::TVector3& M,
                            bool ForcePresented, bool MomentPresented) {
    if (ForcePresented) *ProbeSum += Load * B.GetVi0Body();
    if (MomentPresented) *ProbeSum += M * B.GetAi0Body().mul(B.GetOmi0Body());
  };
  SimBodyLoads.SetBodyJacobianBlock = [](TSimCustomBody&, int, int, const TJacobiBlock&) {};
  struct TRestore {
    std::function<void(TSimCustomBody&, const numerics::TVector3&, const numerics::TVector3&, bool, bool)> Add;
    std::function<void(TSimCustomBody&, int, int, const TJacobiBlock&)> Block;
    ~TRestore() {
      SimBodyLoads.AddLoad = std::move(Add);
      SimBodyLoads.SetBodyJacobianBlock = std::move(Block);
      ProbeSum = nullptr;
    }
  } restore{addLoad, setBlock};
  F.Compute();
  if (ParallelForcePass()) F.AddForceWithoutComputing();
  Power = sum;
  return std::isfinite(Power);
}

// How the work of a force element enters the energy balance.
enum class TWorkKind {
  Potential,  // all it holds is the counted potential (or it does nothing)
  Damping,    // a counted potential, and the power of its damping counted
  Probed,     // no counted potential: the power of all its loads counted
  Joint,      // a joint force: its value times its coordinate's rate
  Uncounted,  // damping beside a potential, but no way to take its power
  Applied,    // an applied force: its work is the model's input
  Balanced    // a potential of its own states: its loads' power counted, and
              // its potential's change (TStateEnergyElement)
};

// A joint force acts on its joint's coordinate through the joint's
// transformation, not on the bodies: its power is its value (the
// generalized force of its last evaluation) times the coordinate's rate.
bool JointForcePower(const TSimJointFrc& J, double& Power) {
  TSimSubsystem* S = GetSimSubsystem(J.isubsParent);
  if (!J.ET || J.CoordFromGlobalArray || !S || !S->xss[2] || J.CoordinateIndex < 1 || J.CoordinateIndex > S->VarCount())
    return false;
  Power = J.ET->ForceValue * S->xss[2][J.CoordinateIndex];
  return std::isfinite(Power);
}

TWorkKind WorkKindOf(TSimAppliedForce& F) {
  if (dynamic_cast<TSimAFrc*>(&F)) return TWorkKind::Applied;
  if (auto* j = dynamic_cast<TSimJointFrc*>(&F)) {
    double p = 0;
    return JointForcePower(*j, p) ? TWorkKind::Joint : TWorkKind::Uncounted;
  }
  double stored = 0, power = 0;
  if (!ElementStoredEnergy(F, stored)) return TWorkKind::Probed;
  if (!ElementDissipates(F)) return TWorkKind::Potential;
  if (DampingPower(F, power)) return TWorkKind::Damping;
  if (dynamic_cast<TStateEnergyElement*>(&F)) return TWorkKind::Balanced;
  if (SwitchDamping(F, true)) {
    SwitchDamping(F, false);
    return TWorkKind::Damping;
  }
  return TWorkKind::Uncounted;
}

// The power of the forces of F whose energy is no counted potential: its
// damping's (a linear spring-damper's D v^2, or what an evaluation without
// the damping lacks), or all of its loads'.
bool NonPotentialPower(TSimAppliedForce& F, TWorkKind Kind, double& Power) {
  Power = 0;
  if (Kind == TWorkKind::Probed || Kind == TWorkKind::Balanced) return ProbedPower(F, Power);
  if (Kind == TWorkKind::Joint) return JointForcePower(static_cast<TSimJointFrc&>(F), Power);
  if (Kind != TWorkKind::Damping) return false;
  if (DampingPower(F, Power)) return true;
  double all = 0, undamped = 0;
  if (!ProbedPower(F, all)) return false;
  if (!SwitchDamping(F, true)) return false;
  bool ok = false;
  try {
    ok = ProbedPower(F, undamped);
  } catch (...) {
    SwitchDamping(F, false);
    throw;
  }
  SwitchDamping(F, false);
  // The element's own results as the run left them.
  double again = 0;
  ProbedPower(F, again);
  Power = all - undamped;
  return ok && std::isfinite(Power);
}

// The work of the force elements whose energy is no stored potential,
// summed over the accepted steps of a run by the trapezoidal rule.
struct TWorkAccount {
  bool Started = false;
  double Time = 0, Power = 0, Work = 0;
  double Stored = 0;  // the potential of the balanced elements counted
  int Elements = 0;   // whose work is counted
};
TWorkAccount WorkAccount;

// The power counted now, and (Stored) the potential of the elements whose
// potential's change joins their loads' work.
double CountedPower(int* Elements = nullptr, double* Stored = nullptr) {
  double p = 0, e = 0;
  int n = 0;
  ForEachForceElement([&](TSimAppliedForce& f) {
    double q = 0;
    const TWorkKind kind = WorkKindOf(f);
    if (NonPotentialPower(f, kind, q)) {
      p += q;
      ++n;
      if (double stored = 0; kind == TWorkKind::Balanced && ElementStoredEnergy(f, stored)) e += stored;
    }
  });
  if (Elements) *Elements = n;
  if (Stored) *Stored = e;
  return p;
}

double TreeTime() {
  const TTreeInfo* t = TreeList && TreeList->Count() > 0 ? GetTreeInfo(1) : nullptr;
  return t ? t->Time() : 0.0;
}

void AccountStep() {
  if (!WorkAccount.Started) return;
  double stored = 0;
  const double t = TreeTime(), p = CountedPower(nullptr, &stored);
  if (t > WorkAccount.Time) WorkAccount.Work += 0.5 * (WorkAccount.Power + p) * (t - WorkAccount.Time);
  WorkAccount.Work += stored - WorkAccount.Stored;
  WorkAccount.Time = t;
  WorkAccount.Power = p;
  WorkAccount.Stored = stored;
}

// The single-step end that adds each accepted step's work, after the one
// it wraps.
struct TAccountingStepEnd {
  std::function<void()> Inner;
  void operator()() const {
    if (Inner) Inner();
    AccountStep();
  }
};

// The counted energy less the counted work done so far: constant in an
// exact run. The first call after a model is opened starts the account.
double BalanceEnergy() {
  if (!WorkAccount.Started) {
    WorkAccount = {true, TreeTime(), 0, 0, 0, 0};
    WorkAccount.Power = CountedPower(&WorkAccount.Elements, &WorkAccount.Stored);
  }
  return ModelTotalEnergy() - WorkAccount.Work;
}

}  // namespace

namespace {

// What changes the open model's energy besides the integration, counted.
struct TEnergyExchanges {
  int driven = 0, applied = 0, damped = 0, uncounted = 0, library = 0, pressurised = 0;
};

TEnergyExchanges CountEnergyExchanges() {
  TEnergyExchanges x;
  int& driven = x.driven;
  int& applied = x.applied;
  int& damped = x.damped;
  int& uncounted = x.uncounted;
  for (TSimSubsystem* ss : SimSubsystemList) {
    if (!ss->NumericEquations()) ++x.library;
    for (const TSimJoint* j : ss->SimJointList) {
      model::TGeneralizedJoint* g = j->jdata && j->jdata->IsGeneralizedFamily() ? j->jdata->GeneralizedData() : nullptr;
      if (!g) continue;
      for (model::TET* et : g->ETList)
        if (et->Enabled() && et->Data() && model::IsTimeETKind(et->ETType())) {
          ++driven;
          break;
        }
    }
    applied += ss->SimAFrcList.Count();
  }
  // The work of dampers and of elements without a potential is counted as
  // the run goes, unless their loads never pass the bodies' tables.
  ForEachForceElement([&](TSimAppliedForce& f) {
    switch (WorkKindOf(f)) {
      case TWorkKind::Uncounted:
        ++damped;
        break;
      case TWorkKind::Probed:
      case TWorkKind::Balanced:
        if (ElementWiseSolver()) ++uncounted;
        break;
      default:
        break;
    }
  });
  x.pressurised = PressurisedFlexibleBodies ? PressurisedFlexibleBodies() : 0;
  return x;
}

}  // namespace

double ModelWeightReach() {
  if (!MainObject || (InputObject && !InputObject->AutoGravity)) return 0;
  TSimSubsystem* first = GetSimSubsystem(1);
  if (!first) return 0;
  const double g = StandardGravity * first->IGravitation.abs();
  // Each body's points: its centre and the points of the joints on it.
  std::vector<std::pair<const TSimRigidBody*, std::vector<numerics::TVector3>>> points;
  auto pointsOf = [&](const TSimRigidBody* B) -> std::vector<numerics::TVector3>& {
    for (auto& p : points)
      if (p.first == B) return p.second;
    points.push_back({B, {B->RCenter0()}});
    return points.back().second;
  };
  // The bodies reached from the base through the joints.
  std::vector<const TSimRigidBody*> held;
  std::vector<std::pair<const TSimRigidBody*, const TSimRigidBody*>> links;
  for (TSimSubsystem* ss : SimSubsystemList)
    for (int j = 0; j < ss->SimJointList.Count(); ++j) {
      const TSimJoint* J = ss->SimJointList.Get(j);
      if (!J || !J->jdata) return 0;
      // A joint that slides, or a free one, lets its body go any distance.
      model::TJoint& in = *J->jdata;
      if (!(in.IsRotationalJoint() || in.IsBallJoint() || in.IsCardanJoint())) return 0;
      const numerics::TVector3 p = J->GetJointPoint(1);
      const TSimRigidBody *b1 = J->GetsBody(1), *b2 = J->GetsBody(2);
      if (b1) pointsOf(b1).push_back(p);
      if (b2) pointsOf(b2).push_back(p);
      links.push_back({b1, b2});
    }
  for (bool grown = true; grown;) {
    grown = false;
    for (const auto& [a, b] : links) {
      const bool ha = !a || std::find(held.begin(), held.end(), a) != held.end();
      const bool hb = !b || std::find(held.begin(), held.end(), b) != held.end();
      if (ha != hb) {
        held.push_back(ha ? b : a);
        grown = true;
      }
    }
  }
  double mass = 0, reach = 0;
  for (TSimSubsystem* ss : SimSubsystemList)
    for (int b = 1; b <= ss->BodyCount() && b < ss->ArrayOfBody.Count(); ++b)
      if (auto* body = dynamic_cast<TSimRigidBody*>(ss->ArrayOfBody.Get(b)); body && CountedAsRigid(*body)) {
        if (body->Mass() == 0) continue;
        if (std::find(held.begin(), held.end(), body) == held.end()) return 0;
        mass += body->Mass();
      }
  // Each body spans the largest distance between its points; no point of
  // the model gets farther from the base than their sum.
  for (const auto& [body, p] : points) {
    double span = 0;
    for (size_t i = 0; i < p.size(); ++i)
      for (size_t k = i + 1; k < p.size(); ++k) span = std::max(span, (p[i] - p[k]).abs());
    reach += span;
  }
  const double w = mass * g * 2 * reach;
  return std::isfinite(w) ? w : 0;
}

bool ModelEnergyIsBounded() {
  const TEnergyExchanges x = CountEnergyExchanges();
  const bool closed = x.driven == 0 && x.applied == 0 && x.uncounted == 0 && x.library == 0 && x.pressurised == 0;
  // The element-wise solver moves free bodies whose weight the energy does
  // not follow: its energy tells divergence only where every body hangs on
  // joints that keep it within reach (its joints' penalty springs hold a
  // little energy uncounted, their dampers take energy out).
  if (IntegrationMethod == ElementParallelSolverMode || SolverMode == ElementParallelSolverMode)
    return closed && ModelWeightReach() > 0;
  return closed;
}

std::string ModelEnergyExchanges() {
  const TEnergyExchanges x = CountEnergyExchanges();
  const int driven = x.driven, applied = x.applied, damped = x.damped, uncounted = x.uncounted;
  std::vector<std::string> parts;
  auto count = [](int n, const char* One, const char* Many) { return std::to_string(n) + " " + (n == 1 ? One : Many); };
  if (driven > 0) parts.push_back(count(driven, "driven joint", "driven joints"));
  if (applied > 0) parts.push_back(count(applied, "applied force", "applied forces"));
  if (damped > 0) parts.push_back(count(damped, "damped force element", "damped force elements"));
  if (uncounted > 0)
    parts.push_back(count(uncounted, "force element whose energy is not counted",
                          "force elements whose energy is not counted"));
  if (x.pressurised > 0) parts.push_back(count(x.pressurised, "inflated flexible body", "inflated flexible bodies"));
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return text;
}

namespace {

// The gear pairs' and point-curve contacts' cut joints join the cut-joint
// lists of the subsystems of tree itree for a calculation of consistent
// initial positions and velocities; every cut joint of those lists with a
// start event then hears of the start. And they leave the lists again.
void AddTreeCutGearing(int itree) {
  TTreeInfo* t = GetTreeInfo(itree);
  for (int s = 1; t && s <= t->NSubsTree; ++s)
    if (TSimSubsystem* ss = t->Subsystem(s)) {
      ss->AddCutGearing();
      for (int k = 0; k < ss->CutJointList.Count(); ++k)
        if (auto* c = dynamic_cast<TSimCutJoint*>(ss->CutJointList.Get(k)); c && c->OnSimulationStarts)
          c->OnSimulationStarts();
    }
}

void RemoveTreeCutGearing(int itree) {
  TTreeInfo* t = GetTreeInfo(itree);
  for (int s = 1; t && s <= t->NSubsTree; ++s)
    if (TSimSubsystem* ss = t->Subsystem(s)) ss->RemoveCutGearing();
}

}  // namespace

bool OpenModelForRun(const std::string& ModelDir, model::TZQMBSObject* InputModel, std::string& Error) {
  const std::filesystem::path dir = std::filesystem::path(ModelDir).lexically_normal();
  std::string name = dir.filename().string();
  std::filesystem::path parent = dir.parent_path();
  if (name.empty()) {
    name = parent.filename().string();
    parent = parent.parent_path();
  }
  base::DataDirectory = parent.empty() ? std::string(".") : parent.string();
  SimulationModelName = name;
  const int logged = base::MessageLog ? base::MessageLog->Count() : 0;
  // A model handed over stays its owner's.
  if (InputModel) OwnsInputObject = false;
  WorkAccount = {};
  if (!MainObject->OpenObject(InputModel, "", false)) {
    if (base::MessageLog && base::MessageLog->Count() > logged)
      Error = (*base::MessageLog)[base::MessageLog->Count() - 1];
    return false;
  }
  TakeGravity();
  SizeBodyForceTables();
  return true;
}

void InstallModelRunPasses() {
  if (!model::Base0Body) {
    OwnBase0 = std::make_unique<model::TBody>();
    OwnBase0->SetName("Base0");
    model::Base0Body = OwnBase0.get();
  }
  if (!model::ExternalBody) {
    OwnExternal = std::make_unique<model::TBody>();
    OwnExternal->SetName("External");
    model::ExternalBody = OwnExternal.get();
  }
  if (!MainObject) InitMainObjectUnit();
  InstallModelObjectHooks();

  BatchRunHooks.OpenModel = [](const std::string& ModelDir, std::string& Error) {
    return OpenModelForRun(ModelDir, nullptr, Error);
  };
  BatchRunHooks.FreeModel = [] {
    if (MainObject) MainObject->FreeObject();
  };
  BatchRunHooks.SaveObjectXVA = [](TXvaFile& File) { SaveXvaFrame(File, TModelXvaFrame(!File.IsDouble())); };
  BatchRunHooks.TotalEnergy = [] { return BalanceEnergy(); };
  BatchRunHooks.EnergyScale = [] { return ModelEnergy().Scale(); };
  BatchRunAngularMomentum = [](double H[3]) { return ModelAngularMomentum(H); };
  BatchRunHooks.EnergyExchanges = [] { return ModelEnergyExchanges(); };
  CountedForceWork = [](double& Work) {
    Work = WorkAccount.Work;
    return WorkAccount.Started && WorkAccount.Elements > 0;
  };
  BatchRunHooks.EnergyIsBounded = [] { return ModelEnergyIsBounded(); };
  BatchRunHooks.ModelSize = [] { return InputObject ? InputObject->ObjectSize() : 1.0; };
  BatchRunHooks.WeightReach = [] { return ModelWeightReach(); };

  // The subsystems' own work in the tree passes: kinematics completed by the
  // joint matrices, the refresh before the forces, the weights and elements.
  // Every evaluation of a tree's equations starts a step of the model: the
  // identifier controls that act before the kinematics take their values
  // for its time, so the forces and joints that read those identifiers
  // follow them during the run and not only after it.
  TreeEvaluationHooks.StartNewStep = [] {
    if (MainObject) MainObject->StartNewStep();
  };
  TreeEvaluationHooks.ComputeFirst = [](TSimSubsystem& ss) { ss.ComputeFirst(); };
  TreeEvaluationHooks.CorrectSMatrix = [](TSimSubsystem& ss) {
    ss.CorrectSMatrix();
    ss.ComputeSJointMatrices(true);
  };
  // A subsystem whose equations come from a library: its equations routine
  // gives the mass matrix and the right-hand side B of M q'' + B = 0 (the
  // applied body loads it reads from the connection record's tables).
  TreeEvaluationHooks.SubsEqCalc = [](numerics::MatrRPtr M, numerics::VectRPtr X, numerics::VectRPtr V,
                                      numerics::VectRPtr B, int S) {
    const TSimSubsystem* ss = GetSimSubsystem(S);
    if (!ss || ss->NumericEquations()) return;
    SubsEqCalc(M, X, V, B, numerics::MatrRPtr(), S);
  };
  TreeEvaluationHooks.TreeComputeForces = [](int itree) {
    if (TTreeInfo* t = GetTreeInfo(itree)) t->TreeComputeForces(itree, -1);
  };
  // The rates of the force laws' own states, the derivatives of the
  // differential model variables, then those of the user libraries' states.
  TreeEvaluationHooks.AuxiliaryRightHandSides = [](TSimSubsystem& ss, numerics::VectRPtr B2, int) {
    DiffLawRightHandSides(ss, B2);
    DiffVariableRightHandSides(ss, B2);
    ExternalLibraryRightHandSides(ss, B2);
  };
  // A force or moment on a body that is no number stops the run ("NAN
  // detected in Forces").
  TreeEvaluationHooks.BodyForceIsNaN = [](TSimSubsystem& ss, int b) {
    numerics::TVector3 *force = nullptr, *moment = nullptr;
    if (!BodyLoadEntries(b, ss.ssIndex, force, moment)) return false;
    for (int k = 1; k <= 3; ++k)
      if ((force && std::isnan((*force)[k])) || (moment && std::isnan((*moment)[k]))) return true;
    return false;
  };
  // The user libraries compute in the first tree's force pass.
  TreePassHooks.ExternalLibraries = DoExternalLibraries;
  // Every force pass starts from empty body loads.
  TreePassHooks.RefreshSubsystem = [](TSimSubsystem& ss) {
    ss.Refresh();
    ClearBodyForceTables(ss.ssIndex);
  };
  TreePassHooks.ComputeSecond = [](TSimSubsystem& ss) { ss.ComputeSecond(); };
  TreePassHooks.SubsystemForces = [](TSimSubsystem& ss, int itree, int index) { ss.ComputeForces(itree, index); };

  // The cut joints read the joint matrices of the subsystems' equations.
  CutJointServices.JointMatrix = [](int isubs) -> const numerics::TVector6* {
    TSimSubsystem* ss = GetSimSubsystem(isubs);
    return ss && !ss->SJointMatrix.empty() ? ss->SJointMatrix.data() : nullptr;
  };
  // A generalized cut joint takes its relative transform from the
  // subsystem's constraint routine (the input joint itself for numeric
  // equations).
  CutJointServices.ConstrCalc = [](void* Block, numerics::VectRPtr x, numerics::VectRPtr v, int J, int isubs) {
    SubsConstrCalc(Block, x, v, J, isubs);
  };
  // A subsystem's user constraints come from its equations library.
  CutJointServices.UserConCalc = [](numerics::VectRPtr x, numerics::VectRPtr v, numerics::MatrRPtr Deriv,
                                    numerics::VectRPtr Res1, numerics::VectRPtr Res2, numerics::VectRPtr Res3,
                                    int isubs, int Eq, bool Prediction, int NRight) {
    SubsUserConCalc(x, v, Deriv, TConstraintVectors{{Res1, Res2, Res3}}, isubs, Eq, Prediction, NRight);
  };

  // Subsystem 1 on articulated equations: its body and joint structures live
  // with the open model, and the acceleration pass takes the bodies'
  // accelerations from its joint accelerations.
  MainObjectHooks.ArticulatedBodiesInit = [] {
    if (ModelUsesArticulatedBodies()) ArticulatedBodiesInit();
  };
  MainObjectHooks.ArticulatedBodiesFree = [] { ArticulatedBodiesFree(); };
  TreePassHooks.ArticulatedAccelerations = [](TTreeInfo&, TSimSubsystem& ss) {
    if (ss.ssIndex == 1 && ModelUsesArticulatedBodies()) ComputeArticulatedAccelerations();
  };

  RunModelPasses.SimulationStarts = [](bool Start) {
    // The solver mode follows the run's method into and out of the
    // element-parallel solver.
    if (Start && IntegrationMethod == ElementParallelSolverMode)
      SolverMode = ElementParallelSolverMode;
    else if (Start && SolverMode == ElementParallelSolverMode)
      SolverMode = IntegrationMethod;
    MainObject->SimulationStarts(Start);
  };
  RunModelPasses.ComputeAllForces = [] { MainObject->ComputeAllForces(); };
  RunModelPasses.ComputeResults = [] { MainObject->ComputeResults(); };
  RunModelPasses.StepEnd = [] { MainObject->StepEnd(); };
  RunModelPasses.InitialChanged = [] { MainObjectInitialChanged(); };
  RunModelPasses.ReleaseAccelerations = [] { MainObject->ReleaseAccelerations(); };
  // The subsystems' work of an output interval: before its steps, and at its
  // output point (and once more when a run has brought back the state from
  // before it): the flexible bodies' pictures and a tire's contact vectors
  // follow the state, the ballast colours its grains.
  RunModelPasses.AnimStepStart = [] { MainObject->AnimStepStart(); };
  RunModelPasses.AnimStepEnd = [] { MainObject->AnimStepEnd(); };
  // The accelerations of the state at a pause, for the forces shown there,
  // and of the state at time 0.
  RunModelPasses.ComputeAccelerations = [] { MainObject->ComputeAccelerations(); };
  // A time table a subsystem read from a file has run out (its message told).
  RunModelPasses.TFileEnd = [] { return MainObject->TFileEnd(); };
  RunModelPasses.SetMOCutForcesCalculation = [](bool Value) { MainObject->SetMOCutForcesCalculation(Value); };
  RunModelPasses.IsFemModel = [] { return InputObject && InputObject->GetMainIsFemObject(); };
  RunModelPasses.IsMaglev = [] { return MainObject->IsMaglev; };
  // The run held to real time (the configuration's real_time_delay), less
  // the time windows reported moving or sizing during it
  // (FormEnterSizeMove/FormExitSizeMove; a window manager that moves
  // windows without holding the program's loop reports none).
  RunModelPasses.RealTimeDelay = [] { return MainObject->RealTimeDelay; };
  RunModelPasses.FormMoveTime = [] { return MainObject->FormMoveTime; };
  // Every run's result file takes the model's frames, whichever window or
  // runner hosts the run.
  RunModelPasses.SaveObjectXVA = [](TXvaFile& File) { SaveXvaFrame(File, TModelXvaFrame(!File.IsDouble())); };
  // ComStepEnd stays empty: it is the model's step-end event, which nothing
  // in the program assigns (the driver fires it only when it is set).
  // The run control's lists go with the model they were made for.
  MainObjectHooks.ClearRunControlLists = [] { ClearRunControlLists(); };
  // The model's exact force Jacobians, formed at the start of the
  // integration when the model asks for them.
  RunModelPasses.UseExactJM = [] { return MainObject && MainObject->UseExactJM; };
  RunModelPasses.ComputeGlobalJacobians = [](bool ShowProgress) { MainObject->ComputeGlobalJacobians(ShowProgress); };
  // The start correction of a run: the coordinates the joints declare fixed
  // are held while the others are made consistent; the initial constraints
  // write their coordinates and velocities before the correction and again
  // after it; the cut joints hear when the correction starts and how it
  // ended; the gear pairs and point-curve contacts take part in it as
  // constraints of their trees.
  RunModelPasses.SetFixation = [] { MainObject->SetFixation(); };
  RunModelPasses.SetInitialConstraints = [] { MainObject->SetInitialConstraints(); };
  RunModelPasses.ConstraintCalculationStart = [] { MainObject->ConstraintCalculationStart(); };
  RunModelPasses.ConstraintCalculationEnd = [](bool Success) { MainObject->ConstraintCalculationEnd(Success); };
  RunModelPasses.AddCutGearing = [](int itree) { AddTreeCutGearing(itree); };
  RunModelPasses.RemoveCutGearing = [](int itree) { RemoveTreeCutGearing(itree); };
  // A model with compliant joints keeps the cut joints' forces at time 0 as
  // their initial forces.
  RunModelPasses.SetInitialCompliantForces = [] { MainObject->SetInitialCompliantForces(); };
  // ComputeTreeEquations and CorrectTreeConstraints stay empty on purpose:
  // the driver then evaluates a tree and corrects its constraints with the
  // integration's own routines, which is what every run does. They are
  // seams for a host that evaluates the trees another way.
  // Every accepted step adds the work of the force elements without a
  // counted potential to the energy balance: once, also when the hook was
  // put back since the last install (a new program unit's passes), which a
  // flag of its own would miss.
  if (!RunModelPasses.ComSingleStepEnd.target<TAccountingStepEnd>())
    RunModelPasses.ComSingleStepEnd = TAccountingStepEnd{RunModelPasses.ComSingleStepEnd};
}

}  // namespace zq::sim
