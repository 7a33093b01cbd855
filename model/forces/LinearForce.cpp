/*
 * Holds a force element between two bodies as expression texts: 6x6 matrices, a preload,
 * attachment points and a rotated frame on each body. Reading, assigning and dropping fill the
 * texts and the axis/angle pairs; Refresh then evaluates the end point given on body 1, and
 * CalcOrientation turns the pairs into the Orientation matrices. With fAutoDetection2 set, the
 * point on body 2 is derived from that end point rather than taken from its own texts. The element
 * type has to be known before the preload and the detection flag are read, because the dissipative
 * type clears both. DragEvent builds the element over successive drops counted by EventsCount.
 */
#include "model/forces/LinearForce.h"

#include <cmath>
#include <memory>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/TextUtils.h"
#include "base/WriteUtil.h"
#include "expr/ExpressionText.h"
#include "expr/ParameterReaders.h"
#include "model/elements/DyxInp.h"
#include "model/elements/ExpressionValues.h"
#include "model/object/ZQMBSObject.h"
#include "numerics/Orientation.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

namespace {

using numerics::TMatrix3;
using numerics::TVector3;

constexpr double DegToRad = M_PI / 180.0;

// Row and column follow Force0[k][c] less one, so "ty" belongs to Force0[2][2]. ReadParameter and
// Save share the table, which keeps their keys alike.
const char* const PreloadKeys[2][3] = {{"fx", "fy", "fz"}, {"tx", "ty", "tz"}};
const char* const EndPointKeys[3] = {"ro2x1", "ro2y1", "ro2z1"};

// An inner double quote would end the name early in the record, so it becomes a single one;
// reading the record back does not restore it.
std::string QuotedName(const std::string& Name) { return "\"" + StringReplaceAll(Name, "\"", "'") + "\""; }

bool Digit16(char c) { return c >= '1' && c <= '6'; }

// The pairs of a matrix ("c11=...; ") on lines that begin with two blanks;
// a line is written once it exceeds 50 characters. The texts are trimmed in
// the matrix as well.
void SaveMatrix(TStringList& Lines, TExpressionMatrix6& M, char Letter) {
  std::string line = "  ";
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) {
      M[i][j] = Trim(M[i][j]);
      line += std::string(1, Letter) + char('0' + i) + char('0' + j) + "=" + M[i][j] + "; ";
      // An entry is never split, as the length is tested after it is added. With one-character
      // texts each entry takes 7 characters, so a line closes after the seventh: 2 + 7 * 7 = 51.
      if (line.size() > 50) {
        Lines.Add(line);
        line = "  ";
      }
    }
  if (line.size() > 2) Lines.Add(line);
}

// Texts of blanks alone count as blank; a "0" does not.
bool BlankMatrix(const TExpressionMatrix6& M) {
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j)
      if (!Trim(M[i][j]).empty()) return false;
  return true;
}

int32_t RenameIn(const std::string& Old, const std::string& New, TExpressionMatrix6& M) {
  int32_t n = 0;
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) n += expr::ReplaceIdentifier(Old, New, M[i][j]);
  return n;
}

// The body that a drop names: a body, the parent body of a point, else
// "Base0".
TBody* DroppedBody(TObject* Element) {
  // A point is replaced by its parent first, so that the body test below serves both cases. A null
  // element fails both casts and ends at Base0Body.
  if (auto* point = dynamic_cast<TZQ3DPoint*>(Element)) Element = point->fParent;
  if (auto* body = dynamic_cast<TBody*>(Element)) return body;
  return Base0Body;
}

// Five significant digits: 0.123456 becomes "0.12346".
std::string DropNumber(double Value) { return FloatToStrGeneral(Value, 5); }

// A localised text with one "%s" filled; the text as it is when it takes no
// argument.
std::string FormatText(const std::string& Text, const std::string& Arg) {
  try {
    return Format(Text, {Arg});
  } catch (...) {
    return Text;
  }
}

}  // namespace

