#include "modules/drillstring/project/Project.h"

#include <filesystem>

#include "base/LocalisedStrings.h"
#include "modules/drillstring/fluid/DrillingFluid.h"
#include "modules/drillstring/string/Drillstring.h"
#include "modules/drillstring/wellbore/Wellbore.h"
#include "modules/drillstring/wellpath/WellpathFiles.h"

namespace zq::modules::drillstring {

namespace {

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

constexpr const char* kListTags[TDSAProject::ListCount] = {
    "Wellpaths", "Wellbores", "BHACases", "DSCases", "FluidCases", "TemperatureMaps", "PressureDistributions"};

constexpr int kItemCaptions[TDSAProject::ListCount] = {181515, 181519, 185043, 181509, 185042, 181524, 181525};

TXMLNode LastChildElement(TXMLNode aParent) {
  TXMLNode Last;
  for (TXMLNode c = aParent.FirstChild(); c; c = c.NextSibling())
    if (c.NodeType() == 1) Last = c;
  return Last;
}

}  // namespace

void TDSAWellpathItem::Assign(const TDSAInfoItem& aSource) {
  TDSAInfoItem::Assign(aSource);
  Wellpath.Caption = Caption;
}

void TDSAWellpathItem::LoadFromXMLNode(TXMLNode aRoot) {
  LoadWellpathFromXMLNode(Wellpath, aRoot);
  Caption = Wellpath.Caption;
  Version = Wellpath.Version;
  RealTimeData = Wellpath.RealTimeData;
}

TXMLNode TDSAWellpathItem::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot, bool) {
  if (!NeedToSaveItem()) return TXMLNode();
  Wellpath.Caption = Caption;
  Wellpath.Version = Version;
  Wellpath.RealTimeData = RealTimeData;
  AddWellpathToXML(Wellpath, aDoc, aRoot);
  return aRoot ? LastChildElement(aRoot) : aDoc.DocumentElement();
}

std::string GetColorSchemeName(TDSAColorScheme aScheme) {
  switch (aScheme) {
    case clsLuna: return "Luna";
    case clsObsidium: return "Obsidium";
    case clsSilver: return "Silver";
  }
  return "Silver";
}

TDSAColorScheme GetColorSchemeByName(const std::string& aName) {
  for (TDSAColorScheme s : {clsLuna, clsObsidium, clsSilver})
    if (SameText(GetColorSchemeName(s), aName)) return s;
  return clsSilver;
}

TDSAInfoItem* TDSAProjectList::NewItem() {
  std::unique_ptr<TDSAInfoItem> item;
  switch (fType) {
    case ditWellpath: item = std::make_unique<TDSAWellpathItem>(); break;
    case ditWellbore: item = std::make_unique<TWellbore>(); break;
    case ditBHA: item = std::make_unique<TBHA>(); break;
    case ditDS: item = std::make_unique<TDrillstring>(); break;
    case ditFluidCase: item = std::make_unique<TDrillingFluid>(); break;
    default: return nullptr;
  }
  item->Project = fProject;
  fItems.push_back(std::move(item));
  return fItems.back().get();
}

std::unique_ptr<TDSAInfoItem> TDSAProjectList::TakeItem(int i) {
  std::unique_ptr<TDSAInfoItem> item = std::move(fItems.at(size_t(i)));
  fItems.erase(fItems.begin() + i);
  item->Project = nullptr;
  return item;
}

TDSAInfoItem* TDSAProjectList::GetItemByCaption(const std::string& aCaption) const {
  for (const auto& i : fItems)
    if (SameText(i->Caption, aCaption)) return i.get();
  return nullptr;
}

std::string TDSAProjectList::InitUniqueCaption(TDSAInfoItem& aItem) const {
  const std::string Base = base::LocalisedStrings(kItemCaptions[size_t(fType)]);
  for (int n = 1;; ++n) {
    const std::string c = Base + " " + std::to_string(n);
    bool used = false;
    for (const auto& i : fItems) used = used || i->Caption == c;
    if (!used) return aItem.Caption = c;
  }
}

void TDSAProjectList::ApplyNewItemCaption(TDSAInfoItem& aItem, const std::string& aOldCaption) const {
  for (const auto& i : fItems)
    if (i.get() != &aItem && SameText(i->Caption, aItem.Caption)) {
      aItem.Caption = aOldCaption;
      return;
    }
}

void TDSAProjectList::LoadFromXMLNode(TXMLNode aRoot) {
  if (!aRoot || !SameText(aRoot.NodeName(), fXMLTagName)) return;
  fItems.clear();
  for (TXMLNode c = aRoot.FirstChild(); c; c = c.NextSibling()) {
    if (c.NodeType() != 1) continue;
    if (TDSAInfoItem* i = NewItem()) i->LoadFromXMLNode(c);
  }
}

TXMLNode TDSAProjectList::SaveToXML(TXMLDocument& aDoc, TXMLNode aRoot) const {
  TXMLNode e = aRoot.AppendChild(aDoc.CreateElement(fXMLTagName));
  for (const auto& i : fItems) i->AddToXML(aDoc, e, false);
  return e;
}

TDSAProject::TDSAProject() {
  for (int i = 0; i < ListCount; ++i)
    fLists[size_t(i)] = std::make_unique<TDSAProjectList>(TDSAInfoType(i), this, kListTags[i]);
}

std::string TDSAProject::GetProjectFileName() const {
  const size_t p = FileName.find_last_of("/\\");
  return p == std::string::npos ? FileName : FileName.substr(p + 1);
}

void TDSAProject::ApplyRenames() {
  for (const TDBItemToRename& r : fRenames) {
    if (r.Kind != dbtMaterials) continue;
    for (TDSAInfoType t : {ditBHA, ditDS})
      for (int i = 0; i < List(t).Count(); ++i)
        static_cast<TDrillstring*>(List(t).Items(i))->RenameMaterial(r.OldCaption, r.NewCaption);
  }
  fRenames.clear();
}

void TDSAProject::Clear() {
  for (auto& l : fLists) l->Clear();
  fRenames.clear();
}

void TDSAProject::AddToXML(TXMLDocument& aDoc) const {
  aDoc.SetDocumentElement(aDoc.CreateElement("DSAProject"));
  TXMLNode Root = aDoc.DocumentElement();
  for (const auto& l : fLists) l->SaveToXML(aDoc, Root);
}

bool TDSAProject::LoadFromXMLNode(TXMLNode aRoot) {
  if (!aRoot || !SameText(aRoot.NodeName(), "DSAProject")) return false;
  Clear();
  for (auto& l : fLists) l->LoadFromXMLNode(aRoot.SelectNode(l->XMLTagName()));
  return true;
}

bool TDSAProject::SaveToFile(const std::string& aFileName) {
  TXMLDocument Doc;
  AddToXML(Doc);
  if (!SaveXMLToFile(aFileName, Doc.DocumentElement())) return false;
  FileName = aFileName;
  return true;
}

bool TDSAProject::LoadFromFile(const std::string& aFileName) {
  std::error_code ec;
  if (!std::filesystem::exists(aFileName, ec)) return false;
  TXMLDocument Doc;
  if (!LoadXMLDocument(Doc, aFileName)) return false;
  const std::string Saved = FileName;
  FileName = aFileName;
  if (!LoadFromXMLNode(Doc.DocumentElement())) {
    FileName = Saved;
    return false;
  }
  return true;
}

}  // namespace zq::modules::drillstring
