/*
 * Answers most questions about a part by walking its pipe list and combining what each pipe
 * reports: sums for mass and inertia, the largest value for stiffness, all-or-any tests for flags.
 * Length, joints and the profile outline come from pipe 0, the shaft, alone, so those calls rely
 * on that pipe being there. Most results describe one unit; the quantity enters through the Total
 * functions, the buoyed weight and the profile. The drill string and the category are plain back
 * pointers that may be null, and the functions on a part's place then return neutral values.
 * Pictures are looked up in one shared list, which has to be installed before image indexes are
 * loaded.
 */
#include "modules/drillstring/string/Part.h"

#include <algorithm>
#include <cmath>

#include "base/LocalisedStrings.h"
#include "modules/drillstring/string/Drillstring.h"

namespace zq::modules::drillstring {

// The pipe list, links, tool joints and hydraulic data are all constructed with a pointer to this
// part. Contents therefore move between parts through Assign, and the copy operations are deleted.
TDSPart::TDSPart(bool /*aGenerateImages*/) {
  fCaption = base::LocalisedStrings(181218);
  SetQuantity(1);
  fPipes.NewPipe();
  LowerToolJoint = std::make_unique<TDSLowerToolJoint>(this);
  UpperToolJoint = std::make_unique<TDSUpperToolJoint>(this);
}

// Overwrites this part's contents in place; the tool joint objects stay the same ones, so pointers
// to them remain valid. Both parts must have their tool joints, which the constructor guarantees.
void TDSPart::Assign(const TDSPart& aSource, bool aInitOwnerSections, bool aLoadImages) {
  fPipes.Assign(aSource.fPipes, aInitOwnerSections);
  Links.Assign(aSource.Links);
  LowerToolJoint->Assign(*aSource.LowerToolJoint);
  UpperToolJoint->Assign(*aSource.UpperToolJoint);
  SetQuantity(aSource.fQuantity);
  fCaption = aSource.fCaption;
  Description = aSource.Description;
  FileName = aSource.FileName;
  SectionOrder = aSource.SectionOrder;
  SingularImageFileName = aSource.SingularImageFileName;
  PluralImageFileName = aSource.PluralImageFileName;
  SingularImageFileName_H = aSource.SingularImageFileName_H;
  PluralImageFileName_H = aSource.PluralImageFileName_H;
  MaxAllowableForce = aSource.MaxAllowableForce;
  MaxAllowableTorque = aSource.MaxAllowableTorque;
  MaxAllowableAxialGForce = aSource.MaxAllowableAxialGForce;
  MaxAllowableLateralGForce = aSource.MaxAllowableLateralGForce;
  UseLocalFrictionCoefficient = aSource.UseLocalFrictionCoefficient;
  LocalFrictionCoefficient = aSource.LocalFrictionCoefficient;
  fAutoCalculateLinearMass = aSource.fAutoCalculateLinearMass;
  // Has to follow the copying of the four file names, because the lookup uses them. Without the
  // flag this part keeps the image indexes it had before.
  if (aLoadImages) LoadSchemeImages();
  HydParameters.Assign(aSource.HydParameters);
}

// Compares the cheap scalar settings first and descends into pipes, links, joints and hydraulic
// data only when those agree. The force, torque and G limits must match exactly.
bool TDSPart::EqualTo(const TDSPart& aSource) const {
  const TDSPart& s = aSource;
  if (fCaption != s.fCaption || fQuantity != s.fQuantity || Description != s.Description ||
      SingularImageFileName != s.SingularImageFileName || PluralImageFileName != s.PluralImageFileName ||
      SingularImageFileName_H != s.SingularImageFileName_H || PluralImageFileName_H != s.PluralImageFileName_H)
    return false;
  if (SectionOrder != s.SectionOrder || fAutoCalculateLinearMass != s.fAutoCalculateLinearMass) return false;
  if (MaxAllowableForce != s.MaxAllowableForce || MaxAllowableTorque != s.MaxAllowableTorque ||
      MaxAllowableAxialGForce != s.MaxAllowableAxialGForce || MaxAllowableLateralGForce != s.MaxAllowableLateralGForce)
    return false;
  if (UseLocalFrictionCoefficient != s.UseLocalFrictionCoefficient) return false;
  // The coefficient counts only while it is in use: two parts with the flag off are equal even if
  // one stores 0.2 and the other 0.3.
  if (UseLocalFrictionCoefficient) {
    // The tolerance is relative above 1 and has a floor of 1e-15 below it. For 0.2 the relative
    // part would be 2e-16, so 1e-15 applies.
    const double tol = std::max(1e-15, 1e-15 * std::max(std::abs(LocalFrictionCoefficient), std::abs(s.LocalFrictionCoefficient)));
    if (std::abs(LocalFrictionCoefficient - s.LocalFrictionCoefficient) > tol) return false;
  }
  return fPipes.EqualTo(s.fPipes) && Links.EqualTo(s.Links) && LowerToolJoint->EqualTo(*s.LowerToolJoint) &&
         UpperToolJoint->EqualTo(*s.UpperToolJoint) && HydParameters.EqualTo(s.HydParameters);
}

namespace {
// One list for all parts, held as a borrowed pointer; nothing here deletes it.
IDSPartImages* SharedImages = nullptr;
}

// Returns the previous list so that a caller can put it back later. The caller keeps ownership and
// must install another list or null before destroying the current one, since every picture lookup
// goes through this pointer.
IDSPartImages* SetDSPartImages(IDSPartImages* aImages) {
  IDSPartImages* old = SharedImages;
  SharedImages = aImages;
  return old;
}

IDSPartImages* DSPartImages() { return SharedImages; }

// Without an installed list the indexes stay unchanged. Call it again after changing a file name
// or installing a different list, as the indexes are not refreshed by themselves.
void TDSPart::LoadSchemeImages() {
  IDSPartImages* list = DSPartImages();
  if (!list) return;
  SingularImage_Index = list->GetIndexByFilename(SingularImageFileName);
  PluralImage_Index = list->GetIndexByFilename(PluralImageFileName);
  SingularImage_H_Index = list->GetIndexByFilename(SingularImageFileName_H);
  PluralImage_H_Index = list->GetIndexByFilename(PluralImageFileName_H);
}

namespace {
const ui::TBitmap* PictureOf(int aIndex) {
  const IDSPartImages* list = DSPartImages();
  return list ? list->PictureAt(aIndex) : nullptr;
}
}  // namespace

const ui::TBitmap* TDSPart::SingularImage() const { return PictureOf(SingularImage_Index); }
const ui::TBitmap* TDSPart::PluralImage() const { return PictureOf(PluralImage_Index); }
const ui::TBitmap* TDSPart::SingularImage_H() const { return PictureOf(SingularImage_H_Index); }
const ui::TBitmap* TDSPart::PluralImage_H() const { return PictureOf(PluralImage_H_Index); }

// Builds a name from the caption by dropping "#" and turning "&", blanks and double quotes into
// "_". "Collar #2 & sub" becomes "Collar_2___sub". Other characters pass through, and different
// captions can give the same name.
std::string TDSPart::ZQName() const {
  std::string r;
  for (char c : fCaption) {
    if (c == '#') continue;
    r += (c == '&' || c == ' ' || c == '"') ? '_' : c;
  }
  return r;
}

// Only the shaft counts: pipes beside or around it do not lengthen the part.
double TDSPart::PartLength() const { return Shaft()->PipeLength(); }

int TDSPart::SectionCount() const {
  int n = 0;
  for (int i = 0; i < fPipes.Count(); ++i) n += fPipes[i]->Count();
  return n;
}

// The upper end belongs to the last section, because sections are stacked upwards from index 0.
// Null for a shaft without sections.
TDSAJoint* TDSPart::UpperJoint() const {
  TDSPipe* s = Shaft();
  return s->Count() == 0 ? nullptr : &s->GetSection(s->Count() - 1)->UpperJoint();
}

void TDSPart::SetAutoCalculateLinearMass(bool Value) {
  fAutoCalculateLinearMass = Value;
  fPipes.SetAutoCalculateLinearMass(Value);
}

double TDSPart::PartMass() const {
  double m = 0;
  for (int i = 0; i < fPipes.Count(); ++i) m += fPipes[i]->Mass();
  return m;
}

double TDSPart::PartAxialInertiaMoment() const {
  double j = 0;
  for (int i = 0; i < fPipes.Count(); ++i) j += fPipes[i]->Jp();
  return j;
}

// Overall extent of the part. A side pipe that starts 8 m up and is 5 m long reaches 13 m, which
// wins over a total length of 10 m.
double TDSPart::GabariteLength() const {
  double r = TotalLength();
  for (int i = 0; i < fPipes.Count(); ++i) r = std::max(r, fPipes[i]->Alignment + fPipes[i]->PipeLength());
  return r;
}

// Testing the total length also protects the division: the quantity is at least 1, so a positive
// total means a positive unit length.
double TDSPart::AverageWeight() const { return TotalLength() > 0 ? PartMass() / PartLength() : 0; }

double TDSPart::Mass() const {
  double m = 0;
  for (int i = 0; i < fPipes.Count(); ++i)
    if (fPipes[i]->ModelType() != pmtZQ_FSS) m += fPipes[i]->Mass();
  return m;
}

// Weights each section's linear mass by its length and divides by the shaft length. Sections of 2
// m at 100 kg/m and 8 m at 50 kg/m on a 10 m shaft give 600 / 10 = 60 kg/m. Side pipes add mass
// but no length.
double TDSPart::LinearMass() const {
  if (!(TotalLength() > 0)) return 0;
  double m = 0;
  for (int i = 0; i < fPipes.Count(); ++i) {
    const TDSPipe* p = fPipes[i];
    if (p->ModelType() == pmtZQ_FSS) continue;
    for (int k = 0; k < p->Count(); ++k) m += p->GetSection(k)->LinearMass() * p->GetSection(k)->Length;
  }
  return m / PartLength();
}

// Shares the mass M of one unit among the sections whose linear mass is not automatic. With M =
// 1000 kg, an automatic section of 400 kg and two others of 0.01 and 0.03 m3, 600 kg remain and
// the two get 150 and 450 kg.
void TDSPart::SpreadMass(double M, bool aLinear) {
  double V = 0;
  for (int i = 0; i < fPipes.Count(); ++i)
    for (int k = 0; k < fPipes[i]->Count(); ++k) {
      const TDSPipeSection* s = fPipes[i]->GetSection(k);
      if (s->AutoLinearMass())
        M -= s->Mass();
      else
        V += s->Volume();
    }
  // Without volume there is no share to give: the sections keep their values.
  if (!(V > 0)) return;
  // A second pass is needed because each share depends on the final M and V, known only after all
  // sections of all pipes have been visited.
  for (int i = 0; i < fPipes.Count(); ++i)
    for (int k = 0; k < fPipes[i]->Count(); ++k) {
      TDSPipeSection* s = fPipes[i]->GetSection(k);
      if (s->AutoLinearMass()) continue;
      if (aLinear) {
        // The share is a mass, so it is divided by the length: 150 kg on 3 m is stored as 50 kg/m.
        // A section of zero length is skipped to avoid dividing by zero.
        if (s->Length != 0) s->SetLinearMass(M * s->Volume() / V / s->Length);
      } else {
        s->SetMass(M * s->Volume() / V);
      }
    }
}

void TDSPart::SetMass(double Value) { SpreadMass(Value, false); }

// Turns the linear mass into the mass of one unit first, using the same shaft length that
// LinearMass divides by.
void TDSPart::SetLinearMass(double Value) { SpreadMass(Value * PartLength(), true); }

double TDSPart::AutoCalcMass() const {
  double m = 0;
  for (int i = 0; i < fPipes.Count(); ++i) m += fPipes[i]->AutoCalcMass();
  return m;
}

namespace {
// Takes the TDSPipe getter as a member pointer, so the three stiffness functions share one loop.
// Pipes of other model types are ignored; without a flexible pipe the result is 0.
double LargestFlexible(const TDSPipeList& Pipes, double (TDSPipe::*Value)() const) {
  double r = 0;
  for (int i = 0; i < Pipes.Count(); ++i)
    if (Pipes[i]->ModelType() == pmtFlexible) r = std::max(r, (Pipes[i]->*Value)());
  return r;
}
}  // namespace

double TDSPart::LinearAxialStiffness() const { return LargestFlexible(fPipes, &TDSPipe::LinearAxialStiffness); }
double TDSPart::LinearBendingStiffness() const { return LargestFlexible(fPipes, &TDSPipe::LinearBendingStiffness); }
double TDSPart::LinearTorsionStiffness() const { return LargestFlexible(fPipes, &TDSPipe::LinearTorsionStiffness); }

int TDSPart::SeriesCount() const {
  int n = 0;
  for (int i = 0; i < fPipes.Count(); ++i) n += fPipes[i]->SeriesCount();
  return n;
}

// Unlike PartMass and Mass, this already covers all units, so callers must not multiply by the
// quantity again.
double TDSPart::GetBoyancedWeight(double aFluidDensity) const {
  double w = 0;
  for (int i = 0; i < fPipes.Count(); ++i) w += fPipes[i]->GetBoyancedWeight(aFluidDensity);
  return w * fQuantity;
}

// A part with any pipe beside the shaft is never a drill pipe. The four diameter functions below
// depend on this test before they read shaft sections 0 and 1.
bool TDSPart::IsDrillPipe() const { return fPipes.Count() == 1 && fPipes[0]->IsDrillPipe(); }

double TDSPart::ConnectionOD() const { return IsDrillPipe() ? GetShaftSection(0)->OD : 0; }
double TDSPart::ConnectionID() const { return IsDrillPipe() ? GetShaftSection(0)->ID : 0; }
double TDSPart::PipeBodyOD() const { return IsDrillPipe() ? GetShaftSection(1)->OD : 0; }
double TDSPart::PipeBodyID() const { return IsDrillPipe() ? GetShaftSection(1)->ID : 0; }

// Adds up lengths from section 0 until they reach the given position. With sections of 1 m and 9
// m, 1.0 still gives the first, 1.5 the second and 10.5 null. A boundary belongs to the lower
// section.
TDSPipeSection* TDSPart::GetSectionByLocalLength(double aLocalLength) const {
  const TDSPipe* s = Shaft();
  double top = 0;
  for (int k = 0; k < s->Count(); ++k) {
    top += s->GetSection(k)->Length;
    if (top >= aLocalLength) return s->GetSection(k);
  }
  return nullptr;
}

// Indexes out of range are ignored without a message.
void TDSPart::DeleteSection(int aSectionIndex, int aPipeIndex) {
  if (aPipeIndex < 0 || aPipeIndex >= fPipes.Count()) return;
  TDSPipe* p = fPipes[aPipeIndex];
  if (aSectionIndex < 0 || aSectionIndex >= p->Count()) return;
  p->DeleteSection(aSectionIndex);
}

// Gives a caption only when all pipes agree on it; an empty result can mean mixed materials as
// well as no pipes.
std::string TDSPart::MaterialCaption() const {
  if (fPipes.Count() == 0) return {};
  const TDSPipe* s = Shaft();
  const std::string ref = s->ModelType() == pmtZQ_FSS ? std::string() : s->MaterialCaption();
  for (int i = 1; i < fPipes.Count(); ++i)
    if (fPipes[i]->MaterialCaption() != ref) return {};
  return ref;
}

void TDSPart::SetMaterialCaption(const std::string& Value) {
  for (int i = 0; i < fPipes.Count(); ++i) fPipes[i]->SetMaterialCaption(Value);
}

bool TDSPart::HasAnotherMaterials(const std::string& aMaterialCaption) const {
  for (int i = 0; i < fPipes.Count(); ++i)
    if (fPipes[i]->HasAnotherMaterials(aMaterialCaption)) return true;
  return false;
}

bool TDSPart::UpdateMaterial(const std::string& aNewMaterialCaption) {
  bool changed = false;
  // The call stands before "||" on purpose: the other way round, short-circuiting would leave the
  // pipes after the first changed one without the update.
  for (int i = 0; i < fPipes.Count(); ++i) changed = fPipes[i]->UpdateMaterial(aNewMaterialCaption) || changed;
  return changed;
}

void TDSPart::AppendUsedMaterialCaptionList(std::vector<std::string>& aStringList) const {
  for (int i = 0; i < fPipes.Count(); ++i) fPipes[i]->AppendUsedMaterialCaptionList(aStringList);
}

std::string TDSPart::GetModelTypeString() const {
  std::string r;
  for (int i = 0; i < fPipes.Count(); ++i) {
    const std::string c = fPipes[i]->GetModelTypeString();
    // Skips a type whose text already occurs in the result, so two pipes of the same type are
    // named once.
    if (r.find(c) != std::string::npos) continue;
    if (!r.empty()) r += "+";
    r += c;
  }
  return r.empty() ? base::LocalisedStrings(722) : r;
}

// Puts "_H" before the extension: "pics/pipe.png" becomes "pics/pipe_H.png", and "pipe" becomes
// "pipe_H".
std::string TDSPart::GetPictureNameWith_H(const std::string& aString) {
  if (aString.empty()) return {};
  const size_t slash = aString.find_last_of("/\\");
  const size_t dot = aString.rfind('.');
  std::string base = aString;
  // A dot counts as the start of an extension only after the last slash, so the dot in
  // "set.1/pipe" is left alone.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    const std::string ext = aString.substr(dot);
    const size_t at = base.find(ext);
    base.erase(at, ext.size());
  }
  std::string r = aString;
  const size_t at = r.find(base);
  if (at != std::string::npos) r.replace(at, base.size(), base + "_H");
  return r;
}

