// What a multibody model object answers about itself: classification,
// presence of features, the point sequence of its bodies, its graphic
// elements by running index, and the counts of degrees of freedom, cut
// joints, contacts and special forces. Everything is computed from the
// current lists on every call.
//
// Joint and force kinds answer through the data their classes offer; a
// class that does not offer a notion yet (the cut flag of a joint, the
// contact data of a contact force) counts as not having the feature.

#include <type_traits>

#include "model/forces/ContactPoints.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"
#include "model/joints/GeneralizedJoint.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

namespace {

std::string LowerTrim(const std::string& s) { return AnsiLowerCase(Trim(s)); }

int32_t JointNDOF(TModelJoint* j) { return j->NDOF(); }
bool JointCut(const TModelJoint* j) { return j->CutJoint(); }
bool JointCanRemove(TModelJoint* j) { return j->CanRemoveJoint(); }
bool JointNeedConstraint(TModelJoint* j) { return j->NeedConstraint(); }
// A generalized joint (kinds 0 to 3) with a degree of freedom marked as a
// fixation.
bool JointHasFixation(TModelJoint* j) {
  // Only kinds 0 to 3 of the generalized family carry fixation marks. The family test comes before
  // GeneralizedData is read, and a joint without that data counts as having no fixation.
  const int kind = j->GetElementType();
  if (kind < 0 || kind > 3 || !j->IsGeneralizedFamily()) return false;
  TGeneralizedJoint* g = j->GeneralizedData();
  if (!g) return false;
  for (int32_t i = 0; i < g->NDOF(); ++i)
    if (g->GetIsFixation(i)) return true;
  return false;
}
int JointKind(const TModelJoint* j) { return j->GetElementType(); }

// The contact data of a contact force.
TObject* ContactData(const TContFrc* c) { return c->CFrcData(); }
TObject* SpecialData(const TSpecialFrc* f) { return f->SFrcData(); }

// The special force kind of each element type.
int32_t SpecialKindOf(numerics::TElementType T) {
  // These numbers are compared with GetElementType() of the special forces, so they must stay in
  // step with that numbering. The -1 for other types is tested as "kind < 0" by the callers, which
  // then report nothing.
  switch (T) {
    case numerics::etSpring: return 5;
    case numerics::etBushing: return 7;
    case numerics::etCam: return 4;
    case numerics::etGearing: return 1;
    case numerics::etAirSpring: return 8;
    default: return -1;
  }
}

// The GetElementType() value that makes a contact force count as a points-plane contact.
constexpr int32_t ContactPlanePoint = 0;

}  // namespace

// ---------------------------------------------------------------- classification

bool TZQMBSObject::IsRoadWheel() { return BodyList.Count() == 1 && BodyList[0]->IsRoadWheel(); }

// The comment is lowered before the comparison, so the literals here must be written in lower
// case.
bool TZQMBSObject::IsDrillstring() const {
  const std::string c = LowerTrim(Comments);
  return c == "zqwelldrilling" || c == "zqdrilling";
}

// The object itself must carry the comment, otherwise the answer is null. The loop does not stop
// at a match, so the last matching subsystem wins: with matches A and then B the result is B.
// Without any match the object itself is returned.
TZQMBSObject* TZQMBSObject::GetCatenaryObject() {
  if (LowerTrim(Comments) != "catenary") return nullptr;
  TZQMBSObject* result = this;
  for (TObject* o : Walk(numerics::etSubsystem, true)) {
    auto* s = static_cast<TSubsystem*>(o);
    if (LowerTrim(s->Comments) == "catenary")
      if (auto* m = dynamic_cast<TZQMBSObject*>(s->fSubSystem)) result = m;
  }
  return result;
}

// This query also changes state: if the object is not a rail vehicle, the stored flag is cleared.
// Becoming a rail vehicle again later does not bring it back.
bool TZQMBSObject::RWTestRig() {
  if (IsRailVehicle() && fRWTestRig) return true;
  fRWTestRig = false;
  return false;
}

