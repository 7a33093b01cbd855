#include "modules/drillstring/partdb/PartDatabaseFolder.h"

#include <algorithm>
#include <functional>
#include <filesystem>
#include <set>
#include <system_error>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "modules/drillstring/DsaUtils.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::drillstring {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void IndexError(int Index) {
  throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

std::string LastComponent(const std::string& aPath) {
  std::string p = aPath;
  while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
  const size_t slash = p.find_last_of("/\\");
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

void ShowError(const std::string& aText) { base::ShowProgramMessage(aText, base::mtError, {base::mbOK}, 0, false); }

}  // namespace

std::string TDSPartDatabaseFolder::Name() const {
  const std::string n = LastComponent(fDirectory);
  return n.empty() ? "Not defined" : n;
}

void TDSPartDatabaseFolder::SetName(const std::string& Value) {
  const size_t slash = fDirectory.find_last_of("/\\");
  const std::string parent = slash == std::string::npos ? std::string() : fDirectory.substr(0, slash + 1);
  fDirectory = parent + ToFileName(Value);
}

int TDSPartDatabaseFolder::TotalDatabaseCount() const {
  int n = DatabaseCount();
  for (const auto& f : fSubFolders) n += f->TotalDatabaseCount();
  return n;
}

int TDSPartDatabaseFolder::TotalSubFolderCount() const {
  int n = SubFolderCount();
  for (const auto& f : fSubFolders) n += f->TotalSubFolderCount();
  return n;
}

TDSPartDatabase* TDSPartDatabaseFolder::GetDatabase(int aIndex) const {
  if (aIndex < 0 || aIndex >= DatabaseCount()) IndexError(aIndex);
  return fDBList[size_t(aIndex)].get();
}

TDSPartDatabaseFolder* TDSPartDatabaseFolder::GetSubFolder(int aIndex) const {
  if (aIndex < 0 || aIndex >= SubFolderCount()) IndexError(aIndex);
  return fSubFolders[size_t(aIndex)].get();
}

void TDSPartDatabaseFolder::DeleteDatabase(int aIndex) {
  GetDatabase(aIndex);
  fDBList.erase(fDBList.begin() + aIndex);
}

void TDSPartDatabaseFolder::DeleteSubFolder(int aIndex) {
  GetSubFolder(aIndex);
  fSubFolders.erase(fSubFolders.begin() + aIndex);
}

void TDSPartDatabaseFolder::Clear() {
  fDBList.clear();
  fSubFolders.clear();
}

TDSPartDatabase* TDSPartDatabaseFolder::GetDatabaseByName(const std::string& aDBName) const {
  for (const auto& d : fDBList)
    if (d->DBName() == aDBName) return d.get();
  return nullptr;
}

TDSPartDatabaseFolder* TDSPartDatabaseFolder::GetSubFolderByName(const std::string& aName) const {
  for (const auto& f : fSubFolders)
    if (f->Name() == aName) return f.get();
  return nullptr;
}

namespace {
template <class Exists>
std::string UniqueName(const std::string& aBase, Exists exists) {
  std::string name = aBase;
  if (!exists(name)) return name;
  name += "_1";
  for (int n = 1; exists(name); ++n) name = ReplaceAll(name, "_" + std::to_string(n), "_" + std::to_string(n + 1));
  return name;
}
}  // namespace

std::string TDSPartDatabaseFolder::GetUniqueDBCaption(const std::string& aString) const {
  return UniqueName(aString.empty() ? base::LocalisedStrings(181615) : aString,
                    [&](const std::string& s) { return GetDatabaseByName(s) != nullptr; });
}

std::string TDSPartDatabaseFolder::GetUniqueSubFolderCaption() const {
  return UniqueName(base::LocalisedStrings(181616),
                    [&](const std::string& s) { return GetSubFolderByName(s) != nullptr; });
}

TDSPartDatabase* TDSPartDatabaseFolder::NewDatabase() {
  auto db = std::make_unique<TDSPartDatabase>(this);
  db->Filename = fDirectory + "/" + GetUniqueDBCaption("") + ".pdb";
  fDBList.push_back(std::move(db));
  return fDBList.back().get();
}

TDSPartDatabaseFolder* TDSPartDatabaseFolder::NewSubFolder() {
  auto f = std::make_unique<TDSPartDatabaseFolder>(this);
  f->fDirectory = fDirectory + "/" + GetUniqueSubFolderCaption();
  fSubFolders.push_back(std::move(f));
  return fSubFolders.back().get();
}

void TDSPartDatabaseFolder::Assign(const TDSPartDatabaseFolder& aSource, bool aWithoutLastSubFolder) {
  if (&aSource == this) return;
  Clear();
  fDirectory = aSource.fDirectory;
  fLoaded = aSource.fLoaded;
  for (const auto& d : aSource.fDBList) NewDatabase()->Assign(*d, false);
  int n = aSource.SubFolderCount();
  if (aWithoutLastSubFolder && n > 0) --n;
  for (int i = 0; i < n; ++i) NewSubFolder()->Assign(*aSource.fSubFolders[size_t(i)], false);
}

