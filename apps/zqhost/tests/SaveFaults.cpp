// Loaded into the stand-in host by the save tests (LD_PRELOAD): a kill at a
// chosen change of the files below one folder. Every write into a file
// below $ZQ_FAULT_FOLDER, every rename onto a name below it and every unlink
// of a name below it counts as one change; the change numbered
// $ZQ_FAULT_KILL_AT (from 0) kills the process with SIGKILL just before it
// happens. Without both variables nothing is counted.

#include <dlfcn.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct TPlan {
  std::string Folder;  // with a trailing '/'
  long KillAt = -1;
  long Changes = 0;
};

TPlan& Plan() {
  static TPlan* plan = [] {
    auto* p = new TPlan;
    const char* folder = std::getenv("ZQ_FAULT_FOLDER");
    const char* at = std::getenv("ZQ_FAULT_KILL_AT");
    if (folder && *folder && at && *at) {
      p->Folder = folder;
      if (p->Folder.back() != '/') p->Folder += '/';
      p->KillAt = std::strtol(at, nullptr, 10);
    }
    return p;
  }();
  return *plan;
}

bool Below(const std::string& Path) {
  const TPlan& p = Plan();
  return !p.Folder.empty() && Path.compare(0, p.Folder.size(), p.Folder) == 0;
}

void Count(const std::string& Path) {
  TPlan& p = Plan();
  if (!Below(Path)) return;
  if (p.Changes++ == p.KillAt) ::kill(::getpid(), SIGKILL);
}

std::string FdPath(int Fd) {
  char buf[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(Fd);
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
  return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

template <class F>
F Next(const char* Name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, Name));
}

}  // namespace

extern "C" ssize_t write(int Fd, const void* Buffer, size_t Count_) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (!Plan().Folder.empty() && Fd > 2) Count(FdPath(Fd));
  return real(Fd, Buffer, Count_);
}

extern "C" int rename(const char* From, const char* To) {
  static auto real = Next<int (*)(const char*, const char*)>("rename");
  Count(To);
  return real(From, To);
}

extern "C" int unlink(const char* Path) {
  static auto real = Next<int (*)(const char*)>("unlink");
  Count(Path);
  return real(Path);
}
