/*
 * Models one section of a pipe: its dimensions, material, mass and stiffnesses, the blade and
 * reamer shapes around it, and its place in the drill string. Mass and the three stiffnesses each
 * have an automatic flag that picks between a value computed from dimensions and material and a
 * stored one given by the user, and the getters consult that flag on every call. The material is
 * looked up by caption, so computed values follow the database. Position, names and neighbours are
 * derived from the owning pipe and part. Assign, EqualTo and the XML methods must cover the same
 * set of fields, so a new field belongs in all of them.
 */
#include "modules/drillstring/string/PipeSection.h"

#include <algorithm>
#include <cmath>

#include "base/LocalisedStrings.h"
#include "modules/drillstring/DSAOptions.h"
#include "modules/drillstring/db/Materials.h"
#include "modules/drillstring/string/Pipe.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::drillstring {

namespace {

constexpr double PiBy4 = 0.7853981633974483;
constexpr double Pi = 3.141592653589793;
// The share of the ring between the body and the contact diameter that the
// blades fill.
constexpr double BladeFill = 0.3;

// Common factor of the area moments of a ring; it is negative when d exceeds D.
double Ring4(double D, double d) { return std::pow(D, 4.0) - std::pow(d, 4.0); }

// An empty search text would match at every position and the loop would never end, hence the early
// return.
void ReplaceAll(std::string& s, const std::string& what, const std::string& with) {
  if (what.empty()) return;
  size_t p = 0;
  while ((p = s.find(what, p)) != std::string::npos) {
    s.replace(p, what.size(), with);
    // Continues after the inserted text, so a replacement that contains the searched text is not
    // replaced again: "a" to "aa" turns "aba" into "aabaa".
    p += with.size();
  }
}

}  // namespace

// --- Words of the files -----------------------------------------------------

std::string ReamerTypeToString(TDSReamerType aType) {
  switch (aType) {
    case drtExpandableReamer: return "ExpandableReamer";
    case drtFixedBlades: return "FixedBlades";
    case drtHoleOpener: return "HoleOpener";
    default: return "RollerReamer";
  }
}

// Reads the words of ReamerTypeToString without regard to case; an unknown word gives a roller
// reamer, the same fallback as in the other direction.
TDSReamerType StringToReamerType(const std::string& aText) {
  if (AnsiSameText(aText, "ExpandableReamer")) return drtExpandableReamer;
  if (AnsiSameText(aText, "FixedBlades")) return drtFixedBlades;
  if (AnsiSameText(aText, "HoleOpener")) return drtHoleOpener;
  return drtRollerReamer;
}

std::string ReamingDirectionToString(TReamingDirection aDirection) {
  return aDirection == rdrBackward ? "Backward" : "Forward";
}

// Any word but "Backward" means forward.
TReamingDirection StringToReamingDirection(const std::string& aText) {
  return AnsiSameText(aText, "Backward") ? rdrBackward : rdrForward;
}

// Drops '#' and turns '&', blanks and double quotes into underscores one for one, without merging
// them: "A #1 & B" becomes "A_1___B".
std::string ReplaceInvalidNameChars(const std::string& aText) {
  std::string r;
  r.reserve(aText.size());
  for (char c : aText) {
    if (c == '#') continue;
    r += (c == '&' || c == ' ' || c == '"') ? '_' : c;
  }
  return r;
}

// --- Blade and reamer geometry ----------------------------------------------

float TDSABladeSectionGeometry::InnerDiameter() const { return Section ? float(Section->ID) : 0.0f; }

double TDSABladeSectionGeometry::Length() const { return Section ? Section->Length : 0.0; }

// Sign of the twist: -1 clockwise, 1 anticlockwise, 0 for any other value, which cancels the twist
// in a product.
int TDSABladeSectionGeometry::TwistDirectionFactor() const {
  switch (TwistDirection) {
    case tdrClockwise: return -1;
    case tdrAntiClockwise: return 1;
    default: return 0;
  }
}

// The two enums are stored as their numbers, so renumbering their values would change the meaning
// of existing files.
void TDSABladeSectionGeometry::WriteBladeValues(TXMLDocument& aDoc, TXMLNode n) const {
  AddXMLExactFloat(aDoc, n, "MaximalDiameter", MaxDiameter);
  AddXMLInteger(aDoc, n, "ContactType", int32_t(ContactType));
  AddXMLInteger(aDoc, n, "BladeCount", BladeCount);
  AddXMLInteger(aDoc, n, "CircleCount", CircleCount);
  AddXMLSingle(aDoc, n, "LateralRadii", LateralRadii);
  AddXMLSingle(aDoc, n, "BladeWidth", BladeWidth);
  AddXMLInteger(aDoc, n, "ContactOnBladeCount", ContactOnBladeCount);
  AddXMLSingle(aDoc, n, "TwistRate", TwistRate);
  AddXMLInteger(aDoc, n, "TwistDirection", int32_t(TwistDirection));
}

