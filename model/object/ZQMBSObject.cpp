/*
 * Holds a multibody model together: it files elements into typed lists, includes sub-models
 * through subsystem elements, and finds elements by index, name or handle. Lookups start from the
 * lists, which AppendOwnElements and AppendWalk flatten into one sequence per element type and
 * scope; Walk hands that sequence out. For cached types the sequence is kept with a stamp, and
 * name, handle and position maps are built from it on first use. Rename and append notices patch
 * those caches in place for a lone top-level model; otherwise a changed stamp forces a rebuild.
 * Undo support, building helpers and the services for expression functions work on the same lists.
 */
#include "model/object/ZQMBSObject.h"

#include <unordered_map>
#include <unordered_set>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "expr/ZQFunctions.h"
#include "model/elements/DyxInp.h"
#include "model/elements/InputOptions.h"
#include "model/object/Connections.h"
#include "model/object/ModelContacts.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

std::function<TObjectList*()> ExternalInterfaceList;
std::function<std::string(const TObject*)> ExternalInterfaceCaption;
// While this is true, SetObjectSize stores a new size without refreshing the model.
bool ModelReadInProgress = false;

namespace {

// Types whose walks are kept between calls: their lists tell the stamps of
// every change of membership, name and owner.
bool CachedType(numerics::TElementType T) {
  // Types outside this list are walked afresh on each call of Walk. Adding a type here is correct
  // only if its stamp moves with every change that can alter its walk, since Valid compares
  // nothing else.
  switch (T) {
    case numerics::etBody:
    case numerics::etJoint:
    case numerics::etSubsystem:
    case numerics::etBFrc:
    case numerics::etLFrc:
    case numerics::etCFrc:
    case numerics::etAFrc:
    case numerics::etSFrc:
    case numerics::etExternal:
    case numerics::etWFrc:
    case numerics::etConnection:
    case numerics::etSensor:
    case numerics::etSTrq:
    case numerics::etLSC: return true;
    default: return false;
  }
}

// Types answered by the object itself, never by its sub-models: the point
// sequence already runs over the full body list, and the interfaces are one
// global list.
bool OwnOnlyType(numerics::TElementType T) { return T == numerics::etPoint || T == numerics::etInterface; }

// Both ends are exclusive. The check comes before a type is used for a walk, because a type may be
// a plain integer cast to the enumeration, as in GetElementByGLHandle.
bool ValidType(numerics::TElementType T) { return T > numerics::etNoType && T < numerics::ElementTypeCount; }

// Whether a joint may be left out of the tree (a joint class without that
// notion never may).
bool JointCanRemove(TModelJoint* j) { return j->CanRemoveJoint(); }

// One normal form for names without a path. The same form has to be used when filling PlainNames
// and when asking it, or equal names would be missed.
std::string LowerTrim(const std::string& s) { return AnsiLowerCase(Trim(s)); }

}  // namespace

// ---------------------------------------------------------------- look-up caches

struct TTypeCache {
  // All bits set marks a cache that holds no dated walk. Walk gives the same value to types that
  // are not cached.
  uint64_t Stamp = ~uint64_t(0);
  // The walk itself. The position in it is the element's zero-based index, and every map below is
  // derived from it.
  std::vector<TObject*> Seq;
  // Each flag tells whether its map has been filled from Seq. A lookup that needs only handles
  // therefore does not pay for building full names.
  bool NamesBuilt = false;
  std::unordered_map<std::string, TObject*> Names;  // normalised relative full name
  std::unordered_map<std::string, int32_t> NameCounts;  // elements per key
  bool HandlesBuilt = false;
  std::unordered_map<int32_t, TObject*> Handles;
  bool PosBuilt = false;
  std::unordered_map<const TObject*, int32_t> Pos;
  bool PlainBuilt = false;
  std::unordered_set<std::string> PlainNames;  // trimmed lower-case names
  bool BodyNamesBuilt = false;
  std::unordered_map<std::string, TObject*> BodyNames;  // lower-case body full names
  // First numbers not tried yet of the standard and unique names.
  std::unordered_map<std::string, int64_t> StdMemo, UniqueMemo;

  // Everything goes at once, because the maps hold pointers and numbers that belong to the old
  // Seq. References to Seq obtained earlier stay usable as objects, but their contents are
  // replaced.
  void Reset(uint64_t NewStamp) {
    Stamp = NewStamp;
    Seq.clear();
    NamesBuilt = HandlesBuilt = PosBuilt = PlainBuilt = BodyNamesBuilt = false;
    Names.clear();
    NameCounts.clear();
    Handles.clear();
    Pos.clear();
    PlainNames.clear();
    BodyNames.clear();
    StdMemo.clear();
    UniqueMemo.clear();
  }
};

// The caches of one model. An unordered_map keeps references to its values valid when other
// entries are added, so a TTypeCache reference survives a lookup of another type.
struct TModelLookups {
  std::unordered_map<int, TTypeCache> Caches;
  // Two slots per type: a type with value 3 uses key 6 for the walk without separate sub-models
  // and key 7 for the full one. Renamed and Appended compute the same key by hand, so the formulas
  // must stay alike.
  TTypeCache& Get(numerics::TElementType T, bool FullObject) { return Caches[int(T) * 2 + (FullObject ? 1 : 0)]; }

  // Returns the cache after making its sequence current. The stamp is read before the walk, so a
  // list change during the walk leaves the cache looking old and the next call rebuilds it. The
  // maps are not filled here; the caller runs the Build method it needs.
  TTypeCache& Valid(TZQMBSObject* Object, numerics::TElementType T, bool FullObject) {
    TTypeCache& c = Get(T, FullObject);
    const uint64_t stamp = ElementListsStamp(T);
    if (c.Stamp != stamp) {
      c.Reset(stamp);
      Object->AppendWalk(T, FullObject, c.Seq);
    }
    return c;
  }

  // On duplicate keys emplace keeps the first element of the walk, while NameCounts counts them
  // all: two elements with key "a" give a count of 2 and a pointer to the earlier one. Renamed
  // relies on both facts. The count is raised before the key is moved from.
  void BuildNames(TZQMBSObject* Object, TTypeCache& c) {
    if (c.NamesBuilt) return;
    for (TObject* e : c.Seq) {
      std::string key = NormalizedLookupName(Object->GetElementFullName(e, false));
      ++c.NameCounts[key];
      c.Names.emplace(std::move(key), e);
    }
    c.NamesBuilt = true;
  }
  // The first element with a given handle wins, the same answer a scan of Seq from the start would
  // give.
  void BuildHandles(TTypeCache& c) {
    if (c.HandlesBuilt) return;
    for (TObject* e : c.Seq) c.Handles.emplace(ObjectHandle(e), e);
    c.HandlesBuilt = true;
  }
  // Maps an element to its zero-based place in Seq. IndexOfElement answers from it, and Renamed
  // uses it to decide which of two elements with equal names comes first.
  void BuildPos(TTypeCache& c) {
    if (c.PosBuilt) return;
    for (size_t i = 0; i < c.Seq.size(); ++i) c.Pos.emplace(c.Seq[i], int32_t(i));
    c.PosBuilt = true;
  }
  void BuildPlain(TTypeCache& c) {
    if (c.PlainBuilt) return;
    for (TObject* e : c.Seq) c.PlainNames.insert(LowerTrim(ObjectName(e)));
    c.PlainBuilt = true;
  }
  // To be called on the cache of etBody only, because each entry is cast to TBody without a check.
  void BuildBodyNames(TZQMBSObject* Object, TTypeCache& c) {
    if (c.BodyNamesBuilt) return;
    for (TObject* e : c.Seq)
      c.BodyNames.emplace(AnsiLowerCase(Object->GetBodyFullName(static_cast<TBody*>(e))), e);
    c.BodyNamesBuilt = true;
  }

