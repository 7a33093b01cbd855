/*
 * Keeps a body's mass, centre, inertia tensor and added mass as expression texts, beside the
 * numbers evaluated from them. The texts come from a record through ReadParameter, or from the
 * body's picture through CalculateInertia, which passes the result of PictureInertia to
 * StoreInertia. RefreshNumeric turns them into nMass, rCenter and JMatrix, so it has to run after
 * a tensor text or an identifier changes and before AxialMomentOfInertia is asked. FAutoInertia
 * chooses between the two sources: while it is set, mass, tensor and centre keys of a record are
 * passed over.
 */
#include "model/bodies/RigidBodyData.h"

#include <array>
#include <cmath>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/WriteUtil.h"
#include "expr/ExpressionText.h"
#include "expr/ParameterReaders.h"
#include "model/bodies/Body.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/InputOptions.h"
#include "model/elements/ModelNumberChecks.h"
#include "model/joints/Joint.h"
#include "model/object/ZQCustomObject.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// The order is that of the indices into Inert, and TensorIndex below relies on it: entries (2,3)
// and (3,2) both map to 5, "iyz". Reading, saving and verifying walk both arrays with one index.
constexpr const char* InertKeys[7] = {"m", "ixx", "ixy", "ixz", "iyy", "iyz", "izz"};
// Inert index of tensor entry (row, column).
constexpr int TensorIndex[3][3] = {{1, 2, 3}, {2, 4, 5}, {3, 5, 6}};
// Keys of four characters without separators, six to a matrix row, so a row takes 24 characters.
// The two tables split the matrix into rows 1 to 3 and rows 4 to 6, not into triangles.
constexpr const char* AddedMassKeysUpper = "am11am12am13am14am15am16am21am22am23am24am25am26am31am32am33am34am35am36";
constexpr const char* AddedMassKeysLower = "am41am42am43am44am45am46am51am52am53am54am55am56am61am62am63am64am65am66";

// Row and column (1-based) of an added-mass key "am<row><column>"; false for
// other keys, also for parts of a key ("am1", "m12") that a plain search of
// the key tables would find.
bool AddedMassIndex(const std::string& Key, int& Row, int& Col) {
  if (Key.size() != 4) return false;
  const std::string upper = AddedMassKeysUpper, lower = AddedMassKeysLower;
  size_t p = upper.find(Key);
  int shift = 0;
  if (p == std::string::npos) {
    p = lower.find(Key);
    shift = 3;
  }
  // A match must start on a key boundary: "11am" is found at position 2 and refused here. For
  // "am52" the second table gives p = 28, hence row 28 / 24 + 1 + 3 = 5 and column 7 % 6 + 1 = 2.
  if (p == std::string::npos || p % 4 != 0) return false;
  Row = int(p / 24) + 1 + shift;
  Col = int(p / 4) % 6 + 1;
  return true;
}

std::string Cut255(const std::string& S) { return S.size() > 255 ? S.substr(0, 255) : S; }

}  // namespace

TRigidBodyData::TRigidBodyData(TObject* Owner) : TBasicElement(Owner) {
  for (int i = 1; i <= 3; ++i) SetRCenter(i, "");
}

std::string TRigidBodyData::GetName() const { return Parent ? Parent->Name() : TBasicElement::GetName(); }

TIdentifierList* TRigidBodyData::OwnerIdents() const {
  return ElOwner() ? ElOwner()->IdentifierList.get() : nullptr;
}

// The flag is set before the calculation because CalculateInertia may clear it again, so it can be
// false after a call with true. Switching it off leaves the last calculated texts in place.
void TRigidBodyData::SetAutoCalcInertia(bool Value) {
  if (Value == FAutoInertia) return;
  FAutoInertia = Value;
  if (Value) CalculateInertia(nullptr);
}

bool TRigidBodyData::AddedMassPresented() const {
  for (const auto& row : AddedMass)
    for (const auto& text : row)
      if (!Trim(text).empty()) return true;
  return false;
}

