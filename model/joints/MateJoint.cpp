/*
 * Keeps a mate between two sides, each with an entity kind, a direction and an attachment point,
 * and reduces it to a final type and a number of equations. Reading stores words and texts;
 * CorrectInverse then orders the sides, and Refresh turns the parameter text into nMateParam.
 * GetFinalMateType works on that number, so a changed text counts only after a Refresh.
 * GetNMateEquations builds on GetFinalMateType, which also rewrites NumericMateData and sometimes
 * the stored type, so neither is a pure query.
 */
#include "model/joints/MateJoint.h"

#include <cmath>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/WriteUtil.h"
#include "expr/ExpressionText.h"
#include "expr/ParameterReaders.h"
#include "model/elements/DyxInp.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/VectorPictures.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

using numerics::TVector3;

namespace {

constexpr int TextError = 272;
constexpr int TextMateUnknownType = 1285;
constexpr int TextMateUnknownEntity = 1286;
constexpr int TextMateTypeDoesNotFit = 1282;
constexpr int TextMateZeroDirection = 1287;

// Indexed by the TMateType value, so the order must follow that enum from 0 to 6.
constexpr const char* MateWords[] = {"coincident", "concentric", "perpendicular", "parallel",
                                     "tangent",    "distance",   "angle"};

// Folds six codes into three kinds: 6 ends as mkPoint, 4 and 5 as mkAxis, the same grouping that
// KindOfEntityWord applies to words.
int32_t KindOfEntityCode(int32_t Code, int32_t Old) {
  switch (Code) {
    case 1:
    case 6: return mkPoint;
    case 2:
    case 4:
    case 5: return mkAxis;
    case 3: return mkPlane;
    default: return Old;
  }
}

// An unlisted word keeps Old. The "unknown" that KindWord writes for a side without kind therefore
// reads back without setting one.
int32_t KindOfEntityWord(const std::string& Word, int32_t Old) {
  if (Word == "point" || Word == "sphere") return mkPoint;
  if (Word == "line" || Word == "cylinder" || Word == "cone") return mkAxis;
  if (Word == "plane") return mkPlane;
  return Old;
}

// Several words share a kind, so a side read as "cylinder" is written back as "line" and a
// "sphere" as "point".
const char* KindWord(int32_t Kind) {
  switch (Kind) {
    case mkPoint: return "point";
    case mkAxis: return "line";
    case mkPlane: return "plane";
    default: return "unknown";
  }
}

// The tolerance is absolute and applies to each component, not to the length.
bool IsZero(const TVector3& v) {
  return std::fabs(v[1]) <= 1e-12 && std::fabs(v[2]) <= 1e-12 && std::fabs(v[3]) <= 1e-12;
}

}  // namespace

// The range test guards the array index; mtUnknown (-1) gives "unknown", which MateTypeOfWord
// turns back into -1.
const char* MateTypeWord(int32_t Type) { return Type >= 0 && Type <= 6 ? MateWords[Type] : "unknown"; }

int32_t MateTypeOfWord(const std::string& Word) {
  for (int32_t t = 0; t <= 6; ++t)
    if (Word == MateWords[t]) return t;
  return mtUnknown;
}

TMateJoint::TMateJoint(TObject* Owner) : T2VectorJoint(Owner), NormalImage(std::make_unique<graphics::TAVector>()) {
  NormalImage->Visible = true;
  NormalImage->GO = StandardArrowPicture();
}

// One arrow object serves both sides, so each successful call overwrites the position, vector and
// colour set by the one before. Use the result for side 1 before asking for side 2.
graphics::TAVector* TMateJoint::GetAnimatedNormal(int Side) {
  TJoint* joint = Parent();
  if (!joint || (Side != 1 && Side != 2) || GetManifoldType(Side) <= mkPoint) return nullptr;
  TBody* body = Side == 1 ? joint->Body1() : joint->Body2();
  if (Side == 2 && body == ExternalBody) body = Body1();
  const numerics::TVector3& n = JointVectors[size_t(Side - 1)];
  if (!body || (std::fabs(n._[1]) <= 1e-12 && std::fabs(n._[2]) <= 1e-12 && std::fabs(n._[3]) <= 1e-12))
    return nullptr;
  // The point is fixed in the body, so it is turned and then shifted by the body's position; the
  // direction below is only turned.
  NormalImage->Position = body->Orientation * GetPoints(Side) + body->Position;
  NormalImage->Vector = body->Orientation * n.Normalized();
  NormalImage->SetColorField(Side == 1 ? 255 : 0xFF0000);
  return NormalImage.get();
}

