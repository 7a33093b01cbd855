// Merging one model object into another, copying a model object, moving
// graphic objects inside the list without breaking the references between
// them, and the drops of model files into the scene (a single element, a new
// body, or the guided drops of a gear or gear pair).

#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "model/elements/DyxInp.h"
#include "model/forces/AppliedForce.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/object/Connections.h"
#include "model/object/ZQMBSObject.h"
#include "base/Messages.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

using numerics::TElementType;

namespace {

// The bodies an append may keep references to (set while TZQMBSObject's
// append moves its two-body elements).
const std::unordered_set<const TObject*>* AppendBodies = nullptr;

// Maps a graphic-object index after the object at OldIndex moved to NewIndex.
int32_t MapExchange(int32_t x, int32_t OldIndex, int32_t NewIndex) {
  // A negative index means no graphic object and must stay as it is.
  if (x < 0) return x;
  if (x == OldIndex) return NewIndex;
  // Moving 5 to 2 turns 2, 3, 4 into 3, 4, 5; indexes outside that range do not change.
  if (NewIndex < OldIndex && x >= NewIndex && x <= OldIndex - 1) return x + 1;
  // The opposite direction: moving 2 to 5 turns 3, 4, 5 into 2, 3, 4.
  if (NewIndex > OldIndex && x >= OldIndex + 1 && x <= NewIndex) return x - 1;
  return x;
}

}  // namespace

// ---------------------------------------------------------------- append (root)

TBasicDragElement* TZQCustomObject::Append(TZQCustomObject* Source, TModifyItem* mItem) {
  // Reset first, so that an append that moves nothing returns null and not the element of an
  // earlier append.
  LastAdded = nullptr;
  // An object cannot be appended to itself: the loops below would take from and add to the same
  // list without end.
  if (!Source || Source == this) return nullptr;
  // Identifiers: this object's win.
  auto& from = Source->IdentifierList->Identifiers;
  // The source list is emptied here. Extract hands the identifier over without freeing it, so each
  // one must be either deleted or added. If both objects have k, with 2 here and 5 in the source,
  // the expressions moved over work with 2 from now on.
  while (from.Count() > 0) {
    TIdentifier* id = from.First();
    from.Extract(id);
    if (IdentifierList->FindByName(id->Name())) {
      delete id;
      continue;
    }
    id->Owner = IdentifierList.get();
    IdentifierList->Identifiers.Add(id);
  }
  Source->IdentifierList->InvalidateDependence();
  IdentifierList->InvalidateDependence();
  // Variables: this object's win as well.
  auto& vars = Source->VarList.List();
  while (vars.Count() > 0) {
    TZQVariable* v = vars.First();
    vars.Extract(v);
    if (VarList.Find(v->Name())) {
      delete v;
      continue;
    }
    v->SetElOwner(this);
    VarList.Add(v);
  }
  // Curves move with what refers to them (contacts, profiled pictures); a
  // name this object already uses gives way to a free standard name.
  auto& curves = Source->CurveList;
  while (curves.Count() > 0) {
    TZQCurve* c = curves.First();
    curves.Extract(c);
    // Curves are renamed where variables are dropped, so both curves live on. The new name is set
    // before the curve joins CurveList, so the search cannot find the curve itself.
    if (GetElementByFullName(numerics::etCurve, c->Name(), false))
      c->SetName(GetStdName(numerics::etCurve, c->Name(), -1));
    c->SetElOwner(this);
    CurveList.Add(c);
    // Formulas are compiled again over this object's identifiers (those of
    // the source that clashed are gone).
    c->Init();
    if (mItem) mItem->AddToList(meAdd, c, nullptr);
  }
  // Graphic objects follow this object's own; references among them move
  // along.
  AppendGOIndex = Source->GOList.Count() == 0 ? -1 : GOList.Count();
  for (int i = 0; i < Source->GOList.Count(); ++i) Source->GOList[i]->IndexInList = i + GOList.Count();
  // Without own graphic objects the shift is 0 and the references already fit. The loop starts at
  // 1 because included objects come before those that use them, an order AcceptExchange keeps, so
  // the first one has nothing to shift.
  if (Source->GOList.Count() > 1 && AppendGOIndex > 0)
    for (int i = 1; i < Source->GOList.Count(); ++i) {
      TModelGraphicObject* g = Source->GOList[i];
      for (int32_t e = 0; e < g->GECount(); ++e) {
        int32_t r = -1;
        if (g->GetIncludedGO(e, r) && r >= 0) g->SetIncludedGO(e, r + AppendGOIndex);
      }
    }
  // Each non-empty list sets LastAdded anew, so a subsystem, if there is one, is returned in
  // preference to a graphic object.
  AppendList(Source->GOList, GOList, mItem);
  AppendList(Source->SubsList, SubsList, mItem);
  return LastAdded;
}

