/*
 * Connects two pipes of one part through borrowed pointers, which are saved and copied as
 * positions in the part's pipe list, so the part must have its pipes before links are loaded or
 * assigned. The list owns the links, and a link reaches its part, pipes and names through that
 * list. The kind of link decides which parameters are saved, loaded and offered for steering.
 * Steering parameters take their identifier suffix from the link, which builds it from the kind,
 * part and pipe names. Reading a caption can store one, so comparing or saving a link may change
 * it.
 */
#include "modules/drillstring/string/Link.h"

#include "base/LocalisedStrings.h"
#include "modules/drillstring/string/Part.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::drillstring {

namespace {

// Indexed by TDSPipeLinkType, so the order must follow the enumeration. The words also go into the
// XML and the steering identifiers; a changed word would no longer be recognised in saved models.
const char* const LinkWords[] = {"RadialBearing", "RadialAxialBearing", "AxialBearing",         "Manifold",
                                 "EccentricRing", "Bushing",            "ProgressiveCavityPump"};

std::unique_ptr<TDSParameter> Make(IDSParameterOwner* aOwner, int aCaption, const char* aTag, int aDimension, int aSI,
                                   int aImp, bool aSteering) {
  // The zero value is a placeholder until InitDefaultParameters runs. The final -1 means no
  // separate identifier unit, so identifiers carry the stored value unconverted.
  return std::make_unique<TDSParameter>(aOwner, base::LocalisedStrings(aCaption), aTag, 0.0f, aDimension, aSI, aImp,
                                        aSteering, -1);
}

// A negative limit means no cut. The limit counts bytes, not letters.
std::string Cut(const std::string& s, int n) { return n >= 0 && int(s.size()) > n ? s.substr(0, size_t(n)) : s; }

}  // namespace

// A new link joins the part's first two pipes; with one pipe Pipe2 stays null, and without a part
// both do. The parameters must be created before InitDefaultParameters, which dereferences them.
TDSPipeLink::TDSPipeLink(TDSPipeLinkList* aOwner) : fOwner(aOwner) {
  if (TDSPart* p = Part()) {
    if (p->PipeCount() > 0) Pipe1 = p->Pipes().GetPipe(0);
    if (p->PipeCount() > 1) Pipe2 = p->Pipes().GetPipe(1);
  }
  MaxDeflection = Make(this, 183612, "MaxDeflection", 27, 53, 1012, false);
  MaxDisplacement = Make(this, 183613, "MaxDisplacement", 27, 53, 1012, false);
  DeflectionPercent = Make(this, 183610, "DeflectionPercent", -1, 50, 1000, true);
  Toolface = Make(this, 183606, "Toolface", 17, 92, 1051, true);
  InitDefaultParameters();
}

// Resets values only: the steering flags, the kind, the pipes and the alignment stay as they are.
// In the bushing arrays 0 to 2 are the linear axes and 3 to 5 the angular ones, so X gets 1e8 N/m
// at index 0 and 1e5 N·m/rad at index 3.
void TDSPipeLink::InitDefaultParameters() {
  MaxDeflection->Value = 0.1f;
  DeflectionPercent->Value = 100;
  Toolface->Value = 0;
  MaxDisplacement->Value = 0.15f;
  for (int i = 0; i < 3; ++i) {
    BushingStiffness[i] = 1e8;
    BushingStiffness[i + 3] = 1e5;
    BushingDamping[i] = 1e4;
    BushingDamping[i + 3] = 1e3;
  }
  MudMotorParameters.InitDefaultParameters();
}

TDSPart* TDSPipeLink::Part() const { return fOwner ? fOwner->Owner() : nullptr; }

int TDSPipeLink::Index() const { return fOwner ? fOwner->IndexOf(this) : -1; }

// Not const because the automatic caption is stored. Its number is then fixed: the third link
// reads "#3" and keeps that after the first link is deleted, although its Index drops from 2 to 1.
std::string TDSPipeLink::Caption() {
  if (fCaption.empty()) SetAutoCaption();
  return fCaption;
}

