/*
 * Makes, loads and saves the items of a project's lists, the fluid case among them. A list drops
 * its old items, makes one item for each child element and lets that item read itself. The fluid
 * case keeps its values in a TFluid and writes only caption, density and viscosity of it, so
 * density tables and rheology are not saved with the case.
 */
#include "modules/drillstring/fluid/DrillingFluid.h"

#include "modules/drillstring/db/Materials.h"
#include "platform/rtl/Strings.h"
#include "modules/drillstring/string/Drillstring.h"
#include "modules/drillstring/wellbore/Wellbore.h"
#include "modules/drillstring/wellpath/WellpathItem.h"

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
  // The empty node returned here tells the caller that nothing was appended.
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

void TDSAInfoList::LoadFromXMLNode(TXMLNode aRoot) {
  // Tested before the list is cleared, so a node of another name leaves the present items in
  // place.
  if (!aRoot || !AnsiSameText(aRoot.NodeName(), fXMLTagName)) return;
  fItems.clear();
  for (TXMLNode c = aRoot.FirstChild(); c; c = c.NextSibling()) {
    if (c.NodeType() != 1) continue;
    if (TDSAInfoItem* i = NewItem()) i->LoadFromXMLNode(c);
  }
}

TDSAInfoItem* TDSAInfoList::NewItem() {
  switch (fDSAInfoType) {
    case ditWellpath: return Adopt(std::make_unique<TDSAWellpathItem>(this));
    case ditWellbore: return Adopt(std::make_unique<TWellbore>());
    case ditBHA: return Adopt(std::make_unique<TBHA>(this));
    case ditDS: return Adopt(std::make_unique<TDrillstring>(this));
    case ditFluidCase: return Adopt(std::make_unique<TDrillingFluid>(this));
    // A list type without a class here yields null, and LoadFromXMLNode then skips the element.
    default: return nullptr;
  }
}

}  // namespace zq::modules::drillstring
