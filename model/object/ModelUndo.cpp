// Deletion of elements and the references between them: detaching a body
// or a graphic object before it goes, recording what was attached as coded
// handles so that an undo can attach it again, re-linking after a sub-model
// was replaced, identifier scans with their undo records and the undo
// position queries.
//
// The codes are 64-bit: the side or element number sits above the 32 bits
// of the handle, so every handle decodes exactly however long the session
// has been counting handles.

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "base/LocalisedStrings.h"
#include "model/elements/DyxInp.h"
#include "model/forces/AppliedForce.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/object/ModelContacts.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

using numerics::TElementType;

// ---------------------------------------------------------------- codes

namespace {
// The high half of a contact-surface code (above every element number).
constexpr int64_t ContactTag = int64_t(0x7FFFFFFF) << 32;
}  // namespace

// The cast to unsigned stops a negative handle from spreading its sign bits over the side. Side 2
// with handle 7 gives 2 * 4294967296 + 7 = 8589934599; side 0 with handle -1 gives 4294967295,
// which decodes to -1 again.
int64_t BodyConnectionCode(int32_t Side, int32_t Handle) {
  return (int64_t(Side) << 32) | int64_t(uint32_t(Handle));
}

void DecodeBodyConnection(int64_t Code, int32_t& Side, int32_t& Handle) {
  Side = int32_t(Code >> 32);
  Handle = int32_t(uint32_t(Code & 0xFFFFFFFFll));
}

// Four ranges keep the kinds apart. For handle 5 a plain entry is 5, element 0 gives 4294967301, a
// contact surface carries ContactTag in the high half, and automatic inertia gives -6. The element
// number is raised by one so that element 0 differs from a plain entry.
int64_t GOConnectionCode(int32_t Handle, int32_t ElementIndex, bool AutoInertia) {
  const int64_t h = int64_t(uint32_t(Handle));
  // Taking one more than the handle away makes the code negative even for handle 0, which becomes
  // -1. This case is tested first, so an element index passed along with the flag is not stored.
  if (AutoInertia) return -1 - h;
  if (ElementIndex == GOContactSurface) return ContactTag | h;
  return ElementIndex >= 0 ? (int64_t(ElementIndex + 1) << 32) | h : h;
}

// The sign has to be tested before the halves are split, since a negative code does not hold the
// handle in its low half: -6 gives -1 - (-6) = 5. A high half of 0 becomes element -1, which means
// a plain entry.
void DecodeGOConnection(int64_t Code, int32_t& Handle, int32_t& ElementIndex, bool& AutoInertia) {
  AutoInertia = Code < 0;
  if (AutoInertia) {
    Handle = int32_t(uint32_t(-1 - Code));
    ElementIndex = -1;
    return;
  }
  Handle = int32_t(uint32_t(Code & 0xFFFFFFFFll));
  ElementIndex = (Code & ~0xFFFFFFFFll) == ContactTag ? GOContactSurface : int32_t(Code >> 32) - 1;
}

// ---------------------------------------------------------------- graphic object references

void TModelGraphicObject::RemoveGOReference(int32_t Index) {
  // Adapts the element references to a list from which Index has gone. With Index 3, a reference
  // to 3 becomes -1, 5 becomes 4 and 2 stays. It must run once per removal, because a second run
  // would shift the references again.
  for (int32_t e = 0; e < GECount(); ++e) {
    int32_t r = -1;
    if (!GetIncludedGO(e, r)) continue;
    if (r == Index)
      SetIncludedGO(e, -1);
    else if (r > Index)
      SetIncludedGO(e, r - 1);
  }
}

// Index is the object to refer to and lIndex the element that receives the reference, the reverse
// of the order in SetIncludedGO.
void TModelGraphicObject::RestoreGoGe(int32_t Index, int32_t lIndex) { SetIncludedGO(lIndex, Index); }

// The referring object is recorded by its handle, as its place in the list can change before the
// undo. The element is recorded by number and must still have that number when RestoreGoGe sets
// it.
void TModelGraphicObject::GetGOReferenceHandle(int32_t Index, std::vector<int64_t>& hArray) const {
  for (int32_t e = 0; e < GECount(); ++e) {
    int32_t r = -1;
    if (GetIncludedGO(e, r) && r == Index) hArray.push_back(GOConnectionCode(Handle(), e));
  }
}

