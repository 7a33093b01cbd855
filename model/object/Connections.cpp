/*
 * Ties a two-body element to an external body through a point on that body, and keeps the tie
 * while models are edited. A TConnection owns the point and the element only holds a pointer to
 * it, so that pointer has to be cleared before the point goes. The handles of element and body are
 * stored beside the pointers and find both again after a sub-model is replaced. When bodies go
 * away, ParkConnections moves connections out of ConnList into their elements;
 * CorrectExternalConnection or RestoreExternalConnection brings them back through Reattach.
 */
#include "model/object/Connections.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "base/ReadUtil.h"
#include "base/WriteUtil.h"
#include "model/elements/DyxInp.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

namespace {

// One table serves both directions: ReadParameter looks up the type by its word, Save the word by
// its type. A type added to only one side of the code could not be read back.
struct TTypeWord {
  numerics::TElementType Type;
  const char* Word;
};
// The class names a connection record gives for the element types.
const TTypeWord kTypeWords[] = {
    {numerics::etJoint, "TJoint"}, {numerics::etBFrc, "TBFrc"},   {numerics::etSTrq, "TSTrq"},
    {numerics::etLFrc, "TLFrc"},   {numerics::etAFrc, "TAFrc"},   {numerics::etSFrc, "TSpecialFrc"},
    {numerics::etCFrc, "TContFrc"},
};

// The two-body element types in increasing ordinal.
const numerics::TElementType kTwoBodyTypes[] = {numerics::etJoint, numerics::etBFrc, numerics::etLFrc,
                                                numerics::etCFrc,  numerics::etAFrc, numerics::etSFrc,
                                                numerics::etSTrq};

// Compares pointers only, so it may be given a body that is already freed.
bool IsGlobalBody(const TObject* B) { return B && (B == Base0Body || B == ExternalBody); }

}  // namespace

TConnection::TConnection(TObject* Owner) : TBasicElement(Owner) { BasicElementType = numerics::etConnection; }

// The element may already be gone (the lists of a model are freed one after
// the other): it is not touched here.
TConnection::~TConnection() = default;

// Keeps the pointer, handle (-2 for none), type and name in step. A null Value leaves felType as
// it was. The previous element is not touched, as it may be freed; a caller that drops a living
// element clears its point first.
void TConnection::SetElement(TBiLinkElement* Value) {
  fElement = Value;
  ElementHandle = Value ? Value->Handle() : -2;
  if (!Value) return;
  felType = Value->BasicElementType;
  TZQCustomObject* owner = Value->ElOwner();
  SetName("Connection (" + (owner ? owner->GetElementFullName(Value, false) : Value->Name()) + ")");
  if (fPoint) fElement->SetExtConnectionPoint(fPoint.get());
}

// Copies Value into a point of its own; the caller keeps Value, which may be a temporary. Value
// must not be this connection's own point, because that one is freed before the copying starts.
void TConnection::SetPoint(TZQ3DPoint* Value) {
  // Without this the element would go on pointing at the point freed in the next step. An element
  // that meanwhile holds another point is left alone.
  if (fElement && fPoint && fElement->ExtConnectionPoint() == fPoint.get()) fElement->SetExtConnectionPoint(nullptr);
  fPoint.reset();
  if (Value) {
    fPoint = std::make_unique<TZQ3dOrientedPoint>(Value->ElOwner());
    fPoint->SetParent(Value->fParent);
    for (int i = 1; i <= 3; ++i) fPoint->SetPoint(i, Value->GetPoint(i));
    // Only an oriented source has axes and angles to copy; the orientation is worked out after
    // both are in place.
    if (auto* o = dynamic_cast<TZQ3dOrientedPoint*>(Value)) {
      fPoint->Axes = o->Axes;
      fPoint->Angles = o->Angles;
      fPoint->CalcOrientation();
    }
  }
  if (fElement) fElement->SetExtConnectionPoint(fPoint.get());
  // The handle is stored only when the element is already set, so the element has to come before
  // the point. Without a body, or on a global one, it stays -2.
  ExtBodyHandle = -2;
  if (fPoint && fElement)
    if (auto* body = dynamic_cast<TBody*>(fPoint->fParent); body && !IsGlobalBody(body)) ExtBodyHandle = body->Handle();
}

