#pragma once
// The base of a named item of a drill-string project (a wellpath, a
// wellbore, ...): its kind, caption, version and real-time flag, and the
// copies of the database items it uses, written beside it ("Materials",
// "Formations") and merged into the global databases when it is read.

#include <cstdint>
#include <string>
#include <vector>

#include "modules/drillstring/XMLUtils.h"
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

class TDSAInfoItem {
 public:
  explicit TDSAInfoItem(TDSAInfoType aType) : fDSAInfoType(aType) {}
  virtual ~TDSAInfoItem() = default;

  std::string Caption;
  std::string Version;
  bool Modified = false;
  bool RealTimeData = false;
  // The project the item belongs to, named in the merge questions; none for
  // an item on its own.
  TDBMergeProject* Project = nullptr;

  TDSAInfoType DSAInfoType() const { return fDSAInfoType; }
  // "Wellpath", "Wellbore", "BHACase", "DSCase", "FluidCase", ...
  std::string XMLTagName() const;

  virtual void AppendUsedMaterialCaptionList(std::vector<std::string>&) const {}
  virtual void AppendUsedFormationCaptionList(std::vector<std::string>&) const {}
  virtual void Assign(const TDSAInfoItem& aSource);
  // Reads "Caption", "Version" and "RealTimeData".
  virtual void LoadFromXMLNode(TXMLNode aRoot);
  // Appends the item's element with "Caption", "Version" and, when set,
  // "RealTimeData"; returns it.
  virtual TXMLNode AddToXML(TXMLDocument& aDoc, TXMLNode aRoot, bool aSaveUsedDBItems);
  virtual bool DescriptionIsCorrect(std::vector<std::string>&, std::vector<std::string>&) const { return true; }

  // The "Materials" and "Formations" sections with copies of the used items
  // found in the global databases (a section only for a kind in use).
  void AppendUsedDBItems(TXMLDocument& aDoc, TXMLNode aRoot) const;
  // Merges the copies under aRoot into the global databases; without a
  // section, a used item the database lacks is announced and added with its
  // defaults.
  void LoadUsedDBItems(TXMLNode aRoot, TDBMergeProject* aProject) const;

 private:
  TDSAInfoType fDSAInfoType;
};

}  // namespace zq::modules::drillstring
