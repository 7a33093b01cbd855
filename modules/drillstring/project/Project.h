#pragma once
// A drill-string project: a file name and seven lists of project items, in
// the order wellpaths, wellbores, BHA cases, drill strings, fluid cases,
// temperature maps and pressure distributions. Its file (".dsaproj") has the
// root "DSAProject" holding one element per list ("Wellpaths", "Wellbores",
// "BHACases", "DSCases", "FluidCases", "TemperatureMaps",
// "PressureDistributions"), each holding the elements of its items as the
// items write them. The project collects the renames that merging its
// database copies into the global databases asks for.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "modules/drillstring/DSAOptions.h"
#include "modules/drillstring/XMLUtils.h"
#include "modules/drillstring/db/DBLists.h"
#include "modules/drillstring/db/InfoItem.h"
#include "modules/drillstring/trajectory/Wellpath.h"
#include "modules/drillstring/wellpath/WellpathItem.h"

namespace zq::modules::drillstring {

// The names of the colour schemes of the module's windows (the options'
// TDSAColorScheme).
std::string GetColorSchemeName(TDSAColorScheme aScheme);
// The scheme whose name equals aName ignoring case; clsSilver when none does.
TDSAColorScheme GetColorSchemeByName(const std::string& aName);

class TDSAProject : public IDSAItemProject {
 public:
  TDSAProject();

  std::string FileName;
  static constexpr int ListCount = 7;
  // The list of a kind.
  TDSAInfoList& List(TDSAInfoType aType) { return *fLists[size_t(aType)]; }
  const TDSAInfoList& List(TDSAInfoType aType) const { return *fLists[size_t(aType)]; }

  // The file name without its folder ("/" or "\" separated).
  std::string GetProjectFileName() const;
  std::string ProjectFileName() const override { return GetProjectFileName(); }
  // Every item is written.
  bool ProjectSavesItem(const TDSAInfoItem&) const override { return true; }

  const std::vector<TDBItemToRename>& ItemsToRename() const { return fRenames; }
  void AddItemToRename(const TDBItemToRename& aRecord) override { fRenames.push_back(aRecord); }
  // The pending material renames applied to the sections of the project's
  // drill strings and BHAs, then all pending renames forgotten.
  void ApplyRenames();

  void Clear();
  // The root "DSAProject" with the seven lists.
  void AddToXML(TXMLDocument& aDoc) const;
  // The lists found under a "DSAProject" root; false (nothing changed) for
  // another root.
  bool LoadFromXMLNode(TXMLNode aRoot);
  // Writes the project file; FileName becomes aFileName when it is written.
  bool SaveToFile(const std::string& aFileName);
  // A missing file or one that is no XML document ("Cannot load %s!" shown)
  // or whose root is not "DSAProject" changes nothing and gives false.
  bool LoadFromFile(const std::string& aFileName);

 private:
  std::array<std::unique_ptr<TDSAInfoList>, ListCount> fLists;
  std::vector<TDBItemToRename> fRenames;
};

}  // namespace zq::modules::drillstring