namespace {

// The two-body element kinds whose body references deletion handles.
constexpr TElementType TwoBodyKinds[] = {numerics::etJoint, numerics::etBFrc, numerics::etLFrc, numerics::etCFrc,
                                         numerics::etAFrc,  numerics::etSFrc, numerics::etSTrq};

// The walk also reaches the elements of sub-models, which is why UndoConnectionHandles takes a
// sub-model out before it collects codes. Objects that are not two-body elements are passed over.
template <class TVisit>
void ForEachTwoBody(TZQCustomObject& M, TVisit Visit) {
  for (TElementType t : TwoBodyKinds)
    for (TObject* o : M.ElementsOf(t, true))
      if (auto* e = dynamic_cast<TBiLinkElement*>(o)) Visit(e);
}

// Subsystems are left out although they can be visual elements too, so their picture indices are
// neither recorded nor shifted by the callers.
template <class TVisit>
void ForEachVisual(TZQCustomObject& M, TVisit Visit) {
  if (!M.VisibleDataList) return;
  for (int i = 0; i < M.VisibleDataList->Count(); ++i)
    for (TObject* o : *(*M.VisibleDataList)[i])
      if (auto* v = dynamic_cast<TVisualElement*>(o); v && !dynamic_cast<TSubsystem*>(o)) Visit(v);
}

void SetAutoInertia(TVisualElement* V, bool Value) {
  if (auto* b = dynamic_cast<TBody*>(V))
    if (TRigidBodyData* d = b->BodyData()) d->SetAutoCalcInertia(Value);
}

bool HasAutoInertia(const TVisualElement* V) {
  auto* b = dynamic_cast<const TBody*>(V);
  return b && b->BodyData() && b->BodyData()->GetAutoCalcInertia();
}

// Body 2 of the element itself: none when it is the External body (an
// element tied outside its model reaches the connection's body through
// Body2, which its connection, not body 2, stands for).
TBody* OwnBody2(const TBiLinkElement* E) {
  // The stored handle is tested before Body2 is asked, because Body2 may answer with the body of
  // an outside connection. Detaching or recording that body as body 2 would mix up two different
  // links.
  if (E->Body2Handle == -1) return nullptr;
  TBody* b = E->Body2();
  return b == ExternalBody ? nullptr : b;
}

void RenumberGOList(TZQCustomObject& M) {
  for (int i = 0; i < M.GOList.Count(); ++i) M.GOList[i]->IndexInList = i;
}

}  // namespace

// ---------------------------------------------------------------- body connections

void TZQCustomObject::BodyConnectionHandles(const TBody* Body, std::vector<int64_t>& hArray) {
  // Bodies are compared by handle, so a copy with the same handle matches as well. The numbers 0
  // to 4 form a contract with RestoreBodyReferences. An element that names the body in several
  // roles gets several codes, and their order matters because the restore uses the first.
  if (!Body) return;
  const int32_t h = Body->Handle();
  auto same = [h](const TBody* b) { return b && b->Handle() == h; };
  ForEachTwoBody(*this, [&](TBiLinkElement* e) {
    if (same(e->Body1())) hArray.push_back(BodyConnectionCode(0, e->Handle()));
    if (same(OwnBody2(e))) hArray.push_back(BodyConnectionCode(1, e->Handle()));
    if (same(e->AutoDetectionRefBody1())) hArray.push_back(BodyConnectionCode(2, e->Handle()));
    if (same(e->AutoDetectionRefBody2())) hArray.push_back(BodyConnectionCode(3, e->Handle()));
    if (auto* a = dynamic_cast<TAFrc*>(e); a && same(a->BodyRef()))
      hArray.push_back(BodyConnectionCode(4, e->Handle()));
  });
}

// Gives the codes of many bodies in one pass over the elements, where calling the single-body form
// would take one pass for each body. Sides and their order must stay the same in both forms.
std::unordered_map<const TBody*, std::vector<int64_t>> TZQCustomObject::BodyConnectionHandles(
    const std::unordered_set<const TBody*>& Bodies) {
  std::unordered_map<const TBody*, std::vector<int64_t>> codes;
  if (Bodies.empty()) return codes;
  // The bodies by handle, as the single-body codes compare them.
  std::unordered_map<int32_t, const TBody*> byHandle;
  for (const TBody* b : Bodies)
    if (b) {
      byHandle.emplace(b->Handle(), b);
      // Creates the entry even if no element refers to the body, so a caller finds a key for each
      // body it passed, with an empty list where there is nothing to restore.
      codes[b];
    }
  auto add = [&](const TBody* b, int32_t Side, int32_t Handle) {
    if (!b) return;
    auto it = byHandle.find(b->Handle());
    if (it != byHandle.end()) codes[it->second].push_back(BodyConnectionCode(Side, Handle));
  };
  ForEachTwoBody(*this, [&](TBiLinkElement* e) {
    add(e->Body1(), 0, e->Handle());
    add(OwnBody2(e), 1, e->Handle());
    add(e->AutoDetectionRefBody1(), 2, e->Handle());
    add(e->AutoDetectionRefBody2(), 3, e->Handle());
    if (auto* a = dynamic_cast<TAFrc*>(e)) add(a->BodyRef(), 4, e->Handle());
  });
  return codes;
}

void TZQCustomObject::RestoreBodyConnectionByHandles(TBody* Body, const std::vector<int64_t>& hArray) {
  if (!Body) return;
  // References inside the model are set first and parked outside connections follow. The second
  // step also runs for an empty code list, since a body may have had nothing but outside
  // connections.
  RestoreBodyReferences(Body, hArray);
  // The connections parked when the body went come back with it.
  if (auto* mbs = dynamic_cast<TZQMBSObject*>(this)) mbs->RestoreExternalConnection(Body);
}

