/*
 * Keeps an element's identity and place in the model: its name, its owning model object, its
 * handle and the common part of its text record. Owner chains are climbed by several methods, each
 * with its own stopping rule. Renames and owner changes of listed elements raise change stamps,
 * shared by the whole library, against which look-up caches test themselves. Identifier renames go
 * through Scan, which hands the element to a callback that gathers counts and a protocol.
 * ReadParameter, Save and ElAssign handle the common fields only and count on subclasses to call
 * them first.
 */
#include "model/elements/BasicElement.h"

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/TextUtils.h"
#include "expr/IdentifierNames.h"
#include "model/object/ZQCustomObject.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

namespace {

// One counter for the whole library; elements are made on the user-interface
// thread only.
int32_t gNextHandle = 0;

}  // namespace

// Reads the counter without advancing it; the constructor alone takes a handle.
int32_t NextElementHandle() { return gNextHandle; }

namespace {
// One counter per type, and a last slot for changes that concern every type.
uint64_t gListStamps[numerics::ElementTypeCount + 1] = {};
}  // namespace

void ElementListsChanged(numerics::TElementType ElType) {
  // A type outside 1..ElementTypeCount-1 counts in the last slot, so an odd value ages every
  // look-up and never writes outside the array.
  const int t = int(ElType);
  if (t <= 0 || t >= numerics::ElementTypeCount)
    ++gListStamps[numerics::ElementTypeCount];
  else
    ++gListStamps[t];
}

uint64_t ElementListsStamp(numerics::TElementType ElType) {
  const int t = int(ElType);
  // The sum of two counters that only rise, so either kind of change alters it: with 3 general and
  // 4 own changes the stamp is 7, and one more of either makes 8.
  const uint64_t all = gListStamps[numerics::ElementTypeCount];
  return t > 0 && t < numerics::ElementTypeCount ? all + gListStamps[t] : all;
}

int64_t EncodeGLHandle(numerics::TElementType ElType, int32_t Handle) {
  // The cast to uint32_t keeps a negative handle from spreading its sign over the type half. Type
  // ordinal 2 with handle 5 gives 3 in the high word and 5 in the low one, and decoding returns 2
  // and 5.
  return (int64_t(ElType) + 1) << 32 | int64_t(uint32_t(Handle));
}

void DecodeGLHandle(int64_t PickName, int32_t& ElType, int32_t& Handle) {
  // For type ordinals from 0 up the added one keeps a pick name above 0, even with handle 0, so 0
  // and below can stand for nothing picked.
  if (PickName <= 0) {
    ElType = numerics::etNoType;
    Handle = -1;
    return;
  }
  ElType = int32_t(PickName >> 32) - 1;
  Handle = int32_t(uint32_t(PickName & 0xffffffffu));
}

TBasicElement::TBasicElement(TObject* Owner) : base::TReadWriteElement(Owner) {
  // ListedCount is still 0 here, so setting the owner raises no stamp. In a constructor the call
  // reaches this class's SetElOwner, not a subclass's override.
  SetElOwner(dynamic_cast<TZQCustomObject*>(Owner));
  fHandle = gNextHandle++;
  SetNResults(0);
}

TBasicElement::~TBasicElement() {
  Results.clear();
  // The pointer is dropped without deleting its object, which this class does not own.
  ComElement = nullptr;
}

// ---------------------------------------------------------------- names and owners

std::string TBasicElement::GetName() const {
  // A model taken in as a subsystem is called by the element that includes it.
  if (auto* self = dynamic_cast<const TMBSSubsystem*>(this))
    if (self->fOwnerSubsystem) return self->fOwnerSubsystem->Name();
  return fName;
}

void (*ElementRenamedHook)(TBasicElement* Element, const std::string& OldName, uint64_t Before) = nullptr;

