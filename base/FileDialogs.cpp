/*
 * Prepares the open and save dialogs, checks what the user picked and searches folders by mask.
 * Both selection routines go through ShowFileDialog, which builds the request, takes its filter
 * from the table of file kinds and splits the answer into folder and name; they then test the file
 * itself. Dir and FileName are in-out throughout, and an empty FileName stands for a cancelled
 * dialog. The search collects names in a list, recursing into subfolders on request, and also
 * supplies the name an open dialog proposes when the caller has none.
 */
#include "base/FileDialogs.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "platform/FileDialogs.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"

namespace zq::base {

std::string LastDialogDirectory;
bool ShowProtectedModelFiles = false;

void FreeFileDialogs() { LastDialogDirectory.clear(); }

// The fallback is put together from the active project's settings without testing that the folder
// exists.
std::string GetModelDirectory() {
  if (!LastDialogDirectory.empty()) return LastDialogDirectory;
  return ActiveProjectDirectory + "/" + ActiveProjectName;
}

namespace {
// One row of the filter table. The localised description, if there is one, is put directly before
// Shown, which is why those texts start with a blank.
struct TFileKind {
  const char* Key;
  bool Equal;  // the extension is the key, else it holds the key
  int Text;    // localised description, 0: none
  const char* Shown;
};

// Tested in this order.
const TFileKind kFileKinds[] = {
    {"m", true, 1562, " (*.m)|*.m"},
    {"cosim", false, 1561, " (*.cosim)|*.cosim"},
    {"train", false, 100025, " (*.train)|*.train"},
    {"xv", true, 523, " (*.xv)|*.xv"},
    {"icf", true, 524, " (*.icf)|*.icf"},
    {"par", true, 525, " (*.par)|*.par"},
    {"tgr", true, 526, " (*.tgr)|*.tgr"},
    {"xva", true, 528, " (*.xva)|*.xva"},
    {"fix", true, 497, " (*.fix)|*.fix"},
    {"ote", true, 507, " (*.ote)|*.ote"},
    {"rwp", false, 498, " (*.rwp;*.ppt)|*.rwp;*.ppt"},
    {"sim", false, 913, " (*.sim)|*.sim"},
    {"wpf", false, 10010, " (*.wpf)|*.wpf"},
    {"rpf", false, 10176, " (*.rpf)|*.rpf"},
    {"spc", false, 501, " (*.spc)|*.spc"},
    {"way", false, 502, " (*.way)|*.way"},
    {"irr", false, 1115, " (*.irr)|*.irr"},
    {"tr", false, 1122, " (*.tr)|*.tr"},
    {"ffr", false, 503, " (*.ffr)|*.ffr"},
    {"rwc", false, 504, " (*.rwc)|*.rwc"},
    {"clc", false, 505, " (*.clc)|*.clc"},
    {"txt", false, 886, " (*.txt)|*.txt"},
    {"zqi", false, 506, " (*.zqi)|*.zqi"},
    {"mgf", false, 896, " (*.mgf)|*.mgf"},
    {"dur", false, 110114, " (*.dur)|*.dur"},
    {"tmc", false, 110315, " (*.tmc)|*.tmc"},
    {"dgr", false, 110116, " (*.dgr)|*.dgr"},
    {"var", false, 526, " (*.var)|*.var"},
    {"tgr", false, 527, " (*.tgr)|*.tgr"},
    {"fic", false, 1952, " (*.fic)|*.fic"},
    {"bmp", false, 0, "Bitmap (*.bmp)|*.bmp"},
    {"ict", false, 2088, " (*.ict)|*.ict"},
    {"sbs", false, 1200, " (*.sbs)|*.sbs"},
    {"ctn", false, 190004, " (*.ctn)|*.ctn"},
    {"tbl", false, 20250, " (*.tbl)|*.tbl"},
    {"grt", false, 20251, " (*.grt)|*.grt"},
    {"xml", false, 1204, " (*xml)|*.xml"},
    {"exc", false, 1207, " (*exc)|*.exc"},
    {"psc", false, 2388, " (*.pcs)|*.psc"},
    {"ast", false, 2445, " (*.ast)|*.ast"},
    {"hcv", false, 2446, " (*.hcv)|*.hcv"},
    {"cmpr", false, 2395, " (*.cmpr)|*.cmpr"},
    {"spf", false, 70041, " (*.spf)|*.spf"},
    {"srp", false, 2433, " (*.srp)|*.srp"},
};
}  // namespace

// The first matching row wins, so the order of the table matters: "train" also contains "tr" and
// gets its own filter only because its row comes earlier. The comparison is case-sensitive, so Ext
// must be in lower case.
std::string GetFileFilter(const std::string& Ext, int FilterKind) {
  if (Ext.empty()) return {};
  for (const TFileKind& k : kFileKinds) {
    const bool match = k.Equal ? Ext == k.Key : Ext.find(k.Key) != std::string::npos;
    if (!match) continue;
    std::string f = (k.Text ? LocalisedStrings(k.Text) : std::string()) + k.Shown;
    if (FilterKind == 1 && std::string(k.Key) == "var") f += "|" + LocalisedStrings(527) + "(*.tgr)|*.tgr";
    return f;
  }
  // An unknown extension still gets a usable filter without a description: "abc" gives "
  // (*.abc)|*.abc".
  return " (*." + Ext + ")|*." + Ext;
}

// Strips repeated delimiters but leaves a lone "/", since an empty text would no longer mean the
// root folder.
static std::string WithoutTrailingDelimiter(const std::string& Dir) {
  std::string d = Dir;
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  return d;
}

// An empty Dir gives the bare name, which stays relative; adding a '/' would move it to the root.
// An empty Name gives Dir with its trailing '/'.
static std::string JoinPath(const std::string& Dir, const std::string& Name) {
  if (Dir.empty()) return Name;
  return Dir.back() == '/' ? Dir + Name : Dir + "/" + Name;
}

// On a cancel only FileName changes; Dir keeps the folder the caller passed in.
bool ShowFileDialog(std::string& Dir, std::string& FileName, const std::string& Mask, int Mode, int FilterKind,
                    const std::string& Title, const std::string& Filter, int FilterIndex) {
  // Drops the leading "*.", so "*.PAR" gives "par". The length test keeps substr from throwing on
  // a shorter mask.
  const std::string ext = Mask.size() >= 2 ? LowerCase(Mask.substr(2)) : std::string();
  platform::TFileDialogRequest r;
  r.Mode = Mode == 0 ? platform::TFileDialogMode::Save : platform::TFileDialogMode::Open;
  r.FileMustExist = Mode != 0;
  r.PathMustExist = Mode == 0;
  r.Filter = Filter.empty() ? GetFileFilter(ext, FilterKind) : Filter;
  r.FilterIndex = FilterIndex;
  r.InitialDir = Dir;
  std::string proposed = FileName;
  // The search appends the mask directly to the folder text, so JoinPath with an empty name
  // supplies the '/' between them.
  if (Mode != 0 && proposed.empty() && !Mask.empty()) proposed = FindFirstMatchingFile(JoinPath(Dir, ""), Mask);
  r.FileName = proposed;
  r.DefaultExt = ext;
  r.Title = Title;
  platform::TFileDialogAnswer a = platform::ShowFileDialogRequest(r);
  if (a.Accepted && !a.FileName.empty()) {
    Dir = WithoutTrailingDelimiter(ExtractFileDir(a.FileName));
    FileName = ExtractFileName(a.FileName);
  } else {
    FileName.clear();
  }
  return !FileName.empty();
}

bool SelectFileToSave(std::string& Dir, std::string& FileName, const std::string& Mask, int FilterKind,
                      const std::string& Filter, int FilterIndex) {
  if (!ShowFileDialog(Dir, FileName, Mask, 0, FilterKind, {}, Filter, FilterIndex)) return false;
  const std::string path = JoinPath(Dir, FileName);
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    // Opened for reading only, which leaves the contents untouched before the user has agreed to
    // overwrite them.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;  // exists but cannot be read
    close(fd);
    return ShowProgramMessage(LocalisedStrings(520), mtConfirmation, {mbYes, mbNo}) == platform::mrYes;
  }
  // A new file: writing must be possible there. The probe is created
  // exclusively, so a file that appeared meanwhile is never removed.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  // Covers a missing folder, a lack of rights and a file created since the stat above, which
  // O_EXCL refuses.
  if (fd < 0) return false;
  close(fd);
  unlink(path.c_str());
  return true;
}