std::string TRigidBodyData::GetRCenter(int Index) const {
  return Index >= 1 && Index <= 3 ? fCenter[size_t(Index - 1)] : std::string();
}

// The number follows the text at once when there is an owner to supply identifiers; without one,
// rCenter keeps its old value until RefreshNumeric. The tensor and added-mass setters change the
// text alone.
void TRigidBodyData::SetRCenter(int Index, const std::string& Text) {
  if (Index < 1 || Index > 3) return;
  fCenter[size_t(Index - 1)] = Text;
  if (ElOwner()) rCenter[Index] = GetExpressionValue(OwnerIdents(), Text);
}

std::string TRigidBodyData::GetTensorInertia(int Row, int Col) const {
  if (Row < 1 || Row > 3 || Col < 1 || Col > 3) return std::string();
  return Inert[size_t(TensorIndex[Row - 1][Col - 1])];
}

// Mirrored entries share one text, so setting (2,1) also changes (1,2) and the tensor cannot
// become unsymmetric.
void TRigidBodyData::SetTensorInertia(int Row, int Col, const std::string& Text) {
  if (Row < 1 || Row > 3 || Col < 1 || Col > 3) return;
  Inert[size_t(TensorIndex[Row - 1][Col - 1])] = Text;
}

std::string TRigidBodyData::GetAddedMass(int Row, int Col) const {
  if (Row < 1 || Row > 6 || Col < 1 || Col > 6) return std::string();
  return AddedMass[size_t(Row - 1)][size_t(Col - 1)];
}

void TRigidBodyData::SetAddedMass(int Row, int Col, const std::string& Text) {
  if (Row < 1 || Row > 6 || Col < 1 || Col > 6) return;
  AddedMass[size_t(Row - 1)][size_t(Col - 1)] = Cut255(Text);
}

// Hook that delivers mass, centre and tensor of the owner's graphic object with the given index.
// While it is unset, PictureInertia fails and leaves its output arguments untouched.
std::function<bool(TZQCustomObject*, int32_t, double&, TVector3&, TMatrix3&)> OwnerPictureInertia;

bool TRigidBodyData::PictureInertia(double& m, TVector3& c, TMatrix3& J) {
  if (!Parent || Parent->GOIndex() < 0 || !ElOwner() || !OwnerPictureInertia) return false;
  return OwnerPictureInertia(ElOwner(), Parent->GOIndex(), m, c, J);
}

// True means that new values were stored, even if StoreInertia then cleared the automatic flag. A
// picture index past the end of the owner's list (index 3 with 3 objects) returns early and keeps
// the flag; a picture that yields no inertia clears it.
bool TRigidBodyData::CalculateInertia(TStringList* eList) {
  if (Parent && ElOwner() && OwnerGraphicObjectCount && Parent->GOIndex() > OwnerGraphicObjectCount(ElOwner()) - 1)
    return false;
  double m = 0;
  TVector3 c(0.0);
  TMatrix3 J(0.0);
  if (!PictureInertia(m, c, J)) {
    FAutoInertia = false;
    return false;
  }
  StoreInertia(m, c, J, eList);
  return true;
}

