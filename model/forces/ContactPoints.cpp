/*
 * Holds the data of point-set contacts as expression texts and derives the numbers from them.
 * ReadParameter offers a key to the base class first and returns false for one it does not know,
 * so a chain of classes can share one record, and Save writes the same keys back. The limit
 * setters store a text and call the virtual RefreshNumeric, which recomputes the rectangle, the
 * figure and the circle. The texts are therefore the source and the numbers can be rebuilt from
 * them. The limited region is not computed until the contact has a parent element.
 */
#include "model/forces/ContactPoints.h"

#include <cmath>
#include <numbers>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/WriteUtil.h"
#include "curves/CurveKinds.h"
#include "expr/ExpressionText.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/PointListReader.h"
#include "model/forces/LawRecordHelpers.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

namespace {

using numerics::TMatrix3;
using numerics::TVector3;

// Text is the number of a localised message. Element is stored with the line as its object, which
// ties the message to the element it concerns.
void AddError(TStringList& Lists, const std::string& elName, int Text, TObject* Element) {
  Lists.AddObject(base::LocalisedLabel(272) + ": " + elName + " - " + base::LocalisedStrings(Text), Element);
}

// Case and surrounding blanks do not matter. Anything other than "true", including an empty value
// or "1", counts as false.
bool IsTrue(const std::string& Value) { return LowerCase(Trim(Value)) == "true"; }

}  // namespace

// ---------------------------------------------------------------- TContPlanePoint

TContPlanePoint::TContPlanePoint(TObject* Owner) : TPlaneContact(Owner) {
  fPlaneNormal = TVector3(0, 0, 1);
  BasicElementType = numerics::etPointsPlaneContact;
  // These four lines are placeholders for the corners. RefreshNumeric only fills entries that
  // exist, so without them the rectangle would stay empty.
  for (int i = 0; i < 4; ++i) Rectangle.Add(new curves::TLine(0.0, 0.0));
  Rectangle.Close();
}

TContPlanePoint::~TContPlanePoint() = default;

void TContPlanePoint::SetLockingContact(bool Value) {
  fLockingContact = Value;
  // The call is virtual, so a derived class that ties more to close contact also gets its own
  // setter run. Switching locking off leaves close contact as it is.
  if (Value) SetCloseContact(false);
}

// This and the six setters below run the full RefreshNumeric, not just the evaluation of their own
// text. The call is virtual, so in a cylinder contact it also re-evaluates the cylinder radius.
void TContPlanePoint::SetPLimitXMin(const std::string& Value) {
  fPLimitXMin = Value;
  RefreshNumeric();
}
void TContPlanePoint::SetPLimitXMax(const std::string& Value) {
  fPLimitXMax = Value;
  RefreshNumeric();
}
void TContPlanePoint::SetPLimitYMin(const std::string& Value) {
  fPLimitYMin = Value;
  RefreshNumeric();
}
void TContPlanePoint::SetPLimitYMax(const std::string& Value) {
  fPLimitYMax = Value;
  RefreshNumeric();
}
void TContPlanePoint::SetPCircleX(const std::string& Value) {
  fPCircleX = Value;
  RefreshNumeric();
}
void TContPlanePoint::SetPCircleY(const std::string& Value) {
  fPCircleY = Value;
  RefreshNumeric();
}
void TContPlanePoint::SetPCircleR(const std::string& Value) {
  fPCircleR = Value;
  RefreshNumeric();
}

TBody* TContPlanePoint::BodyForNormalCalc() const {
  // A contact that is not yet attached to an element has no bodies, so callers must expect null.
  if (!fParent) return nullptr;
  return fCloseContact ? fParent->Body1() : fParent->Body2();
}

// The turn is multiplied from the right, so it happens in the plane's own frame and leaves the
// normal alone. With LimitAngle = pi/2, c is 0 and s is 1, and the region's x axis falls on the
// plane's former y axis.
TMatrix3 TContPlanePoint::AMatrix() const {
  const TMatrix3 a = TPlaneContact::AMatrix();
  if (LimitAngle == 0) return a;
  const double c = std::cos(LimitAngle), s = std::sin(LimitAngle);
  TMatrix3 rz(1.0);
  rz._[1][1] = c;
  rz._[1][2] = -s;
  rz._[2][1] = s;
  rz._[2][2] = c;
  return a * rz;
}

