/*
 * Keeps the scalar force law of a holder and swaps the law object when the kind changes, driven by
 * one table that ties kind, record keyword and class. A key read by the holder goes to the common
 * element first, then to "type", which creates the law, and then to the law itself, so "type" has
 * to come before the law's keys. The force list wraps further holders as members, and a holder may
 * itself contain a list, so reading, saving, copying and renaming recurse through both. Copying
 * sets the kind first, so that source and target laws are of the same class before values are
 * copied.
 */
#include "model/forces/ScalarForce.h"

#include "base/ReadUtil.h"
#include "base/WriteUtil.h"
#include "expr/ExpressionText.h"
#include "model/forces/ForceLaws.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

namespace {

// One row of the kind table. Class is a function that returns the class record; it is null in the
// "none" row, so it has to be tested before it is called.
struct TKindEntry {
  const char* Keyword;
  const base::TReadWriteElementClass* (*Class)();
};

template <class T>
const base::TReadWriteElementClass* ClassOf() {
  return T::StaticClass();
}

// The row position is the kind's ordinal: kind 7 gives "points". A new kind therefore needs its
// row at the place of its enum value. A number outside the table gives row 0, "none", which lets
// callers pass an unchecked int.
const TKindEntry& KindEntry(int Kind) {
  static const TKindEntry kinds[ScalarForceTypeCount] = {
      {"none", nullptr},
      {"linear", &ClassOf<TBFrcLinear>},
      {"frict", &ClassOf<TBFrcFriction>},
      {"efrict", &ClassOf<TBFrcElastFriction>},
      {"efrict2", &ClassOf<TBFrcElastFriction2>},
      {"eplast", &ClassOf<TBElastPlast>},
      {"eplast_nonl", &ClassOf<TBElastPlastNonL>},
      {"points", &ClassOf<TBFrcPoints>},
      {"points_s", &ClassOf<TBFrcPointsSymb>},
      {"expression", &ClassOf<TBFrcExpression>},
      {"external", &ClassOf<TBFrcExternal>},
      {"linelist", &ClassOf<TBFrcLineList>},
      {"hysteresis", &ClassOf<TBFrcHysteresis>},
      {"fancher", &ClassOf<TBFrcFancher>},
      {"impact", &ClassOf<TBFrcImpact>},
      {"retchet", &ClassOf<TBfrcRetchet>},
      {"library", &ClassOf<TBFrcLibrary>},
      {"frclist", &ClassOf<TBFrcList>},
  };
  return kinds[Kind >= 0 && Kind < ScalarForceTypeCount ? Kind : 0];
}

// The number of the "listend" section keyword.
constexpr int SectionListEnd = 68;

}  // namespace

// ---------------------------------------------------------------- TScalarForce

TScalarForce::TScalarForce(TObject* Owner) : TBasicElement(Owner) {
  // Registering "frclist" makes the reader bring a nested list record to UpperClassCase and
  // AddClassVariable below.
  ClassList = std::make_unique<base::TClassList>();
  ClassList->Add("frclist", TBFrcList::StaticClass());
}

TScalarForce::~TScalarForce() {
  delete fForce;
  fForce = nullptr;
}

std::string TScalarForce::TypeForSave(int Kind) { return KindEntry(Kind).Keyword; }

const base::TReadWriteElementClass* TScalarForce::GetBFrcRefTypeByIndex(int Kind) {
  const TKindEntry& e = KindEntry(Kind);
  return e.Class ? e.Class() : nullptr;
}

// Replaces the law. For every kind but the force list the old law is deleted before the new one is
// made. For the force list it survives in "kept" until its values are copied into the first
// member; from kind none there is nothing to keep, and the list starts empty.
void TScalarForce::SetForceType(TScalarForceType Value) {
  if (Value == fForceType) return;
  TScalarForceType oldKind = fForceType;
  fForceType = Value;
  TBasicElement* kept = nullptr;
  if (Value == sftForceList)
    kept = fForce;
  else
    delete fForce;
  fForce = nullptr;
  if (const base::TReadWriteElementClass* cls = GetBFrcRefTypeByIndex(Value)) {
    // Create returns the general reading class, so an object that is not a TBasicElement is
    // deleted here and the holder is left without a law.
    base::TReadWriteElement* made = cls->Create(fElOwner);
    fForce = dynamic_cast<TBasicElement*>(made);
    if (!fForce) delete made;
  }
  if (Value == sftForceList && kept) {
    if (auto* list = dynamic_cast<TBFrcList*>(fForce)) {
      auto* member = new TBFrcSingle(fElOwner);
      list->DataList.Add(member);
      // The member gets the old kind first: that creates an empty law of the same class, into
      // which ElAssign can then copy the old values.
      member->SingleForce->SetForceType(oldKind);
      if (TBasicElement* law = member->SingleForce->Force()) law->ElAssign(kept, false);
      member->SetName("sbFrc1");
      member->SetBasicOwner(list);
    }
    // The old law may go only now, after its copy has been taken.
    delete kept;
  }
  // Done last so that it covers each way a law is created: the law carries the holder's name and
  // the holder's own basic owner, not the holder itself.
  if (fForce) {
    fForce->SetName(Name());
    fForce->SetBasicOwner(fBasicOwner);
  }
}

