#include "modules/ancf/tire/ANCFTire.h"

#include <algorithm>
#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "modules/ancf/params/ANCFParamRecord.h"
#include "modules/ancf/tire/TireANCFElement.h"
#include "sim/core/subsystem/LASolverLink.h"
#include "numerics/DyxSt.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "platform/rtl/Format.h"

namespace zq::modules::ancf {

namespace {
constexpr double TwoPi = 6.283185307179586;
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
}

TANCFTire::~TANCFTire() = default;

void TANCFTire::SetRigidTireConnection(bool Value) {
  if (Value == fRigidTireConnection) {
    ShouldRefreshGeometry = false;
    return;
  }
  fRigidTireConnection = Value;
  ShouldRefreshGeometry = true;
  RefreshExpressions(false);
}

bool TANCFTire::SetTireModelMode(TTireModelMode Value) {
  if (Value == fTireModelMode) return true;
  if (Value != tmmFullSimulation && !IsReady()) {
    std::string text = base::LocalisedStrings(TextReducedTireNotReady);
    if (text.empty()) text = "The reduced model of the tire %s cannot be built yet: the tire stays in full simulation.";
    base::ShowProgramMessage(Format(text, {Name()}), base::mtWarning, base::TMsgDlgButtons{base::mbOK}, 0, false);
    return false;
  }
  fTireModelMode = Value;
  RimBody->TireModelMode = Value;
  UseGravity = Value != tmmReductionProcess;
  for (auto& e : Elements) e->SetEnabled(true);
  for (TANCFNode& n : Nodes) n.SetActive(true);
  RimBody->Enabled = true;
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
  TANCFSR::RefreshExpressions(ForcesOnly);
  for (int j = 0; j < int(TemplateList.size()); ++j)
    if (auto* t = dynamic_cast<TANCFTireTemplate*>(TemplateList[size_t(j)].get())) {
      t->S1 = LineS(j);
      t->S2 = LineS(j + 1);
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
}

void TANCFTire::Init() {
  TANCFSR::Init();
  InitNodeTopology();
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
}

void TANCFTire::ComputeKinematics(bool Predict) {
  sim::TSimSubsystem* ss = Owner ? Owner->Subsystem : nullptr;
  const int k = Owner && Owner->OptimalLA && ss && ss->SLASolver ? ss->SLASolver->PerturbedCoordinateIndex() : -1;
  if (k >= 0 && IsRimCoordinate(k - ss->SizeShift)) {
    RimBody->ComputeKinematics(Predict);
    for (TANCFNode* n : RimBody->FixedNodeList) n->ComputeKinematics();
    for (TCustomANCFElement* e : RimBody->FixedElementList) e->ComputeInternalForces();
    RimBody->ComputeInternalForces();
  } else if (k >= 0) {
    TANCFSR::ComputeKinematics(Predict);
  } else {
    RimBody->ComputeKinematics(Predict);
    TANCFSR::ComputeKinematics(Predict);
    RimBody->ComputeInternalForces();
  }
  RimBody->aForce = RimBody->aMoment = TVector3(0.0);
}

void TANCFTire::GetGForces(numerics::VectRPtr BVect) {
  TANCFSR::GetGForces(BVect);
  RimBody->GetGForces(BVect);
}

void TANCFTire::GetMassMatrix(numerics::MatrRPtr M) {
  TANCFSR::GetMassMatrix(M);
  RimBody->GetMassMatrix(M);
}

double TANCFTire::GetTotalMass() const { return TANCFSR::GetTotalMass() + RimBody->Mass; }

double TANCFTire::KineticEnergy() { return TCustomANCFBody::KineticEnergy() + RimBody->KineticEnergy(); }

void TANCFTire::GetBodyPoint(const TVector3& rho, TVector3& r, int& IndexPoint, bool roGlobal) const {
  if (IndexPoint != RimIndexPoint) return TANCFSR::GetBodyPoint(rho, r, IndexPoint, roGlobal);
  r = sim::TSimRigidBody::GetRi0Body() + sim::TSimRigidBody::GetAi0Body().T_mul(rho);
}

void TANCFTire::GetBodyVeloc(const TVector3& rho, TVector3& v, int& IndexPoint, bool roGlobal) const {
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

}  // namespace zq::modules::ancf