  // A rename of an element of a top-level model without sub-models: the
  // valid caches follow it in place where that is sure.
  void Renamed(TZQMBSObject* Object, TBasicElement* Item, numerics::TElementType T, const std::string& OldName,
               uint64_t Before);
  // An element appended at the end of the own list of a top-level model
  // without sub-models is appended to the valid caches in place.
  void Appended(TZQMBSObject* Object, TObject* Item, numerics::TElementType T, uint64_t Before) {
    // Handles both scopes, since without sub-models a new last element of the own list is also
    // last in both walks. This holds for joints too: the joints of bodies come before JointList in
    // either sequence.
    const uint64_t now = ElementListsStamp(T);
    for (int full = 0; full < 2; ++full) {
      auto it = Caches.find(int(T) * 2 + full);
      if (it == Caches.end()) continue;
      TTypeCache& c = it->second;
      // A cache that was already behind before this append has missed some other change. It keeps
      // its old stamp, so Valid rebuilds it.
      if (c.Stamp != Before) continue;
      c.Stamp = now;
      // Taken before push_back, so it is the index the new element will have.
      const int32_t index = int32_t(c.Seq.size());
      c.Seq.push_back(Item);
      // Only maps already built are extended. The others will be built later from Seq, which by
      // then contains the new element. As in BuildNames, emplace leaves an earlier holder of the
      // same key in place.
      if (c.NamesBuilt) {
        std::string key = NormalizedLookupName(Object->GetElementFullName(Item, false));
        ++c.NameCounts[key];
        c.Names.emplace(std::move(key), Item);
      }
      if (c.HandlesBuilt) c.Handles.emplace(ObjectHandle(Item), Item);
      if (c.PosBuilt) c.Pos.emplace(Item, index);
      if (c.PlainBuilt) c.PlainNames.insert(LowerTrim(ObjectName(Item)));
      if (c.BodyNamesBuilt)
        c.BodyNames.emplace(AnsiLowerCase(Object->GetBodyFullName(static_cast<TBody*>(Item))), Item);
    }
  }
};

namespace {

// Lowers a memo of the first untried number of Base to the number of a
// name that a rename freed (Base followed by digits only).
void FreeMemoNumber(std::unordered_map<std::string, int64_t>& Memo, const std::string& FreedName) {
  // With base "body" and a next number of 8, freeing "body3" lowers it to 3. Every base is tried,
  // as one name can match several: "body12" frees 12 for "body" and 2 for "body1".
  for (auto& [base, next] : Memo) {
    if (FreedName.size() <= base.size() || FreedName.compare(0, base.size(), base) != 0) continue;
    const std::string rest = FreedName.substr(base.size());
    // At most 18 digits are accepted, which always fit in 64 bits, so stoll cannot throw for
    // range. The length test above guarantees at least one character for it to parse.
    if (rest.size() > 18 || rest.find_first_not_of("0123456789") != std::string::npos) continue;
    next = std::min(next, int64_t(std::stoll(rest)));
  }
}

}  // namespace

// Tries to carry each current cache of the type over to the new stamp. Every continue leaves the
// old stamp, which is the fallback: Valid then rebuilds the whole cache. The checks that can give
// up come before the first change to the maps.
void TModelLookups::Renamed(TZQMBSObject* Object, TBasicElement* Item, numerics::TElementType T,
                            const std::string& OldName, uint64_t Before) {
  const uint64_t now = ElementListsStamp(T);
  // The relative full name of an element of a model without sub-models is
  // its name.
  const std::string fullName = Object->GetElementFullName(Item, false);
  for (int full = 0; full < 2; ++full) {
    auto it = Caches.find(int(T) * 2 + full);
    if (it == Caches.end()) continue;
    TTypeCache& c = it->second;
    // Before must be the stamp just ahead of the rename, or the cache has missed something else.
    // The second test makes sure that full name and plain name are indeed equal for this element.
    if (c.Stamp != Before || fullName != Item->Name()) continue;
    if (c.NamesBuilt) {
      const std::string oldKey = NormalizedLookupName(OldName), newKey = NormalizedLookupName(fullName);
      auto old = c.Names.find(oldKey);
      auto count = c.NameCounts.find(oldKey);
      // An old key that is not recorded, or a rename that does not alter the normalised key, is
      // left to a full rebuild.
      if (old == c.Names.end() || count == c.NameCounts.end() || oldKey == newKey) continue;
      // A key belongs to the first element of the list that has it: when
      // the renamed element held a key that others share, the next holder
      // is not known without the whole list.
      if (old->second == Item && count->second > 1) continue;
      // If another element holds the old key, its entry stays and only the count falls. Otherwise
      // the renamed element was the sole user and both entries disappear.
      if (old->second == Item) c.Names.erase(old);
      if (--count->second == 0) c.NameCounts.erase(count);
      // A count above 1 means the new name was already in use. The element nearer the start of the
      // walk must hold the key: with the present holder at position 5, an item at position 2 takes
      // over, while one at position 7 changes nothing but the count.
      if (++c.NameCounts[newKey] > 1) {
        BuildPos(c);
        TObject*& holder = c.Names[newKey];
        if (c.Pos.at(Item) < c.Pos.at(holder)) holder = Item;
      } else {
        c.Names[newKey] = Item;
      }
    }
    // Seq, Handles and Pos are kept, as a rename moves no element. The stamp is raised only now,
    // when the name maps agree with the new name.
    c.Stamp = now;
    // PlainNames is a set without counts, so it cannot tell whether another element still uses the
    // old name. It is dropped and refilled on demand, and so is the map of body names.
    c.PlainBuilt = c.BodyNamesBuilt = false;
    c.PlainNames.clear();
    c.BodyNames.clear();
    // The number in the old name is free again, so the search for the next standard or unique name
    // must be able to start from it.
    FreeMemoNumber(c.StdMemo, NormalizedLookupName(OldName));
    FreeMemoNumber(c.UniqueMemo, LowerTrim(OldName));
  }
}

void ElementListNotifyRenamed(TBasicElement* Item, const std::string& OldName, uint64_t Before) {
  auto* object = dynamic_cast<TZQMBSObject*>(ObjectOwner(Item));
  // With an owner or sub-models the element may also appear, under a longer name, in the caches of
  // other models. Nothing is patched then, and the changed stamp makes each cache rebuild when it
  // is next asked.
  if (!object || !object->fLookups || object->ElOwner() || object->SubsList.Count() > 0) return;
  object->fLookups->Renamed(object, Item, Item->BasicElementType, OldName, Before);
}

namespace {
// The comma expression sets the hook as a side effect of initialising this constant, so no
// explicit installation call is needed. The constant's value carries no information.
const bool RenameHookInstalled = (ElementRenamedHook = &ElementListNotifyRenamed, true);
}  // namespace

void ElementListNotifyAppended(TObject* Item, numerics::TOOList* List, numerics::TElementType ElType,
                               uint64_t Before) {
  auto* object = dynamic_cast<TZQMBSObject*>(ObjectOwner(Item));
  if (!object || !object->fLookups || object->ElOwner() || object->SubsList.Count() > 0) return;
  // Patching at the end is right only for a last element. An insertion in the middle would shift
  // later positions, so it is left to the rebuild.
  if (List->Count() == 0 || List->Get(List->Count() - 1) != Item) return;
  // The list has to be the one the walk really reads. Bodies and joints are compared with their
  // member lists directly; for the other types GetElementList names the list. A notice from some
  // other list, such as a derived one, is ignored.
  const bool own = (ElType == numerics::etBody && List == &object->BodyList) ||
                   (ElType == numerics::etJoint && List == &object->JointList) ||
                   (ElType != numerics::etBody && ElType != numerics::etJoint &&
                    object->GetElementList(ElType, false, true) == List);
  if (!own) return;
  object->fLookups->Appended(object, Item, ElType, Before);
}

