/*
 * Holds the contact data for two spheres, for a point against a curve, sphere or cylinder, and for
 * two lists of parametric surfaces. Geometry is kept twice, as expression texts that are saved and
 * renamed and as numbers evaluated from them; setters update both, and RefreshNumeric must run
 * again when identifier values change. The parametric contact handles its surfaces through a table
 * of functions supplied from outside, so it works with empty lists until that table is filled. In
 * its records, an index key selects the list that receives the surfaces after it.
 */
#include "model/forces/ContactOther.h"

#include "base/ReadUtil.h"
#include "base/WriteUtil.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/SpaceCurve.h"
#include "model/forces/ContactPlane.h"
#include "model/forces/LawRecordHelpers.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

using lawrec::AddCheck;
using lawrec::Rename;
using numerics::TVector3;

// Entries are tested before use, here or in a method called first. A contact created before Create
// is filled starts without surfaces.
TParametricSurfaceServices ParametricSurfaceServices;

namespace {

void Put(TStringList& Lines, const std::string& Key, const std::string& Value) {
  base::WriteStringParameter(Lines, Value, Key);
}

// Reads one of three keys Prefix+"x"/"y"/"z" into coordinate 1..3; 0 when the
// key is none of them.
int CoordinateKey(const std::string& Key, const std::string& Prefix) {
  // For the prefix "s1", the key "s1y" gives 'y' - 'x' + 1 = 2. "s1r" has the right length, but
  // 'r' lies below 'x', so it gives 0 and is left for the radius branch of the caller.
  if (Key.size() != Prefix.size() + 1 || Key.compare(0, Prefix.size(), Prefix) != 0) return 0;
  const char c = Key.back();
  return c >= 'x' && c <= 'z' ? c - 'x' + 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------- TContSphereSphere

TContSphereSphere::TContSphereSphere(TObject* Owner) : TBasicContact(Owner) {}

// Index runs from 1 to 3 and is not checked. Only this component is evaluated, so the other
// numbers keep their last values.
void TContSphereSphere::SetCenterPoint1(int Index, const std::string& Value) {
  fCenterPoint1[Index] = Value;
  nCenterPoint1._[Index] = Evaluate(Value);
}

void TContSphereSphere::SetCenterPoint2(int Index, const std::string& Value) {
  fCenterPoint2[Index] = Value;
  nCenterPoint2._[Index] = Evaluate(Value);
}

void TContSphereSphere::SetRadius1(const std::string& Value) {
  fRadius1 = Value;
  nRadius1 = Evaluate(Value);
}

void TContSphereSphere::SetRadius2(const std::string& Value) {
  fRadius2 = Value;
  nRadius2 = Evaluate(Value);
}

// Feeds each stored text back through its own setter, which re-evaluates it with the owner's
// current identifier values and leaves the text unchanged.
void TContSphereSphere::RefreshNumeric() {
  TBasicContact::RefreshNumeric();
  SetRadius1(fRadius1);
  SetRadius2(fRadius2);
  for (int i = 1; i <= 3; ++i) {
    SetCenterPoint1(i, fCenterPoint1[i]);
    SetCenterPoint2(i, fCenterPoint2[i]);
  }
}

bool TContSphereSphere::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TBasicContact::ReadParameter(Key, Value, Err)) return true;
  std::string text;
  // A coordinate index of 0 counts as false, so a key that is no centre coordinate drops through
  // to the next test.
  if (int i = CoordinateKey(Key, "s1")) {
    ReadExpression(Value, text, Err);
    SetCenterPoint1(i, text);
  } else if (int j = CoordinateKey(Key, "s2")) {
    ReadExpression(Value, text, Err);
    SetCenterPoint2(j, text);
  } else if (Key == "s1r") {
    ReadExpression(Value, text, Err);
    SetRadius1(text);
  } else if (Key == "s2r") {
    ReadExpression(Value, text, Err);
    SetRadius2(text);
  } else if (Key == "internal") {
    // Only the exact lower-case word sets the flag; any other value clears it.
    InternalContact = Value == "true";
  } else {
    return false;
  }
  return true;
}