// Expands relative folders, so that different spellings of one folder compare equal. An empty
// folder stays empty instead of being expanded.
static std::string NormalFolder(const std::string& Dir) {
  return WithoutTrailingDelimiter(Dir.empty() ? Dir : ExpandFileName(Dir));
}

bool SelectFileToOpen(std::string& Dir, std::string& FileName, const std::string& Mask, const std::string& Signature,
                      bool AllowOtherFolders, int FilterKind, const std::string& Filter) {
  // The dialog overwrites Dir, so the starting folder is kept for the comparison and for restoring
  // it.
  const std::string startDir = Dir;
  if (!Mask.empty() && !FileExists(Dir)) FileName.clear();
  // The result can be ignored: after a cancel Dir is unchanged, so the folder check passes without
  // a message, and the empty FileName then ends the call.
  ShowFileDialog(Dir, FileName, Mask, 1, FilterKind, {}, Filter);
  // Paths are case-sensitive here: the folders are compared as they are.
  if (!AllowOtherFolders && NormalFolder(Dir) != NormalFolder(startDir)) {
    ShowProgramMessage(LocalisedStrings(522), mtError, {mbOK});
    Dir = startDir;
    FileName.clear();
    return false;
  }
  if (FileName.empty()) return false;
  const std::string path = JoinPath(Dir, FileName);
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bool ok = true;
  if (!Signature.empty()) {
    std::string head(Signature.size(), '\0');
    size_t n = std::fread(head.data(), 1, head.size(), f);
    // A file shorter than the signature gives a short read and is refused like one with other
    // bytes.
    if (n != Signature.size() || head != Signature) {
      ShowProgramMessage(LocalisedStrings(521), mtError, {mbOK});
      ok = false;
    }
  }
  std::fclose(f);
  return ok;
}