void TZQCustomObject::AppendList(numerics::TOOList& SList, numerics::TOOList& DList, TModifyItem* mItem) {
  while (SList.Count() > 0) {
    // Read from the tail while the list still has its objects; the objects themselves are taken
    // from the head, which keeps their order. After the last pass LastAdded is the former last
    // object of the list.
    LastAdded = dynamic_cast<TBasicDragElement*>(SList.Get(SList.Count() - 1));
    TObject* o = SList.Get(0);
    // Extract, not Remove: the object has to live on in the target list.
    SList.Extract(o);
    DList.Add(o);
    auto* e = dynamic_cast<TBasicElement*>(o);
    if (!e) continue;
    e->SetElOwner(this);
    // With a shift of 4 an element that shows graphic object 1 now shows 5, and a negative index
    // becomes -1. Graphic objects are left out, since Append has already renumbered them.
    if (auto* v = dynamic_cast<TVisualElement*>(e); v && !dynamic_cast<TModelGraphicObject*>(e))
      v->SetGOIndex(AppendGOIndex < 0 || v->GOIndex() < 0 ? -1 : v->GOIndex() + AppendGOIndex);
    CutForeignBodies(e);
    if (auto* s = dynamic_cast<TSubsystem*>(e); s && s->SubSystem()) {
      s->SubSystem()->SetObjectSize(fObjectSize);
      // Assigning the identifier to itself is not idle: the setter checks it against the
      // subsystems of the owner and numbers it if it is taken.
      if (auto* m = dynamic_cast<TZQMBSObject*>(s->SubSystem())) m->SetObjectIdentifier(m->fObjectIdentifier);
    }
    if (mItem) mItem->AddToList(meAdd, e, nullptr);
  }
}

void TZQMBSObject::CutForeignBodies(TBasicElement* Element) {
  auto* link = dynamic_cast<TBiLinkElement*>(Element);
  if (!link) return;
  std::unordered_set<const TObject*> local;
  // During the two-body pass of Append the shared set is used; otherwise the set is collected anew
  // for each link, which costs a walk over all bodies.
  const std::unordered_set<const TObject*>* bodies = AppendBodies;
  if (!bodies) {
    for (TObject* o : FullBodyList()) local.insert(o);
    bodies = &local;
  }
  // Base0Body belongs to no list and is accepted wherever a body is checked. ExternalBody is
  // accepted as the second body only. A reference to any other body this model does not hold is
  // set to null.
  auto known = [&](const TBody* b) { return b == Base0Body || bodies->count(b) > 0; };
  if (link->Body1() && !known(link->Body1())) link->SetBody1(nullptr);
  if (link->Body2() && link->Body2() != ExternalBody && !known(link->Body2())) link->SetBody2(nullptr);
  if (auto* a = dynamic_cast<TAFrc*>(link); a && a->BodyRef() && !known(a->BodyRef())) a->SetBodyRef(nullptr);
}

// ---------------------------------------------------------------- append (multibody)