// The plane point is taken over as text, so it stays symbolic, while the normal is computed from
// the evaluated points. Without points nothing changes.
void TContPlanePoint::CalcCloseContact() {
  if (Points.Count() == 0) return;
  TVector3 d(0.0);
  for (int i = 1; i <= 3; ++i) {
    SetPlanePoint(i, Points[0]->GetPoint(i));
    d._[i] = Evaluate(NormalDeviation[i]);
  }
  if (Points.Count() > 2 && fAutoNormal) {
    const TVector3 p0 = Points[0]->Value(), p1 = Points[1]->Value(), p2 = Points[2]->Value();
    // The order of the points decides the side. For (0,0,0), (1,0,0), (0,1,0) the edges are
    // (1,0,0) and (-1,1,0), their product is (0,0,1), and with zero deviation the normal becomes
    // (0,0,-1). Swapping the last two points flips it.
    const TVector3 n = (p1 - p0).x(p2 - p1);
    // Points on one line give a zero product, which cannot be normalised, so the previous normal
    // is kept. The deviation is subtracted from a unit vector, so its size is relative to 1, and
    // the second normalisation restores unit length.
    if (n.abs() > 0) fPlaneNormal = -((n.Normalized() - d).Normalized());
  }
}

void TContPlanePoint::ReadPoints(const std::string& Text, int32_t& Err) {
  TList read;
  // The reader works on a copy of the error code. It reaches the caller only when the contact has
  // an owner object; without one, Err keeps its old value.
  int err = Err;
  try {
    ReadPointsFromText(Text, read, this, err, TZQ3DPoint::StaticClass(), false);
  } catch (...) {
    // The temporary list holds plain pointers, so points created before the exception have to be
    // deleted here. Points has not been touched yet and keeps its old content.
    for (int i = 0; i < read.Count(); ++i) delete static_cast<TObject*>(read[i]);
    throw;
  }
  if (ElOwner()) Err = err;
  // An empty text means no new list was given, so the existing points stay. This test must come
  // before Clear.
  if (Text.empty()) return;
  Points.Clear();
  for (int i = 0; i < read.Count(); ++i) {
    auto* point = static_cast<TZQ3DPoint*>(read[i]);
    // Points are created apart from the list, so each one is linked to this contact before it is
    // added.
    point->SetParent(this);
    Points.Add(point);
  }
}

void TContPlanePoint::RefreshNumeric() {
  TPlaneContact::RefreshNumeric();
  if (!fParent) return;
  // The corners run once round the rectangle, so that neighbouring entries share an edge. The
  // default limits give (-0.5,-0.5), (0.5,-0.5), (0.5,0.5), (-0.5,0.5).
  const std::string* corners[4][2] = {{&fPLimitXMin, &fPLimitYMin},
                                      {&fPLimitXMax, &fPLimitYMin},
                                      {&fPLimitXMax, &fPLimitYMax},
                                      {&fPLimitXMin, &fPLimitYMax}};
  for (int i = 0; i < 4 && i < Rectangle.Count(); ++i) {
    // Only the texts are set here. ComputeSymbolicContinuum below turns them into numbers, so it
    // has to run after this loop.
    Rectangle.Get(i)->SetSymbolicX(*corners[i][0]);
    Rectangle.Get(i)->SetSymbolicY(*corners[i][1]);
  }
  TIdentifierList* idents = ElOwner() ? ElOwner()->IdentifierList.get() : nullptr;
  ComputeSymbolicContinuum(idents, Rectangle);
  ComputeSymbolicContinuum(idents, PlaneFigure);
  // The centre starts again from the texts on every call, because the step below overwrites it
  // with the transformed position. Transforming the old result would move it further with each
  // refresh.
  CenterPoint = TVector3(Evaluate(fPCircleX), Evaluate(fPCircleY), 0);
  if (TBody* b2 = fParent->Body2())
    if (graphics::TAVector* arrow = AnimatedNormal())
      CenterPoint = arrow->Position + (b2->Orientation * AMatrix()) * CenterPoint;
  Radius = Evaluate(fPCircleR);
}