// A new element starts as type 0, the elastic one. The six results match the six names that
// ResultVariableList gives.
TLFrc::TLFrc(TObject* Owner) : TBiLinkElement(Owner) {
  TBiLinkElement::SetElementType(0);
  CanCopy = true;
  BasicElementType = numerics::etLFrc;
  ComponentFileExt = "lfc";
  SetNResults(6);
}

// ---------------------------------------------------------------- kind and frames

void TLFrc::SetElementType(int32_t Value) {
  TBiLinkElement::SetElementType(Value);
  // The dissipative type has neither a detected second point nor a preload. Save writes the type
  // ahead of both, so reading a record back does not clear values already read.
  if (Value == 1) {
    fAutoDetection2 = false;
    for (int k = 1; k <= 2; ++k)
      for (int c = 1; c <= 3; ++c) Force0[k][c].clear();
  }
}

std::string TLFrc::GetAttachmentPoints21(int Coordinate) const {
  if (Coordinate < 1 || Coordinate > 3) return {};
  return fAttachmentPoints21[Coordinate];
}

void TLFrc::SetAttachmentPoint21(int Coordinate, const std::string& Value) {
  if (Coordinate < 1 || Coordinate > 3) return;
  fAttachmentPoints21[Coordinate] = Value;
  // The evaluated end point, and the detected point on body 2 that follows from it, would
  // otherwise be out of date.
  Refresh();
}

// Frame runs from 1 to 2 and Rotation from 1 to 3. Axis 0, also returned for indices out of range,
// means no rotation.
int32_t TLFrc::GetAxis(int Frame, int Rotation) const {
  if (Frame < 1 || Frame > 2 || Rotation < 1 || Rotation > 3) return 0;
  return fAxes[Frame][Rotation];
}

double TLFrc::GetAngle(int Frame, int Rotation) const {
  if (Frame < 1 || Frame > 2 || Rotation < 1 || Rotation > 3) return 0;
  return fAngles[Frame][Rotation];
}

void TLFrc::SetAxis(int Frame, int Rotation, int32_t Value) {
  if (Frame < 1 || Frame > 2 || Rotation < 1 || Rotation > 3) return;
  fAxes[Frame][Rotation] = Value;
  CalcOrientation();
}

void TLFrc::SetAngle(int Frame, int Rotation, double Value) {
  if (Frame < 1 || Frame > 2 || Rotation < 1 || Rotation > 3) return;
  fAngles[Frame][Rotation] = Value;
  CalcOrientation();
}

// Rebuilds both matrices from the identity, so nothing of an earlier setting remains. The pairs
// are applied in the order 1, 2, 3, which matters because rotations about different axes do not
// commute; a pair with axis 0 or angle 0 is skipped.
void TLFrc::CalcOrientation() {
  for (int k = 1; k <= 2; ++k) {
    TMatrix3 m(1.0);
    for (int j = 1; j <= 3; ++j)
      if (fAxes[k][j] > 0 && fAngles[k][j] != 0) numerics::ApplyElementaryRotation(fAngles[k][j] * DegToRad, fAxes[k][j], m, true);
    Orientation[k] = m;
  }
}

// Stores a matrix as three axis/angle pairs, the form that is saved. The identity clears the
// pairs, so SaveRotations writes nothing for it.
void TLFrc::SetOrientationEx(int Frame, const TMatrix3& M) {
  if (Frame < 1 || Frame > 2) return;
  if (M.is_equal(TMatrix3(1.0))) {
    for (int j = 1; j <= 3; ++j) {
      fAxes[Frame][j] = 0;
      fAngles[Frame][j] = 0;
    }
  } else {
    double a[3];
    // The kind returned selects the axis sequence: 0 means the angles belong to axes 1, 2, 3,
    // anything else to 1, 2, 1. The angles come in radians and are stored in degrees.
    const int kind = numerics::MatrixToCardanAngles(M, a[0], a[1], a[2]);
    const int axes[2][3] = {{1, 2, 3}, {1, 2, 1}};
    for (int j = 1; j <= 3; ++j) {
      fAxes[Frame][j] = axes[kind == 0 ? 0 : 1][j - 1];
      fAngles[Frame][j] = a[j - 1] / DegToRad;
    }
  }
  // Orientation is computed from the stored pairs and not copied from M, so the matrix and the
  // saved angles agree.
  CalcOrientation();
}

