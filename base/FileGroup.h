#pragma once
// Files of one folder that belong together (a model text and the files
// beside it) and are replaced together: a save writes each of them under a
// temporary name and replaces the files only when all are written.
//
// Each file is first written whole to ".<name>~new" beside it and flushed to
// disk. Commit then writes the journal ".save~journal" (atomically) naming
// the files to replace and to remove, renames the temporary files over the
// files, removes what is to be removed, syncs the folder and deletes the
// journal. A process killed before the journal leaves the old files; one
// killed after it leaves a journal, and Complete (run by the next save or
// read of the folder) carries the replacement through. Either way the files
// of the group read back as one version.
//
// A group locks its folder (flock) from creation to its end, and so does
// Complete, so that two groups or a group and a completion never interleave.

#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exception.h"

namespace zq::base {

// A write error of one file of a group; FileName is the full path of the
// file that could not be written (the target, not its temporary name).
class EFileGroupError : public EInOutError {
 public:
  EFileGroupError(std::string aFileName, const std::string& Reason);
  std::string FileName;
};

class TFileGroupWrite {
 public:
  // Locks Folder, completes a replacement an earlier process left halfway
  // and removes the temporary files of groups that never committed.
  explicit TFileGroupWrite(std::string Folder);
  // Removes the temporary files of a group that did not commit.
  ~TFileGroupWrite();
  TFileGroupWrite(const TFileGroupWrite&) = delete;
  TFileGroupWrite& operator=(const TFileGroupWrite&) = delete;

  // Writes Bytes to the temporary file of Name (a file name in the folder)
  // and flushes it. Raises EFileGroupError naming the file on failure.
  void Add(const std::string& Name, std::string_view Bytes);
  // Name is removed by the commit (a missing file is no error).
  void Remove(const std::string& Name);
  // Replaces the added files and removes the others. Raises
  // EFileGroupError on failure; the old files then stay unless the journal
  // was written, in which case the next Complete finishes the replacement.
  void Commit();

  // Finishes the replacement that a journal in Folder records, if any, and
  // removes the temporary files of groups that never committed.
  static void Complete(const std::string& Folder);

  static std::string TempName(const std::string& Name) { return "." + Name + "~new"; }
  static constexpr const char* JournalName = ".save~journal";

 private:
  std::string fFolder;
  int fLock = -1;
  std::vector<std::string> fAdded, fRemoved;
  bool fCommitted = false;
  int fEarlierError = 0;  // the error of an earlier replacement not completed
};

}  // namespace zq::base
