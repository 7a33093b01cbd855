#include "model/forces/ForceElements.h"

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "model/elements/DyxInp.h"
#include "model/object/ZQCustomObject.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

int32_t NRZSCellTagCounter = 0;

namespace {

// The older "frclist" tag in a bipolar force's nested tags: its place in
// the table and the section number it stops the element's reader with.
constexpr int OlderForceListTag = 2;
constexpr int SectionForceList = 17;

std::string QuotedName(const std::string& Name) { return "\"" + StringReplaceAll(Name, "\"", "'") + "\""; }

}  // namespace

// ---------------------------------------------------------------- TBFrc

TBFrc::TBFrc(TObject* Owner) : TBiLinkElement(Owner) {
  BipolarForce = new TScalarForce(fElOwner);
  BipolarForce->SetBasicOwner(this);
  CanCopy = true;
  SetExternalEl(false);
  BasicElementType = numerics::etBFrc;
  ComponentFileExt = "bfc";
  ClassList = std::make_unique<base::TClassList>();
  ClassList->Add("scalarforce", TScalarForce::StaticClass());
  ClassList->Add("frclist", SectionForceList);
  SetNResults(3);
  fCanPointsFromImage = true;
}

TBFrc::~TBFrc() {
  delete BipolarForce;
  BipolarForce = nullptr;
}

base::TReadWriteElement* TBFrc::UpperClassCase(const base::TReadWriteElementClass* ClassRef) {
  // The nested holder record is read into the element's own holder.
  if (ClassRef == TScalarForce::StaticClass()) return BipolarForce;
  return TBiLinkElement::UpperClassCase(ClassRef);
}

void TBFrc::AddClassVariable(base::TReadWriteElement*& Element) {
  if (Element == BipolarForce) return;
  if (dynamic_cast<TScalarForce*>(Element)) {
    // A holder the reader made is freed; the record goes to the own one.
    delete Element;
    Element = BipolarForce;
    return;
  }
  TBiLinkElement::AddClassVariable(Element);
}

int TBFrc::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  int result = TBiLinkElement::ReadClassParameters(Reader, S);
  // An older layout has the force list directly in the element's record.
  if (result == OlderForceListTag)
    if (auto* list = dynamic_cast<TBFrcList*>(BipolarForce->Force())) return list->ReadClassParameters(Reader, S);
  return result;
}

bool TBFrc::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TBiLinkElement::ReadParameter(Key, Value, Err)) return true;
  if (Key == "type" || Key == "ftype") {
    BipolarForce->SetStrForceType(Value);
    return true;
  }
  TBasicElement* law = BipolarForce->Force();
  return law && law->ReadParameter(Key, Value, Err);
}

void TBFrc::Save(TStringList& Lines) {
  std::string head;
  if (!ComSaveType) head = "with " + DataFileName + "; name=" + QuotedName(Name()) + "; ";
  // Names relative to the force's own model (a sub-model's record reads
  // back inside it, an owner's record finds the sub-model's bodies).
  if (auto* model = dynamic_cast<TZQMBSObject*>(ElOwner())) {
    head += model->BodyNamesForSave(this);
  } else {
    if (fbody1) head += "bd1=" + QuotedName(fbody1->Name()) + "; ";
    if (fbody2) head += "bd2=" + QuotedName(fbody2->Name()) + "; ";
  }
  if (GOIndex() >= 0) head += "igrobj=" + IntToStr(GOIndex() + 1) + "; ";
  Lines.Add(head);
  TBiLinkElement::Save(Lines);
  SavePositions(Lines);
  BipolarForce->Save(Lines);
}

void TBFrc::SetName(const std::string& Value) {
  TBiLinkElement::SetName(Value);
  if (BipolarForce) BipolarForce->SetName(Name());
}

void TBFrc::SetElOwner(TZQCustomObject* Value) {
  TBiLinkElement::SetElOwner(Value);
  if (BipolarForce) BipolarForce->SetElOwner(fElOwner);
}

void TBFrc::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBiLinkElement::ElAssign(Source, KeepHandle);
  if (auto* s = dynamic_cast<TBFrc*>(Source)) BipolarForce->ElAssign(s->BipolarForce, KeepHandle);
}

