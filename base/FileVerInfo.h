#pragma once
// The version information and the type name of an executable file in one
// record.

#include <cstdint>
#include <string>
#include <string_view>

namespace zq::base {

struct TFileVersionInfo {
  std::string FileType;  // the type name a file manager shows (at most 80 characters)
  std::string CompanyName;
  std::string FileDescription;
  std::string FileVersion;
  std::string InternalName;
  std::string LegalCopyRight;
  std::string LegalTradeMarks;
  std::string OriginalFileName;
  std::string ProductName;
  std::string ProductVersion;
  std::string Comments;
  std::string SpecialBuildStr;
  std::string PrivateBuildStr;
  std::string FileFunction;  // the file type and subtype of the fixed information, as text
  bool DebugBuild = false;    // file flag 1
  bool PreRelease = false;    // file flag 2
  bool SpecialBuild = false;  // file flag 32
  bool PrivateBuild = false;  // file flag 8
  bool Patched = false;       // file flag 4
  bool InfoInferred = false;  // file flag 16
};

// Reads a file's version resource (a Windows executable's, or the version
// record our own executables and libraries carry) and its type name. A
// missing file, a file without version resource and missing strings give
// empty fields; nothing is raised.
TFileVersionInfo ReadFileVersionInfo(const std::string& FileName);

// The same from a version resource already read (no type name).
TFileVersionInfo FileVersionInfoOf(std::string_view VersionResource);

// The text of a file type and subtype of the fixed version information.
std::string FileFunctionText(uint32_t FileType, uint32_t FileSubtype);

}  // namespace zq::base