// Returns the new node so that the reamer version can append its own values to the same element.
TXMLNode TDSABladeSectionGeometry::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const {
  TXMLNode n = aRoot.AppendChild(aDoc.CreateElement(XMLTagName));
  WriteBladeValues(aDoc, n);
  return n;
}

// An element of another name is ignored and leaves the geometry as it was.
void TDSABladeSectionGeometry::LoadFromXML(TXMLNode aRoot) {
  if (!aRoot || !AnsiSameText(aRoot.NodeName(), XMLTagName)) return;
  ReadXMLFloat(MaxDiameter, aRoot, "MaximalDiameter");
  int32_t v = 0;
  if (ReadXMLInteger(v, aRoot, "ContactType")) ContactType = TBladeContactType(v);
  ReadXMLInteger(BladeCount, aRoot, "BladeCount");
  ReadXMLInteger(CircleCount, aRoot, "CircleCount");
  ReadXMLSingle(LateralRadii, aRoot, "LateralRadii");
  ReadXMLSingle(BladeWidth, aRoot, "BladeWidth");
  ReadXMLInteger(ContactOnBladeCount, aRoot, "ContactOnBladeCount");
  ReadXMLSingle(TwistRate, aRoot, "TwistRate");
  if (ReadXMLInteger(v, aRoot, "TwistDirection")) TwistDirection = TTwistDirection(v);
}

// Section is not copied: the geometry stays tied to the section it was made for.
void TDSABladeSectionGeometry::Assign(const TDSABladeSectionGeometry& s) {
  ContactType = s.ContactType;
  MaxDiameter = s.MaxDiameter;
  CircleCount = s.CircleCount;
  LateralRadii = s.LateralRadii;
  BladeCount = s.BladeCount;
  BladeWidth = s.BladeWidth;
  ContactOnBladeCount = s.ContactOnBladeCount;
  TwistRate = s.TwistRate;
  TwistDirection = s.TwistDirection;
}

bool TDSABladeSectionGeometry::EqualTo(const TDSABladeSectionGeometry& s) const {
  return ContactType == s.ContactType && MaxDiameter == s.MaxDiameter && CircleCount == s.CircleCount &&
         LateralRadii == s.LateralRadii && BladeCount == s.BladeCount && BladeWidth == s.BladeWidth &&
         ContactOnBladeCount == s.ContactOnBladeCount && TwistRate == s.TwistRate &&
         TwistDirection == s.TwistDirection;
}

// Contact radius at aPosition, measured along the section from one end. With one contact circle it
// is R except at the two ends. Otherwise a LateralRadii larger than R describes a blade profile
// curved lengthwise, highest at mid-length, and a smaller one means a straight profile of radius
// R.
float TDSABladeSectionGeometry::GetContactRadii(float aPosition) const {
  const float R = MaxContactRadii();
  // A section copied with a link to its source takes the length of the source, so the profile
  // keeps its shape when the copy has another length.
  const TDSPipeSection* owner = Section ? Section->ZQSubs_OwnerSection : nullptr;
  if (!owner) owner = Section;
  const double a = owner ? owner->Length : 0.0;
  const double pos = aPosition;
  if (CircleCount == 1) {
    // Within 1e-4 of either end the body radius applies instead of the blade radius.
    if (std::fabs(pos) <= 1e-4 || std::fabs(pos - a) <= 1e-4) return Section ? float(Section->OD / 2) : R;
    return R;
  }
  if (double(LateralRadii) > double(R)) {
    const double lr = LateralRadii;
    // Sine of the angle between mid-length and the position, as seen from the centre of the arc.
    // The clamp keeps asin within its domain when the section is longer than the arc can span.
    const double s = std::clamp((a / 2 - pos) / lr, -1.0, 1.0);
    // Takes the drop of the arc off R. With R = 0.1, lr = 10 and a = 2, the end at pos = 0 gives s
    // = 0.1, a drop of about 0.0501 and a radius of about 0.0499; at pos = 1 the drop is 0.
    return float(double(R) - lr * (1 - std::cos(std::asin(s))));
  }
  return R;
}

// An expandable reamer with its blades drawn in touches only with its body; the other reamer types
// ignore BladesActivated.
float TDSAReamerSectionGeometry::MaxContactDiameter() const {
  if (ReamerType == drtExpandableReamer && !BladesActivated) return Section ? float(Section->OD) : 0.0f;
  return float(MaxDiameter);
}

