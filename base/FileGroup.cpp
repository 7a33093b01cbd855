#include "base/FileGroup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/rtl/DescriptorWrite.h"
#include "platform/rtl/Files.h"

namespace zq::base {

namespace {

// A file name of the folder itself: no folder part, no "." or "..".
bool PlainName(std::string_view Name) {
  return !Name.empty() && Name != "." && Name != ".." && Name.find('/') == std::string_view::npos &&
         Name.find('\n') == std::string_view::npos && Name.find('\0') == std::string_view::npos;
}

std::string PathIn(const std::string& Folder, const std::string& Name) { return Folder + PathDelim + Name; }

int LockFolder(const std::string& Folder) {
  int fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  while (::flock(fd, LOCK_EX) != 0)
    if (errno != EINTR) break;
  return fd;
}

// Carries out the journal of Folder; the caller holds the folder's lock.
// 0, or the error of the step that failed (the journal then stays for the
// next attempt).
int CompleteLocked(const std::string& Folder) {
  const std::string journal = PathIn(Folder, TFileGroupWrite::JournalName);
  if (!FileExists(journal)) return 0;
  std::string text;
  try {
    text = ReadFileBytes(journal);
  } catch (const EInOutError&) {
    return EIO;
  }
  // An entry is "+name" (replace name by its temporary file) or "-name"
  // (remove name), one a line; the last line is "end".
  if (text.size() < 4 || text.compare(text.size() - 4, 4, "end\n") != 0) {
    // Not a journal this program wrote whole: nothing is replaced.
    ::unlink(journal.c_str());
    return 0;
  }
  int error = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t eol = text.find('\n', at);
    const std::string line = text.substr(at, eol - at);
    at = eol + 1;
    if (line.size() < 2 || !PlainName(std::string_view(line).substr(1))) continue;
    const std::string name = line.substr(1);
    const std::string target = PathIn(Folder, name);
    if (line[0] == '+') {
      const std::string temp = PathIn(Folder, TFileGroupWrite::TempName(name));
      struct stat st;
      // A missing temporary file was renamed already.
      if (::lstat(temp.c_str(), &st) == 0 && ::rename(temp.c_str(), target.c_str()) != 0 && !error) error = errno;
    } else if (line[0] == '-') {
      if (::unlink(target.c_str()) != 0 && errno != ENOENT && !error) error = errno;
    }
  }
  if (!error && !SyncDirectory(Folder)) error = EIO;
  if (error) return error;
  ::unlink(journal.c_str());
  return 0;
}

// Removes the temporary files that groups killed before their commit left.
void RemoveStaleTempFiles(const std::string& Folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(Folder, ec), end;
  std::vector<std::string> stale;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() > 5 && name[0] == '.' && name.compare(name.size() - 4, 4, "~new") == 0 &&
        TFileGroupWrite::TempName(name.substr(1, name.size() - 5)) == name)
      stale.push_back(name);
  }
  for (const std::string& name : stale) ::unlink(PathIn(Folder, name).c_str());
}

// Completes the journal, then removes the leftovers of groups that never
// committed; 0 or the error of the completion.
int TidyLocked(const std::string& Folder) {
  const int error = CompleteLocked(Folder);
  if (!error) {
    RemoveStaleTempFiles(Folder);
    // A process killed while it wrote the journal leaves the journal's own
    // temporary file.
    RemoveAtomicWriteLeftovers(PathIn(Folder, TFileGroupWrite::JournalName));
  }
  return error;
}

}  // namespace

EFileGroupError::EFileGroupError(std::string aFileName, const std::string& Reason)
    : EInOutError("Cannot write file \"" + aFileName + "\": " + Reason), FileName(std::move(aFileName)) {}

TFileGroupWrite::TFileGroupWrite(std::string Folder) : fFolder(std::move(Folder)) {
  while (fFolder.size() > 1 && fFolder.back() == PathDelim) fFolder.pop_back();
  fLock = LockFolder(fFolder);
  if (fLock < 0) return;  // no folder: Add reports the file
  fEarlierError = TidyLocked(fFolder);
}

TFileGroupWrite::~TFileGroupWrite() {
  if (!fCommitted)
    for (const std::string& name : fAdded) ::unlink(PathIn(fFolder, TempName(name)).c_str());
  if (fLock >= 0) ::close(fLock);
}

void TFileGroupWrite::Add(const std::string& Name, std::string_view Bytes) {
  const std::string target = PathIn(fFolder, Name);
  if (!PlainName(Name)) throw EFileGroupError(target, "not a file name of the folder");
  // A replacement an earlier save left halfway comes first.
  if (fEarlierError) throw EFileGroupError(PathIn(fFolder, JournalName), std::strerror(fEarlierError));
  const std::string temp = PathIn(fFolder, TempName(Name));
  // The new file keeps the permissions of the one it replaces.
  struct stat st;
  const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) throw EFileGroupError(target, std::strerror(errno));
  fAdded.push_back(Name);
  ::fchmod(fd, mode);
  const bool ok = WriteAllToDescriptor(fd, Bytes) && ::fsync(fd) == 0;
  const int e = errno;
  ::close(fd);
  if (!ok) throw EFileGroupError(target, std::strerror(e));
}

void TFileGroupWrite::Remove(const std::string& Name) {
  if (PlainName(Name)) fRemoved.push_back(Name);
}

void TFileGroupWrite::Commit() {
  if (fCommitted) return;
  if (fAdded.empty() && fRemoved.empty()) {
    fCommitted = true;
    return;
  }
  const std::string journal = PathIn(fFolder, JournalName);
  std::string text;
  for (const std::string& name : fAdded) text += "+" + name + "\n";
  for (const std::string& name : fRemoved) text += "-" + name + "\n";
  text += "end\n";
  if (fEarlierError) throw EFileGroupError(journal, std::strerror(fEarlierError));
  try {
    WriteFileAtomic(journal, text);
  } catch (const EInOutError& e) {
    throw EFileGroupError(journal, e.Message());
  }
  // From here on the replacement is decided: the temporary files stay for
  // the completion when a step fails.
  fCommitted = true;
  if (const int error = CompleteLocked(fFolder))
    throw EFileGroupError(PathIn(fFolder, fAdded.empty() ? fRemoved.front() : fAdded.front()), std::strerror(error));
}

void TFileGroupWrite::Complete(const std::string& Folder) {
  std::string folder = Folder;
  while (folder.size() > 1 && folder.back() == PathDelim) folder.pop_back();
  const int lock = LockFolder(folder);
  if (lock < 0) return;
  TidyLocked(folder);
  ::close(lock);
}

}  // namespace zq::base
