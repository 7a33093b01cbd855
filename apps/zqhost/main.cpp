// zqhost: loads a CAD-host library as the host does, lists its menu and runs
// one of its commands.
//
//   zqhost [--doc DOCUMENT] LIBRARY [COMMAND[,COMMAND...] [PARAMETER...]]
//
// The parameters after COMMAND stay on the host's command line, where the
// library reads them (for instance "/b" for a batch run). Several commands
// separated by commas run one after the other in one session ("10,2": open
// a sample, then build its model). The exit code is 0, or the first
// failure a command reported through the host's SetExitCode.
//
// Started with a document and no command on a display, the host opens its
// window instead (HostWindow.h): a person chooses the library's commands in
// its "Libraries" menu. Without a display the menu is listed and the host
// ends, as in a batch.

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "apps/ProductVersion.h"
#include "apps/zqhost/HostDocument.h"
#include "apps/zqhost/HostWindow.h"
#include "platform/DynLib.h"
#include "platform/Resources.h"
#include "platform/rtl/Rtl.h"

namespace {
zq::host::THost gHost;

constexpr zq::platform::TVersionString HostVersionStrings[] = {
    {u"CompanyName", zq::apps::CompanyName},
    {u"FileDescription", u"Kinemorph stand-in CAD host"},
    {u"FileVersion", zq::apps::VersionText},
    {u"InternalName", u"zqhost"},
    {u"LegalCopyRight", zq::apps::LegalCopyright},
    {u"OriginalFileName", u"zqhost"},
    {u"ProductName", zq::apps::ProductName},
    {u"ProductVersion", zq::apps::VersionText},
};

// The host's version record, which the library reads at start-up.
ZQ_VERSION_RECORD(HostVersion, [] {
  zq::platform::TVersionSpec spec;
  spec.Fixed = zq::apps::ProductFixedInfo(zq::platform::VFT_APP);
  spec.Strings = HostVersionStrings;
  spec.StringCount = std::size(HostVersionStrings);
  return spec;
});
}  // namespace

extern "C" __attribute__((visibility("default"))) zq::platform::IHostApi* zqHostApi() { return &gHost; }

static int Usage() {
  std::fprintf(stderr, "usage: zqhost [--doc DOCUMENT] LIBRARY [COMMAND[,COMMAND...] [PARAMETER...]]\n");
  return 2;
}

int main(int argc, char** argv) {
  int i = 1;
  std::string document;
  if (i < argc && std::strcmp(argv[i], "--doc") == 0) {
    if (i + 1 >= argc) return Usage();
    document = argv[i + 1];
    i += 2;
  }
  if (i >= argc) return Usage();
  std::string libraryPath = argv[i++];
  std::vector<int> commands;
  if (i < argc) {
    const std::string list = argv[i];
    size_t start = 0;
    while (true) {
      const size_t comma = list.find(',', start);
      const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      int32_t c;
      if (!zq::TryStrToInt(item, c) || c < 0) {
        std::fprintf(stderr, "zqhost: not a command number: %s\n", item.c_str());
        return 2;
      }
      commands.push_back(c);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }

  if (!document.empty() && !gHost.Open(document)) return 1;

  // The window's application comes first and goes last: the library may
  // show windows as it loads, and its windows go when it is unloaded.
  const bool windowed = commands.empty() && !document.empty() && zq::host::HostHasDisplay();
  std::shared_ptr<void> application;
  if (windowed) application = zq::host::StartHostApplication();
  zq::platform::TDynLib library;
  if (!library.Load(libraryPath)) {
    std::fprintf(stderr, "zqhost: cannot load the library: %s\n", library.Error().c_str());
    return 1;
  }
  auto libraryName = library.Proc<const char* (*)()>("LIBRARYNAME");
  auto libraryId = library.Proc<unsigned (*)()>("LIBRARYID");
  auto libraryEntry = library.Proc<void (*)(unsigned)>("LIBRARYENTRY");
  if (!libraryName || !libraryId || !libraryEntry) {
    std::fprintf(stderr, "zqhost: %s is not a host library (LIBRARYNAME, LIBRARYID or LIBRARYENTRY missing)\n",
                 libraryPath.c_str());
    return 1;
  }

  std::printf("Library: %s\n", zq::AnsiToUtf8(libraryName(), 1251).c_str());
  unsigned menuId = libraryId();
  std::printf("Menu %u:\n", menuId);
  auto* table = library.Proc<const zq::platform::TResourceTable*>(zq::platform::ResourceTableSymbol);
  const zq::platform::TResourceEntry* menu =
      table ? zq::platform::FindResource(*table, zq::platform::rtMenu, int32_t(menuId)) : nullptr;
  std::vector<zq::platform::TMenuItem> menuItems;
  if (!menu) {
    std::printf("  (the library has no menu resource %u)\n", menuId);
  } else {
    std::string data(reinterpret_cast<const char*>(menu->Data), menu->Size);
    menuItems = zq::platform::DecodeMenu(data);
    for (const auto& item : menuItems) std::printf("  %3d  %s\n", item.Id, item.Text.c_str());
  }
  if (const zq::platform::TResourceEntry* version =
          table ? zq::platform::FindResource(*table, zq::platform::rtVersion, 1) : nullptr) {
    std::string text;
    std::string_view block(reinterpret_cast<const char*>(version->Data), version->Size);
    if (zq::platform::VerQueryString(block, "\\StringFileInfo\\040904b0\\FileVersion", text))
      std::printf("Version: %s\n", text.c_str());
  }
  std::fflush(stdout);

  const auto runCommand = [&](unsigned Command) {
    libraryEntry(Command);
    std::printf("Command %u returned\n", Command);
    std::fflush(stdout);
  };
  if (windowed) {
    zq::host::THostWindowSetup setup;
    setup.LibraryName = zq::AnsiToUtf8(libraryName(), 1251);
    setup.Commands = menuItems;
    setup.RunCommand = runCommand;
    zq::host::RunHostWindow(gHost, setup);
    // The library is unloaded before the window system goes.
    library.Unload();
    return gHost.ExitCode();
  }

  for (int command : commands) {
    libraryEntry(unsigned(command));
    std::printf("Command %d returned\n", command);
    std::fflush(stdout);
  }
  return gHost.ExitCode();
}