void TContSphereSphere::Save(TStringList& Lines) {
  TBasicContact::Save(Lines);
  Lines.Add("    ");
  Put(Lines, "s1x", fCenterPoint1[1]);
  Put(Lines, "s1y", fCenterPoint1[2]);
  Put(Lines, "s1z", fCenterPoint1[3]);
  Put(Lines, "s1r", fRadius1);
  Lines.Add("    ");
  Put(Lines, "s2x", fCenterPoint2[1]);
  Put(Lines, "s2y", fCenterPoint2[2]);
  Put(Lines, "s2z", fCenterPoint2[3]);
  Put(Lines, "s2r", fRadius2);
  // Written only when set. A record without this key leaves the reading object's flag untouched.
  if (InternalContact) Lines.Add("    internal=true;");
}

void TContSphereSphere::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBasicContact::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TContSphereSphere*>(Source);
  if (!src) return;
  fCenterPoint1 = src->fCenterPoint1;
  fCenterPoint2 = src->fCenterPoint2;
  fRadius1 = src->fRadius1;
  fRadius2 = src->fRadius2;
  // The numbers are copied, not evaluated again, so they reflect the source's owner until
  // RefreshNumeric runs on the copy.
  nCenterPoint1 = src->nCenterPoint1;
  nCenterPoint2 = src->nCenterPoint2;
  nRadius1 = src->nRadius1;
  nRadius2 = src->nRadius2;
  InternalContact = src->InternalContact;
}

// Changes the texts only. The numbers are not evaluated again here.
int32_t TContSphereSphere::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  return TBasicContact::ReplaceIdentifier(OldSymbol, NewSymbol) +
         Rename(OldSymbol, NewSymbol,
                {&fCenterPoint1[1], &fCenterPoint1[2], &fCenterPoint1[3], &fCenterPoint2[1], &fCenterPoint2[2],
                 &fCenterPoint2[3], &fRadius1, &fRadius2});
}

void TContSphereSphere::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  // The common check of the element's name only.
  TBasicElement::Verify(Lists, elName, Element);
}

// The bodies are handled independently: if one has no sphere in its picture, its radius and centre
// stay as they were while the other is still updated. The values go through the setters as text,
// so text and number stay in step.
void TContSphereSphere::TakeSpheresFromImages() {
  TContFrc* parent = Parent();
  if (!parent) return;
  double radius = 0;
  TVector3 centre(0.0);
  if (parent->Body1() && parent->Body1()->GetSphereFromImage(radius, centre)) {
    SetRadius1(FloatToStr(radius));
    for (int i = 1; i <= 3; ++i) SetCenterPoint1(i, FloatToStr(centre._[i]));
  }
  if (parent->Body2() && parent->Body2()->GetSphereFromImage(radius, centre)) {
    SetRadius2(FloatToStr(radius));
    for (int i = 1; i <= 3; ++i) SetCenterPoint2(i, FloatToStr(centre._[i]));
  }
}

// ---------------------------------------------------------------- TContPoint

TContPoint::TContPoint(TObject* Owner) : TBasicContact(Owner) {}

void TContPoint::SetPoint(int Index, const std::string& Value) {
  fPoint[Index] = Value;
  // The call is virtual, so in a sphere or cylinder contact setting one coordinate also
  // re-evaluates the radius and the centre.
  RefreshNumeric();
}

void TContPoint::RefreshNumeric() {
  TBasicContact::RefreshNumeric();
  for (int i = 1; i <= 3; ++i) nPoint._[i] = Evaluate(fPoint[i]);
}

bool TContPoint::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TBasicContact::ReadParameter(Key, Value, Err)) return true;
  // Returns 1 to 3 for "pointx", "pointy" and "pointz"; 0 refuses the key so that a derived class
  // can try it.
  const int i = CoordinateKey(Key, "point");
  if (!i) return false;
  std::string text;
  ReadExpression(Value, text, Err);
  SetPoint(i, text);
  return true;
}

