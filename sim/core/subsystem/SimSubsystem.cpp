#include "sim/core/subsystem/SimSubsystem.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/Startup.h"
#include "curves/Interpolation.h"
#include "expr/IdentMacros.h"
#include "model/object/ZQMBSObject.h"
#include "numerics/RowMatrices.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/tree/SimDiff.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLaws.h"

namespace zq::sim {

using namespace numerics;

std::vector<TSimSubsystem*> SimSubsystems;

namespace {

// The vectors run over the equations' entries (the auxiliary variables at
// their end) and then the cut joints' own coordinates. V is laid out anew
// for n entries of which Size are the equations': when the counts change,
// the equations' entries keep their places, the cut coordinates move with
// the end, and the entries that were not equations before start from 0;
// with Aux > 0 the auxiliary tail (the last Aux equations' entries) is
// cleared too. The old vector held OldN entries with as many cut
// coordinates.
void RelayoutVec(VectRPtr& V, int OldN, int n, int Size, int Aux) {
  n = std::max(n, 0);
  const int size = std::clamp(Size, 0, n);
  const int cut = n - size;
  const int oldSize = std::max(OldN - cut, 0);
  VectRPtr r;
  AllocVec(r, n);
  if (V && r) {
    MoveVec(V, r, std::min({oldSize, size, OldN}));
    for (int k = 1; k <= cut && oldSize + k <= OldN; ++k) r[size + k] = V[oldSize + k];
    for (int i = std::max(size - Aux + 1, 1); i <= size; ++i) r[i] = 0;
  }
  FreeVec(V);
  V = r;
}

void ResizeIntVec(VectIPtr& V, int OldN, int n) {
  VectIPtr r;
  AllocIntVec(r, n);
  if (V && r)
    for (int i = 1; i <= std::min(OldN, n); ++i) r[i] = V[i];
  FreeIntVec(V);
  V = r;
}

// Calls F on every vector of the record.
template <class F>
void ForEachVector(IntegrRec& S, F f) {
  for (VarSetArr* set : {&S.w_, &S.w_h, &S.psi})
    for (int k = 1; k <= 14; ++k)
      for (int m = 1; m <= 2; ++m) f((*set)[k][m]);
  for (int m = 1; m <= 2; ++m) f(S.psi_pred[m]);
  for (int m = 1; m <= 2; ++m) f(S.pred_[m]);
  f(S.psim);
  for (int m = 1; m <= 3; ++m) f(S.f_corr[m]);
  for (int m = 1; m <= 3; ++m) f(S.dx[m]);
  f(S.accVec);
  f(S.accPred);
}

}  // namespace

// ------------------------------------------------------------ TCustomSimSubsystem

TCustomSimSubsystem::TCustomSimSubsystem(model::TBasicElement* AParent) : TSimBasicElement(AParent) {}

TCustomSimSubsystem::~TCustomSimSubsystem() {
  FreeIntVec(MassIndxVert);
  FreeIntVec(MassIndxHor);
  FreeVec(XStore);
  FreeVec(VStore);
  FreeVec(xss[1]);
  FreeVec(xss[2]);
  FreeMemoryForSolver();
}

void TCustomSimSubsystem::SetTreeCounts(int aJointCount, int aBodyCount, int aSizeCount, int aVarCount,
                                        int aConstraintCount, int aFictCount) {
  fJointCount = aJointCount;
  fBodyCount = aBodyCount;
  fSizeCount = aSizeCount;
  fVarCount = aVarCount;
  ConstraintCount = aConstraintCount;
  fFictCount = aFictCount;
}

void TCustomSimSubsystem::SetZeroCoordinates() { ClearVec(xss[1], XLimit()); }

void TCustomSimSubsystem::SetZeroVelocities() {
  ClearVec(xss[2], XLimit());
  ClearVec(IntegrSet.pred_[2], SolverLimit());
}

void TCustomSimSubsystem::StoreCoordinates() {
  if (!XStore) AllocVec(XStore, fXLength);
  MoveVec(xss[1], XStore, XLimit());
}

void TCustomSimSubsystem::ReStoreCoordinates() {
  // Without an earlier store there is nothing to bring back.
  if (XStore) MoveVec(XStore, xss[1], XLimit());
}

void TCustomSimSubsystem::StoreVelocities() {
  if (!VStore) AllocVec(VStore, fXLength);
  MoveVec(xss[2], VStore, XLimit());
}

void TCustomSimSubsystem::ReStoreVelocities() {
  if (VStore) MoveVec(VStore, xss[2], XLimit());
}

void TCustomSimSubsystem::AllocMemoryForSolver() {
  FreeMemoryForSolver();
  AllocIntVec(IndxG, fSizeCount + 1);
  const int n = fVarCount;
  ForEachVector(IntegrSet, [n](VectRPtr& v) { AllocVec(v, n); });
  fSolverLength = std::max(n, 0);
}

void TCustomSimSubsystem::FreeMemoryForSolver() {
  FreeIntVec(IndxG);
  ForEachVector(IntegrSet, [](VectRPtr& v) { FreeVec(v); });
  fSolverLength = 0;
}

bool TCustomSimSubsystem::ssPredictorMode() const { return ssTreeInfo && ssTreeInfo->PredictorMode; }

double TCustomSimSubsystem::ssTimePrevious() const { return ssTreeInfo ? ssTreeInfo->TimePrevious : 0.0; }

// ------------------------------------------------------------ TSimGeneralSubsystem

TSimGeneralSubsystem::TSimGeneralSubsystem(model::TBasicElement* AParent) : TCustomSimSubsystem(AParent) {
  Owner = dynamic_cast<model::TZQMBSObject*>(AParent);
}

TSimGeneralSubsystem::~TSimGeneralSubsystem() { FreeWay(fOldBodyCount); }

void TSimGeneralSubsystem::FreeWay(int) {
  WaySteps.clear();
  WaySteps.shrink_to_fit();
}

int TSimGeneralSubsystem::Way_i(int b, int j) const {
  const int nb = int(WaySteps.size()) - 1;
  // A way is never longer than the number of bodies, whatever the steps say.
  for (int step = 0; b >= 1 && b <= nb && step <= nb; ++step) {
    const TWayStep& w = WaySteps[size_t(b)];
    if (w.Joint == 0) break;
    if (w.Joint == j) return w.Coords;
    b = w.Inner;
  }
  return 0;
}

void TSimGeneralSubsystem::WayJoints(int b, std::vector<TWayStep>& Joints) const {
  Joints.clear();
  const int nb = int(WaySteps.size()) - 1;
  for (int step = 0; b >= 1 && b <= nb && step <= nb; ++step) {
    const TWayStep& w = WaySteps[size_t(b)];
    if (w.Joint == 0) break;
    Joints.push_back(w);
    b = w.Inner;
  }
  const auto byJoint = [](const TWayStep& x, const TWayStep& y) { return x.Joint < y.Joint; };
  const auto sameJoint = [](const TWayStep& x, const TWayStep& y) { return x.Joint == y.Joint; };
  // From the body inwards the joints mostly come in falling order: then a
  // reversal sorts them.
  if (std::is_sorted(Joints.rbegin(), Joints.rend(), byJoint))
    std::reverse(Joints.begin(), Joints.end());
  else
    std::sort(Joints.begin(), Joints.end(), byJoint);
  Joints.erase(std::unique(Joints.begin(), Joints.end(), sameJoint), Joints.end());
}

void TSimGeneralSubsystem::Init() {
  // The identifier macros of the subsystem's model.
  const std::string macros = MacrosFileName();
  IdentMacros.Clear();
  if (!macros.empty()) expr::LoadIdentMacrosFile(macros, IdentMacros);
  for (TSimJoint* joint : SimJointList) joint->jSubs = ssIndex;
  // Macros naming identifiers the model lost are corrected in their file.
  if (IdentMacros.Count() > 0 && Owner) {
    std::vector<std::string> names;
    const int n = Owner->ElementCount(numerics::etIdentifier, true, true);
    names.reserve(size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
      if (TObject* ident = Owner->GetElement(i, numerics::etIdentifier, true))
        names.push_back(Owner->GetElementFullName(ident, false));
    bool changed = false;
    for (TObject* o : IdentMacros)
      if (auto* m = dynamic_cast<expr::TIdentMacros*>(o)) changed = m->Verify(names) || changed;
    if (changed) expr::SaveIdentMacrosFile(macros, IdentMacros);
  }
  // One place per sensor of the model, filled by the refresh.
  const int sensors = Owner ? std::max(Owner->ElementCount(numerics::etSensor, false, true), 0) : 0;
  SimSensors.assign(size_t(sensors), numerics::TVector3(0.0));
  SimSensorBodies.assign(size_t(sensors), 0);
}

bool IsPlainModelName(const std::string& Name) {
  return !Name.empty() && Name != "." && Name != ".." && Name.find_first_of("/\\:") == std::string::npos;
}

std::string TSimGeneralSubsystem::MacrosFileName() const {
  // The macros live in the folder of the subsystem's own model, those of the
  // root model in the open model's folder; only a plain model name may lead
  // there. Other subsystems have none.
  if (auto* sub = dynamic_cast<model::TMBSSubsystem*>(Owner)) {
    if (!IsPlainModelName(sub->ParentName)) return {};
    return sub->ParentPath + "/" + sub->ParentName + "/macros";
  }
  if (ssIndex != 1 || !IsPlainModelName(base::ActiveModelName)) return {};
  return base::ActiveModelFolder + "/" + base::ActiveModelName + "/macros";
}

std::string TSimGeneralSubsystem::GetDiffVarName(int index) const {
  if (index < 1) return {};
  if (index <= NDiffFrcVars) {
    int i = index;
    for (TObject* o : DiffFrcList) {
      auto* law = dynamic_cast<TDiffScalarFrc*>(o);
      if (!law || law->nEquations <= 0) continue;
      if (i <= law->nEquations) return law->GetVarName(i - 1);
      i -= law->nEquations;
    }
    return {};
  }
  const int v = index - NDiffFrcVars;
  if (v > DiffVarList.Count()) return {};
  auto* diff = dynamic_cast<TSimDiff*>(DiffVarList.Get(v - 1));
  return diff && diff->Owner ? diff->Owner->GetName() : std::string();
}

void TSimGeneralSubsystem::SetZeroCoordinates() {
  if (NAuxVar() <= 0) {
    TCustomSimSubsystem::SetZeroCoordinates();
    return;
  }
  const int first = fSizeCount - NAuxVar() + 1;
  const int nx = XLimit(), np = SolverLimit();
  for (int i = 1; i <= fVarCount; ++i) {
    const bool aux = i >= first && i <= fSizeCount;
    if (xss[1] && i <= nx) xss[1][i] = 0;
    if (xss[2] && i <= nx && aux) xss[2][i] = 0;
    if (IntegrSet.pred_[1] && i <= np) IntegrSet.pred_[1][i] = 0;
    if (IntegrSet.pred_[2] && i <= np && aux) IntegrSet.pred_[2][i] = 0;
  }
}

void TSimGeneralSubsystem::SetZeroVelocities() {
  if (NAuxVar() <= 0) {
    TCustomSimSubsystem::SetZeroVelocities();
    return;
  }
  const int first = fSizeCount - NAuxVar() + 1;
  const int nx = XLimit(), np = SolverLimit();
  for (int i = 1; i <= fVarCount; ++i) {
    if (i >= first && i <= fSizeCount) continue;
    if (xss[2] && i <= nx) xss[2][i] = 0;
    if (IntegrSet.pred_[2] && i <= np) IntegrSet.pred_[2][i] = 0;
  }
}

namespace {

void CopyVector(numerics::Coordin& Dst, const TVector3& Src) {
  for (int i = 1; i <= 3; ++i) Dst[i] = Src[i];
}

}  // namespace

void TSimGeneralSubsystem::lDoAi0(numerics::Trans_Matr& ai0, VectRPtr, int n_body) {
  if (TSimCustomBody* b = ArrayOfBody.GetItem(n_body)) ai0 = b->GetAi0Body()._;
}

void TSimGeneralSubsystem::lDoCoor(numerics::Coordin& r, VectRPtr, int n_body) {
  if (TSimCustomBody* b = ArrayOfBody.GetItem(n_body)) CopyVector(r, b->GetRi0Body());
}

void TSimGeneralSubsystem::lDoVel(numerics::Coordin& vel, VectRPtr, VectRPtr, int n_body) {
  if (TSimCustomBody* b = ArrayOfBody.GetItem(n_body)) CopyVector(vel, b->GetVi0Body());
}

void TSimGeneralSubsystem::lDoVelA(numerics::Coordin& vela, VectRPtr, VectRPtr, int n_body) {
  if (TSimCustomBody* b = ArrayOfBody.GetItem(n_body)) CopyVector(vela, b->GetOmi0Body());
}

void TSimGeneralSubsystem::lDoAcc(numerics::Coordin& acc, VectRPtr, VectRPtr, int n_body) {
  if (TSimCustomBody* b = ArrayOfBody.GetItem(n_body)) CopyVector(acc, b->GetAcc0Body());
}

void TSimGeneralSubsystem::lDoAccA(numerics::Coordin& acca, VectRPtr, VectRPtr, int n_body) {
  if (TSimCustomBody* b = ArrayOfBody.GetItem(n_body)) CopyVector(acca, b->GetEps0Body());
}

void TSimGeneralSubsystem::SetNumericEquations(bool Value) {
  fNumericEquations = Value;
  if (Value && UseProfiles && MassIndxHor && MassIndxVert)
    for (int i = 1; i <= std::min(fSizeCount, fProfileLength); ++i) {
      MassIndxVert[i] = fSizeCount;
      MassIndxHor[i] = 1;
    }
}

void TSimGeneralSubsystem::SetNAuxVariables(int v) {
  ShiftSizes(v - fNAuxVariables);
  fNAuxVariables = v;
}

// A later declaration replaces the earlier one, so the sizes follow the
// difference as for NAuxVariables.
void TSimGeneralSubsystem::SetNAuxVariables1(int v) {
  ShiftSizes(v - fNAuxVariables1);
  fNAuxVariables1 = v;
}

void TSimGeneralSubsystem::SetNAuxVariables2(int v) {
  ShiftSizes(v - fNAuxVariables2);
  fNAuxVariables2 = v;
}

void TSimGeneralSubsystem::SetNSimulinkVariables(int v) {
  if (v == fNSimulinkVariables) return;
  // The coordinates and velocities the vectors hold (the model's initial
  // state among them, set up before the libraries were read) outlive the
  // new sizes: the entries ahead of the libraries' block keep their places,
  // those behind it (the other auxiliary variables, the cut joints' own
  // coordinates) move with the block's end, and the block starts from 0.
  const int held = XLimit();
  const int ahead = fSizeCount - fNSimulinkVariables - fNAuxVariables1 - fNAuxVariables2;
  const int oldBlock = fNSimulinkVariables;
  // The coordinates, the velocities and their stored copies.
  const std::array<VectRPtr*, 4> vectors = {&xss[1], &xss[2], &XStore, &VStore};
  std::array<std::vector<double>, 4> kept;
  for (size_t k = 0; k < vectors.size(); ++k)
    if (*vectors[k] && held > 0) kept[k].assign(&(*vectors[k])[1], &(*vectors[k])[1] + held);
  SubsInitialFreeMem();
  if (TreeList)
    for (TTreeInfo* tree : *TreeList) tree->TreeFreeMem();
  const int delta = v - fNSimulinkVariables;
  fNAuxVariables += delta;
  ShiftSizes(delta);
  fNSimulinkVariables = v;
  if (TreeList)
    for (TTreeInfo* tree : *TreeList) tree->NewSizes();
  SubsInitialAllocMem();
  const int now = XLimit();
  for (size_t k = 0; k < vectors.size(); ++k) {
    VectRPtr& v = *vectors[k];
    if (!v || kept[k].empty()) continue;
    ClearVec(v, now);
    for (int i = 1; i <= int(kept[k].size()); ++i) {
      if (i > ahead && i <= ahead + oldBlock) continue;
      const int to = i <= ahead ? i : i + delta;
      if (to >= 1 && to <= now) v[to] = kept[k][size_t(i - 1)];
    }
  }
  // The constraints' Jacobian rows span the coordinates of their
  // subsystems, and the equations libraries read the auxiliary counts.
  for (int s = 1; s <= SimSubsystemCount(); ++s)
    if (TSimSubsystem* ss = GetSimSubsystem(s))
      for (int k = 0; k < ss->CutJointList.Count(); ++k)
        if (auto* c = dynamic_cast<TSimConstraint*>(ss->CutJointList.Get(k))) c->SizesChanged();
  if (ssIndex >= 1 && ssIndex <= int(SubsAuxVarCounts.size())) SubsAuxVarCounts[size_t(ssIndex - 1)] = NAuxVar();
}

double TSimGeneralSubsystem::TotalMass() const {
  double m = 0;
  for (int i = 1; i < ArrayOfBody.Count(); ++i) m += ArrayOfBody.Get(i)->Mass();
  return m;
}

int TSimGeneralSubsystem::SimBodyIndex(const model::TBody* Body) const {
  for (int i = 1; Body && i < ArrayOfBody.Count(); ++i)
    if (GetInpBody(i) == Body) return i;
  return -1;
}

model::TBody* TSimGeneralSubsystem::GetInpBody(int index) const {
  auto* body = index >= 1 ? dynamic_cast<TSimRigidBody*>(ArrayOfBody.GetItem(index)) : nullptr;
  return body ? body->ParentBody : nullptr;
}

void TSimGeneralSubsystem::InputModel() {
  WaySteps.assign(size_t(std::max(fBodyCount, 0)) + 1, TWayStep{});
  fOldBodyCount = fBodyCount;
  SimJointList.Clear();
  for (int j = 1; j <= fJointCount; ++j) {
    auto* joint = new TSimJoint();
    joint->JointIndex = j;
    SimJointList.Add(joint);
  }
}

void TSimGeneralSubsystem::ComputeBodyCoordinates() {
  if (WaySteps.empty()) return;
  const int nj = std::min(fJointCount, SimJointList.Count());
  std::vector<TWayStep> joints;
  for (int b = 1; b <= std::min(fBodyCount, fOldBodyCount); ++b) {
    TSimCustomBody* body = ArrayOfBody.GetItem(b);
    if (!body) continue;
    body->CoordArray.clear();
    WayJoints(b, joints);
    for (const TWayStep& w : joints) {
      if (w.Joint < 1 || w.Joint > nj) continue;
      const int first = SimJointList.Get(w.Joint - 1)->sCoorIndex;
      for (int k = 1; k <= w.Coords; ++k) body->CoordArray.push_back(first + k);
    }
  }
}

void TSimGeneralSubsystem::ClearForceArray() {
  if (fSizeCount <= 0) return;
  if (ssBVect) ClearVec((*ssBVect)[2], fSizeCount);
  if (int(CoordForceArray.size()) != fSizeCount) CoordForceArray.resize(size_t(fSizeCount));
  std::fill(CoordForceArray.begin(), CoordForceArray.end(), 0.0);
}

void TSimGeneralSubsystem::SimulationStarts(bool Start) {
  // A run reports each class lacking AddForceWithoutComputing once.
  if (Start) TSimAppliedForce::ResetWithoutComputingReports();
  for (int m = 1; m <= 3; ++m) ClearVec(IntegrSet.dx[m], std::min(fSizeCount, fSolverLength));
  for (TOOList* list : SimForceList)
    for (int k = 0; list && k < list->Count(); ++k)
      if (auto* e = dynamic_cast<TSimBasicElement*>(list->Get(k))) {
        const TZQSimpleEvent& event = Start ? e->OnSimulationStarts : e->OnSimulationEnd;
        if (event) event();
      }
}

void TSimGeneralSubsystem::StepEnd() {}

void TSimGeneralSubsystem::SubsInitialAllocMem() {
  const int n = std::max(fVarCount, 0);
  for (int m = 1; m <= 2; ++m) RelayoutVec(xss[m], xss[m] ? fXLength : 0, n, fSizeCount, NAuxVar());
  RelayoutVec(XStore, XStore ? fXLength : 0, n, fSizeCount, 0);
  if (VStore) RelayoutVec(VStore, fXLength, n, fSizeCount, 0);
  fXLength = n;
  CoordForceArray.resize(size_t(n));
  if (UseProfiles) {
    ResizeIntVec(MassIndxHor, MassIndxHor ? fProfileLength : 0, fSizeCount);
    ResizeIntVec(MassIndxVert, MassIndxVert ? fProfileLength : 0, fSizeCount);
    fProfileLength = std::max(fSizeCount, 0);
    for (int i = std::max(fSizeCount - NAuxVar() + 1, 1); i <= fSizeCount; ++i) {
      MassIndxHor[i] = i;
      MassIndxVert[i] = i;
    }
  }
  AllocMemoryForSolver();
}

void TSimGeneralSubsystem::SubsInitialFreeMem() {
  FreeVec(xss[1]);
  FreeVec(xss[2]);
  fXLength = XStore || VStore ? fXLength : 0;
  FreeMemoryForSolver();
}

// ------------------------------------------------------------ TSimSubsystem

TSimSubsystem::TSimSubsystem(model::TBasicElement* AParent) : TSimGeneralSubsystem(AParent) {
  // The equations project lies beside the model under the included model's
  // name (only a plain one), or under the model's own name.
  if (auto* sub = dynamic_cast<model::TMBSSubsystem*>(Owner))
    FullPath = IsPlainModelName(sub->ParentName) ? sub->fPath + "/" + sub->ParentName : std::string();
  else if (Owner)
    FullPath = Owner->fPath + "/" + Owner->Name();
  SimForceList = {&GearingList,   &SpringList,     &AirSpringList, &SpherePlaneList, &PointCurveList,
                  &CommonFricList, &PointsPlaneList, &PCList,        &ComboFrictList,  &LinearFrcList,
                  &CamList,       &SimAFrcList,    &BipolarFrcList, &ScalarTqrList,  &JointFrcList,
                  &ExtFrcList,    &BushingList,    &ConverterList, &ExcitationFrcList};
  ExcitationFrcList.ObjectOriented = false;
  // A model handed over by the CAD link has no equations library.
  if (ExternalTask) fNumericEquations = true;
  // The generation method of the owner's equations; a model with added
  // masses takes method 0, whatever its text asks.
  if (Owner) lGenerationMethod = Owner->AddedMassPresented() ? 0 : Owner->fEquationGenerationMethod;
}

void TSimSubsystem::CreateBodies(TRigidBodyType bType) {
  fWalkOrderBuilt = false;
  ArrayOfBody.Clear();
  ArrayOfBody.Add(new TSimRigidBody());  // the base body
  // The bodies are numbered as CalcCounts counts them: the owner's own, then
  // those of its included sub-models. They belong to the owner's main object,
  // which an external sub-model is itself.
  model::TZQCustomObject* main = Owner ? Owner->GetMainOwner() : nullptr;
  const int subs = main ? main->SimGlobalIndex() : 0;
  if (bType == rbtRigidBody)
    for (int index = 1; index <= fBodyCount; ++index) {
      auto* body = new TSimRigidBody();
      if (Owner) body->ParentBody = dynamic_cast<model::TBody*>(Owner->GetElement(index - 1, numerics::etBody, false));
      body->bodyIndex = index;
      body->subsIndex = subs;
      body->AdjustedJoint = Body_hinge ? Body_hinge[index] : 0;
      const int j = body->AdjustedJoint;
      if (j >= 1 && j <= SimJointList.Count()) {
        body->AdjustedDOF = SimJointList.Get(j - 1)->fsNDOF;
        body->AdjustedBody = SimJointList.Get(j - 1)->jBody1;
      }
      ArrayOfBody.Add(body);
    }
  for (TSimCustomBody* body : ArrayOfBody) {
    body->SComposite.assign(size_t(std::max(body->AdjustedDOF, 0)), numerics::TVector6(0.0));
    body->OutBodySet.clear();
  }
  for (const TSimJoint* joint : SimJointList) {
    if (joint->sJointCut) continue;
    TSimCustomBody* parent = ArrayOfBody.GetItem(joint->jBody1);
    TSimCustomBody* child = joint->jBody2 >= 1 ? ArrayOfBody.GetItem(joint->jBody2) : nullptr;
    if (parent && child) parent->OutBodySet.push_back(child);
  }
}

int TSimSubsystem::ForceCount() const {
  int n = 0;
  for (const TOOList* list : SimForceList) n += list->Count();
  return n;
}

TSimSubsystem::~TSimSubsystem() {
  DestroyElements();
  // The library's memory goes before the library itself.
  if (LibHandle.Loaded()) {
    if (ssAllProc.DoFreePz) ssAllProc.DoFreePz(NSubsIdentical);
    LibHandle.Unload();
  }
  FreeIntVec(Body_hinge);
}

// The leaf-first order of the hinge joints. The body-joint incidence (a
// body meets its own hinge and the hinges of its children) is kept as a
// count and an exclusive or of the joint numbers per body, so a body with
// one joint left names that joint; the bodies with one joint left wait in
// number order.
void TSimSubsystem::SetBodySequence() {
  const int nb = std::max(fBodyCount, 0);
  const int nj = std::max(fJointCount, 0);
  BodySequence.assign(size_t(nb) + 1, 0);
  if (!Body_hinge) return;
  // The work storage stays with the subsystem, so rebuilding the sequence
  // takes no memory from the system.
  std::vector<TBodyRow>& body = fSequenceRows;
  std::vector<TJointColumn>& column = fSequenceColumns;
  std::vector<int>& heap = fSequenceHeap;
  body.assign(size_t(nb) + 1, TBodyRow{});
  column.assign(size_t(nj) + 1, TJointColumn{});
  heap.clear();
  for (int i = 1; i <= nb; ++i) {
    const int j = Body_hinge[i];
    if (j < 1 || j > nj || j > SimJointList.Count() || column[size_t(j)].used) continue;
    TJointColumn& c = column[size_t(j)];
    c.used = true;
    const TSimJoint* joint = SimJointList.Get(j - 1);
    int k = 0;
    for (int b : {joint->jBody1, joint->jBody2}) {
      if (b < 1 || b > nb || (k == 1 && c.rows[0] == b)) continue;
      c.rows[k++] = b;
      ++body[size_t(b)].count;
      body[size_t(b)].joints ^= j;
    }
  }
  // Bodies with one joint left, lowest number on top; a count only falls,
  // so a body enters once, and one whose last joint went with another body
  // is dropped when it surfaces.
  const auto later = std::greater<int>();
  for (int b = 1; b <= nb; ++b)
    if (body[size_t(b)].count == 1) heap.push_back(b);  // ascending: already a heap
  for (int i = 1; i <= nb; ++i) {
    while (!heap.empty() && body[size_t(heap.front())].count != 1) {
      std::pop_heap(heap.begin(), heap.end(), later);
      heap.pop_back();
    }
    if (heap.empty()) break;
    const int b = heap.front();
    std::pop_heap(heap.begin(), heap.end(), later);
    heap.pop_back();
    const int j = body[size_t(b)].joints;
    BodySequence[size_t(i)] = j;
    for (int r : column[size_t(j)].rows) {
      if (r == 0) continue;
      TBodyRow& row = body[size_t(r)];
      --row.count;
      row.joints ^= j;
      if (row.count == 1) {
        heap.push_back(r);
        std::push_heap(heap.begin(), heap.end(), later);
      }
    }
  }
}

}  // namespace zq::sim