// ---------------------------------------------------------------- life cycle

TZQMBSObject::TZQMBSObject(TObject* Owner) : TZQCustomObject(Owner), fLookups(std::make_unique<TModelLookups>()) {
  DataFile = "input";
  DataExt = "dat";
  // The simulation numbers its subsystems from 1; a model not yet placed
  // in a run answers as the first.
  fSimGlobalIndex = 1;
  // These are pointers to member lists, not copies, so both groups follow later changes. The walk
  // of external elements and the undo search by handle iterate over TwoBodyDataList; a link list
  // missing from it is not seen by them.
  VisibleDataList = std::make_unique<TListOf<numerics::TOOList>>();
  for (numerics::TOOList* l : std::initializer_list<numerics::TOOList*>{
           &BodyList, &JointList, &BFrcList, &LFrcList, &AFrcList, &SFrcList, &CollisionHandlerList})
    VisibleDataList->Add(l);
  TwoBodyDataList = {&JointList, &BFrcList, &STrqList, &LFrcList, &CFrcList, &AFrcList, &SFrcList};
  fEquationGenerationMethod = 2;
  // Without InputOptions the member keeps the value it already has.
  if (InputOptions) EquationSymbolic = InputOptions->DefaultSymbolicEquations;
  // Pairs a name with a class. Elements of these classes are sorted into their lists by
  // AddClassVariable, so a new class needs an entry here and a branch there.
  ClassList->Add("body", TBody::StaticClass());
  ClassList->Add("joint", TModelJoint::StaticClass());
  ClassList->Add("bfrc", TBFrc::StaticClass());
  ClassList->Add("strq", TSTrq::StaticClass());
  ClassList->Add("lfrc", TLFrc::StaticClass());
  ClassList->Add("sfrc", TSpecialFrc::StaticClass());
  ClassList->Add("cfrc", TContFrc::StaticClass());
  ClassList->Add("afrc", TAFrc::StaticClass());
  ClassList->Add("conn", TConnection::StaticClass());
  // The class is optional. When it is absent, a marker keeps the name "cadgear" registered.
  if (CadGearRecordClass)
    ClassList->Add("cadgear", CadGearRecordClass);
  else
    ClassList->Add("cadgear", CadGearRecordMarker);
  ClassList->Add("sensor", TSensor::StaticClass());
  ClassList->Add("localsc", TLocalSC::StaticClass());
}

// The undo list goes first, so the Clear below finds none and skips it. OnDestroy runs while the
// element lists are still filled, which lets a listener look at the model one last time.
TZQMBSObject::~TZQMBSObject() {
  UndoList.reset();
  if (OnDestroy) OnDestroy(this);
  Clear();
  PointList.Clear();
  // A sub-model freed before the element that includes it leaves that
  // element without a model rather than pointing at freed memory.
  if (fOwnerSubsystem && fOwnerSubsystem->SubSystem() == this) fOwnerSubsystem->SetSubSystem(nullptr);
}

// The order matters: undo records are dropped before the elements they may refer to, and OnClear
// is called only when the lists are empty and the change has been announced.
void TZQMBSObject::Clear() {
  if (OnStartClear) OnStartClear(this);
  if (UndoList) UndoList->Clear();
  // Sensors and local frames point at bodies: they go first.
  Sensors.Clear();
  LocalSC.Clear();
  CadGearList.Clear();
  TZQCustomObject::Clear();
  BodyList.Clear();
  JointList.Clear();
  BFrcList.Clear();
  while (STrqList.Count() > 0) STrqList.Delete(0);
  LFrcList.Clear();
  CFrcList.Clear();
  AFrcList.Clear();
  SFrcList.Clear();
  // The derived lists only repeat pointers held elsewhere. They are emptied too, so that none of
  // them keeps an element that is gone.
  fFullBodyList.Clear();
  fFullJointList.Clear();
  fIncludedBodyList.Clear();
  fObjectJointList.Clear();
  ConnList.Clear();
  WFrcList.Clear();
  CollisionHandlerList.Clear();
  // Called with etNoType instead of one type, since lists of many types have just been emptied.
  ElementListsChanged(numerics::etNoType);
  if (OnClear) OnClear(this);
}

// Adds the element to exactly one list: the first branch whose cast succeeds takes it, so a class
// that fits several branches depends on their order. A gear must be both an ICadGearSketch and a
// TBasicElement. Whatever no branch accepts goes on to the base class.
void TZQMBSObject::AddClassVariable(base::TReadWriteElement*& Element) {
  if (auto* b = dynamic_cast<TBody*>(Element))
    BodyList.Add(b);
  else if (auto* j = dynamic_cast<TModelJoint*>(Element))
    JointList.Add(j);
  else if (auto* t = dynamic_cast<TSTrq*>(Element))
    STrqList.Add(t);
  else if (auto* f = dynamic_cast<TBFrc*>(Element))
    BFrcList.Add(f);
  else if (auto* l = dynamic_cast<TLFrc*>(Element))
    LFrcList.Add(l);
  else if (auto* c = dynamic_cast<TContFrc*>(Element))
    CFrcList.Add(c);
  else if (auto* a = dynamic_cast<TAFrc*>(Element))
    AFrcList.Add(a);
  else if (auto* sf = dynamic_cast<TSpecialFrc*>(Element))
    SFrcList.Add(sf);
  else if (auto* conn = dynamic_cast<TConnection*>(Element))
    ConnList.Add(conn);
  else if (auto* lsc = dynamic_cast<TLocalSC*>(Element))
    LocalSC.Add(lsc);
  else if (auto* sensor = dynamic_cast<TSensor*>(Element))
    Sensors.Add(sensor);
  else if (auto* gear = dynamic_cast<ICadGearSketch*>(Element); gear && dynamic_cast<TBasicElement*>(Element))
    CadGearList.Add(dynamic_cast<TBasicElement*>(Element));
  else
    TZQCustomObject::AddClassVariable(Element);
}

// The new type is set before the test, so a result of true also means the change has been made.
// Only a change to otMBSSimple can be refused, and only when the model has wheelsets; the type is
// then otRailVehicle on return.
bool TZQMBSObject::CanChangeType(TObjectType NewObjectType) {
  SetObjectType(NewObjectType);
  if (NewObjectType != otMBSSimple || NumberOfRWheels() == 0) return true;
  std::string text = base::LocalisedStrings(1410);
  if (text.empty()) text = "The model holds a rail wheelset: it cannot become a simple multibody model.";
  base::ShowProgramMessage(text, base::mtInformation, base::TMsgDlgButtons{base::mbOK}, 0, false);
  SetObjectType(otRailVehicle);
  return false;
}

// Clearing the flag goes no further than the base class. Setting it declares the data and the
// equations out of date and recalculates the system position: with autodetection there is a first
// pass with true, and the pass with false follows in either case.
void TZQMBSObject::SetModified(bool Value) {
  TZQCustomObject::SetModified(Value);
  if (!Value) return;
  DataOK = false;
  fEquationsOK = false;
  if (AutodetectionPresented()) CalcSystemPosition(true, nullptr);
  CalcSystemPosition(false, nullptr);
  TreeModified = false;
}

