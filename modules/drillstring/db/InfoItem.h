#pragma once
// The base of a named item of a drill-string project (a wellpath, a
// wellbore, a fluid case, ...): its kind, caption, version and real-time
// flag, and the copies of the database items it uses, written beside it
// ("Materials", "Formations", "Fluids") and merged into the global databases
// when it is read.

#include <cstdint>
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

class TDSAInfoItem {
 public:
  explicit TDSAInfoItem(TDSAInfoType aType, TDSAInfoList* aOwner = nullptr) : fDSAInfoType(aType), fOwner(aOwner) {}
  virtual ~TDSAInfoItem() = default;

  std::string Caption;
  std::string Version;
  bool Modified = false;
  bool RealTimeData = false;
  // The export mark of the item's project data.
  bool ExportMark = false;
  // The project the item belongs to, named in the merge questions; none for
  // an item on its own.
  TDBMergeProject* Project = nullptr;

  TDSAInfoType DSAInfoType() const { return fDSAInfoType; }
  TDSAInfoList* Owner() const { return fOwner; }
  // "Wellpath", "Wellbore", "BHACase", "DSCase", "FluidCase",
  // "TemperatureMap", "PressureDistribution"; "EmptyTagName" otherwise.
  std::string XMLTagName() const;
  bool NeedToSaveItem() const { return true; }
  bool NeedToExport() const { return ExportMark; }

  virtual void AppendUsedMaterialCaptionList(std::vector<std::string>&) const {}
  virtual void AppendUsedFormationCaptionList(std::vector<std::string>&) const {}
  virtual void AppendUsedFluidCaptionList(std::vector<std::string>&) const {}
  virtual void Assign(const TDSAInfoItem& aSource);
  // Reads "Caption", "Version" and "RealTimeData".
  virtual void LoadFromXMLNode(TXMLNode aRoot);
  // Appends the item's element with "Caption", "Version" and, when set,
  // "RealTimeData"; returns it.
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
  TDSAInfoList* fOwner = nullptr;
};

}  // namespace zq::modules::drillstring