bool TLFrc::IsEmpty(int Matrix) const {
  switch (Matrix) {
    case 1: return BlankMatrix(ElementMatrix);
    case 2: return BlankMatrix(ElementMatrix2);
    case 3: return BlankMatrix(DissMatrix);
    default: return true;
  }
}

TVector3 TLFrc::GetPoints(int Index) const {
  // A detected point exists just as a number computed by RefreshLinear; the texts of point 2 are
  // not consulted for it.
  if (Index == 2 && fAutoDetection2) return nAttachmentPoints[1];
  return TBiLinkElement::GetPoints(Index);
}

// ---------------------------------------------------------------- refresh

void TLFrc::RefreshLinear() {
  TIdentifierList* idents = ElOwner() ? ElOwner()->IdentifierList.get() : nullptr;
  for (int c = 1; c <= 3; ++c) nAttachmentPoints21._[c] = GetExpressionValue(idents, fAttachmentPoints21[c]);
  // The end point fixed to body 1 is carried to the common frame and from there into body 2, so
  // both points coincide in the present position of the bodies. The result depends on both
  // placements and must be refreshed when either changes.
  TBody* b2 = Body2();
  if (fbody1 && b2 && b2 != ExternalBody && fAutoDetection2)
    nAttachmentPoints[1] = b2->PointToSC1(fbody1->PointToSC0(nAttachmentPoints21));
}

void TLFrc::Refresh() {
  // The base goes first, so that a detected second point is what finally stands in
  // nAttachmentPoints[1].
  TBiLinkElement::Refresh();
  RefreshLinear();
}

// ---------------------------------------------------------------- persistence

std::string TLFrc::ReadExpression(const std::string& Value, int32_t& Err) const {
  // A local code is used so that a text that passes does not wipe out an earlier failure held in
  // Err. The text is returned in either case.
  int err = 0;
  std::string text = expr::ReadExpressionParameter(Value, ElOwner(), err, false);
  if (err != 0) Err = err;
  return text;
}

// Accepts two key forms: two digits give frame and rotation, one digit gives a rotation of frame
// 2. "axis13" is thus frame 1, rotation 3, and "angle2" is frame 2, rotation 2.
bool TLFrc::ReadRotationKey(const std::string& Key, const std::string& Value, int32_t& Err) {
  int frame = 0, rotation = 0;
  bool axis = false;
  auto digits = [&](size_t From) {
    // The subtraction cannot wrap round, because the lambda runs only after the prefix of From
    // characters has matched.
    const size_t n = Key.size() - From;
    if (n == 1 && Key[From] >= '1' && Key[From] <= '3') {
      frame = 2;
      rotation = Key[From] - '0';
      return true;
    }
    if (n == 2 && (Key[From] == '1' || Key[From] == '2') && Key[From + 1] >= '1' && Key[From + 1] <= '3') {
      frame = Key[From] - '0';
      rotation = Key[From + 1] - '0';
      return true;
    }
    return false;
  };
  if (Key.compare(0, 4, "axis") == 0 && digits(4))
    axis = true;
  else if (!(Key.compare(0, 5, "angle") == 0 && digits(5)))
    return false;
  if (axis)
    fAxes[frame][rotation] = base::ReadIntegerValue(Value, Err);
  else
    fAngles[frame][rotation] = base::ReadRealValue(Value, Err);
  // Axis and angle arrive as separate keys in either order, so the matrices are rebuilt after each
  // of them.
  CalcOrientation();
  return true;
}