// Sub-models come before the early return, so one with a different size is brought into line even
// when this model already has the value. A sub-model whose size is already equal is not entered.
void TZQMBSObject::SetObjectSize(double Value) {
  for (TSubsystem* s : SubsList)
    if (auto* m = dynamic_cast<TZQMBSObject*>(s->fSubSystem); m && m->fObjectSize != Value) m->SetObjectSize(Value);
  if (Value == fObjectSize) return;
  TZQCustomObject::SetObjectSize(Value);
  if (NeedRefresh && !ModelReadInProgress) Refresh(true);
  if (OnSizeChanged) OnSizeChanged(Value);
}

// Uses the full walk, so bodies of separate sub-models count as well.
double TZQMBSObject::GetTotalMass() {
  double m = 0;
  for (TObject* b : Walk(numerics::etBody, true)) m += static_cast<TBody*>(b)->MassNumeric();
  return m;
}

// ---------------------------------------------------------------- walks

void TZQMBSObject::RebuildDerivedLists() {
  // Bodies and joints are gathered in one pass, so one combined stamp dates all three lists.
  const uint64_t stamp = ElementListsStamp(numerics::etBody) + ElementListsStamp(numerics::etJoint);
  if (stamp == fDerivedStamp) return;
  // Set before the lists are filled, so a nested request to this same object returns at once
  // instead of starting the rebuild again.
  fDerivedStamp = stamp;
  fFullBodyList.Clear();
  fIncludedBodyList.Clear();
  fFullJointList.Clear();
  // Own elements come first, then those of the sub-models in the order of SubsList; indices depend
  // on this order. With own bodies A and B and a separate sub-model holding C, the full list is A,
  // B, C and the included list is A, B. Among own joints, those that belong to bodies precede
  // JointList.
  for (TBody* b : BodyList) {
    fFullBodyList.Add(b);
    fIncludedBodyList.Add(b);
    if (b->BodyJoint()) fFullJointList.Add(b->BodyJoint());
  }
  for (TModelJoint* j : JointList) fFullJointList.Add(j);
  for (TSubsystem* s : SubsList) {
    auto* m = dynamic_cast<TZQMBSObject*>(s->fSubSystem);
    // An element without a multibody sub-model adds nothing, and a model that includes itself must
    // not be entered again.
    if (!m || m == this) continue;
    for (TObject* b : m->FullBodyList()) fFullBodyList.Add(b);
    for (TObject* j : m->FullJointList()) fFullJointList.Add(j);
    if (!IsSeparateSubsystemType(s->fSubsType))
      for (TObject* b : m->IncludedBodyList()) fIncludedBodyList.Add(b);
  }
}

// Returns the member list itself, brought up to date first. Its contents can be replaced by the
// next call after a change, so don't edit the list or hold it across changes.
TObjectList& TZQMBSObject::FullBodyList() {
  RebuildDerivedLists();
  return fFullBodyList;
}

TObjectList& TZQMBSObject::IncludedBodyList() {
  RebuildDerivedLists();
  return fIncludedBodyList;
}

TObjectList& TZQMBSObject::FullJointList() {
  RebuildDerivedLists();
  return fFullJointList;
}

// Refills one shared member on each call, so the result lasts only until the next call. Of the
// joints that belong to bodies, only those that may not be removed are taken; the joints of
// JointList all follow.
TObjectList* TZQMBSObject::GetObjectJointList() {
  fObjectJointList.Clear();
  for (TBody* b : BodyList)
    if (TModelJoint* j = b->BodyJoint(); j && !JointCanRemove(j)) fObjectJointList.Add(j);
  for (TModelJoint* j : JointList) fObjectJointList.Add(j);
  return &fObjectJointList;
}

// FullObject matters in this switch for bodies and joints only; for the other types sub-models are
// added by AppendWalk. Code that wants to change a joint list must pass RealJointList as true and
// FullObject as false, as the alternatives are derived lists. For etBearing the result is the
// whole SubsList, unfiltered.
TObjectList* TZQMBSObject::GetElementList(numerics::TElementType ElType, bool FullObject, bool RealJointList) {
  switch (ElType) {
    case numerics::etBody: return FullObject ? &FullBodyList() : &BodyList;
    case numerics::etJoint:
      if (FullObject) return &FullJointList();
      return RealJointList ? &JointList : GetObjectJointList();
    case numerics::etSubsystem:
    case numerics::etBearing: return &SubsList;
    case numerics::etBFrc: return &BFrcList;
    case numerics::etLFrc: return &LFrcList;
    case numerics::etCFrc: return &CFrcList;
    case numerics::etAFrc: return &AFrcList;
    case numerics::etSFrc: return &SFrcList;
    case numerics::etWFrc: return &WFrcList;
    case numerics::etConnection: return &ConnList;
    case numerics::etSensor: return &Sensors;
    case numerics::etSTrq: return &STrqList;
    case numerics::etLSC: return &LocalSC;
    default: return TZQCustomObject::GetElementList(ElType, FullObject, false);
  }
}

void TZQMBSObject::AppendOwnElements(numerics::TElementType ElType, bool FullObject, std::vector<TObject*>& Seq) {
  switch (ElType) {
    // External elements have no list of their own. They are the links in the two-body lists that
    // carry an external element.
    case numerics::etExternal:
      for (numerics::TOOList* list : TwoBodyDataList)
        for (TObject* e : *list)
          if (auto* link = dynamic_cast<TBiLinkElement*>(e); link && link->ExternalEl()) Seq.push_back(e);
      return;
    case numerics::etBearing:
      // The subsystem elements that hold a bearing.
      for (TSubsystem* s : SubsList)
        if (s->SubsType() == ssBearing && s->SubSystem()) Seq.push_back(s);
      return;
    case numerics::etPoint:
      // For each body the points come first, then the vectors, then the oriented points. If body A
      // has two points and one vector, the first point of the next body has index 3. The full body
      // list covers the sub-models, which is why AppendWalk does not descend for this type.
      for (TObject* o : FullBodyList()) {
        auto* b = static_cast<TBody*>(o);
        for (TZQ3DPoint* p : b->Points) Seq.push_back(p);
        for (TZQ3dVector* p : b->Vectors) Seq.push_back(p);
        for (TZQ3dOrientedPoint* p : b->OrientedPoints) Seq.push_back(p);
      }
      return;
    // Empty places are skipped, so an index in this sequence can differ from the position inside
    // the graphic object.
    case numerics::etGE:
      for (TModelGraphicObject* go : GOList)
        for (int32_t i = 0; i < go->GECount(); ++i)
          if (TBasicElement* ge = go->GetGE(i)) Seq.push_back(ge);
      return;
    default:
      if (TObjectList* list = GetElementList(ElType, FullObject, false))
        for (TObject* e : *list) Seq.push_back(e);
      return;
  }
}

// Appends depth first: own elements, then each sub-model with everything below it, in the order of
// SubsList. Indices given out by GetElement and IndexOfElement are places in this sequence.
void TZQMBSObject::AppendWalk(numerics::TElementType ElType, bool FullObject, std::vector<TObject*>& Seq) {
  AppendOwnElements(ElType, FullObject, Seq);
  if (OwnOnlyType(ElType)) return;
  // The full body and joint lists already include the sub-models, so descending here would list
  // those elements twice.
  if (FullObject && (ElType == numerics::etBody || ElType == numerics::etJoint)) return;
  for (TSubsystem* s : SubsList) {
    auto* m = dynamic_cast<TZQMBSObject*>(s->fSubSystem);
    if (!m || m == this) continue;
    // Without FullObject, a separate sub-model is left out together with all that it contains. The
    // flag is passed down, so the same choice is made at each level.
    if (FullObject || !IsSeparateSubsystemType(s->fSubsType)) m->AppendWalk(ElType, FullObject, Seq);
  }
}

