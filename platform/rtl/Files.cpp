#include "platform/rtl/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

static bool WriteAll(int fd, std::string_view Bytes) {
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
  bool ok = WriteAll(fd, Bytes);
  int e = errno;
  if (::close(fd) != 0) ok = false;
  if (!ok) throw EInOutError("Cannot write file \"" + Path + "\": " + std::strerror(e));
}

void WriteFileAtomic(const std::string& Path, std::string_view Bytes) {
  std::string tmpl = ExtractFilePath(Path) + "." + ExtractFileName(Path) + ".XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) throw EInOutError("Cannot create file \"" + Path + "\": " + std::strerror(errno));
  std::string tmp(name.data());
  // Keep the permissions of the file being replaced, else the usual ones.
  struct stat st;
  mode_t mode = 0644;
  if (::stat(Path.c_str(), &st) == 0) mode = st.st_mode & 07777;
  ::fchmod(fd, mode);
  bool ok = WriteAll(fd, Bytes) && ::fsync(fd) == 0;
  int e = errno;
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(tmp.c_str(), Path.c_str()) != 0) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    throw EInOutError("Cannot write file \"" + Path + "\": " + std::strerror(e));
  }
}

std::string TempDirectory() {
  const char* t = std::getenv("TMPDIR");
  return IncludeTrailingPathDelimiter(t && *t ? t : "/tmp");
}

}  // namespace zq