void TZQCustomObject::RestoreBodyReferences(TBody* Body, const std::vector<int64_t>& hArray) {
  if (hArray.empty()) return;
  // The first code of each element.
  std::unordered_map<int32_t, int32_t> side;
  for (int64_t code : hArray) {
    int32_t s = 0, h = 0;
    DecodeBodyConnection(code, s, h);
    // emplace does not overwrite, so a later code for the same element is ignored. With the codes
    // (side 0, handle 31) and (side 2, handle 31), element 31 gets the body as body 1.
    side.emplace(h, s);
  }
  ForEachTwoBody(*this, [&](TBiLinkElement* e) {
    auto it = side.find(e->Handle());
    if (it == side.end()) return;
    switch (it->second) {
      case 0: e->SetBody1(Body); break;
      case 1: e->SetBody2(Body); break;
      case 2: e->SetAutoDetectionRefBody1(Body); break;
      case 3: e->SetAutoDetectionRefBody2(Body); break;
      case 4:
        if (auto* a = dynamic_cast<TAFrc*>(e)) a->SetBodyRef(Body);
        break;
      default: break;
    }
  });
}

// ---------------------------------------------------------------- graphic object connections

void TZQCustomObject::GOConnectionHandles(TModelGraphicObject* GO, std::vector<int64_t>& hArray) {
  // A null or unlisted object gives -1. The scene and the element references are then still
  // searched for the value -1, but the visual elements and contacts are not.
  const int32_t a = GO ? GOList.IndexOf(GO) : -1;
  // This code must be the first in the array, because RestoreGOConnectionHandles recognises the
  // scene by looking at the front entry alone. The caller therefore has to pass an empty array.
  if (fSceneID == a) hArray.push_back(GOConnectionCode(Handle()));
  // The search starts behind the object, which relies on objects including only those that stand
  // before them in the list.
  for (int i = std::max(a + 1, 0); i < GOList.Count(); ++i) GOList[i]->GetGOReferenceHandle(a, hArray);
  if (a < 0) return;
  ForEachVisual(*this, [&](TVisualElement* v) {
    if (v->GOIndex() == a) hArray.push_back(GOConnectionCode(v->Handle(), -1, HasAutoInertia(v)));
  });
  // Contact surfaces come back with the picture as well.
  if (auto* mbs = dynamic_cast<TZQMBSObject*>(this)) {
    // A body can show the picture and also use it as its contact surface. The tagged code keeps
    // the two uses apart although both carry the body's handle.
    for (TBody* b : mbs->BodyList)
      if (b->ContactGOIndex() == a) hArray.push_back(GOConnectionCode(b->Handle(), GOContactSurface));
    ContactGOConnectionHandles(*mbs, a, hArray);
  }
}

// Reverses what OnDestroyGO did. The object must already be back in GOList, because its position
// there decides which indices move up by one.
void TZQCustomObject::RestoreGOConnectionHandles(TModelGraphicObject* GO, const std::vector<int64_t>& hArray) {
  const int32_t a = GO ? GOList.IndexOf(GO) : -1;
  // Inserting the object moved those behind it, so the stored positions are brought into line
  // before any index is used.
  RenumberGOList(*this);
  if (!hArray.empty() && hArray.front() == GOConnectionCode(Handle()))
    SetSceneID(a);
  else if (fSceneID >= a)
    SetSceneID(fSceneID + 1);
  if (a < 0) return;
  // References from a upwards make room first: with a = 2, a reference to 2 becomes 3. This must
  // come before RestoreGoGe below, or the references just restored to a would be moved on to a +
  // 1.
  for (int i = a + 1; i < GOList.Count(); ++i) {
    TModelGraphicObject* g = GOList[i];
    for (int32_t e = 0; e < g->GECount(); ++e) {
      int32_t r = -1;
      if (g->GetIncludedGO(e, r) && r >= a) g->SetIncludedGO(e, r + 1);
    }
  }
  std::unordered_map<int32_t, TModelGraphicObject*> byHandle;
  for (TModelGraphicObject* g : GOList) byHandle.emplace(g->Handle(), g);
  // Plain entries: the first for each handle, with its inertia flag.
  std::unordered_map<int32_t, bool> plain;
  std::unordered_set<int32_t> contact;
  for (int64_t code : hArray) {
    int32_t h = 0, e = -1;
    bool autoInertia = false;
    // These codes follow a scheme of their own and would be misread by DecodeGOConnection, so they
    // are sorted out before decoding.
    if (IsContactGOCode(code)) continue;  // a Z-surface contact's, below
    DecodeGOConnection(code, h, e, autoInertia);
    if (e == GOContactSurface) {
      contact.insert(h);
    } else if (e >= 0) {
      if (auto it = byHandle.find(h); it != byHandle.end()) it->second->RestoreGoGe(a, e);
    } else {
      plain.emplace(h, autoInertia);
    }
  }
  ForEachVisual(*this, [&](TVisualElement* v) {
    // One pass both shifts and restores. An element below a, which includes -1 for no picture, may
    // get the object back; one at a or above only moves up. Two passes in the wrong order would
    // shift an index that had just been restored.
    if (v->GOIndex() < a) {
      if (auto it = plain.find(v->Handle()); it != plain.end()) {
        v->SetGOIndex(a);
        // OnDestroyGO switched automatic inertia off when the picture went. The recorded flag
        // returns once the body has its picture again.
        if (dynamic_cast<TBody*>(v)) SetAutoInertia(v, it->second);
      }
    } else {
      v->SetGOIndex(v->GOIndex() + 1);
    }
  });
  if (auto* mbs = dynamic_cast<TZQMBSObject*>(this)) {
    for (TBody* b : mbs->BodyList) {
      // Follows the same rule as the pictures: with a = 2, a contact index of 2 becomes 3, and a
      // body recorded with the contact tag is set to 2.
      if (b->ContactGOIndex() >= a)
        b->SetContactGOIndex(b->ContactGOIndex() + 1);
      else if (contact.count(b->Handle()))
        b->SetContactGOIndex(a);
    }
    RestoreContactGOConnections(*mbs, a, hArray);
  }
}

