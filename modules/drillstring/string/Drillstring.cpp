/*
 * Keeps an ordered, owning list of parts that starts at the bit, and answers questions about it by
 * walking that list from part 0 upward. One part can stand for several identical units through its
 * Quantity, so unit numbers, counts and lengths are running sums over the parts. New parts enter
 * through NewPart, which ties them to this string; copying, unit splitting and file reading all
 * build on it. The outline is a cache filled on demand, while RSSUnit and MudMotor are plain
 * pointers that do not own a part. Loading from a file goes through a temporary string whose parts
 * are taken over at the end.
 */
#include "modules/drillstring/string/Drillstring.h"

#include <algorithm>

#include "base/LocalisedStrings.h"
#include "modules/drillstring/db/Materials.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::drillstring {

namespace {

[[noreturn]] void IndexError(int Index) {
  throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

// Indented XML yields text nodes between elements; this recognises them so that ReadComponents can
// step over them. Empty text counts as layout too.
bool IsLayoutText(TXMLNode Node) {
  if (Node.NodeType() != ntText) return false;
  for (char c : Node.TextContent())
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

// Keeps the list free of empty captions and of repeats that differ in case alone; the spelling met
// first stays.
void AddCaption(std::vector<std::string>& aList, const std::string& aCaption) {
  if (aCaption.empty()) return;
  for (const std::string& s : aList)
    if (AnsiSameText(s, aCaption)) return;
  aList.push_back(aCaption);
}

}  // namespace

TDrillstring::TDrillstring(TDSAInfoList* aOwner) : TDrillstring(aOwner, ditDS, 181509) {}

TDrillstring::TDrillstring(TDSAInfoList* aOwner, TDSAInfoType aType, int aCaption)
    : TDSAInfoItem(aType, aOwner), fDSProfile(std::make_unique<TDSProfile>(this)) {
  Caption = base::LocalisedStrings(aCaption);
}

TDrillstring::~TDrillstring() = default;

// Differs from a plain drill string in the item kind and the default caption; all behaviour is
// inherited.
TBHA::TBHA(TDSAInfoList* aOwner) : TDrillstring(aOwner, ditBHA, 181522) {}

TDSPart* TDrillstring::Parts(int aIndex) const {
  if (aIndex < 0 || aIndex >= Count()) IndexError(aIndex);
  return fParts[size_t(aIndex)].get();
}

void TDrillstring::Clear() {
  fParts.clear();
  if (fDSProfile) fDSProfile->Clear();
  Filename.clear();
  // Neither pointer owns its part, so both have to be dropped once the parts are destroyed.
  RSSUnit = MudMotor = nullptr;
}

// The string owns the new part and the caller gets a plain pointer. That pointer survives later
// additions and moves, because the vector holds unique_ptr and relocates the owners, not the
// parts. It ends with the part's removal.
TDSPart* TDrillstring::NewPart(bool aGenerateImages) {
  auto p = std::make_unique<TDSPart>(aGenerateImages);
  p->SetDrillstring(this);
  fParts.push_back(std::move(p));
  return fParts.back().get();
}

void TDrillstring::Append(const TDrillstring* aSource, bool aSetSourceLinks) {
  if (!aSource || aSource == this) {
    if (aSource == this) {  // copying onto itself: take the parts as they were before
      // The count is fixed before the first addition, otherwise the loop would chase its own
      // copies for ever. Access is by index because NewPart may reallocate the vector and
      // invalidate iterators.
      const int n = Count();
      for (int i = 0; i < n; ++i) {
        TDSPart* s = Parts(i);
        TDSPart* p = NewPart(true);
        p->Assign(*s, false);
        if (aSetSourceLinks) p->SourcePart = s;
      }
    }
    return;
  }
  for (const auto& s : aSource->fParts) {
    TDSPart* p = NewPart(true);
    p->Assign(*s, false);
    if (aSetSourceLinks) p->SourcePart = s.get();
  }
}

std::string TDrillstring::SingleUnitCaption(const std::string& aCaption, int u) {
  return u < 0 ? aCaption : aCaption + "_Unit" + std::to_string(u + 1);
}

// Splits each source part into separate parts of quantity 1. A "Pipe" of quantity 3 becomes
// Pipe_Unit1, Pipe_Unit2 and Pipe_Unit3; a part of quantity 1 keeps its caption, and one of
// quantity 0 adds nothing.
void TDrillstring::AppendSingleParts(const TDrillstring* aSource, bool aSetSourceLinks) {
  if (!aSource) return;
  // The pointers are gathered first so that a string can be split onto itself: NewPart below may
  // then grow the same vector without disturbing the walk.
  std::vector<TDSPart*> sources;
  for (const auto& s : aSource->fParts) sources.push_back(s.get());
  for (TDSPart* s : sources) {
    const int q = s->Quantity();
    for (int u = 0; u < q; ++u) {
      TDSPart* p = NewPart(false);
      p->Assign(*s, aSetSourceLinks, false);
      // Caption, link and quantity are set after Assign so that these values have the last word
      // over whatever it copies.
      p->fCaption = q < 2 ? s->fCaption : SingleUnitCaption(s->fCaption, u);
      // A link the source already carries is passed on, so copies of copies still point to the
      // first source; with aSetSourceLinks the direct source replaces it below.
      if (s->SourcePart) p->SourcePart = s->SourcePart;
      p->SetQuantity(1);
      if (aSetSourceLinks) p->SourcePart = s;
    }
  }
}

void TDrillstring::Assign(const TDSAInfoItem& aSource) {
  // Without this check, assigning a string to itself would clear the very parts it is about to
  // copy.
  if (&aSource == this) return;
  TDSAInfoItem::Assign(aSource);
  fParts.clear();
  // A source of another item kind that is no drill string leaves this one without parts.
  if (const auto* ds = dynamic_cast<const TDrillstring*>(&aSource)) Append(ds, false);
}

bool TDrillstring::DeletePartByIndex(int aPartIndex) {
  if (aPartIndex < 0 || aPartIndex >= Count()) return false;
  fParts.erase(fParts.begin() + aPartIndex);
  // Called for its side effect: it resets RSSUnit and MudMotor, which might point to the part just
  // destroyed. The returned type is not needed.
  DrillstringType();
  return true;
}

bool TDrillstring::DuplicatePartByIndex(int aPartIndex, bool aLoadImages) {
  if (aPartIndex < 0 || aPartIndex >= Count()) return false;
  TDSPart* s = Parts(aPartIndex);
  // The copy goes to the top end of the string, not next to its original.
  TDSPart* p = NewPart(aLoadImages);
  p->Assign(*s, false, aLoadImages);
  return true;
}

namespace {
// aTo is the index the part has after the move, since the insertion follows the removal. With A B
// C D, moving 0 to 2 gives B C A D. Indices out of range, or equal ones, change nothing.
void MovePart(std::vector<std::unique_ptr<TDSPart>>& v, int aFrom, int aTo) {
  if (aFrom < 0 || aFrom >= int(v.size()) || aTo < 0 || aTo >= int(v.size()) || aFrom == aTo) return;
  auto p = std::move(v[size_t(aFrom)]);
  v.erase(v.begin() + aFrom);
  v.insert(v.begin() + aTo, std::move(p));
}
}  // namespace

// "Up" means towards index 0, that is towards the bit. An aIndex2 of -1 stands for the
// neighbouring place; another value is used as the target as it is.
void TDrillstring::MovePartUp(int aIndex1, int aIndex2) {
  if (aIndex1 > 0) MovePart(fParts, aIndex1, aIndex2 == -1 ? aIndex1 - 1 : aIndex2);
}

void TDrillstring::MovePartDown(int aIndex1, int aIndex2) {
  if (aIndex1 < Count() - 1) MovePart(fParts, aIndex1, aIndex2 == -1 ? aIndex1 + 1 : aIndex2);
}

int TDrillstring::PartIndex(const TDSPart* aPart) const {
  for (int i = 0; i < Count(); ++i)
    if (fParts[size_t(i)].get() == aPart) return i;
  return -1;
}

// Adds the quantities of the parts below. With quantities 2, 3 and 1 the parts start at units 0, 2
// and 5. A part that is not in this string gives -1.
int TDrillstring::FirstPartUnitIndex(const TDSPart* aPart) const {
  int n = 0;
  for (const auto& p : fParts) {
    if (p.get() == aPart) return n;
    n += p->Quantity();
  }
  return -1;
}

TDSPart* TDrillstring::GetPartByGlobalUnitIndex(int aGlobalUnitIndex, int& aPartUnitIndex) const {
  // Holds the global number of the last unit seen so far, hence the start at -1. With quantities 2
  // and 3 it becomes 1, then 4; global unit 3 falls in the second part, as its unit 3 - (4 - 3 +
  // 1) = 1.
  int last = -1;
  for (const auto& p : fParts) {
    last += p->Quantity();
    if (last >= aGlobalUnitIndex) {
      aPartUnitIndex = aGlobalUnitIndex - (last - p->Quantity() + 1);
      return p.get();
    }
  }
  aPartUnitIndex = -1;
  return nullptr;
}

TDSPart* TDrillstring::GetPartByCaption(const std::string& aCaption) const {
  for (const auto& p : fParts)
    if (AnsiSameText(p->fCaption, aCaption)) return p.get();
  return nullptr;
}

TDSPart* TDrillstring::GetPartByDFB(double aDFB) const {
  if (fParts.empty() || aDFB < 0 || aDFB > TotalLength()) return nullptr;
  // The running top adds the lengths in the order TotalLength does, so a
  // distance up to the top always finds its part.
  double top = 0;
  for (const auto& p : fParts) {
    top += p->TotalLength();
    if (top >= aDFB) return p.get();
  }
  return fParts.back().get();
}

TDSPart* TDrillstring::GetPartByTotalLength(double aLocalLength, int& aPartGlobalIndex) const {
  aPartGlobalIndex = -1;
  double len = 0;
  for (const auto& p : fParts) {
    const double unit = p->PartLength();
    for (int u = 0; u < p->Quantity(); ++u) {
      len += unit;
      ++aPartGlobalIndex;
      // The strict comparison gives a joint to the upper unit, unlike GetPartByDFB. With two units
      // of 10, a length of 10 fails on unit 0 and returns unit 1.
      if (len > aLocalLength) return p.get();
    }
  }
  // At or past the top: the top unit, with its own part.
  return fParts.empty() ? nullptr : fParts.back().get();
}

// aUnitIndex counts the parts linked to this source from the bit up. It matches the unit number
// within the source after AppendSingleParts with links, which makes one linked part per unit.
TDSPart* TDrillstring::GetPartBySource(const TDSPart* aSourcePart, int aUnitIndex) const {
  int rank = 0;
  for (const auto& p : fParts)
    if (p->SourcePart == aSourcePart) {
      if (rank == aUnitIndex) return p.get();
      ++rank;
    }
  return nullptr;
}

// There is no early exit on purpose of the result: a later match overwrites an earlier one, so the
// section highest in the string wins.
TDSPipeSection* TDrillstring::GetLastShaftSectionBySource(const TDSPipeSection* aSource) const {
  TDSPipeSection* r = nullptr;
  for (const auto& p : fParts) {
    TDSPipe* shaft = p->Shaft();
    for (int i = 0; i < shaft->Count(); ++i)
      if (shaft->GetSection(i)->ZQSubs_OwnerSection == aSource) r = shaft->GetSection(i);
  }
  return r;
}

double TDrillstring::GetLength(int aPartIndex) const {
  double s = 0;
  // A negative index skips the loop, which is how TotalLength gets 0 for an empty string from
  // Count() - 1 = -1.
  for (int i = 0; i <= aPartIndex; ++i) s += Parts(i)->TotalLength();
  return s;
}

double TDrillstring::GetMass(int aPartIndex) const {
  double s = 0;
  for (int i = 0; i <= aPartIndex; ++i) s += Parts(i)->TotalMass();
  return s;
}

double TDrillstring::GetAxialInertiaMoment(int aPartIndex) const {
  double s = 0;
  for (int i = 0; i <= aPartIndex; ++i) s += Parts(i)->TotalAxialInertiaMoment();
  return s;
}

double TDrillstring::MaxOD() const {
  double r = 0;
  for (const auto& p : fParts) r = std::max(r, p->MaxOD());
  return r;
}

double TDrillstring::GetBoyancedWeight(double aFluidDensity) const {
  double s = 0;
  for (const auto& p : fParts) s += p->GetBoyancedWeight(aFluidDensity);
  return s;
}

// A pipe may reach beyond the end of its part, so the tops of all pipes are compared with the
// plain length. With a distance from the bit of 10, a unit length of 5 and quantity 3, the top
// unit starts at 20; a pipe with Alignment 1 and length 6 ends at 27, past the part's end at 25.
double TDrillstring::GetGabariteLength(int /*aPartIndex*/) const {
  double r = TotalLength();
  for (const auto& p : fParts) {
    const double base = p->DistanceFromBit() + p->PartLength() * (p->Quantity() - 1);
    for (int i = 0; i < p->PipeCount(); ++i) {
      const TDSPipe* pipe = p->Pipes().GetPipe(i);
      const double top = base + pipe->Alignment + pipe->PipeLength();
      if (top > r) r = top;
    }
  }
  return r;
}

int TDrillstring::GetMaximumPictureWidth() const {
  const IDSPartImages* list = DSPartImages();
  int r = 0;
  if (list)
    for (const auto& p : fParts) r = std::max(r, list->PictureWidth(p->SingularImage_Index));
  return r;
}

int TDrillstring::LinkCount() const {
  int n = 0;
  for (const auto& p : fParts) n += p->LinkCount() * p->Quantity();
  return n;
}

int TDrillstring::FSSCount() const {
  int n = 0;
  for (const auto& p : fParts)
    for (int i = 0; i < p->PipeCount(); ++i)
      if (p->Pipes().GetPipe(i)->ModelType() == pmtZQ_FSS) n += p->Quantity();
  return n;
}

// Each blade section adds the part's quantity, so the result counts physical sections: two blades
// on a part of quantity 3 give 6.
int TDrillstring::BladeSectionCount() const {
  int n = 0;
  for (const auto& p : fParts)
    for (int i = 0; i < p->PipeCount(); ++i) {
      const TDSPipe* pipe = p->Pipes().GetPipe(i);
      for (int j = 0; j < pipe->Count(); ++j)
        if (pipe->GetSection(j)->SectionType() == pstBlade) n += p->Quantity();
    }
  return n;
}

int TDrillstring::MudMotorConnectionCount() const {
  int n = 0;
  for (const auto& p : fParts)
    for (int i = 0; i < p->PipeCount(); ++i) {
      const TDSPipe* pipe = p->Pipes().GetPipe(i);
      for (int j = 0; j < pipe->Count(); ++j)
        if (pipe->GetSection(j)->UpperJoint().Connection().ConnectionType() == cntMudMotor) n += p->Quantity();
    }
  return n;
}

// Appends to aList without clearing it, and the result tells whether the list holds anything,
// earlier entries included. Units share their part's sections, so the same pointer is added once
// per unit.
bool TDrillstring::BladeSectionsDefined(std::vector<TDSPipeSection*>* aList, bool aCircleCylinderContactOnly) const {
  if (!aList || fParts.empty()) return false;
  for (const auto& p : fParts)
    for (int u = 0; u < p->Quantity(); ++u)
      for (int i = 0; i < p->PipeCount(); ++i) {
        const TDSPipe* pipe = p->Pipes().GetPipe(i);
        for (int j = 0; j < pipe->Count(); ++j) {
          TDSPipeSection* s = pipe->GetSection(j);
          if (s->SectionType() != pstBlade) continue;
          if (aCircleCylinderContactOnly && s->BladeGeometry().ContactType != bctCircleCylinder) continue;
          aList->push_back(s);
        }
      }
  return !aList->empty();
}

// Looks at lower joints, which may be absent, whereas MudMotorConnectionCount looks at upper ones.
// A part is added once per unit and matching section, so it can appear repeatedly.
bool TDrillstring::MudMotorUnitsDefined(std::vector<TDSPart*>* aList) const {
  if (!aList || fParts.empty()) return false;
  for (const auto& p : fParts)
    for (int u = 0; u < p->Quantity(); ++u)
      for (int i = 0; i < p->PipeCount(); ++i) {
        const TDSPipe* pipe = p->Pipes().GetPipe(i);
        for (int j = 0; j < pipe->Count(); ++j) {
          const TDSAJoint* lower = pipe->GetSection(j)->LowerJoint();
          if (lower && lower->Connection().ConnectionType() == cntMudMotor) aList->push_back(p.get());
        }
      }
  return !aList->empty();
}

TDrillstringType TDrillstring::DrillstringType() {
  RSSUnit = nullptr;
  MudMotor = nullptr;
  return dstRotary;  // every part is a common one
}

void TDrillstring::AppendUsedMaterialCaptionList(std::vector<std::string>& aStringList) const {
  for (const auto& p : fParts) {
    // Each part fills a list of its own, which is then merged through AddCaption to keep repeats
    // out of the caller's list.
    std::vector<std::string> own;
    p->AppendUsedMaterialCaptionList(own);
    for (const std::string& c : own) AddCaption(aStringList, c);
  }
}

bool TDrillstring::HasAnotherMaterials(const std::string& aMaterialCaption) const {
  for (const auto& p : fParts)
    if (p->HasAnotherMaterials(aMaterialCaption)) return true;
  return false;
}

void TDrillstring::RenameMaterial(const std::string& aOldCaption, const std::string& aNewCaption) {
  for (const auto& p : fParts)
    for (int i = 0; i < p->PipeCount(); ++i) {
      TDSPipe* pipe = p->Pipes().GetPipe(i);
      for (int j = 0; j < pipe->Count(); ++j)
        if (AnsiSameText(pipe->GetSection(j)->MaterialCaption(), aOldCaption))
          pipe->GetSection(j)->SetMaterialCaption(aNewCaption);
    }
}

bool TDrillstring::UpdateMaterial(const std::string& aNewMaterialCaption) {
  bool changed = false;
  // The call stands before the "or" so that it runs for each part; the other way round, the first
  // change would stop the updates.
  for (const auto& p : fParts) changed = p->UpdateMaterial(aNewMaterialCaption) || changed;
  return changed;
}

bool TDrillstring::DescriptionIsCorrect(std::vector<std::string>& aWarnings, std::vector<std::string>& aErrors) const {
  if (fParts.empty()) {
    aErrors.push_back(base::LocalisedStrings(181099) + base::LocalisedStrings(181070));
    return false;
  }
  bool r = true;
  // The part's check comes first in the "and", so later parts still report their messages after
  // one has failed.
  for (const auto& p : fParts) r = p->DescriptionIsCorrect(aWarnings, aErrors, "", false) && r;
  std::vector<std::string> used;
  AppendUsedMaterialCaptionList(used);
  for (const std::string& c : used) {
    TMaterial* m = FindMaterialInDB(MaterialDB(), c);
    std::vector<std::string> w, e;
    // A used material must exist in the database and be correct itself. Its messages stay in the
    // local lists; just the verdict counts here.
    if (!m || !m->DescriptionIsCorrect(w, e)) r = false;
  }
  return r;
}

TDSProfile& TDrillstring::DSProfile() {
  if (!fDSProfile) fDSProfile = std::make_unique<TDSProfile>(this);
  // Only an empty outline is built here. One that already has segments is returned as it stands,
  // and RebuildDSProfile refreshes it.
  if (fDSProfile->Count() == 0) RebuildDSProfile();
  return *fDSProfile;
}

void TDrillstring::RebuildDSProfile() {
  if (!fDSProfile) fDSProfile = std::make_unique<TDSProfile>(this);
  fDSProfile->Clear();
  for (const auto& p : fParts) p->AddToDSProfile(fDSProfile.get(), true);
}

// The two points per interval make a joint's depth appear twice, which draws the step. With the
// bit at 1000 and parts of 30 and 70 above it, the depths are 1000, 970, 970 and 900. The two
// yield stress types produce the same curve.
void TDrillstring::InitDSParameterArrays(TDSParameterType aDSParameterType, double aBitPosition,
                                         std::vector<float>& aMDArray, std::vector<float>& aOutputArray) const {
  aMDArray.clear();
  aOutputArray.clear();
  auto point = [&](double s, double v) {
    aMDArray.push_back(float(std::max(0.0, aBitPosition - s)));
    aOutputArray.push_back(float(v));
  };
  auto interval = [&](double a, double L, double v) {
    point(a, v);
    point(a + L, v);
  };
  double dfb = 0;
  for (const auto& p : fParts) {
    switch (aDSParameterType) {
      case dspMaxAxialForce: interval(dfb, p->TotalLength(), p->MaxAllowableForce); break;
      case dspMaxTorque: interval(dfb, p->TotalLength(), p->MaxAllowableTorque); break;
      case dspDSYieldStress:
      case dspTMKYieldStress:
        for (int u = 0; u < p->Quantity(); ++u) {
          // Yield stress varies along a part, so each unit is walked shaft section by section from
          // its own lower end. A section without a material gives 0.
          double a = dfb + u * p->PartLength();
          TDSPipe* shaft = p->Shaft();
          for (int j = 0; j < shaft->Count(); ++j) {
            const TDSPipeSection* s = shaft->GetSection(j);
            const TMaterial* m = s->Material();
            interval(a, s->Length, m ? m->YieldStressTension : 0.0);
            a += s->Length;
          }
        }
        break;
    }
    dfb += p->TotalLength();
  }
}

// --- Files ---

TXMLNode TDrillstring::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot, bool aSaveUsedDBItems) {
  // In an export of marked items, an unmarked string writes nothing and returns an empty node.
  if (DSExportMarkedOnly && !NeedToExport()) return {};
  TXMLNode n = TDSAInfoItem::AddToXML(aDoc, aRoot, aSaveUsedDBItems);
  TXMLNode components = n.AppendChild(aDoc.CreateElement("Components"));
  for (auto& p : fParts) p->AddToXML(aDoc, components);
  if (aSaveUsedDBItems) AppendUsedDBItems(aDoc, n);
  return n;
}

void TDrillstring::ReadComponents(TXMLNode aRoot, bool aOlder) {
  TXMLNode components = aRoot.SelectNode("Components");
  if (!components) return;
  for (TXMLNode c = components.FirstChild(); c; c = c.NextSibling()) {
    if (IsLayoutText(c)) continue;
    // Any other node ends the reading, so components behind it are not read.
    if (c.NodeName() != "Component") break;
    // The part joins the string before it is read, so an error raised during reading leaves it in
    // the list; LoadFromFile relies on a temporary string for this reason.
    TDSPart* p = NewPart(true);
    if (aOlder)
      p->ImportFromXMLNode(c);
    else
      p->LoadFromXMLNode(c);
  }
}

void TDrillstring::LoadFromXMLNode(TXMLNode aRoot) {
  if (!aRoot) return;
  const std::string name = aRoot.NodeName();
  if (!SameText(name, XMLTagName()) && !SameText(name, "BHACase") && !SameText(name, "DSCase")) return;
  TDSAInfoItem::LoadFromXMLNode(aRoot);
  ReadComponents(aRoot, false);
  LoadUsedDBItems(aRoot, Project());
}

void TDrillstring::ImportComponentsFromXMLNode(TXMLNode aRoot) {
  if (!aRoot) return;
  const std::string name = aRoot.NodeName();
  if (!SameText(name, "BHA") && !SameText(name, "DSCase") && !SameText(name, "BHACase")) return;
  TDSAInfoItem::LoadFromXMLNode(aRoot);
  ReadComponents(aRoot, true);
}

bool TDrillstring::SaveToFile(const std::string& aFileName, bool aSaveAsBHA) {
  // The name, and the kind if asked for, change before writing and stay changed if the write
  // fails.
  Filename = aFileName;
  if (aSaveAsBHA) fDSAInfoType = ditBHA;
  TXMLDocument doc;
  TXMLNode root = AddToXML(doc, TXMLNode(), true);
  return SaveXMLToFile(aFileName, root);
}

bool TDrillstring::LoadFromFile(const std::string& aFileName) {
  if (!FileExists(aFileName)) return false;
  TXMLDocument doc;
  if (!LoadXMLDocument(doc, aFileName)) return false;
  TXMLNode root = doc.DocumentElement();
  if (!root) return false;
  // The extension has to take part in the choice because the root "DSCase" occurs in both formats:
  // in ".drs" it is read as current, in ".bha" as older.
  const std::string ext = LowerCase(ExtractFileExt(aFileName));
  const std::string name = root.NodeName();
  enum { None, Current, Older } how = None;
  TDSAInfoType kind = ditDS;
  if (ext == ".drs") {
    if (SameText(name, "DSCase") || SameText(name, "BHACase")) how = Current;
  } else if (ext == ".bha") {
    if (SameText(name, "BHA") || SameText(name, "DSCase")) {
      how = Older;
    } else if (SameText(name, "BHACase")) {
      how = Current;
      kind = ditBHA;
    }
  }
  if (how == None) return false;
  // Read into a string of its own, so that a value that does not convert
  // leaves this one as it was.
  TDrillstring read(Owner(), kind, 181509);
  // These are copied in first so that a value the reading does not touch comes back unchanged. The
  // project must be set beforehand too, since LoadFromXMLNode passes it on to LoadUsedDBItems.
  read.Caption = Caption;
  read.Version = Version;
  read.RealTimeData = RealTimeData;
  read.SetProject(Project());
  if (how == Current)
    read.LoadFromXMLNode(root);
  else
    read.ImportComponentsFromXMLNode(root);
  fParts = std::move(read.fParts);
  // The parts still refer to the temporary string, which is destroyed on return, so they must be
  // tied to this one.
  for (auto& p : fParts) p->SetDrillstring(this);
  Caption = read.Caption;
  Version = read.Version;
  RealTimeData = read.RealTimeData;
  fDSAInfoType = kind;
  Filename = aFileName;
  RSSUnit = MudMotor = nullptr;
  // The outline described the replaced parts; emptying it makes DSProfile build a new one on the
  // next request.
  fDSProfile->Clear();
  return true;
}

}  // namespace zq::modules::drillstring
