/*
 * Stores, reads, writes, copies and checks contact data in a chain of four classes, from a plane
 * up to a circle around a curve. Each override runs its base's method first and then handles its
 * own fields, so a record key goes to the first class in the chain that accepts it. Expression
 * texts are the source and the n-prefixed values are derived from them, through the setters or the
 * virtual RefreshNumeric. Both normal arrows share one image object, and curves are either
 * references into the model or copies owned here.
 */
#include "model/forces/ContactPlane.h"

#include <cmath>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/WriteUtil.h"
#include "expr/ExpressionText.h"
#include "model/elements/SpaceCurve.h"
#include "model/elements/VectorPictures.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

// ---------------------------------------------------------------- curves

TZQCurve* FindModelCurve(TZQCustomObject* Owner, const std::string& Name) {
  if (!Owner) return nullptr;
  // The cast also turns an element that is found but is not a TZQCurve into null, so callers have
  // one failure case.
  return dynamic_cast<TZQCurve*>(Owner->GetElementByFullName(numerics::etCurve, base::UnquoteValue(Name)));
}

std::string ModelCurveName(const TZQCurve* Curve) { return Curve ? Curve->Name() : std::string(); }

void SetCurveTubeRadius(TZQCurve* Curve, double Radius) {
  if (Curve) Curve->SetCylinderRadius(Radius);
}

// Returns the curve the caller must now store as its reference. When Own held a different curve
// from Current, that older copy is destroyed here. A first copy over a model curve creates a new
// one; a second copy finds Own equal to Current and writes into it again. A null Source changes
// nothing.
TZQCurve* CopyModelCurve(TZQCustomObject* Owner, TZQCurve* Current, std::unique_ptr<TBasicElement>& Own,
                         TZQCurve* Source, bool KeepHandle, bool TakeName) {
  if (!Source) return Current;
  // A curve of the model that this object refers to is never written
  // over: the copy goes into a curve of this object's own.
  TZQCurve* target = Own && Own.get() == Current ? Current : nullptr;
  if (!target) {
    Own = std::make_unique<TZQCurve>(Owner);
    target = static_cast<TZQCurve*>(Own.get());
  }
  target->ElAssign(Source, KeepHandle);
  if (TakeName) target->SetName(Source->Name());
  return target;
}