// The reference points into the cache. For a cached type it stays good until the lists change; for
// any other type the next call with the same type and scope refills it. Don't change the model's
// lists while looping over the result.
const std::vector<TObject*>& TZQMBSObject::Walk(numerics::TElementType ElType, bool FullObject) {
  if (CachedType(ElType)) return fLookups->Valid(this, ElType, FullObject).Seq;
  TTypeCache& c = fLookups->Get(ElType, FullObject);
  c.Reset(~uint64_t(0));
  AppendWalk(ElType, FullObject, c.Seq);
  return c.Seq;
}

// Without IncludeSubs the count skips AppendWalk, but bodies and joints asked with FullObject
// still include the sub-models, since their own list is then the full one. The same goes for
// points.
int32_t TZQMBSObject::ElementCount(numerics::TElementType ElType, bool FullObject, bool IncludeSubs) {
  if (!ValidType(ElType)) return 0;
  if (IncludeSubs) return int32_t(Walk(ElType, FullObject).size());
  std::vector<TObject*> own;
  AppendOwnElements(ElType, FullObject, own);
  return int32_t(own.size());
}

// Zero-based, with -1 reserved for the base body when bodies are asked for. Any other index out of
// range gives null.
TObject* TZQMBSObject::GetElement(int32_t Index, numerics::TElementType ElType, bool FullObject) {
  if (ElType == numerics::etBody && Index == -1) return Base0Body;
  if (Index < 0 || !ValidType(ElType)) return nullptr;
  const std::vector<TObject*>& seq = Walk(ElType, FullObject);
  return size_t(Index) < seq.size() ? seq[size_t(Index)] : nullptr;
}

// The inverse of GetElement, except that the base body gets no special value here. The pointer is
// only compared, not followed.
int32_t TZQMBSObject::IndexOfElement(numerics::TElementType ElType, const TObject* Element, bool FullObject) {
  if (!Element || !ValidType(ElType)) return -1;
  if (CachedType(ElType)) {
    TTypeCache& c = fLookups->Valid(this, ElType, FullObject);
    fLookups->BuildPos(c);
    auto it = c.Pos.find(Element);
    return it == c.Pos.end() ? -1 : it->second;
  }
  const std::vector<TObject*>& seq = Walk(ElType, FullObject);
  for (size_t i = 0; i < seq.size(); ++i)
    if (seq[i] == Element) return int32_t(i);
  return -1;
}

int32_t TZQMBSObject::GetElementLocalIndex(numerics::TElementType ElType, const TObject* Element) {
  // The result counts from 1, and 0 stands for the base body. The last condition keeps a null
  // element from matching when Base0Body is null too.
  if (ElType == numerics::etBody && Element == Base0Body && Element) return 0;
  const int32_t i = IndexOfElement(ElType, Element, false);
  return i < 0 ? -1 : i + 1;
}

// Zero-based, unlike GetElementLocalIndex. Joints are tested first so that they are looked up in
// JointList and not in the derived list that GetElementList would return.
int32_t TZQMBSObject::GetElementLocalIndexEx(const TObject* Element) {
  if (!Element) return -1;
  TObjectList* list = nullptr;
  if (dynamic_cast<const TModelJoint*>(Element))
    list = &JointList;
  else if (auto* e = dynamic_cast<const TBasicElement*>(Element))
    list = GetElementList(e->BasicElementType, false, false);
  else if (dynamic_cast<const TIdentifier*>(Element))
    list = &IdentifierList->Identifiers;
  if (!list) return -1;
  const int i = list->IndexOf(Element);
  if (i >= 0) return i;
  // When the pointer itself is not in the list, an element with the same handle is accepted, so
  // another instance with that handle still finds its place. Negative handles are not compared.
  const int32_t handle = ObjectHandle(Element);
  if (handle < 0) return -1;
  for (int k = 0; k < list->Count(); ++k)
    if (ObjectHandle(list->Get(k)) == handle) return k;
  return -1;
}

// Uses the real joint list, so joint numbers differ from GetElement. With one unremovable body
// joint B and one joint J in JointList, index 0 gives J here, whereas GetElement without
// FullObject gives B.
TObject* TZQMBSObject::GetLocalElement(int32_t Index, numerics::TElementType ElType) {
  TObjectList* list = GetElementList(ElType, false, true);
  return list && Index >= 0 && Index < list->Count() ? list->Get(Index) : nullptr;
}

int32_t TZQMBSObject::LocalElementCount(numerics::TElementType ElType) {
  TObjectList* list = GetElementList(ElType, false, true);
  return list ? list->Count() : 0;
}

// Null also means that the element at this index has no sub-model, or one that is not a multibody
// model.
TZQMBSObject* TZQMBSObject::GetMBSSubsystem(int32_t Index) {
  return Index >= 0 && Index < SubsList.Count() ? dynamic_cast<TZQMBSObject*>(SubsList[Index]->fSubSystem)
                                                : nullptr;
}

int32_t TZQMBSObject::SubsCount(TSubsystemType SubsType) {
  int32_t n = 0;
  for (TObject* o : Walk(numerics::etSubsystem, true))
    if (static_cast<TSubsystem*>(o)->fSubsType == SubsType) ++n;
  return n;
}

// The index counts only subsystems of the requested type, in full walk order. For index 1 and the
// types X, Y, X, the first X lowers it to 0, Y is passed over, and the second X is returned.
TZQMBSObject* TZQMBSObject::GetSubsystem(int32_t Index, TSubsystemType SubsType) {
  if (Index < 0) return nullptr;
  for (TObject* o : Walk(numerics::etSubsystem, true)) {
    auto* s = static_cast<TSubsystem*>(o);
    if (s->fSubsType != SubsType) continue;
    if (Index-- == 0) return dynamic_cast<TZQMBSObject*>(s->fSubSystem);
  }
  return nullptr;
}

// ---------------------------------------------------------------- by name, handle, pick name

TObject* TZQMBSObject::GetElementByFullName(numerics::TElementType ElType, const std::string& aName, bool FullPath) {
  if (!ValidType(ElType)) return nullptr;
  const std::string wanted = NormalizedLookupName(aName);
  if (wanted.empty()) return nullptr;
  // A point name that reads as an integer is taken as a number and handed to FindPoint, without
  // falling back to a search by name.
  if (ElType == numerics::etPoint) {
    int64_t tag = 0;
    if (TryStrToInt64(Trim(aName), tag)) return FindPoint(Trim(aName));
  }
  // Identifiers belong to the model that holds them, so the path is resolved first. For
  // "cab.seat.k" the split at the last dot looks up subsystem "cab.seat" and then searches its
  // identifier list for "k". An unknown path gives null.
  if (ElType == numerics::etIdentifier && !FullPath) {
    std::string rest = Trim(aName);
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
    const size_t dot = rest.rfind('.');
    TZQCustomObject* owner = this;
    if (dot != std::string::npos) {
      auto* s = dynamic_cast<TSubsystem*>(GetElementByFullName(numerics::etSubsystem, rest.substr(0, dot), false));
      owner = s ? s->fSubSystem : nullptr;
      rest = rest.substr(dot + 1);
    }
    return owner ? owner->IdentifierList->FindByName(rest) : nullptr;
  }
  // The name map holds names relative to this model, so it cannot answer a request with a full
  // path; that one goes through the scan below. Both search the full walk and return the first
  // match.
  if (CachedType(ElType) && !FullPath) {
    TTypeCache& c = fLookups->Valid(this, ElType, true);
    fLookups->BuildNames(this, c);
    auto it = c.Names.find(wanted);
    return it == c.Names.end() ? nullptr : it->second;
  }
  for (TObject* e : Walk(ElType, true))
    if (NormalizedLookupName(GetElementFullName(e, FullPath)) == wanted) return e;
  return nullptr;
}

