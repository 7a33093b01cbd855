#pragma once
// The fluid case: one drilling fluid of a project, written as its caption,
// density and viscosity. The fluid library also makes the items of a
// project's lists (TDSAInfoList::NewItem, every kind). A project item may carry copies of
// the database items it uses ("Materials", "Formations", "Fluids") so that
// another installation can take them into its databases.

#include <memory>
#include <string>
#include <vector>

#include "modules/drillstring/XMLUtils.h"
#include "modules/drillstring/db/InfoItem.h"
#include "modules/drillstring/fluid/Fluid.h"

namespace zq::modules::drillstring {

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

}  // namespace zq::modules::drillstring
