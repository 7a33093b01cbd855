// The references of contact data into the model: the graphic objects used
// as polygonal Z-surfaces and the curves that point-curve and cylinder
// contacts name.

#include "model/object/ModelContacts.h"

#include <unordered_map>
#include <unordered_set>

#include "model/elements/SpaceCurve.h"
#include "model/forces/ContactOther.h"
#include "model/forces/ContactPlane.h"
#include "model/forces/ContactPoints.h"
#include "model/forces/ContactZSurface.h"
#include "model/object/ZQMBSObject.h"

namespace zq::model {

namespace {

// The high half of a Z-surface contact's graphic-object code; above every
// element number and the contact-surface tag of bodies.
constexpr int64_t ZContactTag = int64_t(0x7FFFFFFE) << 32;

// The step through uint32_t stops a negative handle from sign-extending over the tag: handle 5
// gives 0x7FFFFFFE00000005 and -1 gives 0x7FFFFFFEFFFFFFFF.
int64_t ZContactCode(int32_t Handle) { return ZContactTag | int64_t(uint32_t(Handle)); }

// The surface description of a contact of a Z-surface kind whose surface is
// a polygonal graphic object; null for any other contact.
TZSurfaceFunction* PolygonalSurface(TContFrc* C) {
  const int32_t kind = C->ElementType();
  if (kind != ckZPoints && kind != ckZSphere && kind != ckZCircle) return nullptr;
  TZSurfaceFunction* s = ZSurfaceOf(C->CFrcData());
  return s && s->FunctionDescription() == fdPolyGO ? s : nullptr;
}

// The index lives in one of two data classes; contact data of any other class is left unchanged.
void SetIndex(TContFrc* C, int32_t Index) {
  if (auto* z = dynamic_cast<TZContact*>(C->CFrcData()))
    z->SetPolyGOIndex(Index);
  else if (auto* p = dynamic_cast<TContZPoints*>(C->CFrcData()))
    p->SetPolyGOIndex(Index);
}

// The curve references of a contact's data, by side: 0 the point-curve
// curve, 1 the cylinder-circle axis, 2 its radii curve, 3 the axis of a
// points-cylinder contact.
constexpr int32_t CurveSides = 4;
// Hands out the address of the member, so that callers can both compare and overwrite the
// reference. Null means the contact's data has no curve on that side; cylinder-circle data answers
// to sides 1 and 2.
TZQCurve** CurveSlot(TContFrc* C, int32_t Side) {
  TBasicElement* data = C->CFrcData();
  switch (Side) {
    case 0:
      if (auto* p = dynamic_cast<TContPointCurve*>(data)) return &p->Curve;
      break;
    case 1:
      if (auto* c = dynamic_cast<TContCylinderCircle*>(data)) return &c->AxisCurve;
      break;
    case 2:
      if (auto* c = dynamic_cast<TContCylinderCircle*>(data)) return &c->RadiiCurve;
      break;
    case 3:
      if (auto* p = dynamic_cast<TContPointsCylinder*>(data)) return &p->AxisCurve;
      break;
    default: break;
  }
  return nullptr;
}

// An empty slot matches nothing, not even a null Curve.
bool SameCurve(const TZQCurve* Slot, const TObject* Curve) {
  return Slot && static_cast<const TObject*>(Slot) == Curve;
}

// Side 2 with handle 7 gives 0x200000007. The high half stays below CurveSides, so IsContactGOCode
// rejects these codes.
int64_t CurveCode(int32_t Side, int32_t Handle) { return (int64_t(Side) << 32) | int64_t(uint32_t(Handle)); }

}  // namespace

// ---------------------------------------------------------------- queries

bool TZQMBSObject::ThereArePolyAsZSurfaces() {
  for (TContFrc* c : CFrcList)
    if (PolygonalSurface(c)) return true;
  return false;
}

// Lists each graphic object once, in the order in which contacts first refer to it; the linear
// IndexOf search drops duplicates. Contacts with a negative index have no object and are skipped.
std::unique_ptr<TListOf<TModelGraphicObject>> TZQMBSObject::GetPolyAsZSurfaceList() {
  auto list = std::make_unique<TListOf<TModelGraphicObject>>();
  for (TContFrc* c : CFrcList) {
    TZSurfaceFunction* s = PolygonalSurface(c);
    if (!s || s->PolyGOIndex() < 0) continue;
    TModelGraphicObject* go = GOList.GetItem(s->PolyGOIndex());
    if (go && list->IndexOf(go) < 0) list->Add(go);
  }
  return list;
}

// ---------------------------------------------------------------- graphic objects

void ContactsOnDestroyGO(TZQMBSObject& Model, int32_t Index) {
  if (Index < 0) return;
  // Indices follow positions in the graphic-object list, so those above the removed one close up:
  // with Index 2, a stored 2 becomes -1, 5 becomes 4 and 1 stays.
  for (TContFrc* c : Model.CFrcList) {
    TZSurfaceFunction* s = PolygonalSurface(c);
    if (!s) continue;
    if (s->PolyGOIndex() == Index)
      SetIndex(c, -1);
    else if (s->PolyGOIndex() > Index)
      SetIndex(c, s->PolyGOIndex() - 1);
  }
}

bool IsContactGOCode(int64_t Code) { return (Code & ~0xFFFFFFFFll) == ZContactTag; }

// Has to run before ContactsOnDestroyGO, which sets the matching references to -1 and leaves
// nothing to find. Codes are appended, so entries already in hArray are kept.
void ContactGOConnectionHandles(TZQMBSObject& Model, int32_t Index, std::vector<int64_t>& hArray) {
  if (Index < 0) return;
  for (TContFrc* c : Model.CFrcList)
    if (TZSurfaceFunction* s = PolygonalSurface(c); s && s->PolyGOIndex() == Index)
      hArray.push_back(ZContactCode(c->Handle()));
}

void RestoreContactGOConnections(TZQMBSObject& Model, int32_t Index, const std::vector<int64_t>& hArray) {
  if (Index < 0) return;
  // Codes with another tag are ignored, so hArray may also carry other kinds of connection.
  std::unordered_set<int32_t> recorded;
  for (int64_t code : hArray)
    if (IsContactGOCode(code)) recorded.insert(int32_t(uint32_t(code & 0xFFFFFFFFll)));
  for (TContFrc* c : Model.CFrcList) {
    TZSurfaceFunction* s = PolygonalSurface(c);
    if (!s) continue;
    // Reverses the shift of ContactsOnDestroyGO: with Index 2, a stored 4 becomes 5, and a
    // recorded contact at -1 gets 2 back. An unrecorded contact at -1 keeps it.
    if (s->PolyGOIndex() >= Index)
      SetIndex(c, s->PolyGOIndex() + 1);
    else if (recorded.count(c->Handle()))
      SetIndex(c, Index);
  }
}

// ---------------------------------------------------------------- curves

void ContactsOnDeleteCurve(TZQMBSObject& Model, const TObject* Curve) {
  if (!Curve) return;
  // Every side is tried without stopping at a match, because a cylinder-circle contact can name
  // one curve as both axis and radii. A reference left behind would dangle once the curve is
  // freed.
  for (TContFrc* c : Model.CFrcList)
    for (int32_t side = 0; side < CurveSides; ++side)
      if (TZQCurve** slot = CurveSlot(c, side); slot && SameCurve(*slot, Curve)) *slot = nullptr;
}

// Writes one code per matching side, so a contact that names the curve twice yields two codes. It
// must run before ContactsOnDeleteCurve clears the slots.
void ContactCurveHandles(TZQMBSObject& Model, const TObject* Curve, std::vector<int64_t>& hArray) {
  if (!Curve) return;
  for (TContFrc* c : Model.CFrcList)
    for (int32_t side = 0; side < CurveSides; ++side)
      if (TZQCurve** slot = CurveSlot(c, side); slot && SameCurve(*slot, Curve)) hArray.push_back(CurveCode(side, c->Handle()));
}

void RestoreContactCurves(TZQMBSObject& Model, TObject* Curve, const std::vector<int64_t>& hArray) {
  // A null or an object of another class ends the call with the contacts unchanged.
  auto* curve = dynamic_cast<TZQCurve*>(Curve);
  if (!curve) return;
  std::unordered_map<int32_t, std::vector<int32_t>> sides;
  for (int64_t code : hArray) {
    const int32_t side = int32_t(code >> 32);
    // The range check drops foreign codes, such as graphic-object ones with 0x7FFFFFFE in the high
    // half.
    if (side >= 0 && side < CurveSides) sides[int32_t(uint32_t(code & 0xFFFFFFFFll))].push_back(side);
  }
  for (TContFrc* c : Model.CFrcList) {
    auto it = sides.find(c->Handle());
    if (it == sides.end()) continue;
    // A side that the contact's present data does not offer is skipped.
    for (int32_t side : it->second)
      if (TZQCurve** slot = CurveSlot(c, side)) *slot = curve;
  }
}

}  // namespace zq::model
