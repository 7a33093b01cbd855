#pragma once
// File kinds, the open and save dialogs of the editor windows and file
// search. The dialogs themselves are the system's (platform/FileDialogs.h);
// these routines prepare them, check the answer and talk to the user
// through the program messages.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/StringList.h"

namespace zq::base {

// The folder a window last picked a file in (opening a model empties it).
extern std::string LastDialogDirectory;
// Unit end: empties LastDialogDirectory.
void FreeFileDialogs();
// Protected models ("input.dat.protected") are listed too.
extern bool ShowProtectedModelFiles;

// LastDialogDirectory when set, else the active project's folder.
std::string GetModelDirectory();

// The dialog filter of a file kind: Ext without the dot, in lower case.
// FilterKind 1 adds a second filter to the "var" kind.
std::string GetFileFilter(const std::string& Ext, int FilterKind);

// Shows the open (Mode != 0) or save (Mode 0) dialog in Dir proposing
// FileName, for files of Mask ("*.ext"). On a choice Dir becomes the chosen
// folder (no trailing '/') and FileName the chosen name; cancelling empties
// FileName. True when a name was chosen. FilterIndex (1-based) is the
// entry of Filter the dialog shows first.
bool ShowFileDialog(std::string& Dir, std::string& FileName, const std::string& Mask, int Mode, int FilterKind,
                    const std::string& Title = {}, const std::string& Filter = {}, int FilterIndex = 1);

// Asks for a file to write: true when Dir/FileName may be written (an
// existing file only after the user agreed to overwrite it).
bool SelectFileToSave(std::string& Dir, std::string& FileName, const std::string& Mask, int FilterKind,
                      const std::string& Filter = {}, int FilterIndex = 1);

// Asks for a file to read: true when Dir/FileName exists, can be read,
// lies in Dir unless AllowOtherFolders, and begins with Signature (bytes,
// at most 20) when one is given.
bool SelectFileToOpen(std::string& Dir, std::string& FileName, const std::string& Mask, const std::string& Signature,
                      bool AllowOtherFolders, int FilterKind, const std::string& Filter = {});

// File attribute bits of the search.
enum : int {
  faReadOnly = 1, faHidden = 2, faSysFile = 4, faVolumeID = 8, faDirectory = 16, faArchive = 32,
  faNormal = 128, faTemporary = 256
};
// Search options beyond the attribute bits.
enum : int {
  fsoSubfolders = 1 << 16,   // search all subfolders, names with their folder
  fsoAllAttributes = 1 << 17,  // only entries that have every attribute of the mask
  fsoTree = 1 << 18,         // subfolders as entries "path/" carrying their own list
  fsoWithFolder = 1 << 20    // names with their folder, no subfolders
};

struct TSearchEntry {
  std::string Name;  // without folder
  int Attr = 0;
  int64_t Size = 0;
};
// Asked for every entry found (Accept may refuse it) and again for every
// subfolder before it is searched; false stops the current folder.
using TFindFileCallback = std::function<bool(const TSearchEntry& Entry, bool& Accept, void* UserData)>;

// The list of a search; in tree mode an entry "path/" carries the list of
// that folder as its object, which the list owns.
class TFoundFiles : public TStringList {
 public:
  ~TFoundFiles() override;
  TFoundFiles* SubList(int Index) const { return static_cast<TFoundFiles*>(Objects(Index)); }
};

// Lists the entries of PathMask ("folder/mask"; "*.*" when the mask part is
// empty) by Options. Symbolic links to folders are listed but not entered.
std::unique_ptr<TFoundFiles> FindFilesToList(const std::string& PathMask, int Options,
                                             const TFindFileCallback& Callback = {}, void* UserData = nullptr,
                                             bool AttributesOnly = true);
// The first file found by the text Dir followed directly by Mask, or "".
std::string FindFirstMatchingFile(const std::string& Dir, const std::string& Mask);
// The file-name part of Path without the part from its last '.'.
std::string ExtractFileNameNoExt(const std::string& Path);

}  // namespace zq::base