void TRigidBodyData::StoreInertia(double m, const TVector3& c, const TMatrix3& J0, TStringList* eList) {
  // Parallel axis theorem: the square of the tilde matrix is negative, so adding it moves J0 from
  // the frame's origin to the centre of mass. With m = 2 and c = (0, 0, 3) the first two moments
  // drop by 18 and the third stays.
  const TMatrix3 ct = numerics::VectorTilda(c);
  TMatrix3 J = J0.add(ct.mul(ct).mul(m));
  // A negative trace means that the picture's integrals came out with reversed sign. The tensor is
  // flipped as a whole, after the shift, because the shift needs the mass with the same sign as
  // J0; the mass loses its sign further down.
  double t = J[1][1] + J[2][2] + J[3][3];
  if (t < 0) {
    t = -t;
    J = J.mul(-1.0);
  }
  // A tensor that is not positive definite is still stored, but automatic calculation ends. With a
  // list the body's name is collected for the caller; without one the user gets a message.
  if (t > 0 && !J.IsPositiveDefinite()) {
    const std::string body = Parent ? Parent->FullName() : GetName();
    if (eList)
      eList->Add(body);
    else
      base::ShowProgramMessage("Tensor of inertia for body \"" + body + "\" in not positive definite", base::mtWarning,
                         base::TMsgDlgButtons{base::mbOK});
    FAutoInertia = false;
  }
  // Products of inertia that are tiny against the trace are treated as rounding noise: with a
  // trace of 50, those below 0.005 become zero. Both mirrored entries are cleared to keep J
  // symmetric.
  if (t > 0)
    for (auto [i, j] : {std::pair{1, 2}, std::pair{1, 3}, std::pair{2, 3}})
      if (std::fabs(J[i][j]) / t < 1e-4) J[i][j] = J[j][i] = 0;
  Inert[inMass] = expr::EmptyIfZero(FloatToStrGeneral(std::fabs(m), 4));
  for (int i = 1; i <= 3; ++i)
    for (int j = i; j <= 3; ++j) SetTensorInertia(i, j, expr::EmptyIfZero(FloatToStrGeneral(J[i][j], 8)));
  for (int i = 1; i <= 3; ++i) SetRCenter(i, expr::EmptyIfZero(FloatToStrGeneral(c[i], 4)));
  // These keep the full precision of the calculation, while the texts above are rounded; the next
  // RefreshNumeric replaces them with the values of the texts.
  nMass = std::fabs(m);
  JMatrix = J;
}

// Tells whether the body's inertia may be left at zero: its joint has no degree of freedom and
// ties it to Base0Body, its owner is a FEM object, or it is fixed to another body. Base0Body as
// the joint's first body counts just for a body in the tree. Without a parent or an adjusted joint
// the answer is false before the other cases are looked at.
bool TRigidBodyData::CanHaveZeroInertia() const {
  if (!Parent || !Parent->AdjustedJoint) return false;
  if (auto* joint = dynamic_cast<TJoint*>(Parent->AdjustedJoint); joint && joint->NDOF() == 0 &&
      (joint->Body2() == Base0Body || (Parent->InTree && joint->Body1() == Base0Body)))
    return true;
  if (ElOwner() && ElOwner()->isFemObject) return true;
  return Parent->IsFixedTo() != nullptr;
}

