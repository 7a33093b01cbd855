/*
 * Turns a contact record or a dropped contact into a two-body element plus one data object chosen
 * by kind. The kind table maps a number to its keyword, creator and reset; SetElementType uses it
 * to replace the data object, and most other element methods do the two-body part first and then
 * forward to that object. While a record is read, "type" has to come before the contact's own
 * keys, since without a data object they are refused. The helpers at the top also turn numbers
 * into the short texts used as drop defaults.
 */
#include "model/forces/ContactForce.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/WriteUtil.h"
#include "expr/ExpressionText.h"
#include "expr/ParameterReaders.h"
#include "model/elements/ExpressionValues.h"
#include "model/forces/ContactPlane.h"
#include "model/forces/ContactOther.h"
#include "model/forces/ContactPoints.h"
#include "model/forces/ContactZSurface.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

const base::TReadWriteElementClass* ContactSurfaceRecordClass = nullptr;
// Both hooks may still be null, so users of either test it before use.
void (*SetContactSurfaceParent)(TBasicElement* Surface, TContFrc* Element) = nullptr;

namespace {

using numerics::TVector3;

template <class T>
TBasicContact* Make(TObject* Owner) {
  return new T(Owner);
}

// After this, normal components the record does not give stay zero instead of taking the class
// defaults. Data of another class is left alone.
void ResetPlaneNormal(TBasicContact& Data) {
  if (auto* plane = dynamic_cast<TPlaneContact*>(&Data)) plane->SetPlaneNormal(TVector3(0.0));
}

void ResetPlaneAndCircleNormals(TBasicContact& Data) {
  ResetPlaneNormal(Data);
  if (auto* circle = dynamic_cast<TContPlaneCircle*>(&Data)) circle->SetCircleNormal(TVector3(0.0));
}

void ResetZCircleNormal(TBasicContact& Data) {
  if (auto* circle = dynamic_cast<TContZCircle*>(&Data)) circle->SetCircleNormal(TVector3(0.0));
}

void ClearParametricSurfaces(TBasicContact& Data) {
  if (auto* p = dynamic_cast<TContParametric*>(&Data)) p->ClearSurfaces();
}

// Has static lifetime because ContactKindInfo returns a reference to it for numbers outside the
// table.
const TContactKindInfo NoKind{nullptr, nullptr, nullptr};

// The position of a row is its kind number, so rows must keep the order of TContactKind. Row 10 is
// empty to hold that gap, and the last two rows create data but have no keyword. Keywords must be
// lower case, as the search lowers only the word it is given.
const std::array<TContactKindInfo, ContactKindCount> KindTable{{
    {"plane_point", Make<TContPlanePoint>, ResetPlaneNormal},
    {"plane_sphere", Make<TContPlaneSphere>, ResetPlaneNormal},
    {"plane_circle", Make<TContPlaneCircle>, ResetPlaneAndCircleNormals},
    {"sphere_sphere", Make<TContSphereSphere>, nullptr},
    {"z_points", Make<TContZPoints>, nullptr},
    {"z_sphere", Make<TContZSphere>, nullptr},
    {"z_circle", Make<TContZCircle>, ResetZCircleNormal},
    {"point_curve", Make<TContPointCurve>, nullptr},
    {"cylinder_circle", Make<TContCylinderCircle>, nullptr},
    {"points_cylinder", Make<TContPointsCylinder>, ResetPlaneNormal},
    {nullptr, nullptr, nullptr},
    {"parametric", Make<TContParametric>, ClearParametricSurfaces},
    {nullptr, Make<TContPointSphere>, nullptr},
    {nullptr, Make<TContPointCylinder>, nullptr},
}};

// Inner double quotes become single ones so that they cannot end the quoted text early; a name
// holding them therefore reads back changed.
std::string QuotedName(const std::string& Name) { return "\"" + StringReplaceAll(Name, "\"", "'") + "\""; }

}  // namespace

const TContactKindInfo& ContactKindInfo(int32_t Kind) {
  return Kind >= 0 && Kind < ContactKindCount ? KindTable[size_t(Kind)] : NoKind;
}

std::string ContactKeyword(int32_t Kind) {
  const char* word = ContactKindInfo(Kind).Keyword;
  return word ? word : "notype";
}

