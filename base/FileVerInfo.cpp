/*
 * Turns a version resource into a TFileVersionInfo. ReadFileVersionInfo fetches the resource of a
 * file and hands the bytes to FileVersionInfoOf, which takes the texts from the string table of
 * the first listed translation, and the flags and file type from the fixed block, worded by
 * FileFunctionText. A lookup that fails leaves its field at the default, so a caller sees absence
 * as an empty text or a false flag.
 */
#include "base/FileVerInfo.h"

#include <cstring>

#include "platform/Version.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::base {

// FileSubtype counts for drivers, fonts and virtual devices; the other types ignore it. An
// unlisted type or subtype gives an empty text.
std::string FileFunctionText(uint32_t FileType, uint32_t FileSubtype) {
  switch (FileType) {
    case platform::VFT_UNKNOWN: return "Unknown";
    case platform::VFT_APP: return "Application";
    case platform::VFT_DLL: return "DLL";
    case platform::VFT_DRV: {
      static const char* const drivers[] = {"Unknown Driver",  "Printer Driver", "Keyboard Driver",
                                            "Language Driver", "Display Driver", "Mouse Driver",
                                            "Network Driver",  "System Driver",  "InstallableDriver",
                                            "Sound Driver",    "Communications Driver"};
      // 10 is the last index of the table, so the bound must grow with it; subtype 11 gives an
      // empty text.
      return FileSubtype <= 10 ? drivers[FileSubtype] : std::string();
    }
    case platform::VFT_FONT: {
      static const char* const fonts[] = {"Unknown Font", "Raster Font", "Vector Font", "Truetype Font"};
      return FileSubtype <= 3 ? fonts[FileSubtype] : std::string();
    }
    case platform::VFT_VXD: return "Virtual Defice Identifier = " + IntToHex(FileSubtype, 8);
    case platform::VFT_STATIC_LIB: return "Static-link Library";
    default: return {};
  }
}

TFileVersionInfo FileVersionInfoOf(std::string_view Data) {
  TFileVersionInfo info;
  static const struct {
    const char* Name;
    std::string TFileVersionInfo::*Field;
  } strings[] = {
      {"CompanyName", &TFileVersionInfo::CompanyName},         {"FileDescription", &TFileVersionInfo::FileDescription},
      {"FileVersion", &TFileVersionInfo::FileVersion},         {"InternalName", &TFileVersionInfo::InternalName},
      {"LegalCopyRight", &TFileVersionInfo::LegalCopyRight},   {"LegalTradeMarks", &TFileVersionInfo::LegalTradeMarks},
      {"OriginalFileName", &TFileVersionInfo::OriginalFileName}, {"ProductName", &TFileVersionInfo::ProductName},
      {"ProductVersion", &TFileVersionInfo::ProductVersion},   {"Comments", &TFileVersionInfo::Comments},
      {"SpecialBuild", &TFileVersionInfo::SpecialBuildStr},    {"PrivateBuild", &TFileVersionInfo::PrivateBuildStr},
  };
  for (const auto& s : strings) {
    std::string_view translation;
    if (!platform::VerQueryValue(Data, "\\VarFileInfo\\Translation", translation) || translation.size() < 4) continue;
    uint32_t first = 0;
    // Builds the number from the last byte down, as the resource is little-endian: bytes 09 04 B0
    // 04 give 0x04B00409. The low word is the language and the high word the code page, so the
    // block below is named "040904b0".
    for (int i = 3; i >= 0; --i) first = (first << 8) | uint8_t(translation[size_t(i)]);
    std::string block = "\\StringFileInfo\\" + LowerCase(IntToHex(first & 0xFFFF, 4)) +
                        LowerCase(IntToHex(first >> 16, 4)) + "\\" + s.Name;
    std::string value;
    if (platform::VerQueryString(Data, block, value)) info.*s.Field = value;
  }
  std::string_view fixed;
  if (platform::VerQueryValue(Data, "\\", fixed) && fixed.size() >= sizeof(platform::TFixedFileInfo)) {
    platform::TFixedFileInfo f;
    std::memcpy(&f, fixed.data(), sizeof f);  // little-endian, as the resource stores it
    // A flag counts where the mask marks it as valid: flags 3 with mask 1 set DebugBuild but not
    // PreRelease.
    uint32_t flags = f.dwFileFlags & f.dwFileFlagsMask;
    info.DebugBuild = flags & platform::VS_FF_DEBUG;
    info.PreRelease = flags & platform::VS_FF_PRERELEASE;
    info.SpecialBuild = flags & platform::VS_FF_SPECIALBUILD;
    info.PrivateBuild = flags & platform::VS_FF_PRIVATEBUILD;
    info.Patched = flags & platform::VS_FF_PATCHED;
    info.InfoInferred = flags & platform::VS_FF_INFOINFERRED;
    info.FileFunction = FileFunctionText(f.dwFileType, f.dwFileSubtype);
  }
  return info;
}

TFileVersionInfo ReadFileVersionInfo(const std::string& FileName) {
  TFileVersionInfo info;
  std::string data;
  if (platform::GetFileVersionInfo(FileName, data)) info = FileVersionInfoOf(data);
  // Must follow the assignment above, which replaces the whole record and would wipe the type
  // name.
  info.FileType = platform::ShellFileTypeName(FileName);
  return info;
}

}  // namespace zq::base
