#pragma once
// Loading shared libraries at run time.

#include <string>

namespace zq::platform {

// The file-name suffix of the platform's shared libraries.
inline constexpr const char* SharedLibrarySuffix = ".so";

class TDynLib {
 public:
  TDynLib() = default;
  explicit TDynLib(const std::string& Path) { Load(Path); }
  ~TDynLib() { Unload(); }
  TDynLib(const TDynLib&) = delete;
  TDynLib& operator=(const TDynLib&) = delete;
  TDynLib(TDynLib&& o) noexcept : fHandle(o.fHandle), fError(std::move(o.fError)) { o.fHandle = nullptr; }

  // False on failure; Error() tells why.
  bool Load(const std::string& Path);
  void Unload();
  bool Loaded() const { return fHandle != nullptr; }
  void* Symbol(const char* Name) const;
  template <class F>
  F Proc(const char* Name) const { return reinterpret_cast<F>(Symbol(Name)); }
  const std::string& Error() const { return fError; }

 private:
  void* fHandle = nullptr;
  std::string fError;
};

// A symbol of the running process (the host executable or a library it has
// loaded), or null.
void* ProcessSymbol(const char* Name);

// Full path of the running executable.
std::string ExecutablePath();

// Command-line parameters of the running process, as a library inside a host
// sees them: ParamStr(0) is the executable, 1..ParamCount() the others.
int ParamCount();
std::string ParamStr(int Index);

}  // namespace zq::platform
