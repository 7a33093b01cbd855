/*
 * Keeps a pipe as an ordered, owned run of sections, and the pipes of a part as an ordered, owned
 * list. Lengths, masses, stiffnesses and diameters are worked out from the sections on each call,
 * while the setters for the whole pipe pass their value down to the sections. Sections run from
 * the bit end upwards, and a pipe's number, default colour and fallback caption come from its
 * place in the owning list. Pointers handed out stay valid when a list grows but end when their
 * section or pipe is deleted, replaced, reloaded or assigned over.
 */
#include "modules/drillstring/string/Pipe.h"

#include <algorithm>
#include <cmath>

#include "base/LocalisedStrings.h"
#include "modules/drillstring/DSAOptions.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::drillstring {

namespace {

// Shared by the checked accessors of both classes. It does not return, so the code after a failed
// range test is never reached.
[[noreturn]] void IndexError(int Index) {
  throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

// Equality within the larger of 1e-12 and 1e-12 times the smaller magnitude.
bool NearlyEqual(double a, double b) {
  // Near 100 the tolerance is 1e-10, so 100 and 100.00000000005 count as equal. For magnitudes of
  // 1 and below the fixed 1e-12 applies, which keeps comparisons with 0 workable.
  const double tol = std::max(1e-12, 1e-12 * std::min(std::fabs(a), std::fabs(b)));
  return std::fabs(a - b) <= tol;
}

// The layout between the elements of an indented file (text of blanks only):
// the walks pass over it as a document that drops such text would.
bool IsLayout(TXMLNode Node) {
  // Only text nodes can be layout here. Any other node, a comment included, reaches the tag test
  // of the caller and ends its walk there.
  if (Node.NodeType() != ntText) return false;
  for (char c : Node.TextContent())
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

}  // namespace

// --- Pipe -----------------------------------------------------------------------

TDSPipe::TDSPipe(TDSPipeList* aOwner) : fOwner(aOwner) {
  // The pipe is not yet in its owner's list while it is being built, so Index gives -1 and no
  // palette colour is chosen here. NewPipe asks for the colour again once the pipe has its place.
  SetModelType(pmtFlexible);
  SetDefaultColor();
}

TDSPipe::~TDSPipe() = default;

// Throws EListError outside 0 to Count() - 1. The section remains the property of the pipe.
TDSPipeSection* TDSPipe::GetSection(int Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return fSections[size_t(Index)].get();
}

// The section that was at Index is destroyed, so pointers to it must not be used afterwards.
void TDSPipe::SetSection(int Index, std::unique_ptr<TDSPipeSection> Value) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  fSections[size_t(Index)] = std::move(Value);
}

// Appends a section and returns it, still owned by the pipe. The plain pointer is taken before the
// move, since the owning one is empty after it.
TDSPipeSection* TDSPipe::NewSection() {
  auto s = std::make_unique<TDSPipeSection>(this);
  TDSPipeSection* r = s.get();
  fSections.push_back(std::move(s));
  // The suffix is the count after the append: the third section gets "_3". It is not a unique key,
  // because after a deletion the same number is given out again.
  r->Caption += "_" + std::to_string(Count());
  return r;
}

// An index equal to Count() is allowed and appends. The section is made at the end and then moved,
// so its suffix tells the new count, not its place: inserted at 0 before two others it is still
// "_3".
TDSPipeSection* TDSPipe::InsertNewSection(int aIndex) {
  if (aIndex < 0 || aIndex > Count()) IndexError(aIndex);
  TDSPipeSection* s = NewSection();
  std::unique_ptr<TDSPipeSection> p = std::move(fSections.back());
  fSections.pop_back();
  fSections.insert(fSections.begin() + aIndex, std::move(p));
  return s;
}

void TDSPipe::DeleteSection(int aIndex) {
  if (aIndex < 0 || aIndex >= Count()) IndexError(aIndex);
  fSections.erase(fSections.begin() + aIndex);
}

// Compares addresses, not contents, and gives -1 for a section of another pipe.
int TDSPipe::SectionIndex(const TDSPipeSection* aSection) const {
  for (int i = 0; i < Count(); ++i)
    if (fSections[size_t(i)].get() == aSection) return i;
  return -1;
}

// Searches the owner's list on each call, so it follows insertions and deletions. It gives -1
// without an owner or as long as the pipe is not in the list.
int TDSPipe::Index() const { return fOwner ? fOwner->IndexOf(this) : -1; }

IDSPart* TDSPipe::Part() const { return fOwner ? fOwner->Owner() : nullptr; }

// A caption set by the user wins. Otherwise the first pipe has a text of its own and the later
// ones a numbered text, where index 1 shows as 2.
std::string TDSPipe::Caption() const {
  if (!fCaption.empty()) return fCaption;
  const int i = Index();
  if (i == 0) return base::LocalisedStrings(181358);
  return base::LocalisedStrings(181353) + std::to_string(i + 1);
}

void TDSPipe::SetModelType(TDSPipeModelType Value) {
  fModelType = Value;
  if (Value != pmtZQ_FSS) return;
  fSections.clear();
  TDSPipeSection* s = NewSection();
  s->Caption = "ZQ_FSS_Model";
  s->Description = ZQ_FSS_FileName;
  SetDefaultColor();
}

// ZQ_FSS pipes share one fixed colour; the others take theirs by place in the list. From the
// seventh pipe on, or without a place, the current colour stays.
void TDSPipe::SetDefaultColor() {
  if (fModelType == pmtZQ_FSS) {
    fColor = 16777215;
    return;
  }
  static const uint32_t colours[] = {8421376, 128, 32896, 8388608, 8388736, 65535};
  const int i = Index();
  if (i >= 0 && i < 6) fColor = colours[i];
}

double TDSPipe::PipeLength() const {
  double l = 0;
  for (auto& s : fSections) l += s->Length;
  return l;
}

double TDSPipe::Mass() const {
  double m = 0;
  for (auto& s : fSections) m += s->Mass();
  return m;
}

// Mean of the sections' linear masses weighted by length. A section 9 long at 20 and one 1 long at
// 50 give 20 * 0.9 + 50 * 0.1 = 23. Zero length returns 0 to avoid the division.
double TDSPipe::LinearMass() const {
  const double L = PipeLength();
  if (L == 0) return 0;
  double r = 0;
  for (auto& s : fSections) r += s->LinearMass() * s->Length / L;
  return r;
}

// Treats the sections as springs in series: total length over the sum of length / stiffness.
// Lengths 1 and 3 with stiffnesses 2 and 6 give 4 / (0.5 + 0.5) = 4. One section without a
// positive stiffness makes the whole result 0.
double TDSPipe::EquivalentStiffness(double (TDSPipeSection::*Stiffness)() const) const {
  const double L = PipeLength();
  if (L == 0) return 0;
  double sum = 0;
  for (auto& s : fSections) {
    const double k = (s.get()->*Stiffness)();
    if (k <= 0) return 0;
    sum += s->Length / k;
  }
  return sum > 0 ? L / sum : 0;
}

double TDSPipe::LinearAxialStiffness() const { return EquivalentStiffness(&TDSPipeSection::LinearAxialStiffness); }
double TDSPipe::LinearBendingStiffness() const {
  return EquivalentStiffness(&TDSPipeSection::LinearBendingStiffness);
}
double TDSPipe::LinearTorsionStiffness() const {
  return EquivalentStiffness(&TDSPipeSection::LinearTorsionStiffness);
}

// Works in two passes over the sections. The first takes what the computed sections use up off 1 /
// Value and adds up the weights of the user-given ones; the second writes to the user-given
// sections only. Computed sections are never changed.
void TDSPipe::SpreadStiffness(double Value, bool (TDSPipeSection::*Auto)() const,
                              double (TDSPipeSection::*Stiffness)() const, void (TDSPipeSection::*Set)(double),
                              double (TDSPipeSection::*Weight)() const) {
  // The reciprocal below needs a positive value, so 0 and negative ones are ignored and the
  // sections stay as they are.
  if (Value <= 0) return;
  double a = 1 / Value, S = 0;
  for (auto& s : fSections) {
    if ((s.get()->*Auto)()) {
      const double k = (s.get()->*Stiffness)();
      if (k > 0) a -= 1 / k;
    } else {
      S += (s.get()->*Weight)();
    }
  }
  // Nothing to share, or the computed sections alone are already softer.
  if (S <= 0 || a <= 0) return;
  for (auto& s : fSections)
    if (!(s.get()->*Auto)()) {
      const double w = (s.get()->*Weight)();
      if (w > 0) (s.get()->*Set)(S / (a * w));
    }
}

void TDSPipe::SetLinearAxialStiffness(double Value) {
  SpreadStiffness(Value, &TDSPipeSection::AutoAxialStiffness, &TDSPipeSection::LinearAxialStiffness,
                  &TDSPipeSection::SetLinearAxialStiffness, &TDSPipeSection::Geom_CSArea);
}
void TDSPipe::SetLinearBendingStiffness(double Value) {
  SpreadStiffness(Value, &TDSPipeSection::AutoBendingStiffness, &TDSPipeSection::LinearBendingStiffness,
                  &TDSPipeSection::SetLinearBendingStiffness, &TDSPipeSection::Geom_InertiaMoment);
}
void TDSPipe::SetLinearTorsionStiffness(double Value) {
  SpreadStiffness(Value, &TDSPipeSection::AutoTorsionStiffness, &TDSPipeSection::LinearTorsionStiffness,
                  &TDSPipeSection::SetLinearTorsionStiffness, &TDSPipeSection::Geom_InertiaMoment);
}

// Turns the linear mass into a total, takes off the computed sections and shares the rest among
// the user-given ones by volume. With length 10 and Value 30 the total is 300; if computed
// sections hold 100, user-given volumes of 3 and 1 receive 150 and 50.
void TDSPipe::SetLinearMass(double Value) {
  double M = Value * PipeLength(), V = 0;
  for (auto& s : fSections) {
    if (s->AutoLinearMass())
      M -= s->Mass();
    else
      V += s->Volume();
  }
  if (V <= 0) return;  // the user-given sections hold no volume to share it
  // The share is a mass and is divided by the section's length to become a linear mass. A section
  // of zero length gets 0 instead of a division by zero.
  for (auto& s : fSections)
    if (!s->AutoLinearMass()) s->SetLinearMass(s->Length > 0 ? M * s->Volume() / V / s->Length : 0);
}

// Same sharing as in SetLinearMass, starting from the total mass. A pipe whose sections are all
// computed is left unchanged, so callers that must impose a mass first switch the automatic flag
// off.
void TDSPipe::SetMass(double Value) {
  double M = Value, V = 0;
  for (auto& s : fSections) {
    if (s->AutoLinearMass())
      M -= s->Mass();
    else
      V += s->Volume();
  }
  if (V <= 0) return;
  for (auto& s : fSections)
    if (!s->AutoLinearMass()) s->SetMass(M * s->Volume() / V);
}

double TDSPipe::AutoCalcMass() const {
  double m = 0;
  for (auto& s : fSections)
    if (s->AutoLinearMass()) m += s->Mass();
  return m;
}

namespace {
double SeriesOfComputed(const std::vector<std::unique_ptr<TDSPipeSection>>& aSections,
                        bool (TDSPipeSection::*Auto)() const, double (TDSPipeSection::*Stiffness)() const) {
  double sum = 0;
  for (auto& s : aSections)
    if ((s.get()->*Auto)()) {
      const double k = (s.get()->*Stiffness)();
      // Sections without a positive stiffness are passed over. If none is left, the result is 0.
      if (k > 0) sum += 1 / k;
    }
  return sum > 0 ? 1 / sum : 0;
}
}  // namespace

double TDSPipe::AutoCalcAxialStiff() const {
  return SeriesOfComputed(fSections, &TDSPipeSection::AutoAxialStiffness, &TDSPipeSection::LinearAxialStiffness);
}
double TDSPipe::AutoCalcBendStiff() const {
  return SeriesOfComputed(fSections, &TDSPipeSection::AutoBendingStiffness,
                          &TDSPipeSection::LinearBendingStiffness);
}
double TDSPipe::AutoCalcTorsionStiff() const {
  return SeriesOfComputed(fSections, &TDSPipeSection::AutoTorsionStiffness,
                          &TDSPipeSection::LinearTorsionStiffness);
}

// True only when every section is automatic, and also for a pipe without sections. The three
// stiffness flags below follow the same rule.
bool TDSPipe::AutoLinearMass() const {
  return std::all_of(fSections.begin(), fSections.end(), [](auto& s) { return s->AutoLinearMass(); });
}
bool TDSPipe::AutoAxialStiffness() const {
  return std::all_of(fSections.begin(), fSections.end(), [](auto& s) { return s->AutoAxialStiffness(); });
}
bool TDSPipe::AutoBendingStiffness() const {
  return std::all_of(fSections.begin(), fSections.end(), [](auto& s) { return s->AutoBendingStiffness(); });
}
bool TDSPipe::AutoTorsionStiffness() const {
  return std::all_of(fSections.begin(), fSections.end(), [](auto& s) { return s->AutoTorsionStiffness(); });
}
void TDSPipe::SetAutoLinearMass(bool Value) {
  for (auto& s : fSections) s->SetAutoLinearMass(Value);
}
void TDSPipe::SetAutoAxialStiffness(bool Value) {
  for (auto& s : fSections) s->SetAutoAxialStiffness(Value);
}
void TDSPipe::SetAutoBendingStiffness(bool Value) {
  for (auto& s : fSections) s->SetAutoBendingStiffness(Value);
}
void TDSPipe::SetAutoTorsionStiffness(bool Value) {
  for (auto& s : fSections) s->SetAutoTorsionStiffness(Value);
}

// Gives the caption shared by all sections, or an empty one when they differ or there are none.
std::string TDSPipe::MaterialCaption() const {
  if (fSections.empty()) return {};
  const std::string& c = fSections[0]->MaterialCaption();
  for (auto& s : fSections)
    if (s->MaterialCaption() != c) return {};
  return c;
}

void TDSPipe::SetMaterialCaption(const std::string& Value) {
  for (auto& s : fSections) s->SetMaterialCaption(Value);
}

double TDSPipe::MaxOD() const {
  double r = 0;
  for (auto& s : fSections) r = std::max(r, s->OD);
  return r;
}
double TDSPipe::MaxCD() const {
  double r = 0;
  for (auto& s : fSections) r = std::max(r, s->CD());
  return r;
}
double TDSPipe::MinID() const {
  if (fSections.empty()) return 0;
  // Starts from the first section, because a start at 0 would always win the minimum. The empty
  // pipe has to be ruled out before that.
  double r = fSections[0]->ID;
  for (auto& s : fSections) r = std::min(r, s->ID);
  return r;
}

double TDSPipe::Jp() const {
  double r = 0;
  for (auto& s : fSections) r += s->AxialInertiaMoment();
  return r;
}

// Alignment is measured within the part, so the part's own distance is added when there is one.
double TDSPipe::DistanceFromBit() const {
  IDSPart* p = Part();
  return p ? Alignment + p->DistanceFromBit() : Alignment;
}

// Distance from the bit to the pipe's upper end in the topmost copy of the part. With a part at
// 100, 10 long, quantity 3, alignment 2 and pipe length 5 it is 100 + 20 + 2 + 5 = 127.
double TDSPipe::AccumLength() const {
  IDSPart* p = Part();
  const double base = p ? p->DistanceFromBit() + p->PartLength() * (p->Quantity() - 1) : 0;
  return base + Alignment + PipeLength();
}

// A pipe that is alone in its part shares the part's number. Otherwise its own number, counted
// from 1, follows a dot: the second pipe of part 4 is "4.2".
std::string TDSPipe::IndexString() const {
  const std::string own = std::to_string(Index() + 1);
  IDSPart* p = Part();
  if (!p) return own;
  if (p->Pipes().Count() < 2) return p->IndexString();
  return p->IndexString() + "." + own;
}

// The pipe number counts from 0 in this name but from 1 in ZQLocalName, so the two must not be
// matched by number.
std::string TDSPipe::FullName() const {
  IDSPart* p = Part();
  if (!p) return Caption();
  return p->Caption() + " : Pipe#" + std::to_string(Index()) + " : " + Caption();
}

std::string TDSPipe::ZQLocalName() const {
  return "Pipe#" + std::to_string(Index() + 1) + "(" + ReplaceInvalidNameChars(Caption()) + ")";
}

std::string TDSPipe::ZQName() const {
  IDSPart* p = Part();
  return (p ? p->ZQName() : std::string()) + "_" + ZQLocalName();
}

// The model's file name without folder and extension. Only the last dot is cut, so a name such as
// "model.v2.dat" becomes "model.v2".
std::string TDSPipe::ZQ_FSS_SubsName() const {
  std::string n = ExtractFileName(ZQ_FSS_FileName);
  // Names written on Windows carry backslashes.
  if (size_t b = n.find_last_of('\\'); b != std::string::npos) n = n.substr(b + 1);
  if (size_t d = n.find_last_of('.'); d != std::string::npos) n = n.substr(0, d);
  return n;
}

// Gives a path only if the image is really there. An unset image name, an unset module folder and
// a missing file all give an empty string.
std::string TDSPipe::ZQGO_Filename() const {
  if (ZQGO_ImageName.empty() || ModuleFolder.empty()) return {};
  std::string f = IncludeTrailingPathDelimiter(ModuleFolder) + "zqentities/go/" + ZQGO_ImageName;
  return FileExists(f) ? f : std::string();
}

int TDSPipe::SeriesCount() const {
  int n = 0;
  for (auto& s : fSections) n += s->SeriesCountPerUnit;
  return n;
}
int TDSPipe::StartSerieIndex() const { return fSections.empty() ? 0 : fSections[0]->StartSerieIndex; }
int TDSPipe::LastSerieIndex() const {
  return fSections.empty() ? 0 : fSections[0]->StartSerieIndex + SeriesCount();
}

// Replaces the contents with a deep copy but leaves the owner and fCaption alone. The own sections
// are cleared first, so the source must be another pipe: assigned to itself, a pipe would lose its
// sections.
void TDSPipe::Assign(const TDSPipe& s, bool aInitOwnerSections) {
  fSections.clear();
  ExpandedNode = s.ExpandedNode;
  Description = s.Description;
  Alignment = s.Alignment;
  fModelType = s.fModelType;
  ZQ_FSS_FileName = s.ZQ_FSS_FileName;
  fColor = s.fColor;
  ZQGO_ImageName = s.ZQGO_ImageName;
  for (auto& src : s.fSections) NewSection()->Assign(*src, aInitOwnerSections);
}

// Compares numbers exactly, without tolerance. The counts are compared first, which keeps the
// index into the other pipe's sections in range below.
bool TDSPipe::EqualTo(const TDSPipe& s) const {
  if (!(Alignment == s.Alignment && Count() == s.Count() && ExpandedNode == s.ExpandedNode &&
        Description == s.Description && fColor == s.fColor && ZQGO_ImageName == s.ZQGO_ImageName &&
        fModelType == s.fModelType && ZQ_FSS_FileName == s.ZQ_FSS_FileName))
    return false;
  for (int i = 0; i < Count(); ++i)
    if (!fSections[size_t(i)]->EqualTo(*s.fSections[size_t(i)])) return false;
  return true;
}

namespace {
// These words go into the files and LoadFromXMLNode tests for the same ones, so both places must
// change together. They are not translated, unlike the texts of GetModelTypeString.
const char* ModelTypeWord(TDSPipeModelType t) {
  switch (t) {
    case pmtRigid: return "Rigid";
    case pmtZQ_FSS: return "ZQ_FSS";
    case pmtZQExternalSubs: return "ZQ_ExternalSubs";
    default: return "Flexible";
  }
}
}  // namespace

TXMLNode TDSPipe::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const {
  // A pipe without sections is not written at all and is therefore absent after reloading.
  if (fSections.empty()) return {};
  TXMLNode n = aRoot.AppendChild(aDoc.CreateElement("Pipe"));
  AddXMLExactFloat(aDoc, n, "Alignment", Alignment);
  AddXMLBoolean(aDoc, n, "ExpandedNode", ExpandedNode);
  AddXMLString(aDoc, n, "Description", Description);
  AddXMLInteger(aDoc, n, "Color", int32_t(fColor));
  AddXMLString(aDoc, n, "ZQGO_ImageName", ZQGO_ImageName);
  AddXMLString(aDoc, n, "ModelType", ModelTypeWord(fModelType));
  if (fModelType == pmtZQ_FSS) AddXMLString(aDoc, n, "ZQ_FSS_Filename", ZQ_FSS_FileName);
  TXMLNode list = n.AppendChild(aDoc.CreateElement("Sections"));
  for (auto& s : fSections) s->AddToXML(aDoc, list);
  return n;
}

// Fills a pipe from its element; a null node or another tag changes nothing. Sections are added to
// those already present, so a new pipe is expected, as TDSPipeList provides it.
void TDSPipe::LoadFromXMLNode(TXMLNode aRoot) {
  if (!aRoot || !AnsiSameText(aRoot.NodeName(), "Pipe")) return;
  ReadXMLFloat(Alignment, aRoot, "Alignment");
  ReadXMLBoolean(ExpandedNode, aRoot, "ExpandedNode");
  ReadXMLString(Description, aRoot, "Description");
  ReadXMLColor(fColor, aRoot, "Color");
  ReadXMLString(ZQGO_ImageName, aRoot, "ZQGO_ImageName");
  std::string t;
  if (ReadXMLString(t, aRoot, "ModelType")) {
    if (t == "Flexible")
      SetModelType(pmtFlexible);
    else if (t == "Rigid")
      SetModelType(pmtRigid);
    else if (t == "ZQ_FSS")
      fModelType = pmtZQ_FSS;
    else if (t == "ZQ_ExternalSubs")
      SetModelType(pmtZQExternalSubs);
  }
  // Depends on the model type read just above, as the file name is written for this type only.
  if (fModelType == pmtZQ_FSS) ReadXMLString(ZQ_FSS_FileName, aRoot, "ZQ_FSS_Filename");
  if (TXMLNode list = aRoot.SelectNode("Sections"))
    for (TXMLNode c = list.FirstChild(); c; c = c.NextSibling()) {
      if (IsLayout(c)) continue;
      // The first node that is neither layout nor a Section ends the list, and anything after it
      // is not read.
      if (!AnsiSameText(c.NodeName(), "Section")) break;
      NewSection()->LoadFromXMLNode(c);
    }
}

// Sums from the first section up to and including aSectionIndex. An index of -1 gives 0, and one
// past the end gives the whole length; GetMass does the same for masses.
double TDSPipe::GetLength(int aSectionIndex) const {
  double l = 0;
  for (int i = 0; i <= aSectionIndex && i < Count(); ++i) l += fSections[size_t(i)]->Length;
  return l;
}

double TDSPipe::GetMass(int aSectionIndex) const {
  double m = 0;
  for (int i = 0; i <= aSectionIndex && i < Count(); ++i) m += fSections[size_t(i)]->Mass();
  return m;
}

double TDSPipe::GetAccumulatedLength(int aSectionIndex) const {
  // Called for its range check alone: an invalid index throws here, where GetLength would quietly
  // return a partial or full sum.
  GetSection(aSectionIndex);
  return GetLength(aSectionIndex);
}

double TDSPipe::GetAccumulatedMass(int aSectionIndex) const {
  GetSection(aSectionIndex);
  return GetMass(aSectionIndex);
}

double TDSPipe::GetBoyancedWeight(double aFluidDensity) const {
  double w = 0;
  for (auto& s : fSections) w += s->GetBoyancedWeight(aFluidDensity);
  return w;
}

bool TDSPipe::HasAnotherMaterials(const std::string& aMaterialCaption) const {
  return std::any_of(fSections.begin(), fSections.end(),
                     [&](auto& s) { return !AnsiSameText(s->MaterialCaption(), aMaterialCaption); });
}

// Finds the section by a point on the same scale as the sections' Alignment(). A boundary belongs
// to the section below it: with sections from 0 to 5 and 5 to 8, point 5 gives the first. Points
// above the top give null, while points below the bottom give the first section.
TDSPipeSection* TDSPipe::GetSectionByPoint(double aPoint) const {
  if (fSections.empty()) return nullptr;
  if (std::fabs(aPoint - fSections[0]->Alignment()) <= 1e-10) return fSections[0].get();
  for (auto& s : fSections) {
    const double top = s->Alignment() + s->Length;
    if (aPoint < top || std::fabs(aPoint - top) <= 1e-10) return s.get();
  }
  return nullptr;
}

// Also returns in aPosition how far into the section the place lies. With Alignment 2 and lengths
// 5 and 3, place 8 is in the second section at 8 - 7 = 1. Above the pipe the result is null and
// aPosition is not touched.
TDSPipeSection* TDSPipe::GetSectionByAlignment(double aAlignment, double& aPosition) const {
  if (fSections.empty()) return nullptr;
  if (NearlyEqual(aAlignment, Alignment)) {
    aPosition = 0;
    return fSections[0].get();
  }
  double e = Alignment;
  for (auto& s : fSections) {
    e += s->Length;
    if (NearlyEqual(aAlignment, e) || aAlignment < e) {
      aPosition = aAlignment - (e - s->Length);
      return s.get();
    }
  }
  return nullptr;
}

// Cuts a section in two: the original keeps the lower aLength, and a copy with the rest goes right
// above it. Cutting 10 at 4 leaves 4 and 6. It returns false and changes nothing when the cut
// would fall on an end or outside.
bool TDSPipe::DivideSectionByLength(int aIndex, double aLength) {
  TDSPipeSection* s = GetSection(aIndex);
  const double L0 = s->Length;
  if (std::fabs(L0 - aLength) <= 1e-10) return false;
  // A cut must fall strictly inside the section.
  if (!(aLength > 0 && aLength < L0)) return false;
  // The append can move the vector's storage, but s points at the section itself and stays valid.
  // The copy is filled before s is shortened or its joint reset, so it starts from the undivided
  // section.
  TDSPipeSection* copy = NewSection();
  copy->Assign(*s, false);
  s->Length = aLength;
  copy->Length = L0 - aLength;
  std::unique_ptr<TDSPipeSection> p = std::move(fSections.back());
  fSections.pop_back();
  fSections.insert(fSections.begin() + aIndex + 1, std::move(p));
  // Both halves keep referring to the same owner section. The copy starts aLength further up in
  // it, so its position is moved by that amount.
  copy->ZQSubs_OwnerSection = s->ZQSubs_OwnerSection;
  copy->ZQSubs_OwnerSectionPosition = s->ZQSubs_OwnerSectionPosition + aLength;
  // The upper joint of the lower half is now the inner cut, which must not keep the special joint
  // of the old upper end.
  s->UpperJoint().SetStandardJoint(true);
  return true;
}

// Cuts off the given lengths one after another from the bottom, the remainder being the next
// section to cut. Section "A" of length 10 with 4, 3 and 3 becomes A_1, A_2 and A_3. A length that
// does not fit ends the work with false, and the cuts and names made before it stay.
bool TDSPipe::DivideSectionByLengths(int aIndex, const std::vector<double>& aLengths) {
  if (aLengths.size() < 2) return false;
  GetSection(aIndex);
  // Copied before the loop, because the loop renames this very section and the suffixes would
  // otherwise pile up.
  const std::string base = GetSection(aIndex)->Caption;
  int current = aIndex;
  const size_t n = aLengths.size();
  for (size_t k = 1; k <= n; ++k) {
    TDSPipeSection* s = GetSection(current);
    s->Caption = base + "_" + std::to_string(k);
    // The last length may take exactly what is left: the section is then
    // divided as asked.
    if (k == n && std::fabs(s->Length - aLengths[k - 1]) <= 1e-10) return true;
    if (!DivideSectionByLength(current, aLengths[k - 1])) return false;
    ++current;
  }
  return true;
}

// Turns the point into a length within its section. On a boundary there is nothing to cut and the
// result is false; a point below the pipe yields a negative length, which DivideSectionByLength
// refuses.
bool TDSPipe::DivideSectionsAtPoint(double aPoint) {
  TDSPipeSection* s = GetSectionByPoint(aPoint);
  if (!s) return false;
  const double a = s->Alignment();
  if (std::fabs(aPoint - a) <= 1e-10 || std::fabs(aPoint - (a + s->Length)) <= 1e-10) return false;
  return DivideSectionByLength(s->Index(), aPoint - a);
}

bool TDSPipe::UpdateMaterial(const std::string& aNewMaterialCaption) {
  bool any = false;
  // The call stands to the left of || so that each section is updated even after one has reported
  // a change. Swapping the operands would stop at the first. The Compute methods below rely on the
  // same order.
  for (auto& s : fSections) any = s->UpdateMaterial(aNewMaterialCaption) || any;
  return any;
}

void TDSPipe::AppendUsedMaterialCaptionList(std::vector<std::string>& aList) const {
  for (auto& s : fSections) s->AppendUsedMaterialCaptionList(aList);
}

bool TDSPipe::ComputeLinearMass() {
  bool any = false;
  for (auto& s : fSections) any = s->ComputeLinearMass() || any;
  return any;
}
bool TDSPipe::ComputeAxialStiffness() {
  bool any = false;
  for (auto& s : fSections) any = s->ComputeAxialStiffness() || any;
  return any;
}
bool TDSPipe::ComputeBendingStiffness() {
  bool any = false;
  for (auto& s : fSections) any = s->ComputeBendingStiffness() || any;
  return any;
}
bool TDSPipe::ComputeTorsionStiffness() {
  bool any = false;
  for (auto& s : fSections) any = s->ComputeTorsionStiffness() || any;
  return any;
}

// Collects the problems of the pipe and its sections, each pipe message starting with the full
// name. The check for no sections comes first because the ZQ_FSS check reads section 0.
bool TDSPipe::DescriptionIsCorrect(std::vector<std::string>& aWarnings, std::vector<std::string>& aErrors,
                                   bool aIgnoreAutoPars) const {
  const std::string prefix = FullName() + ": ";
  if (fSections.empty()) {
    aErrors.push_back(prefix + base::LocalisedStrings(181062));
    return false;
  }
  // The tolerance keeps rounding in the summed lengths from being reported as a pipe that sticks
  // out of its part.
  if (IDSPart* p = Part(); p && Alignment + PipeLength() - p->PartLength() > 1e-10)
    aErrors.push_back(prefix + base::LocalisedStrings(181063));
  if (fModelType == pmtZQ_FSS) {
    if (!FileExists(ZQ_FSS_FileName))
      aErrors.push_back(prefix + Format(base::LocalisedStrings(180077), {ZQ_FSS_FileName}));
    if (fSections[0]->Length == 0) aErrors.push_back(prefix + base::LocalisedStrings(181058));
    return true;
  }
  bool ok = true;
  // The section is called before ok is looked at, so the messages of later sections are still
  // collected after a failure.
  for (auto& s : fSections) ok = s->DescriptionIsCorrect(aWarnings, aErrors, aIgnoreAutoPars) && ok;
  return ok;
}

std::string TDSPipe::GetModelTypeString() const {
  switch (fModelType) {
    case pmtRigid: return base::LocalisedStrings(181274);
    case pmtZQ_FSS: return base::LocalisedStrings(181276);
    case pmtZQExternalSubs: return base::LocalisedStrings(181275);
    default: return base::LocalisedStrings(181273);
  }
}

// Recognises a drill pipe by shape: three sections, both ends thicker than the middle and together
// under a tenth of the length. Ends of 0.3 and 0.5 on a length of 10 make 0.08 and pass. The
// length is tested before the division.
bool TDSPipe::IsDrillPipe() const {
  if (Count() != 3) return false;
  const double L = PipeLength();
  return fSections[0]->OD > fSections[1]->OD && fSections[2]->OD > fSections[1]->OD && L > 0 &&
         (fSections[0]->Length + fSections[2]->Length) / L < 0.1;
}

// Replaces the three sections by one that has the body's properties and the full length and mass.
// A pipe that fails IsDrillPipe is left alone.
void TDSPipe::ConvertToSimplifiedDrillPipe() {
  if (!IsDrillPipe()) return;
  // Taken while the pipe still consists of the three old sections; after NewSection the sum would
  // include the new one.
  const double m = Mass();
  TDSPipeSection* body = fSections[1].get();
  TDSPipeSection* upper = fSections[2].get();
  TDSPipeSection* s = NewSection();
  s->Assign(*body, false);
  s->Length = body->Length + fSections[0]->Length + upper->Length;
  // The mass must be user-given, as the one computed from the body's geometry would leave out the
  // thicker ends.
  s->SetAutoLinearMass(false);
  s->SetLinearMass(m / s->Length);
  s->ZQSubs_OwnerSection = body->ZQSubs_OwnerSection;
  // The contact radius is half the OD of the upper end, so contact still happens at the thick ends
  // and not at the thinner body.
  const float radius = float(upper->OD / 2);
  s->UpperJoint().Contact().ContactType = cttOffset;
  s->UpperJoint().Contact().Offset->Value = 0;
  s->UpperJoint().Contact().ContactRadius->Value = radius;
  while (Count() > 1) fSections.erase(fSections.begin());
  // Asked for after the old sections are erased, when the new one is the lowest in the pipe. There
  // may be no lower joint, hence the test.
  if (TDSAJoint* lower = s->LowerJoint()) lower->Contact().ContactRadius->Value = radius;
}

// --- Pipe list ----------------------------------------------------------------

TDSPipe* TDSPipeList::GetPipe(int Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return fPipes[size_t(Index)].get();
}

// Takes over the pipe and makes this list its owner, without which Index and Part would not refer
// to this list. Value must not be null, and the pipe it replaces is destroyed.
void TDSPipeList::SetPipe(int Index, std::unique_ptr<TDSPipe> Value) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  Value->SetOwner(this);
  fPipes[size_t(Index)] = std::move(Value);
}