TXMLNode TDSAReamerSectionGeometry::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const {
  TXMLNode n = TDSABladeSectionGeometry::AddToXML(aDoc, aRoot);
  AddXMLString(aDoc, n, "ReamerType", ReamerTypeToString(ReamerType));
  AddXMLBoolean(aDoc, n, "BladesActivated", BladesActivated);
  AddXMLString(aDoc, n, "ReamingDirection", ReamingDirectionToString(ReamingDirection));
  return n;
}

void TDSAReamerSectionGeometry::LoadFromXML(TXMLNode aRoot) {
  TDSABladeSectionGeometry::LoadFromXML(aRoot);
  // The base method returns silently on a null node, so the test is needed again before the reamer
  // values are read.
  if (!aRoot) return;
  std::string s;
  if (ReadXMLString(s, aRoot, "ReamerType")) ReamerType = StringToReamerType(s);
  ReadXMLBoolean(BladesActivated, aRoot, "BladesActivated");
  if (ReadXMLString(s, aRoot, "ReamingDirection")) ReamingDirection = StringToReamingDirection(s);
}

// A source that is a plain blade geometry supplies the shared values only; the reamer values here
// are kept.
void TDSAReamerSectionGeometry::Assign(const TDSABladeSectionGeometry& aSource) {
  TDSABladeSectionGeometry::Assign(aSource);
  if (auto* r = dynamic_cast<const TDSAReamerSectionGeometry*>(&aSource)) {
    ReamerType = r->ReamerType;
    BladesActivated = r->BladesActivated;
    ReamingDirection = r->ReamingDirection;
  }
}

// A plain blade geometry never equals a reamer geometry, even when all shared values agree.
bool TDSAReamerSectionGeometry::EqualTo(const TDSABladeSectionGeometry& aSource) const {
  auto* r = dynamic_cast<const TDSAReamerSectionGeometry*>(&aSource);
  return r && TDSABladeSectionGeometry::EqualTo(aSource) && ReamerType == r->ReamerType &&
         BladesActivated == r->BladesActivated && ReamingDirection == r->ReamingDirection;
}

// --- Section --------------------------------------------------------------------

TDSPipeSection::TDSPipeSection(TDSPipe* aOwner) : fOwner(aOwner) {
  // The joint above belongs to this section, which is therefore its lower one.
  fUpperJoint = std::make_unique<TDSAJoint>();
  fUpperJoint->SetLowerSection(this);
  // ZQName looks for this default text in the caption and replaces it by a numbered name.
  Caption = base::LocalisedStrings(181270);
  // The blade and reamer geometries do not exist yet at this point; SetSectionType tests for that.
  SetSectionType(pstUniform);
  SetDefaultDimensions();
  fBladeGeometry = std::make_unique<TDSABladeSectionGeometry>(this);
  fReamerGeometry = std::make_unique<TDSAReamerSectionGeometry>(this);
}

TDSPipeSection::~TDSPipeSection() = default;

// Default size of a new section. In a pipe above index 0 it is made to fit around the pipe one
// index lower, so the owner must be known by then.
void TDSPipeSection::SetDefaultDimensions() {
  // Without the module's options (not started) the section starts empty.
  if (!ModuleOptions || !ModuleOptions->DS_UseDefaultGeometry) {
    OD = ID = Length = 0;
    return;
  }
  OD = 0.25;
  ID = 0.1;
  Length = 1;
  if (!fOwner || !fOwner->Owner()) return;
  const int pi = fOwner->Index();
  // The first pipe, or one without a place in the list, has nothing to enclose and keeps the plain
  // defaults.
  if (pi <= 0) return;
  TDSPipe* below = fOwner->Owner()->GetPipe(pi - 1);
  if (below->Count() == 0) return;
  // Leaves 0.1 between the diameters, measured from the lowest section of the inner pipe: an inner
  // OD of 0.25 gives ID 0.35 and OD 0.5.
  ID = below->GetSection(0)->OD + 0.1;
  OD = ID + 0.15;
  Length = 1;
}

IDSPart* TDSPipeSection::Part() const { return fOwner ? fOwner->Part() : nullptr; }

// Raises the blade diameter to OD when it is smaller, and never lowers it. It works with the OD of
// the moment, so a later change of OD does not repeat it. A diameter that merely equals OD is
// still reported by DescriptionIsCorrect.
void TDSPipeSection::SetSectionType(TDSPipeSectionType Value) {
  fSectionType = Value;
  if (Value == pstBlade && fBladeGeometry && OD > fBladeGeometry->MaxDiameter) fBladeGeometry->MaxDiameter = OD;
  if (Value == pstReamer && fReamerGeometry && OD > fReamerGeometry->MaxDiameter)
    fReamerGeometry->MaxDiameter = OD;
}

// Searches by caption on each call. The result may be null, and the callers then fall back to
// geometry or to 0.
TMaterial* TDSPipeSection::Material() const { return FindMaterialInDB(MaterialDB(), fMaterialCaption); }

