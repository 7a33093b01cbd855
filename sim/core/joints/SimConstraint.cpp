/*
 * Dimensions, clears and fills blocks of constraint equations, and turns solved corrections back
 * into the auxiliary coordinates of cut joints. For a cut joint, Init binds the bodies, then
 * refreshes the compliance values, then sizes the arrays from the subsystems' coordinate counts;
 * later changes go through ReSetNConstraint or SizesChanged. CalcConstraints has to fill the rows
 * before ComputeAuxiliary or CorrectAuxiliaryVelocities reads them, and ComputeDG0 relies on
 * ReactionGeometry and cStiffness. Predicted states and corrections live in the subsystems'
 * IntegrSet, while each element remembers which messages it has shown.
 */
#include "sim/core/joints/SimConstraint.h"

#include "sim/core/model/SimElements.h"

#include <algorithm>
#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "platform/rtl/Format.h"
#include "model/elements/BasicElement.h"
#include "model/elements/BiLinkElement.h"
#include "model/elements/DyxInp.h"
#include "model/bodies/Body.h"
#include "model/elements/ExpressionValues.h"
#include "model/joints/Joint.h"
#include "model/object/ZQCustomObject.h"
#include "numerics/Gauss.h"
#include "numerics/RowMatrices.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/RunPasses.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/model/XvaFile.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLaws.h"