TStringList* TBFrc::ResultVariableList() {
  auto* names = new TStringList;
  names->Add("x (" + base::LocalisedStrings(661) + ")");
  names->Add("v (" + base::LocalisedStrings(407) + ")");
  names->Add("F (" + base::LocalisedStrings(475) + ")");
  auto* result = new TStringList;
  result->AddObject("", names);
  return result;
}

void TBFrc::Scan(TOnScanZQElem ScanProc, void* Info) {
  TBiLinkElement::Scan(ScanProc, Info);
  BipolarForce->Scan(ScanProc, Info);
}

void TBFrc::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TBiLinkElement::Verify(Lists, elName, Element);
  if (BipolarForce->Force())
    BipolarForce->Verify(Lists, elName, this);
  else
    Lists.AddObject(base::LocalisedLabel(272) + ": " + elName + " - " + base::LocalisedStrings(253), this);
}

void TBFrc::AddScalarFrc(TStringList& List) {
  TBasicElement* law = BipolarForce->Force();
  if (!law) return;
  if (auto* list = dynamic_cast<TBFrcList*>(law))
    list->AddScalarFrc(FullName(), List);
  else
    List.AddObject(FullName(), law);
}

void TBFrc::RemoveScalarFrc(TObject* Law) {
  TBasicElement* law = BipolarForce->Force();
  if (!law || !Law) return;
  if (law == Law)
    BipolarForce->SetForceType(sftNone);
  else if (auto* list = dynamic_cast<TBFrcList*>(law))
    if (auto* member = dynamic_cast<TBasicElement*>(Law)) list->RemoveScalarFrc(member);
}

// ---------------------------------------------------------------- TSTrq

TSTrq::TSTrq(TObject* Owner) : TBFrc(Owner) {
  for (int i = 1; i <= 2; ++i) {
    Position[i] = new TSymbolicPosition(fElOwner);
    Position[i]->SetBasicOwner(this);
  }
  BasicElementType = numerics::etSTrq;
  ComponentFileExt = "trq";
  DataFileName = "strq";
}

TSTrq::~TSTrq() {
  for (int i = 1; i <= 2; ++i) {
    delete Position[i];
    Position[i] = nullptr;
  }
}

bool TSTrq::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TBFrc::ReadParameter(Key, Value, Err)) return true;
  if (Key == "position") {
    PosIndex = base::ReadIntegerValue(Value, Err);
    return true;
  }
  if (PosIndex == 1 || PosIndex == 2) return Position[PosIndex]->ReadParameter(Key, Value, Err);
  return false;
}

void TSTrq::SavePositions(TStringList& Lines) {
  for (int i = 1; i <= 2; ++i) {
    Lines.Add("  position=" + IntToStr(i) + ";");
    Position[i]->Save(Lines);
  }
}

void TSTrq::SetElOwner(TZQCustomObject* Value) {
  TBFrc::SetElOwner(Value);
  for (int i = 1; i <= 2; ++i)
    if (Position[i]) Position[i]->SetElOwner(fElOwner);
}

void TSTrq::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBFrc::ElAssign(Source, KeepHandle);
  if (auto* s = dynamic_cast<TSTrq*>(Source))
    for (int i = 1; i <= 2; ++i) Position[i]->ElAssign(s->Position[i], KeepHandle);
}

void TSTrq::Scan(TOnScanZQElem ScanProc, void* Info) {
  TBFrc::Scan(ScanProc, Info);
  for (int i = 1; i <= 2; ++i) Position[i]->Scan(ScanProc, Info);
}

void TSTrq::Refresh() {
  TBFrc::Refresh();
  Position[1]->Refresh();
  if (fAutoDetection && fbody1 && fbody2 && fbody2 != ExternalBody) {
    const numerics::TVector3 g = fbody1->Position0 + fbody1->Orientation0 * Position[1]->Position();
    numerics::TMatrix3 a2t = fbody2->Orientation0;
    a2t.Transpose();
    Position[2]->SetPosition(a2t * (g - fbody2->Position0));
    Position[2]->SetOrientation(a2t * fbody1->Orientation0 * Position[1]->Orientation());
  }
  Position[2]->Refresh();
}

}  // namespace zq::model