namespace {

using numerics::TMatrix3;
using numerics::TVector3;

// Adds one message in the form "label: name - text", with Element attached as the object of that
// list entry.
void AddError(TStringList& Lists, const std::string& elName, int Text, TObject* Element) {
  Lists.AddObject(base::LocalisedLabel(272) + ": " + elName + " - " + base::LocalisedStrings(Text), Element);
}

// "px", "py", "pz" style keys: the coordinate 1..3, else 0.
int AxisKey(const std::string& Key, const char* Prefix) {
  const size_t n = std::char_traits<char>::length(Prefix);
  // The length must be exactly the prefix plus one letter, so "circle_ex" never matches prefix
  // "e". With prefix "p", "py" gives 2 and "pw" gives 0.
  if (Key.size() != n + 1 || Key.compare(0, n, Prefix) != 0) return 0;
  const char c = Key[n];
  return c >= 'x' && c <= 'z' ? c - 'x' + 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------- TPlaneContact

TPlaneContact::TPlaneContact(TObject* Owner) : TBasicContact(Owner) {
  // One arrow serves for the object's whole life; the methods that return it hand out this same
  // instance, which stays owned here.
  NormalImage = std::make_unique<graphics::TAVector>();
  NormalImage->Visible = true;
  // The normal arrow is drawn with the standard arrow picture.
  NormalImage->GO = StandardArrowPicture();
}

TPlaneContact::~TPlaneContact() = default;

std::string TPlaneContact::GetPlanePoint(int Index) const { return Index >= 1 && Index <= 3 ? fPlanePoint[Index] : ""; }

// An index outside 1..3 is ignored without an error. Text and value change together, so
// nPlanePoint is current without a RefreshNumeric.
void TPlaneContact::SetPlanePoint(int Index, const std::string& Text) {
  if (Index < 1 || Index > 3) return;
  fPlanePoint[Index] = Text;
  nPlanePoint._[Index] = Evaluate(Text);
}

void TPlaneContact::SetUnlimitedPlane(bool Value) {
  fUnlimitedPlane = Value;
  // The call is virtual: on a derived contact it evaluates the sphere and cylinder texts again as
  // well, not just the plane's.
  RefreshNumeric();
}

TBody* TPlaneContact::BodyForNormalCalc() const { return fParent ? fParent->Body2() : nullptr; }

// The result is overwritten by the next call of this method or of CircleAnimatedNormal, so use one
// arrow before asking for the other.
graphics::TAVector* TPlaneContact::AnimatedNormal() {
  TBody* body = fParent ? BodyForNormalCalc() : nullptr;
  if (!body) return nullptr;
  // A point is rotated and shifted, a direction only rotated. With an unrotated body at (0,0,5),
  // plane point (1,0,0) lands at (1,0,5) while the normal stays as it is, including its length.
  NormalImage->Position = body->Orientation * nPlanePoint + body->Position;
  NormalImage->Vector = body->Orientation * fPlaneNormal;
  SetArrowColorField(*NormalImage, PlaneNormalColor);
  return NormalImage.get();
}

TMatrix3 TPlaneContact::AMatrix() const {
  const TVector3 ez(0, 0, 1);
  const TVector3 cross = fPlaneNormal.x(ez);
  // atan2 of the cross and dot products gives the angle 0..pi without a unit normal, because the
  // length cancels out. Normal (2,0,0) gives atan2(2, 0), a quarter turn. A zero normal gives
  // angle 0 and therefore the identity.
  const double theta = std::atan2(cross.abs(), fPlaneNormal * ez);
  if (std::fabs(theta) <= 1e-10) return TMatrix3(1.0);
  // Opposite to ez: any axis perpendicular to it turns ez onto -ez.
  const TVector3 axis = cross.abs() > 0 ? cross.Normalized() : TVector3(1, 0, 0);
  // The rotation about normal x ez carries the normal onto ez; its transpose is the inverse and
  // carries ez onto the normal. For normal (0,0,-2) the angle is pi about x, and the third column
  // becomes (0,0,-1).
  return TMatrix3::rot(axis, theta).T();
}

// The bounds minX and maxX are not evaluated here; this class keeps them as texts only.
void TPlaneContact::RefreshNumeric() {
  TBasicContact::RefreshNumeric();
  for (int c = 1; c <= 3; ++c) nPlanePoint._[c] = Evaluate(fPlanePoint[c]);
}

// True means the key is consumed, and derived classes then stop looking. A key added here
// therefore hides the same key in the classes below.
bool TPlaneContact::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TBasicContact::ReadParameter(Key, Value, Err)) return true;
  if (int c = AxisKey(Key, "p")) {
    std::string text;
    ReadExpression(Value, text, Err);
    SetPlanePoint(c, text);
    return true;
  }
  if (int c = AxisKey(Key, "e")) {
    fPlaneNormal._[c] = base::ReadRealValue(Value, Err);
    return true;
  }
  if (Key == "minx" || Key == "maxx") {
    ReadExpression(Value, Key == "minx" ? minX : maxX, Err);
    return true;
  }
  if (Key == "planelimited") {
    // The key states the opposite of the stored flag: "true", in any case and with surrounding
    // blanks, makes the plane limited, and any other value makes it unlimited.
    SetUnlimitedPlane(LowerCase(Trim(Value)) != "true");
    return true;
  }
  return false;
}