bool TLFrc::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  // Keys that the base class takes do not reach the tests below.
  if (TBiLinkElement::ReadParameter(Key, Value, Err)) return true;
  if (Key == "type") {
    const std::string v = LowerCase(Value);
    if (v == "elast")
      SetElementType(0);
    else if (v == "diss")
      SetElementType(1);
    return true;
  }
  if (Key == "bilinear") {
    Bilinear = LowerCase(Value) == "true";
    return true;
  }
  if (Key == "autocomputing") {
    fAutoComputing = LowerCase(Value) == "true";
    return true;
  }
  // Accepted without effect, so that a record holding this key still reads.
  if (Key == "bdpass") return true;
  if (Key == "f0sca") {
    Force0InSCA = Value == "true";
    return true;
  }
  // The spelling of this key is part of the record format; Save writes the same one.
  if (Key == "nondiagolal") {
    AutoComputeNondiagonal = Value == "true";
    return true;
  }
  for (int k = 1; k <= 2; ++k)
    for (int c = 1; c <= 3; ++c)
      if (Key == PreloadKeys[k - 1][c - 1]) {
        Force0[k][c] = ReadExpression(Value, Err);
        return true;
      }
  if (ReadRotationKey(Key, Value, Err)) return true;
  for (int c = 1; c <= 3; ++c)
    if (Key == EndPointKeys[c - 1]) {
      fAttachmentPoints21[c] = ReadExpression(Value, Err);
      return true;
    }
  if (Key == "dheight") {
    dHeight = ReadExpression(Value, Err);
    return true;
  }
  if (Key == "dissmatrix") {
    // Save joins the entries with '#', which lets a text contain commas; a text without '#' is
    // split at commas.
    const char separator = Value.find('#') != std::string::npos ? '#' : ',';
    std::unique_ptr<TStringList> items = base::SplitToStringList(Value, separator);
    // The items run row by row: item 7, counted from 0, goes to row 2, column 2. A shorter list
    // changes nothing yet counts as read, and items beyond the 36th are ignored.
    if (items->Count() >= 36)
      for (int n = 0; n < 36; ++n) DissMatrix[n / 6 + 1][n % 6 + 1] = ReadExpression(Trim((*items)[n]), Err);
    return true;
  }
  if (Key == "autodetection2") {
    // Granted for the elastic type alone, so "type" has to stand earlier in the record. The flag
    // set on the model below asks for the detection there.
    fAutoDetection2 = Value == "true" && GetElementType() == 0;
    if (fAutoDetection2 && MBSOwner()) MBSOwner()->fNeedAutoDetection = true;
    return true;
  }
  if (Key == "ncoils") {
    NCoils = base::ReadIntegerValue(Value, Err);
    return true;
  }
  if (Key == "radius") {
    Radius = base::ReadRealValue(Value, Err);
    return true;
  }
  if (Key == "drod") {
    RodDiameter = base::ReadRealValue(Value, Err);
    return true;
  }
  // Matrix entries: "c" and two digits (a key of "c" and four characters
  // is read by its last two), "b" and two digits for matrix 2. A bad row or
  // column is a read error of the statement, which counts as read.
  const bool m1 = !Key.empty() && Key[0] == 'c' && (Key.size() == 3 || Key.size() == 5);
  // These tests come last because they catch short keys by their first letter: "bd1" would end as
  // a bad matrix entry if nothing before had taken it.
  const bool m2 = !Key.empty() && Key[0] == 'b' && Key.size() == 3;
  if (m1 || m2) {
    const char r = Key[Key.size() - 2], c = Key[Key.size() - 1];
    if (!Digit16(r) || !Digit16(c)) {
      Err = base::rcBadStatement;
      return true;
    }
    (m1 ? ElementMatrix : ElementMatrix2)[r - '0'][c - '0'] = ReadExpression(Value, Err);
    return true;
  }
  return false;
}

void TLFrc::SaveRotations(TStringList& Lines) const {
  std::string line = "  ";
  for (int k = 1; k <= 2; ++k)
    for (int j = 1; j <= 3; ++j)
      if (fAxes[k][j] != 0 && fAngles[k][j] != 0) {
        const std::string suffix = std::string(1, char('0' + k)) + char('0' + j);
        line += "axis" + suffix + "=" + IntToStr(fAxes[k][j]) + "; ";
        line += "angle" + suffix + "=" + base::RealParameterText(fAngles[k][j]) + "; ";
      }
  if (line.size() > 2) Lines.Add(line);
}

