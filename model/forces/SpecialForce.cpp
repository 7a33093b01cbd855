/*
 * Implements the special force element between two bodies, whose kind decides which data object it
 * owns: gear pair, chain gear, combined friction, cam, rack, bushing or one of the springs.
 * Setting the kind creates the data object, so a record has to give "type" before the keys of the
 * data, which the element passes on when its own base does not know them. The data objects keep
 * most quantities as expression texts and evaluate them to numbers when the element is refreshed,
 * which also happens at the end of reading. Saving, copying, renaming, checking and scanning run
 * through the element into the data object and, for friction and bushings, further into the scalar
 * force laws they own. The gear pair also derives its pitch radii from the placement of the
 * bodies, and can be set up by dropping two CAD gear sketches in turn.
 */
#include "model/forces/SpecialForce.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/TextUtils.h"
#include "base/ReadUtil.h"
#include "base/WriteUtil.h"
#include "curves/Continuum.h"
#include "expr/ExpressionText.h"
#include "model/elements/DyxInp.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/VectorPictures.h"
#include "model/forces/LawRecordHelpers.h"
#include "model/forces/AirSpring.h"
#include "model/forces/GearGeometry.h"
#include "model/forces/SpringForce.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

namespace {

using numerics::TVector3;

// Section numbers of the axle headers: from them on the data object reads.
constexpr int SectionAxleForce = 55;
constexpr int SectionAxleTorque = 56;
// The nested force law headers at which the friction's own law reads on.
constexpr int SectionForceList = 57;
constexpr int SectionForceLaw = 58;

// A word's position is the number of its kind. Reading searches the list for the word and saving
// indexes it by the kind, so both depend on this order.
const char* const KindWords[SpecialForceTypeCount] = {"notype", "gear",   "chaingear", "combofriction", "cam",
                                                      "spring", "rack",   "bushing",   "airspring"};

// A double quote inside the name would end the quoted text early, so it is written as a single
// quote.
std::string QuotedName(const std::string& Name) { return "\"" + StringReplaceAll(Name, "\"", "'") + "\""; }

// The body a model text names, as the two-body keys read it.
TBody* BodyByName(TZQCustomObject* Owner, const std::string& Name) {
  // "none" and "External" are recognised in any case and need no model, so they are settled before
  // Owner is looked at.
  if (SameText(Name, "none")) return nullptr;
  if (SameText(Name, "External")) return ExternalBody;
  // Without a model just the base body can be named, as "Base0" or "0"; with a model these names
  // go through its lookup like any other.
  if (!Owner) return (SameText(Name, "Base0") || Name == "0") ? Base0Body : nullptr;
  return dynamic_cast<TBody*>(Owner->GetElementByFullName(numerics::etBody, Name));
}

// Replaces the whole ClassList, so further headers have to be added after this call. The markers
// become entries 1 and 2, the results that TSpecialFrc::ReadClassParameters tests for.
void AddAxleMarkers(base::TReadWriteElement& Element) {
  Element.ClassList = std::make_unique<base::TClassList>();
  Element.ClassList->Add("axlefrc", SectionAxleForce);
  Element.ClassList->Add("axletrq", SectionAxleTorque);
}

// A number of the record; one that does not convert gives 0 and the code.
double ReadNumber(const std::string& Value, int32_t& Err) {
  // The conversion reports into a code of its own, so a good number leaves an error set earlier in
  // Err untouched.
  int32_t code = 0;
  const double v = base::ReadRealValue(Value, code);
  if (code == 0) return v;
  Err = code;
  return 0;
}

// Reads "e1x" ... "e2z" into two vectors.
bool ReadVectorKey(const std::string& Key, const std::string& Value, OneBased<TVector3, 2>& Vectors, int32_t& Err) {
  // The digit picks the vector and the letter the component: "e2y" sets component 2 of vector 2. A
  // key of another shape is left to the caller by returning false.
  if (Key.size() != 3 || Key[0] != 'e' || (Key[1] != '1' && Key[1] != '2') || Key[2] < 'x' || Key[2] > 'z') return false;
  Vectors[Key[1] - '0']._[Key[2] - 'x' + 1] = ReadNumber(Value, Err);
  return true;
}

void SaveVectors(TStringList& Lines, const OneBased<TVector3, 2>& Vectors) {
  Lines.Add("    ");
  // Forms the names that ReadVectorKey takes apart: k = 1 and c = 3 give "e1z".
  for (int k = 1; k <= 2; ++k)
    for (int c = 1; c <= 3; ++c)
      base::WriteRealParameter(Lines, Vectors[k]._[c], std::string("e") + char('0' + k) + char('x' + c - 1));
}

// Every component within 1e-12 of 0.
bool IsZero(const TVector3& V) {
  return std::fabs(V._[1]) <= 1e-12 && std::fabs(V._[2]) <= 1e-12 && std::fabs(V._[3]) <= 1e-12;
}

// A visible arrow with the standard picture.
std::unique_ptr<graphics::TAVector> NewAxisArrow() {
  auto arrow = std::make_unique<graphics::TAVector>();
  arrow->Visible = true;
  arrow->GO = StandardArrowPicture();
  return arrow;
}

// The arrow of an axis of body Index at the parent's attachment point Index,
// or null without a parent or body, or for the External body.
graphics::TAVector* AxisArrow(TBiLinkElement* Parent, int Index, const TVector3& Axis, uint32_t Color,
                              graphics::TAVector& Arrow) {
  TBody* body = !Parent ? nullptr : Index == 1 ? Parent->Body1() : Parent->Body2();
  if (!body || body == ExternalBody) return nullptr;
  // The arrow passed in is overwritten and returned, so a caller with one arrow for both indices
  // loses the first picture when it asks for the second. Point and axis are given in the body's
  // own axes and are turned with its current orientation.
  Arrow.Position = body->Position + body->Orientation * Parent->GetPoints(Index);
  Arrow.Vector = body->Orientation * Axis;
  Arrow.SetColorField(Color);
  return &Arrow;
}

}  // namespace

// A number outside the table gives the word of kind 0, "notype".
std::string SpecialForceKeyword(int Kind) {
  return Kind >= 0 && Kind < SpecialForceTypeCount ? KindWords[Kind] : KindWords[0];
}

// ---------------------------------------------------------------- TSFrcData

TSFrcData::TSFrcData(TObject* Owner) : TBasicElement(Owner) { AddAxleMarkers(*this); }

// Identifiers in the text are looked up in the owning model; an object without a model passes a
// null list.
double TSFrcData::Evaluate(const std::string& Text) const {
  return GetExpressionValue(ElOwner() ? ElOwner()->IdentifierList.get() : nullptr, Text);
}


// ---------------------------------------------------------------- gear pair and rack

TGearingFRC::TGearingFRC(TObject* Owner) : TSFrcData(Owner), NormalImage(NewAxisArrow()) {}

TGearingFRC::~TGearingFRC() = default;

// Tries the vector keys, then the few keys with their own form, and last the expression keys of
// GearTexts.
bool TGearingFRC::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (ReadVectorKey(Key, Value, Vectors, Err)) return true;
  if (Key == "ic_index1" || Key == "ic_index2") {
    // The last character of the key is the gear number, so "ic_index2" sets entry 2.
    GearComponentIndex[Key.back() - '0'] = base::ReadIntegerValue(Value, Err);
    return true;
  }
  if (Key == "gearing") {
    // Any word other than "internal", in any case, means external gearing.
    ExternalGearing = LowerCase(Value) != "internal";
    return true;
  }
  // The key "clearence" is taken as another spelling of "clearance"; saving writes the latter.
  for (auto& [key, text] : GearTexts())
    if (lawrec::ReadExpression(this, Key == "clearence" ? "clearance" : Key, key, Value, *text, Err)) return true;
  return false;
}

// Pairs each record key with its field, for reading and saving alike. ElAssign and
// ReplaceIdentifier name the same six fields one by one, so a new expression has to be added there
// too.
std::array<std::pair<const char*, std::string*>, 6> TGearingFRC::GearTexts() {
  return {{{"gearratio", &GearRatio},
           {"clearance", &Clearance},
           {"cstiff", &cStiffness},
           {"cdiss", &cDamping},
           {"gearangle", &GearAngle},
           {"frictionangle", &FrictionAngle}}};
}

void TGearingFRC::Save(TStringList& Lines) {
  TSFrcData::Save(Lines);
  SaveVectors(Lines, Vectors);
  Lines.Add("    ");
  for (auto& [key, text] : GearTexts()) base::WriteStringParameter(Lines, *text, key);
  // Component indices are written when positive, and the gearing word just for internal gearing;
  // without that word in the record, reading leaves the object's value as it is.
  for (int k = 1; k <= 2; ++k)
    if (GearComponentIndex[k] > 0) Lines.Add("  ic_index" + std::to_string(k) + "=" + std::to_string(GearComponentIndex[k]) + ";");
  if (!ExternalGearing) base::WriteStringParameter(Lines, "internal", "gearing");
}

// Stores the ratio as written in the text. ComputeRadii later replaces it by the reciprocal of its
// magnitude, or for crossed axes by a ratio taken from the geometry, so the meaning of nGearRatio
// depends on which of the two ran last.
void TGearingFRC::RefreshNumeric() { nGearRatio = Evaluate(GearRatio); }

// The signed length of D along Axis, which need not be a unit vector: D = (3, 4, 0) and Axis = (0,
// 2, 0) give 8 / 2 = 4. A zero axis gives 0 instead of a division by zero.
double PartAlongAxis(const TVector3& D, const TVector3& Axis) {
  const double l = Axis.abs();
  return l > 0 ? (D * Axis) / l : 0.0;
}

// For crossed axes, turns each radius direction towards the plane of the other gear. (D * E2) /
// (U1 * E2) is the distance from point 1 along U1 to the plane through point 2 square to E2; if it
// is negative, U1 points away. With E2 = (1, 0, 0), D = (2, 0, -1) and U1 = (-1, 0, 0) it is -2,
// so U1 becomes (1, 0, 0). S1 and S2 change sign along with their directions and so remain the
// projections of D. A direction parallel to the other plane is left alone.
void PointRadiiToPitchPoint(const TVector3& D, const TVector3& E1, const TVector3& E2, TVector3& U1, double& S1,
                            TVector3& U2, double& S2) {
  const double a = U1 * E2, b = U2 * E1;
  if (a != 0 && (D * E2) / a < 0) {
    U1 = U1 * -1.0;
    S1 = -S1;
  }
  if (b != 0 && -(D * E1) / b < 0) {
    U2 = U2 * -1.0;
    S2 = -S2;
  }
}