// ---- search ----------------------------------------------------------------

TFoundFiles::~TFoundFiles() {
  // Deleting a sub-list runs this destructor for it in turn, so freeing the top list frees the
  // whole tree.
  for (int i = 0; i < Count(); ++i) delete Objects(i);
}

namespace {

int AttributesOf(const std::string& Folder, const std::string& Name, struct stat& St, bool& IsLink) {
  std::string path = Folder + Name;
  struct stat lst;
  IsLink = lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
  // stat follows links, so a link to a folder counts as a folder. For a link whose target is gone
  // it fails, and the link's own data is used; being neither folder nor regular file, such an
  // entry gets faSysFile.
  if (stat(path.c_str(), &St) != 0) St = lst;
  int a = 0;
  if (S_ISDIR(St.st_mode)) a |= faDirectory;
  else a |= faArchive;
  if (!Name.empty() && Name[0] == '.') a |= faHidden;
  if (access(path.c_str(), W_OK) != 0) a |= faReadOnly;
  if (!S_ISDIR(St.st_mode) && !S_ISREG(St.st_mode)) a |= faSysFile;
  return a;
}

bool NameMatches(const std::string& Mask, const std::string& Name) {
  // Handled apart because fnmatch would demand a dot for "*.*" and miss a name such as "Makefile".
  if (Mask == "*.*" || Mask == "*") return true;
  return fnmatch(Mask.c_str(), Name.c_str(), FNM_CASEFOLD) == 0;
}

// The settings of one search, unchanged while Walk recurses. Callback is borrowed from the caller
// of FindFilesToList and must outlive the walk.
struct TSearch {
  std::string Mask;
  int Attr;
  int Options;
  const TFindFileCallback* Callback;
  void* UserData;