void TDSPipeLink::SetAutoCaption() { fCaption = base::LocalisedStrings(181354) + "#" + std::to_string(Index() + 1); }

// Gives -1 for a null pipe or a link without a part; AddToXML writes that number for a pipe that
// is not set.
int TDSPipeLink::PipeIndexOf(const TDSPipe* aPipe) const {
  const TDSPart* p = Part();
  return p && aPipe ? p->Pipes().IndexOf(aPipe) : -1;
}

std::string TDSPipeLink::DetailedCaption() const {
  if (!Part()) return {};
  // The index test also guards the pointer, since a null pipe has index -1 and its Caption is then
  // not called.
  auto name = [&](const TDSPipe* q) { return PipeIndexOf(q) >= 0 ? q->Caption() : std::string("---"); };
  return "Link# " + std::to_string(Index() + 1) + ": " + name(Pipe1) + "_" + name(Pipe2);
}

std::string TDSPipeLink::IndexString() const {
  const std::string n = std::to_string(Index() + 1);
  const TDSPart* p = Part();
  return p ? p->IndexString() + "." + n : n;
}

// The kind is tested as well as the flags, because both parameters are created steering: a new
// radial bearing has the flags set and still does not steer.
bool TDSPipeLink::SteeringElement() const {
  return (LinkType == pltManifold || LinkType == pltEccentricRing) && (Toolface->Steering || DeflectionPercent->Steering);
}

void TDSPipeLink::AddSteeringIdents(std::vector<std::string>& aIdentifiers, std::string& aIdentGroupString) const {
  if (!SteeringElement()) return;
  AddSteeringIdent(*Toolface, aIdentifiers, aIdentGroupString);
  AddSteeringIdent(*DeflectionPercent, aIdentifiers, aIdentGroupString);
}

std::string TDSPipeLink::ZQIdentSuffix() const { return "LN_" + LinkTypeAsString() + "_" + GetShortZQName(15); }

std::string TDSPipeLink::ZQName() const {
  const TDSPart* p = Part();
  std::string r = (p ? p->ZQName() : std::string()) + "_";
  r += Pipe1 ? "_" + Pipe1->Caption() : std::string("_<Not defined>");
  r += "-";
  r += Pipe2 ? Pipe2->Caption() : std::string("<Not defined>");
  return r;
}

// The limit applies to each of the three names separately, so a limit of 15 gives at most 3 * 15 +
// 2 = 47 bytes with the two underscores.
std::string TDSPipeLink::GetShortZQName(int aNameLengthLimit) const {
  const TDSPart* p = Part();
  // A missing pipe stands as an empty name.
  return Cut(p ? p->ZQName() : std::string(), aNameLengthLimit) + "_" +
         Cut(Pipe1 ? Pipe1->ZQLocalName() : std::string(), aNameLengthLimit) + "_" +
         Cut(Pipe2 ? Pipe2->ZQLocalName() : std::string(), aNameLengthLimit);
}

// Index counts from 1, so 4 reads element 3, the angular stiffness about X.
std::string TDSPipeLink::GetBushingStiffnessString(int Index) const {
  return Index >= 1 && Index <= 6 ? FloatToStrF(BushingStiffness[Index - 1], ffGeneral, 8, 2) : std::string();
}

std::string TDSPipeLink::GetBushingDampingString(int Index) const {
  return Index >= 1 && Index <= 6 ? FloatToStrF(BushingDamping[Index - 1], ffGeneral, 8, 2) : std::string();
}

std::string TDSPipeLink::GetLinkTypeString(TDSPipeLinkType aLinkType) {
  return unsigned(aLinkType) < 7 ? LinkWords[aLinkType] : std::string();
}