void TDSPart::AddToDSProfile(TDSProfile* aDSProfile, bool /*aAllUnits*/) const {
  if (!aDSProfile || Shaft()->Count() == 0) return;
  // Units are appended one after another, so the profile receives the shaft's sections once per
  // unit.
  for (int u = 0; u < fQuantity; ++u) AddUnitToDSProfile(*aDSProfile);
}

void TDSPart::AddUnitToDSProfile(TDSProfile& aDSProfile) const {
  const TDSPipe* s = Shaft();
  for (int k = 0; k < s->Count(); ++k) {
    const TDSPipeSection* c = s->GetSection(k);
    const float id = float(c->ID), od = float(c->OD), len = float(c->Length);
    switch (c->SectionType()) {
      case pstUniform: aDSProfile.AddUniformSection(id, od, len); break;
      case pstBlade: aDSProfile.AddBladeSection(id, od, float(c->CD()), len, &c->BladeGeometry()); break;
      // A reamer with its blades not activated contributes a plain cylinder of its outer diameter.
      case pstReamer:
        if (c->ReamerGeometry().BladesActivated)
          aDSProfile.AddBladeSection(id, od, float(c->CD()), len, &c->ReamerGeometry());
        else
          aDSProfile.AddUniformSection(id, od, len);
        break;
      default: break;
    }
  }
}

