// Arbitrary bytes as an RPC III time-history file: the header read, then
// the header and the samples; the reading either ends with an exception of
// its kinds or leaves channels no longer than the file holds samples.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "modules/irregularities/RPCData.h"

using namespace zq;
using namespace zq::modules::irregularities;
namespace fs = std::filesystem;

namespace {
fs::path Dir;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Dir = fs::temp_directory_path() / ("zq-rpc-fuzz-" + std::to_string(::getpid()));
  fs::remove_all(Dir);
  fs::create_directories(Dir);
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(Dir, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // Measured histories run to some megabytes.
  if (Size > size_t(64) << 20) return 0;
  const fs::path in = Dir / "in.rsp";
  {
    std::ofstream f(in, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(Data), std::streamsize(Size));
  }
  TRPCData d(in.string());
  try {
    d.ParseHeader();
    for (TRPCChannel& c : d.ChannelList()) c.SetSIType();
    d.SetSIConversion(true);
    d.ParseAll();
  } catch (const std::exception&) {
    return 0;
  }
  size_t samples = 0;
  for (const TRPCChannel& c : d.ChannelList()) samples += c.SIYArray.size();
  if (samples * 2 > Size || d.ChannelList().size() > Size / 128 + 1) std::abort();
  (void)d.Channels();
  return 0;
}