// Must be called when the object has already left GOList, as RemoveElement does. The loop then
// renumbers the remaining objects by their new places, and indices above Index drop by one
// throughout the model.
void TZQCustomObject::OnDestroyGO(int32_t Index) {
  if (Index < 0) return;
  if (fSceneID == Index)
    SetSceneID(-1);
  else if (fSceneID > Index)
    SetSceneID(fSceneID - 1);
  for (int i = 0; i < GOList.Count(); ++i) {
    GOList[i]->RemoveGOReference(Index);
    if (i >= Index) GOList[i]->IndexInList = i;
  }
  ForEachVisual(*this, [&](TVisualElement* v) {
    if (v->GOIndex() == Index) {
      // Automatic inertia is switched off before the index is cleared, so the body is never
      // without a picture while the flag still asks for inertia from one.
      SetAutoInertia(v, false);
      v->SetGOIndex(-1);
    } else if (v->GOIndex() > Index) {
      v->SetGOIndex(v->GOIndex() - 1);
    }
  });
}

void TZQMBSObject::OnDestroyGO(int32_t Index) {
  if (Index < 0) return;
  // The base class adapts the scene, element references and pictures. Contacts and contact
  // surfaces hold indices of their own and are shifted here by the same rule, once per removal.
  TZQCustomObject::OnDestroyGO(Index);
  ContactsOnDestroyGO(*this, Index);
  for (TBody* b : BodyList) {
    if (b->ContactGOIndex() == Index)
      b->SetContactGOIndex(-1);
    else if (b->ContactGOIndex() > Index)
      b->SetContactGOIndex(b->ContactGOIndex() - 1);
  }
}

// ---------------------------------------------------------------- undo position and records

bool TZQCustomObject::UnDoExists() const {
  // No pointer means that no step back has been made, so any record can be undone. At the first
  // record an undo is left only if the last operation was a redo, value 1; after an undo of that
  // record there is nothing before it.
  if (!UndoList || UndoList->Count() == 0) return false;
  if (!fUnDoPtr) return true;
  const int i = UndoList->IndexOf(fUnDoPtr);
  if (i < 0) return false;
  return i > 0 || PreviousUnDoOperation == 1;
}

void TZQCustomObject::CurrentUnDoIndex(bool UnDo, int32_t& Index) const {
  const int32_t d = UnDo ? -1 : 1;
  // Moves on only when the direction stays the same. After an undo of record 4 another undo goes
  // to 3, while a redo stays at 4 because that is the record to be put back.
  if (PreviousUnDoOperation == d) Index += d;
}

void TZQCustomObject::SetUnDoPtr(TModifyItem* Value) {
  fUnDoPtr = Value;
  // Without a current record the last direction has no meaning. Keeping it would make
  // CurrentUnDoIndex skip a record at the next step.
  if (!Value) PreviousUnDoOperation = 0;
}

void TZQCustomObject::CorrectUNDOCopy(TBasicElement* Element) {
  // The copy kept for undo stands in no list, so it must not carry the position of the original.
  if (auto* go = dynamic_cast<TModelGraphicObject*>(Element)) go->IndexInList = -1;
}

namespace {
// The side of the mark that opens the codes of one body of a sub-model.
constexpr int32_t SubModelBodyMark = 5;
}  // namespace