// Null when the parent is absent or is not a TJoint; callers must test for it.
TJoint* TMateJoint::Parent() const { return dynamic_cast<TJoint*>(jParent); }

void TMateJoint::SetMateParam(const std::string& Value) { fMateParam = Value; }

void TMateJoint::SetManifoldType(int Side, int32_t EntityCode) {
  int32_t& k = fManifoldType[size_t(Side == 2 ? 1 : 0)];
  k = KindOfEntityCode(EntityCode, k);
}

// Sorting the two kinds first makes the side order irrelevant: mkPlane (3) with mkPoint (1) gives
// a = 1, b = 3 and so mpPointPlane. A side without a valid kind leads to mpOther.
int32_t TMateJoint::GetManifoldPair() const {
  const int32_t a = std::min(fManifoldType[0], fManifoldType[1]);
  const int32_t b = std::max(fManifoldType[0], fManifoldType[1]);
  if (a == mkPoint && b == mkPoint) return mpPointPoint;
  if (a == mkPoint && b == mkAxis) return mpPointAxis;
  if (a == mkPoint && b == mkPlane) return mpPointPlane;
  if (a == mkAxis && b == mkAxis) return mpAxisAxis;
  if (a == mkAxis && b == mkPlane) return mpAxisPlane;
  if (a == mkPlane && b == mkPlane) return mpPlanePlane;
  return mpOther;
}

// Judges both sides together, and accepts everything while either kind is still unset. For a
// concentric mate one axis is enough here; CanSetManifoldType is the one that rejects a plane on
// the other side.
bool TMateJoint::CanSetMateType(int32_t Type) const {
  const int32_t k1 = fManifoldType[0], k2 = fManifoldType[1];
  if (k1 <= 0 || k2 <= 0) return true;
  switch (Type) {
    case mtConcentric: return k1 == mkAxis || k2 == mkAxis;
    case mtPerpendicular:
    case mtParallel:
    case mtTangent:
    case mtAngle: return k1 != mkPoint && k2 != mkPoint;
    default: return true;
  }
}

// Judges one side alone against the current mate type. mkNone is refused, so Verify reports a side
// that never got a kind as not fitting.
bool TMateJoint::CanSetManifoldType(int32_t Kind) const {
  switch (Kind) {
    case mkPoint:
      return fMateType != mtConcentric && fMateType != mtPerpendicular && fMateType != mtParallel &&
             fMateType != mtTangent && fMateType != mtAngle;
    case mkAxis: return true;
    case mkPlane: return fMateType != mtConcentric;
    default: return false;
  }
}

int32_t TMateJoint::GetFinalMateType() {
  NumericMateData = nMateParam;
  if (fMateType == mtCoincident || fMateType == mtConcentric || fMateType == mtParallel) NumericMateData = 0;
  // The text, the number and the type are all replaced: the text so that a later Refresh gives 90
  // again, the number because the text is not evaluated here. Save then writes an angle mate.
  if (fMateType == mtPerpendicular) {
    SetMateParam("90");
    nMateParam = 90;
    NumericMateData = 90;
    fMateType = mtAngle;
  }
  int32_t result = fMateType;
  const int32_t pair = GetManifoldPair();
  // These tests compare degrees, so they must precede the conversion below, which overwrites
  // NumericMateData with a sine or cosine.
  if (fMateType == mtAngle) {
    if (std::fabs(NumericMateData) < 1e-7)
      result = mtCoincident;
    else if (pair == mpAxisPlane && std::fabs(std::fabs(NumericMateData) - 90) < 1)
      result = mtPerpendicular;
    // A line at 30 degrees to a plane is at 60 degrees to the plane's normal, and sin 30 = cos 60
    // = 0.5. The sine thus lets the axis-plane pair be expressed through two directions like the
    // other pairs.
    const double a = nMateParam * M_PI / 180;
    NumericMateData = pair == mpAxisPlane ? std::sin(a) : std::cos(a);
  }
  // A zero distance between two points or two axes leaves no direction to measure along, so it
  // becomes a coincidence: 3 equations instead of 1 for points, 4 instead of 3 for axes. Angle
  // mates must stay out because their value is a cosine by now, and cos 90 is practically 0;
  // parallel mates because their value was set to 0 above.
  if (std::fabs(NumericMateData) < 1e-7 && (pair == mpAxisAxis || pair == mpPointPoint) && fMateType != mtParallel &&
      fMateType != mtAngle)
    result = mtCoincident;
  return result;
}

