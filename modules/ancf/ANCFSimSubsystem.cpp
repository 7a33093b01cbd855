#include "modules/ancf/ANCFSimSubsystem.h"
#include "modules/ancf/tire/TireCondensation.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "linan/TreeCoordinates.h"
#include "model/joints/Joint.h"
#include "modules/ancf/ANCFAnnulus.h"
#include "modules/ancf/ANCFPlate.h"
#include "modules/ancf/ANCFShellOfRevolution.h"
#include "modules/ancf/params/TireTestRig.h"
#include "modules/ancf/tire/ANCFTire.h"
#include "modules/ancf/triangle/TriangleANCFPlate.h"
#include "model/data/DataItems.h"
#include "model/object/ZQMBSObject.h"
#include "numerics/DoHolets.h"
#include "numerics/RowMatrices.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunFailure.h"
#include "sim/core/model/ElementBodies.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/model/ZeroConfiguration.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/SimJoint.h"
#include "sim/core/subsystem/SubsystemsByNumber.h"
#include "sim/core/tree/SubsystemMassRows.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/integrators/TreeIntegrators.h"
#include "sim/integration/driver/ModelMomentum.h"
#include "sim/integration/driver/ModelRun.h"
#include "simshell/ConfigText.h"

namespace zq::modules::ancf {

namespace {

constexpr int TextKindNotBuilt = 92417;
constexpr int TextInitRefused = 92418;
constexpr int TextPointNoNode = 92530;
constexpr int TextJointOnFlexible = 93420;
// The run's error code of a flexible body that cannot start.
constexpr int StartRefusedCode = 1001;

std::vector<TSimANCFBody*> TheANCFList;

// A tire whose gas energy the energy counts (its pressure's work is then
// no exchange).
bool TireGasCounted(const TCustomANCFBody* Body) {
  const auto* tire = dynamic_cast<const TANCFTire*>(Body);
  return tire && tire->GasEnergyCounted();
}

// The frame body of a flexible body other than a tire (a tire is body 1
// itself). The subsystem refreshes it where every force pass starts; the
// flexible body's node loads are cleared with it, so that a pass per
// subsystem (the model's exact Jacobians) takes the force elements' loads
// on the nodes once.
class TFlexibleFrameBody : public sim::TSimRigidBody {
 public:
  explicit TFlexibleFrameBody(const TSimANCFBody* aSubsystem) : Subsystem(aSubsystem) {}
  void Refresh() override {
    sim::TSimRigidBody::Refresh();
    if (Subsystem && Subsystem->SimANCFBody) Subsystem->SimANCFBody->ClearNodeLoads();
  }
  // The subsystem whose body list owns this body.
  const TSimANCFBody* Subsystem;
};

}  // namespace

const char* const TSimANCFBody::FrameComments[6] = {"Frame X",          "Frame Y",          "Frame Z",
                                                    "Frame aZ, OmegaX", "Frame aX, OmegaY", "Frame aY, OmegaZ"};

std::string ANCFKindWord(TANCFBodyType Kind) {
  return int(Kind) < 6 ? ANCFBodyTypeWords[int(Kind)] : std::string("?");
}

std::vector<TSimANCFBody*>& ANCFList() { return TheANCFList; }

TANCFThreadStages ANCFThreadStages;

bool ANCFThreadsEnabled() {
  return sim::ANCFThreadManager && sim::ANCFThreadManager->Enabled() && ANCFThreadStages.ComputeKinematics &&
         ANCFThreadStages.PrepareMassMatrix && ANCFThreadStages.AssembleMassMatrix;
}

std::vector<TANCFTire*> ANCFTireList() {
  std::vector<TANCFTire*> tires;
  for (TSimANCFBody* ss : TheANCFList)
    if (auto* t = ss ? dynamic_cast<TANCFTire*>(ss->SimANCFBody) : nullptr) tires.push_back(t);
  return tires;
}

TSimANCFBody::TSimANCFBody(TANCFBody* AParent) : sim::TSimSubsystem(AParent) {
  // 1.
  fHost.OptimalLA = true;
  fHost.Subsystem = this;
  fHost.InpANCFBody = AParent;
  fHost.OnMeshChanged = [this] { MeshChanged(); };
  InpANCFBody = AParent;
  // Its forces take its inertia at the predicted accelerations out of its
  // iteration matrix.
  InertiaInOwnForces = true;
  if (AParent) {
    AParent->GOList.Clear();
    AParent->SimulationElement = this;
  }
  // 2. The body class of the kind; the kinds without one are made as
  // plates, which refuse the run's start.
  const TANCFBodyType kind = AParent ? AParent->ANCFBodyType() : ancfPlate;
  fKindBuilt = kind == ancfPlate || kind == ancfTriPlate || kind == ancfCone || kind == ancfTorus || kind == ancfSR ||
               kind == ancfTire;
  switch (kind) {
    case ancfTriPlate: fOwnedBody = std::make_unique<TTriangleANCFPlate>(&fHost); break;
    case ancfTire: fOwnedBody = std::make_unique<TANCFTire>(&fHost); break;
    case ancfCone: fOwnedBody = std::make_unique<TANCFAnnulus>(&fHost); break;
    case ancfTorus: fOwnedBody = std::make_unique<TANCFTorus>(&fHost); break;
    case ancfSR: fOwnedBody = std::make_unique<TANCFSR>(&fHost); break;
    default: fOwnedBody = std::make_unique<TRectangleANCFPlate>(&fHost);
  }
  SimANCFBody = fOwnedBody.get();
  // 4.
  if (AParent && AParent->JointList.Count() > 0) AParent->JointList.Get(0)->SetName("Floating frame");
  // 5.
  SimANCFBody->SetcbElementStyle(true);
  SetNumericEquations(true);
  fHost.MustSetDeault = true;
  TheANCFList.push_back(this);
  // The first flexible body of the process makes the worker threads'
  // manager.
  if (!sim::ANCFThreadManager && ANCFThreadStages.NewManager) sim::ANCFThreadManager = ANCFThreadStages.NewManager();
}

TSimANCFBody::~TSimANCFBody() {
  TheANCFList.erase(std::remove(TheANCFList.begin(), TheANCFList.end(), this), TheANCFList.end());
  // The body list owns the flexible body from CreateBodies on; before
  // that the subsystem does.
  fHost.OnMeshChanged = nullptr;
  fHost.Subsystem = nullptr;
}

std::string TSimANCFBody::CheckRunStart() const {
  const std::string name = InpANCFBody ? InpANCFBody->Name() : std::string();
  if (!fKindBuilt) {
    std::string text = base::LocalisedStrings(TextKindNotBuilt);
    if (text.empty()) text = "The flexible body %s is of the kind %s, which cannot be simulated yet.";
    return Format(text, {name, ANCFKindWord(InpANCFBody ? InpANCFBody->ANCFBodyType() : ancfPlate)});
  }
  if (SimANCFBody && !SimANCFBody->InitError.empty()) {
    std::string text = base::LocalisedStrings(TextInitRefused);
    if (text.empty()) text = "The run cannot start: %s";
    return Format(text, {SimANCFBody->InitError});
  }
  if (std::string joints = CheckJoints(); !joints.empty()) return joints;
  if (std::string points = CheckForcePoints(); !points.empty()) return points;
  if (auto* tire = dynamic_cast<TANCFTire*>(SimANCFBody); tire && tire->TireModelMode() == tmmReducedSimulation)
    return tire->ReducedRoadRefusal();
  return std::string();
}

std::string TSimANCFBody::CheckJoints() const {
  // Body 1 of the subsystem is the frame body, which stands for the input
  // body "<name>.ANCFBody"; joint 1 of the subsystem is its floating frame.
  // A tire is body 1 itself, moved by its rim's coordinates: joints on it
  // hold the rim.
  if (!SimANCFBody || dynamic_cast<const TANCFTire*>(SimANCFBody)) return std::string();
  for (int s = 1; s <= sim::SimSubsystemCount(); ++s) {
    const sim::TSimSubsystem* ss = sim::GetSimSubsystem(s);
    if (!ss) continue;
    for (const sim::TSimJoint* j : ss->SimJointList) {
      if (!j) continue;
      const bool own = ss == this && j->jBody1 == 0 && j->jBody2 == 1 && !j->sJointCut;
      const bool joins =
          (j->Subs1() == ssIndex && j->jBody1 == 1) || (j->Subs2() == ssIndex && j->jBody2 == 1);
      if (own || !joins) continue;
      std::string text = base::LocalisedStrings(TextJointOnFlexible);
      if (text.empty())
        text = "The joint %s joins the flexible body %s, which takes no joints (only force elements on its nodes): "
               "the run cannot start.";
      const std::string joint = j->jdata ? j->jdata->Name() : j->Parent ? j->Parent->Name() : std::string();
      return Format(text, {joint, InpANCFBody ? InpANCFBody->Name() : std::string()});
    }
  }
  return std::string();
}

std::string TSimANCFBody::CheckForcePoints() const {
  // A force element loads the flexible body at a node only; a point that
  // is no node would take no load and stand at the global origin, so the
  // run does not start on it. Points already given as an index (a node, a
  // tire's rim or contact point) are the elements' own; forces the program
  // adds itself (the linear analysis's excitations) belong to no model.
  if (!SimANCFBody) return std::string();
  auto* tire = dynamic_cast<const TANCFTire*>(SimANCFBody);
  for (int s = 1; s <= sim::SimSubsystemCount(); ++s) {
    const sim::TSimSubsystem* ss = sim::GetSimSubsystem(s);
    if (!ss) continue;
    for (const numerics::TOOList* list : ss->SimForceList) {
      if (!list) continue;
      for (int i = 0; i < list->Count(); ++i) {
        auto* f = dynamic_cast<sim::TSimAppliedForce*>(list->Get(i));
        if (!f || !f->Enabled() || (tire && f == tire->HubCoupling)) continue;
        if (!f->Parent || !f->Parent->GetElOwner()) continue;
        for (int k = 1; k <= 2; ++k) {
          if ((k == 1 ? f->SimBody1 : f->SimBody2) != SimANCFBody) continue;
          if (f->IndexPoints[k] != -1 && f->IndexPoints[k] != -2) continue;
          const TVector3& p = f->LocalPoints[k];
          if (SimANCFBody->NodeIndexByPoint(p) >= 0) continue;
          std::string text = base::LocalisedStrings(TextPointNoNode);
          if (text.empty())
            text = "The force element %s acts on the flexible body %s at the point (%s, %s, %s), which is no node "
                   "of the body: the run cannot start.";
          const std::string element = f->Parent ? f->Parent->Name() : std::string();
          const std::string body = InpANCFBody ? InpANCFBody->Name() : std::string();
          return Format(text, {element, body, FloatToStrGeneral(p._[1], 10), FloatToStrGeneral(p._[2], 10), FloatToStrGeneral(p._[3], 10)});
        }
      }
    }
  }
  return std::string();
}

sim::TSimRigidBody* TSimANCFBody::FrameBody() const {
  return ArrayOfBody.Count() > 1 ? dynamic_cast<sim::TSimRigidBody*>(ArrayOfBody.Get(1)) : nullptr;
}

int TSimANCFBody::CoordFormCount() const {
  const bool tire = InpANCFBody && InpANCFBody->ANCFBodyType() == ancfTire;
  return SizeCount() + (tire ? 0 : 6);
}

void TSimANCFBody::CalcCounts() {
  const int n = SimANCFBody ? SimANCFBody->VarCount() : 0;
  SetTreeCounts(1, 1, n, n);
}

void TSimANCFBody::CreateBodies(sim::TRigidBodyType bType) {
  (void)bType;
  // The flexible body stays alive across a new list.
  if (fBodyInList && SimANCFBody) {
    ArrayOfBody.Extract(SimANCFBody);
    fOwnedBody.reset(SimANCFBody);
    fBodyInList = false;
  }
  ArrayOfBody.Clear();
  ArrayOfBody.Add(new sim::TSimRigidBody());  // the base
  model::TZQCustomObject* main = Owner ? Owner->GetMainOwner() : nullptr;
  const int subs = main ? main->SimGlobalIndex() : ssIndex;
  // A tire is body 1 itself: its rigid-body part is the rim, which its
  // last six coordinates move, and the force elements on the input body
  // reach the tire.
  if (auto* tire = dynamic_cast<TANCFTire*>(SimANCFBody)) {
    if (InpANCFBody && InpANCFBody->BodyList.Count() > 0) tire->ParentBody = InpANCFBody->BodyList.Get(0);
    tire->bodyIndex = 1;
    tire->subsIndex = subs;
    tire->AdjustedJoint = 1;
    tire->AdjustedDOF = 6;
    tire->AdjustedBody = 0;
    ArrayOfBody.Add(fOwnedBody.release());
    ArrayOfBody.Get(0)->OutBodySet = {tire};
    fBodyInList = true;
    tire->AfterCreateBodies(true);
    fBodyCount = 1;
    return;
  }
  auto* frame = new TFlexibleFrameBody(this);
  if (InpANCFBody && InpANCFBody->BodyList.Count() > 0) frame->ParentBody = InpANCFBody->BodyList.Get(0);
  frame->bodyIndex = 1;
  frame->subsIndex = subs;
  frame->AdjustedJoint = 1;
  frame->AdjustedDOF = 6;
  frame->AdjustedBody = 0;
  ArrayOfBody.Add(frame);
  ArrayOfBody.Get(0)->OutBodySet = {frame};
  if (SimANCFBody) {
    SimANCFBody->bodyIndex = 1;
    SimANCFBody->subsIndex = subs;
    ArrayOfBody.Add(fOwnedBody.release());
    fBodyInList = true;
    SimANCFBody->AfterCreateBodies(true);
  }
  fBodyCount = 1;
}

void TSimANCFBody::DoSimbNumeric(bool predict, numerics::VectRPtr x, numerics::VectRPtr v, int&, double, double) {
  // 1.
  if (!SimANCFBody || SimANCFBody->bX.empty()) return;
  const sim::CommonDataRec* d = ssTreeInfo ? ssTreeInfo->DataSource : nullptr;
  const bool all = d == nullptr;
  // With worker threads the first flexible body of the list computes the
  // kinematics and forces of all of them, and their elements' mass
  // matrices; the others leave those phases to it. That holds for the
  // tree's passes, which evaluate every subsystem in each phase; a
  // subsystem evaluated alone (no data record) computes its own loops.
  const bool staged = !all && ANCFThreadsEnabled();
  const bool leader = staged && TheANCFList.front() == this;
  // 2. Kinematics and the elements' internal forces.
  if (all || d->KinemCalculation == 1) {
    // The state the caller evaluates: the tree hands its predicted or its
    // accepted vectors, a static search its own trial state.
    if (!staged) {
      LoadBodyCoordinates(x, v, predict);
      SimANCFBody->ComputeKinematics(predict);
    } else if (leader) {
      LoadBodyCoordinates(x, v, predict);
      ANCFThreadStages.ComputeKinematics();
    }
    // Edge conditions that a configuration read since the last refresh
    // brought fix their nodes at their places in the undeformed body.
    if (SimANCFBody->TakeRecordEdgeConditions()) SimANCFBody->RefreshFixation();
    if (!all) return;
  }
  // 3. The elements' forces hold the inertia of the predicted
  // accelerations, while the tree adds the product of the iteration matrix
  // and its corrections itself: the product of the matrix the tree will use
  // with the predicted accelerations is taken out again, so that the
  // residual holds the inertia once and the stiffness and damping terms of
  // the matrix not at all.
  const numerics::VectRPtr a = predict ? IntegrSet.accPred : numerics::VectRPtr();
  const int n = SizeCount();
  if ((all || d->ForcesCalculation == 1) && ssBVect) {
    SimANCFBody->GetGForces((*ssBVect)[2]);
    fInertiaShift.assign(size_t(std::max(n, 0)), 0.0);
    if (a && ssMassMatrix) {
      MultiplyIterationMatrix(a, fInertiaShift);
      for (int i = 1; i <= n; ++i) (*ssBVect)[2][i] -= fInertiaShift[size_t(i - 1)];
    }
  }
  const sim::TTreeInfo* first = sim::GetTreeInfo(1);
  if ((all || d->MassMatrixCalculation == 1) && ssMassMatrix && !(first && first->KeepDecomposition)) {
    if (!staged) {
      SimANCFBody->GetMassMatrix(ssMassMatrix);
    } else {
      // The tree has just cleared this subsystem's matrix: each one
      // assembles its own from the elements' matrices that the first one
      // computed for all.
      if (leader) ANCFThreadStages.PrepareMassMatrix();
      ANCFThreadStages.AssembleMassMatrix(this);
    }
    // The forces of this state were shifted by the former matrix.
    if (a && ssBVect && int(fInertiaShift.size()) == n) {
      std::vector<double> shift(size_t(n), 0.0);
      MultiplyIterationMatrix(a, shift);
      for (int i = 1; i <= n; ++i) (*ssBVect)[2][i] += fInertiaShift[size_t(i - 1)] - shift[size_t(i - 1)];
      fInertiaShift = std::move(shift);
    }
  }
}

void TSimANCFBody::MultiplyIterationMatrix(numerics::VectRPtr a, std::vector<double>& Out) const {
  const int n = SizeCount();
  Out.assign(size_t(std::max(n, 0)), 0.0);
  if (!ssMassMatrix || !a) return;
  numerics::SymmetricProfileProduct(ssMassMatrix, MassIndxHor && fProfileLength >= n ? MassIndxHor : numerics::VectIPtr(),
                                    n, a, numerics::VectRPtr(Out.data()));
}

void TSimANCFBody::LoadBodyCoordinates() { LoadBodyCoordinates(CurrentX(), CurrentV(), ssPredictorMode()); }

void TSimANCFBody::LoadBodyCoordinates(numerics::VectRPtr x, numerics::VectRPtr v, bool Predicted) {
  if (!SimANCFBody) return;
  TCustomANCFBody& b = *SimANCFBody;
  if (!x) x = CurrentX();
  if (!v) v = CurrentV();
  // Outside the integrator's prediction the forces carry no inertia: the
  // tree solves for the accelerations itself.
  const numerics::VectRPtr a = Predicted ? IntegrSet.accPred : numerics::VectRPtr();
  const int n = std::min(VarCount(), int(b.bX.size()));
  for (int i = 1; i <= n; ++i) {
    if (x) b.bX[size_t(i - 1)] = x[i];
    if (v) b.bV[size_t(i - 1)] = v[i];
    b.bA[size_t(i - 1)] = a ? a[i] : 0.0;
  }
  b.PrepareThreadKinematics(true);
}

void TSimANCFBody::FinishThreadForces() {
  if (!SimANCFBody) return;
  SimANCFBody->AddPressureSeamForces();
  SimANCFBody->FinishThreadForces();
}

void TSimANCFBody::SetFramePosition() {
  sim::TSimRigidBody* frame = FrameBody();
  if (!frame || !SimANCFBody) return;
  frame->Ai0 = SimANCFBody->A0Frame.T();
  frame->Ri0 = SimANCFBody->R0Frame;
  frame->Ai0Presented = true;
  frame->Ri0Presented = true;
}

void TSimANCFBody::GetCoordComments(TStringList& List) const {
  List.Clear();
  // A tire lists its rim's six last, among its own coordinates.
  if (dynamic_cast<const TANCFTire*>(SimANCFBody)) {
    SimANCFBody->GetCoordComments(List);
    return;
  }
  for (const char* c : FrameComments) List.Add(c);
  if (SimANCFBody) SimANCFBody->GetCoordComments(List);
}

void TSimANCFBody::FirstInit() {
  if (SimANCFBody) SimANCFBody->FirstInit();
}

void TSimANCFBody::RefreshExpressions(bool ForcesOnly) {
  sim::TSimSubsystem::RefreshExpressions(ForcesOnly);
  if (SimANCFBody) SimANCFBody->RefreshExpressions(ForcesOnly);
  fHost.MustSetDeault = false;
}

void TSimANCFBody::SetNumericEquations(bool Value) {
  sim::TSimSubsystem::SetNumericEquations(Value);
  if (MassIndxHor && SimANCFBody && fProfileLength >= SizeCount()) ApplyMassProfile();
}

void TSimANCFBody::ApplyMassProfile() {
  const int n = SizeCount();
  SimANCFBody->SetMassIndexHorizon(MassIndxHor);
  // Each column reaches down to the last row whose profile holds it.
  if (MassIndxVert) {
    for (int j = 1; j <= n; ++j) MassIndxVert[j] = j;
    numerics::ProfileColumnEnds(n, MassIndxHor, MassIndxVert);
  }
  CheckHeldMassRows();
}

bool TSimANCFBody::MassRowStarts(int n, std::vector<int32_t>& Starts) {
  TCustomANCFBody* b = SimANCFBody;
  if (!b || n <= 0 || n != SizeCount()) return false;
  if (auto* tire = dynamic_cast<TANCFTire*>(b); tire && tire->TireModelMode() == tmmReducedSimulation) return false;
  std::vector<int32_t> horizon(size_t(n), 1);
  b->SetMassIndexHorizon(numerics::VectIPtr(horizon.data()));
  // The elements disabled now may write once they are enabled.
  for (const TANCFNode& nd : b->Nodes) {
    if (nd.RigidBody || nd.CoordIndex < 0 || !nd.Elements) continue;
    for (const TCustomANCFElement* e : *nd.Elements)
      for (const TANCFNode* q : e->ENodes) {
        if (!q || q->RigidBody || q->CoordIndex < 0 || q->CoordIndex >= nd.CoordIndex) continue;
        for (int k = 1; k <= 6 && nd.CoordIndex + k <= n; ++k)
          horizon[size_t(nd.CoordIndex + k - 1)] = std::min(horizon[size_t(nd.CoordIndex + k - 1)], q->CoordIndex + 1);
      }
  }
  Starts.assign(size_t(n), 1);
  for (int i = 1; i <= n; ++i) Starts[size_t(i - 1)] = std::clamp(horizon[size_t(i - 1)], 1, i);
  // The tree asks when it sizes the subsystem anew: the profile arrays,
  // sized again, take the body's profile, which the rows then hold.
  if (MassIndxHor && fProfileLength >= n) {
    SimANCFBody->SetMassIndexHorizon(MassIndxHor);
    if (MassIndxVert) {
      for (int j = 1; j <= n; ++j) MassIndxVert[j] = j;
      numerics::ProfileColumnEnds(n, MassIndxHor, MassIndxVert);
    }
  }
  return true;
}

bool TSimANCFBody::CoordinateGroups(std::vector<std::vector<int>>& Groups) const {
  Groups.clear();
  const TCustomANCFBody* b = SimANCFBody;
  if (!b || dynamic_cast<const TANCFTire*>(b)) return false;
  const int n = SizeCount();
  std::vector<char> covered(size_t(n) + 1, 0);
  auto nodeCoordinates = [&](const TANCFNode* q, std::vector<int>& g) {
    if (!q || q->CoordIndex < 0) return;
    for (int k = 1; k <= 6 && q->CoordIndex + k <= n; ++k) g.push_back(q->CoordIndex + k);
  };
  for (const TANCFNode& nd : b->Nodes) {
    if (nd.RigidBody) return false;
    std::vector<int> g;
    nodeCoordinates(&nd, g);
    if (!g.empty()) Groups.push_back(std::move(g));
  }
  // Every element, enabled or not (an element enabled later acts as well).
  for (const auto& e : b->Elements) {
    std::vector<int> g;
    for (const TANCFNode* q : e->ENodes) nodeCoordinates(q, g);
    Groups.push_back(std::move(g));
  }
  // Under pressure the seam between two elements sharing an edge takes
  // each one's edge curve, laid by all of its nodes.
  const TCustomANCFParam* params = b->SimANCFParameters();
  if (params && params->Pressure() != 0) {
    std::unordered_map<const TANCFNode*, std::vector<const TCustomANCFElement*>> holders;
    for (const auto& e : b->Elements)
      for (const TANCFNode* q : e->ENodes)
        if (q) holders[q].push_back(e.get());
    for (const auto& e : b->Elements)
      for (const TANCFNode* q : e->ENodes) {
        if (!q) continue;
        for (const TCustomANCFElement* f : holders[q]) {
          // Each pair once.
          if (!std::less<const TCustomANCFElement*>()(e.get(), f)) continue;
          int shared = 0;
          for (const TANCFNode* a : e->ENodes)
            if (a && std::find(f->ENodes.begin(), f->ENodes.end(), a) != f->ENodes.end()) ++shared;
          if (shared < 2) continue;
          std::vector<int> g;
          for (const TANCFNode* a : e->ENodes) nodeCoordinates(a, g);
          for (const TANCFNode* a : f->ENodes) nodeCoordinates(a, g);
          Groups.push_back(std::move(g));
        }
      }
  }
  bool inside = true;
  ForEachOwnForce([&](sim::TSimAppliedForce& f) {
    std::vector<int> g;
    if (!b->OwnForceCouplingGroup(f, g)) inside = false;
    if (!g.empty()) Groups.push_back(std::move(g));
  });
  if (!inside) return false;
  for (const std::vector<int>& g : Groups)
    for (int k : g) covered[size_t(k)] = 1;
  for (int k = 1; k <= n; ++k)
    if (!covered[size_t(k)]) return false;
  return true;
}

void TSimANCFBody::CheckHeldMassRows() const {
  const int32_t* held = ssMassMatrix ? sim::HeldMassRowStarts(ssMassMatrix) : nullptr;
  if (!held || !MassIndxHor) return;
  for (int i = 1; i <= SizeCount(); ++i)
    if (MassIndxHor[i] < held[i - 1])
      throw EFatalError("Internal error: a flexible body's matrix profile lies outside its rows");
}

void TSimANCFBody::SetZeroCoordinates() {
  if (SimANCFBody) SimANCFBody->SetDefaultNodePositions();
}

void TSimANCFBody::SetZeroVelocities() {
  sim::TSimSubsystem::SetZeroVelocities();
  if (!SimANCFBody) return;
  std::fill(SimANCFBody->VFrame.begin(), SimANCFBody->VFrame.end(), 0.0);
  std::fill(SimANCFBody->VQRel.begin(), SimANCFBody->VQRel.end(), 0.0);
}

void TSimANCFBody::PutZeroConfiguration() {
  if (!SimANCFBody) {
    sim::PutJointZeroConfiguration(*this);
    return;
  }
  TDoubleArray x = SimANCFBody->bX;
  SimANCFBody->ReferenceCoordinates(x);
  const int n = std::min(VarCount(), int(x.size()));
  for (int j = 1; j <= n; ++j) {
    for (numerics::VectRPtr p : {xss[1], IntegrSet.pred_[1]})
      if (p) p[j] = x[size_t(j - 1)];
    for (numerics::VectRPtr p : {xss[2], IntegrSet.pred_[2]})
      if (p) p[j] = 0;
  }
}

void TSimANCFBody::SimulationStarts(bool Start) {
  if (Start) {
    const std::string refused = CheckRunStart();
    fStartRefused = !refused.empty();
    if (!refused.empty()) {
      // The reason is told here, once, on every road that starts the model
      // (runs, the static equilibrium, the frequencies); the run ends with
      // the code and no second message.
      base::ShowProgramMessage(refused, base::mtError, base::TMsgDlgButtons{base::mbOK}, 0, false);
      sim::RaiseRunError(StartRefusedCode, sim::RunErrorReportedText);
      return;
    }
  }
  // The material of a configuration read after the body's last refresh
  // reaches its templates before the run.
  if (Start && SimANCFBody && SimANCFBody->TemplateMaterialsDiffer()) SimANCFBody->RefreshExpressions(false);
  if (!Start) {
    RestoreHomeAngles();
    // A frame that failed: which element and node, and why, beside the
    // run's own message (not after a refused start, whose reason was told).
    if (const std::string detail = TakeFrameFailureDetail(); !detail.empty() && !fStartRefused)
      base::ShowProgramMessage(detail, base::mtError, base::TMsgDlgButtons{base::mbOK}, 0, false);
  }
  if (SimANCFBody) SimANCFBody->SimulationStarts(Start);
  if (Start && SimANCFBody) {
    fHomeAngles.clear();
    for (const TANCFNode& nd : SimANCFBody->Nodes) fHomeAngles.push_back(nd.AnglesType);
  }
  sim::TSimSubsystem::SimulationStarts(Start);
  if (!SimANCFBody) return;
  if (Start) {
    // The profile solver factors the flexible bodies' matrices on up to
    // three workers during the run.
    numerics::SetCholeskyThreadCount(std::max(0, std::min(3, sim::WorkerCount)));
    if (MassIndxHor && fProfileLength >= SizeCount()) ApplyMassProfile();
  } else {
    numerics::SetCholeskyThreadCount(0);
    SimANCFBody->AbsoluteToRelative(true);
    SetFramePosition();
  }
}

void TSimANCFBody::SubsInitialAllocMem() {
  sim::TSimSubsystem::SubsInitialAllocMem();
  if (!SimANCFBody || !xss[1] || !xss[2] || fXLength < SimANCFBody->VarCount()) return;
  SimANCFBody->RelativeToAbsolute();
  // A first evaluation of the predicted state sees the same state.
  const int n = std::min(fXLength, fSolverLength);
  for (int m = 1; m <= 2; ++m)
    if (IntegrSet.pred_[m])
      for (int i = 1; i <= n; ++i) IntegrSet.pred_[m][i] = xss[m][i];
}

void TSimANCFBody::OnReadInitials() {
  if (!SimANCFBody) return;
  SimANCFBody->AbsoluteToRelative(true);
  SetFramePosition();
}

void TSimANCFBody::AnimStepEnd() {
  if (!SimANCFBody) return;
  SimANCFBody->AbsoluteToRelative(false);
  SetFramePosition();
  SimANCFBody->ComputeGO();
  // A tire's contact forces of the step into its vectors and user values.
  if (auto* tire = dynamic_cast<TANCFTire*>(SimANCFBody)) tire->UpdateContactVectors();
}

void TSimANCFBody::ForEachOwnForce(const std::function<void(sim::TSimAppliedForce&)>& Visit) const {
  if (!SimANCFBody) return;
  for (int s = 1; s <= sim::SimSubsystemCount(); ++s) {
    const sim::TSimSubsystem* ss = sim::GetSimSubsystem(s);
    if (!ss) continue;
    for (const numerics::TOOList* list : ss->SimForceList) {
      if (!list) continue;
      for (int i = 0; i < list->Count(); ++i) {
        auto* f = dynamic_cast<sim::TSimAppliedForce*>(list->Get(i));
        if (!f || !f->Enabled()) continue;
        sim::TSimCustomBody* first =
            dynamic_cast<TCustomANCFBody*>(f->SimBody1) ? f->SimBody1
            : dynamic_cast<TCustomANCFBody*>(f->SimBody2) ? f->SimBody2 : nullptr;
        if (first == SimANCFBody) Visit(*f);
      }
    }
  }
}

void TSimANCFBody::AddLocalForceJacobianMatrix(numerics::MatrRPtr MM, int itree, int indss) {
  sim::TSimSubsystem::AddLocalForceJacobianMatrix(MM, itree, indss);
  if (!MM || !SimANCFBody) return;
  ForEachOwnForce([&](sim::TSimAppliedForce& f) { TCustomANCFBody::AddJacobian(f, MM); });
}

namespace {

// The tree's index among the open trees (0 when it is none of them).
int TreeIndexOf(const sim::TTreeInfo* t) {
  for (int i = 1; sim::TreeList && i <= sim::TreeList->Count(); ++i)
    if (sim::GetTreeInfo(i) == t) return i;
  return 0;
}

}  // namespace

void TSimANCFBody::SingleStepEnd() {
  sim::TSimSubsystem::SingleStepEnd();
  // The angles are taken over only where the integrator can start again
  // from the present state: between whole steps of BDF (which restarts at
  // order 1) and of the Park methods (outside their start phase, whose
  // sub-steps end here as well), and under Runge-Kutta, which keeps no
  // history. The tire keeps its nodes' sequences (its rim's and its
  // reduced model's histories follow them).
  const int method = sim::IntegrationMethod;
  const bool restartable = method == 0 || method == 2 || ((method == 5 || method == 8) && ssTreeInfo && !ssTreeInfo->IntegrBegin());
  if (SimANCFBody && restartable && !dynamic_cast<const TANCFTire*>(SimANCFBody) && xss[1] && xss[2]) {
    TCustomANCFBody& b = *SimANCFBody;
    const int n = std::min(VarCount(), int(b.bX.size()));
    const numerics::VectRPtr acc = IntegrSet.dx[3];
    for (int i = 1; i <= n; ++i) {
      b.bX[size_t(i - 1)] = xss[1][i];
      b.bV[size_t(i - 1)] = xss[2][i];
      b.bA[size_t(i - 1)] = acc ? acc[i] : 0.0;
    }
    bool changed = false;
    for (TANCFNode& nd : b.Nodes) changed = nd.RebaseAngles() || changed;
    if (changed) {
      for (int i = 1; i <= n; ++i) {
        xss[1][i] = b.bX[size_t(i - 1)];
        xss[2][i] = b.bV[size_t(i - 1)];
        if (acc) acc[i] = b.bA[size_t(i - 1)];
        for (int m = 1; m <= 2; ++m)
          if (IntegrSet.pred_[m]) IntegrSet.pred_[m][i] = xss[m][i];
      }
      if (method == 0) {
        if (const int itree = TreeIndexOf(ssTreeInfo); itree > 0) sim::RestartTreeIntegration(itree);
      } else if (method != 2) {
        ssTreeInfo->SetIntegrBegin(true);
      }
    }
  }
  if (SimANCFBody) SimANCFBody->SingleStepEnd();
}

void TSimANCFBody::RestoreHomeAngles() {
  if (!SimANCFBody || !xss[1] || !xss[2]) return;
  TCustomANCFBody& b = *SimANCFBody;
  const int n = std::min(VarCount(), int(b.bX.size()));
  for (int i = 1; i <= n; ++i) {
    b.bX[size_t(i - 1)] = xss[1][i];
    b.bV[size_t(i - 1)] = xss[2][i];
    b.bA[size_t(i - 1)] = 0;
  }
  bool changed = false;
  for (size_t k = 0; k < b.Nodes.size() && k < fHomeAngles.size(); ++k)
    changed = b.Nodes[k].RebaseAngles(fHomeAngles[k]) || changed;
  if (!changed) return;
  for (int i = 1; i <= n; ++i) {
    xss[1][i] = b.bX[size_t(i - 1)];
    xss[2][i] = b.bV[size_t(i - 1)];
  }
}

void TSimANCFBody::StartDeleting() {
  if (SimANCFBody) SimANCFBody->FreeFixation();
}

void TSimANCFBody::SubsDoLAEvent(sim::TLAEvent ALAEvent) {
  if (SimANCFBody) SimANCFBody->ANCFLAEvent(int(ALAEvent));
}

bool TSimANCFBody::AddOwnEnergy(const numerics::TVector3& G, double& Kinetic, double& Gravity, double& Stored) {
  if (!SimANCFBody || SimANCFBody->bX.empty() || !xss[1] || !xss[2]) return false;
  // Before the run starts the configuration's material may not have
  // reached the templates yet: the energy is that of the body that runs.
  if (SimANCFBody->TemplateMaterialsDiffer()) SimANCFBody->RefreshExpressions(false);
  // The elements' frames and modal coordinates of the accepted state (the
  // last evaluation may have been a trial one).
  LoadBodyCoordinates(xss[1], xss[2], false);
  SimANCFBody->ComputeKinematics(false);
  Kinetic += SimANCFBody->KineticEnergy();
  Gravity += SimANCFBody->GravityEnergy(G);
  Stored += SimANCFBody->ElasticEnergy() + SimANCFBody->FixationEnergy();
  if (auto* tire = dynamic_cast<TANCFTire*>(SimANCFBody)) {
    // The tire's frame body is its rim: its motion and weight are the rim
    // node's (the rigid bodies' sums leave that body out).
    Kinetic += tire->RimBody->KineticEnergy();
    Gravity += tire->RimBody->GravityEnergy(G);
    tire->AddReducedRegionEnergy(G, Kinetic, Gravity, Stored);
    Stored += tire->GasEnergy();
  }
  return true;
}

bool TSimANCFBody::AddOwnAngularMomentum(numerics::TVector3& H) {
  if (!SimANCFBody || SimANCFBody->bX.empty() || !xss[1] || !xss[2]) return false;
  // The accepted state's frames and modal coordinates, as for the energy.
  if (SimANCFBody->TemplateMaterialsDiffer()) SimANCFBody->RefreshExpressions(false);
  LoadBodyCoordinates(xss[1], xss[2], false);
  SimANCFBody->ComputeKinematics(false);
  TVector3 p, h;
  SimANCFBody->Momentum(p, h);
  if (auto* tire = dynamic_cast<TANCFTire*>(SimANCFBody)) {
    TVector3 pr, hr;
    tire->RimBody->Momentum(pr, hr);
    p += pr;
    h += hr;
    tire->AddReducedRegionMomentum(p, h);
  }
  H += h;
  return true;
}

void TSimANCFBody::MeshChanged() {
  if (!SimANCFBody) return;
  const int n = SimANCFBody->VarCount();
  if (n == VarCount()) return;
  // Before the vectors exist the counts alone change.
  if (!xss[1]) {
    CalcCounts();
    return;
  }
  SubsInitialFreeMem();
  if (sim::TreeList)
    for (sim::TTreeInfo* tree : *sim::TreeList) tree->TreeFreeMem();
  CalcCounts();
  if (sim::TreeList)
    for (sim::TTreeInfo* tree : *sim::TreeList) tree->NewSizes();
  SubsInitialAllocMem();
}

void InitANCFSimulationUnit() {
  InstallTireReductionHooks();
  // A tire test rig moves the simulation body of the model's ground body.
  TTireTestRigParameters::GroundBodyOfModel = []() -> sim::TSimRigidBody* {
    auto* top = dynamic_cast<model::TZQMBSObject*>(
        model::SimulationDataServices.ModelObject ? model::SimulationDataServices.ModelObject() : nullptr);
    model::TBody* ground = top ? top->GroundBody() : nullptr;
    if (!ground) return nullptr;
    int iBody = 0, iSubs = 0;
    return dynamic_cast<sim::TSimRigidBody*>(sim::ResolveSimBody(ground, 1, iBody, iSubs));
  };
  // A test rig needs the model's ground body and exactly one tire.
  sim::MainObjectHooks.CanTireTestRig = [] {
    return ANCFTireList().size() == 1 && TTireTestRigParameters::GroundBodyOfModel &&
           TTireTestRigParameters::GroundBodyOfModel() != nullptr;
  };
  // The trajectory window draws the tires' contact points.
  simshell::CollectTireContactPoints = [](std::vector<simshell::TTireContactPoint>& Points) {
    for (TANCFTire* t : ANCFTireList()) t->DrawContactPoints(Points);
  };
  // Every tire before a force pass (the rig's ground moves).
  sim::TreePassHooks.StartComputeForces = [] {
    for (TANCFTire* t : ANCFTireList()) t->StartComputeForces();
  };
  sim::SimSubsystemClasses[int(model::ssANCFBody)] = [](model::TZQMBSObject* Input) -> sim::TSimSubsystem* {
    auto* body = dynamic_cast<TANCFBody*>(Input);
    if (!body) return sim::NewModelSubsystem(Input);
    auto ss = std::make_unique<TSimANCFBody>(body);
    // The mesh is built by the first refresh; the counts follow it.
    ss->SimANCFBody->RefreshExpressions(false);
    ss->CalcCounts();
    return ss.release();
  };
  // The iteration matrix of a flexible body holds the rows of its profile
  // only, not the square of its coordinates: clearing and reading the
  // square grew with the square of the mesh. Other subsystems keep what the
  // hook gave them before.
  {
    auto previous = sim::SubsystemMassRowStarts;
    sim::SubsystemMassRowStarts = [previous](const sim::TSimSubsystem& ss, int n, std::vector<int32_t>& Starts) {
      if (const auto* flexible = dynamic_cast<const TSimANCFBody*>(&ss))
        return const_cast<TSimANCFBody*>(flexible)->MassRowStarts(n, Starts);
      return previous ? previous(ss, n, Starts) : false;
    };
  }
  // The couplings the bodies' force Jacobians put into the tree matrix
  // (a node with a rigid body's whole chain) have their places in its rows.
  sim::SubsystemJacobianCouplings = [](const sim::TSimSubsystem& ss, const std::function<void(int, int)>& Couple) {
    if (auto* flexible = dynamic_cast<const TSimANCFBody*>(&ss))
      flexible->ForEachOwnForce(
          [&](sim::TSimAppliedForce& f) { TCustomANCFBody::JacobianCouplings(f, Couple); });
  };
  // Force elements on a flexible body's input body load the flexible body,
  // not its frame body.
  sim::LoadedBodyOf = [](sim::TSimSubsystem& ss, sim::TSimCustomBody& Body) -> sim::TSimCustomBody* {
    auto* flexible = dynamic_cast<TSimANCFBody*>(&ss);
    if (!flexible || !flexible->SimANCFBody || &Body != flexible->FrameBody()) return nullptr;
    return flexible->SimANCFBody;
  };
  // Force elements leave the Jacobian blocks of flexible bodies to them
  sim::SimBodyLoads.IsFlexibleBody = [](const sim::TSimCustomBody& Body) {
    return dynamic_cast<const TCustomANCFBody*>(&Body) != nullptr;
  };
  // and take the loads of force elements on their nodes.
  sim::SimBodyLoads.AddPointLoad = [](sim::TSimCustomBody& Body, const TVector3& Force, const TVector3& Torque,
                                      const TVector3& Point, int& IndexPoint) {
    if (auto* b = dynamic_cast<TCustomANCFBody*>(&Body)) b->AddForce(Force, Torque, Point, IndexPoint);
  };
  // The linearisation takes the stiffness of flexible bodies by central
  // differences.
  linan::IsFlexibleSubsystem = [](const sim::TSimSubsystem& ss) {
    return dynamic_cast<const TSimANCFBody*>(&ss) != nullptr;
  };
  // The static equilibrium's Jacobian of a flexible body: its columns in
  // colours by the body's coupled coordinates, its solve in their profile.
  linan::FlexibleCoordinateGroups = [](const sim::TSimSubsystem& ss, std::vector<std::vector<int>>& Groups) {
    const auto* flexible = dynamic_cast<const TSimANCFBody*>(&ss);
    return flexible && flexible->CoordinateGroups(Groups);
  };
  // The start's zero configuration of a flexible body is its own.
  sim::PutOwnZeroConfiguration = [](sim::TSimSubsystem& ss) {
    auto* body = dynamic_cast<TSimANCFBody*>(&ss);
    if (!body) return false;
    body->PutZeroConfiguration();
    return true;
  };
  // The run summary's energy counts the flexible bodies' own.
  sim::AddFlexibleBodiesEnergy = [](const double G[3], sim::TModelEnergy& E) {
    for (TSimANCFBody* ss : TheANCFList) ss->AddOwnEnergy(TVector3(G[0], G[1], G[2]), E.Kinetic, E.Gravity, E.Stored);
  };
  // and its angular momentum.
  sim::AddFlexibleBodiesAngularMomentum = [](double H[3]) {
    TVector3 h(0.0);
    bool all = true;
    for (TSimANCFBody* ss : TheANCFList) all = ss->AddOwnAngularMomentum(h) && all;
    for (int k = 0; k < 3; ++k) H[k] += h._[k + 1];
    return all;
  };
  // A flexible body's frame body (a rigid body of the simulation model with
  // the shell's mass and inertia about the global origin, or the tire's
  // rim) is counted with the flexible body: as a rigid body it counted the
  // shell twice, and for the tire left out the rim.
  sim::CountedWithFlexibleBodies = [](const sim::TSimCustomBody& Body) {
    for (TSimANCFBody* ss : TheANCFList)
      if (ss->SimANCFBody && static_cast<const sim::TSimCustomBody*>(ss->SimANCFBody) == &Body) return true;
    return false;
  };
  sim::FlexibleBodiesKineticEnergy = [] {
    double kinetic = 0, gravity = 0, stored = 0;
    for (TSimANCFBody* ss : TheANCFList) ss->AddOwnEnergy(TVector3(0.0), kinetic, gravity, stored);
    return kinetic;
  };
  // An inflation pressure works on the shell without a potential of its
  // own (but on a tire, whose gas energy is counted): such a run's energy
  // is not bounded by its start.
  sim::PressurisedFlexibleBodies = [] {
    int n = 0;
    for (TSimANCFBody* ss : TheANCFList)
      if (ss->SimANCFBody && ss->SimANCFBody->SimANCFParameters() &&
          ss->SimANCFBody->SimANCFParameters()->Pressure() != 0 && !TireGasCounted(ss->SimANCFBody))
        ++n;
    return n;
  };
  // The configuration text's "ancf_p" records: one per flexible body of
  // the run, in the model's order.
  simshell::IcfFlexibleBodies = [] {
    std::vector<simshell::TIcfFlexibleBody> list;
    for (TSimANCFBody* ss : TheANCFList) {
      TCustomANCFBody* body = ss->SimANCFBody;
      if (!body || !ss->InpANCFBody) continue;
      simshell::TIcfFlexibleBody b;
      b.Name = ss->InpANCFBody->FullName();
      b.Save = [body](TStringList& L) { body->Save(L); };
      b.Parameters = body->SimANCFParameters();
      list.push_back(std::move(b));
    }
    return list;
  };
}

}  // namespace zq::modules::ancf