// The kind of element decides the format of the codes, and RestoreUndoConnections makes the same
// choice. An array is therefore valid only for an element of the kind it was recorded for.
std::vector<int64_t> TZQCustomObject::UndoConnectionHandles(const TBasicElement* Element) {
  std::vector<int64_t> codes;
  if (auto* b = dynamic_cast<const TBody*>(Element)) {
    BodyConnectionHandles(b, codes);
  } else if (auto* go = dynamic_cast<const TModelGraphicObject*>(Element)) {
    GOConnectionHandles(const_cast<TModelGraphicObject*>(go), codes);
  } else if (auto* curve = dynamic_cast<const TZQCurve*>(Element)) {
    // The contacts that name the curve get it back.
    if (auto* mbs = dynamic_cast<TZQMBSObject*>(this)) ContactCurveHandles(*mbs, curve, codes);
  } else if (auto* s = dynamic_cast<TSubsystem*>(const_cast<TBasicElement*>(Element))) {
    auto* sub = dynamic_cast<TZQMBSObject*>(s->SubSystem());
    if (!sub) return codes;
    std::vector<TBody*> bodies;
    // The bodies are gathered while the sub-model is still attached to its subsystem; the detached
    // search below then sees just the elements around it.
    for (TObject* o : sub->FullBodyList()) bodies.push_back(static_cast<TBody*>(o));
    // Only the elements outside the sub-model count: it is left out while
    // they are collected.
    s->SetSubSystem(nullptr);
    // Each body opens its own run with a mark. If body 10 was body 1 of element 31 and body 12 had
    // no links, the array holds (5,10), (0,31), (5,12).
    for (TBody* b : bodies) {
      codes.push_back(BodyConnectionCode(SubModelBodyMark, b->Handle()));
      BodyConnectionHandles(b, codes);
    }
    // The sub-model was out only for the search; from here on the subsystem owns up to it again,
    // as the callers expect.
    s->SetSubSystem(sub);
  }
  return codes;
}

void TZQCustomObject::RestoreUndoConnections(TBasicElement* Element, const std::vector<int64_t>& hArray) {
  if (auto* b = dynamic_cast<TBody*>(Element)) {
    RestoreBodyConnectionByHandles(b, hArray);
  } else if (auto* go = dynamic_cast<TModelGraphicObject*>(Element)) {
    RestoreGOConnectionHandles(go, hArray);
  } else if (auto* curve = dynamic_cast<TZQCurve*>(Element)) {
    if (auto* mbs = dynamic_cast<TZQMBSObject*>(this)) RestoreContactCurves(*mbs, curve, hArray);
  } else if (auto* s = dynamic_cast<TSubsystem*>(Element)) {
    auto* sub = dynamic_cast<TZQMBSObject*>(s->SubSystem());
    if (!sub) return;
    // The sub-model may hold new body objects after an undo, so the recorded handles are matched
    // with the bodies it has now.
    std::unordered_map<int32_t, TBody*> byHandle;
    for (TObject* o : sub->FullBodyList()) byHandle.emplace(static_cast<TBody*>(o)->Handle(), static_cast<TBody*>(o));
    size_t i = 0;
    // Cuts the array at the marks. For (5,10), (0,31), (5,12) the first round has i = 0 and stops
    // at j = 2, so body 10 gets the single code at index 1. Codes in front of the first mark are
    // stepped over.
    while (i < hArray.size()) {
      int32_t side = 0, h = 0;
      DecodeBodyConnection(hArray[i], side, h);
      size_t j = i + 1;
      if (side == SubModelBodyMark) {
        while (j < hArray.size()) {
          int32_t s2 = 0, h2 = 0;
          DecodeBodyConnection(hArray[j], s2, h2);
          if (s2 == SubModelBodyMark) break;
          ++j;
        }
        // A body no longer in the sub-model loses its run. An empty run is still passed on,
        // because RestoreBodyConnectionByHandles also brings back parked connections.
        if (auto it = byHandle.find(h); it != byHandle.end())
          RestoreBodyConnectionByHandles(it->second,
                                         std::vector<int64_t>(hArray.begin() + long(i) + 1, hArray.begin() + long(j)));
      }
      i = j;
    }
    // The sub-model's own elements take back the connections they parked.
    if (auto* self = dynamic_cast<TZQMBSObject*>(this)) sub->CorrectExternalConnection(self);
  }
}

// ---------------------------------------------------------------- deletion

namespace {

// Clears every reference of the model to the bodies of Gone (one pass over
// the two-body elements, sensors and local frames).
void DetachBodies(TZQMBSObject& M, const std::unordered_set<const TBody*>& Gone, bool RemoveConnections) {
  // Membership goes by pointer here, unlike the handle comparison used for recording, so the set
  // must hold the very objects that are about to go.
  auto gone = [&](const TBody* b) { return b && Gone.count(b) > 0; };
  ForEachTwoBody(M, [&](TBiLinkElement* e) {
    if (gone(e->Body1())) e->SetBody1(nullptr);
    if (gone(e->AutoDetectionRefBody1())) e->SetAutoDetectionRefBody1(nullptr);
    if (gone(e->AutoDetectionRefBody2())) e->SetAutoDetectionRefBody2(nullptr);
    if (gone(OwnBody2(e))) e->SetBody2(nullptr);
    // The reference body falls back to Base0Body, not to null as the other references do.
    // CorrectBiLinkElement allows for this when it links again.
    if (auto* a = dynamic_cast<TAFrc*>(e); a && gone(a->BodyRef())) a->SetBodyRef(Base0Body);
    // The outside connection is tied to a point whose parent is the body. It is cut only on
    // request, and by then DetachBodiesOf has parked it.
    if (RemoveConnections && e->ExtConnectionPoint() && gone(dynamic_cast<TBody*>(e->ExtConnectionPoint()->Parent())))
      e->SetExtConnectionPoint(nullptr);
  });
  for (TSensor* s : M.Sensors)
    if (gone(dynamic_cast<TBody*>(s->Parent()))) s->SetParent(nullptr);
  for (TLocalSC* s : M.LocalSC)
    if (gone(dynamic_cast<TBody*>(s->Parent()))) s->SetParent(nullptr);
}

}  // namespace