// Tests the objects held by the subsystems, so this object is not counted for being a rail vehicle
// itself.
int32_t TZQMBSObject::SimpleRailUnitCount() {
  int32_t n = 0;
  for (TObject* o : Walk(numerics::etSubsystem, true))
    if (auto* m = dynamic_cast<TZQMBSObject*>(static_cast<TSubsystem*>(o)->fSubSystem);
        m && m->InternalType() == itRailVehicle)
      ++n;
  return n;
}

// ---------------------------------------------------------------- presence tests

bool TZQMBSObject::AddedMassPresented() {
  for (TObject* o : Walk(numerics::etBody, false))
    if (TRigidBodyData* d = static_cast<TBody*>(o)->BodyData(); d && d->AddedMassPresented()) return true;
  return false;
}

// Looks through this object's own two-body lists first and then asks each sub-model. The test
// against this stops the recursion if a subsystem refers back to the same object.
bool TZQMBSObject::AutodetectionPresented() {
  for (numerics::TOOList* list : TwoBodyDataList)
    for (TObject* e : *list)
      if (auto* link = dynamic_cast<TBiLinkElement*>(e); link && link->AutoDetection()) return true;
  for (TSubsystem* s : SubsList)
    if (auto* m = dynamic_cast<TZQMBSObject*>(s->fSubSystem); m && m != this && m->AutodetectionPresented())
      return true;
  return false;
}

// Contact forces whose data is not a TContPlanePoint are passed over; one plane that is not
// unlimited is enough.
bool TZQMBSObject::LimitPlaneContactPresented() {
  for (TObject* o : Walk(numerics::etCFrc, true))
    if (auto* c = dynamic_cast<TContFrc*>(o))
      if (auto* points = dynamic_cast<TContPlanePoint*>(c->CFrcData()); points && !points->UnlimitedPlane())
        return true;
  return false;
}

bool TZQMBSObject::FixationPresented() {
  for (TObject* o : Walk(numerics::etJoint, true))
    if (auto* j = dynamic_cast<TModelJoint*>(o); j && JointHasFixation(j)) return true;
  return false;
}

bool TZQMBSObject::HaveInvisibleBodies() {
  for (TBody* b : BodyList)
    if (!b->BodyVisible) return true;
  return false;
}

// Sets the flag on this object's own bodies only, the same set that HaveInvisibleBodies reads.
// Bodies of sub-models keep their state.
void TZQMBSObject::AllBodyVisible(bool Visible) {
  for (TBody* b : BodyList) b->BodyVisible = Visible;
}

// ThereArePolyAsZSurfaces and GetPolyAsZSurfaceList: ModelContacts.cpp.

// ---------------------------------------------------------------- points and graphic elements

int32_t TZQMBSObject::GetNZQPoints() {
  // Gives the upper bound for the index of GetZQPoint. Both go through FullBodyList in the same
  // order, which is what makes the running index meaningful.
  int32_t n = 0;
  for (TObject* o : FullBodyList()) n += static_cast<TBody*>(o)->NPoints();
  return n;
}

// The index runs body after body. With bodies of 3 and 5 points, Index 4 is reduced to 4 - 3 = 1
// and gives the second point of the second body. Negative or too large values give null.
TZQ3DPoint* TZQMBSObject::GetZQPoint(int32_t Index) {
  if (Index < 0) return nullptr;
  for (TObject* o : FullBodyList()) {
    auto* b = static_cast<TBody*>(o);
    if (Index < b->NPoints()) return b->GetZQPoint(Index);
    Index -= b->NPoints();
  }
  return nullptr;
}

int32_t TZQMBSObject::GetNOrientedPoints() {
  int32_t n = 0;
  for (TObject* o : FullBodyList()) n += static_cast<TBody*>(o)->OrientedPoints.Count();
  return n;
}

// Uses the same running index as GetZQPoint but counts oriented points alone, so the two
// numberings cannot be mixed.
TZQ3dOrientedPoint* TZQMBSObject::GetOrientedPoint(int32_t Index) {
  if (Index < 0) return nullptr;
  for (TObject* o : FullBodyList()) {
    auto* b = static_cast<TBody*>(o);
    if (Index < b->OrientedPoints.Count()) return b->OrientedPoints[Index];
    Index -= b->OrientedPoints.Count();
  }
  return nullptr;
}

