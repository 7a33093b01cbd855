/*
 * Implements the elements that act between two bodies, from finding the bodies to handing over
 * loads and Jacobian blocks. SetIndices turns the input bodies into simulation bodies with local
 * body and subsystem numbers, and nearly every later step depends on these. A refresh or the
 * automatic detection then fills LocalPoints, and ComputePositions carries them to global axes. A
 * derived force passes its result to AddForce and its J11 to StdAddJM2Bodies, which reach the
 * bodies only through the shared table SimBodyLoads. Body number 0 or below marks a side that
 * takes neither loads nor blocks.
 */
#include "sim/core/model/SimElements.h"

#include <algorithm>
#include <set>

#include "model/bodies/Body.h"
#include "model/elements/BiLinkElement.h"
#include "model/elements/DyxInp.h"
#include "model/elements/ExpressionValues.h"
#include "model/joints/Joint.h"
#include "model/object/ZQCustomObject.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Strings.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/ElementBodies.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;

TSimBodyLoads SimBodyLoads;
// Optional hook that names the body to be loaded in place of a given one. LoadedBody keeps the
// given body when the hook is empty or returns null.
std::function<TSimCustomBody*(TSimSubsystem&, TSimCustomBody&)> LoadedBodyOf;

TSimCustomBody* LoadedBody(TSimCustomBody* Body, int Isubs) {
  if (!Body || !LoadedBodyOf) return Body;
  TSimSubsystem* ss = GetSimSubsystem(Isubs);
  TSimCustomBody* b = ss ? LoadedBodyOf(*ss, *Body) : nullptr;
  return b ? b : Body;
}

namespace {

model::TBiLinkElement* BiLinkParent(model::TBasicElement* Parent) {
  return dynamic_cast<model::TBiLinkElement*>(Parent);
}

TTreeInfo* TreeOf(int s) {
  TSimSubsystem* ss = GetSimSubsystem(s);
  return ss ? ss->ssTreeInfo : nullptr;
}

// Global point of p given in the axes of body B.
TVector3 ToGlobal(const TSimCustomBody& B, const TVector3& p) { return B.GetAi0Body().T_mul(p).add(B.GetRi0Body()); }
// Body-B axes of a global point g.
TVector3 ToBody(const TSimCustomBody& B, const TVector3& g) { return B.GetAi0Body().mul(g.sub(B.GetRi0Body())); }

// Class names already reported, shared by all applied forces; the set is created at first use.
std::set<std::string>& ReportedWithoutComputing() {
  static std::set<std::string> s;
  return s;
}

}  // namespace

// ---------------------------------------------------------------- bi-link element

TSimBiLinkElement::TSimBiLinkElement(model::TBasicElement* AParent) : TSimBasicElement(AParent) {
  // -1 means that no point index is known yet.
  IndexPoints[1] = IndexPoints[2] = -1;
  // During construction this call reaches the version of this class, not an override in a derived
  // one.
  SetIndices();
  OnSingleStepEnd = nullptr;
  OnSimulationStarts = nullptr;
  OnSimulationEnd = nullptr;
  // This sets the flag again even if SetIndices cleared it for an External body 2. Enabled() still
  // gives false then, because SimBody2 is null.
  SetEnabled(true);
  SkipJacobian1 = SkipJacobian2 = false;
}

TSimCustomBody* TSimBiLinkElement::GetSimBody(model::TBody* Body, int& iBody, int& Isubs) const {
  return ResolveSimBody(Body, isubsParent, iBody, Isubs);
}

// On the early null return iBody and Isubs keep the caller's values. When the subsystem is not in
// the run they are already set, although the result is null.
TSimCustomBody* ResolveSimBody(model::TBody* Body, int Own, int& iBody, int& Isubs) {
  // The External body stands for a body outside the model: none here.
  if (!Body || Body == model::ExternalBody) return nullptr;
  if (Body == model::Base0Body) {
    iBody = 0;
    Isubs = Own;
  } else if (model::TZQCustomObject* owner = Body->ElOwner()) {
    // Bodies of nested objects are numbered within the top model, so both the local number and the
    // subsystem come from it.
    model::TZQCustomObject* top = owner->MainOwner() ? owner->MainOwner() : owner;
    auto* mbs = dynamic_cast<model::TZQMBSObject*>(top);
    iBody = mbs ? mbs->GetBodyLocalNumber(Body) : -1;
    Isubs = top->SimGlobalIndex();
  } else {
    iBody = 0;
    Isubs = 1;
  }
  TSimSubsystem* ss = GetSimSubsystem(Isubs);
  return ss ? ss->ArrayOfBody.GetItem(iBody) : nullptr;
}