void TZQMBSObject::DetachBodiesOf(const std::unordered_set<const TBody*>& Gone, bool RemoveConnections) {
  if (Gone.empty()) return;
  // Parking has to come before detaching, since DetachBodies clears the connection points that
  // would be recorded.
  if (RemoveConnections) ParkConnections(Gone);
  DetachBodies(*this, Gone, RemoveConnections);
}

void TZQMBSObject::StartBodyDeleting(TBody* Element, bool RemoveConnections) {
  if (!Element) return;
  DetachBodiesOf({Element}, RemoveConnections);
}

void TZQMBSObject::RemoveElement(int32_t Index, TElementType eType) {
  if (Index >= 0 && Index < LocalElementCount(eType)) {
    auto* list = dynamic_cast<numerics::TOOList*>(GetElementList(eType, false, true));
    TObject* e = list && Index < list->Count() ? list->Get(Index) : nullptr;
    if (e) {
      // References to the body are cut while it is still alive and listed. After the list has
      // deleted it they would point to freed memory.
      if (auto* b = dynamic_cast<TBody*>(e)) StartBodyDeleting(b, true);
      if (auto* s = dynamic_cast<TSubsystem*>(e)) StartSubsystemDeleting(s, false);
      // Graphic objects are taken out without being freed, because OnDestroyGO needs the shortened
      // list to renumber the rest. The object itself is deleted last, when no index refers to it.
      if (auto* go = dynamic_cast<TModelGraphicObject*>(e)) {
        StartGODeleting(go);
        list->Extract(go);
        go->IndexInList = -1;
        OnDestroyGO(Index);
        delete go;
      } else {
        list->Delete(Index);
      }
    }
  }
  // Runs even if the index was out of range and nothing was removed. Removals of other kinds do
  // not rebuild the tree.
  if (eType == numerics::etBody || eType == numerics::etJoint) {
    OnBodyListChanged();
    CalcTree(false);
  }
}

void TZQMBSObject::ClearByAttribute(const std::string& Attr) {
  // The same elements as removing them one by one from the end of the
  // total list, but every list is compacted once and the references to the
  // removed bodies are cut in one pass.
  const std::string want = AnsiLowerCase(Trim(Attr));
  // Case and outer blanks do not count: " Tmp " matches "tmp". An empty Attr matches the elements
  // whose attribute is empty.
  auto marked = [&](const TObject* o) {
    auto* e = dynamic_cast<const TBasicElement*>(o);
    return e && AnsiLowerCase(Trim(e->TAttribute)) == want;
  };
  std::unordered_set<const TBody*> goneBodies;
  for (TBody* b : BodyList)
    if (marked(b)) goneBodies.insert(b);
  // Must precede the loop over the lists, which deletes the bodies; the two-body elements that
  // stay would otherwise keep pointers to them.
  DetachBodiesOf(goneBodies, true);
  // Graphic objects still go one at a time, since each removal shifts the indices held elsewhere.
  // Going from the end keeps the indices yet to be visited valid.
  for (int i = GOList.Count() - 1; i >= 0; --i)
    if (marked(GOList[i])) RemoveElement(i, numerics::etGO);
  std::vector<numerics::TOOList*> lists{&BodyList, &JointList, &SubsList, &BFrcList, &LFrcList,
                                        &CFrcList, &AFrcList,  &SFrcList, &STrqList};
  for (numerics::TOOList* list : lists) {
    std::vector<TObject*> kept, gone;
    for (TObject* o : *list) (marked(o) ? gone : kept).push_back(o);
    if (gone.empty()) continue;
    // Ownership is switched off so that Clear only empties the list instead of freeing the
    // elements in it. It is put back before the kept ones return, and the others are deleted
    // explicitly below.
    const bool owning = list->ObjectOriented;
    list->ObjectOriented = false;
    list->Clear();
    list->ObjectOriented = owning;
    for (TObject* o : kept) list->Add(o);
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) delete *it;
  }
  OnBodyListChanged();
  CalcTree(false);
}

void TZQMBSObject::OnDestroyWFrc(TObject* WFrc) {
  for (TBFrc* f : BFrcList) f->RemoveScalarFrc(WFrc);
  for (TSpecialFrc* f : SFrcList) f->RemoveScalarFrc(WFrc);
  for (TModelJoint* j : JointList) j->RemoveScalarFrc(WFrc);
}

void TZQMBSObject::OnDeleteCurve(TObject* Curve) {
  ContactsOnDeleteCurve(*this, Curve);
  for (TModelGraphicObject* go : GOList) go->OnDeleteCurve(Curve);
  // Tubes that took their radii from it.
  for (TZQCurve* c : CurveList)
    if (c != Curve && c->CylinderRadiiCurve() == Curve) c->SetCylinderRadiiCurve(nullptr);
}