bool TContPlanePoint::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TPlaneContact::ReadParameter(Key, Value, Err)) return true;
  std::string text;
  // Parses the value into the local text only when a branch asks for it, so the other keys do not
  // run the expression reader.
  auto expression = [&]() -> std::string& {
    ReadExpression(Value, text, Err);
    return text;
  };
  if (Key == "closecontact") {
    SetCloseContact(IsTrue(Value));
  } else if (Key == "points") {
    ReadPoints(Value, Err);
  } else if (Key == "clearance" || Key == "clearence") {
    // Both spellings are accepted on reading; Save writes "clearance".
    ReadExpression(Value, Clearance, Err);
  } else if (Key == "autonormal") {
    fAutoNormal = IsTrue(Value);
  } else if (Key == "unilateral") {
    // Here the default is true, so only an explicit "false" switches it off, unlike the flags read
    // with IsTrue. This matches Save, which writes the key only for false.
    Unilateral = LowerCase(Trim(Value)) != "false";
  } else if (Key == "locking") {
    SetLockingContact(IsTrue(Value));
  } else if (Key == "dnormalx" || Key == "dnormaly" || Key == "dnormalz") {
    // The last letter picks the one-based component: 'x' gives 1, 'y' gives 2 and 'z' gives 3.
    ReadExpression(Value, NormalDeviation[Key.back() - 'x' + 1], Err);
  } else if (Key == "xmin") {
    SetPLimitXMin(expression());
  } else if (Key == "xmax") {
    SetPLimitXMax(expression());
  } else if (Key == "ymin") {
    SetPLimitYMin(expression());
  } else if (Key == "ymax") {
    SetPLimitYMax(expression());
  } else if (Key == "cx") {
    SetPCircleX(expression());
  } else if (Key == "cy") {
    SetPCircleY(expression());
  } else if (Key == "cr") {
    SetPCircleR(expression());
    // The region kind has no key of its own. "cr" selects the circle and "limitcurve" the figure,
    // while the rectangle keys leave CurveType alone.
    CurveType = 2;
  } else if (Key == "limitangle") {
    // Records hold degrees and AMatrix needs radians, so 90 is stored as about 1.5708. Save
    // converts back.
    LimitAngle = base::ReadRealValue(Value, Err) * std::numbers::pi / 180;
  } else if (Key == "limitcurve") {
    PlaneFigure.ReadFromString(Value);
    CurveType = 1;
  } else {
    return false;
  }
  return true;
}

void TContPlanePoint::Save(TStringList& Lines) {
  TPlaneContact::Save(Lines);
  if (!fUnlimitedPlane) {
    base::WriteRealParameter(Lines, LimitAngle * 180 / std::numbers::pi, "limitangle");
    // Only the selected region is written. The texts of the other two are not part of the record,
    // so after reading it back they have their defaults.
    if (CurveType == 0) {
      base::WriteStringParameter(Lines, fPLimitXMin, "xmin");
      base::WriteStringParameter(Lines, fPLimitXMax, "xmax");
      base::WriteStringParameter(Lines, fPLimitYMin, "ymin");
      base::WriteStringParameter(Lines, fPLimitYMax, "ymax");
    } else if (CurveType == 1) {
      Lines.Add("limitcurve={");
      std::string text;
      PlaneFigure.WriteToString(text, 3);
      lawrec::AddTextLines(Lines, text);
      Lines.Add("};");
    } else if (CurveType == 2) {
      base::WriteStringParameter(Lines, fPCircleX, "cx");
      base::WriteStringParameter(Lines, fPCircleY, "cy");
      base::WriteStringParameter(Lines, fPCircleR, "cr");
    }
  }
  if (!Unilateral) Lines.Add("    unilateral=false;");
  if (fLockingContact) Lines.Add("    locking=true;");
  base::WriteStringParameter(Lines, Clearance, "clearance");
  if (fCloseContact) {
    Lines.Add("    closecontact=true;");
    // The deviation matters only for an automatic normal, so it is written only then.
    if (fAutoNormal) {
      base::WriteStringParameter(Lines, "true", "autonormal");
      base::WriteStringParameter(Lines, NormalDeviation[1], "dnormalx");
      base::WriteStringParameter(Lines, NormalDeviation[2], "dnormaly");
      base::WriteStringParameter(Lines, NormalDeviation[3], "dnormalz");
    } else {
      base::WriteStringParameter(Lines, "false", "autonormal");
    }
  }
  // With ComSaveType set the record ends before the point block.
  if (ComSaveType) return;
  WriteQuotedPointBlock(Lines, Points);
}

