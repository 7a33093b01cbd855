/*
 * Implements project items, the lists that own them, and the copies of database items that travel
 * with them. Adopt sets the back pointer fOwner and TakeItem clears it; the project, the save
 * decision and the unique caption are all reached through that pointer. Texts and tags come from
 * tables indexed by the item's kind. LoadUsedDBItems may ask the item which captions it uses, so
 * it depends on what the item already holds at that moment.
 */
#include "modules/drillstring/db/InfoItem.h"

#include <algorithm>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::drillstring {

TCustomDB* (*UsedFluidDatabase)() = nullptr;

namespace {

struct TKindTexts {
  int Item, For, Plural;
  const char* ListCaption;
};
// Rows follow the order of TDSAInfoType, which is the index: ditFluidCase is 4 and finds "Fluids".
// A new kind needs its row at the matching position. A 0 marks a text the kind does not have.
constexpr TKindTexts kKindTexts[] = {
    {181515, 185019, 185044, "Well Trajectory"},       {181519, 185020, 185045, "Wellbore Intervals/Formations"},
    {185043, 185022, 185047, "BHA Cases"},             {181509, 185023, 185048, "Drillstrings"},
    {185042, 185021, 185046, "Fluids"},                {181524, 185063, 0, "Temperature Maps"},
    {181525, 185064, 0, "Pressure Distributions"},
};

const TKindTexts* KindTexts(TDSAInfoType aType) { return aType <= ditPressureMap ? &kKindTexts[aType] : nullptr; }
// Number 0 gives an empty string without a lookup, as for the plural of temperature maps.
std::string Message(int aNumber) { return aNumber ? base::LocalisedStrings(aNumber) : std::string(); }

}  // namespace

void TDSAProjectData::LoadFromXMLNode(TXMLNode aRoot) {
  if (!aRoot) return;
  bool b = fNeedToExport;
  // The flag goes through the virtual setter, and only when the element was read, so an override
  // of SetNeedToExport takes part in loading.
  if (ReadXMLBoolean(b, aRoot, "Export")) SetNeedToExport(b);
  ReadXMLBoolean(NeedToReport, aRoot, "Report");
}

void TDSAProjectData::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) {
  AddXMLBoolean(aDoc, aRoot, "Export", fNeedToExport);
  AddXMLBoolean(aDoc, aRoot, "Report", NeedToReport);
}

// The qualified call bypasses virtual dispatch: only the two flags are written, even when a
// subclass overrides AddToXML.
void TDSAProjectData::SaveToXML(TXMLDocument& aDoc, TXMLNode aRoot) { TDSAProjectData::AddToXML(aDoc, aRoot); }

// An owner takes precedence even when its project is null; the project from SetProject counts only
// for an item without a list.
TDBMergeProject* TDSAInfoItem::Project() const { return fOwner ? fOwner->Project() : fOwnProject; }

std::string TDSAInfoItem::ItemCaption() const {
  const TKindTexts* t = KindTexts(fDSAInfoType);
  return t ? Message(t->Item) : std::string();
}

bool TDSAInfoItem::NeedToSaveItem() const {
  // The cast gives null for an item without a project and for a project that cannot be asked; both
  // are saved.
  auto* project = dynamic_cast<const IDSAItemProject*>(fOwner ? fOwner->Project() : nullptr);
  return project ? project->ProjectSavesItem(*this) : true;
}

std::string TDSAInfoItem::InitUniqueCaption() {
  if (!fOwner) return Caption;
  const std::string base = ItemCaption();
  // The loop ends, since each item can block only one number. With "Fluid 1" and "Fluid 3" in the
  // list and "Fluid" as the base, n = 1 is taken and n = 2 is returned. The item's own present
  // caption counts as taken too.
  for (int n = 1;; ++n) {
    const std::string c = base + " " + std::to_string(n);
    bool used = false;
    for (int i = 0; i < fOwner->Count() && !used; ++i) used = fOwner->Items(i)->Caption == c;
    if (!used) return Caption = c;
  }
}

std::string TDSAInfoList::ItemCaption() const {
  const TKindTexts* t = KindTexts(fDSAInfoType);
  return t ? Message(t->Item) : std::string();
}
std::string TDSAInfoList::ItemCaptionFor() const {
  const TKindTexts* t = KindTexts(fDSAInfoType);
  return t ? Message(t->For) : std::string();
}
std::string TDSAInfoList::ItemCaptionPlural() const {
  const TKindTexts* t = KindTexts(fDSAInfoType);
  return t ? Message(t->Plural) : std::string();
}
std::string TDSAInfoList::Caption() const {
  const TKindTexts* t = KindTexts(fDSAInfoType);
  return t ? t->ListCaption : std::string();
}

