// Arbitrary bytes as a 3DS file through the converter: the scan ends, reads
// nothing outside the mapped file (the sanitizers watch), and every face it
// writes names vertices of its object.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "cad/converter/GraphConverter.h"

using namespace zq;
using namespace zq::cad;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) return 0;
  static const std::string dir = [] {
    char tmpl[] = "/tmp/zq3dsfuzz.XXXXXX";
    const char* d = ::mkdtemp(tmpl);
    return std::string(d ? d : "/tmp");
  }();
  const std::string src = dir + "/in.3ds", dst = dir + "/out.zcf";
  {
    std::ofstream f(src, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(Data), std::streamsize(Size));
  }
  std::remove(dst.c_str());
  TGraphConverter c;
  c.Determine3dsExtents(src);
  c.IGOList.clear();
  try {
    c.Convert3dsFile(src, dst);
  } catch (const std::exception&) {
    // An empty file cannot be mapped.
  }
  for (const auto& g : c.IGOList)
    for (const TIFace& f : g->FaceList)
      if (f.GO != g.get()) std::abort();
  return 0;
}