TBasicDragElement* TZQMBSObject::Append(TZQCustomObject* Source, TModifyItem* mItem) {
  auto* src = dynamic_cast<TZQMBSObject*>(Source);
  // Asked before the append, which empties the lists of the source.
  const bool roadWheel = src && src->IsRoadWheel();
  TZQCustomObject::Append(Source, mItem);
  if (src && src != this) {
    // Bodies go first, so that the joints and force elements that follow find their bodies in this
    // model and keep the references to them.
    AppendList(src->BodyList, BodyList, mItem);
    OnBodyListChanged();
    AppendList(src->JointList, JointList, mItem);
    OnBodyListChanged();
    // The two-body elements may keep the bodies this model now holds.
    std::unordered_set<const TObject*> bodies;
    for (TObject* o : FullBodyList()) bodies.insert(o);
    // AppendBodies points to a local set, which holds only while no body is added or removed. It
    // has to be null again before this block ends.
    AppendBodies = &bodies;
    for (numerics::TOOList* l : std::initializer_list<numerics::TOOList*>{
             &src->BFrcList, &src->STrqList, &src->CFrcList, &src->AFrcList, &src->SFrcList, &src->LFrcList})
      AppendList(*l, l == &src->BFrcList   ? static_cast<numerics::TOOList&>(BFrcList)
                     : l == &src->STrqList ? static_cast<numerics::TOOList&>(STrqList)
                     : l == &src->CFrcList ? static_cast<numerics::TOOList&>(CFrcList)
                     : l == &src->AFrcList ? static_cast<numerics::TOOList&>(AFrcList)
                     : l == &src->SFrcList ? static_cast<numerics::TOOList&>(SFrcList)
                                           : static_cast<numerics::TOOList&>(LFrcList),
                 mItem);
    AppendList(src->ConnList, ConnList, mItem);
    // From here CutForeignBodies collects the current bodies itself again, as the pass over the
    // joints below needs.
    AppendBodies = nullptr;
    // Joints appended before the two-body pass kept their checks against
    // the lists of that moment; they are checked again against all bodies.
    for (TModelJoint* j : JointList) CutForeignBodies(j);
  }
  // For a road wheel the body stands for the whole, although joints and forces were appended after
  // it and LastAdded may be one of them.
  TBasicDragElement* result = roadWheel && BodyList.Count() > 0 ? BodyList.Last() : LastAdded;
  LastAdded = nullptr;
  return result;
}

// ---------------------------------------------------------------- copy