void TPlaneContact::Save(TStringList& Lines) {
  TBasicContact::Save(Lines);
  // In this mode the plane adds nothing to what the base has written.
  if (ComSaveType) return;
  Lines.Add("    ");
  for (int c = 1; c <= 3; ++c) base::WriteStringParameter(Lines, fPlanePoint[c], std::string("p") + char('x' + c - 1));
  for (int c = 1; c <= 3; ++c) base::WriteRealParameter(Lines, fPlaneNormal._[c], std::string("e") + char('x' + c - 1));
  base::WriteStringParameter(Lines, minX, "minx");
  base::WriteStringParameter(Lines, maxX, "maxx");
  // Written for a limited plane only; a record without the key leaves the default, unlimited.
  if (!fUnlimitedPlane) base::WriteStringParameter(Lines, "true", "planelimited");
}

// A source of another kind passes on only what the base class takes from it.
void TPlaneContact::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBasicContact::ElAssign(Source, KeepHandle);
  auto* s = dynamic_cast<TPlaneContact*>(Source);
  if (!s) return;
  fPlaneNormal = s->fPlaneNormal;
  SetUnlimitedPlane(s->fUnlimitedPlane);
  // The setter evaluates each text against this object's own owner, so the values can differ from
  // the source's when the two models define an identifier differently.
  for (int c = 1; c <= 3; ++c) SetPlanePoint(c, s->fPlanePoint[c]);
  minX = s->minX;
  maxX = s->maxX;
}

// Returns the sum over the base and all texts of this class. The values are not evaluated again,
// as a rename changes the texts but not the quantities behind them.
int32_t TPlaneContact::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  int32_t n = TBasicContact::ReplaceIdentifier(OldSymbol, NewSymbol);
  for (auto& text : fPlanePoint) n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, text);
  // The plane's bounds are expressions too: a renamed identifier would
  // otherwise leave a name that no longer exists.
  n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, minX);
  n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, maxX);
  return n;
}

void TPlaneContact::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TBasicContact::Verify(Lists, elName, Element);
  // A zero normal has to be reported here because AMatrix does not fail on it and answers with the
  // identity.
  if (fPlaneNormal.is_zero_abs()) AddError(Lists, elName, 229, Element);
}

// ---------------------------------------------------------------- TContPlaneSphere

TContPlaneSphere::TContPlaneSphere(TObject* Owner) : TPlaneContact(Owner) {}

std::string TContPlaneSphere::GetCenterPoint(int Index) const {
  return Index >= 1 && Index <= 3 ? fCenterPoint[Index] : "";
}

void TContPlaneSphere::SetCenterPoint(int Index, const std::string& Text) {
  if (Index < 1 || Index > 3) return;
  fCenterPoint[Index] = Text;
  nCenterPoint._[Index] = Evaluate(Text);
}

void TContPlaneSphere::SetRadius(const std::string& Value) {
  fRadius = Value;
  nRadius = Evaluate(Value);
}

// The base call comes first and refreshes the plane's values; this class then adds the radius and
// the centre.
void TContPlaneSphere::RefreshNumeric() {
  TPlaneContact::RefreshNumeric();
  nRadius = Evaluate(fRadius);
  for (int c = 1; c <= 3; ++c) nCenterPoint._[c] = Evaluate(fCenterPoint[c]);
}

bool TContPlaneSphere::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TPlaneContact::ReadParameter(Key, Value, Err)) return true;
  std::string text;
  // "sr" has the same length as an axis key, but 'r' lies outside x..z, so AxisKey gives 0 and the
  // radius test below gets it.
  if (int c = AxisKey(Key, "s")) {
    ReadExpression(Value, text, Err);
    SetCenterPoint(c, text);
    return true;
  }
  if (Key == "sr") {
    ReadExpression(Value, text, Err);
    SetRadius(text);
    return true;
  }
  return false;
}

void TContPlaneSphere::Save(TStringList& Lines) {
  TPlaneContact::Save(Lines);
  Lines.Add("    ");
  for (int c = 1; c <= 3; ++c) base::WriteStringParameter(Lines, fCenterPoint[c], std::string("s") + char('x' + c - 1));
  base::WriteStringParameter(Lines, fRadius, "sr");
}