void TBasicElement::SetName(const std::string& Value) {
  // Compares the stored name, not Name(), which for an included model is the name of the subsystem
  // element.
  if (Value == fName) return;
  std::string old = fName;
  fName = Value;
  if (ListedCount == 0) return;
  // A subsystem's name is also the name of the model it includes, so its rename counts as a change
  // of every type and the hook is passed over.
  const numerics::TElementType type =
      BasicElementType == numerics::etSubsystem ? numerics::etNoType : BasicElementType;
  // Taken before the stamp rises, so the hook can tell caches that were current until this rename
  // from older ones.
  const uint64_t before = ElementListsStamp(type);
  ElementListsChanged(type);
  if (type != numerics::etNoType && ElementRenamedHook) ElementRenamedHook(this, old, before);
}

std::string TBasicElement::GetLongName() const { return Name(); }

std::string TBasicElement::GetFullName() const {
  TZQCustomObject* outer = GetParentOwner();
  if (!outer) return Name();
  return outer->GetElementFullName(this, false);
}

void TBasicElement::SetElOwner(TZQCustomObject* Value) {
  // An element in no list is in no look-up, so only a listed one that really changes owner raises
  // the general stamp.
  if (ListedCount > 0 && Value != fElOwner) ElementListsChanged(numerics::etNoType);
  fElOwner = Value;
  // MBSOwner follows only an owner of this class; a null or other owner leaves it as it was.
  if (auto* mbs = dynamic_cast<TZQMBSObject*>(Value)) fMBSOwner = mbs;
}

TZQCustomObject* TBasicElement::GetMainOwner() const {
  // The climb starts at the model itself for a model object, at the included model for a
  // subsystem, and at the owner for anything else.
  TZQCustomObject* current;
  if (auto* self = dynamic_cast<const TZQMBSObject*>(this))
    current = const_cast<TZQMBSObject*>(self);
  else if (auto* subsystem = dynamic_cast<const TSubsystem*>(this))
    current = subsystem->fSubSystem;
  else
    current = fElOwner;
  while (current) {
    auto* mbs = dynamic_cast<TZQMBSObject*>(current);
    // An element in model B, included in model A by a plain subsystem, climbs from B to A and ends
    // there, as A has no holder. Were B's holder of one of the three types below, the result would
    // be B.
    TSubsystem* holder = mbs ? mbs->fOwnerSubsystem : nullptr;
    if (!holder || !current->ElOwner()) break;
    if (holder->fSubsType == ssMBSExternal || holder->fSubsType == ssANCFBody || holder->fSubsType == ssBallast)
      break;
    current = current->ElOwner();
  }
  return current;
}

TZQCustomObject* TBasicElement::GetParentOwner() const {
  // Climbs through every kind of subsystem, so it can end above the object that GetMainOwner
  // returns.
  TZQCustomObject* p = fElOwner;
  while (p && p->ElOwner()) p = p->ElOwner();
  return p;
}

TBasicElement* TBasicElement::GetBasicOwner() {
  TBasicElement* e = this;
  // Guards against an owner chain that loops back.
  for (int guard = 0; e->fBasicOwner && e->fBasicOwner != this && guard < 100000; ++guard) e = e->fBasicOwner;
  return e;
}

void TBasicElement::SetBasicOwner(TBasicElement* Value) { fBasicOwner = Value; }

bool TBasicElement::IsIn(const TZQCustomObject* ZQObject) const {
  for (TZQCustomObject* p = fElOwner; p; p = p->ElOwner())
    if (p == ZQObject) return true;
  return false;
}

int32_t TBasicElement::GetGlobalSimSubsIndex() const { return fElOwner ? fElOwner->SimGlobalIndex() : -1; }

// Without an owner the index is 0, whereas GetGlobalSimSubsIndex gives -1.
int32_t TBasicElement::GetElemIndex() {
  return fElOwner ? fElOwner->GetElementLocalIndex(BasicElementType, this) : 0;
}

int64_t TBasicElement::GetGLHandle() const { return EncodeGLHandle(BasicElementType, fHandle); }