void TZQMBSObject::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TZQCustomObject::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TZQMBSObject*>(Source);
  // A copy from itself must stop here, since Clear() below would wipe the source before it is
  // saved.
  if (!src || src == this) return;
  SetModified(false);
  Clear();
  // The copy goes through the text form: the source is written to a string and read into the
  // emptied object. What the text does not carry has to be copied separately in the steps that
  // follow.
  auto reader = base::TReadUtil::CreateFromString(src->SaveToString());
  std::string s;
  ReadClassParameters(*reader, s);
  AssignDataBeyondTextFile(src);
  OnBodyListChanged();
  if (KeepHandle) {
    for (TElementType t : {numerics::etBody, numerics::etJoint, numerics::etWFrc, numerics::etBFrc, numerics::etSTrq,
                           numerics::etLFrc, numerics::etAFrc, numerics::etCFrc, numerics::etSFrc}) {
      // Elements are paired by position, which works because this object has just been read from
      // the text of the source. The shorter list sets the limit, and a pair with a null or
      // unsuitable entry is skipped.
      const std::vector<TObject*> mine = ElementsOf(t, true), theirs = src->ElementsOf(t, true);
      for (size_t i = 0; i < std::min(mine.size(), theirs.size()); ++i) {
        auto* a = dynamic_cast<TBasicElement*>(mine[i]);
        auto* b = dynamic_cast<TBasicElement*>(theirs[i]);
        if (!a || !b) continue;
        a->ElAssignHandle(b);
        auto* la = dynamic_cast<TBiLinkElement*>(a);
        auto* lb = dynamic_cast<TBiLinkElement*>(b);
        if (la && lb) {
          // The handles of the linked bodies are fields of the link and are copied next to the
          // handle of the element itself.
          la->Body1Handle = lb->Body1Handle;
          la->Body2Handle = lb->Body2Handle;
        }
        auto* fa = dynamic_cast<TAFrc*>(a);
        auto* fb = dynamic_cast<TAFrc*>(b);
        if (fa && fb) fa->BodyRefHandle = fb->BodyRefHandle;
      }
    }
    for (int i = 0; i < std::min(ConnList.Count(), src->ConnList.Count()); ++i) {
      auto* a = dynamic_cast<TConnection*>(ConnList[i]);
      auto* b = dynamic_cast<TConnection*>(src->ConnList[i]);
      if (!a || !b) continue;
      a->ExtBodyHandle = b->ExtBodyHandle;
      a->ElementHandle = b->ElementHandle;
    }
  }
  // A law that stands for another element takes the handle of the source's
  // law at the same position.
  {
    // This step does not depend on KeepHandle. Laws that are not a THolder are passed over but
    // still count as positions.
    const std::unique_ptr<TStringList> mine = GlobalScalarFrcList(), theirs = src->GlobalScalarFrcList();
    for (int i = 0; i < std::min(mine->Count(), theirs->Count()); ++i)
      if (auto* h = dynamic_cast<THolder*>(mine->Objects(i)))
        h->ElAssignHandle(dynamic_cast<TBasicElement*>(theirs->Objects(i)));
  }
  // These are set after the text has been read, so that the values of the source replace whatever
  // the reading left.
  ssPosition = src->ssPosition;
  baseOrientation = src->baseOrientation;
  AxisIndicies = src->AxisIndicies;
  Angles = src->Angles;
  OnBodyListChanged();
}

// ---------------------------------------------------------------- exchange of graphic objects

bool TZQCustomObject::AcceptExchange(TBasicElement* Source, TBasicElement*, int32_t OldIndex, int32_t NewIndex) {
  auto* go = dynamic_cast<TModelGraphicObject*>(Source);
  // Only graphic objects are referred to by index, so the order of other elements is free.
  if (!go) return true;
  // Moving towards the front: an object must stay behind all it includes. Moving 5 to 2 is refused
  // if it includes 3, and allowed if it includes only 1.
  if (NewIndex < OldIndex) {
    for (int32_t e = 0; e < go->GECount(); ++e) {
      int32_t r = -1;
      if (go->GetIncludedGO(e, r) && r >= NewIndex) return false;
    }
  } else if (NewIndex > OldIndex) {
    // Moving towards the back: none of the objects passed over may include the moved one. Moving 2
    // to 5 is refused if object 4 includes 2.
    for (int32_t i = OldIndex + 1; i <= NewIndex && i < GOList.Count(); ++i) {
      TModelGraphicObject* g = GOList[i];
      if (!g) continue;
      for (int32_t e = 0; e < g->GECount(); ++e) {
        int32_t r = -1;
        if (g->GetIncludedGO(e, r) && r == OldIndex) return false;
      }
    }
  }
  return true;
}

bool TZQCustomObject::DoExchange(TBasicElement* Source, TBasicElement*, int32_t OldIndex, int32_t NewIndex) {
  if (!dynamic_cast<TModelGraphicObject*>(Source)) return false;
  // The scene object, the included objects and the graphics of the visible elements are all kept
  // as indexes. They must go through the same mapping, or some would show a neighbour of the
  // object they meant.
  auto map = [&](int32_t x) { return MapExchange(x, OldIndex, NewIndex); };
  SetSceneID(map(fSceneID));
  for (TModelGraphicObject* g : GOList)
    for (int32_t e = 0; e < g->GECount(); ++e) {
      int32_t r = -1;
      if (g->GetIncludedGO(e, r)) g->SetIncludedGO(e, map(r));
    }
  if (VisibleDataList)
    for (int i = 0; i < VisibleDataList->Count(); ++i)
      for (TObject* o : *(*VisibleDataList)[i])
        if (auto* v = dynamic_cast<TVisualElement*>(o); v && !dynamic_cast<TSubsystem*>(o))
          v->SetGOIndex(map(v->GOIndex()));
  // The numbers follow the present order of GOList, so they are right only if the object has
  // already been moved in the list.
  for (int i = 0; i < GOList.Count(); ++i) GOList[i]->IndexInList = i;
  return true;
}