// The Geom_ values depend on the dimensions alone, whatever the automatic flags say.
double TDSPipeSection::Geom_CSArea() const { return PiBy4 * (OD * OD - ID * ID); }
double TDSPipeSection::Geom_InertiaMoment() const { return Pi * Ring4(OD, ID) / 64; }
double TDSPipeSection::Geom_InertiaMomentPolar() const { return Pi * Ring4(OD, ID) / 32; }

// With a stiffness given by the user, returns the area that would produce it: 2.1e9 with a modulus
// of 2.1e11 gives 0.01. Without a material or a positive modulus the geometric area is used.
double TDSPipeSection::CSArea() const {
  if (!fAutoAxialStiffness)
    if (TMaterial* m = Material(); m && m->GetEE(1) > 0) return fUserDefAxialStiffness / m->GetEE(1);
  return Pi * (OD * OD - ID * ID) / 4;
}

// Bending counterpart of CSArea: the moment that matches the given stiffness, or the geometric
// one.
double TDSPipeSection::Jx() const {
  if (!fAutoBendingStiffness)
    if (TMaterial* m = Material(); m && m->GetEE(1) > 0) return fUserDefBendingStiffness / m->GetEE(1);
  return Geom_InertiaMoment();
}

// Uses GetGG, the modulus LinearTorsionStiffness multiplies by, so the two remain each other's
// inverse.
double TDSPipeSection::Jp() const {
  if (!fAutoTorsionStiffness)
    if (TMaterial* m = Material(); m && m->GetGG(1) > 0) return fUserDefTorsionStiffness / m->GetGG(1);
  return Geom_InertiaMomentPolar();
}

// Contact diameter; a profiled section has none and gives 0.
double TDSPipeSection::CD() const {
  switch (fSectionType) {
    case pstUniform: return OD;
    case pstBlade: return double(fBladeGeometry->MaxContactDiameter());
    case pstReamer: return double(fReamerGeometry->MaxContactDiameter());
    default: return 0;
  }
}

// Ring volume plus the blades' share of the space out to the contact diameter. With OD 0.2, ID
// 0.1, contact diameter 0.3 and length 1 the bracket is 0.03 + 0.3 * 0.05 = 0.045, and the volume
// about 0.0353.
double TDSPipeSection::Volume() const {
  // Profiled sections must take the plain branch: their CD is 0, and the blade term would take
  // material away. An expandable reamer counts as a plain ring whether or not its blades are out.
  bool plainRing = fSectionType == pstUniform || fSectionType == pstProfiled ||
                   (fSectionType == pstReamer && fReamerGeometry->ReamerType == drtExpandableReamer);
  double v;
  if (plainRing) {
    v = (OD * OD - ID * ID) * PiBy4 * Length;
  } else {
    const double cd = CD();
    v = (OD * OD - ID * ID + BladeFill * (cd * cd - OD * OD)) * PiBy4 * Length;
  }
  // An ID larger than OD would give a negative volume and, through it, a negative mass.
  return v < 0 ? 0 : v;
}

// There is no circle with CSArea: this line is reached only with the flag on, and CSArea then uses
// the geometry.
double TDSPipeSection::LinearAxialStiffness() const {
  if (!fAutoAxialStiffness) return fUserDefAxialStiffness;
  TMaterial* m = Material();
  return m ? m->GetEE(1) * CSArea() : 0;
}

double TDSPipeSection::LinearBendingStiffness() const {
  if (!fAutoBendingStiffness) return fUserDefBendingStiffness;
  TMaterial* m = Material();
  return m ? m->GetEE(1) * Geom_InertiaMoment() : 0;
}

double TDSPipeSection::LinearTorsionStiffness() const {
  if (!fAutoTorsionStiffness) return fUserDefTorsionStiffness;
  TMaterial* m = Material();
  return m ? m->GetGG(1) * Geom_InertiaMomentPolar() : 0;
}

// The automatic value covers the ring from ID to OD only; GetLinearMassByDensity spreads the whole
// volume, blades included, over the length.
double TDSPipeSection::LinearMass() const {
  if (!fAutoLinearMass) return fUserDefLinearMass;
  TMaterial* m = Material();
  return m ? m->Density * Pi * (OD * OD - ID * ID) / 4 : 0;
}

double TDSPipeSection::GetMassByDensity() const {
  TMaterial* m = Material();
  return m ? Volume() * m->Density : 0;
}

double TDSPipeSection::GetLinearMassByDensity() const {
  TMaterial* m = Material();
  return (Length > 0 && m) ? Volume() * m->Density / Length : 0;
}

// The automatic mass comes from the volume, not from LinearMass, so blades are included.
double TDSPipeSection::Mass() const { return fAutoLinearMass ? GetMassByDensity() : fUserDefLinearMass * Length; }

