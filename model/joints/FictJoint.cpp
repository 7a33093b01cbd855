/*
 * Holds the data of two joint kinds: one with up to three translations and a free rotation, the
 * other with two direction vectors. The first stores its rotation as an axis and an angle in
 * degrees, but offers it to callers as four Euler parameters that follow the enabled translations
 * in one index range. TranslationOfIndex defines that range for both reading and writing, and the
 * counts of coordinates, constraints and freedoms follow from the same flags. Euler parameters
 * must be written with the fourth last, since that write converts them.
 */
#include "model/joints/FictJoint.h"

#include <cctype>
#include <cmath>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/WriteUtil.h"
#include "expr/ExpressionText.h"
#include "model/elements/ModelNumberChecks.h"
#include "model/object/ZQMBSObject.h"
#include "numerics/Orientation.h"

namespace zq::model {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

constexpr int TextError = 272;
constexpr int TextFictLinear = 282;
constexpr int TextConVelZeroDirection = 1456;

// Tests each component against an absolute tolerance, so a short but valid direction such as 1e-6
// is not zero.
bool IsZero(const TVector3& v) {
  return std::fabs(v[1]) <= 1e-12 && std::fabs(v[2]) <= 1e-12 && std::fabs(v[3]) <= 1e-12;
}

void AddMessage(TStringList& Lists, const std::string& elName, TObject* Element, int Text) {
  Lists.AddObject(base::LocalisedLabel(TextError) + ": " + elName + " - " + base::LocalisedStrings(Text), Element);
}

}  // namespace

// ---------------------------------------------------------------- TFictJoint

TFictJoint::TFictJoint(TObject* Owner) : TJointData(Owner) {
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 3; ++j) TBiLinkElement::SetAttachmentPoint(i, j, "");
}

int32_t TFictJoint::FixedCount() const {
  int32_t n = 0;
  for (bool e : TranslationsEnabled) n += e ? 0 : 1;
  return n;
}

// Seven is three translations plus four Euler parameters; these obey one unit-length condition,
// hence six freedoms. With x and y fixed there are 5 coordinates and 4 freedoms, while a cut joint
// has no coordinates and 2 constraints.
int32_t TFictJoint::CoordNumber() const { return fCut ? 0 : 7 - FixedCount(); }
int32_t TFictJoint::ConstrNumber() const { return fCut ? FixedCount() : 0; }
int32_t TFictJoint::NDOF() const { return fCut ? 0 : 6 - FixedCount(); }

// Returns 1 to 3 for a translation, 0 for an Euler parameter with its number in Param, and -1
// outside the range. Fixed directions take no index: with y fixed, 0 is x, 1 is z, 2 to 5 are the
// parameters and 6 gives -1.
int32_t TFictJoint::TranslationOfIndex(int32_t Index, int32_t& Param) const {
  Param = 0;
  int32_t k = 0;
  for (int c = 1; c <= 3; ++c)
    if (TranslationsEnabled[size_t(c - 1)]) {
      if (k == Index) return c;
      ++k;
    }
  if (Index >= k && Index < k + 4) {
    Param = Index - k;
    return 0;
  }
  return -1;
}

double TFictJoint::GetCoordinate(int32_t Index) {
  int32_t p = 0;
  const int32_t c = TranslationOfIndex(Index, p);
  if (c > 0) return Coordinates[c];
  if (c < 0) return 0;
  // Euler parameters use the half angle: 90 degrees about z reads as 0.7071, 0, 0, 0.7071.
  // SimEVector is used as stored, so it has to be a unit vector for the four to have unit length.
  const double phi = angle * M_PI / 180;
  if (p == 0) return std::cos(phi / 2);
  return SimEVector[p] * std::sin(phi / 2);
}

void TFictJoint::SetCoordinate(int32_t Index, double Value) {
  int32_t p = 0;
  const int32_t c = TranslationOfIndex(Index, p);
  if (c > 0) Coordinates[c] = Value;
  if (c != 0) return;
  // The first three parameters are only buffered, because a rotation needs all four; the last one
  // converts the set. Until then GetCoordinate still returns the old rotation.
  QVector[size_t(p)] = Value;
  if (p != 3) return;
  const TMatrix3 M = numerics::EulerParamsToMatrix(QVector[0], QVector[1], QVector[2], QVector[3]);
  double a = 0;
  TVector3 axis;
  MatrixToAxisAngle(M, a, axis);
  // The axis and angle of the Euler parameters' rotation itself, so that
  // writing back the parameters that were read keeps the orientation.
  SimEVector = axis;
  angle = a * 180 / M_PI;
}

int TFictJoint::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  // Clears the axis so that a component absent from the record reads as 0 instead of keeping an
  // earlier value.
  SimEVector = TVector3(0.0);
  return TJointData::ReadClassParameters(Reader, S);
}