void TSimBiLinkElement::SetIndices() {
  model::TBiLinkElement* p = BiLinkParent(Parent);
  if (!p) return;
  SimBody1 = GetSimBody(p->Body1(), ibody1, isubs1);
  if (p->Body2() == model::ExternalBody) {
    // The call is virtual, so on a force that is already constructed it also drops the loads.
    SetEnabled(false);
    ibody2 = -1;
    SimBody2 = nullptr;
  } else {
    SimBody2 = GetSimBody(p->Body2(), ibody2, isubs2);
  }
  // The body numbers of the reference bodies are not needed, so i is thrown away; s1 and s2 are
  // kept for the LoadedBody lookup below.
  int i = 0, s1 = 0, s2 = 0;
  SimBodyRef1 = GetSimBody(p->AutoDetectionRefBody1(), i, s1);
  SimBodyRef2 = GetSimBody(p->AutoDetectionRefBody2(), i, s2);
  // A force element on a flexible body's input body loads the flexible
  // body (its nodes); joints keep the body of the tree.
  if (p->Is<model::TJoint>()) return;
  // Replaces b only if it is the given own body; a reference to some other body stays with the
  // body of the tree.
  auto loaded = [](TSimCustomBody*& b, int isubs, TSimCustomBody* own) {
    if (b && b == own) b = LoadedBody(b, isubs);
  };
  // The original pointers are saved because the first two calls below may overwrite SimBody1 and
  // SimBody2. Compared with the new values, a reference to the same body would no longer match and
  // would stay on the unloaded one.
  TSimCustomBody* const body1 = SimBody1;
  TSimCustomBody* const body2 = SimBody2;
  loaded(SimBody1, isubs1, body1);
  loaded(SimBody2, isubs2, body2);
  // A reference body that is the element's own body stays the same body.
  loaded(SimBodyRef1, s1, body1);
  loaded(SimBodyRef2, s2, body2);
}

void TSimBiLinkElement::RefreshExpressions(bool ForcesOnly) {
  TSimBasicElement::RefreshExpressions(ForcesOnly);
  // A full refresh overwrites LocalPoints with the points of the input element; a forces-only
  // refresh leaves them as they are.
  if (!ForcesOnly) {
    if (model::TBiLinkElement* p = BiLinkParent(Parent)) {
      p->Refresh();
      LocalPoints[1] = p->GetPoints(1);
      LocalPoints[2] = p->GetPoints(2);
    }
  }
  // The flags are only raised here, never lowered. With isubs1 = 1 and isubs2 = 3, SkipJacobian1
  // becomes true. TSimAppliedForce::Init clears both, so a refresh has to follow it for them to
  // count.
  if (SimBodyLoads.IsTrain3D) {
    if (isubs2 > 1 && isubs1 == 1) SkipJacobian1 = true;
    if (isubs1 > 1 && isubs2 == 1) SkipJacobian2 = true;
  }
}