int TDSPipeList::IndexOf(const TDSPipe* aPipe) const {
  for (int i = 0; i < Count(); ++i)
    if (fPipes[size_t(i)].get() == aPipe) return i;
  return -1;
}

TDSPipe* TDSPipeList::NewPipe() {
  fPipes.push_back(std::make_unique<TDSPipe>(this));
  TDSPipe* p = fPipes.back().get();
  // Repeated after the constructor because the colour depends on the place in the list, which the
  // pipe has only now.
  p->SetDefaultColor();
  return p;
}

// Does nothing for a pipe that is not in the list. The part is told before the erase, while aPipe
// can still be used; afterwards the pointer is dead.
void TDSPipeList::DeletePipe(TDSPipe* aPipe) {
  const int i = IndexOf(aPipe);
  if (i < 0) return;
  if (fOwner) fOwner->DeletePipeProcess(aPipe);
  fPipes.erase(fPipes.begin() + i);
}

// The old pipes are destroyed first, so the source must be another list, and pointers to the old
// pipes, such as those in links, must be renewed by the caller.
void TDSPipeList::Assign(const TDSPipeList& aSource, bool aInitOwnerSections) {
  fPipes.clear();
  for (auto& p : aSource.fPipes) NewPipe()->Assign(*p, aInitOwnerSections);
}