void TConnection::SetElOwner(TZQCustomObject* Value) {
  TBasicElement::SetElOwner(Value);
  if (fPoint) fPoint->SetElOwner(Value);
}

int32_t TConnection::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  return fPoint ? fPoint->ReplaceIdentifier(OldSymbol, NewSymbol) : 0;
}

// The order of the keys matters: "type" selects where "element" is looked up, and "extbody" makes
// the point that the remaining keys fill in. A key it does not know, or a point key without a
// point, gives false.
bool TConnection::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  auto* owner = dynamic_cast<TZQMBSObject*>(ElOwner());
  if (Key == "type") {
    const std::string word = AnsiLowerCase(Trim(Value));
    // A word that is not in the table leaves etNoType.
    felType = numerics::etNoType;
    for (const TTypeWord& t : kTypeWords)
      if (word == AnsiLowerCase(t.Word)) felType = t.Type;
    return true;
  }
  if (Key == "element") {
    TObject* el = owner ? owner->GetElementByFullName(felType, base::UnquoteValue(Value)) : nullptr;
    SetElement(dynamic_cast<TBiLinkElement*>(el));
    return true;
  }
  if (Key == "extbody") {
    TBody* body = owner ? owner->GetBodyByName(base::UnquoteValue(Value)) : nullptr;
    // SetPoint copies temp, so a local is enough. When the body is not found the point is still
    // made, without a parent, and the later point keys are accepted.
    TZQ3dOrientedPoint temp(owner);
    temp.SetParent(body);
    SetPoint(&temp);
    return true;
  }
  // The point's keys need the point "extbody" made.
  if (!fPoint) return false;
  if (Key == "rox" || Key == "roy" || Key == "roz") {
    // The third letter gives the coordinate: for "roy", 'y' - 'x' + 1 = 2.
    fPoint->SetPoint(Key[2] - 'x' + 1, Value);
    return true;
  }
  if (Key.size() == 5 && Key.rfind("axis", 0) == 0 && Key[4] >= '1' && Key[4] <= '3') {
    fPoint->SetAxis(Key[4] - '0', base::ReadIntegerValue(Value, Err));
    return true;
  }
  if (Key.size() == 6 && Key.rfind("angle", 0) == 0 && Key[5] >= '1' && Key[5] <= '3') {
    fPoint->SetAngle(Key[5] - '0', base::ReadRealValue(Value, Err));
    return true;
  }
  return false;
}

void TConnection::Save(TStringList& Lines) {
  auto* owner = dynamic_cast<TZQMBSObject*>(ElOwner());
  auto* body = fPoint ? dynamic_cast<TBody*>(fPoint->fParent) : nullptr;
  // A connection without its element or body is not written.
  if (!owner || !fElement || !body) return;
  std::string type;
  for (const TTypeWord& t : kTypeWords)
    if (t.Type == felType) type = t.Word;
  Lines.Add("with conn; ");
  base::WriteStringParameter(Lines, type, "type");
  base::WriteStringParameter(Lines, "\"" + owner->GetElementFullName(fElement, false) + "\"", "element");
  base::WriteStringParameter(Lines, "\"" + owner->GetBodyFullName(body) + "\"", "extbody");
  Lines.Add("  ");
  base::WriteStringParameter(Lines, fPoint->GetPoint(1), "rox");
  base::WriteStringParameter(Lines, fPoint->GetPoint(2), "roy");
  base::WriteStringParameter(Lines, fPoint->GetPoint(3), "roz");
  for (int i = 1; i <= 3; ++i) {
    // A turn without an axis or with angle 0 changes nothing, so the pair is left out. The others
    // keep their number: axis3 can be written without axis1.
    if (fPoint->GetAxis(i) == 0 || fPoint->GetAngle(i) == 0) continue;
    base::WriteIntegerParameter(Lines, fPoint->GetAxis(i), "axis" + std::to_string(i));
    base::WriteRealParameter(Lines, fPoint->GetAngle(i), "angle" + std::to_string(i));
  }
}

// ---------------------------------------------------------------- model operations