// Takes each point from its expressions in the axes of the reference body, goes through global
// axes and ends in the axes of the attached body. The bodies' current orientations and positions
// are used, so they have to be set before the call. Joints and elements without body 2 are left
// alone.
void TSimBiLinkElement::ComputeAutoDetection() {
  model::TBiLinkElement* p = BiLinkParent(Parent);
  if (!SimBody2 || !p || !p->AutoDetection() || p->Is<model::TJoint>()) return;
  model::TZQCustomObject* O = p->ElOwner();
  model::TIdentifierList* idents = O ? O->IdentifierList.get() : nullptr;
  auto point = [&](int side) {
    TVector3 v(0.0);
    for (int k = 1; k <= 3; ++k) v._[k] = model::GetExpressionValue(idents, p->GetAttachmentPoint(side, k));
    return v;
  };
  const TMatrix3 Ob = O ? O->baseOrientation : TMatrix3(1.0);
  const TVector3 Op = O ? O->basePosition : TVector3(0.0);
  // TO goes from the model's base frame to global axes and LO goes back. With no rotation and Op =
  // (1, 0, 0), TO turns (2, 0, 0) into (3, 0, 0) and LO returns (2, 0, 0).
  auto TO = [&](const TVector3& q) { return Ob.mul(q).add(Op); };
  auto LO = [&](const TVector3& g) { return Ob.T_mul(g.sub(Op)); };
  // If body 2 is its own reference and not body 0, its point is already in the right axes and is
  // not touched.
  if (SimBodyRef2 && (SimBody2 != SimBodyRef2 || ibody2 == 0)) {
    const TVector3 q = point(2);
    if (ibody2 == 0)
      LocalPoints[2] = LO(ToGlobal(*SimBodyRef2, q));
    else if (SimBodyRef2->bodyIndex == 0)
      LocalPoints[2] = ToBody(*SimBody2, TO(q));
    else
      LocalPoints[2] = ToBody(*SimBody2, ToGlobal(*SimBodyRef2, q));
  }
  const TVector3 q1 = point(1);
  // This value stands when body 1 is its own reference and not body 0.
  LocalPoints[1] = q1;
  if (SimBody1 && SimBodyRef1 && (SimBody1 != SimBodyRef1 || ibody1 == 0)) {
    if (ibody1 == 0 && SimBody1 == SimBodyRef1)
      LocalPoints[1] = TO(q1);
    else if (ibody1 == 0)
      LocalPoints[1] = ToGlobal(*SimBodyRef1, q1);
    else if (SimBodyRef1->bodyIndex == 0)
      LocalPoints[1] = ToBody(*SimBody1, TO(q1));
    else
      LocalPoints[1] = ToBody(*SimBody1, ToGlobal(*SimBodyRef1, q1));
  }
  // The input element counts its points from 0, this class from 1.
  p->nAttachmentPoints[0] = LocalPoints[1];
  p->nAttachmentPoints[1] = LocalPoints[2];
  // The callback reads LocalPoints when it is called, so the input element sees later changes too.
  p->GetPointFromSimulation = [this](int Index) { return GetSecondPoint(Index); };
}

double TSimBiLinkElement::LocalT() const {
  TTreeInfo* t = beTreeInfo();
  if (t) return t->Time();
  // Without a tree the time comes from the main object, and from ModelTime if there is none.
  return MainObject ? MainObject->GetMOTime() : ModelTime;
}

TTreeInfo* TSimBiLinkElement::beTreeInfo() const {
  // Body 1 decides whenever it is a real body: if its subsystem has no tree the result is null,
  // and body 2 is not tried.
  if (ibody1 > 0) return TreeOf(isubs1);
  if (ibody2 > 0) return TreeOf(isubs2);
  return nullptr;
}

model::TZQ3DPoint* TSimBiLinkElement::ConnectionPoint() const {
  model::TBiLinkElement* p = BiLinkParent(Parent);
  return p ? p->ExtConnectionPoint() : nullptr;
}

void TSimBiLinkElement::SetConnectionPoint(model::TZQ3DPoint* Value) {
  model::TBiLinkElement* p = BiLinkParent(Parent);
  if (!p || p->ExtConnectionPoint() == Value) return;
  p->SetExtConnectionPoint(Value);
  // A new connection point may change the bodies, so they are resolved again before the full
  // refresh reloads the attachment points.
  SetIndices();
  RefreshExpressions(false);
}

void TSimBiLinkElement::ComputePositions(bool FirstBody, bool SecondBody) {
  // Both orientations are updated whatever the flags say; the flags choose only which global
  // points are computed.
  if (SimBody1) A10 = SimBody1->GetAi0Body();
  if (SimBody2) A20 = SimBody2->GetAi0Body();
  if (FirstBody && SimBody1) SimBody1->GetBodyPoint(LocalPoints[1], GlobalPoints[1], IndexPoints[1], false);
  if (SecondBody && SimBody2) SimBody2->GetBodyPoint(LocalPoints[2], GlobalPoints[2], IndexPoints[2], false);
}

// ---------------------------------------------------------------- force

TSimForce::TSimForce(model::TBasicElement* AParent) : TSimBiLinkElement(AParent) {
  SetStiff(true);
  ShowInDisabledForcesList = true;
}

void TSimForce::SetEnabled(bool Value) {
  TSimBiLinkElement::SetEnabled(Value);
  // Enabled() is tested instead of Value, so switching on an element without body 2 clears its
  // loads as well.
  if (!Enabled()) SetNoForce();
}

// There is one store only; a second call replaces the first.
void TSimForce::StoreResults() {
  stForce = Force;
  stMoments = Moments;
}