// Stores the mass per length, 300 over a length of 10 as 30. Mass ignores it while the automatic
// flag is on, and SetAutoLinearMass(false) overwrites it, so the flag has to be cleared first.
void TDSPipeSection::SetMass(double Value) { fUserDefLinearMass = Length > 0 ? Value / Length : 0; }

// Mean density that follows a mass given by the user; with automatic mass it equals the density of
// the material.
double TDSPipeSection::Density() const {
  const double v = Volume();
  return v > 0 ? Mass() / v : 0;
}

bool TDSPipeSection::CanGetMassByDensity() const { return OD > 0 && Volume() > 0 && Material() != nullptr; }

// Hollow cylinder about its own axis: half the mass times the sum of the squared radii.
double TDSPipeSection::AxialInertiaMoment() const {
  return Mass() * 0.5 * ((OD / 2) * (OD / 2) + (ID / 2) * (ID / 2));
}

// Slender rod about one end; the diameters are left out.
double TDSPipeSection::LateralInertiaMoment() const { return Mass() * Length * Length / 3; }

// Weight reduced by the displaced fluid: a density of 7850 in a fluid of 1200 leaves a factor of
// about 0.847. A fluid denser than the section gives a negative result.
double TDSPipeSection::GetBoyancedWeight(double aFluidDensity) const {
  const double rho = Density();
  return rho > 0 ? Mass() * 9.81 * (1 - aFluidDensity / rho) : 0;
}

void TDSPipeSection::SetAutoLinearMass(bool Value) {
  // Switching to a given value starts from the computed one. This happens on each call with false,
  // also when the flag is already off.
  if (!Value) fUserDefLinearMass = GetLinearMassByDensity();
  fAutoLinearMass = Value;
}
void TDSPipeSection::SetAutoAxialStiffness(bool Value) {
  // Must run before the flag changes: LinearAxialStiffness reads the flag, and with it off would
  // return the old stored value instead of the computed one. The bending and torsion setters rely
  // on the same order.
  if (!Value) fUserDefAxialStiffness = LinearAxialStiffness();
  fAutoAxialStiffness = Value;
}
void TDSPipeSection::SetAutoBendingStiffness(bool Value) {
  if (!Value) fUserDefBendingStiffness = LinearBendingStiffness();
  fAutoBendingStiffness = Value;
}
void TDSPipeSection::SetAutoTorsionStiffness(bool Value) {
  if (!Value) fUserDefTorsionStiffness = LinearTorsionStiffness();
  fAutoTorsionStiffness = Value;
}

// Refreshes the stored value from the density and tells whether the value in force changed. With
// the flag on it returns false, because LinearMass does not read the stored value then.
bool TDSPipeSection::ComputeLinearMass() {
  const double before = LinearMass();
  fUserDefLinearMass = GetLinearMassByDensity();
  return LinearMass() != before;
}
// Stores the value already in force, so nothing visible changes and the result is false; a value
// given by the user is written back to itself. Bending and torsion work alike.
bool TDSPipeSection::ComputeAxialStiffness() {
  fUserDefAxialStiffness = LinearAxialStiffness();
  return false;
}
bool TDSPipeSection::ComputeBendingStiffness() {
  fUserDefBendingStiffness = LinearBendingStiffness();
  return false;
}
bool TDSPipeSection::ComputeTorsionStiffness() {
  fUserDefTorsionStiffness = LinearTorsionStiffness();
  return false;
}

// Returns false when the caption differs only in case. The caption is set before the two updates
// so that a lookup through Material finds the new material.
bool TDSPipeSection::UpdateMaterial(const std::string& aNewMaterialCaption) {
  if (AnsiSameText(aNewMaterialCaption, fMaterialCaption)) return false;
  SetMaterialCaption(aNewMaterialCaption);
  UpdateAutoCalculatedPars();
  fUpperJoint->InitDefaultParameters();
  return true;
}

// Adds the caption once, in order of first use. The comparison is exact, so two spellings that
// differ in case are both listed.
void TDSPipeSection::AppendUsedMaterialCaptionList(std::vector<std::string>& aList) const {
  if (fMaterialCaption.empty()) return;
  if (std::find(aList.begin(), aList.end(), fMaterialCaption) == aList.end()) aList.push_back(fMaterialCaption);
}

int TDSPipeSection::Index() const { return fOwner ? fOwner->SectionIndex(this) : -1; }

// Position of the lower end: the offset of the pipe plus the lengths of the sections below. With
// an offset of 2 and sections of 3 and 4 below, the result is 9.
double TDSPipeSection::Alignment() const {
  if (!fOwner) return 0;
  double a = fOwner->Alignment;
  const int me = Index();
  for (int i = 0; i < me; ++i) a += fOwner->GetSection(i)->Length;
  return a;
}