void TZQMBSObject::RecalcConnection() {
  // The types are tried one by one because the element may be freed and cannot be asked for its
  // own.
  static const numerics::TElementType elementTypes[] = {numerics::etJoint, numerics::etBFrc, numerics::etSTrq,
                                                        numerics::etAFrc,  numerics::etCFrc, numerics::etLFrc,
                                                        numerics::etSFrc};
  // The index moves on only past an entry that stays; after a deletion the next entry stands at
  // the same place.
  for (int32_t i = 0; i < ConnList.Count();) {
    auto* c = dynamic_cast<TConnection*>(ConnList[i]);
    if (!c) {
      ++i;
      continue;
    }
    // The body may be freed already: it is compared, never asked.
    const TObject* body = c->Point() ? static_cast<const TObject*>(c->Point()->fParent) : nullptr;
    const bool bodyFound = body && IndexOfElement(numerics::etBody, body, true) >= 0;
    bool elementFound = false;
    if (TBiLinkElement* el = c->Element())
      for (numerics::TElementType t : elementTypes)
        if (IndexOfElement(t, el, true) >= 0) {
          elementFound = true;
          break;
        }
    if (bodyFound && elementFound) {
      ++i;
      continue;
    }
    // The element lives on without its body, so it has to let go of the point before the
    // connection leaves the list.
    if (!bodyFound && elementFound && c->Element()->ExtConnectionPoint() == c->Point())
      c->Element()->SetExtConnectionPoint(nullptr);
    if (!elementFound) c->SetElement(nullptr);
    ConnList.Delete(i);
  }
}

// Clears the external point of the elements whose point lies on a body that is not in this model's
// full body list. Points on the model's own bodies stay.
void TZQMBSObject::CancelExternalConnections() {
  TObjectList& bodies = FullBodyList();
  for (numerics::TElementType t : kTwoBodyTypes)
    for (TObject* o : ElementsOf(t, true)) {
      auto* el = dynamic_cast<TBiLinkElement*>(o);
      TZQ3DPoint* p = el ? el->ExtConnectionPoint() : nullptr;
      if (!p) continue;
      auto* body = dynamic_cast<TBody*>(p->fParent);
      if (body && bodies.IndexOf(body) < 0) el->SetExtConnectionPoint(nullptr);
    }
}

// Rebinds this object to SubSystem, the model that took the place of an earlier one. Elements and
// connections find their partners again by handle; a connection that lacks its body or its
// external element afterwards is dropped.
void TZQMBSObject::CorrectConnection(TZQMBSObject* SubSystem) {
  if (!SubSystem) return;
  // Only pointers are compared: a body of the replaced model may be freed.
  auto ownBody = [&](const TObject* b) { return b && IndexOfElement(numerics::etBody, b, true) >= 0; };
  auto newBody = [&](int32_t Handle) {
    return dynamic_cast<TBody*>(SubSystem->GetElementByHandle(numerics::etBody, Handle));
  };
  // Two-body elements of this object keep their bodies by handle.
  for (numerics::TOOList* list : TwoBodyDataList) {
    if (!list) continue;
    for (TObject* o : *list)
      if (auto* el = dynamic_cast<TBiLinkElement*>(o)) CorrectBiLinkElement(SubSystem, el);
  }
  for (int32_t i = 0; i < ConnList.Count();) {
    auto* c = dynamic_cast<TConnection*>(ConnList[i]);
    if (!c) {
      ++i;
      continue;
    }
    TZQ3dOrientedPoint* p = c->Point();
    TObject* body = p ? static_cast<TObject*>(p->fParent) : nullptr;
    // Looks for a new body unless the present one is global or still in this object. A null body
    // is looked up too if a handle is stored, but not with -2, which means there never was one to
    // find.
    if (p && !IsGlobalBody(body) && !ownBody(body) && !(body == nullptr && c->ExtBodyHandle == -2)) {
      TBody* nb = newBody(c->ExtBodyHandle);
      p->SetParent(nb);
      body = nb;
    }
    // Kept aside because SetElement sets the handle to -2 when the lookup gives nothing.
    const int32_t handle = c->ElementHandle;
    auto* el = dynamic_cast<TBiLinkElement*>(GetElementByHandle(c->ElType(), handle));
    c->SetElement(el);
    c->ElementHandle = handle;
    if (body && el && el->ExternalEl()) {
      el->SetExtConnectionPoint(p);
      el->SetBody2(ExternalBody);
      p->SetElOwner(this);
      ++i;
      continue;
    }
    // SetElement has already tied the element to the point, which goes away with the connection.
    if (el) el->SetExtConnectionPoint(nullptr);
    c->SetElement(nullptr);
    ConnList.Delete(i);
  }
  // Scalar-force references left dangling are pruned; the new model's
  // parked connections come back here.
  OnDestroyWFrc(nullptr);
  SubSystem->CorrectExternalConnection(this);
}

