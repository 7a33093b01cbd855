#pragma once
// The base of a named item of a drill-string project (a wellpath, a
// wellbore, a fluid case, ...): its kind, caption, version and real-time
// flag, and the copies of the database items it uses, written beside it
// ("Materials", "Formations", "Fluids") and merged into the global databases
// when it is read.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "modules/drillstring/XMLUtils.h"
#include "modules/drillstring/db/CustomDB.h"
#include "modules/drillstring/db/DBLists.h"

namespace zq::modules::drillstring {

enum TDSAInfoType : uint8_t {
  ditWellpath,
  ditWellbore,
  ditBHA,
  ditDS,
  ditFluidCase,
  ditTemperatureMap,
  ditPressureMap
};

// Set: only the items marked for export are written.
extern bool DSExportMarkedOnly;

// The fluid database whose copies travel with the items that use its fluids;
// the fluid library sets it when it loads its global database (none before).
extern TCustomDB* (*UsedFluidDatabase)();

class TDSAInfoList;

// The base of every piece of project data: whether it is exported and
// reported, written as "Export" and "Report".
class TDSAProjectData {
 public:
  TDSAProjectData() = default;
  virtual ~TDSAProjectData() = default;

  bool NeedToExport() const { return fNeedToExport; }
  virtual void SetNeedToExport(bool Value) { fNeedToExport = Value; }
  bool NeedToReport = true;

  // Reads the booleans "Export" and "Report" (an absent element leaves its
  // flag).
  virtual void LoadFromXMLNode(TXMLNode aRoot);
  // Both write "Export" and "Report" as children of aRoot.
  virtual void AddToXML(TXMLDocument& aDoc, TXMLNode aRoot);
  virtual void SaveToXML(TXMLDocument& aDoc, TXMLNode aRoot);

 private:
  bool fNeedToExport = true;
};

class TDSAInfoItem : public TDSAProjectData {
 public:
  explicit TDSAInfoItem(TDSAInfoType aType, TDSAInfoList* aOwner = nullptr) : fDSAInfoType(aType), fOwner(aOwner) {}

  std::string Caption;
  std::string Version;
  bool Modified = false;
  bool RealTimeData = false;

  TDSAInfoType DSAInfoType() const { return fDSAInfoType; }
  // The list that made the item and owns it; none for an item on its own.
  TDSAInfoList* Owner() const { return fOwner; }
  // The project the item belongs to (its list's), named in the merge
  // questions; an item on its own has the one SetProject gave it.
  TDBMergeProject* Project() const;
  void SetProject(TDBMergeProject* aProject) { fOwnProject = aProject; }
  // "Wellpath", "Wellbore", "BHACase", "DSCase", "FluidCase",
  // "TemperatureMap", "PressureDistribution"; "EmptyTagName" otherwise.
  std::string XMLTagName() const;
  // The kind's caption (the program's text of the kind).
  std::string ItemCaption() const;
  // The project's ProjectSavesItem for an item of a project; true otherwise.
  bool NeedToSaveItem() const;
  // With an owner: the first of ItemCaption + " 1", " 2", ... that no item
  // of the owner carries (exact comparison) becomes the caption and is
  // returned; without one nothing changes (the caption is returned).
  std::string InitUniqueCaption();

  virtual void AppendUsedMaterialCaptionList(std::vector<std::string>&) const {}
  virtual void AppendUsedFormationCaptionList(std::vector<std::string>&) const {}
  virtual void AppendUsedFluidCaptionList(std::vector<std::string>&) const {}
  virtual void Assign(const TDSAInfoItem& aSource);
  // Reads "Caption", "Version" and "RealTimeData" (not "Export", "Report").
  void LoadFromXMLNode(TXMLNode aRoot) override;
  // Appends the item's element with "Caption", "Version" and, when set,
  // "RealTimeData"; returns it.
  using TDSAProjectData::AddToXML;
  virtual TXMLNode AddToXML(TXMLDocument& aDoc, TXMLNode aRoot, bool aSaveUsedDBItems);
  virtual bool DescriptionIsCorrect(std::vector<std::string>&, std::vector<std::string>&) const { return true; }