  // The entries of Folder (with its trailing '/') that the mask finds.
  std::vector<TSearchEntry> Find(const std::string& Folder, const std::string& NameMask, bool DirsOnly,
                                 std::vector<bool>* Links = nullptr) const {
    std::vector<TSearchEntry> out;
    DIR* d = opendir(Folder.empty() ? "." : Folder.c_str());
    // A folder that can't be opened looks the same as one without matches.
    if (!d) return out;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) names.emplace_back(e->d_name);
    closedir(d);
    // readdir gives no fixed order; sorting by bytes makes results repeatable, including which
    // file counts as the first.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
      if (!NameMatches(NameMask, n)) continue;
      struct stat st;
      bool link = false;
      int a = AttributesOf(Folder, n, st, link);
      // A pass for folders only skips the attribute test below, so hidden folders are found
      // whatever Attr says.
      if (DirsOnly && !(a & faDirectory)) continue;
      // Like the system's search: special entries only when asked for.
      if (!DirsOnly && (a & (faHidden | faSysFile | faDirectory) & ~Attr)) continue;
      out.push_back({n, a, int64_t(st.st_size)});
      // Added only together with an entry of the result, so both vectors share their indexes.
      if (Links) Links->push_back(link);
    }
    return out;
  }

  // Works in two passes: first the entries that fit the mask, then, if asked for, the subfolders.
  void Walk(const std::string& Folder, TFoundFiles& List) const {
    std::vector<TSearchEntry> found = Find(Folder, Mask, false);
    if (found.empty() && Mask == "input.dat" && ShowProtectedModelFiles)
      found = Find(Folder, "input.dat.protected", false);
    for (const TSearchEntry& e : found) {
      if (e.Name == "." || e.Name == "..") continue;
      // With Attr 17 (faReadOnly and faDirectory) a writable folder has only 16 of these bits and
      // is skipped.
      if ((Options & fsoAllAttributes) && (e.Attr & Attr) != Attr) continue;
      bool accept = true;
      if (*Callback && !(*Callback)(e, accept, UserData)) break;
      if (!accept) continue;
      List.Add((Options & (fsoSubfolders | fsoWithFolder)) ? Folder + e.Name : e.Name);
    }
    if (!(Options & (fsoSubfolders | fsoTree))) return;
    std::vector<bool> links;
    // Uses "*" instead of the search mask, as a mask like "*.par" would leave out nearly all
    // folders and the files below them.
    std::vector<TSearchEntry> dirs = Find(Folder, "*", true, &links);
    for (size_t i = 0; i < dirs.size(); ++i) {
      const TSearchEntry& e = dirs[i];
      if (e.Name == "." || e.Name == "..") continue;
      bool accept = true;
      if (*Callback && !(*Callback)(e, accept, UserData)) break;
      if (links[i]) continue;  // a link may lead back up the tree
      const std::string sub = Folder + e.Name + "/";
      if (Options & fsoTree) {
        auto* subList = new TFoundFiles;
        // The new list is attached before it is filled, so List already owns it while the deeper
        // walk runs.
        List.AddObject(sub, subList);
        Walk(sub, *subList);
      } else {
        // Subfolders share one flat list here, which is why names are stored with their folder.
        Walk(sub, List);
      }
    }
  }
};

}  // namespace

std::unique_ptr<TFoundFiles> FindFilesToList(const std::string& PathMask, int Options, const TFindFileCallback& Callback,
                                             void* UserData, bool AttributesOnly) {
  std::string folder = ExtractFilePath(PathMask);
  std::string mask = ExtractFileName(PathMask);
  if (mask.empty()) mask = "*.*";
  auto list = std::make_unique<TFoundFiles>();
  // 0x1FF keeps the attribute bits up to faTemporary (256) and drops the fso flags. No entry
  // carries those flags, so leaving them in Attr would make the fsoAllAttributes test reject
  // everything.
  TSearch s{mask, AttributesOnly ? (Options & 0x1FF) : Options, Options, &Callback, UserData};
  // In tree mode entry 0 is therefore the searched folder itself, without a sub-list, and the
  // found entries follow it.
  if (Options & fsoTree) list->Add(folder);
  s.Walk(folder, *list);
  return list;
}

// Options 0 leaves out folders, hidden and special entries. The result is the lowest name in byte
// order, without its folder.
std::string FindFirstMatchingFile(const std::string& Dir, const std::string& Mask) {
  auto list = FindFilesToList(Dir + Mask, 0);
  return list->Count() > 0 ? (*list)[0] : std::string();
}

// The folder is removed first, so a dot in a folder name doesn't count. "a.b.par" gives "a.b", and
// ".par" gives an empty text.
std::string ExtractFileNameNoExt(const std::string& Path) {
  std::string name = ExtractFileName(Path);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace zq::base