void TRigidBodyData::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TBasicElement::Verify(Lists, elName, Element);
  // A number refused here is not reported again as a zero below (1/0
  // evaluates to 0).
  std::array<bool, 7> refused{};
  {
    // Numbers no body can have, whatever its joints: a mass, inertia or
    // centre that is no finite number (typed into the editor as 1/0 or an
    // overflow, it would run as 0 or as an infinity), a negative mass or
    // moment.
    TObject* body = Parent ? static_cast<TObject*>(Parent) : Element;
    TIdentifierList* idents = OwnerIdents();
    // The last argument asks for the sign check, for the mass and the three diagonal moments;
    // products of inertia may be negative. The results are kept by Inert index for the zero test
    // below.
    for (int i = 0; i < 7; ++i)
      refused[size_t(i)] = VerifyModelNumberText(Lists, elName, body, InertKeys[i], idents, Inert[size_t(i)],
                                                 i == inMass || i == inIxx || i == inIyy || i == inIzz);
    static const char* const centreKeys[3] = {"rcx", "rcy", "rcz"};
    for (int i = 0; i < 3; ++i) VerifyModelNumberText(Lists, elName, body, centreKeys[i], idents, fCenter[size_t(i)]);
  }
  // Placed after the number checks, so that a fixed body is excused from the zero tests but not
  // from having readable numbers.
  if (CanHaveZeroInertia()) return;
  std::string w1, w2;
  if (InputOptions) {
    w1 = base::LocalisedLabel(InputOptions->ZeroMassIsError ? 272 : 271);
    w2 = base::LocalisedLabel(InputOptions->ZeroInertiaMomentIsError ? 272 : 271);
  }
  TObject* body = Parent ? static_cast<TObject*>(Parent) : Element;
  const int kind = Parent ? int(Parent->BodyType()) : 1;
  TIdentifierList* idents = OwnerIdents();
  // Evaluates the text afresh instead of reading nMass or JMatrix, so the result does not depend
  // on an earlier RefreshNumeric.
  auto zero = [&](int Index) {
    return !refused[size_t(Index)] && GetExpressionValue(idents, Inert[size_t(Index)]) == 0;
  };
  auto add = [&](const std::string& Word, const std::string& Text) {
    Lists.AddObject(Word + ": " + elName + " - " + Text, body);
  };
  auto moment = [&](char Axis) {
    std::string t = base::LocalisedStrings(259);
    if (const size_t at = t.find("%s"); at != std::string::npos) t.replace(at, 2, std::string(1, Axis));
    return t;
  };
  // The body kind decides which zeros matter: kinds 3 and 4 are tested for iyy alone, kind 2 for
  // the mass, ixx and izz, and other kinds for all four.
  const bool wheel = kind == 3 || kind == 4;
  if (!wheel && zero(inMass)) add(w1, base::LocalisedStrings(258));
  if (!wheel && zero(inIxx)) add(w2, moment('X'));
  if (kind != 2 && zero(inIyy)) add(w2, moment('Y'));
  if (!wheel && zero(inIzz)) add(w2, moment('Z'));
  if (kind != 2 && Parent && Parent->GOIndex() < 0) {
    const std::string c = LowerCase(Parent->Comments);
    if (c != "leftrail" && c != "rightrail") add(base::LocalisedStrings(271), base::LocalisedStrings(270));
  }
}

// Moment about an axis through Point, which is measured from the centre of mass, as JMatrix refers
// to that centre. Subtracting the negative square adds the distance term: mass 2, Point (3, 0, 0)
// and the z axis add 18. Axis must have unit length, since the result grows with its square.
double TRigidBodyData::AxialMomentOfInertia(const TVector3& Point, const TVector3& Axis) const {
  const TMatrix3 pt = numerics::VectorTilda(Point);
  const TMatrix3 M = JMatrix.sub(pt.mul(pt).mul(nMass));
  return Axis.mul(M.mul(Axis));
}

void TRigidBodyData::RefreshNumeric() {
  TBasicElement::RefreshNumeric();
  TIdentifierList* idents = OwnerIdents();
  nMass = GetExpressionValue(idents, Inert[inMass]);
  for (int i = 1; i <= 3; ++i) {
    rCenter[i] = GetExpressionValue(idents, fCenter[size_t(i - 1)]);
    // Added mass enters through its rotational block, rows and columns 4 to 6. Taking min and max
    // folds mirrored entries onto the upper triangle, so (2,1) and (1,2) both read am45 and
    // JMatrix stays symmetric.
    for (int j = 1; j <= 3; ++j)
      JMatrix[i][j] = GetExpressionValue(idents, GetTensorInertia(i, j)) +
                      GetExpressionValue(idents, GetAddedMass(std::min(i, j) + 3, std::max(i, j) + 3));
  }
}