double TDSPipeSection::DistanceFromBit() const {
  IDSPart* p = Part();
  return p ? p->DistanceFromBit() + Alignment() : 0;
}

namespace {
// The shaft of a part, when it has one with sections.
TDSPipe* ShaftWithSections(IDSPart* aPart) {
  if (!aPart || aPart->Pipes().Count() == 0) return nullptr;
  TDSPipe* shaft = aPart->Pipes().GetPipe(0);
  return shaft->Count() > 0 ? shaft : nullptr;
}
}  // namespace

// Looks first inside the pipe. From the lowest section only a shaft goes on to the top section of
// the shaft one part lower; in an outer pipe the search ends here. A neighbouring part without
// shaft sections gives null and is not skipped.
TDSPipeSection* TDSPipeSection::GetLowerSection() const {
  if (!fOwner) return nullptr;
  const int i = Index();
  if (i > 0) return fOwner->GetSection(i - 1);
  IDSPart* part = Part();
  if (!part || fOwner->Index() != 0) return nullptr;
  const int pi = part->IndexInDrillstring();
  if (pi <= 0) return nullptr;
  TDSPipe* shaft = ShaftWithSections(part->DrillstringPart(pi - 1));
  return shaft ? shaft->GetSection(shaft->Count() - 1) : nullptr;
}

// Mirror of GetLowerSection: from the top of a shaft it goes on to the lowest section of the next
// part's shaft.
TDSPipeSection* TDSPipeSection::GetUpperSection() const {
  if (!fOwner) return nullptr;
  const int i = Index();
  if (i + 1 < fOwner->Count()) return fOwner->GetSection(i + 1);
  IDSPart* part = Part();
  if (!part || fOwner->Index() != 0) return nullptr;
  const int pi = part->IndexInDrillstring();
  if (pi < 0 || pi + 1 >= part->DrillstringPartCount()) return nullptr;
  TDSPipe* shaft = ShaftWithSections(part->DrillstringPart(pi + 1));
  return shaft ? shaft->GetSection(0) : nullptr;
}

// A section owns only the joint above it, so its lower joint is the upper joint of the section
// below, and null where there is none.
TDSAJoint* TDSPipeSection::LowerJoint() const {
  TDSPipeSection* s = GetLowerSection();
  return s ? &s->UpperJoint() : nullptr;
}

// Counts from 1: the third section of a pipe numbered "1.2" gives "1.2.3".
std::string TDSPipeSection::IndexString() const {
  std::string s = std::to_string(Index() + 1);
  return fOwner ? fOwner->IndexString() + "." + s : s;
}

std::string TDSPipeSection::FullName() const {
  if (!fOwner) return Caption;
  std::string s = fOwner->Caption() + "." + Caption;
  if (IDSPart* p = Part()) s = p->Caption() + "." + s;
  return s;
}

// Number of a shaft section counted through the string from the lowest part. With flexible shafts
// of 3 and 2 sections below, the section at index 1 gets 6. A section of an outer pipe keeps its
// index within the pipe.
int TDSPipeSection::GlobalIndex() const {
  int g = Index();
  IDSPart* part = Part();
  if (!part || fOwner->Index() != 0) return g;
  const int pi = part->IndexInDrillstring();
  for (int k = 0; k < pi; ++k) {
    IDSPart* below = part->DrillstringPart(k);
    if (!below || below->Pipes().Count() == 0) continue;
    TDSPipe* shaft = below->Pipes().GetPipe(0);
    // Shafts of the other model types add nothing to the count.
    if (shaft->ModelType() == pmtFlexible) g += shaft->Count();
  }
  return g;
}

// Writes the name it builds into Caption, which is why it is not const. A default caption on the
// third section becomes "S.3" and stays so if the section is later moved.
std::string TDSPipeSection::ZQName() {
  const int i = Index();
  if (Caption.empty())
    Caption = "S." + std::to_string(i);
  else
    ReplaceAll(Caption, base::LocalisedStrings(181270), "S." + std::to_string(i + 1));
  return (fOwner ? fOwner->ZQName() : std::string()) + "_" + Caption;
}