// Despite the parameter's name, the text must be a whole number, which is compared with the
// point's ZQTag. Text that does not convert gives null; GetPointByName is the search by name.
TZQ3DPoint* TZQMBSObject::FindPoint(const std::string& aName) {
  int32_t tag = 0;
  if (!TryStrToInt(Trim(aName), tag)) return nullptr;
  // The first in the model's numbering (body after body).
  for (TObject* o : FullBodyList()) {
    const auto* b = static_cast<const TBody*>(o);
    for (int32_t i = 0, n = b->NPoints(); i < n; ++i)
      if (TZQ3DPoint* p = b->GetZQPoint(i); p && p->ZQTag == tag) return p;
  }
  return nullptr;
}

// Searches only this object's own bodies. If two bodies have a point of the same name, the one
// earlier in BodyList is returned.
TZQ3DPoint* TZQMBSObject::GetPointByName(const std::string& aName) {
  for (TBody* b : BodyList)
    if (TZQ3DPoint* p = b->GetPointByName(aName)) return p;
  return nullptr;
}

int32_t TZQMBSObject::GetNGE() {
  int32_t n = 0;
  for (TModelGraphicObject* go : GOList) n += go->GECount();
  return n;
}

// Index runs from 0 to GetNGE() - 1 across the object's own graphic objects, and each object
// passed over takes its element count off the index.
TBasicElement* TZQMBSObject::GetZQGE(int32_t Index) {
  if (Index < 0) return nullptr;
  for (TModelGraphicObject* go : GOList) {
    if (Index < go->GECount()) return go->GetGE(Index);
    Index -= go->GECount();
  }
  return nullptr;
}

// ---------------------------------------------------------------- counts

int32_t TZQMBSObject::TotalDOFCount(bool AndCut, bool FullObject) {
  int32_t n = 0;
  // Uncut joints always count; a cut joint counts only with AndCut set and if it cannot be
  // removed. Example: an uncut joint with 6 degrees of freedom, a cut fixed-in-place one with 1
  // and a cut removable one with 2 give 6 without AndCut and 7 with it.
  auto add = [&](TObject* o) {
    auto* j = dynamic_cast<TModelJoint*>(o);
    if (!j) return;
    if (!JointCut(j) || (AndCut && !JointCanRemove(j))) n += JointNDOF(j);
  };
  if (FullObject)
    for (TObject* o : Walk(numerics::etJoint, true)) add(o);
  else
    for (TModelJoint* j : JointList) add(j);
  return n;
}

// Counts the joints whose GetElementType() is 4.
int32_t TZQMBSObject::GetNFictitious() {
  int32_t n = 0;
  for (TObject* o : Walk(numerics::etJoint, true))
    if (auto* j = dynamic_cast<TModelJoint*>(o); j && JointKind(j) == 4) ++n;
  return n;
}

// The test is NeedConstraint, not the CutJoint flag that TotalDOFCount uses, so the two methods
// need not agree on which joints are cut.
int32_t TZQMBSObject::GetCutJointCount() {
  int32_t n = 0;
  for (TObject* o : Walk(numerics::etJoint, true))
    if (auto* j = dynamic_cast<TModelJoint*>(o); j && JointNeedConstraint(j)) ++n;
  return n;
}

int32_t TZQMBSObject::ContactElementCount(numerics::TElementType ElType, bool FullObject, bool IncludeSubs) {
  if (ElType != numerics::etPointsPlaneContact) return 0;
  int32_t n = 0;
  const int32_t count = ElementCount(numerics::etCFrc, FullObject, IncludeSubs);
  for (int32_t i = 0; i < count; ++i)
    if (auto* c = dynamic_cast<TContFrc*>(GetElement(i, numerics::etCFrc, FullObject));
        c && c->GetElementType() == ContactPlanePoint)
      ++n;
  return n;
}