// On failure aLinkType is left untouched, which LoadFromXMLNode relies on to keep the present
// kind.
bool TDSPipeLink::GetLinkTypeByString(const std::string& aString, TDSPipeLinkType& aLinkType) {
  for (int i = 0; i < 7; ++i)
    if (SameText(aString, LinkWords[i])) {
      aLinkType = TDSPipeLinkType(i);
      return true;
    }
  return false;
}

void TDSPipeLink::Assign(TDSPipeLink& aSource) {
  fCaption = aSource.Caption();
  Comment = aSource.Comment;
  // Pipes are matched by position, not by pointer, because the source may belong to another part.
  // Its pipe 1 becomes this part's pipe 1, or null if this part has only one pipe; copying the
  // pointer would tie the link to the other part's pipe.
  auto take = [&](const TDSPipe* q) -> TDSPipe* {
    const int i = aSource.PipeIndexOf(q);
    const TDSPart* p = Part();
    return p && i >= 0 && i < p->PipeCount() ? p->Pipes().GetPipe(i) : nullptr;
  };
  Pipe1 = take(aSource.Pipe1);
  Pipe2 = take(aSource.Pipe2);
  Alignment = aSource.Alignment;
  LinkType = aSource.LinkType;
  MaxDeflection->Assign(*aSource.MaxDeflection);
  DeflectionPercent->Assign(*aSource.DeflectionPercent);
  Toolface->Assign(*aSource.Toolface);
  MaxDisplacement->Assign(*aSource.MaxDisplacement);
  for (int i = 0; i < 6; ++i) {
    BushingStiffness[i] = aSource.BushingStiffness[i];
    BushingDamping[i] = aSource.BushingDamping[i];
  }
  MudMotorParameters.Assign(aSource.MudMotorParameters);
}

bool TDSPipeLink::EqualTo(TDSPipeLink& aSource) {
  if (Caption() != aSource.Caption() || Comment != aSource.Comment) return false;
  // Positions are compared so that links in two separate parts can be equal. The numbers further
  // down must match exactly, without a tolerance.
  if (PipeIndexOf(Pipe1) != aSource.PipeIndexOf(aSource.Pipe1) || PipeIndexOf(Pipe2) != aSource.PipeIndexOf(aSource.Pipe2))
    return false;
  if (Alignment != aSource.Alignment || LinkType != aSource.LinkType) return false;
  if (!MaxDeflection->EqualTo(*aSource.MaxDeflection) || !DeflectionPercent->EqualTo(*aSource.DeflectionPercent) ||
      !Toolface->EqualTo(*aSource.Toolface) || !MaxDisplacement->EqualTo(*aSource.MaxDisplacement))
    return false;
  if (!MudMotorParameters.EqualTo(aSource.MudMotorParameters)) return false;
  for (int i = 0; i < 6; ++i)
    if (BushingStiffness[i] != aSource.BushingStiffness[i] || BushingDamping[i] != aSource.BushingDamping[i]) return false;
  return true;
}

bool TDSPipeLink::DescriptionIsCorrect(std::vector<std::string>&, std::vector<std::string>& aErrors, bool) const {
  bool ok = true;
  const std::string prefix = base::LocalisedStrings(181354) + ": " + ZQName() + ": ";
  // Messages are gathered for both pipes instead of stopping at the first, and a null pipe is
  // caught before its methods are called.
  auto check = [&](const TDSPipe* q, int aMissing) {
    if (!q) {
      aErrors.push_back(prefix + base::LocalisedStrings(aMissing));
      ok = false;
    } else if (q->ModelType() == pmtFlexible &&
               (q->Alignment > Alignment || Alignment > q->Alignment + q->PipeLength())) {
      aErrors.push_back(prefix + Format(base::LocalisedStrings(183907), {q->Caption()}));
    }
  };
  check(Pipe1, 183904);
  check(Pipe2, 183905);
  if (Pipe1 && Pipe2 && (LinkType == pltManifold || LinkType == pltEccentricRing)) {
    // The pipe with the larger MaxCD counts as the outer one, and Pipe1 if they are equal. With
    // 0.15 for Pipe1 and 0.2 for Pipe2, it is Pipe2 that has to be rigid.
    const TDSPipe* outer = Pipe2->MaxCD() > Pipe1->MaxCD() ? Pipe2 : Pipe1;
    if (outer->ModelType() != pmtRigid) {
      aErrors.push_back(prefix + base::LocalisedStrings(183906));
      ok = false;
    }
  }
  return ok;
}

