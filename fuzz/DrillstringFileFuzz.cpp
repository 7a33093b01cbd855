// Drill-string files: the bytes as a ".drs" file and as an older ".bha"
// file loaded into a string (parts, their pipes, links, tool joints and
// hydraulic data, the older part builders), then written back and loaded
// again; the same bytes as a part file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "modules/drillstring/string/Drillstring.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Exception.h"

using namespace zq::modules::drillstring;

namespace {

std::string Scratch(const char* aExt) {
  return "/tmp/zq_ds_fuzz_" + std::to_string(getpid()) + aExt;
}

void Write(const std::string& aFile, const std::string& aBytes) {
  std::ofstream f(aFile, std::ios::binary | std::ios::trunc);
  f << aBytes;
}

void LoadAndSave(const std::string& aFile) {
  TDrillstring ds;
  try {
    if (ds.LoadFromFile(aFile)) {
      (void)ds.TotalLength();
      (void)ds.TotalMass();
      (void)ds.GetGabariteLength();
      int unit = 0;
      (void)ds.GetPartByTotalLength(1, unit);
      std::vector<std::string> w, e;
      ds.DescriptionIsCorrect(w, e);
      const std::string out = Scratch("_out.drs");
      if (ds.SaveToFile(out)) {
        TDrillstring again;
        again.LoadFromFile(out);
      }
    }
  } catch (const zq::Exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static bool installed = [] {
    zq::platform::SetMessageHandler([](const zq::platform::TMessageRequest&) {
      zq::platform::TMessageAnswer a;
      a.ModalResult = zq::platform::mrOk;
      return a;
    });
    return true;
  }();
  (void)installed;
  const std::string bytes(reinterpret_cast<const char*>(Data), Size);
  for (const char* ext : {".drs", ".bha"}) {
    const std::string file = Scratch(ext);
    Write(file, bytes);
    LoadAndSave(file);
  }
  const std::string part = Scratch(".xml");
  Write(part, bytes);
  TDSPart p;
  try {
    p.LoadFromFile(part);
  } catch (const zq::Exception&) {
  }
  return 0;
}