bool TDSPart::DescriptionIsCorrect(std::vector<std::string>& aWarnings, std::vector<std::string>& aErrors,
                                   const std::string& /*aMessagePrefix*/, bool aIgnoreAutoPars) const {
  if (fPipes.Count() == 0) {
    aErrors.push_back(base::LocalisedStrings(181064));
    return false;
  }
  bool ok = true;
  // The check runs before "&& ok", so every pipe and link is examined and the lists collect all
  // messages, not just those of the first failure.
  for (int i = 0; i < fPipes.Count(); ++i) ok = fPipes[i]->DescriptionIsCorrect(aWarnings, aErrors, aIgnoreAutoPars) && ok;
  for (int i = 0; i < Links.Count(); ++i) ok = Links.GetLink(i)->DescriptionIsCorrect(aWarnings, aErrors, aIgnoreAutoPars) && ok;
  // Pipes beside the shaft are held only through links.
  if (fPipes.Count() > 1 && Links.Count() == 0) {
    aErrors.push_back(base::LocalisedStrings(181065));
    return false;
  }
  return ok;
}

// --- Place in the drill string or the database ---

int TDSPart::Index() const { return fDS ? fDS->PartIndex(this) : -1; }

std::string TDSPart::IndexString() const { return fDS ? std::to_string(Index() + 1) : std::string(); }