// ---------------------------------------------------------------- drag type and element

void TZQCustomObject::GetDragType(const std::string& Filename) {
  std::string name = Filename;
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  // Folder, letter case and outer spaces do not matter: "parts/Gears2.ZQD" gives odtGears2. The
  // rest of the name must match a table entry in full.
  name = AnsiLowerCase(Trim(name));
  static const std::pair<const char*, TObjectDragType> table[] = {
      {"gears2.zqd", odtGears2},           {"gears2int.zqd", odtGearsInt2},     {"gears2cone.zqd", odtGearsCone2},
      {"gears2cone_1.zqd", odtGearsCone2_1}, {"gears2cone_2.zqd", odtGearsCone2_2}, {"gearsingle.zqd", odtGearSingle}};
  // Set on each call, so the type of an earlier file does not remain when no entry matches.
  ObjectDragType = odtSimpleElement;
  for (const auto& [file, type] : table)
    if (name == file) ObjectDragType = type;
}

TDragElement* TZQCustomObject::GetDragElement() {
  // The choice is left in hDragElement and the return value is null; TZQMBSObject's version calls
  // this one and builds the drag element from that field. A single subsystem overrides a single
  // graphic object.
  if (GOList.Count() == 1) hDragElement = GOList[0];
  if (SubsList.Count() == 1) {
    // A subsystem element is no drag element of its own: its model stands
    // for it (a model object, which the component bar adds at once).
    auto* s = dynamic_cast<TSubsystem*>(static_cast<TObject*>(SubsList[0]));
    if (s && s->SubSystem()) hDragElement = s->SubSystem();
  }
  return nullptr;
}

bool TZQCustomObject::CanDragElement(TBasicElement* Element) {
  // Graphic elements and the graphic objects made of them (a component of
  // one graphic object drags it).
  return Element && (Element->BasicElementType == numerics::etGE || Element->BasicElementType == numerics::etGO);
}

TDragElement* TZQMBSObject::GetDragElement() {
  // The range test depends on the order of the enumeration: the gear types must lie together from
  // odtGears2 to odtGearSingle. A gear file is dragged as a whole model, because DragEvent works
  // on its joints and its force.
  if (ObjectDragType >= odtGears2 && ObjectDragType <= odtGearSingle) {
    hDragElement = this;
  } else {
    TZQCustomObject::GetDragElement();
    auto single = [&](numerics::TOOList& l) {
      if (l.Count() == 1) hDragElement = dynamic_cast<TBasicDragElement*>(l.Get(0));
    };
    // The order decides: a later list with exactly one element overrides an earlier one, so a file
    // with one body and one joint drags the joint.
    for (numerics::TOOList* l : std::initializer_list<numerics::TOOList*>{
             &BodyList, &JointList, &BFrcList, &STrqList, &CFrcList, &SFrcList, &AFrcList, &LFrcList})
      single(*l);
    // These two lines overrule the lists above: a single road wheel is dragged as its body, and a
    // file with several bodies as the whole model.
    if (BodyList.Count() == 1 && BodyList[0]->IsRoadWheel()) hDragElement = BodyList[0];
    if (BodyList.Count() > 1) hDragElement = this;
  }
  if (!hDragElement) return nullptr;
  // The drag element is created here and handed to the caller, with the hints of the chosen
  // element already in it.
  auto* drag = new TDragElement(hDragElement);
  hDragElement->AddDragHints(drag->OperationHints);
  return drag;
}