void TBasicElement::SetNResults(int32_t Value) {
  // A negative count becomes 0. Resizing keeps the values of the arrays that remain and adds empty
  // ones; ClearResults, by contrast, empties the arrays and keeps their number.
  fNResults = Value < 0 ? 0 : Value;
  Results.resize(size_t(fNResults));
}

void TBasicElement::SetInternalType(TInternalType Value) { fInternalType = Value; }

// ---------------------------------------------------------------- operations

std::string TBasicElement::GetStdComment(int32_t) {
  return fElOwner ? fElOwner->GetElementFullName(this, false) : Name();
}

void TBasicElement::Activate() {
  if (fElOwner) fElOwner->SetActiveElement(this);
}

void TBasicElement::Deactivate() {
  // Clears the owner's active element only when it is this one, so a late call does not deactivate
  // another element.
  if (fElOwner && fElOwner->ActiveElement() == this) fElOwner->SetActiveElement(nullptr);
}

void TBasicElement::AddResults() {
  for (auto& r : Results) r.push_back(0.0f);
}

void TBasicElement::ClearResults() {
  for (auto& r : Results) r.clear();
}

bool TBasicElement::Complete() { return true; }

TBasicElement* TBasicElement::ElCopy() {
  if (!CanCopy) return nullptr;
  // Made under the same owner; an object that is not an element is deleted here, as nobody else
  // would hold it.
  base::TReadWriteElement* made = ElementClass()->Create(fElOwner);
  auto* copy = dynamic_cast<TBasicElement*>(made);
  if (!copy) {
    delete made;
    return nullptr;
  }
  copy->ElAssign(this, false);
  return copy;
}

void TBasicElement::ElAssign(TBasicElement* Source, bool KeepHandle) {
  if (!Source) return;
  SetName(Source->Name());
  DefaultName = Source->DefaultName;
  // An owner the element already has is kept, so assigning across models does not move it.
  if (!fElOwner) SetElOwner(Source->fElOwner);
  CanCopy = Source->CanCopy;
  CanDelete = Source->CanDelete;
  // With KeepHandle both elements carry one handle and the target stands for the source; ElCopy
  // passes false, so a copy keeps its new one.
  if (KeepHandle) fHandle = Source->fHandle;
  Comments = Source->Comments;
  TAttribute = Source->TAttribute;
}

std::string TBasicElement::GetStatusBarInfo(int32_t, int32_t) { return {}; }

platform::TCursor TBasicElement::GetCursor(int32_t) { return platform::crDefault; }

int32_t TBasicElement::ReplaceIdentifier(const std::string&, const std::string&) { return 0; }

namespace {

void ReplaceInElement(TBasicElement* E, void* Info) {
  auto& s = *static_cast<TScanInfo*>(Info);
  int32_t n = E->ReplaceIdentifier(*s.Old, *s.New);
  if (n <= 0) return;
  if (s.EList) {
    // Several changed parts of one outer element add it to the list once, while each has its own
    // protocol entry: parts A and B with 2 and 1 replacements give "A(2), B(1)" and a count of 3.
    TBasicElement* outer = E->GetBasicOwner();
    if (s.EList->IndexOf(outer) < 0) s.EList->Add(outer);
  }
  s.Count += n;
  if (!s.Protocol.empty()) s.Protocol += ", ";
  s.Protocol += E->LongName() + "(" + IntToStr(n) + ")";
}

}  // namespace

int32_t TBasicElement::ReplaceIdentifiers(const std::string& Old, const std::string& New, std::string& Protocol,
                                          TElementList* EList) {
  // Names are kept whole: a long name is never cut, so a rename cannot store
  // a different name than the one asked for.
  Protocol.clear();
  int errPos = 0;
  // An old name that is no identifier ends the call with 0 and an empty protocol, before any
  // element is touched.
  if (!expr::CheckIdentifierChars(Old, errPos)) return 0;
  TScanInfo scan{&Old, &New, {}, 0, EList};
  Scan(&ReplaceInElement, &scan);
  Protocol = std::move(scan.Protocol);
  return scan.Count;
}

