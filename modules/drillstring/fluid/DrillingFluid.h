#pragma once
// The items of a drilling project (wellpath, wellbore, drill string, fluid
// case ...) and the fluid case: one drilling fluid of the project, written
// as its caption, density and viscosity. A project item may carry copies of
// the database items it uses ("Materials", "Formations", "Fluids") so that
// another installation can take them into its databases.

#include <memory>
#include <string>
#include <vector>

#include "modules/drillstring/XMLUtils.h"
#include "modules/drillstring/fluid/Fluid.h"

namespace zq::modules::drillstring {

enum TDSAInfoType : int {
  ditWellpath = 0,
  ditWellbore = 1,
  ditBHA = 2,
  ditDS = 3,
  ditFluidCase = 4,
  ditTemperatureMap = 5,
  ditPressureMap = 6
};

// Set: only the items marked for export are written.
extern bool DSExportMarkedOnly;

class TDSAInfoList;

class TDSAInfoItem {
 public:
  explicit TDSAInfoItem(TDSAInfoList* aOwner = nullptr) : fOwner(aOwner) {}
  virtual ~TDSAInfoItem() = default;

  TDSAInfoType DSAInfoType() const { return fDSAInfoType; }
  TDSAInfoList* Owner() const { return fOwner; }
  std::string Caption;
  std::string Version;
  bool RealTimeData = false;
  // The export mark of the item's project data.
  bool ExportMark = false;

  // "Wellpath", "Wellbore", "BHACase", "DSCase", "FluidCase",
  // "TemperatureMap", "PressureDistribution"; "EmptyTagName" otherwise.
  std::string XMLTagName() const;
  bool NeedToSaveItem() const { return true; }
  bool NeedToExport() const { return ExportMark; }

  virtual void LoadFromXMLNode(TXMLNode aRoot);
  virtual void AppendUsedMaterialCaptionList(std::vector<std::string>&) const {}
  virtual void AppendUsedFormationCaptionList(std::vector<std::string>&) const {}
  virtual void AppendUsedFluidCaptionList(std::vector<std::string>&) const {}
  virtual void Assign(const TDSAInfoItem* aSource);
  // The item's element under aRoot ("Caption", "Version" and, when set,
  // "RealTimeData"); none when the item is not to be saved.
  virtual TXMLNode AddToXML(TXMLDocument& aDoc, TXMLNode aRoot, bool aSaveUsedDBItems);
  virtual bool DescriptionIsCorrect(std::vector<std::string>&, std::vector<std::string>&) const { return true; }

  // Copies of the used materials, formations and fluids that the global
  // databases find by caption, each group in its element ("Materials",
  // "Formations", "Fluids"), written only when the item uses one.
  void AppendUsedDBItems(TXMLDocument& aDoc, TXMLNode aItemElement) const;

 protected:
  TDSAInfoType fDSAInfoType = ditWellpath;

 private:
  TDSAInfoList* fOwner = nullptr;
};

class TDrillingFluid : public TDSAInfoItem {
 public:
  explicit TDrillingFluid(TDSAInfoList* aOwner = nullptr);

  std::string FileName;
  const std::unique_ptr<TFluid> Fluid;

  double Density() const { return Fluid ? Fluid->Density : 0.0; }
  double DynViscousity() const { return Fluid ? Fluid->DynViscousity : 0.0; }

  void LoadFromXMLNode(TXMLNode aRoot) override;
  TXMLNode AddToXML(TXMLDocument& aDoc, TXMLNode aRoot, bool aSaveUsedDBItems) override;
  bool DescriptionIsCorrect(std::vector<std::string>& aWarnings, std::vector<std::string>& aErrors) const override;
};

// The items of a project, owned, in order.
class TDSAInfoList {
 public:
  int Count() const { return int(fItems.size()); }
  TDSAInfoItem* Items(int i) const { return fItems.at(size_t(i)).get(); }
  // A new item of the kind, appended; none for a kind this list cannot make.
  TDSAInfoItem* NewItem(TDSAInfoType aType);

 private:
  std::vector<std::unique_ptr<TDSAInfoItem>> fItems;
};

}  // namespace zq::modules::drillstring