bool TDSPipeList::EqualTo(const TDSPipeList& aSource) const {
  if (Count() != aSource.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (!fPipes[size_t(i)]->EqualTo(*aSource.fPipes[size_t(i)])) return false;
  return true;
}

void TDSPipeList::SetAutoCalculateLinearMass(bool Value) {
  for (auto& p : fPipes) p->SetAutoLinearMass(Value);
}

double TDSPipeList::MaxOD() const {
  double r = 0;
  for (auto& p : fPipes) r = std::max(r, p->MaxOD());
  return r;
}
double TDSPipeList::MaxCD() const {
  double r = 0;
  for (auto& p : fPipes) r = std::max(r, p->MaxCD());
  return r;
}
double TDSPipeList::MinID() const {
  // As in TDSPipe::MinID, the search starts from a real value, and an empty list is answered with
  // 0 beforehand.
  if (fPipes.empty()) return 0;
  double r = fPipes[0]->MinID();
  for (auto& p : fPipes) r = std::min(r, p->MinID());
  return r;
}

TXMLNode TDSPipeList::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const {
  // No Pipes element is written for an empty list or for a single pipe without sections.
  if (fPipes.empty() || (Count() == 1 && fPipes[0]->Count() == 0)) return {};
  TXMLNode n = aRoot.AppendChild(aDoc.CreateElement("Pipes"));
  for (auto& p : fPipes) p->AddToXML(aDoc, n);
  return n;
}

// The list is cleared only after the tag is accepted, so a wrong node leaves the present pipes in
// place. Each Pipe element gets a new pipe, and the first other element ends the walk.
void TDSPipeList::LoadFromXMLNode(TXMLNode aRoot) {
  if (!aRoot || !AnsiSameText(aRoot.NodeName(), "Pipes")) return;
  fPipes.clear();
  for (TXMLNode c = aRoot.FirstChild(); c; c = c.NextSibling()) {
    if (IsLayout(c)) continue;
    if (!AnsiSameText(c.NodeName(), "Pipe")) break;
    NewPipe()->LoadFromXMLNode(c);
  }
}

}  // namespace zq::modules::drillstring
