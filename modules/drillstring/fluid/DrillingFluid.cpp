#include "modules/drillstring/fluid/DrillingFluid.h"

#include "modules/drillstring/db/Materials.h"
#include "modules/drillstring/string/Drillstring.h"

namespace zq::modules::drillstring {

TDrillingFluid::TDrillingFluid(TDSAInfoList* aOwner)
    : TDSAInfoItem(ditFluidCase, aOwner), Fluid(std::make_unique<TFluid>()) {}

void TDrillingFluid::LoadFromXMLNode(TXMLNode aRoot) {
  std::string caption = Fluid->Caption();
  if (ReadXMLString(caption, aRoot, "Caption")) Fluid->SetCaption(caption);
  ReadXMLFloat(Fluid->Density, aRoot, "Density");
  ReadXMLFloat(Fluid->DynViscousity, aRoot, "DynViscousity");
}

TXMLNode TDrillingFluid::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot, bool aSaveUsedDBItems) {
  if ((DSExportMarkedOnly && !NeedToExport()) || !NeedToSaveItem()) return TXMLNode();
  TXMLNode e = aRoot.AppendChild(aDoc.CreateElement(XMLTagName()));
  AddXMLString(aDoc, e, "Caption", Fluid->Caption());
  AddXMLFloat(aDoc, e, "Density", Density());
  AddXMLFloat(aDoc, e, "DynViscousity", DynViscousity());
  if (aSaveUsedDBItems) AppendUsedDBItems(aDoc, e);
  return e;
}

bool TDrillingFluid::DescriptionIsCorrect(std::vector<std::string>& aWarnings, std::vector<std::string>& aErrors) const {
  return Fluid->DescriptionIsCorrect(aWarnings, aErrors);
}

TDSAInfoItem* TDSAInfoList::NewItem(TDSAInfoType aType) {
  std::unique_ptr<TDSAInfoItem> item;
  if (aType == ditFluidCase) item = std::make_unique<TDrillingFluid>(this);
  if (aType == ditDS) item = std::make_unique<TDrillstring>(this);
  if (aType == ditBHA) item = std::make_unique<TBHA>(this);
  if (!item) return nullptr;
  fItems.push_back(std::move(item));
  return fItems.back().get();
}

}  // namespace zq::modules::drillstring