void TContPlaneSphere::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TPlaneContact::ElAssign(Source, KeepHandle);
  auto* s = dynamic_cast<TContPlaneSphere*>(Source);
  if (!s) return;
  fCenterPoint = s->fCenterPoint;
  // The values are taken over as they are, unlike the plane point, which is evaluated anew; they
  // match this owner's identifiers after the next RefreshNumeric.
  nCenterPoint = s->nCenterPoint;
  fRadius = s->fRadius;
  nRadius = s->nRadius;
}

int32_t TContPlaneSphere::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  int32_t n = TPlaneContact::ReplaceIdentifier(OldSymbol, NewSymbol);
  n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, fRadius);
  for (auto& text : fCenterPoint) n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, text);
  return n;
}

// ---------------------------------------------------------------- TContPlaneCircle

TContPlaneCircle::TContPlaneCircle(TObject* Owner) : TContPlaneSphere(Owner) {}

TContPlaneCircle::~TContPlaneCircle() = default;

// Uses body 1, since the circle belongs to it, while AnimatedNormal uses the plane's body.
// Position, vector and colour of the shared arrow are all set again, so nothing remains from the
// other use.
graphics::TAVector* TContPlaneCircle::CircleAnimatedNormal() {
  TBody* body = fParent ? fParent->Body1() : nullptr;
  if (!body) return nullptr;
  NormalImage->Position = body->Orientation * nCenterPoint + body->Position;
  NormalImage->Vector = body->Orientation * fCircleNormal;
  SetArrowColorField(*NormalImage, CircleNormalColor);
  return NormalImage.get();
}

bool TContPlaneCircle::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TContPlaneSphere::ReadParameter(Key, Value, Err)) return true;
  if (int c = AxisKey(Key, "circle_e")) {
    fCircleNormal._[c] = base::ReadRealValue(Value, Err);
    return true;
  }
  return false;
}

void TContPlaneCircle::Save(TStringList& Lines) {
  TContPlaneSphere::Save(Lines);
  Lines.Add("    ");
  for (int c = 1; c <= 3; ++c)
    base::WriteRealParameter(Lines, fCircleNormal._[c], std::string("circle_e") + char('x' + c - 1));
}

void TContPlaneCircle::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TContPlaneSphere::ElAssign(Source, KeepHandle);
  // The normal is plain numbers without a text, so copying it needs no evaluation.
  if (auto* s = dynamic_cast<TContPlaneCircle*>(Source)) fCircleNormal = s->fCircleNormal;
}

void TContPlaneCircle::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TContPlaneSphere::Verify(Lists, elName, Element);
  if (fCircleNormal.is_zero_abs()) AddError(Lists, elName, 230, Element);
}

// ---------------------------------------------------------------- TContCylinderCircle

TContCylinderCircle::TContCylinderCircle(TObject* Owner) : TContPlaneCircle(Owner) {}

// The curves of a copy go while this object is whole: their destruction
// lets the model's contacts forget them.
TContCylinderCircle::~TContCylinderCircle() {
  // References to owned curves are cleared before the curves are freed, so neither pointer dangles
  // while their destruction calls back. A reference to a model curve is left alone, as it is not
  // freed here.
  if (fOwnAxisCurve.get() == AxisCurve) AxisCurve = nullptr;
  if (fOwnRadiiCurve.get() == RadiiCurve) RadiiCurve = nullptr;
  fOwnAxisCurve.reset();
  fOwnRadiiCurve.reset();
}

// Only addresses are compared and the curve is not accessed. Both references are tested because
// one curve may serve as axis and as radii curve.
void TContCylinderCircle::CurveDeleted(const TObject* Curve) {
  if (AxisCurve && AxisCurve == Curve) AxisCurve = nullptr;
  if (RadiiCurve && RadiiCurve == Curve) RadiiCurve = nullptr;
}

void TContCylinderCircle::SetCylinderRadius(const std::string& Value) {
  fCylinderRadius = Value;
  RefreshNumeric();
}