void TContPlanePoint::SetElOwner(TZQCustomObject* Value) {
  TPlaneContact::SetElOwner(Value);
  // The points carry an owner of their own, so a change has to be handed on to them.
  for (TZQ3DPoint* p : Points) p->SetElOwner(fElOwner);
}

void TContPlanePoint::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TPlaneContact::ElAssign(Source, KeepHandle);
  auto* s = dynamic_cast<TContPlanePoint*>(Source);
  // A source of another type gives only what the base class could take from it.
  if (!s) return;
  CopyPointTexts(Points, s->Points, fElOwner, this);
  // The field is set directly, so no overridden setter runs and the automatic flag copied below is
  // not disturbed. The later SetLockingContact clears close contact again if the source is
  // locking.
  fCloseContact = s->fCloseContact;
  Clearance = s->Clearance;
  fAutoNormal = s->fAutoNormal;
  if (fAutoNormal) NormalDeviation = s->NormalDeviation;
  Unilateral = s->Unilateral;
  SetLockingContact(s->fLockingContact);
  if (!fUnlimitedPlane) {
    SetPLimitXMin(s->fPLimitXMin);
    SetPLimitXMax(s->fPLimitXMax);
    SetPLimitYMin(s->fPLimitYMin);
    SetPLimitYMax(s->fPLimitYMax);
    // The angle is copied before the last refresh, because the circle centre is computed with
    // AMatrix, which uses it.
    LimitAngle = s->LimitAngle;
    SetPCircleX(s->fPCircleX);
    SetPCircleY(s->fPCircleY);
    SetPCircleR(s->fPCircleR);
  }
  PlaneFigure.Assign(s->PlaneFigure);
  RefreshNumeric();
  CurveType = s->CurveType;
}

int32_t TContPlanePoint::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  int32_t n = TPlaneContact::ReplaceIdentifier(OldSymbol, NewSymbol);
  for (TZQ3DPoint* p : Points)
    for (int c = 1; c <= 3; ++c) {
      // GetPoint's text is changed in a local copy and put back through SetPoint only when it
      // differs, so untouched coordinates are not set again.
      std::string text = p->GetPoint(c);
      const int32_t k = expr::ReplaceIdentifier(OldSymbol, NewSymbol, text);
      n += k;
      if (text != p->GetPoint(c)) p->SetPoint(c, text);
    }
  for (std::string* text : {&Clearance, &fPLimitXMin, &fPLimitXMax, &fPLimitYMin, &fPLimitYMax, &fPCircleX, &fPCircleY,
                            &fPCircleR, &NormalDeviation[1], &NormalDeviation[2], &NormalDeviation[3]})
    n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, *text);
  n += ReplaceIdentifierInContinuum(PlaneFigure, OldSymbol, NewSymbol);
  // The numbers are derived again after the texts have changed. The return value counts the
  // replacements, including those in the points and the figure.
  RefreshNumeric();
  return n;
}

void TContPlanePoint::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TPlaneContact::Verify(Lists, elName, Element);
  // Three points are the least that span a plane. CalcCloseContact makes the same test and would
  // leave the normal unchanged.
  if (fCloseContact && fAutoNormal && Points.Count() < 3) AddError(Lists, elName, 231, Element);
  if (!fCloseContact && Points.Count() == 0) AddError(Lists, elName, 232, Element);
}

// ---------------------------------------------------------------- TContPointsCylinder

TContPointsCylinder::TContPointsCylinder(TObject* Owner) : TContPlanePoint(Owner) {}

