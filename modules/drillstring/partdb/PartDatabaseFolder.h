#pragma once
// A folder of part databases on disk: its ".pdb" files and, recursively, its
// subfolders (an "ini" subfolder is never a part folder). Saving writes the
// tree back: every database first, each through a temporary file renamed
// over its own, then only what the tree had loaded and no longer holds is
// removed. Other files, the "ini" folder and databases whose load failed
// are left as they are.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "modules/drillstring/partdb/PartDatabase.h"

namespace zq::modules::drillstring {

class TDSPartDatabaseFolder {
 public:
  explicit TDSPartDatabaseFolder(TDSPartDatabaseFolder* aOwner = nullptr) : Owner(aOwner) {}
  TDSPartDatabaseFolder(const TDSPartDatabaseFolder&) = delete;
  TDSPartDatabaseFolder& operator=(const TDSPartDatabaseFolder&) = delete;

  TDSPartDatabaseFolder* Owner;

  const std::string& Directory() const { return fDirectory; }
  void SetDirectory(const std::string& Value) { fDirectory = Value; }
  // The last component of Directory; "Not defined" when empty.
  std::string Name() const;
  // The same parent folder, the name made fit for a file name.
  void SetName(const std::string& Value);

  int DatabaseCount() const { return int(fDBList.size()); }
  int SubFolderCount() const { return int(fSubFolders.size()); }
  int TotalDatabaseCount() const;
  int TotalSubFolderCount() const;
  TDSPartDatabase* GetDatabase(int aIndex) const;
  TDSPartDatabaseFolder* GetSubFolder(int aIndex) const;
  void DeleteDatabase(int aIndex);
  void DeleteSubFolder(int aIndex);
  void Clear();

  TDSPartDatabase* GetDatabaseByName(const std::string& aDBName) const;
  TDSPartDatabaseFolder* GetSubFolderByName(const std::string& aName) const;
  std::string GetUniqueDBCaption(const std::string& aString) const;
  std::string GetUniqueSubFolderCaption() const;
  TDSPartDatabase* NewDatabase();
  TDSPartDatabaseFolder* NewSubFolder();
  // A copy naming the same files and folders as the source.
  void Assign(const TDSPartDatabaseFolder& aSource, bool aWithoutLastSubFolder);

  // False, after "Directory not exists: <folder>!", for a missing folder
  // (the tree untouched).
  bool LoadFromDir(const std::string& aDirectory);
  void CleanUpEmptySubFolders();
  // False when a folder cannot be made or a database cannot be written (the
  // message names it); nothing is removed then.
  bool Save(void* aProgressWaitForm = nullptr, bool aUnlockedLibrariesOnly = false);

  std::string GetLocationInDBFolderString() const;
  void InitSummaryLines(std::vector<std::string>& aLines) const;

 private:
  // What a load found on disk: the databases read and the subfolders
  // entered, with theirs.
  struct TLoaded {
    std::vector<std::string> Files;
    std::map<std::string, TLoaded> Folders;
  };
  std::string fDirectory;
  std::vector<std::unique_ptr<TDSPartDatabase>> fDBList;
  std::vector<std::unique_ptr<TDSPartDatabaseFolder>> fSubFolders;
  TLoaded fLoaded;

  bool WriteTree();
  void RemoveDropped();
  void RecordLoaded();
  void RecordLoadedTree();
};

}  // namespace zq::modules::drillstring