bool TZQMBSObject::CanDragElement(TBasicElement* Element) {
  if (!Element) return false;
  switch (Element->BasicElementType) {
    case numerics::etGE:
    case numerics::etGO:
    case numerics::etBody:
    case numerics::etSubsystem: return true;
    default: break;
  }
  if (dynamic_cast<TZQCustomObject*>(Element)) return true;
  // A link between bodies can be dragged only when at least one body of the model is in the tree.
  if (dynamic_cast<TBiLinkElement*>(Element))
    for (TObject* o : FullBodyList())
      if (static_cast<TBody*>(o)->InTree) return true;
  return false;
}

// ---------------------------------------------------------------- drops

TBody* TZQMBSObject::AddFromDrop(TZQMBSObject* ZQObject, const numerics::TVector3& Point) {
  // Only the first body and the first graphic object of the dropped model are taken over. Without
  // a body nothing is changed and null is returned.
  if (!ZQObject || ZQObject->BodyList.Count() == 0) return nullptr;
  TBody* from = ZQObject->BodyList[0];
  auto* body = new TBody(this);
  body->ElAssign(from, true);
  // The copied name is replaced by a free standard name, as this model may already have a body so
  // called.
  body->SetName(GetStdName(numerics::etBody, from->Name(), -1));
  BodyList.Add(body);
  if (ZQObject->GOList.Count() > 0) {
    TModelGraphicObject* src = ZQObject->GOList[0];
    // Created through the class of the source object, so the copy has the same derived type.
    auto* go = dynamic_cast<TModelGraphicObject*>(src->ElementClass()->Create(this));
    if (go) {
      go->ElAssign(src, false);
      go->SetName(body->Name());
      GOList.Add(go);
      // The copy sits at the end of the list: with 4 graphic objects here before, both its own
      // index and the index the body shows become 4. The index used in the dropped model would
      // point to a different object here.
      go->IndexInList = GOList.Count() - 1;
      body->SetGOIndex(GOList.Count() - 1);
    }
  }
  // Joint and position are set before the body list is announced as changed and the tree is
  // calculated, so that both steps work with the finished body.
  body->CreateBodyJoint();
  body->SetPosition(Point);
  OnBodyListChanged();
  CalcTree(false);
  CalcSSPosition();
  SetModified(true);
  return body;
}

void TZQMBSObject::IdentsFromDrop(double ObjSize) {
  TZQCustomObject::IdentsFromDrop(ObjSize);
  // The first group scales with the cube of the object size, the second with the size itself: a
  // size of 2 gives 8 and 2.
  const double m3 = ObjSize * ObjSize * ObjSize;
  for (const char* n : {"bfrc_spring_k", "clfrcstiffnessx", "clfrcstiffnessy", "clfrcstiffnessz", "clfrcdissx",
                        "clfrcdissy", "clfrcdissz"})
    SetNewIdentValue(n, m3);
  for (const char* n :
       {"bfrc_spring_l0", "bfrc_spring_r", "bfrc_spring_drod", "bfrc_damper_l0", "bfrc_damper_r", "bfrc_dampspr_k",
        "bfrc_dampspr_l0", "bfrc_dampspr_d", "bfrc_dampspr_r", "hlfrcspring", "rlfrcsptring", "dhlfrcspring",
        "hlfrcspringd", "rlfrcsptringd", "dhlfrcspringd"})
    SetNewIdentValue(n, ObjSize);
}

void TZQMBSObject::AddDragHints(TStringList& hList) {
  if (ObjectDragType >= odtGears2 && ObjectDragType <= odtGearsCone2_2) {
    hList.Add(base::LocalisedStrings(1195));
    hList.Add(base::LocalisedStrings(1196));
  } else if (ObjectDragType == odtGearSingle) {
    hList.Add(base::LocalisedStrings(1199));
    hList.Add(base::LocalisedStrings(1196));
  }
}

