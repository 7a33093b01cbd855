// Entry points of the library as the CAD host calls them.

#include <iterator>
#include <string>

#include "apps/ProductVersion.h"
#include "cad/LibraryEntry.h"
#include "platform/Resources.h"

// Gives the host unmangled, default-visible symbols: three functions that forward to the cad
// layer, and a resource table holding the encoded menu and the version record. The table is filled
// during static initialisation and points into static data, so that data must stay unchanged while
// the library is loaded.
#define ZQ_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr zq::platform::TVersionString LibraryVersionStrings[] = {
    {u"CompanyName", zq::apps::CompanyName},
    {u"FileDescription", u"Kinemorph library of the CAD host"},
    {u"FileVersion", zq::apps::VersionText},
    {u"InternalName", u"ZQ_KS64"},
    {u"LegalCopyRight", zq::apps::LegalCopyright},
    {u"OriginalFileName", u"ZQ_KS64.rtw"},
    {u"ProductName", zq::apps::ProductName},
    {u"ProductVersion", zq::apps::VersionText},
};

// The library's version record: in its version section, where
// ReadFileVersionInfo finds it, and in its resource table.
ZQ_VERSION_RECORD(LibraryVersion, [] {
  zq::platform::TVersionSpec spec;
  spec.Fixed = zq::apps::ProductFixedInfo(zq::platform::VFT_DLL);
  spec.Strings = LibraryVersionStrings;
  spec.StringCount = std::size(LibraryVersionStrings);
  return spec;
});

// Encoded once, on the first call; static because the menu entry keeps a raw pointer and size,
// which a later change to the string would leave stale.
std::string& MenuData() {
  static std::string data = zq::platform::EncodeMenu(zq::cad::LibraryMenu());
  return data;
}

const zq::platform::TResourceEntry* ResourceEntries() {
  static const zq::platform::TResourceEntry entries[] = {
      {zq::platform::rtMenu, zq::cad::LibraryMenuLanguage, zq::cad::LibraryMenuId, nullptr,
       reinterpret_cast<const unsigned char*>(MenuData().data()), uint32_t(MenuData().size())},
      {zq::platform::rtVersion, 0, 1, nullptr, LibraryVersion.data(), uint32_t(LibraryVersion.size())},
  };
  return entries;
}

}  // namespace

// With extern "C" and no initialiser this only declares the variable; the definition below takes
// its linkage and visibility from here.
ZQ_EXPORT zq::platform::TResourceTable ZQ_RESOURCES;
// The 2 must match the entries in ResourceEntries(), whose returned pointer carries no length.
zq::platform::TResourceTable ZQ_RESOURCES = {2, ResourceEntries()};

ZQ_EXPORT const char* LIBRARYNAME() { return zq::cad::LibraryNameAnsi(); }

// The same constant identifies the menu entry in the resource table, so both agree.
ZQ_EXPORT unsigned LIBRARYID() { return zq::cad::LibraryMenuId; }

ZQ_EXPORT void LIBRARYENTRY(unsigned Command) { zq::cad::LibraryEntry(Command); }