bool TDSPartDatabaseFolder::LoadFromDir(const std::string& aDirectory) {
  if (!DirectoryExists(aDirectory)) {
    base::ShowProgramMessage("Directory not exists: " + aDirectory + "!", base::mtInformation, {base::mbOK}, 0,
                             false);
    return false;
  }
  Clear();
  fDirectory = aDirectory;
  std::vector<fs::path> files, folders;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(aDirectory, ec)) {
    if (e.is_directory(ec))
      folders.push_back(e.path());
    else if (e.is_regular_file(ec) && SameText(e.path().extension().string(), ".pdb"))
      files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  for (const fs::path& f : files) {
    fDBList.push_back(std::make_unique<TDSPartDatabase>(this));
    TDSPartDatabase* db = fDBList.back().get();
    try {
      db->LoadFromFile(f.string(), false);
    } catch (const Exception& e) {
      // A value that does not convert: the database stays unread and empty,
      // and its file is never written over.
      db->Clear();
      db->Filename = f.string();
      db->LoadFailed = true;
      ShowError(f.string() + ": " + e.Message());
    }
  }
  for (const fs::path& d : folders) {
    if (d.filename().string() == "ini") continue;
    auto sub = std::make_unique<TDSPartDatabaseFolder>(this);
    sub->LoadFromDir(d.string());
    fSubFolders.push_back(std::move(sub));
  }
  CleanUpEmptySubFolders();
  RecordLoaded();
  return true;
}

void TDSPartDatabaseFolder::CleanUpEmptySubFolders() {
  for (int i = SubFolderCount() - 1; i >= 0; --i) {
    const std::string& dir = fSubFolders[size_t(i)]->fDirectory;
    if (!DirectoryExists(dir) || DatabaseCount() > 0 || LastComponent(dir) == "ini") continue;
    std::error_code ec;
    if (fs::is_empty(dir, ec) && !ec) fs::remove(dir, ec);
  }
}

void TDSPartDatabaseFolder::RecordLoaded() {
  fLoaded = TLoaded();
  for (const auto& d : fDBList)
    if (!d->LoadFailed) fLoaded.Files.push_back(d->Filename);
  for (const auto& f : fSubFolders) fLoaded.Folders[f->fDirectory] = f->fLoaded;
}

bool TDSPartDatabaseFolder::WriteTree() {
  if (!DirectoryExists(fDirectory)) {
    std::error_code ec;
    fs::create_directory(fDirectory, ec);
  }
  if (!DirectoryExists(fDirectory)) {
    ShowError("Can not create directory for String Part Database [" + fDirectory + "]!");
    return false;
  }
  bool ok = true;
  for (const auto& f : fSubFolders) ok = f->WriteTree() && ok;
  for (const auto& d : fDBList)
    if (!d->LoadFailed) ok = d->SaveToFile("") && ok;
  return ok;
}

namespace {
void CollectHeld(const TDSPartDatabaseFolder& aFolder, std::set<std::string>& aFiles, std::set<std::string>& aDirs) {
  aDirs.insert(aFolder.Directory());
  for (int i = 0; i < aFolder.DatabaseCount(); ++i) aFiles.insert(aFolder.GetDatabase(i)->Filename);
  for (int i = 0; i < aFolder.SubFolderCount(); ++i) CollectHeld(*aFolder.GetSubFolder(i), aFiles, aDirs);
}

}  // namespace

void TDSPartDatabaseFolder::RemoveDropped() {
  // Everything the whole tree holds now stays, wherever it was loaded.
  const TDSPartDatabaseFolder* root = this;
  while (root->Owner) root = root->Owner;
  std::set<std::string> files, dirs;
  CollectHeld(*root, files, dirs);
  std::error_code ec;
  std::function<void(const std::string&, const TLoaded&)> sweep = [&](const std::string& dir, const TLoaded& loaded) {
    for (const std::string& f : loaded.Files)
      if (!files.count(f)) fs::remove(f, ec);
    for (const auto& [sub, subLoaded] : loaded.Folders) {
      sweep(sub, subLoaded);
      if (!dirs.count(sub) && fs::is_empty(sub, ec) && !ec) fs::remove(sub, ec);
    }
    (void)dir;
  };
  sweep(fDirectory, fLoaded);
}

void TDSPartDatabaseFolder::RecordLoadedTree() {
  for (const auto& f : fSubFolders) f->RecordLoadedTree();
  RecordLoaded();
}

bool TDSPartDatabaseFolder::Save(void* /*aProgressWaitForm*/, bool /*aUnlockedLibrariesOnly*/) {
  if (!WriteTree()) return false;
  RemoveDropped();
  RecordLoadedTree();
  return true;
}

std::string TDSPartDatabaseFolder::GetLocationInDBFolderString() const {
  return Owner ? Owner->GetLocationInDBFolderString() + " -> " + Name() : Name();
}

void TDSPartDatabaseFolder::InitSummaryLines(std::vector<std::string>& aLines) const {
  aLines = {"Directory: " + Name(),
            "",
            "Database count: " + std::to_string(TotalDatabaseCount()),
            "",
            "Sub directory count: " + std::to_string(TotalSubFolderCount()),
            "",
            (DirectoryExists(fDirectory) ? "Directory: " : "Directory*: ") + fDirectory};
}

}  // namespace zq::modules::drillstring