namespace {

// The points of the first and the second drop of the current gear drag.
TZQ3DPoint* GearDropPoints[2] = {nullptr, nullptr};

// odtGearSingle lies outside this range, while the tests for all gear types run up to it.
bool IsGearPair(TObjectDragType T) { return T >= odtGears2 && T <= odtGearsCone2_2; }

// Joint j takes the dropped point: its parent body as body 1, the axis as
// the first joint vector of a kind-0 joint, the point's expressions as
// attachment point 1.
void FitJoint(TModelJoint* Joint, TZQ3DPoint* P, const numerics::TVector3& Axis) {
  if (!Joint || !P) return;
  // If the parent of the point is not a body, body 1 of the joint becomes null.
  Joint->SetBody1(dynamic_cast<TBody*>(P->Parent()));
  auto* data = Joint->GeneralizedData();
  if (auto* two = dynamic_cast<T2VectorJoint*>(Joint->JointData()); two && Joint->ElementType() == 0)
    two->JointVectors[0] = Axis;
  for (int k = 1; k <= 3; ++k) Joint->SetAttachmentPoint(1, k, P->GetPoint(k));
  // Called last, when the axis and all three attachment expressions are in place.
  if (data) data->JointModification();
}

}  // namespace

// The two points are shared by all models, so they describe one gear drag at a time. They are not
// owned here; an index other than 0 or 1 gives null.
TZQ3DPoint* TZQMBSObject::DropPoint(int Index) { return Index >= 0 && Index < 2 ? GearDropPoints[Index] : nullptr; }

TZQDragEvents TZQMBSObject::DragEvent(const numerics::TVector3&, TObject* Element, TObject*, const std::string&) {
  TZQDragEvents result = hdeSkip;
  // A count of 0 marks the first step of a drag, so points left from an earlier drag are
  // forgotten.
  if (EventsCount == 0) GearDropPoints[0] = GearDropPoints[1] = nullptr;
  auto* point = dynamic_cast<TZQ3DPoint*>(Element);
  if (point) {
    auto* owner = dynamic_cast<TZQCustomObject*>(point->ElOwner());
    // FitJoint copies the expressions of the point as text. The identifiers they use are brought
    // over first, with the values they have in the owner of the point, so that the text can be
    // evaluated here.
    for (int k = 1; k <= 3; ++k)
      AppendIdentsFromExpression(point->GetPoint(k), owner ? owner->IdentifierList.get() : nullptr);
  }
  if (ObjectDragType >= odtGears2 && ObjectDragType <= odtGearSingle) {
    const bool pair = IsGearPair(ObjectDragType);
    auto* vec = dynamic_cast<TZQ3dVector*>(Element);
    auto* opoint = dynamic_cast<TZQ3dOrientedPoint*>(Element);
    // A gear pair needs an axis at both drops, which only a vector or an oriented point supplies.
    // The refusal leaves EventsCount as it was, so the same step can be tried again.
    if (pair && !vec && !opoint) {
      base::ShowProgramMessage(base::LocalisedStrings(1197), base::mtError, {base::mbOK}, 0, false);
      return hdeSkip;
    }
    numerics::TVector3 axis(1, 0, 0);
    if (vec)
      axis = vec->Vector;
    else if (opoint)
      axis = numerics::MatrixColumn(opoint->Orientation, 3);
    if (EventsCount == 0) {
      result = hdeContinue;
      if (!pair) {
        // The first step of a single gear picks a body, not a point: it becomes body 1 of the
        // first force element, unless it is Base0Body.
        auto* body = dynamic_cast<TBody*>(Element);
        if (body && body != Base0Body && SFrcList.Count() > 0) SFrcList[0]->SetBody1(body);
      } else {
        GearDropPoints[0] = point;
        if (JointList.Count() > 0) FitJoint(JointList[0], point, axis);
      }
    } else if (EventsCount == 1) {
      // A single gear's second drop must be a point as well: its body and
      // coordinates are read.
      if (!point) return hdeSkip;
      result = hdeDrop;
      GearDropPoints[1] = point;
      // A pair fits joint 0 at the first drop and joint 1 at the second. A single gear has just
      // one point to fit, at its second step, and that goes to joint 0.
      const int j = pair ? 1 : 0;
      if (j < JointList.Count()) FitJoint(JointList[j], point, axis);
    }
  }
  // Only an accepted step counts; after hdeSkip the next event meets the same stage again.
  if (result != hdeSkip) ++EventsCount;
  if (result == hdeDrop && SFrcList.Count() > 0 && SFrcList[0]->SFrcType() == sfrcGearing)
    if (auto* gear = dynamic_cast<TGearingFRC*>(SFrcList[0]->SFrcData())) {
      gear->ObjectDragType = int32_t(ObjectDragType);
      // For a single gear the first point is null here, because its first step stored none.
      gear->ComputeFromDrop(GearDropPoints[0], GearDropPoints[1]);
    }
  return result;
}