namespace zq::sim {

using namespace numerics;

TCutJointServices CutJointServices;
bool ParallelForces = false;

bool CutJointForcesInParallel() { return SolverMode == ElementParallelSolverMode; }

// ---------------------------------------------------------------------------
// TSimConstraint

TSimConstraint::~TSimConstraint() { FreeConstraintArrays(); }

// Frees with the stored dimensions, not with NMaxConstraints, which SetNConstraints may have
// changed since the allocation.
void TSimConstraint::FreeConstraintArrays() {
  FreeRealMatrix(LocalDeriv1, fDeriv1Rows, fDeriv1Cols);
  fDeriv1Rows = fDeriv1Cols = 0;
  for (int l = 1; l <= 3; ++l) FreeVec(LocalConstraints[l]);
  fResidualRows = 0;
}

void TSimConstraint::AllocConstraintArrays() {
  if (!CompliantOnly && NMaxConstraints > 0) {
    // A subsystem without coordinates still gets one column, so the matrix is never asked for with
    // zero width.
    fDeriv1Cols = std::max(SizeCount(isubs1), 1);
    AllocRealMatrix(LocalDeriv1, NMaxConstraints, fDeriv1Cols);
    fDeriv1Rows = NMaxConstraints;
  }
  // Residuals are allocated for a CompliantOnly element too; it goes without Jacobian rows only.
  for (int l = 1; l <= 3; ++l) AllocVec(LocalConstraints[l], NMaxConstraints);
  fResidualRows = std::max(NMaxConstraints, 0);
}

void TSimConstraint::Init() {
  TSimAppliedForce::Init();
  FreeConstraintArrays();
  AllocConstraintArrays();
  ResetReports();
}

void TSimConstraint::ReSetNConstraint(int NewNConstraint) {
  FreeConstraintArrays();
  NMaxConstraints = NewNConstraint;
  AllocConstraintArrays();
}

void TSimConstraint::SizesChanged() {
  FreeConstraintArrays();
  AllocConstraintArrays();
}

void TSimConstraint::CalcConstraints(bool) {
  if (CompliantOnly || !LocalDeriv1) return;
  // Clears every allocated row, not just the first NLocalEquations, so no row keeps values from an
  // earlier state.
  for (int i = 1; i <= fDeriv1Rows; ++i) std::fill_n(LocalDeriv1[i].data(), fDeriv1Cols, 0.0);
}

TTreeInfo* TSimConstraint::Tree() const {
  if (TTreeInfo* t = beTreeInfo()) return t;
  TSimSubsystem* s = GetSimSubsystem(isubs1);
  return s ? s->ssTreeInfo : nullptr;
}

int TSimConstraint::beNRight() const {
  const TTreeInfo* t = Tree();
  return t ? t->NRightEquations() : 1;
}

int TSimConstraint::SizeCount(int s) {
  const TSimSubsystem* ss = GetSimSubsystem(s);
  return ss ? ss->SizeCount() : 0;
}

bool TSimConstraint::ElementJacobians() {
  return UseJacobians && !ResultReplay && (CalculationKind == 0 || LAEquilibrium);
}

std::string TSimConstraint::ElementName() const { return Parent ? Parent->Name() : Name; }

// Accumulates squares, so the stored value is a sum and not yet a root: residuals 3 and 4 add 25.
// Levels other than 1 and 2 are ignored.
void TSimConstraint::AddNorm(int Level, double v) const {
  if (TTreeInfo* t = Tree(); t && Level >= 1 && Level <= 2) t->ConstraintNorm[size_t(Level)] += v * v;
}

void TSimConstraint::ReportOnce(int Code, const std::string& Text) {
  SimulationErrorCode = Code;
  if (std::find(fReported.begin(), fReported.end(), Code) != fReported.end()) return;
  fReported.push_back(Code);
  // The run goes on with its substitute values: the message never raises.
  base::ShowProgramMessage(Text, base::mtError, {base::mbOK}, 0, false);
}

namespace {

// A positive Number selects a localised text; otherwise the last simulation error text is used.
// Text 387 is returned as it is, without the element name.
std::string ElementText(int Number, const std::string& Name) {
  std::string text = Number > 0 ? base::LocalisedStrings(Number) : base::LastSimulationErrorText;
  if (Number == 387) return text;
  try {
    // Format raises EConvertError when the text's placeholders do not fit the single name
    // argument; the name is then appended, so the message still tells which element is meant.
    return Format(text, {Name});
  } catch (const EConvertError&) {
    return text + " " + Name;
  }
}

// The text of the general element error.
constexpr int ElementErrorText = 370;

}  // namespace

void TSimConstraint::ReportSimulationError(int Code) {
  const double t = base::SimulationTimeHook ? base::SimulationTimeHook() : 0.0;
  ReportOnce(Code, ElementText(base::SimulationErrorTextNumber(Code, t), ElementName()));
}

// Keys share fReported with the run error codes, so a key has to differ from the codes this
// element reports, or whichever comes second stays silent.
void TSimConstraint::ReportElementFault(int Key) {
  if (std::find(fReported.begin(), fReported.end(), Key) != fReported.end()) return;
  fReported.push_back(Key);
  base::ShowProgramMessage(ElementText(ElementErrorText, ElementName()), base::mtError, {base::mbOK}, 0, false);
}

// ---------------------------------------------------------------------------
// TSimUserConstraint

TSimUserConstraint::TSimUserConstraint(model::TBasicElement* AParent, int isubs) : TSimConstraint(AParent) {
  // The subsystem of the model object whose equations library holds the
  // constraints.
  if (auto* O = dynamic_cast<model::TZQCustomObject*>(AParent); O && O->SimGlobalIndex() > 0)
    isubs = O->SimGlobalIndex();
  // Both sides name the same subsystem because the equations range over one set of coordinates.
  isubs1 = isubs2 = isubs;
  NAuxiliary = 0;
}

// The counts change at once while the arrays keep their old size, so Init has to run before the
// next CalcConstraints.
void TSimUserConstraint::SetNConstraints(int n) { fNConstraints = NMaxConstraints = NLocalEquations = n; }

void TSimUserConstraint::CalcConstraints(bool Prediction) {
  TSimConstraint::CalcConstraints(Prediction);
  TSimSubsystem* s = GetSimSubsystem(isubs1);
  if (!s || !LocalConstraints[1]) return;
  const int nr = beNRight();
  if (CutJointServices.UserConCalc) {
    const VectRPtr x = Prediction ? s->IntegrSet.pred_[1] : s->xss[1];
    const VectRPtr v = Prediction ? s->IntegrSet.pred_[2] : s->xss[2];
    // The routine numbers equations from 0 while the rows count from 1: three equations are
    // requested as 0, 1 and 2 and checked below as rows 1 to 3.
    for (int i = 1; i <= NLocalEquations; ++i)
      CutJointServices.UserConCalc(x, v, LocalDeriv1, LocalConstraints[1], LocalConstraints[2], LocalConstraints[3],
                                   isubs1, i - 1, Prediction, nr);
  }
  for (int i = 1; i <= NLocalEquations; ++i) {
    AddNorm(1, LocalConstraints[1][i]);
    // The velocity residual enters its norm only when the tree solves for more than one right-hand
    // side.
    if (nr > 1) AddNorm(2, LocalConstraints[2][i]);
  }
}

// ---------------------------------------------------------------------------
// TSimCutJoint

TSimCutJoint::TSimCutJoint(model::TBasicElement* AParent) : TSimConstraint(AParent) {
  // Clearing the list at the start of a run lets a message shown in the previous run appear again.
  OnSimulationStarts = [this] { ResetReports(); };
  if (auto* link = dynamic_cast<model::TBiLinkElement*>(AParent))
    ConnectionTroughPoint = link->ExtConnectionPoint() != nullptr;
}

void TSimCutJoint::TakeDataAttachmentPoints(model::TBasicElement* Input) {
  auto* joint = dynamic_cast<model::TJoint*>(Input);
  model::TJointData* data = joint ? joint->JointData() : nullptr;
  if (!data) return;
  for (int i = 1; i <= 2; ++i)
    for (int k = 1; k <= 3; ++k) {
      const std::string text = data->GetAttachmentPoint(i, k);
      if (joint->GetAttachmentPoint(i, k) != text) joint->SetAttachmentPoint(i, k, text);
    }
}

bool TSimCutJoint::AutoDetectionWanted() const {
  auto* link = dynamic_cast<model::TBiLinkElement*>(Parent);
  return link && link->AutoDetection();
}

namespace {

// A turns global components into local ones, so its transpose turns p back before the origin R is
// added. ToLocal undoes this for a rotation matrix.
TVector3 ToGlobal(const TMatrix3& A, const TVector3& R, const TVector3& p) { return A.T_mul(p) + R; }
TVector3 ToLocal(const TMatrix3& A, const TVector3& R, const TVector3& g) { return A * (g - R); }

}  // namespace

// Evaluates the points from their texts and re-expresses each in its joint body's frame. The body
// indices and poses must be set beforehand, since they select the branch in carry.
void TSimCutJoint::ComputeAutoDetection() {
  auto* joint = dynamic_cast<model::TJoint*>(Parent);
  if (!joint || !joint->AutoDetection()) return;
  model::TBiLinkElement* source = joint->JointData() ? static_cast<model::TBiLinkElement*>(joint->JointData())
                                                     : static_cast<model::TBiLinkElement*>(joint);
  model::TZQCustomObject* O = joint->ElOwner();
  model::TIdentifierList* idents = O ? O->IdentifierList.get() : nullptr;
  const TMatrix3 Ob = O ? O->baseOrientation : TMatrix3(1.0);
  const TVector3 Op = O ? O->basePosition : TVector3(0.0);
  auto point = [&](int side) {
    TVector3 v(0.0);
    for (int k = 1; k <= 3; ++k) v._[k] = model::GetExpressionValue(idents, source->GetAttachmentPoint(side, k));
    return v;
  };
  // A point given in the frame of reference body Ref into the frame of the
  // joint's body B (number iB).
  auto carry = [&](TSimCustomBody* B, int iB, TSimCustomBody* Ref, const TVector3& q) {
    // The point stays as given when there is no reference body, when it already is the joint's
    // body, or when this side has no simulation body, as with the external body.
    if (!Ref || (B == Ref && iB != 0) || (!B && iB != 0)) return q;
    // Side on the base: the point goes to global axes and then into the model object's own base
    // frame, because base points are given relative to Op and Ob. Ob maps local to global, the
    // opposite sense of the body matrices.
    if (iB == 0) return TVector3(Ob.T_mul(ToGlobal(Ref->Ai0Body0, Ref->Ri0Body0, q) - Op));
    // B is not null from here on, as both cases of a null B have returned. A reference body other
    // than the base uses the current poses of both bodies.
    if (Ref->bodyIndex != 0)
      return ToLocal(B->GetAi0Body(), B->GetRi0Body(), ToGlobal(Ref->GetAi0Body(), Ref->GetRi0Body(), q));
    // The reference is the base, so q is first placed in global axes through the object's base
    // frame.
    return ToLocal(B->Ai0Body0, B->Ri0Body0, Ob * q + Op);
  };
  LocalPoints[2] = carry(SimBody2, ibody2, SimBodyRef2, point(2));
  LocalPoints[1] = carry(SimBody1, ibody1, SimBodyRef1, point(1));
  const TMatrix3 A1 = SimBody1 ? SimBody1->GetAi0Body() : TMatrix3(1.0);
  const TMatrix3 A2 = SimBody2 ? SimBody2->GetAi0Body() : TMatrix3(1.0);
  AijAdditional = A1 * A2.T();
}

TSimCutJoint::~TSimCutJoint() { FreeDeriv2(); }

void TSimCutJoint::FreeDeriv2() {
  FreeRealMatrix(LocalDeriv2, fDeriv2Rows, fDeriv2Cols);
  fDeriv2Rows = fDeriv2Cols = 0;
}

void TSimCutJoint::AllocDeriv2() {
  FreeDeriv2();
  // No second block is needed when both sides share a subsystem or side 2 is the base, which has
  // no coordinates.
  if (CompliantOnly || isubs1 == isubs2 || ibody2 == 0 || NMaxConstraints <= 0) return;
  fDeriv2Cols = std::max(SizeCount(isubs2), 1);
  AllocRealMatrix(LocalDeriv2, NMaxConstraints, fDeriv2Cols);
  fDeriv2Rows = NMaxConstraints;
}

void TSimCutJoint::BindInputBodies() {
  auto* link = dynamic_cast<model::TBiLinkElement*>(Parent);
  if (!link) return;
  // Read before the bodies are resolved, because without a simulation joint it falls back to
  // isubs1, which is passed to that step.
  const int own = isubsParent();
  // A joint to the external body counts its rows in its own subsystem.
  const bool external = link->Body2() == model::ExternalBody;
  // Stands before the early return below, so an external side 2 is marked even when body 1 was
  // supplied by the caller.
  if (external) {
    ibody2 = -1;
    isubs2 = own;
    SimBody2 = nullptr;
  }
  if (SimBody1 || SimBody2) return;
  SimBody1 = ResolveSimBody(link->Body1(), own, ibody1, isubs1);
  if (!external) SimBody2 = ResolveSimBody(link->Body2(), own, ibody2, isubs2);
}

void TSimCutJoint::Init() {
  // Bodies come first: RefreshExpressions reads their masses through RefreshCompliant, and the
  // allocations take their column counts from isubs1 and isubs2.
  BindInputBodies();
  RefreshExpressions(false);
  TSimConstraint::Init();
  ReactionGeometry.assign(size_t(std::max(NMaxConstraints, 0)), std::array<double, 6>{});
  if (!CompliantOnly) AllocDeriv2();
}

void TSimCutJoint::ReSetNConstraint(int NewNConstraint) {
  // An equal count keeps the arrays and their values. A changed coordinate count with the same
  // number of equations therefore has to go through SizesChanged.
  if (NewNConstraint == NMaxConstraints) return;
  ReactionGeometry.clear();
  FreeDeriv2();
  TSimConstraint::ReSetNConstraint(NewNConstraint);
  AllocDeriv2();
  ReactionGeometry.assign(size_t(std::max(NewNConstraint, 0)), std::array<double, 6>{});
}

void TSimCutJoint::SizesChanged() {
  FreeDeriv2();
  TSimConstraint::SizesChanged();
  AllocDeriv2();
}

void TSimCutJoint::RefreshExpressions(bool ForcesOnly) {
  TSimAppliedForce::RefreshExpressions(ForcesOnly);
  RefreshCompliant();
  // The input joint of the simulation joint (refreshed above already when
  // it is the element's own input element).
  if (fSimJoint && fSimJoint->jdata && (ForcesOnly || fSimJoint->jdata != Parent)) fSimJoint->jdata->Refresh();
}

void TSimCutJoint::SetSimJoint(TSimJoint* Value) {
  fSimJoint = Value;
  // The joint's own index is a fallback; its position in the subsystem's list, counted from 1,
  // replaces it when found, so the entry at i = 2 gives 3.
  JointIndex = Value ? Value->JointIndex : 0;
  if (Value) {
    if (TSimSubsystem* s = GetSimSubsystem(Value->jSubs))
      for (int i = 0; i < s->SimJointList.Count(); ++i)
        if (s->SimJointList.Get(i) == Value) JointIndex = i + 1;
  }
  // One auxiliary coordinate per degree of freedom of the simulation joint; detaching the joint
  // drops them all.
  NAuxiliary = Value ? Value->fsNDOF : 0;
  IndArray.assign(size_t(NAuxiliary), 0);
}

void TSimCutJoint::CalcConstraints(bool Prediction) {
  TSimConstraint::CalcConstraints(Prediction);
  if (LocalDeriv2 && !CompliantOnly)
    for (int i = 1; i <= fDeriv2Rows; ++i) std::fill_n(LocalDeriv2[i].data(), fDeriv2Cols, 0.0);
}

// With Compliant set and CalculationKind 0, the answer is true for a prediction and false
// otherwise; other kinds give true for both. CompliantOnly always gives true. The answer is also
// kept in ComputedCompliant.
bool TSimCutJoint::CurrentCompliant(bool Prediction) {
  bool c = CompliantOnly;
  // Only a time integration solves the joint as a constraint in its
  // corrector.
  if (!c && Compliant) c = CalculationKind != 0 || Prediction;
  ComputedCompliant = c;
  return c;
}

void TSimCutJoint::Compute() {
  // Passing true makes CurrentCompliant answer yes for this joint in a time integration as well.
  if (Compliant) CalcConstraints(true);
}

namespace {

// The mass (from its mass text) of the input body that Body is rigidly fixed
// to; 0 when it is fixed to nothing or to the global base.
double FixedInputMass(const model::TBody* Body) {
  const model::TBody* f = Body ? Body->IsFixedTo() : nullptr;
  if (!f || f == Body || f == model::Base0Body) return 0;
  model::TZQCustomObject* O = f->ElOwner();
  return model::GetExpressionValue(O ? O->IdentifierList.get() : nullptr, f->MassBody());
}

}  // namespace

void TSimCutJoint::RefreshCompliant() {
  // The joint's own point-point stiffness: the binding's values, else the
  // simulation joint's.
  const bool own = ppStiffness > 0;
  const double k = own ? ppStiffness : (fSimJoint ? fSimJoint->ppStiffness : 0.0);
  if (fSimJoint && k > 0) {
    cStiffness = k;
    // Damping comes from the same source as the stiffness, so the two are never mixed between
    // binding and simulation joint.
    cDamping = own ? ppDamping : fSimJoint->ppDamping;
    return;
  }
  // Masses set by the binding win; the input bodies are consulted only where none was given.
  double fixed1 = FixedMass1, fixed2 = FixedMass2;
  if (auto* link = dynamic_cast<model::TBiLinkElement*>(Parent)) {
    if (fixed1 <= 0) fixed1 = FixedInputMass(link->Body1());
    if (fixed2 <= 0 && link->Body2() != model::ExternalBody) fixed2 = FixedInputMass(link->Body2());
  }
  const double m2own = SimBody2 ? SimBody2->Mass() : 0.0;
  double m;
  // With side 1 on the base, only side 2 can supply the mass.
  if (ibody1 <= 0) {
    m = fixed2 > 0 ? fixed2 : m2own;
  } else {
    m = fixed1 > 0 ? fixed1 : (SimBody1 ? SimBody1->Mass() : 0.0);
    // The smaller mass sets the stiffness: 5 against 2 gives 2. Body 2's mass also steps in when
    // side 1 gave zero.
    if (ibody2 > 0 && (m > m2own || m == 0)) m = m2own;
  }
  // Chooses the stiffness at which mass m vibrates at fcFrequency, with fcBeta as damping ratio.
  // For m = 2, 1000 and 0.3, w is about 6283, the stiffness about 7.9e7 and the damping about
  // 7540.
  const double w = 2 * M_PI * fcFrequency;
  cStiffness = m * w * w;
  cDamping = 2 * fcBeta * std::sqrt(std::max(cStiffness * m, 0.0));
}

// Finds row multipliers whose combined reaction best reproduces the initial load, then divides
// them by the stiffness, so that the spring force at these offsets carries that load.
void TSimCutJoint::ComputeDG0() {
  const int N = std::min(NLocalEquations, 6);
  const int n = fsNDOF();
  const TTreeInfo* tree = Tree();
  const double t = tree ? tree->Time() : 0.0;
  // The fade lasts 150 periods, 0.15 for a frequency of 1000. A zero frequency gives T = 0, and
  // the test below then returns before T is used as a divisor.
  const double T = fcFrequency != 0 ? 150.0 / fcFrequency : 0.0;
  // Cleared before the early return, so offsets vanish once the fade is over instead of keeping
  // their last values.
  dg0.fill(0.0);
  if (t >= T || CompliantOnly || N <= 0 || cStiffness == 0) return;
  TVector3 M = Moment0;
  if (LoadAboutPoint()) {
    // nothing: the moment is taken about the joint point
  } else {
    // Moves the moment from body 2's origin to the global origin: r2 = (1,0,0) with force (0,10,0)
    // adds (0,0,10).
    const TVector3 r2 = SimBody2 ? SimBody2->GetRi0Body() : TVector3(0.0);
    M = M + r2.x(Force0);
  }
  const double W[6] = {Force0[1], Force0[2], Force0[3], M[1], M[2], M[3]};
  double G[6][6], b[6];
  VectRPtr rows[6];
  for (int i = 0; i < N; ++i) {
    const auto& Ri = ReactionGeometry[size_t(n + i)];
    double s = 0;
    for (int c = 0; c < 6; ++c) s += Ri[size_t(c)] * W[c];
    // Linear fade: with T = 0.15 and t = 0.05 two thirds of the offset remain.
    b[i] = s / cStiffness * (T - t) / T;
    for (int j = 0; j < N; ++j) {
      const auto& Rj = ReactionGeometry[size_t(n + j)];
      double g = 0;
      // Products of the reaction rows with each other form the matrix of the least-squares
      // equations; rows that depend on one another make it singular.
      for (int c = 0; c < 6; ++c) g += Ri[size_t(c)] * Rj[size_t(c)];
      G[i][j] = g;
    }
    rows[i] = VectRPtr(G[i]);
  }
  int ok = 1;
  // Solves in place: b enters as the projected load and leaves as the offsets.
  GaussJordanSolve(MatrRPtr(rows), VectRPtr(b), N, ok, 1e-10);
  for (int i = 0; i < N; ++i) dg0[size_t(i)] = b[i];
}

// Each of the first fsNDOF rows defines one auxiliary coordinate with coefficient one, so its
// correction follows directly from the row. The tree coordinates' corrections must already be in
// dx.
void TSimCutJoint::ComputeAuxiliary() {
  if (!fSimJoint) return;
  TSimSubsystem* sp = GetSimSubsystem(isubsParent());
  TSimSubsystem* s1 = GetSimSubsystem(isubs1);
  TSimSubsystem* s2 = GetSimSubsystem(isubs2);
  if (!sp) return;
  const int nr = beNRight();
  for (int i = 1; i <= fsNDOF(); ++i)
    for (int j = 1; j <= nr; ++j) {
      if (!sp->IntegrSet.dx[j]) continue;
      // For a residual of 0.1 and one Jacobian entry 2 with a correction of 0.03, d becomes -0.1 -
      // 0.06 = -0.16.
      double d = -LocalConstraints[j][i];
      if (LocalDeriv1 && s1 && s1->IntegrSet.dx[j])
        for (int k : IndexSet) d -= LocalDeriv1[i][k] * s1->IntegrSet.dx[j][k];
      if (LocalDeriv2 && s2 && s2->IntegrSet.dx[j])
        for (int k : IndexSet2) d -= LocalDeriv2[i][k] * s2->IntegrSet.dx[j][k];
      // sCoorIndex is the offset before the joint's first coordinate, so row 1 writes to
      // sCoorIndex + 1.
      sp->IntegrSet.dx[j][fSimJoint->sCoorIndex + i] = d;
    }
}

// Applies the same row relation to the predicted velocities, so the residuals and Jacobian rows
// should belong to the predicted state.
void TSimCutJoint::CorrectAuxiliaryVelocities() {
  if (!fSimJoint || !LocalConstraints[2]) return;
  TSimSubsystem* sp = GetSimSubsystem(isubsParent());
  TSimSubsystem* s1 = GetSimSubsystem(isubs1);
  TSimSubsystem* s2 = GetSimSubsystem(isubs2);
  if (!sp || !sp->IntegrSet.pred_[2]) return;
  for (int i = 1; i <= fsNDOF(); ++i) {
    double v = -LocalConstraints[2][i];
    if (LocalDeriv1 && s1 && s1->IntegrSet.pred_[2])
      for (int k : IndexSet) v -= LocalDeriv1[i][k] * s1->IntegrSet.pred_[2][k];
    if (LocalDeriv2 && s2 && s2->IntegrSet.pred_[2])
      for (int k : IndexSet2) v -= LocalDeriv2[i][k] * s2->IntegrSet.pred_[2][k];
    // Replaces the earlier prediction instead of adding a correction to it.
    sp->IntegrSet.pred_[2][fSimJoint->sCoorIndex + i] = v;
  }
}

}  // namespace zq::sim