// Finds the pitch radii from the attachment points, the gear axes and the ratio. They are zeroed
// first, so that every early exit leaves radii which Complete refuses.
void TGearingFRC::ComputeRadii() {
  Radii[1] = 0;
  Radii[2] = 0;
  TBody* b1 = fParent ? fParent->Body1() : nullptr;
  TBody* b2 = fParent ? fParent->Body2() : nullptr;
  if (!b1 || !b2) return;
  const TVector3 P1 = b1->Position + b1->Orientation * fParent->GetPoints(1);
  const TVector3 P2 = b2->Position + b2->Orientation * fParent->GetPoints(2);
  const TVector3 D = P2 - P1;
  const TVector3 e1 = b1->Orientation * Vectors[1];
  TVector3 e2 = b2->Orientation * Vectors[2];
  // Axes count as crossed when the length of their cross product exceeds 1e-5; otherwise they are
  // treated as parallel.
  ConeGearing = e2.x(e1).abs() > 1e-5;
  if (!ConeGearing) {
    // Parallel axes may be given in opposite senses; turning e2 round gives both gears a common
    // sense.
    if (e1 * e2 < 0) e2 = e2 * -1.0;
    // The sign of the written ratio is dropped and its reciprocal kept, so that radius 2 = radius
    // 1 * nGearRatio: a text of "0.5" gives 2. The text is evaluated afresh, so repeated calls do
    // not invert the value again. A ratio of 0 ends here with both radii 0.
    const double g = std::fabs(Evaluate(GearRatio));
    if (g == 0) {
      nGearRatio = 0;
      return;
    }
    nGearRatio = 1 / g;
  }
  // a is square to the plane through the centre line and axis 1. From it come b, the radius
  // direction of gear 1 square to e1, and c, that of gear 2 square to e2.
  const TVector3 a = D.x(e1).Normalized();
  TVector3 b = e1.x(a).Normalized();
  TVector3 c = a.x(e2).Normalized();
  if (ConeGearing) {
    // With crossed axes the placement fixes the ratio, and the written one is not used. For e1 =
    // (0, 0, 1), e2 = (1, 0, 0) and D = (3, 0, 4), bD is 4 and cD is 3, which gives 4/3.
    const double cD = c.x(D).abs(), bD = b.x(D).abs();
    if (cD > 0 && bD > 0) nGearRatio = bD / cD;
  }
  // Makes b point from gear 1 towards gear 2, with s1 not negative, and below makes c point back
  // from gear 2 towards gear 1, with s2 not positive. The radius formula relies on these signs.
  double s1 = b * D;
  if (s1 < 0) {
    s1 = -s1;
    b = b * -1.0;
  }
  double s2 = c * D;
  if (s2 > 0) {
    s2 = -s2;
    c = c * -1.0;
  }
  if (ConeGearing) PointRadiiToPitchPoint(D, e1, e2, b, s1, c, s2);
  double d = D.abs();
  // Parallel axes: the distance across them (an offset along them is no
  // part of it; one too small to change the distance leaves it as it is).
  if (const double along = ConeGearing ? 0.0 : PartAlongAxis(D, e1); along != 0) {
    // Takes the offset along the axis out by Pythagoras: D = (0, 3, 4) with the axis along z has
    // length 5 and offset 4, which leaves sqrt(25 - 16) = 3. The maximum with 0 catches a slightly
    // negative rounding result.
    const double across2 = d * d - along * along;
    if (across2 != d * d) d = std::sqrt(std::max(0.0, across2));
  }
  if (ExternalGearing || ConeGearing) {
    // For parallel axes without an offset, s1 is d and s2 is -d, so this is d / (1 + ratio): a
    // distance of 3 and a ratio of 2 give radii 1 and 2. The crossed example with D = (3, 0, 4)
    // gives 25 / (3 + 4 * 4/3) = 3, and then 3 * 4/3 = 4 for gear 2.
    const double den = s1 - s2 * nGearRatio;
    Radii[1] = den != 0 ? d * d / den : 0;
  } else if (nGearRatio > 1) {
    // In internal gearing the radii differ by the centre distance. With ratio 2 and distance 3,
    // gear 1 gets 3 and gear 2 gets 6; a ratio below 1 makes gear 1 the larger one.
    Radii[1] = d / (nGearRatio - 1);
  } else if (nGearRatio == 1) {
    // Equal internal gears have no centre distance that fits them, so both radii stay 0.
    return;
  } else {
    Radii[1] = d / (1 - nGearRatio);
  }
  Radii[2] = Radii[1] * nGearRatio;
}

// Not a plain query: it runs ComputeRadii and so renews the radii, nGearRatio and ConeGearing.
// Early exits there show up here as zero radii or a zero ratio.
bool TGearingFRC::Complete() {
  ComputeRadii();
  if (!ExternalGearing && !ConeGearing && nGearRatio == 1) return false;
  return Vectors[1].abs() != 0 && Vectors[2].abs() != 0 && nGearRatio > 0 && Radii[1] > 0 && Radii[2] > 0;
}

// Sets the starting geometry from the current placement of the bodies. It uses nGearRatio as it
// stands and expects it to be radius 2 over radius 1, so ComputeRadii, usually through Complete,
// has to come before it with no RefreshNumeric in between. Without both bodies nothing is set, and
// the result is still true.
bool TGearingFRC::InitGeometry() {
  TBody* b1 = fParent ? fParent->Body1() : nullptr;
  TBody* b2 = fParent ? fParent->Body2() : nullptr;
  if (!b1 || !b2) return true;
  Ac20 = b2->Orientation;
  const TVector3 P1 = fParent->GetgPoints(1);
  const TVector3 P2 = fParent->GetgPoints(2);
  const TVector3 D = P2 - P1;
  const TVector3 e1 = b1->Orientation * Vectors[1];
  const TVector3 e2 = b2->Orientation * Vectors[2];
  Plane = e1.x(e2).abs() < 1e-6;
  Normal = D.x(e1).Normalized();
  TVector3 R1 = e1.x(Normal).Normalized();
  // Unlike ComputeRadii, this does not turn e2 to the sense of e1. An opposite axis just reverses
  // R2, and the sign test on s2 below puts that right.
  TVector3 R2 = Normal.x(e2).Normalized();
  double s1 = R1 * D;
  if (s1 < 0) {
    s1 = -s1;
    R1 = R1 * -1.0;
  }
  double s2 = R2 * D;
  if (s2 > 0) {
    s2 = -s2;
    R2 = R2 * -1.0;
  }
  ConeGearing = e2.x(e1).abs() > 1e-5;
  if (ConeGearing) PointRadiiToPitchPoint(D, e1, e2, R1, s1, R2, s2);
  double d = D.abs();
  if (const double along = ConeGearing ? 0.0 : PartAlongAxis(D, e1); along != 0) {
    const double across2 = d * d - along * along;
    if (across2 != d * d) d = std::sqrt(std::max(0.0, across2));
  }
  if (ExternalGearing || ConeGearing) {
    Radii[1] = d * d / (s1 - s2 * nGearRatio);
  } else if (nGearRatio > 1) {
    // Here gear 1 is the smaller and lies inside gear 2, so the contact is on its side away from
    // centre 2, and its radius direction is reversed. For a ratio below 1 the same holds for gear
    // 2 with R2.
    R1 = R1 * -1.0;
    Radii[1] = d / (nGearRatio - 1);
  } else {
    R2 = R2 * -1.0;
    // A ratio of exactly 1 leaves Radii[1] at its earlier value, which after ComputeRadii is 0.
    if (nGearRatio < 1) Radii[1] = d / (1 - nGearRatio);
  }
  Radii[2] = Radii[1] * nGearRatio;
  alpha10 = 0;
  alpha20 = 0;
  // The radius directions are stored in the axes of their own bodies, so that they turn with the
  // bodies from here on; alpha10 and alpha20 start from 0 to match.
  ro1c = b1->Orientation.T_mul(R1);
  ro2c = b2->Orientation.T_mul(R2);
  return true;
}

// Gives the attachment point in global coordinates. Without the body the local point comes back
// unchanged, and without a parent, or for an index other than 1 and 2, the zero vector.
TVector3 TGearingFRC::GetCHcenter(int Index) const {
  if (!fParent || (Index != 1 && Index != 2)) return TVector3(0.0);
  TBody* body = Index == 1 ? fParent->Body1() : fParent->Body2();
  const TVector3 p = fParent->GetPoints(Index);
  return body ? body->PointToSC0(p) : p;
}

graphics::TAVector* TGearingFRC::GetAnimatedNormal(int Index) {
  return Index == 1 || Index == 2 ? AxisArrow(fParent, Index, Vectors[Index], 255, *NormalImage) : nullptr;
}

void TGearingFRC::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  if (Vectors[1].abs() == 0 || Vectors[2].abs() == 0) lawrec::AddCheck(Lists, true, elName, 237, Element);
  // Evaluates the text again rather than testing nGearRatio, which ComputeRadii may have replaced.
  if (lawrec::Blank(GearRatio) || Evaluate(GearRatio) == 0) lawrec::AddCheck(Lists, true, elName, 238, Element);
}

// Copies what the user enters. The radii and nGearRatio are not copied, as RefreshNumeric and
// ComputeRadii work them out for this object's own bodies and model.
void TGearingFRC::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TSFrcData::ElAssign(Source, KeepHandle);
  if (auto* s = dynamic_cast<TGearingFRC*>(Source)) {
    Vectors = s->Vectors;
    GearRatio = s->GearRatio;
    Clearance = s->Clearance;
    cStiffness = s->cStiffness;
    cDamping = s->cDamping;
    FrictionAngle = s->FrictionAngle;
    GearAngle = s->GearAngle;
    ExternalGearing = s->ExternalGearing;
  }
}

int32_t TGearingFRC::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  return lawrec::Rename(OldSymbol, NewSymbol, {&GearRatio, &Clearance, &cStiffness, &cDamping, &FrictionAngle, &GearAngle});
}

// The chain gear uses two inherited texts for other quantities: GearRatio holds the radius of
// wheel 1 and Clearance that of wheel 2, as RefreshNumeric shows. The defaults are therefore radii
// of 0.2 and 0.1, and they are saved under the keys "gearratio" and "clearance".
TChainGearFrc::TChainGearFrc(TObject* Owner) : TGearingFRC(Owner) {
  GearRatio = "0.2";
  Clearance = "0.1";
}

bool TChainGearFrc::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key == "visible") {
    Visible = Value == "true";
    return true;
  }
  return TGearingFRC::ReadParameter(Key, Value, Err);
}