void TContPoint::Save(TStringList& Lines) {
  TBasicContact::Save(Lines);
  Lines.Add("  pointx=" + fPoint[1] + "; pointy=" + fPoint[2] + "; pointz=" + fPoint[3] + ";");
}

void TContPoint::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBasicContact::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TContPoint*>(Source);
  if (!src) return;
  // Going through SetPoint evaluates the copied texts with this object's owner, unlike the sphere
  // pair, which takes over the source's numbers.
  for (int i = 1; i <= 3; ++i) SetPoint(i, src->fPoint[i]);
}

int32_t TContPoint::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  return TBasicContact::ReplaceIdentifier(OldSymbol, NewSymbol) +
         Rename(OldSymbol, NewSymbol, {&fPoint[1], &fPoint[2], &fPoint[3]});
}

// ---------------------------------------------------------------- TContPointCurve

TContPointCurve::TContPointCurve(TObject* Owner) : TContPoint(Owner) {}

// Takes the point from body 1's frame to the global frame and then into body 2's frame, where the
// curve is searched. CurvePoint is therefore in body 2's coordinates. Without a curve, a parent or
// both bodies, it returns false and leaves the outputs untouched; after a failed search they have
// been written, so callers must test the result first.
bool TContPointCurve::GetCurvePointAndDistance(TVector3& CurvePoint, double& Distance) {
  TContFrc* parent = Parent();
  if (!Curve || !parent || !parent->Body1() || !parent->Body2()) return false;
  const TVector3 global = parent->Body1()->PointToSC0(nPoint);
  const TVector3 local = parent->Body2()->PointToSC1(global);
  TVector3 nearest(0.0), tangent(0.0);
  bool smooth = true;
  const bool found = Curve->GetNearestPoint(local, nearest, tangent, smooth, CurrentP);
  CurvePoint = nearest;
  // A plain length without sign: a local point (3, 4, 0) with nearest point (0, 0, 0) gives 5.
  Distance = (local - nearest).abs();
  return found;
}

bool TContPointCurve::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TContPoint::ReadParameter(Key, Value, Err)) return true;
  if (Key == "visible")
    Visible = Value == "true";
  else if (Key == "disableifout")
    DisableIfOut = Value == "true";
  else if (Key == "curve")
    Curve = FindModelCurve(ElOwner(), Value);
  else
    return false;
  return true;
}

void TContPointCurve::Save(TStringList& Lines) {
  TContPoint::Save(Lines);
  // Each key is written only when it differs from the usual case, so a visible contact that stays
  // enabled off the curve adds neither flag.
  if (!Visible) Lines.Add("  visible=false;");
  if (DisableIfOut) Lines.Add("  disableifout=true;");
  if (Curve) Lines.Add("  curve=\"" + ModelCurveName(Curve) + "\";");
}

void TContPointCurve::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TContPoint::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TContPointCurve*>(Source);
  if (!src) return;
  // Copies the pointer, so both contacts refer to the same curve object.
  Curve = src->Curve;
  Visible = src->Visible;
  DisableIfOut = src->DisableIfOut;
}

void TContPointCurve::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TContPoint::Verify(Lists, elName, Element);
  if (!Curve) AddCheck(Lists, true, elName, 1521, Element);
}

// ---------------------------------------------------------------- TContPointSphere

TContPointSphere::TContPointSphere(TObject* Owner) : TContPoint(Owner) {}

void TContPointSphere::SetRadius(const std::string& Value) {
  fRadius = Value;
  RefreshNumeric();
}

// Evaluates point, radius and centre together; both SetRadius and the inherited SetPoint rely on
// this.
void TContPointSphere::RefreshNumeric() {
  TContPoint::RefreshNumeric();
  nRadius = Evaluate(fRadius);
  for (int i = 1; i <= 3; ++i) nCenterPoint._[i] = Evaluate(fCenterPoint[i]);
}