  // The "Materials", "Formations" and "Fluids" sections with copies of the
  // used items found in the global databases (a section only for a kind in
  // use).
  void AppendUsedDBItems(TXMLDocument& aDoc, TXMLNode aRoot) const;
  // Merges the copies under aRoot into the global databases; without a
  // section, a used item the database lacks is announced and added with its
  // defaults.
  void LoadUsedDBItems(TXMLNode aRoot, TDBMergeProject* aProject) const;

 protected:
  TDSAInfoType fDSAInfoType;

 private:
  friend class TDSAInfoList;
  TDSAInfoList* fOwner = nullptr;
  TDBMergeProject* fOwnProject = nullptr;
};

// What a project asks of its lists' items.
class IDSAItemProject : public TDBMergeProject {
 public:
  // Whether the project writes aItem.
  virtual bool ProjectSavesItem(const TDSAInfoItem& aItem) const = 0;
};

// The project items of one kind, owned, in order. A list of a project
// names it; its items' Project is the list's.
class TDSAInfoList {
 public:
  explicit TDSAInfoList(TDSAInfoType aType, TDBMergeProject* aProject = nullptr, std::string aXMLTagName = {})
      : fDSAInfoType(aType), fProject(aProject), fXMLTagName(std::move(aXMLTagName)) {}
  TDSAInfoList(const TDSAInfoList&) = delete;
  TDSAInfoList& operator=(const TDSAInfoList&) = delete;

  TDSAInfoType DSAInfoType() const { return fDSAInfoType; }
  TDBMergeProject* Project() const { return fProject; }
  const std::string& XMLTagName() const { return fXMLTagName; }
  void SetXMLTagName(const std::string& Value) { fXMLTagName = Value; }
  bool TreeNodeExpanded = true;

  int Count() const { return int(fItems.size()); }
  TDSAInfoItem* Items(int i) const { return fItems.at(size_t(i)).get(); }
  // The kind's texts: the item caption, its "for" form, its plural, and the
  // list's caption.
  std::string ItemCaption() const;
  std::string ItemCaptionFor() const;
  std::string ItemCaptionPlural() const;
  std::string Caption() const;
  // The items whose NeedToExport is set; no item is reported (0).
  int NeedToExportCount() const;
  int NeedToReportCount() const { return 0; }

  // A new item of the list's kind owned by the list, appended: a wellpath,
  // wellbore, BHA, drill string or fluid case; none (nothing appended) for
  // temperature maps and pressure distributions. Made by the fluid library,
  // which holds every kind.
  TDSAInfoItem* NewItem();
  // The first item whose caption equals aCaption ignoring case.
  TDSAInfoItem* GetItemByCaption(const std::string& aCaption) const;
  // After aItem got a new caption: when another item carries it (ignoring
  // case), aItem gets aOldCaption back.
  void ApplyNewItemCaption(TDSAInfoItem& aItem, const std::string& aOldCaption) const;
  // Item i taken out of the list, now the caller's (no owner, no project).
  std::unique_ptr<TDSAInfoItem> TakeItem(int i);
  void RemoveItemByIndex(int) {}
  void DeleteResultsForItem(TDSAInfoItem*) {}
  void Clear() { fItems.clear(); }
  // Asks every item (all of them); true when all answered true.
  bool DescriptionIsCorrect(std::vector<std::string>& aWarnings, std::vector<std::string>& aErrors) const;
  // When aRoot is named XMLTagName (ignoring case): the list cleared and one
  // item per child element. Another element leaves the list as it is. With
  // NewItem, defined by the fluid library.
  void LoadFromXMLNode(TXMLNode aRoot);
  // The list's element with its items' elements (used database items not
  // written), appended to aRoot.
  TXMLNode SaveToXML(TXMLDocument& aDoc, TXMLNode aRoot) const;

 private:
  TDSAInfoType fDSAInfoType;
  TDBMergeProject* fProject;
  std::string fXMLTagName;
  std::vector<std::unique_ptr<TDSAInfoItem>> fItems;
  TDSAInfoItem* Adopt(std::unique_ptr<TDSAInfoItem> aItem);
};

}  // namespace zq::modules::drillstring