int32_t ContactKindOfKeyword(const std::string& Word) {
  const std::string word = LowerCase(Trim(Word));
  // Rows without a keyword are skipped before the comparison, since comparing a string with a null
  // pointer is undefined.
  for (int k = 0; k < ContactKindCount; ++k)
    if (KindTable[size_t(k)].Keyword && word == KindTable[size_t(k)].Keyword) return k;
  return -1;
}

std::string ContactDropNumber(double Value) {
  if (Value == 0) return "0";
  if (!std::isfinite(Value)) return FloatToStrGeneral(Value, 3);
  // "d.ddE+eee": the three rounded digits and the decimal exponent.
  const std::string e = FloatToStrExponent(std::fabs(Value), 3, 3);
  const size_t ePos = e.find('E');
  std::string digits = e.substr(0, 1) + e.substr(2, ePos - 2);
  const int exponent = std::stoi(e.substr(ePos + 1));
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string r = Value < 0 ? "-" : "";
  // With exponent 1, 56.5487 has the digits "565" and becomes "56.5"; 20 has its digit "2" padded
  // back to "20". With exponent -3, 0.00456 gets two zeros after the point and then "456".
  if (std::fabs(Value) >= 0.00001 && exponent < 3) {
    if (exponent >= 0) {
      digits.resize(std::max(digits.size(), size_t(exponent) + 1), '0');
      r += digits.substr(0, size_t(exponent) + 1);
      if (digits.size() > size_t(exponent) + 1) r += "." + digits.substr(size_t(exponent) + 1);
    } else {
      r += "0." + std::string(size_t(-exponent - 1), '0') + digits;
    }
    return r;
  }
  r += digits.substr(0, 1);
  if (digits.size() > 1) r += "." + digits.substr(1);
  return r + e.substr(ePos);
}

// ---------------------------------------------------------------- TBasicContact

TBasicContact::TBasicContact(TObject* Owner) : TBasicElement(Owner) {}

TBasicContact::~TBasicContact() = default;

// Pairs each record key with the address of this object's own text, so writing through the pointer
// changes the member. Reading, saving, copying and renaming all walk this table; a new law text
// needs a row here and a larger array size.
std::array<std::pair<const char*, std::string*>, 10> TBasicContact::LawTexts() {
  return {{{"f", &f},
           {"f0", &F0},
           {"cstiff", &cStiff},
           {"cdiss", &cDiss},
           {"kroll", &kRoll},
           {"kspin", &kSpin},
           {"vstribeck", &V_Stribeck},
           {"delta", &FormFactor},
           {"dissfactor", &DissFactor},
           {"vstar", &vStar}}};
}

// Target is overwritten even when the check fails. Err is written only for a failure with an owner
// present, so an error from an earlier key is not cleared by a good one.
void TBasicContact::ReadExpression(const std::string& Value, std::string& Target, int32_t& Err) const {
  int code = 0;
  Target = expr::ReadExpressionParameter(Value, ElOwner(), code, true);
  if (ElOwner() && code != 0) Err = code;
}

double TBasicContact::Evaluate(const std::string& Text) const {
  return GetExpressionValue(ElOwner() ? ElOwner()->IdentifierList.get() : nullptr, Text);
}

bool TBasicContact::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  // Keys are compared exactly, without case folding, so they must arrive in lower case.
  for (auto& [key, text] : LawTexts())
    if (Key == key) {
      ReadExpression(Value, *text, Err);
      return true;
    }
  return false;
}

void TBasicContact::Save(TStringList& Lines) {
  TBasicElement::Save(Lines);
  Lines.Add("    ");
  for (auto& [key, text] : LawTexts()) base::WriteStringParameter(Lines, *text, key);
}

void TBasicContact::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBasicElement::ElAssign(Source, KeepHandle);
  auto* s = dynamic_cast<TBasicContact*>(Source);
  if (!s) return;
  auto mine = LawTexts();
  auto theirs = s->LawTexts();
  // Pairing by position works because both tables come from the same function and list the members
  // in the same order.
  for (size_t i = 0; i < mine.size(); ++i) *mine[i].second = *theirs[i].second;
}

int32_t TBasicContact::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  int32_t n = 0;
  for (auto& [key, text] : LawTexts()) n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, *text);
  return n;
}

// ---------------------------------------------------------------- TContFrc