// The search starts at the root, so the element found may lie outside this model. The caches used
// are those of the root as well.
TObject* TZQMBSObject::GetElementByHandle(numerics::TElementType ElType, int32_t aHandle) {
  auto* root = dynamic_cast<TZQMBSObject*>(RootObject());
  if (!root || !ValidType(ElType)) return nullptr;
  if (ElType == numerics::etMBSSubsystem) {
    for (TObject* o : root->Walk(numerics::etSubsystem, true)) {
      auto* s = static_cast<TSubsystem*>(o);
      // The handle of the sub-model counts when there is one, otherwise that of the subsystem
      // element. A match of the second kind returns null, as there is no sub-model to give.
      const int32_t h = s->fSubSystem ? s->fSubSystem->Handle() : s->Handle();
      if (h == aHandle) return s->fSubSystem;
    }
    return nullptr;
  }
  if (CachedType(ElType)) {
    TTypeCache& c = root->fLookups->Valid(root, ElType, true);
    root->fLookups->BuildHandles(c);
    auto it = c.Handles.find(aHandle);
    return it == c.Handles.end() ? nullptr : it->second;
  }
  for (TObject* e : root->Walk(ElType, true))
    if (ObjectHandle(e) == aHandle) return e;
  return nullptr;
}

TObject* TZQMBSObject::GetElementByGLHandle(int64_t aHandle) {
  if (aHandle <= 0) return nullptr;
  // The decoded type is an arbitrary integer, so it must pass ValidType before it selects a walk.
  int32_t type = 0, handle = -1;
  DecodeGLHandle(aHandle, type, handle);
  if (!ValidType(numerics::TElementType(type))) return nullptr;
  return GetElementByHandle(numerics::TElementType(type), handle);
}

bool TZQMBSObject::GetElementIndicesByName(numerics::TElementType ElType, const std::string& aName, int32_t& lIndex,
                                           int32_t& lSubs) {
  // Nothing to look up counts as success, and both outputs keep their values, so the caller has to
  // set them beforehand.
  if (aName.empty() || ElType == numerics::etNoType) return true;
  TObject* e = GetElementByFullName(ElType, aName, false);
  if (!e) return false;
  // The index is zero-based in the full walk of this model, while lSubs is the simulation number
  // of the model that owns the element. Both are written even when the result is false because one
  // of them is -1.
  lIndex = IndexOfElement(ElType, e, true);
  TZQCustomObject* owner = ObjectOwner(e);
  lSubs = owner ? owner->SimGlobalIndex() : -1;
  return lIndex != -1 && lSubs != -1;
}

TModelGraphicObject* TZQMBSObject::GetGOByName(const std::string& Name) {
  for (TModelGraphicObject* go : GOList)
    if (AnsiSameText(go->Name(), Name)) return go;
  return nullptr;
}

// File names are compared exactly, letter case included, whereas GetGOByName ignores case.
int32_t TZQMBSObject::GOIndexByFileName(const std::string& AFileName) {
  for (int i = 0; i < GOList.Count(); ++i)
    if (GOList[i]->PartFileName == AFileName) return i;
  return -1;
}

// Standard names are numbered over the full walk, unique names over the walk without separate
// sub-models, hence the inverted flag. Null tells the caller that this type keeps no memo.
int64_t* TZQMBSObject::NameNumberMemo(numerics::TElementType ElType, bool Unique, const std::string& Base) {
  if (!CachedType(ElType)) return nullptr;
  // Valid as long as the cache it lives in: a rename or a removal rebuilds
  // the cache and forgets the numbers.
  TTypeCache& c = fLookups->Valid(this, ElType, !Unique);
  return Unique ? &c.UniqueMemo[Base] : &c.StdMemo[Base];
}

// LowerName must arrive trimmed and in lower case, as it is compared unchanged. The walk includes
// sub-models that are not separate, so their names count as taken too.
bool TZQMBSObject::PlainNameTaken(numerics::TElementType ElType, const std::string& LowerName) {
  if (!CachedType(ElType)) return TZQCustomObject::PlainNameTaken(ElType, LowerName);
  TTypeCache& c = fLookups->Valid(this, ElType, false);
  fLookups->BuildPlain(c);
  return c.PlainNames.count(LowerName) > 0;
}

// ---------------------------------------------------------------- bodies

TBody* TZQMBSObject::GetBodyByName(const std::string& bName) {
  // Reserved words are tested before the map, so a body with such a name cannot be reached here. A
  // null result stands for "none" as well as for an unknown name.
  std::string name = LowerTrim(bName);
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = Trim(name.substr(1, name.size() - 2));
  if (name == "none") return nullptr;
  if (name == "external") return ExternalBody;
  // The last spelling goes through AnsiLowerCase because the requested name did as well.
  if (name == "0" || name == "base0" || name == AnsiLowerCase("база(ск0)")) return Base0Body;
  TTypeCache& c = fLookups->Valid(this, numerics::etBody, true);
  fLookups->BuildBodyNames(this, c);
  auto it = c.BodyNames.find(name);
  return it == c.BodyNames.end() ? nullptr : static_cast<TBody*>(it->second);
}

// Special bodies have codes of their own: -2 for no body, -1 for the external body, 0 for the base
// body. Listed bodies count from 1 in the walk without separate sub-models, so the third has index
// 3. GetGlobalBodyIndex uses the same codes over the full walk.
int32_t TZQMBSObject::GetBodyIndex(const TBody* Body) {
  if (!Body) return -2;
  if (Body == ExternalBody) return -1;
  if (Body == Base0Body) return 0;
  return 1 + IndexOfElement(numerics::etBody, Body, false);
}

int32_t TZQMBSObject::GetGlobalBodyIndex(const TBody* Body) {
  if (!Body) return -2;
  if (Body == ExternalBody) return -1;
  if (Body == Base0Body) return 0;
  return 1 + IndexOfElement(numerics::etBody, Body, true);
}

// Gives -1 for null and for a body that is not in the walk, and has no special code for the
// external body.
int32_t TZQMBSObject::GetBodyLocalNumber(const TBody* Body) {
  if (Body && Body == Base0Body) return 0;
  const int32_t i = IndexOfElement(numerics::etBody, Body, false);
  return i < 0 ? -1 : i + 1;
}

// Takes the numbers from 1 that GetBodyIndex gives to listed bodies. The codes for special bodies,
// 0 included, yield an empty name.
std::string TZQMBSObject::GetBodyNameByIndex(int32_t bindex, bool FullName) {
  const std::vector<TObject*>& seq = Walk(numerics::etBody, false);
  if (bindex < 1 || size_t(bindex) > seq.size()) return {};
  return GetElementFullName(seq[size_t(bindex - 1)], FullName);
}

// Counts from 1 over the walk without separate sub-models, in which the unremovable joints of
// bodies come first. Letter case is ignored.
int32_t TZQMBSObject::GetJointIndexByName(const std::string& jName) {
  const std::string wanted = Trim(jName);
  const std::vector<TObject*>& seq = Walk(numerics::etJoint, false);
  for (size_t i = 0; i < seq.size(); ++i)
    if (AnsiSameText(GetElementFullName(seq[i], false), wanted)) return int32_t(i) + 1;
  return -1;
}