void TDSPipeLink::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) {
  TXMLNode n = aRoot.AppendChild(aDoc.CreateElement("Link"));
  AddXMLString(aDoc, n, "Caption", Caption());
  AddXMLString(aDoc, n, "Comment", Comment);
  AddXMLInteger(aDoc, n, "Pipe1Index", PipeIndexOf(Pipe1));
  AddXMLInteger(aDoc, n, "Pipe2Index", PipeIndexOf(Pipe2));
  AddXMLExactFloat(aDoc, n, "Alignment", Alignment);
  AddXMLString(aDoc, n, "LinkType", LinkTypeAsString());
  // Only what the kind uses is written. Values set for another kind are not saved, so a link
  // loaded into a new object has the defaults for them.
  if (LinkType == pltManifold || LinkType == pltEccentricRing) {
    MaxDeflection->AddToXML(aDoc, n);
    DeflectionPercent->AddToXML(aDoc, n);
    Toolface->AddToXML(aDoc, n);
  }
  if (LinkType == pltManifold) MaxDisplacement->AddToXML(aDoc, n);
  if (LinkType == pltBushing) {
    const char axes[] = "XYZ";
    for (int a = 0; a < 3; ++a) {
      // Each axis letter serves both halves of the arrays: for Y, a is 1, so "_LinY" is element 1
      // and "_AngY" element 4.
      const std::string x(1, axes[a]);
      AddXMLExactFloat(aDoc, n, "BushingStiffness_Lin" + x, BushingStiffness[a]);
      AddXMLExactFloat(aDoc, n, "BushingStiffness_Ang" + x, BushingStiffness[a + 3]);
      AddXMLExactFloat(aDoc, n, "BushingDamping_Lin" + x, BushingDamping[a]);
      AddXMLExactFloat(aDoc, n, "BushingDamping_Ang" + x, BushingDamping[a + 3]);
    }
  }
  if (LinkType == pltProgressiveCavityPump) MudMotorParameters.AddToXML(aDoc, n);
}

void TDSPipeLink::LoadFromXMLNode(TXMLNode aRoot) {
  if (!aRoot || !SameText(aRoot.NodeName(), "link")) return;
  ReadXMLString(fCaption, aRoot, "Caption");
  ReadXMLString(Comment, aRoot, "Comment");
  const TDSPart* p = Part();
  auto pipe = [&](const char* aName, TDSPipe*& aPipe) {
    // An index that is absent, negative or past the last pipe leaves the pointer as it was, which
    // for a new link is the constructor's choice.
    int i = -1;
    if (p && ReadXMLInteger(i, aRoot, aName) && i >= 0 && i < p->PipeCount()) aPipe = p->Pipes().GetPipe(i);
  };
  pipe("Pipe1Index", Pipe1);
  pipe("Pipe2Index", Pipe2);
  ReadXMLFloat(Alignment, aRoot, "Alignment");
  std::string word;
  // A word of no kind keeps the kind the link had.
  if (ReadXMLString(word, aRoot, "LinkType")) GetLinkTypeByString(word, LinkType);
  // The kind has to be read before this point, since it selects the elements looked for, in step
  // with AddToXML.
  if (LinkType == pltManifold || LinkType == pltEccentricRing) {
    MaxDeflection->LoadFromXML(aRoot);
    DeflectionPercent->LoadFromXML(aRoot);
    Toolface->LoadFromXML(aRoot);
  }
  if (LinkType == pltManifold) MaxDisplacement->LoadFromXML(aRoot);
  if (LinkType == pltBushing) {
    const char axes[] = "XYZ";
    for (int a = 0; a < 3; ++a) {
      const std::string x(1, axes[a]);
      ReadXMLFloat(BushingStiffness[a], aRoot, "BushingStiffness_Lin" + x);
      ReadXMLFloat(BushingStiffness[a + 3], aRoot, "BushingStiffness_Ang" + x);
      ReadXMLFloat(BushingDamping[a], aRoot, "BushingDamping_Lin" + x);
      ReadXMLFloat(BushingDamping[a + 3], aRoot, "BushingDamping_Ang" + x);
    }
  }
  // The pump's parameters lie directly in the link's element, so the list walks all its children
  // and passes over tags it does not know. A new tag must therefore differ from those of the link.
  if (LinkType == pltProgressiveCavityPump) MudMotorParameters.LoadFromXMLNode(aRoot);
}