// With ComSaveType set, the record leaves out the name, the bodies, the end point and the
// rotations, which tie the element to one model. The order of the rest matters to ReadParameter,
// above all the type ahead of the preload and "autodetection2".
void TLFrc::Save(TStringList& Lines) {
  if (!ComSaveType) {
    Lines.Add("with lfrc; name=" + QuotedName(Name()) + ";");
  } else {
    MustSavePoints = false;
  }
  std::string head;
  if (!ComSaveType) {
    // Names relative to the force's own model.
    if (auto* model = dynamic_cast<TZQMBSObject*>(ElOwner())) {
      head += model->BodyNamesForSave(this);
    } else {
      if (fbody1) head += "bd1=" + QuotedName(fbody1->FullName()) + "; ";
      if (fbody2) head += "bd2=" + QuotedName(fbody2->FullName()) + "; ";
    }
  }
  head += "  type=";
  head += GetElementType() == 1 ? "diss; " : "elast; ";
  if (Bilinear) head += "bilinear=true; ";
  Lines.Add(head);
  // The index is stored counted from 1, so picture 0 is written as 1; a negative index means no
  // picture and writes no key.
  if (GOIndex() >= 0) base::WriteIntegerParameter(Lines, GOIndex() + 1, "igrobj");
  TBiLinkElement::Save(Lines);
  if (Force0InSCA) Lines.Add("  f0sca = true;");
  if (AutoComputeNondiagonal) Lines.Add("  nondiagolal = true;");
  Lines.Add("  ");
  for (int k = 1; k <= 2; ++k)
    for (int c = 1; c <= 3; ++c) base::WriteStringParameter(Lines, Force0[k][c], PreloadKeys[k - 1][c - 1]);
  if (!ComSaveType)
    for (int c = 1; c <= 3; ++c) base::WriteStringParameter(Lines, fAttachmentPoints21[c], EndPointKeys[c - 1]);
  if (fAutoComputing) Lines.Add("  autocomputing=true; ");
  if (GetElementType() == 0) {
    if (!ComSaveType) SaveRotations(Lines);
    if (!IsEmpty(3)) {
      std::string line = "  dissmatrix=";
      for (int i = 1; i <= 6; ++i)
        for (int j = 1; j <= 6; ++j) line += DissMatrix[i][j] + "#";
      Lines.Add(line + ";");
    }
  }
  SaveMatrix(Lines, ElementMatrix, 'c');
  // The second matrix and its dheight belong to the bilinear law; without the flag their texts are
  // not written.
  if (Bilinear) {
    dHeight = Trim(dHeight);
    Lines.Add("  dheight=" + dHeight + "; ");
    SaveMatrix(Lines, ElementMatrix2, 'b');
  }
  if (fAutoDetection2) Lines.Add("  autodetection2=true;");
  Lines.Add("  ncoils=" + IntToStr(NCoils) + "; radius=" + FloatToStrGeneral(Radius, 15) +
            "; drod=" + FloatToStrGeneral(RodDiameter, 15) + ";");
  Lines.Add("");
}

// Copies texts, pairs and flags, then derives the matrices and numeric points again for this
// element's own bodies and model.
void TLFrc::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBiLinkElement::ElAssign(Source, KeepHandle);
  auto* s = dynamic_cast<TLFrc*>(Source);
  if (!s) return;
  ElementMatrix = s->ElementMatrix;
  Force0 = s->Force0;
  fAttachmentPoints21 = s->fAttachmentPoints21;
  fAxes = s->fAxes;
  fAngles = s->fAngles;
  Bilinear = s->Bilinear;
  // From a source that is not bilinear, the second matrix and dHeight are not taken over; this
  // element keeps the ones it has.
  if (s->Bilinear) {
    ElementMatrix2 = s->ElementMatrix2;
    dHeight = s->dHeight;
  }
  DissMatrix = s->DissMatrix;
  fAutoComputing = s->fAutoComputing;
  fAutoDetection2 = s->fAutoDetection2;
  CalcOrientation();
  Refresh();
}