// Works out the wheel radii and the directions of the two strands. The radii are set even without
// both bodies; the local axes and strand directions then keep their old values.
void TChainGearFrc::RefreshNumeric() {
  TGearingFRC::RefreshNumeric();
  Radii[1] = Evaluate(GearRatio);
  Radii[2] = Evaluate(Clearance);
  TBody* b1 = fParent ? fParent->Body1() : nullptr;
  if (!b1 || !fParent->Body2()) return;
  // LocalEX runs from centre 2 to centre 1. Its length has to be stored in r12 before the vector
  // is normalised on the line after.
  LocalEX = GetCHcenter(1) - GetCHcenter(2);
  LocalEY = b1->Orientation * Vectors[1];
  r12 = LocalEX.abs();
  LocalEX = LocalEX.Normalized();
  LocalEZ = LocalEX.x(LocalEY).Normalized();
  // Radii that differ by more than the centre distance leave no tangent:
  // the strands then lie at right angles to the centre line.
  Alpha = r12 != 0 ? std::asin(std::clamp((Radii[1] - Radii[2]) / r12, -1.0, 1.0)) : 0;
  // The strands lie mirrored about the centre line, each turned from it by Alpha. Radii 0.2 and
  // 0.1 at a distance of 0.5 give asin(0.2), about 0.201 rad; with equal radii both run along
  // LocalEX.
  eF1 = LocalEX * std::cos(Alpha) + LocalEZ * std::sin(Alpha);
  eF2 = LocalEX * std::cos(Alpha) - LocalEZ * std::sin(Alpha);
}

void TChainGearFrc::Save(TStringList& Lines) {
  TGearingFRC::Save(Lines);
  // Just a hidden chain is written out; a record without the key leaves Visible as the object has
  // it.
  if (!Visible) Lines.Add("  visible=false;");
}

void TChainGearFrc::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TGearingFRC::ElAssign(Source, KeepHandle);
  if (auto* s = dynamic_cast<TChainGearFrc*>(Source)) Visible = s->Visible;
}

TRackPinionForce::TRackPinionForce(TObject* Owner) : TSFrcData(Owner), NormalImage(NewAxisArrow()) {}

TRackPinionForce::~TRackPinionForce() = default;

// The one table of the rack's expressions: reading, saving, copying and renaming all loop over it,
// so a new text added here is covered by each of them.
std::array<std::pair<const char*, std::string*>, 8> TRackPinionForce::RackTexts() {
  return {{{"pinionradius", &PinionRadius},
           {"clearance", &Clearance},
           {"cstiff", &cStiffness},
           {"cdiss", &cDamping},
           {"gearangle", &GearAngle},
           {"frictionangle", &FrictionAngle},
           {"sectorangle1", &SectorAngle1},
           {"sectorangle2", &SectorAngle2}}};
}

bool TRackPinionForce::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (ReadVectorKey(Key, Value, Vectors, Err)) return true;
  for (auto& [key, text] : RackTexts())
    if (lawrec::ReadExpression(this, Key, key, Value, *text, Err)) return true;
  return false;
}

void TRackPinionForce::Save(TStringList& Lines) {
  TSFrcData::Save(Lines);
  SaveVectors(Lines, Vectors);
  Lines.Add("    ");
  for (auto& [key, text] : RackTexts()) base::WriteStringParameter(Lines, *text, key);
}

void TRackPinionForce::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TSFrcData::ElAssign(Source, KeepHandle);
  auto* s = dynamic_cast<TRackPinionForce*>(Source);
  if (!s) return;
  Vectors = s->Vectors;
  auto mine = RackTexts();
  auto theirs = s->RackTexts();
  // Both tables come from the same function, so equal positions are the same field. The pointers
  // in them lead into the two objects, so texts are copied here, not addresses.
  for (size_t i = 0; i < mine.size(); ++i) *mine[i].second = *theirs[i].second;
}

int32_t TRackPinionForce::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  int32_t n = 0;
  for (auto& [key, text] : RackTexts()) n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, *text);
  return n;
}

graphics::TAVector* TRackPinionForce::GetAnimatedNormal(int Index) {
  if (Index != 1 && Index != 2) return nullptr;
  // Axis 1 and axis 2 get different colours, but both are drawn with the same NormalImage, so the
  // pointer from an earlier call shows the later axis.
  return AxisArrow(fParent, Index, Vectors[Index], Index == 1 ? 255 : 0x800000, *NormalImage);
}

// ---------------------------------------------------------------- cam

TCamPictureServices CamPictureServices;

namespace {

// In the order of TPistonType: reading casts the position of the word to the type, and saving
// indexes the list by it.
const char* const PistonWords[] = {"roller", "point", "plane"};

}  // namespace

TCamForce::TCamForce(TObject* Owner)
    : TSFrcData(Owner), NormalImage(NewAxisArrow()), CamProfile(std::make_unique<curves::TCustomContinuum>()) {}

TCamForce::~TCamForce() = default;

// Keeps the text and its number in step, so code that changes the radius should come through here
// instead of writing fRadius.
void TCamForce::SetRadius(const std::string& Value) {
  fRadius = Value;
  nRadius = Evaluate(fRadius);
}

// Builds A01Cam, which turns the x axis onto the cam normal and then turns about that normal by
// the angle, given in degrees. Normal[1] has to be set beforehand, since the matrix is not rebuilt
// when the normal changes later; Save writes the normals before "angle", and ElAssign copies them
// first, for this reason.
void TCamForce::SetCamAngle(double Value) {
  fCamAngle = Value;
  const TVector3 n = Normal[1].Normalized();
  const TVector3 x(1, 0, 0);
  TVector3 v = x.x(n);
  const double a = v.abs();
  // The cross product gives the sine and the dot product the cosine of the angle between x and n.
  // For n = (0, 1, 0) the axis is (0, 0, 1) and beta is 90 degrees.
  const double beta = std::atan2(a, x * n);
  A01Cam = numerics::TMatrix3(1.0);
  if (std::fabs(beta) > 1e-10) {
    // n along -x leaves no axis from the cross product: turn about y.
    v = a == 0 ? TVector3(0, 1, 0) : v * (1 / a);
    A01Cam = numerics::AxisAngleMatrix(v, beta);
  }
  // The turn about the normal stands on the left, so it acts after the turn that brings x onto n.
  if (std::fabs(Value) > 1e-10) A01Cam = numerics::AxisAngleMatrix(n, Value * std::numbers::pi / 180) * A01Cam;
}

// Lists the elements in the picture of body 1 that may serve as the profile. It is empty without a
// body, a picture, a model or the service, and callers take that as "not known yet".
std::vector<TBasicElement*> TCamForce::ProfileElements() const {
  TBody* body = fParent ? fParent->Body1() : nullptr;
  TZQCustomObject* model = ElOwner() ? ElOwner() : fParent ? fParent->ElOwner() : nullptr;
  if (!body || body->GOIndex() < 0 || !model || !CamPictureServices.ProfileElements) return {};
  // A body of another model (a copy not yet tied to its own bodies) has no
  // picture here.
  if (body->ElOwner() && body->ElOwner() != model) return {};
  return CamPictureServices.ProfileElements(model, body->GOIndex());
}

// Finds the number of the chosen element, and changes state on the way. A stored reference no
// longer in the list is dropped with -1. A pending number that has become valid is turned into a
// reference: pending 2 with three elements picks the third and returns 2. A number still too large
// stays pending for a later call.
int32_t TCamForce::ProfileIndex() {
  const auto list = ProfileElements();
  if (CamProfileRef) {
    const auto it = std::find(list.begin(), list.end(), CamProfileRef);
    fPendingProfileIndex = -1;
    if (it != list.end()) return int32_t(it - list.begin());
    CamProfileRef = nullptr;
    return -1;
  }
  // A number read or copied before body 1's picture was known.
  if (fPendingProfileIndex >= 0 && size_t(fPendingProfileIndex) < list.size()) {
    CamProfileRef = list[size_t(fPendingProfileIndex)];
    const int32_t index = fPendingProfileIndex;
    fPendingProfileIndex = -1;
    return index;
  }
  return -1;
}

// Drops the old reference and tries the number at once. If the picture is not there yet, the
// number stays in fPendingProfileIndex; any negative value means no choice.
void TCamForce::SetProfileIndex(int32_t Value) {
  CamProfileRef = nullptr;
  fPendingProfileIndex = Value < 0 ? -1 : Value;
  ProfileIndex();
}

// Gives the place and orientation of the profile plane, in body 1's axes or, with RelativeSC0, in
// global ones. Point and A are set to zero and identity first, so they hold defined values when
// there is no parent.
void TCamForce::ProfilePosition(TVector3& Point, numerics::TMatrix3& A, bool RelativeSC0) {
  Point = TVector3(0.0);
  A = numerics::TMatrix3(1.0);
  if (!fParent) return;
  TBody* body = fParent->Body1();
  TZQCustomObject* model = ElOwner() ? ElOwner() : fParent->ElOwner();
  // The reference counts only while it is one of body 1's profile elements.
  bool fromPicture = CamProfileFromBodyGo && CamProfileRef && ProfileIndex() >= 0 && body &&
                     CamPictureServices.PicturePlacement && CamPictureServices.ProfilePlane &&
                     CamPictureServices.PicturePlacement(model, body->GOIndex(), Point, A);
  if (fromPicture) {
    TVector3 q(0.0);
    numerics::TMatrix3 B(1.0);
    CamPictureServices.ProfilePlane(CamProfileRef, q, B);
    // Joins the profile's place within the picture to the picture's place on the body. Point has
    // to be worked out before A is multiplied by B, because q is given in the picture's axes.
    Point = Point + A * q;
    A = A * B;
  } else {
    // Also reached when PicturePlacement has failed after possibly writing to Point and A, so both
    // are set anew: attachment point 1 and the matrix made by SetCamAngle.
    Point = fParent->GetPoints(1);
    A = A01Cam;
  }
  if (RelativeSC0 && body) {
    A = body->Orientation * A;
    Point = body->Position + body->Orientation * Point;
  }
}

graphics::TAVector* TCamForce::GetAnimatedNormal(int Index) {
  if (Index != 1 && Index != 2) return nullptr;
  return AxisArrow(fParent, Index, Normal[Index].Normalized(), Index == 1 ? 255 : 0xFF0000, *NormalImage);
}

bool TCamForce::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (ReadVectorKey(Key, Value, Normal, Err)) return true;
  if (Key == "contact") {
    // The word is trimmed and taken in any case; a word that is not in the list leaves the contact
    // type as it was.
    const std::string word = LowerCase(Trim(Value));
    for (int k = 0; k < 3; ++k)
      if (word == PistonWords[k]) fPistonType = TPistonType(k);
    return true;
  }
  if (Key == "rolling") {
    RollingType = Value == "true";
    return true;
  }
  if (Key == "angle") {
    SetCamAngle(ReadNumber(Value, Err));
    return true;
  }
  if (Key == "rroller") {
    // Read into a local text first, because the radius has to go through SetRadius to have its
    // number evaluated.
    std::string text;
    lawrec::ReadExpression(this, Key, "rroller", Value, text, Err);
    SetRadius(text);
    return true;
  }
  if (lawrec::ReadExpression(this, Key, "ffr", Value, f, Err) || lawrec::ReadExpression(this, Key, "ffr0", Value, F0, Err) ||
      lawrec::ReadExpression(this, Key, "cdiss", Value, cDamping, Err) ||
      lawrec::ReadExpression(this, Key, "cstiff", Value, cStiffness, Err))
    return true;
  if (Key == "unilateral") {
    Unilateral = LowerCase(Value) == "true";
    return true;
  }
  if (Key == "gofrombody") {
    CamProfileFromBodyGo = LowerCase(Value) == "true";
    return true;
  }
  if (Key == "profileindex") {
    SetProfileIndex(base::ReadIntegerValue(Value, Err));
    return true;
  }
  if (Key == "profile") {
    // The curve keeps what was read.
    if (!CamProfile->ReadFromString(Value)) Err = 13;
    return true;
  }
  return false;
}