void TContPointSphere::ElAssign(TBasicElement* Source, bool KeepHandle) {
  // The point, and the sphere, so that a copy is its source's equal.
  TContPoint::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TContPointSphere*>(Source);
  if (!src) return;
  // Comes after the base copy, whose SetPoint calls re-evaluate this object's old radius and
  // centre. In this order the source's numbers are the ones that remain.
  fCenterPoint = src->fCenterPoint;
  nCenterPoint = src->nCenterPoint;
  fRadius = src->fRadius;
  nRadius = src->nRadius;
}

TContPointCylinder::TContPointCylinder(TObject* Owner) : TContPointSphere(Owner) {}

void TContPointCylinder::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TContPointSphere::ElAssign(Source, KeepHandle);
  if (auto* src = dynamic_cast<TContPointCylinder*>(Source)) cAxis = src->cAxis;
}

// ---------------------------------------------------------------- TContParametric

TContParametric::TContParametric(TObject* Owner) : TBasicContact(Owner) {
  // Each side starts with one default surface. They have no contact element yet and learn it in
  // SetParent. Reading a "type" keyword clears both lists, so the record's surfaces do not add to
  // these defaults.
  if (ParametricSurfaceServices.Create) {
    SF1List.Add(ParametricSurfaceServices.Create(ElOwner(), 1));
    SF2List.Add(ParametricSurfaceServices.Create(ElOwner(), 2));
  }
}

TContParametric::~TContParametric() {
  SF1List.Clear();
  SF2List.Clear();
}

// Sides are numbered 1 and 2 here, as in "sf_index"; other numbers give null, which callers with
// an outside number must test.
numerics::TOOListOf<TBasicElement>* TContParametric::ListOf(int Number) {
  return Number == 1 ? &SF1List : Number == 2 ? &SF2List : nullptr;
}

const numerics::TOOListOf<TBasicElement>* TContParametric::ListOf(int Number) const {
  return Number == 1 ? &SF1List : Number == 2 ? &SF2List : nullptr;
}

int TContParametric::GetSFCount(int List) const {
  // List counts from 0 in this method and in GetSF, so 0 means SF1List and 1 means SF2List. An
  // unknown list counts as empty.
  const auto* l = ListOf(List + 1);
  return l ? l->Count() : 0;
}

TBasicElement* TContParametric::GetSF(int List, int Index) const {
  const auto* l = ListOf(List + 1);
  if (!l || Index < 0 || Index >= l->Count()) return nullptr;
  return l->Get(Index);
}

bool TContParametric::GetCanRef(int Body) const {
  TContFrc* parent = Parent();
  if (!parent || !ParametricSurfaceServices.ParametricElements) return false;
  TBody* b = Body == 1 ? parent->Body1() : Body == 2 ? parent->Body2() : nullptr;
  // The base body and bodies without a graphic object index cannot supply surfaces. The index is
  // checked before it is passed to the service.
  if (!b || b == Base0Body || b->GOIndex() < 0) return false;
  return !ParametricSurfaceServices.ParametricElements(b->ElOwner(), b->GOIndex()).empty();
}

std::unique_ptr<TStringList> TContParametric::GetGERefList(int Body) const {
  // This check also proves that the parent and the body exist and that Body is 1 or 2, so the
  // lines below use them without testing again.
  if (!GetCanRef(Body)) return nullptr;
  TBody* b = Body == 1 ? Parent()->Body1() : Parent()->Body2();
  auto list = std::make_unique<TStringList>();
  for (TBasicElement* ge : ParametricSurfaceServices.ParametricElements(b->ElOwner(), b->GOIndex()))
    list->AddObject(ge->Name(), ge);
  return list->Count() ? std::move(list) : nullptr;
}