TStringList* TBasicElement::ResultVariableList() { return nullptr; }

void TBasicElement::Scan(TOnScanZQElem ScanProc, void* Info) {
  if (ScanProc) ScanProc(this, Info);
}

void TBasicElement::SetParameter(TSetParRecord*) {}

void TBasicElement::GetSimulationRefreshList(TStringList&) {
  throw EAbstractError("Abstract error: " + ClassName() + ".GetSimulationRefreshList");
}

void TBasicElement::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  // Tests Name(), so an included model passes when its subsystem element has a name.
  if (!Trim(Name()).empty()) return;
  Lists.AddObject(base::LocalisedLabel(272) + ": " + elName + " - " + base::LocalisedStrings(2), Element);
}

void TBasicElement::AddToSimulationRefreshStringList(TStringList& List, const std::string& Formula, double* aDouble) {
  std::string trimmed = Trim(Formula);
  if (trimmed.empty() || base::IsRealNumber(trimmed)) {
    double v = 0;
    if (!trimmed.empty()) TryTextToFloat(trimmed, v);
    if (aDouble) *aDouble = v;
    return;
  }
  if (aDouble) *aDouble = 0;
  // The line's object is the address of a double in disguise: it may only be cast back, never used
  // or freed as a TObject, and the double must outlive the list.
  List.AddObject(Formula, reinterpret_cast<TObject*>(aDouble));
}

// ---------------------------------------------------------------- persistence

void TBasicElement::RefreshNumeric() { base::TReadWriteElement::RefreshNumeric(); }

bool TBasicElement::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  // The inherited keys come first; false at the end tells a subclass that the key is still open.
  if (base::TReadWriteElement::ReadParameter(Key, Value, Err)) return true;
  if (Key == "name") {
    SetName(base::UnquoteValue(Value));
  } else if (Key == "tattribute") {
    TAttribute = base::UnquoteValue(Value);
  } else if (Key == "candelete") {
    CanDelete = Value == "true";
  } else if (Key == "comments") {
    Comments = base::UnquoteValue(Value);
  } else if (Key == "internal_type") {
    if (Value == "train")
      fInternalType = itTrain;
    else if (Value == "rail_vehicle")
      fInternalType = itRailVehicle;
    else if (Value == "shock_absorber")
      fInternalType = itShockAbsorber;
    else
      fInternalType = itNoType;
  } else {
    return false;
  }
  return true;
}

void TBasicElement::Save(TStringList& Lines) {
  base::TReadWriteElement::Save(Lines);
  std::string s;
  // Only values that differ from the defaults are written, so a plain element adds no line of its
  // own here.
  if (!CanDelete) s += "candelete=false; ";
  switch (fInternalType) {
    case itTrain: s += "internal_type=train; "; break;
    case itRailVehicle: s += "internal_type=rail_vehicle; "; break;
    case itShockAbsorber: s += "internal_type=shock_absorber; "; break;
    default: break;
  }
  // A double quote would end the quoted text early and break the record:
  // it is written as a single quote.
  if (!Comments.empty()) s += "  comments=\"" + StringReplaceAll(Comments, "\"", "'") + "\";";
  if (!s.empty()) Lines.Add("  " + s);
  if (!TAttribute.empty()) Lines.Add("  tattribute=" + TAttribute + ";");
}

base::TReadWriteElement* TBasicElement::UpperClassCase(const base::TReadWriteElementClass* ClassRef) {
  // A class outside the element family gives null, and nothing is created.
  if (!ClassRef || !ClassRef->InheritsFrom(TBasicElement::StaticClass())) return nullptr;
  TObject* owner = dynamic_cast<TZQCustomObject*>(this) ? static_cast<TObject*>(this) : fElOwner;
  return ClassRef->Create(owner);
}

}  // namespace zq::model
