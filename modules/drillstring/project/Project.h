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

namespace zq::modules::drillstring {

class TDSAProject;

// A wellpath as a project item: the item's caption, version and real-time
// flag are the wellpath's own when it is written or read.
class TDSAWellpathItem : public TDSAInfoItem {
 public:
  explicit TDSAWellpathItem(TDSAInfoList* aOwner = nullptr) : TDSAInfoItem(ditWellpath, aOwner) {}
  TWellpath Wellpath;

  void Assign(const TDSAInfoItem& aSource) override;
  void LoadFromXMLNode(TXMLNode aRoot) override;
  TXMLNode AddToXML(TXMLDocument& aDoc, TXMLNode aRoot, bool aSaveUsedDBItems) override;
};

// The names of the colour schemes of the module's windows (the options'
// TDSAColorScheme).
std::string GetColorSchemeName(TDSAColorScheme aScheme);
// The scheme whose name equals aName ignoring case; clsSilver when none does.
TDSAColorScheme GetColorSchemeByName(const std::string& aName);

// One list of a project: owns its items, all of one kind.
class TDSAProjectList {
 public:
  TDSAProjectList(TDSAInfoType aType, TDSAProject* aProject, std::string aXMLTagName)
      : fType(aType), fProject(aProject), fXMLTagName(std::move(aXMLTagName)) {}

  TDSAInfoType DSAInfoType() const { return fType; }
  TDSAProject* Project() const { return fProject; }
  const std::string& XMLTagName() const { return fXMLTagName; }
  bool TreeNodeExpanded = true;

  int Count() const { return int(fItems.size()); }
  TDSAInfoItem* Items(int i) const { return fItems.at(size_t(i)).get(); }
  // A new item of the list's kind, appended; none (nothing appended) for
  // temperature maps and pressure distributions.
  TDSAInfoItem* NewItem();
  // The first item whose caption equals aCaption ignoring case.
  TDSAInfoItem* GetItemByCaption(const std::string& aCaption) const;
  // The first of "<kind caption> 1", "<kind caption> 2", ... that no item of
  // the list carries (exact comparison) becomes aItem's caption.
  std::string InitUniqueCaption(TDSAInfoItem& aItem) const;
  // After aItem got a new caption: when another item carries it (ignoring
  // case), aItem gets aOldCaption back.
  void ApplyNewItemCaption(TDSAInfoItem& aItem, const std::string& aOldCaption) const;
  // Item i taken out of the list, now the caller's (no longer of the project).
  std::unique_ptr<TDSAInfoItem> TakeItem(int i);
  void Clear() { fItems.clear(); }
  // When aRoot is named XMLTagName (ignoring case): the list cleared and one
  // item per child element. Another element leaves the list as it is.
  void LoadFromXMLNode(TXMLNode aRoot);
  // The list's element with its items' elements, appended to aRoot.
  TXMLNode SaveToXML(TXMLDocument& aDoc, TXMLNode aRoot) const;

 private:
  TDSAInfoType fType;
  TDSAProject* fProject;
  std::string fXMLTagName;
  std::vector<std::unique_ptr<TDSAInfoItem>> fItems;
};

class TDSAProject : public TDBMergeProject {
 public:
  TDSAProject();

  std::string FileName;
  static constexpr int ListCount = 7;
  // The list of a kind.
  TDSAProjectList& List(TDSAInfoType aType) { return *fLists[size_t(aType)]; }
  const TDSAProjectList& List(TDSAInfoType aType) const { return *fLists[size_t(aType)]; }

  // The file name without its folder ("/" or "\" separated).
  std::string GetProjectFileName() const;
  std::string ProjectFileName() const override { return GetProjectFileName(); }
  // Every item is written.
  bool ProjectSavesItem(const TDSAInfoItem&) const { return true; }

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
  std::array<std::unique_ptr<TDSAProjectList>, ListCount> fLists;
  std::vector<TDBItemToRename> fRenames;
};

}  // namespace zq::modules::drillstring
