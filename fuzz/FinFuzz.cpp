// Arbitrary bytes as a ".fin" file of a run's finish conditions: the
// reading ends inside its messages, the set keeps its three conditions, and
// what the reading leaves is written, read again and written to the same
// text.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/LocalisedStrings.h"
#include "platform/Dialogs.h"
#include "results/FinishConditions.h"
#include "results/VariableInfo.h"

using namespace zq;
namespace fs = std::filesystem;

namespace {

fs::path Dir;

std::string Bytes(const fs::path& File) {
  std::ifstream f(File, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::SetMessageHandler([](const platform::TMessageRequest&) { return platform::TMessageAnswer{platform::mrOk}; });
  base::LoadLocalisedStringsFile((fs::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
  results::InitVariableInfoUnit();
  Dir = fs::temp_directory_path() / ("zq-fin-fuzz-" + std::to_string(::getpid()));
  fs::remove_all(Dir);
  fs::create_directories(Dir);
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(Dir, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // A set of three conditions with their variables is a few kilobytes.
  if (Size > 1 << 16) return 0;
  const fs::path in = Dir / "in.fin", once = Dir / "once.fin", twice = Dir / "twice.fin";
  {
    std::ofstream f(in, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(Data), std::streamsize(Size));
  }
  // A text that cannot be decoded is refused (false, a message); either way
  // the set keeps its three conditions.
  results::TFinishConditions read;
  read.LoadFromFile(in.string());
  if (read.Count() != 3) abort();
  if (!read.SaveToFile(once.string())) abort();
  results::TFinishConditions again;
  if (!again.LoadFromFile(once.string()) || again.Count() != 3) abort();
  if (!again.SaveToFile(twice.string())) abort();
  if (Bytes(once) != Bytes(twice)) {
    fprintf(stderr, "fin_fuzz: the written conditions read back differently\n");
    abort();
  }
  return 0;
}