void TCamForce::Save(TStringList& Lines) {
  TSFrcData::Save(Lines);
  Lines.Add("    ");
  base::WriteStringParameter(Lines, PistonWords[fPistonType >= 0 && fPistonType <= 2 ? fPistonType : pistonPlane],
                             "contact");
  // Rolling is written for the plane contact alone, so for the other types the flag is lost when
  // the record is saved and read again.
  if (fPistonType == pistonPlane && RollingType) base::WriteStringParameter(Lines, "true", "rolling");
  for (int k = 1; k <= 2; ++k)
    for (int c = 1; c <= 3; ++c)
      base::WriteRealParameter(Lines, Normal[k]._[c], std::string("e") + char('0' + k) + char('x' + c - 1));
  Lines.Add("    ");
  base::WriteStringParameter(Lines, fRadius, "rroller");
  base::WriteStringParameter(Lines, f, "ffr");
  base::WriteStringParameter(Lines, F0, "ffr0");
  base::WriteStringParameter(Lines, cStiffness, "cstiff");
  base::WriteStringParameter(Lines, cDamping, "cdiss");
  // The angle follows the normals above: reading it calls SetCamAngle, which builds the matrix
  // from Normal[1].
  base::WriteRealParameter(Lines, fCamAngle, "angle");
  base::WriteBooleanParameter(Lines, Unilateral, "unilateral");
  base::WriteBooleanParameter(Lines, CamProfileFromBodyGo, "gofrombody");
  if (CamProfileFromBodyGo) {
    // A number that finds no element yet is written back as it was read.
    const int32_t index = ProfileIndex();
    base::WriteIntegerParameter(Lines, index >= 0 ? index : fPendingProfileIndex, "profileindex");
  }
  // An empty curve leaves out the "profile" block, so a record read back keeps the curve the
  // object already has.
  if (CamProfile->Count() < 1) return;
  Lines.Add("  profile={");
  std::string text;
  CamProfile->WriteToString(text, 4);
  lawrec::AddTextLines(Lines, text);
  Lines.Add("  };");
}

void TCamForce::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TSFrcData::ElAssign(Source, KeepHandle);
  auto* s = dynamic_cast<TCamForce*>(Source);
  if (!s) return;
  CamProfile->Assign(*s->CamProfile);
  Normal = s->Normal;
  fPistonType = s->fPistonType;
  f = s->f;
  F0 = s->F0;
  cStiffness = s->cStiffness;
  cDamping = s->cDamping;
  // Goes through SetRadius so that the number is evaluated with the identifiers of this cam's own
  // model.
  SetRadius(s->fRadius);
  Unilateral = s->Unilateral;
  // Has to follow the copy of Normal above, from which SetCamAngle builds the matrix.
  SetCamAngle(s->fCamAngle);
  CamProfileFromBodyGo = s->CamProfileFromBodyGo;
  // The source's element belongs to the source's picture: take the element
  // of the same number in this cam's body 1 picture.
  const int32_t index = s->ProfileIndex();
  SetProfileIndex(index >= 0 ? index : s->fPendingProfileIndex);
  RollingType = s->RollingType;
}

int32_t TCamForce::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  int32_t n = lawrec::Rename(OldSymbol, NewSymbol, {&f, &F0, &cStiffness, &cDamping});
  // The radius is renamed in a copy and stored through SetRadius when something was replaced, so
  // that nRadius is worked out again for the new name.
  std::string radius = fRadius;
  const int32_t r = expr::ReplaceIdentifier(OldSymbol, NewSymbol, radius);
  if (r > 0) SetRadius(radius);
  return n + r;
}

void TCamForce::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  // The second normal matters for the plane contact alone. Normal[1] is checked just when the
  // profile is the cam's own curve, because a profile from the picture brings its own placement.
  if (fPistonType == pistonPlane && IsZero(Normal[2])) lawrec::AddCheck(Lists, true, elName, 240, Element);
  if (CamProfileFromBodyGo) {
    if (ProfileIndex() < 0) lawrec::AddCheck(Lists, true, elName, 211, Element);
  } else {
    if (IsZero(Normal[1])) lawrec::AddCheck(Lists, true, elName, 240, Element);
    if (!CamProfile->Proper()) lawrec::AddCheck(Lists, true, elName, 211, Element);
  }
}

// ---------------------------------------------------------------- combined friction

TComboFriction::TComboFriction(TObject* Owner) : TSFrcData(Owner) {
  ScalarForce = new TScalarForce(fElOwner);
  ScalarForce->SetBasicOwner(this);
  NormalImage = NewAxisArrow();
  // Replaces the list with the axle headers made by the base constructor: at this level the
  // friction reacts to force law headers instead.
  ClassList = std::make_unique<base::TClassList>();
  ClassList->Add("frclist", SectionForceList);
  ClassList->Add("scalarforce", SectionForceLaw);
  // The length limit is set through its setter so that the text "1" and its number agree from the
  // start.
  SetLMax("1");
}

TComboFriction::~TComboFriction() {
  delete ScalarForce;
  ScalarForce = nullptr;
}

// The order matters beyond reading: Save picks entries by position, 0 to 3 for friction and
// contact, 4 to 7 for the clearance limits, and 8 and 9 for the fictitious body. A new entry has
// to go to the end, or the index ranges in Save have to be moved.
std::array<std::pair<const char*, std::string*>, 10> TComboFriction::FrictionTexts() {
  return {{{"ffr", &f},
           {"ffr0", &F0},
           {"cstiff", &cStiffness},
           {"cdiss", &cDamping},
           {"dxmin", &ClearanceXMin},
           {"dxmax", &ClearanceXMax},
           {"dymin", &ClearanceYMin},
           {"dymax", &ClearanceYMax},
           {"clearancestiff", &ClearanceStiff},
           {"clearancediss", &ClearanceDiss}}};
}

void TComboFriction::SetLMax(const std::string& Value) {
  fLMax = Value;
  nLMax = Evaluate(fLMax);
}

// Evaluates the limit again from its text, since the values of the identifiers in it may have
// changed.
void TComboFriction::RefreshNumeric() {
  TSFrcData::RefreshNumeric();
  SetLMax(fLMax);
}

// The friction keeps the one holder it was built with. Another holder that was read is deleted and
// Element is pointed to the own one; the comparison keeps the own holder from being deleted.
void TComboFriction::AddClassVariable(base::TReadWriteElement*& Element) {
  if (auto* law = dynamic_cast<TScalarForce*>(Element)) {
    if (law != ScalarForce) delete law;
    Element = ScalarForce;
    return;
  }
  TSFrcData::AddClassVariable(Element);
}

// A positive result means that a force law header was met, and the holder's reader takes over from
// there.
int TComboFriction::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  const int result = TSFrcData::ReadClassParameters(Reader, S);
  if (result > 0 && ScalarForce) return ScalarForce->ReadClassParameters(Reader, S);
  return result;
}

bool TComboFriction::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  // The law is asked first, so a key known to both goes to the law. The friction's own keys
  // therefore have to be read while no law exists yet, which is why Save writes them before the
  // law.
  if (ScalarForce && ScalarForce->Force() && ScalarForce->Force()->ReadParameter(Key, Value, Err)) return true;
  // "ey" is component 2 of the first normal, and "eyf" in the next test is the same component of
  // the second.
  if (Key.size() == 2 && Key[0] == 'e' && Key[1] >= 'x' && Key[1] <= 'z') {
    Normal[1]._[Key[1] - 'x' + 1] = ReadNumber(Value, Err);
    return true;
  }
  if (Key.size() == 3 && Key[0] == 'e' && Key[1] >= 'x' && Key[1] <= 'z' && Key[2] == 'f') {
    Normal[2]._[Key[1] - 'x' + 1] = ReadNumber(Value, Err);
    return true;
  }
  for (auto& [key, text] : FrictionTexts())
    if (lawrec::ReadExpression(this, Key, key, Value, *text, Err)) return true;
  const std::pair<const char*, bool*> flags[] = {{"unilateral", &Unilateral},
                                                 {"fictbody", &FictitiousBody},
                                                 {"flat", &Flat},
                                                 {"sc1", &FirstBodySC},
                                                 {"clearance", &ClearancePresented},
                                                 {"clearanceforfict", &ClearanceForFictBody},
                                                 {"point2body", &ContactPointSecondBody}};
  for (const auto& [key, flag] : flags)
    if (Key == key) {
      *flag = LowerCase(Value) == "true";
      return true;
    }
  if (Key == "lmax") {
    // Like the cam's radius, the limit is read into a local text and set through its setter, so
    // that its number follows.
    std::string text;
    lawrec::ReadExpression(this, Key, "lmax", Value, text, Err);
    SetLMax(text);
    return true;
  }
  if (Key == "frctype") {
    if (ScalarForce) ScalarForce->SetStrForceType(Value);
    return true;
  }
  return false;
}

void TComboFriction::Save(TStringList& Lines) {
  // Gives the parameter writers a list that holds at least one line.
  if (Lines.Count() == 0) Lines.Add("");
  base::WriteBooleanParameter(Lines, Unilateral, "unilateral");
  base::WriteBooleanParameter(Lines, FictitiousBody, "fictbody");
  // Written just when false; a record without "point2body" leaves the flag as the object has it.
  if (!ContactPointSecondBody) base::WriteBooleanParameter(Lines, false, "point2body");
  // The clearance is saved as present just when the current settings allow one; otherwise the flag
  // is written as false and its limits are left out.
  const bool clearance = CanClearance() && ClearancePresented;
  Lines.Add("    ");
  base::WriteBooleanParameter(Lines, Flat, "flat");
  base::WriteBooleanParameter(Lines, FirstBodySC, "sc1");
  base::WriteBooleanParameter(Lines, clearance, "clearance");
  if (clearance) base::WriteBooleanParameter(Lines, ClearanceForFictBody, "clearanceforfict");
  Lines.Add("    ");
  for (int c = 1; c <= 3; ++c) base::WriteRealParameter(Lines, Normal[1]._[c], std::string("e") + char('x' + c - 1));
  if (Flat)
    for (int c = 1; c <= 3; ++c)
      base::WriteRealParameter(Lines, Normal[2]._[c], std::string("e") + char('x' + c - 1) + "f");
  auto texts = FrictionTexts();
  if (clearance) {
    Lines.Add("    ");
    for (size_t i = 4; i < 8; ++i) base::WriteStringParameter(Lines, *texts[i].second, texts[i].first);
  }
  if (FictitiousBody) {
    Lines.Add("    ");
    for (size_t i = 8; i < 10; ++i) base::WriteStringParameter(Lines, *texts[i].second, texts[i].first);
  }
  Lines.Add("    ");
  for (size_t i = 0; i < 4; ++i) base::WriteStringParameter(Lines, *texts[i].second, texts[i].first);
  if (Unilateral) base::WriteStringParameter(Lines, fLMax, "lmax");
  // The law comes last: once it exists, it is offered each key before the friction is.
  ScalarForce->Save(Lines);
}