// Asks for the length up to the part directly below. The lowest part passes -1, so GetLength has
// to accept that index.
double TDSPart::DistanceFromBit() const { return fDS ? fDS->GetLength(Index() - 1) : 0.0; }

int TDSPart::DrillstringPartCount() const { return fDS ? fDS->Count() : 0; }

IDSPart* TDSPart::DrillstringPart(int aIndex) const {
  return fDS && aIndex >= 0 && aIndex < fDS->Count() ? fDS->Parts(aIndex) : nullptr;
}

int TDSPart::FirstUnitIndex() const { return fDS ? fDS->FirstPartUnitIndex(this) : -1; }

std::string TDSPart::GetLocationInDatabaseString() const {
  return fCategory ? fCategory->GetLocationString() + " \\ " + fCaption : fCaption;
}

// Without a drill string Index is -1, the loop does not run, fDS is not touched and the result is
// 1. With parts below holding 2 and 6 series in total, this part starts at 9.
int TDSPart::StartSerieIndex() const {
  int r = 1;
  const int own = Index();
  for (int i = 0; i < own; ++i) r += fDS->Parts(i)->SeriesTotalCount();
  return r;
}

int TDSPart::LastSerieIndex() const {
  const int start = StartSerieIndex();
  return Shaft()->Count() > 0 ? start + SeriesTotalCount() : start;
}