void TContCylinderCircle::RefreshNumeric() {
  TContPlaneCircle::RefreshNumeric();
  nCylinderRadius = Evaluate(fCylinderRadius);
  // The curve's tube picture follows the contact radius. If the curve belongs to the model, this
  // changes that shared curve itself.
  if (AxisCurve) SetCurveTubeRadius(AxisCurve, nCylinderRadius);
}

bool TContCylinderCircle::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TContPlaneCircle::ReadParameter(Key, Value, Err)) return true;
  if (Key == "curve") {
    // The curve must already be in the model when this key is read. An unknown name leaves null
    // without setting Err, and Verify reports the absent axis later.
    AxisCurve = FindModelCurve(ElOwner(), Value);
    return true;
  }
  if (Key == "rcurve") {
    RadiiCurve = FindModelCurve(ElOwner(), Value);
    return true;
  }
  if (Key == "cradius") {
    std::string text;
    ReadExpression(Value, text, Err);
    SetCylinderRadius(text);
    return true;
  }
  if (Key == "varradii") {
    // The comparison is exact: unlike "planelimited", neither blanks nor capitals are accepted for
    // "true".
    VariableRadii = Value == "true";
    return true;
  }
  if (Key == "visible") {
    Visible = Value == "true";
    return true;
  }
  // These keys are accepted and their values dropped, so they do not count as unknown and do not
  // reappear in Save.
  for (const char* ignored : {"circleoffset", "circletoolface", "fixationshift", "fixationpad", "fixation", "toolfacecontrol"})
    if (Key == ignored) return true;
  return false;
}

void TContCylinderCircle::Save(TStringList& Lines) {
  TContPlaneCircle::Save(Lines);
  // Values equal to the defaults are left out, except the radius: a new object without curves
  // gives "    cradius=0.5;". Curves are stored by name and looked up again on reading.
  std::string line = "   ";
  if (!Visible) line += " visible=false;";
  line += " cradius=" + fCylinderRadius + ";";
  if (VariableRadii) line += " varradii=true;";
  if (AxisCurve) line += " curve=\"" + ModelCurveName(AxisCurve) + "\";";
  if (RadiiCurve) line += " rcurve=\"" + ModelCurveName(RadiiCurve) + "\";";
  Lines.Add(line);
}

void TContCylinderCircle::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TContPlaneCircle::ElAssign(Source, KeepHandle);
  auto* s = dynamic_cast<TContCylinderCircle*>(Source);
  if (!s) return;
  SetCylinderRadius(s->fCylinderRadius);
  VariableRadii = s->VariableRadii;
  // A source without a curve leaves the present reference in place. The curves are duplicated, so
  // later edits to the copy do not reach the source's curve; only the axis copy is given the
  // source's name here.
  if (s->AxisCurve) AxisCurve = CopyModelCurve(ElOwner(), AxisCurve, fOwnAxisCurve, s->AxisCurve, KeepHandle, true);
  if (s->RadiiCurve)
    RadiiCurve = CopyModelCurve(ElOwner(), RadiiCurve, fOwnRadiiCurve, s->RadiiCurve, KeepHandle, false);
  Visible = s->Visible;
}

int32_t TContCylinderCircle::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  return TContPlaneCircle::ReplaceIdentifier(OldSymbol, NewSymbol) +
         expr::ReplaceIdentifier(OldSymbol, NewSymbol, fCylinderRadius);
}

void TContCylinderCircle::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TContPlaneCircle::Verify(Lists, elName, Element);
  // The curve messages carry the parent contact as their object, whereas the inherited checks pass
  // on Element.
  if (!AxisCurve) AddError(Lists, elName, 1726, fParent);
  // A radii curve is required only while variable radii are on; without the flag its absence is
  // not an error.
  if (VariableRadii && !RadiiCurve) AddError(Lists, elName, 1933, fParent);
}

}  // namespace zq::model