// ---------------------------------------------------------------- parked connections

namespace {

// Counts up over all models, so a later parking has a higher number; 0 marks a connection that is
// not parked.
uint64_t ParkCounter = 0;

// While a connection is listed here neither its element nor a ConnList owns it; Reattach has to
// put it into the list.
struct TReturning {
  TBiLinkElement* El;
  TConnection* C;
  TBody* Body;
};

// Hands parked connections back to Owner: each point on its body, each
// element tied to it again. The last parked goes back first, to the place
// it left, so that the list is as before the deletion.
void Reattach(std::vector<TReturning>& Items, TZQMBSObject* Owner) {
  // Each index was taken from a list already shortened. From A B C D, B and then C are parked,
  // both with index 1. C goes back first, giving A C D, then B, giving A B C D; the other way
  // round would give A C B D.
  std::stable_sort(Items.begin(), Items.end(),
                   [](const TReturning& a, const TReturning& b) { return a.C->ParkedOrder > b.C->ParkedOrder; });
  for (const TReturning& r : Items) {
    TZQ3dOrientedPoint* p = r.C->Point();
    if (p) {
      p->SetParent(r.Body);
      p->SetElOwner(r.Body ? r.Body->ElOwner() : Owner);
    }
    r.C->SetElOwner(Owner);
    const int32_t at = r.C->ParkedIndex;
    // An index equal to Count is still a valid place. If the list has become shorter than that,
    // the connection goes to the end.
    if (at >= 0 && at <= Owner->ConnList.Count())
      Owner->ConnList.Insert(at, r.C);
    else
      Owner->ConnList.Add(r.C);
    r.C->ParkedIndex = -1;
    r.C->ParkedOrder = 0;
    r.El->SetExtConnectionPoint(p);
  }
}

void ForEachTwoBodyElement(TZQMBSObject& M, const std::function<void(TBiLinkElement*)>& F) {
  for (numerics::TElementType t : kTwoBodyTypes)
    for (TObject* o : M.ElementsOf(t, true))
      if (auto* el = dynamic_cast<TBiLinkElement*>(o)) F(el);
}

}  // namespace

void TZQMBSObject::ParkConnections(TBody* Body) {
  if (Body) ParkConnections(std::unordered_set<const TBody*>{Body});
}

// Takes a connection out when its point or either body of its element is on one of Bodies. The
// elements are asked for their bodies, so call it while they still exist. A connection without an
// element stays in the list, as nothing could hold it.
void TZQMBSObject::ParkConnections(const std::unordered_set<const TBody*>& Bodies) {
  auto gone = [&](const TObject* b) { return b && Bodies.count(static_cast<const TBody*>(b)) > 0; };
  for (int32_t i = 0; i < ConnList.Count();) {
    auto* c = dynamic_cast<TConnection*>(ConnList[i]);
    TBiLinkElement* el = c ? c->Element() : nullptr;
    const bool onBody = c && c->Point() && gone(c->Point()->fParent);
    if (!el || !(onBody || gone(el->Body1()) || gone(el->Body2()))) {
      ++i;
      continue;
    }
    // From here the element owns the connection, and i stays because the next entry has moved up.
    ConnList.Extract(c);
    c->ParkedIndex = i;
    c->ParkedOrder = ++ParkCounter;
    // An element holds one parked connection; an older one is replaced.
    el->StoreConnection.reset(c);
  }
}