void TComboFriction::SetElOwner(TZQCustomObject* Value) {
  TSFrcData::SetElOwner(Value);
  if (ScalarForce) ScalarForce->SetElOwner(fElOwner);
}

// Copies the texts by table position and the law through the holder, which first takes over the
// source's kind. The length limit goes through SetLMax, so its number is evaluated in this
// object's model.
void TComboFriction::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TSFrcData::ElAssign(Source, KeepHandle);
  auto* s = dynamic_cast<TComboFriction*>(Source);
  if (!s) return;
  Normal = s->Normal;
  auto mine = FrictionTexts();
  auto theirs = s->FrictionTexts();
  for (size_t i = 0; i < mine.size(); ++i) *mine[i].second = *theirs[i].second;
  Unilateral = s->Unilateral;
  FictitiousBody = s->FictitiousBody;
  ScalarForce->ElAssign(s->ScalarForce, KeepHandle);
  Flat = s->Flat;
  ClearancePresented = s->ClearancePresented;
  ClearanceForFictBody = s->ClearanceForFictBody;
  FirstBodySC = s->FirstBodySC;
  SetLMax(s->fLMax);
  ContactPointSecondBody = s->ContactPointSecondBody;
}

int32_t TComboFriction::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  int32_t n = 0;
  for (auto& [key, text] : FrictionTexts()) n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, *text);
  // The limit is not in FrictionTexts, so it is renamed by itself and set again just when
  // something was replaced.
  std::string lmax = fLMax;
  const int32_t l = expr::ReplaceIdentifier(OldSymbol, NewSymbol, lmax);
  if (l > 0) SetLMax(lmax);
  n += l;
  if (ScalarForce && ScalarForce->Force()) n += ScalarForce->Force()->ReplaceIdentifier(OldSymbol, NewSymbol);
  return n;
}

void TComboFriction::Scan(TOnScanZQElem ScanProc, void* Info) {
  TSFrcData::Scan(ScanProc, Info);
  if (ScalarForce) ScalarForce->Scan(ScanProc, Info);
}

// Besides checking, this changes data: for a flat contact or one with clearance, nonzero normals
// are brought to unit length.
void TComboFriction::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TSFrcData::Verify(Lists, elName, Element);
  if (IsZero(Normal[1])) lawrec::AddCheck(Lists, true, elName, 240, Element);
  if (Flat || ClearancePresented) {
    if (IsZero(Normal[2])) lawrec::AddCheck(Lists, true, elName, 240, Element);
    for (int k = 1; k <= 2; ++k)
      if (!IsZero(Normal[k])) Normal[k] = Normal[k].Normalized();
    // With unit vectors the product is the cosine of the angle between the normals, so the limit
    // of 1e-7 tests for a right angle whatever lengths were entered.
    if (std::fabs(Normal[1] * Normal[2]) > 1e-7) lawrec::AddCheck(Lists, true, elName, 209, Element);
  }
  if (ScalarForce && ScalarForce->Force())
    ScalarForce->Verify(Lists, elName, Element);
  else
    lawrec::AddCheck(Lists, true, elName, 253, Element);
}

// A plain law is listed as "<parent>.force". For a force list the members are listed instead, as
// "<parent>.force.<member>".
void TComboFriction::AddScalarFrc(const std::string& ParentName, TStringList& List) {
  TBasicElement* law = ScalarForce ? ScalarForce->Force() : nullptr;
  if (!law) return;
  if (auto* list = dynamic_cast<TBFrcList*>(law))
    list->AddScalarFrc(ParentName + ".force", List);
  else
    List.AddObject(ParentName + ".force", law);
}

// The signed distance from point 1 to point 2 along the first normal. The result is -1 when a body
// is missing, or when body 2 is external without auto detection, as point 2 is then not known.
double TComboFriction::CurrentLength() const {
  TBody* b1 = fParent ? fParent->Body1() : nullptr;
  TBody* b2 = fParent ? fParent->Body2() : nullptr;
  if (!b1 || !b2 || (b2 == ExternalBody && !fParent->AutoDetection())) return -1;
  // Brings the attachment points up to date before they are read below.
  fParent->Refresh();
  const TVector3 p1 = fParent->GetPoints(1);
  TVector3 q(0.0);
  if (fParent->AutoDetection() || b2 == ExternalBody) {
    // Point 2's texts in body 1's axes.
    TZQCustomObject* model = fParent->ElOwner();
    for (int c = 1; c <= 3; ++c)
      q._[c] = GetExpressionValue(model ? model->IdentifierList.get() : nullptr, fParent->GetAttachmentPoint(2, c));
  }
  // The difference in body 1's axes, where the element axis is given.
  return PointOneToTwo(q) * Normal[1];
}

// The vector from point 1 to point 2 in body 1's axes. Point2 counts just for auto detection or an
// external body 2 and must then be in body 1's axes already; otherwise the parent's own point 2 is
// taken through both bodies' placements. The parent and body 1 must exist, and for the second way
// body 2 as well.
TVector3 TComboFriction::PointOneToTwo(const TVector3& Point2) const {
  TBody* b1 = fParent->Body1();
  TBody* b2 = fParent->Body2();
  const TVector3 p1 = fParent->GetPoints(1);
  if (fParent->AutoDetection() || b2 == ExternalBody) return Point2 - p1;
  const TVector3 p2 = fParent->GetPoints(2);
  return b1->Orientation.T_mul((b2->Position + b2->Orientation * p2) - (b1->Position + b1->Orientation * p1));
}

graphics::TAVector* TComboFriction::GetAnimatedNormal(int Index) {
  if (Index != 1 && Index != 2) return nullptr;
  TBody* b1 = fParent ? fParent->Body1() : nullptr;
  if (!b1 || IsZero(Normal[Index])) return nullptr;
  TBody* b2 = fParent->Body2();
  const bool external = !b2 || b2 == ExternalBody;
  // The normals are given in the axes of body 1 or body 2. An absent or external second body has
  // no usable axes, so body 1's are taken whatever FirstBodySC says.
  const numerics::TMatrix3& R = FirstBodySC || external ? b1->Orientation : b2->Orientation;
  NormalImage->Vector = R * Normal[Index].Normalized();
  const TVector3 p1 = fParent->GetPoints(1);
  if (Index == 1 || !b2) {
    NormalImage->Position = b1->Position + b1->Orientation * p1;
  } else {
    const TVector3 d = PointOneToTwo(fParent->GetPoints(2));
    // Puts the second arrow where point 2 projects onto the axis through point 1. With a unit
    // normal (0, 0, 1) and d = (1, 0, 5) it sits 5 above point 1.
    NormalImage->Position = b1->Position + b1->Orientation * (p1 + Normal[1] * (Normal[1] * d));
  }
  NormalImage->SetColorField(Index == 1 ? 255 : 0xFF0000);
  return NormalImage.get();
}

// ---------------------------------------------------------------- bushing