// Compares exactly, so "Linear" is not "linear". Text that matches no keyword sets kind none, and
// this frees a law held before.
void TScalarForce::SetStrForceType(const std::string& Value) {
  for (int k = 0; k < ScalarForceTypeCount; ++k)
    if (Value == KindEntry(k).Keyword) {
      SetForceType(TScalarForceType(k));
      return;
    }
  SetForceType(sftNone);
}

base::TReadWriteElement* TScalarForce::UpperClassCase(const base::TReadWriteElementClass* ClassRef) {
  // A nested force-list record reads into the law the holder has; without
  // one the read creates a list that AddClassVariable refuses.
  if (ClassRef == TBFrcList::StaticClass()) return fForce;
  return nullptr;
}

// Accepts just the object that UpperClassCase handed out. Setting Element to null tells the caller
// that any other object was not taken.
void TScalarForce::AddClassVariable(base::TReadWriteElement*& Element) {
  if (Element != fForce || !fForce) Element = nullptr;
}

// A key the common element knows never reaches the law. While the kind is none there is no law,
// and the remaining keys are refused with false.
bool TScalarForce::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TBasicElement::ReadParameter(Key, Value, Err)) return true;
  if (Key == "type") {
    SetStrForceType(Value);
    return true;
  }
  return fForce && fForce->ReadParameter(Key, Value, Err);
}

void TScalarForce::Save(TStringList& Lines) {
  // A double quote in the name would end the quoted text early: it is
  // written as a single quote, as the holding element writes its own name.
  std::string line = "with scalarforce; name=\"" + StringReplaceAll(Name(), "\"", "'") + "\"; type=" + TypeForSave(fForceType) + ";";
  if (!Comments.empty()) line += " comments=\"" + Comments + "\";";
  Lines.Add(line);
  if (fForce) fForce->Save(Lines);
}

void TScalarForce::SetElOwner(TZQCustomObject* Value) {
  TBasicElement::SetElOwner(Value);
  if (fForce) fForce->SetElOwner(Value);
}

// SetForceType comes first so that both laws have one class; with equal kinds the present law
// object stays and is overwritten. If the source holds a list and this holder a plain law, the
// member "sbFrc1" made from the old law is cleared again by the list's ElAssign.
void TScalarForce::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBasicElement::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TScalarForce*>(Source);
  if (!src) return;
  SetForceType(src->fForceType);
  if (fForce && src->fForce) fForce->ElAssign(src->fForce, KeepHandle);
}

void TScalarForce::Scan(TOnScanZQElem ScanProc, void* Info) {
  if (fForce) fForce->Scan(ScanProc, Info);
}

void TScalarForce::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  if (fForce) fForce->Verify(Lists, elName, Element);
}

// ---------------------------------------------------------------- TBFrcList

TBFrcList::TBFrcList(TObject* Owner) : TBasicElement(Owner) {
  CanCopy = true;
  ClassList = std::make_unique<base::TClassList>();
  // Both headers, "scalarforce" and "sbfrc", open a member. "listend" carries a section number in
  // place of a class, since it creates no object.
  ClassList->Add("scalarforce", TBFrcSingle::StaticClass());
  ClassList->Add("sbfrc", TBFrcSingle::StaticClass());
  ClassList->Add("listend", SectionListEnd);
}

TBFrcList::~TBFrcList() = default;

// Takes over a member that was just read; an object of another class is answered with null.
void TBFrcList::AddClassVariable(base::TReadWriteElement*& Element) {
  auto* member = dynamic_cast<TBFrcSingle*>(Element);
  if (!member) {
    Element = nullptr;
    return;
  }
  DataList.Add(member);
  member->SetBasicOwner(this);
}

// The base's result counts the ClassList entries from 1, so "listend", the third entry, arrives as
// 3 and is looked up at index 2. Clearing S uses up the header, and -1 stops the loops that read
// on while the result is positive.
int TBFrcList::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  int result = TBasicElement::ReadClassParameters(Reader, S);
  if (result > 0 && ClassList && result <= ClassList->Count() && (*ClassList)[result - 1].Keyword == "listend") {
    S.clear();
    return -1;
  }
  return result;
}

// The closing "listend" is needed because members are written as ordinary "with scalarforce"
// records: without it, a scalar force record that follows the list would be read as one more
// member.
void TBFrcList::Save(TStringList& Lines) {
  Lines.Add("  with frclist;");
  TBasicElement::Save(Lines);
  for (TBFrcSingle* member : DataList) member->Save(Lines);
  Lines.Add("  with listend;");
}