void TSimForce::ReStoreResults() {
  Force = stForce;
  Moments = stMoments;
}

std::string TSimForce::ForceName() const {
  if (!Parent) return {};
  // The main owner is preferred, so the name of an element in a nested object is built from the
  // top model.
  model::TZQCustomObject* owner = Parent->MainOwner() ? Parent->MainOwner() : Parent->ElOwner();
  return owner ? owner->GetElementFullName(Parent, true) : Parent->Name();
}

void TSimForce::SetNoForce() {
  Force = TVector3(0.0);
  Moments[1] = Moments[2] = TVector3(0.0);
}

// ---------------------------------------------------------------- applied force

TSimAppliedForce::TSimAppliedForce(model::TBasicElement* AParent) : TSimForce(AParent) {
  AddJacobianMatrix = nullptr;
  ForceComputed = JA11Presented = true;
  JA12Presented = JA22Presented = false;
  PElement = nullptr;
}

void TSimAppliedForce::Init() {
  TSimBiLinkElement::Init();
  // Both blocks count again from here until a refresh raises a flag.
  SkipJacobian1 = SkipJacobian2 = false;
}

void TSimAppliedForce::SetEnabled(bool Value) {
  TSimForce::SetEnabled(Value);
  // SetNoForce has already run by now; clearing J11 here also covers a derived SetNoForce that
  // leaves the block alone.
  if (!Enabled())
    for (int i = 1; i <= 2; ++i)
      for (int j = 1; j <= 2; ++j) J11[i][j] = TMatrix3(0.0);
}

void TSimAppliedForce::SetNoForce() {
  TSimForce::SetNoForce();
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) J11[i][j] = J12[i][j] = TMatrix3(0.0);
}

void TSimAppliedForce::ResetWithoutComputingReports() { ReportedWithoutComputing().clear(); }

void TSimAppliedForce::AddForceWithoutComputing() {
  const std::string name = ClassName();
  // insert tells whether the name is new, so many forces of one class give a single message until
  // the set is reset.
  if (!ReportedWithoutComputing().insert(name).second) return;
  const std::string text = "AddForceWithoutComputing not defined for " + name;
  if (SimBodyLoads.ShowMessage) SimBodyLoads.ShowMessage(text);
}

void TSimAppliedForce::AddForce(const TVector3& Frc, const TVector3& Trq1, const TVector3& Trq2, const TVector3& Point1,
                                const TVector3& Point2, bool MomentPresented) {
  Points[1] = Point1;
  Points[2] = Point2;
  // A flexible body takes the load on the node of its point.
  auto flexible = [](const TSimCustomBody* b, int ibody) {
    // Without an AddPointLoad entry a flexible body is treated like any other and takes the load
    // through AddLoad.
    return ibody > 0 && b && SimBodyLoads.AddPointLoad && SimBodyLoads.IsFlexibleBody && SimBodyLoads.IsFlexibleBody(*b);
  };
  const bool flexible1 = flexible(SimBody1, ibody1), flexible2 = flexible(SimBody2, ibody2);
  const TVector3 none(0.0);
  if (flexible2) SimBodyLoads.AddPointLoad(*SimBody2, Frc, MomentPresented ? Trq2 : none, Point2, IndexPoints[2]);
  if (flexible1)
    SimBodyLoads.AddPointLoad(*SimBody1, Frc.mul(-1.0), MomentPresented ? Trq1 : none, Point1, IndexPoints[1]);
  // A flexible side is passed as body 0, which takes nothing, so its load is not applied twice.
  AddForceToBodies(SimBody1, flexible1 ? 0 : ibody1, SimBody2, flexible2 ? 0 : ibody2, Frc, Trq1, Trq2, Point1,
                   Point2, MomentPresented);
}

void TSimAppliedForce::AddForceToBodies(TSimCustomBody* Body1, int ibody1, TSimCustomBody* Body2, int ibody2,
                                        const TVector3& Frc, const TVector3& Trq1, const TVector3& Trq2,
                                        const TVector3& Point1, const TVector3& Point2, bool MomentPresented) {
  if (!SimBodyLoads.AddLoad) return;
  if (ibody2 > 0 && Body2) {
    // The force is turned into body axes before the cross product because the point is given
    // there. With aligned axes, Point2 = (1, 0, 0) and Frc = (0, 0, 10) give the moment (0, -10,
    // 0); body 1 with the same point gets (0, 10, 0).
    TVector3 m = Point2.x(Body2->GetAi0Body().mul(Frc));
    if (MomentPresented) m = m.add(Trq2);
    SimBodyLoads.AddLoad(*Body2, Frc, m, true, true);
  }
  if (ibody1 > 0 && Body1) {
    TVector3 m = Point1.x(Body1->GetAi0Body().mul(Frc)).mul(-1.0);
    if (MomentPresented) m = m.add(Trq1);
    SimBodyLoads.AddLoad(*Body1, Frc.mul(-1.0), m, true, true);
  }
}