namespace {

// In the order of TBushingType; reading turns the position of the word into the type, and saving
// indexes the list by it.
const char* const BushingTypeWords[] = {"linear", "nonlinear", "general"};
// Key i belongs to StiffnessCurves[i]: three translations, then three rotations.
const char* const BushingCurveKeys[] = {"cx", "cy", "cz", "cax", "cay", "caz"};
// The names follow the numbering of DataField for the linear form; the points form skips the first
// six.
const char* const BushingDataNames[] = {"CX",  "CY",  "CZ",  "CAX", "CAY", "CAZ", "DX",  "DY",
                                        "DZ",  "DAX", "DAY", "DAZ", "FX",  "FY",  "FZ",  "MX",
                                        "MY",  "MZ",  "d_x", "d_y", "d_z", "d_ax", "d_ay", "d_az"};

// The default stiffness curve of a direction: a polyline through five
// points of slope 1e7 (translations) or 1e5 (rotations).
const char* const DefaultBushingCurve[2] = {"{-0.002 -20000 -0.001 -10000 0 0 0.001 10000 0.002 20000}",
                                            "{-0.002 -200 -0.001 -100 0 0 0.001 100 0.002 200}"};

// The items of a "parameters" value: at "#" when it holds one, else at
// commas with the first "{" and "}" taken as blanks; trimmed, an empty last
// item dropped.
std::vector<std::string> ParameterItems(const std::string& Value) {
  // Save joins items with "#", so an item with commas in it, such as a function call, comes back
  // whole. In the comma form "{1, 2,}" gives "1" and "2". One empty item at the end is dropped,
  // and the reader takes items beyond the end as empty, so nothing is lost by it.
  std::vector<std::string> items;
  if (Value.find('#') != std::string::npos) {
    auto list = base::SplitToStringList(Value, '#');
    for (int i = 0; i < list->Count(); ++i) items.push_back(Trim((*list)[i]));
  } else {
    std::string text = Value;
    for (char brace : {'{', '}'}) {
      const size_t at = text.find(brace);
      if (at != std::string::npos) text[at] = ' ';
    }
    size_t start = 0;
    while (true) {
      const size_t comma = text.find(',', start);
      items.push_back(Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  if (!items.empty() && items.back().empty()) items.pop_back();
  return items;
}

}  // namespace

TBushingForce::TBushingForce(TObject* Owner) : TSFrcData(Owner) {
  for (int k = 1; k <= 2; ++k) sPosition[k] = std::make_unique<TSymbolicPosition>(fElOwner);
  // Entries 0 to 5 are the stiffnesses, 6 to 11 the dampings; in both groups the three
  // translations come before the three rotations, which start with smaller values.
  for (size_t i = 0; i < 12; ++i) BushingParameters[i] = i < 3 ? "1.0e7" : i < 6 ? "1.0e5" : i < 9 ? "1.0e4" : "1.0e3";
  for (size_t i = 0; i < StiffnessCurves.size(); ++i) {
    StiffnessCurves[i] = std::make_unique<curves::TCustomContinuum>();
    StiffnessCurves[i]->ReadFromString(DefaultBushingCurve[i < 3 ? 0 : 1]);
  }
  // The laws exist from the start with kind none, whatever the bushing type, so the reader of the
  // general form can hand them out one by one.
  for (auto*& f : GeneralForces) {
    f = new TScalarForce(fElOwner);
    f->SetBasicOwner(this);
  }
}

TBushingForce::~TBushingForce() {
  for (auto*& f : GeneralForces) {
    delete f;
    f = nullptr;
  }
}

// 24 is the full list of stiffness, damping, preload and offset items; the points form lacks the 6
// stiffnesses. The general form answers 1, though DataField gives no field for it.
int32_t TBushingForce::DataCount() const {
  return fBushingType == btLinear ? 24 : fBushingType == btPoints ? 18 : 1;
}

// Maps an item number to its text, or null when the form has no such item. In the linear form 14
// gives group 0, place 3, the "FZ" item. In the points form 0 becomes 6, "DX", and 17 becomes 23,
// "d_az".
std::string* TBushingForce::DataField(int32_t n) {
  if (fBushingType == btGeneral || n < 0 || n >= DataCount()) return nullptr;
  // The points form has no stiffness items: its list starts at the damping.
  if (fBushingType == btPoints) n += 6;
  if (n < 12) return &BushingParameters[size_t(n)];
  OneBased<std::string, 3>* groups[] = {&F0, &M0, &Offset, &OffsetA};
  return &(*groups[(n - 12) / 3])[(n - 12) % 3 + 1];
}

void TBushingForce::GetDataName(int32_t n, std::string& Result) const {
  if (DataField(n)) Result = BushingDataNames[fBushingType == btPoints ? n + 6 : n];
}

// Result is left untouched when there is no such item, so callers start with an empty string.
// GetDataName behaves the same way.
void TBushingForce::GetData(int32_t n, std::string& Result) const {
  if (const std::string* field = DataField(n)) Result = *field;
}

// A value for an item that the form does not have is dropped without an error.
void TBushingForce::SetData(int32_t n, const std::string& Value) {
  if (std::string* field = DataField(n)) *field = Value;
}

// Refreshes frame 1 before frame 2, because with auto detection frame 2 is derived from frame 1.
void TBushingForce::RefreshNumeric() {
  TSFrcData::RefreshNumeric();
  sPosition[1]->Refresh();
  TBody* b1 = fParent ? fParent->Body1() : nullptr;
  TBody* b2 = fParent ? fParent->Body2() : nullptr;
  if (fParent && fParent->AutoDetection() && b1 && b2 && b2 != ExternalBody) {
    // Frame 2 where frame 1 is in the bodies' initial placement.
    const TVector3 P = b1->Point0ToSC0(sPosition[1]->Position());
    // Turns the global point into body 2's initial axes. With unturned bodies at 0 and (1, 0, 0)
    // and frame 1 at (0.4, 0, 0), frame 2 lands at (-0.6, 0, 0). The orientation on the next line
    // is carried over the same way, so both frames start out coinciding.
    sPosition[2]->SetPosition(b2->Orientation0.T_mul(P - b2->Position0));
    sPosition[2]->SetOrientation(b2->Orientation0.T_mul(b1->Orientation0 * sPosition[1]->Orientation()));
  } else if (fParent && !fParent->AutoDetection() && b2 && b2 == ExternalBody && fParent->ExtConnectionPoint()) {
    // With an external second body the connection point supplies frame 2. A point without an
    // orientation sets the position alone, and the frame's orientation stays as entered.
    TZQ3DPoint* point = fParent->ExtConnectionPoint();
    point->RefreshNumeric();
    sPosition[2]->SetPosition(point->Value());
    if (auto* oriented = dynamic_cast<TZQ3dOrientedPoint*>(point)) sPosition[2]->SetOrientation(oriented->Orientation);
  }
  sPosition[2]->Refresh();
}

bool TBushingForce::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key == "bushing_type") {
    // Compares exactly, and an unknown word leaves the type alone. The type has to be read before
    // "parameters", because DataCount and the meaning of each item depend on it.
    for (int k = 0; k < 3; ++k)
      if (Value == BushingTypeWords[k]) fBushingType = TBushingType(k);
    return true;
  }
  // This key marks the paired layout of "parameters", forces the linear form and has to precede
  // them. A list of fewer than six numbers leaves the Blocked flags as they were.
  if (Key == "blocked") {
    OldStyle = true;
    fBushingType = btLinear;
    numerics::TIntArray values;
    base::ParseIntegerList(Value, values, ' ');
    if (values.size() >= 6)
      for (size_t i = 0; i < 6; ++i) Blocked[i] = values[i];
    return true;
  }
  if (Key == "parameters") {
    const std::vector<std::string> items = ParameterItems(Value);
    auto item = [&](size_t i) { return i < items.size() ? items[i] : std::string(); };
    if (OldStyle) {
      // In this layout stiffness and damping alternate: items 0 and 1 belong to direction 0, items
      // 2 and 3 to direction 1, up to item 11.
      for (size_t i = 0; i < 6; ++i) {
        BushingParameters[i] = item(2 * i);
        BushingParameters[i + 6] = item(2 * i + 1);
      }
    } else {
      // Goes over the items the form has, not over those read, so a short list sets the remaining
      // fields to empty text.
      for (int32_t n = 0; n < DataCount(); ++n) SetData(n, item(size_t(n)));
    }
    // A Blocked entry of 0 puts "0" in both stiffness and damping of that direction, after the
    // items have been stored and whichever layout was used.
    for (size_t i = 0; i < 6; ++i)
      if (Blocked[i] == 0) BushingParameters[i] = BushingParameters[i + 6] = "0";
    return true;
  }
  for (size_t i = 0; i < 6; ++i)
    if (Key == BushingCurveKeys[i]) {
      // The curve keeps what was read.
      StiffnessCurves[i]->Clear();
      if (!StiffnessCurves[i]->ReadFromString(Value)) Err = 13;
      return true;
    }
  if (Key == "position") {
    // Chooses the frame that takes the position keys which follow; numbers other than 1 and 2 mean
    // frame 1.
    PosIndex = base::ReadIntegerValue(Value, Err);
    if (PosIndex != 1 && PosIndex != 2) PosIndex = 1;
    return true;
  }
  if (sPosition[PosIndex]->ReadParameter(Key, Value, Err)) return true;
  // These four keys are accepted without being stored, so that a record containing them is not
  // refused.
  return Key == "toolface" || Key == "pipeoffset" || Key == "holeshift" || Key == "toolfacecontrol";
}

// The order serves the reader: the frame number before the frame's keys, and the type before the
// items that depend on it.
void TBushingForce::Save(TStringList& Lines) {
  TSFrcData::Save(Lines);
  for (int k = 1; k <= 2; ++k) {
    Lines.Add("  position=" + IntToStr(k) + ";");
    sPosition[k]->Save(Lines);
  }
  Lines.Add(std::string("  bushing_type=") + BushingTypeWords[fBushingType] + ";");
  if (fBushingType == btGeneral) {
    // The six laws are written in order without numbers of their own; reading hands them out again
    // by counting the records.
    for (auto* law : GeneralForces) law->Save(Lines);
    return;
  }
  std::string line = "  parameters=";
  for (int32_t n = 0; n < DataCount(); ++n) {
    std::string item;
    GetData(n, item);
    // "#" goes between items and not after the last, and empty items keep their place, so
    // positions survive saving and reading.
    line += (n > 0 ? "#" : "") + item;
  }
  Lines.Add(line + ";");
  if (fBushingType != btPoints) return;
  for (size_t i = 0; i < 6; ++i) {
    Lines.Add(std::string("  ") + BushingCurveKeys[i] + "={");
    std::string text;
    StiffnessCurves[i]->WriteToString(text, 4);
    lawrec::AddTextLines(Lines, text);
    Lines.Add("  };");
  }
}

void TBushingForce::SetElOwner(TZQCustomObject* Value) {
  TSFrcData::SetElOwner(Value);
  for (int k = 1; k <= 2; ++k)
    if (sPosition[k]) sPosition[k]->SetElOwner(fElOwner);
  for (auto* f : GeneralForces)
    if (f) f->SetElOwner(fElOwner);
}

// The type is copied first, so GetData of the source and SetData here number the items alike.
// Items outside that form are not copied, while the curves and the general laws are copied for
// every form.
void TBushingForce::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TSFrcData::ElAssign(Source, KeepHandle);
  auto* s = dynamic_cast<TBushingForce*>(Source);
  if (!s) return;
  fBushingType = s->fBushingType;
  for (int k = 1; k <= 2; ++k) sPosition[k]->ElAssign(s->sPosition[k].get(), KeepHandle);
  for (int32_t n = 0; n < s->DataCount(); ++n) {
    std::string item;
    s->GetData(n, item);
    SetData(n, item);
  }
  for (size_t i = 0; i < StiffnessCurves.size(); ++i) StiffnessCurves[i]->Assign(*s->StiffnessCurves[i]);
  for (size_t i = 0; i < GeneralForces.size(); ++i) GeneralForces[i]->ElAssign(s->GeneralForces[i], false);
  // The copied texts may have other values in this object's model, and frame 2 may depend on this
  // element's bodies, so the numbers are worked out again.
  RefreshNumeric();
}

// Covers both frames, the items of the present form, the curve points and the laws, and returns
// the total number of replacements.
int32_t TBushingForce::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  int32_t n = sPosition[1]->ReplaceIdentifier(OldSymbol, NewSymbol) + sPosition[2]->ReplaceIdentifier(OldSymbol, NewSymbol);
  for (int32_t i = 0; i < DataCount(); ++i)
    if (std::string* field = DataField(i)) n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, *field);
  for (auto& curve : StiffnessCurves)
    for (int i = 0; i < curve->Count(); ++i) {
      curves::TCurve* node = curve->GetItem(i);
      std::string x = node->SymbolicX(), y = node->SymbolicY();
      // A curve point has symbolic texts just where an expression was given, so empty ones are
      // skipped. A text is set back only if a name in it was replaced, which leaves the other
      // points alone.
      const int32_t nx = x.empty() ? 0 : expr::ReplaceIdentifier(OldSymbol, NewSymbol, x);
      const int32_t ny = y.empty() ? 0 : expr::ReplaceIdentifier(OldSymbol, NewSymbol, y);
      if (nx > 0) node->SetSymbolicX(x);
      if (ny > 0) node->SetSymbolicY(y);
      n += nx + ny;
    }
  for (auto* law : GeneralForces)
    if (law->Force()) n += law->Force()->ReplaceIdentifier(OldSymbol, NewSymbol);
  return n;
}

void TBushingForce::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TSFrcData::Verify(Lists, elName, Element);
  // The linear and points forms have no checks of their own here. In the general form a direction
  // whose law is of kind none is allowed and passed over.
  if (fBushingType != btGeneral) return;
  for (auto* law : GeneralForces)
    if (law->Force()) law->Force()->Verify(Lists, elName, Element);
}

// ---------------------------------------------------------------- magnetic levitation

namespace {

// Row 0 belongs to Force[1] and row 1 to Force[2]; the loops count from 1 and take 1 off for this
// table.
const char* const MagLevForceKeys[2][3] = {{"fx", "fy", "fz"}, {"tx", "ty", "tz"}};

}  // namespace

TMagLevForce::TMagLevForce(TObject* Owner) : TSFrcData(Owner), ForceImage(NewAxisArrow()) {}

TMagLevForce::~TMagLevForce() = default;

