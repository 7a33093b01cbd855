/*
 * Reads a project's materials and formations from XML into owning lists, writes them back, and
 * merges them into the global databases. Loading appends to fItems; merging hands raw pointers
 * from Items() to MergeProjectItems, so the list has to stay alive and unchanged during that call.
 * Differing items are settled by one callback shared by the whole process, which must be installed
 * before a merge if such items are to have an effect.
 */
#include "modules/drillstring/db/DBLists.h"

#include <filesystem>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::drillstring {

namespace {

// A function-local static is built on first use, so an asker can be installed even while other
// units are still initialising their globals.
TItemDataMergeAsker& Asker() {
  static TItemDataMergeAsker asker;
  return asker;
}

}  // namespace

TItemDataMergeAsker SetItemDataMergeAsker(TItemDataMergeAsker aAsker) {
  // The move leaves the stored function in an unspecified state, so the next line has to assign it
  // before anything calls it.
  TItemDataMergeAsker old = std::move(Asker());
  Asker() = std::move(aAsker);
  return old;
}

TCustomDB* GlobalDatabaseOf(TDatabaseType aKind) {
  switch (aKind) {
    case dbtMaterials: return MaterialDB();
    case dbtFormations: return FormationDB();
    default: return nullptr;
  }
}

bool MergeProjectItems(const std::vector<TCustomDBItem*>& aList, TDatabaseType aKind, TDBMergeProject* aProject) {
  if (aList.empty()) return false;
  TCustomDB* db = GlobalDatabaseOf(aKind);
  // Without a loaded database the items are neither merged nor announced.
  if (!db) return false;
  bool changed = false;
  const std::string projectName =
      aProject ? std::filesystem::path(aProject->ProjectFileName()).filename().string() : std::string();
  for (TCustomDBItem* item : aList) {
    TCustomDBItem* existing = db->GetItemByCaption(item->Caption());
    if (!existing) {
      base::ShowProgramMessage(Format(base::LocalisedStrings(180072), {item->Caption()}), base::mtInformation,
                               {base::mbOK}, 0, false);
      db->AppendItem(*item);
      changed = true;
      continue;
    }
    if (existing->EqualTo(*item)) continue;
    // The file name keeps its extension: "Steel" from "jobs/Well7.prj" becomes "Steel_Well7.prj",
    // and without a project "Steel_New".
    const std::string newCaption = existing->Caption() + (aProject ? "_" + projectName : std::string("_New"));
    // With no asker installed the answer matches neither branch below, so the database item stays.
    const int answer = Asker() ? Asker()(item->Caption(), newCaption, projectName) : int(platform::mrCancel);
    if (answer == platform::mrYes) {
      existing->Assign(*item);
      changed = true;
    } else if (answer == platform::mrNo) {
      TCustomDBItem* added = db->NewItem();
      added->Assign(*item);
      // Caption and flag are set after Assign so that nothing it copies can override them.
      added->SetCaption(newCaption);
      added->Default = false;
      if (aProject) aProject->AddItemToRename({aKind, existing->Caption(), newCaption});
      changed = true;
    }
  }
  db->SaveToFile();
  return changed;
}

template <class T>
T* TDBItemList<T>::GetItemByCaption(const std::string& aCaption) const {
  for (auto& i : fItems)
    if (AnsiSameText(i->Caption(), aCaption)) return i.get();
  return nullptr;
}

template <class T>
std::vector<TCustomDBItem*> TDBItemList<T>::Items() const {
  std::vector<TCustomDBItem*> r;
  for (auto& i : fItems) r.push_back(i.get());
  return r;
}

// The two member templates above are defined in this .cpp, so a list of another item type needs
// its own instantiation here to link.
template class TDBItemList<TMaterial>;
template class TDBItemList<TFormation>;

bool TMaterialList::DescriptionIsCorrect(std::vector<std::string>& aWarnings, std::vector<std::string>& aErrors) const {
  bool ok = true;
  // The call stands left of && so that every material adds its messages, even after one has
  // failed.
  for (auto& m : fItems) ok = m->DescriptionIsCorrect(aWarnings, aErrors) && ok;
  return ok;
}

void TMaterialList::LoadFromXML(TXMLNode aRoot) {
  if (!aRoot || !SameText(aRoot.NodeName(), "materials")) return;
  for (TXMLNode c = aRoot.FirstChild(); c; c = c.NextSibling()) {
    if (c.NodeType() != ntElement) continue;
    if (!SameText(c.NodeName(), "material")) break;
    NewMaterial()->LoadFromXMLByDOM(c);
  }
}

TXMLNode TMaterialList::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const {
  TXMLNode e = aRoot.AppendChild(aDoc.CreateElement("Materials"));
  for (auto& m : fItems) m->AddToXML(aDoc, e);
  return e;
}

void TFormationList::LoadFromXML(TXMLNode aRoot) {
  if (!aRoot || !SameText(aRoot.NodeName(), "formations")) return;
  // Elements and comments count, whatever their names; an element not named
  // like a formation gives one with the defaults. Layout blanks do not count.
  for (TXMLNode c = aRoot.FirstChild(); c; c = c.NextSibling()) {
    if (c.NodeType() != ntElement && c.NodeType() != ntComment) continue;
    TFormation* f = NewFormation();
    if (c.NodeType() == ntElement) f->LoadFromXMLByDOM(c);
  }
}

TXMLNode TFormationList::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const {
  TXMLNode e = aRoot.AppendChild(aDoc.CreateElement("Formations"));
  for (auto& f : fItems) f->AddToXML(aDoc, e);
  return e;
}

}  // namespace zq::modules::drillstring
