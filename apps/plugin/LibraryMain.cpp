// Entry points of the library as the CAD host calls them.

#include <string>

#include "apps/plugin/Units.h"
#include "cad/LibraryEntry.h"
#include "platform/Resources.h"

#define ZQ_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string& MenuData() {
  static std::string data = zq::platform::EncodeMenu(zq::cad::LibraryMenu());
  return data;
}

const zq::platform::TResourceEntry* ResourceEntries() {
  static const zq::platform::TResourceEntry entries[] = {
      {zq::platform::rtMenu, zq::cad::LibraryMenuLanguage, zq::cad::LibraryMenuId, nullptr,
       reinterpret_cast<const unsigned char*>(MenuData().data()), uint32_t(MenuData().size())},
  };
  return entries;
}

}  // namespace

ZQ_EXPORT zq::platform::TResourceTable ZQ_RESOURCES;
zq::platform::TResourceTable ZQ_RESOURCES = {1, ResourceEntries()};

ZQ_EXPORT const char* LIBRARYNAME() { return zq::cad::LibraryNameAnsi(); }

ZQ_EXPORT unsigned LIBRARYID() { return zq::cad::LibraryMenuId; }

ZQ_EXPORT void LIBRARYENTRY(unsigned Command) { zq::cad::LibraryEntry(Command); }

__attribute__((constructor)) static void LibraryLoaded() { zq::apps::StartupUnits(); }

__attribute__((destructor)) static void LibraryUnloaded() { zq::apps::ShutdownUnits(); }