void TDSPipeSection::Assign(const TDSPipeSection& s, bool aInitOwnerSection) {
  Caption = s.Caption;
  Description = s.Description;
  // May raise the blade diameter from the old OD of this section; copying the geometries further
  // down puts the source's values back, so that copy must come later.
  SetSectionType(s.fSectionType);
  OD = s.OD;
  ID = s.ID;
  Length = s.Length;
  SetMaterialCaption(s.fMaterialCaption);
  fAutoLinearMass = s.fAutoLinearMass;
  fAutoAxialStiffness = s.fAutoAxialStiffness;
  fAutoBendingStiffness = s.fAutoBendingStiffness;
  fAutoTorsionStiffness = s.fAutoTorsionStiffness;
  fUserDefLinearMass = s.fUserDefLinearMass;
  fUserDefAxialStiffness = s.fUserDefAxialStiffness;
  fUserDefBendingStiffness = s.fUserDefBendingStiffness;
  fUserDefTorsionStiffness = s.fUserDefTorsionStiffness;
  MaxAllowableTorque = s.MaxAllowableTorque;
  MaxAllowableForce = s.MaxAllowableForce;
  fBladeGeometry->Assign(*s.fBladeGeometry);
  fReamerGeometry->Assign(*s.fReamerGeometry);
  fUpperJoint->Assign(*s.fUpperJoint);
  // The joint has to refer to this section and not to the one it was copied from.
  fUpperJoint->SetLowerSection(this);
  // Keeps a plain pointer to the source, which must outlive this section or be unlinked;
  // GetContactRadii takes its length from there. With false an earlier link is left in place.
  if (aInitOwnerSection) ZQSubs_OwnerSection = const_cast<TDSPipeSection*>(&s);
}

namespace {
// A given value counts only while its automatic flag is off: with the flag
// on, nothing reads it, clearing the flag first replaces it by the value in
// force, and the file holds the computed value in its place.
bool SameGiven(bool aAuto, double a, double b) { return aAuto || a == b; }
}  // namespace

// Compares floating-point values exactly, and leaves out the owner and the link to a source
// section. SameGiven needs the flags of one side only, because the flags have already been found
// equal.
bool TDSPipeSection::EqualTo(const TDSPipeSection& s) const {
  return Caption == s.Caption && Description == s.Description && fSectionType == s.fSectionType && OD == s.OD &&
         ID == s.ID && Length == s.Length && fMaterialCaption == s.fMaterialCaption &&
         fAutoLinearMass == s.fAutoLinearMass && fAutoAxialStiffness == s.fAutoAxialStiffness &&
         fAutoBendingStiffness == s.fAutoBendingStiffness && fAutoTorsionStiffness == s.fAutoTorsionStiffness &&
         SameGiven(fAutoLinearMass, fUserDefLinearMass, s.fUserDefLinearMass) &&
         SameGiven(fAutoAxialStiffness, fUserDefAxialStiffness, s.fUserDefAxialStiffness) &&
         SameGiven(fAutoBendingStiffness, fUserDefBendingStiffness, s.fUserDefBendingStiffness) &&
         SameGiven(fAutoTorsionStiffness, fUserDefTorsionStiffness, s.fUserDefTorsionStiffness) &&
         MaxAllowableTorque == s.MaxAllowableTorque &&
         MaxAllowableForce == s.MaxAllowableForce && fUpperJoint->EqualTo(*s.fUpperJoint) &&
         fBladeGeometry->EqualTo(*s.fBladeGeometry) && fReamerGeometry->EqualTo(*s.fReamerGeometry);
}

std::string TDSPipeSection::SectionTypeString() const {
  switch (fSectionType) {
    case pstBlade: return base::LocalisedStrings(181220);
    case pstReamer: return base::LocalisedStrings(183726);
    case pstProfiled: return base::LocalisedStrings(181221);
    default: return base::LocalisedStrings(181219);
  }
}

// Fixed words for the file, unlike SectionTypeString, whose texts depend on the language.
std::string TDSPipeSection::SectionTypeStringForXML() const {
  switch (fSectionType) {
    case pstBlade: return "Blade";
    case pstReamer: return "Reamer";
    case pstProfiled: return "Profiled";
    default: return "Uniform";
  }
}

// Inverse of SectionTypeStringForXML. Case matters here, and an unknown word gives a uniform
// section.
TDSPipeSectionType TDSPipeSection::GetSectionTypeByString(const std::string& aString) {
  if (aString == "Blade") return pstBlade;
  if (aString == "Reamer") return pstReamer;
  if (aString == "Profiled") return pstProfiled;
  return pstUniform;
}