void TSimAppliedForce::StdAddJM2Bodies() {
  AddJacobianToBodies(SimBody1, ibody1, isubs1, SkipJacobian1, SimBody2, ibody2, isubs2, SkipJacobian2, J11, J12);
}

void TSimAppliedForce::AddJacobianToBodies(TSimCustomBody* Body1, int ibody1, int isubs1, bool Skip1,
                                           TSimCustomBody* Body2, int ibody2, int isubs2, bool Skip2,
                                           const TJacobiBlock& J11, TJacobiBlock& J12) {
  auto flexible = [](const TSimCustomBody* b) {
    return b && SimBodyLoads.IsFlexibleBody && SimBodyLoads.IsFlexibleBody(*b);
  };
  auto put = [](TSimCustomBody* b, int index, int isubs, const TJacobiBlock& block) {
    if (b && SimBodyLoads.SetBodyJacobianBlock) SimBodyLoads.SetBodyJacobianBlock(*b, index, isubs, block);
  };
  // Both diagonal entries take the same J11, each unless its side is a base, skipped or flexible
  // body.
  if (ibody1 > 0 && !Skip1 && !flexible(Body1)) put(Body1, ibody1, isubs1, J11);
  if (ibody2 > 0 && !Skip2 && !flexible(Body2)) put(Body2, ibody2, isubs2, J11);
  // J12 is filled even if no coupling block is stored below, so the caller can rely on it after
  // the call.
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) J12[i][j] = J11[i][j].mul(-1.0);
  // Coupling needs two real bodies, so one skipped or flexible side drops both entries. For a J11
  // entry of 100, each body gets 100 on its diagonal and -100 in its entry for the other body.
  if (ibody1 > 0 && ibody2 > 0 && !SimBodyLoads.BlockDiagonalJacobian && !Skip1 && !Skip2 && !flexible(Body1) &&
      !flexible(Body2)) {
    put(Body2, ibody1, isubs1, J12);
    put(Body1, ibody2, isubs2, J12);
  }
}

int TSimAppliedForce::LowerCoordinate() const {
  int result = 0;
  auto scan = [&](const TSimCustomBody* b, int ibody, int isubs) {
    if (ibody <= 0 || !b) return;
    TSimSubsystem* ss = GetSimSubsystem(isubs);
    // SizeShift turns subsystem coordinate numbers into global ones: coordinates 1 to 3 with a
    // shift of 6 become 7 to 9, so this method gives 9 and UpperCoordinate gives 7.
    const int shift = ss ? ss->SizeShift : 0;
    for (int c : b->CoordArray) result = std::max(result, c + shift);
  };
  scan(SimBody1, ibody1, isubs1);
  scan(SimBody2, ibody2, isubs2);
  return result;
}

int TSimAppliedForce::UpperCoordinate() const {
  // The start value has to exceed every real coordinate number, or the minimum would be wrong.
  int result = 10000000;
  auto scan = [&](const TSimCustomBody* b, int ibody, int isubs) {
    if (ibody <= 0 || !b) return;
    TSimSubsystem* ss = GetSimSubsystem(isubs);
    const int shift = ss ? ss->SizeShift : 0;
    for (int c : b->CoordArray) result = std::min(result, c + shift);
  };
  scan(SimBody1, ibody1, isubs1);
  scan(SimBody2, ibody2, isubs2);
  return result;
}

bool TSimAppliedForce::SteadySticking() const {
  // The state lives in the input element, so simulation elements with the same parent share it;
  // without a two-body parent it reads as false and setting it does nothing.
  model::TBiLinkElement* p = BiLinkParent(Parent);
  return p ? p->SteadySticking : false;
}

void TSimAppliedForce::SetSteadySticking(bool Value) {
  if (model::TBiLinkElement* p = BiLinkParent(Parent)) p->SteadySticking = Value;
}

}  // namespace zq::sim