// The variable is kept by name and looked up on each call, so one that has been removed from the
// model gives null and not a stale pointer.
TBasicElement* TMagLevForce::AccVarPtr() const {
  if (!ElOwner() || AccVar.empty()) return nullptr;
  return dynamic_cast<TBasicElement*>(ElOwner()->GetElementByFullName(numerics::etVariable, AccVar));
}

// Stores the name under which the model can find the variable again; a null value, or an object
// without a model, clears it.
void TMagLevForce::SetAccVarPtr(TBasicElement* Value) {
  AccVar = Value && ElOwner() ? ElOwner()->GetElementFullName(Value, false) : std::string();
}

bool TMagLevForce::ForceIdentPresented() const {
  for (int i = 1; i <= 2; ++i)
    for (int c = 1; c <= 3; ++c)
      if (!lawrec::Blank(Force[i][c])) return true;
  return false;
}

graphics::TAVector* TMagLevForce::ForceVector() {
  TBody* b1 = fParent ? fParent->Body1() : nullptr;
  if (!b1) return nullptr;
  ForceImage->Position = b1->Position + b1->Orientation * fParent->GetPoints(1);
  // Half the axis vector is drawn, turned into global axes with body 1.
  ForceImage->Vector = (b1->Orientation * Axis) * 0.5;
  ForceImage->SetColorField(255);
  return ForceImage.get();
}

bool TMagLevForce::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key.size() == 2 && Key[0] == 'e' && Key[1] >= 'x' && Key[1] <= 'z') {
    Axis._[Key[1] - 'x' + 1] = ReadNumber(Value, Err);
    return true;
  }
  // The key is spelled the same way in Save; the two have to stay alike for saved records to be
  // read. An unknown word keeps the type.
  if (Key == "mlforce_fype") {
    if (Value == "suspension") fMagLevForceType = mlftSuspensionMagnet;
    if (Value == "guiding") fMagLevForceType = mlftGuidingMagnet;
    return true;
  }
  for (int i = 1; i <= 2; ++i)
    for (int c = 1; c <= 3; ++c)
      if (Key == MagLevForceKeys[i - 1][c - 1]) {
        Force[i][c] = Value;
        return true;
      }
  if (Key == "accvar") {
    AccVar = base::UnquoteValue(Value);
    return true;
  }
  return false;
}

void TMagLevForce::Save(TStringList& Lines) {
  TSFrcData::Save(Lines);
  Lines.Add("  ");
  for (int c = 1; c <= 3; ++c) base::WriteRealParameter(Lines, Axis._[c], std::string("e") + char('x' + c - 1));
  Lines.Add(std::string("  mlforce_fype=") + (fMagLevForceType == mlftGuidingMagnet ? "guiding;" : "suspension;"));
  // Written just when the model has the variable, so a name that leads nowhere is not carried into
  // the record.
  if (AccVarPtr()) Lines.Add("  accvar=\"" + AccVar + "\";");
  if (!ForceIdentPresented()) return;
  Lines.Add("  ");
  for (int i = 1; i <= 2; ++i)
    for (int c = 1; c <= 3; ++c) base::WriteStringParameter(Lines, Force[i][c], MagLevForceKeys[i - 1][c - 1]);
}

void TMagLevForce::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TSFrcData::ElAssign(Source, KeepHandle);
  auto* s = dynamic_cast<TMagLevForce*>(Source);
  if (!s) return;
  Axis = s->Axis;
  fMagLevForceType = s->fMagLevForceType;
  Force = s->Force;
  AccVar = s->AccVar;
}

int32_t TMagLevForce::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  int32_t n = TSFrcData::ReplaceIdentifier(OldSymbol, NewSymbol);
  for (int i = 1; i <= 2; ++i)
    for (int c = 1; c <= 3; ++c) n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, Force[i][c]);
  return n;
}

// Reports a missing variable, a zero axis and any force name that the model does not have.
void TMagLevForce::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TSFrcData::Verify(Lists, elName, Element);
  if (!AccVar.empty() && !AccVarPtr()) {
    lawrec::AddCheckText(Lists, true, elName, Format(base::LocalisedStrings(2045), {AccVar}), Element);
    // The name is cleared after it has gone into the message, so a second check no longer reports
    // it.
    AccVar.clear();
  }
  if (IsZero(Axis)) lawrec::AddCheck(Lists, true, elName, 2040, Element);
  TIdentifierList* idents = ElOwner() ? ElOwner()->IdentifierList.get() : nullptr;
  for (int i = 1; i <= 2; ++i)
    for (int c = 1; c <= 3; ++c) {
      const std::string name = Trim(Force[i][c]);
      // A blank entry is allowed. Any other has to be the name of one identifier, not an
      // expression; without a model every name is reported.
      if (!name.empty() && (!idents || !idents->FindByName(name))) lawrec::AddCheck(Lists, true, elName, 2041, Element);
    }
}

// ---------------------------------------------------------------- TSpecialFrc

TSpecialFrc::TSpecialFrc(TObject* Owner) : TBiLinkElement(Owner) {
  CanCopy = true;
  SetExternalEl(false);
  BasicElementType = numerics::etSFrc;
  ComponentFileExt = "sfc";
  // The markers come first because they replace the list. They thus take places 1 and 2, which
  // ReadClassParameters tests for, and "scalarforce" becomes 3.
  AddAxleMarkers(*this);
  ClassList->Add("scalarforce", TScalarForce::StaticClass());
}

TSpecialFrc::~TSpecialFrc() {
  delete fSFrcData;
  fSFrcData = nullptr;
}

// Replaces the data object by one of the new kind with its defaults. The kind it already has keeps
// the object and its values; a number outside the kinds means none, which leaves the force without
// data.
void TSpecialFrc::SetElementType(int32_t Value) {
  if (Value < 0 || Value >= SpecialForceTypeCount) Value = sfrcNone;
  if (Value == fSFrcType) return;
  fSFrcType = TSpecialForceType(Value);
  fGoIndex = -1;
  TBiLinkElement::SetElementType(Value);
  fCanPointsFromImage = false;
  delete fSFrcData;
  fSFrcData = nullptr;
  TSFrcData* kept = nullptr;
  TSpringFrc* spring = nullptr;
  switch (fSFrcType) {
    case sfrcGearing:
      kept = new TGearingFRC(fElOwner);
      // The number of results matches the names that ResultVariableList gives: one force for the
      // gear pair here, two for the cam below.
      SetNResults(1);
      break;
    case sfrcChainGear: kept = new TChainGearFrc(fElOwner); break;
    case sfrcComboFriction: kept = new TComboFriction(fElOwner); break;
    case sfrcCam:
      kept = new TCamForce(fElOwner);
      SetNResults(2);
      break;
    case sfrcSpring: spring = new TSpringFrc(fElOwner); break;
    case sfrcRack: kept = new TRackPinionForce(fElOwner); break;
    case sfrcBushing: kept = new TBushingForce(fElOwner); break;
    case sfrcAirSpring: spring = new TAirSpringFrc(fElOwner); break;
    default: break;
  }
  // The parent is set first, because the data object reaches the bodies and attachment points
  // through it.
  if (kept) {
    kept->SetParent(this);
    fSFrcData = kept;
  }
  if (spring) {
    spring->SetParent(this);
    fSFrcData = spring;
  }
  // Taking points from the picture is allowed for every kind with data except the bushing.
  if (fSFrcData && fSFrcType != sfrcBushing) fCanPointsFromImage = true;
  if (fSFrcData) {
    fSFrcData->SetName(Name());
    fSFrcData->SetBasicOwner(this);
  }
}

// These two data classes have code that works out the second point or frame for auto detection.
bool TSpecialFrc::GetCanAutoDetection() const {
  return fSFrcType == sfrcComboFriction || fSFrcType == sfrcBushing;
}

// ---------------------------------------------------------------- reading

base::TReadWriteElement* TSpecialFrc::UpperClassCase(const base::TReadWriteElementClass* ClassRef) {
  // Sends a force law record to an object that already exists. For a bushing the n-th record fills
  // the n-th law, with ForceIndex moving on each time; it goes back to the start when "type" is
  // read. Records beyond the last law, or for kinds without laws, end in the discarded holder.
  if (ClassRef == TScalarForce::StaticClass()) {
    if (auto* friction = dynamic_cast<TComboFriction*>(fSFrcData)) return friction->ScalarForce;
    if (auto* bushing = dynamic_cast<TBushingForce*>(fSFrcData))
      if (bushing->ForceIndex >= 0 && bushing->ForceIndex < TBushingForce::GeneralForceCount)
        return bushing->GeneralForces[size_t(bushing->ForceIndex++)];
    // Read into a law that nothing keeps.
    fDiscardedForce = std::make_unique<TScalarForce>(fElOwner);
    return fDiscardedForce.get();
  }
  return TBiLinkElement::UpperClassCase(ClassRef);
}

void TSpecialFrc::AddClassVariable(base::TReadWriteElement*& Element) {
  // The force law records go to the laws UpperClassCase supplied.
  if (dynamic_cast<TScalarForce*>(Element)) return;
  TBiLinkElement::AddClassVariable(Element);
}

int TSpecialFrc::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  int result = TBiLinkElement::ReadClassParameters(Reader, S);
  // Results 1 and 2 are the axle headers from AddAxleMarkers; from there the data object reads the
  // rest itself.
  if (!Reader.FlagEnd && Reader.Err_Code == 0 && (result == 1 || result == 2)) {
    if (!fSFrcData) {
      // Axle data without a kind to read it: the record ends with an error.
      Reader.Err_Code = base::rcBadStatement;
      if (base::ReadErrorHook) base::ReadErrorHook(Reader.Err_Code, Reader.ErrStr, true);
      Reader.FlagEnd = true;
    } else {
      // Repeated while the data object reports another header of its own; a result of 0 or less,
      // or the end of the input, stops it.
      do {
        result = fSFrcData->ReadClassParameters(Reader, S);
      } while (result > 0 && !Reader.FlagEnd);
    }
  }
  // Numbers are evaluated after the whole record is in, so the order of the expression keys within
  // it does not matter.
  if (fSFrcData) fSFrcData->RefreshNumeric();
  Refresh();
  return result;
}