std::string TZQMBSObject::GetJointNameByIndex(int32_t jindex) {
  const std::vector<TObject*>& seq = Walk(numerics::etJoint, false);
  if (jindex < 1 || size_t(jindex) > seq.size()) return {};
  return GetElementFullName(seq[size_t(jindex - 1)], false);
}

std::string TZQMBSObject::GetBodyName(const TBody* Body) {
  return Body ? Body->Name() : base::LocalisedStrings(334);
}

std::string TZQMBSObject::GetBodyFullName(const TBody* Body) {
  if (!Body) return base::LocalisedStrings(334);
  std::string name = Body->Name();
  if (Body == Base0Body) return name;
  // Climbs from the body's owner up to this model, putting each name in front. Asked from the
  // root, body "wheel" in sub-model "bogie" gives "bogie.wheel"; asked from the sub-model itself,
  // just "wheel". The names in the body map are made this way.
  for (TZQCustomObject* o = Body->ElOwner(); o && o != this; o = o->ElOwner()) name = o->Name() + "." + name;
  return name;
}

// The result ends in a dot, ready for an element name to follow. For sub-model "bogie" of root
// "car" it is "bogie." or, with IncludeRoot, "car.bogie."; the root without IncludeRoot gives an
// empty string.
std::string TZQMBSObject::GetObjectFullName(bool IncludeRoot) {
  std::string s;
  for (TZQCustomObject* o = this; o; o = o->ElOwner()) {
    if (!o->ElOwner() && !IncludeRoot) break;
    s = o->Name() + "." + s;
  }
  return s;
}

// Like GetObjectFullName, but built from identifiers instead of names and without the root in any
// case.
std::string TZQMBSObject::GetPathToName() {
  std::string s;
  for (TZQCustomObject* o = this; o && o->ElOwner(); o = o->ElOwner()) s = o->ObjectIdentifier() + "." + s;
  return s;
}

// ---------------------------------------------------------------- identifiers

int32_t TZQMBSObject::FullIdentifiersCount() {
  int32_t n = IdentifierList->Count();
  for (TSubsystem* s : SubsList) {
    auto* m = dynamic_cast<TZQMBSObject*>(s->fSubSystem);
    if (!m || m == this) continue;
    // Separate sub-models are left out, except for ballast. The same rule applies inside each
    // sub-model through the recursion.
    if (!IsSeparateSubsystemType(s->fSubsType) || s->fSubsType == ssBallast) n += m->FullIdentifiersCount();
  }
  return n;
}

bool TZQMBSObject::SetIdentifierValue(const std::string& IdenName, double NewValue, bool FullPath) {
  auto* ident = dynamic_cast<TIdentifier*>(GetElementByFullName(numerics::etIdentifier, IdenName, FullPath));
  if (!ident) return false;
  ident->SetValue(NewValue);
  return true;
}

void TZQMBSObject::AddSimilarIdents(const TZQCustomObject* Root, const std::string& Name, bool WithValue,
                                    TStringList& List) {
  TZQCustomObject::AddSimilarIdents(Root, Name, WithValue, List);
  // Here separate sub-models are searched too, unlike in FullIdentifiersCount.
  for (TSubsystem* s : SubsList)
    if (auto* model = dynamic_cast<TZQMBSObject*>(s->fSubSystem); model && model != this)
      model->AddSimilarIdents(Root, Name, WithValue, List);
}

// ---------------------------------------------------------------- undo model

namespace {

// Picks the list that undo may edit. Joints need JointList itself, because extracting from a
// derived list would not take them out of the model. Null means that the element's type has no
// editable list here.
numerics::TOOList* UndoListOf(TZQMBSObject& M, const TBasicElement* Element) {
  if (dynamic_cast<const TModelJoint*>(static_cast<const TObject*>(Element))) return &M.JointList;
  if (dynamic_cast<const TModelGraphicObject*>(Element)) return &M.GOList;
  return dynamic_cast<numerics::TOOList*>(M.GetElementList(Element->BasicElementType, false, true));
}

}  // namespace

bool TZQMBSObject::UndoElementInModel(const TBasicElement* Element) {
  if (!Element) return false;
  numerics::TOOList* list = UndoListOf(*this, Element);
  return list && list->IndexOf(Element) >= 0;
}

// Takes the element out of its list but leaves it alive, so the undo record can hold it and put it
// back. An element that is not in this model's lists is left alone.
void TZQMBSObject::ExtractUndoElement(TBasicElement* Element) {
  if (!Element) return;
  // What refers to a body or a graphic object is detached first; the undo
  // record keeps the codes to attach it again.
  if (auto* b = dynamic_cast<TBody*>(Element); b && BodyList.IndexOf(b) >= 0) StartBodyDeleting(b, true);
  if (auto* s = dynamic_cast<TSubsystem*>(Element); s && SubsList.IndexOf(s) >= 0) StartSubsystemDeleting(s, false);
  // The contacts that name a curve forget it (the undo record gives it back).
  if (auto* c = dynamic_cast<TZQCurve*>(Element); c && CurveList.IndexOf(c) >= 0) ContactsOnDeleteCurve(*this, c);
  if (auto* go = dynamic_cast<TModelGraphicObject*>(Element)) {
    // The position is read before the extraction, because OnDestroyGO has to be told where the
    // object was.
    const int i = GOList.IndexOf(go);
    if (i < 0) return;
    GOList.Extract(go);
    go->IndexInList = -1;
    OnDestroyGO(i);
    return;
  }
  if (numerics::TOOList* list = UndoListOf(*this, Element); list && list->IndexOf(Element) >= 0) {
    list->Extract(Element);
    // A connection taken out leaves its element unconnected.
    if (auto* c = dynamic_cast<TConnection*>(Element); c && c->Element() && c->Point() &&
                                                       c->Element()->ExtConnectionPoint() == c->Point())
      c->Element()->SetExtConnectionPoint(nullptr);
  }
}

void TZQMBSObject::ReplaceUndoElement(TBasicElement* Current, TBasicElement* Kept) {
  auto* leaving = dynamic_cast<TSubsystem*>(Current);
  auto* coming = dynamic_cast<TSubsystem*>(Kept);
  // Only the exchange of one subsystem for another is handled here, and only if the old one is in
  // this model. Everything else takes the base class route.
  if (!leaving || !coming || SubsList.IndexOf(leaving) < 0) {
    TZQCustomObject::ReplaceUndoElement(Current, Kept);
    return;
  }
  // Nothing is detached: what referred to the leaving sub-model follows
  // the coming one by handle.
  const int32_t index = SubsList.IndexOf(leaving);
  SubsList.Extract(leaving);
  InsertUndoElement(coming, index);
  if (auto* m = dynamic_cast<TZQMBSObject*>(coming->SubSystem())) CorrectConnection(m);
}

void TZQMBSObject::InsertUndoElement(TBasicElement* Element, int32_t Index) {
  if (!Element) return;
  numerics::TOOList* list = UndoListOf(*this, Element);
  // An element already in the list is not added twice.
  if (!list || list->IndexOf(Element) >= 0) return;
  // A negative or too large index means the end of the list. An index equal to the count passes to
  // Insert and lands there too.
  if (Index < 0 || Index > list->Count())
    list->Add(Element);
  else
    list->Insert(Index, Element);
  // A connection put back hands its point to its element again.
  if (auto* c = dynamic_cast<TConnection*>(Element); c && c->Element()) c->SetElement(c->Element());
}

