#include "modules/drillstring/fluid/DrillingFluid.h"

#include "modules/drillstring/db/Materials.h"

namespace zq::modules::drillstring {

bool DSExportMarkedOnly = false;

std::string TDSAInfoItem::XMLTagName() const {
  switch (fDSAInfoType) {
    case ditWellpath: return "Wellpath";
    case ditWellbore: return "Wellbore";
    case ditBHA: return "BHACase";
    case ditDS: return "DSCase";
    case ditFluidCase: return "FluidCase";
    case ditTemperatureMap: return "TemperatureMap";
    case ditPressureMap: return "PressureDistribution";
  }
  return "EmptyTagName";
}

void TDSAInfoItem::LoadFromXMLNode(TXMLNode aRoot) {
  ReadXMLString(Caption, aRoot, "Caption");
  ReadXMLString(Version, aRoot, "Version");
  ReadXMLBoolean(RealTimeData, aRoot, "RealTimeData");
}

void TDSAInfoItem::Assign(const TDSAInfoItem* aSource) {
  if (!aSource) return;
  Caption = aSource->Caption;
  fDSAInfoType = aSource->fDSAInfoType;
}

TXMLNode TDSAInfoItem::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot, bool aSaveUsedDBItems) {
  if (!NeedToSaveItem()) return TXMLNode();
  TXMLNode e = aRoot.AppendChild(aDoc.CreateElement(XMLTagName()));
  AddXMLString(aDoc, e, "Caption", Caption);
  AddXMLString(aDoc, e, "Version", Version);
  if (RealTimeData) AddXMLBoolean(aDoc, e, "RealTimeData", true);
  if (aSaveUsedDBItems) AppendUsedDBItems(aDoc, e);
  return e;
}

namespace {

void AppendGroup(TXMLDocument& aDoc, TXMLNode aItemElement, const char* aName, const std::vector<std::string>& aCaptions,
                 TCustomDB* aDatabase) {
  if (aCaptions.empty()) return;
  TXMLNode group = aItemElement.AppendChild(aDoc.CreateElement(aName));
  if (!aDatabase) return;
  for (const std::string& c : aCaptions)
    if (TCustomDBItem* item = aDatabase->GetItemByCaption(c)) item->AddToXML(aDoc, group);
}

}  // namespace

void TDSAInfoItem::AppendUsedDBItems(TXMLDocument& aDoc, TXMLNode aItemElement) const {
  std::vector<std::string> captions;
  AppendUsedMaterialCaptionList(captions);
  AppendGroup(aDoc, aItemElement, "Materials", captions, MaterialDB());
  captions.clear();
  AppendUsedFormationCaptionList(captions);
  AppendGroup(aDoc, aItemElement, "Formations", captions, FormationDB());
  captions.clear();
  AppendUsedFluidCaptionList(captions);
  AppendGroup(aDoc, aItemElement, "Fluids", captions, FluidDB());
}

TDrillingFluid::TDrillingFluid(TDSAInfoList* aOwner) : TDSAInfoItem(aOwner), Fluid(std::make_unique<TFluid>()) {
  fDSAInfoType = ditFluidCase;
}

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
  if (!item) return nullptr;
  fItems.push_back(std::move(item));
  return fItems.back().get();
}

}  // namespace zq::modules::drillstring
