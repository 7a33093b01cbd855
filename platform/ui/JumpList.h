#pragma once
// The recently opened models published to the desktop: a jump list of tasks
// and paths, committed as a whole through a backend.
//
// On this platform the default backend (TDesktopJumpListBackend) writes
//  - the program's desktop file $XDG_DATA_HOME/applications/<AppID>.desktop
//    ("zqrun" when there is no AppID): its main entry opens a model folder,
//    and each task with a title becomes one of its actions, in the list's
//    order (user tasks first, then the categories by name);
//  - the freedesktop recently-used list $XDG_DATA_HOME/recently-used.xbel:
//    the list's paths, and with ShowRecent every recent document, as
//    bookmarks of this program; every other bookmark is kept as it stands.
// Separators, descriptions, working folders and category names have nothing
// to stand for in a desktop file: categories only order the actions.

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"

namespace zq::ui {

ZQ_EXCEPTION(EJumpListError, Exception);

class TJumpItem {
 public:
  virtual ~TJumpItem() = default;
  // The category that shows the item; empty puts it among the user tasks.
  std::string CustomCategory;
};

// A link that starts a program.
class TJumpTask : public TJumpItem {
 public:
  std::string Arguments, ApplicationPath, Description;
  int IconResourceIndex = 0;  // -1: no icon
  std::string IconResourcePath, Title, WorkingDirectory;
};

// A file shown as itself.
class TJumpPath : public TJumpItem {
 public:
  std::string Path;
};

class TJumpSeparator : public TJumpItem {};

// What one item gives the backend.
struct TJumpObject {
  enum TKind { jkLink, jkSeparator, jkPath };
  TKind Kind = jkLink;
  // A link's fields (IconIndex -1: no icon); a path's Path.
  std::string ApplicationPath, WorkingDirectory, Arguments, IconPath, Description, Title, Path;
  int IconIndex = -1;
};

enum TKnownCategory { kcFrequent, kcRecent };

// The calls a commit makes, in this order: SetAppID (when there is one),
// BeginList, AppendKnownCategory, then AddUserTasks and AppendCategory per
// category, then CommitList. A failure raises EJumpListError.
class TJumpListBackend {
 public:
  virtual ~TJumpListBackend() = default;
  virtual void SetAppID(const std::string& AppID) = 0;
  virtual void BeginList() = 0;
  // Recent: the documents the program registered as recent, oldest first.
  virtual void AppendKnownCategory(TKnownCategory Category, const std::vector<std::string>& Documents) = 0;
  virtual void AddUserTasks(const std::vector<TJumpObject>& Objects) = 0;
  virtual void AppendCategory(const std::string& Name, const std::vector<TJumpObject>& Objects) = 0;
  virtual void CommitList() = 0;
};

// The desktop file and the recently-used list under DataHome (the
// environment's XDG_DATA_HOME, or ~/.local/share, when empty).
class TDesktopJumpListBackend : public TJumpListBackend {
 public:
  explicit TDesktopJumpListBackend(std::string DataHome = std::string());
  // The program the desktop file's main entry starts on a model folder;
  // empty: the first link's program.
  std::string MainProgram;
  // The name the desktop file shows.
  std::string DisplayName = "Kinemorph";

  void SetAppID(const std::string& AppID) override;
  void BeginList() override;
  void AppendKnownCategory(TKnownCategory Category, const std::vector<std::string>& Documents) override;
  void AddUserTasks(const std::vector<TJumpObject>& Objects) override;
  void AppendCategory(const std::string& Name, const std::vector<TJumpObject>& Objects) override;
  // Writes the desktop file, then the recently-used list, each through a
  // temporary file renamed over the old one. A recently-used list that does
  // not parse is left as it is and raises with its path.
  void CommitList() override;

  std::string DesktopFileName() const;
  std::string RecentFileName() const;

 private:
  void Add(const std::vector<TJumpObject>& Objects);
  std::string fDataHome, fAppID;
  std::vector<TJumpObject> fLinks;
  std::vector<std::string> fRecentPaths;
};

class TJumpList {
 public:
  // Null: a TDesktopJumpListBackend.
  explicit TJumpList(std::unique_ptr<TJumpListBackend> Backend = nullptr);
  ~TJumpList();
  TJumpList(const TJumpList&) = delete;
  TJumpList& operator=(const TJumpList&) = delete;

  bool FShowFrequent = false, FShowRecent = false;
  std::vector<std::unique_ptr<TJumpItem>> FItems;
  std::string FAppID;
  // The documents the program registered as recent, oldest first: they
  // stand in the recent category.
  std::vector<std::string> FRecentDocuments;

  TJumpListBackend& Backend() { return *fBackend; }
  // Frees every item.
  void Clear();
  // Commits the list (every supported system can take one).
  void Apply();
  void Commit();

 private:
  std::unique_ptr<TJumpListBackend> fBackend;
};

// The recent model paths and the jump list made of them.
class TRecentModelJumpList {
 public:
  explicit TRecentModelJumpList(TJumpList* JumpList) : FJumpList(JumpList) {}
  TJumpList* FJumpList;
  // The recent paths, in the order they came; null: nothing is kept.
  std::vector<std::string>* FRecentPaths = nullptr;
  std::string FApplicationPath;
  // The category of the tasks (the text "Recent models").
  std::string FCategory;
  // At most this many tasks, the newest (0: all).
  int FCapacity = 0;

  // Removes one trailing "/" (a path of one character stays as it is);
  // a path not yet held is appended and the list rebuilt.
  void AddRecentPath(std::string Path);
  // Fills the jump list with one task per path and applies it; a failure
  // is dropped.
  void Rebuild();
};

// The title a task of Path shows: a path shorter than 4 characters is its
// own title, else the part after its last "/".
std::string ShortPathTitle(const std::string& Path);
// Splits a task's arguments: a text enclosed whole in double quotes is one
// argument (its content as it stands), any other is split at blanks with
// double quotes grouping.
std::vector<std::string> TaskArguments(const std::string& Arguments);
// Args as an Exec value of a desktop file: each argument in double quotes
// with '"', '`', '$' and '\' escaped, '%' doubled, then the value's own
// escapes. False when an argument holds a control character.
bool DesktopExecLine(const std::vector<std::string>& Args, std::string& Line);

}  // namespace zq::ui
