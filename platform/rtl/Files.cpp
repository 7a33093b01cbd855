#include "platform/rtl/Files.h"

#include "platform/rtl/DescriptorWrite.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/rtl/Exception.h"

namespace fs = std::filesystem;

namespace zq {

bool FileExists(const std::string& Path) {
  struct stat st;
  return !Path.empty() && ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& Path) {
  struct stat st;
  return !Path.empty() && ::stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& Path) {
  if (Path.empty()) return false;
  std::error_code ec;
  fs::create_directories(fs::path(Path), ec);
  return DirectoryExists(ExcludeTrailingPathDelimiter(Path));
}

bool DeleteFile(const std::string& Path) { return ::unlink(Path.c_str()) == 0; }

bool RenameFile(const std::string& From, const std::string& To) { return ::rename(From.c_str(), To.c_str()) == 0; }

std::string ExtractFilePath(std::string_view Path) {
  size_t p = Path.rfind(PathDelim);
  return p == std::string_view::npos ? std::string() : std::string(Path.substr(0, p + 1));
}

std::string ExtractFileDir(std::string_view Path) {
  size_t p = Path.rfind(PathDelim);
  if (p == std::string_view::npos) return {};
  if (p == 0) return "/";
  return std::string(Path.substr(0, p));
}

std::string ExtractFileName(std::string_view Path) {
  size_t p = Path.rfind(PathDelim);
  return std::string(p == std::string_view::npos ? Path : Path.substr(p + 1));
}

std::string ExtractFileExt(std::string_view Path) {
  size_t slash = Path.rfind(PathDelim);
  size_t dot = Path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return std::string(Path.substr(dot));
}

std::string ChangeFileExt(std::string_view Path, std::string_view Ext) {
  size_t slash = Path.rfind(PathDelim);
  size_t dot = Path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return std::string(Path) + std::string(Ext);
  return std::string(Path.substr(0, dot)) + std::string(Ext);
}

std::string IncludeTrailingPathDelimiter(std::string_view Path) {
  std::string r(Path);
  if (r.empty() || r.back() != PathDelim) r += PathDelim;
  return r;
}

std::string ExcludeTrailingPathDelimiter(std::string_view Path) {
  std::string r(Path);
  while (r.size() > 1 && r.back() == PathDelim) r.pop_back();
  return r;
}

std::string ExpandFileName(std::string_view Path) {
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(std::string(Path)), ec);
  return p.lexically_normal().string();
}

std::string GetCurrentDir() {
  std::error_code ec;
  return fs::current_path(ec).string();
}

std::string ReadFileBytes(const std::string& Path) {
  int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EInOutError("Cannot open file \"" + Path + "\": " + std::strerror(errno));
  std::string data;
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) data.reserve(size_t(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      throw EInOutError("Cannot read file \"" + Path + "\": " + std::strerror(e));
    }
    if (n == 0) break;
    data.append(buf, size_t(n));
  }
  ::close(fd);
  return data;
}

bool WriteAllToDescriptor(int fd, std::string_view Bytes) {
  const char* p = Bytes.data();
  size_t left = Bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= size_t(n);
  }
  return true;
}

void WriteFileBytes(const std::string& Path, std::string_view Bytes) {
  int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw EInOutError("Cannot create file \"" + Path + "\": " + std::strerror(errno));
  bool ok = WriteAllToDescriptor(fd, Bytes);
  int e = errno;
  if (::close(fd) != 0) ok = false;
  if (!ok) throw EInOutError("Cannot write file \"" + Path + "\": " + std::strerror(e));
}

// The file a path names once symbolic links are followed (the path itself
// when it is no link, the link's final target when that does not exist yet).
static std::string FollowLinks(const std::string& Path) {
  std::string p = Path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::vector<char> buf(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size());
    if (n <= 0 || size_t(n) >= buf.size()) return p;
    std::string target(buf.data(), size_t(n));
    p = target[0] == PathDelim ? target : ExtractFilePath(p) + target;
  }
  return p;  // a loop of links: the write fails on it as the system says
}

// The hidden temporary files of a save of Path are "." + name + "." and six
// characters of mkstemp's alphabet, beside the target.
static std::string TempFilePrefix(const std::string& Path) { return "." + ExtractFileName(Path) + "."; }

static bool IsTempFileName(std::string_view Name, std::string_view Prefix) {
  if (Name.size() != Prefix.size() + 6 || Name.substr(0, Prefix.size()) != Prefix) return false;
  for (char c : Name.substr(Prefix.size()))
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

// Removes the temporary files that saves of Path killed midway left behind.
// A save holds a lock on its temporary file while it runs, so a file whose
// lock can be taken belongs to no running save.
static void RemoveStaleTempFiles(const std::string& Path) {
  std::string dir = ExtractFileDir(Path);
  std::string prefix = TempFilePrefix(Path);
  std::error_code ec;
  fs::directory_iterator it(dir.empty() ? fs::path(".") : fs::path(dir), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!IsTempFileName(name, prefix)) continue;
    std::string stale = it->path().string();
    int fd = ::open(stale.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(stale.c_str());
    ::close(fd);
  }
}

// Makes the directory entries of a folder durable (a rename in it, for one).
bool SyncDirectory(const std::string& Dir) {
  int fd = ::open(Dir.empty() ? "." : Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Some file systems cannot sync a folder at all; only a failing device counts.
  bool ok = ::fsync(fd) == 0 || errno != EIO;
  ::close(fd);
  return ok;
}

void RemoveAtomicWriteLeftovers(const std::string& Path) { RemoveStaleTempFiles(FollowLinks(Path)); }

void WriteFileAtomic(const std::string& Path, std::string_view Bytes) {
  // Through a symbolic link the link stays and its target gets the text.
  const std::string target = FollowLinks(Path);
  RemoveStaleTempFiles(target);
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    std::string tmpl = ExtractFilePath(target) + TempFilePrefix(target) + "XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    fd = ::mkstemp(name.data());
    if (fd < 0) throw EInOutError("Cannot create file \"" + Path + "\": " + std::strerror(errno));
    tmp = name.data();
    // The lock marks the file as in use until this save ends. Another save's
    // clean-up may have taken it for stale in between: then start again.
    struct stat st;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) throw EInOutError("Cannot create file \"" + Path + "\": the temporary file was taken away");
  // Keep the permissions of the file being replaced, else the usual ones.
  struct stat st;
  mode_t mode = 0644;
  if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;
  ::fchmod(fd, mode);
  bool ok = WriteAllToDescriptor(fd, Bytes) && ::fsync(fd) == 0;
  int e = errno;
  if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
    ok = false;
    e = errno;
  }
  if (!ok) ::unlink(tmp.c_str());
  ::close(fd);  // the lock is held up to here; the data is on disk already
  if (!ok) throw EInOutError("Cannot write file \"" + Path + "\": " + std::strerror(e));
  // The new name must survive a power loss too.
  if (!SyncDirectory(ExtractFileDir(target)))
    throw EInOutError("Cannot write file \"" + Path + "\": " + std::strerror(EIO));
}

std::string TempDirectory() {
  const char* t = std::getenv("TMPDIR");
  return IncludeTrailingPathDelimiter(t && *t ? t : "/tmp");
}

}  // namespace zq