// The link element gets the key first. Unlike TConVelJoint, this returns true for unknown keys as
// well, so they are passed over silently.
bool TFictJoint::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TBiLinkElement::ReadParameter(Key, Value, Err)) return true;
  if (Key == "ex" || Key == "ey" || Key == "ez") {
    SimEVector[Key[1] - 'x' + 1] = base::ReadRealValue(Value, Err);
  } else if (Key == "angle") {
    angle = base::ReadRealValue(Value, Err);
  } else if (Key == "x0" || Key == "x" || Key == "y0" || Key == "y" || Key == "z0" || Key == "z") {
    // The first letter picks the component, so "y" and "y0" both set Coordinates[2].
    Coordinates[Key[0] - 'x' + 1] = base::ReadRealValue(Value, Err);
  } else if (Key == "fixed") {
    // Letters only switch translations off, in either case: "XZ" fixes x and z and leaves y as it
    // was. Other characters are skipped.
    for (char ch : Value) {
      const char l = char(std::tolower(static_cast<unsigned char>(ch)));
      if (l >= 'x' && l <= 'z') TranslationsEnabled[size_t(l - 'x')] = false;
    }
  }
  return true;
}

void TFictJoint::Save(TStringList& Lines) {
  Lines.Add("  with fict; ");
  TBiLinkElement::Save(Lines);
  base::WriteRealParameter(Lines, SimEVector[1], "ex");
  base::WriteRealParameter(Lines, SimEVector[2], "ey");
  base::WriteRealParameter(Lines, SimEVector[3], "ez");
  base::WriteRealParameter(Lines, angle, "angle");
  static const char* const keys[3] = {"x0", "y0", "z0"};
  std::string fixed;
  for (int c = 0; c < 3; ++c) {
    // A fixed direction is saved by its letter alone, without its coordinate.
    if (TranslationsEnabled[size_t(c)])
      base::WriteRealParameter(Lines, Coordinates[c + 1], keys[c]);
    else
      fixed += char('x' + c);
  }
  // Joined to the last line written instead of starting a new one; the "with fict" line added
  // above ensures that there is one.
  if (!fixed.empty()) Lines[Lines.Count() - 1] = Lines[Lines.Count() - 1] + " fixed=" + fixed + ";";
}

void TFictJoint::ElAssign(TBasicElement* Source, bool KeepHandle) {
  // The base part is copied for any source, the fields below only from another TFictJoint.
  TJointData::ElAssign(Source, KeepHandle);
  auto* s = dynamic_cast<TFictJoint*>(Source);
  if (!s) return;
  SimEVector = s->SimEVector;
  angle = s->angle;
  Coordinates = s->Coordinates;
  TranslationsEnabled = s->TranslationsEnabled;
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 3; ++j) SetAttachmentPoint(i, j, s->GetAttachmentPoint(i, j));
}

int32_t TFictJoint::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  int32_t n = 0;
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 3; ++j) {
      std::string text = GetAttachmentPoint(i, j);
      const int32_t k = expr::ReplaceIdentifier(OldSymbol, NewSymbol, text);
      // Untouched points skip the setter, so nothing is rewritten without a replacement.
      if (k == 0) continue;
      n += k;
      SetAttachmentPoint(i, j, text);
      // A parent joint holds these texts too and must get the same name; the qualified call goes
      // directly to the link element's setter, past any override.
      if (auto* joint = dynamic_cast<TJoint*>(jParent)) joint->TBiLinkElement::SetAttachmentPoint(i, j, text);
    }
  return n;
}

void TFictJoint::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TJointData::Verify(Lists, elName, Element);
  auto* mbs = dynamic_cast<TZQMBSObject*>(ElOwner());
  // Reports this joint in a model whose equations are linear.
  if (mbs && mbs->EquationType == etLinear) AddMessage(Lists, elName, Element, TextFictLinear);
  static const char* const keys[3] = {"x0", "y0", "z0"};
  // Fixed directions are checked too, though Save leaves their values out.
  for (int c = 0; c < 3; ++c) VerifyModelNumber(Lists, elName, Element, keys[c], Coordinates[c + 1]);
  VerifyModelNumber(Lists, elName, Element, "angle", angle);
}

// ---------------------------------------------------------------- TConVelJoint

TConVelJoint::TConVelJoint(TObject* Owner) : TJointData(Owner) {}

bool TConVelJoint::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TBiLinkElement::ReadParameter(Key, Value, Err)) return true;
  // The length test comes first so that the three characters can be indexed. "e2y" sets component
  // 2 of JointVectors[1]; a key of another form returns false.
  if (Key.size() == 3 && Key[0] == 'e' && (Key[1] == '1' || Key[1] == '2') && Key[2] >= 'x' && Key[2] <= 'z') {
    JointVectors[size_t(Key[1] - '1')][Key[2] - 'x' + 1] = base::ReadRealValue(Value, Err);
    return true;
  }
  return false;
}

void TConVelJoint::Save(TStringList& Lines) {
  Lines.Add("  with convel;");
  TBiLinkElement::Save(Lines);
  Lines.Add("  ");
  static const char* const keys[2][3] = {{"e1x", "e1y", "e1z"}, {"e2x", "e2y", "e2z"}};
  for (int v = 0; v < 2; ++v)
    for (int c = 0; c < 3; ++c) base::WriteRealParameter(Lines, JointVectors[size_t(v)][c + 1], keys[v][c]);
}

void TConVelJoint::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TJointData::ElAssign(Source, KeepHandle);
  if (auto* s = dynamic_cast<TConVelJoint*>(Source)) JointVectors = s->JointVectors;
}

void TConVelJoint::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TJointData::Verify(Lists, elName, Element);
  // A zero vector gives no direction. Both being zero still yields a single message.
  if (IsZero(JointVectors[0]) || IsZero(JointVectors[1])) AddMessage(Lists, elName, Element, TextConVelZeroDirection);
}

}  // namespace zq::model