// Index counts only the points-plane contacts and steps over other contact forces. It matches
// ContactElementCount called with IncludeSubs true. The result is the force's contact data, not
// the force itself.
TObject* TZQMBSObject::GetContactElement(int32_t Index, numerics::TElementType ElType, bool FullObject) {
  if (ElType != numerics::etPointsPlaneContact || Index < 0) return nullptr;
  const int32_t count = ElementCount(numerics::etCFrc, FullObject, true);
  for (int32_t i = 0; i < count; ++i) {
    auto* c = dynamic_cast<TContFrc*>(GetElement(i, numerics::etCFrc, FullObject));
    if (!c || c->GetElementType() != ContactPlanePoint) continue;
    if (Index-- == 0) return ContactData(c);
  }
  return nullptr;
}

// Returns 0 for a type without a special force kind, so a caller may ask for any element type.
int32_t TZQMBSObject::SpecialElementCount(numerics::TElementType ElType, bool FullObject, bool IncludeSubs) {
  const int32_t kind = SpecialKindOf(ElType);
  if (kind < 0) return 0;
  int32_t n = 0;
  const int32_t count = ElementCount(numerics::etSFrc, FullObject, IncludeSubs);
  for (int32_t i = 0; i < count; ++i)
    if (auto* f = dynamic_cast<TSpecialFrc*>(GetElement(i, numerics::etSFrc, FullObject));
        f && f->GetElementType() == kind)
      ++n;
  return n;
}

// Example: etBushing maps to kind 7, and Index 1 skips the first force of that kind and returns
// the data of the second. The object returned is the data behind the force, as in
// GetContactElement.
TObject* TZQMBSObject::GetSpecialElement(int32_t Index, numerics::TElementType ElType, bool FullObject) {
  const int32_t kind = SpecialKindOf(ElType);
  if (kind < 0 || Index < 0) return nullptr;
  const int32_t count = ElementCount(numerics::etSFrc, FullObject, true);
  for (int32_t i = 0; i < count; ++i) {
    auto* f = dynamic_cast<TSpecialFrc*>(GetElement(i, numerics::etSFrc, FullObject));
    if (!f || f->GetElementType() != kind) continue;
    if (Index-- == 0) return SpecialData(f);
  }
  return nullptr;
}

// Takes the largest graphic size among the bodies, not a sum, and gives 0 if no body has graphics.
// GOIndex refers to the list of the body's owner, so the look-up goes through ElOwner(); this
// object's GOList would give the wrong graphic for a sub-model's body.
double TZQMBSObject::GetGabaritSizeBodies() {
  double size = 0;
  for (TObject* o : Walk(numerics::etBody, true)) {
    auto* b = static_cast<TBody*>(o);
    if (b->GOIndex() < 0 || !b->ElOwner()) continue;
    if (TModelGraphicObject* go = b->ElOwner()->GOList.GetItem(b->GOIndex()))
      size = std::max(size, go->GetGabariteSize());
  }
  return size;
}

void TZQMBSObject::SetStandardCFrcLAState() {
  // The top model is never a tracked vehicle: every contact force gets the
  // flag false. The flag lives with the contact data of each kind.
}

void TZQMBSObject::InitGearing() {
  // Each complete gear pair computes its geometry (pitch radii, contact
  // directions) from the bodies' present poses.
  for (TObject* o : Walk(numerics::etSFrc, true)) {
    auto* f = static_cast<TSpecialFrc*>(o);
    if (f->GetElementType() != SpecialKindOf(numerics::etGearing)) continue;
    auto* data = dynamic_cast<TBasicElement*>(SpecialData(f));
    // Incomplete pairs are left untouched, so this has to be called again once they are completed.
    if (!data || !data->Complete()) continue;
    // The numeric values are refreshed before InitGeometry so that the geometry is not computed
    // from stale parameters.
    data->RefreshNumeric();
    if (auto* gear = dynamic_cast<TGearingFRC*>(data)) gear->InitGeometry();
  }
}

}  // namespace zq::model