void TZQMBSObject::CorrectIdentsBeforeDrop() {
  if (ObjectDragType < odtGears2 || ObjectDragType > odtGearSingle) return;
  const bool single = ObjectDragType == odtGearSingle;
  // Numbers go on from the gears made so far: with a count of 4 a pair becomes Gear5 and Gear6 and
  // leaves the count at 6, while a single gear takes only Gear5.
  const std::string name1 = "Gear" + std::to_string(GearsCompCount + 1);
  ++GearsCompCount;
  std::string name2;
  if (!single) {
    name2 = "Gear" + std::to_string(GearsCompCount + 1);
    ++GearsCompCount;
  }
  for (int32_t i = 0; i < GetMBSIdentifierCount(); ++i) {
    TIdentifier* id = GetMBSIdentifier(i);
    const std::string oldName = id->Name();
    // The gear data finds the identifiers by these names later and keeps
    // the values the user changes in between.
    id->OldName = oldName;
    id->OldValue = id->Value();
    const std::string low = AnsiLowerCase(oldName);
    std::string newName;
    // The five characters of the prefix are replaced and the rest is kept, so with name1 "Gear5"
    // gear1_z becomes Gear5_z. For a single gear both prefixes lead to name1, as it has no second
    // name.
    if (low.rfind("gear1", 0) == 0 || (single && low.rfind("gear2", 0) == 0))
      newName = name1 + oldName.substr(5);
    else if (low.rfind("gear2", 0) == 0)
      newName = name2 + oldName.substr(5);
    else
      continue;
    // The new name goes to the identifier, to the identifier list through ChangeNumeric, and to
    // the texts of the object through ReplaceIdentifiers. If one were left out, expressions there
    // would go on using the old name.
    id->SetName(newName);
    IdentifierList->ChangeNumeric(i, oldName, newName);
    std::string protocol;
    ReplaceIdentifiers(oldName, newName, protocol);
  }
}

void TZQMBSObject::RefreshFromDropWithNewIdents() {
  if (ObjectDragType < odtGears2 || ObjectDragType > odtGearSingle) return;
  // Makes sense only after CorrectIdentsBeforeDrop, which stores the old names and values and
  // gives the new names.
  if (SFrcList.Count() > 0 && SFrcList[0]->SFrcType() == sfrcGearing)
    if (auto* gear = dynamic_cast<TGearingFRC*>(SFrcList[0]->SFrcData())) gear->CorrectFromDrop();
}

std::string TZQMBSObject::CurrentGearName() {
  // Reads the counter after CorrectIdentsBeforeDrop has raised it: at 6 a single gear is called
  // "Gear6" and a pair "Gear5_6".
  if (ObjectDragType == odtGearSingle) return "Gear" + std::to_string(GearsCompCount);
  if (IsGearPair(ObjectDragType))
    return "Gear" + std::to_string(GearsCompCount - 1) + "_" + std::to_string(GearsCompCount);
  return base::LocalisedStrings(976);
}

}  // namespace zq::model