// --- Flags and computations over the pipes ---

bool TDSPart::ExpandedNode() const {
  for (int i = 0; i < fPipes.Count(); ++i)
    if (fPipes[i]->ExpandedNode) return true;
  return false;
}

// Sets every pipe, while the getter is true as soon as one pipe is expanded. Writing back a value
// that was read can therefore expand further pipes.
void TDSPart::SetExpandedNode(bool Value) {
  for (int i = 0; i < fPipes.Count(); ++i) fPipes[i]->ExpandedNode = Value;
}

namespace {
// Mixed flags read as false, so false does not mean that the flag is off everywhere.
bool AllPipes(const TDSPipeList& aPipes, bool (TDSPipe::*Flag)() const) {
  for (int i = 0; i < aPipes.Count(); ++i)
    if (!(aPipes[i]->*Flag)()) return false;
  return true;
}
void EveryPipe(const TDSPipeList& aPipes, void (TDSPipe::*Set)(bool), bool Value) {
  for (int i = 0; i < aPipes.Count(); ++i) (aPipes[i]->*Set)(Value);
}
// Runs the computation on every pipe even after one has reported a change; the call must stay in
// front of "||" for that.
bool AnyPipeChanges(const TDSPipeList& aPipes, bool (TDSPipe::*Compute)()) {
  bool changed = false;
  for (int i = 0; i < aPipes.Count(); ++i) changed = (aPipes[i]->*Compute)() || changed;
  return changed;
}
}  // namespace