void TZQMBSObject::RestoreGOAssignment() {
  // Puts back the picture index that each body has stored, across the full body list. The stored
  // values must fit the graphic lists as they are now.
  for (TObject* o : FullBodyList()) {
    auto* b = static_cast<TBody*>(o);
    b->SetGOIndex(b->StoredGOIndex);
  }
}

// ---------------------------------------------------------------- re-linking

void TZQMBSObject::CorrectBody(TZQMBSObject* SubSystem, TBody*& Body, int32_t bHandle, bool TryAlways) {
  // Base0Body is never looked up again. The test for a non-null Body keeps a missing body from
  // matching a Base0Body that is itself null.
  if (Body && Body == Base0Body) return;
  // Unless TryAlways is set, the External body and an empty reference with handle -2 stay as they
  // are, with no search by handle.
  if (!TryAlways && (Body == ExternalBody || (!Body && bHandle == -2))) return;
  // A body that still belongs to this model is kept. Anything left is looked up by handle in
  // SubSystem and becomes null if the handle is not found there.
  if (Body && IndexOfElement(numerics::etBody, Body) != -1) return;
  Body = SubSystem ? dynamic_cast<TBody*>(SubSystem->GetElementByHandle(numerics::etBody, bHandle)) : nullptr;
}

void TZQMBSObject::CorrectBiLinkElement(TZQMBSObject* SubSystem, TBiLinkElement* Element) {
  if (!Element) return;
  // The reference is corrected in a local copy, and the setter is called only when the result
  // differs. A link that is still valid thus goes through no setter at all.
  TBody* b = Element->Body1();
  CorrectBody(SubSystem, b, Element->Body1Handle, false);
  if (b != Element->Body1()) Element->SetBody1(b);
  b = Element->Body2();
  CorrectBody(SubSystem, b, Element->Body2Handle, false);
  if (b != Element->Body2()) Element->SetBody2(b);
  b = Element->AutoDetectionRefBody1();
  CorrectBody(SubSystem, b, Element->BodyRef1Handle, false);
  if (b != Element->AutoDetectionRefBody1()) Element->SetAutoDetectionRefBody1(b);
  b = Element->AutoDetectionRefBody2();
  CorrectBody(SubSystem, b, Element->BodyRef2Handle, false);
  if (b != Element->AutoDetectionRefBody2()) Element->SetAutoDetectionRefBody2(b);
  if (auto* a = dynamic_cast<TAFrc*>(Element)) {
    b = a->BodyRef();
    // CorrectBody returns at once for Base0Body. If the stored handle names another body,
    // Base0Body is merely what a detached reference fell back to, so it is replaced by null and
    // the handle gets searched.
    if (b == Base0Body && a->BodyRefHandle != 0 && Base0Body && a->BodyRefHandle != Base0Body->Handle()) b = nullptr;
    CorrectBody(SubSystem, b, a->BodyRefHandle, true);
    if (b != a->BodyRef()) a->SetBodyRef(b);
  }
}

void TZQMBSObject::ReplaceBody(TBody* Source, TBody* Dest, const std::string& Attribute) {
  const std::string attr = AnsiLowerCase(Attribute);
  ForEachTwoBody(*this, [&](TBiLinkElement* e) {
    // An empty attribute selects every two-body element. Case is ignored, but blanks are not
    // trimmed as they are in ClearByAttribute.
    if (!attr.empty() && AnsiLowerCase(e->TAttribute) != attr) return;
    e->ReplaceBodyReferences(Dest, Source);
  });
}

bool TZQMBSObject::SetGOtoBody(const std::string& bName, const std::string& GOIndex) {
  if (GOIndex.find('.') != std::string::npos) return false;
  TBody* body = GetBodyByName(bName);
  if (!body) return false;
  int32_t index = 0;
  // The index counts from 0: with 3 graphic objects "2" is accepted and "3" is refused. The body
  // is unchanged whenever false is returned.
  if (!TryStrToInt(Trim(GOIndex), index) || index < 0 || index >= GOList.Count()) return false;
  body->SetGOIndex(index);
  return true;
}

void TZQMBSObject::SafeUndoElementDelete(TModifyItem* mItem) {
  // An element that is present in the model belongs to it and must not be deleted through an undo
  // record.
  if (!mItem || !mItem->OldElement || ElementPresented(mItem->OldElement)) return;
  TBasicElement* e = mItem->OldElement;
  if (auto* s = dynamic_cast<TSubsystem*>(e); s && s->SubSystem() && s->SubSystem()->ClassName() == "TZQCMSObject")
    return;
  // Several records may hold the same element. It is cleared from this record and from the others
  // before it is deleted, so none keeps a pointer to freed memory.
  mItem->ElementToNil(e);
  for (int i = 0; i < UndoList->Count(); ++i)
    if (TModifyItem* other = UndoList->GetItem(i); other != mItem) other->ElementToNil(e);
  delete e;
}