TContFrc::TContFrc(TObject* Owner) : TBiLinkElement(Owner) {
  fElementType = -1;
  CanCopy = true;
  BasicElementType = numerics::etCFrc;
  ComponentFileExt = "cfrc";
  NeedToForcedUpdateGO = false;
  if (!ClassList) ClassList = std::make_unique<base::TClassList>();
  // The record class is looked up once per element, here. An element built before the hook is set
  // does not learn "parsf" afterwards.
  if (ContactSurfaceRecordClass) ClassList->Add("parsf", ContactSurfaceRecordClass);
}

TContFrc::~TContFrc() {
  delete fCFrcData;
  fCFrcData = nullptr;
}

TBasicContact* TContFrc::ContactData() const { return dynamic_cast<TBasicContact*>(fCFrcData); }

void TContFrc::SetElementType(int32_t Value) {
  // The early return keeps texts already entered when the same kind is set again. The constructor
  // starts at -1, so the first real kind gets past it.
  if (Value == fElementType) return;
  TBiLinkElement::SetElementType(Value);
  delete fCFrcData;
  fCFrcData = nullptr;
  const TContactKindInfo& info = ContactKindInfo(Value);
  if (!info.Create) return;
  TBasicContact* data = info.Create(fElOwner);
  fCFrcData = data;
  data->SetName(Name());
  data->SetBasicOwner(this);
  // The parent is set last, when the object is complete, because a parametric contact passes it on
  // to its surfaces at this moment.
  data->SetParent(this);
}

// ---------------------------------------------------------------- reading

void TContFrc::AddClassVariable(base::TReadWriteElement*& Element) {
  auto* surface = dynamic_cast<TBasicElement*>(Element);
  if (!surface || !ContactSurfaceRecordClass || Element->ElementClass() != ContactSurfaceRecordClass) {
    TBiLinkElement::AddClassVariable(Element);
    return;
  }
  bool kept = false;
  if (fCFrcData) {
    // The data object gets a copy of the pointer, since it may null it to refuse the surface while
    // the element still needs the original to store it.
    base::TReadWriteElement* handed = Element;
    fCFrcData->AddClassVariable(handed);
    if (auto* data = ContactData()) kept = handed && data->KeepsSurface(surface);
  }
  if (SetContactSurfaceParent) SetContactSurfaceParent(surface, this);
  // A surface must end up with exactly one owner. Storing a kept one here as well would have it
  // deleted twice.
  if (!kept) fUnkeptSurfaces.emplace_back(Element);
}

int TContFrc::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  int result = TBiLinkElement::ReadClassParameters(Reader, S);
  // A "with localend" met at this level (a surface list written without
  // surfaces ends with it) returns to the element's own keys: the record
  // goes on until a section of another record, "with end" or a refused key.
  while (result == -1 && S.empty() && !Reader.FlagEnd) {
    const int32_t lineIndex = Reader.index;
    const std::string rest = Reader.line;
    result = TBiLinkElement::ReadClassParameters(Reader, S);
    if (Reader.index == lineIndex && Reader.line == rest) break;  // nothing read: no endless loop
  }
  // Waits until the whole record is in, because the points and the options may come in any order.
  // It also runs before the bodies are exchanged below.
  if (auto* points = dynamic_cast<TContPlanePoint*>(fCFrcData); points && points->CloseContact())
    points->CalcCloseContact();
  if (!ReverseBodySequence) {
    // Both pointers are fetched before either setter runs, otherwise the first assignment would
    // lose a body.
    TBody* b1 = Body1();
    TBody* b2 = fbody2;
    SetBody1(b2);
    SetBody2(b1);
  }
  return result;
}

bool TContFrc::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TBiLinkElement::ReadParameter(Key, Value, Err)) return true;
  if (Key == "type") {
    const int32_t kind = ContactKindOfKeyword(Value);
    if (kind >= 0) {
      SetElementType(kind);
      const TContactKindInfo& info = ContactKindInfo(kind);
      // Runs even if the kind did not change, so a repeated "type" key clears the normals or
      // surfaces again.
      if (info.ResetForRecord && ContactData()) info.ResetForRecord(*ContactData());
    }
    return true;
  }
  if (Key == "reverse") {
    if (LowerCase(Trim(Value)) == "true") ReverseBodySequence = true;
    return true;
  }
  return fCFrcData && fCFrcData->ReadParameter(Key, Value, Err);
}

