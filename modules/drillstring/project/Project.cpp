/*
 * Keeps a project's items in seven lists and moves them to and from one XML file. A list's place
 * in fLists is the value of its TDSAInfoType, so kListTags must follow the order of that enum.
 * Loading replaces the lists only once the file is found, parsed and seen to have the right root.
 * Renames collect until ApplyRenames carries them out or Clear, which a load also runs, drops
 * them.
 */
#include "modules/drillstring/project/Project.h"

#include <filesystem>

#include "base/LocalisedStrings.h"
#include "modules/drillstring/fluid/DrillingFluid.h"
#include "modules/drillstring/string/Drillstring.h"
#include "modules/drillstring/wellbore/Wellbore.h"
#include "modules/drillstring/wellpath/WellpathFiles.h"

namespace zq::modules::drillstring {

namespace {

// Compares byte by byte. The casts are needed because std::tolower is undefined for negative
// values, which a plain char above 127 can have.
bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

constexpr const char* kListTags[TDSAProject::ListCount] = {
    "Wellpaths", "Wellbores", "BHACases", "DSCases", "FluidCases", "TemperatureMaps", "PressureDistributions"};

}  // namespace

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

TDSAProject::TDSAProject() {
  for (int i = 0; i < ListCount; ++i)
    fLists[size_t(i)] = std::make_unique<TDSAInfoList>(TDSAInfoType(i), this, kListTags[i]);
}

std::string TDSAProject::GetProjectFileName() const {
  const size_t p = FileName.find_last_of("/\\");
  return p == std::string::npos ? FileName : FileName.substr(p + 1);
}

void TDSAProject::ApplyRenames() {
  for (const TDBItemToRename& r : fRenames) {
    // Other kinds are passed over here, yet the clear at the end forgets them as well.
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
  // FileName changes before the lists are read, so an item that asks the project for its name
  // meanwhile gets the new one. A wrong root puts the old name back.
  const std::string Saved = FileName;
  FileName = aFileName;
  if (!LoadFromXMLNode(Doc.DocumentElement())) {
    FileName = Saved;
    return false;
  }
  return true;
}

}  // namespace zq::modules::drillstring