// ---------------------------------------------------------------- identifier scan

void TZQMBSObject::Scan(TOnScanZQElem ScanProc, void* Info) {
  // Works in two calls. The first only counts and marks the elements that use the identifier; the
  // second, with both an old and a new text in Info, replaces it and writes the undo record. The
  // marks of the first call decide what the record of the second contains.
  TBasicElement::Scan(ScanProc, Info);
  auto* info = static_cast<TScanInfo*>(Info);
  int mode = -1;
  TModifyItem* record = nullptr;
  if (!UnDoProcess && info && info->Old && info->New) {
    const std::string& oldName = *info->Old;
    std::string text = Trim(*info->New);
    // Outer parentheses are dropped before the text is tried as a number, so "(2.5)" is handled
    // like "2.5": the identifier gives way to a value, and the record is a deletion.
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')') text = Trim(text.substr(1, text.size() - 2));
    double value = 0;
    if (TryTextToFloat(text, value)) {
      record = new TModifyItem(meIdentDelete, IdentifierList->FindByName(oldName), nullptr);
      mode = 1;
    } else if (!Trim(oldName).empty() && AnsiLowerCase(Trim(oldName)) != AnsiLowerCase(text)) {
      record = new TModifyItem(meIdentRename, nullptr, nullptr);
      // Both names: the step renames back and forth between them.
      record->cHint = oldName;
      record->ControlName = text;
      mode = 0;
    }
    if (record) {
      // A new record becomes the latest step, so the current undo position is given up and the
      // next undo starts from the end of the list.
      UndoList->Add(record);
      SetUnDoPtr(nullptr);
      PreviousUnDoOperation = 0;
    }
  }
  auto visit = [&](TBasicElement* e) {
    if (!e) return;
    const int32_t before = info ? info->Count : 0;
    if (!UnDoProcess) {
      if (mode == -1) e->IdentFound = false;
      // The element enters the record before the callback below works on it. Elements without a
      // mark are not recorded, so a deletion needs the counting call beforehand.
      if (mode == 1 && e->IdentFound && record) record->AddToList(meElement, e, nullptr);
    }
    e->Scan(ScanProc, Info);
    // The counter is shared by the whole scan. Only its growth during this one visit shows that
    // the element itself uses the identifier.
    if (!UnDoProcess && mode == -1 && info && info->Count > before) e->IdentFound = true;
  };
  for (int i = 0; i < VarList.Count(); ++i) visit(VarList[i]);
  for (TZQCurve* c : CurveList) visit(c);
  for (TBody* b : BodyList) visit(b);
  for (TModelGraphicObject* g : GOList) visit(g);
  for (numerics::TOOList* list : TwoBodyDataList)
    for (TObject* o : *list) visit(dynamic_cast<TBasicElement*>(o));
  for (TSubsystem* s : SubsList) visit(s);
  for (TObject* o : ConnList) visit(dynamic_cast<TBasicElement*>(o));
}

bool TZQMBSObject::HasChildren(const std::string& Dir) {
  // Paths are compared as text without regard to case, so Dir has to be spelled in the form that
  // GetFullPath returns, for instance as to a closing separator.
  const std::string want = AnsiLowerCase(Dir);
  for (TObject* o : ElementsOf(numerics::etSubsystem, true)) {
    auto* s = static_cast<TSubsystem*>(o);
    if (!IsSeparateSubsystemType(s->SubsType())) continue;
    auto* m = dynamic_cast<TMBSSubsystem*>(s->SubSystem());
    if (m && AnsiLowerCase(m->GetFullPath()) == want) return true;
  }
  return false;
}

void TZQMBSObject::RemoveEmptyET() {
  for (TObject* o : ElementsOf(numerics::etJoint, true))
    if (auto* j = dynamic_cast<TJoint*>(o))
      if (TGeneralizedJoint* g = j->GeneralizedData()) g->RemoveEmptyET();
}

void TZQMBSObject::RefreshGO() {
  // Gathers once which objects serve as z-surfaces, so that the objects refreshed below can look
  // it up while fZSurfaceUse is set.
  TZSurfaceUse use;
  for (TBody* b : BodyList)
    if (b && b->ContactGOType == cmZSurface) use.BodyContactIndices.insert(b->ContactGOIndex());
  const auto polyhedra = GetPolyAsZSurfaceList();
  for (int i = 0; i < polyhedra->Count(); ++i) use.Polyhedra.insert(polyhedra->Get(i));
  // Puts the old pointer back on every way out, including an exception in Refresh. Without it the
  // member would go on pointing to the local variable after the method has ended.
  struct TRestore {
    const TZSurfaceUse*& Slot;
    const TZSurfaceUse* Old;
    ~TRestore() { Slot = Old; }
  } restore{fZSurfaceUse, fZSurfaceUse};
  fZSurfaceUse = &use;
  for (TModelGraphicObject* g : GOList) g->Refresh();
}

void TZQMBSObject::RefreshFromSimulation() {
  for (TModelJoint* j : JointList) j->RefreshFromSimulation();
}

}  // namespace zq::model
