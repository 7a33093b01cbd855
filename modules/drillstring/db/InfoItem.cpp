#include "modules/drillstring/db/InfoItem.h"

#include <algorithm>

#include "base/Messages.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::drillstring {

TCustomDB* (*UsedFluidDatabase)() = nullptr;

std::string TDSAInfoItem::XMLTagName() const {
  static const char* const names[] = {"Wellpath",  "Wellbore",       "BHACase",           "DSCase",
                                      "FluidCase", "TemperatureMap", "PressureDistribution"};
  return fDSAInfoType <= ditPressureMap ? names[fDSAInfoType] : "EmptyTagName";
}

void TDSAInfoItem::Assign(const TDSAInfoItem& aSource) {
  Caption = aSource.Caption;
  fDSAInfoType = aSource.fDSAInfoType;
}

void TDSAInfoItem::LoadFromXMLNode(TXMLNode aRoot) {
  if (!aRoot) return;
  ReadXMLString(Caption, aRoot, "Caption");
  ReadXMLString(Version, aRoot, "Version");
  ReadXMLBoolean(RealTimeData, aRoot, "RealTimeData");
}

TXMLNode TDSAInfoItem::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot, bool) {
  TXMLNode n = aDoc.CreateElement(XMLTagName());
  if (aRoot)
    aRoot.AppendChild(n);
  else
    aDoc.SetDocumentElement(n);
  AddXMLString(aDoc, n, "Caption", Caption);
  AddXMLString(aDoc, n, "Version", Version);
  if (RealTimeData) AddXMLBoolean(aDoc, n, "RealTimeData", true);
  return n;
}

void TDSAInfoItem::AppendUsedDBItems(TXMLDocument& aDoc, TXMLNode aRoot) const {
  std::vector<std::string> materials, formations;
  AppendUsedMaterialCaptionList(materials);
  AppendUsedFormationCaptionList(formations);
  if (!materials.empty()) {
    TXMLNode section = aRoot.AppendChild(aDoc.CreateElement("Materials"));
    for (const std::string& c : materials)
      if (TMaterial* m = FindMaterialInDB(MaterialDB(), c)) m->AddToXML(aDoc, section);
  }
  if (!formations.empty()) {
    TXMLNode section = aRoot.AppendChild(aDoc.CreateElement("Formations"));
    for (const std::string& c : formations)
      if (TFormation* f = FindFormationInDB(FormationDB(), c)) f->AddToXML(aDoc, section);
  }
  std::vector<std::string> fluids;
  AppendUsedFluidCaptionList(fluids);
  if (!fluids.empty()) {
    TXMLNode section = aRoot.AppendChild(aDoc.CreateElement("Fluids"));
    if (TCustomDB* db = UsedFluidDatabase ? UsedFluidDatabase() : nullptr)
      for (const std::string& c : fluids)
        if (TCustomDBItem* f = db->GetItemByCaption(c)) f->AddToXML(aDoc, section);
  }
}

void TDSAInfoItem::LoadUsedDBItems(TXMLNode aRoot, TDBMergeProject* aProject) const {
  if (MaterialDB()) {
    if (TXMLNode section = aRoot.SelectNode("Materials")) {
      TMaterialList list;
      list.LoadFromXML(section);
      list.MergeIntoDatabase(aProject);
    } else {
      std::vector<std::string> used;
      AppendUsedMaterialCaptionList(used);
      for (const std::string& c : used) {
        if (FindMaterialInDB(MaterialDB(), c)) continue;
        base::ShowProgramMessage("Material [" + c +
                                     "] is not found in Material Database! It will be added automatically. "
                                     "Please, change its properties in material DB!",
                                 base::mtWarning, {base::mbOK}, 0, false);
        AddNewMaterialToDB(MaterialDB())->SetCaption(c);
        MaterialDB()->SaveToFile("");
      }
    }
  }
  if (FormationDB()) {
    if (TXMLNode section = aRoot.SelectNode("Formations")) {
      TFormationList list;
      list.LoadFromXML(section);
      list.MergeIntoDatabase(aProject);
    } else {
      std::vector<std::string> used;
      AppendUsedFormationCaptionList(used);
      for (const std::string& c : used) {
        if (FindFormationInDB(FormationDB(), c)) continue;
        base::ShowProgramMessage("Formation [" + c +
                                     "] is not found in Formation Database! It will be added automatically. "
                                     "Please, change its properties in formation DB!",
                                 base::mtWarning, {base::mbOK}, 0, false);
        AddNewFormationToDB(FormationDB())->SetCaption(c);
        FormationDB()->SaveToFile("");
      }
    }
  }
}

}  // namespace zq::modules::drillstring
