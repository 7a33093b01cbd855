/*
 * Wraps the dynamic loader and reads the process's own path and arguments from /proc, which works
 * without access to main's parameters.
 */
#include "platform/DynLib.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "platform/rtl/Files.h"

namespace zq::platform {

bool TDynLib::Load(const std::string& Path) {
  // The old library goes first, so after a failed load none is loaded.
  Unload();
  // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL means
  // this load does not expose the symbols to ProcessSymbol.
  fHandle = ::dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!fHandle) {
    const char* e = ::dlerror();
    fError = e ? e : "cannot load " + Path;
    return false;
  }
  fError.clear();
  return true;
}

void TDynLib::Unload() {
  if (fHandle) ::dlclose(fHandle);
  fHandle = nullptr;
}

void* TDynLib::Symbol(const char* Name) const { return fHandle ? ::dlsym(fHandle, Name) : nullptr; }

void* ProcessSymbol(const char* Name) { return ::dlsym(RTLD_DEFAULT, Name); }

std::string ExecutablePath() {
  char buf[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, size_t(n));
}

static const std::vector<std::string>& CommandLine() {
  static const std::vector<std::string> args = [] {
    std::vector<std::string> r;
    std::string data;
    try {
      data = ReadFileBytes("/proc/self/cmdline");
    } catch (...) {
    }
    size_t i = 0;
    // Arguments end with a zero byte, and empty ones are kept: a, 0, 0, b, 0 gives "a", "" and
    // "b".
    while (i < data.size()) {
      size_t z = data.find('\0', i);
      if (z == std::string::npos) z = data.size();
      r.push_back(data.substr(i, z - i));
      i = z + 1;
    }
    return r;
  }();
  return args;
}

int ParamCount() { return CommandLine().empty() ? 0 : int(CommandLine().size()) - 1; }

std::string ParamStr(int Index) {
  if (Index == 0) return ExecutablePath();
  if (Index < 0 || Index >= int(CommandLine().size())) return {};
  return CommandLine()[size_t(Index)];
}

}  // namespace zq::platform