bool TSpecialFrc::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TBiLinkElement::ReadParameter(Key, Value, Err)) return true;
  if (Key == "body3") {
    SetAutoDetectionRefBody1(BodyByName(ElOwner(), base::UnquoteValue(Value)));
    return true;
  }
  if (Key == "type" || Key == "ftype") {
    // The kind word is accepted in any case. An unknown one gives code 10 and kind none, so the
    // data keys after it are refused as well.
    const std::string word = LowerCase(Trim(Value));
    int kind = -1;
    for (int k = 0; k < SpecialForceTypeCount; ++k)
      if (word == KindWords[k]) kind = k;
    if (kind < 0) {
      Err = 10;
      kind = sfrcNone;
    }
    SetElementType(kind);
    // Only the direction vectors written in the record count.
    if (auto* gear = dynamic_cast<TGearingFRC*>(fSFrcData)) gear->Vectors = {TVector3(0.0), TVector3(0.0)};
    if (auto* rack = dynamic_cast<TRackPinionForce*>(fSFrcData)) rack->Vectors = {TVector3(0.0), TVector3(0.0)};
    if (auto* cam = dynamic_cast<TCamForce*>(fSFrcData)) cam->Normal = {TVector3(0.0), TVector3(0.0)};
    if (auto* friction = dynamic_cast<TComboFriction*>(fSFrcData)) friction->Normal = {TVector3(0.0), TVector3(0.0)};
    // A record read again into the same bushing starts with frame 1 and
    // the first law.
    if (auto* bushing = dynamic_cast<TBushingForce*>(fSFrcData)) bushing->ResetReading();
    return true;
  }
  // A key the data object does not know is refused; the kind stays.
  return fSFrcData && fSFrcData->ReadParameter(Key, Value, Err);
}

// The data's numbers are renewed after the base's; a spring-type force derived from TLFrc also
// gets its Refresh.
void TSpecialFrc::RefreshNumeric() {
  TBiLinkElement::RefreshNumeric();
  if (!fSFrcData) return;
  fSFrcData->RefreshNumeric();
  if (auto* linear = dynamic_cast<TLFrc*>(fSFrcData)) linear->Refresh();
}

// A TLFrc object has a Refresh of its own, while for the other data classes evaluating the texts
// again does the same job.
void TSpecialFrc::Refresh() {
  TBiLinkElement::Refresh();
  if (auto* linear = dynamic_cast<TLFrc*>(fSFrcData))
    linear->Refresh();
  else if (fSFrcData)
    fSFrcData->RefreshNumeric();
}

// ---------------------------------------------------------------- saving and copying

void TSpecialFrc::Save(TStringList& Lines) {
  std::string head;
  // With ComSaveType set the record's opening with number and name is left out, and the line
  // starts with the type.
  if (!ComSaveType) {
    const int32_t number = ElOwner() ? ElOwner()->GetElementLocalIndex(numerics::etSFrc, this) : 0;
    head = "with sfrc" + IntToStr(number) + "; name=" + QuotedName(Name()) + "; ";
  }
  // The type goes into the first line because reading it creates the object that takes the data
  // keys below.
  head += "type=" + SpecialForceKeyword(fSFrcType) + "; ";
  // Names relative to the force's own model.
  if (auto* model = dynamic_cast<TZQMBSObject*>(ElOwner())) {
    head += model->BodyNamesForSave(this);
  } else {
    if (fbody1) head += "bd1=" + QuotedName(fbody1->FullName()) + "; ";
    if (fbody2) head += "bd2=" + QuotedName(fbody2->FullName()) + "; ";
  }
  Lines.Add(head);
  // The record counts pictures from 1: index 0 is written as 1, and -1, no picture, is not written
  // at all.
  if (GOIndex() >= 0) base::WriteIntegerParameter(Lines, GOIndex() + 1, "igrobj");
  TBiLinkElement::Save(Lines);
  if (fSFrcData) fSFrcData->Save(Lines);
}

void TSpecialFrc::SetName(const std::string& Value) {
  TBiLinkElement::SetName(Value);
  // Passes on Name() rather than Value, so the data object gets the name as the element reports
  // it.
  if (fSFrcData) fSFrcData->SetName(Name());
}

void TSpecialFrc::SetElOwner(TZQCustomObject* Value) {
  TBiLinkElement::SetElOwner(Value);
  if (fSFrcData) fSFrcData->SetElOwner(fElOwner);
}

// The order of the tests matters: the data object is asked last, once the element itself is
// complete. For a gear pair that call also works out the radii.
bool TSpecialFrc::Complete() { return fSFrcData && TBiLinkElement::Complete() && fSFrcData->Complete(); }

void TSpecialFrc::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBiLinkElement::ElAssign(Source, KeepHandle);
  auto* s = dynamic_cast<TSpecialFrc*>(Source);
  // The data is copied when both elements have a data object at this point. The kind is not set
  // here, so this step relies on what the base assignment has left.
  if (s && fSFrcData && s->fSFrcData) fSFrcData->ElAssign(s->fSFrcData, KeepHandle);
}

// Returns a new list with one entry, whose attached object is a second new list with the result
// names. For kinds other than the gear pair and the cam the inner list is empty.
TStringList* TSpecialFrc::ResultVariableList() {
  auto* names = new TStringList;
  if (fSFrcType == sfrcGearing) {
    names->Add("F");
  } else if (fSFrcType == sfrcCam) {
    names->Add("N (" + base::LocalisedStrings(171) + ")");
    names->Add("Ffr (" + base::LocalisedStrings(796) + ")");
  }
  auto* result = new TStringList;
  result->AddObject(base::LocalisedStrings(970), names);
  return result;
}

void TSpecialFrc::Scan(TOnScanZQElem ScanProc, void* Info) {
  TBiLinkElement::Scan(ScanProc, Info);
  if (fSFrcData) fSFrcData->Scan(ScanProc, Info);
}

void TSpecialFrc::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TBiLinkElement::Verify(Lists, elName, Element);
  if (fSFrcData)
    fSFrcData->Verify(Lists, elName, this);
  else
    Lists.AddObject(base::LocalisedLabel(272) + ": " + elName + " - " + base::LocalisedStrings(236), this);
}

// A bushing keeps its attachment places in its two frames, so a point set on the element has to be
// copied there too.
void TSpecialFrc::SetPoints(int Index, const TVector3& Value) {
  TBiLinkElement::SetPoints(Index, Value);
  if (auto* bushing = dynamic_cast<TBushingForce*>(fSFrcData))
    if (Index == 1 || Index == 2) bushing->sPosition[Index]->SetPosition(Value);
}

void TSpecialFrc::AddScalarFrc(TStringList& List) {
  // Combined friction alone offers its law here; the general laws of a bushing are not listed.
  // Without a model the plain name of the element stands in for the full one.
  auto* friction = dynamic_cast<TComboFriction*>(fSFrcData);
  if (!friction) return;
  friction->AddScalarFrc(ElOwner() ? ElOwner()->GetElementFullName(this, false) : Name(), List);
}

void TSpecialFrc::GetSimulationRefreshList(TStringList& List) { TBiLinkElement::GetSimulationRefreshList(List); }

// ---------------------------------------------------------------- placement

bool TSpecialFrc::AcceptElement(TObject* Element, std::string& aMessage) {
  if (TBiLinkElement::AcceptElement(Element, aMessage)) return true;
  return fSFrcType == sfrcGearing && dynamic_cast<ICadGearSketch*>(Element);
}

TZQDragEvents TSpecialFrc::DragEvent(const TVector3& Position, TObject* Element, TObject* Point,
                                     const std::string& Comment) {
  // A gear sketch is handled before the base sees it, and just for a gear pair; every other drop
  // follows the common way.
  if (fSFrcType == sfrcGearing)
    if (auto* sketch = dynamic_cast<ICadGearSketch*>(Element)) return CadGearDrop(sketch);
  return TBiLinkElement::DragEvent(Position, Element, Point, Comment);
}

// Sets up the gear pair in two drops counted by EventsCount: the first sketch gives body 1, the
// second body 2 and the ratio. A sketch whose model or part has no body is skipped without
// counting.
TZQDragEvents TSpecialFrc::CadGearDrop(ICadGearSketch* Sketch) {
  auto* gear = dynamic_cast<TGearingFRC*>(fSFrcData);
  auto* model = dynamic_cast<TZQMBSObject*>(Sketch->SketchParent());
  if (!gear || !model) return hdeSkip;
  auto* parts = dynamic_cast<ICadPartBodies*>(model);
  TBody* body = parts ? parts->GetBodyForPartName(Sketch->SketchPartName()) : nullptr;
  if (!body) return hdeSkip;
  auto send = [&](const std::string& Text) {
    if (onSendInfo) onSendInfo(Text);
  };
  TZQDragEvents result;
  if (EventsCount == 0) {
    SetBody1(body);
    result = hdeContinue;
    send("  OK: " + base::LocalisedStrings(671) + " " + body->Name());
    send(base::LocalisedStrings(30003));
  } else if (EventsCount == 1) {
    SetBody2(body);
    // Both gears on one body are refused. Body 2 is cleared and the count stays at 1, so another
    // sketch can still be dropped as the second gear.
    if (Body2() == Body1()) {
      SetBody2(nullptr);
      send("Error: " + base::LocalisedStrings(244));
      return hdeSkip;
    }
    result = hdeDrop;
    send("  OK: " + base::LocalisedStrings(672) + " " + body->Name());
    send(base::LocalisedStrings(1114));
  } else {
    return hdeSkip;
  }
  // The gear number, 1 or 2, taken before the count is raised at the end.
  const int k = EventsCount + 1;
  const TVector3 centre = Sketch->GearCentre();
  for (int c = 1; c <= 3; ++c) SetAttachmentPoint(k, c, FloatToStr(centre._[c]));
  gear->Radii[k] = Sketch->GearRadius();
  gear->ZGear[k] = Sketch->GearTeeth();
  gear->Vectors[k] = Sketch->GearNormal().Normalized();
  if (k == 2 && gear->Radii[1] * gear->Radii[2] > 0) {
    gear->GearRatio = FloatToStrGeneral(gear->Radii[1] / gear->Radii[2], 5);
    // Teeth give a more exact ratio than measured radii, so they replace it when both counts are
    // known: 20 and 40 teeth give 0.5. This is gear 1 over gear 2, the reciprocal of what
    // ComputeRadii keeps in nGearRatio.
    if (gear->ZGear[1] * gear->ZGear[2] > 0) gear->GearRatio = FloatToStrGeneral(double(gear->ZGear[1]) / gear->ZGear[2], 5);
    // Sketch normals may point opposite ways; the second is turned so that both axes have the same
    // sense.
    if (gear->Vectors[1].mul(gear->Vectors[2]) < 0) gear->Vectors[2] = gear->Vectors[2].mul_r(-1);
    // Gear 1's centre in body 2's axes.
    const TVector3 q = fbody1->PointToSC0(nAttachmentPoints[0]);
    const TVector3 Q = Body2()->PointToSC1(q);
    const TVector3 e = gear->Vectors[2];
    const TVector3 p2 = nAttachmentPoints[1];
    // Shifts gear 2's point along its axis until it is level with gear 1's centre, which leaves no
    // axial offset. With e = (0, 0, 1), p2 = (3, 0, 5) and Q = (0, 0, 2), the difference along e
    // is 3 and the point becomes (3, 0, 2).
    const TVector3 moved = p2.sub(e.mul_r(p2.sub(Q).mul(e)));
    for (int c = 1; c <= 3; ++c) SetAttachmentPoint(2, c, FloatToStr(moved._[c]));
  }
  // Raised just for a drop that was accepted, as the refused ones return earlier.
  ++EventsCount;
  return result;
}

}  // namespace zq::model
