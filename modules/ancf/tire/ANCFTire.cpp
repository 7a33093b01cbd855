#include "modules/ancf/tire/ANCFTire.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "modules/ancf/params/ANCFParamRecord.h"
#include "modules/ancf/params/TireRoadContact.h"
#include "model/forces/ContactForce.h"
#include "modules/ancf/tire/TireANCFElement.h"
#include "modules/ancf/tire/TireModelReducer.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunFailure.h"
#include "sim/core/RunSettings.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "sim/core/subsystem/LASolverLink.h"
#include "numerics/DyxSt.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SubsystemsByNumber.h"
#include "sim/core/forces/SimBushing.h"
#include "modules/ancf/ANCFBody.h"
#include "platform/rtl/Format.h"

namespace zq::modules::ancf {

namespace {
constexpr double TwoPi = 6.283185307179586;
}

bool TireTestRigRequested = false;
bool TireElasticCouplingRequested = false;

bool RunCanHaveTireTestRig() {
  // What TMainObject::CanTireTestRig answers, also before a main object
  // exists.
  return sim::MainObjectHooks.CanTireTestRig && sim::MainObjectHooks.CanTireTestRig();
}

TANCFTire::TANCFTire(TANCFBodyHost* aOwner) : TANCFSR(aOwner) {
  ANCFTireParam = dynamic_cast<TANCFTireParam*>(ANCFSRParam);
  Alpha0 = 0;
  Alpha1 = TwoPi;
  ElementRef = [](TCustomANCFBody* b) { return std::make_unique<TTireANCFElement>(b); };
  TemplateRef = [](IANCFTemplateOwner* o) { return std::make_unique<TANCFTireTemplate>(o); };
  fCanChangeFEShape = false;
  dColor = 0;
  sColor = 8421504;
  RimBody = std::make_unique<TANCFRigidBodyNode>(this);
  RimBody->ParentRigidBody = this;
  Reducer = std::make_unique<TTireModelReducer>(this);
  fRigidTireConnection = !TireElasticCouplingRequested;
  // The rim's state is the tire's own rigid-body state, never asked of
  // generated routines.
  SetAllPresented();
}

TANCFTire::~TANCFTire() = default;

void TANCFTire::CreateGE() {
  dColor = 0;
  sColor = 8421504;
  TANCFSR::CreateGE();
  if (!GO) return;
  auto* rim = new graphics::TGraphicElement(GO->ElOwner());
  rim->SetGrElementType(graphics::TGrElementKind::GO);
  if (auto* r = std::get_if<graphics::IGORec>(&rim->inpelem)) r->Index = ANCFTireParam ? ANCFTireParam->GOIndex : -1;
  GO->GEList.Add(rim);
}

void TANCFTire::SetRigidTireConnection(bool Value) {
  if (Value == fRigidTireConnection) {
    ShouldRefreshGeometry = false;
    return;
  }
  fRigidTireConnection = Value;
  ShouldRefreshGeometry = true;
  RefreshExpressions(false);
}

bool TANCFTire::IsReady() const { return Reducer && Reducer->IsReady; }

bool TANCFTire::SetTireModelMode(TTireModelMode Value) {
  if (Value == fTireModelMode) return true;
  const TTireModelMode old = fTireModelMode;
  // Only a change between full and reduced simulation changes the
  // coordinates.
  const bool switching = (old == tmmReducedSimulation) != (Value == tmmReducedSimulation);
  if (Value == tmmReductionProcess) {
    std::string why;
    if (!TireCanBeReduced(*this, why)) {
      base::ShowProgramMessage(why, base::mtWarning, base::TMsgDlgButtons{base::mbOK}, 0, false);
      return false;
    }
  } else if (Value != tmmFullSimulation && !IsReady()) {
    std::string text = base::LocalisedStrings(TextReducedTireNotReady);
    if (text.empty()) text = "The reduced model of the tire %s cannot be built yet: the tire stays in full simulation.";
    base::ShowProgramMessage(Format(text, {Name()}), base::mtWarning, base::TMsgDlgButtons{base::mbOK}, 0, false);
    return false;
  }
  // Leaving reduced simulation: the reduced region's nodes are where the
  // reducer put them, and every node takes its coordinates of full
  // simulation back.
  if (old == tmmReducedSimulation && Reducer) {
    LoadReducedStateForDrawing();
    for (TANCFNode& n : Nodes)
      if (!n.RigidBody && size_t(n.Index) < Reducer->GlobalNodeCoordIndices.size())
        n.CoordIndex = Reducer->GlobalNodeCoordIndices[size_t(n.Index)];
  }
  if (switching && Value == tmmReducedSimulation && Reducer) Reducer->SetDataForReducedSimulation();
  fTireModelMode = Value;
  RimBody->TireModelMode = Value;
  UseGravity = Value != tmmReductionProcess;
  for (auto& e : Elements) e->SetEnabled(true);
  for (TANCFNode& n : Nodes) n.SetActive(true);
  RimBody->Enabled = true;
  if (Reducer) {
    Reducer->InvalidateRegions();
    Reducer->SetCurrentAlphaR(AlphaR());
    if (Value == tmmReducedSimulation) Reducer->UseBaseMatrices();
  }
  if (!switching) return true;
  // The tire keeps its state across the change: the rim its six
  // coordinates (the last), every node its place, turn and velocities,
  // written into the coordinates of the new numbering.
  const size_t nr = std::min<size_t>(6, bX.size());
  const std::vector<double> rimX(bX.end() - ptrdiff_t(nr), bX.end()), rimV(bV.end() - ptrdiff_t(nr), bV.end());
  BindReducedNodeStates();
  for (size_t i = 0; i < nr && nr <= bX.size(); ++i) {
    bX[bX.size() - nr + i] = rimX[i];
    bV[bV.size() - nr + i] = rimV[i];
  }
  AbsoluteToRelative(false);
  if (Owner && Owner->OnMeshChanged) Owner->OnMeshChanged();
  if (Reducer) Reducer->SetRunArrays();
  RelativeToAbsolute();
  return true;
}

void TANCFTire::LoadReducedStateForDrawing() {
  if (fTireModelMode != tmmReducedSimulation || !Reducer) return;
  RimFromCoordinates();
  RimBody->ComputeKinematics(false);
  for (TANCFNode& n : Nodes) n.ComputeKinematics();
  if (Reducer->dh_in.size() != Reducer->Regions.inNodes.size()) Reducer->SetRunArrays();
  Reducer->ComputeRimFrame();
  Reducer->ComputeInNodesKinematics();
  Reducer->ComputeReducedNodePositions();
  for (int r : Reducer->Regions.ReducedNodeIndices) Reducer->ComputeReducedNodeVelocity(r, nullptr);
}

namespace {

// In reduced simulation: each element of the reduced region, its nodes where
// the static modes place them for the current rim and interface nodes and
// its internal forces computed, handed to Visit. The region's elements take
// no part in the forces: each is switched on only while Visit reads it.
// Nothing otherwise.
template <class TVisit>
void ForEachReducedRegionElement(TANCFTire& Tire, TVisit&& Visit) {
  if (Tire.TireModelMode() != tmmReducedSimulation || !Tire.Reducer) return;
  Tire.LoadReducedStateForDrawing();
  for (int e : Tire.Reducer->rElements) {
    if (e < 0 || size_t(e) >= Tire.Elements.size()) continue;
    TCustomANCFElement& el = *Tire.Elements[size_t(e)];
    el.SetEnabled(true);
    el.ComputeInternalForces();
    Visit(el);
    el.SetEnabled(false);
  }
}

}  // namespace

void TANCFTire::AddReducedRegionEnergy(const numerics::TVector3& G, double& Kinetic, double& Gravity,
                                       double& Stored) {
  ForEachReducedRegionElement(*this, [&](TCustomANCFElement& el) {
    Kinetic += el.KineticEnergy();
    Gravity += el.GravityEnergy(G);
    Stored += el.ElasticEnergy();
  });
}

void TANCFTire::AddReducedRegionMomentum(numerics::TVector3& P, numerics::TVector3& H) {
  ForEachReducedRegionElement(*this, [&](TCustomANCFElement& el) {
    numerics::TVector3 p, h;
    el.Momentum(p, h);
    P += p;
    H += h;
  });
}

void TANCFTire::ComputeGO() {
  R0Frame = GetRi0Body();
  A0Frame = GetAi0Body().T();
  LoadReducedStateForDrawing();
  TANCFSR::ComputeGO();
}

bool TANCFTire::OnCoordinateChanged() {
  if (fTireModelMode != tmmReducedSimulation || !Reducer) return false;
  // The rim angle edited: the regions follow it, and the nodes keep their
  // places (those of the reduced region as the reducer put them).
  const double before = Reducer->CurrentAlphaR();
  if (std::fabs(before - AlphaR()) <= 0.001) return false;
  LoadReducedStateForDrawing();
  Reducer->SetCurrentAlphaR(AlphaR());
  Reducer->SetRunArrays();
  BindReducedNodeStates();
  AbsoluteToRelative(false);
  RelativeToAbsolute();
  return true;
}

int TANCFTire::NContactX() const {
  const auto* p = dynamic_cast<const TTireANCFParam*>(SimANCFParameters());
  return p && p->TireRoadContact() ? p->NContactX() : 1;
}

int TANCFTire::NContactY() const {
  const auto* p = dynamic_cast<const TTireANCFParam*>(SimANCFParameters());
  return p && p->TireRoadContact() ? p->NContactY() : 1;
}

int TANCFTire::GetVarCount() const {
  if (fTireModelMode == tmmReducedSimulation && Reducer) return std::max(Reducer->NodeCoorCount, 0) + 6;
  // The bead rings of an open profile with rigid coupling have no
  // coordinates: k = 0 and k = NS of every section, whatever NS is.
  int free = NBodyNodes();
  if (fRigidTireConnection && !PeriodicS && NS >= 1) {
    const int ns = NS + 1;
    for (int n = 0; n < NBodyNodes(); ++n) {
      const int k = n % ns;
      if (k == 0 || k == NS) --free;
    }
  }
  return 6 * (std::max(free, 0) + 1);
}

int TANCFTire::GetFullVarCount() const {
  return 6 * (NAlpha * (fRigidTireConnection ? NS - 1 : NS + 1) + 1);
}

bool TANCFTire::IsRimCoordinate(int a) const {
  const int n = GetVarCount();
  return a > n - 6 && a <= n;
}

void TANCFTire::AssignNodeRigidBodies() {
  const bool attach = fRigidTireConnection && !PeriodicS && NS >= 1;
  const int ns = NS + 1;
  for (int n = 0; n < int(Nodes.size()); ++n) {
    const int k = n % ns;
    Nodes[size_t(n)].RigidBody = attach && (k == 0 || k == NS) ? this : nullptr;
  }
}

int TANCFTire::GetNSFromParameters() const {
  return ANCFTireParam ? ANCFTireParam->Count(TANCFTireParam::atirepNp) : NS;
}

int TANCFTire::GetNAlphaFromParameters() const {
  return ANCFTireParam ? ANCFTireParam->Count(TANCFTireParam::atirepNAlpha) : NAlpha;
}

void TANCFTire::ReadGeometryParameters() {
  if (ANCFTireParam && ANCFTireParam->ParameterList) H = std::fabs(ANCFTireParam->Value(TANCFTireParam::atirepH));
  Alpha0 = 0;
  Alpha1 = TwoPi;
}

void TANCFTire::RefreshExpressions(bool ForcesOnly) {
  GeometryModified = false;
  // Every template takes the material of the parameters as they stand (a
  // configuration read since the mesh was built brings its own).
  AssignTemplateMaterials();
  TANCFSR::RefreshExpressions(ForcesOnly);
  for (int j = 0; j < int(TemplateList.size()); ++j)
    if (auto* t = dynamic_cast<TANCFTireTemplate*>(TemplateList[size_t(j)].get())) {
      const double s1 = LineS(j), s2 = LineS(j + 1);
      if (s1 == t->S1 && s2 == t->S2) continue;
      // The contact points follow the profile range of the template.
      t->S1 = s1;
      t->S2 = s2;
      t->Init();
    }
  for (auto& e : Elements)
    if (auto* t = dynamic_cast<TTireANCFElement*>(e.get())) t->Rim = RimBody->ParentRigidBody;
  if (ANCFTireParam && ANCFTireParam->ParameterList) {
    using P = TANCFTireParam;
    const double ix = std::fabs(ANCFTireParam->Value(P::atirepIx)), iy = std::fabs(ANCFTireParam->Value(P::atirepIy));
    RimBody->Mass = std::fabs(ANCFTireParam->Value(P::atirepM));
    RimBody->InertiaTensor = TMatrix3(0.0);
    RimBody->InertiaTensor._[1][1] = RimBody->InertiaTensor._[3][3] = ix;
    RimBody->InertiaTensor._[2][2] = iy;
  }
  if (auto* p = dynamic_cast<TTireANCFParam*>(SimANCFParameters()))
    if (TTireRoadContactParam* road = p->TireRoadContact()) road->SimulationStart();
  CreateContacts();
  if (auto* p = dynamic_cast<const TTireANCFParam*>(SimANCFParameters()))
    for (auto& c : SimContactList) {
      c->SetlKFriction(p->F0Contact());
      c->SetlKFriction0(p->FContact());
      c->SetContactDiss(p->DContact());
    }
}

void TANCFTire::Init() {
  TANCFSR::Init();
  InitNodeTopology();
  // The attached nodes have no coordinates: the coordinate nodes are the
  // free ones.
  CoorNodes.erase(std::remove_if(CoorNodes.begin(), CoorNodes.end(), [](const TANCFNode* n) { return n->RigidBody; }),
                  CoorNodes.end());
  FindHubCoupling();
  // The rim's nodes and the elements that hold them.
  RimBody->FixedNodeList.clear();
  RimBody->FixedElementList.clear();
  for (TANCFNode& n : Nodes) {
    if (!n.RigidBody) continue;
    RimBody->FixedNodeList.push_back(&n);
    if (!n.Elements) continue;
    for (TCustomANCFElement* e : *n.Elements)
      if (std::find(RimBody->FixedElementList.begin(), RimBody->FixedElementList.end(), e) ==
          RimBody->FixedElementList.end())
        RimBody->FixedElementList.push_back(e);
  }
  RimBody->Init();
  // The gas fills the space between the shell and the rim: the pressure
  // pushes the shell away from it, against the elements' normals when they
  // point into it (the signed volume the shell and the cones from the axis
  // enclose, sum of A (C . n)/3, is then negative). The element frames'
  // rule turns the normals of a profile laid from bead to bead through
  // the crown in the sense of the wheel axis towards the axis, and the
  // pressure along them deflated the tire.
  double Volume = 0;
  for (const auto& e : Elements)
    if (e->ETemplate()) Volume += e->ETemplate()->Area * e->LocalCenter.mul(e->LocalNormal) / 3;
  PressureSide = Volume < 0 ? -1 : 1;
  // The ties hold the nodes of the new mesh.
  RefreshFixation();
  // The templates were made anew: so are the contact points.
  CreateContacts();
}

void TANCFTire::ComputeKinematics(bool Predict) {
  sim::TSimSubsystem* ss = Owner ? Owner->Subsystem : nullptr;
  // In a run the rim follows its coordinates (the predicted accelerations
  // are those of bA already).
  if (ss) {
    RimFromCoordinates();
    Predict = false;
  }
  const int k = Owner && Owner->OptimalLA && ss && ss->SLASolver ? ss->SLASolver->PerturbedCoordinateIndex() : -1;
  if (k >= 0 && IsRimCoordinate(k - ss->SizeShift)) {
    RimBody->ComputeKinematics(Predict);
    for (TANCFNode* n : RimBody->FixedNodeList) n->ComputeKinematics();
    for (TCustomANCFElement* e : RimBody->FixedElementList) e->ComputeInternalForces();
    AddPressureSeamForces(&RimBody->FixedElementList);
    RimBody->ComputeInternalForces();
  } else if (k >= 0) {
    TANCFSR::ComputeKinematics(Predict);
  } else {
    RimBody->ComputeKinematics(Predict);
    TANCFSR::ComputeKinematics(Predict);
    RimBody->ComputeInternalForces();
  }
  // The reduced region answers a perturbed rim or interface coordinate and
  // every ordinary evaluation.
  if (fTireModelMode == tmmReducedSimulation && Reducer &&
      (k < 0 || IsRimCoordinate(k - ss->SizeShift) || Reducer->IsInterfaceCoordinate(k - ss->SizeShift))) {
    Reducer->ComputeRimFrame();
    Reducer->ComputeReducedForces();
  }
  RimBody->aForce = RimBody->aMoment = TVector3(0.0);
}

void TANCFTire::Refresh() {
  TANCFSR::Refresh();
  RimBody->aForce = RimBody->aMoment = TVector3(0.0);
  ClearNodeLoads();
}

void TANCFTire::GetGForces(numerics::VectRPtr BVect) {
  TANCFSR::GetGForces(BVect);
  RimBody->GetGForces(BVect);
  AddRimTieForces(BVect);
  if (fTireModelMode == tmmReducedSimulation && Reducer) Reducer->AddGeneralizedForces(BVect);
  if (Reducer) Reducer->AddRimHold(bX, BVect);
}

void TANCFTire::GetMassMatrix(numerics::MatrRPtr M) {
  TANCFSR::GetMassMatrix(M);
  RimBody->GetMassMatrix(M);
  // The ties' stiffness and damping, weighted as the templates weigh
  // theirs; not in a mass-only matrix.
  if (fSystemMatrixMode == 1) AddRimTieJacobian(M, GAlpha2(), GAlpha());
  AddReducedMassMatrix(M);
}

void TANCFTire::AddReducedMassMatrix(numerics::MatrRPtr M) {
  if (fTireModelMode != tmmReducedSimulation || !Reducer) return;
  // Mass alone while a linear analysis runs or the run computes its
  // initial state, as the templates' matrices.
  Reducer->PrepareSystemMatrices();
  Reducer->AddMassMatrix(M);
}

void TANCFTire::PrepareThreadKinematics(bool Value) {
  (void)Value;
  // Outside a run the body's own kinematics place the rim.
  if (!Owner || !Owner->Subsystem) return;
  RimFromCoordinates();
  RimBody->ComputeKinematics(false);
  if (fTireModelMode == tmmReducedSimulation && Reducer) Reducer->ComputeRimFrame();
}

void TANCFTire::FinishThreadForces() {
  RimBody->ComputeInternalForces();
  RimBody->aForce = RimBody->aMoment = TVector3(0.0);
  // The interface nodes' share may have come from the worker threads.
  if (fTireModelMode == tmmReducedSimulation && Reducer) Reducer->FinishThreadForces();
}

void TANCFTire::FinishThreadMassMatrix() {
  sim::TSimSubsystem* ss = Owner ? Owner->Subsystem : nullptr;
  if (!ss || !ss->ssMassMatrix) return;
  RimBody->GetMassMatrix(ss->ssMassMatrix);
  if (fSystemMatrixMode == 1) AddRimTieJacobian(ss->ssMassMatrix, GAlpha2(), GAlpha());
  if (fTireModelMode == tmmReducedSimulation && Reducer) Reducer->FinishThreadMassMatrix(ss->ssMassMatrix);
}

double TANCFTire::GetTotalMass() const { return TANCFSR::GetTotalMass() + RimBody->Mass; }

double TANCFTire::KineticEnergy() {
  double t = TCustomANCFBody::KineticEnergy() + RimBody->KineticEnergy(), g = 0, e = 0;
  AddReducedRegionEnergy(numerics::TVector3(0.0), t, g, e);
  return t;
}

void TANCFTire::GetBodyPoint(const TVector3& rho, TVector3& r, int& IndexPoint, bool roGlobal) const {
  if (ContactPointKinematics(IndexPoint, rho, &r, nullptr)) return;
  if (IndexPoint != RimIndexPoint) return TANCFSR::GetBodyPoint(rho, r, IndexPoint, roGlobal);
  r = sim::TSimRigidBody::GetRi0Body() + sim::TSimRigidBody::GetAi0Body().T_mul(rho);
}

void TANCFTire::GetBodyVeloc(const TVector3& rho, TVector3& v, int& IndexPoint, bool roGlobal) const {
  if (ContactPointKinematics(IndexPoint, rho, nullptr, &v)) return;
  if (IndexPoint != RimIndexPoint) return TANCFSR::GetBodyVeloc(rho, v, IndexPoint, roGlobal);
  const TVector3 w = sim::TSimRigidBody::GetOmi0Body();
  v = sim::TSimRigidBody::GetVi0Body() + w.x(sim::TSimRigidBody::GetAi0Body().T_mul(rho));
}

void TANCFTire::GetBodyAngVel(const TVector3& rho, TVector3& Value, int& IndexPoint) const {
  if (IndexPoint != RimIndexPoint) return TANCFSR::GetBodyAngVel(rho, Value, IndexPoint);
  Value = sim::TSimRigidBody::GetOmi0Body();
}

void TANCFTire::GetBodyOrientation(const TVector3& rho, TMatrix3& Value, int index, bool ForConstraints) const {
  if (index != RimIndexPoint) return TANCFSR::GetBodyOrientation(rho, Value, index, ForConstraints);
  Value = sim::TSimRigidBody::GetAi0Body();
}

void TANCFTire::AddForce(const TVector3& Force, const TVector3& Torque, const TVector3& Point, int& IndexPoint) {
  if (IndexPoint != RimIndexPoint) return TANCFSR::AddForce(Force, Torque, Point, IndexPoint);
  RimBody->aForce += Force;
  RimBody->aMoment += Torque + Point.x(sim::TSimRigidBody::GetAi0Body() * Force);
}

double TANCFTire::RoundToSections(double Phi, int NAlpha) {
  const double b = TwoPi / std::max(NAlpha, 1);
  const double r = std::nearbyint(numerics::NormalizeAngle2Pi(Phi) / b) * b;
  return std::fabs(r - TwoPi) < 1e-8 ? 0.0 : r;
}

double TANCFTire::AlphaR() const { return RoundToSections(bX.empty() ? 0.0 : bX.back(), NAlpha); }

std::string TANCFTire::ReducedRoadRefusal() {
  if (!Reducer || !ContactEnabled() || NAlpha < 2 || NS < 1 || bX.size() < 6) return std::string();
  RimFromCoordinates();
  const TMatrix3 A = GetAi0Body().T();
  const TVector3 axis = A * TVector3(0, 1, 0);
  // The direction, in the wheel's plane, from the rim's centre to the
  // centre section's undeformed place, and the road's side.
  auto InWheelPlane = [&axis](TVector3 v) { return v - axis * (v * axis); };
  const double b = TwoPi / NAlpha;
  const int c = int(std::lround(AlphaR() / b)) % NAlpha;
  TVector3 m(0.0);
  int count = 0;
  for (int j = 0; j <= NS; ++j) {
    const size_t n = size_t(c * (NS + 1) + j);
    if (n >= Nodes.size()) break;
    m += Nodes[n].LocalPosition;
    ++count;
  }
  const TVector3 d = InWheelPlane(A * m), down = InWheelPlane(TVector3(0, 0, -1));
  if (count == 0 || down.abs() < 0.5 || d.abs() < 1e-12) return std::string();
  // A tire held clear of the road (its rim's centre more than half a radius
  // beyond the tire's reach of the plane z = 0) is not asked where it will
  // meet it.
  double radius = 0;
  for (const TANCFNode& nd : Nodes)
    if (!nd.RigidBody) radius = std::max(radius, InWheelPlane(A * nd.LocalPosition).abs());
  if (std::fabs(GetRi0Body()._[3]) > 1.5 * radius) return std::string();
  const double cosine = std::clamp((d * down) / (d.abs() * down.abs()), -1.0, 1.0);
  const double away = std::acos(cosine);
  const double reach = std::max(Reducer->AlphaStart(), Reducer->AlphaEnd()) + 0.5 * b;
  if (away <= reach) return std::string();
  std::string text = base::LocalisedStrings(TextReducedTireAwayFromRoad);
  if (text.empty())
    text = "The tire %s cannot run reduced: its full region (the sections within %s degrees of section %s) lies %s "
           "degrees away from the road below the rim, where its reduced region would meet the road and take no "
           "contact. Turn the tire about its wheel axis so that its first section faces the road at rim angle 0 "
           "(the subsystem's placement, e.g. axis1=2; angle1=180 for a tire built with its first section at the "
           "top), then condense it again.";
  char deg[3][32];
  std::snprintf(deg[0], sizeof deg[0], "%.0f", reach * 360 / TwoPi);
  std::snprintf(deg[1], sizeof deg[1], "%d", c);
  std::snprintf(deg[2], sizeof deg[2], "%.0f", away * 360 / TwoPi);
  return Format(text, {Name(), deg[0], deg[1], deg[2]});
}

void TANCFTire::SteadyRotationKinematics(TANCFNode* Node) {
  const double w = WheelAngularSteadyVelocity;
  if (!Node || w == 0) return;
  const TVector3& p = Node->LocalPosition;
  Node->Acceleration = sim::TSimRigidBody::GetAi0Body().T_mul(TVector3(-w * w * p._[1], 0, -w * w * p._[3]));
}

void TANCFTire::AssignAdditionalNodeKinematics(bool DoAssign) {
  for (TANCFNode& n : Nodes) {
    if (DoAssign) {
      n.OnAdditionalKinematics = [this](TANCFNode* Sender) { SteadyRotationKinematics(Sender); };
    } else {
      n.OnAdditionalKinematics = nullptr;
    }
  }
}

TMatrix3 TANCFTire::GetWheelFrame() const {
  const TMatrix3 A = sim::TSimRigidBody::GetAi0Body();
  const TVector3 e2(A._[2][1], A._[2][2], A._[2][3]);
  TVector3 e1 = e2.x(TVector3(0, 0, 1));
  const double l = e1.abs();
  // A vertical wheel axis leaves the heading to the rim's x axis.
  e1 = l > 1e-12 ? e1 * (1 / l) : TVector3(A._[1][1], A._[1][2], A._[1][3]);
  const TVector3 e3 = e1.x(e2);
  TMatrix3 M;
  for (int c = 1; c <= 3; ++c) {
    M._[c][1] = e1._[c];
    M._[c][2] = e2._[c];
    M._[c][3] = e3._[c];
  }
  return M;
}

TMatrix3 TANCFTire::GetSectionRotation(int n) const {
  const int section = n / std::max(RingNodes(), 1);
  const double a = -TwoPi / std::max(NAlpha, 1) * section;
  TMatrix3 R(0.0);
  R._[1][1] = R._[3][3] = std::cos(a);
  R._[1][3] = std::sin(a);
  R._[3][1] = -std::sin(a);
  R._[2][2] = 1;
  return R;
}

double TANCFTire::ComputeNodeVariable(int Index, int LocType, int LocTypeAdv, int Component) const {
  if (Index < 0 || Index >= int(Nodes.size()) || LocType < 0 || LocType > 2 || LocTypeAdv < 0 || LocTypeAdv > 2 ||
      Component < 0 || Component > 3)
    return 0;
  const TANCFNode& nd = Nodes[size_t(Index)];
  const TMatrix3 A = sim::TSimRigidBody::GetAi0Body();
  const TVector3 d = nd.Position - sim::TSimRigidBody::GetRi0Body();
  const TVector3 om = sim::TSimRigidBody::GetOmi0Body();
  const TVector3 w1 = nd.Velocity - (sim::TSimRigidBody::GetVi0Body() + om.x(d));
  TVector3 w;
  if (LocType == 0) {
    w = d - nd.Orientation * nd.LocalPosition;
  } else if (LocType == 1) {
    w = w1;
  } else {
    w = nd.Acceleration - (sim::TSimRigidBody::GetAcc0Body() + sim::TSimRigidBody::GetEps0Body().x(d) +
                           om.x(om.x(d)) + om.x(w1 * 2));
  }
  TMatrix3 M = LocTypeAdv == 0 ? GetWheelFrame() : A.T();
  if (LocTypeAdv == 2) M = M * GetSectionRotation(Index);
  const TVector3 r = M.T_mul(w);
  return Component == 3 ? r.abs() : r._[Component + 1];
}

void TANCFTire::RimFromCoordinates() {
  if (bX.size() < 6 || bV.size() < bX.size()) return;
  const size_t c = bX.size() - 6;
  const TANCFBody* inp = MBSOwner();
  const TVector3 r0 = inp ? inp->basePosition : TVector3(0.0);
  const TMatrix3 a0 = inp ? inp->baseOrientation : TMatrix3(1.0);
  double acc[6] = {0, 0, 0, 0, 0, 0};
  if (bA.size() >= bX.size())
    for (size_t k = 0; k < 6; ++k) acc[k] = bA[c + k];
  // The six coordinates move the rim as a free node of the frame-angle
  // sequence moves: place, orientation, rates and accelerations.
  TANCFNode rim;
  rim.SetAnglesType(FrameAngleType);
  rim.X = bX.data() + c;
  rim.V = bV.data() + c;
  rim.A = acc;
  rim.ComputeKinematics();
  Ri0 = r0 + rim.Position;
  Ai0 = (a0 * rim.Orientation).T();
  Vi0 = rim.Velocity;
  Omi0 = a0 * rim.AngularVelocity;
  Acc0 = rim.Acceleration;
  Eps0 = a0 * rim.AngularAcceleration;
  SetAllPresented();
  // Row k: the angular velocity (global) of the k-th angle rate.
  RimBody->rB_T = rim.B.mul_T(a0);
}

bool TANCFTire::RigidPartScrews(int Index, int& First, numerics::TVector6* Screw) const {
  if (Index != RimIndexPoint || bX.size() < 6) return false;
  First = int(bX.size()) - 6;
  const TVector3 R = sim::TSimRigidBody::GetRi0Body();
  for (int k = 1; k <= 3; ++k) {
    Screw[k] = numerics::TVector6(0.0);
    Screw[k].t._[k] = 1;
    const TVector3 r(RimBody->rB_T._[k][1], RimBody->rB_T._[k][2], RimBody->rB_T._[k][3]);
    Screw[k + 3] = numerics::TVector6(R.x(r), r);
  }
  return true;
}

void TANCFTire::FrameCoordinatesToKinematics() {
  const size_t n = bX.size();
  if (n < 6 || XFrame.size() < 6 || VFrame.size() < 6) return;
  const TANCFBody* inp = MBSOwner();
  const TVector3 r0 = inp ? inp->basePosition : TVector3(0.0);
  double* x = SubsystemX();
  double* v = SubsystemV();
  for (size_t i = 0; i < 6; ++i) {
    bX[n - 6 + i] = XFrame[i] - (i < 3 ? r0._[int(i) + 1] : 0.0);
    bV[n - 6 + i] = VFrame[i];
    if (x && v) {
      x[n - 6 + i] = bX[n - 6 + i];
      v[n - 6 + i] = bV[n - 6 + i];
    }
  }
  RimFromCoordinates();
  KinematicsToFrameCoordinates();
}

void TANCFTire::KinematicsToFrameCoordinates() {
  const size_t n = bX.size();
  if (XFrame.size() < 6 || VFrame.size() < 6) return;
  const TANCFBody* inp = MBSOwner();
  const TMatrix3 a0 = inp ? inp->baseOrientation : TMatrix3(1.0);
  R0Frame = GetRi0Body();
  V0Frame = GetVi0Body();
  OmFrame = GetOmi0Body();
  A0Frame = GetAi0Body().T();
  const TVector3 a = a0.T_mul(A0Frame).GetAnglesVector(FrameAngleType);
  for (int k = 0; k < 3; ++k) {
    XFrame[size_t(k)] = R0Frame._[k + 1];
    XFrame[size_t(k + 3)] = a._[k + 1];
    VFrame[size_t(k)] = V0Frame._[k + 1];
    VFrame[size_t(k + 3)] = n >= 6 && bV.size() >= n ? bV[n - 3 + size_t(k)] : 0.0;
  }
}

void TANCFTire::SetDefaultFramePosition() {
  TANCFSR::SetDefaultFramePosition();
  const size_t n = bX.size();
  if (n < 6 || bV.size() < n) return;
  // Zero place and angles; the frame's velocity and angular velocity as
  // rates of the angles at zero.
  TANCFNode rim;
  rim.SetAnglesType(FrameAngleType);
  double x[6] = {0, 0, 0, 0, 0, 0}, v[6] = {0, 0, 0, 0, 0, 0}, a[6] = {0, 0, 0, 0, 0, 0};
  rim.X = x;
  rim.V = v;
  rim.A = a;
  rim.ComputeKinematics();
  const TANCFBody* inp = MBSOwner();
  const TMatrix3 a0 = inp ? inp->baseOrientation : TMatrix3(1.0);
  double r1 = 0, r2 = 0, r3 = 0;
  rim.GetAngleRates(a0.T_mul(OmFrame), r1, r2, r3);
  const double rates[3] = {r1, r2, r3};
  for (size_t i = 0; i < 3; ++i) {
    bX[n - 6 + i] = bX[n - 3 + i] = 0;
    bV[n - 6 + i] = V0Frame._[int(i) + 1];
    bV[n - 3 + i] = rates[i];
  }
  RimFromCoordinates();
  R0Frame = GetRi0Body();
  A0Frame = GetAi0Body().T();
}

void TANCFTire::SetMassIndexHorizon(numerics::VectIPtr Horizon) {
  TANCFSR::SetMassIndexHorizon(Horizon);
  const int rim = int(bX.size()) - 6;
  if (rim < 0) return;
  int first = rim + 1;
  for (const TANCFNode* p : RimBody->FixedNodeList) {
    if (!p->Elements) continue;
    for (const TCustomANCFElement* e : *p->Elements) {
      if (!e->Enabled()) continue;
      for (const TANCFNode* q : e->ENodes)
        if (q && !q->RigidBody && q->CoordIndex >= 0) first = std::min(first, q->CoordIndex + 1);
    }
  }
  // The tied nodes couple with the rim directly.
  for (const TRimTie& t : RimTies) {
    const TANCFNode& n = Nodes[size_t(t.Node)];
    if (!n.RigidBody && n.CoordIndex >= 0) first = std::min(first, n.CoordIndex + 1);
  }
  if (fTireModelMode == tmmReducedSimulation && Reducer) {
    // Every interface node's rows reach back to the lowest interface node,
    // the rim's to the first interface coordinate.
    std::vector<int> values(size_t(rim), 0);
    for (int i = 1; i <= rim; ++i) values[size_t(i - 1)] = Horizon[i];
    Reducer->SetInterfaceProfile(values);
    for (int i = 1; i <= rim; ++i) Horizon[i] = values[size_t(i - 1)];
    for (int n : Reducer->Regions.inNodes) {
      const int c = Nodes[size_t(n)].CoordIndex;
      if (c >= 0) first = std::min(first, c + 1);
    }
  }
  for (int k = 1; k <= 6; ++k) Horizon[rim + k] = std::min(Horizon[rim + k], first);
}

TANCFNode* TANCFTire::NodeByCoord(int AIndex) {
  if (IsRimCoordinate(AIndex)) return nullptr;
  if (fTireModelMode == tmmReducedSimulation && Reducer) {
    const std::vector<int>& full = Reducer->Regions.fullNodes;
    if (AIndex <= 0 || size_t((AIndex - 1) / 6) >= full.size()) return nullptr;
    return &Nodes[size_t(full[size_t((AIndex - 1) / 6)])];
  }
  return TANCFSR::NodeByCoord(AIndex);
}

void TANCFTire::ANCFLAEvent(int ALAEvent) {
  sim::TSimSubsystem* ss = Owner ? Owner->Subsystem : nullptr;
  const int k = ss && ss->SLASolver ? ss->SLASolver->PerturbedCoordinateIndex() - ss->SizeShift : -1;
  if (ALAEvent != sim::laeRestore || !IsRimCoordinate(k)) TANCFSR::ANCFLAEvent(ALAEvent);
  if (!Owner || !Owner->OptimalLA || !ss || !ss->SLASolver) return;
  const bool reduced = fTireModelMode == tmmReducedSimulation && Reducer;
  if (ALAEvent == sim::laeStore && reduced) Reducer->StoreInNodeForces();
  if (ALAEvent == sim::laeRestore && reduced && (IsRimCoordinate(k) || Reducer->IsInterfaceCoordinate(k)))
    Reducer->RestoreInNodeForces();
  if (ALAEvent == sim::laeStore) {
    RimBody->StoreLAState();
  } else if (ALAEvent == sim::laeRestore && IsRimCoordinate(k) && ss->xss[1] && ss->xss[2]) {
    bX[size_t(k - 1)] = ss->xss[1][k];
    bV[size_t(k - 1)] = ss->xss[2][k];
    RimFromCoordinates();
    RimBody->ComputeKinematics(false);
    RimBody->RestoreLAState();
    for (TANCFNode* n : RimBody->FixedNodeList) n->ComputeKinematics();
    for (TCustomANCFElement* e : RimBody->FixedElementList) e->RestoreLAState();
  }
}

void TANCFTire::GetCoordComments(TStringList& List) const {
  if (fTireModelMode == tmmReducedSimulation && Reducer)
    Reducer->GetCoordComments(List);
  else
    TANCFSR::GetCoordComments(List);
  static const char* const RimComments[6] = {"Rim X", "Rim Y", "Rim Z", "Rim aZ", "Rim aX", "Rim aY"};
  for (const char* c : RimComments) List.Add(c);
}

void TANCFTire::SimulationStarts(bool Start) {
  if (Start) {
    FindHubCoupling();
    // The rig settings follow the run's bodies: every subsystem exists now.
    FirstInit();
    if (TireTestRigRequested) {
      TestRigMode = TireTestRigParameters != nullptr;
      // Asked for a rig the run cannot have: the run ends saying why.
      if (!TestRigMode) sim::RaiseRunError(NoTireTestRigErrorCode, TextNoTireTestRig);
    }
  }
  TANCFSR::SimulationStarts(Start);
  ContactsSimulationStarts(Start);
  if (fTireModelMode == tmmReducedSimulation && Reducer) Reducer->SimulationStart(Start);
}

void TANCFTire::FirstInit() {
  TANCFSR::FirstInit();
  std::unique_ptr<TTireTestRigParameters> old = std::move(TireTestRigParameters);
  if (!RunCanHaveTireTestRig()) return;
  // Made anew: the ground body and the identifiers are the run's.
  TireTestRigParameters = std::make_unique<TTireTestRigParameters>(this);
  if (!old) return;
  // A value typed in the editor that no identifier holds stays.
  for (int i = 0; i < TireTestRigParameters->NIdents() && i < old->NIdents(); ++i) {
    model::TIdentifierData* was = old->GetIdentifierData(i);
    model::TIdentifierData* now = TireTestRigParameters->GetIdentifierData(i);
    if (!was->Identifier() && !now->Identifier()) now->SetValue(was->GetIdentifierValue());
  }
}

TTireTestRigParameters* TANCFTire::TestRigParametersForEditing() {
  if (!TireTestRigParameters && RunCanHaveTireTestRig())
    TireTestRigParameters = std::make_unique<TTireTestRigParameters>(this);
  return TireTestRigParameters.get();
}

void TANCFTire::StartComputeForces() {
  if (!TestRigMode || !TireTestRigParameters || !TireTestRigParameters->SimGroundBody) return;
  sim::TSimRigidBody* g = TireTestRigParameters->SimGroundBody;
  g->Vi0 = TVector3(-TireTestRigParameters->V0(), 0, 0);
  g->Vi0Presented = true;
}

void TANCFTire::FindHubCoupling() {
  for (int s = 1; s <= sim::SimSubsystemCount(); ++s) {
    const sim::TSimSubsystem* ss = sim::GetSimSubsystem(s);
    if (!ss) continue;
    for (const numerics::TOOList* list : ss->SimForceList) {
      if (!list) continue;
      for (int i = 0; i < list->Count(); ++i) {
        auto* b = dynamic_cast<sim::TSimBushingFrc*>(list->Get(i));
        if (!b || (b->SimBody1 != this && b->SimBody2 != this)) continue;
        // The search goes on: the last bushing on the tire stays.
        HubCoupling = b;
        b->IndexPoints[b->SimBody1 == this ? 1 : 2] = RimIndexPoint;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Elastic rim coupling
// ---------------------------------------------------------------------------

namespace {

// The rim's turn A (global) at the angle coordinates th, and as rows the
// global rotation axis of each angle rate.
void RimTurn(int AnglesType, const TMatrix3& a0, const double* th, TMatrix3& A, TMatrix3& Axes) {
  double x[6] = {0, 0, 0, th[0], th[1], th[2]}, v[6] = {0, 0, 0, 0, 0, 0}, acc[6] = {0, 0, 0, 0, 0, 0};
  TANCFNode n;
  n.SetAnglesType(AnglesType);
  n.X = x;
  n.V = v;
  n.A = acc;
  n.ComputeKinematics();
  A = a0 * n.Orientation;
  Axes = n.B.mul_T(a0);
}

TVector3 Row(const TMatrix3& M, int k) { return TVector3(M._[k][1], M._[k][2], M._[k][3]); }
TVector3 Col(const TMatrix3& M, int k) { return TVector3(M._[1][k], M._[2][k], M._[3][k]); }

// A node's axes N (global, columns) at the angles a of its sequence, and as
// rows the global rotation axis of each angle rate.
void NodeTurn(int AnglesType, const TVector3& a, TMatrix3& N, TMatrix3& Axes) {
  double x[6] = {0, 0, 0, a._[1], a._[2], a._[3]}, v[6] = {0, 0, 0, 0, 0, 0}, acc[6] = {0, 0, 0, 0, 0, 0};
  TANCFNode n;
  n.SetAnglesType(AnglesType);
  n.X = x;
  n.V = v;
  n.A = acc;
  n.ComputeKinematics();
  N = n.Orientation;
  Axes = n.B;
}

// The small-rotation vector of S: ((S32 - S23)/2, (S13 - S31)/2, (S21 - S12)/2).
TVector3 SkewVector(const TMatrix3& S) {
  return TVector3((S._[3][2] - S._[2][3]) / 2, (S._[1][3] - S._[3][1]) / 2, (S._[2][1] - S._[1][2]) / 2);
}

// The relative rotation of a tie's node to the rim, S = N Rest A^T (global),
// and the axes of both.
struct TTurnGap {
  TMatrix3 S{1.0}, NodeAxes{1.0}, RimAxes{1.0};
};

TTurnGap TurnGap(int NodeAngles, const TVector3& a, int RimAngles, const TMatrix3& a0, const double* th,
                 const TMatrix3& Rest) {
  TTurnGap g;
  TMatrix3 N, A;
  NodeTurn(NodeAngles, a, N, g.NodeAxes);
  RimTurn(RimAngles, a0, th, A, g.RimAxes);
  g.S = N.mul(Rest).mul_T(A);
  return g;
}

// The gradient of the turn gap's energy (3 - tr S)/2 by the node's angles
// (first three) and the rim's (last three): the moment e = skew(S) on the
// node through its axes, and back on the rim.
void TurnGapGradient(int NodeAngles, const TVector3& a, int RimAngles, const TMatrix3& a0, const double* th,
                     const TMatrix3& Rest, double* g) {
  const TTurnGap t = TurnGap(NodeAngles, a, RimAngles, a0, th, Rest);
  const TVector3 e = SkewVector(t.S), mn = t.NodeAxes * e, mr = t.RimAxes * e;
  for (int k = 0; k < 3; ++k) {
    g[k] = mn._[k + 1];
    g[3 + k] = -mr._[k + 1];
  }
}

// A tie's state: the place gap d, its rate, the turn gap e (the
// small-rotation vector of the relative rotation S, global) with the trace
// of S, the relative angular velocity ev, the axes of the node's and the
// rim's angle rates (rows, global), and the columns G[k] = d(A*p0)/d th_k.
struct TTieState {
  TVector3 d{0.0}, dv{0.0}, e{0.0}, ev{0.0};
  double TraceS = 3;
  TMatrix3 NodeAxes{1.0}, RimAxes{1.0};
  TVector3 G[4];
  bool Valid = false;
};

}  // namespace

void TANCFTire::FreeFixation() {
  TANCFSR::FreeFixation();
  RimTies.clear();
}

void TANCFTire::RefreshFixation() {
  FreeFixation();
  if (fRigidTireConnection || NS < 1) return;
  const TANCFBody* inp = MBSOwner();
  const TMatrix3 a0 = inp ? inp->baseOrientation : TMatrix3(1.0);
  const double zero[3] = {0, 0, 0};
  TMatrix3 A, Axes;
  RimTurn(FrameAngleType, a0, zero, A, Axes);
  // The first node of every section, then the last.
  for (const int k : {0, NS})
    for (int i = 0; i < NAlpha; ++i) {
      const int n = i * (NS + 1) + k;
      if (n >= fNBodyNodes || size_t(n) >= Nodes.size()) continue;
      const TANCFNode& nd = Nodes[size_t(n)];
      TRimTie t;
      t.Node = n;
      t.P0 = nd.LocalPosition;
      t.A0 = a0.GetAnglesVector(nd.AnglesType);
      TMatrix3 N0, nodeAxes;
      NodeTurn(nd.AnglesType, t.A0, N0, nodeAxes);
      t.Rest = N0.T_mul(A);
      RimTies.push_back(t);
    }
}

namespace {

TTieState TieState(const TANCFTire& T, const TANCFTire::TRimTie& t, const TVector3& r0, const TMatrix3& a0,
                   const double* th) {
  TTieState s;
  const size_t n = T.bX.size();
  const TANCFNode& nd = T.Nodes[size_t(t.Node)];
  if (n < 6 || T.bV.size() < n || nd.RigidBody || nd.CoordIndex < 0 || size_t(nd.CoordIndex) + 6 > n - 6) return s;
  const double* x = T.bX.data() + nd.CoordIndex;
  const double* v = T.bV.data() + nd.CoordIndex;
  const double* R = T.bX.data() + n - 6;
  const double* Rv = T.bV.data() + n - 6;
  TMatrix3 A, Axes;
  RimTurn(T.FrameAngleType, a0, th, A, Axes);
  const TVector3 u = A * t.P0;
  for (int k = 1; k <= 3; ++k) s.G[k] = Row(Axes, k).x(u);
  s.d = TVector3(x[0], x[1], x[2]) - r0 - TVector3(R[0], R[1], R[2]) - u;
  s.dv = TVector3(v[0], v[1], v[2]) - TVector3(Rv[0], Rv[1], Rv[2]);
  const TVector3 thv(Rv[3], Rv[4], Rv[5]);
  for (int k = 1; k <= 3; ++k) s.dv -= s.G[k] * thv._[k];
  const TTurnGap g = TurnGap(nd.AnglesType, TVector3(x[3], x[4], x[5]), T.FrameAngleType, a0, th, t.Rest);
  s.e = SkewVector(g.S);
  s.TraceS = g.S._[1][1] + g.S._[2][2] + g.S._[3][3];
  s.NodeAxes = g.NodeAxes;
  s.RimAxes = g.RimAxes;
  s.ev = g.NodeAxes.T_mul(TVector3(v[3], v[4], v[5])) - g.RimAxes.T_mul(thv);
  s.Valid = true;
  return s;
}

}  // namespace

double TANCFTire::RimTieEnergy() const {
  if (RimTies.empty() || bX.size() < 6) return 0;
  double K, KA, D, DA;
  LockingFactors(K, KA, D, DA);
  const TANCFBody* inp = MBSOwner();
  const TVector3 r0 = inp ? inp->basePosition : TVector3(0.0);
  const TMatrix3 a0 = inp ? inp->baseOrientation : TMatrix3(1.0);
  const double* th = bX.data() + bX.size() - 3;
  double E = 0;
  for (const TRimTie& t : RimTies) {
    const TTieState s = TieState(*this, t, r0, a0, th);
    if (s.Valid) E += 0.5 * K * s.d.mul(s.d) + 0.5 * KA * (3 - s.TraceS);
  }
  return E;
}

double TANCFTire::FixationEnergy() const { return TANCFSR::FixationEnergy() + RimTieEnergy(); }

void TANCFTire::AddRimTieForces(numerics::VectRPtr BVect) const {
  if (RimTies.empty() || bX.size() < 6) return;
  double K, KA, D, DA;
  LockingFactors(K, KA, D, DA);
  const TANCFBody* inp = MBSOwner();
  const TVector3 r0 = inp ? inp->basePosition : TVector3(0.0);
  const TMatrix3 a0 = inp ? inp->baseOrientation : TMatrix3(1.0);
  const int r = int(bX.size()) - 6;
  const double* th = bX.data() + r + 3;
  for (const TRimTie& t : RimTies) {
    const TTieState s = TieState(*this, t, r0, a0, th);
    if (!s.Valid) continue;
    const int c = Nodes[size_t(t.Node)].CoordIndex;
    // The pull on the node's place and the moment on its turn; the rim
    // takes both back.
    const TVector3 f = s.d * K + s.dv * D, m = s.e * KA + s.ev * DA;
    const TVector3 mn = s.NodeAxes * m, mr = s.RimAxes * m;
    for (int k = 1; k <= 3; ++k) {
      BVect[c + k] += f._[k];
      BVect[c + 3 + k] += mn._[k];
      BVect[r + k] -= f._[k];
      BVect[r + 3 + k] -= s.G[k].mul(f) + mr._[k];
    }
  }
}

void TANCFTire::AddRimTieJacobian(numerics::MatrRPtr M, double Weight, double DampingWeight) const {
  if (!M || RimTies.empty() || bX.size() < 6) return;
  double K, KA, D, DA;
  LockingFactors(K, KA, D, DA);
  const TANCFBody* inp = MBSOwner();
  const TVector3 r0 = inp ? inp->basePosition : TVector3(0.0);
  const TMatrix3 a0 = inp ? inp->baseOrientation : TMatrix3(1.0);
  const int r = int(bX.size()) - 6;
  const double* th = bX.data() + r + 3;
  for (const TRimTie& t : RimTies) {
    const TTieState s = TieState(*this, t, r0, a0, th);
    if (!s.Valid) continue;
    const int c = Nodes[size_t(t.Node)].CoordIndex;
    // Local order: node place, node angles, rim place, rim angles. The
    // gaps' derivatives: Jd = [I 0 -I -G] for the place; for the turn the
    // rates' map Je = [0 Bn^T 0 -Br^T] (the axes as columns), whose square
    // is the damping's and, at small turn gaps, the stiffness's.
    double Jd[3][12] = {}, Je[3][12] = {};
    for (int i = 0; i < 3; ++i) {
      Jd[i][i] = 1;
      Jd[i][6 + i] = -1;
      for (int k = 0; k < 3; ++k) {
        Jd[i][9 + k] = -s.G[k + 1]._[i + 1];
        Je[i][3 + k] = s.NodeAxes._[k + 1][i + 1];
        Je[i][9 + k] = -s.RimAxes._[k + 1][i + 1];
      }
    }
    double L[12][12];
    for (int a = 0; a < 12; ++a)
      for (int b = 0; b < 12; ++b) {
        double dd = 0, ee = 0;
        for (int i = 0; i < 3; ++i) {
          dd += Jd[i][a] * Jd[i][b];
          ee += Je[i][a] * Je[i][b];
        }
        L[a][b] = Weight * K * dd + DampingWeight * (D * dd + DA * ee);
      }
    // The turn gap's Hessian: central differences of its exact gradient by
    // the node's and the rim's angles (the gradient is smooth; the
    // differences' error is of the order of the step squared).
    {
      static const int q[6] = {3, 4, 5, 9, 10, 11};
      const TANCFNode& nd = Nodes[size_t(t.Node)];
      const double* xa = bX.data() + c + 3;
      const double ht = 1e-5;
      double Hr[6][6];
      for (int b = 0; b < 6; ++b) {
        double ap[3] = {xa[0], xa[1], xa[2]}, am[3] = {xa[0], xa[1], xa[2]};
        double tp[3] = {th[0], th[1], th[2]}, tm[3] = {th[0], th[1], th[2]};
        if (b < 3) {
          ap[b] += ht;
          am[b] -= ht;
        } else {
          tp[b - 3] += ht;
          tm[b - 3] -= ht;
        }
        double gp[6], gm[6];
        TurnGapGradient(nd.AnglesType, TVector3(ap[0], ap[1], ap[2]), FrameAngleType, a0, tp, t.Rest, gp);
        TurnGapGradient(nd.AnglesType, TVector3(am[0], am[1], am[2]), FrameAngleType, a0, tm, t.Rest, gm);
        for (int a = 0; a < 6; ++a) Hr[a][b] = (gp[a] - gm[a]) / (2 * ht);
      }
      for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 6; ++b) L[q[a]][q[b]] += Weight * KA * 0.5 * (Hr[a][b] + Hr[b][a]);
    }
    // The turn of the rim's lever: -K d . d2(A p0)/d th_j d th_k, from the
    // change of the exact first derivatives (central differences).
    const double h = 1e-5;
    double geo[3][3] = {};
    for (int k = 0; k < 3; ++k) {
      double tp[3] = {th[0], th[1], th[2]}, tm[3] = {th[0], th[1], th[2]};
      tp[k] += h;
      tm[k] -= h;
      const TTieState sp = TieState(*this, t, r0, a0, tp), sm = TieState(*this, t, r0, a0, tm);
      for (int j = 0; j < 3; ++j) geo[j][k] = -K * s.d.mul(sp.G[j + 1] - sm.G[j + 1]) / (2 * h);
    }
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) L[9 + j][9 + k] += Weight * 0.5 * (geo[j][k] + geo[k][j]);
    auto row = [&](int a) { return a < 6 ? c + 1 + a : r + 1 + (a - 6); };
    for (int a = 0; a < 12; ++a)
      for (int b = 0; b < 12; ++b)
        if (row(a) >= row(b)) M[row(a)][row(b)] += L[a][b];
  }
}

}  // namespace zq::modules::ancf