int TDSAInfoList::NeedToExportCount() const {
  int n = 0;
  for (const auto& i : fItems) n += i->NeedToExport() ? 1 : 0;
  return n;
}

TDSAInfoItem* TDSAInfoList::Adopt(std::unique_ptr<TDSAInfoItem> aItem) {
  // A null is turned away because the other methods dereference the stored pointers without a
  // check.
  if (!aItem) return nullptr;
  aItem->fOwner = this;
  fItems.push_back(std::move(aItem));
  return fItems.back().get();
}

TDSAInfoItem* TDSAInfoList::GetItemByCaption(const std::string& aCaption) const {
  for (const auto& i : fItems)
    if (AnsiSameText(i->Caption, aCaption)) return i.get();
  return nullptr;
}

void TDSAInfoList::ApplyNewItemCaption(TDSAInfoItem& aItem, const std::string& aOldCaption) const {
  // The item itself is skipped, otherwise its own caption would always count as a clash.
  for (const auto& i : fItems)
    if (i.get() != &aItem && AnsiSameText(i->Caption, aItem.Caption)) {
      aItem.Caption = aOldCaption;
      return;
    }
}

std::unique_ptr<TDSAInfoItem> TDSAInfoList::TakeItem(int i) {
  // at() throws std::out_of_range for a bad index, negative ones included, before anything is
  // changed. The erase then removes the null slot that the move leaves.
  std::unique_ptr<TDSAInfoItem> item = std::move(fItems.at(size_t(i)));
  fItems.erase(fItems.begin() + i);
  // Both pointers are cleared because the item may now outlive its list and project.
  item->fOwner = nullptr;
  item->fOwnProject = nullptr;
  return item;
}

bool TDSAInfoList::DescriptionIsCorrect(std::vector<std::string>& aWarnings, std::vector<std::string>& aErrors) const {
  bool ok = true;
  for (const auto& i : fItems) ok = i->DescriptionIsCorrect(aWarnings, aErrors) && ok;
  return ok;
}

TXMLNode TDSAInfoList::SaveToXML(TXMLDocument& aDoc, TXMLNode aRoot) const {
  TXMLNode e = aRoot.AppendChild(aDoc.CreateElement(fXMLTagName));
  for (const auto& i : fItems) i->AddToXML(aDoc, e, false);
  return e;
}

std::string TDSAInfoItem::XMLTagName() const {
  // The order is that of TDSAInfoType, which serves as the index.
  static const char* const names[] = {"Wellpath",  "Wellbore",       "BHACase",           "DSCase",
                                      "FluidCase", "TemperatureMap", "PressureDistribution"};
  return fDSAInfoType <= ditPressureMap ? names[fDSAInfoType] : "EmptyTagName";
}

void TDSAInfoItem::Assign(const TDSAInfoItem& aSource) {
  // Owner and project are not touched, so the target stays in its own list.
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
  // The empty node tells the caller that nothing was written; an override that adds children has
  // to test for it.
  if (!NeedToSaveItem()) return TXMLNode();
  TXMLNode n = aDoc.CreateElement(XMLTagName());
  // Without a parent the element becomes the root, so an item can form a document of its own.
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
  // The section is created as soon as a caption is in use, even when the database has no such
  // item. LoadUsedDBItems then finds a section and takes its merge branch, where an empty list
  // does nothing and no missing item is announced.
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
    // The function pointer may be unset or return null; the "Fluids" element then stays empty.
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
      // The lookup is repeated for each caption, after earlier additions, so a caption listed
      // twice can find the item added the first time.
      for (const std::string& c : used) {
        if (FindMaterialInDB(MaterialDB(), c)) continue;
        base::ShowProgramMessage("Material [" + c +
                                     "] is not found in Material Database! It will be added automatically. "
                                     "Please, change its properties in material DB!",
                                 base::mtWarning, {base::mbOK}, 0, false);
        // The new item may come with a numbered default caption; it is replaced by the caption the
        // project refers to.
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
      // Formations follow the same steps as the materials above, but on their own: either database
      // can be absent without affecting the other.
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