// The final type is fetched first, since that call may change the stored one. The pair then
// selects a column of the tables; without a known pair the table types count 0 equations.
int32_t TMateJoint::GetNMateEquations() {
  const int32_t type = GetFinalMateType();
  int column = -1;
  switch (GetManifoldPair()) {
    case mpPointPoint: column = 0; break;
    case mpPointAxis: column = 1; break;
    case mpPointPlane: column = 2; break;
    case mpAxisAxis: column = 3; break;
    case mpAxisPlane: column = 4; break;
    case mpPlanePlane: column = 5; break;
    default: break;
  }
  // Columns follow the switch above: point-point, point-axis, point-plane, axis-axis, axis-plane,
  // plane-plane. Two coincident axes, for example, take 4: two for the direction and two for the
  // position across it.
  static const int32_t Coincident[6] = {3, 2, 1, 4, 2, 3};
  static const int32_t Parallel[6] = {0, 0, 0, 2, 1, 2};
  static const int32_t Distance[6] = {1, 1, 1, 3, 2, 3};
  switch (type) {
    case mtCoincident: return column < 0 ? 0 : Coincident[column];
    case mtParallel: return column < 0 ? 0 : Parallel[column];
    case mtDistance: return column < 0 ? 0 : Distance[column];
    case mtAngle: return 1;
    default: return 0;
  }
}

// Equal kinds are left alone, and after an exchange the first kind is the higher one, so a
// repeated call does nothing. Kinds {mkPoint, mkPlane} become {mkPlane, mkPoint}. The mate
// parameter and MateAlign are stored once for the pair and stay as they are.
void TMateJoint::CorrectInverse() {
  if (fManifoldType[0] >= fManifoldType[1]) return;
  TJoint* joint = Parent();
  // With a joint element the bodies are exchanged there, otherwise in this data itself.
  if (joint) {
    TBody* b1 = joint->Body1();
    TBody* b2 = joint->Body2();
    joint->SetBody1(b2);
    joint->SetBody2(b1);
  } else {
    TBody* b1 = Body1();
    TBody* b2 = Body2();
    SetBody1(b2);
    SetBody2(b1);
  }
  std::swap(fManifoldType[0], fManifoldType[1]);
  std::swap(JointVectors[0], JointVectors[1]);
  std::swap(Radii[0], Radii[1]);
  for (int c = 1; c <= 3; ++c) {
    // Both texts are fetched before either is set, as the first assignment would destroy the
    // other's source.
    const std::string p1 = GetAttachmentPoint(1, c), p2 = GetAttachmentPoint(2, c);
    TBiLinkElement::SetAttachmentPoint(1, c, p2);
    TBiLinkElement::SetAttachmentPoint(2, c, p1);
  }
  // The joint's refresh takes the exchanged texts over from this data.
  if (joint) joint->Refresh();
}