TBasicElement* TZQMBSObject::UndoElementByHandle(int32_t Handle) {
  // This is a copy, so the lists appended below do not become part of TwoBodyDataList. Only this
  // model's own lists are searched, and the first match wins.
  std::vector<numerics::TOOList*> lists = TwoBodyDataList;
  for (numerics::TOOList* l : std::initializer_list<numerics::TOOList*>{
           &BodyList, &SubsList, &GOList, &Sensors, &LocalSC, &ConnList, &WFrcList, &CurveList})
    lists.push_back(l);
  for (numerics::TOOList* l : lists)
    for (TObject* o : *l)
      if (auto* e = dynamic_cast<TBasicElement*>(o); e && e->Handle() == Handle) return e;
  // The model variables: an identifier deletion keeps those that used it.
  for (int i = 0; i < VarList.Count(); ++i)
    if (VarList[i] && VarList[i]->Handle() == Handle) return VarList[i];
  return nullptr;
}

// ---------------------------------------------------------------- building helpers

TSubsystem* TZQMBSObject::AddSubsystem(const std::string& Name, TZQMBSObject* Model, TSubsystemType SubsType) {
  auto* subsystem = new TSubsystem(this);
  subsystem->SetName(Name);
  subsystem->fSubsType = SubsType;
  subsystem->fSubSystem = Model;
  // Model may be null, which gives a subsystem element with nothing in it yet. The back link lets
  // either side clear the other's pointer when it is destroyed. An owner that the model already
  // has is kept.
  if (Model) {
    Model->fOwnerSubsystem = subsystem;
    if (!Model->ElOwner()) Model->SetElOwner(this);
  }
  SubsList.Add(subsystem);
  return subsystem;
}

TBody* TZQMBSObject::AddBody(const std::string& Name) {
  auto* body = new TBody(this);
  // The name is set before the element enters the list, so it is listed under its final name from
  // the start. The other Add helpers keep the same order.
  body->SetName(Name);
  BodyList.Add(body);
  return body;
}

TModelJoint* TZQMBSObject::AddJoint(const std::string& Name) {
  auto* joint = new TModelJoint(this);
  joint->SetName(Name);
  JointList.Add(joint);
  return joint;
}

template <class TPoint>
TPoint* TZQMBSObject::NewPoint(const std::string& Name, TObject* Parent, const numerics::TVector3& Value) {
  auto* point = new TPoint(this);
  point->SetName(Name);
  // A parent that is not a TBasicElement becomes null. The point itself goes into PointList of the
  // model, which is the list that FunctionPoint searches.
  point->SetParent(dynamic_cast<TBasicElement*>(Parent));
  point->NumericValue = Value;
  PointList.Add(point);
  return point;
}

TZQ3DPoint* TZQMBSObject::AddPoint(const std::string& Name, TObject* Parent, const numerics::TVector3& Value) {
  return NewPoint<TZQ3DPoint>(Name, Parent, Value);
}

TZQ3dOrientedPoint* TZQMBSObject::AddOrientedPoint(const std::string& Name, TObject* Parent,
                                                   const numerics::TVector3& Value,
                                                   const numerics::TMatrix3& Orientation) {
  auto* point = NewPoint<TZQ3dOrientedPoint>(Name, Parent, Value);
  point->Orientation = Orientation;
  return point;
}

// ---------------------------------------------------------------- subsystem element

TSubsystem::~TSubsystem() {
  // The back link must go before the delete. Otherwise the model's destructor would call
  // SetSubSystem on this element while it is being destroyed.
  if (auto* m = dynamic_cast<TZQMBSObject*>(fSubSystem); m && m->fOwnerSubsystem == this) m->fOwnerSubsystem = nullptr;
  // Without OwnsSubSystem the model outlives its element, and someone else has to free it.
  if (OwnsSubSystem) delete fSubSystem;
  fSubSystem = nullptr;
}


// ---------------------------------------------------------------- expression functions

TZQMBSObject* ElementModelObject(const TObject* Element) {
  return dynamic_cast<TZQMBSObject*>(ObjectOwner(Element));
}

namespace {

// The expression functions name points by their own name and number them
// in the functions' point list.
TObject* FunctionPoint(TZQMBSObject* Model, numerics::TElementType ElType, const std::string& Name) {
  // For etPoint any point will do, oriented ones included; for other types only oriented points
  // qualify. The first match in list order wins.
  for (TZQ3DPoint* p : Model->PointList)
    if (SameText(p->Name(), Name) && (ElType == numerics::etPoint || p->Is<TZQ3dOrientedPoint>())) return p;
  return nullptr;
}

int FunctionPointIndex(TZQMBSObject* Model, numerics::TElementType ElType, TObject* Element) {
  // Counts only the points that qualify for the type. With a plain point P followed by oriented
  // points Q and R, R has index 2 as etPoint and index 1 as etOrientedPoint.
  int index = 0;
  for (TZQ3DPoint* p : Model->PointList) {
    if (ElType == numerics::etOrientedPoint && !p->Is<TZQ3dOrientedPoint>()) continue;
    if (p == Element) return index;
    ++index;
  }
  return -1;
}

}  // namespace

// Connects the expression functions to the models. The lambdas capture nothing and get their
// object with each call, so one installation serves all models.
void InstallFunctionServices() {
  auto& s = expr::FunctionServices;
  s.GetElementByFullName = [](TObject* ZQObject, numerics::TElementType ElType, const std::string& Name) -> TObject* {
    auto* object = dynamic_cast<TZQCustomObject*>(ZQObject);
    if (!object) return nullptr;
    auto* model = dynamic_cast<TZQMBSObject*>(object);
    // Points and joints are tried by their own name first. If that finds nothing, the call goes on
    // to the search by full name at the end, which can reach into sub-models.
    if (model && (ElType == numerics::etPoint || ElType == numerics::etOrientedPoint))
      if (TObject* p = FunctionPoint(model, ElType, Name)) return p;
    if (model && ElType == numerics::etJoint)
      for (TModelJoint* j : model->JointList)
        if (SameText(ObjectName(j), Name)) return j;
    // Bodies go through GetBodyByName, so the reserved words for the base and external body work
    // in expressions too.
    if (model && ElType == numerics::etBody) return model->GetBodyByName(Name);
    return object->GetElementByFullName(ElType, Name, false);
  };
  s.IndexOfElement = [](TObject* ZQObject, numerics::TElementType ElType, TObject* Element) {
    auto* object = dynamic_cast<TZQMBSObject*>(ZQObject);
    if (!object) return -1;
    // The number comes from PointList if the point is there. Otherwise it falls back to the place
    // in the full walk, which is a different sequence.
    if (ElType == numerics::etPoint || ElType == numerics::etOrientedPoint) {
      const int i = FunctionPointIndex(object, ElType, Element);
      if (i >= 0) return i;
    }
    // Bodies and joints are numbered without separate sub-models, the remaining types over the
    // full walk.
    if (ElType == numerics::etBody || ElType == numerics::etJoint)
      return object->IndexOfElement(ElType, Element, false);
    return object->IndexOfElement(ElType, Element, true);
  };
  s.BodyNumericInertia = [](TObject* Element, int Index, double& Value) {
    auto* body = dynamic_cast<TBody*>(Element);
    // On false, Value is left untouched.
    if (!body) return false;
    Value = body->GetNumericInertia(Index);
    return true;
  };
}

// Undoes InstallFunctionServices entry by entry; a service added there has to be reset here as
// well.
void RemoveFunctionServices() {
  auto& s = expr::FunctionServices;
  s.GetElementByFullName = nullptr;
  s.IndexOfElement = nullptr;
  s.BodyNumericInertia = nullptr;
}

}  // namespace zq::model
