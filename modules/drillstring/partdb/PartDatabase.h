#pragma once
// Part databases: catalogues of ready-made drill-string parts, one ".pdb"
// file each (root "DrillStringPartDatabase"). A database is the root
// category of a tree; every category holds its parts and its subcategories
// in order. Categories also take in the older component libraries (root
// "ComponentLibrary", groups "Components") and the parts of saved drill
// strings (roots "DSCase", "BHACase"). Databases are grouped in folders
// (PartDatabaseFolder.h). Parts are read from a document tree only.

#include <memory>
#include <string>
#include <vector>

#include "modules/drillstring/XMLUtils.h"
#include "modules/drillstring/string/Part.h"

namespace zq::modules::drillstring {

enum TDPDBAccessMode : uint8_t { acmUser = 0, acmDeveloper = 1 };

class TDPDBCategory;
class TDSPartDatabase;
class TDSPartDatabaseFolder;

class TDPDBCategoryList {
 public:
  explicit TDPDBCategoryList(TDPDBCategory* aOwnerCategory) : fOwnerCategory(aOwnerCategory) {}
  std::string XMLTagName = "DPDBCategoryList";

  TDPDBCategory* OwnerCategory() const { return fOwnerCategory; }
  int Count() const { return int(fItems.size()); }
  // Raises the list's index error outside 0..Count-1.
  TDPDBCategory* GetDPDBCategory(int aIndex) const;
  TDPDBCategory* operator[](int aIndex) const { return GetDPDBCategory(aIndex); }
  int IndexOf(const TDPDBCategory* aCategory) const;
  void Clear() { fItems.clear(); }
  void Delete(int aIndex);
  // Appended and named "<owner caption>_Sub_<position>" ("New Category_<n>"
  // without owner).
  TDPDBCategory* NewCategory();
  // Copies of the source's categories, their captions included.
  void Assign(const TDPDBCategoryList& aSource);
  void MoveCategoryUp(int aIndex);
  void MoveCategoryDown(int aIndex);
  // Nothing for an empty list.
  TXMLNode AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const;
  // Every child of a "DPDBCategoryList" element becomes a category.
  void LoadFromXMLNode(TXMLNode aRoot);

 private:
  TDPDBCategory* fOwnerCategory;
  std::vector<std::unique_ptr<TDPDBCategory>> fItems;
};

class TDSPartList {
 public:
  explicit TDSPartList(TDPDBCategory* aOwnerCategory) : fOwnerCategory(aOwnerCategory) {}
  std::string XMLTagName = "PartList";

  TDPDBCategory* OwnerCategory() const { return fOwnerCategory; }
  int Count() const { return int(fItems.size()); }
  TDSPart* GetDSPart(int aIndex) const;
  TDSPart* operator[](int aIndex) const { return GetDSPart(aIndex); }
  int IndexOf(const TDSPart* aPart) const;
  void Clear() { fItems.clear(); }
  void Delete(int aIndex);
  TDSPart* Append(std::unique_ptr<TDSPart> aPart);
  void Move(int aFrom, int aTo);
  void Assign(const TDSPartList& aSource);
  bool EqualTo(const TDSPartList& aSource) const;
  TXMLNode AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const;
  // Always empties the list; then every child named exactly "Component" of a
  // "PartList" element becomes a part.
  void LoadFromXMLNode(TXMLNode aRoot);

 private:
  TDPDBCategory* fOwnerCategory;
  std::vector<std::unique_ptr<TDSPart>> fItems;
};

class TDPDBCategory : public IDSPartCategory {
 public:
  explicit TDPDBCategory(TDPDBCategoryList* aOwnerList);
  ~TDPDBCategory() override;
  TDPDBCategory(const TDPDBCategory&) = delete;
  TDPDBCategory& operator=(const TDPDBCategory&) = delete;

  std::string XMLTagName = "Category";
  std::string ImportXMLTagName = "Components";
  std::string Caption;
  std::string Comment;