void TBFrcList::SetElOwner(TZQCustomObject* Value) {
  TBasicElement::SetElOwner(Value);
  for (TBFrcSingle* member : DataList) member->SetElOwner(Value);
}

// Rebuilds the members as new objects, so the two lists share none. Each one is added and given
// its owner before its values are copied.
void TBFrcList::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBasicElement::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TBFrcList*>(Source);
  if (!src) return;
  DataList.Clear();
  for (TBFrcSingle* from : src->DataList) {
    auto* member = new TBFrcSingle(fElOwner);
    DataList.Add(member);
    member->SetBasicOwner(this);
    member->ElAssign(from, KeepHandle);
  }
  DataList.Tag = src->DataList.Tag;
}

int32_t TBFrcList::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  int32_t n = 0;
  for (TBFrcSingle* member : DataList) n += member->ReplaceIdentifier(OldSymbol, NewSymbol);
  return n;
}

void TBFrcList::Scan(TOnScanZQElem ScanProc, void* Info) {
  TBasicElement::Scan(ScanProc, Info);
  for (TBFrcSingle* member : DataList) member->Scan(ScanProc, Info);
}

void TBFrcList::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  for (TBFrcSingle* member : DataList) member->Verify(Lists, elName, Element);
}

// With ParentName "a.force", the member "sbFrc1" is listed as "a.force.sbFrc1".
void TBFrcList::AddScalarFrc(const std::string& ParentName, TStringList& List) {
  for (TBFrcSingle* member : DataList) List.AddObject(ParentName + "." + member->Name(), member->SingleForce->Force());
}

void TBFrcList::RemoveScalarFrc(TBasicElement*) {}

// ---------------------------------------------------------------- TBFrcSingle

TBFrcSingle::TBFrcSingle(TObject* Owner) : TBasicElement(Owner) {
  // The holder has to exist before SetName, which passes the name on to it; GetName then reads the
  // name back from the holder.
  SingleForce = new TScalarForce(fElOwner);
  SetName("sbFrc1");
  CanCopy = true;
  ClassList = std::make_unique<base::TClassList>();
  ClassList->Add("frclist", TBFrcList::StaticClass());
}

base::TReadWriteElement* TBFrcSingle::UpperClassCase(const base::TReadWriteElementClass* ClassRef) {
  return SingleForce->UpperClassCase(ClassRef);
}

void TBFrcSingle::AddClassVariable(base::TReadWriteElement*& Element) { SingleForce->AddClassVariable(Element); }

TBFrcSingle::~TBFrcSingle() { delete SingleForce; }

void TBFrcSingle::SetName(const std::string& Value) {
  TBasicElement::SetName(Value);
  if (SingleForce) SingleForce->SetName(Value);
}

std::string TBFrcSingle::GetName() const { return SingleForce ? SingleForce->Name() : TBasicElement::GetName(); }

// The law is asked before "leveltype" is tested. A level that is not an integer sets the error
// code but still counts as a known key, hence the true result.
bool TBFrcSingle::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TBasicElement::ReadParameter(Key, Value, Err)) return true;
  if (Key == "type") {
    SingleForce->SetStrForceType(Value);
    return true;
  }
  if (TBasicElement* law = SingleForce->Force())
    if (law->ReadParameter(Key, Value, Err)) return true;
  if (Key == "leveltype") {
    if (!TryStrToInt(Trim(Value), LevelType)) Err = 1;
    return true;
  }
  return false;
}

// The holder writes the record's header line, comments included, so the member's comments are
// handed to it first.
void TBFrcSingle::Save(TStringList& Lines) {
  SingleForce->Comments = Comments;
  SingleForce->Save(Lines);
}

void TBFrcSingle::SetElOwner(TZQCustomObject* Value) {
  TBasicElement::SetElOwner(Value);
  if (SingleForce) SingleForce->SetElOwner(Value);
}

void TBFrcSingle::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBasicElement::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TBFrcSingle*>(Source);
  if (!src) return;
  SingleForce->SetForceType(src->SingleForce->ForceType());
  SingleForce->ElAssign(src->SingleForce, KeepHandle);
  LevelType = src->LevelType;
}

// Goes straight to the law, as the texts with identifiers are there; a member of kind none counts
// 0 replacements.
int32_t TBFrcSingle::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  TBasicElement* law = SingleForce->Force();
  return law ? law->ReplaceIdentifier(OldSymbol, NewSymbol) : 0;
}

void TBFrcSingle::Scan(TOnScanZQElem ScanProc, void* Info) { SingleForce->Scan(ScanProc, Info); }

void TBFrcSingle::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  SingleForce->Verify(Lists, elName, Element);
}

}  // namespace zq::model
