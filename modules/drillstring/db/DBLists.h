#pragma once
// A project's copies of the database items it uses (the "Materials" and
// "Formations" sections of a project file) and their merge into the global
// databases when the project is read: an item the database lacks is
// announced and appended, an equal one left alone, a differing one settled
// by the merge request (refine the database item, add the project's item
// under a new name, or keep the database item).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "modules/drillstring/db/Materials.h"

namespace zq::modules::drillstring {

// A rename of the project's references that waits for the project.
struct TDBItemToRename {
  TDatabaseType Kind = dbtMaterials;
  std::string OldCaption;
  std::string NewCaption;
};

// What the merge needs of a project: its file name and its pending renames.
class TDBMergeProject {
 public:
  virtual ~TDBMergeProject() = default;
  virtual std::string ProjectFileName() const = 0;
  virtual void AddItemToRename(const TDBItemToRename& aRecord) = 0;
};

// The merge request of one conflict: mrYes refines, mrNo adds under the new
// name, anything else keeps the database item. The windowing layer installs
// the form; without one the database item is kept. Returns the previous one.
using TItemDataMergeAsker = std::function<int(const std::string& aItemName, const std::string& aNewItemName,
                                              const std::string& aProjectName)>;
TItemDataMergeAsker SetItemDataMergeAsker(TItemDataMergeAsker aAsker);

// The global database of a kind (none for fluids here or when not loaded).
TCustomDB* GlobalDatabaseOf(TDatabaseType aKind);

// True when the database was changed; the database is saved to its own file
// either way (an empty list changes and saves nothing).
bool MergeProjectItems(const std::vector<TCustomDBItem*>& aList, TDatabaseType aKind, TDBMergeProject* aProject);

template <class T>
class TDBItemList {
 public:
  int Count() const { return int(fItems.size()); }
  T* operator[](int i) const { return fItems[size_t(i)].get(); }
  T* NewItem() {
    fItems.push_back(std::make_unique<T>());
    return fItems.back().get();
  }
  void Clear() { fItems.clear(); }
  // The first item of that caption, any case.
  T* GetItemByCaption(const std::string& aCaption) const;
  bool CaptionExists(const std::string& aCaption, const T* = nullptr) const { return GetItemByCaption(aCaption); }
  std::vector<TCustomDBItem*> Items() const;

 protected:
  std::vector<std::unique_ptr<T>> fItems;
};

class TMaterialList : public TDBItemList<TMaterial> {
 public:
  TMaterial* NewMaterial() { return NewItem(); }
  TMaterial* GetMaterialByCaption(const std::string& aCaption) const { return GetItemByCaption(aCaption); }
  bool DescriptionIsCorrect(std::vector<std::string>& aWarnings, std::vector<std::string>& aErrors) const;
  // Appends the materials of a "Materials" element (any case); the reading
  // stops at the first child of another name.
  void LoadFromXML(TXMLNode aRoot);
  TXMLNode AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const;
  bool MergeIntoDatabase(TDBMergeProject* aProject) { return MergeProjectItems(Items(), dbtMaterials, aProject); }
};

class TFormationList : public TDBItemList<TFormation> {
 public:
  TFormation* NewFormation() { return NewItem(); }
  TFormation* GetFormationByCaption(const std::string& aCaption) const { return GetItemByCaption(aCaption); }
  bool DescriptionIsCorrect(std::vector<std::string>&, std::vector<std::string>&) const { return true; }
  // Every child element or comment of a "Formations" element (any case)
  // is a formation.
  void LoadFromXML(TXMLNode aRoot);
  TXMLNode AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const;
  bool MergeIntoDatabase(TDBMergeProject* aProject) { return MergeProjectItems(Items(), dbtFormations, aProject); }
};

}  // namespace zq::modules::drillstring