// Texts flow from this data to the joint, not back. Once all six agree, a nested refresh sets
// nothing more, which ends the recursion.
void TMateJoint::JointRefresh(TJoint& Joint) {
  for (int i = 1; i <= 2; ++i)
    for (int c = 1; c <= 3; ++c)
      // Setting a text refreshes the joint again; only changed texts are set.
      if (Joint.GetAttachmentPoint(i, c) != GetAttachmentPoint(i, c))
        Joint.TBiLinkElement::SetAttachmentPoint(i, c, GetAttachmentPoint(i, c));
  Refresh();
}

void TMateJoint::Refresh() {
  TBiLinkElement::Refresh();
  // Without an owner the text is evaluated without an identifier list.
  nMateParam = GetExpressionValue(ElOwner() ? ElOwner()->IdentifierList.get() : nullptr, fMateParam);
  // A NaN would make every tolerance test in GetFinalMateType false, so a value that is not finite
  // counts as 0.
  if (!std::isfinite(nMateParam)) nMateParam = 0;
}

bool TMateJoint::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (T2VectorJoint::ReadParameter(Key, Value, Err)) return true;
  if (Key == "manifold1" || Key == "manifold2") {
    // "manifold" has eight letters, so Key[8] is the digit: '1' gives index 0 and '2' index 1.
    int32_t& k = fManifoldType[size_t(Key[8] - '1')];
    k = KindOfEntityWord(Trim(Value), k);
    return true;
  }
  if (Key == "mateparam") {
    int err = 0;
    // Only the expression text is stored here; its number follows with the next Refresh.
    const std::string text = expr::ReadExpressionParameter(Value, ElOwner(), err, false);
    Err = err;
    SetMateParam(text);
    return true;
  }
  if (Key == "matetype") {
    fMateType = MateTypeOfWord(Trim(Value));
    return true;
  }
  if (Key == "align") {
    const std::string v = Trim(Value);
    // Any word other than "against" and "same", including "none", gives 0.
    MateAlign = v == "against" ? 2 : v == "same" ? 1 : 0;
    return true;
  }
  return false;
}

void TMateJoint::Save(TStringList& Lines) {
  Lines.Add(std::string("  with matejoint; matetype=") + MateTypeWord(fMateType) + ";");
  static const char* const Aligns[] = {"none", "same", "against"};
  Lines.Add(std::string("  align=") + (MateAlign >= 0 && MateAlign <= 2 ? Aligns[MateAlign] : "none") + ";");
  Lines.Add(std::string("  manifold1=") + KindWord(fManifoldType[0]) + "; manifold2=" + KindWord(fManifoldType[1]) +
            ";");
  base::WriteStringParameter(Lines, fMateParam, "mateparam");
  SaveVectors(Lines);
}

void TMateJoint::ElAssign(TBasicElement* Source, bool KeepHandle) {
  T2VectorJoint::ElAssign(Source, KeepHandle);
  auto* s = dynamic_cast<TMateJoint*>(Source);
  if (!s) return;
  fMateType = s->fMateType;
  fManifoldType = s->fManifoldType;
}

// Reports at most one text of its own, the first that applies. The unknown type has to be tested
// first because CanSetMateType accepts it.
void TMateJoint::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  T2VectorJoint::Verify(Lists, elName, Element);
  int text = 0;
  if (fMateType == mtUnknown)
    text = TextMateUnknownType;
  else if (fManifoldType[0] == -1 || fManifoldType[1] == -1)
    text = TextMateUnknownEntity;
  else if (!CanSetMateType(fMateType) || !CanSetManifoldType(fManifoldType[0]) ||
           !CanSetManifoldType(fManifoldType[1]))
    text = TextMateTypeDoesNotFit;
  else if ((IsZero(JointVectors[0]) && fManifoldType[0] != mkPoint) ||
           (IsZero(JointVectors[1]) && fManifoldType[1] != mkPoint))
    text = TextMateZeroDirection;
  if (text)
    Lists.AddObject(base::LocalisedLabel(TextError) + ": " + elName + " - " + base::LocalisedStrings(text), Element);
}

int32_t TMateJoint::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  return T2VectorJoint::ReplaceIdentifier(OldSymbol, NewSymbol) +
         expr::ReplaceIdentifier(OldSymbol, NewSymbol, fMateParam);
}

}  // namespace zq::model