  TDPDBCategoryList& SubCategories() { return fSubCategories; }
  const TDPDBCategoryList& SubCategories() const { return fSubCategories; }
  TDSPartList& Parts() { return fParts; }
  const TDSPartList& Parts() const { return fParts; }
  TDSPartDatabase* DB() const { return fDB; }
  TDPDBCategoryList* OwnerList() const { return fOwnerList; }

  // The caption only when aStoreCaption is false; always the comment, the
  // subcategories and the parts.
  virtual void Assign(const TDPDBCategory& aSource, bool aStoreCaption);
  void Clear();
  // Appended; the default caption + "_ " + its position from 1.
  TDSPart* NewPart();
  void MovePartUp(int aIndex);
  void MovePartDown(int aIndex);
  int Index() const;
  int TotalPartCount() const;
  int TotalCategoryCount() const;

  virtual TXMLNode AddToXML(TXMLDocument& aDoc, TXMLNode aRoot);
  virtual void LoadFromXMLNode(TXMLNode aRoot);
  // A component library's groups, each a new subcategory of older parts.
  void ImportFromXMLNode(TXMLNode aRoot);
  // The parts of a drill-string element, as one new subcategory.
  void ImportFromDrillstringXMLNode(TXMLNode aRoot);

  void LoadFromFile(const std::string& aFilename);
  // A file of the category's own format, a component library or a drill
  // string; nothing for a missing file, the "Cannot load" box for an
  // unparsable one.
  void AppendFromFile(const std::string& aFilename);
  // False, with the file error shown, when the file cannot be written.
  bool SaveToFile(const std::string& aFilename);

  std::string GetLocationInDatabaseString() const;
  virtual void InitSummaryLines(std::vector<std::string>& aLines) const;

  // IDSPartCategory
  std::string GetLocationString() const override { return GetLocationInDatabaseString(); }
  int IndexOfPart(const TDSPart* aPart) const override { return fParts.IndexOf(aPart); }

 protected:
  TDSPartDatabase* fDB = nullptr;
  // Loads the file's document and hands its root to the reader of its kind;
  // false when the document does not load (the box shown).
  bool LoadFromXMLByDOM(const std::string& aFileName, TXMLDocument& aDoc);

 private:
  TDPDBCategoryList fSubCategories{this};
  TDSPartList fParts{this};
  TDPDBCategoryList* fOwnerList;
  friend class TDSPartDatabase;
};

class TDSPartDatabase : public TDPDBCategory {
 public:
  explicit TDSPartDatabase(TDSPartDatabaseFolder* aOwner = nullptr);

  TDSPartDatabaseFolder* Owner;
  std::string Filename;
  TDPDBAccessMode AccessMode = acmUser;
  // Parts are read from a document tree; the flag changes nothing.
  bool ReadBySAX = false;
  // Set when the last load of the file failed (the database then holds
  // nothing of it); a folder's save leaves such a file alone.
  bool LoadFailed = false;

  std::string DBName() const;
  void SetDBName(const std::string& Value);
  bool LockedForUser() const { return AccessMode == acmDeveloper; }
  void SetLockedForUser(bool Value) { AccessMode = Value ? acmDeveloper : acmUser; }

  void Assign(const TDPDBCategory& aSource, bool aStoreCaption) override;
  TXMLNode AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) override;
  void LoadFromXMLNode(TXMLNode aRoot) override;
  // A missing file: a warning when asked for, else nothing. An unparsable
  // one: the "Cannot load" box, the database unchanged and LoadFailed set.
  // A value that does not convert raises its error.
  void LoadFromFile(const std::string& aFileName, bool aShowWarningIfFileNotExists);
  // To aFileName (then the database's file) or, empty, to Filename. False,
  // with the file error shown, when it cannot be written.
  bool SaveToFile(const std::string& aFileName);

  std::string GetLocationInDBFolderString() const;
  void InitSummaryLines(std::vector<std::string>& aLines) const override;
};

}  // namespace zq::modules::drillstring