TContPointsCylinder::~TContPointsCylinder() {
  // AxisCurve may point to the curve held by fOwnAxisCurve or to one this contact does not own.
  // Only the first is released here, and the plain pointer is cleared before its target goes.
  if (fOwnAxisCurve.get() == AxisCurve) AxisCurve = nullptr;
  fOwnAxisCurve.reset();
}

void TContPointsCylinder::CurveDeleted(const TObject* Curve) {
  // The axis type is kept, so a contact that loses its curve this way is reported by Verify with
  // 1726.
  if (AxisCurve && AxisCurve == Curve) AxisCurve = nullptr;
}

void TContPointsCylinder::SetNeedToForcedUpdateGO(bool Value) {
  if (fParent) fParent->NeedToForcedUpdateGO = Value;
}

void TContPointsCylinder::SetRadius(const std::string& Value) {
  fRadius = Value;
  nRadius = Evaluate(Value);
  SetNeedToForcedUpdateGO(true);
}

void TContPointsCylinder::RefreshNumeric() {
  TContPlanePoint::RefreshNumeric();
  // Setting the unchanged text again re-evaluates it, since identifiers in it may have new values.
  // It also requests a rebuild of the picture on each refresh.
  SetRadius(fRadius);
  // The curve's tube has to follow the evaluated radius, so this comes after SetRadius.
  if (AxisCurve) SetCurveTubeRadius(AxisCurve, nRadius);
}

bool TContPointsCylinder::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TContPlanePoint::ReadParameter(Key, Value, Err)) return true;
  if (Key == "radius") {
    std::string text;
    ReadExpression(Value, text, Err);
    SetRadius(text);
  } else if (Key == "external") {
    ExternalContact = SameText(Trim(Value), "true");
  } else if (Key == "visible") {
    Visible = Value == "true";
  } else if (Key == "caxistype") {
    // An unknown word leaves the axis type unchanged and sets no error.
    if (SameText(Trim(Value), "pointvector"))
      CylinderAxisType = catPointVector;
    else if (SameText(Trim(Value), "curve"))
      CylinderAxisType = catCurve;
  } else if (Key == "curve") {
    // The curve is looked up through the owner object and only pointed to. It is not placed in
    // fOwnAxisCurve, so the destructor does not release it.
    AxisCurve = FindModelCurve(ElOwner(), Value);
  } else {
    return false;
  }
  return true;
}

void TContPointsCylinder::Save(TStringList& Lines) {
  TContPlanePoint::Save(Lines);
  // Starts a new line, to which the radius, visible and curve parameters are appended.
  Lines.Add("    ");
  base::WriteStringParameter(Lines, fRadius, "radius");
  if (!Visible) base::WriteStringParameter(Lines, "false", "visible");
  if (AxisCurve) base::WriteStringParameter(Lines, "\"" + ModelCurveName(AxisCurve) + "\"", "curve");
  Lines.Add(ExternalContact ? "    external=true;" : "    external=false;");
  Lines.Add(CylinderAxisType == catCurve ? "    caxistype=curve;" : "    caxistype=pointvector;");
}

void TContPointsCylinder::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TContPlanePoint::ElAssign(Source, KeepHandle);
  auto* s = dynamic_cast<TContPointsCylinder*>(Source);
  if (!s) return;
  // The base call has already refreshed the numbers with the old radius text, so text and number
  // are both copied here.
  fRadius = s->fRadius;
  nRadius = s->nRadius;
  ExternalContact = s->ExternalContact;
  CylinderAxisType = s->CylinderAxisType;
  Visible = s->Visible;
  if (s->AxisCurve) AxisCurve = CopyModelCurve(ElOwner(), AxisCurve, fOwnAxisCurve, s->AxisCurve, KeepHandle, true);
}

int32_t TContPointsCylinder::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  return TContPlanePoint::ReplaceIdentifier(OldSymbol, NewSymbol) + expr::ReplaceIdentifier(OldSymbol, NewSymbol, fRadius);
}

void TContPointsCylinder::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TContPlanePoint::Verify(Lists, elName, Element);
  // This message is tied to the parent element, while the inherited checks use the Element passed
  // in.
  if (CylinderAxisType == catCurve && !AxisCurve) AddError(Lists, elName, 1726, fParent);
}

}  // namespace zq::model