TBasicElement* TContParametric::GetGEByIndex(int Body, int Index) const {
  if (Index < 0) return nullptr;
  std::unique_ptr<TStringList> list = GetGERefList(Body);
  if (!list) return nullptr;
  // An index past the end falls back to the first entry: with three elements, index 5 returns
  // element 0. That entry exists because GetGERefList returns null instead of an empty list.
  return static_cast<TBasicElement*>(list->Objects(Index < list->Count() ? Index : 0));
}

void TContParametric::ClearSurfaces() {
  SF1List.Clear();
  SF2List.Clear();
}

void TContParametric::SetParent(TContFrc* Value) {
  TBasicContact::SetParent(Value);
  // With a null parent the surfaces are not told, so they keep the element they were given before.
  if (!SetContactSurfaceParent || !Value) return;
  for (auto* l : {&SF1List, &SF2List})
    for (TBasicElement* s : *l) SetContactSurfaceParent(s, Value);
}

void TContParametric::AddClassVariable(base::TReadWriteElement*& Element) {
  auto* surface = dynamic_cast<TBasicElement*>(Element);
  auto* list = ListOf(SfReadIndex);
  if (!surface || !list || !ParametricSurfaceServices.SetIndex) {
    // Kept nowhere: the read frees it.
    Element = nullptr;
    return;
  }
  // The surface receives its side number before it joins the list. The side is the last "sf_index"
  // read, so that key has to precede its surfaces.
  ParametricSurfaceServices.SetIndex(surface, SfReadIndex);
  list->Add(surface);
}

bool TContParametric::KeepsSurface(const TBasicElement* Surface) const {
  // Searches by pointer identity. The element asks this right after handing a surface over, to
  // decide who stores it.
  for (const auto* l : {&SF1List, &SF2List})
    if (l->IndexOf(const_cast<TBasicElement*>(Surface)) >= 0) return true;
  return false;
}

void TContParametric::RefreshNumeric() {
  TBasicContact::RefreshNumeric();
  if (!ParametricSurfaceServices.RefreshSpheres) return;
  for (auto* l : {&SF1List, &SF2List})
    for (TBasicElement* s : *l) ParametricSurfaceServices.RefreshSpheres(s);
}

bool TContParametric::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TBasicContact::ReadParameter(Key, Value, Err)) return true;
  if (Key != "sf_index") return false;
  // The number is not range-checked here. With a value other than 1 or 2, ListOf gives null and
  // the following surfaces are refused.
  SfReadIndex = base::ReadIntegerValue(Trim(Value), Err);
  return true;
}

void TContParametric::Save(TStringList& Lines) {
  TBasicContact::Save(Lines);
  for (int n = 1; n <= 2; ++n) {
    // The index and the closing "with localend" are written even for an empty list. The element's
    // read resumes after that closing line, which is how the second list is reached.
    Lines.Add("  sf_index=" + IntToStr(n) + ";");
    for (TBasicElement* s : *ListOf(n)) {
      Lines.Add("  with parsf;");
      s->Save(Lines);
    }
    Lines.Add("  with localend;");
  }
}

void TContParametric::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBasicContact::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TContParametric*>(Source);
  if (!src) return;
  for (int n = 1; n <= 2; ++n) {
    auto& mine = *ListOf(n);
    const auto& theirs = *src->ListOf(n);
    // With one surface here and three in the source, two are created and told their element; with
    // three here and one there, the last two are deleted. If Create is missing the list stays
    // short, and the copy loop below stops at the shorter count.
    while (mine.Count() < theirs.Count() && ParametricSurfaceServices.Create) {
      mine.Add(ParametricSurfaceServices.Create(ElOwner(), n));
      if (SetContactSurfaceParent && Parent()) SetContactSurfaceParent(mine.Last(), Parent());
    }
    // Surfaces beyond the source's would be saved with the copy.
    while (mine.Count() > theirs.Count()) mine.Delete(mine.Count() - 1);
    for (int i = 0; i < theirs.Count() && i < mine.Count(); ++i) mine[i]->ElAssign(theirs[i], false);
  }
  // Comes last because the spheres are refreshed from the surfaces just copied.
  RefreshNumeric();
}

}  // namespace zq::model