TXMLNode TDSPipeSection::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const {
  TXMLNode n = aRoot.AppendChild(aDoc.CreateElement("Section"));
  AddXMLString(aDoc, n, "Caption", Caption);
  AddXMLString(aDoc, n, "Description", Description);
  AddXMLString(aDoc, n, "SectionType", SectionTypeStringForXML());
  AddXMLExactFloat(aDoc, n, "OD", OD);
  AddXMLExactFloat(aDoc, n, "ID", ID);
  AddXMLExactFloat(aDoc, n, "Length", Length);
  AddXMLString(aDoc, n, "Material", fMaterialCaption);
  AddXMLBoolean(aDoc, n, "AutoLinearMass", fAutoLinearMass);
  AddXMLBoolean(aDoc, n, "AutoAxialStiffness", fAutoAxialStiffness);
  AddXMLBoolean(aDoc, n, "AutoBendingStiffness", fAutoBendingStiffness);
  AddXMLBoolean(aDoc, n, "AutoTorsionStiffness", fAutoTorsionStiffness);
  // This value and the three stiffnesses are written as in force, so a reader of the file gets
  // usable numbers even where they are automatic.
  AddXMLExactFloat(aDoc, n, "LinearMass", LinearMass());
  AddXMLExactFloat(aDoc, n, "LinearAxialStiffness", LinearAxialStiffness());
  AddXMLExactFloat(aDoc, n, "LinearBendingStiffness", LinearBendingStiffness());
  AddXMLExactFloat(aDoc, n, "LinearTorsionStiffness", LinearTorsionStiffness());
  AddXMLExactFloat(aDoc, n, "MaxAllowableTorque", MaxAllowableTorque);
  AddXMLExactFloat(aDoc, n, "MaxAllowableForce", MaxAllowableForce);
  fUpperJoint->AddToXML(aDoc, n);
  fBladeGeometry->AddToXML(aDoc, n);
  // The blade geometry is written for all section types, the reamer geometry only for a reamer,
  // and loading follows the same rule.
  if (fSectionType == pstReamer) fReamerGeometry->AddToXML(aDoc, n);
  return n;
}

void TDSPipeSection::LoadFromXMLNode(TXMLNode aRoot) {
  if (!aRoot || !AnsiSameText(aRoot.NodeName(), "Section")) return;
  ReadXMLString(Caption, aRoot, "Caption");
  ReadXMLString(Description, aRoot, "Description");
  std::string s;
  // Sets the type before OD is read, so any raise of the blade diameter rests on the old OD; the
  // geometry elements read at the end supply the stored diameter. The type also decides whether
  // the reamer element is read.
  if (ReadXMLString(s, aRoot, "SectionType")) SetSectionType(GetSectionTypeByString(s));
  ReadXMLFloat(OD, aRoot, "OD");
  ReadXMLFloat(ID, aRoot, "ID");
  ReadXMLFloat(Length, aRoot, "Length");
  if (ReadXMLString(s, aRoot, "Material")) SetMaterialCaption(s);
  ReadXMLBoolean(fAutoLinearMass, aRoot, "AutoLinearMass");
  ReadXMLBoolean(fAutoAxialStiffness, aRoot, "AutoAxialStiffness");
  ReadXMLBoolean(fAutoBendingStiffness, aRoot, "AutoBendingStiffness");
  ReadXMLBoolean(fAutoTorsionStiffness, aRoot, "AutoTorsionStiffness");
  // Goes straight to the stored fields, past the setters, which would replace the values read by
  // computed ones.
  ReadXMLFloat(fUserDefLinearMass, aRoot, "LinearMass");
  ReadXMLFloat(fUserDefAxialStiffness, aRoot, "LinearAxialStiffness");
  ReadXMLFloat(fUserDefBendingStiffness, aRoot, "LinearBendingStiffness");
  ReadXMLFloat(fUserDefTorsionStiffness, aRoot, "LinearTorsionStiffness");
  ReadXMLFloat(MaxAllowableTorque, aRoot, "MaxAllowableTorque");
  ReadXMLFloat(MaxAllowableForce, aRoot, "MaxAllowableForce");
  if (TXMLNode j = aRoot.SelectNode("UpperJoint")) fUpperJoint->LoadFromXML(j);
  if (TXMLNode b = aRoot.SelectNode("BladeGeometry")) fBladeGeometry->LoadFromXML(b);
  if (fSectionType == pstReamer)
    if (TXMLNode r = aRoot.SelectNode("ReamerGeometry")) fReamerGeometry->LoadFromXML(r);
}

// Runs all checks instead of stopping at the first failure, so one section can add several
// messages; the result is false if there was any.
bool TDSPipeSection::DescriptionIsCorrect(std::vector<std::string>&, std::vector<std::string>& aErrors,
                                          bool) const {
  const std::string prefix = FullName() + " [" + IndexString() + "] : ";
  bool ok = true;
  auto fail = [&](int msg) {
    aErrors.push_back(prefix + " " + base::LocalisedStrings(msg));
    ok = false;
  };
  if (!Material()) fail(181057);
  if (Length == 0) fail(181058);
  if (OD == 0) fail(181059);
  // With both diameters at 0 this is reported as well as the missing OD.
  if (ID >= OD) fail(181060);
  // Catches a given mass of 0 as well as an automatic one that lacks a material, length or ring
  // area.
  if (Mass() == 0) fail(180088);
  // The blades must stand out beyond the body; equal diameters count as an error.
  if (fSectionType == pstBlade && OD >= fBladeGeometry->MaxDiameter) fail(181061);
  if (fSectionType == pstReamer && OD >= fReamerGeometry->MaxDiameter) fail(181061);
  return ok;
}

}  // namespace zq::modules::drillstring