int32_t TLFrc::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  int32_t n = TBiLinkElement::ReplaceIdentifier(OldSymbol, NewSymbol);
  for (int k = 1; k <= 2; ++k)
    for (int c = 1; c <= 3; ++c) n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, Force0[k][c]);
  for (int c = 1; c <= 3; ++c) n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, fAttachmentPoints21[c]);
  n += RenameIn(OldSymbol, NewSymbol, ElementMatrix);
  // The second matrix and dHeight are renamed even when Bilinear is off, so their texts stay valid
  // if it is switched on later.
  n += RenameIn(OldSymbol, NewSymbol, ElementMatrix2);
  n += RenameIn(OldSymbol, NewSymbol, DissMatrix);
  n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, dHeight);
  return n;
}

// Builds new lists on each call. The names hang as the object on a single entry with an empty
// text, not as entries of the returned list.
TStringList* TLFrc::ResultVariableList() {
  auto* names = new TStringList;
  const char* const symbols[6] = {"Fx", "Fy", "Fz", "Mx", "My", "Mz"};
  for (int n = 0; n < 6; ++n) {
    // The first three names use text 138 and the last three 139, with the axis from 449 to 451: n
    // = 4 gives "My" with texts 139 and 450.
    const std::string what = base::LocalisedStrings(n < 3 ? 138 : 139);
    const std::string axis = base::LocalisedStrings(449 + n % 3);
    names->Add(std::string(symbols[n]) + " (" + FormatText(what, axis) + ")");
  }
  auto* result = new TStringList;
  result->AddObject("", names);
  return result;
}

void TLFrc::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TBiLinkElement::Verify(Lists, elName, Element);
  // Just a wholly blank first matrix is reported; a single "0" in it is enough to pass.
  if (IsEmpty(1))
    Lists.AddObject(base::LocalisedStrings(271) + ": " + elName + " - " + base::LocalisedStrings(251), Element);
}

// ---------------------------------------------------------------- placement

bool TLFrc::AcceptElement(TObject*, std::string& aMessage) {
  aMessage.clear();
  return true;
}

void TLFrc::AddDragHints(TStringList& hList) { hList.Add(base::LocalisedStrings(30013)); }