// ---------------------------------------------------------------- saving and copying

void TContFrc::Save(TStringList& Lines) {
  // The type is written ahead of the data object's lines so that the object exists when they are
  // read back. A kind without a keyword is written as "notype", which leaves the reader's kind as
  // it is.
  std::string head = ComSaveType ? "type=" : "  with cfrc; name=" + QuotedName(Name()) + "; type=";
  head += ContactKeyword(fElementType) + "; ";
  if (auto* model = dynamic_cast<TZQMBSObject*>(ElOwner())) {
    head += model->BodyNamesForSave(this);
  } else {
    if (fbody1) head += "bd1=" + QuotedName(fbody1->FullName()) + "; ";
    if (fbody2) head += "bd2=" + QuotedName(fbody2->FullName()) + "; ";
  }
  // Written unconditionally: the bodies are saved in their present order, and this stops the next
  // read from exchanging them.
  head += "reverse=true; ";
  Lines.Add(head);
  TBiLinkElement::Save(Lines);
  if (fCFrcData) fCFrcData->Save(Lines);
}

void TContFrc::SetName(const std::string& Value) {
  TBiLinkElement::SetName(Value);
  // Passes Name() rather than Value, so the data object gets the name as the base class stored it.
  if (fCFrcData) fCFrcData->SetName(Name());
}

void TContFrc::SetElOwner(TZQCustomObject* Value) {
  TBiLinkElement::SetElOwner(Value);
  if (fCFrcData) fCFrcData->SetElOwner(fElOwner);
}

void TContFrc::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBiLinkElement::ElAssign(Source, KeepHandle);
  // The copied bodies are already in order, so a later read into this element must not exchange
  // them.
  ReverseBodySequence = true;
  auto* s = dynamic_cast<TContFrc*>(Source);
  // The data is copied only when both sides have an object; the base copy above has to come first
  // because it sets the kind.
  if (s && s->fCFrcData && fCFrcData) fCFrcData->ElAssign(s->fCFrcData, KeepHandle);
}

void TContFrc::Scan(TOnScanZQElem ScanProc, void* Info) {
  TBiLinkElement::Scan(ScanProc, Info);
  if (fCFrcData) fCFrcData->Scan(ScanProc, Info);
}

void TContFrc::Refresh() {
  TBiLinkElement::Refresh();
  if (fCFrcData) fCFrcData->RefreshNumeric();
}

void TContFrc::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TBiLinkElement::Verify(Lists, elName, Element);
  if (fCFrcData)
    fCFrcData->Verify(Lists, elName, Element);
  else
    Lists.AddObject(base::LocalisedLabel(272) + ": " + elName + " - " + base::LocalisedStrings(236), Element);
}

// ---------------------------------------------------------------- drop

void TContFrc::RefreshFromDrop() {
  TBasicContact* data = ContactData();
  if (!fCFrcData) return;
  double m = 0;
  if (fbody1) m = fbody1->nMass();
  if (TBody* b2 = Body2(); b2 && b2->nMass() > m) m = b2->nMass();
  if (data) {
    const double pi = std::numbers::pi;
    // This is m times the square of 2*pi*30. A mass of 10 gives about 355306, stored as
    // "3.55E+005". With no body or no mass above zero, the fixed value is used.
    data->cStiff = ContactDropNumber(m > 0 ? 900 * 4 * pi * pi * m : 9e7);
    data->cDiss = ContactDropNumber(m > 0 ? 30 * 0.6 * pi * m : 3e5);
  }
  double radius;
  TVector3 centre;
  // The picture is queried last in the condition, so radius and centre, which start uninitialised,
  // are read only after the query succeeded.
  if (auto* sphere = dynamic_cast<TContPlaneSphere*>(fCFrcData);
      sphere && fElementType == ckPlaneSphere && fbody1 && fbody1->GetSphereFromImage(radius, centre)) {
    sphere->SetRadius(FloatToStr(radius));
    for (int c = 1; c <= 3; ++c) sphere->SetCenterPoint(c, FloatToStr(centre._[c]));
  }
  if (fElementType == ckSphereSphere && data) data->TakeSpheresFromImages();
}

}  // namespace zq::model