// The parked connections sit in this model's elements, but the bodies are looked up in aOwner,
// whose ConnList receives them.
void TZQMBSObject::CorrectExternalConnection(TZQMBSObject* aOwner) {
  if (!aOwner) return;
  std::vector<TReturning> back;
  ForEachTwoBodyElement(*this, [&](TBiLinkElement* el) {
    if (!el->StoreConnection) return;
    // Moved into a local, so that both early returns below free the connection; release hands over
    // the one that goes back.
    std::unique_ptr<TBasicElement> parked = std::move(el->StoreConnection);
    auto* c = dynamic_cast<TConnection*>(parked.get());
    if (!c) return;  // freed
    auto* body = dynamic_cast<TBody*>(aOwner->GetElementByHandle(numerics::etBody, c->ExtBodyHandle));
    if (!body) return;  // the body is gone for good: freed
    parked.release();
    back.push_back({el, c, body});
  });
  Reattach(back, aOwner);
}

// Unlike CorrectExternalConnection, it frees nothing: a connection parked for another body is only
// looked at and stays with its element.
void TZQMBSObject::RestoreExternalConnection(TBody* Body) {
  if (!Body) return;
  std::vector<TReturning> back;
  ForEachTwoBodyElement(*this, [&](TBiLinkElement* el) {
    auto* c = dynamic_cast<TConnection*>(el->StoreConnection.get());
    if (!c || c->ExtBodyHandle != Body->Handle()) return;
    el->StoreConnection.release();
    back.push_back({el, c, Body});
  });
  Reattach(back, this);
}

// Does not delete the sub-model: it is put back into Element at the end. In between only the local
// sub holds it, so no early return may be added there.
void TZQMBSObject::StartSubsystemDeleting(TSubsystem* Element, bool KeepConnections) {
  auto* sub = Element ? dynamic_cast<TZQMBSObject*>(Element->SubSystem()) : nullptr;
  if (!sub) return;
  // The object without the sub-model: only what lies outside it is
  // detached from its bodies.
  Element->SetSubSystem(nullptr);
  OnBodyListChanged();
  std::unordered_set<const TBody*> bodies;
  for (TObject* o : sub->FullBodyList()) bodies.insert(static_cast<const TBody*>(o));
  DetachBodiesOf(bodies, !KeepConnections);
  sub->OnBodyListChanged();
  OnBodyListChanged();
  Element->SetSubSystem(sub);
}

void TZQMBSObject::ClearExternal() {
  // Collected first, because deleting changes the joint lists being walked.
  std::vector<TModelJoint*> loose;
  for (TObject* o : ElementsOf(numerics::etJoint, true))
    if (auto* j = dynamic_cast<TModelJoint*>(o); j && !j->Connected()) loose.push_back(j);
  for (TModelJoint* j : loose) {
    auto* owner = dynamic_cast<TZQMBSObject*>(j->ElOwner());
    if (!owner) continue;
    if (auto* main = dynamic_cast<TZQMBSObject*>(owner->GetMainOwner() ? owner->GetMainOwner() : owner)) {
      // Done before the deletion, while the joint can still be found. Each later joint moves up
      // one place and its OfsetIndex grows by one: a joint at 5 goes to 4 with 1 added, so the sum
      // stays 5.
      TObjectList& full = main->FullJointList();
      const int32_t at = full.IndexOf(j);
      if (at >= 0)
        for (int32_t k = at + 1; k < full.Count(); ++k)
          if (auto* later = dynamic_cast<TModelJoint*>(full[k])) ++later->OfsetIndex;
    }
    const int32_t index = owner->JointList.IndexOf(j);
    if (index >= 0) owner->JointList.Delete(index);
  }
}

void TZQMBSObject::RemoveExternal() {
  // Backwards, so that a deletion does not shift the joints still to be looked at.
  for (int32_t i = JointList.Count() - 1; i >= 0; --i)
    if (JointList[i]->Body2() == ExternalBody) JointList.Delete(i);
  for (TSubsystem* s : SubsList)
    if (auto* m = dynamic_cast<TZQMBSObject*>(s->SubSystem()); m && m != this) m->RemoveExternal();
}

}  // namespace zq::model