bool TRigidBodyData::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TBasicElement::ReadParameter(Key, Value, Err)) return true;
  const std::string key = LowerCase(Key);
  if (key == "autocalcinertia") {
    // Takes effect at once: "true" runs the calculation here, and the keys that follow are skipped
    // if the flag survives it. If the calculation clears the flag, the record's own values are
    // read as usual.
    SetAutoCalcInertia(LowerCase(Value) == "true");
    return true;
  }
  // Each text is checked as an expression of the model's identifiers; a
  // failed check leaves its code, which a later good key does not clear.
  // A model file's mass, inertia or centre that names no identifier of the
  // model is a bad value too: it would run as 0; so is one that fails to
  // evaluate or is no finite number, which would run as 0 or as its leading
  // number.
  auto expression = [&](const std::string& Text) {
    TIdentifierList* idents = OwnerIdents();
    const int before = idents ? idents->Count() : 0;
    int32_t err = 0;
    std::string result = expr::ReadExpressionParameter(Text, ElOwner(), err, true);
    if (err == 0 && ModelReadInProgress && UnreadableModelNumber(idents, before)) err = base::rcBadValue;
    if (err == 0 && ModelReadInProgress && !FiniteModelNumber(idents, result)) err = base::rcBadValue;
    if (err != 0) Err = err;
    // The text is returned, and stored by the callers below, even when a check failed; the failure
    // travels through Err alone, while ReadParameter still reports the key as known.
    return result;
  };
  for (int i = 0; i < 7; ++i)
    if (key == InertKeys[i]) {
      // In automatic mode the key is consumed without checking its text, so the picture's values
      // are not overwritten. Added-mass keys further down have no such condition.
      if (!FAutoInertia) Inert[size_t(i)] = expression(Value);
      return true;
    }
  // 'w' + 1 is 'x', so the indices 1 to 3 give rcx, rcy and rcz.
  for (int i = 1; i <= 3; ++i)
    if (key == std::string("rc") + char('w' + i)) {
      if (!FAutoInertia) SetRCenter(i, expression(Value));
      return true;
    }
  int row = 0, col = 0;
  if (AddedMassIndex(key, row, col)) {
    SetAddedMass(row, col, expression(Value));
    return true;
  }
  return false;
}

void TRigidBodyData::Save(TStringList& Lines) {
  TBasicElement::Save(Lines);
  Lines.Add("  ");
  // Written ahead of the inertia keys, because ReadParameter must know the mode before it meets
  // them.
  if (FAutoInertia) base::WriteStringParameter(Lines, "true", "AutoCalcInertia");
  for (int i = 0; i < 7; ++i) base::WriteStringParameter(Lines, Inert[size_t(i)], InertKeys[i]);
  for (int i = 1; i <= 3; ++i) base::WriteStringParameter(Lines, fCenter[size_t(i - 1)], std::string("rc") + char('w' + i));
  if (!AddedMassPresented()) return;
  Lines.Add("");
  for (int i = 1; i <= 6; ++i) {
    size_t sum = 0;
    bool wrote = false;
    for (int j = i; j <= 6; ++j) {
      const std::string& text = AddedMass[size_t(i - 1)][size_t(j - 1)];
      if (text.empty()) continue;
      // Breaks the line by the summed length of the texts, keys not counted: after a text of 50
      // characters, one of 40 would make 90, so it starts a new line and the sum restarts.
      if (sum + text.size() > 80) {
        Lines.Add("");
        sum = 0;
      }
      base::WriteStringParameter(Lines, text, "am" + IntToStr(i) + IntToStr(j));
      sum += text.size();
      wrote = true;
    }
    if (wrote) Lines.Add("");
  }
}

void TRigidBodyData::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBasicElement::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TRigidBodyData*>(Source);
  if (!src) return;
  Inert = src->Inert;
  AddedMass = src->AddedMass;
  // Copied directly and not through SetAutoCalcInertia, which would start a calculation and could
  // overwrite the texts just taken over. The centre goes through its setter to be evaluated with
  // this object's own identifiers; nMass and JMatrix wait for RefreshNumeric.
  FAutoInertia = src->FAutoInertia;
  for (int i = 1; i <= 3; ++i) SetRCenter(i, src->GetRCenter(i));
}

// Returns the total of the replacements over the three groups of texts. The numbers are not
// evaluated again here.
int32_t TRigidBodyData::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  int32_t n = 0;
  for (auto& text : Inert) n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, text);
  for (auto& row : AddedMass)
    for (auto& text : row) {
      n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, text);
      // A longer new name can push the text past the limit that SetAddedMass keeps, so it is cut
      // again.
      text = Cut255(text);
    }
  for (auto& text : fCenter) n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, text);
  return n;
}

}  // namespace zq::model
