#pragma once
// The product's version as the version records of our executables and
// libraries carry it. ZQ_VERSION_MAJOR and ZQ_VERSION_MINOR come from the
// project's version (CMake).

#include <cstdint>

#include "platform/Version.h"

#ifndef ZQ_VERSION_MAJOR
#define ZQ_VERSION_MAJOR 9
#endif
#ifndef ZQ_VERSION_MINOR
#define ZQ_VERSION_MINOR 0
#endif

#define ZQ_STRINGIFY2(x) #x
#define ZQ_STRINGIFY(x) ZQ_STRINGIFY2(x)
#define ZQ_VERSION_TEXT ZQ_STRINGIFY(ZQ_VERSION_MAJOR) "." ZQ_STRINGIFY(ZQ_VERSION_MINOR) ".0.0"

namespace zq::apps {

inline constexpr char16_t CompanyName[] = u"Kinemorph Software";
inline constexpr char16_t ProductName[] = u"Kinemorph";
inline constexpr char16_t VersionText[] = u"" ZQ_VERSION_TEXT;
inline constexpr char16_t LegalCopyright[] = u"Kinemorph Software";

// The fixed information of a module of the given file type (VFT_APP,
// VFT_DLL).
constexpr platform::TFixedFileInfo ProductFixedInfo(uint32_t FileType) {
  platform::TFixedFileInfo f;
  f.dwFileVersionMS = f.dwProductVersionMS = (uint32_t(ZQ_VERSION_MAJOR) << 16) | uint32_t(ZQ_VERSION_MINOR);
  f.dwFileVersionLS = f.dwProductVersionLS = 0;
  f.dwFileType = FileType;
  return f;
}

}  // namespace zq::apps