// --- The list -------------------------------------------------------------------

TDSPipeLink* TDSPipeLinkList::GetLink(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return fLinks[size_t(Index)].get();
}

void TDSPipeLinkList::SetLink(int Index, std::unique_ptr<TDSPipeLink> Value) {
  // Called only for its range check, which throws before the vector is touched. The link replaced
  // is destroyed.
  GetLink(Index);
  fLinks[size_t(Index)] = std::move(Value);
}

TDSPipeLink* TDSPipeLinkList::NewLink() {
  // The slot comes first, so Count already includes the new link while its constructor runs, but
  // Index still gives -1 there.
  fLinks.push_back(nullptr);
  fLinks.back() = std::make_unique<TDSPipeLink>(this);
  return fLinks.back().get();
}

// Destroys the link, so pointers to it become invalid, and the Index of the links after it drops
// by one.
void TDSPipeLinkList::Delete(int Index) {
  GetLink(Index);
  fLinks.erase(fLinks.begin() + Index);
}

int TDSPipeLinkList::IndexOf(const TDSPipeLink* aLink) const {
  for (size_t i = 0; i < fLinks.size(); ++i)
    if (fLinks[i].get() == aLink) return int(i);
  return -1;
}

// Clears the references to a pipe that is leaving the part. The links do not own their pipes and
// would otherwise keep pointers to a destroyed one. The links themselves stay, with a null end
// that DescriptionIsCorrect reports.
void TDSPipeLinkList::DeletePipeProcess(const TDSPipe* aPipe) {
  for (auto& l : fLinks) {
    if (l->Pipe1 == aPipe) l->Pipe1 = nullptr;
    if (l->Pipe2 == aPipe) l->Pipe2 = nullptr;
  }
}

bool TDSPipeLinkList::EqualTo(const TDSPipeLinkList& aSource) const {
  if (Count() != aSource.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (!fLinks[size_t(i)]->EqualTo(*aSource.fLinks[size_t(i)])) return false;
  return true;
}

// The source must be another list, because the links here are cleared first. This part's pipes
// must already be in place for the positions to resolve.
void TDSPipeLinkList::Assign(const TDSPipeLinkList& aSource) {
  Clear();
  for (auto& l : aSource.fLinks) NewLink()->Assign(*l);
}

void TDSPipeLinkList::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const {
  if (fLinks.empty()) return;
  TXMLNode n = aRoot.AppendChild(aDoc.CreateElement("Links"));
  for (auto& l : fLinks) l->AddToXML(aDoc, n);
}

// Adds to the links already present rather than replacing them. Nodes that are not elements are
// passed over, but the first element of another name ends the reading.
void TDSPipeLinkList::LoadFromXMLNode(TXMLNode aRoot) {
  if (!aRoot || !SameText(aRoot.NodeName(), "links")) return;
  for (TXMLNode c = aRoot.FirstChild(); c; c = c.NextSibling()) {
    if (c.NodeType() != ntElement) continue;
    if (!SameText(c.NodeName(), "link")) break;
    NewLink()->LoadFromXMLNode(c);
  }
}

}  // namespace zq::modules::drillstring