// Advances one step per accepted drop. The first drop sets body 1 and its point. The second, for
// the elastic type alone, gives the far end on body 1 or, with AutoPos, may name body 2 and finish
// at once. The third names body 2 and finishes. A skipped drop leaves EventsCount alone, so the
// same step can be tried again.
TZQDragEvents TLFrc::DragEvent(const TVector3& Position, TObject* Element, TObject* Point, const std::string&) {
  auto* point = dynamic_cast<TZQ3DPoint*>(Element);
  if (!point) point = dynamic_cast<TZQ3DPoint*>(Point);
  auto* oriented = dynamic_cast<TZQ3dOrientedPoint*>(point);
  TBody* body = DroppedBody(point ? static_cast<TObject*>(point) : Element);
  auto send = [&](const std::string& Text) {
    if (onSendInfo) onSendInfo(Text);
  };
  // The three texts of the drop: the point's expressions or the position.
  std::string texts[3];
  // A point hands over its expression texts, so the attachment keeps following the model's
  // identifiers; a bare position becomes plain numbers.
  for (int c = 1; c <= 3; ++c) texts[c - 1] = point ? point->GetPoint(c) : DropNumber(Position._[c]);
  TZQDragEvents result = hdeSkip;
  if (EventsCount == 0) {
    SetBody1(body);
    for (int c = 0; c < 3; ++c) fAttachmentPoints[0][size_t(c)] = texts[c];
    if (oriented) SetOrientationEx(1, oriented->Orientation);
    send("  OK: " + base::LocalisedStrings(671) + " " + body->Name());
    send(base::LocalisedStrings(AutoPos ? 30020 : 30012));
    result = hdeContinue;
  } else if (EventsCount == 1) {
    if (GetElementType() != 0) return hdeSkip;
    // Still on body 1: the texts are the far end of the element in that body's frame.
    if (body == fbody1) {
      for (int c = 1; c <= 3; ++c) SetAttachmentPoint21(c, texts[c - 1]);
      send(" OK ");
      send(base::LocalisedStrings(AutoPos ? 30003 : 30014));
      result = hdeContinue;
    } else if (AutoPos) {
      SetBody2(body);
      for (int c = 1; c <= 3; ++c) SetAttachmentPoint(2, c, texts[c - 1]);
      // The base method is called by name because the override would return the detected point
      // when fAutoDetection2 is set, not the one just dropped.
      const TVector3 p2 = TBiLinkElement::GetPoints(2);
      // The reverse of RefreshLinear: the point on body 2 is carried into body 1, so that both
      // ends describe one place.
      const TVector3 b1 = fbody1->PointToSC1(body->PointToSC0(p2));
      for (int c = 1; c <= 3; ++c) fAttachmentPoints21[c] = DropNumber(b1._[c]);
      if (oriented) SetOrientationEx(2, oriented->Orientation);
      Refresh();
      result = hdeDrop;
    } else {
      send("Error: " + FormatText(base::LocalisedStrings(30019), fbody1 ? fbody1->Name() : ""));
      result = hdeSkip;
    }
  } else if (EventsCount == 2) {
    SetBody2(body);
    // The two ends must lie on different bodies. Body 2 is cleared again and the step stays open
    // for another drop.
    if (body == fbody1) {
      SetBody2(nullptr);
      send("Error: " + base::LocalisedStrings(244));
      return hdeSkip;
    }
    if (AutoPos) {
      // Evaluates the end point texts first, since the next line uses their numeric value.
      Refresh();
      const TVector3 p2 = body->PointToSC1(fbody1->PointToSC0(nAttachmentPoints21));
      for (int c = 1; c <= 3; ++c) fAttachmentPoints[1][size_t(c - 1)] = DropNumber(p2._[c]);
      TMatrix3 a2t = body->Orientation;
      a2t.Transpose();
      // Chosen so that body 2's orientation times frame 2 equals body 1's orientation times frame
      // 1: both frames then point the same way in space. The transpose serves as the inverse of a
      // rotation matrix.
      SetOrientationEx(2, a2t * fbody1->Orientation * Orientation[1]);
    } else {
      for (int c = 0; c < 3; ++c) fAttachmentPoints[1][size_t(c)] = texts[c];
      if (oriented) SetOrientationEx(2, oriented->Orientation);
    }
    result = hdeDrop;
  }
  if (result != hdeSkip) ++EventsCount;
  return result;
}

// ---------------------------------------------------------------- spring picture

TSpringPictureServices SpringPictureServices;

void TLFrc::RefreshSpringGO() {
  TZQCustomObject* model = ElOwner();
  if (!model) return;
  int32_t index = GOIndex();
  // A picture is made when none was assigned or when the index no longer leads to an object.
  // Without the creating service, or when it returns a negative index, the element stays without
  // one.
  if (index < 0 || !model->GOList.GetItem(index)) {
    if (!SpringPictureServices.CreateSpringPicture) return;
    index = SpringPictureServices.CreateSpringPicture(model);
    if (index < 0) return;
    SetGOIndex(index);
  }
  // Both lengths are passed divided by 1000, so a Radius of 50 arrives as 0.05.
  if (SpringPictureServices.SetSpringPicture)
    SpringPictureServices.SetSpringPicture(model, index, Radius / 1000, RodDiameter / 1000, NCoils);
}

void TLFrc::RemoveSpringGO() {
  TZQCustomObject* model = ElOwner();
  const int32_t index = GOIndex();
  TModelGraphicObject* go = model ? model->GOList.GetItem(index) : nullptr;
  if (!go) return;
  // The object leaves the list before the references are renumbered, and is deleted after that.
  // The element's own index is reset last, as a negative one is what Save and RefreshSpringGO take
  // for no picture.
  model->GOList.Extract(go);
  go->IndexInList = -1;
  // Every reference to the object and to those behind it is renumbered.
  model->OnDestroyGO(index);
  delete go;
  SetGOIndex(-1);
}

}  // namespace zq::model