bool TDSPart::AutoLinearMass() const { return AllPipes(fPipes, &TDSPipe::AutoLinearMass); }
bool TDSPart::AutoAxialStiffness() const { return AllPipes(fPipes, &TDSPipe::AutoAxialStiffness); }
bool TDSPart::AutoBendingStiffness() const { return AllPipes(fPipes, &TDSPipe::AutoBendingStiffness); }
bool TDSPart::AutoTorsionStiffness() const { return AllPipes(fPipes, &TDSPipe::AutoTorsionStiffness); }
void TDSPart::SetAutoLinearMass(bool Value) { EveryPipe(fPipes, &TDSPipe::SetAutoLinearMass, Value); }
void TDSPart::SetAutoAxialStiffness(bool Value) { EveryPipe(fPipes, &TDSPipe::SetAutoAxialStiffness, Value); }
void TDSPart::SetAutoBendingStiffness(bool Value) { EveryPipe(fPipes, &TDSPipe::SetAutoBendingStiffness, Value); }
void TDSPart::SetAutoTorsionStiffness(bool Value) { EveryPipe(fPipes, &TDSPipe::SetAutoTorsionStiffness, Value); }
bool TDSPart::ComputeLinearMass() { return AnyPipeChanges(fPipes, &TDSPipe::ComputeLinearMass); }
bool TDSPart::ComputeAxialStiffness() { return AnyPipeChanges(fPipes, &TDSPipe::ComputeAxialStiffness); }
bool TDSPart::ComputeBendingStiffness() { return AnyPipeChanges(fPipes, &TDSPipe::ComputeBendingStiffness); }
bool TDSPart::ComputeTorsionStiffness() { return AnyPipeChanges(fPipes, &TDSPipe::ComputeTorsionStiffness); }

}  // namespace zq::modules::drillstring
